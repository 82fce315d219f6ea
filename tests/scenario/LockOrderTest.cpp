#include "DbFixture.h"
#include "StationShop.h"

#include "sales/rules/SalesPosting.h"

#include <QThread>

#include <functional>
#include <optional>
#include <thread>

namespace {

// Two saves on the server that share rows: whatever the order of their lines, they take the
// rows in one order, so one waits for the other and both go through instead of one of them
// failing for a deadlock. (The file database lets one save at a time write: nothing to show.)
class LockOrderTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        if (!m_schema)
            GTEST_SKIP() << "the file database lets one save at a time write";
        OpenStationShop(conn());
    }

    // Waits until that many connections wait for a lock.
    bool waitersReach(int waiters)
    {
        for (int i = 0; i < 400; ++i) {
            if (scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type='Lock' AND "
                       "datname=current_database()"_s)
                    .toInt() >= waiters)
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
