/*
 * Runs SQL statements in the shop's dialect against the engines under test and compares stored
 * rows, query results, field types, change counts and errors with fixed expectations. Most cases
 * sit in tables of statement and expected text, which parameterised suites combine with the
 * engines, so one table holds all engines to the same answers. A suite's SetUp builds the small
 * shop before its case runs; the plain DbTest tests call the same builder themselves or create
 * tables of their own. Expected rows are written as text, with | between columns, ; between rows
 * and NULL for a null. Since they are literal, a change to the shop's rows has to be carried
 * through the case tables.
 */
#include "DbFixture.h"
#include "TestRows.h"

#include "platform/db/Value.h"

// Statements as users and the later subsystems write them, on a small shop: the values they
// write are checked by the column's declared type, and the dialect means what it meant before.
class ShopFixture
{
public:
    // Builds the six tables and their rows in a fixed order. The identity columns are left out of
    // the INSERTs and count from 1, so the order of insertion decides which row 产品编码=1 or 编码=2
    // means in the cases below.
    static void create(db::Connection& c)
    {
        c.execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 序号 int, 名称 char(10), "
                  "单价 double)"_s);
        c.execute(u"CREATE TABLE 固定资产 (编码 int IDENTITY(1,1), 单价 double, 购买日期 "
                  "datetime)"_s);
        c.execute(u"CREATE TABLE 用户密码 (用户名 char(10), 密码 varchar(10))"_s);
        c.execute(u"CREATE TABLE 工序 (仓库代号 char(3), 排序号 char(4), 工序名 char(10))"_s);
        c.execute(u"INSERT INTO 产品 (序号, 名称, 单价) VALUES (1, '铅笔', 1.5)"_s);
        // The missing price is what the cases on NULL ordering, IsNull and Nz work with; giving
        // this product a price would change their results.
        c.execute(u"INSERT INTO 产品 (序号, 名称, 单价) VALUES (2, '橡皮', NULL)"_s);
        c.execute(u"INSERT INTO 固定资产 (单价, 购买日期) VALUES (100, #2007-3-1#)"_s);
        c.execute(u"INSERT INTO 固定资产 (单价, 购买日期) VALUES (200, #2007-6-1 8:30#)"_s);
        c.execute(u"INSERT INTO 用户密码 VALUES ('张三', '1')"_s);
        // 排序号 is a text column holding numbers. As a number 12 is above 3, as a text '12' sorts
        // before '3', and the comparisons below write it both with and without quotes.
        c.execute(u"INSERT INTO 工序 VALUES ('001', '3', '裁剪')"_s);
        c.execute(u"INSERT INTO 工序 VALUES ('001', '12', '缝制')"_s);
        c.execute(u"INSERT INTO 工序 VALUES ('002', '3', 'a\\b')"_s);
        c.execute(u"CREATE TABLE 销货单 (单号 int, 客户名 char(10), 日期 datetime)"_s);
        c.execute(u"CREATE TABLE 销货明细 (单号 int, 客户名 char(10), 数量 int)"_s);
        // 单号 and 客户名 exist in this table and in 销货明细, with different customers in each, so a join
        // that mixes the two columns up shows in the value read.
        c.execute(u"INSERT INTO 销货单 VALUES (1, '甲', #2008-1-5#)"_s);
        c.execute(u"INSERT INTO 销货单 VALUES (2, '乙', #2008-2-5#)"_s);
        c.execute(u"INSERT INTO 销货明细 VALUES (1, '丙', 10)"_s);
        // The lines hold one NULL customer and two equal quantities of 20. The NULL serves the
        // concatenation and ordering cases, and the tie serves the TOP cases.
        c.execute(u"INSERT INTO 销货明细 VALUES (1, NULL, 20)"_s);
        c.execute(u"INSERT INTO 销货明细 VALUES (2, '丁', 20)"_s);
        c.execute(u"INSERT INTO 销货明细 VALUES (2, '戊', 5)"_s);
    }
};


// One statement that writes, whether it must fail, and what the table holds afterwards. The check
// is run in both outcomes, so a refused statement must also have left the rows as they were.
struct WriteCase
{
    const char* statement;
    bool refused;
    const char* check; // a query whose rows show what is stored afterwards
    const char* rows;
};

// Gives each write case the shop's tables before it runs, so no case builds on what another has
// written.
class StatementWriteTest : public DbCaseTest<WriteCase>
{
protected:
    void SetUp() override
    {
        // The shop can only be built on the connection the base fixture opens, so this call comes
        // first and the tables follow only when ready() says there is one.
        DbFixture::SetUp();
        if (ready())
            ShopFixture::create(conn());
    }
};

TEST_P(StatementWriteTest, ValuesAreCheckedByTheDeclaredType)
{
    const WriteCase& c = testCase();
    // errorOf turns a thrown error into its text and gives an empty text on success, so the test
    // goes on to the stored rows even after a refusal.
    const QString message = errorOf([&] { conn().execute(QString::fromUtf8(c.statement)); });
    if (c.refused)
        EXPECT_FALSE(message.isEmpty()) << c.statement;
    else
        EXPECT_TRUE(message.isEmpty()) << c.statement << ": " << message.toStdString();
    EXPECT_EQ(queryRows(conn(), QString::fromUtf8(c.check)), QString::fromUtf8(c.rows)) << c.statement;
}

