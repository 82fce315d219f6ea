#pragma once

#include "PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

// A PostgreSQL server of the test's own, in a temporary folder, on a free port of 127.0.0.1: a
// test may stop and start it and write its pg_hba.conf without touching the server the other
// tests share. Made as scripts/pg-test-server.sh makes that one (the binaries it found, run as
// the postgres user when the tests run as root); the superuser connects through the folder's
// socket without a password.
class OwnServer
{
public:
    OwnServer()
    {
        m_bin = qEnvironmentVariable("MERVANTA_PG_BINDIR");
        if (m_bin.isEmpty()) {
            const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                             .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& v : versions) {
                if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
                    m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
            }
        }
        if (m_bin.isEmpty() || !m_dir.isValid()) {
            m_error =
                QStringLiteral("no PostgreSQL server binaries (scripts/deps.sh installs them)");
            return;
        }
        if (::getuid() == 0) {
            const passwd* owner = ::getpwnam("postgres");
            if (!owner) {
                m_error = QStringLiteral("running as root but there is no postgres user");
                return;
            }
            if (::chown(QFile::encodeName(m_dir.path()).constData(), owner->pw_uid,
                        owner->pw_gid) != 0) {
                m_error = QStringLiteral("cannot hand the server's folder to postgres");
                return;
            }
            m_asOwner = true;
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        run(QStringLiteral("initdb"),
            {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QStringLiteral("postgres"),
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
             QStringLiteral("--no-sync"), QStringLiteral("--auth-local=trust"),
             QStringLiteral("--auth-host=scram-sha-256")});
    }

    ~OwnServer() { stop(QStringLiteral("immediate")); }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // Empty while all went well; else what failed last.
    const QString& error() const { return m_error; }
    quint16 port() const { return m_port; }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data"); }

    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                    m_dir.path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                    QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-o"),
                    QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                   "-c synchronous_commit=off -c full_page_writes=off")
                        .arg(m_port)
                        .arg(m_dir.path()),
                    QStringLiteral("start")});
    }

    // "fast" ends every session with the administrator's words, as a restart of the service
    // does; "immediate" drops them without a word; "smart" waits for them to leave, refusing
    // new ones meanwhile. wait: until the server has stopped.
    bool stop(const QString& mode = QStringLiteral("fast"), bool wait = true)
    {
        if (!QFile::exists(dataDir() + QStringLiteral("/postmaster.pid")))
            return true;
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), mode,
                    wait ? QStringLiteral("-w") : QStringLiteral("-W"), QStringLiteral("stop")});
    }

    bool reload()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("reload")});
    }

    // Runs sql through psql as the superuser, in database; its first failure stops it.
    bool superuser(const QString& database, const QString& sql)
    {
        return run(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_dir.path(),
                    QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                    QStringLiteral("postgres"), QStringLiteral("-d"), database,
                    QStringLiteral("-c"), sql});
    }

    // The first value of a query run as the superuser in database; empty on failure.
    QString value(const QString& database, const QString& sql)
    {
        m_output.clear();
        if (!run(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-tA"), QStringLiteral("-h"), m_dir.path(),
                  QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"),
                  sql}))
            return {};
        return QString::fromUtf8(m_output).section(u'\n', 0, 0).trimmed();
    }

    // Replaces pg_hba.conf: the superuser's socket, then lines (read at the next reload or start).
    bool writeHba(const QStringList& lines)
    {
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        hba.write("local all postgres trust\n");
        for (const QString& line : lines)
            hba.write(line.toUtf8() + '\n');
        return true;
    }

    // The roles and database the program's tests use everywhere (default password).
    bool makeProgramRoles()
    {
        return superuser(QStringLiteral("postgres"),
                         QStringLiteral("CREATE ROLE erp LOGIN PASSWORD '758204913'")) &&
               superuser(QStringLiteral("postgres"),
                         QStringLiteral("CREATE ROLE erp_reader LOGIN PASSWORD '758204913'")) &&
               superuser(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE erp OWNER erp ENCODING 'UTF8' "
                                        "LC_COLLATE 'C' LC_CTYPE 'C.UTF-8' TEMPLATE template0"));
    }

private:
    bool run(const QString& tool, QStringList arguments)
    {
        QProcess process;
        QString program = m_bin + QLatin1Char('/') + tool;
        if (m_asOwner) {
            arguments.prepend(program);
            arguments.prepend(QStringLiteral("--"));
            arguments.prepend(QStringLiteral("postgres"));
            arguments.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        // No setting of the test's shell reaches the tools: they are told where the server is.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QStringLiteral("PG")))
                environment.remove(name);
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            m_error = tool + QStringLiteral(" failed: ") +
                      QString::fromLocal8Bit(process.readAllStandardError()) +
                      QString::fromLocal8Bit(process.readAllStandardOutput());
            return false;
        }
        m_output = process.readAllStandardOutput();
        return true;
    }

    QTemporaryDir m_dir;
    QByteArray m_output;
    QString m_bin;
    QString m_error;
    quint16 m_port = 0;
    bool m_asOwner = false;
};

// A test on a server of its own, started before it runs; skipped only when MERVANTA_SKIP_PG=1
// leaves the tests on PostgreSQL out. A derived SetUp returns when this one failed or skipped.
class OwnServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (PgTestSchema::skipped())
            GTEST_SKIP() << PgTestSchema::kSkipVariable << "=1 leaves the tests on PostgreSQL out";
        ASSERT_TRUE(m_server.error().isEmpty()) << m_server.error().toStdString();
        ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
    }

    OwnServer m_server;
};
