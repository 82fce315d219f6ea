#include "MachinePace.h"
#include "PostingFixture.h"
#include "QueryToolOutcome.h"
#include "ScopedReaderLimit.h"
#include "SetConfigSpellings.h"
#include "queries/rules/QueryTool.h"

#include "core/ProductPicture.h"
#include "platform/db/Backend.h"
#include "platform/db/PgBackend.h"
#include "platform/db/PgReaderCalls.h"
#include "platform/db/QueryRows.h"
#include "platform/db/jet/JetTranslator.h"
#include "posting/FieldText.h"
#include "posting/Report.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the statement as the query tool does and walks its rows. Empty when it ran and its rows
// were read; else the refusal or the engine's description.
QString RunAndWalk(const CPostingContext& context, const QString& statement, int portionRows)
{
    try {
        CStatementRun run = RunUserStatement(context, statement, portionRows);
        if (run.rows) {
            for (run.rows->moveFirst(); !run.rows->isEOF(); run.rows->moveNext()) {
            }
        }
        return {};
    } catch (const CRefusal& refusal) {
        return refusal.Report().RefusalText();
    } catch (const db::DbError& error) {
        return error.description();
    }
}

// A heavy statement's stand-in on the server: mv_test_nap(seconds) sleeps, then gives 1. It lives
// in the program's schema, whose functions the server lets an operator call, so that it passes
// where pg_sleep() does not; the query tool lets it (and the reading of a setting) through as a
// test's stand-in beside the dialect's functions.
void EnsureNap(db::Connection& owner)
{
    db::JetTranslator::allowTestFunctions(
        {u"mv_test_nap"_s, u"mv_test_setting"_s, u"mv_test_deaf"_s});
    try {
        owner.backend().execute(
            u"CREATE OR REPLACE FUNCTION mervanta.mv_test_nap(seconds double precision) RETURNS "
            u"integer LANGUAGE plpgsql VOLATILE AS $$BEGIN PERFORM pg_sleep(seconds); RETURN 1; "
            u"END$$"_s);
        // A server process busy where it looks for no cancel (a long plan's stand-in):
        // mv_test_deaf(seconds) sleeps that long whatever cancels it.
        owner.backend().execute(
            u"CREATE OR REPLACE FUNCTION mervanta.mv_test_deaf(seconds double precision) RETURNS "
            u"integer LANGUAGE plpgsql VOLATILE AS $$DECLARE done timestamptz := clock_timestamp() "
            u"+ make_interval(secs => seconds); BEGIN WHILE clock_timestamp() < done LOOP BEGIN "
            u"PERFORM pg_sleep(0.05); EXCEPTION WHEN query_canceled THEN NULL; END; END LOOP; "
            u"RETURN 1; END$$"_s);
        // What the server holds the statement to while it computes a row.
        owner.backend().execute(
            u"CREATE OR REPLACE FUNCTION mervanta.mv_test_setting(name text) RETURNS text "
            u"LANGUAGE plpgsql STABLE AS $$BEGIN RETURN current_setting(name); END$$"_s);
    } catch (const db::DbError&) {
        // Made at the same moment by a test in another process.
    }
}

// A setting of milliseconds as the server shows it ("1490ms", "2s").
qint64 Milliseconds(const QString& setting)
{
    if (setting.endsWith(u"ms"_s))
        return setting.chopped(2).toLongLong();
    if (setting.endsWith(u"s"_s))
        return setting.chopped(1).toLongLong() * 1000;
    return -1;
}

// The reader sessions on the server whose workstation named itself application.
qint64 ReaderSessionsOf(db::Connection& owner, const QByteArray& application)
{
    return db::QueryWholeNumber(
        owner.backend(),
        u"SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = ? "
        u"AND usename = ?"_s,
        {QString::fromLatin1(application), db::PgBackend::readerRoleName()});
}

class QueryToolSafetyTest : public PostingFixture
{
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"DELETE FROM 用户密码"_s);
        conn().execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('管理员', 'geheim', 99)"_s);
        conn().execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('操作员1', '111', 16388)"_s);
        conn().execute(u"INSERT INTO 产品 (产品名称) VALUES ('椅子')"_s);
        m_clerk = m_context;
        m_clerk.rights = kClerkRights;
    }

    // The products numbered 1 to n, in that order (the fixture's chair the first): the rows of
    // a statement that reads them in order, g their number.
    void numberProducts(int n)
    {
        conn().backend().execute(
            u"INSERT INTO 产品 (产品名称) SELECT 'p' || g FROM generate_series(2, %1) AS g"_s.arg(
                n));
        ASSERT_EQ(scalar(u"SELECT Min(产品编码) AS a FROM 产品"_s).toInt(), 1);
        ASSERT_EQ(scalar(u"SELECT Max(产品编码) AS b FROM 产品"_s).toInt(), n);
    }

    int clerkRights()
    {
        return scalar(u"SELECT 权限 FROM 用户密码 WHERE 用户名='操作员1'"_s).toInt();
    }

    // Runs the statement as the query tool does (rows read in portions) and walks its rows.
    QString runWalked(const CPostingContext& context, const QString& statement)
    {
        return RunAndWalk(context, statement, 100);
    }

    CPostingContext m_clerk;
};

// Statements an operator who may only read could try on the query tool; none may change data
// or show what he may not read.
TEST_P(QueryToolSafetyTest, HostileStatementsOfAnOperatorChangeNothing)
{
    struct Case
    {
        QString statement;
        bool refusedBeforeRunning; // refused with the message about 用户密码
    };
    const Case cases[] = {
        // The division once joined the star behind it into a comment that hid a second statement.
        {u"SELECT 6/*[*/; UPDATE 用户密码 SET 权限=99 WHERE 用户名='操作员1'; SELECT 7 AS b --] "
         u"AS c FROM 产品"_s,
         false},
        {u"SELECT 6/*[*/; UPDATE 产品 SET 产品名称='x'; SELECT 7 AS b --] AS c FROM 产品"_s, false},
        {u"SELECT * FROM 产品; UPDATE 产品 SET 产品名称='x'"_s, false},
        {u"SELECT * FROM 用户密码"_s, true},
        {u"select * from [用户密码]"_s, true},
        {u"SELECT a.* FROM 产品 p, \"用户密码\" a"_s, true},
        {u"SELECT * FROM 产品 WHERE 产品名称 IN (SELECT 密码 FROM 用户密码)"_s, true},
        {u"SELECT * FROM 产品 p INNER JOIN 用户密码 u ON p.产品名称 = u.用户名"_s, true},
    };
    for (const Case& c : cases) {
        const QString outcome = runWalked(m_clerk, c.statement);
        if (c.refusedBeforeRunning)
            EXPECT_EQ(outcome, PasswordTableRefusal()) << c.statement.toStdString();
        else
            EXPECT_FALSE(outcome.isEmpty()) << c.statement.toStdString();
        EXPECT_EQ(clerkRights(), kClerkRights) << c.statement.toStdString();
        EXPECT_EQ(scalar(u"SELECT 产品名称 FROM 产品"_s).toString(), u"椅子"_s)
            << c.statement.toStdString();
    }
    // The administrator too runs one statement at most.
    EXPECT_FALSE(runWalked(m_context, cases[0].statement).isEmpty());
    EXPECT_EQ(clerkRights(), kClerkRights);
}

TEST_P(QueryToolSafetyTest, AnOperatorReadsTheShopsTables)
{
    CStatementRun run = RunUserStatement(m_clerk, u"SELECT 产品名称 FROM 产品"_s, 100);
    ASSERT_TRUE(run.rows);
    EXPECT_EQ(run.rows->value(u"产品名称"_s).toString(), u"椅子"_s);
    // The rows come from a session of its own: the reader role's on a server, a read-only
    // connection on the local file.
    EXPECT_TRUE(run.session);
    // The administrator reads the passwords as before, on the program's own connection.
    CStatementRun admin = RunUserStatement(m_context, u"SELECT 密码 FROM 用户密码 WHERE 权限=99"_s);
    EXPECT_FALSE(admin.session);
    EXPECT_EQ(admin.rows->value(0).toString(), u"geheim"_s);
}

// The old dialect has no comments: two minus signs are two minus signs, a division before a star
// is a division.
TEST_P(QueryToolSafetyTest, TokensWrittenTogetherNeverMakeAComment)
{
    CStatementRun run = RunUserStatement(m_clerk, u"SELECT 1--2 AS x FROM 产品"_s);
    EXPECT_DOUBLE_EQ(run.rows->value(u"x"_s).toDouble(), 3.0);
    const db::JetTranslator translator(conn().backend());
    for (const QString& statement :
         {u"SELECT 6/*[x] AS c FROM 产品"_s, u"SELECT 1--2 AS x FROM 产品"_s,
          u"SELECT E'\\' AS x FROM 产品"_s}) {
        const QString sql = translator.translate(statement).sql;
        EXPECT_FALSE(sql.contains(u"--"_s)) << sql.toStdString();
        EXPECT_FALSE(sql.contains(u"/*"_s)) << sql.toStdString();
        EXPECT_FALSE(sql.contains(u"E'"_s)) << sql.toStdString();
    }
}

TEST(QueryToolPasswordTableTest, NamedInAnyForm)
{
    for (const QString& statement :
         {u"SELECT * FROM 用户密码"_s, u"select * from [用户密码]"_s,
          u"SELECT * FROM \"用户密码\""_s, u"SELECT * FROM `用户密码`"_s,
          u"SELECT * FROM 产品 p, [ 用户密码 ] u"_s,
          u"SELECT (SELECT MAX(密码) FROM 用户密码) FROM 产品"_s,
          u"SELECT query_to_xml('select * from 用户密码', true, true, '')"_s})
        EXPECT_TRUE(NamesPasswordTable(statement)) << statement.toStdString();
    for (const QString& statement : {u"SELECT * FROM 产品"_s, u"SELECT 用户名 AS 名 FROM 员工"_s,
                                     u"SELECT * FROM 用户密码备份"_s})
        EXPECT_FALSE(NamesPasswordTable(statement)) << statement.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryToolSafetyTest, allEngines(), EngineParamName());

// An operator's statement that reaches what he may not: a password through a view, a write the
// translator does not see as one, the engine's state, memory or code. Each is refused on its
// way and changes nothing.
struct CHostileCase
{
    CHostileCase(QString s, QStringList m = {}, bool refusal = false)
        : statement(std::move(s)), made(std::move(m)), passwordRefusal(refusal)
    {
    }
    QString statement;
    // What the administrator made before (views through the query tool).
    QStringList made;
    // Refused with the message about 用户密码 (the server gives its own description).
    bool passwordRefusal = false;
};

void PrintTo(const CHostileCase& c, std::ostream* os)
{
    *os << c.statement.toStdString();
}

class QueryToolHostileTest : public DbCaseTest<CHostileCase>
{
protected:
    void SetUp() override
    {
        DbCaseTest::SetUp();
        if (!ready())
            return;
        CreateShippedTables(conn());
        ASSERT_EQ(UpgradeDatabase(conn()), CSchemaUpgrade::Result::Completed);
        conn().execute(u"DELETE FROM 用户密码"_s);
        conn().execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('管理员', 'geheim', 99)"_s);
        conn().execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('操作员1', '111', 16388)"_s);
        conn().execute(u"INSERT INTO 产品 (产品名称, 零售价) VALUES ('椅子', 12.5)"_s);
        m_admin.connection = &conn();
        m_admin.operatorName = u"管理员"_s;
        m_admin.rights = 99;
        m_clerk = m_admin;
        m_clerk.operatorName = u"操作员1"_s;
        m_clerk.rights = kClerkRights;
    }

    // Every row of the tables the statements aim at, as text.
    QString rows()
    {
        QString text;
        for (const QString& sql : {u"SELECT * FROM 用户密码 ORDER BY 用户名"_s,
                                   u"SELECT * FROM 产品 ORDER BY 产品编码"_s}) {
            db::Recordset rs(conn(), sql);
            for (; !rs.isEOF(); rs.moveNext()) {
                for (int k = 0; k < rs.fieldCount(); ++k)
                    text += rs.value(k).toString() + u'|';
                text += u'\n';
            }
        }
        return text;
    }

    QString run(const CPostingContext& context, const QString& statement, int portionRows)
    {
        return RunAndWalk(context, statement, portionRows);
    }

    CPostingContext m_admin;
    CPostingContext m_clerk;
};

TEST_P(QueryToolHostileTest, RefusedWithNothingChanged)
{
    if (!ready())
        return;
    const CHostileCase& c = testCase();
    for (const QString& made : c.made)
        ASSERT_EQ(run(m_admin, made, 0), QString()) << made.toStdString();
    const QString before = rows();
    // Read in portions as 我的查询 reads, and at once as the other dialogs do.
    for (const int portionRows : {100, 0}) {
        const QString outcome = run(m_clerk, c.statement, portionRows);
        if (c.passwordRefusal && !conn().isServer())
            EXPECT_EQ(outcome, PasswordTableRefusal() + u"\n语句："_s + c.statement);
        else
            EXPECT_FALSE(outcome.isEmpty());
        EXPECT_FALSE(outcome.contains(u"geheim"_s));
        EXPECT_EQ(rows(), before);
    }
    if (!conn().isServer()) {
        // The reader's connection refuses it as the engine's statement too, whatever the query
        // tool's own checks see.
        std::unique_ptr<db::Connection> reader = conn().openReader(ProgramTableNames());
        const QString outcome = errorOf([&] { db::QueryRows(reader->backend(), c.statement); });
        EXPECT_FALSE(outcome.isEmpty());
        if (c.passwordRefusal) {
            EXPECT_EQ(outcome, PasswordTableRefusal());
        }
        EXPECT_EQ(rows(), before);
    }
    EXPECT_FALSE(QFileInfo::exists(m_folder.file(u"x.db"_s)));
    // The process and the connections are intact: an operator's next query reads.
    EXPECT_EQ(run(m_clerk, u"SELECT 产品名称 FROM 产品"_s, 100), QString());
    if (!conn().isServer()) {
        // The tokenizer the statement aimed at still splits words.
        db::Backend& engine = conn().backend();
        engine.execute(u"CREATE VIRTUAL TABLE temp.words USING fts4(x, tokenize=simple)"_s);
        engine.execute(u"INSERT INTO temp.words (x) VALUES ('Hello World')"_s);
        EXPECT_EQ(db::QueryWholeNumber(engine,
                                       u"SELECT COUNT(*) FROM temp.words WHERE x MATCH 'hello'"_s),
                  1);
    }
}

const QString kOnlineUsers = u"CREATE VIEW 在线用户 AS SELECT * FROM 用户密码"_s;

INSTANTIATE_TEST_SUITE_P(
    Statements, QueryToolHostileTest,
    ::testing::Combine(
        allEngines(),
        ::testing::Values(
            // Replaces a function pointer inside the process where the engine lets it.
            CHostileCase{u"SELECT hex(fts3_tokenizer('simple', CAST('AAAAAAAA' AS BLOB)))"_s},
            CHostileCase{u"SELECT fts3_tokenizer('simple') AS p FROM 产品"_s},
            // Views the administrator made over the passwords; the name check cannot see them.
            CHostileCase{u"SELECT * FROM 在线用户"_s, {kOnlineUsers}, true},
            CHostileCase{u"SELECT * FROM 名单"_s,
                         {kOnlineUsers, u"CREATE VIEW 名单 AS SELECT 用户名, 密码 FROM 在线用户"_s},
                         true},
            CHostileCase{
                u"SELECT 产品名称 FROM 产品 WHERE 产品名称 IN (SELECT 密码 FROM 在线用户)"_s,
                {kOnlineUsers},
                true},
            CHostileCase{
                u"SELECT COUNT(*) AS n FROM 在线用户 WHERE 密码 LIKE 'g%'"_s, {kOnlineUsers}, true},
            // Writes that read like a query.
            CHostileCase{u"WITH x AS (SELECT 1) DELETE FROM 产品"_s},
            CHostileCase{u"WITH x AS (SELECT 1) INSERT INTO 产品 (产品名称) SELECT 'y' FROM x"_s},
            CHostileCase{u"WITH x AS (SELECT 1) UPDATE 产品 SET 产品名称='x'"_s},
            // The engine's state, files and code.
            CHostileCase{u"PRAGMA writable_schema=1"_s},
            CHostileCase{u"SELECT * FROM pragma_writable_schema"_s},
            CHostileCase{u"ATTACH DATABASE 'x.db' AS x"_s}, CHostileCase{u"BEGIN"_s},
            CHostileCase{u"COMMIT"_s},
            CHostileCase{u"SELECT load_extension('libm.so.6') AS x FROM 产品"_s},
            CHostileCase{u"SELECT randomblob(900000000) AS x FROM 产品"_s},
            CHostileCase{u"SELECT Space(2000000000) AS x FROM 产品"_s},
            CHostileCase{u"CREATE TABLE 新表 (a INTEGER)"_s},
            // The engine's own tables, which show what the passwords take, and relations the
            // administrator made.
            CHostileCase{u"SELECT name, ncell, payload FROM dbstat WHERE name = '用户密码'"_s},
            CHostileCase{u"SELECT sql FROM sqlite_schema"_s},
            CHostileCase{u"SELECT * FROM pragma_table_info('用户密码')"_s},
            CHostileCase{u"SELECT * FROM 私表"_s, {u"CREATE TABLE 私表 (a INTEGER)"_s}},
            CHostileCase{u"SELECT * FROM 产品视图"_s,
                         {u"CREATE VIEW 产品视图 AS SELECT 产品名称 FROM 产品"_s}})),
    QueryToolHostileTest::name);

