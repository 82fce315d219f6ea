/*
 * Converts loosely typed values into what a column of a given FieldType holds, and reads and
 * writes the text forms of dates and numbers. convertForField is the centre: it branches on the
 * field's type, passes the value through the number, date or text helpers, and gives back a typed
 * QVariant, an invalid QVariant for NULL, or a DbError thrown by refuse. The text parsers report
 * bad input with an empty optional and leave the message to that caller. packDateTime,
 * unpackDateTime and parseCanonicalUtf8 share one encoding of a moment, so a change to one has to
 * be made in all three. The state kept between calls is the per-thread cache of parsed type
 * declarations.
 */
#include "Value.h"

#include "DbError.h"

#include <QHash>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Type words of the program's DDL and of what the backends store, lower case.
struct TypeWord
{
    const char16_t* word;
    FieldType type;
    bool sized; // "(n)" gives the defined size
};

// Matched against the whole word before the parenthesis, so the order of the rows does not matter.
// "text" is absent because its type depends on whether a size follows, which parseDeclaredType
// decides.
const TypeWord kTypeWords[] = {
    {u"int", FieldType::Integer, false},
    {u"integer", FieldType::Integer, false},
    {u"long", FieldType::Integer, false},
    {u"counter", FieldType::Integer, false},
    {u"autoincrement", FieldType::Integer, false},
    {u"smallint", FieldType::SmallInt, false},
    {u"short", FieldType::SmallInt, false},
    {u"tinyint", FieldType::SmallInt, false},
    {u"byte", FieldType::SmallInt, false},
    {u"single", FieldType::Single, false},
    {u"real", FieldType::Single, false},
    {u"double", FieldType::Double, false},
    {u"float", FieldType::Double, false},
    {u"numeric", FieldType::Double, false},
    {u"decimal", FieldType::Double, false},
    {u"money", FieldType::Double, false},
    {u"currency", FieldType::Double, false},
    {u"datetime", FieldType::Date, false},
    {u"date", FieldType::Date, false},
    {u"time", FieldType::Date, false},
    {u"timestamp", FieldType::Date, false},
    {u"bit", FieldType::Boolean, false},
    {u"yesno", FieldType::Boolean, false},
    {u"logical", FieldType::Boolean, false},
    {u"boolean", FieldType::Boolean, false},
    {u"char", FieldType::FixedText, true},
    {u"nchar", FieldType::FixedText, true},
    {u"character", FieldType::FixedText, true},
    {u"varchar", FieldType::Text, true},
    {u"nvarchar", FieldType::Text, true},
    {u"memo", FieldType::Text, false},
    {u"longtext", FieldType::Text, false},
    {u"note", FieldType::Text, false},
    {u"image", FieldType::Binary, false},
    {u"longbinary", FieldType::Binary, false},
    {u"oleobject", FieldType::Binary, false},
    {u"blob", FieldType::Binary, false},
    {u"binary", FieldType::Binary, false},
    {u"varbinary", FieldType::Binary, false},
};

// ASCII digits alone: QChar::isDigit would also take digits of other scripts, for which
// subtracting u'0' gives a wrong value.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads 1..maxDigits digits at pos.
bool readNumber(QStringView s, int& pos, int maxDigits, int& value)
{
    int start = pos;
    value = 0;
    while (pos < s.size() && isDigit(s[pos]) && pos - start < maxDigits)
        value = value * 10 + (s[pos++].unicode() - u'0');
    // A digit left over after maxDigits is a failure, not the start of the next part: "12345" read
    // with a maximum of 4 is refused. pos has moved even when this returns false, so callers give
    // up then instead of trying again.
    return pos > start && (pos >= s.size() || !isDigit(s[pos]));
}

QString describe(const FieldInfo& field, const QVariant& value, const QString& reason)
{
    // Raw bytes are replaced by a fixed label so that they do not end up in a message for the
    // user.
    QString shown = value.typeId() == QMetaType::QByteArray ? u"(二进制数据)"_s : value.toString();
    return field.name + u':' + shown + u' ' + reason;
}

// Being noreturn is relied on: toNumber dereferences its optional right after a call, and cases in
// convertForField end with a call and no break.
[[noreturn]] void refuse(const FieldInfo& field, const QVariant& value, const QString& reason)
{
    throw DbError(describe(field, value, reason));
}

QString rightTrimmed(const QString& text)
{
    // Strips the blank U+0020 and no other white space; a trailing tab or line break stays part of
    // the text.
    int n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return n == text.size() ? text : text.left(n);
}

