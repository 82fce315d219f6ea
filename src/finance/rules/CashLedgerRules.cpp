/*
 * Turns typed input into ledger postings and writes them in transactions. AddEntry and Transfer
 * check the input, let EntryPosting or TransferPosting build the journal row and the signed
 * movement of each account, and pass both to PostLedger inside Run. Correct, DeleteJournalRow and
 * RewriteNetAssets change 收支明细表 directly, also inside Run. That table holds the journal and the
 * balance row together, the balance row being the one with the lowest 序号, so the deletions here
 * have to keep clear of it.
 */
#include "CashLedgerRules.h"

#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"

using namespace Qt::StringLiterals;

namespace {

using A = CLedgerAccount;

// One fixed line per transfer button. Cash is one side of each transfer, so only the other account
// is named.
struct CTransferRow
{
    QString kind;
    QString name;
    bool income; // 收: cash comes in and the other account goes down; 支: the reverse
    A other;
};

const CTransferRow& transferRow(CLedgerTransfer transfer)
{
    // Indexed by the enum's value: the rows must stand in the order of CLedgerTransfer, and a new
    // transfer needs its row at the same position.
    static const CTransferRow rows[] = {
        {u"债权"_s, u"借出"_s, false, A::Receivables},
        {u"债务"_s, u"借入"_s, true, A::Payables},
        {u"转帐"_s, u"现金存活期"_s, false, A::Current},
        {u"转帐"_s, u"现金存定期"_s, false, A::Fixed},
        // The button reads 现金存信用卡; its rows have always been named 现金转信用卡.
        {u"转帐"_s, u"现金转信用卡"_s, false, A::CreditCard},
        {u"债权"_s, u"别人还我欠款"_s, true, A::Receivables},
        {u"债务"_s, u"还别人欠款"_s, false, A::Payables},
        {u"活期"_s, u"活期取款"_s, true, A::Current},
        {u"定期"_s, u"定期取款"_s, true, A::Fixed},
        {u"信用卡"_s, u"信用卡取现"_s, true, A::CreditCard},
    };
    return rows[int(transfer)];
}

QString dateRefusal(const QString& text)
{
    return u"日期:"_s + text + u"日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s;
}

} // namespace

// Digits and at most one point pass the scan, so a sign, an exponent, a comma or an inner space
// gives none. "." fails for want of a digit; "0.00" passes the scan and is refused by the test of
// the value.
std::optional<double> PositiveAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool point = false;
    bool digit = false;
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    const std::optional<double> value = db::parseNumberText(t);
    if (!value || !(*value > 0))
        return std::nullopt;
    return value;
}

QString BalanceText(double value)
{
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3. From 1e15 upwards the 'g'
    // format changes to exponent notation.
    return QString::number(value, 'g', 15);
}

QString TrimmedAmountText(double value)
{
    return fieldtext::TrimmedFloatText(value);
}

CLedgerPosting CCashLedgerPostings::EntryPosting(const CIncomeExpenseEntry& entry, double amount,
                                                 double expense, const QDateTime& date)
{
    // AddEntry has checked the names that count. For kinds 0 and 1 the second method is not
    // checked there, and m2 is not used below.
    CLedgerAccount m1 = A::Cash;
    CLedgerAccount m2 = A::Cash;
    LedgerAccountFromName(entry.strIncomeMethod, &m1);
    LedgerAccountFromName(entry.strExpenseMethod, &m2);

    CLedgerPosting posting;
    CLedgerJournalRow row;
    row.date = date;
    row.kind = entry.strCategory;
    row.name = entry.strName;
    // The row has a single method field, so a kind 2 entry names its income account here; the
    // expense account shows only through its figure.
    row.method = entry.strIncomeMethod;
    row.remark = entry.strRemark;
    switch (entry.nKind) {
    case 0:
        row.income = amount;
        posting.movement[m1] = amount;
        break;
    case 1:
        row.expense = amount;
        posting.movement[m1] = -amount;
        break;
    default:
        row.income = amount;
        row.expense = expense;
        // Two assignments to the same account would keep only the second, so the net is stored:
        // 100 in and 30 out on 现金 moves cash by 70, while the row still records 收 100 and 支 30.
        // With 30 out of 活期 instead, cash moves by 100 and 活期 by -30.
        if (m1 == m2) {
            posting.movement[m1] = amount - expense;
        } else {
            posting.movement[m1] = amount;
            posting.movement[m2] = -expense;
        }
        break;
    }
    // The dialog's rows show the signed movement of each account they move.
    for (int i = 0; i < kLedgerAccountCount; ++i) {
        // The test for m1 gives the named account a figure even when nothing moves, as with 50 in
        // and 50 out on the same account.
        if (posting.movement.values[size_t(i)] != 0 || CLedgerAccount(i) == m1)
            row.accounts[size_t(i)] = CLedgerFigure::Of(posting.movement.values[size_t(i)]);
    }
    posting.journal = row;
    return posting;
}

