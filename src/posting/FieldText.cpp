#include "FieldText.h"

#include "platform/db/Value.h"

#include "platform/db/DisplayText.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"

#include <QDateTime>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace fieldtext {

namespace {

// The integer a C program reads from the start of a text: blanks skipped, an optional sign, the
// digits after it; nothing numeric gives 0. Saturates instead of overflowing.
long long leadingInteger(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    long long n = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        if (n < LLONG_MAX / 10)
            n = n * 10 + (s[i].unicode() - '0');
    }
    return negative ? -n : n;
}

bool hasDigit(const QString& s)
{
    for (QChar c : s) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isDateSeparator(char c)
{
    return c == '-' || c == '/';
}

// The refusal of a text for a field type, or none; the empty text passes.
CFieldRefusal check(const QString& field, db::FieldType type, const QString& text)
{
    CFieldRefusal refusal{field, text, {}};
    auto refuse = [&](const QString& reason) {
        refusal.messages.append(field + u":"_s + text + reason);
        return refusal;
    };
    switch (type) {
    case db::FieldType::SmallInt:
        if (leadingInteger(text) > 65535)
            return refuse(u"数据超过整型最大值，请将字段改为长整型!"_s);
        [[fallthrough]];
    case db::FieldType::Integer:
    case db::FieldType::Double: {
        if (text.isEmpty())
            return refusal;
        QString note;
        // A text without any digit (" -", ".", "-.") passes the character check but is no
        // number: refuse it here rather than let the save fail half-way in the database.
        const bool numeric = IsNumericText(text, &note);
        if (!note.isEmpty())
            refusal.messages.append(note);
        if (!numeric || !hasDigit(text))
            return refuse(u"数据中有非法字符!"_s);
        if (const QString past = FigureRefusal(field, text); !past.isEmpty())
            refusal.messages.append(past);
        return refusal;
    }
    case db::FieldType::Date:
        if (!text.isEmpty() && !IsDateText(text))
            return refuse(u"日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s);
        return refusal;
    default:
        return refusal;
    }
}

} // namespace

bool IsBookedFigure(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestFigure;
}

QString RangeText(double low, double high)
{
    return u"请填入一个在%1和%2之间的数。"_s.arg(DecimalText(low), DecimalText(high));
}

QString FigureRangeText()
{
    return RangeText(-kLargestFigure, kLargestFigure);
}

QString FigureRefusal(const QString& field, const QString& text)
{
    const std::optional<double> value = db::parseNumberText(text);
    // A number text too long for the columns to read (over 64 characters) has more digits than
    // any figure: past the bound too.
    const bool past = value ? !IsBookedFigure(*value)
                            : hasDigit(text) && IsNumericText(text) && text.trimmed().size() > 64;
    if (!past)
        return {};
    return field + u":"_s + text.trimmed() +
           u"不是一个在%1和%2之间的数!"_s.arg(DecimalText(-kLargestFigure),
                                              DecimalText(kLargestFigure));
}

QString ValueText(const QVariant& value)
{
    return db::valueText(value);
}

QString DisplayText(db::FieldType type, const QVariant& value)
{
    return db::displayText(type, value);
}

QString FieldText(const db::Recordset& rs, const QString& field)
{
    return rs.text(field);
}

QString FieldText(const db::Recordset& rs, int index)
{
    return rs.text(index);
}

bool IsNumericText(const QString& text, QString* message)
{
    if (text == u"-"_s) {
        if (message)
            *message = u"数字中只有一个'-'号"_s;
        return false;
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;

    bool point = false;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'-' && i == begin)
            continue;
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

bool IsDateText(const QString& text)
{
    QByteArray s = text::toGbk(text);
    if (s.size() < 8)
        return false;
    s += "  ";

    for (int i = 0; i < 4; ++i) {
        if (!isDigit(s[i]))
            return false;
    }
    if (!isDateSeparator(s[4]) || !isDigit(s[5]))
        return false;
    const int second = isDigit(s[6]) ? 7 : 6;
    if (!isDateSeparator(s[second]) || !isDigit(s[second + 1]))
        return false;
    const char after = s[second + 2];
    return isDigit(after) || after == ' ';
}

std::optional<QDate> WholeDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!IsDateText(trimmed))
        return std::nullopt;
    const std::optional<QDateTime> value = db::parseDateTimeText(trimmed);
    if (!value || value->time() != QTime(0, 0))
        return std::nullopt;
    return value->date();
}

