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

// Calls code(i) at each place of a pattern outside its quoted and escaped text, until it
// returns false.
template <typename Code> void forEachCode(const QString& pattern, Code code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (!code(i))
            return;
    }
}

// Where a section writes its number in scientific form: the place of its E+, E-, e+ or e-
// outside quoted and escaped text; -1 where it does not.
qsizetype exponentAt(const QString& section)
{
    qsizetype at = -1;
    forEachCode(section, [&](qsizetype i) {
        const QChar c = section[i];
        if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
            (section[i + 1] == u'+' || section[i + 1] == u'-'))
            at = i;
        return at < 0;
    });
    return at;
}

// The places for digits a pattern has before its point and after it (quoted and escaped text
// left out).
std::pair<int, int> digitPlaces(const QString& pattern)
{
    int whole = 0, decimals = 0;
    bool point = false;
    forEachCode(pattern, [&](qsizetype i) {
        const QChar c = pattern[i];
        if (c == u'.')
            point = true;
        else if (c == u'0' || c == u'#')
            ++(point ? decimals : whole);
        return true;
    });
    return {whole, decimals};
}

// A section in scientific form (0.00E+00): the number as as many whole digits as the part before
// the E has places (one at least) times a power of ten; E+ writes the power's sign always, E- a
// minus only; the power has at least as many digits as the zeros after the sign.
QString formatScientific(double value, const QString& section, qsizetype at, bool minus)
{
    const QString mantissaPattern = section.left(at);
    const auto [wholePlaces, decimals] = digitPlaces(mantissaPattern);
    const int whole = std::max(wholePlaces, 1);
    const double x = std::fabs(value);
    int exponent = 0;
    double mantissa = x;
    if (x != 0 && std::isfinite(x)) {
        exponent = int(std::floor(std::log10(x))) - (whole - 1);
        mantissa = x / std::pow(10.0, exponent);
        // (log10 of a power of ten may come out a little under it.)
        if (mantissa >= std::pow(10.0, whole)) {
            ++exponent;
            mantissa = x / std::pow(10.0, exponent);
        } else if (mantissa < std::pow(10.0, whole - 1)) {
            --exponent;
            mantissa = x / std::pow(10.0, exponent);
        }
        // 9.999 shown with two decimals is 10.00: one power more.
        const double scale = std::pow(10.0, decimals);
        if (std::round(mantissa * scale) / scale >= std::pow(10.0, whole)) {
            ++exponent;
            mantissa = x / std::pow(10.0, exponent);
        }
    }
    QString out = formatNumberSection(value < 0 ? -mantissa : mantissa, mantissaPattern, minus);
    out += section[at];
    if (exponent < 0)
        out += u'-';
    else if (section[at + 1] == u'+')
        out += u'+';
    qsizetype i = at + 2;
    int zeros = 0;
    while (i < section.size() && (section[i] == u'0' || section[i] == u'#'))
        zeros += section[i++] == u'0' ? 1 : 0;
    const QString power = QString::number(std::abs(exponent));
    out += power.size() < zeros ? power.rightJustified(zeros, u'0') : power;
    return out + section.mid(i);
}

QString formatSection(double value, const QString& section, bool minus)
{
    const qsizetype at = exponentAt(section);
    return at >= 0 ? formatScientific(value, section, at, minus)
                   : formatNumberSection(value, section, minus);
}

// A number by a pattern of up to three sections: positive; negative (written without its sign);
// zero. An empty section takes the first one's place.
QString formatJetNumber(double value, const QString& pattern)
{
    const QStringList sections = patternSections(pattern);
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return formatSection(value, sections[1], false);
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return formatSection(value, sections[2], false);
    if (sections[0].isEmpty())
        return jetNumberText(value);
    return formatSection(value, sections[0], true);
}

// A Null by a pattern of four sections: the fourth one's text; a Null without one.
std::optional<QString> formatJetNull(const QString& pattern)
{
    const QStringList sections = patternSections(pattern);
    if (sections.size() < 4)
        return std::nullopt;
    return formatNumberSection(0, sections[3], false);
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
    if (n == u"scientific")
        return formatJetNumber(value, u"0.00E+00"_s);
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
    bool digits = false, code = false;
    forEachCode(pattern, [&](qsizetype i) {
        const QChar c = pattern[i];
        if (c == u'0' || c == u'#')
            digits = true;
        else if (QStringView(u"ymdhnsqwc").contains(c.toLower()) ||
                 QStringView(pattern).mid(i).startsWith(u"ttttt", Qt::CaseInsensitive))
            code = true;
        return !digits;
    });
    return code && !digits;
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

// The text a pattern for texts works on: a number's shortest text, a date as the grid shows it
// ("2024-1-4", not the form this file stores it in), another text as it is.
QString shownText(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    if (type == SQLITE_FLOAT)
        return jetNumberText(sqlite3_value_double(v));
    static const QRegularExpression stored(
        u"^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"_s);
    const QString text = textArg(v);
    if (type == SQLITE_TEXT && stored.match(text).hasMatch()) {
        if (const std::optional<QDateTime> date = jetDateText(text))
            return generalDate(*date);
    }
    return text;
}

// Format(value[, pattern[, firstday[, firstweek]]]): numbers by digit patterns or a named format,
// dates by date codes or a named format (a number as a date where the pattern is one, a date as
// its day count where the pattern is for numbers), other texts as they are; a pattern for texts
// takes the value's text.
void formatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_NULL &&
        !anyNull(argc - 1, argv + 1)) {
        if (const std::optional<QString> text = formatJetNull(textArg(argv[1])))
            return resultText(ctx, *text);
    }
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
    if (isTextPattern(pattern))
        return resultText(ctx, formatJetText(shownText(argv[0]), pattern));
    // ">" and "<" make the value's text upper or lower case (a number's has no letters).
    if (pattern == u">" || pattern == u"<") {
        const QString text = shownText(argv[0]);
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

// The engine's format (printf by another name, widths of any size) where the old dialect's Format
// takes none of the arguments.
void formatBeyondFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultError(ctx, u"Format 需要 1 到 4 个参数。"_s);
}

// The forms the registration names.
template void formatAmountFunction<0>(sqlite3_context*, int, sqlite3_value**);
template void formatAmountFunction<1>(sqlite3_context*, int, sqlite3_value**);
template void formatAmountFunction<2>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::jetsql
