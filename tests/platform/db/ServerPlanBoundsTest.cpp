#include "DbFixture.h"
#include "JetShop.h"
#include "MachinePace.h"
#include "ResourceWatch.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Backend.h"
#include "platform/db/PgReaderCalls.h"
#include "platform/db/SqliteReaderStore.h"
#include "platform/db/jet/JetTranslator.h"

#include <QElapsedTimer>

#include <iostream>

// An operator's statement on the server runs only with a plan whose every node keeps to work_mem
// or spills to temporary files the role bounds: a subquery hashed in memory over computed values
// and a recursive union are refused before they run, and what the session plans instead of a
// hashed set operation or a hash join spills and ends at the limit. The server's process stays
// far below a gigabyte meanwhile, and honest subqueries and set operations keep their answers on
// both engines.
namespace {

constexpr qint64 kMb = 1024 * 1024;
// The server's process of one operator's statement, and the workstation's, at most.
constexpr qint64 kServerBytes = 1024 * kMb;
constexpr qint64 kWorkstationBytes = 768 * kMb;      // one and a half times the result's bound
constexpr qint64 kServerTemporaryBytes = 1100 * kMb; // the role's temp_file_limit is 1 GB
// A statement refused while it is planned, on a quiet machine at most (the session's first plan
// reads the server's catalogue): its bound is ten times that, as many times longer as the
// machine is slower now.
constexpr qint64 kQuietRefusalMs = 300;

class ServerPlanBoundsTest : public ShopReaderTest
{
protected:
    bool server() const { return GetParam() == Engine::Postgres; }
};

using MemoryNode = db::PgReaderCalls::MemoryNode;

// Each of them took the server's process past a gigabyte, 35 to 60 MB a second, while its
// temporary files stayed empty: now refused at once, told in the operator's words.
TEST_P(ServerPlanBoundsTest, NodesThatHoldTheirInputInMemoryAreRefusedBeforeTheyRun)
{
    if (!ready())
        return;
    if (!server())
        GTEST_SKIP() << "the server's plans";
    const MachinePace pace;
    const struct
    {
        QString statement;
        QString refusal;
    } cases[] = {
        {u"SELECT 产品编码 FROM 产品 WHERE 产品名称 NOT IN (SELECT String(9000000, 'a') & "
         u"a.产品编码 & '-' & b.产品编码 FROM 产品 AS a, 产品 AS b)"_s,
         db::PgReaderCalls::memoryNodeRefusal(MemoryNode::HashedSubquery)},
        {u"SELECT 产品编码 FROM 产品 WHERE 产品名称 NOT IN (SELECT Space(9000000) & a.产品编码 "
         u"FROM 产品 AS a, 产品 AS b)"_s,
         db::PgReaderCalls::memoryNodeRefusal(MemoryNode::HashedSubquery)},
        // in the select list
        {u"SELECT 产品名称 IN (SELECT String(1000000, 'a') & a.产品编码 & b.产品编码 FROM 产品 "
         u"AS a, 产品 AS b) AS x FROM 产品"_s,
         db::PgReaderCalls::memoryNodeRefusal(MemoryNode::HashedSubquery)},
        // a subquery's own column that it computed
        {u"SELECT 产品编码 FROM 产品 WHERE 产品名称 NOT IN (SELECT s.v FROM (SELECT DISTINCT "
         u"String(9000000, 'a') & a.产品编码 AS v FROM 产品 AS a) AS s)"_s,
         db::PgReaderCalls::memoryNodeRefusal(MemoryNode::HashedSubquery)},
        {u"SELECT i FROM (WITH RECURSIVE r(i) AS (SELECT 零售价 FROM 产品 WHERE 产品编码 = 1 "
         u"UNION SELECT i + 1 FROM r WHERE i < 1000000000) SELECT i FROM r) AS q"_s,
         db::PgReaderCalls::memoryNodeRefusal(MemoryNode::RecursiveUnion)},
        {u"SELECT 产品编码 FROM 产品 WHERE 零售价 IN (WITH RECURSIVE r(i) AS (SELECT 零售价 FROM "
         u"产品 UNION ALL SELECT i + 1 FROM r) SELECT i FROM r)"_s,
         db::PgReaderCalls::memoryNodeRefusal(MemoryNode::RecursiveUnion)},
    };
    qint64 mostServer = 0, longest = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        ResourceWatch watch;
        const QString error = readerError(c.statement);
        const ResourceWatch::Figures used = watch.stop();
        EXPECT_EQ(error.section(u'\n', 0, 0), c.refusal) << error.left(300).toStdString();
        EXPECT_TRUE(error.contains(u"\n语句："_s)) << error.left(300).toStdString();
        // Refused while planned: nothing of it held (the process's memory is mostly shared).
        EXPECT_LT(used.serverPeak, 256 * kMb) << used.serverPeak;
        EXPECT_EQ(used.serverTemporaryPeak, 0);
        EXPECT_LT(used.milliseconds, pace.bound(kQuietRefusalMs)) << used.milliseconds;
        mostServer = std::max(mostServer, used.serverPeak);
        longest = std::max(longest, used.milliseconds);
    }
    RecordProperty("server_bytes", QString::number(mostServer).toStdString());
    RecordProperty("milliseconds", QString::number(longest).toStdString());
    std::cout << "  refused: server process at most " << mostServer / kMb << " MB, longest "
              << longest << " ms (machine " << pace.slowdown() << " times slower than quiet)\n";
    // The session goes on.
    EXPECT_EQ(db::Recordset(*m_reader, u"SELECT Count(*) AS n FROM 产品"_s).value(0).toInt(), 5);
}

