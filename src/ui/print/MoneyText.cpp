/*
 * Rounds an amount to two decimals as text and then works on its characters, so figures and
 * capitals come from the same rounding. Both conversions build their result from the right by
 * prepending, because comma groups and the units 万 and 亿 are counted from the units digit. Nothing
 * is kept between calls.
 */
#include "MoneyText.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

QString DigitToCapital(char digit)
{
    static const char16_t* const capitals[] = {u"零", u"壹", u"贰", u"叁", u"肆",
                                               u"伍", u"陆", u"柒", u"捌", u"玖"};
    if (digit < '0' || digit > '9')
        return QString();
    return QString::fromUtf16(capitals[digit - '0']);
}

QString FormatMoney(double amount)
{
    if (amount == 0)
        return QString();
    const QString fixed = QString::asprintf("%.2f", std::fabs(amount));
    const qsizetype dot = fixed.indexOf(u'.');
    const QString digits = fixed.left(dot);
    QString grouped;
    // n counts the digits already placed, so 1234 gets its comma at n = 3, just before the 1 goes
    // in front, and 123 gets none.
    for (qsizetype i = digits.size(), n = 0; i > 0; --i, ++n) {
        if (n > 0 && n % 3 == 0)
            grouped.prepend(u',');
        grouped.prepend(digits[i - 1]);
    }
    // "-0.00" would be a sign on nothing.
    const bool negative = amount < 0 && fixed != u"0.00";
    return (negative ? u"-"_s : QString()) + grouped + fixed.mid(dot);
}

namespace {

// The unit of the four-digit group g: "" (元 group), 万, 亿, 万亿, 亿亿, ...
QString groupUnit(qsizetype g)
{
    // Groups count from 0 at the units digit: g = 3 is odd and gives 万 plus one 亿, g = 4 gives 亿亿.
    QString unit = (g % 2 == 1) ? u"万"_s : QString();
    for (qsizetype i = 0; i < g / 2; ++i)
        unit += u"亿"_s;
    return unit;
}

} // namespace

QString AmountToChineseCapital(double amount)
{
    if (amount == 0)
        return QString();
    const QString fixed = QString::asprintf("%.2f", std::fabs(amount));
    const qsizetype dot = fixed.indexOf(u'.');
    const QString whole = fixed.left(dot);
    const char jiao = char(fixed[dot + 1].unicode());
    const char fen = char(fixed[dot + 2].unicode());

    // Built from the right. A run of zero places between nonzero digits reads as one 零.
    QString result;
    // Zeros to the right of the lowest nonzero digit stay unwritten, and lastWasZero holds a run
    // to a single 零 until another piece is put in front.
    bool nonzeroWritten = false;
    bool lastWasZero = false;
    auto put = [&](const QString& piece) {
        result.prepend(piece);
        lastWasZero = false;
    };
    auto putZero = [&] {
        if (nonzeroWritten && !lastWasZero) {
            result.prepend(u"零"_s);
            lastWasZero = true;
        }
    };

    if (fen != '0') {
        put(DigitToCapital(fen) + u"分"_s);
        nonzeroWritten = true;
    }
    if (jiao != '0') {
        put(DigitToCapital(jiao) + u"角"_s);
        nonzeroWritten = true;
    } else {
        putZero();
    }

    const bool oneOrMore = whole != u"0";
    auto digitAt = [&](qsizetype p) { return char(whole[whole.size() - 1 - p].unicode()); };
    const char units = digitAt(0);
    if (units != '0') {
        put(DigitToCapital(units) + u"元"_s);
        nonzeroWritten = true;
    } else if (!nonzeroWritten) {
        // nonzeroWritten stays false here, which keeps the trailing zeros of 205000 silent up to
        // the 5.
        put(u"元整"_s);
    } else if (oneOrMore) {
        // 10.50 needs its 元 although the units digit is 0 (壹拾元伍角); 0.50 has no whole part and
        // reads 伍角 alone.
        put(u"元"_s);
    }

    static const char16_t* const places[] = {u"", u"拾", u"佰", u"仟"};
    // After a group unit written over a zero digit (贰拾万零伍仟), the zero places above it in
    // the same group stay silent until the group's next nonzero digit (壹仟零壹拾万).
    bool silent = false;
    for (qsizetype p = 1; p < whole.size(); ++p) {
        const char d = digitAt(p);
        const qsizetype g = p / 4;
        const qsizetype q = p % 4;
        if (q == 0) {
            silent = false;
            if (d != '0') {
                put(DigitToCapital(d) + groupUnit(g));
                nonzeroWritten = true;
                continue;
            }
            putZero();
            // The group's lowest digit is 0, so its unit is due only if a higher digit of the
            // group is not: 100000000 reads 壹亿元整, without 万.
            bool groupNonzero = false;
            for (qsizetype k = p + 1; k < p + 4 && k < whole.size(); ++k)
                groupNonzero = groupNonzero || digitAt(k) != '0';
            if (groupNonzero) {
                put(groupUnit(g));
                // Writing the unit cleared lastWasZero, so without this flag 2005000 would read
                // 贰佰零万零伍仟元整 instead of 贰佰万零伍仟元整.
                silent = true;
            }
        } else if (d != '0') {
            put(DigitToCapital(d) + QString::fromUtf16(places[q]));
            nonzeroWritten = true;
            silent = false;
        } else if (!silent) {
            putZero();
        }
    }
    return result;
}
