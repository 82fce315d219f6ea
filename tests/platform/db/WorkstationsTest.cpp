/*
 * Runs two connections against one database to check what each sees and may do while the other
 * writes, locks or alters the schema. The fixture's own connection plays the first workstation and
 * `other()` supplies the second. Each test starts from a newly created ledger table. Two tests use
 * real threads, one connection per thread; the rest interleave the two connections on a single
 * thread, so the order of statements is the scenario itself.
 */
#include "DbFixture.h"

#include "platform/db/Backend.h"

#include <QSet>
#include <atomic>
#include <chrono>
#include <thread>

// Several workstations on one database at once.
class WorkstationsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        // Column order matters: later tests read by index, with 序号 at 0, 收支类别 at 1 and 金额 at 2.
        conn().execute(u"CREATE TABLE 收支明细表 (序号 int IDENTITY(1,1), 收支类别 char(10), "
                       "金额 double)"_s);
    }

    // One workstation's save: a row of its own, the key read back at once.
    static QVector<int> saveRows(db::Connection& connection, const QString& kind, int rows)
    {
        QVector<int> keys;
        for (int i = 0; i < rows; ++i) {
            // One transaction per row, so the two threads' commits can interleave instead of
            // running as two blocks.
            db::Transaction guard(connection);
            // The condition is never true, so the recordset brings the columns without any rows
            // and `addNew` starts from an empty set.
            db::Recordset rs(connection, u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
            rs.addNew();
            rs.setValue(u"收支类别"_s, kind);
            rs.setValue(u"金额"_s, i);
            rs.update();
            keys << rs.value(u"序号"_s).toInt();
            guard.commit();
        }
        return keys;
    }
};

TEST_P(WorkstationsTest, SavingAtOnceStoresEveryRowOnceWithAUniqueKey)
{
    auto second = other();
    QVector<int> firstKeys, secondKeys;
    // Each thread fills its own vector through its own connection; the vectors are read only after
    // both joins.
    std::thread a([&] { firstKeys = saveRows(conn(), u"甲"_s, 40); });
    std::thread b([&] { secondKeys = saveRows(*second, u"乙"_s, 40); });
    a.join();
    b.join();

    EXPECT_EQ(count(u"收支明细表"_s), 80);
    QSet<int> keys;
    for (int k : firstKeys + secondKeys)
        keys.insert(k);
    // A key handed to both workstations would collapse in the set and leave fewer than 80.
    EXPECT_EQ(keys.size(), 80);
    db::Recordset rs(conn(), u"SELECT * FROM 收支明细表"_s);
    QSet<int> stored;
    for (; !rs.isEOF(); rs.moveNext())
        stored.insert(rs.value(u"序号"_s).toInt());
    EXPECT_EQ(stored, keys);
}

TEST_P(WorkstationsTest, SecondReadModifyWriteGetsTheConflictAndItsRetrySucceeds)
{
    conn().execute(u"INSERT INTO 收支明细表 (收支类别, 金额) VALUES ('合计项', 100)"_s);
    auto second = other();
    // Both recordsets are opened before either writes, so both hold 100. The first stores 110;
    // letting the second store its 105 would lose the 10.
    db::Recordset mine(conn(), u"SELECT * FROM 收支明细表"_s);
    db::Recordset theirs(*second, u"SELECT * FROM 收支明细表"_s);

    mine.setValue(u"金额"_s, mine.value(u"金额"_s).toDouble() + 10);
    mine.update();
    theirs.setValue(u"金额"_s, theirs.value(u"金额"_s).toDouble() + 5);
    const QString message = errorOf([&] { theirs.update(); });
    EXPECT_TRUE(message.contains(u"已被其他用户修改"_s)) << message.toStdString();

    // A fresh read picks up 110, so adding 5 gives 115 and both changes survive.
    db::Recordset retry(*second, u"SELECT * FROM 收支明细表"_s);
    retry.setValue(u"金额"_s, retry.value(u"金额"_s).toDouble() + 5);
    retry.update();
    EXPECT_EQ(scalar(u"SELECT 金额 FROM 收支明细表"_s).toDouble(), 115.0);
}

