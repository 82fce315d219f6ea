#include "DbFixture.h"
#include "MachinePace.h"
#include "ResourceWatch.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Backend.h"
#include "platform/db/PgReaderCalls.h"
#include "platform/db/QueryRows.h"

#include <QElapsedTimer>

#include <optional>

// An operator's statement on the server: no call outlives the limit by more than a moment, no
// value it makes grows past its bound, its plan is read only when small, and it reads the
// program's tables alone.
namespace {

class ServerReaderBoundsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品名称 varchar(50))"_s);
        for (int i = 1; i <= 3; ++i)
            conn().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
        try {
            // What the server holds a reader's session to.
            conn().backend().execute(
                u"CREATE OR REPLACE FUNCTION mervanta.mv_test_setting(name text) RETURNS text "
                u"LANGUAGE plpgsql STABLE AS $$BEGIN RETURN current_setting(name); END$$"_s);
        } catch (const db::DbError&) {
            // Made at the same moment by a test in another process.
        }
        m_reader = conn().openReader({u"产品"_s});
    }
    // The reader's statements from now on end after milliseconds.
    void limitTo(int milliseconds)
    {
        m_limit.emplace(milliseconds);
        m_reader = conn().openReader({u"产品"_s});
    }
    QString readerError(const QString& jetSql)
    {
        return errorOf([&] { db::Recordset(*m_reader, jetSql); });
    }
    int productCount()
    {
        return db::Recordset(*m_reader, u"SELECT COUNT(*) FROM 产品"_s).value(0).toInt();
    }

    std::optional<ScopedReaderLimit> m_limit;
    std::unique_ptr<db::Connection> m_reader;
};

// The searches that ran two minutes past the limit: a sought text of a hundred thousand
// characters that nearly matches at each of three million places.
TEST_P(ServerReaderBoundsTest, SearchesEndAtTheLimit)
{
    limitTo(1000);
    const MachinePace pace;
    const QString near = u"String(3000000, 'a') & 产品名称, 'b' & String(100000, 'a')"_s;
    const QString likeNear =
        u"String(9000000 + 0 * 产品编码, 'a') & 产品名称 LIKE '*"_s + QString(98, u'a') + u"b'"_s;
    for (const QString& sql : {u"SELECT InStr("_s + near + u") AS x FROM 产品"_s,
                               u"SELECT InStr(2, "_s + near + u") AS x FROM 产品"_s,
                               u"SELECT Replace("_s + near + u", 'c') AS x FROM 产品"_s,
                               u"SELECT COUNT(*) AS n FROM 产品 WHERE "_s + likeNear}) {
        SCOPED_TRACE(sql.toStdString());
        // A session whose call did not stop in time is closed: each statement has its own, as in
        // the query tool.
        m_reader = conn().openReader({u"产品"_s});
        QElapsedTimer clock;
        clock.start();
        const QString failure = readerError(sql);
        EXPECT_LT(clock.elapsed(), 1000 + pace.bound(1000)); // a busy machine decides nothing
        EXPECT_TRUE(failure.isEmpty() || failure.startsWith(db::ReaderTimeoutText(1000)))
            << failure.toStdString();
        EXPECT_EQ(db::Recordset(conn(), u"SELECT COUNT(*) FROM 产品"_s).value(0).toInt(), 3);
    }
    // Nothing of the cancelled statements holds the table.
    conn().execute(u"ALTER TABLE 产品 ADD COLUMN 备注 varchar(10)"_s);
}

