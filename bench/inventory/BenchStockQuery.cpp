// The stock movement query against the same work done with raw SQLite calls, in the same run, on
// a shop of 10^4 products and 10^6 movements over three years, one product holding 10^5 of them:
//   open:    the query without a product (the current month listed)
//            against the month's rows read by hand with the same text conversion;
//   product: the query opened for the 10^5-row product (every balance rewritten, its month
//            listed) against one hand-written window-function UPDATE of 库存余数 and that read,
//            both on balances written once before;
//   next:    下一个 to a product whose balances are current
//            against a plain read of its rows.
// The ratios are printed at the end. With a PostgreSQL server reachable, the product and 下一个
// are measured on the server too, against the same statements sent through raw libpq.

#include "../support/DialogRun.h"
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
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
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

void runProductDialog(benchmark::State& state)
{
    // As the raw statement finds them: the balances written once before.
    RecomputeRunningBalance(*theApp.m_pConnection, kBigProduct, false);
    int rows = 0;
    for (auto _ : state) {
        CStockQueryDlg dlg;
        dlg.m_strProductCode = QString::number(kBigProduct);
        dlg.m_strProductName = u"布艺沙发"_s;
        dlg.initDialog();
        rows = dlg.m_nRowCount - 1;
    }
    state.counters["rows"] = rows;
}

void BM_ProductDialog(benchmark::State& state)
{
    logIn();
    runProductDialog(state);
}

// The hand-written side: one window-function UPDATE of the big product's balances, its month
// read, and the walked product's rows read.
const char* const kBalanceUpdate =
    "UPDATE 出入库明细 SET 库存余数 = r.b FROM (SELECT 序号 AS k, "
    "SUM(CASE WHEN 出入库='入库' THEN COALESCE(数量,0) ELSE -COALESCE(数量,0) END) "
    "OVER (ORDER BY 日期, 序号 ROWS UNBOUNDED PRECEDING) + FIRST_VALUE(CASE WHEN "
    "出入库='入库' THEN 0 ELSE 2*COALESCE(数量,0) END) OVER (ORDER BY 日期, 序号 ROWS "
    "UNBOUNDED PRECEDING) AS b FROM 出入库明细 WHERE 产品编码=1) r WHERE "
    "出入库明细.序号 = r.k";
const char* const kBigMonthRows = "SELECT * FROM 出入库明细 WHERE 产品编码=1 AND "
                                  "日期>='2024-12-01 00:00:00' AND 日期<='2024-12-20 00:00:00' "
                                  "ORDER BY 日期";
const char* const kWalkedRows = "SELECT * FROM 出入库明细 WHERE 产品编码=2 ORDER BY 日期";

void BM_ProductRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    size_t rows = 0;
    for (auto _ : state) {
        exec(db, "BEGIN IMMEDIATE");
        exec(db, kBalanceUpdate);
        exec(db, "COMMIT");
        rows = bench::rawRows(db, kBigMonthRows).size();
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
    source.SetItemText(2, 1, QString::number(kWalkedProduct));
    source.SetItemText(2, 2, u"布艺沙发2"_s);
    RecomputeRunningBalance(*theApp.m_pConnection, kWalkedProduct, false);
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(kBigProduct);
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
    onServer(state, runProductDialog);
}

void BM_PgProductRaw(benchmark::State& state)
{
    PGconn* raw = pgShop()->raw;
    int rows = 0;
    for (auto _ : state) {
        bench::exec(raw, u"BEGIN"_s);
        bench::exec(raw, QString::fromUtf8(kBalanceUpdate));
        bench::exec(raw, u"COMMIT"_s);
        rows = bench::readPgTexts(raw, kBigMonthRows).rows;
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
        rows = bench::readPgTexts(raw, kWalkedRows).rows;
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
