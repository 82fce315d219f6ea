#include "TestFolder.h"
#include "core/ProgramFolder.h"
#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QStringList columnsOf(db::Connection& connection, const QString& table)
{
    db::Recordset rs(connection, u"SELECT * FROM "_s + table);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names.append(rs.fieldInfo(i).name);
    return names;
}

QStringList range(const QString& pattern, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(pattern.arg(i));
    return names;
}

// The database as delivered, minus the tables a test builds itself.
void createDelivered(db::Connection& connection, const QStringList& skip = {})
{
    for (const CSchemaTable& table : ShippedTables()) {
        if (!skip.contains(table.name))
            connection.execute(CreateTableStatement(table));
    }
}

QString createStatement(const QString& table, const QStringList& columns)
{
    return u"CREATE TABLE "_s + table + u" ("_s + columns.join(u", "_s) + u')';
}

class SchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder.file(u"ERP.db"_s);
    }

    std::unique_ptr<db::Connection> freshDatabase()
    {
        QString error;
        EXPECT_TRUE(CProgramFolder::CreateDatabase(m_path, &error)) << error.toStdString();
        return db::Connection::openSqlite(m_path);
    }

    std::unique_ptr<db::Connection> emptyDatabase() { return db::Connection::createSqlite(m_path); }

    TestFolder m_folder;
    QString m_path;
};

TEST_F(SchemaTest, FreshDatabaseHoldsTheWholeSchema)
{
    auto connection = freshDatabase();
    EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);

    const QList<QPair<QString, int>> counts = {
        {u"用户密码"_s, 5},   {u"工序"_s, 20},     {u"生产计划表"_s, 37}, {u"生产计划月表"_s, 18},
        {u"生产单"_s, 12},    {u"销货明细"_s, 23}, {u"员工"_s, 14},       {u"产品"_s, 32},
        {u"出入库明细"_s, 18}, {u"采购明细"_s, 16}, {u"生产明细"_s, 30},   {u"工作记录"_s, 27},
        {u"进货明细"_s, 19},  {u"客户"_s, 17},     {u"供应商"_s, 12},     {u"出入库单"_s, 8},
        {u"产品类别月销售统计"_s, 35}, {u"销货单"_s, 12}, {u"进货单"_s, 11},
    };
    for (const auto& [table, count] : counts)
        EXPECT_EQ(columnsOf(*connection, table).size(), count) << table.toStdString();

    EXPECT_EQ(columnsOf(*connection, u"工序"_s),
              (QStringList{u"工序编码"_s, u"工序类别"_s, u"所属组"_s, u"名称"_s, u"标准工时"_s,
                           u"工资每工时"_s, u"最短工时"_s, u"x"_s, u"y"_s, u"w"_s, u"h"_s,
                           u"仓库代号"_s, u"排序号"_s, u"半成品编码"_s, u"半成品名称"_s,
                           u"半成品工资"_s, u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}));

    const QStringList plan = columnsOf(*connection, u"生产计划表"_s);
    EXPECT_EQ(plan.mid(4, 33),
              QStringList{u"月计划"_s} + range(u"%1日"_s, 1, 31) + QStringList{u"排序号"_s});
    const QStringList monthly = columnsOf(*connection, u"生产计划月表"_s);
    EXPECT_EQ(monthly.mid(4, 14),
              QStringList{u"年计划"_s} + range(u"%1月"_s, 1, 12) + QStringList{u"排序号"_s});

    // The catalogue reads 产品 by position.
    const QStringList product = columnsOf(*connection, u"产品"_s);
    const QList<QPair<int, QString>> positions = {
        {1, u"产品编码"_s}, {4, u"产品代号"_s},  {6, u"规格型号"_s}, {13, u"零售价"_s},
        {15, u"库存数"_s},  {17, u"仓库数"_s},   {20, u"备注"_s},    {23, u"产品编号"_s},
        {25, u"成本价"_s},  {27, u"仓库代号"_s}, {28, u"序号"_s},    {32, u"出库金额"_s}};
    for (const auto& [position, name] : positions)
        EXPECT_EQ(product.at(position - 1), name) << position;
    db::Recordset products(*connection, u"SELECT * FROM 产品"_s);
    EXPECT_EQ(products.fieldInfo(u"图片"_s).type, db::FieldType::Binary);

    EXPECT_EQ(columnsOf(*connection, u"生产明细"_s).last(), u"工序"_s);
    EXPECT_EQ(columnsOf(*connection, u"出入库明细"_s).at(13), u"库存余数"_s);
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
    bool loaded = false;
    CSchemaUpgrade upgrade(*connection);
    upgrade.setWarehouseLoader([&] { loaded = true; });
    const qint64 before = connection->statementCount();
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(connection->statementCount(), before);
    EXPECT_TRUE(upgrade.executedStatements().isEmpty());
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(upgrade.warnings().isEmpty());
}

