#pragma once

#include "platform/db/Backend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {

struct PgTreeValue;

// The server's numbers of what an operator's statement may use, read once per session: the types
// its values may have, the functions known to run in linear time with bounded output (the
// engine's that compute and the program's own), the operators among them, the functions whose
// second argument is a pattern, and the types of the server's catalogue.
struct PgIdentities
{
    // What a pattern function's pattern is.
    enum class Pattern : char { Like = 'l', Expression = 'r', Format = 'f' };

    QSet<quint32> types;
    QHash<quint32, QString> catalogueTypes;
    QSet<quint32> functions;
    QHash<quint32, Pattern> patterns;
    QSet<quint32> escapes; // like_escape, which only marks a LIKE pattern's escape
    QHash<quint32, quint32> operators; // each with its function
    // The program's functions that make a text of up to a value's bound from a count (String,
    // Space) or by replacing (Replace), and the types that hold texts or bytes.
    QSet<quint32> makers;
    QSet<quint32> textTypes;

    // The statement that reads them (one row, one JSON value), and what it reads.
    static QString query();
    static PgIdentities fromJson(const QByteArray& json);
};

// What an operator's statement may call and read on the server: the same kinds of functions as
// on the local file (text, numbers, dates, aggregates, windows, generated rows) and the
// program's own, and the program's tables alone. Judged on what the server resolved, not on the
// spelling alone: the plan it would run (EXPLAIN (VERBOSE, FORMAT JSON)) writes every call as
// [schema.]name( in its expressions, qualified where the search path would not find that very
// function, and every table it scans with its schema; the statement's own text answers for the
// few expressions a plan does not show.
//
// Some of the engine's functions make a value of any size (repeat, lpad, string_agg,
// array_agg, ...) or search without seeing a cancel (strpos, position, replace, ...): an
// operator may not write them (the program's own functions give the old dialect's String,
// Space, InStr, Replace and "&" bounded), while a plan may show them inside the program's own
// functions that the server expanded. A LIKE's pattern, matched without a cancel either, is a
// text written in the statement of at most kPatternChars characters.
class PgReaderCalls
{
public:
    // ownFunctions: the names of the functions in the program's schema (its own and those of
    // the text type it installs there). serverFunctions: the names of every function the server
    // has (empty: any name is taken as one); a name it does not have is left for the server to
    // report. tablesSchema: the schema of the program's tables, the only one a plan may scan.
    PgReaderCalls(QSet<QString> ownFunctions, QSet<QString> serverFunctions = {},
                  QString tablesSchema = {});

    // The longest LIKE pattern an operator's statement may have, in characters.
    static constexpr int kPatternChars = kReaderPatternChars; // (Backend.h)
    // The largest plan the workstation reads, in bytes.
    static constexpr int kPlanBytes = 4 * 1024 * 1024;

    // The first function the plan calls that an operator may not call, as the plan names it;
    // empty when it calls none. A plan that cannot be read names "EXPLAIN".
    QString refusedIn(const QByteArray& planJson) const;

    // What one statement's plan holds on the server, all its parts together (its derived
    // tables, the parts of its unions, its subqueries): the tables it scans, and its nodes that
    // keep rows in memory until the statement ends (a sort, a materialisation, a window, the
    // rows of a set-returning function, a bitmap of rows, an aggregate over sorted or distinct
    // values, each up to work_mem; a hash twice that), counted in work_mem.
    struct PlanShape
    {
        int tables = 0;
        int memoryNodes = 0;
    };
    // The most tables one statement scans, all its parts together.
    static constexpr int kTables = 32;
    // The most memory the nodes of one statement hold together on the server: sixteen of the
    // reader role's work_mem (16 MB) run as they always did; a plan of more runs with less to
    // each node, down to the least below. With a row's made texts (kRowBytes, held a few times
    // over) the reader's process stays well below a gigabyte.
    static constexpr qint64 kStatementMemoryBytes = qint64(256) * 1024 * 1024;
    // The least a node is given: the server's own default work_mem of old, with which a sort
    // still runs in reasonable time. A plan of more nodes than the bound holds at this is
    // refused (MemoryNode::TooMany).
    static constexpr qint64 kLeastNodeMemoryBytes = qint64(1024) * 1024;
    // The work_mem (kB) each node of a plan of memoryNodes may have so that they fit within
    // kStatementMemoryBytes together: roleKb (the session's own) where it fits, else less; 0
    // when they do not fit even at kLeastNodeMemoryBytes.
    static qint64 nodeMemoryKb(int memoryNodes, qint64 roleKb);

    // Why the plan may not run, as the first line of the statement's failure: a function it
    // calls, a relation outside the program's tables that it reads, a LIKE pattern that is no
    // short text, a node that holds its input in the server's memory whatever its size (see
    // MemoryNode), more tables than kTables, more memory nodes than kStatementMemoryBytes
    // holds. Empty when it may run; shape (when given) is what the plan holds.
    QString refusalIn(const QByteArray& planJson, PlanShape* shape = nullptr) const;
    // The refusal of a statement that scans more than kTables tables.
    static QString tablesRefusal();