bool isTextual(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

// Blank text counts as NULL: isNull is set and the returned 0 means nothing, so callers test
// isNull before using the number. Types that are neither numeric nor textual, such as a date, are
// refused.
double toNumber(const FieldInfo& field, const QVariant& value, bool& isNull)
{
    isNull = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0; // the old engine's true
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    if (!isTextual(value))
        refuse(field, value, u"不是数字。"_s);
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        isNull = true;
        return 0;
    }
    std::optional<double> n = parseNumberText(text);
    if (!n)
        refuse(field, value, u"不是有效的数字。"_s);
    return *n;
}

} // namespace

namespace {

// Splits the declaration at the first parenthesis and looks up the word before it: "VARCHAR(20)"
// becomes word "varchar", type Text and size 20. When the word is unknown it returns false with
// type untouched and size 0.
bool parseDeclaredType(const QString& declared, FieldType& type, int& size)
{
    QString d = declared.trimmed().toLower();
    size = 0;
    int paren = d.indexOf(u'(');
    QString word = (paren < 0 ? d : d.left(paren)).trimmed();
    if (word.startsWith(u"double"))
        word = u"double"_s; // "double precision"
    // The lookup compares whole words, so the two-word form has to be reduced to a word of the
    // table first.
    if (word.startsWith(u"character varying"))
        word = u"varchar"_s;
    if (word.startsWith(u"timestamp"))
        word = u"timestamp"_s;
    if (word == u"text") {
        // text(n) is the sized text of the old DDL; plain text is unbounded.
        type = paren < 0 ? FieldType::Text : FieldType::FixedText;
    } else {
        bool found = false;
        for (const TypeWord& t : kTypeWords) {
            if (word == QStringView(t.word)) {
                type = t.type;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    // Numbers in parentheses after other types are ignored: "decimal(10,2)" gives Double with size
    // 0.
    if ((type == FieldType::FixedText || type == FieldType::Text) && paren >= 0) {
        int close = d.indexOf(u')', paren);
        bool ok = false;
        // Without a closing parenthesis the rest of the text is taken. Anything that is not a
        // positive whole number, as in "varchar(max)", leaves size at 0.
        int n = d.mid(paren + 1, close < 0 ? -1 : close - paren - 1).trimmed().toInt(&ok);
        if (ok && n > 0)
            size = n;
    }
    return true;
}

// One cached answer. Unknown declarations are kept too, with known false, so they are not parsed
// again either.
struct DeclaredType
{
    bool known = false;
    FieldType type = FieldType::Text;
    int size = 0;
};

} // namespace

bool fieldTypeFromDeclared(const QString& declared, FieldType& type, int& size)
{
    // Every recordset opened reads the declared types of its columns, and a database has only a
    // few distinct ones: each is parsed once.
    thread_local QHash<QString, DeclaredType> parsed;
    auto it = parsed.constFind(declared);
    if (it == parsed.constEnd()) {
        DeclaredType d;
        d.known = parseDeclaredType(declared, d.type, d.size);
        // Bounds the cache at 1001 entries. Clearing has to come before the insert, since it would
        // invalidate the iterator that the insert returns and the code below reads.
        if (parsed.size() > 1000)
            parsed.clear();
        it = parsed.insert(declared, d);
    }
    // size is reset even for an unknown type, while type keeps whatever the caller had put in it.
    size = 0;
    if (!it->known)
        return false;
    type = it->type;
    size = it->size;
    return true;
}

// Walks the text once from left to right, each step requiring what must come next. Missing
// seconds, or a missing time, stay 0: "2008/1/5 23:59" gives 23:59:00 on that day. An hour without
// minutes is refused, as is anything after the seconds.
std::optional<QDateTime> parseDateTimeText(QStringView text)
{
    QStringView s = text.trimmed();
    int pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int start = pos;
    // readNumber accepts one to four digits, so the length is checked apart: a two-digit year is
    // refused, not guessed at.
    if (!readNumber(s, pos, 4, year) || pos - start != 4)
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != u'-' && s[pos] != u'/'))
        return std::nullopt;
    // The second separator must equal the first, so "2008-1/5" is refused.
    QChar sep = s[pos++];
    if (!readNumber(s, pos, 2, month) || pos >= s.size() || s[pos] != sep)
        return std::nullopt;
    ++pos;
    if (!readNumber(s, pos, 2, day))
        return std::nullopt;
    if (pos < s.size()) {
        if (s[pos] != u' ' && s[pos] != u'T')
            return std::nullopt;
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'T'))
            ++pos;
        if (!readNumber(s, pos, 2, hour) || pos >= s.size() || s[pos] != u':')
            return std::nullopt;
        ++pos;
        if (!readNumber(s, pos, 2, minute))
            return std::nullopt;
        if (pos < s.size()) {
            if (s[pos] != u':')
                return std::nullopt;
            ++pos;
            if (!readNumber(s, pos, 2, second) || pos != s.size())
                return std::nullopt;
        }
    }
    // The digits can't give negative numbers, so upper limits are enough for the time. QDate finds
    // days that do not exist, such as 2008-2-30.
    QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second));
}

