#include "platform/db/jet/JetTranslation.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTypes.h"

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace db::jet {

namespace {

// The declared type of a select item's expression n where the translator knows it: a date or a
// text as the old engine typed it (a date on the local file is its text otherwise), a count and
// a sum as one type on both engines; a number otherwise keeps the engine's own, whole or not.
QString itemType(const JetEmitter& e, int n)
{
    for (const JetEmitter::Wrap& w : e.m_nodeWraps[size_t(n)]) {
        if (w.kind == JetEmitter::Wrap::UnionText || w.kind == JetEmitter::Wrap::TextNz)
            return u"TEXT"_s;
    }
    const JetNode& item = e.node(n);
    const bool call = item.kind == JetNode::Kind::Call;
    if (call && isWord(e.at(item.op), u"count"))
        return u"INTEGER"_s;
    switch (e.m_types.typeOfNode(n)) {
    case JetType::Date:
        return u"DATETIME"_s;
    case JetType::Text:
        return u"TEXT"_s;
    case JetType::Number:
    case JetType::Currency:
        // (A choice of a fraction and a whole number: the local file's value of the first row
        // would decide the column's kind for all.)
        if (call) {
            const JetFunction* f = JetFunctionTable::function(e.at(item.op).text);
            if (isWord(e.at(item.op), u"sum") || (f && f->choosesValue()))
                return u"DOUBLE"_s;
        }
        return QString();
    default:
        return QString();
    }
}

QStringList itemTypes(const JetEmitter& e, const std::vector<int>& items)
{
    QStringList types;
    bool any = false;
    for (const int n : items) {
        types << itemType(e, n);
        any = any || !types.back().isEmpty();
    }
    return any ? types : QStringList();
}

// "SELECT *" over several tables: a name that more than one table has is given as "table.name",
// as the old engine named it; the others keep their plain names. Empty when a table is unknown.
QString joinedStar(const JetEmitter& e)
{
    QHash<QString, int> seen;
    std::vector<const JetEmitter::ScopeTable*> tables;
    for (const JetEmitter::ScopeTable& t : e.m_scope) {
        if (t.depth != 0)
            continue;
        if (t.resolved.isEmpty())
            return QString();
        tables.push_back(&t);
        for (const Target& c : t.columns)
            ++seen[c.field.name.toLower()];
    }
    if (tables.size() < 2)
        return QString();
    QStringList items;
    const JetEngineSql& spellings = e.m_sql;
    for (const JetEmitter::ScopeTable* t : tables) {
        const QString table = t->alias.isEmpty() ? t->resolved : t->alias;
        const QString qualifier =
            t->alias.isEmpty() ? spellings.quoteIdentifier(t->resolved) : t->alias;
        for (const Target& c : t->columns) {
            QString item = qualifier + u'.' + spellings.quoteIdentifier(c.field.name);
            if (seen.value(c.field.name.toLower()) > 1)
                item += u" AS "_s + spellings.quoteIdentifier(table + u'.' + c.field.name);
            items << item;
        }
    }
    return items.join(u", "_s);
}

// --- DISTINCTROW over a join: one row for each combination of the rows of the tables whose
// columns the list shows (the other tables' rows only decide which of them joined).

// The tables of tables whose columns the select list's items show; all of them for "*".
std::vector<const JetEmitter::ScopeTable*>
shownTables(const JetEmitter& e, const std::vector<const JetEmitter::ScopeTable*>& tables,
            const std::vector<int>& items)
{
    std::vector<const JetEmitter::ScopeTable*> shown;
    auto add = [&](const JetEmitter::ScopeTable* t) {
        if (std::find(shown.begin(), shown.end(), t) == shown.end())
            shown.push_back(t);
    };
    for (const int item : items) {
        const JetNode& x = e.node(item);
        if (x.kind == JetNode::Kind::Column && x.text == u"*"_s) {
            if (x.qualifier.isEmpty())
                return tables;
            for (const JetEmitter::ScopeTable* t : tables) {
                const QString& name = t->alias.isEmpty() ? t->name : t->alias;
                if (name.compare(x.qualifier, Qt::CaseInsensitive) == 0)
                    add(t);
            }
            continue;
        }
        // The columns it reads, not those of its subqueries.
        std::vector<int> open{item};
        while (!open.empty()) {
            const int n = open.back();
            open.pop_back();
            if (e.node(n).kind == JetNode::Kind::Subquery)
                continue;
            if (const std::optional<ColumnRef> c = columnRefOf(e, tables, n))
                add(c->table);
            open.insert(open.end(), e.node(n).children.rbegin(), e.node(n).children.rend());
        }
    }
    return shown;
}

// The condition that keeps, of the rows the FROM list of the SELECT c with its WHERE gives, the
// first for each combination of the shown tables' rows (by the tables' insertion keys).
QString distinctRowFilter(const JetEmitter& e, const SelectClauses& c,
                          const std::vector<const JetEmitter::ScopeTable*>& tables,
                          const std::vector<const JetEmitter::ScopeTable*>& shown)
{
    // (The key of a table an outer join found no row of is Null: 0, which no row has.)
    auto keyOf = [&](const JetEmitter::ScopeTable* t) {
        return u"COALESCE("_s +
               (t->alias.isEmpty() ? e.m_sql.quoteIdentifier(t->resolved) : t->alias) + u'.' +
               e.m_backend.insertionKey(t->resolved) + u", 0)"_s;
    };
    QStringList all, named, partition;
    for (size_t i = 0; i < tables.size(); ++i) {
        all << keyOf(tables[i]);
        named << all.back() + u" AS _mv_k"_s + QString::number(i);
    }
    for (const JetEmitter::ScopeTable* t : shown)
        partition << keyOf(t);
    QStringList kept;
    for (size_t i = 0; i < tables.size(); ++i)
        kept << u"_mv_k"_s + QString::number(i);
    return u"("_s + all.join(u", "_s) + u") IN (SELECT "_s + kept.join(u", "_s) +
           u" FROM (SELECT "_s + named.join(u", "_s) + u", row_number() OVER (PARTITION BY "_s +
           partition.join(u", "_s) + u" ORDER BY "_s + all.join(u", "_s) + u") AS _mv_dr "_s +
           writeClauses(e, c.select, c, Clause::From, Clause::Group).trimmed() +
           u") AS _mv_rows WHERE _mv_dr = 1)"_s;
}

// Whether node n holds a query: a derived table, or a subquery of a condition.
bool holdsQuery(const JetSyntaxTree& tree, int n)
{
    std::vector<int> open{n};
    while (!open.empty()) {
        const JetNode& x = tree.node(open.back());
        open.pop_back();
        if (x.kind == JetNode::Kind::Subquery)
            return true;
        open.insert(open.end(), x.children.begin(), x.children.end());
    }
    return false;
}

} // namespace

DistinctRowReading readDistinctRow(const JetEmitter& e, const SelectClauses& c)
{
    DistinctRowReading reading;
    if (c.from < 0 || c.groups() || holdsQuery(e.m_types.tree(), c.from))
        return reading;
    const std::vector<const JetEmitter::ScopeTable*> tables = tablesRead(e, c.from);
    const bool known =
        !tables.empty() &&
        std::all_of(tables.begin(), tables.end(), [](auto t) { return !t->resolved.isEmpty(); });
    if (!known)
        return reading;
    const auto shown = shownTables(e, tables, c.items);
    if (shown.empty())
        return reading;
    reading.distinct = false;
    if (shown.size() < tables.size())
        reading.filter = distinctRowFilter(e, c, tables, shown);
    return reading;
}

QString intoTableOf(const JetEmitter& e, const SelectClauses& c)
{
    if (c.into < 0)
        return QString();
    // The table is made by the connection, of the query's columns; a table of another file is
    // out of reach.
    const JetNode& into = e.node(c.into);
    if (into.last > into.first)
        throw DbError(u"SELECT … INTO 不能把表建到另一个数据库文件中。"_s);
    return e.at(into.first).text;
}

TranslatedStatement translateSelect(const JetEmitter& e, bool withKey, int query, bool subquery,
                                    bool partOfUnion)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::Select;
    const JetNode& q = e.node(query);
    const bool united = q.kind == JetNode::Kind::Union;
    const int first = firstSelectOf(e, query);
    const JetNode& select = e.node(first);
    const SelectClauses c = selectClauses(e, first);
    const bool distinctRow = e.distinctRowOverJoin(first);
    bool distinct = select.rows == JetNode::Rows::Distinct || distinctRow;
    const int top = select.text.isEmpty() ? -1 : select.text.toInt();
    const QString percent = select.percent ? select.text : QString(); // TOP n PERCENT: n
    const int fromAt = c.fromAt;
    const int groupAt = c.groupAt;
    const std::vector<int> orderKeys = partOfUnion ? std::vector<int>()
                                       : united    ? unionOrderKeys(e, query)
                                                   : c.orderKeys;
    const int orderAt = orderKeys.empty() ? -1 : e.node(orderKeys.front()).first - 2;
    const bool grouped = groupAt >= 0 || c.havingAt >= 0;
    st.selectsInto = c.into >= 0;
    if (!subquery && !partOfUnion) {
        // The old engine made a table of a whole statement's rows only.
        for (const JetNode& x : e.m_types.tree().nodes) {
            if (x.role == JetNode::Role::Into && (c.into < 0 || &x != &e.node(c.into)))
                throw DbError(u"语句有语法错误：INTO 只能写在语句的第一个 SELECT 中。"_s);
        }
    }
    st.intoTable = intoTableOf(e, c);

    // DISTINCTROW, of the statement or of the first part of its UNION.
    QString rowFilter;
    if (distinctRow && fromAt >= 0) {
        const DistinctRowReading reading = readDistinctRow(e, c);
        distinct = reading.distinct;
        rowFilter = reading.filter;
    }
    // The statement from its FROM up to the clause stop, with DISTINCTROW's condition (a later
    // part of a UNION without the ORDER BY that orders the whole union).
    auto body = [&](Clause stop) {
        return writeClauses(e, query, c, Clause::From,
                            partOfUnion ? std::min(stop, Clause::Order) : stop, rowFilter);
    };
    // Without an order of its own a grouped statement lists its groups by the grouped values,
    // ascending, as the old engine did (the server would give them in any order).
    QString groupedOrder;
    if (groupAt >= 0 && orderAt < 0 && !united && !subquery && !distinct && !st.selectsInto)
        groupedOrder = groupOrder(e, c.groupKeys);
    // "The first row" and "table order" are the order rows were added in, and an updatable
    // recordset addresses its rows by the insertion key: a statement on one table that does not
    // group is ordered by that key (after its own ORDER BY, to keep ties in table order). SQLite
    // reads a table in rowid order anyway, so the key costs nothing there. On the server it is
    // the table's automatic key (an index scan gives the order) or, in a table without one, its
    // hidden row key, which costs a sort before the first row; it stays there too, because the
    // server hands out a table's rows in the order they were last written, and a document's
    // lines read after an edit must still come in the order they were added. A statement that
    // groups (an aggregate anywhere outside a subquery makes it one group), joins, unites or
    // drops duplicates has no table order to keep, and a subquery's order is unseen unless its
    // TOP picks rows by it.
    const bool orderable = c.oneTable && !grouped && !c.aggregate && !united && !distinct &&
                           (!subquery || top >= 0);
    const JetNode& firstItem = e.node(c.items.front());
    const bool star = c.items.size() == 1 && firstItem.kind == JetNode::Kind::Column &&
                      firstItem.text == u"*"_s && firstItem.qualifier.isEmpty() &&
                      c.into < 0 && fromAt >= 0;
    if (c.table >= 0)
        st.table = e.resolvedTable(e.at(c.table).text);
    st.updatable = withKey && orderable && star && c.alias.isEmpty() && top < 0 && !subquery;

    const JetEngineSql& spellings = e.m_sql;
    const QString keyExpr = spellings.quoteIdentifier(c.alias.isEmpty() ? st.table : c.alias) +
                            u'.' + e.m_backend.insertionKey(st.table);

    if (!star && !subquery)
        st.columnTypes = itemTypes(e, c.items);
    QString list;
    // "*" itself, not the columns known now: a statement prepared on the server then follows a
    // column another workstation adds or renames (the hidden insertion key it brings along is
    // never shown as a field).
    if (st.updatable)
        list = keyExpr + u", *"_s;
    else if (star && !c.oneTable && !united && !grouped && !subquery)
        list = joinedStar(e);
    if (list.isEmpty())
        list = writeClauses(e, query, c, Clause::List, Clause::From);

    if (distinct && orderAt >= 0 && fromAt >= 0)
        e.orderKeys(orderKeys, c.items); // the old engine's checks of the order
    if (distinct && top >= 0 && fromAt >= 0 && (orderAt >= 0 || !percent.isEmpty())) {
        // DISTINCT with TOP: the distinct rows first, then the first n of them by the order with
        // the rows tied at the last place, or n per cent of them; tied rows in the order of the
        // columns, alike on both engines.
        const QStringList headings = e.headingsOf(c.items);
        const bool anyStar = headings.contains(QString());
        if (!anyStar || !subquery) {
            const QStringList keys =
                orderAt >= 0 ? e.orderKeys(orderKeys, c.items) : QStringList();
            QStringList sequence = keys;
            for (const QString& heading : headings) {
                if (!heading.isEmpty())
                    sequence << heading + spellings.nullsOrder(false);
            }
            auto over = [](const QStringList& order) {
                return order.isEmpty() ? u"()"_s : u"(ORDER BY "_s + order.join(u", "_s) + u')';
            };
            const QString kept = percent.isEmpty()
                                     ? u"_mv_rank <= "_s + QString::number(top)
                                     : u"(_mv_rank - 1) * 100 < "_s + percent + u" * _mv_count"_s;
            st.sql = u"SELECT "_s + (anyStar ? u"*"_s : headings.join(u", "_s)) +
                     u" FROM (SELECT *, rank() OVER "_s + over(keys.isEmpty() ? sequence : keys) +
                     u" AS _mv_rank, row_number() OVER "_s + over(sequence) +
                     u" AS _mv_row, count(*) OVER () AS _mv_count FROM (SELECT DISTINCT "_s + list +
                     u' ' + body(Clause::Order) + u") AS _mv_distinct) AS _mv_top WHERE "_s + kept +
                     u" ORDER BY _mv_row"_s;
            return st;
        }
    }
    // The columns of a subquery whose rows are ranked beside them: its own, by their headings
    // (empty where they have none of their own, "*", or two alike).
    QString ownColumns;
    if (subquery && top >= 0 && fromAt >= 0) {
        const QStringList headings = e.headingsOf(c.items);
        const bool named =
            !headings.contains(QString()) &&
            QSet<QString>(headings.begin(), headings.end()).size() == headings.size();
        ownColumns = named ? headings.join(u", "_s) : QString();
    }
    if (!percent.isEmpty() && fromAt >= 0) {
        // TOP n PERCENT: n per cent of the rows, rounded up, with the rows tied at the last place
        // when the statement orders them.
        const QString order = orderAt >= 0 ? writeClauses(e, query, c, Clause::Order, Clause::End)
                                           : (orderable ? u"ORDER BY "_s + keyExpr : groupedOrder);
        const QString sequence = orderAt >= 0 && orderable ? order + u", "_s + keyExpr : order;
        const QString place = orderAt >= 0 ? u"rank() OVER ("_s + order + u')'
                                           : u"row_number() OVER ("_s + sequence + u')';
        st.sql = u"SELECT "_s + (ownColumns.isEmpty() ? u"*"_s : ownColumns) + u" FROM (SELECT "_s +
                 list + u", "_s + place + u" AS _mv_rank, row_number() OVER ("_s + sequence +
                 u") AS _mv_row, count(*) OVER () AS _mv_count "_s + body(Clause::Order) +
                 u") AS _mv_top WHERE (_mv_rank - 1) * 100 < "_s + percent +
                 u" * _mv_count ORDER BY _mv_row"_s;
        return st;
    }
    if (top >= 0 && orderAt >= 0 && !distinct &&
        !e.m_sql.limitWithTies(top).isEmpty()) {
        st.sql = u"SELECT "_s + list + u' ' + body(Clause::End) + u' ' + e.m_sql.limitWithTies(top);
        return st;
    }
    if (top >= 0 && orderAt >= 0 && !distinct &&
        (!subquery || !ownColumns.isEmpty())) {
        // The rows tied at the last place come too, as the old engine gave them: ranked by the
        // order, then kept in it; a subquery's rows without their ranks. (A subquery of columns
        // without headings of their own takes the first n.)
        const QString order = writeClauses(e, query, c, Clause::Order, Clause::End);
        const QString sequence = order + (orderable ? u", "_s + keyExpr : QString());
        st.sql = u"SELECT "_s + (subquery ? ownColumns : u"*"_s) + u" FROM (SELECT "_s + list +
                 u", rank() OVER ("_s + order + u") AS _mv_rank, row_number() OVER ("_s + sequence +
                 u") AS _mv_row "_s + body(Clause::Order) + u") AS _mv_top WHERE _mv_rank <= "_s +
                 QString::number(top) + u" ORDER BY _mv_row"_s;
        return st;
    }

    QString out = u"SELECT "_s;
    if (distinct)
        out += u"DISTINCT "_s;
    out += list + u' ' + body(Clause::End);
    if (fromAt >= 0) {
        if (!groupedOrder.isEmpty())
            out += u' ' + groupedOrder;
        if (orderable)
            out += (orderAt >= 0 ? u", "_s : u" ORDER BY "_s) + keyExpr;
    }
    if (top >= 0)
        out += u' ' + spellings.limitClause(top);
    st.sql = out;
    return st;
}

} // namespace db::jet
