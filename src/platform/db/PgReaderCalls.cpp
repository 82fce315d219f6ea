#include "PgReaderCalls.h"

#include "Backend.h"
#include "PgQueryTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <functional>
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

// --- the statement as the server parsed it

// The engine's functions of these names whose arguments and result are of the types an
// operator's values have: each computes from its arguments in time linear in them, looks at
// nothing else, and makes a value no larger than they are (or of a few characters).
const char* const kLinearFunctions[] = {
    // text
    "ascii", "bit_length", "char_length", "character_length", "chr", "initcap", "left", "length",
    "lower", "md5", "octet_length", "right", "reverse", "starts_with", "substr", "substring",
    "upper", "btrim", "ltrim", "rtrim", "to_hex",
    // numbers
    "abs", "cbrt", "ceil", "ceiling", "degrees", "div", "exp", "floor", "gcd", "lcm", "ln", "log",
    "log10", "min_scale", "mod", "pi", "pow", "power", "radians", "random", "round", "scale",
    "sign", "sqrt", "trim_scale", "trunc", "width_bucket", "acos", "acosd", "acosh", "asin",
    "asind", "asinh", "atan", "atand", "atan2", "atan2d", "atanh", "cos", "cosd", "cosh", "cot",
    "cotd", "sin", "sind", "sinh", "tan", "tand", "tanh",
    // conversions between those types (a cast)
    "int2", "int4", "int8", "float4", "float8", "numeric", "text", "varchar", "bool", "date",
    "time", "timetz", "timestamp", "timestamptz", "interval",
    // dates and times
    "age", "clock_timestamp", "date_bin", "date_part", "date_trunc", "extract", "isfinite",
    "justify_days", "justify_hours", "justify_interval", "make_date", "make_interval", "make_time",
    "make_timestamp", "make_timestamptz", "now", "statement_timestamp", "timeofday", "timezone",
    "transaction_timestamp",
    // generated rows, aggregates and windows
    "generate_series", "avg", "count", "sum", "max", "min", "bool_and", "bool_or", "every",
    "stddev", "stddev_pop", "stddev_samp", "variance", "var_pop", "var_samp", "corr", "covar_pop",
    "covar_samp", "regr_avgx", "regr_avgy", "regr_count", "regr_intercept", "regr_r2",
    "regr_slope", "regr_sxx", "regr_sxy", "regr_syy", "mode", "percentile_cont",
    "percentile_disc", "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile",
    "lag", "lead", "first_value", "last_value", "nth_value"};
// Of those, the forms whose second argument is a text: a regular expression (substring), a set
// of characters cut at each place (btrim, ltrim, rtrim).
const char* const kSecondTextForms = "substring,btrim,ltrim,rtrim";
// The text type of the program's schema: its comparisons, conversions and aggregates.
const char* const kCitextFunctions[] = {
    "citext",         "citext_cmp",         "citext_eq",          "citext_ne",
    "citext_lt",      "citext_le",          "citext_gt",          "citext_ge",
    "citext_hash",    "citext_larger",      "citext_smaller",     "citext_pattern_cmp",
    "citext_pattern_lt", "citext_pattern_le", "citext_pattern_gt", "citext_pattern_ge",
    "min",            "max"};
// The functions whose second argument is a pattern: its cost grows with its length times the
// text's, and the engine matches it without a look at a cancel.
struct PatternFunction
{
    const char* name;
    PgIdentities::Pattern kind;
};
constexpr PgIdentities::Pattern kLike = PgIdentities::Pattern::Like;
constexpr PgIdentities::Pattern kExpression = PgIdentities::Pattern::Expression;
constexpr PgIdentities::Pattern kFormat = PgIdentities::Pattern::Format;
constexpr PatternFunction kPatternFunctions[] = {
    {"textlike", kLike},           {"textnlike", kLike},          {"texticlike", kLike},
    {"texticnlike", kLike},        {"bpcharlike", kLike},         {"bpcharnlike", kLike},
    {"bpchariclike", kLike},       {"bpcharicnlike", kLike},      {"like", kLike},
    {"notlike", kLike},            {"textregexeq", kExpression},  {"textregexne", kExpression},
    {"texticregexeq", kExpression}, {"texticregexne", kExpression},
    {"bpcharregexeq", kExpression}, {"bpcharregexne", kExpression},
    {"bpcharicregexeq", kExpression}, {"bpcharicregexne", kExpression},
    {"to_char", kFormat},          {"to_date", kFormat},          {"to_timestamp", kFormat},
    {"to_number", kFormat},
};
// The operators of those types that compare or compute in time linear in their operands, with a
// result of a few bytes.
const char* const kLinearOperators = "=,<>,<,<=,>,>=,+,-,*,/,%,^,@,|/,||/,&,|,#,<<,>>";
// The types an operator's values may have (besides the program's text type): Yes/No, bytes,
// numbers, texts, a literal not yet typed, dates and times, a row of values.
const char* const kValueTypes = "16,17,20,21,23,25,700,701,705,1042,1043,1082,1083,1114,1184,1186,"
                                "1266,1700,2249";
// What a declaration names where its call has one of those types.
const char* const kPolymorphicTypes = "2276,2283,5077";
// The types of the server's catalogue (names, numbers and references of its objects).
const char* const kCatalogueTypes = "^_?(reg[a-z]*|name|oid|oidvector|int2vector|tid|xid|xid8|cid|"
                                   "aclitem|pg_[a-z_]*|txid_snapshot)$";

// The program's functions that make a text of up to a value's bound from a count or by
// replacing (see PgIdentities::makers).
const char* const kMakers[] = {"string", "space", "mv_replace"};

QString quotedList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << u'\'' + item + u'\'';
    return u"ARRAY["_s + quoted.join(u',') + u"]::text[]"_s;
}

