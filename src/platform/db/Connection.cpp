/*
 * Takes statements in the Jet dialect through translation to the engine behind a Backend, and
 * brings engine failures back as DbError. A text goes to Backend::translated(), which answers from
 * a cache or calls JetTranslator; Connection then chooses the backend call by the kind of the
 * result. Changes of table structure run inside a Transaction and end in schemaChanged(), which
 * empties the caches that rest on the old columns. Transaction and Backend share one depth
 * counter, so guards have to end innermost first. The cached translations and field lists belong
 * to the Backend, hence each connection has its own.
 */
#include "Connection.h"

#include "Backend.h"
#include "platform/db/jet/JetTranslator.h"
#include "PgBackend.h"
#include "SqliteBackend.h"
#include "Value.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Stands in for the columns of a table created without any (the old DDL created a table empty
// and added every column afterwards; SQLite needs at least one). Dropped by the first addition.
const QString kPlaceholderColumn = u"__mervanta_placeholder"_s;

// The placeholder is an ordinary integer column, so the table is real to the engine at once;
// execute() removes it when the first true column arrives.
void createEmptyTable(Backend& backend, const QString& table)
{
    ColumnDefinition placeholder;
    placeholder.name = kPlaceholderColumn;
    placeholder.type = FieldType::Integer;
    backend.createTable(table, {placeholder});
}

bool hasPlaceholder(Backend& backend, const QString& table)
{
    const QVector<ColumnMeta> columns = backend.tableColumns(table);
    for (const ColumnMeta& c : columns) {
        if (c.name == kPlaceholderColumn)
            return true;
    }
    return false;
}

// An engine that cannot add a primary key to an existing table: the table is built anew with the
// key as its last column, numbering the existing rows in insertion order.
void rebuildWithAutoKey(Backend& backend, const TranslatedStatement& st)
{
    const QVector<ColumnMeta> columns = backend.tableColumns(st.table);
    QVector<ColumnDefinition> definitions;
    QStringList names;
    for (const ColumnMeta& c : columns) {
        // The placeholder is left behind here, so a table rebuilt with a key needs no separate
        // DROP COLUMN afterwards.
        if (c.name == kPlaceholderColumn)
            continue;
        ColumnDefinition d;
        d.name = c.name;
        // A declared type that fieldTypeFromDeclared() doesn't recognise becomes Double in the new
        // table, whatever the call left in d.type.
        if (!fieldTypeFromDeclared(c.declaredType, d.type, d.size))
            d.type = FieldType::Double;
        definitions << d;
        names << backend.quoteIdentifier(c.name);
    }
    // value(0) yields a default definition for an empty list instead of failing; execute() comes
    // here only when st.columns has an entry. The key has no entry in names, so the copy below
    // doesn't supply it and the engine numbers the rows in the order the SELECT delivers them.
    definitions << st.columns.value(0);
    const QString temp = st.table + u"__mervanta_new"_s;
    const QString qTable = backend.quoteIdentifier(st.table);
    const QString qTemp = backend.quoteIdentifier(temp);
    backend.createTable(temp, definitions);
    // A table that held nothing but the placeholder has no names to copy, and an INSERT with an
    // empty column list would not parse.
    if (!names.isEmpty()) {
        const QString list = names.join(u", "_s);
        backend.execute(u"INSERT INTO "_s + qTemp + u" ("_s + list + u") SELECT "_s + list +
                        u" FROM "_s + qTable + u" ORDER BY "_s + backend.insertionKey(st.table));
    }
    // The old table must go first, because its name has to be free for the rename. The caller's
    // transaction covers both steps, so a failure between them doesn't lose the table.
    backend.execute(u"DROP TABLE "_s + qTable);
    backend.execute(u"ALTER TABLE "_s + qTemp + u" RENAME TO "_s + qTable);
}

} // namespace

Connection::Connection(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

// Defined here because the header only forward-declares Backend, and unique_ptr needs the complete
// type to delete it.
Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::openSqlite(const QString& path)
{
    // The constructor is private, so make_unique can't reach it; the plain new is owned by the
    // unique_ptr at once.
    return std::unique_ptr<Connection>(
        new Connection(std::make_unique<SqliteBackend>(path, false)));
}

std::unique_ptr<Connection> Connection::createSqlite(const QString& path)
{
    return std::unique_ptr<Connection>(new Connection(std::make_unique<SqliteBackend>(path, true)));
}

std::unique_ptr<Connection> Connection::openPostgres(const QString& host, const QString& schema,
                                                     const QString& password)
{
    return std::unique_ptr<Connection>(
        new Connection(std::make_unique<PgBackend>(host, schema, password)));
}

// May return null, when the backend gives no reader, so the caller has to test the result;
// openSession() throws in the same case.
std::unique_ptr<Connection> Connection::openReader(const QStringList& readableTables)
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    std::unique_ptr<Backend> reader = m_backend->openReader(readableTables);
    return reader ? std::unique_ptr<Connection>(new Connection(std::move(reader))) : nullptr;
}

