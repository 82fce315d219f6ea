#include "DesktopFiles.h"

#include "TestMode.h"
#include "WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// The generic opener runs the application in its own foreground, so it may not end for as long
// as the file is open; one that finds no application ends within a second.
constexpr int DefaultWaitMsecs = 5000;

struct Seam
{
    DesktopFiles::Handler handler;
    int wait = DefaultWaitMsecs;
    bool answered = true;
};

Seam& seam()
{
    static Seam s;
    return s;
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Opens the folder `name` inside the open folder `parent`, making it when missing, and makes sure
// it is the user's own and closed to others. -1 with *error when it cannot be used.
int openPrivateLevel(int parent, const QString& name, const QString& path, QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray local = QFile::encodeName(name);
    if (::mkdirat(parent, local.constData(), 0700) != 0 && errno != EEXIST) {
        *error = u"无法创建文件夹“%1”。"_s.arg(shown);
        return -1;
    }
    const int fd =
        ::openat(parent, local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0) {
        if (::fstatat(parent, local.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            *error = u"“%1”是一个链接，不是本用户自己的文件夹，程序不在那里存放文件。"
                     u"请删除这个链接后再试。"_s.arg(shown);
        else if (errno == ENOTDIR)
            *error = u"“%1”不是文件夹，程序无法在那里存放文件。请删除或改名这个文件后再试。"_s.arg(
                shown);
        else
            *error = u"无法打开文件夹“%1”。"_s.arg(shown);
        return -1;
    }
    Descriptor folder(fd);
    if (::fstat(fd, &st) != 0) {
        *error = u"无法打开文件夹“%1”。"_s.arg(shown);
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        *error = u"文件夹“%1”不属于当前用户，别的用户可能看到或调换放在里面的文件，"
                 u"程序不在那里存放文件。请删除这个文件夹后再试。"_s.arg(shown);
        return -1;
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        *error = u"无法把文件夹“%1”设为只有当前用户可以访问。"_s.arg(shown);
        return -1;
    }
    return folder.release();
}

} // namespace

QString DesktopFiles::privateFolder(const QString& name, QString* error)
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString base = location.isEmpty() ? QString() : QDir::cleanPath(location);
    if (base.isEmpty() || !QDir().mkpath(base)) {
        *error = u"找不到当前用户的缓存文件夹，无法存放交给桌面打开的文件。"_s;
        return QString();
    }
    Descriptor root(
        ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) {
        *error = u"无法打开文件夹“%1”。"_s.arg(QDir::toNativeSeparators(base));
        return QString();
    }
    // The program's folder is checked as its own: whoever holds it could move the folder
    // inside away and put another in its place.
    const QString program = base + u"/mervanta"_s;
    Descriptor programFolder(openPrivateLevel(root.get(), u"mervanta"_s, program, error));
    if (programFolder.get() < 0)
        return QString();
    const QString folder = program + u'/' + name;
    Descriptor own(openPrivateLevel(programFolder.get(), name, folder, error));
    if (own.get() < 0)
        return QString();
    return folder + u'/';
}

bool DesktopFiles::createPrivateFile(QFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString DesktopFiles::open(const QString& path)
{
    seam().answered = true;
    if (seam().handler)
        return seam().handler(path);
    if (ui::testMode())
        return QString();
    return openWithDesktop(path);
}

QString DesktopFiles::openWithDesktop(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty())
        return u"系统中找不到 xdg-open，无法把文件交给桌面上的程序打开。"_s;
    WaitCursor busy;
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(opener, {QFileInfo(path).absoluteFilePath()});
    const int wait = seam().wait;
    if (!process->waitForStarted(wait)) {
        delete process;
        return u"xdg-open 无法运行。"_s;
    }
    if (!process->waitForFinished(wait) && process->state() != QProcess::NotRunning) {
        // Still busy: it has found the application and runs it until the file is closed, or it is
        // still looking for one.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        seam().answered = false;
        return QString();
    }
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    const int code = process->exitCode();
    delete process;
    if (crashed)
        return u"xdg-open 意外中止。"_s;
    switch (code) {
    case 0:
        return QString();
    case 2:
        return u"文件不存在。"_s;
    case 3:
        return u"系统中没有能打开这种文件的程序。"_s;
    default:
        return u"打开它的程序出错（xdg-open 的退出码为 %1）。"_s.arg(code);
    }
}

bool DesktopFiles::lastOpenAnswered()
{
    return seam().answered;
}

void DesktopFiles::setHandler(Handler handler)
{
    seam().handler = std::move(handler);
}

void DesktopFiles::setWait(int msecs)
{
    seam().wait = msecs > 0 ? msecs : DefaultWaitMsecs;
}

void DesktopFiles::clear()
{
    seam().handler = nullptr;
    seam().wait = DefaultWaitMsecs;
    seam().answered = true;
}

} // namespace ui
