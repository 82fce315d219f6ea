/*
 * Saves a purchase document as the dialog holds it: lines, header, product stock and prices, and
 * the money in the ledger. Save hands a CPurchaseSavePhases to RunSave; its phases check and
 * settle the lines, put the questions to the operator, and write. Settling fills in payment,
 * warehouse and amounts, and the later phases work on those values. The money agreed to in the
 * question is kept and compared with what the posting finds, and a difference stops the save.
 * Split documents only update the split table, and a document without lines has its row voided.
 */
#include "PurchaseSaver.h"

#include "OrderReading.h"

#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/text/GbkText.h"
#include "posting/CashLedger.h"
#include "posting/DocumentMoney.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/PurchasePriceRecords.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

using Style = CReport::Style;

const QString kShop = u"门店"_s;
const QString kCash = u"现金"_s;
const QString kCredit = u"赊帐"_s;
const QString kBoughtAndSold = u"现进现卖"_s;
// Counted in GBK bytes, so 50 holds 25 Chinese characters. A longer remark is refused, whereas a
// longer document number (kDocNoBytes) is reported and cut in writeHeader.
constexpr int kRemarkBytes = 50;
constexpr int kDocNoBytes = 10;

// The unit names and factors of a product as a receipt sees and changes them.
struct CUnits
{
    QVariant unit, midUnit, maxUnit, factor1, factor2;
};

// None means the quantity is posted as typed; Unknown also posts it as typed, but with a notice.
enum class CConversion { None, Middle, Largest, Unknown };

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString textOf(const QVariant& v)
{
    return TrimTrailingBlanks(v.toString());
}

// Teaches the product the line's unit u where it lacks one and says how the line converts.
// *learned receives what changed; *base the product's base unit (or u when it had none).
CConversion learnUnit(CUnits& units, const QString& u, CProductPosting* learned, QString* base)
{
    *base = u;
    if (u.isEmpty())
        return CConversion::None;
    if (!isNull(units.unit) && !textOf(units.unit).isEmpty())
        *base = textOf(units.unit);
    if (isNull(units.unit) || textOf(units.unit).isEmpty()) {
        units.unit = u;
        learned->unit = u;
        return CConversion::None;
    }
    if (u == textOf(units.unit))
        return CConversion::None;
    if (isNull(units.midUnit) || textOf(units.midUnit).isEmpty()) {
        // Read before the assignment below, which would hide it: a NULL middle unit makes this
        // line post unconverted, an empty text makes it convert at once. A later line in the same
        // unit finds it filled and gets Middle either way.
        const bool wasNull = isNull(units.midUnit);
        units.midUnit = u;
        units.factor2 = 1;
        // Both objects are changed: units so that the caller's copy knows the new unit, learned so
        // that the posting carries it to the product.
        learned->midUnit = u;
        learned->factor2 = 1;
        return wasNull ? CConversion::None : CConversion::Middle;
    }
    if (u == textOf(units.midUnit))
        return CConversion::Middle;
    if (isNull(units.maxUnit) || textOf(units.maxUnit).isEmpty()) {
        const bool wasNull = isNull(units.maxUnit);
        units.maxUnit = u;
        units.factor1 = 1;
        learned->maxUnit = u;
        learned->factor1 = 1;
        return wasNull ? CConversion::None : CConversion::Largest;
    }
    if (u == textOf(units.maxUnit))
        return CConversion::Largest;
    return CConversion::Unknown;
}

double factorOf(const QVariant& v)
{
    // A NULL factor reads as 0, which the callers treat as unusable for a conversion.
    return isNull(v) ? 0.0 : v.toDouble();
}

CUnits unitsOf(const CProductFigures& figures)
{
    return {figures.unit, figures.midUnit, figures.maxUnit, figures.factor1, figures.factor2};
}

QString cellTrimmed(const CPurchaseLine& line, int field)
{
    return TrimTrailingBlanks(LineCell(line, field));
}

bool isNumberField(db::FieldType type)
{
    return type == db::FieldType::Integer || type == db::FieldType::SmallInt ||
           type == db::FieldType::Double || type == db::FieldType::Single;
}

} // namespace

