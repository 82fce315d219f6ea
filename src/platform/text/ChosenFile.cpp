/*
 * Judges paths by what they lead to: both checks share statOf, which follows symlinks, and answer
 * false when it yields nothing.
 */
#include "ChosenFile.h"

#include <QFile>

#include <sys/stat.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace text {

namespace {

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info
    {
    };
    // Any stat failure, a denied folder as much as a missing name, becomes nullopt.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

bool isSameFile(const QString& a, const QString& b)
{
    const std::optional<struct stat> first = statOf(a);
    if (!first)
        return false;
    const std::optional<struct stat> second = statOf(b);
    // Inode numbers are unique only within one device, so both must match.
    return second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

bool isPresentButNotRegular(const QString& path)
{
    const std::optional<struct stat> info = statOf(path);
    // A symlink to a folder gives true, a dangling one false.
    return info && !S_ISREG(info->st_mode);
}

QString notRegularFileMessage(const QString& path)
{
    return u"“%1”不是普通文件，不能在这里选用！"_s.arg(path);
}

} // namespace text
