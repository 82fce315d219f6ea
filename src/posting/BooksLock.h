#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVector>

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

// The rows a save writes that other workstations' saves write too. Every save takes them in one
// order, whatever it is: the products by code, then the documents' headers, then their lines,
// then the ledger's balance row; each table's rows by key. Two saves that share rows then wait
// for each other, never for each other crosswise (which the server would end by failing one).
struct CSaveLocks
{
    struct CRows
    {
        QString table;
        QString keyColumn;
        QVector<qint64> keys;
    };
    QVector<qint64> products; // 产品 by 产品编码
    QVector<CRows> headers;   // documents' header rows
    QVector<CRows> lines;     // documents' line rows
    bool ledger = false;      // 收支明细表's balance row
};

// Inside a transaction, before the save reads what it writes: takes the rows of locks in that
// order and holds them until the transaction ends. Rows that are gone are passed over.
void LockForSave(db::Connection& connection, const CSaveLocks& locks);
