#include "ProgramWords.h"

#include "platform/db/Backend.h"
#include "platform/db/jet/JetFailure.h"
#include "platform/db/jet/JetFunctionTable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What the engines said of the translated statement, as their backends tell it, retold for the
// statement the operator wrote: the first line, the engine's line (empty when it is left out),
// and his statement last.
TEST(JetFailureTest, TheEnginesWordsAreRetoldInTheOperatorsTerms)
{
    const struct
    {
        QString statement;
        QString engineText;
        QByteArray state; // the server's; empty for the local file
        QString lead;
        QString engineLine;
    } cases[] = {
        // a type's name is no operator
        {u"SELECT 销货日期 * 1 AS x FROM 销货单"_s,
         u"operator does not exist: timestamp without time zone * integer"_s, "42883",
         u"运算符“*”不能用于日期/时间和数字。"_s, u"operator does not exist: 日期/时间 * 数字"_s},
        {u"SELECT -客户名 AS x FROM 客户"_s, u"operator does not exist: - citext"_s, "42883",
         u"运算符“-”不能用于文本。"_s, u"operator does not exist: - 文本"_s},
        {u"SELECT 客户名 & 图片 AS x FROM 产品"_s, u"operator does not exist: citext || bytea"_s,
         "42883", u"运算符“&”不能用于文本和二进制。"_s,
         u"operator does not exist: 文本 || 二进制"_s},
        // an operator the translation wrote (a truth value's test) is not his
        {u"SELECT NOT 客户名 AS x FROM 客户"_s, u"operator does not exist: citext <> integer"_s,
         "42883", u"标准表达式中数据类型不匹配。"_s, u"operator does not exist: 文本 <> 数字"_s},
        // his operator, written as the program's function
        {u"SELECT 1 - 客户名 AS x FROM 客户"_s,
         u"function mervanta.mv_minus(integer, citext) does not exist"_s, "42883",
         u"运算符“-”不能用于数字和文本。"_s, u"function “-”(数字, 文本) does not exist"_s},
        // his function, in his letters, whatever the program calls it
        {u"SELECT Left(备注) AS x FROM 销货单"_s,
         u"function mervanta.\"left\"(citext) does not exist"_s, "42883",
         u"函数“Left”的参数个数或类型不对。"_s, u"function \"left\"(文本) does not exist"_s},
        {u"SELECT Replace(客户名) AS x FROM 客户"_s,
         u"function mervanta.mv_replace(citext) does not exist"_s, "42883",
         u"函数“Replace”的参数个数或类型不对。"_s, u"function Replace(文本) does not exist"_s},
        {u"SELECT Mid(客户名) AS x FROM 客户"_s,
         u"wrong number of arguments to function mid()"_s,
         {},
         u"函数“Mid”的参数个数或类型不对。"_s,
         u"wrong number of arguments to function mid()"_s},
        {u"SELECT Sum(Sum(Null)) AS x FROM 客户"_s, u"function sum(unknown) is not unique"_s,
         "42725", u"函数“Sum”的参数个数或类型不对。"_s, u"function sum(unknown) is not unique"_s},
        // a conversion the translation wrote, not he: told as the values' types
        {u"SELECT 客户名 FROM 客户 UNION SELECT 图片 FROM 产品"_s,
         u"function mervanta.cstr(bytea) does not exist"_s, "42883",
         u"UNION 各查询同一列的值的类型不相容。"_s, u"function cstr(二进制) does not exist"_s},
        {u"SELECT IIf(应收金额 > 1, 图片, 客户名) AS x FROM 销货单"_s,
         u"function mervanta.cstr(bytea) does not exist"_s, "42883",
         u"标准表达式中数据类型不匹配。"_s, u"function cstr(二进制) does not exist"_s},
        {u"SELECT IIf(应收金额 > 1, 图片, 客户名) AS x FROM 销货单"_s,
         u"CASE types citext and bytea cannot be matched"_s, "42804",
         u"标准表达式中数据类型不匹配。"_s, u"CASE types 文本 and 二进制 cannot be matched"_s},
        {u"SELECT Mid(客户名, 'a') AS x FROM 客户"_s,
         u"invalid input syntax for type double precision: \"a\""_s, "22P02",
         u"标准表达式中数据类型不匹配：“a”不能作为数字。"_s,
         u"invalid input syntax for type 数字: \"a\""_s},
        // the columns: ambiguous, not grouped (the hidden key of * is not his)
        {u"SELECT 客户名 FROM 客户 AS c INNER JOIN 销货单 AS h ON c.客户名 = h.客户名"_s,
         u"column reference \"客户名\" is ambiguous"_s, "42702",
         u"字段“客户名”可能引用了查询中多个表中的字段。"_s,
         u"column reference \"客户名\" is ambiguous"_s},
        {u"SELECT 客户名, Sum(应收金额) AS s FROM 销货单"_s,
         u"column \"销货单.客户名\" must appear in the GROUP BY clause or be used in an aggregate "
         u"function"_s,
         "42803", u"字段“客户名”既不在 GROUP BY 子句中，也不在合计函数中。"_s,
         u"column \"销货单.客户名\" must appear in the GROUP BY clause or be used in an "
         u"aggregate function"_s},
        {u"SELECT * FROM 客户 GROUP BY 客户名"_s,
         u"column \"客户._rowkey\" must appear in the GROUP BY clause or be used in an aggregate "
         u"function"_s,
         "42803", u"用 * 选出的字段不能分组：请在 SELECT 中列出 GROUP BY 的字段和合计函数。"_s,
         QString()},
        // a view or a table not the program's has no hidden key to read it by
        {u"SELECT * FROM 产品视图"_s, u"column 产品视图._rowkey does not exist"_s, "42703",
         u"只能查询程序的数据表，不能读取 产品视图。"_s, QString()},
        {u"SELECT * FROM 产品视图"_s,
         u"no such column: 产品视图.rowid"_s,
         {},
         u"只能查询程序的数据表，不能读取 产品视图。"_s,
         QString()},
        // a key stored twice: the column where the engine names it, never the key's own name
        {u"UPDATE 客户 SET 客户编码 = 1"_s,
         u"UNIQUE constraint failed: 客户.客户编码"_s,
         {},
         u"字段“客户编码”的值重复：表中已有这个值的记录。"_s,
         u"UNIQUE constraint failed: 客户.客户编码"_s},
        {u"UPDATE 客户 SET 客户编码 = 1"_s,
         u"duplicate key value violates unique constraint \"客户_pkey\""_s, "23505",
         u"值重复：表中已有这个值的记录。"_s, QString()},
        {u"UPDATE 销货单 SET 销货日期 = 客户名"_s,
         u"column \"销货日期\" is of type timestamp(0) without time zone but expression is of "
         u"type citext"_s,
         "42804", u"字段“销货日期”的类型是日期/时间，不能存入文本。"_s,
         u"column \"销货日期\" is of type 日期/时间 but expression is of type 文本"_s},
        // a name in his letters, whatever letters the engine gives it
        {u"SELECT Remark FROM 客户"_s,
         u"no such column: remark"_s,
         {},
         u"字段“Remark”不存在。"_s,
         u"no such column: remark"_s},
        {u"SELECT * FROM Customers"_s, u"relation \"customers\" does not exist"_s, "42P01",
         u"表“Customers”不存在。"_s, u"relation \"customers\" does not exist"_s},
        // numbers past their type's range: the type named as the dialect names it
        {u"SELECT CLng(应收金额 * 1E20) AS x FROM 销货单"_s, u"integer out of range"_s, "22003",
         u"数值超出范围。"_s, u"数字 out of range"_s},
        // a statement the translation finished with words of its own
        {u"SELECT 客户名 FROM 客户 WHERE"_s, u"syntax error at or near \"COLLATE\""_s, "42601",
         u"语句有语法错误：语句不完整。"_s, QString()},
        {u"SELECT TOP 'a' 客户名 FROM 客户"_s,
         u"near \"\"客户名\"\": syntax error"_s,
         {},
         u"语句有语法错误。"_s,
         u"near \"客户名\": syntax error"_s},
        // the local file's bounds and names of its own
        {u"SELECT Sum(应收金额) + Sum(应收金额) AS x FROM 销货单"_s,
         u"more than 2000 aggregate terms"_s,
         {},
         u"查询太复杂：一条语句最多有 2000 个合计函数。"_s,
         u"more than 2000 aggregate terms"_s},
        {u"CREATE TABLE sqlite_x (a int)"_s,
         u"object name reserved for internal use: sqlite_x"_s,
         {},
         u"表名“sqlite_x”是数据库保留给自己的名字，不能用来建表。"_s,
         u"object name reserved for internal use: sqlite_x"_s},
        // a column that is called as a type is his
        {u"SELECT text FROM 备忘 WHERE text > 1"_s, u"operator does not exist: text > integer"_s,
         "42883", u"运算符“>”不能用于文本和数字。"_s, u"operator does not exist: text > 数字"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString() + " / " + c.engineText.toStdString());
        const db::DbError sent(db::StatementFailureText(c.engineText, c.state), c.engineText,
                               u"SELECT mervanta.mv_text(CAST(x AS text)) COLLATE NOCASE"_s);
        const db::DbError told = db::OperatorStatementFailure(sent, c.statement);
        EXPECT_EQ(told.lead(), c.lead);
        EXPECT_EQ(told.engineText(), c.engineLine);
        EXPECT_EQ(told.statement(), c.statement);
        for (const QString& line : told.description().split(u'\n'))
            EXPECT_EQ(ProgramWordIn(line, c.statement), QString()) << line.toStdString();
    }
}

