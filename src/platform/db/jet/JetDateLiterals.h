#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace db::jet {

// The date between two "#": year first when the first number has four digits (2024-3-6,
// 2024/3/6), else month/day/year as the old engine reads it (3/6/2024, 3-6-2024, 3/6/24); the
// month may be named in English (Mar 6, 2024, 6-Mar-2024, 6 March 24). A year of two digits is
// read by the old engine's window (00-29 this century, 30-99 the last). A time may follow
// (23:59, 10:30:00 AM), or stand alone on the old engine's day zero (#10:30#). Nothing when the
// text is no date.
std::optional<QDateTime> parseDateLiteralText(const QString& text);

} // namespace db::jet

namespace db {

// A date literal of the old dialect ("2008-1-5", "2008/1/5 23:59") as canonical text; throws
// DbError when it is not a date.
QString canonicalDateLiteral(const QString& literal);
// The moment a date literal's text stands for, as a bound date value; throws DbError when the
// text is no date.
QDateTime dateLiteralValue(const QString& literal);

} // namespace db
