#include "PgReaderCalls.h"

#include "Backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// The server's functions an operator may call: they compute from their arguments and touch
// nothing else (no session state, no locks, no files, no other sessions, no statement of their
// own).
const QSet<QString>& engineFunctions()
{
    static const QSet<QString> names = {
        // text
        u"ascii"_s, u"bit_length"_s, u"btrim"_s, u"char_length"_s, u"character_length"_s, u"chr"_s,
        u"concat"_s, u"concat_ws"_s, u"format"_s, u"initcap"_s, u"left"_s, u"length"_s,
        u"like_escape"_s, u"lower"_s, u"lpad"_s, u"ltrim"_s, u"md5"_s, u"octet_length"_s,
        u"overlay"_s, u"position"_s, u"quote_ident"_s, u"quote_literal"_s, u"quote_nullable"_s,
        u"regexp_count"_s, u"regexp_instr"_s, u"regexp_like"_s, u"regexp_match"_s,
        u"regexp_matches"_s, u"regexp_replace"_s, u"regexp_split_to_array"_s,
        u"regexp_split_to_table"_s, u"regexp_substr"_s, u"repeat"_s, u"replace"_s, u"reverse"_s,
        u"right"_s, u"rpad"_s, u"rtrim"_s, u"similar_to_escape"_s, u"split_part"_s,
        u"starts_with"_s, u"string_to_array"_s, u"string_to_table"_s, u"strpos"_s, u"substr"_s,
        u"substring"_s, u"to_hex"_s, u"translate"_s, u"trim"_s, u"upper"_s, u"array_to_string"_s,
        u"encode"_s, u"decode"_s, u"textlen"_s, u"textcat"_s,
        // numbers
        u"abs"_s, u"cbrt"_s, u"ceil"_s, u"ceiling"_s, u"degrees"_s, u"div"_s, u"exp"_s,
        u"factorial"_s, u"floor"_s, u"gcd"_s, u"lcm"_s, u"ln"_s, u"log"_s, u"log10"_s,
        u"min_scale"_s, u"mod"_s, u"pi"_s, u"pow"_s, u"power"_s, u"radians"_s, u"random"_s,
        u"round"_s, u"scale"_s, u"sign"_s, u"sqrt"_s, u"trim_scale"_s, u"trunc"_s,
        u"width_bucket"_s, u"acos"_s, u"acosd"_s, u"acosh"_s, u"asin"_s, u"asind"_s, u"asinh"_s,
        u"atan"_s, u"atand"_s, u"atan2"_s, u"atan2d"_s, u"atanh"_s, u"cos"_s, u"cosd"_s, u"cosh"_s,
        u"cot"_s, u"cotd"_s, u"sin"_s, u"sind"_s, u"sinh"_s, u"tan"_s, u"tand"_s, u"tanh"_s,
        u"to_char"_s, u"to_number"_s, u"int2"_s, u"int4"_s, u"int8"_s, u"float4"_s, u"float8"_s,
        // dates and times
        u"age"_s, u"clock_timestamp"_s, u"date"_s, u"date_bin"_s, u"date_part"_s, u"date_trunc"_s,
        u"extract"_s, u"isfinite"_s, u"justify_days"_s, u"justify_hours"_s, u"justify_interval"_s,
        u"make_date"_s, u"make_interval"_s, u"make_time"_s, u"make_timestamp"_s,
        u"make_timestamptz"_s, u"now"_s, u"statement_timestamp"_s, u"timeofday"_s, u"timezone"_s,
        u"to_date"_s, u"to_timestamp"_s, u"transaction_timestamp"_s, u"overlaps"_s,
        // conditions, arrays, generated rows
        u"coalesce"_s, u"nullif"_s, u"greatest"_s, u"least"_s, u"array_length"_s, u"array_lower"_s,
        u"array_upper"_s, u"array_position"_s, u"array_positions"_s, u"array_append"_s,
        u"array_prepend"_s, u"array_cat"_s, u"array_remove"_s, u"array_replace"_s, u"array_dims"_s,
        u"array_ndims"_s, u"cardinality"_s, u"generate_series"_s, u"generate_subscripts"_s,
        u"unnest"_s,
        // aggregates
        u"avg"_s, u"count"_s, u"sum"_s, u"max"_s, u"min"_s, u"string_agg"_s, u"array_agg"_s,
        u"bool_and"_s, u"bool_or"_s, u"every"_s, u"bit_and"_s, u"bit_or"_s, u"bit_xor"_s,
        u"stddev"_s, u"stddev_pop"_s, u"stddev_samp"_s, u"variance"_s, u"var_pop"_s, u"var_samp"_s,
        u"corr"_s, u"covar_pop"_s, u"covar_samp"_s, u"regr_avgx"_s, u"regr_avgy"_s, u"regr_count"_s,
        u"regr_intercept"_s, u"regr_r2"_s, u"regr_slope"_s, u"regr_sxx"_s, u"regr_sxy"_s,
        u"regr_syy"_s, u"mode"_s, u"percentile_cont"_s, u"percentile_disc"_s,
        // windows
        u"row_number"_s, u"rank"_s, u"dense_rank"_s, u"percent_rank"_s, u"cume_dist"_s, u"ntile"_s,
        u"lag"_s, u"lead"_s, u"first_value"_s, u"last_value"_s, u"nth_value"_s};
    return names;
}

// What a statement or a plan writes before a parenthesis that is no call of a function: SQL
// syntax, and the types of casts with their modifiers ("::character varying(10)",
// "numeric(10,2)").
const QSet<QString>& syntaxWords()
{
    static const QSet<QString> words = {
        u"coalesce"_s, u"nullif"_s, u"greatest"_s, u"least"_s, u"row"_s, u"array"_s, u"exists"_s,
        u"extract"_s, u"overlay"_s, u"position"_s, u"substring"_s, u"trim"_s, u"normalize"_s,
        u"operator"_s, u"grouping"_s, u"cast"_s, u"from"_s, u"any"_s, u"all"_s, u"some"_s,
        u"current_time"_s, u"current_timestamp"_s, u"localtime"_s, u"localtimestamp"_s,
        u"varying"_s, u"numeric"_s, u"decimal"_s, u"character"_s, u"char"_s, u"varchar"_s,
        u"bpchar"_s, u"timestamp"_s, u"timestamptz"_s, u"time"_s, u"timetz"_s, u"interval"_s,
        u"bit"_s, u"varbit"_s, u"float"_s, u"text"_s, u"citext"_s,
        // keywords a statement may write before a parenthesis
        u"select"_s, u"distinct"_s, u"where"_s, u"and"_s, u"or"_s, u"not"_s, u"in"_s, u"is"_s,
        u"between"_s, u"like"_s, u"ilike"_s, u"similar"_s, u"escape"_s, u"join"_s, u"inner"_s,
        u"left"_s, u"right"_s, u"full"_s, u"outer"_s, u"cross"_s, u"natural"_s, u"lateral"_s,
        u"on"_s, u"using"_s, u"group"_s, u"by"_s, u"having"_s, u"order"_s, u"asc"_s, u"desc"_s,
        u"nulls"_s, u"first"_s, u"last"_s, u"limit"_s, u"offset"_s, u"fetch"_s, u"next"_s,
        u"rows"_s, u"only"_s, u"ties"_s, u"union"_s, u"except"_s, u"intersect"_s, u"with"_s,
        u"recursive"_s, u"values"_s, u"case"_s, u"when"_s, u"then"_s, u"else"_s, u"end"_s,
        u"over"_s, u"partition"_s, u"range"_s, u"groups"_s, u"preceding"_s, u"following"_s,
        u"unbounded"_s, u"current"_s, u"filter"_s, u"within"_s, u"collate"_s, u"at"_s, u"zone"_s,
        u"as"_s, u"rollup"_s, u"cube"_s, u"sets"_s, u"leading"_s, u"trailing"_s, u"both"_s,
        u"for"_s, u"null"_s, u"true"_s, u"false"_s};
    return words;
}

