#include "DbFixture.h"
#include "MachinePace.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/SqliteBackend.h"

#include <QElapsedTimer>
#include <QThread>

#include <optional>
#include <sqlite3.h>

// An operator's read-only session on the local file: what its statements may read, how long they
// may run and how large a value they may make.
namespace {

// The tables the reader is given, as the program gives it its own.
const QStringList kReadable = {u"产品"_s, u"用户密码"_s};

class ReaderSessionTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品名称 char(50), "
                       u"图片 image)"_s);
        conn().execute(u"CREATE TABLE 用户密码 (用户名 char(20), 密码 char(20))"_s);
        conn().execute(u"INSERT INTO 用户密码 (用户名, 密码) VALUES ('管理员', 'geheim')"_s);
        for (int i = 1; i <= 51; ++i)
            conn().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
        m_reader = conn().openReader(kReadable);
    }
    QString readerError(const QString& sql)
    {
        return errorOf([&] { db::QueryRows(m_reader->backend(), sql); });
    }
    // The reader's statements from now on end after milliseconds.
    void limitTo(int milliseconds)
    {
        m_limit.emplace(milliseconds);
        m_reader = conn().openReader(kReadable);
    }

    std::optional<ScopedReaderLimit> m_limit;
    std::unique_ptr<db::Connection> m_reader;
};

const QString kCrossJoin = u"SELECT COUNT(*) AS n FROM 产品 a, 产品 b, 产品 c, 产品 d, 产品 e, "
                           u"产品 f, 产品 g, 产品 h"_s;

TEST_F(ReaderSessionTest, AStatementEndsAtTheLimitAndTheSessionGoesOn)
{
    limitTo(300);
    const MachinePace pace;
    const QString expected = db::ReaderTimeoutText(300) + u"\n数据库错误："_s;
    QElapsedTimer clock;
    clock.start();
    const QString whole = readerError(kCrossJoin);
    EXPECT_TRUE(whole.startsWith(expected)) << whole.toStdString();
    EXPECT_TRUE(whole.contains(kCrossJoin));
    EXPECT_LT(clock.elapsed(), pace.bound(500));
    // The same session reads the next statement, and its transactions still open and end.
    EXPECT_EQ(db::QueryWholeNumber(m_reader->backend(), u"SELECT COUNT(*) FROM 产品"_s), 51);
    {
        db::Transaction view(*m_reader);
        clock.restart();
        const QString inside = errorOf([&] { db::Recordset(*m_reader, kCrossJoin); });
        EXPECT_TRUE(inside.startsWith(expected)) << inside.toStdString();
        EXPECT_LT(clock.elapsed(), pace.bound(500));
    }
    EXPECT_EQ(db::Recordset(*m_reader, u"SELECT 产品名称 FROM 产品"_s).value(0).toString(),
              u"产品1"_s);
}

// Read in portions, the limit counts from the opening: every portion comes quickly, the walk as
// a whole ends at the limit.
TEST_F(ReaderSessionTest, TheLimitCoversEveryPortionOfAStatement)
{
    limitTo(300);
    const MachinePace pace;
    QElapsedTimer clock;
    clock.start();
    db::Recordset rows;
    rows.openInPortions(*m_reader,
                        u"SELECT a.产品编码 FROM 产品 a, 产品 b, 产品 c, 产品 d, 产品 e"_s, 100);
    EXPECT_EQ(rows.recordCount(), 100);
    const QString failure = errorOf([&] {
        while (!rows.isEOF())
            rows.moveNext();
    });
    EXPECT_TRUE(failure.startsWith(db::ReaderTimeoutText(300) + u'\n')) << failure.toStdString();
    EXPECT_LT(clock.elapsed(), pace.bound(500));
    EXPECT_GT(rows.recordCount(), 100);
    // A cursor opened long ago ends at its first portion after the limit, however little that
    // portion asks for.
    db::Recordset late;
    late.openInPortions(*m_reader, u"SELECT 产品编码 FROM 产品"_s, 1);
    QThread::msleep(350);
    const QString lateFailure = errorOf([&] { late.moveNext(); });
    EXPECT_TRUE(lateFailure.startsWith(db::ReaderTimeoutText(300) + u'\n'))
        << lateFailure.toStdString();
    EXPECT_EQ(db::QueryWholeNumber(m_reader->backend(), u"SELECT COUNT(*) FROM 产品"_s), 51);
}

