#include "PostingFixture.h"
#include "queries/rules/QueryTool.h"

#include "platform/db/Backend.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/PgBackend.h"
#include "posting/Report.h"

using namespace Qt::StringLiterals;

namespace {

// An operator with the rights of a shop clerk: 销货 and the first warehouse.
constexpr int kClerkRights = 16388;

class QueryToolSafetyTest : public PostingFixture
{
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"DELETE FROM 用户密码"_s);
        conn().execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('管理员', 'geheim', 99)"_s);
        conn().execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('操作员1', '111', 16388)"_s);
        conn().execute(u"INSERT INTO 产品 (产品名称) VALUES ('椅子')"_s);
        m_clerk = m_context;
        m_clerk.rights = kClerkRights;
    }

    int clerkRights() { return scalar(u"SELECT 权限 FROM 用户密码 WHERE 用户名='操作员1'"_s).toInt(); }

    // Runs the statement as the query tool does (rows read in portions) and walks its rows.
    // Empty when it ran; else the refusal or the engine's description.
    QString runWalked(const CPostingContext& context, const QString& statement)
    {
        try {
            CStatementRun run = RunUserStatement(context, statement, 100);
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
    // On a server the rows come from a session of the reader role.
    EXPECT_EQ(run.session != nullptr, conn().isServer());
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
         {u"SELECT * FROM 用户密码"_s, u"select * from [用户密码]"_s, u"SELECT * FROM \"用户密码\""_s,
          u"SELECT * FROM `用户密码`"_s, u"SELECT * FROM 产品 p, [ 用户密码 ] u"_s,
          u"SELECT (SELECT MAX(密码) FROM 用户密码) FROM 产品"_s,
          u"SELECT query_to_xml('select * from 用户密码', true, true, '')"_s})
        EXPECT_TRUE(NamesPasswordTable(statement)) << statement.toStdString();
    for (const QString& statement :
         {u"SELECT * FROM 产品"_s, u"SELECT 用户名 AS 名 FROM 员工"_s, u"SELECT * FROM 用户密码备份"_s})
        EXPECT_FALSE(NamesPasswordTable(statement)) << statement.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryToolSafetyTest, allEngines(), EngineParamName());

// What only a server can be asked: functions with side effects, other sessions.
class QueryToolServerTest : public QueryToolSafetyTest
{
};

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

// An operator's statement leaves nothing behind and holds nothing once its rows are let go.
TEST_P(QueryToolServerTest, AnOperatorsStatementLeavesNothingBehind)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's sessions";
    auto otherWorkstation = other();
    const QString lockFree = u"SELECT pg_try_advisory_lock(hashtext(current_schema())) AS f"_s;
    auto lockIsFree = [&] {
        const bool free = db::Recordset(*otherWorkstation, lockFree).value(0).toBool();
        if (free)
            otherWorkstation->backend().execute(u"SELECT pg_advisory_unlock_all()"_s);
        return free;
    };
    const struct
    {
        QString statement;
        int portionRows; // 0: read whole at once
    } cases[] = {
        {u"SELECT COUNT(lo_from_bytea(0, decode('00', 'hex'))) AS n FROM 产品"_s, 100},
        {u"SELECT COUNT(lo_from_bytea(0, decode('00', 'hex'))) AS n FROM 产品"_s, 0},
        {u"SELECT pg_advisory_lock(hashtext(current_schema())) AS l, g FROM "
         u"generate_series(1, 1000) AS g"_s,
         100},
        {u"SELECT pg_advisory_lock(hashtext(current_schema())) AS l FROM 产品"_s, 0},
    };
    const QString largeObjects = u"SELECT COUNT(*) FROM pg_largeobject_metadata"_s;
    const int largeObjectsBefore = scalar(largeObjects).toInt();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString() + " / " + std::to_string(c.portionRows));
        CStatementRun run = RunUserStatement(m_clerk, c.statement, c.portionRows);
        ASSERT_TRUE(run.rows);
        // Rows still to come hold the transaction and what it took; rows read whole hold
        // nothing.
        EXPECT_EQ(lockIsFree(), !run.rows->isReading());
        run.rows.reset();
        run.session.reset();
        EXPECT_TRUE(lockIsFree());
        EXPECT_EQ(scalar(largeObjects).toInt(), largeObjectsBefore);
    }
    // Read to the end, the rows let go of the lock before the dialog lets go of them.
    CStatementRun run = RunUserStatement(m_clerk, cases[2].statement, 100);
    while (!run.rows->isEOF())
        run.rows->moveNext();
    EXPECT_TRUE(lockIsFree());
}

// The rows come as they are read: a statement that fails at its 5000th row still gives its
// first portion, and the failure comes with the portion that reaches it.
TEST_P(QueryToolServerTest, AnOperatorsRowsComeInPortions)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's cursor";
    CStatementRun run = RunUserStatement(
        m_clerk, u"SELECT g, 1 / (5000 - g) AS x FROM generate_series(1, 10000) AS g"_s, 100);
    ASSERT_TRUE(run.rows);
    EXPECT_EQ(run.rows->value(u"g"_s).toInt(), 1);
    EXPECT_EQ(run.rows->recordCount(), 100);
    const QString failure = errorOf([&] {
        while (!run.rows->isEOF())
            run.rows->moveNext();
    });
    EXPECT_TRUE(failure.contains(u"division by zero"_s)) << failure.toStdString();
    EXPECT_EQ(run.rows->recordCount(), 4900);
}

TEST_P(QueryToolServerTest, AStatementPastTheTimeoutIsCancelledWithAMessage)
{
    if (!conn().isServer())
        GTEST_SKIP() << "a server's statement timeout";
    struct Timeout
    {
        Timeout() { db::PgBackend::setReaderStatementTimeout(500); }
        ~Timeout() { db::PgBackend::setReaderStatementTimeout(5 * 60 * 1000); }
    } timeout;
    const QString message = runWalked(m_clerk, u"SELECT pg_sleep(2) AS s FROM 产品"_s);
    EXPECT_TRUE(message.startsWith(u"查询超时：语句执行超过了 0.5 秒，已被取消。\n"_s))
        << message.toStdString();
    // The administrator's statements have no such limit.
    EXPECT_TRUE(runWalked(m_context, u"SELECT pg_sleep(0.7) AS s FROM 产品"_s).isEmpty());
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
        EXPECT_TRUE(refusal.startsWith(u"数据库错误："_s) && refusal.contains(relation))
            << refusal.toStdString();
    }
    owner.execute(u"GRANT SELECT ON 新表 TO "_s + reader);
    EXPECT_EQ(runWalked(m_clerk, u"SELECT * FROM 新表"_s), QString());
    EXPECT_EQ(runWalked(m_clerk, u"SELECT * FROM 新表"_s), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryToolServerTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace
