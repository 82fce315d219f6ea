#include "JetOperatorRun.h"
#include "JetShop.h"
#include "ResourceWatch.h"
#include "ServerProcess.h"

#include "platform/db/PgBackend.h"

#include "platform/db/jet/JetTranslator.h"
#include "platform/db/jet/JetWork.h"

#include <functional>

// An operator's statement whose translation would write one part again wherever it is used (an
// alias of the select list, a value Between a date and a text): on both engines, in his read-only
// session, it is answered or refused in Chinese, its translation's work in proportion to its
// length, and nothing is sent to the engine for a refused one. The workstation and the reader's
// server process stay within a few hundred megabytes meanwhile (the kernel's peaks, not samples).
namespace {

constexpr qint64 kMostBytes = qint64(300) * 1024 * 1024;

QString joined(int n, const std::function<QString(int)>& part, const QString& separator)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << part(i);
    return parts.join(separator);
}

// Each item the one before it in calls: '1' b0, LCase(...LCase(b0)...) b1, ...
QString aliasesInCalls(int items, int calls)
{
    return u"SELECT '1' AS b0, "_s +
           joined(
               items - 1,
               [&](int i) {
                   return QString(u"LCase("_s).repeated(calls) + u"b%1"_s.arg(i) +
                          QString(u")"_s).repeated(calls) + u" AS b%1"_s.arg(i + 1);
               },
               u", "_s) +
           u" FROM 产品"_s;
}

// A text between a date and a text, levels deep: each level's value chosen by the level below.
QString pairedBetween(int levels)
{
    QString e = u"'2021-5-1'"_s;
    for (int i = 0; i < levels; ++i)
        e = u"IIf(%1 Between #2020-01-01# And 'z', '2021-5-1', '1999-1-1')"_s.arg(e);
    return u"SELECT "_s + e + u" AS x FROM 产品"_s;
}

// levels derived tables each in the next, each reading its column four times: SELECT x+x+x+x AS
// x FROM (SELECT x+x+x+x AS x FROM (... (inner) AS t0 ...) AS t8) AS t9, 4 ^ levels times the
// inner value (an engine that merged each into the next would write the column 4 ^ levels times).
QString nestedDerived(int levels, const QString& inner = u"SELECT 1 AS x"_s)
{
    QString q = inner;
    for (int i = 0; i < levels; ++i)
        q = u"SELECT x+x+x+x AS x FROM ("_s + q + u") AS t%1"_s.arg(i);
    return q;
}

// A crosstab whose cell adds sums Sums (in parentheses by fifty), with a column for each of the
// 125 combinations of three products (read, or listed after IN).
QString wideCell(int sums, bool read)
{
    QStringList groups;
    for (int left = sums; left > 0; left -= 50)
        groups << u'(' +
                      joined(
                          std::min(left, 50), [](int) { return u"Sum(a.库存数)"_s; }, u"+"_s) +
                      u')';
    const QString pivot = u"a.产品编码*100+b.产品编码*10+c.产品编码"_s;
    QStringList values;
    for (int v = 0; v < 125; ++v)
        values << QString::number(111 + v / 25 * 100 + v / 5 % 5 * 10 + v % 5);
    return u"TRANSFORM "_s + groups.join(u'+') +
           u" AS s SELECT a.颜色 FROM 产品 AS a, 产品 AS b, 产品 AS c GROUP BY a.颜色 PIVOT "_s +
           pivot + (read ? QString() : u" IN ("_s + values.join(u", "_s) + u')');
}

struct BoundCase
{
    const char* what;
    std::function<QString()> statement;
    // A part of the refusal; null: answered, with this row for each product.
    const char* refusal;
    const char* row;
    // A crosstab whose columns are read first: only the completed statement is refused.
    bool readsValues = false;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.what;
}

