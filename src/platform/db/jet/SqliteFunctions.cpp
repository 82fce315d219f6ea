#include "platform/db/jet/SqliteFunctions.h"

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

namespace db {

namespace {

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

// A date argument: a stored date, a text the old engine read as one, or a day count.
struct FunctionDef;

// What a call finds as its user data: its definition and the clock of its connection.
struct Registration
{
    const FunctionDef* def;
    StatementClock clock;
};

// Thrown inside a call whose statement ran past its end: the call fails as the progress handler
// ends a statement.
struct PastDeadline
{
};

// The statement's clock, looked at every so many steps of a long call (about a millisecond's).
class StepClock
{
public:
    explicit StepClock(sqlite3_context* ctx)
        : m_clock(static_cast<const Registration*>(sqlite3_user_data(ctx))->clock)
    {
    }
    void step(qint64 steps = 1)
    {
        m_steps += steps;
        if (m_steps < kStepsPerLook)
            return;
        m_steps = 0;
        if (m_clock.expired && m_clock.expired(m_clock.arg) != 0)
            throw PastDeadline();
    }

private:
    static constexpr qint64 kStepsPerLook = qint64(1) << 20;
    StatementClock m_clock;
    qint64 m_steps = 0;
};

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

// A text case-folded character by character, each fold as long as the character, so that a
// place in it is the same place in the text: what a comparison without regard to case compares.
QString foldedText(QString text)
{
    QChar* d = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                d[i] = QChar(char16_t(u + (u'a' - u'A')));
        } else if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t folded =
                QChar::toCaseFolded(QChar::surrogateToUcs4(d[i].unicode(), d[i + 1].unicode()));
            if (QChar::requiresSurrogates(folded)) {
                d[i] = QChar(QChar::highSurrogate(folded));
                d[i + 1] = QChar(QChar::lowSurrogate(folded));
            }
            ++i;
        } else if (!d[i].isSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(char32_t(d[i].unicode()));
            if (!QChar::requiresSurrogates(folded))
                d[i] = QChar(char16_t(folded));
        }
    }
    return text;
}

// Finds a text in another in steps linear in both (the prefix table of Knuth, Morris and Pratt):
// a long, repetitive sought text in megabytes costs no more than reading them.
class TextFinder
{
public:
    explicit TextFinder(QString sought) : m_sought(std::move(sought)), m_border(m_sought.size())
    {
        for (qsizetype i = 1, k = 0; i < m_sought.size(); ++i) {
            while (k > 0 && m_sought[i] != m_sought[k])
                k = m_border[k - 1];
            if (m_sought[i] == m_sought[k])
                ++k;
            m_border[i] = k;
        }
    }
    qsizetype size() const { return m_sought.size(); }
    // The first place of the sought text in text at or after from; -1 when there is none.
    qsizetype find(QStringView text, qsizetype from, StepClock& clock) const
    {
        const qsizetype m = m_sought.size();
        if (m == 0)
            return from <= text.size() ? from : -1;
        const char16_t* t = text.utf16();
        const char16_t* p = QStringView(m_sought).utf16();
        const qsizetype* border = m_border.data();
        qsizetype k = 0;
        for (qsizetype i = from; i < text.size(); ++i) {
            while (k > 0 && t[i] != p[k])
                k = border[k - 1];
            if (t[i] == p[k] && ++k == m)
                return i - m + 1;
            if ((i & 0xffff) == 0)
                clock.step(0x10000);
        }
        return -1;
    }

private:
    QString m_sought;
    std::vector<qsizetype> m_border;
};

// A pattern of Like: single characters (a given one, any one, one of a set) in pieces between
// stars. Each piece is matched at its first place that fits and no trial is taken back, so the
// work is at most the text's length times the pattern's, and the statement's clock is looked at
// as it goes.
class WildcardPattern
{
public:
    // How characters compare: the engine's LIKE folds the ASCII letters alone, a regular
    // expression without regard to case every letter.
    enum class Fold { Ascii, Unicode };
    struct Unit
    {
        enum class Kind { Given, Any, Set } kind = Kind::Given;
        char32_t c = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };

    explicit WildcardPattern(Fold fold) : m_fold(fold) { m_pieces.emplace_back(); }
    void add(Unit unit)
    {
        if (unit.kind == Unit::Kind::Given)
            unit.c = fold(unit.c);
        m_pieces.back().push_back(std::move(unit));
    }
    void addStar() { m_pieces.emplace_back(); }
    void neverMatch() { m_never = true; }

    bool matches(const std::u32string& text, StepClock& clock) const
    {
        if (m_never)
            return false;
        const Piece& first = m_pieces.front();
        if (m_pieces.size() == 1)
            return first.size() == text.size() && fitsAt(first, text, 0, clock);
        const Piece& last = m_pieces.back();
        if (first.size() + last.size() > text.size() || !fitsAt(first, text, 0, clock))
            return false;
        const size_t end = text.size() - last.size();
        size_t at = first.size();
        for (size_t p = 1; p + 1 < m_pieces.size(); ++p) {
            const Piece& piece = m_pieces[p];
            for (;; ++at) {
                if (at + piece.size() > end)
                    return false;
                if (fitsAt(piece, text, at, clock))
                    break;
            }
            at += piece.size();
        }
        return fitsAt(last, text, end, clock);
    }

private:
    using Piece = std::vector<Unit>;

    char32_t fold(char32_t c) const
    {
        if (m_fold == Fold::Unicode)
            return QChar::toCaseFolded(c);
        return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    }
    bool inSet(const Unit& unit, char32_t c) const
    {
        return std::any_of(unit.ranges.begin(), unit.ranges.end(),
                           [c](const auto& r) { return c >= r.first && c <= r.second; });
    }
    bool fits(const Unit& unit, char32_t c) const
    {
        switch (unit.kind) {
        case Unit::Kind::Any:
            return true;
        case Unit::Kind::Given:
            return fold(c) == unit.c;
        case Unit::Kind::Set:
            break;
        }
        const bool in = inSet(unit, c) || inSet(unit, QChar::toLower(c)) ||
                        inSet(unit, QChar::toUpper(c)) || inSet(unit, QChar::toCaseFolded(c));
        return in != unit.negated;
    }
    bool fitsAt(const Piece& piece, const std::u32string& text, size_t at, StepClock& clock) const
    {
        for (size_t i = 0; i < piece.size(); ++i) {
            if (!fits(piece[i], text[at + i])) {
                clock.step(qint64(i) + 1);
                return false;
            }
        }
        clock.step(qint64(piece.size()) + 1);
        return true;
    }

    Fold m_fold;
    std::vector<Piece> m_pieces;
    bool m_never = false;
};

// A Like pattern (in bytes) longer than the connection takes.
QString patternTooLongText(int longest)
{
    return u"Like 的模式太长：超过了 %1 个字节，请缩短模式。"_s.arg(longest);
}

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

std::optional<QDateTime> requireDate(sqlite3_context* ctx, sqlite3_value* v, const char* function);

template <int Part> void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const char* const kNames[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = requireDate(ctx, argv[0], kNames[Part]);
    if (!dt)
        return;
    int value = 0;
    switch (Part) {
    case 0:
        value = dt->date().year();
        break;
    case 1:
        value = dt->date().month();
        break;
    case 2:
        value = dt->date().day();
        break;
    case 3:
        value = dt->time().hour();
        break;
    case 4:
        value = dt->time().minute();
        break;
    case 5:
        value = dt->time().second();
        break;
    }
    sqlite3_result_int(ctx, value);
}

void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, canonicalDateTime(QDateTime::currentDateTime()));
}

void dateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, canonicalDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

void valFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The leading number of a text, its blanks, tabs and line ends left out (" 2 45 7" is 2457);
    // &H and &O read hexadecimal and octal digits, as a 16-bit whole number when they fit in
    // one, else a 32-bit one (&HFFFF is -1); 0 when there is none.
    QString text = textArg(argv[0]);
    text.removeIf([](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
    if (text.size() >= 2 && text[0] == u'&' &&
        (text[1].toUpper() == u'H' || text[1].toUpper() == u'O')) {
        const int radix = text[1].toUpper() == u'H' ? 16 : 8;
        qint64 value = 0;
        int digits = 0;
        for (int i = 2; i < text.size(); ++i) {
            const int digit = QStringView(u"0123456789ABCDEF").indexOf(text[i].toUpper());
            if (digit < 0 || digit >= radix)
                break;
            if (value == 0 && digit == 0)
                continue;
            if (++digits > (radix == 16 ? 8 : 11)) {
                resultError(ctx, u"Val：数值超出范围。"_s);
                return;
            }
            value = value * radix + digit;
        }
        if (value > 4294967295LL) {
            resultError(ctx, u"Val：数值超出范围。"_s);
            return;
        }
        if (value > 65535)
            value = value > 2147483647LL ? value - 4294967296LL : value;
        else if (value > 32767)
            value -= 65536;
        sqlite3_result_double(ctx, double(value));
        return;
    }
    // A number's digits, its point and an exponent after E or D ("1.5e2" is 150).
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    int end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    bool dot = false, digits = false;
    while (end < text.size() && (isDigit(text[end]) || (text[end] == u'.' && !dot))) {
        dot = dot || text[end] == u'.';
        digits = digits || text[end] != u'.';
        ++end;
    }
    if (!digits)
        return sqlite3_result_double(ctx, 0.0);
    std::string number = text.left(end).toStdString();
    if (number[0] == '+')
        number.erase(0, 1);
    bool smaller = false;
    if (end < text.size() && QStringView(u"eEdD").contains(text[end])) {
        int e = end + 1;
        if (e < text.size() && (text[e] == u'-' || text[e] == u'+'))
            ++e;
        const int first = e;
        while (e < text.size() && isDigit(text[e]))
            ++e;
        if (e > first) {
            number += 'e' + text.mid(end + 1, e - end - 1).toStdString();
            smaller = text[end + 1] == u'-';
        }
    }
    double n = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), n);
    // Too small a number is 0; too large one none the old engine held.
    if (result.ec == std::errc::result_out_of_range && !smaller)
        return resultError(ctx, u"Val：数值超出范围。"_s);
    sqlite3_result_double(ctx, result.ec == std::errc() ? n : 0.0);
}

// A length or a count a function takes: a negative one is the statement's error, as the old
// engine refused the call.
std::optional<int> lengthArg(sqlite3_context* ctx, sqlite3_value* v, const char* function)
{
    const int n = countArg(v);
    if (n >= 0)
        return n;
    resultError(ctx, QString::fromUtf8(function) + u"：长度不能小于0。"_s);
    return std::nullopt;
}

void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const std::optional<int> n = lengthArg(ctx, argv[1], "Left"))
        resultText(ctx, textArg(argv[0]).left(*n));
}

void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const std::optional<int> n = lengthArg(ctx, argv[1], "Right"))
        resultText(ctx, textArg(argv[0]).right(*n));
}

// Mid(text, start[, length]): from the start-th character (1 the first); beyond the text nothing.
void midFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int start = countArg(argv[1]);
    if (start < 1)
        return resultError(ctx, u"Mid：起始位置必须大于0。"_s);
    std::optional<int> length = -1;
    if (argc > 2 && !(length = lengthArg(ctx, argv[2], "Mid")))
        return;
    resultText(ctx, textArg(argv[0]).mid(start - 1, *length));
}

void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, characterCount(textArg(argv[0])));
}

std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value* v, const char* function);

double roundedDown(double v)
{
    return std::floor(v);
}

double cutToWhole(double v)
{
    return std::trunc(v);
}

// Int and Fix: a whole number as it is, another rounded by Round; one beyond 64 bits
// is the statement's error, as on the server.
template <double (*Round)(double), const char* Name>
void wholeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    if (const std::optional<double> v = numberArg(ctx, argv[0], Name))
        resultWhole(ctx, Round(*v));
}
constexpr char kIntName[] = "Int";
constexpr char kFixName[] = "Fix";

void cstrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, textArg(argv[0]));
}

// Str(n): the number with a leading blank where a minus sign would stand.
void strFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    const std::optional<double> n = numberArg(ctx, argv[0], "Str");
    if (!n)
        return;
    const QString text =
        type == SQLITE_INTEGER ? QString::number(sqlite3_value_int64(argv[0])) : jetNumberText(*n);
    resultText(ctx, *n < 0 ? text : u' ' + text);
}

void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); // a Null read as text, as a query shows it
}

void caseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    resultText(ctx, upper ? text.toUpper() : text.toLower());
}

void ucaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseFunction(ctx, argc, argv, true);
}

void lcaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseFunction(ctx, argc, argv, false);
}

// --- dates and texts of the old dialect

// The names the shop's Chinese system gives months and days (Sunday first).
const char16_t* const kMonthNames[] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                       u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
const char16_t* const kDayNames[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                     u"星期四", u"星期五", u"星期六"};
const char16_t* const kShortDayNames[] = {u"周日", u"周一", u"周二", u"周三",
                                          u"周四", u"周五", u"周六"};

QString monthName(int month, bool abbreviated)
{
    return abbreviated ? QString::number(month) + u'月'
                       : QString::fromUtf16(kMonthNames[month - 1]);
}

// Day of the week counted from firstDay (1 = Sunday ... 7 = Saturday; 0 is the system's first
// day, Monday on the shop's Chinese system).
int weekdayOf(const QDate& d, int firstDay = 1)
{
    if (firstDay == 0)
        firstDay = 2;
    return (d.dayOfWeek() % 7 - (firstDay - 1) + 7) % 7 + 1;
}

// Week of the year, weeks starting on firstDay. firstWeek: 0 or 1 the week of 1 January is the
// first, 2 the first week with four days of the year, 3 the first whole week; the days before
// belong to the last week of the year before.
int weekOfYear(const QDate& d, int firstDay = 1, int firstWeek = 1)
{
    const QDate jan1(d.year(), 1, 1);
    const int jan1Day = weekdayOf(jan1, firstDay);
    QDate start = jan1.addDays(1 - jan1Day);
    if ((firstWeek == 2 && jan1Day > 4) || (firstWeek == 3 && jan1Day > 1))
        start = start.addDays(7);
    if (d < start)
        return d.year() > 1 ? weekOfYear(QDate(d.year() - 1, 12, 31), firstDay, firstWeek) : 1;
    return int(start.daysTo(d) / 7) + 1;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

QString shortDate(const QDate& d)
{
    return u"%1-%2-%3"_s.arg(d.year()).arg(d.month()).arg(d.day());
}

QString longDate(const QDate& d)
{
    return u"%1年%2月%3日"_s.arg(d.year()).arg(d.month()).arg(d.day());
}

QString longTime(const QTime& t)
{
    return u"%1:%2:%3"_s.arg(t.hour()).arg(twoDigits(t.minute()), twoDigits(t.second()));
}

// A date as the old engine wrote it without a pattern: the date, its time when it has one, the
// time alone on day zero.
QString generalDate(const QDateTime& dt)
{
    const bool midnight = dt.time() == QTime(0, 0);
    if (dt.date() == dayZero() && !midnight)
        return longTime(dt.time());
    return midnight ? shortDate(dt.date()) : shortDate(dt.date()) + u' ' + longTime(dt.time());
}

// A date by a pattern of the old engine's codes: d dd ddd dddd ddddd dddddd, m mm mmm mmmm, y yy
// yyyy, q, w ww, h hh, n nn, s ss, c, ttttt, AM/PM am/pm A/P a/p AMPM; "text" and \c as they stand.
QString formatDateTime(const QDateTime& dt, const QString& pattern, int firstDay = 1,
                       int firstWeek = 1)
{
    struct Part
    {
        QString code; // empty: literal
        QString text; // the literal, or the letters of an AM/PM code as written
    };
    std::vector<Part> parts;
    bool twelveHours = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'"') {
            const int close = pattern.indexOf(u'"', i + 1);
            const int end = close < 0 ? int(pattern.size()) : close;
            parts.push_back({QString(), pattern.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < pattern.size()) {
            parts.push_back({QString(), QString(pattern[i + 1])});
            i += 2;
            continue;
        }
        const QStringView rest = QStringView(pattern).mid(i);
        bool half = false;
        for (const char16_t* form : {u"am/pm", u"a/p", u"ampm"}) {
            const QStringView f(form);
            if (rest.startsWith(f, Qt::CaseInsensitive)) {
                parts.push_back({u"a"_s, rest.left(f.size()).toString()});
                i += int(f.size());
                twelveHours = half = true;
                break;
            }
        }
        if (half)
            continue;
        // ttttt: the whole time, as Long Time writes it.
        if (rest.startsWith(u"ttttt", Qt::CaseInsensitive)) {
            parts.push_back({u"ttttt"_s, QString()});
            i += 5;
            continue;
        }
        const QChar l = c.toLower();
        if (!QStringView(u"ymdhnsqwc").contains(l)) {
            parts.push_back({QString(), QString(c)});
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == l)
            ++run;
        int take = run;
        if (l == u'y')
            take = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
        else if (l == u'q' || l == u'c')
            take = 1;
        else if (l == u'm')
            take = qMin(run, 4);
        else if (l == u'd')
            take = qMin(run, 6);
        else
            take = qMin(run, 2);
        parts.push_back({QString(take, l), QString()});
        i += take;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    QString previous;
    for (size_t k = 0; k < parts.size(); ++k) {
        const QString& code = parts[k].code;
        if (code.isEmpty()) {
            out += parts[k].text;
            continue;
        }
        QString kind = code;
        if (code == u"m" || code == u"mm") {
            // After h/hh or before s/ss it means minutes, otherwise the month.
            QString following;
            for (size_t j = k + 1; j < parts.size() && following.isEmpty(); ++j)
                following = parts[j].code;
            if (previous.startsWith(u'h') || following.startsWith(u's'))
                kind = code == u"mm" ? u"nn"_s : u"n"_s;
        }
        previous = code;
        const int hour = twelveHours ? (t.hour() % 12 == 0 ? 12 : t.hour() % 12) : t.hour();
        if (kind == u"a") {
            const QString& form = parts[k].text;
            const bool pm = t.hour() >= 12;
            if (form.size() == 4)
                out += pm ? u"下午"_s : u"上午"_s;
            else if (form.size() == 5)
                out += pm ? form.mid(3, 2) : form.left(2);
            else
                out += pm ? form.mid(2, 1) : form.left(1);
        } else if (kind == u"yyyy")
            out += QString::number(d.year());
        else if (kind == u"yy")
            out += twoDigits(d.year() % 100);
        else if (kind == u"y")
            out += QString::number(d.dayOfYear());
        else if (kind == u"q")
            out += QString::number((d.month() - 1) / 3 + 1);
        else if (kind == u"mmmm")
            out += monthName(d.month(), false);
        else if (kind == u"mmm")
            out += monthName(d.month(), true);
        else if (kind == u"mm")
            out += twoDigits(d.month());
        else if (kind == u"m")
            out += QString::number(d.month());
        else if (kind == u"dddddd")
            out += longDate(d);
        else if (kind == u"ddddd")
            out += shortDate(d);
        else if (kind == u"dddd")
            out += QString::fromUtf16(kDayNames[d.dayOfWeek() % 7]);
        else if (kind == u"ddd")
            out += QString::fromUtf16(kShortDayNames[d.dayOfWeek() % 7]);
        else if (kind == u"dd")
            out += twoDigits(d.day());
        else if (kind == u"d")
            out += QString::number(d.day());
        else if (kind == u"hh")
            out += twoDigits(hour);
        else if (kind == u"h")
            out += QString::number(hour);
        else if (kind == u"nn")
            out += twoDigits(t.minute());
        else if (kind == u"n")
            out += QString::number(t.minute());
        else if (kind == u"ss")
            out += twoDigits(t.second());
        else if (kind == u"s")
            out += QString::number(t.second());
        else if (kind == u"ww")
            out += QString::number(weekOfYear(d, firstDay, firstWeek));
        else if (kind == u"w")
            out += QString::number(weekdayOf(d, firstDay));
        else if (kind == u"c")
            out += generalDate(dt);
        else if (kind == u"ttttt")
            out += longTime(t);
    }
    return out;
}

// The digits of a number's magnitude rounded to decimals places, halves away from zero, from its
// 15 significant digits as the old engine saw a double ("2.345" to two places is "2.35"). whole
// has no leading zeros ("" for less than 1).
struct RoundedDigits
{
    QByteArray whole;
    QByteArray fraction;
};

RoundedDigits roundedDigits(double magnitude, int decimals)
{
    QByteArray digits;
    int point = 0;
    if (magnitude != 0) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                          std::chars_format::scientific, 14);
        const QByteArray text(buffer, int(result.ptr - buffer));
        const qsizetype e = text.indexOf('e');
        digits = text.left(1) + text.mid(2, e - 2);
        point = text.mid(e + 1).toInt() + 1;
    }
    if (point < 0) {
        digits.prepend(QByteArray(-point, '0'));
        point = 0;
    }
    const int keep = point + decimals;
    if (digits.size() < keep)
        digits.append(QByteArray(keep - digits.size(), '0'));
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i < 0) {
            digits.prepend('1');
            ++point;
        } else {
            ++digits[i];
        }
    }
    RoundedDigits r;
    r.whole = digits.left(point);
    qsizetype zeros = 0;
    while (zeros < r.whole.size() && r.whole[zeros] == '0')
        ++zeros;
    r.whole.remove(0, zeros);
    r.fraction = digits.mid(point);
    return r;
}

