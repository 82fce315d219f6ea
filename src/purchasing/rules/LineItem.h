#pragma once

#include "posting/PartnerFigures.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The arithmetic and checks of the line-item editor, free of widgets so that the purchase and the
// sales dialogs share them.

// The figures of one line as the editor shows them. discount is in tenths (9 = 90 %, 0 = none).
struct CLineFigures
{
    double quantity = 1;
    double price = 0;
    double amount = 0;
    double cost = 0;
    double profit = 0;
    double discount = 0;
};

enum class ELineField { Quantity, Price, Amount, Discount, Cost };

// While the operator is still typing a number the figures are left alone: an empty text, one
// ending in "." or ".0" (on the way to 1.05), or in "-" (on the way to -3), in any of the boxes.
bool LineTextWaits(const QString& text);

// Recomputes the figures after `changed` was typed; fixedField 0 keeps the quantity, 1 the price,
// 2 the amount. A figure that would be divided by 0 (a quantity of 0 on the way to 0.5) keeps its
// value.
void RecalcLine(CLineFigures& figures, ELineField changed, int fixedField);

struct CLineUnits
{
    QString base;
    QString mid;
    QString max;
    double factor1 = 0; // middle units in the largest unit
    double factor2 = 0; // base units in the largest unit
};

// Price and cost of the chosen unit from those of the base unit; amount and profit follow
// (undiscounted). A unit whose factor is not above 0 leaves price and cost as they are.
void ApplyUnit(CLineFigures& figures, const CLineUnits& units, const QString& unit,
               double basePrice, double baseCost);

// Brings quantity and price of a line in `unit` back to the base unit (the middle unit is tested
// first). Returns false, changing nothing, when the unit's factor is not above 0.
bool ToBaseUnit(const CLineUnits& units, const QString& unit, double& quantity, double& price);

struct CLineTexts
{
    QString category;
    QString productName;
    QString unit;
    QString store;
    QString payment;
    QString partner;
    QString selectedSerialNo;
    QString staff;
    QString remark;
};

// The first length limit (GBK bytes) the line breaks, as its message; "" when none.
QString LineLengthRefusal(const CLineTexts& texts);

// The question of a sales line bought and sold at once ("现进现出").
QString CashPurchaseQuestion(double quantity, double cost, const QString& payment);

// The partners as the next editor of the document lists them: the table's rows (in table order)
// with the writes of the lines accepted so far applied (points added, discount set, a new name
// appended).
struct CPartnerEntry
{
    QString name;
    double points = 0;
    double discount = 0;
};
void ApplyPendingPartners(QVector<CPartnerEntry>& partners, const CPartnerColumns& columns,
                          const QVector<CPendingLineWrites>& pending);

// The staff names in 顺序 order as they will be once the pending lines are saved: each staff
// member chosen moves to the front, the last chosen first.
QStringList ApplyPendingStaff(QStringList staff, const QVector<CPendingLineWrites>& pending);
