/*
 * Edits the operators of 用户密码 and their rights, which travel in three forms: the check boxes, the
 * pair m_nCheckedBits and m_bAdministrator, and the stored mask m_nRights. UpdateData moves
 * between the first two, PermissionMaskFromChecks and PermissionChecksFromMask between the last
 * two. A button handler reads the controls, runs its database step inside guarded and writes the
 * members back, so a refusal keeps what was typed. m_nSelectedIndex goes along with the name to
 * tell apart rows that share one. An open theApp.m_pConnection is required.
 */
#include "shell/PermissionDlg.h"

#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "ui_PermissionDlg.h"

#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

struct CheckBit
{
    int bit;
    const char* objectName;
};

// The names must equal the object names in the form, since checkOf looks the boxes up by string. A
// renamed box still compiles, but its right is then neither read nor shown.
const CheckBit kChecks[] = {
    {RIGHT_PURCHASE, "purchaseCheck"},     {RIGHT_PURCHASE_QUERY, "purchaseQueryCheck"},
    {RIGHT_SALES, "salesCheck"},           {RIGHT_SALES_QUERY, "salesQueryCheck"},
    {RIGHT_STOCK_SLIP, "stockSlipCheck"},  {RIGHT_STOCK_SLIP_QUERY, "stockSlipQueryCheck"},
    {RIGHT_PRODUCTION, "productionCheck"}, {RIGHT_PRODUCTION_QUERY, "productionQueryCheck"},
    {RIGHT_INVENTORY, "inventoryCheck"},   {RIGHT_PROCUREMENT, "procurementCheck"},
    {RIGHT_DISPATCH, "dispatchCheck"},     {RIGHT_FINANCE, "financeCheck"},
    {RIGHT_WAREHOUSES, "warehousesCheck"}, {RIGHT_COST_ACCOUNTING, "costCheck"},
};

} // namespace

CPermissionDlg::CPermissionDlg(QWidget* parent) : ui::Dialog(parent), m_ui(new Ui::CPermissionDlg)
{
    m_ui->setupUi(this);
    // A first value from the global count; OnInitDialog counts the rows of 仓库 afresh.
    m_nWarehouseCount = qMin(g_nWarehouseCount, RIGHT_WAREHOUSE_SLOTS);
    // A fixed template: placed over the main view, never stretched to it.
    setFixedSize(size());
    connect(m_ui->okButton, &QPushButton::clicked, this, &CPermissionDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CPermissionDlg::reject);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CPermissionDlg::OnAddUser);
    connect(m_ui->modifyButton, &QPushButton::clicked, this, &CPermissionDlg::OnModifyUser);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CPermissionDlg::OnDeleteUser);
    connect(m_ui->userCombo, &QComboBox::activated, this, [this] { OnSelChangeUser(); });
    // Runs after setupUi, when the boxes exist, and takes in 管理员 too. clicked is not emitted by
    // setChecked, so UpdateData(false) does not lead back into OnRightClicked.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::clicked, this, &CPermissionDlg::OnRightClicked);
}

CPermissionDlg::~CPermissionDlg() = default;

QComboBox* CPermissionDlg::userCombo() const
{
    return m_ui->userCombo;
}

QCheckBox* CPermissionDlg::adminCheck() const
{
    return m_ui->adminCheck;
}

QCheckBox* CPermissionDlg::checkOf(int bit) const
{
    for (const CheckBit& check : kChecks) {
        if (check.bit == bit)
            return findChild<QCheckBox*>(QString::fromLatin1(check.objectName));
    }
    // Boxes are numbered from 1 and bits from 0: RIGHT_WAREHOUSE << 2 finds warehouse3Check.
    for (int i = 0; i < RIGHT_WAREHOUSE_SLOTS; ++i) {
        if (bit == RIGHT_WAREHOUSE << i)
            return findChild<QCheckBox*>(u"warehouse%1Check"_s.arg(i + 1));
    }
    return nullptr;
}

void CPermissionDlg::tell(const QString& text)
{
    MessageBox::show(this, text, u"提示"_s);
}

