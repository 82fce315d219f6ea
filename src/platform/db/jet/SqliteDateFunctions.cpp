/*
 * Computes the date and time functions of an old SQL dialect as SQLite callbacks, with plain Qt
 * helpers beneath them that do the calendar arithmetic. A callback with arguments first turns a
 * Null argument into a Null result, then reads its dates and options, calls a helper and hands
 * back a number or a text. Dates go back to SQL as text from canonicalDateTime, so a date without
 * a time is written at midnight and a time without a date on dayZero(). The helpers know nothing
 * of SQLite: an empty optional from them means an unknown interval code, and the callback turns
 * that into the statement's error. Nothing is kept between calls but constant tables, and the
 * name, week and text helpers also serve the pattern formatting of Format.
 */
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

// Part picks both the field to return and the function name used in errors, so one body serves six
// SQL functions. The body is visible only in this source file, so a new Part needs a case, a name
// in kNames and an explicit instantiation at the end.
template <int Part> void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const char* const kNames[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Without a date the callback returns and sets no result of its own; the other callbacks that
    // use requireDate do the same.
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
    // The time is fixed at midnight, which makes generalDate leave it out when it shows the value.
    resultText(ctx, canonicalDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

// The names the shop's Chinese system gives months and days (Sunday first).
const char16_t* const kMonthNames[] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                       u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
// Sunday comes first so that Qt's dayOfWeek() % 7 is the index: Qt counts Monday as 1 and Sunday
// as 7, and 7 % 7 is 0. The short names must keep the same order.
const char16_t* const kDayNames[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                     u"星期四", u"星期五", u"星期六"};
const char16_t* const kShortDayNames[] = {u"周日", u"周一", u"周二", u"周三",
                                          u"周四", u"周五", u"周六"};

// month must be 1 to 12, since the full name is read from the table at month - 1 without a check
// here. The short form is built from the number, so March gives "3月".
QString monthName(int month, bool abbreviated)
{
    return abbreviated ? QString::number(month) + u'月'
                       : QString::fromUtf16(kMonthNames[month - 1]);
}

// Day of the week counted from firstDay (1 = Sunday ... 7 = Saturday; 0 is the system's first
// day, Monday on the shop's Chinese system).
int weekdayOf(const QDate& d, int firstDay)
{
    // From here on firstDay is 1 to 7, so the sum below cannot go negative before the remainder is
    // taken. With Monday first (2), a Sunday gives (0 - 1 + 7) % 7 + 1 = 7 and a Monday (1 - 1 +
    // 7) % 7 + 1 = 1.
    if (firstDay == 0)
        firstDay = 2;
    return (d.dayOfWeek() % 7 - (firstDay - 1) + 7) % 7 + 1;
}

// Week of the year, weeks starting on firstDay. firstWeek: 0 or 1 the week of 1 January is the
// first, 2 the first week with four days of the year, 3 the first whole week; the days before
// belong to the last week of the year before.
int weekOfYear(const QDate& d, int firstDay, int firstWeek)
{
    const QDate jan1(d.year(), 1, 1);
    const int jan1Day = weekdayOf(jan1, firstDay);
    // The start of the week that holds 1 January, which may lie in the year before.
    QDate start = jan1.addDays(1 - jan1Day);
    // That week has 8 - jan1Day days in the new year, so a jan1Day over 4 leaves fewer than four
    // and one over 1 leaves it broken. In either case week 1 starts seven days later.
    if ((firstWeek == 2 && jan1Day > 4) || (firstWeek == 3 && jan1Day > 1))
        start = start.addDays(7);
    // The week number is then that of the previous 31 December, which is never before its own
    // year's start, so this recurses once at most. With Monday first and firstWeek 2, 1 January
    // 2021 is a Friday, week 1 starts on 4 January, and 3 January gets 53, the week of 31 December
    // 2020. Year 1 stops here because Qt has no year 0.
    if (d < start)
        return d.year() > 1 ? weekOfYear(QDate(d.year() - 1, 12, 31), firstDay, firstWeek) : 1;
    return int(start.daysTo(d) / 7) + 1;
}

// Pads but never cuts: 5 becomes "05", and a longer number stays whole.
QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// Month and day are not padded, so 4 January 2024 is "2024-1-4".
QString shortDate(const QDate& d)
{
    return u"%1-%2-%3"_s.arg(d.year()).arg(d.month()).arg(d.day());
}

QString longDate(const QDate& d)
{
    return u"%1年%2月%3日"_s.arg(d.year()).arg(d.month()).arg(d.day());
}

// Only minutes and seconds are padded: five past nine is "9:05:00".
QString longTime(const QTime& t)
{
    return u"%1:%2:%3"_s.arg(t.hour()).arg(twoDigits(t.minute()), twoDigits(t.second()));
}

// A date as the old engine wrote it without a pattern: the date, its time when it has one, the
// time alone on day zero.
QString generalDate(const QDateTime& dt)
{
    // Day zero at midnight still prints its date, as there is no time to show in its place.
    const bool midnight = dt.time() == QTime(0, 0);
    if (dt.date() == dayZero() && !midnight)
        return longTime(dt.time());
    return midnight ? shortDate(dt.date()) : shortDate(dt.date()) + u' ' + longTime(dt.time());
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
    // Codes match without regard to case or surrounding blanks; dateDifference and datePartOf read
    // them the same way.
    const QString i = interval.trimmed().toLower();
    const auto known = std::find_if(std::begin(kIntervals), std::end(kIntervals),
                                    [&i](const auto& k) { return i == QStringView(k.code); });
    if (known == std::end(kIntervals))
        return std::nullopt;
    // Written as a negated <= so that NaN is refused too. The limits must hold before the
    // conversions below: they keep the year and month counts within int, three months to a quarter
    // included, and the products in seconds within qint64.
    if (!(std::fabs(amount) <= known->farthest))
        return QDateTime();
    // The fraction is dropped toward zero, so 1.9 moves by 1 and -1.9 by -1.
    const qint64 n = qint64(std::trunc(amount));
    if (i == u"yyyy")
        return dt.addYears(int(n));
    // Qt keeps month moves inside the target month: 31 January 2024 plus one month is 29 February.
    if (i == u"q")
        return dt.addMonths(int(n * 3));
    if (i == u"m")
        return dt.addMonths(int(n));
    // All three codes add single days here, while in dateDifference "w" counts whole weeks.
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

// Counts the boundaries passed from a to b, not the time elapsed, for every code but "w"; the
// result is negative when b is earlier. From 31 December to 1 January "yyyy" gives 1, though only
// a day has passed.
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
    // Numbering quarters straight through the years makes the difference a subtraction: Q4 2023 is
    // 8095 and Q1 2024 is 8096, so 1.
    if (i == u"q")
        return (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    if (i == u"m")
        return (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    if (i == u"y" || i == u"d")
        return db.toJulianDay() - da.toJulianDay();
    // Whole spans of seven days, cut toward zero: 13 days give 1 and -13 give -1. The first day of
    // the week plays no part.
    if (i == u"w")
        return (db.toJulianDay() - da.toJulianDay()) / 7;
    if (i == u"ww") {
        // The first days of the week crossed
        auto weekStart = [&](const QDate& d) {
            return d.toJulianDay() - (weekdayOf(d, firstDay) - 1);
        };
        // Both starts fall on the same weekday, so the division is exact. With Sunday first,
        // Saturday to the next day gives 1.
        return (weekStart(db) - weekStart(da)) / 7;
    }
    // Rounds down for negative counts as well, where plain division would round toward zero and
    // merge the two units around the origin: -1 by 60 gives -1, not 0.
    auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    // Each side is cut to its hour before subtracting, so 10:59 to 11:00 gives 1.
    if (i == u"h")
        return floorDiv(seconds(b), 3600) - floorDiv(seconds(a), 3600);
    if (i == u"n")
        return floorDiv(seconds(b), 60) - floorDiv(seconds(a), 60);
    if (i == u"s")
        return seconds(b) - seconds(a);
    return std::nullopt;
}

// Here "y" is the day of the year, "d" the day of the month and "w" the weekday; firstWeek matters
// only for "ww".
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
    // An amount beyond addToDate's limits arrives here as an invalid date, apart from the unknown
    // interval handled above.
    if (!isStorableDate(*r))
        return resultError(ctx, u"DateAdd：结果超出日期的范围。"_s);
    resultText(ctx, canonicalDateTime(*r));
}

// The optional first day of the week (0 to 7) and first week of the year (0 to 3) from argument
// from on; false, with the statement's error, for others.
bool weekArgs(sqlite3_context* ctx, int argc, sqlite3_value** argv, int from, int& firstDay,
              int& firstWeek, const char* function)
{
    // Left out, they default to Sunday and to the week of 1 January.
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

// Years 0 to 29 mean 2000 to 2029 and 30 to 99 mean 1930 to 1999. The count starts from 1 January,
// so the month step never has to shorten a day, and days are added last: DateSerial(2024, 14, 0)
// goes to 1 February 2025, then back one day to 31 January 2025.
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

void monthNameFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int month = countArg(argv[0]);
    // Must come before monthName, which indexes its table unchecked.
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
    // The reverse of weekdayOf, giving 0 for Sunday. With firstDay 2, day 1 gives 1 (Monday) and
    // day 7 gives 7 % 7 = 0 (Sunday).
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
        // Each argument is rounded before it is scaled, so 1.5 hours count as 2 hours. Parts may
        // be negative or beyond their usual range, since only the sum matters: (1, -15, 0) is 2700
        // seconds.
        seconds += std::nearbyint(*v) * (i == 0 ? 3600 : (i == 1 ? 60 : 1));
    }
    // serialDate takes days, so 2700 seconds go in as 0.03125.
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

// The forms the registration names.
template void datePart<0>(sqlite3_context*, int, sqlite3_value**);
template void datePart<1>(sqlite3_context*, int, sqlite3_value**);
template void datePart<2>(sqlite3_context*, int, sqlite3_value**);
template void datePart<3>(sqlite3_context*, int, sqlite3_value**);
template void datePart<4>(sqlite3_context*, int, sqlite3_value**);
template void datePart<5>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::jetsql
