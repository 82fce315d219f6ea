#include "FieldText.h"

#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"

#include <QDateTime>

#include <charconv>

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

QString trimRightBlanks(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    s.truncate(n);
    return s;
}

// Dates as the shop has always seen them: no leading zeros in month, day and hour.
QString dateText(const QDateTime& moment)
{
    const QDate d = moment.date();
    QString s = u"%1-%2-%3"_s.arg(d.year()).arg(d.month()).arg(d.day());
    const QTime t = moment.time();
    if (t.isValid() && t != QTime(0, 0))
        s += u" %1:%2:%3"_s.arg(t.hour())
                 .arg(t.minute(), 2, 10, QLatin1Char('0'))
                 .arg(t.second(), 2, 10, QLatin1Char('0'));
    return s;
}

// Four decimals, then trailing zeros and the point cut: 2.5 -> "2.5", 3 -> "3", -0.00001 -> "-0".
// Never through the C library's locale, which may use a comma.
QString decimalText(double value)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    QByteArray s(buffer, int(result.ptr - buffer));
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        while (s.endsWith('.'))
            s.chop(1);
    }
    return QString::fromLatin1(s);
}

} // namespace

// A value as text, the way a value given to a field reads before it is checked.
QString FieldValueText(const QVariant& value)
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

QString FieldDisplayText(db::Recordset& rs, const QString& field)
{
    const db::FieldType type = rs.fieldInfo(field).type;
    const QVariant value = rs.value(field);

    switch (type) {
    case db::FieldType::Boolean:
        return !value.isNull() && value.toBool() ? u"是"_s : u"否"_s;
    case db::FieldType::Binary:
        return QString();
    default:
        break;
    }
    if (value.isNull())
        return QString();

    switch (type) {
    case db::FieldType::Single:
    case db::FieldType::Double: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? decimalText(d) : trimRightBlanks(FieldValueText(value));
    }
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
        return QString::number(value.toLongLong());
    default:
        return trimRightBlanks(FieldValueText(value));
    }
}
