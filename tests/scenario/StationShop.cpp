/*
 * Sets up the shop in an empty database and builds the documents that stations save into it.
 * OpenStationShop runs once, before any station starts; each station then takes its context from
 * StationContext. The document builders fill in the header only: the caller adds the reserved key,
 * the lines and, for receipts and sales, the total. Dates, names and the warehouse are fixed, so
 * documents differ only in products, quantities, prices, direction and payment.
 */
#include "StationShop.h"

#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "sales/rules/SalesPosting.h"

using namespace Qt::StringLiterals;

namespace {
// The context, the goods lines and the slips all use this one name, so every movement lands in the
// same warehouse.
const QString kStationStore = u"仓库一"_s;
const QString kStationCustomer = u"客户甲"_s;
} // namespace

void OpenStationShop(db::Connection& connection)
{
    CreateShippedTables(connection);
    // A half-upgraded database must not be filled, so any result but Completed ends the setup with
    // an exception.
    if (UpgradeDatabase(connection) != CSchemaUpgrade::Result::Completed)
        throw db::DbError(u"数据库升级没有完成"_s);
    for (int i = 1; i <= kStationProducts; ++i) {
        // Shop stock is 0 and the warehouse holds everything, so warehouse and total stock both
        // start at 1000. The tests expect both to equal 1000 plus stock-in minus stock-out.
        connection.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 仓库代号, 门店数, 仓库数, "
                           "库存数, 入库数, 出库数, 成本价) VALUES ('仓库一家具', ?, '件', '001', "
                           "0, ?, ?, 0, 0, 10)"_s,
                           {u"品%1"_s.arg(i), kStationOpeningStock, kStationOpeningStock});
    }
    connection.execute(u"INSERT INTO 客户 (客户名) VALUES (?)"_s, {kStationCustomer});
    // There is no WHERE, so this must run before anything is posted, while the ledger holds just
    // its balance row. Later it would overwrite journal rows too.
    connection.execute(u"UPDATE 收支明细表 SET 现金=?, 债权=0, 债务=0"_s, {kStationOpeningCash});
}

CPostingContext StationContext(db::Connection& connection, const QString& folder)
{
    CPostingContext context;
    // Only the address is kept; the caller owns the connection and must keep it open as long as
    // the context is used.
    context.connection = &connection;
    context.operatorName = u"张三"_s;
    context.rights = 99;
    // The same day as the documents' dates. The log test relies on it: its rows of 1 April 2012
    // are more than a week old by this clock.
    context.now = QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0));
    context.warehouseCode = u"001"_s;
    context.warehouseName = kStationStore;
    context.warehouseCodes = {u"001"_s};
    context.warehouseNames = {kStationStore};
    context.dataFolder = folder;
    context.appFolder = folder;
    return context;
}

QString StationRemark(int lines)
{
    // Three lines give "n3". The tests read the number back to know how many detail rows the
    // document must have, and take a remark without the "n" as a reserved row.
    return u"n"_s + QString::number(lines);
}

CPurchaseDocument StationReceipt(int lines)
{
    CPurchaseDocument doc;
    doc.docType = u"进货单"_s;
    doc.date = u"2012-05-03"_s;
    doc.credit = false;
    doc.remark = StationRemark(lines);
    return doc;
}

CPurchaseLine StationReceiptLine(const CPostingContext& context, qint64 product, int quantity,
                                 int price)
{
    const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
    // The condition matches no row; the query only tells how many columns the table has, which
    // sets the size of the line.
    db::Recordset rs(context.Db(), u"SELECT * FROM 进货明细 WHERE 1=0"_s);
    CPurchaseLine line = EmptyPurchaseLine(rs.fieldCount());
    SetLineCell(line, kind.codeField, QString::number(product));
    SetLineCell(line, kind.nameField, u"品"_s);
    SetLineCell(line, kind.quantityField, QString::number(quantity));
    SetLineCell(line, kind.unitField, u"件"_s);
    SetLineCell(line, kind.priceField, QString::number(price));
    // Must agree with the quantity and price cells: 3 pieces at 4 yuan give 12.
    SetLineCell(line, kind.amountField, ShortNumber(quantity * price));
    SetLineCell(line, kind.storeField, kStationStore);
    SetLineCell(line, kind.payField, u"现金"_s);
    SetLineCell(line, kind.warehouseField, u"001"_s);
    return line;
}

