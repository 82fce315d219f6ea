#pragma once

#include "FieldInfo.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace db {

// How a stored value reads on every screen, list and printout of the program: numbers with at
// most four decimals and no trailing zeros, booleans "是"/"否", dates "2008-1-5" or
// "2008-1-5 9:05:03", NULL and pictures "", trailing blanks cut.
QString displayText(FieldType type, const QVariant& value);

// A value as text, the way a value given to a field reads before it is checked: booleans
// "-1"/"0", dates as above, GBK bytes decoded, NULL "".
QString valueText(const QVariant& value);

// A date with seconds from its midnight as dates are shown above.
QString dateText(const QDate& date, int seconds);
// The same characters written to out (kDateChars at least); returns how many.
constexpr int kDateChars = 64;
int dateChars(const QDate& date, int seconds, char* out);

// Four decimals, then the trailing zeros and the point cut (2.5 -> "2.5", 3 -> "3").
QString decimalText(double value);
// The same characters written to out (kDecimalChars at least); returns how many.
constexpr int kDecimalChars = 400;
int decimalChars(double value, char* out);

} // namespace db
