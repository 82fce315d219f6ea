#pragma once

#include "platform/ui/Dialog.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class CNetworkSettingsDlg;
}

// "网络设置": the server that holds the shared database. The address goes to 服务器IP.txt in the
// program folder (one line, no line end; empty = the database on this computer), which the next
// start reads. DataSql.UDL describes the same server as a data link for other tools; the program
// itself never reads it. The administrator also gets "界面设置", the editor of the navigation
// layout Config.txt (used from the next start).
class CNetworkSettingsDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CNetworkSettingsDlg(QWidget* parent = nullptr);
    ~CNetworkSettingsDlg() override;

    QString m_strServer;

    void OnOK() override;
    void OnLayoutSettings();

    // The bytes of DataSql.UDL for a server text: UTF-16LE with its byte-order mark.
    static QByteArray DataLinkBytes(const QString& server);

    // Runs the tree text editor on a file, modally. The window library installs it (the editor
    // lives there); without one "界面设置" does nothing.
    using LayoutEditor = std::function<void(QWidget* parent, const QString& filePath)>;
    static void SetLayoutEditor(LayoutEditor editor);

    class QLineEdit* serverEdit() const;
    class QPushButton* layoutButton() const;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CNetworkSettingsDlg> m_ui;
};