struct EmployeeCase
{
    int delivered;
    QStringList gained;
};

class EmployeeCountTest : public SchemaTest, public ::testing::WithParamInterface<EmployeeCase>
{};

TEST_P(EmployeeCountTest, GainsTheColumnsAboveItsCount)
{
    const QStringList all = {u"员工编码 int IDENTITY(1,1)"_s, u"姓名 char(10)"_s, u"顺序 int"_s,
                             u"业务量 double"_s,           u"电话 char(20)"_s, u"当月业绩 double"_s,
                             u"备注 char(50)"_s,           u"工号 char(10)"_s, u"员工类别 char(50)"_s,
                             u"仓库代号 char(10)"_s,       u"送检 double"_s,   u"合格 double"_s,
                             u"不合格 double"_s,           u"合格率 double"_s};
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"员工"_s});
    connection->execute(createStatement(u"员工"_s, all.mid(0, GetParam().delivered)));

    CSchemaUpgrade upgrade(*connection);
    upgrade.run();
    const QStringList columns = columnsOf(*connection, u"员工"_s);
    EXPECT_EQ(columns.mid(GetParam().delivered), GetParam().gained);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, EmployeeCountTest,
    ::testing::Values(
        EmployeeCase{7, {u"工号"_s, u"员工类别"_s, u"仓库代号"_s, u"送检"_s, u"合格"_s, u"不合格"_s,
                         u"合格率"_s}},
        EmployeeCase{9, {u"仓库代号"_s, u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}},
        EmployeeCase{10, {u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}},
        EmployeeCase{13, {u"合格率"_s}}, EmployeeCase{14, {}}),
    [](const ::testing::TestParamInfo<EmployeeCase>& param) {
        return "Delivered" + std::to_string(param.param.delivered);
    });

TEST_F(SchemaTest, OldProductColumnWarnsAtEveryStartAndIsStillExtended)
{
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"产品"_s});
    CSchemaTable product = *FindShippedTable(u"产品"_s);
    product.columns[3].name = u"货位号"_s;
    connection->execute(CreateTableStatement(product));

    CSchemaUpgrade first(*connection);
    EXPECT_EQ(first.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(first.warnings(), QStringList{u"需要将产品库中的货位号字段改为产品代号!"_s});
    EXPECT_EQ(columnsOf(*connection, u"产品"_s).size(), 32);

    const qint64 before = connection->statementCount();
    CSchemaUpgrade second(*connection);
    EXPECT_EQ(second.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(connection->statementCount(), before);
    EXPECT_EQ(second.warnings().size(), 1);
}

TEST_F(SchemaTest, OldStockBalanceColumnWarns)
{
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"出入库明细"_s});
    CSchemaTable movements = *FindShippedTable(u"出入库明细"_s);
    movements.columns[13] = {u"货位号"_s, u"char(10)"_s};
    connection->execute(CreateTableStatement(movements));

    CSchemaUpgrade upgrade(*connection);
    upgrade.run();
    EXPECT_EQ(upgrade.warnings(),
              QStringList{u"需要将出入库明细表中的货位号字段改为:库存余数(双精度)!"_s});
    EXPECT_EQ(columnsOf(*connection, u"出入库明细"_s).size(), 18);
}

TEST_F(SchemaTest, OldPurchaseKeyEndsStartup)
{
    auto connection = emptyDatabase();
    createDelivered(*connection);
    QStringList lines = {u"序号 int IDENTITY(1,1)"_s, u"生产单编码 long"_s, u"产品编码 long"_s};
    connection->execute(createStatement(u"采购明细"_s, lines));

    bool loaded = false;
    CSchemaUpgrade upgrade(*connection);
    upgrade.setWarehouseLoader([&] { loaded = true; });
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::StartupEnded);
    EXPECT_EQ(upgrade.warnings(),
              QStringList{u"需要将采购明细中的“生产单编码”字段改为“采购单编码”!"_s});
    EXPECT_FALSE(loaded);
    for (const QString& table : {u"工作记录"_s, u"外购单"_s, u"外购明细"_s, u"工序"_s,
                                 u"产品工序工资"_s, u"生产计划表"_s, u"生产计划月表"_s,
                                 u"产品拆分表"_s})
        EXPECT_FALSE(connection->tableExists(table)) << table.toStdString();
    // What came before the check stays.
    EXPECT_TRUE(connection->tableExists(u"用户密码"_s));
    EXPECT_TRUE(connection->tableExists(u"采购单"_s));
}

class FailingUpgrade : public CSchemaUpgrade
{
public:
    FailingUpgrade(db::Connection& connection, QString failOn)
        : CSchemaUpgrade(connection), m_failOn(std::move(failOn))
    {}

protected:
    void execute(const QString& statement) override
    {
        if (statement.startsWith(m_failOn))
            throw db::DbError(u"injected"_s);
        CSchemaUpgrade::execute(statement);
    }

private:
    QString m_failOn;
};

TEST_F(SchemaTest, FailedCreateStepLeavesNoPartialTable)
{
    const QList<QPair<QString, QString>> cases = {
        {u"CREATE TABLE 工序"_s, u"工序"_s},
        {u"insert into  用户密码"_s, u"用户密码"_s},
        {u"CREATE INDEX IF NOT EXISTS ix_工作记录_工号"_s, u"工作记录"_s},
    };
    for (const auto& [failOn, table] : cases) {
        TestFolder folder;
        auto connection = db::Connection::createSqlite(folder.file(u"ERP.db"_s));
        createDelivered(*connection);
        FailingUpgrade upgrade(*connection, failOn);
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
    EXPECT_THROW(CSchemaUpgrade(*connection).run(), db::DbError);
    EXPECT_TRUE(connection->tableNames().isEmpty());
}

TEST_F(SchemaTest, MissingStockSlipTablesAreCreated)
{
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"出入库单"_s, u"出入库明细"_s});
    EXPECT_EQ(CSchemaUpgrade(*connection).run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(columnsOf(*connection, u"出入库单"_s).size(), 8);
    const QStringList movements = columnsOf(*connection, u"出入库明细"_s);
    EXPECT_EQ(movements.size(), 18);
    db::Recordset rs(*connection, u"SELECT * FROM 出入库明细"_s);
    EXPECT_EQ(rs.fieldInfo(13).name, u"库存余数"_s);
    EXPECT_EQ(rs.fieldInfo(13).type, db::FieldType::Double);
}

TEST_F(SchemaTest, ProductionLinesGainTheStepMaskOnlyWhenMissing)
{
    auto connection = emptyDatabase();
    createDelivered(*connection);
    // An older line table that already carries the mask among its columns.
    QStringList lines = {u"序号 int IDENTITY(1,1)"_s, u"生产单编码 long"_s, u"工序 int"_s};
    for (int i = 4; i <= 29; ++i)
        lines.append(u"c%1 char(10)"_s.arg(i));
    connection->execute(createStatement(u"生产明细"_s, lines));
    CSchemaUpgrade(*connection).run();
    EXPECT_EQ(columnsOf(*connection, u"生产明细"_s).size(), 29);
}

TEST_F(SchemaTest, DeliveredWorkRecordsGainAWideResult)
{
    auto connection = emptyDatabase();
    createDelivered(*connection);
    CSchemaTable work = CreatedTable(u"工作记录"_s);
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
    createDelivered(*connection);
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
        createDelivered(*connection);
    }
    auto first = db::Connection::openSqlite(m_path);
    auto second = db::Connection::openSqlite(m_path);
    CSchemaUpgrade firstUpgrade(*first);
    CSchemaUpgrade secondUpgrade(*second);
    std::thread other;
    // The second workstation starts while the first is half-way through its changes.
    firstUpgrade.setWarehouseLoader([&] {
        if (!other.joinable()) {
            other = std::thread([&] { secondUpgrade.run(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    firstUpgrade.run();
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
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type='index'", -1, &statement,
                       nullptr);
    QStringList names;
    while (sqlite3_step(statement) == SQLITE_ROW)
        names.append(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    for (const CSchemaIndex& index : SchemaIndexes())
        EXPECT_TRUE(names.contains(index.name)) << index.name.toStdString();
}

// A database made before the two document-key columns had their default: both are given the
// default 0, every row, key and index stays, and the next start changes nothing.
TEST_F(SchemaTest, DocumentKeyColumnsGainTheirDefaultInAnOlderDatabase)
{
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"出入库明细"_s});
    CSchemaTable movements = *FindShippedTable(u"出入库明细"_s);
    movements.columns[1].type = u"int"_s;
    connection->execute(CreateTableStatement(movements));
    CSchemaTable orderLines = CreatedTable(u"采购明细"_s);
    orderLines.columns[9].type = u"int"_s;
    connection->execute(CreateTableStatement(orderLines));
    for (const CSchemaTable* table : {&movements, &orderLines}) {
        QStringList names;
        for (const CSchemaColumn& column : table->columns)
            names << column.name;
        for (const QString& statement : IndexStatements(table->name, names))
            connection->execute(statement);
    }
    for (int i = 1; i <= 3; ++i)
        connection->execute(u"INSERT INTO 出入库明细 (出入库单编码,产品编码) VALUES (?,?)"_s,
                            {QVariant(i * 10), QVariant(i)});
    connection->execute(u"DELETE FROM 出入库明细 WHERE 序号=3"_s);
    connection->execute(u"INSERT INTO 采购明细 (采购单编码,产品编码) VALUES (7,8)"_s);

    CSchemaUpgrade upgrade(*connection);
    ASSERT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);

    connection->execute(u"INSERT INTO 出入库明细 (产品编码) VALUES (4)"_s);
    connection->execute(u"INSERT INTO 采购明细 (采购单编码,产品编码) VALUES (9,9)"_s);
    db::Recordset rs(*connection, u"SELECT 序号,出入库单编码,产品编码 FROM 出入库明细"_s);
    QStringList rows;
    for (; !rs.isEOF(); rs.moveNext())
        rows << rs.text(0) + u'/' + rs.text(1) + u'/' + rs.text(2);
    // The deleted key 3 is never handed out again.
    EXPECT_EQ(rows, (QStringList{u"1/10/1"_s, u"2/20/2"_s, u"4/0/4"_s}));
    db::Recordset lines(*connection, u"SELECT 采购单编码,进货单编码 FROM 采购明细"_s);
    QStringList orderRows;
    for (; !lines.isEOF(); lines.moveNext())
        orderRows << lines.text(0) + u'/' + lines.text(1);
    EXPECT_EQ(orderRows, (QStringList{u"7/"_s, u"9/0"_s}));

    connection->close();
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle,
                       "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name IN "
                       "('出入库明细','采购明细')",
                       -1, &statement, nullptr);
    QStringList names;
    while (sqlite3_step(statement) == SQLITE_ROW)
        names.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    for (const CSchemaIndex& index : SchemaIndexes()) {
        if (index.table == u"出入库明细"_s || index.table == u"采购明细"_s) {
            EXPECT_TRUE(names.contains(index.name)) << index.name.toStdString();
        }
    }

    auto again = db::Connection::openSqlite(m_path);
    CSchemaUpgrade second(*again);
    const qint64 before = again->statementCount();
    EXPECT_EQ(second.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(again->statementCount(), before);
}

} // namespace
