#include "platform/db/jet/SqliteJetSql.h"

#include "platform/db/Literals.h"
#include "platform/db/Value.h"

using namespace Qt::StringLiterals;

namespace db::jet {

QString SqliteJetSql::functionName(const QString& name) const
{
    // LEFT and RIGHT are join words in SQLite; quoted they call the registered functions.
    if (name.compare(u"left", Qt::CaseInsensitive) == 0 ||
        name.compare(u"right", Qt::CaseInsensitive) == 0 ||
        name.compare(u"isnull", Qt::CaseInsensitive) == 0)
        return quoteIdentifier(name.toLower());
    return name;
}

QString SqliteJetSql::operatorFunctionName(const QString& name) const
{
    if (name.compare(u"sum", Qt::CaseInsensitive) == 0)
        return u"mv_sum"_s;
    if (name.compare(u"avg", Qt::CaseInsensitive) == 0)
        return u"mv_avg"_s;
    return functionName(name);
}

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
    // The comparison with each row, once: ALL fails on a row that fails it, ANY holds on a row
    // that holds it; else a row left open (NULL) leaves the answer open. The value compared and
    // the rows are each written once, so that a comparison with rows of comparisons with rows
    // stays as long as it was written.
    const QString compared =
        u"(SELECT ("_s + caseless(left) + u' ' + op + u" _mv_c) AS _mv_t FROM _mv_q)"_s;
    const QString decided = all ? u"min(_mv_t) = 0 THEN 0"_s : u"max(_mv_t) = 1 THEN 1"_s;
    return u"(WITH _mv_q(_mv_c) AS "_s + subquery + u" SELECT CASE WHEN "_s + decided +
           u" WHEN count(*) > count(_mv_t) THEN NULL ELSE "_s + (all ? u"1"_s : u"0"_s) +
           u" END FROM "_s + compared + u')';
}

QString SqliteJetSql::storedValue(const FieldInfo& field, const QString& expression) const
{
    return u"mv_store("_s + expression + u", "_s + QString::number(int(field.type)) + u", "_s +
           QString::number(field.definedSize) + u", "_s + quote(field.name) + u')';
}

} // namespace db::jet
