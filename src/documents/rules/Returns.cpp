#include "Returns.h"

#include "CreditSettlement.h"
#include "LineCorrections.h"
#include "TypedNumbers.h"
#include "core/OperationLog.h"
#include "inventory/rules/SlipLines.h"
#include "inventory/rules/StockSlipSaver.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/BooksLock.h"
#include "posting/CashLedger.h"
#include "posting/DocumentMoney.h"
#include "posting/FieldText.h"
#include "posting/PurchasePriceRecords.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Style = CReport::Style;

const QString kChooseLine = u"请选择要操作的行！"_s;
const QString kChooseReceiptLine = u"请选择要退货的行！"_s;
const QString kOutsourced = u"请选择外购，然后将数量填写成负数作为退货处理！"_s;
const QString kSelectAgain = u"请重新选择!"_s;
const QString kChangedElsewhere =
    u"这一行已在其他工作站上退货或修改，本次退货没有写入任何数据，请重新查询!"_s;
// The receipt's question points to the way that keeps the receipt: a line with a negative
// quantity in the purchase dialog.
const QString kReceiptQuestion = u"    如果需要保留进货记录，请选择进货，\r\n"_s
                                 u"然后将数量填写成负数作为退货处理！\r\n"_s
                                 u"否则将删除进货记录！\r\n\r\n\r\n确实要"_s;
const QString kReturned = u"退货"_s;
const QString kPartlyReturned = u"退部分货"_s;
const QString kIn = u"入库"_s;
const QString kOut = u"出库"_s;

// A line as the query shows it: every value is taken from the text the list shows.
struct CLineValues
{
    qint64 documentKey = 0;
    QString category;
    QString documentText; // the key as text: the automatic movement rows carry it in 单据编号
    std::optional<qint64> product;
    double quantity = 0;
    double price = 0;
    double cost = 0;
    bool cash = false;
    bool sale = false; // a sales line (its movement row holds its quantity with the sign)
    QString unit;
    QString name;
    QString store;     // trade lines: 存放地, the store word the line went to or came from
    QString warehouse; // 仓库代号 ("000" = the shop)
    QString direction; // slips: 入库 / 出库
    QString internal;  // slips: 内部调整
    QString reason;    // slips: 理由
    QStringList seen;  // the texts compared when the line is read again in the transaction
};

double NumberOf(const db::Recordset& rs, const QString& field)
{
    return fieldtext::LeadingNumber(fieldtext::FieldText(rs, field));
}

QString TextOf(const db::Recordset& rs, const QString& field)
{
    return rs.fieldIndex(field) >= 0 ? fieldtext::FieldText(rs, field) : QString();
}

// The line of that 序号 in the mode's line table; slips never count the automatic rows.
std::optional<CLineValues> ReadLine(db::Connection& connection, const CDocumentModeInfo& info,
                                    qint64 lineKey)
{
    const bool slip = info.mode == CDocumentMode::StockSlip;
    db::Recordset rs(connection,
                     u"SELECT * FROM %1 WHERE 序号=?"_s.arg(info.lineTable) +
                         (slip ? u" AND %1>0"_s.arg(info.keyColumn) : QString()),
                     {lineKey});
    if (rs.isEOF())
        return std::nullopt;
    CLineValues line;
    line.documentText = fieldtext::FieldText(rs, info.keyColumn);
    line.documentKey = line.documentText.toLongLong();
    line.sale = info.mode == CDocumentMode::Sales;
    line.product = ProductCodeOf(fieldtext::FieldText(rs, u"产品编码"_s));
    line.quantity = NumberOf(rs, u"数量"_s);
    line.unit = fieldtext::FieldText(rs, u"单位"_s);
    line.category = TextOf(rs, u"产品类别"_s).trimmed();
    line.name = fieldtext::FieldText(rs, slip ? u"产品名称"_s : u"产品"_s);
    line.store = TextOf(rs, u"存放地"_s).trimmed();
    line.warehouse = TextOf(rs, u"仓库代号"_s).trimmed();
    if (slip) {
        line.direction = TextOf(rs, u"出入库"_s);
        line.internal = TextOf(rs, u"内部调整"_s);
        line.reason = TextOf(rs, u"理由"_s);
    } else {
        line.price = NumberOf(rs, u"单价"_s);
        line.cost = info.mode == CDocumentMode::Sales ? NumberOf(rs, u"进价"_s) : 0;
        line.cash = fieldtext::FieldText(rs, u"结帐情况"_s) == u"现金"_s;
    }
    for (const QString& field : {info.keyColumn, u"产品编码"_s, u"数量"_s, u"单位"_s})
        line.seen << TextOf(rs, field);
    for (const QString& field : {u"单价"_s, u"进价"_s, u"结帐情况"_s, u"内部调整"_s, u"理由"_s})
        line.seen << TextOf(rs, field);
    return line;
}