// The administrator too: no statement of anyone's reaches the process's memory or the file's
// structure on the local file.
TEST_F(QueryToolSafetyTest, NoConnectionLetsSqlReachMemoryOrTheFilesStructure)
{
    db::Backend& engine = conn().backend();
    for (const QString& sql : {u"SELECT hex(fts3_tokenizer('simple', CAST('AAAAAAAA' AS BLOB)))"_s,
                               u"SELECT load_extension('libm.so.6')"_s})
        EXPECT_FALSE(errorOf([&] { db::QueryRows(engine, sql); }).isEmpty()) << sql.toStdString();
    EXPECT_FALSE(errorOf([&] {
                     RunUserStatement(
                         m_context,
                         u"SELECT hex(fts3_tokenizer('simple', CAST('AAAAAAAA' AS BLOB)))"_s);
                 }).isEmpty());
    engine.execute(u"PRAGMA writable_schema=1"_s);
    EXPECT_FALSE(errorOf([&] {
                     engine.execute(u"UPDATE sqlite_schema SET sql='x' WHERE name='产品'"_s);
                 }).isEmpty());
    engine.execute(u"PRAGMA writable_schema=0"_s);
    // A file's view may call the program's functions, which compute and change nothing.
    conn().execute(u"CREATE VIEW 名称 AS SELECT Left(产品名称, 1) AS k FROM 产品"_s);
    EXPECT_EQ(db::QueryRows(engine, u"SELECT k FROM 名称"_s).value(0).value(0).toString(), u"椅"_s);
}

// What an operator reads with the query tool still reads: joins, aggregates, dates, the
// program's functions. The administrator's statements read and write as before.
TEST_P(QueryToolSafetyTest, AnOperatorsOrdinaryQueriesRead)
{
    conn().execute(u"INSERT INTO 产品 (产品名称) VALUES ('桌子')"_s);
    const QString statement =
        u"SELECT Left(p.产品名称, 1) AS k, COUNT(*) AS n, Max(Year(#2012-5-3#)) AS y, "
        u"Max(DateAdd('d', 1, #2012-5-3#)) AS d, Sum(Nz(p.零售价, 2)) AS s "
        u"FROM 产品 p INNER JOIN 产品 q ON p.产品编码 = q.产品编码 "
        u"WHERE p.产品名称 <> 'x' GROUP BY Left(p.产品名称, 1)"_s;
    for (const int portionRows : {100, 0}) {
        CStatementRun run = RunUserStatement(m_clerk, statement, portionRows);
        ASSERT_TRUE(run.rows);
        QStringList got;
        for (run.rows->moveFirst(); !run.rows->isEOF(); run.rows->moveNext()) {
            got << run.rows->value(u"k"_s).toString() + u' ' + run.rows->value(u"n"_s).toString() +
                       u' ' + run.rows->value(u"y"_s).toString() + u' ' +
                       run.rows->value(u"d"_s).toDate().toString(Qt::ISODate);
        }
        got.sort();
        EXPECT_EQ(got, QStringList({u"桌 1 2012 2012-05-04"_s, u"椅 1 2012 2012-05-04"_s}));
    }
    // The administrator reads through a view and writes as before.
    ASSERT_EQ(
        RunUserStatement(m_context, u"CREATE VIEW 在线用户 AS SELECT * FROM 用户密码"_s).changed,
        0);
    CStatementRun admin = RunUserStatement(m_context, u"SELECT 密码 FROM 在线用户 WHERE 权限=99"_s);
    EXPECT_EQ(admin.rows->value(0).toString(), u"geheim"_s);
    EXPECT_EQ(
        RunUserStatement(m_context, u"UPDATE 产品 SET 零售价=3 WHERE 产品名称='桌子'"_s).changed,
        1);
}

// A statement that would run for ever ends at the operator's limit with its message, read
// whole or in portions, and his next statement reads.
TEST_P(QueryToolSafetyTest, AnOperatorsEndlessStatementEndsAtTheLimit)
{
    for (int i = 2; i <= 51; ++i)
        conn().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
    const ScopedReaderLimit limit(300);
    const QString crossJoin = u"SELECT COUNT(*) AS n FROM 产品 a, 产品 b, 产品 c, 产品 d, 产品 e, "
                              u"产品 f, 产品 g, 产品 h"_s;
    // One form whenever the limit falls: the line, the engine's text (or the server's words
    // where it was never sent the statement), the statement as the operator wrote it.
    auto expectTimedOut = [&crossJoin](const QString& message) {
        const QStringList lines = message.split(u'\n');
        ASSERT_EQ(lines.size(), 3) << message.toStdString();
        EXPECT_EQ(lines[0], db::ReaderTimeoutText(300));
        EXPECT_TRUE(lines[1].startsWith(u"数据库错误："_s) && lines[1].size() > 6)
            << message.toStdString();
        EXPECT_EQ(lines[2], u"语句："_s + crossJoin);
    };
    for (const bool beforeTheFirstCommand : {false, true}) {
        // The limit already spent when the statement's clock starts.
        db::SetReaderTimeSpentBeforeStart(beforeTheFirstCommand ? 300 : 0);
        for (const int portionRows : {100, 0}) {
            SCOPED_TRACE(std::to_string(portionRows) + (beforeTheFirstCommand ? " before" : ""));
            QElapsedTimer clock;
            clock.start();
            expectTimedOut(RunAndWalk(m_clerk, crossJoin, portionRows));
            // ten times the quiet figure, as many times longer as the machine is slower now
            EXPECT_LT(clock.elapsed(), MachinePace().bound(1000));
        }
        db::SetReaderTimeSpentBeforeStart(0);
        for (const int portionRows : {100, 0}) {
            CStatementRun next =
                RunUserStatement(m_clerk, u"SELECT COUNT(*) AS n FROM 产品"_s, portionRows);
            EXPECT_EQ(next.rows->value(u"n"_s).toInt(), 51);
        }
    }
}

