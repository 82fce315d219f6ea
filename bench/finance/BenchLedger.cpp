// The cash ledger against the same work done with raw SQLite calls, in the same run:
//   open: the ledger dialog made and initialised (净资产 rewritten, every journal row listed
//         with its texts and the sums of 收 and 支), against the same UPDATE and stepping the
//         same statement, every column read typed as its display text and the rows kept;
//   post: 10^4 cash expenses through the posting routine, one transaction each, against one
//         prepared INSERT plus one prepared UPDATE of the balance row per transaction.
//   list: the listing rule alone (no grid), to tell the two halves of the opening apart.
// A ledger of 10^5 journal rows; the ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "BenchQueries.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "finance/CashLedgerDlg.h"
#include "finance/rules/LedgerListing.h"
#include "platform/db/Connection.h"
#include "posting/CashLedger.h"
#include "posting/PostingContext.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kJournalRows = 100000;
constexpr int kPostings = 10000;

// A database as delivered, path given; journal rows added by hand.
QString makeDatabase(const QString& name, int journalRows)
{
    QString path;
    sqlite3* db = bench::newShopDatabase(name, &path);
    // Has no WHERE and so sets the opening cash on every row present; it must run before the
    // journal rows are added, or it would overwrite their own 现金.
    exec(db, "UPDATE 收支明细表 SET 现金=1000000");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO 收支明细表 (日期,收支类别,收支名称,收,支,支付方式,现金,备注) "
              "VALUES (?,?,?,?,?,?,?,?)",
              -1, &insert, nullptr),
          db);
    const char* kinds[] = {"进货", "销售", "日常水电", "转帐", "债权"};
    const char* names[] = {"进货单[57]现金支付", "销售单[8]收款", "水电", "现金存活期", "借出"};
    for (int i = 0; i < journalRows; ++i) {
        char date[32];
        // Days stop at 28 so that every month has them. Row i = 1 is dated 2011-02-02 01:01:00.
        // The dates do not rise with i, so the listing order comes from 序号 and not from them.
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d %02d:%02d:00", 10 + i % 10, 1 + i % 12,
                      1 + i % 28, i % 24, i % 60);
        // The date buffer is local to one pass of the loop, so SQLite copies it; the literals
        // bound below last as long as the program and need no copy.
        sqlite3_bind_text(insert, 1, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, kinds[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, names[i % 5], -1, SQLITE_STATIC);
        // Odd rows carry income and even rows expense, never both: i = 1 gives 收 12.5 and 支 0, i =
        // 2 gives 收 0 and 支 6.5. Multiples of 7 or 11 can leave both at zero.
        sqlite3_bind_double(insert, 4, i % 2 ? 12.5 * (i % 7) : 0);
        sqlite3_bind_double(insert, 5, i % 2 ? 0 : 3.25 * (i % 11));
        sqlite3_bind_text(insert, 6, "现金", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 7, 1000.0 + i);
        sqlite3_bind_text(insert, 8, "", -1, SQLITE_STATIC);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close_v2(db);
    return path;
}

// Built on the first call and shared by the three opening benchmarks. They call it before their
// timed loops, and the row counts they check hold only while nobody adds rows to this file.
const QString& ledgerPath()
{
    static const QString path = makeDatabase(u"ledger.db"_s, kJournalRows);
    return path;
}

// CCashLedgerDlg is made without arguments, so the connection, folders, operator and rights are
// put into the program's globals before it is created.
void logIn(const QString& path)
{
    theApp.m_pConnection = db::Connection::openSqlite(path);
    theApp.m_strAppFolder = bench::runFolder().path() + u'/';
    theApp.m_strDataFolder = theApp.m_strAppFolder;
    theApp.m_strOperator = u"张三"_s;
    g_nUserRights = RIGHTS_ADMIN;
    bench::startAsTheProgram();
}

void BM_OpenDialog(benchmark::State& state)
{
    logIn(ledgerPath());
    for (auto _ : state) {
        auto dlg = std::make_unique<CCashLedgerDlg>();
        dlg->initDialog();
        // The grid must have two rows more than the journal rows added, while the listing alone is
        // checked for one more. A short list would make the time meaningless, so it is reported as
        // an error.
        if (dlg->m_nRowCount != kJournalRows + 2)
            state.SkipWithError("the list is not complete");
        // Tearing the dialog down is left out of the time, just as BM_OpenRaw frees its rows with
        // the timer paused.
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    // Lets go of the ledger file, so this connection is not still open when the next benchmark
    // uses it.
    theApp.m_pConnection.reset();
}

// The listing alone (the rule under the dialog), without the grid.
void BM_ListLedger(benchmark::State& state)
{
    auto connection = db::Connection::openSqlite(ledgerPath());
    for (auto _ : state) {
        // The connection is opened once outside the loop, but the listing is freed at the end of
        // each pass and that freeing is timed.
        const CLedgerListing listing = ListLedger(*connection, LedgerStatement());
        if (listing.rows.size() != kJournalRows + 1)
            state.SkipWithError("the list is not complete");
    }
}

void BM_OpenRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(ledgerPath().toUtf8().constData(), &db), db);
    for (auto _ : state) {
        // COALESCE counts an empty account as 0; a single NULL would otherwise make the whole sum
        // NULL. Row 1 is the one that holds the running balances.
        exec(db, "UPDATE 收支明细表 SET 净资产=COALESCE(现金,0)+COALESCE(信用卡,0)+COALESCE(活期,0)"
                 "+COALESCE(定期,0)+COALESCE(债权,0)+COALESCE(债务,0) WHERE 序号=1");
        sqlite3_stmt* stmt = bench::prepare(db, "SELECT * FROM 收支明细表 ORDER BY 序号");
        bench::DisplayColumns columns(stmt);
        std::vector<QStringList> rows;
        double income = 0, expense = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            cells.reserve(columns.count());
            for (int c = 0; c < columns.count(); ++c)
                cells.append(columns.text(stmt, c));
            // SELECT * returns the columns in table order, so 4 and 5 must remain the places of 收
            // and 支. A NULL reads as 0 here.
            income += sqlite3_column_double(stmt, 4);
            expense += sqlite3_column_double(stmt, 5);
            rows.push_back(std::move(cells));
        }
        sqlite3_finalize(stmt);
        // Uses the sums so that the compiler cannot drop the additions.
        benchmark::DoNotOptimize(income + expense);
        state.PauseTiming();
        // Freeing 10^5 lists of texts is kept out of the time.
        rows.clear();
        state.ResumeTiming();
    }
    sqlite3_close_v2(db);
}

