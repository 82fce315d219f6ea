/*
 * Gives a SQLite connection the functions of another SQL dialect: parts of dates and arithmetic on
 * them, cutting and joining of texts, rounding, whole division, and conversion of a value to a
 * column's type. registerJetFunctions enters the rows of kFunctions on a connection with
 * guardedCall as the callback, and the engine hands the row back to guardedCall, which runs the
 * row's function and turns what it throws into an error of the statement. A function reads its
 * arguments through small helpers (textArg, countArg, dateArg) and sets one result or one error on
 * the context. Dates travel as text: parseDateTimeText reads them and canonicalDateTime writes
 * them. Apart from the table, which does not change, the only state kept between calls is the
 * compiled pattern of regexp, which the engine holds for the statement.
 */
#include "SqliteFunctions.h"

#include "DbError.h"
#include "Value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// NULL gives a null QString, which the callers see as an empty text; those that must tell the two
// apart look at the value's type first.
QString textArg(sqlite3_value* v)
{
    // The text is fetched before its byte count: this call may convert the value (a number, say)
    // to UTF-8, and sqlite3_value_bytes then counts the converted form. With the count given, a
    // zero character inside the text does not end it.
    const unsigned char* t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v))
             : QString();
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    // A text longer than the connection takes is the statement's error ("too big").
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes the engine take its own copy before this returns; utf8 is gone right
    // after.
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    // A description quotes the value it refuses: a long one is cut, or the engine would drop the
    // whole description as too long, and a zero character would end it where it stands.
    constexpr qsizetype kLongest = 500;
    // At most 501 characters remain: the first 500 and the ellipsis.
    QString text = message.size() <= kLongest ? message : message.left(kLongest) + u'…';
    text.replace(QChar(0), u' ');
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// For functions where one NULL argument makes the result NULL. A caller may pass a smaller argc to
// leave trailing arguments out of the test, as plusFunction does with its flag.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// Nothing when parseDateTimeText cannot read the text; an argument that is not a text is read in
// the engine's text form of it.
std::optional<QDateTime> dateArg(sqlite3_value* v)
{
    return parseDateTimeText(textArg(v));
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
    // A NaN never gets here: its comparisons are false, so the negated test above returns nothing
    // for it too. The upper bound is exclusive because 2^63 is one more than the largest qint64.
    return qint64(v);
}

void resultWhole(sqlite3_context* ctx, double v)
{
    if (const std::optional<qint64> n = wholeNumber(v))
        sqlite3_result_int64(ctx, *n);
    else
        resultError(ctx, outOfRangeText());
}

// A count or a position: its argument as a whole number, the far ends kept within the int range
// (a text is never longer than that).
int countArg(sqlite3_value* v)
{
    // A text counts by the number it begins with, and as 0 when it begins with none, which is how
    // the engine reads a text as a double.
    const double d = sqlite3_value_type(v) == SQLITE_INTEGER ? double(sqlite3_value_int64(v))
                                                             : sqlite3_value_double(v);
    // std::clamp would let a NaN through, and its conversion to int is undefined.
    if (std::isnan(d))
        return 0;
    // The clamp is done on doubles, before the cast, so the cast always fits: 2.9 gives 2, -2.9
    // gives -2, and 5000000000 gives 2147483647 instead of wrapping round.
    return int(std::clamp(std::trunc(d), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// A date the canonical form can hold (years 1 to 9999).
bool isStorableDate(const QDateTime& dt)
{
    // A date calculation that failed in Qt gives an invalid date, which is refused here together
    // with the years outside the range.
    return dt.isValid() && dt.date().year() >= 1 && dt.date().year() <= 9999;
}

// One body for seven SQL functions. Part is fixed at compile time, so each instance is a plain
// function that fits a row of kFunctions: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second, 6
// day of the week.
template <int Part> void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = dateArg(argv[0]);
    if (!dt) {
        sqlite3_result_error(ctx, "not a date", -1);
        return;
    }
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
    case 6:
        // Qt counts Monday 1 to Sunday 7: Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
        value = dt->date().dayOfWeek() % 7 + 1;
        break; // Sunday = 1
    }
    sqlite3_result_int(ctx, value);
}

// Reads the local clock at each call, so two calls within one statement may differ; its row in
// kFunctions is therefore not marked deterministic.
void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, canonicalDateTime(QDateTime::currentDateTime()));
}

// Today with the time 00:00:00, still a full date and time in the canonical form.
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
    // The leading number of a text; 0 when there is none.
    const QString text = textArg(argv[0]).trimmed();
    // end walks over an optional sign, then digits with at most one dot, and stops at the first
    // other character: "12.5kg" leaves "12.5", "1.2.3" leaves "1.2", and "1e5" leaves "1", as an
    // exponent is not read.
    int end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    bool dot = false;
    while (end < text.size() && (text[end].isDigit() || (text[end] == u'.' && !dot))) {
        dot = dot || text[end] == u'.';
        ++end;
    }
    // Only the part walked over is parsed; an empty part or a lone sign that parseNumberText
    // refuses gives 0 and no error.
    std::optional<double> n = parseNumberText(QStringView(text).left(end));
    sqlite3_result_double(ctx, n ? *n : 0.0);
}

