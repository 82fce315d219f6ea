#include "DatabaseTransfer.h"

#include "Backend.h"
#include "Connection.h"
#include "DbError.h"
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
constexpr int kRowsPerFetch = 2000;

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
        c.autoKey = meta.autoIncrement && c.type == FieldType::Integer;
        columns << c;
    }
    return columns;
}

// The first value of a result.
class ScalarSink final : public ResultSink
{
public:
    void setColumns(const QStringList&, const QStringList&) override {}
    void beginRow() override { ++m_rows; }
    void putNull() override {}
    void putInteger(qint64 value) override { set(value); }
    void putDouble(double value) override { set(qint64(value)); }
    void putText(const char* utf8, int length) override
    {
        set(QByteArray(utf8, length).toLongLong());
    }
    void putBlob(const void*, int) override {}
    std::optional<qint64> value() const { return m_value; }

private:
    void set(qint64 v)
    {
        if (m_rows == 1 && !m_value)
            m_value = v;
    }
    int m_rows = 0;
    std::optional<qint64> m_value;
};

std::optional<qint64> scalar(Backend& backend, const QString& sql, const QVariantList& params = {})
{
    ScalarSink sink;
    backend.query(sql, params, sink);
    return sink.value();
}

// Receives the source's rows and writes them to the target table in batches.
class RowCopier final : public ResultSink
{
public:
    RowCopier(Backend& target, const QString& table, const QVector<Column>& columns)
        : m_target(target), m_columns(columns)
    {
        QStringList names;
        for (const Column& c : columns)
            names << target.quoteIdentifier(c.name);
        m_prefix = u"INSERT INTO "_s + target.quoteIdentifier(table) + u" ("_s +
                   names.join(u", "_s) + u") VALUES "_s;
        m_row = u'(' + QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
        m_batch = std::max(1, kParametersPerInsert / int(std::max<qsizetype>(1, columns.size())));
    }

    void setColumns(const QStringList& names, const QStringList&) override
    {
        if (names.size() != m_columns.size())
            throw DbError(u"复制数据时列数不符。"_s);
    }
    void beginRow() override
    {
        // The rows received so far fill a batch: written before the next one starts.
        if (m_rows == m_batch)
            flush();
        ++m_rows;
    }
    void putNull() override { m_values << QVariant(); }
    void putInteger(qint64 value) override { m_values << QVariant(value); }
    void putDouble(double value) override { m_values << QVariant(value); }
    void putText(const char* utf8, int length) override
    {
        m_values << QVariant(QString::fromUtf8(utf8, length));
    }
    void putBlob(const void* data, int length) override
    {
        m_values << QVariant(QByteArray(static_cast<const char*>(data), length));
    }

    // Writes the rows received so far.
    void flush()
    {
        const int rows = m_columns.isEmpty() ? 0 : int(m_values.size() / m_columns.size());
        if (rows == 0)
            return;
        QStringList tuples(rows, m_row);
        m_target.execute(m_prefix + tuples.join(u", "_s), m_values);
        m_values.clear();
        m_rows = 0;
    }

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

// The next automatic key the source would hand out (0 when it cannot tell).
qint64 nextKeyOf(Backend& backend, const QString& table, const Column& key)
{
    const QString qTable = backend.quoteIdentifier(table);
    qint64 next = scalar(backend, u"SELECT MAX("_s + backend.quoteIdentifier(key.name) +
                                      u") FROM "_s + qTable)
                      .value_or(0) +
                  1;
    try {
        std::optional<qint64> used;
        if (backend.engine() == Connection::Engine::Postgres) {
            used = scalar(
                backend, u"SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)"_s,
                {qTable, key.name});
        } else {
            used = scalar(backend, u"SELECT seq FROM sqlite_sequence WHERE name = ?"_s, {table});
        }
        if (used)
            next = std::max(next, *used + 1);
    } catch (const DbError&) {
        // No sequence record (a table without rows ever): the highest key decides.
    }
    return next;
}

void continueKeys(Backend& target, const QString& table, const Column& key, qint64 next)
{
    if (target.engine() == Connection::Engine::Postgres) {
        target.execute(u"SELECT setval(pg_get_serial_sequence(?, ?), ?, false)"_s,
                       {target.quoteIdentifier(table), key.name, next});
    } else if (next > 1) {
        target.execute(u"DELETE FROM sqlite_sequence WHERE name = ?"_s, {table});
        target.execute(u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"_s,
                       {table, next - 1});
    }
}

void copyTable(Connection& source, Connection& target, const QString& table, const TableDone& done)
{
    Backend& from = source.backend();
    Backend& to = target.backend();
    const QVector<Column> columns = columnsOf(from, table);
    QStringList definitions, names;
    for (const Column& c : columns) {
        definitions << to.quoteIdentifier(c.name) + u' ' +
                           to.columnTypeSql(c.type, c.size, c.autoKey);
        names << from.quoteIdentifier(c.name);
    }
    to.execute(u"CREATE TABLE "_s + to.quoteIdentifier(table) + u" ("_s +
               definitions.join(u", "_s) + u')');
    to.schemaChanged();

    const QString select = u"SELECT "_s + names.join(u", "_s) + u" FROM "_s +
                           from.quoteIdentifier(table) + u" ORDER BY "_s + from.insertionKey(table);
    RowCopier copier(to, table, columns);
    if (from.engine() == Connection::Engine::Postgres) {
        // A cursor keeps large tables out of memory: the server hands them over in portions.
        from.execute(u"DECLARE mv_transfer NO SCROLL CURSOR FOR "_s + select);
        for (;;) {
            struct Counting final : ResultSink
            {
                RowCopier& copier;
                int rows = 0;
                explicit Counting(RowCopier& c) : copier(c) {}
                void setColumns(const QStringList& n, const QStringList& t) override
                {
                    copier.setColumns(n, t);
                }
                void beginRow() override
                {
                    ++rows;
                    copier.beginRow();
                }
                void putNull() override { copier.putNull(); }
                void putInteger(qint64 v) override { copier.putInteger(v); }
                void putDouble(double v) override { copier.putDouble(v); }
                void putText(const char* t, int n) override { copier.putText(t, n); }
                void putBlob(const void* d, int n) override { copier.putBlob(d, n); }
            } counting(copier);
            from.query(u"FETCH FORWARD %1 FROM mv_transfer"_s.arg(kRowsPerFetch), {}, counting);
            if (counting.rows < kRowsPerFetch)
                break;
        }
        from.execute(u"CLOSE mv_transfer"_s);
    } else {
        from.query(select, {}, copier);
    }
    copier.finish();

    for (const Column& c : columns) {
        if (c.autoKey)
            continueKeys(to, table, c, nextKeyOf(from, table, c));
    }
    if (done)
        done(target, table);
}

// Runs f on one consistent view of the server database (the whole copy sees the data as it was
// when it began, whatever other workstations save meanwhile).
template <typename F> void withSnapshot(Connection& source, F&& f)
{
    Backend& backend = source.backend();
    const bool server =
        backend.engine() == Connection::Engine::Postgres && backend.transactionDepth() == 0;
    if (server)
        backend.execute(
            u"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s);
    try {
        Transaction transaction(source);
        f();
        transaction.commit();
    } catch (...) {
        if (server && backend.isOpen()) {
            try {
                backend.execute(
                    u"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"_s);
            } catch (const DbError&) {
            }
        }
        throw;
    }
    if (server)
        backend.execute(
            u"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"_s);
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
    if (QFile::exists(targetPath))
        throw DbError(targetPath + u": 文件已存在"_s);
    try {
        std::unique_ptr<Connection> target = Connection::createSqlite(targetPath);
        withSnapshot(source, [&] {
            Transaction writing(*target);
            for (const QString& table : source.tableNames())
                copyTable(source, *target, table, done);
            writing.commit();
        });
        target->close();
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
    std::unique_ptr<Connection> source = Connection::openSqlite(copy);

    Backend& to = target.backend();
    // No workstation changes the structure meanwhile.
    to.lockForUpgrade();
    try {
        Transaction transaction(target);
        for (const QString& table : target.tableNames())
            to.execute(u"DROP TABLE "_s + to.quoteIdentifier(table));
        to.schemaChanged();
        for (const QString& table : source->tableNames())
            copyTable(*source, target, table, done);
        transaction.commit();
    } catch (...) {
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
    if (backend.engine() != Connection::Engine::Postgres)
        throw DbError(u"不是服务器上的数据库。"_s);
    if (backend.transactionDepth() != 0)
        throw DbError(u"压缩数据库不能在事务中进行。"_s);
    // Only this database's tables: the server may hold others.
    QStringList tables;
    for (const QString& table : connection.tableNames())
        tables << backend.quoteIdentifier(table);
    if (!tables.isEmpty())
        backend.execute(u"VACUUM (FULL, ANALYZE) "_s + tables.join(u", "_s));
}

} // namespace db::transfer
