#pragma once

#include "Backend.h"
#include "SqliteReaderStore.h"
#include "platform/db/jet/SqliteFunctions.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The local database: one SQLite file, WAL journal, 5 s busy timeout. Dates are stored as text
// 'YYYY-MM-DD HH:MM:SS'; every table has SQLite's rowid as its insertion key.
class SqliteBackend final : public Backend
{
public:
    // create: make a new file (an existing file is an error); otherwise the file must exist.
    SqliteBackend(const QString& path, bool create);
    ~SqliteBackend() override;

    Engine engine() const override { return Engine::Sqlite; }
    bool isOpen() const override { return m_db != nullptr; }
    void close() override;

    QString columnTypeSql(FieldType type, int size, bool autoKey) const override;
    QString insertionKey(const QString& table) const override;

    int execute(const QString& sql, const QVariantList& params = {},
                Marks marks = Marks::InOrder) override;
    void query(const QString& sql, const QVariantList& params, ResultSink& sink,
               Marks marks = Marks::InOrder) override;
    void prepare(const QString& sql, int values, Marks marks = Marks::InOrder) override;
    std::unique_ptr<RowCursor> openCursor(const QString& sql, const QVariantList& params,
                                          ResultSink& sink, Marks marks = Marks::InOrder) override;
    int insert(const QString& table, const QString& sql, const QVariantList& params = {},
               Marks marks = Marks::InOrder) override;
    // Rebuilds the table: SQLite cannot change a default in place.
    void setColumnDefault(const QString& table, const QString& column,
                          const QString& defaultSql) override;

    bool isServer() const override { return false; }
    qint64 nextAutoKey(const QString& table, const QString& column) override;
    void continueAutoKeys(const QString& table, const QString& column, qint64 next) override;
    qint64 lastInsertId(const QString& table) override;
    qint64 statementCount() const override { return m_statements; }

    QStringList tableNames() override;
    QVector<ColumnMeta> tableColumns(const QString& table) override;

    // An operator's session: a read-only connection of its own to the same file, on which an
    // authorizer lets a statement only read readableTables (see Connection::openReader), each
    // statement ends at ReaderStatementLimit() and no value grows past kReaderValueBytes.
    std::unique_ptr<Backend> openReader(const QStringList& readableTables) override;
    bool isReader() const override { return m_reader; }
    // Another read-write connection to the file (null on a reader), for a user's statements: the
    // rows of one together end at the reader's bound.
    std::unique_ptr<Backend> openSession() override;
    void interrupt() override;

    // The largest text or bytes, and the largest row the engine builds (a sorted or grouped
    // one), that a reader's statement may make: a little above the largest value the program
    // stores, a product's picture with its row. What an operator asks for beyond it fails at
    // once instead of taking the memory.
    static constexpr int kReaderValueBytes = kMadeValueBytes;
    // The longest statement text a reader prepares: far above any query an operator types.
    static constexpr int kReaderSqlBytes = 1000 * 1000;
    // The longest Like pattern (in bytes) a reader's statement may give: a shop looks for a few
    // words, and a pattern's cost grows with its length times the text's.
    static constexpr int kReaderPatternBytes = 1000;

    sqlite3* handle() const { return m_db; }

    // What every connection to a database file has switched off, whoever opens it and for
    // whatever: SQL that reaches memory or loads code (the two-argument fts3_tokenizer,
    // load_extension), writes that corrupt the file (writable_schema and the like), and functions
    // with side effects run from a view or trigger a file brings; and the reading of a
    // double-quoted name that names nothing as a text, so that a mistyped column is refused as
    // the server refuses it instead of giving its own name as every row's value. SQLITE_OK or
    // the failure's code.
    static int secure(sqlite3* db);

protected:
    void forgetSchema() override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void runControl(const QString& sql) override;

private:
    struct StmtDeleter
    {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

    // A prepared statement from the cache, reset and unbound when the lease ends.
    class Lease
    {
    public:
        explicit Lease(sqlite3_stmt* stmt) : m_stmt(stmt) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        sqlite3_stmt* get() const { return m_stmt; }

    private:
        sqlite3_stmt* m_stmt;
    };

    // A prepared statement with the texts bound to it, which the engine reads where they are
    // (no copy of its own) until the statement is bound anew or finalized.
    struct Prepared
    {
        std::vector<QByteArray> texts; // declared first: let go after the statement
        StmtPtr stmt;
        // The result's column names and declared types, read at the first query and again
        // whenever the engine prepared the statement anew (after a change of the tables).
        QStringList names;
        QStringList types;
        int prepared = -1; // the engine's count of preparations anew when they were read
    };

