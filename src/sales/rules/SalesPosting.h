#pragma once

#include "SalesDocument.h"
#include "posting/DocumentKinds.h"
#include "posting/DocumentMoney.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QString>
#include <QVector>

// Positions of the cells of a sales line in 销货明细 (1 is the automatic key).
namespace salesline {
inline constexpr const CLineFields& kLine = LineFields(CDocKind::Sale);
constexpr int kDocKey = kLine.keyField;
constexpr int kCode = kLine.codeField;
constexpr int kCategory = kLine.categoryField;
constexpr int kName = kLine.nameField;
constexpr int kDate = kLine.dateField;
constexpr int kQuantity = kLine.quantityField;
constexpr int kUnit = kLine.unitField;
constexpr int kPrice = kLine.priceField;
constexpr int kStore = kLine.storeField;
constexpr int kPayment = kLine.payField;
constexpr int kCustomer = kLine.customerField;
constexpr int kCost = kLine.costField;
constexpr int kSerials = kLine.serialField;
constexpr int kRemark = kLine.remarkField;
constexpr int kWarehouse = kLine.warehouseField;
constexpr int kModel = kLine.specField;
constexpr int kOrderKey = kLine.orderKeyField;
} // namespace salesline

// The cell of a line at a position; "" past its end.
QString SalesCell(const CSalesLine& line, int position);

// The check pass over the cells of the lines of a line table (销货明细 or 生产明细, its fields
// given in order), positions 2
// on, trailing blanks removed: a date or number the column cannot take is refused. (A text too
// long for its column is the save's question, AskLineCuts.)
CReport CheckSalesLineCells(const QVector<db::FieldInfo>& fields, const QVector<CSalesLine>& lines);

// The cells of the lines WriteSalesLines writes.
enum class CSalesLineCells {
    Checked, // trimmed, and passed CheckSalesLineCells already (a sale): not checked again
    AsHeld,  // as the grid holds them (an order): each checked as it is written
};

// Appends the lines to the line table under the document key: positions 3 on, each non-empty
// cell converted to its column. A cell the column refuses stops the save.
void WriteSalesLines(db::Connection& connection, const QString& table, const QString& docKey,
                     const QVector<CSalesLine>& lines, CSalesLineCells cells);

// The row of 产品类别月销售统计 a product counts under: 产品名称, and (规格型号) when it has one,
// cut to 50 GBK bytes on a character boundary.
QString SalesStatisticsKey(const QString& name, const QString& model);
// Counts a quantity sold on a day of the month in the product's row (the day column, 小计 and
// 合计 move relatively; the row is created when missing, once even when workstations sell the
// same new product at once). Inside the caller's transaction.
void CountSaleInStatistics(db::Connection& connection, const QString& key, int day,
                           double quantity);

// The lines of a sale as typed figures, read once from their cells; `counted` says by line
// whether the posting takes it (missing entries: no).
QVector<CDocumentLine> SaleLines(const CSalesDocument& doc, const QVector<bool>& counted);

// What a sale's posting found: the lines it counted and the figures only the posting knows.
struct CSaleMoney
{
    QVector<bool> counted; // by line: its product was found (or it needs none)
    double profit = 0;     // Σ (P−K)×Q of the lines counted, to cents after each line
    QString warehouseCode; // the store's code of the last line whose product was found
    bool anyProduct = false;
};

// Posts a stored sale's lines to stock, serials and the monthly statistics, in the caller's
// transaction. A line without code or whose product is missing is left out with a
// notice. A "现进现出" line touches no product; it counts in the statistics under the product
// its code names, when there is one.
CSaleMoney PostSaleLines(const CPostingContext& context, const CSalesDocument& doc,
                         const QVector<CDocumentLine>& lines, CReport& notices);
