/*
 * Reads a statement's tokens into a syntax tree by recursive descent, with a method for each
 * clause and each level of operator precedence. The constructor drops spaces and the statement's
 * ending, parse() walks what is left, then unreadText() words where it stopped or parsed() moves
 * tokens and tree out. Positions (m_pos, a node's first, last and op) count significant tokens,
 * not m_tokens, and children are indexes into m_tree.nodes. A mismatch throws Failed, which
 * parse() turns into false; a limit passed in a bounded statement throws DbError through it. The
 * counters for depth, ANDs, tables and subqueries are shared by the methods.
 */
#include "platform/db/jet/JetParser.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetWork.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Words that never name a column or a table where a name may stand.
const char16_t* const kKeywords[] = {
    u"select", u"from",   u"where",    u"group",       u"order",     u"by",      u"having",
    u"union",  u"all",    u"distinct", u"distinctrow", u"top",       u"percent", u"as",
    u"on",     u"join",   u"inner",    u"left",        u"right",     u"full",    u"outer",
    u"cross",  u"and",    u"or",       u"not",         u"xor",       u"eqv",     u"imp",
    u"mod",    u"like",   u"is",       u"in",          u"between",   u"null",    u"true",
    u"false",  u"exists", u"case",     u"when",        u"then",      u"else",    u"end",
    u"into",   u"values", u"set",      u"transform",   u"pivot",     u"insert",  u"update",
    u"delete", u"escape", u"asc",      u"desc",        u"parameters"};

// Words that an opening parenthesis after them does not make a function's name.
const char16_t* const kNotFunctions[] = {
    u"select", u"from", u"where", u"and",    u"or",     u"not",     u"xor",    u"eqv",
    u"imp",    u"mod",  u"like",  u"in",     u"is",     u"between", u"exists", u"on",
    u"when",   u"then", u"else",  u"values", u"having", u"as",      u"join",   u"union",
    u"all",    u"any",  u"some",  u"by",     u"case",   u"set",     u"into",   u"pivot"};

