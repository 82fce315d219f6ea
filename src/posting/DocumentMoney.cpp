/*
 * Splits a document's lines into cash, credit and other totals, then derives from them what is
 * due, what changes hands now and what stays on credit. DocumentMoney fills the struct in one
 * pass, and the three figures are computed on demand, so they follow any later change to its
 * fields. Line returns are worked out separately, from the header's due and paid amounts alone.
 */
#include "DocumentMoney.h"

#include "FieldText.h"
#include "TextRules.h"

using namespace Qt::StringLiterals;

namespace {

double cents(double value)
{
    return fieldtext::ReadBack(value, 2);
}

} // namespace

CLinePayment LinePaymentOf(const QString& cell)
{
    const QString pay = textrules::TrimmedRight(cell);
    if (pay == u"现金"_s)
        return CLinePayment::Cash;
    if (pay == u"赊帐"_s)
        return CLinePayment::Credit;
    return CLinePayment::Other;
}

double CDocumentMoney::Due() const
{
    return cashLines + creditLines + otherLines + fees;
}

double CDocumentMoney::CashNow() const
{
    return cashLines + (feesPaid == CFeesPaid::InCash ? fees : 0) + advance;
}

// The advance is added in CashNow and taken off here, so the two together equal Due less
// otherLines whatever the advance is. An advance above the credit part makes this negative.
double CDocumentMoney::OnCredit() const
{
    return creditLines + (feesPaid == CFeesPaid::OnCredit ? fees : 0) - advance;
}

bool CDocumentMoney::operator==(const CDocumentMoney& other) const
{
    // Rounding first keeps binary noise from counting as a difference: 0.1 + 0.2 equals 0.3 here.
    // Only derived figures and costs are compared, not anyCash or anyCredit.
    return cents(Due()) == cents(other.Due()) && cents(CashNow()) == cents(other.CashNow()) &&
           cents(OnCredit()) == cents(other.OnCredit()) &&
           cents(costInCash) == cents(other.costInCash) &&
           cents(costOnCredit) == cents(other.costOnCredit);
}

CDocumentMoney DocumentMoney(const QVector<CDocumentLine>& lines, double fees, CFeesPaid feesPaid,
                             double advance)
{
    CDocumentMoney money;
    money.fees = fees;
    money.feesPaid = feesPaid;
    money.advance = advance;
    for (const CDocumentLine& line : lines) {
        // Both flags must be set before the skip below, or an uncounted line would leave no trace
        // in them.
        money.anyCash = money.anyCash || line.payment == CLinePayment::Cash;
        money.anyCredit = money.anyCredit || line.payment == CLinePayment::Credit;
        if (!line.counted)
            continue;
        const double cost = line.passedThrough ? line.quantity * line.cost : 0;
        switch (line.payment) {
        case CLinePayment::Cash:
            money.cashLines += line.amount;
            money.costInCash += cents(cost);
            break;
        case CLinePayment::Credit:
            money.creditLines += line.amount;
            money.costOnCredit += cost;
            break;
        case CLinePayment::Other:
            money.otherLines += line.amount;
            break;
        }
    }
    return money;
}

CReturnedMoney ReturnedMoney(double due, double paid, double amount, bool cashLine)
{
    // Each figure falls by the amount, or by all it held when that is less; taken as a difference
    // only where the floor cuts in, so a return that fits moves the books by its amount exactly.
    const double dueDrop = due - amount < 0 ? due : amount;
    // With due 100, paid 80 and a cash line of 90, paid falls by 80 and due by 90: refund 80,
    // openDrop 10, due 10 and paid 0.
    const double paidDrop = !cashLine ? 0 : paid - amount < 0 ? paid : amount;
    CReturnedMoney money;
    money.due = due - amount < 0 ? 0 : due - amount;
    money.paid = !cashLine ? paid : paid - amount < 0 ? 0 : paid - amount;
    money.refund = paidDrop;
    money.openDrop = dueDrop - paidDrop;
    return money;
}

QString MoneyText(double value)
{
    return QString::asprintf("%.2f", cents(value));
}
