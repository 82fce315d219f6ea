#include "ProgramFolder.h"

#include "SchemaTables.h"
#include "SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteMaintenance.h"
#include "platform/text/GbkText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

std::function<void(const QString&)>& seedingHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void seedingStep(const QString& step)
{
    if (seedingHook())
        seedingHook()(step);
}

QString withSlash(const QString& path)
{
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Copies the files of `from` (and its subfolders) into `to`; returns the files written.
// keepExisting: a file already in `to` stays as it is.
bool copyTree(const QString& from, const QString& to, QStringList* written, QString* error,
              bool keepExisting = false)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(from).relativeFilePath(source);
        const QString target = to + relative;
        if (keepExisting && QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target); // a copy a killed seeding left half-written
        if (!QFile::copy(source, target)) {
            *error = u"无法复制默认文件“%1”到“%2”。"_s.arg(source, target);
            return false;
        }
        QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
        written->append(target);
        seedingStep(u"copied "_s + relative);
    }
    return true;
}

} // namespace

QString CProgramFolder::Resolve(const QStringList& arguments,
                                const QProcessEnvironment& environment)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--home"_s && i + 1 < arguments.size())
            return withSlash(arguments.at(i + 1));
        if (argument.startsWith(u"--home="_s))
            return withSlash(argument.mid(7));
    }
    const QString home = environment.value(u"MERVANTA_HOME"_s);
    if (!home.isEmpty())
        return withSlash(home);
    QString data = environment.value(u"XDG_DATA_HOME"_s);
    if (data.isEmpty())
        data = environment.value(u"HOME"_s, QDir::homePath()) + u"/.local/share"_s;
    return withSlash(data + u"/mervanta"_s);
}

QStringList CProgramFolder::DefaultsFolders()
{
    QStringList candidates;
    if (QCoreApplication::instance()) {
        candidates.append(QCoreApplication::applicationDirPath() +
                          u"/../share/mervanta/defaults"_s);
    }
#ifdef MERVANTA_BUILD_DEFAULTS_DIR
    candidates.append(QString::fromUtf8(MERVANTA_BUILD_DEFAULTS_DIR));
#endif
    QStringList folders;
    for (const QString& candidate : std::as_const(candidates)) {
        if (QFileInfo(candidate).isDir())
            folders.append(withSlash(candidate));
    }
    return folders;
}

QString CProgramFolder::ShopManualFile(const QString& folder)
{
    return folder + u"ERP使用说明.doc"_s;
}

