#pragma once

#include "PurchaseKind.h"
#include "platform/db/FieldInfo.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The lines of a purchase document, each a list of cell texts by field number: line[k] is the
// cell of field k of the kind's line table (line[0] is not used). Numbers in cells are read as a
// C program reads them (the number the text begins with, 0 for none), since "%8.2f" texts keep
// their leading blanks.
using CPurchaseLine = QStringList;

// The width in pixels of a list column showing that field: 10 × min(15, max(its size, the GBK
// bytes of its name)), a date taking the full 150 so that its time shows on one line.
int PurchaseColumnWidth(const db::FieldInfo& field);

// A new line of n fields, every cell empty.
CPurchaseLine EmptyPurchaseLine(int fields);
// The cell of field k, "" when the line is shorter.
QString LineCell(const CPurchaseLine& line, int field);
void SetLineCell(CPurchaseLine& line, int field, const QString& text);

// "%8.2f" with the trailing zeros and then a trailing point removed; the leading blanks stay
// (5 -> "       5", 2.5 -> "     2.5").
QString ShortNumber(double value);
// The text without trailing blanks (spaces only; leading blanks stay).
QString TrimTrailingBlanks(const QString& text);
// Blanks removed on both sides, then digits, a "-" in the first place and at most one "." ("",
// "-" and "." pass).
bool IsValidNumber(const QString& text);

// A line's 金额 as the grid shows it, the question asks it and the save stores it: 数量 × 单价
// (采购单: 拟购数 × 单价) brought to two decimals. Every total adds these, never the unrounded
// products, so that the lines, the header and the ledger add up to the cent.
double LineAmount(const CPurchaseLine& line, const CPurchaseKind& kind);

struct CPurchaseTotals
{
    double total = 0;        // 合计金额
    double otherExpense = 0; // 其它支出 as stored: the typed one, with 取整's rounding in it
};

// 进货单/外购单: every line's 金额 := "%8.2f" of 数量 × 单价; the total is the sum of those amounts
// plus 其它支出. `typedExpense` is what the operator typed into 其它支出 (freight and the like);
// 取整 keeps it and adds to it whatever drops the fraction of the whole, so that the two never
// undo each other. Both brought to two decimals.
CPurchaseTotals RecalcTotal(QVector<CPurchaseLine>& lines, const CPurchaseKind& kind,
                            double typedExpense, bool round);
// 采购单: every line's 金额 := "%8.2f" of 拟购数 × 单价; returns the sum of those texts.
double RecalcOrderAmounts(QVector<CPurchaseLine>& lines, const CPurchaseKind& kind);
// A 金额 typed into a line: the quantity stays and 单价 becomes 金额 ÷ 数量, written to fifteen
// digits so that the amount worked out again from them is the one typed. False (nothing
// changed) when the amount is not a number or the quantity is 0: the amount then follows the
// line again.
bool TakeTypedAmount(CPurchaseLine& line, const CPurchaseKind& kind);

// The name a line shows: 产品名称, "(" 规格型号 ")" when the model is not blank, " " + 颜色 when a
// colour is given (goods receipts); cut to maxBytes GBK bytes on a character boundary (0 = uncut).
QString LineProductName(const QString& name, const QString& model, const QString& color = {},
                        int maxBytes = 0);

// A quantity and price entered in another unit of a product, in its base unit: the middle unit
// holds 系数2 ÷ 系数1 base units (tested first), the largest 系数2. A factor of 0 or below cannot
// convert: none, and the caller says "换算系数必须大于0！".
struct CBaseUnitAmounts
{
    double quantity = 0;
    double price = 0;
    double cost = 0;
};
std::optional<CBaseUnitAmounts> ToBaseUnit(const QString& unit, const QString& midUnit,
                                           const QString& maxUnit, int factor1, int factor2,
                                           double quantity, double price, double cost);
// The factor texts of a catalogue row read as whole numbers ("2.5" reads 2).
int WholeFactor(const QString& text);

inline QString FactorRefusalText()
{
    return QStringLiteral("换算系数必须大于0！");
}