// Lengths count characters, not bytes: ten Chinese characters fit char(10), while '张三' joined to
// nine more makes eleven and is refused. A computed text is held to the same rule as a literal,
// and so is a computed date such as '2008-1-' & '5 9:05'. Text that reads as a number is
// converted, blanks around it included, so ' 2.5 ' is stored as 2.5, and '笔 ' comes back without
// its trailing blank. In the INSERT of two rows the first is valid, yet the count must stay 2.
const WriteCase kWriteCases[] = {
    // text that is no number, into a number column
    {"UPDATE 产品 SET 序号='abc' WHERE 产品编码=1", true, "SELECT 序号 FROM 产品", "1;2"},
    {"INSERT INTO 固定资产 (单价) VALUES ('12a')", true, "SELECT COUNT(*) FROM 固定资产", "2"},
    {"UPDATE 产品 SET 序号=名称 WHERE 产品编码=1", true, "SELECT 序号 FROM 产品", "1;2"},
    {"UPDATE 产品 SET 序号='7' WHERE 产品编码=1", false, "SELECT 序号 FROM 产品", "7;2"},
    {"UPDATE 产品 SET 序号=序号+10", false, "SELECT 序号 FROM 产品", "11;12"},
    {"UPDATE 产品 SET 单价=' 2.5 ', 名称='笔 ' WHERE 产品编码=2", false,
     "SELECT 名称, 单价 FROM 产品 WHERE 产品编码=2", "笔|2.5"},
    // too long a text for char(n) / varchar(n), literal or computed
    {"INSERT INTO 用户密码 (用户名) VALUES ('ABCDEFGHIJK')", true, "SELECT COUNT(*) FROM 用户密码",
     "1"},
    {"UPDATE 用户密码 SET 用户名=用户名 & '一二三四五六七八九'", true,
     "SELECT 用户名 FROM 用户密码", "张三"},
    {"UPDATE 用户密码 SET 密码='12345678901'", true, "SELECT 密码 FROM 用户密码", "1"},
    {"UPDATE 用户密码 SET 用户名='一二三四五六七八九十'", false, "SELECT 用户名 FROM 用户密码",
     "一二三四五六七八九十"},
    // impossible dates; valid ones in every form, stored canonically
    {"UPDATE 固定资产 SET 购买日期='2008-2-30' WHERE 编码=1", true,
     "SELECT 购买日期 FROM 固定资产 WHERE 编码=1", "2007-03-01 00:00:00"},
    {"UPDATE 固定资产 SET 购买日期='明天' WHERE 编码=1", true,
     "SELECT 购买日期 FROM 固定资产 WHERE 编码=1", "2007-03-01 00:00:00"},
    {"INSERT INTO 固定资产 (单价, 购买日期) VALUES (1, '2008-13-45')", true,
     "SELECT COUNT(*) FROM 固定资产", "2"},
    {"UPDATE 固定资产 SET 购买日期='2008/1/5' WHERE 编码=1", false,
     "SELECT 编码 FROM 固定资产 WHERE 购买日期=#2008-1-5#", "1"},
    {"INSERT INTO 固定资产 (单价, 购买日期) VALUES (3, '2008-1-5 9:05')", false,
     "SELECT 单价 FROM 固定资产 WHERE 购买日期>=#2008-1-5 9:00# AND 购买日期<#2008-1-5 10:00#",
     "3"},
    {"UPDATE 固定资产 SET 购买日期='2008-1-' & '5 9:05' WHERE 编码=1", false,
     "SELECT 编码 FROM 固定资产 WHERE 购买日期=#2008-1-5 9:05#", "1"},
    // several rows in one INSERT, one of them wrong: none stored
    {"INSERT INTO 产品 (序号, 名称) VALUES (3, 'a'), ('x', 'b')", true, "SELECT COUNT(*) FROM 产品",
     "2"},
};

// Combine makes one test for each pair of engine and case, so a new row in the table is run on all
// engines without further code.
INSTANTIATE_TEST_SUITE_P(Engines, StatementWriteTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kWriteCases)),
                         StatementWriteTest::name);

TEST_P(DbTest, DateWrittenAsTextIsFoundByItsTime)
{
    // DbTest has no shop of its own, so tests on it that need these tables create them first.
    ShopFixture::create(conn());
    // The row held 2007-6-1 8:30 before. It is found at 9:05 only if the written text was turned
    // into a date that compares with literals by time; the one-digit month and day would not sort
    // rightly as plain text.
    EXPECT_EQ(conn().execute(u"UPDATE 固定资产 SET 购买日期='2008-1-5 9:05' WHERE 编码=2"_s), 1);
    EXPECT_EQ(queryRows(conn(), u"SELECT 编码 FROM 固定资产 WHERE 购买日期>=#2008-1-5 9:00# AND "
                             "购买日期<#2008-1-5 10:00#"_s),
              u"2"_s);
}

// A query that must succeed, and its rows as text. An empty text stands for no rows.
struct QueryCase
{
    const char* query;
    const char* rows;
};

