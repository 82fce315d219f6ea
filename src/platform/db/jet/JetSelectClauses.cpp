/*
 * Splits one SELECT of the syntax tree into its clauses, keeping for each both its node and its
 * range of significant tokens. A first pass sorts the children by role; the token places are then
 * counted from the nodes' own first and last tokens, since the clause words lie outside those
 * nodes. Each range runs from the clause's first word to just past its last token. For a UNION,
 * the leftmost SELECT can be found first and passed on.
 */
#include "platform/db/jet/JetTranslation.h"

#include "platform/db/jet/JetTypes.h"

namespace db::jet {

// Node n must be a SELECT with at least one item, as the first item is read without a check.
SelectClauses selectClauses(const JetEmitter& e, int n)
{
    using K = JetNode::Kind;
    using R = JetNode::Role;
    const JetNode& select = e.node(n);
    SelectClauses c;
    c.select = n;
    for (const int child : select.children) {
        const JetNode& x = e.node(child);
        switch (x.role) {
        case R::Item:
            c.items.push_back(child);
            break;
        case R::Where:
            c.where = child;
            break;
        case R::GroupKey:
            c.groupKeys.push_back(child);
            break;
        case R::Having:
            c.having = child;
            break;
        case R::OrderKey:
            c.orderKeys.push_back(child);
            break;
        case R::Into:
            c.into = child;
            break;
        default:
            if (x.kind == K::Table || x.kind == K::Join)
                c.from = child;
            break;
        }
    }
    // SELECT [ALL | DISTINCT | DISTINCTROW] [TOP n [PERCENT]] items
    c.listStart = e.node(c.items.front()).first;
    const int topWords = select.text.isEmpty() ? 0 : (select.percent ? 3 : 2);
    // For SELECT DISTINCT TOP 5 a, the list starts at 4, and 4 - 1 - 2 - 1 gives 0, the place of
    // SELECT.
    c.selectAt = c.listStart - 1 - topWords - (select.op >= 0 ? 1 : 0);
    // (A SELECT in parentheses holds them: as many close after it as open before.)
    c.end = select.last + 1 - (c.selectAt - select.first);
    if (c.from >= 0) {
        c.fromAt = e.node(c.from).first - 1;
        c.fromEnd = e.node(c.from).last + 1;
    }
    if (c.where >= 0) {
        c.whereAt = e.node(c.where).first - 1;
        c.whereEnd = e.node(c.where).last + 1;
    }
    if (!c.groupKeys.empty()) {
        // GROUP BY is two words, hence 2 back, where WHERE and HAVING take 1.
        c.groupAt = e.node(c.groupKeys.front()).first - 2;
        c.groupEnd = e.node(c.groupKeys.back()).last + 1;
    }
    if (c.having >= 0) {
        c.havingAt = e.node(c.having).first - 1;
        c.havingEnd = e.node(c.having).last + 1;
    }
    if (!c.orderKeys.empty()) {
        c.orderAt = e.node(c.orderKeys.front()).first - 2;
        c.orderEnd = e.node(c.orderKeys.back()).last + 1;
        // The sort direction lies outside the key's node, so the range is stretched over it.
        if (e.wordAt(c.orderEnd, u"asc") || e.wordAt(c.orderEnd, u"desc"))
            ++c.orderEnd;
    }
    // An aggregate anywhere outside its subqueries makes the SELECT one group.
    std::vector<int> open(select.children.begin(), select.children.end());
    while (!open.empty() && !c.aggregate) {
        const JetNode& x = e.node(open.back());
        open.pop_back();
        if (x.kind == K::Subquery)
            continue;
        c.aggregate = x.kind == K::Call && isAggregate(e.at(x.op));
        open.insert(open.end(), x.children.begin(), x.children.end());
    }
    // FROM name [[AS] alias]: one table by its own name.
    if (c.from >= 0) {
        const JetNode& table = e.node(c.from);
        if (isName(e.at(table.first)))
            c.table = table.first;
        const int aliasWords = table.text.isEmpty() ? 0 : (e.wordAt(table.last - 1, u"as") ? 2 : 1);
        // Orders AS o spans 2 tokens past its first and has 2 alias words, so it matches; further
        // tokens, such as parentheses, break the equality.
        c.oneTable = table.kind == K::Table && table.children.empty() &&
                     table.last - table.first == aliasWords;
        c.alias = c.oneTable ? table.text : QString();
    }
    return c;
}

int firstSelectOf(const JetEmitter& e, int query)
{
    while (e.node(query).kind == JetNode::Kind::Union)
        query = e.node(query).children.front();
    return query;
}

} // namespace db::jet
