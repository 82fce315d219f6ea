// The query tool and today's income against the same work done with raw SQLite calls, in the
// same run:
//   query fill: 我的查询 made and initialised on a statement of 10^5 rows x 20 columns (the
//               rows read and listed with their texts), against stepping the same statement,
//               every column read typed as its display text;
//   operator's first rows: an operator's "SELECT * FROM 产品" over 10^5 products run as
//               我的查询 runs it (in portions) to its first portion, against the administrator's,
//               which runs on the program's own connection (an operator reads the program's own
//               tables alone, so not the user's table of the query fill);
//   day totals: the year's daily cash over 10^6 purchase and sale documents, against the same
//               grouped sums prepared and stepped by hand.

#include "BenchQueries.h"

#include "../support/BenchSupport.h"
#include "../support/ShopLogIn.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"
#include "queries/MyQueryDlg.h"
#include "queries/rules/DailyCash.h"
#include "queries/rules/QueryTool.h"
#include "ui/ShowReport.h"

#include <QDate>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;

constexpr int kQueryRows = 100000;
constexpr int kProducts = 100000;
// Split evenly by the two fills at the end of shopDatabase(), 500000 rows into each table.
constexpr int kDocuments = 1000000; // half purchases, half sales

// Runs one prepared INSERT once per row. bindRow is a plain function pointer, so a lambda passed
// here cannot capture anything. It has to bind each parameter on each call, because sqlite3_reset
// keeps the old bindings and a skipped one would repeat the value of the row before.
void fill(sqlite3* db, const char* sql, int rows, void (*bindRow)(sqlite3_stmt*, int))
{
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    // One transaction around the whole run; otherwise SQLite would commit each row by itself, and
    // filling 10^5 rows or more would take far longer.
    exec(db, "BEGIN");
    for (int i = 0; i < rows; ++i) {
        bindRow(stmt, i);
        check(sqlite3_step(stmt), db);
        // The statement must be reset before the next bindRow, as SQLite refuses to bind to a
        // statement that has been stepped and not reset.
        sqlite3_reset(stmt);
    }
    exec(db, "COMMIT");
    sqlite3_finalize(stmt);
}

// Spreads the rows over 1500 consecutive days: i = 0 gives 2020-01-01, i = 1499 gives 2024-02-08
// and i = 1500 starts again. The time is always midnight, so documents of one day carry identical
// text and fall into one group when grouped by the date column.
std::string dateOf(int i)
{
    const QDate d = QDate(2020, 1, 1).addDays(i % 1500);
    return d.toString(u"yyyy-MM-dd 00:00:00"_s).toStdString();
}

