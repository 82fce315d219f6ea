/*
 * Races the year-end's carry-forward, and the emptying of the data, against the program's own
 * writes, each side on a database connection and thread of its own. The fixture gives one product
 * an opening row, so that its movement rows, 入库 plus and 出库 minus, add up to 仓库数; the races check
 * that this still holds once both sides have ended. Where the order matters, promises hold one
 * side inside its open transaction until the other is seen waiting, then let it go. The writers
 * stand in one table, which the last race runs through and which a scan of the program's source is
 * compared with, so that a writer added there without a race fails a test.
 */
#include "DbFixture.h"
#include "StationShop.h"

#include "core/DataClearing.h"
#include "core/MervantaApp.h"
#include "core/OperationLog.h"
#include "core/Rights.h"
#include "documents/rules/CreditSettlement.h"
#include "documents/rules/DocumentLayout.h"
#include "documents/rules/LineCorrections.h"
#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "documents/rules/TradeLists.h"
#include "inventory/rules/CompositeStock.h"
#include "inventory/rules/InventoryList.h"
#include "inventory/rules/StockMovements.h"
#include "inventory/rules/StockStatistics.h"
#include "inventory/rules/YearEndStock.h"
#include "masterdata/rules/CatalogSaver.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/db/Backend.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"
#include "production/rules/PurchaseNeeds.h"
#include "purchasing/rules/TradeHistory.h"
#include "queries/rules/QueryTool.h"
#include "sales/rules/SalesPosting.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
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
    // Opens the shop on the fixture's own connection and leaves one product whose movement rows
    // and 仓库数 agree. The later checks compare those two figures, so without this row they would
    // differ before a race had begun.
    void SetUp() override
    {
        DbTest::SetUp();
        // A plain return here does not keep gtest from running the test's body, which is why each
        // test asks ready() again before it touches the database.
        if (!ready())
            return;
        OpenStationShop(conn());
        // The lowest code in the table. The last race and its composite-stock writer reach the
        // shop's other products as this code plus 1, plus 2 and so on.
        m_product = scalar(u"SELECT MIN(产品编码) FROM 产品"_s).toLongLong();
        // The opening stock as a row, so that the rows add up to 仓库数 from the start.
        CStockJournalRow row;
        row.productCode = m_product;
        row.name = u"品1"_s;
        row.unit = u"件"_s;
        row.warehouseName = u"仓库一"_s;
        row.warehouseCode = u"001"_s;
        // Has to be the same figure as the 仓库数 the shop starts with; the expected values below are
        // all counted down from it.
        row.quantity = kStationOpeningStock;
        row.reason = u"期初"_s;
        row.direction = u"入库"_s;
        // Lies in 2012, so a year-end run in January 2013 finds this row in the year it closes.
        row.date = u"2012-1-1"_s;
        // Committed before the test's body starts, as the races work on other connections, which
        // cannot see an uncommitted row.
        db::Transaction transaction(conn());
        AppendStockJournalRow(conn(), row);
        transaction.commit();
    }

    // The year-end of January 2013 on that connection.
    QHash<qint64, QString> carryForward(db::Connection& connection,
                                        const std::function<void()>& progress = {})
    {
        // The year to close follows from the context's clock, not the machine's, so the result
        // does not depend on the day the test runs. The connection is the caller's, which lets a
        // test run this on a thread of its own.
        CPostingContext context = StationContext(connection, m_folder.path());
        context.now = QDateTime(QDate(2013, 1, 5), QTime(9, 0));
        // The year-end calls progress from inside its own work, while its transaction is open. The
        // tests use the first such call as the place to pause or to hold it.
        return CarryStockForward(context, progress);
    }

    // A cash sale of one piece on that connection, dated in May 2012: its refusal, "" when saved.
    QString sellOne(db::Connection& connection)
    {
        // Builds the sale the way a workstation does: reserve a number, fill in the lines, save. A
        // refusal comes back as text, while a database error is thrown on to the calling thread.
        const CPostingContext context = StationContext(connection, m_folder.path());
        CSalesSaver saver(context);
        CSalesDocument doc = StationSale(context, false, 1);
        // Reserve comes before Save, since the document has to carry its number when it is saved.
        doc.docKey = QString::number(saver.Reserve(doc.docType, context.warehouseCode));
        doc.lines = {StationSaleLine(context, m_product, 1, 5, false)};
        doc.lines[0][salesline::kDate] = doc.date; // as the line form dates it
        // One piece at 5, so the total must be 5 as well.
        doc.total = 5;
        // Answers yes to whatever the save asks, so that the thread never stops for a person.
        const CSalesSaveResult result = saver.Save(doc, [](const QString&) { return true; });
        // The prefix keeps the answer from being empty when a refused save reports no text: the
        // callers take "" to mean saved.
        return result.saved ? QString() : u"not saved: "_s + result.report.Texts().join(u'|');
    }

    double rowsSum()
    {
        // Adds 入库 rows and subtracts all others. An opening of N and one 出库 row of 1 give N - 1,
        // which is what 仓库数 should show after one sale.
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
        // Without a schema the test runs on the file database. The 200 ms give the other thread
        // time to reach the lock, and true is returned without proof, so there only the caller's
        // check that nothing went through carries weight.
        if (!m_schema) {
            QThread::msleep(200);
            return true;
        }
        // Asks up to 400 times, 25 ms apart, so it gives up after about 10 seconds and returns
        // false instead of hanging. The question goes over the fixture's connection, which takes
        // no part in the race.
        for (int i = 0; i < 400; ++i) {
            if (PgTestSchema::LockWaiters(conn(), true) > 0)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    // The product the tests sell and check; stays 0 when the database was not ready.
    qint64 m_product = 0;
};

TEST_P(YearEndRaceTest, SaleRacingTheYearEndIsCarriedOrComesAfter)
{
    if (!ready())
        return;
    // Two connections besides the fixture's, one for each thread, so that the two transactions
    // meet in the database as those of two workstations would.
    auto seller = other();
    auto closer = other();
    // The fixed seed gives the same row of delays on every run. How the threads interleave within
    // them is still up to the machine.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay(0, 4000); // microseconds
    // The rounds share one database, and each sells one more piece: after round 3 the stock is the
    // opening less 3, after the last one the opening less 40.
    constexpr int kRounds = 40;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each starts after a moment of its own; the year-end also pauses after its sum, before
        // it deletes, as a busy server may.
        const int sellerDelay = delay(random), closerDelay = delay(random),
                  closerPause = delay(random);
        std::promise<void> go;
        // Shared, because both threads wait for the same signal and a plain future can be waited
        // out by one holder only.
        std::shared_future<void> started = go.get_future().share();
        QString refusal, yearEndError;
        // The error is caught inside the thread, since an exception that leaves a std::thread's
        // function ends the whole program. The text is kept for the check after the join.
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
                    // exchange gives back the old value: false on the first call, which pauses,
                    // and true on the later ones, which go straight through. The pause thus falls
                    // once, between sum and delete.
                    if (!std::exchange(summed, true))
                        std::this_thread::sleep_for(std::chrono::microseconds(closerPause));
                });
            } catch (const db::DbError& e) {
                yearEndError = e.description();
            }
        });
        // Releases both threads together, so that their order comes from the random delays and not
        // from which thread was created first.
        go.set_value();
        // Both threads are joined before anything is checked. They write plain strings, which may
        // be read only once they have ended, and a failing ASSERT returns at once, which must not
        // happen with a thread still running.
        sale.join();
        yearEnd.join();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        ASSERT_TRUE(yearEndError.isEmpty()) << yearEndError.toStdString();
        // The year-end rewrites movement rows but must leave 仓库数 alone, so only the sales made so
        // far may have lowered it.
        ASSERT_EQ(warehouseQty(), kStationOpeningStock - round);
        // Catches a sale's row that was deleted without having been summed: 仓库数 would be down by
        // the sale, while the rows would still add up to one piece more.
        ASSERT_EQ(rowsSum(), warehouseQty()) << "a sale's row was lost to the year-end";
        // The sale whole or gone with the year-end: never lines without their header.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 l WHERE NOT EXISTS (SELECT 1 FROM 销货单 "
                         "h WHERE h.销货单编码=l.销货单编码)"_s)
                      .toInt(),
                  0);
        // A row left beside the opening in one round is carried by the year-end of the next. A
        // count that grows with the rounds would mean that old rows are not being carried.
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
    // Takes the release as a shared future by value, so that the test keeps only the promise and
    // decides when Write may return.
    CHeldStockOut(db::Connection& connection, qint64 product, std::shared_future<void> release)
        : m_connection(connection), m_product(product), m_release(std::move(release))
    {
    }
    // Tells the runner that this save moves the books, so its transaction is ordered with the
    // year-end. Without it the test would have nothing for the year-end to wait for.
    CBooks Books() const override { return CBooks::Moved; }
    void Check(CReport&) override {}
    bool Ask(const AskFn&, CReport&) override { return true; }
    // Runs inside the runner's transaction. It makes both halves of a stock movement, signals that
    // they are written, and then blocks, so the runner cannot commit until the test lets it.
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
        // Goes together with the row above: a row of 1 out without this update, or the update
        // alone, would leave the rows' sum and 仓库数 one piece apart.
        m_connection.execute(u"UPDATE 产品 SET 仓库数=仓库数-1, 库存数=库存数-1 WHERE 产品编码=?"_s,
                             {m_product});
        // Signalled only after both writes, so the test knows that they are made and still
        // uncommitted. A promise takes one value, so each object serves a single Write.
        written.set_value();
        m_release.wait();
    }

    // Public so that the test can take the future from it before it starts the thread.
    std::promise<void> written;

