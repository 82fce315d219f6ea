#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// One process of the test server (a session's), followed from beside it by the operating
// system's figures until it is gone: its peak memory and whether it is still working on a
// statement. The server names what a process does in its title ("... SELECT", "... idle").
class ServerProcess
{
public:
    explicit ServerProcess(int pid) : m_pid(pid)
    {
        m_thread = std::thread([this] {
            while (!m_stop && !gone()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ServerProcess()
    {
        m_stop = true;
        m_thread.join();
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int pid() const { return m_pid; }
    // The most memory the process held since it began (the kernel's high-water mark of its
    // resident size, the server's shared buffers as far as it touched them), in bytes: what the
    // process did, whatever the machine's load.
    static qint64 highWater(int pid)
    {
        QFile file(QStringLiteral("/proc/%1/status").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }
    // The most memory of its own the process has been seen holding so far, in bytes (sampled
    // while it lived). Its own: the server's shared buffers count in a process's resident size
    // as far as it has touched them, which depends on what the other sessions have read.
    qint64 peak()
    {
        sample();
        return m_peak;
    }
    // Gone, or ended by its parent and not yet collected.
    bool gone() const
    {
        const QByteArray stat = read("stat");
        return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
    }
    // Gone, or waiting for the next command: no statement of its runs any more.
    bool statementEnded() const { return gone() || read("cmdline").contains(" idle"); }

private:
    QByteArray read(const char* what) const
    {
        QFile file(QStringLiteral("/proc/%1/").arg(m_pid) + QString::fromLatin1(what));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void sample()
    {
        for (const QByteArray& line : read("status").split('\n')) {
            if (line.startsWith("RssAnon:")) {
                const qint64 bytes = line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
                qint64 seen = m_peak;
                while (bytes > seen && !m_peak.compare_exchange_weak(seen, bytes)) {
                }
            }
        }
    }

    const int m_pid;
    std::atomic<qint64> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
