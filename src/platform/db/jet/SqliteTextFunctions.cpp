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
    int start = 1;
    if (argc >= 3) {
        // A text given for the start is the number it reads as, as the old engine took it.
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            const std::optional<double> n = numberArg(ctx, argv[0], "InStr");
            if (!n)
                return;
            start = int(std::clamp(std::nearbyint(*n), double(std::numeric_limits<int>::min()),
                                   double(std::numeric_limits<int>::max())));
        } else {
            start = countArg(argv[0]);
        }
    }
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
    // (The whole text is matched, a line end that ends it too, as the server's "$" and the old
    // engine's Like take it.)
    StepClock clock(ctx);
    const std::u32string text = textArg(argv[1]).toStdU32String();
    sqlite3_result_int(ctx, compiled->like->matches(text, clock) ? 1 : 0);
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

// The forms the registration names.
template void trimFunction<true, false>(sqlite3_context*, int, sqlite3_value**);
template void trimFunction<false, true>(sqlite3_context*, int, sqlite3_value**);
template void trimFunction<true, true>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::jetsql
