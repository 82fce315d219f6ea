#include "PostingFixture.h"
#include "QueryToolOutcome.h"
#include "ScopedReaderLimit.h"
#include "queries/rules/QueryTool.h"

#include "core/Rights.h"
#include "platform/db/Backend.h"
#include "platform/db/SqliteReaderStore.h"
#include "posting/Report.h"

using namespace Qt::StringLiterals;

namespace {

// A statement's failure in its one form: lead, the engine's text (unless told in the lead's own
// words), the statement as written.
void ExpectFailureForm(const QString& message, const QString& lead, const QString& statement)
{
    const QStringList lines = message.split(u'\n');
    ASSERT_TRUE(lines.size() == 2 || lines.size() == 3) << message.toStdString();
    EXPECT_EQ(lines[0], lead) << message.toStdString();
    if (lines.size() == 3) {
        EXPECT_TRUE(lines[1].startsWith(u"数据库错误："_s) && lines[1].size() > 6 &&
                    lines[1] != u"数据库错误："_s + lead)
            << message.toStdString();
    }
    EXPECT_EQ(lines.back(), u"语句："_s + statement);
}

class QueryToolMessagesTest : public PostingFixture
{
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        for (int i = 1; i <= 51; ++i)
            conn().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
        m_clerk = m_context;
        m_clerk.rights = kClerkRights;
        m_administrator = m_context;
        m_administrator.rights = RIGHTS_ADMIN;
    }

    CPostingContext m_clerk;
    CPostingContext m_administrator;
};

// The failures an operator meets most are told in words of his own, the engine's text below, and
// the statement as he wrote it (not as it was translated), on either engine, in his session and
// the administrator's, whether the rows are read at once or in portions.
TEST_P(QueryToolMessagesTest, AFailedStatementIsToldInTheOperatorsWords)
{
    struct Case
    {
        QString statement;
        QString lead;
    };
    const Case cases[] = {
        {u"SELECT * FROM 产口表"_s, u"表“产口表”不存在。"_s},
        {u"SELECT 产品名 FROM 产品"_s, u"字段“产品名”不存在。"_s},
        {u"SELECT 5 \\ 0 AS x FROM 产品"_s, u"除数为零。"_s},
        {u"SELECT CLng(1E20) AS x FROM 产品"_s, u"数值超出范围。"_s},
    };
    for (const CPostingContext* who : {&m_clerk, &m_administrator}) {
        for (const int portionRows : {0, 20}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.statement.toStdString() + " rights " + std::to_string(who->rights) +
                             " portion " + std::to_string(portionRows));
                ExpectFailureForm(StatementOutcome(*who, c.statement, portionRows), c.lead,
                                  c.statement);
            }
        }
    }
}

// A grouped statement showing a column outside its groups is refused before it runs, naming
// the column as written; a crosstab whose column values cannot be read names the statement as
// he wrote it. Either way on both engines, read at once or in portions.
TEST_P(QueryToolMessagesTest, GroupsAndCrosstabsFailInTheOperatorsWords)
{
    const QString ungrouped = u"SELECT 产品名称, Count(*) AS n FROM 产品"_s;
    const QString crosstab =
        u"TRANSFORM Count(*) SELECT 产品名称 FROM 产品 GROUP BY 产品名称 PIVOT 5 \\ 0"_s;
    for (const int portionRows : {0, 20}) {
        SCOPED_TRACE(portionRows);
        EXPECT_EQ(StatementOutcome(m_clerk, ungrouped, portionRows),
                  u"查询中不包含作为聚合函数一部分的指定表达式“产品名称”。\n语句："_s + ungrouped);
        const QString message = StatementOutcome(m_clerk, crosstab, portionRows);
        EXPECT_TRUE(message.startsWith(u"除数为零。\n"_s)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(u"\n语句："_s + crosstab)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"_mv_"_s)) << message.toStdString();
    }
}

// A function neither engine knows is named as the engine was sent it.
TEST_P(QueryToolMessagesTest, AnUnknownFunctionIsNamed)
{
    const QString statement = u"SELECT Frobnicate(产品名称) AS x FROM 产品"_s;
    const QString message = StatementOutcome(m_administrator, statement, 0);
    ExpectFailureForm(message, message.section(u'\n', 0, 0), statement);
    EXPECT_EQ(message.section(u'\n', 0, 0).toLower(), u"函数“frobnicate”不存在。"_s)
        << message.toStdString();
}

