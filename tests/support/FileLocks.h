#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// What the kernel says about a file's locks, and another process on a database file: the proof
// that a database keeps its locks is taken from outside SQLite.
namespace filelocks {

// Number of POSIX locks this process holds on the file, as the kernel lists them with the
// process's descriptors of it (/proc/self/fdinfo: each read in one piece under the file's own
// lock list; /proc/locks lists every lock of the machine page by page and misses some while other
// processes take and drop theirs). Nothing here opens the file, which would drop the locks.
inline int heldByThisProcess(const QString& path)
{
    struct stat file
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return -1;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    QSet<QByteArray> locks;
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System)) {
        struct stat target
        {
        };
        if (::stat(QFile::encodeName(descriptors.filePath(fd)).constData(), &target) != 0 ||
            target.st_dev != file.st_dev || target.st_ino != file.st_ino)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            return -1;
        // "lock:	1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128": a lock taken through this
        // descriptor, numbered per descriptor.
        for (const QByteArray& line : info.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 8 && fields[0] == "lock:" && fields[2] == "POSIX")
                locks.insert(fields.mid(2).join(' '));
        }
    }
    return int(locks.size());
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
