#pragma once

// The raw side of the server benchmarks: the test server's address, and a libpq connection made
// as the program connects (role and password of the program, UTF-8), on one schema.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/DisplayText.h"

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The same with every value as a list of the program shows it: read typed by the column's type
// and turned into the program's own display text (numbers through db::decimalText, dates and
// times through db::dateText, 是/否, text without its trailing blanks), as bench::DisplayColumns
// does on the local file.
inline RawPgRead readPgDisplayTexts(PGconn* conn, const QByteArray& sql)
{
    RawPgRead read;
    PGresult* r = PQexec(conn, sql.constData());
    checkPg(r, conn);
    read.rows = PQntuples(r);
    const int columns = PQnfields(r);
    enum Kind { Whole, Number, Moment, Flag, Text };
    std::vector<Kind> kinds;
    for (int c = 0; c < columns; ++c) {
        switch (PQftype(r, c)) {
        case 20: // int8
        case 21: // int2
        case 23: // int4
            kinds.push_back(Whole);
            break;
        case 700:  // float4
        case 701:  // float8
        case 1700: // numeric
            kinds.push_back(Number);
            break;
        case 1082: // date
        case 1114: // timestamp
            kinds.push_back(Moment);
            break;
        case 16: // bool
            kinds.push_back(Flag);
            break;
        default:
            kinds.push_back(Text);
            break;
        }
    }
    auto part = [](const char* t, int at, int length) {
        int v = 0;
        std::from_chars(t + at, t + at + length, v);
        return v;
    };
    for (int row = 0; row < read.rows; ++row) {
        for (int c = 0; c < columns; ++c) {
            const bool null = PQgetisnull(r, row, c) != 0;
            const char* t = PQgetvalue(r, row, c);
            int n = PQgetlength(r, row, c);
            QString text;
            switch (kinds[size_t(c)]) {
            case Flag:
                text = !null && t[0] == 't' ? QStringLiteral("是") : QStringLiteral("否");
                break;
            case Whole:
                text = QString::fromLatin1(t, n);
                break;
            case Number:
                if (!null) {
                    double value = 0;
                    std::from_chars(t, t + n, value);
                    text = db::decimalText(value);
                }
                break;
            case Moment:
                if (!null)
                    text = db::dateText(
                        QDate(part(t, 0, 4), part(t, 5, 2), part(t, 8, 2)),
                        n >= 19 ? part(t, 11, 2) * 3600 + part(t, 14, 2) * 60 + part(t, 17, 2) : 0);
                break;
            case Text:
                while (n > 0 && t[n - 1] == ' ')
                    --n;
                text = QString::fromUtf8(t, n);
                break;
            }
            read.chars += text.size();
        }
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
