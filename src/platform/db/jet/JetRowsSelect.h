#pragma once

#include "platform/db/Statement.h"
#include "platform/db/jet/JetSyntax.h"

#include <QString>
#include <vector>

namespace db {

// The one SELECT an operator's statement of the old dialect reads its rows from, found on the
// statement's tree, so that a condition added to it lands in that SELECT's own WHERE whatever
// the statement's texts, names and subqueries hold. The statement is read once, held to the old
// engine's bounds as an operator's statement is (past one: a DbError naming it).
class JetRowsSelect
{
public:
    explicit JetRowsSelect(const QString& statement);

    // Whether the rows come from one SELECT with a FROM list (in parentheses or not, or the one a
    // crosstab spreads over its columns) that the grammar reads whole. A UNION of several
    // SELECTs, a statement that changes data and one the grammar does not read have none: a
    // condition spliced into one part of them would restrict some of the rows and not others,
    // or make another statement.
    bool found() const { return m_select >= 0; }
    // Whether that SELECT's FROM list joins tables with JOIN (the tables of a derived table and
    // of a subquery elsewhere do not count, nor tables listed with commas).
    bool joins() const;
    // The statement with the condition added to that SELECT: "WHERE (condition) AND (its own
    // condition)", the own condition exactly as written, where it has a WHERE; else
    // " WHERE condition" right after its FROM list, before whatever clause follows. The text
    // around is kept as written, but for the blanks and semicolons at the statement's end; the
    // condition's own blanks at its ends are dropped. Only when found().
    QString withCondition(const QString& condition) const;

private:
    // Where a significant token begins and ends in the statement's text.
    int startOf(int significant) const;
    int endOf(int significant) const;
    // What follows significant token last, up to the statement's last one: a blank and the
    // text from the next token on ("" where the two touched); empty when last is the end.
    QString after(int last) const;
    bool joinsIn(int node) const;

    QString m_statement;
    std::vector<Token> m_tokens;
    JetSyntaxTree m_tree;
    int m_select = -1;
    int m_from = -1;  // the node of its FROM list
    int m_where = -1; // the node of its WHERE's condition; -1 when it has none
};

} // namespace db
