#pragma once

#include "finance/rules/LedgerListing.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldInfo.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "posting/GridRows.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <optional>

struct CPostingContext;

// The general query tool: statements kept in files or typed by the administrator, the columns of
// whatever they return, the searches and the write-back of the grid.

// The statement of the fixed-asset register and of a query tool without 我的查询.txt.
QString DefaultQueryStatement();
QString MyQueryFileName();
// The statement on the first line of a query file, written in GBK or, as the editors of a Linux
// desktop write it, in UTF-8 (see text::readFirstLine); nullopt when the file cannot be read.
std::optional<QString> QueryFileStatement(const QString& path);

struct CQueryColumn
{
    QString title;
    int width = 0;
    db::FieldType type = db::FieldType::Text;
};

// Entry 0 is the row number "序号" (40 pixels); entry k the k-th field: its name, its type and
// 10 x min(15, max(defined size, GBK bytes of the name)) pixels. Every field gets a column.
QVector<CQueryColumn> QueryColumns(const db::Recordset& rs);
int QueryColumnWidth(const db::FieldInfo& field);

// What running a user's statement gave: the rows of a query, or the count of rows a statement
// that changes data changed.
struct CStatementRun
{
    bool isQuery = false;
    // The session the rows are read from when it is not the program's own (keep it as long as
    // the rows).
    std::unique_ptr<db::Connection> session;
    std::unique_ptr<db::Recordset> rows; // a query's rows
    QString statement;                   // as the operator wrote it
    // The table whose records a query's rows are, with its key, as its translation tells (what
    // 存盘 and 删除 write); empty when they are not one table's records.
    QString writableTable;
    int changed = 0;
};

// Runs one statement written in the old dialect. A query is read at once; any operator may run
// one, and what it might change is rolled back. A statement that changes data (or the structure)
// runs for the administrator only, in one transaction; any other operator gets the refusal
// "无此操作权限!" (a CRefusal) and nothing runs. More than one statement is refused. A statement
// the database rejects throws db::DbError: the common failures in words of the operator's own
// (db::OperatorStatementFailure), the engine's text, and the statement as he wrote it.
// Any other operator's query may only read: it runs in a session of its own
// (CStatementRun::session): on a server the reader role's, which reads the program's own tables
// alone, in a read-only transaction that ends with its rows; on the local file a read-only
// connection. A statement that names or reads 用户密码 is refused (PasswordTableRefusal).
// With portionRows, a query's rows are read that many at a time as the walk reaches them, on a
// session of their own for the administrator too (see CUserStatement), and together they end at
// the reader's bound (db::ReaderResultLimit, a failure of the portion that passes it); an
// operator's statement lives no longer than its limit (db::ReaderStatementLimit): a portion
// running then is cancelled (db::DbError), and the rows the walk reaches later are let go
// (Recordset::wasLetGo, RowsLetGoMessage).
CStatementRun RunUserStatement(const CPostingContext& context, const QString& statement,
                               int portionRows = 0);

// RunUserStatement in two steps, for a window that stays alive while the statement runs: made on
// the window's thread (the session it runs on opened: an operator's reader, the administrator's
// own with ownSession, Connection::openSession, else the program's connection), then run on
// another thread, where it touches its session alone: the statement read and translated once,
// its checks, and the statement itself, all within the operator's limit and until 取消.
class CUserStatement
{
public:
    CUserStatement(const CPostingContext& context, const QString& statement, bool ownSession);
    ~CUserStatement();
    CUserStatement(const CUserStatement&) = delete;
    CUserStatement& operator=(const CUserStatement&) = delete;

    // Translates, checks and runs it, once; the session goes with the run. A translation stopped
    // by Cancel() fails as a statement the engine stopped does (db::WasInterrupted); one that
    // outlasts an operator's limit fails with db::ReaderTimeoutText.
    CStatementRun Run(int portionRows = 0);
    // From the window's thread while Run goes on: stops the translation or the statement.
    void Cancel();
    // The connection it runs on.
    db::Connection& Session() const;
    // On the window's thread afterwards: the program's connection forgets what it knew of the
    // tables, which a statement on a session of its own may have changed.
    void Ended();

private:
    // The statement's one translation and its checks (what Run does first).
    void Read();

    db::Connection& m_own;
    QString m_statement;
    db::TranslatedStatement m_translated; // what runs: the statement's one translation
    bool m_administrator = false;
    bool m_query = false;
    bool m_reader = false;
    std::unique_ptr<db::Connection> m_session;
    db::Connection* m_runsOn = nullptr;
    std::atomic<bool> m_cancelled{false};
};

// A failure of the operator's statement (also of a later portion of its rows) as he is told it:
// naming the statement as he wrote it, not as the engine was sent it.
db::DbError UserStatementFailure(const db::DbError& error, const QString& statement);
// What the operator is told when the rows of his statement on session were let go.
QString RowsLetGoMessage(db::Connection& session);

// Whether a statement names the table of the operators' passwords anywhere (as a name, bracketed,
// quoted or inside a text), in any letter case.
bool NamesPasswordTable(const QString& statement);
QString PasswordTableRefusal();

