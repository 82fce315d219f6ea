#include "DbFixture.h"
#include "JetShop.h"
#include "ScopedReaderLimit.h"
#include "ServerProcess.h"

#include "platform/db/Backend.h"
#include "platform/db/PgBackend.h"
#include "platform/db/PgReaderCalls.h"
#include "platform/db/QueryRows.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

// An operator's statement on the server, whatever its plan's shape: nothing of it is compiled,
// the memory of all its sorts, hashes and materialisations together stays within the reader's
// bound (each given less where many, a plan of too many refused before it runs), its tables are
// counted over the whole statement, and it ends with its server process: at the limit or at
// 取消 the program tells it ended only once the process has stopped working on it.
namespace {

constexpr qint64 kMb = 1024 * 1024;
constexpr int kProducts = 150;
// A session's process beside its statement's nodes: its own memory, the plan, the rows in
// hand, the shared buffers it touched.
constexpr qint64 kProcessBytes = 96 * kMb;
// A gross bound on the time a statement may take past its limit or its refusal: the verdicts of
// these tests are what the server process does, not how busy the machine is.
constexpr qint64 kGrossWaitMs = 20000;

// "SELECT Sum(((CDbl(a.产品编码)*2+b.产品编码-0)*3+...)) AS c0, ..." over three tables: levels
// deep, columns wide. The server would compile it for minutes, in hundreds of megabytes.
QString WideExpressions(int columns, int levels)
{
    QStringList items;
    for (int c = 0; c < columns; ++c) {
        QString e = u"CDbl(a.产品编码)"_s;
        for (int l = 0; l < levels; ++l)
            e = u"(%1*%2+b.产品编码-%3)"_s.arg(e).arg(l % 3 + 2).arg(c);
        items << u"Sum(%1) AS c%2"_s.arg(e).arg(c);
    }
    return u"SELECT "_s + items.join(u", "_s) + u" FROM 产品 AS a, 产品 AS b, 产品 AS c"_s;
}

// parts(i) for i < n, joined by UNION ALL.
QString UnionAll(int n, const std::function<QString(int)>& part)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << part(i);
    return parts.join(u" UNION ALL "_s);
}

// A text of 100,000 characters for each product made distinct (a sort of 15 MB), its length
// then made distinct levels - 1 times over, in derived tables one inside the other: a sort each.
QString DistinctLevels(int i, int levels)
{
    QString inner = u"SELECT DISTINCT Space(100000) & 产品编码 AS v FROM 产品"_s;
    QString value = u"Len(v)"_s;
    for (int l = 1; l < levels; ++l) {
        inner =
            u"SELECT DISTINCT %1 + 1 AS v FROM (%2) AS l%3_%4"_s.arg(value, inner).arg(i).arg(l);
        value = u"v"_s;
    }
    return u"SELECT %1 AS n FROM (%2) AS t%3"_s.arg(value, inner, QString::number(i));
}

