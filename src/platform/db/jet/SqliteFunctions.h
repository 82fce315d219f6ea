#pragma once

#include "platform/db/jet/SqliteStatementClock.h"

#include <utility>
#include <vector>

struct sqlite3;

namespace db {

// The functions of the old dialect that statements may use (Year, Month, Day, Now, Date, Val,
// Left, Mid, Right, Len, Int, Nz, Format, ...), as SQLite user functions.
void registerJetFunctions(sqlite3* db, StatementClock clock = {});
// On an operator's connection: the engine's functions whose time grows with the product of their
// texts' lengths, each replaced by one that works in bounded steps under clock (LIKE) or refused
// (Trim with a set of characters). Replace is the program's own on every connection.
void registerReaderFunctions(sqlite3* db, StatementClock clock);
// Each of them by name (small letters) and count of arguments.
std::vector<std::pair<const char*, int>> jetFunctionSignatures();
// Whether name (in small letters) is one of them.
bool isJetFunction(const char* name);

} // namespace db
