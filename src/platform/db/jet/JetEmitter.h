#pragma once

#include "platform/db/jet/JetEngineSql.h"
#include "platform/db/jet/JetTokens.h"
#include "platform/db/jet/JetTypes.h"
#include "platform/db/jet/JetWork.h"

#include "platform/db/FieldInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Backend;
struct JetFunction;
}

namespace db::jet {

// --- values written by INSERT and UPDATE

// A column that a statement writes, as the recordset sees it; known = false for a type the
// value layer does not read (the engine then stores what it gets).
struct Target
{
    FieldInfo field;
    bool known = false;
};

// Writes a statement in the engine's dialect from its tree, node by node: each node's own words
// and signs as the statement writes them, its children as the nodes they are, with the
// statement's blanks between them. Places are the indices of the significant (non-blank)
// tokens. A statement the grammar did not read whole is written over its tokens (emitRange).
class JetEmitter final : public JetTypeSource
{
public:
    // A table named in the statement (after FROM, JOIN, UPDATE, INTO) with its columns.
    struct ScopeTable
    {
        QString name;
        QString resolved; // as the catalogue spells it; empty when unknown
        QString alias;
        int at = 0;
        int depth = 0;
        QVector<Target> columns;
    };

    const ScopeTable* scopeTableAt(int s) const;

    // The catalogue's spelling of a table of the statement.
    QString resolvedTable(const QString& name) const;

    // The catalogue's answers, read once for the statement: a table's columns (none for a table
    // it has not), and the table a name stands for as the catalogue spells it (names match
    // whatever their letter case) with its columns, empty when there is no such table.
    const QVector<Target>& columnsOf(const QString& table) const;
    QString resolve(const QString& name, QVector<Target>& targets) const;

    JetEmitter(const JetEmitter&) = delete;
    JetEmitter& operator=(const JetEmitter&) = delete;
    // The statement's tokens and its tree over them (tree.significant: the places of its
    // significant tokens among them).
    JetEmitter(Backend& backend, std::vector<Token> tokens, JetSyntaxTree tree);

    int count() const { return int(m_sig.size()); }
    const Token& at(int s) const
    {
        JetWork::add();
        return m_tokens[m_sig[s]];
    }
    bool wordAt(int s, QStringView w) const { return s < count() && isWord(at(s), w); }
    // The query at s: in the parentheses that open there (a subquery, or a query in parentheses
    // of its own), or the Select whose word SELECT stands there; -1 for none.
    int queryAt(int s) const
    {
        return s >= 0 && size_t(s) < m_queryAt.size() ? m_queryAt[size_t(s)] : -1;
    }
    // Whether the Select select was written SELECT DISTINCTROW over more than one table: one
    // row for each combination of the shown tables' rows (over one table every row is a row of
    // its own, and the word is left out).
    bool distinctRowOverJoin(int select) const;
    // A query in parentheses (a subquery, a derived table) as the engine reads it, without its
    // parentheses. A derived table with a computed column is computed once: the engine would
    // merge it into the query around it and write the computation again at every use of that
    // column, which multiplies with every level of such tables inside each other.
    QString subqueryText(int query) const;
    // Whether the word at s is written as nothing (DISTINCTROW over one table).
    bool leftOut(int s) const { return m_leftOut[size_t(s)] != 0; }
    // Whether the statement has a blank before its significant token s: a piece written from
    // there keeps it.
    bool blankBefore(int s) const { return s > 0 && m_sig[size_t(s)] > m_sig[size_t(s - 1)] + 1; }
    // The Select whose word SELECT stands at s, where it is a later part of a UNION (not in
    // parentheses of its own); -1 otherwise.
    int laterUnionPartAt(int s) const;

    // Finds the tables of the statement, so that names can be read as the columns they are.
    void findScope();
    // Those of a statement the grammar did not read whole, by the words they follow: what it
    // read of the statement is still converted.
    void findUnreadScope();
    // Types the statement's tree, once the tables it names are known.
    void typeTree();

    // The column a name at s stands for ("col" or "t.col"); extent: its tokens.
    const Target* columnAt(int s, int to, int& extent) const;

    // The column a Column node names, by its name and the table it is qualified with.
    const Target* columnOf(const JetNode& column) const;

    std::optional<FieldType> columnType(const JetNode& column) const override;

