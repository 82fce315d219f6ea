// The stock slip dialog and its save against the same work done with raw SQLite calls, in the
// same run, on a shop of 10^5 products:
//   category: a click on a warehouse in the tree (the catalogue refilled with its products)
//   find:     查找 with a word (every product read in table order, the rows holding it kept)
// against the same statement stepped by hand, each column taken as its display text; and
//   save:     a stock-in slip of 50 lines through the slip saver (movement rows, log row, each
//             product's counters and serial list, header, one transaction)
// against hand-written prepared statements writing the same rows in one transaction.
// The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/SaveBench.h"
#include "../support/ShopLogIn.h"
#include "core/MervantaApp.h"
#include "inventory/StockSlipDlg.h"
#include "inventory/rules/StockSlipSaver.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kProducts = 100000;
constexpr int kLines = 50;

// Names and codes pair by index, so 一号仓 goes with 001.
const char* const kWarehouseNames[] = {"一号仓", "二号仓", "三号仓"};
const char* const kWarehouseCodes[] = {"001", "002", "003"};
// kCategories and kNames also run in step: makeDatabase indexes both with the same number, so a
// product's name always suits its category.
const char* const kCategories[] = {"沙发", "床垫", "茶几", "餐椅", "衣柜"};
const char* const kNames[] = {"布艺沙发", "乳胶床垫", "实木茶几", "软包餐椅", "推拉门衣柜"};

// The length passed is in bytes, and SQLITE_TRANSIENT makes SQLite copy the text before the call
// returns. Callers can therefore pass temporaries that die at the end of their statement.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    sqlite3_bind_text(stmt, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// A delivered database with kProducts products over three warehouses of five categories each.
QString makeDatabase(const QString& name)
{
    QString path;
    sqlite3* db = bench::newShopDatabase(name, &path);
    // One transaction around the whole fill spares a commit for each of the 100000 rows.
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 产品 (产品类别,产品名称,产品代号,拼音码,规格型号,单位,"
                             "最后进价,成本价,库存数,门店数,仓库数,入库数,出库数,产品编号,仓库代号,"
                             "序号,颜色,备注) VALUES (?,?,?,?,?,'张',?,?,?,?,?,20,5,?,?,?,?,?)",
                             -1, &stmt, nullptr),
          db);
    for (int i = 0; i < kProducts; ++i) {
        // Warehouse and category together repeat every 15 products. Product i = 7 gets w = 1 and c
        // = 7 / 3 % 5 = 2: category 二号仓茶几, name 实木茶几8号.
        const int w = i % 3;
        const int c = (i / 3) % 5;
        // k counts only the question marks. The literals '张', 20 and 5 take no number, so the
        // binds must follow the order of the remaining columns in the INSERT.
        int k = 0;
        bindText(stmt, ++k, std::string(kWarehouseNames[w]) + kCategories[c]);
        bindText(stmt, ++k, std::string(kNames[c]) + std::to_string(i % 97 + 1) + "号");
        bindText(stmt, ++k, "A" + std::to_string(10000 + i % 90000));
        bindText(stmt, ++k, "PY" + std::to_string(i % 1000));
        bindText(stmt, ++k, std::to_string(600 + (i % 15) * 100) + "*400");
        sqlite3_bind_double(stmt, ++k, 80 + (i % 400) * 12.5);
        sqlite3_bind_double(stmt, ++k, 50 + (i % 400) * 10);
        // 库存数 equals 门店数 plus 仓库数 for each product: i = 40 gives 52 = 2 + 50. The update in
        // BM_SaveRaw recomputes the total from the two parts and relies on the same rule.
        sqlite3_bind_double(stmt, ++k, 12 + i % 41);
        sqlite3_bind_double(stmt, ++k, 2);
        sqlite3_bind_double(stmt, ++k, 10 + i % 41);
        // A comma-separated serial list, CP200007,CQ7 for i = 7. It is at most 16 characters long
        // and never NULL, which BM_SaveRaw needs when it reads the list back.
        bindText(stmt, ++k, "CP" + std::to_string(200000 + i) + ",CQ" + std::to_string(i));
        bindText(stmt, ++k, kWarehouseCodes[w]);
        sqlite3_bind_int(stmt, ++k, i + 1);
        bindText(stmt, ++k, i % 7 ? "" : "胡桃色");
        bindText(stmt, ++k, i % 11 ? "" : "样品，勿售");
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    exec(db, "COMMIT");
    sqlite3_close_v2(db);
    return path;
}

// Built on the first call and then shared by the category and find benchmarks of both sides, which
// must read the same rows. The save benchmarks write, so they make databases of their own.
const QString& shopDatabase()
{
    static const QString path = makeDatabase(u"ERP.db"_s);
    return path;
}

// The administrator logged in on the shop, flag clear, in 一号仓.
void logIn()
{
    bench::logInAsAdministrator(shopDatabase(), bench::runFolder().path() + u'/',
                                bench::textList(kWarehouseCodes), bench::textList(kWarehouseNames));
    bench::startAsTheProgram();
    // The tree is written as indented text: no space for the root, one for a warehouse, two for a
    // category under it.
    QStringList lines = {u"全部"_s};
    for (const char* w : kWarehouseNames) {
        lines.append(u" "_s + QString::fromUtf8(w));
        for (const char* c : kCategories)
            lines.append(u"  "_s + QString::fromUtf8(c));
    }
    text::writeLines(theApp.m_strDataFolder + u"产品类别.txt"_s, lines);
}

// Every column of every row as a QString, the rows holding the term kept.
int rawRead(sqlite3* db, const char* sql, const QString& term = QString())
{
    return int(bench::rawRows(db, sql, term).size());
}

sqlite3* openRaw()
{
    // The path call builds the shop if it does not exist yet, so callers open the connection
    // before their timed loop. Read-only keeps the raw side from changing the shared shop.
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(shopDatabase().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db);
    return db;
}

std::unique_ptr<CStockSlipDlg> openDialog()
{
    logIn();
    auto dlg = std::make_unique<CStockSlipDlg>();
    dlg->initDialog();
    return dlg;
}

void BM_CategoryDialog(benchmark::State& state)
{
    auto dlg = openDialog();
    QTreeWidgetItem* root = dlg->findChild<QTreeWidget*>(u"tree"_s)->topLevelItem(0);
    // This has to be the warehouse named in BM_CategoryRaw's LIKE, 一号仓, or the two sides would
    // read different rows. The fill gives it 33334 products (i = 0, 3, ... 99999).
    QTreeWidgetItem* warehouse = root ? root->child(0) : nullptr;
    if (!warehouse) {
        state.SkipWithError("no warehouse in the tree");
        return;
    }
    dlg->OnCategorySelChanging(warehouse); // the first fill, cut at 51 rows
    for (auto _ : state)
        dlg->OnCategorySelChanging(warehouse);
    // One less than the grid's count, to be set beside the row count of the raw side.
    state.counters["rows"] = dlg->m_nCatalogueRowCount - 1;
}

void BM_CategoryRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    int rows = 0;
    for (auto _ : state)
        rows = rawRead(db, "SELECT * FROM 产品 WHERE 1=1 AND (产品类别 LIKE '一号仓%') "
                           "ORDER BY 序号");
    state.counters["rows"] = rows;
    sqlite3_close_v2(db);
}

void BM_FindDialog(benchmark::State& state)
{
    auto dlg = openDialog();
    // The word fits products with c = 1 and i % 97 = 0, the first being i = 485, and 207 in all.
    // 乳胶床垫11号 does not hold it, because 号 must follow the 1 directly.
    dlg->findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"乳胶床垫1号"_s);
    for (auto _ : state)
        dlg->OnFind();
    state.counters["rows"] = dlg->m_nCatalogueRowCount - 1;
}

void BM_FindRaw(benchmark::State& state)
{
    sqlite3* db = openRaw();
    int rows = 0;
    // The word is handed to rawRead and not put into the SQL, so SQLite still returns every
    // product and the filtering happens on the display texts.
    for (auto _ : state)
        rows = rawRead(db, "SELECT * FROM 产品 WHERE 1=1 ORDER BY 产品编码", u"乳胶床垫1号"_s);
    state.counters["rows"] = rows;
    sqlite3_close_v2(db);
}

// Both save benchmarks take their product codes from here, so line i of either slip changes the
// same product.
int lineCode(int i)
{
    return bench::spreadCode(i, kProducts, kLines);
}

void BM_SaveSlip(benchmark::State& state)
{
    bench::SaveConnection saving;
    for (auto _ : state) {
        // Filling a new database of 100000 products and composing the slip stay off the clock;
        // only Save is timed. A new database each time means no iteration meets counters or
        // serials left by the one before.
        state.PauseTiming();
        db::Connection& connection = saving.Reopen(makeDatabase, u"saver.db"_s);
        CStockSlipSaver saver(bench::savingContext(
            connection, QDateTime(QDate(2012, 5, 3), QTime(9, 12)),
            bench::textList(kWarehouseCodes), bench::textList(kWarehouseNames)));
        CStockSlip slip;
        // The key is reserved before the lines are built because each line carries it.
        slip.slipKey = QString::number(saver.Reserve(CStockSlip::In));
        slip.date = u"2012-05-03"_s;
        slip.handler = u"张三"_s;
        slip.docNo = u"D9"_s;
        // These values must match the literals in BM_SaveRaw's INSERT, and the quantity 2 also its
        // +2 on the counters.
        for (int i = 0; i < kLines; ++i)
            slip.lines.append({{u"出入库单编码"_s, slip.slipKey},
                               {u"日期"_s, slip.date},
                               {u"产品编码"_s, QString::number(lineCode(i))},
                               {u"产品类别"_s, u"一号仓沙发"_s},
                               {u"产品名称"_s, u"布艺沙发(600*400)"_s},
                               {u"数量"_s, u"2"_s},
                               {u"单位"_s, u"张"_s},
                               {u"理由"_s, u"入库"_s},
                               {u"产品编号"_s, u"D9"_s},
                               {u"出入库"_s, u"入库"_s},
                               {u"内部调整"_s, u"否"_s},
                               {u"仓库名称"_s, u"一号仓"_s},
                               {u"仓库代号"_s, u"001"_s},
                               {u"单据编号"_s, u"D9"_s},
                               {u"单价"_s, u"80"_s}});
        state.ResumeTiming();
        // The callback answers true whatever text it is given, so nothing waits for a user. A
        // failed save ends the benchmark with an error instead of giving a time.
        if (!saver.Save(slip, [](const QString&) { return true; }).saved)
            state.SkipWithError("the slip was not saved");
    }
}

void BM_SaveRaw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The header row is inserted first with only a few columns, because the movement rows need
        // its key. UpdateHeader fills in the rest after the lines.
        bench::RawSave save(state, makeDatabase(u"raw.db"_s),
                            "INSERT INTO 出入库单 (日期,经手人,出入库,仓库代号) VALUES "
                            "('2012-05-03','张三','入库','001')");
        sqlite3* db = save.Db();
        const sqlite3_int64 key = save.Key();
        sqlite3_stmt* line = nullptr;
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* product = nullptr;
        check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO 出入库明细 (出入库单编码,日期,产品编码,产品类别,产品名称,数量,单位,"
                  "理由,产品编号,出入库,内部调整,仓库名称,仓库代号,单据编号,单价) VALUES "
                  "(?,'2012-05-03 00:00:00',?,'一号仓沙发','布艺沙发(600*400)',2,'张','入库',"
                  "'D9','入库','否','一号仓','001','D9',80)",
                  -1, &line, nullptr),
              db);
        check(sqlite3_prepare_v2(db, "SELECT 产品编号 FROM 产品 WHERE 产品编码=?", -1, &read,
                                 nullptr),
              db);
        // SQLite evaluates the right-hand sides on the old row, so 库存数 has to add the 2 itself.
        // Product i = 0 goes from 仓库数 10, 门店数 2, 入库数 20 to 仓库数 12, 入库数 22, 库存数 14. COALESCE keeps
        // a NULL counter from making the sum NULL.
        check(sqlite3_prepare_v2(db,
                                 "UPDATE 产品 SET 仓库数=COALESCE(仓库数,0)+2,"
                                 "入库数=COALESCE(入库数,0)+2,库存数=COALESCE(仓库数,0)+2+"
                                 "COALESCE(门店数,0),产品编号=?,单位='张' WHERE 产品编码=?",
                                 -1, &product, nullptr),
              db);
        for (int i = 0; i < kLines; ++i) {
            const int code = lineCode(i);
            sqlite3_bind_int64(line, 1, key);
            sqlite3_bind_int(line, 2, code);
            check(sqlite3_step(line), db);
            // A stepped statement must be reset before the next line can bind new values to it.
            sqlite3_reset(line);
            sqlite3_bind_int(read, 1, code);
            check(sqlite3_step(read), db);
            // Copied into a string before the reset, which invalidates the pointer SQLite
            // returned.
            std::string serials = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
            sqlite3_reset(read);
            // The list is cut at 50 bytes. The seeded ones stay well below: CP200000,CQ0 becomes
            // CP200000,CQ0,D9.
            serials = (serials + ",D9").substr(0, 50);
            bindText(product, 1, serials);
            sqlite3_bind_int(product, 2, code);
            check(sqlite3_step(product), db);
            sqlite3_reset(product);
        }
        exec(db, "INSERT INTO 操作记录 (日期,操作员,操作模块,操作内容) VALUES "
                 "('2012-05-03 09:12:00','张三','入库','出入库单编码:1 单据编号:D9')");
        save.UpdateHeader("UPDATE 出入库单 SET 日期='2012-05-03 00:00:00',经手人='张三',"
                          "批准人=NULL,备注=NULL,仓库代号='001',单据编号='D9',出入库='入库' "
                          "WHERE 出入库单编码=?");
        // Finalised while the connection they belong to is still open.
        for (sqlite3_stmt* s : {line, read, product})
            sqlite3_finalize(s);
        save.Commit();
    }
}

BENCHMARK(BM_CategoryDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRaw)->Unit(benchmark::kMillisecond);
// The count is fixed because the library chooses iterations by measured time and would not see the
// long paused set-up. It also adds /iterations:5 to the reported name, which the pairs in main
// must repeat.
BENCHMARK(BM_SaveSlip)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_CategoryDialog", "BM_CategoryRaw"},
        {"BM_FindDialog", "BM_FindRaw"},
        {"BM_SaveSlip/iterations:5", "BM_SaveRaw/iterations:5"}};
    for (const auto& [own, raw] : pairs)
        reporter.PrintRatio(own, raw);
    // Closes the shop before main returns, not during the destruction of globals.
    theApp.m_pConnection.reset();
    return 0;
}