// Stops at the first fault. The first pass tests each filled cell against its column's type; the
// second applies the rules of the kind, such as both product codes of a split line being whole
// numbers. writeSplitLines relies on that and dereferences the codes without a test.
CReport CPurchaseSaver::checkLines(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                                   const QVector<db::FieldInfo>& fields)
{
    CReport report;
    for (const CPurchaseLine& line : doc.lines) {
        // k is the field number, so its description sits at k - 1. Field 1 is left out because it
        // is the line's own key, which writeLines reads back after the insert.
        for (int k = 2; k <= fields.size(); ++k) {
            const db::FieldInfo& field = fields[k - 1];
            const QString text = cellTrimmed(line, k);
            if (text.isEmpty())
                continue;
            if (field.type == db::FieldType::Date) {
                if (!fieldtext::IsDateText(text) || !db::parseDateTimeText(text.trimmed())) {
                    report.Refuse(text + u"日期格式不对！"_s, Style::PlainPrompt);
                    return report;
                }
            } else if (isNumberField(field.type)) {
                QString note;
                // "." and "-." pass the character check but are no number the column takes.
                if (!fieldtext::IsNumericText(text, &note) ||
                    !text.contains(QRegularExpression(u"[0-9]"_s))) {
                    if (!note.isEmpty())
                        report.Notice(note, Style::Application);
                    report.Refuse(text + u"数字中有非法字符！"_s, Style::PlainPrompt);
                    return report;
                }
                if (const QString past = fieldtext::FigureRefusal(field.name, text);
                    !past.isEmpty()) {
                    report.Refuse(past, Style::PlainPrompt);
                    return report;
                }
            }
        }
    }
    for (const CPurchaseLine& line : doc.lines) {
        if (kind.kind == CPurchaseKind::Order) {
            // An empty quantity passes, because IsValidNumber accepts empty text, and counts as 0
            // in the amounts.
            if (!IsValidNumber(LineCell(line, kind.quantityField))) {
                report.Refuse(u"数量中有非法数字!"_s);
                return report;
            }
        } else if (kind.Posts()) {
            if (!IsValidNumber(LineCell(line, kind.quantityField)) ||
                !IsValidNumber(LineCell(line, kind.priceField))) {
                report.Refuse(u"数量和单价中有非法数字!"_s);
                return report;
            }
        } else if (!ProductCodeOf(LineCell(line, kind.codeField)) ||
                   !ProductCodeOf(LineCell(line, kind.partCodeField))) {
            report.Refuse(u"产品编码必须是整数！"_s);
            return report;
        }
    }
    return report;
}

// A middle unit converts by 系数2 ÷ 系数1: a product whose 系数1 is not above 0 (as stored, or
// as an earlier line of this document teaches it) cannot take such a line.
CReport CPurchaseSaver::checkUnitFactors(const CPurchaseDocument& doc, const CPurchaseKind& kind)
{
    CReport report;
    QVector<qint64> codes;
    for (const CPurchaseLine& line : doc.lines) {
        const std::optional<qint64> code = ProductCodeOf(LineCell(line, kind.codeField));
        if (code && !codes.contains(*code))
            codes.append(*code);
    }
    // A working copy of the products' units, so that the check can learn units line by line as the
    // posting will, without storing anything.
    QHash<qint64, CUnits> products;
    const QHash<qint64, CProductFigures> figures = ReadProductFigures(m_context.Db(), codes);
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        products.insert(it.key(), unitsOf(it.value()));
    for (const CPurchaseLine& line : doc.lines) {
        const std::optional<qint64> code = ProductCodeOf(LineCell(line, kind.codeField));
        if (!code || !products.contains(*code))
            continue;
        // Taken by reference, so that what one line teaches holds for the next. A product based on
        // 个 with a NULL middle unit and 系数1 takes 箱 on its first line unconverted; a second line
        // in 箱 then counts as Middle with 系数1 read as 0, and the document is refused.
        CUnits& units = products[*code];
        CProductPosting learned;
        QString base;
        const CConversion conversion =
            learnUnit(units, cellTrimmed(line, kind.unitField), &learned, &base);
        if (conversion == CConversion::Middle && factorOf(units.factor1) <= 0) {
            report.Refuse(FactorRefusalText());
            return report;
        }
    }
    return report;
}

