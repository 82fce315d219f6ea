/*
 * Copies whole databases table by table, between a server and a SQLite file in either direction,
 * and compacts a server's tables. Both directions go through copyTable, which reads the source's
 * column descriptions, creates the table in the target and streams the rows through a RowCopier
 * into multi-row INSERTs. The public functions supply what surrounds that: a snapshot of the
 * source and removal of a half-written file when saving, a structure lock and one transaction when
 * restoring. copyTable opens no transaction itself, so its caller must hold one on the target.
 */
#include "DatabaseTransfer.h"

#include "Backend.h"
#include "Connection.h"
#include "DbError.h"
#include "SqliteMaintenance.h"
#include "Value.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace db::transfer {

namespace {

// Rows per INSERT: few round trips to the server, and well inside both engines' limits on
// parameters per statement.
constexpr int kParametersPerInsert = 900;

// A source column in the program's own types. The order of a QVector<Column> fixes the order of
// the created columns, the SELECT list and the INSERT parameters, so values are matched by
// position alone.
struct Column
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
    bool autoKey = false;
};

QVector<Column> columnsOf(Backend& backend, const QString& table)
{
    QVector<Column> columns;
    for (const ColumnMeta& meta : backend.tableColumns(table)) {
        Column c;
        c.name = meta.name;
        if (!fieldTypeFromDeclared(meta.declaredType, c.type, c.size)) {
            // NUMERIC and other words the program never writes itself.
            c.type = meta.declaredType.contains(u"INT"_s, Qt::CaseInsensitive) ? FieldType::Integer
                                                                               : FieldType::Double;
        }
        // Read after c.type is settled above: a column whose type did not come out as Integer is
        // copied as a plain column, even if the source numbers it automatically.
        c.autoKey = meta.autoIncrement && c.type == FieldType::Integer;
        columns << c;
    }
    return columns;
}

// Receives the source's rows and writes them to the target table in batches.
class RowCopier final : public ResultSink
{
public:
    // Keeps references to target and columns, not copies: both must outlive the copier.
    RowCopier(Backend& target, const QString& table, const QVector<Column>& columns)
        : m_target(target), m_columns(columns)
    {
        QStringList names;
        for (const Column& c : columns)
            names << target.quoteIdentifier(c.name);
        m_prefix = u"INSERT INTO "_s + target.quoteIdentifier(table) + u" ("_s +
                   names.join(u", "_s) + u") VALUES "_s;
        m_row = u'(' + QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
        // Whole rows per statement: 7 columns give 900 / 7 = 128 rows, 896 parameters. 300 such
        // rows go out as 128, 128 and, from finish(), 44. The inner max avoids dividing by zero,
        // the outer one keeps at least one row per batch.
        m_batch = std::max(1, kParametersPerInsert / int(std::max<qsizetype>(1, columns.size())));
    }

    void setColumns(const QStringList& names, const QStringList&) override
    {
        // A different count would shift values into neighbouring columns and upset the row count
        // flush() works out.
        if (names.size() != m_columns.size())
            throw DbError(u"复制数据时列数不符。"_s);
    }
    void beginRow() override
    {
        // The rows received so far fill a batch: written before the next one starts.
        if (m_rows == m_batch)
            flush();
        // Counts rows begun, not completed; the check above runs before the new row's first value,
        // so m_values then holds whole rows only.
        ++m_rows;
    }
    void putNull() override { m_values << QVariant(); }
    void putInteger(qint64 value) override { m_values << QVariant(value); }
    void putDouble(double value) override { m_values << QVariant(value); }
    void putText(const char* utf8, int length) override
    {
        // fromUtf8 makes its own copy, so the value stays good in the batch after the reader's
        // buffer is gone.
        m_values << QVariant(QString::fromUtf8(utf8, length));
    }
    void putBlob(const void* data, int length) override
    {
        m_values << QVariant(QByteArray(static_cast<const char*>(data), length));
    }

    // Writes the rows received so far.
    void flush()
    {
        // Worked out from the values held, so the statement has exactly as many placeholders as
        // parameters, also for a short last batch. Without rows nothing is sent, as VALUES needs
        // at least one tuple.
        const int rows = m_columns.isEmpty() ? 0 : int(m_values.size() / m_columns.size());
        if (rows == 0)
            return;
        QStringList tuples(rows, m_row);
        m_target.execute(m_prefix + tuples.join(u", "_s), m_values);
        m_values.clear();
        m_rows = 0;
    }

    // Must be called after the last row: a batch is otherwise written only when another row
    // begins, and the remaining rows would be lost.
    void finish() { flush(); }

private:
    Backend& m_target;
    const QVector<Column>& m_columns;
    QString m_prefix;
    QString m_row;
    int m_batch = 1;
    int m_rows = 0;
    QVariantList m_values;
};

void copyTable(Connection& source, Connection& target, const QString& table, const TableDone& done)
{
    Backend& from = source.backend();
    Backend& to = target.backend();
    const QVector<Column> columns = columnsOf(from, table);
    QVector<ColumnDefinition> definitions;
    QStringList names;
    for (const Column& c : columns) {
        ColumnDefinition d;
        d.name = c.name;
        d.type = c.type;
        d.size = c.size;
        d.autoKey = c.autoKey;
        definitions << d;
        names << from.quoteIdentifier(c.name);
    }
    to.createTable(table, definitions);

    const QString select = u"SELECT "_s + names.join(u", "_s) + u" FROM "_s +
                           from.quoteIdentifier(table) + u" ORDER BY "_s + from.insertionKey(table);
    RowCopier copier(to, table, columns);
    from.queryInPortions(select, copier);
    copier.finish();

    for (const Column& c : columns) {
        // The next key is asked of the source rather than taken from the copied rows, whose
        // highest key may since have been deleted.
        if (c.autoKey)
            to.continueAutoKeys(table, c.name, from.nextAutoKey(table, c.name));
    }
    if (done)
        done(target, table);
}

// Runs f on one consistent view of the server database (the whole copy sees the data as it was
// when it began, whatever other workstations save meanwhile).
template <typename F> void withSnapshot(Connection& source, F&& f)
{
    Backend& backend = source.backend();
    // Begun before the transaction and ended after it: the Transaction lives inside the try block,
    // so it is destroyed before endSnapshot() on success and on failure alike.
    backend.beginSnapshot();
    try {
        Transaction transaction(source);
        f();
        transaction.commit();
    } catch (...) {
        // A DbError from ending the snapshot is dropped here, so that the caller gets the failure
        // that came first.
        try {
            backend.endSnapshot();
        } catch (const DbError&) {
        }
        throw;
    }
    backend.endSnapshot();
}

void removeDatabaseFiles(const QString& path)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(path + suffix);
}

} // namespace

void copyToSqliteFile(Connection& source, const QString& targetPath, const TableDone& done)
{
    if (!source.isOpen())
        throw DbError(u"数据库连接未打开"_s);
    // Stands outside the try: if it fails, the cleanup below must not delete a file that was
    // already at targetPath.
    sqlitefile::createPrivateFile(targetPath);
    try {
        // Local to the try block, so the connection is destroyed before the catch removes the
        // files.
        std::unique_ptr<Connection> target = Connection::openSqlite(targetPath);
        withSnapshot(source, [&] {
            Transaction writing(*target);
            for (const QString& table : source.tableNames())
                copyTable(source, *target, table, done);
            // Commits the file while the source's snapshot is still held; a failure here still
            // leads to the removal of the file.
            writing.commit();
        });
        // Closed first, since SQLite can leave WAL mode only when no other connection has the file
        // open.
        target->close();
        // Like a local backup: readable where its reader cannot write.
        sqlitefile::useRollbackJournal(targetPath);
    } catch (...) {
        removeDatabaseFiles(targetPath);
        throw;
    }
}

void replaceFromSqliteFile(Connection& target, const QString& sourcePath, const TableDone& done)
{
    if (!target.isOpen())
        throw DbError(u"数据库连接未打开"_s);
    // Opening a database file may change it (journal mode): a copy is read instead.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw DbError(u"无法建立临时文件夹："_s + folder.errorString());
    const QString copy = folder.filePath(u"restore.db"_s);
    if (!QFile::copy(sourcePath, copy))
        throw DbError(sourcePath + u": 无法读取文件"_s);
    if (QFile::exists(sourcePath + u"-wal"_s))
        QFile::copy(sourcePath + u"-wal"_s, copy + u"-wal"_s);
    // Declared after folder and so destroyed before it: the connection goes before the temporary
    // directory is deleted.
    std::unique_ptr<Connection> source = Connection::openSqlite(copy);

    Backend& to = target.backend();
    // No workstation changes the structure meanwhile.
    to.lockForUpgrade();
    try {
        Transaction transaction(target);
        // The old tables go first, so that copyTable can create new ones under the same names;
        // both steps share the transaction.
        for (const QString& table : target.tableNames())
            to.execute(u"DROP TABLE "_s + to.quoteIdentifier(table));
        to.schemaChanged();
        QStringList tables;
        for (const QString& table : source->tableNames()) {
            copyTable(*source, target, table, done);
            tables << to.quoteIdentifier(table);
        }
        // The planner's statistics of the new tables, made here rather than taken from the file.
        if (to.isServer() && !tables.isEmpty())
            to.execute(u"ANALYZE "_s + tables.join(u", "_s));
        transaction.commit();
    } catch (...) {
        // The Transaction has already been destroyed by unwinding, so the backend is told of the
        // change once the old structure is back, and before the lock is given up.
        to.schemaChanged();
        try {
            to.unlockForUpgrade();
        } catch (const DbError&) {
        }
        throw;
    }
    to.schemaChanged();
    to.unlockForUpgrade();
}

void vacuumServer(Connection& connection)
{
    Backend& backend = connection.backend();
    if (!connection.isOpen())
        throw DbError(u"数据库连接未打开"_s);
    if (!backend.isServer())
        throw DbError(u"不是服务器上的数据库。"_s);
    // PostgreSQL refuses VACUUM inside a transaction block.
    if (backend.transactionDepth() != 0)
        throw DbError(u"压缩数据库不能在事务中进行。"_s);
    // Only this database's tables: the server may hold others.
    QStringList tables;
    for (const QString& table : connection.tableNames())
        tables << backend.quoteIdentifier(table);
    // With no names the statement would be a bare VACUUM, which takes in the whole database
    // instead of nothing.
    if (!tables.isEmpty())
        backend.execute(u"VACUUM (FULL, ANALYZE) "_s + tables.join(u", "_s));
}

} // namespace db::transfer
