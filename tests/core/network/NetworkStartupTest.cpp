// Start-up in network mode: the server's database, the shared folder, the settings dialog after
// a failed connection, and a server changed at the login.
#include "ScopedEnv.h"
#include "PgTestServer.h"
#include "ShopFixture.h"
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "core/ProgramFolder.h"
#include "core/SchemaTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/LoginDlg.h"
#include "shell/NetworkSettingsDlg.h"
#include "shell/Startup.h"
#include "ui/HoverButton.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kNetworkFailure =
    u"\r连接网络上的数据库失败!\r\r请检查网上邻居是否可访问服务器！\r\n"
    u"请将作为服务器的安装目录共享名设为“ERP” \r\n要使用本地数据，请不要输入IP地址！"_s;

// A port of this computer on which nothing listens.
QByteArray closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QByteArray::number(port);
}

// A program folder with its local database; theApp emptied as the program starts it. The
// network hooks stay as the program installs them unless a test sets its own.
class NetworkStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home.emplace("MERVANTA_HOME", m_shop.path().toLocal8Bit());
        m_shareRoot.emplace("MERVANTA_SHARE_ROOT", m_share.path().toLocal8Bit());
    }

    void TearDown() override
    {
        theApp.ExitInstance();
        ShopFixture::resetApp();
        ui::Dialog::setModalHandler(nullptr);
        // The next test finds the program's own hooks again.
        startup::SetNetworkOpener(
            [](const QString& server) { return startup::OpenServerDatabase(server); });
        startup::SetNetworkSettingsRunner(&startup::RunNetworkSettings);
    }

    static ShopOptions shop()
    {
        ShopOptions options;
        options.seeded = true;
        options.connected = false;
        options.rights = 0;
        return options;
    }

    // The server's databases are schemas of the test server: one per server name.
    void serveSchemas()
    {
        startup::SetNetworkOpener([this](const QString& server) {
            m_servers << server;
            if (!m_schemas.contains(server))
                m_schemas.insert(server, std::make_shared<PgTestSchema>());
            return startup::OpenServerDatabase(PgTestSchema::host(), m_schemas[server]->name());
        });
    }

    std::unique_ptr<db::Connection> serverDatabase(const QString& server)
    {
        return m_schemas[server]->connect();
    }

    static QString onlineOperators(db::Connection& connection)
    {
        db::Recordset rs(connection, u"SELECT * FROM 用户密码"_s);
        QString online;
        for (; !rs.isEOF(); rs.moveNext()) {
            if (rs.value(u"备注"_s).toString() == u"在线"_s)
                online += rs.value(u"用户名"_s).toString() + u' ';
        }
        return online;
    }

    QString file(const QString& name) const { return m_shop.file(name); }
    QString shareFolder(const QString& server) const
    {
        return m_share.path() + server + u"/ERP/"_s;
    }

    // Fills the login with the first operator and logs in; the network settings dialog gets
    // the address given (nullopt: cancelled). Login dialogs may first change the server.
    void answerDialogs(std::optional<QString> settingsAddress, QStringList serverChanges = {})
    {
        ui::Dialog::setModalHandler([=](ui::Dialog& d) mutable {
            if (auto* settings = qobject_cast<CNetworkSettingsDlg*>(&d)) {
                if (!settingsAddress)
                    return int(ui::IDCANCEL);
                settings->serverEdit()->setText(*settingsAddress);
                settings->OnOK();
                return d.endResult();
            }
            auto* login = qobject_cast<CLoginDlg*>(&d);
            if (!login)
                return int(ui::IDCANCEL);
            ++m_logins;
            if (!serverChanges.isEmpty())
                login->serverEdit()->setText(serverChanges.takeFirst());
            login->userCombo()->setEditText(u"管理员"_s);
            login->passwordEdit()->setText(u"381946"_s);
            QTest::mouseClick(login->okButton(), Qt::LeftButton);
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
    }

    ShopFixture m_shop{shop()};
    TestFolder m_share;
    std::optional<ScopedEnv> m_home;
    std::optional<ScopedEnv> m_shareRoot;
    QMap<QString, std::shared_ptr<PgTestSchema>> m_schemas;
    QStringList m_servers;
    int m_logins = 0;
};

// A server that cannot be reached: nothing listens on the port, or the name does not resolve.
struct Unreachable
{
    const char* name;
    const char16_t* server;
    bool closePort;
};

class UnreachableServerTest : public NetworkStartupTest,
                              public ::testing::WithParamInterface<Unreachable>
{
protected:
    void SetUp() override
    {
        NetworkStartupTest::SetUp();
        if (GetParam().closePort)
            m_port.emplace("PGPORT", closedPort());
        text::writeValue(file(u"服务器IP.txt"_s), QString::fromUtf16(GetParam().server) + u"  "_s);
    }
    void TearDown() override
    {
        NetworkStartupTest::TearDown();
        m_port.reset();
    }
    std::optional<ScopedEnv> m_port;
};

TEST_P(UnreachableServerTest, FailureTextFollowsTheDataFolderAndCancelEnds)
{
    answerDialogs(std::nullopt);
    EXPECT_FALSE(theApp.InitInstance());
    const QString server = QString::fromUtf16(GetParam().server);
    EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{shareFolder(server) + kNetworkFailure});
    EXPECT_EQ(ui::MessageBox::shown().first().caption, u"Mervanta"_s);
    EXPECT_EQ(ui::Dialog::modalRuns(), QStringList{u"CNetworkSettingsDlg"_s});
    EXPECT_EQ(theApp.m_bNetworkMode, 1);
    EXPECT_FALSE(theApp.m_pConnection);
}