// Returns the new line keys in the order of doc.lines; writeDocument pairs them with the lines by
// index.
QVector<qint64> CPurchaseSaver::writeLines(const CPurchaseDocument& doc, const CPurchaseKind& kind)
{
    db::Recordset rs(m_context.Db(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(kind.lineTable));
    const int fields = rs.fieldCount();
    QVector<qint64> keys;
    for (const CPurchaseLine& line : doc.lines) {
        rs.addNew();
        // setValue counts columns from 0, so 1 is field 2, the document's key. A filled cell 2
        // would overwrite it in the loop below.
        rs.setValue(1, doc.docKey.toLongLong());
        for (int k = 2; k <= fields; ++k) {
            const QString text = cellTrimmed(line, k);
            if (text.isEmpty())
                continue;
            fieldtext::CFieldRefusal refusal;
            if (!fieldtext::PutFieldText(rs, rs.fieldInfo(k - 1).name, text, &refusal) &&
                !refusal.IsEmpty())
                throw CRefusal(refusal.messages.join(u"\r\n"_s));
        }
        // An order line not yet received holds 0, as 读供应商 offers only those.
        if (kind.kind == CPurchaseKind::Order && cellTrimmed(line, 10).isEmpty())
            rs.setValue(9, 0);
        rs.update();
        keys.append(rs.value(0).toLongLong());
    }
    return keys;
}

// Updates the stored pair of product and part, or adds it when there is none, rather than adding a
// second row for a known pair. An empty cell leaves an existing row's value as it was.
void CPurchaseSaver::writeSplitLines(const CPurchaseDocument& doc, const CPurchaseKind& kind)
{
    for (const CPurchaseLine& line : doc.lines) {
        const qint64 product = *ProductCodeOf(LineCell(line, kind.codeField));
        const qint64 part = *ProductCodeOf(LineCell(line, kind.partCodeField));
        db::Recordset rs(m_context.Db(),
                         u"select * from 产品拆分表 where 大产品编码=? and 小产品编码=?"_s,
                         {QVariant(product), QVariant(part)});
        if (rs.isEOF())
            rs.addNew();
        for (int k = 2; k <= rs.fieldCount(); ++k) {
            const QString text = cellTrimmed(line, k);
            if (text.isEmpty())
                continue;
            fieldtext::CFieldRefusal refusal;
            if (!fieldtext::PutFieldText(rs, rs.fieldInfo(k - 1).name, text, &refusal) &&
                !refusal.IsEmpty())
                throw CRefusal(refusal.messages.join(u"\r\n"_s));
        }
        rs.update();
    }
}

// Lines without a valid code are left out and a repeated product appears as often as it is used,
// so positions need not match doc.lines.
QVector<qint64> CPurchaseSaver::productCodes(const CPurchaseDocument& doc,
                                             const CPurchaseKind& kind) const
{
    QVector<qint64> codes;
    for (const CPurchaseLine& line : doc.lines) {
        if (const std::optional<qint64> code = ProductCodeOf(LineCell(line, kind.codeField)))
            codes.append(*code);
    }
    return codes;
}

// Posts one line to its product: converts it to the base unit, works out the new cost price,
// writes the stock journal and hands the changes to products. posted stays false when the product
// is not found; writeDocument passes these flags to Money, which then leaves such a line
// uncounted.
CLinePosting CPurchaseSaver::postLine(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                                      const CPurchaseLine& line, const CDocumentLine& typed,
                                      CDocumentProducts& products, CReport& report)
{
    CLinePosting result;
    const QString codeText = LineCell(line, kind.codeField);
    const std::optional<qint64> code = ProductCodeOf(codeText);
    const CProductFigures* figures = code ? products.Find(*code) : nullptr;
    if (!figures) {
        report.Notice(u"产品库中无"_s + codeText + u"产品!"_s, Style::Application);
        return result;
    }
    const QString store = LineCell(line, kind.storeField);
    double price = typed.price;
    double qty = typed.quantity;

    CProductPosting posting;
    posting.code = *code;
    CUnits units = unitsOf(*figures);
    QString base;
    switch (learnUnit(units, cellTrimmed(line, kind.unitField), &posting, &base)) {
    case CConversion::Middle: {
        const double f2 = factorOf(units.factor2);
        const double f1 = factorOf(units.factor1);
        if (f2 > 0) {
            if (f1 <= 0)
                throw CRefusal(FactorRefusalText());
            // With 系数1 = 2 and 系数2 = 24, 3 units at 60 become 36 at 5: the quantity is multiplied
            // by 12 and the price divided by it.
            qty = qty * f2 / f1;
            price = price / (f2 / f1);
        }
        break;
    }
    case CConversion::Largest: {
        const double f2 = factorOf(units.factor2);
        // Without a 系数2 above 0 the line is posted as typed.
        if (f2 > 0) {
            qty = qty * f2;
            price = price / f2;
        }
        break;
    }
    case CConversion::Unknown:
        report.Notice(u"单位输入有问题"_s, Style::PlainPrompt);
        break;
    case CConversion::None:
        break;
    }

    // Uses the stock before this line, warehouse and shop together, with the quantity and price as
    // converted above.
    posting.costPrice = WeightedCostPrice(figures->costPrice, figures->lastPrice,
                                          figures->warehouseQty + figures->shopQty, qty, price);
    double shopDelta = 0;
    double warehouseDelta = 0;
    bool moves = true;
    if (store == kShop)
        shopDelta = qty;
    // A 现进现卖 line leaves the stock quantities alone; a negative price writes no journal row and
    // changes no warehouse quantity.
    if (store == kBoughtAndSold || price < 0)
        moves = false;
    else if (store != kShop)
        warehouseDelta = qty;

    if (moves && doc.autoStockIn) {
        CStockJournalRow row;
        row.productCode = *code;
        row.category = LineCell(line, kind.categoryField);
        row.name = cellTrimmed(line, kind.nameField);
        row.unit = base;
        row.warehouseName = store;
        row.warehouseCode = cellTrimmed(line, kind.warehouseField);
        row.documentKey = doc.docKey;
        // The journal keeps the quantity without its sign and lets direction tell in from out: -4
        // is written as 4 with 出库.
        row.quantity = qty > 0 ? qty : -qty;
        row.reason = qty > 0 ? kind.stockInReason : kind.stockOutReason;
        row.remark = qty > 0 ? cellTrimmed(line, kind.remarkField) : u"退货自动减少"_s;
        row.direction = qty > 0 ? u"入库"_s : u"出库"_s;
        row.date = doc.date;
        row.price = price;
        AppendStockJournalRow(m_context.Db(), row);
        if (store != kShop)
            posting.inDelta = qty;
    }
    // Journal and stock figures are switched separately: doc.autoStockIn governs the row above,
    // doc.addStock the quantities and serial list here.
    if (doc.addStock) {
        posting.shopDelta = shopDelta;
        posting.warehouseDelta = warehouseDelta;
        posting.rewriteStock = true;
        posting.serialList =
            JoinSerialList(figures->serialList, cellTrimmed(line, kind.serialField));
    }
    result.product = *code;
    // Taken before products.Post() below moves the product on, since a receipt records the price
    // it replaced.
    result.priceBefore = figures->lastPrice;
    // A negative price lowers the last price instead of replacing it: 50 with -5 gives 45, and a
    // price of 0 leaves 50.
    posting.lastPrice = price > 0 ? price : figures->lastPrice + price;
    // A later line of the same product starts from what this one left.
    products.Post(posting);

    result.posted = true;
    result.quantity = qty;
    result.price = price;
    return result;
}

QString CPurchaseSaver::DateRefusal(const CPurchaseDocument& doc)
{
    const QString caption =
        doc.dateCaption.isEmpty() ? CPurchaseKind::Of(doc.docType).dateColumn : doc.dateCaption;
    return fieldtext::DateRefusal(caption, doc.date);
}

// The store's name wins over the code in the line: a filled store cell is looked up, and only
// without one does the line's own code count, then the warehouse of the context.
QString CPurchaseSaver::LineWarehouseCode(const CPurchaseKind& kind,
                                          const CPurchaseLine& line) const
{
    const QString store = cellTrimmed(line, kind.storeField);
    if (kind.storeField > 0 && !store.isEmpty())
        return m_context.WarehouseCode(store);
    const QString code = cellTrimmed(line, kind.warehouseField);
    return code.isEmpty() ? m_context.warehouseCode : code;
}

// Fills in what the lines leave open before the operator is asked or anything is written.
// doc.otherExpense is left as typed and the rounded figure goes to doc.storedExpense, so settling
// the same document again (Check, then Save) gives the same result instead of rounding a rounded
// expense.
void CPurchaseSaver::settleLines(CPurchaseDocument& doc, const CPurchaseKind& kind) const
{
    if (kind.kind == CPurchaseKind::Split)
        return;
    for (CPurchaseLine& line : doc.lines) {
        if (kind.Posts()) {
            const QString pay = cellTrimmed(line, kind.payField);
            // A payment that is neither 现金 nor 赊帐, the empty one included, takes the document's
            // setting.
            if (pay != kCash && pay != kCredit)
                SetLineCell(line, kind.payField, doc.credit ? kCredit : kCash);
        }
        SetLineCell(line, kind.warehouseField, LineWarehouseCode(kind, line));
    }
    if (kind.Posts()) {
        const CPurchaseTotals totals = RecalcTotal(doc.lines, kind, doc.otherExpense, doc.round);
        doc.total = totals.total;
        doc.storedExpense = totals.otherExpense;
    } else {
        doc.total = RecalcOrderAmounts(doc.lines, kind);
    }
}

QVector<CDocumentLine> CPurchaseSaver::TypedLines(const CPurchaseDocument& doc,
                                                  const CPurchaseKind& kind,
                                                  const QVector<bool>& counted)
{
    QVector<CDocumentLine> typed;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const CPurchaseLine& line = doc.lines[i];
        CDocumentLine t;
        t.quantity = fieldtext::LeadingNumber(LineCell(line, kind.quantityField));
        t.price = fieldtext::LeadingNumber(LineCell(line, kind.priceField));
        t.amount = LineAmount(line, kind);
        t.payment = LinePaymentOf(LineCell(line, kind.payField));
        // value() yields false beyond the end, so an empty list marks the lines as not counted.
        // writeDocument passes one, since postLine needs only quantity and price.
        t.counted = counted.value(i);
        typed.append(t);
    }
    return typed;
}

CDocumentMoney CPurchaseSaver::Money(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                                     const QVector<bool>& counted)
{
    const QVector<CDocumentLine> lines = TypedLines(doc, kind, counted);
    bool anyCash = false;
    bool anyCredit = false;
    for (const CDocumentLine& line : lines) {
        // Uncounted lines take part here too. With cash lines only, the expense is paid in cash
        // even if doc.credit is set.
        anyCash = anyCash || line.payment == CLinePayment::Cash;
        anyCredit = anyCredit || line.payment == CLinePayment::Credit;
    }
    // 其它支出 is paid as the lines are; when they mix, as the document's box says.
    const bool feesOnCredit = anyCredit && (!anyCash || doc.credit);
    return DocumentMoney(lines, doc.storedExpense,
                         feesOnCredit ? CFeesPaid::OnCredit : CFeesPaid::InCash, doc.advance);
}

// The cash that leaves the till (the advance with it) and what is left on credit (less the
// advance): exactly what the save then books.
QString CPurchaseSaver::MoneyQuestion(const CDocumentMoney& money)
{
    const double cash = money.CashNow();
    // Compared after rounding to two decimals, so that a remainder such as 0.001 does not count as
    // a cash part.
    if (money.anyCredit && fieldtext::ReadBack(cash, 2) != 0)
        return u"确实支出"_s + MoneyText(cash) + u"元现金、赊帐"_s + MoneyText(money.OnCredit()) +
               u"元吗?"_s;
    if (money.anyCredit)
        return u"确实赊帐"_s + MoneyText(money.OnCredit()) + u"元吗?"_s;
    return u"确实支出"_s + MoneyText(cash) + u"元现金吗?"_s;
}

