// The stock movement query against the same work done with raw SQLite calls, in the same run, on
// a shop of 10^4 products and 10^6 movements over three years, one product holding 10^5 of them:
//   open:    the query without a product (the current month listed)
//            against the month's rows read by hand with the same text conversion;
//   product: the query opened for the 10^5-row product whose balances are current (its
//            balances read and checked, nothing written, its month listed) against the same
//            balance read stepped by hand with the running balance compared row by row, and the
//            month read; the bench counts the commits of the open (none when balances are
//            current);
//   next:    下一个 to a product whose balances are current (the dialog opened as the lists
//            open it: a product's code and name and the list to walk through), its rows listed
//            and checked, against a plain read of its rows with the same text conversion.
// The ratios are printed at the end. With a PostgreSQL server reachable, the product and 下一个
// are measured on the server too, against the same statements sent through raw libpq, each value
// turned into the program's display text (bench::readPgDisplayTexts).

#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "InventoryPgShop.h"
#include "InventoryShop.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "inventory/StockQueryDlg.h"
#include "inventory/rules/StockMovements.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

constexpr int kProducts = 10000;
constexpr int kMovements = 1000000;
constexpr int kBigProduct = 1;    // holds a tenth of the movements
constexpr int kWalkedProduct = 2; // the one 下一个 goes to
const QDate kToday(2024, 12, 20);

// Every tenth movement is the big product's; the rest spread over the others.
int productOf(int movement)
{
    return movement % 10 == 0 ? kBigProduct : 2 + (movement / 10 * 7 + movement) % (kProducts - 1);
}

QString makeDatabase()
{
    return bench::makeStockShop(u"ERP.db"_s, kProducts, kMovements, kToday, productOf);
}

const QString& shopDatabase()
{
    static const QString path = makeDatabase();
    return path;
}

void logIn()
{
    if (!theApp.m_pConnection)
        bench::logInToShop(shopDatabase(), kToday);
    bench::startAsTheProgram();
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shopDatabase().toUtf8().constData(), &db), db);
    return db;
}

const char* const kMonthRows = "SELECT * FROM 出入库明细 WHERE 日期>='2024-12-01 00:00:00' AND "
                               "日期<='2024-12-20 00:00:00' ORDER BY 日期";

void BM_OpenDialog(benchmark::State& state)
{
    logIn();
    int rows = 0;
    for (auto _ : state) {
        CStockQueryDlg dlg;
        dlg.initDialog();
        rows = dlg.m_nRowCount - 1;
    }
    state.counters["rows"] = rows;
}

void BM_OpenRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    size_t rows = 0;
    for (auto _ : state)
        rows = bench::rawRows(db, kMonthRows).size();
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

// commits, when given, counts the commits made to the shop (reported as the counter commits).
void runProductDialog(benchmark::State& state, const std::function<qint64()>& commits)
{
    // As the user mostly finds them: the balances written once before.
    RecomputeRunningBalance(*theApp.m_pConnection, kBigProduct, false);
    bench::FirstIteration first(state, commits ? "product dialog" : "product dialog server");
    int rows = 0;
    const qint64 before = commits ? commits() : 0;
    for (auto _ : state) {
        first.time([&] {
            CStockQueryDlg dlg;
            dlg.m_strProductCode = QString::number(kBigProduct);
            dlg.m_strProductName = u"布艺沙发"_s;
            dlg.initDialog();
            rows = dlg.m_nRowCount - 1;
        });
    }
    state.counters["rows"] = rows;
    if (commits)
        state.counters["commits"] = double(commits() - before);
}

// The commits other connections made to the shop's file since it was opened (SQLite's
// data_version moves with each).
qint64 sqliteCommits()
{
    static sqlite3* watcher = [] {
        sqlite3* db = nullptr;
        check(sqlite3_open(shopDatabase().toUtf8().constData(), &db), db);
        return db;
    }();
    static qint64 base = -1;
    sqlite3_stmt* stmt = bench::prepare(watcher, "PRAGMA data_version");
    check(sqlite3_step(stmt), watcher);
    const qint64 version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (base < 0)
        base = version;
    return version - base;
}

void BM_ProductDialog(benchmark::State& state)
{
    logIn();
    runProductDialog(state, sqliteCommits);
}

// The hand-written side: the big product's balances read in the order they run and compared with
// the running balance (they are current: nothing to write), its month read, and the walked
// product's rows read.
const char* const kBalanceRows = "SELECT 序号, 数量, 出入库, 库存余数 FROM 出入库明细 WHERE "
                                 "产品编码 = 1 ORDER BY 日期, 序号";
const char* const kPgBalanceRows = "SELECT 序号, 数量, 出入库, 库存余数 FROM 出入库明细 WHERE "
                                   "产品编码 = 1 ORDER BY 日期 NULLS FIRST, 序号";

// The running balance by hand: the first row holds its own quantity, each later one adds 入库 and
// subtracts the rest. Returns the rows whose stored balance differs.
struct HandBalance
{
    bool first = true;
    double balance = 0;
    int differing = 0;
    void next(double quantity, bool in, bool storedNull, double stored)
    {
        balance = first ? quantity : balance + (in ? quantity : -quantity);
        first = false;
        differing += storedNull || stored != balance ? 1 : 0;
    }
};

int checkBalances(sqlite3* db)
{
    sqlite3_stmt* stmt = bench::prepare(db, kBalanceRows);
    HandBalance running;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char* direction = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        running.next(sqlite3_column_double(stmt, 1),
                     direction && std::strncmp(direction, "入库", 6) == 0,
                     sqlite3_column_type(stmt, 3) == SQLITE_NULL, sqlite3_column_double(stmt, 3));
    }
    sqlite3_finalize(stmt);
    return running.differing;
}

int checkBalances(PGconn* raw)
{
    PGresult* r = PQexec(raw, kPgBalanceRows);
    bench::checkPg(r, raw);
    HandBalance running;
    for (int row = 0; row < PQntuples(r); ++row) {
        const char* direction = PQgetvalue(r, row, 2);
        running.next(std::strtod(PQgetvalue(r, row, 1), nullptr),
                     std::strncmp(direction, "入库", 6) == 0, PQgetisnull(r, row, 3) != 0,
                     std::strtod(PQgetvalue(r, row, 3), nullptr));
    }
    PQclear(r);
    return running.differing;
}
const char* const kBigMonthRows = "SELECT * FROM 出入库明细 WHERE 产品编码=1 AND "
                                  "日期>='2024-12-01 00:00:00' AND 日期<='2024-12-20 00:00:00' "
                                  "ORDER BY 日期";
const char* const kWalkedRows = "SELECT * FROM 出入库明细 WHERE 产品编码=2 ORDER BY 日期";

void BM_ProductRaw(benchmark::State& state)
{
    // As the program's side finds them: the balances written once before (set-up, not timed).
    logIn();
    RecomputeRunningBalance(*theApp.m_pConnection, kBigProduct, false);
    sqlite3* db = openRaw();
    size_t rows = 0;
    bench::FirstIteration first(state, "product raw");
    for (auto _ : state) {
        first.time([&] {
            if (checkBalances(db) != 0)
                state.SkipWithError("the balances are not current");
            rows = bench::rawRows(db, kBigMonthRows).size();
        });
    }
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

void runNextDialog(benchmark::State& state)
{
    // The caller's list: the big product, then the walked one.
    CGridCtrl source;
    source.SetRowCount(3);
    source.SetColumnCount(3);
    source.SetItemText(0, 1, u"产品编码"_s);
    source.SetItemText(0, 2, u"产品名称"_s);
    source.SetItemText(1, 1, QString::number(kBigProduct));
    source.SetItemText(1, 2, u"布艺沙发"_s);
    source.SetItemText(2, 1, QString::number(kWalkedProduct));
    source.SetItemText(2, 2, u"布艺沙发2"_s);
    RecomputeRunningBalance(*theApp.m_pConnection, kWalkedProduct, false);
    // Opened as the lists open it: their product's code and name, the list to walk through.
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(kBigProduct);
    dlg.m_strProductName = u"布艺沙发"_s;
    dlg.m_pSourceGrid = &source;
    dlg.m_nSourceRow = 1;
    dlg.initDialog();
    int rows = 0;
    for (auto _ : state) {
        dlg.m_nSourceRow = 1;
        dlg.OnNextProduct();
        rows = dlg.m_nRowCount - 1;
    }
    state.counters["rows"] = rows;
}

void BM_NextDialog(benchmark::State& state)
{
    logIn();
    runNextDialog(state);
}

void BM_NextRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    size_t rows = 0;
    for (auto _ : state)
        rows = bench::rawRows(db, kWalkedRows).size();
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRaw)->Unit(benchmark::kMillisecond);

std::unique_ptr<bench::PgShop>& pgShop()
{
    static std::unique_ptr<bench::PgShop> s;
    return s;
}

// A measurement of the program with theApp on the server shop.
void onServer(benchmark::State& state, void (*run)(benchmark::State&))
{
    theApp.m_pConnection = pgShop()->connect();
    run(state);
    theApp.m_pConnection.reset();
}

void BM_PgProductDialog(benchmark::State& state)
{
    onServer(state, [](benchmark::State& s) { runProductDialog(s, {}); });
}

void BM_PgProductRaw(benchmark::State& state)
{
    PGconn* raw = pgShop()->raw;
    int rows = 0;
    for (auto _ : state) {
        if (checkBalances(raw) != 0)
            state.SkipWithError("the balances are not current");
        rows = bench::readPgDisplayTexts(raw, kBigMonthRows).rows;
    }
    state.counters["rows"] = rows;
}

void BM_PgNextDialog(benchmark::State& state)
{
    onServer(state, runNextDialog);
}

void BM_PgNextRaw(benchmark::State& state)
{
    PGconn* raw = pgShop()->raw;
    int rows = 0;
    for (auto _ : state)
        rows = bench::readPgDisplayTexts(raw, kWalkedRows).rows;
    state.counters["rows"] = rows;
}

// The server measurements, when a server answers.
bool registerServerBenchmarks()
{
    if (!bench::serverAnswers())
        return false;
    bench::setShopGlobals(kToday);
    pgShop() = std::make_unique<bench::PgShop>(kProducts, kMovements, kToday, productOf);
    for (const auto& [name, fn] :
         {std::pair{"BM_PgProductDialog", BM_PgProductDialog},
          std::pair{"BM_PgProductRaw", BM_PgProductRaw},
          std::pair{"BM_PgNextDialog", BM_PgNextDialog}, std::pair{"BM_PgNextRaw", BM_PgNextRaw}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    // The server shop is loaded first: the SQLite measurements log in on their own file.
    const bool server = registerServerBenchmarks();
    const RatioReporter& reporter = run.Run();
    const std::pair<const char*, const char*> pairs[] = {{"BM_OpenDialog", "BM_OpenRaw"},
                                                         {"BM_ProductDialog", "BM_ProductRaw"},
                                                         {"BM_NextDialog", "BM_NextRaw"},
                                                         {"BM_PgProductDialog", "BM_PgProductRaw"},
                                                         {"BM_PgNextDialog", "BM_PgNextRaw"}};
    for (const auto& [own, raw] : pairs)
        reporter.PrintRatio(own, raw, 18);
    theApp.m_pConnection.reset();
    if (server)
        pgShop().reset();
    return 0;
}