// What the session plans where the server would hold a side in memory (INTERSECT, EXCEPT, UNION,
// DISTINCT, GROUP BY and joins by a key every row shares, of texts of 9 MB) sorts and spills: each
// ends with its rows or at the limit within a moment, the server's process far below a gigabyte.
// The local file may end the group at its memory bound first: each 9 MB key is a sorted run of
// its own, and merging them holds one key per run in a buffer rounded up to 16 MB. Whether the
// bound or the limit comes first depends on the machine's pace; the bound is told in the
// operator's line alone.
TEST_P(ServerPlanBoundsTest, WhatThePlanHoldsInsteadSpillsAndEndsAtTheLimit)
{
    if (!ready())
        return;
    constexpr int kLimitMs = 3000;
    limitTo(kLimitMs);
    const MachinePace pace;
    const QString big = u"String(9000000, 'a') & a.产品编码 & b.产品编码"_s;
    const QString cross = u" FROM 产品 AS a, 产品 AS b"_s;
    const QString statements[] = {
        u"SELECT "_s + big + u" AS v"_s + cross + u" INTERSECT SELECT 产品名称 FROM 产品"_s,
        u"SELECT "_s + big + u" AS v"_s + cross + u" EXCEPT SELECT 产品名称 FROM 产品"_s,
        u"SELECT "_s + big + u" AS v"_s + cross + u" UNION SELECT 产品名称 FROM 产品"_s,
        u"SELECT DISTINCT "_s + big + u" AS v"_s + cross,
        u"SELECT "_s + big + u" AS v, Count(*) AS n"_s + cross + u" GROUP BY "_s + big,
        u"SELECT Count(*) AS n FROM 产品 AS a, 产品 AS b, 产品 AS c, (SELECT String(9000000, "
        u"'x') & d.产品编码 AS v, 1 AS k FROM 产品 AS d, 产品 AS e) AS s WHERE a.产品编码 * 0 + "
        u"1 = s.k"_s,
        u"SELECT 产品编码 FROM 产品 WHERE 产品名称 IN (SELECT "_s + big + cross + u")"_s,
        u"SELECT 产品编码 FROM 产品 WHERE EXISTS (SELECT * "_s + cross + u" WHERE "_s + big +
            u" = 产品.产品名称)"_s,
    };
    qint64 mostServer = 0, mostTemporary = 0, mostPast = 0, mostWorkstation = 0;
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        if (!m_reader->isOpen())
            m_reader = conn().openReader(kShopTables);
        ResourceWatch watch;
        const QString error = readerError(sql);
        const ResourceWatch::Figures used = watch.stop();
        EXPECT_TRUE(error.isEmpty() || error.startsWith(db::ReaderTimeoutText(kLimitMs)) ||
                    error.startsWith(u"查询结果太大"_s) ||
                    (!server() && error == db::ReaderMemoryFullText(db::ReaderMemoryLimit())))
            << error.left(300).toStdString();
        EXPECT_LT(used.milliseconds, kLimitMs + pace.bound(200)) << used.milliseconds;
        EXPECT_LT(used.serverPeak, kServerBytes) << used.serverPeak;
        EXPECT_LT(used.serverTemporaryPeak, kServerTemporaryBytes) << used.serverTemporaryPeak;
        EXPECT_LT(used.processPeak, kWorkstationBytes) << used.processPeak;
        mostServer = std::max(mostServer, used.serverPeak);
        mostTemporary = std::max(mostTemporary, used.serverTemporaryPeak);
        mostPast = std::max(mostPast, used.milliseconds - kLimitMs);
        mostWorkstation = std::max(mostWorkstation, used.processPeak);
    }
    RecordProperty("server_bytes", QString::number(mostServer).toStdString());
    RecordProperty("server_temporary_bytes", QString::number(mostTemporary).toStdString());
    RecordProperty("past_limit_ms", QString::number(mostPast).toStdString());
    std::cout << "  spilled: server process at most " << mostServer / kMb << " MB, temporary "
              << mostTemporary / kMb << " MB, workstation " << mostWorkstation / kMb
              << " MB, at most " << mostPast << " ms past the limit (machine " << pace.slowdown()
              << " times slower than quiet)\n";
}

// A row's made texts are bounded before it runs: fourteen of 9 MB read, the server's process and
// the workstation's within their bounds; a fifteenth, or 55 folded into an IN list while the
// statement is planned, are refused at once.
TEST_P(ServerPlanBoundsTest, ARowsTextsStayWithinTheBoundOfBothProcesses)
{
    if (!ready())
        return;
    if (!server())
        GTEST_SKIP() << "the server's plans";
    const MachinePace pace;
    auto columns = [](int n) {
        QStringList items;
        for (int i = 1; i <= n; ++i)
            items << u"String(9000000 + 产品编码, 'x') AS c%1"_s.arg(i);
        return u"SELECT "_s + items.join(u", "_s) + u" FROM 产品 WHERE 产品编码 = 1"_s;
    };
    {
        ResourceWatch watch;
        db::Recordset rows(*m_reader, columns(14));
        EXPECT_EQ(rows.value(13).toString().size(), 9000001);
        const ResourceWatch::Figures used = watch.stop();
        EXPECT_LT(used.serverPeak, kServerBytes) << used.serverPeak;
        EXPECT_LT(used.processPeak, kWorkstationBytes) << used.processPeak;
        RecordProperty("fourteen_texts_server_bytes",
                       QString::number(used.serverPeak).toStdString());
        RecordProperty("fourteen_texts_workstation_bytes",
                       QString::number(used.processPeak).toStdString());
        std::cout << "  a row of 126 MB of texts: server process " << used.serverPeak / kMb
                  << " MB, workstation " << used.processPeak / kMb << " MB\n";
    }
    QStringList spaces;
    for (int i = 0; i < 55; ++i)
        spaces << u"Space(9000000)"_s;
    for (const QString& sql : {columns(15), u"SELECT 产品编码 FROM 产品 WHERE 产品名称 IN ("_s +
                                                spaces.join(u", "_s) + u')'}) {
        ResourceWatch watch;
        const QString error = readerError(sql);
        const ResourceWatch::Figures used = watch.stop();
        EXPECT_EQ(error.section(u'\n', 0, 0), db::PgReaderCalls::rowRefusal())
            << error.left(300).toStdString();
        EXPECT_LT(used.serverPeak, 256 * kMb) << used.serverPeak;
        EXPECT_LT(used.milliseconds, pace.bound(kQuietRefusalMs)) << used.milliseconds;
    }
}

