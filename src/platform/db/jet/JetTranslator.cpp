#include "platform/db/jet/JetTranslator.h"

#include "platform/db/jet/JetTranslation.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTypes.h"
#include "platform/db/jet/JetWork.h"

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

thread_local qint64 t_lastWork = 0;

// What the query tool checks of an operator's statement, from its tokens.
void readChecks(const std::vector<Token>& tokens, TranslatedStatement& st)
{
    static const QString kPasswordTable = u"用户密码"_s;
    bool afterSemicolon = false;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Token::Kind::Space:
            continue;
        case Token::Kind::Word:
        case Token::Kind::Identifier:
            if (t.text.trimmed().compare(kPasswordTable, Qt::CaseInsensitive) == 0)
                st.namesPasswordTable = true;
            break;
        case Token::Kind::String:
            // A text may name it too: a quoted name, or a statement the server runs from a text.
            if (t.text.contains(kPasswordTable, Qt::CaseInsensitive))
                st.namesPasswordTable = true;
            break;
        default:
            break;
        }
        // CAST is the engines' own, and each converts differently from the old dialect's
        // functions.
        if (isWord(t, u"cast") && st.refusal.isEmpty())
            st.refusal =
                u"语句有语法错误。\nCAST 不是查询语句的函数：请用 CInt、CLng、CDbl、CStr 或 "
                u"CDate 转换类型。"_s;
        const bool semicolon = isPunct(t, u";");
        if (afterSemicolon && !semicolon)
            st.holdsMoreThanOneStatement = true;
        afterSemicolon = afterSemicolon || semicolon;
    }
}

// A WITH clause (WITH [RECURSIVE] name [(columns)] AS (...)), which the old dialect had not:
// what an operator's statement with one is refused with, empty without. It opens a query: the
// statement, a subquery, or the rows an INSERT takes. The dialect's own uses of the word (WITH
// OWNERACCESS OPTION, an index's WITH PRIMARY) and a name spelt "with" are no such clause.
QString withClauseRefusal(const std::vector<Token>& tokens)
{
    std::vector<const Token*> t;
    for (const Token& token : tokens) {
        if (token.kind != Token::Kind::Space)
            t.push_back(&token);
    }
    const bool insert = !t.empty() && isWord(*t[0], u"insert");
    static const char16_t* const notNames[] = {u"select", u"from", u"where", u"group", u"order",
                                               u"having", u"union", u"as", u"on", u"and", u"or"};
    auto cteName = [&](const Token& name) {
        if (name.kind == Token::Kind::Identifier)
            return true;
        return name.kind == Token::Kind::Word &&
               std::none_of(std::begin(notNames), std::end(notNames),
                            [&](const char16_t* w) { return isWord(name, w); });
    };
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (!isWord(*t[i], u"with") || (i > 0 && !isPunct(*t[i - 1], u"(") && !insert))
            continue;
        if (isWord(*t[i + 1], u"recursive"))
            return ReaderWithRefusal(true);
        if (cteName(*t[i + 1]) && (isWord(*t[i + 2], u"as") || isPunct(*t[i + 2], u"(")))
            return ReaderWithRefusal(false);
    }
    return QString();
}

QStringList& testFunctions()
{
    static QStringList names;
    return names;
}

// An operator calls the dialect's functions: a name the dialect's function table does not hold
// is refused by its name on both engines, as the old engine refused it, never answered by an
// engine's own function of that name (IfNull, Length, generate_series, repeat, ...), with its
// schema or without.
QString unknownFunctionRefusal(const JetSyntaxTree& tree)
{
    for (const JetNode& x : tree.nodes) {
        if (x.kind == JetNode::Kind::Call && !x.function &&
            !(x.qualifier.isEmpty() && testFunctions().contains(x.text.toLower())))
            return u"函数“"_s + x.text + u"”不存在。"_s;
    }
    return QString();
}

} // namespace

void JetWork::tooComplex()
{
    throw DbError(QueryTooComplexText());
}

} // namespace db::jet

namespace db {

using namespace jet;

TranslatedStatement JetTranslator::translate(const QString& jetSql, bool withKey,
                                             Author author) const
{
    // (A refusal's work counts too.)
    struct LastWork
    {
        qint64 before = JetWork::units();
        ~LastWork() { t_lastWork = JetWork::units() - before; }
    } lastWork;
    const JetOutputBound bound(JetOutputBound::boundOf(
        jetSql.size(), author == Author::Operator || m_backend.isReader()));
    TranslatedStatement st = translateTokens(jetSql, withKey, author);
    JetWork::add(st.sql.size());
    JetWork::holdTo(st.sql.size());
    JetWork::holdTo(st.pivotValuesSql.size());
    st.outputBound = JetOutputBound::current();
    return st;
}

qint64 JetTranslator::lastWork()
{
    return t_lastWork;
}

void JetTranslator::allowTestFunctions(const QStringList& names)
{
    testFunctions() = names;
}

TranslatedStatement JetTranslator::checksOf(const QString& jetSql)
{
    TranslatedStatement checks;
    readChecks(tokenize(jetSql), checks);
    return checks;
}

TranslatedStatement JetTranslator::translateTokens(const QString& jetSql, bool withKey,
                                                   Author author) const
{
    const bool byOperator = author == Author::Operator;
    if (byOperator && jetSql.size() > JetLimits::kStatementChars)
        throw DbError(JetStatementTooLongText(int(jetSql.size())));
    std::vector<Token> tokens = tokenize(jetSql);
    if (byOperator || m_backend.isReader()) {
        if (const QString refusal = withClauseRefusal(tokens); !refusal.isEmpty())
            throw DbError(refusal, QString(), jetSql);
    }
    TranslatedStatement checks;
    readChecks(tokens, checks);
    // Read once with the old grammar: an operator's statement past a bound is refused here,
    // before any translation; a statement read whole goes on with the old engine's precedence
    // made explicit, and its tree is what the translation types.
    JetParser parser(std::move(tokens));
    // An operator's statement the grammar cannot read the old engine refused too: he is told
    // where, before any engine reads it some other way.
    QString unreadRefusal;
    if (!parser.parse(byOperator) && byOperator && parser.ofReadKind())
        unreadRefusal = parser.unreadText();
    else if (byOperator)
        unreadRefusal = unknownFunctionRefusal(parser.tree());
    // Refused at once, before any name of it is looked up: nothing of it would run.
    if (byOperator && (!unreadRefusal.isEmpty() || !checks.refusal.isEmpty() ||
                       checks.holdsMoreThanOneStatement)) {
        if (checks.refusal.isEmpty() && !checks.holdsMoreThanOneStatement)
            checks.refusal = unreadRefusal;
        return checks;
    }
    TranslatedStatement st =
        translateParsed(parser.parsed(), withKey, byOperator || m_backend.isReader());
    st.namesPasswordTable = checks.namesPasswordTable;
    st.holdsMoreThanOneStatement = checks.holdsMoreThanOneStatement;
    st.refusal = checks.refusal;
    // (A second statement is told as such: the grammar reads one.)
    if (st.refusal.isEmpty() && !checks.holdsMoreThanOneStatement)
        st.refusal = unreadRefusal;
    return st;
}

TranslatedStatement JetTranslator::translateParsed(JetParsedStatement statement, bool withKey,
                                                   bool byOperator) const
{
    const std::optional<JoinedUpdate> joined = joinedUpdate(statement.tree, statement.tokens);
    JetEmitter e(m_backend, std::move(statement.tokens), std::move(statement.tree));
    e.m_byOperator = byOperator;
    if (e.count() == 0)
        throw DbError(u"空的语句。"_s);
    const bool ddl = e.wordAt(0, u"create") || e.wordAt(0, u"alter") || e.wordAt(0, u"drop");
    // A query: SELECT, or a query in parentheses (as the tree read it).
    const int root = e.m_types.tree().root;
    const bool query =
        e.wordAt(0, u"select") || (root >= 0 && (e.node(root).kind == JetNode::Kind::Select ||
                                                 e.node(root).kind == JetNode::Kind::Union));
    if (!ddl) {
        e.findScope();
        if (joined)
            scopeJoinedUpdate(e, *joined);
        if (query)
            e.findAliasUses();
        e.typeTree();
        e.findOperations();
        e.findWraps();
        if (query)
            e.findHeadings();
        checkGroupedSelects(e);
    }
    if (query) {
        // A query the grammar did not read is handed on as written (an operator is told where
        // the reading stopped).
        if (root >= 0 && e.node(root).last + 1 == e.count())
            return translateSelect(e, withKey, root, false);
        TranslatedStatement st;
        st.kind = TranslatedStatement::Kind::Select;
        st.sql = e.emitRange(0, e.count());
        return st;
    }
    if (e.wordAt(0, u"transform"))
        return translateCrosstab(e);
    if (e.wordAt(0, u"create") && e.wordAt(1, u"table"))
        return translateCreateTable(e);
    if (e.wordAt(0, u"alter") && e.wordAt(1, u"table"))
        return translateAlterTable(e);

    TranslatedStatement st;
    int from = 0;
    if (e.wordAt(0, u"insert")) {
        st.kind = TranslatedStatement::Kind::Insert;
        const int tableAt = e.wordAt(1, u"into") ? 2 : 1;
        st.table = e.resolvedTable(e.nameAt(tableAt));
        st.sql = translateInsert(e, st);
        return st;
    } else if (e.wordAt(0, u"update")) {
        st.kind = TranslatedStatement::Kind::Update;
        if (joined) {
            st.sql = translateJoinedUpdate(e, st, *joined);
            return st;
        }
        st.table = e.resolvedTable(e.nameAt(1));
        st.sql = translateUpdate(e, st);
        return st;
    } else if (e.wordAt(0, u"delete")) {
        st.kind = TranslatedStatement::Kind::Delete;
        st.sql = translateDelete(e, st);
        return st;
    } else if (e.wordAt(0, u"create") || e.wordAt(0, u"drop") || e.wordAt(0, u"alter")) {
        st.kind = TranslatedStatement::Kind::OtherDdl;
    }
    st.sql = e.emitRange(from, e.count());
    return st;
}

} // namespace db
