#pragma once

#include <QDateTime>
#include <QString>

namespace db {

// A text value as an SQL literal: 'O''Brien'. The only way values enter statement text.
QString quote(const QString& text);
// A date value as the literal the program writes into statements: #2008-1-5#.
QString dateLiteral(const QString& isoDateOrDateTime);
// The same date as a value to bind; throws DbError when the text is no date.
QDateTime dateValue(const QString& isoDateOrDateTime);

} // namespace db