// The sections of a pattern, split at ";" outside quotes.
QStringList patternSections(const QString& pattern)
{
    QStringList sections{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && !quoted && i + 1 < pattern.size()) {
            sections.last() += c;
            sections.last() += pattern[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            sections << QString();
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// One section of a number pattern: 0 a digit always shown, # a digit shown where there is one,
// "." the decimal point, "," between digits groups the thousands, "%" multiplies by 100; quoted
// text, \c and other characters stand as written. minus: a negative value writes its sign first.
QString formatNumberSection(double value, const QString& section, bool minus)
{
    struct Part
    {
        char kind; // 'l' literal, 'i' whole digit, 'f' fraction digit, '.' the point
        QChar placeholder;
        QString text;
    };
    std::vector<Part> parts;
    bool point = false, grouping = false, percent = false;
    int wholePlaces = 0;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            parts.push_back({'l', QChar(), section.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            parts.push_back({'l', QChar(), QString(section[++i])});
        } else if (c == u'0' || c == u'#') {
            parts.push_back({point ? 'f' : 'i', c, QString()});
            wholePlaces += point ? 0 : 1;
        } else if (c == u'.' && !point) {
            point = true;
            parts.push_back({'.', QChar(), QString()});
        } else if (c == u',' && !point && wholePlaces > 0) {
            grouping = true;
        } else {
            percent = percent || c == u'%';
            parts.push_back({'l', QChar(), QString(c)});
        }
    }
    const double scaled = std::fabs(percent ? value * 100 : value);
    if (!std::isfinite(scaled))
        return jetNumberText(value);
    QString placeholders; // the fraction's, in order
    for (const Part& p : parts) {
        if (p.kind == 'f')
            placeholders += p.placeholder;
    }
    const RoundedDigits r = roundedDigits(scaled, int(placeholders.size()));
    qsizetype shown = placeholders.size();
    while (shown > 0 && placeholders[shown - 1] == u'#' && r.fraction[shown - 1] == '0')
        --shown;
    const QString whole = QString::fromLatin1(r.whole);
    QString out;
    if (minus && value < 0 && (!r.whole.isEmpty() || r.fraction.count('0') != r.fraction.size()))
        out += u'-';
    // The whole digits fill the placeholders from the right; the first takes any more there are.
    const qsizetype offset = wholePlaces - whole.size();
    int place = 0, fractionPlace = 0;
    for (const Part& p : parts) {
        if (p.kind == 'l') {
            out += p.text;
        } else if (p.kind == '.') {
            if (wholePlaces == 0)
                out += whole;
            out += u'.';
        } else if (p.kind == 'f') {
            if (fractionPlace < shown)
                out += QLatin1Char(r.fraction[fractionPlace]);
            ++fractionPlace;
        } else if (grouping) {
            if (place++ > 0)
                continue;
            int zeros = 0;
            for (const Part& q : parts)
                zeros += q.kind == 'i' && q.placeholder == u'0' ? 1 : 0;
            const QString digits = whole.rightJustified(qMin(zeros, wholePlaces), u'0');
            for (qsizetype at = 0; at < digits.size(); ++at) {
                if (at > 0 && (digits.size() - at) % 3 == 0)
                    out += u',';
                out += digits[at];
            }
        } else {
            const qsizetype k = place++;
            if (offset < 0 && k == 0)
                out += whole.left(1 - offset);
            else if (k - offset >= 0)
                out += whole[k - offset];
            else if (p.placeholder == u'0')
                out += u'0';
        }
    }
    return out;
}

// A number by a pattern of up to three sections: positive; negative (written without its sign);
// zero. An empty section takes the first one's place.
QString formatJetNumber(double value, const QString& pattern)
{
    const QStringList sections = patternSections(pattern);
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return formatNumberSection(value, sections[1], false);
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return formatNumberSection(value, sections[2], false);
    if (sections[0].isEmpty())
        return jetNumberText(value);
    return formatNumberSection(value, sections[0], true);
}

// The shop's currency: "¥1,234.50", a negative amount "¥-1,234.50".
QString currencyText(double value, const QString& digits)
{
    const QString amount = formatJetNumber(std::fabs(value), digits);
    return (value < 0 && amount.contains(QRegularExpression(u"[1-9]"_s)) ? u"¥-"_s : u"¥"_s) +
           amount;
}

// The named formats for numbers; nothing for another pattern.
std::optional<QString> namedNumberFormat(double value, const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"general number")
        return jetNumberText(value);
    if (n == u"currency")
        return currencyText(value, u"#,##0.00"_s);
    if (n == u"fixed")
        return formatJetNumber(value, u"0.00"_s);
    if (n == u"standard")
        return formatJetNumber(value, u"#,##0.00"_s);
    if (n == u"percent")
        return formatJetNumber(value, u"0.00%"_s);
    if (n == u"scientific") {
        if (value == 0)
            return u"0.00E+00"_s;
        const int exponent = int(std::floor(std::log10(std::fabs(value))));
        double mantissa = value / std::pow(10.0, exponent);
        QString digits = formatJetNumber(mantissa, u"0.00"_s);
        int e = exponent;
        if (digits.startsWith(u"10.") || digits.startsWith(u"-10.")) {
            digits = formatJetNumber(mantissa / 10, u"0.00"_s);
            ++e;
        }
        return digits + (e < 0 ? u"E-"_s : u"E+"_s) + twoDigits(std::abs(e));
    }
    if (n == u"yes/no")
        return value != 0 ? u"Yes"_s : u"No"_s;
    if (n == u"true/false")
        return value != 0 ? u"True"_s : u"False"_s;
    if (n == u"on/off")
        return value != 0 ? u"On"_s : u"Off"_s;
    return std::nullopt;
}

// The named formats for dates, as the shop's Chinese system wrote them; nothing for another.
std::optional<QString> namedDateFormat(const QDateTime& dt, const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"general date")
        return generalDate(dt);
    if (n == u"long date")
        return longDate(dt.date());
    if (n == u"medium date")
        return formatDateTime(dt, u"yy-mm-dd"_s);
    if (n == u"short date")
        return shortDate(dt.date());
    if (n == u"long time")
        return longTime(dt.time());
    if (n == u"medium time")
        return formatDateTime(dt, u"hh:nn AMPM"_s);
    if (n == u"short time")
        return formatDateTime(dt, u"h:nn"_s);
    return std::nullopt;
}

// Whether a pattern formats a date: it has date codes and no digit placeholders.
bool isDatePattern(const QString& pattern)
{
    if (namedDateFormat(QDateTime(dayZero(), QTime(0, 0)), pattern))
        return true;
    if (namedNumberFormat(0, pattern))
        return false;
    bool quoted = false, code = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'0' || c == u'#')
            return false;
        else if (QStringView(u"ymdhnsqwc").contains(c.toLower()) ||
                 QStringView(pattern).mid(i).startsWith(u"ttttt", Qt::CaseInsensitive))
            code = true;
    }
    return code;
}

// Moves a date by amount intervals: nothing for an interval the old dialect does not know, an
// invalid date where the move leaves every date the canonical form holds.
std::optional<QDateTime> addToDate(const QString& interval, double amount, const QDateTime& dt)
{
    // Each interval with more of it than twenty thousand years hold.
    static const struct
    {
        const char16_t* code;
        double farthest;
    } kIntervals[] = {{u"yyyy", 2e4}, {u"q", 8e4},   {u"m", 2.4e5},  {u"y", 7.4e6},
                      {u"d", 7.4e6},  {u"w", 7.4e6}, {u"ww", 1.1e6}, {u"h", 1.8e8},
                      {u"n", 1.1e10}, {u"s", 6.4e11}};
    const QString i = interval.trimmed().toLower();
    const auto known = std::find_if(std::begin(kIntervals), std::end(kIntervals),
                                    [&i](const auto& k) { return i == QStringView(k.code); });
    if (known == std::end(kIntervals))
        return std::nullopt;
    if (!(std::fabs(amount) <= known->farthest))
        return QDateTime();
    const qint64 n = qint64(std::trunc(amount));
    if (i == u"yyyy")
        return dt.addYears(int(n));
    if (i == u"q")
        return dt.addMonths(int(n * 3));
    if (i == u"m")
        return dt.addMonths(int(n));
    if (i == u"y" || i == u"d" || i == u"w")
        return dt.addDays(n);
    if (i == u"ww")
        return dt.addDays(n * 7);
    if (i == u"h")
        return dt.addSecs(n * 3600);
    if (i == u"n")
        return dt.addSecs(n * 60);
    return dt.addSecs(n);
}

std::optional<qint64> dateDifference(const QString& interval, const QDateTime& a,
                                     const QDateTime& b, int firstDay)
{
    const QString i = interval.trimmed().toLower();
    const QDate da = a.date(), db = b.date();
    // Seconds from a fixed origin, without time zones.
    auto seconds = [](const QDateTime& x) {
        return x.date().toJulianDay() * 86400 + x.time().msecsSinceStartOfDay() / 1000;
    };
    if (i == u"yyyy")
        return db.year() - da.year();
    if (i == u"q")
        return (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    if (i == u"m")
        return (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    if (i == u"y" || i == u"d")
        return db.toJulianDay() - da.toJulianDay();
    if (i == u"w")
        return (db.toJulianDay() - da.toJulianDay()) / 7;
    if (i == u"ww") {
        // The first days of the week crossed
        auto weekStart = [&](const QDate& d) {
            return d.toJulianDay() - (weekdayOf(d, firstDay) - 1);
        };
        return (weekStart(db) - weekStart(da)) / 7;
    }
    auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    if (i == u"h")
        return floorDiv(seconds(b), 3600) - floorDiv(seconds(a), 3600);
    if (i == u"n")
        return floorDiv(seconds(b), 60) - floorDiv(seconds(a), 60);
    if (i == u"s")
        return seconds(b) - seconds(a);
    return std::nullopt;
}

std::optional<int> datePartOf(const QString& interval, const QDateTime& dt, int firstDay,
                              int firstWeek)
{
    const QString i = interval.trimmed().toLower();
    const QDate d = dt.date();
    if (i == u"yyyy")
        return d.year();
    if (i == u"q")
        return (d.month() - 1) / 3 + 1;
    if (i == u"m")
        return d.month();
    if (i == u"y")
        return d.dayOfYear();
    if (i == u"d")
        return d.day();
    if (i == u"w")
        return weekdayOf(d, firstDay);
    if (i == u"ww")
        return weekOfYear(d, firstDay, firstWeek);
    if (i == u"h")
        return dt.time().hour();
    if (i == u"n")
        return dt.time().minute();
    if (i == u"s")
        return dt.time().second();
    return std::nullopt;
}

// A date argument, or the statement's error.
std::optional<QDateTime> requireDate(sqlite3_context* ctx, sqlite3_value* v, const char* function)
{
    std::optional<QDateTime> dt = dateArg(v);
    if (!dt)
        resultError(ctx, QString::fromUtf8(function) + u"：“"_s + textArg(v) + u"”不是日期。"_s);
    return dt;
}

void dateAddFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = requireDate(ctx, argv[2], "DateAdd");
    if (!dt)
        return;
    std::optional<QDateTime> r = addToDate(textArg(argv[0]), sqlite3_value_double(argv[1]), *dt);
    if (!r)
        return resultError(ctx, u"DateAdd：无效的间隔“"_s + textArg(argv[0]) + u"”。"_s);
    if (!isStorableDate(*r))
        return resultError(ctx, u"DateAdd：结果超出日期的范围。"_s);
    resultText(ctx, canonicalDateTime(*r));
}

// The optional first day of the week (0 to 7) and first week of the year (0 to 3) from argument
// from on; false, with the statement's error, for others.
bool weekArgs(sqlite3_context* ctx, int argc, sqlite3_value** argv, int from, int& firstDay,
              int& firstWeek, const char* function)
{
    firstDay = argc > from ? countArg(argv[from]) : 1;
    firstWeek = argc > from + 1 ? countArg(argv[from + 1]) : 1;
    if (firstDay >= 0 && firstDay <= 7 && firstWeek >= 0 && firstWeek <= 3)
        return true;
    resultError(ctx, QString::fromUtf8(function) + u"：无效的星期参数。"_s);
    return false;
}

void dateDiffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> a = requireDate(ctx, argv[1], "DateDiff");
    if (!a)
        return;
    std::optional<QDateTime> b = requireDate(ctx, argv[2], "DateDiff");
    if (!b)
        return;
    int firstDay = 1, firstWeek = 1;
    if (!weekArgs(ctx, argc, argv, 3, firstDay, firstWeek, "DateDiff"))
        return;
    std::optional<qint64> r = dateDifference(textArg(argv[0]), *a, *b, firstDay);
    if (!r)
        return resultError(ctx, u"DateDiff：无效的间隔“"_s + textArg(argv[0]) + u"”。"_s);
    sqlite3_result_int64(ctx, *r);
}

void datePartFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = requireDate(ctx, argv[1], "DatePart");
    if (!dt)
        return;
    int firstDay = 1, firstWeek = 1;
    if (!weekArgs(ctx, argc, argv, 2, firstDay, firstWeek, "DatePart"))
        return;
    std::optional<int> r = datePartOf(textArg(argv[0]), *dt, firstDay, firstWeek);
    if (!r)
        return resultError(ctx, u"DatePart：无效的间隔“"_s + textArg(argv[0]) + u"”。"_s);
    sqlite3_result_int(ctx, *r);
}

void dateSerialFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Beyond these no month or day count reaches a year the canonical form holds.
    const int year = countArg(argv[0]);
    const int months = countArg(argv[1]);
    const int days = countArg(argv[2]);
    if (year < -100000 || year > 100000 || std::abs(months) > 200000 || std::abs(days) > 5000000)
        return resultError(ctx, u"DateSerial：无效的日期。"_s);
    // Months and days beyond their range carry over, as the old engine counted.
    const QDate d = QDate(year >= 0 && year < 100 ? year + (year < 30 ? 2000 : 1900) : year, 1, 1)
                        .addMonths(months - 1)
                        .addDays(days - 1);
    if (!isStorableDate(QDateTime(d, QTime(0, 0))))
        return resultError(ctx, u"DateSerial：无效的日期。"_s);
    resultText(ctx, canonicalDateTime(QDateTime(d, QTime(0, 0))));
}

void cdateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = requireDate(ctx, argv[0], "CDate");
    if (dt)
        resultText(ctx, canonicalDateTime(*dt));
}

void dateValueFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = requireDate(ctx, argv[0], "DateValue");
    if (dt)
        resultText(ctx, canonicalDateTime(QDateTime(dt->date(), QTime(0, 0))));
}

void isNullFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? -1 : 0);
}

void sgnFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> n = numberArg(ctx, argv[0], "Sgn");
    if (!n)
        return;
    const double v = *n;
    sqlite3_result_int(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void sqrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> n = numberArg(ctx, argv[0], "Sqr");
    if (!n)
        return;
    const double v = *n;
    if (v < 0)
        return resultError(ctx, u"Sqr：负数不能开平方。"_s);
    sqlite3_result_double(ctx, std::sqrt(v));
}

// count copies of c as the result: a text longer than a value may be is the statement's error,
// found before anything is made. The text is made once, in the engine's own memory.
void resultRepeated(sqlite3_context* ctx, const QString& c, qint64 count, const QString& function)
{
    const QByteArray unit = c.toUtf8();
    if (unit.isEmpty() || count > valueCap(ctx) / unit.size())
        return resultTooLong(ctx, function);
    const sqlite3_uint64 bytes = sqlite3_uint64(count) * sqlite3_uint64(unit.size());
    char* text = static_cast<char*>(sqlite3_malloc64(bytes + 1));
    if (!text)
        return sqlite3_result_error_nomem(ctx);
    for (sqlite3_uint64 at = 0; at < bytes; at += sqlite3_uint64(unit.size()))
        std::memcpy(text + at, unit.constData(), size_t(unit.size()));
    text[bytes] = '\0';
    sqlite3_result_text64(ctx, text, bytes, sqlite3_free, SQLITE_UTF8);
}

void spaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const std::optional<int> n = lengthArg(ctx, argv[0], "Space"))
        resultRepeated(ctx, u" "_s, *n, u"Space"_s);
}

void stringFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<int> count = lengthArg(ctx, argv[0], "String");
    if (!count)
        return;
    // A character code: above 255 its remainder by 256, as the old engine took it; no text holds
    // the zero character.
    QString c;
    if (sqlite3_value_type(argv[1]) == SQLITE_INTEGER ||
        sqlite3_value_type(argv[1]) == SQLITE_FLOAT) {
        const int code = countArg(argv[1]);
        if (code < 0 || code % 256 == 0)
            return resultError(ctx, u"String：无效的字符编码。"_s);
        c = QString(QChar(char16_t(code % 256)));
    } else {
        c = textArg(argv[1]).left(1);
        if (c.size() == 1 && c[0].isHighSurrogate())
            c = textArg(argv[1]).left(2);
    }
    if (c.isEmpty())
        return resultError(ctx, u"String：缺少字符。"_s);
    resultRepeated(ctx, c, *count, u"String"_s);
}

void ascFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    if (text.isEmpty())
        return resultError(ctx, u"Asc：空的文本。"_s);
    sqlite3_result_int(ctx, text[0].unicode());
}

std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value* v, const char* function);

// Chr(code): the character of a code from 1 to 65535 (a text holds no zero character on the
// server, and a code beyond is none); another code is the statement's error on both engines.
void chrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> v = numberArg(ctx, argv[0], "Chr");
    if (!v)
        return;
    const double code = std::nearbyint(*v);
    if (!(code >= 1 && code <= 65535) || QChar::isSurrogate(char32_t(code)))
        return resultError(ctx, u"Chr：字符编码必须在 1 到 65535 之间（代理码位除外）。"_s);
    resultText(ctx, QString(QChar(char16_t(code))));
}

// InStr([start,] text, sought[, compare]): 1-based position, 0 when absent; found without regard
// to case (compare 1, and 2 as a query reads it) unless compare is 0. The compare argument comes
// with start, as the old engine took it.
void inStrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int start = argc >= 3 ? countArg(argv[0]) : 1;
    if (start < 1)
        return resultError(ctx, u"InStr：起始位置必须大于0。"_s);
    const int compare = argc == 4 ? countArg(argv[3]) : 1;
    if (compare < 0 || compare > 2)
        return resultError(ctx, u"InStr：无效的比较方式。"_s);
    const int textAt = argc >= 3 ? 1 : 0;
    auto compared = [&](const QString& t) { return compare == 0 ? t : foldedText(t); };
    const QString text = compared(textArg(argv[textAt]));
    if (start > text.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    StepClock clock(ctx);
    const TextFinder sought(compared(textArg(argv[textAt + 1])));
    sqlite3_result_int(ctx, int(sought.find(text, start - 1, clock)) + 1);
}

// Replace(text, find, with[, start[, count[, compare]]]): the text from start on, with the first
// count places of find (-1: all) replaced; found without regard to case, as InStr finds, unless
// compare is 0.
void replaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int start = argc > 3 ? countArg(argv[3]) : 1;
    if (start < 1)
        return resultError(ctx, u"Replace：起始位置必须大于0。"_s);
    const int count = argc > 4 ? countArg(argv[4]) : -1;
    if (count < -1)
        return resultError(ctx, u"Replace：替换次数不能小于 -1。"_s);
    const bool anyCase = argc < 6 || countArg(argv[5]) != 0;
    const QString text = textArg(argv[0]).mid(start - 1);
    const QString find = textArg(argv[1]);
    if (find.isEmpty() || count == 0)
        return resultCappedText(ctx, text, u"Replace"_s);
    const QString with = textArg(argv[2]);
    const QString searched = anyCase ? foldedText(text) : text;
    const TextFinder finder(anyCase ? foldedText(find) : find);
    StepClock clock(ctx);
    QString out;
    qsizetype from = 0;
    for (int done = 0; count < 0 || done < count; ++done) {
        const qsizetype at = finder.find(searched, from, clock);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += with;
        from = at + finder.size();
        if (out.size() > valueCap(ctx))
            return resultTooLong(ctx, u"Replace"_s);
    }
    out += QStringView(text).mid(from);
    resultCappedText(ctx, out, u"Replace"_s);
}

// Round(x[, decimals]): halves go to the even neighbour, as the old engine rounded.
void roundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Beyond these the scale is no longer a finite number.
    const int decimals = argc > 1 ? std::clamp(countArg(argv[1]), -308, 308) : 0;
    const double scale = std::pow(10.0, decimals);
    const std::optional<double> n = numberArg(ctx, argv[0], "Round");
    if (!n)
        return;
    const double v = *n;
    // To more decimals than a double holds the number stays as it is.
    const double r =
        std::fabs(v * scale) >= 4503599627370496.0 ? v : std::nearbyint(v * scale) / scale;
    if (decimals == 0 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    else
        sqlite3_result_double(ctx, r);
}

// An operand of \ and Mod: a whole number as it is, another rounded (halves to even).
std::optional<qint64> wholeOperand(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_value_int64(v);
    return wholeNumber(std::nearbyint(sqlite3_value_double(v)));
}

// a \ b and a Mod b: the operands rounded to whole numbers (halves to even), then divided. An
// operand or a quotient beyond 64 bits is the statement's error, as on the server.
template <bool Remainder> void wholeDivision(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A text (a date as the file stores it, a number's text) is read as a number is read
    // elsewhere: a date as its day count.
    bool told = false;
    auto operand = [&](sqlite3_value* v) -> std::optional<qint64> {
        if (told || sqlite3_value_type(v) != SQLITE_TEXT)
            return told ? std::nullopt : wholeOperand(v);
        const std::optional<double> n = numberArg(ctx, v, Remainder ? "Mod" : "\\");
        told = !n;
        return n ? wholeNumber(std::nearbyint(*n)) : std::nullopt;
    };
    const std::optional<qint64> a = operand(argv[0]);
    const std::optional<qint64> b = operand(argv[1]);
    if (told)
        return;
    if (!a || !b)
        return resultError(ctx, outOfRangeText());
    if (*b == 0)
        return resultError(ctx, u"division by zero"_s);
    if (*b == -1) {
        // The one quotient that does not fit: the smallest number negated.
        if (Remainder)
            return sqlite3_result_int64(ctx, 0);
        if (*a == std::numeric_limits<qint64>::min())
            return resultError(ctx, outOfRangeText());
        return sqlite3_result_int64(ctx, -*a);
    }
    sqlite3_result_int64(ctx, Remainder ? *a % *b : *a / *b);
}

void powerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative number to a fraction's power, or 0 to a negative one, has no value.
    const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (!std::isfinite(r))
        return resultError(ctx, outOfRangeText());
    sqlite3_result_double(ctx, r);
}

// mv_plus(a, b, minus): "+" and "-" by what the operands hold.
void plusFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc - 1, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool minus = sqlite3_value_int(argv[2]) != 0;
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    auto number = [](sqlite3_value* v, int type) -> std::optional<double> {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return sqlite3_value_double(v);
        if (type == SQLITE_TEXT)
            return parseNumberText(textArg(v));
        return std::nullopt;
    };
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        // A sum beyond 64 bits goes on as a number with a fraction, as the engine's own "+".
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        qint64 r = 0;
        if (!(minus ? qSubOverflow(a, b, &r) : qAddOverflow(a, b, &r)))
            return sqlite3_result_int64(ctx, r);
        return sqlite3_result_double(ctx, minus ? double(a) - double(b) : double(a) + double(b));
    }
    const std::optional<QDateTime> da =
        ta == SQLITE_TEXT ? parseDateTimeText(textArg(argv[0])) : std::nullopt;
    const std::optional<QDateTime> db =
        tb == SQLITE_TEXT ? parseDateTimeText(textArg(argv[1])) : std::nullopt;
    const std::optional<double> na = number(argv[0], ta);
    const std::optional<double> nb = number(argv[1], tb);
    if (da && nb) {
        // Days, fractions as the time of day; beyond four million days no date is left.
        if (!(std::fabs(*nb) <= 4e6))
            return resultError(ctx, u"日期加减的结果超出日期的范围。"_s);
        const qint64 seconds = qint64(std::llround(*nb * 86400.0));
        const QDateTime moved = da->addSecs(minus ? -seconds : seconds);
        if (!isStorableDate(moved) || moved.date() < QDate(100, 1, 1))
            return resultError(ctx, u"日期加减的结果超出日期的范围。"_s);
        resultText(ctx, canonicalDateTime(moved));
        return;
    }
    if (db && na && !minus) {
        // A number of days and a date: the date moved, as the other way round.
        if (!(std::fabs(*na) <= 4e6))
            return resultError(ctx, u"日期加减的结果超出日期的范围。"_s);
        const QDateTime moved = db->addSecs(qint64(std::llround(*na * 86400.0)));
        if (!isStorableDate(moved) || moved.date() < QDate(100, 1, 1))
            return resultError(ctx, u"日期加减的结果超出日期的范围。"_s);
        resultText(ctx, canonicalDateTime(moved));
        return;
    }
    if (da && db && minus) {
        sqlite3_result_double(ctx, double(db->secsTo(*da)) / 86400.0);
        return;
    }
    if (na && nb) {
        sqlite3_result_double(ctx, minus ? *na - *nb : *na + *nb);
        return;
    }
    if (!minus && ta == SQLITE_TEXT && tb == SQLITE_TEXT && !da && !db) {
        resultText(ctx, textArg(argv[0]) + textArg(argv[1]));
        return;
    }
    resultError(ctx, u"类型不符：“"_s + textArg(argv[0]) + (minus ? u"”-“"_s : u"”+“"_s) +
                         textArg(argv[1]) + u"”"_s);
}