CSalesDocument StationSale(const CPostingContext& context, bool credit, int lines)
{
    CSalesDocument doc;
    doc.docType = u"销售单"_s;
    doc.date = u"2012-05-03"_s;
    doc.customer = kStationCustomer;
    doc.credit = credit;
    // Cash and credit are always opposite here, and StationSaleLine must be given the same flag so
    // that the payment on the lines agrees with the header.
    doc.cash = !credit;
    doc.reduceStock = true;
    doc.autoStockOut = true;
    doc.warehouseCode = context.warehouseCode;
    doc.remark = StationRemark(lines);
    return doc;
}

CSalesLine StationSaleLine(const CPostingContext& context, qint64 product, int quantity, int price,
                           bool credit)
{
    using namespace salesline;
    db::Recordset rs(context.Db(), u"SELECT * FROM 销货明细 WHERE 1=0"_s);
    // The line has one cell more than the table has columns, and the cells are then filled by the
    // named positions.
    CSalesLine line(rs.fieldCount() + 1);
    line[kCode] = QString::number(product);
    line[kCategory] = u"仓库一家具"_s;
    line[kName] = u"品"_s;
    line[kQuantity] = QString::number(quantity);
    line[kUnit] = u"件"_s;
    line[kPrice] = QString::number(price);
    line[kStore] = kStationStore;
    line[kPayment] = credit ? u"赊帐"_s : u"现金"_s;
    line[kCustomer] = kStationCustomer;
    line[kCost] = u"1"_s;
    line[kWarehouse] = u"001"_s;
    return line;
}

CStockSlip StationSlip(int mode, int lines)
{
    CStockSlip slip;
    slip.mode = mode;
    slip.date = u"2012-5-3"_s;
    slip.handler = u"张三"_s;
    slip.remark = StationRemark(lines);
    return slip;
}

CStockSlipLine StationSlipLine(int mode, qint64 product, int quantity)
{
    // One word serves as both reason and direction. The tests add up stock-in and stock-out by the
    // direction, so it must match the slip's mode.
    const QString direction = mode == CStockSlip::In ? u"入库"_s : u"出库"_s;
    return {{u"日期"_s, u"2012-5-3"_s},
            {u"产品编码"_s, QString::number(product)},
            {u"产品类别"_s, u"仓库一家具"_s},
            {u"产品名称"_s, u"品"_s},
            {u"数量"_s, QString::number(quantity)},
            {u"单位"_s, u"件"_s},
            {u"理由"_s, direction},
            {u"出入库"_s, direction},
            {u"内部调整"_s, u"否"_s},
            {u"仓库名称"_s, kStationStore},
            {u"仓库代号"_s, u"001"_s}};
}

CIncomeExpenseEntry StationLedgerEntry(bool income, int amount)
{
    CIncomeExpenseEntry entry;
    // The amount goes into strIncome for both kinds, and nKind alone tells them apart: an expense
    // of 20 has nKind 1 and strIncome "20".
    entry.nKind = income ? 0 : 1;
    entry.strDate = u"2012-5-3"_s;
    entry.strCategory = income ? u"其它收入"_s : u"日常水电"_s;
    // The tests count the helper's ledger entries by these two names, so a change here must be
    // made there too.
    entry.strName = income ? u"站收"_s : u"站支"_s;
    entry.strIncome = QString::number(amount);
    entry.strIncomeMethod = u"现金"_s;
    entry.strExpenseMethod = u"现金"_s;
    return entry;
}
