// The data layer on the server database against the same work done with raw libpq calls, in the
// same run. Registered only when a server answers (PGHOST, default 127.0.0.1; PGPORT).
//   walk:   open "SELECT * FROM 产品" on 10^5 rows of 30 columns and read every field as the
//           lists show it
//   insert: AddNew + assignments + Update of 10^3 rows in one transaction (each row is one
//           round trip to the server either way)

#include "../support/PgBench.h"
#include "BenchData.h"

#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/DisplayText.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The summary in BenchDb.cpp names this size as 10^3 in its label, so the two have to change
// together.
constexpr int kPgInserts = 1000;

// The text of one cell as the server reads it.
QByteArray cell(int row, int c)
{
    switch (bench::kColumns[c].type[0]) {
    case 'i':
        return QByteArray::number(row);
    case 'd':
        // 17 significant digits are enough for any double to come back from its text unchanged.
        return QByteArray::number(bench::numberValue(row, c), 'g', 17);
    case 't':
        return bench::dateValue(row).toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
    default:
        return bench::textValue(row, c).toUtf8();
    }
}

// Leaves out 产品编码 so that the server numbers the rows. The order is that of kColumns, the same
// index cell() takes, so the values of the COPY and of the prepared INSERT line up with these
// names.
std::string columnList()
{
    std::string list;
    for (int c = 0; c < bench::kColumnCount; ++c)
        list += std::string(c ? "," : "") + "\"" + bench::kColumns[c].name + "\"";
    return list;
}

// A schema of its own holds both tables, and dropping it removes everything the run made. Both
// working connections are bound to that schema, so the benchmarks can use the plain table names.
struct PgFixture
{
    // The process number keeps two runs on one server apart: process 4321 works in mvbench_4321.
    QString schema = u"mvbench_%1"_s.arg(getpid());
    // Opened without a schema, because it creates the schema before the others can use it and
    // drops it after they have closed.
    std::unique_ptr<db::Connection> admin;
    std::unique_ptr<db::Connection> connection;
    PGconn* raw = nullptr;

    PgFixture()
    {
        admin = db::Connection::openPostgres(bench::pgHost());
        admin->backend().execute(u"CREATE SCHEMA "_s + schema);
        connection = db::Connection::openPostgres(bench::pgHost(), schema);
        connection->execute(bench::createStatement(u"产品"_s));
        connection->execute(bench::createStatement(u"新产品"_s));

        // The raw side connects as the program does, to the same schema.
        raw = bench::connectPgRaw(schema);
        // The catalogue loaded at once, through COPY.
        const std::string copy = "COPY 产品 (" + columnList() + ") FROM STDIN";
        // This only switches the connection into copy mode; the rows follow through PQputCopyData.
        PGresult* r = PQexec(raw, copy.c_str());
        bench::checkPg(r, raw);
        PQclear(r);
        for (int row = 0; row < bench::kRows; ++row) {
            QByteArray line;
            // The text form of COPY: tabs between the fields and a newline after each row. The
            // values need no escaping, as cell() yields only digits, signs, points, dates and the
            // 产品 texts, none with a tab, newline or backslash.
            for (int c = 0; c < bench::kColumnCount; ++c)
                line += (c ? "\t" : "") + cell(row, c);
            line += '\n';
            PQputCopyData(raw, line.constData(), int(line.size()));
        }
        // A null message ends the copy normally; any text here would make the server abandon it.
        PQputCopyEnd(raw, nullptr);
        // Whether the rows were accepted is known only from this second result, not from the one
        // that opened the copy.
        r = PQgetResult(raw);
        bench::checkPg(r, raw);
        PQclear(r);
        // Gives the planner statistics for the freshly loaded table before anything is timed.
        bench::exec(raw, u"ANALYZE 产品"_s);
    }
    ~PgFixture()
    {
        // Both working sessions end before the schema is dropped, so neither can hold a lock that
        // the DROP would have to wait for.
        PQfinish(raw);
        connection.reset();
        try {
            admin->backend().execute(u"DROP SCHEMA "_s + schema + u" CASCADE"_s);
        } catch (const db::DbError&) {
        }
    }
};

// Kept apart from pgFixture() so that dropServerFixture can empty the pointer without first
// building a fixture when no server benchmark ran.
std::unique_ptr<PgFixture>& pgFixtureStore()
{
    static std::unique_ptr<PgFixture> f;
    return f;
}

// Builds the fixture on first use. The benchmarks call it ahead of their timed loops, so the
// loading is not measured.
std::unique_ptr<PgFixture>& pgFixture()
{
    if (!pgFixtureStore())
        pgFixtureStore() = std::make_unique<PgFixture>();
    return pgFixtureStore();
}