// The message of 存盘 and 删除 on a result that is not one table's rows.
QString NotWritableMessage();

// --- searches

// A text the administrator typed that is a statement: it begins with "select" or "SELECT".
bool IsTypedStatement(const QString& text);

// Where the terms of a search are looked for.
enum class CSearchColumns {
    Every,  // both terms in every column
    Chosen, // term 1 in the column of field 1, term 2 in the column of field 2
    AnyOne, // term 1 in every column, a hit counting for both terms
};

// Whether one row (cells[c] = grid column c, 1..n, titles alike) is kept by the search.
bool SearchKeepsRow(const CLedgerSearch& search, CSearchColumns columns, const QStringList& cells,
                    const QVector<CQueryColumn>& titles, const QString& field1,
                    const QString& field2);

// How a value is written into a condition on a field.
enum class CValueClass { Text, Date, Bare };
CValueClass ValueClassOf(db::FieldType type);
// " (field=value) " with the value as a literal of its class; a value that is not a number for a
// bare field, or not a date for a date field, is compared as text.
QString FieldCondition(const QString& field, const QString& value, CValueClass valueClass);

// Whether the SELECT a statement's rows come from joins tables with JOIN (its FROM list read on
// the statement's tree: a JOIN in a text, a name or a subquery does not count). Read as the
// operator's statement: past one of the old engine's bounds, a db::DbError.
bool HasJoin(const QString& statement);
// The search text an exact query on a joined statement becomes, and where it looks.
QString JoinSearchText(const QString& value1, const QString& andOr, const QString& value2,
                       CSearchColumns* columns);
// The statement restricted by a condition, put into the SELECT its rows come from as the
// statement's tree shows it: "WHERE (condition) AND (its own condition)" where that SELECT has a
// WHERE, " WHERE condition" right after its FROM list where it has none; the rest is kept as
// written. nullopt where the rows come from no one SELECT of a table (a UNION, a crosstab, a
// SELECT without FROM, a statement the grammar does not read): a condition spliced into one part
// of such a statement would restrict some rows and not others, so the exact query searches the
// rows instead, as on a join. Past one of the old engine's bounds, a db::DbError.
std::optional<QString> AddCondition(const QString& statement, const QString& condition);

struct CExactQuery
{
    QString field1;
    QString value1;
    CValueClass class1 = CValueClass::Text;
    QString andOr = QStringLiteral("AND");
    QString field2;
    QString value2;
    CValueClass class2 = CValueClass::Text;
};
// The condition of the two inputs; nullopt when both values are empty.
std::optional<QString> ExactCondition(const CExactQuery& query);

// --- write-back

// A grid row that differs from what the fill showed: the values read of the record it showed
// (the first field its key) and the cells to store: the non-empty cells of grid columns 2..n
// that are not what the fill showed, the first field and a column "图片" never (an emptied cell
// keeps its field's value).
struct CQueryRowEdit
{
    int row = 0; // grid row, 1 ..
    QVector<QVariant> shown;
    QVector<QPair<int, QString>> cells; // grid column, text
};

// Grid row `row` (its cells by grid column) as the operator left it, against the values the
// fill read of its record; none when it shows what the fill showed or its record has no key.
std::optional<CQueryRowEdit> QueryRowEdit(int row, const QStringList& cells,
                                          const QVector<QVariant>& shown,
                                          const QVector<CQueryColumn>& columns);

// What a write-back stored: each written row's record as it is stored now (grid row, values;
// a binary value as its length, as the grid read it).
struct CQueryWrite
{
    CReport report;
    QVector<QPair<int, QVector<QVariant>>> stored;
};

// The edited rows written back to the table of statement on session, each record read again by
// its key alone (never the statement), in one short transaction. Before a cell is stored its
// field is compared with what the grid read: a record another workstation deleted, or a field it
// changed, stops the write with nothing written (a CRefusal). A value the field refuses gives its
// messages and "<title> <text>失败" in the report, and the other cells are still stored. progress
// gets each grid row written. A statement that is not one table's rows is refused.
CQueryWrite WriteQueryRows(db::Connection& session, const QString& statement,
                           const QVector<CQueryColumn>& columns,
                           const QVector<CQueryRowEdit>& edits, const ProgressFn& progress = {});
// The same to the table whose records the rows are, as the rows' own translation told it
// (CStatementRun::writableTable; empty: refused).
CQueryWrite WriteTableRows(db::Connection& session, const QString& table,
                           const QVector<CQueryColumn>& columns,
                           const QVector<CQueryRowEdit>& edits, const ProgressFn& progress = {});

// Deletes the record of a grid row (the values the grid read of it) from the table of statement,
// read again by its key alone, in one short transaction. A record already deleted is refused in
// the report.
CReport DeleteQueryRow(db::Connection& session, const QString& statement,
                       const QVector<CQueryColumn>& columns, const QVector<QVariant>& shown);
// The same from the table whose records the rows are (see WriteTableRows).
CReport DeleteTableRow(db::Connection& session, const QString& table,
                       const QVector<CQueryColumn>& columns, const QVector<QVariant>& shown);
