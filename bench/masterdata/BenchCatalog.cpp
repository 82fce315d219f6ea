// The product catalogue against the same work done with raw SQLite calls, in the same run:
//   open:     the dialog made and initialised (category tree, grid titles, the fill of every
//             product the administrator sees, in 序号 order)
//   category: a click on a warehouse in the tree (the list refilled with its products)
//   search:   查询 with a word (every product read, the rows holding the word kept)
// against the same statement prepared and stepped by hand, every column read typed and kept as the
// program's display text (bench::rawRows), the rows kept as the dialog keeps its list.
// Shops of 10^4, 10^5 and 10^6 products; the ratios, the first iterations in the process and the
// open's peak memory are printed at the end (run bench/fresh.sh for first runs in fresh processes).

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "masterdata/ProductCatalogDlg.h"
#include "platform/text/GbkText.h"
#include "ui/CategoryTreePanel.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

// Warehouses and the categories kept in each, as the category file lists them.
struct Category
{
    const char* warehouse; // name
    // Joined to the warehouse with no separator to give 产品类别: "一号仓" and "床垫" are stored as
    // "一号仓床垫". The warehouse stays a prefix, which is what the LIKE '一号仓%' of BM_CategoryRaw
    // matches.
    const char* path;      // below the warehouse
    const char* unit;
    // Picked by i % 4, so an entry needs all four: a shorter list would leave a null pointer, from
    // which no std::string can be built.
    const char* names[4];
};

// Names and codes are parallel: one index stands for one warehouse in both arrays, and logIn hands
// both over in this order.
const char* const kWarehouseNames[] = {"一号仓", "二号仓", "三号仓"};
const char* const kWarehouseCodes[] = {"001", "002", "003"};

// Five entries a warehouse, in the order of kWarehouseNames. Shop divides an entry's position by 5
// to get the warehouse code and writes a warehouse line whenever the name changes, so an entry
// added to one warehouse alone, or out of its group, would give products the wrong code.
const Category kCategories[] = {
    {"一号仓",
     "沙发布艺沙发",
     "套",
     {"三人布艺沙发", "转角布艺沙发", "单人布艺沙发", "布艺贵妃榻"}},
    {"一号仓", "沙发皮沙发", "套", {"头层皮沙发", "真皮转角沙发", "皮艺单人沙发", "皮沙发脚踏"}},
    {"一号仓", "成品沙发", "套", {"成品组合沙发", "成品沙发床", "成品懒人沙发", "成品沙发椅"}},
    {"一号仓", "床垫", "张", {"弹簧床垫", "乳胶床垫", "椰棕床垫", "记忆棉床垫"}},
    {"一号仓", "茶几", "张", {"实木茶几", "钢化玻璃茶几", "大理石茶几", "伸缩茶几"}},
    {"二号仓", "椅子办公椅", "把", {"人体工学椅", "网布办公椅", "皮质老板椅", "会议椅"}},
    {"二号仓", "椅子餐椅", "把", {"实木餐椅", "软包餐椅", "曲木餐椅", "吧台椅"}},
    {"二号仓", "餐桌", "张", {"实木餐桌", "岩板餐桌", "圆餐桌", "折叠餐桌"}},
    {"二号仓", "柜子衣柜", "组", {"推拉门衣柜", "平开门衣柜", "儿童衣柜", "转角衣柜"}},
    {"二号仓", "柜子书柜", "组", {"书柜", "书架", "展示柜", "储物柜"}},
    {"三号仓", "原材料板材", "张", {"多层板", "密度板", "刨花板", "实木指接板"}},
    {"三号仓", "原材料五金", "个", {"铰链", "抽屉滑轨", "拉手", "气压杆"}},
    {"三号仓", "原材料布料", "米", {"亚麻布", "绒布", "科技布", "帆布"}},
    {"三号仓", "原材料海绵", "块", {"高密度海绵", "回弹海绵", "阻燃海绵", "定型海绵"}},
    {"三号仓", "包装材料", "卷", {"珍珠棉", "气泡膜", "瓦楞纸箱", "缠绕膜"}},
};
constexpr int kCategoryCount = int(std::size(kCategories));

// The empty first entry leaves every seventh product without a colour.
const char* const kColors[] = {"", "白色", "黑色", "胡桃色", "原木色", "灰色", "米黄"};
const char* const kMakers[] = {"佛山顺德家具厂", "东莞厚街木业", "成都崇州家具城", "本厂"};
const char* const kSuppliers[] = {"华南板材公司", "永康五金批发", "柯桥布料行", "本厂自产"};

// SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries that are gone
// before sqlite3_step runs, so a pointer kept by the statement would dangle. The length is in
// bytes, as the UTF-8 text needs.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    sqlite3_bind_text(stmt, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// A shop's database with `count` products spread over the categories, numbered 1.. by 序号.
struct Shop
{
    // Removes the folder with the database and the category file when the Shop is destroyed;
    // shop() keeps every Shop in a static map, so they last until the process ends.
    QTemporaryDir dir;
    QString folder;
    QString path;
    int products = 0;

    // Makes the empty database through the program's own code, writes the category file beside it,
    // then fills 产品 with raw SQLite calls. A failure at any of the checked steps ends the process,
    // as a half-filled shop would make the timings meaningless.
    explicit Shop(int count) : products(count)
    {
        folder = dir.path() + u'/';
        path = folder + u"ERP.db"_s;
        QString error;
        if (!CProgramFolder::CreateDatabase(path, &error)) {
            std::fprintf(stderr, "database: %s\n", qPrintable(error));
            std::abort();
        }
        // The indent gives the level: none for the root, one space for a warehouse, two for a
        // category below it. warehouseItem later looks for the warehouses directly under the root.
        QStringList lines = {u"全部"_s};
        const char* last = "";
        for (const Category& c : kCategories) {
            // Compared by content with the entry before, so a warehouse is written once as long as
            // its entries stand together in kCategories.
            if (std::string(last) != c.warehouse)
                lines.append(u" "_s + QString::fromUtf8(c.warehouse));
            last = c.warehouse;
            lines.append(u"  "_s + QString::fromUtf8(c.path));
        }
        text::writeLines(folder + u"产品类别.txt"_s, lines);

        sqlite3* db = nullptr;
        // Opened without SQLITE_OPEN_CREATE: the file has to be there already from CreateDatabase,
        // and a wrong path fails here instead of giving an empty database.
        check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        // One transaction for all the rows; otherwise each INSERT would commit by itself, which
        // for 10^6 products would take far longer than the benchmarks.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* stmt = nullptr;
        check(
            sqlite3_prepare_v2(
                db,
                "INSERT INTO 产品 (产品类别,产品名称,产品代号,拼音码,规格型号,单位,中间单位,"
                "最大单位,系数1,系数2,最后进价,零售价,批发价,库存数,门店数,仓库数,生产厂家,供应商,"
                "备注,门店基数,产品编号,成本价,颜色,仓库代号,序号,入库数,出库数,上期盘存,出库金额)"
                " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                -1, &stmt, nullptr),
            db);
        for (int i = 0; i < count; ++i) {
            // Neighbouring rows belong to different categories, as a catalogue grows over years.
            const Category& c = kCategories[(i * 7) % kCategoryCount];
            // The entry's position in the table, five to a warehouse, gives the index of the code.
            // For i = 1 the entry is 7 (二号仓, 餐桌), 7 / 5 = 1, and the code is "002".
            const int w = int(&c - kCategories) / 5;
            const std::string name =
                std::string(c.names[i % 4]) + std::to_string(i % 97 + 1) + "号";
            // From 80 to 5067.5 in steps of 12.5, starting again every 400 products; the purchase,
            // wholesale and cost prices below are fractions of it.
            const double price = 80 + (i % 400) * 12.5;
            const double shop = i % 13;
            const double store = (i * 3) % 41;
            // The parameters are bound by counting up, so the order of the binds has to follow the
            // column list of the INSERT: 29 columns, 29 binds.
            int k = 0;
            bindText(stmt, ++k, std::string(c.warehouse) + c.path);
            bindText(stmt, ++k, name);
            bindText(stmt, ++k, "A" + std::to_string(10000 + i % 90000));
            bindText(stmt, ++k, "PY" + std::to_string(i % 1000));
            bindText(stmt, ++k,
                     std::to_string(600 + (i % 15) * 100) + "*" +
                         std::to_string(400 + (i % 7) * 50) + "*" +
                         std::to_string(450 + (i % 5) * 100));
            bindText(stmt, ++k, c.unit);
            // Every third product has a middle and a largest unit, and 系数2 below is 12 for the
            // same products and 1 for the others; the three conditions belong together.
            bindText(stmt, ++k, i % 3 ? "" : "箱");
            bindText(stmt, ++k, i % 3 ? "" : "托");
            sqlite3_bind_int(stmt, ++k, 1);
            sqlite3_bind_int(stmt, ++k, i % 3 ? 1 : 12);
            sqlite3_bind_double(stmt, ++k, price * 0.6);
            sqlite3_bind_double(stmt, ++k, price);
            sqlite3_bind_double(stmt, ++k, price * 0.85);
            // Kept equal to 门店数 plus 仓库数. For i = 20 the shop holds 7 and the store 19, so 库存数 is
            // 26.
            sqlite3_bind_double(stmt, ++k, shop + store);
            sqlite3_bind_double(stmt, ++k, shop);
            sqlite3_bind_double(stmt, ++k, store);
            bindText(stmt, ++k, kMakers[i % 4]);
            // The supplier changes every four rows while the maker changes every row, so sixteen
            // neighbouring rows show all sixteen pairs.
            bindText(stmt, ++k, kSuppliers[(i / 4) % 4]);
            bindText(stmt, ++k, i % 11 ? "" : "样品，勿售");
            sqlite3_bind_double(stmt, ++k, 2);
            bindText(stmt, ++k, "CP" + std::to_string(200000 + i));
            sqlite3_bind_double(stmt, ++k, price * 0.55);
            bindText(stmt, ++k, kColors[i % 7]);
            bindText(stmt, ++k, kWarehouseCodes[w]);
            sqlite3_bind_int(stmt, ++k, i + 1);
            // 入库数 less the 出库数 of 20 leaves the 仓库数 bound above.
            sqlite3_bind_double(stmt, ++k, store + 20);
            sqlite3_bind_double(stmt, ++k, 20);
            sqlite3_bind_double(stmt, ++k, store);
            sqlite3_bind_double(stmt, ++k, price * 20);
            check(sqlite3_step(stmt), db);
            // Readies the statement for the next row. Reset keeps the old bindings, which does no
            // harm as every parameter is bound again in each pass.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close_v2(db);
    }
};

// Makes the shop of a size at the first request and gives the same one back afterwards. Google
// Benchmark may call a benchmark function several times while it settles the iteration count, and
// the dialog and raw sides have to read the same data. The callers ask for it before their timed
// loop.
Shop& shop(int count)
{
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto& s = shops[count];
    if (!s)
        s = std::make_unique<Shop>(count);
    return *s;
}

// The administrator of the shop logged in, with the main window's status bar taking the fill's
// progress as it does in the program.
void logIn(Shop& s)
{
    // The shops differ by size, so every dialog benchmark logs in to its own before it makes a
    // dialog.
    bench::logInAsAdministrator(s.path, s.folder, bench::textList(kWarehouseCodes),
                                bench::textList(kWarehouseNames));
    bench::startAsTheProgram();
}

// A connection of its own for the raw side, read-only so that the measured statements cannot
// change the shop. The caller closes it.
sqlite3* openRaw(const Shop& s)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(s.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    return db;
}

// Looks through the direct children of the root only. A missing root or a name not found ends the
// process, since there would be no click to time.
QTreeWidgetItem* warehouseItem(CProductCatalogDlg& dlg, const QString& name)
{
    QTreeWidgetItem* root = dlg.m_categories->m_hRoot;
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == name)
            return root->child(i);
    }
    std::fprintf(stderr, "no tree item %s\n", qPrintable(name));
    std::abort();
}

