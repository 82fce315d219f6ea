// A goods receipt of 50 cash lines saved through the purchase saver, against hand-written
// statements writing the same rows, in the same run: per line the 进货明细 row, the product's
// units read, its 成本价/仓库数/库存数/入库数/最后进价/产品编号 moved, the 出入库明细 row; then
// the header, the ledger's balance row and its posting row; one transaction. Both write the
// document-number file (synced) before it.
// A catalogue of 10^5 products; the ratio is printed at the end.

#include "../support/BenchSupport.h"
#include "../support/SaveBench.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "purchasing/rules/PurchaseSaver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kProducts = 100000;
constexpr int kLines = 50;

// A delivered database with 10^5 products (units, factors, stock) and a ledger of 现金 10^6.
QString makeDatabase(const QString& name)
{
    // Both benchmarks ask for a new database in each iteration, so every save starts from the same
    // stock and the same ledger.
    QString path;
    sqlite3* db = bench::newShopDatabase(name, &path);
    exec(db, "UPDATE 收支明细表 SET 现金=1000000, 债务=0");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 产品 (产品类别,产品名称,单位,中间单位,最大单位,系数1,"
                             "系数2,成本价,最后进价,门店数,仓库数,库存数,入库数,仓库代号,序号,"
                             "产品编号) VALUES ('仓库一办公',?,'个','盒','箱',4,24,1.5,1.8,0,60,60,"
                             "10,'001',?,'A1')",
                             -1, &insert, nullptr),
          db);
    // Product i is named P followed by i and gets 序号 i + 1. Product codes start at 1, which is why
    // the lines further down name the product of a code as P and code - 1.
    for (int i = 0; i < kProducts; ++i) {
        char productName[32];
        std::snprintf(productName, sizeof productName, "P%d", i);
        sqlite3_bind_text(insert, 1, productName, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, i + 1);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close_v2(db);
    return path;
}

// The product codes of the lines: spread over the catalogue.
int lineCode(int i)
{
    // Used by the saver's lines and by the raw ones, so both change the same products.
    return bench::spreadCode(i, kProducts, kLines);
}

int fieldCount(db::Connection& connection)
{
    // The condition is never true, so no row is read, yet the recordset still knows the table's
    // columns; the count gives a purchase line its width.
    db::Recordset rs(connection, u"SELECT * FROM 进货明细 WHERE 1=0"_s);
    return rs.fieldCount();
}

// A cash line of 2 个 @ 2 of the product with that code.
CPurchaseLine receiptLine(int fields, int code, const QString& date)
{
    // The positions of the cells come from the document kind and not from fixed numbers, so the
    // line follows the layout the saver uses for 进货单.
    const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
    CPurchaseLine line = EmptyPurchaseLine(fields);
    SetLineCell(line, kind.codeField, QString::number(code));
    SetLineCell(line, kind.nameField, u"P"_s + QString::number(code - 1));
    SetLineCell(line, kind.quantityField, u"2"_s);
    SetLineCell(line, kind.unitField, u"个"_s);
    SetLineCell(line, kind.priceField, u"2"_s);
    // Cells hold display text: 2 * 2 written with two decimals and padded to eight characters. It
    // must agree with the quantity and price cells and with the 4 added to the document total for
    // each line.
    SetLineCell(line, kind.amountField, u"    4.00"_s);
    SetLineCell(line, kind.storeField, u"成品库"_s);
    SetLineCell(line, kind.payField, u"现金"_s);
    SetLineCell(line, kind.warehouseField, u"001"_s);
    SetLineCell(line, kind.dateField, date);
    return line;
}

