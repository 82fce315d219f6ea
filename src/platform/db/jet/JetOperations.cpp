#include "platform/db/jet/JetEmitter.h"

#include "platform/db/jet/JetTranslation.h"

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

bool JetEmitter::isBoundary(const Token& t)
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
    return isWordAmong(t, std::begin(words), std::end(words));
}

bool JetEmitter::boundaryAt(int s) const
{
    if ((isWord(at(s), u"left") || isWord(at(s), u"right")) &&
        !(s + 1 < count() && isPunct(at(s + 1), u"(")))
        return true;
    // Asc(...) calls the function of that name; ASC alone ends a key of an order.
    if (isWord(at(s), u"asc") && s + 1 < count() && isPunct(at(s + 1), u"("))
        return false;
    return isBoundary(at(s));
}

int JetEmitter::precedence(int s) const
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

bool JetEmitter::isSign(int s) const
{
    if (!(isPunct(at(s), u"-") || isPunct(at(s), u"+")))
        return false;
    return s == 0 || isPunct(at(s - 1), u"(") || isBoundary(at(s - 1)) || precedence(s - 1) > 0;
}

std::pair<int, int> JetEmitter::operands(int k) const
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

std::optional<JetEmitter::Operation::Kind> JetEmitter::operationKind(const JetNode& node) const
{
    const Token& t = at(node.op);
    const JetFunction* f = JetFunctionTable::operatorOf(t.text);
    if (!f || node.children.size() != 2)
        return std::nullopt;
    switch (f->result) {
    case JetResult::Arithmetic:
        // (Products and quotients are the engines' own; a divisor is checked on its own.)
        if (isPunct(t, u"^"))
            return Operation::Power;
        if (isPunct(t, u"\\"))
            return Operation::IntDiv;
        if (isWord(t, u"mod"))
            return Operation::Mod;
        return std::nullopt;
    case JetResult::Text:
        // (Two texts joined by "||" are joined alike by every engine.)
        return isPunct(t, u"&") ? std::optional(Operation::Join) : std::nullopt;
    case JetResult::Plus:
    case JetResult::Minus: {
        const JetType left = m_types.typeOfNode(node.children[0]);
        const JetType right = m_types.typeOfNode(node.children[1]);
        // Two numbers: the engines' own arithmetic.
        if (JetTypes::isNumeric(left) && JetTypes::isNumeric(right))
            return std::nullopt;
        const bool minus = f->result == JetResult::Minus;
        switch (JetFunctionTable::resultType(*f, {left, right})) {
        case JetType::Text:
            return Operation::TextPlus;
        case JetType::Date:
            if (left == JetType::Date && JetTypes::isNumeric(right))
                return minus ? Operation::DateMinus : Operation::DatePlus;
            if (JetTypes::isNumeric(left))
                return Operation::DaysPlusDate;
            if (left == JetType::Date && right == JetType::Date)
                return Operation::DatePlusTime; // a date and a time of day
            break;
        default:
            break;
        }
        // Operands whose kind only the values tell (a text or a date with a text, the days
        // between two dates, a Null).
        return minus ? Operation::Minus : Operation::Plus;
    }
    default:
        return std::nullopt;
    }
}

void JetEmitter::findOperations()
{
    for (const JetNode& node : m_types.tree().nodes) {
        if (node.kind != JetNode::Kind::Binary)
            continue; // (a sign is written alike for every engine)
        if (const std::optional<Operation::Kind> kind = operationKind(node))
            m_operations.push_back({node.first, node.op, node.last + 1, *kind});
    }
}

QString JetEmitter::asText(int from, int to, const QString& emitted) const
{
    return m_types.typeOf(from, to) == JetType::Date ? m_sql.dateAsText(emitted) : emitted;
}

QString JetEmitter::emitOperation(const Operation& op) const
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
        return m_sql.caseless(
            m_sql.concatenate(asText(op.from, op.op, left), asText(op.op + 1, op.to, right)));
    case Operation::TextPlus:
        return m_sql.joinTexts(left, right);
    case Operation::Plus:
    case Operation::Minus:
        // Operands whose kind only the values tell: the engine decides row by row.
        return m_sql.plus(left, right, op.kind == Operation::Minus);
    case Operation::DatePlus:
    case Operation::DateMinus:
        // A number of days, fractions as the time of day to the nearest second.
        return m_sql.plus(left, right, op.kind == Operation::DateMinus);
    case Operation::DaysPlusDate:
        return m_sql.plus(right, left, false);
    case Operation::DatePlusTime:
        // The second date's days and time since the old engine's day zero, added.
        return m_backend.functionName(u"dateadd"_s) + u"('s', "_s +
               m_backend.functionName(u"datediff"_s) + u"('s', "_s +
               m_sql.dateLiteral(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) + u", "_s + right +
               u"), "_s + left + u')';
    }
    return QString();
}

} // namespace db::jet
