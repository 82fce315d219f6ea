#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What a start finds in place of the lock file, with no running copy holding it.
enum class Leftover {
    Empty,
    Garbled,
    NamesARunningProcess,
    Unreadable,
    Symlink,
    DanglingSymlink,
    Pipe,
    EmptyFolder
};

constexpr uid_t kNobody = 65534;

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class FolderLock : public ::testing::TestWithParam<Leftover>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.filePath(u"程序/"_s);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_lockFile = CProgramFolderLock::LockFile(m_folder);
        m_target = m_root.filePath(u"别的文件.txt"_s);
    }

    // Starts another copy of the program on the folder, as `uid` when given; its first line.
    QString startHolder(QProcess& holder, std::optional<uid_t> uid = std::nullopt)
    {
        if (uid) {
            holder.setChildProcessModifier([id = *uid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
                    ::_exit(3);
            });
        }
        holder.start(QStringLiteral(MERVANTA_FOLDER_LOCK), {m_folder});
        if (!holder.waitForStarted(10000))
            return u"<not started>"_s;
        while (!holder.canReadLine()) {
            if (!holder.waitForReadyRead(10000))
                return u"<no answer> "_s + QString::fromLocal8Bit(holder.readAllStandardError());
        }
        return QString::fromLocal8Bit(holder.readLine()).trimmed();
    }

    QTemporaryDir m_root;
    QString m_folder;
    QString m_lockFile;
    QString m_target;
};

} // namespace

// A power cut right after a start leaves the lock file behind, in whatever state; a symlink may
// stand in its place. None of it keeps the program from starting, and a file that a symlink
// points to stays as it is.
TEST_P(FolderLock, ALockFileThatNoCopyHoldsIsTakenOver)
{
    const QByteArray targetBytes = "服务器的文件\r\n";
    bool asOtherUser = false;
    switch (GetParam()) {
    case Leftover::Empty:
        ASSERT_TRUE(writeFile(m_lockFile, {}));
        break;
    case Leftover::Garbled:
        ASSERT_TRUE(writeFile(m_lockFile, QByteArray("\x00\xff\xfe-17\nx\n", 10)));
        break;
    case Leftover::NamesARunningProcess:
        ASSERT_TRUE(writeFile(m_lockFile, QByteArray::number(QCoreApplication::applicationPid()) +
                                              "\nmervanta\n" +
                                              QSysInfo::machineHostName().toUtf8() + '\n'));
        break;
    case Leftover::Unreadable:
        ASSERT_TRUE(writeFile(m_lockFile, "4711\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(m_lockFile).constData(), 0), 0);
        // Permissions do not stop root: the start is then made by another user, whose folder
        // and lock file it is.
        if (::geteuid() == 0) {
            asOtherUser = true;
            ASSERT_EQ(::chmod(QFile::encodeName(m_root.path()).constData(), 0711), 0);
            for (const QString& path : {m_folder, m_lockFile})
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        }
        break;
    case Leftover::Symlink:
        ASSERT_TRUE(writeFile(m_target, targetBytes));
        ASSERT_TRUE(QFile::link(m_target, m_lockFile));
        break;
    case Leftover::DanglingSymlink:
        ASSERT_TRUE(QFile::link(m_target, m_lockFile));
        break;
    case Leftover::Pipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_lockFile).constData(), 0600), 0);
        break;
    case Leftover::EmptyFolder:
        ASSERT_TRUE(QDir().mkdir(m_lockFile));
        break;
    }

    QString error;
    CProgramFolderLock lock;
    QProcess holder;
    if (asOtherUser) {
        ASSERT_EQ(startHolder(holder, kNobody), u"held"_s);
    } else {
        ASSERT_EQ(lock.Acquire(m_folder, &error), CProgramFolderLock::Result::Held)
            << error.toStdString();
    }
    struct stat held
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(m_lockFile).constData(), &held), 0);
    EXPECT_TRUE(S_ISREG(held.st_mode));
    // Held now: a second start is refused.
    CProgramFolderLock second;
    EXPECT_EQ(second.Acquire(m_folder, &error), CProgramFolderLock::Result::InUse);

    if (asOtherUser) {
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(holder.exitCode(), 0);
    } else {
        lock.Release();
    }
    EXPECT_FALSE(QFileInfo::exists(m_lockFile));
    if (GetParam() == Leftover::Symlink)
        EXPECT_EQ(bytesOf(m_target), targetBytes);
    else
        EXPECT_FALSE(QFileInfo::exists(m_target));
}

std::string leftoverName(const ::testing::TestParamInfo<Leftover>& param)
{
    static const char* const names[] = {"Empty",      "Garbled",    "NamesARunningProcess",
                                        "Unreadable", "Symlink",    "DanglingSymlink",
                                        "Pipe",       "EmptyFolder"};
    return names[int(param.param)];
}

INSTANTIATE_TEST_SUITE_P(Leftovers, FolderLock,
                         ::testing::Values(Leftover::Empty, Leftover::Garbled,
                                           Leftover::NamesARunningProcess, Leftover::Unreadable,
                                           Leftover::Symlink, Leftover::DanglingSymlink,
                                           Leftover::Pipe, Leftover::EmptyFolder),
                         leftoverName);

// A folder of that name that holds something is not removed: the message names it and says what
// to do, and the start goes on once it is gone.
TEST_F(FolderLock, AFolderInThePlaceOfTheLockIsNamed)
{
    ASSERT_TRUE(QDir().mkpath(m_lockFile + u"/旧文件"_s));
    CProgramFolderLock lock;
    QString error;
    EXPECT_EQ(lock.Acquire(m_folder, &error), CProgramFolderLock::Result::Failed);
    EXPECT_EQ(error, u"程序目录“%1”中有一个名为“.running.lock”的文件夹，程序无法在那里建立运行"
                     u"标记。\n请删除文件夹“%2”后再启动程序。"_s.arg(m_folder, m_lockFile));
    EXPECT_TRUE(QFileInfo::exists(m_lockFile + u"/旧文件"_s));
    ASSERT_TRUE(QDir(m_lockFile).removeRecursively());
    EXPECT_EQ(lock.Acquire(m_folder, &error), CProgramFolderLock::Result::Held)
        << error.toStdString();
}

// A copy that runs holds its folder however long it runs; once it has ended, the next start
// takes the folder.
TEST_F(FolderLock, ACopyRunningInAnotherProcessIsRefused)
{
    QProcess holder;
    ASSERT_EQ(startHolder(holder), u"held"_s);
    const QByteArray held = bytesOf(m_lockFile);

    CProgramFolderLock lock;
    QString error;
    EXPECT_EQ(lock.Acquire(m_folder, &error), CProgramFolderLock::Result::InUse);
    EXPECT_EQ(error, u"程序已经在运行！\n程序目录“%1”正由另一个已打开的程序使用。"_s.arg(m_folder));
    EXPECT_TRUE(QFileInfo(m_lockFile).isFile());
    EXPECT_EQ(bytesOf(m_lockFile), held);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(lock.Acquire(m_folder, &error), CProgramFolderLock::Result::Held)
        << error.toStdString();
}
