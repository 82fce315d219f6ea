#pragma once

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

} // namespace db
