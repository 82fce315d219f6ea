#include "NetworkMode.h"

#include "SchemaTables.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"
#include "platform/text/OwnerOnlyFile.h"

#include <QFile>

#include <sys/stat.h>

namespace startup {

std::unique_ptr<db::Connection> OpenServerDatabase(const QString& server, const QString& schema,
                                                   const QString& password)
{
    std::unique_ptr<db::Connection> connection =
        db::Connection::openPostgres(server, schema, password);
    if (!connection->tableNames().isEmpty())
        return connection;

    // Two workstations that find the new database at once must not both fill it.
    db::Backend& backend = connection->backend();
    backend.lockForUpgrade();
    try {
        if (connection->tableNames().isEmpty()) {
            // All or nothing: a half-filled database would fail every later start.
            db::Transaction transaction(*connection);
            CreateShippedTables(*connection);
            transaction.commit();
        }
    } catch (...) {
        try {
            backend.unlockForUpgrade();
        } catch (const db::DbError&) {
        }
        throw;
    }
    backend.unlockForUpgrade();
    return connection;
}

QString ServerPasswordLinePrefix()
{
    return QStringLiteral("密码=");
}

namespace {

QString serverFile(const QString& appFolder)
{
    return appFolder + QStringLiteral("服务器IP.txt");
}

// The password line, after the server's; -1 when there is none.
qsizetype passwordLine(const QStringList& lines)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(ServerPasswordLinePrefix()))
            return i;
    }
    return -1;
}

} // namespace

QStringList ReadServerFile(const QString& appFolder)
{
    const QString file = serverFile(appFolder);
    const QStringList lines = text::readLines(file);
    // The owner role's password: no other local user reads it. A file this user does not own
    // stays as it is.
    struct stat info
    {
    };
    const QByteArray name = QFile::encodeName(file);
    if (passwordLine(lines) >= 0 && ::stat(name.constData(), &info) == 0 &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(name.constData(), S_IRUSR | S_IWUSR);
    return lines;
}

bool WriteServerFile(const QString& appFolder, const QString& server)
{
    const QString file = serverFile(appFolder);
    QStringList lines = ReadServerFile(appFolder);
    if (lines.size() > 1) {
        lines[0] = server;
        return text::writeOwnerOnlyLines(file, lines);
    }
    return text::writeOwnerOnlyValue(file, server);
}

QString ServerPassword(const QString& appFolder)
{
    const QStringList lines = ReadServerFile(appFolder);
    const qsizetype line = passwordLine(lines);
    return line < 0 ? QString() : lines[line].mid(ServerPasswordLinePrefix().size());
}

} // namespace startup