bool IsCalendarDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    return IsDateText(trimmed) && db::parseDateTimeText(trimmed).has_value();
}

QString DateRefusal(const QString& caption, const QString& text)
{
    const QString date = text.trimmed();
    if (date.isEmpty() || IsCalendarDate(date))
        return {};
    return BadDateText(caption, date);
}

QString BadDateText(const QString& caption, const QString& text)
{
    QString name = caption.trimmed();
    if (name.endsWith(u':') || name.endsWith(u'：'))
        name.chop(1);
    return name + u':' + text.trimmed() + u" 不是有效的日期，正确的格式是2000-01-01。"_s;
}

CFieldRefusal CheckFieldText(const db::FieldInfo& field, const QString& text)
{
    CFieldRefusal refusal = check(field.name, field.type, text);
    // A save checks its cells before its questions: a day the calendar lacks is told here, not
    // by the database once the clerk has answered.
    if (refusal.IsEmpty() && field.type == db::FieldType::Date && !text.isEmpty() &&
        !IsCalendarDate(text))
        refusal.messages.append(BadDateText(field.name, text));
    return refusal;
}

namespace {

// What PutFieldText assigns once the text passed its check: an empty text leaves a NULL field
// NULL, gives a number 0 and a date nothing.
void assignChecked(db::Recordset& rs, int index, const QVariant& value, const QString& text)
{
    const QVariant current = rs.value(index);
    if ((!current.isValid() || current.isNull()) && text.isEmpty())
        return;
    QVariant toWrite = value;
    switch (rs.fieldInfo(index).type) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
        if (text.isEmpty())
            toWrite = QVariant(0);
        break;
    case db::FieldType::Double:
        if (text.isEmpty())
            toWrite = QVariant(0.0);
        break;
    case db::FieldType::Date:
        if (text.isEmpty())
            return;
        break;
    default:
        break;
    }
    rs.setValue(index, toWrite);
}

} // namespace

bool PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value,
                  CFieldRefusal* refusal)
{
    // The field is looked up once: a line's row puts a dozen cells.
    const int index = rs.fieldIndex(field);
    const db::FieldType type = index < 0 ? rs.fieldInfo(field).type : rs.fieldInfo(index).type;
    const QString text = ValueText(value);

    const QVariant current = rs.value(index);
    if ((!current.isValid() || current.isNull()) && text.isEmpty())
        return true;
    if (value.isNull())
        return false;

    const CFieldRefusal found = check(field, type, text);
    if (!found.IsEmpty()) {
        if (refusal)
            *refusal = found;
        return false;
    }
    assignChecked(rs, index, value, text);
    return true;
}

void PutCheckedFieldText(db::Recordset& rs, int index, const QString& text)
{
    assignChecked(rs, index, QVariant(text), text);
}

QString DecimalText(double value)
{
    return db::decimalText(value);
}

QString TrimmedFloatText(double value)
{
    QString text = QString::asprintf("%f", value);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString FixedText(double value, int decimals)
{
    // to_chars never looks at the C locale, which may write a comma.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const QString s = QString::fromLatin1(buffer, int(result.ptr - buffer));
    return s.size() < 8 ? QString(8 - s.size(), u' ') + s : s;
}

double ReadBack(double value, int decimals)
{
    // The digits FixedText writes, read back without the padding (which the reading skips).
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    double back = 0;
    const auto read = std::from_chars(buffer, written.ptr, back);
    return read.ec == std::errc() ? back : 0.0;
}

double LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    while (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n')
        ++begin;
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace fieldtext
