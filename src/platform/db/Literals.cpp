/*
 * Builds SQL literals and bindable dates, leaving date parsing to the Jet helpers.
 */
#include "Literals.h"

#include "platform/db/jet/JetDateLiterals.h"

using namespace Qt::StringLiterals;

namespace db {

QString quote(const QString& text)
{
    QString out = text;
    // Doubled before wrapping, since the enclosing quotes must stay single.
    out.replace(u'\'', u"''"_s);
    return u'\'' + out + u'\'';
}

QString dateLiteral(const QString& isoDateOrDateTime)
{
    return u'#' + canonicalDateLiteral(isoDateOrDateTime) + u'#';
}

QDateTime dateValue(const QString& isoDateOrDateTime)
{
    return dateLiteralValue(isoDateOrDateTime);
}

} // namespace db
