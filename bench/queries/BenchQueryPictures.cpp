// The memory an operator's "SELECT * FROM 产品" takes in the query tool when every product has a
// large picture: 300 products with a picture of 4 MiB each, the statement run as the query tool
// runs it (the reader's own session, rows read in portions of 2000), every row walked and its
// fields taken as the grid shows them and remembered as the fill remembers them. Not a timing:
// run it under /usr/bin/time -v, one engine per process, and read "Maximum resident set size".
//   bench_query_pictures sqlite|server [bytes]
// "bytes" reads the same rows keeping the pictures' bytes, as the query tool did before.

#include "../support/PgBench.h"
#include "PictureShop.h"

#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "queries/rules/QueryTool.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPortion = 2000;
// An operator with the rights of a shop clerk.
constexpr int kClerkRights = 16388;

// The query tool's run and fill; the rows shown.
int walk(const CPostingContext& clerk, bool bytes)
{
    const QString statement = u"SELECT * FROM 产品"_s;
    CStatementRun run;
    if (bytes) {
        run.session = clerk.Db().openReader(ProgramTableNames());
        run.rows = std::make_unique<db::Recordset>();
        run.rows->openInPortions(*run.session, statement, kPortion);
    } else {
        run = RunUserStatement(clerk, statement, kPortion);
    }
    db::Recordset& rs = *run.rows;
    CFilledRecords filled;
    qint64 chars = 0;
    int rows = 0;
    // As the fill: a failing portion keeps the rows before it.
    try {
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext(), ++rows) {
            for (int k = 0; k < rs.fieldCount(); ++k)
                chars += fieldtext::FieldText(rs, k).size();
            filled.Remember(rs);
        }
    } catch (const db::DbError& e) {
        std::printf("failed: %s\n", e.description().toUtf8().constData());
    }
    std::printf("rows %d, characters shown %lld\n", rows, chars);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    const bool server = argc > 1 && qstrcmp(argv[1], "server") == 0;
    const bool bytes = argc > 2 && qstrcmp(argv[2], "bytes") == 0;
    QTemporaryDir folder;
    std::unique_ptr<db::Connection> admin;
    std::unique_ptr<db::Connection> connection;
    const QString schema = u"mvbench_pictures_%1"_s.arg(getpid());
    if (server) {
        if (!bench::serverAnswers())
            return 0;
        admin = db::Connection::openPostgres(bench::pgHost());
        admin->backend().execute(u"CREATE SCHEMA "_s + schema);
        connection = db::Connection::openPostgres(bench::pgHost(), schema);
    } else {
        connection = db::Connection::createSqlite(QDir(folder.path()).filePath(u"ERP.db"_s));
    }
    bench::fillPictureShop(*connection, false);
    const long before = bench::peakMegabytes();
    CPostingContext clerk;
    clerk.connection = connection.get();
    clerk.operatorName = u"操作员1"_s;
    clerk.rights = kClerkRights;
    int rows = 0;
    try {
        rows = walk(clerk, bytes);
    } catch (const db::DbError& e) {
        std::printf("failed: %s\n", e.description().toUtf8().constData());
    }
    std::printf("%s%s: %d of %d rows, peak %ld MB (%ld MB before the statement)\n",
                server ? "server" : "sqlite", bytes ? ", bytes kept" : "", rows, bench::kPictureProducts,
                bench::peakMegabytes(), before);
    connection.reset();
    if (admin)
        admin->backend().execute(u"DROP SCHEMA "_s + schema + u" CASCADE"_s);
    return 0;
}
