#pragma once

#include <utility>
#include <vector>

struct sqlite3;

namespace db {

// The largest text or bytes the program's functions make (9 MB): the bound of every value an
// operator's statement makes, which the largest stored value (a product's picture) stays under.
constexpr int kMadeValueBytes = 9 * 1024 * 1024;

// How the program's functions on a connection see the clock of the statement being stepped:
// expired(arg) is nonzero once the statement is past its end (and notes so, as the connection's
// progress handler does). A long call checks it as it goes, since the engine cannot stop a call.
struct StatementClock
{
    int (*expired)(void*) = nullptr;
    void* arg = nullptr;
};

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
