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

std::optional<JetEmitter::Operation::Kind> JetEmitter::operationKind(const JetNode& node) const
{
    using O = JetOperator;
    const JetFunction* f = node.function;
    if (!f || node.children.size() != 2)
        return std::nullopt;
    switch (f->result) {
    case JetResult::Arithmetic:
        // (Products are the engines' own.)
        switch (node.operation) {
        case O::Divide:
            return checkedQuotient(node) ? std::optional(Operation::Quotient) : std::nullopt;
        case O::Power:
            return Operation::Power;
        case O::IntDivide:
            return Operation::IntDiv;
        case O::Mod:
            return Operation::Mod;
        default:
            return std::nullopt;
        }
    case JetResult::Text:
        // (Two texts joined by "||" are joined alike by every engine.)
        return node.operation == O::Concat ? std::optional(Operation::Join) : std::nullopt;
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
    case JetResult::Boolean:
        // (And, Or and Not are the engines' own.)
        switch (node.operation) {
        case O::Xor:
            return Operation::Xor;
        case O::Eqv:
            return Operation::Eqv;
        case O::Imp:
            return Operation::Imp;
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

bool JetEmitter::checkedQuotient(const JetNode& node) const
{
    // The engine's own "/" fails on a divisor of 0 as the old engine's did.
    if (m_sql.quotientFunction().isEmpty())
        return false;
    // A number written in the statement other than 0 is no divisor of 0.
    const JetNode& divisor = m_types.tree().nodes[size_t(node.children[1])];
    if (divisor.kind == JetNode::Kind::Number && parseNumberText(divisor.text).value_or(0) != 0)
        return false;
    // Null divided by anything is Null: the old engine never looked at the divisor.
    return m_types.typeOfNode(node.children[0]) != JetType::Null;
}

void JetEmitter::findOperations()
{
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    for (size_t n = 0; n < nodes.size(); ++n) {
        const JetNode& node = nodes[n];
        if (node.kind != JetNode::Kind::Binary)
            continue; // (a sign is written alike for every engine)
        if (const std::optional<Operation::Kind> kind = operationKind(node))
            m_operations.push_back({node.first, node.op, node.last + 1, int(n), *kind});
    }
}

QString JetEmitter::asText(int node, const QString& emitted) const
{
    return m_types.typeOfNode(node) == JetType::Date ? m_sql.dateAsText(emitted) : emitted;
}

QString JetEmitter::emitOperation(const Operation& op) const
{
    const JetSyntaxTree& tree = m_types.tree();
    const JetNode& node = tree.nodes[size_t(op.node)];
    const int leftNode = node.children[0], rightNode = node.children[1];
    // Null in an operation but "&" makes Null, as the old engine computed it; the engines
    // would need a type for it. (A whole key of an ORDER BY or GROUP BY list is a Null the
    // server would take for a column's number.)
    if (op.kind != Operation::Join && m_types.typeOfNode(op.node) == JetType::Null) {
        const bool key =
            node.role == JetNode::Role::OrderKey || node.role == JetNode::Role::GroupKey;
        return key ? u"CAST(NULL AS INTEGER)"_s : u"NULL"_s;
    }
    const auto emitted = [&](int n) { return emitNode(n).trimmed(); };
    const QString left = emitted(leftNode);
    const QString right = emitted(rightNode);
    // Each side written once (-1, 0 or Null), so that a chain of them grows with its length.
    auto truthOf = [this](const QString& condition) { return m_sql.truthValue(condition); };
    auto call = [&](const QString& name, const QString& a, const QString& b) {
        return m_sql.functionName(name) + u'(' + a + u", "_s + b + u')';
    };
    switch (op.kind) {
    case Operation::Power:
        return call(u"power"_s, left, right);
    case Operation::Quotient:
        return call(m_sql.quotientFunction(), left, right);
    case Operation::IntDiv:
        return call(u"mv_idiv"_s, left, right);
    case Operation::Mod:
        return call(u"mv_mod"_s, left, right);
    case Operation::Join:
        // NULL joins as an empty text, a date as the old engine wrote it.
        return m_sql.caseless(m_sql.concatenate(asText(leftNode, left), asText(rightNode, right)));
    case Operation::TextPlus:
        // (A text compared and sorted without regard to case, as "&" makes it.)
        return m_sql.caseless(m_sql.joinTexts(left, right));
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
        return m_sql.functionName(u"dateadd"_s) + u"('s', "_s + m_sql.functionName(u"datediff"_s) +
               u"('s', "_s + m_sql.dateLiteral(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) +
               u", "_s + right + u"), "_s + left + u')';
    // Of two conditions: Null where the answer depends on a Null, as the old engine gave it (a
    // false condition implies anything, anything implies a true one).
    // (Each side as -1 or 0 first: a condition on the local file may be any number but 0.)
    case Operation::Xor:
        return u'(' + truthOf(left) + u" <> "_s + truthOf(right) + u')';
    case Operation::Eqv:
        return u'(' + truthOf(left) + u" = "_s + truthOf(right) + u')';
    case Operation::Imp:
        return u"(NOT ("_s + left + u") OR ("_s + right + u"))"_s;
    }
    return QString();
}

} // namespace db::jet
