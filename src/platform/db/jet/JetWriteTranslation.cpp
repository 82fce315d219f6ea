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

namespace {

// The value of a literal [from, to): 'text', 12, -3.5, #2008-1-5#, True, NULL.
std::optional<QVariant> literalValue(const JetEmitter& e, int from, int to)
{
    if (to - from == 2 && (isPunct(e.at(from), u"-") || isPunct(e.at(from), u"+")) &&
        e.at(from + 1).kind == Token::Kind::Number) {
        std::optional<double> n = parseNumberText(e.at(from + 1).text);
        if (!n)
            return std::nullopt;
        return QVariant(isPunct(e.at(from), u"-") ? -*n : *n);
    }
    if (to - from != 1)
        return std::nullopt;
    const Token& t = e.at(from);
    switch (t.kind) {
    case Token::Kind::String:
        return QVariant(t.text);
    case Token::Kind::Number:
        if (std::optional<double> n = parseNumberText(t.text))
            return QVariant(*n);
        return std::nullopt;
    case Token::Kind::Date: {
        std::optional<QDateTime> dt = parseDateLiteralText(t.text);
        if (!dt)
            throw DbError(u"无法识别的日期：#"_s + t.text + u"#"_s);
        return QVariant(*dt);
    }
    case Token::Kind::Word:
        if (isWord(t, u"null"))
            return QVariant();
        if (isWord(t, u"true") || isWord(t, u"false"))
            return QVariant(isWord(t, u"true"));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString literalSql(const JetEngineSql& sql, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return u"NULL"_s;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sql.booleanLiteral(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return formatNumber(v.toDouble());
    case QMetaType::QDateTime:
        return sql.dateLiteral(v.toDateTime());
    default:
        return quoteString(v.toString());
    }
}

// A value written into a column: a literal is converted here, once, exactly as an assignment to
// a recordset field; an expression is converted by the engine, row by row, by the same rule.
QString storedValueSql(const JetEmitter& e, TranslatedStatement& st, const Target* target, int from,
                       int to)
{
    if (!target || !target->known)
        return e.emitRange(from, to);
    if (std::optional<QVariant> literal = literalValue(e, from, to))
        return literalSql(e.m_sql, convertForField(target->field, *literal));
    if (to == from + 1 && isPunct(e.at(from), u"?")) {
        // A bound value alone: the connection converts it before binding. (It is the value of
        // its mark's place in the statement as written, wherever the translation writes it.)
        st.boundFields.insert(e.markNumber(e.at(from)) - 1, target->field);
        return e.emitRange(from, to);
    }
    return e.m_sql.storedValue(target->field, e.emitRange(from, to));
}

struct Replacement
{
    int from;
    int to;
    QString text;
};

// The statement with the significant tokens of each replacement's range replaced.
QString emitReplaced(const JetEmitter& e, const std::vector<Replacement>& replacements)
{
    QString out;
    int at = 0;
    for (const Replacement& r : replacements) {
        out += e.emitRange(at, r.from);
        out += u' ' + r.text + u' ';
        at = r.to;
    }
    out += e.emitRange(at, e.count());
    return out.trimmed();
}

} // namespace

// INSERT INTO t [(a, b)] VALUES (x, y)[, (...)] | SELECT x, y ...
QString translateInsert(const JetEmitter& e, TranslatedStatement& st)
{
    const JetSyntaxTree& tree = e.m_types.tree();
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    // (A statement the grammar did not read is handed on as written: an operator is told where
    // the reading stopped.)
    if (targets.isEmpty() || tree.root < 0 || e.node(tree.root).kind != JetNode::Kind::Insert)
        return e.emitRange(0, e.count());
    const JetEmitter::InsertedParts parts = e.insertedParts(tree.root, targets);
    std::vector<Replacement> replacements;
    // Without a list the values go to the table's columns in order (the server's tables have the
    // hidden insertion key first): the list is written out.
    if (!parts.named) {
        QStringList names;
        for (const Target* t : parts.columns)
            names << e.m_sql.quoteIdentifier(t->field.name);
        replacements.push_back(
            {parts.afterColumns, parts.afterColumns, u'(' + names.join(u", "_s) + u')'});
    }
    const QVector<const Target*>& columns = parts.columns;
    // Each value as its column stores it (a count other than the columns' the engine reports).
    auto replaceItems = [&](const std::vector<int>& values) {
        if (values.size() != size_t(columns.size()))
            return;
        for (size_t i = 0; i < values.size(); ++i) {
            const JetNode& value = e.node(values[i]);
            replacements.push_back(
                {value.first, value.last + 1,
                 storedValueSql(e, st, columns[int(i)], value.first, value.last + 1)});
        }
    };
    for (const int row : parts.rows)
        replaceItems(e.node(row).children);
    if (parts.select >= 0) {
        const std::vector<int>& items = parts.items;
        const int listAt = selectClauses(e, parts.select).listStart;
        // DISTINCTROW over a join: its condition joins the WHERE, or makes one.
        InsertedRows distinctRows;
        if (e.distinctRowOverJoin(parts.select))
            distinctRows = insertedDistinctRow(e, parts.select);
        if (!distinctRows.distinct)
            replacements.push_back({listAt - 1, listAt, QString()});
        const JetNode* first = items.empty() ? nullptr : &e.node(items.front());
        const bool star = items.size() == 1 && first->kind == JetNode::Kind::Column &&
                          first->text == u"*"_s && first->qualifier.isEmpty();
        if (!star)
            replaceItems(items);
        if (!distinctRows.filter.isEmpty() && distinctRows.whereAt >= 0)
            replacements.push_back({distinctRows.whereAt + 1, distinctRows.whereEnd,
                                    u'(' +
                                        e.emitRange(distinctRows.whereAt + 1, distinctRows.whereEnd)
                                            .trimmed() +
                                        u") AND "_s + distinctRows.filter});
        else if (!distinctRows.filter.isEmpty())
            replacements.push_back(
                {distinctRows.whereEnd, distinctRows.whereEnd, u"WHERE "_s + distinctRows.filter});
    }
    return emitReplaced(e, replacements);
}

// UPDATE t SET a = x, b = y [WHERE ...]
QString translateUpdate(const JetEmitter& e, TranslatedStatement& st)
{
    const JetSyntaxTree& tree = e.m_types.tree();
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    // (A statement the grammar did not read is handed on as written.)
    if (targets.isEmpty() || tree.root < 0 || e.node(tree.root).kind != JetNode::Kind::Update)
        return e.emitRange(0, e.count());
    // Each value SET writes, as its column stores it.
    const JetNode& update = e.node(tree.root);
    std::vector<Replacement> replacements;
    for (size_t c = 1; c < update.children.size(); ++c) {
        const JetNode& value = e.node(update.children[c]);
        const JetNode& column = e.node(update.children[c - 1]);
        if (value.role != JetNode::Role::SetValue || column.role != JetNode::Role::SetTarget)
            continue;
        const Target* target = findTarget(targets, column.text);
        // The column written with its table's name ("t.a"), as the old dialect allowed: the
        // engines name it alone.
        if (!column.qualifier.isEmpty())
            replacements.push_back(
                {column.first, column.last + 1,
                 e.m_sql.quoteIdentifier(target ? target->field.name : column.text)});
        replacements.push_back({value.first, value.last + 1,
                                storedValueSql(e, st, target, value.first, value.last + 1)});
    }
    return emitReplaced(e, replacements);
}

namespace {

const QString kOnlyInnerJoins = u"UPDATE 语句只能用 INNER JOIN 连接别的表。"_s;
const QString kNoOn = u"UPDATE 语句的 JOIN 缺少 ON 条件。"_s;
const QString kNoSet = u"UPDATE 语句的 JOIN 之后缺少 SET。"_s;
const QString kNoTable = u"无法识别的 UPDATE 语句：缺少表名。"_s;

bool isJoinWord(const Token& t)
{
    return isWord(t, u"inner") || isWord(t, u"join") || isWord(t, u"left") || isWord(t, u"right") ||
           isWord(t, u"full") || isWord(t, u"cross");
}

// Reads the table reference of an UPDATE from its tree: the table written first, then for each
// join, in its order, its kind, its table and its ON condition.
class JoinedTables
{
public:
    JoinedTables(const JetSyntaxTree& tree, const std::vector<Token>& tokens)
        : m_tree(tree), m_tokens(tokens)
    {
    }

    const Token& at(int s) const
    {
        static const Token none{Token::Kind::Space, QString()};
        return s >= 0 && size_t(s) < m_tree.significant.size()
                   ? m_tokens[size_t(m_tree.significant[size_t(s)])]
                   : none;
    }

    // Whether the reference n joins tables: a join, or one in parentheses.
    bool joins(int n) const
    {
        const JetNode& x = m_tree.node(n);
        if (x.kind == JetNode::Kind::Join)
            return true;
        return x.kind == JetNode::Kind::Table && x.children.size() == 1 && joins(x.children[0]);
    }

    void read(int n, JoinedUpdate& update) const
    {
        const JetNode& x = m_tree.node(n);
        if (x.kind == JetNode::Kind::Table && x.children.empty()) {
            update.target = n;
            return;
        }
        if (x.kind == JetNode::Kind::Table) {
            const int inner = x.children[0];
            const JetNode::Kind kind = m_tree.node(inner).kind;
            if (x.children.size() != 1 ||
                (kind != JetNode::Kind::Table && kind != JetNode::Kind::Join))
                throw DbError(kNoTable);
            read(inner, update);
            return;
        }
        read(x.children[0], update);
        // INNER JOIN or JOIN alone.
        if (!isWord(at(x.op), u"join") &&
            !(isWord(at(x.op), u"inner") && isWord(at(x.op + 1), u"join")))
            throw DbError(kOnlyInnerJoins);
        const JetNode& table = m_tree.node(x.children[1]);
        if (table.kind != JetNode::Kind::Table || !table.children.empty())
            throw DbError(kNoTable);
        if (x.children.size() < 3)
            throw DbError(kNoOn);
        update.tables.push_back(x.children[1]);
        update.conditions.push_back(x.children[2]);
    }

private:
    const JetSyntaxTree& m_tree;
    const std::vector<Token>& m_tokens;
};

// Of an UPDATE the grammar did not read whole, what the old engine told of its joins: the
// reference read before the place the reading stopped (its widest node at the statement's
// second token), and the words after it.
void refuseUnreadJoins(const JetSyntaxTree& tree, const JoinedTables& joined)
{
    int reference = -1;
    for (int n = 0; n < int(tree.nodes.size()); ++n) {
        const JetNode& x = tree.node(n);
        if (x.first == 1 && (x.kind == JetNode::Kind::Table || x.kind == JetNode::Kind::Join))
            reference = n; // (a node is made after the nodes it holds)
    }
    int s = 1;
    if (reference >= 0) {
        JoinedUpdate update;
        joined.read(reference, update);
        s = tree.node(reference).last + 1;
        if (!isJoinWord(joined.at(s))) {
            if (joined.joins(reference) && !isWord(joined.at(s), u"set"))
                throw DbError(kNoSet);
            return;
        }
        // A join whose table the grammar could not read.
        if (isWord(joined.at(s), u"inner") && isWord(joined.at(s + 1), u"join"))
            s += 2;
        else if (isWord(joined.at(s), u"join"))
            s += 1;
        else
            throw DbError(kOnlyInnerJoins);
    } else {
        while (isPunct(joined.at(s), u"("))
            ++s;
        if (size_t(s) >= tree.significant.size())
            return; // "UPDATE" alone: the engine reports it
    }
    if (!isName(joined.at(s)))
        throw DbError(kNoTable);
}

} // namespace

std::optional<JoinedUpdate> joinedUpdate(const JetSyntaxTree& tree,
                                         const std::vector<Token>& tokens)
{
    const JoinedTables joined(tree, tokens);
    if (!isWord(joined.at(0), u"update"))
        return std::nullopt;
    const bool readWhole = tree.root >= 0 && tree.node(tree.root).kind == JetNode::Kind::Update &&
                           size_t(tree.node(tree.root).last) + 1 == tree.significant.size();
    if (!readWhole) {
        refuseUnreadJoins(tree, joined);
        return std::nullopt;
    }
    const JetNode& statement = tree.node(tree.root);
    if (!joined.joins(statement.children[0]))
        return std::nullopt;
    JoinedUpdate update;
    joined.read(statement.children[0], update);
    for (size_t c = 1; c < statement.children.size(); ++c) {
        const JetNode& x = tree.node(statement.children[c]);
        if (x.role == JetNode::Role::SetTarget && c + 1 < statement.children.size()) {
            update.sets.emplace_back(statement.children[c], statement.children[c + 1]);
            ++c;
        } else if (x.role == JetNode::Role::Where) {
            update.where = statement.children[c];
        } else if (x.role == JetNode::Role::None) {
            return std::nullopt; // FROM besides the joins: the engine reports it
        }
    }
    return update;
}

void scopeJoinedUpdate(JetEmitter& e, const JoinedUpdate& update)
{
    // The tables the update writes and reads come first, as the tables of one FROM list (a
    // table in parentheses among them).
    std::vector<JetEmitter::ScopeTable> scope;
    std::vector<int> tables{update.target};
    tables.insert(tables.end(), update.tables.begin(), update.tables.end());
    for (const int n : tables) {
        const JetNode& x = e.node(n);
        auto found = std::find_if(e.m_scope.begin(), e.m_scope.end(),
                                  [&](const JetEmitter::ScopeTable& t) { return t.at == x.first; });
        JetEmitter::ScopeTable table;
        if (found != e.m_scope.end()) {
            table = std::move(*found);
            e.m_scope.erase(found);
        } else {
            table.name = e.at(x.first).text;
            table.at = x.first;
            if (x.last > x.first && isName(e.at(x.last)))
                table.alias = e.at(x.last).text;
            table.resolved = resolveTable(e.m_backend, table.name, table.columns);
        }
        table.depth = 0;
        scope.push_back(std::move(table));
    }
    for (JetEmitter::ScopeTable& t : e.m_scope)
        scope.push_back(std::move(t));
    e.m_scope = std::move(scope);
}

// "UPDATE a INNER JOIN b ON c SET a.x = b.y WHERE w" written as both engines take it:
// "UPDATE a SET x = b.y FROM b WHERE (c) AND (w)", every ON condition in the WHERE clause, each
// column written without the target table's name.
QString translateJoinedUpdate(const JetEmitter& e, TranslatedStatement& st,
                              const JoinedUpdate& update)
{
    auto written = [&](int n) {
        const JetNode& x = e.node(n);
        return e.emitRange(x.first, x.last + 1).trimmed();
    };
    const JetNode& target = e.node(update.target);
    st.table = e.resolvedTable(e.nameAt(target.first));
    QStringList names{e.at(target.first).text};
    if (target.last > target.first && isName(e.at(target.last)))
        names << e.at(target.last).text;
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    QStringList sets;
    for (const auto& [n, v] : update.sets) {
        const JetNode& column = e.node(n);
        int name = column.first;
        if (column.last >= name + 2 && isPunct(e.at(name + 1), u".") &&
            names.contains(e.at(name).text, Qt::CaseInsensitive))
            name += 2;
        QString columnSql = e.emitRange(name, column.last + 1).trimmed();
        if (name == column.last) {
            for (const JetEmitter::ScopeTable& t : e.m_scope) {
                if (const Target* c = findTarget(t.columns, e.at(name).text)) {
                    columnSql = e.m_sql.quoteIdentifier(c->field.name);
                    break;
                }
            }
        }
        const Target* stored = findTarget(targets, e.at(column.last).text);
        const JetNode& value = e.node(v);
        sets << columnSql + u" = "_s +
                    storedValueSql(e, st, stored, value.first, value.last + 1).trimmed();
    }
    QStringList tables, conditions;
    for (const int n : update.tables)
        tables << written(n);
    for (const int n : update.conditions)
        conditions << u'(' + written(n) + u')';
    if (update.where >= 0)
        conditions << u'(' + written(update.where) + u')';
    return u"UPDATE "_s + written(update.target) + u" SET "_s + sets.join(u", "_s) + u" FROM "_s +
           tables.join(u", "_s) + u" WHERE "_s + conditions.join(u" AND "_s);
}

// DELETE: the rows of one table, as the old dialect names it (DELETE, DELETE *, DELETE t.*, a
// list of its columns, DISTINCTROW before them), over a FROM list that may join other tables to
// choose the rows. Over one table it is the engines' own DELETE; over a join, the target's rows
// whose insertion key the join gives. Of a statement the grammar did not read, the tokens as
// written (the engine reports it).
QString translateDelete(const JetEmitter& e, TranslatedStatement& st)
{
    const JetSyntaxTree& tree = e.m_types.tree();
    const JetNode* root = tree.root >= 0 ? &e.node(tree.root) : nullptr;
    if (!root || root->kind != JetNode::Kind::Delete) {
        // (The old dialect allowed "DELETE * FROM t".)
        if (e.count() > 1 && isPunct(e.at(1), u"*")) {
            st.table = e.nameAt(3);
            return u"DELETE "_s + e.emitRange(2, e.count());
        }
        st.table = e.resolvedTable(e.nameAt(e.wordAt(1, u"from") ? 2 : 1));
        return e.emitRange(0, e.count());
    }
    const JetNode& from = e.node(root->children[0]);
    const int fromAt = from.first - 1;
    // The tables the names before FROM qualify ("t" of "t.*" or "t.col").
    QStringList named;
    for (int s = 1; s + 1 < fromAt; ++s) {
        if (isName(e.at(s)) && isPunct(e.at(s + 1), u"."))
            named << e.at(s).text;
    }
    named.removeDuplicates();
    std::vector<const JetEmitter::ScopeTable*> tables;
    for (const JetEmitter::ScopeTable& t : e.m_scope) {
        if (t.depth == 0)
            tables.push_back(&t);
    }
    const bool joined = from.kind == JetNode::Kind::Join || tables.size() > 1;
    const JetEmitter::ScopeTable* target = nullptr;
    if (named.size() == 1) {
        for (const JetEmitter::ScopeTable* t : tables) {
            const QString& known = t->alias.isEmpty() ? t->name : t->alias;
            if (known.compare(named[0], Qt::CaseInsensitive) == 0)
                target = t;
        }
    } else if (named.isEmpty() && !joined && tables.size() == 1) {
        target = tables[0];
    }
    if (!target && (joined || named.size() > 1))
        throw DbError(u"DELETE 语句连接了多个表：请写明删除哪一个表的记录，如 DELETE 表名.* FROM …"_s);
    if (!joined || !target || target->resolved.isEmpty()) {
        st.table = target ? target->resolved : e.resolvedTable(e.nameAt(fromAt + 1));
        if (st.table.isEmpty())
            st.table = e.nameAt(fromAt + 1);
        return fromAt == 1 ? e.emitRange(0, e.count())
                           : u"DELETE "_s + e.emitRange(fromAt, e.count());
    }
    st.table = target->resolved;
    const QString key = e.m_backend.insertionKey(target->resolved);
    const QString rows =
        target->alias.isEmpty() ? e.m_sql.quoteIdentifier(target->resolved) : target->alias;
    QString chosen = u"SELECT "_s + rows + u'.' + key + u" FROM "_s +
                     e.emitRange(from.first, from.last + 1);
    for (size_t c = 1; c < root->children.size(); ++c) {
        const JetNode& condition = e.node(root->children[c]);
        chosen += u" WHERE "_s + e.emitRange(condition.first, condition.last + 1);
    }
    return u"DELETE FROM "_s + e.m_sql.quoteIdentifier(target->resolved) + u" WHERE "_s + key +
           u" IN ("_s + chosen + u')';
}

} // namespace db::jet
