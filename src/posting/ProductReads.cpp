/*
 * Reads rows of 产品 by key: the codes are reduced to distinct 32-bit keys and bound in portions to
 * one IN statement, and take gets each row while the recordset still stands on it.
 */
#include "ProductReads.h"

#include "platform/db/InList.h"
#include "platform/db/Recordset.h"

#include <QSet>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

bool IsKeyValue(double number)
{
    // A fraction such as 2.5 differs from its floor and a NaN equals nothing, so both are turned
    // away whatever the range says.
    return number == std::floor(number) && number >= std::numeric_limits<qint32>::min() &&
           number <= std::numeric_limits<qint32>::max();
}

void ReadProductRows(db::Connection& connection, const QString& columns,
                     const QVector<qint64>& codes,
                     const std::function<void(const db::Recordset&)>& take)
{
    QVariantList keys;
    QSet<qint64> listed;
    for (qint64 code : codes) {
        if (!IsKeyValue(double(code)))
            continue;
        if (!listed.contains(code)) {
            listed.insert(code);
            keys << QVariant(code);
        }
    }
    const QString sql =
        u"SELECT "_s + columns + u" FROM 产品 WHERE 产品编码 IN ("_s + db::InListMarks() + u')';
    for (const QVariantList& portion : db::InListPortions(keys)) {
        for (db::Recordset rs(connection, sql, portion); !rs.isEOF(); rs.moveNext())
            take(rs);
    }
}