TEST_P(UnreachableServerTest, ConfirmingAnEmptyAddressStartsOnTheLocalDatabase)
{
    answerDialogs(u""_s);
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), 1);
    EXPECT_EQ(ui::Dialog::modalRuns(), (QStringList{u"CNetworkSettingsDlg"_s, u"CLoginDlg"_s}));
    EXPECT_EQ(text::readFirstLine(file(u"服务器IP.txt"_s)), QString());
    EXPECT_EQ(theApp.m_bNetworkMode, 0);
    EXPECT_EQ(theApp.m_strDataFolder, m_shop.path());
    ASSERT_TRUE(theApp.m_pConnection);
    EXPECT_EQ(theApp.m_pConnection->engine(), db::Connection::Engine::Sqlite);
}

TEST_P(UnreachableServerTest, ConfirmingTheSameAddressFailsAgain)
{
    int runs = 0;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto* settings = qobject_cast<CNetworkSettingsDlg*>(&d);
        if (!settings || ++runs > 2)
            return int(ui::IDCANCEL);
        settings->OnOK(); // the address as the file had it
        return d.endResult();
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Servers, UnreachableServerTest,
                         ::testing::Values(Unreachable{"ClosedPort", u"127.0.0.1", true},
                                           Unreachable{"UnknownName", u"mervanta-nowhere.invalid",
                                                       false}),
                         [](const ::testing::TestParamInfo<Unreachable>& param) {
                             return std::string(param.param.name);
                         });

class ServerStartupTest : public NetworkStartupTest
{
protected:
    void SetUp() override
    {
        NetworkStartupTest::SetUp();
        if (HasFatalFailure())
            return;
        MERVANTA_REQUIRE_PG_SERVER();
    }
};

TEST_F(ServerStartupTest, StartsOnTheServerWithTheSharedFiles)
{
    const QString server = PgTestSchema::host();
    text::writeValue(file(u"服务器IP.txt"_s), server);
    ASSERT_TRUE(QDir().mkpath(shareFolder(server)));
    text::writeLines(shareFolder(server) + u"py_gb.txt"_s, {u"啊 a"_s, u"阿 e"_s});
    auto schema = std::make_shared<PgTestSchema>();
    startup::SetNetworkOpener([&](const QString& name) {
        m_servers << name;
        return startup::OpenServerDatabase(name, schema->name()); // the real host
    });
    answerDialogs(std::nullopt);

    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(m_servers, QStringList{server});
    EXPECT_TRUE(ui::MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(theApp.m_bNetworkMode, 1);
    EXPECT_EQ(theApp.m_strDataFolder, shareFolder(server));
    EXPECT_EQ(theApp.m_pConnection->engine(), db::Connection::Engine::Postgres);
    EXPECT_EQ(theApp.m_pinyinTable.size(), 2);

    // The login was stored on the server, the local database is untouched.
    auto shared = schema->connect();
    EXPECT_EQ(shared->tableNames().size(), kSchemaTableCount);
    EXPECT_EQ(onlineOperators(*shared), u"管理员 "_s);
    auto local = db::Connection::openSqlite(CProgramFolder::DatabaseFile(m_shop.path()));
    EXPECT_EQ(onlineOperators(*local), QString());

    theApp.ExitInstance();
    EXPECT_EQ(onlineOperators(*shared), QString());
}

TEST_F(ServerStartupTest, ServerChangedAtLoginReconnectsAndUpgrades)
{
    text::writeValue(file(u"服务器IP.txt"_s), u"srvA"_s);
    serveSchemas();
    answerDialogs(std::nullopt, {u"srvB"_s});
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(m_logins, 2);
    EXPECT_EQ(m_servers, (QStringList{u"srvA"_s, u"srvB"_s}));
    EXPECT_EQ(theApp.m_bNetworkMode, 1);
    EXPECT_EQ(theApp.m_strDataFolder, shareFolder(u"srvB"_s));
    // The program's connection is srvB's database: a row written there is seen through it.
    serverDatabase(u"srvB"_s)->execute(u"INSERT INTO 操作记录 (操作员) VALUES ('srvB标记')"_s);
    db::Recordset marker(*theApp.m_pConnection,
                         u"SELECT * FROM 操作记录 WHERE 操作员='srvB标记'"_s);
    EXPECT_EQ(marker.recordCount(), 1);
    EXPECT_EQ(serverDatabase(u"srvB"_s)->tableNames().size(), kSchemaTableCount);
    EXPECT_EQ(text::readFirstLine(file(u"服务器IP.txt"_s)), u"srvA"_s);
}

TEST_F(ServerStartupTest, ServerClearedAtLoginSwitchesToTheLocalDatabase)
{
    text::writeValue(file(u"服务器IP.txt"_s), u"srvA"_s);
    serveSchemas();
    answerDialogs(std::nullopt, {u""_s});
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(m_logins, 2);
    EXPECT_EQ(m_servers, QStringList{u"srvA"_s});
    EXPECT_EQ(theApp.m_bNetworkMode, 0);
    EXPECT_EQ(theApp.m_strDataFolder, m_shop.path());
    EXPECT_EQ(theApp.m_pConnection->engine(), db::Connection::Engine::Sqlite);
    auto local = db::Connection::openSqlite(CProgramFolder::DatabaseFile(m_shop.path()));
    EXPECT_EQ(onlineOperators(*local), u"管理员 "_s);
}

// The access bits of a file for group and others.
mode_t othersMode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & (S_IRWXG | S_IRWXO);
}

// The shop set its role's own password (the test server's erp_shop): a 密码= line under the
// server's in 服务器IP.txt, from whatever editor. The start-up connects as the real opener does.
class ShopPasswordTest : public ServerStartupTest
{
protected:
    void SetUp() override
    {
        ServerStartupTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The schema is made as the program's role, before the shop's role is the one in use.
        m_schema = std::make_shared<PgTestSchema>();
        m_user.emplace("PGUSER", QByteArray("erp_shop"));
        m_noPassword.emplace("PGPASSWORD", std::nullopt);
        startup::SetNetworkOpener([this](const QString& name) {
            return startup::OpenServerDatabase(name, m_schema->name(),
                                               startup::ServerPassword(theApp.m_strAppFolder));
        });
        ASSERT_TRUE(QDir().mkpath(shareFolder(PgTestSchema::host())));
    }

    // Writes 服务器IP.txt as bytes, readable by all as an editor leaves it.
    void writeServerFile(const QByteArray& bytes)
    {
        QFile out(file(u"服务器IP.txt"_s));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        ::chmod(QFile::encodeName(out.fileName()).constData(), 0644);
    }

    void TearDown() override
    {
        ServerStartupTest::TearDown();
        m_noPassword.reset();
        m_user.reset();
    }

    std::shared_ptr<PgTestSchema> m_schema;
    std::optional<ScopedEnv> m_user;
    std::optional<ScopedEnv> m_noPassword;
};

TEST_F(ShopPasswordTest, PasswordLineInUtf8OrGbkOpensTheServerAndTheFileBecomesPrivate)
{
    const QString lines = PgTestSchema::host() + u"\r\n密码=shop-own-pw\r\n"_s;
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", lines.toUtf8()},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + lines.toUtf8()},
        {"GBK", text::toGbk(lines)},
    };
    for (const auto& c : cases) {
        writeServerFile(c.bytes);
        answerDialogs(std::nullopt);
        const qsizetype shown = ui::MessageBox::shownTexts().size();
        ASSERT_TRUE(theApp.InitInstance())
            << c.name << ": " << ui::MessageBox::shownTexts().join(u'|').toStdString();
        EXPECT_EQ(ui::MessageBox::shownTexts().size(), shown) << c.name;
        EXPECT_EQ(theApp.m_bNetworkMode, 1) << c.name;
        EXPECT_EQ(theApp.m_pConnection->engine(), db::Connection::Engine::Postgres) << c.name;
        EXPECT_EQ(othersMode(file(u"服务器IP.txt"_s)), mode_t(0)) << c.name;
        theApp.ExitInstance();
        ShopFixture::resetApp();
    }
}

TEST_F(ShopPasswordTest, AWrongPasswordIsToldAsSuch)
{
    writeServerFile((PgTestSchema::host() + u"\n密码=not-the-password\n"_s).toUtf8());
    answerDialogs(std::nullopt);
    EXPECT_FALSE(theApp.InitInstance());
    ASSERT_EQ(ui::MessageBox::shownTexts().size(), 1);
    const QString firstLine = ui::MessageBox::shownTexts().first().section(u"\r\n"_s, 0, 0);
    EXPECT_TRUE(firstLine.startsWith(u"服务器 %1 拒绝了数据库密码!"_s.arg(PgTestSchema::host())))
        << firstLine.toStdString();
    EXPECT_TRUE(firstLine.contains(file(u"服务器IP.txt"_s))) << firstLine.toStdString();
    EXPECT_TRUE(firstLine.contains(u"密码=…"_s)) << firstLine.toStdString();
    EXPECT_FALSE(ui::MessageBox::shownTexts().first().contains(u"网上邻居"_s));
    EXPECT_EQ(ui::Dialog::modalRuns(), QStringList{u"CNetworkSettingsDlg"_s});
    EXPECT_EQ(othersMode(file(u"服务器IP.txt"_s)), mode_t(0));
}

// A workstation set up by hand: its program folder holds 服务器IP.txt and nothing else. It starts
// on the server, gets the default files of a first start and never a database of its own. Its
// share is not mounted: that is said once and the run goes on.
TEST_F(ServerStartupTest, AFolderHoldingOnlyTheServerFileStartsInNetworkMode)
{
    TestFolder station;
    m_home.reset();
    m_home.emplace("MERVANTA_HOME", station.path().toLocal8Bit());
    const QString server = PgTestSchema::host();
    text::writeValue(station.file(u"服务器IP.txt"_s), server);
    auto schema = std::make_shared<PgTestSchema>();
    startup::SetNetworkOpener(
        [&](const QString& name) { return startup::OpenServerDatabase(name, schema->name()); });
    answerDialogs(std::nullopt);

    ASSERT_TRUE(theApp.InitInstance()) << ui::MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(theApp.m_strAppFolder, station.path());
    EXPECT_EQ(theApp.m_bNetworkMode, 1);
    EXPECT_EQ(theApp.m_pConnection->engine(), db::Connection::Engine::Postgres);
    EXPECT_FALSE(QFileInfo::exists(CProgramFolder::DatabaseFile(station.path())));
    EXPECT_TRUE(QFileInfo::exists(station.file(u"背景.jpg"_s)));
    EXPECT_EQ(text::readFirstLine(station.file(u"服务器IP.txt"_s)), server);
    ASSERT_EQ(ui::MessageBox::shownTexts().size(), 1);
    EXPECT_TRUE(ui::MessageBox::shownTexts().first().startsWith(
        u"找不到服务器的共享目录“%1”。"_s.arg(shareFolder(server))))
        << ui::MessageBox::shownTexts().first().toStdString();
    EXPECT_EQ(onlineOperators(*schema->connect()), u"管理员 "_s);

    // The next start finds the folder as the first left it: still no database of its own.
    theApp.ExitInstance();
    ShopFixture::resetApp();
    ASSERT_TRUE(QDir().mkpath(shareFolder(server)));
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(CProgramFolder::DatabaseFile(station.path())));
}

} // namespace
