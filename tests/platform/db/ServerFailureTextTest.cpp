// What a clerk is told of the server's failures he meets whatever he did: real ones, provoked
// between two workstations; each in the program's words alone (no server text, no statement),
// and the workstation's next action works.
#include "DbFixture.h"
#include "ScopedEnv.h"
#include "platform/db/Backend.h"

#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <functional>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class ServerFailureTextTest;

// A port of 127.0.0.1 on which nothing listens.
int closedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

struct FailureCase
{
    const char* name;
    // Provokes the failure on the test's connection; the description it was told with.
    std::function<QString(ServerFailureTextTest&)> provoke;
    std::function<QString()> expected;
};

class ServerFailureTextTest : public DbCaseTest<FailureCase>
{
public:
    using DbFixture::conn;
    using DbFixture::other;

    void SetUp() override
    {
        DbCaseTest::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE 柜台 (编号 INTEGER, 数量 INTEGER)"_s);
        conn().execute(u"INSERT INTO 柜台 (编号, 数量) VALUES (1, 10)"_s);
        conn().execute(u"INSERT INTO 柜台 (编号, 数量) VALUES (2, 20)"_s);
    }

    // One more piece of row `number`.
    static void add(db::Connection& c, int number)
    {
        c.execute(u"UPDATE 柜台 SET 数量 = 数量 + 1 WHERE 编号 = ?"_s, {number});
    }

    // Waits until a session of this test waits for a lock, then ends it as the administrator
    // does (pg_terminate_backend).
    void endTheWaitingSession()
    {
        auto watcher = other();
        const QString sessions =
            u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE wait_event_type = "
            "'Lock' AND query LIKE '%柜台%' AND pid IN (SELECT l.pid FROM pg_locks l WHERE "
            "l.relation = to_regclass('"_s +
            m_schema->name() + u".柜台'))"_s;
        for (int i = 0; i < 1000; ++i) {
            if (watcher->backend().execute(sessions) > 0)
                return;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "the session never waited";
    }

    int amount(int number)
    {
        auto look = other();
        return scalarOf(*look, u"SELECT 数量 FROM 柜台 WHERE 编号 = %1"_s.arg(number)).toInt();
    }
};

const FailureCase kCases[] = {
    {"ended by the administrator while a save waits",
     [](ServerFailureTextTest& t) {
         auto holder = t.other();
         db::Transaction hold(*holder);
         ServerFailureTextTest::add(*holder, 1);
         QString text;
         std::thread save([&] {
             text = errorOf([&] {
                 db::Transaction transaction(t.conn());
                 ServerFailureTextTest::add(t.conn(), 2);
                 ServerFailureTextTest::add(t.conn(), 1);
                 transaction.commit();
             });
         });
         t.endTheWaitingSession();
         save.join();
         // Nothing of the save stayed: its first change went with its session.
         EXPECT_EQ(t.amount(2), 20);
         return text;
     },
     [] { return db::ConnectionLostError(true).description(); }},
    {"deadlock broken by the server",
     [](ServerFailureTextTest& t) {
         auto second = t.other();
         std::optional<db::Transaction> mine(std::in_place, t.conn());
         std::optional<db::Transaction> theirs(std::in_place, *second);
         ServerFailureTextTest::add(t.conn(), 1);
         ServerFailureTextTest::add(*second, 2);
         // The one the server chose is refused and its save abandoned; the other goes on then.
         QString theirText;
         std::thread them([&] {
             theirText = errorOf([&] { ServerFailureTextTest::add(*second, 1); });
             if (!theirText.isEmpty())
                 theirs.reset();
         });
         QString text = errorOf([&] { ServerFailureTextTest::add(t.conn(), 2); });
         if (!text.isEmpty())
             mine.reset();
         them.join();
         mine.reset();
         theirs.reset();
         EXPECT_NE(text.isEmpty(), theirText.isEmpty()) << "exactly one of the two is refused";
         return text.isEmpty() ? theirText : text;
     },
     [] { return db::LockWaitText(); }},
    {"a lock held elsewhere past the wait",
     [](ServerFailureTextTest& t) {
         auto holder = t.other();
         db::Transaction hold(*holder);
         ServerFailureTextTest::add(*holder, 1);
         // The wait shortened from the program's own for the test.
         t.conn().backend().execute(u"SET lock_timeout TO 200"_s);
         return errorOf([&] { ServerFailureTextTest::add(t.conn(), 1); });
     },
     [] { return db::LockWaitText(); }},
    {"a row changed elsewhere since the transaction's view began",
     [](ServerFailureTextTest& t) {
         t.conn().backend().beginSnapshot();
         QString text;
         {
             db::Transaction transaction(t.conn());
             EXPECT_EQ(scalarOf(t.conn(), u"SELECT 数量 FROM 柜台 WHERE 编号 = 1"_s).toInt(), 10);
             ServerFailureTextTest::add(*t.other(), 1);
             text = errorOf([&] { ServerFailureTextTest::add(t.conn(), 1); });
         }
         t.conn().backend().endSnapshot();
         return text;
     },
     [] { return db::ChangedMeanwhileText(); }},
    {"no server at the address",
     [](ServerFailureTextTest&) {
         ScopedEnv closed("PGPORT", QByteArray::number(closedPort()));
         return errorOf([] { db::Connection::openPostgres(u"127.0.0.1"_s); });
     },
     [] { return db::ServerUnreachableError(u"127.0.0.1"_s).description(); }},
};

TEST_P(ServerFailureTextTest, IsToldInTheProgramsWordsAloneAndTheNextActionWorks)
{
    if (!ready())
        return;
    const QString text = testCase().provoke(*this);
    EXPECT_EQ(text, testCase().expected()) << testCase().name;
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    EXPECT_FALSE(text.contains(latin)) << testCase().name << ": " << text.toStdString();

    add(conn(), 2);
    EXPECT_EQ(amount(2), 21) << testCase().name;
}

INSTANTIATE_TEST_SUITE_P(Server, ServerFailureTextTest,
                         ::testing::Combine(::testing::Values(Engine::Postgres),
                                            ::testing::ValuesIn(kCases)),
                         ServerFailureTextTest::name);

// An administrator ends the workstation's session while it is idle (or the server restarts
// then): its next action finds it gone before sending anything, connects again and works, and
// the clerk is told nothing.
using IdleSessionTest = DbTest;

TEST_P(IdleSessionTest, EndedWhileIdleItIsOpenedAgainUnnoticed)
{
    if (!ready())
        return;
    conn().execute(u"CREATE TABLE 柜台 (编号 INTEGER, 数量 INTEGER)"_s);
    conn().execute(u"INSERT INTO 柜台 (编号, 数量) VALUES (1, 10)"_s);
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    scalarOf(conn(), u"SELECT COUNT(*) FROM 柜台 WHERE '"_s + mark + u"' <> ''"_s);
    auto administrator = other();
    ASSERT_EQ(administrator->backend().execute(
                  u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE state = 'idle' "
                  "AND query LIKE '%"_s +
                  mark + u"%'"_s),
              1);
    // Its process has ended, and with it the connection, before the workstation's next action.
    const QString still = u"SELECT 1 FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                          "query LIKE '%"_s +
                          mark + u"%'"_s;
    for (int i = 0; i < 1000 && administrator->backend().execute(still) > 0; ++i)
        QThread::msleep(10);

    conn().execute(u"UPDATE 柜台 SET 数量 = 数量 + 1"_s);
    EXPECT_EQ(scalarOf(*administrator, u"SELECT 数量 FROM 柜台"_s).toInt(), 11);
}

INSTANTIATE_TEST_SUITE_P(Server, IdleSessionTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace
