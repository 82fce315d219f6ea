#include "JetShop.h"
#include "MachinePace.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTranslator.h"

#include <algorithm>
#include <functional>

// The old engine's grammar of an operator's statement: its precedence, its clauses, and the
// bounds it held a statement to.
namespace {

class JetGrammarTest : public DbCaseTest<JetCase>
{
};

TEST_P(JetGrammarTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    expectAnswer(*reader, testCase());
}

const JetCase kCases[] = {
    // ^ binds before a sign; a sign before the other operators
    {"SELECT -2 ^ 2, 2 ^ -1, (-2) ^ 2, -(2) ^ 2, 10 - 2 ^ 2, -2 ^ 2 * 3, - 3 * 2",
     "-4|0.5|4|-4|6|-12|-6"},
    {"SELECT 产品代号 FROM 产品 WHERE -库存数 ^ 2 < -100", "A01"},
    {"SELECT 7 \\ 2 * 2, 7 Mod 4 \\ 2, 2 + 3 Mod 2, 1 + 2 & 3 + 4", "1|1|3|37"},
    // & below arithmetic and above comparison; Not below comparison
    {"SELECT 产品代号 FROM 产品 WHERE 产品代号 = 'A' & '0' & 1 + 0", "A01"},
    {"SELECT 产品代号 FROM 产品 WHERE NOT 库存数 > 3 ORDER BY 产品代号", "A02\nC07"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 >= 1899.5 & 颜色", "A01\nA02\nB11\nB12\nC07"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 < 1 & 颜色", ""},
    // Null & Null is Null; a Null beside a value joins as nothing
    {"SELECT IsNull(颜色 & 颜色), IsNull(颜色 & ''), Nz(颜色 & 颜色, '无'), 产品代号 & 颜色 & 颜色 "
     "FROM 产品 WHERE 产品编码 = 4",
     "-1|0|无|B12"},
    {"SELECT Count(颜色 & 颜色), Count(颜色 & 产品代号) FROM 产品", "4|5"},
    {"SELECT 产品代号 FROM 产品 WHERE 颜色 & 颜色 Is Null", "B12"},
    // the clauses of the old dialect that the grammar reads
    {"SELECT DISTINCT 颜色 FROM 产品 WHERE 颜色 IS NOT NULL ORDER BY 颜色", "原木色\n灰色\n胡桃色"},
    {"SELECT 产品代号 FROM 产品 WHERE 库存数 NOT BETWEEN 1 AND 10 ORDER BY 产品代号", "A01\nA02"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品代号 IN (SELECT 产品代号 FROM 销货单 WHERE 数量 > 1) "
     "ORDER BY 产品代号",
     "A01\nA02\nC07"},
    {"SELECT 产品代号 FROM 产品 AS p WHERE EXISTS (SELECT * FROM 销货单 AS s WHERE "
     "s.产品代号 = p.产品代号 AND s.数量 >= 4)",
     "A02"},
    // Val reads past blanks, and hexadecimal and octal numbers
    {"SELECT Val(' 2 45 7'), Val('&HFFFF'), Val('&O17'), Val('24 and 57'), Val('&H7FFF'), "
     "Val('&H10000'), Val('&HFFFFFFFF'), Val('-1.5e'), Val('abc')",
     "2457|-1|15|24|32767|65536|-1|-1.5|0"},
    {"SELECT Val('    1615 198th Street N.E.'), Val(备注) FROM 付款单 WHERE 付款号 = 4",
     "1615198|0"},
};

INSTANTIATE_TEST_SUITE_P(Jet, JetGrammarTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetGrammarTest::name);

// --- the values the tree's nodes hold, as the grammar read them

struct ValueCase
{
    const char* item; // the first item of "SELECT item FROM t"
    db::JetNode::Kind kind;
    const char* text;
    const char* qualifier;
    db::JetOperator operation;
    const char* function; // the name of its row of the function table; nullptr for none
};

TEST(JetGrammarValuesTest, EachNodeHoldsTheValueItWasReadFrom)
{
    using K = db::JetNode::Kind;
    using O = db::JetOperator;
    const ValueCase cases[] = {
        // names without their brackets, with the table they are qualified with
        {"[产品 名称]", K::Column, "产品 名称", "", O::None, nullptr},
        {"`产品 名称`", K::Column, "产品 名称", "", O::None, nullptr},
        {"产品代号", K::Column, "产品代号", "", O::None, nullptr},
        {"t.[a]", K::Column, "a", "t", O::None, nullptr},
        {"[销货 单].产品代号", K::Column, "产品代号", "销货 单", O::None, nullptr},
        {"t.*", K::Column, "*", "t", O::None, nullptr},
        // texts with their quotes undone, numbers as written, dates between their # signs
        {"'it''s'", K::Text, "it's", "", O::None, nullptr},
        {"''", K::Text, "", "", O::None, nullptr},
        {"\"say \"\"yes\"\"\"", K::Text, "say \"yes\"", "", O::None, nullptr},
        {"1.50e3", K::Number, "1.50e3", "", O::None, nullptr},
        {"#2024-1-5#", K::Date, "2024-1-5", "", O::None, nullptr},
        {"#1/5/2024 10:30#", K::Date, "1/5/2024 10:30", "", O::None, nullptr},
        {"Null", K::Null, "Null", "", O::None, nullptr},
        {"false", K::Truth, "false", "", O::None, nullptr},
        // operators, each with its row of the table
        {"a Mod b", K::Binary, "", "", O::Mod, "mod"},
        {"a \\ b", K::Binary, "", "", O::IntDivide, "\\"},
        {"a / b", K::Binary, "", "", O::Divide, "/"},
        {"2 ^ 3", K::Binary, "", "", O::Power, "^"},
        {"a & b", K::Binary, "", "", O::Concat, "&"},
        {"a || b", K::Binary, "", "", O::PipeConcat, "||"},
        {"a - b", K::Binary, "", "", O::Minus, "-"},
        {"a <> b", K::Binary, "", "", O::Ne, "<>"},
        {"a != b", K::Binary, "", "", O::Ne, "!="},
        {"a == b", K::Binary, "", "", O::DoubleEq, "=="},
        {"a >= b", K::Binary, "", "", O::Ge, ">="},
        {"a XOR b", K::Binary, "", "", O::Xor, "xor"},
        {"a Imp b", K::Binary, "", "", O::Imp, "imp"},
        {"Not x", K::Unary, "", "", O::Not, "not"},
        {"-x", K::Unary, "", "", O::Negate, "-"},
        {"+x", K::Unary, "", "", O::Identity, "+"},
        // calls: the function as the table declares it, its name as written
        {"Left(x, 2)", K::Call, "Left", "", O::None, "Left"},
        {"ucase(x)", K::Call, "ucase", "", O::None, "UCase"},
        {"[Len](x)", K::Call, "Len", "", O::None, "Len"},
        {"x.Len(y)", K::Call, "Len", "x", O::None, "Len"},
        {"Count(*)", K::Call, "Count", "", O::None, "Count"},
        {"generate_series(1, 3)", K::Call, "generate_series", "", O::None, nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.item);
        db::JetParser parser(db::tokenize(u"SELECT "_s + QString::fromUtf8(c.item) + u" FROM t"_s));
        ASSERT_TRUE(parser.parse(false));
        const db::JetSyntaxTree& tree = parser.tree();
        const db::JetNode& x = tree.nodes[size_t(tree.nodes[size_t(tree.root)].children.front())];
        EXPECT_EQ(x.kind, c.kind);
        EXPECT_EQ(x.text, QString::fromUtf8(c.text));
        EXPECT_EQ(x.qualifier, QString::fromUtf8(c.qualifier));
        EXPECT_EQ(x.operation, c.operation);
        if (c.function) {
            ASSERT_NE(x.function, nullptr);
            EXPECT_EQ(QStringView(x.function->name), QString::fromUtf8(c.function));
        } else {
            EXPECT_EQ(x.function, nullptr);
        }
    }
}

// --- the bounds

QString repeated(const QString& part, int times, const QString& separator)
{
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << part;
    return parts.join(separator);
}

// n subqueries, each in the WHERE of the one around it.
QString nestedSubqueries(int n)
{
    QString s = u"SELECT 产品代号 FROM 产品"_s;
    for (int i = 0; i < n; ++i)
        s = u"SELECT 产品代号 FROM 产品 WHERE 产品代号 IN ("_s + s + u')';
    return s;
}

QString nestedCalls(int n)
{
    return u"SELECT "_s + repeated(u"Len("_s, n, QString()) + u"'x'"_s +
           repeated(u")"_s, n, QString()) + u" FROM 产品"_s;
}

QString ands(int n)
{
    return u"SELECT 产品代号 FROM 产品 WHERE "_s + repeated(u"库存数 > -1"_s, n + 1, u" AND "_s);
}

QString unions(int tables)
{
    return repeated(u"SELECT 产品代号 FROM 产品 WHERE 产品编码 = 1"_s, tables, u" UNION ALL "_s);
}

QString inList(int values)
{
    QStringList numbers;
    for (int i = 0; i < values; ++i)
        numbers << QString::number(i);
    return u"SELECT 产品代号 FROM 产品 WHERE 库存数 IN ("_s + numbers.join(u", "_s) + u")"_s;
}

// A chain of n comparisons of one kind (a = b = c, 'a' Like 'a' Like 'a'), each taking the one
// before it as its left side.
QString chained(const QString& first, const QString& link, int n)
{
    return u"SELECT "_s + first + repeated(link, n, QString()) + u" AS x FROM 产品"_s;
}

// A select list of n numbers: a tree of n + 2 nodes (the list's values, the table, the query).
QString numbers(int n)
{
    return u"SELECT "_s + repeated(u"1"_s, n, u","_s) + u" FROM 产品"_s;
}

struct Bound
{
    const char* what;
    QString within;   // at the bound: runs
    QString past;     // one past it: refused
    const char* said; // a part of the refusal
};

std::vector<Bound> bounds()
{
    const QString head = u"SELECT 产品代号 FROM 产品 WHERE 产品名称 <> '"_s;
    return {
        {"length", head + QString(64000 - int(head.size()) - 1, u'x') + u"'"_s,
         head + QString(64000 - int(head.size()), u'x') + u"'"_s, "64000 个字符"},
        {"subqueries", nestedSubqueries(db::JetLimits::kSubqueryLevels),
         nestedSubqueries(db::JetLimits::kSubqueryLevels + 1), "子查询嵌套太深"},
        {"ANDs", ands(db::JetLimits::kAndsPerClause), ands(db::JetLimits::kAndsPerClause + 1),
         "99 个 AND"},
        {"tables", unions(db::JetLimits::kTables), unions(db::JetLimits::kTables + 1), "32 个表"},
        {"depth", nestedCalls(db::JetLimits::kExpressionDepth),
         nestedCalls(db::JetLimits::kExpressionDepth + 1), "表达式太复杂"},
        {"operators",
         u"SELECT "_s + repeated(u"库存数"_s, db::JetLimits::kExpressionDepth + 1, u" + "_s) +
             u" FROM 产品"_s,
         u"SELECT "_s + repeated(u"库存数"_s, db::JetLimits::kExpressionDepth + 2, u" + "_s) +
             u" FROM 产品"_s,
         "表达式太复杂"},
        // The first comparison of a chain is no level; each further one nests it.
        {"comparisons", chained(u"库存数"_s, u" = 1"_s, db::JetLimits::kExpressionDepth + 1),
         chained(u"库存数"_s, u" = 1"_s, db::JetLimits::kExpressionDepth + 2), "表达式太复杂"},
        {"Like", chained(u"产品名称"_s, u" Like 'a'"_s, db::JetLimits::kExpressionDepth + 1),
         chained(u"产品名称"_s, u" Like 'a'"_s, db::JetLimits::kExpressionDepth + 2),
         "表达式太复杂"},
        {"nodes", numbers(db::JetLimits::kNodes - 2), numbers(db::JetLimits::kNodes - 1),
         "最多写 25000 个值"},
    };
}

// Translated by an operator, with the processor time it took; the message of a refusal, if any.
qint64 translationTime(db::Backend& backend, const QString& statement, QString& refusal)
{
    const double start = MachinePace::threadSeconds();
    refusal.clear();
    try {
        db::JetTranslator(backend).translate(statement, false, db::JetTranslator::Author::Operator);
    } catch (const db::DbError& e) {
        refusal = e.description();
    }
    return qint64((MachinePace::threadSeconds() - start) * 1e9);
}

// At each bound an operator's statement is taken; one past it, it is refused before it is
// translated, with a message that names the bound. (The local file's own parser takes fewer nested
// calls and subqueries than the old engine did: it tells so itself.)
TEST_P(DbTest, AnOperatorsStatementIsHeldToTheOldEnginesBounds)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    for (const Bound& b : bounds()) {
        QString refusal;
        translationTime(conn().backend(), b.within, refusal);
        EXPECT_TRUE(refusal.isEmpty()) << b.what << ": " << refusal.toStdString();
        translationTime(conn().backend(), b.past, refusal);
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(b.said)))
            << b.what << ": " << refusal.left(300).toStdString();
    }
    // Those the engines read run.
    for (const QString& within : {bounds()[0].within, ands(99), unions(32)})
        EXPECT_FALSE(gridOf(*reader, within).startsWith(u'!')) << within.left(100).toStdString();
}

// The program's own statements are not held to them: its generated IN lists are long.
TEST_P(DbTest, TheProgramsOwnStatementsAreNotHeldToTheBounds)
{
    if (!ready())
        return;
    createShop(conn());
    EXPECT_EQ(gridOf(conn(), inList(20000)), u"A01\nA02\nB12\nC07"_s);
    EXPECT_EQ(gridOf(conn(), ands(150)), u"A01\nA02\nB12\nC07"_s);
}

// Statements of growing length past every bound, by any amount, are refused at once: the
// statement is never read further than a bound (50,000 nested calls used to exhaust the stack,
// 5,000 UNIONs to take a minute).
TEST_P(DbTest, StatementsFarPastTheBoundsAreRefusedAtOnce)
{
    if (!ready())
        return;
    createShop(conn());
    const std::vector<std::pair<const char*, QString>> statements = {
        {"50,000 nested calls", nestedCalls(50000)},
        {"50,000 nested parentheses",
         u"SELECT "_s + QString(50000, u'(') + u"1"_s + QString(50000, u')')},
        {"5,000 UNIONs", unions(5000)},
        {"a 4 MB IN list", inList(500000)},
        {"1,000 nested subqueries", nestedSubqueries(1000)},
        {"a 60,000-character sum", u"SELECT "_s + repeated(u"1"_s, 30000, u"+"_s)},
        {"10,000 chained =", chained(u"1"_s, u"=1"_s, 10000)},
        {"10,000 chained <", chained(u"1"_s, u"<1"_s, 10000)},
        {"7,000 chained Like", chained(u"'a'"_s, u" Like 'a'"_s, 7000)},
        {"a 60,000-character NOT chain",
         u"SELECT 1 FROM 产品 WHERE "_s + repeated(u"NOT"_s, 15000, u" "_s) + u" 1 = 1"_s},
    };
    for (const auto& [what, statement] : statements) {
        QString refusal;
        const qint64 ns = translationTime(conn().backend(), statement, refusal);
        EXPECT_FALSE(refusal.isEmpty()) << what;
        EXPECT_LT(ns, qint64(1000) * 1000 * 1000) << what;
    }
}

// The work of translating a family of statements as it grows within the bounds, in multiples of
// the work its smallest member took: a linear translation does about 8 times the work for 8
// times the length, a quadratic one 64 times. The work is counted, not timed, so that a busy
// machine leaves the figure alone.
double growth(db::Backend& backend, const std::function<QString(int)>& make, int smallest)
{
    auto work = [&](const QString& statement) {
        QString refusal;
        translationTime(backend, statement, refusal);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.left(200).toStdString();
        return double(db::JetTranslator::lastWork());
    };
    const double small = work(make(smallest));
    const double large = work(make(8 * smallest));
    return large / small;
}

TEST_P(DbTest, TranslationWorkIsLinearInTheStatement)
{
    if (!ready())
        return;
    createShop(conn());
    db::Backend& backend = conn().backend();
    const std::vector<std::pair<const char*, std::function<QString(int)>>> families = {
        {"IN list", [](int n) { return inList(n); }},
        {"OR chain",
         [](int n) {
             return u"SELECT 产品代号 FROM 产品 WHERE "_s + repeated(u"库存数 = 7"_s, n, u" OR "_s);
         }},
        {"select list",
         [](int n) {
             return u"SELECT "_s + repeated(u"产品代号 & 'x' & 库存数"_s, n, u", "_s) +
                    u" FROM 产品"_s;
         }},
        {"conditions with sums",
         [](int n) {
             return u"SELECT 产品代号 FROM 产品 WHERE "_s +
                    repeated(u"Nz(库存数 * 2 + 1, 0) > 3"_s, n, u" OR "_s);
         }},
    };
    for (const auto& [what, make] : families) {
        const double factor = growth(backend, make, 200);
        EXPECT_LT(factor, 10.0) << what << " took " << factor
                                << " times the work for 8 times the length";
    }
}

} // namespace
