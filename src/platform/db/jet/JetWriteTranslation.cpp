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
        // A bound value alone: the connection converts it before binding.
        int mark = 0;
        for (int i = 0; i < from; ++i)
            mark += isPunct(e.at(i), u"?") ? 1 : 0;
        st.boundFields.insert(mark, target->field);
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
QString translateInsert(const JetEmitter& e, TranslatedStatement& st, int tableAt)
{
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    if (targets.isEmpty())
        return e.emitRange(0, e.count());
    int p = tableAt + 1;
    QVector<const Target*> columns;
    if (p < e.count() && isPunct(e.at(p), u"(")) {
        const int close = e.matching(p);
        for (auto [from, to] : splitItems(e, p + 1, close)) {
            // t.a or [a]
            columns << (to > from ? findTarget(targets, e.at(to - 1).text) : nullptr);
        }
        p = close + 1;
    }
    std::vector<Replacement> replacements;
    if (columns.isEmpty()) {
        // Without a list the values go to the table's columns in order (the server's tables have
        // the hidden insertion key first): the list is written out. The automatic key may be left
        // out, as the old engine allowed.
        int values = -1;
        if (e.wordAt(p, u"values") && p + 1 < e.count() && isPunct(e.at(p + 1), u"("))
            values = int(splitItems(e, p + 2, e.matching(p + 1)).size());
        QStringList names;
        for (const Target& t : targets) {
            if (values == targets.size() || !t.field.autoIncrement) {
                columns << &t;
                names << e.m_backend.quoteIdentifier(t.field.name);
            }
        }
        replacements.push_back({p, p, u'(' + names.join(u", "_s) + u')'});
    }
    auto replaceItems = [&](int from, int to) {
        const auto items = splitItems(e, from, to);
        if (int(items.size()) != columns.size())
            return; // the engine reports the mismatch
        for (size_t i = 0; i < items.size(); ++i) {
            const auto [a, b] = items[i];
            replacements.push_back({a, b, storedValueSql(e, st, columns[int(i)], a, b)});
        }
    };
    if (e.wordAt(p, u"values")) {
        for (++p; p < e.count() && isPunct(e.at(p), u"(");) {
            const int close = e.matching(p);
            replaceItems(p + 1, close);
            p = close + 1;
            if (p < e.count() && isPunct(e.at(p), u","))
                ++p;
        }
    } else if (e.wordAt(p, u"select")) {
        int q = p + 1;
        if (e.wordAt(q, u"distinct"))
            ++q;
        int end = q;
        for (int depth = 0; end < e.count(); ++end) {
            if (isPunct(e.at(end), u"("))
                ++depth;
            else if (isPunct(e.at(end), u")"))
                --depth;
            else if (depth == 0 && (isWord(e.at(end), u"from") || isWord(e.at(end), u"union")))
                break;
        }
        // DISTINCTROW over a join: its condition joins the WHERE, or makes one.
        InsertedRows rows;
        if (e.distinctRowAt(p))
            rows = insertedDistinctRow(e, q, end);
        if (!rows.distinct)
            replacements.push_back({q - 1, q, QString()});
        if (!(end == q + 1 && isPunct(e.at(q), u"*")))
            replaceItems(q, end);
        if (!rows.filter.isEmpty() && rows.whereAt >= 0)
            replacements.push_back({rows.whereAt + 1, rows.whereEnd,
                                    u'(' + e.emitRange(rows.whereAt + 1, rows.whereEnd).trimmed() +
                                        u") AND "_s + rows.filter});
        else if (!rows.filter.isEmpty())
            replacements.push_back({rows.whereEnd, rows.whereEnd, u"WHERE "_s + rows.filter});
    }
    return emitReplaced(e, replacements);
}

// UPDATE t SET a = x, b = y [WHERE ...]
QString translateUpdate(const JetEmitter& e, TranslatedStatement& st)
{
    if (!e.wordAt(2, u"set"))
        return e.emitRange(0, e.count());
    const QVector<Target> targets = targetsOf(e.m_backend, st.table);
    if (targets.isEmpty())
        return e.emitRange(0, e.count());
    int end = 3;
    for (int depth = 0; end < e.count(); ++end) {
        if (isPunct(e.at(end), u"("))
            ++depth;
        else if (isPunct(e.at(end), u")"))
            --depth;
        else if (depth == 0 && (isWord(e.at(end), u"where") || isWord(e.at(end), u"from")))
            break;
    }
    std::vector<Replacement> replacements;
    for (auto [from, to] : splitItems(e, 3, end)) {
        int eq = from;
        while (eq < to && !isPunct(e.at(eq), u"="))
            ++eq;
        if (eq == from || eq + 1 >= to)
            continue; // the engine reports it
        const Target* target = findTarget(targets, e.at(eq - 1).text);
        replacements.push_back({eq + 1, to, storedValueSql(e, st, target, eq + 1, to)});
    }
    return emitReplaced(e, replacements);
}

namespace {

// A token as the old dialect writes it.
QString jetText(const Token& t)
{
    switch (t.kind) {
    case Token::Kind::String:
        return quoteString(t.text);
    case Token::Kind::Identifier:
        return u'[' + t.text + u']';
    case Token::Kind::Date:
        return u'#' + t.text + u'#';
    default:
        return t.text;
    }
}

QString jetText(const std::vector<Token>& tokens, size_t from, size_t to)
{
    QStringList out;
    for (size_t i = from; i < to; ++i)
        out << jetText(tokens[i]);
    return out.join(u' ');
}

} // namespace

// "UPDATE a INNER JOIN b ON c SET a.x = b.y WHERE w", as the old engine took it, written as both
// engines take it: "UPDATE a SET x = b.y FROM b WHERE (c) AND (w)". Joins may be grouped in
// parentheses and chained; every ON condition moves into the WHERE clause. Only inner joins:
// another kind is refused with a description. nullopt when the statement is no such update.
std::optional<QString> updateWithJoins(const std::vector<Token>& all)
{
    std::vector<Token> t;
    for (const Token& token : all) {
        if (token.kind != Token::Kind::Space)
            t.push_back(token);
    }
    const size_t n = t.size();
    if (n < 2 || !isWord(t[0], u"update"))
        return std::nullopt;
    size_t i = 1;
    while (i < n && isPunct(t[i], u"("))
        ++i;
    // name [AS] [alias]; returns its text and the names it is known by.
    auto tableAt = [&](size_t& k, QStringList& names) -> QString {
        if (k >= n || !isName(t[k]))
            throw DbError(u"无法识别的 UPDATE 语句：缺少表名。"_s);
        const size_t from = k++;
        names << t[from].text;
        if (k + 1 < n && isWord(t[k], u"as") && isName(t[k + 1])) {
            names << t[k + 1].text;
            k += 2;
        } else if (k < n && isName(t[k]) && !isClauseWord(t[k]) && !isWord(t[k], u"set")) {
            names << t[k].text;
            ++k;
        }
        return jetText(t, from, k);
    };
    QStringList targetNames;
    const QString target = tableAt(i, targetNames);
    auto joinAt = [&](size_t k) {
        return k < n && (isWord(t[k], u"inner") || isWord(t[k], u"join") || isWord(t[k], u"left") ||
                         isWord(t[k], u"right") || isWord(t[k], u"full") || isWord(t[k], u"cross"));
    };
    auto skipClosing = [&](size_t& k) {
        while (k < n && isPunct(t[k], u")"))
            ++k;
    };
    skipClosing(i);
    if (!joinAt(i))
        return std::nullopt;
    QStringList tables, conditions;
    while (joinAt(i)) {
        if (isWord(t[i], u"inner") && i + 1 < n && isWord(t[i + 1], u"join"))
            i += 2;
        else if (isWord(t[i], u"join"))
            i += 1;
        else
            throw DbError(u"UPDATE 语句只能用 INNER JOIN 连接别的表。"_s);
        QStringList names;
        tables << tableAt(i, names);
        if (i >= n || !isWord(t[i], u"on"))
            throw DbError(u"UPDATE 语句的 JOIN 缺少 ON 条件。"_s);
        const size_t from = ++i;
        int depth = 0;
        for (; i < n; ++i) {
            if (isPunct(t[i], u"("))
                ++depth;
            else if (isPunct(t[i], u")") && --depth < 0)
                break;
            else if (depth == 0 && (joinAt(i) || isWord(t[i], u"set")))
                break;
        }
        conditions << jetText(t, from, i);
        skipClosing(i);
    }
    if (i >= n || !isWord(t[i], u"set"))
        throw DbError(u"UPDATE 语句的 JOIN 之后缺少 SET。"_s);
    // SET items up to WHERE, each target written without the target table's name.
    QString assignments;
    size_t k = i + 1;
    int depth = 0;
    bool itemStart = true;
    for (; k < n; ++k) {
        if (depth == 0 && isWord(t[k], u"where"))
            break;
        if (itemStart && k + 2 < n && isName(t[k]) && isPunct(t[k + 1], u".") &&
            targetNames.contains(t[k].text, Qt::CaseInsensitive)) {
            k += 1; // the "." is skipped with the loop's step
            itemStart = false;
            continue;
        }
        itemStart = false;
        if (isPunct(t[k], u"("))
            ++depth;
        else if (isPunct(t[k], u")"))
            --depth;
        else if (depth == 0 && isPunct(t[k], u",")) {
            assignments += u", "_s;
            itemStart = true;
            continue;
        }
        assignments += jetText(t[k]) + u' ';
    }
    QString where = u"("_s + conditions.join(u") AND ("_s) + u')';
    if (k < n)
        where += u" AND ("_s + jetText(t, k + 1, n) + u')';
    return u"UPDATE "_s + target + u" SET "_s + assignments.trimmed() + u" FROM "_s +
           tables.join(u", "_s) + u" WHERE "_s + where;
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
    Backend& b = e.m_backend;
    const QString key = b.insertionKey(target->resolved);
    const QString rows = target->alias.isEmpty() ? b.quoteIdentifier(target->resolved) : target->alias;
    QString chosen = u"SELECT "_s + rows + u'.' + key + u" FROM "_s +
                     e.emitRange(from.first, from.last + 1);
    for (size_t c = 1; c < root->children.size(); ++c) {
        const JetNode& condition = e.node(root->children[c]);
        chosen += u" WHERE "_s + e.emitRange(condition.first, condition.last + 1);
    }
    return u"DELETE FROM "_s + b.quoteIdentifier(target->resolved) + u" WHERE "_s + key +
           u" IN ("_s + chosen + u')';
}

} // namespace db::jet