// An advance passes if the document is on credit or at least one line is. The Check phase calls
// this after settleLines, when open payment cells have been filled from doc.credit.
QString CPurchaseSaver::AdvanceRefusal(const CPurchaseDocument& doc)
{
    if (doc.advance == 0 || doc.credit)
        return {};
    const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
    if (!kind.Posts())
        return {};
    for (const CPurchaseLine& line : doc.lines) {
        if (cellTrimmed(line, kind.payField) == kCredit)
            return {};
    }
    return u"预付款只用于赊帐，现金单据的预付款必须为0！"_s;
}

// Updates the row stored under doc.docKey and refuses if it is gone. The supplier and, where
// doc.warehouseCode is empty, the warehouse code come from the first line.
void CPurchaseSaver::writeHeader(CPurchaseDocument& doc, const CPurchaseKind& kind, double due,
                                 double paid, CReport& report)
{
    db::Recordset rs(m_context.Db(),
                     u"SELECT * FROM %1 Where %2=?"_s.arg(kind.headerTable, kind.keyColumn),
                     {QVariant(doc.docKey.toLongLong())});
    if (rs.isEOF())
        throw CRefusal(kind.docType + u'[' + doc.docKey + u"]已被删除！"_s);
    const CPurchaseLine first = doc.lines.value(0);
    auto setText = [&rs](const QString& column, const QString& text) {
        rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), text));
    };
    if (kind.Posts()) {
        rs.setValue(u"应付金额"_s, fieldtext::ReadBack(due, 2));
        rs.setValue(u"已付金额"_s, fieldtext::ReadBack(paid, 2));
        rs.setValue(u"其他支出"_s, doc.storedExpense);
    }
    setText(u"备注"_s, doc.remark);
    setText(u"供应商"_s, LineCell(first, kind.supplierField));
    // A blank date leaves the stored one, which Reserve set to the day of the reservation.
    if (!doc.date.trimmed().isEmpty())
        rs.setValue(kind.dateColumn, doc.date.trimmed());
    if (doc.warehouseCode.isEmpty())
        setText(u"仓库代号"_s, LineCell(first, kind.warehouseField));
    if (!doc.docNo.isEmpty()) {
        if (text::gbkLength(doc.docNo) > kDocNoBytes) {
            report.Notice(doc.docNo + u"单据编号长度不能超过10"_s, Style::PlainPrompt);
            doc.docNo = text::leftBytes(doc.docNo, kDocNoBytes);
        }
        rs.setValue(u"单据编号"_s, doc.docNo);
    }
    rs.update();
}

// Money going out is booked as negative movements: 300 paid and 700 on credit give Cash -300 and
// Payables -700. The journal row carries the cash as a positive expense and is left out when no
// cash moves, while the credit part is posted either way.
void CPurchaseSaver::postMoney(const CPurchaseDocument& doc, const CDocumentMoney& money)
{
    CLedgerPosting posting;
    const double cash = money.CashNow();
    posting.movement[CLedgerAccount::Cash] = -cash;
    // An advance beyond what the lines leave owing is owed back by the supplier: 债务 keeps it.
    posting.movement[CLedgerAccount::Payables] = -money.OnCredit();
    if (cash != 0) {
        CLedgerJournalRow row;
        row.date = m_context.now;
        row.expense = cash;
        row.income = 0;
        row.name = doc.docType + u'[' + doc.docKey + u"]现金支付"_s;
        row.kind = u"进货"_s;
        row.method = u"现金"_s;
        row.remark = doc.docKey;
        row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
        posting.journal = row;
    }
    PostLedger(m_context, posting);
}

// The phases of one purchase save over the document the dialog holds.
class CPurchaseSavePhases : public CSavePhases
{
public:
    // Saver and document are held by reference and must outlive this object. The kind is fixed
    // here, so doc.docType must not change during the save.
    CPurchaseSavePhases(CPurchaseSaver& saver, CPurchaseDocument& doc)
        : m_saver(saver), m_doc(doc), m_kind(CPurchaseKind::Of(doc.docType))
    {
    }

    CBooks Books() const override { return CBooks::Moved; }

    // The order matters: cells must be valid before settleLines computes with them, the advance is
    // judged on the settled payments, and the factor check, which reads the products, comes last.
    void Check(CReport& report) override
    {
        if (m_kind.kind != CPurchaseKind::Split) {
            if (text::gbkLength(m_doc.remark) > kRemarkBytes) {
                report.Refuse(u"备注长度不能大于50！"_s);
                return;
            }
            if (const QString refusal = CPurchaseSaver::DateRefusal(m_doc); !refusal.isEmpty()) {
                report.Refuse(refusal);
                return;
            }
            // A document without lines is not refused: Write voids its row.
            if (m_doc.lines.isEmpty())
                return;
        }
        report.Append(m_saver.checkLines(m_doc, m_kind, lineFields()));
        if (report.Refused())
            return;
        m_saver.settleLines(m_doc, m_kind);
        // The amounts the lines were settled to are figures the books must hold too.
        report.Append(m_saver.checkLines(m_doc, m_kind, lineFields()));
        if (report.Refused() || !m_kind.Posts())
            return;
        if (const QString refusal = CPurchaseSaver::AdvanceRefusal(m_doc); !refusal.isEmpty()) {
            report.Refuse(refusal);
            return;
        }
        for (const CPurchaseLine& line : m_doc.lines) {
            // settleLines has filled the payment cells, so a line that left its payment open is
            // tested too.
            if (cellTrimmed(line, m_kind.payField) == kCredit &&
                cellTrimmed(line, m_kind.supplierField).isEmpty()) {
                report.Refuse(u"赊帐时，供应商不能为空！"_s, Style::PlainPrompt);
                return;
            }
        }
        report.Append(m_saver.checkUnitFactors(m_doc, m_kind));
    }