void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative count is raised to 0 and gives an empty text; QString::left would return the
    // whole text for it.
    resultText(ctx, textArg(argv[0]).left(qMax(0, countArg(argv[1]))));
}

void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The same guard as in leftFunction: QString::right also returns the whole text for a negative
    // count.
    resultText(ctx, textArg(argv[0]).right(qMax(0, countArg(argv[1]))));
}

void midFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Only a NULL text makes the result NULL. A NULL start or length reads as 0: the start then
    // counts as 1, and the length gives an empty text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    // SQL counts positions from 1 and QString from 0; a start below 1 is taken as 1. Mid("abcdef",
    // 2, 3) takes three characters from index 1: "bcd".
    const int start = qMax(1, countArg(argv[1])) - 1;
    // -1 tells QString::mid to go to the end, so a negative length given by the statement must
    // become 0 first or it would mean the same.
    const int length = argc > 2 ? qMax(0, countArg(argv[2])) : -1;
    resultText(ctx, text.mid(start, length));
}

void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, characterCount(textArg(argv[0])));
}

// For Int: -2.5 becomes -3.
double roundedDown(double v)
{
    return std::floor(v);
}

// For Fix: -2.5 becomes -2.
double cutToWhole(double v)
{
    return std::trunc(v);
}

double roundedAwayFromZero(double v)
{
    return std::round(v);
}

// Int, Fix, CInt and CLng: a whole number as it is, another rounded by Round; one beyond 64 bits
// is the statement's error, as on the server.
template <double (*Round)(double)>
void wholeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // An integer is handed on without a detour through double, which holds whole numbers exactly
    // only up to 2^53: 9007199254740993 would come back as 9007199254740992.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    else
        resultWhole(ctx, Round(sqlite3_value_double(argv[0])));
}

// Serves CDbl and CSng alike, so CSng does not narrow its value to single precision.
void doubleFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
}

void cstrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Only a number with a fraction part in its type goes through formatNumber: the engine's own
    // text of 5.0 is "5.0". Integers and texts are taken as the engine gives them.
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        resultText(ctx, formatNumber(sqlite3_value_double(argv[0])));
    else
        resultText(ctx, textArg(argv[0]));
}

// Str(n): the number with a leading blank where a minus sign would stand.
void strFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The type the value came with decides twice: how the number is read here, and below whether
    // its digits come from the exact 64-bit integer or from the double n.
    const int type = sqlite3_value_type(argv[0]);
    std::optional<double> n = type == SQLITE_TEXT
                                  ? parseNumberText(textArg(argv[0]))
                                  : std::optional<double>(sqlite3_value_double(argv[0]));
    // A text must be a number for parseNumberText; unlike in Val, one it refuses is an error and
    // not 0.
    if (!n)
        return resultError(ctx, u"Str：“"_s + textArg(argv[0]) + u"”不是数字。"_s);
    const QString text =
        type == SQLITE_INTEGER ? QString::number(sqlite3_value_int64(argv[0])) : formatNumber(*n);
    // n serves for the sign: 5 gives " 5", 0 gives " 0", and -5 gives "-5" without a blank.
    resultText(ctx, *n < 0 ? text : u' ' + text);
}

// The chosen value is passed on with its type. The replacement may itself be NULL, and without a
// second argument the replacement is the number 0, also where the column holds texts.
void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_int(ctx, 0);
}

// The common body of UCase and LCase. QString changes the case of letters beyond ASCII too, which
// the engine's built-in upper and lower leave alone unless built with ICU.
void caseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    resultText(ctx, upper ? text.toUpper() : text.toLower());
}

// A row of kFunctions holds a function of three arguments, so the direction is fixed here and in
// lcaseFunction.
void ucaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseFunction(ctx, argc, argv, true);
}

void lcaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseFunction(ctx, argc, argv, false);
}

// --- dates and texts of the old dialect

// Day of the week, Sunday = 1.
int weekdayOf(const QDate& d)
{
    // Qt's Sunday is 7, so 7 % 7 + 1 = 1; Monday is 1 and gives 2. weekOfYear and the "ww"
    // difference rely on this numbering.
    return d.dayOfWeek() % 7 + 1;
}

// Week of the year, the week of 1 January being the first, weeks starting on Sunday.
int weekOfYear(const QDate& d)
{
    // The days of the first week that lie before 1 January are added to the day of the year. With
    // 1 January a Saturday (7), that day gives (1 + 7 - 2) / 7 + 1 = 1 and the next, a Sunday, (2
    // + 7 - 2) / 7 + 1 = 2.
    return (d.dayOfYear() + weekdayOf(QDate(d.year(), 1, 1)) - 2) / 7 + 1;
}

