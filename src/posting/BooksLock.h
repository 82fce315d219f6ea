#pragma once

#include "core/SaveTransaction.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVector>

// The rows a save writes that other workstations' saves write too. Every save takes them in one
// order, whatever it is: the books' lock as its transaction opens (CSaveTransaction), the
// products by code, then the documents' headers, then their lines, then the ledger's balance
// row; each table's rows by key; last the operation log's row, which never waits: a row another
// save holds is passed over (AppendOperationLog), so wherever a save writes its log line, it
// waits there for nothing. Two saves that share rows then wait for each other, never for each
// other crosswise (which the server would end by failing one).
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