const BoundCase kCases[] = {
    {"an alias in 60 calls, 90 times", [] { return aliasesInCalls(90, 60); }, "表达式太复杂",
     nullptr},
    {"an alias in 60 calls, 140 times", [] { return aliasesInCalls(140, 60); }, "表达式太复杂",
     nullptr},
    {"each item the alias before it, 3,000 times",
     [] {
         return u"SELECT 1 AS q0, "_s +
                joined(2999, [](int i) { return u"q%1 AS q%2"_s.arg(i).arg(i + 1); }, u", "_s) +
                u" FROM 产品"_s;
     },
     "表达式太复杂", nullptr},
    {"an alias twice in the next, 20 levels",
     [] {
         return u"SELECT 1 AS a0, "_s +
                joined(20, [](int i) { return u"a%1+a%1 AS a%2"_s.arg(i).arg(i + 1); }, u", "_s) +
                u" FROM 产品"_s;
     },
     "查询太复杂", nullptr},
    {"an alias twice in the next, 6 levels",
     [] {
         return u"SELECT 1 AS a0, "_s +
                joined(6, [](int i) { return u"a%1+a%1 AS a%2"_s.arg(i).arg(i + 1); }, u", "_s) +
                u" FROM 产品 WHERE 产品代号 = 'A01'"_s;
     },
     nullptr, "1|2|4|8|16|32|64"},
    {"an alias 40 times in Choose, 4 levels",
     [] {
         return u"SELECT 1 AS a0, "_s +
                joined(
                    4,
                    [](int i) {
                        return u"Choose(1, "_s +
                               joined(40, [&](int) { return u"a%1"_s.arg(i); }, u", "_s) +
                               u") AS a%1"_s.arg(i + 1);
                    },
                    u", "_s) +
                u" FROM 产品"_s;
     },
     "查询太复杂", nullptr},
    {"a text Between a date and a text, 5 levels", [] { return pairedBetween(5); }, nullptr,
     "2021-5-1"},
    // (The local file's parser reads fewer levels: it tells so itself.)
    {"a text Between a date and a text, 12 levels", [] { return pairedBetween(12); }, nullptr,
     "2021-5-1"},
    // (Each derived table is computed once: neither engine's preparation or plan grows with the
    // product of the uses.)
    {"10 derived tables each using its column 4 times, on a constant",
     [] { return nestedDerived(10); }, nullptr, "1048576"},
    {"10 derived tables each using its column 4 times, on a table",
     [] { return nestedDerived(10, u"SELECT 1 AS x FROM 产品 WHERE 产品代号 = 'A01'"_s); }, nullptr,
     "1048576"},
    {"10 derived tables each using its column 4 times, in IN",
     [] {
         return u"SELECT Count(*) AS n FROM 产品 WHERE 1048576 IN ("_s + nestedDerived(10) + u')';
     },
     nullptr, "5"},
    {"10 derived tables each using its column 4 times, in EXISTS",
     [] {
         return u"SELECT Count(*) AS n FROM 产品 WHERE EXISTS ("_s +
                nestedDerived(10, u"SELECT 库存数 AS x FROM 产品 AS p WHERE p.产品代号 = 'A01'"_s) +
                u" WHERE x = 3145728)"_s;
     },
     nullptr, "5"},
    {"10 derived tables each using its column 4 times, under UNION parts",
     [] {
         return nestedDerived(10) + u" UNION ALL "_s +
                nestedDerived(10, u"SELECT 2 AS x FROM 产品 WHERE 产品代号 = 'A01'"_s);
     },
     nullptr, "1048576\n2097152"},
    {"10 derived tables each using its column 4 times, over a UNION",
     [] {
         return nestedDerived(
             10, u"SELECT 1 AS x FROM 产品 WHERE 产品代号 = 'A01' UNION SELECT 2 AS x FROM 客户"_s);
     },
     nullptr, "1048576\n2097152"},
    {"a crosstab's cell of 200 Sums, its columns read", [] { return wideCell(200, true); },
     "查询太复杂", nullptr, true},
    {"a crosstab's cell of 200 Sums, its columns listed", [] { return wideCell(200, false); },
     "查询太复杂", nullptr},
    {"a crosstab's cell of 10 Sums",
     [] {
         return u"TRANSFORM "_s +
                joined(
                    10, [](int) { return u"Sum(库存数)"_s; }, u"+"_s) +
                u" AS s SELECT 颜色 FROM 产品 GROUP BY 颜色 PIVOT 产品代号"_s;
     },
     nullptr, "||||50|\n原木色|120|0|||\n灰色|||||30\n胡桃色|||||"},
    {"a syntax error before 9,000 tables",
     [] {
         return u"SELECT ) FROM "_s +
                joined(9000, [](int i) { return u"a%1"_s.arg(i); }, u","_s);
     },
     "语法错误", nullptr},
};

class JetOutputBoundTest : public DbCaseTest<BoundCase>
{
};

TEST_P(JetOutputBoundTest, AnsweredOrRefusedInChineseBeforeAnythingIsSent)
{
    if (!ready())
        return;
    const BoundCase& c = testCase();
    createShop(conn());
    // A limit far above what any case takes, which each meets with a second to spare.
    constexpr int kLimit = 20000;
    const int limitBefore = db::ReaderStatementLimit();
    db::SetReaderStatementLimit(kLimit);
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    db::SetReaderStatementLimit(limitBefore);
    const QString statement = c.statement();
    // The translation alone: its work in proportion to the statement.
    QString refusal;
    try {
        refusal = db::JetTranslator(reader->backend())
                      .translate(statement, false, db::JetTranslator::Author::Operator)
                      .refusal;
    } catch (const db::DbError& e) {
        refusal = e.description();
    }
    // (At most the bound's characters are written, a few units of work each.)
    EXPECT_LT(db::JetTranslator::lastWork(),
              100 * db::jet::JetOutputBound::boundOf(statement.size(), true))
        << c.what;
    // As the query tool runs it: a refusal reaches no engine.
    const qint64 sent = reader->backend().statementCount();
    ResourceWatch watch;
    const QString answer = operatorGridOf(*reader, statement);
    const ResourceWatch::Figures figures = watch.stop();
    EXPECT_LT(figures.processPeak, kMostBytes) << c.what;
    EXPECT_LT(figures.milliseconds, kLimit + 1000) << c.what;
    if (engineUnderTest() == Engine::Postgres) {
        const qint64 server = ServerProcess::highWater(
            static_cast<db::PgBackend&>(reader->backend()).serverProcessId());
        EXPECT_GT(server, 0) << c.what;
        EXPECT_LT(server, kMostBytes) << c.what;
    }
    if (c.refusal) {
        EXPECT_TRUE(answer.startsWith(u'!') && answer.contains(QString::fromUtf8(c.refusal)))
            << c.what << ": " << answer.left(300).toStdString();
        if (!c.readsValues) {
            EXPECT_EQ(reader->backend().statementCount(), sent) << c.what;
        }
    } else {
        const QString row = QString::fromUtf8(c.row);
        const QString expected =
            c.row == std::string("2021-5-1") ? QStringList(5, row).join(u'\n') : row;
        EXPECT_TRUE(answer == expected ||
                    (engineUnderTest() == Engine::Sqlite && answer.contains(u"本地数据文件读不了这么多层"_s)))
            << c.what << ": " << answer.left(300).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetOutputBoundTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetOutputBoundTest::name);

} // namespace
