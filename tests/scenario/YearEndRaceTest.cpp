#include "DbFixture.h"
#include "StationShop.h"

#include "core/OperationLog.h"
#include "inventory/rules/YearEndStock.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"
#include "sales/rules/SalesPosting.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace {

// The year-end's carry-forward and a sale dated in the old year, saved on another workstation at
// the same moment: the sale's 出库 row is either carried into the opening or still there after,
// never deleted between the carry-forward's sum and its delete.
class YearEndRaceTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        OpenStationShop(conn());
        m_product = scalar(u"SELECT MIN(产品编码) FROM 产品"_s).toLongLong();
        // The opening stock as a row, so that the rows add up to 仓库数 from the start.
        CStockJournalRow row;
        row.productCode = m_product;
        row.name = u"品1"_s;
        row.unit = u"件"_s;
        row.warehouseName = u"仓库一"_s;
        row.warehouseCode = u"001"_s;
        row.quantity = kStationOpeningStock;
        row.reason = u"期初"_s;
        row.direction = u"入库"_s;
        row.date = u"2012-1-1"_s;
        db::Transaction transaction(conn());
        AppendStockJournalRow(conn(), row);
        transaction.commit();
    }

    // The year-end of January 2013 on that connection.
    QHash<qint64, QString> carryForward(db::Connection& connection,
                                        const std::function<void()>& progress = {})
    {
        CPostingContext context = StationContext(connection, m_folder.path());
        context.now = QDateTime(QDate(2013, 1, 5), QTime(9, 0));
        return CarryStockForward(context, progress);
    }

    // A cash sale of one piece on that connection, dated in May 2012: its refusal, "" when saved.
    QString sellOne(db::Connection& connection)
    {
        const CPostingContext context = StationContext(connection, m_folder.path());
        CSalesSaver saver(context);
        CSalesDocument doc = StationSale(context, false, 1);
        doc.docKey = QString::number(saver.Reserve(doc.docType, context.warehouseCode));
        doc.lines = {StationSaleLine(context, m_product, 1, 5, false)};
        doc.lines[0][salesline::kDate] = doc.date; // as the line form dates it
        doc.total = 5;
        const CSalesSaveResult result = saver.Save(doc, [](const QString&) { return true; });
        return result.saved ? QString() : u"not saved: "_s + result.report.Texts().join(u'|');
    }

    double rowsSum()
    {
        return scalar(u"SELECT SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE -数量 END) FROM "
                      "出入库明细 WHERE 产品编码=%1"_s.arg(m_product))
            .toDouble();
    }
    double warehouseQty()
    {
        return scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(m_product)).toDouble();
    }

    // Waits until the other thread waits for the books' lock: on the server until a session waits
    // for a lock; the file has no such view, so a moment there (what follows holds either way).
    bool waitingForTheBooks()
    {
        if (!m_schema) {
            QThread::msleep(200);
            return true;
        }
        for (int i = 0; i < 400; ++i) {
            if (PgTestSchema::LockWaiters(conn(), true) > 0)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    qint64 m_product = 0;
};

TEST_P(YearEndRaceTest, SaleRacingTheYearEndIsCarriedOrComesAfter)
{
    if (!ready())
        return;
    auto seller = other();
    auto closer = other();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay(0, 4000); // microseconds
    constexpr int kRounds = 40;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each starts after a moment of its own; the year-end also pauses after its sum, before
        // it deletes, as a busy server may.
        const int sellerDelay = delay(random), closerDelay = delay(random),
                  closerPause = delay(random);
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        QString refusal, yearEndError;
        std::thread sale([&] {
            started.wait();
            std::this_thread::sleep_for(std::chrono::microseconds(sellerDelay));
            try {
                refusal = sellOne(*seller);
            } catch (const db::DbError& e) {
                refusal = e.description();
            }
        });
        std::thread yearEnd([&] {
            started.wait();
            std::this_thread::sleep_for(std::chrono::microseconds(closerDelay));
            try {
                bool summed = false;
                carryForward(*closer, [&] {
                    if (!std::exchange(summed, true))
                        std::this_thread::sleep_for(std::chrono::microseconds(closerPause));
                });
            } catch (const db::DbError& e) {
                yearEndError = e.description();
            }
        });
        go.set_value();
        sale.join();
        yearEnd.join();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        ASSERT_TRUE(yearEndError.isEmpty()) << yearEndError.toStdString();
        ASSERT_EQ(warehouseQty(), kStationOpeningStock - round);
        ASSERT_EQ(rowsSum(), warehouseQty()) << "a sale's row was lost to the year-end";
        // The sale whole or gone with the year-end: never lines without their header.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 l WHERE NOT EXISTS (SELECT 1 FROM 销货单 "
                         "h WHERE h.销货单编码=l.销货单编码)"_s)
                      .toInt(),
                  0);
        EXPECT_LE(
            scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_product)).toInt(),
            2); // the opening, and a sale that came after it
    }
}