    // A token of the statement as the engine reads it; a "?" is written as its bound value's
    // numbered mark.
    QString emitToken(const Token& t) const;
    // A date written between # signs, as the engine writes it; the statement's error for one
    // that is no date.
    QString emitDate(const QString& written) const;
    // True and False as the old engine stored them.
    static QString truthLiteral(bool value);
    // A value written in the statement (a Number, Text, Date, Null or Truth node), from the
    // value its node holds, converted as the leaf conversions decided.
    QString emitValue(int n) const;
    // Whether a node of this kind is a value written in the statement that emitValue writes.
    static bool isWrittenValue(JetNode::Kind kind);

    // The number of the value bound to the "?" token t of the statement (from 1): its place among
    // the statement's "?" tokens as written, wherever and however often the translation writes
    // it.
    int markNumber(const Token& t) const;

    // "t" of "t.col": a table's own name as the catalogue spells it, an alias as written.
    QString emitQualifier(int s) const;

    // LIKE at s with its pattern; next: the token after what was used.
    QString emitLike(int s, int to, int& next, bool negated) const;

    // The end of the operand starting at from, in a statement the grammar did not read: the
    // first token at its own depth that closes it (a logical word, a clause word, a comma or a
    // closing bracket).
    int operandEnd(int from, int to) const;

    // The significant token at s (and the ones it takes with it, up to next).
    QString emitAt(int s, int to, int& next) const;

    // Appends what was written of a token or a node to out. The old dialect has no comments, so
    // "--" and "/*" are two tokens written together (a minus before a negative number, a
    // division before a star): written apart they keep their meaning, written together the
    // engine would read the rest as a comment, and a statement could hide another behind it.
    // Likewise a word against a text (E'…', U&'…') would make the engine read the text with
    // escapes the old dialect never had, and a name against the server's numbered mark ($1) would
    // take the mark into the name, a word or number after a mark ($1AND, ?1 2) into the mark.
    // Each piece starts and ends outside any text or name.
    static void append(QString& out, const QString& piece);
    // The same for a piece written here from the statement's tokens (not a node's text written
    // before): its characters count as work.
    static void appendOwn(QString& out, const QString& piece)
    {
        JetWork::add(piece.size());
        append(out, piece);
    }

    // Significant tokens [from, to), with the blanks between them, of a statement the grammar
    // did not read whole (what it read of it, its nodes, written as they are). NULL comes first
    // in an ascending order and last in a descending one, as the old engine sorted. Within: the
    // node whose own tokens these are, written without its conversions (they are being written).
    QString emitRange(int from, int to, int within = -1) const;


    // --- the operators whose meaning differs between the dialects

    // An operator at op with its operands [from, op) and (op, to): the binary node of the tree
    // read from them.
    struct Operation
    {
        int from;
        int op;
        int to;
        int node;
        enum Kind {
            Power,
            Quotient, // "/" whose divisor may be 0, on an engine that answers NULL for it
            IntDiv,
            Mod,
            Join,
            TextPlus,
            DatePlus,
            DateMinus,
            DaysPlusDate,
            DatePlusTime,
            Plus,
            Minus,
            Xor,
            Eqv,
            Imp
        } kind;
    };

    // The operation a binary operator of the tree makes, from its operator and its operands'
    // types; nothing where the engines compute it as the old one did.
    std::optional<Operation::Kind> operationKind(const JetNode& node) const;

    // Whether the division of a Binary "/" node is written by the engine's quotient function:
    // where the engine's own "/" answers NULL for a divisor 0 and this one may be 0.
    bool checkedQuotient(const JetNode& node) const;

    // The operators of the statement's tree whose meaning differs.
    void findOperations();


    // An operand (a node of the tree) as emitted, a date made the old engine's text of it.
    QString asText(int node, const QString& emitted) const;

    QString emitOperation(const Operation& op) const;

    // --- values and conditions where the engines differ from the old dialect: a comparison
    // used as a value is -1 or 0, a value used as a condition is true unless 0 or NULL, texts
    // compare without regard to case.
    struct Wrap
    {
        enum Kind {
            Caseless,
            Truth,
            Condition,
            TextNz,
            TableOrder,
            DateText,   // a date where a text is taken
            ValueText,  // a number or truth value where a text is taken
            TextDate,   // a text compared with a date
            DateOnly,   // Int or Fix of a date
            UnionText,  // a number or date in a column of a UNION that others fill with text
            TextNumber, // a text an arithmetic operator takes
            SwitchCase, // Switch(condition, value, ...) or IIf as a CASE: only the value taken is
                        // computed
            ChooseCase, // Choose(index, value, ...) likewise
            NzOfNull,   // Nz(value, other) of which one is Null as written: the other one
            NullValue,  // a comparison with Null as written: Null
            Heading,    // an expression of a select list without a name of its own
            DayNumber,  // a date where a number is taken
            Quantified, // a comparison with ALL, ANY or SOME rows of a subquery (op: its operator)
            CaselessText,  // a text written in the statement, compared with others written there
            SingleRow,     // a subquery taken as a value: more than one row is refused
            PairedBetween, // a text Between a date and a text: each bound compared in its type
            OuterGroupKey, // an expression its query groups by, read by a subquery of it
        } kind;
        int node;       // the node of the tree it wraps
        int other = -1; // a Quantified's operator token
    };

