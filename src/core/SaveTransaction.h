#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <type_traits>

// How a transaction stands to the year-end's carry-forward, which sums the older stock movements
// into openings and then deletes them with the settled documents, in statements of its own. A
// save that moves stock or money takes the books' lock shared as its transaction opens, the
// carry-forward (and 清空数据, which empties the books) takes it alone: it waits for every such
// save that is open and holds back every one that opens after it, so a save is either carried
// into the openings or comes after them, never lost between the sum and the delete. Saves never
// wait for each other on it.
enum class CBooks {
    Untouched,     // writes nothing the carry-forward sums or deletes
    Moved,         // moves stock or money
    CarriedForward // the carry-forward itself, or the emptying of the books
};

// Inside a transaction: orders it with the year-end as books says (until it ends).
void LockBooks(db::Connection& connection, CBooks books);

// One attempt of a save: its transaction, ordered with the year-end as books says from the moment
// it opens, before it reads anything it writes; rolled back unless committed. Guards nest as
// db::Transaction's. Only the save runner (SaveTransaction) and the schema's set-up open
// transactions that write: a test that requires it makes every write outside such an attempt
// fail at once (db::Backend::requireRuns).
class CSaveTransaction
{
public:
    CSaveTransaction(db::Connection& connection, CBooks books);
    ~CSaveTransaction();
    CSaveTransaction(const CSaveTransaction&) = delete;
    CSaveTransaction& operator=(const CSaveTransaction&) = delete;
    void commit() { m_transaction.commit(); }

private:
    struct CRun
    {
        explicit CRun(db::Connection& connection);
        ~CRun();
        db::Connection& m_connection;
    };
    CRun m_run; // opened before the transaction, closed after it ended
    db::Transaction m_transaction;
};

// How many times in all a save's transaction runs when the server keeps failing it for another
// workstation's work at the same moment.
constexpr int kSaveAttempts = 4;
// Whether a transaction that failed with error on its attempt (counted from 1) runs again: the
// server failed it as a deadlock's victim or for a change made meanwhile, it was the outer
// transaction (nothing of it stays), and attempts are left.
bool RunsAgain(db::Connection& connection, const db::DbError& error, int attempt);

// Runs write in a transaction of its own, ordered with the year-end as books says (every caller
// names it: a write that changes stock or money figures, or rows the year-end sums, is Moved):
// committed when write returns, rolled back when it throws. When the server fails the
// transaction as a deadlock's victim or for a change made meanwhile, write runs again whole in a
// new transaction (reading its rows again and computing anew what it stores), up to
// kSaveAttempts times in all, before the failure goes on to the caller; a clerk's save is never
// lost to another's. write keeps nothing of an attempt that rolled back. What write returns
// comes back from the attempt that committed.
template <typename Write>
auto SaveTransaction(db::Connection& connection, CBooks books, Write&& write) -> decltype(write())
{
    for (int attempt = 1;; ++attempt) {
        try {
            CSaveTransaction transaction(connection, books);
            if constexpr (std::is_void_v<decltype(write())>) {
                write();
                transaction.commit();
                return;
            } else {
                auto result = write();
                transaction.commit();
                return result;
            }
        } catch (const db::DbError& error) {
            if (!RunsAgain(connection, error, attempt))
                throw;
        }
    }
}