// 取消 as the query tool presses it: from another thread, after a while, and again every tick
// until the statement has ended (one that came between two of its commands is for neither).
class PressingCancel
{
public:
    PressingCancel(db::Backend& backend, int afterMs)
        : m_thread([&backend, afterMs, this] {
              QThread::msleep(afterMs);
              while (!m_done) {
                  backend.interrupt();
                  QThread::msleep(100);
              }
          })
    {
    }
    ~PressingCancel() { done(); }
    void done()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

class ServerStatementMemoryTest : public ShopReaderTest
{
protected:
    void SetUp() override
    {
        ShopReaderTest::SetUp();
        if (!ready())
            return;
        conn().backend().execute(u"INSERT INTO 产品 (产品代号, 产品名称) SELECT 'P' || g, '产品' "
                                 u"|| g FROM generate_series(6, %1) AS g"_s.arg(kProducts));
        // The shop's products only: the other tests' schemas come and go meanwhile.
        conn().backend().execute(u"ANALYZE "_s + conn().backend().quoteIdentifier(u"产品"_s));
        limitTo(60000);
    }
    int serverProcess() const
    {
        return static_cast<db::PgBackend&>(m_reader->backend()).serverProcessId();
    }
};

// The wide statement at a short limit: the server compiled it for a minute past the
// limit in 600 MB, and the program told it ended long before its process had. Now it is not
// compiled: it ends at the limit, its process with it, in a few megabytes.
TEST_P(ServerStatementMemoryTest, AWideStatementIsNotCompiledAndEndsAtTheLimit)
{
    if (!ready())
        return;
    constexpr int kLimitMs = 3000;
    limitTo(kLimitMs);
    ServerProcess process(serverProcess());
    QElapsedTimer clock;
    clock.start();
    const QString error = readerError(WideExpressions(100, 20));
    const qint64 took = clock.elapsed();
    const bool ended = process.statementEnded();
    EXPECT_TRUE(error.startsWith(db::ReaderTimeoutText(kLimitMs))) << error.left(300).toStdString();
    EXPECT_TRUE(ended);
    // What the test holds is that the process no longer works when the program reports; the time
    // is only bounded grossly (the program's own waits after the limit are a few seconds at most;
    // before, the statement went on for a minute).
    EXPECT_LT(took, kLimitMs + kGrossWaitMs) << took;
    EXPECT_LT(process.peak(), kProcessBytes) << process.peak();
    RecordProperty("server_bytes", QString::number(process.peak()).toStdString());
    std::cout << "  wide statement: " << took << " ms at a limit of " << kLimitMs
              << ", server process " << process.peak() / kMb << " MB\n";
    // The program's own session compiles nothing either.
    EXPECT_EQ(db::QueryRows(conn().backend(), u"SELECT current_setting('jit')"_s)
                  .value(0)
                  .value(0)
                  .toString(),
              u"off"_s);
}

// Plans of many sorts, hashes and materialisations (in derived tables, the parts of unions,
// DISTINCT, GROUP BY, subqueries): together within the reader's bound they run, each node given
// its share (30 sorts of 15 MB held 450 MB and more); past what the bound holds at the least a
// node is given they are refused before they run, told in the operator's words.
TEST_P(ServerStatementMemoryTest, AStatementsNodesTogetherStayWithinTheReadersMemory)
{
    if (!ready())
        return;
    const QString groupPart =
        u"SELECT Len(v) AS n FROM (SELECT Space(100000) & 产品编码 AS v, Count(*) AS c FROM 产品 "
        u"GROUP BY Space(100000) & 产品编码) AS g%1"_s;
    const QString joinPart =
        u"SELECT Count(*) AS n FROM 产品 AS a%1, (SELECT DISTINCT Space(100000) & 产品编码 AS v "
        u"FROM 产品) AS t%1 WHERE Len(t%1.v) > a%1.产品编码"_s;
    const QString hashPart = u"SELECT Count(*) AS n FROM 产品 AS a%1 WHERE a%1.产品名称 & 'x' NOT "
                             u"IN (SELECT 产品名称 FROM 产品 AS h%1)"_s;
    const struct
    {
        const char* what;
        QString statement;
        int rows; // -1: refused before it runs
    } cases[] = {
        {"the issue's union of 30 distinct parts",
         UnionAll(30, [](int i) { return DistinctLevels(i, 1); }), 30 * kProducts},
        {"30 groups", UnionAll(30, [&](int i) { return groupPart.arg(i); }), 30 * kProducts},
        // three lengths: of one, two and three digits
        {"derived tables 8 deep", UnionAll(4, [](int i) { return DistinctLevels(i, 8); }), 4 * 3},
        {"materialised sides of joins", UnionAll(15, [&](int i) { return joinPart.arg(i); }), 15},
        {"hashed subqueries", UnionAll(16, [&](int i) { return hashPart.arg(i); }), 16},
        {"derived tables 9 deep in 30 parts",
         UnionAll(30, [](int i) { return DistinctLevels(i, 9); }), -1},
        {"derived tables 50 deep",
         DistinctLevels(0, 50) + u" UNION ALL "_s +
             UnionAll(5, [](int i) { return DistinctLevels(i + 1, 50); }),
         -1},
    };
    const QString refusal =
        db::PgReaderCalls::memoryNodeRefusal(db::PgReaderCalls::MemoryNode::TooMany);
    qint64 most = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_reader = conn().openReader(kShopTables);
        ServerProcess process(serverProcess());
        QElapsedTimer clock;
        clock.start();
        if (c.rows >= 0) {
            db::Recordset rows;
            const QString error = errorOf([&] { rows.open(*m_reader, c.statement); });
            ASSERT_TRUE(error.isEmpty()) << error.left(300).toStdString();
            int read = 0;
            for (rows.moveFirst(); !rows.isEOF(); rows.moveNext())
                ++read;
            EXPECT_EQ(read, c.rows);
            EXPECT_LT(process.peak(), db::PgReaderCalls::kStatementMemoryBytes + kProcessBytes)
                << process.peak();
            most = std::max(most, process.peak());
        } else {
            const QString error = readerError(c.statement);
            EXPECT_EQ(error.section(u'\n', 0, 0), refusal) << error.left(300).toStdString();
            EXPECT_LT(process.peak(), kProcessBytes) << process.peak();
            // Refused before it runs: far from the session's limit of a minute.
            EXPECT_LT(clock.elapsed(), kGrossWaitMs);
        }
        std::cout << "  " << c.what << ": " << clock.elapsed() << " ms, server process "
                  << process.peak() / kMb << " MB\n";
    }
    RecordProperty("server_bytes", QString::number(most).toStdString());
}

