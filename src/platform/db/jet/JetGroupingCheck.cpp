#include "platform/db/jet/JetTranslation.h"

#include "platform/db/jet/JetFailure.h"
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

// --- grouping: what a grouped SELECT may show, and the order of its groups

bool writtenAlike(const JetEmitter& e, std::pair<int, int> x, std::pair<int, int> y)
{
    if (x.second - x.first != y.second - y.first)
        return false;
    for (int i = 0; i < x.second - x.first; ++i) {
        const Token& a = e.at(x.first + i);
        const Token& b = e.at(y.first + i);
        if (a.kind != b.kind || a.text.compare(b.text, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

std::vector<const JetEmitter::ScopeTable*> tablesRead(const JetEmitter& e, int from)
{
    std::vector<const JetEmitter::ScopeTable*> tables;
    std::vector<int> open{from};
    while (!open.empty()) {
        const JetNode& x = e.node(open.back());
        open.pop_back();
        if (x.kind == JetNode::Kind::Subquery)
            continue;
        if (x.kind == JetNode::Kind::Table) {
            if (const JetEmitter::ScopeTable* t = e.scopeTableAt(x.first))
                tables.push_back(t);
        }
        open.insert(open.end(), x.children.rbegin(), x.children.rend());
    }
    return tables;
}

std::optional<ColumnRef> columnRefOf(const JetEmitter& e,
                                     const std::vector<const JetEmitter::ScopeTable*>& tables,
                                     int column)
{
    const JetNode& x = e.node(column);
    if (x.kind != JetNode::Kind::Column || x.text == u"*"_s)
        return std::nullopt;
    if (!x.qualifier.isEmpty()) {
        for (const JetEmitter::ScopeTable* t : tables) {
            const QString& name = t->alias.isEmpty() ? t->name : t->alias;
            if (name.compare(x.qualifier, Qt::CaseInsensitive) == 0) {
                if (const Target* c = findTarget(t->columns, x.text))
                    return ColumnRef{t, c};
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    for (const JetEmitter::ScopeTable* t : tables) {
        if (const Target* c = findTarget(t->columns, x.text))
            return ColumnRef{t, c};
    }
    return std::nullopt;
}

namespace {

// The SELECT n, if it groups (an aggregate alone makes the whole table one group), shows only
// what its groups hold, in its list, its HAVING and its ORDER BY (a UNION's ORDER BY names the
// columns of the whole, not of a part).
void checkGroupedSelect(const JetEmitter& e, int n)
{
    const SelectClauses c = selectClauses(e, n);
    if (c.fromAt < 0 || !c.groups())
        return;
    const int taker = e.m_types.parentOf(n);
    const bool unionPart = taker >= 0 && e.node(taker).kind == JetNode::Kind::Union;
    const GroupingCheck check(e, tablesRead(e, c.from), c.groupKeys);
    for (const int item : c.items) {
        const JetNode& x = e.node(item);
        // (The old engine grouped no row by "*"; the server would, by a table's key.)
        if (x.kind == JetNode::Kind::Column && x.text == u"*"_s)
            throw DbError(GroupedStarText());
        check.check(item);
    }
    if (c.having >= 0)
        check.check(c.having);
    for (const int key : c.orderKeys) {
        if (!unionPart)
            check.check(key, true);
    }
}

} // namespace

// Every SELECT of the statement that groups, in the order they are written, the crosstab's own
// rows aside (checked with it).
void checkGroupedSelects(const JetEmitter& e)
{
    const std::vector<JetNode>& nodes = e.m_types.tree().nodes;
    std::vector<std::pair<int, int>> selects; // by their first token
    for (int n = 0; n < int(nodes.size()); ++n) {
        const int taker = e.m_types.parentOf(n);
        if (nodes[size_t(n)].kind == JetNode::Kind::Select &&
            !(taker >= 0 && nodes[size_t(taker)].kind == JetNode::Kind::Crosstab))
            selects.emplace_back(nodes[size_t(n)].first, n);
    }
    std::sort(selects.begin(), selects.end());
    for (auto [first, n] : selects)
        checkGroupedSelect(e, n);
}

// "ORDER BY" and the grouped expressions, ascending: the groups as the old engine
// listed them when the statement named no order.
QString groupOrder(const JetEmitter& e, const std::vector<int>& groupKeys)
{
    QStringList keys;
    for (const int k : groupKeys)
        keys << e.emitNode(k).trimmed() + e.m_sql.nullsOrder(false);
    return u"ORDER BY "_s + keys.join(u", "_s);
}

GroupingCheck::GroupingCheck(const JetEmitter& e, std::vector<const JetEmitter::ScopeTable*> tables,
                             std::vector<int> keys)
    : m_e(e), m_tables(std::move(tables)), m_keys(std::move(keys))
{
}

void GroupingCheck::check(int n, bool allowAliases) const
{
    // In the order the expression is written: the first column outside the groups is told.
    std::vector<int> open{n};
    while (!open.empty()) {
        const int m = open.back();
        open.pop_back();
        const JetNode& x = m_e.node(m);
        if (x.kind == JetNode::Kind::Subquery || isGrouped(m) ||
            (x.kind == JetNode::Kind::Call && isAggregate(m_e.at(x.op))))
            continue;
        if (x.kind == JetNode::Kind::Column) {
            if (allowAliases && x.qualifier.isEmpty() && !m_e.aliasAt(x.first).isEmpty())
                continue;
            const std::optional<ColumnRef> c = columnRefOf(m_e, m_tables, m);
            if (c && !isGroupedColumn(*c))
                throw DbError(u"查询中不包含作为聚合函数一部分的指定表达式“"_s +
                              (x.qualifier.isEmpty() ? QString() : x.qualifier + u'.') + x.text +
                              u"”。"_s);
            continue;
        }
        open.insert(open.end(), x.children.rbegin(), x.children.rend());
    }
}

bool GroupingCheck::isGrouped(int n) const
{
    const JetNode& x = m_e.node(n);
    return std::any_of(m_keys.begin(), m_keys.end(), [&](int k) {
        const JetNode& key = m_e.node(k);
        return writtenAlike(m_e, {key.first, key.last + 1}, {x.first, x.last + 1});
    });
}

bool GroupingCheck::isGroupedColumn(const ColumnRef& c) const
{
    return std::any_of(m_keys.begin(), m_keys.end(), [&](int k) {
        const std::optional<ColumnRef> key = columnRefOf(m_e, m_tables, k);
        return key && key->column == c.column;
    });
}

} // namespace db::jet
