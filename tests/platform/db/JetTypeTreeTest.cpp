#include "platform/db/Statement.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTypes.h"

#include <gtest/gtest.h>

#include <QHash>

// The type of each expression of a statement, read from its tree: literals, the columns of the
// tables it reads, the functions and operators of the dialect, CASE, choices and subqueries.
using namespace Qt::StringLiterals;

namespace {

using db::JetType;

// The columns of the statements below, by name (with a table's name too), as a table would
// declare them.
class Columns final : public db::JetTypeSource
{
public:
    std::optional<db::FieldType> columnType(const db::JetNode& column) const override
    {
        static const QHash<QString, db::FieldType> declared = {
            {u"名称"_s, db::FieldType::Text},    {u"数量"_s, db::FieldType::Integer},
            {u"单价"_s, db::FieldType::Double},  {u"日期"_s, db::FieldType::Date},
            {u"已付"_s, db::FieldType::Boolean}, {u"照片"_s, db::FieldType::Binary}};
        const auto it = declared.constFind(column.text);
        if (it == declared.constEnd())
            return std::nullopt;
        return *it;
    }
};

struct TypeCase
{
    const char* expression; // the first column of "SELECT expression FROM t"
    JetType type;
};

// Writes a type as a test reads it.
const char* typeName(JetType type)
{
    switch (type) {
    case JetType::Unknown:
        return "Unknown";
    case JetType::Null:
        return "Null";
    case JetType::Text:
        return "Text";
    case JetType::Number:
        return "Number";
    case JetType::Currency:
        return "Currency";
    case JetType::Date:
        return "Date";
    case JetType::Boolean:
        return "Boolean";
    }
    return "?";
}

// The type of the expression read from exactly the significant tokens [from, to): that of the
// outermost node read from them; Unknown where none was read (or nothing typed yet).
JetType typeAt(const db::JetTypes& types, int from, int to)
{
    if (!types.typed())
        return JetType::Unknown;
    const std::vector<db::JetNode>& nodes = types.tree().nodes;
    for (size_t i = nodes.size(); i-- > 0;) {
        if (nodes[i].first == from && nodes[i].last == to - 1)
            return types.typeOfNode(int(i));
    }
    return JetType::Unknown;
}

JetType firstColumnType(const QString& statement)
{
    const std::vector<db::Token> tokens = db::tokenize(statement);
    db::JetParser parser(tokens);
    EXPECT_TRUE(parser.parse(false)) << statement.toStdString();
    const Columns columns;
    db::JetTypes types(columns);
    types.type(parser.tree());
    const db::JetSyntaxTree& tree = types.tree();
    const db::JetNode& select = tree.nodes[size_t(tree.root)];
    const db::JetNode& first = tree.nodes[size_t(select.children.front())];
    // The range answers as its node does.
    EXPECT_EQ(typeAt(types, first.first, first.last + 1),
              types.typeOfNode(select.children.front()));
    return types.typeOfNode(select.children.front());
}

TEST(JetTypeTreeTest, EachExpressionIsTypedAsTheOldEngineTypedIt)
{
    const TypeCase cases[] = {
        // literals and columns
        {"'a'", JetType::Text},
        {"1.5", JetType::Number},
        {"#2024-1-5#", JetType::Date},
        {"Null", JetType::Null},
        {"True", JetType::Boolean},
        {"?", JetType::Unknown},
        {"名称", JetType::Text},
        {"t.日期", JetType::Date},
        {"已付", JetType::Boolean},
        {"照片", JetType::Unknown},
        {"别的", JetType::Unknown},
        {"((数量))", JetType::Number},
        // signs and arithmetic
        {"-已付", JetType::Number},
        {"-日期", JetType::Date},
        {"数量 * 单价", JetType::Number},
        {"数量 * Null", JetType::Null},
        {"-2 ^ 2", JetType::Number},
        {"Null \\ 2", JetType::Null},
        {"日期 + 1", JetType::Date},
        {"1 + 日期", JetType::Date},
        {"日期 - 日期", JetType::Number},
        {"日期 + 日期", JetType::Date},
        {"日期 - '2'", JetType::Date},
        {"名称 + 名称", JetType::Text},
        {"名称 - 名称", JetType::Unknown},
        {"数量 + '2'", JetType::Number},
        {"名称 + 单价", JetType::Number},
        {"CCur(1) - 名称", JetType::Number},
        {"已付 + 名称", JetType::Number},
        {"CCur(1) + CCur(2)", JetType::Currency},
        {"CCur(1) + 2", JetType::Number},
        {"1 + Null - 2", JetType::Null},
        {"名称 & 数量", JetType::Text},
        {"1 + 2 & 3", JetType::Text},
        // conditions
        {"数量 > 1", JetType::Boolean},
        {"Not 已付", JetType::Boolean},
        {"名称 Like 'a*'", JetType::Boolean},
        {"名称 Is Null", JetType::Boolean},
        {"数量 In (1, 2)", JetType::Boolean},
        {"数量 Between 1 And 2", JetType::Boolean},
        {"已付 Eqv 已付", JetType::Boolean},
        {"Exists (SELECT 1 FROM t)", JetType::Boolean},
        {"数量 > All (SELECT 数量 FROM t)", JetType::Boolean},
        // functions, by their declared rule
        {"Len(名称)", JetType::Number},
        {"Left(名称, 2)", JetType::Text},
        {"DateAdd('d', 1, 日期)", JetType::Date},
        {"Int(日期)", JetType::Date},
        {"Int(单价)", JetType::Number},
        {"Max(日期)", JetType::Date},
        {"Sum(CCur(单价))", JetType::Currency},
        {"Sum(日期)", JetType::Date},
        {"Avg(日期)", JetType::Date},
        {"Avg(CCur(单价))", JetType::Number},
        {"Round(CCur(单价), 2)", JetType::Currency},
        {"Count(*)", JetType::Number},
        {"NoSuchFunction(1)", JetType::Unknown},
        // choices: the type their values have in common; texts beside numbers or dates, and
        // dates beside numbers, are texts
        {"IIf(已付, 1, 2.5)", JetType::Number},
        {"IIf(已付, Null, 日期)", JetType::Date},
        {"IIf(已付, 名称, 1)", JetType::Text},
        {"IIf(已付, 日期, 1)", JetType::Text},
        {"Switch(已付, 1, True, CCur(2))", JetType::Number},
        {"Choose(1, 名称, 名称)", JetType::Text},
        {"Nz(名称)", JetType::Text},
        {"Nz(日期)", JetType::Date},
        {"Nz(数量)", JetType::Unknown},
        {"Nz(数量, 0)", JetType::Number},
        {"CASE WHEN 已付 THEN 1 ELSE Null END", JetType::Number},
        {"CASE 数量 WHEN 1 THEN 'a' WHEN 2 THEN 'b' END", JetType::Text},
        {"CASE WHEN 已付 THEN 1 ELSE 'a' END", JetType::Unknown},
        {"CASE WHEN 已付 THEN Null END", JetType::Unknown},
        // a subquery is its first column
        {"(SELECT 日期, 数量 FROM t)", JetType::Date},
        {"(SELECT TOP 1 名称 AS n FROM t ORDER BY 1)", JetType::Text},
        {"(SELECT 数量 FROM t UNION SELECT 名称 FROM t)", JetType::Number},
    };
    for (const TypeCase& c : cases) {
        const QString statement = u"SELECT "_s + QString::fromUtf8(c.expression) + u" FROM t"_s;
        EXPECT_STREQ(typeName(firstColumnType(statement)), typeName(c.type)) << c.expression;
    }
}

// Where no expression was read (a statement the grammar does not read, or a range that is no
// expression of it), the rows decide the type.
TEST(JetTypeTreeTest, WhatWasNotReadIsOfNoKnownType)
{
    const QString statement = u"SELECT 数量 + 1, 名称 FROM t"_s;
    const std::vector<db::Token> tokens = db::tokenize(statement);
    const Columns columns;
    db::JetTypes untyped(columns);
    EXPECT_EQ(typeAt(untyped, 1, 4), JetType::Unknown); // nothing typed yet

    db::JetParser parser(tokens);
    ASSERT_TRUE(parser.parse(false));
    db::JetTypes types(columns);
    types.type(parser.tree());
    EXPECT_EQ(typeAt(types, 1, 4), JetType::Number); // 数量 + 1
    EXPECT_EQ(typeAt(types, 1, 2), JetType::Number); // 数量
    EXPECT_EQ(typeAt(types, 3, 4), JetType::Number); // 1
    EXPECT_EQ(typeAt(types, 5, 6), JetType::Text);   // 名称
    EXPECT_EQ(typeAt(types, 2, 6), JetType::Unknown); // + 1 , 名称
    EXPECT_EQ(typeAt(types, 3, 3), JetType::Unknown); // nothing
}

// Of a statement the grammar does not read whole (the server's own cast), what it read before
// is typed still.
TEST(JetTypeTreeTest, WhatWasReadBeforeAnUnknownFormIsTyped)
{
    const QString statement = u"SELECT (数量 + 1)::oid, 名称 FROM t"_s;
    const std::vector<db::Token> tokens = db::tokenize(statement);
    db::JetParser parser(tokens);
    EXPECT_FALSE(parser.parse(false));
    const Columns columns;
    db::JetTypes types(columns);
    types.type(parser.tree());
    EXPECT_EQ(typeAt(types, 2, 5), JetType::Number);  // 数量 + 1
    EXPECT_EQ(typeAt(types, 1, 6), JetType::Number);  // (数量 + 1)
    EXPECT_EQ(typeAt(types, 9, 10), JetType::Unknown); // 名称, past what was read
}

// The forms the translation itself writes are read too: an update over joined tables becomes
// one that names the other tables after FROM.
TEST(JetTypeTreeTest, TheUpdateOverJoinedTablesIsRead)
{
    const QString statement =
        u"UPDATE 甲 AS a SET 单价 = b.单价 + 1, 名称 = c.名称 FROM 乙 b, 丙 c WHERE (a.编码 = b.编码) "
        "AND ((c.编码 = b.编码))"_s;
    const std::vector<db::Token> tokens = db::tokenize(statement);
    db::JetParser parser(tokens);
    ASSERT_TRUE(parser.parse(false));
    const Columns columns;
    db::JetTypes types(columns);
    types.type(parser.tree());
    EXPECT_EQ(typeAt(types, 7, 12), JetType::Number); // b.单价 + 1
    EXPECT_EQ(typeAt(types, 15, 18), JetType::Text);  // c.名称
}

} // namespace

