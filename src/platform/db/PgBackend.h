#pragma once

#include "Backend.h"
#include "PgReaderCalls.h"

#include <QDeadlineTimer>
#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pg_cancel;
struct pg_conn;
struct pg_result;

namespace db {

// The shared database of network mode: PostgreSQL through libpq.
//
// How the server is made to behave as the local file does:
// - every table gets a hidden insertion key "_rowkey" (its first column, never reported); a table
//   with an automatic key is ordered and addressed by that key instead, as SQLite's rowid is;
// - text columns are case-insensitive (citext, folding every letter in a database made with the
//   character classes of C.UTF-8, as README makes it), LIKE is ILIKE; the declared kind and size
//   of a text column ("CHAR(10)") are kept as the column's comment;
// - dates are timestamp(0) without time zone, read back in the canonical text form;
// - the functions of the old dialect live in the schema "mervanta" (created at first connect);
// - inside a transaction each statement runs under its own savepoint, so a failed statement
//   leaves the transaction usable, as on SQLite.
class PgBackend final : public Backend
{
public:
    // Who a session logs in as: the program's own role, which owns the tables, or the reader
    // role "<role>_reader", which may only read them (the query tool of an operator who is not
    // the administrator).
    enum class Role { Owner, Reader };

    // host: the server named in 服务器IP.txt. schema: where the tables live (empty: "public";
    // the tests use one schema each). The standard PG* environment variables override port,
    // user and database name. password: the shop's password from the network settings (empty:
    // PGPASSWORD, a password file, else the program's default).
    PgBackend(const QString& host, const QString& schema, const QString& password = QString(),
              Role role = Role::Owner);
    ~PgBackend() override;

    Engine engine() const override { return Engine::Postgres; }
    // Open also while the session is lost: the next action connects again.
    bool isOpen() const override { return m_conn != nullptr || m_lost; }
    void close() override;

    QString columnTypeSql(FieldType type, int size, bool autoKey) const override;
    QString insertionKey(const QString& table) const override;

    int execute(const QString& sql, const QVariantList& params = {},
                Marks marks = Marks::InOrder) override;
    void query(const QString& sql, const QVariantList& params, ResultSink& sink,
               Marks marks = Marks::InOrder) override;
    void prepare(const QString& sql, int values, Marks marks = Marks::InOrder) override;
    int insert(const QString& table, const QString& sql, const QVariantList& params = {},
               Marks marks = Marks::InOrder) override;
    void setColumnDefault(const QString& table, const QString& column,
                          const QString& defaultSql) override;

    bool isServer() const override { return true; }
    qint64 nextAutoKey(const QString& table, const QString& column) override;
    void continueAutoKeys(const QString& table, const QString& column, qint64 next) override;
    void queryInPortions(const QString& sql, ResultSink& sink) override;
    std::unique_ptr<RowCursor> openCursor(const QString& sql, const QVariantList& params,
                                          ResultSink& sink, Marks marks = Marks::InOrder) override;
    qint64 readerStatementLimit() const override;
    bool isReader() const override { return m_role == Role::Reader; }
    void beginSnapshot() override;
    void endSnapshot() override;
    qint64 lastInsertId(const QString& table) override;
    qint64 statementCount() const override { return m_statements; }
    // The most rows of a cursor's portion held in this session's memory at once (the tests see
    // a reader's portions read row by row).
    int mostRowsFetchedAtOnce() const { return m_mostRowsFetched; }
    // The server's process of this session (0 when closed; the tests follow it).
    int serverProcessId() const;

    QStringList tableNames() override;
    QVector<ColumnMeta> tableColumns(const QString& table) override;

    void lockForUpgrade() override;
    void unlockForUpgrade() override;
    void lockTableForWrites(const QString& table) override;
    QString takeFreeRowsClause() const override;
    void lockRowsForWrites(const QString& table, const QString& keyColumn,
                           const QVariantList& keys) override;
    void lockUntilTransactionEnds(int lock, bool alone) override;

    // The schema the tables live in.
    const QString& schema() const { return m_schema; }
    // The reader role of the program's role.
    static QString readerRoleName();
    // A session of the reader role on the same database and schema, after the reader was given
    // what it may read: readableTables (the program's own) but 用户密码, and nothing else.
    // Its transactions are read-only and end in ROLLBACK, even when committed, and its
    // session-level advisory locks are let go with them; a cursor opened outside a transaction
    // reads in a transaction of its own that ends with its rows. A statement is refused before
    // it runs when it calls what an operator may not (PgReaderCalls); from its first command to
    // its last portion it lives no longer than the reader's limit: each command runs on the
    // server under the time left (and the transaction left idle after it), and the program
    // cancels one still running at the limit.
    std::unique_ptr<Backend> openReader(const QStringList& readableTables) override;
    // A session for a user's statements (the administrator's query tool): a cursor opened
    // outside a transaction reads in a transaction of its own that ends with its rows, rolled
    // back, as a reader's does, and its rows together end at the reader's bound.
    std::unique_ptr<Backend> openSession() override;
    // Asks the server to cancel the command running on the session; the command then fails
    // with InterruptedText().
    void interrupt() override;

protected:
    void forgetSchema() override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void runControl(const QString& sql) override { run(sql); }
    QStringList hiddenColumns() const override;
    // The declared kind and size of each text column, kept as its comment.
    void columnsMade(const QString& table, const QVector<ColumnDefinition>& columns) override;

private:
    class Cursor;
    class StatementClock;
    struct ResultDeleter
    {
        void operator()(pg_result* result) const;
    };
    using ResultPtr = std::unique_ptr<pg_result, ResultDeleter>;

    // libpq's keywords and values of a connection (the PG* variables left to libpq).
    struct ConnectParameters
    {
        std::vector<QByteArray> texts; // keyword, value, keyword, ...
        std::vector<const char*> keys, values;
    };
    ConnectParameters connectParameters(const QString& user, const QByteArray& password) const;
    pg_conn* connectAs(const QString& user, const QByteArray& password) const;
    // Opens the session with the host, schema, role and password given at construction; throws
    // with what the user can do about a failure.
    void connect();
    // Whether a server answers at the address: PQPING_OK, _REJECT (starting or stopping) or
    // _NO_RESPONSE.
    int ping(const QString& user) const;
    // Lets the session go, with what belonged to it alone (prepared statements, the parser).
    void dropSession();
    // Whether the connection may be made again before the command about to run.
    bool mayReconnect() const;
    // Whether the session is found gone before a command is sent.
    bool noticedLoss();
    // A lost session opened anew as it was first opened; throws when it cannot be.
    void reconnect();
    // Lets the reader role read the tables (but 用户密码) where it cannot yet; once per schema,
    // takes back what earlier versions gave it on everything else.
    void grantReader(const QStringList& tables);
    // Ends a reader's transaction: rolled back, its session's advisory locks let go.
    void endReaderTransaction();
    // Every command begins here: throws when the connection was closed; opens a lost session
    // again when no transaction, cursor, snapshot or lock depended on it.
    void requireOpen();
    // Whether interrupt() asked the server to cancel the command now failing; asks once.
    bool interruptedByRequest() const;
    [[noreturn]] void fail(pg_result* result, const QString& sql) const;
    [[noreturn]] void timedOut(const QString& sql) const;
    // Runs the program's own fixed texts, which may hold several statements (no parameters, not
    // counted; never a text that holds anything typed); throws on failure.
    void run(const QString& sql);
    ResultPtr runQuery(const QString& sql, const QVariantList& params = {});
    // The program's statement, under a savepoint when a transaction is open. The backend's own
    // statements number their marks ($1, $2, ...).
    ResultPtr statement(const QString& sql, const QVariantList& params,
                        Marks marks = Marks::Numbered);
    ResultPtr send(const QString& sql, const QVariantList& params);
    ResultPtr pipelined(const QString& sql, const QVariantList& params, Marks marks);
    // The name the next statement prepared takes (those of the connection let go at the limit).
    QByteArray nextPreparedName();
    void prepareSession();
    void installSupport();
    // A text or a name as SET takes it (the session's settings).
    enum class Escape { Literal, Identifier };
    QString escaped(const QString& text, Escape kind) const;
    // An operator's statement (a reader session) is refused before it runs when it calls what an
    // operator may not (see PgReaderCalls): the plan the server would run is read first, in the
    // same transaction and under the same limit.
    void screen(const QString& sql, const QVariantList& params, Marks marks);
    // An operator's statement as the server parses it, judged by the identity of what it uses
    // (PgReaderCalls::refusalInTree); throws the refusal. False when the server could not parse
    // it for its syntax: the plan then tells the operator so (syntaxError: the server's answer).
    bool judgeTree(const QString& sql, ResultPtr& syntaxError);
    // The statement's parse tree as the server keeps that of a view: a view of it is made in a
    // transaction of its own that is rolled back (a reader's transaction is read-only: inside
    // one, on a session of its own), with the relations it reads outside the program's tables.
    // Its tree is empty when larger than the workstation reads; null with syntaxError set when
    // the server could not parse the statement.
    struct ParsedStatement
    {
        QByteArray tree;
        QHash<quint32, QString> outside; // relations outside the program's tables, by number
    };
    std::optional<ParsedStatement> parsedTree(const QString& sql, ResultPtr& syntaxError);
    // The refusal of what the judge of a tree found, naming it as the server does.
    QString treeRefusal(const PgReaderCalls::TreeFinding& finding);
    // Waits until the next result of an operator's statement is in; at its deadline, or when
    // interrupt() was called, the server is asked to cancel the statement, and a process that
    // has not answered after a moment is ended (sql: the statement a failure names).
    void awaitResult(const QString& sql);
    // Ends the server's process of this session (it does not answer a cancel), waiting a moment
    // until it is gone, and closes the session.
    void endServerProcess();
    // Reads a pipeline's remaining results up to its sync and leaves pipeline mode.
    void endPipeline(const QString& sql, bool limited);
    // A statement's rows handed to sink.
    void readInto(const QString& sql, const QVariantList& params, ResultSink& sink,
                  Marks marks = Marks::Numbered);
    // The rows of answer, the result of sql, handed to sink; mayHold: sink may keep the result
    // and the texts where they lie (a result of a list's size).
    void putResult(const QString& sql, ResultPtr answer, ResultSink& sink, bool mayHold);
    // Declared type texts of a table's columns by attribute number, for query results.
    const QHash<int, QString>& declaredTypesOf(unsigned int tableOid);
    // How a statement's result reaches a sink: the columns passed on (the insertion key left
    // out unless it leads an updatable statement's), their types, names and declared types.
    // Worked out once per statement text and used again while its result has the same columns.
    struct ResultLayout
    {
        bool leadingKey = false;
        std::vector<QByteArray> resultNames; // every column of the result, as sent
        std::vector<unsigned int> resultTypes, resultTables;
        std::vector<int> resultTableColumns;
        std::vector<int> shown;
        std::vector<unsigned int> types; // of the shown columns
        QStringList names, declared;
    };
    const ResultLayout& layoutOf(const QString& sql, const pg_result* result, bool leadingKey);

