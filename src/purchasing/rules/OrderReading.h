#pragma once

#include "PurchaseKind.h"
#include "PurchaseLines.h"
#include "posting/Report.h"

#include <QSet>
#include <QString>
#include <QVector>

namespace db {
class Connection;
}

// 读采购单 and 读供应商: purchase-order lines (采购明细) copied into the goods receipt being
// entered. Reading writes nothing; the receipt keeps each line's 序号, and its save marks the
// lines it still holds (CPurchaseDocument::orderLines).

// What the search box asks for in 读采购单: a text beginning with "0" is a 单据编号 alone (the
// rest of the text), any other text a key (the number it begins with) or else a 单据编号 (the
// text as typed).
struct COrderInput
{
    qint64 key = 0; // the number the text begins with (0 for none)
    QString docNo;  // the 单据编号 looked for
    bool docNoOnly = false;
    bool Empty() const { return key == 0 && docNo.isEmpty(); } // the text was a single "0"
};
COrderInput ParseOrderInput(const QString& text);

// One 采购明细 row as a receipt line takes it.
struct COrderLine
{
    qint64 key = 0; // 序号
    QString productCode;
    QString category;
    QString name;
    QString unit;
    QString supplier;
    QString quantity; // 拟购数, "0" when empty
    QString price;    // 单价
    QString warehouseCode;
};

struct COrderReading
{
    CReport report;           // why nothing was read
    bool clearSearch = false; // the search box is to be emptied
    QVector<COrderLine> lines;
};

// The lines of one purchase order, chosen by the search text (empty text, a single "0", an
// unknown order and an order without lines are refused with their messages).
COrderReading ReadPurchaseOrder(db::Connection& connection, const QString& search);
// A supplier's open lines (进货单编码 0), those already in the receipt (inDocument) left out.
COrderReading ReadSupplierOrderLines(db::Connection& connection, const QString& supplier,
                                     const QSet<qint64>& inDocument);

// What the receipt puts into every line it reads.
struct COrderLineFrame
{
    QString docNo;         // the receipt's 单据编号, into 产品编号
    QString date;          // the receipt's date
    bool credit = true;    // 赊帐 rather than 现金
    QString warehouseName; // 存放地 of the line's 仓库代号
};

// The receipt line of a read order line, by field number of 进货明细. withPrice (读采购单): the
// order's 单价 and 金额 "%.2f" of 单价 × 数量; otherwise (读供应商) 单价 "0" and no 金额.
CPurchaseLine ReceiptLineFromOrder(const CPurchaseKind& kind, int fields, const COrderLine& line,
                                   const COrderLineFrame& frame, bool withPrice);
// 单价 × 数量 of a read line, as the total grows by it.
double OrderLineValue(const COrderLine& line);

// Marks the 采购明细 rows of a saved receipt: 进货单编码 := the receipt's key. Inside the save's
// transaction.
void MarkOrderLinesRead(db::Connection& connection, qint64 receiptKey,
                        const QVector<qint64>& orderLines);
