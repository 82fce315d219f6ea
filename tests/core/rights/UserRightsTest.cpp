/*
 * Checks the rights value an operator carries and the account rules that store it. The first tests
 * work on plain integers: warehouse bits, turning chosen boxes into a stored value and back, and
 * closing the gap a deleted warehouse leaves. The fixture then gives each account test an emptied
 * operator table, filled with addRow and read back whole through rows. Adding, changing, saving
 * and deleting answer with a message when refused and an empty string when done, so the tests
 * compare both the answer and the table.
 */
#include "core/UserRights.h"
#include "TestFolder.h"
#include "core/Login.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Bit of the warehouse at zero-based index i. Eight bits exist, so 0 to 7 are the meaningful
// arguments.
constexpr int W(int i)
{
    return RIGHT_WAREHOUSE << i;
}

class UserAccountsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        const QString path = m_folder.file(u"ERP.db"_s);
        ASSERT_TRUE(CProgramFolder::CreateDatabase(path, &error)) << error.toStdString();
        m_connection = db::Connection::openSqlite(path);
        // A newly created database already holds its first administrator, so the table is emptied
        // and each test decides which operators exist.
        m_connection->execute(u"DELETE FROM 用户密码"_s);
    }

    // Writes past CUserAccounts, so a test can set up states its rules would refuse, such as two
    // rows of one name. Password 1 differs from the default one, so the expected rows show how an
    // account was made.
    void addRow(const QString& name, int rights)
    {
        m_connection->execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES (%1, '1', %2)"_s.arg(db::quote(name))
                .arg(rights));
    }

    // Gives each row as name/rights/password, for instance 张三/4/1. The query has no ORDER BY, and
    // the expected lists follow insertion order.
    QStringList rows()
    {
        QStringList out;
        db::Recordset rs(*m_connection, u"SELECT * FROM 用户密码"_s);
        for (; !rs.isEOF(); rs.moveNext())
            out << u"%1/%2/%3"_s.arg(rs.value(u"用户名"_s).toString())
                       .arg(rs.value(u"权限"_s).toInt())
                       .arg(rs.value(u"密码"_s).toString());
        return out;
    }

    TestFolder m_folder;
    // Declared after the folder and so destroyed before it: the connection goes first, then the
    // folder with its file.
    std::unique_ptr<db::Connection> m_connection;
};

} // namespace

TEST(RightsValues, WarehouseRightsHoldEightWarehouses)
{
    // RIGHTS_ADMIN is 99 and counts as a whole value: it grants the first and the last warehouse
    // whatever bits it has set, yet index 8 is out of range even for it.
    EXPECT_TRUE(HasWarehouseRight(RIGHTS_ADMIN, 0));
    EXPECT_TRUE(HasWarehouseRight(RIGHTS_ADMIN, 7));
    EXPECT_FALSE(HasWarehouseRight(RIGHTS_ADMIN, 8));
    EXPECT_TRUE(HasWarehouseRight(W(2), 2));
    EXPECT_FALSE(HasWarehouseRight(W(2), 1));
    EXPECT_FALSE(HasWarehouseRight(-1, 8)); // every bit set still holds only eight
    EXPECT_FALSE(HasAnyWarehouseRight(RIGHT_SALES | RIGHT_FINANCE));
    EXPECT_TRUE(HasAnyWarehouseRight(RIGHT_SALES | W(7)));
}