std::unique_ptr<Connection> Connection::openSession()
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    std::unique_ptr<Backend> session = m_backend->openSession();
    if (!session)
        throw DbError(u"不能再打开一个数据库连接。"_s);
    return std::unique_ptr<Connection>(new Connection(std::move(session)));
}

// Needs a backend: unlike isOpen() and isServer(), this dereferences the pointer without a test.
Connection::Engine Connection::engine() const
{
    return m_backend->engine();
}

bool Connection::isOpen() const
{
    return m_backend && m_backend->isOpen();
}

void Connection::close()
{
    if (m_backend)
        m_backend->close();
}

// Translation happens inside the try as well, so an error from either step carries the Jet text.
int Connection::execute(const QString& jetSql)
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    try {
        return execute(m_backend->translated(jetSql));
    } catch (const DbError& error) {
        // The statement its writer wrote, not the engine's reading of it.
        throw error.withStatement(jetSql);
    }
}

// Row changes return the engine's count and a SELECT with a target table goes to makeTable().
// Kinds without a case leave the switch for the structure changes below, which return 0.
int Connection::execute(const TranslatedStatement& st)
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    switch (st.kind) {
    case TranslatedStatement::Kind::Insert:
        return m_backend->insert(st.table, st.sql);
    case TranslatedStatement::Kind::Update:
    case TranslatedStatement::Kind::Delete:
        return m_backend->execute(st.sql);
    case TranslatedStatement::Kind::Select:
        if (!st.intoTable.isEmpty())
            return makeTable(st);
        [[fallthrough]];
    case TranslatedStatement::Kind::Other:
        // The engine's count after anything but a change of rows is the previous statement's.
        m_backend->execute(st.sql);
        return 0;
    default:
        break;
    }

    // DDL that takes more than one engine statement runs as one unit.
    Transaction guard(*this);
    // The order of these tests matters: a table created without columns is caught before the
    // general CreateTable branch, which would hand the engine an empty column list.
    if (st.createsEmptyTable) {
        createEmptyTable(*m_backend, st.table);
    } else if (st.kind == TranslatedStatement::Kind::CreateTable) {
        m_backend->createTable(st.table, st.columns, st.tableConstraints, st.ifNotExists);
    } else if (st.kind == TranslatedStatement::Kind::AlterTable && !st.alteredColumn.isEmpty()) {
        m_backend->setColumnDefault(st.table, st.alteredColumn, st.columnDefault);
    } else if (st.kind == TranslatedStatement::Kind::AlterTable && !st.columns.isEmpty()) {
        const bool placeholder = hasPlaceholder(*m_backend, st.table);
        if (st.addsAutoKey) {
            rebuildWithAutoKey(*m_backend, st);
        } else {
            // The new column is added before the placeholder is dropped, since SQLite refuses to
            // drop a table's only column.
            m_backend->addColumn(st.table, st.columns.first());
            if (placeholder) {
                m_backend->schemaChanged();
                m_backend->execute(u"ALTER TABLE "_s + m_backend->quoteIdentifier(st.table) +
                                   u" DROP COLUMN "_s +
                                   m_backend->quoteIdentifier(kPlaceholderColumn));
            }
        }
    } else {
        m_backend->execute(st.sql);
    }
    // Comes after the last structure statement, so nothing cached while the change was under way
    // outlives it. If a step above throws, the guard rolls back instead.
    m_backend->schemaChanged();
    guard.commit();
    return 0;
}

namespace {

// A statement with values: one that reads or changes rows, never DDL (its text is the engine's
// own and takes no values).
TranslatedStatement translatedWithValues(Backend& backend, const QString& jetSql)
{
    TranslatedStatement st = backend.translated(jetSql);
    if (st.isDdl())
        throw DbError(u"定义表结构的语句不能带参数值：\n"_s + jetSql);
    return st;
}

// The values as the statement writes them: each one written whole into a column converted by
// that column (a value it cannot hold throws with the column's description).
QVariantList storedValues(const TranslatedStatement& st, const QVariantList& values)
{
    // No entry in boundFields means no value is written whole into a column, for instance when the
    // marks stand only in conditions; the values then go on as given.
    if (st.boundFields.isEmpty())
        return values;
    QVariantList converted = values;
    for (auto it = st.boundFields.cbegin(); it != st.boundFields.cend(); ++it) {
        // The key is the zero-based position of the value. With fields for 0 and 2 but only two
        // values given, value 0 is converted and entry 2 is skipped, which keeps the index inside
        // the list.
        if (it.key() < converted.size())
            converted[it.key()] = convertForField(it.value(), converted[it.key()]);
    }
    return converted;
}

} // namespace

