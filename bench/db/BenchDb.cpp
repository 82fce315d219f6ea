// The data layer against the same work done with raw SQLite calls, in the same run:
//   walk:   open "SELECT * FROM 产品" on 10^5 rows of 30 columns and read every field as text,
//           against the statement stepped by hand, every value read typed and made the same
//           display text (and, apart, stepped with only SQLite's own text of each value)
//   insert: AddNew + assignments + Update of 10^4 rows in one transaction
// The ratios are printed at the end. BenchPg.cpp adds the same on the server database.

#include "../support/BenchSupport.h"
#include "BenchData.h"

#include "platform/db/Connection.h"
#include "platform/db/DisplayText.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

using namespace bench;

// The list leaves out 产品编码, the identity key that createStatement puts in front, so the database
// numbers each row itself. Names and marks are built in the same pass over kColumns, which keeps
// mark c + 1 matched to column c; rawInsert binds by that rule. For the first two columns the
// result reads ("产品类别","产品名称") VALUES (?,?).
std::string insertSql(const char* table)
{
    std::string sql = std::string("INSERT INTO ") + table + " (";
    std::string marks;
    for (int c = 0; c < kColumnCount; ++c) {
        sql += std::string(c ? "," : "") + "\"" + kColumns[c].name + "\"";
        marks += c ? ",?" : "?";
    }
    return sql + ") VALUES (" + marks + ")";
}

// Raw inserts of rows [first, first + count) in one transaction.
void rawInsert(sqlite3* db, const char* table, int first, int count)
{
    // IMMEDIATE takes the write lock at once, so a clash with the fixture's other connection shows
    // here and not halfway through the rows.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = insertSql(table);
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    for (int row = first; row < first + count; ++row) {
        for (int c = 0; c < kColumnCount; ++c) {
            // The first letter of the type picks the bind call, as it picks the column type in
            // createStatement. SQLite numbers parameters from 1, hence c + 1. For row 1003 the
            // column at index 8 (系数1) gets 3 * 0.25 + 8 = 8.75.
            switch (kColumns[c].type[0]) {
            case 'i':
                check(sqlite3_bind_int(stmt, c + 1, row), db);
                break;
            case 'd':
                check(sqlite3_bind_double(stmt, c + 1, numberValue(row, c)), db);
                break;
            case 't': {
                // Dates are stored as text in this one layout; row 25 gives 2020-01-26 01:30:00.
                const QByteArray t = dateValue(row).toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
                check(
                    sqlite3_bind_text(stmt, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT),
                    db);
                break;
            }
            default: {
                // The byte array ends with this case, before the statement is stepped, so
                // SQLITE_TRANSIENT makes SQLite take its own copy.
                const QByteArray t = textValue(row, c).toUtf8();
                check(
                    sqlite3_bind_text(stmt, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT),
                    db);
                break;
            }
            }
        }
        check(sqlite3_step(stmt), db);
        // A stepped statement must be reset before it can be bound again. The reset keeps the old
        // bindings, which does no harm because the next row overwrites every one of them.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// One database file with two connections to it: the layer's and a raw one, so that both sides of a
// comparison read the same rows. It is built outside the timed loops and lives until the program
// ends.
struct Fixture
{
    // Declared first and so destroyed last: the folder is removed only after the destructor has
    // closed the raw handle and the layer's connection has gone.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<db::Connection> connection;
    sqlite3* raw = nullptr;

    explicit Fixture(int rows)
    {
        path = dir.filePath(u"ERP.db"_s);
        connection = db::Connection::createSqlite(path);
        // The tables are made through the layer because the statement spells the key as
        // IDENTITY(1,1), which plain SQLite would read as a mere type name and not as automatic
        // numbering.
        connection->execute(createStatement(u"产品"_s));
        connection->execute(createStatement(u"新产品"_s));
        // Opened without the CREATE flag, so the file must already exist; createSqlite above has
        // made it.
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // Both connections write to the same file, so the raw one waits up to 5 seconds for a lock
        // instead of failing at once.
        sqlite3_busy_timeout(raw, 5000);
        rawInsert(raw, "产品", 0, rows);
    }
    ~Fixture() { sqlite3_close_v2(raw); }
};

// The database with `rows` products (10^5 unless the walk asks for another size).
Fixture& fixture(int rows = kRows)
{
    // Keyed by row count, because the benchmark library calls a function several times while it
    // settles the number of iterations, and a catalogue of up to 10^6 rows should be loaded only
    // once. The walk over kRows and both insert benchmarks share one entry.
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    return *f;
}

// The recordset is opened inside the loop, so the time covers running the query as well as the
// reading. Summing the lengths makes every text needed, and DoNotOptimize keeps the sum from being
// dropped.
void BM_WalkLayer(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        qint64 chars = 0;
        db::Recordset rs(*f.connection, u"SELECT * FROM 产品"_s);
        const int fields = rs.fieldCount();
        for (; !rs.isEOF(); rs.moveNext()) {
            for (int i = 0; i < fields; ++i)
                chars += rs.text(i).size();
        }
        benchmark::DoNotOptimize(chars);
    }
}

// The walk by hand: the same statement stepped, every value read typed and made the program's
// display text (bench::DisplayColumns), as the layer's walk does through db::displayText.
void BM_WalkRaw(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        qint64 chars = 0;
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(f.raw, "SELECT * FROM 产品 ORDER BY rowid", -1, &stmt, nullptr),
              f.raw);
        // Made once per statement, before the first step, so the work per column is not repeated
        // for every row.
        bench::DisplayColumns columns(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns.count(); ++c)
                chars += columns.text(stmt, c).size();
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(chars);
    }
}

// The lower bound for the walk: SQLite's own text of each value, with no QString made and no
// display rules applied.
void BM_WalkRawBytesOnly(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        qint64 bytes = 0;
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(f.raw, "SELECT * FROM 产品 ORDER BY rowid", -1, &stmt, nullptr),
              f.raw);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // The order matters: sqlite3_column_text first turns a number into text, and only
                // then does sqlite3_column_bytes give the length of that text.
                sqlite3_column_text(stmt, c);
                bytes += sqlite3_column_bytes(stmt, c);
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
}

// Brings 新产品 back to empty so that each iteration inserts into the same state. The insert
// benchmarks call it with the timer paused.
void emptyNewTable(Fixture& f)
{
    check(sqlite3_exec(f.raw, "DELETE FROM 新产品", nullptr, nullptr, nullptr), f.raw);
}

void BM_InsertLayer(benchmark::State& state)
{
    Fixture& f = fixture();
    QStringList names;
    for (const Column& c : kColumns)
        names << QString::fromUtf8(c.name);
    for (auto _ : state) {
        db::Transaction guard(*f.connection);
        // The condition is never true, so the recordset knows the fields but loads no rows; it
        // serves only for adding.
        db::Recordset rs(*f.connection, u"SELECT * FROM 新产品 WHERE 1=0"_s);
        for (int row = 0; row < kInserts; ++row) {
            rs.addNew();
            for (int c = 0; c < kColumnCount; ++c) {
                switch (kColumns[c].type[0]) {
                case 'i':
                    // Field 0 is 产品编码, which is left unset for the database to number, so column c
                    // of kColumns is field c + 1.
                    rs.setValue(c + 1, row);
                    break;
                case 'd':
                    rs.setValue(c + 1, numberValue(row, c));
                    break;
                case 't':
                    rs.setValue(c + 1, dateValue(row));
                    break;
                default:
                    rs.setValue(c + 1, textValue(row, c));
                    break;
                }
            }
            rs.update();
        }
        rs.close();
        // The commit must come before emptyNewTable: that delete runs on the other connection and
        // would wait for the write lock, then fail after its 5 seconds.
        guard.commit();
        state.PauseTiming();
        emptyNewTable(f);
        state.ResumeTiming();
    }
}

void BM_InsertRaw(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // The transaction and the preparing of the statement are inside rawInsert, so they are
        // timed here too.
        rawInsert(f.raw, "新产品", 0, kInserts);
        state.PauseTiming();
        emptyNewTable(f);
        state.ResumeTiming();
    }
}

// MinTime becomes part of the reported name, as in BM_WalkLayer/10000/min_time:2.000. The ratio
// calls in main look results up by that exact text, so a change to the sizes or times here must be
// made there as well.
BENCHMARK(BM_WalkLayer)
    ->Arg(10000)
    ->Arg(kRows)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_WalkRaw)
    ->Arg(10000)
    ->Arg(kRows)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_WalkRawBytesOnly)->Arg(kRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Without TZ the C library checks /etc/localtime on every local-time conversion; the
    // program sets it the same way at start-up.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    benchmark::Initialize(&argc, argv);
    // Must come before the run, since the library only runs what is registered by then. Without a
    // server it returns false and the server rows are left out of the summary.
    const bool server = bench::registerServerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Dropped here, while main is still running, so the schema does not stay on the server after
    // the run.
    if (server)
        bench::dropServerFixture();
    // Prints nothing when either side was not run, for instance under a filter. The aim is only
    // printed beside the result, not enforced: 300 ms against 200 ms shows as ratio 1.50.
    auto ratio = [&reporter](const char* what, const char* layer, const char* raw, double aim) {
        auto l = reporter.times.find(layer);
        auto r = reporter.times.find(raw);
        if (l == reporter.times.end() || r == reporter.times.end())
            return;
        std::printf("%-44s layer %9.1f ms   raw %9.1f ms   ratio %.2f (aim <= %.1f)\n", what,
                    l->second, r->second, l->second / r->second, aim);
    };
    std::printf("\n");
    ratio("walk 10^4 rows x 30 fields as text", "BM_WalkLayer/10000/min_time:2.000",
          "BM_WalkRaw/10000/min_time:2.000", 1.5);
    ratio("walk 10^5 rows x 30 fields as text", "BM_WalkLayer/100000/min_time:2.000",
          "BM_WalkRaw/100000/min_time:2.000", 1.5);
    ratio("walk 10^6 rows x 30 fields as text", "BM_WalkLayer/1000000/min_time:2.000",
          "BM_WalkRaw/1000000/min_time:2.000", 1.5);
    // Same layer time as in the 10^5 line above, set against the walk that makes no display text,
    // which shows how much of the ratio is conversion.
    ratio("walk vs raw without text conversion", "BM_WalkLayer/100000/min_time:2.000",
          "BM_WalkRawBytesOnly/100000/min_time:2.000", 1.5);
    ratio("insert 10^4 rows in one transaction", "BM_InsertLayer/min_time:2.000",
          "BM_InsertRaw/min_time:2.000", 2.0);
    ratio("server: walk 10^5 rows x 30 fields as text", "BM_PgWalkLayer/min_time:2.000",
          "BM_PgWalkRaw/min_time:2.000", 1.5);
    ratio("server: insert 10^3 rows in one transaction", "BM_PgInsertLayer/min_time:2.000",
          "BM_PgInsertRaw/min_time:2.000", 2.0);
    return 0;
}
