#include "JetShop.h"

// The old engine's answers to the less common forms of its statements: every argument form of
// its functions, TOP with DISTINCT, the columns' headings.
namespace {

const JetCase kFormCases[] = {
    // InStr's compare: 0 tells letter case apart, 1 (and 2, a query's own way) does not; it comes
    // with the start
    {"SELECT InStr(1, 产品名称, 't', 0), InStr(1, 产品名称, 'T', 0), InStr(1, 产品名称, 't', 1), "
     "InStr(6, 产品名称, 'A', 2), InStr(6, 产品名称, 'A', 0) FROM 产品 WHERE 产品编码 = 1",
     "0|5|5|6|0"},
    {"SELECT InStr('', ''), InStr(4, 'abc', 'c'), InStr(1, 12345, '3', 0), InStr(1, Null, 'a', 0)",
     "0|0|3|"},
    {"SELECT InStr(1, 'abc', 'b', 3)", "!InStr：无效的比较方式。"},
    {"SELECT InStr(0, 'abc', 'b', 0)", "!InStr：起始位置必须大于0。"},
    {"SELECT InStr(0, 'abc', 'b')", "!InStr：起始位置必须大于0。"},
    // the conversions read thousands separators between the digits, as IsNumeric does; Val
    // stops at the first
    {"SELECT CLng('1,234'), CDbl('1,234.5'), CInt(' -1,234 '), CCur('1,234,567.125'), "
     "CSng('+1,234.'), CBool('0,000'), Val('1,234')",
     "1234|1234.5|-1234|1234567.125|1234|0|1"},
    {"SELECT CLng('12,34')", "!CLng：“12,34”不是数字。"},
    {"SELECT CByte('1,23')", "!CByte：“1,23”不是数字。"},
    // Replace from a start (the text from there on), a number of times, by letter case
    {"SELECT Replace('aAbA', 'a', 'x', 2), Replace('aAbA', 'a', 'x', 1, 2), "
     "Replace('aAbA', 'a', 'x', 1, -1, 0), Replace(产品名称, 'A', '*', 3) FROM 产品 "
     "WHERE 产品编码 = 1",
     "xbx|xxbA|xAbA|k T*ble 120"},
    // FormatNumber, FormatCurrency, FormatPercent: leading digit, parentheses, grouping (-2 the
    // default)
    {"SELECT FormatNumber(-0.5, 1, 0, -1, 0), FormatCurrency(-1234.5, 0, -1, -1), "
     "FormatPercent(0.125, 1, 0, 0, 0), FormatNumber(1234.5, 1, -2, -2, -2), "
     "FormatNumber(1234, -1, -1, 0, 0), FormatNumber(1, 20)",
     "(.5)|(¥1,235)|12.5%|1,234.5|1234.00|1.00000000000000000000"},
    {"SELECT FormatNumber(1, -2)", "!FormatNumber：无效的小数位数。"},
    // a date given as a day count or as a text
    {"SELECT Year(45296), Month('2024-3-5'), Hour(45296.75), Weekday(45296, 2), "
     "DatePart('d', 45296), DateDiff('d', 45296, '2024-1-9'), DateAdd('d', 1, 45296), "
     "FormatDateTime(45296.5, 2), DateValue(45296.5)",
     "2024|3|18|5|5|4|2024-1-6|2024-1-5|2024-1-5"},
    {"SELECT Day(CStr(销货日期)), DateDiff('d', CStr(销货日期), 45300) FROM 销货单 WHERE 单号 = 2",
     "5|4"},
    // Chr: the characters a text holds
    {"SELECT Chr(65), Chr(20013), Chr(Null)", "A|中|"},
    {"SELECT Chr(0)", "!Chr：字符编码必须在 1 到 65535 之间"},
    {"SELECT Chr(65536)", "!Chr：字符编码必须在 1 到 65535 之间"},
    // Switch with many pairs
    {"SELECT Switch(False, 1, False, 2, False, 3, False, 4, False, 5, False, 6, False, 7, "
     "False, 8, False, 9, False, 10, False, 11, False, 12, True, 13)",
     "13"},

    // TOP n with ORDER BY gives the rows tied at the last place too, after DISTINCT when the
    // statement drops duplicates; TOP n PERCENT likewise (rounded up); tied rows in the order of
    // the columns
    {"SELECT DISTINCT TOP 2 客户编号, 产品代号 FROM 销货单 ORDER BY 客户编号",
     "K001|A01\nK001|B11"},
    {"SELECT DISTINCT TOP 3 客户编号, 产品代号 FROM 销货单 ORDER BY 客户编号",
     "K001|A01\nK001|B11\nK002|A02\nK002|C07"},
    {"SELECT DISTINCT TOP 1 客户编号 AS k FROM 销货单 ORDER BY k DESC", "K003"},
    {"SELECT DISTINCT TOP 2 Month(销货日期), 客户编号 FROM 销货单 ORDER BY Month(销货日期)",
     "1|K001\n1|K002"},
    {"SELECT DISTINCT TOP 50 PERCENT 客户编号 FROM 销货单 ORDER BY 客户编号", "K001\nK002"},
    {"SELECT DISTINCT TOP 50 PERCENT 颜色 FROM 产品", "\n原木色"},
    {"SELECT TOP 1 客户编号, 产品代号 FROM 销货单 ORDER BY 客户编号", "K001|A01\nK001|B11"},
    {"SELECT TOP 20 PERCENT 客户编号 FROM 销货单 ORDER BY 客户编号", "K001\nK001"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品代号 IN (SELECT DISTINCT TOP 1 产品代号 FROM 销货单 "
     "ORDER BY 产品代号)",
     "A01"},
    {"SELECT DISTINCT 客户编号 FROM 销货单 ORDER BY 数量",
     "!ORDER BY 中的“数量”不是查询的字段，不能与 DISTINCT 一起用。"},

    // a column's name as the statement gives it, wherever the statement reads it again
    {"SELECT 零售价 * 2 AS Total FROM 产品 WHERE 产品编码 <= 3 ORDER BY total DESC",
     "7960\n3799\n798"},
    {"SELECT x.Total, x.Expr1000, x.MaxOf零售价 FROM (SELECT Sum(库存数) AS Total, Count(*), "
     "Max(零售价) FROM 产品) AS x",
     "20|5|3980"},
    {"SELECT SumOf库存数 FROM (SELECT Sum(库存数) FROM 产品)", "20"},
};

INSTANTIATE_TEST_SUITE_P(JetForms, JetDialectTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kFormCases)),
                         JetDialectTest::name);

