#include "DbFixture.h"
#include "MachinePace.h"
#include "JetShop.h"
#include "ResourceWatch.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"

#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

// An operator's statement on either engine: its result has the old engine's shape, a crosstab's
// columns too, and every call of the program's own ends within a moment of the limit or of
// 取消, whatever the texts it is given.
namespace {

// Bounds on elapsed time that a busy machine does not decide (MachinePace: ten times the quiet
// figure, as many times longer as the machine is slower now): what they guard against (a search
// costing its text's length times the sought text's, a call that never looks at the clock) takes
// minutes. The quiet figure, of the longest case:
constexpr qint64 kQuietMs = 1000;

class ReaderCallsEndTest : public ShopReaderTest
{
};

struct CancelledRun
{
    QString failure;        // what run() gave back
    qint64 afterCancel = 0; // how long after 取消 it ended (ms)
};

// run() on this thread while another presses 取消 on backend after afterMs.
template <typename Run> CancelledRun cancelledAfter(db::Backend& backend, int afterMs, Run run)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> cancelledAt{0};
    std::thread cancel([&] {
        QThread::msleep(afterMs);
        cancelledAt = clock.elapsed();
        backend.interrupt();
    });
    CancelledRun result;
    result.failure = run();
    const qint64 ended = clock.elapsed();
    cancel.join();
    result.afterCancel = ended - cancelledAt;
    return result;
}

TEST_P(ReaderCallsEndTest, AResultHasTheOldEnginesShape)
{
    if (!ready())
        return;
    auto columns = [](int n) {
        QStringList items;
        for (int i = 1; i <= n; ++i)
            items << u"产品编码 AS c%1"_s.arg(i);
        return u"SELECT "_s + items.join(u", "_s) + u" FROM 产品"_s;
    };
    EXPECT_EQ(db::Recordset(*m_reader, columns(db::kReaderColumns)).fieldCount(),
              db::kReaderColumns);
    EXPECT_TRUE(readerError(columns(db::kReaderColumns + 1))
                    .startsWith(db::ReaderColumnsRefusal(db::kReaderColumns + 1) + u'\n'))
        << readerError(columns(db::kReaderColumns + 1)).left(200).toStdString();
    // Past the engines' own limits the same bound is named, not the engine's words.
    EXPECT_TRUE(readerError(columns(1700)).startsWith(u"查询结果最多 255 列"_s))
        << readerError(columns(1700)).left(200).toStdString();
    // (The server keeps 63 bytes of a name it is given.)
    if (GetParam() == Engine::Sqlite) {
        const QString longest = QString(db::kReaderHeadingChars, u'列');
        EXPECT_EQ(db::Recordset(*m_reader, u"SELECT 产品编码 AS "_s + longest + u" FROM 产品"_s)
                      .fieldInfo(0)
                      .name,
                  longest);
        const QString tooLong = longest + u'x';
        EXPECT_TRUE(readerError(u"SELECT 产品编码 AS "_s + tooLong + u" FROM 产品"_s)
                        .startsWith(db::ReaderShapeRefusal({tooLong}) + u'\n'));
    }
}

// A crosstab's columns are the values its pivot takes: read within the reader's bounds, as many
// and as long as the old engine's columns, the first one past them ends the statement.
TEST_P(ReaderCallsEndTest, ACrosstabsColumnsHaveTheOldEnginesShape)
{
    if (!ready())
        return;
    // No limit a slow machine could reach first: the refusal alone ends them.
    limitTo(600000);
    const MachinePace pace;
    const struct
    {
        QString statement;
        QString refusal; // the first line
    } cases[] = {
        {u"TRANSFORM Count(*) SELECT 产品编码 FROM 产品 GROUP BY 产品编码 PIVOT String(2000000, "
         u"产品名称) & 产品编码"_s,
         db::ReaderShapeRefusal({QString(db::kReaderHeadingChars + 1, u'O')})},
        // 625 values
        {u"TRANSFORM Count(*) SELECT a.产品编码 FROM 产品 AS a, 产品 AS b, 产品 AS c, 产品 AS d, "
         u"产品 AS e GROUP BY a.产品编码 PIVOT b.产品编码 * 1000 + c.产品编码 * 100 + d.产品编码 "
         u"* 10 + e.产品编码"_s,
         db::ReaderColumnsRefusal(-1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        ResourceWatch watch;
        const QString error = readerError(c.statement);
        const ResourceWatch::Figures used = watch.stop();
        EXPECT_EQ(error.section(u'\n', 0, 0).left(24), c.refusal.left(24))
            << error.left(300).toStdString();
        EXPECT_LT(used.milliseconds, pace.bound(kQuietMs)) << used.milliseconds;
        RecordProperty("crosstab_ms", int(used.milliseconds));
    }
    // A crosstab within them reads, its pivot joined as the program joins texts.
    db::Recordset rows(*m_reader, u"TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY "
                                  u"客户编号 PIVOT 产品代号 & '号'"_s);
    EXPECT_EQ(rows.fieldCount(), 5);
    EXPECT_EQ(rows.fieldInfo(1).name, u"A01号"_s);
}

// InStrRev and Format of texts that would have taken minutes: linear, bounded, and ended with the
// limit or with 取消 within a moment; their answers as the old engine's.
TEST_P(ReaderCallsEndTest, TheProgramsCallsEndAtTheLimitAndAtCancel)
{
    if (!ready())
        return;
    const struct
    {
        QString expression;
        QVariant expected;
    } answers[] = {
        {u"InStrRev('abcABC', 'b', -1, 0)"_s, 2},   {u"InStrRev('abcABC', 'b', -1, 1)"_s, 5},
        {u"InStrRev('abcABC', 'b')"_s, 5},          {u"InStrRev('abcabc', 'c', 4)"_s, 3},
        {u"InStrRev('abcabc', 'bc', 3, 0)"_s, 2},   {u"InStrRev('abc', 'x')"_s, 0},
        {u"InStrRev('abc', '', 2)"_s, 2},           {u"InStrRev('abc', 'a', 5)"_s, 0},
        {u"InStrRev('产品编码产品', '产品')"_s, 5}, {u"InStrRev(12312, '12')"_s, 4},
    };
    for (const auto& a : answers)
        EXPECT_EQ(readerValue(u"SELECT "_s + a.expression + u" AS v FROM 产品 WHERE 产品编码 = 1"_s)
                      .toString(),
                  a.expected.toString())
            << a.expression.toStdString();
    EXPECT_TRUE(readerError(u"SELECT InStrRev('abc', 'a', 0) AS v FROM 产品"_s)
                    .contains(u"InStrRev：无效的参数。"_s));
    const QString pattern = QString(256, u'c');
    EXPECT_TRUE(readerError(u"SELECT Format(#2024-01-01 10:00:00#, '"_s + pattern + u"') AS v"_s)
                    .contains(u"Format：格式太长，最多 255 个字符。"_s));
    EXPECT_FALSE(
        readerValue(u"SELECT Format(#2024-01-01 10:00:00#, '"_s + pattern.left(255) + u"') AS v"_s)
            .toString()
            .isEmpty());

    // The searches of the issue: a sought text of twenty thousand characters that nearly
    // matches at each of millions of places, at the limit.
    limitTo(2000);
    const MachinePace pace;
    const QString search =
        u"SELECT InStrRev(String(2000000 + 0 * 产品编码, 'a') & 'b' & String(2000000 + 0 * "
        u"产品编码, 'a') & 产品名称, 'b' & String(20000 + 0 * 产品编码, 'a')) AS p FROM 产品"_s;
    {
        ResourceWatch watch;
        const QString error = readerError(search);
        const ResourceWatch::Figures used = watch.stop();
        EXPECT_TRUE(error.isEmpty() || error.startsWith(db::ReaderTimeoutText(2000) + u'\n'))
            << error.left(300).toStdString();
        EXPECT_LT(used.milliseconds, 2000 + pace.bound(kQuietMs)) << used.milliseconds;
        RecordProperty("instrrev_ms", int(used.milliseconds));
    }
    // 取消 one second in: the statement ends within a moment.
    limitTo(120000);
    const QString slow =
        u"SELECT Max(InStrRev(String(500000 + 0 * b.产品编码, 'a') & a.产品名称, 'b' & "
        u"String(20000, "
        u"'a'))) AS p FROM 产品 AS a, 产品 AS b, 产品 AS c, 产品 AS d, 产品 AS e"_s;
    const CancelledRun cancelled =
        cancelledAfter(m_reader->backend(), 1000, [&] { return readerError(slow); });
    EXPECT_FALSE(cancelled.failure.isEmpty());
    EXPECT_LT(cancelled.afterCancel, pace.bound(kQuietMs)) << cancelled.afterCancel;
    RecordProperty("cancel_ms", int(cancelled.afterCancel));
    // The session goes on.
    EXPECT_EQ(readerValue(u"SELECT Count(*) AS n FROM 产品"_s).toInt(), 5);
}

// The local file's engine merges derived tables into each other while it prepares a statement,
// where it looks at neither its progress handler nor an interrupt: a statement sent as it is
// (the translation computes each derived table once) whose preparation would take many seconds
// and a gigabyte ends within a moment of 取消, and at its limit. (The server's planning of it is
// not sent: its process would take gigabytes, ended by nothing but the end of its plan.)
TEST_P(ReaderCallsEndTest, TheLocalFilesPreparationEndsAtCancelAndAtTheLimit)
{
    if (!ready() || GetParam() != Engine::Sqlite)
        return;
    QString merged = u"SELECT 1 AS x"_s;
    for (int i = 0; i < 12; ++i)
        merged = u"SELECT x+x+x+x AS x FROM ("_s + merged + u") AS t%1"_s.arg(i);
    constexpr qint64 kGb = 1024 * 1024 * 1024;
    // Neither the memory's bound nor the limit is what ends it first.
    const ScopedReaderBounds bounds(2 * kGb, kGb);
    limitTo(120000);
    // The kernel's peak of this process judges it (a busy machine only lowers it); the time is
    // bounded grossly, against the minutes the whole preparation takes.
    constexpr qint64 kGrossMs = 60000;
    auto failureOf = [&] {
        try {
            db::QueryRows(m_reader->backend(), merged);
        } catch (const db::DbError& e) {
            return e.lead();
        }
        return QString();
    };
    ResourceWatch watch;
    const CancelledRun cancelled = cancelledAfter(m_reader->backend(), 300, failureOf);
    const ResourceWatch::Figures used = watch.stop();
    EXPECT_EQ(cancelled.failure, db::InterruptedText());
    EXPECT_LT(cancelled.afterCancel, kGrossMs) << cancelled.afterCancel;
    EXPECT_LT(used.processPeak, kGb) << used.processPeak;
    // At the limit: told as the limit.
    limitTo(300);
    ResourceWatch atLimit;
    EXPECT_EQ(failureOf(), db::ReaderTimeoutText(300));
    const ResourceWatch::Figures limited = atLimit.stop();
    EXPECT_LT(limited.processPeak, kGb) << limited.processPeak;
    EXPECT_LT(limited.milliseconds, kGrossMs) << limited.milliseconds;
    // The session goes on.
    EXPECT_EQ(readerValue(u"SELECT Count(*) AS n FROM 产品"_s).toInt(), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReaderCallsEndTest, allEngines(), EngineParamName());

} // namespace