    // The nodes of a plan that hold what they read in the server's memory, never in temporary
    // files, so that neither work_mem nor temp_file_limit ends them: the planner picks them by
    // its guess of a computed value's size (a few bytes for a text made of any length).
    // - a hashed subquery (x IN / NOT IN (SELECT ...) hashed): the hash holds every value the
    //   subquery gives; taken when each is a column of a table the subquery scans, or a
    //   constant (as many as that table's values, of their declared size), refused when any is
    //   computed;
    // - a recursive union (WITH RECURSIVE), which the old engine had not: refused outright;
    // - a hashed INTERSECT or EXCEPT and a hash join: the reader's session is set never to pick
    //   them (a hash join's one batch grows without end when its rows share a key); refused
    //   should the planner pick them all the same;
    // - and nodes that keep to work_mem, but so many of them that together they pass
    //   kStatementMemoryBytes even at the least each (TooMany).
    enum class MemoryNode { HashedSubquery, RecursiveUnion, HashedSetOperation, HashJoin, TooMany };
    static QString memoryNodeRefusal(MemoryNode node);
    // The planner's settings of a reader's session (SET commands) that keep the nodes above
    // out of its plans, and the work of one statement in one process of the server.
    static QString plannerSettings();

    // The same judged on the statement's text (in the server's dialect): the first function
    // named before a parenthesis that an operator may not call (of those the server has: any
    // other name is the server's to report), one he may not write (see above), or one that runs
    // a statement of its own named anywhere (runsStatementText). The plan does not show every
    // expression it computes (those of LIMIT and OFFSET, of VALUES lists, of window frames), so the
    // text is read as well; a name the plan resolves elsewhere than its spelling says is the plan's
    // to judge.
    QString refusedInStatement(const QString& sql) const;

    // A function named in the statement that runs a statement of its own from a text: the
    // server may run such a function while it plans (it is stable), before a plan can be read,
    // so it is refused by its name, in any spelling. Empty when none is named.
    static QString runsStatementText(const QString& sql);

    // The calls an expression makes, "name" or "schema.name" in lower case, in the order
    // written; texts, quoted names and comments skipped as the server reads them.
    static QStringList callsIn(const QString& expression);

    // The first relation of the server's own the statement names (a name beginning pg_, or
    // one of the schemas pg_catalog, information_schema), as written; empty when none. The
    // plan tells what a statement reads; this names it where the statement cannot be planned
    // at all (the program orders a statement's rows by the insertion key of its tables, which
    // the server's have not).
    static QString catalogueNamedIn(const QString& sql);
    // The refusal of a relation outside the program's tables, as the local file words it.
    static QString relationRefusal(const QString& relation);

    // What is wrong with the first LIKE pattern of a plan's expression that is not a text of at
    // most kPatternChars characters (the refusal's text); empty when there is none.
    static QString patternRefusalIn(const QString& expression);

    // The first thing an operator's statement uses that he may not, judged on the tree the
    // server parsed it into by the identity of each function, operator and type, whatever the
    // statement spelled (an operator, a function, a cast): functions and operators outside
    // identities, values of other types (the catalogue's among them), array constructors, and
    // patterns that are no short text written in the statement.
    struct TreeFinding
    {
        enum class Kind { None, Function, Operator, Type, Said };
        Kind kind = Kind::None;
        quint32 oid = 0;
        QString said; // Said: the refusal's text
    };
    TreeFinding refusalInTree(const PgTreeValue& tree) const;
    // The most bytes the values one row of the tree makes may hold together: every text it
    // computes is held until the row is done, each as long as its arguments together (a
    // column's as its declared size, or a whole value's), a text made from a count as long as
    // the count says (a whole value's when the statement does not write it).
    // columnBytes: the most bytes a value of a table's column holds (by the table's number and
    // the column's), 0 when not known: a column of a text type without a length, as the
    // program's are, is then as long as its declared size, else as a whole value.
    using ColumnBytes = std::function<qint64(quint32 table, int column)>;
    qint64 rowBytesInTree(const PgTreeValue& tree, const ColumnBytes& columnBytes = {}) const;
    // The most a row of an operator's statement may make so, and its refusal: the server holds
    // a row's made texts several times over (as computed, in the row it forms, in the message
    // it sends, and in a sort or a plan's constants), and the workstation the row as read and
    // its texts, so that a statement's memory stays within a small multiple of the result's
    // bound on both sides; the old engine's rows were far smaller still.
    static constexpr qint64 kRowBytes = qint64(128) * 1024 * 1024;
    static QString rowRefusal();
    // The relations the tree reads (by the server's numbers), in the order it names them.
    static QList<quint32> relationsInTree(const PgTreeValue& tree);
    // The refusal of a finding, what it names called by its name on the server.
    static QString treeRefusal(const TreeFinding& finding, const QString& name);
    // The refusals of a type, of a construct (ARRAY, XML, ...) and of a pattern that is no short
    // text written in the statement (tooLong: one that is, but too long).
    static QString typeRefusal(const QString& type);
    static QString constructRefusal(const QString& construct);
    static QString patternRefusal(PgIdentities::Pattern kind, bool tooLong);
    // The longest expression a LIKE pattern becomes (its sets, digits and escapes spelled out).
    static constexpr int kPatternExpressionChars = 6 * kPatternChars;
    void setIdentities(PgIdentities identities);
    bool hasIdentities() const { return m_identities.has_value(); }

private:
    struct Finding;
    bool allowed(const QString& call) const;
    bool writable(const QString& call) const;
    bool known(const QString& call) const;
    // Walks the plan: the calls of every expression, the function of every function scan, the
    // relation of every scan.
    void check(const QJsonValue& value, const QString& key, Finding* found) const;
    Finding walk(const QByteArray& planJson) const;

    QSet<QString> m_own;
    QSet<QString> m_server;
    QString m_tables;
    std::optional<PgIdentities> m_identities;
};

} // namespace db
