#include "UserRights.h"

#include "Rights.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kFunctionBits =
    RIGHT_PURCHASE | RIGHT_PURCHASE_QUERY | RIGHT_SALES | RIGHT_SALES_QUERY | RIGHT_STOCK_SLIP |
    RIGHT_STOCK_SLIP_QUERY | RIGHT_PRODUCTION | RIGHT_PRODUCTION_QUERY | RIGHT_INVENTORY |
    RIGHT_PROCUREMENT | RIGHT_DISPATCH | RIGHT_FINANCE | RIGHT_WAREHOUSES | RIGHT_COST_ACCOUNTING;

const QString kTable = u"SELECT * FROM 用户密码"_s;

// Moves a walk to the first row of name; false when there is none.
bool findUser(db::Recordset& rs, const QString& name)
{
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        if (rs.value(u"用户名"_s).toString() == name)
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

int ComposeRights(int checkedBits, bool administrator)
{
    if (administrator)
        return RIGHTS_ADMIN;
    const int value = checkedBits & ~RIGHT_NOT_ADMIN_MARK;
    return value == RIGHTS_ADMIN ? value | RIGHT_NOT_ADMIN_MARK : value;
}

int AllRightBits(int warehouseCount)
{
    int bits = kFunctionBits;
    for (int i = 0; i < qMin(warehouseCount, RIGHT_WAREHOUSE_SLOTS); ++i)
        bits |= RIGHT_WAREHOUSE << i;
    return bits;
}

int CheckedBitsOf(int rights, int warehouseCount)
{
    if (IsAdministratorRights(rights))
        return AllRightBits(warehouseCount);
    return rights & AllRightBits(warehouseCount);
}

int RightsAfterWarehouseDeleted(int rights, int index)
{
    if (IsAdministratorRights(rights) || index < 0 || index >= RIGHT_WAREHOUSE_SLOTS)
        return rights;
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
    for (; !rs.isEOF(); rs.moveNext())
        users.append({rs.value(u"用户名"_s).toString(), rs.value(u"权限"_s).toInt()});
    return users;
}

bool CUserAccounts::EnsureAdministrator()
{
    db::Transaction transaction(m_connection);
    db::Recordset rs(m_connection, kTable);
    if (!rs.isEmpty())
        return false;
    rs.addNew();
    rs.setValue(u"用户名"_s, u"管理员"_s);
    rs.setValue(u"权限"_s, RIGHTS_ADMIN);
    rs.setValue(u"密码"_s, kDefaultPassword);
    rs.update();
    rs.close();
    transaction.commit();
    return true;
}

QString CUserAccounts::checkName(const QString& name) const
{
    db::Recordset rs(m_connection, u"SELECT * FROM 用户密码 WHERE 1=0"_s);
    const int size = rs.fieldInfo(u"用户名"_s).definedSize;
    if (size > 0 && name.size() > size)
        return name + u"：用户名太长，最多%1个字符!"_s.arg(size);
    return {};
}

QString CUserAccounts::checkLastAdministrator(const QString& name, const QString& refusal) const
{
    // Inside the change's transaction, with the table locked: two workstations that each take
    // away an administrator at once must not leave none between them.
    m_connection.backend().lockTableForWrites(u"用户密码"_s);
    int administrators = 0;
    bool target = false;
    bool seen = false;
    for (const Entry& user : Users()) {
        if (IsAdministratorRights(user.rights))
            ++administrators;
        // Only the first row of a name is ever changed.
        if (!seen && user.name == name) {
            seen = true;
            target = IsAdministratorRights(user.rights);
        }
    }
    return target && administrators == 1 ? refusal : QString();
}

QString CUserAccounts::AddUser(const QString& name, int rights)
{
    if (const QString refusal = checkName(name); !refusal.isEmpty())
        return refusal;
    db::Transaction transaction(m_connection);
    db::Recordset rs(m_connection, kTable);
    if (findUser(rs, name))
        return name + u"用户名已存在!"_s;
    rs.addNew();
    rs.setValue(u"用户名"_s, name);
    rs.setValue(u"权限"_s, rights);
    rs.setValue(u"密码"_s, kDefaultPassword);
    rs.update();
    rs.close();
    transaction.commit();
    return {};
}

QString CUserAccounts::ModifyUser(const QString& oldName, const QString& newName, int rights)
{
    if (const QString refusal = checkName(newName); !refusal.isEmpty())
        return refusal;
    db::Transaction transaction(m_connection);
    if (!IsAdministratorRights(rights)) {
        const QString refusal =
            checkLastAdministrator(oldName, oldName + u"是唯一的管理员，不能取消其管理员权限!"_s);
        if (!refusal.isEmpty())
            return refusal;
    }
    db::Recordset rs(m_connection, kTable);
    if (!findUser(rs, oldName))
        return oldName + u"用户名不存在!"_s;
    rs.setValue(u"用户名"_s, newName);
    rs.setValue(u"权限"_s, rights);
    rs.update();
    rs.close();
    transaction.commit();
    return {};
}

QString CUserAccounts::DeleteUser(const QString& name)
{
    db::Transaction transaction(m_connection);
    const QString refusal = checkLastAdministrator(name, name + u"是唯一的管理员，不能删除!"_s);
    if (!refusal.isEmpty())
        return refusal;
    db::Recordset rs(m_connection, kTable);
    if (!findUser(rs, name))
        return name + u"用户名不存在!"_s;
    rs.deleteCurrent();
    rs.close();
    transaction.commit();
    return {};
}

QString CUserAccounts::SaveUser(const QString& name, int rights)
{
    {
        db::Recordset rs(m_connection, kTable);
        if (!findUser(rs, name))
            return AddUser(name, rights);
    }
    return ModifyUser(name, name, rights);
}