// Inside the transaction, before anything is read again: the rows the return writes, in the one
// order every save takes them (the product, the document's header, the line, the ledger).
void LockReturnRows(db::Connection& connection, const CDocumentModeInfo& info,
                    const CLineValues& asked, qint64 lineKey, bool ledger)
{
    CSaveLocks locks;
    if (asked.product)
        locks.products = {*asked.product};
    locks.headers = {{info.headerTable, info.keyColumn, {asked.documentKey}}};
    locks.lines = {{info.lineTable, u"序号"_s, {lineKey}}};
    locks.ledger = ledger;
    LockForSave(connection, locks);
}

// Inside the transaction, the rows locked: the line read again. A line gone or changed since the
// operator was asked stops the return.
CLineValues ReadLineAgain(db::Connection& connection, const CDocumentModeInfo& info, qint64 lineKey,
                          const CLineValues& asked)
{
    const std::optional<CLineValues> line = ReadLine(connection, info, lineKey);
    if (!line)
        throw CRefusal(kSelectAgain, Style::PlainPrompt);
    if (asked.seen != line->seen)
        throw CRefusal(kChangedElsewhere);
    return *line;
}

double Floored(double value)
{
    return std::max(0.0, value);
}

struct CHeaderCorrection
{
    double amount = 0;   // A
    double quantity = 0; // Q or R
    QString state;       // 退货情况
    QString text;        // T
};

// The document header (locked) corrected for the returned amount, so that returns of several
// workstations all count. Sales and goods receipts alike: the due and (a cash line's) paid amount
// fall, neither below 0; returns what that moved, which is what the ledger moves by.
CReturnedMoney CorrectHeader(db::Connection& connection, const CDocumentModeInfo& info,
                             const CLineValues& line, const CHeaderCorrection& c)
{
    const QString where = u" WHERE %1=?"_s.arg(info.keyColumn);
    db::Recordset rs(connection, u"SELECT * FROM %1"_s.arg(info.headerTable) + where,
                     {line.documentKey});
    if (rs.isEOF() || fieldtext::FieldText(rs, u"备注"_s) == u"无效"_s)
        throw CRefusal(kSelectAgain, Style::PlainPrompt);

    // A line on credit was never paid for: what was paid on the document stays, and only the
    // debt shrinks. A cash line's money goes back, never more than was paid.
    const CReturnedMoney money = ReturnedMoney(NumberOf(rs, info.dueColumn),
                                               NumberOf(rs, info.paidColumn), c.amount, line.cash);
    QVariantList values{money.due, money.paid};
    QString sets = u"%1=?, %2=?"_s.arg(info.dueColumn, info.paidColumn);
    if (info.mode == CDocumentMode::Sales) {
        const double profit = Floored(fieldtext::ReadBack(
            NumberOf(rs, u"利润"_s) - (line.price - line.cost) * c.quantity, 2));
        sets += u", 利润=?"_s;
        values << profit;
    }
    sets += u", 退货情况=?, 备注=?"_s;
    values << c.state << RemarkWithReturn(fieldtext::FieldText(rs, u"备注"_s), c.text);
    values << line.documentKey;
    connection.execute(u"UPDATE %1 SET "_s.arg(info.headerTable) + sets + where, values);
    return money;
}

// A sale taken back: the cash paid out, and the receivable cancelled as far as the sale still
// owed it. The balance row keeps its name (初始化) and takes the posting's amount and method; the
// journal row, of the return's kind, shows the new cash balance, or on credit the amount itself.
void PostSaleReturn(const CPostingContext& context, bool cash, const CReturnedMoney& money,
                    const QString& name)
{
    CLedgerPosting posting;
    posting.movement[CLedgerAccount::Cash] = -money.refund;
    posting.movement[CLedgerAccount::Receivables] = -money.openDrop;
    const double amount = cash ? money.refund : money.openDrop;
    const QString method = cash ? u"现金"_s : u"赊帐"_s;
    posting.balanceRow = CLedgerBalanceRowTexts{std::nullopt, method, 0.0, amount};
    CLedgerJournalRow row;
    row.date = context.now;
    row.kind = name;
    row.name = name;
    row.method = method;
    row.income = 0.0;
    row.expense = amount;
    if (cash)
        row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
    else
        row.Account(CLedgerAccount::Receivables) = CLedgerFigure::Of(amount);
    posting.journal = row;
    PostLedger(context, posting);
}

