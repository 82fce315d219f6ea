#include "core/DatabaseMaintenance.h"

#include "core/MervantaApp.h"
#include "core/SchemaTables.h"
#include "platform/db/Backend.h"
#include "platform/db/DatabaseTransfer.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteMaintenance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

std::function<void(int)>& processExit()
{
    static std::function<void(int)> handler;
    return handler;
}

QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? info.absoluteFilePath() : c;
}

// A name next to `path` that no file uses yet.
QString temporaryNameNear(const QString& path)
{
    const QString base = path + u'.' + QString::number(QCoreApplication::applicationPid());
    for (int i = 0;; ++i) {
        const QString candidate = base + u'-' + QString::number(i) + u".tmp"_s;
        if (!QFile::exists(candidate))
            return candidate;
    }
}

// Replaces `to` by `from` in one step (the old file stays until the new one is in place).
bool renameOver(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = u"%1: %2"_s.arg(to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// The indexes a table of the program's schema keeps, made again in the copy.
void makeIndexes(db::Connection& target, const QString& table)
{
    QStringList columns;
    for (const db::ColumnMeta& column : target.backend().tableColumns(table))
        columns << column.name;
    for (const QString& statement : IndexStatements(table, columns))
        target.execute(statement);
}

// A backup of the server database is a database file like a local backup: every table with its
// columns, types and rows, so that it restores onto either.
bool backupServer(db::Connection& connection, const QString& target, QString* error)
{
    const QString temporary = temporaryNameNear(target);
    try {
        db::transfer::copyToSqliteFile(connection, temporary, &makeIndexes);
    } catch (const db::DbError& e) {
        *error = e.description();
        return false;
    }
    if (!renameOver(temporary, target, error)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

CDatabaseMaintenance::CDatabaseMaintenance(CMervantaApp& app) : m_app(app) {}

QString CDatabaseMaintenance::DatabaseFile() const
{
    return m_app.m_strDataFolder + u"ERP.db"_s;
}

QString CDatabaseMaintenance::CompactionFile() const
{
    return m_app.m_strDataFolder + u"ERP_1.db"_s;
}

QString CDatabaseMaintenance::ProposedBackupName(const QDate& today)
{
    return u"ERP备份("_s + today.toString(u"yyyy年MM月dd日"_s) + u").db"_s;
}

QString CDatabaseMaintenance::ProposedRestoreName(int year)
{
    return u"ERP备份(%1).db"_s.arg(year);
}

bool CDatabaseMaintenance::IsServerDatabase() const
{
    return m_app.m_pConnection && m_app.m_pConnection->isServer();
}

bool CDatabaseMaintenance::Backup(const QString& target, QString* error)
{
    if (!m_app.m_pConnection || !m_app.m_pConnection->isOpen()) {
        *error = u"数据库连接未打开"_s;
        return false;
    }
    if (IsServerDatabase())
        return backupServer(*m_app.m_pConnection, target, error);
    if (canonical(target) == canonical(DatabaseFile())) {
        *error = target + u": 不能备份到数据库文件本身"_s;
        return false;
    }
    // The copy is written beside the target and takes its name only when complete, so an
    // earlier backup of that name survives a failed copy.
    const QString temporary = temporaryNameNear(target);
    try {
        db::sqlitefile::backup(*m_app.m_pConnection, temporary);
    } catch (const db::DbError& e) {
        *error = e.description();
        return false;
    }
    if (!renameOver(temporary, target, error)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool CDatabaseMaintenance::Restore(const QString& source, QString* error)
{
    if (!m_app.m_pConnection || !m_app.m_pConnection->isOpen()) {
        *error = u"数据库连接未打开"_s;
        return false;
    }
    if (!IsServerDatabase() && canonical(source) == canonical(DatabaseFile())) {
        *error = source + u": 这就是当前的数据库文件"_s;
        return false;
    }
    QString why;
    if (!db::sqlitefile::checkDatabase(source, u"用户密码"_s, &why)) {
        *error = source + u" 不是本系统的数据库文件!\n"_s + why;
        return false;
    }
    if (IsServerDatabase()) {
        // One transaction on the server: on failure its database keeps its content; the
        // connection goes on serving either way.
        try {
            db::transfer::replaceFromSqliteFile(*m_app.m_pConnection, source, &makeIndexes);
        } catch (const db::DbError& e) {
            *error = e.description();
            return false;
        }
        return true;
    }
    try {
        // One write transaction into the live connection: on failure the current database keeps
        // its content. The connection then serves the restored pages as it is; a second
        // connection opened on the file here could take the journal away from this one.
        db::sqlitefile::restore(*m_app.m_pConnection, source);
    } catch (const db::DbError& e) {
        *error = e.description();
        return false;
    }
    return true;
}

bool CDatabaseMaintenance::Compact(QString* error)
{
    if (!m_app.m_pConnection || !m_app.m_pConnection->isOpen()) {
        *error = u"数据库连接未打开"_s;
        return false;
    }
    if (IsServerDatabase()) {
        bool done = true;
        try {
            db::transfer::vacuumServer(*m_app.m_pConnection);
        } catch (const db::DbError& e) {
            *error = e.description();
            done = false;
        }
        m_app.m_pConnection->close();
        return done;
    }
    const QString database = DatabaseFile();
    const QString compacted = CompactionFile();
    // An ERP_1.db left from before is not overwritten: the copy fails with its message.
    const bool leftOver = QFile::exists(compacted);
    try {
        db::sqlitefile::vacuumInto(*m_app.m_pConnection, compacted);
    } catch (const db::DbError& e) {
        *error = e.description();
        if (!leftOver)
            QFile::remove(compacted);
        m_app.m_pConnection->close();
        return false;
    }
    m_app.m_pConnection->close();
    // Closing the last connection folds the journal into the file. A journal still there
    // belongs to another program holding the database: it would be replayed onto the new file.
    const QFileInfo wal(database + u"-wal"_s);
    if (wal.exists() && wal.size() > 0) {
        QFile::remove(compacted);
        *error = database + u": 数据库正被其他程序使用"_s;
        return false;
    }
    if (!renameOver(compacted, database, error)) {
        QFile::remove(compacted);
        return false;
    }
    return true;
}

void CDatabaseMaintenance::SetProcessExit(std::function<void(int)> handler)
{
    processExit() = std::move(handler);
}

void CDatabaseMaintenance::ExitProcess(int code)
{
    if (processExit()) {
        processExit()(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
