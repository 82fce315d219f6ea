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

void intFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    wholeFunction<roundedDown, kIntName>(ctx, argc, argv);
}

void fixFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    wholeFunction<cutToWhole, kFixName>(ctx, argc, argv);
}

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

// Partition(number, start, stop, interval): the range of the series start, start + interval,
// ... up to stop that holds the number, "lower:upper"; " :start-1" below it, "stop+1: " above
// it. Each side is padded with blanks to the width of the longer of start-1 and stop+1, so that
// the texts sort as the ranges do. The arguments are whole numbers of 32 bits, rounded (halves
// to even).
void partitionFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 v[4];
    for (int k = 0; k < 4; ++k) {
        const std::optional<double> n = numberArg(ctx, argv[k], "Partition");
        if (!n)
            return;
        const double whole = std::nearbyint(*n);
        if (!(std::fabs(whole) <= 2147483647.0))
            return resultError(ctx, u"Partition：数值超出范围。"_s);
        v[k] = qint64(whole);
    }
    const auto [number, start, stop, interval] = v;
    if (start < 0 || stop <= start || interval < 1)
        return resultError(ctx, u"Partition：起点不能小于 0，终点必须大于起点，间隔至少为 1。"_s);
    const int width =
        int(std::max(QString::number(start - 1).size(), QString::number(stop + 1).size()));
    auto side = [width](std::optional<qint64> n) {
        return (n ? QString::number(*n) : QString()).rightJustified(width, u' ');
    };
    std::optional<qint64> lower, upper;
    if (number < start) {
        upper = start - 1;
    } else if (number > stop) {
        lower = stop + 1;
    } else {
        lower = start + (number - start) / interval * interval;
        upper = std::min(*lower + interval - 1, stop);
    }
    resultText(ctx, side(lower) + u':' + side(upper));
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

// mv_quotient(a, b): the old dialect's "a / b", always a real quotient. Null divided is Null,
// whatever the divisor: the old engine never looked at it (Nz of a Null number without a second
// value is the empty text here: a Null still). Else a Null divisor makes Null, and a divisor of 0
// (a number, or a text that reads as 0) is the statement's error, as on the server. The two are
// read as the engine's own arithmetic reads them ("12abc" as 12), so that the quotient is the one
// its "a * 1.0 / b" gives; a divisor it reads as 0 that is no number ("abc") makes Null there.
void quotientFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int dividendType = sqlite3_value_type(argv[0]);
    const int type = sqlite3_value_type(argv[1]);
    if (dividendType == SQLITE_NULL ||
        (dividendType == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) == 0) || type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool zero = (type == SQLITE_INTEGER && sqlite3_value_int64(argv[1]) == 0) ||
                      (type == SQLITE_FLOAT && sqlite3_value_double(argv[1]) == 0) ||
                      (type == SQLITE_TEXT && parseNumberText(textArg(argv[1])).value_or(1) == 0);
    if (zero)
        return resultError(ctx, u"division by zero"_s);
    const double divisor = sqlite3_value_double(argv[1]);
    if (divisor == 0)
        return sqlite3_result_null(ctx);
    // (A quotient that is no number, of two infinities, is stored as NULL, as the engine's own.)
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / divisor);
}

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

// The forms the registration names.
template void convertWhole<0>(sqlite3_context*, int, sqlite3_value**);
template void convertWhole<1>(sqlite3_context*, int, sqlite3_value**);
template void convertWhole<2>(sqlite3_context*, int, sqlite3_value**);
template void convertDouble<false>(sqlite3_context*, int, sqlite3_value**);
template void convertDouble<true>(sqlite3_context*, int, sqlite3_value**);
template void wholeDivision<false>(sqlite3_context*, int, sqlite3_value**);
template void wholeDivision<true>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<0>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<1>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<2>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<3>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<4>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<5>(sqlite3_context*, int, sqlite3_value**);
template void mathFunction<6>(sqlite3_context*, int, sqlite3_value**);
template void radixFunction<16>(sqlite3_context*, int, sqlite3_value**);
template void radixFunction<8>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::jetsql
