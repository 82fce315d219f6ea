#include "DbFixture.h"
#include "TestRows.h"

#include "platform/db/jet/JetTranslator.h"
#include "platform/db/Value.h"

// An operator's statements in the old dialect on a small shop, with the old engine's answers
// worked out by hand: the same rows on both engines.
namespace {

void CreateShop(db::Connection& c)
{
    c.execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品名称 char(20), 零售价 double, "
              "库存数 int, 备注 varchar(20))"_s);
    c.execute(u"INSERT INTO 产品 (产品名称, 零售价, 库存数) VALUES ('Oak Table 120', 980, 3)"_s);
    c.execute(u"INSERT INTO 产品 (产品名称, 零售价, 库存数, 备注) VALUES ('Pine Chair', 120.5, 0, "
              "'样品')"_s);
    c.execute(u"INSERT INTO 产品 (产品名称, 零售价, 库存数) VALUES ('oak shelf', 450, 12)"_s);
    c.execute(u"CREATE TABLE 销货单 (单号 int, 客户 char(10), 日期 datetime, 金额 double)"_s);
    c.execute(u"INSERT INTO 销货单 VALUES (1, 'A', #2024-1-5#, 100)"_s);
    c.execute(u"INSERT INTO 销货单 VALUES (2, 'B', #2024-1-20 10:30#, 50)"_s);
    c.execute(u"INSERT INTO 销货单 VALUES (3, 'A', #2024-2-3#, 30)"_s);
    c.execute(u"INSERT INTO 销货单 VALUES (4, 'C', #2024-2-10#, NULL)"_s);
}


struct JetCase
{
    const char* query;
    const char* rows;                    // with the field names first for a crosstab
};

class JetTranslationTest : public DbCaseTest<JetCase>
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (ready())
            CreateShop(conn());
    }
};

TEST_P(JetTranslationTest, GivesTheOldEnginesAnswer)
{
    const JetCase& c = testCase();
    const QString query = QString::fromUtf8(c.query);
    QString rows;
    const QString message =
        errorOf([&] { rows = queryRows(conn(), query, query.startsWith(u"TRANSFORM"_s)); });
    EXPECT_TRUE(message.isEmpty()) << c.query << ": " << message.toStdString();
    EXPECT_EQ(rows, QString::fromUtf8(c.rows)) << c.query;
}

