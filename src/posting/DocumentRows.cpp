/*
 * Hands out header rows for documents, recycling voided ones, and keeps the last document number
 * of each kind in a text file. The 备注 text is the only link between voiding and reuse:
 * VoidDocumentRow sets it and a later reservation searches for it. Row keys and document numbers
 * are independent of each other.
 */
#include "DocumentRows.h"

#include "FieldText.h"
#include "SaveRunner.h"
#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"

#include <QDate>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString kVoid = u"无效"_s;

// The voided row of lowest key, claimed by clearing its 备注; 0 when another workstation was
// quicker or there is none.
qint64 claimVoidedRow(db::Connection& connection, const CDocumentReservation& r)
{
    db::Backend& b = connection.backend();
    const QString table = b.quoteIdentifier(r.table);
    const QString keyColumn = b.quoteIdentifier(r.keyColumn);
    const QString remarkColumn = b.quoteIdentifier(u"备注"_s);
    // The outer test on 备注 repeats the one in the subselect, so a row whose mark is already gone
    // matches nothing and no key comes back. The values bind in order: the cleared remark, the
    // void mark twice, then the key to leave alone.
    const QString sql = u"UPDATE "_s + table + u" SET "_s + remarkColumn + u"=? WHERE "_s +
                        remarkColumn + u"=? AND "_s + keyColumn + u"=(SELECT MIN("_s + keyColumn +
                        u") FROM "_s + table + u" WHERE "_s + remarkColumn + u"=? AND "_s +
                        keyColumn + u"<>?) RETURNING "_s + keyColumn;
    return db::QueryWholeNumber(
        b, sql, {QVariant(QString()), QVariant(kVoid), QVariant(kVoid), QVariant(r.keptKey)});
}

void writeColumns(db::Recordset& rs, const CDocumentReservation& r)
{
    for (const auto& [column, value] : r.columns) {
        if (value.typeId() == QMetaType::QDate)
            rs.setValue(column, QDateTime(value.toDate(), QTime(0, 0)));
        else
            rs.setValue(column, value);
    }
}

qint64 reserve(db::Connection& connection, const CDocumentReservation& r)
{
    qint64 key = 0;
    // A claim lost to another workstation is tried again on the next voided row.
    for (int attempt = 0; attempt < 3 && key == 0; ++attempt) {
        key = claimVoidedRow(connection, r);
        if (key == 0)
            break;
    }
    // Only the listed columns are overwritten, so a reused row keeps its earlier values in the
    // others. If the claimed row can't be read back, a new one is added below.
    if (key > 0) {
        db::Recordset claimed(connection,
                              u"SELECT * FROM %1 WHERE %2=?"_s.arg(r.table, r.keyColumn), {key});
        if (!claimed.isEOF()) {
            writeColumns(claimed, r);
            claimed.update();
            return key;
        }
    }
    // The condition matches no row; the query only supplies the table's columns for addNew. The
    // key is read after update, once the row has been stored.
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(r.table));
    rs.addNew();
    writeColumns(rs, r);
    rs.update();
    return rs.value(r.keyColumn).toLongLong();
}

} // namespace

qint64 ReserveDocumentRow(db::Connection& connection, const CDocumentReservation& reservation)
{
    // Inside a caller's transaction the reservation is committed or rolled back with the caller's
    // work.
    if (connection.backend().transactionDepth() > 0)
        return reserve(connection, reservation);
    // Document headers are rows the year-end deletes.
    return SaveTransaction(connection, CBooks::Moved,
                           [&] { return reserve(connection, reservation); });
}

void VoidDocumentRow(db::Connection& connection, const QString& table, const QString& keyColumn,
                     qint64 key)
{
    db::Backend& b = connection.backend();
    b.execute(u"UPDATE "_s + b.quoteIdentifier(table) + u" SET "_s + b.quoteIdentifier(u"备注"_s) +
                  u"=? WHERE "_s + b.quoteIdentifier(keyColumn) + u"=?"_s,
              {QVariant(kVoid), QVariant(key)});
}

QString DocumentNumberFile(const QString& appFolder, const QString& kind)
{
    // No separator is put in, so appFolder must already end with one.
    return appFolder + kind + u"单据编号.txt"_s;
}

QString NextDocumentNumber(const QString& appFolder, const QString& kind)
{
    bool ok = false;
    const QString line = text::readFirstLine(DocumentNumberFile(appFolder, kind), &ok);
    // The empty line needs its own test because IsNumericText accepts empty text.
    if (!ok || line.isEmpty() || !fieldtext::IsNumericText(line))
        return QString();
    // The fraction is cut before adding one, and leading zeros are lost: "12.7" gives "13" and
    // "0099" gives "100".
    return QString::number(int(fieldtext::LeadingNumber(line)) + 1);
}

bool StoreDocumentNumber(const QString& appFolder, const QString& kind, const QString& number)
{
    if (!fieldtext::IsNumericText(number))
        return false;
    return text::writeValue(DocumentNumberFile(appFolder, kind), number);
}
