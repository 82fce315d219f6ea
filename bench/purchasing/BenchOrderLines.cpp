// The trade history of one product over 10^6 sales lines (10^5 products), and the set-up of the
// purchase-order lines editor over 10^5 lines, each read as the dialogs read them (every field's
// display text; the lines remembered for the write-back), against the same statements stepped
// by hand, every column read typed as its display text (and, for the editor, each line's texts
// kept in read order, as the editor keeps a copy of each line and looks one up only when a save
// asks). The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "purchasing/rules/PurchaseOrderLines.h"
#include "purchasing/rules/TradeHistory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kProducts = 100000;
constexpr int kSalesLines = 1000000;
constexpr int kOrderLines = 100000;
// The rows inserted below give this product one purchase line (i = 4241) and ten sales lines
// (4241, 104241, up to 904241), so the history benchmark measures small indexed reads out of large
// tables.
constexpr int kProduct = 4242; // the product whose history is read

QTemporaryDir& folder()
{
    // Created while database() builds its file, hence before the static connection, and so
    // destroyed after it: the connection is closed before the directory is removed.
    static QTemporaryDir dir;
    return dir;
}

// A delivered database with 10^6 sales lines and 10^5 purchase lines spread over 10^5 products,
// and 10^5 purchase-order lines.
const QString& database()
{
    // The lambda runs on the first call only. main makes that call before the benchmarks start,
    // which keeps the inserts out of the timings.
    static const QString path = [] {
        const QString file = folder().path() + u"/history.db"_s;
        QString error;
        if (!CProgramFolder::CreateDatabase(file, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        sqlite3* db = nullptr;
        check(sqlite3_open(file.toUtf8().constData(), &db), db);
        exec(db, "BEGIN");
        const char* statements[] = {
            "INSERT INTO 销货明细 (销货单编码,产品编码,产品类别,产品,日期,数量,单位,单价,存放地,"
            "结帐情况,客户名,进价) VALUES (?1/10,?1%100000+1,'仓库一办公','书桌',"
            "printf('2024-%02d-%02d 10:00:00',?1%12+1,?1%28+1),2,'张',30,'门店','现金','甲',20)",
            "INSERT INTO 进货明细 (进货单编码,产品编码,产品类别,产品,日期,数量,单位,单价,存放地,"
            "结帐情况,供应商) VALUES (?1/10,?1%100000+1,'仓库一办公','书桌',"
            "printf('2024-%02d-%02d',?1%12+1,?1%28+1),3,'张',12,'成品库','赊帐','乙')",
            "INSERT INTO 采购明细 (采购单编码,产品编码,产品类别,产品名称,单位,需求量,现有数,拟购数,"
            "进货单编码,备注,仓库代号,供应商,日期,单价,金额) VALUES (?1/20+1,?1%100000+1,"
            "'仓库一办公','书桌','张',5,1,4,0,'加急','001','乙','2024-05-07',12,48)",
        };
        // Matched by position with the statements above: sales, purchases, order lines. The
        // purchases use kProducts, which gives one line per product.
        const int counts[] = {kSalesLines, kProducts, kOrderLines};
        for (int s = 0; s < 3; ++s) {
            sqlite3_stmt* insert = nullptr;
            check(sqlite3_prepare_v2(db, statements[s], -1, &insert, nullptr), db);
            for (int i = 0; i < counts[s]; ++i) {
                sqlite3_bind_int(insert, 1, i);
                check(sqlite3_step(insert), db);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        exec(db, "COMMIT");
        // Run after the rows are in, because the planner's statistics describe the tables as they
        // are at that moment. Both sides read the same file and so plan with the same figures.
        exec(db, "ANALYZE");
        sqlite3_close_v2(db);
        return file;
    }();
    return path;
}

db::Connection& connection()
{
    // Opened on first use and kept, so later reads reuse the one connection.
    static std::unique_ptr<db::Connection> c = db::Connection::openSqlite(database());
    return *c;
}

sqlite3* rawDb()
{
    // A handle of its own on the same file, so that the statements stepped by hand do not pass
    // through db::Connection.
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        check(sqlite3_open(database().toUtf8().constData(), &d), d);
        return d;
    }();
    return db;
}

// What a history list does with its statement: every field's text, the totals.
double readHistory(const db::BoundStatement& statement)
{
    db::Recordset rs(connection(), statement.sql, statement.values);
    // Field positions are looked up by name once, ahead of the loop; the rows are then read by
    // index.
    const int quantity = rs.fieldIndex(u"数量"_s);
    const int price = rs.fieldIndex(u"单价"_s);
    CTradeTotals totals;
    qsizetype chars = 0;
    for (; !rs.isEOF(); rs.moveNext()) {
        // Summing the lengths makes use of every text, and the sum is handed to DoNotOptimize
        // below, so the conversions cannot be dropped as unused work.
        for (int k = 0; k < rs.fieldCount(); ++k)
            chars += fieldtext::FieldText(rs, k).size();
        totals.Add(fieldtext::FieldText(rs, quantity), fieldtext::FieldText(rs, price));
    }
    benchmark::DoNotOptimize(chars);
    return totals.amount;
}

// The same by hand: the indexed statement, every column's display text, the totals.
double readRaw(const char* sql, int quantityColumn, int priceColumn)
{
    sqlite3_stmt* stmt = nullptr;
    // Prepared on each call, so preparation is part of the measured time. The statement's first
    // parameter must be the product code, the only value bound here.
    check(sqlite3_prepare_v2(rawDb(), sql, -1, &stmt, nullptr), rawDb());
    sqlite3_bind_int(stmt, 1, kProduct);
    bench::DisplayColumns columns(stmt);
    double amount = 0;
    qsizetype chars = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns.count(); ++c)
            chars += columns.text(stmt, c).size();
        amount +=
            sqlite3_column_double(stmt, quantityColumn) * sqlite3_column_double(stmt, priceColumn);
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(chars);
    return amount;
}

void BM_TradeHistory(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(readHistory(HistoryStatement(u"进货明细"_s, kProduct)));
        benchmark::DoNotOptimize(readHistory(HistoryStatement(u"销货明细"_s, kProduct)));
        // All the sales lines are dated in 2024, so this range keeps the same ten rows as the
        // statement before it and adds the cost of the date condition.
        benchmark::DoNotOptimize(
            readHistory(SalesHistoryQuery(kProduct, QDate(2024, 1, 1), QDate(2024, 12, 31))));
    }
}

void BM_TradeHistoryRaw(benchmark::State& state)
{
    for (auto _ : state) {
        // 6 and 8 are the zero-based places of 数量 and 单价 in the row that SELECT * returns. They
        // depend on the table's column order and must follow it if a column is added before them.
        benchmark::DoNotOptimize(readRaw("SELECT * FROM 进货明细 WHERE 产品编码=?", 6, 8));
        benchmark::DoNotOptimize(readRaw("SELECT * FROM 销货明细 WHERE 产品编码=?", 6, 8));
        // Dates are compared as text, which gives the right order because they are written year
        // first with zero-padded parts.
        benchmark::DoNotOptimize(readRaw("SELECT * FROM 销货明细 WHERE 产品编码=? AND 日期>="
                                         "'2024-01-01 00:00:00' AND 日期<='2024-12-31 23:59:00' "
                                         "ORDER BY 日期",
                                         6, 8));
    }
}

void BM_OrderLinesSetUp(benchmark::State& state)
{
    // The statement is built once outside the loop; running it and reading its rows are timed.
    const COrderLineFilters filters = OrderLineFilters(0, true, {}, WarehouseRights{});
    for (auto _ : state) {
        db::Recordset rs(connection(), filters.lines.sql, filters.lines.values);
        CFilledRecords filled;
        double amount = 0;
        QStringList texts;
        for (; !rs.isEOF(); rs.moveNext()) {
            // One list serves all the lines and holds only the current one; what has to outlast
            // the step to the next row goes into filled.
            texts.clear();
            for (int k = 0; k < rs.fieldCount(); ++k)
                texts.append(fieldtext::FieldText(rs, k));
            // The raw run adds up the same column 15, so the index must be changed in both places
            // together.
            amount += fieldtext::LeadingNumber(texts[15]);
            // Has to come before moveNext, while the recordset still stands on the line to be
            // remembered.
            filled.Remember(rs);
        }
        benchmark::DoNotOptimize(texts);
        benchmark::DoNotOptimize(amount);
    }
}

void BM_OrderLinesSetUpRaw(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        check(
            sqlite3_prepare_v2(rawDb(), "SELECT * FROM 采购明细 ORDER BY 序号", -1, &stmt, nullptr),
            rawDb());
        bench::DisplayColumns columns(stmt);
        // Lives inside the iteration, as filled does in BM_OrderLinesSetUp, so freeing 10^5
        // remembered lines is timed on both sides.
        std::vector<QStringList> filled;
        double amount = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            row.reserve(columns.count());
            for (int c = 0; c < columns.count(); ++c)
                row.append(columns.text(stmt, c));
            amount += sqlite3_column_double(stmt, 15);
            // Moved, not copied, since row is made anew for the next line.
            filled.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(amount);
    }
}

BENCHMARK(BM_TradeHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TradeHistoryRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderLinesSetUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderLinesSetUpRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the file now, ahead of the first timed iteration.
    database();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* program, const char* raw) {
        const double p = reporter.times[program];
        const double r = reporter.times[raw];
        // A benchmark left out by a filter has no entry, and the lookup then yields 0; the test
        // avoids dividing by it and prints no line.
        if (r > 0)
            std::printf("%s / %s = %.2f\n", program, raw, p / r);
    };
    ratio("BM_TradeHistory", "BM_TradeHistoryRaw");
    ratio("BM_OrderLinesSetUp", "BM_OrderLinesSetUpRaw");
    return 0;
}
