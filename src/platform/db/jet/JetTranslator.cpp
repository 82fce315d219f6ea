#include "platform/db/jet/JetTranslator.h"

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

namespace db {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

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

bool isWord(const Token& t, QStringView lowerWord)
{
    return t.kind == Token::Kind::Word && t.text.compare(lowerWord, Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token& t, QStringView p)
{
    return t.kind == Token::Kind::Punct && t.text == p;
}

bool isName(const Token& t)
{
    return t.kind == Token::Kind::Word || t.kind == Token::Kind::Identifier;
}

const char16_t* const kClauseWords[] = {u"where", u"order", u"group", u"having", u"union",
                                        u"limit", u"join",  u"inner", u"left",   u"right",
                                        u"full",  u"cross", u"on",    u"natural"};

bool isClauseWord(const Token& t)
{
    if (t.kind != Token::Kind::Word)
        return false;
    for (const char16_t* w : kClauseWords) {
        if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

const char16_t* const kAggregates[] = {u"count", u"sum",   u"avg",    u"min", u"max", u"first",
                                       u"last",  u"stdev", u"stdevp", u"var", u"varp"};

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

// --- values written by INSERT and UPDATE

// A column that a statement writes, as the recordset sees it; known = false for a type the
// value layer does not read (the engine then stores what it gets).
struct Target
{
    FieldInfo field;
    bool known = false;
};

QVector<Target> targetsOf(Backend& backend, const QString& table)
{
    QVector<Target> targets;
    QVector<ColumnMeta> columns;
    try {
        columns = backend.tableColumns(table);
    } catch (const DbError&) {
        return targets; // no such table: the statement itself reports it
    }
    for (const ColumnMeta& c : columns) {
        Target t;
        t.field.name = c.name;
        t.field.autoIncrement = c.autoIncrement;
        t.known = fieldTypeFromDeclared(c.declaredType, t.field.type, t.field.definedSize);
        targets << t;
    }
    return targets;
}

// The table's name as the catalogue spells it (names match whatever their letter case), with its
// columns; empty when there is no such table.
QString resolveTable(Backend& backend, const QString& name, QVector<Target>& targets)
{
    targets = targetsOf(backend, name);
    if (!targets.isEmpty())
        return name;
    try {
        for (const QString& table : backend.tableNames()) {
            if (table.compare(name, Qt::CaseInsensitive) == 0) {
                targets = targetsOf(backend, table);
                return table;
            }
        }
    } catch (const DbError&) {
    }
    return QString();
}

const Target* findTarget(const QVector<Target>& targets, const QString& name)
{
    for (const Target& t : targets) {
        if (t.field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool isComparison(const Token& t)
{
    return t.kind == Token::Kind::Punct &&
           (t.text == u"=" || t.text == u"<>" || t.text == u"<" || t.text == u">" ||
            t.text == u"<=" || t.text == u">=" || t.text == u"!=");
}

bool isTextField(const Target* c)
{
    return c && c->known && JetTypes::ofField(c->field.type) == JetType::Text;
}

// The date between two "#": year first when the first number has four digits (2024-3-6,
// 2024/3/6), else month/day/year as the old engine reads it (3/6/2024, 3-6-2024); a time may follow
// either (23:59, 10:30:00 AM), or stand alone on the old engine's day zero (#10:30#).
std::optional<QDateTime> parseDateLiteralText(const QString& text)
{
    const QString s = text.trimmed();
    const int n = s.size();
    int pos = 0;
    // Digits at pos (at most four) into value; how many there were.
    auto number = [&](int& value) {
        const int start = pos;
        value = 0;
        while (pos < n && isDigit(s[pos]) && pos - start < 4)
            value = value * 10 + (s[pos++].unicode() - u'0');
        return pos - start;
    };
    int year = 1899, month = 12, day = 30;
    const bool timeOnly = [&] {
        int i = 0;
        while (i < n && isDigit(s[i]))
            ++i;
        return i > 0 && i < n && s[i] == u':';
    }();
    if (!timeOnly) {
        int a = 0, b = 0, c = 0;
        const int aDigits = number(a);
        if (aDigits == 0 || pos >= n || (s[pos] != u'/' && s[pos] != u'-'))
            return std::nullopt;
        const QChar sep = s[pos++];
        const int bDigits = number(b);
        if (bDigits == 0 || bDigits > 2 || pos >= n || s[pos] != sep)
            return std::nullopt;
        ++pos;
        const int cDigits = number(c);
        if (aDigits == 4 && cDigits >= 1 && cDigits <= 2) {
            year = a, month = b, day = c;
        } else if (aDigits <= 2 && cDigits == 4) {
            year = c, month = a, day = b;
        } else {
            return std::nullopt;
        }
        if (pos < n && s[pos] != u' ' && s[pos] != u'T')
            return std::nullopt;
        while (pos < n && (s[pos] == u' ' || s[pos] == u'T'))
            ++pos;
    }
    int hour = 0, minute = 0, second = 0;
    if (pos < n) {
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
            const QStringView marker = QStringView(s).mid(pos);
            const bool am = marker.compare(u"AM", Qt::CaseInsensitive) == 0;
            const bool pm = marker.compare(u"PM", Qt::CaseInsensitive) == 0;
            if ((!am && !pm) || hour < 1 || hour > 12)
                return std::nullopt;
            hour = hour % 12 + (pm ? 12 : 0);
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second));
}

// A LIKE pattern with the old engine's character classes ([a-c], [!a-c]), "#" for a digit and
// "?" for one character, as an anchored regular expression both engines read alike.
bool hasPatternClasses(const QString& pattern)
{
    return pattern.contains(u'[') || pattern.contains(u'#') || pattern.contains(u'?');
}

QString patternRegex(const QString& pattern)
{
    static const QString special = u"\\^$.|?*+()[]{}"_s;
    QString out = u"^"_s;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%') {
            out += u".*"_s;
        } else if (c == u'_' || c == u'?') {
            out += u'.';
        } else if (c == u'#') {
            out += u"[0-9]"_s;
        } else if (c == u'[' && pattern.indexOf(u']', i + 1) > i + 1) {
            const int close = pattern.indexOf(u']', i + 1);
            QString set = pattern.mid(i + 1, close - i - 1);
            out += u'[';
            if (set.startsWith(u'!')) {
                out += u'^';
                set.remove(0, 1);
            }
            for (QChar m : set) {
                if (m == u'\\' || m == u'[' || m == u']' || m == u'^')
                    out += u'\\';
                out += m;
            }
            out += u']';
            i = close;
        } else {
            if (special.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out + u'$';
}

class Emitter;
QString translateSubquery(const Emitter& e, int from, int to);

// Emits statements token by token; the structure-aware parts work on the indices of the
// significant (non-blank) tokens.
class Emitter final : public JetTypeSource
{
public:
    // A table named in the statement (after FROM, JOIN, UPDATE, INTO) with its columns.
    struct ScopeTable
    {
        QString name;
        QString resolved; // as the catalogue spells it; empty when unknown
        QString alias;
        int at = 0;
        int depth = 0;
        QVector<Target> columns;
    };

    const ScopeTable* scopeTableAt(int s) const
    {
        for (const ScopeTable& t : m_scope) {
            if (t.at == s)
                return &t;
        }
        return nullptr;
    }

    // The catalogue's spelling of a table of the statement.
    QString resolvedTable(const QString& name) const
    {
        for (const ScopeTable& t : m_scope) {
            if (!t.resolved.isEmpty() && t.name.compare(name, Qt::CaseInsensitive) == 0)
                return t.resolved;
        }
        return name;
    }

    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    Emitter(Backend& backend, std::vector<Token> tokens)
        : m_backend(backend), m_tokens(std::move(tokens))
    {
        // Drop trailing blanks and semicolons.
        while (!m_tokens.empty() &&
               (m_tokens.back().kind == Token::Kind::Space || isPunct(m_tokens.back(), u";")))
            m_tokens.pop_back();
        for (int i = 0; i < int(m_tokens.size()); ++i) {
            if (m_tokens[i].kind != Token::Kind::Space)
                m_sig.push_back(i);
        }
    }

    int count() const { return int(m_sig.size()); }
    const Token& at(int s) const override { return m_tokens[m_sig[s]]; }
    bool wordAt(int s, QStringView w) const { return s < count() && isWord(at(s), w); }

    // Finds the tables of the statement, so that names can be read as the columns they are.
    void findScope()
    {
        int depth = 0;
        std::vector<int> fromLists; // depths of the FROM lists open
        bool expectTable = false;
        for (int s = 0; s < count(); ++s) {
            const Token& t = at(s);
            if (isPunct(t, u"(")) {
                if (expectTable && wordAt(s + 1, u"select")) {
                    // A derived table without a name gets one (the server requires it).
                    const int close = matching(s);
                    const int after = close + 1;
                    const bool named =
                        after < count() &&
                        ((isName(at(after)) && !isClauseWord(at(after))) || wordAt(after, u"as"));
                    if (!named)
                        m_aliasAfter.push_back(close);
                }
                ++depth;
                expectTable = false;
                continue;
            }
            if (isPunct(t, u")")) {
                --depth;
                while (!fromLists.empty() && fromLists.back() > depth)
                    fromLists.pop_back();
                expectTable = false;
                continue;
            }
            if (isWord(t, u"from") || isWord(t, u"join") || isWord(t, u"update") ||
                isWord(t, u"into")) {
                if (isWord(t, u"from"))
                    fromLists.push_back(depth);
                expectTable = true;
                continue;
            }
            const bool inFromList = !fromLists.empty() && fromLists.back() == depth;
            if (inFromList && isPunct(t, u",")) {
                expectTable = true;
                continue;
            }
            if (inFromList && (isWord(t, u"where") || isWord(t, u"group") || isWord(t, u"order") ||
                               isWord(t, u"having") || isWord(t, u"union"))) {
                fromLists.pop_back();
            }
            if (expectTable && isName(t)) {
                ScopeTable table;
                table.name = t.text;
                table.depth = depth;
                const int q = s + 1;
                if (wordAt(q, u"as") && q + 1 < count() && isName(at(q + 1)))
                    table.alias = at(q + 1).text;
                else if (q < count() && isName(at(q)) && !isClauseWord(at(q)) &&
                         !wordAt(q, u"set") && !wordAt(q, u"values") && !wordAt(q, u"select"))
                    table.alias = at(q).text;
                table.at = s;
                table.resolved = resolveTable(m_backend, table.name, table.columns);
                m_scope.push_back(table);
            }
            expectTable = false;
        }
    }

    // The column a name at s stands for ("col" or "t.col"); extent: its tokens.
    const Target* columnAt(int s, int to, int& extent) const
    {
        extent = 1;
        if (s >= to || !isName(at(s)))
            return nullptr;
        if (at(s).kind == Token::Kind::Word &&
            (isDigit(at(s).text[0]) ? false : s + 1 < count() && isPunct(at(s + 1), u"(")))
            return nullptr;
        if (s > 0 && isPunct(at(s - 1), u"."))
            return nullptr;
        if (s + 2 < to && isPunct(at(s + 1), u".") && isName(at(s + 2))) {
            extent = 3;
            for (const ScopeTable& t : m_scope) {
                if (t.name.compare(at(s).text, Qt::CaseInsensitive) == 0 ||
                    t.alias.compare(at(s).text, Qt::CaseInsensitive) == 0)
                    return findTarget(t.columns, at(s + 2).text);
            }
            return nullptr;
        }
        for (const ScopeTable& t : m_scope) {
            if (const Target* c = findTarget(t.columns, at(s).text))
                return c;
        }
        return nullptr;
    }

    // Reads the statement into its tree and types it, once the tables it names are known.
    void typeTree()
    {
        JetParser parser(m_tokens);
        // (A statement the grammar does not read leaves every type to the rows.)
        if (parser.parse(false))
            m_types.type(parser.tree());
    }

    std::optional<FieldType> columnTypeAt(int s, int to, int& extent) const override
    {
        const Target* c = columnAt(s, to, extent);
        if (!c || !c->known)
            return std::nullopt;
        return c->field.type;
    }

    QString emitToken(const Token& t) const
    {
        switch (t.kind) {
        case Token::Kind::Space:
            return u" "_s;
        case Token::Kind::Word:
            if (isDigit(t.text[0]))
                return m_backend.quoteIdentifier(t.text);
            if (t.text.compare(u"like", Qt::CaseInsensitive) == 0)
                return m_backend.likeOperator();
            return t.text;
        case Token::Kind::Identifier:
            return m_backend.quoteIdentifier(t.text);
        case Token::Kind::Number:
            return t.text;
        case Token::Kind::String:
            return quoteString(t.text);
        case Token::Kind::Date: {
            std::optional<QDateTime> dt = parseDateLiteralText(t.text);
            if (!dt)
                throw DbError(u"无法识别的日期：#"_s + t.text + u"#"_s);
            return m_backend.dateLiteral(*dt);
        }
        case Token::Kind::Punct:
            if (t.text == u"&")
                return u"||"_s; // the old dialect joins texts with &
            if (t.text == u"/")
                return u"* 1.0 /"_s; // always a real division, also of whole numbers
            return t.text;
        }
        return t.text;
    }

    // "t" of "t.col": a table's own name as the catalogue spells it, an alias as written.
    QString emitQualifier(int s) const
    {
        for (const ScopeTable& t : m_scope) {
            if (t.alias.isEmpty() && !t.resolved.isEmpty() &&
                t.name.compare(at(s).text, Qt::CaseInsensitive) == 0)
                return m_backend.quoteIdentifier(t.resolved);
        }
        return emitToken(at(s));
    }

    // LIKE at s with its pattern; next: the token after what was used.
    QString emitLike(int s, int to, int& next, bool negated) const
    {
        next = s + 1;
        const QString notWord = negated ? u"NOT "_s : QString();
        const int end = operandEnd(s + 1, to);
        // An escape the statement names itself ("LIKE ? ESCAPE '!'") is kept on every engine, and
        // the pattern is taken as it is: the program's bound patterns mark their literal
        // wildcards with it.
        if (end > s + 1 && end + 1 < to && isWord(at(end), u"escape") &&
            at(end + 1).kind == Token::Kind::String) {
            next = end + 2;
            return notWord + m_backend.likeOperator() + u" ("_s + emitRange(s + 1, end).trimmed() +
                   u") ESCAPE "_s + quoteString(at(end + 1).text);
        }
        // A text written in the statement, in parentheses or not.
        int a = s + 1, b = end;
        while (b - a >= 3 && isPunct(at(a), u"(") && matching(a) == b - 1) {
            ++a;
            --b;
        }
        if (b == a + 1 && at(a).kind == Token::Kind::String) {
            const QString& pattern = at(a).text;
            next = end;
            if (hasPatternClasses(pattern))
                return m_backend.regexMatch(negated) + u' ' + quoteString(patternRegex(pattern));
            return notWord + m_backend.likeOperator() + u' ' + quoteString(pattern) +
                   m_backend.likeEscape();
        }
        // Any other pattern (a column, a parameter, an expression) runs to the end of its operand;
        // its backslashes stay ordinary characters there too. An operator may not write one: the
        // server matches it without looking at the clock, and both engines answer alike.
        if (m_backend.isReader() && end > s + 1)
            throw DbError(ReaderLikePatternRefusal(false));
        const QString escape = m_backend.likeEscape();
        if (escape.isEmpty())
            return notWord + m_backend.likeOperator();
        if (end <= s + 1)
            return notWord + m_backend.likeOperator();
        next = end;
        return notWord + m_backend.likeOperator() + u" ("_s + emitRange(s + 1, end).trimmed() +
               u')' + escape;
    }

    // The end of the operand starting at from: the first token at its own depth that closes
    // it (a logical word, a clause word, a comma or a closing bracket).
    int operandEnd(int from, int to) const
    {
        static const QStringList closers = {u"and"_s,    u"or"_s,    u"order"_s,   u"group"_s,
                                            u"having"_s, u"then"_s,  u"when"_s,    u"else"_s,
                                            u"end"_s,    u"union"_s, u"where"_s,   u"not"_s,
                                            u"is"_s,     u"in"_s,    u"between"_s, u"escape"_s};
        int depth = 0;
        for (int s = from; s < to; ++s) {
            const Token& t = at(s);
            if (isPunct(t, u"(")) {
                ++depth;
            } else if (isPunct(t, u")")) {
                if (depth == 0)
                    return s;
                --depth;
            } else if (depth == 0 && (isPunct(t, u",") || isPunct(t, u";"))) {
                return s;
            } else if (depth == 0 && t.kind == Token::Kind::Word) {
                for (const QString& w : closers)
                    if (isWord(t, w))
                        return s;
            }
        }
        return to;
    }

    // The significant token at s (and the ones it takes with it, up to next).
    QString emitAt(int s, int to, int& next) const
    {
        const Token& t = at(s);
        next = s + 1;
        if (isPunct(t, u")") &&
            std::find(m_aliasAfter.begin(), m_aliasAfter.end(), s) != m_aliasAfter.end())
            return u") AS "_s + m_backend.quoteIdentifier(u"_mv_d"_s + QString::number(s));
        if (const ScopeTable* table = scopeTableAt(s); table && !table->resolved.isEmpty())
            return m_backend.quoteIdentifier(table->resolved);
        // LIKE before a pattern in parentheses is still the operator.
        if (isWord(t, u"not") && s + 1 < to && isWord(at(s + 1), u"like"))
            return emitLike(s + 1, to, next, true);
        if (isWord(t, u"like"))
            return emitLike(s, to, next, false);
        // A function named with its schema is the engine's own, not the old dialect's.
        if (t.kind == Token::Kind::Word && !isDigit(t.text[0]) && s + 1 < count() &&
            isPunct(at(s + 1), u"(") && !(s > 0 && isPunct(at(s - 1), u"."))) {
            // Round of a currency amount rounds its decimal digits, not the double holding them.
            if (isWord(t, u"round")) {
                const int close = matching(s + 1);
                const auto args =
                    close > s + 2 ? items(s + 2, close) : std::vector<std::pair<int, int>>();
                if (!args.empty() &&
                    m_types.typeOf(args[0].first, args[0].second) == JetType::Currency)
                    return m_backend.functionName(u"mv_roundcur"_s);
            }
            return m_backend.functionName(t.text);
        }
        if (isWord(t, u"true") || isWord(t, u"false"))
            return isWord(t, u"true") ? u"(-1)"_s : u"0"_s; // the old engine's truth values
        // Null an arithmetic operator takes, in parentheses or not, is a number's (the server
        // would need to know which).
        if (isWord(t, u"null")) {
            int a = s, b = s + 1;
            while (a > 0 && b < count() && isPunct(at(a - 1), u"(") && isPunct(at(b), u")") &&
                   !(a > 1 && callsFunction(a - 2))) {
                --a;
                ++b;
            }
            if ((a > 0 && precedence(a - 1) > 4) || (b < count() && precedence(b) > 4))
                return u"CAST(NULL AS DOUBLE PRECISION)"_s;
        }
        if (t.kind == Token::Kind::Number &&
            std::find(m_numberTexts.begin(), m_numberTexts.end(), s) != m_numberTexts.end())
            return quoteString(t.text);
        if (t.kind == Token::Kind::Number && s + 2 < to && isComparison(at(s + 1))) {
            int extent = 1;
            if (isTextField(columnAt(s + 2, to, extent)))
                return quoteString(t.text);
        }
        int extent = 1;
        const Target* c = columnAt(s, to, extent);
        if (!c) {
            if (isName(t) && s + 1 < to && isPunct(at(s + 1), u"."))
                return emitQualifier(s);
            if (const QString alias = aliasAt(s); !alias.isEmpty())
                return m_backend.quoteIdentifier(alias);
            return emitToken(t);
        }
        QString name = m_backend.quoteIdentifier(c->field.name);
        if (extent == 3)
            name = emitQualifier(s) + u'.' + name;
        next = s + extent;
        const int after = next;
        // A truth value an operator takes as a number or a text is -1 or 0, as the old engine
        // stored it (the local file stores 1).
        int outerFrom = s, outerTo = after; // the column, in parentheses or not
        while (outerFrom > 0 && outerTo < count() && isPunct(at(outerFrom - 1), u"(") &&
               isPunct(at(outerTo), u")") && !(outerFrom > 1 && callsFunction(outerFrom - 2))) {
            --outerFrom;
            ++outerTo;
        }
        if (c->known && c->field.type == FieldType::Boolean &&
            ((outerFrom > 0 && precedence(outerFrom - 1) > 0) ||
             (outerTo < count() && precedence(outerTo) > 0)))
            return u"(CASE WHEN "_s + name + u" THEN -1 WHEN NOT "_s + name + u" THEN 0 END)"_s;
        if (after + 1 < to && isComparison(at(after))) {
            // A text column compared with a number compares with the number's text (the number
            // is quoted, never the column cast, so that an index on it serves).
            const Token& v = at(after + 1);
            // (Only a number that is the whole other side: one an operator takes is its
            // operand's, as in 产品名称 >= 1899.5 & 颜色.)
            const bool wholeSide = after + 2 >= count() || precedence(after + 2) == 0;
            if (v.kind == Token::Kind::Number && isTextField(c) && wholeSide) {
                next = after + 2;
                return name + u' ' + at(after).text + u' ' + quoteString(v.text);
            }
            if ((isWord(v, u"true") || isWord(v, u"false")) && c->known &&
                c->field.type == FieldType::Boolean) {
                next = after + 2;
                return name + u' ' + at(after).text + u' ' +
                       m_backend.booleanLiteral(isWord(v, u"true"));
            }
            // The old engine's truth values: -1 is true, 0 false.
            if (c->known && c->field.type == FieldType::Boolean) {
                const bool minusOne = isPunct(v, u"-") && after + 2 < to &&
                                      at(after + 2).kind == Token::Kind::Number &&
                                      at(after + 2).text == u"1"_s;
                const bool zero = v.kind == Token::Kind::Number && v.text == u"0"_s;
                if (minusOne || zero) {
                    next = after + (minusOne ? 3 : 2);
                    return name + u' ' + at(after).text + u' ' + m_backend.booleanLiteral(minusOne);
                }
            }
        }
        if (isTextField(c)) {
            // The same for a list of numbers after IN: each number quoted.
            int k = after;
            QString op;
            if (wordAt(k, u"not") && wordAt(k + 1, u"in")) {
                op = u" NOT IN ("_s;
                k += 2;
            } else if (wordAt(k, u"in")) {
                op = u" IN ("_s;
                k += 1;
            }
            if (!op.isEmpty() && k < to && isPunct(at(k), u"(")) {
                QStringList items;
                int m = k + 1;
                bool numbers = false;
                while (m < to) {
                    const Token& v = at(m);
                    if (v.kind == Token::Kind::Number)
                        numbers = true;
                    else if (v.kind != Token::Kind::String)
                        break;
                    items << quoteString(v.text);
                    if (m + 1 < to && isPunct(at(m + 1), u",")) {
                        m += 2;
                        continue;
                    }
                    ++m;
                    break;
                }
                if (numbers && m < to && isPunct(at(m), u")")) {
                    next = m + 1;
                    return name + op + items.join(u", "_s) + u')';
                }
            }
        }
        return name;
    }

    // Significant tokens [from, to), with the blanks between them. NULL comes first in an
    // ascending order and last in a descending one, as the old engine sorted.
    QString emitRange(int from, int to) const
    {
        QString out;
        std::vector<int> orderLists; // depths of the ORDER BY lists open
        int depth = 0;
        bool descending = false;
        auto endItem = [&] {
            out += m_backend.nullsOrder(descending);
            descending = false;
        };
        for (int s = from; s < to;) {
            const Token& t = at(s);
            const bool inOrder = !orderLists.empty() && orderLists.back() == depth;
            if (inOrder && (isPunct(t, u",") || isPunct(t, u")") || isWord(t, u"limit") ||
                            isWord(t, u"union"))) {
                endItem();
                if (!isPunct(t, u","))
                    orderLists.pop_back();
            }
            if (s > from && m_sig[s] > m_sig[s - 1] + 1 && isPunct(t, u"(") &&
                wordAt(s + 1, u"select") &&
                (wordAt(s + 2, u"top") || (wordAt(s + 2, u"distinct") && wordAt(s + 3, u"top"))))
                out += u' ';
            if (isPunct(t, u"(") && wordAt(s + 1, u"select") &&
                (wordAt(s + 2, u"top") || (wordAt(s + 2, u"distinct") && wordAt(s + 3, u"top")))) {
                // A subquery with a TOP of its own.
                const int close = matching(s);
                out += u'(' + translateSubquery(*this, s + 1, close);
                ++depth;
                s = close;
                continue;
            }
            if (s > from && m_sig[s] > m_sig[s - 1] + 1)
                out += u' ';
            if (isWord(t, u"order") && s + 1 < to && isWord(at(s + 1), u"by")) {
                out += u"ORDER BY "_s;
                orderLists.push_back(depth);
                descending = false;
                s += 2;
                continue;
            }
            if (inOrder && isWord(t, u"desc"))
                descending = true;
            const Operation* op = operationAt(s, to);
            const int w = wrapAt(s, to);
            if (w >= 0 && (!op || m_wraps[size_t(w)].to >= op->to)) {
                out += emitWrap(size_t(w));
                s = m_wraps[size_t(w)].to;
                continue;
            }
            if (op) {
                out += emitOperation(*op);
                s = op->to;
                continue;
            }
            // (A wrap or an operation takes its parentheses with it.)
            if (isPunct(t, u"("))
                ++depth;
            else if (isPunct(t, u")"))
                --depth;
            int next = s + 1;
            out += emitAt(s, to, next);
            s = next;
        }
        if (!orderLists.empty() && orderLists.back() == depth)
            endItem();
        return out;
    }

    // The select list of the SELECT at s, [first item, end): after DISTINCT and TOP, up to the
    // FROM, INTO, UNION or ORDER BY that ends it.
    std::pair<int, int> selectList(int s) const
    {
        int p = s + 1;
        if (wordAt(p, u"distinct") || wordAt(p, u"distinctrow"))
            ++p;
        if (wordAt(p, u"top"))
            p += wordAt(p + 2, u"percent") ? 3 : 2;
        int end = p;
        for (int depth = 0; end < count(); ++end) {
            if (isPunct(at(end), u"("))
                ++depth;
            else if (isPunct(at(end), u")") && --depth < 0)
                break;
            else if (depth == 0 && (isWord(at(end), u"from") || isWord(at(end), u"into") ||
                                    isWord(at(end), u"union") || isWord(at(end), u"order")))
                break;
        }
        return {p, end};
    }

    // Whether [from, to) is a whole key of an ORDER BY or GROUP BY list, where the server takes
    // a bare NULL for a column's number.
    bool wholeSortKey(int from, int to) const
    {
        if (from == 0 || !(isPunct(at(from - 1), u",") || isWord(at(from - 1), u"by")))
            return false;
        if (to < count() &&
            !(isPunct(at(to), u",") || isPunct(at(to), u")") || isWord(at(to), u"asc") ||
              isWord(at(to), u"desc") || isWord(at(to), u"having") || isWord(at(to), u"order") ||
              isWord(at(to), u"union") || isWord(at(to), u"limit")))
            return false;
        for (int s = from - 1, depth = 0; s >= 0; --s) {
            if (isPunct(at(s), u")"))
                ++depth;
            else if (isPunct(at(s), u"(") && --depth < 0)
                return false;
            else if (depth == 0 && isWord(at(s), u"by"))
                return true;
            else if (depth == 0 && (isWord(at(s), u"select") || isWord(at(s), u"from") ||
                                    isWord(at(s), u"where") || isWord(at(s), u"on")))
                return false;
        }
        return false;
    }

    // --- the operators whose meaning differs between the dialects

    // An operator at op with its operands [from, op) and (op, to).
    struct Operation
    {
        int from;
        int op;
        int to;
        enum Kind {
            Power,
            IntDiv,
            Mod,
            Join,
            TextPlus,
            DatePlus,
            DateMinus,
            DaysPlusDate,
            DatePlusTime,
            Plus,
            Minus
        } kind;
    };

    static bool isBoundary(const Token& t)
    {
        static const char16_t* const words[] = {
            u"select", u"from",   u"where",     u"and",   u"or",      u"not",   u"on",
            u"as",     u"by",     u"order",     u"group", u"having",  u"then",  u"else",
            u"when",   u"case",   u"end",       u"like",  u"between", u"in",    u"is",
            u"set",    u"values", u"into",      u"join",  u"inner",   u"union", u"asc",
            u"desc",   u"top",    u"distinct",  u"limit", u"xor",     u"eqv",   u"imp",
            u"escape", u"over",   u"partition", u"pivot"};
        if (t.kind == Token::Kind::Punct)
            return t.text == u"," || t.text == u";" || isComparison(t);
        if (t.kind != Token::Kind::Word)
            return false;
        for (const char16_t* w : words) {
            if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // A boundary of an operand at s; LEFT and RIGHT are join words unless they call a function.
    bool boundaryAt(int s) const
    {
        if ((isWord(at(s), u"left") || isWord(at(s), u"right")) &&
            !(s + 1 < count() && isPunct(at(s + 1), u"(")))
            return true;
        // Asc(...) calls the function of that name; ASC alone ends a key of an order.
        if (isWord(at(s), u"asc") && s + 1 < count() && isPunct(at(s + 1), u"("))
            return false;
        return isBoundary(at(s));
    }

    // Binding strength of an arithmetic operator; 0 for anything else.
    int precedence(int s) const
    {
        const Token& t = at(s);
        if (isWord(t, u"mod"))
            return 6;
        if (t.kind != Token::Kind::Punct)
            return 0;
        if (t.text == u"^")
            return 10;
        if (t.text == u"*" || t.text == u"/")
            return 8;
        if (t.text == u"\\")
            return 7;
        if (t.text == u"+" || t.text == u"-")
            return 5;
        if (t.text == u"&")
            return 4;
        return 0;
    }

    // Whether the "-" or "+" at s is a sign (nothing that ends an operand before it).
    bool isSign(int s) const
    {
        if (!(isPunct(at(s), u"-") || isPunct(at(s), u"+")))
            return false;
        return s == 0 || isPunct(at(s - 1), u"(") || isBoundary(at(s - 1)) || precedence(s - 1) > 0;
    }

    // The operands of the binary operator at k: left over operators binding at least as strongly
    // (they associate to the left), right over those binding more strongly.
    std::pair<int, int> operands(int k) const
    {
        const int p = precedence(k);
        int from = k;
        for (int i = k - 1, depth = 0; i >= 0; --i) {
            if (isPunct(at(i), u")")) {
                ++depth;
            } else if (isPunct(at(i), u"(")) {
                if (--depth < 0)
                    break;
            } else if (depth == 0 &&
                       (boundaryAt(i) || (precedence(i) > 0 && precedence(i) < p && !isSign(i))))
                break;
            from = i;
        }
        int to = k + 1;
        for (int i = k + 1, depth = 0; i < count(); ++i) {
            if (isPunct(at(i), u"(")) {
                ++depth;
            } else if (isPunct(at(i), u")")) {
                if (--depth < 0)
                    break;
            } else if (depth == 0 && i > k + 1 &&
                       (boundaryAt(i) || (precedence(i) > 0 && precedence(i) <= p && !isSign(i))))
                break;
            to = i + 1;
        }
        return {from, to};
    }

    void findOperations()
    {
        for (int k = 1; k + 1 < count(); ++k) {
            const int p = precedence(k);
            if (p == 0 || p == 8 || isSign(k))
                continue;
            const auto [from, to] = operands(k);
            if (from == k || to == k + 1)
                continue;
            Operation op{from, k, to, Operation::Power};
            if (p == 10)
                op.kind = Operation::Power;
            else if (p == 7)
                op.kind = Operation::IntDiv;
            else if (p == 6)
                op.kind = Operation::Mod;
            else if (p == 4)
                op.kind = Operation::Join;
            else {
                const JetType left = m_types.typeOf(from, k);
                const JetType right = m_types.typeOf(k + 1, to);
                const bool plus = isPunct(at(k), u"+");
                if (plus && left == JetType::Text && right == JetType::Text)
                    op.kind = Operation::TextPlus;
                else if (left == JetType::Date && JetTypes::isNumeric(right))
                    op.kind = plus ? Operation::DatePlus : Operation::DateMinus;
                else if (plus && JetTypes::isNumeric(left) && right == JetType::Date)
                    op.kind = Operation::DaysPlusDate;
                else if (plus && left == JetType::Date && right == JetType::Date)
                    op.kind = Operation::DatePlusTime; // a date and a time of day
                else if (JetTypes::isNumeric(left) && JetTypes::isNumeric(right))
                    continue;
                else
                    op.kind = plus ? Operation::Plus : Operation::Minus;
            }
            m_operations.push_back(op);
        }
    }

    // The widest operation that starts at s and ends within the range.
    const Operation* operationAt(int s, int to) const
    {
        const Operation* best = nullptr;
        for (const int i : indexed(m_operations, m_operationsFrom, m_operationsIndexed, s)) {
            const Operation& op = m_operations[size_t(i)];
            if (op.to <= to && (!best || op.to > best->to))
                best = &op;
        }
        return best;
    }

    // An operand [from, to) as emitted, a date made the old engine's text of it.
    QString asText(int from, int to, const QString& emitted) const
    {
        return m_types.typeOf(from, to) == JetType::Date ? m_backend.dateAsText(emitted) : emitted;
    }

    QString emitOperation(const Operation& op) const
    {
        // Null in an operation but "&" makes Null, as the old engine computed it; the engines
        // would need a type for it.
        if (op.kind != Operation::Join && m_types.typeOf(op.from, op.to) == JetType::Null)
            return wholeSortKey(op.from, op.to) ? u"CAST(NULL AS INTEGER)"_s : u"NULL"_s;
        const QString left = emitRange(op.from, op.op).trimmed();
        const QString right = emitRange(op.op + 1, op.to).trimmed();
        auto call = [&](const QString& name, const QString& a, const QString& b) {
            return m_backend.functionName(name) + u'(' + a + u", "_s + b + u')';
        };
        switch (op.kind) {
        case Operation::Power:
            return call(u"power"_s, left, right);
        case Operation::IntDiv:
            return call(u"mv_idiv"_s, left, right);
        case Operation::Mod:
            return call(u"mv_mod"_s, left, right);
        case Operation::Join:
            // NULL joins as an empty text, a date as the old engine wrote it.
            return m_backend.caseless(m_backend.concatenate(asText(op.from, op.op, left),
                                                            asText(op.op + 1, op.to, right)));
        case Operation::TextPlus:
            return m_backend.joinTexts(left, right);
        case Operation::Plus:
        case Operation::Minus:
            // Operands whose kind only the values tell: the engine decides row by row.
            return m_backend.plus(left, right, op.kind == Operation::Minus);
        case Operation::DatePlus:
        case Operation::DateMinus:
            // A number of days, fractions as the time of day to the nearest second.
            return m_backend.plus(left, right, op.kind == Operation::DateMinus);
        case Operation::DaysPlusDate:
            return m_backend.plus(right, left, false);
        case Operation::DatePlusTime:
            // The second date's days and time since the old engine's day zero, added.
            return m_backend.functionName(u"dateadd"_s) + u"('s', "_s +
                   m_backend.functionName(u"datediff"_s) + u"('s', "_s +
                   m_backend.dateLiteral(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) + u", "_s +
                   right + u"), "_s + left + u')';
        }
        return QString();
    }

    // --- values and conditions where the engines differ from the old dialect: a comparison
    // used as a value is -1 or 0, a value used as a condition is true unless 0 or NULL, texts
    // compare without regard to case, a division by zero fails.
    struct Wrap
    {
        int from;
        int to;
        enum Kind {
            Caseless,
            Divisor,
            Truth,
            Condition,
            TextNz,
            TableOrder,
            DateText,   // a date where a text is taken
            ValueText,  // a number or truth value where a text is taken
            TextDate,   // a text compared with a date
            DateOnly,   // Int or Fix of a date
            UnionText,  // a number or date in a column of a UNION that others fill with text
            TextNumber, // a text an arithmetic operator takes
            SwitchCase, // Switch(condition, value, ...) or IIf as a CASE: only the value taken is
                        // computed
            ChooseCase, // Choose(index, value, ...) likewise
            NzOfNull,   // Nz(value, other) of which one is Null as written: the other one
            NullValue,  // a comparison with Null as written: Null
            Heading,    // an expression of a select list without a name of its own
            DayNumber,  // a date where a number is taken
            Quantified, // a comparison with ALL, ANY or SOME rows of a subquery (op: its operator)
            CaselessText, // a text written in the statement, compared with others written there
        } kind;
        int dividendFrom = -1; // a Divisor's dividend; a Quantified's operator
        int dividendTo = -1;
    };

    // Whether the word at s calls a function (not a keyword before a parenthesis).
    bool callsFunction(int s) const
    {
        static const char16_t* const keywords[] = {
            u"in",     u"exists", u"values", u"and",      u"or",   u"not",        u"on",   u"where",
            u"when",   u"then",   u"else",   u"select",   u"from", u"join",       u"as",   u"by",
            u"having", u"into",   u"table",  u"is",       u"like", u"between",    u"set",  u"union",
            u"all",    u"any",    u"some",   u"over",     u"key",  u"references", u"case", u"end",
            u"xor",    u"mod",    u"with",   u"distinct", u"top",  u"percent",    u"pivot"};
        const Token& t = at(s);
        if (t.kind != Token::Kind::Word || isDigit(t.text[0]) || s + 1 >= count() ||
            !isPunct(at(s + 1), u"("))
            return false;
        for (const char16_t* w : keywords) {
            if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
                return false;
        }
        return scopeTableAt(s) == nullptr;
    }

    bool isConditionRange(int from, int to) const { return m_types.isCondition(from, to); }

    // A condition [from, to): each operand of AND, OR and NOT that is a value is made a
    // condition.
    void markCondition(int from, int to)
    {
        int depth = 0, cases = 0;
        bool between = false;
        int start = from;
        auto operand = [&](int a, int b) {
            while (a < b && isWord(at(a), u"not"))
                ++a;
            if (a >= b)
                return;
            if (isPunct(at(a), u"(") && matching(a) == b - 1 && !wordAt(a + 1, u"select")) {
                markCondition(a + 1, b - 1);
                return;
            }
            if (isConditionRange(a, b))
                return;
            int extent = 1;
            const Target* c = columnAt(a, b, extent);
            if (c && a + extent == b && c->known && c->field.type == FieldType::Boolean)
                return;
            m_wraps.push_back({a, b, Wrap::Condition});
        };
        for (int s = from; s < to; ++s) {
            const Token& t = at(s);
            if (isPunct(t, u"("))
                ++depth;
            else if (isPunct(t, u")"))
                --depth;
            else if (isWord(t, u"case"))
                ++cases;
            else if (isWord(t, u"end"))
                --cases;
            else if (depth == 0 && cases == 0 && isWord(t, u"between"))
                between = true;
            else if (depth == 0 && cases == 0 &&
                     (isWord(t, u"and") || isWord(t, u"or") || isWord(t, u"xor"))) {
                if (between && isWord(t, u"and")) {
                    between = false;
                    continue;
                }
                operand(start, s);
                start = s + 1;
            }
        }
        operand(start, to);
    }

    // Whether [from, to) is a column of truth values, alone.
    bool isBooleanColumn(int from, int to) const
    {
        int extent = 1;
        const Target* c = from < to ? columnAt(from, to, extent) : nullptr;
        return c && c->known && c->field.type == FieldType::Boolean && from + extent == to;
    }

    // A value [from, to) that is a condition, in parentheses or not, becomes -1 or 0.
    void markValue(int from, int to)
    {
        int a = from, b = to;
        while (b - a > 2 && isPunct(at(a), u"(") && matching(a) == b - 1 &&
               !wordAt(a + 1, u"select")) {
            ++a;
            --b;
        }
        if (a < b && isConditionRange(a, b)) {
            m_wraps.push_back({from, to, Wrap::Truth});
            markCondition(a, b);
        }
    }

    // Where a condition ends that starts after WHERE, HAVING or ON at s.
    int conditionEnd(int s) const
    {
        int depth = 0;
        for (int i = s + 1; i < count(); ++i) {
            const Token& t = at(i);
            if (isPunct(t, u"(")) {
                ++depth;
            } else if (isPunct(t, u")")) {
                if (--depth < 0)
                    return i;
            } else if (depth == 0 &&
                       (isWord(t, u"group") || isWord(t, u"order") || isWord(t, u"having") ||
                        isWord(t, u"union") || isWord(t, u"where") || isWord(t, u"join") ||
                        isWord(t, u"inner") || isWord(t, u"limit") || isWord(t, u"pivot") ||
                        ((isWord(t, u"left") || isWord(t, u"right") || isWord(t, u"full")) &&
                         !(i + 1 < count() && isPunct(at(i + 1), u"("))) ||
                        isPunct(t, u";"))) {
                return i;
            }
        }
        return count();
    }

    void findWraps()
    {
        bool assigning = false; // within an UPDATE's SET list
        for (int s = 0; s < count(); ++s) {
            const Token& t = at(s);
            if (isComparison(t) &&
                (wordAt(s + 1, u"all") || wordAt(s + 1, u"any") || wordAt(s + 1, u"some")) &&
                s + 3 < count() && isPunct(at(s + 2), u"(") && wordAt(s + 3, u"select")) {
                const int left = operandBefore(s);
                if (left < s)
                    m_wraps.push_back({left, matching(s + 2) + 1, Wrap::Quantified, s});
            }
            if (isWord(t, u"set") && wordAt(0, u"update"))
                assigning = true;
            if (isWord(t, u"where") || isWord(t, u"having") || isWord(t, u"on")) {
                assigning = false;
                markCondition(s + 1, conditionEnd(s));
            } else if (isWord(t, u"when")) {
                int then = s + 1;
                for (int depth = 0; then < count(); ++then) {
                    if (isPunct(at(then), u"("))
                        ++depth;
                    else if (isPunct(at(then), u")"))
                        --depth;
                    else if (depth == 0 && isWord(at(then), u"then"))
                        break;
                }
                markCondition(s + 1, then);
            } else if (isWord(t, u"select")) {
                const auto [p, end] = selectList(s);
                for (auto [a, b] : items(p, end)) {
                    if (b - a >= 3 && wordAt(b - 2, u"as"))
                        b -= 2;
                    markValue(a, b);
                }
            } else if (callsFunction(s)) {
                const int close = matching(s + 1);
                const auto args = items(s + 2, close);
                const JetFunction* f = JetFunctionTable::function(t.text);
                const bool iif = isWord(t, u"iif");
                const bool choices = isWord(t, u"switch");
                for (size_t k = 0; k < args.size(); ++k) {
                    const JetParam param = f ? f->param(int(k)) : JetParam::Any;
                    if (param == JetParam::Condition)
                        markCondition(args[k].first, args[k].second);
                    else if (isBooleanColumn(args[k].first, args[k].second))
                        // A truth value a function takes as a value is -1 or 0 (the local file
                        // stores 1, the server's functions take no truth values).
                        m_wraps.push_back({args[k].first, args[k].second, Wrap::Truth});
                    else
                        markValue(args[k].first, args[k].second);
                    // A date taken as a text is the text the old engine shows of it, one taken
                    // as a number its day number.
                    if (m_types.typeOf(args[k].first, args[k].second) == JetType::Date) {
                        if (param == JetParam::Text)
                            m_wraps.push_back({args[k].first, args[k].second, Wrap::DateText});
                        else if (param == JetParam::Number)
                            m_wraps.push_back({args[k].first, args[k].second, Wrap::DayNumber});
                    }
                }
                // IIf, Switch, Choose and Nz of texts and other values: each value the text the
                // old engine showed of it, so that the column is a text on both engines.
                const bool choose = isWord(t, u"choose");
                const bool nzOfTwo = isWord(t, u"nz") && args.size() == 2;
                if (iif || choices || choose || nzOfTwo) {
                    std::vector<std::pair<int, int>> values;
                    for (size_t k = 0; k < args.size(); ++k) {
                        if ((iif && k > 0) || (choices && k % 2 == 1) || (choose && k > 0) ||
                            nzOfTwo)
                            values.push_back(args[k]);
                    }
                    // (Dates beside numbers likewise: neither engine has one type of both.)
                    bool texts = false, dates = false, numbers = false;
                    for (const auto& [a, b] : values) {
                        const JetType type = m_types.typeOf(a, b);
                        texts = texts || type == JetType::Text;
                        dates = dates || type == JetType::Date;
                        numbers = numbers || JetTypes::isNumeric(type);
                    }
                    const bool mixed = (texts && (dates || numbers)) || (dates && numbers);
                    for (const auto& [a, b] : values) {
                        const JetType type = m_types.typeOf(a, b);
                        if (mixed && (type == JetType::Date || JetTypes::isNumeric(type)))
                            m_wraps.push_back({a, b, Wrap::UnionText});
                    }
                }
                // Int and Fix of a date: the date without its time.
                if ((isWord(t, u"int") || isWord(t, u"fix")) && args.size() == 1 &&
                    m_types.typeOf(args[0].first, args[0].second) == JetType::Date)
                    m_wraps.push_back({s, close + 1, Wrap::DateOnly});
                const bool textNz = isWord(t, u"nz") && args.size() == 1 &&
                                    m_types.typeOf(s + 2, close) == JetType::Text;
                if (f && f->givesCaselessValue() && !textNz)
                    m_wraps.push_back({s, close + 1, Wrap::Caseless});
                // (Within the Caseless wrap, which the same range takes first.)
                if ((choices && args.size() >= 2 && args.size() % 2 == 0) ||
                    (iif && args.size() == 3))
                    m_wraps.push_back({s, close + 1, Wrap::SwitchCase});
                if (choose && args.size() >= 2)
                    m_wraps.push_back({s, close + 1, Wrap::ChooseCase});
                if ((isWord(t, u"first") || isWord(t, u"last")) && args.size() == 1)
                    m_wraps.push_back({s, close + 1, Wrap::TableOrder});
                if (textNz)
                    m_wraps.push_back({s, close + 1, Wrap::TextNz});
                if (isWord(t, u"nz") && args.size() == 2 &&
                    (m_types.typeOf(args[0].first, args[0].second) == JetType::Null ||
                     m_types.typeOf(args[1].first, args[1].second) == JetType::Null))
                    m_wraps.push_back({s, close + 1, Wrap::NzOfNull});
            } else if (isPunct(t, u"(") && !wordAt(s + 1, u"select") &&
                       !(s > 0 && (isWord(at(s - 1), u"in") || callsFunction(s - 1)))) {
                // (a > 0) = True: a comparison in parentheses taken as a value.
                const int close = matching(s);
                // (Not the "=" of an UPDATE's SET, which writes the condition as it is.)
                const bool valueBefore = s > 0 &&
                                         (isComparison(at(s - 1)) || precedence(s - 1) > 0) &&
                                         !(assigning && isPunct(at(s - 1), u"="));
                const bool valueAfter = close + 1 < count() &&
                                        (isComparison(at(close + 1)) || precedence(close + 1) > 0);
                // ((a > 0)) & 'x': the comparison within any number of parentheses (only the
                // outermost stands beside an operator, so each is peeled once).
                int a = s + 1, b = close;
                while ((valueBefore || valueAfter) && b - a > 2 && isPunct(at(a), u"(") &&
                       matching(a) == b - 1 && !wordAt(a + 1, u"select")) {
                    ++a;
                    --b;
                }
                if ((valueBefore || valueAfter) && isConditionRange(a, b)) {
                    m_wraps.push_back({s, close + 1, Wrap::Truth});
                    markCondition(a, b);
                }
            } else if (isWord(t, u"by") && s > 0 &&
                       (isWord(at(s - 1), u"group") || isWord(at(s - 1), u"order"))) {
                // A condition grouped or sorted by is -1 or 0 there too.
                for (auto [a, b] : items(s + 1, conditionEnd(s))) {
                    if (b - a >= 2 && (isWord(at(b - 1), u"asc") || isWord(at(b - 1), u"desc")))
                        --b;
                    markValue(a, b);
                }
            } else if (isPunct(t, u"/") && !isSign(s)) {
                const auto [from, to] = operands(s);
                const bool literal = to == s + 2 && at(s + 1).kind == Token::Kind::Number &&
                                     parseNumberText(at(s + 1).text).value_or(0) != 0;
                // Null divided by anything is Null: the old engine never looked at the divisor.
                const bool nullDividend = m_types.typeOf(from, s) == JetType::Null;
                if (to > s + 1 && !literal && !nullDividend)
                    m_wraps.push_back({s + 1, to, Wrap::Divisor, from, s});
            }
        }
        findConversions();
        findNumberReads();
        findUnionTexts();
        m_active.assign(m_wraps.size(), 0);
    }

    // The operand that ends before end: back to the operator or word before it.
    int operandBefore(int end) const
    {
        int from = end;
        for (int i = end - 1, depth = 0; i >= 0; --i) {
            if (isPunct(at(i), u")")) {
                ++depth;
            } else if (isPunct(at(i), u"(")) {
                if (--depth < 0)
                    break;
            } else if (depth == 0 && boundaryAt(i)) {
                break;
            }
            from = i;
        }
        return from;
    }

    // The end of the operand that starts at from: up to the operator or word after it.
    int operandAfter(int from) const
    {
        int to = from;
        for (int i = from, depth = 0; i < count(); ++i) {
            if (isPunct(at(i), u"(")) {
                ++depth;
            } else if (isPunct(at(i), u")")) {
                if (--depth < 0)
                    break;
            } else if (depth == 0 && boundaryAt(i)) {
                break;
            }
            to = i + 1;
        }
        return to;
    }

    // The operands compared with each other by the operator at s (=, <, ..., BETWEEN, IN, LIKE),
    // the left one first; empty when s compares nothing.
    std::vector<std::pair<int, int>> comparedAt(int s) const
    {
        const Token& t = at(s);
        const bool like = isWord(t, u"like");
        const bool between = isWord(t, u"between");
        const bool in = isWord(t, u"in") && s + 1 < count() && isPunct(at(s + 1), u"(") &&
                        !wordAt(s + 2, u"select");
        if (!isComparison(t) && !like && !between && !in)
            return {};
        const int leftEnd = s > 0 && isWord(at(s - 1), u"not") && !isComparison(t) ? s - 1 : s;
        std::vector<std::pair<int, int>> operands{{operandBefore(leftEnd), leftEnd}};
        if (in) {
            for (const auto& item : items(s + 2, matching(s + 1)))
                operands.push_back(item);
        } else if (between) {
            const int low = operandAfter(s + 1);
            operands.emplace_back(s + 1, low);
            if (wordAt(low, u"and"))
                operands.emplace_back(low + 1, operandAfter(low + 1));
        } else if (!like) {
            operands.emplace_back(s + 1, operandAfter(s + 1));
        }
        return operands;
    }

    // Values converted by type as the old engine compared them: a text compared with a date is
    // read as a date, and LIKE tests the text of what it is given.
    void findConversions()
    {
        // The "=" of an UPDATE's SET assigns: the column converts what it is given.
        int setAt = -1, depth = 0;
        for (int s = 0; s < count(); ++s) {
            const Token& t = at(s);
            if (isPunct(t, u"("))
                ++depth;
            else if (isPunct(t, u")"))
                --depth;
            else if (depth == 0 && isWord(t, u"set") && wordAt(0, u"update"))
                setAt = s;
            else if (depth == 0 && isWord(t, u"where"))
                setAt = -1;
            if (setAt >= 0 && depth == 0 && isPunct(t, u"="))
                continue;
            const auto operands = comparedAt(s);
            if (operands.empty())
                continue;
            const auto [from, to] = operands.front();
            if (from >= to)
                continue;
            if (isWord(at(s), u"like")) {
                const JetType type = m_types.typeOf(from, to);
                // (A function whose value the row decides gives a number or a text.)
                const bool call = callsFunction(from) && matching(from + 1) == to - 1;
                if (type == JetType::Date)
                    m_wraps.push_back({from, to, Wrap::DateText});
                else if (JetTypes::isNumeric(type) || (type == JetType::Unknown && call))
                    m_wraps.push_back({from, to, Wrap::ValueText});
                continue;
            }
            // A comparison with Null as written is Null, its other side never computed (the
            // server would leave it out, the local file not); BETWEEN only of a Null value.
            const bool between = isWord(at(s), u"between");
            const bool in = isWord(at(s), u"in");
            bool nullSide = false;
            for (size_t k = 0; k < operands.size() && !in; ++k) {
                if ((!between || k == 0) &&
                    m_types.typeOf(operands[k].first, operands[k].second) == JetType::Null)
                    nullSide = true;
            }
            if (nullSide) {
                m_wraps.push_back(
                    {operands.front().first, operands.back().second, Wrap::NullValue});
                continue;
            }
            // Texts written in the statement compare without regard to case, as the columns do.
            const bool writtenTexts =
                std::all_of(operands.begin(), operands.end(), [&](const std::pair<int, int>& o) {
                    return o.second == o.first + 1 && at(o.first).kind == Token::Kind::String;
                });
            if (writtenTexts) {
                m_wraps.push_back({from, to, Wrap::CaselessText});
                continue;
            }
            bool dates = false, texts = false, numbers = false;
            for (const auto& [a, b] : operands) {
                const JetType type = m_types.typeOf(a, b);
                dates = dates || type == JetType::Date;
                texts = texts || type == JetType::Text;
                numbers = numbers || type == JetType::Number || type == JetType::Currency;
            }
            // A text compared with a number: the old engine refused the statement, but for a
            // number written in it, which is compared as its text on both engines.
            if (texts && numbers && !dates) {
                for (const auto& [a, b] : operands) {
                    const JetType type = m_types.typeOf(a, b);
                    if (type != JetType::Number && type != JetType::Currency)
                        continue;
                    if (b != a + 1 || at(a).kind != Token::Kind::Number)
                        throw DbError(u"标准表达式中数据类型不匹配：文本不能与数字比较。"_s);
                    m_numberTexts.push_back(a);
                }
                continue;
            }
            if (!dates)
                continue;
            // A text compared with a date is read as a date, a number as the date of that day
            // count.
            for (const auto& [a, b] : operands) {
                const JetType type = m_types.typeOf(a, b);
                if (type == JetType::Text || type == JetType::Number || type == JetType::Currency)
                    m_wraps.push_back({a, b, Wrap::TextDate});
            }
        }
    }

    // A text an arithmetic operator takes is read as a number, as the old engine read it (a
    // text that is none is the statement's error): the engines would read it each their own way.
    void findNumberReads()
    {
        for (int k = 1; k + 1 < count(); ++k) {
            const int p = precedence(k);
            if (p == 0 || p == 4 || isSign(k))
                continue;
            const auto [from, to] = operands(k);
            if (from == k || to == k + 1)
                continue;
            const JetType left = m_types.typeOf(from, k);
            const JetType right = m_types.typeOf(k + 1, to);
            if (p == 5) {
                // "+" and "-": a text beside a number only (two texts join, a date moves).
                if (left == JetType::Text && JetTypes::isNumeric(right))
                    m_wraps.push_back({from, k, Wrap::TextNumber});
                else if (right == JetType::Text && JetTypes::isNumeric(left))
                    m_wraps.push_back({k + 1, to, Wrap::TextNumber});
                continue;
            }
            // (A date one of them takes as a number is its day number.)
            const JetFunction* op = JetFunctionTable::operatorOf(at(k).text);
            const bool numbers = op && op->param(0) == JetParam::Number;
            if (left == JetType::Text)
                m_wraps.push_back({from, k, Wrap::TextNumber});
            else if (left == JetType::Date && numbers)
                m_wraps.push_back({from, k, Wrap::DayNumber});
            if (right == JetType::Text)
                m_wraps.push_back({k + 1, to, Wrap::TextNumber});
            else if (right == JetType::Date && numbers)
                m_wraps.push_back({k + 1, to, Wrap::DayNumber});
        }
    }

    // The select lists of a UNION: a column the others fill with text is text in every one,
    // numbers and dates as the old engine wrote them.
    void findUnionTexts()
    {
        // Each SELECT's list, by the depth it stands at, chained where a UNION joins them.
        struct List
        {
            int depth;
            std::vector<std::pair<int, int>> items;
            bool continues; // a UNION before it joins it to the one before
        };
        std::vector<List> lists;
        int depth = 0;
        for (int s = 0; s < count(); ++s) {
            if (isPunct(at(s), u"(")) {
                ++depth;
            } else if (isPunct(at(s), u")")) {
                --depth;
            } else if (isWord(at(s), u"select")) {
                const auto [p, end] = selectList(s);
                const bool united = s > 0 && (wordAt(s - 1, u"union") ||
                                              (wordAt(s - 1, u"all") && wordAt(s - 2, u"union")));
                lists.push_back({depth, items(p, end), united});
            }
        }
        // The lists of one UNION: each joined to the one before it at its depth.
        std::vector<std::vector<const List*>> unions;
        std::vector<size_t> unionOf(lists.size());
        for (size_t l = 0; l < lists.size(); ++l) {
            size_t before = l;
            while (before > 0 && lists[before - 1].depth != lists[l].depth)
                --before;
            if (lists[l].continues && before > 0) {
                unionOf[l] = unionOf[before - 1];
            } else {
                unionOf[l] = unions.size();
                unions.emplace_back();
            }
            unions[unionOf[l]].push_back(&lists[l]);
        }
        for (const std::vector<const List*>& branches : unions) {
            size_t columns = 0;
            for (const List* list : branches)
                columns = std::max(columns, list->items.size());
            for (size_t column = 0; branches.size() > 1 && column < columns; ++column) {
                bool text = false, other = false;
                for (const List* list : branches) {
                    if (column >= list->items.size())
                        continue;
                    const auto [a, b] = list->items[column];
                    const JetType type = m_types.typeOf(a, itemEnd(a, b));
                    text = text || type == JetType::Text;
                    other = other || JetTypes::isNumeric(type) || type == JetType::Date;
                }
                if (!text || !other)
                    continue;
                for (const List* list : branches) {
                    if (column >= list->items.size())
                        continue;
                    const auto [a, b] = list->items[column];
                    const JetType type = m_types.typeOf(a, itemEnd(a, b));
                    if (JetTypes::isNumeric(type) || type == JetType::Date)
                        m_wraps.push_back({a, itemEnd(a, b), Wrap::UnionText});
                }
            }
        }
    }

    // A select item [from, to) without its alias.
    int itemEnd(int from, int to) const
    {
        return to - from >= 3 && wordAt(to - 2, u"as") ? to - 2 : to;
    }

    // The comma-separated items [from, to) at the top level.
    std::vector<std::pair<int, int>> items(int from, int to) const
    {
        std::vector<std::pair<int, int>> out;
        int depth = 0;
        int start = from;
        for (int i = from; i < to; ++i) {
            if (isPunct(at(i), u"("))
                ++depth;
            else if (isPunct(at(i), u")"))
                --depth;
            else if (depth == 0 && isPunct(at(i), u",")) {
                out.emplace_back(start, i);
                start = i + 1;
            }
        }
        if (start < to)
            out.emplace_back(start, to);
        return out;
    }

    // The widest wrap not being written that starts at s and ends within the range; -1 if none.
    int wrapAt(int s, int to) const
    {
        // Of wraps over the same range, those that write the range anew (from its arguments)
        // come innermost, so that the others still wrap what they write.
        auto rewrites = [](Wrap::Kind k) {
            return k == Wrap::TableOrder || k == Wrap::TextNz || k == Wrap::DateOnly ||
                   k == Wrap::SwitchCase || k == Wrap::ChooseCase || k == Wrap::NzOfNull ||
                   k == Wrap::NullValue || k == Wrap::Quantified;
        };
        int best = -1;
        for (const int i : indexed(m_wraps, m_wrapsFrom, m_wrapsIndexed, s)) {
            const Wrap& w = m_wraps[size_t(i)];
            if (w.to > to || m_active[size_t(i)])
                continue;
            const Wrap* b = best < 0 ? nullptr : &m_wraps[size_t(best)];
            if (!b || w.to > b->to || (w.to == b->to && rewrites(b->kind) && !rewrites(w.kind)))
                best = i;
        }
        return best;
    }

    QString emitWrap(size_t i) const
    {
        const Wrap& w = m_wraps[i];
        m_active[i] = 1;
        QString inner;
        if (w.kind == Wrap::TableOrder) {
            // The rows of the table the aggregate reads (the next one the statement names).
            QString key;
            for (const ScopeTable& t : m_scope) {
                if (t.at > w.from && !t.resolved.isEmpty()) {
                    key = m_backend.aggregateOrder(
                        (t.alias.isEmpty() ? m_backend.quoteIdentifier(t.resolved) : t.alias) +
                        u'.' + m_backend.insertionKey(t.resolved));
                    break;
                }
            }
            inner = emitRange(w.from, w.to - 1).trimmed() + key + u')';
        } else if (w.kind == Wrap::TextNz) {
            inner = m_backend.functionName(at(w.from).text) + u'(' +
                    emitRange(w.from + 2, w.to - 1).trimmed() + u", '')"_s;
        } else if (w.kind == Wrap::DateOnly) {
            inner = emitRange(w.from + 2, w.to - 1).trimmed();
        } else if (w.kind == Wrap::Quantified) {
            const int op = w.dividendFrom;
            inner = m_backend.quantified(emitRange(w.from, op).trimmed(), at(op).text,
                                         wordAt(op + 1, u"all"), emitRange(op + 2, w.to).trimmed());
        } else if (w.kind == Wrap::NullValue) {
            m_active[i] = 0;
            return u"NULL"_s;
        } else if (w.kind == Wrap::NzOfNull) {
            // The one that is not Null (the server would not know the type of the Null).
            const auto args = items(w.from + 2, w.to - 1);
            const size_t kept = m_types.typeOf(args[0].first, args[0].second) == JetType::Null;
            inner = u'(' + emitRange(args[kept].first, args[kept].second).trimmed() + u')';
        } else if (w.kind == Wrap::SwitchCase || w.kind == Wrap::ChooseCase) {
            // The old engine computed the value it took, not the others, on both engines alike;
            // Choose's index rounded as Round rounds it.
            const auto args = items(w.from + 2, w.to - 1);
            const bool choose = w.kind == Wrap::ChooseCase;
            if (m_types.typeOf(w.from, w.to) == JetType::Null) {
                m_active[i] = 0;
                return u"NULL"_s; // of Nulls alone (the server would need a type)
            }
            auto part = [&](size_t k) {
                return emitRange(args[k].first, args[k].second).trimmed();
            };
            inner = u"(CASE"_s;
            if (choose)
                inner += u' ' + m_backend.functionName(u"round"_s) + u'(' + part(0) + u')';
            const bool iif = isWord(at(w.from), u"iif");
            for (size_t k = choose ? 1 : 0; k < args.size(); k += choose ? 1 : 2) {
                if (iif && k == 2)
                    inner += u" ELSE "_s + part(k);
                else
                    inner += choose ? u" WHEN "_s + QString::number(k) + u" THEN "_s + part(k)
                                    : u" WHEN "_s + part(k) + u" THEN "_s + part(k + 1);
            }
            inner += u" END)"_s;
        } else if (w.kind == Wrap::TextDate && w.to == w.from + 1 &&
                   at(w.from).kind == Token::Kind::String) {
            // A text written in the statement is read as a date once, here; one that is no
            // date is left to the engine's CDate, which refuses it as the old engine did.
            if (const std::optional<QDateTime> date = parseDateLiteralText(at(w.from).text)) {
                m_active[i] = 0;
                return m_backend.dateLiteral(*date);
            }
            inner = emitRange(w.from, w.to).trimmed();
        } else {
            inner = emitRange(w.from, w.to).trimmed();
        }
        m_active[i] = 0;
        switch (w.kind) {
        case Wrap::TableOrder:
            return inner;
        case Wrap::Caseless:
        case Wrap::TextNz:
            return m_backend.caseless(inner);
        case Wrap::Divisor:
            return m_backend.divisor(inner, emitRange(w.dividendFrom, w.dividendTo).trimmed());
        case Wrap::DayNumber:
            return m_backend.functionName(u"mv_daynumber"_s) + u'(' + inner + u')';
        case Wrap::DateText:
            return m_backend.dateAsText(inner);
        case Wrap::ValueText:
            return m_backend.textOf(inner);
        case Wrap::TextDate:
            return m_backend.functionName(u"cdate"_s) + u'(' + inner + u')';
        case Wrap::DateOnly:
            return m_backend.functionName(u"datevalue"_s) + u'(' + inner + u')';
        case Wrap::SwitchCase:
        case Wrap::ChooseCase:
        case Wrap::NzOfNull:
        case Wrap::NullValue:
        case Wrap::Quantified:
            return inner;
        case Wrap::CaselessText:
            return m_backend.caselessText(inner);
        case Wrap::TextNumber:
            return m_backend.functionName(u"cdbl"_s) + u'(' + inner + u')';
        case Wrap::UnionText:
            return m_types.typeOf(w.from, w.to) == JetType::Date
                       ? m_backend.dateAsText(inner)
                       : m_backend.functionName(u"cstr"_s) + u'(' + inner + u')';
        case Wrap::Condition:
            return m_backend.condition(inner);
        case Wrap::Truth:
            return u"(CASE WHEN "_s + inner + u" THEN -1 WHEN NOT ("_s + inner + u") THEN 0 END)"_s;
        case Wrap::Heading:
            return inner + u" AS "_s + m_backend.quoteIdentifier(m_headings.value(w.from));
        }
        return inner;
    }

    // --- the headings of a SELECT's columns, as the old engine gave them: an alias as written
    // (the server would fold one written without brackets to small letters), a column's name, and
    // Expr1000, Expr1001, ... for the other expressions of a list, in their order.

    static bool isReservedWord(const Token& t)
    {
        static const char16_t* const words[] = {
            u"select",    u"from",        u"where", u"and",   u"or",       u"not",    u"on",
            u"as",        u"by",          u"order", u"group", u"having",   u"then",   u"else",
            u"when",      u"case",        u"end",   u"like",  u"between",  u"in",     u"is",
            u"null",      u"true",        u"false", u"set",   u"values",   u"into",   u"join",
            u"inner",     u"left",        u"right", u"outer", u"full",     u"cross",  u"union",
            u"all",       u"asc",         u"desc",  u"top",   u"percent",  u"limit",  u"distinct",
            u"exists",    u"mod",         u"xor",   u"eqv",   u"imp",      u"escape", u"pivot",
            u"transform", u"distinctrow", u"with",  u"over",  u"partition"};
        if (t.kind != Token::Kind::Word)
            return false;
        for (const char16_t* w : words) {
            if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // Whether the token at s ends a value (so that a name after it is the value's alias).
    bool endsValue(int s) const
    {
        const Token& t = at(s);
        if (isPunct(t, u")"))
            return true;
        if (t.kind == Token::Kind::Word)
            return !isReservedWord(t) || isWord(t, u"null") || isWord(t, u"true") ||
                   isWord(t, u"false") || isWord(t, u"end");
        return t.kind != Token::Kind::Punct && t.kind != Token::Kind::Space;
    }

    void addAlias(const QString& name)
    {
        if (!m_aliases.contains(name.toLower()))
            m_aliases.insert(name.toLower(), name);
    }

    // Each select list of a query: its aliases, and a heading for each expression without one.
    void findHeadings()
    {
        int expressions = 0;
        for (int s = 0; s < count(); ++s) {
            if (!isWord(at(s), u"select"))
                continue;
            const auto [p, end] = selectList(s);
            expressions = 0;
            for (auto [a, b] : items(p, end)) {
                if (b <= a || m_headings.contains(a))
                    continue; // an empty item (the engine reports it), or one headed already
                const Token& last = at(b - 1);
                if (b - a >= 3 && wordAt(b - 2, u"as") && isName(last)) {
                    addAlias(last.text);
                    continue;
                }
                if (b - a >= 2 && isName(last) && !isReservedWord(last) && endsValue(b - 2) &&
                    !isPunct(at(b - 2), u".")) {
                    addAlias(last.text); // an alias written without AS
                    continue;
                }
                const bool star = isPunct(last, u"*") && (b - a == 1 || isPunct(at(b - 2), u"."));
                const bool column =
                    isName(at(a)) && !isReservedWord(at(a)) &&
                    (b - a == 1 || (b - a == 3 && isPunct(at(a + 1), u".") && isName(last)));
                if (star || column)
                    continue;
                const QString heading = u"Expr"_s + QString::number(1000 + expressions++);
                m_headings.insert(a, heading);
                addAlias(heading);
                m_wraps.insert(m_wraps.begin(), Wrap{a, b, Wrap::Heading});
            }
        }
        m_active.assign(m_wraps.size(), 0);
        m_wrapsFrom.clear(); // the wraps moved up
        m_wrapsIndexed = 0;
    }

    // The heading of each item of the select list [from, to) as a name of the engine (empty for
    // "*" and "t.*"), to read its column from the rows the list makes.
    QStringList headingsOf(int from, int to) const
    {
        QStringList headings;
        for (auto [a, b] : items(from, to)) {
            const Token& last = at(std::max(a, b - 1));
            QString name;
            if (m_headings.contains(a))
                name = m_headings.value(a);
            else if (!isPunct(last, u"*") && isName(last))
                name = m_aliases.value(last.text.toLower(), last.text);
            if (!name.isEmpty() && b - a <= 3 && !m_headings.contains(a)) {
                int extent = 1;
                if (const Target* c = columnAt(a, b, extent); c && a + extent == b)
                    name = c->field.name;
            }
            headings << (name.isEmpty() ? QString() : m_backend.quoteIdentifier(name));
        }
        return headings;
    }

    // The keys of the ORDER BY list [from, to) over the rows of the select list [listFrom,
    // listTo): a key written as one of the list's items reads that item's column.
    QStringList orderKeys(int from, int to, int listFrom, int listTo) const
    {
        const auto listItems = items(listFrom, listTo);
        const QStringList headings = headingsOf(listFrom, listTo);
        auto sameTokens = [&](int a, int b, int c, int d) {
            if (b - a != d - c)
                return false;
            for (int i = 0; i < b - a; ++i) {
                const Token& x = at(a + i);
                const Token& y = at(c + i);
                if (x.kind != y.kind || x.text.compare(y.text, Qt::CaseInsensitive) != 0)
                    return false;
            }
            return true;
        };
        QStringList keys;
        for (auto [a, b] : items(from, to)) {
            const bool descending = wordAt(b - 1, u"desc");
            if (descending || wordAt(b - 1, u"asc"))
                --b;
            QString key;
            for (size_t i = 0; i < listItems.size() && key.isEmpty(); ++i) {
                auto [c, d] = listItems[i];
                if (d - c >= 3 && wordAt(d - 2, u"as"))
                    d -= 2;
                if (sameTokens(a, b, c, d))
                    key = headings.value(int(i));
            }
            int extent = 1;
            const Target* column = key.isEmpty() ? columnAt(a, b, extent) : nullptr;
            if (column && a + extent == b && !headings.contains(QString()) &&
                !headings.contains(m_backend.quoteIdentifier(column->field.name),
                                   Qt::CaseInsensitive))
                throw DbError(u"语句有语法错误：ORDER BY 中的“"_s + column->field.name +
                              u"”不是查询的字段，不能与 DISTINCT 一起用。"_s);
            if (key.isEmpty())
                key = emitRange(a, b).trimmed();
            keys << key + (descending ? u" DESC"_s : QString()) + m_backend.nullsOrder(descending);
        }
        return keys;
    }

    // A name the statement's select lists give a column, as they spell it; empty for another.
    QString aliasAt(int s) const
    {
        const Token& t = at(s);
        if (!isName(t) || isReservedWord(t) || (s + 1 < count() && isPunct(at(s + 1), u"(")))
            return QString();
        return m_aliases.value(t.text.toLower());
    }

    QString nameAt(int s) const
    {
        if (s >= count() || !isName(at(s)))
            throw DbError(u"语句中缺少表名。"_s);
        return at(s).text;
    }

    // Index of the matching ")" for the "(" at s.
    int matching(int s) const
    {
        int depth = 0;
        for (int i = s; i < count(); ++i) {
            if (isPunct(at(i), u"("))
                ++depth;
            else if (isPunct(at(i), u")") && --depth == 0)
                return i;
        }
        throw DbError(u"语句中的括号不配对。"_s);
    }

    Backend& m_backend;
    std::vector<Token> m_tokens;
    std::vector<int> m_sig;
    std::vector<ScopeTable> m_scope;
    std::vector<int> m_aliasAfter;
    std::vector<Operation> m_operations;
    std::vector<Wrap> m_wraps;
    std::vector<int> m_numberTexts;     // numbers written in the statement, compared as texts
    QHash<int, QString> m_headings;     // by the first token of the expression they head
    QHash<QString, QString> m_aliases;  // the select lists' column names, by their small letters
    mutable std::vector<char> m_active; // the wraps being written
    // The wraps and operations by the token they start at, taken into the index as they come.
    mutable std::vector<std::vector<int>> m_wrapsFrom, m_operationsFrom;
    mutable size_t m_wrapsIndexed = 0, m_operationsIndexed = 0;
    JetTypes m_types{*this};

    // The places in ranges (wraps or operations, each with its from) of those that start at s.
    template <typename Range>
    const std::vector<int>& indexed(const std::vector<Range>& ranges,
                                    std::vector<std::vector<int>>& index, size_t& done, int s) const
    {
        if (index.size() < size_t(count()) + 1)
            index.resize(size_t(count()) + 1);
        for (; done < ranges.size(); ++done)
            index[size_t(ranges[done].from)].push_back(int(done));
        return index[size_t(s)];
    }
};

// The comma-separated items [from, to) at the top level, as [begin, end) ranges.
std::vector<std::pair<int, int>> splitItems(const Emitter& e, int from, int to)
{
    std::vector<std::pair<int, int>> items;
    int depth = 0;
    int start = from;
    for (int i = from; i < to; ++i) {
        if (isPunct(e.at(i), u"("))
            ++depth;
        else if (isPunct(e.at(i), u")"))
            --depth;
        else if (depth == 0 && isPunct(e.at(i), u",")) {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < to)
        items.emplace_back(start, to);
    return items;
}

// One column definition [from, to): name type [(n)] [IDENTITY(1,1)] [other words].
struct ColumnDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
    bool autoKey = false;
    QString rest; // NOT NULL, DEFAULT ... as given
};

ColumnDef parseColumnDef(const Emitter& e, int from, int to)
{
    ColumnDef def;
    if (from >= to || !isName(e.at(from)))
        throw DbError(u"列定义中缺少列名。"_s);
    def.name = e.at(from).text;
    int p = from + 1;
    if (p >= to || e.at(p).kind != Token::Kind::Word)
        throw DbError(u"列“"_s + def.name + u"”缺少类型。"_s);
    QString typeText = e.at(p++).text;
    if (p < to && (isWord(e.at(p), u"precision") || isWord(e.at(p), u"varying")))
        typeText += u' ' + e.at(p++).text;
    if (p < to && isPunct(e.at(p), u"(")) {
        int close = e.matching(p);
        typeText += u'(';
        for (int i = p + 1; i < close; ++i)
            typeText += e.at(i).text;
        typeText += u')';
        p = close + 1;
    }
    if (p < to && isWord(e.at(p), u"identity")) {
        def.autoKey = true;
        ++p;
        if (p < to && isPunct(e.at(p), u"("))
            p = e.matching(p) + 1;
    } else if (p < to && isWord(e.at(p), u"autoincrement")) {
        def.autoKey = true;
        ++p;
    }
    bool autoKey = false;
    if (!JetTranslator::jetColumnType(typeText, def.type, def.size, autoKey))
        throw DbError(u"列“"_s + def.name + u"”的类型“"_s + typeText + u"”无法识别。"_s);
    def.autoKey = def.autoKey || autoKey;
    // The automatic key carries its own PRIMARY KEY / NOT NULL.
    QString rest;
    for (int i = p; i < to; ++i) {
        if (def.autoKey &&
            ((isWord(e.at(i), u"primary") && i + 1 < to && isWord(e.at(i + 1), u"key")) ||
             (isWord(e.at(i), u"not") && i + 1 < to && isWord(e.at(i + 1), u"null")))) {
            ++i;
            continue;
        }
        rest += u' ' + e.emitToken(e.at(i));
    }
    def.rest = rest;
    return def;
}

ColumnDefinition definitionOf(const ColumnDef& def)
{
    ColumnDefinition d;
    d.name = def.name;
    d.type = def.type;
    d.size = def.size;
    d.autoKey = def.autoKey;
    d.constraints = def.rest;
    return d;
}

TranslatedStatement translateCreateTable(const Emitter& e)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::CreateTable;
    int p = 2;
    if (e.wordAt(p, u"if") && e.wordAt(p + 1, u"not") && e.wordAt(p + 2, u"exists")) {
        st.ifNotExists = true;
        p += 3;
    }
    st.table = e.nameAt(p++);
    if (p >= e.count()) {
        st.createsEmptyTable = true;
        return st;
    }
    if (!isPunct(e.at(p), u"(") || e.matching(p) != e.count() - 1)
        throw DbError(u"CREATE TABLE 语句的列表不完整。"_s);
    for (auto [from, to] : splitItems(e, p + 1, e.count() - 1)) {
        const Token& first = e.at(from);
        if (isWord(first, u"constraint") || isWord(first, u"primary") || isWord(first, u"unique") ||
            isWord(first, u"foreign") || isWord(first, u"check"))
            st.tableConstraints << e.emitRange(from, to).trimmed();
        else
            st.columns << definitionOf(parseColumnDef(e, from, to));
    }
    return st;
}

TranslatedStatement translateAlterTable(const Emitter& e)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::AlterTable;
    st.table = e.nameAt(2);
    int p = 3;
    if (e.wordAt(p, u"alter")) {
        int q = p + 1;
        if (e.wordAt(q, u"column"))
            ++q;
        if (q + 3 < e.count() && isName(e.at(q)) && e.wordAt(q + 1, u"set") &&
            e.wordAt(q + 2, u"default")) {
            st.alteredColumn = e.at(q).text;
            st.columnDefault = e.emitRange(q + 3, e.count()).trimmed();
            return st;
        }
    }
    if (!e.wordAt(p, u"add")) {
        st.sql = u"ALTER TABLE "_s + e.m_backend.quoteIdentifier(st.table) + u' ' +
                 e.emitRange(p, e.count());
        return st;
    }
    ++p;
    if (e.wordAt(p, u"column"))
        ++p;
    const ColumnDef def = parseColumnDef(e, p, e.count());
    st.addsAutoKey = def.autoKey && !e.m_backend.canAddAutoKeyColumn();
    st.newColumn = def.name;
    st.columns << definitionOf(def);
    return st;
}

// The declared type of a select item [from, to) where the translator knows it: a date or a text
// as the old engine typed it (a date on the local file is its text otherwise), a count and a sum
// as one type on both engines; a number otherwise keeps the engine's own, whole or not.
QString itemType(const Emitter& e, int from, int to)
{
    to = e.itemEnd(from, to);
    if (to <= from)
        return QString();
    for (const Emitter::Wrap& w : e.m_wraps) {
        if (w.kind == Emitter::Wrap::UnionText && w.from == from && w.to == to)
            return u"TEXT"_s;
    }
    const Token& first = e.at(from);
    const bool call = first.kind == Token::Kind::Word && from + 1 < to &&
                      isPunct(e.at(from + 1), u"(") && e.matching(from + 1) == to - 1;
    if (call && isWord(first, u"count"))
        return u"INTEGER"_s;
    switch (e.m_types.typeOf(from, to)) {
    case JetType::Date:
        return u"DATETIME"_s;
    case JetType::Text:
        return u"TEXT"_s;
    case JetType::Number:
    case JetType::Currency:
        return call && isWord(first, u"sum") ? u"DOUBLE"_s : QString();
    default:
        return QString();
    }
}

QStringList itemTypes(const Emitter& e, int from, int to)
{
    QStringList types;
    bool any = false;
    for (auto [a, b] : splitItems(e, from, to)) {
        types << itemType(e, a, b);
        any = any || !types.back().isEmpty();
    }
    return any ? types : QStringList();
}

// "SELECT *" over several tables: a name that more than one table has is given as "table.name",
// as the old engine named it; the others keep their plain names. Empty when a table is unknown.
QString joinedStar(const Emitter& e)
{
    QHash<QString, int> seen;
    std::vector<const Emitter::ScopeTable*> tables;
    for (const Emitter::ScopeTable& t : e.m_scope) {
        if (t.depth != 0)
            continue;
        if (t.resolved.isEmpty())
            return QString();
        tables.push_back(&t);
        for (const Target& c : t.columns)
            ++seen[c.field.name.toLower()];
    }
    if (tables.size() < 2)
        return QString();
    QStringList items;
    Backend& b = e.m_backend;
    for (const Emitter::ScopeTable* t : tables) {
        const QString table = t->alias.isEmpty() ? t->resolved : t->alias;
        const QString qualifier = t->alias.isEmpty() ? b.quoteIdentifier(t->resolved) : t->alias;
        for (const Target& c : t->columns) {
            QString item = qualifier + u'.' + b.quoteIdentifier(c.field.name);
            if (seen.value(c.field.name.toLower()) > 1)
                item += u" AS "_s + b.quoteIdentifier(table + u'.' + c.field.name);
            items << item;
        }
    }
    return items.join(u", "_s);
}

// --- grouping: what a grouped SELECT may show, and the order of its groups

// Whether the tokens [a, b) and [c, d) are written alike (names without regard to case).
bool sameTokens(const Emitter& e, int a, int b, int c, int d)
{
    if (b - a != d - c)
        return false;
    for (int i = 0; i < b - a; ++i) {
        const Token& x = e.at(a + i);
        const Token& y = e.at(c + i);
        if (x.kind != y.kind || x.text.compare(y.text, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// The tables a FROM clause [from, to) reads itself: those it names outside its subqueries.
std::vector<const Emitter::ScopeTable*> tablesRead(const Emitter& e, int from, int to)
{
    std::vector<std::pair<int, int>> nested;
    for (int i = from; i < to; ++i) {
        if (isPunct(e.at(i), u"(") && e.wordAt(i + 1, u"select")) {
            nested.emplace_back(i, e.matching(i));
            i = nested.back().second;
        }
    }
    std::vector<const Emitter::ScopeTable*> tables;
    for (const Emitter::ScopeTable& t : e.m_scope) {
        if (t.at <= from || t.at >= to)
            continue;
        const bool inner = std::any_of(nested.begin(), nested.end(),
                                       [&](auto r) { return t.at > r.first && t.at < r.second; });
        if (!inner)
            tables.push_back(&t);
    }
    return tables;
}

// A column of one of tables named at s ("col" or "t.col"), with the tokens it takes.
struct ColumnRef
{
    const Emitter::ScopeTable* table = nullptr;
    const Target* column = nullptr;
    int extent = 1;
};

std::optional<ColumnRef> columnRefAt(const Emitter& e,
                                     const std::vector<const Emitter::ScopeTable*>& tables, int s,
                                     int to)
{
    if (s >= to || !isName(e.at(s)) || (s + 1 < e.count() && isPunct(e.at(s + 1), u"(")) ||
        (s > 0 && isPunct(e.at(s - 1), u".")))
        return std::nullopt;
    if (s + 2 < to && isPunct(e.at(s + 1), u".") && isName(e.at(s + 2))) {
        for (const Emitter::ScopeTable* t : tables) {
            const bool named = t->alias.isEmpty()
                                   ? t->name.compare(e.at(s).text, Qt::CaseInsensitive) == 0
                                   : t->alias.compare(e.at(s).text, Qt::CaseInsensitive) == 0;
            if (named) {
                if (const Target* c = findTarget(t->columns, e.at(s + 2).text))
                    return ColumnRef{t, c, 3};
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    for (const Emitter::ScopeTable* t : tables) {
        if (const Target* c = findTarget(t->columns, e.at(s).text))
            return ColumnRef{t, c, 1};
    }
    return std::nullopt;
}

// A select item [from, to) without its alias, written with AS or without.
int valueEnd(const Emitter& e, int from, int to)
{
    const int end = e.itemEnd(from, to);
    if (end != to)
        return end;
    if (to - from >= 2 && isName(e.at(to - 1)) && !Emitter::isReservedWord(e.at(to - 1)) &&
        e.endsValue(to - 2) && !isPunct(e.at(to - 2), u"."))
        return to - 1;
    return to;
}

// A grouped SELECT shows its groups: every column it reads outside an aggregate is one of the
// grouped values or inside one of the grouped expressions, as the old engine held it, on both
// engines and before anything runs (the local file would show any row's value). keys: the
// grouped expressions (none when the whole table is one group).
class GroupingCheck
{
public:
    GroupingCheck(const Emitter& e, std::vector<const Emitter::ScopeTable*> tables,
                  std::vector<std::pair<int, int>> keys)
        : m_e(e), m_tables(std::move(tables)), m_keys(std::move(keys))
    {
    }

    // The expression [from, to); aliases of the select list count as shown when allowAliases.
    void check(int from, int to, bool allowAliases = false) const
    {
        for (int s = from; s < to;) {
            const Token& t = m_e.at(s);
            if (isPunct(t, u"(") && m_e.wordAt(s + 1, u"select")) {
                s = m_e.matching(s) + 1;
                continue;
            }
            if (isAggregate(t) && s + 1 < to && isPunct(m_e.at(s + 1), u"(")) {
                s = m_e.matching(s + 1) + 1;
                continue;
            }
            if (const int k = groupedAt(s, to); k > 0) {
                s += k;
                continue;
            }
            if (allowAliases && !m_e.aliasAt(s).isEmpty()) {
                ++s;
                continue;
            }
            if (const std::optional<ColumnRef> c = columnRefAt(m_e, m_tables, s, to)) {
                if (!isGroupedColumn(*c)) {
                    QString written = t.text;
                    if (c->extent == 3)
                        written += u'.' + m_e.at(s + 2).text;
                    throw DbError(u"查询中不包含作为聚合函数一部分的指定表达式“"_s + written +
                                  u"”。"_s);
                }
                s += c->extent;
                continue;
            }
            ++s;
        }
    }

private:
    // The tokens a grouped expression written at s takes; 0 when none is.
    int groupedAt(int s, int to) const
    {
        for (auto [a, b] : m_keys) {
            if (s + (b - a) <= to && sameTokens(m_e, a, b, s, s + (b - a)))
                return b - a;
        }
        return 0;
    }

    bool isGroupedColumn(const ColumnRef& c) const
    {
        for (auto [a, b] : m_keys) {
            const std::optional<ColumnRef> key = columnRefAt(m_e, m_tables, a, b);
            if (key && key->extent == b - a && key->column == c.column)
                return true;
        }
        return false;
    }

    const Emitter& m_e;
    std::vector<const Emitter::ScopeTable*> m_tables;
    std::vector<std::pair<int, int>> m_keys;
};

// The SELECT at selectAt, if it groups (an aggregate alone makes the whole table one group),
// shows only what its groups hold, in its list, its HAVING and its ORDER BY (a UNION's ORDER BY
// names the columns of the whole, not of a part).
void checkGroupedSelect(const Emitter& e, int selectAt)
{
    const int n = e.count();
    int p = selectAt + 1;
    if (e.wordAt(p, u"distinct") || e.wordAt(p, u"distinctrow"))
        ++p;
    if (e.wordAt(p, u"top"))
        p += e.wordAt(p + 2, u"percent") ? 3 : 2;
    const int listStart = p;
    int fromAt = -1, groupAt = -1, havingAt = -1, orderAt = -1, end = n;
    std::vector<int> clauses;
    bool aggregate = false, unionPart = false;
    std::vector<bool> opened; // each open "(": whether it opens a subquery
    int subqueries = 0;
    for (int i = p; i < n && end == n; ++i) {
        const Token& t = e.at(i);
        if (isPunct(t, u"(")) {
            opened.push_back(e.wordAt(i + 1, u"select"));
            subqueries += opened.back() ? 1 : 0;
            continue;
        }
        if (isPunct(t, u")")) {
            if (opened.empty()) {
                end = i;
                break;
            }
            subqueries -= opened.back() ? 1 : 0;
            opened.pop_back();
            continue;
        }
        if (subqueries == 0 && isAggregate(t) && i + 1 < n && isPunct(e.at(i + 1), u"("))
            aggregate = true;
        if (!opened.empty())
            continue;
        if (isWord(t, u"union") || isWord(t, u"pivot")) {
            unionPart = isWord(t, u"union");
            end = i;
        } else if (isWord(t, u"from") && fromAt < 0) {
            fromAt = i;
        } else if (fromAt >= 0 && (isWord(t, u"where") || isWord(t, u"group") ||
                                   isWord(t, u"having") || isWord(t, u"order") ||
                                   isWord(t, u"limit"))) {
            clauses.push_back(i);
            if (isWord(t, u"group") && groupAt < 0 && e.wordAt(i + 1, u"by"))
                groupAt = i;
            else if (isWord(t, u"having") && havingAt < 0)
                havingAt = i;
            else if (isWord(t, u"order") && orderAt < 0)
                orderAt = i;
        }
    }
    if (fromAt < 0 || (groupAt < 0 && havingAt < 0 && !aggregate))
        return;
    // A later part of a UNION, in parentheses or not.
    const int before = selectAt > 0 && isPunct(e.at(selectAt - 1), u"(") ? selectAt - 1 : selectAt;
    unionPart = unionPart || (before > 0 && (e.wordAt(before - 1, u"union") ||
                                             (e.wordAt(before - 1, u"all") &&
                                              e.wordAt(before - 2, u"union"))));
    if (before < selectAt && e.wordAt(e.matching(before) + 1, u"union"))
        unionPart = true;
    auto clauseEnd = [&](int at) {
        for (const int c : clauses) {
            if (c > at)
                return c;
        }
        return end;
    };
    const int fromEnd = clauses.empty() ? end : clauses.front();
    const GroupingCheck check(
        e, tablesRead(e, fromAt, fromEnd),
        groupAt >= 0 ? e.items(groupAt + 2, clauseEnd(groupAt)) : std::vector<std::pair<int, int>>());
    for (auto [a, z] : e.items(listStart, fromAt)) {
        const int valueTo = valueEnd(e, a, z);
        const bool allOf = (valueTo - a == 1 && isPunct(e.at(a), u"*")) ||
                           (valueTo - a == 3 && isPunct(e.at(a + 2), u"*"));
        if (!allOf)
            check.check(a, valueTo);
    }
    if (havingAt >= 0)
        check.check(havingAt + 1, clauseEnd(havingAt));
    if (orderAt >= 0 && !unionPart)
        check.check(orderAt + 2, clauseEnd(orderAt), true);
}

// Every SELECT of the statement that groups, the crosstab's own rows aside (checked with it).
void checkGroupedSelects(const Emitter& e)
{
    const bool crosstab = e.wordAt(0, u"transform");
    for (int s = 0, depth = 0; s < e.count(); ++s) {
        if (isPunct(e.at(s), u"("))
            ++depth;
        else if (isPunct(e.at(s), u")"))
            --depth;
        else if (isWord(e.at(s), u"select") && !(crosstab && depth == 0))
            checkGroupedSelect(e, s);
    }
}

// "ORDER BY" and the grouped expressions [from, to), ascending: the groups as the old engine
// listed them when the statement named no order.
QString groupOrder(const Emitter& e, int from, int to)
{
    QStringList keys;
    for (auto [a, b] : e.items(from, to))
        keys << e.emitRange(a, b).trimmed() + e.m_backend.nullsOrder(false);
    return u"ORDER BY "_s + keys.join(u", "_s);
}

// --- DISTINCTROW over a join: one row for each combination of the rows of the tables whose
// columns the list shows (the other tables' rows only decide which of them joined).

// The tables of tables whose columns the select list [from, to) shows; all of them for "*".
std::vector<const Emitter::ScopeTable*>
shownTables(const Emitter& e, const std::vector<const Emitter::ScopeTable*>& tables, int from,
            int to)
{
    std::vector<const Emitter::ScopeTable*> shown;
    auto add = [&](const Emitter::ScopeTable* t) {
        if (std::find(shown.begin(), shown.end(), t) == shown.end())
            shown.push_back(t);
    };
    for (auto [a, b] : e.items(from, to)) {
        const int end = valueEnd(e, a, b);
        if (end - a == 1 && isPunct(e.at(a), u"*"))
            return tables;
        if (end - a == 3 && isPunct(e.at(a + 1), u".") && isPunct(e.at(a + 2), u"*")) {
            for (const Emitter::ScopeTable* t : tables) {
                const QString& name = t->alias.isEmpty() ? t->name : t->alias;
                if (name.compare(e.at(a).text, Qt::CaseInsensitive) == 0)
                    add(t);
            }
            continue;
        }
        for (int s = a; s < end; ++s) {
            if (isPunct(e.at(s), u"(") && e.wordAt(s + 1, u"select")) {
                s = e.matching(s);
                continue;
            }
            if (const std::optional<ColumnRef> c = columnRefAt(e, tables, s, end)) {
                add(c->table);
                s += c->extent - 1;
            }
        }
    }
    return shown;
}

// The condition that keeps, of the rows the FROM clause [fromAt, whereEnd) with its WHERE gives,
// the first for each combination of the shown tables' rows (by the tables' insertion keys).
QString distinctRowFilter(const Emitter& e, const std::vector<const Emitter::ScopeTable*>& tables,
                          const std::vector<const Emitter::ScopeTable*>& shown, int fromAt,
                          int whereEnd)
{
    const Backend& b = e.m_backend;
    auto keyOf = [&](const Emitter::ScopeTable* t) {
        return (t->alias.isEmpty() ? b.quoteIdentifier(t->resolved) : t->alias) + u'.' +
               e.m_backend.insertionKey(t->resolved);
    };
    QStringList all, named, partition;
    for (size_t i = 0; i < tables.size(); ++i) {
        all << keyOf(tables[i]);
        named << all.back() + u" AS _mv_k"_s + QString::number(i);
    }
    for (const Emitter::ScopeTable* t : shown)
        partition << keyOf(t);
    QStringList kept;
    for (size_t i = 0; i < tables.size(); ++i)
        kept << u"_mv_k"_s + QString::number(i);
    return u"("_s + all.join(u", "_s) + u") IN (SELECT "_s + kept.join(u", "_s) +
           u" FROM (SELECT "_s + named.join(u", "_s) + u", row_number() OVER (PARTITION BY "_s +
           partition.join(u", "_s) + u" ORDER BY "_s + all.join(u", "_s) + u") AS _mv_dr "_s +
           e.emitRange(fromAt, whereEnd).trimmed() + u") AS _mv_rows WHERE _mv_dr = 1)"_s;
}

// A SELECT [from, to): the whole statement, or a subquery in parentheses that the old dialect
// let carry a TOP of its own.
TranslatedStatement translateSelect(const Emitter& e, bool withKey, int from, int to)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::Select;
    const bool subquery = from > 0;
    const int n = to;
    int p = from + 1;
    bool distinct = false;
    const bool distinctRow = e.wordAt(p, u"distinctrow");
    int top = -1;
    QString percent; // TOP n PERCENT: n
    if (e.wordAt(p, u"distinct") || distinctRow) {
        distinct = true;
        ++p;
    }
    if (e.wordAt(p, u"top") && p + 1 < n && e.at(p + 1).kind == Token::Kind::Number) {
        top = e.at(p + 1).text.toInt();
        p += 2;
        if (e.wordAt(p, u"percent")) {
            percent = e.at(p - 1).text;
            ++p;
        }
    }
    const int listStart = p;

    // Top-level structure. An aggregate anywhere outside a subquery (Round(Avg(x), 2),
    // Nz(Sum(x), 0)) makes the statement one group.
    int fromAt = -1, orderAt = -1, limitAt = -1, whereAt = -1, groupAt = -1, havingAt = -1;
    int fromEnd = -1; // the first clause after the FROM list
    bool grouped = false, aggregate = false, unionOrJoin = false, joined = false, united = false;
    int depth = 0;
    std::vector<bool> opened; // each open "(": whether it opens a subquery
    int subqueries = 0;
    for (int i = p; i < n; ++i) {
        const Token& t = e.at(i);
        if (isPunct(t, u"(")) {
            opened.push_back(e.wordAt(i + 1, u"select"));
            subqueries += opened.back() ? 1 : 0;
            ++depth;
            continue;
        }
        if (isPunct(t, u")")) {
            if (!opened.empty()) {
                subqueries -= opened.back() ? 1 : 0;
                opened.pop_back();
            }
            --depth;
            continue;
        }
        if (subqueries == 0 && isAggregate(t) && i + 1 < n && isPunct(e.at(i + 1), u"("))
            aggregate = true;
        if (depth != 0)
            continue;
        if (isWord(t, u"into"))
            st.selectsInto = true;
        if (fromAt < 0) {
            if (isWord(t, u"from"))
                fromAt = i;
            continue;
        }
        const bool clause = isWord(t, u"where") || isWord(t, u"group") ||
                            isWord(t, u"having") || isWord(t, u"order") ||
                            isWord(t, u"union") || isWord(t, u"limit");
        if (clause && fromEnd < 0)
            fromEnd = i;
        if (isWord(t, u"where") && whereAt < 0 && !united)
            whereAt = i;
        if (isWord(t, u"group") && groupAt < 0 && !united && e.wordAt(i + 1, u"by"))
            groupAt = i;
        if (isWord(t, u"having") && havingAt < 0 && !united)
            havingAt = i;
        if (isWord(t, u"group") || isWord(t, u"having"))
            grouped = true;
        else if (isWord(t, u"union") || isWord(t, u"join")) {
            unionOrJoin = true;
            joined = joined || isWord(t, u"join");
            united = united || isWord(t, u"union");
        } else if (isWord(t, u"order") && orderAt < 0)
            orderAt = i;
        else if (isWord(t, u"limit"))
            limitAt = i;
    }

    // One table after FROM, with an optional alias, then a clause or the end.
    bool singleTable = false;
    QString alias;
    if (fromAt >= 0 && fromAt + 1 < n && isName(e.at(fromAt + 1))) {
        st.table = e.resolvedTable(e.at(fromAt + 1).text);
        int q = fromAt + 2;
        if (e.wordAt(q, u"as") && q + 1 < n && isName(e.at(q + 1))) {
            alias = e.at(q + 1).text;
            q += 2;
        } else if (q < n && isName(e.at(q)) && !isClauseWord(e.at(q))) {
            alias = e.at(q).text;
            ++q;
        }
        singleTable = q >= n || isClauseWord(e.at(q));
    }
    const int fromListEnd = fromEnd >= 0 ? fromEnd : n;
    auto nextClause = [&](int after) {
        int next = n;
        for (const int c : {whereAt, groupAt, havingAt, orderAt, limitAt}) {
            if (c > after && c < next)
                next = c;
        }
        return next;
    };
    const int whereEnd = whereAt >= 0 ? nextClause(whereAt) : fromListEnd;
    const int groupEnd = groupAt >= 0 ? nextClause(groupAt) : -1;

    // DISTINCTROW: on one table every row is a row of its own; over a join, one row for each
    // combination of the rows of the tables whose columns the list shows (a grouped or united
    // statement, or one over a derived table, keeps the distinct rows).
    QString rowFilter;
    if (distinctRow && !united && fromAt >= 0) {
        const std::vector<const Emitter::ScopeTable*> tables =
            tablesRead(e, fromAt, fromListEnd);
        bool derived = false;
        for (int i = fromAt; i < fromListEnd; ++i)
            derived = derived || (isPunct(e.at(i), u"(") && e.wordAt(i + 1, u"select"));
        const bool known = !derived && !tables.empty() &&
                           std::all_of(tables.begin(), tables.end(),
                                       [](auto t) { return !t->resolved.isEmpty(); });
        if (singleTable && !joined) {
            distinct = false;
        } else if (known && !grouped && !aggregate) {
            const auto shown = shownTables(e, tables, listStart, fromAt);
            if (!shown.empty()) {
                distinct = false;
                if (shown.size() < tables.size())
                    rowFilter = distinctRowFilter(e, tables, shown, fromAt, whereEnd);
            }
        }
    }
    // The statement from its FROM up to upTo, with DISTINCTROW's condition.
    auto body = [&](int upTo) {
        if (rowFilter.isEmpty() || upTo < whereEnd)
            return e.emitRange(fromAt, upTo);
        QString out = whereAt >= 0 ? e.emitRange(fromAt, whereAt) + u" WHERE ("_s +
                                         e.emitRange(whereAt + 1, whereEnd).trimmed() +
                                         u") AND "_s + rowFilter
                                   : e.emitRange(fromAt, whereEnd) + u" WHERE "_s + rowFilter;
        if (whereEnd < upTo)
            out += u' ' + e.emitRange(whereEnd, upTo);
        return out;
    };
    // Without an order of its own a grouped statement lists its groups by the grouped values,
    // ascending, as the old engine did (the server would give them in any order).
    QString groupedOrder;
    if (groupAt >= 0 && orderAt < 0 && !united && !subquery && !distinct && !st.selectsInto)
        groupedOrder = groupOrder(e, groupAt + 2, groupEnd);
    // "The first row" and "table order" are the order rows were added in, and an updatable
    // recordset addresses its rows by the insertion key: a statement on one table that does not
    // group is ordered by that key (after its own ORDER BY, to keep ties in table order). SQLite
    // reads a table in rowid order anyway, so the key costs nothing there. On the server it is
    // the table's automatic key (an index scan gives the order) or, in a table without one, its
    // hidden row key, which costs a sort before the first row; it stays there too, because the
    // server hands out a table's rows in the order they were last written, and a document's
    // lines read after an edit must still come in the order they were added. A statement that
    // groups (an aggregate anywhere outside a subquery makes it one group), joins, unites or
    // drops duplicates has no table order to keep, and a subquery's order is unseen unless its
    // TOP picks rows by it.
    const bool orderable = singleTable && !grouped && !aggregate && !unionOrJoin && !distinct &&
                           (!subquery || top >= 0);
    const bool star = fromAt == listStart + 1 && isPunct(e.at(listStart), u"*");
    st.updatable = withKey && orderable && star && alias.isEmpty() && top < 0 && !subquery;

    Backend& b = e.m_backend;
    const QString keyExpr =
        b.quoteIdentifier(alias.isEmpty() ? st.table : alias) + u'.' + b.insertionKey(st.table);

    if (!star && !subquery)
        st.columnTypes = itemTypes(e, listStart, fromAt < 0 ? n : fromAt);
    QString list;
    // "*" itself, not the columns known now: a statement prepared on the server then follows a
    // column another workstation adds or renames (the hidden insertion key it brings along is
    // never shown as a field).
    if (st.updatable)
        list = keyExpr + u", *"_s;
    else if (star && (joined || !singleTable) && !united && fromAt >= 0 && !grouped && !subquery)
        list = joinedStar(e);
    if (list.isEmpty())
        list = e.emitRange(listStart, fromAt < 0 ? n : fromAt);

    const int end = limitAt >= 0 ? limitAt : n;
    if (distinct && orderAt >= 0 && fromAt >= 0)
        e.orderKeys(orderAt + 2, end, listStart, fromAt); // the old engine's checks of the order
    if (distinct && top >= 0 && fromAt >= 0 && limitAt < 0 &&
        (orderAt >= 0 || !percent.isEmpty())) {
        // DISTINCT with TOP: the distinct rows first, then the first n of them by the order with
        // the rows tied at the last place, or n per cent of them; tied rows in the order of the
        // columns, alike on both engines.
        const QStringList headings = e.headingsOf(listStart, fromAt);
        const bool anyStar = headings.contains(QString());
        if (!anyStar || !subquery) {
            const QStringList keys =
                orderAt >= 0 ? e.orderKeys(orderAt + 2, end, listStart, fromAt) : QStringList();
            QStringList sequence = keys;
            for (const QString& heading : headings) {
                if (!heading.isEmpty())
                    sequence << heading + b.nullsOrder(false);
            }
            auto over = [](const QStringList& order) {
                return order.isEmpty() ? u"()"_s : u"(ORDER BY "_s + order.join(u", "_s) + u')';
            };
            const QString kept = percent.isEmpty()
                                     ? u"_mv_rank <= "_s + QString::number(top)
                                     : u"(_mv_rank - 1) * 100 < "_s + percent + u" * _mv_count"_s;
            st.sql = u"SELECT "_s + (anyStar ? u"*"_s : headings.join(u", "_s)) +
                     u" FROM (SELECT *, rank() OVER "_s + over(keys.isEmpty() ? sequence : keys) +
                     u" AS _mv_rank, row_number() OVER "_s + over(sequence) +
                     u" AS _mv_row, count(*) OVER () AS _mv_count FROM (SELECT DISTINCT "_s + list +
                     u' ' + body(orderAt >= 0 ? orderAt : end) +
                     u") AS _mv_distinct) AS _mv_top WHERE "_s + kept + u" ORDER BY _mv_row"_s;
            return st;
        }
    }
    if (!percent.isEmpty() && fromAt >= 0 && limitAt < 0) {
        // TOP n PERCENT: n per cent of the rows, rounded up, with the rows tied at the last place
        // when the statement orders them.
        const QString order = orderAt >= 0 ? e.emitRange(orderAt, end)
                                           : (orderable ? u"ORDER BY "_s + keyExpr : groupedOrder);
        const QString sequence = orderAt >= 0 && orderable ? order + u", "_s + keyExpr : order;
        const QString place = orderAt >= 0 ? u"rank() OVER ("_s + order + u')'
                                           : u"row_number() OVER ("_s + sequence + u')';
        st.sql = u"SELECT * FROM (SELECT "_s + list + u", "_s + place +
                 u" AS _mv_rank, row_number() OVER ("_s + sequence +
                 u") AS _mv_row, count(*) OVER () AS _mv_count "_s +
                 body(orderAt >= 0 ? orderAt : end) +
                 u") AS _mv_top WHERE (_mv_rank - 1) * 100 < "_s + percent +
                 u" * _mv_count ORDER BY _mv_row"_s;
        return st;
    }
    if (top >= 0 && orderAt >= 0 && !distinct && limitAt < 0 && !b.limitWithTies(top).isEmpty()) {
        st.sql =
            u"SELECT "_s + list + u' ' + body(end) + u' ' + b.limitWithTies(top);
        return st;
    }
    if (top >= 0 && orderAt >= 0 && !distinct && limitAt < 0 && !subquery) {
        // The rows tied at the last place come too, as the old engine gave them: ranked by the
        // order, then kept in it. (A subquery's single column has no room for the ranks: there
        // the engine without ties takes the first n.)
        const QString order = e.emitRange(orderAt, end);
        const QString sequence = order + (orderable ? u", "_s + keyExpr : QString());
        st.sql = u"SELECT * FROM (SELECT "_s + list + u", rank() OVER ("_s + order +
                 u") AS _mv_rank, row_number() OVER ("_s + sequence + u") AS _mv_row "_s +
                 body(orderAt) + u") AS _mv_top WHERE _mv_rank <= "_s +
                 QString::number(top) + u" ORDER BY _mv_row"_s;
        return st;
    }

    QString out = u"SELECT "_s;
    if (distinct)
        out += u"DISTINCT "_s;
    out += list + u' ';
    if (fromAt >= 0) {
        out += body(end);
        if (!groupedOrder.isEmpty())
            out += u' ' + groupedOrder;
        if (orderable)
            out += (orderAt >= 0 ? u", "_s : u" ORDER BY "_s) + keyExpr;
        if (limitAt >= 0)
            out += u' ' + e.emitRange(limitAt, n);
    }
    if (top >= 0)
        out += u' ' + b.limitClause(top);
    st.sql = out;
    return st;
}

QString translateSubquery(const Emitter& e, int from, int to)
{
    return translateSelect(e, false, from, to).sql;
}

// The statement of a crosstab with a column for each value: parts holds its head (SELECT and
// the row headings), its tail (FROM and the rest) and the pieces of a cell's expression, between
// which each value's test of the pivot goes; literals as the statement writes the values (NULL
// for the groups without one), names as the columns are called.
QString crosstabSql(const Backend& b, const QStringList& parts, const QStringList& literals,
                    const QStringList& names)
{
    QString sql = parts.value(0);
    for (int i = 0; i < literals.size(); ++i) {
        const QString test = literals[i] == u"NULL"_s ? u"_mv_x._mv_pv IS NULL"_s
                                                       : u"_mv_x._mv_pv = "_s + literals[i];
        QString cell = parts.value(2);
        for (int k = 3; k < parts.size(); ++k)
            cell += test + parts[k];
        sql += u", "_s + cell + u" AS "_s + b.quoteIdentifier(names[i]);
    }
    return sql + u' ' + parts.value(1);
}

// The heading the old engine gave a crosstab's row column [from, to): its alias, its column's
// name, or Expr1000, Expr1001, ... for the other expressions.
QString rowHeading(const Emitter& e, int from, int to, int& expressions)
{
    const int end = valueEnd(e, from, to);
    if (end < to)
        return e.at(to - 1).text;
    int extent = 1;
    if (const Target* c = e.columnAt(from, to, extent); c && from + extent == to)
        return c->field.name;
    return u"Expr"_s + QString::number(1000 + expressions++);
}

// TRANSFORM cell SELECT rows FROM ... GROUP BY rows [HAVING ...] PIVOT p [IN (v, ...)]: a row for
// each group with a column for each value of p (ascending, the groups without one first under
// "<>", or the values IN names, in its order). The cell's aggregates are computed once for each
// group and value, as the old engine computed them (First and Last of that cell's own rows, a
// Count of none left empty), and an expression around them is computed for every cell, the
// empty ones too (Nz(Sum(x), 0) gives 0 there).
TranslatedStatement translateCrosstab(const Emitter& e)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::Select;
    st.crosstab = true;
    const int n = e.count();
    int selectAt = -1, fromAt = -1, groupAt = -1, groupEnd = -1, pivotAt = -1, inAt = -1;
    for (int i = 1, depth = 0; i < n; ++i) {
        const Token& t = e.at(i);
        if (isPunct(t, u"("))
            ++depth;
        else if (isPunct(t, u")"))
            --depth;
        else if (depth != 0)
            continue;
        else if (selectAt < 0 && isWord(t, u"select"))
            selectAt = i;
        else if (selectAt >= 0 && fromAt < 0 && isWord(t, u"from"))
            fromAt = i;
        else if (fromAt >= 0 && groupAt < 0 && isWord(t, u"group"))
            groupAt = i;
        else if (groupAt >= 0 && groupEnd < 0 && isWord(t, u"having"))
            groupEnd = i;
        else if (isWord(t, u"pivot"))
            pivotAt = i;
        else if (pivotAt >= 0 && isWord(t, u"in") && i + 1 < n && isPunct(e.at(i + 1), u"("))
            inAt = i;
    }
    // The aggregates of the cell's expression [1, selectAt).
    std::vector<std::pair<int, int>> aggregates;
    for (int s = 1; selectAt > 0 && s < selectAt; ++s) {
        if (isPunct(e.at(s), u"(") && e.wordAt(s + 1, u"select")) {
            s = e.matching(s);
        } else if (isAggregate(e.at(s)) && s + 1 < selectAt && isPunct(e.at(s + 1), u"(")) {
            aggregates.emplace_back(s, e.matching(s + 1) + 1);
            s = aggregates.back().second - 1;
        }
    }
    if (selectAt < 0 || fromAt < 0 || groupAt < 0 || pivotAt < 0 || pivotAt < groupAt ||
        aggregates.empty() || !e.wordAt(groupAt + 1, u"by"))
        throw DbError(u"语句有语法错误。\nTRANSFORM 语句的写法是：TRANSFORM 合计函数(字段) SELECT "
                      u"行标题 FROM 表 GROUP BY 行标题 PIVOT 列标题"_s);
    const int havingAt = groupEnd;
    if (groupEnd < 0)
        groupEnd = pivotAt;
    const int pivotEnd = inAt >= 0 ? inAt : n;
    Backend& b = e.m_backend;

    const auto rows = e.items(selectAt + 1, fromAt);
    const auto keys = e.items(groupAt + 2, groupEnd);
    // The row columns show the groups, as in any grouped statement.
    const GroupingCheck check(e, tablesRead(e, fromAt, groupAt), keys);
    bool rowAggregates = havingAt >= 0;
    for (auto [a, z] : rows) {
        check.check(a, valueEnd(e, a, z));
        for (int s = a; s < z && !rowAggregates; ++s)
            rowAggregates = isAggregate(e.at(s)) && s + 1 < z && isPunct(e.at(s + 1), u"(");
    }

    const QString source = e.emitRange(fromAt, groupAt).trimmed();
    const QString keyList = e.emitRange(groupAt + 2, groupEnd).trimmed();
    const QString pivot = e.emitRange(pivotAt + 1, pivotEnd).trimmed();
    QStringList rowColumns, keyColumns, headings, cellColumns;
    int expressions = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto [a, z] = rows[i];
        rowColumns << e.emitRange(a, valueEnd(e, a, z)).trimmed() + u" AS _mv_r"_s +
                          QString::number(i);
        headings << rowHeading(e, a, z, expressions);
    }
    for (size_t j = 0; j < keys.size(); ++j)
        keyColumns << e.emitRange(keys[j].first, keys[j].second).trimmed() + u" AS _mv_k"_s +
                          QString::number(j);
    for (size_t k = 0; k < aggregates.size(); ++k)
        cellColumns << e.emitRange(aggregates[k].first, aggregates[k].second).trimmed() +
                           u" AS _mv_a"_s + QString::number(k);

    // The cells: each (group, value) once (grouped by the pivot's column: a constant there is
    // a value, not a column's number). The rows: the same table when their columns are the
    // groups' values alone; a table of their own, joined by the grouped values, when they hold
    // aggregates of the whole group or the groups are chosen by HAVING.
    auto cellTable = [&](const QStringList& leading) {
        return u"SELECT "_s + (leading + keyColumns).join(u", "_s) + u", "_s + pivot +
               u" AS _mv_pv, "_s + cellColumns.join(u", "_s) + u' ' + source + u" GROUP BY "_s +
               keyList + u", _mv_pv"_s;
    };
    const QString rowsOf = rowAggregates ? u"_mv_r"_s : u"_mv_x"_s;
    QString from;
    if (rowAggregates) {
        const QString rowTable =
            u"SELECT "_s + (rowColumns + keyColumns).join(u", "_s) + u' ' + source +
            u" GROUP BY "_s + keyList +
            (havingAt >= 0 ? u' ' + e.emitRange(havingAt, pivotAt).trimmed() : QString());
        QStringList same;
        for (size_t j = 0; j < keys.size(); ++j) {
            const QString column = u"._mv_k"_s + QString::number(j);
            same << b.nullSafeEquals(u"_mv_r"_s + column, u"_mv_x"_s + column);
        }
        from = u"FROM ("_s + rowTable + u") AS _mv_r LEFT JOIN ("_s + cellTable({}) +
               u") AS _mv_x ON "_s + same.join(u" AND "_s);
    } else {
        from = u"FROM ("_s + cellTable(rowColumns) + u") AS _mv_x"_s;
    }
    QStringList shown, grouping, order;
    for (int i = 0; i < int(rows.size()); ++i) {
        shown << rowsOf + u"._mv_r"_s + QString::number(i) + u" AS "_s +
                     b.quoteIdentifier(headings[i]);
        grouping << rowsOf + u"._mv_r"_s + QString::number(i);
    }
    for (int j = 0; j < int(keys.size()); ++j) {
        grouping << rowsOf + u"._mv_k"_s + QString::number(j);
        order << rowsOf + u"._mv_k"_s + QString::number(j) + b.nullsOrder(false);
    }
    st.crosstabParts = {u"SELECT "_s + shown.join(u", "_s),
                        from + u" GROUP BY "_s + grouping.join(u", "_s) + u" ORDER BY "_s +
                            order.join(u", "_s)};
    // The cell's expression around its aggregates, each of them the one value of its cell.
    QString piece = e.emitRange(1, aggregates.front().first);
    for (size_t k = 0; k < aggregates.size(); ++k) {
        st.crosstabParts << piece + u"MAX(CASE WHEN "_s;
        const int next = k + 1 < aggregates.size() ? aggregates[k + 1].first : selectAt;
        piece = u" THEN _mv_x._mv_a"_s + QString::number(k) + u" END)"_s +
                e.emitRange(aggregates[k].second, next);
    }
    st.crosstabParts << piece;
    if (inAt >= 0) {
        QStringList literals, names;
        for (auto [a, z] : splitItems(e, inAt + 2, e.matching(inAt + 1))) {
            literals << e.emitRange(a, z).trimmed();
            names << (z == a + 1 ? e.at(a).text : literals.back());
        }
        st.sql = crosstabSql(b, st.crosstabParts, literals, names);
        return st;
    }
    st.pivotValuesSql = u"SELECT DISTINCT "_s + pivot + u' ' + source + u" ORDER BY 1"_s +
                        b.nullsOrder(false);
    return st;
}

// The value of a literal [from, to): 'text', 12, -3.5, #2008-1-5#, True, NULL.
std::optional<QVariant> literalValue(const Emitter& e, int from, int to)
{
    if (to - from == 2 && (isPunct(e.at(from), u"-") || isPunct(e.at(from), u"+")) &&
        e.at(from + 1).kind == Token::Kind::Number) {
        std::optional<double> n = parseNumberText(e.at(from + 1).text);
        if (!n)
            return std::nullopt;
        return QVariant(isPunct(e.at(from), u"-") ? -*n : *n);
    }
    if (to - from != 1)
        return std::nullopt;
    const Token& t = e.at(from);
    switch (t.kind) {
    case Token::Kind::String:
        return QVariant(t.text);
    case Token::Kind::Number:
        if (std::optional<double> n = parseNumberText(t.text))
            return QVariant(*n);
        return std::nullopt;
    case Token::Kind::Date: {
        std::optional<QDateTime> dt = parseDateLiteralText(t.text);
        if (!dt)
            throw DbError(u"无法识别的日期：#"_s + t.text + u"#"_s);
        return QVariant(*dt);
    }
    case Token::Kind::Word:
        if (isWord(t, u"null"))
            return QVariant();
        if (isWord(t, u"true") || isWord(t, u"false"))
            return QVariant(isWord(t, u"true"));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString literalSql(const Backend& backend, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return u"NULL"_s;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return backend.booleanLiteral(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return formatNumber(v.toDouble());
    case QMetaType::QDateTime:
        return backend.dateLiteral(v.toDateTime());
    default:
        return quoteString(v.toString());
    }
}

// A value written into a column: a literal is converted here, once, exactly as an assignment to
// a recordset field; an expression is converted by the engine, row by row, by the same rule.
QString storedValueSql(const Emitter& e, TranslatedStatement& st, const Target* target, int from,
                       int to)
{
    if (!target || !target->known)
        return e.emitRange(from, to);
    if (std::optional<QVariant> literal = literalValue(e, from, to))
        return literalSql(e.m_backend, convertForField(target->field, *literal));
    if (to == from + 1 && isPunct(e.at(from), u"?")) {
        // A bound value alone: the connection converts it before binding.
        int mark = 0;
        for (int i = 0; i < from; ++i)
            mark += isPunct(e.at(i), u"?") ? 1 : 0;
        st.boundFields.insert(mark, target->field);
        return e.emitRange(from, to);
    }
    return e.m_backend.storedValue(target->field, e.emitRange(from, to));
}

struct Replacement
{
    int from;
    int to;
    QString text;
};

// The statement with the significant tokens of each replacement's range replaced.
QString emitReplaced(const Emitter& e, const std::vector<Replacement>& replacements)
{
    QString out;
    int at = 0;
    for (const Replacement& r : replacements) {
        out += e.emitRange(at, r.from);
        out += u' ' + r.text + u' ';
        at = r.to;
    }
    out += e.emitRange(at, e.count());
    return out.trimmed();
}

// INSERT INTO t [(a, b)] VALUES (x, y)[, (...)] | SELECT x, y ...
QString translateInsert(const Emitter& e, TranslatedStatement& st, int tableAt)
{
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    if (targets.isEmpty())
        return e.emitRange(0, e.count());
    int p = tableAt + 1;
    QVector<const Target*> columns;
    if (p < e.count() && isPunct(e.at(p), u"(")) {
        const int close = e.matching(p);
        for (auto [from, to] : splitItems(e, p + 1, close)) {
            // t.a or [a]
            columns << (to > from ? findTarget(targets, e.at(to - 1).text) : nullptr);
        }
        p = close + 1;
    }
    std::vector<Replacement> replacements;
    if (columns.isEmpty()) {
        // Without a list the values go to the table's columns in order (the server's tables have
        // the hidden insertion key first): the list is written out. The automatic key may be left
        // out, as the old engine allowed.
        int values = -1;
        if (e.wordAt(p, u"values") && p + 1 < e.count() && isPunct(e.at(p + 1), u"("))
            values = int(splitItems(e, p + 2, e.matching(p + 1)).size());
        QStringList names;
        for (const Target& t : targets) {
            if (values == targets.size() || !t.field.autoIncrement) {
                columns << &t;
                names << e.m_backend.quoteIdentifier(t.field.name);
            }
        }
        replacements.push_back({p, p, u'(' + names.join(u", "_s) + u')'});
    }
    auto replaceItems = [&](int from, int to) {
        const auto items = splitItems(e, from, to);
        if (int(items.size()) != columns.size())
            return; // the engine reports the mismatch
        for (size_t i = 0; i < items.size(); ++i) {
            const auto [a, b] = items[i];
            replacements.push_back({a, b, storedValueSql(e, st, columns[int(i)], a, b)});
        }
    };
    if (e.wordAt(p, u"values")) {
        for (++p; p < e.count() && isPunct(e.at(p), u"(");) {
            const int close = e.matching(p);
            replaceItems(p + 1, close);
            p = close + 1;
            if (p < e.count() && isPunct(e.at(p), u","))
                ++p;
        }
    } else if (e.wordAt(p, u"select")) {
        int q = p + 1;
        if (e.wordAt(q, u"distinct"))
            ++q;
        int end = q;
        for (int depth = 0; end < e.count(); ++end) {
            if (isPunct(e.at(end), u"("))
                ++depth;
            else if (isPunct(e.at(end), u")"))
                --depth;
            else if (depth == 0 && (isWord(e.at(end), u"from") || isWord(e.at(end), u"union")))
                break;
        }
        if (!(end == q + 1 && isPunct(e.at(q), u"*")))
            replaceItems(q, end);
    }
    return emitReplaced(e, replacements);
}

// UPDATE t SET a = x, b = y [WHERE ...]
QString translateUpdate(const Emitter& e, TranslatedStatement& st)
{
    if (!e.wordAt(2, u"set"))
        return e.emitRange(0, e.count());
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    if (targets.isEmpty())
        return e.emitRange(0, e.count());
    int end = 3;
    for (int depth = 0; end < e.count(); ++end) {
        if (isPunct(e.at(end), u"("))
            ++depth;
        else if (isPunct(e.at(end), u")"))
            --depth;
        else if (depth == 0 && (isWord(e.at(end), u"where") || isWord(e.at(end), u"from")))
            break;
    }
    std::vector<Replacement> replacements;
    for (auto [from, to] : splitItems(e, 3, end)) {
        int eq = from;
        while (eq < to && !isPunct(e.at(eq), u"="))
            ++eq;
        if (eq == from || eq + 1 >= to)
            continue; // the engine reports it
        const Target* target = findTarget(targets, e.at(eq - 1).text);
        replacements.push_back({eq + 1, to, storedValueSql(e, st, target, eq + 1, to)});
    }
    return emitReplaced(e, replacements);
}

} // namespace

namespace {

// The text of an operator token; the marks and commas a statement is full of share one text
// each instead of a text per token.
QString punctText(const QString& sql, int at, int length)
{
    static const std::array<QString, 128> single = [] {
        std::array<QString, 128> texts;
        for (char16_t c = 0; c < 128; ++c)
            texts[c] = QString(QChar(c));
        return texts;
    }();
    const char16_t c = sql[at].unicode();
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
    if (j >= sql.size() || !isDigit(sql[j]))
        return at;
    while (j < sql.size() && isDigit(sql[j]))
        ++j;
    return j;
}

} // namespace

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> tokens;
    const int n = sql.size();
    int i = 0;
    auto closing = [&](QChar open, QChar close, Token::Kind kind, bool doubled) {
        int start = ++i;
        QString text;
        while (true) {
            if (i >= n) {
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
        tokens.push_back({kind, text});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            tokens.push_back({Token::Kind::Space, u" "_s});
        } else if (c == u'\'') {
            closing(c, c, Token::Kind::String, true);
        } else if (c == u'"') {
            closing(c, c, Token::Kind::String, true); // "text" is a text, as in the old dialect
        } else if (c == u'[') {
            closing(c, u']', Token::Kind::Identifier, false);
        } else if (c == u'`') {
            closing(c, c, Token::Kind::Identifier, false);
        } else if (c == u'#') {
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
                fraction = true;
                ++j;
            }
            j = exponentEnd(sql, j);
            if (!fraction && j < n && isWordChar(sql[j])) {
                while (j < n && isWordChar(sql[j]))
                    ++j;
                tokens.push_back({Token::Kind::Word, sql.mid(start, j - start)});
            } else {
                tokens.push_back({Token::Kind::Number, sql.mid(start, j - start)});
            }
            i = j;
        } else if (isWordChar(c)) {
            int start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            tokens.push_back({Token::Kind::Word, sql.mid(start, i - start)});
        } else if (c == u'.' && i + 1 < n && isDigit(sql[i + 1]) &&
                   (tokens.empty() || (tokens.back().kind != Token::Kind::Word &&
                                       tokens.back().kind != Token::Kind::Identifier))) {
            int start = i++;
            while (i < n && isDigit(sql[i]))
                ++i;
            i = exponentEnd(sql, i);
            tokens.push_back({Token::Kind::Number, sql.mid(start, i - start)});
        } else {
            static const char16_t twoChar[][2] = {{u'<', u'>'}, {u'<', u'='}, {u'>', u'='},
                                                  {u'!', u'='}, {u'|', u'|'}, {u'=', u'='}};
            int length = 1;
            for (const auto& two : twoChar) {
                if (i + 1 < n && c == two[0] && sql[i + 1] == two[1])
                    length = 2;
            }
            tokens.push_back({Token::Kind::Punct, punctText(sql, i, length)});
            i += length;
        }
    }
    return tokens;
}

bool JetTranslator::jetColumnType(const QString& typeText, FieldType& type, int& size,
                                  bool& autoKey)
{
    QString t = typeText.trimmed();
    autoKey = false;
    int identity = t.indexOf(u"identity", 0, Qt::CaseInsensitive);
    if (identity >= 0) {
        autoKey = true;
        t = t.left(identity).trimmed();
    }
    if (t.compare(u"counter", Qt::CaseInsensitive) == 0 ||
        t.compare(u"autoincrement", Qt::CaseInsensitive) == 0)
        autoKey = true;
    if (!fieldTypeFromDeclared(t, type, size))
        return false;
    if (autoKey && type != FieldType::Integer)
        return false;
    return true;
}

namespace {

// The old dialect has no comments, so "--" and "/*" in a statement's text outside its texts and
// names are two tokens written together (a minus before a negative number, a division before a
// star). Written apart they keep their meaning; written together the engine would read the rest
// as a comment, and a statement could hide another behind it. Likewise a word written against a
// text (E'…', U&'…') would make the engine read the text with escapes the old dialect never had.
QString withoutCommentMarks(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again: same result
            continue;
        }
        if (c == u'\'' && !out.isEmpty() && (isWordChar(out.back()) || out.back() == u'&'))
            out += u' ';
        out += c;
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            continue;
        }
        if (c == u'[') {
            quote = u']';
            continue;
        }
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*'))
            out += u' ';
    }
    return out;
}

} // namespace

TranslatedStatement JetTranslator::translate(const QString& jetSql, bool withKey,
                                             Author author) const
{
    TranslatedStatement st = translateTokens(jetSql, withKey, author);
    st.sql = withoutCommentMarks(st.sql);
    st.columnDefault = withoutCommentMarks(st.columnDefault);
    for (QString& constraint : st.tableConstraints)
        constraint = withoutCommentMarks(constraint);
    return st;
}

namespace {

// A token as the old dialect writes it.
QString jetText(const Token& t)
{
    switch (t.kind) {
    case Token::Kind::String:
        return quoteString(t.text);
    case Token::Kind::Identifier:
        return u'[' + t.text + u']';
    case Token::Kind::Date:
        return u'#' + t.text + u'#';
    default:
        return t.text;
    }
}

QString jetText(const std::vector<Token>& tokens, size_t from, size_t to)
{
    QStringList out;
    for (size_t i = from; i < to; ++i)
        out << jetText(tokens[i]);
    return out.join(u' ');
}

// "UPDATE a INNER JOIN b ON c SET a.x = b.y WHERE w", as the old engine took it, written as both
// engines take it: "UPDATE a SET x = b.y FROM b WHERE (c) AND (w)". Joins may be grouped in
// parentheses and chained; every ON condition moves into the WHERE clause. Only inner joins:
// another kind is refused with a description. nullopt when the statement is no such update.
std::optional<QString> updateWithJoins(const std::vector<Token>& all)
{
    std::vector<Token> t;
    for (const Token& token : all) {
        if (token.kind != Token::Kind::Space)
            t.push_back(token);
    }
    const size_t n = t.size();
    if (n < 2 || !isWord(t[0], u"update"))
        return std::nullopt;
    size_t i = 1;
    while (i < n && isPunct(t[i], u"("))
        ++i;
    // name [AS] [alias]; returns its text and the names it is known by.
    auto tableAt = [&](size_t& k, QStringList& names) -> QString {
        if (k >= n || !isName(t[k]))
            throw DbError(u"无法识别的 UPDATE 语句：缺少表名。"_s);
        const size_t from = k++;
        names << t[from].text;
        if (k + 1 < n && isWord(t[k], u"as") && isName(t[k + 1])) {
            names << t[k + 1].text;
            k += 2;
        } else if (k < n && isName(t[k]) && !isClauseWord(t[k]) && !isWord(t[k], u"set")) {
            names << t[k].text;
            ++k;
        }
        return jetText(t, from, k);
    };
    QStringList targetNames;
    const QString target = tableAt(i, targetNames);
    auto joinAt = [&](size_t k) {
        return k < n && (isWord(t[k], u"inner") || isWord(t[k], u"join") || isWord(t[k], u"left") ||
                         isWord(t[k], u"right") || isWord(t[k], u"full") || isWord(t[k], u"cross"));
    };
    auto skipClosing = [&](size_t& k) {
        while (k < n && isPunct(t[k], u")"))
            ++k;
    };
    skipClosing(i);
    if (!joinAt(i))
        return std::nullopt;
    QStringList tables, conditions;
    while (joinAt(i)) {
        if (isWord(t[i], u"inner") && i + 1 < n && isWord(t[i + 1], u"join"))
            i += 2;
        else if (isWord(t[i], u"join"))
            i += 1;
        else
            throw DbError(u"UPDATE 语句只能用 INNER JOIN 连接别的表。"_s);
        QStringList names;
        tables << tableAt(i, names);
        if (i >= n || !isWord(t[i], u"on"))
            throw DbError(u"UPDATE 语句的 JOIN 缺少 ON 条件。"_s);
        const size_t from = ++i;
        int depth = 0;
        for (; i < n; ++i) {
            if (isPunct(t[i], u"("))
                ++depth;
            else if (isPunct(t[i], u")") && --depth < 0)
                break;
            else if (depth == 0 && (joinAt(i) || isWord(t[i], u"set")))
                break;
        }
        conditions << jetText(t, from, i);
        skipClosing(i);
    }
    if (i >= n || !isWord(t[i], u"set"))
        throw DbError(u"UPDATE 语句的 JOIN 之后缺少 SET。"_s);
    // SET items up to WHERE, each target written without the target table's name.
    QString assignments;
    size_t k = i + 1;
    int depth = 0;
    bool itemStart = true;
    for (; k < n; ++k) {
        if (depth == 0 && isWord(t[k], u"where"))
            break;
        if (itemStart && k + 2 < n && isName(t[k]) && isPunct(t[k + 1], u".") &&
            targetNames.contains(t[k].text, Qt::CaseInsensitive)) {
            k += 1; // the "." is skipped with the loop's step
            itemStart = false;
            continue;
        }
        itemStart = false;
        if (isPunct(t[k], u"("))
            ++depth;
        else if (isPunct(t[k], u")"))
            --depth;
        else if (depth == 0 && isPunct(t[k], u",")) {
            assignments += u", "_s;
            itemStart = true;
            continue;
        }
        assignments += jetText(t[k]) + u' ';
    }
    QString where = u"("_s + conditions.join(u") AND ("_s) + u')';
    if (k < n)
        where += u" AND ("_s + jetText(t, k + 1, n) + u')';
    return u"UPDATE "_s + target + u" SET "_s + assignments.trimmed() + u" FROM "_s +
           tables.join(u", "_s) + u" WHERE "_s + where;
}

} // namespace

namespace {

// What the query tool checks of an operator's statement, from its tokens.
void readChecks(const std::vector<Token>& tokens, TranslatedStatement& st)
{
    static const QString kPasswordTable = u"用户密码"_s;
    bool afterSemicolon = false;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Token::Kind::Space:
            continue;
        case Token::Kind::Word:
        case Token::Kind::Identifier:
            if (t.text.trimmed().compare(kPasswordTable, Qt::CaseInsensitive) == 0)
                st.namesPasswordTable = true;
            break;
        case Token::Kind::String:
            // A text may name it too: a quoted name, or a statement the server runs from a text.
            if (t.text.contains(kPasswordTable, Qt::CaseInsensitive))
                st.namesPasswordTable = true;
            break;
        default:
            break;
        }
        // CAST is the engines' own, and each converts differently from the old dialect's
        // functions.
        if (isWord(t, u"cast") && st.refusal.isEmpty())
            st.refusal =
                u"语句有语法错误。\nCAST 不是查询语句的函数：请用 CInt、CLng、CDbl、CStr 或 "
                u"CDate 转换类型。"_s;
        const bool semicolon = isPunct(t, u";");
        if (afterSemicolon && !semicolon)
            st.holdsMoreThanOneStatement = true;
        afterSemicolon = afterSemicolon || semicolon;
    }
}

// A WITH clause (WITH [RECURSIVE] name [(columns)] AS (...)), which the old dialect had not:
// what an operator's statement with one is refused with, empty without. It opens a query: the
// statement, a subquery, or the rows an INSERT takes. The dialect's own uses of the word (WITH
// OWNERACCESS OPTION, an index's WITH PRIMARY) and a name spelt "with" are no such clause.
QString withClauseRefusal(const std::vector<Token>& tokens)
{
    std::vector<const Token*> t;
    for (const Token& token : tokens) {
        if (token.kind != Token::Kind::Space)
            t.push_back(&token);
    }
    const bool insert = !t.empty() && isWord(*t[0], u"insert");
    static const char16_t* const notNames[] = {u"select", u"from", u"where", u"group", u"order",
                                               u"having", u"union", u"as", u"on", u"and", u"or"};
    auto cteName = [&](const Token& name) {
        if (name.kind == Token::Kind::Identifier)
            return true;
        return name.kind == Token::Kind::Word &&
               std::none_of(std::begin(notNames), std::end(notNames),
                            [&](const char16_t* w) { return isWord(name, w); });
    };
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (!isWord(*t[i], u"with") || (i > 0 && !isPunct(*t[i - 1], u"(") && !insert))
            continue;
        if (isWord(*t[i + 1], u"recursive"))
            return ReaderWithRefusal(true);
        if (cteName(*t[i + 1]) && (isWord(*t[i + 2], u"as") || isPunct(*t[i + 2], u"(")))
            return ReaderWithRefusal(false);
    }
    return QString();
}

} // namespace

TranslatedStatement JetTranslator::checksOf(const QString& jetSql)
{
    TranslatedStatement checks;
    readChecks(tokenize(jetSql), checks);
    return checks;
}

TranslatedStatement JetTranslator::translateTokens(const QString& jetSql, bool withKey,
                                                   Author author) const
{
    const bool byOperator = author == Author::Operator;
    if (byOperator && jetSql.size() > JetLimits::kStatementChars)
        throw DbError(JetStatementTooLongText(int(jetSql.size())));
    std::vector<Token> tokens = tokenize(jetSql);
    if (byOperator || m_backend.isReader()) {
        if (const QString refusal = withClauseRefusal(tokens); !refusal.isEmpty())
            throw DbError(refusal, QString(), jetSql);
    }
    TranslatedStatement checks;
    readChecks(tokens, checks);
    // Read once with the old grammar: an operator's statement past a bound is refused here,
    // before any translation; a statement read whole goes on with the old engine's precedence
    // made explicit.
    JetParser parser(tokens);
    if (parser.parse(byOperator))
        tokens = parser.withOldPrecedence();
    TranslatedStatement st = translateParsed(std::move(tokens), withKey);
    st.namesPasswordTable = checks.namesPasswordTable;
    st.holdsMoreThanOneStatement = checks.holdsMoreThanOneStatement;
    st.refusal = checks.refusal;
    return st;
}

namespace {

// DISTINCTROW of a SELECT inside the statement (a derived table, a subquery, a later part of a
// UNION, the rows of an INSERT): dropped where the SELECT reads one table, whose rows are each
// their own; read as DISTINCT over a join.
void readNestedDistinctRow(std::vector<Token>& tokens)
{
    std::vector<int> sig;
    for (int i = 0; i < int(tokens.size()); ++i) {
        if (tokens[size_t(i)].kind != Token::Kind::Space)
            sig.push_back(i);
    }
    auto tok = [&](int s) -> Token& { return tokens[size_t(sig[size_t(s)])]; };
    const int n = int(sig.size());
    for (int s = 1; s + 1 < n; ++s) {
        if (!isWord(tok(s), u"select") || !isWord(tok(s + 1), u"distinctrow"))
            continue;
        // The SELECT's FROM and what follows its first table.
        int fromAt = -1, end = n;
        for (int i = s + 2, depth = 0; i < n && end == n; ++i) {
            if (isPunct(tok(i), u"("))
                ++depth;
            else if (isPunct(tok(i), u")") && --depth < 0)
                end = i;
            else if (depth == 0 && isWord(tok(i), u"union"))
                end = i;
            else if (depth == 0 && fromAt < 0 && isWord(tok(i), u"from"))
                fromAt = i;
        }
        bool oneTable = false;
        if (fromAt >= 0 && fromAt + 1 < end && isName(tok(fromAt + 1))) {
            int q = fromAt + 2;
            if (q + 1 < end && isWord(tok(q), u"as") && isName(tok(q + 1)))
                q += 2;
            else if (q < end && isName(tok(q)) && !isClauseWord(tok(q)))
                ++q;
            oneTable = q >= end || isWord(tok(q), u"where") || isWord(tok(q), u"group") ||
                       isWord(tok(q), u"having") || isWord(tok(q), u"order");
        }
        Token& word = tok(s + 1);
        if (oneTable) {
            word.kind = Token::Kind::Space;
            word.text = u" "_s;
        } else {
            word.text = u"DISTINCT"_s;
        }
    }
}

} // namespace

TranslatedStatement JetTranslator::translateParsed(std::vector<Token> tokens, bool withKey) const
{
    readNestedDistinctRow(tokens);
    if (const std::optional<QString> rewritten = updateWithJoins(tokens))
        return translateTokens(*rewritten, withKey);
    Emitter e(m_backend, std::move(tokens));
    if (e.count() == 0)
        throw DbError(u"空的语句。"_s);
    const bool ddl = e.wordAt(0, u"create") || e.wordAt(0, u"alter") || e.wordAt(0, u"drop");
    if (!ddl) {
        e.findScope();
        e.typeTree();
        e.findOperations();
        e.findWraps();
        if (e.wordAt(0, u"select"))
            e.findHeadings();
        checkGroupedSelects(e);
    }
    if (e.wordAt(0, u"select"))
        return translateSelect(e, withKey, 0, e.count());
    if (e.wordAt(0, u"transform"))
        return translateCrosstab(e);
    if (e.wordAt(0, u"create") && e.wordAt(1, u"table"))
        return translateCreateTable(e);
    if (e.wordAt(0, u"alter") && e.wordAt(1, u"table"))
        return translateAlterTable(e);

    TranslatedStatement st;
    int from = 0;
    if (e.wordAt(0, u"insert")) {
        st.kind = TranslatedStatement::Kind::Insert;
        const int tableAt = e.wordAt(1, u"into") ? 2 : 1;
        st.table = e.resolvedTable(e.nameAt(tableAt));
        st.sql = translateInsert(e, st, tableAt);
        return st;
    } else if (e.wordAt(0, u"update")) {
        st.kind = TranslatedStatement::Kind::Update;
        st.table = e.resolvedTable(e.nameAt(1));
        st.sql = translateUpdate(e, st);
        return st;
    } else if (e.wordAt(0, u"delete")) {
        st.kind = TranslatedStatement::Kind::Delete;
        // The old dialect allowed "DELETE * FROM t".
        if (e.count() > 1 && isPunct(e.at(1), u"*")) {
            st.table = e.nameAt(3);
            st.sql = u"DELETE "_s + e.emitRange(2, e.count());
            return st;
        }
        st.table = e.resolvedTable(e.nameAt(e.wordAt(1, u"from") ? 2 : 1));
    } else if (e.wordAt(0, u"create") || e.wordAt(0, u"drop") || e.wordAt(0, u"alter")) {
        st.kind = TranslatedStatement::Kind::OtherDdl;
    }
    st.sql = e.emitRange(from, e.count());
    return st;
}

namespace {

// The values of a PIVOT expression as literals of the statement and as column names.
class PivotValues : public ResultSink
{
public:
    QStringList literals;
    QStringList names;
    void setColumns(const QStringList&, const QStringList&) override {}
    void beginRow() override {}
    // The groups without a value have a column of their own, first.
    void putNull() override { add(u"NULL"_s, u"<>"_s); }
    void putInteger(qint64 value) override { add(QString::number(value), QString::number(value)); }
    void putDouble(double value) override { add(formatNumber(value), formatNumber(value)); }
    void putText(const char* utf8, int length) override
    {
        // Every character takes at least one byte.
        if (length > 4 * kReaderHeadingChars)
            throw DbError(ReaderShapeRefusal({QString::fromUtf8(utf8, 4 * kReaderHeadingChars)}));
        const QString text = QString::fromUtf8(utf8, length);
        add(quoteString(text), text);
    }
    void putBlob(const void*, int) override {}

private:
    // Each value heads a column of its own: as many and as long as the old engine's columns,
    // found as the values come, before the rest are read.
    void add(const QString& literal, const QString& name)
    {
        if (names.size() >= kReaderColumns)
            throw DbError(ReaderColumnsRefusal(-1));
        if (const QString refusal = ReaderShapeRefusal({name}); !refusal.isEmpty())
            throw DbError(refusal);
        literals << literal;
        names << name;
    }
};

} // namespace

void JetTranslator::readPivotValues(TranslatedStatement& st, const QString& jetSql) const
{
    PivotValues values;
    try {
        m_backend.query(st.pivotValuesSql, {}, values);
    } catch (const DbError& error) {
        // The statement the operator wrote, not the reading the translation made of it.
        throw error.withStatement(jetSql);
    }
    st.sql = crosstabSql(m_backend, st.crosstabParts, values.literals, values.names);
}

QDateTime dateLiteralValue(const QString& literal)
{
    std::optional<QDateTime> dt = parseDateLiteralText(literal);
    if (!dt)
        throw DbError(u"无法识别的日期：#"_s + literal + u"#"_s);
    return *dt;
}

QString canonicalDateLiteral(const QString& literal)
{
    return canonicalDateTime(dateLiteralValue(literal));
}

} // namespace db