// Honest subqueries, set operations and groups read as before, with the same rows on both
// engines.
TEST_P(ServerPlanBoundsTest, HonestSubqueriesAndSetOperationsKeepTheirAnswers)
{
    if (!ready())
        return;
    const JetCase cases[] = {
        {"SELECT 产品编码 FROM 产品 WHERE 产品代号 IN (SELECT 产品代号 FROM 销货单) ORDER BY "
         "产品编码",
         "1\n2\n3\n5"},
        {"SELECT 产品编码 FROM 产品 WHERE 产品代号 NOT IN (SELECT 产品代号 FROM 销货单)", "4"},
        {"SELECT 产品编码 FROM 产品 WHERE 产品编码 NOT IN (SELECT 数量 FROM 销货单) ORDER BY "
         "产品编码",
         "3\n5"},
        {"SELECT 产品编码 FROM 产品 WHERE 产品代号 NOT IN (SELECT 产品代号 FROM 销货单 WHERE "
         "客户编号 = 'K001') ORDER BY 产品编码",
         "2\n4\n5"},
        {"SELECT 产品代号 IN (SELECT 产品代号 FROM 销货单) AS x FROM 产品 ORDER BY 产品编码",
         "-1\n-1\n-1\n0\n-1"},
        {"SELECT 产品编码 FROM 产品 WHERE EXISTS (SELECT * FROM 销货单 WHERE 销货单.产品代号 = "
         "产品.产品代号) ORDER BY 产品编码",
         "1\n2\n3\n5"},
        {"SELECT 产品编码 FROM 产品 WHERE NOT EXISTS (SELECT * FROM 销货单 WHERE 销货单.产品代号 "
         "= 产品.产品代号)",
         "4"},
        {"SELECT 产品代号 FROM 产品 INTERSECT SELECT 产品代号 FROM 销货单 ORDER BY 1",
         "A01\nA02\nB11\nC07"},
        {"SELECT 产品代号 FROM 产品 EXCEPT SELECT 产品代号 FROM 销货单", "B12"},
        {"SELECT 产品代号 FROM 产品 UNION SELECT 产品代号 FROM 销货单 ORDER BY 1",
         "A01\nA02\nB11\nB12\nC07"},
        {"SELECT DISTINCT 客户编号 FROM 销货单 ORDER BY 客户编号", "K001\nK002\nK003"},
        {"SELECT 客户编号, Sum(数量) AS n FROM 销货单 GROUP BY 客户编号 ORDER BY 客户编号",
         "K001|3\nK002|6\nK003|1"},
        {"SELECT 客户名称, Count(*) AS n FROM 销货单 INNER JOIN 客户 ON 销货单.客户编号 = "
         "客户.客户编号 GROUP BY 客户名称 ORDER BY Count(*) DESC, 客户名称",
         "张三家具|2\n李四|2\nWang Ltd|1"},
    };
    for (const JetCase& c : cases) {
        SCOPED_TRACE(c.statement);
        expectAnswer(*m_reader, c);
    }
}

