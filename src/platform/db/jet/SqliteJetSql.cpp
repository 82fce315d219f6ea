#include "platform/db/jet/SqliteJetSql.h"

#include "platform/db/Literals.h"
#include "platform/db/Value.h"

using namespace Qt::StringLiterals;

namespace db::jet {

QString SqliteJetSql::dateLiteral(const QDateTime& value) const
{
    return u'\'' + canonicalDateTime(value) + u'\'';
}

QString SqliteJetSql::likeOperator() const
{
    return u"LIKE"_s; // case-insensitive for ASCII already
}

// The engine has no comparison with every or any row of a subquery: the rows are looked through
// for one that fails it (holds it), then for one that leaves it open.
QString SqliteJetSql::quantified(const QString& left, const QString& op, bool all,
                                 const QString& subquery) const
{
    const QString rows =
        u"EXISTS (WITH _mv_q(_mv_c) AS "_s + subquery + u" SELECT 1 FROM _mv_q WHERE "_s;
    const QString comparison = u'(' + caseless(left) + u' ' + op + u" _mv_c)"_s;
    return u"(CASE WHEN "_s + rows + (all ? u"NOT "_s : QString()) + comparison + u") THEN "_s +
           (all ? u"0"_s : u"1"_s) + u" WHEN "_s + rows + comparison +
           u" IS NULL) THEN NULL ELSE "_s + (all ? u"1"_s : u"0"_s) + u" END)"_s;
}

QString SqliteJetSql::storedValue(const FieldInfo& field, const QString& expression) const
{
    return u"mv_store("_s + expression + u", "_s + QString::number(int(field.type)) + u", "_s +
           QString::number(field.definedSize) + u", "_s + quote(field.name) + u')';
}

} // namespace db::jet