const JetCase kJetCases[] = {
    // aggregates inside an expression make the statement one group
    {"SELECT Round(Avg(零售价), 2) AS 均价 FROM 产品", "516.83"},
    {"SELECT Nz(Sum(金额), 0) FROM 销货单 WHERE 客户='D'", "0"},
    {"SELECT (Sum(零售价) - Sum(库存数)) FROM 产品", "1535.5"},
    {"SELECT IIf(Count(*) > 0, '有', '无') FROM 产品", "有"},
    {"SELECT Max(零售价) + 1 FROM 产品 WHERE 库存数 > 0", "981"},
    // a comparison as a value is -1 or 0; a value as a condition is true unless 0 or Null
    {"SELECT Sum(库存数 > 0) FROM 产品", "-2"},
    {"SELECT 产品名称 FROM 产品 WHERE (库存数 > 0) = True", "Oak Table 120;oak shelf"},
    {"SELECT 零售价 > 200 AS 贵 FROM 产品", "-1;0;-1"},
    {"SELECT 产品编码 FROM 产品 WHERE IsNull(备注)", "1;3"},
    {"SELECT IIf(IsNull(备注), '正常', 备注) FROM 产品", "正常;样品;正常"},
    {"SELECT IIf(库存数, '有', '无') FROM 产品", "有;无;有"},
    {"SELECT 产品编码 FROM 产品 WHERE NOT 库存数", "2"},
    {"SELECT 产品编码 FROM 产品 WHERE 库存数 AND 零售价 BETWEEN 400 AND 500", "3"},
    {"SELECT 'Bx' Like '[a-c]?' AS v, 'Bx' Like 'b%'", "-1|-1"},
    // a text column's Nz is an empty text
    {"SELECT 产品编码 FROM 产品 WHERE Nz(备注) = ''", "1;3"},
    // texts compare without regard to case
    {"SELECT 产品编码 FROM 产品 WHERE 产品名称 = Trim(' OAK TABLE 120 ')", "1"},
    {"SELECT 产品编码 FROM 产品 WHERE 产品名称 = 'oak ' & 'TABLE 120'", "1"},
    {"SELECT 产品编码 FROM 产品 WHERE Left(产品名称, 3) = 'OAK'", "1;3"},
    {"SELECT 产品编码 FROM 产品 WHERE UCase(产品名称) = 'oak shelf'", "3"},
    {"SELECT 产品编码 FROM 产品 WHERE 'oak table 120' IN (SELECT UCase(产品名称) FROM 产品)",
     "1;2;3"},
    // numbers with exponents; dates month first with a time of day
    {"SELECT 1e-300 * 0 + 2, 1.5E+3, .5e1", "2|1500|5"},
    {"SELECT 单号 FROM 销货单 WHERE 日期 = #1/5/2024#", "1"},
    {"SELECT 单号 FROM 销货单 WHERE 日期 = #1/20/2024 10:30:00 AM#", "2"},
    {"SELECT #1/5/2024 10:30 PM#, #2008/1/5 23:59#, #12:15:30 AM#",
     "2024-01-05 22:30:00|2008-01-05 23:59:00|1899-12-30 00:15:30"},
    // TOP n PERCENT (rounded up, ties kept), TOP inside a subquery
    {"SELECT TOP 50 PERCENT 产品编码 FROM 产品 ORDER BY 零售价 DESC", "1;3"},
    {"SELECT TOP 34 PERCENT 产品编码 FROM 产品", "1;2"},
    {"SELECT 产品名称 FROM 产品 WHERE 产品编码 IN (SELECT TOP 1 产品编码 FROM 产品 ORDER BY "
     "零售价)",
     "Pine Chair"},
    // the crosstab: a column per PIVOT value, ascending, or the values IN names
    {"TRANSFORM Sum(金额) SELECT 客户 FROM 销货单 GROUP BY 客户 PIVOT Format(日期, 'yyyy-mm')",
     "客户|2024-01|2024-02;A|100|30;B|50|NULL;C|NULL|NULL"},
    {"TRANSFORM Sum(金额) SELECT 客户 FROM 销货单 WHERE 单号 > 1 GROUP BY 客户 PIVOT "
     "Format(日期, 'yyyy-mm') IN ('2024-02', '2023-12')",
     "客户|2024-02|2023-12;A|30|NULL;B|NULL|NULL;C|NULL|NULL"},
};

INSTANTIATE_TEST_SUITE_P(Engines, JetTranslationTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kJetCases)),
                         JetTranslationTest::name);

// A crosstab's columns follow the rows: its translation is read again each time.
TEST_P(DbTest, CrosstabColumnsFollowTheRows)
{
    CreateShop(conn());
    const QString query =
        u"TRANSFORM Sum(金额) SELECT 客户 FROM 销货单 GROUP BY 客户 PIVOT Year(日期)"_s;
    EXPECT_EQ(queryRows(conn(), query, true), u"客户|2024;A|130;B|50;C|NULL"_s);
    conn().execute(u"INSERT INTO 销货单 VALUES (5, 'B', #2023-12-30#, 7)"_s);
    EXPECT_EQ(queryRows(conn(), query, true), u"客户|2023|2024;A|NULL|130;B|7|50;C|NULL|NULL"_s);
    // An operator's session reads the values itself.
    const std::unique_ptr<db::Connection> reader = conn().openReader({u"销货单"_s});
    EXPECT_EQ(queryRows(*reader, query, true), u"客户|2023|2024;A|NULL|130;B|7|50;C|NULL|NULL"_s);
}