QString CProgramFolder::ManualFile(const QString& folder, const QStringList& defaultsFolders)
{
    const QString delivered = u"ERP使用说明.html"_s;
    QStringList candidates{ShopManualFile(folder)};
    for (const QString& defaults : defaultsFolders)
        candidates.append(defaults + delivered);
    candidates.append(folder + delivered);
    for (const QString& candidate : std::as_const(candidates)) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

CProgramFolder::State CProgramFolder::Prepare(const QString& folder, QString* error,
                                              const QStringList& defaultsFolders)
{
    const QString database = DatabaseFile(folder);
    // The mark of a seeding in progress. It is written into the empty folder before anything
    // else and removed once the database is in place, so a first start killed part-way leaves
    // a folder that plainly holds nothing but its own half-done seeding.
    const QString marker = SeedingMarker(folder);
    const bool resume = QFileInfo::exists(marker);
    if (!resume && QFileInfo::exists(database))
        return State::Ready;

    QDir dir(folder);
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The running program's own hold on the folder is no content of it.
    entries.removeAll(QFileInfo(CProgramFolderLock::LockFile(folder)).fileName());

    // A workstation of a shop whose database is on the server (服务器IP.txt names it) has no
    // database of its own and never gets one: its first start only adds the default files.
    const QString serverFile = u"服务器IP.txt"_s;
    if (!resume && !text::readFirstLine(folder + serverFile).trimmed().isEmpty()) {
        if (entries != QStringList{serverFile})
            return State::Ready;
        QStringList written;
        if (!defaultsFolders.isEmpty() &&
            !copyTree(defaultsFolders.first(), folder, &written, error, true)) {
            for (const QString& file : std::as_const(written))
                QFile::remove(file);
            return State::Failed;
        }
        return State::Seeded;
    }
    if (!resume && dir.exists() && !entries.isEmpty()) {
        *error = u"程序目录“%1”中没有数据库文件ERP.db。\n"
                 "如果数据库已被移走或改名，请将它放回该目录；"
                 "如需新建数据库，请指定一个空目录（--home 或 MERVANTA_HOME）。"_s.arg(folder);
        return State::Failed;
    }
    if (!QDir().mkpath(folder)) {
        *error = u"无法创建程序目录“%1”。"_s.arg(folder);
        return State::Failed;
    }
    if (resume) {
        // Whatever the killed run built may be half-written: it is all built again.
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(database + suffix);
    } else {
        QFile mark(marker);
        if (!mark.open(QIODevice::WriteOnly) || !mark.flush()) {
            *error = u"无法写入程序目录“%1”：%2"_s.arg(folder, mark.errorString());
            return State::Failed;
        }
    }
    seedingStep(u"marked"_s);

    // A seeding that fails takes back what it wrote; the mark stays, so the next start seeds
    // again instead of finding a folder without a database.
    QStringList written;
    auto undo = [&] {
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
    };
    if (!defaultsFolders.isEmpty() && !copyTree(defaultsFolders.first(), folder, &written, error)) {
        undo();
        return State::Failed;
    }
    if (!CreateDatabase(database, error)) {
        undo();
        return State::Failed;
    }
    seedingStep(u"database"_s);
    if (!QFile::remove(marker)) {
        *error = u"无法写入程序目录“%1”。"_s.arg(folder);
        return State::Failed;
    }
    return State::Seeded;
}

QString CProgramFolder::SeedingMarker(const QString& folder)
{
    return folder + u".seeding"_s;
}

void CProgramFolder::SetSeedingHook(std::function<void(const QString& step)> hook)
{
    seedingHook() = std::move(hook);
}

bool CProgramFolder::CreateDatabase(const QString& path, QString* error)
{
    const QString building = path + u".new"_s;
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(building + suffix);
    try {
        // Readable by its owner only from the first byte on: it will hold the shop's prices and
        // its operators' passwords.
        db::sqlitefile::createPrivateFile(building);
        std::unique_ptr<db::Connection> connection = db::Connection::openSqlite(building);
        CreateShippedTables(*connection);
        seedingStep(u"tables"_s);
        if (UpgradeDatabase(*connection) != CSchemaUpgrade::Result::Completed) {
            *error = u"新建的数据库不完整。"_s;
            connection->close();
            QFile::remove(building);
            return false;
        }
        connection->close();
    } catch (const db::DbError& e) {
        *error = u"新建数据库“%1”失败：%2"_s.arg(path, e.description());
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(building + suffix);
        return false;
    }
    if (!QFile::rename(building, path)) {
        *error = u"无法将新数据库保存为“%1”。"_s.arg(path);
        QFile::remove(building);
        return false;
    }
    return true;
}

CProgramFolderLock::CProgramFolderLock() = default;

CProgramFolderLock::~CProgramFolderLock()
{
    Release();
}

QString CProgramFolderLock::LockFile(const QString& folder)
{
    return folder + u".running.lock"_s;
}

CProgramFolderLock::Result CProgramFolderLock::Acquire(const QString& folder, QString* error)
{
    Release();
    if (!QDir().mkpath(folder)) {
        *error = u"无法创建程序目录“%1”。"_s.arg(folder);
        return Result::Failed;
    }
    const QString path = LockFile(folder);
    const QByteArray name = QFile::encodeName(path);
    // Another copy starting or ending at the same moment may remove or replace the file between
    // the steps: each such change starts the round again.
    for (int round = 0; round < 20; ++round) {
        // Anything but a regular file in its place (a symlink, a pipe, an empty folder) is no
        // lock: the name itself goes, what a symlink points to stays as it is. A folder that
        // holds something is the user's to clear.
        struct stat found
        {
        };
        if (::lstat(name.constData(), &found) == 0 && !S_ISREG(found.st_mode)) {
            const bool folderInPlace = S_ISDIR(found.st_mode);
            if ((folderInPlace ? ::rmdir(name.constData()) : ::unlink(name.constData())) != 0 &&
                errno != ENOENT) {
                if (folderInPlace) {
                    *error = u"程序目录“%1”中有一个名为“.running.lock”的文件夹，程序无法在那里"
                             u"建立运行标记。\n请删除文件夹“%2”后再启动程序。"_s.arg(folder, path);
                    return Result::Failed;
                }
                break;
            }
        }
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A symlink put there since: removed by the next round.
            if (errno == ELOOP || errno == ENOENT)
                continue;
            // A lock file this user may not open (a copy cannot hold what it cannot open): made
            // openable again, on the file itself.
            if (errno == EACCES &&
                ::fchmodat(AT_FDCWD, name.constData(), 0600, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            break;
        }
        struct stat opened
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int failure = errno;
            ::close(fd);
            if (failure == EWOULDBLOCK) {
                *error =
                    u"程序已经在运行！\n程序目录“%1”正由另一个已打开的程序使用。"_s.arg(folder);
                return Result::InUse;
            }
            break;
        }
        // A copy that ended meanwhile removed the file it held: the lock counts only on the file
        // that bears the name now.
        struct stat current
        {
        };
        if (::lstat(name.constData(), &current) != 0 || current.st_dev != opened.st_dev ||
            current.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_path = path;
        return Result::Held;
    }
    *error = u"无法写入程序目录“%1”。"_s.arg(folder);
    return Result::Failed;
}

void CProgramFolderLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only while it is still the file this run holds: a copy that
    // opened it meanwhile finds the name gone once it gets the lock, and starts again.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat held
    {
    };
    struct stat current
    {
    };
    if (::fstat(m_fd, &held) == 0 && ::lstat(name.constData(), &current) == 0 &&
        held.st_dev == current.st_dev && held.st_ino == current.st_ino)
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
