#include "core/FieldText.h"
#include "core/MervantaApp.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <climits>

// The value helpers of the application object that show a refusal; declared in MervantaApp.h.

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

// The integer a C program reads from the start of a text: blanks skipped, an optional sign, the
// digits after it; nothing numeric gives 0. Saturates instead of overflowing.
long long leadingInteger(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    long long n = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        if (n < LLONG_MAX / 10)
            n = n * 10 + (s[i].unicode() - '0');
    }
    return negative ? -n : n;
}

bool hasDigit(const QString& s)
{
    for (QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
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

} // namespace

QString CMervantaApp::GetFieldText(db::Recordset& rs, const QString& field)
{
    return FieldDisplayText(rs, field);
}

bool CMervantaApp::PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value)
{
    const db::FieldType type = rs.fieldInfo(field).type;
    QString text = FieldValueText(value);

    if (rs.isNull(field) && text.isEmpty())
        return true;
    if (value.isNull())
        return false;

    auto refuse = [&](const QString& reason) {
        ui::MessageBox::app(field + u":"_s + text + reason);
        return false;
    };

    QVariant toWrite = value;
    switch (type) {
    case db::FieldType::SmallInt:
        if (leadingInteger(text) > 65535)
            return refuse(u"数据超过整型最大值，请将字段改为长整型!"_s);
        [[fallthrough]];
    case db::FieldType::Integer:
    case db::FieldType::Double:
        if (text.isEmpty()) {
            toWrite = type == db::FieldType::Double ? QVariant(0.0) : QVariant(0);
            text = u"0"_s;
        }
        // A text without any digit (" -", ".", "-.") passes the character check but is no
        // number: refuse it here rather than let the save fail half-way in the database.
        if (!IsNumericText(text) || !hasDigit(text))
            return refuse(u"数据中有非法字符!"_s);
        break;
    case db::FieldType::Date:
        if (text.isEmpty())
            return true;
        if (!IsDateText(text))
            return refuse(u"日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s);
        break;
    default:
        break;
    }

    rs.setValue(field, toWrite);
    return true;
}

bool CMervantaApp::IsNumericText(const QString& text)
{
    if (text == u"-"_s) {
        ui::MessageBox::app(u"数字中只有一个'-'号"_s);
        return false;
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    bool point = false;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('-') && i == begin)
            continue;
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

bool CMervantaApp::IsDateText(const QString& text)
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
