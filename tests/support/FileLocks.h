#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

// What the kernel says about a file's locks, and another process on a database file: the proof
// that a database keeps its locks is taken from outside SQLite.
namespace filelocks {

// Number of POSIX locks this process holds on the file, as /proc/locks lists them.
inline int heldByThisProcess(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    int count = 0;
    // "1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "POSIX" && fields[4] == pid &&
            fields[5] == QByteArray(device))
            ++count;
    }
    return count;
}

// Runs one query on the database file in another process: the first column of each row, or
// {"<failed>", error} when it did not run.
inline QStringList readInOtherProcess(const QString& database, const QString& query)
{
    QProcess reader;
    reader.start(QStringLiteral(MERVANTA_SQLITE_READER), {database, query});
    if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0)
        return {QStringLiteral("<failed>"), QString::fromUtf8(reader.readAllStandardError())};
    QString out = QString::fromUtf8(reader.readAllStandardOutput());
    if (out.endsWith(u'\n'))
        out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

} // namespace filelocks
