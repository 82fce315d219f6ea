#include "PostingFixture.h"
#include "ProgramWords.h"
#include "QueryToolOutcome.h"
#include "queries/rules/QueryTool.h"

#include "posting/Report.h"

using namespace Qt::StringLiterals;

namespace {

class QueryToolFailureWordsTest : public PostingFixture
{
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"INSERT INTO 客户 (客户名, 客户类别) VALUES ('张三家具', 'A')"_s);
        conn().execute(u"INSERT INTO 客户 (客户名, 客户类别) VALUES ('李四', 'B')"_s);
        const QString sale = u"INSERT INTO 销货单 (销货日期, 应收金额, 已收金额, 客户名, 备注) "
                             u"VALUES (?, ?, ?, ?, ?)"_s;
        conn().execute(sale,
                       {QDateTime(QDate(2024, 1, 5), QTime(0, 0)), 100, 0, u"张三家具"_s, u"x"_s});
        conn().execute(sale,
                       {QDateTime(QDate(2024, 2, 5), QTime(0, 0)), 200, 50, u"李四"_s, u"12"_s});
        m_clerk = m_context;
        m_clerk.rights = kClerkRights;
    }

    CPostingContext m_clerk;
};

// Whatever the engine objects to is told first in Chinese, naming what the operator wrote as he
// spelled it; no line names a word of the translation's making (its functions, conversions,
// collations, the engines' type names); the statement line is his statement, also for a
// crosstab whose columns are read by a statement of the translation's own. In his session, read
// at once or in portions.
TEST_P(QueryToolFailureWordsTest, EveryFailureIsToldInHisWords)
{
    const struct
    {
        QString statement;
        QString lead;
    } cases[] = {
        {u"SELECT 客户名 FROM 客户 AS c INNER JOIN 销货单 AS h ON c.客户名 = h.客户名"_s,
         u"字段“客户名”可能引用了查询中多个表中的字段。"_s},
        {u"SELECT 销货日期 - 客户名 AS x FROM 客户, 销货单"_s,
         u"字段“客户名”可能引用了查询中多个表中的字段。"_s},
        {u"SELECT 客户电话 FROM 客户"_s, u"字段“客户电话”不存在。"_s},
        {u"SELECT * FROM 客户 WHERE 客户名 IN (SELECT 客户号 FROM 销货单)"_s,
         u"字段“客户号”不存在。"_s},
        {u"SELECT * FROM 顾客"_s, u"表“顾客”不存在。"_s},
        {u"SELECT 应收金额 / 已收金额 AS x FROM 销货单"_s, u"除数为零。"_s},
        {u"SELECT CInt(100000) AS x FROM 客户"_s, u"数值超出范围。"_s},
        {u"SELECT #2024-1-1# + 'abc' AS x FROM 客户"_s, u"标准表达式中数据类型不匹配。"_s},
        {u"SELECT Mid(客户名) AS x FROM 客户"_s, u"函数“Mid”的参数个数或类型不对。"_s},
        {u"SELECT replace(客户名) AS x FROM 客户"_s, u"函数“replace”的参数个数或类型不对。"_s},
        {u"SELECT IIf(客户名 = 'a') AS x FROM 客户"_s, u"函数“IIf”的参数个数或类型不对。"_s},
        {u"SELECT Frob(客户名) AS x FROM 客户"_s, u"函数“Frob”不存在。"_s},
        {u"SELECT Sum(Sum(应收金额)) AS n FROM 销货单"_s,
         u"合计函数用错了地方：合计函数不能嵌套，也不能用在 WHERE 或 GROUP BY 子句中。"_s},
        {u"SELECT 客户名 FROM 客户 UNION SELECT 客户名, 备注 FROM 销货单"_s,
         u"UNION 各查询选出的字段个数不同。"_s},
        {u"SELECT * FROM 客户 WHERE 客户名 IN (SELECT 客户名, 备注 FROM 销货单)"_s,
         u"子查询只能选出一个字段。"_s},
        {u"SELECT 客户名 FROM 客户 ORDER BY 3"_s,
         u"ORDER BY 子句中的列号超出了查询选出的字段个数。"_s},
        {u"SELECT 客户名 FROM 客户; SELECT 1"_s, u"一次只能执行一条语句。"_s},
        // a subquery taken as a value that gives more than one row
        {u"SELECT 客户名 FROM 客户 WHERE 客户名 = (SELECT 客户名 FROM 销货单)"_s,
         u"子查询最多只能返回一条记录。"_s},
        {u"SELECT 客户名, (SELECT 应收金额 FROM 销货单) AS x FROM 客户"_s,
         u"子查询最多只能返回一条记录。"_s},
        // a name that is no column, as the old engine's parameter
        {u"SELECT 客户名 FROM 客户 WHERE 客户类别 = [请输入类别]"_s, u"字段“请输入类别”不存在。"_s},
        // "*" beside groups
        {u"SELECT * FROM 客户 GROUP BY 客户名"_s,
         u"用 * 选出的字段不能分组：请在 SELECT 中列出 GROUP BY 的字段和合计函数。"_s},
        // a crosstab whose column headings cannot be read
        {u"TRANSFORM Sum(应收金额) SELECT 客户名 FROM 销货单 GROUP BY 客户名 PIVOT Left(备注)"_s,
         u"函数“Left”的参数个数或类型不对。"_s},
        {u"TRANSFORM Sum(应收金额) SELECT 客户名 FROM 销货单 GROUP BY 客户名 PIVOT 备注 & 备忘"_s,
         u"字段“备忘”不存在。"_s},
        {u"TRANSFORM Sum(应收金额) SELECT 客户名 FROM 销货单 GROUP BY 客户名 PIVOT 1 \\ 0"_s,
         u"除数为零。"_s},
    };
    for (const int portionRows : {0, 20}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.statement.toStdString() + " portion " + std::to_string(portionRows));
            const QString told = StatementOutcome(m_clerk, c.statement, portionRows);
            const QStringList lines = told.split(u'\n');
            EXPECT_EQ(lines.first(), c.lead) << told.toStdString();
            EXPECT_EQ(lines.last(), u"语句："_s + c.statement) << told.toStdString();
            EXPECT_LE(lines.size(), 3) << told.toStdString();
            for (const QString& line : lines)
                EXPECT_EQ(ProgramWordIn(line, c.statement), QString()) << told.toStdString();
        }
    }
}

