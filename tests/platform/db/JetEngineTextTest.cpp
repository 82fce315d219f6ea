#include "JetOperatorRun.h"
#include "JetShop.h"

#include <QRegularExpression>

// What an operator is told of his statement's failure on either engine: every line in Chinese
// (the engines' English texts he can meet told in his words), and after "语句：" his own statement,
// never the one the engine was sent.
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
    // (Nested past what the local file's parser reads; the server answers it.)
    {"SELECT IIf(IIf(IIf(IIf(IIf(IIf(IIf(IIf(IIf(IIf(产品名称 Between #2020-1-1# And 'z', 'a', "
     "'b') Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') Between "
     "#2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And "
     "'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') "
     "Between #2020-1-1# And 'z', 'a', 'b') Between #2020-1-1# And 'z', 'a', 'b') AS x FROM 产品",
     nullptr},
};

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
    static const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    const QStringList lines = answer.mid(1).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(u"语句："_s))
            EXPECT_EQ(line, u"语句："_s + statement);
        else
            EXPECT_TRUE(line.contains(chinese)) << line.toStdString();
    }
    if (testCase().told) {
        EXPECT_TRUE(answer.contains(QString::fromUtf8(testCase().told)))
            << answer.left(300).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetEngineTextTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetEngineTextTest::name);

} // namespace
