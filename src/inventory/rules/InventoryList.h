#pragma once

#include "posting/GridRows.h"
#include "posting/GridWriteBack.h"
#include "posting/ListColumns.h"
#include "posting/PostingContext.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The stock list's rules: who may open it, its statements, its columns by position of 产品, the
// marks and totals of a fill, and the rows of its worksheet export.

// The administrator, or RIGHT_INVENTORY with at least one warehouse bit.
bool InventoryAllowed(int rights);
// 拆分 and 组合 are offered in a "成品库" warehouse and to the administrator.
bool CompositeButtonsShown(const CPostingContext& context);

// The list's statement without category, filter boxes or order: the operator's warehouses while
// the edition flag is clear (an operator with none of the loaded warehouses lists nothing), else
// every product.
db::BoundStatement InventoryBaseQuery(const CPostingContext& context);

struct CInventoryFilter
{
    QString categoryPath;           // "" the root
    bool belowShopBase = false;     // 库存数小于门店基数
    bool zeroStockOnly = false;     // 只显示总数为0的
    bool hideZeroShop = false;      // 门店数为0不显示
    bool hideZeroWarehouse = false; // 仓库数为0不显示
};
// The base statement narrowed by the tree and the boxes, in the list's order.
db::BoundStatement InventoryFilteredQuery(const db::BoundStatement& base,
                                          const CInventoryFilter& filter);

// Grid column → position of 产品 (1-based): the list's fixed order of the first 32 positions,
// further columns in their own place.
CColumnMap InventoryColumnMap(int fieldCount);
// Widths by position (index 0 the row number, 40): the width rule, hidden columns 0, 库存数,
// 门店数 and 仓库数 at 60 while the edition flag is set, 最后进价 only in a "材料" warehouse.
QVector<int> InventoryFieldWidths(const QVector<db::FieldInfo>& fields,
                                  const CPostingContext& context);

// The mark of a row's 产品名称 cell: red when 门店数 + 仓库数 is not 库存数, green (which wins)
// when 仓库数 is off the journal's 上期盘存 + 入库数 − 出库数 by more than 1e-8.
enum class StockMark { None, Red, Green };
StockMark InventoryMark(double shop, double warehouse, double stock, double opening, double in,
                        double out);

// The totals below the list.
struct CInventoryTotals
{
    double quantity = 0;    // 数量: Σ 库存数
    double cost = 0;        // 成本: Σ 库存数 × 成本价
    double marketValue = 0; // 市值: Σ 零售价 × 库存数
    double amount = 0;      // 金额: Σ 出库金额

    void AddFilled(double stock, double costPrice, double retailPrice, double issued);
    // After a fill: 成本, 数量 and 金额 to two decimals ("%.2f" read back); 市值 as summed.
    void RoundFilled();
    // A search counts 数量, 成本 and 市值 anew (金额 stays); cost and value only where 库存数 > 0.
    void StartSearch();
    void AddSearched(double stock, double costPrice, double retailPrice);
};

// The status bar's value for fill row r (1-based): r / 10 wrapped into 1..100, 0 hiding the bar.
int FillProgress(int row);

// The worksheet export of the list: the titles and rows of columns A–J (产品名称, 规格型号, 单位,
// 最后进价, 仓库数, 上期盘存, 入库数, 出库数, 出库金额, 备注, whatever their width). A row whose
// 仓库数, 上期盘存, 入库数, 出库数 and 出库金额 are all 0 is left out; column E carries the
// journal's balance 上期盘存 + 入库数 − 出库数 instead of 仓库数.
struct CInventoryExport
{
    QStringList titles;
    QList<QStringList> rows;
};
CInventoryExport InventoryExportRows(const QStringList& fieldNames, const CColumnMap& map,
                                     const GridRows& rows);

class CReport;

// A list row in the list's column order turned into the order of 产品's positions ([p] the p-th
// column), as the write-back reads it.
QStringList RowByPosition(const QStringList& gridRow, const CColumnMap& map);

// How the list's cells go back to 产品: rows matched by 产品编码, none added, 图片 never written.
CWriteBackOptions InventoryWriteBackOptions();

// 保存: in one transaction the cells edited since the fill (rows in position order, matched by
// 产品编码), a cell changed meanwhile elsewhere refusing the save, a row without a 产品编码
// skipped, 图片 never written, and the log row 库存/保存. A row whose 库存数, 门店数 or 仓库数 was
// edited gets 库存数 = 门店数 + 仓库数. false when refused.
bool SaveInventoryRows(const CPostingContext& context, const db::BoundStatement& statement,
                       GridRows& rows, CFilledRecords& filled, CReport& report,
                       const ProgressFn& progress = {});
