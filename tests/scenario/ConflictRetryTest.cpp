#include "ServerShopFixture.h"

#include "core/Rights.h"
#include "documents/rules/LineCorrections.h"
#include "inventory/rules/StockMovements.h"
#include "inventory/rules/YearEndStock.h"
#include "masterdata/rules/WarehouseSaver.h"
#include "platform/db/DbError.h"
#include "posting/GridWriteBack.h"
#include "posting/SaveRunner.h"
#include "production/rules/ProductionSaver.h"
#include "workshop/rules/EmployeeStatistics.h"

#include <functional>

namespace {

// A clerk's write that the server fails for another workstation's work (a deadlock's victim)
// runs again whole and goes through with the rows a write without the conflict leaves. The
// server fails it from a trigger on the table the write changes; the file database has no such
// failure to show.
class ConflictRetryTest : public ServerShopTest
{
protected:
    ConflictRetryTest()
        : ServerShopTest("only the server fails a write for another workstation's work")
    {
    }
    void SetUp() override
    {
        ServerShopTest::SetUp();
        if (ready() && m_schema)
            m_context = StationContext(conn(), m_folder.path());
    }

    // From now on every statement on table fails as a deadlock's victim while the counter,
    // which a rollback leaves as it is, is at most failures.
    void failWrites(const QString& table, int failures)
    {
        conn().execute(u"CREATE SEQUENCE conflict_count"_s);
        conn().execute(u"CREATE FUNCTION conflict_now() RETURNS trigger AS $$ BEGIN "
                       "IF nextval('conflict_count') <= %1 THEN "
                       "RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END IF; "
                       "RETURN NULL; END $$ LANGUAGE plpgsql"_s.arg(failures));
        conn().execute(
            u"CREATE FUNCTION conflict_fired() RETURNS bigint AS $$ SELECT CASE WHEN "
            "is_called THEN last_value ELSE 0 END FROM conflict_count $$ LANGUAGE sql"_s);
        conn().execute(u"CREATE TRIGGER conflict_now AFTER INSERT OR UPDATE OR DELETE ON %1 "
                       "FOR EACH STATEMENT EXECUTE FUNCTION conflict_now()"_s.arg(table));
    }
    // How many statements on the table the trigger saw; the trigger goes.
    int stopFailing(const QString& table)
    {
        const int fired = scalar(u"SELECT conflict_fired()"_s).toInt();
        conn().execute(u"DROP TRIGGER conflict_now ON %1"_s.arg(table));
        conn().execute(u"DROP FUNCTION conflict_now()"_s);
        conn().execute(u"DROP FUNCTION conflict_fired()"_s);
        conn().execute(u"DROP SEQUENCE conflict_count"_s);
        return fired;
    }