// A goods receipt taken back: the cash refunded comes in; the payable shrinks as far as the
// receipt still owed it. 债务 is held negative (a credit purchase moves it down, a payment up), so
// cancelling it moves it up.
void PostReceiptReturn(const CPostingContext& context, bool cash, const CReturnedMoney& money,
                       const QString& text)
{
    CLedgerPosting posting;
    posting.movement[CLedgerAccount::Cash] = money.refund;
    posting.movement[CLedgerAccount::Payables] = money.openDrop;
    const double amount = cash ? money.refund : money.openDrop;
    const QString method = cash ? u"现金"_s : u"赊帐"_s;
    posting.balanceRow = CLedgerBalanceRowTexts{std::nullopt, method, amount, 0.0};
    if (cash) {
        CLedgerJournalRow row;
        row.date = context.now;
        row.kind = kReturned;
        row.name = u"退货:"_s + text;
        row.method = method;
        row.income = amount;
        row.expense = 0.0;
        row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
        posting.journal = row;
    }
    PostLedger(context, posting);
}

// Where a trade line's goods were kept: the shop (门店, or without a store word the code "000"),
// nowhere (bought and sold at once: the save moved no stock), or a warehouse.
enum class CLineStore { Shop, None, Warehouse };
CLineStore StoreOf(const CLineValues& line)
{
    if (line.store == u"门店"_s)
        return CLineStore::Shop;
    if (line.store == u"现进现卖"_s || line.store == u"现进现出"_s)
        return CLineStore::None;
    if (line.store.isEmpty() && line.warehouse == u"000"_s)
        return CLineStore::Shop;
    return CLineStore::Warehouse;
}

// Goods that went out come back where they went out from, goods that came in leave where they
// came in: the shop's 门店数 or the warehouses' 仓库数 (库存数 follows). Only a warehouse's moves
// count in 入库数/出库数, as the saves counted them. Slip lines moved 仓库数 (a transfer the
// shop as well).
void AddStockBack(CProductPosting& posting, bool wentOut, double quantity, CLineStore store,
                  bool shopTransfer = false)
{
    const double delta = wentOut ? quantity : -quantity;
    if (store == CLineStore::Shop) {
        posting.shopDelta = delta;
    } else {
        posting.warehouseDelta = delta;
        (wentOut ? posting.outDelta : posting.inDelta) = -quantity;
        // A transfer moved the shop the other way as much: 库存数 stays.
        if (shopTransfer)
            posting.shopDelta = -delta;
    }
}

// A goods receipt taken back takes its value back out of the cost price, the stock that stays
// weighed at the cost it had before, and 最后进价 never names a purchase taken back: it becomes the
// price of the last purchase still standing (its line deleted before). With none standing, it is
// the price the product had before those receipts, as 进价记录 keeps it; a line booked before
// those records were kept leaves the cost the receipts leave the stock at, to the cent. The
// product's row is locked.
void AddReceiptPrices(db::Connection& connection, CProductPosting& posting, const CLineValues& line,
                      qint64 lineKey, bool stockMoves)
{
    const std::optional<CProductFigures> figures = ReadProductFigures(connection, posting.code);
    if (!figures)
        return;
    const double stock = figures->shopQty + figures->warehouseQty;
    posting.costPrice = CostPriceWithout(
        figures->costPrice, stockMoves ? stock - line.quantity : stock, line.quantity, line.price);
    const std::optional<double> before = TakeBackPriceBefore(connection, lineKey, posting.code);
    ForgetGonePurchases(connection, posting.code);
    db::Recordset standing(connection,
                           u"SELECT 单价 FROM 进货明细 WHERE 产品编码=? AND 单价>0 "
                           "ORDER BY 序号 DESC"_s,
                           {posting.code});
    if (!standing.isEOF())
        posting.lastPrice = standing.value(0).toDouble();
    else
        posting.lastPrice = before ? *before : fieldtext::ReadBack(*posting.costPrice, 2);
}

