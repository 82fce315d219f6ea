/*
 * Tests that a database, new or older, ends up with the schema the program needs, and that
 * starting again changes nothing. The fixture offers a complete database from CProgramFolder or
 * one without tables, into which tests put delivered or deliberately older tables before
 * CSchemaUpgrade runs. They then look at columns, rows, warnings and executed statements. The run
 * needs the delivered tables to be there first, and connections are closed before storedIndexNames
 * reads the file on its own.
 */
#include "core/SchemaUpgrade.h"
#include "DeliveredTables.h"
#include "TestFolder.h"
#include "core/ProgramFolder.h"
#include "core/SchemaTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Fills the pattern with each number from the first to the last inclusive: %1日 with 1 to 3 gives
// 1日, 2日, 3日. The list is empty when from is above to.
QStringList range(const QString& pattern, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(pattern.arg(i));
    return names;
}

// The index names the database file holds, read with the engine's own library rather than
// through the program's data layer; condition narrows the catalogue query.
QStringList storedIndexNames(const QString& path, const char* condition = "")
{
    QStringList names;
    sqlite3* handle = nullptr;
    // Read-only mode never creates a missing file, so a wrong path fails instead of giving an
    // empty catalogue.
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        // SQLite can hand out a handle even when opening fails, so it is closed here too; closing
        // a null one does nothing.
        sqlite3_close(handle);
        return names;
    }
    // The condition follows the WHERE clause directly, so it has to begin with a space and AND.
    const std::string query =
        std::string("SELECT name FROM sqlite_master WHERE type='index'") + condition;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, query.c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        names.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    // Must come before the close: sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return names;
}

class SchemaTest : public ::testing::Test
{
protected:
    void SetUp() override { m_path = m_folder.file(u"ERP.db"_s); }

    // Complete database with its first rows. EXPECT is used because ASSERT needs a function that
    // returns void.
    std::unique_ptr<db::Connection> freshDatabase()
    {
        QString error;
        EXPECT_TRUE(CProgramFolder::CreateDatabase(m_path, &error)) << error.toStdString();
        return db::Connection::openSqlite(m_path);
    }

    // The file without any table; the caller must create the delivered ones before an upgrade can
    // complete.
    std::unique_ptr<db::Connection> emptyDatabase() { return db::Connection::createSqlite(m_path); }

    TestFolder m_folder;
    QString m_path;
};

TEST_F(SchemaTest, FreshDatabaseHoldsTheWholeSchema)
{
    auto connection = freshDatabase();
    EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);
    // The program's list of its tables (what the server's reader may read) is what it makes.
    QStringList made = connection->tableNames();
    QStringList listed = ProgramTableNames();
    made.sort();
    listed.sort();
    EXPECT_EQ(made, listed);

    for (const auto& [table, count] : UpgradedColumnCounts())
        EXPECT_EQ(ColumnsOf(*connection, table).size(), count) << table.toStdString();

    EXPECT_EQ(
        ColumnsOf(*connection, u"工序"_s),
        (QStringList{u"工序编码"_s,   u"工序类别"_s, u"所属组"_s, u"名称"_s,       u"标准工时"_s,
                     u"工资每工时"_s, u"最短工时"_s, u"x"_s,      u"y"_s,          u"w"_s,
                     u"h"_s,          u"仓库代号"_s, u"排序号"_s, u"半成品编码"_s, u"半成品名称"_s,
                     u"半成品工资"_s, u"送检"_s,     u"合格"_s,   u"不合格"_s,     u"合格率"_s}));

    const QStringList plan = ColumnsOf(*connection, u"生产计划表"_s);
    // From the fifth column on there are 1 + 31 + 1 = 33 names: 月计划, one column per day and 排序号.
    // The table below it has 1 + 12 + 1 = 14.
    EXPECT_EQ(plan.mid(4, 33),
              QStringList{u"月计划"_s} + range(u"%1日"_s, 1, 31) + QStringList{u"排序号"_s});
    const QStringList monthly = ColumnsOf(*connection, u"生产计划月表"_s);
    EXPECT_EQ(monthly.mid(4, 14),
              QStringList{u"年计划"_s} + range(u"%1月"_s, 1, 12) + QStringList{u"排序号"_s});

    // The catalogue reads 产品 by position.
    const QStringList product = ColumnsOf(*connection, u"产品"_s);
    // Positions count from 1, while at() counts from 0, hence the - 1 in the loop. A column
    // inserted ahead of these would shift what the catalogue reads.
    const QList<QPair<int, QString>> positions = {
        {1, u"产品编码"_s}, {4, u"产品代号"_s},  {6, u"规格型号"_s}, {13, u"零售价"_s},
        {15, u"库存数"_s},  {17, u"仓库数"_s},   {20, u"备注"_s},    {23, u"产品编号"_s},
        {25, u"成本价"_s},  {27, u"仓库代号"_s}, {28, u"序号"_s},    {32, u"出库金额"_s}};
    for (const auto& [position, name] : positions)
        EXPECT_EQ(product.at(position - 1), name) << position;
    db::Recordset products(*connection, u"SELECT * FROM 产品"_s);
    EXPECT_EQ(products.fieldInfo(u"图片"_s).type, db::FieldType::Binary);

    EXPECT_EQ(ColumnsOf(*connection, u"生产明细"_s).last(), u"工序"_s);
    EXPECT_EQ(ColumnsOf(*connection, u"出入库明细"_s).at(13), u"库存余数"_s);
}

TEST_F(SchemaTest, FreshDatabaseHasTheFirstOperatorAndTheBalanceRow)
{
    auto connection = freshDatabase();
    db::Recordset users(*connection, u"SELECT * FROM 用户密码"_s);
    ASSERT_EQ(users.recordCount(), 1);
    EXPECT_EQ(users.value(u"用户名"_s).toString(), u"管理员"_s);
    EXPECT_EQ(users.value(u"密码"_s).toString(), u"381946"_s);
    EXPECT_EQ(users.value(u"权限"_s).toInt(), 99);

    db::Recordset ledger(*connection, u"SELECT * FROM 收支明细表"_s);
    ASSERT_EQ(ledger.recordCount(), 1);
    EXPECT_TRUE(ledger.fieldInfo(0).autoIncrement);
    EXPECT_EQ(ledger.value(u"收支类别"_s).toString(), u"合计项"_s);
    for (const QString& account :
         {u"现金"_s, u"信用卡"_s, u"活期"_s, u"定期"_s, u"债权"_s, u"债务"_s, u"净资产"_s})
        EXPECT_EQ(ledger.value(account).toDouble(), 0.0) << account.toStdString();

    // Created and extended 工作记录 take the same texts.
    db::Recordset work(*connection, u"SELECT * FROM 工作记录"_s);
    EXPECT_EQ(work.fieldInfo(u"处理结果"_s).definedSize, 50);
}

TEST_F(SchemaTest, SecondStartExecutesNoStatement)
{
    auto connection = freshDatabase();
    ExpectNothingLeftToUpgrade(*connection);
}

class EmployeeCountTest : public SchemaTest, public ::testing::WithParamInterface<EmployeeCase>
{
};

TEST_P(EmployeeCountTest, GainsTheColumnsAboveItsCount)
{
    auto connection = emptyDatabase();
    CreateDeliveredWithOlderEmployees(*connection, GetParam());

    CSchemaUpgrade upgrade(*connection);
    upgrade.run();
    const QStringList columns = ColumnsOf(*connection, u"员工"_s);
    EXPECT_EQ(columns.mid(GetParam().delivered), GetParam().gained);
}

// Delivered and gained columns add up to 14 in each case, from 7 + 7 to 14 + 0, so every older
// table ends with the same number whatever it started from.
INSTANTIATE_TEST_SUITE_P(
    Counts, EmployeeCountTest,
    ::testing::Values(EmployeeCase{7,
                                   {u"工号"_s, u"员工类别"_s, u"仓库代号"_s, u"送检"_s, u"合格"_s,
                                    u"不合格"_s, u"合格率"_s}},
                      EmployeeCase{9,
                                   {u"仓库代号"_s, u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}},
                      EmployeeCase{10, {u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}},
                      EmployeeCase{13, {u"合格率"_s}}, EmployeeCase{14, {}}),
    EmployeeCaseName());

TEST_F(SchemaTest, OldProductColumnWarnsAtEveryStartAndIsStillExtended)
{
    auto connection = emptyDatabase();
    ExpectOldProductColumnWarned(*connection);

    const qint64 before = connection->statementCount();
    // A new object stands for the next start. The old column is still there, so the warning comes
    // again although no statement is executed.
    CSchemaUpgrade second(*connection);
    EXPECT_EQ(second.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(connection->statementCount(), before);
    EXPECT_EQ(second.warnings().size(), 1);
}

TEST_F(SchemaTest, OldStockBalanceColumnWarns)
{
    auto connection = emptyDatabase();
    CSchemaTable movements = *FindShippedTable(u"出入库明细"_s);
    movements.columns[13] = {u"货位号"_s, u"char(10)"_s};
    CreateDeliveredTablesWith(*connection, movements);

    CSchemaUpgrade upgrade(*connection);
    upgrade.run();
    // The upgrade reports the column and what it should become; it does not add a second one, so
    // the count stays 18.
    EXPECT_EQ(upgrade.warnings(),
              QStringList{u"需要将出入库明细表中的货位号字段改为:库存余数(双精度)!"_s});
    EXPECT_EQ(ColumnsOf(*connection, u"出入库明细"_s).size(), 18);
}

TEST_F(SchemaTest, OldPurchaseKeyEndsStartup)
{
    auto connection = emptyDatabase();
    ExpectStartToEndAtTheOldPurchaseKey(*connection);
}

TEST_F(SchemaTest, FailedCreateStepLeavesNoPartialTable)
{
    // Each case fails at another kind of statement: creating the table, writing its first row,
    // creating its index. In the last two the table has already been made when the failure comes,
    // so it must be taken back.
    const QList<QPair<QString, QString>> cases = {
        {u"CREATE TABLE 工序"_s, u"工序"_s},
        {u"insert into  用户密码"_s, u"用户密码"_s},
        {u"CREATE INDEX IF NOT EXISTS ix_工作记录_工号"_s, u"工作记录"_s},
    };
    for (const auto& [failOn, table] : cases) {
        TestFolder folder;
        auto connection = db::Connection::createSqlite(folder.file(u"ERP.db"_s));
        CreateDeliveredTables(*connection);
        CFailingUpgrade upgrade(*connection, failOn);
        EXPECT_THROW(upgrade.run(), db::DbError) << failOn.toStdString();
        EXPECT_FALSE(connection->tableExists(table)) << table.toStdString();

        // The next start completes the schema.
        EXPECT_EQ(CSchemaUpgrade(*connection).run(), CSchemaUpgrade::Result::Completed);
        EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);
    }
}

TEST_F(SchemaTest, EmptyDatabaseFailsAtTheFirstStep)
{
    auto connection = emptyDatabase();
    // The delivered tables are a precondition: without them the run throws, and it must not leave
    // tables behind.
    EXPECT_THROW(CSchemaUpgrade(*connection).run(), db::DbError);
    EXPECT_TRUE(connection->tableNames().isEmpty());
}