// True means that no DbError was thrown, not that the change was made: a step that shows a refusal
// and returns early also gives true. Other exceptions pass through.
bool CPermissionDlg::guarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const db::DbError& error) {
        tell(error.description());
        return false;
    }
}

void CPermissionDlg::UpdateData(bool save)
{
    if (save) {
        m_strUser = m_ui->userCombo->currentText();
        m_bAdministrator = m_ui->adminCheck->isChecked();
        m_nCheckedBits = 0;
        // Tries each power of two up to RIGHT_COST_ACCOUNTING, so a right with a higher bit would
        // be missed here and in the loop below. Bits without a box are skipped and drop out of
        // m_nCheckedBits.
        for (int bit = 1; bit <= RIGHT_COST_ACCOUNTING; bit <<= 1) {
            if (QCheckBox* box = checkOf(bit); box && box->isChecked())
                m_nCheckedBits |= bit;
        }
        return;
    }
    m_ui->adminCheck->setChecked(m_bAdministrator);
    for (int bit = 1; bit <= RIGHT_COST_ACCOUNTING; bit <<= 1) {
        if (QCheckBox* box = checkOf(bit))
            box->setChecked((m_nCheckedBits & bit) != 0);
    }
    const QSignalBlocker blocker(m_ui->userCombo);
    m_ui->userCombo->setEditText(m_strUser);
}

// Changes the members only; the boxes follow at the next UpdateData(false).
void CPermissionDlg::SetAllChecks(bool checked)
{
    // A warehouse that does not exist is never checked.
    m_nCheckedBits = checked ? AllRightBits(m_nWarehouseCount) : 0;
    m_bAdministrator = checked;
}

// The mask is composed from the ticks as they were read; only then does 管理员 tick everything else
// for display.
void CPermissionDlg::PermissionMaskFromChecks()
{
    m_nRights =
        OperatorRights(ComposeRights(m_nCheckedBits, m_bAdministrator), theApp.m_bSimpleEdition);
    if (m_bAdministrator)
        SetAllChecks(true);
}

void CPermissionDlg::PermissionChecksFromMask()
{
    // Clears 管理员 as well, which CheckedBitsOf does not touch; otherwise the flag of the operator
    // shown before would remain.
    SetAllChecks(false);
    m_nCheckedBits = CheckedBitsOf(m_nRights, m_nWarehouseCount);
    if (IsAdministratorRights(m_nRights))
        SetAllChecks(true);
}

void CPermissionDlg::FillUserList()
{
    // Read before the box is cleared, so a database error leaves the old entries in place.
    const QList<CUserAccounts::Entry> users = CUserAccounts(*theApp.m_pConnection).Users();
    const QSignalBlocker blocker(m_ui->userCombo);
    m_ui->userCombo->clear();
    for (const CUserAccounts::Entry& user : users)
        m_ui->userCombo->addItem(user.name);
    if (users.isEmpty())
        return;
    // After the last entry was deleted the one before it is selected.
    m_nSelectedIndex = qBound(0, m_nSelectedIndex, int(users.size()) - 1);
    SetAllChecks(false);
    m_nRights = users[m_nSelectedIndex].rights;
    PermissionChecksFromMask();
    m_ui->userCombo->setCurrentIndex(m_nSelectedIndex);
    m_strUser = users[m_nSelectedIndex].name;
    // 修改 and 删除 act on the entry shown, also right after 增加 or a rename.
    m_strSelectedUser = m_strUser;
}

