#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace db {
class Connection;
}

// The header rows of documents and their numbers. A document owns a header row from the moment
// its dialog opens: a row voided earlier (备注 '无效') is claimed again, otherwise one is added.
// Purchases, sales, orders and the daily plan reserve through the same routine.

struct CDocumentReservation
{
    QString table;     // 进货单, 外购单, 采购单, 销货单, ...
    QString keyColumn; // its automatic key (进货单编码, ...)
    // Columns written on the reserved row, in order (a date as a QDate is stored at midnight).
    QVector<QPair<QString, QVariant>> columns;
    // A row that must never be claimed (采购单 1 is the daily plan's order); 0 = none.
    qint64 keptKey = 0;
};

// Claims the voided row of lowest key, or adds a row, writes the columns and returns the key.
// The claim is a conditional update, so two workstations never get the same row. Runs in its
// own transaction unless the caller's is open.
qint64 ReserveDocumentRow(db::Connection& connection, const CDocumentReservation& reservation);

// A document saved without lines gives its row back: 备注 := "无效", nothing else.
void VoidDocumentRow(db::Connection& connection, const QString& table, const QString& keyColumn,
                     qint64 key);

// The document-number file of a kind in the program folder: kind + "单据编号.txt".
QString DocumentNumberFile(const QString& appFolder, const QString& kind);
// The number offered for the next document: the file's number + 1 as "%d"; "" when the file is
// missing, empty or not a number.
QString NextDocumentNumber(const QString& appFolder, const QString& kind);
// Keeps a numeric document number in the kind's file (one line, no line end); a number that is
// not numeric, or a file that cannot be written, is passed over silently. true when written.
bool StoreDocumentNumber(const QString& appFolder, const QString& kind, const QString& number);
