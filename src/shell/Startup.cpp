#include "shell/Startup.h"

#include "core/ChosenFiles.h"
#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "core/ProgramFolder.h"
#include "core/SaveTransaction.h"
#include "core/SchemaUpgrade.h"
#include "core/Warehouses.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/LoginDlg.h"
#include "shell/NetworkSettingsDlg.h"
#include "ui/Picture.h"
#include "ui/print/PrintGrid.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QScreen>
#include <QSet>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace startup {

namespace {

// Network mode works without any set-up: the real server connection and settings dialog are
// the defaults.
struct Hooks
{
    NetworkOpener networkOpener = [](const QString& server) {
        return OpenServerDatabase(server, QString(), ServerPassword(theApp.m_strAppFolder));
    };
    NetworkSettingsRunner networkSettings = &RunNetworkSettings;
    MainWindowFactory mainWindow;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

} // namespace

int RunNetworkSettings()
{
    CNetworkSettingsDlg dialog;
    return dialog.DoModal();
}

void ReportRefusedTextFiles()
{
    text::setRefusalReporter([](const QString& message) {
        static QSet<QString> waiting;
        if (waiting.contains(message))
            return;
        waiting.insert(message);
        QTimer::singleShot(0, QCoreApplication::instance(), [message] {
            waiting.remove(message);
            ui::MessageBox::app(message);
        });
    });
}

void ProtectDatabaseFiles()
{
    ui::FileDialog::setGuard([](const QString& path) { return ChosenFileRefusal(theApp, path); });
}

void SetNetworkOpener(NetworkOpener opener)
{
    hooks().networkOpener = std::move(opener);
}

void SetNetworkSettingsRunner(NetworkSettingsRunner runner)
{
    hooks().networkSettings = std::move(runner);
}

void SetMainWindowFactory(MainWindowFactory factory)
{
    hooks().mainWindow = std::move(factory);
}

} // namespace startup