// The movement row of a return: the row the line itself wrote taken back (deleted, or shortened
// by the quantity returned). When a stocktake or the year-end has already folded that row into a
// count, the count holds the goods, so a return that moved the stock writes a row of its own for
// what it moved: the product's rows keep adding up to its counts. That row names the line's
// store and no document (a sale and a receipt may share a key, and a later return of the
// document must never take it for a line's own row).
void TakeBackMovementRow(const CPostingContext& context, const CLineValues& line,
                         const QString& rowDirection, std::optional<double> shortenBy,
                         std::optional<double> stockMoved, const QString& reason,
                         const QString& text)
{
    // A receipt's row holds the quantity without its sign (a line of a negative quantity went
    // out); a sale's as the line.
    const CLineMovementRow own{line.documentText, *line.product, rowDirection, line.warehouse,
                               line.sale ? line.quantity : std::fabs(line.quantity)};
    // A line priced below 0 had no row written when it was saved: there is none to stand in for.
    if (TakeBackStockJournalRow(context.Db(), own, shortenBy) || !stockMoved || *stockMoved == 0 ||
        line.price < 0)
        return;
    const double moved = *stockMoved;
    CStockJournalRow row;
    row.productCode = *line.product;
    row.category = line.category;
    row.name = line.name.trimmed();
    row.unit = line.unit.trimmed();
    row.warehouseCode = line.warehouse;
    if (row.warehouseCode.isEmpty())
        row.warehouseCode = context.WarehouseCode(line.store);
    row.warehouseName =
        line.store.isEmpty() ? context.WarehouseName(row.warehouseCode) : line.store;
    row.quantity = std::fabs(moved);
    row.direction = moved >= 0 ? kIn : kOut;
    row.reason = reason;
    row.remark = text;
    row.date = context.now.date().toString(u"yyyy-MM-dd"_s);
    row.price = line.price;
    AppendStockJournalRow(context.Db(), row);
}

// The log row; then the lists show what the return changed (after the commit). A partial return
// corrects only the quantity cell of the line list.
void Finish(const CPostingContext& context, const CDocumentModeInfo& info, const QString& content)
{
    AppendOperationLog(context.Db(), context.now, context.operatorName, info.title, content);
}
void Done(CReturnResult& result, const std::optional<QString>& quantityCell = std::nullopt)
{
    result.done = true;
    result.refreshDocuments = true;
    result.refreshLines = !quantityCell;
    result.quantityCell = quantityCell;
}

QString OptionPath(const CPostingContext& context, CDocumentMode mode)
{
    // An outsourced purchase is returned as a goods receipt is.
    const CDocKind kind = mode == CDocumentMode::Sales ? CDocKind::Sale : CDocKind::Receipt;
    return context.appFolder + DocumentKind(kind).optionFile;
}

CReturnResult ReturnTradeLine(const CPostingContext& context, const CDocumentModeInfo& info,
                              const CReturnRequest& request, const AskFn& ask)
{
    CReturnResult result;
    const bool sale = info.mode == CDocumentMode::Sales;
    db::Connection& connection = context.Db();
    result.report = Guarded([&](CReport& report) {
        if (request.lineKey <= 0) {
            report.Refuse(sale ? kChooseLine : kChooseReceiptLine);
            return;
        }
        const std::optional<CLineValues> asked = ReadLine(connection, info, request.lineKey);
        if (!asked)
            throw CRefusal(kSelectAgain, Style::PlainPrompt);
        const QString text = ReturnText(asked->quantity, asked->unit, asked->name);
        const QString question =
            sale ? u"确实要"_s + text + u"吗？"_s : kReceiptQuestion + text + u"吗？"_s;
        if (!ask(question))
            return;

        const CReturnSwitches switches = ReadReturnSwitches(OptionPath(context, info.mode));
        SaveTransaction(connection, CBooks::Moved, [&] {
            LockReturnRows(connection, info, *asked, request.lineKey, true);
            const CLineValues line = ReadLineAgain(connection, info, request.lineKey, *asked);
            const double amount = fieldtext::ReadBack(line.quantity * line.price, 2);
            connection.execute(u"DELETE FROM %1 WHERE 序号=?"_s.arg(info.lineTable),
                               {request.lineKey});
            const CReturnedMoney money =
                CorrectHeader(connection, info, line, {amount, line.quantity, kReturned, text});
            MarkLinesOfPaidDocument(connection, info, line.documentKey);
            if (sale)
                PostSaleReturn(context, line.cash, money, kReturned);
            else
                PostReceiptReturn(context, line.cash, money, text);
            // A receipt line priced below 0 never took goods into a warehouse; the shop counts
            // whatever the price.
            const CLineStore store = StoreOf(line);
            const bool stockMoves = switches.stock && line.product && store != CLineStore::None &&
                                    (sale || line.price >= 0 || store == CLineStore::Shop);
            std::optional<double> stockMoved;
            if (line.product) {
                CProductPosting posting;
                posting.code = *line.product;
                if (stockMoves)
                    AddStockBack(posting, sale, line.quantity, store);
                if (!sale)
                    AddReceiptPrices(connection, posting, line, request.lineKey, stockMoves);
                if (PostProductFigures(connection, posting) && stockMoves)
                    stockMoved = sale ? line.quantity : -line.quantity;
            }
            // The sale's row went out; the receipt's came in, or went out for a line of negative
            // quantity (a return booked on the receipt itself).
            if (switches.movementRow && line.product)
                TakeBackMovementRow(context, line, sale || line.quantity < 0 ? kOut : kIn,
                                    std::nullopt, stockMoved, kReturned, text);
            Finish(context, info, kReturned);
        });
        Done(result);
    });
    return result;
}