    void requireOpen() const;
    [[noreturn]] void fail(const QString& what, const QString& sql) const;
    Prepared& cached(const QString& sql);
    class Cursor;
    void bind(Prepared& prepared, const QVariantList& params, const QString& sql);
    void run(const char* sql); // internal statements (pragmas, transaction control)
    void registerFunctions();
    void open(int flags);
    int userVersion();
    void orderCaselessIndexes();
    struct ReaderSession
    {
        QStringList readableTables;
    };
    SqliteBackend(const QString& path, const ReaderSession& session);
    static int authorize(void* backend, int action, const char* a, const char* b,
                         const char* database, const char* view);
    // Why the authorizer refuses a reader's statement to read table (from inside view or common
    // table expression context, when not null); empty when it may.
    QString readRefusal(const QString& table, const char* database, const char* context) const;
    // Why a reader's prepared statement gives a result the old engine could not
    // (ReaderShapeRefusal); empty when it may.
    QString shapeRefusal(sqlite3_stmt* stmt, const QString& sql) const;
    // The views of the file, which a reader's statement may not read (the names case-folded).
    void readViews();

    using Clock = std::chrono::steady_clock;
    // While a reader's statement steps: the moment it ends at, which the progress handler checks.
    class Deadline;
    // When a reader's statement opened now ends; none (the epoch) off a reader.
    Clock::time_point statementDeadline() const;
    static int onProgress(void* backend);
    // The engine looks at neither the progress handler nor an interrupt while it prepares a
    // statement, and its preparation of a short one can take long (the engine merges queries
    // into each other): a reader's is prepared within the statement's limit (ending at deadline;
    // none: its limit from now) and memory, and stops at 取消, as its allocations look at both.
    Prepared& cached(const QString& sql, Clock::time_point deadline);
    static int onPreparing(void* backend);
    // Whether the statement being stepped is past its end (then marked as stopped there).
    bool pastDeadline();
    // On a reader: adds the row the statement stands on to bytes, the statement's rows so far;
    // throws DbError once they pass the reader's bound (ReaderResultLimit()). Counted as sink
    // keeps them.
    void countRow(sqlite3_stmt* stmt, int columns, const ResultSink& sink, qint64& bytes) const;

    sqlite3* m_db = nullptr;
    QString m_path;
    std::unordered_map<QString, Prepared> m_cache;
    QHash<QString, QVector<ColumnMeta>> m_columns;
    qint64 m_statements = 0;
    bool m_reader = false;
    // On a reader: the program's own statement (catalogue, transaction control) runs, which the
    // authorizer lets pass.
    bool m_trusted = false;
    // On a reader: why the authorizer refused the statement being prepared, and whether that
    // refusal stopped the engine (a later one is then never its cause).
    mutable QString m_refused;
    mutable bool m_refusalStops = false;
    // On a reader: the tables its statements may read and the views they may not, case-folded.
    QSet<QString> m_readable;
    QSet<QString> m_views;
    // On a reader: how long a statement may live (milliseconds, taken when the session opened),
    // the moment the statement being stepped ends at, and whether the progress handler stopped
    // it there.
    int m_statementLimit = 0;
    // On a reader and a session of openSession(): the most its statement's rows may take (bytes,
    // taken when the session opened; 0: no bound).
    qint64 m_resultLimit = 0;
    Clock::time_point m_deadline{};
    mutable bool m_timedOut = false;
    // A wait for another connection's lock on the file looks at 取消 as it goes (interrupt()
    // asks, from another thread; the engine's own wait would not see it until its end): when it
    // began, and whether 取消 ended it.
    static int onBusy(void* backend, int count);
    std::atomic<bool> m_cancelAsked{false};
    Clock::time_point m_busySince{};
    mutable bool m_busyCancelled = false;
    // A statement or transaction that begins now is cancelled only by a 取消 from now on.
    void forgetCancel();
    // On a reader: its temporary files and the engine's memory, bounded (declared last: the
    // connection closes before its file system goes).
    std::unique_ptr<SqliteReaderStore> m_store;
};

// A table's stored CREATE TABLE statement read item by item: each column definition with the
// column's name unquoted, each table constraint without a name, blanks outside quotes folded
// into one; `tail` is what follows the column list. Tables made by the same statements read the
// same. Throws DbError when the statement cannot be read.
struct SqliteTableItem
{
    QString column; // empty for a table constraint
    QString text;
    bool operator==(const SqliteTableItem& other) const
    {
        return column == other.column && text == other.text;
    }
};
struct SqliteTableDefinition
{
    QVector<SqliteTableItem> items;
    QString tail;
};
SqliteTableDefinition sqliteTableDefinition(const QString& createSql);

} // namespace db
