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

bool JetEmitter::endsValue(int s) const
{
    const Token& t = at(s);
    if (isPunct(t, u")"))
        return true;
    if (t.kind == Token::Kind::Word)
        return !isReservedWord(t) || isWord(t, u"null") || isWord(t, u"true") ||
               isWord(t, u"false") || isWord(t, u"end");
    return t.kind != Token::Kind::Punct && t.kind != Token::Kind::Space;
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
        std::vector<std::pair<int, int>> selects; // by the word SELECT
        for (int n = 0; n < int(tree.nodes.size()); ++n) {
            if (tree.nodes[size_t(n)].kind == JetNode::Kind::Select)
                selects.emplace_back(selectClauses(*this, n).selectAt, n);
        }
        std::sort(selects.begin(), selects.end());
        for (auto [at, n] : selects)
            headSelect(n);
    }
    attach();
}

void JetEmitter::headSelect(int n)
{
    std::vector<int> list;
    for (const int c : node(n).children) {
        if (node(c).role == JetNode::Role::Item)
            list.push_back(c);
    }
    int expressions = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // An item's alias is what follows its expression, up to the comma before the next one;
        // after the last, AS and a name, or a name that is no word of a clause.
        const int after = node(list[i]).last + 1;
        int end = after;
        if (i + 1 < list.size())
            end = node(list[i + 1]).first - 1;
        else if (wordAt(after, u"as"))
            end = after + 2;
        else if (after < count() && isName(at(after)) && !isReservedWord(at(after)))
            end = after + 1;
        headItem(node(list[i]).first, end, list[i], expressions);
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
        for (size_t i = 0; i < list.size(); ++i) {
            const JetNode& item = node(list[i]);
            // The item's names without a table's (those of its subqueries are their own
            // tables').
            std::vector<int> within{list[i]};
            while (!earlier.isEmpty() && !within.empty()) {
                const JetNode& x = node(within.back());
                within.pop_back();
                if (x.kind == JetNode::Kind::Subquery)
                    continue;
                within.insert(within.end(), x.children.begin(), x.children.end());
                if (x.kind != JetNode::Kind::Column || !x.qualifier.isEmpty() || x.text == u"*")
                    continue;
                const auto use = earlier.constFind(x.text.toLower());
                if (use != earlier.cend() && !columnOf(x))
                    m_aliasUses.insert(x.first, *use);
            }
            // The item's alias: AS and a name, or a name alone, before the comma or the list's
            // end.
            const int after = item.last + 1;
            const int end = i + 1 < list.size() ? node(list[i + 1]).first - 1 : after + 2;
            QString alias;
            if (wordAt(after, u"as") && after + 1 < end && isName(at(after + 1)))
                alias = at(after + 1).text;
            else if (i + 1 < list.size() && after + 1 == end && isName(at(after)))
                alias = at(after).text;
            else if (i + 1 == list.size() && after < count() && isName(at(after)) &&
                     !isReservedWord(at(after)))
                alias = at(after).text;
            if (!alias.isEmpty())
                earlier.insert(alias.toLower(), list[i]);
        }
    }
}

void JetEmitter::headItem(int a, int b, int n, int& expressions)
{
    if (m_headings.contains(a))
        return; // headed already
    // Its alias is what follows its expression.
    const bool followed = node(n).last + 1 < b;
    const Token& last = at(b - 1);
    if (followed && b - a >= 3 && wordAt(b - 2, u"as") && isName(last)) {
        addAlias(last.text);
        return;
    }
    if (followed && b - a >= 2 && isName(last) && !isReservedWord(last) && endsValue(b - 2) &&
        !isPunct(at(b - 2), u".")) {
        addAlias(last.text); // an alias written without AS
        return;
    }
    // (Past an expression, tokens that make no alias: the engine reads them as written.)
    if (followed || node(n).kind == JetNode::Kind::Column)
        return; // a column, or "*", headed by its name
    const QString heading = u"Expr"_s + QString::number(1000 + expressions++);
    m_headings.insert(a, heading);
    addAlias(heading);
    m_nodeWraps[size_t(n)].insert(m_nodeWraps[size_t(n)].begin(), Wrap{Wrap::Heading, n});
}

QStringList JetEmitter::headingsOf(int from, int to) const
{
    QStringList headings;
    for (auto [a, b] : items(from, to)) {
        const Token& last = at(std::max(a, b - 1));
        QString name;
        if (m_headings.contains(a))
            name = m_headings.value(a);
        else if (!isPunct(last, u"*") && isName(last))
            name = m_aliases.value(last.text.toLower(), last.text);
        if (!name.isEmpty() && b - a <= 3 && !m_headings.contains(a)) {
            int extent = 1;
            if (const Target* c = columnAt(a, b, extent); c && a + extent == b)
                name = c->field.name;
        }
        headings << (name.isEmpty() ? QString() : m_sql.quoteIdentifier(name));
    }
    return headings;
}

QStringList JetEmitter::orderKeys(int from, int to, int listFrom, int listTo) const
{
    const auto listItems = items(listFrom, listTo);
    const QStringList headings = headingsOf(listFrom, listTo);
    QStringList keys;
    for (auto [a, b] : items(from, to)) {
        const bool descending = wordAt(b - 1, u"desc");
        if (descending || wordAt(b - 1, u"asc"))
            --b;
        QString key;
        for (size_t i = 0; i < listItems.size() && key.isEmpty(); ++i) {
            auto [c, d] = listItems[i];
            if (d - c >= 3 && wordAt(d - 2, u"as"))
                d -= 2;
            if (writtenAlike(*this, {a, b}, {c, d}))
                key = headings.value(int(i));
        }
        int extent = 1;
        const Target* column = key.isEmpty() ? columnAt(a, b, extent) : nullptr;
        if (column && a + extent == b && !headings.contains(QString()) &&
            !headings.contains(m_sql.quoteIdentifier(column->field.name), Qt::CaseInsensitive))
            throw DbError(u"语句有语法错误：ORDER BY 中的“"_s + column->field.name +
                          u"”不是查询的字段，不能与 DISTINCT 一起用。"_s);
        if (key.isEmpty())
            key = emitRange(a, b).trimmed();
        keys << key + (descending ? u" DESC"_s : QString()) + m_sql.nullsOrder(descending);
    }
    return keys;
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