// Argument 0: a connection fresh from opening; 1: a connection that has saved before.
void BM_SaveReceipt(benchmark::State& state)
{
    bench::SaveConnection saving;
    for (auto _ : state) {
        // Building the catalogue, reserving the number and filling in the lines all happen in this
        // pause; the timed part is the one Save call and the check of its result.
        state.PauseTiming();
        db::Connection& connection = saving.Reopen(makeDatabase, u"saver.db"_s);
        CPurchaseSaver saver(bench::savingContext(
            connection, QDateTime(QDate(2012, 5, 3), QTime(9, 12)), {u"001"_s}, {u"成品库"_s}));
        if (state.range(0) == 1) {
            // The running program's state: a receipt saved before on this connection, so its
            // statements are translated and prepared already.
            CPurchaseDocument earlier;
            // The number is reserved first because the document needs its key before it can be
            // saved; the measured receipt below does the same.
            earlier.docKey = QString::number(saver.Reserve(earlier.docType, QString()));
            earlier.credit = false;
            earlier.total = 4;
            earlier.lines = {receiptLine(fieldCount(connection), lineCode(0), u"2012-05-03"_s)};
            // The callback answers true to whatever text Save passes it, so the run never waits
            // for a person.
            saver.Save(earlier, [](const QString&) { return true; });
        }
        CPurchaseDocument doc;
        doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
        doc.date = u"2012-05-03"_s;
        doc.credit = false;
        const int fields = fieldCount(connection);
        double total = 0;
        for (int i = 0; i < kLines; ++i) {
            doc.lines.append(receiptLine(fields, lineCode(i), doc.date));
            total += 4;
        }
        // 50 lines of 4 make 200, the amount the raw statements write as literals. Changing kLines
        // or a line's price means changing those literals too.
        doc.total = total;
        state.ResumeTiming();
        const CPurchaseSaveResult result = saver.Save(doc, [](const QString&) { return true; });
        if (!result.saved)
            state.SkipWithError("the receipt was not saved");
    }
}

