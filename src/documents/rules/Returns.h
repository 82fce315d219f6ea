#pragma once

#include "DocumentModes.h"
#include "posting/Report.h"

#include <QString>
#include <optional>

// 退货 and 退部分货 of the document query: a sales or goods-receipt line taken back in full, part
// of a sales line taken back, or a stock-slip line removed. The line is found by its 序号 and
// the document by the line's own key, never by list positions. The question and the selection
// messages, the checks of a typed quantity and the question come first; then one transaction
// deletes or shortens the line, corrects the header, posts the ledger, moves the stock back where
// the line took it from or put it (门店数 for the shop, else 仓库数), deletes or shortens the
// movement row the line itself wrote (or, where a count or the year-end has folded that row away,
// writes a row of its own for the stock it moved), so that a product's movement rows keep adding
// up to its counts, and writes the log row. A goods receipt's line also takes its value back out
// of the cost price, and 最后进价 becomes the last purchase still standing, else the price the
// product had before the receipts taken back (as 进价记录 keeps it). The transaction takes
// its rows in the order every save takes them and runs again whole when the server fails it for
// another workstation's work at the same moment.
struct CReturnRequest
{
    CDocumentMode mode = CDocumentMode::Sales;
    // The document selected in the document list. Only 采购单查询 uses it (its 删除 deletes a line
    // of that order); the other modes find the document from the line itself.
    qint64 documentKey = 0;
    qint64 lineKey = 0;   // 序号 of the line selected in the line list; 0 when none is
    bool partial = false; // 退部分货 (sales only)
    // 退部分货: the amount box's text (the quantity returned); none when the box was cancelled,
    // which writes the log row "退部分货" and nothing else. A text that is not a number, a
    // quantity of 0 or below, or more than the line holds is refused before the question.
    std::optional<QString> quantity;
};

struct CReturnResult
{
    bool done = false;             // something was taken back and committed
    CReport report;                // the selection messages, refusals and the data layer's error
    bool refreshDocuments = false; // the document list shows new amounts and 备注
    bool refreshLines = false;     // the line is gone from the line list
    // 退部分货: the selected line's 数量 cell gets this text; the rest of the line list stays.
    std::optional<QString> quantityCell;
};

// 退货 (partial false) and 退部分货 (partial true). Questions go through ask before anything is
// written. The option files are read from the program folder: 销售配置.txt / 进货配置.txt lines
// 3 (stock) and 4 (the automatic movement row), 入库配置.txt / 出库配置.txt line 1 (stock).
// 外购单查询 only tells how purchases are returned; in 采购单查询 退货 is 删除 (DeleteOrderLine)
// and 退部分货 is 保存, which is not a return and does nothing here.
CReturnResult ReturnLine(const CPostingContext& context, const CReturnRequest& request,
                         const AskFn& ask);

// The two switches of 销售配置.txt / 进货配置.txt: both on when the file is missing; a line that is
// missing or reads 0 is off.
struct CReturnSwitches
{
    bool stock = true;
    bool movementRow = true;
};
CReturnSwitches ReadReturnSwitches(const QString& path);

// "退" + the quantity ("%f" without trailing zeros and point) + unit + name: "退2.5张桌子".
QString ReturnText(double quantity, const QString& unit, const QString& name);

// A document's 备注 with text appended: "," between when the remark was not empty, the result
// cut to its first 50 GBK bytes on a character boundary.
QString RemarkWithReturn(const QString& remark, const QString& text);