namespace {

bool canRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// Trailing blanks of the server name are not part of it.
QString chopBlanks(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

enum class Opened { Ready, EndStartup, RetryFromServerFile };

// This run's hold on its program folder, from start-up to shutdown.
CProgramFolderLock& folderLock()
{
    static CProgramFolderLock lock;
    return lock;
}

} // namespace

// Steps 7 to 11 of start-up: the connection, the schema upgrade with the warehouse tables.
static Opened openDatabase(CMervantaApp& app, const QString& server)
{
    app.m_pConnection.reset();
    // The warehouse and upgrade warnings, shown once the upgrade has released its lock.
    QStringList warnings;
    auto showWarnings = [&warnings] {
        for (const QString& text : std::as_const(warnings))
            ui::MessageBox::app(text);
    };
    try {
        if (app.m_bNetworkMode) {
            auto& opener = startup::hooks().networkOpener;
            if (!opener)
                throw db::DbError(u"无法连接服务器 "_s + server);
            app.m_pConnection = opener(server);
            // A server restarted under a working workstation: its operator shows online again.
            KeepOperatorOnline(*app.m_pConnection, [&app] { return app.m_strOperator; });
        } else {
            app.m_pConnection =
                db::Connection::openSqlite(CProgramFolder::DatabaseFile(app.m_strDataFolder));
        }
        db::Connection& connection = *app.m_pConnection;
        const auto result = UpgradeDatabase(
            connection, [&] { warnings += LoadWarehouseTables(connection); }, &warnings);
        showWarnings();
        if (result == CSchemaUpgrade::Result::StartupEnded)
            return Opened::EndStartup;
        return Opened::Ready;
    } catch (const db::DbError& e) {
        app.m_pConnection.reset();
        showWarnings();
        if (!app.m_bNetworkMode) {
            ui::MessageBox::app(u"连接数据库失败!\r\n错误信息:%1"_s.arg(e.description()));
            return Opened::EndStartup;
        }
        if (e.description().startsWith(db::PasswordRefusedText())) {
            // The server was reached and said no: the share and the address are not the fault.
            ui::MessageBox::app(u"服务器 %1 拒绝了数据库密码! 店里自己的密码写在程序目录的 "
                                u"%2服务器IP.txt 中，服务器地址下面的一行：密码=…\r\n"_s.arg(
                                    server, app.m_strAppFolder) +
                                e.description());
        } else {
            ui::MessageBox::app(app.m_strDataFolder +
                                u"\r连接网络上的数据库失败!\r\r请检查网上邻居是否可访问服务器！\r\n"
                                u"请将作为服务器的安装目录共享名设为“ERP” \r\n"
                                u"要使用本地数据，请不要输入IP地址！"_s);
        }
        auto& settings = startup::hooks().networkSettings;
        if (!settings || settings() != ui::IDOK)
            return Opened::EndStartup;
        app.m_strDataFolder = app.m_strAppFolder;
        app.m_bNetworkMode = 0;
        return Opened::RetryFromServerFile;
    }
}

bool CMervantaApp::InitInstance()
{
    // The program folder: settings files of this workstation, and the database in local mode.
    m_strAppFolder = CProgramFolder::Resolve(QCoreApplication::arguments());
    QString error;
    // A second copy on the same folder would share the database and the settings files with
    // the first: it says so and stops before it opens or writes anything.
    if (folderLock().Acquire(m_strAppFolder, &error) != CProgramFolderLock::Result::Held) {
        ui::MessageBox::info(nullptr, error);
        return false;
    }
    if (CProgramFolder::Prepare(m_strAppFolder, &error) == CProgramFolder::State::Failed) {
        folderLock().Release();
        ui::MessageBox::app(error);
        return false;
    }
    m_strDataFolder = m_strAppFolder;
    m_bNetworkMode = 0;

    if (!canRead(m_strAppFolder + u"背景.jpg"_s))
        ui::MessageBox::app(u"当前目录下无“背景.jpg”文件，请检查目录设置！"_s);

    QString server;
    for (;;) {
        // The network retry starts again from the server file.
        bool ok = false;
        const QString line = text::readFirstLine(m_strAppFolder + u"服务器IP.txt"_s, &ok);
        if (ok) {
            server = chopBlanks(line);
            if (!server.isEmpty()) {
                m_strDataFolder = startup::NetworkDataFolder(server);
                m_bNetworkMode = 1;
            }
        }

        bool retryFromServerFile = false;
        for (;;) {
            // A server changed in the login dialog starts again from the print logo.
            if (canRead(m_strDataFolder + u"logoPrint.bmp"_s))
                g_printLogo.LoadPictureFile(m_strDataFolder + u"logoPrint.bmp"_s);

            const Opened opened = openDatabase(*this, server);
            if (opened == Opened::EndStartup)
                return false;
            if (opened == Opened::RetryFromServerFile) {
                retryFromServerFile = true;
                break;
            }
            if (m_bNetworkMode && !QFileInfo(m_strDataFolder).isDir()) {
                // The database works without the share, the shared files do not: said once a
                // connection, and the run goes on.
                ui::MessageBox::app(u"找不到服务器的共享目录“%"
                                    u"1”。\r\n产品类别、打印列宽、公司标题、拼音表等共用文件"
                                    u"将无法读写；请在本机挂载服务器的程序目录（或设环境变量 "
                                    u"MERVANTA_SHARE_ROOT），"
                                    u"然后重新启动程序。"_s.arg(m_strDataFolder));
            }

            LoadPinyinTable(m_strDataFolder + u"py_gb.txt"_s);

            CLoginDlg login;
            if (m_bNetworkMode)
                login.m_strServer = server;
            if (login.DoModal() != ui::IDOK)
                return false;

            if (m_bNetworkMode && login.m_strServer != server) {
                server = login.m_strServer;
                if (!server.isEmpty()) {
                    m_strDataFolder = startup::NetworkDataFolder(server);
                } else {
                    m_strDataFolder = m_strAppFolder;
                    m_bNetworkMode = 0;
                }
                continue;
            }

            g_nUserRights = login.m_nRights;
            m_strOperator = login.m_strUser;
            if (m_strOperator.isEmpty())
                return false;

            auto& factory = startup::hooks().mainWindow;
            QMainWindow* window = factory ? factory() : new QMainWindow;
            m_pMainWnd.reset(window);
            window->setWindowIcon(QIcon(u":/login/login.bmp"_s));
            window->setWindowTitle(startup::MainWindowTitle(m_strWarehouseName, m_strOperator));
            // Maximised also where no window manager does it.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                window->setGeometry(screen->availableGeometry());
            window->showMaximized();
            return true;
        }
        if (!retryFromServerFile)
            return false;
    }
}

int CMervantaApp::ExitInstance()
{
    if (m_pConnection && m_pConnection->isOpen()) {
        // Whatever happens to the mark, the connection is closed and the program ends.
        try {
            SaveTransaction(*m_pConnection, CBooks::Untouched, [&] {
                MarkOperatorOffline(*m_pConnection, m_strOperator, u"离线1"_s);
            });
        } catch (const db::DbError&) {
        }
        m_pConnection->close();
    }
    m_pMainWnd.reset();
    g_printLogo.FreePictureData();
    folderLock().Release();
    return 0;
}