void BM_SaveRaw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The header row goes in first because its key is needed by every line and by the journal.
        bench::RawSave save(state, makeDatabase(u"raw.db"_s),
                            "INSERT INTO 进货单 (进货日期,经手人) VALUES ('2012-05-03','张三')");
        save.WriteNumberFile("进货单");
        sqlite3* db = save.Db();
        const sqlite3_int64 key = save.Key();
        // Each of the four statements is prepared once and reused for all 50 lines, with only a
        // reset between uses.
        sqlite3_stmt* line = nullptr;
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* product = nullptr;
        sqlite3_stmt* journal = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO 进货明细 (进货单编码,产品编码,产品,日期,数量,单位,"
                                 "单价,存放地,结帐情况,仓库代号,金额) VALUES (?,?,?,?,2,'个',2,"
                                 "'成品库','现金','001',4)",
                                 -1, &line, nullptr),
              db);
        check(sqlite3_prepare_v2(db,
                                 "SELECT 单位,中间单位,最大单位,系数1,系数2,成本价,门店数,仓库数,"
                                 "产品编号,产品类别 FROM 产品 WHERE 产品编码=?",
                                 -1, &read, nullptr),
              db);
        // COALESCE counts a missing stock figure as 0; without it NULL + 2 would stay NULL and the
        // received quantity would be lost.
        check(sqlite3_prepare_v2(db,
                                 "UPDATE 产品 SET 成本价=?,仓库数=COALESCE(仓库数,0)+2,"
                                 "库存数=COALESCE(库存数,0)+2,入库数=COALESCE(入库数,0)+2,"
                                 "最后进价=2,产品编号=? WHERE 产品编码=?",
                                 -1, &product, nullptr),
              db);
        check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO 出入库明细 (出入库单编码,日期,产品编码,产品类别,"
                  "产品名称,单位,数量,单价,仓库代号,仓库名称,出入库,理由,单据编号) VALUES "
                  "(0,'2012-05-03 09:12:00',?,?,?,'个',2,2,'001','成品库',"
                  "'入库','进货自动增加',?)",
                  -1, &journal, nullptr),
              db);
        // Made once, since all the journal rows carry the same document key. The buffer outlives
        // the statement, so it can be bound without a copy, unlike productName, which ends with
        // each pass.
        char keyText[32];
        std::snprintf(keyText, sizeof keyText, "%lld", static_cast<long long>(key));
        for (int i = 0; i < kLines; ++i) {
            const int code = lineCode(i);
            char productName[32];
            std::snprintf(productName, sizeof productName, "P%d", code - 1);
            sqlite3_bind_int64(line, 1, key);
            sqlite3_bind_int(line, 2, code);
            sqlite3_bind_text(line, 3, productName, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 4, "2012-05-03", -1, SQLITE_STATIC);
            check(sqlite3_step(line), db);
            sqlite3_reset(line);

            sqlite3_bind_int(read, 1, code);
            check(sqlite3_step(read), db);
            const double cost = sqlite3_column_double(read, 5);
            const double stock = sqlite3_column_double(read, 6) + sqlite3_column_double(read, 7);
            // Copied into strings because SQLite's text pointers are no longer valid after the
            // reset below. makeDatabase fills both columns, so neither pointer is null.
            const std::string serials = reinterpret_cast<const char*>(sqlite3_column_text(read, 8));
            const std::string category =
                reinterpret_cast<const char*>(sqlite3_column_text(read, 9));
            sqlite3_reset(read);

            // Weighted average cost, from stock before the receipt: (1.5 * 60 + 4) / (60 + 2) = 94
            // / 62, about 1.516. The read must therefore come before this update, which raises the
            // stock.
            sqlite3_bind_double(product, 1, (cost * stock + 4) / (stock + 2));
            sqlite3_bind_text(product, 2, serials.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(product, 3, code);
            check(sqlite3_step(product), db);
            sqlite3_reset(product);

            sqlite3_bind_int(journal, 1, code);
            sqlite3_bind_text(journal, 2, category.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(journal, 3, productName, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(journal, 4, keyText, -1, SQLITE_STATIC);
            check(sqlite3_step(journal), db);
            sqlite3_reset(journal);
        }
        save.UpdateHeader("UPDATE 进货单 SET 应付金额=200,已付金额=200,其他支出=0,仓库代号='001' "
                          "WHERE 进货单编码=?");
        // The balance is lowered before the posting row is inserted, because that row copies 现金
        // from row 1 and has to show the balance after payment: 1000000 - 200 = 999800. In the
        // other order it would record the old balance.
        exec(db, "UPDATE 收支明细表 SET 现金=COALESCE(现金,0)-200 WHERE 序号=1");
        exec(db, "INSERT INTO 收支明细表 (日期,收支类别,收支名称,收,支,支付方式,现金,备注) "
                 "SELECT '2012-05-03 09:12:00','进货','进货单现金支付',0,200,'现金',现金,'1' "
                 "FROM 收支明细表 WHERE 序号=1");
        // Finalized before the commit, so no statement is still open on the database when the save
        // ends.
        for (sqlite3_stmt* s : {line, read, product, journal})
            sqlite3_finalize(s);
        save.Commit();
    }
}

// The fixed count keeps down the number of catalogues built, one per iteration. It also becomes
// part of the benchmark's name, as in BM_SaveReceipt/0/iterations:5, which main looks up; change
// the two together.
BENCHMARK(BM_SaveReceipt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    bench::BenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    const auto raw = reporter.times.find("BM_SaveRaw/iterations:5");
    for (const char* which : {"0", "1"}) {
        const auto own =
            reporter.times.find(std::string("BM_SaveReceipt/") + which + "/iterations:5");
        // Both times must be present, so a run filtered to one side prints no ratio.
        if (own != reporter.times.end() && raw != reporter.times.end())
            std::printf("Save (%s)  program %9.3f ms   raw %9.3f ms   ratio %5.2f\n",
                        *which == '0' ? "fresh connection" : "saved before    ", own->second,
                        raw->second, own->second / raw->second);
    }
    return 0;
}
