#include "core/DatabaseMaintenance.h"

#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/SaveTransaction.h"
#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Backend.h"
#include "platform/db/DatabaseTransfer.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteBackend.h"
#include "platform/db/SqliteMaintenance.h"
#include "platform/text/ChosenFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// The name a copy is written under until it is complete. One name per target: a copy that a
// killed run left behind is replaced by the next run to that target instead of piling up.
QString partialNameFor(const QString& path)
{
    return path + u".part"_s;
}

void removeDatabaseFiles(const QString& path)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(path + suffix);
}

// Forces the file's bytes (and, for a folder, its entries) to the disk, so that a rename after
// it never publishes a file whose content a crash could still lose.
bool syncToDisk(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file system that has nothing to sync (EINVAL) is no failure.
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
        *error = u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Replaces `to` by `from` in one step (the old file stays until the new one is in place), once
// the new file is on the disk.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    if (!syncToDisk(from, error))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = u"%1: %2"_s.arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString ignored; // the rename is done; a folder that cannot be synced changes nothing
    syncToDisk(QFileInfo(to).absolutePath(), &ignored);
    return true;
}

// How a schema entry is compared with the program's own: a table by name here (its definition
// is compared column by column, see tableDifference), everything else by its whole statement,
// since an index, trigger or view of a known name may do anything else.
QString schemaKey(const db::sqlitefile::SchemaObject& object)
{
    if (object.type == u"table"_s)
        return u"table "_s + object.name;
    return object.type + u' ' + object.name + u' ' + object.table + u' ' + object.sql;
}

// SQLite's own entries: the counters of the automatic keys and the indexes of a table's
// constraints (which come with the table). A trigger or view is never one of them, whatever its
// name; statistics are dropped before the comparison.
bool isEngineEntry(const db::sqlitefile::SchemaObject& object)
{
    if (object.type == u"table"_s)
        return object.name == u"sqlite_sequence"_s;
    return object.name.startsWith(u"sqlite_"_s) && object.type == u"index"_s &&
           object.sql.isEmpty();
}

// The statistics the engine's planner reads (sqlite_stat1, sqlite_stat4, ...).
bool isStatistics(const db::sqlitefile::SchemaObject& object)
{
    return object.type == u"table"_s && object.name.startsWith(u"sqlite_stat"_s);
}

// The schema of a new database made by the program's own code (the delivered tables, then the
// upgrade with its indexes and whatever helpers it makes): the keys of its entries and the
// statement of each table.
struct CProgramSchema
{
    QSet<QString> keys;
    QHash<QString, QString> tables;
};

// Made once a run, in a scratch folder.
const CProgramSchema* programSchema(QString* error)
{
    static std::optional<CProgramSchema> schema;
    if (schema)
        return &*schema;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = folder.errorString();
        return nullptr;
    }
    const QString path = folder.filePath(u"ERP.db"_s);
    if (!CProgramFolder::CreateDatabase(path, error))
        return nullptr;
    CProgramSchema made;
    try {
        for (const db::sqlitefile::SchemaObject& object : db::sqlitefile::schemaObjects(path)) {
            if (isEngineEntry(object))
                continue;
            made.keys.insert(schemaKey(object));
            if (object.type == u"table"_s)
                made.tables.insert(object.name, object.sql);
        }
    } catch (const db::DbError& e) {
        *error = e.description();
        return nullptr;
    }
    schema = made;
    return &*schema;
}

// Where a table of a file differs from the program's table of that name, in words naming the
// column or constraint; empty when the two are defined alike (columns in order, types,
// constraints and defaults). Throws DbError when a statement cannot be read.
QString tableDifference(const QString& table, const QString& fileSql, const QString& programSql)
{
    const db::SqliteTableDefinition file = db::sqliteTableDefinition(fileSql);
    const db::SqliteTableDefinition program = db::sqliteTableDefinition(programSql);
    QStringList programColumns;
    for (const db::SqliteTableItem& item : program.items)
        programColumns << item.column;
    QStringList fileColumns;
    for (const db::SqliteTableItem& item : file.items)
        fileColumns << item.column;

    for (const db::SqliteTableItem& item : file.items) {
        if (item.column.isEmpty() && !program.items.contains(item))
            return u"表“%1”有本系统没有的约束: %2"_s.arg(table, item.text);
        if (!item.column.isEmpty() && !programColumns.contains(item.column))
            return u"表“%1”有本系统没有的列“%2”: %3"_s.arg(table, item.column, item.text);
    }
    for (const db::SqliteTableItem& item : program.items) {
        if (item.column.isEmpty() && !file.items.contains(item))
            return u"表“%1”缺少约束: %2"_s.arg(table, item.text);
        if (!item.column.isEmpty() && !fileColumns.contains(item.column))
            return u"表“%1”缺少列“%2”"_s.arg(table, item.column);
    }
    for (qsizetype i = 0; i < program.items.size() && i < file.items.size(); ++i) {
        const db::SqliteTableItem& expected = program.items.at(i);
        const db::SqliteTableItem& found = file.items.at(i);
        if (found.column != expected.column) {
            return u"表“%1”的第%2项是“%3”，本系统在这里是“%4”"_s.arg(table).arg(i + 1).arg(
                found.column.isEmpty() ? found.text : found.column,
                expected.column.isEmpty() ? expected.text : expected.column);
        }
        if (found.text != expected.text) {
            return u"表“%1”的列“%2”与本系统的定义不同: %3 (应为: %4)"_s.arg(
                table, found.column, found.text, expected.text);
        }
    }
    if (file.tail != program.tail)
        return u"表“%1”的定义与本系统不同: %2 (应为: %3)"_s.arg(table, file.tail, program.tail);
    return QString();
}

// A copy of a database file brought to this program's schema, to be restored from. The file is
// refused unless it holds every table the program needs after the upgrade (an old backup gains
// the tables and columns that came later), each defined as the program defines it, and nothing
// the program does not make itself: a trigger or view brought in with a restore would run with
// every later statement, a constraint of a table the program writes would refuse its rows.
// Statistics the file brings are not trusted: they go.
class CRestoreCopy
{
public:
    CRestoreCopy() = default;
    ~CRestoreCopy()
    {
        if (!m_path.isEmpty())
            removeDatabaseFiles(m_path);
    }
    CRestoreCopy(const CRestoreCopy&) = delete;
    CRestoreCopy& operator=(const CRestoreCopy&) = delete;

    const QString& path() const { return m_path; }

    // The copy is a hidden file of a name of its own in folder: no file of the operator's can
    // be in its way or be taken for it.
    bool create(const QString& folder, QString* error)
    {
        QTemporaryFile file(folder + u".ERP恢复-XXXXXX.db"_s);
        file.setAutoRemove(false);
        if (!file.open()) {
            *error = u"%1: %2"_s.arg(file.fileTemplate(), file.errorString());
            return false;
        }
        m_path = file.fileName();
        return true;
    }

    bool prepare(const QString& source, QString* error)
    {
        try {
            db::sqlitefile::copy(source, m_path);
            std::unique_ptr<db::Connection> copy = db::Connection::openSqlite(m_path);
            QStringList missing;
            for (const CSchemaTable& table : ShippedTables())
                if (!copy->tableExists(table.name))
                    missing << table.name;
            if (!missing.isEmpty()) {
                *error = u"缺少数据表: "_s + missing.join(u", "_s);
                return false;
            }
            if (UpgradeDatabase(*copy) != CSchemaUpgrade::Result::Completed) {
                *error = CSchemaUpgrade::kOldPurchaseKeyMessage;
                return false;
            }
            if (copy->tableNames().size() < kSchemaTableCount) {
                *error = u"数据表不全"_s;
                return false;
            }
            // The program makes no statistics on the local database: the planner works without.
            for (const db::sqlitefile::SchemaObject& object :
                 db::sqlitefile::schemaObjects(m_path)) {
                if (isStatistics(object))
                    copy->backend().execute(u"DROP TABLE "_s +
                                            copy->backend().quoteIdentifier(object.name));
            }
            copy->close();
            return onlyProgramObjects(error);
        } catch (const db::DbError& e) {
            *error = e.description();
            return false;
        }
    }

private:
    bool onlyProgramObjects(QString* error) const
    {
        const CProgramSchema* program = programSchema(error);
        if (!program)
            return false;
        QStringList foreign;
        for (const db::sqlitefile::SchemaObject& object : db::sqlitefile::schemaObjects(m_path)) {
            if (isEngineEntry(object))
                continue;
            if (!program->keys.contains(schemaKey(object))) {
                foreign << object.type + u' ' + object.name;
                continue;
            }
            if (object.type == u"table"_s) {
                const QString difference =
                    tableDifference(object.name, object.sql, program->tables.value(object.name));
                if (!difference.isEmpty()) {
                    *error = difference;
                    return false;
                }
            }
        }
        if (foreign.isEmpty())
            return true;
        *error = u"含有本系统之外的数据库对象: "_s + foreign.join(u", "_s);
        return false;
    }

    QString m_path;
};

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
    const QString temporary = partialNameFor(target);
    removeDatabaseFiles(temporary);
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

bool CDatabaseMaintenance::IsDatabaseFile(const QString& path) const
{
    // By what the file is (a hard link or a bind mount of the database is the database), and by
    // name for the files SQLite has not made yet.
    const QString file = canonical(path);
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        const QString own = DatabaseFile() + suffix;
        if (text::isSameFile(path, own) || file == canonical(own))
            return true;
    }
    return false;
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
    if (IsDatabaseFile(target)) {
        *error = target + u": 不能备份到数据库文件本身"_s;
        return false;
    }
    // The copy is written beside the target and takes its name only when complete, so an
    // earlier backup of that name survives a failed copy.
    const QString temporary = partialNameFor(target);
    removeDatabaseFiles(temporary);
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
    if (!IsServerDatabase() && IsDatabaseFile(source)) {
        *error = source + u": 这就是当前的数据库文件"_s;
        return false;
    }
    QString why;
    if (!db::sqlitefile::checkDatabase(source, u"用户密码"_s, &why)) {
        *error = source + u" 不是本系统的数据库文件!\n"_s + why;
        return false;
    }
    // The file is checked and upgraded as a copy in the program folder; the current database is
    // touched only once the copy is known to be whole.
    CRestoreCopy copy;
    if (!copy.create(m_app.m_strAppFolder, error))
        return false;
    if (!copy.prepare(source, &why)) {
        *error = source + u" 不是本系统的数据库文件!\n"_s + why;
        return false;
    }
    if (IsServerDatabase()) {
        // One transaction on the server: on failure its database keeps its content; the
        // connection goes on serving either way.
        try {
            db::transfer::replaceFromSqliteFile(*m_app.m_pConnection, copy.path(), &makeIndexes);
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
        db::sqlitefile::restore(*m_app.m_pConnection, copy.path());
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
    MarkOperatorLeaving();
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
    // An ERP_1.db is only ever a copy that a killed compaction left (a finished one renames it
    // away, and the database itself stays until then): it goes, and this run writes it anew.
    removeDatabaseFiles(compacted);
    try {
        db::sqlitefile::vacuumInto(*m_app.m_pConnection, compacted);
    } catch (const db::DbError& e) {
        *error = e.description();
        removeDatabaseFiles(compacted);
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

void CDatabaseMaintenance::MarkOperatorLeaving()
{
    // The program ends after a compaction without its shutdown, as it does from the exit
    // command, and leaves the online list the same way; the compacted copy holds the mark.
    try {
        SaveTransaction(*m_app.m_pConnection, CBooks::Untouched, [&] {
            MarkOperatorOffline(*m_app.m_pConnection, m_app.m_strOperator, u"离线"_s);
        });
    } catch (const db::DbError&) {
        // A mark that cannot be written does not keep the database from being compacted.
    }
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
