#include "JetShop.h"

// Crosstabs, grouped statements and DISTINCTROW as the old engine computed them, on the small
// shop: the headings first, then each row's cells, as the query tool's grid shows them.
namespace {

// The grid's headings and texts of a statement's rows, or "!" and the error's description.
QString headedGridOf(db::Connection& c, const QString& statement)
{
    try {
        db::Recordset rs(c, statement);
        QStringList headings;
        for (int i = 0; i < rs.fieldCount(); ++i)
            headings << rs.fieldInfo(i).name;
        QStringList rows{headings.join(u'|')};
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.text(i);
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    } catch (const db::DbError& e) {
        return u'!' + e.description();
    }
}

class JetGroupingTest : public DbCaseTest<JetCase>
{
};

TEST_P(JetGroupingTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    const QString expected = QString::fromUtf8(testCase().answer);
    const QString answer = headedGridOf(*reader, QString::fromUtf8(testCase().statement));
    if (expected.startsWith(u'!'))
        EXPECT_TRUE(answer.startsWith(u'!') && answer.contains(expected.mid(1)))
            << answer.toStdString();
    else
        EXPECT_EQ(answer, expected);
}

// 销货单: K001 sold A01 ×2 and B11 ×1 in January; K002 A02 ×4 in January and C07 ×2 in
// February; K003 A01 ×1 in February. 付款单 has a payment without a date and one without a
// customer.
const JetCase kCases[] = {
    // a crosstab's cell is its own group's: First and Last of that cell's rows, a Count of no
    // rows left empty
    {"TRANSFORM First(产品代号) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|A01|\nK002|A02|C07\nK003||A01"},
    {"TRANSFORM Last(产品代号) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|B11|\nK002|A02|C07\nK003||A01"},
    {"TRANSFORM Count(*) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|2|\nK002|1|1\nK003||1"},
    // the groups without a pivot value under "<>", first; the rows without a value first too
    {"TRANSFORM Sum(件数) SELECT Year(付款日期) AS 年 FROM 付款单 GROUP BY Year(付款日期) "
     "PIVOT 客户编号",
     "年|<>|K001|K002|K003\n||||10\n2023|0|||\n2024||3||"},
    // an expression around the aggregate, computed for the empty cells too
    {"TRANSFORM Nz(Sum(数量), 0) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|3|0\nK002|4|2\nK003|0|1"},
    {"TRANSFORM Format(Sum(金额), '0.00') SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|7779.00|\nK002|1596.00|3198.00\nK003||1899.50"},
    {"TRANSFORM Max(数量) - Min(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|1|\nK002|0|0\nK003||0"},
    // a truth value's cell as the old engine's -1 or 0 (K001 paid first in 2024, then not)
    {"TRANSFORM First(已付) SELECT 客户编号 FROM 付款单 GROUP BY 客户编号 PIVOT Year(付款日期)",
     "客户编号|<>|2023|2024\n||-1|\nK001|||-1\nK002|||0\nK003|-1||"},
    // a constant's one column
    {"TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 PIVOT '合计'",
     "客户编号|合计\nK001|3\nK002|6\nK003|1"},
    // fixed columns in their order, a value no row has among them
    {"TRANSFORM Count(*) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT 产品代号 IN ('C07', 'A01', 'Z99')",
     "客户编号|C07|A01|Z99\nK001||1|\nK002|1||\nK003||1|"},
    // a row's own aggregate over all its rows; HAVING chooses the rows
    {"TRANSFORM Sum(数量) SELECT 客户编号, Sum(数量) AS 合计 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|合计|1|2\nK001|3|3|\nK002|6|4|2\nK003|1||1"},
    {"TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 HAVING Count(*) > 1 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|3|\nK002|4|2"},
    {"TRANSFORM Sum(数量) SELECT 客户编号, 产品代号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "!查询中不包含作为聚合函数一部分的指定表达式“产品代号”。"},

    // groups without an ORDER BY come by the grouped values, ascending, Null first
    {"SELECT 产品代号, Sum(数量) FROM 销货单 GROUP BY 产品代号",
     "产品代号|SumOf数量\nA01|3\nA02|4\nB11|1\nC07|2"},
    {"SELECT 颜色, Count(*) AS n FROM 产品 GROUP BY 颜色", "颜色|n\n|1\n原木色|2\n灰色|1\n胡桃色|1"},
    {"SELECT Month(销货日期) AS 月, 客户编号, Count(*) AS n FROM 销货单 "
     "GROUP BY Month(销货日期), 客户编号",
     "月|客户编号|n\n1|K001|2\n1|K002|1\n2|K002|1\n2|K003|1"},
    {"SELECT Sum(数量) AS n FROM 销货单 GROUP BY 客户编号", "n\n3\n6\n1"},
    {"SELECT TOP 2 产品代号, Sum(数量) AS n FROM 销货单 GROUP BY 产品代号", "产品代号|n\nA01|3\nA02|4"},
    // an ORDER BY of its own wins
    {"SELECT 产品代号, Sum(数量) AS n FROM 销货单 GROUP BY 产品代号 ORDER BY Sum(数量) DESC",
     "产品代号|n\nA02|4\nA01|3\nC07|2\nB11|1"},
    {"SELECT 客户编号, Sum(数量) AS n FROM 销货单 GROUP BY 客户编号 ORDER BY n",
     "客户编号|n\nK003|1\nK001|3\nK002|6"},

    // what a group shows: its grouped values, expressions of them, aggregates, constants
    {"SELECT Year(销货日期) AS 年, Count(*) AS n FROM 销货单 GROUP BY Year(销货日期)", "年|n\n2024|5"},
    {"SELECT 客户编号 & '号' AS k, Max(金额) * 2 AS m, 1 AS c FROM 销货单 GROUP BY 客户编号 "
     "HAVING Sum(数量) > 2 ORDER BY 客户编号",
     "k|m|c\nK001号|7960|1\nK002号|6396|1"},
    {"SELECT 销货单.客户编号, Count(*) AS n FROM 销货单 GROUP BY 客户编号",
     "客户编号|n\nK001|2\nK002|2\nK003|1"},
    {"SELECT 客户编号 FROM (SELECT 客户编号, Sum(数量) AS n FROM 销货单 GROUP BY 客户编号) AS d "
     "WHERE n > 2 ORDER BY 客户编号",
     "客户编号\nK001\nK002"},
    // anything else is refused before it runs, naming the column as written, in a subquery too
    {"SELECT 颜色, 产品名称, Count(*) FROM 产品 GROUP BY 颜色",
     "!查询中不包含作为聚合函数一部分的指定表达式“产品名称”。"},
    {"SELECT 产品名称, Count(*) FROM 产品", "!查询中不包含作为聚合函数一部分的指定表达式“产品名称”。"},
    {"SELECT Sum(p.零售价) + p.库存数 FROM 产品 AS p",
     "!查询中不包含作为聚合函数一部分的指定表达式“p.库存数”。"},
    {"SELECT 颜色 FROM 产品 GROUP BY 颜色 HAVING 库存数 > 1",
     "!查询中不包含作为聚合函数一部分的指定表达式“库存数”。"},
    {"SELECT 颜色, Count(*) FROM 产品 GROUP BY 颜色 ORDER BY 零售价",
     "!查询中不包含作为聚合函数一部分的指定表达式“零售价”。"},
    {"SELECT Count(*) FROM (SELECT 颜色, 产品名称 FROM 产品 GROUP BY 颜色) AS d",
     "!查询中不包含作为聚合函数一部分的指定表达式“产品名称”。"},
    {"SELECT 产品代号 FROM 产品 WHERE 零售价 > (SELECT Avg(零售价) + 库存数 FROM 产品)",
     "!查询中不包含作为聚合函数一部分的指定表达式“库存数”。"},
    {"SELECT Year(销货日期), Count(*) FROM 销货单 GROUP BY Month(销货日期)",
     "!查询中不包含作为聚合函数一部分的指定表达式“销货日期”。"},

    // DISTINCTROW on one table: every row
    {"SELECT DISTINCTROW 颜色 FROM 产品", "颜色\n原木色\n原木色\n胡桃色\n\n灰色"},
    {"SELECT Count(*) AS n FROM (SELECT DISTINCTROW 颜色 FROM 产品) AS d", "n\n5"},
    // over a join: one row for each row of the shown table that joined (A01 sold twice)
    {"SELECT DISTINCTROW p.颜色 FROM 产品 AS p INNER JOIN 销货单 AS h "
     "ON p.产品代号 = h.产品代号 ORDER BY p.颜色",
     "颜色\n原木色\n原木色\n灰色\n胡桃色"},
    {"SELECT DISTINCTROW p.颜色 FROM 产品 AS p INNER JOIN 销货单 AS h "
     "ON p.产品代号 = h.产品代号 ORDER BY p.零售价",
     "颜色\n原木色\n灰色\n原木色\n胡桃色"},
    {"SELECT DISTINCTROW p.颜色 FROM 产品 AS p, 销货单 AS h "
     "WHERE p.产品代号 = h.产品代号 AND h.数量 >= 2 ORDER BY p.产品代号",
     "颜色\n原木色\n原木色\n灰色"},
    {"SELECT DISTINCTROW p.颜色, h.数量 FROM 产品 AS p INNER JOIN 销货单 AS h "
     "ON p.产品代号 = h.产品代号 ORDER BY h.单号",
     "颜色|数量\n原木色|2\n原木色|4\n胡桃色|1\n原木色|1\n灰色|2"},
    {"SELECT DISTINCTROW c.* FROM 客户 AS c INNER JOIN 销货单 AS h "
     "ON c.客户编号 = h.客户编号 ORDER BY c.客户编号",
     "客户编号|客户名称\nK001|张三家具\nK002|李四\nK003|Wang Ltd"},
    {"SELECT DISTINCT p.颜色 FROM 产品 AS p INNER JOIN 销货单 AS h "
     "ON p.产品代号 = h.产品代号 ORDER BY p.颜色",
     "颜色\n原木色\n灰色\n胡桃色"},
};

INSTANTIATE_TEST_SUITE_P(JetGrouping, JetGroupingTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetGroupingTest::name);

// The rows an INSERT takes from a SELECT DISTINCTROW are those the SELECT shows alone: every
// row of one table, one row for each row of the shown table that joined.
TEST_P(DbTest, AnInsertTakesTheRowsOfItsDistinctRowSelect)
{
    struct Case
    {
        const char* select;
        const char* stored;
    };
    const Case cases[] = {
        {"SELECT DISTINCTROW 产品.颜色 FROM 产品 INNER JOIN 销货单 ON 产品.产品代号 = "
         "销货单.产品代号",
         "原木色|2\n灰色|1\n胡桃色|1"},
        {"SELECT DISTINCTROW 销货单.客户编号 FROM 销货单 INNER JOIN 客户 "
         "ON 销货单.客户编号 = 客户.客户编号 WHERE 销货单.数量 >= 2",
         "K001|1\nK002|2"},
        {"SELECT DISTINCTROW 颜色 FROM 产品 WHERE 颜色 IS NOT NULL", "原木色|2\n灰色|1\n胡桃色|1"},
    };
    createShop(conn());
    conn().execute(u"CREATE TABLE 名单 (名称 char(10))"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        conn().execute(u"DELETE FROM 名单"_s);
        conn().execute(u"INSERT INTO 名单 (名称) "_s + QString::fromUtf8(c.select));
        EXPECT_EQ(gridOf(conn(), u"SELECT 名称, Count(*) FROM 名单 GROUP BY 名称"_s),
                  QString::fromUtf8(c.stored));
    }
}

// A crosstab whose pivot values cannot be read fails naming the statement as the operator wrote
// it, never the reading the program made of it.
TEST_P(DbTest, ACrosstabsPivotFailureNamesTheOperatorsStatement)
{
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    const QString statement = u"TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
                              u"PIVOT 1 / (数量 - 数量)"_s;
    const QString error = errorOf([&] { db::Recordset rs(*reader, statement); });
    EXPECT_TRUE(error.contains(statement)) << error.toStdString();
    EXPECT_FALSE(error.contains(u"_mv_"_s)) << error.toStdString();
    EXPECT_FALSE(error.contains(u"DISTINCT"_s)) << error.toStdString();
}

} // namespace
