/*
 * Exercises the cash ledger kept in 收支明细表, where the row with the lowest 序号 holds the running
 * balances and the rows after it form the journal. Two table-driven suites build a fresh ledger,
 * make one posting and then compare both the new journal row and the moved balances. A third suite
 * uses LedgerFixture to run several postings, corrections, deletions and listings on one ledger.
 * These run on the database engines that allEngines() yields; the last tests check search terms
 * and amount texts without a database.
 */
#include "LedgerFixture.h"

#include "finance/rules/LedgerListing.h"
#include "posting/ClickedSearch.h"

namespace {

using A = CLedgerAccount;

// Builds an entry whose texts are fixed, so a case differs only in kind, amounts and methods. The
// first amount goes into strIncome even for an expense: entry(1, 80, 信用卡) has no strExpense and is
// expected to post -80. Only kind 2 cases fill the second amount.
CIncomeExpenseEntry entry(int kind, const QString& a, const QString& m1, const QString& b = {},
                          const QString& m2 = u"现金"_s)
{
    CIncomeExpenseEntry e;
    e.nKind = kind;
    e.strDate = u"2012-5-3"_s;
    e.strCategory = u"日常水电"_s;
    e.strName = u"水电"_s;
    e.strRemark = u"五月"_s;
    e.strIncome = a;
    e.strIncomeMethod = m1;
    e.strExpense = b;
    e.strExpenseMethod = m2;
    return e;
}

// --- 增加收支 by kind

struct EntryCase
{
    CIncomeExpenseEntry entry;
    QString method;                            // 支付方式 of the journal row
    // Signed amounts. A ledger account not named here must be NULL in the journal row, not zero.
    QVector<QPair<QString, double>> journal;   // account columns of the journal row
    // Signed changes added to the opening balances; an account not named must keep its opening
    // balance.
    QVector<QPair<QString, double>> movements; // of the balance row
    // Whether 收 and 支 are filled in the journal row. Kind 2 fills both, even where the account
    // column holds only the net.
    bool hasIncome, hasExpense;
};

class EntryTest : public DbCaseTest<EntryCase>
{
};

// Posts one entry to a ledger holding only its balance row, then reads both rows back: the journal
// row for what was recorded, the balance row for what moved.
TEST_P(EntryTest, PostsTheKindsTable)
{
    if (!ready())
        return;
    // The tables have to exist before the upgrade runs, and the balances below are set on the
    // upgraded table.
    CreateShippedTables(conn());
    ASSERT_EQ(UpgradeDatabase(conn()), CSchemaUpgrade::Result::Completed);
    // No WHERE is needed: the balance row is the only row at this point, as the count of two after
    // one posting confirms.
    conn().execute(u"UPDATE 收支明细表 SET 现金=500, 活期=500"_s);
    CPostingContext context;
    context.connection = &conn();
    // The clock reads 09:12, yet the journal row is expected at midnight, because its date comes
    // from the entry's strDate.
    context.now = QDateTime(QDate(2012, 5, 3), QTime(9, 12));
    const EntryCase& c = testCase();

    const CReport report = CCashLedgerPostings(context).AddEntry(c.entry);
    // Stops here on a refusal and prints its text; otherwise the row checks below would fail
    // without showing the reason.
    ASSERT_FALSE(report.Refused()) << report.RefusalText().toStdString();

    db::Recordset rs(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号"_s);
    // One balance row plus exactly one journal row: an entry with both income and expense must not
    // become two rows.
    ASSERT_EQ(rs.recordCount(), 2);
    // Ordering by 序号 puts the balance row at 0 and the new journal row at 1.
    rs.moveTo(1);
    EXPECT_EQ(rs.value(u"支付方式"_s).toString(), c.method);
    EXPECT_EQ(rs.value(u"收支类别"_s).toString(), u"日常水电"_s);
    EXPECT_EQ(rs.value(u"收支名称"_s).toString(), u"水电"_s);
    EXPECT_EQ(rs.value(u"备注"_s).toString(), u"五月"_s);
    EXPECT_EQ(rs.value(u"日期"_s).toDateTime(), QDateTime(QDate(2012, 5, 3), QTime(0, 0)));
    EXPECT_EQ(!rs.isNull(u"收"_s), c.hasIncome);
    EXPECT_EQ(!rs.isNull(u"支"_s), c.hasExpense);
    // Goes through the whole list of ledger accounts, not just those of the case, so an amount
    // written to a wrong column is caught too.
    for (const QString& column : LedgerAccountNames()) {
        double expected = 0;
        bool set = false;
        for (const auto& [name, value] : c.journal) {
            if (name == column) {
                expected = value;
                set = true;
            }
        }
        EXPECT_EQ(!rs.isNull(column), set) << column.toStdString();
        EXPECT_DOUBLE_EQ(rs.value(column).toDouble(), expected) << column.toStdString();
    }
    rs.moveTo(0);
    for (const QString& column : LedgerAccountNames()) {
        // Opening balance plus movement. With 100 received by 活期 and 30 paid in 现金, 活期 must reach
        // 600 and 现金 470, while the other accounts stay at 0.
        double expected = column == u"现金"_s || column == u"活期"_s ? 500 : 0;
        for (const auto& [name, value] : c.movements) {
            if (name == column)
                expected += value;
        }
        EXPECT_DOUBLE_EQ(rs.value(column).toDouble(), expected) << column.toStdString();
    }
}

// The two kind 2 cases differ in one point: the same method on both sides nets into one column
// (100 - 30 = 70 in 现金), while different methods keep 100 in 活期 and -30 in 现金. 支付方式 then shows the
// income's method.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryTest,
    ::testing::Combine(
        allEngines(), ::testing::Values(EntryCase{entry(0, u"100"_s, u"现金"_s),
                                                  u"现金"_s,
                                                  {{u"现金"_s, 100}},
                                                  {{u"现金"_s, 100}},
                                                  true,
                                                  false},
                                        EntryCase{entry(1, u"80"_s, u"信用卡"_s),
                                                  u"信用卡"_s,
                                                  {{u"信用卡"_s, -80}},
                                                  {{u"信用卡"_s, -80}},
                                                  false,
                                                  true},
                                        EntryCase{entry(2, u"100"_s, u"现金"_s, u"30"_s, u"现金"_s),
                                                  u"现金"_s,
                                                  {{u"现金"_s, 70}},
                                                  {{u"现金"_s, 70}},
                                                  true,
                                                  true},
                                        EntryCase{entry(2, u"100"_s, u"活期"_s, u"30"_s, u"现金"_s),
                                                  u"活期"_s,
                                                  {{u"活期"_s, 100}, {u"现金"_s, -30}},
                                                  {{u"活期"_s, 100}, {u"现金"_s, -30}},
                                                  true,
                                                  true},
                                        EntryCase{entry(0, u"12.5"_s, u"债权"_s),
                                                  u"债权"_s,
                                                  {{u"债权"_s, 12.5}},
                                                  {{u"债权"_s, 12.5}},
                                                  true,
                                                  false},
                                        EntryCase{entry(1, u"40"_s, u"债务"_s),
                                                  u"债务"_s,
                                                  {{u"债务"_s, -40}},
                                                  {{u"债务"_s, -40}},
                                                  false,
                                                  true})),
    EntryTest::name);

// --- the ten transfers and loans

struct TransferCase
{
    CLedgerTransfer transfer;
    QString kind;
    QString name;
    // True when cash comes in. It decides the sign of the cash movement and whether 收 or 支 carries
    // the 50.
    bool income;
    QString other;      // the second account of the balance row
    // Signed, and opposite to the cash movement. Borrowing gives -50 because 债务 is stored as a
    // negative balance.
    double otherMove;   // its movement for 50
    double journalDebt; // 债权 of the journal row (借出 only)
};

class TransferTest : public DbCaseTest<TransferCase>
{
};

// Makes one transfer of 50 and checks both accounts in the balance row, the texts and amounts of
// the journal row, and that the total is unchanged.
TEST_P(TransferTest, MovesCashAndTheSecondAccount)
{
    if (!ready())
        return;
    CreateShippedTables(conn());
    ASSERT_EQ(UpgradeDatabase(conn()), CSchemaUpgrade::Result::Completed);
    // 债务 opens at -200 as money owed, so the net assets are 5 * 200 - 200 = 800, the figure
    // expected again at the end.
    conn().execute(u"UPDATE 收支明细表 SET 现金=200, 信用卡=200, 活期=200, 定期=200, 债权=200, "
                   "债务=-200"_s);
    CPostingContext context;
    context.connection = &conn();
    context.now = QDateTime(QDate(2012, 5, 3), QTime(9, 12));
    const TransferCase& c = testCase();

    // The date passed is a day before the clock in the context, so the 日期 check below shows that
    // the argument is used and not the current day.
    const CReport report =
        CCashLedgerPostings(context).Transfer(c.transfer, u"50"_s, u"2012-5-2"_s);
    ASSERT_FALSE(report.Refused()) << report.RefusalText().toStdString();

    db::Recordset rs(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号"_s);
    ASSERT_EQ(rs.recordCount(), 2);
    const double cash = c.income ? 50 : -50;
    EXPECT_DOUBLE_EQ(rs.value(u"现金"_s).toDouble(), 200 + cash);
    // 债务 starts from -200, the other accounts from 200. Borrowing 50 takes it to -250, and
    // repaying a creditor 50 brings it to -150.
    EXPECT_DOUBLE_EQ(rs.value(c.other).toDouble(),
                     (c.other == u"债务"_s ? -200 : 200) + c.otherMove);
    rs.moveTo(1);
    EXPECT_EQ(rs.value(u"收支类别"_s).toString(), c.kind);
    EXPECT_EQ(rs.value(u"收支名称"_s).toString(), c.name);
    // The payment method is 现金 for all ten transfers, as cash is one side of each.
    EXPECT_EQ(rs.value(u"支付方式"_s).toString(), u"现金"_s);
    EXPECT_EQ(rs.value(u"日期"_s).toDateTime(), QDateTime(QDate(2012, 5, 2), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(rs.value(c.income ? u"收"_s : u"支"_s).toDouble(), 50);
    // The opposite column must be NULL, not zero.
    EXPECT_TRUE(rs.isNull(c.income ? u"支"_s : u"收"_s));
    EXPECT_DOUBLE_EQ(rs.value(u"现金"_s).toDouble(), cash);
    // Only Lend expects an amount here. DebtorRepays lowers the 债权 balance by 50 but expects 0 in
    // the journal column; a NULL would pass as well, since it reads as 0.
    EXPECT_DOUBLE_EQ(rs.value(u"债权"_s).toDouble(), c.journalDebt);
    // A transfer moves money between accounts: 总资金 stays.
    EXPECT_DOUBLE_EQ(ReadLedgerBalances(conn()).NetAssets(), 800);
}

// In each case cash and the second account move by 50 in opposite directions, which is why the net
// assets can be checked against one constant.
INSTANTIATE_TEST_SUITE_P(
    Buttons, TransferTest,
    ::testing::Combine(allEngines(),
                       ::testing::Values(TransferCase{CLedgerTransfer::Lend, u"债权"_s, u"借出"_s,
                                                      false, u"债权"_s, 50, 50},
                                         TransferCase{CLedgerTransfer::Borrow, u"债务"_s, u"借入"_s,
                                                      true, u"债务"_s, -50, 0},
                                         TransferCase{CLedgerTransfer::CashToCurrent, u"转帐"_s,
                                                      u"现金存活期"_s, false, u"活期"_s, 50, 0},
                                         TransferCase{CLedgerTransfer::CashToFixed, u"转帐"_s,
                                                      u"现金存定期"_s, false, u"定期"_s, 50, 0},
                                         TransferCase{CLedgerTransfer::CashToCreditCard, u"转帐"_s,
                                                      u"现金转信用卡"_s, false, u"信用卡"_s, 50, 0},
                                         TransferCase{CLedgerTransfer::DebtorRepays, u"债权"_s,
                                                      u"别人还我欠款"_s, true, u"债权"_s, -50, 0},
                                         TransferCase{CLedgerTransfer::RepayCreditor, u"债务"_s,
                                                      u"还别人欠款"_s, false, u"债务"_s, 50, 0},
                                         TransferCase{CLedgerTransfer::CurrentWithdraw, u"活期"_s,
                                                      u"活期取款"_s, true, u"活期"_s, -50, 0},
                                         TransferCase{CLedgerTransfer::FixedWithdraw, u"定期"_s,
                                                      u"定期取款"_s, true, u"定期"_s, -50, 0},
                                         TransferCase{CLedgerTransfer::CreditCardCash, u"信用卡"_s,
                                                      u"信用卡取现"_s, true, u"信用卡"_s, -50, 0})),
    TransferTest::name);

// --- the rest on one ledger

class CashLedgerRulesTest : public LedgerFixture
{
};

// Follows one ledger through an expense, a loan given and a loan taken, and separates the stored
// 净资产 from the account balances it is computed from.
TEST_P(CashLedgerRulesTest, WorkedExampleAndTheNetAssetsOfTheOpening)
{
    if (!ready())
        return;
    setBalances(u"现金=1000, 净资产=1000"_s);
    ASSERT_FALSE(postings().AddEntry(entry(1, u"200"_s, u"现金"_s)).Refused());
    ASSERT_FALSE(postings().Transfer(CLedgerTransfer::Lend, u"300"_s, u"2012-5-3"_s).Refused());
    ASSERT_FALSE(postings().Transfer(CLedgerTransfer::Borrow, u"100"_s, u"2012-5-3"_s).Refused());

    // 1000 - 200 spent - 300 lent + 100 borrowed = 600.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 600);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 300);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s), -100);
    EXPECT_DOUBLE_EQ(cell(1, u"现金"_s).toDouble(), -200);
    EXPECT_DOUBLE_EQ(cell(2, u"现金"_s).toDouble(), -300);
    EXPECT_DOUBLE_EQ(cell(2, u"债权"_s).toDouble(), 300);
    EXPECT_DOUBLE_EQ(cell(3, u"现金"_s).toDouble(), 100);
    // Postings move the accounts but leave the stored 净资产 alone, so it still shows the opening
    // 1000.
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 1000);

    ASSERT_FALSE(postings().RewriteNetAssets().Refused());
    // Only the rewrite brings it up to date: 600 + 300 - 100 = 800. The 200 spent is the whole
    // difference, since lending and borrowing cancel out.
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 800);

    // A NULL account counts as zero in the sum: 600 + 0 - 100 = 500. The UPDATE has no WHERE and
    // touches the journal rows too, but balance() reads only the row with the lowest key.
    setBalances(u"现金=600, 债权=0, 债务=-100, 定期=NULL"_s);
    ASSERT_FALSE(postings().RewriteNetAssets().Refused());
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 500);
}

// Sends bad amounts, methods, dates and an overlong name, expects the matching refusal each time,
// and finally checks that the table is as it was.
TEST_P(CashLedgerRulesTest, AmountsMethodsAndDatesAreCheckedBeforeAnythingIsWritten)
{
    if (!ready())
        return;
    setBalances(u"现金=100"_s);
    // A bad first amount gives 请输入金额, a bad second one 请输入支出金额. Zero, a minus sign, a thousands
    // comma and trailing letters are all refused, and kind -1 stands for no choice made.
    const struct
    {
        CIncomeExpenseEntry entry;
        QString message;
    } cases[] = {
        {entry(0, u""_s, u"现金"_s), u"请输入金额!"_s},
        {entry(0, u"12abc"_s, u"现金"_s), u"请输入金额!"_s},
        {entry(1, u"-5"_s, u"现金"_s), u"请输入金额!"_s},
        {entry(1, u"1,000"_s, u"现金"_s), u"请输入金额!"_s},
        {entry(0, u"0"_s, u"现金"_s), u"请输入金额!"_s},
        {entry(2, u"100"_s, u"现金"_s, u"12abc"_s), u"请输入支出金额!"_s},
        {entry(2, u"100"_s, u"现金"_s, u""_s), u"请输入支出金额!"_s},
        {entry(-1, u"100"_s, u"现金"_s), u"请选择收入/支出/有收有支!"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(postings().AddEntry(c.entry).RefusalText(), c.message)
            << c.entry.strIncome.toStdString() << "/" << c.entry.strExpense.toStdString();
    }
    for (const QString& amount : {u""_s, u"12abc"_s, u"-5"_s, u"1,000"_s})
        EXPECT_EQ(postings().Transfer(CLedgerTransfer::Lend, amount, u"2012-5-3"_s).RefusalText(),
                  u"请输入金额!"_s);

    // 赊帐 is not an accepted payment method; the refusal must begin with the offending text.
    EXPECT_TRUE(
        postings().AddEntry(entry(0, u"5"_s, u"赊帐"_s)).RefusalText().startsWith(u"赊帐"_s));

    CIncomeExpenseEntry badDate = entry(0, u"5"_s, u"现金"_s);
    // One date has the right form but no such month or day, the other is not numeric at all. Both
    // get the same message, with the typed text quoted in it.
    for (const QString& date : {u"2012-13-45"_s, u"五月三日"_s}) {
        badDate.strDate = date;
        const CReport report = postings().AddEntry(badDate);
        ASSERT_TRUE(report.Refused());
        EXPECT_EQ(report.RefusalText(),
                  u"日期:"_s + date + u"日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s);
        EXPECT_EQ(report.Entries().front().style, CReport::Style::Application);
    }

    CIncomeExpenseEntry longName = entry(0, u"5"_s, u"现金"_s);
    // 26 characters is more than 收支名称 accepts, and the entry is refused rather than shortened.
    longName.strName = QString(26, QChar(0x6C34));
    EXPECT_TRUE(postings().AddEntry(longName).RefusalText().contains(u"收支名称字段太长了"_s));

    // Still just the balance row with its 100, so none of the refusals above left a journal row or
    // moved cash.
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 100);
}

// Corrects the balances twice with nobody else posting, first keeping the journal and then
// clearing it.
TEST_P(CashLedgerRulesTest, CorrectionOverwritesTheBalancesAndMayClearTheJournal)
{
    if (!ready())
        return;
    addRow(u"2012-5-1"_s, u"支出"_s, u"房租"_s, 0, 500);
    addRow(u"2012-5-2"_s, u"收入"_s, u"货款"_s, 300, 0);
    // Accounts not assigned here count as zero, as the net assets of 1000 - 200 = 800 show.
    CLedgerAmounts balances;
    balances[A::Cash] = 1000;
    balances[A::Payables] = -200;

    ASSERT_FALSE(postings().Correct(ReadLedgerScreen(conn()), balances, false).Refused());
    // Unlike a posting, a correction stores the new 净资产 itself, with no call to RewriteNetAssets.
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 800);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 1000);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s), -200);
    // The correction also labels the balance row as 合计项 / 更正 and dates it without a time of day.
    EXPECT_EQ(cell(0, u"收支类别"_s).toString(), u"合计项"_s);
    EXPECT_EQ(cell(0, u"收支名称"_s).toString(), u"更正"_s);
    EXPECT_EQ(cell(0, u"支付方式"_s).toString(), u"现金"_s);
    EXPECT_EQ(cell(0, u"日期"_s).toDateTime(), QDateTime(QDate(2012, 5, 3), QTime(0, 0)));
    EXPECT_EQ(count(u"收支明细表"_s), 3);

    balances[A::Cash] = 50;
    ASSERT_FALSE(postings().Correct(ReadLedgerScreen(conn()), balances, true).Refused());
    // Clearing removes both journal rows but keeps the balance row, whose net assets become 50 -
    // 200 = -150.
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), -150);
}

