#include "ServerShopFixture.h"

#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "sales/rules/SalesPosting.h"

#include <QThread>

#include <functional>
#include <optional>
#include <thread>

namespace {

// Two saves on the server that share rows: whatever the order of their lines, they take the
// rows in one order, so one waits for the other and both go through instead of one of them
// failing for a deadlock. (The file database lets one save at a time write: nothing to show.)
class LockOrderTest : public ServerShopTest
{
protected:
    LockOrderTest() : ServerShopTest("the file database lets one save at a time write") {}

    // Waits until that many connections wait for a lock.
    bool waitersReach(int waiters)
    {
        for (int i = 0; i < 400; ++i) {
            if (PgTestSchema::LockWaiters(conn()) >= waiters)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    // Runs a step on a connection of its own in a thread; the text of its error lands in *error.
    std::thread run(std::function<void(db::Connection&)> step, QString* error)
    {
        return std::thread([this, step = std::move(step), error] {
            try {
                auto connection = m_schema->connect();
                step(*connection);
            } catch (const db::DbError& e) {
                *error = e.description();
            }
        });
    }
};

// A document taking out one of each of two products, its lines in the reverse of their order.
using ReverseDocument = std::function<bool(db::Connection&, const QString& folder, qint64 first,
                                           qint64 second, QString* refusal)>;

bool saveReverseSale(db::Connection& connection, const QString& folder, qint64 first, qint64 second,
                     QString* refusal)
{
    const CPostingContext context = StationContext(connection, folder);
    CSalesSaver saver(context);
    CSalesDocument doc = StationSale(context, false, 2);
    doc.docKey = QString::number(saver.Reserve(doc.docType, context.warehouseCode));
    doc.lines = {StationSaleLine(context, second, 1, 5, false),
                 StationSaleLine(context, first, 1, 5, false)};
    const CSalesSaveResult result = saver.Save(doc, [](const QString&) { return true; });
    *refusal = result.report.RefusalText();
    return result.saved;
}

bool saveReverseSlip(db::Connection& connection, const QString& folder, qint64 first, qint64 second,
                     QString* refusal)
{
    const CPostingContext context = StationContext(connection, folder);
    CStockSlipSaver saver(context);
    CStockSlip slip = StationSlip(CStockSlip::Out, 2);
    slip.slipKey = QString::number(saver.Reserve(slip.mode));
    slip.lines = {StationSlipLine(slip.mode, second, 1), StationSlipLine(slip.mode, first, 1)};
    const CStockSlipSaveResult result = saver.Save(slip, [](const QString&) { return true; });
    *refusal = result.report.RefusalText();
    return result.saved;
}

TEST_P(LockOrderTest, DocumentWithLinesInReverseOrderAndReceiptBothGoThrough)
{
    if (!ready() || !m_schema)
        return;
    const qint64 first = scalar(u"SELECT MIN(产品编码) FROM 产品"_s).toLongLong();
    const qint64 second = first + 1;
    const struct
    {
        const char* name;
        ReverseDocument save;
    } cases[] = {{"sale", saveReverseSale}, {"stock-out slip", saveReverseSlip}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A third workstation holds the second product for a moment.
        auto holder = other();
        std::optional<db::Transaction> hold;
        hold.emplace(*holder);
        holder->execute(u"UPDATE 产品 SET 仓库数=仓库数 WHERE 产品编码=?"_s, {second});

        QString documentError, receiptError;
        bool documentSaved = false, receiptSaved = false;
        std::thread document = run(
            [&](db::Connection& connection) {
                documentSaved = c.save(connection, m_folder.path(), first, second, &documentError);
            },
            &documentError);
        EXPECT_TRUE(waitersReach(1));
        std::thread receipt = run(
            [&](db::Connection& connection) {
                const CPostingContext context = StationContext(connection, m_folder.path());
                CPurchaseSaver saver(context);
                CPurchaseDocument doc = StationReceipt(2);
                doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
                doc.lines = {StationReceiptLine(context, first, 1, 3),
                             StationReceiptLine(context, second, 1, 3)};
                doc.total = 6;
                const CPurchaseSaveResult result =
                    saver.Save(doc, [](const QString&) { return true; });
                receiptSaved = result.saved;
                receiptError = result.report.RefusalText();
            },
            &receiptError);
        EXPECT_TRUE(waitersReach(2));
        hold.reset();
        document.join();
        receipt.join();
        EXPECT_TRUE(documentSaved) << documentError.toStdString();
        EXPECT_TRUE(receiptSaved) << receiptError.toStdString();
        for (qint64 code : {first, second})
            EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(code)).toDouble(),
                      kStationOpeningStock);
    }
}

// A saved sale of one line of the product, in cash or on credit: its key and its line's 序号.
std::pair<qint64, qint64> savedSale(db::Connection& connection, const QString& folder,
                                    qint64 product, bool credit)
{
    const CPostingContext context = StationContext(connection, folder);
    CSalesSaver saver(context);
    CSalesDocument doc = StationSale(context, credit, 1);
    doc.docKey = QString::number(saver.Reserve(doc.docType, context.warehouseCode));
    doc.lines = {StationSaleLine(context, product, 2, 5, credit)};
    EXPECT_TRUE(saver.Save(doc, [](const QString&) { return true; }).saved);
    const qint64 key = doc.docKey.toLongLong();
    db::Recordset rs(connection, u"SELECT 序号 FROM 销货明细 WHERE 销货单编码=?"_s, {key});
    return {key, rs.value(0).toLongLong()};
}

// A sale while another workstation returns a line of the same product from another sale, and a
// 结帐 of a credit sale while another returns its line. A third workstation holds the row both
// want first; once it lets go, they run one after the other, instead of the server failing one
// of them for a deadlock.
TEST_P(LockOrderTest, AReturnAndASaleOrASettlementOfItsDocumentBothGoThrough)
{
    if (!ready() || !m_schema)
        return;
    const qint64 product = scalar(u"SELECT MIN(产品编码) FROM 产品"_s).toLongLong();
    const QString folder = m_folder.path();
    const AskFn yes = [](const QString&) { return true; };
    for (const bool settle : {false, true}) {
        SCOPED_TRACE(settle ? "settlement" : "sale");
        const auto [sale, line] = savedSale(conn(), folder, product, settle);
        auto holder = other();
        std::optional<db::Transaction> hold;
        hold.emplace(*holder);
        if (settle)
            holder->execute(u"UPDATE 销货单 SET 备注=备注 WHERE 销货单编码=?"_s, {sale});
        else
            holder->execute(u"UPDATE 产品 SET 仓库数=仓库数 WHERE 产品编码=?"_s, {product});

        QString returnError, otherError;
        bool returned = false, otherSaved = false;
        // The other save waits first; the return comes while it waits.
        std::thread first = run(
            [&](db::Connection& connection) {
                const CPostingContext context = StationContext(connection, folder);
                if (settle) {
                    const CSettleResult r =
                        SettleDocument(context, {CDocumentMode::Sales, sale, false, {}}, yes);
                    otherSaved = r.settled;
                    otherError = r.report.Texts().join(u'|');
                } else {
                    otherSaved = savedSale(connection, folder, product, false).second > 0;
                }
            },
            &otherError);
        EXPECT_TRUE(waitersReach(1));
        std::thread giveBack = run(
            [&](db::Connection& connection) {
                const CReturnResult r =
                    ReturnLine(StationContext(connection, folder),
                               {CDocumentMode::Sales, 0, line, false, std::nullopt}, yes);
                returned = r.done;
                returnError = r.report.Texts().join(u'|');
            },
            &returnError);
        EXPECT_TRUE(waitersReach(2));
        hold.reset();
        first.join();
        giveBack.join();
        // The other save goes first. The return of a line of another sale goes through after
        // it; the return of the line the settlement just paid finds it changed and says so, as
        // any stale screen does.
        EXPECT_TRUE(otherSaved) << otherError.toStdString();
        EXPECT_EQ(returned, !settle) << returnError.toStdString();
        if (settle) {
            EXPECT_EQ(returnError,
                      u"这一行已在其他工作站上退货或修改，本次退货没有写入任何数据，请重新查询!"_s);
        }
        for (const QString& told : {returnError, otherError})
            EXPECT_FALSE(told.contains(db::LockWaitText())) << told.toStdString();
        // The books agree: the ledger's 债权 is what the sales have open.
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 债权 FROM 收支明细表 ORDER BY 序号"_s).toDouble(),
                         scalar(u"SELECT SUM(应收金额-已收金额) FROM 销货单"_s).toDouble());
    }
}

