#pragma once

#include "platform/db/Connection.h"

// How a transaction stands to the year-end's carry-forward, which sums the older stock movements
// into openings and then deletes them with the settled documents, in statements of its own. A
// save that moves stock or money takes the books' lock shared as its transaction opens, the
// carry-forward takes it alone: the carry-forward waits for every such save that is open and
// holds back every one that opens after it, so a save is either carried into the openings or
// comes after them, never lost between the sum and the delete. Saves never wait for each other
// on it.
enum class CBooks {
    Untouched,     // writes nothing the carry-forward sums or deletes
    Moved,         // moves stock or money
    CarriedForward // the carry-forward itself
};

// Inside a transaction: orders it with the year-end as books says (until it ends).
void LockBooks(db::Connection& connection, CBooks books);

// A save's transaction, ordered with the year-end as books says from the moment it opens, before
// it reads anything it writes; rolled back unless committed. Guards nest as db::Transaction's.
class CSaveTransaction
{
public:
    CSaveTransaction(db::Connection& connection, CBooks books);
    void commit() { m_transaction.commit(); }

private:
    db::Transaction m_transaction;
};
