#include "platform/db/jet/JetTranslation.h"

#include "platform/db/jet/JetTypes.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace db::jet {

std::vector<UnionPiece> unionPieces(const JetEmitter& e, int query)
{
    // (A UNION in parentheses of its own is a part, but where it comes first: the parts unite
    // from the left, and the parentheses group what they would group anyway.)
    std::vector<UnionPiece> pieces;
    std::vector<std::pair<int, bool>> open{{query, true}}; // a node, and whether it comes first
    while (!open.empty()) {
        const auto [n, leftmost] = open.back();
        open.pop_back();
        const JetNode& x = e.node(n);
        if (x.kind == JetNode::Kind::Union && (leftmost || !isPunct(e.at(x.first), u"("))) {
            pieces.push_back({x.op, n, true});
            for (const int c : x.children) {
                if (e.node(c).role != JetNode::Role::OrderKey)
                    open.emplace_back(c, leftmost && c == x.children.front());
            }
        } else {
            pieces.push_back({x.first, n, false});
        }
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const UnionPiece& a, const UnionPiece& b) { return a.at < b.at; });
    return pieces;
}

std::vector<int> partsOf(const JetEmitter& e, int query)
{
    std::vector<int> parts;
    for (const UnionPiece& p : unionPieces(e, query)) {
        if (!p.unite && (p.node == query || !isPunct(e.at(e.node(p.node).first), u"(")))
            parts.push_back(p.node);
    }
    return parts;
}

std::vector<int> unionOrderKeys(const JetEmitter& e, int query)
{
    for (const int part : partsOf(e, query)) {
        if (SelectClauses c = selectClauses(e, part); !c.orderKeys.empty())
            return std::move(c.orderKeys);
    }
    std::vector<int> keys;
    for (const int c : e.node(query).children) {
        if (e.node(c).role == JetNode::Role::OrderKey)
            keys.push_back(c);
    }
    return keys;
}

namespace {

class QueryWriter
{
public:
    QueryWriter(const JetEmitter& e, int query, const QueryWriting& how)
        : m_e(e), m_query(query), m_how(how)
    {
    }

    // The clauses [first, stop) of the query's first SELECT c (and of the rest of its UNION).
    void clauses(ClauseText& out, const SelectClauses& c, Clause first, Clause stop)
    {
        const bool united = m_e.node(m_query).kind == JetNode::Kind::Union;
        const std::vector<int> order = united ? unionOrderKeys(m_e, m_query) : c.orderKeys;
        if (first <= Clause::Where && Clause::Where < stop && !m_how.rowFilter.isEmpty()) {
            // DISTINCTROW's condition is added to the WHERE: the clauses before it, the WHERE
            // with it, then the rest after one blank.
            select(out, c, first, Clause::Where, order);
            if (c.where >= 0)
                out.text(u" WHERE ("_s + m_e.emitNode(c.where).trimmed() + u") AND "_s +
                         m_how.rowFilter);
            else
                out.text(u" WHERE "_s + m_how.rowFilter);
            if (stop > Clause::Group) {
                ClauseText rest(m_e);
                select(rest, c, Clause::Group, stop, order);
                if (!rest.empty())
                    out.text(u' ' + rest.take());
            }
            return;
        }
        select(out, c, first, stop, order);
    }

private:
    // The clauses [first, stop) of the query whose first SELECT is c, with order: the keys of
    // the ORDER BY that orders its rows.
    void select(ClauseText& out, const SelectClauses& c, Clause first, Clause stop,
                const std::vector<int>& order)
    {
        auto within = [&](Clause k) { return first <= k && k < stop; };
        if (within(Clause::List))
            list(out, c);
        if (within(Clause::From) && c.from >= 0) {
            out.word(c.fromAt);
            out.node(c.from);
        }
        if (within(Clause::Where) && c.where >= 0) {
            out.word(c.whereAt);
            out.node(c.where);
        }
        if (within(Clause::Group) && !c.groupKeys.empty()) {
            out.words(c.groupAt, c.groupAt + 2);
            out.list(c.groupKeys);
        }
        if (within(Clause::Having) && c.having >= 0) {
            out.word(c.havingAt);
            out.node(c.having);
        }
        if (within(Clause::Union))
            laterParts(out, c.select, order);
        if (within(Clause::Order))
            orderBy(out, order);
    }

    // The select list: each item with its alias and the comma after it (the table INTO names is
    // made by the connection, not the engine).
    void list(ClauseText& out, const SelectClauses& c)
    {
        int end = c.end;
        for (const int at : {c.into >= 0 ? m_e.node(c.into).first - 1 : -1, c.fromAt, c.whereAt,
                             c.groupAt, c.havingAt, c.orderAt}) {
            if (at >= 0)
                end = std::min(end, at);
        }
        const bool ownItems = m_how.item && c.select == firstSelectOf(m_e, m_query);
        for (size_t i = 0; i < c.items.size(); ++i) {
            const JetNode& item = m_e.node(c.items[i]);
            if (ownItems)
                m_how.item(out, i, c.items[i]);
            else
                out.node(c.items[i]);
            // (Its alias, and the comma before the next.)
            out.words(item.last + 1, i + 1 < c.items.size() ? m_e.node(c.items[i + 1]).first : end);
        }
    }