private:
    // Only referred to: the connection has to outlive the save, and here the test holds it until
    // both threads have been joined.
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
    // Taken before the thread starts, so that the object is not touched from two threads at once
    // while the save runs.
    std::future<void> written = save.written.get_future();
    CSaveResult saved;
    // No asking function is handed over, as this save's Ask answers true without calling one.
    std::thread sale([&] { saved = RunSave(*seller, save, {}); });
    // The year-end may start only once the sale's row exists and its transaction is open;
    // otherwise the two could run one after the other and the test would prove nothing.
    written.wait();

    // Atomic because the test reads it while the year-end's thread is still running. The openings
    // and the error text are plain and are read only after the join.
    std::atomic<bool> carried{false};
    QHash<qint64, QString> openings;
    QString yearEndError;
    std::thread yearEnd([&] {
        try {
            openings = carryForward(*closer);
        } catch (const db::DbError& e) {
            yearEndError = e.description();
        }
        // Set after an error too, so a year-end that fails at once instead of waiting also shows
        // up in the check below.
        carried = true;
    });
    // An EXPECT and not an ASSERT: returning here would leave both threads unjoined, and the sale
    // blocked for good on its release.
    EXPECT_TRUE(waitingForTheBooks());
    EXPECT_FALSE(carried) << "the year-end went on while a save was open";
    // Now the sale commits and the year-end gets its turn, so the sum it takes has to include the
    // sale's row.
    release.set_value();
    sale.join();
    yearEnd.join();

    EXPECT_TRUE(saved.saved) << saved.report.Texts().join(u'|').toStdString();
    ASSERT_TRUE(yearEndError.isEmpty()) << yearEndError.toStdString();
    // With an opening of N and one piece sold, the sum is N - 1. A result of N would mean that the
    // year-end had summed without waiting for the sale.
    EXPECT_EQ(openings.value(m_product), QString::number(kStationOpeningStock - 1));
    // The old opening and the sale's row are both replaced by the one new opening row, so exactly
    // one is left.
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
    // Two signals in opposite directions: inside tells the test that the year-end is in its
    // transaction, release lets the year-end go on.
    std::promise<void> inside, release;
    std::shared_future<void> letGo = release.get_future().share();
    bool first = true;
    QHash<qint64, QString> openings;
    std::thread yearEnd([&] {
        openings = carryForward(*closer, [&] {
            // The first call finds true and goes on to hold; the later ones find false and return.
            // Without this a second call would set the same promise again, which throws.
            if (!std::exchange(first, false)) // held before its first product
                return;
            inside.set_value();
            letGo.wait();
        });
    });
    // Ensures that the year-end is inside before the sale is started, so that the order under test
    // is fixed and not a matter of luck.
    inside.get_future().wait();

    std::atomic<bool> sold{false};
    QString refusal;
    std::thread sale([&] {
        refusal = sellOne(*seller);
        sold = true;
    });
    // Checked before the release, and without leaving the test on failure, since both threads
    // still have to be let go and joined.
    EXPECT_TRUE(waitingForTheBooks());
    EXPECT_FALSE(sold) << "a sale went on while the year-end was open";
    release.set_value();
    yearEnd.join();
    sale.join();

    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    // The sale had no part in the sum, so the opening is the full N here, where the test above
    // expects N - 1.
    EXPECT_EQ(openings.value(m_product), QString::number(kStationOpeningStock));
    // The sale's own row, dated in the old year, stays beside the opening.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_product)).toInt(),
              2);
    // N from the opening, less 1 from the sale's own row.
    EXPECT_EQ(rowsSum(), kStationOpeningStock - 1);
    EXPECT_EQ(rowsSum(), warehouseQty());
}

// The books' lock orders the saves with the year-end only: two saves that move stock hold it at
// once. (The file lets one save at a time write anyway.)
TEST_P(YearEndRaceTest, SavesDoNotWaitForEachOtherOnTheBooks)
{
    if (!ready())
        return;
    // The server's case only. On the file the second save would wait for the first whatever the
    // books' lock did, and the test would fail for a reason it does not mean.
    if (!m_schema)
        GTEST_SKIP() << "the file database lets one save at a time write";
    auto first = other();
    auto second = other();
    // An optional, so that the transaction can be ended by reset() at a chosen point and not only
    // at the end of the test.
    std::optional<CSaveTransaction> open;
    open.emplace(*first, CBooks::Moved);
    std::atomic<bool> done{false};
    QString error;
    // The second save takes the books as Moved, like the one already open, writes a single log
    // entry and commits. The test itself writes nothing in the open one, so no changed row stands
    // between the two.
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
    // Up to 200 looks, 25 ms apart, so about 5 seconds at the most; a save that does not wait ends
    // the loop early.
    for (int i = 0; i < 200 && !done; ++i)
        QThread::msleep(25);
    // Kept before the reset below: once the first transaction is gone, a save that had waited
    // finishes too, and done would no longer tell the two cases apart.
    const bool waited = !done;
    open.reset(); // lets a save that waited go on, so that the thread ends either way
    save.join();
    EXPECT_FALSE(waited) << "a save waited for another save's books' lock";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// ---- every writer of the books against the year-end and 清空数据

// A write of the books as a clerk's window calls it, on a workstation of its own: setUp is
// committed before the race; write returns what the clerk is told ("" when nothing).
struct CBooksWriter
{
    // Has to be spelled exactly as WritersInTheSource finds it, as the two lists are compared by
    // name.
    QString name; // the function or save that names CBooks::Moved where it opens its transaction
    // May be left empty, and the race then skips it. It runs on the fixture's connection, before
    // the books are held.
    std::function<void(db::Connection&, qint64 product)> setUp;
    // Runs on the writer's own thread and connection. It may throw as well as return a text: the
    // race turns both a database error and a refusal into text.
    std::function<QString(const CPostingContext&, qint64 product)> write;
};

// Gives "" for a report without texts, so an empty answer means that the clerk was told nothing.
QString told(const CReport& report)
{
    return report.Texts().join(u'|');
}

// The last row a table holds.
qint64 lastKey(db::Connection& c, const QString& table, const QString& key)
{
    // How a write finds the row that its setUp has just left, relying on new rows getting the
    // highest key. The names are put into the statement as text, so they must be fixed names, as
    // they are here.
    return scalarOf(c, u"SELECT MAX(%1) FROM %2"_s.arg(key, table)).toLongLong();
}

// A saved sale of pieces of product (one unless said), in cash or on credit.
void saveSale(db::Connection& c, qint64 product, bool credit, int pieces = 1)
{
    // Used by the setUp steps, so it runs on their connection and commits the sale before the race
    // begins.
    const CPostingContext context = StationContext(c, QString());
    CSalesSaver saver(context);
    CSalesDocument doc = StationSale(context, credit, 1);
    doc.docKey = QString::number(saver.Reserve(doc.docType, context.warehouseCode));
    doc.lines = {StationSaleLine(context, product, pieces, 5, credit)};
    // The lines are priced at 5 each: two pieces make 10.
    doc.total = 5 * pieces;
    // A failing ASSERT leaves only this function, not its caller; it needs a function returning
    // void.
    ASSERT_TRUE(saver.Save(doc, [](const QString&) { return true; }).saved);
}

// Lets the writers' saves go through without a person to answer their questions.
const AskFn kYes = [](const QString&) { return true; };

// A list as its window shows it: the row number, then every field's text; what it remembered.
struct CShownList
{
    // Runs the list's statement once and keeps both the texts, which a writer then edits, and the
    // records as they were read, which the save gets along with them.
    CShownList(db::Connection& c, const db::BoundStatement& list)
    {
        db::Recordset rs(c, list.sql, list.values);
        for (int f = 0; f < rs.fieldCount(); ++f)
            fields << rs.fieldInfo(f).name;
        // Counts from 1, as the number is a cell of the row and not an index into rows.
        for (int r = 1; !rs.isEOF(); rs.moveNext(), ++r) {
            QStringList row{QString::number(r)};
            for (int f = 0; f < rs.fieldCount(); ++f)
                row << fieldtext::FieldText(rs, f);
            // Called while this record is the current one, before moveNext, so that the remembered
            // records stand in the same order as the rows.
            filled.Remember(rs);
            rows.append(row);
        }
    }
    // One more than the field's index, because cell 0 holds the row number: the first field is at
    // 1. An unknown name gives -1 + 1 = 0, the row number's own cell, so the name has to be one of
    // the list's fields.
    int column(const QString& field) const { return int(fields.indexOf(field)) + 1; }

    QStringList fields;
    GridRows rows;
    CFilledRecords filled;
};

// The writers the race runs: each, as its window calls it, on the rows its setUp leaves.
QVector<CBooksWriter> BooksWriters()
{
    // The order counts in one place: DeleteProduct takes the highest product code and so relies on
    // AddProduct standing right before it. The other writes look for rows that the shop or their
    // own setUp provides.
    return {
        {u"CSaleSave"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CSalesSaver saver(ctx);
             CSalesDocument doc = StationSale(ctx, false, 1);
             doc.docKey = QString::number(saver.Reserve(doc.docType, ctx.warehouseCode));
             doc.lines = {StationSaleLine(ctx, product, 1, 5, false)};
             doc.total = 5;
             return told(saver.Save(doc, kYes).report);
         }},
        {u"CPurchaseSavePhases"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CPurchaseSaver saver(ctx);
             CPurchaseDocument doc = StationReceipt(1);
             doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
             // Two pieces at 3, which makes the total of 6 below.
             doc.lines = {StationReceiptLine(ctx, product, 2, 3)};
             doc.total = 6;
             return told(saver.Save(doc, kYes).report);
         }},
        {u"CStockSlipSavePhases"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CStockSlipSaver saver(ctx);
             CStockSlip slip = StationSlip(CStockSlip::Out, 1);
             slip.slipKey = QString::number(saver.Reserve(slip.mode));
             slip.lines = {StationSlipLine(slip.mode, product, 1)};
             return told(saver.Save(slip, kYes).report);
         }},
        {u"CCashLedgerPostings::Run"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             return told(CCashLedgerPostings(ctx).AddEntry(StationLedgerEntry(true, 7)));
         }},
        {u"CSettleSave"_s, [](db::Connection& c, qint64 product) { saveSale(c, product, true); },
         [](const CPostingContext& ctx, qint64) {
             // The credit sale that setUp saved, found as the highest 销货单编码 because no key is
             // handed from setUp to write.
             const qint64 sale = lastKey(ctx.Db(), u"销货单"_s, u"销货单编码"_s);
             return told(SettleDocument(ctx, {CDocumentMode::Sales, sale, false, {}}, kYes).report);
         }},
        {u"ReturnTradeLine"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, false); },
         [](const CPostingContext& ctx, qint64) {
             const qint64 line = lastKey(ctx.Db(), u"销货明细"_s, u"序号"_s);
             return told(ReturnLine(ctx, {CDocumentMode::Sales, 0, line, false, std::nullopt}, kYes)
                             .report);
         }},
        {u"ApproveSaleLines"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, true); },
         [](const CPostingContext& ctx, qint64) {
             // A copy, since the context handed in is const; it differs only in the right this
             // approval is given with.
             CPostingContext clerk = ctx;
             clerk.rights = RIGHT_FINANCE;
             return told(ApproveSaleLines(clerk, lastKey(ctx.Db(), u"销货单"_s, u"销货单编码"_s)));
         }},
        // The stock-movement list: a movement's quantity corrected from 3 to 5, and 保存.
        {u"SaveMovementRows"_s,
         [](db::Connection& c, qint64 product) {
             // Ten in and three out: the rows grow by 7, and the update after them raises the
             // stock by the same 7, so the two agree before the race.
             addMovement(c, product, u"2012-06-01"_s, 10, u"入库"_s,
                         {{u"仓库名称"_s, u"仓库一"_s}});
             addMovement(c, product, u"2012-06-02"_s, 3, u"出库"_s, {{u"仓库名称"_s, u"仓库一"_s}});
             c.execute(u"UPDATE 产品 SET 仓库数=仓库数+7, 库存数=库存数+7 WHERE 产品编码=?"_s,
                       {product});
         },
         [](const CPostingContext& ctx, qint64 product) {
             const db::BoundStatement list = ProductMovementsQuery(product);
             CShownList shown(ctx.Db(), list);
             // Looks for the movement by its shown text and changes every row that reads 3. Only
             // the cell is changed; the remembered records keep the 3 they were read with.
             for (QStringList& row : shown.rows) {
                 if (row.value(shown.column(u"数量"_s)) == u"3"_s)
                     row[shown.column(u"数量"_s)] = u"5"_s;
             }
             CReport report;
             SaveMovementRows(ctx, list, shown.rows, shown.filled, report);
             return told(report);
         }},
        // The inventory list: a product's 备注 changed, and 保存.
        {u"SaveInventoryRows"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             const db::BoundStatement list{u"SELECT * FROM 产品 WHERE 产品编码=?"_s, {product}};
             CShownList shown(ctx.Db(), list);
             // A remark, not a quantity: the list's save is ordered with the year-end whichever of
             // its fields was changed.
             shown.rows[0][shown.column(u"备注"_s)] = u"盘点"_s;
             CReport report;
             SaveInventoryRows(ctx, list, shown.rows, shown.filled, report);
             return told(report);
         }},
        {u"DeleteMovement"_s,
         [](db::Connection& c, qint64 product) {
             // Four in by a row and four more on the stock counts, so that the rows and 仓库数 agree
             // both before the deletion and after it.
             addMovement(c, product, u"2012-06-03"_s, 4, u"入库"_s);
             c.execute(u"UPDATE 产品 SET 仓库数=仓库数+4, 库存数=库存数+4 WHERE 产品编码=?"_s,
                       {product});
         },
         [](const CPostingContext& ctx, qint64) {
             const qint64 key = lastKey(ctx.Db(), u"出入库明细"_s, u"序号"_s);
             DeleteMovement(ctx.Db(), QString::number(key));
             return QString();
         }},
        {u"RecomputeRunningBalance"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             RecomputeRunningBalance(ctx.Db(), product, false);
             return QString();
         }},
        {u"Reconcile"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             // Read before the call, so while the year-end is still holding the books; both
             // figures handed over are this one number.
             const double shown =
                 scalarOf(ctx.Db(), u"SELECT 仓库数 FROM 产品 WHERE 产品编码=?"_s, {product})
                     .toDouble();
             ReconcileWarehouseQty(ctx.Db(), product, shown, shown);
             return QString();
         }},
        {u"TakeStock"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CQueryProduct shown;
             shown.code = product;
             shown.name = u"品1"_s;
             shown.warehouseCode = u"001"_s;
             shown.warehouseQty =
                 scalarOf(ctx.Db(), u"SELECT 仓库数 FROM 产品 WHERE 产品编码=?"_s, {product})
                     .toDouble();
             return told(TakeStock(ctx, shown));
         }},
        {u"RestoreMarkedStock"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             RestoreMarkedStock(ctx.Db(), u"修改了库存数"_s);
             return QString();
         }},
        {u"ReserveDocumentRow"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             CDocumentReservation header;
             header.table = u"出入库单"_s;
             header.keyColumn = u"出入库单编码"_s;
             header.columns = {{u"日期"_s, ctx.now.date()}};
             ReserveDocumentRow(ctx.Db(), header);
             return QString();
         }},
        {u"CCatalogSaver::AddProduct"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             CProductFields fields;
             fields.category = u"仓库一家具"_s;
             fields.name = u"新品"_s;
             fields.warehouseCode = u"001"_s;
             CCatalogSaver(ctx.Db()).AddProduct(fields, u"1"_s);
             return QString();
         }},
        {u"CCatalogSaver::DeleteProduct"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             // The product that the entry before this one has added, as long as nothing with a
             // higher code came in between.
             const qint64 added = lastKey(ctx.Db(), u"产品"_s, u"产品编码"_s);
             CCatalogSaver(ctx.Db()).DeleteProduct(QString::number(added));
             return QString();
         }},
        {u"ComputePartnerBalances"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             GridRows rows;
             ComputePartnerBalances(ctx.Db(), u"客户"_s, u"2000-1-1"_s, u"2099-12-31"_s, rows, {});
             return QString();
         }},
        {u"DeleteCashLine"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, false); },
         [](const CPostingContext& ctx, qint64) {
             return told(
                 DeleteCashLine(ctx, u"销货明细"_s, lastKey(ctx.Db(), u"销货明细"_s, u"序号"_s)));
         }},
        // The query tool: an operator's statement, and a row of its grid changed and written back.
        {u"CUserStatement::Run"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CUserStatement statement(
                 ctx, u"UPDATE 产品 SET 备注='盘' WHERE 产品编码=%1"_s.arg(product), false);
             statement.Run();
             return QString();
         }},
        {u"WriteTableRows"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             // The grid's columns with the row number at 0, so cell 2 in the edit is 备注. The shown
             // values leave the row number out and begin with 产品编码.
             const QVector<CQueryColumn> columns = {{u"行"_s}, {u"产品编码"_s}, {u"备注"_s}};
             CQueryRowEdit edit;
             edit.row = 1;
             edit.shown = {product, scalarOf(ctx.Db(), u"SELECT 备注 FROM 产品 WHERE 产品编码=?"_s,
                                             {product})};
             edit.cells = {{2, u"改"_s}};
             return told(WriteTableRows(ctx.Db(), u"产品"_s, columns, {edit}).report);
         }},
        {u"ReturnPartOfSaleLine"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, false, 2); },
         [](const CPostingContext& ctx, qint64) {
             // The sale in setUp is of two pieces and one comes back, so the line stays with a
             // piece on it, unlike in ReturnTradeLine, where the sale was of one.
             const qint64 line = lastKey(ctx.Db(), u"销货明细"_s, u"序号"_s);
             return told(
                 ReturnLine(ctx, {CDocumentMode::Sales, 0, line, true, u"1"_s}, kYes).report);
         }},
        {u"ChangeLinePrice"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, true); },
         [](const CPostingContext& ctx, qint64) {
             CPostingContext clerk = ctx;
             clerk.rights = RIGHT_FINANCE;
             return told(ChangeLinePrice(clerk, lastKey(ctx.Db(), u"销货单"_s, u"销货单编码"_s),
                                         lastKey(ctx.Db(), u"销货明细"_s, u"序号"_s), u"6"_s)
                             .report);
         }},
        {u"DeleteOrderLine"_s,
         [](db::Connection& c, qint64 product) {
             // The order's key, which the line added next needs in order to belong to it.
             const qint64 order = addRow(c, u"采购单"_s, {{u"日期"_s, u"2012-05-01"_s}});
             addRow(c, u"采购明细"_s, {{u"采购单编码"_s, order}, {u"产品编码"_s, product}});
         },
         [](const CPostingContext& ctx, qint64) {
             return told(DeleteOrderLine(ctx, lastKey(ctx.Db(), u"采购单"_s, u"采购单编码"_s),
                                         lastKey(ctx.Db(), u"采购明细"_s, u"序号"_s))
                             .report);
         }},
        {u"SavePurchaseOrder"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             // As wide as the purchase grid, with every cell empty except the three set below.
             QStringList row(purchasecol::Count);
             row[purchasecol::Code] = QString::number(product);
             row[purchasecol::Supplier] = u"供应商甲"_s;
             row[purchasecol::Warehouse] = u"001"_s;
             QVector<QStringList> rows{row};
             CReport report;
             SavePurchaseOrder(ctx, rows, report);
             return told(report);
         }},
        {u"GeneratePurchasePlan"_s,
         {},
         [](const CPostingContext& ctx, qint64) {
             CReport report;
             GeneratePurchasePlan(ctx, {}, report, {});
             return told(report);
         }},
        {u"RunStockStatistics"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CStatisticsRun run;
             run.context = ctx;
             run.rows = {{QString::number(product), QString()}};
             run.from = u"2012-1-1"_s;
             run.to = u"2012-12-31"_s;
             CReport report;
             RunStockStatistics(run, report);
             return told(report);
         }},
        // The catalogue: 存盘 of a changed 零售价, the product form's 修改, and 清空 of a list.
        {u"CCatalogSaver::SaveRows"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CCatalogSaver saver(ctx.Db());
             QStringList row = saver.ReadRow(QString::number(product));
             // Has to come before the price is changed, so that what the saver remembers is the
             // row as loaded and the edit stands out against it.
             saver.RememberLoaded(row);
             row[saver.Position(u"零售价"_s)] = u"321"_s;
             QVector<QStringList> rows{row};
             saver.SaveRows(rows);
             return QString();
         }},
        {u"CCatalogSaver::ChangeProduct"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CCatalogSaver saver(ctx.Db());
             const QStringList shown = saver.ReadRow(QString::number(product));
             // The cells are taken back from the row as read, so the price is the only thing this
             // change means to alter and the quantities go back as they were shown.
             auto cell = [&](const QString& name) {
                 return shown.value(saver.Position(name)).trimmed();
             };
             CProductFields fields;
             fields.category = cell(u"产品类别"_s);
             fields.name = cell(u"产品名称"_s);
             fields.unit = cell(u"单位"_s);
             fields.retailPrice = u"123"_s;
             fields.shopQty = cell(u"门店数"_s);
             fields.warehouseQty = cell(u"仓库数"_s);
             fields.warehouseCode = cell(u"仓库代号"_s);
             saver.ChangeProduct(shown, fields);
             return QString();
         }},
        {u"CCatalogSaver::DeleteListed"_s,
         [](db::Connection& c, qint64) {
             // A product of its own name, which the list below selects by, so the deletion does
             // not touch the products the other writers use.
             addProduct(c, {{u"产品名称"_s, u"清空品"_s}, {u"仓库代号"_s, u"001"_s}});
         },
         [](const CPostingContext& ctx, qint64) {
             CCatalogSaver(ctx.Db()).DeleteListed(
                 {u"SELECT * FROM 产品 WHERE 产品名称=?"_s, {u"清空品"_s}});
             return QString();
         }},
        {u"DeleteTableRow"_s,
         [](db::Connection& c, qint64 product) {
             // The quantity is 0 because setUp leaves the stock counts alone: the rows' sum is the
             // same with this row and without it.
             addMovement(c, product, u"2012-06-04"_s, 0, u"入库"_s);
         },
         [](const CPostingContext& ctx, qint64) {
             const QVector<CQueryColumn> columns = {{u"行"_s}, {u"序号"_s}};
             return told(DeleteTableRow(ctx.Db(), u"出入库明细"_s, columns,
                                        {lastKey(ctx.Db(), u"出入库明细"_s, u"序号"_s)}));
         }},
        {u"RemoveSlipLine"_s,
         [](db::Connection& c, qint64 product) {
             const CPostingContext context = StationContext(c, QString());
             CStockSlipSaver saver(context);
             CStockSlip slip = StationSlip(CStockSlip::Out, 1);
             slip.slipKey = QString::number(saver.Reserve(slip.mode));
             slip.lines = {StationSlipLine(slip.mode, product, 1)};
             // Saved through the program's own saver, so the slip's row and the stock counts move
             // together before its line is taken out again.
             ASSERT_TRUE(saver.Save(slip, kYes).saved);
         },
         [](const CPostingContext& ctx, qint64) {
             const qint64 line = lastKey(ctx.Db(), u"出入库明细"_s, u"序号"_s);
             return told(
                 ReturnLine(ctx, {CDocumentMode::StockSlip, 0, line, false, std::nullopt}, kYes)
                     .report);
         }},
        {u"MoveCompositeStock"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CReport report;
             // Splits the second product of the shop into two pieces of the third, so it counts on
             // the shop's codes following one another.
             MoveCompositeStock(ctx, CompositeMove::Split, product + 1,
                                {{product + 2, u"品3"_s, 2}}, report);
             return told(report);
         }},
        {u"CCatalogSaver::Renumber"_s,
         {},
         [](const CPostingContext& ctx, qint64 product) {
             CCatalogSaver(ctx.Db()).Renumber({u"SELECT * FROM 产品 WHERE 产品编码=?"_s, {product}},
                                              1, {u"仓库一"_s}, {u"001"_s}, nullptr);
             return QString();
         }},
        {u"DeleteTradeLine"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, false); },
         [](const CPostingContext& ctx, qint64 product) {
             const QString sale = QString::number(lastKey(ctx.Db(), u"销货单"_s, u"销货单编码"_s));
             // Names the line by the texts a list would show. Quantity 1 and price 5 have to match
             // what saveSale saved.
             DeleteTradeLine(ctx, CTradeMode::Sales,
                             {sale, QString::number(product), u"2012-5-3"_s, u"1"_s, u"5"_s});
             return QString();
         }},
        // The account list's 结帐 of a credit line.
        {u"CCreditSettleSave"_s,
         [](db::Connection& c, qint64 product) { saveSale(c, product, true); },
         [](const CPostingContext& ctx, qint64 product) {
             CCreditLine line;
             line.serial = QString::number(lastKey(ctx.Db(), u"销货明细"_s, u"序号"_s));
             line.key = QString::number(lastKey(ctx.Db(), u"销货单"_s, u"销货单编码"_s));
             line.product = QString::number(product);
             line.name = u"品1"_s;
             line.quantity = u"1"_s;
             line.price = u"5"_s;
             return told(SettleCreditLines(ctx, CTradeMode::Receivables, {line}, kYes).report);
         }},
        // The purchase-order query's 保存 of a line's edited 备注.
        {u"SaveEditedCells"_s,
         [](db::Connection& c, qint64 product) {
             const qint64 order = addRow(c, u"采购单"_s, {{u"日期"_s, u"2012-05-01"_s}});
             addRow(c, u"采购明细"_s, {{u"采购单编码"_s, order}, {u"产品编码"_s, product}});
         },
         [](const CPostingContext& ctx, qint64) {
             int remark = 0;
             const QVector<db::FieldInfo> fields = TableFields(ctx.Db(), u"采购明细"_s);
             for (int i = 0; i < fields.size(); ++i) {
                 // The field's place counted from 1, looked up by name so that it follows the
                 // table when columns are added or moved; it would stay 0 if the table had no 备注.
                 if (fields[i].name == u"备注"_s)
                     remark = i + 1;
             }
             CEditedCell cell;
             cell.key = lastKey(ctx.Db(), u"采购明细"_s, u"序号"_s);
             cell.field = remark;
             cell.text = u"改"_s;
             return told(SaveEditedCells(ctx, CDocumentMode::PurchaseOrder, {}, {cell}));
         }},
        // The sales list's 保存, its rows as the list shows them.
        {u"SaveTradeRows"_s, [](db::Connection& c, qint64 product) { saveSale(c, product, false); },
         [](const CPostingContext& ctx, qint64) {
             const db::BoundStatement statement = TradeBaseStatement(ctx, CTradeMode::Sales);
             db::Recordset rs(ctx.Db(), statement.sql, statement.values);
             QVector<db::FieldInfo> fields;
             for (int f = 0; f < rs.fieldCount(); ++f)
                 fields << rs.fieldInfo(f);
             const CTradeLayout layout = TradeLayout(CTradeMode::Sales, fields, false);
             CTradeList list = ReadTradeList(rs, CTradeMode::Sales, layout);
             // Closed before the save starts on the same connection; the rows and the remembered
             // records have been copied out by then.
             rs.close();
             GridRows rows;
             // Turns each row from the order in which the list shows its columns into the order
             // given by the layout's map. as_const keeps the loop from detaching the list.
             for (const QStringList& shown : std::as_const(list.rows))
                 rows.append(RowByPosition(shown, layout.map));
             return told(SaveTradeRows(ctx, CTradeMode::Sales, rows, list.filled));
         }},
    };
}