// The administrator's statements that change data or the tables are told in his words too.
TEST_P(QueryToolFailureWordsTest, AChangeTheEngineRefusesIsToldInHisWords)
{
    const struct
    {
        QString statement;
        QString lead;
    } cases[] = {
        {u"UPDATE 销货单 SET 收款人 = 1"_s, u"字段“收款人”不存在。"_s},
        {u"DELETE FROM 顾客"_s, u"表“顾客”不存在。"_s},
        {u"INSERT INTO 客户 (客户名) VALUES ('a', 'b')"_s,
         u"INSERT 语句中值的个数与字段的个数不同。"_s},
        {u"INSERT INTO 客户 (客户名) SELECT 客户名, 客户类别 FROM 客户"_s,
         u"INSERT 语句中值的个数与字段的个数不同。"_s},
        {u"CREATE TABLE 客户 (a int)"_s, u"表“客户”已经存在。"_s},
        {u"ALTER TABLE 客户 ADD COLUMN 客户名 char(10)"_s, u"字段“客户名”已经存在。"_s},
        {u"UPDATE 销货单 SET 应收金额 = 1 / 0"_s, u"除数为零。"_s},
        // a table under a name of either engine's own
        {u"SELECT 客户名 INTO sqlite_master FROM 客户"_s,
         u"表名“sqlite_master”是数据库保留给自己的名字，不能用来建表。"_s},
        {u"SELECT 客户名 INTO pg_class FROM 客户"_s,
         u"表名“pg_class”是数据库保留给自己的名字，不能用来建表。"_s},
        {u"TRANSFORM Sum(应收金额) SELECT 客户名 INTO pg_class FROM 销货单 GROUP BY 客户名 "
         u"PIVOT 备注"_s,
         u"表名“pg_class”是数据库保留给自己的名字，不能用来建表。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const QString told = StatementOutcome(m_context, c.statement, 0);
        const QStringList lines = told.split(u'\n');
        EXPECT_EQ(lines.first(), c.lead) << told.toStdString();
        EXPECT_EQ(lines.last(), u"语句："_s + c.statement) << told.toStdString();
        for (const QString& line : lines)
            EXPECT_EQ(ProgramWordIn(line, c.statement), QString()) << told.toStdString();
    }
    // Nothing of them was stored.
    EXPECT_EQ(countOf(conn(), u"客户"_s), 2);
    EXPECT_EQ(countOf(conn(), u"销货单"_s, u"应收金额 = 1"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryToolFailureWordsTest, allEngines(), EngineParamName());

} // namespace
