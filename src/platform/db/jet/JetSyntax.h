#pragma once

#include "platform/db/Statement.h"

#include <cstdint>
#include <vector>

namespace db {

struct JetFunction;

// The operator of a Unary or Binary node.
enum class JetOperator : std::uint8_t {
    None,
    // arithmetic: ^ * / \ Mod + -
    Power,
    Times,
    Divide,
    IntDivide,
    Mod,
    Plus,
    Minus,
    Concat,     // &
    PipeConcat, // ||: the engines' own joining, left to them
    // comparisons: = <> (or !=) < <= > >=
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    DoubleEq, // ==: the engines' own, no comparison of the old dialect's
    // conditions
    Not,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
    // signs
    Negate,
    Identity,
};

// Whether the operator compares its two values (= <> < <= > >=).
inline bool isComparisonOperator(JetOperator op)
{
    return op >= JetOperator::Eq && op <= JetOperator::Ge;
}

// A statement of the old dialect as a tree. The nodes live in one vector and name their
// children by index, so that neither building nor dropping a deep tree recurses; every node
// knows the range of the statement's significant tokens it was read from.
struct JetNode
{
    enum class Kind {
        // values
        Number,
        Text,
        Date,
        Null,
        Truth,      // True, False
        Parameter,  // ?
        Column,     // a name, a table's name and a name, or "*"
        Call,       // a function and its arguments; Count(*) has the star as its argument
        Unary,      // -, +, Not: op is the operator's token
        Binary,     // ^ * / \ Mod + - & comparisons And Or Xor Eqv Imp
        Like,       // [Not] Like pattern [Escape text]
        IsNull,     // Is [Not] Null
        InList,     // [Not] In (values)
        InQuery,    // [Not] In (subquery)
        Between,    // [Not] Between low And high
        Quantified, // comparison All/Any/Some (subquery)
        Exists,     // Exists (subquery)
        Subquery,   // (select) as a value
        Case,       // Case When … Then … Else … End
        Group,      // ( expression ) as written
        Row,        // ( values ) an INSERT's VALUES gives
        // clauses and statements
        Select,
        Union,
        Crosstab,
        Insert,
        Update,
        Delete,
        Table, // a table or a derived table with its alias
        Join,  // left Join right On condition
    };
    // Where an expression stands in the clause or statement that holds it.
    enum class Role : std::uint8_t {
        None,
        Item,      // an item of a select list
        Where,     // the condition of WHERE
        GroupKey,  // a key of GROUP BY
        Having,    // the condition of HAVING
        OrderKey,  // a key of ORDER BY
        On,        // the condition of a join
        When,      // a WHEN of a CASE
        SetTarget, // the column an UPDATE's SET writes
        SetValue,  // the value it writes there
        Into,      // the table SELECT ... INTO writes its rows into
        Deleted,   // "t.*" or "t.a" before DELETE's FROM: the table whose rows it deletes
    };
    // Which rows a Select gives, as its list was written: SELECT [ALL], DISTINCT, DISTINCTROW.
    enum class Rows : std::uint8_t { All, Distinct, DistinctRow };
    Kind kind;
    int first = 0; // significant tokens [first, last]
    int last = 0;
    // The operator's token, for Unary and Binary and the clauses with a word; of a Select, its
    // ALL, DISTINCT or DISTINCTROW (-1 where none is written), the word SELECT before it.
    int op = -1;
    bool negated = false;
    std::vector<int> children;
    Role role = Role::None;
    Rows rows = Rows::All;
    // The node's value, as the parser read it:
    // - text: of a Number as written; of a Text its characters (quotes undone); of a Date what
    //   stands between the # signs; of a Null, True or False the word as written; of a Column
    //   its name without brackets ("*" for all columns); of a Call the function's name as
    //   written; of a Select, its TOP's number as written (empty for none); of a Table that
    //   names a table or holds a query or tables in parentheses, the alias it gives them (empty
    //   for none);
    // - qualifier: the table of "t.col" (a function's schema of "s.f(...)"), else empty;
    // - operation: the operator of a Unary or Binary node;
    // - function: a Call's function as the table declares it (nullptr for a name it does not
    //   know), a Unary or Binary node's operator.
    JetOperator operation = JetOperator::None;
    QString text;
    QString qualifier;
    const JetFunction* function = nullptr;
    // Of a Select: whether PERCENT follows its TOP.
    bool percent = false;
    // How deep the statement's parentheses, calls, operators and subqueries hold it, as the
    // grammar counts them against the old engine's bound.
    int depth = 0;

    // Of a Truth node, whether it is True.
    bool isTrue() const
    {
        return kind == Kind::Truth && text.compare(u"true", Qt::CaseInsensitive) == 0;
    }
};

// Whether an expression of this kind is a condition by its form (a comparison, and a
// combination by And, Or, Not, are conditions by their operator).
inline bool isConditionKind(JetNode::Kind kind)
{
    using K = JetNode::Kind;
    return kind == K::Like || kind == K::IsNull || kind == K::InList || kind == K::InQuery ||
           kind == K::Between || kind == K::Quantified || kind == K::Exists;
}

struct JetSyntaxTree
{
    std::vector<JetNode> nodes;
    int root = -1;
    // The significant tokens' places among all tokens (blanks left out).
    std::vector<int> significant;

    const JetNode& node(int n) const { return nodes[size_t(n)]; }
    // The FROM list of a Select (a Table, or a Join of its tables); -1 where it has none.
    int fromOf(const JetNode& select) const
    {
        for (int c : select.children) {
            const JetNode::Kind kind = node(c).kind;
            if ((kind == JetNode::Kind::Table || kind == JetNode::Kind::Join) &&
                node(c).role != JetNode::Role::Into)
                return c;
        }
        return -1;
    }
    // Whether a Select reads one table: its FROM list names a table, not a join, a derived
    // table or tables in parentheses.
    bool readsOneTable(const JetNode& select) const
    {
        const int from = fromOf(select);
        return from >= 0 && node(from).kind == JetNode::Kind::Table && node(from).children.empty();
    }
};

} // namespace db
