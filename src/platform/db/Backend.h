#pragma once

#include "Engine.h"
#include "FieldInfo.h"
#include "Statement.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <charconv>
#include <functional>
#include <memory>

namespace db {

class DbError;

// A column of a table as the engine's catalogue declares it.
struct ColumnMeta
{
    QString name;
    QString declaredType; // as stored: "INTEGER", "CHAR(10)", "DATETIME", ...
    bool autoIncrement = false;
    QString defaultValue; // the default as the catalogue writes it ("0"); empty when none
};

// Receives the rows of a query, cell by cell, as the engine hands them over. The receiver
// converts by the declared type; the backend does not.
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // declaredType is empty for an expression column.
    virtual void setColumns(const QStringList& names, const QStringList& declaredTypes) = 0;
    // Whether column 0 is the hidden insertion key the statement asked for (an updatable
    // recordset); otherwise that key is never handed over.
    virtual bool wantsLeadingKey() const { return false; }
    virtual void beginRow() = 0;
    virtual void putNull() = 0;
    virtual void putInteger(qint64 value) = 0;
    virtual void putDouble(double value) = 0;
    virtual void putText(const char* utf8, int length) = 0;
    // A number the server wrote as text; a receiver that keeps the text reads it when it needs the
    // value.
    virtual void putNumberText(const char* text, int length)
    {
        double value = 0;
        if (std::from_chars(text, text + length, value).ec == std::errc())
            putDouble(value);
        else
            putText(text, length); // NaN, Infinity
    }
    virtual void putBlob(const void* data, int length) = 0;
    // Whether the receiver keeps the bytes of a binary value in column (of those handed over); one
    // it does not keep is handed over as its length alone (putBlobLength), and a reader counts
    // no more of it against its bound than of a number.
    virtual bool keepsBytesOf(int /*column*/) const { return true; }
    virtual void putBlobLength(qint64 /*length*/) { putNull(); }
    // Texts of a result that the engine's library keeps in memory of its own: given once per
    // result, before its rows; what putHeldText and putHeldNumberText hand over lies there and
    // stays while owner lives (a backend calls them only for a result it gave here). A receiver
    // that keeps owner may keep those texts where they lie.
    virtual void holdResult(std::shared_ptr<const void> /*owner*/) {}
    virtual void putHeldText(const char* utf8, int length) { putText(utf8, length); }
    virtual void putHeldNumberText(const char* text, int length) { putNumberText(text, length); }
};

// The rows of a query handed over in portions as the reader asks for them; ends with its
// destruction.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    // Hands over at most rows further rows; false once none remain.
    virtual bool fetch(int rows) = 0;
};

// How long an operator's statement may live, all its portions together, on either engine
// (milliseconds; five minutes). A server role's shorter statement_timeout wins there. The tests
// shorten it; sessions opened afterwards take the new value.
int ReaderStatementLimit();
void SetReaderStatementLimit(int milliseconds);
// Time counted against an operator's statement before its first command (the tests: a limit that
// falls before the engine is sent anything); 0 otherwise.
int ReaderTimeSpentBeforeStart();
void SetReaderTimeSpentBeforeStart(int milliseconds);

// One database engine. Every difference between engines is one virtual here (but for the
// spellings of the old dialect's translation, which jet/JetEngineSql.h holds, the few the
// program's own statements write too among them); the translator, the recordset and the
// connection are written once against this interface.
class Backend
{
public:
    virtual ~Backend() = default;

    virtual Engine engine() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // --- the engine's SQL (the translation's spellings are its JetEngineSql's)
    // "name" with its inner quotes doubled: both engines' quoting of a table or column name.
    static QString quoteIdentifier(const QString& name);
    // Column type in CREATE TABLE / ADD COLUMN. autoKey: the table's automatic key.
    virtual QString columnTypeSql(FieldType type, int size, bool autoKey) const = 0;
    // "a = b" where NULL equals NULL, as the translation writes it.
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const;
    // The insertion key of a table as an expression ("rowid").
    virtual QString insertionKey(const QString& table) const = 0;
    // Appended to an ORDER BY item: NULL first in ascending order, last in descending order, as
    // the translation writes it.
    QString nullsOrder(bool descending) const;

