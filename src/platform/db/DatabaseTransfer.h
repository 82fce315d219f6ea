#pragma once

#include <QString>
#include <functional>

namespace db {

class Connection;

// Moves whole databases between the server and the local file format, so that a backup taken in
// network mode is the same kind of file as a local backup (and restores either way). Tables keep
// their columns, declared types, rows in insertion order and automatic keys; the keys handed out
// next continue after the highest one ever given. Failures throw DbError with a description.
namespace transfer {

// Called for each table once its rows are in (inside the transfer's transaction): the place to
// make the table's indexes.
using TableDone = std::function<void(Connection& target, const QString& table)>;

// Writes every table of the connection's database into a new SQLite database file at targetPath
// (which must not exist yet), from one consistent view of the source; the file is readable by its
// owner only and in rollback-journal mode, as a local backup. On failure no file is left.
void copyToSqliteFile(Connection& source, const QString& targetPath, const TableDone& done = {});

// Replaces every table of the connection's database by the tables of the SQLite database file at
// sourcePath, in one transaction: on failure the database keeps its old content. The file itself
// is only read; its statistics are not taken (the server's are made anew for the new tables).
void replaceFromSqliteFile(Connection& target, const QString& sourcePath,
                           const TableDone& done = {});

// Gives the free space of the server database's tables back (outside any transaction).
void vacuumServer(Connection& connection);

} // namespace transfer
} // namespace db