// Builds the shop before each query case. Several case tables are instantiated on this one suite,
// so their queries may all use the same tables.
class StatementQueryTest : public DbCaseTest<QueryCase>
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (ready())
            ShopFixture::create(conn());
    }
};

TEST_P(StatementQueryTest, GivesTheOldEnginesResult)
{
    const QueryCase& c = testCase();
    QString rows;
    // If the query fails, rows stays empty, which is also the right answer of one LIKE case. The
    // check of the message below is what tells a failure from an empty result.
    const QString message = errorOf([&] { rows = queryRows(conn(), QString::fromUtf8(c.query)); });
    EXPECT_TRUE(message.isEmpty()) << c.query << ": " << message.toStdString();
    EXPECT_EQ(rows, QString::fromUtf8(c.rows)) << c.query;
}

// TOP keeps rows equal to the last one taken, but only under ORDER BY: TOP 3 of 5, 10, 20, 20
// gives four rows, while TOP 2 without an order gives exactly two. In LIKE, # stands for one
// digit, ? for one character and [!...] for a character outside the set, and letter case is
// ignored, so 'A\b' finds a\b. With ESCAPE '!', the pattern 'A!_%' wants a real underscore in
// second place; a\b has a backslash there, so nothing is found.
const QueryCase kQueryCases[] = {
    // a text column compared with a number, LIKE on a number column
    {"Select * from 工序 where (仓库代号='001') AND (排序号=3)", "001|3|裁剪"},
    {"SELECT 工序名 FROM 工序 WHERE 12 = 排序号", "缝制"},
    {"SELECT 工序名 FROM 工序 WHERE 排序号 IN (12, 4)", "缝制"},
    {"SELECT 工序名 FROM 工序 WHERE 仓库代号='001' AND 排序号 NOT IN (3,'4')", "缝制"},
    {"SELECT 序号 FROM 产品 WHERE 序号 LIKE '2%'", "2"},
    // NULL first ascending, last descending
    {"SELECT 名称 FROM 产品 ORDER BY 单价", "橡皮;铅笔"},
    {"SELECT 名称 FROM 产品 ORDER BY 单价 DESC", "铅笔;橡皮"},
    {"SELECT 客户名 FROM 销货明细 ORDER BY 客户名 DESC, 数量", "戊;丙;丁;NULL"},
    // TOP n with the rows tied at the last place
    {"SELECT TOP 2 数量 FROM 销货明细 ORDER BY 数量 DESC", "20;20"},
    {"SELECT TOP 1 数量 FROM 销货明细 ORDER BY 数量 DESC", "20;20"},
    {"SELECT TOP 3 数量 FROM 销货明细 ORDER BY 数量", "5;10;20;20"},
    {"SELECT TOP 2 数量 FROM 销货明细", "10;20"},
    // LIKE patterns of the old engine; a backslash is an ordinary character
    {"SELECT 工序名 FROM 工序 WHERE 排序号 LIKE '#'", "裁剪;a\\b"},
    {"SELECT 工序名 FROM 工序 WHERE 排序号 LIKE '1?'", "缝制"},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 LIKE '[缝a]%'", "缝制;a\\b"},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 LIKE '[!缝a]%'", "裁剪"},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 NOT LIKE '[a-c]%'", "裁剪;缝制"},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 LIKE 'A\\b'", "a\\b"},
    // a pattern that is no literal: a column, an expression, inside a condition
    {"SELECT a.工序名 FROM 工序 a, 工序 b WHERE b.仓库代号='002' AND a.工序名 LIKE b.工序名",
     "a\\b"},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 LIKE 仓库代号 & '%' OR 工序名 LIKE 'a' & '\\' & '%'",
     "a\\b"},
    {"SELECT 工序名 FROM 工序 WHERE (工序名 LIKE Left(工序名, 2) & '%') AND 仓库代号='002'",
     "a\\b"},
    // an escape the statement names: the marked wildcard stands for itself, letter case aside
    {"SELECT 工序名 FROM 工序 WHERE 工序名 LIKE 'A!_%' ESCAPE '!'", ""},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 LIKE 'A\\%' ESCAPE '!'", "a\\b"},
    {"SELECT 工序名 FROM 工序 WHERE 工序名 NOT LIKE '%!%%' ESCAPE '!' AND 仓库代号='002'", "a\\b"},
    // "text" is a text; a derived table needs no name; names in any letter case
    {"SELECT 名称 FROM 产品 WHERE 名称=\"铅笔\"", "铅笔"},
    {"SELECT COUNT(*) FROM (SELECT 序号 FROM 产品 WHERE 序号 > 1)", "1"},
    {"SELECT Max(x.序号) FROM (SELECT 序号 FROM 产品) x", "2"},
};

// The suite is instantiated once for each case table, and googletest needs a different first name
// each time; that name also begins the name of the test reported.
INSTANTIATE_TEST_SUITE_P(Engines, StatementQueryTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kQueryCases)),
                         StatementQueryTest::name);

