#include "platform/db/jet/JetEmitter.h"

#include "platform/db/jet/JetDateLiterals.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/PgJetSql.h"
#include "platform/db/jet/SqliteJetSql.h"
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

QVector<Target> targetsOf(Backend& backend, const QString& table)
{
    QVector<Target> targets;
    QVector<ColumnMeta> columns;
    try {
        columns = backend.tableColumns(table);
    } catch (const DbError&) {
        return targets; // no such table: the statement itself reports it
    }
    for (const ColumnMeta& c : columns) {
        Target t;
        t.field.name = c.name;
        t.field.autoIncrement = c.autoIncrement;
        t.known = fieldTypeFromDeclared(c.declaredType, t.field.type, t.field.definedSize);
        targets << t;
    }
    return targets;
}

const JetEngineSql& engineSql(Engine engine)
{
    static const SqliteJetSql sqlite;
    static const PgJetSql pg;
    if (engine == Engine::Postgres)
        return pg;
    return sqlite;
}

const Target* findTarget(const QVector<Target>& targets, const QString& name)
{
    for (const Target& t : targets) {
        if (t.field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

namespace {

// A LIKE pattern with the old engine's character classes ([a-c], [!a-c]), "#" for a digit and
// "?" for one character, as an anchored regular expression both engines read alike. An
// operator's "*" is any text, as the old engine taught him ("[*]" is the star itself); the
// program's own statements write "%" and keep "*" as it is.
bool hasPatternClasses(const QString& pattern)
{
    return pattern.contains(u'[') || pattern.contains(u'#') || pattern.contains(u'?');
}

QString patternRegex(const QString& pattern, bool starIsAny)
{
    static const QString special = u"\\^$.|?*+()[]{}"_s;
    QString out = u"^"_s;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' || (c == u'*' && starIsAny)) {
            out += u".*"_s;
        } else if (c == u'_' || c == u'?') {
            out += u'.';
        } else if (c == u'#') {
            out += u"[0-9]"_s;
        } else if (c == u'[' && pattern.indexOf(u']', i + 1) > i + 1) {
            const int close = pattern.indexOf(u']', i + 1);
            QString set = pattern.mid(i + 1, close - i - 1);
            out += u'[';
            if (set.startsWith(u'!')) {
                out += u'^';
                set.remove(0, 1);
            }
            for (QChar m : set) {
                if (m == u'\\' || m == u'[' || m == u']' || m == u'^')
                    out += u'\\';
                out += m;
            }
            out += u']';
            i = close;
        } else {
            if (special.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out + u'$';
}

} // namespace

const QVector<Target>& JetEmitter::columnsOf(const QString& table) const
{
    auto it = m_catalogueColumns.find(table);
    if (it == m_catalogueColumns.end())
        it = m_catalogueColumns.insert(table, targetsOf(m_backend, table));
    return *it;
}

QString JetEmitter::resolve(const QString& name, QVector<Target>& targets) const
{
    targets = columnsOf(name);
    if (!targets.isEmpty())
        return name;
    if (!m_catalogueTables) {
        m_catalogueTables.emplace();
        try {
            *m_catalogueTables = m_backend.tableNames();
        } catch (const DbError&) {
        }
    }
    for (const QString& table : *m_catalogueTables) {
        if (table.compare(name, Qt::CaseInsensitive) == 0) {
            targets = columnsOf(table);
            return table;
        }
    }
    return QString();
}

const JetEmitter::ScopeTable* JetEmitter::scopeTableAt(int s) const
{
    for (const ScopeTable& t : m_scope) {
        if (t.at == s)
            return &t;
    }
    return nullptr;
}

QString JetEmitter::resolvedTable(const QString& name) const
{
    for (const ScopeTable& t : m_scope) {
        if (!t.resolved.isEmpty() && t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t.resolved;
    }
    return name;
}

JetEmitter::JetEmitter(Backend& backend, std::vector<Token> tokens, JetSyntaxTree tree)
    : m_backend(backend), m_sql(engineSql(backend.engine())), m_tokens(std::move(tokens))
{
    // Drop trailing blanks and semicolons.
    while (!m_tokens.empty() &&
           (m_tokens.back().kind == Token::Kind::Space || isPunct(m_tokens.back(), u";")))
        m_tokens.pop_back();
    // (The tree's significant tokens are these tokens' own, without the trailing ones.)
    m_sig = tree.significant;
    m_marks.assign(m_tokens.size(), 0);
    int marks = 0;
    for (int s = 0; s < count(); ++s) {
        if (isPunct(at(s), u"?"))
            m_marks[size_t(m_sig[size_t(s)])] = ++marks;
    }
    m_closing.assign(m_sig.size(), -1);
    std::vector<int> open;
    for (int s = 0; s < count(); ++s) {
        if (isPunct(at(s), u"(")) {
            open.push_back(s);
        } else if (isPunct(at(s), u")") && !open.empty()) {
            m_closing[size_t(open.back())] = s;
            open.pop_back();
        }
    }
    m_types.read(std::move(tree));
    m_readWhole = m_types.tree().root >= 0 && node(m_types.tree().root).last + 1 == count();
    findQueries();
}

void JetEmitter::findQueries()
{
    using K = JetNode::Kind;
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    m_queryAt.assign(m_sig.size(), -1);
    auto place = [&](int s, int query) {
        if (s >= 0 && size_t(s) < m_queryAt.size() && m_queryAt[size_t(s)] < 0)
            m_queryAt[size_t(s)] = query;
    };
    // A subquery's parentheses, a query in parentheses of its own, then a SELECT's word (and
    // the parenthesis before it, where no query was found there: a SELECT in two of them).
    for (const JetNode& n : nodes) {
        if (n.kind == K::Subquery)
            place(n.first, n.children.front());
    }
    for (int n = 0; n < int(nodes.size()); ++n) {
        if ((nodes[size_t(n)].kind == K::Select || nodes[size_t(n)].kind == K::Union) &&
            isPunct(at(nodes[size_t(n)].first), u"("))
            place(nodes[size_t(n)].first, n);
    }
    for (int n = 0; n < int(nodes.size()); ++n) {
        if (nodes[size_t(n)].kind != K::Select)
            continue;
        const SelectClauses c = selectClauses(*this, n);
        place(c.selectAt, n);
        if (c.selectAt > 0 && closingOf(c.selectAt - 1) == c.end)
            place(c.selectAt - 1, n);
    }
    // DISTINCTROW over one table: every row is a row of its own, and the word is left out.
    m_leftOut.assign(m_sig.size(), 0);
    for (int n = 0; n < int(nodes.size()); ++n) {
        const JetNode& x = nodes[size_t(n)];
        if (x.kind == K::Select && x.rows == JetNode::Rows::DistinctRow && !distinctRowOverJoin(n))
            m_leftOut[size_t(x.op)] = 1;
    }
    // The ORDER BY lists of the SELECTs and UNIONs, and where each of their keys ends.
    m_orderLists.assign(m_sig.size(), 0);
    m_orderKeyEnds.assign(m_sig.size() + 1, OrderKeyEnd());
    for (const JetNode& n : nodes) {
        int orderAt = -1;
        for (const int c : n.children) {
            const JetNode& key = nodes[size_t(c)];
            if (key.role != JetNode::Role::OrderKey)
                continue;
            if (orderAt < 0) {
                orderAt = key.first - 2;
                m_orderLists[size_t(orderAt)] = 1;
            }
            int end = key.last + 1;
            const bool descending = wordAt(end, u"desc");
            if (descending || wordAt(end, u"asc"))
                ++end;
            m_orderKeyEnds[size_t(end)] = {orderAt, descending};
        }
    }
}

int JetEmitter::laterUnionPartAt(int s) const
{
    // (At its word SELECT the query a token holds is that Select.)
    const int part = wordAt(s, u"select") ? queryAt(s) : -1;
    if (part < 0)
        return -1;
    const int taker = m_types.parentOf(part);
    return taker >= 0 && node(taker).kind == JetNode::Kind::Union &&
                   node(taker).children.front() != part
               ? part
               : -1;
}

bool JetEmitter::distinctRowOverJoin(int select) const
{
    const JetNode& x = node(select);
    return x.rows == JetNode::Rows::DistinctRow && !m_types.tree().readsOneTable(x);
}

QString JetEmitter::subqueryText(int query) const
{
    QString sql = translateSelect(*this, false, query, true).sql;
    // Only an operator's statement is fenced: the program's own are short and known, and keep
    // the engines' merging and the conditions they push into a derived table.
    if (m_byOperator && copiedWhenMerged(query)) {
        const QString top = node(firstSelectOf(*this, query)).text;
        sql += m_sql.computedOnce(!top.isEmpty() &&
                                  sql.endsWith(u' ' + m_sql.limitClause(top.toInt())));
    }
    return sql;
}

bool JetEmitter::copiedWhenMerged(int query) const
{
    using K = JetNode::Kind;
    const int subquery = m_types.parentOf(query);
    const int table = subquery < 0 ? -1 : m_types.parentOf(subquery);
    if (table < 0 || node(subquery).kind != K::Subquery || node(table).kind != K::Table)
        return false;
    std::vector<int> parts{query};
    while (!parts.empty()) {
        const int part = parts.back();
        parts.pop_back();
        if (node(part).kind == K::Union) {
            for (int c : node(part).children) {
                if (node(c).kind == K::Select || node(c).kind == K::Union)
                    parts.push_back(c);
            }
            continue;
        }
        for (int item : selectClauses(*this, part).items) {
            const K kind = node(item).kind;
            if (!isWrittenValue(kind) && kind != K::Column && kind != K::Parameter)
                return true;
        }
    }
    return false;
}

void JetEmitter::findScope()
{
    // The tables the tree read (after FROM, JOIN, INTO and UPDATE), in the order they are
    // written; a derived table without a name gets one (the server requires it).
    using K = JetNode::Kind;
    const JetSyntaxTree& tree = m_types.tree();
    if (tree.root < 0 || node(tree.root).last + 1 != count()) {
        findUnreadScope();
        return;
    }
    const std::vector<JetNode>& nodes = tree.nodes;
    for (int n = 0; n < int(nodes.size()); ++n) {
        const JetNode& x = nodes[size_t(n)];
        if (x.kind != K::Table)
            continue;
        if (x.children.size() == 1 && nodes[size_t(x.children.front())].kind == K::Subquery) {
            if (x.text.isEmpty())
                m_aliasAfter.push_back(nodes[size_t(x.children.front())].last);
            continue;
        }
        // (Tables in parentheses are their own nodes, and rows written out have no name.)
        if (!isName(at(x.first)))
            continue;
        ScopeTable table;
        table.name = at(x.first).text;
        table.alias = x.text;
        table.at = x.first;
        // (Within a derived table, a subquery or parentheses of the FROM list.)
        for (int p = m_types.parentOf(n); p >= 0; p = m_types.parentOf(p))
            table.depth += nodes[size_t(p)].kind == K::Table || nodes[size_t(p)].kind == K::Subquery;
        table.resolved = resolve(table.name, table.columns);
        m_scope.push_back(table);
    }
    std::sort(m_scope.begin(), m_scope.end(),
              [](const ScopeTable& l, const ScopeTable& r) { return l.at < r.at; });
}

void JetEmitter::findUnreadScope()
{
    // The names after FROM, JOIN, UPDATE and INTO, and in a FROM list after its commas.
    int depth = 0;
    std::vector<int> fromLists; // depths of the FROM lists open
    bool expectTable = false;
    for (int s = 0; s < count(); ++s) {
        const Token& t = at(s);
        if (isPunct(t, u"(")) {
            if (expectTable && wordAt(s + 1, u"select")) {
                // A derived table without a name gets one (the server requires it).
                const int close = matching(s);
                const int after = close + 1;
                const bool named =
                    after < count() &&
                    ((isName(at(after)) && !isClauseWord(at(after))) || wordAt(after, u"as"));
                if (!named)
                    m_aliasAfter.push_back(close);
            }
            ++depth;
            expectTable = false;
            continue;
        }
        if (isPunct(t, u")")) {
            --depth;
            while (!fromLists.empty() && fromLists.back() > depth)
                fromLists.pop_back();
            expectTable = false;
            continue;
        }
        if (isWord(t, u"from") || isWord(t, u"join") || isWord(t, u"update") ||
            isWord(t, u"into")) {
            if (isWord(t, u"from"))
                fromLists.push_back(depth);
            expectTable = true;
            continue;
        }
        const bool inFromList = !fromLists.empty() && fromLists.back() == depth;
        if (inFromList && isPunct(t, u",")) {
            expectTable = true;
            continue;
        }
        if (inFromList && (isWord(t, u"where") || isWord(t, u"group") || isWord(t, u"order") ||
                           isWord(t, u"having") || isWord(t, u"union"))) {
            fromLists.pop_back();
        }
        if (expectTable && isName(t)) {
            ScopeTable table;
            table.name = t.text;
            table.depth = depth;
            const int q = s + 1;
            if (wordAt(q, u"as") && q + 1 < count() && isName(at(q + 1)))
                table.alias = at(q + 1).text;
            else if (q < count() && isName(at(q)) && !isClauseWord(at(q)) &&
                     !wordAt(q, u"set") && !wordAt(q, u"values") && !wordAt(q, u"select"))
                table.alias = at(q).text;
            table.at = s;
            table.resolved = resolve(table.name, table.columns);
            m_scope.push_back(table);
        }
        expectTable = false;
    }
}

const Target* JetEmitter::columnAt(int s, int to, int& extent) const
{
    extent = 1;
    if (s >= to || !isName(at(s)))
        return nullptr;
    if (at(s).kind == Token::Kind::Word &&
        (isDigit(at(s).text[0]) ? false : s + 1 < count() && isPunct(at(s + 1), u"(")))
        return nullptr;
    if (s > 0 && isPunct(at(s - 1), u"."))
        return nullptr;
    if (s + 2 < to && isPunct(at(s + 1), u".") && isName(at(s + 2))) {
        extent = 3;
        for (const ScopeTable& t : m_scope) {
            if (t.name.compare(at(s).text, Qt::CaseInsensitive) == 0 ||
                t.alias.compare(at(s).text, Qt::CaseInsensitive) == 0)
                return findTarget(t.columns, at(s + 2).text);
        }
        return nullptr;
    }
    for (const ScopeTable& t : m_scope) {
        if (const Target* c = findTarget(t.columns, at(s).text))
            return c;
    }
    return nullptr;
}

void JetEmitter::typeTree()
{
    // (Of a statement the grammar does not read whole, what it read before: the engine reports
    // the rest.)
    m_types.type();
}

const Target* JetEmitter::columnOf(const JetNode& column) const
{
    // (A name qualified twice, a.b.c, names none.)
    if (column.last - column.first > 2)
        return nullptr;
    if (!column.qualifier.isEmpty()) {
        for (const ScopeTable& t : m_scope) {
            if (t.name.compare(column.qualifier, Qt::CaseInsensitive) == 0 ||
                t.alias.compare(column.qualifier, Qt::CaseInsensitive) == 0)
                return findTarget(t.columns, column.text);
        }
        return nullptr;
    }
    for (const ScopeTable& t : m_scope) {
        if (const Target* c = findTarget(t.columns, column.text))
            return c;
    }
    return nullptr;
}

std::optional<FieldType> JetEmitter::columnType(const JetNode& column) const
{
    const Target* c = columnOf(column);
    if (!c || !c->known)
        return std::nullopt;
    return c->field.type;
}

QString JetEmitter::emitToken(const Token& t) const
{
    switch (t.kind) {
    case Token::Kind::Space:
        return u" "_s;
    case Token::Kind::Word:
        if (isDigit(t.text[0]))
            return m_sql.quoteIdentifier(t.text);
        if (t.text.compare(u"like", Qt::CaseInsensitive) == 0)
            return m_sql.likeOperator();
        if (t.text.compare(u"distinctrow", Qt::CaseInsensitive) == 0)
            return u"DISTINCT"_s; // over a join (over one table it is left out)
        return t.text;
    case Token::Kind::Identifier:
        return m_sql.quoteIdentifier(t.text);
    case Token::Kind::Number:
        return t.text;
    case Token::Kind::String:
        return quoteString(t.text);
    case Token::Kind::Date:
        return emitDate(t.text);
    case Token::Kind::Punct:
        if (t.text == u"&")
            return u"||"_s; // the old dialect joins texts with &
        if (t.text == u"/")
            return u"* 1.0 /"_s; // always a real division, also of whole numbers
        if (t.text == u"?")
            return m_sql.parameter(markNumber(t));
        return t.text;
    }
    return t.text;
}

QString JetEmitter::emitDate(const QString& written) const
{
    const std::optional<QDateTime> dt = parseDateLiteralText(written);
    if (!dt)
        throw DbError(u"无法识别的日期：#"_s + written + u"#"_s);
    return m_sql.dateLiteral(*dt);
}

QString JetEmitter::truthLiteral(bool value)
{
    return value ? u"(-1)"_s : u"0"_s; // the old engine's truth values
}

QString JetEmitter::emitValue(int n) const
{
    const JetNode& x = node(n);
    const Leaf::Kind leaf = leafAt(x.first).kind;
    switch (x.kind) {
    case JetNode::Kind::Number:
        return leaf == Leaf::NumberText ? quoteString(x.text) : x.text;
    case JetNode::Kind::Text:
        return quoteString(x.text);
    case JetNode::Kind::Date:
        return emitDate(x.text);
    case JetNode::Kind::Null:
        return leaf == Leaf::NumberNull ? u"CAST(NULL AS DOUBLE PRECISION)"_s : x.text;
    case JetNode::Kind::Truth:
        return truthLiteral(x.isTrue());
    default:
        return QString();
    }
}

int JetEmitter::markNumber(const Token& t) const
{
    const std::ptrdiff_t i = &t - m_tokens.data();
    if (i < 0 || size_t(i) >= m_marks.size() || m_marks[size_t(i)] == 0)
        throw DbError(u"内部错误：参数标记不在语句中。"_s);
    return m_marks[size_t(i)];
}

QString JetEmitter::emitQualifier(int s) const
{
    for (const ScopeTable& t : m_scope) {
        if (t.alias.isEmpty() && !t.resolved.isEmpty() &&
            t.name.compare(at(s).text, Qt::CaseInsensitive) == 0)
            return m_sql.quoteIdentifier(t.resolved);
    }
    return emitToken(at(s));
}

QString JetEmitter::emitLike(int s, int to, int& next, bool negated) const
{
    next = s + 1;
    const QString notWord = negated ? u"NOT "_s : QString();
    // The pattern as the grammar read it; in a statement it did not read, up to the word or
    // the mark that closes it.
    const Leaf leaf = leafAt(s);
    const int patternNode = leaf.kind == Leaf::LikePattern ? node(leaf.node).children[1] : -1;
    const int end =
        patternNode >= 0 ? std::min(node(patternNode).last + 1, to) : operandEnd(s + 1, to);
    // The pattern as an expression: from its node where the grammar read it whole.
    auto patternSql = [&] {
        return patternNode >= 0 && end == node(patternNode).last + 1
                   ? emitNode(patternNode).trimmed()
                   : emitRange(s + 1, end).trimmed();
    };
    // An escape the statement names itself ("LIKE ? ESCAPE '!'") is kept on every engine, and
    // the pattern is taken as it is: the program's bound patterns mark their literal
    // wildcards with it.
    if (end > s + 1 && end + 1 < to && isWord(at(end), u"escape") &&
        at(end + 1).kind == Token::Kind::String) {
        next = end + 2;
        return notWord + m_sql.likeOperator() + u" ("_s + patternSql() + u") ESCAPE "_s +
               quoteString(at(end + 1).text);
    }
    // A text written in the statement, in parentheses or not.
    int a = s + 1, b = end;
    while (b - a >= 3 && isPunct(at(a), u"(") && matching(a) == b - 1) {
        ++a;
        --b;
    }
    if (b == a + 1 && at(a).kind == Token::Kind::String) {
        const QString& pattern = at(a).text;
        next = end;
        // An operator's pattern is matched as an expression by the program's rule of case: the
        // engine's own LIKE would fold the ASCII letters alone.
        if (m_byOperator) {
            // (The server's reader bounds the pattern as written, not the expression made of it.)
            if (m_backend.isReader() && m_backend.isServer() &&
                pattern.size() > kReaderPatternChars)
                throw DbError(ReaderLikePatternRefusal(true));
            return m_sql.regexMatch(negated) + u' ' +
                   m_sql.caselessPattern(quoteString(patternRegex(pattern, true)));
        }
        if (hasPatternClasses(pattern))
            return m_sql.regexMatch(negated) + u' ' + quoteString(patternRegex(pattern, false));
        return notWord + m_sql.likeOperator() + u' ' + quoteString(pattern) + m_sql.likeEscape();
    }
    // Any other pattern (a column, a parameter, an expression) runs to the end of its operand;
    // its backslashes stay ordinary characters there too. An operator may not write one: the
    // server matches it without looking at the clock, and both engines answer alike.
    if (m_backend.isReader() && end > s + 1)
        throw DbError(ReaderLikePatternRefusal(false));
    const QString escape = m_sql.likeEscape();
    if (escape.isEmpty())
        return notWord + m_sql.likeOperator();
    if (end <= s + 1)
        return notWord + m_sql.likeOperator();
    next = end;
    return notWord + m_sql.likeOperator() + u" ("_s + patternSql() + u')' + escape;
}

int JetEmitter::operandEnd(int from, int to) const
{
    static const QStringList closers = {u"and"_s,    u"or"_s,    u"order"_s,   u"group"_s,
                                        u"having"_s, u"then"_s,  u"when"_s,    u"else"_s,
                                        u"end"_s,    u"union"_s, u"where"_s,   u"not"_s,
                                        u"is"_s,     u"in"_s,    u"between"_s, u"escape"_s};
    int depth = 0;
    for (int s = from; s < to; ++s) {
        const Token& t = at(s);
        if (isPunct(t, u"(")) {
            ++depth;
        } else if (isPunct(t, u")")) {
            if (depth == 0)
                return s;
            --depth;
        } else if (depth == 0 && (isPunct(t, u",") || isPunct(t, u";"))) {
            return s;
        } else if (depth == 0 && t.kind == Token::Kind::Word) {
            for (const QString& w : closers)
                if (isWord(t, w))
                    return s;
        }
    }
    return to;
}

QString JetEmitter::emitAt(int s, int to, int& next) const
{
    const Token& t = at(s);
    next = s + 1;
    // What the tree decided for the leaf written here.
    const Leaf leaf = leafAt(s);
    if (isPunct(t, u")") &&
        std::find(m_aliasAfter.begin(), m_aliasAfter.end(), s) != m_aliasAfter.end())
        return u") AS "_s + m_sql.quoteIdentifier(u"_mv_d"_s + QString::number(s));
    if (const ScopeTable* table = scopeTableAt(s); table && !table->resolved.isEmpty())
        return m_sql.quoteIdentifier(table->resolved);
    // LIKE before a pattern in parentheses is still the operator.
    if (isWord(t, u"not") && s + 1 < to && isWord(at(s + 1), u"like"))
        return emitLike(s + 1, to, next, true);
    if (isWord(t, u"like"))
        return emitLike(s, to, next, false);
    // A function named with its schema is the engine's own, not the old dialect's.
    if (t.kind == Token::Kind::Word && !isDigit(t.text[0]) && s + 1 < count() &&
        isPunct(at(s + 1), u"(") && !(s > 0 && isPunct(at(s - 1), u"."))) {
        if (leaf.kind == Leaf::RoundCurrency)
            return m_sql.functionName(u"mv_roundcur"_s);
        return m_byOperator ? m_sql.operatorFunctionName(t.text) : m_sql.functionName(t.text);
    }
    // A value the grammar read, from its node; True and False of a statement it did not read
    // as written.
    if (leaf.node >= 0 && isWrittenValue(node(leaf.node).kind))
        return emitValue(leaf.node);
    if (isWord(t, u"true") || isWord(t, u"false"))
        return truthLiteral(isWord(t, u"true"));
    int extent = 1;
    const Target* c = columnAt(s, to, extent);
    if (!c) {
        if (isName(t) && s + 1 < to && isPunct(at(s + 1), u"."))
            return emitQualifier(s);
        if (const int item = aliasedAt(s); item >= 0)
            return u'(' + emitNode(item).trimmed() + u')';
        if (const QString alias = aliasAt(s); !alias.isEmpty())
            return m_sql.quoteIdentifier(alias);
        return emitToken(t);
    }
    QString name = m_sql.quoteIdentifier(c->field.name);
    if (extent == 3)
        name = emitQualifier(s) + u'.' + name;
    next = s + extent;
    if (leaf.kind == Leaf::TruthNumber)
        return u"(CASE WHEN "_s + name + u" THEN -1 WHEN NOT "_s + name + u" THEN 0 END)"_s;
    // A comparison or list written whole after its column, as long as it is within the range.
    if ((leaf.kind == Leaf::TextComparison || leaf.kind == Leaf::TruthComparison ||
         leaf.kind == Leaf::TextList) &&
        node(leaf.node).last < to) {
        next = node(leaf.node).last + 1;
        return name + leafComparison(leaf);
    }
    return name;
}

namespace {

// Whether text ends with a bound value's numbered mark ("$1", "?1").
bool endsWithMark(const QString& text)
{
    qsizetype i = text.size();
    while (i > 0 && text[i - 1].isDigit())
        --i;
    return i > 0 && i < text.size() && (text[i - 1] == u'$' || text[i - 1] == u'?') &&
           (i == 1 || !isWordChar(text[i - 2]));
}

} // namespace

void JetEmitter::append(QString& out, const QString& piece)
{
    if (!out.isEmpty() && !piece.isEmpty()) {
        const QChar before = out.back();
        const QChar after = piece.front();
        if ((before == u'-' && after == u'-') || (before == u'/' && after == u'*') ||
            (after == u'\'' && (isWordChar(before) || before == u'&')) ||
            (after == u'$' && isWordChar(before)) ||
            (isWordChar(after) && before.isDigit() && endsWithMark(out)))
            out += u' ';
    }
    out += piece;
    JetWork::holdTo(out.size());
}

QString JetEmitter::emitRange(int from, int to, int within) const
{
    // (A statement the grammar read whole is written from its tree, node by node: a range of
    // its tokens written here is counted, and the tests hold the count at none.)
    if (m_readWhole)
        JetWork::addTokenRange();
    QString out;
    // The keys of an ORDER BY the range writes: NULL first in an ascending key, last in a
    // descending one, as the old engine sorted.
    std::vector<int> orderLists; // where their ORDER stands
    auto keyEnd = [&](int s) {
        const OrderKeyEnd& k = m_orderKeyEnds[size_t(s)];
        if (k.orderAt >= 0 &&
            std::find(orderLists.begin(), orderLists.end(), k.orderAt) != orderLists.end())
            out += m_sql.nullsOrder(k.descending);
    };
    for (int s = from; s < to;) {
        if (s > from)
            keyEnd(s);
        if (m_leftOut[size_t(s)]) {
            ++s;
            continue;
        }
        const Token& t = at(s);
        // A query in parentheses (a subquery, a derived table, a part of a UNION) is translated
        // as the query it is (after the wraps and the operation of a node that starts with it,
        // which write it within them).
        const int query =
            isPunct(t, u"(") && nodeToWrite(s, to, within) < 0 ? queryAt(s) : -1;
        if (s > from && blankBefore(s))
            out += u' ';
        if (query >= 0) {
            append(out, u'(' + subqueryText(query));
            s = matching(s);
            continue;
        }
        if (const int part = laterUnionPartAt(s); s > from && part >= 0 && distinctRowOverJoin(part)) {
            // A later part of a UNION with a DISTINCTROW of its own, up to the ORDER BY of the
            // whole union.
            const SelectClauses c = selectClauses(*this, part);
            append(out, translateSelect(*this, false, part, true, true).sql);
            s = c.orderAt >= 0 ? c.orderAt : c.end;
            continue;
        }
        if (m_orderLists[size_t(s)]) {
            orderLists.push_back(s);
            out += u"ORDER BY "_s;
            s += 2;
            continue;
        }
        if (const int n = nodeToWrite(s, to, within); n >= 0) {
            append(out, emitNode(n));
            s = node(n).last + 1;
            continue;
        }
        int next = s + 1;
        appendOwn(out, emitAt(s, to, next));
        s = next;
    }
    if (to > from)
        keyEnd(to);
    return out;
}

} // namespace db::jet