// One code of a date pattern at i (yyyy yy y q mm m nn n dd d hh h ss s ww w); empty for
// literal text.
QString dateCodeAt(const QString& pattern, int i)
{
    const QChar c = pattern[i].toLower();
    if (!QStringView(u"ymqndhsw").contains(c))
        return QString();
    // n becomes the length of the run of the same letter, upper and lower case alike.
    int n = 1;
    while (i + n < pattern.size() && pattern[i + n].toLower() == c)
        ++n;
    // Brings the run to a length that has a meaning: for y four or more give 4, two or three give
    // 2; q is always single; the other letters have at most two, so "ddd" is read as "dd".
    if (c == u'y')
        n = n >= 4 ? 4 : (n >= 2 ? 2 : 1);
    else
        n = qMin(n, c == u'q' ? 1 : 2);
    // The code is returned in lower case whatever the pattern's case, and formatDateTime compares
    // it so.
    return QString(n, c);
}

// Works in two passes: the pattern is cut into parts, each a code or a literal, and then the parts
// are written out in order with the values of dt. Hours run from 0 to 23.
QString formatDateTime(const QDateTime& dt, const QString& pattern)
{
    // The codes first, so that "mm" can look at its neighbours: after h/hh or before s/ss it
    // means minutes, otherwise the month.
    struct Part
    {
        QString code; // empty: literal
        QString text;
    };
    std::vector<Part> parts;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // Text between double quotes is literal, without the quotes. When the closing one is
        // missing, the rest of the pattern is literal: end is then the pattern's size, and i
        // passes it, which ends the loop.
        if (c == u'"') {
            const int close = pattern.indexOf(u'"', i + 1);
            const int end = close < 0 ? int(pattern.size()) : close;
            parts.push_back({QString(), pattern.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // A backslash makes the next character literal, so "\d" writes a d. As the last character
        // of the pattern it has nothing to protect and is written itself.
        if (c == u'\\' && i + 1 < pattern.size()) {
            parts.push_back({QString(), QString(pattern[i + 1])});
            i += 2;
            continue;
        }
        QString code = dateCodeAt(pattern, i);
        if (code.isEmpty()) {
            parts.push_back({QString(), QString(c)});
            ++i;
            continue;
        }
        // dateCodeAt shortens long runs, so the length of the run as it stands in the pattern is
        // counted again here.
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == code[0])
            ++run;
        parts.push_back({code, QString()});
        // How far to move on: for y and q only past the code, so that the rest of the run is read
        // as another one ("yyy" is "yy", then "y"); for the others past the whole run, so "ddd"
        // writes the day once.
        i += code[0] == u'y' || code[0] == u'q' ? code.size() : run;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Pads to two digits: 5 becomes "05".
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString out;
    QString previous;
    for (size_t k = 0; k < parts.size(); ++k) {
        const QString& code = parts[k].code;
        if (code.isEmpty()) {
            out += parts[k].text;
            continue;
        }
        QString kind = code;
        // In "hh:mm" the code before mm is hh, so it means minutes; in "mm:ss" the code after it
        // is ss, minutes again; in "yyyy-mm-dd" neither holds and it is the month.
        if (code[0] == u'm') {
            QString following;
            // Looks past the literals to the next code, so the colon in "mm:ss" does not hide the
            // seconds.
            for (size_t j = k + 1; j < parts.size() && following.isEmpty(); ++j)
                following = parts[j].code;
            if (previous.startsWith(u'h') || following.startsWith(u's'))
                kind = code == u"mm" ? u"nn"_s : u"n"_s;
        }
        // Keeps the code as written, not the meaning found for it. Literals leave it alone, as the
        // loop goes on before reaching this line. In "hh:mm mm" the second mm therefore follows an
        // mm and is the month.
        previous = code;
        if (kind == u"yyyy")
            out += QString::number(d.year());
        else if (kind == u"yy")
            out += two(d.year() % 100);
        else if (kind == u"y")
            out += QString::number(d.dayOfYear());
        else if (kind == u"q")
            out += QString::number((d.month() - 1) / 3 + 1);
        else if (kind == u"mm")
            out += two(d.month());
        else if (kind == u"m")
            out += QString::number(d.month());
        else if (kind == u"dd")
            out += two(d.day());
        else if (kind == u"d")
            out += QString::number(d.day());
        else if (kind == u"hh")
            out += two(t.hour());
        else if (kind == u"h")
            out += QString::number(t.hour());
        else if (kind == u"nn")
            out += two(t.minute());
        else if (kind == u"n")
            out += QString::number(t.minute());
        else if (kind == u"ss")
            out += two(t.second());
        else if (kind == u"s")
            out += QString::number(t.second());
        else if (kind == u"ww")
            out += QString::number(weekOfYear(d));
        else if (kind == u"w")
            out += QString::number(weekdayOf(d));
    }
    return out;
}

// Moves a date by amount intervals: nothing for an interval the old dialect does not know, an
// invalid date where the move leaves every date the canonical form holds.
std::optional<QDateTime> addToDate(const QString& interval, double amount, const QDateTime& dt)
{
    // Each interval with more of it than twenty thousand years hold.
    static const struct
    {
        // The interval as the statement writes it, in lower case.
        const char16_t* code;
        // The largest amount accepted in either direction; it also keeps the casts to int and the
        // products below within their types.
        double farthest;
    } kIntervals[] = {{u"yyyy", 2e4}, {u"q", 8e4},   {u"m", 2.4e5},  {u"y", 7.4e6},
                      {u"d", 7.4e6},  {u"w", 7.4e6}, {u"ww", 1.1e6}, {u"h", 1.8e8},
                      {u"n", 1.1e10}, {u"s", 6.4e11}};
    const QString i = interval.trimmed().toLower();
    const auto known = std::find_if(std::begin(kIntervals), std::end(kIntervals),
                                    [&i](const auto& k) { return i == QStringView(k.code); });
    // No value at all means an unknown interval; dateAddFunction tells it from an invalid date and
    // gives each its own message.
    if (known == std::end(kIntervals))
        return std::nullopt;
    // Written as a negated test so that a NaN is refused as well. This must stand before the cast
    // in the next step, which is undefined for a number beyond qint64.
    if (!(std::fabs(amount) <= known->farthest))
        return QDateTime();
    // Only whole intervals are added: 1.9 counts as 1 and -1.9 as -1.
    const qint64 n = qint64(std::trunc(amount));
    if (i == u"yyyy")
        return dt.addYears(int(n));
    if (i == u"q")
        return dt.addMonths(int(n * 3));
    // Where the target month is shorter, Qt takes its last day: 31 January and one month give the
    // end of February. Quarters and years go by the same rule.
    if (i == u"m")
        return dt.addMonths(int(n));
    // In a move these three all mean days; datePartOf tells them apart.
    if (i == u"y" || i == u"d" || i == u"w")
        return dt.addDays(n);
    if (i == u"ww")
        return dt.addDays(n * 7);
    if (i == u"h")
        return dt.addSecs(n * 3600);
    if (i == u"n")
        return dt.addSecs(n * 60);
    // Only "s" is left here. An interval added to kIntervals needs a branch of its own above, or
    // it would be counted as seconds.
    return dt.addSecs(n);
}

// From a to b, negative when b is the earlier. Except for "w", it counts the limits crossed and
// not the full intervals passed: 31 December to 1 January is one year for "yyyy". Nothing for an
// unknown interval.
std::optional<qint64> dateDifference(const QString& interval, const QDateTime& a,
                                     const QDateTime& b)
{
    const QString i = interval.trimmed().toLower();
    const QDate da = a.date(), db = b.date();
    // Seconds from a fixed origin, without time zones.
    auto seconds = [](const QDateTime& x) {
        // Whole seconds; milliseconds are dropped. Working from the day number and the time of day
        // keeps a change of summer time out of the difference.
        return x.date().toJulianDay() * 86400 + x.time().msecsSinceStartOfDay() / 1000;
    };
    if (i == u"yyyy")
        return db.year() - da.year();
    // Each date becomes a running number of its quarter: November 2023 is 2023 * 4 + 3 = 8095 and
    // February 2024 is 2024 * 4 + 0 = 8096, a difference of 1. Months are counted in the same way.
    if (i == u"q")
        return (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    if (i == u"m")
        return (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    if (i == u"y" || i == u"d")
        return db.toJulianDay() - da.toJulianDay();
    // Full weeks of seven days between the two dates, the rest dropped: 13 days give 1. This is
    // what sets "w" apart from "ww".
    if (i == u"w")
        return (db.toJulianDay() - da.toJulianDay()) / 7;
    if (i == u"ww") {
        // Sundays crossed
        auto sunday = [&](const QDate& d) { return d.toJulianDay() - (weekdayOf(d) - 1); };
        // Both dates are moved back to the Sunday of their week, so the difference is a multiple
        // of 7: from a Saturday to the next day gives 7 / 7 = 1, from that Sunday to the Saturday
        // after it 0.
        return (sunday(db) - sunday(da)) / 7;
    }
    // Rounds down below zero too, where "/" would cut towards zero and make the two intervals
    // around zero one: -1 by 3600 gives -((1 + 3599) / 3600) = -1.
    auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    // Each moment is brought to its hour before subtracting, so 9:59 to 10:01 counts 1. Dividing
    // the difference of the seconds would give 0.
    if (i == u"h")
        return floorDiv(seconds(b), 3600) - floorDiv(seconds(a), 3600);
    if (i == u"n")
        return floorDiv(seconds(b), 60) - floorDiv(seconds(a), 60);
    if (i == u"s")
        return seconds(b) - seconds(a);
    return std::nullopt;
}

// Takes the same interval names as addToDate, but here "y" is the day of the year, "d" the day of
// the month and "w" the day of the week with Sunday as 1.
std::optional<int> datePartOf(const QString& interval, const QDateTime& dt)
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
        return weekdayOf(d);
    if (i == u"ww")
        return weekOfYear(d);
    if (i == u"h")
        return dt.time().hour();
    if (i == u"n")
        return dt.time().minute();
    if (i == u"s")
        return dt.time().second();
    return std::nullopt;
}

// A date argument: a stored date, or a text in a form the old engine read.
std::optional<QDateTime> requireDate(sqlite3_context* ctx, sqlite3_value* v, const char* function)
{
    std::optional<QDateTime> dt = dateArg(v);
    // On failure the error is already set on the context, so a caller that gets nothing only
    // returns; setting a result after it would replace the error.
    if (!dt)
        resultError(ctx, QString::fromUtf8(function) + u"：“"_s + textArg(v) + u"”不是日期。"_s);
    return dt;
}

// DateAdd(interval, amount, date). The date is checked first, so with a bad date and a bad
// interval the message names the date.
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
    // Covers the invalid date addToDate returns for too large an amount as well as a move that
    // ends outside the years 1 to 9999.
    if (!isStorableDate(*r))
        return resultError(ctx, u"DateAdd：结果超出日期的范围。"_s);
    resultText(ctx, canonicalDateTime(*r));
}

void dateDiffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The dates are checked one after the other, so the message quotes the first that cannot be
    // read.
    std::optional<QDateTime> a = requireDate(ctx, argv[1], "DateDiff");
    if (!a)
        return;
    std::optional<QDateTime> b = requireDate(ctx, argv[2], "DateDiff");
    if (!b)
        return;
    std::optional<qint64> r = dateDifference(textArg(argv[0]), *a, *b);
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
    std::optional<int> r = datePartOf(textArg(argv[0]), *dt);
    if (!r)
        return resultError(ctx, u"DatePart：无效的间隔“"_s + textArg(argv[0]) + u"”。"_s);
    sqlite3_result_int(ctx, *r);
}

// DateSerial(year, month, day) starts at 1 January of the year and moves by month - 1 months, then
// day - 1 days. (2024, 14, 0) goes to 1 February 2025 and one day back: 31 January 2025. Years 0
// to 29 mean 2000 to 2029, and 30 to 99 mean 1930 to 1999.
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
    // The carried months and days may have led out of the years 1 to 9999, which the coarse limits
    // above do not exclude.
    if (!isStorableDate(QDateTime(d, QTime(0, 0))))
        return resultError(ctx, u"DateSerial：无效的日期。"_s);
    resultText(ctx, canonicalDateTime(QDateTime(d, QTime(0, 0))));
}