TEST_P(WorkstationsTest, UpgradeLockMakesTheSecondWorkstationWait)
{
    if (engineUnderTest() == Engine::Sqlite)
        GTEST_SKIP() << "SQLite: the upgrade's write transaction is the lock";
    auto second = other();
    conn().backend().lockForUpgrade();
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        second->backend().lockForUpgrade();
        acquired = true;
        second->backend().unlockForUpgrade();
    });
    // Gives the waiter time to reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // An ASSERT here would return with the thread still joinable, which terminates the program.
    EXPECT_FALSE(acquired.load());
    // Must come before the join, or the join would wait for a thread that is itself waiting for
    // this lock.
    conn().backend().unlockForUpgrade();
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

// The server abandons a transaction at a failed statement; the layer keeps it usable, as the
// local file does, and the guard decides what stays.
TEST_P(WorkstationsTest, FailedStatementLeavesTheTransactionUsable)
{
    db::Transaction guard(conn());
    conn().execute(u"INSERT INTO 收支明细表 (收支类别) VALUES ('甲')"_s);
    EXPECT_FALSE(errorOf([&] { conn().execute(u"INSERT INTO 没有的表 (a) VALUES (1)"_s); }).isEmpty());
    conn().execute(u"INSERT INTO 收支明细表 (收支类别) VALUES ('乙')"_s);
    guard.commit();
    // Counts the row from before the failure and the one after it.
    EXPECT_EQ(count(u"收支明细表"_s), 2);
}

// A statement read before keeps no columns of its own (on the server it is prepared anew): a
// column another workstation renamed or added shows in the next read of the same statement.
TEST_P(WorkstationsTest, ColumnsChangedElsewhereShowInTheNextReadOfTheSameStatement)
{
    conn().execute(u"INSERT INTO 收支明细表 (收支类别, 金额) VALUES ('甲', 1)"_s);
    const QString sql = u"SELECT * FROM 收支明细表 WHERE 金额=?"_s;
    // This temporary recordset is gone by the end of the statement, before the other workstation
    // renames the column.
    EXPECT_EQ(db::Recordset(conn(), sql, {1}).fieldInfo(1).name, u"收支类别"_s);

    auto second = other();
    second->backend().execute(
        u"ALTER TABLE \"收支明细表\" RENAME COLUMN \"收支类别\" TO \"类别\""_s);
    const db::Recordset renamed(conn(), sql, {1});
    // Stops the test here if the count is off, before columns are read by index.
    ASSERT_EQ(renamed.fieldCount(), 3);
    EXPECT_EQ(renamed.fieldInfo(1).name, u"类别"_s);
    EXPECT_EQ(renamed.value(1).toString(), u"甲"_s);

    second->execute(u"ALTER TABLE 收支明细表 ADD 备注 char(20)"_s);
    second->execute(u"UPDATE 收支明细表 SET 备注='改过'"_s);
    const db::Recordset added(conn(), sql, {1});
    ASSERT_EQ(added.fieldCount(), 4);
    EXPECT_EQ(added.fieldInfo(3).name, u"备注"_s);
    EXPECT_EQ(added.value(3).toString(), u"改过"_s);

    // Inside a transaction too, where the statement runs under a savepoint of its own.
    second->execute(u"ALTER TABLE 收支明细表 ADD 经手人 char(10)"_s);
    db::Transaction guard(conn());
    const db::Recordset inTransaction(conn(), sql, {1});
    ASSERT_EQ(inTransaction.fieldCount(), 5);
    EXPECT_EQ(inTransaction.fieldInfo(4).name, u"经手人"_s);
    conn().execute(u"UPDATE 收支明细表 SET 经手人='乙'"_s);
    guard.commit();
    EXPECT_EQ(scalar(u"SELECT 经手人 FROM 收支明细表"_s).toString(), u"乙"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkstationsTest, allEngines(), EngineParamName());
