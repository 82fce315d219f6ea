#include "BooksLock.h"

#include "platform/db/Backend.h"

namespace {
// The number of the books' lock among the program's locks on the server.
constexpr int kBooksLock = 0x4D564B42;
} // namespace

void LockBooks(db::Connection& connection, CBooks books)
{
    if (books == CBooks::Untouched)
        return;
    connection.backend().lockUntilTransactionEnds(kBooksLock, books == CBooks::CarriedForward);
}

CSaveTransaction::CSaveTransaction(db::Connection& connection, CBooks books)
    : m_transaction(connection)
{
    LockBooks(connection, books);
}
