#include "platform/db/jet/SqliteFunctionSupport.h"

#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace db::jetsql {

// A number as the old engine writes it where a text is taken (CStr, Len(3980), the & join): at
// most 15 significant digits, no trailing zeros, the exponent form only far from 1 ("1E+15",
// "1E-05").
QString jetNumberText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? u"0"_s : formatNumber(value);
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text[e] = u'E';
    return text;
}

QString textArg(sqlite3_value* v)
{
    // A number stored with a fraction reads as its shortest text, never SQLite's "3980.0"; a
    // whole number as long as the old engine's numbers were exact.
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return jetNumberText(sqlite3_value_double(v));
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(v);
        if (n <= -1000000000000000LL || n >= 1000000000000000LL)
            return jetNumberText(double(n));
    }
    const unsigned char* t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v))
             : QString();
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    // A text longer than the connection takes is the statement's error ("too big").
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    // A description quotes the value it refuses: a long one is cut, or the engine would drop the
    // whole description as too long, and a zero character would end it where it stands.
    constexpr qsizetype kLongest = 500;
    QString text = message.size() <= kLongest ? message : message.left(kLongest) + u'…';
    text.replace(QChar(0), u' ');
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// The old engine's day zero: a date is the days since it, the time of day its fraction.
QDate dayZero()
{
    return QDate(1899, 12, 30);
}

// The date of a day count; nothing outside the years 100 to 9999 the old engine held.
std::optional<QDateTime> serialDate(double v)
{
    if (!(v > -657435.0 && v < 2958466.0))
        return std::nullopt;
    const double whole = std::trunc(v);
    // Before day zero the fraction still counts forwards from the day's midnight.
    qint64 seconds = std::llround(std::fabs(v - whole) * 86400.0);
    QDate day = dayZero().addDays(qint64(whole));
    if (seconds >= 86400) {
        day = day.addDays(1);
        seconds -= 86400;
    }
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds)));
}

double serialOf(const QDateTime& dt)
{
    const qint64 days = dayZero().daysTo(dt.date());
    const double time = (dt.time().msecsSinceStartOfDay() / 1000) / 86400.0;
    return days >= 0 ? double(days) + time : double(days) - time;
}

