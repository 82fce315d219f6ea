/*
 * Copies, replaces, compacts and inspects whole SQLite database files. Work on an open connection
 * borrows the engine handle behind it, while work on a path opens a short-lived handle that closes
 * with its scope. Page copies in either direction go through one helper on SQLite's backup API.
 * Failures are thrown as DbError with a reason for the user and the engine's own words;
 * checkDatabase catches them and answers false instead.
 */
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

// The handle still belongs to the connection, so callers must not close it.
sqlite3* handleOf(Connection& connection)
{
    auto* backend = dynamic_cast<SqliteBackend*>(&connection.backend());
    if (!backend || !backend->handle())
        throw DbError(u"数据库连接未打开"_s);
    return backend->handle();
}

QString reasonFor(int resultCode)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, which is SQLITE_IOERR.
    switch (resultCode & 0xff) {
    case SQLITE_NOTADB:
        return u"文件不是数据库，或已损坏。"_s;
    case SQLITE_CORRUPT:
        return u"数据库文件已损坏。"_s;
    case SQLITE_CANTOPEN:
        return u"无法打开文件。"_s;
    case SQLITE_READONLY:
        return u"文件只能读，不能写入。"_s;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"没有访问文件的权限。"_s;
    case SQLITE_FULL:
        return u"磁盘已满。"_s;
    case SQLITE_IOERR:
        return u"读写文件时出错。"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"文件正被其他程序使用，请稍后再试。"_s;
    case SQLITE_NOMEM:
        return u"内存不足。"_s;
    case SQLITE_TOOBIG:
        return u"数据太大。"_s;
    case SQLITE_NOLFS:
        return u"文件太大，本机不能处理。"_s;
    default:
        return u"数据库引擎出错。"_s;
    }
}

// The failure of the handle's last call.
QString failureOf(sqlite3* db)
{
    return engineFailure(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// A failure without a handle to ask.
QString failureOf(int resultCode)
{
    return engineFailure(resultCode, QString::fromUtf8(sqlite3_errstr(resultCode)));
}

// A database handle of its own, closed with the object.
class File
{
public:
    File(const QString& path, int flags)
    {
        // No caller passes SQLITE_OPEN_CREATE, so a missing file is an error and does not become a
        // new, empty database.
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK)
            rc = SqliteBackend::secure(m_db);
        if (rc != SQLITE_OK) {
            // SQLite usually sets the handle even when the open fails, and it then holds the more
            // exact message. It must be closed here, because the destructor does not run for an
            // object whose constructor throws.
            const QString message = m_db ? failureOf(m_db) : failureOf(rc);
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
        throw DbError(what + u": "_s + failureOf(to));
    const int step = sqlite3_backup_step(backup, -1);
    // Releases the backup and rolls back an unfinished write, so it must run whatever step
    // returned.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        // finish repeats a lasting error such as a failed read, but returns SQLITE_OK after a step
        // that was only busy or locked; then step's code is the one to report.
        const int rc = finish != SQLITE_OK ? finish : step;
        const QString message = sqlite3_errcode(to) != SQLITE_OK ? failureOf(to) : failureOf(rc);
        throw DbError(what + u": "_s + message);
    }
    if (finish != SQLITE_OK)
        throw DbError(what + u": "_s + failureOf(to));
}

// Runs a statement without bound values to its end.
void run(sqlite3* db, const char* sql, const QString& what)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text =
            message ? engineFailure(rc, QString::fromUtf8(message)) : failureOf(db);
        sqlite3_free(message);
        throw DbError(what + u": "_s + text);
    }
}

void setRollbackJournal(sqlite3* db, const QString& what)
{
    run(db, "PRAGMA journal_mode=DELETE", what);
}

} // namespace

QString engineFailure(int resultCode, const QString& engineText)
{
    return reasonFor(resultCode) + u"\n数据库引擎的说明："_s + engineText;
}

void createPrivateFile(const QString& path)
{
    // O_EXCL refuses a name that is already taken, so an existing file is not overwritten. Mode
    // 0600 holds from the moment of creation, before any data arrives.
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
    // Kept until the inner block has ended, so that the handle is closed before the file and its
    // journal are removed.
    QString failure;
    {
        File to(targetPath, SQLITE_OPEN_READWRITE);
        try {
            copyPages(to.get(), from, targetPath);
            // Must follow the copy: the journal mode is recorded in the database header, which the
            // copied pages overwrite.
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

// The reverse of backup: the open connection is the destination. SQLite refuses to start while
// that connection has a transaction open, so its statements must be finished first.
void restore(Connection& target, const QString& sourcePath)
{
    sqlite3* to = handleOf(target);
    File from(sourcePath, SQLITE_OPEN_READONLY);
    copyPages(to, from.get(), sourcePath);
    // Tables and columns may differ from what the connection knew.
    target.backend().schemaChanged();
}

// SQLite does not run VACUUM inside a transaction, so the connection must have none open.
void vacuumInto(Connection& source, const QString& targetPath)
{
    sqlite3* db = handleOf(source);
    // VACUUM INTO writes into an empty file as into a new one, and keeps its permissions.
    createPrivateFile(targetPath);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(failureOf(db));
    const QByteArray path = targetPath.toUtf8();
    sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    const QString message = rc == SQLITE_DONE ? QString() : failureOf(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(targetPath + u": "_s + message);
}

// An unreadable file, damaged pages and a missing table all give false, each with its own text.
// error may be null when only the answer matters.
bool checkDatabase(const QString& path, const QString& requiredTable, QString* error)
{
    try {
        File file(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(file.get(), "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(failureOf(file.get()));
        int rc = sqlite3_step(stmt);
        // A working check gives at least one row, either ok or a finding, so no row means that the
        // check itself failed. quick_check does not compare indexes with their tables.
        if (rc != SQLITE_ROW) {
            const QString failure = failureOf(file.get());
            sqlite3_finalize(stmt);
            throw DbError(failure);
        }
        const QString check =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        // The check's own findings: the file opens, but its pages do not hold together.
        if (check != u"ok"_s)
            throw DbError(engineFailure(SQLITE_CORRUPT, check));

        // type='table' keeps a view or index of that name from passing, and the name must match in
        // case.
        if (sqlite3_prepare_v2(file.get(),
                               "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1,
                               &stmt, nullptr) != SQLITE_OK)
            throw DbError(failureOf(file.get()));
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
        throw DbError(path + u": "_s + failureOf(file.get()));
    const auto text = [stmt](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
    };
    QList<SchemaObject> objects;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        objects.append({text(0), text(1), text(2), text(3)});
    const QString message = rc == SQLITE_DONE ? QString() : failureOf(file.get());
    sqlite3_finalize(stmt);
    // The loop also ends on an error; without this test a partial list would pass for the whole
    // schema.
    if (rc != SQLITE_DONE)
        throw DbError(path + u": "_s + message);
    return objects;
}

} // namespace db::sqlitefile
