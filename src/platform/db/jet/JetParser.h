#pragma once

#include "platform/db/jet/JetSyntax.h"

#include <QString>
#include <vector>

namespace db {

// The old engine's bounds of one statement. An operator's statements are held to them; the
// program's own (its generated IN lists among them) are not.
struct JetLimits
{
    static constexpr int kStatementChars = 64000;
    static constexpr int kSubqueryLevels = 50;
    static constexpr int kAndsPerClause = 99;
    static constexpr int kTables = 32; // in one query and its UNION parts
    // Parentheses, calls, signs, Not, operators and comparisons inside one another.
    static constexpr int kExpressionDepth = 64;
    // The values, names, operators and clauses of one statement in all: more than the longest
    // statement writes in the forms people write (a list of ten thousand values, a thousand
    // conditions joined by OR), so that no shape makes a tree larger than this.
    static constexpr int kNodes = 25000;
};

// A statement as the translation takes it: its tokens, and its tree over exactly those tokens
// (tree.significant names the places of the significant ones among them).
struct JetParsedStatement
{
    std::vector<Token> tokens;
    JetSyntaxTree tree;
};

// Reads a statement of the old dialect into a tree, with the old engine's precedence
// (highest first): ^; negation; * /; \; Mod; + -; &; comparisons, Like, Is, In, Between; Not;
// And; Or; Xor; Eqv; Imp.
class JetParser
{
public:
    explicit JetParser(std::vector<Token> tokens);

    // The whole statement. With bounded set, a statement past one of the old engine's bounds is
    // refused with a DbError that names the bound; the reading itself never goes deeper than
    // the bounds, so its time is linear in the statement. Returns false when the statement is
    // not one the grammar reads (the engine then reports it); the bounds hold either way.
    bool parse(bool bounded);

    // The statement's tree; when parse() returned false, the expressions read whole before the
    // place the grammar could not read (root -1 where no statement was read whole).
    const JetSyntaxTree& tree() const { return m_tree; }
    // Of a statement parse() did not read whole, the place of the significant token the grammar
    // could not read (the count of them where the statement ended too early); -1 otherwise.
    int unreadAt() const { return m_read ? -1 : m_unread; }
    // Whether the statement is of a kind the grammar reads: a query, a crosstab, an INSERT, an
    // UPDATE or a DELETE (table definitions and the like the engine reads).
    bool ofReadKind() const { return m_ofReadKind; }
    // What an operator is told of a statement of that kind the grammar could not read: a syntax
    // error, near the word where the reading stopped, or that the statement ended too early.
    QString unreadText() const;

    // The statement's tokens and its tree (of a statement not read whole, what was read of
    // it). The parser is left empty.
    JetParsedStatement parsed();

private:
    struct Failed
    {
    };

    const Token& at(int s) const;
    bool word(int s, QStringView w) const;
    bool punct(int s, QStringView p) const;
    bool atEnd() const { return m_pos >= int(m_tree.significant.size()); }
    bool acceptWord(QStringView w);
    bool acceptPunct(QStringView p);
    void expectWord(QStringView w);
    void expectPunct(QStringView p);
    [[noreturn]] void fail() const;
    int add(JetNode::Kind kind, int first, int last, std::vector<int> children = {}, int op = -1,
            bool negated = false);
    // The value of a node read over its tokens (its text, qualifier, operator or function).
    void readValue(JetNode& node) const;
    // One level of left-associative binary operators: operand (op operand)*. nest is called
    // before each operand after the first, as the tree grows one level deeper on its left.
    template <typename Operand, typename IsOperator, typename Nest>
    int binaryLevel(Operand operand, IsOperator isOperator, Nest nest);
    // A level of operators whose chains count each link after the first as a level deeper.
    template <typename Operand, typename IsOperator>
    int nestingLevel(Operand operand, IsOperator isOperator);
    bool isName(int s) const;
    bool isKeyword(int s) const;
    bool startsSelect(int s) const;

    int statement();
    int query();
    int queryTerm();
    int select();
    int crosstab();
    int insert();
    int update();
    int remove();
    int fromList();
    int tableReference();
    // rowsOfCalls: a function's rows may stand for a table (not where rows are written).
    int tablePrimary(bool rowsOfCalls = true);
    // An alias, with AS or without: the name it gives (empty for none).
    QString alias();
    // Names separated by commas, up to the ")" that closes them.
    void names();
    int clause(int (JetParser::*part)());
    int subquery(int open);
    int valueRows();

    int expression();
    int imp();
    int eqv();
    int xorExpr();
    int orExpr();
    int andExpr();
    int notExpr();
    int comparison();
    int concatenation();
    int additive();
    int modulo();
    int intDivision();
    int multiplicative();
    int negation();
    int power();
    int powerOperand();
    int primary();
    int call(int name, int first);
    // Whether a function is called at s: a name, or a schema's name and a name, before "(".
    int calledName(int s) const;
    int caseExpr();

    // Going one level deeper into an expression or a subquery; refused past the bound.
    void deeper();
    void shallower() { --m_depth; }

    std::vector<Token> m_tokens;
    JetSyntaxTree m_tree;
    // By significant token: the first after the run of "(" that starts there (itself for another).
    std::vector<int> m_afterParentheses;
    int m_pos = 0;
    bool m_bounded = false;
    int m_depth = 0;
    int m_subqueries = 0;
    int m_tables = 0;
    int* m_ands = nullptr; // the ANDs of the WHERE or HAVING clause being read
    const char16_t* m_clause = nullptr;
    bool m_read = false; // the statement was read whole
    int m_unread = 0;
    bool m_ofReadKind = false;

};

// What an operator is told of a statement past one of the old engine's bounds.
QString JetStatementTooLongText(int chars);
// What he is told of an expression nested past the old engine's bound (an alias used in
// another item counts as deep as the expression it stands for).
QString JetExpressionDepthText();

} // namespace db
