#pragma once

#include "masterdata/rules/CategoryFile.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The rules of the purchase-order lines editor (修改采购计划): which products, orders and lines an
// operator sees, the day of the orders, and 保存 and 删除 of the lines (采购明细).

// The base statements of the three lists, each with its warehouse condition (the operator's
// warehouses, or every row for the administrator, a shop without warehouses and the edition
// flag). refused: an operator whose rights name none of the loaded warehouses.
struct COrderLineFilters
{
    QString catalogue; // 产品
    QString orders;    // 采购单
    QString lines;     // 采购明细
    bool refused = false;
};
COrderLineFilters OrderLineFilters(int userRights, bool simpleEdition,
                                   const QStringList& warehouseCodes,
                                   const WarehouseRights& allowed);

// " AND (日期>=? AND 日期<?) " with the day's midnight and the next one's bound: the orders of one
// day.
db::BoundStatement OrderDayCondition(QDate day);
// " AND 采购单编码=?" with the key bound: the lines of one order.
db::BoundStatement OrderLinesCondition(qint64 orderKey);

// 保存: the lines grid (rows by field number of 采购明细, the key 序号 in column 1) written back to
// the lines of statement: only the cells changed since the fill, new rows added (进货单编码 0) and
// their keys put into rows. A value a field refuses is reported and left as stored (rows then hold
// the stored text), the rest of the row is written. A cell changed meanwhile on another
// workstation, or a line deleted there, stops the save with nothing written.
CReport SaveOrderLines(const CPostingContext& context, const db::BoundStatement& statement,
                       GridRows& rows, CFilledRecords& filled, const ProgressFn& progress = {});

// Whether a line with that 序号 is stored.
bool OrderLineStored(db::Connection& connection, const QString& key);
// 删除 of a stored line.
CReport DeleteOrderLine(const CPostingContext& context, const QString& key);
