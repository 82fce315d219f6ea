#pragma once

#include "posting/CashLedger.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QString>
#include <optional>

// The writes of the cash ledger dialog: income and expense entries, the ten transfers and loans,
// the administrator's correction and deletion, and the 净资产 the dialog stores when it opens.
// Each operation checks first, then writes in one transaction; its report is shown afterwards.

// One income or expense entry as the entry form hands it over.
struct CIncomeExpenseEntry
{
    int nKind = -1; // 0 收入, 1 支出, 2 有收有支
    QString strDate;
    QString strCategory;
    QString strName;
    QString strRemark;
    QString strIncome;  // the first amount (收入金额, or 支出金额 for kind 1)
    QString strExpense; // the second amount, kind 2 only
    QString strIncomeMethod;
    QString strExpenseMethod;
};

// The transfer and loan buttons, in the order of their handlers.
enum class CLedgerTransfer {
    Lend,
    Borrow,
    CashToCurrent,
    CashToFixed,
    CashToCreditCard,
    DebtorRepays,
    RepayCreditor,
    CurrentWithdraw,
    FixedWithdraw,
    CreditCardCash,
};

// A typed amount: a positive decimal number ("12", "0.5"); anything else (empty, "12abc", "-5",
// "1,000", "0") is none.
std::optional<double> PositiveAmount(const QString& text);

// A balance as its box shows it: up to 15 significant digits (1234.5, 300).
QString BalanceText(double value);
// "%f" with the trailing zeros and point cut: 1234.500000 -> "1234.5", 300.000000 -> "300".
QString TrimmedAmountText(double value);

// What the ledger showed when it was last listed: the balance row's balances and the highest 序号
// of the table then (0 when unknown: every journal row counts as seen).
struct CLedgerScreen
{
    CLedgerAmounts balances;
    qint64 lastKey = 0;
};
// Read in one go, as a listing shows them.
CLedgerScreen ReadLedgerScreen(db::Connection& connection);

class CCashLedgerPostings
{
public:
    explicit CCashLedgerPostings(CPostingContext context) : m_context(std::move(context)) {}

    // 增加收支: the checks of the entry (amounts, methods, date, text lengths), then the journal
    // row and the balance row together.
    CReport AddEntry(const CIncomeExpenseEntry& entry);
    // A transfer or loan of the typed amount, dated strToday ("%Y-%m-%d").
    CReport Transfer(CLedgerTransfer transfer, const QString& strAmount, const QString& strToday);
    // 更正: the administrator's change of each balance box (typed − shown, shown being what the
    // boxes held when the ledger was last listed) applied to the balance as it stands under the
    // row's lock, so that a posting made meanwhile elsewhere still counts; a box left as shown
    // leaves its account alone, and nobody else having posted, the typed balances are stored as
    // typed. 净资产 their sum, dated today, 收支名称 更正; bDeleteJournal also removes the journal
    // rows the ledger had when shown (a posting made since keeps its row). *after (when given)
    // receives the six balances stored.
    CReport Correct(const CLedgerScreen& shown, const CLedgerAmounts& typed, bool bDeleteJournal,
                    CLedgerAmounts* after = nullptr);
    // 删除 of one journal row by its 序号; the balances stay. The balance row is refused.
    CReport DeleteJournalRow(qint64 key);
    // The balance row's 净资产 rewritten as the sum of its six accounts, in one statement.
    CReport RewriteNetAssets();

    // The posting an entry makes (no checks): the table of kinds.
    static CLedgerPosting EntryPosting(const CIncomeExpenseEntry& entry, double amount,
                                       double expense, const QDateTime& date);
    static CLedgerPosting TransferPosting(CLedgerTransfer transfer, double amount,
                                          const QDateTime& date);

private:
    template <typename Write> CReport Run(Write&& write);

    CPostingContext m_context;
};