void BM_PostRoutine(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a new database without added journal rows, so that one pass
        // does not post into a table grown by the last. All the preparation up to ResumeTiming is
        // untimed.
        const QString path = makeDatabase(u"post.db"_s, 0);
        auto connection = db::Connection::openSqlite(path);
        CPostingContext context;
        // The context only borrows the connection, which therefore has to outlive every posting
        // below.
        context.connection = connection.get();
        context.now = QDateTime(QDate(2012, 5, 3), QTime(9, 12));
        CLedgerPosting posting;
        posting.movement[CLedgerAccount::Cash] = -2.5;
        CLedgerJournalRow row;
        row.date = context.now;
        row.kind = u"支出"_s;
        row.name = u"水电"_s;
        row.method = u"现金"_s;
        row.expense = 2.5;
        // The journal row carries the same -2.5 as the movement above, and its expense is the
        // positive 2.5; the three figures describe one payment and have to change together.
        row.Account(CLedgerAccount::Cash) = CLedgerFigure::Of(-2.5);
        posting.journal = row;
        state.ResumeTiming();
        for (int i = 0; i < kPostings; ++i) {
            // One transaction for each posting, so the cost of 10^4 commits is part of the
            // measure, as in BM_PostRaw.
            db::Transaction transaction(*connection);
            PostLedger(context, posting);
            transaction.commit();
        }
    }
}

void BM_PostRaw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = makeDatabase(u"post.db"_s, 0);
        sqlite3* db = nullptr;
        check(sqlite3_open(path.toUtf8().constData(), &db), db);
        // The journal mode is stored in the file, and each iteration makes a new file, so it is
        // set again every time.
        exec(db, "PRAGMA journal_mode=WAL");
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* update = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO 收支明细表 (日期,收支类别,收支名称,支,支付方式,现金) "
                                 "VALUES (?,?,?,?,?,?)",
                                 -1, &insert, nullptr),
              db);
        check(sqlite3_prepare_v2(db, "UPDATE 收支明细表 SET 现金=COALESCE(现金,0)+? WHERE 序号=1",
                                 -1, &update, nullptr),
              db);
        state.ResumeTiming();
        for (int i = 0; i < kPostings; ++i) {
            // Takes the write lock before the first change, so the balance update and the journal
            // row are written together or not at all.
            exec(db, "BEGIN IMMEDIATE");
            // A payment is added as a negative amount: from the opening 1000000, 10^4 payments of
            // 2.5 bring 现金 to 975000.
            sqlite3_bind_double(update, 1, -2.5);
            check(sqlite3_step(update), db);
            // Without the reset, the bind in the next pass would be refused.
            sqlite3_reset(update);
            sqlite3_bind_text(insert, 1, "2012-05-03 09:12:00", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, "支出", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, "水电", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 4, 2.5);
            sqlite3_bind_text(insert, 5, "现金", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 6, -2.5);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
            exec(db, "COMMIT");
        }
        state.PauseTiming();
        // Both statements are finalized before the close; sqlite3_close_v2 would otherwise keep
        // the connection alive behind them.
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
// The fixed count becomes part of the reported name, so main has to ask for
// BM_PostRoutine/iterations:3. The opening benchmarks set no count and keep their plain names.
BENCHMARK(BM_PostRoutine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PostRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    // The reporter is held by reference, so run must stay alive until the last ratio is printed.
    // BM_ListLedger has no raw partner among the ratios here; its time is read beside that of
    // BM_OpenDialog.
    const RatioReporter& reporter = run.Run();
    reporter.PrintLabelledRatio("Open", "BM_OpenDialog", "BM_OpenRaw", 5);
    reporter.PrintLabelledRatio("Post", "BM_PostRoutine/iterations:3", "BM_PostRaw/iterations:3",
                                5);
    bench::printQueryRatios(reporter);
    return 0;
}
