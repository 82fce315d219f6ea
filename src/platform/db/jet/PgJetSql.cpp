/*
 * Builds the SQL fragments in which PostgreSQL's spelling differs, each method returning text for
 * the caller to place in a statement; nothing is run or remembered here.
 */
#include "platform/db/jet/PgJetSql.h"

#include "platform/db/jet/PgJetFunctions.h"

#include "platform/db/Literals.h"
#include "platform/db/Value.h"

using namespace Qt::StringLiterals;

namespace db::jet {

QString PgJetSql::functionName(const QString& name) const
{
    return pgJetFunctionName(name);
}

QString PgJetSql::dateLiteral(const QDateTime& value) const
{
    return u"TIMESTAMP '"_s + canonicalDateTime(value) + u'\'';
}

QString PgJetSql::likeOperator() const
{
    return u"ILIKE"_s;
}

QString PgJetSql::booleanLiteral(bool value) const
{
    return value ? u"TRUE"_s : u"FALSE"_s;
}

QString PgJetSql::storedValue(const FieldInfo& field, const QString& expression) const
{
    // Numbers need nothing: the server refuses text for a number column by itself.
    switch (field.type) {
    case FieldType::Date:
        return u"mervanta.mv_date("_s + expression + u", "_s + quote(field.name) + u')';
    case FieldType::FixedText:
    case FieldType::Text:
        // With definedSize 50, x becomes mervanta.mv_text(CAST((x) AS text), 50, name); a size of
        // 0 or less means no limit to apply, so the expression passes unwrapped.
        if (field.definedSize > 0)
            return u"mervanta.mv_text(CAST(("_s + expression + u") AS text), "_s +
                   QString::number(field.definedSize) + u", "_s + quote(field.name) + u')';
        return expression;
    default:
        return expression;
    }
}

QString PgJetSql::likeEscape() const
{
    // An empty escape turns escaping off: a backslash in the pattern then matches itself, where
    // PostgreSQL would by default take it as escaping the next character.
    return u" ESCAPE ''"_s;
}

QString PgJetSql::regexMatch(bool negated) const
{
    // The star makes both operators ignore case, as ILIKE does.
    return negated ? u"!~*"_s : u"~*"_s;
}

QString PgJetSql::textOf(const QString& expression) const
{
    return u"CAST("_s + expression + u" AS text)"_s;
}

} // namespace db::jet
