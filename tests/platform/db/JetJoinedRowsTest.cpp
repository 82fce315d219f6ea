#include "JetShop.h"

#include "platform/db/jet/JetTranslator.h"

// An UPDATE over joined tables and SELECT DISTINCTROW as the old engine took them, on both
// engines: the conditions of the joins and the values written converted as anywhere else (a date
// written in the statement, texts compared without regard to case, truth values), and DISTINCTROW
// wherever a SELECT stands.
namespace {

struct UpdateCase
{
    const char* statement;
    const char* rows; // 甲 afterwards: 编码|名|值|日期|已付, by 编码 (or the table below's rows)
    const char* table = "甲"; // the table whose rows are shown
    int count = -1;           // the rows updated, as the old engine counted them (-1: not told)
};

void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.statement;
}

// 甲 is written; 乙 and 丙 are joined to it by 编码 (乙's names differ from 甲's in case only).
void createTables(db::Connection& c)
{
    c.execute(u"CREATE TABLE 甲 (编码 int, 名 char(10), 值 double, 日期 datetime, 已付 bit)"_s);
    c.execute(u"CREATE TABLE 乙 (编码 int, 名 char(10), 新值 double, 日期 datetime)"_s);
    c.execute(u"CREATE TABLE 丙 (编码 int, 标记 bit, 名 char(10))"_s);
    c.execute(u"INSERT INTO 甲 VALUES (1, 'oak', 0, NULL, False)"_s);
    c.execute(u"INSERT INTO 甲 VALUES (2, 'Pine', 0, NULL, False)"_s);
    c.execute(u"INSERT INTO 甲 VALUES (3, 'sofa', 0, NULL, False)"_s);
    c.execute(u"INSERT INTO 乙 VALUES (1, 'OAK', 10, #2024-1-5#)"_s);
    c.execute(u"INSERT INTO 乙 VALUES (2, 'pine', 20, #2024-2-3 10:30#)"_s);
    c.execute(u"INSERT INTO 乙 VALUES (3, 'Bed', 30, #2024-2-29#)"_s);
    c.execute(u"INSERT INTO 丙 VALUES (1, True, '一')"_s);
    c.execute(u"INSERT INTO 丙 VALUES (2, False, '二')"_s);
    c.execute(u"INSERT INTO 丙 VALUES (3, True, '三')"_s);
}

QString tableRows(db::Connection& c, const QString& table = u"甲"_s)
{
    if (table != u"甲"_s)
        return gridOf(c, u"SELECT * FROM "_s + table + u" ORDER BY 编码"_s);
    return gridOf(c, u"SELECT 编码, 名, 值, Format(日期, 'yyyy-mm-dd hh:nn'), 已付 FROM 甲 "
                     u"ORDER BY 编码"_s);
}

class JetJoinedUpdateTest : public DbCaseTest<UpdateCase>
{
};