    // --- execution (statements already in the engine's dialect; values bound as parameters).
    // Each call runs exactly one statement: a text that holds a second one is refused, whatever
    // the engine would otherwise run.
    //
    // How a statement marks its values. One the program writes in the engine's dialect writes a
    // "?" for each value, once, in the order of the values (InOrder). A translation of the old
    // dialect writes each value's mark numbered (?k, $k; Numbered), where the conversions put it,
    // once or more often: it is run as it is.
    enum class Marks { InOrder, Numbered };
    virtual int execute(const QString& sql, const QVariantList& params = {},
                        Marks marks = Marks::InOrder) = 0;
    // An INSERT into table of the program's statements or of a recordset: the key of the new row
    // is then readable by lastInsertId().
    virtual int insert(const QString& table, const QString& sql, const QVariantList& params = {},
                       Marks marks = Marks::InOrder) = 0;
    // The structure: a new table (constraints: the table's own, e.g. "PRIMARY KEY (a, b)"), a
    // column added to a table.
    void createTable(const QString& table, const QVector<ColumnDefinition>& columns,
                     const QStringList& constraints = {}, bool ifNotExists = false);
    void addColumn(const QString& table, const ColumnDefinition& column);
    // The default a column takes in rows that do not name it (defaultSql in the engine's SQL);
    // every row, key and index of the table stays.
    virtual void setColumnDefault(const QString& table, const QString& column,
                                  const QString& defaultSql) = 0;
    virtual void query(const QString& sql, const QVariantList& params, ResultSink& sink,
                       Marks marks = Marks::InOrder) = 0;
    // Makes a statement that will run with values values bound ready before its first run: the
    // engine's preparation, kept for the runs of the same text. Nothing where there is nothing to
    // keep (a server statement without values, or inside a transaction).
    virtual void prepare(const QString& sql, int values, Marks marks = Marks::InOrder) = 0;
    // The automatic key of the row the last INSERT wrote.
    virtual qint64 lastInsertId(const QString& table) = 0;
    // Statements run through execute() and query() so far (catalogue look-ups and transaction
    // control not counted).
    virtual qint64 statementCount() const = 0;

    // --- catalogue
    virtual QStringList tableNames() = 0;
    virtual QVector<ColumnMeta> tableColumns(const QString& table) = 0; // cached
    // A table's columns as fields (type class, size, automatic key); cached with the columns.
    QVector<FieldInfo> tableFields(const QString& table);
    // After DDL: drops cached metadata, translations and statements.
    void schemaChanged();

    // A statement of the old dialect as translated for this engine. Statements that read or
    // change rows are translated once per text and kept until the structure changes; DDL is
    // translated each time.
    TranslatedStatement translated(const QString& jetSql, bool withKey = false);
    // A crosstab whose columns are the values of its PIVOT expression (st.pivotValuesSql set):
    // reads them and completes st.sql with a column for each. A failure names jetSql, the
    // statement as it was written.
    void readPivotValues(TranslatedStatement& st, const QString& jetSql);

    // --- transactions: level 1 is the outer transaction, deeper levels are savepoints. The
    // depth is kept here and nowhere else; the guard (Transaction) opens and ends the levels.
    int transactionDepth() const { return m_depth; }
    // Opens the next level and returns it.
    int openTransaction();
    // Ends level, the innermost one: committed, or rolled back (never throws then).
    void closeTransaction(int level, bool commit);

