// The stock list's long operations against the same work done with raw SQLite calls, in the same
// run, on a shop of 10^5 products and 10^6 movements over three years:
//   statistics: 出入库统计 over the full list for one month, stored
//               against one hand-written UPDATE … FROM a grouped SELECT with conditional sums;
//   year-end:   上年度盘点 on a fresh copy of the shop
//               against hand-written set-based statements (one grouped UPDATE of the kept rows,
//               one DELETE per pass), both in one transaction;
//   open:       the stock list opened (every product listed, marked and totalled)
//               against the same SELECT stepped by hand with the same text conversion.
// The ratios are printed at the end.

#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "InventoryShop.h"
#include "inventory/InventoryDlg.h"
#include "inventory/rules/StockStatistics.h"
#include "inventory/rules/YearEndStock.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kProducts = 100000;
constexpr int kMovements = 1000000;
const QDate kToday(2024, 12, 20);

int productOf(int movement)
{
    return 1 + (movement * 7 + movement / kProducts) % kProducts;
}

QString makeDatabase()
{
    return bench::makeStockShop(
        u"ERP.db"_s, kProducts, kMovements, kToday, productOf, [](sqlite3* db) {
            // Documents of every kind the year-end goes through, half of them settled.
            for (const char* sql : {"INSERT INTO 进货单 (进货日期,应付金额,已付金额) VALUES "
                                    "('2023-05-01 00:00:00',10,10)",
                                    "INSERT INTO 进货单 (进货日期,应付金额,已付金额) VALUES "
                                    "('2023-05-01 00:00:00',10,5)",
                                    "INSERT INTO 销货单 (销货日期,应收金额,已收金额) VALUES "
                                    "('2023-05-01 00:00:00',10,10)",
                                    "INSERT INTO 销货单 (销货日期,应收金额,已收金额) VALUES "
                                    "('2023-05-01 00:00:00',10,5)",
                                    "INSERT INTO 出入库单 (日期) VALUES ('2023-05-01 00:00:00')"}) {
                for (int k = 0; k < 1000; ++k)
                    exec(db, sql);
            }
        });
}

const QString& shopDatabase()
{
    static const QString path = makeDatabase();
    return path;
}

void logIn(const QString& database)
{
    bench::logInToShop(database, kToday);
    bench::startAsTheProgram();
}

sqlite3* openRaw(const QString& database)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(database.toUtf8().constData(), &db), db);
    return db;
}

// A copy of the shop for a measurement that deletes; made while the clock is stopped.
QString freshCopy()
{
    const QString copy = bench::runFolder().path() + u"/copy.db"_s;
    QFile::remove(copy);
    if (!QFile::copy(shopDatabase(), copy))
        std::abort();
    return copy;
}

void BM_StatisticsProgram(benchmark::State& state)
{
    logIn(shopDatabase());
    CStatisticsRun run;
    run.context = PostingContextFromApp();
    run.from = u"2024-12-1"_s;
    run.to = u"2024-12-20"_s;
    for (int p = 1; p <= kProducts; ++p)
        run.rows.append({QString::number(p), u"100"_s});
    int steps = 0;
    run.progress = [&steps](int row) { ReportProgress((row + 1) % 100 + 1), ++steps; };
    for (auto _ : state) {
        CReport report;
        if (!RunStockStatistics(run, report))
            std::abort();
    }
    state.counters["progress"] = steps / double(state.iterations());
}

void BM_StatisticsRaw(benchmark::State& state)
{
    sqlite3* db = openRaw(shopDatabase());
    for (auto _ : state) {
        exec(db, "BEGIN IMMEDIATE");
        exec(db, "UPDATE 产品 SET 入库数=s.i, 出库数=s.o, 出库金额=s.a, 上期盘存=s.b, "
                 "库存数=COALESCE(门店数,0)+COALESCE(仓库数,0) FROM (SELECT 产品编码 AS k, "
                 "SUM(CASE WHEN 出入库='入库' AND 日期>='2024-12-01 00:00:00' THEN 数量 ELSE 0 "
                 "END) AS i, SUM(CASE WHEN 出入库='出库' AND 日期>='2024-12-01 00:00:00' THEN "
                 "数量 ELSE 0 END) AS o, SUM(CASE WHEN 出入库='出库' AND 日期>='2024-12-01 "
                 "00:00:00' THEN 数量*单价 ELSE 0 END) AS a, SUM(CASE WHEN 日期<'2024-12-01 "
                 "00:00:00' THEN (CASE WHEN 出入库='入库' THEN 数量 WHEN 出入库='出库' THEN -数量 "
                 "ELSE 0 END) ELSE 0 END) AS b FROM 出入库明细 WHERE 日期<='2024-12-20 00:00:00' "
                 "GROUP BY 产品编码) s WHERE 产品.产品编码=s.k");
        exec(db, "INSERT INTO 操作记录 (日期,操作员,操作模块,操作内容) VALUES "
                 "('2024-12-20 09:00:00','张三','库存','保存')");
        exec(db, "COMMIT");
    }
    sqlite3_close_v2(db);
}