TEST(RightsValues, ComposeKeeps99ForTheAdministrator)
{
    const int four =
        RIGHT_PURCHASE | RIGHT_PURCHASE_QUERY | RIGHT_STOCK_SLIP_QUERY | RIGHT_PRODUCTION;
    // 99 is 1 + 2 + 32 + 64, so these four ordinary boxes add up to the administrator's own value.
    // That is why ComposeRights adds RIGHT_NOT_ADMIN_MARK for an operator who is not one.
    ASSERT_EQ(four, 99);
    EXPECT_EQ(ComposeRights(four, false), 99 | RIGHT_NOT_ADMIN_MARK);
    EXPECT_FALSE(IsAdministratorRights(ComposeRights(four, false)));
    // With a fifth box the value is 99 + 4 = 103, which cannot be mistaken for 99, so no mark is
    // added.
    EXPECT_EQ(ComposeRights(four | RIGHT_SALES, false), 103);
    EXPECT_EQ(ComposeRights(RIGHT_SALES, true), RIGHTS_ADMIN);
    // The marked value shows exactly the four boxes again.
    EXPECT_EQ(CheckedBitsOf(99 | RIGHT_NOT_ADMIN_MARK, 3), four);
}

TEST(RightsValues, DecomposeShowsWarehousesUpToTheirCount)
{
    // The administrator's value is spelled out as checked boxes, limited to the three warehouses
    // passed in: index 2 shows, index 3 does not.
    const int all = CheckedBitsOf(RIGHTS_ADMIN, 3);
    EXPECT_TRUE(all & W(2));
    EXPECT_FALSE(all & W(3));
    EXPECT_TRUE(all & RIGHT_COST_ACCOUNTING);
    EXPECT_FALSE(all & RIGHT_NOT_ADMIN_MARK);
    EXPECT_EQ(CheckedBitsOf(RIGHT_SALES | W(0) | W(5), 3), RIGHT_SALES | W(0));
    EXPECT_EQ(CheckedBitsOf(RIGHTS_ADMIN, 20) & RIGHT_WAREHOUSE_BITS, RIGHT_WAREHOUSE_BITS);
}

