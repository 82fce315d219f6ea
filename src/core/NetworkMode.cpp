#include "NetworkMode.h"

#include "SchemaTables.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"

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

QString ServerPassword(const QString& appFolder)
{
    const QStringList lines = text::readLines(appFolder + QStringLiteral("服务器IP.txt"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(ServerPasswordLinePrefix()))
            return lines[i].mid(ServerPasswordLinePrefix().size());
    }
    return {};
}

} // namespace startup
