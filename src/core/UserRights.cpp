/*
 * Interprets and composes the 权限 value and edits the rows of 用户密码 that carry it. The free
 * functions are plain arithmetic on the value; where the administrator matters they compare the
 * whole value first, because 99 read as a mask would be just a few function bits. AddUser,
 * ModifyUser and DeleteUser each open a transaction, lock the table, look for the name, check the
 * rules and only then write. SaveUser merely chooses between the first two.
 */
#include "UserRights.h"

#include "Rights.h"
#include "SaveTransaction.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// CheckedBitsOf masks with these bits, so a function right left out here would show unchecked even
// for the administrator.
constexpr int kFunctionBits =
    RIGHT_PURCHASE | RIGHT_PURCHASE_QUERY | RIGHT_SALES | RIGHT_SALES_QUERY | RIGHT_STOCK_SLIP |
    RIGHT_STOCK_SLIP_QUERY | RIGHT_PRODUCTION | RIGHT_PRODUCTION_QUERY | RIGHT_INVENTORY |
    RIGHT_PROCUREMENT | RIGHT_DISPATCH | RIGHT_FINANCE | RIGHT_WAREHOUSES | RIGHT_COST_ACCOUNTING;

const QString kTable = u"SELECT * FROM 用户密码"_s;

// Only ordinary blanks at the end go; tabs and leading blanks stay, and a name of nothing but
// blanks becomes empty.
QString trimmedRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    return s.left(end);
}

// Moves a walk to the first row of name; false when there is none.
bool findUser(db::Recordset& rs, const QString& name)
{
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        if (trimmedRight(rs.value(u"用户名"_s).toString()) == name)
            return true;
    }
    return false;
}

} // namespace

bool IsAdministratorRights(int rights)
{
    return rights == RIGHTS_ADMIN;
}

bool HasWarehouseRight(int rights, int index)
{
    // The range is tested before the shift and before the administrator test, so an index of 8 is
    // refused for him too.
    if (index < 0 || index >= RIGHT_WAREHOUSE_SLOTS)
        return false;
    return IsAdministratorRights(rights) || (rights & (RIGHT_WAREHOUSE << index)) != 0;
}

bool HasAnyWarehouseRight(int rights)
{
    for (int i = 0; i < RIGHT_WAREHOUSE_SLOTS; ++i) {
        if (HasWarehouseRight(rights, i))
            return true;
    }
    return false;
}

bool EditionShowsWarehouseRights(bool simpleEdition)
{
    return !simpleEdition;
}

int OperatorRights(int storedRights, bool simpleEdition)
{
    // In the simple edition the administrator's value must stay exactly 99; adding warehouse bits
    // would make it an ordinary mask.
    if (IsAdministratorRights(storedRights) || EditionShowsWarehouseRights(simpleEdition))
        return storedRights;
    // Every warehouse bit, also of warehouses not there yet: they are his once added.
    return storedRights | RIGHT_WAREHOUSE_BITS;
}

int ComposeRights(int checkedBits, bool administrator)
{
    if (administrator)
        return RIGHTS_ADMIN;
    // The mark is dropped first and put back only when needed: checked bits adding up to 99 are
    // stored as 99 + 512 = 611, while any other mask is stored without it.
    const int value = checkedBits & ~RIGHT_NOT_ADMIN_MARK;
    return value == RIGHTS_ADMIN ? value | RIGHT_NOT_ADMIN_MARK : value;
}

int AllRightBits(int warehouseCount)
{
    int bits = kFunctionBits;
    // A count of 3 adds the bits of warehouses 0 to 2; a count above 8 stops at the eighth.
    for (int i = 0; i < qMin(warehouseCount, RIGHT_WAREHOUSE_SLOTS); ++i)
        bits |= RIGHT_WAREHOUSE << i;
    return bits;
}

int CheckedBitsOf(int rights, int warehouseCount)
{
    if (IsAdministratorRights(rights))
        return AllRightBits(warehouseCount);
    // The mask also drops the 0x200 mark, so a stored 611 comes back as the checked bits 99 that
    // ComposeRights started from.
    return rights & AllRightBits(warehouseCount);
}

