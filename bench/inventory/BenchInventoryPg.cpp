// The stock list's statistics and year-end on the server database, against the same
// hand-written statements sent through raw libpq, on the same shop as the SQLite measurements
// (loaded through COPY into a schema of its own, dropped at the end).

#include "InventoryPgShop.h"
#include "inventory/rules/StockStatistics.h"
#include "inventory/rules/YearEndStock.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Holds the one server shop shared by the benchmarks here. It is empty until
// registerServerBenchmarks() fills it and again after dropServerShop(). The benchmarks use it
// without a check, which holds because they are registered only once it is filled.
std::unique_ptr<bench::PgShop>& shop()
{
    static std::unique_ptr<bench::PgShop> s;
    return s;
}

// The date literals in the raw statements are written for this day, so they have to change along
// with it.
const QDate kPgToday(2024, 12, 20);

void BM_PgStatisticsProgram(benchmark::State& state)
{
    // Puts the program on the server shop; this comes before PostingContextFromApp(), so that the
    // context is taken with the new connection in place.
    theApp.m_pConnection = shop()->connect();
    CStatisticsRun run;
    run.context = PostingContextFromApp();
    run.from = u"2024-12-1"_s;
    run.to = u"2024-12-20"_s;
    for (int p = 1; p <= shop()->products; ++p)
        run.rows.append({QString::number(p), u"100"_s});
    // Keeps the reported value within 1 to 100: row 98 gives 100 and row 99 starts again at 1.
    run.progress = [](int row) { ReportProgress((row + 1) % 100 + 1); };
    for (auto _ : state) {
        CReport report;
        if (!RunStockStatistics(run, report))
            std::abort();
    }
    theApp.m_pConnection.reset();
}

void BM_PgStatisticsRaw(benchmark::State& state)
{
    // Borrowed from the shop, which keeps owning it, so it is not closed here.
    PGconn* raw = shop()->raw;
    for (auto _ : state) {
        bench::exec(raw, u"BEGIN"_s);
        // One grouped pass does it all: movements from 2024-12-01 on go into i, o and a, earlier
        // ones into the signed balance b. With 10 in and 3 out in November and 2 out at price 5 in
        // December, b = 7, o = 2 and a = 10. Products without a movement up to the last day have
        // no row in s and stay unchanged.
        bench::exec(
            raw, u"UPDATE 产品 SET 入库数=s.i, 出库数=s.o, 出库金额=s.a, 上期盘存=s.b, "
                 u"库存数=COALESCE(门店数,0)+COALESCE(仓库数,0) FROM (SELECT 产品编码 AS k, "
                 u"SUM(CASE WHEN 出入库='入库' AND 日期>='2024-12-01' THEN 数量 ELSE 0 END) AS i, "
                 u"SUM(CASE WHEN 出入库='出库' AND 日期>='2024-12-01' THEN 数量 ELSE 0 END) AS o, "
                 u"SUM(CASE WHEN 出入库='出库' AND 日期>='2024-12-01' THEN 数量*单价 ELSE 0 END) "
                 u"AS a, SUM(CASE WHEN 日期<'2024-12-01' THEN (CASE WHEN 出入库='入库' THEN 数量 "
                 u"WHEN 出入库='出库' THEN -数量 ELSE 0 END) ELSE 0 END) AS b FROM 出入库明细 "
                 u"WHERE 日期<='2024-12-20' GROUP BY 产品编码) s WHERE 产品.产品编码=s.k"_s);
        bench::exec(raw, u"INSERT INTO 操作记录 (日期,操作员,操作模块,操作内容) VALUES "
                         u"('2024-12-20 09:00:00','张三','库存','保存')"_s);
        bench::exec(raw, u"COMMIT"_s);
    }
}

void BM_PgYearEndProgram(benchmark::State& state)
{
    theApp.m_pConnection = shop()->connect();
    for (auto _ : state) {
        state.PauseTiming();
        // The year-end deletes the rows it works on, so each iteration needs the shop restored,
        // and with the clock paused.
        shop()->restore();
        state.ResumeTiming();
        int steps = 0;
        if (CarryStockForward(PostingContextFromApp(), [&steps] {
                ReportProgress(++steps % 100 + 1);
            }).isEmpty())
            std::abort();
    }
    theApp.m_pConnection.reset();
}