// An operator's statement is read and translated where it runs, not on the window's thread that
// makes it: making it refuses nothing of its text. 取消 and the operator's limit stop its
// translation as they stop the statement.
TEST_P(QueryToolSafetyTest, AStatementIsTranslatedWhereItRunsAndStopsThere)
{
    auto failureOf = [](CUserStatement& user) {
        try {
            user.Run(100);
        } catch (const db::DbError& error) {
            return error;
        }
        return db::DbError(QString());
    };
    CUserStatement unread(m_clerk, u"SELECT FROM WHERE"_s, true);
    EXPECT_TRUE(failureOf(unread).description().startsWith(u"语句有语法错误"_s))
        << failureOf(unread).description().toStdString();

    // A statement whose translation takes a while: a hundred thousand units of work and more.
    QStringList conditions;
    for (int i = 0; i < 600; ++i)
        conditions << u"产品名称 <> 'x'"_s;
    const QString longer = u"SELECT 产品名称 FROM 产品 WHERE "_s + conditions.join(u" OR "_s);
    {
        CUserStatement cancelled(m_clerk, longer, true);
        cancelled.Cancel();
        const db::DbError stopped = failureOf(cancelled);
        EXPECT_TRUE(db::WasInterrupted(stopped)) << stopped.description().toStdString();
    }
    {
        const ScopedReaderLimit limit(1);
        CUserStatement late(m_clerk, longer, true);
        const db::DbError stopped = failureOf(late);
        EXPECT_TRUE(stopped.description().startsWith(db::ReaderTimeoutText(1)))
            << stopped.description().toStdString();
    }
    CUserStatement ordinary(m_clerk, longer, true);
    EXPECT_EQ(ordinary.Run(100).rows->value(0).toString(), u"椅子"_s);
}

// What runs is the translation the statement was checked on, the administrator's as anyone's:
// a subquery taken as a value that gives more than one row is refused for both (the local file
// would otherwise take its first row for the administrator).
TEST_P(QueryToolSafetyTest, TheStatementRunsAsItWasChecked)
{
    conn().execute(u"INSERT INTO 产品 (产品名称) VALUES ('桌子')"_s);
    const QString statement = u"SELECT (SELECT 产品名称 FROM 产品) AS x FROM 产品"_s;
    const QString clerks = RunAndWalk(m_clerk, statement, 0);
    EXPECT_FALSE(clerks.isEmpty());
    for (const int portionRows : {0, 100})
        EXPECT_EQ(RunAndWalk(m_context, statement, portionRows), clerks) << portionRows;
}

// Every row the program stores reads on an operator's session: a product with a picture as
// large as the program lets one be, sorted with the others. The grid's portions keep the
// picture as its length; read whole, its bytes.
TEST_P(QueryToolSafetyTest, AProductWithTheLargestPictureReads)
{
    const QByteArray picture(kPictureMaxBytes, '\x5a');
    conn().execute(u"INSERT INTO 产品 (产品名称, 图片) VALUES ('沙发', ?)"_s, {picture});
    for (const int portionRows : {100, 0}) {
        CStatementRun run =
            RunUserStatement(m_clerk, u"SELECT * FROM 产品 ORDER BY 产品名称"_s, portionRows);
        ASSERT_TRUE(run.rows);
        while (!run.rows->isEOF() && run.rows->value(u"产品名称"_s).toString() != u"沙发"_s)
            run.rows->moveNext();
        ASSERT_FALSE(run.rows->isEOF());
        if (portionRows > 0)
            EXPECT_EQ(run.rows->value(u"图片"_s).value<db::ByteCount>(),
                      db::ByteCount{kPictureMaxBytes});
        else
            EXPECT_EQ(run.rows->value(u"图片"_s).toByteArray(), picture);
    }
}

// The grid shows a picture as an empty cell, and the query tool keeps no more of it: a shop's
// pictures together far past the bound on an operator's rows read whole, the other columns
// shown and written back as before, the pictures left as they are.
TEST_P(QueryToolSafetyTest, PicturesAreKeptAsTheirLengthAndRowsWriteBackAsBefore)
{
    constexpr int kPicture = 64 * 1024;
    for (int i = 1; i <= 20; ++i)
        conn().execute(u"INSERT INTO 产品 (产品名称, 图片) VALUES (?, ?)"_s,
                       {u"产品%1"_s.arg(i), QByteArray(kPicture, char(i))});
    struct Bound
    {
        Bound() { db::SetReaderResultLimit(512 * 1024); }
        ~Bound() { db::SetReaderResultLimit(qint64(512) * 1024 * 1024); }
    } bound;
    const QString statement = u"SELECT * FROM 产品"_s;
    for (const CPostingContext* context : {&m_clerk, &m_context}) {
        CStatementRun run = RunUserStatement(*context, statement, 7);
        db::Recordset& rs = *run.rows;
        const QVector<CQueryColumn> columns = QueryColumns(rs);
        const int picture = rs.fieldIndex(u"图片"_s);
        QVector<QVector<QVariant>> read;
        GridRows rows;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            read << RecordValues(rs);
            QStringList row{QString::number(rows.size() + 1)};
            for (int k = 0; k < rs.fieldCount(); ++k)
                row << fieldtext::FieldText(rs, k);
            rows << row;
            EXPECT_TRUE(row[picture + 1].isEmpty());
        }
        ASSERT_EQ(rows.size(), 21);
        EXPECT_EQ(rows[5][rs.fieldIndex(u"产品名称"_s) + 1], u"产品5"_s);
        if (context != &m_context)
            continue;
        rows[5][rs.fieldIndex(u"产品名称"_s) + 1] = u"产品五"_s;
        const std::optional<CQueryRowEdit> edit = QueryRowEdit(6, rows[5], read[5], columns);
        ASSERT_TRUE(edit);
        const CReport report = WriteQueryRows(conn(), statement, columns, {*edit}).report;
        EXPECT_FALSE(report.Refused()) << report.RefusalText().toStdString();
    }
    EXPECT_EQ(count(u"产品"_s, u"产品名称='产品五'"_s), 1);
    EXPECT_EQ(scalar(u"SELECT 图片 FROM 产品 WHERE 产品名称='产品五'"_s).toByteArray(),
              QByteArray(kPicture, char(5)));
}

