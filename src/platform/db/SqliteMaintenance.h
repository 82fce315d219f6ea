#pragma once

#include <QList>
#include <QString>

namespace db {

class Connection;

// Whole-file work on the local database: copies taken while the program keeps its connection,
// copies read back into it, and the compacted copy. Failures throw DbError with SQLite's
// description; a copy that fails leaves its destination as it was.
namespace sqlitefile {

// What the user reads when the engine fails on a whole file: the reason in words, by the
// engine's result code, then the engine's own text on a line of its own, marked as the engine's:
// "文件不是数据库，或已损坏。\n数据库引擎的说明：file is not a database".
QString engineFailure(int resultCode, const QString& engineText);

// Creates an empty file that only its owner may read and write: a database holds the shop's
// prices and its operators' passwords. Throws when the file exists or cannot be made.
void createPrivateFile(const QString& path);

// Writes a consistent copy of the connection's database to a new file at targetPath (which
// must not exist yet), readable by its owner only and in rollback-journal mode: a copy in a
// folder its reader cannot write opens all the same, and no -wal or -shm is left beside it.
void backup(Connection& source, const QString& targetPath);

// Copies the database file at sourcePath (which is only read) into the empty file at targetPath.
void copy(const QString& sourcePath, const QString& targetPath);

// Puts the database file at path into rollback-journal mode (see backup).
void useRollbackJournal(const QString& path);

// Replaces the whole content of the connection's database with the database file at
// sourcePath, in one write transaction: on failure the database keeps its old content.
void restore(Connection& target, const QString& sourcePath);

// Writes a compacted copy of the connection's database to a new file at targetPath, readable by
// its owner only.
void vacuumInto(Connection& source, const QString& targetPath);

// Opens the file read-only and checks that it is an intact SQLite database holding a table of
// that name. false with *error set otherwise.
bool checkDatabase(const QString& path, const QString& requiredTable, QString* error);

// One entry of a database file's schema: a table, index, trigger or view with the statement
// that made it (empty for the indexes that come with a table's own constraints).
struct SchemaObject
{
    QString type;
    QString name;
    QString table;
    QString sql;
};
// Every entry of the file's schema, in the file's order.
QList<SchemaObject> schemaObjects(const QString& path);

} // namespace sqlitefile
} // namespace db
