/*
 * Works on purchase lines as plain lists of cell texts: reads and writes cells by field number and
 * derives amounts, totals, product names and unit conversions from them. Both totals functions go
 * through writeAmounts, which rewrites the amount cell of each line while summing, so cells and
 * totals come from the same rounded figures. TakeTypedAmount goes the other way and derives the
 * price from an amount. The functions keep no state; what changes is the line passed in.
 */
#include "PurchaseLines.h"

#include "platform/text/GbkText.h"
#include "posting/FieldText.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

int PurchaseColumnWidth(const db::FieldInfo& field)
{
    int size = field.definedSize;
    if (field.type == db::FieldType::Date)
        size = 255;
    else if (field.type == db::FieldType::Double)
        size = 8;
    else if (field.type == db::FieldType::Integer || field.type == db::FieldType::SmallInt)
        size = 4;
    // A date's 255 exceeds the limit of 15, so min() brings it to 150 pixels; a Double whose name
    // has 10 GBK bytes gets 100 rather than 80.
    return 10 * std::min(15, std::max(size, text::gbkLength(field.name)));
}

CPurchaseLine EmptyPurchaseLine(int fields)
{
    CPurchaseLine line;
    // Runs to fields inclusive because index 0 is unused: 3 fields give 4 entries.
    for (int k = 0; k <= fields; ++k)
        line.append(QString());
    return line;
}

QString LineCell(const CPurchaseLine& line, int field)
{
    // A kind without the cell has field number 0 and reads as empty, so callers need no test for
    // it.
    return field > 0 && field < line.size() ? line.at(field) : QString();
}

void SetLineCell(CPurchaseLine& line, int field, const QString& text)
{
    if (field <= 0)
        return;
    while (line.size() <= field)
        line.append(QString());
    line[field] = text;
}

QString ShortNumber(double value)
{
    QString text = fieldtext::FixedText(value, 2);
    // The decimal point stops this loop, so whole-number zeros survive: "  100.00" becomes "
    // 100." here and "  100" below.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString TrimTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

bool IsValidNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool point = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'-' && i == 0)
            continue;
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

double LineAmount(const CPurchaseLine& line, const CPurchaseKind& kind)
{
    return fieldtext::ReadBack(fieldtext::LeadingNumber(LineCell(line, kind.quantityField)) *
                                   fieldtext::LeadingNumber(LineCell(line, kind.priceField)),
                               2);
}

namespace {

// Sets every line's 金额 cell and returns the sum of the amounts.
double writeAmounts(QVector<CPurchaseLine>& lines, const CPurchaseKind& kind)
{
    double sum = 0;
    for (CPurchaseLine& line : lines) {
        const double amount = LineAmount(line, kind);
        SetLineCell(line, kind.amountField, fieldtext::FixedText(amount, 2));
        sum += amount;
    }
    return fieldtext::ReadBack(sum, 2);
}

} // namespace

CPurchaseTotals RecalcTotal(QVector<CPurchaseLine>& lines, const CPurchaseKind& kind,
                            double typedExpense, bool round)
{
    CPurchaseTotals totals;
    const double sum = writeAmounts(lines, kind);
    double otherExpense = typedExpense;
    // With a sum of 10.30 and 2.50 typed, 12.80 is cut to 12, so the expense becomes 1.70 and the
    // total 12.00.
    if (round)
        otherExpense = std::trunc(fieldtext::ReadBack(sum + typedExpense, 2)) - sum;
    totals.otherExpense = fieldtext::ReadBack(otherExpense, 2);
    totals.total = fieldtext::ReadBack(sum + totals.otherExpense, 2);
    return totals;
}

double RecalcOrderAmounts(QVector<CPurchaseLine>& lines, const CPurchaseKind& kind)
{
    return writeAmounts(lines, kind);
}

bool TakeTypedAmount(CPurchaseLine& line, const CPurchaseKind& kind)
{
    const QString typed = LineCell(line, kind.amountField).trimmed();
    // IsValidNumber lets "-" and "." through, so at least one digit is required here as well.
    if (typed.isEmpty() || !IsValidNumber(typed) || !typed.contains(QRegularExpression(u"[0-9]"_s)))
        return false;
    const double quantity = fieldtext::LeadingNumber(LineCell(line, kind.quantityField));
    if (quantity == 0)
        return false;
    // 100 over a quantity of 3 is stored as 33.3333333333333; times 3 and rounded to two decimals
    // it gives 100.00 again.
    SetLineCell(line, kind.priceField,
                QString::number(fieldtext::LeadingNumber(typed) / quantity, 'g', 15));
    return true;
}

QString LineProductName(const QString& name, const QString& model, const QString& color,
                        int maxBytes)
{
    QString text = name;
    if (!TrimTrailingBlanks(model).isEmpty())
        text += u'(' + model + u')';
    if (!color.isEmpty())
        text += u' ' + color;
    return maxBytes > 0 ? text::leftBytes(text, maxBytes) : text;
}

std::optional<CBaseUnitAmounts> ToBaseUnit(const QString& unit, const QString& midUnit,
                                           const QString& maxUnit, int factor1, int factor2,
                                           double quantity, double price, double cost)
{
    CBaseUnitAmounts amounts{quantity, price, cost};
    double factor = 1;
    if (!unit.isEmpty() && unit == midUnit) {
        if (factor1 <= 0 || factor2 <= 0)
            return std::nullopt;
        factor = double(factor2) / factor1;
    } else if (!unit.isEmpty() && unit == maxUnit) {
        if (factor2 <= 0)
            return std::nullopt;
        factor = factor2;
    }
    // Quantity is multiplied and price divided by the same factor, so the value stays: with
    // factors 2 and 24, 3 middle units at 60 become 36 at 5.
    amounts.quantity = quantity * factor;
    amounts.price = price / factor;
    amounts.cost = cost / factor;
    return amounts;
}

int WholeFactor(const QString& text)
{
    return int(fieldtext::LeadingNumber(text));
}
