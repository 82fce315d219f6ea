// The stock movement query against the same work done with raw SQLite calls, in the same run, on
// a shop of 10^4 products and 10^6 movements over three years, one product holding 10^5 of them:
//   open:    the query without a product (the current month listed)
//            against the month's rows read by hand with the same text conversion;
//   product: the query opened for the 10^5-row product (every balance rewritten, its month
//            listed) against one hand-written window-function UPDATE of 库存余数 and that read;
//   next:    下一个 to a product whose balances are current
//            against a plain read of its rows.
// The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "inventory/StockQueryDlg.h"
#include "inventory/rules/StockMovements.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/ui/TestMode.h"

#include <QApplication>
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

QString makeDatabase()
{
    QString path;
    sqlite3* db = bench::newShopDatabase(u"ERP.db"_s, &path);
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* product = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 产品 (产品编码,产品类别,产品名称,单位,仓库数,门店数,"
                             "库存数,仓库代号,序号) VALUES (?,'一号仓沙发',?,'张',100,0,100,"
                             "'001',?)",
                             -1, &product, nullptr),
          db);
    for (int p = 1; p <= kProducts; ++p) {
        const std::string name = "布艺沙发" + std::to_string(p);
        sqlite3_bind_int(product, 1, p);
        sqlite3_bind_text(product, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(product, 3, p);
        check(sqlite3_step(product), db);
        sqlite3_reset(product);
    }
    sqlite3_finalize(product);
    sqlite3_stmt* move = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 出入库明细 (出入库单编码,日期,产品编码,产品类别,产品名称,"
                             "数量,单位,理由,出入库,内部调整,仓库名称,仓库代号) VALUES "
                             "(0,?,?,'一号仓沙发','布艺沙发',?,'张',?,?,'否','一号仓','001')",
                             -1, &move, nullptr),
          db);
    const QDate first(2022, 1, 1);
    const int days = int(first.daysTo(kToday)) + 1;
    for (int i = 0; i < kMovements; ++i) {
        // Every tenth movement is the big product's; the rest spread over the others.
        const int code = i % 10 == 0 ? kBigProduct : 2 + (i / 10 * 7 + i) % (kProducts - 1);
        const QDate day = first.addDays(qint64(i) * days / kMovements);
        const std::string date = day.toString(u"yyyy-MM-dd 00:00:00"_s).toStdString();
        const bool in = i % 3 != 0;
        sqlite3_bind_text(move, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(move, 2, code);
        sqlite3_bind_double(move, 3, 1 + i % 5);
        sqlite3_bind_text(move, 4, in ? "入库" : "出库", -1, SQLITE_STATIC);
        sqlite3_bind_text(move, 5, in ? "入库" : "出库", -1, SQLITE_STATIC);
        check(sqlite3_step(move), db);
        sqlite3_reset(move);
    }
    sqlite3_finalize(move);
    exec(db, "COMMIT");
    sqlite3_close_v2(db);
    return path;
}

const QString& shopDatabase()
{
    static const QString path = makeDatabase();
    return path;
}

void logIn()
{
    if (!theApp.m_pConnection)
        theApp.m_pConnection = db::Connection::openSqlite(shopDatabase());
    theApp.m_strAppFolder = bench::runFolder().path() + u'/';
    theApp.m_strDataFolder = theApp.m_strAppFolder;
    theApp.m_strOperator = u"张三"_s;
    theApp.m_bSimpleEdition = 0;
    g_nUserRights = RIGHTS_ADMIN;
    g_nWarehouseCount = 1;
    g_strWarehouseNames[0] = u"一号仓"_s;
    g_strWarehouseCodes[0] = u"001"_s;
    platform::Clock::setFixedNow(QDateTime(kToday, QTime(9, 0)));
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

void BM_ProductDialog(benchmark::State& state)
{
    logIn();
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

void BM_ProductRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    size_t rows = 0;
    for (auto _ : state) {
        exec(db, "BEGIN IMMEDIATE");
        exec(db, "UPDATE 出入库明细 SET 库存余数 = r.b FROM (SELECT 序号 AS k, "
                 "SUM(CASE WHEN 出入库='入库' THEN COALESCE(数量,0) ELSE -COALESCE(数量,0) END) "
                 "OVER (ORDER BY 日期, 序号 ROWS UNBOUNDED PRECEDING) + FIRST_VALUE(CASE WHEN "
                 "出入库='入库' THEN 0 ELSE 2*COALESCE(数量,0) END) OVER (ORDER BY 日期, 序号 ROWS "
                 "UNBOUNDED PRECEDING) AS b FROM 出入库明细 WHERE 产品编码=1) r WHERE "
                 "出入库明细.序号 = r.k");
        exec(db, "COMMIT");
        rows = bench::rawRows(db, "SELECT * FROM 出入库明细 WHERE 产品编码=1 AND "
                                  "日期>='2024-12-01 00:00:00' AND 日期<='2024-12-20 00:00:00' "
                                  "ORDER BY 日期")
                   .size();
    }
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

void BM_NextDialog(benchmark::State& state)
{
    logIn();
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

void BM_NextRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    size_t rows = 0;
    for (auto _ : state)
        rows = bench::rawRows(db, "SELECT * FROM 出入库明细 WHERE 产品编码=2 ORDER BY 日期").size();
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program runs: the time zone read once, not at every date.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    // Nothing modal may wait for an answer in a measurement.
    ui::setTestMode(true);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const std::pair<const char*, const char*> pairs[] = {{"BM_OpenDialog", "BM_OpenRaw"},
                                                         {"BM_ProductDialog", "BM_ProductRaw"},
                                                         {"BM_NextDialog", "BM_NextRaw"}};
    for (const auto& [own, raw] : pairs)
        reporter.PrintRatio(own, raw, 18);
    theApp.m_pConnection.reset();
    return 0;
}