// Accepts the forms parseDateTimeText reads and gives back the canonical one, the time of day
// kept.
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

// As cdateFunction, but with the time of day set to midnight.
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

// True is -1 here, where the engine's own IS NULL gives 1; the result is never NULL itself.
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
    const double v = sqlite3_value_double(argv[0]);
    sqlite3_result_int(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void sqrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    // Without this test std::sqrt would give a NaN, which the engine turns into NULL, and the
    // statement would go on without an error.
    if (v < 0)
        return resultError(ctx, u"Sqr：负数不能开平方。"_s);
    sqlite3_result_double(ctx, std::sqrt(v));
}

// count copies of c as the result: a text longer than the engine takes is the statement's error
// ("too big"), never the process's memory. The text is made once, in the engine's own memory.
void resultRepeated(sqlite3_context* ctx, const QString& c, qint64 count)
{
    const QByteArray unit = c.toUtf8();
    // The -1 only asks: it returns the connection's present limit and leaves it unchanged.
    const qint64 limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    // Divides instead of multiplying, so the test itself cannot overflow: with a limit of 1000000
    // bytes and a character of 3 bytes, 333333 copies pass and 333334 do not. Callers give a count
    // of at least 0.
    if (unit.isEmpty() || count > limit / unit.size())
        return sqlite3_result_error_toobig(ctx);
    const sqlite3_uint64 bytes = sqlite3_uint64(count) * sqlite3_uint64(unit.size());
    // One byte more for the closing zero; a count of 0 therefore still allocates and gives an
    // empty text.
    char* text = static_cast<char*>(sqlite3_malloc64(bytes + 1));
    if (!text)
        return sqlite3_result_error_nomem(ctx);
    for (sqlite3_uint64 at = 0; at < bytes; at += sqlite3_uint64(unit.size()))
        std::memcpy(text + at, unit.constData(), size_t(unit.size()));
    text[bytes] = '\0';
    // The buffer now belongs to the engine, which frees it with sqlite3_free; it must not be
    // touched or freed here afterwards.
    sqlite3_result_text64(ctx, text, bytes, sqlite3_free, SQLITE_UTF8);
}

void spaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative count gives an empty text.
    resultRepeated(ctx, u" "_s, qMax(0, countArg(argv[0])));
}

// String(count, character): the character is a number's code or the first character of a text, so
// both (3, 65) and (3, "Abc") give "AAA". Of a code only the low 16 bits count: 65601 is 65 again.
void stringFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    QString c;
    if (sqlite3_value_type(argv[1]) == SQLITE_INTEGER ||
        sqlite3_value_type(argv[1]) == SQLITE_FLOAT)
        c = QString(QChar(char16_t(countArg(argv[1]))));
    else
        c = textArg(argv[1]).left(1);
    // Tested here because resultRepeated would report an empty unit as a text too big.
    if (c.isEmpty())
        return resultError(ctx, u"String：缺少字符。"_s);
    resultRepeated(ctx, c, qMax(0, countArg(argv[0])));
}

void ascFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    // An empty text has no first character to read.
    if (text.isEmpty())
        return resultError(ctx, u"Asc：空的文本。"_s);
    // The UTF-16 code of the first character: "A" gives 65.
    sqlite3_result_int(ctx, text[0].unicode());
}

void chrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The reverse of Asc, for a code from 0 to 65535; a larger or negative one is taken by its low
    // 16 bits.
    resultText(ctx, QString(QChar(char16_t(countArg(argv[0])))));
}

