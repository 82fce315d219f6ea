#pragma once

#include "SalesDocument.h"
#include "SalesKind.h"

#include <QString>
#include <QStringList>
#include <optional>

// A catalogue row of 产品 as cell texts by field number (row[0] unused).
using CProductRow = QStringList;

// The first serial number of a product's list: leading commas dropped, cut before the next comma
// (",A1,A2" -> "A1").
QString FirstSerialNo(const QString& serialList);

// A cost as "%f" without its trailing zeros and point (40 -> "40", 4.25 -> "4.25").
QString CostText(double value);

// What a line takes from the document besides the product.
struct CSalesLineHeader
{
    QString docKey;
    QString date;
    QString deliveryDate;
    bool credit = true;
    QString customer;  // the customer the new line receives
    QString storeName; // 销售单 direct line: the name of the product's warehouse
};

// A line appended by a click while the edition flag is clear: 销售单 takes the product's price,
// the first serial and the bare name (cut to 30 bytes) with its model in 规格; 生产单 one piece
// "未下料" of the product.
CSalesLine DirectSalesLine(const CSalesKind& kind, int fields, const CProductRow& product,
                           const CSalesLineHeader& header, double cost, const QString& remark);

// The editor's results, already in the product's base unit.
struct CEditorLine
{
    double quantity = 0;
    double price = 0;
    double cost = 0;
    QString store;
    QString warehouseCode; // of the store (门店 counts as 成品库)
    QString payment;
    QString customer;
    QString serialNo;
    QString staff;
    QString remark;
};

// A line the line-item editor completed: 销售单 gets "name(规格)" in 产品 and the editor's
// figures; 生产单 only the product, one piece and "未下料".
CSalesLine EditorSalesLine(const CSalesKind& kind, int fields, const CProductRow& product,
                           const CSalesLineHeader& header, const CEditorLine& editor);

// 其它收入 / 其它支出 while it is being typed: nothing is recomputed yet.
bool TotalTextWaits(const QString& text);

// A line's 金额: 数量 × 单价 to the cent. The grid shows it as soon as either is typed, the
// save's question counts it and the save stores it; a 金额 typed over it does not count.
double LineAmount(const CSalesLine& line, const CLineFields& fields);

// Every line's 金额 := "%8.2f" of LineAmount; a production-order line only when it has a 单价
// (an order's lines are usually taken without prices).
void RecalcLineAmounts(QVector<CSalesLine>& lines, const CSalesKind& kind);

// 销售单: every line's 金额 as RecalcLineAmounts; the total 其它收入 − 其它支出 (each to the
// cent) + the lines' 金额.
double RecalcSalesTotal(QVector<CSalesLine>& lines, const CSalesKind& kind, double otherIncome,
                        double otherExpense);

// 单据编号 without its surrounding blanks; none when a blank remains inside.
std::optional<QString> CleanDocNo(const QString& text);

// The discount calculator: d ≥ 10 is a percentage, 1 ≤ d < 10 tenths (折), d < 1 a factor.
double DiscountedPrice(double originalPrice, double discount);
// The price before the discount; none when the discount is 0 (the box keeps its value).
std::optional<double> UndiscountedPrice(double discountedPrice, double discount);
// The note put in front of the line's 备注 ("90折 ", "8.50折 "); "" for 100.
QString DiscountNote(double discount);
// Puts the discounted price into the last line's 单价 and the note before its 备注. False, and
// nothing changed, without lines.
bool DiscountLastLine(QVector<CSalesLine>& lines, const CSalesKind& kind, double discountedPrice,
                      double discount);

// 销售配置.txt: 赊帐, 现金, 销货时减少库存, 自动补一条出库记录, one "1" or "0" a line.
struct CSalesOptions
{
    bool credit = true;
    bool cash = false;
    bool reduceStock = false;
    bool autoStockOut = false;
};
// Reads the file over the options (a missing line reads 0); false, options unchanged, when the
// file does not open.
bool ReadSalesOptions(const QString& path, CSalesOptions& options);
bool WriteSalesOptions(const QString& path, const CSalesOptions& options);
