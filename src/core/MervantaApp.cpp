#include "MervantaApp.h"

#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QDateTime>
#include <QFile>

#include <charconv>
#include <climits>

using namespace Qt::StringLiterals;

CMervantaApp theApp;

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

// A value as text, the way a value given to a field reads before it is checked.
QString variantText(const QVariant& value)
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

CMervantaApp::CMervantaApp() : CMervantaApp(QString::fromUtf16(PRODUCT_TITLE)) {}

CMervantaApp::CMervantaApp(const QString& productTitle)
    : m_bSimpleEdition(productTitle.contains(u"进销存"_s) ? 1 : 0)
{
}

CMervantaApp::~CMervantaApp() = default;

QString CMervantaApp::GetFieldText(db::Recordset& rs, const QString& field)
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
        return ok ? decimalText(d) : trimRightBlanks(variantText(value));
    }
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
        return QString::number(value.toLongLong());
    default:
        return trimRightBlanks(variantText(value));
    }
}

bool CMervantaApp::PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value)
{
    const db::FieldType type = rs.fieldInfo(field).type;
    QString text = variantText(value);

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

QString CMervantaApp::MidDbcs(const QString& text, int from, int to)
{
    return text::fromGbk(text::midGbk(text::toGbk(text), from, to));
}

bool CMervantaApp::SaveFileToField(db::Recordset& rs, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return true;
    rs.setValue(u"图片"_s, bytes);
    rs.update();
    return true;
}

bool CMervantaApp::TableExists(const QString& table)
{
    if (!m_pConnection)
        return false;
    try {
        return m_pConnection->tableExists(table);
    } catch (const db::DbError&) {
        return false;
    }
}
