// The sales dialog's catalogue against the same statement stepped by hand, in the same run:
//   open: the dialog made and initialised (rights, category tree, the header row reserved, the
//         first fill of 51 products, in 序号 order)
//         against the statement prepared and stepped by hand for the 51 rows the dialog shows,
//         each column read typed and kept as the program's display text;
//   root: a click on the tree's root (every product filled)
//         against the same for every row.
// The first fill reads only the 51 rows it shows (rows_read, at most 100), so the open no longer
// grows with the catalogue. 10^5 products; the ratios and the first iterations in the process are
// printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/MervantaApp.h"
#include "platform/text/GbkText.h"
#include "sales/SalesDlg.h"

#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

constexpr int kProducts = 100000;
const char* const kStatement = "SELECT * FROM 产品 Where 1=1 Order by 序号";

// A finished-goods shop of 10^5 products in two categories, numbered 1.. by 序号.
struct Shop
{
    QString folder = bench::runFolder().path() + u'/';
    QString path;

    Shop()
    {
        sqlite3* db = bench::newShopDatabase(u"ERP.db"_s, &path);
        text::writeLines(folder + u"产品类别.txt"_s,
                         {u"全部"_s, u" 成品库"_s, u"  书桌"_s, u"  沙发"_s});
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* stmt = nullptr;
        check(
            sqlite3_prepare_v2(db,
                               "INSERT INTO 产品 (产品类别,产品名称,拼音码,规格型号,单位,最后进价,"
                               "零售价,库存数,门店数,仓库数,供应商,备注,产品编号,颜色,仓库代号,"
                               "序号) VALUES (?,?,?,?,'张',?,?,5,2,3,'本厂',?,?,'胡桃色','001',?)",
                               -1, &stmt, nullptr),
            db);
        for (int i = 0; i < kProducts; ++i) {
            const std::string category = i % 2 ? "成品库书桌" : "成品库沙发";
            const std::string name = (i % 2 ? "实木书桌" : "布艺沙发") + std::to_string(i % 97);
            const std::string pinyin = "PY" + std::to_string(i % 1000);
            const std::string model = std::to_string(1000 + i % 15 * 100) + "*600";
            const std::string remark = i % 11 ? "" : "样品，勿售";
            const std::string serial = "CP" + std::to_string(200000 + i);
            int k = 0;
            for (const std::string* text : {&category, &name, &pinyin, &model})
                sqlite3_bind_text(stmt, ++k, text->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, ++k, 60 + i % 400);
            sqlite3_bind_double(stmt, ++k, 100 + i % 400);
            sqlite3_bind_text(stmt, ++k, remark.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, ++k, serial.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, ++k, i + 1);
            check(sqlite3_step(stmt), db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        bench::exec(db, "COMMIT");
        sqlite3_close_v2(db);
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

void logIn(Shop& s)
{
    bench::logInAsAdministrator(s.path, s.folder, {u"001"_s}, {u"成品库"_s});
    bench::startAsTheProgram();
}

// Every column of the statement's first `limit` rows as its display text.
std::vector<QStringList> rawRead(const Shop& s, size_t limit)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(s.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    std::vector<QStringList> rows = bench::rawRows(db, kStatement, {}, limit);
    sqlite3_close_v2(db);
    return rows;
}

void BM_OpenDialog(benchmark::State& state)
{
    Shop& s = shop();
    logIn(s);
    bench::FirstIteration first(state, "open dialog");
    for (auto _ : state) {
        std::unique_ptr<CSalesDlg> dlg;
        first.time([&] {
            dlg = std::make_unique<CSalesDlg>();
            dlg->initDialog();
        });
        if (dlg->m_nCatalogueRows != 52)
            state.SkipWithError("the first fill is not 51 rows");
        // The first fill reads only the products it shows.
        state.counters["rows_read"] = dlg->m_pane.RowsRead();
        if (dlg->m_pane.RowsRead() > 100)
            state.SkipWithError("the first fill read more than 100 rows");
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    theApp.m_pConnection.reset();
}

void runRaw(benchmark::State& state, size_t limit, const char* name)
{
    Shop& s = shop();
    bench::FirstIteration first(state, name);
    for (auto _ : state) {
        std::vector<QStringList> rows;
        first.time([&] { rows = rawRead(s, limit); });
        state.PauseTiming();
        rows.clear();
        state.ResumeTiming();
    }
}

void BM_OpenRaw(benchmark::State& state)
{
    runRaw(state, 51, "open raw");
}

void BM_RootRaw(benchmark::State& state)
{
    runRaw(state, size_t(-1), "root raw");
}

void BM_RootDialog(benchmark::State& state)
{
    Shop& s = shop();
    logIn(s);
    CSalesDlg dlg;
    dlg.initDialog();
    QTreeWidgetItem* root = dlg.findChild<QTreeWidget*>(u"tree"_s)->topLevelItem(0);
    bench::FirstIteration first(state, "root dialog");
    for (auto _ : state) {
        first.time([&] { dlg.OnTreeSelChanging(root); });
        if (dlg.m_nCatalogueRows != kProducts + 1)
            state.SkipWithError("the fill is not complete");
    }
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    for (const char* what : {"Open", "Root"})
        reporter.PrintDialogRatio(what, std::string("BM_") + what + "Dialog",
                                  std::string("BM_") + what + "Raw");
    return 0;
}