// The old precedence is the tree's: a sign takes the power it stands before (-2 ^ 2 is
// -(2 ^ 2)), which the translation then writes as the node it is. Shown here as the statement's
// tokens with a pair of parentheses around each power a sign takes.
TEST(JetTypeTreeTest, TheTreeHoldsTheOldPrecedence)
{
    struct Case
    {
        const char* statement;
        const char* tokens; // the significant tokens, each power a sign takes in parentheses
    };
    const Case cases[] = {
        {"SELECT -2 ^ 2", "SELECT - ( 2 ^ 2 )"},
        {"SELECT 1 - -数量 ^ 2 ^ 3 * 4, 2 ^ -3 ^ 2 FROM t",
         "SELECT 1 - - ( 数量 ^ 2 ^ 3 ) * 4 , 2 ^ - 3 ^ 2 FROM t"},
        {"SELECT -(-2 ^ 2), - -单价 ^ 2, -(2) ^ 2", //
         "SELECT - ( - ( 2 ^ 2 ) ) , - - ( 单价 ^ 2 ) , - ( ( 2 ) ^ 2 )"},
        {"SELECT 名称 FROM t WHERE -数量 ^ 2 < -100 AND 数量 IN (SELECT -单价^2 FROM t);",
         "SELECT 名称 FROM t WHERE - ( 数量 ^ 2 ) < - 100 AND 数量 IN ( SELECT - ( 单价 ^ 2 ) "
         "FROM t )"},
        {"SELECT 数量 FROM t UNION SELECT 单价 FROM t ORDER BY -数量 ^ 2",
         "SELECT 数量 FROM t UNION SELECT 单价 FROM t ORDER BY - ( 数量 ^ 2 )"},
        {"UPDATE t SET 数量 = -数量 ^ 2 WHERE Len(-2 ^ 2) > 1",
         "UPDATE t SET 数量 = - ( 数量 ^ 2 ) WHERE Len ( - ( 2 ^ 2 ) ) > 1"},
        {"SELECT 数量 + 1 FROM t", "SELECT 数量 + 1 FROM t"},
    };
    for (const Case& c : cases) {
        const QString statement = QString::fromUtf8(c.statement);
        SCOPED_TRACE(c.statement);
        db::JetParser parser(db::tokenize(statement));
        ASSERT_TRUE(parser.parse(false));
        const db::JetParsedStatement read = parser.parsed();
        const std::vector<db::JetNode>& nodes = read.tree.nodes;
        std::vector<int> opens(read.tree.significant.size()), closes(opens.size());
        for (const db::JetNode& sign : nodes) {
            if (sign.kind != db::JetNode::Kind::Unary || sign.children.empty())
                continue;
            const db::JetNode& power = nodes[size_t(sign.children[0])];
            if (power.kind == db::JetNode::Kind::Binary &&
                read.tokens[size_t(read.tree.significant[size_t(power.op)])].text == u"^"_s) {
                ++opens[size_t(power.first)];
                ++closes[size_t(power.last)];
            }
        }
        QStringList written;
        for (size_t s = 0; s < read.tree.significant.size(); ++s) {
            for (int i = 0; i < opens[s]; ++i)
                written << u"("_s;
            written << read.tokens[size_t(read.tree.significant[s])].text;
            for (int i = 0; i < closes[s]; ++i)
                written << u")"_s;
        }
        EXPECT_EQ(written.join(u' '), QString::fromUtf8(c.tokens));
    }
}

// Of a statement the grammar does not read whole, the tokens stay as written and the tree holds
// what was read before.
TEST(JetTypeTreeTest, WhatWasNotReadWholeKeepsItsTokens)
{
    const QString statement = u"SELECT -2 ^ 2, (数量 + 1)::oid FROM t"_s;
    const std::vector<db::Token> tokens = db::tokenize(statement);
    db::JetParser parser(tokens);
    EXPECT_FALSE(parser.parse(false));
    const db::JetParsedStatement read = parser.parsed();
    ASSERT_EQ(read.tokens.size(), tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(read.tokens[i].text, tokens[i].text);
    const Columns columns;
    db::JetTypes types(columns);
    types.type(read.tree);
    EXPECT_EQ(typeAt(types, 1, 5), JetType::Number); // -2 ^ 2
    EXPECT_EQ(typeAt(types, 7, 10), JetType::Number); // 数量 + 1
}

// The engines' own roads an operator's statement may take are read whole too, so that what they
// compute is typed and the reader's checks of what they call see them: a function written with
// its schema or in brackets, a function's rows for a table (with names for their columns), rows
// written out.
TEST(JetTypeTreeTest, TheEnginesOwnRoadsAreReadWhole)
{
    const TypeCase cases[] = {
        // what follows SELECT, and the type of its first column
        {"[Len](名称) FROM t", JetType::Number},
        {"x.Len(名称) FROM t", JetType::Number},
        {"[x].[Left](名称, 1) FROM t", JetType::Text},
        {"数量 + 1 FROM generate_series(1, 3) AS g", JetType::Number},
        {"单价 * 2 FROM t, generate_series(1, 3) AS g(a) WHERE 日期 > #2024-1-5#", JetType::Number},
        {"名称 & 'x' FROM pg_catalog.generate_series(1, 3) g", JetType::Text},
        {"日期 FROM (VALUES (1, 'a'), (2, 'b')) AS v", JetType::Date},
    };
    for (const TypeCase& c : cases) {
        const QString statement = u"SELECT "_s + QString::fromUtf8(c.expression);
        EXPECT_STREQ(typeName(firstColumnType(statement)), typeName(c.type)) << c.expression;
    }
}
