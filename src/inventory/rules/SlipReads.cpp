/*
 * Reads a production order or a purchase receipt from the database and turns its rows into stock
 * slip lines. Both readers return a CSlipRead that gathers the lines, the messages and the hints
 * for the search box, and a database error ends up in its report instead of being thrown on. For
 * orders, ReadProductionOrder finds the orders and COrderReader walks their rows, also collecting
 * status changes for the order lines; these are only recorded here, not written to the database. A
 * stock-out from a material warehouse replaces a product by the materials of its bill.
 */
#include "SlipReads.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/ProductReads.h"
#include "posting/TextRules.h"
#include "production/bom/BomFiles.h"
#include "production/bom/CostCalculation.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using Style = CReport::Style;

namespace {

constexpr int kLabelBytes = 30;
constexpr int kReasonChoices = 49;

QString cellText(const db::Recordset& rs, const QString& field)
{
    return fieldtext::FieldText(rs, field);
}

// Cuts U+0020 only, where trimmed() would take tabs and other white space too. A text of blanks
// alone comes back empty, because from stops at to.
QString blanksCut(const QString& value)
{
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && value.at(from) == u' ')
        ++from;
    while (to > from && value.at(to - 1) == u' ')
        --to;
    return value.mid(from, to - from);
}

// The whole number a text begins with; 0 when it begins with no digit.
qint64 leadingWholeNumber(const QString& value)
{
    // Eighteen digits always fit a qint64, so the conversion cannot overflow. isDigit() also
    // accepts digits of other scripts, which the comparison with '9' keeps out. "12a" gives 12.
    qsizetype digits = 0;
    while (digits < value.size() && digits < 18 && value.at(digits).isDigit() &&
           value.at(digits) <= u'9')
        ++digits;
    return value.left(digits).toLongLong();
}

// Appends one order after another to the same CSlipRead. It holds references only, so the context,
// the input and the result must outlive it.
class COrderReader
{
public:
    COrderReader(const CPostingContext& context, const CSlipReadInput& input, CSlipRead& read)
        : m_context(context), m_input(input), m_read(read)
    {
    }

    void Read(qint64 orderKey, const QString& customer);

private:
    db::Connection& db() const { return m_context.Db(); }
    QString stateBefore(qint64 lineKey, const QString& stored) const;
    void readBill(const QString& productName, const QString& code, double orderQty,
                  const QString& reference, const QString& remark, int productLine);

    const CPostingContext& m_context;
    const CSlipReadInput& m_input;
    CSlipRead& m_read;
};

// Finds the state a line has by now, which may be newer than the table's. The input's pending
// changes come first, then those of this read, each searched from the newest back, and the stored
// state comes last. Changes with an empty state carry only a date and are passed over. With 未下料
// stored and 已下料 pending, the answer is 已下料.
QString COrderReader::stateBefore(qint64 lineKey, const QString& stored) const
{
    for (qsizetype i = m_input.pending.size() - 1; i >= 0; --i) {
        if (m_input.pending[i].lineKey == lineKey && !m_input.pending[i].state.isEmpty())
            return m_input.pending[i].state;
    }
    for (qsizetype i = m_read.orderChanges.size() - 1; i >= 0; --i) {
        if (m_read.orderChanges[i].lineKey == lineKey && !m_read.orderChanges[i].state.isEmpty())
            return m_read.orderChanges[i].state;
    }
    return stored;
}