template <size_t N> QStringList namesOf(const char* const (&names)[N])
{
    QStringList out;
    for (const char* name : names)
        out << QString::fromLatin1(name);
    return out;
}

// The parse tree's nodes an operator's statement may hold: the parts of a query and the
// expressions that compute from values (an array constructor only as a list of IN).
const QSet<QByteArray>& treeNodes()
{
    static const QSet<QByteArray> nodes = {
        "QUERY",         "RANGETBLENTRY",    "ALIAS",           "FROMEXPR",
        "JOINEXPR",      "RANGETBLREF",      "TARGETENTRY",     "VAR",
        "CONST",         "FUNCEXPR",         "NAMEDARGEXPR",    "OPEXPR",
        "DISTINCTEXPR",  "NULLIFEXPR",       "SCALARARRAYOPEXPR", "BOOLEXPR",
        "SUBLINK",       "CASEEXPR",         "CASEWHEN",        "CASETESTEXPR",
        "COALESCEEXPR",  "MINMAXEXPR",       "NULLTEST",        "BOOLEANTEST",
        "RELABELTYPE",   "COERCEVIAIO",      "AGGREF",          "WINDOWFUNC",
        "WINDOWCLAUSE",  "SORTGROUPCLAUSE",  "SETOPERATIONSTMT", "COMMONTABLEEXPR",
        "CTESEARCHCLAUSE", "CTECYCLECLAUSE", "ROWEXPR",         "ROWCOMPAREEXPR",
        "SQLVALUEFUNCTION", "RANGETBLFUNCTION", "GROUPINGSET",  "GROUPINGFUNC",
        "COLLATEEXPR",   "FIELDSELECT",      "RTEPERMISSIONINFO", "PARAM",
        "SUBSCRIPTINGREF"};
    return nodes;
}

// The fields of a node that hold a type (or a list of types).
const QSet<QByteArray>& typeFields()
{
    static const QSet<QByteArray> fields = {
        "consttype",  "vartype",     "funcresulttype", "opresulttype", "resulttype",
        "aggtype",    "wintype",     "casetype",       "coalescetype", "minmaxtype",
        "row_typeid", "paramtype",   "typeId",         "type",         "element_typeid",
        "aggargtypes", "colTypes",   "coltypes",       "funccoltypes", "ctecoltypes",
        "refelemtype", "refrestype"};
    return fields;
}

// The session's own values the SQL words name that are no date or time: the roles and names of
// the server's objects.
QString sessionValueName(qint64 op)
{
    static const char* const names[] = {"current_role", "current_user", "user", "session_user",
                                        "current_catalog", "current_schema"};
    return op >= 9 && op < 15 ? QString::fromLatin1(names[op - 9]) : u"?"_s;
}
constexpr qint64 kLastTimeValue = 8; // CURRENT_DATE ... LOCALTIMESTAMP(n)
constexpr qint64 kArraySubLink = 6;

// A constant's characters (a text's value after its length word).
qint64 constantChars(const PgTreeValue& constant)
{
    const PgTreeValue* value = constant.field("constvalue");
    if (!value)
        return 0;
    const QByteArray& bytes = value->text;
    const qsizetype from = constant.field("constlen") && constant.field("constlen")->number() == -1
                               ? 4
                               : 0;
    qint64 chars = 0;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if ((uchar(bytes[i]) & 0xc0) != 0x80)
            ++chars;
    }
    return chars;
}

class TreeJudge
{
public:
    explicit TreeJudge(const PgIdentities& ids) : m_ids(ids) {}

    PgReaderCalls::TreeFinding found;

    void walk(const PgTreeValue& v)
    {
        if (done())
            return;
        if (v.kind == PgTreeValue::Kind::List) {
            for (const PgTreeValue& item : v.items)
                walk(item);
        } else if (v.kind == PgTreeValue::Kind::Node) {
            node(v);
        }
    }

private:
    using Kind = PgReaderCalls::TreeFinding::Kind;

    bool done() const { return found.kind != Kind::None; }
    void refuse(Kind kind, quint32 oid)
    {
        if (!done())
            found = {kind, oid, {}};
    }
    void say(const QString& refusal)
    {
        if (!done())
            found = {Kind::Said, 0, refusal};
    }

    static const PgTreeValue* argument(const PgTreeValue& n, size_t at)
    {
        const PgTreeValue* args = n.field("args");
        if (!args || args->kind != PgTreeValue::Kind::List || args->items.size() <= at)
            return nullptr;
        return &args->items[at];
    }