// The administrator corrects from the balances the ledger showed; another workstation may have
// posted in between (a cash receipt of 280). What he changed goes onto the balances as they stand:
// the other posting still counts, a box he left alone is left alone.
TEST_P(CashLedgerRulesTest, CorrectionAppliesTheChangedBoxesToTheBalancesAsTheyStand)
{
    if (!ready())
        return;
    // The expected cash is the balance now stored plus the typed change. Typing 9000 over a shown
    // 9050 is a change of -50; after a receipt of 280 the ledger stands at 9330, so 9280 results,
    // not 9000.
    const struct
    {
        const char* name;
        bool postedElsewhere;
        double typedCash;
        double typedCurrent;
        bool clearJournal;
        double cash;
        double current;
        int rows; // the balance row and the journal rows left
    } cases[] = {
        {"nobody else posted: the typed balances", false, 9000, 100, false, 9000, 100, 2},
        {"活期 corrected, a receipt meanwhile", true, 9050, 100, false, 9330, 100, 3},
        {"现金 corrected, a receipt meanwhile", true, 9000, 0, false, 9280, 0, 3},
        {"nothing changed, a receipt meanwhile", true, 9050, 0, false, 9330, 0, 3},
        // The journal cleared goes as far as the ledger showed it: the receipt keeps its row.
        {"journal cleared, a receipt meanwhile", true, 9000, 0, true, 9280, 0, 2},
        {"journal cleared alone", false, 9000, 0, true, 9000, 0, 1},
    };
    // A second connection plays the other workstation.
    auto second = other();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the balance row alone. This has to come before setBalances,
        // which writes to every row in the table.
        conn().execute(u"DELETE FROM 收支明细表 WHERE 序号>(SELECT MIN(序号) FROM 收支明细表)"_s);
        setBalances(u"现金=9050, 活期=0, 定期=0, 信用卡=0, 债权=0, 债务=-50"_s);
        addRow(u"2012-5-1"_s, u"支出"_s, u"房租"_s, 0, 500);
        // Must be read before the other posting: typed changes are measured against this snapshot,
        // and clearing the journal goes no further than the rows it showed.
        const CLedgerScreen shown = ReadLedgerScreen(conn());
        if (c.postedElsewhere) {
            ASSERT_FALSE(CCashLedgerPostings(contextFor(*second))
                             .AddEntry(entry(0, u"280"_s, u"现金"_s))
                             .Refused());
        }
        // Starting from the shown balances leaves the accounts not typed over without a change, so
        // 债务 must stay at -50.
        CLedgerAmounts typed = shown.balances;
        typed[A::Cash] = c.typedCash;
        typed[A::Current] = c.typedCurrent;
        CLedgerAmounts stored;
        // The last argument receives the balances as stored after the correction, which can differ
        // from the typed ones.
        ASSERT_FALSE(postings().Correct(shown, typed, c.clearJournal, &stored).Refused());
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), c.cash);
        EXPECT_DOUBLE_EQ(balance(u"活期"_s), c.current);
        EXPECT_DOUBLE_EQ(balance(u"债务"_s), -50);
        EXPECT_DOUBLE_EQ(balance(u"净资产"_s), c.cash + c.current - 50);
        EXPECT_DOUBLE_EQ(stored[A::Cash], c.cash);
        EXPECT_EQ(count(u"收支明细表"_s), c.rows);
        // The receipt's journal row must survive even when the journal is cleared, or its 280
        // would be in the balance with no row behind it.
        EXPECT_EQ(count(u"收支明细表"_s, u"收=280"_s), c.postedElsewhere ? 1 : 0);
    }
}

