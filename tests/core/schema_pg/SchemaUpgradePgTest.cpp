// The schema upgrade on the server database: the same results as on the local file, and two
// workstations that start together never interleave their changes.
#include "DeliveredTables.h"
#include "PgTestServer.h"
#include "core/NetworkMode.h"
#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Ties each test to a PgTestSchema of its own, made in SetUp. A test picks its starting point by
// the helper it calls: freshDatabase() for a database that is already filled and upgraded, or
// emptyDatabase() when it has to build older tables itself.
class PgSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MERVANTA_REQUIRE_PG_SERVER();
        m_schema = std::make_unique<PgTestSchema>();
    }

    // What a workstation finds on a new server database after its first start.
    std::unique_ptr<db::Connection> freshDatabase()
    {
        // Uses the program's own opening function, not m_schema->connect(), because that function
        // is what fills an empty database before the upgrade. The check below is an EXPECT because
        // ASSERT macros return without a value and do not compile in a function that returns one.
        auto connection = startup::OpenServerDatabase(PgTestSchema::host(), m_schema->name());
        EXPECT_EQ(UpgradeDatabase(*connection), CSchemaUpgrade::Result::Completed);
        return connection;
    }

    // Connects without OpenServerDatabase, so no tables are created and the caller decides what
    // the upgrade will find.
    std::unique_ptr<db::Connection> emptyDatabase() { return m_schema->connect(); }

    // Outlives the connections that the tests open, since those are locals of the test bodies and
    // are destroyed before the fixture.
    std::unique_ptr<PgTestSchema> m_schema;
};

TEST_F(PgSchemaTest, FreshDatabaseHoldsTheWholeSchema)
{
    auto connection = freshDatabase();
    EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);

    for (const auto& [table, count] : UpgradedColumnCounts())
        EXPECT_EQ(ColumnsOf(*connection, table).size(), count) << table.toStdString();

    // Positions matter here as well as names. Day d stands at index 4 + d, so day 1 is at 5 and
    // day 31 at 35, with 排序号 directly behind at 36.
    const QStringList plan = ColumnsOf(*connection, u"生产计划表"_s);
    EXPECT_EQ(plan.at(4), u"月计划"_s);
    EXPECT_EQ(plan.at(5), u"1日"_s);
    EXPECT_EQ(plan.at(35), u"31日"_s);
    EXPECT_EQ(plan.at(36), u"排序号"_s);

    db::Recordset products(*connection, u"SELECT * FROM 产品"_s);
    EXPECT_EQ(products.fieldInfo(3).name, u"产品代号"_s);
    EXPECT_EQ(products.fieldInfo(u"图片"_s).type, db::FieldType::Binary);
    EXPECT_EQ(ColumnsOf(*connection, u"出入库明细"_s).at(13), u"库存余数"_s);
    db::Recordset work(*connection, u"SELECT * FROM 工作记录"_s);
    EXPECT_EQ(work.fieldInfo(u"处理结果"_s).definedSize, 50);

    db::Recordset users(*connection, u"SELECT * FROM 用户密码"_s);
    // The row count is asserted because the reads that follow need a current row. The same holds
    // for the ledger below, whose single row is the total entry.
    ASSERT_EQ(users.recordCount(), 1);
    EXPECT_EQ(users.value(u"用户名"_s).toString(), u"管理员"_s);
    EXPECT_EQ(users.value(u"密码"_s).toString(), u"381946"_s);
    EXPECT_EQ(users.value(u"权限"_s).toInt(), 99);
    db::Recordset ledger(*connection, u"SELECT * FROM 收支明细表"_s);
    ASSERT_EQ(ledger.recordCount(), 1);
    EXPECT_EQ(ledger.value(u"收支类别"_s).toString(), u"合计项"_s);
}

TEST_F(PgSchemaTest, SecondStartExecutesNoStatement)
{
    // Stays open while a second connection to the same schema does the checking, so the check
    // relies on what the first start has stored and not on the state of its connection.
    auto first = freshDatabase();
    auto connection = m_schema->connect();
    ExpectNothingLeftToUpgrade(*connection);
}

TEST_F(PgSchemaTest, ANonEmptyServerDatabaseIsNotFilled)
{
    auto connection = emptyDatabase();
    // One unrelated table is enough to make the database count as not empty. The opening function
    // must then leave the table list exactly as it was.
    connection->execute(u"CREATE TABLE 其他 (名称 char(10))"_s);
    auto opened = startup::OpenServerDatabase(PgTestSchema::host(), m_schema->name());
    EXPECT_EQ(opened->tableNames(), QStringList{u"其他"_s});
    // The upgrade then fails at its first step, as on an empty local file.
    EXPECT_THROW(CSchemaUpgrade(*opened).run(), db::DbError);
}

class PgEmployeeCountTest : public PgSchemaTest, public ::testing::WithParamInterface<EmployeeCase>
{
};

TEST_P(PgEmployeeCountTest, GainsTheColumnsAboveItsCount)
{
    auto connection = emptyDatabase();
    CreateDeliveredWithOlderEmployees(*connection, GetParam());

    CSchemaUpgrade upgrade(*connection);
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    // mid() drops the columns that were there before, which leaves the added ones in their order.
    // With 13 delivered columns, indexes 0 to 12 are skipped and only 合格率 remains.
    EXPECT_EQ(ColumnsOf(*connection, u"员工"_s).mid(GetParam().delivered), GetParam().gained);
    EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);
}