TEST_P(JetJoinedUpdateTest, WritesTheRowsTheOldEngineWrote)
{
    if (!ready())
        return;
    createTables(conn());
    const QString statement = QString::fromUtf8(testCase().statement);
    int count = -1;
    const QString error = errorOf([&] { count = conn().execute(statement); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(tableRows(conn(), QString::fromUtf8(testCase().table)),
              QString::fromUtf8(testCase().rows));
    if (testCase().count >= 0) {
        EXPECT_EQ(count, testCase().count);
    }
}

const UpdateCase kUpdates[] = {
    // two tables: a date written in the WHERE
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.值 = 乙.新值 "
     "WHERE 乙.日期 >= #2024-2-1#",
     "1|oak|0||否\n2|Pine|20||否\n3|sofa|30||否"},
    // the ON condition compares texts without regard to case
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.名 = 乙.名 SET 甲.值 = 乙.新值 + 1",
     "1|oak|11||否\n2|Pine|21||否\n3|sofa|0||否"},
    // a date written in the ON condition, a date computed in the SET
    {"UPDATE 甲 JOIN 乙 ON 甲.编码 = 乙.编码 AND 乙.日期 < #2024-2-29# SET 甲.日期 = 乙.日期 + 1",
     "1|oak|0|2024-01-06 00:00|否\n2|Pine|0|2024-02-04 10:30|否\n3|sofa|0||否"},
    // truth values: a column, True written, a comparison written as the value
    {"UPDATE 甲 INNER JOIN 丙 ON 甲.编码 = 丙.编码 SET 甲.已付 = 丙.标记 WHERE 丙.标记 = True",
     "1|oak|0||是\n2|Pine|0||否\n3|sofa|0||是"},
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 已付 = (乙.新值 > 15)",
     "1|oak|0||否\n2|Pine|0||是\n3|sofa|0||是"},
    // three tables grouped in parentheses, with aliases: a truth column as the condition, a text
    // compared without regard to case, a date written as the value
    {"UPDATE (甲 AS a INNER JOIN 乙 b ON a.编码 = b.编码) INNER JOIN 丙 c ON c.编码 = b.编码 "
     "AND c.标记 SET a.值 = b.新值 * 2, a.日期 = #2024-3-1#, a.名 = c.名 WHERE b.名 <> 'bed'",
     "1|一|20|2024-03-01 00:00|否\n2|Pine|0||否\n3|sofa|0||否"},
    // a value written into a column of a target with an alias is stored as the column takes it
    // (a number into a truth column and into a text column), as without one
    {"UPDATE 甲 AS a INNER JOIN 乙 b ON a.编码 = b.编码 SET a.已付 = 1, a.名 = 12 WHERE b.新值 > 15",
     "1|oak|0||否\n2|12|0||是\n3|12|0||是"},
    // a statement ended by a semicolon
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.值 = 乙.新值 WHERE 乙.新值 > 15;",
     "1|oak|0||否\n2|Pine|20||否\n3|sofa|30||否"},
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 AND 乙.新值 > 15 SET 甲.值 = 乙.新值;",
     "1|oak|0||否\n2|Pine|20||否\n3|sofa|30||否"},
    // three tables chained, targets without their table's name
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 INNER JOIN 丙 ON 丙.编码 = 甲.编码 "
     "SET 值 = 乙.新值 + IIf(丙.标记, 100, 0), 名 = UCase(乙.名)",
     "1|OAK|110||否\n2|PINE|20||否\n3|BED|130||否"},
    // a column of a table joined to the first: that table is written, the first read
    {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 乙.新值 = 乙.新值 + 1 WHERE 甲.名 = 'pine'",
     "1|OAK|10|2024-1-5\n2|pine|21|2024-2-3 10:30:00\n3|Bed|30|2024-2-29", "乙", 1},
    {"UPDATE 甲 AS a INNER JOIN 乙 AS b ON a.编码 = b.编码 SET b.名 = a.名 & '-' & b.名, "
     "b.新值 = a.编码 * 100, b.日期 = #2024-3-1# WHERE b.新值 > 15",
     "1|OAK|10|2024-1-5\n2|Pine-pine|200|2024-3-1\n3|sofa-Bed|300|2024-3-1", "乙", 2},
    {"UPDATE (甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码) INNER JOIN 丙 ON 丙.编码 = 乙.编码 "
     "SET 丙.标记 = Not 丙.标记, 丙.名 = 甲.名 WHERE 乙.新值 < 30",
     "1|否|oak\n2|是|Pine\n3|是|三", "丙", 2},
    {"UPDATE 甲 INNER JOIN 丙 ON 甲.编码 = 丙.编码 SET 甲.值 = 5 WHERE 丙.标记",
     "1|oak|5||否\n2|Pine|0||否\n3|sofa|5||否", "甲", 2},
};

INSTANTIATE_TEST_SUITE_P(JetJoinedUpdate, JetJoinedUpdateTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kUpdates)),
                         JetJoinedUpdateTest::name);