// Date literals: year first when the first number has four digits, else month/day/year.
const QueryCase kDateLiteralCases[] = {
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #2007-3-1#", "100"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #2007/3/1#", "100"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #3/1/2007#", "100"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #03/01/2007#", "100"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #3-1-2007#", "100"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #6/1/2007 8:30#", "200"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 = #2007-6-1 8:30:00#", "200"},
    {"SELECT 单价 FROM 固定资产 WHERE 购买日期 < #12/31/2007# ORDER BY 1", "100;200"},
    {"SELECT #12/31/2008#, #2/29/2008 23:59:59#", "2008-12-31 00:00:00|2008-02-29 23:59:59"},
    {"SELECT DateAdd('d', 1, #3/6/2024#), DateAdd('d', 1, #2024-3-6#)",
     "2024-03-07 00:00:00|2024-03-07 00:00:00"},
};

// #3/1/2007# must find the asset bought on 1 March; read day first it would be 3 January and find
// nothing. The last cases put literals in the select list and inside DateAdd, where no column's
// type helps to read them.
INSTANTIATE_TEST_SUITE_P(DateLiterals, StatementQueryTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kDateLiteralCases)),
                         StatementQueryTest::name);

TEST_P(DbTest, DateLiteralThatIsNoDateIsRefused)
{
    // Each literal breaks one form: 13 is not taken as a day by swapping it with the month, 30
    // February and hour 25 do not exist, #3/6# has no year, #3/6-2024# mixes separators, and
    // #24-3-6# has no four-digit year at either end.
    for (const char* literal : {"#13/1/2024#", "#2/30/2024#", "#3/6/2#", "#3/6#", "#3/6-2024#",
                                "#123/1/2024#", "#3/6/2024 25:00#", "#24-3-6#"}) {
        const QString message =
            errorOf([&] { queryRows(conn(), u"SELECT "_s + QString::fromUtf8(literal)); });
        // The wording is checked too, so a literal that fails for some other reason does not pass
        // as a refused date.
        EXPECT_TRUE(message.contains(u"无法识别的日期"_s))
            << literal << ": " << message.toStdString();
    }
}

// Only names found in both tables get the table's name in front; 日期 and 数量 stay bare. Order 1 with
// quantity 10 joins to a single row.
TEST_P(DbTest, StarOverAJoinNamesClashingFieldsByTable)
{
    ShopFixture::create(conn());
    db::Recordset rs(conn(),
                     u"SELECT * FROM 销货单 INNER JOIN 销货明细 ON 销货单.单号=销货明细.单号 "
                     "WHERE 销货明细.数量=10"_s);
    ASSERT_EQ(rs.recordCount(), 1);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names << rs.fieldInfo(i).name;
    EXPECT_EQ(names, (QStringList{u"销货单.单号"_s, u"销货单.客户名"_s, u"日期"_s,
                                  u"销货明细.单号"_s, u"销货明细.客户名"_s, u"数量"_s}));
    // The two customers differ, so looking up either full name must reach its own column and not
    // the first one called 客户名.
    EXPECT_EQ(rs.value(u"销货单.客户名"_s).toString(), u"甲"_s);
    EXPECT_EQ(rs.value(u"销货明细.客户名"_s).toString(), u"丙"_s);
    EXPECT_EQ(rs.value(u"数量"_s).toInt(), 10);
    EXPECT_EQ(rs.fieldInfo(u"日期"_s).type, db::FieldType::Date);
}

// Table and columns are created in mixed case and then written in lower, upper and mixed case, in
// INSERT, SELECT and UPDATE, also with the table's name in front of the column.
TEST_P(DbTest, NamesMatchWhateverTheirLetterCase)
{
    conn().execute(u"CREATE TABLE Users (UserName char(10), Age int)"_s);
    conn().execute(u"INSERT INTO users (username, AGE) VALUES ('Li', 30)"_s);
    EXPECT_EQ(queryRows(conn(), u"SELECT USERNAME, users.age FROM USERS WHERE Age > 20"_s),
              u"Li|30"_s);
    EXPECT_EQ(conn().execute(u"UPDATE USERS SET AGE = AGE + 1"_s), 1);
    EXPECT_EQ(queryRows(conn(), u"SELECT * FROM users"_s), u"Li|31"_s);
}

const QueryCase kFunctionCases[] = {
    // Format with the old engine's codes
    {"SELECT Format(#2008-1-5 9:05:03#,'yyyy-mm-dd hh:nn:ss')", "2008-01-05 09:05:03"},
    {"SELECT Format(日期,'yyyy年m月d日') FROM 销货单 WHERE 单号=1", "2008年1月5日"},
    {"SELECT Format(#2008-1-5 9:05:03#,'YYYY/MM/DD HH:MM:SS')", "2008/01/05 09:05:03"},
    {"SELECT Format(#2008-11-5 19:05#,'yy-m-d h:mm q ww w y')", "08-11-5 19:05 4 45 4 310"},
    {"SELECT Format(#2008-1-5#,'\"第\"d\"天\"')", "第5天"},
    // date arithmetic
    {"SELECT DateAdd('m',1,#2008-1-31#)", "2008-02-29 00:00:00"},
    {"SELECT DateAdd('yyyy',1,#2008-2-29#), DateAdd('q',-1,#2008-5-31#)",
     "2009-02-28 00:00:00|2008-02-29 00:00:00"},
    {"SELECT DateAdd('h',25,#2008-1-5#), DateAdd('ww',1,日期) FROM 销货单 WHERE 单号=1",
     "2008-01-06 01:00:00|2008-01-12 00:00:00"},
    {"SELECT DateDiff('d',#2008-1-5 23:00#,#2008-1-6 1:00#), DateDiff('m',#2008-1-31#,#2008-2-1#)",
     "1|1"},
    {"SELECT DateDiff('yyyy',#2007-12-31#,#2008-1-1#), DateDiff('ww',#2008-1-5#,#2008-1-6#), "
     "DateDiff('h',#2008-1-5 9:59#,#2008-1-5 10:00#), DateDiff('n',#2008-1-5 9:59:59#,#2008-1-5 "
     "10:00#)",
     "1|1|1|1"},
    {"SELECT DatePart('q',#2008-5-1#), DatePart('w',#2008-1-5#), DatePart('ww',#2008-1-5#), "
     "DatePart('ww',#2008-1-6#), DatePart('y',#2008-2-1#), DatePart('n',#2008-1-5 9:07#)",
     "2|7|1|2|32|7"},
    {"SELECT DateSerial(2008,13,1), DateSerial(2008,3,0)",
     "2009-01-01 00:00:00|2008-02-29 00:00:00"},
    {"SELECT DateValue('2008-1-5 9:05'), CDate('2008/1/5')",
     "2008-01-05 00:00:00|2008-01-05 00:00:00"},
    // the other functions
    {"SELECT IsNull(单价), Nz(单价, 0) FROM 产品", "0|1.5;-1|0"},
    {"SELECT Sgn(-3), Sgn(0), Sqr(16), Str(5), Str(-5)", "-1|0|4| 5|-5"},
    {"SELECT Space(2) & 'x', String(3,'*'), Asc('A'), Chr(66)", "  x|***|65|B"},
    {"SELECT InStr(3,'abcabc','B'), InStr('abc','z'), InStr('abc','C')", "5|0|3"},
    {"SELECT Round(2.5), Round(3.5), Round(-2.5), Round(1.125, 2)", "2|4|-2|1.12"},
};

// & binds looser than +, so 'a' & 1 + 2 is a3. & takes NULL as an empty text, giving a20, while +
// with NULL gives NULL. True is -1, hence -True is 1. A number added to a date counts days and the
// result stays a date: 2008-1-5 less 1.5 is noon on 3 January. The difference of two dates is a
// plain number, 31 from 5 January to 5 February. In the last case 5 February plus 30 is 6 March,
// past the limit, and 5 January plus 30 is not.
const QueryCase kOperatorCases[] = {
    {"SELECT 7/2, 数量/20 FROM 销货明细 WHERE 数量=5", "3.5|0.25"},
    {"SELECT 7\\2, 8.6\\2, 7 Mod 3, -7 Mod 3, 2^3, 2*3^2, 1+2^3*2", "3|4|1|-1|8|18|17"},
    {"SELECT 'a' & 客户名 & 数量 FROM 销货明细 WHERE 单号=1", "a丙10;a20"},
    {"SELECT 'a' & 1 + 2, 客户名 + 'x', 'x' + 客户名 FROM 销货明细 WHERE 数量=10", "a3|丙x|x丙"},
    {"SELECT 客户名 + 'x' FROM 销货明细 WHERE 数量=20 AND 单号=1", "NULL"},
    {"SELECT True, False, -True", "-1|0|1"},
    {"SELECT Left(客户名, 1) + 'y' FROM 销货明细 WHERE 数量=10", "丙y"},
    {"SELECT Sum(数量) + 1 FROM 销货明细 WHERE 数量=10", "11"},
    {"SELECT DateAdd('d', 1, 日期) + 1 FROM 销货单 WHERE 单号=1", "2008-01-07 00:00:00"},
    {"SELECT Max(日期) - Min(日期) FROM 销货单", "31"},
    {"SELECT 日期 + 1, 日期 - 1.5 FROM 销货单 WHERE 单号=1",
     "2008-01-06 00:00:00|2008-01-03 12:00:00"},
    {"SELECT 单号 FROM 销货单 WHERE 日期 + 30 > #2008-3-1#", "2"},
};

INSTANTIATE_TEST_SUITE_P(Operators, StatementQueryTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kOperatorCases)),
                         StatementQueryTest::name);

INSTANTIATE_TEST_SUITE_P(Functions, StatementQueryTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kFunctionCases)),
                         StatementQueryTest::name);

