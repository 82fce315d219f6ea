#pragma once

#include <QString>

namespace db {

class Connection;

// Whole-file work on the local database: copies taken while the program keeps its connection,
// copies read back into it, and the compacted copy. Failures throw DbError with SQLite's
// description; a copy that fails leaves its destination as it was.
namespace sqlitefile {

// Writes a consistent copy of the connection's database to a new file at targetPath (which
// must not exist yet).
void backup(Connection& source, const QString& targetPath);

// Replaces the whole content of the connection's database with the database file at
// sourcePath, in one write transaction: on failure the database keeps its old content.
void restore(Connection& target, const QString& sourcePath);

// Writes a compacted copy of the connection's database to a new file at targetPath.
void vacuumInto(Connection& source, const QString& targetPath);

// Opens the file read-only and checks that it is an intact SQLite database holding a table of
// that name. false with *error set otherwise.
bool checkDatabase(const QString& path, const QString& requiredTable, QString* error);

} // namespace sqlitefile
} // namespace db