CReturnResult ReturnPartOfSaleLine(const CPostingContext& context, const CDocumentModeInfo& info,
                                   const CReturnRequest& request, const AskFn& ask)
{
    CReturnResult result;
    db::Connection& connection = context.Db();
    result.report = Guarded([&](CReport& report) {
        if (!request.quantity) {
            SaveTransaction(connection, CBooks::Moved,
                            [&] { Finish(context, info, kPartlyReturned); });
            return;
        }
        if (request.lineKey <= 0) {
            report.Refuse(kChooseLine);
            return;
        }
        const std::optional<CLineValues> asked = ReadLine(connection, info, request.lineKey);
        if (!asked)
            throw CRefusal(kSelectAgain, Style::PlainPrompt);
        // Part of a line: more than nothing and no more than the line still holds.
        const QString refusal = TypedNumberRefusal(
            *request.quantity, {u"退货数量"_s, asked->quantity,
                                u"这一行的数量"_s + fieldtext::TrimmedFloatText(asked->quantity)});
        if (!refusal.isEmpty()) {
            report.Refuse(refusal);
            return;
        }
        const double returned = *TypedNumber(*request.quantity);
        const QString text = ReturnText(returned, asked->unit, asked->name);
        if (!ask(u"确实要"_s + text + u"吗？"_s))
            return;

        const CReturnSwitches switches = ReadReturnSwitches(OptionPath(context, info.mode));
        QString left;
        SaveTransaction(connection, CBooks::Moved, [&] {
            LockReturnRows(connection, info, *asked, request.lineKey, true);
            const CLineValues line = ReadLineAgain(connection, info, request.lineKey, *asked);
            const double amount = fieldtext::ReadBack(line.price * returned, 2);
            // The line keeps what is left, and its 金额 is that many at its price.
            connection.execute(u"UPDATE 销货明细 SET 数量=数量-?, 金额=? WHERE 序号=?"_s,
                               {returned,
                                fieldtext::ReadBack((line.quantity - returned) * line.price, 2),
                                request.lineKey});
            const CReturnedMoney money =
                CorrectHeader(connection, info, line, {amount, returned, kPartlyReturned, text});
            MarkLinesOfPaidDocument(connection, info, line.documentKey);
            PostSaleReturn(context, line.cash, money, kPartlyReturned);
            const CLineStore store = StoreOf(line);
            std::optional<double> stockMoved;
            if (switches.stock && line.product && store != CLineStore::None) {
                CProductPosting posting;
                posting.code = *line.product;
                AddStockBack(posting, true, returned, store);
                if (PostProductFigures(connection, posting))
                    stockMoved = returned;
            }
            if (switches.movementRow && line.product)
                TakeBackMovementRow(context, line, kOut, returned, stockMoved, kPartlyReturned,
                                    text);
            Finish(context, info, kPartlyReturned);
            left = fieldtext::TrimmedFloatText(line.quantity - returned);
        });
        Done(result, left);
    });
    return result;
}