// InStr([start,] text, sought): 1-based position without regard to case, 0 when absent.
void inStrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int start = argc == 3 ? countArg(argv[0]) : 1;
    if (start < 1)
        return resultError(ctx, u"InStr：起始位置必须大于0。"_s);
    // Counted from the end, as the optional start comes first: the text and the sought one are the
    // last two arguments in both forms.
    const QString text = textArg(argv[argc - 2]);
    const QString sought = textArg(argv[argc - 1]);
    // A start past the end is no error. This also answers 0 for an empty text, even when the
    // sought text is empty.
    if (start > text.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // indexOf counts from 0 and gives -1 when nothing is found, so the + 1 serves both the
    // position and the 0. InStr(3, "abcabc", "A") searches from index 2, finds index 3 and returns
    // 4.
    sqlite3_result_int(ctx, int(text.indexOf(sought, start - 1, Qt::CaseInsensitive)) + 1);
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
    const double v = sqlite3_value_double(argv[0]);
    // nearbyint follows the rounding mode in force, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4. With two decimals 0.125 becomes 12.5, then 12, then 0.12.
    const double r = std::nearbyint(v * scale) / scale;
    // A whole number rounded to no decimals keeps its type and its exact digits, which a double
    // could lose beyond 2^53.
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
    // nearbyint sends 2.5 to 2 and 3.5 to 4; wholeNumber then refuses what lies outside 64 bits.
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
    const std::optional<qint64> a = wholeOperand(argv[0]);
    const std::optional<qint64> b = wholeOperand(argv[1]);
    if (!a || !b)
        return resultError(ctx, outOfRangeText());
    // In C++ a whole division by zero is undefined and may end the process, so it must be turned
    // away before the division. The test follows the rounding: a divisor of 0.4 is zero too.
    if (*b == 0)
        return resultError(ctx, u"除数为零。"_s);
    // Handled apart because for the smallest number both / and % by -1 are undefined in C++. The
    // remainder by -1 is 0 for any number, so only the quotient needs the further test.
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

// A negative base with a fractional exponent has no real result: pow gives a NaN, which reaches
// the statement as NULL.
void powerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx,
                          std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

// mv_plus(a, b, minus): "+" and "-" by what the operands hold.
void plusFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // argc - 1 leaves the flag out; only the two operands make the result NULL.
    if (anyNull(argc - 1, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool minus = sqlite3_value_int(argv[2]) != 0;
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    // The operand as a number: a number itself or a text that reads as one; nothing for bytes.
    auto number = [](sqlite3_value* v, int type) -> std::optional<double> {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return sqlite3_value_double(v);
        if (type == SQLITE_TEXT)
            return parseNumberText(textArg(v));
        return std::nullopt;
    };
    // The order of the cases from here on decides: whole numbers, a date and a number, two dates,
    // two numbers, two texts; what fits none is a type error.
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        // A sum beyond 64 bits goes on as a number with a fraction, as the engine's own "+".
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        qint64 r = 0;
        // qAddOverflow and qSubOverflow return true when the result does not fit, and r is used
        // only when it does.
        if (!(minus ? qSubOverflow(a, b, &r) : qAddOverflow(a, b, &r)))
            return sqlite3_result_int64(ctx, r);
        return sqlite3_result_double(ctx, minus ? double(a) - double(b) : double(a) + double(b));
    }
    // Only a text is tried as a date; a number is never taken for one.
    const std::optional<QDateTime> da =
        ta == SQLITE_TEXT ? parseDateTimeText(textArg(argv[0])) : std::nullopt;
    const std::optional<QDateTime> db =
        tb == SQLITE_TEXT ? parseDateTimeText(textArg(argv[1])) : std::nullopt;
    const std::optional<double> na = number(argv[0], ta);
    const std::optional<double> nb = number(argv[1], tb);
    // Stands before the case of two numbers, so a left text that reads as a date is moved by days
    // even if it also reads as a number.
    if (da && nb) {
        // Days, fractions as the time of day; beyond four million days no date is left.
        if (!(std::fabs(*nb) <= 4e6))
            return resultError(ctx, u"日期加减的结果超出日期的范围。"_s);
        // Rounded to the nearest second, as a part of a day is seldom exact in a double; 1.5 days
        // are 129600 seconds.
        const qint64 seconds = qint64(std::llround(*nb * 86400.0));
        const QDateTime moved = da->addSecs(minus ? -seconds : seconds);
        if (!isStorableDate(moved))
            return resultError(ctx, u"日期加减的结果超出日期的范围。"_s);
        resultText(ctx, canonicalDateTime(moved));
        return;
    }
    if (da && db && minus) {
        // The left date minus the right one, in days: noon on 2 January minus midnight on 1
        // January gives 1.5.
        sqlite3_result_double(ctx, double(db->secsTo(*da)) / 86400.0);
        return;
    }
    // Texts that read as numbers are added, not joined: '2' + '3' gives 5. mv_cat joins whatever
    // the operands hold.
    if (na && nb) {
        sqlite3_result_double(ctx, minus ? *na - *nb : *na + *nb);
        return;
    }
    // Two texts are joined if neither is a date and at least one is not a number: '2' + 'abc'
    // gives "2abc". There is no such case for minus.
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
    // Stays an empty text when both operands are NULL, so the result is never NULL.
    QString out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            break;
        // Written by formatNumber, as in cstrFunction, so that a number reads the same whether
        // joined or converted.
        case SQLITE_FLOAT:
            out += formatNumber(sqlite3_value_double(argv[i]));
            break;
        default:
            out += textArg(argv[i]);
            break;
        }
    }
    resultText(ctx, out);
}

