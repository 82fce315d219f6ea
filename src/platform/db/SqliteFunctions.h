#pragma once

#include <utility>
#include <vector>

struct sqlite3;

namespace db {

// The functions of the old dialect that statements may use (Year, Month, Day, Now, Date, Val,
// Left, Mid, Right, Len, Int, Nz, Format, ...), as SQLite user functions.
void registerJetFunctions(sqlite3* db);
// Each of them by name (small letters) and count of arguments.
std::vector<std::pair<const char*, int>> jetFunctionSignatures();
// Whether name (in small letters) is one of them.
bool isJetFunction(const char* name);

} // namespace db