CReturnResult RemoveSlipLine(const CPostingContext& context, const CDocumentModeInfo& info,
                             const CReturnRequest& request, const AskFn& ask)
{
    CReturnResult result;
    db::Connection& connection = context.Db();
    result.report = Guarded([&](CReport& report) {
        if (request.lineKey <= 0) {
            report.Refuse(kChooseLine);
            return;
        }
        const std::optional<CLineValues> asked = ReadLine(connection, info, request.lineKey);
        if (!asked)
            throw CRefusal(kSelectAgain, Style::PlainPrompt);
        const QString text = ReturnText(asked->quantity, asked->unit, asked->name);
        if (!ask(u"确实要"_s + text + u"吗？"_s))
            return;

        SaveTransaction(connection, CBooks::Moved, [&] {
            LockReturnRows(connection, info, *asked, request.lineKey, false);
            const CLineValues line = ReadLineAgain(connection, info, request.lineKey, *asked);
            connection.execute(u"DELETE FROM 出入库明细 WHERE 序号=?"_s, {request.lineKey});
            const QString where = u" WHERE 出入库单编码=?"_s;
            db::Recordset header(connection, u"SELECT * FROM 出入库单"_s + where,
                                 {line.documentKey});
            if (header.isEOF() || fieldtext::FieldText(header, u"备注"_s) == u"无效"_s)
                throw CRefusal(kSelectAgain, Style::PlainPrompt);
            connection.execute(u"UPDATE 出入库单 SET 备注=?"_s + where,
                               {RemarkWithReturn(fieldtext::FieldText(header, u"备注"_s), text),
                                line.documentKey});
            QString direction = TextOf(header, u"出入库"_s);
            if (direction.isEmpty())
                direction = line.direction;
            const bool out = direction == kOut;
            // A line kept out of the stock (内部调整 是) never moved it, so its removal moves
            // nothing back; a transfer between shop and warehouse is taken back as its
            // direction. While the edition flag is set, a transfer's line moved the shop as well
            // (as the slip's save did): its removal moves both back.
            const bool moved = line.internal != u"是"_s || IsShopTransfer(line.reason);
            if (line.product && moved && (out || direction == kIn) &&
                ReadStockChangeOption(context.appFolder, out ? CStockSlip::Out : CStockSlip::In,
                                      nullptr)) {
                CProductPosting posting;
                posting.code = *line.product;
                AddStockBack(posting, out, line.quantity, CLineStore::Warehouse,
                             context.simpleEdition && IsShopTransfer(line.reason));
                PostProductFigures(connection, posting);
            }
            Finish(context, info, kReturned);
        });
        Done(result);
    });
    return result;
}

} // namespace

CReturnResult ReturnLine(const CPostingContext& context, const CReturnRequest& request,
                         const AskFn& ask)
{
    const CDocumentModeInfo& info = DocumentModeInfo(request.mode);
    switch (request.mode) {
    case CDocumentMode::Sales:
        return request.partial ? ReturnPartOfSaleLine(context, info, request, ask)
                               : ReturnTradeLine(context, info, request, ask);
    case CDocumentMode::Receipt:
        if (!request.partial)
            return ReturnTradeLine(context, info, request, ask);
        break;
    case CDocumentMode::Outsourced:
        if (!request.partial) {
            CReturnResult result;
            result.report.Refuse(kOutsourced);
            return result;
        }
        break;
    case CDocumentMode::StockSlip:
        if (!request.partial)
            return RemoveSlipLine(context, info, request, ask);
        break;
    case CDocumentMode::PurchaseOrder:
        if (!request.partial) {
            const COrderLineDeletion deletion =
                DeleteOrderLine(context, request.documentKey, request.lineKey);
            CReturnResult result;
            result.done = deletion.deleted;
            result.report = deletion.report;
            result.refreshLines = deletion.deleted;
            result.refreshDocuments = deletion.orderVoided;
            return result;
        }
        break;
    }
    return {};
}

CReturnSwitches ReadReturnSwitches(const QString& path)
{
    CReturnSwitches switches;
    bool present = false;
    const QStringList lines = text::readLines(path, &present);
    if (!present)
        return switches;
    auto on = [&lines](int index) {
        return index < lines.size() && int(fieldtext::LeadingNumber(lines[index])) != 0;
    };
    switches.stock = on(2);
    switches.movementRow = on(3);
    return switches;
}

QString ReturnText(double quantity, const QString& unit, const QString& name)
{
    return u"退"_s + fieldtext::TrimmedFloatText(quantity) + unit + name;
}

QString RemarkWithReturn(const QString& remark, const QString& text)
{
    return text::leftBytes(remark.isEmpty() ? text : remark + u',' + text, 50);
}
