/*
 * Recomputes the figures of a line after an edit, converts between packing units, checks text
 * lengths and previews partner and staff lists. RecalcLine first settles price, quantity or amount
 * and then derives the profit from the result. ApplyUnit goes from base-unit figures to a chosen
 * unit, and ToBaseUnit goes back. The functions work on their arguments alone, with no shared
 * state or database access.
 */
#include "purchasing/rules/LineItem.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

// The discount is in tenths, so a price of 200 with discount 9 gives 180. Zero means no discount
// and returns the full price, not 0.
double discounted(const CLineFigures& f)
{
    return f.discount != 0 ? f.price * f.discount * 0.1 : f.price;
}

void amountAndProfit(CLineFigures& f, bool withDiscount)
{
    const double p = withDiscount ? discounted(f) : f.price;
    f.amount = f.quantity * p;
    f.profit = f.quantity * (p - f.cost);
}

// Leaves the amount untouched, for callers that have just typed or computed it.
void profitOnly(CLineFigures& f)
{
    f.profit = f.quantity * (discounted(f) - f.cost);
}

void divide(double& figure, double dividend, double divisor)
{
    if (divisor != 0)
        figure = dividend / divisor;
}

} // namespace

bool LineTextWaits(const QString& text)
{
    // Just the ending counts: "1.0" waits, while "1.05" and "1.00" are taken as finished.
    return text.isEmpty() || text.endsWith(u'.') || text.endsWith(u".0"_s) || text.endsWith(u'-');
}

void RecalcLine(CLineFigures& f, ELineField changed, int fixedField)
{
    switch (changed) {
    case ELineField::Quantity:
        // With the amount held, the price gives way: amount 100 and a new quantity of 4 make the
        // price 25. The profit comes last because it uses the new price.
        if (fixedField == 2)
            divide(f.price, f.amount, f.quantity);
        else
            f.amount = f.quantity * discounted(f);
        profitOnly(f);
        break;
    case ELineField::Price:
        if (fixedField == 2)
            divide(f.quantity, f.amount, f.price);
        else
            f.amount = f.quantity * discounted(f);
        profitOnly(f);
        break;
    case ELineField::Amount:
        // With the quantity held, the discount is divided out to find the list price. For quantity
        // 2, discount 9 and amount 180 the divisor is 1.8 and the price 100.
        if (fixedField == 0) {
            divide(f.price, f.amount, f.discount == 0 ? f.quantity : f.quantity * f.discount * 0.1);
        } else {
            // The quantity is found from the old price before the price itself is adjusted. Amount
            // 180, price 100 and discount 9 give quantity 1.8 and, with fixedField 2, a price of
            // about 111.11, whose discounted value times 1.8 is 180 again.
            divide(f.quantity, f.amount, f.price);
            if (fixedField == 2 && f.discount != 0)
                divide(f.price, f.amount, f.quantity * f.discount * 0.1);
        }
        profitOnly(f);
        break;
    case ELineField::Discount:
        amountAndProfit(f, true);
        break;
    case ELineField::Cost:
        amountAndProfit(f, false);
        break;
    }
}

void ApplyUnit(CLineFigures& f, const CLineUnits& units, const QString& unit, double basePrice,
               double baseCost)
{
    if (!unit.isEmpty()) {
        if (unit == units.base) {
            f.price = basePrice;
            f.cost = baseCost;
        }
        // With 10 middle units and 100 base units in the largest, a middle unit holds 10 base
        // units, so a base price of 2 becomes 20.
        if (unit == units.mid && units.factor1 > 0 && units.factor2 > 0) {
            const double factor = units.factor2 / units.factor1;
            f.price = factor * basePrice;
            f.cost = factor * baseCost;
        }
        if (unit == units.max && units.factor2 > 0) {
            f.price = basePrice * units.factor2;
            f.cost = baseCost * units.factor2;
        }
    }
    amountAndProfit(f, false);
}

bool ToBaseUnit(const CLineUnits& units, const QString& unit, double& quantity, double& price)
{
    double factor = 1;
    if (!unit.isEmpty() && unit == units.mid) {
        if (units.factor1 <= 0 || units.factor2 <= 0)
            return false;
        factor = units.factor2 / units.factor1;
    } else if (!unit.isEmpty() && unit == units.max) {
        if (units.factor2 <= 0)
            return false;
        factor = units.factor2;
    }
    // Reached after the factor checks, so the division is by a positive number. 3 units at 20 with
    // factor 10 become 30 at 2, and the total stays 60.
    quantity *= factor;
    price /= factor;
    return true;
}

QString LineLengthRefusal(const CLineTexts& t)
{
    const struct
    {
        const QString& text;
        int limit;
        const char16_t* message;
    } checks[] = {
        {t.category, 50, u"类别长度不能大于50！"},
        {t.productName, 50, u"名称长度不能大于50！"},
        {t.unit, 6, u"单位长度不能大于6！"},
        {t.store, 20, u"存放地长度不能大于20！"},
        {t.payment, 4, u"结帐情况长度不能大于4！"},
        {t.partner, 20, u"供应商长度不能大于20！"},
        {t.selectedSerialNo, 250, u"产品编号长度不能大于250！"},
        {t.staff, 10, u"员工姓名长度不能大于10！"},
        {t.remark, 50, u"备注长度不能大于50！"},
    };
    // The order of the table decides which message is given when several texts are too long. A
    // text exactly at its limit passes.
    for (const auto& check : checks) {
        if (text::gbkLength(check.text) > check.limit)
            return QString::fromUtf16(check.message);
    }
    return QString();
}

QString CashPurchaseQuestion(double quantity, double cost, const QString& payment)
{
    QString money = QString::asprintf("%8.2f", quantity * cost).trimmed();
    // Two decimals are always printed, so the zero stripping stops at the point at the latest:
    // "100.00" becomes "100." and then "100", while "12.50" becomes "12.5".
    while (money.endsWith(u'0'))
        money.chop(1);
    while (money.endsWith(u'.'))
        money.chop(1);
    return u"确实付出"_s + money + u"元("_s + payment +
           u")现进货吗?\r\n\r\n如果不是的话，请重新选择存放地！"_s;
}

void ApplyPendingPartners(QVector<CPartnerEntry>& partners, const CPartnerColumns& columns,
                          const QVector<CPendingLineWrites>& pending)
{
    for (const CPendingLineWrites& w : pending) {
        if (w.partnerName.trimmed().isEmpty() || w.partner.table != columns.table)
            continue;
        bool found = false;
        // Later writes also find names appended by earlier ones. A new partner with 10 and then 5
        // points ends as one entry with 15 points and the second discount.
        for (CPartnerEntry& entry : partners) {
            if (entry.name == w.partnerName) {
                entry.points += w.points;
                entry.discount = w.discount;
                found = true;
            }
        }
        if (!found)
            partners.append({w.partnerName, w.points, w.discount});
    }
}

QStringList ApplyPendingStaff(QStringList staff, const QVector<CPendingLineWrites>& pending)
{
    for (const CPendingLineWrites& w : pending) {
        if (w.staffName.trimmed().isEmpty())
            continue;
        // Removing before prepending avoids duplicates. A, B, C with C and then B chosen becomes
        // B, C, A.
        staff.removeAll(w.staffName);
        staff.prepend(w.staffName);
    }
    return staff;
}
