#pragma once

#include "DocumentModes.h"
#include "posting/Report.h"

#include <QString>

// Corrections made from the document query: a credit sales line's price (改单价) and approval
// (审核), and deleting a purchase-order line (删除).

// 改单价 and 审核 need the finance right bit; the administrator's 99 does not hold it.
bool MayCorrectCreditSales(int rights);

struct CPriceChangeResult
{
    bool changed = false;
    double difference = 0; // (new − old) × 数量, carried into 应收金额 and 债权
    CReport report;
};
// Sets the line's 单价 to the typed price, its 金额 to price × 数量 and its 审核 to the operator;
// a difference also moves the sale's 应收金额 and the ledger's 债权 (no journal row). A price that
// is not a number is refused before anything is written.
CPriceChangeResult ChangeLinePrice(const CPostingContext& context, qint64 saleKey, qint64 lineKey,
                                   const QString& newPrice);

// 审核: the operator's name (cut to the column) on every line of the sale.
CReport ApproveSaleLines(const CPostingContext& context, qint64 saleKey);

struct COrderLineDeletion
{
    bool deleted = false;
    bool orderVoided = false; // the order's last line went: the order is a free row now
    CReport report;
};
// Deletes one line of a purchase order (no question); the last line voids the order.
COrderLineDeletion DeleteOrderLine(const CPostingContext& context, qint64 orderKey, qint64 lineKey);