// Completing a crosstab is the statement and the values read alone: on a database without the
// table it reads (whose reading of the values would fail), no statement runs; each value heads a
// column, written as the statement writes it and named as the old engine named it.
TEST_P(DbTest, ACrosstabIsCompletedFromTheValuesGivenWithoutAQuery)
{
    const QString cell = u"Sum(CASE WHEN "_s;
    const QString tail = u" THEN _mv_x.v END)"_s;
    const struct
    {
        const char* what;
        QVariantList values;
        QString columns; // between the head and the tail
        QStringList types;
    } cases[] = {
        {"none", {}, QString(), {QString()}},
        {"a Null and numbers",
         {QVariant(), qint64(3), 2.5},
         u", "_s + cell + u"_mv_x._mv_pv IS NULL"_s + tail + u" AS \"<>\", "_s + cell +
             u"_mv_x._mv_pv = 3"_s + tail + u" AS \"3\", "_s + cell + u"_mv_x._mv_pv = 2.5"_s +
             tail + u" AS \"2.5\""_s,
         {QString(), u"DATETIME"_s, u"DATETIME"_s, u"DATETIME"_s}},
        {"texts that need quoting",
         {u"O'Brien"_s, u"say \"hi\""_s},
         u", "_s + cell + u"_mv_x._mv_pv = 'O''Brien'"_s + tail + u" AS \"O'Brien\", "_s + cell +
             u"_mv_x._mv_pv = 'say \"hi\"'"_s + tail + u" AS \"say \"\"hi\"\"\""_s,
         {QString(), u"DATETIME"_s, u"DATETIME"_s}},
        // a date with the text that heads its column; the groups without one keep "<>"
        {"dates",
         {QVariantList{QVariant(), QVariant()},
          QVariantList{u"2024-01-05 00:00:00"_s, u"2024-1-5"_s},
          QVariantList{u"2024-01-20 10:30:00"_s, u"2024-1-20 10:30:00"_s}},
         u", "_s + cell + u"_mv_x._mv_pv IS NULL"_s + tail + u" AS \"<>\", "_s + cell +
             u"_mv_x._mv_pv = '2024-01-05 00:00:00'"_s + tail + u" AS \"2024-1-5\", "_s + cell +
             u"_mv_x._mv_pv = '2024-01-20 10:30:00'"_s + tail + u" AS \"2024-1-20 10:30:00\""_s,
         {QString(), u"DATETIME"_s, u"DATETIME"_s, u"DATETIME"_s}},
    };
    db::Backend& backend = conn().backend();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::TranslatedStatement st;
        st.kind = db::TranslatedStatement::Kind::Select;
        st.pivotValuesSql = u"SELECT DISTINCT _mv_x.p FROM t AS _mv_x ORDER BY 1"_s;
        st.crosstabParts = {u"SELECT _mv_r.k"_s, u"FROM t AS _mv_x GROUP BY _mv_r.k"_s, cell, tail};
        st.columnTypes = {QString(), u"DATETIME"_s};
        const qint64 statements = backend.statementCount();
        db::CompleteCrosstab(backend, st, c.values);
        EXPECT_EQ(backend.statementCount(), statements);
        EXPECT_EQ(st.sql, u"SELECT _mv_r.k"_s + c.columns + u" FROM t AS _mv_x GROUP BY _mv_r.k"_s);
        EXPECT_EQ(st.columnTypes, c.types);
    }
    // Past the old engine's columns: as many, and as long, as it had.
    db::TranslatedStatement st;
    st.crosstabParts = {u"SELECT k"_s, u"FROM t"_s, cell, tail};
    QVariantList many;
    for (int i = 0; i <= db::kReaderColumns; ++i)
        many << qint64(i);
    EXPECT_EQ(errorOf([&] { db::CompleteCrosstab(backend, st, many); }),
              db::ReaderColumnsRefusal(-1));
    const QString tooLong(db::kReaderHeadingChars + 1, u'x');
    EXPECT_EQ(errorOf([&] { db::CompleteCrosstab(backend, st, {tooLong}); }),
              db::ReaderShapeRefusal({tooLong}));
    EXPECT_EQ(errorOf([&] {
                  db::CompleteCrosstab(backend, st, {QVariantList{u"2024-01-05"_s, tooLong}});
              }),
              db::ReaderShapeRefusal({tooLong}));
}

TEST_P(DbTest, DivisionByZeroFails)
{
    CreateShop(conn());
    EXPECT_TRUE(errorOf([&] {
                    queryRows(conn(), u"SELECT 零售价 / 库存数 FROM 产品"_s);
                }).contains(u"除数为零"_s));
    EXPECT_EQ(queryRows(conn(), u"SELECT 零售价 / 4 FROM 产品 WHERE 库存数 = 0"_s), u"30.125"_s);
}