    // The parts of a UNION after its first, each after the words that unite it with the one
    // before.
    void laterParts(ClauseText& out, int firstPart, const std::vector<int>& order)
    {
        if (m_e.node(m_query).kind != JetNode::Kind::Union)
            return;
        for (const UnionPiece& p : unionPieces(m_e, m_query)) {
            if (p.node == firstPart) {
                continue;
            } else if (p.unite) {
                out.word(p.at);
                if (m_e.node(p.node).negated)
                    out.word(p.at + 1);
            } else {
                part(out, p.node, order);
            }
        }
    }

    // A later part of a UNION: a query in parentheses as the rows of the query it is, a SELECT
    // with a DISTINCTROW of its own over a join as the query it is, any other as written.
    void part(ClauseText& out, int n, const std::vector<int>& order)
    {
        const JetNode& x = m_e.node(n);
        if (isPunct(m_e.at(x.first), u"(")) {
            // (As the rows of a derived table: SQLite takes no part of a UNION in parentheses.)
            out.piece(x.first,
                      u"SELECT * FROM ("_s + translateSelect(m_e, false, n, true).sql + u") AS "_s +
                          m_e.m_sql.quoteIdentifier(u"_mv_u"_s + QString::number(x.first)));
            return;
        }
        const SelectClauses c = selectClauses(m_e, n);
        const bool ordersUnion = !c.orderKeys.empty() && c.orderKeys == order;
        if (m_e.distinctRowOverJoin(n)) {
            out.piece(c.selectAt, translateSelect(m_e, false, n, true, true).sql);
        } else {
            writeSelectHead(out, m_e, c);
            select(out, c, Clause::List, Clause::Union, order);
        }
        if (!ordersUnion)
            orderBy(out, c.orderKeys);
    }

    // ORDER BY and its keys, each with its ASC or DESC and Nulls where the old engine sorted
    // them: first in an ascending key, last in a descending one.
    void orderBy(ClauseText& out, const std::vector<int>& keys)
    {
        if (keys.empty())
            return;
        const int orderAt = m_e.node(keys.front()).first - 2;
        out.words(orderAt, orderAt + 2);
        for (size_t i = 0; i < keys.size(); ++i) {
            const JetNode& key = m_e.node(keys[i]);
            if (i > 0)
                out.word(key.first - 1);
            out.node(keys[i]);
            const int after = key.last + 1;
            const bool descending = m_e.wordAt(after, u"desc");
            if (descending || m_e.wordAt(after, u"asc"))
                out.word(after);
            out.text(m_e.m_sql.nullsOrder(descending));
        }
    }

    const JetEmitter& m_e;
    const int m_query;
    const QueryWriting& m_how;
};

} // namespace

void ClauseText::word(int s)
{
    blank(s);
    int next = s + 1;
    JetEmitter::appendOwn(m_out, m_e.emitAt(s, s + 1, next));
}

void ClauseText::words(int from, int to)
{
    for (int s = from; s < to; ++s)
        word(s);
}

void ClauseText::node(int n)
{
    blank(m_e.node(n).first);
    JetEmitter::append(m_out, m_e.emitNode(n));
}

void ClauseText::list(const std::vector<int>& nodes)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i > 0)
            word(m_e.node(nodes[i]).first - 1);
        node(nodes[i]);
    }
}

void ClauseText::piece(int s, const QString& text)
{
    blank(s);
    JetEmitter::append(m_out, text);
}

void ClauseText::blank(int s)
{
    if (m_started && m_e.blankBefore(s))
        m_out += u' ';
    m_started = true;
}

void writeSelectHead(ClauseText& out, const JetEmitter& e, const SelectClauses& c, bool rows)
{
    const int rowsWord = e.node(c.select).op;
    out.word(c.selectAt);
    if (rowsWord >= 0 && rows && !e.leftOut(rowsWord))
        out.word(rowsWord);
    out.words(rowsWord >= 0 ? rowsWord + 1 : c.selectAt + 1, c.listStart); // TOP n [PERCENT]
}

void writeClauses(ClauseText& out, const JetEmitter& e, int query, const SelectClauses& c,
                  Clause first, Clause stop, const QueryWriting& how)
{
    QueryWriter(e, query, how).clauses(out, c, first, stop);
}

QString writeClauses(const JetEmitter& e, int query, const SelectClauses& c, Clause first,
                     Clause stop, const QString& rowFilter)
{
    ClauseText out(e);
    writeClauses(out, e, query, c, first, stop, QueryWriting{rowFilter, {}});
    return out.take();
}

} // namespace db::jet
