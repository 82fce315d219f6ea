#pragma once

#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/QueryRows.h"

#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// The PostgreSQL server the tests labelled "pg" run against (scripts/pg-test-server.sh starts one
// and sets the connection variables for it). Each test gets a schema of its own, dropped
// afterwards, so that tests running in parallel never meet.
class PgTestSchema
{
public:
    static QString host()
    {
        const QString host = qEnvironmentVariable("PGHOST");
        return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    }

    // Connects once per process; an empty text when the server lets the program's role in, else
    // why not (no server, a refused password, a missing role or database alike).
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

    // Empty when the server lets the tests in; else the message the test fails with.
    static std::string missing()
    {
        const QString& reason = unavailableReason();
        if (reason.isEmpty())
            return {};
        const QString port = qEnvironmentVariable("PGPORT");
        return "cannot use the PostgreSQL test server at " + host().toStdString() + ":" +
               (port.isEmpty() ? std::string("5432") : port.toStdString()) + ": " +
               reason.toStdString() + "\n(source scripts/pg-test-server.sh to start one; " +
               kSkipVariable + "=1 skips the tests on PostgreSQL on purpose)";
    }

    // The variable a contributor sets by hand to leave the tests on PostgreSQL out: they skip
    // without connecting. Nothing else turns them into skips.
    static constexpr const char* kSkipVariable = "MERVANTA_SKIP_PG";
    static bool skipped() { return qEnvironmentVariable(kSkipVariable) == QStringLiteral("1"); }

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

    // How many sessions of this test process wait for a lock (only for an advisory lock when
    // advisory), asked on connection: tests run side by side on the one database.
    static int LockWaiters(db::Connection& connection, bool advisory = false)
    {
        return int(db::QueryWholeNumber(
            connection.backend(),
            QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type='Lock' "
                           "AND application_name=?") +
                (advisory ? QStringLiteral(" AND wait_event='advisory'") : QString()),
            {qEnvironmentVariable("PGAPPNAME")}));
    }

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

// In a void SetUp(): fails the test, with the reason, when the server does not let it in, so that
// a missing server or a refused password is never mistaken for passing tests; skips it only when
// MERVANTA_SKIP_PG=1 asks for that.
#define MERVANTA_REQUIRE_PG_SERVER()                                                               \
    do {                                                                                           \
        if (PgTestSchema::skipped())                                                               \
            GTEST_SKIP() << PgTestSchema::kSkipVariable                                            \
                         << "=1 leaves the tests on PostgreSQL out";                               \
        const std::string mervantaPgMissing = PgTestSchema::missing();                             \
        if (!mervantaPgMissing.empty())                                                            \
            FAIL() << mervantaPgMissing;                                                           \
    } while (false)
