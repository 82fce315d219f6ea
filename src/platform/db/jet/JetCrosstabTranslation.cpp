#include "platform/db/jet/JetTranslator.h"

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
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace db::jet {

namespace {

// The statement of a crosstab with a column for each value: parts holds its head (SELECT and
// the row headings), its tail (FROM and the rest) and the pieces of a cell's expression, between
// which each value's test of the pivot goes; literals as the statement writes the values (NULL
// for the groups without one), names as the columns are called.
QString crosstabSql(const JetEngineSql& spellings, const QStringList& parts,
                    const QStringList& literals, const QStringList& names)
{
    QString sql = parts.value(0);
    for (int i = 0; i < literals.size(); ++i) {
        const QString test = literals[i] == u"NULL"_s ? u"_mv_x._mv_pv IS NULL"_s
                                                       : u"_mv_x._mv_pv = "_s + literals[i];
        QString cell = parts.value(2);
        for (int k = 3; k < parts.size(); ++k)
            cell += test + parts[k];
        sql += u", "_s + cell + u" AS "_s + spellings.quoteIdentifier(names[i]);
        // The cell is written again for every value: held to the translation's bound as it
        // grows, whether the values are written in the statement or read.
        JetWork::holdTo(sql.size());
    }
    return sql + u' ' + parts.value(1);
}

// The types of a crosstab's columns, from its row headings' types and its cells' type last: the
// cells' type once for each of its values.
void withCellTypes(QStringList& types, int values)
{
    if (types.isEmpty())
        return;
    const QString cell = types.takeLast();
    for (int i = 0; i < values; ++i)
        types << cell;
}

// The heading the old engine gave a crosstab's row column, the select item n: its alias, its
// column's name, or Expr1000, Expr1001, ... for the other expressions.
QString rowHeading(const JetEmitter& e, int n, int& expressions)
{
    if (const QString alias = e.itemAlias(n); !alias.isEmpty())
        return alias;
    if (e.node(n).kind == JetNode::Kind::Column) {
        if (const Target* c = e.columnOf(e.node(n)))
            return c->field.name;
    }
    return u"Expr"_s + QString::number(1000 + expressions++);
}

// The crosstab's node in the statement's tree; -1 where the grammar did not read it.
int crosstabNode(const JetEmitter& e)
{
    const std::vector<JetNode>& nodes = e.m_types.tree().nodes;
    for (size_t n = 0; n < nodes.size(); ++n) {
        if (nodes[n].kind == JetNode::Kind::Crosstab)
            return int(n);
    }
    return -1;
}

// The type of the crosstab's part n (0: the cell's expression, 2: the PIVOT's) where the
// statement's tree gives one.
JetType crosstabPartType(const JetEmitter& e, size_t part)
{
    const int n = crosstabNode(e);
    if (n < 0 || e.node(n).children.size() <= part)
        return JetType::Unknown;
    return e.m_types.typeOfNode(e.node(n).children[part]);
}

} // namespace

// TRANSFORM cell SELECT rows FROM ... GROUP BY rows [HAVING ...] PIVOT p [IN (v, ...)]: a row for
// each group with a column for each value of p (ascending, the groups without one first under
// "<>", or the values IN names, in its order). The cell's aggregates are computed once for each
// group and value, as the old engine computed them (First and Last of that cell's own rows, a
// Count of none left empty), and an expression around them is computed for every cell, the
// empty ones too (Nz(Sum(x), 0) gives 0 there).
TranslatedStatement translateCrosstab(JetEmitter& e)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::Select;
    st.crosstab = true;
    // A statement the grammar did not read is handed on as written (an operator is told where
    // the reading stopped).
    const int crosstab = crosstabNode(e);
    if (crosstab < 0) {
        st.sql = e.emitRange(0, e.count());
        return st;
    }
    const JetNode& x = e.node(crosstab);
    const JetNode& select = e.node(x.children[1]);
    // PIVOT p IN (v, ...) reads as p taken In the list: the values name the columns.
    std::vector<int> values(x.children.begin() + 3, x.children.end());
    int pivotAt = x.children[2];
    if (values.empty() && e.node(pivotAt).kind == JetNode::Kind::InList &&
        !e.node(pivotAt).negated) {
        const JetNode& list = e.node(pivotAt);
        values.assign(list.children.begin() + 1, list.children.end());
        pivotAt = list.children[0];
    }
    // The SELECT's parts: its row columns, FROM list, grouped values, HAVING and ORDER BY.
    std::vector<int> items, keyNodes, orderNodes;
    int fromNode = -1, havingNode = -1;
    for (const int child : select.children) {
        switch (e.node(child).role) {
        case JetNode::Role::Item:
            items.push_back(child);
            break;
        case JetNode::Role::GroupKey:
            keyNodes.push_back(child);
            break;
        case JetNode::Role::OrderKey:
            orderNodes.push_back(child);
            break;
        case JetNode::Role::Having:
            havingNode = child;
            break;
        case JetNode::Role::None:
            fromNode = child;
            break;
        default:
            break;
        }
    }
    // The cell's aggregates, outermost first (not those of a query inside it).
    std::vector<int> aggregates;
    const auto aggregateCall = [&](const JetNode& n) {
        return n.kind == JetNode::Kind::Call && isAggregate(e.at(n.op));
    };
    const auto findAggregates = [&](auto&& self, int n) -> void {
        const JetNode& node = e.node(n);
        if (aggregateCall(node)) {
            aggregates.push_back(n);
            return;
        }
        if (node.kind == JetNode::Kind::Select)
            return;
        for (const int child : node.children)
            self(self, child);
    };
    findAggregates(findAggregates, x.children[0]);
    if (fromNode < 0 || keyNodes.empty() || aggregates.empty())
        throw DbError(u"语句有语法错误。\nTRANSFORM 语句的写法是：TRANSFORM 合计函数(字段) SELECT "
                      u"行标题 FROM 表 GROUP BY 行标题 PIVOT 列标题"_s);
    const JetEngineSql& spellings = e.m_sql;
    const SelectClauses clauses = selectClauses(e, x.children[1]);
    // TRANSFORM ... SELECT ... INTO t: the connection makes t of the crosstab's rows.
    st.intoTable = intoTableOf(e, clauses);
    st.selectsInto = !st.intoTable.isEmpty();

    // Each row column's value.
    std::vector<std::pair<int, int>> rows;
    for (const int item : items)
        rows.emplace_back(e.node(item).first, e.node(item).last + 1);
    std::vector<std::pair<int, int>> keys;
    for (const int k : keyNodes)
        keys.emplace_back(e.node(k).first, e.node(k).last + 1);
    // The row columns show the groups, as in any grouped statement.
    const GroupingCheck check(e, tablesRead(e, fromNode), keyNodes);
    bool rowAggregates = havingNode >= 0;
    const auto holdsAggregate = [&](auto&& self, int n) -> bool {
        if (aggregateCall(e.node(n)))
            return true;
        for (const int child : e.node(n).children) {
            if (self(self, child))
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        check.check(items[i]);
        rowAggregates = rowAggregates || holdsAggregate(holdsAggregate, items[i]);
    }

    // FROM with its WHERE, the grouped values as the statement lists them, the pivot.
    const QString source =
        writeClauses(e, x.children[1], clauses, Clause::From, Clause::Group).trimmed();
    ClauseText grouped(e);
    grouped.list(keyNodes);
    const QString keyList = grouped.take().trimmed();
    const QString pivot = e.emitNode(pivotAt).trimmed();
    QStringList rowColumns, keyColumns, headings, cellColumns;
    int expressions = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        rowColumns << e.emitNode(items[i]).trimmed() + u" AS _mv_r"_s + QString::number(i);
        headings << rowHeading(e, items[i], expressions);
    }
    for (size_t j = 0; j < keyNodes.size(); ++j)
        keyColumns << e.emitNode(keyNodes[j]).trimmed() + u" AS _mv_k"_s + QString::number(j);
    for (size_t k = 0; k < aggregates.size(); ++k)
        cellColumns << e.emitNode(aggregates[k]).trimmed() + u" AS _mv_a"_s + QString::number(k);

    // The cells: each (group, value) once (grouped by the pivot's column: a constant there is
    // a value, not a column's number). The rows: the same table when their columns are the
    // groups' values alone; a table of their own, joined by the grouped values, when they hold
    // aggregates of the whole group or the groups are chosen by HAVING.
    auto cellTable = [&](const QStringList& leading) {
        return u"SELECT "_s + (leading + keyColumns).join(u", "_s) + u", "_s + pivot +
               u" AS _mv_pv, "_s + cellColumns.join(u", "_s) + u' ' + source + u" GROUP BY "_s +
               keyList + u", _mv_pv"_s;
    };
    const QString rowsOf = rowAggregates ? u"_mv_r"_s : u"_mv_x"_s;
    QString from;
    if (rowAggregates) {
        const QString rowTable =
            u"SELECT "_s + (rowColumns + keyColumns).join(u", "_s) + u' ' + source +
            u" GROUP BY "_s + keyList +
            (havingNode >= 0
                 ? u' ' + writeClauses(e, x.children[1], clauses, Clause::Having, Clause::Union)
                              .trimmed()
                 : QString());
        QStringList same;
        for (size_t j = 0; j < keys.size(); ++j) {
            const QString column = u"._mv_k"_s + QString::number(j);
            same << spellings.nullSafeEquals(u"_mv_r"_s + column, u"_mv_x"_s + column);
        }
        from = u"FROM ("_s + rowTable + u") AS _mv_r LEFT JOIN ("_s + cellTable({}) +
               u") AS _mv_x ON "_s + same.join(u" AND "_s);
    } else {
        from = u"FROM ("_s + cellTable(rowColumns) + u") AS _mv_x"_s;
    }
    QStringList shown, grouping, order;
    for (int i = 0; i < int(rows.size()); ++i) {
        shown << rowsOf + u"._mv_r"_s + QString::number(i) + u" AS "_s +
                     spellings.quoteIdentifier(headings[i]);
        grouping << rowsOf + u"._mv_r"_s + QString::number(i);
    }
    // The rows in the order the statement gives, by its row headings and grouped values, then
    // by the grouped values, as the old engine listed them.
    std::vector<bool> ordered(keys.size(), false);
    for (const int k : orderNodes) {
        const int a = e.node(k).first;
        const int z = e.node(k).last + 1;
        const bool descending = e.wordAt(z, u"desc");
        QString column;
        for (size_t j = 0; j < keys.size() && column.isEmpty(); ++j) {
            if (writtenAlike(e, {a, z}, keys[j])) {
                column = rowsOf + u"._mv_k"_s + QString::number(j);
                ordered[j] = true;
            }
        }
        for (size_t i = 0; i < rows.size() && column.isEmpty(); ++i) {
            const bool heading = z == a + 1 && isName(e.at(a)) &&
                                 e.at(a).text.compare(headings[int(i)], Qt::CaseInsensitive) == 0;
            if (heading || writtenAlike(e, {a, z}, rows[i]))
                column = rowsOf + u"._mv_r"_s + QString::number(i);
        }
        if (column.isEmpty())
            throw DbError(
                u"语句有语法错误：交叉表的 ORDER BY 只能按行标题或 GROUP BY 的字段排序。"_s);
        order << column + (descending ? u" DESC"_s : QString()) + spellings.nullsOrder(descending);
    }
    for (int j = 0; j < int(keys.size()); ++j) {
        grouping << rowsOf + u"._mv_k"_s + QString::number(j);
        if (!ordered[size_t(j)])
            order << rowsOf + u"._mv_k"_s + QString::number(j) + spellings.nullsOrder(false);
    }
    st.crosstabParts = {u"SELECT "_s + shown.join(u", "_s),
                        from + u" GROUP BY "_s + grouping.join(u", "_s) + u" ORDER BY "_s +
                            order.join(u", "_s)};
    // The cell's expression around its aggregates, each of them the one value of its cell:
    // written with a mark standing in for each, then parted at the marks.
    auto mark = [](size_t k) { return u"\x01mv"_s + QString::number(k) + u'\x01'; };
    for (size_t k = 0; k < aggregates.size(); ++k)
        e.standIn(aggregates[k], mark(k));
    const QString around = e.emitNode(x.children[0]);
    e.clearStandIns();
    qsizetype at = 0;
    QString piece;
    for (size_t k = 0; k < aggregates.size(); ++k) {
        const qsizetype found = around.indexOf(mark(k), at);
        if (found < 0 || around.count(mark(k)) != 1)
            throw DbError(u"语句有语法错误。"_s);
        st.crosstabParts << piece + around.mid(at, found - at) + u"MAX(CASE WHEN "_s;
        piece = u" THEN _mv_x._mv_a"_s + QString::number(k) + u" END)"_s;
        at = found + mark(k).size();
    }
    st.crosstabParts << piece + around.mid(at);
    // A date in the cells shows as a date, as in any column (the local file gives the cell its
    // text): the row headings' types as the engine gives them, then the cells' one type for
    // every value.
    if (crosstabPartType(e, 0) == JetType::Date)
        st.columnTypes = QStringList(qsizetype(rows.size()), QString()) << u"DATETIME"_s;
    if (!values.empty()) {
        QStringList literals, names;
        for (const int v : values) {
            const JetNode& value = e.node(v);
            literals << e.emitNode(v).trimmed();
            names << (value.first == value.last ? e.at(value.first).text : literals.back());
        }
        st.sql = crosstabSql(spellings, st.crosstabParts, literals, names);
        withCellTypes(st.columnTypes, int(literals.size()));
        return st;
    }
    // A date heads its column as the program writes a date, beside its value.
    const QString heading =
        crosstabPartType(e, 2) == JetType::Date ? u", "_s + e.m_sql.dateAsText(pivot) : QString();
    st.pivotValuesSql = u"SELECT DISTINCT "_s + pivot + heading + u' ' + source + u" ORDER BY 1"_s +
                        spellings.nullsOrder(false);
    return st;
}

} // namespace db::jet

