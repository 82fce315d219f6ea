#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace db {
class Connection;
}

// The stock figures a document moves on a product: 门店数 (the shop, warehouse code "000"),
// 仓库数 (every warehouse), 库存数 (always their sum), the counters 入库数/出库数, the cost
// price, the last purchase price, the unit names and factors a receipt teaches a product, and the
// serial list 产品编号. Receipts, sales, stock slips and returns all post through here, inside
// their own save's transaction.

// A product row as a posting reads it, locked against other workstations until the caller's
// transaction ends (so a cost price computed from it is never computed from stale stock).
struct CProductFigures
{
    qint64 code = 0;
    QString category;
    QString name;
    QString model;
    // Unit names and factors as stored: an invalid QVariant is NULL (a receipt tells NULL and a
    // blank name apart).
    QVariant unit;
    QVariant midUnit;
    QVariant maxUnit;
    QVariant factor1;
    QVariant factor2;
    double costPrice = 0; // NULL reads 0
    double lastPrice = 0;
    double shopQty = 0;
    double warehouseQty = 0;
    double stockQty = 0;
    QString serialList;
    QString warehouseCode;
};

// Reads a product without locking it (checks before the transaction).
std::optional<CProductFigures> ReadProductFigures(db::Connection& connection, qint64 code);
// Reads the products of a document at once, by code (codes no product has are left out).
QHash<qint64, CProductFigures> ReadProductFigures(db::Connection& connection,
                                                  const QVector<qint64>& codes);
// Inside a transaction: locks the product's row, then reads it. None when no product has the code.
std::optional<CProductFigures> LockProductFigures(db::Connection& connection, qint64 code);
// The same for the products of a document at once, by code (codes no product has are left out).
QHash<qint64, CProductFigures> LockProductFigures(db::Connection& connection,
                                                  QVector<qint64> codes);

// A product code as the cells hold it: a whole number, blanks around allowed. None otherwise
// (an empty cell, "12a"), so a typed code never reaches a statement.
std::optional<qint64> ProductCodeOf(const QString& text);

// What one posting changes on one product. Counters move relatively (x = x + delta), so that
// workstations posting at once all count; the other values are set.
struct CProductPosting
{
    qint64 code = 0;
    double shopDelta = 0;      // 门店数
    double warehouseDelta = 0; // 仓库数
    double inDelta = 0;        // 入库数
    double outDelta = 0;       // 出库数
    // 库存数 := 门店数 + 仓库数 after the move, also when neither moved. A move of either
    // rewrites it anyway.
    bool rewriteStock = false;
    std::optional<double> costPrice;   // 成本价
    std::optional<double> lastPrice;   // 最后进价
    std::optional<double> retailPrice; // 零售价 (a sale sets its price)
    std::optional<QString> serialList;
    std::optional<QString> unit;
    std::optional<QString> midUnit;
    std::optional<QString> maxUnit;
    std::optional<int> factor1;
    std::optional<int> factor2;
};

// One statement; false when no product has the code.
bool PostProductFigures(db::Connection& connection, const CProductPosting& posting);
// What the posting's statement leaves in the product's row, applied to figures read before it,
// so that a later line of the same document starts from them without reading the row again.
void ApplyProductPosting(CProductFigures& figures, const CProductPosting& posting);

// The products a document's lines name, locked and read at once inside the save's transaction
// (one statement, however many lines). A posting through it moves the row and the figures held
// here alike, so a later line of the same product starts from what the earlier ones left without
// reading the row again.
class CDocumentProducts
{
public:
    // locked: the products whose figures the document moves; read: products it only looks at
    // (read without a lock; a code in both is locked).
    CDocumentProducts(db::Connection& connection, const QVector<qint64>& locked,
                      const QVector<qint64>& read = {});
    // None when no product has the code.
    CProductFigures* Find(qint64 code);
    // PostProductFigures, then the same change on the figures held; false when no product has
    // the code.
    bool Post(const CProductPosting& posting);

private:
    db::Connection& m_connection;
    QHash<qint64, CProductFigures> m_products;
};

// The weighted cost price after a receipt of qty at price onto old stock (门店数 + 仓库数,
// never 库存数), to three decimals. A cost of 0 starts from the last purchase price; a price of 0
// or below does not count the quantity in the divisor; nothing to divide by keeps the old cost.
double WeightedCostPrice(double costPrice, double lastPrice, double oldStock, double qty,
                         double price);
// The cost price once a receipt of qty at price is taken back, stockLeft (门店数 + 仓库数) staying:
// the weighted cost of what stays, (stock × cost − qty × price) / stockLeft where stock is what
// the receipt's cost was weighed over (stockLeft + qty; stockLeft alone for a price of 0 or
// below, whose quantity the receipt never counted), to three decimals. Nothing left to value
// (stockLeft ≤ 0) keeps the cost as it is.
double CostPriceWithout(double costPrice, double stockLeft, double qty, double price);

// A serial list after a receipt: the old list, a comma, the added serials; ",," once collapsed to
// ",", commas stripped from both ends, cut to 50 GBK bytes on a character boundary.
QString JoinSerialList(const QString& list, const QString& added);

// A serial list after a sale: each ","-separated serial sold goes from the list at its first
// occurrence (a serial not in the list is passed over), ",," collapsed to ",", commas stripped
// from both ends, cut to 50 GBK bytes on a character boundary.
QString RemoveSoldSerials(const QString& list, const QString& sold);

// One automatic row of 出入库明细. Documents find their own rows again by 出入库单编码 0,
// 单据编号 = the header key as text and 产品编码.
struct CStockJournalRow
{
    qint64 productCode = 0;
    QString category;
    QString name;
    QString unit;
    QString warehouseName; // the store word of the line
    QString warehouseCode;
    QString documentKey; // the header row's key, not the operator's document number
    double quantity = 0;
    QString reason;    // 理由
    QString remark;    // 备注
    QString direction; // 入库 / 出库
    QString date;      // the document's date text ("2012-5-3" or with a time)
    std::optional<double> price;
    QString serialNo;                        // "" stays empty
    QString internal = QStringLiteral("否"); // 内部调整: "是" for a count's correction
};

// Whether a movement row is the shop's: its 仓库代号 is "000", or it names the store 门店 (rows
// written before every receipt line stored its store's code carry another code). The shop's rows
// move 门店数, every other row 仓库数.
bool IsShopMovement(const QString& warehouseName, const QString& warehouseCode);
// A transfer between the shop and a warehouse (理由 "门店->仓库" or "仓库->门店"): written as a
// row of the warehouse, by its 出入库, it moves 门店数 the other way as much.
bool IsShopTransfer(const QString& reason);

// Appends the row (出入库单编码 0); texts are cut to their columns.
void AppendStockJournalRow(db::Connection& connection, const CStockJournalRow& row);

// The automatic row one document line wrote: its document (单据编号 = the header key as text,
// 出入库单编码 0), product, direction (a sale's row is 出库, a receipt's 入库, and sales and
// receipts number their documents each on their own), warehouse code and quantity. A partial
// return shortens the line and its row alike, so the row still holds the line's quantity; two
// lines of the same product, warehouse and quantity on one document wrote rows that stand for
// each other.
struct CLineMovementRow
{
    QString documentKey;
    qint64 productCode = 0;
    QString direction;
    QString warehouseCode;
    double quantity = 0;
};

// A return takes back the row its line wrote, never another line's: deletes it, or with a
// quantity lowers its 数量 by that much (never below 0) and keeps it. False when the document has
// no such row (a count or the year-end folded it away).
bool TakeBackStockJournalRow(db::Connection& connection, const CLineMovementRow& row,
                             std::optional<double> quantity = std::nullopt);

// The products a calculation marked by writing `marker` at the start of 备注 (it set their 库存数
// for its own figures): 库存数 back to 仓库数 + 门店数 and the marker taken out of the remark, in
// one transaction of its own. Returns how many products it restored.
int RestoreMarkedStock(db::Connection& connection, const QString& marker);