// The shop's database, made at the first call with theApp on it.
const QString& shopDatabase()
{
    // The lambda runs once, when the static is initialised; later calls just return the path and
    // leave theApp on whatever database it has then.
    static const QString path = [] {
        const QString made = bench::createShopDatabase(u"ERP.db"_s);
        // Has to come before theApp.m_pConnection and theApp.m_strAppFolder are used below, so
        // that the table and the query file belong to this shop.
        bench::useShopDatabase(made);
        // A table of a user's own with 20 columns of every kind.
        QString create = u"CREATE TABLE 查询样表 (编码 int IDENTITY(1,1)"_s;
        // With 编码 this makes 20 columns: five each of char(20), int and datetime, and four of
        // double (列4, 列8, 列12, 列16). The switch in the fill below repeats the same c % 4 cases, so
        // the two must be changed together.
        for (int c = 1; c < 20; ++c) {
            const char* type = c % 4 == 0   ? "double"
                               : c % 4 == 1 ? "char(20)"
                               : c % 4 == 2 ? "int"
                                            : "datetime";
            create += u", 列%1 "_s.arg(c) + QString::fromLatin1(type);
        }
        theApp.m_pConnection->execute(create + u')');
        // The statement for 我的查询 is left in the application folder as GBK text; BM_QueryFillDialog
        // passes none to the dialog itself.
        QFile file(theApp.m_strAppFolder + u"我的查询.txt"_s);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(text::toGbk(u"SELECT * FROM 查询样表"_s));
        file.close();

        // A raw handle beside the program's own connection, used just for the bulk inserts and
        // closed before the path is returned.
        sqlite3* db = nullptr;
        check(sqlite3_open(made.toUtf8().constData(), &db), db);
        std::string insert = "INSERT INTO 查询样表 (";
        for (int c = 1; c < 20; ++c)
            insert += (c > 1 ? ",列" : "列") + std::to_string(c);
        // The first placeholder is written here, so the loop adds 18 more for 19 in all. 编码 is not
        // in the column list.
        insert += ") VALUES (?";
        for (int c = 2; c < 20; ++c)
            insert += ",?";
        insert += ")";
        fill(db, insert.c_str(), kQueryRows, [](sqlite3_stmt* st, int i) {
            for (int c = 1; c < 20; ++c) {
                // Parameter c belongs to column 列c, as both count from 1. For i = 10, 列4 gets 10 *
                // 0.25 + 4 = 6.5, 列1 gets 样品10-1 and 列2 gets 12.
                switch (c % 4) {
                case 0:
                    sqlite3_bind_double(st, c, (i % 1000) * 0.25 + c);
                    break;
                case 1: {
                    const std::string t = "样品" + std::to_string(i) + "-" + std::to_string(c);
                    // SQLITE_TRANSIENT makes SQLite copy the text at once. The string is gone by
                    // the time fill() steps the statement, so a mere pointer to it would dangle.
                    sqlite3_bind_text(st, c, t.c_str(), -1, SQLITE_TRANSIENT);
                    break;
                }
                case 2:
                    sqlite3_bind_int(st, c, i + c);
                    break;
                default:
                    sqlite3_bind_text(st, c, dateOf(i).c_str(), -1, SQLITE_TRANSIENT);
                    break;
                }
            }
        });
        // Serves purchases and sales alike, since both inserts take a date and an amount. The
        // amounts are mixed so that both the positive and the non-positive sums find rows: i = 7
        // gives -12.5, i = 8 gives 12.0 and i = 500 gives 0.
        const auto document = [](sqlite3_stmt* st, int i) {
            sqlite3_bind_text(st, 1, dateOf(i).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, i % 7 == 0 ? -12.5 : (i % 500) * 1.5);
        };
        // Nine columns but eight parameters, because 单位 is a literal; the parameters after it
        // therefore sit one place lower than their columns.
        fill(db,
             "INSERT INTO 产品 (产品类别, 产品名称, 规格型号, 单位, 零售价, 最后进价, 库存数, "
             "门店数, 备注) VALUES (?, ?, ?, '件', ?, ?, ?, ?, ?)",
             kProducts, [](sqlite3_stmt* st, int i) {
                 const std::string n = std::to_string(i);
                 const std::string category = "类别" + std::to_string(i % 50);
                 const std::string name = "产品" + n;
                 // 规格型号 repeats among the products: i = 301 gives 1x21.
                 const std::string model = std::to_string(i % 300) + "x" + std::to_string(i % 70);
                 const std::string remark = "备注" + n;
                 sqlite3_bind_text(st, 1, category.c_str(), -1, SQLITE_TRANSIENT);
                 sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                 sqlite3_bind_text(st, 3, model.c_str(), -1, SQLITE_TRANSIENT);
                 sqlite3_bind_double(st, 4, i % 997 * 1.25);
                 sqlite3_bind_double(st, 5, i % 991 * 0.75);
                 sqlite3_bind_double(st, 6, i % 40);
                 sqlite3_bind_double(st, 7, i % 20);
                 sqlite3_bind_text(st, 8, remark.c_str(), -1, SQLITE_TRANSIENT);
             });
        fill(db, "INSERT INTO 进货单 (进货日期, 应付金额) VALUES (?, ?)", kDocuments / 2, document);
        fill(db, "INSERT INTO 销货单 (销货日期, 应收金额) VALUES (?, ?)", kDocuments / 2, document);
        sqlite3_close(db);
        return made;
    }();
    return path;
}

// The shop as the program's database, whatever the benchmark before used.
void useShop()
{
    // Just the first shopDatabase() call switches theApp by itself, so from the second call on
    // this explicit switch is what does it.
    bench::useShopDatabase(shopDatabase());
}

void BM_QueryFillDialog(benchmark::State& state)
{
    useShop();
    // Set before the dialog is made, because 查询样表 is a user's own table, which an operator may not
    // read.
    g_nUserRights = RIGHTS_ADMIN;
    int rows = 0;
    for (auto _ : state) {
        // Construction, initialisation and destruction of the dialog all fall inside the timed
        // loop.
        CMyQueryDlg dlg;
        dlg.m_nMode = 1;
        dlg.initDialog();
        rows = dlg.m_nRowCount;
    }
    // The grid count includes one row beyond the data, so 100001 is expected. A shortened listing
    // is reported as an error and not as a fast time.
    if (rows != kQueryRows + 1)
        state.SkipWithError("not every row listed");
}

// The first portion of the products' rows (2000) in 我的查询, as the operator or the
// administrator sees it.
void firstRows(benchmark::State& state, int rights)
{
    useShop();
    CPostingContext context = PostingContextFromApp();
    // The rights are changed in this copy of the context alone; g_nUserRights stays as it was.
    context.rights = rights;
    for (auto _ : state) {
        CStatementRun run = RunUserStatement(context, u"SELECT * FROM 产品"_s, 2000);
        int read = 0;
        // Reading stops at 2000 even if the run could deliver more, so both kinds of user are
        // timed over the same number of rows.
        for (run.rows->moveFirst(); !run.rows->isEOF() && read < 2000; run.rows->moveNext())
            ++read;
        if (read != 2000)
            state.SkipWithError("no first rows");
    }
}

void BM_QueryFirstRowsOperator(benchmark::State& state)
{
    firstRows(state, 16388);
}

void BM_QueryFirstRowsAdministrator(benchmark::State& state)
{
    firstRows(state, RIGHTS_ADMIN);
}

void BM_QueryFillRaw(benchmark::State& state)
{
    // Opens the file read-only on a handle of its own. shopDatabase() is called for the path, and
    // builds the shop before the clock starts if no benchmark has done so yet.
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(shopDatabase().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db);
    for (auto _ : state) {
        const std::vector<QStringList> rows = bench::rawRows(db, "SELECT * FROM 查询样表");
        benchmark::DoNotOptimize(rows.size());
    }
    sqlite3_close(db);
}

void BM_DayTotalsProgram(benchmark::State& state)
{
    useShop();
    for (auto _ : state) {
        const CDailyCash cash = ComputeDailyCash(*theApp.m_pConnection);
        benchmark::DoNotOptimize(cash.cashTotal);
    }
}

void BM_DayTotalsRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(shopDatabase().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db);
    // Purchases and sales are each summed twice, once for positive amounts and once for the rest.
    // The IS NULL test is needed because a NULL amount satisfies neither > 0 nor <= 0 and would
    // drop out of both sums.
    const char* statements[] = {
        "SELECT 进货日期, SUM(应付金额), COUNT(*) FROM 进货单 WHERE 进货日期 IS NOT NULL AND "
        "应付金额 > 0 GROUP BY 进货日期",
        "SELECT 进货日期, SUM(应付金额), COUNT(*) FROM 进货单 WHERE 进货日期 IS NOT NULL AND "
        "(应付金额 <= 0 OR 应付金额 IS NULL) GROUP BY 进货日期",
        "SELECT 销货日期, SUM(应收金额), COUNT(*) FROM 销货单 WHERE 销货日期 IS NOT NULL AND "
        "应收金额 > 0 GROUP BY 销货日期",
        "SELECT 销货日期, SUM(应收金额), COUNT(*) FROM 销货单 WHERE 销货日期 IS NOT NULL AND "
        "(应收金额 <= 0 OR 应收金额 IS NULL) GROUP BY 销货日期",
    };
    for (auto _ : state) {
        // One block of 366 days per statement, zeroed anew in each iteration so that sums don't
        // run on from the last one.
        std::array<double, 4 * 366> sums{};
        for (int s = 0; s < 4; ++s) {
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(db, statements[s], -1, &stmt, nullptr), db);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // The pointer is valid until the next step or finalize, and the IS NOT NULL in
                // each statement keeps it from being null.
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                // The first ten characters are the yyyy-MM-dd part; the midnight time is left off.
                const QDate d = QDate::fromString(QString::fromLatin1(text, 10), Qt::ISODate);
                // dayOfYear() counts from 1, hence the - 1. Statement 2 on 2020-02-01 (day 32)
                // lands in 2 * 366 + 31 = 763, and the last slot is 3 * 366 + 365 = 1463. Days
                // with the same number in different years share a slot, so the value is added and
                // not assigned.
                sums[size_t(s * 366 + d.dayOfYear() - 1)] += sqlite3_column_double(stmt, 1);
            }
            sqlite3_finalize(stmt);
        }
        benchmark::DoNotOptimize(sums.data());
    }
    sqlite3_close(db);
}

// Registered without Iterations() or Arg(), which would add a suffix to the name; printQueryRatios
// looks the times up by the bare function names.
BENCHMARK(BM_QueryFillDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFillRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFirstRowsOperator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFirstRowsAdministrator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayTotalsProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayTotalsRaw)->Unit(benchmark::kMillisecond);

} // namespace

void bench::printQueryRatios(const RatioReporter& reporter)
{
    const struct
    {
        const char* label;
        const char* own;
        const char* raw;
    } pairs[] = {
        {"query fill 10^5 x 20", "BM_QueryFillDialog", "BM_QueryFillRaw"},
        {"day totals 10^6 docs", "BM_DayTotalsProgram", "BM_DayTotalsRaw"},
    };
    for (const auto& p : pairs) {
        const auto own = reporter.times.find(p.own);
        const auto raw = reporter.times.find(p.raw);
        // A benchmark that was not run, for instance because of a filter on the command line, has
        // no time, so its pair is left out.
        if (own == reporter.times.end() || raw == reporter.times.end())
            continue;
        // The aim is printed for the reader and not enforced: 150 ms against 100 ms prints a ratio
        // of 1.50.
        std::printf("%-22s program %9.1f ms   raw %9.1f ms   ratio %5.2f (aim <= 2.0)\n", p.label,
                    own->second, raw->second, own->second / raw->second);
    }
}
