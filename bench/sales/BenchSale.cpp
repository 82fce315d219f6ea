// A cash sale of 50 lines saved through the sales saver, against hand-written statements writing
// the same rows, in the same run: per line the 销货明细 row, the product read and its
// 仓库数/库存数/出库数/零售价/单位/产品编号 set, the 出入库明细 row, the product's row of
// 产品类别月销售统计 moved; then the log row, the header, the ledger's balance row and its
// posting row; one transaction. Both write the document-number file (synced) before it.
// 10^5 products and 10^5 statistics rows; the ratio is printed at the end.

#include "../support/BenchSupport.h"
#include "../support/SaveBench.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "sales/rules/SalesPosting.h"
#include "sales/rules/SalesSaver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

// Times one 50-line cash sale written twice, once through CSalesSaver and once by hand-prepared
// SQLite statements. Every iteration of either benchmark first builds its own database, so no save
// meets stock, statistics or ledger rows moved by an earlier one. Both sides take their products
// from the same code sequence and use the same date, quantity, price and warehouse, so a change to
// the sale on one side has to be repeated on the other. The main function then looks up the two
// measured times by benchmark name and prints them with their ratio.
constexpr int kProducts = 100000;
constexpr int kLines = 50;

// A delivered database with 10^5 products, a statistics row for each, and a ledger of 现金 10^6.
QString makeDatabase(const QString& name)
{
    QString path;
    sqlite3* db = bench::newShopDatabase(name, &path);
    // No WHERE clause: each ledger row the delivered database holds gets these balances.
    exec(db, "UPDATE 收支明细表 SET 现金=1000000, 债权=0, 债务=0");
    // One transaction around the 2 × 10^5 inserts; without it SQLite would commit after each one.
    exec(db, "BEGIN");
    sqlite3_stmt* product = nullptr;
    sqlite3_stmt* stat = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 产品 (产品类别,产品名称,规格型号,单位,门店数,仓库数,"
                             "库存数,出库数,仓库代号,序号,产品编号) VALUES ('办公',?,'M','张',0,"
                             "300,300,0,'001',?,'A1,B7')",
                             -1, &product, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 产品类别月销售统计 (产品类别,\"1日\",小计,合计) "
                             "VALUES (?,1,1,1)",
                             -1, &stat, nullptr),
          db);
    for (int i = 0; i < kProducts; ++i) {
        char productName[32];
        char key[40];
        std::snprintf(productName, sizeof productName, "P%d", i);
        // The statistics key is the product name with its 规格型号 in brackets, so P41 with 'M' gives
        // P41(M). The raw save rebuilds the same text from the product row; if the two forms
        // differed, its UPDATE would match no row and still finish without an SQLite error.
        std::snprintf(key, sizeof key, "P%d(M)", i);
        sqlite3_bind_text(product, 1, productName, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(product, 2, i + 1);
        check(sqlite3_step(product), db);
        sqlite3_reset(product);
        sqlite3_bind_text(stat, 1, key, -1, SQLITE_TRANSIENT);
        check(sqlite3_step(stat), db);
        sqlite3_reset(stat);
    }
    sqlite3_finalize(product);
    sqlite3_finalize(stat);
    exec(db, "COMMIT");
    sqlite3_close_v2(db);
    return path;
}

// Both saves call this with the same i, so they touch the same products in the same order.
int lineCode(int i)
{
    return bench::spreadCode(i, kProducts, kLines);
}

// Building the database, reserving the key and filling the document happen with the clock paused;
// only Save is timed.
void BM_SaveSale(benchmark::State& state)
{
    bench::SaveConnection saving;
    for (auto _ : state) {
        state.PauseTiming();
        // The saver and document live inside the loop body, so they are gone before the next
        // Reopen replaces the database.
        db::Connection& connection = saving.Reopen(makeDatabase, u"saver.db"_s);
        CSalesSaver saver(bench::savingContext(
            connection, QDateTime(QDate(2012, 5, 7), QTime(9, 12)), {u"001"_s}, {u"成品库"_s}));
        CSalesDocument doc;
        doc.docKey = QString::number(saver.Reserve(doc.docType, u"001"_s));
        doc.date = u"2012-05-07"_s;
        doc.credit = false;
        doc.reduceStock = true;
        doc.autoStockOut = true;
        int fields = 0;
        {
            // WHERE 1=0 returns no rows but still gives the column count that sizes each line. The
            // inner block ends the recordset before the save begins.
            db::Recordset rs(connection, u"SELECT * FROM 销货明细 WHERE 1=0"_s);
            fields = rs.fieldCount();
        }
        for (int i = 0; i < kLines; ++i) {
            using namespace salesline;
            CSalesLine line(fields + 1);
            line[kCode] = QString::number(lineCode(i));
            line[kCategory] = u"办公"_s;
            // Names count from P0 and product codes from 1, so code 42 is product P41.
            line[kName] = u"P"_s + QString::number(lineCode(i) - 1);
            line[kDate] = doc.date;
            line[kQuantity] = u"2"_s;
            line[kUnit] = u"张"_s;
            line[kPrice] = u"10"_s;
            line[kStore] = u"成品库"_s;
            line[kPayment] = u"现金"_s;
            line[kCost] = u"6"_s;
            line[kSerials] = u"B7"_s;
            line[kWarehouse] = u"001"_s;
            doc.lines.append(line);
        }
        // 50 lines of 2 pieces at 10 make 1000, the amount the raw side writes into its header and
        // ledger. A new quantity or price must be carried into this factor of 20.
        doc.total = 20 * kLines;
        state.ResumeTiming();
        // The callback answers true to whatever text it is given, so the save never waits for a
        // user.
        const CSalesSaveResult result = saver.Save(doc, [](const QString&) { return true; });
        if (!result.saved)
            state.SkipWithError("the sale was not saved");
    }
}

// The header row is inserted first, with only its date and 经手人, because the lines need its key;
// the amounts follow once the lines are written.
void BM_SaveRaw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench::RawSave save(state, makeDatabase(u"raw.db"_s),
                            "INSERT INTO 销货单 (销货日期,经手人) VALUES ('2012-05-07','张三')");
        save.WriteNumberFile("销售单");
        sqlite3* db = save.Db();
        const sqlite3_int64 key = save.Key();
        sqlite3_stmt* line = nullptr;
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* product = nullptr;
        sqlite3_stmt* journal = nullptr;
        sqlite3_stmt* stat = nullptr;
        check(
            sqlite3_prepare_v2(db,
                               "INSERT INTO 销货明细 (销货单编码,产品编码,产品类别,产品,日期,数量,"
                               "单位,单价,存放地,结帐情况,进价,产品编号,仓库代号) VALUES (?,?,"
                               "'办公',?,'2012-05-07',2,'张',10,'成品库','现金',6,'B7','001')",
                               -1, &line, nullptr),
            db);
        check(sqlite3_prepare_v2(db, "SELECT 产品名称,规格型号,产品编号 FROM 产品 WHERE 产品编码=?",
                                 -1, &read, nullptr),
              db);
        // SQLite computes every right-hand side from the row as it was before the UPDATE, so 库存数
        // has to subtract the 2 itself. From 门店数 0 and 仓库数 300, both 仓库数 and 库存数 become 298 and
        // 出库数 becomes 2. Selling B7 out of 'A1,B7' leaves 'A1'.
        check(sqlite3_prepare_v2(db,
                                 "UPDATE 产品 SET 门店数=COALESCE(门店数,0),"
                                 "仓库数=COALESCE(仓库数,0)-2,"
                                 "库存数=COALESCE(门店数,0)+COALESCE(仓库数,0)-2,"
                                 "出库数=COALESCE(出库数,0)+2,零售价=10,单位='张',产品编号='A1' "
                                 "WHERE 产品编码=?",
                                 -1, &product, nullptr),
              db);
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO 出入库明细 (出入库单编码,日期,产品编码,产品类别,"
                                 "产品名称,单位,数量,单价,仓库代号,仓库名称,出入库,理由,内部调整,"
                                 "单据编号,备注) VALUES (0,'2012-05-07',?,'办公',?,'张',2,10,"
                                 "'001','成品库','出库','销售出库','否',?,'销售自动增加')",
                                 -1, &journal, nullptr),
              db);
        // The column follows the day of the sale, the 7th. A row starting with 小计 and 合计 at 1 ends
        // with 3 in both.
        check(sqlite3_prepare_v2(db,
                                 "UPDATE 产品类别月销售统计 SET \"7日\"=COALESCE(\"7日\",0)+2,"
                                 "小计=COALESCE(小计,0)+2,合计=COALESCE(合计,0)+2 WHERE 产品类别=?",
                                 -1, &stat, nullptr),
              db);
        char keyText[32];
        std::snprintf(keyText, sizeof keyText, "%lld", static_cast<long long>(key));
        for (int i = 0; i < kLines; ++i) {
            const int code = lineCode(i);
            char productName[32];
            std::snprintf(productName, sizeof productName, "P%d", code - 1);
            sqlite3_bind_int64(line, 1, key);
            sqlite3_bind_int(line, 2, code);
            sqlite3_bind_text(line, 3, productName, -1, SQLITE_TRANSIENT);
            check(sqlite3_step(line), db);
            sqlite3_reset(line);

            sqlite3_bind_int(read, 1, code);
            check(sqlite3_step(read), db);
            // Copied into a string before the reset, which invalidates the pointers
            // sqlite3_column_text returned.
            const std::string statKey =
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))) + "(" +
                reinterpret_cast<const char*>(sqlite3_column_text(read, 1)) + ")";
            sqlite3_reset(read);

            sqlite3_bind_int(product, 1, code);
            check(sqlite3_step(product), db);
            sqlite3_reset(product);

            sqlite3_bind_int(journal, 1, code);
            sqlite3_bind_text(journal, 2, productName, -1, SQLITE_TRANSIENT);
            // SQLITE_STATIC makes no copy; keyText outlives the loop, whereas productName is
            // rebuilt for each line and must be copied.
            sqlite3_bind_text(journal, 3, keyText, -1, SQLITE_STATIC);
            check(sqlite3_step(journal), db);
            sqlite3_reset(journal);

            sqlite3_bind_text(stat, 1, statKey.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(stat), db);
            sqlite3_reset(stat);
        }
        exec(db, "INSERT INTO 操作记录 (日期,操作员,操作模块,操作内容) VALUES "
                 "('2012-05-07 09:12:00','张三','销售单','销售单编码:1 单据编号:')");
        save.UpdateHeader("UPDATE 销货单 SET 应收金额=1000,已收金额=1000,利润=200,服务费=0,"
                          "备注='',客户名='',销货日期='2012-05-07',仓库代号='001' "
                          "WHERE 销货单编码=?");
        exec(db, "UPDATE 收支明细表 SET 现金=COALESCE(现金,0)+1000 WHERE 序号=1");
        // Must follow the balance update: the SELECT copies 现金 from row 序号=1, so the posting row
        // carries 1001000, the balance after this sale.
        exec(db, "INSERT INTO 收支明细表 (日期,收支类别,收支名称,收,支付方式,现金,债权) "
                 "SELECT '2012-05-07 09:12:00','销售','销售单[1]收款',1000,'现金',现金,0 "
                 "FROM 收支明细表 WHERE 序号=1");
        // An unfinalized statement would keep the SQLite connection from closing.
        for (sqlite3_stmt* s : {line, read, product, journal, stat})
            sqlite3_finalize(s);
        save.Commit();
    }
}

// The fixed count keeps the library from repeating the long untimed set-up until enough measured
// time has gathered.
BENCHMARK(BM_SaveSale)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    bench::BenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    // Google Benchmark adds the fixed iteration count to the name. If Iterations(5) changes, both
    // names must change too, or the lookup fails and no ratio is printed; the same happens when a
    // filter leaves one benchmark out.
    const auto own = reporter.times.find("BM_SaveSale/iterations:5");
    const auto raw = reporter.times.find("BM_SaveRaw/iterations:5");
    if (own != reporter.times.end() && raw != reporter.times.end())
        std::printf("Save  program %9.3f ms   raw %9.3f ms   ratio %5.2f\n", own->second,
                    raw->second, own->second / raw->second);
    return 0;
}
