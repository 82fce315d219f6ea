// The document query (销售单查询) against the same work done with raw SQLite calls, in the same
// run, on a shop of 10^5 sales with 10^6 lines over three years:
//   open:  the dialog opened on the current month (its log row committed, both lists filled)
//          against the same log row written by hand and the month's sales and lines read,
//          every column typed as its display text;
//   click: a click on a sale (its lines listed)
//          against a hand-written read of that sale's lines. The month's lines the first click
//          drops from the line list are let go once the event loop turns (counter released_ms,
//          timed apart).
// The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "documents/DocumentQueryDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kSales = 100000;
constexpr int kLinesPerSale = 10;
const QDate kFirstDay(2022, 1, 1);
const QDate kToday(2024, 12, 31);

QString makeDatabase()
{
    QString path;
    sqlite3* db = bench::newShopDatabase(u"ERP.db"_s, &path);
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* sale = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 销货单 (销货单编码,销货日期,应收金额,已收金额,经手人,"
                             "备注,利润,服务费,客户名,仓库代号,单据编号) VALUES "
                             "(?,?,?,?,'张三',?,0,0,?,'001',?)",
                             -1, &sale, nullptr),
          db);
    sqlite3_stmt* line = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 销货明细 (销货单编码,产品编码,产品类别,产品,日期,数量,"
                             "单位,单价,结帐情况,客户名,员工,备注,仓库代号,金额,规格) VALUES "
                             "(?,?,'客厅沙发',?,?,?,'张',?,?,?,'李四','',"
                             "'001',?,'180×90')",
                             -1, &line, nullptr),
          db);
    const int days = int(kFirstDay.daysTo(kToday)) + 1;
    for (int s = 1; s <= kSales; ++s) {
        const QDate day = kFirstDay.addDays(qint64(s - 1) * days / kSales);
        const std::string date = day.toString(u"yyyy-MM-dd 00:00:00"_s).toStdString();
        const std::string customer = "客户" + std::to_string(s % 997);
        const bool credit = s % 4 == 0;
        double due = 0;
        for (int l = 0; l < kLinesPerSale; ++l) {
            const int product = 1 + (s * 7 + l) % 5000;
            const std::string name = "布艺沙发" + std::to_string(product);
            const double quantity = 1 + l % 3;
            const double price = 100 + (s + l) % 50 + 0.5 * (l % 2);
            due += quantity * price;
            sqlite3_bind_int(line, 1, s);
            sqlite3_bind_int(line, 2, product);
            sqlite3_bind_text(line, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 4, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(line, 5, quantity);
            sqlite3_bind_double(line, 6, price);
            sqlite3_bind_text(line, 7, credit ? "赊帐" : "现金", -1, SQLITE_STATIC);
            sqlite3_bind_text(line, 8, customer.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(line, 9, quantity * price);
            check(sqlite3_step(line), db);
            sqlite3_reset(line);
        }
        sqlite3_bind_int(sale, 1, s);
        sqlite3_bind_text(sale, 2, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(sale, 3, due);
        sqlite3_bind_double(sale, 4, credit ? 0 : due);
        // A few void placeholders, as the sales dialog leaves them.
        sqlite3_bind_text(sale, 5, s % 500 == 0 ? "无效" : "", -1, SQLITE_STATIC);
        sqlite3_bind_text(sale, 6, customer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(sale, 7, std::to_string(s).c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(sale), db);
        sqlite3_reset(sale);
    }
    sqlite3_finalize(sale);
    sqlite3_finalize(line);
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
    bench::stayLoggedInToShop(shopDatabase(), kToday);
    bench::startAsTheProgram();
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shopDatabase().toUtf8().constData(), &db), db);
    return db;
}

void openDialog(CDocumentQueryDlg& dlg)
{
    dlg.m_strTitle = u"销售单查询"_s;
    dlg.m_strTable = u"销货单"_s;
    dlg.initDialog();
}

void BM_OpenDialog(benchmark::State& state)
{
    logIn();
    int sales = 0;
    int lines = 0;
    for (auto _ : state) {
        CDocumentQueryDlg dlg;
        openDialog(dlg);
        sales = dlg.m_nHeaderRowCount - 1;
        lines = dlg.m_nLineRowCount - 1;
    }
    state.counters["sales"] = sales;
    state.counters["lines"] = lines;
}

void BM_OpenRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    size_t sales = 0;
    size_t lines = 0;
    for (auto _ : state) {
        bench::rawOperationLog(db, "2024-12-31 09:00:00", "2024-12-24", "销售单查询");
        sales = bench::rawRows(db, "SELECT * FROM 销货单 WHERE 销货日期>='2024-12-01 00:00:00' "
                                   "AND 销货日期<='2024-12-31 00:00:00' AND "
                                   "COALESCE(备注,'')<>'无效' ORDER BY 销货单编码")
                    .size();
        lines = bench::rawRows(db, "SELECT * FROM 销货明细 WHERE 日期>='2024-12-01 00:00:00' "
                                   "AND 日期<='2024-12-31 00:00:00' ORDER BY 序号")
                    .size();
    }
    state.counters["sales"] = double(sales);
    state.counters["lines"] = double(lines);
    sqlite3_close_v2(db);
}

void BM_ClickDialog(benchmark::State& state)
{
    logIn();
    CDocumentQueryDlg dlg;
    openDialog(dlg);
    const int row = dlg.m_nHeaderRowCount / 2;
    int lines = 0;
    for (auto _ : state) {
        dlg.OnDocumentSelChanged(row, 2);
        lines = dlg.m_nLineRowCount - 1;
    }
    state.counters["lines"] = lines;
    // The month's lines the first click dropped are let go when the event loop turns, after the
    // click's rows are painted: that time, outside the measurement, as its own counter.
    QElapsedTimer released;
    released.start();
    QCoreApplication::processEvents();
    state.counters["released_ms"] = double(released.nsecsElapsed()) / 1e6;
}

void BM_ClickRaw(benchmark::State& state)
{
    logIn();
    CDocumentQueryDlg dlg;
    openDialog(dlg);
    const std::string sql =
        "SELECT * FROM 销货明细 WHERE 销货单编码=" +
        dlg.m_gridHeaders.GetItemText(dlg.m_nHeaderRowCount / 2, 1).toStdString() +
        " ORDER BY 序号";
    sqlite3* db = openRaw();
    size_t lines = 0;
    for (auto _ : state)
        lines = bench::rawRows(db, sql.c_str()).size();
    state.counters["lines"] = double(lines);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    reporter.PrintRatio("BM_OpenDialog", "BM_OpenRaw", 16);
    reporter.PrintRatio("BM_ClickDialog", "BM_ClickRaw", 16);
    theApp.m_pConnection.reset();
    return 0;
}