void COrderReader::Read(qint64 orderKey, const QString& customer)
{
    db::Recordset lines(db(), u"SELECT * FROM 生产明细 WHERE 生产单编码=? ORDER BY 序号"_s,
                        {orderKey});
    // Ends this order only; further orders with the same document number are still read.
    if (lines.isEOF()) {
        m_read.report.Notice(u"生产明细中没有这个生产单编码！"_s, Style::PlainPrompt);
        m_read.focusSearch = true;
        return;
    }
    const bool stockIn = m_input.mode != CStockSlip::Out;
    const QString warehouse = m_context.warehouseName;
    const QString internal = m_input.stockChange ? u"否"_s : u"是"_s;
    const QString remark = u"[%1]"_s.arg(orderKey);
    int choice = 1;
    for (; !lines.isEOF(); lines.moveNext()) {
        const QString code = cellText(lines, u"产品编码"_s);
        const QString name = cellText(lines, u"产品名称"_s);
        const QString model = cellText(lines, u"规格"_s);
        const std::optional<qint64> productCode =
            code.isEmpty() ? std::nullopt : std::optional(code.toLongLong());
        // Code, name and model must all agree with 产品. An empty code is looked up as -1, so the
        // line is not matched by name and model alone.
        db::Recordset product(
            db(), u"SELECT * FROM 产品 WHERE 产品编码=? AND 产品名称=? AND 规格型号=?"_s,
            {productCode.value_or(-1), name, model});
        if (product.isEOF()) {
            m_read.report.Notice(u"订单中的产品已与产品库中的产品不符！\r\n"_s + u"产品编码："_s +
                                     code + u" 产品名称："_s + name + u" 规格型号："_s + model,
                                 Style::PlainPrompt);
            // A line that does not match adds no slip line and no status change, and the rest of
            // the order goes on.
            continue;
        }
        const QString productName = textrules::TrimmedRight(cellText(product, u"产品名称"_s));
        const QString label = SlipLabel(productName, model);
        const QString reference = label + u'[' + code + u']';
        const QString warehouseCode = cellText(lines, u"仓库代号"_s);
        CStockSlipLine cells{{u"出入库单编码"_s, m_input.slipKey},
                             {u"日期"_s, m_input.date},
                             {u"产品编码"_s, code},
                             {u"产品类别"_s, cellText(lines, u"产品类别"_s)},
                             {u"仓库代号"_s, warehouseCode},
                             {u"仓库名称"_s, m_context.WarehouseName(warehouseCode)},
                             {u"产品名称"_s, label},
                             {u"单位"_s, cellText(lines, u"单位"_s)},
                             {u"数量"_s, cellText(lines, u"数量"_s)},
                             {u"内部调整"_s, internal},
                             {u"备注"_s, remark}};
        const qint64 lineKey = lines.value(u"序号"_s).toLongLong();
        COrderLineChange change;
        change.lineKey = lineKey;
        // Taken through stateBefore so that a slip not saved yet moves the line on from its latest
        // state instead of repeating a step.
        const QString state = stateBefore(lineKey, cellText(lines, u"完成情况"_s));
        if (stockIn) {
            // What the workshop made comes in at what making it costs: the cost price of its
            // bill; a product without a bill at its last purchase price.
            const std::optional<double> made =
                bom::UnitCostPrice(db(), m_context.dataFolder, bom::KeyText(productName, code));
            cells[u"单价"_s] =
                made ? fieldtext::DecimalText(*made) : cellText(product, u"最后进价"_s);
            if (!customer.isEmpty()) {
                cells[u"理由"_s] = customer;
                // The customer stands in 产品编号, and the stock-in date is noted for the order line,
                // only in a 成品库 warehouse and only when the order has a customer.
                if (warehouse.contains(u"成品库"_s)) {
                    cells[u"产品编号"_s] = customer;
                    change.stockInDate = m_input.date;
                }
            } else {
                cells[u"理由"_s] = u"生产入库"_s;
            }
            cells[u"出入库"_s] = u"入库"_s;
            // Stock-in completes a line from either earlier state; with any other state the line's
            // state is left alone.
            if (state == u"未下料"_s || state == u"已下料"_s)
                change.state = u"已完成"_s;
        } else {
            cells[u"单价"_s] = cellText(product, u"成本价"_s);
            // The default reason names the product the goods are issued for. A 成品库 warehouse
            // overrides it with the customer, or with 生产出库 when there is none.
            cells[u"理由"_s] = reference;
            if (warehouse.contains(u"成品库"_s)) {
                if (!customer.isEmpty()) {
                    cells[u"理由"_s] = customer;
                    cells[u"产品编号"_s] = customer;
                } else {
                    cells[u"理由"_s] = u"生产出库"_s;
                }
            }
            // Slots are filled from 1 up to kReasonChoices and slot 0 is left alone. Products
            // beyond the last slot still get their line, just no entry among the choices.
            if (choice <= kReasonChoices)
                m_read.reasonChoices[choice++] = reference;
            cells[u"出入库"_s] = u"出库"_s;
            // Stock-out moves a line one step: 未下料 becomes 已下料, and 已完成 becomes 已发货 with the
            // delivery date. A line in 已下料 stays there.
            if (state == u"未下料"_s) {
                change.state = u"已下料"_s;
            } else if (state == u"已完成"_s) {
                change.state = u"已发货"_s;
                change.deliveredDate = m_input.date;
            }
        }
        // Appended before the bill is read, because readBill overwrites this entry by its index.
        // With four lines in the list, that index is 3.
        m_read.lines.append(cells);
        if (!stockIn && warehouse.contains(u"材料"_s)) {
            readBill(productName, code, lines.value(u"数量"_s).toDouble(), reference, remark,
                     int(m_read.lines.size()) - 1);
        }
        // A stock-in date without a new state is still worth keeping, so either one is enough.
        if (!change.state.isEmpty() || !change.stockInDate.isEmpty())
            m_read.orderChanges.append(change);
    }
}

// Puts the materials of a product's bill in the place of the product's own line. When the bill
// cannot be read, or none of its materials is found, the product line stays as it was.
void COrderReader::readBill(const QString& productName, const QString& code, double orderQty,
                            const QString& reference, const QString& remark, int productLine)
{
    QString bill;
    if (!bom::ReadBill(m_context.dataFolder, bom::KeyText(productName, code), &bill))
        return;
    const QStringList fileLines = bom::Lines(bill);
    bool replaced = false;
    // Starts at 1 because the bill's first line is not read as a material.
    for (qsizetype i = 1; i < fileLines.size(); ++i) {
        const QString line = blanksCut(fileLines[i]);
        if (line.isEmpty())
            continue;
        const bom::CMaterial material = bom::ParseMaterial(line);
        // A code that is no number names no product.
        if (!material.valid || !bom::IsProductCode(material.code))
            continue;
        // The material must also lie in the category path of the input; one outside it is left out
        // without a message.
        const db::BoundStatement statement =
            u"SELECT * FROM 产品 WHERE "_s +
            textrules::LikePrefix(u"产品类别"_s, m_input.categoryPath) +
            db::BoundStatement(u" AND 产品编码=?"_s, {material.code.toLongLong()});
        db::Recordset found(db(), statement.sql, statement.values);
        if (found.isEOF())
            continue;
        const QString warehouseCode = cellText(found, u"仓库代号"_s);
        // The quantity is the ordered number times the bill's quantity per product, to two
        // decimals: 5 ordered at 1.5 each give "7.50". Unit, category and warehouse come from 产品,
        // while the name comes from the bill.
        const CStockSlipLine cells{
            {u"出入库单编码"_s, m_input.slipKey},
            {u"日期"_s, m_input.date},
            {u"产品编码"_s, material.code},
            {u"产品类别"_s, cellText(found, u"产品类别"_s)},
            {u"仓库代号"_s, warehouseCode},
            {u"单位"_s, cellText(found, u"单位"_s)},
            {u"仓库名称"_s, m_context.WarehouseName(warehouseCode)},
            {u"产品名称"_s, material.name},
            {u"数量"_s, QString::asprintf("%.2f", orderQty * material.quantity)},
            {u"理由"_s, reference},
            {u"出入库"_s, u"出库"_s},
            {u"内部调整"_s, m_input.stockChange ? u"否"_s : u"是"_s},
            {u"备注"_s, remark}};
        // The first material found takes over the product's entry and the others go to the end.
        // With productLine 3 as the last entry, three materials land at 3, 4 and 5.
        if (!replaced) {
            m_read.lines[productLine] = cells;
            replaced = true;
        } else {
            m_read.lines.append(cells);
        }
    }
}

} // namespace

// Unlike SlipProductName, this keeps the brackets when the model is empty and cuts the whole label
// to kLabelBytes, so a long model can lose its closing bracket.
QString SlipLabel(const QString& name, const QString& model)
{
    return text::leftBytes(
        textrules::TrimmedRight(name) + u'(' + textrules::TrimmedRight(model) + u')', kLabelBytes);
}

CSlipRead ReadProductionOrder(const CPostingContext& context, const CSlipReadInput& input)
{
    CSlipRead read;
    const QString search = input.searchText;
    if (search.isEmpty()) {
        read.report.Notice(u"请输入生产单编码"_s, Style::PlainPrompt);
        read.focusSearch = true;
        return read;
    }
    // A leading 0 asks for a document number: "0123" looks up 单据编号 "123" only. "123" is tried as
    // 生产单编码 first and as 单据编号 after that.
    const qint64 n = leadingWholeNumber(search);
    const bool byNumber = search.startsWith(u'0');
    const QString s = byNumber ? search.mid(1) : search;
    // True for a lone "0", which announces a document number and gives none.
    if (n == 0 && s.isEmpty()) {
        read.report.Notice(u"请输入生产单编码或单据编号"_s, Style::PlainPrompt);
        read.clearSearch = true;
        read.focusSearch = true;
        return read;
    }
    try {
        db::Connection& connection = context.Db();
        const QString byDocNo = u"SELECT * FROM 生产单 WHERE 单据编号=? ORDER BY 生产单编码"_s;
        const QVariantList docNo{byNumber ? s : QString::number(n)};
        db::Recordset order;
        if (!byNumber && IsKeyValue(double(n)))
            order.open(connection, u"SELECT * FROM 生产单 WHERE 生产单编码=?"_s, {n});
        // Reached with order unopened when the key lookup was skipped, so isOpen() is asked before
        // isEOF().
        if (!order.isOpen() || order.isEOF())
            order.open(connection, byDocNo, docNo);
        if (order.isEOF()) {
            read.report.Notice(byNumber ? u"生产单中没有这个单据编号！"_s
                                        : u"生产单中没有这个生产单编码或单据编号"_s,
                               Style::PlainPrompt);
            read.focusSearch = true;
            return read;
        }
        COrderReader reader(context, input, read);
        // Several orders can share a document number; their lines all go into the same result, by
        // ascending 生产单编码.
        for (; !order.isEOF(); order.moveNext())
            reader.Read(order.value(u"生产单编码"_s).toLongLong(), cellText(order, u"客户"_s));
    } catch (const db::DbError& error) {
        // Lines gathered before the failure are still in read beside the refusal.
        read.report.Refuse(error.description(), Style::PlainPrompt);
    }
    return read;
}

CSlipRead ReadPurchaseReceipt(const CPostingContext& context, const CSlipReadInput& input)
{
    CSlipRead read;
    // A receipt applies only to stock-in at a 材料 warehouse. Elsewhere the result is empty and
    // carries no message, as it is for an empty search text.
    if (input.mode == CStockSlip::Out || !context.warehouseName.contains(u"材料"_s))
        return read;
    const QString search = input.searchText;
    if (search.isEmpty())
        return read;
    // The second test demands at least one digit, so signs or points alone are turned away
    // whatever IsNumericText makes of them.
    if (!fieldtext::IsNumericText(search) || !search.contains(QRegularExpression(u"\\d"_s))) {
        read.report.Notice(u"请输入进货单编码!"_s, Style::PlainPrompt);
        return read;
    }
    try {
        const double receipt = fieldtext::LeadingNumber(search);
        db::Recordset lines;
        if (IsKeyValue(receipt))
            lines.open(context.Db(), u"SELECT * FROM 进货明细 WHERE 进货单编码=? ORDER BY 序号"_s,
                       {qint64(receipt)});
        // A number that is no key value leaves lines unopened and gets the same message as a
        // receipt without rows.
        if (!lines.isOpen() || lines.isEOF()) {
            read.report.Notice(u"进货明细中没有这个进货单编码！"_s, Style::PlainPrompt);
            read.focusSearch = true;
            return read;
        }
        // Set only once rows were found, so a failed search does not ask for the slip's present
        // lines to be replaced.
        read.replaceLines = true;
        for (; !lines.isEOF(); lines.moveNext()) {
            const QString warehouseCode = cellText(lines, u"仓库代号"_s);
            // The name is taken from the receipt's 产品 column as it stands, without SlipLabel. 内部调整
            // is 否 whatever input.stockChange says, unlike on order lines.
            read.lines.append(CStockSlipLine{{u"产品编码"_s, cellText(lines, u"产品编码"_s)},
                                             {u"产品类别"_s, cellText(lines, u"产品类别"_s)},
                                             {u"仓库代号"_s, warehouseCode},
                                             {u"单位"_s, cellText(lines, u"单位"_s)},
                                             {u"数量"_s, cellText(lines, u"数量"_s)},
                                             {u"单价"_s, cellText(lines, u"单价"_s)},
                                             {u"产品名称"_s, cellText(lines, u"产品"_s)},
                                             {u"仓库名称"_s, context.WarehouseName(warehouseCode)},
                                             {u"理由"_s, u"进货入库"_s},
                                             {u"出入库"_s, u"入库"_s},
                                             {u"内部调整"_s, u"否"_s},
                                             {u"日期"_s, input.date}});
        }
    } catch (const db::DbError& error) {
        read.report.Refuse(error.description(), Style::PlainPrompt);
    }
    return read;
}