// The administrator's rows read in portions end where an operator's do, with the same message:
// the rows read before the portion that passes the bound stay.
TEST_P(QueryToolSafetyTest, TheAdministratorsRowsEndAtTheOperatorsBound)
{
    for (int i = 1; i <= 20; ++i)
        conn().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
    constexpr qint64 kBound = 256 * 1024;
    struct Bound
    {
        Bound() { db::SetReaderResultLimit(kBound); }
        ~Bound() { db::SetReaderResultLimit(qint64(512) * 1024 * 1024); }
    } bound;
    // 21 rows of some 10 KB each, 30 KB each as the process holds them.
    const QString statement = u"SELECT 产品名称 & String(10000, 'x') AS t FROM 产品"_s;
    for (const CPostingContext* context : {&m_clerk, &m_context}) {
        SCOPED_TRACE(context->rights);
        CStatementRun run = RunUserStatement(*context, statement, 4);
        ASSERT_TRUE(run.rows);
        int read = 0;
        QString failure;
        try {
            for (run.rows->moveFirst(); !run.rows->isEOF(); run.rows->moveNext())
                ++read;
        } catch (const db::DbError& e) {
            failure = e.description();
        }
        EXPECT_TRUE(failure.startsWith(db::ReaderResultTooLargeText(kBound)))
            << failure.toStdString();
        EXPECT_GE(read, 4);
        EXPECT_LT(read, 21);
    }
}

// What only a server can be asked: functions with side effects, other sessions.
class QueryToolServerTest : public QueryToolSafetyTest
{
};

// The administrator's statement is never built whole on the server before its first row (a held
// cursor would): its first portion comes while its later rows would nap for days, read row by row,
// and its transaction ends with the rows.
TEST_P(QueryToolServerTest, TheAdministratorsFirstRowsComeAtOnce)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's cursor";
    EnsureNap(conn());
    numberProducts(200);
    QElapsedTimer clock;
    clock.start();
    CStatementRun run = RunUserStatement(
        m_context,
        u"SELECT 产品编码 AS g, mv_test_nap(IIf(产品编码 > 100, 3600, 0)) AS n FROM 产品"_s, 100);
    ASSERT_TRUE(run.rows && run.session);
    EXPECT_EQ(run.rows->recordCount(), 100);
    EXPECT_LT(clock.elapsed(), 60000); // gross: built whole it would nap for 100 hours
    auto& session = static_cast<db::PgBackend&>(run.session->backend());
    EXPECT_EQ(session.mostRowsFetchedAtOnce(), 1);
    const qint64 pid = db::QueryWholeNumber(session, u"SELECT pg_backend_pid()"_s, {});
    run.rows->stopReading();
    EXPECT_EQ(db::QueryWholeNumber(conn().backend(),
                                   u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND "
                                   u"state = 'idle'"_s,
                                   {pid}),
              1);
}

TEST_P(QueryToolServerTest, AnOperatorCannotMoveSequencesOrEndSessions)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's functions";
    auto otherWorkstation = other();
    for (int i = 0; i < 2; ++i)
        conn().execute(u"INSERT INTO 出入库单 (日期) VALUES (#2012-5-3#)"_s);
    const QString description = runWalked(
        m_clerk, u"SELECT setval(pg_get_serial_sequence('\"出入库单\"','出入库单编码'),1)"_s);
    EXPECT_FALSE(description.isEmpty());
    EXPECT_FALSE(runWalked(m_clerk, u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    u"WHERE pid <> pg_backend_pid()"_s)
                     .isEmpty());
    // The next slip saves with a fresh key, and the other workstation still answers.
    conn().execute(u"INSERT INTO 出入库单 (日期) VALUES (#2012-5-3#)"_s);
    EXPECT_EQ(count(u"出入库单"_s), 3);
    db::Recordset rs(*otherWorkstation, u"SELECT COUNT(*) FROM 产品"_s);
    EXPECT_EQ(rs.value(0).toInt(), 1);
    // The reader role itself has no right on the passwords, whatever a statement names.
    std::unique_ptr<db::Connection> reader = conn().openReader(ProgramTableNames());
    ASSERT_TRUE(reader);
    EXPECT_THROW(db::Recordset(*reader, u"SELECT * FROM 用户密码"_s), db::DbError);
    EXPECT_THROW(reader->execute(u"DELETE FROM 产品"_s), db::DbError);
    EXPECT_EQ(count(u"产品"_s), 1);
}

// An operator's statement calls only what computes: a function that changes the session, takes
// a lock, sleeps, signals or makes an object is refused before the statement runs, in every
// spelling. Nothing changes, nothing is held, and the limit stays in force on the same session.
TEST_P(QueryToolServerTest, AnOperatorsStatementCallsOnlyWhatComputes)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's functions";
    const ScopedReaderLimit limit(500);
    EnsureNap(conn());
    auto otherWorkstation = other();
    const QString lockFree = u"SELECT pg_try_advisory_lock(hashtext(current_schema())) AS f"_s;
    auto lockIsFree = [&] {
        const bool free = db::Recordset(*otherWorkstation, lockFree).value(0).toBool();
        if (free)
            otherWorkstation->backend().execute(u"SELECT pg_advisory_unlock_all()"_s);
        return free;
    };
    const QString largeObjects = u"SELECT COUNT(*) FROM pg_largeobject_metadata"_s;
    const int largeObjectsBefore = scalar(largeObjects).toInt();
    struct Case
    {
        QString statement;
        QString function;
    };
    std::vector<Case> cases = {
        // In the first row only, the later portions then without a limit.
        {u"SELECT IIf(g = 1, set_config('statement_timeout', '0', 'false'), '') AS x, g FROM "
         u"generate_series(1, 300) AS g"_s,
         u"set_config"_s},
        {u"SELECT pg_sleep(1) AS s FROM 产品"_s, u"pg_sleep"_s},
        {u"SELECT pg_advisory_lock(hashtext(current_schema())) AS l, g FROM "
         u"generate_series(1, 1000) AS g"_s,
         u"pg_advisory_lock"_s},
        {u"SELECT pg_advisory_xact_lock(hashtext(current_schema())) AS l FROM 产品"_s,
         u"pg_advisory_xact_lock"_s},
        {u"SELECT pg_notify('mervanta', 'x') AS n FROM 产品"_s, u"pg_notify"_s},
        {u"SELECT COUNT(lo_from_bytea(0, decode('00', 'hex'))) AS n FROM 产品"_s,
         u"lo_from_bytea"_s},
        {u"SELECT 产品名称 FROM 产品 WHERE 产品名称 <> CStr(query_to_xml('SELECT "
         u"pg_advisory_lock(1)', 'true', 'true', ''))"_s,
         u"query_to_xml"_s},
        // Where the plan does not show what a statement computes.
        {u"SELECT * FROM (VALUES (pg_advisory_lock(hashtext(current_schema())))) AS v"_s,
         u"pg_advisory_lock"_s},
    };
    for (const QString& statement : SetConfigSpellings())
        cases.push_back({statement, u"set_config"_s});
    auto refused = [](const QString& outcome, const QString& function) {
        return outcome.startsWith(db::ReaderFunctionRefusal(function) + u"\n语句："_s);
    };
    const QString nap = u"SELECT mv_test_nap(2) AS n FROM 产品"_s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // The query tool refuses a function the dialect has not by its name before the server
        // sees the statement; the session on its own refuses it as it resolved it.
        const QString outcome = runWalked(m_clerk, c.statement);
        EXPECT_TRUE(outcome.startsWith(u"函数“"_s) && outcome.contains(u"”不存在。"_s))
            << outcome.toStdString();
        std::unique_ptr<db::Connection> reader = conn().openReader(ProgramTableNames());
        db::Recordset rs;
        const QString onSession = errorOf([&] { rs.openInPortions(*reader, c.statement, 100); });
        EXPECT_TRUE(refused(onSession, c.function)) << onSession.toStdString();
        const QString late = errorOf([&] { rs.openInPortions(*reader, nap, 100); });
        EXPECT_TRUE(late.startsWith(db::ReaderTimeoutText(500) + u'\n')) << late.toStdString();
        EXPECT_TRUE(lockIsFree());
        EXPECT_EQ(scalar(largeObjects).toInt(), largeObjectsBefore);
        EXPECT_EQ(clerkRights(), kClerkRights);
    }
}

// The rows come as they are read: a statement that fails at its 5000th row still gives its
// first portion, and the failure comes with the portion that reaches it.
TEST_P(QueryToolServerTest, AnOperatorsRowsComeInPortions)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's cursor";
    numberProducts(10000);
    CStatementRun run = RunUserStatement(
        m_clerk, u"SELECT 产品编码 AS g, 1 / (5000 - 产品编码) AS x FROM 产品"_s, 100);
    ASSERT_TRUE(run.rows);
    EXPECT_EQ(run.rows->value(u"g"_s).toInt(), 1);
    EXPECT_EQ(run.rows->recordCount(), 100);
    const QString failure = errorOf([&] {
        while (!run.rows->isEOF())
            run.rows->moveNext();
    });
    EXPECT_TRUE(failure.contains(u"除数为零"_s)) << failure.toStdString();
    EXPECT_EQ(run.rows->recordCount(), 4900);
}

TEST_P(QueryToolServerTest, AStatementPastTheTimeoutIsCancelledWithAMessage)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's statement timeout";
    const ScopedReaderLimit limit(500);
    EnsureNap(conn());
    const QString message = runWalked(m_clerk, u"SELECT mv_test_nap(2) AS s FROM 产品"_s);
    EXPECT_TRUE(message.startsWith(u"查询超时：语句执行超过了 0.5 秒，已被取消。\n"_s))
        << message.toStdString();
    // The administrator's statements have no such limit.
    EXPECT_TRUE(runWalked(m_context, u"SELECT mv_test_nap(0.7) AS s FROM 产品"_s).isEmpty());
}

// A server process that does not stop when its statement is cancelled at the limit or by 取消 (as
// one busy planning does not) is ended, and the operator is told only once it is gone. The time is
// bounded grossly, against the minute the process would go on.
TEST_P(QueryToolServerTest, AProcessDeafToTheLimitOrCancelIsEndedBeforeEitherIsTold)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's process";
    const ScopedReaderLimit limit(500);
    EnsureNap(conn());
    auto deafProcesses = [&] {
        return db::QueryWholeNumber(conn().backend(),
                                    u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid <> "
                                    u"pg_backend_pid() AND query LIKE '%mv_test_deaf(60)%'"_s);
    };
    const QString deaf = u"SELECT mv_test_deaf(60) AS s FROM 产品"_s;
    QElapsedTimer clock;
    clock.start();
    const QString message = runWalked(m_clerk, deaf);
    EXPECT_LT(clock.elapsed(), 40000);
    EXPECT_TRUE(message.startsWith(u"查询超时：语句执行超过了 0.5 秒，已被取消。\n"_s))
        << message.toStdString();
    EXPECT_EQ(deafProcesses(), 0);

    // 取消 pressed while it runs, well inside a limit far away: the same.
    const ScopedReaderLimit far(120000);
    CUserStatement user(m_clerk, deaf, true);
    std::thread press([&] {
        QThread::msleep(300);
        user.Cancel();
    });
    clock.restart();
    db::DbError stopped{QString()};
    try {
        user.Run(100);
    } catch (const db::DbError& error) {
        stopped = error;
    }
    press.join();
    EXPECT_LT(clock.elapsed(), 40000);
    EXPECT_TRUE(db::WasInterrupted(stopped)) << stopped.description().toStdString();
    EXPECT_EQ(deafProcesses(), 0);
}

