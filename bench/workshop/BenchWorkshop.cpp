// 统计员工业绩 over 10^6 work records of 10^3 employees (the records totalled, every employee's
// counters written, one transaction) against the one grouped query that totals them and one
// prepared UPDATE per employee writing the same counters, in one transaction, written by hand;
// 删除3个月前数据 of the same records against one hand-written DELETE. Each delete runs on a fresh
// copy of the shop. The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "posting/PostingContext.h"
#include "workshop/rules/EmployeeStatistics.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

// Employee numbers repeat every 1000 records, so each employee gets 1000. As 1000 is a multiple of
// 4, 5, 10 and 50, one employee's records all carry the same hours, wages and counts: E7 has 3
// hours, 3.5 in wages and 2 passed of 3 in each.
constexpr int kEmployees = 1000;
constexpr int kRecords = 1000000;

// The statistics benchmarks work on path, writing only counters there; the deletes run on copy, so
// path keeps the full set of records for every later copy.
struct Shop
{
    QTemporaryDir dir;
    QString path;
    QString copy;
};

// Built once, at the first call, and shared by all four benchmarks. That call falls before a timed
// loop or while the timing is paused, so filling the tables is not measured.
Shop& shop()
{
    static Shop* s = [] {
        auto* made = new Shop;
        made->path = made->dir.filePath(u"ERP.db"_s);
        made->copy = made->dir.filePath(u"copy.db"_s);
        QString error;
        if (!CProgramFolder::CreateDatabase(made->path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        sqlite3* db = nullptr;
        check(sqlite3_open(made->path.toUtf8().constData(), &db), db);
        // One transaction around all the inserts; without it SQLite would commit each of the
        // million rows on its own.
        bench::exec(db, "BEGIN");
        sqlite3_stmt* employee = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO 员工 (姓名, 工号, 仓库代号) VALUES (?, ?, '001')",
                                 -1, &employee, nullptr),
              db);
        for (int i = 0; i < kEmployees; ++i) {
            const QByteArray name = QStringLiteral("员工%1").arg(i).toUtf8();
            const QByteArray number = QStringLiteral("E%1").arg(i).toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, as the byte array is gone at the
            // end of the pass while the binding outlives sqlite3_reset.
            sqlite3_bind_text(employee, 1, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(employee, 2, number.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(employee), db);
            sqlite3_reset(employee);
        }
        sqlite3_finalize(employee);
        sqlite3_stmt* work = nullptr;
        check(
            sqlite3_prepare_v2(
                db,
                "INSERT INTO 工作记录 (工号, 姓名, 生产单序号, 工序编码, 工序名称, 工资工时, 工时, "
                "工资, 派工时间, 验收时间, 产品总数, 合格数, 合格率, 消耗数, 仓库代号) VALUES "
                "(?, '员工', 0, ?, '裁剪', 10, ?, ?, ?, ?, ?, ?, 100, 1, '001')",
                -1, &work, nullptr),
            db);
        for (int i = 0; i < kRecords; ++i) {
            const QByteArray number = QStringLiteral("E%1").arg(i % kEmployees).toUtf8();
            // Dispatched from November to March, accepted a day later; a tenth not accepted.
            const int day = i % 120;
            const QByteArray dispatched =
                QDate(2025, 11, 1).addDays(day).toString(u"yyyy-MM-dd 08:00:00"_s).toUtf8();
            const QByteArray accepted =
                QDate(2025, 11, 2).addDays(day).toString(u"yyyy-MM-dd 17:00:00"_s).toUtf8();
            sqlite3_bind_text(work, 1, number.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(work, 2, i % 20 + 1);
            sqlite3_bind_double(work, 3, i % 4);
            sqlite3_bind_double(work, 4, (i % 50) * 0.5);
            sqlite3_bind_text(work, 5, dispatched.constData(), -1, SQLITE_TRANSIENT);
            // The null must be bound explicitly, since sqlite3_reset keeps the old bindings:
            // record 10 would otherwise take over the acceptance time of record 9.
            if (i % 10 == 0)
                sqlite3_bind_null(work, 6);
            else
                sqlite3_bind_text(work, 6, accepted.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(work, 7, i % 5 + 1);
            sqlite3_bind_double(work, 8, i % 5);
            check(sqlite3_step(work), db);
            sqlite3_reset(work);
        }
        sqlite3_finalize(work);
        bench::exec(db, "COMMIT");
        sqlite3_close(db);
        return made;
    }();
    return *s;
}

// The context holds a bare pointer, so the connection must outlive it. The fixed time keeps the
// run independent of the day it is made on.
CPostingContext contextOn(db::Connection& connection)
{
    CPostingContext context;
    context.connection = &connection;
    context.operatorName = u"张三"_s;
    context.rights = 99;
    context.now = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    context.warehouseCodes = {u"001"_s};
    context.warehouseNames = {u"车间"_s};
    return context;
}

// The whole period: every accepted record counts.
const CWorkPeriod kPeriod{QDateTime(QDate(2025, 11, 1), QTime(0, 0)),
                          QDateTime(QDate(2026, 4, 1), QTime(0, 0))};

// Connection, context and employee query are made before the loop, so only the statistics run
// itself is timed.
void BM_EmployeeStatistics(benchmark::State& state)
{
    std::unique_ptr<db::Connection> connection = db::Connection::openSqlite(shop().path);
    const CPostingContext context = contextOn(*connection);
    const db::BoundStatement employees = EmployeeListQuery(context);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunEmployeeStatistics(context, employees, kPeriod));
}

// Opens the database once, outside the timing; each pass is a whole transaction of its own. Every
// pass writes the same counters over the last ones, so no fresh copy is needed between passes.
void BM_EmployeeStatisticsRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shop().path.toUtf8().constData(), &db), db);
    for (auto _ : state) {
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* stmt = nullptr;
        // The times are compared as text, which sorts like time in this fixed format. The bounds
        // repeat kPeriod, end excluded, and must change with it. A null acceptance time fails the
        // comparison and drops the record.
        check(sqlite3_prepare_v2(db,
                                 "SELECT TRIM(工号), SUM(工资), SUM(工时), SUM(产品总数), "
                                 "SUM(合格数) FROM 工作记录 WHERE 工号 IS NOT NULL AND "
                                 "验收时间>='2025-11-01 00:00:00' AND 验收时间<'2026-04-01 "
                                 "00:00:00' GROUP BY TRIM(工号)",
                                 -1, &stmt, nullptr),
              db);
        QHash<QString, std::array<double, 4>> sums;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sums.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                {sqlite3_column_double(stmt, 1), sqlite3_column_double(stmt, 2),
                 sqlite3_column_double(stmt, 3), sqlite3_column_double(stmt, 4)});
        }
        sqlite3_finalize(stmt);
        sqlite3_stmt* employees = bench::prepare(db, "SELECT rowid, TRIM(工号) FROM 员工");
        sqlite3_stmt* update = bench::prepare(db, "UPDATE 员工 SET 当月业绩=?, 业务量=?, 送检=?, "
                                                  "合格=?, 不合格=?, 合格率=? WHERE rowid=?");
        // The loop updates the table it is reading. The UPDATE changes neither rowid nor 工号, the
        // two values the scan reads, so the scan does not lose its place.
        while (sqlite3_step(employees) == SQLITE_ROW) {
            const auto found = sums.constFind(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(employees, 1))));
            // An employee without accepted records gets zeros, which also overwrite older
            // counters. This happens for 100 of the 1000: every record of E10, for instance, has
            // an index divisible by 10 and so no acceptance time.
            const std::array<double, 4> v =
                found != sums.constEnd() ? *found : std::array<double, 4>{};
            // Rounded to two decimals by way of text, and 0 when nothing was inspected, which
            // avoids the division by zero. E7 has 2000 passed of 3000, giving 66.67.
            const double rate =
                v[2] > 0 ? QString::asprintf("%.2f", v[3] * 100 / v[2]).toDouble() : 0;
            // In the order of the UPDATE's placeholders, with the rowid bound after them as the
            // seventh. For E7 the values are 3500, 3000, 3000, 2000, 1000 and 66.67.
            const double values[] = {v[0], v[1], v[2], v[3], v[2] - v[3], rate};
            for (int k = 0; k < 6; ++k)
                sqlite3_bind_double(update, k + 1, values[k]);
            sqlite3_bind_int64(update, 7, sqlite3_column_int64(employees, 0));
            check(sqlite3_step(update), db);
            sqlite3_reset(update);
        }
        // Both statements are finalized in every pass, as sqlite3_close refuses a connection that
        // still has open ones.
        sqlite3_finalize(update);
        sqlite3_finalize(employees);
        bench::exec(db, "COMMIT");
    }
    sqlite3_close(db);
}

// QFile::copy does not overwrite, so the old copy has to go first. There is none at the first
// call, so the result of the removal is not checked; a file left in place makes the copy fail and
// ends the run.
void freshCopy()
{
    QFile::remove(shop().copy);
    if (!QFile::copy(shop().path, shop().copy))
        std::abort();
}

void BM_DeleteOldRecords(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy();
        std::unique_ptr<db::Connection> connection = db::Connection::openSqlite(shop().copy);
        state.ResumeTiming();
        benchmark::DoNotOptimize(DeleteOldWorkRecords(*connection, QDate(2026, 1, 1)));
        state.PauseTiming();
        // Closed while paused, and before the next pass replaces the file under it. The timing
        // must be resumed afterwards, because the library stops the timer itself after the last
        // pass.
        connection.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteOldRecordsRaw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy();
        sqlite3* db = nullptr;
        check(sqlite3_open(shop().copy.toUtf8().constData(), &db), db);
        state.ResumeTiming();
        // Dispatch days run in a cycle of 120 from 1 November, and the first 61 lie before 1
        // January. With 8333 full cycles and 40 records over, this deletes 8333 * 61 + 40 = 508353
        // rows.
        bench::exec(db, "DELETE FROM 工作记录 WHERE 派工时间<'2026-01-01 00:00:00'");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_EmployeeStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmployeeStatisticsRaw)->Unit(benchmark::kMillisecond);
// A fixed count, as the library would otherwise choose it from the timed delete alone, with a full
// untimed copy behind each pass. It also adds "/iterations:3" to the name, which main looks up.
BENCHMARK(BM_DeleteOldRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteOldRecordsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing when either time is missing, as when a filter on the command line left one
    // benchmark out. A ratio above 1 means the program is slower: 20 ms against 10 ms gives 2.00.
    auto ratio = [&](const char* name, const char* program, const char* raw) {
        const auto a = reporter.times.find(program);
        const auto b = reporter.times.find(raw);
        if (a != reporter.times.end() && b != reporter.times.end())
            std::printf("%s   program %8.1f ms   raw %8.1f ms   ratio %5.2f\n", name, a->second,
                        b->second, a->second / b->second);
    };
    std::printf("\n");
    ratio("统计员工业绩", "BM_EmployeeStatistics", "BM_EmployeeStatisticsRaw");
    ratio("删除3个月前数据", "BM_DeleteOldRecords/iterations:3",
          "BM_DeleteOldRecordsRaw/iterations:3");
    return 0;
}