// The rows of a statement together are bounded too: values of some kilobytes over a cross join
// end at the bound, read whole or in portions, and the rows before it stay read.
TEST_F(ReaderSessionTest, AStatementsRowsTogetherStayBounded)
{
    EXPECT_EQ(db::ReaderResultTooLargeText(db::ReaderResultLimit()),
              u"查询结果太大：读出的数据超过了 512 MB，其余的行不再读取。请缩小查询的范围。"_s);
    struct Bound
    {
        Bound() { db::SetReaderResultLimit(8 * 1024 * 1024); }
        ~Bound() { db::SetReaderResultLimit(qint64(512) * 1024 * 1024); }
    } bound;
    m_reader = conn().openReader(kReadable);
    const QString big = u"SELECT String(100000, 'x') AS x FROM 产品 a, 产品 b"_s;
    const QString expected = db::ReaderResultTooLargeText(8 * 1024 * 1024);
    EXPECT_EQ(readerError(big), expected);
    db::Recordset rows;
    rows.openInPortions(*m_reader, big, 20);
    const QString failure = errorOf([&] {
        while (!rows.isEOF())
            rows.moveNext();
    });
    EXPECT_EQ(failure, expected);
    // A text counts as the process holds it: its bytes as read and the window's copy of it.
    EXPECT_EQ(rows.recordCount(), 8 * 1024 * 1024 / (db::kReaderHeldTextFactor * 100000 + 16));
    // Rows within the bound read whole, and the session goes on.
    EXPECT_EQ(
        db::QueryRows(m_reader->backend(), u"SELECT String(50000, 'x') AS x FROM 产品"_s).size(),
        51);
}

// No value a statement makes grows past the bound, and none the program stores is refused: a
// picture as large as the program lets one be, in a row sorted with the others.
TEST_F(ReaderSessionTest, ValuesStayBoundedAndStoredPicturesRead)
{
    constexpr int bound = db::SqliteBackend::kReaderValueBytes;
    // The engine's printf, whose widths make a value of any length from nothing, is not an
    // operator's, nor the engine's format beyond the arguments of the program's Format.
    sqlite3_memory_highwater(1);
    EXPECT_TRUE(readerError(u"SELECT printf('%.*c', 99999999, 'x') AS a FROM 产品"_s)
                    .startsWith(db::ReaderFunctionRefusal(u"printf"_s)));
    EXPECT_TRUE(readerError(u"SELECT format('%.*c%s', 99999999, 'x', 'y', 'z') AS a FROM 产品"_s)
                    .startsWith(u"数据库错误：Format 需要 1 到 4 个参数。"_s));
    for (const QString& blob : {u"zeroblob"_s, u"randomblob"_s})
        EXPECT_TRUE(readerError(u"SELECT length("_s + blob + u"(999999999)) AS a FROM 产品"_s)
                        .startsWith(db::ReaderFunctionRefusal(blob)))
            << blob.toStdString();
    // Other values fail with the engine's description.
    for (const QString& sql : {u"SELECT group_concat(String(1000000, 'x')) AS g FROM 产品"_s,
                               u"SELECT quote(String(5000000, '''')) AS h FROM 产品"_s})
        EXPECT_TRUE(readerError(sql).contains(u"值太长，超出了数据库的上限。"_s)) << sql.toStdString();
    // Replace is the program's, which refuses before it builds.
    EXPECT_TRUE(
        readerError(u"SELECT replace(String(1000000, 'x'), 'x', 'xxxxxxxxxx') AS r FROM 产品"_s)
            .startsWith(u"数据库错误：Replace：结果超过 9 MB，超出了一个值的上限。"_s));
    EXPECT_LT(sqlite3_memory_highwater(0), 3 * bound);
    // Nor does the engine take a statement longer than any an operator types.
    const QString longStatement =
        u"SELECT '"_s + QString(db::SqliteBackend::kReaderSqlBytes, u'x') + u"' AS x FROM 产品"_s;
    EXPECT_TRUE(
        readerError(longStatement)
            .startsWith(u"语句太长：最多 1000000 个字节。\n数据库错误：语句太长。"_s));

    const QByteArray picture(bound - 1024 * 1024, '\xab');
    conn().execute(u"UPDATE 产品 SET 图片 = ? WHERE 产品编码 = 7"_s, {picture});
    db::Recordset rows(*m_reader, u"SELECT * FROM 产品 ORDER BY 产品名称 DESC"_s);
    ASSERT_EQ(rows.recordCount(), 51);
    while (!rows.isEOF() && rows.value(u"产品编码"_s).toInt() != 7)
        rows.moveNext();
    ASSERT_FALSE(rows.isEOF());
    EXPECT_EQ(rows.value(u"图片"_s).toByteArray(), picture);
    EXPECT_TRUE(
        readerError(u"SELECT 图片 || 图片 AS x FROM 产品"_s).contains(u"值太长，超出了数据库的上限。"_s));
}

// As the server's reader role: the tables it was given but the passwords, nothing else.
TEST_F(ReaderSessionTest, ReadsTheTablesItWasGivenAlone)
{
    conn().execute(u"CREATE TABLE 私表 (a int)"_s);
    conn().execute(u"CREATE VIEW 在线用户 AS SELECT * FROM 用户密码"_s);
    conn().execute(u"CREATE VIEW 产品视图 AS SELECT 产品名称 FROM 产品"_s);
    conn().execute(
        u"CREATE VIEW 名称视图 AS WITH n AS (SELECT 产品名称 FROM 产品) SELECT * FROM n"_s);
    struct Case
    {
        QString statement;
        QString refusal; // the refusal's first line
    };
    const QString password = db::ReaderPasswordRefusal();
    const Case cases[] = {
        {u"SELECT * FROM dbstat"_s, u"只能查询程序的数据表，不能读取 dbstat。"_s},
        {u"SELECT name, ncell FROM dbstat WHERE name = '用户密码'"_s,
         u"只能查询程序的数据表，不能读取 dbstat。"_s},
        {u"SELECT * FROM sqlite_stmt"_s, u"只能查询程序的数据表，不能读取 sqlite_stmt。"_s},
        {u"SELECT sql FROM sqlite_schema"_s, u"只能查询程序的数据表，不能读取 sqlite_master。"_s},
        {u"SELECT sql FROM sqlite_master"_s, u"只能查询程序的数据表，不能读取 sqlite_master。"_s},
        {u"SELECT * FROM sqlite_temp_schema"_s,
         u"只能查询程序的数据表，不能读取 sqlite_temp_master。"_s},
        {u"SELECT * FROM pragma_table_info('用户密码')"_s,
         u"只能查询程序的数据表，不能读取 pragma_table_info。"_s},
        {u"SELECT * FROM 私表"_s, u"只能查询程序的数据表，不能读取 私表。"_s},
        {u"SELECT 产品名称 FROM 产品 WHERE 产品编码 IN (SELECT a FROM 私表)"_s,
         u"只能查询程序的数据表，不能读取 私表。"_s},
        {u"SELECT * FROM 产品视图"_s, u"只能查询程序的数据表，不能读取视图 产品视图。"_s},
        {u"SELECT 1 AS x FROM 名称视图"_s, u"只能查询程序的数据表，不能读取视图 名称视图。"_s},
        {u"SELECT * FROM 用户密码"_s, password},
        {u"SELECT COUNT(*) AS n FROM 在线用户"_s, password},
        // A recursive query, which the old dialect had not, wherever it stands.
        {u"WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 51) "
         u"SELECT COUNT(*) FROM r, 产品 WHERE 产品.产品编码 = r.i"_s,
         db::ReaderWithRefusal(true)},
        {u"SELECT 产品名称 FROM 产品 WHERE 产品编码 IN (WITH RECURSIVE r(i) AS (SELECT 1 UNION "
         u"ALL SELECT i + 1 FROM r) SELECT i FROM r)"_s,
         db::ReaderWithRefusal(true)},
    };
    for (const Case& c : cases) {
        const QString refusal = readerError(c.statement);
        EXPECT_EQ(refusal.section(u'\n', 0, 0), c.refusal) << c.statement.toStdString();
    }
    // Its own tables read, through a plain common table expression of the engine's too, and
    // the program looks up their columns as before.
    for (const QString& sql :
         {u"SELECT COUNT(*) FROM 产品"_s,
          u"WITH n AS (SELECT 产品名称 FROM 产品) SELECT COUNT(*) FROM n"_s})
        EXPECT_EQ(db::QueryWholeNumber(m_reader->backend(), sql), 51) << sql.toStdString();
    EXPECT_EQ(m_reader->backend().tableColumns(u"用户密码"_s).size(), 2);
    EXPECT_TRUE(m_reader->backend().tableNames().contains(u"私表"_s));
}

} // namespace