void BM_OpenDialog(benchmark::State& state)
{
    Shop& s = shop(int(state.range(0)));
    logIn(s);
    bench::FirstIteration first(state, "open dialog " + std::to_string(s.products));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The peak is reset for every iteration with the clock stopped, so it covers one opening
        // and its cost stays out of the time.
        bench::resetPeakMemory();
        state.ResumeTiming();
        std::unique_ptr<CProductCatalogDlg> dlg;
        first.time([&] {
            dlg = std::make_unique<CProductCatalogDlg>();
            dlg->initDialog();
        });
        state.PauseTiming();
        // Read while the dialog still holds its list; after dlg.reset() it would come too late to
        // pair with what the dialog keeps. The largest value of all iterations is reported.
        peak = std::max(peak, bench::peakMemoryMb());
        // m_nRowCount counts the title row too: 10000 products give 10001.
        if (dlg->m_nRowCount != s.products + 1)
            state.SkipWithError("the list is not complete");
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    // The last dialog was destroyed inside the loop, so nothing made here still uses the
    // connection.
    theApp.m_pConnection.reset();
}

void BM_OpenRaw(benchmark::State& state)
{
    Shop& s = shop(int(state.range(0)));
    sqlite3* db = openRaw(s);
    bench::FirstIteration first(state, "open raw " + std::to_string(s.products));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::resetPeakMemory();
        state.ResumeTiming();
        std::vector<QStringList> rows;
        first.time(
            [&] { rows = bench::rawRows(db, "SELECT * FROM 产品 Where 1=1 Order by 序号"); });
        // The dialog keeps its rows while it is open: neither side's clean-up is measured.
        state.PauseTiming();
        peak = std::max(peak, bench::peakMemoryMb());
        // Destroys the rows while the clock is stopped; what goes at the end of the pass is an
        // empty vector.
        rows.clear();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    sqlite3_close_v2(db);
}

void BM_CategoryDialog(benchmark::State& state)
{
    Shop& s = shop(int(state.range(0)));
    logIn(s);
    // Made and filled once before the loop, so the iterations time the refill alone.
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // 一号仓 holds five of the fifteen categories, a third of the products: 3333 of 10000.
    QTreeWidgetItem* item = warehouseItem(dlg, u"一号仓"_s);
    bench::FirstIteration first(state, "category dialog " + std::to_string(s.products));
    for (auto _ : state)
        first.time([&] { dlg.OnTreeSelChanging(item); });
    // Without the title row, so that it can be compared with the rows counter of BM_CategoryRaw.
    state.counters["rows"] = dlg.m_nRowCount - 1;
}

void BM_CategoryRaw(benchmark::State& state)
{
    Shop& s = shop(int(state.range(0)));
    sqlite3* db = openRaw(s);
    int rows = 0;
    bench::FirstIteration first(state, "category raw " + std::to_string(s.products));
    for (auto _ : state) {
        std::vector<QStringList> read;
        first.time([&] {
            read = bench::rawRows(
                db, "SELECT * FROM 产品 Where 1=1 AND (产品类别 LIKE '一号仓%') Order by 序号");
        });
        rows = int(read.size());
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    sqlite3_close_v2(db);
}

void BM_SearchDialog(benchmark::State& state)
{
    Shop& s = shop(int(state.range(0)));
    logIn(s);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // 皮沙发 stands in the category of one entry of fifteen, which gives 666 of 10000 products. The
    // field is found by its object name, so a rename in the dialog has to be followed here.
    dlg.findChild<QLineEdit*>(u"queryEdit"_s)->setText(u"皮沙发"_s);
    bench::FirstIteration first(state, "search dialog " + std::to_string(s.products));
    for (auto _ : state)
        first.time([&] { dlg.OnQuery(); });
    state.counters["rows"] = dlg.m_nRowCount - 1;
}

void BM_SearchRaw(benchmark::State& state)
{
    Shop& s = shop(int(state.range(0)));
    sqlite3* db = openRaw(s);
    int rows = 0;
    bench::FirstIteration first(state, "search raw " + std::to_string(s.products));
    for (auto _ : state) {
        first.time([&] {
            // The word goes to rawRows and not into the SQL, so SQLite returns every product and
            // the filter works on the display texts. There is no ORDER BY, unlike in the other two
            // raw statements.
            rows = int(bench::rawRows(db, "SELECT * FROM 产品 Where 1=1 ", u"皮沙发"_s).size());
        });
    }
    state.counters["rows"] = rows;
    sqlite3_close_v2(db);
}

// Only the opening is run at 10^6; main skips the sizes the other pairs do not have. The names and
// arguments here make up the keys main looks up, such as "BM_OpenDialog/10000".
BENCHMARK(BM_OpenDialog)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryDialog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryRaw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchDialog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRaw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    for (const char* what : {"Open", "Category", "Search"}) {
        for (const char* n : {"10000", "100000", "1000000"}) {
            const std::string dialogName = std::string("BM_") + what + "Dialog/" + n;
            const std::string rawName = std::string("BM_") + what + "Raw/" + n;
            const auto dialog = reporter.times.find(dialogName);
            const auto raw = reporter.times.find(rawName);
            // A pair is printed only when both sides ran, which also covers a run narrowed by a
            // benchmark filter.
            if (dialog == reporter.times.end() || raw == reporter.times.end())
                continue;
            // The ratio is dialog over raw: 300 ms against 200 ms prints 1.50. The line is left
            // open for PrintFirst to add the first iterations.
            std::printf("%-9s %7s products   dialog %8.1f ms   raw %7.1f ms   ratio %5.2f", what, n,
                        dialog->second, raw->second, dialog->second / raw->second);
            reporter.PrintFirst(dialogName, rawName);
            std::printf("\n");
        }
    }
    // The raw peak is optional here: when that side did not run, 0 is printed in its place.
    for (const char* n : {"10000", "100000", "1000000"}) {
        const auto peak = reporter.peaks.find(std::string("BM_OpenDialog/") + n);
        const auto rawPeak = reporter.peaks.find(std::string("BM_OpenRaw/") + n);
        if (peak != reporter.peaks.end())
            std::printf(
                "Open      %7s products   peak memory of the open %7.0f MB   raw %7.0f MB\n", n,
                peak->second, rawPeak != reporter.peaks.end() ? rawPeak->second : 0.0);
    }
    return 0;
}
