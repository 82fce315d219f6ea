/*
 * Posts movements to the cash ledger and checks both kinds of row in its table: the balance row,
 * which is the one with the lowest 序号 and holds the running balances, and the journal rows added
 * after it. A posting says separately how far each account's balance moves and what its journal
 * row shows, so the tests compare the two. The post helper runs each posting in a transaction of
 * its own, while the last test drives two connections from two threads. The whole set runs once
 * for each database engine.
 */
#include "PostingFixture.h"

#include "platform/db/Backend.h"
#include "platform/text/GbkText.h"
#include "posting/CashLedger.h"

#include <thread>

namespace {

using A = CLedgerAccount;

class CashLedgerTest : public PostingFixture
{
protected:
    // The update has no WHERE and reaches every row. That does no harm while the balance row is
    // alone, or where only the balance row is read afterwards.
    void setBalances(const QString& assignments)
    {
        conn().execute(u"UPDATE 收支明细表 SET "_s + assignments);
    }

    // If PostLedger throws, commit is not reached and the transaction ends without it, undoing
    // whatever the posting had written. The test with the refusing trigger relies on this.
    CLedgerPostingResult post(const CLedgerPosting& posting)
    {
        db::Transaction transaction(conn());
        CLedgerPostingResult result = PostLedger(m_context, posting);
        transaction.commit();
        return result;
    }

    // A row of the ledger by position in key order (0 = the balance row).
    QVariant cell(int row, const QString& column)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号"_s);
        rs.moveTo(row);
        return rs.value(column);
    }

    // Finds the balance row by its lowest key and not by the order the engine returns rows in,
    // which may change once a row has been updated.
    double balance(const QString& column)
    {
        return scalar(u"SELECT "_s + column +
                      u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s)
            .toDouble();
    }

    // Fills in only the parts the tests share. Income, expense and account figures are left unset
    // for the caller, and a figure left unset is stored as NULL, not as 0.
    static CLedgerJournalRow journal(const QString& kind, const QString& name)
    {
        CLedgerJournalRow row;
        row.date = QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0));
        row.kind = kind;
        row.name = name;
        row.method = u"现金"_s;
        return row;
    }
};

TEST_P(CashLedgerTest, WorkedExampleMovesTheBalanceRowAndLeavesNetAssets)
{
    if (!ready())
        return;
    setBalances(u"现金=1000, 净资产=1000"_s);

    CLedgerPosting expense;
    // The movement changes the balance row, while the figure under journal is what the new row
    // displays. Both have to be given, even where they agree as here.
    expense.movement[A::Cash] = -200;
    expense.journal = journal(u"支出"_s, u"房租"_s);
    expense.journal->expense = 200;
    expense.journal->Account(A::Cash) = CLedgerFigure::Of(-200);
    const CLedgerPostingResult first = post(expense);
    EXPECT_DOUBLE_EQ(first.before[A::Cash], 1000);
    EXPECT_DOUBLE_EQ(first.after[A::Cash], 800);

    CLedgerPosting lend;
    lend.movement[A::Cash] = -300;
    lend.movement[A::Receivables] = 300;
    lend.journal = journal(u"债权"_s, u"借出"_s);
    lend.journal->expense = 300;
    lend.journal->Account(A::Cash) = CLedgerFigure::Of(-300);
    lend.journal->Account(A::Receivables) = CLedgerFigure::Of(300);
    post(lend);

    CLedgerPosting borrow;
    borrow.movement[A::Cash] = 100;
    // Debts are kept as negative balances, so borrowing 100 lowers 债务 to -100 while cash rises by
    // 100.
    borrow.movement[A::Payables] = -100;
    borrow.journal = journal(u"债务"_s, u"借入"_s);
    borrow.journal->income = 100;
    borrow.journal->Account(A::Cash) = CLedgerFigure::Of(100);
    const CLedgerPostingResult last = post(borrow);

    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 600);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 300);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s), -100);
    // Cash goes 1000, 800, 500, 600. With 300 lent and 100 owed, net assets are 600+300-100=800:
    // only the expense changed them, as lending and borrowing move value between accounts.
    EXPECT_DOUBLE_EQ(last.after.NetAssets(), 800);
    EXPECT_DOUBLE_EQ(ReadLedgerBalances(conn()).NetAssets(), 800);
    // A posting never rewrites 净资产 nor the balance row's texts.
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 1000);
    EXPECT_EQ(cell(0, u"收支类别"_s).toString(), u"合计项"_s);
    EXPECT_EQ(cell(0, u"收支名称"_s).toString(), u"初始化"_s);

    // The balance row that was there from the start and one journal row for each of the three
    // postings.
    ASSERT_EQ(count(u"收支明细表"_s), 4);
    EXPECT_DOUBLE_EQ(cell(1, u"现金"_s).toDouble(), -200);
    EXPECT_DOUBLE_EQ(cell(1, u"支"_s).toDouble(), 200);
    EXPECT_TRUE(cell(1, u"收"_s).isNull());
    EXPECT_TRUE(cell(1, u"债权"_s).isNull());
    EXPECT_DOUBLE_EQ(cell(2, u"现金"_s).toDouble(), -300);
    EXPECT_DOUBLE_EQ(cell(2, u"债权"_s).toDouble(), 300);
    EXPECT_DOUBLE_EQ(cell(3, u"现金"_s).toDouble(), 100);
    EXPECT_EQ(cell(3, u"收支名称"_s).toString(), u"借入"_s);
    EXPECT_EQ(cell(3, u"日期"_s).toDateTime(), QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
}