QString canonicalDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // Exactly 19 characters with no terminator, which is why the length is passed when the string
    // is built.
    char16_t buf[19];
    // Writes digits from the right and pads with zeros: put(5, 3, 2) puts "03" at positions 5 and
    // 6.
    auto put = [&buf](int at, int v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            buf[at + i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
    };
    put(0, d.year(), 4);
    buf[4] = u'-';
    put(5, d.month(), 2);
    buf[7] = u'-';
    put(8, d.day(), 2);
    buf[10] = u' ';
    put(11, t.hour(), 2);
    buf[13] = u':';
    put(14, t.minute(), 2);
    buf[16] = u':';
    put(17, t.second(), 2);
    return QString(reinterpret_cast<const QChar*>(buf), 19);
}

qint64 packDateTime(const QDate& date, const QTime& time)
{
    // 2000-01-01 is Julian day 2451545, so 00:01:05 on it packs to 2451545 * 86400 + 65 =
    // 211813488065, which needs 64 bits. Milliseconds are dropped.
    return date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
}

QDateTime unpackDateTime(qint64 packed)
{
    qint64 day = packed / 86400;
    // The remainder is at most 86399, so the milliseconds below reach at most 86399000 and fit an
    // int.
    int secs = int(packed % 86400);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(secs * 1000));
}

bool parseCanonicalUtf8(const char* s, int length, qint64& packed)
{
    // The length test must stay first: it guards the reads at fixed positions, and the text needs
    // no terminator. Unpadded forms that parseDateTimeText accepts, such as "2008-1-5", fail here.
    if (length != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    auto num = [s](int at, int width, int& out) {
        out = 0;
        for (int i = at; i < at + width; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) ||
        !num(17, 2, se))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59)
        return false;
    QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    // Same sum as packDateTime, so both give equal numbers for equal moments. packed is left alone
    // on each failure above.
    packed = date.toJulianDay() * 86400 + h * 3600 + mi * 60 + se;
    return true;
}

