/*
 * Runs one attempt of a save: a run is opened on the backend, then the transaction, then the
 * books' lock is taken, and the end of the attempt undoes this in reverse.
 */
#include "SaveTransaction.h"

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

CSaveTransaction::CRun::CRun(db::Connection& connection) : m_connection(connection)
{
    m_connection.backend().openRun();
}

CSaveTransaction::CRun::~CRun()
{
    m_connection.backend().closeRun();
}

CSaveTransaction::CSaveTransaction(db::Connection& connection, CBooks books)
    : m_run(connection), m_transaction(connection)
{
    LockBooks(connection, books);
}

CSaveTransaction::~CSaveTransaction() = default;

bool RunsAgain(db::Connection& connection, const db::DbError& error, int attempt)
{
    // With four attempts allowed, a conflict on attempts 1 to 3 runs again and one on attempt 4
    // does not.
    return error.conflict() && attempt < kSaveAttempts &&
           connection.backend().transactionDepth() == 0;
}