// A call the engine takes with other arguments is told as his call of a function that exists
// for every function of the dialect's table (the engines name it in small letters, he in his),
// and for the program's own that he may call as well; any other name is a function that does
// not exist.
TEST(JetFailureTest, EveryFunctionOfTheDialectIsKnownByItsName)
{
    const auto leadOf = [](const QString& called) {
        const QString statement = u"SELECT "_s + called + u"(客户名, 1, 2, 3, 4) AS x FROM 客户"_s;
        const QString engine =
            u"wrong number of arguments to function "_s + called.toLower() + u"()"_s;
        return db::OperatorStatementFailure(
                   db::DbError(db::StatementFailureText(engine), engine, QString()), statement)
            .lead();
    };
    for (const db::JetFunction* f : db::JetFunctionTable::functions()) {
        const QString name = QString::fromUtf16(f->name);
        for (const QString& called : {name, name.toUpper()})
            EXPECT_EQ(leadOf(called), u"函数“"_s + called + u"”的参数个数或类型不对。"_s);
    }
    EXPECT_EQ(leadOf(u"Power"_s), u"函数“Power”的参数个数或类型不对。"_s);
    EXPECT_EQ(leadOf(u"Frob"_s), u"函数“Frob”不存在。"_s);
}

// A refusal a check made before the engine ran the translated statement names the statement he
// wrote, never the translated one it may have quoted.
TEST(JetFailureTest, ARefusalNamesHisStatementOnly)
{
    const QString statement = u"SELECT * FROM 客户"_s;
    const QString translated = u"SELECT * FROM \"客户\" ORDER BY \"_rowkey\" COLLATE NOCASE"_s;
    const db::DbError refusals[] = {
        db::DbError(u"一次只能执行一条语句。"_s, QString(), translated),
        db::DbError(u"只能查询程序的数据表。\n语句："_s + translated),
        db::DbError(u"只有 SELECT 语句才能打开记录集：\n"_s + statement),
    };
    for (const db::DbError& refusal : refusals) {
        const db::DbError told = db::OperatorStatementFailure(refusal, statement);
        EXPECT_FALSE(told.description().contains(translated)) << told.description().toStdString();
        EXPECT_TRUE(told.description().endsWith(u"\n语句："_s + statement))
            << told.description().toStdString();
        EXPECT_EQ(told.description().count(u"语句："_s), 1) << told.description().toStdString();
    }
}

} // namespace
