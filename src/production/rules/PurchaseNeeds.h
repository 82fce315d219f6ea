#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/GridRows.h"
#include "production/bom/BomFiles.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace db {
class Connection;
}
class CFilledRecords;
class CReport;
struct CPostingContext;

// The purchase needs of production: the lines of production orders (计算采购单) and the daily
// production plan (生成采购计划) exploded through the bills of materials into materials to buy,
// netted against the stock on hand. Both read every product they need once per run and net the
// stock in memory: 产品 is never written by an explosion.

// What an explosion reads of a product.
struct CPurchaseProduct
{
    QString code;
    QString category;
    QString name;
    QString unit;
    QString warehouse; // 仓库代号
    QString supplier;
    QString lastPriceText; // 最后进价 as the lists show it
    double lastPrice = 0;
    double stock = 0; // 库存数
};

// The products of the given codes, by code as the bills write it ("031" finds product 31). Codes
// that are no product key are left out. A few statements for any number of codes.
QHash<QString, CPurchaseProduct> ReadPurchaseProducts(db::Connection& connection,
                                                      const QStringList& codes);

// One material of a bill met by an explosion.
struct CExplodedMaterial
{
    bom::CMaterial material;
    // The product whose 产品编码 is the code as written; null when there is none.
    const CPurchaseProduct* product = nullptr;
    double need = 0;  // quantity per unit × units of the node above
    double stock = 0; // what was left of the product's stock when the material was met
    bool hasParts = false;
};

// The stock walk both explosions share: a material needed no more than what is left of its stock
// takes it and its parts are not needed; a material without parts that falls short uses up its
// stock; a sub-assembly that falls short keeps its stock and passes the shortfall to its parts.
class CStockExplosion
{
public:
    using Visit = std::function<void(const CExplodedMaterial&)>;
    // messages: " 中缺少[编码]" for a line without a code, and a material whose code is no
    // product; the material and its parts are left out.
    CStockExplosion(const QHash<QString, CPurchaseProduct>& products, QStringList& messages)
        : m_products(products), m_messages(messages)
    {
    }
    // The root's children for `units` finished products; the root itself never counts.
    void Explode(const bom::CBomTree& tree, double units, const Visit& visit);
    // What is left of a product's stock in this run.
    double StockLeft(const CPurchaseProduct& product) const;

private:
    void node(const bom::CBomTree& tree, int index, double units, const Visit& visit);

    const QHash<QString, CPurchaseProduct>& m_products;
    QStringList& m_messages;
    QHash<QString, double> m_used;
};

// Puts back the stock of products that older versions left lowered during these calculations
// (备注 beginning "修改了库存数"): 库存数 = 仓库数 + 门店数 and the mark taken out, one statement.
int RestoreMarkedPurchaseStock(db::Connection& connection);

// ---- The production-order purchase list ---------------------------------------------------

// The orders of the operator's warehouses (every order for the administrator, without
// warehouses or in the simple edition), without ordering clause.
db::BoundStatement PurchaseOrderListQuery(const CPostingContext& context);
// The orders and lines of a status (0..4); the lines of every warehouse.
db::BoundStatement StatusOrderQuery(const db::BoundStatement& orderQuery, int status);
db::BoundStatement StatusLineQuery(int status);

// 保存 of the order and line lists in one transaction: the cells changed since the fill, keyless
// rows added; a cell its field refuses is reported and left as it was. A line whose 数量 is 0
// or below refuses the whole save before anything is written. false when refused.
bool SaveOrderAndLineLists(const CPostingContext& context, const db::BoundStatement& orderStatement,
                           GridRows& orderRows, CFilledRecords& orderFilled,
                           const db::BoundStatement& lineStatement, GridRows& lineRows,
                           CFilledRecords& lineFilled, CReport& report);

// ---- 计算采购单: the purchase needs of production-order lines ----------------------------------

// The purchase grid: one column per field of 采购明细 after the row number.
namespace purchasecol {
constexpr int Number = 0;
constexpr int OrderCode = 2; // 采购单编码
constexpr int Code = 3;
constexpr int Category = 4;
constexpr int Name = 5;
constexpr int Unit = 6;
constexpr int Need = 7;    // 需求量
constexpr int Stock = 8;   // 现有数
constexpr int ToBuy = 9;   // 拟购数
constexpr int Remark = 11; // 备注
constexpr int Warehouse = 12;
constexpr int Supplier = 13;
constexpr int Date = 14;
constexpr int Price = 15;  // 单价
constexpr int Amount = 16; // 金额
constexpr int Count = 17;
} // namespace purchasecol

// A production-order line as the line list shows it.
struct COrderLineNeed
{
    QString code;
    QString category;
    QString name;
    QString unit;
    QString quantityText; // 数量
    QString warehouse;    // 仓库代号
};

struct CPurchaseNeeds
{
    QVector<QStringList> rows; // purchase grid rows, purchasecol::Count texts each
    QStringList messages;      // in the order met
};

// Every line through its product's bill: a row per material met (depth first, no merging);
// a product without a bill becomes one row of itself, "没有成本核算数据". progress(i) after line i.
CPurchaseNeeds BuildPurchaseNeeds(db::Connection& connection, const QString& dataFolder,
                                  const QVector<COrderLineNeed>& lines,
                                  const ProgressFn& progress = {});

// 保存 of the purchase needs: a header in 采购单 (a voided one claimed, never order 1, or a new
// one) with 日期, 经手人 and 供应商, 仓库代号 of the first row, and one 采购明细 row per grid row,
// all in one transaction. A cell its field refuses is reported and left out, the rest is saved.
// Returns the header's key (0: nothing saved); the rows get it in column 2 and today in 14.
qint64 SavePurchaseOrder(const CPostingContext& context, QVector<QStringList>& rows,
                         CReport& report);

// ---- 生成采购计划: the daily plan as purchase order 1 ----------------------------------------

struct CPlanNeed
{
    QString code;       // 产品编码
    QString name;       // 产品名称 as the plan lists it
    QString targetText; // 月计划
};

// The question asked first.
QString PurchasePlanQuestion();
// The bill's product name of a plan row: the name cut before a "(" that is not its first
// character (the catalogue appends the model in parentheses).
QString PlanProductName(const QString& listedName);

// Rebuilds purchase order 1 in one transaction: its header (key 1, 日期 and 经手人), its lines
// deleted, each row with a target exploded and the materials merged per 产品编码. The messages
// go into the report for after the commit. Returns the number of lines written.
int GeneratePurchasePlan(const CPostingContext& context, const QVector<CPlanNeed>& plan,
                         CReport& report, const ProgressFn& progress = {});