// The writers of the books as the source names them: every function that opens a transaction
// ordered with the year-end as moving the books (CBooks::Moved), and every save whose phases
// say so. A writer added to the program joins this list at once.
QSet<QString> WritersInTheSource()
{
    // A set, so a function that names CBooks::Moved several times counts once.
    QSet<QString> names;
    // Anchored to the start of the line, so a class is found only where its head begins in the
    // first column.
    const QRegularExpression saveClass(u"^(?:class|struct)\\s+(\\w+)"_s);
    // Takes the word right before a bracket along with its qualifier: "void
    // CCatalogSaver::AddProduct(const" gives "CCatalogSaver::AddProduct".
    const QRegularExpression function(u"([\\w:~]+)\\s*\\("_s);
    QDirIterator files(QStringLiteral(MERVANTA_SOURCE_DIR), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is passed over without a word; the least number of names
        // asked for in the test below catches a source tree that was not read at all.
        if (!file.open(QIODevice::ReadOnly) || file.fileName().endsWith(u"SaveTransaction.h"_s))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // Lines that are wholly a comment do not count, so the name may be mentioned in one
            // without making a writer.
            if (!line.contains(u"CBooks::Moved"_s) || line.trimmed().startsWith(u"//"_s))
                continue;
            // Climbs from the line itself to the nearest head above it. For a line holding
            // "Books()" that is the save's class, for any other the function around it.
            for (int j = i; j >= 0; --j) {
                QString head = lines[j];
                if (line.contains(u"Books()"_s)) {
                    if (const auto m = saveClass.match(head); m.hasMatch()) {
                        names << m.captured(1);
                        break;
                    }
                    continue;
                }
                // A function's head is taken to be a line with a letter in its first column and a
                // bracket in it. Indented code, braces and preprocessor lines are passed by, so a
                // definition that is not written this way would be missed or credited to the one
                // above.
                if (head.isEmpty() || !head.at(0).isLetter() || !head.contains(u'(') ||
                    head.startsWith(u"namespace"_s) || head.startsWith(u"using"_s))
                    continue;
                // Needed where the template stands on the head's own line: "template <class F>
                // bool Run(F f)" is cut to "bool Run(F f)", which then gives "Run".
                head.remove(QRegularExpression(u"^template\\s*<[^>]*>\\s*"_s));
                names << function.match(head).captured(1);
                break;
            }
        }
    }
    return names;
}

