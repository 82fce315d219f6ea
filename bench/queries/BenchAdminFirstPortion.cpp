// The administrator's first portion in the query tool beside an operator's: 300 products with a
// picture of 4 MiB each (bytes that do not compress), "SELECT * FROM 产品" run as the query tool
// runs it (a session of its own, rows read in portions of 2000) and its first portion taken as the
// grid takes it (every field's text, a copy of each row kept for 存盘). Each case runs in a fresh
// process of its own, which prints the time from the statement's start to its first portion shown
// and the process's peak memory (and its memory before the statement). Not a timing of many runs:
// one run as the operator meets it.
//   bench_admin_first_portion sqlite|server [before]
// "before" adds the administrator's statement read as it was before: a cursor the server holds
// (built whole before the first row), on the program's own session.

#include "../support/PgBench.h"
#include "PictureShop.h"

#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"
#include "queries/rules/QueryTool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPortion = 2000;
constexpr int kClerkRights = 16388;
constexpr int kAdministratorRights = 99;

// One case, in a process of its own: where is the SQLite file or the server's schema.
int runCase(bool server, const QString& who, const QString& where)
{
    std::unique_ptr<db::Connection> connection =
        server ? db::Connection::openPostgres(bench::pgHost(), where)
               : db::Connection::openSqlite(where);
    CPostingContext context;
    context.connection = connection.get();
    context.operatorName = u"操作员1"_s;
    context.rights = who == u"operator"_s ? kClerkRights : kAdministratorRights;
    const QString statement = u"SELECT * FROM 产品"_s;
    const long before = bench::peakMegabytes();
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    QString failure;
    try {
        CStatementRun run;
        if (who == u"before"_s) {
            run.rows = std::make_unique<db::Recordset>();
            run.rows->openInPortions(*connection, statement, kPortion, {},
                                     db::Recordset::Binary::Length);
        } else {
            run = RunUserStatement(context, statement, kPortion);
        }
        db::Recordset& rs = *run.rows;
        db::RowCopies copies;
        qint64 chars = 0;
        // The first portion, without stepping onto the next.
        for (rs.moveFirst(); !rs.isEOF() && rows < kPortion;) {
            for (int k = 0; k < rs.fieldCount(); ++k)
                chars += fieldtext::FieldText(rs, k).size();
            copies.append(rs);
            if (++rows < kPortion && rows < rs.recordCount())
                rs.moveNext();
            else
                break;
        }
        if (chars < 0)
            std::abort();
    } catch (const db::DbError& e) {
        failure = e.description();
    }
    const qint64 ms = clock.elapsed();
    std::printf("%-7s %-14s %5d rows %8lld ms %7ld MB peak (%ld MB before)%s%s\n",
                server ? "server" : "sqlite", who.toUtf8().constData(), rows, ms,
                bench::peakMegabytes(), before, failure.isEmpty() ? "" : "  failed: ",
                failure.toUtf8().constData());
    return failure.isEmpty() ? 0 : 1;
}

// Runs one case in a fresh process of this program.
void spawnCase(const char* self, bool server, const char* who, const QString& where)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray location = where.toUtf8();
        execl("/proc/self/exe", self, "--case", server ? "server" : "sqlite", who,
              location.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--case") == 0)
        return runCase(std::strcmp(argv[2], "server") == 0, QString::fromUtf8(argv[3]),
                       QString::fromUtf8(argv[4]));
    const bool server = argc > 1 && std::strcmp(argv[1], "server") == 0;
    const bool before = argc > 2 && std::strcmp(argv[2], "before") == 0;
    QTemporaryDir folder;
    std::unique_ptr<db::Connection> admin;
    std::unique_ptr<db::Connection> connection;
    const QString schema = u"mvbench_first_portion_%1"_s.arg(getpid());
    QString where;
    if (server) {
        if (!bench::serverAnswers())
            return 0;
        admin = db::Connection::openPostgres(bench::pgHost());
        admin->backend().execute(u"CREATE SCHEMA "_s + schema);
        connection = db::Connection::openPostgres(bench::pgHost(), schema);
        where = schema;
    } else {
        where = QDir(folder.path()).filePath(u"ERP.db"_s);
        connection = db::Connection::createSqlite(where);
    }
    bench::fillPictureShop(*connection, true);
    // The reader role given what it may read, as at an operator's first query.
    CPostingContext clerk;
    clerk.connection = connection.get();
    clerk.rights = kClerkRights;
    RunUserStatement(clerk, u"SELECT 产品名称 FROM 产品 WHERE 1=0"_s, kPortion);
    connection.reset();
    std::printf("%d products, a picture of %d MiB each; the first portion of \"SELECT * FROM "
                "产品\" (portions of %d rows):\n",
                bench::kPictureProducts, bench::kPictureBytes / 1024 / 1024, kPortion);
    for (const char* who : {"operator", "administrator"})
        spawnCase(argv[0], server, who, where);
    if (before)
        spawnCase(argv[0], server, "before", where);
    if (admin)
        admin->backend().execute(u"DROP SCHEMA "_s + schema + u" CASCADE"_s);
    return 0;
}
