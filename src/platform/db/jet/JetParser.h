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
    // Parentheses, calls, signs and Not inside one another.
    static constexpr int kExpressionDepth = 64;
};

// Reads a statement of the old dialect into a tree, with the old engine's precedence
// (highest first): ^; negation; * /; \; Mod; + -; &; comparisons, Like, Is, In, Between; Not;
// And; Or; Xor; Eqv; Imp.
class JetParser
{
public:
    explicit JetParser(const std::vector<Token>& tokens);

    // The whole statement. With bounded set, a statement past one of the old engine's bounds is
    // refused with a DbError that names the bound; the reading itself never goes deeper than
    // the bounds, so its time is linear in the statement. Returns false when the statement is
    // not one the grammar reads (the engine then reports it); the bounds hold either way.
    bool parse(bool bounded);

    // The statement's tree; when parse() returned false, the expressions read whole before the
    // place the grammar could not read (root -1 where no statement was read whole).
    const JetSyntaxTree& tree() const { return m_tree; }

    // The statement's tokens with parentheses added where the old engine's precedence differs
    // from the reading of a statement left to right (a sign before a power: -2 ^ 2 is -(2 ^ 2)).
    std::vector<Token> withOldPrecedence() const;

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
    int tablePrimary();
    void alias();
    int clause(int (JetParser::*part)());
    int subquery(int open);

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
    int call(int name);
    int caseExpr();

    // Going one level deeper into an expression or a subquery; refused past the bound.
    void deeper();
    void shallower() { --m_depth; }

    std::vector<Token> m_tokens;
    JetSyntaxTree m_tree;
    int m_pos = 0;
    bool m_bounded = false;
    int m_depth = 0;
    int m_subqueries = 0;
    int m_tables = 0;
    int* m_ands = nullptr; // the ANDs of the WHERE or HAVING clause being read
    const char16_t* m_clause = nullptr;
    // Significant tokens after which "(" or before which ")" is added for the old precedence.
    std::vector<int> m_opens;
    std::vector<int> m_closes;
};

// What an operator is told of a statement past one of the old engine's bounds.
QString JetStatementTooLongText(int chars);

} // namespace db