// The writers the race does not run yet, each with why. A writer of the books that is neither
// raced nor here fails the test below.
const QSet<QString> kNotRaced = {
    u"CProductCostDlg::OnAddProduct"_s, // a dialog's handler: its add is CCatalogSaver::AddProduct
    u"AcceptWorkRows"_s,                // needs a dispatched work record
};

TEST(BooksWriters, EveryWriterOfTheBooksIsRacedAgainstTheYearEnd)
{
    QSet<QString> raced;
    for (const CBooksWriter& writer : BooksWriters())
        raced << writer.name;
    const QSet<QString> source = WritersInTheSource();
    // With no names found the loop below would have nothing to check and the test would pass, so a
    // wrong path has to fail here.
    ASSERT_GT(source.size(), 20) << "the source was not read";
    for (const QString& name : source) {
        EXPECT_TRUE(raced.contains(name) || kNotRaced.contains(name))
            << name.toStdString() << " moves the books but is not raced against the year-end";
    }
    // The other direction: a writer renamed or removed in the source has to leave the table or the
    // exceptions too, or its entry would hide that nothing is checked under that name.
    for (const QString& name : raced + kNotRaced)
        EXPECT_TRUE(source.contains(name)) << name.toStdString() << " names no writer any more";
}

// Only the save runner opens a transaction that writes, and beside it the schema's set-up; the
// data layer's own guard is the runner's and the set-up's alone. A write of the program that
// opens one of its own fails here at once.
TEST(BooksWriters, OnlyTheSaveRunnerAndTheSchemaSetUpOpenTransactions)
{
    // Paths relative to the source folder, compared letter for letter. The texts beside them tell
    // the reader why each may do so and are not checked.
    const QHash<QString, const char*> allowed = {
        {u"core/SaveTransaction.h"_s, "the save runner's attempt"},
        {u"core/SchemaTables.cpp"_s, "the shipped tables made"},
        {u"core/SchemaUpgrade.h"_s, "the schema's upgrade"},
        {u"core/SchemaUpgrade.cpp"_s, "the schema's upgrade"},
        {u"core/NetworkMode.cpp"_s, "a new server database's shipped tables"},
        {u"queries/rules/QueryTool.cpp"_s, "an operator's read, always rolled back"},
    };
    // The slash at the end is part of the length cut off below, so a path comes out as
    // "core/Rights.h", without a slash in front.
    const QString root = QStringLiteral(MERVANTA_SOURCE_DIR) + u'/';
    QDirIterator files(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next().mid(root.size());
        if (path.startsWith(u"platform/db/"_s)) // the data layer and its guard
            continue;
        QFile file(root + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++read;
        // A plain search of the text, so even a comment that mentions the name counts as a use.
        if (QString::fromUtf8(file.readAll()).contains(u"db::Transaction"_s)) {
            EXPECT_TRUE(allowed.contains(path))
                << path.toStdString() << " opens a transaction beside the save runner";
        }
    }
    // Guards against a wrong folder, where the loop would find no file and complain about nothing.
    EXPECT_GT(read, 100) << "the source was not read";
}

// Each writer started while the books are held alone, by the year-end between its sum and its
// delete or by 清空数据 between its tables: on the server it waits for the books' lock (the
// file lets one writer at a time in anyway), then comes after; it is never told of a lock or a
// conflict, and every product's movement rows add up to its 仓库数 after it.
TEST_P(YearEndRaceTest, EveryWriterOfTheBooksWaitsForTheYearEndAndTheEmptying)
{
    if (!ready())
        return;
    // Global to the program, so it is set before any thread starts.
    theApp.m_strWarehouseName = u"仓库一"_s;
    const struct
    {
        const char* name;
        // Has to call hold once, while the books are held: the race waits for that call before it
        // starts the writer, and a second one would set the same promise twice.
        std::function<void(db::Connection&, const std::function<void()>& hold)> close;
    } closers[] = {
        {"the year-end",
         [this](db::Connection& c, const std::function<void()>& hold) {
             // Local to the call, so each year-end of the race holds once at its first progress
             // call.
             bool first = true;
             carryForward(c, [&] {
                 if (std::exchange(first, false))
                     hold();
             });
         }},
        {"清空数据",
         [](db::Connection& c, const std::function<void()>& hold) {
             CDataClearing::Reporter reporter;
             // Between the slips' headers and their lines.
             reporter.paneText = [&](int, const QString& text) {
                 if (text == u"出入库明细"_s)
                     hold();
             };
             CDataClearing(theApp, c, reporter).Run(true);
         }},
    };
    // Every product's stock as rows, so that the rows add up to 仓库数 from the start.
    for (qint64 code = m_product + 1; code < m_product + kStationProducts; ++code)
        addMovement(conn(), code, u"2012-01-01"_s, kStationOpeningStock, u"入库"_s);
    // Every closer meets every writer on the same database, which is not reset in between. That is
    // why a setUp lays down the rows its own write looks for.
    for (const auto& closer : closers) {
        for (const CBooksWriter& writer : BooksWriters()) {
            SCOPED_TRACE(std::string(closer.name) + ", " + writer.name.toStdString());
            // Some entries have no setUp, and calling an empty std::function throws.
            if (writer.setUp)
                writer.setUp(conn(), m_product);
            auto station = other();
            // Set on the writer's connection only. A write that is answered with
            // db::WriteOutsideSaveText() there is caught by the check on the clerk's text below.
            station->backend().requireRuns(true);
            auto closing = other();
            std::promise<void> inside, release;
            std::shared_future<void> letGo = release.get_future().share();
            QString closeError;
            std::thread close([&] {
                try {
                    closer.close(*closing, [&] {
                        inside.set_value();
                        letGo.wait();
                    });
                } catch (const db::DbError& e) {
                    closeError = e.description();
                    // If the closer fails before it reaches hold, this still wakes the test, which
                    // would otherwise wait for inside forever; the error is then reported after
                    // the joins.
                    inside.set_value();
                }
            });
            // From here on the books are held, so a writer that gets through has not waited for
            // them.
            inside.get_future().wait();
            std::atomic<bool> done{false};
            QString clerk;
            std::thread write([&] {
                try {
                    clerk = writer.write(StationContext(*station, m_folder.path()), m_product);
                } catch (const db::DbError& e) {
                    clerk = e.description();
                } catch (const CRefusal& refusal) {
                    // A refusal is an ordinary answer here and is judged by its text, like a
                    // report.
                    clerk = refusal.Report().Texts().join(u'|');
                }
                done = true;
            });
            // The file has no view of who waits: a moment there, in which the writer must not
            // get through.
            const bool waited = m_schema ? waitingForTheBooks() : (QThread::msleep(40), true);
            // Read before the release, since afterwards the writer is meant to finish.
            const bool wentOn = done;
            release.set_value();
            close.join();
            write.join();
            // Can leave the test early, as both threads have been joined by now.
            ASSERT_TRUE(closeError.isEmpty()) << closeError.toStdString();
            EXPECT_TRUE(waited) << "it never waited for the books";
            EXPECT_FALSE(wentOn) << "it went on while the books were held";
            // Only these three answers are forbidden. Another refusal may be right: 清空数据 can have
            // removed the very sale a writer looked up before it had to wait.
            for (const QString& never :
                 {db::LockWaitText(), db::ChangedMeanwhileText(), db::WriteOutsideSaveText()})
                EXPECT_FALSE(clerk.contains(never)) << clerk.toStdString();
            db::Recordset products(conn(),
                                   u"SELECT 产品编码, 仓库数 FROM 产品 ORDER BY 产品编码"_s);
            for (; !products.isEOF(); products.moveNext()) {
                const qint64 code = products.value(0).toLongLong();
                // COALESCE makes a product without rows count as 0, which its 仓库数 must then be as
                // well. The comparison is exact, which works because the quantities moved here are
                // whole numbers.
                EXPECT_EQ(scalar(u"SELECT COALESCE(SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE "
                                 "-数量 END),0) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(code))
                              .toDouble(),
                          products.value(1).toDouble())
                    << "product " << code << ": a movement was lost, or half a document left";
            }
        }
    }
}

// Runs each TEST_P once for every engine that allEngines() lists; the two source checks are plain
// TESTs and run once.
INSTANTIATE_TEST_SUITE_P(Engines, YearEndRaceTest, allEngines(), EngineParamName());

} // namespace