// Statements that once took one process or the other near or past a gigabyte (made texts of
// 9 MB compared in subqueries, set operations over a hundred of them a side, 55 of them in a
// row or folded into an IN list while planned) end with rows, a refusal or at the limit within
// a moment, the server's process below a gigabyte and the workstation's below one and a half
// times the bound of a result, on both engines.
TEST_P(ServerPlanBoundsTest, MadeTextsStayWithinTheMemoryOfBothProcesses)
{
    if (!ready())
        return;
    constexpr int kLimitMs = 3000;
    limitTo(kLimitMs);
    const MachinePace pace;
    auto spaces = [](int n) {
        QStringList items;
        for (int i = 1; i <= n; ++i)
            items << u"Space(9000000)"_s;
        return items;
    };
    auto columns = [](int n) {
        QStringList items;
        for (int i = 1; i <= n; ++i)
            items << u"Space(9000000) AS c%1"_s.arg(i);
        return items.join(u", "_s);
    };
    const QString three = u" FROM 产品 AS a, 产品 AS b, 产品 AS c"_s;
    const QString big = u"String(9000000, 'a') & a.产品编码 & b.产品编码 & c.产品编码"_s;
    // The row of 55 reaches the local engine's bound of memory within seconds: given the time.
    constexpr int kMemoryLimitMs = 20000;
    const QString statements[] = {
        u"SELECT 产品编码 FROM 产品 WHERE 产品名称 NOT IN (SELECT String(9000000, 'a') & "
        u"a.产品编码 & '-' & b.产品编码 FROM 产品 AS a, 产品 AS b)"_s,
        u"SELECT 产品编码 FROM 产品 WHERE 产品名称 NOT IN (SELECT Space(9000000) & a.产品编码 "
        u"FROM 产品 AS a, 产品 AS b)"_s,
        u"SELECT 产品名称 IN (SELECT "_s + big + three + u") AS x FROM 产品"_s,
        u"SELECT "_s + big + u" AS v"_s + three + u" INTERSECT SELECT "_s + big + three,
        u"SELECT 产品编码 FROM 产品 WHERE 产品名称 IN ("_s + spaces(55).join(u", "_s) + u')',
        u"SELECT 产品名称 IN ("_s + spaces(55).join(u", "_s) + u") AS x FROM 产品"_s,
        u"SELECT "_s + columns(55) + u" FROM 产品 WHERE 产品编码 = 1"_s,
    };
    qint64 mostServer = 0, mostWorkstation = 0, mostPast = 0;
    int limit = kLimitMs;
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.left(300).toStdString());
        if (&sql == &statements[std::size(statements) - 1]) {
            limit = kMemoryLimitMs;
            limitTo(limit);
        }
        if (!m_reader->isOpen())
            m_reader = conn().openReader(kShopTables);
        ResourceWatch watch;
        const QString error = readerError(sql);
        const ResourceWatch::Figures used = watch.stop();
        // Rows, the limit, or a bound told in the operator's words.
        const QString first = error.section(u'\n', 0, 0);
        EXPECT_TRUE(
            error.isEmpty() ||
            std::any_of(first.begin(), first.end(),
                        [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }))
            << error.left(300).toStdString();
        EXPECT_LT(used.milliseconds, limit + pace.bound(200)) << used.milliseconds;
        EXPECT_LT(used.serverPeak, kServerBytes) << used.serverPeak;
        EXPECT_LT(used.serverTemporaryPeak, kServerTemporaryBytes) << used.serverTemporaryPeak;
        EXPECT_LT(used.processPeak, kWorkstationBytes) << used.processPeak;
        mostServer = std::max(mostServer, used.serverPeak);
        mostWorkstation = std::max(mostWorkstation, used.processPeak);
        mostPast = std::max(mostPast, used.milliseconds - limit);
    }
    RecordProperty("server_bytes", QString::number(mostServer).toStdString());
    RecordProperty("workstation_bytes", QString::number(mostWorkstation).toStdString());
    RecordProperty("past_limit_ms", QString::number(mostPast).toStdString());
    std::cout << "  made texts: server process at most " << mostServer / kMb << " MB, workstation "
              << mostWorkstation / kMb << " MB, at most " << mostPast << " ms past the limit\n";
}

