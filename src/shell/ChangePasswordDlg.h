/*
 * Gives the password dialog its three line-edit accessors and public string members, with
 * OnInitDialog and OnOK overriding the base dialog's steps.
 */
#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CChangePasswordDlg;
}
class QLineEdit;

// "修改密码": the logged-in operator replaces the password.
class CChangePasswordDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CChangePasswordDlg(QWidget* parent = nullptr);
    // Defined where Ui::CChangePasswordDlg is complete, since unique_ptr cannot delete a type that
    // is only forward-declared.
    ~CChangePasswordDlg() override;

    QString m_strCurrentPassword;
    QString m_strNewPassword;
    QString m_strConfirmPassword;
    QString m_strOldPassword;

    void OnOK() override;

    QLineEdit* oldEdit() const;
    QLineEdit* newEdit() const;
    QLineEdit* confirmEdit() const;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CChangePasswordDlg> m_ui;
};