CLedgerPosting CCashLedgerPostings::TransferPosting(CLedgerTransfer transfer, double amount,
                                                    const QDateTime& date)
{
    const CTransferRow& t = transferRow(transfer);
    // The two sides cancel, so the sum of the six accounts stays the same. Borrowing 200 moves
    // cash by 200 and 债务 by -200: a debt is a negative balance.
    const double cash = t.income ? amount : -amount;
    CLedgerPosting posting;
    posting.movement[A::Cash] = cash;
    posting.movement[t.other] = -cash;
    CLedgerJournalRow row;
    row.date = date;
    row.dateWithTime = false;
    row.kind = t.kind;
    row.name = t.name;
    row.method = u"现金"_s;
    if (t.income)
        row.income = amount;
    else
        row.expense = amount;
    row.Account(A::Cash) = CLedgerFigure::Of(cash);
    // Only Lend writes its second account into the journal row; the other transfers move theirs
    // through posting.movement alone.
    if (transfer == CLedgerTransfer::Lend)
        row.Account(A::Receivables) = CLedgerFigure::Of(amount);
    posting.journal = row;
    return posting;
}

template <typename Write> CReport CCashLedgerPostings::Run(Write&& write)
{
    // The writes of this class all pass through here. A step that must refuse throws CRefusal, as
    // DeleteJournalRow does, since it has no report to return.
    return Guarded([&](CReport&) { SaveTransaction(m_context.Db(), CBooks::Moved, write); });
}

CReport CCashLedgerPostings::AddEntry(const CIncomeExpenseEntry& entry)
{
    CReport report;
    if (entry.nKind < 0 || entry.nKind > 2) {
        report.Refuse(u"请选择收入/支出/有收有支!"_s);
        return report;
    }
    // The same number goes to the journal's 收/支 and to the balances: a text that is no positive
    // number would have reached one as text and the other by its leading digits.
    const std::optional<double> amount = PositiveAmount(entry.strIncome);
    if (!amount) {
        report.Refuse(u"请输入金额!"_s);
        return report;
    }
    // Kinds 0 and 1 keep this 0, so the dereference below is valid and whatever strExpense holds
    // is not looked at.
    std::optional<double> expense = 0.0;
    if (entry.nKind == 2) {
        expense = PositiveAmount(entry.strExpense);
        if (!expense) {
            report.Refuse(u"请输入支出金额!"_s);
            return report;
        }
    }
    // A method names the account column it moves: only the six names can be posted.
    for (const QString& method :
         {entry.strIncomeMethod, entry.nKind == 2 ? entry.strExpenseMethod : u"现金"_s}) {
        // For kinds 0 and 1 the fixed 现金 takes the place of the second method, so an unused field
        // cannot cause a refusal.
        if (!LedgerAccountFromName(method, nullptr)) {
            report.Refuse(method + u" 不是付款方式，请选择现金、信用卡、活期、定期、债权或债务!"_s);
            return report;
        }
    }
    const QString dateText = entry.strDate.trimmed();
    const std::optional<QDateTime> date = db::parseDateTimeText(dateText);
    if (!fieldtext::IsCalendarDate(dateText) || !date) {
        report.Refuse(dateRefusal(dateText), CReport::Style::Application);
        return report;
    }
    const CLedgerPosting posting = EntryPosting(entry, *amount, *expense, *date);
    // This check uses the connection outside Run, so a database error has to be turned into a
    // refusal here.
    try {
        report = CheckLedgerTypedTexts(m_context.Db(), *posting.journal);
    } catch (const db::DbError& error) {
        report.Refuse(error.description());
    }
    if (report.Refused())
        return report;
    return Run([&] { PostLedger(m_context, posting); });
}

CReport CCashLedgerPostings::Transfer(CLedgerTransfer transfer, const QString& strAmount,
                                      const QString& strToday)
{
    CReport report;
    const std::optional<double> amount = PositiveAmount(strAmount);
    if (!amount) {
        report.Refuse(u"请输入金额!"_s);
        return report;
    }
    const std::optional<QDateTime> date = db::parseDateTimeText(strToday);
    // Unlike AddEntry, an unreadable date is not refused: the context's own day at midnight is
    // used.
    const QDateTime day = date ? *date : QDateTime(m_context.now.date(), QTime(0, 0));
    const CLedgerPosting posting = TransferPosting(transfer, *amount, day);
    return Run([&] { PostLedger(m_context, posting); });
}

