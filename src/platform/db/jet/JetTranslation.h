#pragma once

#include "platform/db/jet/JetDateLiterals.h"
#include "platform/db/jet/JetEmitter.h"

#include "platform/db/Statement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Backend;
}

// What the files of the translation share.
namespace db::jet {

// JetClauseWriting.cpp
// The clauses of a query, in the order the statement writes them: the select list (with the
// table INTO names), FROM, WHERE, GROUP BY, HAVING, the later parts of a UNION, and the ORDER BY
// of the whole query.
enum class Clause { List, From, Where, Group, Having, Union, Order, End };

// A statement's text as the translation writes it, piece by piece: each word and node after the
// one before with the blank the statement has between them.
class ClauseText
{
public:
    explicit ClauseText(const JetEmitter& e) : m_e(e) {}

    // A word or sign (a clause's keyword, a comma, an alias) as the statement writes it.
    void word(int s);
    void words(int from, int to);
    // A part from its node, with its conversions.
    void node(int n);
    // Parts from their nodes, each after the comma before it.
    void list(const std::vector<int>& nodes);
    // A piece the translation writes itself in the place of the token s (with the blank before
    // it).
    void piece(int s, const QString& text);
    // Text of the translation's own, as it is.
    void text(const QString& t)
    {
        m_out += t;
        m_started = true;
        JetWork::holdTo(m_out.size());
    }
    bool empty() const { return m_out.isEmpty(); }
    QString take() { return std::move(m_out); }

private:
    void blank(int s);

    const JetEmitter& m_e;
    QString m_out;
    bool m_started = false;
};

// SELECT with its ALL, DISTINCT or DISTINCTROW and its TOP as the statement writes them; rows:
// whether the word of which rows it gives is written (DISTINCTROW over one table never is).
void writeSelectHead(ClauseText& out, const JetEmitter& e, const SelectClauses& c,
                     bool rows = true);

// What a statement that holds a query writes of it besides its clauses: rowFilter, a condition
// its WHERE takes as well (DISTINCTROW's); item, how each item of its first SELECT's list is
// written (its place in the list, its node), where not as the node it is.
struct QueryWriting
{
    QString rowFilter;
    std::function<void(ClauseText&, size_t, int)> item;
};

// The clauses [first, stop) of the query query whose first SELECT is c, each written from its
// node: its words as the statement writes them, its parts as their nodes, with the statement's
// blanks between them.
void writeClauses(ClauseText& out, const JetEmitter& e, int query, const SelectClauses& c,
                  Clause first, Clause stop, const QueryWriting& how);
QString writeClauses(const JetEmitter& e, int query, const SelectClauses& c, Clause first,
                     Clause stop, const QString& rowFilter = QString());
// The parts of a query and the words UNION between them, in the order they are written: each
// part a SELECT, or a query in parentheses (a part of its own); unite: a Union node, at its
// word UNION.
struct UnionPiece
{
    int at;
    int node;
    bool unite;
};
std::vector<UnionPiece> unionPieces(const JetEmitter& e, int query);
// The SELECTs of a query that stand at its own level: itself, or the parts of its UNION that are
// not in parentheses of their own, in their order.
std::vector<int> partsOf(const JetEmitter& e, int query);
// The keys of the ORDER BY of a UNION: after the part it follows, or after its last part in
// parentheses.
std::vector<int> unionOrderKeys(const JetEmitter& e, int query);

// JetTableTranslation.cpp
TranslatedStatement translateCreateTable(const JetEmitter& e);
TranslatedStatement translateAlterTable(const JetEmitter& e);

// JetSelectTranslation.cpp
// What DISTINCTROW over a join leaves of the SELECT c (of a query, or of the query an INSERT
// stores): whether its rows stay distinct, and the condition its WHERE takes to keep one row for
// each combination of the shown tables' rows (empty when every row stays). A SELECT that groups,
// reads a query in its FROM list or a table the catalogue does not know keeps the distinct rows.
struct DistinctRowReading
{
    bool distinct = true;
    QString filter;
};
DistinctRowReading readDistinctRow(const JetEmitter& e, const SelectClauses& c);

// JetGroupingCheck.cpp
// Whether the tokens [x.first, x.second) and [y.first, y.second) are written alike (names and
// words without regard to case).
bool writtenAlike(const JetEmitter& e, std::pair<int, int> x, std::pair<int, int> y);
// The tables the FROM list from reads itself: those it names outside its subqueries.
std::vector<const JetEmitter::ScopeTable*> tablesRead(const JetEmitter& e, int from);

// The column of one of tables a Column node names ("col" or "t.col").
struct ColumnRef
{
    const JetEmitter::ScopeTable* table = nullptr;
    const Target* column = nullptr;
};

std::optional<ColumnRef> columnRefOf(const JetEmitter& e,
                                     const std::vector<const JetEmitter::ScopeTable*>& tables,
                                     int column);
void checkGroupedSelects(const JetEmitter& e);
QString groupOrder(const JetEmitter& e, const std::vector<int>& groupKeys);

// A grouped SELECT shows its groups: every column it reads outside an aggregate is one of the
// grouped values or inside one of the grouped expressions, as the old engine held it, on both
// engines and before anything runs (the local file would show any row's value). keys: the
// grouped expressions (none when the whole table is one group).
class GroupingCheck
{
public:
    GroupingCheck(const JetEmitter& e, std::vector<const JetEmitter::ScopeTable*> tables,
                  std::vector<int> keys);

    // The expression n; aliases of the select list count as shown when allowAliases.
    void check(int n, bool allowAliases = false) const;

private:
    // Whether node n is written as one of the grouped expressions.
    bool isGrouped(int n) const;

    bool isGroupedColumn(const ColumnRef& c) const;

    const JetEmitter& m_e;
    std::vector<const JetEmitter::ScopeTable*> m_tables;
    std::vector<int> m_keys;
};

// JetCrosstabTranslation.cpp
TranslatedStatement translateCrosstab(JetEmitter& e);

// JetWriteTranslation.cpp
QString translateInsert(const JetEmitter& e, TranslatedStatement& st);
QString translateUpdate(const JetEmitter& e, TranslatedStatement& st);
QString translateDelete(const JetEmitter& e, TranslatedStatement& st);

// An UPDATE over joined tables, "UPDATE a INNER JOIN b ON c SET a.x = b.y WHERE w", as the old
// engine took it: nodes of the statement's tree.
struct JoinedUpdate
{
    int target = -1;                       // the Table written
    std::vector<int> tables;               // the Tables joined to it, in their order
    std::vector<int> conditions;           // their ON conditions
    std::vector<std::pair<int, int>> sets; // each column set and its value
    int where = -1;
};
// The update over joined tables the statement is; nullopt for another statement. A join the old
// engine could not write through (another kind than INNER, no ON condition, a query or tables in
// parentheses where the joined table's name stands) is refused with its description, as is such
// an update the grammar could not read for want of a SET or a table's name.
std::optional<JoinedUpdate> joinedUpdate(const JetSyntaxTree& tree,
                                         const std::vector<Token>& tokens);
// Its tables, in the emitter's scope first, as the tree names them (a table in parentheses too).
void scopeJoinedUpdate(JetEmitter& e, const JoinedUpdate& update);
// "UPDATE a SET x = b.y FROM b WHERE (c) AND (w)", as both engines take it.
QString translateJoinedUpdate(const JetEmitter& e, TranslatedStatement& st,
                              const JoinedUpdate& update);

} // namespace db::jet