// What the operator wrote is named in Chinese, as he spelled it, never a name of the translation's
// own, with the statement as he wrote it; the engine's text is only the line below.
TEST_P(QueryToolMessagesTest, WhatHeWroteIsNamedInChinese)
{
    struct Case
    {
        QString statement;
        QString lead; // the first line
    };
    const Case cases[] = {
        // a function given an argument too many, or of a type it does not take
        {u"SELECT InStr(1, 产品名称, 'a', 0, 9) AS x FROM 产品"_s,
         u"函数“InStr”的参数个数或类型不对。"_s},
        {u"SELECT Left(产品名称) AS x FROM 产品"_s, u"函数“Left”的参数个数或类型不对。"_s},
        // a statement that ends too early, before the clause the translation adds
        {u"SELECT 产品名称 FROM 产品 WHERE"_s, u"语句有语法错误：语句不完整。"_s},
        // a statement the old grammar cannot read is refused before any engine reads it
        {u"SELECT 产品名称, FROM 产品"_s, u"语句有语法错误。"_s},
        // the program's own functions say it in Chinese
        {u"SELECT 产品名称 + 12 AS x FROM 产品"_s, u"CDbl：“产品1”不是数字。"_s},
        // a text compared with a number
        {u"SELECT 产品名称 FROM 产品 WHERE 产品名称 > 库存数"_s,
         u"标准表达式中数据类型不匹配：文本不能与数字比较。"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const QString message = StatementOutcome(m_clerk, c.statement, 0);
        EXPECT_EQ(message.section(u'\n', 0, 0), c.lead) << message.toStdString();
        EXPECT_TRUE(message.endsWith(u"\n语句："_s + c.statement)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"mv_"_s) || message.contains(u"mervanta"_s))
            << message.toStdString();
    }
    // A date written wrong: the translation's own text, with the statement too.
    const QString date = u"SELECT #2024-2-30# AS d FROM 产品"_s;
    EXPECT_EQ(StatementOutcome(m_clerk, date, 0), u"无法识别的日期：#2024-2-30#\n语句："_s + date);
}

// A statement past one of the old engine's bounds is refused before it is translated or run,
// with the bound named and the statement as he wrote it.
TEST_P(QueryToolMessagesTest, AStatementPastTheOldEnginesBoundsIsRefused)
{
    QString nested = u"SELECT 产品名称 FROM 产品"_s;
    for (int i = 0; i < 51; ++i)
        nested = u"SELECT 产品名称 FROM 产品 WHERE 产品名称 IN ("_s + nested + u')';
    QStringList parts, conditions;
    for (int i = 0; i < 33; ++i)
        parts << u"SELECT 产品名称 FROM 产品"_s;
    for (int i = 0; i < 101; ++i)
        conditions << u"库存数 > -1"_s;
    const QString longText =
        u"SELECT 产品名称 FROM 产品 WHERE 产品名称 <> '"_s + QString(64000, u'x') + u"'"_s;
    const struct
    {
        QString statement;
        QString lead;
    } cases[] = {
        {nested, u"子查询嵌套太深：最多嵌套 50 层。"_s},
        {parts.join(u" UNION "_s), u"查询用到的表太多：一个查询最多用 32 个表。"_s},
        {u"SELECT 产品名称 FROM 产品 WHERE "_s + conditions.join(u" AND "_s),
         u"条件中的 AND 太多：一个 WHERE 或 HAVING 子句最多 99 个 AND。"_s},
        {longText, u"查询语句太长：一条语句最多 64000 个字符，这条有 "_s +
                       QString::number(longText.size()) + u" 个。"_s},
    };
    for (const CPostingContext* who : {&m_clerk, &m_administrator}) {
        for (const auto& c : cases) {
            const QString message = StatementOutcome(*who, c.statement, 0);
            EXPECT_EQ(message.section(u'\n', 0, 0), c.lead) << message.left(300).toStdString();
            EXPECT_TRUE(message.endsWith(u"\n语句："_s + c.statement))
                << message.left(300).toStdString();
        }
    }
}

// A value of megabytes that an engine quotes in its text is told in a few hundred characters.
TEST_P(QueryToolMessagesTest, AValueIsQuotedInAFewHundredCharacters)
{
    const QString statement = u"SELECT CDate(String(900000, 产品名称)) AS d FROM 产品"_s;
    const QString message = StatementOutcome(m_clerk, statement, 0);
    ASSERT_FALSE(message.isEmpty());
    EXPECT_LT(message.size(), 1000) << message.left(400).toStdString();
    EXPECT_TRUE(message.endsWith(u"\n语句："_s + statement)) << message.left(400).toStdString();
}