    void node(const PgTreeValue& n)
    {
        if (n.isNode("ARRAYEXPR")) {
            say(PgReaderCalls::constructRefusal(u"ARRAY"_s));
            return;
        }
        if (!treeNodes().contains(n.text)) {
            say(PgReaderCalls::constructRefusal(QString::fromLatin1(n.text)));
            return;
        }
        if (n.isNode("SUBLINK") && n.field("subLinkType") &&
            n.field("subLinkType")->number() == kArraySubLink) {
            say(PgReaderCalls::constructRefusal(u"ARRAY"_s));
            return;
        }
        if (n.isNode("SQLVALUEFUNCTION") && n.field("op") &&
            n.field("op")->number() > kLastTimeValue) {
            say(PgReaderCalls::relationRefusal(sessionValueName(n.field("op")->number())));
            return;
        }
        types(n);
        if (done())
            return;
        if (n.isNode("SUBSCRIPTINGREF")) {
            subscript(n);
            return;
        }
        const PgTreeValue* skipped = nullptr; // an IN list, walked here
        if (n.isNode("FUNCEXPR")) {
            function(quint32(n.field("funcid") ? n.field("funcid")->number() : 0), n);
            // The values given for a variadic function's last argument, as the server gathers
            // them.
            const PgTreeValue* args = n.field("args");
            if (n.field("funcvariadic") && n.field("funcvariadic")->text == "true" && args &&
                !args->items.empty() && args->items.back().isNode("ARRAYEXPR")) {
                skipped = &args->items.back();
                if (const PgTreeValue* element = skipped->field("element_typeid"))
                    type(quint32(element->number()));
            }
        } else if (n.isNode("AGGREF") || n.isNode("WINDOWFUNC")) {
            const PgTreeValue* f = n.field(n.isNode("AGGREF") ? "aggfnoid" : "winfnoid");
            const quint32 oid = quint32(f ? f->number() : 0);
            if (!m_ids.functions.contains(oid))
                refuse(Kind::Function, oid);
        } else if (n.isNode("OPEXPR") || n.isNode("DISTINCTEXPR") || n.isNode("NULLIFEXPR") ||
                   n.isNode("SCALARARRAYOPEXPR")) {
            skipped = operation(n);
        } else if (n.isNode("ROWCOMPAREEXPR")) {
            if (const PgTreeValue* opnos = n.field("opnos")) {
                for (const PgTreeValue& o : opnos->items) {
                    if (o.text != "o" && !m_ids.operators.contains(quint32(o.number())))
                        refuse(Kind::Operator, quint32(o.number()));
                }
            }
        }
        for (const PgTreeField& f : n.fields) {
            if (done())
                return;
            if (skipped && &f.value == n.field("args")) {
                for (const PgTreeValue& item : f.value.items) {
                    if (&item == skipped) {
                        if (const PgTreeValue* elements = item.field("elements"))
                            walk(*elements);
                    } else {
                        walk(item);
                    }
                }
                continue;
            }
            walk(f.value);
        }
    }

    // One element of a list the statement writes (Choose's values): no slice, nothing assigned.
    void subscript(const PgTreeValue& n)
    {
        const PgTreeValue* container = n.field("refexpr");
        const PgTreeValue* lower = n.field("reflowerindexpr");
        const PgTreeValue* assigned = n.field("refassgnexpr");
        if (!container || !container->isNode("ARRAYEXPR") ||
            (lower && lower->kind == PgTreeValue::Kind::List && !lower->items.empty()) ||
            (assigned && assigned->kind == PgTreeValue::Kind::Node)) {
            say(PgReaderCalls::constructRefusal(u"ARRAY"_s));
            return;
        }
        if (const PgTreeValue* element = container->field("element_typeid"))
            type(quint32(element->number()));
        if (const PgTreeValue* elements = container->field("elements"))
            walk(*elements);
        if (const PgTreeValue* index = n.field("refupperindexpr"))
            walk(*index);
    }

    void types(const PgTreeValue& n)
    {
        for (const PgTreeField& f : n.fields) {
            if (!typeFields().contains(f.name))
                continue;
            if (f.value.kind == PgTreeValue::Kind::List) {
                for (const PgTreeValue& t : f.value.items) {
                    if (t.text != "o")
                        type(quint32(t.number()));
                }
            } else {
                type(quint32(f.value.number()));
            }
        }
    }

    void type(quint32 oid)
    {
        if (oid == 0 || m_ids.types.contains(oid))
            return;
        if (const auto it = m_ids.catalogueTypes.constFind(oid); it != m_ids.catalogueTypes.cend())
            say(PgReaderCalls::relationRefusal(it.value()));
        else
            refuse(Kind::Type, oid);
    }

    void function(quint32 oid, const PgTreeValue& call)
    {
        if (const auto it = m_ids.patterns.constFind(oid); it != m_ids.patterns.cend()) {
            if (const PgTreeValue* p = argument(call, 1))
                pattern(*p, it.value());
            return;
        }
        if (!m_ids.functions.contains(oid) && !m_ids.escapes.contains(oid))
            refuse(Kind::Function, oid);
    }

    // An operator, judged by its function; returns the IN list of an "= ANY" to walk as its
    // elements (an array constructor of its own is refused).
    const PgTreeValue* operation(const PgTreeValue& n)
    {
        const quint32 opno = quint32(n.field("opno") ? n.field("opno")->number() : 0);
        const auto it = m_ids.operators.constFind(opno);
        if (it == m_ids.operators.cend()) {
            refuse(Kind::Operator, opno);
            return nullptr;
        }
        const PgTreeValue* right = argument(n, 1);
        const bool list = n.isNode("SCALARARRAYOPEXPR") && right && right->isNode("ARRAYEXPR");
        if (list && right->field("element_typeid"))
            type(quint32(right->field("element_typeid")->number()));
        const auto p = m_ids.patterns.constFind(it.value());
        if (p != m_ids.patterns.cend() && right) {
            if (!list) {
                pattern(*right, p.value());
            } else if (const PgTreeValue* elements = right->field("elements")) {
                for (const PgTreeValue& e : elements->items)
                    pattern(e, p.value());
            }
        }
        return list ? right : nullptr;
    }

    // A pattern: a text written in the statement (its LIKE escape marked or not), of a bounded
    // length.
    void pattern(const PgTreeValue& given, PgIdentities::Pattern kind)
    {
        const PgTreeValue* v = &given;
        for (;;) {
            if (v->isNode("RELABELTYPE") || v->isNode("COERCEVIAIO") || v->isNode("COLLATEEXPR")) {
                v = v->field("arg");
            } else if (v->isNode("FUNCEXPR") && v->field("funcid") &&
                       m_ids.escapes.contains(quint32(v->field("funcid")->number()))) {
                if (const PgTreeValue* escape = argument(*v, 1); escape && !escape->isNode("CONST"))
                    return say(PgReaderCalls::patternRefusal(kind, false));
                v = argument(*v, 0);
            } else {
                break;
            }
            if (!v)
                return say(PgReaderCalls::patternRefusal(kind, false));
        }
        if (!v->isNode("CONST"))
            return say(PgReaderCalls::patternRefusal(kind, false));
        if (v->field("constisnull") && v->field("constisnull")->text == "true")
            return;
        const qint64 longest = kind == PgIdentities::Pattern::Expression
                                   ? PgReaderCalls::kPatternExpressionChars
                                   : PgReaderCalls::kPatternChars;
        if (constantChars(*v) > longest)
            say(PgReaderCalls::patternRefusal(kind, true));
    }