TEST_P(CashLedgerTest, PostersOfOtherDocumentsGetTheirJournalFigures)
{
    if (!ready())
        return;
    setBalances(u"现金=1000, 债权=500"_s);

    // A purchase wholly on credit: the payable grows, no journal row.
    CLedgerPosting credit;
    credit.movement[A::Payables] = -400;
    const CLedgerPostingResult creditResult = post(credit);
    // A posting without a journal row reports the key 0.
    EXPECT_EQ(creditResult.journalKey, 0);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s), -400);

    // A cash settle of a receivable: description and amount into the balance row, the journal
    // row shows the new cash balance.
    CLedgerPosting settle;
    settle.movement[A::Cash] = 100;
    settle.movement[A::Receivables] = -100;
    // In order: the description, the payment method, the amount received and the amount paid. The
    // method is not given here.
    settle.balanceRow = CLedgerBalanceRowTexts{u"销售结帐"_s, std::nullopt, 100.0, 0.0};
    settle.journal = journal(u"应收款"_s, u"销售单[7](结帐收款)"_s);
    settle.journal->income = 100;
    settle.journal->remark = u"7"_s;
    // The figure is worked out while posting: 1000 in cash plus the 100 received shows as 1100.
    settle.journal->Account(A::Cash) = CLedgerFigure::NewBalance();
    post(settle);
    EXPECT_EQ(cell(0, u"收支名称"_s).toString(), u"销售结帐"_s);
    EXPECT_DOUBLE_EQ(cell(0, u"收"_s).toDouble(), 100);
    EXPECT_EQ(cell(0, u"收支类别"_s).toString(), u"合计项"_s);
    EXPECT_DOUBLE_EQ(cell(1, u"现金"_s).toDouble(), 1100);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 400);

    // A cash sale with an advance: the journal's cash is the old balance plus what the lines
    // took, the balance row moves by the lines and the advance.
    CLedgerPosting sale;
    sale.movement[A::Cash] = 250 + 50;
    sale.journal = journal(u"销售"_s, u"销售单[8]收款"_s);
    sale.journal->income = 300;
    // The journal shows the old cash balance plus the lines only, 1100+250=1350, while the balance
    // row moves by the full 300 to 1400. The -50 for receivables appears in the journal row alone,
    // as the posting has no movement for that account.
    sale.journal->Account(A::Cash) = CLedgerFigure::OldBalancePlus(250);
    sale.journal->Account(A::Receivables) = CLedgerFigure::Of(-50);
    const CLedgerPostingResult saleResult = post(sale);
    EXPECT_DOUBLE_EQ(saleResult.before[A::Cash], 1100);
    EXPECT_DOUBLE_EQ(cell(2, u"现金"_s).toDouble(), 1350);
    EXPECT_DOUBLE_EQ(cell(2, u"债权"_s).toDouble(), -50);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 1400);
    EXPECT_EQ(saleResult.journalKey, cell(2, u"序号"_s).toLongLong());
}

TEST_P(CashLedgerTest, EmptyTableGetsABalanceRowAndNullBalancesCountAsZero)
{
    if (!ready())
        return;
    // Takes away the balance row as well. Reading the empty table must then give the key 0 and
    // zero balances instead of an error, and the next posting has to create the row.
    conn().execute(u"DELETE FROM 收支明细表"_s);
    EXPECT_EQ(LedgerBalanceRowKey(conn()), 0);
    EXPECT_TRUE(ReadLedgerBalances(conn()).IsZero());

    CLedgerPosting posting;
    posting.movement[A::Fixed] = 70;
    posting.journal = journal(u"收入"_s, u"利息"_s);
    post(posting);
    // The balance row has to be inserted before the journal row, as the lowest key is what marks
    // it.
    ASSERT_EQ(count(u"收支明细表"_s), 2);
    EXPECT_EQ(cell(0, u"收支类别"_s).toString(), u"合计项"_s);
    EXPECT_EQ(cell(0, u"收支名称"_s).toString(), u"初始化"_s);
    EXPECT_EQ(cell(0, u"支付方式"_s).toString(), u"现金"_s);
    EXPECT_DOUBLE_EQ(balance(u"定期"_s), 70);
    EXPECT_EQ(LedgerBalanceRowKey(conn()), cell(0, u"序号"_s).toLongLong());

    // An account that is NULL counts as 0, so a movement of -20 ends at -20; in SQL, adding to
    // NULL would have given NULL again. Cash is not part of the posting and keeps its 5.
    setBalances(u"定期=NULL, 现金=5"_s);
    CLedgerPosting again;
    again.movement[A::Fixed] = -20;
    const CLedgerPostingResult result = post(again);
    EXPECT_DOUBLE_EQ(result.before[A::Fixed], 0);
    EXPECT_DOUBLE_EQ(result.after[A::Fixed], -20);
    EXPECT_DOUBLE_EQ(result.after[A::Cash], 5);
}

TEST_P(CashLedgerTest, ComposedTextsAreCutOnACharacterBoundaryTypedOnesRefused)
{
    if (!ready())
        return;
    CLedgerPosting posting;
    posting.movement[A::Cash] = 1;
    // Lengths count in GBK bytes, where this character takes two. Of the 61 bytes 50 fit, but
    // after the single-byte letter a 25th character would end at byte 51, so 24 are kept and the
    // name has 49 bytes.
    posting.journal = journal(u"进货"_s, u"a"_s + QString(30, QChar(0x6C34))); // 61 bytes
    posting.balanceRow = CLedgerBalanceRowTexts{QString(30, QChar(0x6C34)), u"现金现金现金"_s,
                                                std::nullopt, std::nullopt};
    post(posting);
    const QString name = cell(1, u"收支名称"_s).toString();
    EXPECT_EQ(text::gbkLength(name), 49);
    EXPECT_EQ(name, u"a"_s + QString(24, QChar(0x6C34)));
    // Without the leading letter, 25 characters fill the 50 bytes exactly.
    EXPECT_EQ(cell(0, u"收支名称"_s).toString(), QString(25, QChar(0x6C34)));
    // Six characters are 12 bytes; five are kept, which makes 10.
    EXPECT_EQ(cell(0, u"支付方式"_s).toString(), u"现金现金现金"_s.left(5));

    // 26 characters are 52 bytes, two over the limit. A text the user typed is refused with a
    // message rather than cut without notice.
    CLedgerJournalRow typed = journal(u"日常"_s, QString(26, QChar(0x6C34)));
    const CReport report = CheckLedgerTypedTexts(conn(), typed);
    ASSERT_TRUE(report.Refused());
    EXPECT_TRUE(report.RefusalText().endsWith(u"收支名称字段太长了!最多50个字符。"_s));
    EXPECT_FALSE(CheckLedgerTypedTexts(conn(), journal(u"日常"_s, u"水电"_s)).Refused());
}

TEST_P(CashLedgerTest, RefusedJournalRowLeavesTheBalancesWithTheRolledBackSave)
{
    if (!ready())
        return;
    setBalances(u"现金=100"_s);
    db::Backend& b = conn().backend();
    // Makes the database itself refuse new ledger rows while updates still go through, so the
    // posting fails at its journal row. SQLite takes the refusal inside the trigger; PostgreSQL
    // needs a function for the trigger to call.
    if (conn().engine() == db::Connection::Engine::Sqlite) {
        b.execute(u"CREATE TRIGGER no_rows BEFORE INSERT ON 收支明细表 BEGIN "
                  "SELECT RAISE(ABORT, '不收'); END"_s);
    } else {
        b.execute(u"CREATE FUNCTION no_rows() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$BEGIN RAISE EXCEPTION '不收'; END$$"_s);
        b.execute(u"CREATE TRIGGER no_rows BEFORE INSERT ON 收支明细表 "
                  "FOR EACH ROW EXECUTE FUNCTION no_rows()"_s);
    }
    CLedgerPosting posting;
    posting.movement[A::Cash] = -40;
    posting.journal = journal(u"支出"_s, u"电费"_s);
    posting.journal->expense = 40;
    const QString error = errorOf([&] { post(posting); });
    EXPECT_TRUE(error.contains(u"不收"_s)) << error.toStdString();
    // The movement of -40 must not survive on its own: a balance of 60 without a journal row would
    // leave the ledger out of step.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 100);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
}

// The balance row is found by its key, however the engine orders rows it has rewritten, and two
// workstations posting at once both count.
TEST_P(CashLedgerTest, TwoWorkstationsPostingAtOnceBothCount)
{
    if (!ready())
        return;
    const qint64 balanceKey = LedgerBalanceRowKey(conn());
    // Each thread works on its own connection, with a context and a posting of its own, and
    // commits after every single posting so that the two can interleave.
    auto run = [this](db::Connection* connection) {
        CPostingContext context = contextFor(*connection);
        CLedgerPosting posting;
        posting.movement[A::Cash] = 1;
        posting.journal = journal(u"收入"_s, u"零钱"_s);
        posting.journal->income = 1;
        posting.journal->Account(A::Cash) = CLedgerFigure::NewBalance();
        for (int i = 0; i < 500; ++i) {
            db::Transaction transaction(*connection);
            PostLedger(context, posting);
            transaction.commit();
        }
    };
    // Both connections are declared before the threads and live until after the joins, as the
    // threads hold plain pointers to them.
    auto first = other();
    auto second = other();
    std::thread a(run, first.get());
    std::thread b(run, second.get());
    a.join();
    b.join();

    // Two threads with 500 postings of 1 each make 1000. An update lost between reading and
    // writing the balance would leave it lower. The rows are those 1000 and the balance row.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 1000);
    EXPECT_EQ(count(u"收支明细表"_s), 1001);
    EXPECT_EQ(LedgerBalanceRowKey(conn()), balanceKey);
    EXPECT_EQ(cell(0, u"收支类别"_s).toString(), u"合计项"_s);
    // Each journal row saw its own new balance: 1 to 1000, each once.
    EXPECT_EQ(scalar(u"SELECT COUNT(DISTINCT 现金) FROM 收支明细表 WHERE 序号>"_s +
                     QString::number(balanceKey))
                  .toInt(),
              1000);
}

// Runs every test above once for each engine that allEngines gives, with the engine in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, CashLedgerTest, allEngines(), EngineParamName());

} // namespace
