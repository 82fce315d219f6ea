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

// The value of a literal written in the statement (node n): 'text', 12, -3.5, #2008-1-5#, True,
// NULL.
std::optional<QVariant> literalValue(const JetEmitter& e, int n)
{
    const JetNode& x = e.node(n);
    switch (x.kind) {
    case JetNode::Kind::Unary: {
        const JetNode& operand = e.node(x.children.front());
        const bool sign =
            x.operation == JetOperator::Negate || x.operation == JetOperator::Identity;
        if (!sign || operand.kind != JetNode::Kind::Number || x.last - x.first != 1)
            return std::nullopt;
        const std::optional<double> v = parseNumberText(operand.text);
        if (!v)
            return std::nullopt;
        return QVariant(x.operation == JetOperator::Negate ? -*v : *v);
    }
    case JetNode::Kind::Text:
        return QVariant(x.text);
    case JetNode::Kind::Number:
        if (std::optional<double> v = parseNumberText(x.text))
            return QVariant(*v);
        return std::nullopt;
    case JetNode::Kind::Date: {
        std::optional<QDateTime> dt = parseDateLiteralText(x.text);
        if (!dt)
            throw DbError(u"无法识别的日期：#"_s + x.text + u"#"_s);
        return QVariant(*dt);
    }
    case JetNode::Kind::Null:
        return QVariant();
    case JetNode::Kind::Truth:
        return QVariant(x.isTrue());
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

// A value (node n) written into a column: a literal is converted here, once, exactly as an
// assignment to a recordset field; an expression is converted by the engine, row by row, by the
// same rule.
QString storedValueSql(const JetEmitter& e, TranslatedStatement& st, const Target* target, int n)
{
    if (!target || !target->known)
        return e.emitNode(n);
    if (std::optional<QVariant> literal = literalValue(e, n))
        return literalSql(e.m_sql, convertForField(target->field, *literal));
    if (e.node(n).kind == JetNode::Kind::Parameter) {
        // A bound value alone: the connection converts it before binding. (It is the value of
        // its mark's place in the statement as written, wherever the translation writes it.)
        st.boundFields.insert(e.markNumber(e.at(e.node(n).first)) - 1, target->field);
        return e.emitNode(n);
    }
    return e.m_sql.storedValue(target->field, e.emitNode(n));
}

} // namespace

// INSERT INTO t [(a, b)] VALUES (x, y)[, (...)] | SELECT x, y ...
QString translateInsert(const JetEmitter& e, TranslatedStatement& st)
{
    const JetSyntaxTree& tree = e.m_types.tree();
    const QVector<Target> targets = e.columnsOf(st.table);
    // (A statement the grammar did not read is handed on as written: an operator is told where
    // the reading stopped.)
    if (tree.root < 0 || e.node(tree.root).kind != JetNode::Kind::Insert)
        return e.emitRange(0, e.count());
    const JetNode& insert = e.node(tree.root);
    const JetEmitter::InsertedParts parts = e.insertedParts(tree.root, targets);
    const QVector<const Target*>& columns = parts.columns;
    ClauseText out(e);
    const int table = insert.children.front();
    out.words(0, e.node(table).first); // INSERT INTO
    out.node(table);
    // Without a list the values go to the table's columns in order (the server's tables have the
    // hidden insertion key first): the list is written out. (Of a table the catalogue does not
    // know the engine reports what it has.)
    if (!parts.named && !targets.isEmpty()) {
        QStringList names;
        for (const Target* t : columns)
            names << e.m_sql.quoteIdentifier(t->field.name);
        out.piece(parts.afterColumns, u'(' + names.join(u", "_s) + u')');
    }
    int query = -1;
    for (size_t k = 1; k < insert.children.size(); ++k) {
        const int n = insert.children[k];
        const JetNode& x = e.node(n);
        if (x.role == JetNode::Role::SetTarget) {
            out.word(x.first - 1); // "(" or ","
            out.node(n);
            if (x.last + 2 == parts.afterColumns)
                out.word(x.last + 1); // ")"
        } else if (x.kind == JetNode::Kind::Row) {
            // Each value as its column stores it (a count other than the columns' the engine
            // reports).
            out.word(x.first - 1); // VALUES or ","
            out.word(x.first);
            const bool stored = x.children.size() == size_t(columns.size());
            for (size_t i = 0; i < x.children.size(); ++i) {
                const int value = x.children[i];
                if (i > 0)
                    out.word(e.node(value).first - 1);
                if (stored)
                    out.piece(e.node(value).first, storedValueSql(e, st, columns[int(i)], value));
                else
                    out.node(value);
            }
            out.word(x.last);
        } else {
            query = n;
        }
    }
    if (query < 0)
        return out.take();
    // The rows of a query: the items of its first SELECT each as its column stores it, and a
    // DISTINCTROW over a join with its condition in the WHERE.
    const SelectClauses c = selectClauses(e, parts.select);
    DistinctRowReading distinctRows;
    if (e.distinctRowOverJoin(parts.select))
        distinctRows = readDistinctRow(e, c);
    // (Parentheses written around the query group nothing, and SQLite takes none there.)
    writeSelectHead(out, e, c, distinctRows.distinct);
    const JetNode* first = parts.items.empty() ? nullptr : &e.node(parts.items.front());
    const bool star = parts.items.size() == 1 && first->kind == JetNode::Kind::Column &&
                      first->text == u"*"_s && first->qualifier.isEmpty();
    QueryWriting how{distinctRows.filter, {}};
    if (!star && parts.items.size() == size_t(columns.size())) {
        how.item = [&](ClauseText& text, size_t i, int item) {
            text.piece(e.node(item).first, storedValueSql(e, st, columns[int(i)], item));
        };
    }
    writeClauses(out, e, query, c, Clause::List, Clause::End, how);
    return out.take();
}

// UPDATE t SET a = x, b = y [WHERE ...]
QString translateUpdate(const JetEmitter& e, TranslatedStatement& st)
{
    const JetSyntaxTree& tree = e.m_types.tree();
    const QVector<Target> targets = e.columnsOf(st.table);
    // (A statement the grammar did not read is handed on as written.)
    if (tree.root < 0 || e.node(tree.root).kind != JetNode::Kind::Update)
        return e.emitRange(0, e.count());
    const JetNode& update = e.node(tree.root);
    ClauseText out(e);
    out.word(update.first); // UPDATE
    out.node(update.children.front());
    for (size_t k = 1; k < update.children.size(); ++k) {
        const int n = update.children[k];
        const JetNode& x = e.node(n);
        out.word(x.first - 1); // SET, ",", "=", FROM or WHERE
        if (x.role == JetNode::Role::SetTarget) {
            // The column written with its table's name ("t.a"), as the old dialect allowed: the
            // engines name it alone.
            const Target* target = findTarget(targets, x.text);
            if (!x.qualifier.isEmpty())
                out.piece(x.first, e.m_sql.quoteIdentifier(target ? target->field.name : x.text));
            else
                out.node(n);
        } else if (x.role == JetNode::Role::SetValue) {
            // Each value SET writes, as its column stores it.
            const JetNode& column = e.node(update.children[k - 1]);
            out.piece(x.first, storedValueSql(e, st, findTarget(targets, column.text), n));
        } else {
            out.node(n);
        }
    }
    return out.take();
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
            table.resolved = e.resolve(table.name, table.columns);
        }
        table.depth = 0;
        scope.push_back(std::move(table));
    }
    for (JetEmitter::ScopeTable& t : e.m_scope)
        scope.push_back(std::move(t));
    e.m_scope = std::move(scope);
}

