// A workstation left open while the server restarts: the next action connects again and works,
// a save cut off is absent and told in Chinese, the operator shows online again and leaves
// offline. The server is the test's own (the shared one is never restarted).
#include "OwnServer.h"
#include "PgTestServer.h"
#include "ScopedEnv.h"
#include "ShopFixture.h"
#include "TestFolder.h"
#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/LoginDlg.h"
#include "shell/Startup.h"
#include "ui/HoverButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kServer = u"127.0.0.1"_s;

// The whole of a text a clerk is shown is the program's: no letters of the server's words, no
// statement.
bool toldInChineseAlone(const QString& text)
{
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    return !text.isEmpty() && !text.contains(latin);
}

class ServerRestartTest : public OwnServerTest
{
protected:
    void SetUp() override
    {
        OwnServerTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(m_server.makeProgramRoles()) << m_server.error().toStdString();
        m_port.emplace("PGPORT", QByteArray::number(m_server.port()));
        // The delivered tables, and one for the tests' own rows.
        workstation()->execute(u"CREATE TABLE 记录 (操作员 TEXT(10))"_s);
    }

    std::unique_ptr<db::Connection> workstation() { return startup::OpenServerDatabase(kServer); }

    void restart()
    {
        ASSERT_TRUE(m_server.stop()) << m_server.error().toStdString();
        ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
    }

    static int logRows(db::Connection& connection, const QString& who)
    {
        db::Recordset rs(connection, u"SELECT COUNT(*) FROM 记录 WHERE 操作员 = ?"_s, {who});
        return rs.value(0).toInt();
    }

    std::optional<ScopedEnv> m_port;
    // The connection settings are those of this server alone.
    ScopedEnv m_user{"PGUSER", std::nullopt};
    ScopedEnv m_password{"PGPASSWORD", std::nullopt};
    ScopedEnv m_database{"PGDATABASE", std::nullopt};
};

TEST_F(ServerRestartTest, TheNextActionAfterARestartConnectsAgainAndWorks)
{
    auto station = workstation();
    auto reader = station->openReader(station->tableNames());
    station->execute(u"INSERT INTO 记录 (操作员) VALUES ('甲')"_s);

    restart();

    // Nothing was under way: the action finds the session gone, connects and runs, unaware.
    station->execute(u"INSERT INTO 记录 (操作员) VALUES ('甲')"_s);
    EXPECT_EQ(logRows(*station, u"甲"_s), 2);
    // The operator's query tool too, as the reader role.
    db::Recordset read(*reader, u"SELECT COUNT(*) FROM 记录"_s);
    EXPECT_EQ(read.value(0).toInt(), 2);
    EXPECT_NE(
        m_server.value(u"postgres"_s,
                       u"SELECT count(*) FROM pg_stat_activity WHERE usename = 'erp_reader'"_s),
        u"0"_s)
        << "the reader's session is the reader role's again";
}

TEST_F(ServerRestartTest, WhileTheServerIsDownEachActionSaysSoAndTheFirstAfterItWorks)
{
    auto station = workstation();
    ASSERT_TRUE(m_server.stop());

    for (int action = 0; action < 2; ++action) {
        try {
            db::Recordset rs(*station, u"SELECT * FROM 产品"_s);
            ADD_FAILURE() << "read without a server";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.description(), db::ServerUnreachableError(kServer).description());
            EXPECT_TRUE(e.connectionLost());
            EXPECT_FALSE(e.description().contains(u"产品"_s));
        }
    }

    ASSERT_TRUE(m_server.start());
    station->execute(u"INSERT INTO 记录 (操作员) VALUES ('乙')"_s);
    EXPECT_EQ(logRows(*station, u"乙"_s), 1);
}

TEST_F(ServerRestartTest, AServerStoppingIsToldAsSuch)
{
    // The server waits for this workstation to leave before it stops, and takes no new one.
    auto station = workstation();
    ASSERT_TRUE(m_server.stop(u"smart"_s, false)) << m_server.error().toStdString();
    const QString stopping = db::ServerStartingError(kServer).description();
    QString told;
    for (int i = 0; i < 1000 && told != stopping; ++i) {
        try {
            db::Connection::openPostgres(kServer);
        } catch (const db::DbError& e) {
            told = e.description();
        }
        QThread::msleep(10);
    }
    EXPECT_EQ(told, stopping);
    EXPECT_TRUE(toldInChineseAlone(told)) << told.toStdString();
}

TEST_F(ServerRestartTest, AStatementCutOffIsToldInChineseAndTheNextActionWorks)
{
    auto station = workstation();
    QString told;
    std::thread running([&] {
        try {
            station->backend().execute(u"SELECT pg_sleep(30)"_s);
        } catch (const db::DbError& e) {
            told = e.description();
        }
    });
    // The restart waits for the statement to be running, then ends it.
    for (int i = 0; i < 500; ++i) {
        if (m_server.value(u"postgres"_s, u"SELECT count(*) FROM pg_stat_activity WHERE "
                                          u"wait_event = 'PgSleep'"_s) == u"1"_s)
            break;
        QThread::msleep(10);
    }
    restart();
    running.join();

    EXPECT_EQ(told, db::ConnectionLostText());
    EXPECT_TRUE(toldInChineseAlone(told)) << told.toStdString();
    station->execute(u"INSERT INTO 记录 (操作员) VALUES ('丙')"_s);
    EXPECT_EQ(logRows(*station, u"丙"_s), 1);
}

TEST_F(ServerRestartTest, ASaveCutOffIsAbsentAndToldAndTheNextSaveIsWhole)
{
    auto station = workstation();
    QString told;
    try {
        db::Transaction save(*station);
        station->execute(u"INSERT INTO 记录 (操作员) VALUES ('丁')"_s);
        restart();
        // The save's next statement finds its session gone: never sent again elsewhere.
        station->execute(u"INSERT INTO 记录 (操作员) VALUES ('丁')"_s);
        save.commit();
    } catch (const db::DbError& e) {
        told = e.description();
    }
    EXPECT_TRUE(told.startsWith(db::ConnectionLostText() + u'\n')) << told.toStdString();
    EXPECT_TRUE(toldInChineseAlone(told)) << told.toStdString();
    EXPECT_EQ(logRows(*workstation(), u"丁"_s), 0);

    {
        db::Transaction save(*station);
        station->execute(u"INSERT INTO 记录 (操作员) VALUES ('丁')"_s);
        station->execute(u"INSERT INTO 记录 (操作员) VALUES ('丁')"_s);
        save.commit();
    }
    EXPECT_EQ(logRows(*workstation(), u"丁"_s), 2);
}

// The program started on the server, logged in as 管理员.
class WorkstationRestartTest : public ServerRestartTest
{
protected:
    void SetUp() override
    {
        ServerRestartTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_home.emplace("MERVANTA_HOME", m_station.path().toLocal8Bit());
        m_shareRoot.emplace("MERVANTA_SHARE_ROOT", m_share.path().toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(m_share.path() + kServer + u"/ERP/"_s));
        text::writeValue(m_station.file(u"服务器IP.txt"_s), kServer);
        ShopFixture::resetApp();
        startup::SetNetworkOpener(
            [](const QString& server) { return startup::OpenServerDatabase(server); });
        ui::Dialog::setModalHandler([](ui::Dialog& d) {
            auto* login = qobject_cast<CLoginDlg*>(&d);
            if (!login)
                return int(ui::IDCANCEL);
            login->userCombo()->setEditText(u"管理员"_s);
            login->passwordEdit()->setText(u"381946"_s);
            QTest::mouseClick(login->okButton(), Qt::LeftButton);
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
        ASSERT_TRUE(theApp.InitInstance()) << ui::MessageBox::shownTexts().join(u'|').toStdString();
        ASSERT_EQ(theApp.m_bNetworkMode, 1);
        m_shown = ui::MessageBox::shownTexts().size();
    }

    void TearDown() override
    {
        theApp.ExitInstance();
        ShopFixture::resetApp();
        ui::Dialog::setModalHandler(nullptr);
    }

    QString mark()
    {
        auto look = workstation();
        db::Recordset rs(*look, u"SELECT 备注 FROM 用户密码 WHERE 用户名 = '管理员'"_s);
        return rs.value(0).toString();
    }

    TestFolder m_station;
    TestFolder m_share;
    std::optional<ScopedEnv> m_home;
    std::optional<ScopedEnv> m_shareRoot;
    qsizetype m_shown = 0;
};

TEST_F(WorkstationRestartTest, TheOperatorShowsOnlineAgainAfterReconnecting)
{
    ASSERT_EQ(mark(), u"在线"_s);
    restart();
    // Meanwhile his row was marked otherwise (he left another workstation of his).
    workstation()->execute(u"UPDATE 用户密码 SET 备注 = '离线1' WHERE 用户名 = '管理员'"_s);

    db::Recordset products(*theApp.m_pConnection, u"SELECT * FROM 产品"_s);
    EXPECT_EQ(mark(), u"在线"_s);
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), m_shown);
}

TEST_F(WorkstationRestartTest, LeavingAfterARestartMarksTheOperatorOfflineWithoutAWord)
{
    restart();
    theApp.ExitInstance();
    EXPECT_EQ(mark(), u"离线1"_s);
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), m_shown);
}

} // namespace
