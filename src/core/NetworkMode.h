#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class Connection;
}

// Network mode: the shared database lives on the server that 服务器IP.txt names (PostgreSQL), the
// shared files in the server's folder (startup::NetworkDataFolder). Start-up uses this as its
// network opener unless a test installs its own.
namespace startup {

// Connects to the server's database. A server database without any table (just set up by the
// administrator) first receives the delivered tables, as a new program folder gets its database;
// the start-up upgrade then completes it. schema: where the tables live (empty: the default;
// the tests use one schema each). Throws db::DbError.
std::unique_ptr<db::Connection> OpenServerDatabase(const QString& server,
                                                   const QString& schema = QString(),
                                                   const QString& password = QString());

// The lines of 服务器IP.txt in the program folder. A file that holds a password line and that
// others than its owner may read is made its owner's alone (0600) first.
QStringList ReadServerFile(const QString& appFolder);
// Puts server in the first line of 服务器IP.txt, keeping the lines after it (a password line the
// shop added); a file of one line has no line end. Written for its owner alone (0600). False
// when it cannot be written.
bool WriteServerFile(const QString& appFolder, const QString& server);

// The shop's own password of the database role: a line "密码=…" of 服务器IP.txt in the program
// folder, after the server's line. Empty when there is none.
QString ServerPassword(const QString& appFolder);
// The line that holds it.
QString ServerPasswordLinePrefix();

} // namespace startup