// The kind is tested first: a name in brackets is an Identifier, so [order] matches no list while
// a bare order does, in upper or lower case.
bool among(const Token& t, const char16_t* const* words, size_t count)
{
    if (t.kind != Token::Kind::Word)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (t.text.compare(QStringView(words[i]), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isComparisonMark(const Token& t)
{
    return t.kind == Token::Kind::Punct &&
           (t.text == u"=" || t.text == u"<>" || t.text == u"<" || t.text == u">" ||
            t.text == u"<=" || t.text == u">=" || t.text == u"!=" || t.text == u"==");
}

// The operator a token writes: a sign, Not, or one between two values.
JetOperator operatorOf(const Token& t, bool unary)
{
    using O = JetOperator;
    struct Spelling
    {
        const char16_t* text;
        O binary;
        O unary;
    };
    // None marks a position the spelling has no use in: "-" is Minus between two values and Negate
    // before one, "*" before a value is None, and "not" is an operator only before one.
    static const Spelling spellings[] = {
        {u"^", O::Power, O::None},       {u"*", O::Times, O::None},
        {u"/", O::Divide, O::None},      {u"\\", O::IntDivide, O::None},
        {u"mod", O::Mod, O::None},       {u"+", O::Plus, O::Identity},
        {u"-", O::Minus, O::Negate},     {u"&", O::Concat, O::None},
        {u"||", O::PipeConcat, O::None}, {u"=", O::Eq, O::None},
        {u"<>", O::Ne, O::None},         {u"!=", O::Ne, O::None},
        {u"<", O::Lt, O::None},          {u"<=", O::Le, O::None},
        {u">", O::Gt, O::None},          {u">=", O::Ge, O::None},
        {u"==", O::DoubleEq, O::None},   {u"not", O::None, O::Not},
        {u"and", O::And, O::None},       {u"or", O::Or, O::None},
        {u"xor", O::Xor, O::None},       {u"eqv", O::Eqv, O::None},
        {u"imp", O::Imp, O::None},
    };
    for (const Spelling& s : spellings) {
        if (t.text.compare(QStringView(s.text), Qt::CaseInsensitive) == 0)
            return unary ? s.unary : s.binary;
    }
    return O::None;
}

QString number(int n)
{
    return QString::number(n);
}

// The node, marked with where it stands.
int withRole(JetSyntaxTree& tree, int node, JetNode::Role role)
{
    // Only the outermost node is marked: in WHERE a = 1 the comparison gets the role, not the
    // column or the number.
    tree.nodes[size_t(node)].role = role;
    return node;
}

} // namespace

QString JetStatementTooLongText(int chars)
{
    return u"查询语句太长：一条语句最多 "_s + number(JetLimits::kStatementChars) +
           u" 个字符，这条有 "_s + number(chars) + u" 个。"_s;
}

JetParser::JetParser(std::vector<Token> tokens) : m_tokens(std::move(tokens))
{
    // From here on a position is an index into significant. Cutting the ending shortens that list
    // alone; m_tokens keeps the spaces, the semicolons and the words cut off.
    for (int i = 0; i < int(m_tokens.size()); ++i) {
        if (m_tokens[size_t(i)].kind != Token::Kind::Space)
            m_tree.significant.push_back(i);
    }
    // A statement may end in semicolons, and a saved query in WITH OWNERACCESS OPTION before
    // them: the old engine's permission to read with its owner's rights, which has nothing to
    // grant here.
    auto dropSemicolons = [&] {
        while (!m_tree.significant.empty() && punct(int(m_tree.significant.size()) - 1, u";"))
            m_tree.significant.pop_back();
    };
    dropSemicolons();
    const int words = int(m_tree.significant.size());
    if (words >= 3 && word(words - 3, u"with") && word(words - 2, u"owneraccess") &&
        word(words - 1, u"option")) {
        m_tree.significant.resize(size_t(words) - 3);
        // Semicolons written before WITH stand at the end only now.
        dropSemicolons();
    }
    // (From the end, so that each run of parentheses is walked once.)
    m_afterParentheses.resize(m_tree.significant.size() + 1);
    // Each entry is the first position at or after its own that is not "(". For ( ( SELECT a the
    // entries are 2, 2, 2, 3, and 4 for the end. They must be built after the ending is cut, since
    // they hold positions of the final list.
    m_afterParentheses.back() = int(m_tree.significant.size());
    for (int s = int(m_tree.significant.size()) - 1; s >= 0; --s)
        m_afterParentheses[size_t(s)] = punct(s, u"(") ? m_afterParentheses[size_t(s) + 1] : s;
}

// A position before the start or past the end gives an empty Space token, which matches no word
// and no mark. So the methods may look several tokens ahead without testing for the end, and
// primary() takes a Space as the end of the statement.
const Token& JetParser::at(int s) const
{
    static const Token none{Token::Kind::Space, QString()};
    jet::JetWork::add();
    if (s < 0 || s >= int(m_tree.significant.size()))
        return none;
    return m_tokens[size_t(m_tree.significant[size_t(s)])];
}

bool JetParser::word(int s, QStringView w) const
{
    const Token& t = at(s);
    return t.kind == Token::Kind::Word && t.text.compare(w, Qt::CaseInsensitive) == 0;
}

bool JetParser::punct(int s, QStringView p) const
{
    const Token& t = at(s);
    return t.kind == Token::Kind::Punct && t.text == p;
}

// The accept methods step over the token only when it matches and otherwise leave m_pos alone, so
// a caller can try one spelling after another. The expect methods give up the whole statement
// instead.
bool JetParser::acceptWord(QStringView w)
{
    if (!word(m_pos, w))
        return false;
    ++m_pos;
    return true;
}

bool JetParser::acceptPunct(QStringView p)
{
    if (!punct(m_pos, p))
        return false;
    ++m_pos;
    return true;
}

void JetParser::expectWord(QStringView w)
{
    if (!acceptWord(w))
        fail();
}

void JetParser::expectPunct(QStringView p)
{
    if (!acceptPunct(p))
        fail();
}

// Failed is caught in parse() alone. m_pos stays where the mismatch was found, and parse() keeps
// it for unreadText().
void JetParser::fail() const
{
    throw Failed{};
}

// Makes a node over the tokens first to last, both included, and returns its index. Hold on to the
// index, not to a reference: the next push_back may move the whole vector. Children are normally
// added before their parent, so they have lower indexes; the ORDER BY keys of a union are the
// exception.
int JetParser::add(JetNode::Kind kind, int first, int last, std::vector<int> children, int op,
                   bool negated)
{
    jet::JetWork::add();
    // Tested before the node is pushed, so exactly kNodes nodes are let through and the next one
    // throws.
    if (m_bounded && int(m_tree.nodes.size()) >= JetLimits::kNodes)
        throw DbError(u"表达式太复杂：一条语句最多写 "_s + number(JetLimits::kNodes) +
                      u" 个值、名称和运算。"_s);
    JetNode node{};
    node.kind = kind;
    node.first = first;
    node.last = last;
    node.op = op;
    node.negated = negated;
    // The nesting at the moment the node is made; callers that build a node after shallower() give
    // it the outer depth.
    node.depth = m_depth;
    node.children = std::move(children);
    readValue(node);
    m_tree.nodes.push_back(std::move(node));
    return int(m_tree.nodes.size()) - 1;
}

// Fills in what the node's kind takes from its tokens: text, qualifier, operator or function row.
// It relies on first, last and op being set already. Kinds under default keep an empty text, which
// select() and tablePrimary() fill in afterwards for their own nodes.
void JetParser::readValue(JetNode& node) const
{
    using K = JetNode::Kind;
    switch (node.kind) {
    case K::Number:
    case K::Text:
    case K::Date:
    case K::Null:
    case K::Truth:
        node.text = at(node.first).text; // (the tokenizer undid quotes and brackets)
        break;
    case K::Column:
        // name, table.name, table.*
        node.text = at(node.last).text;
        // Names and dots alternate, hence the step of 2. For a.b.c at positions 0 to 4 the loop
        // takes 0 and 2, giving the qualifier "a.b", and the text is "c".
        for (int s = node.first; s + 1 < node.last; s += 2)
            node.qualifier += (s > node.first ? u"."_s : QString()) + at(s).text;
        break;
    case K::Call:
        node.text = at(node.op).text;
        // The op of a call is its name's position; it lies after first only when a schema and a
        // dot come before the name.
        if (node.op > node.first)
            node.qualifier = at(node.first).text; // the engine's schema
        node.function = JetFunctionTable::function(node.text);
        break;
    case K::Unary:
    case K::Binary:
        node.operation = operatorOf(at(node.op), node.kind == K::Unary);
        node.function = JetFunctionTable::operatorOf(at(node.op).text);
        break;
    default:
        break;
    }
}

bool JetParser::isKeyword(int s) const
{
    return among(at(s), kKeywords, std::size(kKeywords));
}

// A bracketed identifier is a name whatever it spells; a bare word is one only if it is no
// keyword. This is what keeps FROM or WHERE from being read as an alias or a column.
bool JetParser::isName(int s) const
{
    const Token& t = at(s);
    if (t.kind == Token::Kind::Identifier)
        return true;
    return t.kind == Token::Kind::Word && !isKeyword(s);
}

// Answers from the table built in the constructor, so that deeply nested parentheses are not
// walked again at each level. Position s may be past the end; the answer is then false.
bool JetParser::startsSelect(int s) const
{
    // "((SELECT" opens a query in parentheses too.
    if (s >= 0 && size_t(s) < m_afterParentheses.size())
        s = m_afterParentheses[size_t(s)];
    return word(s, u"select");
}

QString JetExpressionDepthText()
{
    return u"表达式太复杂：运算、括号、函数和子查询最多嵌套 "_s +
           number(JetLimits::kExpressionDepth) + u" 层。"_s;
}

// Opens a level; each call must be matched by shallower() or by taking the levels off m_depth.
// Exactly kExpressionDepth levels are allowed. One more is an error with a message for a bounded
// statement, and a statement simply not read for another.
void JetParser::deeper()
{
    if (++m_depth > JetLimits::kExpressionDepth) {
        if (m_bounded)
            throw DbError(JetExpressionDepthText());
        fail(); // the program's own statements never nest so deep; the engine reads them
    }
}

// True only if a statement was read and no token is left over. With bounded set the limits raise
// DbError, which is not caught here. Nodes and counters are not reset, so a parser is for one
// call.
bool JetParser::parse(bool bounded)
{
    m_bounded = bounded;
    m_pos = 0;
    m_read = false;
    m_ofReadKind = false;
    try {
        m_tree.root = statement();
        // statement() gives -1 for a kind it leaves to the engine; such a statement counts as not
        // read although nothing failed.
        m_read = m_tree.root >= 0 && atEnd();
    } catch (const Failed&) {
    }
    // Reached after a failure too: the position is that of the token that did not fit, or the end
    // of the list when more was expected.
    m_unread = m_pos;
    return m_read;
}

// To be asked before parsed(), which moves away the tokens it quotes from.
QString JetParser::unreadText() const
{
    if (m_unread >= int(m_tree.significant.size()))
        return u"语句有语法错误：语句不完整。"_s;
    const Token& t = at(m_unread);
    // The tokenizer took the quotes, brackets and # marks off, so they are put back for the
    // message to show what was typed: the text O'Brien is shown as 'O''Brien'.
    QString written = t.text;
    switch (t.kind) {
    case Token::Kind::String:
        written = u'\'' + QString(t.text).replace(u'\'', u"''"_s) + u'\'';
        break;
    case Token::Kind::Identifier:
        written = u'[' + t.text + u']';
        break;
    case Token::Kind::Date:
        written = u'#' + t.text + u'#';
        break;
    default:
        break;
    }
    return u"语句有语法错误。\n错误在“"_s + written + u"”附近。"_s;
}

// --- statements

int JetParser::statement()
{
    if (acceptWord(u"parameters")) {
        // PARAMETERS name type, …; before the statement.
        while (!atEnd() && !punct(m_pos, u";"))
            ++m_pos;
        expectPunct(u";");
    }
    // Set before any clause is read, so that it holds even when the reading then fails: it tells a
    // broken SELECT from a statement of a kind not read here.
    m_ofReadKind = word(m_pos, u"select") || punct(m_pos, u"(") || word(m_pos, u"transform") ||
                   word(m_pos, u"insert") || word(m_pos, u"update") || word(m_pos, u"delete");
    if (word(m_pos, u"select") || punct(m_pos, u"("))
        return query();
    if (word(m_pos, u"transform"))
        return crosstab();
    if (word(m_pos, u"insert"))
        return insert();
    if (word(m_pos, u"update"))
        return update();
    if (word(m_pos, u"delete"))
        return remove();
    return -1; // table definitions and the like: the engine reads them
}

// Reads the parts of a union from left to right: A UNION B UNION ALL C becomes (A UNION B) UNION
// ALL C. A query without UNION comes back as the node of its only part.
int JetParser::query()
{
    const int first = m_pos;
    int left = queryTerm();
    while (word(m_pos, u"union")) {
        const int op = m_pos++;
        const bool all = acceptWord(u"all");
        const int right = queryTerm();
        // In a Union node the negated flag holds whether ALL was written.
        left = add(JetNode::Kind::Union, first, m_pos - 1, {left, right}, op, all);
    }
    // An unparenthesised last SELECT has already taken the ORDER BY as its own in select(), so the
    // word is met here only after a closing parenthesis.
    if (m_tree.nodes[size_t(left)].kind == JetNode::Kind::Union && word(m_pos, u"order")) {
        // An ORDER BY after a parenthesised last part orders the whole union.
        m_pos += 1;
        expectWord(u"by");
        do {
            const int key = withRole(m_tree, expression(), JetNode::Role::OrderKey);
            // The keys follow the two parts among the children and are told apart by their role.
            // They are fetched through the index again each time, because expression() adds nodes
            // and may move the vector.
            m_tree.nodes[size_t(left)].children.push_back(key);
            if (!acceptWord(u"asc"))
                acceptWord(u"desc");
        } while (acceptPunct(u","));
        m_tree.nodes[size_t(left)].last = m_pos - 1;
    }
    return left;
}

int JetParser::queryTerm()
{
    if (punct(m_pos, u"(")) {
        const int open = m_pos++;
        deeper();
        const int inner = query();
        expectPunct(u")");
        shallower();
        // The parentheses get no node; the query inside is widened to cover them. For ( SELECT a )
        // its first goes from 1 to 0 and its last from 2 to 3.
        m_tree.nodes[size_t(inner)].first = open;
        m_tree.nodes[size_t(inner)].last = m_pos - 1;
        return inner;
    }
    return select();
}

// Reads the clauses in their one allowed order. Since most are optional, a child's place says
// little: items, INTO, WHERE, keys and HAVING are known by their roles, and the FROM part is added
// without one.
int JetParser::select()
{
    const int first = m_pos;
    expectWord(u"select");
    JetNode::Rows rows = JetNode::Rows::All;
    const int rowsWord = m_pos;
    if (acceptWord(u"distinctrow"))
        rows = JetNode::Rows::DistinctRow;
    else if (acceptWord(u"distinct"))
        rows = JetNode::Rows::Distinct;
    // ALL is tried only if neither DISTINCT nor DISTINCTROW was written. The position of whichever
    // word stood there becomes the node's op, or -1 for none.
    const bool rowsWritten = m_pos > rowsWord || acceptWord(u"all");
    QString top;
    bool percent = false;
    if (acceptWord(u"top")) {
        if (at(m_pos).kind != Token::Kind::Number)
            fail();
        top = at(m_pos++).text;
        percent = acceptWord(u"percent");
    }
    std::vector<int> parts;
    do {
        // A star alone is no expression, so it is read here. The continue goes to the loop's
        // condition, which still takes the comma, so SELECT *, a reads both items.
        if (punct(m_pos, u"*")) {
            parts.push_back(
                withRole(m_tree, add(JetNode::Kind::Column, m_pos, m_pos), JetNode::Role::Item));
            ++m_pos;
            continue;
        }
        parts.push_back(withRole(m_tree, expression(), JetNode::Role::Item));
        alias();
    } while (acceptPunct(u","));
    if (acceptWord(u"into")) {
        // The table the rows are written into: a name, maybe of another file.
        const int table = m_pos;
        if (!isName(m_pos))
            fail();
        ++m_pos;
        if (acceptWord(u"in") && at(m_pos).kind == Token::Kind::String)
            ++m_pos;
        parts.push_back(
            withRole(m_tree, add(JetNode::Kind::Table, table, m_pos - 1), JetNode::Role::Into));
    }
    if (acceptWord(u"from"))
        parts.push_back(fromList());
    if (acceptWord(u"where"))
        parts.push_back(withRole(m_tree, clause(&JetParser::expression), JetNode::Role::Where));
    // Both words are looked at before either is taken, so GROUP without BY stays unread and is the
    // place an error points to.
    if (word(m_pos, u"group") && word(m_pos + 1, u"by")) {
        m_pos += 2;
        do
            parts.push_back(withRole(m_tree, expression(), JetNode::Role::GroupKey));
        while (acceptPunct(u","));
    }
    if (acceptWord(u"having"))
        parts.push_back(withRole(m_tree, clause(&JetParser::expression), JetNode::Role::Having));
    if (word(m_pos, u"order") && word(m_pos + 1, u"by")) {
        m_pos += 2;
        do {
            parts.push_back(withRole(m_tree, expression(), JetNode::Role::OrderKey));
            if (!acceptWord(u"asc"))
                acceptWord(u"desc");
        } while (acceptPunct(u","));
    }
    const int select =
        add(JetNode::Kind::Select, first, m_pos - 1, std::move(parts), rowsWritten ? rowsWord : -1);
    // The reference is taken after the last add() of this method, as an earlier one could be left
    // dangling.
    JetNode& node = m_tree.nodes[size_t(select)];
    node.rows = rows;
    node.text = top;
    node.percent = percent;
    return select;
}

// Runs part with an AND counter of its own and puts the outer one back after it. Used for WHERE
// and HAVING; elsewhere, as in ON or a select item of the outermost query, m_ands is null and ANDs
// are not counted.
int JetParser::clause(int (JetParser::*part)())
{
    int ands = 0;
    int* const outer = std::exchange(m_ands, &ands);
    const int node = (this->*part)();
    m_ands = outer;
    return node;
}

// The children have fixed places: 0 the cell's expression, 1 the SELECT, 2 the PIVOT expression,
// and from 3 on the values of its IN list, if any.
int JetParser::crosstab()
{
    const int first = m_pos;
    expectWord(u"transform");
    std::vector<int> parts{expression()};
    // (The designer names the cell: its columns are headed by the PIVOT's values all the same.)
    if (word(m_pos, u"as"))
        alias();
    parts.push_back(select());
    expectWord(u"pivot");
    parts.push_back(expression());
    if (acceptWord(u"in")) {
        expectPunct(u"(");
        do
            parts.push_back(expression());
        while (acceptPunct(u","));
        expectPunct(u")");
    }
    return add(JetNode::Kind::Crosstab, first, m_pos - 1, std::move(parts));
}

int JetParser::insert()
{
    const int first = m_pos;
    expectWord(u"insert");
    expectWord(u"into");
    // The false matters: in INSERT INTO t (a, b) the name and parenthesis would otherwise be read
    // as a call of t.
    std::vector<int> parts{tablePrimary(false)};
    // The columns it writes, each a Column node in the role of what SET writes.
    if (punct(m_pos, u"(") && !startsSelect(m_pos + 1)) {
        ++m_pos;
        do {
            if (!isName(m_pos))
                fail();
            parts.push_back(withRole(m_tree, add(JetNode::Kind::Column, m_pos, m_pos),
                                     JetNode::Role::SetTarget));
            ++m_pos;
        } while (acceptPunct(u","));
        expectPunct(u")");
    }
    if (acceptWord(u"values")) {
        // A row of values; the program's own statements may give several.
        do {
            const int open = m_pos;
            expectPunct(u"(");
            std::vector<int> row;
            do
                row.push_back(expression());
            while (acceptPunct(u","));
            expectPunct(u")");
            parts.push_back(add(JetNode::Kind::Row, open, m_pos - 1, std::move(row)));
        } while (!m_bounded && acceptPunct(u","));
    } else {
        // Also the way for INSERT INTO t (SELECT ...): startsSelect() kept the parenthesis from
        // being taken as a column list, and query() reads it.
        parts.push_back(query());
    }
    return add(JetNode::Kind::Insert, first, m_pos - 1, std::move(parts));
}

int JetParser::update()
{
    const int first = m_pos;
    expectWord(u"update");
    std::vector<int> parts{tableReference()};
    expectWord(u"set");
    do {
        // Read with primary(), because expression() would take the "=" as a comparison and swallow
        // the value. The value may hold one itself: SET a = b = c stores the result of b = c in a.
        // Targets and values alternate from child 1.
        parts.push_back(withRole(m_tree, primary(), JetNode::Role::SetTarget));
        if (!acceptPunct(u"="))
            fail();
        parts.push_back(withRole(m_tree, expression(), JetNode::Role::SetValue));
    } while (acceptPunct(u","));
    // UPDATE a SET x = b.y FROM b WHERE ...: the program's own writing of an update over joined
    // tables.
    if (acceptWord(u"from"))
        parts.push_back(fromList());
    if (acceptWord(u"where"))
        parts.push_back(withRole(m_tree, clause(&JetParser::expression), JetNode::Role::Where));
    return add(JetNode::Kind::Update, first, m_pos - 1, std::move(parts));
}

int JetParser::remove()
{
    const int first = m_pos;
    expectWord(u"delete");
    // DELETE *, DELETE t.* or DELETE t.a, t.b: what it names is the table's rows; "t.*" and
    // "t.a" are Column nodes of their own, which name the table.
    std::vector<int> named;
    auto nameToken = [this](int s) {
        return at(s).kind == Token::Kind::Word || at(s).kind == Token::Kind::Identifier;
    };
    while (!atEnd() && !word(m_pos, u"from")) {
        if (nameToken(m_pos) && punct(m_pos + 1, u".") &&
            (nameToken(m_pos + 2) || punct(m_pos + 2, u"*"))) {
            named.push_back(withRole(m_tree, add(JetNode::Kind::Column, m_pos, m_pos + 2),
                                     JetNode::Role::Deleted));
            m_pos += 3;
        } else {
            // A star, a comma or a name without a table is stepped over and leaves no node.
            ++m_pos;
        }
    }
    expectWord(u"from");
    std::vector<int> parts{fromList()};
    if (acceptWord(u"where"))
        parts.push_back(withRole(m_tree, clause(&JetParser::expression), JetNode::Role::Where));
    // Placed last, so that the tables stay child 0 and a WHERE child 1 whatever was named before
    // FROM.
    parts.insert(parts.end(), named.begin(), named.end());
    return add(JetNode::Kind::Delete, first, m_pos - 1, std::move(parts));
}

int JetParser::fromList()
{
    int left = tableReference();
    while (acceptPunct(u",")) {
        const int right = tableReference();
        // A comma makes a Join of two children, without an operator position or a condition.
        left = add(JetNode::Kind::Join, m_tree.nodes[size_t(left)].first, m_pos - 1, {left, right});
    }
    return left;
}

// Joins nest to the left: a JOIN b JOIN c is (a JOIN b) JOIN c. The node's op is the first word of
// the join, such as LEFT, and its third child, if there is one, is the ON condition.
int JetParser::tableReference()
{
    int left = tablePrimary();
    while (true) {
        const int op = m_pos;
        if (acceptWord(u"inner") || acceptWord(u"cross")) {
        } else if (acceptWord(u"left") || acceptWord(u"right") || acceptWord(u"full")) {
            acceptWord(u"outer");
        }
        if (!acceptWord(u"join")) {
            // A word such as LEFT without JOIN after it is given back, so the caller sees it
            // unread.
            m_pos = op;
            return left;
        }
        std::vector<int> parts{left, tablePrimary()};
        if (acceptWord(u"on"))
            parts.push_back(withRole(m_tree, expression(), JetNode::Role::On));
        left = add(JetNode::Kind::Join, m_tree.nodes[size_t(left)].first, m_pos - 1,
                   std::move(parts), op);
    }
}

// Reads one source of rows: a subquery, written rows or a join in parentheses, a call, or a named
// table. The Table node's text is the alias, empty if none; a named table's own name is found only
// through its tokens. With rowsOfCalls false a name before "(" stays a plain table.
int JetParser::tablePrimary(bool rowsOfCalls)
{
    const int first = m_pos;
    if (punct(m_pos, u"(")) {
        int inner;
        if (startsSelect(m_pos + 1)) {
            inner = subquery(m_pos);
        } else if (word(m_pos + 1, u"values")) {
            inner = valueRows();
        } else {
            ++m_pos;
            deeper();
            inner = tableReference();
            expectPunct(u")");
            shallower();
        }
        const QString name = alias();
        const int table = add(JetNode::Kind::Table, first, m_pos - 1, {inner});
        m_tree.nodes[size_t(table)].text = name;
        return table;
    }
    if (!isName(m_pos))
        fail();
    if (const int name = rowsOfCalls ? calledName(m_pos) : -1; name >= 0) {
        // The rows a function of the engine gives, with their name and the names of their
        // columns: the engine's own, read so that the reader's checks see what is called.
        const int rows = call(name, first);
        alias();
        if (acceptPunct(u"("))
            names();
        return add(JetNode::Kind::Table, first, m_pos - 1, {rows});
    }
    // Counts named tables only. Those in a parenthesised join count with the rest, while
    // subquery() starts a count of its own.
    if (m_bounded && ++m_tables > JetLimits::kTables)
        throw DbError(u"查询用到的表太多：一个查询最多用 "_s + number(JetLimits::kTables) +
                      u" 个表。"_s);
    ++m_pos;
    while (punct(m_pos, u".") && isName(m_pos + 1))
        m_pos += 2;
    if (word(m_pos, u"in") && at(m_pos + 1).kind == Token::Kind::String)
        m_pos += 2; // a table of another file
    const QString name = alias();
    const int table = add(JetNode::Kind::Table, first, m_pos - 1);
    m_tree.nodes[size_t(table)].text = name;
    return table;
}

// Called with the opening parenthesis already taken; takes the closing one. The names are checked
// but make no nodes.
void JetParser::names()
{
    do {
        if (!isName(m_pos))
            fail();
        ++m_pos;
    } while (acceptPunct(u","));
    expectPunct(u")");
}

// After AS a keyword or a string will do as well; without AS only a name does, so that in FROM t
// WHERE the WHERE is left for its clause. Gives an empty text when there is no alias.
QString JetParser::alias()
{
    if (acceptWord(u"as")) {
        const Token& t = at(m_pos);
        if (t.kind != Token::Kind::Word && t.kind != Token::Kind::Identifier &&
            t.kind != Token::Kind::String)
            fail();
        ++m_pos;
        return t.text;
    }
    if (isName(m_pos))
        return at(m_pos++).text;
    return QString();
}

int JetParser::valueRows()
{
    // (VALUES (a, b), (c, d)): rows written out, the engine's own; a Group of the rows' values.
    const int open = m_pos;
    m_pos += 2;
    deeper();
    // The rows are flattened: (VALUES (1, 2), (3, 4)) gives a Group of four children, not two rows
    // of two.
    std::vector<int> values;
    do {
        expectPunct(u"(");
        do
            values.push_back(expression());
        while (acceptPunct(u","));
        expectPunct(u")");
    } while (acceptPunct(u","));
    expectPunct(u")");
    shallower();
    return add(JetNode::Kind::Group, open, m_pos - 1, std::move(values));
}

// Takes the position of the opening parenthesis and sets m_pos itself. The node spans both
// parentheses and has the query as its only child.
int JetParser::subquery(int open)
{
    m_pos = open + 1;
    if (++m_subqueries > JetLimits::kSubqueryLevels && m_bounded)
        throw DbError(u"子查询嵌套太深：最多嵌套 "_s + number(JetLimits::kSubqueryLevels) +
                      u" 层。"_s);
    deeper();
    // A subquery is a query of its own: its clauses count their ANDs, its FROM its tables.
    int* const outer = std::exchange(m_ands, nullptr);
    const int outerTables = std::exchange(m_tables, 0);
    const int inner = query();
    m_ands = outer;
    m_tables = outerTables;
    expectPunct(u")");
    shallower();
    --m_subqueries;
    return add(JetNode::Kind::Subquery, open, m_pos - 1, {inner});
}

// --- expressions, loosest first

int JetParser::expression()
{
    return imp();
}

// Reads a chain of operators of one level, nesting to the left: a - b - c is (a - b) - c. The
// operand is the next tighter level. isOperator is asked once per link and the operator is then
// taken at once, which andExpr() needs as its test also counts.
template <typename Operand, typename IsOperator, typename Nest>
int JetParser::binaryLevel(Operand operand, IsOperator isOperator, Nest nest)
{
    int left = operand();
    while (isOperator(m_pos)) {
        const int op = m_pos++;
        nest();
        const int right = operand();
        left = add(JetNode::Kind::Binary, m_tree.nodes[size_t(left)].first, m_pos - 1,
                   {left, right}, op);
    }
    return left;
}

// The same with a level of depth per link, given back together at the end: in 1 + 2 + 3 the second
// operand is read one level deeper and the third two, and then both are taken off.
template <typename Operand, typename IsOperator>
int JetParser::nestingLevel(Operand operand, IsOperator isOperator)
{
    int levels = 0;
    const int node = binaryLevel(operand, isOperator, [&] {
        deeper();
        ++levels;
    });
    m_depth -= levels;
    return node;
}

// Imp, Eqv and Xor are written operand by operand, each link inside the next: each link of a
// chain counts as a level (And and Or chains are written without nesting).
int JetParser::imp()
{
    return nestingLevel([this] { return eqv(); }, [this](int s) { return word(s, u"imp"); });
}

int JetParser::eqv()
{
    return nestingLevel([this] { return xorExpr(); }, [this](int s) { return word(s, u"eqv"); });
}

int JetParser::xorExpr()
{
    return nestingLevel([this] { return orExpr(); }, [this](int s) { return word(s, u"xor"); });
}

int JetParser::orExpr()
{
    return binaryLevel([this] { return andExpr(); }, [this](int s) { return word(s, u"or"); },
                       [] {});
}

int JetParser::andExpr()
{
    return binaryLevel([this] { return notExpr(); },
                       [this](int s) {
                           if (!word(s, u"and"))
                               return false;
                           // The AND of BETWEEN low AND high never gets here: comparison() takes
                           // it. Those in a subquery do not count either, since subquery() puts
                           // m_ands aside.
                           if (m_ands && ++*m_ands > JetLimits::kAndsPerClause && m_bounded)
                               throw DbError(
                                   u"条件中的 AND 太多：一个 WHERE 或 HAVING 子句最多 "_s +
                                   number(JetLimits::kAndsPerClause) + u" 个 AND。"_s);
                           return true;
                       },
                       [] {});
}

// Looser than a comparison and tighter than And: Not a = b And c is (Not (a = b)) And c.
int JetParser::notExpr()
{
    if (!word(m_pos, u"not"))
        return comparison();
    const int op = m_pos++;
    deeper();
    const int operand = notExpr();
    shallower();
    return add(JetNode::Kind::Unary, op, m_pos - 1, {operand}, op);
}

int JetParser::comparison()
{
    int left = concatenation();
    // A chain of comparisons (a = b = c, x Like y Like z) nests each link in the next.
    int links = 0;
    // The first link is free: a = b costs no level, a = b = c costs one.
    auto linked = [&] {
        if (links++ > 0)
            deeper();
    };
    // Gives back the links' levels on each way out. It refers to links rather than copying it, so
    // it sees the final count, and it is declared after links so that it is destroyed before it.
    struct Shallower
    {
        int& depth;
        const int& links;
        ~Shallower() { depth -= std::max(0, links - 1); }
    } shallower{m_depth, links};
    while (true) {
        const int first = m_tree.nodes[size_t(left)].first;
        const int op = m_pos;
        if (isComparisonMark(at(m_pos))) {
            ++m_pos;
            if ((word(m_pos, u"all") || word(m_pos, u"any") || word(m_pos, u"some")) &&
                punct(m_pos + 1, u"(") && startsSelect(m_pos + 2)) {
                ++m_pos; // All, Any or Some
                const int sub = subquery(m_pos);
                // Here op is the comparison mark, and the word All, Any or Some stands right after
                // it.
                left = add(JetNode::Kind::Quantified, first, m_pos - 1, {left, sub}, op);
                linked();
                continue;
            }
            const int right = concatenation();
            left = add(JetNode::Kind::Binary, first, m_pos - 1, {left, right}, op);
            linked();
            continue;
        }
        // Not is taken only with Like, In or Between right behind it. The node's op is then the
        // Not, and the word itself stands at op + 1, as findLeafConversions() expects for a
        // pattern. For Is Not Null op stays at Is.
        const bool negated =
            word(m_pos, u"not") &&
            (word(m_pos + 1, u"like") || word(m_pos + 1, u"in") || word(m_pos + 1, u"between"));
        if (negated)
            ++m_pos;
        if (acceptWord(u"like")) {
            std::vector<int> parts{left, concatenation()};
            if (acceptWord(u"escape")) {
                // The escape character gets no node; it lies within the Like node's tokens, after
                // the pattern, which is the second child.
                if (at(m_pos).kind != Token::Kind::String)
                    fail();
                ++m_pos;
            }
            left = add(JetNode::Kind::Like, first, m_pos - 1, std::move(parts), op, negated);
        } else if (acceptWord(u"is")) {
            const bool not_ = acceptWord(u"not");
            expectWord(u"null");
            left = add(JetNode::Kind::IsNull, first, m_pos - 1, {left}, op, not_);
        } else if (acceptWord(u"in")) {
            if (!punct(m_pos, u"("))
                fail();
            if (startsSelect(m_pos + 1)) {
                const int sub = subquery(m_pos);
                left = add(JetNode::Kind::InQuery, first, m_pos - 1, {left, sub}, op, negated);
            } else {
                ++m_pos;
                // The tested value is child 0 and the list starts at child 1;
                // findLeafConversions() and leafComparison() count on it.
                std::vector<int> parts{left};
                do
                    parts.push_back(expression());
                while (acceptPunct(u","));
                expectPunct(u")");
                left = add(JetNode::Kind::InList, first, m_pos - 1, std::move(parts), op, negated);
            }
        } else if (acceptWord(u"between")) {
            // The bounds are read below the And level, so that the And between them is left for
            // expectWord().
            const int low = concatenation();
            expectWord(u"and");
            const int high = concatenation();
            left = add(JetNode::Kind::Between, first, m_pos - 1, {left, low, high}, op, negated);
        } else {
            if (negated)
                fail();
            return left;
        }
        linked();
    }
}

int JetParser::concatenation()
{
    return nestingLevel([this] { return additive(); },
                        [this](int s) { return punct(s, u"&") || punct(s, u"||"); });
}

int JetParser::additive()
{
    return nestingLevel([this] { return modulo(); },
                        [this](int s) { return punct(s, u"+") || punct(s, u"-"); });
}

int JetParser::modulo()
{
    return nestingLevel([this] { return intDivision(); },
                        [this](int s) { return word(s, u"mod"); });
}

int JetParser::intDivision()
{
    return nestingLevel([this] { return multiplicative(); },
                        [this](int s) { return punct(s, u"\\"); });
}

int JetParser::multiplicative()
{
    return nestingLevel([this] { return negation(); },
                        [this](int s) { return punct(s, u"*") || punct(s, u"/"); });
}

// A sign binds looser than ^ but tighter than *: -2 ^ 2 is -(2 ^ 2), while -2 * 3 is (-2) * 3.
// Calling itself reads a run of signs, one level each.
int JetParser::negation()
{
    if (!punct(m_pos, u"-") && !punct(m_pos, u"+"))
        return power();
    const int op = m_pos++;
    deeper();
    const int operand = negation();
    shallower();
    return add(JetNode::Kind::Unary, op, m_pos - 1, {operand}, op);
}

// Nests to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, or 64. Written out rather than through
// nestingLevel() because only the operands on the right may carry a sign.
int JetParser::power()
{
    int left = primary();
    int levels = 0;
    while (punct(m_pos, u"^")) {
        const int op = m_pos++;
        deeper();
        ++levels;
        const int right = powerOperand();
        left = add(JetNode::Kind::Binary, m_tree.nodes[size_t(left)].first, m_pos - 1,
                   {left, right}, op);
    }
    m_depth -= levels;
    return left;
}

// The sign takes just the value next to it, not a power as in negation(): 2 ^ -3 ^ 2 is (2 ^ (-3))
// ^ 2.
int JetParser::powerOperand()
{
    if (!punct(m_pos, u"-") && !punct(m_pos, u"+"))
        return primary();
    const int op = m_pos++;
    deeper();
    const int operand = powerOperand();
    shallower();
    return add(JetNode::Kind::Unary, op, m_pos - 1, {operand}, op);
}

// Reads a single value, name, call or parenthesis. The order of the tests matters: Null, True,
// Case and Not come before names, and calls before plain columns, since some function names are
// keywords too.
int JetParser::primary()
{
    const int s = m_pos;
    const Token& t = at(s);
    switch (t.kind) {
    case Token::Kind::Number:
        ++m_pos;
        return add(JetNode::Kind::Number, s, s);
    case Token::Kind::String:
        ++m_pos;
        return add(JetNode::Kind::Text, s, s);
    case Token::Kind::Date:
        ++m_pos;
        return add(JetNode::Kind::Date, s, s);
    case Token::Kind::Space:
        // Spaces are not significant tokens, so this is the end of the statement. fail() throws,
        // and the case below is not entered.
        fail();
    default:
        break;
    }
    if (punct(s, u"?")) {
        ++m_pos;
        return add(JetNode::Kind::Parameter, s, s);
    }
    if (punct(s, u"(")) {
        if (startsSelect(s + 1))
            return subquery(s);
        ++m_pos;
        deeper();
        const int inner = expression();
        expectPunct(u")");
        shallower();
        return add(JetNode::Kind::Group, s, m_pos - 1, {inner});
    }
    if (word(s, u"null")) {
        ++m_pos;
        return add(JetNode::Kind::Null, s, s);
    }
    if (word(s, u"true") || word(s, u"false")) {
        ++m_pos;
        return add(JetNode::Kind::Truth, s, s);
    }
    if (word(s, u"exists") && punct(s + 1, u"(") && startsSelect(s + 2)) {
        ++m_pos;
        const int sub = subquery(m_pos);
        return add(JetNode::Kind::Exists, s, m_pos - 1, {sub});
    }
    if (word(s, u"case"))
        return caseExpr();
    // A Not behind another operator, as in a = Not b. Its operand is read by notExpr() and so
    // reaches over a following comparison: a = Not b = c is a = (Not (b = c)).
    if (word(s, u"not")) {
        ++m_pos;
        deeper();
        const int operand = notExpr();
        shallower();
        return add(JetNode::Kind::Unary, s, m_pos - 1, {operand}, s);
    }
    if (const int name = calledName(s); name >= 0)
        return call(name, s);
    if (!isName(s))
        fail();
    ++m_pos;
    // table.column, table.*
    while (punct(m_pos, u".") && (isName(m_pos + 1) || punct(m_pos + 1, u"*")))
        m_pos += 2;
    return add(JetNode::Kind::Column, s, m_pos - 1);
}

// The position of the function's name if a call starts at s, else -1; with a schema before it that
// is s + 2. A keyword missing from kNotFunctions still counts, so Left(a, 2) is a call although
// isName() refuses Left.
int JetParser::calledName(int s) const
{
    const Token& t = at(s);
    // The engines' own functions may be written with their schema, or in brackets: read, so
    // that the reader's checks of what they call see them.
    if (isName(s) && punct(s + 1, u".") && isName(s + 2) && punct(s + 3, u"("))
        return s + 2;
    if ((t.kind == Token::Kind::Word && !among(t, kNotFunctions, std::size(kNotFunctions))) ||
        t.kind == Token::Kind::Identifier)
        return punct(s + 1, u"(") ? s : -1;
    return -1;
}

int JetParser::call(int name, int first)
{
    // Past the name and its parenthesis, which calledName() has seen.
    m_pos = name + 2;
    deeper();
    std::vector<int> args;
    if (!punct(m_pos, u")")) {
        // Leaves no mark in the node: Distinct is found only among the tokens between the name and
        // the first argument.
        acceptWord(u"distinct");
        do {
            if (punct(m_pos, u"*")) {
                args.push_back(add(JetNode::Kind::Column, m_pos, m_pos));
                ++m_pos;
            } else {
                args.push_back(expression());
            }
        } while (acceptPunct(u","));
    }
    expectPunct(u")");
    shallower();
    return add(JetNode::Kind::Call, first, m_pos - 1, std::move(args), name);
}

// CASE x WHEN 1 THEN 'a' ELSE 'b' END gives the children x, 1, 'a', 'b'. Only the 1 has the role
// When: a first child without it is the value compared, the child after a When is its result, and
// one left over at the end is the ELSE.
int JetParser::caseExpr()
{
    const int first = m_pos++;
    deeper();
    std::vector<int> parts;
    if (!word(m_pos, u"when"))
        parts.push_back(expression());
    while (acceptWord(u"when")) {
        parts.push_back(withRole(m_tree, expression(), JetNode::Role::When));
        expectWord(u"then");
        parts.push_back(expression());
    }
    if (acceptWord(u"else"))
        parts.push_back(expression());
    expectWord(u"end");
    shallower();
    return add(JetNode::Kind::Case, first, m_pos - 1, std::move(parts));
}

// Hands over tokens and tree together, as the tree's positions mean nothing without the tokens.
// The parser is left empty.
JetParsedStatement JetParser::parsed()
{
    JetParsedStatement out;
    out.tokens = std::move(m_tokens);
    out.tree = std::move(m_tree);
    return out;
}

} // namespace db