void BM_YearEndProgram(benchmark::State& state)
{
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        logIn(freshCopy());
        state.ResumeTiming();
        const QHash<qint64, QString> opening = CarryStockForward(
            PostingContextFromApp(), [&steps] { ReportProgress(++steps % 100 + 1); });
        if (opening.isEmpty())
            std::abort();
    }
    theApp.m_pConnection.reset();
    state.counters["progress"] = steps / double(state.iterations());
}

void BM_YearEndRaw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = openRaw(freshCopy());
        state.ResumeTiming();
        exec(db, "BEGIN IMMEDIATE");
        // The kept row of each product: its first stock-in before the cut-off, else its first
        // stock-out, takes the balance; a zero balance keeps none.
        exec(db, "UPDATE 出入库明细 SET 数量=s.b, 日期='2023-12-31 00:00:00', 理由='上年度盘点', "
                 "备注='2023年度盘存', 单据编号='', 出入库单编码=0, 出入库='入库', 单价=COALESCE(("
                 "SELECT 成本价 FROM 产品 WHERE 产品.产品编码=s.c),0) FROM (SELECT 产品编码 AS c, "
                 "COALESCE(MIN(CASE WHEN 出入库='入库' THEN 序号 END), MIN(序号)) AS k, "
                 "SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE -数量 END) AS b FROM 出入库明细 "
                 "WHERE 日期<'2024-01-01 00:00:00' AND 出入库 IN ('入库','出库') GROUP BY "
                 "产品编码) s WHERE 出入库明细.序号=s.k AND s.b<>0");
        for (const char* sql :
             {"DELETE FROM 出入库单 WHERE 日期<'2024-01-01 00:00:00'",
              "DELETE FROM 出入库明细 WHERE 日期<'2024-01-01 00:00:00' AND (理由 IS NULL OR "
              "理由<>'上年度盘点')",
              "DELETE FROM 进货单 WHERE 进货日期<'2024-01-01 00:00:00' AND 应付金额=已付金额",
              "DELETE FROM 进货明细 WHERE 日期<'2024-01-01 00:00:00' AND 结帐情况='现金'",
              "DELETE FROM 外购单 WHERE 进货日期<'2024-01-01 00:00:00' AND 应付金额=已付金额",
              "DELETE FROM 外购明细 WHERE 日期<'2024-01-01 00:00:00' AND 结帐情况='现金'",
              "DELETE FROM 销货单 WHERE 销货日期<'2024-01-01 00:00:00' AND 应收金额=已收金额",
              "DELETE FROM 销货明细 WHERE 日期<'2024-01-01 00:00:00' AND 结帐情况='现金'",
              "DELETE FROM 采购单 WHERE 日期<'2024-01-01 00:00:00'",
              "DELETE FROM 采购明细 WHERE 日期<'2024-01-01 00:00:00'"})
            exec(db, sql);
        exec(db, "COMMIT");
        sqlite3_close_v2(db);
    }
}

void BM_OpenDialog(benchmark::State& state)
{
    logIn(shopDatabase());
    int rows = 0;
    for (auto _ : state) {
        CInventoryDlg dlg;
        dlg.initDialog();
        rows = dlg.m_nRowCount - 1;
    }
    state.counters["rows"] = rows;
}

void BM_OpenRaw(benchmark::State& state)
{
    sqlite3* db = openRaw(shopDatabase());
    size_t rows = 0;
    for (auto _ : state)
        rows = bench::rawRows(db, "SELECT * FROM 产品 where 1=1  Order by 序号").size();
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_StatisticsProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearEndProgram)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_YearEndRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);

} // namespace

namespace bench {
bool registerServerBenchmarks(int products, int movements, const std::function<int(int)>& codeOf);
void dropServerShop();
} // namespace bench

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const bool server = bench::registerServerBenchmarks(kProducts, kMovements, productOf);
    const RatioReporter& reporter = run.Run();
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_StatisticsProgram", "BM_StatisticsRaw"},
        {"BM_YearEndProgram/iterations:3", "BM_YearEndRaw/iterations:3"},
        {"BM_OpenDialog", "BM_OpenRaw"},
        {"BM_PgStatisticsProgram", "BM_PgStatisticsRaw"},
        {"BM_PgYearEndProgram/iterations:2", "BM_PgYearEndRaw/iterations:2"}};
    for (const auto& [own, raw] : pairs)
        reporter.PrintRatio(own, raw, 32);
    theApp.m_pConnection.reset();
    if (server)
        bench::dropServerShop();
    return 0;
}