// Structure statements are refused before anything reaches the engine. Only inserts, updates and
// deletes have their values converted by column; other kinds pass them unchanged and return 0.
int Connection::execute(const QString& jetSql, const QVariantList& values)
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    const TranslatedStatement st = translatedWithValues(*m_backend, jetSql);
    constexpr Backend::Marks numbered = Backend::Marks::Numbered;
    try {
        switch (st.kind) {
        case TranslatedStatement::Kind::Insert:
            return m_backend->insert(st.table, st.sql, storedValues(st, values), numbered);
        case TranslatedStatement::Kind::Update:
        case TranslatedStatement::Kind::Delete:
            return m_backend->execute(st.sql, storedValues(st, values), numbered);
        default:
            m_backend->execute(st.sql, values, numbered);
            return 0;
        }
    } catch (const DbError& error) {
        throw error.withStatement(jetSql);
    }
}

qint64 Connection::insert(const QString& jetSql, const QVariantList& values)
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    const TranslatedStatement st = translatedWithValues(*m_backend, jetSql);
    if (st.kind != TranslatedStatement::Kind::Insert)
        throw DbError(u"不是 INSERT 语句：\n"_s + jetSql);
    try {
        m_backend->insert(st.table, st.sql, storedValues(st, values), Backend::Marks::Numbered);
    } catch (const DbError& error) {
        throw error.withStatement(jetSql);
    }
    // Asked directly after the insert, because another insert on this connection in between could
    // change the answer.
    return m_backend->lastInsertId(st.table);
}

bool Connection::isServer() const
{
    return m_backend && m_backend->isServer();
}

QStringList Connection::tableNames()
{
    if (!isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    return m_backend->tableNames();
}

bool Connection::tableExists(const QString& table)
{
    // Case counts: "Orders" doesn't match a table listed as "orders". Each call fetches the list
    // of names again through tableNames().
    return tableNames().contains(table, Qt::CaseSensitive);
}

void Connection::setReconnectedHandler(std::function<void(Connection&)> handler)
{
    if (!m_backend)
        return;
    if (!handler) {
        // An empty handler is passed on as null; wrapped in the lambda below it would look set and
        // throw when called.
        m_backend->setReconnectedHandler(nullptr);
        return;
    }
    // The lambda keeps a bare pointer to this connection. That holds because a Connection can't be
    // copied or moved and owns the backend that stores the lambda.
    m_backend->setReconnectedHandler([this, handler = std::move(handler)] { handler(*this); });
}

qint64 Connection::statementCount() const
{
    return m_backend ? m_backend->statementCount() : 0;
}

Backend& Connection::backend()
{
    return *m_backend;
}

namespace {

// Translations kept per connection; more distinct texts than this (values pasted into statements
// by older code) start the cache afresh.
constexpr int kTranslationLimit = 500;

// Only statements on rows are worth keeping; a structure statement is translated anew each time.
bool keepsTranslation(TranslatedStatement::Kind kind)
{
    switch (kind) {
    case TranslatedStatement::Kind::Select:
    case TranslatedStatement::Kind::Insert:
    case TranslatedStatement::Kind::Update:
    case TranslatedStatement::Kind::Delete:
        return true;
    default:
        return false;
    }
}

// The values a crosstab's PIVOT expression takes, handed on row by row as they come: the value
// alone, or the value and the text that heads its column (a date's).
class PivotValuesReader final : public ResultSink
{
public:
    explicit PivotValuesReader(CrosstabColumns& columns) : m_columns(columns) {}
    void setColumns(const QStringList& names, const QStringList&) override
    {
        // The column count decides when put() treats a row as complete, so it has to arrive before
        // the first cell.
        m_width = int(names.size());
    }
    void beginRow() override { m_row.clear(); }
    void putNull() override { put(QVariant()); }
    void putInteger(qint64 value) override { put(value); }
    void putDouble(double value) override { put(value); }
    void putText(const char* utf8, int length) override { put(QString::fromUtf8(utf8, length)); }
    void putBlob(const void* data, int length) override
    {
        put(QByteArray(static_cast<const char*>(data), length));
    }

private:
    // Cells collect until the row is full. With two columns the first cell only waits, and the
    // second hands both on as value and heading; with one column each cell is handed on at once.
    // beginRow() empties the list for the next row.
    void put(const QVariant& cell)
    {
        m_row << cell;
        if (m_row.size() < m_width)
            return;
        if (m_width > 1)
            m_columns.add(m_row[0], m_row[1]);
        else
            m_columns.add(m_row[0]);
    }

    CrosstabColumns& m_columns;
    int m_width = 1;
    QVariantList m_row;
};

} // namespace

void Backend::readPivotValues(TranslatedStatement& st, const QString& jetSql)
{
    CrosstabColumns columns;
    PivotValuesReader reader(columns);
    try {
        query(st.pivotValuesSql, {}, reader);
    } catch (const DbError& error) {
        // The statement the operator wrote, not the reading the translation made of it.
        throw error.withStatement(jetSql);
    }
    // Runs after the query has ended, when the set of columns is known, and finishes st in place.
    columns.complete(*this, st);
}

TranslatedStatement Backend::translated(const QString& jetSql, bool withKey)
{
    // The same text can translate differently with and without the key, so the two forms have
    // separate caches.
    QHash<QString, TranslatedStatement>& cache = m_translations[withKey ? 1 : 0];
    const auto it = cache.constFind(jetSql);
    if (it != cache.constEnd())
        return it.value();
    TranslatedStatement st = JetTranslator(*this).translate(jetSql, withKey);
    if (!st.pivotValuesSql.isEmpty()) {
        // A crosstab's columns are the values its rows hold now: read each time, never kept.
        readPivotValues(st, jetSql);
        return st;
    }
    if (keepsTranslation(st.kind)) {
        // Tested before inserting: the 501st distinct text finds 500 entries, clears them and
        // becomes the only one.
        if (cache.size() >= kTranslationLimit)
            cache.clear();
        cache.insert(jetSql, st);
    }
    return st;
}

QVector<FieldInfo> Backend::tableFields(const QString& table)
{
    const auto it = m_fields.constFind(table);
    if (it != m_fields.constEnd())
        return it.value();
    QVector<FieldInfo> fields;
    for (const ColumnMeta& c : tableColumns(table)) {
        FieldInfo info;
        info.name = c.name;
        info.autoIncrement = c.autoIncrement;
        FieldType type;
        int size = 0;
        // When the declared type isn't recognised, info keeps the type and size it was constructed
        // with; the column is still listed, so positions match the table's.
        if (fieldTypeFromDeclared(c.declaredType, type, size)) {
            info.type = type;
            info.definedSize = size;
        }
        fields << info;
    }
    m_fields.insert(table, fields);
    return fields;
}

// Translations go along with the field lists because they carry column descriptions of their own,
// such as boundFields, that a changed table would make stale.
void Backend::schemaChanged()
{
    m_translations[0].clear();
    m_translations[1].clear();
    m_fields.clear();
    forgetSchema();
}

// Throws only when runs are required and none is counted in m_runs; where they aren't required, a
// write passes.
void Backend::checkWriteInRun() const
{
    if (m_runsRequired && m_runs == 0)
        throw DbError(WriteOutsideSaveText());
}

int Backend::openTransaction()
{
    const int level = m_depth + 1;
    beginLevel(level);
    // Raised only after beginLevel() succeeds, so a failed begin leaves the depth as it was.
    m_depth = level;
    return level;
}

void Backend::closeTransaction(int level, bool commit)
{
    if (commit) {
        // An outer guard can't commit over an open inner one: with level 2 open, m_depth is 2 and
        // committing level 1 throws. The depth stays unchanged, and the guard can still roll back.
        if (m_depth != level)
            throw DbError(u"内层事务尚未结束，不能提交外层事务。"_s);
        commitLevel(level);
    } else {
        // Rollback is called from a destructor, possibly while another exception is in flight, so
        // nothing may escape from here.
        try {
            if (isOpen())
                rollbackLevel(level);
        } catch (...) {
            // Nothing more can be done here; the engine ends an unfinished transaction on close.
        }
    }
    // Reached after a successful commit or any rollback, even a failed one; a rollback of an outer
    // level thus also resets the count of levels above it.
    m_depth = level - 1;
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    // If opening throws, the object was never constructed, so its destructor doesn't run and no
    // rollback is tried for a level that never began.
    m_level = m_connection.backend().openTransaction();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.backend().closeTransaction(m_level, false);
}

void Transaction::commit()
{
    if (m_done)
        throw DbError(u"事务已经结束。"_s);
    m_connection.backend().closeTransaction(m_level, true);
    // Set only after the commit went through; when it throws, m_done stays false and the
    // destructor rolls the level back.
    m_done = true;
}

} // namespace db