    // --- where a value stands and where a condition, read from the statement's tree

    const JetNode& node(int n) const;
    // Whether node n holds an aggregate of its query's rows (not one of a subquery's).
    bool holdsAggregate(int n) const;

    // The node that takes node n, in parentheses or not (-1 for none); place: the place among
    // its children of n or of the parentheses around it.
    int takerOf(int n, size_t* place = nullptr) const;

    // The operator of a Unary or Binary node as the function table declares it; nullptr for
    // another node.
    const JetFunction* operatorOf(int n) const;

    // Whether the expression of node n is a condition by its own form: a comparison, LIKE, IN,
    // BETWEEN, IS, EXISTS or a combination by AND, OR, NOT (not one in parentheses).
    bool isConditionNode(int n) const;

    // Whether node n is a column of truth values.
    bool isBooleanColumn(int n) const;

    // A wrap of node n decided by the construct that starts at token at.
    void decide(int at, Wrap::Kind kind, int n, int other = -1);

    // A wrap of node n, within those decided before it.
    void addWrap(Wrap::Kind kind, int n) { m_nodeWraps[size_t(n)].push_back({kind, n}); }

    // A condition stands at node n: within its parentheses, behind NOT and on each side of AND,
    // OR and XOR, a value is made a condition.
    void markCondition(int n, int at);

    // A value stands at node n: a condition there, in parentheses or not, becomes -1 or 0.
    void markValue(int n, int at);

    // A call's arguments as the function takes them, and its value as the old engine gave it.
    void findCallWraps(int n);

    void findWraps();

    // The values INSERT n writes, each into its column: a condition is -1 or 0 there, but in a
    // column of truth values (the items of its SELECT that go there are marked in
    // intoTruthColumn, so that they stay conditions).
    void findInsertedValues(int n, std::vector<bool>& intoTruthColumn);

    // The parts of INSERT n of the tree over its table's targets: the columns it writes (nullptr
    // for a name the table has not): those it names, else the table's in order, the automatic
    // key left out unless its rows give a value for every column; its rows of values; the SELECT
    // whose items give them (the first part of a UNION) and its items.
    struct InsertedParts
    {
        QVector<const Target*> columns;
        bool named = false;   // the statement names its columns
        int afterColumns = 0; // the token after the table and the columns it names
        std::vector<int> rows;
        int select = -1;
        std::vector<int> items;
    };
    InsertedParts insertedParts(int n, const QVector<Target>& targets) const;

    // Values converted by type as the old engine compared them: a text compared with a date is
    // read as a date, and LIKE tests the text of what it is given.
    void findConversions();

    // A text an arithmetic operator takes is read as a number, as the old engine read it (a
    // text that is none is the statement's error): the engines would read it each their own way.
    void findNumberReads();

    // The select lists of a UNION: a column the others fill with text is text in every one,
    // numbers and dates as the old engine wrote them.
    void findUnionTexts();

    // A text written as a column of a select list (a derived table's constant, a UNION's part) is
    // a text of the old engine's, compared, grouped and sorted without regard to case wherever
    // the rows it makes are read, as the columns of the tables are.
    void findCaselessItems();

    // The expressions a grouped query groups by (other than its columns) where a subquery of it
    // reads them: the group's value of the expression.
    void findOuterGroupKeys();

    // Each node's wraps in the order they wrap it (outermost first), and the nodes with
    // something to write (a wrap or an operation) by their first token.
    void attach();

    // The widest node but within that starts at s, ends within the range and has something to
    // write (a wrap or an operation); -1 if none.
    int nodeToWrite(int s, int to, int within) const;

    // Node n with its wraps from the k-th on, its operation within them (a node that stands in
    // for what is computed elsewhere as its text).
    QString emitNode(int n, size_t k = 0) const
    {
        QString written = writeNode(n, k);
        JetWork::holdTo(written.size());
        return written;
    }
    // Node n written as text while the expression around it is written: a crosstab computes its
    // aggregates apart from the expression that takes them.
    void standIn(int n, const QString& text) { m_standIns.insert(n, text); }
    void clearStandIns() { m_standIns.clear(); }

    // (What emitNode writes, before it is held to the bound.)
    QString writeNode(int n, size_t k) const;

    // Node n as the tree holds it, over its tokens [from, to): each child written as the node it
    // is (its own conversions with it), and between them the node's own tokens (its operator,
    // its words, parentheses and commas; LIKE with its pattern as the pattern's node decided). A
    // query inside an expression is handed to the translation of queries.
    QString emitOwn(int n, int from, int to) const;
    QString emitOwn(int n) const { return emitOwn(n, node(n).first, node(n).last + 1); }
    // A Subquery node: the query in its parentheses handed to the translation of queries.
    QString emitSubquery(int n) const;
    // Whether query is a derived table with a computed column (see subqueryText).
    bool copiedWhenMerged(int query) const;
    // Whether node n is written from the tree by emitOwn: an expression, a table of a FROM list
    // (a derived table with the query it holds) or a join of them.
    bool writtenFromTree(int n) const;

    // --- the headings of a SELECT's columns, as the old engine gave them: an alias as written
    // (the server would fold one written without brackets to small letters), a column's name
    // ("表.字段" where two tables show one name), an aggregate's of one column (SumOf库存数), and
    // Expr1000, Expr1001, ... for the other expressions of a list, in their order.

    static bool isReservedWord(const Token& t);

    void addAlias(const QString& name);

    // Each select list of a query: its aliases, and a heading for each expression without one.
    void findHeadings();

    // The select list of the Select node n, as the grammar read it.
    void headSelect(int n);
    // A column's name in a heading: as the catalogue spells it, else as written.
    QString columnHeading(const JetNode& x) const;

    // The names of the select lists' items that stand for an earlier item's alias of their
    // list and name no column of the tables: the old engine read them as that item's
    // expression (and its type).
    void findAliasUses();
    int aliasedAt(int s) const override { return m_aliasUses.value(s, -1); }


    // The node of the select item whose expression starts at token s; -1 for none.
    int itemNodeAt(int s) const
    {
        return s >= 0 && size_t(s) < m_itemAt.size() ? m_itemAt[size_t(s)] : -1;
    }

    // The alias written after the select item n: AS and a name, or a name alone; empty for none.
    QString itemAlias(int n) const;

    // The heading of each of a select list's items as a name of the engine (empty for "*" and
    // "t.*"), to read its column from the rows the list makes.
    QStringList headingsOf(const std::vector<int>& items) const;

    // The keys of an ORDER BY over the rows of a select list's items: a key written as one of
    // the items reads that item's column.
    QStringList orderKeys(const std::vector<int>& keys, const std::vector<int>& items) const;

    // A name the statement's select lists give a column, as they spell it; empty for another.
    QString aliasAt(int s) const;

    QString nameAt(int s) const;

    // Index of the matching ")" for the "(" at s.
    int matching(int s) const;
    // The same, -1 where the statement does not close it.
    int closingOf(int s) const
    {
        return s >= 0 && size_t(s) < m_closing.size() ? m_closing[size_t(s)] : -1;
    }