    bool Ask(const AskFn& ask, CReport& report) override
    {
        if (m_kind.kind == CPurchaseKind::Split)
            return AskLineCuts(lineFields(), m_doc.lines, ask, TrimTrailingBlanks);
        if (m_doc.lines.isEmpty())
            return true;
        // Called before the money question, so this step is already done if the operator then
        // declines.
        StoreDocumentNumber(m_saver.m_context.appFolder, m_kind.docType, m_doc.docNo);
        if (m_kind.Posts() && !askMoney(ask))
            return false;
        if (report.Refused())
            return true;
        return AskLineCuts(lineFields(), m_doc.lines, ask, TrimTrailingBlanks);
    }

    void Write(CReport& notices) override
    {
        if (m_kind.kind == CPurchaseKind::Split) {
            m_saver.writeSplitLines(m_doc, m_kind);
            return;
        }
        if (m_doc.lines.isEmpty()) {
            VoidDocumentRow(db(), m_kind.headerTable, m_kind.keyColumn,
                            m_doc.docKey.trimmed().toLongLong());
            return;
        }
        // m_asked is empty for an order, which asks nothing about money; writeDocument then gets a
        // null pointer.
        m_saver.writeDocument(m_doc, m_kind, m_asked ? &*m_asked : nullptr, notices);
    }

private:
    db::Connection& db() const { return m_saver.m_context.Db(); }
    // The line table's fields, read once for the checks and the questions.
    const QVector<db::FieldInfo>& lineFields()
    {
        if (m_fields.isEmpty())
            m_fields = TableFields(db(), m_kind.lineTable);
        return m_fields;
    }

    // A supplier of a credit line not stored yet is added at once when the operator agrees; then
    // the amount, as the lines found in 产品 and 其它支出 pay it: what the save then writes.
    bool askMoney(const AskFn& ask)
    {
        for (const CPurchaseLine& line : m_doc.lines) {
            if (cellTrimmed(line, m_kind.payField) != kCredit)
                continue;
            const QString supplier = cellTrimmed(line, m_kind.supplierField);
            bool pending = false;
            // A supplier among the document's pending writes counts as known, because those are
            // applied at the end of the same save.
            for (const CPendingLineWrites& w : m_doc.pending)
                pending |= w.partner.table == SupplierColumns().table && w.partnerName == supplier;
            if (pending || PartnerExists(db(), SupplierColumns(), supplier))
                continue;
            if (!ask ||
                !ask(QString(u"供应商库中没有“%1”,是否现在将其加入供应商库？"_s).arg(supplier)))
                return false;
            // A transaction of its own, ahead of the save's writes: the supplier stays added even
            // if the operator then declines the amount or the save is refused later. The next line
            // with the same supplier finds it stored and asks nothing.
            SaveTransaction(db(), CBooks::Untouched,
                            [&] { AddPartnerName(db(), SupplierColumns(), supplier); });
        }
        const QHash<qint64, CProductFigures> products =
            ReadProductFigures(db(), m_saver.productCodes(m_doc, m_kind));
        QVector<bool> counted;
        for (const CPurchaseLine& line : m_doc.lines) {
            const std::optional<qint64> code = ProductCodeOf(LineCell(line, m_kind.codeField));
            // Only lines whose product exists are counted, matching what postLine will post, so
            // that the amount asked is the amount booked.
            counted.append(code && products.contains(*code));
        }
        m_asked = CPurchaseSaver::Money(m_doc, m_kind, counted);
        return ask && ask(CPurchaseSaver::MoneyQuestion(*m_asked));
    }

    CPurchaseSaver& m_saver;
    CPurchaseDocument& m_doc;
    const CPurchaseKind m_kind;
    QVector<db::FieldInfo> m_fields;
    // The money the operator agreed to: the save books exactly that.
    std::optional<CDocumentMoney> m_asked;
};

// The order is fixed: line keys must exist before RecordPriceBefore, the lines must be posted
// before Money can tell which count, and the header needs that money. A refusal here can come
// after rows are written and relies on the save's transaction to undo them.
void CPurchaseSaver::writeDocument(CPurchaseDocument& doc, const CPurchaseKind& kind,
                                   const CDocumentMoney* asked, CReport& notices)
{
    db::Connection& connection = m_context.Db();
    const QVector<qint64> lineKeys = writeLines(doc, kind);
    // An order moves neither stock nor money; the two zeros are not stored, because writeHeader
    // sets the amounts for posting kinds only.
    if (!kind.Posts()) {
        writeHeader(doc, kind, 0, 0, notices);
    } else {
        // One set of products serves the whole document, so that lines repeating a product build
        // on each other's figures.
        CDocumentProducts products(connection, productCodes(doc, kind));
        const QVector<CDocumentLine> typed = TypedLines(doc, kind, {});
        QVector<bool> posted;
        for (int i = 0; i < doc.lines.size(); ++i) {
            const CLinePosting line =
                postLine(doc, kind, doc.lines[i], typed[i], products, notices);
            posted.append(line.posted);
            // A receipt's line may be returned: the price it replaced is kept for that.
            if (line.posted && kind.kind == CPurchaseKind::Receipt)
                RecordPriceBefore(connection, lineKeys[i], line.product, line.priceBefore);
        }
        const CDocumentMoney money = Money(doc, kind, posted);
        // A product removed by another workstation since the question would change the money.
        if (asked && money != *asked)
            throw CRefusal(u"产品库已被其它工作站改变，单据未保存，请重新保存！"_s);
        const CDocumentMoney& booked = asked ? *asked : money;
        writeHeader(doc, kind, booked.Due(), booked.CashNow(), notices);
        postMoney(doc, booked);
    }
    ApplyPendingLineWrites(connection, doc.pending);
    markOrderLines(doc, kind);
}

// doc is changed by the save: settled cells, totals and a shortened document number stay in it for
// the caller.
CPurchaseSaveResult CPurchaseSaver::Save(CPurchaseDocument& doc, const AskFn& ask)
{
    CPurchaseSavePhases phases(*this, doc);
    return RunSave(m_context.Db(), phases, ask);
}

CReport CPurchaseSaver::Check(CPurchaseDocument& doc)
{
    CPurchaseSavePhases phases(*this, doc);
    return CheckSave(phases);
}

// Creates the row a new document will be saved into and returns its key. writeHeader later updates
// that row, so the values set here remain where it writes none: the date when doc.date is blank,
// the warehouse code when doc.warehouseCode is filled.
qint64 CPurchaseSaver::Reserve(const QString& docType, const QString& warehouseCode)
{
    const CPurchaseKind kind = CPurchaseKind::Of(docType);
    CDocumentReservation reservation;
    reservation.table = kind.headerTable;
    reservation.keyColumn = kind.keyColumn;
    const QDate today = m_context.now.date();
    reservation.columns.append({kind.dateColumn, today});
    reservation.columns.append({u"经手人"_s, m_context.operatorName});
    if (kind.Posts())
        reservation.columns.append({u"其他支出"_s, 0.0});
    reservation.columns.append({u"仓库代号"_s, warehouseCode});
    // Order 1 is the daily plan's purchase order.
    if (kind.kind == CPurchaseKind::Order)
        reservation.keptKey = 1;
    return ReserveDocumentRow(m_context.Db(), reservation);
}

CReport CPurchaseSaver::DeleteSplitPair(const QString& productCode, const QString& partCode)
{
    CReport report;
    // Both codes are read before the transaction, so invalid text is refused without touching the
    // table.
    const std::optional<qint64> product = ProductCodeOf(productCode);
    const std::optional<qint64> part = ProductCodeOf(partCode);
    if (!product || !part) {
        report.Refuse(u"产品编码必须是整数！"_s);
        return report;
    }
    return Guarded([&](CReport&) {
        db::Connection& connection = m_context.Db();
        SaveTransaction(connection, CBooks::Untouched, [&] {
            db::Recordset rs(connection,
                             u"select * from 产品拆分表 where 大产品编码=? and 小产品编码=?"_s,
                             {QVariant(*product), QVariant(*part)});
            // A pair that is not stored is no error; nothing is deleted and nothing refused.
            if (!rs.isEOF())
                rs.deleteCurrent();
        });
    });
}

// Only a goods receipt takes order lines over. Once they hold its key instead of 0, 读供应商 no longer
// offers them.
void CPurchaseSaver::markOrderLines(const CPurchaseDocument& doc, const CPurchaseKind& kind)
{
    if (kind.kind == CPurchaseKind::Receipt)
        MarkOrderLinesRead(m_context.Db(), doc.docKey.trimmed().toLongLong(), doc.orderLines);
}