namespace db {

using namespace jet;

namespace {

// The literal of a value of a PIVOT expression as the statement writes it (NULL for the groups
// without one), and the name of the column it heads; false for a binary value, which heads none.
bool literalOf(const QVariant& value, QString& literal, QString& name)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        literal = u"NULL"_s;
        name = u"<>"_s;
        return true;
    case QMetaType::LongLong:
    case QMetaType::Int:
        literal = name = QString::number(value.toLongLong());
        return true;
    case QMetaType::Double:
        literal = name = formatNumber(value.toDouble());
        return true;
    case QMetaType::QString:
        name = value.toString();
        literal = quoteString(name);
        return true;
    default:
        return false;
    }
}

// A text far past a heading's length is refused as it comes, before it is looked at further
// (every character takes at least one byte).
void refuseLongText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString();
    if (text.size() > kReaderHeadingChars && text.toUtf8().size() > 4 * kReaderHeadingChars)
        throw DbError(ReaderShapeRefusal({text}));
}

} // namespace

void CrosstabColumns::add(const QVariant& value)
{
    refuseLongText(value);
    QString literal, name;
    if (literalOf(value, literal, name))
        keep(literal, name);
}

void CrosstabColumns::add(const QVariant& value, const QVariant& heading)
{
    refuseLongText(value);
    refuseLongText(heading);
    QString literal, name, headingLiteral, headingText;
    if (!literalOf(value, literal, name) || !literalOf(heading, headingLiteral, headingText))
        return;
    // (The groups without a value keep their own heading.)
    keep(literal, literal == u"NULL"_s ? u"<>"_s : headingText);
}

void CrosstabColumns::keep(const QString& literal, const QString& name)
{
    if (m_names.size() >= kReaderColumns)
        throw DbError(ReaderColumnsRefusal(-1));
    if (const QString refusal = ReaderShapeRefusal({name}); !refusal.isEmpty())
        throw DbError(refusal);
    m_literals << literal;
    m_names << name;
}

void CrosstabColumns::complete(const Backend& backend, TranslatedStatement& st) const
{
    const JetOutputBound bound(st.outputBound > 0 ? st.outputBound
                                                  : std::numeric_limits<qsizetype>::max());
    st.sql = crosstabSql(engineSql(backend.engine()), st.crosstabParts, m_literals, m_names);
    withCellTypes(st.columnTypes, int(m_literals.size()));
}

void CompleteCrosstab(const Backend& backend, TranslatedStatement& st, const QVariantList& values)
{
    CrosstabColumns columns;
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QVariantList) {
            const QVariantList pair = value.toList();
            columns.add(pair.value(0), pair.value(1));
        } else {
            columns.add(value);
        }
    }
    columns.complete(backend, st);
}

} // namespace db