// a & b: NULL joins as an empty text.
void concatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Null & Null is Null; a Null beside a value joins as nothing.
    if (std::all_of(argv, argv + argc,
                    [](sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; })) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 bytes = 0;
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        if (type != SQLITE_NULL && type != SQLITE_FLOAT)
            bytes += sqlite3_value_bytes(argv[i]);
    }
    if (bytes > valueCap(ctx))
        return resultTooLong(ctx, u"&"_s);
    QString out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            break;
        case SQLITE_FLOAT:
            out += jetNumberText(sqlite3_value_double(argv[i]));
            break;
        default:
            out += textArg(argv[i]);
            break;
        }
    }
    resultCappedText(ctx, out, u"&"_s);
}

// A pattern for texts: one with character places, "@" (a character or a blank) or "&" (a
// character or nothing).
bool isTextPattern(const QString& pattern)
{
    return pattern.contains(u'@') || pattern.contains(u'&');
}

// A text by a pattern for texts: its characters fill the places from the right, or from the left
// after "!"; those left over stand before the first place (after the last, from the left). "<"
// and ">" write it in small or capital letters; \x and "quoted" texts are written as they are.
QString formatJetText(QString text, const QString& pattern)
{
    if (pattern.contains(u'>'))
        text = text.toUpper();
    else if (pattern.contains(u'<'))
        text = text.toLower();
    const bool fromLeft = pattern.contains(u'!');
    qsizetype places = 0;
    for (QChar c : pattern)
        places += c == u'@' || c == u'&';
    // The character each place takes: from the left, the text's first ones; from the right, its
    // last ones.
    const qsizetype shift = fromLeft ? 0 : text.size() - places;
    const QString over = text.size() > places
                             ? (fromLeft ? text.mid(places) : text.left(text.size() - places))
                             : QString();
    QString out;
    qsizetype place = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'@' || c == u'&') {
            if (place == 0 && !fromLeft)
                out += over;
            const qsizetype from = place + shift;
            if (from >= 0 && from < text.size())
                out += text[from];
            else if (c == u'@')
                out += u' ';
            if (++place == places && fromLeft)
                out += over;
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            out += pattern[++i];
        } else if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end;
        } else if (c != u'!' && c != u'<' && c != u'>') {
            out += c;
        }
    }
    return out;
}

// Format(value[, pattern[, firstday[, firstweek]]]): numbers by digit patterns or a named format,
// dates by date codes or a named format (a number as a date where the pattern is one, a date as
// its day count where the pattern is for numbers), other texts as they are; a pattern for texts
// takes the value's text.
void formatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = argc > 1 ? textArg(argv[1]) : QString();
    // A pattern is a few codes; each code is looked up at each of its places.
    constexpr qsizetype kLongestPattern = 255;
    if (pattern.size() > kLongestPattern)
        return resultError(ctx, u"Format：格式太长，最多 %1 个字符。"_s.arg(kLongestPattern));
    int firstDay = 1, firstWeek = 1;
    if (!weekArgs(ctx, argc, argv, 2, firstDay, firstWeek, "Format"))
        return;
    const int type = sqlite3_value_type(argv[0]);
    if (isTextPattern(pattern)) {
        static const QRegularExpression stored(
            u"^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"_s);
        QString text = type == SQLITE_INTEGER ? QString::number(sqlite3_value_int64(argv[0]))
                       : type == SQLITE_FLOAT ? jetNumberText(sqlite3_value_double(argv[0]))
                                              : textArg(argv[0]);
        if (type == SQLITE_TEXT && stored.match(text).hasMatch()) {
            if (const std::optional<QDateTime> date = jetDateText(text))
                text = generalDate(*date);
        }
        return resultText(ctx, formatJetText(text, pattern));
    }
    // ">" and "<" make the value's text upper or lower case (a number's has no letters).
    if (pattern == u">" || pattern == u"<") {
        if (type == SQLITE_INTEGER)
            return resultText(ctx, QString::number(sqlite3_value_int64(argv[0])));
        if (type == SQLITE_FLOAT)
            return resultText(ctx, jetNumberText(sqlite3_value_double(argv[0])));
        const QString text = textArg(argv[0]);
        return resultText(ctx, pattern == u">" ? text.toUpper() : text.toLower());
    }
    std::optional<double> number;
    std::optional<QDateTime> date;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        number = sqlite3_value_double(argv[0]);
    } else if (type == SQLITE_TEXT) {
        const QString text = textArg(argv[0]);
        date = jetDateText(text);
        if (!date)
            number = parseNumberText(text);
        if (!date && !number) {
            if (pattern == u">" || pattern == u"<")
                return resultText(ctx, pattern == u">" ? text.toUpper() : text.toLower());
            return resultText(ctx, text);
        }
    } else {
        return resultText(ctx, textArg(argv[0]));
    }
    if (pattern.trimmed().isEmpty()) {
        // Without a format a text stays as written ("12:30" is not "12:30:00"); only a date as
        // this file stores it is shown as the grid shows a date.
        static const QRegularExpression stored(
            u"^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"_s);
        if (type == SQLITE_TEXT && !stored.match(textArg(argv[0])).hasMatch())
            return resultText(ctx, textArg(argv[0]));
        if (date)
            return resultText(ctx, generalDate(*date));
        return resultText(ctx, type == SQLITE_INTEGER
                                   ? QString::number(sqlite3_value_int64(argv[0]))
                                   : jetNumberText(*number));
    }
    if (number && isDatePattern(pattern)) {
        date = serialDate(*number);
        if (!date)
            return resultError(ctx, u"Format：数值超出日期的范围。"_s);
    }
    if (date && !isDatePattern(pattern))
        number = serialOf(*date);
    else if (date) {
        const std::optional<QString> named = namedDateFormat(*date, pattern);
        return resultText(ctx,
                          named ? *named : formatDateTime(*date, pattern, firstDay, firstWeek));
    }
    const std::optional<QString> named = namedNumberFormat(*number, pattern);
    resultText(ctx, named ? *named : formatJetNumber(*number, pattern));
}

// --- conversions, choices and the rest of the old engine's functions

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

// CInt, CLng, CByte: halves go to the even neighbour, as the old engine converted; beyond the
// type's range the statement fails.
template <int Kind> void convertWhole(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const struct
    {
        const char* name;
        qint64 low;
        qint64 high;
    } kTypes[] = {{"CInt", -32768, 32767}, {"CLng", -2147483648LL, 2147483647}, {"CByte", 0, 255}};
    const qint64 Low = kTypes[Kind].low, High = kTypes[Kind].high;
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(argv[0]);
        if (n < Low || n > High)
            return resultError(ctx, outOfRangeText());
        return sqlite3_result_int64(ctx, n);
    }
    const std::optional<double> v = numberArg(ctx, argv[0], kTypes[Kind].name);
    if (!v)
        return;
    const double rounded = std::nearbyint(*v);
    if (!(rounded >= double(Low) && rounded <= double(High)))
        return resultError(ctx, outOfRangeText());
    sqlite3_result_int64(ctx, qint64(rounded));
}

// CDbl, CSng: the number a value converts to.
template <bool Single> void convertDouble(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const std::optional<double> v = numberArg(ctx, argv[0], Single ? "CSng" : "CDbl"))
        sqlite3_result_double(ctx, *v);
}

// A whole number rounded from quotient and remainder of a division by divisor: halves to the
// even neighbour.
qint64 halfEven(qint64 quotient, qint64 remainder, qint64 divisor)
{
    const qint64 twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > divisor || (twice == divisor && quotient % 2 != 0))
        return quotient + (remainder < 0 ? -1 : 1);
    return quotient;
}

// A number as a currency amount: whole ten-thousandths, halves to the even neighbour, taken from
// its 15 significant digits as the old engine saw a double (2.34565 is 2.3456, 2.34575 2.3458,
// though neither is exact in binary); nothing beyond the currency's range.
std::optional<qint64> currencyUnits(double v)
{
    if (!(std::fabs(v) < 922337203685477.0))
        return std::nullopt;
    if (v == 0)
        return 0;
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v),
                                   std::chars_format::scientific, 14)
                         .ptr;
    const std::string_view text(buffer, size_t(end - buffer));
    const size_t e = text.find('e');
    std::string digits = std::string(text.substr(0, 1)) + std::string(text.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    // The digits that make whole ten-thousandths, the rest what is rounded away.
    const int kept = exponent + 5;
    if (kept <= 0)
        return 0;
    if (kept >= int(digits.size()))
        digits.append(size_t(kept) - digits.size() + 1, '0');
    qint64 units = 0;
    for (int i = 0; i < kept; ++i)
        units = units * 10 + (digits[size_t(i)] - '0');
    const std::string_view rest = std::string_view(digits).substr(size_t(kept));
    const bool half = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos;
    if (rest[0] > '5' || (rest[0] == '5' && !half) || (half && units % 2 != 0))
        ++units;
    return v < 0 ? -units : units;
}

// CCur: four decimals, halves to the even neighbour, within the old engine's currency range.
void ccurFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> v = numberArg(ctx, argv[0], "CCur");
    if (!v)
        return;
    const std::optional<qint64> units = currencyUnits(*v);
    if (!units)
        return resultError(ctx, outOfRangeText());
    sqlite3_result_double(ctx, double(*units) / 10000);
}

// mv_roundcur(amount[, decimals]): Round of a currency amount, on its decimal digits (2.345 to
// two places is 2.34, where the double it is held in would give 2.35).
void roundCurrencyFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int decimals = argc > 1 ? std::clamp(countArg(argv[1]), -14, 4) : 0;
    const std::optional<double> v = numberArg(ctx, argv[0], "Round");
    if (!v)
        return;
    const std::optional<qint64> units = currencyUnits(*v);
    if (!units)
        return resultError(ctx, outOfRangeText());
    qint64 divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    const qint64 rounded = halfEven(*units / divisor, *units % divisor, divisor);
    // Whole hundreds of millions of millions and more: beyond the currency's range once rounded.
    if (divisor > 10000 && (rounded > 922337203685477LL / (divisor / 10000) ||
                            rounded < -922337203685477LL / (divisor / 10000)))
        return resultError(ctx, outOfRangeText());
    sqlite3_result_double(ctx, divisor >= 10000 ? double(rounded) * double(divisor / 10000)
                                                : double(rounded) / double(10000 / divisor));
}

void cboolFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const std::optional<double> v = numberArg(ctx, argv[0], "CBool"))
        sqlite3_result_int(ctx, *v != 0 ? -1 : 0);
}

// Switch(condition, value, ...): the value of the first true condition, Null when none is.
void switchFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc == 0 || argc % 2 != 0)
        return resultError(ctx, u"Switch：参数必须是成对的条件和值。"_s);
    for (int i = 0; i < argc; i += 2) {
        if (truthOf(argv[i]))
            return sqlite3_result_value(ctx, argv[i + 1]);
    }
    sqlite3_result_null(ctx);
}

// Choose(index, value1, ...): the index-th value (the index rounded), Null beyond them.
void chooseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2)
        return resultError(ctx, u"Choose：缺少参数。"_s);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const std::optional<double> v = numberArg(ctx, argv[0], "Choose");
    if (!v)
        return;
    const double index = std::nearbyint(*v);
    if (index >= 1 && index < argc)
        return sqlite3_result_value(ctx, argv[int(index)]);
    sqlite3_result_null(ctx);
}

void isNumericFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool numeric = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        numeric = true;
        break;
    case SQLITE_TEXT:
        numeric = numberOfText(textArg(argv[0])).has_value();
        break;
    default:
        break;
    }
    sqlite3_result_int(ctx, numeric ? -1 : 0);
}

void isDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const bool date =
        sqlite3_value_type(argv[0]) == SQLITE_TEXT && jetDateText(textArg(argv[0])).has_value();
    sqlite3_result_int(ctx, date ? -1 : 0);
}

