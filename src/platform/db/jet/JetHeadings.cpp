#include "platform/db/jet/JetEmitter.h"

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
#include <optional>

using namespace Qt::StringLiterals;

namespace db::jet {

bool JetEmitter::isReservedWord(const Token& t)
{
    static const char16_t* const words[] = {
        u"select",    u"from",        u"where", u"and",   u"or",       u"not",    u"on",
        u"as",        u"by",          u"order", u"group", u"having",   u"then",   u"else",
        u"when",      u"case",        u"end",   u"like",  u"between",  u"in",     u"is",
        u"null",      u"true",        u"false", u"set",   u"values",   u"into",   u"join",
        u"inner",     u"left",        u"right", u"outer", u"full",     u"cross",  u"union",
        u"all",       u"asc",         u"desc",  u"top",   u"percent",  u"limit",  u"distinct",
        u"exists",    u"mod",         u"xor",   u"eqv",   u"imp",      u"escape", u"pivot",
        u"transform", u"distinctrow", u"with",  u"over",  u"partition"};
    return isWordAmong(t, std::begin(words), std::end(words));
}

void JetEmitter::addAlias(const QString& name)
{
    if (!m_aliases.contains(name.toLower()))
        m_aliases.insert(name.toLower(), name);
}

void JetEmitter::findHeadings()
{
    // The select lists of a statement the grammar read whole, in the order they are written (an
    // alias spelt twice keeps its first spelling); another is handed on as written.
    const JetSyntaxTree& tree = m_types.tree();
    if (tree.root >= 0 && node(tree.root).last + 1 >= count()) {
        std::vector<std::pair<int, int>> selects; // by their first token
        for (int n = 0; n < int(tree.nodes.size()); ++n) {
            if (tree.nodes[size_t(n)].kind == JetNode::Kind::Select)
                selects.emplace_back(tree.nodes[size_t(n)].first, n);
        }
        std::sort(selects.begin(), selects.end());
        for (auto [at, n] : selects)
            headSelect(n);
    }
    attach();
}

QString JetEmitter::itemAlias(int n) const
{
    const int after = node(n).last + 1;
    if (wordAt(after, u"as") && after + 1 < count() && isName(at(after + 1)))
        return at(after + 1).text;
    if (after < count() && isName(at(after)) && !isReservedWord(at(after)))
        return at(after).text;
    return QString();
}

namespace {

// The old engine's spelling of an aggregate's name, whatever case the statement wrote it in.
QString aggregateName(const QString& written)
{
    static const char16_t* const names[] = {u"Count", u"Sum",   u"Avg",    u"Min", u"Max", u"First",
                                            u"Last",  u"StDev", u"StDevP", u"Var", u"VarP"};
    for (const char16_t* name : names) {
        if (written.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(name);
    }
    return written;
}

} // namespace

QString JetEmitter::columnHeading(const JetNode& x) const
{
    const Target* column = columnOf(x);
    return column ? column->field.name : x.text;
}

void JetEmitter::headSelect(int n)
{
    // The old engine's headings of items without a name of their own: an aggregate of one
    // column is "SumOf库存数" (Count(*) is no column's), a column that another table of the list
    // shows under the same name "表.字段", any other expression Expr1000, Expr1001, ...
    QHash<QString, int> columnNames; // by small letters: the columns of the list so named
    for (const int item : node(n).children) {
        const JetNode& x = node(item);
        if (x.role == JetNode::Role::Item && x.kind == JetNode::Kind::Column && x.text != u"*"_s &&
            itemAlias(item).isEmpty())
            ++columnNames[columnHeading(x).toLower()];
    }
    int expressions = 0;
    for (const int item : node(n).children) {
        const JetNode& x = node(item);
        if (x.role != JetNode::Role::Item || m_headings.contains(x.first))
            continue;
        if (const QString alias = itemAlias(item); !alias.isEmpty()) {
            addAlias(alias);
            continue;
        }
        // An alias that is no name (AS 'text') the engine reads as written.
        if (wordAt(x.last + 1, u"as"))
            continue;
        QString heading;
        if (x.kind == JetNode::Kind::Column) {
            // (A column is headed by its name; "*" by its columns'.)
            if (x.text == u"*"_s || x.qualifier.isEmpty() ||
                columnNames.value(columnHeading(x).toLower()) < 2)
                continue;
            heading = x.qualifier + u'.' + columnHeading(x);
        } else if (x.kind == JetNode::Kind::Call && x.op >= 0 && isAggregate(at(x.op)) &&
                   x.children.size() == 1 && node(x.children[0]).kind == JetNode::Kind::Column &&
                   node(x.children[0]).text != u"*"_s) {
            heading = aggregateName(at(x.op).text) + u"Of"_s + columnHeading(node(x.children[0]));
            addAlias(heading);
        } else {
            heading = u"Expr"_s + QString::number(1000 + expressions++);
            addAlias(heading);
        }
        m_headings.insert(x.first, heading);
        m_nodeWraps[size_t(item)].insert(m_nodeWraps[size_t(item)].begin(),
                                         Wrap{Wrap::Heading, item});
    }
}

void JetEmitter::findAliasUses()
{
    const JetSyntaxTree& tree = m_types.tree();
    for (const JetNode& select : tree.nodes) {
        if (select.kind != JetNode::Kind::Select)
            continue;
        QHash<QString, int> earlier; // by the alias's small letters: the item's node
        std::vector<int> list;
        for (const int c : select.children) {
            if (node(c).role == JetNode::Role::Item)
                list.push_back(c);
        }
        // By item: the levels below the item's own that it reaches, an alias it uses written
        // (in parentheses) as the expression it stands for, which is as deep there.
        QHash<int, int> below;
        for (size_t i = 0; i < list.size(); ++i) {
            // The item's names without a table's (those of its subqueries are their own
            // tables').
            int base = node(list[i]).depth;
            int reach = base;
            std::vector<std::pair<int, bool>> within{{list[i], false}}; // in a subquery
            while (!within.empty()) {
                const auto [n, inSubquery] = within.back();
                const JetNode& x = node(n);
                within.pop_back();
                base = std::min(base, x.depth);
                reach = std::max(reach, x.depth);
                for (const int c : x.children)
                    within.emplace_back(c, inSubquery || x.kind == JetNode::Kind::Subquery);
                if (inSubquery || earlier.isEmpty() || x.kind != JetNode::Kind::Column ||
                    !x.qualifier.isEmpty() || x.text == u"*")
                    continue;
                const auto use = earlier.constFind(x.text.toLower());
                if (use != earlier.cend() && !columnOf(x)) {
                    m_aliasUses.insert(x.first, *use);
                    reach = std::max(reach, x.depth + 1 + below.value(*use));
                }
            }
            // (An expression of its own the grammar held to the bound already.)
            if (reach > JetLimits::kExpressionDepth)
                throw DbError(JetExpressionDepthText());
            below.insert(list[i], std::max(0, reach - base));
            if (const QString alias = itemAlias(list[i]); !alias.isEmpty())
                earlier.insert(alias.toLower(), list[i]);
        }
    }
}

QStringList JetEmitter::headingsOf(const std::vector<int>& items) const
{
    QStringList headings;
    for (const int n : items) {
        const JetNode& x = node(n);
        QString name = m_headings.value(x.first);
        if (name.isEmpty()) {
            if (const QString alias = itemAlias(n); !alias.isEmpty()) {
                name = m_aliases.value(alias.toLower(), alias);
            } else if (x.kind == JetNode::Kind::Column && x.text != u"*"_s) {
                const Target* column = columnOf(x);
                name = column ? column->field.name : m_aliases.value(x.text.toLower(), x.text);
            }
        }
        headings << (name.isEmpty() ? QString() : m_sql.quoteIdentifier(name));
    }
    return headings;
}

QStringList JetEmitter::orderKeys(const std::vector<int>& keys,
                                  const std::vector<int>& items) const
{
    const QStringList headings = headingsOf(items);
    QStringList written;
    for (const int k : keys) {
        const JetNode& key = node(k);
        const bool descending = wordAt(key.last + 1, u"desc");
        QString heading;
        for (size_t i = 0; i < items.size() && heading.isEmpty(); ++i) {
            const JetNode& item = node(items[i]);
            if (writtenAlike(*this, {key.first, key.last + 1}, {item.first, item.last + 1}))
                heading = headings.value(int(i));
        }
        const Target* column =
            heading.isEmpty() && key.kind == JetNode::Kind::Column ? columnOf(key) : nullptr;
        if (column && !headings.contains(QString()) &&
            !headings.contains(m_sql.quoteIdentifier(column->field.name), Qt::CaseInsensitive))
            throw DbError(u"语句有语法错误：ORDER BY 中的“"_s + column->field.name +
                          u"”不是查询的字段，不能与 DISTINCT 一起用。"_s);
        if (heading.isEmpty())
            heading = emitNode(k).trimmed();
        written << heading + (descending ? u" DESC"_s : QString()) +
                       m_sql.nullsOrder(descending);
    }
    return written;
}

QString JetEmitter::aliasAt(int s) const
{
    const Token& t = at(s);
    if (!isName(t) || isReservedWord(t) || (s + 1 < count() && isPunct(at(s + 1), u"(")))
        return QString();
    return m_aliases.value(t.text.toLower());
}

QString JetEmitter::nameAt(int s) const
{
    if (s >= count() || !isName(at(s)))
        throw DbError(u"语句中缺少表名。"_s);
    return at(s).text;
}

int JetEmitter::matching(int s) const
{
    if (const int close = closingOf(s); close >= 0)
        return close;
    throw DbError(u"语句中的括号不配对。"_s);
}

} // namespace db::jet
