/*
 * Cuts a statement into tokens in one pass from left to right, and holds the small tests by which
 * other code recognizes them. Quoted texts, bracketed names and dates lose their marks in the
 * token's text, but each token also keeps the half-open range [start, end) it had in the
 * statement. Keywords get no kind of their own: they are Word tokens, told apart later by the
 * case-insensitive tests. Blanks stay in the result as tokens, so code that wants only the
 * significant ones must leave them out.
 */
#include "platform/db/jet/JetTokens.h"
#include "platform/db/jet/JetWork.h"

#include "platform/db/DbError.h"

#include <array>
#include <iterator>

using namespace Qt::StringLiterals;

namespace db::jet {

// Letters of any script count, and combining marks too, so that a name written with separate
// accents is not cut in two.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// ASCII digits only, unlike isLetterOrNumber: other scripts' digits can be part of a name but
// never start a number.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Doubles each quote inside, the form tokenize undoes: O'Brien becomes 'O''Brien'.
QString quoteString(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    for (QChar c : value) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

// The kind is tested as well as the text, so [where] in brackets or 'where' in quotes is never
// taken for the keyword.
bool isWord(const Token& t, QStringView lowerWord)
{
    return t.kind == Token::Kind::Word && t.text.compare(lowerWord, Qt::CaseInsensitive) == 0;
}

// The words are the range [first, last) of an array; an empty range matches nothing.
bool isWordAmong(const Token& t, const char16_t* const* first, const char16_t* const* last)
{
    if (t.kind != Token::Kind::Word)
        return false;
    for (; first != last; ++first) {
        if (t.text.compare(QStringView(*first), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isPunct(const Token& t, QStringView p)
{
    return t.kind == Token::Kind::Punct && t.text == p;
}

bool isName(const Token& t)
{
    return t.kind == Token::Kind::Word || t.kind == Token::Kind::Identifier;
}

namespace {

const char16_t* const kClauseWords[] = {u"where", u"order", u"group", u"having", u"union",
                                        u"limit", u"join",  u"inner", u"left",   u"right",
                                        u"full",  u"cross", u"on",    u"natural"};

} // namespace

bool isClauseWord(const Token& t)
{
    return isWordAmong(t, std::begin(kClauseWords), std::end(kClauseWords));
}

namespace {

const char16_t* const kAggregates[] = {u"count", u"sum",   u"avg",    u"min", u"max", u"first",
                                       u"last",  u"stdev", u"stdevp", u"var", u"varp"};

} // namespace

// Looks at the name alone, not at a parenthesis after it: a column named Count passes too, so a
// caller that needs a call must check for "(" itself.
bool isAggregate(const Token& t)
{
    if (t.kind != Token::Kind::Word)
        return false;
    for (const char16_t* w : kAggregates) {
        if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// "==" is left out although tokenize reads it as one token; the old dialect has no such
// comparison.
bool isComparison(const Token& t)
{
    return t.kind == Token::Kind::Punct &&
           (t.text == u"=" || t.text == u"<>" || t.text == u"<" || t.text == u">" ||
            t.text == u"<=" || t.text == u">=" || t.text == u"!=");
}

namespace {

// The text of an operator token; the marks and commas a statement is full of share one text
// each instead of a text per token.
QString punctText(const QString& sql, int at, int length)
{
    // Built once, on first use; QString shares its data, so handing out a copy allocates nothing.
    static const std::array<QString, 128> single = [] {
        std::array<QString, 128> texts;
        for (char16_t c = 0; c < 128; ++c)
            texts[c] = QString(QChar(c));
        return texts;
    }();
    const char16_t c = sql[at].unicode();
    // The bound on c also guards the index: a character beyond ASCII gets a text of its own.
    if (length == 1 && c < 128)
        return single[c];
    return sql.mid(at, length);
}

// Past the exponent of a number at at ("e5", "E-3", "e+10"); at itself when none follows.
int exponentEnd(const QString& sql, int at)
{
    if (at >= sql.size() || (sql[at] != u'e' && sql[at] != u'E'))
        return at;
    int j = at + 1;
    if (j < sql.size() && (sql[j] == u'+' || sql[j] == u'-'))
        ++j;
    // Without a digit the "e" is not an exponent and nothing is consumed, not even the sign:
    // "2e+1" is a number, while "2e+x" gives the word "2e", then "+" and "x".
    if (j >= sql.size() || !isDigit(sql[j]))
        return at;
    while (j < sql.size() && isDigit(sql[j]))
        ++j;
    return j;
}

} // namespace

} // namespace db::jet

namespace db {

using namespace jet;

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> tokens;
    const int n = sql.size();
    int i = 0;
    // Reads up to the closing mark; i must stand on the opening one and is left just past the
    // closing one. With doubled, two closing marks in a row stand for one character, so 'it''s'
    // gives it's; without it the first closing mark ends the token.
    auto closing = [&](QChar open, QChar close, Token::Kind kind, bool doubled) {
        const int opening = i;
        int start = ++i;
        QString text;
        while (true) {
            if (i >= n) {
                // The message quotes the statement from the opening mark on, 40 characters at
                // most.
                throw DbError(u"语句中的 "_s + open + u" 没有结束："_s + sql.mid(start - 1, 40));
            }
            if (sql[i] == close) {
                if (doubled && i + 1 < n && sql[i + 1] == close) {
                    text += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            text += sql[i++];
        }
        tokens.push_back({kind, text, opening, i});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            const int start = i;
            while (i < n && sql[i].isSpace())
                ++i;
            // A run of blanks, line breaks included, becomes a single space in the text; its range
            // keeps the true length.
            tokens.push_back({Token::Kind::Space, u" "_s, start, i});
        } else if (c == u'\'') {
            closing(c, c, Token::Kind::String, true);
        } else if (c == u'"') {
            closing(c, c, Token::Kind::String, true); // "text" is a text, as in the old dialect
        } else if (c == u'[') {
            closing(c, u']', Token::Kind::Identifier, false);
        } else if (c == u'`') {
            closing(c, c, Token::Kind::Identifier, false);
        } else if (c == u'#') {
            // What stands between the signs is taken as it is; whether it is a date is not checked
            // here.
            closing(c, c, Token::Kind::Date, false);
        } else if (isDigit(c)) {
            // A number: digits, a fraction, an exponent (1e-300, 1.5E+3). Digits that run on
            // into letters make a name (1日, 12月).
            const int start = i;
            int j = i;
            while (j < n && isDigit(sql[j]))
                ++j;
            bool fraction = false;
            if (j + 1 < n && sql[j] == u'.' && isDigit(sql[j + 1])) {
                fraction = true;
                for (++j; j < n && isDigit(sql[j]);)
                    ++j;
            } else if (j < n && sql[j] == u'.' && !(j + 1 < n && isWordChar(sql[j + 1]))) {
                // A number may end in its point ("5."), but not before a word character: in "1.a"
                // the point stays a token of its own, between a qualifier and a name.
                fraction = true;
                ++j;
            }
            j = exponentEnd(sql, j);
            // Only digits without a fraction can turn into a name: "12月" is one word, while "1.5x"
            // is the number 1.5 and the word x.
            if (!fraction && j < n && isWordChar(sql[j])) {
                while (j < n && isWordChar(sql[j]))
                    ++j;
                tokens.push_back({Token::Kind::Word, sql.mid(start, j - start), start, j});
            } else {
                tokens.push_back({Token::Kind::Number, sql.mid(start, j - start), start, j});
            }
            i = j;
        } else if (isWordChar(c)) {
            int start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            tokens.push_back({Token::Kind::Word, sql.mid(start, i - start), start, i});
        } else if (c == u'.' && i + 1 < n && isDigit(sql[i + 1]) &&
                   (tokens.empty() || (tokens.back().kind != Token::Kind::Word &&
                                       tokens.back().kind != Token::Kind::Identifier))) {
            // A number may begin with its point (".5"), except directly after a name, where the
            // point separates a qualifier from what follows.
            int start = i++;
            while (i < n && isDigit(sql[i]))
                ++i;
            i = exponentEnd(sql, i);
            tokens.push_back({Token::Kind::Number, sql.mid(start, i - start), start, i});
        } else {
            static const char16_t twoChar[][2] = {{u'<', u'>'}, {u'<', u'='}, {u'>', u'='},
                                                  {u'!', u'='}, {u'|', u'|'}, {u'=', u'='}};
            int length = 1;
            // At most one pair can match at a place, so the order of the table does not matter.
            for (const auto& two : twoChar) {
                if (i + 1 < n && c == two[0] && sql[i + 1] == two[1])
                    length = 2;
            }
            // Any other character also ends up here as a token of length 1; an unknown sign is no
            // error at this stage.
            tokens.push_back({Token::Kind::Punct, punctText(sql, i, length), i, i + length});
            i += length;
        }
    }
    // Blanks are counted too.
    JetWork::add(qint64(tokens.size()));
    return tokens;
}

} // namespace db