    CPostingContext m_context;
};

// A document of one line of product, dated in the station's month: header is its table and date
// column, line its lines' table and the column naming the header. Returns the header's key.
qint64 addDocument(db::Connection& c, const std::pair<QString, QString>& header,
                   const std::pair<QString, QString>& line, qint64 product)
{
    const qint64 key = addRow(c, header.first, {{header.second, u"2012-05-01"_s}});
    addRow(c, line.first, {{line.second, key}, {u"产品编码"_s, product}});
    return key;
}
qint64 addSale(db::Connection& c, qint64 product)
{
    return addDocument(c, {u"销货单"_s, u"销货日期"_s}, {u"销货明细"_s, u"销货单编码"_s}, product);
}

// A clerk of the accounts, who approves a credit sale's lines.
CPostingContext FinanceClerk(CPostingContext context)
{
    context.rights = RIGHT_FINANCE;
    return context;
}

struct CRetriedWrite
{
    const char* name;
    QString table;                                     // the table the write changes
    std::function<void(db::Connection&)> setUp;        // committed before the write
    std::function<void(const CPostingContext&)> write; // as the clerk's window calls it
    QString rows;                                      // what the write leaves, no keys
};

TEST_P(ConflictRetryTest, AWriteFailedForAConflictRunsAgainAndLeavesTheRowsOfOneRun)
{
    if (!ready() || !m_schema)
        return;
    auto lastKey = [](db::Connection& c, const QString& table, const QString& key) {
        return scalarOf(c, u"SELECT MAX(%1) FROM %2"_s.arg(key, table)).toLongLong();
    };
    const CRetriedWrite cases[] = {
        {"补平 sets 仓库数 to the movement rows", u"产品"_s,
         [](db::Connection& c) { addMovement(c, 1, u"2012-05-01"_s, 40, u"入库"_s); },
         [](const CPostingContext& ctx) {
             EXPECT_TRUE(ReconcileWarehouseQty(ctx.Db(), 1, kStationOpeningStock, 40).written);
         },
         u"SELECT 产品编码, 仓库数, 库存数 FROM 产品 ORDER BY 产品编码"_s},
        {"盘点 replaces a product's warehouse rows by the count", u"出入库明细"_s,
         [](db::Connection& c) {
             addMovement(c, 2, u"2012-05-01"_s, 5, u"入库"_s, {{u"仓库代号"_s, u"001"_s}});
             addMovement(c, 2, u"2012-05-02"_s, 2, u"出库"_s, {{u"仓库代号"_s, u"001"_s}});
         },
         [](const CPostingContext& ctx) {
             CQueryProduct product;
             product.code = 2;
             product.name = u"品2"_s;
             product.warehouseCode = u"001"_s;
             product.warehouseQty = kStationOpeningStock;
             EXPECT_FALSE(TakeStock(ctx, product).Refused());
         },
         u"SELECT 产品编码, 出入库, 数量, 理由 FROM 出入库明细 ORDER BY 产品编码, 日期, 数量"_s},
        {"a movement row deleted from the list", u"出入库明细"_s,
         [](db::Connection& c) { addMovement(c, 3, u"2012-05-01"_s, 7, u"入库"_s); },
         [&](const CPostingContext& ctx) {
             const qint64 key = lastKey(ctx.Db(), u"出入库明细"_s, u"序号"_s);
             EXPECT_TRUE(DeleteMovement(ctx.Db(), QString::number(key)));
         },
         u"SELECT 产品编码, 数量 FROM 出入库明细 ORDER BY 产品编码, 日期, 数量"_s},
        {"a product put into the production plan",
         u"生产计划表"_s,
         {},
         [](const CPostingContext& ctx) {
             EXPECT_TRUE(AddToProductionPlan(ctx, 4, u"仓库一家具"_s, 7));
         },
         u"SELECT 产品编码, 产品名称, 月计划 FROM 生产计划表 ORDER BY 产品编码"_s},
        {"the year-end carries older movements into openings", u"出入库明细"_s,
         [](db::Connection& c) {
             addMovement(c, 5, u"2011-03-01"_s, 30, u"入库"_s, {{u"仓库代号"_s, u"001"_s}});
             addMovement(c, 5, u"2011-04-01"_s, 12, u"出库"_s, {{u"仓库代号"_s, u"001"_s}});
         },
         [](const CPostingContext& ctx) { CarryStockForward(ctx, {}); },
         u"SELECT 产品编码, 出入库, 数量 FROM 出入库明细 ORDER BY 产品编码, 日期, 数量"_s},
        {"a sale's lines approved", u"销货明细"_s, [](db::Connection& c) { addSale(c, 6); },
         [&](const CPostingContext& ctx) {
             const qint64 sale = lastKey(ctx.Db(), u"销货单"_s, u"销货单编码"_s);
             EXPECT_FALSE(ApproveSaleLines(FinanceClerk(ctx), sale).Refused());
         },
         u"SELECT 产品编码, 审核 FROM 销货明细 ORDER BY 产品编码"_s},
        {"a production order deleted with its lines", u"生产明细"_s,
         [](db::Connection& c) {
             addDocument(c, {u"生产单"_s, u"日期"_s}, {u"生产明细"_s, u"生产单编码"_s}, 7);
         },
         [&](const CPostingContext& ctx) {
             const qint64 order = lastKey(ctx.Db(), u"生产单"_s, u"生产单编码"_s);
             CReport report;
             EXPECT_TRUE(DeleteProductionOrder(ctx, QString::number(order), report));
         },
         u"SELECT (SELECT COUNT(*) FROM 生产单), (SELECT COUNT(*) FROM 生产明细)"_s},
        {"a warehouse's products listed in its distribution",
         u"产品仓库分布"_s,
         {},
         [](const CPostingContext& ctx) {
             EXPECT_EQ(FillWarehouseProducts(ctx.Db(), u"001"_s, u"仓库一"_s), kStationProducts);
         },
         u"SELECT 产品编码, 产品名称, 仓库代号 FROM 产品仓库分布 ORDER BY 产品编码"_s},
        {"old work records deleted", u"工作记录"_s,
         [](db::Connection& c) {
             addRow(c, u"工作记录"_s, {{u"派工时间"_s, QDateTime(QDate(2011, 2, 1), {})}});
             addRow(c, u"工作记录"_s, {{u"派工时间"_s, QDateTime(QDate(2012, 2, 1), {})}});
         },
         [](const CPostingContext& ctx) {
             EXPECT_EQ(DeleteOldWorkRecords(ctx.Db(), QDate(2012, 1, 1)), 1);
         },
         u"SELECT 派工时间 FROM 工作记录 ORDER BY 派工时间"_s},
        {"a list's new row written back",
         u"客户"_s,
         {},
         [](const CPostingContext& ctx) {
             GridRows rows = {QStringList{u"1"_s, QString(), QString(), u"客户乙"_s}};
             CFilledRecords filled;
             CReport report;
             EXPECT_TRUE(WriteBackGrid(ctx.Db(), CBooks::Untouched, {u"SELECT * FROM 客户"_s}, {},
                                       rows, filled, report));
             // The row learns the key of the attempt that committed.
             EXPECT_EQ(rows[0][1].toLongLong(),
                       scalarOf(ctx.Db(), u"SELECT 客户编码 FROM 客户 WHERE 客户名='客户乙'"_s)
                           .toLongLong());
         },
         u"SELECT 客户名 FROM 客户 ORDER BY 客户名"_s},
    };
    for (const CRetriedWrite& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp)
            c.setUp(conn());
        const QString before = queryRows(conn(), c.rows);
        // The write once without a conflict, inside a transaction that then rolls back.
        QString once;
        {
            db::Transaction untried(conn());
            c.write(m_context);
            once = queryRows(conn(), c.rows);
        }
        ASSERT_EQ(queryRows(conn(), c.rows), before);
        EXPECT_NE(once, before) << "the write changes nothing to compare";

        failWrites(c.table, 1);
        c.write(m_context);
        EXPECT_GE(stopFailing(c.table), 2) << "the write did not run again";
        EXPECT_EQ(queryRows(conn(), c.rows), once);
    }
}

// A write the server keeps failing is told to the clerk with the conflict's message once its
// attempts are spent, and leaves nothing.
TEST_P(ConflictRetryTest, AWriteThatKeepsFailingIsToldAfterItsAttempts)
{
    if (!ready() || !m_schema)
        return;
    const qint64 sale = addSale(conn(), 1);
    failWrites(u"销货明细"_s, 99);
    const CReport report = ApproveSaleLines(FinanceClerk(m_context), sale);
    EXPECT_EQ(stopFailing(u"销货明细"_s), kSaveAttempts);
    EXPECT_EQ(report.RefusalText(), db::LockWaitText());
    EXPECT_EQ(count(u"销货明细"_s, u"审核 IS NOT NULL"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConflictRetryTest, allEngines(), EngineParamName());

} // namespace
