/*
 * Drives the program's start-up from end to end: a test prepares the shop folder and its database,
 * arranges the answer to the modal login, calls theApp.InitInstance() and then checks message
 * boxes, globals, stored rows and files. The order matters, because InitInstance runs the login
 * itself and the answer must be in place before the call. State is shared through theApp, the
 * warehouse globals and the hooks of the ui and startup namespaces. The last tests cover two
 * copies on one folder, a leftover lock file and text files refused for their size.
 */
#include "AppFixture.h"
#include "FileLocks.h"
#include "core/SchemaTables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMainWindow>
#include <QProcess>

using StartupTest = AppTest;

TEST_F(StartupTest, LocalStartWithoutBackgroundWarnsAndShowsTheMainWindow)
{
    // The seeded folder has this picture, so it must go before start-up for the warning to appear.
    QFile::remove(file(u"背景.jpg"_s));
    answerLogin(u"管理员"_s, u"381946"_s);
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(ui::MessageBox::shownTexts(),
              QStringList{u"当前目录下无“背景.jpg”文件，请检查目录设置！"_s});
    EXPECT_EQ(ui::MessageBox::shown().value(0).caption, u"Mervanta"_s);
    ASSERT_TRUE(theApp.m_pMainWnd);
    // Without a current warehouse the title runs straight from the version to the operator, with
    // no bracketed part.
    EXPECT_EQ(mainWindow()->windowTitle(), u"Quenlo进销存 4.29当前操作员:管理员"_s);
    EXPECT_EQ(theApp.m_strOperator, u"管理员"_s);
    EXPECT_EQ(g_nUserRights, 99);
    EXPECT_EQ(theApp.m_strDataFolder, m_shop.path());
    EXPECT_EQ(theApp.m_bNetworkMode, 0);
}

TEST_F(StartupTest, TitleNamesTheCurrentWarehouse)
{
    // The first line holds the code and the second the name; the title uses the name alone.
    text::writeLines(file(u"当前仓库.txt"_s), {u"001"_s, u"一号仓"_s});
    answerLogin(u"管理员"_s, u"381946"_s);
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty()); // the seeded folder has its background
    EXPECT_EQ(mainWindow()->windowTitle(),
              u"Quenlo进销存 4.29(当前仓库:一号仓) 当前操作员:管理员"_s);
}

TEST_F(StartupTest, WarehouseNamedShopWarnsOnceAndStaysLoaded)
{
    exec(u"INSERT INTO 仓库(仓库代号,仓库名称) VALUES('001','一号仓')"_s);
    exec(u"INSERT INTO 仓库(仓库代号,仓库名称) VALUES('002','门店')"_s);
    exec(u"INSERT INTO 仓库(仓库代号,仓库名称) VALUES('003','三号仓')"_s);
    answerLogin(u"管理员"_s, u"381946"_s);
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(ui::MessageBox::shownTexts(),
              QStringList{u"仓库名称不能叫“门店”，请改为“门店仓库”！"_s});
    // The warning does not drop the row: all three warehouses count, and 门店 keeps its place as the
    // second, at index 1.
    EXPECT_EQ(g_nWarehouseCount, 3);
    EXPECT_EQ(g_strWarehouseCodes[1], u"002"_s);
    EXPECT_EQ(g_strWarehouseNames[1], u"门店"_s);
}

TEST_F(StartupTest, WarehouseAndUpgradeWarningsAreShownOnceTheUpgradeLockIsReleased)
{
    // An old 产品 with 货位号 in place of 产品代号: the upgrade extends it under its lock and
    // loads the warehouses on the way; both warnings wait until the lock is released.
    exec(u"INSERT INTO 仓库(仓库代号,仓库名称) VALUES('002','门店')"_s);
    CSchemaTable product = *FindShippedTable(u"产品"_s);
    product.columns[3].name = u"货位号"_s;
    // The shipped table must be dropped first, since the altered one is created under the same
    // name.
    exec(u"DROP TABLE 产品"_s);
    exec(CreateTableStatement(product));
    // While each warning is on screen, another workstation writes at once.
    auto other = open();
    QStringList blocked;
    // The handler runs while a box is on screen. Setting 备注 to itself changes no value but still
    // needs SQLite's write lock, so if start-up held its lock at that moment, the statement would
    // throw and the box's text would land in blocked.
    ui::MessageBox::setShowHandler([&](const ui::MessageBox::Shown& box) {
        try {
            other->execute(u"UPDATE 用户密码 SET 备注=备注"_s);
        } catch (const db::DbError& e) {
            blocked << box.text + u": "_s + e.description();
        }
    });
    answerLogin(u"管理员"_s, u"381946"_s);
    ASSERT_TRUE(theApp.InitInstance());
    // The order is checked too: the warehouse warning comes before the one from the upgrade,
    // although both are held back until the lock is gone.
    EXPECT_EQ(ui::MessageBox::shownTexts(),
              (QStringList{u"仓库名称不能叫“门店”，请改为“门店仓库”！"_s,
                           u"需要将产品库中的货位号字段改为产品代号!"_s}));
    for (const ui::MessageBox::Shown& box : ui::MessageBox::shown())
        EXPECT_EQ(box.caption, u"Mervanta"_s);
    EXPECT_TRUE(blocked.isEmpty()) << blocked.join(u'\n').toStdString();
}

TEST_F(StartupTest, RowsBeyondTheWarehouseTablesAreNotLoaded)
{
    {
        // The inner block lets go of this connection before start-up opens its own.
        auto connection = open();
        db::Transaction t(*connection);
        // arg() replaces both %1 in the statement, so row 7 gets the code 7 and the name 仓7.
        for (int i = 1; i <= 101; ++i)
            connection->execute(
                u"INSERT INTO 仓库(仓库代号,仓库名称) VALUES('%1','仓%1')"_s.arg(i));
        t.commit();
    }
    answerLogin(u"管理员"_s, u"381946"_s);
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(g_nWarehouseCount, MAX_WAREHOUSES);
    // Counted in the order of insertion, 仓99 is the last row that fits; 仓100 and 仓101 are left out
    // instead of being written past the end of the arrays.
    EXPECT_EQ(g_strWarehouseNames[MAX_WAREHOUSES - 1], u"仓99"_s);
}

TEST_F(StartupTest, UnreadableDatabaseEndsStartUpWithTheLocalFailure)
{
    {
        QFile db(CProgramFolder::DatabaseFile(m_shop.path()));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An SQLite file starts with a fixed header. A block of x leaves a file that exists but is
        // no database, which is a different failure from a missing file.
        db.write(QByteArray(4096, 'x'));
    }
    answerLogin(u"管理员"_s, u"381946"_s);
    EXPECT_FALSE(theApp.InitInstance());
    const QStringList texts = ui::MessageBox::shownTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(u"连接数据库失败!\r\n错误信息:"_s)) << texts[0].toStdString();
    // The text must be longer than its fixed beginning, which shows that an error description
    // follows it.
    EXPECT_GT(texts[0].size(), QStringLiteral("连接数据库失败!\r\n错误信息:").size());
    EXPECT_TRUE(ui::Dialog::modalRuns().isEmpty()); // no login without a database
    EXPECT_FALSE(theApp.m_pMainWnd);
}

// A program folder that lost its database is an error: one message, and no new empty database.
TEST_F(StartupTest, FolderWithoutItsDatabaseEndsStartUpAndCreatesNothing)
{
    const QString database = CProgramFolder::DatabaseFile(m_shop.path());
    ASSERT_TRUE(QFile::remove(database));
    answerLogin(u"管理员"_s, u"381946"_s);
    EXPECT_FALSE(theApp.InitInstance());
    const QStringList texts = ui::MessageBox::shownTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(u"ERP.db"_s)) << texts[0].toStdString();
    // SQLite creates a missing file when it is opened in its default mode, so the absence is
    // checked again after the failed start.
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_TRUE(ui::Dialog::modalRuns().isEmpty());
    EXPECT_FALSE(theApp.m_pMainWnd);
}

TEST_F(StartupTest, UnreachableServerOffersTheSettingsAndFallsBackToLocal)
{
    // This variable replaces /net, the root seen in the tests below, as the start of the server's
    // path.
    qputenv("MERVANTA_SHARE_ROOT", "/srv/share");
    text::writeValue(file(u"服务器IP.txt"_s), u"10.1.2.3   "_s);
    int settingsRuns = 0;
    // Returning IDOK makes start-up try again. As the address file is gone by then, the second try
    // finds no server and uses the local folder, so the settings are offered just once.
    startup::SetNetworkSettingsRunner([&] {
        ++settingsRuns;
        QFile::remove(file(u"服务器IP.txt"_s)); // the user cleared the address
        return int(ui::IDOK);
    });
    answerLogin(u"管理员"_s, u"381946"_s);
    // An EXPECT lets the test go on to qunsetenv even when start-up fails. The variable belongs to
    // the whole process and would otherwise reach later tests.
    EXPECT_TRUE(theApp.InitInstance());
    qunsetenv("MERVANTA_SHARE_ROOT");
    EXPECT_EQ(settingsRuns, 1);
    const QStringList texts = ui::MessageBox::shownTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(
        texts[0],
        u"/srv/share/10.1.2.3/ERP/\r连接网络上的数据库失败!\r\r请检查网上邻居是否可访问服务器！"
        u"\r\n请将作为服务器的安装目录共享名设为“ERP” \r\n要使用本地数据，请不要输入IP地址！"_s);
    EXPECT_EQ(theApp.m_bNetworkMode, 0);
    EXPECT_EQ(theApp.m_strDataFolder, m_shop.path());
}

TEST_F(StartupTest, UnreachableServerAndCancelledSettingsEnd)
{
    text::writeValue(file(u"服务器IP.txt"_s), u"srv"_s);
    startup::SetNetworkSettingsRunner([] { return int(ui::IDCANCEL); });
    EXPECT_FALSE(theApp.InitInstance());
    // Cancelling does not fall back to local data: the mode and the folder still name the server
    // that could not be reached.
    EXPECT_EQ(theApp.m_bNetworkMode, 1);
    EXPECT_EQ(theApp.m_strDataFolder, u"/net/srv/ERP/"_s);
    EXPECT_TRUE(ui::Dialog::modalRuns().isEmpty());
}

TEST_F(StartupTest, ServerChangedAtLoginStartsAgainOnTheNewFolder)
{
    text::writeValue(file(u"服务器IP.txt"_s), u"srv"_s);
    QStringList servers;
    // Each attempt to open a server is recorded here, so the list shows which servers were tried
    // and in what order.
    startup::SetNetworkOpener([&](const QString& server) {
        servers << server;
        return open(); // the local database stands in for the server's
    });
    int logins = 0;
    // The first login replaces srv by srv2 and presses OK, which sends start-up round again with
    // the new server; the second login leaves the server as it is and goes through. The cast
    // relies on the login being the one dialog that runs modally here.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& login = static_cast<CLoginDlg&>(d);
        if (++logins == 1) {
            EXPECT_TRUE(login.serverEdit()->isEnabled());
            EXPECT_EQ(login.serverEdit()->text(), u"srv"_s);
            login.serverEdit()->setText(u"srv2"_s);
        }
        login.userCombo()->setEditText(u"管理员"_s);
        login.passwordEdit()->setText(u"381946"_s);
        login.okButton()->click();
        return d.endResult();
    });
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(servers, (QStringList{u"srv"_s, u"srv2"_s}));
    EXPECT_EQ(theApp.m_strDataFolder, u"/net/srv2/ERP/"_s);
    // The server typed at login holds for this run; the address file still has the old one.
    EXPECT_EQ(text::readFirstLine(file(u"服务器IP.txt"_s)), u"srv"_s); // not rewritten
}

TEST_F(StartupTest, CancelledLoginEndsAndWritesNothing)
{
    ui::Dialog::setModalHandler([](ui::Dialog&) { return int(ui::IDCANCEL); });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_FALSE(QFile::exists(file(u"当前用户.txt"_s)));
    // The single user row still has an empty remark, so no operator was marked as logged on.
    EXPECT_EQ(column(u"用户密码"_s, u"备注"_s), QStringList{QString()});
    theApp.ExitInstance(); // no operator: nothing is marked
    EXPECT_EQ(column(u"用户密码"_s, u"备注"_s), QStringList{QString()});
}

TEST_F(StartupTest, ShutdownMarksTheFirstMatchingRowOnly)
{
    // A second 管理员 row follows the one the database already has, and 张三 is already marked 在线. A
    // change made by user name alone would touch both 管理员 rows, and one made by mark alone would
    // touch 张三.
    exec(u"INSERT INTO 用户密码(用户名,密码,权限) VALUES('管理员','x',1)"_s);
    exec(u"INSERT INTO 用户密码(用户名,密码,权限,备注) VALUES('张三','1','1','在线')"_s);
    answerLogin(u"管理员"_s, u"381946"_s);
    ASSERT_TRUE(theApp.InitInstance());
    // The rows in order: the operator's own, the second 管理员 without a mark, and 张三 as inserted.
    EXPECT_EQ(column(u"用户密码"_s, u"备注"_s), (QStringList{u"在线"_s, QString(), u"在线"_s}));
    mainWindow()->close();
    theApp.ExitInstance();
    EXPECT_FALSE(theApp.m_pConnection && theApp.m_pConnection->isOpen());
    EXPECT_EQ(column(u"用户密码"_s, u"备注"_s), (QStringList{u"离线1"_s, QString(), u"在线"_s}));
}

namespace {

// Every file of the folder with its size and time of change.
QStringList folderState(const QString& folder)
{
    // Hidden entries are included and the list is sorted by name, so two states compare entry by
    // entry. The time of change reveals a file rewritten at the same size.
    QStringList state;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries)
        state << u"%1 %2 %3"_s.arg(info.fileName())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    return state;
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A second copy of the program started on the folder of a running one: it says so and stops
// before it opens the database, and its check leaves the first copy's locks on the file alone.
TEST_F(StartupTest, SecondCopyOnTheSameFolderSaysSoAndWritesNothing)
{
    const QString database = CProgramFolder::DatabaseFile(m_shop.path());
    CProgramFolderLock first;
    QString error;
    ASSERT_EQ(first.Acquire(m_shop.path(), &error), CProgramFolderLock::Result::Held);
    auto firstConnection = open();
    firstConnection->execute(u"INSERT INTO 客户 (客户名) VALUES ('张三')"_s);
    // SQLite's locks on Unix belong to the process, and closing any descriptor of the file drops
    // them. Merely opening and closing the database to look at it would lower this count.
    const int firstLocks = filelocks::heldByThisProcess(database);
    ASSERT_GT(firstLocks, 0);
    // Taken after the insert, so that a later difference can come only from the refused start.
    const QStringList before = folderState(m_shop.path());
    // The journal holds the insert above; a checkpoint by the second start would change it or
    // remove it.
    const QByteArray journal = fileBytes(database + u"-wal"_s);

    answerLogin(u"管理员"_s, u"381946"_s);
    EXPECT_FALSE(theApp.InitInstance());
    // The refused start is also shut down before the comparison, so shutdown must leave the folder
    // alone as well.
    theApp.ExitInstance();

    const QStringList texts = ui::MessageBox::shownTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(u"程序已经在运行！"_s)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(m_shop.path())) << texts[0].toStdString();
    // Titled as the program's other refusals.
    EXPECT_EQ(ui::MessageBox::shown()[0].caption, u"提示"_s);
    EXPECT_TRUE(ui::Dialog::modalRuns().isEmpty()); // no login
    EXPECT_FALSE(theApp.m_pConnection);
    EXPECT_EQ(folderState(m_shop.path()), before);
    EXPECT_EQ(fileBytes(database + u"-wal"_s), journal);
    EXPECT_EQ(filelocks::heldByThisProcess(database), firstLocks);

    // Once the first copy has ended, the program starts on the folder.
    firstConnection.reset();
    // The connection is closed before the lock is released, so the folder is not free while its
    // database is still in use. The login answer set above serves for the next start, as the
    // refused one ran no dialog.
    first.Release();
    ui::MessageBox::clear();
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(theApp.m_strOperator, u"管理员"_s);
}

// A copy that was killed leaves its lock file behind; the next start takes it over.
TEST_F(StartupTest, LockOfAProgramThatNoLongerRunsIsTakenOver)
{
    const QString lockFile = CProgramFolderLock::LockFile(m_shop.path());
    QByteArray content;
    {
        // A real lock supplies the content QLockFile writes on this machine. It has to be read
        // before unlock(), which deletes the file.
        QLockFile lock(lockFile);
        ASSERT_TRUE(lock.tryLock(0));
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
        lock.unlock();
    }
    QProcess ended;
    ended.start(u"/bin/true"_s);
    ASSERT_TRUE(ended.waitForStarted());
    // The id must be read while QProcess still counts the process as running, since it is 0 after
    // the end. Waiting for the end then makes it the id of a process that is gone.
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    {
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Just the first line, the process id, is replaced; the rest is kept from the newline on,
        // so the lock still appears to come from this program on this machine.
        f.write(QByteArray::number(deadPid) + content.mid(content.indexOf('\n')));
    }
    answerLogin(u"管理员"_s, u"381946"_s);
    EXPECT_TRUE(theApp.InitInstance());
    EXPECT_TRUE(ui::MessageBox::shownTexts().isEmpty())
        << ui::MessageBox::shownTexts().join(u'\n').toStdString();
}

// A refused text file is shown once the reading command is back in the event loop (never while
// it may hold a transaction), once however often it was read meanwhile.
TEST_F(StartupTest, RefusedTextFilesAreShownAfterTheCommandOnce)
{
    const QString path = file(u"默认单位.txt"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One byte over the limit; resize() extends the emptied file, so no content has to be
        // written.
        ASSERT_TRUE(f.resize(text::kMaxTextFileBytes + 1));
    }
    startup::ReportRefusedTextFiles();
    bool ok = true;
    EXPECT_EQ(text::readFirstLine(path, &ok), QString());
    // The returned text is empty, as it could be for an empty file, so ok is what tells the
    // refusal.
    EXPECT_FALSE(ok);
    text::readLines(path);
    // Two reads were refused by now, yet nothing is shown until processEvents() below lets the
    // pending report through.
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    QCoreApplication::processEvents();
    text::setRefusalReporter({});
    EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{text::tooLargeMessage(path)});
}
