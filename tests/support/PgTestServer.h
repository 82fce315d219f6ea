#pragma once

#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// The PostgreSQL server the tests labelled "pg" run against (scripts/pg-test-server.sh starts one
// and exports PGHOST/PGPORT). Each test gets a schema of its own, dropped afterwards, so that
// tests running in parallel never meet.
class PgTestSchema
{
public:
    static QString host()
    {
        const QString host = qEnvironmentVariable("PGHOST");
        return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    }

    // Connects once per process; an empty text when the server answers, else why not.
    static const QString& unavailableReason()
    {
        static const QString reason = [] {
            try {
                db::Connection::openPostgres(host());
                return QString();
            } catch (const db::DbError& e) {
                return e.description();
            }
        }();
        return reason;
    }

    // Empty when the server answers; else the message the test is skipped (or failed) with.
    static std::string missing()
    {
        const QString& reason = unavailableReason();
        if (reason.isEmpty())
            return {};
        return "no PostgreSQL test server at " + host().toStdString() + ":" +
               qEnvironmentVariable("PGPORT").toStdString() + " (" + reason.toStdString() +
               "); scripts/pg-test-server.sh starts one";
    }

    static bool required() { return !qEnvironmentVariableIsEmpty("MERVANTA_REQUIRE_PG"); }

    // Creates a fresh schema; throws db::DbError.
    PgTestSchema()
    {
        m_admin = db::Connection::openPostgres(host());
        m_name = QStringLiteral("mvtest_%1_%2")
                     .arg(getpid())
                     .arg(QRandomGenerator::global()->generate());
        m_admin->backend().execute(QStringLiteral("CREATE SCHEMA ") + quoted());
    }

    ~PgTestSchema()
    {
        try {
            m_admin->backend().execute(QStringLiteral("DROP SCHEMA ") + quoted() +
                                       QStringLiteral(" CASCADE"));
        } catch (const db::DbError&) {
        }
    }

    PgTestSchema(const PgTestSchema&) = delete;
    PgTestSchema& operator=(const PgTestSchema&) = delete;

    const QString& name() const { return m_name; }
    std::unique_ptr<db::Connection> connect() const
    {
        return db::Connection::openPostgres(host(), m_name);
    }

private:
    QString quoted() const { return m_admin->backend().quoteIdentifier(m_name); }

    std::unique_ptr<db::Connection> m_admin;
    QString m_name;
};

// In a void SetUp(): skips the test when no server answers, or fails it when MERVANTA_REQUIRE_PG
// is set (CI), so that a missing server is never mistaken for passing tests.
#define MERVANTA_REQUIRE_PG_SERVER()                                                               \
    do {                                                                                           \
        const std::string mervantaPgMissing = PgTestSchema::missing();                             \
        if (!mervantaPgMissing.empty()) {                                                          \
            if (PgTestSchema::required())                                                          \
                FAIL() << mervantaPgMissing << " and MERVANTA_REQUIRE_PG is set";                  \
            else                                                                                   \
                GTEST_SKIP() << mervantaPgMissing;                                                 \
        }                                                                                          \
    } while (false)