// Format(value, pattern) for the patterns statements use: dates with yyyy/mm/dd/hh/nn/ss, and
// numbers with "0", "0.00", "#,##0.00".
void formatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = argc > 1 ? textArg(argv[1]) : QString();
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_TEXT) {
        if (std::optional<QDateTime> dt = dateArg(argv[0])) {
            // Without a pattern the time is written only when it is not midnight: 2024-3-5, or
            // 2024-3-5 14:07:09.
            if (pattern.isEmpty()) {
                const QDateTime& d = *dt;
                resultText(ctx, d.time() == QTime(0, 0) ? d.toString(u"yyyy-M-d"_s)
                                                        : d.toString(u"yyyy-M-d H:mm:ss"_s));
                return;
            }
            resultText(ctx, formatDateTime(*dt, pattern));
            return;
        }
        // A text that is not a date comes back as it is, and the pattern is not looked at.
        resultText(ctx, textArg(argv[0]));
        return;
    }
    const double value = sqlite3_value_double(argv[0]);
    if (pattern.isEmpty()) {
        resultText(ctx, formatNumber(value));
        return;
    }
    // The number of decimals is the count of characters after the first dot: "0.00" has 4
    // characters with the dot at 1, so 4 - 1 - 1 = 2. Without a dot there are none.
    const int dot = pattern.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    QString text = QString::number(value, 'f', decimals);
    // A comma anywhere in the pattern asks for groups of three digits.
    if (pattern.contains(u',')) {
        int intEnd = text.indexOf(u'.');
        if (intEnd < 0)
            intEnd = text.size();
        // Steps over a minus sign, or -123456 would become "-,123,456".
        const int intStart = text.startsWith(u'-') ? 1 : 0;
        // Goes from right to left, so an insertion does not shift the places still to come:
        // "1234567.50" gets a comma at 4, then at 1, and reads "1,234,567.50".
        for (int i = intEnd - 3; i > intStart; i -= 3)
            text.insert(i, u',');
    }
    resultText(ctx, text);
}

// The engine's value as the QVariant that convertForField takes. Bytes are copied into the
// QByteArray, as the engine's memory is good only for the duration of the call.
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

// The way back from a converted value to the engine. A type without a case of its own is written
// as its text, so a further numeric type needs a case here to stay a number.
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
    // The number is cast without a check, so whoever writes the call into a statement must pass
    // the numeric value of a FieldType.
    field.type = FieldType(sqlite3_value_int(argv[1]));
    field.definedSize = sqlite3_value_int(argv[2]);
    field.name = textArg(argv[3]);
    // A refusal by convertForField becomes the statement's error with its description, so the
    // value is not stored.
    try {
        resultValue(ctx, convertForField(field, valueArg(argv[0])));
    } catch (const DbError& e) {
        resultError(ctx, e.description());
    }
}

