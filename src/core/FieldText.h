#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Recordset;
}

// The texts of field values as every screen and rule of the program reads them.

// Field value -> display text: numbers with at most four decimals and no trailing zeros,
// booleans "是"/"否", dates "2008-1-5" or "2008-1-5 9:05:03", NULL and pictures "",
// trailing blanks cut. Throws db::DbError for an unknown field.
QString FieldDisplayText(db::Recordset& rs, const QString& field);

// A value as text, the way a value given to a field reads before it is checked: booleans
// "-1"/"0", dates as above, GBK bytes decoded, NULL "".
QString FieldValueText(const QVariant& value);