// Honest joins, groups and subqueries of two tables of a hundred thousand rows each, by a text
// no index holds, read within seconds under the reader's plans (sorts and merges where hashing
// is left out), as fast as the owner's session reads them within a small factor.
TEST_P(ServerPlanBoundsTest, HonestStatementsOverLargeTablesStayFast)
{
    if (!ready())
        return;
    constexpr int kRows = 100000;
    for (const QString& table : {u"甲表"_s, u"乙表"_s}) {
        conn().execute(u"CREATE TABLE "_s + table + u" (键 int, 名称 text(50))"_s);
        const QString quoted = conn().backend().quoteIdentifier(table);
        conn().backend().execute(
            server() ? u"INSERT INTO %1 (键, 名称) SELECT g, 'n' || (g * 7 % %2) FROM "
                       u"generate_series(1, %2) AS g"_s.arg(quoted)
                           .arg(kRows)
                     : u"WITH RECURSIVE c(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM c WHERE g "
                       u"< %2) INSERT INTO %1 (键, 名称) SELECT g, 'n' || (g * 7 % %2) FROM c"_s
                           .arg(quoted)
                           .arg(kRows));
    }
    // The test's own tables only: the other tests' schemas come and go meanwhile.
    if (server())
        conn().backend().execute(u"ANALYZE "_s + conn().backend().quoteIdentifier(u"甲表"_s) +
                                 u", "_s + conn().backend().quoteIdentifier(u"乙表"_s));
    m_limit.emplace(60000); // a quadratic plan fails here, not minutes later
    m_reader = conn().openReader(kShopTables + QStringList{u"甲表"_s, u"乙表"_s});
    const struct
    {
        QString statement;
        int count;
        bool serverOnly = false; // the local engine runs it in quadratic time for the owner too
    } cases[] = {
        {u"SELECT Count(*) AS n FROM 甲表 INNER JOIN 乙表 ON 甲表.名称 = 乙表.名称"_s, kRows},
        {u"SELECT Count(*) AS n FROM 甲表 LEFT JOIN 乙表 ON (甲表.名称 = 乙表.名称 AND 乙表.键 "
         u"<= 50000) WHERE 乙表.键 Is Null"_s,
         kRows / 2},
        {u"SELECT Count(*) AS n FROM 甲表 WHERE 名称 IN (SELECT 名称 FROM 乙表)"_s, kRows},
        {u"SELECT Count(*) AS n FROM 甲表 WHERE 名称 NOT IN (SELECT 名称 FROM 乙表 WHERE 键 <= "
         u"50000)"_s,
         kRows / 2},
        {u"SELECT Count(*) AS n FROM 甲表 WHERE EXISTS (SELECT * FROM 乙表 WHERE 乙表.名称 = "
         u"甲表.名称)"_s,
         kRows, true},
        {u"SELECT Count(*) AS n FROM (SELECT 名称 FROM 甲表 GROUP BY 名称) AS g"_s, kRows},
        {u"SELECT Count(*) AS n FROM (SELECT 名称 FROM 甲表 INTERSECT SELECT 名称 FROM 乙表) AS "
         u"i"_s,
         kRows},
    };
    const MachinePace pace;
    qint64 longest = 0;
    for (const auto& c : cases) {
        if (c.serverOnly && !server())
            continue;
        SCOPED_TRACE(c.statement.toStdString());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(db::Recordset(*m_reader, c.statement).value(0).toInt(), c.count);
        const qint64 reader = clock.restart();
        db::Recordset(conn(), c.statement);
        const qint64 owner = clock.elapsed();
        // Quadratic plans take minutes to hours here.
        EXPECT_LT(reader, pace.bound(1000)) << reader;
        EXPECT_LT(reader, 10 * owner + pace.bound(100)) << reader << " ms, the owner's " << owner;
        longest = std::max(longest, reader);
    }
    RecordProperty("longest_ms", QString::number(longest).toStdString());
    std::cout << "  joins of 10^5 rows: longest " << longest << " ms\n";
}

// The old dialect had no WITH: an operator's statement with one, anywhere in it, is refused
// before it runs, alike on both engines, in the query tool's reading and in a reader's session;
// a recursive one in the words the server's plan is refused with. Names spelt "with" still read.
TEST_P(ServerPlanBoundsTest, AWithClauseIsRefusedBeforeItRuns)
{
    if (!ready())
        return;
    const QString plain = db::ReaderWithRefusal(false);
    const QString recursive = db::ReaderWithRefusal(true);
    const struct
    {
        QString statement;
        QString refusal;
    } cases[] = {
        {u"WITH n AS (SELECT 产品名称 FROM 产品) SELECT COUNT(*) AS c FROM n"_s, plain},
        {u"  with n (名称) as (select 产品名称 from 产品) select 名称 from n"_s, plain},
        {u"SELECT q.c FROM (WITH n AS (SELECT 产品名称 FROM 产品) SELECT COUNT(*) AS c FROM n) "
         u"AS q"_s,
         plain},
        {u"WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 51) SELECT "
         u"COUNT(*) AS c FROM r"_s,
         recursive},
        {u"SELECT 产品编码 FROM 产品 WHERE 零售价 IN (WITH RECURSIVE r(i) AS (SELECT 零售价 FROM "
         u"产品 UNION ALL SELECT i + 1 FROM r) SELECT i FROM r)"_s,
         recursive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const QString refused = readerError(c.statement);
        EXPECT_EQ(refused.section(u'\n', 0, 0), c.refusal);
        EXPECT_TRUE(refused.contains(u"\n语句："_s)) << refused.toStdString();
        const QString byOperator = errorOf([&] {
            db::JetTranslator(conn().backend())
                .translate(c.statement, false, db::JetTranslator::Author::Operator);
        });
        EXPECT_EQ(byOperator.section(u'\n', 0, 0), c.refusal);
    }
    for (const QString& sql :
         {u"SELECT 产品编码 AS [with] FROM 产品 WHERE 产品编码 = 2"_s,
          u"SELECT [with].产品编码 FROM 产品 AS [with] WHERE [with].产品编码 = 2"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(db::Recordset(*m_reader, sql).value(0).toInt(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerPlanBoundsTest, allEngines(), EngineParamName());

} // namespace