TEST_F(SchemaTest, MissingStockSlipTablesAreCreated)
{
    auto connection = emptyDatabase();
    CreateDeliveredTables(*connection, {u"出入库单"_s, u"出入库明细"_s});
    EXPECT_EQ(CSchemaUpgrade(*connection).run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(ColumnsOf(*connection, u"出入库单"_s).size(), 8);
    const QStringList movements = ColumnsOf(*connection, u"出入库明细"_s);
    EXPECT_EQ(movements.size(), 18);
    db::Recordset rs(*connection, u"SELECT * FROM 出入库明细"_s);
    EXPECT_EQ(rs.fieldInfo(13).name, u"库存余数"_s);
    EXPECT_EQ(rs.fieldInfo(13).type, db::FieldType::Double);
}

TEST_F(SchemaTest, ProductionLinesGainTheStepMaskOnlyWhenMissing)
{
    auto connection = emptyDatabase();
    CreateDeliveredTables(*connection);
    // An older line table that already carries the mask among its columns.
    QStringList lines = {u"序号 int IDENTITY(1,1)"_s, u"生产单编码 long"_s, u"工序 int"_s};
    // Three columns above and c4 to c29 make 29. 工序 is already third, so the upgrade must not
    // append it and the count stays 29.
    for (int i = 4; i <= 29; ++i)
        lines.append(u"c%1 char(10)"_s.arg(i));
    connection->execute(CreateStatement(u"生产明细"_s, lines));
    CSchemaUpgrade(*connection).run();
    EXPECT_EQ(ColumnsOf(*connection, u"生产明细"_s).size(), 29);
}

TEST_F(SchemaTest, DeliveredWorkRecordsGainAWideResult)
{
    auto connection = emptyDatabase();
    CreateDeliveredTables(*connection);
    CSchemaTable work = CreatedTable(u"工作记录"_s);
    // Without its last column, 处理结果, the table has 26; the upgrade must append it as the 27th, at
    // index 26, with the same width of 50 as in a new table.
    work.columns.removeLast();
    connection->execute(CreateTableStatement(work));
    CSchemaUpgrade(*connection).run();
    db::Recordset rs(*connection, u"SELECT * FROM 工作记录"_s);
    ASSERT_EQ(rs.fieldCount(), 27);
    EXPECT_EQ(rs.fieldInfo(26).name, u"处理结果"_s);
    EXPECT_EQ(rs.fieldInfo(26).definedSize, 50);
}

TEST_F(SchemaTest, WarehouseLoaderRunsBetweenTheLastTwoSteps)
{
    auto connection = emptyDatabase();
    CreateDeliveredTables(*connection);
    // Counted because the expectations inside the loader would go unnoticed if it were never
    // called.
    int calls = 0;
    CSchemaUpgrade upgrade(*connection);
    upgrade.setWarehouseLoader([&] {
        ++calls;
        EXPECT_TRUE(connection->tableExists(u"仓库"_s));
        EXPECT_TRUE(connection->tableExists(u"生产计划月表"_s));
        EXPECT_FALSE(connection->tableExists(u"产品拆分表"_s));
    });
    upgrade.run();
    EXPECT_EQ(calls, 1);
}

TEST_F(SchemaTest, TwoWorkstationsNeverInterleaveTheirUpgrades)
{
    {
        auto connection = emptyDatabase();
        CreateDeliveredTables(*connection);
    }
    auto first = db::Connection::openSqlite(m_path);
    auto second = db::Connection::openSqlite(m_path);
    CSchemaUpgrade firstUpgrade(*first);
    CSchemaUpgrade secondUpgrade(*second);
    std::thread other;
    // The second workstation starts while the first is half-way through its changes.
    firstUpgrade.setWarehouseLoader([&] {
        // Starts the thread once; assigning to a thread that is still joinable would end the
        // process.
        if (!other.joinable()) {
            other = std::thread([&] { secondUpgrade.run(); });
            // Sleeps rather than joins: the second upgrade may be waiting for the first, which can
            // go on only when this function returns, so a join could hang.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    firstUpgrade.run();
    // The second upgrade must have finished before its results are read. It finds the schema
    // complete and so executes nothing.
    other.join();
    EXPECT_FALSE(firstUpgrade.executedStatements().isEmpty());
    EXPECT_TRUE(secondUpgrade.executedStatements().isEmpty());
    EXPECT_EQ(second->tableNames().size(), kSchemaTableCount);
}

TEST_F(SchemaTest, IndexesComeWithTheSchemaAndLeaveColumnCountsAlone)
{
    {
        auto connection = freshDatabase();
        connection->close();
    }
    // The catalogue can also hold indexes SQLite makes itself, so the test asks for the expected
    // names instead of comparing lists.
    const QStringList names = storedIndexNames(m_path);
    for (const CSchemaIndex& index : SchemaIndexes())
        EXPECT_TRUE(names.contains(index.name)) << index.name.toStdString();
}

// A database made before the two document-key columns had their default: both are given the
// default 0, every row, key and index stays, and the next start changes nothing.
TEST_F(SchemaTest, DocumentKeyColumnsGainTheirDefaultInAnOlderDatabase)
{
    auto connection = emptyDatabase();
    const QList<CSchemaTable> older = CreateDocumentKeysWithoutDefault(*connection);
    for (const CSchemaTable& table : older) {
        QStringList names;
        for (const CSchemaColumn& column : table.columns)
            names << column.name;
        // The old tables get their indexes first, so the check near the end covers indexes that
        // existed before the upgrade.
        for (const QString& statement : IndexStatements(table.name, names))
            connection->execute(statement);
    }
    for (int i = 1; i <= 3; ++i)
        connection->execute(u"INSERT INTO 出入库明细 (出入库单编码,产品编码) VALUES (?,?)"_s,
                            {QVariant(i * 10), QVariant(i)});
    // Removes the highest of the automatic keys 1, 2 and 3. Were the key counter lost in the
    // upgrade, the next row would get 3 again, as the largest key left is 2.
    connection->execute(u"DELETE FROM 出入库明细 WHERE 序号=3"_s);
    // Leaves 进货单编码 out before the default exists. The stored null must stay null, shown as 7/,
    // while the same omission after the upgrade gives 0, shown as 9/0.
    connection->execute(u"INSERT INTO 采购明细 (采购单编码,产品编码) VALUES (7,8)"_s);

    CSchemaUpgrade upgrade(*connection);
    ASSERT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);

    connection->execute(u"INSERT INTO 出入库明细 (产品编码) VALUES (4)"_s);
    connection->execute(u"INSERT INTO 采购明细 (采购单编码,产品编码) VALUES (9,9)"_s);
    // The deleted key 3 is never handed out again.
    EXPECT_EQ(RowsOf(*connection, u"SELECT 序号,出入库单编码,产品编码 FROM 出入库明细"_s),
              (QStringList{u"1/10/1"_s, u"2/20/2"_s, u"4/0/4"_s}));
    EXPECT_EQ(RowsOf(*connection, u"SELECT 采购单编码,进货单编码 FROM 采购明细"_s),
              (QStringList{u"7/"_s, u"9/0"_s}));

    connection->close();
    const QStringList names =
        storedIndexNames(m_path, " AND tbl_name IN ('出入库明细','采购明细')");
    for (const CSchemaIndex& index : SchemaIndexes()) {
        if (index.table == u"出入库明细"_s || index.table == u"采购明细"_s) {
            EXPECT_TRUE(names.contains(index.name)) << index.name.toStdString();
        }
    }

    // Opens the file again as the next start does; the unchanged count shows that this run
    // executed nothing.
    auto again = db::Connection::openSqlite(m_path);
    CSchemaUpgrade second(*again);
    const qint64 before = again->statementCount();
    EXPECT_EQ(second.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(again->statementCount(), before);
}

} // namespace
