#pragma once

// The raw side of the server benchmarks: the test server's address, and a libpq connection made
// as the program connects (role and password of the program, UTF-8), on one schema.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

inline QString pgHost()
{
    const QString h = qEnvironmentVariable("PGHOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

// Whether the test server answers the program; says so when it does not.
inline bool serverAnswers()
{
    try {
        db::Connection::openPostgres(pgHost());
        return true;
    } catch (const db::DbError& e) {
        std::printf("No PostgreSQL server (%s); the server benchmarks are left out.\n",
                    e.description().toUtf8().constData());
        return false;
    }
}

inline void checkPg(PGresult* r, PGconn* conn)
{
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_COPY_IN) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::abort();
    }
}

inline void exec(PGconn* conn, const QString& sql)
{
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    checkPg(r, conn);
    PQclear(r);
}

// Runs a query and takes every value as a QString, as a list shows it; the rows and characters
// read.
struct RawPgRead
{
    int rows = 0;
    qint64 chars = 0;
};
inline RawPgRead readPgTexts(PGconn* conn, const QByteArray& sql)
{
    RawPgRead read;
    PGresult* r = PQexec(conn, sql.constData());
    checkPg(r, conn);
    read.rows = PQntuples(r);
    const int columns = PQnfields(r);
    for (int row = 0; row < read.rows; ++row) {
        for (int c = 0; c < columns; ++c)
            read.chars += QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)).size();
    }
    PQclear(r);
    return read;
}

// A raw connection with the program's credentials, its search path on schema.
inline PGconn* connectPgRaw(const QString& schema)
{
    const QByteArray h = pgHost().toUtf8();
    const char* keys[] = {"host", "dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {h.constData(),
                            qEnvironmentVariableIsSet("PGDATABASE") ? nullptr : "erp",
                            qEnvironmentVariableIsSet("PGUSER") ? nullptr : "erp",
                            "758204913",
                            "UTF8",
                            nullptr};
    PGconn* raw = PQconnectdbParams(keys, values, 1);
    if (PQstatus(raw) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(raw));
        std::abort();
    }
    exec(raw, QStringLiteral("SET search_path TO ") + schema + QStringLiteral(", mervanta"));
    return raw;
}

} // namespace bench