// "UPDATE a INNER JOIN b ON c SET b.x = a.y WHERE w" written as both engines take it: the table
// whose columns SET names is the one written, the others are read, "UPDATE b SET x = a.y FROM a
// WHERE (c) AND (w)", every ON condition in the WHERE clause, each column set written without its
// table's name. The engines write one table a statement: SET naming columns of two is refused.
QString translateJoinedUpdate(const JetEmitter& e, TranslatedStatement& st,
                              const JoinedUpdate& update)
{
    auto written = [&](int n) { return e.emitNode(n).trimmed(); };
    std::vector<int> tables{update.target};
    tables.insert(tables.end(), update.tables.begin(), update.tables.end());
    // The update's tables lead the emitter's scope, in this order (scopeJoinedUpdate).
    auto scoped = [&](size_t i) -> const JetEmitter::ScopeTable& { return e.m_scope[i]; };
    // The table a column set belongs to: the one its table's name (or alias) names, else the
    // first that has it.
    auto tableOf = [&](const JetNode& column) {
        for (size_t i = 0; i < tables.size(); ++i) {
            const JetEmitter::ScopeTable& t = scoped(i);
            const QString& known = t.alias.isEmpty() ? t.name : t.alias;
            if (column.qualifier.isEmpty()
                    ? findTarget(t.columns, column.text) != nullptr
                    : known.compare(column.qualifier, Qt::CaseInsensitive) == 0)
                return i;
        }
        return size_t(0);
    };
    size_t chosen = tables.size();
    for (const auto& set : update.sets) {
        const size_t i = tableOf(e.node(set.first));
        if (chosen != tables.size() && chosen != i)
            throw DbError(u"UPDATE 语句一次只能改一个表的字段：请把各表的字段分开更新。"_s);
        chosen = i;
    }
    if (chosen == tables.size())
        chosen = 0;
    const JetEmitter::ScopeTable& table = scoped(chosen);
    st.table = table.resolved.isEmpty() ? table.name : table.resolved;
    const QVector<Target> targets = e.columnsOf(st.table);
    QStringList sets;
    for (const auto& [n, v] : update.sets) {
        const JetNode& column = e.node(n);
        // A column of the table written is named alone, as the catalogue spells it.
        const Target* stored = findTarget(targets, column.text);
        const QString columnSql =
            e.m_sql.quoteIdentifier(stored ? stored->field.name : column.text);
        sets << columnSql + u" = "_s + storedValueSql(e, st, stored, v).trimmed();
    }
    QStringList others, conditions;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (i != chosen)
            others << written(tables[i]);
    }
    for (const int n : update.conditions)
        conditions << u'(' + written(n) + u')';
    if (update.where >= 0)
        conditions << u'(' + written(update.where) + u')';
    const QString target =
        e.m_sql.quoteIdentifier(st.table) +
        (table.alias.isEmpty() ? QString()
                               : u" AS "_s + e.emitToken(e.at(e.node(tables[chosen]).last)));
    return u"UPDATE "_s + target + u" SET "_s + sets.join(u", "_s) + u" FROM "_s +
           others.join(u", "_s) + u" WHERE "_s + conditions.join(u" AND "_s);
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
    // The tables the names before FROM qualify ("t" of "t.*" or "t.col"), and the FROM list
    // with its WHERE.
    QStringList named;
    std::vector<int> clauses;
    for (const int n : root->children) {
        if (e.node(n).role == JetNode::Role::Deleted)
            named << e.node(n).qualifier;
        else
            clauses.push_back(n);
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
        // DELETE, and FROM with its clauses (what stood between them named the table's rows).
        ClauseText out(e);
        if (fromAt == 1)
            out.word(0);
        for (const int n : clauses) {
            out.word(e.node(n).first - 1); // FROM or WHERE
            out.node(n);
        }
        return fromAt == 1 ? out.take() : u"DELETE "_s + out.take();
    }
    st.table = target->resolved;
    const QString key = e.m_backend.insertionKey(target->resolved);
    const QString rows =
        target->alias.isEmpty() ? e.m_sql.quoteIdentifier(target->resolved) : target->alias;
    QString chosen = u"SELECT "_s + rows + u'.' + key + u" FROM "_s + e.emitNode(clauses[0]);
    for (size_t c = 1; c < clauses.size(); ++c)
        chosen += u" WHERE "_s + e.emitNode(clauses[c]);
    return u"DELETE FROM "_s + e.m_sql.quoteIdentifier(target->resolved) + u" WHERE "_s + key +
           u" IN ("_s + chosen + u')';
}

} // namespace db::jet