TEST_P(DbTest, UnknownIntervalIsAnErrorNotAnotherResult)
{
    // Without the check on the interval's name, a misspelt one could pass for a valid interval and
    // give a believable wrong date.
    EXPECT_FALSE(errorOf([&] { queryRows(conn(), u"SELECT DateAdd('x',1,#2008-1-5#)"_s); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { queryRows(conn(), u"SELECT NoSuchFunction(1)"_s); }).isEmpty());
    // a text and a date added: refused, not a silent number
    EXPECT_FALSE(errorOf([&] {
                     // Both operands are function results, so the refusal has to come from the
                     // types the functions give, not from the look of a literal.
                     queryRows(conn(), u"SELECT Left('ab', 1) + DateAdd('d', 1, #2008-1-5#)"_s);
                 }).isEmpty());
}

// A value beyond what a function's result holds is the statement's error on both engines, with
// a description; it never ends the process (the smallest whole number divided by -1 once did).
TEST_P(DbTest, ValuesBeyondAFunctionsRangeAreTheStatementsError)
{
    // Whole numbers here are 64 bits wide and end at 9223372036854775807, so 9.3e18 is already too
    // large. The smallest, divided by -1, would be one above that end; its Mod -1 is 0 and fits,
    // which the check after the loop holds. The date cases overflow in the year, the seconds or
    // the days, and Space in the length of its text.
    for (const char* sql :
         {"SELECT 1e300 \\ -1", "SELECT (-9.3e18) \\ -1", "SELECT -9223372036854775808 \\ -1",
          "SELECT 9.3e18 Mod 2", "SELECT Int(1e300)", "SELECT Fix(-1e300)", "SELECT CInt(9.3e18)",
          "SELECT DateAdd('yyyy', 1e300, #2008-1-5#)", "SELECT DateAdd('s', -1e300, #2008-1-5#)",
          "SELECT DateSerial(2147483647, 1, 1)", "SELECT DateSerial(2008, 1, -2147483648)",
          "SELECT #2008-1-5# + 1e300", "SELECT Space(2000000000) & 'x'"}) {
        // Only the presence of a description is checked, so the engines may word the error
        // differently.
        const QString message = errorOf([&] { queryRows(conn(), QString::fromUtf8(sql)); });
        EXPECT_FALSE(message.isEmpty()) << sql;
    }
    // What still fits gives its value.
    EXPECT_EQ(queryRows(conn(), u"SELECT -9223372036854775808 Mod -1, 7 \\ -1, -7 Mod -1, "
                             u"Int(-2.5), DateAdd('yyyy', 1, #9998-1-5#)"_s),
              u"0|-7|0|-3|9999-01-05 00:00:00"_s);
}

TEST_P(DbTest, ExecuteReturnsTheRowsChangedAndNothingForDdl)
{
    ShopFixture::create(conn());
    // Order 2 has two lines, for 丁 and 戊. The count is of rows changed, not of statements run.
    EXPECT_EQ(conn().execute(u"UPDATE 销货明细 SET 数量=数量+1 WHERE 单号=2"_s), 2);
    EXPECT_EQ(conn().execute(u"CREATE TABLE 临时 (a int)"_s), 0);
    EXPECT_EQ(conn().execute(u"ALTER TABLE 临时 ADD b char(2)"_s), 0);
    // A DELETE that matches nothing also returns 0, so the result alone does not tell it from a
    // statement that changes the schema.
    EXPECT_EQ(conn().execute(u"DELETE FROM 销货明细 WHERE 单号=9"_s), 0);
    EXPECT_EQ(conn().execute(u"DROP TABLE 临时"_s), 0);
    // Without a WHERE the rows still have to be counted: all four lines of the shop.
    EXPECT_EQ(conn().execute(u"DELETE FROM 销货明细"_s), 4);
}

TEST_P(DbTest, ComputedColumnsKeepTheTypeOfWhatTheyCompute)
{
    ShopFixture::create(conn());
    // Only the first column has an alias; the others are read by position below, so the order of
    // this list, of expected and of the indexes must stay in step.
    db::Recordset rs(conn(), u"SELECT Max(日期) AS 最后, Min(日期), Count(*), Sum(单号), "
                             "DateAdd('m',1,#2011-2-1#), Max(客户名) FROM 销货单"_s);
    // Sum over a whole-number column is a Double, while Count stays Integer. Max, Min and DateAdd
    // keep Date, so callers get a date and not its text.
    const db::FieldType expected[] = {db::FieldType::Date,    db::FieldType::Date,
                                      db::FieldType::Integer, db::FieldType::Double,
                                      db::FieldType::Date,    db::FieldType::Text};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rs.fieldInfo(i).type, expected[i]) << i;
    EXPECT_EQ(rs.value(u"最后"_s).toDateTime(), QDateTime(QDate(2008, 2, 5), QTime(0, 0)));
    EXPECT_EQ(rs.value(4).toDateTime(), QDateTime(QDate(2011, 3, 1), QTime(0, 0)));
    // The value itself must be a plain int, not a 64-bit number, for code that looks at the
    // variant's type.
    EXPECT_EQ(rs.value(2).typeId(), QMetaType::Int);
    EXPECT_EQ(rs.value(3).toDouble(), 3.0);
}

