#include "FileLocks.h"
#include "MaintenanceFixture.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"
#include "shell/MaintenanceCommands.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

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

    EXPECT_EQ(filelocks::heldByThisProcess(database), databaseLocks);
    EXPECT_EQ(filelocks::heldByThisProcess(database + u"-shm"_s), indexLocks);
    EXPECT_EQ(customersSeenElsewhere(), QStringList{u"张三"_s});
    // Written after the other process closed the file: still in the journal every process uses.
    addCustomer(u"李四"_s);
    EXPECT_TRUE(QFile::exists(database + u"-wal"_s));
    EXPECT_EQ(customersSeenElsewhere(), (QStringList{u"张三"_s, u"李四"_s}));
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