TEST(RightsValues, DeletingAWarehouseMovesLaterBitsDown)
{
    struct Case
    {
        int rights;
        // Zero-based position of the deleted warehouse. Its own bit disappears, lower bits stay
        // and higher ones move down by one: deleting 1 from warehouses 0, 2 and 3 leaves 0, 1 and
        // 2. Index 8 names no warehouse and changes nothing.
        int index;
        int expected;
    };
    const Case cases[] = {
        {RIGHT_SALES | W(0) | W(2) | W(3), 1, RIGHT_SALES | W(0) | W(1) | W(2)},
        {W(1), 1, 0},
        {W(0) | W(7), 0, W(6)},
        {W(7), 7, 0},
        {W(1) | W(5), 8, W(1) | W(5)},
        {RIGHTS_ADMIN, 0, RIGHTS_ADMIN},
        // Losing the only warehouse must not leave the administrator's value behind.
        {99 | RIGHT_NOT_ADMIN_MARK | W(4), 4, 99 | RIGHT_NOT_ADMIN_MARK},
        {99 + W(4), 4, 99 | RIGHT_NOT_ADMIN_MARK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RightsAfterWarehouseDeleted(c.rights, c.index), c.expected)
            << c.rights << " at " << c.index;
}

TEST_F(UserAccountsTest, EmptyTableGetsTheAdministrator)
{
    CUserAccounts accounts(*m_connection);
    EXPECT_TRUE(accounts.EnsureAdministrator());
    EXPECT_FALSE(accounts.EnsureAdministrator());
    EXPECT_EQ(rows(), QStringList{u"管理员/99/381946"_s});
}

TEST_F(UserAccountsTest, AddRefusesAnExistingOrTooLongName)
{
    addRow(u"张三"_s, 4);
    CUserAccounts accounts(*m_connection);
    EXPECT_EQ(accounts.AddUser(u"张三"_s, 8), u"张三用户名已存在!"_s);
    EXPECT_FALSE(accounts.AddUser(u"一二三四五六七八九十一"_s, 8).isEmpty());
    EXPECT_EQ(accounts.AddUser(u"李四"_s, 8), QString());
    EXPECT_EQ(accounts.AddUser(QString(), 0), QString()); // an empty name is taken as typed
    EXPECT_EQ(rows(), (QStringList{u"张三/4/1"_s, u"李四/8/381946"_s, u"/0/381946"_s}));
}

TEST_F(UserAccountsTest, ModifyFindsTheOldNameAndRenames)
{
    addRow(u"管理员"_s, 99);
    addRow(u"张三"_s, 4);
    CUserAccounts accounts(*m_connection);
    EXPECT_EQ(accounts.ModifyUser(u"张三"_s, u"张三丰"_s, 12), QString());
    EXPECT_EQ(accounts.ModifyUser(u"张三"_s, u"张三丰"_s, 12), u"张三用户名不存在!"_s);
    EXPECT_EQ(rows(), (QStringList{u"管理员/99/1"_s, u"张三丰/12/1"_s}));
}

TEST_F(UserAccountsTest, TheLastAdministratorStays)
{
    addRow(u"管理员"_s, 99);
    addRow(u"张三"_s, 4);
    CUserAccounts accounts(*m_connection);
    // Deleting the only administrator and lowering its rights through ModifyUser or SaveUser are
    // all refused, and the table must be unchanged afterwards.
    EXPECT_FALSE(accounts.DeleteUser(u"管理员"_s).isEmpty());
    EXPECT_FALSE(accounts.ModifyUser(u"管理员"_s, u"管理员"_s, 4).isEmpty());
    EXPECT_FALSE(accounts.SaveUser(u"管理员"_s, 4).isEmpty());
    EXPECT_EQ(rows(), (QStringList{u"管理员/99/1"_s, u"张三/4/1"_s}));

    // With a second administrator either may go.
    EXPECT_EQ(accounts.SaveUser(u"张三"_s, 99), QString());
    EXPECT_EQ(accounts.DeleteUser(u"管理员"_s), QString());
    EXPECT_EQ(rows(), QStringList{u"张三/99/1"_s});
    EXPECT_EQ(accounts.DeleteUser(u"王五"_s), u"王五用户名不存在!"_s);
}

TEST_F(UserAccountsTest, SaveAddsANewNameWithTheDefaultPassword)
{
    addRow(u"管理员"_s, 99);
    CUserAccounts accounts(*m_connection);
    EXPECT_EQ(accounts.SaveUser(u"王五"_s, RIGHT_FINANCE), QString());
    // The name exists by now, so this call changes only the rights. The row keeps the default
    // password from the first call and ends with RIGHT_SALES, which is 4.
    EXPECT_EQ(accounts.SaveUser(u"王五"_s, RIGHT_SALES), QString());
    EXPECT_EQ(rows(), (QStringList{u"管理员/99/1"_s, u"王五/4/381946"_s}));
}

// Renames through the rules, each from the same three operators. Afterwards the names are
// unique and an administrator logs in.
TEST_F(UserAccountsTest, RenamesKeepNamesUniqueAndAnAdministratorWhoLogsIn)
{
    struct Case
    {
        const char16_t* from;
        const char16_t* to;
        int rights;
        const char16_t* refusal; // "" = done
        // Rows expected afterwards; an empty list means the rename is refused and the table stays
        // as it was before.
        QStringList rows;
    };
    const Case cases[] = {
        {u"张三", u"李四", 4, u"", {u"管理员/99/1"_s, u"clerk/16/1"_s, u"李四/4/1"_s}},
        // The shop's fault: the administrator renamed to a name another operator has.
        {u"管理员", u"clerk", 16793087, u"clerk用户名已存在!", {}},
        {u"管理员", u"clerk", 99, u"clerk用户名已存在!", {}},
        {u"张三", u"管理员", 4, u"管理员用户名已存在!", {}},
        // "clerk " is stored as clerk.
        {u"张三", u"clerk ", 4, u"clerk用户名已存在!", {}},
        {u"管理员", u"管理员", 4, u"管理员是唯一的管理员，不能取消其管理员权限!", {}},
        {u"管理员", u"", 99, u"管理员是唯一的管理员，用户名不能为空!", {}},
        {u"管理员", u"老板", 99, u"", {u"老板/99/1"_s, u"clerk/16/1"_s, u"张三/4/1"_s}},
        {u"张三", u"张三 ", 8, u"", {u"管理员/99/1"_s, u"clerk/16/1"_s, u"张三/8/1"_s}},
        {u"王五", u"赵六", 4, u"王五用户名不存在!", {}},
    };
    const QStringList before{u"管理员/99/1"_s, u"clerk/16/1"_s, u"张三/4/1"_s};
    for (const Case& c : cases) {
        m_connection->execute(u"DELETE FROM 用户密码"_s);
        addRow(u"管理员"_s, 99);
        addRow(u"clerk"_s, 16);
        addRow(u"张三"_s, 4);
        const QString from = QString::fromUtf16(c.from);
        EXPECT_EQ(CUserAccounts(*m_connection).ModifyUser(from, QString::fromUtf16(c.to), c.rights),
                  QString::fromUtf16(c.refusal))
            << from.toStdString();
        const QStringList after = rows();
        EXPECT_EQ(after, c.rows.isEmpty() ? before : c.rows) << from.toStdString();
        QStringList names;
        QString administrator;
        for (const CUserAccounts::Entry& user : CUserAccounts(*m_connection).Users()) {
            EXPECT_FALSE(names.contains(user.name)) << user.name.toStdString();
            names << user.name;
            if (user.rights == RIGHTS_ADMIN)
                administrator = user.name;
        }
        ASSERT_FALSE(administrator.isEmpty());
        // Rows are inserted with password 1 and renames keep it, so it also opens the account
        // under its new name.
        EXPECT_EQ(CheckLogin(*m_connection, administrator, u"1"_s), LoginRefusal::None);
        EXPECT_EQ(WriteLogin(*m_connection, administrator, nullptr), RIGHTS_ADMIN);
    }
}

// The table the shop's fault left: two rows named clerk, the first without the administrator's
// rights. The second row logs in as picked from the list, and the administrator then puts
// the names right, row by row.
TEST_F(UserAccountsTest, ANameOnTwoRowsLogsInByTheRowPicked)
{
    addRow(u"clerk"_s, 16793087);
    addRow(u"clerk"_s, 99);
    // Takes the listed names, the position picked and the name typed. Position 1 is the second
    // clerk, hence occurrence 1; a typed name that differs from the picked entry gives 0.
    EXPECT_EQ(NameOccurrence({u"clerk"_s, u"clerk"_s}, 1, u"clerk"_s), 1);
    EXPECT_EQ(NameOccurrence({u"clerk"_s, u"clerk"_s}, 1, u"other"_s), 0);
    EXPECT_EQ(CheckLogin(*m_connection, u"clerk"_s, u"1"_s, 1), LoginRefusal::None);
    // The occurrence chooses the row among equal names: 1 reads the second row with 99, 0 the
    // first with its own rights.
    EXPECT_EQ(WriteLogin(*m_connection, u"clerk"_s, nullptr, 1), RIGHTS_ADMIN);
    EXPECT_EQ(WriteLogin(*m_connection, u"clerk"_s, nullptr, 0), 16793087);

    CUserAccounts accounts(*m_connection);
    // Deleting the second row would leave no administrator.
    EXPECT_EQ(accounts.DeleteUser(u"clerk"_s, 1), u"clerk是唯一的管理员，不能删除!"_s);
    EXPECT_EQ(accounts.ModifyUser(u"clerk"_s, u"clerk"_s, 4, 1),
              u"clerk是唯一的管理员，不能取消其管理员权限!"_s);
    // Each row's rights change alone; a rename takes a free name.
    EXPECT_EQ(accounts.ModifyUser(u"clerk"_s, u"clerk"_s, 16, 0), QString());
    EXPECT_EQ(accounts.ModifyUser(u"clerk"_s, u"店员"_s, 16793087, 0), QString());
    EXPECT_EQ(rows(), (QStringList{u"店员/16793087/1"_s, u"clerk/99/1"_s}));
    EXPECT_EQ(WriteLogin(*m_connection, u"clerk"_s, nullptr), RIGHTS_ADMIN);
}
