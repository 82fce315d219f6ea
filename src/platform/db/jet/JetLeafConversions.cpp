#include "platform/db/jet/JetEmitter.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetTypes.h"

#include "platform/db/Value.h"

using namespace Qt::StringLiterals;

namespace db::jet {

namespace {

// Whether an operator computes a number of what it takes: ^ * / \ Mod + - and a sign.
bool takesNumbers(const JetFunction& op)
{
    return op.result == JetResult::Arithmetic || op.result == JetResult::Plus ||
           op.result == JetResult::Minus;
}

// Whether it takes values as they are stored: those, and & joining their texts.
bool takesStoredValues(const JetFunction& op)
{
    return takesNumbers(op) || op.result == JetResult::Text;
}

} // namespace

void JetEmitter::findLeafConversions()
{
    using K = JetNode::Kind;
    // (A statement the grammar does not read has no tree to decide by.)
    if (!m_types.typed())
        return;
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    // The operator that takes node n, in parentheses or not; nullptr where none does.
    const auto takenBy = [&](int n) -> const JetFunction* {
        const int p = takerOf(n);
        return p >= 0 ? operatorOf(p) : nullptr;
    };
    const auto set = [&](int s, Leaf::Kind kind, int n) {
        if (s >= 0 && s < count())
            m_leaves[size_t(s)] = {kind, n};
    };
    const auto numberIs = [&](int n, QStringView text) {
        return nodes[size_t(n)].kind == K::Number && nodes[size_t(n)].text == text;
    };
    static const JetFunction* const roundRow = JetFunctionTable::function(u"Round");
    for (int n = 0; n < int(nodes.size()); ++n) {
        const JetNode& x = nodes[size_t(n)];
        // A value written in the statement is written from its node, as it is or converted.
        if (isWrittenValue(x.kind) && leafAt(x.first).kind == Leaf::AsIs)
            set(x.first, Leaf::AsIs, n);
        switch (x.kind) {
        case K::Null:
            // A Null an arithmetic operator takes is a number's: the server would need to know
            // which type it is of.
            if (const JetFunction* op = takenBy(n); op && takesNumbers(*op))
                set(x.first, Leaf::NumberNull, n);
            break;
        case K::Column:
            // A truth value an operator takes as a number or a text is -1 or 0, as the old
            // engine stored it (the local file stores 1).
            if (const JetFunction* op = takenBy(n);
                op && takesStoredValues(*op) && isBooleanColumn(n))
                set(x.first, Leaf::TruthNumber, n);
            break;
        case K::Binary: {
            if (!isComparisonOperator(x.operation))
                break;
            const int left = x.children[0], right = x.children[1];
            const JetNode& l = nodes[size_t(left)];
            const JetNode& r = nodes[size_t(right)];
            const auto textColumn = [&](const JetNode& side, int index) {
                return side.kind == K::Column && m_types.typeOfNode(index) == JetType::Text;
            };
            // A text column compared with a number compares with the number's text (the number
            // is quoted, never the column cast, so that an index on it serves; the conversions
            // found it): the column writes the comparison whole. Only a number that is the whole
            // other side: one an operator takes is its operand's, as in 产品名称 >= 1899.5 & 颜色.
            if (textColumn(l, left) && r.kind == K::Number) {
                set(l.first, Leaf::TextComparison, n);
                break;
            }
            // The old engine's truth values written beside a truth column (True, False, -1, 0)
            // as the engine's own.
            const bool minusOne = r.kind == K::Unary && r.operation == JetOperator::Negate &&
                                  numberIs(r.children.front(), u"1");
            if (isBooleanColumn(left) &&
                (r.kind == K::Truth || numberIs(right, u"0") || minusOne)) {
                set(l.first, Leaf::TruthComparison, n);
                break;
            }
            // A truth column compared with a number is -1 or 0, as the old engine stored it.
            const auto number = [&](int side) {
                const JetType type = m_types.typeOfNode(side);
                return type == JetType::Number || type == JetType::Currency ||
                       nodes[size_t(side)].kind == K::Truth;
            };
            if (isBooleanColumn(left) && number(right))
                set(l.first, Leaf::TruthNumber, left);
            else if (isBooleanColumn(right) && number(left))
                set(r.first, Leaf::TruthNumber, right);
            break;
        }
        case K::InList: {
            // A text column in a list of numbers: each number its text, as compared above.
            const int value = x.children.front();
            if (nodes[size_t(value)].kind != K::Column ||
                m_types.typeOfNode(value) != JetType::Text)
                break;
            bool numbers = false, written = true;
            for (size_t k = 1; k < x.children.size(); ++k) {
                const K kind = nodes[size_t(x.children[k])].kind;
                numbers = numbers || kind == K::Number;
                written = written && (kind == K::Number || kind == K::Text);
            }
            if (numbers && written)
                set(nodes[size_t(value)].first, Leaf::TextList, n);
            break;
        }
        case K::Call:
            // Round of a currency amount rounds its decimal digits, not the double holding
            // them.
            if (x.function == roundRow && !x.children.empty() &&
                m_types.typeOfNode(x.children.front()) == JetType::Currency)
                set(x.op, Leaf::RoundCurrency, n);
            break;
        case K::Like:
            set(x.negated ? x.op + 1 : x.op, Leaf::LikePattern, n);
            break;
        default:
            break;
        }
    }
}

QString JetEmitter::leafComparison(const Leaf& leaf) const
{
    const JetNode& x = node(leaf.node);
    switch (leaf.kind) {
    case Leaf::TextComparison:
        return u' ' + at(x.op).text + u' ' + quoteString(node(x.children[1]).text);
    case Leaf::TruthComparison: {
        const JetNode& value = node(x.children[1]);
        const bool truth = value.kind == JetNode::Kind::Truth ? value.isTrue()
                                                              : value.kind == JetNode::Kind::Unary;
        return u' ' + at(x.op).text + u' ' + m_sql.booleanLiteral(truth);
    }
    case Leaf::TextList: {
        QStringList items;
        for (size_t k = 1; k < x.children.size(); ++k)
            items << quoteString(node(x.children[k]).text);
        return (x.negated ? u" NOT IN ("_s : u" IN ("_s) + items.join(u", "_s) + u')';
    }
    default:
        return QString();
    }
}

} // namespace db::jet