// Texts the old engine read as dates: the stored form, "2024-3-5", "2024/3/5", "3/5/2024" (month
// first), each with a time ("10:30", "10:30:00 PM", "10:30 下午") or without, and a time alone,
// on day zero.
std::optional<QDateTime> jetDateText(const QString& text)
{
    if (std::optional<QDateTime> dt = parseDateTimeText(text))
        return dt;
    static const QRegularExpression form(
        uR"(^\s*(?:([0-9]{1,4})([-/.])([0-9]{1,2})\2([0-9]{1,4}))?\s*)"
        uR"((?:([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?\s*(am|pm|a|p|上午|下午)?)?\s*$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(5) == 0))
        return std::nullopt;
    QDate date = dayZero();
    if (m.capturedLength(1) > 0) {
        const int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
        const qsizetype lastDigits = m.capturedLength(4);
        if (m.capturedLength(1) >= 3) {
            if (lastDigits > 2)
                return std::nullopt;
            date = QDate(a, b, c);
        } else {
            if (lastDigits == 3)
                return std::nullopt;
            // Two digits of a year: the old engine's window, 1930 to 2029.
            const int year = lastDigits <= 2 ? c + (c < 30 ? 2000 : 1900) : c;
            date = QDate(year, a, b);
        }
        if (!date.isValid() || date.year() < 100)
            return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0;
    if (m.capturedLength(5) > 0) {
        hour = m.captured(5).toInt();
        minute = m.captured(6).toInt();
        second = m.captured(7).toInt();
        const QString half = m.captured(8).toLower();
        if (!half.isEmpty()) {
            if (hour > 12)
                return std::nullopt;
            // The shop's locale writes 上午 and 下午 (Format's AMPM) for AM and PM.
            const bool afternoon = half.startsWith(u'p') || half == u"下午";
            if (afternoon && hour < 12)
                hour += 12;
            else if (!afternoon && hour == 12)
                hour = 0;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    return QDateTime(date, QTime(hour, minute, second));
}

// The largest value a function here makes on this connection; a result beyond it fails before it
// is built.
qint64 valueCap(sqlite3_context* ctx)
{
    return std::min<qint64>(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1),
                            kMadeValueBytes);
}

void resultTooLong(sqlite3_context* ctx, const QString& function)
{
    const QString cap = QString::number(double(valueCap(ctx)) / (1024 * 1024), 'g', 3);
    resultError(ctx, function + u"：结果超过 "_s + cap + u" MB，超出了一个值的上限。"_s);
}

void resultCappedText(sqlite3_context* ctx, const QString& text, const QString& function)
{
    // Every character takes at least one byte.
    if (text.size() > valueCap(ctx))
        return resultTooLong(ctx, function);
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > valueCap(ctx))
        return resultTooLong(ctx, function);
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

// A date argument: a stored date, a text the old engine read as one, or a day count.
std::optional<QDateTime> dateArg(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return serialDate(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return jetDateText(textArg(v));
    default:
        return std::nullopt;
    }
}

QString outOfRangeText()
{
    return u"数值超出整数范围。"_s;
}

// A number as a whole number of 64 bits, cut towards zero; nothing for what lies outside (the
// conversion would be undefined there).
std::optional<qint64> wholeNumber(double v)
{
    // -2^63 and 2^63 are exact doubles.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return std::nullopt;
    return qint64(v);
}

void resultWhole(sqlite3_context* ctx, double v)
{
    if (const std::optional<qint64> n = wholeNumber(v))
        sqlite3_result_int64(ctx, *n);
    else
        resultError(ctx, outOfRangeText());
}

// A count or a position: its argument as a whole number, halves to the even neighbour as the old
// engine converted one (Mid(s, 2.5) starts at 2, Mid(s, 1.5) too), the far ends kept within the
// int range (a text is never longer than that).
int countArg(sqlite3_value* v)
{
    const double d = sqlite3_value_type(v) == SQLITE_INTEGER ? double(sqlite3_value_int64(v))
                                                             : sqlite3_value_double(v);
    if (std::isnan(d))
        return 0;
    return int(std::clamp(std::nearbyint(d), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// A date the canonical form can hold (years 1 to 9999).
bool isStorableDate(const QDateTime& dt)
{
    return dt.isValid() && dt.date().year() >= 1 && dt.date().year() <= 9999;
}

// A date argument, or the statement's error.
std::optional<QDateTime> requireDate(sqlite3_context* ctx, sqlite3_value* v, const char* function)
{
    std::optional<QDateTime> dt = dateArg(v);
    if (!dt)
        resultError(ctx, QString::fromUtf8(function) + u"：“"_s + textArg(v) + u"”不是日期。"_s);
    return dt;
}

// A text as the number it reads as, thousands separators between the digits taken as the old
// engine took them ("1,234.5"); nothing for another text.
std::optional<double> numberOfText(const QString& text)
{
    static const QRegularExpression grouped(u"^\\s*[-+]?[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?\\s*$"_s);
    if (grouped.match(text).hasMatch())
        return parseNumberText(QString(text).remove(u',').trimmed());
    return parseNumberText(text);
}

// A number argument as the old engine converts one: a number as it is, a text that reads as a
// number, or as a date (its day count), "True" and "False"; another text is the statement's error.
std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value* v, const char* function)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_value_double(v);
    const QString text = textArg(v);
    if (type == SQLITE_TEXT) {
        if (std::optional<double> n = numberOfText(text))
            return n;
        if (std::optional<QDateTime> d = jetDateText(text))
            return serialOf(*d);
        if (text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0)
            return -1.0;
        if (text.trimmed().compare(u"false", Qt::CaseInsensitive) == 0)
            return 0.0;
    }
    resultError(ctx, QString::fromUtf8(function) + u"：“"_s + text + u"”不是数字。"_s);
    return std::nullopt;
}

// A value as a condition: true when it is a number other than 0 (Null and texts that are no
// number are false).
bool truthOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    case SQLITE_FLOAT:
        return sqlite3_value_double(v) != 0;
    case SQLITE_TEXT: {
        const QString text = textArg(v).trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        const std::optional<double> n = parseNumberText(text);
        return n && *n != 0;
    }
    default:
        return false;
    }
}

} // namespace db::jetsql
