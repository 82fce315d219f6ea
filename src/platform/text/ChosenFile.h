#pragma once

#include <QString>

// Files a user chose, judged by what they are on the disk before anything opens them: a
// descriptor of the database opened and closed in this process drops every lock the connection
// holds on it, and a pipe opened for reading waits for a writer that may never come. Everything
// here is decided by stat alone.
namespace text {

// Whether both paths name one file on the disk (the same device and inode): a hard link, a bind
// mount or a symlink of a file is that file. False when either is not there.
bool isSameFile(const QString& a, const QString& b);

// Whether something is there that is not a regular file: a pipe, a device, a folder, a socket.
// A name with nothing behind it is none of these (a file to be saved may be new).
bool isPresentButNotRegular(const QString& path);

// "“<path>”不是普通文件，不能在这里选用！"
QString notRegularFileMessage(const QString& path);

} // namespace text
