// The schema upgrade on the server database: the same results as on the local file, and two
// workstations that start together never interleave their changes.
#include "PgTestServer.h"
#include "core/NetworkMode.h"
#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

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
        auto connection = startup::OpenServerDatabase(PgTestSchema::host(), m_schema->name());
        EXPECT_EQ(UpgradeDatabase(*connection), CSchemaUpgrade::Result::Completed);
        return connection;
    }

    std::unique_ptr<db::Connection> emptyDatabase() { return m_schema->connect(); }

    std::unique_ptr<PgTestSchema> m_schema;
};

TEST_F(PgSchemaTest, FreshDatabaseHoldsTheWholeSchema)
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

    const QStringList plan = columnsOf(*connection, u"生产计划表"_s);
    EXPECT_EQ(plan.at(4), u"月计划"_s);
    EXPECT_EQ(plan.at(5), u"1日"_s);
    EXPECT_EQ(plan.at(35), u"31日"_s);
    EXPECT_EQ(plan.at(36), u"排序号"_s);

    db::Recordset products(*connection, u"SELECT * FROM 产品"_s);
    EXPECT_EQ(products.fieldInfo(3).name, u"产品代号"_s);
    EXPECT_EQ(products.fieldInfo(u"图片"_s).type, db::FieldType::Binary);
    EXPECT_EQ(columnsOf(*connection, u"出入库明细"_s).at(13), u"库存余数"_s);
    db::Recordset work(*connection, u"SELECT * FROM 工作记录"_s);
    EXPECT_EQ(work.fieldInfo(u"处理结果"_s).definedSize, 50);

    db::Recordset users(*connection, u"SELECT * FROM 用户密码"_s);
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
    auto first = freshDatabase();
    auto connection = m_schema->connect();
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

TEST_F(PgSchemaTest, ANonEmptyServerDatabaseIsNotFilled)
{
    auto connection = emptyDatabase();
    connection->execute(u"CREATE TABLE 其他 (名称 char(10))"_s);
    auto opened = startup::OpenServerDatabase(PgTestSchema::host(), m_schema->name());
    EXPECT_EQ(opened->tableNames(), QStringList{u"其他"_s});
    // The upgrade then fails at its first step, as on an empty local file.
    EXPECT_THROW(CSchemaUpgrade(*opened).run(), db::DbError);
}

struct EmployeeCase
{
    int delivered;
    QStringList gained;
};

class PgEmployeeCountTest : public PgSchemaTest, public ::testing::WithParamInterface<EmployeeCase>
{};

TEST_P(PgEmployeeCountTest, GainsTheColumnsAboveItsCount)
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
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(columnsOf(*connection, u"员工"_s).mid(GetParam().delivered), GetParam().gained);
    EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PgEmployeeCountTest,
    ::testing::Values(
        EmployeeCase{9, {u"仓库代号"_s, u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}},
        EmployeeCase{13, {u"合格率"_s}}, EmployeeCase{14, {}}),
    [](const ::testing::TestParamInfo<EmployeeCase>& param) {
        return "Delivered" + std::to_string(param.param.delivered);
    });

TEST_F(PgSchemaTest, OldProductColumnWarnsAndIsStillExtended)
{
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"产品"_s});
    CSchemaTable product = *FindShippedTable(u"产品"_s);
    product.columns[3].name = u"货位号"_s;
    connection->execute(CreateTableStatement(product));

    CSchemaUpgrade upgrade(*connection);
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(upgrade.warnings(), QStringList{u"需要将产品库中的货位号字段改为产品代号!"_s});
    EXPECT_EQ(columnsOf(*connection, u"产品"_s).size(), 32);
}

TEST_F(PgSchemaTest, OldPurchaseKeyEndsStartup)
{
    auto connection = emptyDatabase();
    createDelivered(*connection);
    connection->execute(createStatement(
        u"采购明细"_s, {u"序号 int IDENTITY(1,1)"_s, u"生产单编码 long"_s, u"产品编码 long"_s}));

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
    EXPECT_TRUE(connection->tableExists(u"用户密码"_s));
    EXPECT_TRUE(connection->tableExists(u"采购单"_s));
}

TEST_F(PgSchemaTest, DocumentKeyColumnsGainTheirDefaultInAnOlderDatabase)
{
    auto connection = emptyDatabase();
    createDelivered(*connection, {u"出入库明细"_s});
    CSchemaTable movements = *FindShippedTable(u"出入库明细"_s);
    movements.columns[1].type = u"int"_s;
    connection->execute(CreateTableStatement(movements));
    CSchemaTable orderLines = CreatedTable(u"采购明细"_s);
    orderLines.columns[9].type = u"int"_s;
    connection->execute(CreateTableStatement(orderLines));
    connection->execute(u"INSERT INTO 出入库明细 (出入库单编码,产品编码) VALUES (10,1)"_s);

    CSchemaUpgrade upgrade(*connection);
    ASSERT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    connection->execute(u"INSERT INTO 出入库明细 (产品编码) VALUES (2)"_s);
    connection->execute(u"INSERT INTO 采购明细 (采购单编码,产品编码) VALUES (9,9)"_s);
    db::Recordset rs(*connection, u"SELECT 序号,出入库单编码 FROM 出入库明细"_s);
    QStringList rows;
    for (; !rs.isEOF(); rs.moveNext())
        rows << rs.text(0) + u'/' + rs.text(1);
    EXPECT_EQ(rows, (QStringList{u"1/10"_s, u"2/0"_s}));
    db::Recordset lines(*connection, u"SELECT 进货单编码 FROM 采购明细"_s);
    ASSERT_FALSE(lines.isEOF());
    EXPECT_EQ(lines.text(0), u"0"_s);

    const qint64 before = connection->statementCount();
    CSchemaUpgrade second(*connection);
    EXPECT_EQ(second.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(connection->statementCount(), before);
}

class FailingUpgrade : public CSchemaUpgrade
{
public:
    using CSchemaUpgrade::CSchemaUpgrade;

protected:
    void execute(const QString& statement) override
    {
        if (statement.startsWith(u"CREATE TABLE 工序"_s))
            throw db::DbError(u"injected"_s);
        CSchemaUpgrade::execute(statement);
    }
};

TEST_F(PgSchemaTest, AFailedUpgradeLeavesNothingAndReleasesTheLock)
{
    auto connection = emptyDatabase();
    createDelivered(*connection);
    FailingUpgrade failing(*connection);
    EXPECT_THROW(failing.run(), db::DbError);
    EXPECT_FALSE(connection->tableExists(u"用户密码"_s));

    // Another workstation is not kept waiting by the failed one.
    auto other = m_schema->connect();
    EXPECT_EQ(CSchemaUpgrade(*other).run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(other->tableNames().size(), kSchemaTableCount);
}

TEST_F(PgSchemaTest, TwoWorkstationsNeverInterleaveTheirUpgrades)
{
    createDelivered(*emptyDatabase());
    auto first = m_schema->connect();
    auto second = m_schema->connect();
    CSchemaUpgrade firstUpgrade(*first);
    CSchemaUpgrade secondUpgrade(*second);
    std::thread other;
    bool secondFailed = false;
    // The second workstation starts while the first is half-way through its changes.
    firstUpgrade.setWarehouseLoader([&] {
        if (!other.joinable()) {
            other = std::thread([&] {
                try {
                    secondUpgrade.run();
                } catch (const db::DbError&) {
                    secondFailed = true;
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    firstUpgrade.run();
    other.join();
    EXPECT_FALSE(secondFailed);
    EXPECT_FALSE(firstUpgrade.executedStatements().isEmpty());
    EXPECT_TRUE(secondUpgrade.executedStatements().isEmpty());
    EXPECT_EQ(second->tableNames().size(), kSchemaTableCount);
}

} // namespace
