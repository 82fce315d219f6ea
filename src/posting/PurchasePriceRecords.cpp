/*
 * Keeps a chain of prices, one record a booked line, each holding the price the line before it
 * left. Taking a line out hands its price on to the product's next record, so the chain stays
 * closed. Only 进价记录 is written here; the price found goes back to the caller.
 */
#include "PurchasePriceRecords.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

void RecordPriceBefore(db::Connection& connection, qint64 lineKey, qint64 productCode,
                       double priceBefore)
{
    connection.execute(u"INSERT INTO 进价记录 (明细序号,产品编码,原最后进价) VALUES (?,?,?)"_s,
                       {lineKey, productCode, priceBefore});
}

std::optional<double> TakeBackPriceBefore(db::Connection& connection, qint64 lineKey,
                                          qint64 productCode)
{
    db::Recordset own(connection,
                      u"SELECT 序号, 原最后进价 FROM 进价记录 WHERE 明细序号=? ORDER BY 序号"_s,
                      {lineKey});
    std::optional<double> before;
    // The product's next line: booked after this one (an unrecorded line: any recorded later).
    QString next = u"SELECT 序号 FROM 进价记录 WHERE 产品编码=? AND 明细序号>? ORDER BY 序号"_s;
    QVariantList values = {productCode, lineKey};
    if (!own.isEOF()) {
        before = own.value(1).toDouble();
        next = u"SELECT 序号 FROM 进价记录 WHERE 产品编码=? AND 序号>? ORDER BY 序号"_s;
        values = {productCode, own.value(0)};
    }
    db::Recordset following(connection, next, values);
    if (!following.isEOF()) {
        const QVariant key = following.value(0);
        // Example: lines A, B and C recorded 10, 12 and 15. Taking back B writes 12 into C's
        // record and returns 12.
        if (before)
            connection.execute(u"UPDATE 进价记录 SET 原最后进价=? WHERE 序号=?"_s, {*before, key});
        else
            connection.execute(u"DELETE FROM 进价记录 WHERE 序号=?"_s, {key});
    }
    // Runs last, because the record's own 序号 was needed to find the one that follows it.
    connection.execute(u"DELETE FROM 进价记录 WHERE 明细序号=?"_s, {lineKey});
    return before;
}

void ForgetGonePurchases(db::Connection& connection, qint64 productCode)
{
    connection.execute(u"DELETE FROM 进价记录 WHERE 产品编码=? AND 明细序号 NOT IN "
                       "(SELECT 序号 FROM 进货明细 WHERE 产品编码=?)"_s,
                       {productCode, productCode});
}
