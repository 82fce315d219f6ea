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

// The SELECT at selectAt, if it groups (an aggregate alone makes the whole table one group),
// shows only what its groups hold, in its list, its HAVING and its ORDER BY (a UNION's ORDER BY
// names the columns of the whole, not of a part).
void checkGroupedSelect(const JetEmitter& e, int selectAt)
{
    const int n = e.count();
    int p = selectAt + 1;
    if (e.wordAt(p, u"distinct") || e.wordAt(p, u"distinctrow"))
        ++p;
    if (e.wordAt(p, u"top"))
        p += e.wordAt(p + 2, u"percent") ? 3 : 2;
    const int listStart = p;
    int fromAt = -1, groupAt = -1, havingAt = -1, orderAt = -1, end = n;
    std::vector<int> clauses;
    bool aggregate = false, unionPart = false;
    std::vector<bool> opened; // each open "(": whether it opens a subquery
    int subqueries = 0;
    for (int i = p; i < n && end == n; ++i) {
        const Token& t = e.at(i);
        if (isPunct(t, u"(")) {
            // A subquery is checked as a SELECT of its own: nothing in it is this one's.
            if (const int close = e.closingOf(i); close >= 0 && e.wordAt(i + 1, u"select")) {
                i = close;
                continue;
            }
            opened.push_back(e.wordAt(i + 1, u"select"));
            subqueries += opened.back() ? 1 : 0;
            continue;
        }
        if (isPunct(t, u")")) {
            if (opened.empty()) {
                end = i;
                break;
            }
            subqueries -= opened.back() ? 1 : 0;
            opened.pop_back();
            continue;
        }
        if (subqueries == 0 && isAggregate(t) && i + 1 < n && isPunct(e.at(i + 1), u"("))
            aggregate = true;
        if (!opened.empty())
            continue;
        if (isWord(t, u"union") || isWord(t, u"pivot")) {
            unionPart = isWord(t, u"union");
            end = i;
        } else if (isWord(t, u"from") && fromAt < 0) {
            fromAt = i;
        } else if (fromAt >= 0 && (isWord(t, u"where") || isWord(t, u"group") ||
                                   isWord(t, u"having") || isWord(t, u"order") ||
                                   isWord(t, u"limit"))) {
            clauses.push_back(i);
            if (isWord(t, u"group") && groupAt < 0 && e.wordAt(i + 1, u"by"))
                groupAt = i;
            else if (isWord(t, u"having") && havingAt < 0)
                havingAt = i;
            else if (isWord(t, u"order") && orderAt < 0)
                orderAt = i;
        }
    }
    if (fromAt < 0 || (groupAt < 0 && havingAt < 0 && !aggregate))
        return;
    // A later part of a UNION, in parentheses or not.
    const int before = selectAt > 0 && isPunct(e.at(selectAt - 1), u"(") ? selectAt - 1 : selectAt;
    unionPart = unionPart || (before > 0 && (e.wordAt(before - 1, u"union") ||
                                             (e.wordAt(before - 1, u"all") &&
                                              e.wordAt(before - 2, u"union"))));
    if (before < selectAt && e.wordAt(e.matching(before) + 1, u"union"))
        unionPart = true;
    auto clauseEnd = [&](int at) {
        for (const int c : clauses) {
            if (c > at)
                return c;
        }
        return end;
    };
    const int fromEnd = clauses.empty() ? end : clauses.front();
    const GroupingCheck check(
        e, tablesRead(e, fromAt, fromEnd),
        groupAt >= 0 ? e.items(groupAt + 2, clauseEnd(groupAt)) : std::vector<std::pair<int, int>>());
    for (auto [a, z] : e.items(listStart, fromAt)) {
        const int valueTo = valueEnd(e, a, z);
        const bool allOf = (valueTo - a == 1 && isPunct(e.at(a), u"*")) ||
                           (valueTo - a == 3 && isPunct(e.at(a + 2), u"*"));
        // (The old engine grouped no row by "*"; the server would, by a table's key.)
        if (allOf)
            throw DbError(GroupedStarText());
        check.check(a, valueTo);
    }
    if (havingAt >= 0)
        check.check(havingAt + 1, clauseEnd(havingAt));
    if (orderAt >= 0 && !unionPart)
        check.check(orderAt + 2, clauseEnd(orderAt), true);
}

} // namespace

// Every SELECT of the statement that groups, the crosstab's own rows aside (checked with it).
void checkGroupedSelects(const JetEmitter& e)
{
    const bool crosstab = e.wordAt(0, u"transform");
    for (int s = 0, depth = 0; s < e.count(); ++s) {
        if (isPunct(e.at(s), u"("))
            ++depth;
        else if (isPunct(e.at(s), u")"))
            --depth;
        else if (isWord(e.at(s), u"select") && !(crosstab && depth == 0))
            checkGroupedSelect(e, s);
    }
}

// "ORDER BY" and the grouped expressions [from, to), ascending: the groups as the old engine
// listed them when the statement named no order.
QString groupOrder(const JetEmitter& e, int from, int to)
{
    QStringList keys;
    for (auto [a, b] : e.items(from, to))
        keys << e.emitRange(a, b).trimmed() + e.m_sql.nullsOrder(false);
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