// StrComp(a, b[, compare]): -1, 0 or 1; compare 0 by the characters' codes, else (the default in
// a query) without regard to case.
void strCompFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int compare = argc > 2 ? countArg(argv[2]) : 1;
    if (compare < 0 || compare > 2)
        return resultError(ctx, u"StrComp：无效的比较方式。"_s);
    const int r = textArg(argv[0]).compare(textArg(argv[1]),
                                           compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    sqlite3_result_int(ctx, r < 0 ? -1 : (r > 0 ? 1 : 0));
}

void monthNameFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int month = countArg(argv[0]);
    if (month < 1 || month > 12)
        return resultError(ctx, u"MonthName：月份必须在1到12之间。"_s);
    resultText(ctx, monthName(month, argc > 1 && truthOf(argv[1])));
}

// WeekdayName(day[, abbreviated[, firstday]]): day counted from firstday (Sunday by default).
void weekdayNameFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int day = countArg(argv[0]);
    int firstDay = argc > 2 ? countArg(argv[2]) : 1;
    if (day < 1 || day > 7 || firstDay < 0 || firstDay > 7)
        return resultError(ctx, u"WeekdayName：星期必须在1到7之间。"_s);
    if (firstDay == 0)
        firstDay = 2;
    const int sundayBased = (day - 1 + firstDay - 1) % 7;
    const bool abbreviated = argc > 1 && truthOf(argv[1]);
    resultText(ctx, QString::fromUtf16(abbreviated ? kShortDayNames[sundayBased]
                                                   : kDayNames[sundayBased]));
}

void weekdayFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<QDateTime> dt = requireDate(ctx, argv[0], "Weekday");
    int firstDay = 1, firstWeek = 1;
    if (dt && weekArgs(ctx, argc, argv, 1, firstDay, firstWeek, "Weekday"))
        sqlite3_result_int(ctx, weekdayOf(dt->date(), firstDay));
}

// Time(): the time of day, on day zero as the old engine held a time alone.
void timeFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, canonicalDateTime(QDateTime(dayZero(), QTime::currentTime())));
}

void timeSerialFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    double seconds = 0;
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> v = numberArg(ctx, argv[i], "TimeSerial");
        if (!v)
            return;
        seconds += std::nearbyint(*v) * (i == 0 ? 3600 : (i == 1 ? 60 : 1));
    }
    const std::optional<QDateTime> dt = serialDate(seconds / 86400);
    if (!dt)
        return resultError(ctx, u"TimeSerial：无效的时间。"_s);
    resultText(ctx, canonicalDateTime(*dt));
}

void timeValueFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const std::optional<QDateTime> dt = requireDate(ctx, argv[0], "TimeValue"))
        resultText(ctx, canonicalDateTime(QDateTime(dayZero(), dt->time())));
}

// Log, Exp, Atn, Cos, Sin, Tan, Abs: a number's function; Log is the natural logarithm.
template <int Kind> void mathFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const char* const kNames[] = {"Log", "Exp", "Atn", "Cos", "Sin", "Tan", "Abs"};
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (Kind == 6 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(argv[0]);
        if (n == std::numeric_limits<qint64>::min())
            return resultError(ctx, outOfRangeText());
        return sqlite3_result_int64(ctx, n < 0 ? -n : n);
    }
    const std::optional<double> v = numberArg(ctx, argv[0], kNames[Kind]);
    if (!v)
        return;
    double r = 0;
    switch (Kind) {
    case 0:
        if (!(*v > 0))
            return resultError(ctx, u"Log：参数必须大于0。"_s);
        r = std::log(*v);
        break;
    case 1:
        r = std::exp(*v);
        break;
    case 2:
        r = std::atan(*v);
        break;
    case 3:
        r = std::cos(*v);
        break;
    case 4:
        r = std::sin(*v);
        break;
    case 5:
        r = std::tan(*v);
        break;
    default:
        r = std::fabs(*v);
        break;
    }
    if (!std::isfinite(r))
        return resultError(ctx, outOfRangeText());
    sqlite3_result_double(ctx, r);
}

// Hex, Oct: a whole number's digits; a negative one in 16 bits, or 32 where 16 do not hold it.
template <int Base> void radixFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    // A text that is no number is refused as any number argument is, never read as its bytes.
    if (Base == 16 && type == SQLITE_BLOB) {
        // Bytes keep the engine's own meaning of hex(): their digits.
        const int size = sqlite3_value_bytes(argv[0]);
        const qint64 limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
        if (2 * qint64(size) > limit)
            return sqlite3_result_error_toobig(ctx);
        const void* bytes = sqlite3_value_blob(argv[0]);
        const QByteArray digits =
            QByteArray::fromRawData(static_cast<const char*>(bytes), size).toHex().toUpper();
        sqlite3_result_text64(ctx, digits.constData(), sqlite3_uint64(digits.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    const std::optional<double> v = numberArg(ctx, argv[0], Base == 16 ? "Hex" : "Oct");
    if (!v)
        return;
    // The old engine's long integers alone, as the server takes them.
    const double n = std::nearbyint(*v);
    if (!(n >= -2147483648.0 && n <= 2147483647.0))
        return resultError(ctx, outOfRangeText());
    qint64 bits = qint64(n);
    if (bits < 0)
        bits += bits >= -32768 ? 65536 : 4294967296LL;
    resultText(ctx, QString::number(bits, Base).toUpper());
}

// LTrim, RTrim, Trim: the blanks at the start, the end or both cut.
template <bool Start, bool End>
void trimFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    qsizetype from = 0, to = text.size();
    while (Start && from < to && text[from] == u' ')
        ++from;
    while (End && to > from && text[to - 1] == u' ')
        --to;
    resultText(ctx, text.mid(from, to - from));
}

// StrConv's conversions.
constexpr int kUpperCase = 1, kLowerCase = 2, kProperCase = 3, kWide = 4, kNarrow = 8;

// Whether a character ends a word for the proper case: the blanks and control characters the old
// engine named, and the full-width blank of the shop's system.
bool endsWord(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0 || (u >= 9 && u <= 13) || u == u' ' || u == 0x3000;
}

// The printable half-width characters and the blank made full-width (wide), or back.
QString convertedWidth(QString text, bool wide)
{
    QChar* d = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = d[i].unicode();
        if (wide && u >= 0x21 && u <= 0x7e)
            d[i] = QChar(char16_t(u - 0x21 + 0xff01));
        else if (wide && u == u' ')
            d[i] = QChar(char16_t(0x3000));
        else if (!wide && u >= 0xff01 && u <= 0xff5e)
            d[i] = QChar(char16_t(u - 0xff01 + 0x21));
        else if (!wide && u == 0x3000)
            d[i] = QChar(u' ');
    }
    return text;
}

// StrConv(text, conversion[, locale]): 1 capitals, 2 small letters, 3 the first letter of each
// word a capital and the rest small, with 4 (half-width characters made full-width) or 8 (the
// reverse) added or alone. The conversions of Japanese and of bytes the shop's system does not
// make: refused, as every other value, as the old engine refused an invalid call.
void strConvFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> given = numberArg(ctx, argv[1], "StrConv");
    if (!given)
        return;
    const double conversion = std::nearbyint(*given);
    const int c = conversion >= 0 && conversion <= 15 ? int(conversion) : -1;
    if (c < 0 || (c & (kWide | kNarrow)) == (kWide | kNarrow))
        return resultError(ctx, u"StrConv：无效的过程调用或参数（转换方式 %1）。"_s.arg(
                                    jetNumberText(conversion)));
    // Made narrow before the letters' case changes, made wide after, as on the server.
    QString text = textArg(argv[0]);
    if (c & kNarrow)
        text = convertedWidth(std::move(text), false);
    switch (c & kProperCase) {
    case kUpperCase:
        text = text.toUpper();
        break;
    case kLowerCase:
        text = text.toLower();
        break;
    case kProperCase: {
        text = text.toLower();
        bool start = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (endsWord(text[i])) {
                start = true;
            } else if (start) {
                if (!text[i].isSurrogate())
                    text[i] = text[i].toUpper();
                start = false;
            }
        }
        break;
    }
    default:
        break;
    }
    if (c & kWide)
        text = convertedWidth(std::move(text), true);
    resultText(ctx, text);
}

void strReverseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    QString out;
    out.reserve(text.size());
    // By characters: a pair of surrogates stays in its order.
    for (qsizetype i = text.size(); i > 0;) {
        const qsizetype n =
            i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate() ? 2 : 1;
        i -= n;
        out += QStringView(text).mid(i, n);
    }
    resultText(ctx, out);
}

// InStrRev(text, sought[, start[, compare]]): the last position at which sought lies within the
// first start characters (all of them by default), without regard to case unless compare is 0.
void inStrRevFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    const QString sought = textArg(argv[1]);
    int start = argc > 2 ? countArg(argv[2]) : -1;
    const int compare = argc > 3 ? countArg(argv[3]) : 1;
    if ((start < 1 && start != -1) || compare < 0 || compare > 2)
        return resultError(ctx, u"InStrRev：无效的参数。"_s);
    if (start == -1)
        start = int(text.size());
    if (start > text.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (sought.isEmpty()) {
        sqlite3_result_int(ctx, start);
        return;
    }
    // The first place of the reversed sought text in the reversed text is the last place, found
    // in steps linear in both under the statement's clock.
    QString hay = text.left(start);
    QString needle = sought;
    if (compare != 0) {
        hay = foldedText(std::move(hay));
        needle = foldedText(std::move(needle));
    }
    std::reverse(hay.begin(), hay.end());
    std::reverse(needle.begin(), needle.end());
    StepClock clock(ctx);
    const qsizetype at = TextFinder(needle).find(hay, 0, clock);
    sqlite3_result_int(ctx, at < 0 ? 0 : int(hay.size() - at - needle.size()) + 1);
}

// A tri-state argument of the Format… functions: -1 true, 0 false, -2 (or none) the default.
bool triState(int argc, sqlite3_value** argv, int at, bool byDefault)
{
    if (argc <= at)
        return byDefault;
    const int v = countArg(argv[at]);
    return v == -2 ? byDefault : v != 0;
}

// FormatNumber, FormatCurrency, FormatPercent (value[, decimals[, leading digit[, parentheses[,
// grouping]]]]): two decimals by default, as the shop's system wrote numbers.
template <int Kind> void formatAmountFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const char* const kNames[] = {"FormatNumber", "FormatCurrency", "FormatPercent"};
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<double> v = numberArg(ctx, argv[0], kNames[Kind]);
    if (!v)
        return;
    int decimals = argc > 1 ? countArg(argv[1]) : -1;
    if (decimals == -1)
        decimals = 2;
    if (decimals < 0 || decimals > 99)
        return resultError(ctx, QString::fromUtf8(kNames[Kind]) + u"：无效的小数位数。"_s);
    const bool leading = triState(argc, argv, 2, true);
    const bool parentheses = triState(argc, argv, 3, false);
    const bool grouping = triState(argc, argv, 4, true);
    QString digits = grouping ? (leading ? u"#,##0"_s : u"#,###"_s) : (leading ? u"0"_s : u"#"_s);
    if (decimals > 0)
        digits += u'.' + QString(decimals, u'0');
    if (Kind == 2) {
        digits += u'%';
    }
    QString text;
    if (Kind == 1) {
        text = currencyText(*v, digits);
        if (parentheses && text.startsWith(u"¥-"))
            text = u"(¥"_s + text.mid(2) + u')';
    } else {
        text = formatJetNumber(*v, parentheses ? digits + u";("_s + digits + u')' : digits);
    }
    resultText(ctx, text);
}

