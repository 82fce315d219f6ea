#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace db {
class Connection;
}

// Rights values of 用户密码.权限 and the rules that keep them sound.

// Bit 0x200 belongs to no function. A composed mask that would read 99 (进货 + 进货查询 +
// 出入库查询 + 生产) carries it, so that 99 keeps meaning the administrator alone.
constexpr int RIGHT_NOT_ADMIN_MARK = 0x200;
// The eight warehouse bits together.
constexpr int RIGHT_WAREHOUSE_BITS = 0xFF * 0x4000;
// Rights cover the first eight warehouses of 仓库.
constexpr int RIGHT_WAREHOUSE_SLOTS = 8;

bool IsAdministratorRights(int rights);
// Warehouse index (row of 仓库 in table order) permitted to an operator; an index of 8 or more
// never is.
bool HasWarehouseRight(int rights, int index);
bool HasAnyWarehouseRight(int rights);

// Whether the edition shows warehouse rights. The 进销存 edition does not: every operator there
// holds every warehouse, those added later too, whatever his stored value says of warehouses.
// The other edition shows them, and an operator holds the warehouses ticked for him.
bool EditionShowsWarehouseRights(bool simpleEdition);
// The rights an operator with this stored value holds in the edition: what the login gives the
// run (and so every function's gate), and what the rights editor stores.
int OperatorRights(int storedRights, bool simpleEdition);

// The value stored for a set of checked function and warehouse bits.
int ComposeRights(int checkedBits, bool administrator);
// The bits shown checked for a stored value: the administrator gets every function bit and the
// warehouse bits of the warehouses there are (at most eight); warehouse bits past the count stay
// clear.
int CheckedBitsOf(int rights, int warehouseCount);
// Every function bit and the warehouse bits of warehouseCount warehouses.
int AllRightBits(int warehouseCount);
// The rights of an operator after the warehouse at `index` was deleted: the later warehouses
// move up one row, so their bits move down one place.
int RightsAfterWarehouseDeleted(int rights, int index);

// The operators of table 用户密码, as the rights editor changes them. Each change is one
// transaction; a refused change writes nothing and returns its message ("" = done).
//
// Names are unique: adding or renaming to a name another row holds is refused. A table that
// already holds one name twice (written before that rule) stays usable: `row` names the row a
// change acts on by its place in table order, as the lists show the rows; -1, or a row that no
// longer holds the name, means the first row of the name. No change leaves the table without an
// administrator (权限 99) under a name that can log in (not empty).
class CUserAccounts
{
public:
    struct Entry
    {
        QString name;
        int rights = 0;
    };

    static const QString kDefaultPassword; // "381946"

    explicit CUserAccounts(db::Connection& connection);

    // Table order.
    QList<Entry> Users() const;
    // An empty table gets the administrator row 管理员 / 99 / 381946; true when it was added.
    bool EnsureAdministrator();

    QString AddUser(const QString& name, int rights);
    // Renames the row of oldName to newName and gives it rights.
    QString ModifyUser(const QString& oldName, const QString& newName, int rights, int row = -1);
    QString DeleteUser(const QString& name, int row = -1);
    // Sets the rights of the row of name, or adds it like AddUser when there is none.
    QString SaveUser(const QString& name, int rights, int row = -1);

    // The row of name: `row` when it holds name, else the first row of name; -1 when none does.
    static int RowOf(const QList<Entry>& users, const QString& name, int row);

private:
    QString checkName(const QString& name) const;
    // Refusal when the users after a change would hold no administrator who can log in. Locks
    // the table for the rest of the caller's transaction, so that two workstations that each
    // take away an administrator at once cannot leave none between them.
    QString checkAdministratorKept(const std::function<void(QList<Entry>&)>& change,
                                   const QString& refusal) const;

    db::Connection& m_connection;
};