// regexp(pattern, value): "value REGEXP pattern", without regard to case; the compiled pattern
// is kept for the rows of one statement.
void regexpFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Null at the first row, and again whenever the engine has dropped what was kept, which it may
    // do at any time, as when the pattern is not constant; the pattern is then compiled anew.
    auto* re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
    if (!re) {
        re = new QRegularExpression(textArg(argv[0]),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
        if (!re->isValid()) {
            // Still owned here, as the engine has not been given it yet.
            delete re;
            sqlite3_result_error(ctx, "invalid pattern", -1);
            return;
        }
        // From here the engine owns the expression and deletes it through this function, possibly
        // within this very call if it has no memory to keep it.
        sqlite3_set_auxdata(ctx, 0, re,
                            [](void* p) { delete static_cast<QRegularExpression*>(p); });
        // Asked for again for that reason: re may already point to a deleted object, and null says
        // that it does.
        re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
        if (!re) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    // A match anywhere in the value counts; a pattern that must cover the whole value needs its
    // own anchors.
    sqlite3_result_int(ctx, re->match(textArg(argv[1])).hasMatch() ? 1 : 0);
}

// One row for each pair of name and argument count; a function with an optional argument has two
// rows and learns from argc which was called.
struct FunctionDef
{
    // In lower case, as isJetFunction compares exactly.
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    // Whether equal arguments give equal results, so that the engine may compute a call with
    // constant arguments once for a statement.
    bool deterministic;
};

// The rows must live as long as the connections do, since each registration keeps a pointer to its
// row. Where the engine has a function of the same name, as with round and instr, the row takes
// its place for that number of arguments.
const FunctionDef kFunctions[] = {
    {"year", 1, datePart<0>, true},
    {"month", 1, datePart<1>, true},
    {"day", 1, datePart<2>, true},
    {"hour", 1, datePart<3>, true},
    {"minute", 1, datePart<4>, true},
    {"second", 1, datePart<5>, true},
    {"weekday", 1, datePart<6>, true},
    {"now", 0, nowFunction, false},
    {"date", 0, dateFunction, false},
    {"val", 1, valFunction, true},
    {"left", 2, leftFunction, true},
    {"right", 2, rightFunction, true},
    {"mid", 2, midFunction, true},
    {"mid", 3, midFunction, true},
    {"len", 1, lenFunction, true},
    {"int", 1, wholeFunction<roundedDown>, true},
    {"fix", 1, wholeFunction<cutToWhole>, true},
    {"cint", 1, wholeFunction<roundedAwayFromZero>, true},
    {"clng", 1, wholeFunction<roundedAwayFromZero>, true},
    {"cdbl", 1, doubleFunction, true},
    {"csng", 1, doubleFunction, true},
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
    {"isnull", 1, isNullFunction, true},
    {"sgn", 1, sgnFunction, true},
    {"sqr", 1, sqrFunction, true},
    {"space", 1, spaceFunction, true},
    {"string", 2, stringFunction, true},
    {"asc", 1, ascFunction, true},
    {"chr", 1, chrFunction, true},
    {"instr", 2, inStrFunction, true},
    {"instr", 3, inStrFunction, true},
    {"round", 1, roundFunction, true},
    {"round", 2, roundFunction, true},
};

// Every call goes through here: nothing a function throws (memory running out inside a text's
// conversion) may cross the engine's own frames, which were not made to pass it on.
void guardedCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    // The row that registerJetFunctions gave as user data; one callback can so serve the whole
    // table.
    const auto* f = static_cast<const FunctionDef*>(sqlite3_user_data(ctx));
    try {
        f->fn(ctx, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const DbError& e) {
        // Making the error text needs memory of its own, so this may throw in its turn; a second
        // exception leaving a noexcept function would end the process.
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

// To be called for each connection, as the engine keeps functions per connection. Throws DbError
// at the first row refused; the rows before it stay registered.
void registerJetFunctions(sqlite3* db)
{
    // None has a side effect: a view, trigger or default of the file may call each of them.
    for (const FunctionDef& f : kFunctions) {
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The cast is only for the engine's void* parameter; guardedCall reads the row as const
        // again. No destructor is given, as the rows are static.
        int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, const_cast<FunctionDef*>(&f),
                                            guardedCall, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(u"无法登记数据库函数 "_s + QString::fromLatin1(f.name));
    }
}

// The names and argument counts as registered; a name with two forms appears twice. The pointers
// lead to literals and stay good.
std::vector<std::pair<const char*, int>> jetFunctionSignatures()
{
    std::vector<std::pair<const char*, int>> signatures;
    for (const FunctionDef& f : kFunctions)
        signatures.emplace_back(f.name, f.args);
    return signatures;
}

// Compares the name exactly, so a caller must bring it to lower case first, and it must not be
// null. The argument count plays no part.
bool isJetFunction(const char* name)
{
    return std::any_of(std::begin(kFunctions), std::end(kFunctions),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; });
}

} // namespace db
