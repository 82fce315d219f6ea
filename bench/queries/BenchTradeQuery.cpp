// The trade query's 显示全部 in 销售查询 over 10^6 sales lines against the same rows read with raw
// SQLite calls in the same run, every column read typed and turned into the program's display
// text as the list shows it, each row's texts made and the totals added up. The ratio is printed
// at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "documents/TradeQueryDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kLines = 1000000;
const QDate kToday(2024, 12, 20);

QString makeDatabase()
{
    QString path;
    sqlite3* db = bench::newShopDatabase(u"ERP.db"_s, &path);
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* line = nullptr;
    check(
        sqlite3_prepare_v2(db,
                           "INSERT INTO 销货明细 (销货单编码,产品编码,产品类别,产品,日期,数量,单位,"
                           "单价,结帐情况,客户名,进价,仓库代号,金额,规格) VALUES "
                           "(?,?,'一号仓沙发',?,?,?,'张',?,?,'木工坊',?,'001',?,'三人位')",
                           -1, &line, nullptr),
        db);
    const QDate first(2022, 1, 1);
    const int days = int(first.daysTo(kToday)) + 1;
    for (int i = 0; i < kLines; ++i) {
        const std::string name = "布艺沙发" + std::to_string(i % 10000);
        const std::string date = first.addDays(qint64(i) * days / kLines)
                                     .toString(u"yyyy-MM-dd 00:00:00"_s)
                                     .toStdString();
        const double quantity = 1 + i % 5;
        const double price = 100 + (i % 37) * 12.5;
        sqlite3_bind_int(line, 1, 1 + i / 4);
        sqlite3_bind_int(line, 2, 1 + i % 10000);
        sqlite3_bind_text(line, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(line, 4, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(line, 5, quantity);
        sqlite3_bind_double(line, 6, price);
        sqlite3_bind_text(line, 7, i % 3 ? "现金" : "赊帐", -1, SQLITE_STATIC);
        sqlite3_bind_double(line, 8, price * 0.6);
        sqlite3_bind_double(line, 9, quantity * price);
        check(sqlite3_step(line), db);
        sqlite3_reset(line);
    }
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

void BM_ShowAllDialog(benchmark::State& state)
{
    logIn();
    CTradeQueryDlg dlg;
    dlg.m_strTitle = u"销售查询"_s;
    dlg.initDialog();
    for (auto _ : state)
        dlg.OnShowAll();
    state.counters["rows"] = dlg.m_nRowCount - 1;
}

// By hand: every column's text as the list shows it (numbers with at most four decimals, dates
// without their midnight) and 金额 and 成本 added up; the texts are only counted, not kept, so
// the hand-written side has no list to build.
void BM_ShowAllRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shopDatabase().toUtf8().constData(), &db), db);
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = bench::prepare(db, "SELECT * FROM 销货明细 WHERE 1=1");
        bench::DisplayColumns columns(stmt);
        qint64 chars = 0;
        size_t read = 0;
        double amount = 0;
        double cost = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            cells.reserve(columns.count() + 1);
            cells.append(QString::number(++read));
            for (int c = 0; c < columns.count(); ++c)
                cells.append(columns.text(stmt, c));
            const double q = sqlite3_column_double(stmt, 6);
            amount += q * sqlite3_column_double(stmt, 8);
            cost += q * sqlite3_column_double(stmt, 14);
            for (const QString& cell : std::as_const(cells))
                chars += cell.size();
        }
        sqlite3_finalize(stmt);
        rows = read;
        benchmark::DoNotOptimize(amount + cost + double(chars));
    }
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_ShowAllDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAllRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    // With --benchmark_repetitions=N the medians are compared as well (a loaded machine swings).
    reporter.PrintRatio("BM_ShowAllDialog", "BM_ShowAllRaw", 18);
    reporter.PrintRatio("BM_ShowAllDialog_median", "BM_ShowAllRaw_median", 25);
    theApp.m_pConnection.reset();
    return 0;
}
