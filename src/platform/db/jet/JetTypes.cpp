#include "platform/db/jet/JetTypes.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

bool isWord(const Token& t, QStringView lowerWord)
{
    return t.kind == Token::Kind::Word && t.text.compare(lowerWord, Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token& t, QStringView p)
{
    return t.kind == Token::Kind::Punct && t.text == p;
}

bool isComparison(const Token& t)
{
    return t.kind == Token::Kind::Punct &&
           (t.text == u"=" || t.text == u"<>" || t.text == u"<" || t.text == u">" ||
            t.text == u"<=" || t.text == u">=" || t.text == u"!=");
}

bool isOneOf(const Token& t, std::initializer_list<const char16_t*> words)
{
    if (t.kind != Token::Kind::Word)
        return false;
    for (const char16_t* w : words) {
        if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether a token ends an operand, so that a "+" or "-" after it joins two operands instead of
// giving the next one its sign.
bool endsOperand(const Token& t)
{
    switch (t.kind) {
    case Token::Kind::Number:
    case Token::Kind::String:
    case Token::Kind::Date:
    case Token::Kind::Identifier:
        return true;
    case Token::Kind::Punct:
        return t.text == u")" || t.text == u"?";
    case Token::Kind::Word:
        return !isOneOf(t, {u"select", u"where", u"and",    u"or",       u"not",  u"xor",
                            u"on",     u"as",    u"by",     u"having",   u"then", u"else",
                            u"when",   u"case",  u"like",   u"between",  u"in",   u"is",
                            u"mod",    u"set",   u"values", u"distinct", u"top",  u"escape"});
    default:
        return false;
    }
}

enum class Rule {
    Date,
    Text,
    Number,
    Currency,
    Boolean,
    Whole,    // Int, Fix: a date stays a date (without its time)
    Argument, // Max, Min, First, Last: their argument's type
    Sum,
    Average,
    Arms,    // IIf: its two values
    Nz,      // its value, or "" for a Null where no second value is given
    Pairs,   // Switch: the value of each pair
    Choices, // Choose: every value after the index
};

struct FunctionRule
{
    const char16_t* name;
    Rule rule;
};

// The dialect's functions by what they return.
constexpr FunctionRule kFunctions[] = {
    {u"date", Rule::Date},
    {u"now", Rule::Date},
    {u"time", Rule::Date},
    {u"dateserial", Rule::Date},
    {u"dateadd", Rule::Date},
    {u"cdate", Rule::Date},
    {u"cvdate", Rule::Date},
    {u"datevalue", Rule::Date},
    {u"timevalue", Rule::Date},
    {u"timeserial", Rule::Date},
    {u"trim", Rule::Text},
    {u"ltrim", Rule::Text},
    {u"rtrim", Rule::Text},
    {u"ucase", Rule::Text},
    {u"lcase", Rule::Text},
    {u"left", Rule::Text},
    {u"right", Rule::Text},
    {u"mid", Rule::Text},
    {u"replace", Rule::Text},
    {u"space", Rule::Text},
    {u"string", Rule::Text},
    {u"strreverse", Rule::Text},
    {u"strconv", Rule::Text},
    {u"format", Rule::Text},
    {u"formatnumber", Rule::Text},
    {u"formatcurrency", Rule::Text},
    {u"formatpercent", Rule::Text},
    {u"formatdatetime", Rule::Text},
    {u"cstr", Rule::Text},
    {u"str", Rule::Text},
    {u"chr", Rule::Text},
    {u"hex", Rule::Text},
    {u"oct", Rule::Text},
    {u"monthname", Rule::Text},
    {u"weekdayname", Rule::Text},
    {u"len", Rule::Number},
    {u"instr", Rule::Number},
    {u"instrrev", Rule::Number},
    {u"strcomp", Rule::Number},
    {u"asc", Rule::Number},
    {u"val", Rule::Number},
    {u"year", Rule::Number},
    {u"month", Rule::Number},
    {u"day", Rule::Number},
    {u"hour", Rule::Number},
    {u"minute", Rule::Number},
    {u"second", Rule::Number},
    {u"weekday", Rule::Number},
    {u"datediff", Rule::Number},
    {u"datepart", Rule::Number},
    {u"abs", Rule::Number},
    {u"sgn", Rule::Number},
    {u"sqr", Rule::Number},
    {u"log", Rule::Number},
    {u"exp", Rule::Number},
    {u"atn", Rule::Number},
    {u"cos", Rule::Number},
    {u"sin", Rule::Number},
    {u"tan", Rule::Number},
    {u"round", Rule::Number},
    {u"cint", Rule::Number},
    {u"clng", Rule::Number},
    {u"cbyte", Rule::Number},
    {u"csng", Rule::Number},
    {u"cdbl", Rule::Number},
    {u"count", Rule::Number},
    {u"stdev", Rule::Number},
    {u"stdevp", Rule::Number},
    {u"var", Rule::Number},
    {u"varp", Rule::Number},
    {u"ccur", Rule::Currency},
    {u"cbool", Rule::Boolean},
    {u"isnull", Rule::Boolean},
    {u"isnumeric", Rule::Boolean},
    {u"isdate", Rule::Boolean},
    {u"int", Rule::Whole},
    {u"fix", Rule::Whole},
    {u"max", Rule::Argument},
    {u"min", Rule::Argument},
    {u"first", Rule::Argument},
    {u"last", Rule::Argument},
    {u"sum", Rule::Sum},
    {u"avg", Rule::Average},
    {u"iif", Rule::Arms},
    {u"nz", Rule::Nz},
    {u"switch", Rule::Pairs},
    {u"choose", Rule::Choices},
};

} // namespace

JetType JetTypes::ofField(FieldType type)
{
    switch (type) {
    case FieldType::FixedText:
    case FieldType::Text:
        return JetType::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Single:
    case FieldType::Double:
        return JetType::Number;
    case FieldType::Date:
        return JetType::Date;
    case FieldType::Boolean:
        return JetType::Boolean;
    case FieldType::Binary:
        break;
    }
    return JetType::Unknown;
}

JetType JetTypes::common(JetType a, JetType b)
{
    if (a == JetType::Null)
        return b;
    if (b == JetType::Null || a == b)
        return a;
    if (isNumeric(a) && isNumeric(b))
        return JetType::Number;
    return JetType::Unknown;
}

JetType JetTypes::functionType(QStringView name, const std::vector<JetType>& arguments)
{
    const FunctionRule* found = nullptr;
    for (const FunctionRule& f : kFunctions) {
        if (name.compare(QStringView(f.name), Qt::CaseInsensitive) == 0) {
            found = &f;
            break;
        }
    }
    if (!found)
        return JetType::Unknown;
    const auto argument = [&](size_t i) {
        return i < arguments.size() ? arguments[i] : JetType::Unknown;
    };
    // IIf, Switch and Choose of texts and other values give texts (the translation writes
    // each other value as its text).
    auto choiceOf = [](JetType a, JetType b) {
        const auto other = [](JetType t) { return t == JetType::Date || isNumeric(t); };
        if ((a == JetType::Text && other(b)) || (b == JetType::Text && other(a)))
            return JetType::Text;
        return common(a, b);
    };
    auto commonFrom = [&](size_t first, size_t step, bool choice) {
        JetType t = JetType::Null;
        for (size_t i = first; i < arguments.size(); i += step)
            t = choice ? choiceOf(t, arguments[i]) : common(t, arguments[i]);
        return t == JetType::Null && arguments.size() <= first ? JetType::Unknown : t;
    };
    switch (found->rule) {
    case Rule::Date:
        return JetType::Date;
    case Rule::Text:
        return JetType::Text;
    case Rule::Number:
        return JetType::Number;
    case Rule::Currency:
        return JetType::Currency;
    case Rule::Boolean:
        return JetType::Boolean;
    case Rule::Whole:
        return argument(0) == JetType::Date ? JetType::Date : JetType::Number;
    case Rule::Argument:
        return argument(0);
    case Rule::Sum:
        return argument(0) == JetType::Currency ? JetType::Currency
               : argument(0) == JetType::Date   ? JetType::Unknown
                                                : JetType::Number;
    case Rule::Average:
        return argument(0) == JetType::Date ? JetType::Unknown : JetType::Number;
    case Rule::Arms:
        return arguments.size() == 3 ? choiceOf(arguments[1], arguments[2]) : JetType::Unknown;
    case Rule::Nz:
        if (arguments.size() == 1)
            return argument(0) == JetType::Text || argument(0) == JetType::Null ? JetType::Text
                   : argument(0) == JetType::Date                               ? JetType::Date
                                                                                : JetType::Unknown;
        return commonFrom(0, 1, false);
    case Rule::Pairs:
        return commonFrom(1, 2, true);
    case Rule::Choices:
        return commonFrom(1, 1, true);
    }
    return JetType::Unknown;
}

int JetTypes::matching(int s, int to) const
{
    int depth = 0;
    for (int i = s; i < to; ++i) {
        if (isPunct(at(i), u"("))
            ++depth;
        else if (isPunct(at(i), u")") && --depth == 0)
            return i;
    }
    return -1;
}

bool JetTypes::isCondition(int from, int to) const
{
    int depth = 0, cases = 0;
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
        else if (depth == 0 && cases == 0 &&
                 (isComparison(t) || isOneOf(t, {u"like", u"in", u"between", u"is", u"exists",
                                                 u"and", u"or", u"not", u"xor"})))
            return true;
    }
    return false;
}

JetType JetTypes::typeOf(int from, int to) const
{
    if (from >= to)
        return JetType::Unknown;
    const quint64 key = (quint64(quint32(from)) << 32) | quint32(to);
    auto it = m_known.constFind(key);
    if (it != m_known.constEnd())
        return *it;
    const JetType type = compute(from, to);
    m_known.insert(key, type);
    return type;
}

JetType JetTypes::compute(int from, int to) const
{
    if (isPunct(at(from), u"(") && matching(from, to) == to - 1) {
        if (isWord(at(from + 1), u"select"))
            return subqueryType(from + 1, to - 1);
        return typeOf(from + 1, to - 1);
    }
    if (isCondition(from, to))
        return JetType::Boolean;
    // The operator that binds least, the last of its kind (they associate to the left).
    int join = -1, sum = -1, product = -1;
    int depth = 0, cases = 0;
    for (int s = from; s < to; ++s) {
        const Token& t = at(s);
        if (isPunct(t, u"(")) {
            ++depth;
        } else if (isPunct(t, u")")) {
            --depth;
        } else if (isWord(t, u"case")) {
            ++cases;
        } else if (isWord(t, u"end")) {
            --cases;
        } else if (depth == 0 && cases == 0) {
            if (isPunct(t, u"&"))
                join = s;
            else if ((isPunct(t, u"+") || isPunct(t, u"-")) && s > from && endsOperand(at(s - 1)))
                sum = s;
            else if (isPunct(t, u"*") || isPunct(t, u"/") || isPunct(t, u"\\") ||
                     isPunct(t, u"^") || isWord(t, u"mod"))
                product = s;
        }
    }
    if (join >= 0)
        return JetType::Text;
    if (sum >= 0) {
        const JetType left = typeOf(from, sum);
        const JetType right = typeOf(sum + 1, to);
        const bool minus = isPunct(at(sum), u"-");
        if (left == JetType::Null || right == JetType::Null)
            return JetType::Null;
        if (left == JetType::Date && right == JetType::Date)
            return minus ? JetType::Number : JetType::Date;
        // (A text with a date moves it when the text is a number, else fails.)
        if ((left == JetType::Date && (isNumeric(right) || right == JetType::Text)) ||
            (!minus && right == JetType::Date && (isNumeric(left) || left == JetType::Text)))
            return JetType::Date;
        if (!minus && left == JetType::Text && right == JetType::Text)
            return JetType::Text;
        if (isNumeric(left) && isNumeric(right))
            return left == JetType::Currency && right == JetType::Currency ? JetType::Currency
                                                                           : JetType::Number;
        return JetType::Unknown;
    }
    if (product >= 0) {
        // Null multiplied, divided or raised is Null.
        if (typeOf(from, product) == JetType::Null || typeOf(product + 1, to) == JetType::Null)
            return JetType::Null;
        return JetType::Number;
    }
    if (isPunct(at(from), u"-") || isPunct(at(from), u"+")) {
        const JetType operand = typeOf(from + 1, to);
        return operand == JetType::Boolean ? JetType::Number : operand;
    }
    return primaryType(from, to);
}

JetType JetTypes::primaryType(int from, int to) const
{
    const Token& first = at(from);
    if (to == from + 1) {
        switch (first.kind) {
        case Token::Kind::String:
            return JetType::Text;
        case Token::Kind::Number:
            return JetType::Number;
        case Token::Kind::Date:
            return JetType::Date;
        case Token::Kind::Word:
            if (isWord(first, u"null"))
                return JetType::Null;
            if (isWord(first, u"true") || isWord(first, u"false"))
                return JetType::Boolean;
            break;
        default:
            break;
        }
    }
    if (isWord(first, u"case") && isWord(at(to - 1), u"end"))
        return caseType(from, to);
    if (first.kind == Token::Kind::Word && to - from >= 3 && isPunct(at(from + 1), u"(") &&
        matching(from + 1, to) == to - 1) {
        std::vector<JetType> arguments;
        int start = from + 2, depth = 0;
        for (int s = from + 2; s < to - 1; ++s) {
            if (isPunct(at(s), u"("))
                ++depth;
            else if (isPunct(at(s), u")"))
                --depth;
            else if (depth == 0 && isPunct(at(s), u",")) {
                arguments.push_back(typeOf(start, s));
                start = s + 1;
            }
        }
        if (start < to - 1)
            arguments.push_back(typeOf(start, to - 1));
        return functionType(first.text, arguments);
    }
    int extent = 1;
    if (std::optional<FieldType> column = m_source.columnTypeAt(from, to, extent);
        column && from + extent == to)
        return ofField(*column);
    return JetType::Unknown;
}

// CASE [x] WHEN ... THEN a ... [ELSE b] END: the type its values have in common.
JetType JetTypes::caseType(int from, int to) const
{
    JetType type = JetType::Null;
    int value = -1, depth = 0, cases = 0;
    for (int s = from + 1; s < to; ++s) {
        const Token& t = at(s);
        if (isPunct(t, u"(")) {
            ++depth;
        } else if (isPunct(t, u")")) {
            --depth;
        } else if (isWord(t, u"case")) {
            ++cases;
        } else if (isWord(t, u"end") && cases > 0) {
            --cases;
        } else if (depth == 0 && cases == 0 && isOneOf(t, {u"when", u"then", u"else", u"end"})) {
            if (value >= 0)
                type = common(type, typeOf(value, s));
            value = isWord(t, u"then") || isWord(t, u"else") ? s + 1 : -1;
        }
    }
    return type == JetType::Null ? JetType::Unknown : type;
}

// (SELECT [DISTINCT] [TOP n [PERCENT]] x FROM ...): the type of x.
JetType JetTypes::subqueryType(int selectAt, int to) const
{
    int p = selectAt + 1;
    if (p < to && isOneOf(at(p), {u"distinct", u"distinctrow"}))
        ++p;
    if (p + 1 < to && isWord(at(p), u"top"))
        p += p + 2 < to && isWord(at(p + 2), u"percent") ? 3 : 2;
    int depth = 0;
    for (int s = p; s < to; ++s) {
        if (isPunct(at(s), u"("))
            ++depth;
        else if (isPunct(at(s), u")"))
            --depth;
        else if (depth == 0 && (isPunct(at(s), u",") || isWord(at(s), u"from"))) {
            int end = s;
            if (end - p >= 3 && isWord(at(end - 2), u"as"))
                end -= 2;
            return typeOf(p, end);
        }
    }
    return JetType::Unknown;
}

} // namespace db
