#pragma once

#include "platform/db/jet/JetEngineSql.h"
#include "platform/db/jet/PgJetFunctions.h"

namespace db::jet {

// The spellings of the server's engine.
class PgJetSql final : public JetEngineSql
{
public:
    QString functionName(const QString& name) const override;
    QString nullsOrder(bool descending) const override
    {
        return descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
    }
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const override
    {
        return lhs + QStringLiteral(" IS NOT DISTINCT FROM ") + rhs;
    }
    QString dateLiteral(const QDateTime& value) const override;
    QString parameter(int k) const override { return u'$' + QString::number(k); }
    bool canAddAutoKeyColumn() const override { return true; }
    QString likeOperator() const override;
    QString booleanLiteral(bool value) const override;
    QString storedValue(const FieldInfo& field, const QString& expression) const override;
    QString likeEscape() const override;
    QString computedOnce(bool) const override { return QStringLiteral(" OFFSET 0"); }
    QString limitWithTies(int rows) const override
    {
        return QStringLiteral("FETCH FIRST %1 ROWS WITH TIES").arg(rows);
    }
    QString regexMatch(bool negated) const override;
    QString textOf(const QString& expression) const override;
    QString plus(const QString& lhs, const QString& rhs, bool minus) const override
    {
        return (minus ? QStringLiteral("mervanta.mv_minus(")
                      : QStringLiteral("mervanta.mv_plus(")) +
               lhs + QStringLiteral(", ") + rhs + u')';
    }
    // The engine's || makes a text of any size: the program's join ends at the made values'
    // bound.
    QString joinTexts(const QString& lhs, const QString& rhs) const override
    {
        return QStringLiteral("mervanta.mv_plus(") + lhs + QStringLiteral(", ") + rhs + u')';
    }
    QString concatenate(const QString& lhs, const QString& rhs) const override
    {
        return QStringLiteral("mervanta.mv_cat(") + lhs + QStringLiteral(", ") + rhs + u')';
    }
    // (Every row of a group holds the same value of the expression: its least is that value.)
    QString outerGroupValue(const QString& expression, bool truth) const override
    {
        return (truth ? QStringLiteral("bool_and(") : QStringLiteral("min(")) + expression + u')';
    }
    QString caselessText(const QString& expression) const override
    {
        return QStringLiteral("CAST(") + expression + QStringLiteral(" AS citext)");
    }
    // (The caseless text type folds letters as the database's locale does; a pattern is matched
    // by the program's own rule of case, pgCaseless(), whatever that locale.)
    QString caselessPattern(const QString& pattern) const override
    {
        return u'(' + pattern + QStringLiteral(" COLLATE ") + pgCaseless() + u')';
    }
    QString dateAsText(const QString& expression) const override
    {
        return QStringLiteral("mervanta.mv_datetext(") + expression + u')';
    }
    QString aggregateOrder(const QString& key) const override
    {
        return QStringLiteral(" ORDER BY ") + key;
    }
    QString truthValue(const QString& condition) const override
    {
        return QStringLiteral("(-(") + condition + QStringLiteral(")::integer)");
    }
    QString condition(const QString& expression) const override
    {
        return u'(' + expression + QStringLiteral(") <> 0");
    }
};

} // namespace db::jet
