#pragma once

#include "finance/rules/CashLedgerRules.h"
#include "inventory/rules/StockSlipSaver.h"
#include "posting/PostingContext.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "sales/rules/SalesSaver.h"

#include <QString>

namespace db {
class Connection;
}

// The shop the workstation helper saves into, and the documents it builds. The tests that kill
// it or run several of it read the database back with the same conventions: every document's
// 备注 is "n" followed by its number of lines, every line of goods moves the warehouse 仓库一
// (001), and every money movement is in cash or on credit to 客户甲.

constexpr int kStationProducts = 10;
constexpr double kStationOpeningStock = 1000; // 仓库数 of every product
constexpr double kStationOpeningCash = 100000;

// The delivered tables upgraded, the ten products, the customer and the ledger's balance row.
void OpenStationShop(db::Connection& connection);

// The context of a station's saves: the administrator, warehouse 001 仓库一, a fixed clock.
CPostingContext StationContext(db::Connection& connection, const QString& folder);

// The 备注 of a document of n lines.
QString StationRemark(int lines);

CPurchaseDocument StationReceipt(int lines);
CPurchaseLine StationReceiptLine(const CPostingContext& context, qint64 product, int quantity,
                                 int price);
CSalesDocument StationSale(const CPostingContext& context, bool credit, int lines);
CSalesLine StationSaleLine(const CPostingContext& context, qint64 product, int quantity, int price,
                           bool credit);
CStockSlip StationSlip(int mode, int lines);
CStockSlipLine StationSlipLine(int mode, qint64 product, int quantity);
CIncomeExpenseEntry StationLedgerEntry(bool income, int amount);