// The administrator's statements run on the program's own connection: the same forms there.
class JetFormsOnOwnConnectionTest : public JetDialectTest
{
};

TEST_P(JetFormsOnOwnConnectionTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    expectAnswer(conn(), testCase());
}

INSTANTIATE_TEST_SUITE_P(JetForms, JetFormsOnOwnConnectionTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kFormCases)),
                         JetFormsOnOwnConnectionTest::name);

// The headings of the columns, as the grid titles them.
struct HeadingCase
{
    const char* statement;
    const char* headings;
};

void PrintTo(const HeadingCase& c, std::ostream* os)
{
    *os << c.statement;
}

class JetHeadingTest : public DbCaseTest<HeadingCase>
{
};

TEST_P(JetHeadingTest, HeadsColumnsAsTheOldEngine)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    db::Recordset rs(*reader, QString::fromUtf8(testCase().statement));
    QStringList headings;
    for (int i = 0; i < rs.fieldCount(); ++i)
        headings << rs.fieldInfo(i).name;
    EXPECT_EQ(headings.join(u'|'), QString::fromUtf8(testCase().headings));
}

const HeadingCase kHeadingCases[] = {
    // an alias as written, without brackets too
    {"SELECT 产品代号 AS SKU, 库存数 AS [Qty], 颜色 Colour FROM 产品", "SKU|Qty|Colour"},
    // a column by its name, an aggregate of one column by both, another expression Expr1000,
    // Expr1001, ... in the list's order
    {"SELECT 零售价 * 库存数, Sum(库存数), 产品代号, 产品.产品名称, 1 FROM 产品 "
     "GROUP BY 零售价, 库存数, 产品代号, 产品.产品名称",
     "Expr1000|SumOf库存数|产品代号|产品名称|Expr1001"},
    {"SELECT Null, True, -库存数, 'a', (库存数), Count(*) AS n, Trim(产品名称) FROM 产品 "
     "GROUP BY 库存数, 产品名称",
     "Expr1000|Expr1001|Expr1002|Expr1003|Expr1004|n|Expr1005"},
    {"SELECT *, 零售价 * 2 FROM 产品", "产品编码|产品代号|产品名称|颜色|零售价|库存数|Expr1000"},
    {"SELECT TOP 2 零售价 * 2 FROM 产品 ORDER BY 零售价", "Expr1000"},
    {"SELECT DISTINCT TOP 2 Month(销货日期), 客户编号 FROM 销货单 ORDER BY Month(销货日期)",
     "Expr1000|客户编号"},
    {"SELECT 产品代号 & 'x' FROM 产品 UNION SELECT 客户编号 FROM 客户", "Expr1000"},
    // an alias without AS after any expression; a subquery's list counts its own expressions
    {"SELECT (零售价) 价, -库存数 负数, 库存数 - 1, Count(*) 笔数, 产品.颜色 色 FROM 产品 "
     "GROUP BY 零售价, 库存数, 产品.颜色",
     "价|负数|Expr1000|笔数|色"},
    {"SELECT (SELECT Count(*) + 1 FROM 客户), 零售价 + (SELECT Max(数量 * 2) FROM 销货单) 加, "
     "零售价 / 2 FROM 产品",
     "Expr1000|加|Expr1001"},
    // a crosstab's columns are its row headings and the values
    {"TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 PIVOT Month(销货日期)",
     "客户编号|1|2"},
};

INSTANTIATE_TEST_SUITE_P(JetForms, JetHeadingTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kHeadingCases)),
                         JetHeadingTest::name);

} // namespace