void BM_PgYearEndRaw(benchmark::State& state)
{
    PGconn* raw = shop()->raw;
    for (auto _ : state) {
        state.PauseTiming();
        shop()->restore();
        state.ResumeTiming();
        bench::exec(raw, u"BEGIN"_s);
        // k picks the row to keep: the product's lowest 序号 among its stock-ins, else its lowest of
        // all. With 2 out in row 5 and 10 in in row 8, row 8 is rewritten as a stock-in of 8.
        // MIN(p.成本价) merely satisfies GROUP BY, and a zero balance leaves no row marked.
        bench::exec(
            raw,
            u"UPDATE 出入库明细 SET 数量=s.b, 日期='2023-12-31', 理由='上年度盘点', "
            u"备注='2023年度盘存', 单据编号='', 出入库单编码=0, 出入库='入库', "
            u"单价=COALESCE(s.p,0) FROM (SELECT m.产品编码 AS c, COALESCE(MIN(CASE WHEN "
            u"m.出入库='入库' THEN m.序号 END), MIN(m.序号)) AS k, SUM(CASE WHEN m.出入库='入库' "
            u"THEN m.数量 ELSE -m.数量 END) AS b, MIN(p.成本价) AS p FROM 出入库明细 m JOIN 产品 "
            u"p ON p.产品编码=m.产品编码 WHERE m.日期<'2024-01-01' AND m.出入库 IN "
            u"('入库','出库') GROUP BY m.产品编码) s WHERE 出入库明细.序号=s.k AND s.b<>0"_s);
        // Must follow the update: the second DELETE spares only rows whose 理由 is now 上年度盘点. Its IS
        // NULL test is needed because NULL<>'…' is not true, and rows without a 理由 would stay
        // behind.
        for (const char16_t* sql :
             {u"DELETE FROM 出入库单 WHERE 日期<'2024-01-01'",
              u"DELETE FROM 出入库明细 WHERE 日期<'2024-01-01' AND (理由 IS NULL OR "
              u"理由<>'上年度盘点')",
              u"DELETE FROM 进货单 WHERE 进货日期<'2024-01-01' AND 应付金额=已付金额",
              u"DELETE FROM 进货明细 WHERE 日期<'2024-01-01' AND 结帐情况='现金'",
              u"DELETE FROM 外购单 WHERE 进货日期<'2024-01-01' AND 应付金额=已付金额",
              u"DELETE FROM 外购明细 WHERE 日期<'2024-01-01' AND 结帐情况='现金'",
              u"DELETE FROM 销货单 WHERE 销货日期<'2024-01-01' AND 应收金额=已收金额",
              u"DELETE FROM 销货明细 WHERE 日期<'2024-01-01' AND 结帐情况='现金'",
              u"DELETE FROM 采购单 WHERE 日期<'2024-01-01'",
              u"DELETE FROM 采购明细 WHERE 日期<'2024-01-01'"})
            bench::exec(raw, QString::fromUtf16(sql));
        bench::exec(raw, u"COMMIT"_s);
    }
}

} // namespace

namespace bench {

// The server measurements on a shop of that size, when a server answers.
bool registerServerBenchmarks(int products, int movements, const std::function<int(int)>& codeOf)
{
    // Without a server nothing is registered and shop() stays empty; the false result tells main()
    // not to call dropServerShop().
    if (!bench::serverAnswers())
        return false;
    setShopGlobals(kPgToday);
    shop() = std::make_unique<PgShop>(products, movements, kPgToday, codeOf);
    benchmark::RegisterBenchmark("BM_PgStatisticsProgram", BM_PgStatisticsProgram)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PgStatisticsRaw", BM_PgStatisticsRaw)
        ->Unit(benchmark::kMillisecond);
    // The fixed count adds /iterations:2 to the reported name, and main() looks the time up under
    // that full name.
    benchmark::RegisterBenchmark("BM_PgYearEndProgram", BM_PgYearEndProgram)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("BM_PgYearEndRaw", BM_PgYearEndRaw)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    return true;
}

void dropServerShop()
{
    // Called after main() has run the benchmarks and let go of theApp.m_pConnection, so the
    // program no longer holds a connection to the shop.
    shop().reset();
}

} // namespace bench