// Each case ends at 14 columns: 9 + 5, 13 + 1 and 14 + 0. The last one shows that a complete table
// gains nothing.
INSTANTIATE_TEST_SUITE_P(Counts, PgEmployeeCountTest,
                         ::testing::Values(EmployeeCase{9,
                                                        {u"仓库代号"_s, u"送检"_s, u"合格"_s,
                                                         u"不合格"_s, u"合格率"_s}},
                                           EmployeeCase{13, {u"合格率"_s}}, EmployeeCase{14, {}}),
                         EmployeeCaseName());

TEST_F(PgSchemaTest, OldProductColumnWarnsAndIsStillExtended)
{
    auto connection = emptyDatabase();
    ExpectOldProductColumnWarned(*connection);
}

TEST_F(PgSchemaTest, OldPurchaseKeyEndsStartup)
{
    auto connection = emptyDatabase();
    ExpectStartToEndAtTheOldPurchaseKey(*connection);
}

TEST_F(PgSchemaTest, DocumentKeyColumnsGainTheirDefaultInAnOlderDatabase)
{
    auto connection = emptyDatabase();
    CreateDocumentKeysWithoutDefault(*connection);
    // This row is written before the upgrade with an explicit document key of 10. It shows later
    // that adding the default leaves stored values alone.
    connection->execute(u"INSERT INTO 出入库明细 (出入库单编码,产品编码) VALUES (10,1)"_s);

    CSchemaUpgrade upgrade(*connection);
    ASSERT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    connection->execute(u"INSERT INTO 出入库明细 (产品编码) VALUES (2)"_s);
    connection->execute(u"INSERT INTO 采购明细 (采购单编码,产品编码) VALUES (9,9)"_s);
    // The old row keeps its key, which gives 1/10. The row inserted without a key gets the next
    // number and the new default, which gives 2/0.
    EXPECT_EQ(RowsOf(*connection, u"SELECT 序号,出入库单编码 FROM 出入库明细"_s),
              (QStringList{u"1/10"_s, u"2/0"_s}));
    db::Recordset lines(*connection, u"SELECT 进货单编码 FROM 采购明细"_s);
    ASSERT_FALSE(lines.isEOF());
    EXPECT_EQ(lines.text(0), u"0"_s);

    // The count is taken after the test's own inserts and queries, so any difference could only
    // come from the second run.
    const qint64 before = connection->statementCount();
    CSchemaUpgrade second(*connection);
    EXPECT_EQ(second.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(connection->statementCount(), before);
}

// The failing connection stays open while the other workstation upgrades. The lock therefore has
// to be released by the failure itself and not by the connection closing.
TEST_F(PgSchemaTest, AFailedUpgradeLeavesNothingAndReleasesTheLock)
{
    auto connection = emptyDatabase();
    CreateDeliveredTables(*connection);
    CFailingUpgrade failing(*connection, u"CREATE TABLE 工序"_s);
    EXPECT_THROW(failing.run(), db::DbError);
    // Asked over the failed connection on purpose: a connection sees its own uncommitted tables,
    // so absence here means that the changes were undone and not just hidden from others.
    EXPECT_FALSE(connection->tableExists(u"用户密码"_s));

    // Another workstation is not kept waiting by the failed one.
    auto other = m_schema->connect();
    EXPECT_EQ(CSchemaUpgrade(*other).run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(other->tableNames().size(), kSchemaTableCount);
}

TEST_F(PgSchemaTest, TwoWorkstationsNeverInterleaveTheirUpgrades)
{
    // The temporary connection closes at the end of this statement, so it holds nothing when the
    // two workstations begin.
    CreateDeliveredTables(*emptyDatabase());
    auto first = m_schema->connect();
    auto second = m_schema->connect();
    CSchemaUpgrade firstUpgrade(*first);
    CSchemaUpgrade secondUpgrade(*second);
    std::thread other;
    // Written by the second thread and read only after join(), so it needs no atomic or mutex.
    bool secondFailed = false;
    // The second workstation starts while the first is half-way through its changes.
    firstUpgrade.setWarehouseLoader([&] {
        // Starts the second workstation at most once, however often the loader is called during
        // the upgrade.
        if (!other.joinable()) {
            other = std::thread([&] {
                // An exception that leaves a thread function ends the whole process, so a database
                // error is turned into a flag for the test to check.
                try {
                    secondUpgrade.run();
                } catch (const db::DbError&) {
                    secondFailed = true;
                }
            });
            // Gives the second workstation time to run into the first one's unfinished changes.
            // Joining here instead would deadlock: the second waits for the first to finish, and
            // the first waits for this loader to return.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    firstUpgrade.run();
    other.join();
    EXPECT_FALSE(secondFailed);
    EXPECT_FALSE(firstUpgrade.executedStatements().isEmpty());
    // The second one must look at the tables after its wait. Had it decided what to change before
    // that, it would repeat statements that the first has already carried out.
    EXPECT_TRUE(secondUpgrade.executedStatements().isEmpty());
    EXPECT_EQ(second->tableNames().size(), kSchemaTableCount);
}

} // namespace