// The functions that run a statement given as a text. They are stable, so the server may run
// them while it plans the statement (estimating a condition), before the plan can be read.
const QSet<QString>& statementRunners()
{
    static const QSet<QString> names = {u"query_to_xml"_s, u"query_to_xmlschema"_s,
                                        u"query_to_xml_and_xmlschema"_s, u"cursor_to_xml"_s,
                                        u"cursor_to_xmlschema"_s};
    return names;
}

// The engine's functions an operator may not write: they make a value of any size from small
// ones, or search a text without seeing a cancel (the trims of a set of characters too). The program's own functions (String, Space,
// InStr, Replace, "&") do the same bounded; the server may show these inside them in a plan.
const QSet<QString>& unboundedFunctions()
{
    static const QSet<QString> names = {
        u"repeat"_s, u"lpad"_s, u"rpad"_s, u"overlay"_s, u"concat"_s, u"concat_ws"_s, u"format"_s,
        u"textcat"_s, u"quote_ident"_s, u"quote_literal"_s, u"quote_nullable"_s, u"encode"_s,
        u"regexp_replace"_s, u"array_to_string"_s, u"array_append"_s, u"array_prepend"_s,
        u"array_cat"_s, u"array_fill"_s, u"string_agg"_s, u"array_agg"_s, u"xmlagg"_s,
        u"json_agg"_s, u"jsonb_agg"_s, u"json_object_agg"_s, u"jsonb_object_agg"_s, u"strpos"_s,
        u"position"_s, u"replace"_s, u"split_part"_s, u"string_to_array"_s, u"string_to_table"_s,
        u"translate"_s, u"btrim"_s, u"ltrim"_s, u"rtrim"_s,
        // the program's look at a statement's plan, which only the program calls
        u"mv_plan"_s};
    return names;
}

// The program's own functions that share a name with one of those, called in its schema.
const QSet<QString>& ownOfTheSameName()
{
    static const QSet<QString> names = {u"format"_s, u"ltrim"_s, u"rtrim"_s};
    return names;
}

const QString kOwnSchema = u"mervanta"_s;
const QString kEngineSchema = u"pg_catalog"_s;

// The plan's entries that hold names (of tables, aliases, nodes), not expressions.
const QSet<QString>& nameKeys()
{
    static const QSet<QString> keys = {
        u"Node Type"_s,  u"Relation Name"_s, u"Alias"_s,
        u"Schema"_s,     u"Function Name"_s, u"CTE Name"_s,
        u"Index Name"_s, u"Subplan Name"_s,  u"Parent Relationship"_s};
    return keys;
}

// A piece of a statement or expression as the server's lexer reads it.
struct Lexeme
{
    enum class Kind { Name, Dot, Open, Other } kind = Kind::Other;
    QString text; // a name, unquoted
    qsizetype from = 0;
    qsizetype to = 0;
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() > 0x7f;
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'$';
}

