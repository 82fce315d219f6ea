/*
 * Lets an operator log in and leaves the outcome in the dialog's members and theApp. OnInitDialog
 * loads the workstation settings, fills the user list from 用户密码 and preselects the last user; OnOK
 * checks name and password, records the login and sets m_nRights before it ends with IDOK.
 * UpdateData carries values between controls and members, so OnOK calls it before it reads them. A
 * refusal or a database error leaves the dialog open.
 */
#include "shell/LoginDlg.h"

#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/HoverButton.h"
#include "ui_LoginDlg.h"

using namespace Qt::StringLiterals;

// Registers the bitmaps where they are linked in from a static library; without it the :/login/
// paths would find nothing there. The macro may not be used inside a namespace.
static void initLoginResources()
{
    Q_INIT_RESOURCE(LoginResources);
}

void LoadWorkstationSettings()
{
    const QString folder = theApp.m_strAppFolder;
    g_strDefaultUnit = u"个"_s;
    bool ok = false;
    const QString unit = text::readFirstLine(folder + u"默认单位.txt"_s, &ok);
    if (ok)
        g_strDefaultUnit = unit;

    // Set before the file is read: a missing 当前仓库.txt leaves all four rules at 1 and the warehouse
    // code and name as they were.
    theApp.m_bStockInAddsStock = 1;
    theApp.m_bStockOutRemovesStock = 1;
    theApp.m_bPurchaseAddsStock = 1;
    theApp.m_bSaleRemovesStock = 1;
    const QStringList lines = text::readLines(folder + u"当前仓库.txt"_s, &ok);
    if (!ok)
        return;
    theApp.m_strWarehouseCode = lines.value(0);
    theApp.m_strWarehouseName = lines.value(1);
    // Two lines name the warehouse only and keep all four rules at 1. With three lines, the third
    // being 1, stock-in stays 1 and the other three become 0, as does text that is not a number.
    if (lines.size() >= 3) {
        // A rule line that is missing counts 0.
        theApp.m_bStockInAddsStock = lines.value(2).trimmed().toInt();
        theApp.m_bStockOutRemovesStock = lines.value(3).trimmed().toInt();
        theApp.m_bPurchaseAddsStock = lines.value(4).trimmed().toInt();
        theApp.m_bSaleRemovesStock = lines.value(5).trimmed().toInt();
    }
}

CLoginDlg::CLoginDlg(QWidget* parent) : ui::Dialog(parent), m_ui(std::make_unique<Ui::CLoginDlg>())
{
    initLoginResources();
    m_ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(201, 201, 201));
    setPalette(pal);
    setAutoFillBackground(true);
    m_ui->picture->setPixmap(QPixmap(u":/login/login.bmp"_s));
    connect(m_ui->buttonOk, &QPushButton::clicked, this, &CLoginDlg::accept);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &CLoginDlg::reject);
}

CLoginDlg::~CLoginDlg() = default;

QComboBox* CLoginDlg::userCombo() const
{
    return m_ui->comboUser;
}
QLineEdit* CLoginDlg::passwordEdit() const
{
    return m_ui->editPassword;
}
QLineEdit* CLoginDlg::serverEdit() const
{
    return m_ui->editServer;
}
CHoverButton* CLoginDlg::okButton() const
{
    return m_ui->buttonOk;
}
CHoverButton* CLoginDlg::cancelButton() const
{
    return m_ui->buttonCancel;
}

void CLoginDlg::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_strUser = m_ui->comboUser->currentText();
        m_strPassword = m_ui->editPassword->text();
        m_strServer = m_ui->editServer->text();
    } else {
        m_ui->comboUser->setEditText(m_strUser);
        m_ui->editPassword->setText(m_strPassword);
        m_ui->editServer->setText(m_strServer);
    }
}

void CLoginDlg::OnInitDialog()
{
    m_ui->buttonOk->SetBitmaps(u":/login/loginOk.bmp"_s, u":/login/loginOkHover.bmp"_s);
    m_ui->buttonCancel->SetBitmaps(u":/login/loginCancel.bmp"_s, u":/login/loginCancelHover.bmp"_s);
    m_ui->buttonOk->SetAlign(1);
    m_ui->buttonCancel->SetAlign(1);

    bool ok = false;
    const QString lastUser = text::readFirstLine(theApp.m_strAppFolder + u"当前用户.txt"_s, &ok);
    LoadWorkstationSettings();

    int selected = 0;
    bool found = false;
    if (theApp.m_pConnection) {
        try {
            db::Recordset rs(*theApp.m_pConnection, u"SELECT 用户名 FROM 用户密码"_s);
            for (; !rs.isEOF(); rs.moveNext()) {
                const QString name = theApp.GetFieldText(rs, u"用户名"_s);
                // count() is read before addItem, so it is the index this name is about to get: a
                // match on the third name gives 2. The first match wins where a name occurs twice;
                // no match leaves entry 0 selected.
                if (ok && !found && name == lastUser) {
                    selected = m_ui->comboUser->count();
                    found = true;
                }
                m_ui->comboUser->addItem(name);
            }
        } catch (const db::DbError& e) {
            ui::MessageBox::info(this, e.description());
        }
    }
    if (m_ui->comboUser->count() > 0) {
        m_ui->comboUser->setCurrentIndex(selected);
        m_strUser = m_ui->comboUser->itemText(selected);
    }
    // An empty m_strServer locks the field, so the caller must set it before the dialog opens.
    m_ui->editServer->setEnabled(!m_strServer.isEmpty());
    UpdateData(false);
    m_ui->editPassword->setFocus();
}

void CLoginDlg::OnOK()
{
    UpdateData(true);
    try {
        if (!theApp.m_pConnection)
            throw db::DbError(u"没有打开的数据库"_s);
        db::Connection& connection = *theApp.m_pConnection;
        // Where two rows carry one name, the entry picked from the list is the row.
        QStringList names;
        for (int i = 0; i < m_ui->comboUser->count(); ++i)
            names.append(m_ui->comboUser->itemText(i));
        // Both the list index and the text are passed, because typing a name need not move the
        // index. With A, B, A in the list and index 2, the second A is meant.
        const int occurrence = NameOccurrence(names, m_ui->comboUser->currentIndex(), m_strUser);
        const LoginRefusal refusal = CheckLogin(connection, m_strUser, m_strPassword, occurrence);
        if (refusal != LoginRefusal::None) {
            ui::MessageBox::info(this, LoginRefusalText(refusal));
            if (refusal == LoginRefusal::WrongPassword)
                m_ui->editPassword->setFocus();
            else
                m_ui->comboUser->setFocus();
            return;
        }
        m_nRights = OperatorRights(
            WriteLogin(connection, m_strUser, &theApp.m_strLastLoginDate, occurrence),
            theApp.m_bSimpleEdition);
    } catch (const db::DbError& e) {
        ui::MessageBox::info(this, e.description());
        return;
    }
    // Written only after the login went through, so a refused name is not preselected next time.
    text::writeValue(theApp.m_strAppFolder + u"当前用户.txt"_s, m_strUser);
    EndDialog(ui::IDOK);
}