// The bound of 32 tables holds for the whole statement: the parts of its unions, its derived
// tables and its subqueries count together, as its plan scans them.
TEST_P(ServerStatementMemoryTest, TheTablesOfAWholeStatementAreCountedTogether)
{
    if (!ready())
        return;
    const QString part = u"SELECT 产品编码 FROM 产品 AS p%1"_s;
    auto nested = [](int tables) {
        QString sql = u"SELECT 产品编码 FROM 产品 AS n0"_s;
        for (int i = 1; i < tables; ++i)
            sql = u"SELECT 产品编码 FROM 产品 AS n%1 WHERE 产品编码 IN (%2)"_s.arg(i).arg(sql);
        return sql;
    };
    auto derived = [](int tables) {
        QStringList from;
        for (int i = 0; i < tables; ++i)
            from << u"(SELECT 产品编码 AS k FROM 产品 WHERE 产品编码 = %1) AS d%1"_s.arg(i + 1);
        return u"SELECT Count(*) AS n FROM "_s + from.join(u", "_s);
    };
    const struct
    {
        const char* what;
        QString statement;
        int rows; // -1: refused
    } cases[] = {
        {"32 in a union", UnionAll(32, [&](int i) { return part.arg(i); }), 32 * kProducts},
        {"33 in a union", UnionAll(33, [&](int i) { return part.arg(i); }), -1},
        {"32 in subqueries one inside the other", nested(32), kProducts},
        {"33 in subqueries one inside the other", nested(33), -1},
        {"31 in derived tables", derived(31), 1},
        {"33 in derived tables", derived(33), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rows < 0) {
            EXPECT_EQ(readerError(c.statement).section(u'\n', 0, 0),
                      db::PgReaderCalls::tablesRefusal());
            continue;
        }
        db::Recordset rows(*m_reader, c.statement);
        int read = 0;
        for (rows.moveFirst(); !rows.isEOF(); rows.moveNext())
            ++read;
        EXPECT_EQ(read, c.rows);
    }
}

// 取消 and the limit end the statement whatever the server is doing (sorting into temporary
// files, computing wide expressions, counting a cross join): the program tells it ended only
// once the reader's process has stopped working on it, within a moment.
TEST_P(ServerStatementMemoryTest, AStatementEndsWithItsServerProcess)
{
    if (!ready())
        return;
    const QString statements[] = {
        u"SELECT DISTINCT Space(10) & a.产品编码 & b.产品编码 & c.产品编码 & d.产品编码 AS v FROM "
        u"产品 AS a, 产品 AS b, 产品 AS c, 产品 AS d"_s,
        WideExpressions(100, 20),
        u"SELECT Count(*) AS n FROM 产品 AS a, 产品 AS b, 产品 AS c, 产品 AS d, 产品 AS e"_s,
    };
    constexpr int kLimitMs = 1500;
    constexpr int kCancelAtMs = 1000;
    for (const QString& sql : statements) {
        for (const bool byCancel : {true, false}) {
            SCOPED_TRACE(sql.left(100).toStdString() + (byCancel ? " 取消" : " limit"));
            limitTo(byCancel ? 120000 : kLimitMs);
            ServerProcess process(serverProcess());
            QElapsedTimer clock;
            clock.start();
            std::optional<PressingCancel> cancel;
            if (byCancel)
                cancel.emplace(m_reader->backend(), kCancelAtMs);
            const QString error = readerError(sql);
            const qint64 took = clock.elapsed();
            const bool ended = process.statementEnded();
            cancel.reset();
            EXPECT_TRUE(error.startsWith(byCancel ? db::InterruptedText()
                                                  : db::ReaderTimeoutText(kLimitMs)))
                << error.left(300).toStdString();
            EXPECT_TRUE(ended);
            EXPECT_LT(took, (byCancel ? kCancelAtMs : kLimitMs) + kGrossWaitMs) << took;
        }
    }
}

// A process that does not answer the cancel (here held still) is ended after a moment from a
// session of its own: the program tells the statement ended only once the process is gone.
TEST_P(ServerStatementMemoryTest, AProcessThatDoesNotAnswerTheCancelIsEnded)
{
    if (!ready())
        return;
    limitTo(120000);
    const int pid = serverProcess();
    ServerProcess process(pid);
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> resumedAt{0};
    std::thread hold([&] {
        QThread::msleep(800);
        ::kill(pid, SIGSTOP);
        // Past the program's wait for an answer, while it ends the process.
        QThread::msleep(3200);
        resumedAt = clock.elapsed();
        ::kill(pid, SIGCONT);
    });
    PressingCancel cancel(m_reader->backend(), 1000);
    const QString error = readerError(
        u"SELECT Count(*) AS n FROM 产品 AS a, 产品 AS b, 产品 AS c, 产品 AS d, 产品 AS e"_s);
    const qint64 told = clock.elapsed();
    const bool gone = process.gone();
    cancel.done();
    hold.join();
    EXPECT_TRUE(error.startsWith(db::InterruptedText())) << error.left(300).toStdString();
    EXPECT_GE(told, resumedAt);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(m_reader->isOpen());
    // The next session reads.
    m_reader = conn().openReader(kShopTables);
    EXPECT_EQ(db::Recordset(*m_reader, u"SELECT Count(*) AS n FROM 产品"_s).value(0).toInt(),
              kProducts);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerStatementMemoryTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace
