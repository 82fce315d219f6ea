/*
 * Finds purchase-order lines for a goods receipt, either through a typed order key or document
 * number or through a supplier name, and turns them into receipt lines. The readers return a
 * COrderReading that carries either lines or a refusal to show. ReceiptLineFromOrder maps a line
 * onto the fields of a purchase kind. MarkOrderLinesRead then stores the receipt key on the order
 * lines, after which the supplier search no longer finds them.
 */
#include "OrderReading.h"

#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/ProductReads.h"

using namespace Qt::StringLiterals;

namespace {

using Style = CReport::Style;

// The whole number a text begins with, as atoi reads it.
qint64 leadingWhole(const QString& text)
{
    // Skips blanks, takes one optional sign and reads digits up to the first other character: "
    // 12a" gives 12 and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // The bound stops reading once the value has 13 digits, so long input is cut short and cannot
    // overflow the 64-bit integer.
    for (; i < text.size() && text[i].isDigit() && value < 1'000'000'000'000LL; ++i)
        value = value * 10 + text[i].digitValue();
    return negative ? -value : value;
}

COrderLine orderLineOf(const db::Recordset& rs)
{
    COrderLine line;
    line.key = rs.value(u"序号"_s).toLongLong();
    line.productCode = fieldtext::FieldText(rs, u"产品编码"_s);
    line.category = fieldtext::FieldText(rs, u"产品类别"_s);
    line.name = fieldtext::FieldText(rs, u"产品名称"_s);
    line.unit = fieldtext::FieldText(rs, u"单位"_s);
    line.supplier = fieldtext::FieldText(rs, u"供应商"_s);
    line.quantity = fieldtext::FieldText(rs, u"拟购数"_s);
    // An empty quantity becomes "0", so the receipt cell made from it holds a number.
    if (line.quantity.isEmpty())
        line.quantity = u"0"_s;
    line.price = fieldtext::FieldText(rs, u"单价"_s);
    line.warehouseCode = fieldtext::FieldText(rs, u"仓库代号"_s);
    return line;
}

} // namespace

COrderInput ParseOrderInput(const QString& text)
{
    COrderInput input;
    input.key = leadingWhole(text);
    // A leading zero marks the input as a document number and is not part of it: "0123" looks for
    // document "123". Without the zero, "123" can be either a key or a document number.
    input.docNoOnly = text.startsWith(u'0');
    input.docNo = input.docNoOnly ? text.mid(1) : text;
    return input;
}

COrderReading ReadPurchaseOrder(db::Connection& connection, const QString& search)
{
    COrderReading reading;
    if (search.isEmpty()) {
        reading.report.Refuse(u"请输入采购单编码"_s, Style::PlainPrompt);
        return reading;
    }
    const COrderInput input = ParseOrderInput(search);
    if (input.Empty()) {
        reading.report.Refuse(u"请输入采购单编码或单据编号"_s, Style::PlainPrompt);
        reading.clearSearch = true;
        return reading;
    }
    const QString byDocNo = u"SELECT * FROM 采购单 Where 单据编号=?"_s;
    db::Recordset order;
    // This path has its own refusal text. When it finds an order, the recordset is open and not at
    // its end, so both searches below are passed over.
    if (input.docNoOnly) {
        order.open(connection, byDocNo, {input.docNo});
        if (order.isEOF()) {
            reading.report.Refuse(u"采购单中没有这个单据编号！"_s, Style::PlainPrompt);
            return reading;
        }
    }
    if (!input.docNoOnly && IsKeyValue(double(input.key)))
        order.open(connection, u"SELECT * FROM 采购单 Where 采购单编码=?"_s, {input.key});
    // Falls back to the document number when the key was not usable or matched no order. "57" is
    // tried as key 57 first and then as document "57".
    if (!order.isOpen() || order.isEOF())
        order.open(connection, byDocNo, {input.docNo});
    if (order.isEOF()) {
        reading.report.Refuse(u"采购单中没有这个采购单编码或单据号！"_s, Style::PlainPrompt);
        return reading;
    }
    // The key comes from the row found, as the input may have been a document number, and it must
    // be read before the recordset is closed.
    const qint64 key = order.value(u"采购单编码"_s).toLongLong();
    order.close();
    db::Recordset rs(connection, u"SELECT * FROM 采购明细 Where 采购单编码=?"_s, {key});
    if (rs.isEOF()) {
        reading.report.Refuse(u"采购明细中没有这个采购单编码！"_s, Style::PlainPrompt);
        return reading;
    }
    for (; !rs.isEOF(); rs.moveNext())
        reading.lines.append(orderLineOf(rs));
    return reading;
}

COrderReading ReadSupplierOrderLines(db::Connection& connection, const QString& supplier,
                                     const QSet<qint64>& inDocument)
{
    COrderReading reading;
    if (supplier.isEmpty()) {
        reading.report.Refuse(u"请输入供应商名称"_s, Style::PlainPrompt);
        return reading;
    }
    // Zero in 进货单编码 selects lines that no receipt has claimed yet; MarkOrderLinesRead replaces it
    // with the receipt's key.
    db::Recordset rs(connection, u"SELECT * FROM 采购明细 Where 供应商=? AND 进货单编码=0"_s,
                     {supplier});
    for (; !rs.isEOF(); rs.moveNext()) {
        // Lines whose 序号 the caller passes in inDocument are left out, so a second search for the
        // same supplier does not add them twice.
        if (!inDocument.contains(rs.value(u"序号"_s).toLongLong()))
            reading.lines.append(orderLineOf(rs));
    }
    // The refusal covers both cases: the supplier has no open lines, or they were all left out
    // above.
    if (reading.lines.isEmpty())
        reading.report.Refuse(u"采购明细中没有“"_s + supplier + u"”的可读数据！"_s,
                              Style::PlainPrompt);
    return reading;
}

double OrderLineValue(const COrderLine& line)
{
    // Both figures are stored as texts, so their leading numbers are multiplied.
    return fieldtext::LeadingNumber(line.price) * fieldtext::LeadingNumber(line.quantity);
}

CPurchaseLine ReceiptLineFromOrder(const CPurchaseKind& kind, int fields, const COrderLine& line,
                                   const COrderLineFrame& frame, bool withPrice)
{
    CPurchaseLine cells = EmptyPurchaseLine(fields);
    SetLineCell(cells, kind.codeField, line.productCode);
    SetLineCell(cells, kind.categoryField, line.category);
    SetLineCell(cells, kind.nameField, line.name);
    SetLineCell(cells, kind.unitField, line.unit);
    SetLineCell(cells, kind.supplierField, line.supplier);
    SetLineCell(cells, kind.quantityField, line.quantity);
    // Without the price the cell holds "0" and the amount cell keeps what EmptyPurchaseLine gave
    // it. With it, price 2.5 and quantity 3 give the amount "7.50".
    SetLineCell(cells, kind.priceField, withPrice ? line.price : u"0"_s);
    if (withPrice)
        SetLineCell(cells, kind.amountField, QString::asprintf("%.2f", OrderLineValue(line)));
    SetLineCell(cells, kind.warehouseField, line.warehouseCode);
    SetLineCell(cells, kind.storeField, frame.warehouseName);
    SetLineCell(cells, kind.serialField, frame.docNo);
    SetLineCell(cells, kind.payField, frame.credit ? u"赊帐"_s : u"现金"_s);
    SetLineCell(cells, kind.dateField, frame.date);
    return cells;
}

void MarkOrderLinesRead(db::Connection& connection, qint64 receiptKey,
                        const QVector<qint64>& orderLines)
{
    for (qint64 line : orderLines) {
        // Keys of 0 or below are skipped, as they do not come from a stored order line. An empty
        // list runs no statement.
        if (line > 0)
            connection.execute(u"UPDATE 采购明细 SET 进货单编码=? WHERE 序号=?"_s,
                               {receiptKey, line});
    }
}
