// The purchase dialog's catalogue against the same work done with raw SQLite calls, in the same
// run, on a shop of 10^5 products:
//   open:   the goods-receipt dialog made and initialised (category tree, catalogue filled with
//           every product in 序号 order, header row reserved, lines set up)
//   search: 查找 with a word (every product read in table order, the rows holding the word in
//           any field kept)
// against preparing the same statement, stepping it and taking every column as its display text.
// The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/MervantaApp.h"
#include "platform/text/GbkText.h"
#include "purchasing/PurchaseDlg.h"

#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

// BM_OpenDialog checks this count against the filled catalogue, so it also sets what a complete
// one is: 100000 products plus the header row, 100001 grid rows.
constexpr int kProducts = 100000;
// The three tables are read with the same index c, so entry c must describe one kind of product in
// each: index 1 is 一号仓床垫, 乳胶床垫 and warehouse 001. A new kind needs an entry in all three and a new
// modulus in the loop below.
const char* const kCategories[] = {"一号仓沙发", "一号仓床垫", "二号仓餐桌", "二号仓椅子",
                                   "三号仓板材"};
const char* const kNames[] = {"布艺沙发", "乳胶床垫", "实木餐桌", "网布办公椅", "多层板"};
const char* const kWarehouseCodes[] = {"001", "001", "002", "002", "003"};

// The constructor writes the category file and the product rows, then closes its handle; after
// that only the folder and the database path are kept, and both sides of the comparison open the
// same file.
struct Shop
{
    QString folder = bench::runFolder().path() + u'/';
    QString path;

    Shop()
    {
        sqlite3* db = bench::newShopDatabase(u"ERP.db"_s, &path);
        // The number of leading spaces gives the depth in the tree. A product's category text
        // joins the two lower levels, so 一号仓 and 沙发 appear in the rows as 一号仓沙发.
        text::writeLines(folder + u"产品类别.txt"_s,
                         {u"全部"_s, u" 一号仓"_s, u"  沙发"_s, u"  床垫"_s, u" 二号仓"_s,
                          u"  餐桌"_s, u"  椅子"_s, u" 三号仓"_s, u"  板材"_s});
        // One transaction around all the inserts spares SQLite a commit to disk for each row.
        exec(db, "BEGIN");
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO 产品 (产品类别,产品名称,产品代号,规格型号,单位,"
                                 "中间单位,最大单位,系数1,系数2,最后进价,零售价,批发价,库存数,"
                                 "门店数,仓库数,生产厂家,供应商,备注,产品编号,成本价,仓库代号,"
                                 "序号) VALUES (?,?,?,?,?,'盒','箱',4,24,?,?,?,?,?,?,"
                                 "'本厂','华南板材公司',?,?,?,?,?)",
                                 -1, &stmt, nullptr),
              db);
        for (int i = 0; i < kProducts; ++i) {
            // The kinds come in the order 0, 2, 4, 1, 3 and repeat every five products, so
            // neighbouring rows differ in category and warehouse.
            const int c = (i * 7) % 5;
            const std::string name = std::string(kNames[c]) + std::to_string(i % 97 + 1) + "号";
            // Codes stay five digits wide but repeat in the last 10000 products: 0 and 90000 both
            // get A10000. The serial below is different for every product.
            const std::string code = "A" + std::to_string(10000 + i % 90000);
            const std::string model = std::to_string(600 + (i % 15) * 100) + "*400";
            const std::string serial = "CP" + std::to_string(200000 + i);
            const double price = 80 + (i % 400) * 12.5;
            // The counter rises before each bind, so the calls must stay in the order of the
            // question marks; the columns with literal values in the statement take no number.
            int k = 0;
            sqlite3_bind_text(stmt, ++k, kCategories[c], -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, ++k, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, ++k, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, ++k, model.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, ++k, "个", -1, SQLITE_STATIC);
            sqlite3_bind_double(stmt, ++k, price * 0.6);
            sqlite3_bind_double(stmt, ++k, price);
            sqlite3_bind_double(stmt, ++k, price * 0.85);
            // Total stock must equal shop plus warehouse stock, the two values bound next. Product
            // 100 has 9 + 13 = 22.
            sqlite3_bind_double(stmt, ++k, i % 13 + (i * 3) % 41);
            sqlite3_bind_double(stmt, ++k, i % 13);
            sqlite3_bind_double(stmt, ++k, (i * 3) % 41);
            sqlite3_bind_text(stmt, ++k, i % 11 ? "" : "样品，勿售", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, ++k, serial.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, ++k, price * 0.55);
            sqlite3_bind_text(stmt, ++k, kWarehouseCodes[c], -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, ++k, i + 1);
            check(sqlite3_step(stmt), db);
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        exec(db, "COMMIT");
        sqlite3_close_v2(db);
    }
};

Shop& shop()
{
    // Built on the first call and shared from then on. Each benchmark that needs it calls this
    // before its loop, so building the rows is not timed.
    static Shop s;
    return s;
}

// The administrator logged in (the catalogue is every product).
void logIn()
{
    Shop& s = shop();
    bench::logInAsAdministrator(s.path, s.folder, {u"001"_s, u"002"_s, u"003"_s},
                                {u"一号仓"_s, u"二号仓"_s, u"三号仓"_s});
    bench::startAsTheProgram();
}

// Matches products of kind 1 whose number is 7: 103, 588 and so on every 485, 206 rows in all. A
// name such as 乳胶床垫17号 does not contain the word, because the digit must follow the kind directly.
const QString kWord = u"乳胶床垫7号"_s;

void BM_OpenDialog(benchmark::State& state)
{
    logIn();
    for (auto _ : state) {
        auto dlg = std::make_unique<CPurchaseDlg>();
        dlg->initDialog();
        if (dlg->m_nCatalogueRows != kProducts + 1)
            state.SkipWithError("the catalogue is not complete");
        // Only making and filling the dialog is measured; its destruction falls in the pause.
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    // Released only after the last dialog is gone; BM_FindDialog logs in again for itself.
    theApp.m_pConnection.reset();
}

void BM_OpenRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shop().path.toUtf8().constData(), &db), db);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench::rawRows(db, "SELECT * FROM 产品 Where 1=1  Order by 序号").size());
    sqlite3_close_v2(db);
}

void BM_FindDialog(benchmark::State& state)
{
    logIn();
    CPurchaseDlg dlg;
    dlg.initDialog();
    // Set once before the loop, so each timed search looks for the same word in a dialog that is
    // already filled.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(kWord);
    for (auto _ : state)
        dlg.OnFind();
    // The header row is taken off so that this counter can be compared with the one from
    // BM_FindRaw; different numbers mean the two sides did not find the same products.
    state.counters["rows"] = dlg.m_nCatalogueRows - 1;
}

void BM_FindRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shop().path.toUtf8().constData(), &db), db);
    size_t rows = 0;
    for (auto _ : state)
        rows = bench::rawRows(db, "SELECT * FROM 产品 Where 1=1  Order by 产品编码", kWord).size();
    state.counters["rows"] = double(rows);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    // The names are put together from the word, Open giving BM_OpenDialog and BM_OpenRaw, so a
    // renamed benchmark must keep this pattern to be found.
    for (const char* what : {"Open", "Find"})
        reporter.PrintDialogRatio(what, std::string("BM_") + what + "Dialog",
                                  std::string("BM_") + what + "Raw");
    return 0;
}