    const PgIdentities& m_ids;
};

} // namespace

QString PgIdentities::query()
{
    QStringList patterns;
    for (const PatternFunction& p : kPatternFunctions)
        patterns << u"('%1', '%2')"_s.arg(QString::fromLatin1(p.name),
                                          QString(QLatin1Char(char(p.kind))));
    return uR"(WITH types AS (
    SELECT array_agg(t.oid) AS allowed FROM pg_catalog.pg_type t
    WHERE t.oid = ANY('{%1}'::oid[]) OR (t.typname = 'citext' AND t.typnamespace IN
        (SELECT extnamespace FROM pg_catalog.pg_extension WHERE extname = 'citext'))
), members AS (
    SELECT d.objid, e.extname FROM pg_catalog.pg_depend d
    JOIN pg_catalog.pg_extension e ON e.oid = d.refobjid
    WHERE d.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass AND d.deptype = 'e'
), engine AS (
    SELECT p.oid, p.proname, p.pronargs, p.proargtypes, (p.proargtypes::oid[] || p.prorettype) <@
        (types.allowed || '{%2}'::oid[]) AS typed
    FROM pg_catalog.pg_proc p, types
    WHERE p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace
        OR p.oid IN (SELECT objid FROM members WHERE extname = 'citext')
), patterns AS (
    SELECT e.oid, k.kind FROM engine e JOIN (VALUES %3) AS k(name, kind) ON e.proname = k.name
    WHERE e.typed
)
SELECT json_build_object(
    'types', (SELECT allowed FROM types),
    'catalogue', (SELECT coalesce(json_object_agg(t.oid, t.typname), '{}') FROM pg_catalog.pg_type t
        WHERE t.typnamespace = 'pg_catalog'::pg_catalog.regnamespace AND t.typname ~ '%4'),
    'functions', (SELECT coalesce(json_agg(f.oid), '[]') FROM (
        SELECT e.oid FROM engine e WHERE e.typed AND e.proname = ANY(%5)
            AND e.oid NOT IN (SELECT objid FROM members)
            AND NOT (e.proname = ANY(string_to_array('%6', ',')) AND e.pronargs > 1
                AND e.proargtypes[1] <> 'pg_catalog.int4'::pg_catalog.regtype)
        UNION ALL SELECT e.oid FROM engine e WHERE e.proname = ANY(%7)
            AND e.oid IN (SELECT objid FROM members WHERE extname = 'citext')
        UNION ALL SELECT p.oid FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n
            ON n.oid = p.pronamespace WHERE n.nspname = 'mervanta' AND p.proname <> 'mv_plan'
            AND p.oid NOT IN (SELECT objid FROM members)) f),
    'patterns', (SELECT coalesce(json_object_agg(oid, kind), '{}') FROM patterns),
    'escapes', (SELECT coalesce(json_agg(oid), '[]') FROM engine WHERE proname = 'like_escape'),
    'makers', (SELECT coalesce(json_agg(p.oid), '[]') FROM pg_catalog.pg_proc p JOIN
        pg_catalog.pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'mervanta'
        AND p.proname = ANY(%10)),
    'texts', (SELECT array_agg(t) FROM types, unnest(types.allowed) AS t
        WHERE t IN (17, 25, 705, 1042, 1043) OR t NOT IN (%9)),
    'operators', (SELECT coalesce(json_object_agg(o.oid, o.oprcode::oid), '{}')
        FROM pg_catalog.pg_operator o, types
        WHERE (o.oprleft = 0 OR o.oprleft = ANY(types.allowed)) AND o.oprright = ANY(types.allowed)
            AND o.oprresult = ANY(types.allowed) AND (o.oprname = ANY(string_to_array('%8', ','))
            OR o.oprcode::oid IN (SELECT oid FROM patterns WHERE kind <> 'f'))))
)"_s.arg(QString::fromLatin1(kValueTypes), QString::fromLatin1(kPolymorphicTypes),
         patterns.join(u", "_s), QString::fromLatin1(kCatalogueTypes),
         quotedList(namesOf(kLinearFunctions)), QString::fromLatin1(kSecondTextForms),
         quotedList(namesOf(kCitextFunctions)), QString::fromLatin1(kLinearOperators),
         QString::fromLatin1(kValueTypes), quotedList(namesOf(kMakers)));
}

PgIdentities PgIdentities::fromJson(const QByteArray& json)
{
    PgIdentities ids;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    auto oidOf = [](const QJsonValue& v) {
        return quint32(v.isString() ? v.toString().toLongLong() : qint64(v.toDouble()));
    };
    for (const QJsonValue& v : o.value(u"types"_s).toArray())
        ids.types.insert(oidOf(v));
    for (const QJsonValue& v : o.value(u"functions"_s).toArray())
        ids.functions.insert(oidOf(v));
    for (const QJsonValue& v : o.value(u"escapes"_s).toArray())
        ids.escapes.insert(oidOf(v));
    for (const QJsonValue& v : o.value(u"makers"_s).toArray())
        ids.makers.insert(oidOf(v));
    for (const QJsonValue& v : o.value(u"texts"_s).toArray())
        ids.textTypes.insert(oidOf(v));
    const QJsonObject catalogue = o.value(u"catalogue"_s).toObject();
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it)
        ids.catalogueTypes.insert(it.key().toUInt(), it.value().toString());
    const QJsonObject patterns = o.value(u"patterns"_s).toObject();
    for (auto it = patterns.begin(); it != patterns.end(); ++it)
        ids.patterns.insert(it.key().toUInt(),
                            PgIdentities::Pattern(it.value().toString().toLatin1().at(0)));
    const QJsonObject operators = o.value(u"operators"_s).toObject();
    for (auto it = operators.begin(); it != operators.end(); ++it)
        ids.operators.insert(it.key().toUInt(), oidOf(it.value()));
    return ids;
}

struct PgReaderCalls::Finding
{
    QString function; // a function an operator may not call
    QString refusal;  // the refusal's text, of whatever was found first
    // The plan's subqueries by name ("SubPlan 2"), to judge the hashed ones by what they give.
    QHash<QString, QJsonObject> subplans;
    PlanShape shape;
};

namespace {

// Every subquery of a plan by its name.
void collectSubplans(const QJsonValue& value, QHash<QString, QJsonObject>& subplans)
{
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectSubplans(item, subplans);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(u"Subplan Name"_s).toString();
        if (!name.isEmpty())
            subplans.insert(name, object);
        for (auto it = object.begin(); it != object.end(); ++it)
            collectSubplans(it.value(), subplans);
    }
}

// The names of the subqueries an expression of a plan hashes ("SubPlan 2").
QStringList hashedSubplansIn(const QString& expression)
{
    QStringList names;
    for (int at = expression.indexOf(u"hashed SubPlan "_s); at >= 0;
         at = expression.indexOf(u"hashed SubPlan "_s, at + 1)) {
        int end = at + 15;
        while (end < expression.size() && expression.at(end).isDigit())
            ++end;
        names << expression.mid(at + 7, end - at - 7);
    }
    return names;
}

// The work_mem a plan's node holds until the statement ends, in work_mem: a hash (of a join,
// of an aggregate, of a set operation, a memoised inner side) up to twice it, the server's
// hash_mem; a sort up to once (an incremental one twice, its groups' and its prefixes'); a
// materialisation, a window's partition, a set-returning function's rows and a bitmap of rows
// once; an aggregate once more for each of its values it sorts (DISTINCT, ORDER BY, WITHIN
// GROUP) and each grouping set it sorts again.
int nodeMemory(const QJsonObject& node)
{
    const QString type = node.value(u"Node Type"_s).toString();
    const QString strategy = node.value(u"Strategy"_s).toString();
    if (type == u"Hash"_s || type == u"Memoize"_s ||
        ((type == u"Aggregate"_s || type == u"SetOp"_s) &&
         (strategy == u"Hashed"_s || strategy == u"Mixed"_s)))
        return 2;
    if (type == u"Incremental Sort"_s)
        return 2;
    if (type == u"Sort"_s || type == u"Materialize"_s || type == u"WindowAgg"_s ||
        type == u"Function Scan"_s || type == u"Table Function Scan"_s ||
        type == u"Bitmap Index Scan"_s ||
        node.value(u"Subplan Name"_s).toString().startsWith(u"CTE "_s))
        return 1;
    if (type != u"Aggregate"_s)
        return 0;
    int sorts = int(node.value(u"Grouping Sets"_s).toArray().size());
    for (const QString& key : {u"Output"_s, u"Filter"_s}) {
        const QJsonValue v = node.value(key);
        const QJsonArray items = v.isArray() ? v.toArray() : QJsonArray{v};
        for (const QJsonValue& item : items) {
            const QString expression = item.toString();
            sorts += int(expression.count(u"(DISTINCT "_s) + expression.count(u"ORDER BY "_s));
        }
    }
    return sorts;
}

// What a plan holds (see PgReaderCalls::PlanShape): every node's memory and every table it
// scans, in its subqueries and the parts of its unions alike; a hashed subquery, however often
// its expression is shown, once.
void measureShape(const QJsonValue& value, PgReaderCalls::PlanShape& shape, QSet<QString>& hashed)
{
    if (value.isString()) {
        const QString expression = value.toString();
        for (const QString& name : hashedSubplansIn(expression)) {
            if (!hashed.contains(name)) {
                hashed.insert(name);
                shape.memoryNodes += 2;
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            measureShape(item, shape, hashed);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(u"Node Type"_s)) {
            shape.memoryNodes += nodeMemory(object);
            if (object.contains(u"Relation Name"_s))
                ++shape.tables;
        }
        for (auto it = object.begin(); it != object.end(); ++it)
            measureShape(it.value(), shape, hashed);
    }
}

// The aliases of the tables a plan's node and those below it scan.
void collectTableAliases(const QJsonValue& value, QSet<QString>& aliases)
{
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectTableAliases(item, aliases);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(u"Relation Name"_s))
            aliases.insert(object.value(u"Alias"_s).toString());
        for (auto it = object.begin(); it != object.end(); ++it)
            collectTableAliases(it.value(), aliases);
    }
}

// A name as a plan writes it: plain, or in double quotes (doubled inside).
bool takeName(const QString& text, int& i, QString* name)
{
    name->clear();
    if (i < text.size() && text.at(i) == u'"') {
        for (++i; i < text.size(); ++i) {
            if (text.at(i) == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    name->append(u'"');
                    ++i;
                    continue;
                }
                ++i;
                return !name->isEmpty();
            }
            name->append(text.at(i));
        }
        return false;
    }
    while (i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == u'_' ||
                               text.at(i) == u'$')) {
        name->append(text.at(i));
        ++i;
    }
    return !name->isEmpty();
}

// Whether a value a plan's node gives, as its "Output" writes it, is a column of one of the
// tables (by alias), or a constant, either perhaps converted: "a.\"产品名称\"",
// "(a.\"库存数\")::text", "'x'::text".
bool isColumnOrConstant(QString text, const QSet<QString>& tables)
{
    text = text.trimmed();
    // Conversions, as "::name", "::schema.name" or "::character varying(50)", from the end.
    for (;;) {
        const int cast = text.lastIndexOf(u"::"_s);
        if (cast < 0)
            break;
        const QString type = text.mid(cast + 2);
        if (type.contains(u'\'') || (type.contains(u'(') && !type.endsWith(u')')))
            break;
        bool typeOnly = true;
        for (QChar c : type)
            typeOnly = typeOnly && (c.isLetterOrNumber() || c == u'_' || c == u' ' ||
                                    c == u'.' || c == u'"' || c == u'(' || c == u')' ||
                                    c == u',' || c == u'[' || c == u']');
        if (!typeOnly)
            break;
        text = text.left(cast).trimmed();
        while (text.startsWith(u'(') && text.endsWith(u')'))
            text = text.mid(1, text.size() - 2).trimmed();
    }
    if (text.startsWith(u'\'')) {
        // One text constant, its quotes doubled inside.
        for (int i = 1; i < text.size(); ++i) {
            if (text.at(i) != u'\'')
                continue;
            if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                ++i;
                continue;
            }
            return i == text.size() - 1;
        }
        return false;
    }
    bool number = !text.isEmpty();
    for (QChar c : text)
        number = number && (c.isDigit() || c == u'.' || c == u'-');
    if (number || text == u"NULL"_s || text == u"true"_s || text == u"false"_s)
        return true;
    int i = 0;
    QString alias, column;
    if (!takeName(text, i, &alias) || i >= text.size() || text.at(i) != u'.')
        return false;
    ++i;
    return takeName(text, i, &column) && i == text.size() && tables.contains(alias);
}

// Whether a hashed subquery gives only columns of the tables it scans, or constants.
bool hashesStoredValues(const QJsonObject& subplan)
{
    QSet<QString> tables;
    collectTableAliases(subplan, tables);
    const QJsonArray output = subplan.value(u"Output"_s).toArray();
    if (output.isEmpty())
        return false;
    for (const QJsonValue& value : output) {
        if (!isColumnOrConstant(value.toString(), tables))
            return false;
    }
    return true;
}

// (Below, beside the bound of a value.)
bool hashesFewValues(const QJsonObject& subplan);

} // namespace

QString PgReaderCalls::memoryNodeRefusal(MemoryNode node)
{
    switch (node) {
    case MemoryNode::HashedSubquery:
        return u"子查询给出的是计算出的值，服务器要把它们全部放在内存中比较，不能执行。"
               "请让子查询直接给出表的字段。"_s;
    case MemoryNode::RecursiveUnion:
        return ReaderWithRefusal(true);
    case MemoryNode::HashedSetOperation:
        return u"服务器要把 INTERSECT 或 EXCEPT 一边的行全部放在内存中，不能执行。"_s;
    case MemoryNode::HashJoin:
        return u"服务器要把连接一边的行全部放在内存中，不能执行。"_s;
    case MemoryNode::TooMany:
        return u"查询要在服务器上同时排序或暂存的地方太多（最多 %1 处），服务器的内存不够，"
               "不能执行。请减少语句中的子查询、UNION、DISTINCT 和 GROUP BY。"_s.arg(
                   kStatementMemoryBytes / kLeastNodeMemoryBytes);
    }
    return QString();
}

QString PgReaderCalls::tablesRefusal()
{
    return u"查询用到的表太多：一个查询连同其中的子查询和 UNION 的各部分最多用 %1 个表。"_s.arg(
        kTables);
}

qint64 PgReaderCalls::nodeMemoryKb(int memoryNodes, qint64 roleKb)
{
    if (memoryNodes <= 0)
        return roleKb;
    const qint64 fits = kStatementMemoryBytes / 1024 / memoryNodes;
    if (fits * 1024 < kLeastNodeMemoryBytes)
        return 0;
    return std::min(roleKb, fits);
}

QString PgReaderCalls::plannerSettings()
{
    // A hashed INTERSECT, EXCEPT, UNION, DISTINCT or GROUP BY gives way to a sort, a hash join
    // to a merge join or a nested loop, each of which spills to temporary files; a cache of a
    // nested loop's inner rows, and workers of other processes beside the session's, are not
    // used at all.
    return u"SET enable_hashagg TO off; SET enable_hashjoin TO off; SET enable_memoize TO off; "
           "SET max_parallel_workers_per_gather TO 0"_s;
}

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
    const QString expressionRefusal = patternRefusal(PgIdentities::Pattern::Like, false);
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
            return patternRefusal(PgIdentities::Pattern::Like, true);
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
        // A subquery hashed in memory, judged by what it gives.
        for (const QString& name : hashedSubplansIn(expression)) {
            const auto subplan = found->subplans.constFind(name);
            if (subplan == found->subplans.cend() ||
                (!hashesStoredValues(subplan.value()) && !hashesFewValues(subplan.value()))) {
                found->refusal = memoryNodeRefusal(MemoryNode::HashedSubquery);
                return;
            }
        }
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
        const QString node = object.value(u"Node Type"_s).toString();
        if (node == u"Recursive Union"_s) {
            found->refusal = memoryNodeRefusal(MemoryNode::RecursiveUnion);
            return;
        }
        if (node == u"SetOp"_s && object.value(u"Strategy"_s).toString() == u"Hashed"_s) {
            found->refusal = memoryNodeRefusal(MemoryNode::HashedSetOperation);
            return;
        }
        if (node == u"Hash Join"_s) {
            found->refusal = memoryNodeRefusal(MemoryNode::HashJoin);
            return;
        }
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
    const QJsonValue root = plan.isArray() ? QJsonValue(plan.array()) : QJsonValue(plan.object());
    collectSubplans(root, found.subplans);
    check(root, QString(), &found);
    QSet<QString> hashed;
    measureShape(root, found.shape, hashed);
    return found;
}

QString PgReaderCalls::refusedIn(const QByteArray& planJson) const
{
    return walk(planJson).function;
}

QString PgReaderCalls::refusalIn(const QByteArray& planJson, PlanShape* shape) const
{
    const Finding found = walk(planJson);
    if (shape)
        *shape = found.shape;
    if (!found.refusal.isEmpty())
        return found.refusal;
    if (found.shape.tables > kTables)
        return tablesRefusal();
    if (nodeMemoryKb(found.shape.memoryNodes, kStatementMemoryBytes / 1024) == 0)
        return memoryNodeRefusal(MemoryNode::TooMany);
    return QString();
}

} // namespace db

namespace db {

void PgReaderCalls::setIdentities(PgIdentities identities)
{
    m_identities = std::move(identities);
}

namespace {

void collectRelations(const PgTreeValue& v, QList<quint32>& relations)
{
    if (v.kind == PgTreeValue::Kind::List) {
        for (const PgTreeValue& item : v.items)
            collectRelations(item, relations);
        return;
    }
    if (v.kind != PgTreeValue::Kind::Node)
        return;
    if (v.isNode("RANGETBLENTRY") && v.field("rtekind") && v.field("rtekind")->number() == 0 &&
        v.field("relid")) {
        const quint32 relid = quint32(v.field("relid")->number());
        if (!relations.contains(relid))
            relations << relid;
    }
    for (const PgTreeField& f : v.fields)
        collectRelations(f.value, relations);
}

} // namespace

QList<quint32> PgReaderCalls::relationsInTree(const PgTreeValue& tree)
{
    QList<quint32> relations;
    collectRelations(tree, relations);
    return relations;
}

PgReaderCalls::TreeFinding PgReaderCalls::refusalInTree(const PgTreeValue& tree) const
{
    if (!m_identities)
        return {};
    TreeJudge judge(*m_identities);
    judge.walk(tree);
    return judge.found;
}

QString PgReaderCalls::treeRefusal(const TreeFinding& finding, const QString& name)
{
    switch (finding.kind) {
    case TreeFinding::Kind::None:
        return QString();
    case TreeFinding::Kind::Function:
    case TreeFinding::Kind::Operator:
        return ReaderFunctionRefusal(name);
    case TreeFinding::Kind::Type:
        return typeRefusal(name);
    case TreeFinding::Kind::Said:
        break;
    }
    return finding.said;
}

QString PgReaderCalls::typeRefusal(const QString& type)
{
    return u"只能查询数据，不能使用类型 "_s + type + u'。';
}

QString PgReaderCalls::constructRefusal(const QString& construct)
{
    return u"只能查询数据，不能使用 "_s + construct + u'。';
}

QString PgReaderCalls::patternRefusal(PgIdentities::Pattern kind, bool tooLong)
{
    if (kind == PgIdentities::Pattern::Format)
        return tooLong ? u"日期或数字的格式太长：最多 %1 个字符。"_s.arg(kPatternChars)
                       : u"日期或数字的格式只能是写在语句中的文字（最多 %1 个字符），"
                         u"不能是字段或表达式。"_s.arg(kPatternChars);
    return ReaderLikePatternRefusal(tooLong);
}

} // namespace db

namespace db {

namespace {

// The most bytes of one value a function of the program makes.
constexpr qint64 kValueBytes = 9 * 1024 * 1024;
// A number, a date, a Yes/No, a node that makes no value.
constexpr qint64 kSmall = 16;

// Whether a hashed subquery that computes its values holds little: its rows, as the planner
// counts them, each as long as the planner reckons, or up to a value's bound where the subquery
// makes a text (String, Space, Replace), fit in the least memory a hash of the plan is given. A
// few rows of a table read through Nz or LCase run; what a cross join or a made text fills is
// still refused.
bool hashesFewValues(const QJsonObject& subplan)
{
    const double rows = subplan.value(u"Plan Rows"_s).toDouble(-1);
    const double width = subplan.value(u"Plan Width"_s).toDouble(-1);
    if (rows < 0 || width < 0)
        return false;
    static const QStringList makers = namesOf(kMakers);
    bool makes = false;
    std::function<void(const QJsonValue&)> look = [&](const QJsonValue& value) {
        if (value.isString()) {
            for (const QString& call : PgReaderCalls::callsIn(value.toString()))
                makes = makes || makers.contains(call.section(u'.', -1));
        } else if (value.isArray()) {
            for (const QJsonValue& item : value.toArray())
                look(item);
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                look(it.value());
        }
    };
    look(subplan);
    const double rowBytes = makes ? double(kValueBytes) : width;
    return rows * rowBytes <= double(2 * PgReaderCalls::kLeastNodeMemoryBytes);
}


class RowMeasure
{
public:
    RowMeasure(const PgIdentities& ids, const PgReaderCalls::ColumnBytes& columnBytes)
        : m_ids(ids), m_columnBytes(columnBytes)
    {
    }

    qint64 total = 0;

    // The most bytes the value of v holds; what v computes is added to total.
    qint64 size(const PgTreeValue& v)
    {
        if (v.kind == PgTreeValue::Kind::List) {
            qint64 sum = 0;
            for (const PgTreeValue& item : v.items)
                sum = std::min(kValueBytes, sum + size(item));
            return sum;
        }
        if (v.kind != PgTreeValue::Kind::Node)
            return 0;
        if (v.isNode("CONST")) {
            const PgTreeValue* value = v.field("constvalue");
            return text(v, "consttype") && value ? value->text.size() : kSmall;
        }
        if (v.isNode("VAR")) {
            if (!text(v, "vartype"))
                return kSmall;
            const qint64 typmod = v.field("vartypmod") ? v.field("vartypmod")->number() : -1;
            // varchar(n), char(n): n characters of at most four bytes
            if (typmod > 4)
                return std::min(kValueBytes, (typmod - 4) * 4);
            // a column of a table, as long as the program declared it
            const qint64 declared = tableColumnBytes(v);
            return declared > 0 ? std::min(kValueBytes, declared) : kValueBytes;
        }
        // A value relabelled as another type, or given a collation, is the same value.
        if (v.isNode("RELABELTYPE") || v.isNode("COLLATEEXPR")) {
            const PgTreeValue* arg = v.field("arg");
            return arg ? size(*arg) : 0;
        }
        if (v.isNode("QUERY")) {
            m_rangeTables.push_back(v.field("rtable"));
            for (const PgTreeField& f : v.fields)
                size(f.value);
            m_rangeTables.pop_back();
            return 0;
        }
        // What the node is given: its arguments, or whatever it holds.
        qint64 given = 0;
        const PgTreeValue* args = v.field("args");
        for (const PgTreeField& f : v.fields)
            given = std::min(kValueBytes, given + size(f.value));
        qint64 made = kSmall;
        if (v.isNode("FUNCEXPR") && v.field("funcid") &&
            m_ids.makers.contains(quint32(v.field("funcid")->number()))) {
            made = kValueBytes;
            // a count written in the statement says how long
            if (const std::optional<double> n = countIn(args))
                made = *n > 0 ? std::min(kValueBytes, qint64(std::min(*n, double(kValueBytes))) * 4)
                              : 0;
        } else if (resultIsText(v)) {
            made = given;
        }
        total += made;
        return made;
    }

private:
    // The first argument's number where the statement writes it (through its conversions).
    static std::optional<double> countIn(const PgTreeValue* args)
    {
        const PgTreeValue* v = args && !args->items.empty() ? &args->items.front() : nullptr;
        while (v && (v->isNode("RELABELTYPE") ||
                     (v->isNode("FUNCEXPR") && v->field("funcformat") &&
                      v->field("funcformat")->number() != 0))) {
            const PgTreeValue* inner = v->field(v->isNode("FUNCEXPR") ? "args" : "arg");
            v = inner && inner->kind == PgTreeValue::Kind::List
                    ? (inner->items.size() == 1 ? &inner->items.front() : nullptr)
                    : inner;
        }
        if (!v || !v->isNode("CONST") || !v->field("consttype") || !v->field("constvalue"))
            return std::nullopt;
        const QByteArray& bytes = v->field("constvalue")->text;
        if (bytes.size() < 8)
            return std::nullopt;
        switch (v->field("consttype")->number()) {
        case 20: {
            qint64 n = 0;
            std::memcpy(&n, bytes.constData(), sizeof n);
            return double(n);
        }
        case 21:
        case 23: {
            qint32 n = 0;
            std::memcpy(&n, bytes.constData(), sizeof n);
            return double(n);
        }
        case 701: {
            double d = 0;
            std::memcpy(&d, bytes.constData(), sizeof d);
            return d;
        }
        default:
            return std::nullopt;
        }
    }

    // The declared bytes of the table's column a Var reads (through the range tables of the
    // queries it lies in); 0 when it reads no table's column or the size is not known.
    qint64 tableColumnBytes(const PgTreeValue& var) const
    {
        if (!m_columnBytes || !var.field("varno") || !var.field("varattno"))
            return 0;
        const qint64 up = var.field("varlevelsup") ? var.field("varlevelsup")->number() : 0;
        if (up < 0 || up >= qint64(m_rangeTables.size()))
            return 0;
        const PgTreeValue* rtable = m_rangeTables[m_rangeTables.size() - 1 - size_t(up)];
        if (!rtable || rtable->kind != PgTreeValue::Kind::List)
            return 0;
        const qint64 varno = var.field("varno")->number();
        std::vector<const PgTreeValue*> entries;
        for (const PgTreeValue& item : rtable->items) {
            if (item.kind == PgTreeValue::Kind::Node)
                entries.push_back(&item);
        }
        if (varno < 1 || varno > qint64(entries.size()))
            return 0;
        const PgTreeValue& entry = *entries[size_t(varno - 1)];
        const PgTreeValue* kind = entry.field("rtekind");
        const PgTreeValue* relid = entry.field("relid");
        if (!kind || kind->number() != 0 || !relid || relid->number() <= 0)
            return 0;
        return m_columnBytes(quint32(relid->number()), int(var.field("varattno")->number()));
    }

    bool text(const PgTreeValue& n, const char* field) const
    {
        const PgTreeValue* t = n.field(field);
        return t && m_ids.textTypes.contains(quint32(t->number()));
    }
    bool resultIsText(const PgTreeValue& n) const
    {
        for (const char* f : {"funcresulttype", "opresulttype", "resulttype", "aggtype", "wintype",
                              "casetype", "coalescetype", "minmaxtype"}) {
            if (n.field(f))
                return text(n, f);
        }
        return false;
    }

    const PgIdentities& m_ids;
    const PgReaderCalls::ColumnBytes& m_columnBytes;
    std::vector<const PgTreeValue*> m_rangeTables; // of the queries being measured, innermost last
};

} // namespace

qint64 PgReaderCalls::rowBytesInTree(const PgTreeValue& tree, const ColumnBytes& columnBytes) const
{
    if (!m_identities)
        return 0;
    RowMeasure measure(*m_identities, columnBytes);
    measure.size(tree);
    return measure.total;
}

QString PgReaderCalls::rowRefusal()
{
    return u"查询的一行要生成的文字可能超过 %1 MB，不能执行。请减少语句中生成长文字的函数和运算。"_s.arg(
        kRowBytes / (1024 * 1024));
}

} // namespace db
