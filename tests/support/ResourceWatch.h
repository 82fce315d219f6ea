#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What a statement costs while it runs, watched from beside it: the time, the peak memory of this
// process (the local engine runs in it), the peak bytes of the temporary files open in it, and on
// the test server the peak memory of the reader role's server processes that serve this process
// and the peak bytes of their temporary files. Measured by the operating system, not by the
// program under test.
class ResourceWatch
{
public:
    struct Figures
    {
        qint64 milliseconds = 0;
        qint64 processPeak = 0;   // bytes the process held at its peak, above the start
        qint64 temporaryPeak = 0; // bytes of this process's deleted (temporary) files
        qint64 serverPeak = 0;    // bytes of the largest reader process on the test server
        qint64 serverTemporaryPeak = 0;
    };

    ResourceWatch()
    {
        // The kernel's peak of this process starts anew from here.
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
        refs.close();
        m_base = statusBytes("VmRSS:");
        m_clock.start();
        m_thread = std::thread([this] {
            while (!m_stop) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ResourceWatch() { stop(); }
    ResourceWatch(const ResourceWatch&) = delete;
    ResourceWatch& operator=(const ResourceWatch&) = delete;

    Figures stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            sample();
            m_figures.milliseconds = m_clock.elapsed();
            m_figures.processPeak = qMax<qint64>(0, statusBytes("VmHWM:") - m_base);
        }
        return m_figures;
    }

private:
    static qint64 statusBytes(const char* key,
                              const QString& file = QStringLiteral("/proc/self/status"))
    {
        QFile status(file);
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() *
                       1024;
        }
        return 0;
    }

    // The client ports of this process's TCP connections. The server's process that serves one
    // shows it in its title ("erp_reader erp 127.0.0.1(45678) SELECT"), so the tests that run
    // beside this one on the same server count for themselves, not here.
    static QList<QByteArray> ownClientPorts()
    {
        QList<QByteArray> inodes;
        for (const QFileInfo& fd :
             QDir(QStringLiteral("/proc/self/fd"))
                 .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[256];
            const ssize_t n =
                ::readlink(QFile::encodeName(fd.filePath()).constData(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const QByteArray link(target, int(n));
            if (link.startsWith("socket:[") && link.endsWith(']'))
                inodes.append(link.mid(8, link.size() - 9));
        }
        QList<QByteArray> ports;
        for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
            QFile file(QString::fromLatin1(table));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() < 10 || !inodes.contains(fields[9]))
                    continue;
                bool ok = false;
                const uint port = fields[1].mid(fields[1].lastIndexOf(':') + 1).toUInt(&ok, 16);
                if (ok)
                    ports.append('(' + QByteArray::number(port) + ')');
            }
        }
        return ports;
    }

    void sample()
    {
        qint64 temporary = 0;
        for (const QFileInfo& fd :
             QDir(QStringLiteral("/proc/self/fd"))
                 .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t n =
                ::readlink(QFile::encodeName(fd.filePath()).constData(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            struct stat st;
            if (QByteArray(target).endsWith(" (deleted)") &&
                ::stat(QFile::encodeName(fd.filePath()).constData(), &st) == 0 &&
                S_ISREG(st.st_mode))
                temporary += qint64(st.st_blocks) * 512;
        }
        m_figures.temporaryPeak = qMax(m_figures.temporaryPeak, temporary);
        // The test server's processes of the reader role (children of its postmaster), and its
        // temporary files.
        const QString data = qEnvironmentVariable("MERVANTA_PG_DIR");
        if (!data.isEmpty()) {
            QFile pidFile(data + QStringLiteral("/data/postmaster.pid"));
            const QByteArray postmaster =
                pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed() : QByteArray();
            qint64 server = 0;
            const QList<QByteArray> ports = ownClientPorts();
            QList<QByteArray> ownPids;
            for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                if (postmaster.isEmpty() || !pid.at(0).isDigit())
                    continue;
                QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
                QFile cmd(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
                if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray fields = stat.readAll();
                const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
                const QByteArray title = cmd.readAll();
                if (after.value(1) != postmaster || !title.startsWith("postgres: erp_reader") ||
                    std::none_of(ports.cbegin(), ports.cend(),
                                 [&](const QByteArray& port) { return title.contains(port); }))
                    continue;
                ownPids.append(pid.toLatin1());
                server = qMax(server, statusBytes("VmRSS:", QStringLiteral("/proc/") + pid +
                                                                QStringLiteral("/status")));
            }
            m_figures.serverPeak = qMax(m_figures.serverPeak, server);
            qint64 bytes = 0;
            // A temporary file is named for the process that made it: "pgsql_tmp<pid>.<n>".
            QDirIterator files(data + QStringLiteral("/data/base/pgsql_tmp"), QDir::Files);
            while (files.hasNext()) {
                const QFileInfo file(files.next());
                const QByteArray pid =
                    file.fileName().toLatin1().mid(9).split('.').value(0);
                if (ownPids.contains(pid))
                    bytes += file.size();
            }
            m_figures.serverTemporaryPeak = qMax(m_figures.serverTemporaryPeak, bytes);
        }
    }

    QElapsedTimer m_clock;
    qint64 m_base = 0;
    Figures m_figures;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
