/*
 * Turns the text of a date literal into a QDateTime and, from that, into a canonical text. One
 * cursor moves left to right over the trimmed text, first through an optional date and then
 * through an optional time, and text that fits none of the accepted spellings gives no value. The
 * parser reports this as an empty optional, while the two functions in namespace db build on it
 * and throw a DbError that quotes the literal.
 */
#include "platform/db/jet/JetDateLiterals.h"

#include "platform/db/jet/JetTokens.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTypes.h"

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace db::jet {

namespace {

// A year written with one or two digits, as the old engine's window read it: 00 to 29 in this
// century, 30 to 99 in the last one.
int windowedYear(int year, int digits)
{
    // The count of digits decides, not the value: 0024 stays the year 24, while 24 becomes 2024.
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// The month an English month name or its first three letters stands for (Sep and Sept both);
// 0 for another word.
int monthOfName(QStringView word)
{
    static const char16_t* const names[] = {u"january", u"february", u"march",     u"april",
                                            u"may",     u"june",     u"july",      u"august",
                                            u"september", u"october", u"november", u"december"};
    // Also refuses the empty word that monthName passes when the cursor stands on a digit.
    if (word.size() < 3)
        return 0;
    // Three letters, the full name or the four of Sept match; Janu does not.
    for (int m = 0; m < 12; ++m) {
        const QStringView name(names[m]);
        if (word.size() <= name.size() &&
            name.left(word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
            (word.size() == 3 || word.size() == name.size() || (m == 8 && word.size() == 4)))
            return m + 1;
    }
    return 0;
}

} // namespace

std::optional<QDateTime> parseDateLiteralText(const QString& text)
{
    const QString s = text.trimmed();
    const int n = s.size();
    int pos = 0;
    // Digits at pos (at most four) into value; how many there were.
    auto number = [&](int& value) {
        const int start = pos;
        value = 0;
        // Stopping at four digits keeps the value within 9999. A fifth digit stays at the cursor,
        // so 1/2/20245 fails at the check after the date.
        while (pos < n && isDigit(s[pos]) && pos - start < 4)
            value = value * 10 + (s[pos++].unicode() - u'0');
        return pos - start;
    };
    // A month's name at pos: its month, 0 where none stands there.
    auto monthName = [&] {
        const int start = pos;
        while (pos < n && s[pos].isLetter() && s[pos].unicode() < 128)
            ++pos;
        const int month = monthOfName(QStringView(s).mid(start, pos - start));
        // The cursor goes back, so the caller can try another reading from the same place.
        if (month == 0)
            pos = start;
        return month;
    };
    // Takes an optional comma and then spaces, or a single - or / where neither was found. It is
    // false when nothing was consumed, so Feb29 is refused.
    auto separator = [&](bool comma) {
        const int start = pos;
        if (comma && pos < n && s[pos] == u',')
            ++pos;
        while (pos < n && s[pos] == u' ')
            ++pos;
        if (pos == start && pos < n && (s[pos] == u'-' || s[pos] == u'/'))
            ++pos;
        return pos > start;
    };
    // A literal with only a time keeps this date, day zero of Access dates.
    int year = 1899, month = 12, day = 30;
    // Digits followed by a colon mean there is no date part; the cursor then stays at 0 for the
    // time below.
    const bool timeOnly = [&] {
        int i = 0;
        while (i < n && isDigit(s[i]))
            ++i;
        return i > 0 && i < n && s[i] == u':';
    }();
    if (!timeOnly) {
        int a = 0, b = 0, c = 0;
        if (const int named = monthName(); named > 0) {
            // The spellings the old engine's saved queries hold: Feb 29, 2024 and Feb-29-2024.
            month = named;
            if (!separator(false) || number(day) == 0 || day > 31 || !separator(true))
                return std::nullopt;
            const int yearDigits = number(year);
            if (yearDigits != 2 && yearDigits != 4)
                return std::nullopt;
            year = windowedYear(year, yearDigits);
        } else {
            const int aDigits = number(a);
            if (aDigits == 0 || pos >= n || (s[pos] != u'/' && s[pos] != u'-' && s[pos] != u' '))
                return std::nullopt;
            const QChar sep = s[pos++];
            // A failed monthName sets month to 0, which the numeric branch overwrites before it is
            // used.
            if (aDigits <= 2 && (month = monthName()) > 0) {
                // 29-Feb-2024, 29 Feb 2024
                day = a;
                if (pos >= n || s[pos] != sep)
                    return std::nullopt;
                ++pos;
                const int yearDigits = number(year);
                if (yearDigits != 2 && yearDigits != 4)
                    return std::nullopt;
                year = windowedYear(year, yearDigits);
            } else {
                // Spaces may part the date only around a month name: 1 2 2024 is refused.
                if (sep == u' ')
                    return std::nullopt;
                const int bDigits = number(b);
                if (bDigits == 0 || bDigits > 2 || pos >= n || s[pos] != sep)
                    return std::nullopt;
                ++pos;
                const int cDigits = number(c);
                // Four leading digits mean year, month, day; otherwise the month comes first, so
                // 3/4/24 is 4 March 2024. The two are not swapped to rescue 29/2/2024, which fails
                // as month 29.
                if (aDigits == 4 && cDigits >= 1 && cDigits <= 2) {
                    year = a, month = b, day = c;
                } else if (aDigits <= 2 && (cDigits == 4 || cDigits == 2)) {
                    year = windowedYear(c, cDigits), month = a, day = b;
                } else {
                    return std::nullopt;
                }
            }
        }
        if (pos < n && s[pos] != u' ' && s[pos] != u'T')
            return std::nullopt;
        while (pos < n && (s[pos] == u' ' || s[pos] == u'T'))
            ++pos;
    }
    int hour = 0, minute = 0, second = 0;
    if (pos < n) {
        // An hour needs its minutes: 5 PM alone is refused.
        if (number(hour) == 0 || hour > 23 || pos >= n || s[pos] != u':')
            return std::nullopt;
        ++pos;
        if (number(minute) == 0 || minute > 59)
            return std::nullopt;
        if (pos < n && s[pos] == u':') {
            ++pos;
            if (number(second) == 0 || second > 59)
                return std::nullopt;
        }
        while (pos < n && s[pos] == u' ')
            ++pos;
        if (pos < n) {
            // The whole rest must be the marker, so nothing may follow it.
            const QStringView marker = QStringView(s).mid(pos);
            const bool am = marker.compare(u"AM", Qt::CaseInsensitive) == 0;
            const bool pm = marker.compare(u"PM", Qt::CaseInsensitive) == 0;
            if ((!am && !pm) || hour < 1 || hour > 12)
                return std::nullopt;
            // 12 AM becomes 0 and 12 PM stays 12, as 12 % 12 is 0 before the 12 is added.
            hour = hour % 12 + (pm ? 12 : 0);
        }
    }
    // Catches what the parts alone let through, such as month 13, day 0 or 30 February.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second));
}

} // namespace db::jet

namespace db {

using namespace jet;

QDateTime dateLiteralValue(const QString& literal)
{
    std::optional<QDateTime> dt = parseDateLiteralText(literal);
    if (!dt)
        throw DbError(u"无法识别的日期：#"_s + literal + u"#"_s);
    return *dt;
}

// Throws as dateLiteralValue does when the literal cannot be read.
QString canonicalDateLiteral(const QString& literal)
{
    return canonicalDateTime(dateLiteralValue(literal));
}

} // namespace db
