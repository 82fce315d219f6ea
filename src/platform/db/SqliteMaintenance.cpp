#include "SqliteMaintenance.h"

#include "Connection.h"
#include "DbError.h"
#include "SqliteBackend.h"

#include <QFile>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace db::sqlitefile {

namespace {

sqlite3* handleOf(Connection& connection)
{
    auto* backend = dynamic_cast<SqliteBackend*>(&connection.backend());
    if (!backend || !backend->handle())
        throw DbError(u"数据库连接未打开"_s);
    return backend->handle();
}

QString messageOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A database handle of its own, closed with the object.
class File
{
public:
    File(const QString& path, int flags)
    {
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK)
            rc = SqliteBackend::secure(m_db);
        if (rc != SQLITE_OK) {
            const QString message = m_db ? messageOf(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(path + u": "_s + message);
        }
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~File() { sqlite3_close(m_db); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Copies every page of `from` into `to` in one step (one write transaction on `to`).
void copyPages(sqlite3* to, sqlite3* from, const QString& what)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw DbError(what + u": "_s + messageOf(to));
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        const int rc = finish != SQLITE_OK ? finish : step;
        const QString message = sqlite3_errcode(to) != SQLITE_OK
                                    ? messageOf(to)
                                    : QString::fromUtf8(sqlite3_errstr(rc));
        throw DbError(what + u": "_s + message);
    }
    if (finish != SQLITE_OK)
        throw DbError(what + u": "_s + messageOf(to));
}

// Runs a statement without bound values to its end.
void run(sqlite3* db, const char* sql, const QString& what)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : messageOf(db);
        sqlite3_free(message);
        throw DbError(what + u": "_s + text);
    }
}

void setRollbackJournal(sqlite3* db, const QString& what)
{
    run(db, "PRAGMA journal_mode=DELETE", what);
}

} // namespace

void createPrivateFile(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            throw DbError(path + u": 文件已存在"_s);
        throw DbError(path + u": "_s + QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
}

void backup(Connection& source, const QString& targetPath)
{
    sqlite3* from = handleOf(source);
    createPrivateFile(targetPath);
    QString failure;
    {
        File to(targetPath, SQLITE_OPEN_READWRITE);
        try {
            copyPages(to.get(), from, targetPath);
            setRollbackJournal(to.get(), targetPath);
        } catch (const DbError& e) {
            failure = e.description();
        }
    }
    if (!failure.isNull()) {
        // Nothing half-written stays behind.
        QFile::remove(targetPath);
        QFile::remove(targetPath + u"-journal"_s);
        throw DbError(failure);
    }
}

void copy(const QString& sourcePath, const QString& targetPath)
{
    File from(sourcePath, SQLITE_OPEN_READONLY);
    File to(targetPath, SQLITE_OPEN_READWRITE);
    copyPages(to.get(), from.get(), sourcePath);
}

void useRollbackJournal(const QString& path)
{
    File file(path, SQLITE_OPEN_READWRITE);
    setRollbackJournal(file.get(), path);
}

void restore(Connection& target, const QString& sourcePath)
{
    sqlite3* to = handleOf(target);
    File from(sourcePath, SQLITE_OPEN_READONLY);
    copyPages(to, from.get(), sourcePath);
    // Tables and columns may differ from what the connection knew.
    target.backend().schemaChanged();
}

void vacuumInto(Connection& source, const QString& targetPath)
{
    sqlite3* db = handleOf(source);
    // VACUUM INTO writes into an empty file as into a new one, and keeps its permissions.
    createPrivateFile(targetPath);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(messageOf(db));
    const QByteArray path = targetPath.toUtf8();
    sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    const QString message = rc == SQLITE_DONE ? QString() : messageOf(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(targetPath + u": "_s + message);
}

bool checkDatabase(const QString& path, const QString& requiredTable, QString* error)
{
    try {
        File file(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(file.get(), "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(messageOf(file.get()));
        int rc = sqlite3_step(stmt);
        const QString check =
            rc == SQLITE_ROW
                ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
                : messageOf(file.get());
        sqlite3_finalize(stmt);
        if (check != u"ok"_s)
            throw DbError(check);

        if (sqlite3_prepare_v2(file.get(),
                               "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1,
                               &stmt, nullptr) != SQLITE_OK)
            throw DbError(messageOf(file.get()));
        const QByteArray name = requiredTable.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW) {
            if (error)
                *error = path + u": 没有表 "_s + requiredTable;
            return false;
        }
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.description();
        return false;
    }
}

QList<SchemaObject> schemaObjects(const QString& path)
{
    File file(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(file.get(), "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1,
                           &stmt, nullptr) != SQLITE_OK)
        throw DbError(path + u": "_s + messageOf(file.get()));
    const auto text = [stmt](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
    };
    QList<SchemaObject> objects;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        objects.append({text(0), text(1), text(2), text(3)});
    const QString message = rc == SQLITE_DONE ? QString() : messageOf(file.get());
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(path + u": "_s + message);
    return objects;
}

} // namespace db::sqlitefile
