#pragma once

#include <QString>
#include <QVector>

// The money of a purchase or a sale, worked out once from its lines as typed values. The question
// quotes it, the header stores it and the cash ledger books it, so the three never differ.

// How a line is paid: its 结帐情况.
enum class CLinePayment { Cash, Credit, Other };
// "现金" and "赊帐" (trailing blanks aside); any other text pays neither way.
CLinePayment LinePaymentOf(const QString& cell);

// One line of a document as the save counts it.
struct CDocumentLine
{
    double quantity = 0;
    double price = 0;     // 单价 as stored: after any discount
    double amount = 0;    // 金额: quantity × price brought to the cent
    double listPrice = 0; // the price before the discount its 单价 carries; 0 when none
    double cost = 0;      // 进价 (sales)
    // Bought and sold at once (现进现出): its cost is paid as it is sold, in cash or on credit.
    bool passedThrough = false;
    CLinePayment payment = CLinePayment::Other;
    // Its product was found (or it needs none): it moves stock and money. A line left out is
    // stored all the same.
    bool counted = true;
};

// Where a document's fees (其它支出, 其它收入) are paid.
enum class CFeesPaid { InCash, OnCredit };

struct CDocumentMoney
{
    double cashLines = 0;   // the 金额 of the counted lines paid in cash
    double creditLines = 0; // of those on credit
    double otherLines = 0;  // of those paid neither way: owed, never paid
    double fees = 0;        // purchase: 其它支出; sale: 其它收入 − 其它支出
    CFeesPaid feesPaid = CFeesPaid::InCash;
    double advance = 0;      // 预付款 / 预收款
    double costInCash = 0;   // the 进价 of lines bought and sold at once, paid in cash
    double costOnCredit = 0; // of those bought on credit
    // Of every line, counted or not: whether any is paid in cash, any on credit.
    bool anyCash = false;
    bool anyCredit = false;

    // 应付金额 / 应收金额: the lines and the fees.
    double Due() const;
    // What crosses the till with the document (and 已付金额 / 已收金额): the cash lines, the fees
    // paid in cash and the advance.
    double CashNow() const;
    // What is left on credit: the credit lines and the fees on credit, less the advance.
    double OnCredit() const;
    // The same figures to the cent.
    bool operator==(const CDocumentMoney& other) const;
    bool operator!=(const CDocumentMoney& other) const { return !(*this == other); }
};

// Adds up the lines; fees, where they are paid and the advance come from the header.
CDocumentMoney DocumentMoney(const QVector<CDocumentLine>& lines, double fees, CFeesPaid feesPaid,
                             double advance);

// A line taken back from a document (a sale's or a goods receipt's, whole or in part). Its amount
// comes off the document's due (应收金额 / 应付金额) and, for a line paid in cash, off what was
// paid (已收金额 / 已付金额), neither below 0. The money goes back as the header moved, never more:
// the cash refunded is what the paid amount fell by, and the partner's side of the ledger (债权 /
// 债务) moves by what the document's open balance (due − paid) fell by. So a document whose fees,
// discount or advance made it take in less than its lines gives back what it took in, in whichever
// order its lines come back.
struct CReturnedMoney
{
    double due = 0;      // the header's due afterwards
    double paid = 0;     // the header's paid amount afterwards
    double refund = 0;   // the cash that goes back: paid − the paid amount afterwards
    double openDrop = 0; // what the document owes less afterwards (below 0: owes more)
};
CReturnedMoney ReturnedMoney(double due, double paid, double amount, bool cashLine);

// A sum as a question quotes it: "%.2f" of the figure brought to the cent.
QString MoneyText(double value);