    // Asked for facts of the database alone (a table's columns, the tables' names, a table's
    // insertion key) and whether an operator's session runs the statement; every spelling the
    // translation writes is m_sql's.
    Backend& m_backend;
    const JetEngineSql& m_sql; // the engine's spellings
    std::vector<Token> m_tokens;
    std::vector<int> m_sig;
    std::vector<int> m_closing; // by significant token: the ")" that closes a "(" there, or -1
    std::vector<int> m_marks;   // by token: the number of a "?"'s bound value, 0 for another
    std::vector<ScopeTable> m_scope;
    std::vector<int> m_aliasAfter;
    std::vector<Operation> m_operations;
    // The wraps decided by the tree's constructs, with the token each construct starts at.
    struct Decided
    {
        int at;
        Wrap wrap;
    };
    std::vector<Decided> m_decided;
    // A leaf of the tree written otherwise where it stands, by the token it is written at: a
    // Null or a truth value an operator takes, a number compared with a text, a comparison of a
    // text or truth column with what is written beside it, Round of an amount, a LIKE's pattern.
    struct Leaf
    {
        enum Kind : std::uint8_t {
            AsIs,
            NumberNull,      // a Null an arithmetic operator takes: a number's
            TruthNumber,     // a truth column an operator takes or compares with a number
            NumberText,      // a number compared with a text: its text
            TextComparison,  // text column, comparison, number (node: the comparison)
            TruthComparison, // truth column, comparison, True/False/-1/0 (node: the comparison)
            TextList,        // text column [NOT] IN (numbers and texts) (node: the list)
            RoundCurrency,   // Round of an amount (at the function's name)
            LikePattern,     // LIKE and its pattern (at LIKE; node: the Like)
        } kind = AsIs;
        int node = -1; // (of a value written in the statement, its node)
    };
    std::vector<Leaf> m_leaves;
    // Fills m_leaves from the typed tree, in one walk over its nodes.
    void findLeafConversions();
    Leaf leafAt(int s) const { return size_t(s) < m_leaves.size() ? m_leaves[size_t(s)] : Leaf(); }
    // The comparison or list a Leaf at a column writes after the column's name.
    QString leafComparison(const Leaf& leaf) const;
    bool m_byOperator = false;          // an operator's statement, or one on a reader
    bool m_readWhole = false;           // the grammar read the statement whole
    QHash<int, QString> m_headings;     // by the first token of the expression they head
    QHash<QString, QString> m_aliases;  // the select lists' column names, by their small letters
    // By token: an earlier item's alias used in a later item of its list: that item's node.
    QHash<int, int> m_aliasUses;
    QHash<int, QString> m_standIns;             // by node: standIn
    std::vector<std::vector<Wrap>> m_nodeWraps; // by node: its wraps, outermost first
    std::vector<int> m_nodeOperation;          // by node: its operation, -1 for none
    std::vector<std::vector<int>> m_nodesAt;   // by token: the nodes to write starting there
    std::vector<int> m_itemAt; // by token: the select item's node that starts there, or -1
    std::vector<int> m_queryAt; // by token: queryAt
    std::vector<char> m_orderLists; // by token: where ORDER of an ORDER BY list stands
    std::vector<char> m_leftOut;    // by token: a word written as nothing (DISTINCTROW)
    // By token: an ORDER BY key (with its ASC or DESC) that ends before it, and where its list's
    // ORDER stands (-1 for none).
    struct OrderKeyEnd
    {
        int orderAt = -1;
        bool descending = false;
    };
    std::vector<OrderKeyEnd> m_orderKeyEnds;
    // Fills m_queryAt and the ORDER BY lists from the tree.
    void findQueries();
    JetTypes m_types{*this};
    mutable QHash<QString, QVector<Target>> m_catalogueColumns;
    mutable std::optional<QStringList> m_catalogueTables;
};

// The emitter's own helpers.
QVector<Target> targetsOf(Backend& backend, const QString& table);
const Target* findTarget(const QVector<Target>& targets, const QString& name);

// A SELECT's clauses as its node holds them, with the places of their words among the
// statement's significant tokens (-1 for a clause it has not; a clause runs from its word to
// its end).
struct SelectClauses
{
    int select = -1;
    int selectAt = -1;        // the word SELECT
    std::vector<int> items;   // the select list's expressions
    int into = -1;            // the table INTO names
    int listStart = -1;       // the first item's first token
    int from = -1;            // the FROM list: a Table, or a Join of its tables
    int fromAt = -1;          // FROM
    int fromEnd = -1;
    int table = -1;           // the token after FROM, where it is a name
    bool oneTable = false;    // FROM name [[AS] alias]: one table by its own name
    QString alias;            // (of that table)
    int where = -1;
    int whereAt = -1;
    int whereEnd = -1;
    std::vector<int> groupKeys;
    int groupAt = -1;         // GROUP of GROUP BY
    int groupEnd = -1;
    int having = -1;
    int havingAt = -1;
    int havingEnd = -1;
    std::vector<int> orderKeys;
    int orderAt = -1;         // ORDER of ORDER BY
    int orderEnd = -1;        // after the last key and its ASC or DESC
    int end = -1;             // after the SELECT (within the parentheses written around it)
    bool aggregate = false;   // an aggregate outside its subqueries: the SELECT is one group

    bool groups() const { return !groupKeys.empty() || having >= 0 || aggregate; }
};
SelectClauses selectClauses(const JetEmitter& e, int select);
// The first SELECT of a query: itself, or the first part of a UNION.
int firstSelectOf(const JetEmitter& e, int query);

// The query node query (a Select, or a Union of them), as the emitter hands a nested one on
// too: the whole statement, a query in parentheses (subquery), or a later part of a UNION with a
// DISTINCTROW of its own (partOfUnion: without the ORDER BY that orders the whole union).
TranslatedStatement translateSelect(const JetEmitter& e, bool withKey, int query, bool subquery,
                                    bool partOfUnion = false);
// The table a SELECT ... INTO makes, as the statement names it; empty for none.
QString intoTableOf(const JetEmitter& e, const SelectClauses& c);

} // namespace db::jet