// What the query tool checks of an operator's statement comes with its one translation.
TEST_P(DbTest, TranslationCarriesTheQueryToolsChecks)
{
    CreateShop(conn());
    struct Check
    {
        QString statement;
        bool password, into, more, crosstab, refused;
    };
    const Check checks[] = {
        {u"SELECT * FROM [用户密码 ]"_s, true, false, false, false, false},
        {u"SELECT '用户密码' AS t FROM 产品"_s, true, false, false, false, false},
        {u"SELECT * INTO 副本 FROM 产品"_s, false, true, false, false, false},
        {u"SELECT 产品编码 FROM 产品 WHERE 产品编码 IN (SELECT 产品编码 FROM 产品);;"_s, false,
         false, false, false, false},
        {u"SELECT 1; DELETE FROM 产品"_s, false, false, true, false, false},
        {u"TRANSFORM Sum(金额) SELECT 客户 FROM 销货单 GROUP BY 客户 PIVOT 单号"_s, false, false,
         false, true, false},
        {u"SELECT CAST(零售价 AS int) FROM 产品"_s, false, false, false, false, true},
    };
    for (const Check& c : checks) {
        const db::TranslatedStatement st =
            db::JetTranslator(conn().backend()).translate(c.statement);
        EXPECT_EQ(st.namesPasswordTable, c.password) << c.statement.toStdString();
        EXPECT_EQ(st.selectsInto, c.into) << c.statement.toStdString();
        EXPECT_EQ(st.holdsMoreThanOneStatement, c.more) << c.statement.toStdString();
        EXPECT_EQ(st.crosstab, c.crosstab) << c.statement.toStdString();
        EXPECT_EQ(!st.refusal.isEmpty(), c.refused) << c.statement.toStdString();
        if (c.crosstab) {
            EXPECT_EQ(st.kind, db::TranslatedStatement::Kind::Select);
        }
    }
}


// An operator's statement the grammar cannot read, which the old engine refused as well, is
// refused with the syntax error and the place where the reading stopped, before any engine
// reads it its own way. Table definitions, the query tool's own checks (a CAST, a second
// statement) and the program's own statements are left as they were.
TEST_P(DbTest, AnOperatorsStatementTheGrammarCannotReadIsRefusedWithThePlace)
{
    CreateShop(conn());
    using Author = db::JetTranslator::Author;
    struct Case
    {
        QString statement;
        Author author;
        QString refusal; // empty: none
    };
    const QString near = u"语句有语法错误。\n错误在“%1”附近。"_s;
    const Case cases[] = {
        {u"SELECT 产品名称, FROM 产品"_s, Author::Operator, near.arg(u"FROM"_s)},
        {u"SELECT 产品名称 FROM 产品 WHERE"_s, Author::Operator, u"语句有语法错误：语句不完整。"_s},
        {u"SELECT 产品名称 FROM 产品 WHERE 库存数 > 1 LIMIT 2"_s, Author::Operator,
         near.arg(u"LIMIT"_s)},
        {u"SELECT 产品名称 'a''b' FROM 产品"_s, Author::Operator, near.arg(u"'a''b'"_s)},
        {u"SELECT 产品名称 FROM 产品 WHERE 产品名称 IN (#2024-1-5# #2024-1-6#)"_s, Author::Operator,
         near.arg(u"#2024-1-6#"_s)},
        {u"UPDATE 产品 SET 库存数 = 1 RETURNING [产品名称]"_s, Author::Operator,
         near.arg(u"RETURNING"_s)},
        {u"DELETE FROM 产品 WHERE 库存数 > 1 库存数"_s, Author::Operator, near.arg(u"库存数"_s)},
        // rows of values one after another: the program's own statements only
        {u"INSERT INTO 产品 (产品名称) VALUES ('a'), ('b')"_s, Author::Operator, near.arg(u","_s)},
        {u"INSERT INTO 产品 (产品名称) VALUES ('a'), ('b')"_s, Author::Program, QString()},
        // left as they were
        {u"SELECT 产品名称, FROM 产品"_s, Author::Program, QString()},
        {u"CREATE TABLE 新表 (a int)"_s, Author::Operator, QString()},
        {u"SELECT CAST(零售价 AS int) FROM 产品"_s, Author::Operator,
         u"语句有语法错误。\nCAST 不是查询语句的函数：请用 CInt、CLng、CDbl、CStr 或 CDate 转换类型。"_s},
        {u"SELECT 1 FROM 产品; DELETE FROM 产品"_s, Author::Operator, QString()},
        {u"SELECT 产品名称 FROM 产品 WHERE 库存数 > -2 ^ 2"_s, Author::Operator, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const db::TranslatedStatement st =
            db::JetTranslator(conn().backend()).translate(c.statement, false, c.author);
        EXPECT_EQ(st.refusal, c.refusal);
    }
}


} // namespace
