#include "platform/db/jet/JetTypes.h"

#include "platform/db/jet/JetFunctionTable.h"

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

JetType JetTypes::functionType(QStringView name, const std::vector<JetType>& arguments)
{
    const JetFunction* f = JetFunctionTable::function(name);
    return f ? JetFunctionTable::resultType(*f, arguments) : JetType::Unknown;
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
