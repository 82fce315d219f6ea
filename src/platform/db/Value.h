#pragma once

#include "FieldInfo.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Typed conversion of values by a column's declared type, and the one canonical date form
// ('YYYY-MM-DD HH:MM:SS') the database stores. Numbers are parsed and formatted here without the
// C library, whose locale Qt sets from the environment (a comma as decimal point would otherwise
// slip into stored numbers).
namespace db {

// The type class of a declared column type, as the program's DDL writes it ("int", "char(10)",
// "datetime") or as the backend stores it ("INTEGER", "CHAR(10)", "DATETIME"). Returns false for an
// unknown type word. identity is set for the automatic key forms (IDENTITY, COUNTER).
bool fieldTypeFromDeclared(const QString& declared, FieldType& type, int& size);

// "2008-1-5", "2008/1/5", "2008-1-5 23:59", "2008-01-05 10:00:00"; blanks around are ignored.
std::optional<QDateTime> parseDateTimeText(QStringView text);
QString canonicalDateTime(const QDateTime& value);

// Dates in a snapshot are packed as seconds from the start of Julian day 0 (no time zone).
qint64 packDateTime(const QDate& date, const QTime& time);
QDateTime unpackDateTime(qint64 packed);
// Exactly 'YYYY-MM-DD HH:MM:SS' with a valid date and time.
bool parseCanonicalUtf8(const char* text, int length, qint64& packed);

// Strict decimal number: optional sign, digits with at most one ".", optional exponent; blanks
// around are ignored. Never a locale's separators.
std::optional<double> parseNumberText(QStringView text);
// Shortest text that reads back as the same double, always with "." as decimal point.
QString formatNumber(double value);

// Converts an assigned value to what the column stores: int for SmallInt/Integer, double for
// Single/Double, QDateTime for Date, bool for Boolean, QString without trailing blanks for text,
// QByteArray for Binary; NULL stays NULL. Throws DbError with a description when the column cannot
// hold the value.
QVariant convertForField(const FieldInfo& field, const QVariant& value);

// Number of characters (code points) of a text, as char(n) counts them.
int characterCount(const QString& text);

} // namespace db