// Values bound to the columns an update over joined tables writes are stored as the columns take
// them (a number into a truth column and into a text column), the WHERE's value compared.
TEST_P(DbTest, AnUpdateOverJoinsStoresItsBoundValues)
{
    createTables(conn());
    conn().execute(u"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.已付 = ?, 甲.名 = ? "
                   u"WHERE 乙.新值 > ?"_s,
                   {1, 12, 15});
    EXPECT_EQ(tableRows(conn()), u"1|oak|0||否\n2|12|0||是\n3|12|0||是"_s);
    // A value bound in an ON condition, which the translation writes after the SET: each value
    // binds to its own mark.
    conn().execute(u"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 AND 乙.新值 > ? SET 甲.名 = ?"_s,
                   {25, u"pine"_s});
    EXPECT_EQ(tableRows(conn()), u"1|oak|0||否\n2|12|0||是\n3|pine|0||是"_s);
    // The value an ON condition compares comes before the one stored as written: each is taken
    // as its own place asks (a number compared, a number stored into a truth column).
    conn().execute(u"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 AND 乙.新值 > ? SET 甲.已付 = ?"_s,
                   {25, 0});
    EXPECT_EQ(tableRows(conn()), u"1|oak|0||否\n2|12|0||是\n3|pine|0||否"_s);
}

// The joins the old engine could not write through are refused with their description, and
// nothing is written.
TEST_P(DbTest, AnUpdateOverJoinsItCannotWriteIsRefused)
{
    struct Case
    {
        const char* statement;
        const char* description;
    };
    const Case cases[] = {
        {"UPDATE 甲 LEFT JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.值 = 0",
         "UPDATE 语句只能用 INNER JOIN 连接别的表。"},
        {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 CROSS JOIN 丙 SET 甲.值 = 0",
         "UPDATE 语句只能用 INNER JOIN 连接别的表。"},
        {"UPDATE 甲 INNER JOIN 乙 SET 甲.值 = 乙.新值", "UPDATE 语句的 JOIN 缺少 ON 条件。"},
        {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 WHERE 乙.新值 > 1",
         "UPDATE 语句的 JOIN 之后缺少 SET。"},
        {"UPDATE 甲 INNER JOIN (SELECT * FROM 乙) AS b ON 甲.编码 = b.编码 SET 甲.值 = 1",
         "无法识别的 UPDATE 语句：缺少表名。"},
        {"UPDATE 甲 INNER JOIN", "无法识别的 UPDATE 语句：缺少表名。"},
        {"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 甲.值 = 1, 乙.新值 = 2",
         "UPDATE 语句一次只能改一个表的字段"},
    };
    createTables(conn());
    const QString before = tableRows(conn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const QString error = errorOf([&] { conn().execute(QString::fromUtf8(c.statement)); });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.description))) << error.toStdString();
    }
    EXPECT_EQ(tableRows(conn()), before);
}

// An update over joined tables is read and written once: its work is no more than that of the
// same update written with FROM (a reading of that besides its own came to a third more).
TEST_P(DbTest, AnUpdateOverJoinsIsTranslatedOnce)
{
    createTables(conn());
    const db::JetTranslator translator(conn().backend());
    QString sets, joined;
    for (int i = 0; i < 40; ++i)
        sets += u", 值 = 乙.新值 + "_s + QString::number(i);
    translator.translate(u"UPDATE 甲 INNER JOIN 乙 ON 甲.编码 = 乙.编码 SET 名 = 乙.名"_s + sets +
                         u" WHERE 乙.新值 > 1"_s);
    const double work = double(db::JetTranslator::lastWork());
    translator.translate(u"UPDATE 甲 SET 名 = 乙.名"_s + sets +
                         u" FROM 乙 WHERE (甲.编码 = 乙.编码) AND (乙.新值 > 1)"_s);
    const double written = double(db::JetTranslator::lastWork());
    EXPECT_LT(work, written) << work << " / " << written;
}