int RightsAfterWarehouseDeleted(int rights, int index)
{
    if (IsAdministratorRights(rights) || index < 0 || index >= RIGHT_WAREHOUSE_SLOTS)
        return rights;
    // Bits below the deleted warehouse stay, its own bit is dropped and the bits above shift down
    // by one. With index 1 deleted, an operator holding warehouses 0, 2 and 3 ends up with 0, 1
    // and 2. Function bits are kept out of the shift.
    const int bit = RIGHT_WAREHOUSE << index;
    const int below = (bit - 1) & RIGHT_WAREHOUSE_BITS;
    const int above = RIGHT_WAREHOUSE_BITS & ~below & ~bit;
    const int shifted =
        (rights & ~RIGHT_WAREHOUSE_BITS) | (rights & below) | ((rights & above) >> 1);
    // Losing its last warehouse bit must not turn an operator into the administrator.
    return shifted == RIGHTS_ADMIN ? shifted | RIGHT_NOT_ADMIN_MARK : shifted;
}

const QString CUserAccounts::kDefaultPassword = u"381946"_s;

CUserAccounts::CUserAccounts(db::Connection& connection) : m_connection(connection) {}

QList<CUserAccounts::Entry> CUserAccounts::Users() const
{
    QList<Entry> users;
    db::Recordset rs(m_connection, kTable);
    // Names are trimmed here as in findUser, so a column padded with blanks still matches a
    // trimmed name.
    for (; !rs.isEOF(); rs.moveNext())
        users.append({trimmedRight(rs.value(u"用户名"_s).toString()), rs.value(u"权限"_s).toInt()});
    return users;
}

int CUserAccounts::RowOf(const QList<Entry>& users, const QString& name, int row)
{
    // With rows 张三, 李四, 张三, row 2 gives 2, while row -1 or row 1 gives 0, the first 张三.
    if (row >= 0 && row < users.size() && users[row].name == name)
        return row;
    for (int i = 0; i < users.size(); ++i) {
        if (users[i].name == name)
            return i;
    }
    return -1;
}

bool CUserAccounts::EnsureAdministrator()
{
    return SaveTransaction(m_connection, CBooks::Untouched, [&]() -> bool {
        db::Recordset rs(m_connection, kTable);
        // One existing row of whatever kind is enough to leave the table as it is.
        if (!rs.isEmpty())
            return false;
        rs.addNew();
        rs.setValue(u"用户名"_s, u"管理员"_s);
        rs.setValue(u"权限"_s, RIGHTS_ADMIN);
        rs.setValue(u"密码"_s, kDefaultPassword);
        rs.update();
        rs.close();
        return true;
    });
}

QString CUserAccounts::checkName(const QString& name) const
{
    // The condition matches no row; the recordset is opened only for the defined width of the name
    // column. A width of 0 or less sets no limit.
    db::Recordset rs(m_connection, u"SELECT * FROM 用户密码 WHERE 1=0"_s);
    const int size = rs.fieldInfo(u"用户名"_s).definedSize;
    if (size > 0 && name.size() > size)
        return name + u"：用户名太长，最多%1个字符!"_s.arg(size);
    return {};
}

QString CUserAccounts::checkAdministratorKept(const std::function<void(QList<Entry>&)>& change,
                                              const QString& refusal) const
{
    // Locked before Users() reads, so the list judged here is still the table's content when the
    // caller writes.
    m_connection.backend().lockTableForWrites(u"用户密码"_s);
    const QList<Entry> before = Users();
    QList<Entry> after = before;
    // The change is tried on a copy of the list; the table itself is not touched by this check.
    change(after);
    const auto canAdminister = [](const QList<Entry>& users) {
        return std::any_of(users.begin(), users.end(), [](const Entry& user) {
            return IsAdministratorRights(user.rights) && !user.name.isEmpty();
        });
    };
    // A table without such an administrator already is not made the reason to refuse.
    return canAdminister(before) && !canAdminister(after) ? refusal : QString();
}

