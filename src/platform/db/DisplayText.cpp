#include "DisplayText.h"

#include "platform/text/GbkText.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace db {

namespace {

QString trimRightBlanks(QString s)
{
    // Read through a const reference: a shared text is copied only when it has blanks to cut.
    const QString& view = s;
    qsizetype n = view.size();
    while (n > 0 && view[n - 1] == u' ')
        --n;
    s.truncate(n);
    return s;
}

// Dates as the shop has always seen them: no leading zeros in month, day and hour; a time of day
// on the old engine's day zero (1899-12-30, what its time functions give) as the time alone. Every
// listed row shows one or two of these, so they are composed in place.
int composeDateChars(const QDate& d, bool withTime, int hour, int minute, int second, char* buffer)
{
    char* const end = buffer + kDateChars;
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    char* p = buffer;
    const bool timeAlone = withTime && year == 1899 && month == 12 && day == 30;
    if (!timeAlone) {
        p = std::to_chars(p, end, year).ptr;
        *p++ = '-';
        p = std::to_chars(p, end, month).ptr;
        *p++ = '-';
        p = std::to_chars(p, end, day).ptr;
    }
    if (withTime) {
        if (!timeAlone)
            *p++ = ' ';
        p = std::to_chars(p, end, hour).ptr;
        for (const int part : {minute, second}) {
            *p++ = ':';
            *p++ = char('0' + part / 10);
            *p++ = char('0' + part % 10);
        }
    }
    return int(p - buffer);
}

QString composeDate(const QDate& d, bool withTime, int hour, int minute, int second)
{
    char buffer[kDateChars];
    return QString::fromLatin1(buffer, composeDateChars(d, withTime, hour, minute, second, buffer));
}

QString dateText(const QDateTime& moment)
{
    const QTime t = moment.time();
    const bool withTime = t.isValid() && t != QTime(0, 0);
    return composeDate(moment.date(), withTime, t.hour(), t.minute(), t.second());
}

} // namespace

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"-1"_s : u"0"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return dateText(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return dateText(value.toDateTime());
    case QMetaType::QByteArray:
        return text::fromGbk(value.toByteArray());
    default:
        return value.toString();
    }
}

int decimalChars(double value, char* out)
{
    // Most stored figures are whole ten-thousandths (prices, counts): when value * 10^4 is a
    // whole number below 2^50, the exact value lies within a sixteenth of a ten-thousandth of it,
    // so rounding to four decimals gives that number, written here with whole-number steps.
    const double scaled = value * 10000;
    // A negative number that shows as zero is written "0", as the old engine showed it.
    if (std::fabs(scaled) < 1125899906842624.0 && scaled == std::floor(scaled)) {
        const qint64 units = qint64(scaled);
        const quint64 magnitude = units < 0 ? quint64(-units) : quint64(units);
        char* p = out;
        if (units < 0)
            *p++ = '-';
        p = std::to_chars(p, out + kDecimalChars, magnitude / 10000).ptr;
        if (quint64 fraction = magnitude % 10000; fraction != 0) {
            *p++ = '.';
            for (quint64 digit = 1000; fraction != 0; digit /= 10) {
                *p++ = char('0' + fraction / digit);
                fraction %= digit;
            }
        }
        return int(p - out);
    }
    // to_chars never looks at the C locale, which may write a comma.
    const auto result = std::to_chars(out, out + kDecimalChars, value, std::chars_format::fixed, 4);
    const char* end = result.ptr;
    if (std::find(static_cast<const char*>(out), end, '.') != end) {
        while (end > out && end[-1] == '0')
            --end;
        while (end > out && end[-1] == '.')
            --end;
    }
    if (end - out == 2 && out[0] == '-' && out[1] == '0') {
        out[0] = '0';
        return 1;
    }
    return int(end - out);
}

QString decimalText(double value)
{
    char buffer[kDecimalChars];
    return QString::fromLatin1(buffer, decimalChars(value, buffer));
}

QString displayText(FieldType type, const QVariant& value)
{
    switch (type) {
    case FieldType::Boolean:
        return !value.isNull() && value.toBool() ? u"是"_s : u"否"_s;
    case FieldType::Binary:
        return QString();
    default:
        break;
    }
    if (value.isNull())
        return QString();

    switch (type) {
    case FieldType::Single:
    case FieldType::Double: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? decimalText(d) : trimRightBlanks(valueText(value));
    }
    case FieldType::SmallInt:
    case FieldType::Integer: {
        // A column computed by the old dialect may mix whole numbers and texts (IIf, Nz).
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        return ok ? QString::number(n) : trimRightBlanks(valueText(value));
    }
    default:
        return trimRightBlanks(valueText(value));
    }
}

QString dateText(const QDate& date, int seconds)
{
    return composeDate(date, seconds != 0, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

int dateChars(const QDate& date, int seconds, char* out)
{
    return composeDateChars(date, seconds != 0, seconds / 3600, seconds / 60 % 60, seconds % 60,
                            out);
}

} // namespace db