// DISTINCTROW wherever a SELECT stands: on one table every row is a row of its own; over a join,
// one row for each row of the shown table that joined.
class JetDistinctRowTest : public DbCaseTest<JetCase>
{
};

TEST_P(JetDistinctRowTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    expectAnswer(conn(), testCase());
}

const JetCase kDistinctRows[] = {
    // one table, with an alias and an order of its own
    {"SELECT DISTINCTROW p.颜色 FROM 产品 AS p WHERE p.库存数 IS NOT NULL ORDER BY p.颜色 DESC",
     "灰色\n原木色\n原木色\n"},
    // in a subquery, on one table and over a join
    {"SELECT 产品代号 FROM 产品 WHERE 颜色 IN (SELECT DISTINCTROW 颜色 FROM 产品 WHERE 零售价 < "
     "1000) ORDER BY 产品代号",
     "A01\nA02"},
    {"SELECT Count(*) FROM (SELECT DISTINCTROW 产品.颜色 FROM 产品, 销货单 "
     "WHERE 产品.产品代号 = 销货单.产品代号 AND 销货单.数量 > 1) AS d",
     "3"},
    // a later part of a UNION on one table, the first over a join
    {"SELECT 颜色 FROM 产品 WHERE 产品代号 = 'C07' UNION ALL SELECT DISTINCTROW 颜色 FROM 产品 "
     "WHERE 产品代号 LIKE 'A%' ORDER BY 1",
     "原木色\n原木色\n灰色"},
    {"SELECT DISTINCTROW 产品.颜色 FROM 产品 INNER JOIN 销货单 ON 产品.产品代号 = 销货单.产品代号 "
     "WHERE 销货单.数量 = 1 UNION ALL SELECT DISTINCTROW 颜色 FROM 产品 WHERE 产品代号 = 'B12' "
     "ORDER BY 1",
     "\n原木色\n胡桃色"},
};

INSTANTIATE_TEST_SUITE_P(JetDistinctRow, JetDistinctRowTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kDistinctRows)),
                         JetDistinctRowTest::name);

// The rows an INSERT takes from a SELECT DISTINCTROW over tables grouped in parentheses, with
// a WHERE of its own: one for each row of the shown table.
TEST_P(DbTest, AnInsertTakesOneRowForEachShownRow)
{
    createShop(conn());
    conn().execute(u"CREATE TABLE 名单 (名称 char(10))"_s);
    conn().execute(u"INSERT INTO 名单 (名称) SELECT DISTINCTROW 客户.客户编号 FROM (客户 INNER "
                   u"JOIN 销货单 ON 客户.客户编号 = 销货单.客户编号) INNER JOIN 产品 ON "
                   u"产品.产品代号 = 销货单.产品代号 WHERE 产品.颜色 = '原木色'"_s);
    EXPECT_EQ(gridOf(conn(), u"SELECT 名称, Count(*) FROM 名单 GROUP BY 名称"_s),
              u"K001|1\nK002|1\nK003|1"_s);
}

// The rows an INSERT takes from a query written in parentheses, and from a UNION: each value of
// the first part's list stored as its column stores it, the later parts' as they are.
TEST_P(DbTest, AnInsertTakesTheRowsOfAQueryInParenthesesAndOfAUnion)
{
    createShop(conn());
    conn().execute(u"CREATE TABLE 名单 (名称 char(10), 号 int)"_s);
    conn().execute(u"INSERT INTO 名单 (名称, 号) (SELECT 客户编号, 1.6 FROM 客户 WHERE 客户编号 < 'K003')"_s);
    conn().execute(u"INSERT INTO 名单 (名称, 号) SELECT 客户编号, 2 FROM 客户 WHERE 客户编号 = 'K003' "
                   u"UNION ALL (SELECT 'x', 3)"_s);
    EXPECT_EQ(gridOf(conn(), u"SELECT 名称, 号 FROM 名单 ORDER BY 号, 名称"_s),
              u"K001|2\nK002|2\nK003|2\nx|3"_s);
}

} // namespace
