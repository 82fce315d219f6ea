/*
 * Lets the current operator change their password. OnInitDialog reads the stored password, and
 * OnOK compares the typed old one with it, checks the new one and saves it. A failed check or a
 * database error shows a message and leaves the dialog open for another try; it closes with IDOK
 * only once the save has gone through.
 */
#include "shell/ChangePasswordDlg.h"

#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/SaveTransaction.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "ui_ChangePasswordDlg.h"

using namespace Qt::StringLiterals;

CChangePasswordDlg::CChangePasswordDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(std::make_unique<Ui::CChangePasswordDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonOk, &QPushButton::clicked, this, &CChangePasswordDlg::accept);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &CChangePasswordDlg::reject);
}

CChangePasswordDlg::~CChangePasswordDlg() = default;

QLineEdit* CChangePasswordDlg::oldEdit() const
{
    return m_ui->editOld;
}
QLineEdit* CChangePasswordDlg::newEdit() const
{
    return m_ui->editNew;
}
QLineEdit* CChangePasswordDlg::confirmEdit() const
{
    return m_ui->editConfirm;
}

void CChangePasswordDlg::OnInitDialog()
{
    if (theApp.m_pConnection) {
        try {
            // OnOK relies on this value and does not read the password again. A database error is
            // reported and the dialog stays usable.
            m_strCurrentPassword = StoredPassword(*theApp.m_pConnection, theApp.m_strOperator);
        } catch (const db::DbError& e) {
            ui::MessageBox::info(this, e.description());
        }
    }
    m_ui->editOld->setFocus();
}

void CChangePasswordDlg::OnOK()
{
    m_strOldPassword = m_ui->editOld->text();
    m_strNewPassword = m_ui->editNew->text();
    m_strConfirmPassword = m_ui->editConfirm->text();

    if (m_strOldPassword != m_strCurrentPassword) {
        ui::MessageBox::info(this, u"原密码不对!"_s);
        m_ui->editOld->setFocus();
        return;
    }
    // Comes before the confirmation check, because two empty fields would match each other.
    if (m_strNewPassword.isEmpty()) {
        ui::MessageBox::info(this, u"新密码不能为空!"_s);
        m_ui->editNew->setFocus();
        return;
    }
    if (m_strNewPassword != m_strConfirmPassword) {
        ui::MessageBox::info(this, u"两次输入的新密码不一样!"_s);
        m_ui->editNew->setFocus();
        return;
    }
    try {
        // Thrown as a DbError so that a missing connection ends in the same message and return as
        // a failed save.
        if (!theApp.m_pConnection)
            throw db::DbError(u"没有打开的数据库"_s);
        db::Connection& connection = *theApp.m_pConnection;
        // Refused here rather than by the database halfway through the save.
        const int room = PasswordColumnSize(connection);
        // Exactly the column's size is accepted: with room for 20, a password of 20 passes and one
        // of 21 is refused.
        if (m_strNewPassword.size() > room) {
            ui::MessageBox::info(this, u"新密码不能超过%1个字符!"_s.arg(room));
            m_ui->editNew->setFocus();
            return;
        }
        SaveTransaction(connection, CBooks::Untouched, [&] {
            ChangePassword(connection, theApp.m_strOperator, m_strNewPassword);
        });
    } catch (const db::DbError& e) {
        ui::MessageBox::info(this, e.description());
        return;
    }
    EndDialog(ui::IDOK);
}