    // --- what copying whole databases needs of an engine
    // Whether the database is the shared one of a server (not a file of this workstation).
    virtual bool isServer() const = 0;
    // The next automatic key the table's column would hand out (0 when it cannot tell), and
    // making the table's keys continue from next on (after rows were copied in with their keys).
    virtual qint64 nextAutoKey(const QString& table, const QString& column) = 0;
    virtual void continueAutoKeys(const QString& table, const QString& column, qint64 next) = 0;
    // A query whose rows may be many: handed over in portions where the engine would otherwise
    // hold them all in memory.
    virtual void queryInPortions(const QString& sql, ResultSink& sink) { query(sql, {}, sink); }
    // A query whose rows the sink receives portion by portion as fetch() is called (the columns
    // at once), params bound to its marks. Opened inside a transaction, it ends with it.
    virtual std::unique_ptr<RowCursor> openCursor(const QString& sql, const QVariantList& params,
                                                  ResultSink& sink,
                                                  Marks marks = Marks::InOrder) = 0;
    // The transactions begun between these two see the database as it was when each began
    // (one consistent view for a copy), whatever other workstations write meanwhile.
    // A session of its own for statements that may only read (see Connection::openReader);
    // null where the engine has no such thing.
    virtual std::unique_ptr<Backend> openReader(const QStringList& /*readableTables*/)
    {
        return nullptr;
    }
    // How long an operator's statement on a session of openReader() may live, all its portions
    // together (milliseconds): the shared limit, unless the engine holds the session to a
    // shorter one.
    virtual qint64 readerStatementLimit() const { return ReaderStatementLimit(); }
    // Whether this is such a session: an operator's statements run on it.
    virtual bool isReader() const { return false; }
    // A second session as the same user on the same database, for a statement that may run long
    // on a thread of its own while this one goes on serving the window; null where the engine
    // has no such thing.
    virtual std::unique_ptr<Backend> openSession() { return nullptr; }
    // Ends the statement running on this session at once; called from another thread (the
    // operator's 取消). The statement fails as one the engine cancelled; nothing when none runs.
    virtual void interrupt() {}
    virtual void beginSnapshot() {}
    virtual void endSnapshot() {}

    // Runs after a session lost under the program (the server restarted) was opened again by
    // the next action, before that action goes on; a data-layer failure in it is its own.
    void setReconnectedHandler(std::function<void()> handler)
    {
        m_reconnected = std::move(handler);
    }

    // --- the schema upgrade: held while one workstation changes the structure, so that two that
    // start together never interleave it. Taken before the upgrade's transaction begins. SQLite
    // needs nothing more: the upgrade's write transaction already excludes every other writer.
    virtual void lockForUpgrade() {}
    virtual void unlockForUpgrade() {}

    // Inside a transaction: no other workstation writes the table until it ends, so that a row
    // found missing is added once. SQLite's write transaction already excludes every other
    // writer.
    virtual void lockTableForWrites(const QString& /*table*/) {}
    // Inside a transaction: the rows whose keyColumn holds one of keys are held against other
    // workstations' writes until it ends (a figure computed from them is never computed from a
    // stale row). SQLite's write transaction already excludes every other writer.
    virtual void lockRowsForWrites(const QString& /*table*/, const QString& /*keyColumn*/,
                                   const QVariantList& /*keys*/)
    {
    }
    // Appended to a SELECT that reads one row to write it: the row is held until the
    // transaction ends, and a row another transaction holds is passed over, never waited for
    // (each of many workstations gets a row of its own). SQLite's write transaction already
    // excludes every other writer: nothing.
    virtual QString takeFreeRowsClause() const { return {}; }
    // Inside a transaction: takes the program's lock of that number until the transaction ends,
    // shared with the other transactions that take it shared, or alone. What it guards is the
    // caller's to say. SQLite's write transaction already excludes every other writer.
    virtual void lockUntilTransactionEnds(int /*lock*/, bool /*alone*/) {}

    // --- the tests' check that every write runs in the program's save runner: once a test
    // requires it, a statement that writes (execute, insert) fails at once with a DbError unless
    // the runner holds a run open on this session (openRun .. closeRun around each attempt).
    void requireRuns(bool required) { m_runsRequired = required; }
    void openRun() { ++m_runs; }
    void closeRun() { --m_runs; }

protected:
    // Throws when runs are required and none is open (the backends' execute and insert).
    void checkWriteInRun() const;
    // The outer transaction; the levels inside it are savepoints, which both engines write alike.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    // Nothing happens when the engine has already rolled back by itself.
    virtual void rollbackTransaction() = 0;
    // Runs a statement of transaction control (not counted as the program's statement).
    virtual void runControl(const QString& sql) = 0;
    // The definitions of the hidden columns every new table gets before its own.
    virtual QStringList hiddenColumns() const { return {}; }
    // After columns were made (a new table's or one added): what the engine keeps beside them.
    virtual void columnsMade(const QString& /*table*/, const QVector<ColumnDefinition>& /*columns*/)
    {
    }
    // The connection ended: no transaction is open any more.
    void transactionsEnded() { m_depth = 0; }
    // The engine's own caches of the structure (columns, keys, statements) are dropped.
    virtual void forgetSchema() = 0;
    // A lost session is open again: the reconnected handler runs.
    void reconnected();

private:
    // "name type constraints" of a column in CREATE TABLE or ADD COLUMN.
    QString columnDefinition(const ColumnDefinition& column) const;
    void beginLevel(int level);
    void commitLevel(int level);
    void rollbackLevel(int level);