TEST_P(LockOrderTest, TwoSalesAddingStatisticsRowsAtOnceBothGoThrough)
{
    if (!ready() || !m_schema)
        return;
    conn().execute(u"INSERT INTO 产品类别月销售统计 (产品类别, 小计, 合计) VALUES ('甲', 0, 0)"_s);
    conn().execute(u"INSERT INTO 产品类别月销售统计 (产品类别, 小计, 合计) VALUES ('乙', 0, 0)"_s);

    // Each sale counts a product that has its row, then one that has none yet.
    auto mine = other();
    std::optional<db::Transaction> transaction;
    transaction.emplace(*mine);
    CountSaleInStatistics(*mine, u"甲"_s, 3, 1);

    QString error;
    std::thread theirs = run(
        [&](db::Connection& connection) {
            db::Transaction t(connection);
            CountSaleInStatistics(connection, u"乙"_s, 3, 1);
            CountSaleInStatistics(connection, u"新乙"_s, 3, 1);
            t.commit();
        },
        &error);
    // The other sale waits, for this one's table or, having counted its first product, to add
    // its new row.
    EXPECT_TRUE(waitersReach(1));
    QString mineError;
    try {
        CountSaleInStatistics(*mine, u"新甲"_s, 3, 1);
        transaction->commit();
    } catch (const db::DbError& e) {
        mineError = e.description();
    }
    transaction.reset();
    theirs.join();
    EXPECT_TRUE(mineError.isEmpty()) << mineError.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(scalar(u"SELECT SUM(合计) FROM 产品类别月销售统计"_s).toDouble(), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, LockOrderTest, allEngines(), EngineParamName());

} // namespace