// Deletes a journal row by its key, then tries the same with the key of the balance row.
TEST_P(CashLedgerRulesTest, DeletionRemovesOneJournalRowAndNeverTheBalanceRow)
{
    if (!ready())
        return;
    setBalances(u"现金=700"_s);
    const qint64 rent = addRow(u"2012-5-1"_s, u"支出"_s, u"房租"_s, 0, 500);
    addRow(u"2012-5-2"_s, u"收入"_s, u"货款"_s, 300, 0);

    ASSERT_FALSE(postings().DeleteJournalRow(rent).Refused());
    EXPECT_EQ(count(u"收支明细表"_s), 2);
    EXPECT_EQ(cell(1, u"收支名称"_s).toString(), u"货款"_s);
    // Deleting a row does not undo its amounts: cash stays at 700 although the row removed was an
    // expense of 500.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 700);

    EXPECT_EQ(postings().DeleteJournalRow(LedgerBalanceRowKey(conn())).RefusalText(),
              u"第一行不能删除！"_s);
    EXPECT_EQ(count(u"收支明细表"_s), 2);
}

// Lists one set of rows in full, through a text search and by month. The dates sit on both edges
// of May to test the month's limits.
TEST_P(CashLedgerRulesTest, ListingSumsSearchesTodayAndTheWholeMonth)
{
    if (!ready())
        return;
    // The 999s would show up in the totals if the balance row were summed, and its May date brings
    // it into the month listing.
    setBalances(u"收=999, 支=999, 日期=#2012-5-1#"_s);
    addRow(u"2012-5-3 09:12:00"_s, u"债权"_s, u"借出"_s, 0, 50);
    addRow(u"2012-5-31 15:30:00"_s, u"债务"_s, u"借入"_s, 20.25, 0);
    addRow(u"2012-6-1"_s, u"收入"_s, u"现金"_s, 7, 0);
    addRow(u"2012-4-30 23:59:59"_s, u"支出"_s, u"现金借出"_s, 0, 3);

    const CLedgerListing all = ListLedger(conn(), LedgerStatement());
    ASSERT_EQ(all.rows.size(), 5);
    // 20.25 + 7 = 27.25 received and 50 + 3 = 53 spent, from the four journal rows.
    EXPECT_DOUBLE_EQ(all.income, 27.25); // the 合计项 row's 999 is not summed
    EXPECT_DOUBLE_EQ(all.expense, 53);
    ASSERT_EQ(all.columns.size(), 16);
    EXPECT_EQ(all.columns[0].title, u"序号"_s);
    EXPECT_EQ(all.columns[0].width, 40);
    EXPECT_EQ(all.columns[2].title, u"日期"_s);
    EXPECT_EQ(all.columns[2].size, 255);
    EXPECT_EQ(all.columns[2].width, 150);
    EXPECT_EQ(all.columns[5].width, 80); // 收: a number of 8 bytes
    // The hour is listed without its leading zero. Searches work on listed texts like this one,
    // not on the stored date.
    EXPECT_EQ(all.rows[1][2], u"2012-5-3 9:12:00"_s);

    // 今日 on 3 May 2012 finds the row of 09:12 by its date text; the search being a text
    // search, "2012-5-31" holds it too.
    const CLedgerSearch today = CLedgerSearch::Parse(TodaySearchText(QDate(2012, 5, 3)));
    const CLedgerListing found = ListLedger(conn(), LedgerStatement(), &today);
    ASSERT_EQ(found.rows.size(), 2);
    EXPECT_EQ(found.rows[0][4], u"借出"_s);
    EXPECT_EQ(found.rows[0][0], u"1"_s);
    EXPECT_EQ(found.rows[1][4], u"借入"_s);

    // 当月 of May: the last day's row at 15:30 is listed, June's first day and April are not;
    // the balance row, dated in May, is listed but not summed.
    const CLedgerListing may = ListLedger(conn(), MonthStatement(QDate(2012, 5, 17)));
    // The balance row and the two May rows, in key order. Any day of the month selects it, here
    // the 17th.
    ASSERT_EQ(may.rows.size(), 3);
    EXPECT_EQ(may.rows[2][4], u"借入"_s);
    EXPECT_EQ(may.balanceRows, 1);
    EXPECT_DOUBLE_EQ(may.income, 20.25);
    // December runs into the next year.
    addRow(u"2012-12-31 18:00:00"_s, u"收入"_s, u"年终"_s, 1, 0);
    // Only the new row: the balance row is dated in May and stays out of December.
    EXPECT_EQ(ListLedger(conn(), MonthStatement(QDate(2012, 12, 1))).rows.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, CashLedgerRulesTest, allEngines(), EngineParamName());

// --- texts without a database

TEST(LedgerSearchTest, TermsAndSeparators)
{
    // A comma asks for both terms, a semicolon for either, in full or half width. The semicolon is
    // taken first, so 现金,借出;借入 keeps its comma inside term1. A separator at the very start splits
    // nothing and stays part of the term.
    const struct
    {
        QString text;
        CLedgerSearch::Mode mode;
        QString term1, term2;
    } cases[] = {
        {u"现金，借出"_s, CLedgerSearch::Mode::All, u"现金"_s, u"借出"_s},
        {u"现金,借出"_s, CLedgerSearch::Mode::All, u"现金"_s, u"借出"_s},
        {u"现金；借出"_s, CLedgerSearch::Mode::Any, u"现金"_s, u"借出"_s},
        {u"现金;借出"_s, CLedgerSearch::Mode::Any, u"现金"_s, u"借出"_s},
        {u"现金,借出;借入"_s, CLedgerSearch::Mode::Any, u"现金,借出"_s, u"借入"_s},
        {u"，现金"_s, CLedgerSearch::Mode::One, u"，现金"_s, u""_s},
        {u"，现金,借出"_s, CLedgerSearch::Mode::All, u"，现金"_s, u"借出"_s},
        {u"借出"_s, CLedgerSearch::Mode::One, u"借出"_s, u""_s},
    };
    for (const auto& c : cases) {
        const CLedgerSearch s = CLedgerSearch::Parse(c.text);
        EXPECT_EQ(s.mode, c.mode) << c.text.toStdString();
        EXPECT_EQ(s.term1, c.term1) << c.text.toStdString();
        EXPECT_EQ(s.term2, c.term2) << c.text.toStdString();
    }
    // Cell 0 is the row number, which matching passes over. The row holds 现金 and 借出 but not 借入, so
    // the comma search with 借入 fails and the semicolon one succeeds.
    const QStringList row{u"1"_s,    u"9"_s, u"2012-5-3"_s, u"债权"_s,
                          u"借出"_s, u""_s,  u"50"_s,       u"现金"_s};
    EXPECT_TRUE(CLedgerSearch::Parse(u"现金，借出"_s).Matches(row));
    EXPECT_FALSE(CLedgerSearch::Parse(u"现金，借入"_s).Matches(row));
    EXPECT_TRUE(CLedgerSearch::Parse(u"现金；借入"_s).Matches(row));
    EXPECT_FALSE(CLedgerSearch::Parse(u"1"_s).Matches({u"1"_s, u"9"_s})); // not the row number
}

TEST(LedgerSearchTest, ClicksKeepTheLastTwoCellsAndAmountsHaveTheirTexts)
{
    QString search = SearchWithClickedText(QString(), u"借出"_s);
    search = SearchWithClickedText(search, u"现金"_s);
    EXPECT_EQ(search, u"借出,现金"_s);
    // The third click drops the oldest term, 借出, and moves 现金 to the front.
    EXPECT_EQ(SearchWithClickedText(search, u"借入"_s), u"现金,借入"_s);
    EXPECT_EQ(TodaySearchText(QDate(2012, 5, 3)), u"2012-5-3"_s);

    EXPECT_EQ(TrimmedAmountText(1234.5), u"1234.5"_s);
    EXPECT_EQ(TrimmedAmountText(300), u"300"_s);
    EXPECT_EQ(BalanceText(1234.5), u"1234.5"_s);
    EXPECT_EQ(BalanceText(-100), u"-100"_s);
    // Fifteen significant digits must survive; a default six-digit number format would lose them.
    EXPECT_EQ(BalanceText(123456789012.345), u"123456789012.345"_s);
    // Surrounding spaces are accepted. value_or(0) turns a missing result into a failed
    // comparison, and a lone point must give no amount at all.
    EXPECT_EQ(PositiveAmount(u" 12.5 "_s).value_or(0), 12.5);
    EXPECT_FALSE(PositiveAmount(u"."_s));
}

} // namespace
