#include "DbFixture.h"
#include "JetShop.h"
#include "MachinePace.h"
#include "ResourceWatch.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/SqliteBackend.h"
#include "platform/db/SqliteReaderStore.h"

#include <QElapsedTimer>

#include <optional>

// What an operator's statement on the local file may cost inside one call of a function, where
// the engine cannot stop it: searches and patterns over megabytes end within the statement's
// limit, and no function builds a value past the bound of one.
namespace {

// A stored text just under the bound of one value, all "a" but its last character, "b".
constexpr int kTextSize = 8 * 1024 * 1024;
// Bounds on elapsed time that a busy machine does not decide (MachinePace: ten times the quiet
// figure, as many times longer as the machine is slower now): what they guard against (a search
// costing its text's length times the sought text's, a call that never looks at the clock)
// takes minutes to hours. The quiet figures, of the longest case of each test:
constexpr qint64 kQuietMs = 1000;
constexpr qint64 kQuietLinearMs = 3000;
const QStringList kReadable = {u"文本表"_s};

class ReaderBoundsTest : public ReaderTest
{
protected:
    ReaderBoundsTest() : ReaderTest(kReadable) {}

    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute(u"CREATE TABLE 文本表 (序号 int IDENTITY(1,1), 内容 memo)"_s);
        conn().execute(u"INSERT INTO 文本表 (内容) VALUES (?)"_s,
                       {QString(kTextSize - 1, u'a') + u'b'});
        conn().execute(u"INSERT INTO 文本表 (内容) VALUES ('短')"_s);
        openReader();
    }
};

QString tooLong(const QString& function)
{
    return u"数据库错误："_s + function + u"：结果超过 9 MB，超出了一个值的上限。"_s;
}

const QString kPatternTooLong = u"数据库错误：Like 的模式太长：超过了 1000 个字节，请缩短模式。"_s;

TEST_F(ReaderBoundsTest, ALongLikePatternFailsAtOnce)
{
    const MachinePace pace;
    const QString tail = QString(49999, u'a');
    for (const QString& pattern : {u"%"_s + tail, u"#"_s + tail, u"%"_s + QString(999, u'a')}) {
        QElapsedTimer clock;
        clock.start();
        const QString sql =
            u"SELECT 序号 FROM 文本表 WHERE 内容 Like '"_s + pattern + u"' ORDER BY 序号"_s;
        if (pattern.size() > db::SqliteBackend::kReaderPatternBytes)
            EXPECT_TRUE(readerError(sql).startsWith(kPatternTooLong))
                << readerError(sql).left(200).toStdString();
        else
            EXPECT_EQ(readerError(sql), QString());
        EXPECT_LT(clock.elapsed(), pace.bound(kQuietMs));
    }
}

// The worst patterns the bound lets through (a long piece tried at every place of the text) end
// with the statement at its limit, on the engine's LIKE and on patterns with sets alike.
TEST_F(ReaderBoundsTest, ALikeOverALargeTextEndsAtTheLimit)
{
    limitTo(300);
    const MachinePace pace;
    const QString piece = QString(990, u'_') + u'c';
    for (const QString& pattern : {u"%"_s + piece + u'%', u"%"_s + piece + u"#%"_s}) {
        QElapsedTimer clock;
        clock.start();
        const QString error =
            readerError(u"SELECT 序号 FROM 文本表 WHERE 内容 Like '"_s + pattern + u'\'');
        EXPECT_TRUE(error.startsWith(db::ReaderTimeoutText(300) + u"\n数据库错误："_s))
            << error.left(200).toStdString();
        EXPECT_LT(clock.elapsed(), pace.bound(kQuietMs));
    }
    // The session goes on.
    EXPECT_EQ(readerValue(u"SELECT COUNT(*) AS n FROM 文本表"_s).toInt(), 2);
}

// Sought texts of a hundred thousand characters that match all but at one end, at every place
// of the text: each search costs the text's length, not its length times the sought's.
TEST_F(ReaderBoundsTest, SearchesInALargeTextTakeLinearTime)
{
    const QString endsApart = QString(99999, u'A') + u'b';
    const QString beginsApart = u'b' + QString(99999, u'A');
    const int found = kTextSize - int(endsApart.size()) + 1;
    const MachinePace pace;
    QElapsedTimer clock;
    clock.start();
    db::Recordset rows(
        *m_reader, u"SELECT InStr(内容, '%1') AS p, InStr(2, 内容, '%2') AS q, "
                   u"Len(Replace(内容, '%1', 'x')) AS r, "
                   u"Len(Replace(内容, '%1', 'x', 1, -1, 0)) AS s FROM 文本表 WHERE 序号 = 1"_s.arg(
                       endsApart, beginsApart));
    EXPECT_EQ(rows.value(0).toInt(), found);
    EXPECT_EQ(rows.value(1).toInt(), 0);
    EXPECT_EQ(rows.value(2).toInt(), found);
    EXPECT_EQ(rows.value(3).toInt(), kTextSize);
    EXPECT_LT(clock.elapsed(), pace.bound(kQuietLinearMs));
}

TEST_F(ReaderBoundsTest, AValuePastTheBoundFailsBeforeItIsMade)
{
    const struct
    {
        QString expression;
        QString function;
    } cases[] = {
        {u"String(3000000000, 'a')"_s, u"String"_s},
        {u"String(4000000, '字')"_s, u"String"_s},
        {u"Space(10000000)"_s, u"Space"_s},
        {u"内容 & 内容"_s, u"&"_s},
        {u"Replace(内容, 'a', 'aa')"_s, u"Replace"_s},
        {u"Replace(内容, 'b', String(2000000, 'x'))"_s, u"Replace"_s},
    };
    const MachinePace pace;
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QString sql = u"SELECT "_s + c.expression + u" AS v FROM 文本表 WHERE 序号 = 1"_s;
        EXPECT_TRUE(readerError(sql).startsWith(tooLong(c.function)))
            << c.expression.toStdString() << ": " << readerError(sql).toStdString();
        EXPECT_LT(clock.elapsed(), pace.bound(kQuietMs));
    }
    // The program's own statements meet the same bound.
    EXPECT_TRUE(errorOf([&] {
                    db::Recordset(conn(), u"SELECT String(3000000000, 'a') AS v"_s);
                }).startsWith(tooLong(u"String"_s)));
    // What stays under it is made.
    EXPECT_EQ(
        readerValue(u"SELECT Len(内容 & String(1000, '字')) AS v FROM 文本表 WHERE 序号 = 1"_s)
            .toInt(),
        kTextSize + 1000);
}

// The old dialect's answers over ordinary texts.
TEST_F(ReaderBoundsTest, InStrReplaceAndLikeAnswerAsTheOldDialect)
{
    const struct
    {
        QString expression;
        QVariant expected; // invalid: Null
    } cases[] = {
        {u"InStr('abcabc', 'c')"_s, 3},
        {u"InStr(4, 'abcabc', 'c')"_s, 6},
        {u"InStr('xxABCabc', 'cA')"_s, 5},
        {u"InStr('abc', 'x')"_s, 0},
        {u"InStr(5, 'abc', 'a')"_s, 0},
        {u"InStr(2, 'abc', '')"_s, 2},
        {u"InStr('产品编码', '编码')"_s, 3},
        {u"InStr(Null, 'a')"_s, QVariant()},
        {u"InStr('abc', Null)"_s, QVariant()},
        {u"Replace('aXbxc', 'x', '-')"_s, u"a-b-c"_s},
        {u"Replace('aXbxc', 'x', '-', 1, -1, 0)"_s, u"aXb-c"_s},
        {u"Replace('abcabc', 'b', '', 3)"_s, u"cac"_s},
        {u"Replace('abab', 'A', 'x', 1, 1)"_s, u"xbab"_s},
        {u"Replace('aaa', 'aa', 'b')"_s, u"ba"_s},
        {u"Replace('abc', '', 'x')"_s, u"abc"_s},
        {u"Replace('abc', 'a', 'x', 5)"_s, u""_s},
        {u"Replace('产品A', 'a', '乙')"_s, u"产品乙"_s},
        {u"Replace(Null, 'a', 'b')"_s, QVariant()},
        {u"Replace('abc', 'a', Null)"_s, QVariant()},
        {u"'ABC' Like 'a%'"_s, -1},
        {u"'ÄB' Like 'ä%'"_s, -1}, // every letter's case, not the ASCII letters' alone
        {u"'a_c' Like 'a_c'"_s, -1},
        {u"'abcbc' Like '%b_'"_s, -1},
        {u"'abcbd' Like 'a%c'"_s, 0},
        {u"'' Like '%'"_s, -1},
        {u"'产品12' Like '产品#'"_s, 0},
        {u"'产品1' Like '产品#'"_s, -1},
        {u"'Bx' Like '[a-c]?'"_s, -1},
        {u"'dx' Like '[!a-c]x'"_s, -1},
        {u"'ÄX' Like 'ä[x]'"_s, -1},
        {u"'a1b2' Like '%#%#'"_s, -1},
    };
    for (const auto& c : cases) {
        const QVariant value = readerValue(u"SELECT ("_s + c.expression + u") AS v"_s);
        if (!c.expected.isValid())
            EXPECT_TRUE(value.isNull()) << c.expression.toStdString();
        else
            EXPECT_EQ(value.toString(), c.expected.toString()) << c.expression.toStdString();
    }
    // An escape the statement names keeps its wildcards literal.
    EXPECT_EQ(db::QueryWholeNumber(m_reader->backend(),
                                   u"SELECT ('a%c' LIKE 'a!%c' ESCAPE '!') + ('abc' LIKE 'a!%c' "
                                   u"ESCAPE '!') * 10 + ('a!' LIKE 'a!' ESCAPE '!') * 100"_s),
              1);
}