TEST_P(ServerReaderBoundsTest, MadeTextsStayBoundedAndOrdinaryOnesAreAsBefore)
{
    const struct
    {
        QString sql;
        QString failure; // empty: the statement reads
    } cases[] = {
        {u"SELECT String(9500000, 'x') AS s FROM 产品"_s,
         u"函数 String 要生成的文字超过了 9 MB。"_s},
        {u"SELECT Len(String(产品编码 * 3000000, 'x') & 产品名称) AS s FROM 产品"_s, {}},
        {u"SELECT String(4000000, '中') AS s FROM 产品"_s,
         u"函数 String 要生成的文字超过了 9 MB。"_s},
        {u"SELECT Space(9500000) & 产品名称 AS s FROM 产品"_s,
         u"函数 Space 要生成的文字超过了 9 MB。"_s},
        {u"SELECT String(产品编码 + 5000000, 'x') & 产品名称 & String(产品编码 + 5000000, 'y') "
         u"AS s FROM 产品"_s,
         u"运算 & 要生成的文字超过了 9 MB。"_s},
        {u"SELECT Replace(String(1000, 'x') & 产品名称, 'X', String(10000, 'y')) AS s FROM 产品"_s,
         u"函数 Replace 要生成的文字超过了 9 MB。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const QString failure = readerError(c.sql);
        if (c.failure.isEmpty())
            EXPECT_EQ(failure, QString());
        else
            EXPECT_TRUE(failure.startsWith(u"数据库错误："_s + c.failure + u'\n'))
                << failure.toStdString();
    }
    db::Recordset rows(
        *m_reader,
        u"SELECT String(3, 'ab') & Space(2) & 产品名称 & Null & 2 AS s, Replace(产品名称, '品', "
        u"'物') AS r, Replace('aXbxc', 'x', '-', 2, 1) AS c, Replace('aXbxc', 'x', '-', 1, -1, 0) "
        u"AS b, InStr(产品名称, '品') AS i, InStr(3, 'abcABC', 'B') AS j FROM 产品 WHERE "
        u"产品编码 = 1"_s);
    EXPECT_EQ(rows.value(u"s"_s).toString(), u"aaa  产品12"_s);
    EXPECT_EQ(rows.value(u"r"_s).toString(), u"产物1"_s);
    EXPECT_EQ(rows.value(u"c"_s).toString(), u"-bxc"_s);
    EXPECT_EQ(rows.value(u"b"_s).toString(), u"aXb-c"_s);
    EXPECT_EQ(rows.value(u"i"_s).toInt(), 2);
    EXPECT_EQ(rows.value(u"j"_s).toInt(), 5);
}

TEST_P(ServerReaderBoundsTest, WhatMakesValuesOfAnySizeIsRefusedByName)
{
    const struct
    {
        QString sql;
        QString function;
    } cases[] = {
        {u"SELECT array_length(array_agg(repeat('x', 100000000) & p.产品名称), 1) AS n FROM 产品 "
         u"AS p, 产品 AS q"_s,
         u"array_agg"_s},
        {u"SELECT repeat('x', 100) AS x FROM 产品"_s, u"repeat"_s},
        {u"SELECT string_agg(产品名称, ',') AS x FROM 产品"_s, u"string_agg"_s},
        {u"SELECT lpad(产品名称, 100000000, 'x') AS x FROM 产品"_s, u"lpad"_s},
        {u"SELECT strpos(产品名称, 'x') AS x FROM 产品"_s, u"strpos"_s},
        {u"SELECT btrim(产品名称, 'ab') AS x FROM 产品"_s, u"btrim"_s},
        {u"SELECT pg_catalog.ltrim(产品名称, 'ab') AS x FROM 产品"_s, u"ltrim"_s},
    };
    for (const auto& c : cases) {
        const QString error = readerError(c.sql);
        EXPECT_TRUE(error.startsWith(db::ReaderFunctionRefusal(c.function) + u'\n'))
            << c.sql.toStdString() << "\n" << error.toStdString();
    }
    // A function no engine has is the server's to report.
    const QString unknown = readerError(u"SELECT NoSuchFunction(产品名称) AS x FROM 产品"_s);
    EXPECT_TRUE(unknown.startsWith(u"函数“nosuchfunction”不存在。\n数据库错误："_s) &&
                unknown.contains(u"函数 nosuchfunction(citext) 不存在。"_s))
        << unknown.toStdString();
}

// The plan of a statement is handed over only when it is small: a plan that holds a constant
// the server computed while planning is refused by its size, on the server.
TEST_P(ServerReaderBoundsTest, AHugePlanIsRefusedBeforeItIsRead)
{
    const QString failure = readerError(u"SELECT 产品名称 FROM 产品 WHERE 产品名称 = '"_s +
                                        QString(5000000, u'x') + u"'"_s);
    EXPECT_TRUE(failure.section(u'\n', 0, 0).endsWith(
        u"查询的执行计划超过了 4 MB，不能执行。请缩短语句中很长的文字或数值列表。"_s))
        << failure.left(300).toStdString();
    // The program's own statement with a value: planned with it, so held to the same bound.
    const QString withValue = errorOf([&] {
        db::Recordset(*m_reader, u"SELECT 产品名称 FROM 产品 WHERE 产品名称 = ?"_s,
                      {QString(5000000, u'x')});
    });
    EXPECT_TRUE(withValue.startsWith(
        u"查询的执行计划超过了 4 MB，不能执行。请缩短语句中很长的文字或数值列表。\n"_s))
        << withValue.left(300).toStdString();
    // The server plans one statement alone: a second one is never run on its way.
    EXPECT_TRUE(readerError(u"SELECT 产品名称 FROM 产品; SET statement_timeout TO 0"_s)
                    .startsWith(u"数据库错误："_s));
    EXPECT_NE(db::Recordset(*m_reader, u"SELECT mv_test_setting('statement_timeout') AS t FROM "
                                       u"产品"_s)
                  .value(0)
                  .toString(),
              u"0"_s);
    // A long text written in a statement reads.
    EXPECT_EQ(readerError(u"SELECT COUNT(*) AS n FROM 产品 WHERE 产品名称 <> '"_s +
                          QString(500000, u'x') + u"'"_s),
              QString());
}

// A text longer than any the reader's statements may become is never sent: refused as too
// complex before the server sees it, its plan never made.
TEST_P(ServerReaderBoundsTest, ATextPastTheLongestIsNeverSent)
{
    const qint64 sent = m_reader->statementCount();
    const QString failure = readerError(u"SELECT COUNT(*) AS n FROM 产品 WHERE 产品名称 <> '"_s +
                                        QString(9 * 1024 * 1024, u'x') + u"'"_s);
    EXPECT_EQ(failure.section(u'\n', 0, 0), db::QueryTooComplexText())
        << failure.left(300).toStdString();
    EXPECT_EQ(m_reader->statementCount(), sent);
}

TEST_P(ServerReaderBoundsTest, TheCatalogueAndLongLikePatternsAreRefused)
{
    const QString longPattern = QString(101, u'a');
    const struct
    {
        QString sql;
        QString refusal; // the first line
    } cases[] = {
        {u"SELECT COUNT(*) AS n FROM pg_class"_s, u"只能查询程序的数据表，不能读取 pg_class。"_s},
        {u"SELECT * FROM pg_class"_s, u"只能查询程序的数据表，不能读取 pg_class。"_s},
        {u"SELECT rolname, rolpassword FROM pg_roles"_s,
         u"只能查询程序的数据表，不能读取 pg_roles。"_s},
        {u"SELECT * FROM pg_catalog.pg_authid"_s, u"只能查询程序的数据表，不能读取 pg_authid。"_s},
        {u"SELECT Max(c.relname) AS n FROM pg_catalog.pg_class AS c, 产品"_s,
         u"只能查询程序的数据表，不能读取 pg_class。"_s},
        {u"SELECT Max(rolname) AS n FROM pg_roles"_s,
         u"只能查询程序的数据表，不能读取 pg_roles。"_s},
        {u"SELECT Max(prosrc) AS n FROM pg_proc"_s, u"只能查询程序的数据表，不能读取 pg_proc。"_s},
        {u"SELECT 产品名称 FROM 产品 WHERE 产品名称 LIKE '"_s + longPattern + u"'"_s,
         u"LIKE 的模式太长：最多 100 个字符。"_s},
        {u"SELECT 产品名称 FROM 产品 WHERE 产品名称 LIKE 产品名称 & '*'"_s,
         u"LIKE 的模式只能是写在语句中的文字（最多 100 个字符），不能是字段或表达式。"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readerError(c.sql).section(u'\n', 0, 0), c.refusal) << c.sql.toStdString();
    EXPECT_EQ(db::Recordset(*m_reader, u"SELECT COUNT(*) FROM 产品 WHERE 产品名称 LIKE '*品"_s +
                                           QString(97, u'?') + u"' OR 产品名称 LIKE '[a-c]*'"_s)
                  .value(0)
                  .toInt(),
              0);
}

// What reaches an unbounded function or the catalogue by another spelling than its name (an
// operator, a function named like syntax, a cast, an array) is refused by what the server resolved
// it to, before anything runs.
TEST_P(ServerReaderBoundsTest, WhatAStatementUsesIsJudgedByItsIdentityNotItsSpelling)
{
    const QString big = u"String(9000000, 产品名称)"_s;
    const QString likeRefusal =
        u"LIKE 的模式只能是写在语句中的文字（最多 100 个字符），不能是字段或表达式。"_s;
    const struct
    {
        QString sql;
        QString refusal; // the first line
    } cases[] = {
        // the engine's join of texts, outside the bound of "&"
        {u"SELECT Len(%1 || %1 || %1 || %1) AS n FROM 产品 WHERE 产品编码 = 1"_s.arg(big),
         db::ReaderFunctionRefusal(u"||"_s)},
        {u"SELECT 产品编码 || 'x' AS n FROM 产品"_s, db::ReaderFunctionRefusal(u"||"_s)},
        // LIKE as a function, of the engine and of the program's text type
        {u"SELECT like(%1, '%' & String(20000, 产品名称) & 'b') AS n FROM 产品"_s.arg(big),
         likeRefusal},
        {u"SELECT texticlike(产品名称, 产品名称 & '%') AS n FROM 产品"_s, likeRefusal},
        {u"SELECT to_char(Date(), String(9000000, 'J') & 产品名称) AS d FROM 产品"_s,
         db::PgReaderCalls::patternRefusal(db::PgIdentities::Pattern::Format, false)},
        // the catalogue's names by a cast, a constant or the session
        {u"SELECT (产品编码 + 16380)::regclass AS c FROM 产品"_s,
         u"只能查询程序的数据表，不能读取 regclass。"_s},
        {u"SELECT (产品编码 + 9)::oid::regrole AS c FROM 产品"_s,
         u"只能查询程序的数据表，不能读取 regrole。"_s},
        {u"SELECT 产品编码::regnamespace AS c FROM 产品"_s,
         u"只能查询程序的数据表，不能读取 regnamespace。"_s},
        {u"SELECT 'pg_read_file(text)'::regprocedure AS c FROM 产品"_s,
         u"只能查询程序的数据表，不能读取 regprocedure。"_s},
        {u"SELECT current_user AS c FROM 产品"_s, u"只能查询程序的数据表，不能读取 current_user。"_s},
        // arrays made by the statement, and other values of any size
        {u"SELECT cardinality(ARRAY(SELECT %1 FROM 产品)) AS n FROM 产品"_s.arg(big),
         db::ReaderFunctionRefusal(u"cardinality"_s)},
        {u"SELECT 产品编码 FROM 产品 WHERE 产品名称 = ANY(ARRAY(SELECT %1 FROM 产品))"_s.arg(big),
         db::PgReaderCalls::constructRefusal(u"ARRAY"_s)},
        {u"SELECT CAST(产品名称 AS char(10000000)) AS c FROM 产品"_s,
         db::ReaderFunctionRefusal(u"bpchar"_s)},
        {u"SELECT xmlelement(name x, 产品名称) AS x FROM 产品"_s,
         db::PgReaderCalls::constructRefusal(u"XMLEXPR"_s)},
        {u"SELECT 产品名称::xml AS x FROM 产品"_s, db::PgReaderCalls::typeRefusal(u"xml"_s)},
    };
    for (const auto& c : cases) {
        const QString failure = readerError(c.sql);
        EXPECT_EQ(failure.section(u'\n', 0, 0), c.refusal) << c.sql.toStdString();
        // Refused before it runs: the program's judgement alone, no word of the engine's.
        EXPECT_FALSE(failure.contains(u"数据库错误："_s)) << failure.left(300).toStdString();
    }
    // Judged alike inside a transaction of the reader's, which is read-only.
    {
        db::Transaction view(*m_reader);
        EXPECT_EQ(readerError(cases[0].sql).section(u'\n', 0, 0), cases[0].refusal);
        EXPECT_EQ(productCount(), 3);
    }
    // The program's own translations of the same: the join, LIKE, lists and choices.
    db::Recordset rows(*m_reader,
                       u"SELECT Len(产品名称 & 产品编码) AS n, Choose(2, 'a', 产品名称) AS c FROM 产品 "
                       u"WHERE 产品编码 IN (1, 3) AND 产品名称 Like '产品%' AND "
                       u"产品名称 Like '[a-c产]品#' ORDER BY 产品编码"_s);
    EXPECT_EQ(rows.value(u"n"_s).toInt(), 4);
    EXPECT_EQ(rows.value(u"c"_s).toString(), u"产品1"_s);
}

// The server holds whatever a row computes until the row is done: a row whose made texts could
// pass the bound together is refused before it runs, however each stays under its own; a few
// such texts read.
TEST_P(ServerReaderBoundsTest, ARowOfManyMadeTextsIsRefusedBeforeItRuns)
{
    QStringList columns;
    for (int i = 1; i <= 60; ++i)
        columns << u"String(9000000 + 产品编码, 'x') AS c%1"_s.arg(i);
    const MachinePace pace;
    ResourceWatch watch;
    const QString error =
        readerError(u"SELECT "_s + columns.join(u", "_s) + u" FROM 产品 WHERE 产品编码 = 1"_s);
    const ResourceWatch::Figures used = watch.stop();
    EXPECT_EQ(error.section(u'\n', 0, 0), db::PgReaderCalls::rowRefusal());
    // gross: the row itself would be 540 MB
    EXPECT_LT(used.serverPeak, qint64(256) * 1024 * 1024) << used.serverPeak;
    EXPECT_LT(used.milliseconds, pace.bound(1000));
    RecordProperty("server_bytes", QString::number(used.serverPeak).toStdString());
    // A crosstab's pivot is computed once for each of its columns.
    const QString crosstab =
        readerError(u"TRANSFORM Count(*) SELECT 产品编码 FROM 产品 GROUP BY 产品编码 PIVOT "
                    u"Left(String(9000000 + 产品编码, 'x'), 3) & 产品编码"_s);
    EXPECT_TRUE(crosstab.isEmpty()) << crosstab.toStdString();
    EXPECT_EQ(db::Recordset(*m_reader, u"SELECT Len(String(9000000 + 产品编码, 'x') & String(3, "
                                       u"'x')) AS n, Len(Space(9000000)) AS s FROM 产品 WHERE "
                                       u"产品编码 = 1"_s)
                  .value(0)
                  .toInt(),
              9000004);
}

// As README sets the reader role up, and the test server with it; the session compiles no
// statement, whatever the role says.
TEST_P(ServerReaderBoundsTest, TheReaderRolesMemoryAndTemporaryFilesAreBounded)
{
    db::Recordset rows(*m_reader, u"SELECT mv_test_setting('temp_file_limit') AS t, "
                                  u"mv_test_setting('work_mem') AS w, mv_test_setting('jit') AS j "
                                  u"FROM 产品"_s);
    EXPECT_EQ(rows.value(u"t"_s).toString(), u"1GB"_s);
    EXPECT_EQ(rows.value(u"w"_s).toString(), u"16MB"_s);
    EXPECT_EQ(rows.value(u"j"_s).toString(), u"off"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerReaderBoundsTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace
