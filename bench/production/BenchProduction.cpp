// 日期查询 of the production-order query against the same rows read with raw SQLite calls in the
// same run: a month of 1000 orders and 10^5 lines, both lists filled (the lines in 日期 order)
// against preparing the two statements, stepping them and taking every column as its display text.
// The ratio is printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "production/ProductionOrderQueryDlg.h"

#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

// With 100000 lines below, every order gets 100 of them.
constexpr int kOrders = 1000;
constexpr int kLines = 100000;

// The shop's database, made at the first call with theApp on it.
const QString& shopDatabase()
{
    // The static initialiser runs once, so later calls just return the path. useShopDatabase has
    // to come before the inserts, as they go through theApp's connection.
    static const QString path = [] {
        const QString made = bench::createShopDatabase(u"ERP.db"_s);
        bench::useShopDatabase(made);
        db::Connection& c = *theApp.m_pConnection;
        // Both loops share one transaction, so the 101000 inserts are committed once.
        db::Transaction transaction(c);
        // i % 28 + 1 keeps the days between 1 and 28, so every order falls within the month that
        // is queried.
        for (int i = 1; i <= kOrders; ++i)
            c.execute(
                u"INSERT INTO 生产单 (日期, 经手人, 名称, 客户, 完成情况, 单据编号, 交货日期, "
                "仓库代号) VALUES (#2024-3-%1#, '李四', '沙发订单%2', '客户%2', '未下料', "
                "'%2', #2024-4-1#, '001')"_s.arg(i % 28 + 1)
                    .arg(i));
        for (int i = 1; i <= kLines; ++i)
            c.execute(
                u"INSERT INTO 生产明细 (生产单编码, 产品编码, 产品类别, 产品名称, 单位, 数量, "
                "完成情况, 备注, 规格, 颜色, 面料, 技术要求, 交货日期, 仓库代号, 单价, 金额, "
                "日期, 客户, 工序) VALUES (%1, %2, '沙发布艺', '三人沙发%2', '套', 2, '未下料', "
                "'加急', '2.1米', '米白', '绒布', '加厚海绵，实木框架', #2024-4-1#, '001', "
                "1200, 2400, #2024-3-%3#, '客户%1', 5)"_s.arg(i % kOrders + 1)
                    .arg(i % 500)
                    .arg(i % 28 + 1));
        transaction.commit();
        return made;
    }();
    return path;
}

// Reads every row in full, then gives back the count alone, which the caller uses to keep the work
// from being optimised away.
size_t rawRead(sqlite3* db, const char* sql)
{
    return bench::rawRows(db, sql).size();
}

void BM_DateQueryDialog(benchmark::State& state)
{
    // Called for its effect: it puts the connection on theApp, which the dialog needs. The rights
    // are set before the dialog is made as well.
    shopDatabase();
    g_nUserRights = RIGHTS_ADMIN;
    bench::startAsTheProgram();
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"dateFromEdit"_s)->setText(u"2024-3-1"_s);
    dlg.findChild<QLineEdit*>(u"dateToEdit"_s)->setText(u"2024-3-31"_s);
    for (auto _ : state) {
        dlg.OnDateQuery();
        benchmark::DoNotOptimize(dlg.m_nLineRows);
    }
    // The title row is counted too, so a complete list has 100001 rows.
    if (dlg.m_nLineRows != kLines + 1)
        state.SkipWithError("not every line listed");
}

void BM_DateQueryRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(shopDatabase().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db);
    for (auto _ : state) {
        // The dates are compared as text. Year, month and day stand in fixed width, so the order
        // of the text is the order of the dates.
        size_t n = rawRead(db, "SELECT * FROM 生产单 WHERE 日期>='2024-03-01 00:00:00' AND "
                               "日期<='2024-03-31 00:00:00' ORDER BY 单据编号");
        n += rawRead(db, "SELECT * FROM 生产明细 WHERE 日期>='2024-03-01 00:00:00' AND "
                         "日期<='2024-03-31 00:00:00' ORDER BY 日期");
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
}

// Registered without arguments, so the reported names are the bare function names main looks up.
BENCHMARK(BM_DateQueryDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateQueryRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
    const RatioReporter& reporter = run.Run();
    const auto dialog = reporter.times.find("BM_DateQueryDialog");
    const auto raw = reporter.times.find("BM_DateQueryRaw");
    if (dialog != reporter.times.end() && raw != reporter.times.end())
        std::printf("日期查询 %d lines   dialog %8.1f ms   raw %7.1f ms   ratio %5.2f\n", kLines,
                    dialog->second, raw->second, dialog->second / raw->second);
    // Closed by hand while run still exists, instead of being left to the destruction of the
    // globals.
    theApp.m_pConnection.reset();
    return 0;
}
