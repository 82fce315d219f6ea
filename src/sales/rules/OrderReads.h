#pragma once

#include "SalesDocument.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace db {
class Recordset;
}

// Reading a customer order into a sale (读订单) and today's production plan into an order
// (读计划单). A reading writes nothing: it gives the lines to append to the grid, and what the
// save does for it later (the "[k]" link and the order lines to mark done).

struct COrderReadInput
{
    QString search;        // the search box: a 生产单编码, or "0" + a 单据编号
    QString docKey;        // the sale's reserved key
    QString date;          // the document date
    QString customerText;  // the customer box's text
    bool credit = true;    // 赊帐
    QString firstCustomer; // 客户名 of line 1 of the grid; "" when the grid has no line
    bool gridHasLines = false;
};

struct COrderReadResult
{
    // A refusal ends the reading (lines appended before it stay); notices report skipped lines.
    CReport report;
    bool focusSearch = false;      // the search box takes the focus
    bool clearSearch = false;      // and is emptied
    QVector<CSalesLine> lines;     // cells by position in 销货明细, to append in order
    QString orderLink;             // "[k]": CSalesDocument::orderLink; "" = unchanged
    QVector<COrderLineMark> marks; // to append to CSalesDocument::orderMarks
};

// 读订单: finds the order by its key or its 单据编号 and turns each of its lines whose product
// still has the name and model the order names into a sales line.
COrderReadResult ReadCustomerOrder(const CPostingContext& context, const COrderReadInput& input);

struct CPlanReadInput
{
    QString docKey;       // the order's reserved key
    QString date;         // 日期 box
    QString deliveryDate; // 交货日期 box
    QString customer;     // 客户 box
    QString itemRemark;   // the remark for new lines
};

struct CPlanReadResult
{
    CReport report;            // one notice per plan row whose product is missing
    QVector<CSalesLine> lines; // cells by position in 生产明细, to append in order
};

// 读计划单: one order line per row of 生产计划表 with a quantity above 0 in today's day column.
CPlanReadResult ReadProductionPlan(const CPostingContext& context, const CPlanReadInput& input);

// The order picker (客户订货) offers open order lines from this day on.
inline const QDate kOrderPickFrom{2011, 3, 1};

// The open order lines (not 已发货 or 已取消, dated kOrderPickFrom or later) of a customer:
// mode 0 the name equal, mode 1 the name containing the text. The customer is trimmed first.
db::Recordset OpenCustomerOrderLines(db::Connection& connection, const QString& customer, int mode);
// The picker's message when a customer has none.
QString NoOpenOrderLinesText(const QString& customer);
