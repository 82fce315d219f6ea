/*
 * Builds grid lines from stored orders and from the production plan, and opens the order lines the
 * picker offers. Both readings pass over their rows twice: first to collect the product codes, so
 * that the products are fetched together, then to fill a copy of a blank line for each row that
 * qualifies. A row whose product does not fit gives a notice and is skipped, and the reading goes
 * on. ReadCustomerOrder can also refuse outright, and leaves the link and marks that the sale's
 * save needs.
 */
#include "OrderReads.h"

#include "SalesPosting.h"
#include "platform/db/Recordset.h"
#include "posting/DocumentKinds.h"
#include "posting/FieldText.h"
#include "posting/ProductReads.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

using Style = CReport::Style;

// Positions in 生产明细.
namespace orderline {
// The positions come from the same LineFields entry that the order's save uses for its quantity
// check, so reading and saving agree on the columns.
inline constexpr const CLineFields& kLine = LineFields(CDocKind::ProductionOrder);
constexpr int kDocKey = kLine.keyField;
constexpr int kCode = kLine.codeField;
constexpr int kCategory = kLine.categoryField;
constexpr int kName = kLine.nameField;
constexpr int kUnit = kLine.unitField;
constexpr int kQuantity = kLine.quantityField;
constexpr int kState = kLine.statusField;
constexpr int kRemark = kLine.remarkField;
constexpr int kModel = kLine.specField;
constexpr int kColour = kLine.colorField;
constexpr int kDelivery = kLine.deliveryDateField;
constexpr int kWarehouse = kLine.warehouseField;
constexpr int kDate = kLine.dateField;
constexpr int kCustomer = kLine.customerField;
} // namespace orderline

// A product's columns as texts. ReadCustomerOrder compares name and model and takes the retail
// price and serials; ReadProductionPlan takes category, name, unit, warehouse, model and colour.
struct CProductTexts
{
    QString category, name, model, unit, colour, warehouse, retailPrice, serials;
};

// The products of the codes.
QHash<qint64, CProductTexts> productsOf(db::Connection& connection, const QList<qint64>& codes)
{
    QHash<qint64, CProductTexts> products;
    // A code without a product row gets no entry in the hash, which is how the callers recognise a
    // missing product.
    ReadProductRows(
        connection,
        u"产品编码, 产品类别, 产品名称, 规格型号, 单位, 颜色, 仓库代号, 零售价, 产品编号"_s, codes,
        [&products](const db::Recordset& rs) {
            CProductTexts p;
            p.category = fieldtext::FieldText(rs, u"产品类别"_s);
            p.name = fieldtext::FieldText(rs, u"产品名称"_s);
            p.model = fieldtext::FieldText(rs, u"规格型号"_s);
            p.unit = fieldtext::FieldText(rs, u"单位"_s);
            p.colour = fieldtext::FieldText(rs, u"颜色"_s);
            p.warehouse = fieldtext::FieldText(rs, u"仓库代号"_s);
            p.retailPrice = fieldtext::FieldText(rs, u"零售价"_s);
            p.serials = fieldtext::FieldText(rs, u"产品编号"_s);
            products.insert(rs.value(u"产品编码"_s).toLongLong(), p);
        });
    return products;
}

// The first serial of a list: leading commas skipped, cut before the next comma.
QString firstSerial(const QString& list)
{
    // For ",,A1,A2" the start moves to 2 and the next comma is at 4, which gives "A1". With no
    // further comma the length -1 takes the rest, and a list of commas alone gives an empty text.
    qsizetype from = 0;
    while (from < list.size() && list[from] == u',')
        ++from;
    const qsizetype comma = list.indexOf(u',', from);
    return list.mid(from, comma < 0 ? -1 : comma - from);
}

// The condition 1=0 fetches no rows but still tells the number of columns. One cell is added
// because cell 0 is unused: a table of 20 columns gives 21 empty cells, and position 20 is valid.
CSalesLine emptyLine(db::Connection& connection, const QString& table)
{
    const db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    return CSalesLine(rs.fieldCount() + 1);
}

// The order header the input names; 0 when none.
// The first order whose column (生产单编码 or 单据编号) holds the value; 0 when none.
qint64 findOrder(db::Connection& connection, const QString& column, const QVariant& value)
{
    // A column name cannot be a bound value, so it is put into the text and must be a fixed name
    // from the code; the value searched for is bound. When several orders match, the sort makes
    // the lowest key win.
    const db::Recordset rs(
        connection, u"SELECT 生产单编码 FROM 生产单 WHERE %1=? ORDER BY 生产单编码"_s.arg(column),
        {value});
    return rs.isEOF() ? 0 : rs.value(0).toLongLong();
}

} // namespace

COrderReadResult ReadCustomerOrder(const CPostingContext& context, const COrderReadInput& input)
{
    COrderReadResult result;
    db::Connection& connection = context.Db();
    // Returns a copy of the result as it stands, so a field such as clearSearch has to be set
    // before the call.
    auto refuse = [&result](const QString& text) {
        result.report.Refuse(text, Style::PlainPrompt);
        result.focusSearch = true;
        return result;
    };
    if (input.search.isEmpty())
        return refuse(u"请输入生产单编码"_s);
    // "0AB7" gives n 0 and number "AB7", so just the 单据编号 is searched. "123" gives 123 for both,
    // and "0123" gives n 123 and number "123". A lone "0" leaves an empty number and is refused.
    const int n = int(fieldtext::LeadingNumber(input.search));
    const QString number = input.search.startsWith(u'0') ? input.search.mid(1) : input.search;
    if (n == 0 && number.isEmpty()) {
        result.clearSearch = true;
        return refuse(u"请输入生产单编码或单据编号(单据编号前面请加0)!"_s);
    }
    const QString byNumber = u"单据编号"_s;
    qint64 key = 0;
    if (n == 0) {
        key = findOrder(connection, byNumber, number);
        if (key == 0)
            return refuse(u"生产单中没有这个单据编号！"_s);
    } else {
        // The key comes first: the 单据编号 is tried when no order has n as its key, so for "123"
        // order 123 wins over an order numbered "123".
        key = findOrder(connection, u"生产单编码"_s, n);
        if (key == 0)
            key = findOrder(connection, byNumber, number);
        if (key == 0)
            return refuse(u"生产单中没有这个生产单编码或单据编号！"_s);
    }
    result.orderLink = u"[%1]"_s.arg(key);

    db::Recordset rs(connection, u"SELECT * FROM 生产明细 WHERE 生产单编码=? ORDER BY 序号"_s,
                     {key});
    if (rs.isEOF())
        return refuse(u"生产明细中没有这个生产单编码！"_s);
    QList<qint64> codes;
    for (; !rs.isEOF(); rs.moveNext())
        codes.append(rs.value(u"产品编码"_s).toLongLong());
    const QHash<qint64, CProductTexts> products = productsOf(connection, codes);

    using namespace salesline;
    const QString payment = input.credit ? u"赊帐"_s : u"现金"_s;
    const CSalesLine blank = emptyLine(connection, u"销货明细"_s);
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        auto cell = [&rs](const QString& column) { return fieldtext::FieldText(rs, column); };
        const qint64 code = rs.value(u"产品编码"_s).toLongLong();
        const QString name = cell(u"产品名称"_s);
        const QString model = cell(u"规格"_s);
        const auto product = products.constFind(code);
        // The order line must still match the product in both name and model, since price and
        // serial are taken from the product below. A mismatch skips this line and leaves the
        // others to be read.
        if (product == products.cend() || product->name != name || product->model != model) {
            result.report.Notice(u"订单中的产品已与产品库中的产品不符！\r\n"_s + u"产品编码："_s +
                                     cell(u"产品编码"_s) + u" 产品名称："_s + name +
                                     u" 规格型号："_s + model,
                                 Style::PlainPrompt);
            continue;
        }
        CSalesLine line = blank;
        line[kDocKey] = input.docKey;
        line[kCode] = cell(u"产品编码"_s);
        line[kCategory] = cell(u"产品类别"_s);
        line[kName] = name;
        line[kUnit] = cell(u"单位"_s);
        line[kModel] = model;
        const QString qty = cell(u"数量"_s);
        // An empty quantity becomes "0", so the cell always holds a text to read a number from.
        line[kQuantity] = qty.isEmpty() ? u"0"_s : qty;
        line[kPrice] = product->retailPrice;
        line[kSerials] = firstSerial(product->serials);
        line[kOrderKey] = QString::number(key);
        // The remark starts with the link. Order 57 with fabric "A", requirements "B" and remark
        // "C" gives "[57]A B C"; empty parts still leave their two blanks.
        line[kRemark] = result.orderLink + cell(u"面料"_s) + u' ' + cell(u"技术要求"_s) + u' ' +
                        cell(u"备注"_s);
        const QString warehouse = cell(u"仓库代号"_s);
        line[kWarehouse] = warehouse;
        line[kStore] = context.WarehouseName(warehouse);
        line[kPayment] = payment;
        if (!input.customerText.isEmpty())
            line[kCustomer] = input.customerText;
        else if (input.gridHasLines)
            line[kCustomer] = input.firstCustomer;
        else if (!result.lines.isEmpty())
            line[kCustomer] = result.lines.front()[kCustomer];
        line[kDate] = input.date;
        result.lines.append(line);
        // A mark is added together with its line, so an order line skipped above is not marked
        // done by the save.
        result.marks.append({rs.value(u"序号"_s).toLongLong(), key, code, payment});
    }
    return result;
}

CPlanReadResult ReadProductionPlan(const CPostingContext& context, const CPlanReadInput& input)
{
    CPlanReadResult result;
    db::Connection& connection = context.Db();
    // The plan table has a column per day of the month, named without a leading zero: on the 5th
    // the quantity is read from "5日".
    const QString day = u"%1日"_s.arg(context.now.date().day());
    db::Recordset rs(connection, u"SELECT * FROM 生产计划表 ORDER BY 编码"_s);
    QList<qint64> codes;
    for (; !rs.isEOF(); rs.moveNext())
        codes.append(rs.value(u"产品编码"_s).toLongLong());
    const QHash<qint64, CProductTexts> products = productsOf(connection, codes);

    using namespace orderline;
    const CSalesLine blank = emptyLine(connection, u"生产明细"_s);
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        const QString qty = fieldtext::FieldText(rs, day);
        // The test uses the whole part of the number the text begins with, so an empty cell or a
        // fraction below 1 skips the row, while a row that passes keeps its text unchanged.
        // Testing before the product lookup means that rows with nothing planned today give no
        // notice.
        if (int(fieldtext::LeadingNumber(qty)) <= 0)
            continue;
        const QString codeText = fieldtext::FieldText(rs, u"产品编码"_s);
        const auto product = products.constFind(rs.value(u"产品编码"_s).toLongLong());
        if (product == products.cend()) {
            result.report.Notice(u"产品库中无编码为"_s + codeText + u"的产品！\r\n"_s,
                                 Style::PlainPrompt);
            continue;
        }
        CSalesLine line = blank;
        line[kDocKey] = input.docKey;
        line[kCode] = codeText;
        // Apart from code and quantity, the product's details come from the product table and not
        // from the plan row.
        line[kCategory] = product->category;
        line[kName] = product->name;
        line[kUnit] = product->unit;
        line[kWarehouse] = product->warehouse;
        line[kModel] = product->model;
        line[kColour] = product->colour;
        line[kQuantity] = qty;
        line[kState] = u"未下料"_s;
        line[kRemark] = input.itemRemark;
        line[kDelivery] = input.deliveryDate;
        line[kDate] = input.date;
        line[kCustomer] = input.customer;
        result.lines.append(line);
    }
    return result;
}

db::Recordset OpenCustomerOrderLines(db::Connection& connection, const QString& customer, int mode)
{
    const QString name = customer.trimmed();
    // Both modes share this ending. Its date mark comes after the name condition, so the name must
    // be bound first and the date second.
    const QString tail =
        u" AND 完成情况<>'已发货' AND 完成情况<>'已取消' AND 日期>=? ORDER BY 序号"_s;
    if (mode == 0)
        return db::Recordset(connection, u"SELECT * FROM 生产明细 WHERE 客户=?"_s + tail,
                             {name, kOrderPickFrom});
    // Any mode other than 0 searches for names containing the text. Each part brings its own
    // values, so the parts must be joined in the order of their marks.
    const db::BoundStatement statement = db::BoundStatement(u"SELECT * FROM 生产明细 WHERE "_s) +
                                         textrules::LikeContaining(u"客户"_s, name) +
                                         db::BoundStatement(tail, {kOrderPickFrom});
    return db::Recordset(connection, statement.sql, statement.values);
}

QString NoOpenOrderLinesText(const QString& customer)
{
    return customer.trimmed() + u"无可销售产品！"_s;
}