    pg_conn* m_conn = nullptr;
    // The session ended under the program (the server restarted, an administrator ended it):
    // set where a failure shows it, cleared when it is open again.
    mutable bool m_lost = false;
    bool m_reconnecting = false;
    // What interrupt() asks the server with, made when the session opened (another thread uses
    // it, never m_conn); the lock keeps it while a cancel is sent.
    pg_cancel* m_cancel = nullptr;
    mutable std::mutex m_cancelLock;
    mutable std::atomic<bool> m_interruptAsked{false};
    bool m_userSession = false; // opened by openSession()
    QString m_host;
    QString m_schema;
    QString m_password;
    Role m_role = Role::Owner;
    QString m_searchPath;
    mutable QHash<QString, QString> m_keys; // table -> insertion key expression
    QHash<QString, QVector<ColumnMeta>> m_columns;
    QHash<unsigned int, QHash<int, QString>> m_declared;
    QHash<QString, ResultLayout> m_layouts; // statement -> the layout of its last result
    qint64 m_statements = 0;
    int m_mostRowsFetched = 0;
    qint64 m_lastInsertId = 0;
    QHash<QString, QByteArray> m_prepared; // statement -> name of its prepared form
    qint64 m_preparedCount = 0;
    bool m_guardsPrepared = false; // the savepoint commands of a statement in a transaction
    bool m_upgradeLocked = false;
    bool m_snapshot = false;
    int m_cursors = 0;
    qint64 m_statementTimeout = 0; // a reader session's, in milliseconds
    // A reader session's work_mem (kB): the role's, and that of the statement being run when it
    // was given less (0: the role's).
    qint64 m_workMemKb = 0;
    qint64 m_nodeMemoryKb = 0;
    // What an operator's statement may call (a reader session).
    std::unique_ptr<PgReaderCalls> m_calls;
    // The reader session that parses an operator's statement while this one is in a transaction.
    std::unique_ptr<PgBackend> m_parser;
    // When the operator's statement running on a reader session reaches its limit.
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
};

} // namespace db
