#pragma once

#include "Report.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

struct CPostingContext;

namespace db {
class Connection;
}

// The cash ledger 收支明细表. Its row with the lowest 序号 is the balance row: it holds the
// balance of each of the six money accounts and is the only place that does. Every other row is
// a journal row recording one posting; its account columns are for display and never summed.
//
// Every money movement of the program (purchase save, sales posting, settlements, returns, the
// cash ledger dialog) goes through PostLedger below, inside the caller's own transaction.

// The six accounts, in the order of their columns.
enum class CLedgerAccount { Cash, CreditCard, Current, Fixed, Receivables, Payables };
constexpr int kLedgerAccountCount = 6;

// "现金", "信用卡", "活期", "定期", "债权", "债务".
QString LedgerAccountColumn(CLedgerAccount account);
// The six names in column order: the only payment methods that name an account.
const QStringList& LedgerAccountNames();
// The account a payment method names; false for any other text ("赊帐", a typed word).
bool LedgerAccountFromName(const QString& name, CLedgerAccount* account);

// One figure per account: balances, or signed movements (receipt +, payment -, a receivable
// arising +, a payable arising - since 债务 is held negative).
struct CLedgerAmounts
{
    std::array<double, kLedgerAccountCount> values{};

    double& operator[](CLedgerAccount account) { return values[size_t(account)]; }
    double operator[](CLedgerAccount account) const { return values[size_t(account)]; }
    // 净资产: the sum of the six (债务 negative, so what is owed is subtracted).
    double NetAssets() const;
    bool IsZero() const;
};

// What a journal row shows in one account column.
struct CLedgerFigure
{
    enum class Basis {
        None,              // the column stays empty
        Amount,            // the poster's own figure (the ledger dialog's signed movements)
        BalanceAfter,      // the account's balance after this posting
        BalanceBeforePlus, // the balance before this posting plus amount
    };
    Basis basis = Basis::None;
    double amount = 0;

    static CLedgerFigure Of(double value) { return {Basis::Amount, value}; }
    static CLedgerFigure NewBalance() { return {Basis::BalanceAfter, 0}; }
    static CLedgerFigure OldBalancePlus(double value) { return {Basis::BalanceBeforePlus, value}; }
};

// A journal row. Texts are the program's own and are cut to their columns; a text the operator
// typed must pass CheckLedgerTypedTexts before the transaction opens.
struct CLedgerJournalRow
{
    QDateTime date;
    bool dateWithTime = true;      // false: the day alone, as the cash ledger dialog stores it
    QString kind;                  // 收支类别
    QString name;                  // 收支名称
    QString method;                // 支付方式
    std::optional<double> income;  // 收; unset stays empty
    std::optional<double> expense; // 支
    QString remark;                // 备注; "" stays empty
    std::array<CLedgerFigure, kLedgerAccountCount> accounts{};

    CLedgerFigure& Account(CLedgerAccount account) { return accounts[size_t(account)]; }
};

// What some postings also write into the balance row (settlements and returns keep their last
// description and amount there). 收支类别 and 净资产 of the balance row are never written.
struct CLedgerBalanceRowTexts
{
    std::optional<QString> name;   // 收支名称
    std::optional<QString> method; // 支付方式
    std::optional<double> income;  // 收
    std::optional<double> expense; // 支
};

struct CLedgerPosting
{
    CLedgerAmounts movement;                  // 0 leaves an account alone
    std::optional<CLedgerJournalRow> journal; // none: a credit-only document adds no row
    std::optional<CLedgerBalanceRowTexts> balanceRow;
};

// The movement of an open balance settled in cash: a receivable collected (现金 +, 债权 −) or a
// payable paid (现金 −, 债务 + : 债务 is held negative, so paying moves it towards 0).
CLedgerAmounts CashSettlementMovement(bool receivable, double amount);

struct CLedgerPostingResult
{
    CLedgerAmounts before; // the balances this posting started from
    CLedgerAmounts after;  // read back after the update, in the same transaction
    qint64 balanceRowKey = 0;
    qint64 journalKey = 0; // 序号 of the journal row added; 0 when none
};

// Posts one money movement: the balance row's accounts move by the signed amounts in one
// relative statement (x = x + delta, so postings of several workstations all count), the
// optional texts go into the balance row, and the optional journal row is appended.
//
// Runs inside the caller's save transaction and neither opens nor commits one; shows nothing.
// A table without a balance row gets one first (all 0, "合计项", "初始化", "现金"). Every
// failure throws db::DbError: the caller's transaction then rolls the whole save back.
CLedgerPostingResult PostLedger(const CPostingContext& context, const CLedgerPosting& posting);

// The balance row's 序号 (the lowest); 0 when the table is empty.
qint64 LedgerBalanceRowKey(db::Connection& connection);
// The balance row's 序号, the row created when the table has none. Inside a transaction: the
// table is locked against other writers first, so two workstations never both create one.
qint64 EnsureLedgerBalanceRow(db::Connection& connection, const QDateTime& now);
// The six balances of the balance row, an empty column read as 0; all 0 without a balance row.
CLedgerAmounts ReadLedgerBalances(db::Connection& connection);

// Refusals for typed texts of a journal row (收支类别, 收支名称, 备注) that do not fit their
// columns; empty when all fit. Checked before the transaction opens.
CReport CheckLedgerTypedTexts(db::Connection& connection, const CLedgerJournalRow& row);