// Splits a text as the server does (standard_conforming_strings on): texts, escape texts,
// dollar-quoted texts and comments skipped; quoted names unquoted. A name in unicode escapes
// (U&"...") cannot be read by its letters: it comes as the name "u&".
std::vector<Lexeme> lex(const QString& s)
{
    std::vector<Lexeme> out;
    const qsizetype n = s.size();
    auto endOfQuoted = [&s, n](qsizetype at, QChar quote, bool escapes) {
        qsizetype j = at + 1;
        while (j < n) {
            if (escapes && s[j] == u'\\') {
                j += 2;
                continue;
            }
            if (s[j] == quote) {
                if (j + 1 < n && s[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    auto push = [&out](Lexeme::Kind kind, qsizetype from, qsizetype to, QString text = {}) {
        out.push_back({kind, std::move(text), from, to});
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int depth = 0;
            while (i < n) {
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
        } else if (c == u'\'') {
            const qsizetype end = endOfQuoted(i, c, false);
            push(Lexeme::Kind::Other, i, end);
            i = end;
        } else if (c == u'"') {
            const qsizetype end = endOfQuoted(i, c, false);
            QString name = s.mid(i + 1, qMax<qsizetype>(0, end - i - 2));
            push(Lexeme::Kind::Name, i, end, name.replace(u"\"\""_s, u"\""_s));
            i = end;
        } else if (c == u'$') {
            qsizetype j = i + 1;
            if (j < n && s[j].isDigit()) {
                while (j < n && s[j].isDigit())
                    ++j;
                push(Lexeme::Kind::Other, i, j);
                i = j;
                continue;
            }
            while (j < n && isNamePart(s[j]) && s[j] != u'$')
                ++j;
            if (j < n && s[j] == u'$') {
                const QString tag = s.mid(i, j - i + 1);
                const qsizetype close = s.indexOf(tag, j + 1);
                const qsizetype end = close < 0 ? n : close + tag.size();
                push(Lexeme::Kind::Other, i, end);
                i = end;
            } else {
                push(Lexeme::Kind::Other, i, i + 1);
                ++i;
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.' || s[j] == u'_'))
                ++j;
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            push(Lexeme::Kind::Other, i, j);
            i = j;
        } else if (isNameStart(c)) {
            qsizetype j = i;
            while (j < n && isNamePart(s[j]))
                ++j;
            const QString word = s.mid(i, j - i);
            const QString lower = word.toLower();
            if (j < n && s[j] == u'\'' &&
                (lower == u"e"_s || lower == u"b"_s || lower == u"x"_s || lower == u"n"_s)) {
                const qsizetype end = endOfQuoted(j, u'\'', lower == u"e"_s);
                push(Lexeme::Kind::Other, i, end);
                i = end;
            } else if (lower == u"u"_s && j + 1 < n && s[j] == u'&' &&
                       (s[j + 1] == u'"' || s[j + 1] == u'\'')) {
                const qsizetype end = endOfQuoted(j + 1, s[j + 1], false);
                if (s[j + 1] == u'"')
                    push(Lexeme::Kind::Name, i, end, u"u&"_s);
                else
                    push(Lexeme::Kind::Other, i, end);
                i = end;
            } else {
                push(Lexeme::Kind::Name, i, j, word);
                i = j;
            }
        } else {
            push(c == u'.'   ? Lexeme::Kind::Dot
                 : c == u'(' ? Lexeme::Kind::Open
                             : Lexeme::Kind::Other,
                 i, i + 1);
            ++i;
        }
    }
    return out;
}

} // namespace

struct PgReaderCalls::Finding
{
    QString function; // a function an operator may not call
    QString refusal;  // the refusal's text, of whatever was found first
};

PgReaderCalls::PgReaderCalls(QSet<QString> ownFunctions, QSet<QString> serverFunctions,
                             QString tablesSchema)
    : m_own(std::move(ownFunctions)), m_server(std::move(serverFunctions)),
      m_tables(std::move(tablesSchema))
{
}

QStringList PgReaderCalls::callsIn(const QString& expression)
{
    QStringList calls;
    QString chain;
    bool dotted = false; // a dot follows the chain's last name
    qsizetype chainEnd = -1;
    for (const Lexeme& l : lex(expression)) {
        switch (l.kind) {
        case Lexeme::Kind::Name:
            chain = dotted && !chain.isEmpty() ? chain + u'.' + l.text : l.text;
            dotted = false;
            chainEnd = l.to;
            continue;
        case Lexeme::Kind::Dot:
            if (!chain.isEmpty() && !dotted) {
                dotted = true;
                continue;
            }
            break;
        case Lexeme::Kind::Open:
            // The plan writes a call with its parenthesis right after the name; keywords
            // ("ANY (", "OVER (") with a blank between.
            if (!chain.isEmpty() && !dotted && l.from == chainEnd)
                calls << chain.toLower();
            break;
        case Lexeme::Kind::Other:
            break;
        }
        chain.clear();
        dotted = false;
    }
    return calls;
}

QString PgReaderCalls::refusedInStatement(const QString& sql) const
{
    if (const QString runner = runsStatementText(sql); !runner.isEmpty())
        return runner.toLower();
    const std::vector<Lexeme> lexemes = lex(sql);
    QString chain;
    bool dotted = false;
    bool afterAs = false; // the chain names an alias, whose column list may follow
    for (size_t i = 0; i < lexemes.size(); ++i) {
        const Lexeme& l = lexemes[i];
        if (l.kind == Lexeme::Kind::Name) {
            if (!(dotted && !chain.isEmpty())) {
                afterAs = i > 0 && lexemes[i - 1].kind == Lexeme::Kind::Name &&
                          lexemes[i - 1].text.compare(u"as"_s, Qt::CaseInsensitive) == 0;
                chain = l.text;
            } else {
                chain += u'.' + l.text;
            }
            dotted = false;
            continue;
        }
        if (l.kind == Lexeme::Kind::Dot && !chain.isEmpty() && !dotted) {
            dotted = true;
            continue;
        }
        // A call however it is spaced; a name in quotes is read in any letter case, and named
        // as the plan names it.
        if (l.kind == Lexeme::Kind::Open && !chain.isEmpty() && !dotted && !afterAs) {
            const QString call = chain.toLower();
            // A name the server does not know is no function it could run: it says so itself.
            if (!writable(call) || (!allowed(call) && known(call)))
                return call.startsWith(kEngineSchema + u'.') ? call.mid(kEngineSchema.size() + 1)
                                                             : call;
        }
        chain.clear();
        dotted = false;
    }
    return QString();
}

QString PgReaderCalls::runsStatementText(const QString& sql)
{
    for (const Lexeme& l : lex(sql)) {
        if (l.kind != Lexeme::Kind::Name)
            continue;
        const QString name = l.text.toLower();
        if (statementRunners().contains(name) || name == u"u&"_s)
            return l.text;
    }
    return QString();
}

QString PgReaderCalls::relationRefusal(const QString& relation)
{
    return u"只能查询程序的数据表，不能读取 "_s + relation + u'。';
}

QString PgReaderCalls::catalogueNamedIn(const QString& sql)
{
    const std::vector<Lexeme> lexemes = lex(sql);
    for (size_t i = 0; i < lexemes.size(); ++i) {
        const Lexeme& l = lexemes[i];
        const bool qualifies = i > 0 && lexemes[i - 1].kind == Lexeme::Kind::Dot;
        if (l.kind != Lexeme::Kind::Name || qualifies)
            continue;
        const QString name = l.text.toLower();
        const bool schema = i + 2 < lexemes.size() && lexemes[i + 1].kind == Lexeme::Kind::Dot &&
                            lexemes[i + 2].kind == Lexeme::Kind::Name;
        if (schema &&
            (name == kEngineSchema || name == u"information_schema" || name == u"pg_toast")) {
            const bool call = i + 3 < lexemes.size() && lexemes[i + 3].kind == Lexeme::Kind::Open &&
                              lexemes[i + 3].from == lexemes[i + 2].to;
            if (!call)
                return name == kEngineSchema ? lexemes[i + 2].text
                                             : l.text + u'.' + lexemes[i + 2].text;
            continue;
        }
        const bool call = i + 1 < lexemes.size() && lexemes[i + 1].kind == Lexeme::Kind::Open;
        if (name.startsWith(u"pg_"_s) && !call)
            return l.text;
    }
    return QString();
}

bool PgReaderCalls::allowed(const QString& call) const
{
    const qsizetype dot = call.lastIndexOf(u'.');
    const QString name = call.mid(dot + 1);
    if (name == u"mv_plan")
        return false;
    if (dot < 0)
        return engineFunctions().contains(name) || syntaxWords().contains(name) ||
               m_own.contains(name);
    const QString schema = call.left(dot);
    if (schema == kOwnSchema)
        return true;
    return schema == kEngineSchema && engineFunctions().contains(name);
}

bool PgReaderCalls::writable(const QString& call) const
{
    const qsizetype dot = call.lastIndexOf(u'.');
    const QString name = call.mid(dot + 1);
    if (!unboundedFunctions().contains(name))
        return true;
    return dot >= 0 && call.left(dot) == kOwnSchema && ownOfTheSameName().contains(name);
}

bool PgReaderCalls::known(const QString& call) const
{
    const QString name = call.mid(call.lastIndexOf(u'.') + 1);
    return m_server.isEmpty() || m_server.contains(name) || m_own.contains(name);
}

QString PgReaderCalls::patternRefusalIn(const QString& expression)
{
    const qsizetype n = expression.size();
    auto skipQuoted = [&expression, n](qsizetype at) {
        const QChar quote = expression[at];
        qsizetype j = at + 1;
        while (j < n) {
            if (expression[j] == quote) {
                if (j + 1 < n && expression[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    const QString expressionRefusal =
        u"LIKE 的模式只能是写在语句中的文字（最多 %1 个字符），不能是字段或表达式。"_s.arg(
            kPatternChars);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = expression[i];
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(i);
            continue;
        }
        // The operators of LIKE and ILIKE (~~, ~~*, !~~, !~~*), written bare or as
        // OPERATOR(schema.~~).
        if (c != u'~' || i + 1 >= n || expression[i + 1] != u'~') {
            ++i;
            continue;
        }
        qsizetype j = i + 2;
        if (j < n && expression[j] == u'*')
            ++j;
        if (j < n && expression[j] == u')')
            ++j;
        while (j < n && expression[j].isSpace())
            ++j;
        for (const QString& quantifier : {u"ANY ("_s, u"ALL ("_s}) {
            if (QStringView(expression).mid(j).startsWith(quantifier))
                j += quantifier.size();
        }
        if (j >= n || expression[j] != u'\'')
            return expressionRefusal;
        const qsizetype end = skipQuoted(j);
        const qsizetype chars = QStringView(expression).mid(j + 1, end - j - 2).size() -
                                expression.mid(j + 1, end - j - 2).count(u"''"_s);
        if (chars > kPatternChars)
            return u"LIKE 的模式太长：最多 %1 个字符。"_s.arg(kPatternChars);
        i = end;
    }
    return QString();
}

void PgReaderCalls::check(const QJsonValue& value, const QString& key, Finding* found) const
{
    if (!found->refusal.isEmpty())
        return;
    auto refuseCall = [found](const QString& call) {
        found->function =
            call.startsWith(kEngineSchema + u'.') ? call.mid(kEngineSchema.size() + 1) : call;
        found->refusal = ReaderFunctionRefusal(found->function);
    };
    if (value.isString()) {
        if (nameKeys().contains(key))
            return;
        const QString expression = value.toString();
        for (const QString& call : callsIn(expression)) {
            if (!allowed(call)) {
                refuseCall(call);
                return;
            }
        }
        found->refusal = patternRefusalIn(expression);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            check(item, key, found);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QString schema = object.value(u"Schema"_s).toString();
        if (object.contains(u"Function Name"_s)) {
            const QString name = object.value(u"Function Name"_s).toString().toLower();
            const QString call = schema.isEmpty() ? name : schema.toLower() + u'.' + name;
            if (!allowed(call)) {
                refuseCall(call);
                return;
            }
        }
        // The engine's catalogue and whatever else lies outside the program's tables.
        if (object.contains(u"Relation Name"_s) && !m_tables.isEmpty() && schema != m_tables) {
            found->refusal = relationRefusal(object.value(u"Relation Name"_s).toString());
            return;
        }
        for (auto it = object.begin(); it != object.end(); ++it)
            check(it.value(), it.key(), found);
    }
}

PgReaderCalls::Finding PgReaderCalls::walk(const QByteArray& planJson) const
{
    Finding found;
    QJsonParseError error;
    const QJsonDocument plan = QJsonDocument::fromJson(planJson, &error);
    if (error.error != QJsonParseError::NoError || plan.isNull()) {
        found.function = u"EXPLAIN"_s;
        found.refusal = ReaderFunctionRefusal(found.function);
        return found;
    }
    check(plan.isArray() ? QJsonValue(plan.array()) : QJsonValue(plan.object()), QString(), &found);
    return found;
}

QString PgReaderCalls::refusedIn(const QByteArray& planJson) const
{
    return walk(planJson).function;
}

QString PgReaderCalls::refusalIn(const QByteArray& planJson) const
{
    return walk(planJson).refusal;
}

} // namespace db