void CPermissionDlg::OnInitDialog()
{
    if (g_nUserRights != RIGHTS_ADMIN) {
        tell(u"无设置权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    guarded([this] {
        // Comes before FillUserList, so an account added by this call is already in the list.
        CUserAccounts(*theApp.m_pConnection).EnsureAdministrator();
        // The warehouses as they are now: one added since the program started is ticked and
        // saved like the others.
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 仓库"_s);
        m_nWarehouseCount = 0;
        for (; m_nWarehouseCount < RIGHT_WAREHOUSE_SLOTS && !rs.isEOF(); rs.moveNext()) {
            // The count serves as the slot and then advances: the first row takes bit
            // RIGHT_WAREHOUSE << 0 and leaves the count at 1. Rows beyond the last slot get no
            // box.
            QCheckBox* box = checkOf(RIGHT_WAREHOUSE << m_nWarehouseCount++);
            box->setText(theApp.GetFieldText(rs, u"仓库名称"_s));
            box->setEnabled(true);
        }

        m_ui->warehouseGroup->setVisible(EditionShowsWarehouseRights(theApp.m_bSimpleEdition));
        m_nSelectedIndex = 0;
        FillUserList();
        m_strSelectedUser = m_strUser;
    });
    UpdateData(false);
}

void CPermissionDlg::OnSelChangeUser()
{
    UpdateData(true);
    m_nSelectedIndex = m_ui->userCombo->currentIndex();
    m_strUser = m_ui->userCombo->currentText();
    m_strSelectedUser = m_strUser;
    SetAllChecks(false);
    guarded([this] {
        // The entry chosen, also where two rows carry one name.
        const QList<CUserAccounts::Entry> users = CUserAccounts(*theApp.m_pConnection).Users();
        const int row = CUserAccounts::RowOf(users, m_strUser, m_nSelectedIndex);
        // A name without a row leaves all boxes cleared.
        if (row >= 0) {
            m_nRights = users[row].rights;
            PermissionChecksFromMask();
        }
    });
    UpdateData(false);
}

// Goes from the boxes to the mask and back, which makes a tick on 管理员 show at once in all the
// other boxes.
void CPermissionDlg::OnRightClicked()
{
    UpdateData(true);
    PermissionMaskFromChecks();
    UpdateData(false);
}

void CPermissionDlg::OnAddUser()
{
    UpdateData(true);
    PermissionMaskFromChecks();
    guarded([this] {
        CUserAccounts accounts(*theApp.m_pConnection);
        const int count = int(accounts.Users().size());
        const QString refusal = accounts.AddUser(m_strUser, m_nRights);
        if (!refusal.isEmpty()) {
            tell(refusal);
            return;
        }
        // The count from before the insert is the index of a row added at the end: with three
        // users, 0 to 2, the new one is 3.
        m_nSelectedIndex = count;
        FillUserList();
    });
    UpdateData(false);
}

void CPermissionDlg::OnModifyUser()
{
    UpdateData(true);
    PermissionMaskFromChecks();
    guarded([this] {
        // m_strSelectedUser is the name as it was chosen and m_strUser the text now in the box;
        // they differ when the operator is being renamed.
        const QString refusal =
            CUserAccounts(*theApp.m_pConnection)
                .ModifyUser(m_strSelectedUser, m_strUser, m_nRights, m_nSelectedIndex);
        if (!refusal.isEmpty()) {
            tell(refusal);
            return;
        }
        FillUserList();
    });
    UpdateData(false);
}

void CPermissionDlg::OnDeleteUser()
{
    UpdateData(true);
    guarded([this] {
        const QString refusal =
            CUserAccounts(*theApp.m_pConnection).DeleteUser(m_strUser, m_nSelectedIndex);
        if (!refusal.isEmpty()) {
            tell(refusal);
            return;
        }
        // The index is kept, so the entry that moves up is shown next: after deleting 1 of 0 to 2,
        // the former 2.
        FillUserList();
    });
    UpdateData(false);
}

void CPermissionDlg::OnOK()
{
    UpdateData(true);
    PermissionMaskFromChecks();
    // Needed beside guarded's result, which is true for a refusal too. The dialog closes only
    // after a completed save.
    bool done = false;
    guarded([this, &done] {
        const QString refusal =
            CUserAccounts(*theApp.m_pConnection).SaveUser(m_strUser, m_nRights, m_nSelectedIndex);
        if (!refusal.isEmpty())
            tell(refusal);
        else
            done = true;
    });
    if (done)
        EndDialog(ui::IDOK);
    else
        UpdateData(false);
}