// Checks the grammar itself while copying into an ASCII buffer, then lets from_chars compute the
// value: " +1.50E+3 " is copied as "1.50e+3" and gives 1500.
std::optional<double> parseNumberText(QStringView text)
{
    QStringView s = text.trimmed();
    // At most one character is written to buf for each one read, so this limit of 64 keeps the
    // copy within its 72.
    if (s.isEmpty() || s.size() > 64)
        return std::nullopt;
    char buf[72];
    int n = 0;
    int pos = 0;
    // A leading "+" is skipped because from_chars does not accept one; in the exponent it does, so
    // there the sign is copied.
    if (s[pos] == u'+' || s[pos] == u'-') {
        if (s[pos] == u'-')
            buf[n++] = '-';
        ++pos;
    }
    int digits = 0;
    bool dot = false;
    for (; pos < s.size(); ++pos) {
        QChar c = s[pos];
        if (isDigit(c)) {
            ++digits;
            buf[n++] = char(c.unicode());
        } else if (c == u'.' && !dot) {
            dot = true;
            buf[n++] = '.';
        } else {
            break;
        }
    }
    // Digits on one side of the point are enough, so ".5" and "5." pass. A lone sign or point
    // stops here, and so do words like "inf" and "nan", which from_chars would take.
    if (digits == 0)
        return std::nullopt;
    if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E')) {
        buf[n++] = 'e';
        ++pos;
        if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-'))
            buf[n++] = char(s[pos++].unicode());
        int expDigits = 0;
        while (pos < s.size() && isDigit(s[pos])) {
            buf[n++] = char(s[pos++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    double value = 0;
    auto result = std::from_chars(buf, buf + n, value);
    // A number too large for a double, such as 1e999, is reported through ec and refused.
    if (result.ec != std::errc() || result.ptr != buf + n || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatNumber(double value)
{
    // Whole numbers are written out in full, since the shortest form to_chars picks for 100000 is
    // "1e+05". The limit also keeps the cast within qint64.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(result.ptr - buf));
}

int characterCount(const QString& text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is a high and a low surrogate; skipping the low one
        // counts the pair once.
        if (!text[i].isLowSurrogate())
            ++count;
    }
    return count;
}

QVariant convertForField(const FieldInfo& field, const QVariant& value)
{
    // An invalid QVariant is how NULL is returned throughout this function.
    if (!value.isValid() || value.isNull())
        return QVariant();

    switch (field.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        bool isNull = false;
        double n = toNumber(field, value, isNull);
        if (isNull)
            return QVariant();
        // A fraction goes to the nearest whole number (halves away from zero), as the old engine
        // stored it.
        double r = std::round(n);
        // The limits apply to the rounded value: 32767.4 fits a SmallInt as 32767, while 32767.5
        // rounds to 32768 and is refused. The test precedes the cast because converting a double
        // outside int's range is undefined.
        const double lo = field.type == FieldType::SmallInt ? -32768.0 : -2147483648.0;
        const double hi = field.type == FieldType::SmallInt ? 32767.0 : 2147483647.0;
        if (r < lo || r > hi)
            refuse(field, value,
                   field.type == FieldType::SmallInt ? u"超出短整数的范围。"_s
                                                     : u"超出整数的范围。"_s);
        return QVariant(int(r));
    }
    case FieldType::Single:
    case FieldType::Double: {
        bool isNull = false;
        double n = toNumber(field, value, isNull);
        if (isNull)
            return QVariant();
        // parseNumberText already refuses infinities, but a value that arrives as a double may
        // hold one.
        if (!std::isfinite(n))
            refuse(field, value, u"不是有效的数字。"_s);
        if (field.type == FieldType::Single) {
            if (std::fabs(n) > double(std::numeric_limits<float>::max()))
                refuse(field, value, u"超出单精度数的范围。"_s);
            // Going through float gives the caller the value at single precision: 0.1 comes back
            // as about 0.1000000015.
            n = double(float(n));
        }
        return QVariant(n);
    }
    case FieldType::Date: {
        switch (value.typeId()) {
        case QMetaType::QDateTime: {
            QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                refuse(field, value, u"不是有效的日期。"_s);
            QTime t = dt.time();
            // Rebuilt from hour, minute and second so that milliseconds, which the canonical text
            // has no place for, are dropped.
            return QVariant(QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second())));
        }
        case QMetaType::QDate: {
            QDate d = value.toDate();
            if (!d.isValid())
                refuse(field, value, u"不是有效的日期。"_s);
            return QVariant(QDateTime(d, QTime(0, 0)));
        }
        default:
            break;
        }
        if (!isTextual(value))
            refuse(field, value, u"不是日期。"_s);
        const QString text = value.toString().trimmed();
        // Blank text clears the column, as it does for numbers and truth values.
        if (text.isEmpty())
            return QVariant();
        std::optional<QDateTime> dt = parseDateTimeText(text);
        if (!dt)
            refuse(field, value, u"不是有效的日期，正确的格式是2000-01-01 00:00:00。"_s);
        return QVariant(*dt);
    }
    case FieldType::Boolean: {
        switch (value.typeId()) {
        case QMetaType::Bool:
            return QVariant(value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            // Any number other than 0 is true, whereas text is held to the fixed words below: the
            // number 5 is true, the text "5" is refused.
            return QVariant(value.toDouble() != 0);
        default:
            break;
        }
        if (!isTextual(value))
            refuse(field, value, u"不是是/否值。"_s);
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return QVariant();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"-1" || text == u"1" ||
            text == u"是")
            return QVariant(true);
        if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"0" || text == u"否")
            return QVariant(false);
        refuse(field, value, u"不是是/否值。"_s);
    }
    case FieldType::FixedText:
    case FieldType::Text: {
        QString text;
        switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::QChar:
            text = value.toString();
            break;
        case QMetaType::QByteArray:
            text = QString::fromUtf8(value.toByteArray());
            break;
        case QMetaType::Bool:
            // The same -1 and 0 that toNumber gives for truth values, so text and number columns
            // agree.
            text = value.toBool() ? u"-1"_s : u"0"_s;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Keeps a whole double free of an exponent: 100000.0 is stored as "100000".
            text = formatNumber(value.toDouble());
            break;
        case QMetaType::QDateTime:
            text = canonicalDateTime(value.toDateTime());
            break;
        case QMetaType::QDate:
            text = canonicalDateTime(QDateTime(value.toDate(), QTime(0, 0)));
            break;
        default:
            if (!value.canConvert<QString>())
                refuse(field, value, u"不是文本。"_s);
            text = value.toString();
            break;
        }
        // Trimming comes before the length check, so trailing blanks can't make a text too long. A
        // text left empty stays an empty text here and does not become NULL, unlike in the other
        // types.
        text = rightTrimmed(text);
        if (field.definedSize > 0 && characterCount(text) > field.definedSize)
            refuse(field, value, u"太长，此字段最多%1个字符。"_s.arg(field.definedSize));
        return QVariant(text);
    }
    case FieldType::Binary:
        // Bytes pass through unchanged; text is refused because nothing here says how it should be
        // encoded.
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        refuse(field, value, u"不是二进制数据。"_s);
    }
    // Each case above returns or throws, so this is reached just by a field type without a case of
    // its own.
    return value;
}

} // namespace db
