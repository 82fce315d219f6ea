#pragma once

#include "platform/db/jet/JetEngineSql.h"

namespace db::jet {

// The spellings of the local file's engine.
class SqliteJetSql final : public JetEngineSql
{
public:
    QString functionName(const QString& name) const override;
    // Sum and Avg refuse a text that is no number, where the engine's own count it as 0.
    QString operatorFunctionName(const QString& name) const override;
    // The engine sorts NULL first in ascending order already.
    QString nullsOrder(bool) const override { return QString(); }
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const override
    {
        return lhs + QStringLiteral(" IS ") + rhs;
    }
    QString dateLiteral(const QDateTime& value) const override;
    QString parameter(int k) const override { return u'?' + QString::number(k); }
    bool canAddAutoKeyColumn() const override { return false; }
    QString likeOperator() const override;
    QString booleanLiteral(bool value) const override
    {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    }
    QString storedValue(const FieldInfo& field, const QString& expression) const override;
    QString likeEscape() const override { return QString(); }
    // (The engine merges no query with an OFFSET into the one around it, nor moves conditions
    // into it.)
    QString computedOnce(bool limited) const override
    {
        return limited ? QStringLiteral(" OFFSET 0") : QStringLiteral(" LIMIT -1 OFFSET 0");
    }
    QString limitWithTies(int) const override { return QString(); }
    QString regexMatch(bool negated) const override
    {
        return negated ? QStringLiteral("NOT REGEXP") : QStringLiteral("REGEXP");
    }
    QString textOf(const QString& expression) const override { return expression; }
    QString plus(const QString& lhs, const QString& rhs, bool minus) const override
    {
        return QStringLiteral("mv_plus(") + lhs + QStringLiteral(", ") + rhs +
               (minus ? QStringLiteral(", 1)") : QStringLiteral(", 0)"));
    }
    QString concatenate(const QString& lhs, const QString& rhs) const override
    {
        return QStringLiteral("mv_cat(") + lhs + QStringLiteral(", ") + rhs + u')';
    }
    QString caseless(const QString& expression) const override
    {
        return u'(' + expression + QStringLiteral(" COLLATE NOCASE)");
    }
    QString caselessText(const QString& expression) const override { return caseless(expression); }
    // (The engine's conditions are 1, 0 or NULL.)
    QString truthValue(const QString& condition) const override
    {
        return QStringLiteral("(-((") + condition + QStringLiteral(") <> 0))");
    }
    QString quantified(const QString& left, const QString& op, bool all,
                       const QString& subquery) const override;
    // (The engine would take the first row.)
    QString singleRow(const QString& subquery) const override
    {
        return QStringLiteral("(WITH mv_rows(v) AS ") + subquery +
               QStringLiteral(" SELECT mv_onerow(v) FROM mv_rows)");
    }
    QString quotientFunction() const override { return QStringLiteral("mv_quotient"); }
    // The local file keeps a date as its canonical text; the old engine's Format writes it.
    QString dateAsText(const QString& expression) const override
    {
        return QStringLiteral("format(") + expression + u')';
    }
};

} // namespace db::jet