// FormatDateTime(date[, format]): 0 the general form, 1 long date, 2 short date, 3 long time,
// 4 the 24-hour time with two digits each (09:05, where Format's Short Time writes 9:05).
void formatDateTimeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<QDateTime> dt = requireDate(ctx, argv[0], "FormatDateTime");
    if (!dt)
        return;
    static const char16_t* const kNames[] = {u"general date", u"long date", u"short date",
                                             u"long time"};
    const int kind = argc > 1 ? countArg(argv[1]) : 0;
    if (kind < 0 || kind > 4)
        return resultError(ctx, u"FormatDateTime：无效的格式。"_s);
    resultText(ctx, kind == 4 ? formatDateTime(*dt, u"hh:nn"_s)
                              : *namedDateFormat(*dt, QString::fromUtf16(kNames[kind])));
}

// mv_divisor(b): the divisor of "/" as it is; 0 is the statement's error, as on the server.
void divisorFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    const bool zero = (type == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) == 0) ||
                      (type == SQLITE_FLOAT && sqlite3_value_double(argv[0]) == 0) ||
                      (type == SQLITE_TEXT && parseNumberText(textArg(argv[0])).value_or(1) == 0);
    if (zero)
        return resultError(ctx, u"division by zero"_s);
    sqlite3_result_value(ctx, argv[0]);
}

// --- aggregates

// First, Last: the value of the first or the last row that reaches the aggregate, Null as well.
template <bool Last> void firstLastStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(void*) + 1));
    if (!kept)
        return sqlite3_result_error_nomem(ctx);
    bool& seen = reinterpret_cast<bool*>(kept + 1)[0];
    if (seen && !Last)
        return;
    sqlite3_value* copy = sqlite3_value_dup(argv[0]);
    if (!copy)
        return sqlite3_result_error_nomem(ctx);
    sqlite3_value_free(*kept);
    *kept = copy;
    seen = true;
}

void firstLastFinal(sqlite3_context* ctx)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
    if (!kept || !*kept)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, *kept);
    sqlite3_value_free(*kept);
    *kept = nullptr;
}

// StDev, StDevP, Var, VarP over the numbers that are not Null (running mean and squares).
struct Spread
{
    qint64 count;
    double mean;
    double squares;
};

void spreadStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return;
    std::optional<double> v;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        v = sqlite3_value_double(argv[0]);
    else
        v = parseNumberText(textArg(argv[0]));
    if (!v)
        return resultError(ctx, u"“"_s + textArg(argv[0]) + u"”不是数字。"_s);
    ++s->count;
    const double delta = *v - s->mean;
    s->mean += delta / double(s->count);
    s->squares += delta * (*v - s->mean);
}

template <bool Population, bool Root> void spreadFinal(sqlite3_context* ctx)
{
    const auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, 0));
    const qint64 n = s ? s->count : 0;
    if (n < (Population ? 1 : 2))
        return sqlite3_result_null(ctx);
    const double variance = std::max(0.0, s->squares / double(Population ? n : n - 1));
    sqlite3_result_double(ctx, Root ? std::sqrt(variance) : variance);
}

QVariant valueArg(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant(textArg(v));
    }
}

void resultValue(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        break;
    case QMetaType::QDateTime:
        resultText(ctx, canonicalDateTime(v.toDateTime()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_result_blob64(ctx, bytes.constData(), sqlite3_uint64(bytes.size()),
                              SQLITE_TRANSIENT);
        break;
    }
    default:
        resultText(ctx, v.toString());
        break;
    }
}

// mv_store(value, type, size, column): the value a statement writes into a column, converted as
// an assignment to a recordset field converts it; a value the column cannot hold is an error.
void storeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    FieldInfo field;
    field.type = FieldType(sqlite3_value_int(argv[1]));
    field.definedSize = sqlite3_value_int(argv[2]);
    field.name = textArg(argv[3]);
    try {
        resultValue(ctx, convertForField(field, valueArg(argv[0])));
    } catch (const DbError& e) {
        resultError(ctx, e.description());
    }
}

// The expression the translator makes of a Like pattern with [..], # or ? ("^", "$", ".", ".*",
// sets and escaped characters) as a pattern; nothing for any other expression.
std::optional<WildcardPattern> likeExpression(const QString& expression)
{
    using Unit = WildcardPattern::Unit;
    const std::u32string re = expression.toStdU32String();
    if (re.size() < 2 || re.front() != U'^' || re.back() != U'$')
        return std::nullopt;
    const size_t end = re.size() - 1;
    // One character at i, escaped or not; false for an escape the expression gives a meaning.
    auto literal = [&re, end](size_t& i, char32_t& c) {
        if (re[i] != U'\\') {
            c = re[i++];
            return true;
        }
        if (i + 1 >= end || (re[i + 1] < 128 && std::isalnum(int(re[i + 1]))))
            return false;
        c = re[i + 1];
        i += 2;
        return true;
    };
    WildcardPattern pattern(WildcardPattern::Fold::Unicode);
    for (size_t i = 1; i < end;) {
        const char32_t c = re[i];
        if (c == U'.') {
            if (i + 1 < end && re[i + 1] == U'*') {
                pattern.addStar();
                i += 2;
            } else {
                pattern.add(Unit{Unit::Kind::Any, 0, false, {}});
                ++i;
            }
        } else if (c == U'[') {
            Unit set{Unit::Kind::Set, 0, false, {}};
            ++i;
            if (i < end && re[i] == U'^') {
                set.negated = true;
                ++i;
            }
            while (i < end && re[i] != U']') {
                char32_t low = 0, high = 0;
                if (re[i] == U'[' || !literal(i, low))
                    return std::nullopt;
                high = low;
                if (i + 1 < end && re[i] == U'-' && re[i + 1] != U']') {
                    ++i;
                    if (re[i] == U'[' || !literal(i, high) || high < low)
                        return std::nullopt;
                }
                set.ranges.emplace_back(low, high);
            }
            if (i >= end || set.ranges.empty())
                return std::nullopt;
            ++i;
            pattern.add(std::move(set));
        } else if (std::u32string_view(U"^$|?*+(){}]").find(c) != std::u32string_view::npos) {
            return std::nullopt;
        } else {
            char32_t given = 0;
            if (!literal(i, given))
                return std::nullopt;
            pattern.add(Unit{Unit::Kind::Given, given, false, {}});
        }
    }
    return pattern;
}

// A Like pattern as the translator's expression, compiled once for the rows of a statement.
struct CompiledExpression
{
    std::optional<WildcardPattern> like;
    std::optional<QRegularExpression> other;
};

// regexp(pattern, value): "value REGEXP pattern", without regard to case; the compiled pattern
// is kept for the rows of one statement. The expressions the translator makes of Like patterns
// are matched in bounded steps under the statement's clock; an operator's statement may use no
// other (the old dialect has none), the program's own may.
void regexpFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int longest =
        sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    // The expression of a Like pattern has at most five characters for each of the pattern's.
    if (sqlite3_value_bytes(argv[0]) > qint64(longest) * 5 + 2)
        return resultError(ctx, patternTooLongText(longest));
    auto* compiled = static_cast<CompiledExpression*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled) {
        auto made = std::make_unique<CompiledExpression>();
        const QString expression = textArg(argv[0]);
        made->like = likeExpression(expression);
        if (!made->like) {
            made->other.emplace(expression, QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
            if (!made->other->isValid()) {
                sqlite3_result_error(ctx, "invalid pattern", -1);
                return;
            }
            if (static_cast<const Registration*>(sqlite3_user_data(ctx))->clock.expired)
                return resultError(ctx, u"查询中的 REGEXP 只能比较 Like 的模式。"_s);
        }
        sqlite3_set_auxdata(ctx, 0, made.release(),
                            [](void* p) { delete static_cast<CompiledExpression*>(p); });
        compiled = static_cast<CompiledExpression*>(sqlite3_get_auxdata(ctx, 0));
        if (!compiled) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    if (compiled->other) {
        sqlite3_result_int(ctx, compiled->other->match(textArg(argv[1])).hasMatch() ? 1 : 0);
        return;
    }
    StepClock clock(ctx);
    std::u32string text = textArg(argv[1]).toStdU32String();
    bool matches = compiled->like->matches(text, clock);
    // "$" also stands before a line end that ends the text.
    if (!matches && !text.empty() && text.back() == U'\n') {
        text.pop_back();
        matches = compiled->like->matches(text, clock);
    }
    sqlite3_result_int(ctx, matches ? 1 : 0);
}

// A text's characters as the engine's LIKE reads them: up to the first zero character, a
// malformed sequence read as the engine reads it.
std::u32string likeCharacters(const unsigned char* z)
{
    // The bits a lead byte from 0xc0 on gives its character.
    static const unsigned char kLead[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
        12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7,  0,  1,  2,  3,  0,  1,  0,  0};
    std::u32string out;
    out.reserve(std::strlen(reinterpret_cast<const char*>(z)));
    while (*z) {
        char32_t c = *z++;
        if (c >= 0xc0) {
            c = kLead[c - 0xc0];
            while ((*z & 0xc0) == 0x80)
                c = (c << 6) + (*z++ & 0x3f);
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
                c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

// A pattern of the engine's LIKE with its escape character (0: none).
struct CompiledLike
{
    WildcardPattern pattern{WildcardPattern::Fold::Ascii};
    char32_t escape = 0;
};

CompiledLike likePattern(const std::u32string& text, char32_t escape)
{
    using Unit = WildcardPattern::Unit;
    CompiledLike like;
    like.escape = escape;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (escape != 0 && c == escape) {
            // An escape that ends the pattern leaves it nothing to match.
            if (++i == text.size())
                like.pattern.neverMatch();
            else
                like.pattern.add(Unit{Unit::Kind::Given, text[i], false, {}});
        } else if (c == U'%') {
            like.pattern.addStar();
        } else if (c == U'_') {
            like.pattern.add(Unit{Unit::Kind::Any, 0, false, {}});
        } else {
            like.pattern.add(Unit{Unit::Kind::Given, c, false, {}});
        }
    }
    return like;
}

// like(pattern, text[, escape]): the engine's LIKE with its answers, in bounded steps under the
// statement's clock, and a pattern longer than the connection takes refused with our message.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const int longest =
        sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    if (sqlite3_value_bytes(argv[0]) > longest)
        return resultError(ctx, patternTooLongText(longest));
    char32_t escape = 0;
    if (argc == 3) {
        const unsigned char* given = sqlite3_value_text(argv[2]);
        if (!given)
            return sqlite3_result_null(ctx);
        const std::u32string escapes = likeCharacters(given);
        if (escapes.size() != 1)
            return resultError(ctx, u"Like：ESCAPE 必须是一个字符。"_s);
        escape = escapes.front();
    }
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    if (!pattern || !text)
        return sqlite3_result_null(ctx);
    auto* compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled || compiled->escape != escape) {
        sqlite3_set_auxdata(ctx, 0, new CompiledLike(likePattern(likeCharacters(pattern), escape)),
                            [](void* p) { delete static_cast<CompiledLike*>(p); });
        compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
        if (!compiled)
            return sqlite3_result_error_nomem(ctx);
    }
    StepClock clock(ctx);
    sqlite3_result_int(ctx, compiled->pattern.matches(likeCharacters(text), clock) ? 1 : 0);
}

// Trim, LTrim and RTrim of the old dialect take the text alone; the engine's set of characters to
// cut costs the set's length for every character cut.
void trimSetFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultError(ctx, u"Trim、LTrim 和 RTrim 只接受一个参数。"_s);
}

// The engine's format (printf by another name, widths of any size) where the old dialect's Format
// takes none of the arguments.
void formatBeyondFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultError(ctx, u"Format 需要 1 到 4 个参数。"_s);
}

