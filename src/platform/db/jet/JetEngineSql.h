#pragma once

#include "platform/db/Backend.h"
#include "platform/db/Engine.h"
#include "platform/db/FieldInfo.h"

#include <QDateTime>
#include <QString>

namespace db::jet {

// The spellings of the engine a statement of the old dialect is translated to: the translation
// asks them here and nowhere else. One writer for each engine, chosen once for a translation by
// the backend's engine.
class JetEngineSql
{
public:
    virtual ~JetEngineSql() = default;

    // A table or column name as the engine reads it (the backend's own statements quote alike).
    QString quoteIdentifier(const QString& name) const { return Backend::quoteIdentifier(name); }
    // How a function of the old dialect is called (some names are words of the engine).
    virtual QString functionName(const QString& name) const = 0;
    // How a function is called in an operator's statement, where it keeps the old engine's
    // answers that the program's own statements do not ask of it.
    virtual QString operatorFunctionName(const QString& name) const { return functionName(name); }
    // Appended to an ORDER BY item: NULL first in ascending order, last in descending order, as
    // the old engine sorted.
    virtual QString nullsOrder(bool descending) const = 0;
    // "a = b" where NULL equals NULL.
    virtual QString nullSafeEquals(const QString& lhs, const QString& rhs) const = 0;
    // Appended for the old "TOP n".
    QString limitClause(int rows) const { return QStringLiteral("LIMIT %1").arg(rows); }

    virtual QString dateLiteral(const QDateTime& value) const = 0;
    // The mark of the statement's k-th bound value (from 1), numbered: a mark the translation
    // writes in two places binds the same value in both.
    virtual QString parameter(int k) const = 0;
    // Whether an automatic key can be added to an existing table by ALTER TABLE.
    virtual bool canAddAutoKeyColumn() const = 0;
    virtual QString likeOperator() const = 0;
    // Appended to a query in a FROM list whose values are each computed once: the engine's planner
    // would otherwise merge it into the query around it and write each value again wherever that
    // query reads it. limited: the query already ends with its LIMIT.
    virtual QString computedOnce(bool limited = false) const = 0;
    // The clause of an ordered "TOP n" that keeps the rows tied at the last place; empty when the
    // engine has none (the translator then ranks the rows itself).
    virtual QString limitWithTies(int rows) const = 0;
    virtual QString booleanLiteral(bool value) const = 0;
    // Appended to "x LIKE 'pattern'": a backslash is an ordinary character in a pattern.
    virtual QString likeEscape() const = 0;
    // The operator that matches a case-insensitive regular expression (the LIKE patterns with
    // character classes).
    virtual QString regexMatch(bool negated) const = 0;
    // A pattern written in the statement (a quoted text) as LIKE or the expression's match takes
    // it: matched without regard to the case of any letter.
    virtual QString caselessPattern(const QString& pattern) const { return pattern; }
    // A number or date expression as text (LIKE on a number column).
    virtual QString textOf(const QString& expression) const = 0;
    // "a & b": texts joined, NULL as an empty text, numbers and dates as their text.
    virtual QString concatenate(const QString& lhs, const QString& rhs) const = 0;
    // "a + b" or "a - b" of operands whose kinds the statement does not show: numbers added,
    // two texts joined, a date moved by days, two dates subtracted into days; another mix is an
    // error, never a silent 0.
    virtual QString plus(const QString& lhs, const QString& rhs, bool minus) const = 0;
    // A text-valued call of the dialect or a "&" join, compared as the old engine compared every
    // text: without regard to case (the server's functions return the caseless text type).
    virtual QString caseless(const QString& expression) const { return expression; }
    // A text written in the statement where it is compared with others written there: without
    // regard to case, as the old engine compared every text.
    virtual QString caselessText(const QString& expression) const = 0;
    // "left op ALL (subquery)" (all) or "left op ANY (subquery)": true when the comparison holds
    // for every row (any row), false when it fails for one (for all), else Null (a Null row left
    // it open); subquery is written with its parentheses.
    virtual QString quantified(const QString& left, const QString& op, bool all,
                               const QString& subquery) const
    {
        return left + u' ' + op + (all ? QStringLiteral(" ALL ") : QStringLiteral(" ANY ")) +
               subquery;
    }
    // The function that divides where the engine's own "/" answers NULL for a division by zero:
    // f(a, b) is a's real quotient by b, Null where either is, the statement's error for a b of
    // 0, as the old engine's "/" gave it. Empty where the engine's own "/" fails as the old one
    // did (the translation then writes "a * 1.0 / b").
    virtual QString quotientFunction() const { return QString(); }
    // "a + b" of two texts the statement shows as texts: joined, NULL when either is.
    virtual QString joinTexts(const QString& lhs, const QString& rhs) const
    {
        return u'(' + lhs + QStringLiteral(" || ") + rhs + u')';
    }
    // A date where a text is taken (given to a function that takes a text, joined by "&", tested
    // by LIKE): the text the old engine makes of a date ("2024-2-3 9:05:03").
    virtual QString dateAsText(const QString& expression) const = 0;
    // Appended inside the call of First or Last: the rows in table order (key: the insertion
    // key). Empty where the engine hands an aggregate the rows in that order by itself.
    virtual QString aggregateOrder(const QString& /*key*/) const { return QString(); }
    // A subquery taken as a value, written with its parentheses: refused where it gives more than
    // one row (an engine that refuses it itself takes it as it is).
    virtual QString singleRow(const QString& subquery) const { return subquery; }
    // An expression a query groups by, read by a subquery of that query: an engine that takes
    // the expression only as a column of the group writes it as the group's one value of it
    // (truth: a truth value).
    virtual QString outerGroupValue(const QString& expression, bool /*truth*/) const
    {
        return expression;
    }
    // A value used as a condition: true when it is neither 0 nor NULL.
    virtual QString condition(const QString& expression) const { return expression; }
    // A condition taken as a value: -1 when it holds, 0 when it fails, NULL when it is open. The
    // condition is written once: a chain of comparisons (a = b = c) nests one in the next.
    virtual QString truthValue(const QString& condition) const = 0;
    // An expression written into a column by a statement, wrapped so that the engine converts it
    // by the column's declared type as an assignment to a recordset field does, or refuses it with
    // the same description.
    virtual QString storedValue(const FieldInfo& field, const QString& expression) const = 0;
};

// The writer for statements run on engine: one for each engine, shared by every translation.
const JetEngineSql& engineSql(Engine engine);

} // namespace db::jet