// Forms of the old dialect that users write in their own queries.
TEST_P(DbTest, BooleanColumnsCompareWithTheOldTruthValues)
{
    conn().execute(u"CREATE TABLE 标志表 (编码 int IDENTITY(1,1), 名 char(10), 布尔 bit)"_s);
    conn().execute(u"INSERT INTO 标志表 (名, 布尔) VALUES ('真', True)"_s);
    conn().execute(u"INSERT INTO 标志表 (名, 布尔) VALUES ('假', False)"_s);
    // The table holds one true and one false row, so each condition must pick exactly one, and the
    // name shows which. True counts as -1: 布尔=-1 finds 真 and 布尔<>-1 finds 假, with or without
    // blanks around the sign or the table's name in front.
    const std::pair<QString, QString> cases[] = {
        {u"布尔=-1"_s, u"真"_s},
        {u"布尔 = -1"_s, u"真"_s},
        {u"布尔<>-1"_s, u"假"_s},
        {u"布尔=0"_s, u"假"_s},
        {u"布尔=True"_s, u"真"_s},
        {u"标志表.布尔=-1"_s, u"真"_s},
        {u"布尔=False AND 名='假'"_s, u"假"_s},
    };
    for (const auto& [condition, name] : cases) {
        db::Recordset rs(conn(), u"SELECT 名 FROM 标志表 WHERE "_s + condition);
        ASSERT_EQ(rs.recordCount(), 1) << condition.toStdString();
        EXPECT_EQ(rs.value(0).toString(), name) << condition.toStdString();
    }
}

TEST_P(DbTest, UpdateThroughAnInnerJoin)
{
    conn().execute(u"CREATE TABLE 甲 (编码 int, 值 double, 名 char(10))"_s);
    conn().execute(u"CREATE TABLE 乙 (编码 int, 新值 double)"_s);
    conn().execute(u"CREATE TABLE 丙 (编码 int, 名 char(10))"_s);
    // Row i gets the new value i * 10 and the name 名i, while 甲 starts with 0 and no name, so each
    // expected text can be traced to one joined row.
    for (int i = 1; i <= 3; ++i) {
        conn().execute(u"INSERT INTO 甲 (编码, 值) VALUES (?, 0)"_s, {i});
        conn().execute(u"INSERT INTO 乙 (编码, 新值) VALUES (?, ?)"_s, {i, i * 10});
        conn().execute(u"INSERT INTO 丙 (编码, 名) VALUES (?, ?)"_s, {i, u"名%1"_s.arg(i)});
    }
    // Reads 甲 back as value/name in the order of 编码. A NULL name leaves nothing after the slash,
    // as in 0/.
    auto values = [this] {
        QStringList out;
        db::Recordset rs(conn(), u"SELECT 值, 名 FROM 甲 ORDER BY 编码"_s);
        for (; !rs.isEOF(); rs.moveNext())
            out << rs.value(0).toString() + u'/' + rs.value(1).toString();
        return out;
    };
    // Of the new values 10, 20 and 30 two are above 10, so two rows are reported changed and the
    // first keeps its 0.
    EXPECT_EQ(conn().execute(u"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.值 = 乙.新值 "
                             u"WHERE 乙.新值 > 10"_s),
              2);
    EXPECT_EQ(values(), (QStringList{u"0/"_s, u"20/"_s, u"30/"_s}));
    // Aliases, joins grouped in parentheses, two columns set.
    conn().execute(u"UPDATE (甲 AS a INNER JOIN 乙 b ON a.编码 = b.编码) INNER JOIN 丙 c ON "
                   u"(c.编码 = b.编码) SET a.值 = b.新值 + 1, a.名 = c.名"_s);
    EXPECT_EQ(values(), (QStringList{u"11/名1"_s, u"21/名2"_s, u"31/名3"_s}));
    // Another kind of join is refused with a description, and nothing changes.
    try {
        // Had this run as a left join, all three values would have become 0, which the last
        // comparison would show. ADD_FAILURE is reached only if nothing was thrown.
        conn().execute(u"UPDATE 甲 LEFT JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.值 = 0"_s);
        ADD_FAILURE();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains(u"INNER JOIN"_s)) << e.description().toStdString();
    }
    EXPECT_EQ(values(), (QStringList{u"11/名1"_s, u"21/名2"_s, u"31/名3"_s}));
}

// A condition an UPDATE or an INSERT writes into a column is stored as the old engine stored it:
// -1 or 0 in a column of numbers or texts, a truth value in a Yes/No column, alike on both
// engines.
TEST_P(DbTest, AConditionWrittenIntoAColumnIsStoredAsItsTruthValue)
{
    // 序 numbers the rows as they are inserted, which lets the loop find the latest one.
    conn().execute(u"CREATE TABLE 甲 (序 int IDENTITY(1,1), 编码 int, 是否 bit, 数 double, "
                   u"名 char(10))"_s);
    conn().execute(u"INSERT INTO 甲 (编码, 是否, 数, 名) VALUES (5, 0, 1.5, 'x')"_s);
    // The cases run in order on one table and build on each other. The third reads the -1 the
    // first stored, so (编码 = -1) * 2 is -1 * 2 = -2, and the fifth finds 数 < 0 true because of
    // that -2. Moving or removing a case changes the rows expected later. The INSERT without a
    // column list gives four values for five columns, as the identity column is filled by itself.
    const struct
    {
        QString statement;
        QString row; // 编码|是否|数|名 of the last row afterwards
    } cases[] = {
        {u"UPDATE 甲 SET 编码 = 数 > 1"_s, u"-1|否|1.5|x"_s},
        {u"UPDATE 甲 SET 是否 = 数 > 1, 名 = 数 < 1"_s, u"-1|是|1.5|0"_s},
        {u"UPDATE 甲 SET 数 = (编码 = -1) * 2, 是否 = Not 是否"_s, u"-1|否|-2|0"_s},
        {u"INSERT INTO 甲 (编码, 是否) VALUES (1 > 0, 1 > 0)"_s, u"-1|是||"_s},
        {u"INSERT INTO 甲 (编码, 是否, 名) SELECT 数 < 0, 数 < 0, 数 < 0 FROM 甲 WHERE 序 = 1"_s,
         u"-1|是||-1"_s},
        {u"INSERT INTO 甲 VALUES (2 > 1, 2 < 1, 3, 'y')"_s, u"-1|否|3|y"_s},
        {u"INSERT INTO 甲 (编码, 是否) VALUES (1 > 0, 1 > 0), (1 < 0, 1 < 0)"_s, u"0|否||"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        conn().execute(c.statement);
        // Descending order puts the last inserted row first, where the recordset stands after
        // opening. While only UPDATEs have run, that is the single row 1.
        db::Recordset rs(conn(), u"SELECT 编码, 是否, 数, 名 FROM 甲 ORDER BY 序 DESC"_s);
        // text() gives values as shown to the user: 是 or 否 for the bit column, and nothing for
        // NULL, as in -1|是||.
        EXPECT_EQ(rs.text(0) + u'|' + rs.text(1) + u'|' + rs.text(2) + u'|' + rs.text(3), c.row);
    }
    // A table written under another name stores its values as its columns take them too.
    conn().execute(u"UPDATE 甲 AS t SET t.是否 = 1, t.名 = 12 WHERE t.序 = 1"_s);
    db::Recordset rs(conn(), u"SELECT 是否, 名 FROM 甲 WHERE 序 = 1"_s);
    EXPECT_EQ(rs.text(0) + u'|' + rs.text(1), u"是|12"_s);
}

// DELETE as the old dialect writes it, the designer's way among them (DELETE t.* FROM t ...):
// the rows of the table it names, chosen by a FROM list that may join others; a join without a
// named table is refused, and nothing is deleted.
TEST_P(DbTest, DeleteTheNamedTablesRowsThroughJoins)
{
    struct Case
    {
        QString statement;
        QString left; // the 编码 of 甲 left, or "!" and a part of the refusal
    };
    // 甲 starts with 1 to 4, and 乙 has only 2 (x) and 3 (y). The inner join thus deletes 2 and 3,
    // and the left join with Is Null the other two. 'Y' finds y, as texts compare without regard
    // to letter case, and there the named table stands second in the FROM list, so the name and
    // not the position decides whose rows go.
    const Case cases[] = {
        {u"DELETE 甲.* FROM 甲 WHERE 编码 = 1"_s, u"2,3,4"_s},
        {u"DELETE 甲.* FROM 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 WHERE 乙.名 = 'x'"_s, u"1,3,4"_s},
        {u"DELETE DISTINCTROW a.* FROM 甲 AS a INNER JOIN 乙 ON a.编码 = 乙.编码"_s, u"1,4"_s},
        {u"DELETE 甲.* FROM 甲 LEFT JOIN 乙 ON 甲.编码 = 乙.编码 WHERE 乙.编码 Is Null"_s, u"2,3"_s},
        {u"DELETE 甲.编码, 甲.值 FROM 乙 INNER JOIN 甲 ON 乙.编码 = 甲.编码 WHERE 乙.名 = 'Y'"_s,
         u"1,2,4"_s},
        {u"DELETE * FROM 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码"_s, u"!DELETE 表名.*"_s},
    };
    conn().execute(u"CREATE TABLE 甲 (编码 int, 值 double)"_s);
    conn().execute(u"CREATE TABLE 乙 (编码 int, 名 char(10))"_s);
    conn().execute(u"INSERT INTO 乙 (编码, 名) VALUES (2, 'x')"_s);
    conn().execute(u"INSERT INTO 乙 (编码, 名) VALUES (3, 'y')"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // Empties and refills 甲 before each case, so unlike the cases above these do not depend on
        // their order.
        conn().execute(u"DELETE FROM 甲"_s);
        for (int i = 1; i <= 4; ++i)
            conn().execute(u"INSERT INTO 甲 (编码, 值) VALUES (?, 0)"_s, {i});
        const QString refusal = errorOf([&] { conn().execute(c.statement); });
        QStringList left;
        for (db::Recordset rs(conn(), u"SELECT 编码 FROM 甲 ORDER BY 编码"_s); !rs.isEOF();
             rs.moveNext())
            left << rs.value(0).toString();
        if (c.left.startsWith(u'!')) {
            EXPECT_TRUE(refusal.contains(c.left.mid(1))) << refusal.toStdString();
            // A refusal must leave all four rows in place, not only report an error.
            EXPECT_EQ(left.join(u','), u"1,2,3,4"_s);
        } else {
            // Comparing with an empty text instead of testing isEmpty makes a failure print the
            // error received.
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(left.join(u','), c.left);
        }
    }
}
