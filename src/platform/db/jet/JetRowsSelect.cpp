#include "platform/db/jet/JetRowsSelect.h"

#include "platform/db/DbError.h"
#include "platform/db/jet/JetParser.h"

using namespace Qt::StringLiterals;

namespace db {

JetRowsSelect::JetRowsSelect(const QString& statement) : m_statement(statement)
{
    if (statement.size() > JetLimits::kStatementChars)
        throw DbError(JetStatementTooLongText(int(statement.size())));
    m_tokens = tokenize(statement);
    JetParser parser(m_tokens);
    const bool read = parser.parse(true);
    m_tree = parser.tree();
    if (!read || m_tree.root < 0)
        return;
    // A crosstab's rows are those of its own SELECT, grouped and spread over the PIVOT's columns:
    // a condition there restricts every cell alike.
    int select = m_tree.root;
    if (m_tree.nodes[size_t(select)].kind == JetNode::Kind::Crosstab) {
        for (const int child : m_tree.nodes[size_t(select)].children) {
            if (m_tree.nodes[size_t(child)].kind == JetNode::Kind::Select)
                select = child;
        }
    }
    const JetNode& root = m_tree.nodes[size_t(select)];
    if (root.kind != JetNode::Kind::Select)
        return;
    for (const int child : root.children) {
        const JetNode& node = m_tree.nodes[size_t(child)];
        if (node.role == JetNode::Role::None)
            m_from = child;
        else if (node.role == JetNode::Role::Where)
            m_where = child;
    }
    if (m_from >= 0)
        m_select = select;
}

bool JetRowsSelect::joins() const
{
    return found() && joinsIn(m_from);
}

bool JetRowsSelect::joinsIn(int node) const
{
    const JetNode& n = m_tree.nodes[size_t(node)];
    if (n.kind == JetNode::Kind::Join) {
        if (n.op >= 0) // a JOIN written as such; a comma's join has no word
            return true;
        return joinsIn(n.children[0]) || joinsIn(n.children[1]);
    }
    // A table in parentheses holds its joins as a Join child; a derived table a Subquery.
    return n.kind == JetNode::Kind::Table && n.children.size() == 1 &&
           m_tree.nodes[size_t(n.children[0])].kind == JetNode::Kind::Join &&
           joinsIn(n.children[0]);
}

int JetRowsSelect::startOf(int significant) const
{
    return m_tokens[size_t(m_tree.significant[size_t(significant)])].from;
}

int JetRowsSelect::endOf(int significant) const
{
    return m_tokens[size_t(m_tree.significant[size_t(significant)])].to;
}

QString JetRowsSelect::after(int last) const
{
    const int count = int(m_tree.significant.size());
    if (last + 1 >= count)
        return QString();
    const int from = startOf(last + 1);
    const QString rest = m_statement.mid(from, endOf(count - 1) - from);
    return from > endOf(last) ? u' ' + rest : rest;
}

QString JetRowsSelect::withCondition(const QString& condition) const
{
    const QString added = condition.trimmed();
    if (m_where >= 0) {
        const JetNode& own = m_tree.nodes[size_t(m_where)];
        // The word WHERE is the token before its condition.
        const int where = startOf(own.first - 1);
        const int from = startOf(own.first);
        return m_statement.left(where) + u"WHERE ("_s + added + u") AND ("_s +
               m_statement.mid(from, endOf(own.last) - from) + u")"_s + after(own.last);
    }
    const int fromListEnd = m_tree.nodes[size_t(m_from)].last;
    return m_statement.left(endOf(fromListEnd)) + u" WHERE "_s + added + after(fromListEnd);
}

} // namespace db
