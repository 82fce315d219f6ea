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

namespace {

// --- grouping: what a grouped SELECT may show, and the order of its groups

// Whether the tokens [a, b) and [c, d) are written alike (names without regard to case).
bool sameTokens(const JetEmitter& e, int a, int b, int c, int d)
{
    if (b - a != d - c)
        return false;
    for (int i = 0; i < b - a; ++i) {
        const Token& x = e.at(a + i);
        const Token& y = e.at(c + i);
        if (x.kind != y.kind || x.text.compare(y.text, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

// The tables a FROM clause [from, to) reads itself: those it names outside its subqueries.
std::vector<const JetEmitter::ScopeTable*> tablesRead(const JetEmitter& e, int from, int to)
{
    std::vector<std::pair<int, int>> nested;
    for (int i = from; i < to; ++i) {
        if (isPunct(e.at(i), u"(") && e.wordAt(i + 1, u"select")) {
            nested.emplace_back(i, e.matching(i));
            i = nested.back().second;
        }
    }
    std::vector<const JetEmitter::ScopeTable*> tables;
    for (const JetEmitter::ScopeTable& t : e.m_scope) {
        if (t.at <= from || t.at >= to)
            continue;
        const bool inner = std::any_of(nested.begin(), nested.end(),
                                       [&](auto r) { return t.at > r.first && t.at < r.second; });
        if (!inner)
            tables.push_back(&t);
    }
    return tables;
}

std::optional<ColumnRef> columnRefAt(const JetEmitter& e,
                                     const std::vector<const JetEmitter::ScopeTable*>& tables,
                                     int s, int to)
{
    if (s >= to || !isName(e.at(s)) || (s + 1 < e.count() && isPunct(e.at(s + 1), u"(")) ||
        (s > 0 && isPunct(e.at(s - 1), u".")))
        return std::nullopt;
    if (s + 2 < to && isPunct(e.at(s + 1), u".") && isName(e.at(s + 2))) {
        for (const JetEmitter::ScopeTable* t : tables) {
            const bool named = t->alias.isEmpty()
                                   ? t->name.compare(e.at(s).text, Qt::CaseInsensitive) == 0
                                   : t->alias.compare(e.at(s).text, Qt::CaseInsensitive) == 0;
            if (named) {
                if (const Target* c = findTarget(t->columns, e.at(s + 2).text))
                    return ColumnRef{t, c, 3};
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    for (const JetEmitter::ScopeTable* t : tables) {
        if (const Target* c = findTarget(t->columns, e.at(s).text))
            return ColumnRef{t, c, 1};
    }
    return std::nullopt;
}

// A select item [from, to) without its alias, written with AS or without.
int valueEnd(const JetEmitter& e, int from, int to)
{
    const int end = e.itemEnd(from, to);
    if (end != to)
        return end;
    if (to - from >= 2 && isName(e.at(to - 1)) && !JetEmitter::isReservedWord(e.at(to - 1)) &&
        e.endsValue(to - 2) && !isPunct(e.at(to - 2), u"."))
        return to - 1;
    return to;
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
    std::vector<std::pair<int, int>> keys;
    for (const int k : c.groupKeys)
        keys.emplace_back(e.node(k).first, e.node(k).last + 1);
    const GroupingCheck check(e, tablesRead(e, c.fromAt, c.fromEnd), std::move(keys));
    for (const int item : c.items) {
        const JetNode& x = e.node(item);
        // (The old engine grouped no row by "*"; the server would, by a table's key.)
        if (x.kind == JetNode::Kind::Column && x.text == u"*"_s)
            throw DbError(GroupedStarText());
        check.check(x.first, x.last + 1);
    }
    if (c.having >= 0)
        check.check(c.havingAt + 1, c.havingEnd);
    if (c.orderAt >= 0 && !unionPart)
        check.check(c.orderAt + 2, c.orderEnd, true);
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
        keys << e.emitRange(e.node(k).first, e.node(k).last + 1).trimmed() +
                    e.m_sql.nullsOrder(false);
    return u"ORDER BY "_s + keys.join(u", "_s);
}

GroupingCheck::GroupingCheck(const JetEmitter& e, std::vector<const JetEmitter::ScopeTable*> tables,
                             std::vector<std::pair<int, int>> keys)
    : m_e(e), m_tables(std::move(tables)), m_keys(std::move(keys))
{
}

void GroupingCheck::check(int from, int to, bool allowAliases) const
{
    for (int s = from; s < to;) {
        const Token& t = m_e.at(s);
        if (isPunct(t, u"(") && m_e.wordAt(s + 1, u"select")) {
            s = m_e.matching(s) + 1;
            continue;
        }
        if (isAggregate(t) && s + 1 < to && isPunct(m_e.at(s + 1), u"(")) {
            s = m_e.matching(s + 1) + 1;
            continue;
        }
        if (const int k = groupedAt(s, to); k > 0) {
            s += k;
            continue;
        }
        if (allowAliases && !m_e.aliasAt(s).isEmpty()) {
            ++s;
            continue;
        }
        if (const std::optional<ColumnRef> c = columnRefAt(m_e, m_tables, s, to)) {
            if (!isGroupedColumn(*c)) {
                QString written = t.text;
                if (c->extent == 3)
                    written += u'.' + m_e.at(s + 2).text;
                throw DbError(u"查询中不包含作为聚合函数一部分的指定表达式“"_s + written +
                              u"”。"_s);
            }
            s += c->extent;
            continue;
        }
        ++s;
    }
}

int GroupingCheck::groupedAt(int s, int to) const
{
    for (auto [a, b] : m_keys) {
        if (s + (b - a) <= to && sameTokens(m_e, a, b, s, s + (b - a)))
            return b - a;
    }
    return 0;
}

bool GroupingCheck::isGroupedColumn(const ColumnRef& c) const
{
    for (auto [a, b] : m_keys) {
        const std::optional<ColumnRef> key = columnRefAt(m_e, m_tables, a, b);
        if (key && key->extent == b - a && key->column == c.column)
            return true;
    }
    return false;
}

} // namespace db::jet