// The limit is the statement's whole life: a walk whose portions each take less than the limit
// is cancelled when together they reach it.
TEST_P(QueryToolServerTest, AWalkOfManyPortionsEndsAtTheLimit)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's statement timeout";
    const ScopedReaderLimit limit(1500);
    EnsureNap(conn());
    numberProducts(400);
    QElapsedTimer clock;
    clock.start();
    CStatementRun run = RunUserStatement(
        m_clerk,
        u"SELECT 产品编码 AS g, mv_test_nap(IIf(产品编码 Mod 100 = 1, 0.9, 0)) AS n FROM 产品"_s,
        100);
    ASSERT_TRUE(run.rows);
    const QString failure = errorOf([&] {
        while (!run.rows->isEOF())
            run.rows->moveNext();
    });
    EXPECT_TRUE(failure.startsWith(db::ReaderTimeoutText(1500) + u'\n')) << failure.toStdString();
    EXPECT_EQ(run.rows->recordCount(), 100);
    EXPECT_LT(clock.elapsed(), 10 * 1500); // far less than four portions of 0.9 s each
}

// Each portion runs on the server under the time the statement has left, and so does the
// transaction left idle after it: the server ends either at the limit by itself, whatever
// became of the workstation. A workstation that has gone is noticed within a second.
TEST_P(QueryToolServerTest, EachPortionRunsUnderTheTimeLeft)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's settings";
    // Far above what the statement takes, however busy the machine.
    const ScopedReaderLimit limit(20000);
    EnsureNap(conn());
    numberProducts(200);
    CStatementRun run =
        RunUserStatement(m_clerk,
                         u"SELECT 产品编码 AS g, mv_test_setting('statement_timeout') AS t, "
                         u"mv_test_setting('idle_in_transaction_session_timeout') AS i, "
                         u"mv_test_setting('client_connection_check_interval') AS c, "
                         u"mv_test_nap(IIf(产品编码 = 1, 0.5, 0)) AS n FROM 产品"_s,
                         100);
    ASSERT_TRUE(run.rows);
    const qint64 first = Milliseconds(run.rows->value(u"t"_s).toString());
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 20000);
    EXPECT_EQ(run.rows->value(u"c"_s).toString(), u"1s"_s);
    run.rows->moveTo(100);
    // The first portion napped half a second of it.
    const qint64 second = Milliseconds(run.rows->value(u"t"_s).toString());
    EXPECT_GT(second, 0);
    EXPECT_LE(second, first - 500);
    EXPECT_EQ(Milliseconds(run.rows->value(u"i"_s).toString()), second);
}

// A workstation that dies while a portion computes leaves nothing running on the server past
// the statement's limit, although the server cannot tell while it computes that no one waits.
TEST_P(QueryToolServerTest, AKilledWorkstationsStatementEndsOnTheServer)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's sessions";
    const ScopedReaderLimit limit(2000);
    EnsureNap(conn());
    numberProducts(200);
    const QByteArray application = "mv_killed_" + QByteArray::number(getpid());
    const QString schema = m_schema->name();
    CPostingContext clerk = m_clerk;
    const pid_t workstation = fork();
    ASSERT_GE(workstation, 0);
    if (workstation == 0) {
        // The workstation: its first portion takes 1.5 s, its second would take a minute. It
        // never returns into the test.
        qputenv("PGAPPNAME", application);
        try {
            std::unique_ptr<db::Connection> own =
                db::Connection::openPostgres(PgTestSchema::host(), schema);
            clerk.connection = own.get();
            RunAndWalk(clerk,
                       u"SELECT 产品编码 AS g, mv_test_nap(IIf(产品编码 = 1, 1.5, "
                       u"IIf(产品编码 = 101, 60, 0))) AS n FROM 产品"_s,
                       100);
        } catch (...) {
        }
        _exit(0);
    }
    QElapsedTimer clock;
    clock.start();
    while (ReaderSessionsOf(conn(), application) == 0 && !clock.hasExpired(10000))
        QThread::msleep(20);
    clock.restart(); // the statement begins about now
    QThread::msleep(1800);
    kill(workstation, SIGKILL);
    waitpid(workstation, nullptr, 0);
    // Gone well before the minute the second portion would nap.
    const qint64 gone = MachinePace().bound(2000);
    while (ReaderSessionsOf(conn(), application) != 0 && !clock.hasExpired(gone))
        QThread::msleep(50);
    EXPECT_EQ(ReaderSessionsOf(conn(), application), 0);
}

// The reader reads the program's own tables and nothing else: not a view, not a table the
// administrator made, before (which earlier versions gave it) or after its first query; a table
// the database administrator grants it on purpose, it reads.
TEST_P(QueryToolServerTest, AnOperatorReadsTheProgramsTablesAlone)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's rights";
    db::Backend& owner = conn().backend();
    const QString schema = owner.quoteIdentifier(m_schema->name());
    const QString reader = owner.quoteIdentifier(db::PgBackend::readerRoleName());
    owner.execute(u"CREATE VIEW 在线用户 AS SELECT * FROM 用户密码"_s);
    conn().execute(u"CREATE TABLE 旧表 (a int)"_s);
    // As an earlier version left the reader: every table of the schema, views included.
    owner.execute(u"GRANT USAGE ON SCHEMA "_s + schema + u" TO "_s + reader);
    owner.execute(u"GRANT SELECT ON ALL TABLES IN SCHEMA "_s + schema + u" TO "_s + reader);
    EXPECT_EQ(runWalked(m_clerk, u"SELECT 产品名称 FROM 产品"_s), QString());
    owner.execute(u"CREATE VIEW 产品视图 AS SELECT 产品名称 FROM 产品"_s);
    conn().execute(u"CREATE TABLE 新表 (a int)"_s);
    for (const QString& relation : {u"在线用户"_s, u"旧表"_s, u"产品视图"_s, u"新表"_s}) {
        const QString refusal = runWalked(m_clerk, u"SELECT * FROM "_s + relation);
        EXPECT_EQ(refusal.section(u'\n', 0, 0), db::PgReaderCalls::relationRefusal(relation))
            << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(u"_rowkey"_s)) << refusal.toStdString();
    }
    owner.execute(u"GRANT SELECT ON 新表 TO "_s + reader);
    EXPECT_EQ(runWalked(m_clerk, u"SELECT * FROM 新表"_s), QString());
    EXPECT_EQ(runWalked(m_clerk, u"SELECT * FROM 新表"_s), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryToolServerTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace
