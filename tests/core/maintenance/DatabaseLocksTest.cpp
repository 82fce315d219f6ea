#include "FileLocks.h"
#include "MaintenanceFixture.h"
#include "PipeWatch.h"
#include "PressButton.h"
#include "core/DatabaseMaintenance.h"
#include "masterdata/ProductDetailDlg.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"
#include "queries/MyQueryDlg.h"
#include "shell/MaintenanceCommands.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

class DatabaseLocks : public MaintenanceFixture
{
protected:
    void addCustomer(const QString& name)
    {
        connection().execute(u"INSERT INTO 客户 (客户名) VALUES (?)"_s, {name});
    }
    QStringList customersSeenElsewhere()
    {
        return filelocks::readInOtherProcess(databaseFile(),
                                             u"SELECT 客户名 FROM 客户 ORDER BY 客户名"_s);
    }
    // The connection still holds the locks it held, so what it writes next stays in the journal
    // every process uses (张三 was written before, 李四 is written here).
    void expectLocksKeptAndJournalShared(int databaseLocks, int indexLocks)
    {
        const QString database = databaseFile();
        EXPECT_EQ(filelocks::heldByThisProcess(database), databaseLocks);
        EXPECT_EQ(filelocks::heldByThisProcess(database + u"-shm"_s), indexLocks);
        EXPECT_EQ(customersSeenElsewhere(), QStringList{u"张三"_s});
        addCustomer(u"李四"_s);
        EXPECT_TRUE(QFile::exists(database + u"-wal"_s));
        EXPECT_EQ(customersSeenElsewhere(), (QStringList{u"张三"_s, u"李四"_s}));
    }

    // Shows the real open-file dialog on the program folder, as 数据恢复 does, and closes it
    // once it has listed the folder with every file's icon and type; `shown`: the folder and the
    // file name it offered.
    static bool showRealDialog(const QString& folder, QStringList* listed,
                               QStringList* shown = nullptr)
    {
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
            if (!model)
                return;
            const QModelIndex parent = model->index(folder);
            listed->clear();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                // What the views ask for each row: the icon and the type column.
                model->data(model->index(row, 0, parent), Qt::DecorationRole);
                model->data(model->index(row, 2, parent), Qt::DisplayRole);
                listed->append(model->fileName(model->index(row, 0, parent)));
            }
            // The file information is gathered in a thread of the model: it has its time.
            if (listed->contains(u"ERP.db"_s) && clock.elapsed() > 1500) {
                done = true;
                if (shown) {
                    const auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
                    *shown = {dialog->directory().absolutePath(), name ? name->text() : QString()};
                }
                dialog->reject();
            } else if (clock.elapsed() > 60000) {
                dialog->reject();
            }
        });
        poll.start();
        ui::setTestMode(false);
        const QString chosen =
            ui::FileDialog::getOpenFileName(nullptr, u"数据恢复"_s, folder + u"ERP备份(2009).db"_s,
                                            CMaintenanceCommands::BackupFilter(), u"db"_s);
        ui::setTestMode(true);
        return done && chosen.isEmpty();
    }
};

} // namespace

// Closing any descriptor of a file drops all of this process's POSIX locks on it. A file dialog
// that opened ERP.db to guess its type left the connection without locks: the next program that
// opened the file for one read took the -wal for its own and deleted it on closing, and this
// connection went on writing into the deleted file.
TEST_F(DatabaseLocks, FileDialogOnTheProgramFolderLeavesTheLocksAndTheJournalInPlace)
{
    const QString database = databaseFile();
    addCustomer(u"张三"_s);
    ASSERT_GT(QFileInfo(database + u"-wal"_s).size(), 0);
    const int databaseLocks = filelocks::heldByThisProcess(database);
    const int indexLocks = filelocks::heldByThisProcess(database + u"-shm"_s);
    ASSERT_GT(databaseLocks, 0);
    ASSERT_GT(indexLocks, 0);

    QStringList listed;
    QStringList shown;
    ASSERT_TRUE(showRealDialog(m_shop.path(), &listed, &shown)) << listed.join(u' ').toStdString();
    EXPECT_EQ(shown, (QStringList{QDir(m_shop.path()).absolutePath(), u"ERP备份(2009).db"_s}));

    // Written after the other process closed the file: still in the journal every process uses.
    expectLocksKeptAndJournalShared(databaseLocks, indexLocks);
}

// No file dialog hands out the database's own files, whatever they are chosen for: read as a
// picture or query file they would lose the connection's locks, written over they break it.
TEST_F(DatabaseLocks, FileDialogsNeverHandOutTheDatabaseFiles)
{
    startup::ProtectDatabaseFiles();
    theApp.m_strDataFolder = m_shop.path();
    theApp.m_bNetworkMode = 0;
    const QString other = m_shop.file(u"查询.Sql"_s);
    struct Case
    {
        QString chosen;
        bool save;
        QString answer;
    };
    const Case cases[] = {
        {databaseFile(), false, QString()},
        {databaseFile() + u"-wal"_s, false, QString()},
        {databaseFile() + u"-shm"_s, true, QString()},
        {m_shop.path() + u"./ERP.db"_s, true, QString()},
        {other, false, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ui::MessageBox::clear();
        ui::FileDialog::queueFileName(c.chosen);
        const QString answer =
            c.save ? ui::FileDialog::getSaveFileName(nullptr, QString(), QString(), QString())
                   : ui::FileDialog::getOpenFileName(nullptr, QString(), QString(), QString());
        EXPECT_EQ(answer, c.answer);
        if (c.answer.isEmpty()) {
            ASSERT_EQ(ui::MessageBox::shownTexts().size(), 1);
            EXPECT_EQ(ui::MessageBox::shownTexts()[0],
                      u"“%1”是正在使用的数据库文件，不能在这里选用！"_s.arg(c.chosen));
        } else {
            EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
        }
    }
    // In network mode the database is the server's: a file of that name is any file.
    theApp.m_bNetworkMode = 1;
    ui::FileDialog::queueFileName(databaseFile());
    EXPECT_EQ(ui::FileDialog::getOpenFileName(nullptr, QString(), QString(), QString()),
              databaseFile());
    ui::FileDialog::setGuard({});
}

namespace {

enum class Chosen { HardLink, Pipe };
enum class Command { OpenQueryFile, ChangePicture, Restore, Backup };

class ChosenFiles : public DatabaseLocks,
                    public ::testing::WithParamInterface<std::tuple<Command, Chosen>>
{
protected:
    void SetUp() override
    {
        startup::ProtectDatabaseFiles();
        theApp.m_strDataFolder = m_shop.path();
        theApp.m_bNetworkMode = 0;
    }
    void TearDown() override
    {
        ui::FileDialog::setGuard({});
        ui::FileDialog::clear();
        DatabaseLocks::TearDown();
    }

    // Runs the command, choosing path in its file dialog; the texts of its message boxes.
    static QStringList choose(Command command, const QString& path)
    {
        ui::MessageBox::clear();
        ui::FileDialog::queueFileName(path);
        switch (command) {
        case Command::OpenQueryFile: {
            CMyQueryDlg dlg;
            dlg.initDialog();
            PressButton(&dlg, u"openFileButton"_s);
            break;
        }
        case Command::ChangePicture: {
            CProductDetailDlg dlg;
            dlg.m_strCategory = u"沙发"_s;
            dlg.initDialog();
            dlg.OnChangePicture();
            EXPECT_EQ(dlg.m_strPicturePath, QString());
            break;
        }
        case Command::Restore:
            ui::MessageBox::queueAnswer(ui::IDYES);
            CMaintenanceCommands().OnDataRestore();
            break;
        case Command::Backup:
            ui::MessageBox::queueAnswer(ui::IDYES);
            CMaintenanceCommands().OnDataBackup();
            break;
        }
        return ui::MessageBox::shownTexts();
    }
};

QString suffixOf(Command command)
{
    switch (command) {
    case Command::OpenQueryFile:
        return u"Sql"_s;
    case Command::ChangePicture:
        return u"jpg"_s;
    case Command::Restore:
    case Command::Backup:
        break;
    }
    return u"db"_s;
}

} // namespace

// A file chosen in a dialog is judged by what it is before anything opens it: the database under
// another name (opened and closed here it would lose the connection's locks, and another program
// would then take its journal away), and a pipe (whose reading waits for a writer for ever).
TEST_P(ChosenFiles, AreRefusedWithoutOpeningThem)
{
    const auto [command, chosen] = GetParam();
    const QString database = databaseFile();
    addCustomer(u"张三"_s);
    const int databaseLocks = filelocks::heldByThisProcess(database);
    const int indexLocks = filelocks::heldByThisProcess(database + u"-shm"_s);
    ASSERT_GT(databaseLocks, 0);
    ASSERT_GT(indexLocks, 0);

    const QString path = m_shop.file(u"选中的."_s + suffixOf(command));
    std::optional<PipeWatch> watch;
    QString refusal;
    if (chosen == Chosen::HardLink) {
        ASSERT_EQ(
            ::link(QFile::encodeName(database).constData(), QFile::encodeName(path).constData()),
            0);
        refusal = u"“%1”是正在使用的数据库文件，不能在这里选用！"_s.arg(path);
    } else {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        watch.emplace(path);
        refusal = u"“%1”不是普通文件，不能在这里选用！"_s.arg(path);
    }

    const QStringList texts = choose(command, path);
    if (watch) {
        EXPECT_FALSE(watch->stop()) << "the pipe was opened";
    }
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), refusal);
    EXPECT_EQ(texts.count(refusal), 1);
    EXPECT_EQ(texts.size(), command == Command::Restore || command == Command::Backup ? 2 : 1)
        << texts.join(u'\n').toStdString();

    expectLocksKeptAndJournalShared(databaseLocks, indexLocks);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Command, Chosen>>& param)
{
    static const char* const names[] = {"OpenQueryFile", "ChangePicture", "Restore", "Backup"};
    return std::string(names[int(std::get<0>(param.param))]) +
           (std::get<1>(param.param) == Chosen::HardLink ? "HardLink" : "Pipe");
}

INSTANTIATE_TEST_SUITE_P(Commands, ChosenFiles,
                         ::testing::Combine(::testing::Values(Command::OpenQueryFile,
                                                              Command::ChangePicture,
                                                              Command::Restore, Command::Backup),
                                            ::testing::Values(Chosen::HardLink, Chosen::Pipe)),
                         caseName);

// Backup and restore, also when asked without a dialog, never take the database under another
// name for a file of their own.
TEST_F(DatabaseLocks, BackupAndRestoreRefuseAHardLinkOfTheDatabase)
{
    const QString database = databaseFile();
    addCustomer(u"张三"_s);
    const int databaseLocks = filelocks::heldByThisProcess(database);
    const QString link = m_shop.file(u"备份.db"_s);
    ASSERT_EQ(::link(QFile::encodeName(database).constData(), QFile::encodeName(link).constData()),
              0);
    theApp.m_strDataFolder = m_shop.path();
    QString error;
    EXPECT_FALSE(CDatabaseMaintenance(theApp).Backup(link, &error));
    EXPECT_EQ(error, link + u": 不能备份到数据库文件本身"_s);
    EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(link, &error));
    EXPECT_EQ(error, link + u": 这就是当前的数据库文件"_s);
    EXPECT_EQ(filelocks::heldByThisProcess(database), databaseLocks);
    EXPECT_EQ(customersSeenElsewhere(), QStringList{u"张三"_s});
}

// Only a regular file is any file in network mode: a pipe is refused there too.
TEST_F(DatabaseLocks, APipeIsRefusedInNetworkModeToo)
{
    startup::ProtectDatabaseFiles();
    theApp.m_bNetworkMode = 1;
    const QString pipe = m_shop.file(u"管道.Sql"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ui::MessageBox::clear();
    ui::FileDialog::queueFileName(pipe);
    EXPECT_EQ(ui::FileDialog::getOpenFileName(nullptr, QString(), QString(), QString()), QString());
    EXPECT_EQ(ui::MessageBox::shownTexts(),
              QStringList{u"“%1”不是普通文件，不能在这里选用！"_s.arg(pipe)});
    // A folder is no file either; a file to be saved that is not there yet is.
    ui::MessageBox::clear();
    ui::FileDialog::queueFileName(m_shop.path());
    EXPECT_EQ(ui::FileDialog::getSaveFileName(nullptr, QString(), QString(), QString()), QString());
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), 1);
    const QString fresh = m_shop.file(u"新.db"_s);
    ui::FileDialog::queueFileName(fresh);
    EXPECT_EQ(ui::FileDialog::getSaveFileName(nullptr, QString(), QString(), QString()), fresh);
    ui::FileDialog::setGuard({});
}
