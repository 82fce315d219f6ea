#pragma once

#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

// Older shop databases for the schema upgrade to meet: the delivered tables, a table of an older
// shape written by hand, the column names the upgrade leaves behind.

// The column names of a table, in table order.
inline QStringList ColumnsOf(db::Connection& connection, const QString& table)
{
    db::Recordset rs(connection, QStringLiteral("SELECT * FROM ") + table);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names.append(rs.fieldInfo(i).name);
    return names;
}

// The rows a statement reads, each as its values joined by "/".
inline QStringList RowsOf(db::Connection& connection, const QString& statement)
{
    db::Recordset rs(connection, statement);
    QStringList rows;
    for (; !rs.isEOF(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << rs.text(i);
        rows << values.join(QLatin1Char('/'));
    }
    return rows;
}

// The database as delivered, minus the tables a test builds itself (no indexes: an older file).
inline void CreateDeliveredTables(db::Connection& connection, const QStringList& skip = {})
{
    for (const CSchemaTable& table : ShippedTables()) {
        if (!skip.contains(table.name))
            connection.execute(CreateTableStatement(table));
    }
}

// A table of an older shape, given as column definitions ("姓名 char(10)").
inline QString CreateStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The delivered database with one table in an older shape in place of the delivered one.
inline void CreateDeliveredTablesWith(db::Connection& connection, const CSchemaTable& older)
{
    CreateDeliveredTables(connection, {older.name});
    connection.execute(CreateTableStatement(older));
}

// A database whose 产品 is from before 产品代号 (the fourth column still 货位号): the upgrade
// completes, warns of the old column and extends the table all the same.
inline void ExpectOldProductColumnWarned(db::Connection& connection)
{
    using namespace Qt::StringLiterals;
    CSchemaTable product = *FindShippedTable(u"产品"_s);
    product.columns[3].name = u"货位号"_s;
    CreateDeliveredTablesWith(connection, product);

    CSchemaUpgrade upgrade(connection);
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(upgrade.warnings(), QStringList{u"需要将产品库中的货位号字段改为产品代号!"_s});
    EXPECT_EQ(ColumnsOf(connection, u"产品"_s).size(), 32);
}

// A database from before the two document-key columns (出入库明细.出入库单编码 and
// 采购明细.进货单编码) had their default: the delivered tables and 采购明细 as the upgrade
// created it then. Returns the two older tables.
inline QList<CSchemaTable> CreateDocumentKeysWithoutDefault(db::Connection& connection)
{
    CSchemaTable movements = *FindShippedTable(QStringLiteral("出入库明细"));
    movements.columns[1].type = QStringLiteral("int");
    CreateDeliveredTablesWith(connection, movements);
    CSchemaTable orderLines = CreatedTable(QStringLiteral("采购明细"));
    orderLines.columns[9].type = QStringLiteral("int");
    connection.execute(CreateTableStatement(orderLines));
    return {movements, orderLines};
}

// 员工 with all its columns, in the order the upgrade adds the later ones; a delivered 员工 holds
// the first n of them.
inline QStringList EmployeeColumnDefinitions()
{
    using namespace Qt::StringLiterals;
    return {u"员工编码 int IDENTITY(1,1)"_s,
            u"姓名 char(10)"_s,
            u"顺序 int"_s,
            u"业务量 double"_s,
            u"电话 char(20)"_s,
            u"当月业绩 double"_s,
            u"备注 char(50)"_s,
            u"工号 char(10)"_s,
            u"员工类别 char(50)"_s,
            u"仓库代号 char(10)"_s,
            u"送检 double"_s,
            u"合格 double"_s,
            u"不合格 double"_s,
            u"合格率 double"_s};
}

// A delivered 员工 of `delivered` columns and the columns the upgrade adds to it.
struct EmployeeCase
{
    int delivered;
    QStringList gained;
};

struct EmployeeCaseName
{
    std::string operator()(const ::testing::TestParamInfo<EmployeeCase>& param) const
    {
        return "Delivered" + std::to_string(param.param.delivered);
    }
};

// The delivered database whose 员工 holds the case's first columns only.
inline void CreateDeliveredWithOlderEmployees(db::Connection& connection,
                                              const EmployeeCase& employees)
{
    using namespace Qt::StringLiterals;
    CreateDeliveredTables(connection, {u"员工"_s});
    connection.execute(
        CreateStatement(u"员工"_s, EmployeeColumnDefinitions().mid(0, employees.delivered)));
}

// How many columns the tables of an upgraded database hold.
inline QList<QPair<QString, int>> UpgradedColumnCounts()
{
    using namespace Qt::StringLiterals;
    return {
        {u"用户密码"_s, 5},
        {u"工序"_s, 20},
        {u"生产计划表"_s, 37},
        {u"生产计划月表"_s, 18},
        {u"生产单"_s, 12},
        {u"销货明细"_s, 23},
        {u"员工"_s, 14},
        {u"产品"_s, 32},
        {u"出入库明细"_s, 18},
        {u"采购明细"_s, 16},
        {u"生产明细"_s, 30},
        {u"工作记录"_s, 27},
        {u"进货明细"_s, 19},
        {u"客户"_s, 17},
        {u"供应商"_s, 12},
        {u"出入库单"_s, 8},
        {u"产品类别月销售统计"_s, 35},
        {u"销货单"_s, 12},
        {u"进货单"_s, 11},
    };
}

// An upgrade on a database it has already brought up to date: it runs no statement, warns of
// nothing and still loads the warehouses.
inline void ExpectNothingLeftToUpgrade(db::Connection& connection)
{
    bool loaded = false;
    CSchemaUpgrade upgrade(connection);
    upgrade.setWarehouseLoader([&] { loaded = true; });
    const qint64 before = connection.statementCount();
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
    EXPECT_EQ(connection.statementCount(), before);
    EXPECT_TRUE(upgrade.executedStatements().isEmpty());
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(upgrade.warnings().isEmpty());
}

// A database whose 采购明细 is from before the purchase order had its own key (生产单编码 where
// 采购单编码 stands now): the upgrade warns and ends the start before the warehouses are loaded
// and before any of the later tables is created; what it made before the check stays.
inline void ExpectStartToEndAtTheOldPurchaseKey(db::Connection& connection)
{
    using namespace Qt::StringLiterals;
    CreateDeliveredTables(connection);
    connection.execute(CreateStatement(
        u"采购明细"_s, {u"序号 int IDENTITY(1,1)"_s, u"生产单编码 long"_s, u"产品编码 long"_s}));

    bool loaded = false;
    CSchemaUpgrade upgrade(connection);
    upgrade.setWarehouseLoader([&] { loaded = true; });
    EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::StartupEnded);
    EXPECT_EQ(upgrade.warnings(),
              QStringList{u"需要将采购明细中的“生产单编码”字段改为“采购单编码”!"_s});
    EXPECT_FALSE(loaded);
    for (const QString& table :
         {u"工作记录"_s, u"外购单"_s, u"外购明细"_s, u"工序"_s, u"产品工序工资"_s, u"生产计划表"_s,
          u"生产计划月表"_s, u"产品拆分表"_s})
        EXPECT_FALSE(connection.tableExists(table)) << table.toStdString();
    EXPECT_TRUE(connection.tableExists(u"用户密码"_s));
    EXPECT_TRUE(connection.tableExists(u"采购单"_s));
}

// An upgrade whose statement starting with the given text fails, as a full disk or a lost
// connection would make it fail.
class CFailingUpgrade : public CSchemaUpgrade
{
public:
    CFailingUpgrade(db::Connection& connection, QString failOn)
        : CSchemaUpgrade(connection), m_failOn(std::move(failOn))
    {
    }

protected:
    void execute(const QString& statement) override
    {
        if (statement.startsWith(m_failOn))
            throw db::DbError(QStringLiteral("injected"));
        CSchemaUpgrade::execute(statement);
    }

private:
    QString m_failOn;
};
