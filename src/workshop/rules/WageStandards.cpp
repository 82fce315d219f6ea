/*
 * Builds, lists, stores and deletes the rows of 产品工序工资, which pair a product with a process step
 * and its rates. The list functions only compose statements; WageRowsQuery narrows the one from
 * WageBaseQuery to a product, and DeleteWageRecords turns that same statement into a DELETE, so
 * all three depend on how it begins. Saving checks the rows first and then goes through
 * WriteKeyedRows, while the two deletes run directly on the connection.
 */
#include "WageStandards.h"

#include "KeyedRows.h"
#include "WorkRecords.h"
#include "WorkshopQueries.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

using namespace Qt::StringLiterals;

QStringList NewWageRow(const CWageProductCells& product, const CWageProcessCells& process)
{
    QStringList row;
    // Each column must exist before the assignments below index into it. Column 0 and Key stay
    // empty, and the empty key is what makes a save add the row.
    for (int c = 0; c < wagecol::Count; ++c)
        row.append(QString());
    row[wagecol::ProductCode] = product.code;
    row[wagecol::ProductName] = product.name;
    row[wagecol::Model] = product.model;
    row[wagecol::ProcessCode] = process.code;
    row[wagecol::ProcessName] = process.name;
    row[wagecol::PerHour] = process.perHour;
    row[wagecol::PerPiece] = process.perPiece;
    row[wagecol::Warehouse] = process.warehouse;
    return row;
}

db::BoundStatement ProductListQuery(const CPostingContext& context, const QString& productCode)
{
    // The "where 1=1" gives the statement a WHERE clause, so the product condition below can be
    // joined with a plain AND.
    const db::BoundStatement base = WarehouseFilteredQuery(
        context, FinishedGoodsFlags(context), u"产品"_s, u" "_s, u"SELECT * FROM 产品 where 1=1"_s);
    if (productCode.trimmed().isEmpty())
        return base + u" Order by 序号"_s;
    return base + u" AND "_s + KeyCondition(u"产品编码"_s, productCode) + u" Order by 序号"_s;
}

db::BoundStatement ProductCategoryQuery(const QString& path)
{
    if (path.isEmpty())
        return u"SELECT * FROM 产品 Order by 序号"_s;
    return u"SELECT * FROM 产品 WHERE ("_s + textrules::LikePrefix(u"产品类别"_s, path) +
           u") Order by 序号"_s;
}

db::BoundStatement WageBaseQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, FinishedGoodsFlags(context), u"产品工序工资"_s, u" "_s,
                                  u"SELECT * FROM 产品工序工资 Where 1=1 "_s);
}

db::BoundStatement ProcessBaseQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, FinishedGoodsFlags(context), u"工序"_s, u" "_s,
                                  u"SELECT * FROM 工序 Where 1=1 "_s);
}

db::BoundStatement WageRowsQuery(const db::BoundStatement& wageBaseQuery,
                                 const QString& productCode)
{
    return wageBaseQuery + u" AND "_s + KeyCondition(u"产品编码"_s, productCode);
}

bool SaveWageRows(const CPostingContext& context, GridRows& rows, CFilledRecords& filled,
                  CReport& report)
{
    // A rate below 0 would pay a negative wage to everyone dispatched on the step.
    const QVector<db::FieldInfo> fields = TableFields(context.Db(), u"产品工序工资"_s);
    // All rows are checked before the first write, so one refused row leaves the whole table as it
    // was.
    for (const QStringList& row : std::as_const(rows)) {
        if (const QString refusal = RowFigureRefusal(u"产品工序工资"_s, fields, row);
            !refusal.isEmpty()) {
            report.Refuse(row.value(wagecol::ProductName).trimmed() + u"“"_s +
                          row.value(wagecol::ProcessName).trimmed() + u"” "_s + refusal);
            return false;
        }
    }
    return WriteKeyedRows(context, u"产品工序工资"_s,
                          {wagecol::ProductName, wagecol::Model, wagecol::ProcessName}, rows,
                          filled, report);
}

bool DeleteWageRecord(db::Connection& connection, const QString& key)
{
    const std::optional<qint64> number = KeyNumber(key.trimmed());
    // A key that is no number ends here without a statement being run. Otherwise the count of
    // deleted rows tells whether the record was there.
    return number && connection.execute(u"DELETE FROM 产品工序工资 WHERE 序号=?"_s, {*number}) > 0;
}

int DeleteWageRecords(db::Connection& connection, const db::BoundStatement& wageRowsQuery)
{
    // The SELECT head is swapped for a DELETE head and the rest kept with its bound values:
    // "SELECT * FROM 产品工序工资 Where 1=1 AND …" becomes "DELETE FROM 产品工序工资 Where 1=1 AND …". A
    // statement that begins differently deletes nothing and gives 0. The conditions alone limit
    // the delete, so the base statement without a product would take all the rows it lists.
    static const QString head = u"SELECT * FROM 产品工序工资 "_s;
    if (!wageRowsQuery.sql.startsWith(head, Qt::CaseInsensitive))
        return 0;
    return connection.execute(u"DELETE FROM 产品工序工资 "_s + wageRowsQuery.sql.mid(head.size()),
                              wageRowsQuery.values);
}
