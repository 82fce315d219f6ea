#include "JetOperatorRun.h"
#include "JetShop.h"

#include <QRegularExpression>

// What an operator is told of his statement's failure on either engine: every line in Chinese
// (the engines' English texts he can meet told in his words, no English word but those of his
// statement), and after "语句：" his own statement, never the one the engine was sent. A statement
// the program reads through a recordset names it as written too, never its translation nor the
// reading of a later portion.
namespace {

struct TextCase
{
    const char* statement;
    const char* told; // a part of what he is told
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.statement;
}

const TextCase kCases[] = {
    {"SELECT NoSuchFunction(1) AS x FROM 产品", "NoSuchFunction"},
    {"SELECT (SELECT 产品代号 FROM 产品) AS x FROM 客户", "子查询最多只能返回一条记录"},
    {"SELECT 产品代号 FROM 产品 WHERE 库存数 / 0 > 1 AND 库存数 \\ 0 = 1", "除数为零"},
    {"SELECT 库存数 \\ 0 AS x FROM 产品", "除数为零"},
    {"SELECT 12 Mod 库存数 AS x FROM 产品 WHERE 产品编码 = 2", "除数为零"},
    {"SELECT 零售价 / 库存数 AS x FROM 产品 WHERE 产品编码 = 2", "除数为零"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品代号 = (SELECT 产品代号 FROM 产品)",
     "子查询最多只能返回一条记录"},
    {"SELECT 2 ^ 5000 AS x FROM 产品", "数值超出范围"},
    {"SELECT CInt(100000) AS x FROM 产品", "数值超出范围"},
    {"SELECT Sqr(-1) AS x FROM 产品", nullptr},
    {"SELECT Log(0) AS x FROM 产品", nullptr},
    {"SELECT (-8) ^ 0.5 AS x FROM 产品", nullptr},
    {"SELECT 0 ^ -1 AS x FROM 产品", nullptr},
    {"SELECT CCur(1E+300) AS x FROM 产品", nullptr},
    {"SELECT Exp(1000) AS x FROM 产品", nullptr},
    // (Nested past what the local file's parser reads; the server answers it.)
    {"SELECT IIf(IIf(IIf(IIf(IIf(IIf(IIf(IIf(IIf(IIf(产品名称 Between #2020-1-1# And 'z', 'a', "
     "'b') Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') Between "
     "#2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And "
     "'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') "
     "Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') AS x FROM 产品",
     nullptr},
};

void expectHisWords(const QString& answer, const QString& statement)
{
    static const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    // (An engine's English is in small letters; a value the line quotes is the data's.)
    static const QRegularExpression word(u"(?<![A-Za-z_])[a-z_]{3,}(?![A-Za-z_])"_s);
    static const QRegularExpression quoted(u"“[^”]*”"_s);
    for (const QString& line : answer.split(u'\n')) {
        if (line.startsWith(u"语句："_s)) {
            EXPECT_EQ(line, u"语句："_s + statement);
            continue;
        }
        EXPECT_TRUE(line.contains(chinese)) << line.toStdString();
        for (auto it = word.globalMatch(QString(line).remove(quoted)); it.hasNext();) {
            const QString w = it.next().captured(0);
            EXPECT_TRUE(statement.contains(w, Qt::CaseInsensitive)) << line.toStdString();
        }
    }
}

class JetEngineTextTest : public DbCaseTest<TextCase>
{
};

TEST_P(JetEngineTextTest, EveryLineIsChineseAndTheStatementIsHis)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    const QString statement = QString::fromUtf8(testCase().statement);
    const QString answer = operatorGridOf(*reader, statement);
    if (!answer.startsWith(u'!')) {
        EXPECT_FALSE(testCase().told) << answer.left(300).toStdString();
        return;
    }
    expectHisWords(answer.mid(1), statement);
    if (testCase().told) {
        EXPECT_TRUE(answer.contains(QString::fromUtf8(testCase().told)))
            << answer.left(300).toStdString();
    }
    // Read by the program's own recordset, at once and in portions.
    for (const int portionRows : {0, 1}) {
        const QString failure = errorOf([&] {
            db::Recordset rs;
            if (portionRows == 0)
                rs.open(*reader, statement);
            else
                rs.openInPortions(*reader, statement, portionRows);
            for (; !rs.isEOF(); rs.moveNext()) {
            }
        });
        EXPECT_FALSE(failure.isEmpty());
        if (failure.contains(u"语句："_s)) {
            EXPECT_EQ(failure.section(u"语句："_s, 1), statement) << failure.left(300).toStdString();
        }
    }
}

// The engines' English texts a user can meet, each in Chinese (a name or a number it gives kept);
// any other as the engine said it.
TEST(EngineTextInChineseTest, TellsEachInChinese)
{
    const struct
    {
        QString engine;
        QString told;
    } cases[] = {
        {u"statement too long"_s, u"语句太长。"_s},
        {u"Expression tree is too large (maximum depth 1000)"_s,
         u"表达式嵌套太深：最多 1000 层。"_s},
        {u"parser stack overflow"_s, u"语句嵌套太深，读不了。"_s},
        {u"too many columns in result set"_s, u"查询结果的列太多。"_s},
        {u"canceling statement due to statement timeout"_s, u"语句执行超时，已被取消。"_s},
        {u"aggregate function calls cannot contain set-returning function calls"_s,
         u"合计函数中不能用返回多行的函数。"_s},
        {u"out of memory"_s, u"数据库的内存不够，语句不能执行。"_s},
        {u"function foo(数字) does not exist"_s, u"函数 foo(数字) 不存在。"_s},
        {u"数字 out of range"_s, u"数值超出范围。"_s},
        {u"value out of range: overflow"_s, u"数值超出范围。"_s},
        {u"value out of range: underflow"_s, u"数值超出范围。"_s},
        {u"string or 二进制 too big"_s, u"值太长，超出了数据库的上限。"_s},
        {u"temporary file size exceeds temp_file_limit (1024kB)"_s,
         u"临时文件超过了上限（1024 KB）。"_s},
        {u"division by zero"_s, u"除数为零。"_s},
        {u"more than one row returned by a subquery used as an expression"_s,
         u"子查询最多只能返回一条记录。"_s},
        {u"no such column: 备注"_s, u"字段“备注”不存在。"_s},
        {u"no such column: 产品.rowid"_s, u"no such column: 产品.rowid"_s},
        {u"no such column: _rowkey"_s, u"no such column: _rowkey"_s},
        {u"no such table: 顾客"_s, u"表“顾客”不存在。"_s},
        {u"no such function: frob"_s, u"函数“frob”不存在。"_s},
        {u"more than 2000 aggregate terms"_s, u"查询太复杂：一条语句最多有 2000 个合计函数。"_s},
        {u"object name reserved for internal use: sqlite_master"_s,
         u"名字“sqlite_master”是数据库保留给自己的。"_s},
        {u"no such thing"_s, u"no such thing"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::EngineTextInChinese(c.engine), c.told) << c.engine.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Jet, JetEngineTextTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetEngineTextTest::name);

} // namespace
