// The query tool of an operator on the server against the same work done with raw libpq calls,
// in the same run. Only when a server answers (PGHOST, default 127.0.0.1; PGPORT).
//   first portion: an operator (not the administrator) runs "SELECT * FROM 产品" on 10^5
//                  products through the query tool (the reader role's own session opened, the
//                  statement run, its first portion of 2000 rows read and every field of those
//                  rows taken as the lists show it), against a raw connection of the reader role
//                  opened, a read-only transaction begun, a cursor declared on the same
//                  statement and its first 2000 rows fetched and made the same display texts.
// Letting the rows go (the session closed) is left out of both sides' times.

#include "../support/BenchSupport.h"
#include "../support/PgBench.h"

#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "posting/PostingContext.h"
#include "queries/rules/QueryTool.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kProducts = 100000;
constexpr int kPortion = 2000;
// An operator with the rights of a shop clerk.
constexpr int kClerkRights = 16388;

struct ReaderFixture
{
    QString schema = u"mvbench_reader_%1"_s.arg(getpid());
    std::unique_ptr<db::Connection> admin;
    std::unique_ptr<db::Connection> connection;
    CPostingContext clerk;
    QByteArray statement; // the operator's statement as the server runs it

    ReaderFixture()
    {
        admin = db::Connection::openPostgres(bench::pgHost());
        admin->backend().execute(u"CREATE SCHEMA "_s + schema);
        connection = db::Connection::openPostgres(bench::pgHost(), schema);
        CreateShippedTables(*connection);
        if (UpgradeDatabase(*connection) != CSchemaUpgrade::Result::Completed)
            std::abort();
        PGconn* raw = bench::connectPgRaw(schema);
        PGresult* r =
            PQexec(raw, "COPY 产品 (产品类别, 产品名称, 规格型号, 单位, 零售价, 最后进价, "
                        "库存数, 门店数, 备注) FROM STDIN");
        bench::checkPg(r, raw);
        PQclear(r);
        for (int i = 0; i < kProducts; ++i) {
            const QByteArray line =
                u"类别%1\t产品%2\t%3x%4\t件\t%5\t%6\t%7\t%8\t备注%2\n"_s.arg(i % 50)
                    .arg(i)
                    .arg(i % 300)
                    .arg(i % 70)
                    .arg(i % 997 * 1.25)
                    .arg(i % 991 * 0.75)
                    .arg(i % 40)
                    .arg(i % 20)
                    .toUtf8();
            PQputCopyData(raw, line.constData(), int(line.size()));
        }
        PQputCopyEnd(raw, nullptr);
        r = PQgetResult(raw);
        bench::checkPg(r, raw);
        PQclear(r);
        bench::exec(raw, u"ANALYZE 产品"_s);
        PQfinish(raw);
        clerk.connection = connection.get();
        clerk.operatorName = u"操作员1"_s;
        clerk.rights = kClerkRights;
        statement = connection->backend().translated(u"SELECT * FROM 产品"_s, true).sql.toUtf8();
        // The reader role given what it may read, as at an operator's first query.
        RunUserStatement(clerk, u"SELECT 产品名称 FROM 产品 WHERE 1=0"_s, kPortion);
    }
    ~ReaderFixture()
    {
        connection.reset();
        try {
            admin->backend().execute(u"DROP SCHEMA "_s + schema + u" CASCADE"_s);
        } catch (const db::DbError&) {
        }
    }
};

std::unique_ptr<ReaderFixture>& fixtureStore()
{
    static std::unique_ptr<ReaderFixture> f;
    return f;
}

ReaderFixture& fixture()
{
    if (!fixtureStore())
        fixtureStore() = std::make_unique<ReaderFixture>();
    return *fixtureStore();
}

void BM_ReaderFirstPortionProgram(benchmark::State& state)
{
    ReaderFixture& f = fixture();
    int rows = 0;
    for (auto _ : state) {
        CStatementRun run = RunUserStatement(f.clerk, u"SELECT * FROM 产品"_s, kPortion);
        db::Recordset& rs = *run.rows;
        const int fields = rs.fieldCount();
        qint64 chars = 0;
        rows = 0;
        // The portion's rows, without stepping onto the next portion.
        while (rows < kPortion && !rs.isEOF()) {
            for (int i = 0; i < fields; ++i)
                chars += rs.text(i).size();
            if (++rows < kPortion)
                rs.moveNext();
        }
        benchmark::DoNotOptimize(chars);
        state.PauseTiming();
        run.rows.reset(); // before the session they come from
        run.session.reset();
        state.ResumeTiming();
    }
    if (rows != kPortion)
        state.SkipWithError("the first portion is not whole");
}

void BM_ReaderFirstPortionRaw(benchmark::State& state)
{
    ReaderFixture& f = fixture();
    const QByteArray host = bench::pgHost().toUtf8();
    const QByteArray user =
        (qEnvironmentVariableIsSet("PGUSER") ? qgetenv("PGUSER") : QByteArray("erp")) + "_reader";
    const char* keys[] = {"host", "dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {
        host.constData(), qEnvironmentVariableIsSet("PGDATABASE") ? nullptr : "erp",
        user.constData(), "758204913",
        "UTF8",           nullptr};
    int rows = 0;
    for (auto _ : state) {
        PGconn* raw = PQconnectdbParams(keys, values, 1);
        if (PQstatus(raw) != CONNECTION_OK) {
            state.SkipWithError(PQerrorMessage(raw));
            PQfinish(raw);
            break;
        }
        bench::exec(raw, u"SET search_path TO "_s + f.schema + u", mervanta"_s);
        bench::exec(raw, u"BEGIN READ ONLY"_s);
        bench::exec(raw, u"DECLARE c NO SCROLL CURSOR FOR "_s + QString::fromUtf8(f.statement));
        rows = bench::readPgDisplayTexts(raw, "FETCH FORWARD 2000 FROM c").rows;
        state.PauseTiming();
        PQfinish(raw);
        state.ResumeTiming();
    }
    if (rows != kPortion)
        state.SkipWithError("the first portion is not whole");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!bench::serverAnswers())
        return 0;
    benchmark::RegisterBenchmark("BM_ReaderFirstPortionProgram", BM_ReaderFirstPortionProgram)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReaderFirstPortionRaw", BM_ReaderFirstPortionRaw)
        ->Unit(benchmark::kMillisecond);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ReaderFirstPortionProgram", "BM_ReaderFirstPortionRaw");
    fixtureStore().reset();
    benchmark::Shutdown();
    return 0;
}