// A save that moves stock and stays open until it is let go: one 出库 row of the product, dated in
// the old year, and 仓库数 down by one.
class CHeldStockOut : public CSavePhases
{
public:
    CHeldStockOut(db::Connection& connection, qint64 product, std::shared_future<void> release)
        : m_connection(connection), m_product(product), m_release(std::move(release))
    {
    }
    CBooks Books() const override { return CBooks::Moved; }
    void Check(CReport&) override {}
    bool Ask(const AskFn&, CReport&) override { return true; }
    void Write(CReport&) override
    {
        CStockJournalRow row;
        row.productCode = m_product;
        row.warehouseName = u"仓库一"_s;
        row.warehouseCode = u"001"_s;
        row.quantity = 1;
        row.reason = u"出库"_s;
        row.direction = u"出库"_s;
        row.date = u"2012-5-3"_s;
        AppendStockJournalRow(m_connection, row);
        m_connection.execute(u"UPDATE 产品 SET 仓库数=仓库数-1, 库存数=库存数-1 WHERE 产品编码=?"_s,
                             {m_product});
        written.set_value();
        m_release.wait();
    }

    std::promise<void> written;

private:
    db::Connection& m_connection;
    qint64 m_product;
    std::shared_future<void> m_release;
};

TEST_P(YearEndRaceTest, YearEndWaitsForAnOpenSaveAndCarriesIt)
{
    if (!ready())
        return;
    auto seller = other();
    auto closer = other();
    std::promise<void> release;
    CHeldStockOut save(*seller, m_product, release.get_future().share());
    std::future<void> written = save.written.get_future();
    CSaveResult saved;
    std::thread sale([&] { saved = RunSave(*seller, save, {}); });
    written.wait();

    std::atomic<bool> carried{false};
    QHash<qint64, QString> openings;
    QString yearEndError;
    std::thread yearEnd([&] {
        try {
            openings = carryForward(*closer);
        } catch (const db::DbError& e) {
            yearEndError = e.description();
        }
        carried = true;
    });
    EXPECT_TRUE(waitingForTheBooks());
    EXPECT_FALSE(carried) << "the year-end went on while a save was open";
    release.set_value();
    sale.join();
    yearEnd.join();

    EXPECT_TRUE(saved.saved) << saved.report.Texts().join(u'|').toStdString();
    ASSERT_TRUE(yearEndError.isEmpty()) << yearEndError.toStdString();
    EXPECT_EQ(openings.value(m_product), QString::number(kStationOpeningStock - 1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_product)).toInt(),
              1);
    EXPECT_EQ(rowsSum(), warehouseQty());
}

TEST_P(YearEndRaceTest, SaleStartedDuringTheYearEndComesAfterIt)
{
    if (!ready())
        return;
    auto seller = other();
    auto closer = other();
    std::promise<void> inside, release;
    std::shared_future<void> letGo = release.get_future().share();
    bool first = true;
    QHash<qint64, QString> openings;
    std::thread yearEnd([&] {
        openings = carryForward(*closer, [&] {
            if (!std::exchange(first, false)) // held before its first product
                return;
            inside.set_value();
            letGo.wait();
        });
    });
    inside.get_future().wait();

    std::atomic<bool> sold{false};
    QString refusal;
    std::thread sale([&] {
        refusal = sellOne(*seller);
        sold = true;
    });
    EXPECT_TRUE(waitingForTheBooks());
    EXPECT_FALSE(sold) << "a sale went on while the year-end was open";
    release.set_value();
    yearEnd.join();
    sale.join();

    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    EXPECT_EQ(openings.value(m_product), QString::number(kStationOpeningStock));
    // The sale's own row, dated in the old year, stays beside the opening.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_product)).toInt(),
              2);
    EXPECT_EQ(rowsSum(), kStationOpeningStock - 1);
    EXPECT_EQ(rowsSum(), warehouseQty());
}

// The books' lock orders the saves with the year-end only: two saves that move stock hold it at
// once. (The file lets one save at a time write anyway.)
TEST_P(YearEndRaceTest, SavesDoNotWaitForEachOtherOnTheBooks)
{
    if (!ready())
        return;
    if (!m_schema)
        GTEST_SKIP() << "the file database lets one save at a time write";
    auto first = other();
    auto second = other();
    std::optional<CSaveTransaction> open;
    open.emplace(*first, CBooks::Moved);
    std::atomic<bool> done{false};
    QString error;
    std::thread save([&] {
        try {
            CSaveTransaction transaction(*second, CBooks::Moved);
            AppendOperationLog(*second, QDateTime(QDate(2012, 5, 3), QTime(9, 0)), u"张三"_s,
                               u"销售"_s, u"保存"_s);
            transaction.commit();
        } catch (const db::DbError& e) {
            error = e.description();
        }
        done = true;
    });
    for (int i = 0; i < 200 && !done; ++i)
        QThread::msleep(25);
    const bool waited = !done;
    open.reset(); // lets a save that waited go on, so that the thread ends either way
    save.join();
    EXPECT_FALSE(waited) << "a save waited for another save's books' lock";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, YearEndRaceTest, allEngines(), EngineParamName());

} // namespace
