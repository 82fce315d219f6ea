/*
 * Checks how files are handed to the desktop: first the private folder they are written to, then
 * the call that opens them. A PrivateFolder case prepares what stands in a temporary cache folder,
 * asks for the export folder, and checks either the refusal or the resulting modes. An
 * OpenWithDesktop case sets up a fake xdg-open and compares the returned message, where an empty
 * one means opened. The environment and the fake have to be in place before DesktopFiles is
 * called.
 */
#include "platform/ui/DesktopFiles.h"
#include "FakeXdgOpen.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using ui::DesktopFiles;

namespace {

// Uses lstat, so a symbolic link gives its own mode and not its target's. A path that cannot be
// read gives 0, which matches neither 0700 nor 0600. The mask keeps the set-id and sticky bits, so
// 0700 matches only when those are clear too.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// ---- the private folder ---------------------------------------------------------------------

struct FolderCase
{
    const char* name;
    // Puts something in the folder's place first (cache is the user's cache folder).
    std::function<void(const QString& cache, const QString& elsewhere)> before;
    // When true, the folder must be returned, and refusal and named stay empty and unchecked.
    bool used;
    const char16_t* refusal = u""; // the start of the message when it is not used
    const char16_t* named = u"";   // the path the message names, below the cache folder
    bool needsRoot = false;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

// The modes mkpath gives depend on the umask, so chmod then sets the exact bits the case needs.
void makeFolder(const QString& path, unsigned mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

class PrivateFolder : public ::testing::TestWithParam<FolderCase>
{
protected:
    // Has to be declared before m_env, whose initialiser reads its path. Members are destroyed in
    // reverse order, so m_env goes first.
    TestFolder m_cache;
    TestFolder m_elsewhere;
    ScopedEnv m_env{"XDG_CACHE_HOME", QFile::encodeName(m_cache.path())};
};

// The files handed to the desktop lie in <cache>/mervanta/export/, 0700, the files 0600; what
// stands in that place first is used only when it is the user's own real folder.
TEST_P(PrivateFolder, IsTheUsersOwnAndClosedToOthers)
{
    const FolderCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString program = m_cache.file(u"mervanta"_s);
    const QString folder = program + u"/export"_s;
    c.before(m_cache.path(), m_elsewhere.path());
    const QString named = m_cache.file(QString::fromUtf16(c.named));
    // Both modes are taken after the case has prepared the place and before the call under test.
    // For a link, this one is the link's own mode and the next is that of the folder it points to,
    // so both ends are compared.
    const unsigned namedMode = modeOf(named);
    const unsigned elsewhereMode = modeOf(m_elsewhere.path());

    QString error;
    const QString got = DesktopFiles::privateFolder(u"export"_s, &error);
    if (!c.used) {
        EXPECT_TRUE(got.isEmpty()) << got.toStdString();
        EXPECT_TRUE(error.startsWith(QString::fromUtf16(c.refusal))) << error.toStdString();
        EXPECT_TRUE(error.contains(u"“"_s + named + u"”"_s)) << error.toStdString();
        // Nothing was changed in what stood there, nor written where a link points.
        EXPECT_EQ(modeOf(named), namedMode);
        EXPECT_EQ(modeOf(m_elsewhere.path()), elsewhereMode);
        EXPECT_TRUE(QDir(m_elsewhere.path()).isEmpty());
        return;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The result ends in a slash, so a file name can be appended directly. ASSERT stops the test
    // here, because with a wrong path the file below would be written somewhere else.
    ASSERT_EQ(got, folder + u'/');
    EXPECT_EQ(modeOf(program), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);

    QFile file(got + u"导出.xlsx"_s);
    ASSERT_TRUE(DesktopFiles::createPrivateFile(file));
    file.write("figures");
    file.close();
    EXPECT_EQ(modeOf(file.fileName()), 0600u);
    // Never over a file that is there.
    QFile again(file.fileName());
    EXPECT_FALSE(DesktopFiles::createPrivateFile(again));
}

// The lambdas join cache and name without a separator, so the cache path has to end in a slash.
const FolderCase folderCases[] = {
    {"Missing", [](const QString&, const QString&) {}, true},
    {"OwnFoldersOpenToOthers",
     [](const QString& cache, const QString&) {
         makeFolder(cache + u"mervanta"_s, 0755);
         makeFolder(cache + u"mervanta/export"_s, 0777);
     },
     true},
    {"ALinkInItsPlace",
     [](const QString& cache, const QString& elsewhere) {
         makeFolder(cache + u"mervanta"_s, 0700);
         QFile::link(elsewhere, cache + u"mervanta/export"_s);
     },
     false, u"“", u"mervanta/export"},
    {"ALinkInThePrograms",
     [](const QString& cache, const QString& elsewhere) {
         // The link stands one level higher here, and the message must name mervanta, not export:
         // the parent is checked as well as the last folder.
         QFile::link(elsewhere, cache + u"mervanta"_s);
     },
     false, u"“", u"mervanta"},
    {"AFileInItsPlace",
     [](const QString& cache, const QString&) {
         makeFolder(cache + u"mervanta"_s, 0700);
         QFile file(cache + u"mervanta/export"_s);
         file.open(QIODevice::WriteOnly);
     },
     false, u"“", u"mervanta/export"},
    {"AnotherUsersFolder",
     [](const QString& cache, const QString&) {
         makeFolder(cache + u"mervanta"_s, 0700);
         // Mode 0777 is no ground for refusal in itself, as OwnFoldersOpenToOthers has it too and
         // is used. The owner makes the difference, and the message begins with other words.
         makeFolder(cache + u"mervanta/export"_s, 0777);
         const passwd* nobody = ::getpwnam("nobody");
         ASSERT_NE(nobody, nullptr);
         ASSERT_EQ(::chown(QFile::encodeName(cache + u"mervanta/export"_s).constData(),
                           nobody->pw_uid, nobody->pw_gid),
                   0);
     },
     false, u"文件夹“", u"mervanta/export", true},
    {"AnotherUsersProgramFolder",
     [](const QString& cache, const QString&) {
         makeFolder(cache + u"mervanta"_s, 0777);
         const passwd* nobody = ::getpwnam("nobody");
         ASSERT_NE(nobody, nullptr);
         ASSERT_EQ(::chown(QFile::encodeName(cache + u"mervanta"_s).constData(), nobody->pw_uid,
                           nobody->pw_gid),
                   0);
     },
     false, u"文件夹“", u"mervanta", true},
};

// GoogleTest appends this to the test's name, so case names have to be unique and free of spaces
// and punctuation.
std::string folderCaseName(const ::testing::TestParamInfo<FolderCase>& c)
{
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(DesktopFiles, PrivateFolder, ::testing::ValuesIn(folderCases),
                         folderCaseName);

// ---- handing a file to the desktop ----------------------------------------------------------

struct OpenCase
{
    const char* name;
    std::optional<int> exitCode; // none: no xdg-open on PATH
    int sleepSeconds;
    const char16_t* failure;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenWithDesktop : public ::testing::TestWithParam<OpenCase>
{
};

// xdg-open's answer is waited for; each failure says why in Chinese. One that is still busy
// runs the application: it counts as opened.
TEST_P(OpenWithDesktop, WaitsForTheOpenersAnswer)
{
    const OpenCase& c = GetParam();
    TestFolder folder;
    // The space and the Hanzi show that the path reaches xdg-open whole, as one argument.
    const QString path = folder.file(u"导出 1.xlsx"_s);
    QFile(path).open(QIODevice::WriteOnly);
    const FakeXdgOpen opener(c.exitCode, c.sleepSeconds);
    // For StillRunningTheApplication the wait of 300 must run out before the fake's two-second
    // sleep does; otherwise its exit code 3 would be seen and bring a message instead of the empty
    // string.
    DesktopFiles::setWait(c.sleepSeconds > 0 ? 300 : 0);
    EXPECT_EQ(DesktopFiles::openWithDesktop(path), QString::fromUtf16(c.failure));
    if (c.exitCode) {
        EXPECT_EQ(opener.opened(), QStringList{path});
    }
}

const OpenCase openCases[] = {
    {"Opened", 0, 0, u""},
    {"NoApplicationForTheFile", 3, 0, u"系统中没有能打开这种文件的程序。"},
    {"FileMissing", 2, 0, u"文件不存在。"},
    {"ApplicationFailed", 4, 0, u"打开它的程序出错（xdg-open 的退出码为 4）。"},
    {"NoOpenerAtAll", std::nullopt, 0, u"系统中找不到 xdg-open，无法把文件交给桌面上的程序打开。"},
    {"StillRunningTheApplication", 3, 2, u""},
};

std::string openCaseName(const ::testing::TestParamInfo<OpenCase>& c)
{
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(DesktopFiles, OpenWithDesktop, ::testing::ValuesIn(openCases),
                         openCaseName);

TEST(DesktopSeam, InTestModeNothingReachesTheDesktopUnlessAHandlerAnswers)
{
    // Exit code 3 would bring a message if the opener ran, so the empty answer and the empty list
    // show that it did not. Once openWithDesktop is the handler, the same call gives that message.
    const FakeXdgOpen opener(3);
    EXPECT_EQ(DesktopFiles::open(u"/tmp/x.xlsx"_s), QString());
    EXPECT_TRUE(opener.opened().isEmpty());

    DesktopFiles::setHandler(DesktopFiles::openWithDesktop);
    EXPECT_EQ(DesktopFiles::open(u"/tmp/x.xlsx"_s), u"系统中没有能打开这种文件的程序。"_s);
    EXPECT_EQ(opener.opened(), QStringList{u"/tmp/x.xlsx"_s});
}

} // namespace