    int m_depth = 0;
    bool m_runsRequired = false;
    int m_runs = 0;
    std::function<void()> m_reconnected;
    QHash<QString, TranslatedStatement> m_translations[2]; // without, with the leading key
    QHash<QString, QVector<FieldInfo>> m_fields;
};

// What a reader's statement that reads 用户密码 is refused with.
QString ReaderPasswordRefusal();
// What a reader's statement that calls a function an operator may not call is refused with
// (the statement follows on a line of its own).
QString ReaderFunctionRefusal(const QString& function);
// The longest LIKE pattern a reader's statement may write, and what a pattern longer, or one that
// is no text written in the statement, is refused with: their matching never looks at the clock.
constexpr int kReaderPatternChars = 100;
QString ReaderLikePatternRefusal(bool tooLong);
// What an operator's statement with a WITH clause is refused with (the old dialect had none),
// a recursive one (WITH RECURSIVE) in the words the server's plan is refused with too.
QString ReaderWithRefusal(bool recursive);

// What a statement is refused with whose translation would pass the longest text the engines are
// sent (it writes an alias or a value again wherever it is used, each use inside another): the
// old engine refused it as too complex.
QString QueryTooComplexText();

// What a statement that Backend::interrupt() stopped fails with first (the operator's 取消
// reached the engine while it ran): on either engine, nothing of it stays.
QString InterruptedText();
bool WasInterrupted(const DbError& error);

// What an operator is told of a statement stopped at its limit.
QString ReaderTimeoutText(qint64 milliseconds);
// The engine's text of a statement stopped at its limit before the engine began it (the
// server's words for a statement past its time).
QString ReaderTimeoutEngineText();

// What the user is told first of a statement the engine rejected, for the failures every
// operator meets (no such table, column or function, a syntax error, a division by zero, a value
// out of range) in either engine's words (sqlState: the server's SQLSTATE, empty for the local
// engine); empty for any other failure.
QString StatementFailureText(const QString& engineText, const QByteArray& sqlState = {});
// What a table to be made under a name either engine keeps for its own (sqlite_…, pg_…, which
// the server would read as its catalogue's) is refused with; empty for any other name.
QString ReservedTableRefusal(const QString& table);
// The most an operator's statement hands over, all its rows together, on either engine (bytes;
// 512 MB): the query tool keeps every row it shows, so the rows are bounded as the values are,
// far above the shop's whole catalogue, whose pictures it keeps as their lengths. The tests
// lower it; sessions opened afterwards take the new value.
qint64 ReaderResultLimit();
void SetReaderResultLimit(qint64 bytes);
// A text's bytes count this many times against it, as the process holds them: once in the rows
// as read, and up to twice again in the window's own text of it (two bytes a character).
constexpr int kReaderHeldTextFactor = 3;
// What an operator is told of a statement whose rows together pass bytes.
QString ReaderResultTooLargeText(qint64 bytes);
// What an operator is told when the limit passed while rows were still to be read: the rows read
// stay, the rest is let go.
QString ReaderLetGoText(qint64 milliseconds);

// The shape of an operator's result as the old engine had it: at most this many columns, each
// heading (a crosstab's too) of at most this many characters.
constexpr int kReaderColumns = 255;
constexpr int kReaderHeadingChars = 64;
// What an operator is told of a result of the headings given (in order) that passes either
// bound; empty when it has neither.
QString ReaderShapeRefusal(const QStringList& headings);
// What an operator is told of a result of more columns than kReaderColumns (columns: how many,
// or -1 when the engine did not say).
QString ReaderColumnsRefusal(int columns);

} // namespace db
