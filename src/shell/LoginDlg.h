#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CLoginDlg;
}
class QComboBox;
class QLineEdit;
class CHoverButton;

// "登录": the operator picks or types a user name and the password; in network mode the
// server may be changed. Also loads the workstation's default unit and current warehouse.
class CLoginDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // The rights the operator holds in this edition (OperatorRights of his stored value).
    int m_nRights = 0;
    QString m_strUser;
    QString m_strPassword;
    QString m_strServer;

    void OnOK() override;

    QComboBox* userCombo() const;
    QLineEdit* passwordEdit() const;
    QLineEdit* serverEdit() const;
    CHoverButton* okButton() const;
    CHoverButton* cancelButton() const;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool fromControls);

    std::unique_ptr<Ui::CLoginDlg> m_ui;
};

// The per-workstation settings the login loads into the application object: 默认单位.txt and
// 当前仓库.txt of the program folder.
void LoadWorkstationSettings();