// Of the engine's functions and expressions the old dialect does not know, those whose time
// grows with the product of their texts' lengths are not an operator's.
TEST_F(ReaderBoundsTest, EngineFunctionsOfQuadraticTimeAreRefused)
{
    auto error = [&](const QString& sql) {
        return errorOf([&] { db::QueryRows(m_reader->backend(), sql); });
    };
    EXPECT_TRUE(error(u"SELECT 内容 GLOB '*a*b' FROM 文本表"_s)
                    .startsWith(db::ReaderFunctionRefusal(u"glob"_s)));
    // REGEXP is there for the translator's Like patterns alone.
    EXPECT_TRUE(error(u"SELECT 内容 REGEXP '(a*)*c' FROM 文本表"_s)
                    .startsWith(u"数据库错误：查询中的 REGEXP 只能比较 Like 的模式。"_s));
    for (const QString& trim : {u"trim"_s, u"ltrim"_s, u"rtrim"_s})
        EXPECT_TRUE(error(u"SELECT "_s + trim + u"(内容, 'ab') FROM 文本表"_s)
                        .startsWith(u"数据库错误：Trim、LTrim 和 RTrim 只接受一个参数。"_s))
            << trim.toStdString();
    EXPECT_EQ(db::QueryRows(m_reader->backend(), u"SELECT trim('  x ') AS t"_s)[0][0].toString(),
              u"x"_s);
}

// The engine's memory and temporary files of an operator's statement end at their bounds, as the
// server's reader role's do: a row of many made values, a sort of large ones. Each ends within
// ten times its quiet figure, measured against an honest statement of the same kind in the same
// run (so that the machine's load moves both alike): on a quiet machine the row stops in about
// the honest one's time, the sort in about ten times that of a sort of two of the texts.
TEST_F(ReaderBoundsTest, TheEnginesMemoryAndTemporaryFilesEndAtTheirBounds)
{
    constexpr qint64 kMb = 1024 * 1024;
    const ScopedReaderBounds bounds(64 * kMb, 32 * kMb);
    // The limit is not what ends them.
    limitTo(600000);
    ASSERT_TRUE(db::SqliteReaderStore::countsMemory());
    auto columns = [](int n) {
        QStringList items;
        for (int i = 1; i <= n; ++i)
            items << u"String(9000000, 'x') AS c%1"_s.arg(i);
        return items.join(u", "_s);
    };
    // The honest statement's time; the slower of two runs, before and after.
    auto honest = [&](const QString& sql) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(readerError(sql), QString());
        return std::max<qint64>(clock.elapsed(), 50);
    };
    const struct
    {
        QString statement;
        QString calibration; // of the same kind, under the bounds
        int quietRatio;      // the statement's time over the calibration's, on a quiet machine
        QString refusal;
    } cases[] = {
        {u"SELECT "_s + columns(30) + u" FROM 文本表"_s,
         u"SELECT "_s + columns(2) + u" FROM 文本表 WHERE 序号 = 1"_s, 1,
         db::ReaderMemoryFullText(64 * kMb)},
        {u"SELECT a.序号 FROM 文本表 AS a, 文本表 AS b, 文本表 AS c, 文本表 AS d "
         u"ORDER BY a.内容 & b.序号 & c.序号 & d.序号"_s,
         u"SELECT a.序号 FROM 文本表 AS a ORDER BY a.内容 & a.序号"_s, 10,
         db::ReaderTemporaryFullText(32 * kMb)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        const qint64 before = honest(c.calibration);
        ResourceWatch watch;
        const QString error = readerError(c.statement);
        const ResourceWatch::Figures used = watch.stop();
        const qint64 calibration = std::max(before, honest(c.calibration));
        // The bound alone: not the engine's "out of memory" or "disk is full", nor the statement
        // as it was translated.
        EXPECT_EQ(error, c.refusal) << error.left(300).toStdString();
        EXPECT_LT(used.temporaryPeak, 2 * 32 * kMb) << used.temporaryPeak;
        EXPECT_LT(used.processPeak, 3 * 64 * kMb) << used.processPeak;
        EXPECT_LT(used.milliseconds, 10 * c.quietRatio * calibration)
            << used.milliseconds << " ms, the honest statement " << calibration << " ms";
        RecordProperty(c.refusal == db::ReaderMemoryFullText(64 * kMb) ? "memory_ms_per_honest_ms"
                                                                        : "sort_ms_per_honest_ms",
                       QString::number(double(used.milliseconds) / double(calibration), 'f', 2)
                           .toStdString());
    }
    // The session goes on, and an ordinary sort and group still read.
    EXPECT_EQ(readerValue(u"SELECT COUNT(*) AS n FROM (SELECT 内容 FROM 文本表 GROUP BY 内容 "
                          u"ORDER BY 内容 DESC)"_s)
                  .toInt(),
              2);
}

} // namespace