void BM_PgWalkLayer(benchmark::State& state)
{
    PgFixture& f = *pgFixture();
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

void BM_PgWalkRaw(benchmark::State& state)
{
    PgFixture& f = *pgFixture();
    // 产品编码 is added by hand in front of the 29 listed columns, which gives the same 30 that SELECT
    // * returns to the layer.
    const std::string sql = "SELECT 产品编码," + columnList() + " FROM 产品";
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readPgTexts(f.raw, QByteArray::fromStdString(sql)).chars);
}

void BM_PgInsertLayer(benchmark::State& state)
{
    PgFixture& f = *pgFixture();
    for (auto _ : state) {
        db::Transaction guard(*f.connection);
        db::Recordset rs(*f.connection, u"SELECT * FROM 新产品 WHERE 1=0"_s);
        for (int row = 0; row < kPgInserts; ++row) {
            rs.addNew();
            for (int c = 0; c < bench::kColumnCount; ++c) {
                switch (bench::kColumns[c].type[0]) {
                case 'i':
                    rs.setValue(c + 1, row);
                    break;
                case 'd':
                    rs.setValue(c + 1, bench::numberValue(row, c));
                    break;
                case 't':
                    rs.setValue(c + 1, bench::dateValue(row));
                    break;
                default:
                    rs.setValue(c + 1, bench::textValue(row, c));
                    break;
                }
            }
            rs.update();
        }
        rs.close();
        // The delete below runs on the raw connection, which cannot see rows that are not yet
        // committed; without this commit it would remove nothing.
        guard.commit();
        state.PauseTiming();
        bench::exec(f.raw, u"DELETE FROM 新产品"_s);
        state.ResumeTiming();
    }
}

void BM_PgInsertRaw(benchmark::State& state)
{
    PgFixture& f = *pgFixture();
    // Builds $1,$2 and so on up to $29, the numbered parameters of libpq.
    std::string marks;
    for (int c = 0; c < bench::kColumnCount; ++c)
        marks += (c ? ",$" : "$") + std::to_string(c + 1);
    const std::string sql =
        "INSERT INTO 新产品 (" + columnList() + ") VALUES (" + marks + ") RETURNING 产品编码";
    // With no parameter types given, the server takes them from the target columns, so every value
    // can be sent as text.
    PGresult* prepared = PQprepare(f.raw, "bench_insert", sql.c_str(), 0, nullptr);
    bench::checkPg(prepared, f.raw);
    PQclear(prepared);
    for (auto _ : state) {
        bench::exec(f.raw, u"BEGIN"_s);
        for (int row = 0; row < kPgInserts; ++row) {
            // data owns the bytes that values points into, so it has to live until PQexecPrepared
            // returns. With null lengths and formats each value is read as text up to its closing
            // zero, which constData() supplies.
            std::vector<QByteArray> data(bench::kColumnCount);
            std::vector<const char*> values(bench::kColumnCount);
            for (int c = 0; c < bench::kColumnCount; ++c) {
                data[c] = cell(row, c);
                values[c] = data[c].constData();
            }
            PGresult* r = PQexecPrepared(f.raw, "bench_insert", bench::kColumnCount, values.data(),
                                         nullptr, nullptr, 0);
            bench::checkPg(r, f.raw);
            PQclear(r);
        }
        bench::exec(f.raw, u"COMMIT"_s);
        state.PauseTiming();
        bench::exec(f.raw, u"DELETE FROM 新产品"_s);
        state.ResumeTiming();
    }
    // The library may call this function more than once on the same connection, and preparing a
    // name that still exists would be an error.
    bench::exec(f.raw, u"DEALLOCATE bench_insert"_s);
}

} // namespace

namespace bench {

// Registered at run time instead of with the BENCHMARK macro, so without a server these names do
// not exist at all. The minimum time is part of the names that main in BenchDb.cpp looks up.
bool registerServerBenchmarks()
{
    if (!bench::serverAnswers())
        return false;
    benchmark::RegisterBenchmark("BM_PgWalkLayer", BM_PgWalkLayer)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_PgWalkRaw", BM_PgWalkRaw)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_PgInsertLayer", BM_PgInsertLayer)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_PgInsertRaw", BM_PgInsertRaw)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    return true;
}

// Destroying the fixture closes its connections and drops the schema; with no fixture built this
// does nothing.
void dropServerFixture()
{
    pgFixtureStore().reset();
}

} // namespace bench
