#include "platform/db/jet/JetTypes.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetWork.h"

using namespace Qt::StringLiterals;

namespace db {

using namespace jet;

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

void JetTypes::type(JetSyntaxTree tree)
{
    read(std::move(tree));
    type();
}

void JetTypes::read(JetSyntaxTree tree)
{
    m_tree = std::move(tree);
    m_types.clear();
    m_parents.assign(m_tree.nodes.size(), -1);
    for (size_t i = 0; i < m_tree.nodes.size(); ++i) {
        for (const int child : m_tree.nodes[i].children)
            m_parents[size_t(child)] = int(i);
    }
}

void JetTypes::type()
{
    m_types.assign(m_tree.nodes.size(), JetType::Unknown);
    JetWork::add(qint64(m_tree.nodes.size()));
    for (size_t i = 0; i < m_tree.nodes.size(); ++i)
        m_types[i] = nodeType(m_tree.nodes[i]);
}

JetType JetTypes::nodeType(const JetNode& node) const
{
    using K = JetNode::Kind;
    const auto childType = [&](size_t k) {
        return k < node.children.size() ? m_types[size_t(node.children[k])] : JetType::Unknown;
    };
    if (isConditionKind(node.kind))
        return JetType::Boolean;
    const auto childTypes = [&] {
        std::vector<JetType> types;
        types.reserve(node.children.size());
        for (int c : node.children)
            types.push_back(m_types[size_t(c)]);
        return types;
    };
    switch (node.kind) {
    case K::Number:
        return JetType::Number;
    case K::Text:
        return JetType::Text;
    case K::Date:
        return JetType::Date;
    case K::Null:
        return JetType::Null;
    case K::Truth:
        return JetType::Boolean;
    case K::Parameter:
        return JetType::Unknown;
    case K::Column: {
        if (const std::optional<FieldType> column = m_source.columnType(node))
            return ofField(*column);
        // (An alias of an earlier item is of the type of that item's expression.)
        if (const int item = m_source.aliasedAt(node.first); item >= 0 && node.first == node.last)
            return m_types[size_t(item)];
        return JetType::Unknown;
    }
    case K::Call:
    case K::Binary: // the function's or the operator's rule over its arguments' types
        return node.function ? JetFunctionTable::resultType(*node.function, childTypes())
                             : JetType::Unknown;
    case K::Unary: {
        if (node.operation == JetOperator::Not)
            return JetType::Boolean;
        // A sign: a truth value signed is a number.
        const JetType operand = childType(0);
        return operand == JetType::Boolean ? JetType::Number : operand;
    }
    case K::Subquery:
    case K::Group:
    case K::Union: // a query's first column: that of its first part
        return childType(0);
    case K::Select: // its first column
        return node.children.empty() ? JetType::Unknown : childType(0);
    case K::Case:
        return caseType(node);
    default: // the conditions, typed above; clauses and statements
        break;
    }
    return JetType::Unknown;
}

// CASE [x] WHEN ... THEN a ... [ELSE b] END: the type its values have in common.
JetType JetTypes::caseType(const JetNode& node) const
{
    // The children: the value compared (when one is written), each WHEN and its THEN, the ELSE.
    const size_t compared =
        m_tree.nodes[size_t(node.children.front())].role == JetNode::Role::When ? 0 : 1;
    const size_t parts = node.children.size() - compared;
    JetType type = JetType::Null;
    for (size_t k = compared + 1; k < node.children.size(); k += 2)
        type = common(type, m_types[size_t(node.children[k])]);
    if (parts % 2 == 1)
        type = common(type, m_types[size_t(node.children.back())]);
    return type == JetType::Null ? JetType::Unknown : type;
}

} // namespace db
