#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

class CMervantaApp;
namespace Ui {
class CCompanyInfoDlg;
}

// "公司信息": the company name the main view shows as its title and the printed forms carry.
// Kept in Info.txt of the data folder (one line, no line end), shared by every workstation.
// The caller sets m_strCompanyName from the view and takes it back after IDOK.
class CCompanyInfoDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CCompanyInfoDlg(QWidget* parent = nullptr);
    ~CCompanyInfoDlg() override;

    QString m_strCompanyName;

    void OnOK() override;
    class QLineEdit* nameEdit() const;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CCompanyInfoDlg> m_ui;
    CMervantaApp* m_pApp = nullptr;
};