// Where a failure of a later portion comes while the rows are walked, it too names the statement
// as the operator wrote it.
TEST_P(QueryToolMessagesTest, ALaterPortionsFailureNamesTheStatementAsWritten)
{
    conn().execute(u"UPDATE 产品 SET 库存数 = 1"_s);
    conn().execute(u"UPDATE 产品 SET 库存数 = 0 WHERE 产品名称 = '产品40'"_s);
    const QString statement = u"SELECT 产品名称, 10 \\ 库存数 AS x FROM 产品 ORDER BY 产品编码"_s;
    for (const CPostingContext* who : {&m_clerk, &m_administrator}) {
        SCOPED_TRACE(who->rights);
        ExpectFailureForm(StatementOutcome(*who, statement, 10), u"除数为零。"_s, statement);
    }
}

// A statement the local file stopped at the bound of its memory or of its temporary files is told
// in the bound's line and the statement as the operator wrote it: not the engine's "out of
// memory" or "disk is full" (the machine is not short of either), nor the statement as it was
// translated; read at once or in portions.
TEST_P(QueryToolMessagesTest, AStatementStoppedAtTheLocalFilesBoundIsToldInItsLine)
{
    if (GetParam() == Engine::Postgres)
        GTEST_SKIP() << "the local file's bounds";
    constexpr qint64 kMb = 1024 * 1024;
    const ScopedReaderBounds bounds(64 * kMb, 32 * kMb);
    const ScopedReaderLimit limit(600000); // the limit is not what ends them
    QStringList columns;
    for (int i = 1; i <= 10; ++i)
        columns << u"String(9000000, 'x') AS c%1"_s.arg(i);
    const struct
    {
        QString statement;
        QString lead;
    } cases[] = {
        {u"SELECT "_s + columns.join(u", "_s) + u" FROM 产品 WHERE 产品编码 = 1"_s,
         db::ReaderMemoryFullText(64 * kMb)},
        {u"SELECT a.产品编码 FROM 产品 AS a, 产品 AS b ORDER BY String(100000, 'x') & "
         u"a.产品编码 & b.产品编码"_s,
         db::ReaderTemporaryFullText(32 * kMb)},
    };
    for (const auto& c : cases) {
        for (const int portionRows : {0, 10}) {
            SCOPED_TRACE(c.lead.toStdString() + " " + std::to_string(portionRows));
            const QString message = StatementOutcome(m_clerk, c.statement, portionRows);
            EXPECT_EQ(message, c.lead + u"\n语句："_s + c.statement)
                << message.left(300).toStdString();
        }
    }
}

// The description of the engine's own words, without the program: the mapping both engines use.
TEST(StatementFailureTextTest, BothEnginesWordsMapToOneText)
{
    struct Case
    {
        QString engineText;
        QByteArray state;
        QString lead;
    };
    const Case cases[] = {
        {u"no such table: 产口表"_s, {}, u"表“产口表”不存在。"_s},
        {u"relation \"产口表\" does not exist"_s, "42P01", u"表“产口表”不存在。"_s},
        {u"no such column: 产品名"_s, {}, u"字段“产品名”不存在。"_s},
        {u"column \"产品名\" does not exist"_s, "42703", u"字段“产品名”不存在。"_s},
        {u"column p.产品名 does not exist"_s, "42703", u"字段“p.产品名”不存在。"_s},
        {u"column 产品视图._rowkey does not exist"_s, "42703", QString()},
        {u"no such column: 产品视图.rowid"_s, {}, QString()},
        {u"no such function: frobnicate"_s, {}, u"函数“frobnicate”不存在。"_s},
        {u"function mervanta.frobnicate(text) does not exist"_s, "42883",
         u"函数“frobnicate”不存在。"_s},
        {u"operator does not exist: text + integer"_s, "42883", QString()},
        {u"near \"FROM\": syntax error"_s, {}, u"语句有语法错误。"_s},
        {u"incomplete input"_s, {}, u"语句有语法错误。"_s},
        {u"syntax error at or near \"FROM\""_s, "42601", u"语句有语法错误。"_s},
        {u"there is no parameter $1"_s, "42P02", u"语句有语法错误。"_s},
        {u"division by zero"_s, {}, u"除数为零。"_s},
        {u"division by zero"_s, "22012", u"除数为零。"_s},
        {u"除数为零。"_s, {}, u"除数为零。"_s},
        {u"数值超出整数范围。"_s, {}, u"数值超出范围。"_s},
        {u"integer overflow"_s, {}, u"数值超出范围。"_s},
        {u"bigint out of range"_s, "22003", u"数值超出范围。"_s},
        {u"database is locked"_s, {}, QString()},
        {u"permission denied for table 旧表"_s, "42501", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::StatementFailureText(c.engineText, c.state), c.lead)
            << c.engineText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryToolMessagesTest, allEngines(), EngineParamName());

} // namespace