struct FunctionDef
{
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

const FunctionDef kFunctions[] = {
    {"year", 1, datePart<0>, true},
    {"month", 1, datePart<1>, true},
    {"day", 1, datePart<2>, true},
    {"hour", 1, datePart<3>, true},
    {"minute", 1, datePart<4>, true},
    {"second", 1, datePart<5>, true},
    {"weekday", 1, weekdayFunction, true},
    {"now", 0, nowFunction, false},
    {"date", 0, dateFunction, false},
    {"val", 1, valFunction, true},
    {"left", 2, leftFunction, true},
    {"right", 2, rightFunction, true},
    {"mid", 2, midFunction, true},
    {"mid", 3, midFunction, true},
    {"len", 1, lenFunction, true},
    {"int", 1, wholeFunction<roundedDown, kIntName>, true},
    {"fix", 1, wholeFunction<cutToWhole, kFixName>, true},
    {"cint", 1, convertWhole<0>, true},
    {"clng", 1, convertWhole<1>, true},
    {"cdbl", 1, convertDouble<false>, true},
    {"csng", 1, convertDouble<true>, true},
    {"cstr", 1, cstrFunction, true},
    {"str", 1, strFunction, true},
    {"nz", 1, nzFunction, true},
    {"nz", 2, nzFunction, true},
    {"ucase", 1, ucaseFunction, true},
    {"lcase", 1, lcaseFunction, true},
    {"format", 1, formatFunction, true},
    {"format", 2, formatFunction, true},
    {"mv_store", 4, storeFunction, true},
    {"regexp", 2, regexpFunction, true},
    {"mv_idiv", 2, wholeDivision<false>, true},
    {"mv_mod", 2, wholeDivision<true>, true},
    {"power", 2, powerFunction, true},
    {"mv_cat", 2, concatFunction, true},
    {"mv_plus", 3, plusFunction, true},
    {"dateadd", 3, dateAddFunction, true},
    {"datediff", 3, dateDiffFunction, true},
    {"datepart", 2, datePartFunction, true},
    {"dateserial", 3, dateSerialFunction, true},
    {"datevalue", 1, dateValueFunction, true},
    {"cdate", 1, cdateFunction, true},
    {"cvdate", 1, cdateFunction, true},
    {"isnull", 1, isNullFunction, true},
    {"sgn", 1, sgnFunction, true},
    {"sqr", 1, sqrFunction, true},
    {"space", 1, spaceFunction, true},
    {"string", 2, stringFunction, true},
    {"asc", 1, ascFunction, true},
    {"chr", 1, chrFunction, true},
    {"instr", 2, inStrFunction, true},
    {"instr", 3, inStrFunction, true},
    {"instr", 4, inStrFunction, true},
    {"round", 1, roundFunction, true},
    {"round", 2, roundFunction, true},
    {"weekday", 2, weekdayFunction, true},
    {"datediff", 4, dateDiffFunction, true},
    {"datediff", 5, dateDiffFunction, true},
    {"datepart", 3, datePartFunction, true},
    {"datepart", 4, datePartFunction, true},
    {"format", 3, formatFunction, true},
    {"format", 4, formatFunction, true},
    {"time", 0, timeFunction, false},
    {"timeserial", 3, timeSerialFunction, true},
    {"timevalue", 1, timeValueFunction, true},
    {"cbyte", 1, convertWhole<2>, true},
    {"ccur", 1, ccurFunction, true},
    {"mv_roundcur", 1, roundCurrencyFunction, true},
    {"mv_roundcur", 2, roundCurrencyFunction, true},
    {"cbool", 1, cboolFunction, true},
    {"switch", -1, switchFunction, true},
    {"choose", -1, chooseFunction, true},
    {"isnumeric", 1, isNumericFunction, true},
    {"isdate", 1, isDateFunction, true},
    {"strcomp", 2, strCompFunction, true},
    {"strcomp", 3, strCompFunction, true},
    {"monthname", 1, monthNameFunction, true},
    {"monthname", 2, monthNameFunction, true},
    {"weekdayname", 1, weekdayNameFunction, true},
    {"weekdayname", 2, weekdayNameFunction, true},
    {"weekdayname", 3, weekdayNameFunction, true},
    {"log", 1, mathFunction<0>, true},
    {"exp", 1, mathFunction<1>, true},
    {"atn", 1, mathFunction<2>, true},
    {"cos", 1, mathFunction<3>, true},
    {"sin", 1, mathFunction<4>, true},
    {"tan", 1, mathFunction<5>, true},
    {"abs", 1, mathFunction<6>, true},
    {"hex", 1, radixFunction<16>, true},
    {"oct", 1, radixFunction<8>, true},
    {"ltrim", 1, trimFunction<true, false>, true},
    {"rtrim", 1, trimFunction<false, true>, true},
    {"trim", 1, trimFunction<true, true>, true},
    {"strreverse", 1, strReverseFunction, true},
    {"strconv", 2, strConvFunction, true},
    {"strconv", 3, strConvFunction, true},
    {"instrrev", 2, inStrRevFunction, true},
    {"instrrev", 3, inStrRevFunction, true},
    {"instrrev", 4, inStrRevFunction, true},
    {"formatnumber", 1, formatAmountFunction<0>, true},
    {"formatnumber", 2, formatAmountFunction<0>, true},
    {"formatnumber", 3, formatAmountFunction<0>, true},
    {"formatnumber", 4, formatAmountFunction<0>, true},
    {"formatnumber", 5, formatAmountFunction<0>, true},
    {"formatcurrency", 1, formatAmountFunction<1>, true},
    {"formatcurrency", 2, formatAmountFunction<1>, true},
    {"formatcurrency", 3, formatAmountFunction<1>, true},
    {"formatcurrency", 4, formatAmountFunction<1>, true},
    {"formatcurrency", 5, formatAmountFunction<1>, true},
    {"formatpercent", 1, formatAmountFunction<2>, true},
    {"formatpercent", 2, formatAmountFunction<2>, true},
    {"formatpercent", 3, formatAmountFunction<2>, true},
    {"formatpercent", 4, formatAmountFunction<2>, true},
    {"formatpercent", 5, formatAmountFunction<2>, true},
    {"formatdatetime", 1, formatDateTimeFunction, true},
    {"formatdatetime", 2, formatDateTimeFunction, true},
    {"mv_divisor", 1, divisorFunction, true},
    // In place of the engine's own replace, which tells letter case apart and takes no start,
    // count or compare.
    {"replace", 3, replaceFunction, true},
    {"replace", 4, replaceFunction, true},
    {"replace", 5, replaceFunction, true},
    {"replace", 6, replaceFunction, true},
};

struct AggregateDef
{
    const char* name;
    void (*step)(sqlite3_context*, int, sqlite3_value**);
    void (*final)(sqlite3_context*);
};

// The old engine's aggregates of one argument; First and Last take the rows in the order they
// reach the aggregate (table order for a plain scan).
const AggregateDef kAggregates[] = {
    {"first", firstLastStep<false>, firstLastFinal},
    {"last", firstLastStep<true>, firstLastFinal},
    {"stdev", spreadStep, spreadFinal<false, true>},
    {"stdevp", spreadStep, spreadFinal<true, true>},
    {"var", spreadStep, spreadFinal<false, false>},
    {"varp", spreadStep, spreadFinal<true, false>},
};

// The steps of the aggregates, guarded as the calls are.
void guardedStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    const auto* a = static_cast<const AggregateDef*>(sqlite3_user_data(ctx));
    try {
        a->step(ctx, argc, argv);
    } catch (...) {
        sqlite3_result_error_nomem(ctx);
    }
}

// --- a date where a number is taken, and a division's Null

// mv_daynumber(d): the day number of a date (days since the old engine's day zero, the time of
// day as the fraction); a number is one already; a text is read as the date it writes.
void dayNumberFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_value(ctx, argv[0]);
    default:
        break;
    }
    const QString text = textArg(argv[0]);
    if (const std::optional<QDateTime> date = jetDateText(text))
        return sqlite3_result_double(ctx, serialOf(*date));
    if (const std::optional<double> number = parseNumberText(text))
        return sqlite3_result_double(ctx, *number);
    resultError(ctx, u"类型不匹配：“"_s + text + u"”不是日期。"_s);
}

// mv_divisor(b, a): the divisor b of the dividend a. A Null dividend is divided by nothing (Null
// divided is Null, whatever the divisor): the divisor is then Null too; else as mv_divisor(b).
// (Nz of a Null number without a second value is the empty text here: a Null still.)
void dividendDivisorFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[1]);
    if (type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(argv[1]) == 0))
        return sqlite3_result_null(ctx);
    divisorFunction(ctx, argc, argv);
}

const FunctionDef kConversionFunctions[] = {
    {"mv_daynumber", 1, dayNumberFunction, true},
    {"mv_divisor", 2, dividendDivisorFunction, true},
};

// What an operator's connection calls in place of the engine's own functions of these names.
const FunctionDef kReaderFunctions[] = {
    {"like", 2, likeFunction, true},     {"like", 3, likeFunction, true},
    {"trim", 2, trimSetFunction, true},  {"ltrim", 2, trimSetFunction, true},
    {"rtrim", 2, trimSetFunction, true}, {"format", -1, formatBeyondFunction, true},
};

// Every call goes through here: nothing a function throws (memory running out inside a text's
// conversion) may cross the engine's own frames, which were not made to pass it on.
void guardedCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    const auto* r = static_cast<const Registration*>(sqlite3_user_data(ctx));
    // On a reader every call looks at the statement's clock first: the engine's progress handler
    // counts its own steps, and a row of many calls makes few of them.
    if (r->clock.expired && r->clock.expired(r->clock.arg) != 0) {
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
        return;
    }
    try {
        r->def->fn(ctx, argc, argv);
    } catch (const PastDeadline&) {
        // The connection tells it as the end of the statement at its limit.
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const DbError& e) {
        try {
            resultError(ctx, e.description());
        } catch (...) {
            sqlite3_result_error_nomem(ctx);
        }
    } catch (...) {
        sqlite3_result_error(ctx, "函数执行失败。", -1);
    }
}

} // namespace

namespace {

template <size_t N>
void registerFunctions(sqlite3* db, const FunctionDef (&functions)[N], StatementClock clock)
{
    // None has a side effect: a view, trigger or default of the file may call each of them.
    for (const FunctionDef& f : functions) {
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The engine lets the registration go with the connection (or at once, when it fails).
        int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, new Registration{&f, clock},
                                            guardedCall, nullptr, nullptr,
                                            [](void* p) { delete static_cast<Registration*>(p); });
        if (rc != SQLITE_OK)
            throw DbError(u"无法登记数据库函数 "_s + QString::fromLatin1(f.name));
    }
}

} // namespace

void registerJetFunctions(sqlite3* db, StatementClock clock)
{
    registerFunctions(db, kFunctions, clock);
    registerFunctions(db, kConversionFunctions, clock);
    for (const AggregateDef& a : kAggregates) {
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
        if (sqlite3_create_function_v2(db, a.name, 1, flags, const_cast<AggregateDef*>(&a), nullptr,
                                       guardedStep, a.final, nullptr) != SQLITE_OK)
            throw DbError(u"无法登记数据库函数 "_s + QString::fromLatin1(a.name));
    }
}

void registerReaderFunctions(sqlite3* db, StatementClock clock)
{
    registerFunctions(db, kReaderFunctions, clock);
}

std::vector<std::pair<const char*, int>> jetFunctionSignatures()
{
    std::vector<std::pair<const char*, int>> signatures;
    for (const FunctionDef& f : kFunctions)
        signatures.emplace_back(f.name, f.args);
    for (const FunctionDef& f : kConversionFunctions)
        signatures.emplace_back(f.name, f.args);
    for (const AggregateDef& a : kAggregates)
        signatures.emplace_back(a.name, 1);
    return signatures;
}

bool isJetFunction(const char* name)
{
    return std::any_of(std::begin(kFunctions), std::end(kFunctions),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; }) ||
           std::any_of(std::begin(kConversionFunctions), std::end(kConversionFunctions),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; }) ||
           std::any_of(std::begin(kAggregates), std::end(kAggregates),
                       [name](const AggregateDef& a) { return std::strcmp(a.name, name) == 0; });
}

} // namespace db