CLedgerScreen ReadLedgerScreen(db::Connection& connection)
{
    CLedgerScreen screen;
    screen.balances = ReadLedgerBalances(connection);
    // On an empty table MAX yields one row with NULL, which reads as 0, the value Correct takes as
    // unknown.
    db::Recordset rs(connection, u"SELECT MAX(序号) FROM 收支明细表"_s);
    if (!rs.isEOF())
        screen.lastKey = rs.value(0).toLongLong();
    return screen;
}

CReport CCashLedgerPostings::Correct(const CLedgerScreen& screen, const CLedgerAmounts& typed,
                                     bool bDeleteJournal, CLedgerAmounts* after)
{
    return Run([&] {
        db::Connection& connection = m_context.Db();
        // The balance row is created if needed and locked before it is read, so the standing
        // balances below cannot change before the new ones are written.
        const qint64 key = EnsureLedgerBalanceRow(connection, m_context.now);
        connection.backend().lockRowsForWrites(u"收支明细表"_s, u"序号"_s, {key});
        db::Recordset rs(connection, u"SELECT * FROM 收支明细表 WHERE 序号=?"_s, {key});
        rs.setValue(u"日期"_s, QDateTime(m_context.now.date(), QTime(0, 0)));
        rs.setValue(u"收支名称"_s, u"更正"_s);
        rs.setValue(u"支付方式"_s, u"现金"_s);
        rs.setValue(u"收"_s, 0.0);
        rs.setValue(u"支"_s, 0.0);
        // Take 100 shown and 120 typed. If the row still holds 100, 120 is stored; if a posting
        // elsewhere has raised it to 150, 150 + (120 - 100) = 170 is stored. A box left at 100
        // keeps the 150. The comparisons are exact, so even a difference in the last digit counts
        // as a change.
        const CLedgerAmounts& shown = screen.balances;
        CLedgerAmounts stored;
        for (int i = 0; i < kLedgerAccountCount; ++i) {
            const QString& column = LedgerAccountNames()[i];
            const QVariant value = rs.value(column);
            const double standing = value.isNull() ? 0.0 : value.toDouble();
            const size_t k = size_t(i);
            // Nobody else having posted, the typed balance is stored as typed (no rounding of
            // a difference added back).
            if (typed.values[k] == shown.values[k])
                stored.values[k] = standing;
            else if (standing == shown.values[k])
                stored.values[k] = typed.values[k];
            else
                stored.values[k] = standing + (typed.values[k] - shown.values[k]);
            rs.setValue(column, stored.values[k]);
        }
        rs.setValue(u"净资产"_s, stored.NetAssets());
        rs.update();
        // The lower bound spares the balance row, the upper one the rows posted since the listing:
        // with key 1 and lastKey 40, rows 2 to 40 go and 41 stays. With lastKey 0 everything above
        // the balance row goes.
        if (bDeleteJournal && screen.lastKey > 0)
            connection.execute(u"DELETE FROM 收支明细表 WHERE 序号>? AND 序号<=?"_s,
                               {key, screen.lastKey});
        else if (bDeleteJournal)
            connection.execute(u"DELETE FROM 收支明细表 WHERE 序号>?"_s, {key});
        // Filled before the transaction has ended, so the values count only if the report shows no
        // refusal.
        if (after)
            *after = stored;
    });
}

CReport CCashLedgerPostings::DeleteJournalRow(qint64 key)
{
    return Run([&] {
        db::Connection& connection = m_context.Db();
        // The month view lists by date, so the balance row can stand on any grid row: it is
        // never deleted, wherever it is listed.
        if (key == LedgerBalanceRowKey(connection))
            throw CRefusal(u"第一行不能删除！"_s);
        connection.execute(u"DELETE FROM 收支明细表 WHERE 序号=?"_s, {key});
    });
}

CReport CCashLedgerPostings::RewriteNetAssets()
{
    return Run([&] {
        QStringList sum;
        for (const QString& column : LedgerAccountNames())
            sum << u"COALESCE("_s + column + u",0)"_s;
        // Without COALESCE one NULL account would make the whole sum NULL. The database computes
        // the sum from the row as it stands, so no balance read earlier is written back. On an
        // empty table MIN is NULL and no row matches.
        m_context.Db().execute(u"UPDATE 收支明细表 SET 净资产="_s + sum.join(u'+') +
                               u" WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s);
    });
}