QString CUserAccounts::AddUser(const QString& typedName, int rights)
{
    // The stored name loses its trailing blanks: "张三 " is 张三.
    const QString name = trimmedRight(typedName);
    if (const QString refusal = checkName(name); !refusal.isEmpty())
        return refusal;
    return SaveTransaction(m_connection, CBooks::Untouched, [&]() -> QString {
        // The lock precedes the search, so two workstations adding the same name cannot both find
        // it free.
        m_connection.backend().lockTableForWrites(u"用户密码"_s);
        db::Recordset rs(m_connection, kTable);
        if (findUser(rs, name))
            return name + u"用户名已存在!"_s;
        rs.addNew();
        rs.setValue(u"用户名"_s, name);
        rs.setValue(u"权限"_s, rights);
        rs.setValue(u"密码"_s, kDefaultPassword);
        rs.update();
        rs.close();
        return {};
    });
}

QString CUserAccounts::ModifyUser(const QString& oldName, const QString& typedName, int rights,
                                  int row)
{
    const QString newName = trimmedRight(typedName);
    if (const QString refusal = checkName(newName); !refusal.isEmpty())
        return refusal;
    return SaveTransaction(m_connection, CBooks::Untouched, [&]() -> QString {
        m_connection.backend().lockTableForWrites(u"用户密码"_s);
        const QList<Entry> users = Users();
        const int target = RowOf(users, oldName, row);
        if (target < 0)
            return oldName + u"用户名不存在!"_s;
        // A rename onto a name another row holds; a row that keeps its name (even one it shares
        // with another row from before) is no rename.
        for (int i = 0; i < users.size() && newName != users[target].name; ++i) {
            if (i != target && users[i].name == newName)
                return newName + u"用户名已存在!"_s;
        }
        // The message depends on what would cost the table its last administrator: an emptied name
        // while the rights stay 99, or the rights themselves.
        const QString refusal = checkAdministratorKept(
            [&](QList<Entry>& after) {
                after[target] = {newName, rights};
            },
            newName.isEmpty() && IsAdministratorRights(rights)
                ? oldName + u"是唯一的管理员，用户名不能为空!"_s
                : oldName + u"是唯一的管理员，不能取消其管理员权限!"_s);
        if (!refusal.isEmpty())
            return refusal;
        db::Recordset rs(m_connection, kTable);
        // The recordset starts on its first row, so target steps reach the row Users() listed at
        // that index. Both use the same statement under the same lock. The password is not written
        // and stays as it was.
        for (int i = 0; i < target; ++i)
            rs.moveNext();
        rs.setValue(u"用户名"_s, newName);
        rs.setValue(u"权限"_s, rights);
        rs.update();
        rs.close();
        return {};
    });
}

QString CUserAccounts::DeleteUser(const QString& name, int row)
{
    return SaveTransaction(m_connection, CBooks::Untouched, [&]() -> QString {
        m_connection.backend().lockTableForWrites(u"用户密码"_s);
        const QList<Entry> users = Users();
        const int target = RowOf(users, name, row);
        // The check is skipped for a name not found, because removeAt needs a valid index; that
        // case gets its own message below.
        const QString refusal =
            target < 0
                ? QString()
                : checkAdministratorKept([&](QList<Entry>& after) { after.removeAt(target); },
                                         name + u"是唯一的管理员，不能删除!"_s);
        if (!refusal.isEmpty())
            return refusal;
        if (target < 0)
            return name + u"用户名不存在!"_s;
        db::Recordset rs(m_connection, kTable);
        for (int i = 0; i < target; ++i)
            rs.moveNext();
        rs.deleteCurrent();
        rs.close();
        return {};
    });
}

QString CUserAccounts::SaveUser(const QString& typedName, int rights, int row)
{
    const QString name = trimmedRight(typedName);
    // This look happens outside a transaction and only picks the path; AddUser and ModifyUser look
    // again under the lock and refuse if the row has appeared or gone meanwhile.
    if (RowOf(Users(), name, row) < 0)
        return AddUser(name, rights);
    return ModifyUser(name, name, rights, row);
}
