/*
 * Works the document query and the trade list as a clerk would and checks what the database holds
 * afterwards. A case inserts documents, fills a dialog through initDialog, focuses a row, prepares
 * the answers for the boxes to come, presses a button and compares the messages shown with the
 * expected ones. The answers must be ready before the press, because the boxes are answered while
 * it runs. Most documents are inserted directly, without booking their debt in the ledger, so the
 * balances move only by the payments and returns under test.
 */
#include "DocumentRows.h"
#include "PressButton.h"
#include "ShopTest.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "documents/DocumentQueryDlg.h"
#include "documents/TradeQueryDlg.h"
#include "inventory/rules/YearEndStock.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "posting/CashLedger.h"
#include "purchasing/rules/PurchaseKind.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "ui/AmountDlg.h"
#include "ui/ShowReport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// What the clerk sees of open amounts and settles, typed as he types it: part payments, then the
// rest from every list that offers the document; quantities and amounts that are no numbers. A
// TEST_P runs on both engines. The shop: administrator, the clock at 2024-3-7, a ledger holding
// 现金 500, 债权 300, 债务 0.
class OpenBalanceDlgTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}};
        openShop(options, QDateTime(QDate(2024, 3, 7), QTime(10, 30)));
        if (!m_shop)
            return;
        g_nUserRights = RIGHTS_ADMIN;
        // The returned 序号 names the balance row, so the update below touches that row and no
        // other.
        const qint64 row = EnsureLedgerBalanceRow(db(), platform::Clock::now());
        db().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=300, 债务=0 WHERE 序号=%1"_s.arg(row));
    }

    // A sale on credit of 1,000: one line, 1 sofa at 1,000.
    qint64 addCreditSale()
    {
        const qint64 sale = documentrows::addSale(db(), u"2024-3-2"_s, 1000, 0);
        documentrows::addSaleLine(db(), sale, 1, 1000, u"赊帐"_s,
                                  {{u"产品编码"_s, 5}, {u"产品"_s, u"沙发"_s}});
        return sale;
    }
    // A supplier's bill of 660 on credit: 3 at 100 and 4 at 90.
    qint64 addCreditBill(const QString& date = u"2024-3-4"_s)
    {
        const qint64 bill = addRow(db(), u"进货单"_s, u"进货单编码"_s,
                                   {{u"进货日期"_s, date},
                                    {u"应付金额"_s, 660},
                                    {u"已付金额"_s, 0},
                                    {u"供应商"_s, u"林木"_s},
                                    {u"仓库代号"_s, u"001"_s}});
        // The two lines come to 300 and 360, which has to match the header's 660, as the settling
        // cases count on both.
        for (const auto& [quantity, price] : {std::pair{3, 100}, std::pair{4, 90}})
            addRow(db(), u"进货明细"_s, u"序号"_s,
                   {{u"进货单编码"_s, bill},
                    {u"产品编码"_s, 7},
                    {u"产品"_s, u"柜子"_s},
                    {u"日期"_s, date},
                    {u"数量"_s, quantity},
                    {u"单价"_s, price},
                    {u"金额"_s, quantity * price},
                    {u"结帐情况"_s, u"赊帐"_s},
                    {u"供应商"_s, u"林木"_s},
                    {u"仓库代号"_s, u"001"_s}});
        return bill;
    }

    // Title and table decide which kind of document is queried, so they are set before initDialog.
    // The dialog is filled by that direct call and is not run modally.
    static void openQuery(CDocumentQueryDlg& dlg, const QString& title, const QString& table)
    {
        dlg.m_strTitle = title;
        dlg.m_strTable = table;
        dlg.initDialog();
    }
    // Finds the document by the key in column 1, starting below the heading row, and moves the
    // focus there in place of a mouse click. A key that is not listed records a failure but does
    // not end the test, so the steps after it still run.
    static void clickDocument(CDocumentQueryDlg& dlg, qint64 key)
    {
        for (int r = 1; r < dlg.m_nHeaderRowCount; ++r) {
            if (dlg.m_gridHeaders.GetItemText(r, 1) == QString::number(key)) {
                dlg.m_gridHeaders.SetFocusCell(r, 2);
                return;
            }
        }
        ADD_FAILURE() << "document " << key << " is not listed";
    }
    // The amount box answered with that text, typed into its edit, then 确定.
    static void answerAmountBox(const QString& text)
    {
        // The text is captured by value because the handler runs later, when the button under test
        // opens the box. It stays installed until another handler replaces it. A dialog of another
        // type is cancelled.
        ui::Dialog::setModalHandler([text](ui::Dialog& d) {
            auto* box = qobject_cast<CAmountDlg*>(&d);
            if (!box)
                return int(ui::IDCANCEL);
            auto* edit = box->findChild<QLineEdit*>(u"valueEdit"_s);
            // keyClicks adds to what the edit already holds, so text put there by the box has to
            // go first.
            edit->clear();
            QTest::keyClicks(edit, text);
            PressButton(box, u"okButton"_s);
            // When 确定 leaves the box open, there is no end result to pass on, and the box counts
            // as cancelled.
            return box->isEnded() ? box->endResult() : int(ui::IDCANCEL);
        });
    }
    // 结帐选择 answered: every listed row.
    static void answerEveryRow()
    {
        // Presses the option for all rows before 确定, so a settlement started from one focused row
        // covers the whole list.
        ui::Dialog::setModalHandler([](ui::Dialog& d) {
            d.findChild<QAbstractButton*>(u"allRowsRadio"_s)->click();
            PressButton(&d, u"okButton"_s);
            return d.endResult();
        });
    }

    // 结部分帐 of the document in its query, answered yes.
    void settlePart(const QString& title, const QString& table, qint64 key, const QString& typed,
                    const QString& question)
    {
        CDocumentQueryDlg dlg;
        openQuery(dlg, title, table);
        clickDocument(dlg, key);
        // Cleared before the press, so that the final comparison sees only the messages of this
        // settlement. It also proves that exactly one question was asked.
        MessageBox::clear();
        answerAmountBox(typed);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"settlePartButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{question});
    }

    double ledger(const QString& column)
    {
        // Reads the one row that carries the running balances, marked 合计项. The other rows of the
        // same table are the journal, which journalSum adds up, so the two helpers check the same
        // payments from both sides.
        return scalar(u"SELECT %1 FROM 收支明细表 WHERE 收支类别='合计项'"_s.arg(column))
            .toDouble();
    }
    double journalSum(const QString& column)
    {
        return scalar(u"SELECT SUM(%1) FROM 收支明细表 WHERE 收支类别<>'合计项'"_s.arg(column))
            .toDouble();
    }
};

// 销货单 of 1,000 on credit, 400 paid in part: 结帐 from the sale's query or from 应收帐款
// collects the 600 left, and the ledger and the customer's balance agree with the sale.
TEST_P(OpenBalanceDlgTest, SaleSettledAfterAPartPaymentCollectsOnlyTheRest)
{
    const struct
    {
        const char* list;
        bool tradeList;
        QString question;
    } cases[] = {
        {"销售单查询", false, u"确实收入  600.00元吗？"_s},
        {"应收帐款", true, u"确实收入600.00元现金吗?"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Both passes share one database, so the second has to start from the same balances, an
        // empty journal and no old lines. The old sale header stays behind, which is why the check
        // of 已收金额 below selects by key.
        db().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=300 WHERE 收支类别='合计项'"_s);
        db().execute(u"DELETE FROM 收支明细表 WHERE 收支类别<>'合计项'"_s);
        db().execute(u"DELETE FROM 销货明细"_s);
        const qint64 sale = addCreditSale();
        settlePart(u"销售单查询"_s, u"销货单"_s, sale, u"400"_s, u"确实收入  400.00元吗？"_s);

        MessageBox::clear();
        if (c.tradeList) {
            CTradeQueryDlg dlg;
            dlg.m_strTitle = u"应收帐款"_s;
            dlg.initDialog();
            // The count includes the heading row: 2 means one line on credit.
            ASSERT_EQ(dlg.m_nRowCount, 2);
            // The list's 金额 is what is still owed.
            EXPECT_EQ(dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text(), u"600.00"_s);
            dlg.m_grid.SetFocusCell(1, 7);
            MessageBox::queueAnswer(ui::IDYES);
            PressButton(&dlg, u"settleButton"_s);
            // The same dialog is read again without a new initDialog, so the list itself must have
            // brought its total up to date.
            EXPECT_EQ(dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text(), u"0.00"_s);
        } else {
            CDocumentQueryDlg dlg;
            openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
            clickDocument(dlg, sale);
            MessageBox::queueAnswer(ui::IDYES);
            PressButton(&dlg, u"settleButton"_s);
        }
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.question});

        // Both payments add up on the header: 400 + 600 = 1000, the full amount due.
        EXPECT_DOUBLE_EQ(
            scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(sale)).toDouble(),
            1000);
        EXPECT_EQ(count(u"销货明细"_s, u"结帐情况='赊帐'"_s), 0);
        // 400 and 600 came in, and the debt they paid is gone from 债权.
        EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 1500);
        // 300 - 400 - 600 = -700. The balance drops below zero because the sale was inserted
        // without adding its 1,000 to 债权.
        EXPECT_DOUBLE_EQ(ledger(u"债权"_s), -700);
        EXPECT_DOUBLE_EQ(journalSum(u"收"_s), 1000);
        // 算应收款: the customer owes nothing more.
        EXPECT_EQ(
            PartnerCreditBalance(db(), u"客户"_s, u"木工坊"_s, u"2024-1-1"_s, u"2024-12-31"_s),
            u"0.00"_s);
    }
}

// The supplier's bill of 660 (300 + 360), 200 paid in part: 结帐 from the receipt's query or
// from 应付帐款 (every listed row) pays the 460 left, 300 and 160 on the two lines.
TEST_P(OpenBalanceDlgTest, BillSettledAfterAPartPaymentPaysOnlyTheRest)
{
    const struct
    {
        const char* list;
        bool tradeList;
        QString question;
    } cases[] = {
        {"进货单查询", false, u"确实支付  460.00元吗？"_s},
        {"应付帐款", true, u"确实支出460.00元现金吗?"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // The second pass needs the same start as the first. Lines left from the earlier bill
        // could also change the row count checked below.
        db().execute(u"UPDATE 收支明细表 SET 现金=500, 债务=0 WHERE 收支类别='合计项'"_s);
        db().execute(u"DELETE FROM 收支明细表 WHERE 收支类别<>'合计项'"_s);
        db().execute(u"DELETE FROM 进货明细"_s);
        const qint64 bill = addCreditBill();
        settlePart(u"进货单查询"_s, u"进货单"_s, bill, u"200"_s, u"确实支付  200.00元吗？"_s);

        MessageBox::clear();
        if (c.tradeList) {
            CTradeQueryDlg dlg;
            dlg.m_strTitle = u"应付帐款"_s;
            dlg.initDialog();
            // The heading row and the bill's two lines.
            ASSERT_EQ(dlg.m_nRowCount, 3);
            EXPECT_EQ(dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text(), u"460.00"_s);
            dlg.m_grid.SetFocusCell(2, 7);
            // The focus is on the second line alone; choosing every row in the box is what brings
            // the first line into the payment.
            answerEveryRow();
            MessageBox::queueAnswer(ui::IDYES);
            PressButton(&dlg, u"settleButton"_s);
            db::Recordset rs(db(),
                             u"SELECT 支 FROM 收支明细表 WHERE 收支类别='付款' ORDER BY 序号"_s);
            QVector<double> paid;
            for (; !rs.isEOF(); rs.moveNext())
                paid.append(rs.value(0).toDouble());
            // The 460 left is handed out in line order: the first line gets its full 300, the
            // second the remaining 160 of its 360. The earlier 200 is not among the 付款 rows, yet
            // it counts in the journal sum of 660 below.
            EXPECT_EQ(paid, (QVector<double>{300, 160}));
        } else {
            CDocumentQueryDlg dlg;
            openQuery(dlg, u"进货单查询"_s, u"进货单"_s);
            clickDocument(dlg, bill);
            MessageBox::queueAnswer(ui::IDYES);
            PressButton(&dlg, u"settleButton"_s);
        }
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.question});

        EXPECT_DOUBLE_EQ(
            scalar(u"SELECT 已付金额 FROM 进货单 WHERE 进货单编码=%1"_s.arg(bill)).toDouble(), 660);
        EXPECT_EQ(count(u"进货明细"_s, u"结帐情况='赊帐'"_s), 0);
        // 500 - 200 - 460 = -160; the payment is booked although cash does not cover it.
        EXPECT_DOUBLE_EQ(ledger(u"现金"_s), -160);
        // Paying raises 债务: 0 + 200 + 460 = 660. The bill's own debt was not booked when it was
        // inserted, so the balance does not come back to 0.
        EXPECT_DOUBLE_EQ(ledger(u"债务"_s), 660);
        EXPECT_DOUBLE_EQ(journalSum(u"支"_s), 660);
        // 算应付款: nothing more is owed to the supplier.
        EXPECT_EQ(
            PartnerCreditBalance(db(), u"供应商"_s, u"林木"_s, u"2024-1-1"_s, u"2024-12-31"_s),
            u"0.00"_s);
    }
}

// The year-end after a bill was paid in part and then in full from 应付帐款: the settled bill
// goes with all its lines; a bill still paid in part keeps its header and its lines.
TEST_P(OpenBalanceDlgTest, YearEndTakesASettledBillWithAllItsLines)
{
    // Both bills are dated in December 2023, so that they belong to the year before the one the
    // clock is set to for the carry forward.
    const qint64 settled = addCreditBill(u"2023-12-5"_s);
    const qint64 open = addCreditBill(u"2023-12-6"_s);
    for (const qint64 bill : {settled, open}) {
        CDocumentQueryDlg dlg;
        openQuery(dlg, u"进货单查询"_s, u"进货单"_s);
        // The start date is typed back to 2023-12-1 so that the December bills are listed and can
        // be clicked.
        QLineEdit* from = dlg.findChild<QLineEdit*>(u"dateFromEdit"_s);
        from->clear();
        QTest::keyClicks(from, u"2023-12-1"_s);
        PressButton(&dlg, u"dateQueryButton"_s);
        clickDocument(dlg, bill);
        MessageBox::clear();
        // Both bills get the same part payment of 200, leaving 460 open on each. Only the first is
        // settled in full further down.
        answerAmountBox(u"200"_s);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"settlePartButton"_s);
    }
    {
        CTradeQueryDlg dlg;
        dlg.m_strTitle = u"应付帐款"_s;
        dlg.initDialog();
        // The heading row and two lines from each of the two bills. Rows 1 and 2 belong to the
        // bill that gets settled.
        ASSERT_EQ(dlg.m_nRowCount, 5);
        dlg.m_grid.SetFocusCell(1, 7);
        ui::Dialog::setModalHandler([](ui::Dialog& d) {
            d.findChild<QAbstractButton*>(u"selectedRowRadio"_s)->click();
            PressButton(&d, u"okButton"_s);
            return d.endResult();
        });
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"settleButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实支出300.00元现金吗?"_s});
        // The handler set above still answers the choice box, again with the focused row only. Of
        // the 460 open, 300 went to the first line, so this line of 360 is asked for 160.
        dlg.m_grid.SetFocusCell(2, 7);
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"settleButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实支出160.00元现金吗?"_s});
    }
    // The year-end checks mean nothing unless this bill is fully paid, so a mismatch ends the test
    // here.
    ASSERT_DOUBLE_EQ(
        scalar(u"SELECT 已付金额 FROM 进货单 WHERE 进货单编码=%1"_s.arg(settled)).toDouble(), 660);

    // The clock goes to January 2024 before the posting context is made, so the carry forward runs
    // with both bills in the past year.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 1, 10), QTime(9, 0)));
    CarryStockForward(PostingContextFromApp());
    EXPECT_EQ(count(u"进货单"_s, u"进货单编码=%1"_s.arg(settled)), 0);
    EXPECT_EQ(count(u"进货明细"_s, u"进货单编码=%1"_s.arg(settled)), 0);
    // 200 of 660 is paid, so this bill is still owed and must survive with its header and both
    // lines.
    EXPECT_EQ(count(u"进货单"_s, u"进货单编码=%1"_s.arg(open)), 1);
    EXPECT_EQ(count(u"进货明细"_s, u"进货单编码=%1"_s.arg(open)), 2);
}

// 应收帐款 lists two lines of a sale of 1,000 with 400 paid: the line of 600 takes the rest, and
// the list shows the other line paid with it, its 结帐 no longer offered.
TEST_P(OpenBalanceDlgTest, TheLinePayingTheRestShowsTheOtherLinePaid)
{
    const qint64 sale = documentrows::addSale(db(), u"2024-3-2"_s, 1000, 400);
    // The lines add up to the header's 1,000. The 400 already paid belongs to the header, not to a
    // particular line, and that leaves 600 open for the two together.
    for (const double price : {600.0, 400.0})
        documentrows::addSaleLine(db(), sale, 1, price, u"赊帐"_s, {{u"产品编码"_s, 5}});
    CTradeQueryDlg dlg;
    dlg.m_strTitle = u"应收帐款"_s;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 3);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text(), u"600.00"_s);
    dlg.m_grid.SetFocusCell(1, 7);
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.findChild<QAbstractButton*>(u"selectedRowRadio"_s)->click();
        PressButton(&d, u"okButton"_s);
        return d.endResult();
    });
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"settleButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入600.00元现金吗?"_s});
    // The line of 600 takes all that was open, 1000 - 400 = 600. Nothing is left for the line of
    // 400, so it must turn to 现金 as well without a payment of its own.
    EXPECT_EQ(dlg.fieldText(1, 11), u"现金"_s);
    EXPECT_EQ(dlg.fieldText(2, 11), u"现金"_s);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text(), u"0.00"_s);
    dlg.m_grid.SetFocusCell(2, 7);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"settleButton"_s)->isEnabled());
    // 500 + 600 = 1100. The 400 was inserted as already paid on the header and did not pass
    // through the ledger.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 现金 FROM 收支明细表 WHERE 收支类别='合计项'"_s).toDouble(),
                     1100);
}

// Typed texts that are no quantity or amount, or none that fits: the message comes before any
// question and nothing is written, not even the log row.
TEST_P(OpenBalanceDlgTest, BadQuantitiesAndAmountsAreRefusedBeforeAnyQuestion)
{
    // 5 pieces at 20 make the 100 due. These figures set the limits tried below: 6 is one piece
    // too many to return, and 100 is already the full amount, which a part payment may not reach.
    const qint64 sale = documentrows::addSale(db(), u"2024-3-2"_s, 100, 0);
    documentrows::addSaleLine(db(), sale, 5, 20, u"赊帐"_s,
                              {{u"产品编码"_s, 5}, {u"产品"_s, u"沙发"_s}, {u"单位"_s, u"张"_s}});
    // The text 4OO ends in two letters O, and 1x starts with a digit: a reader that stops at the
    // first bad character would take them for 4 and 1. Here the whole text has to be a number.
    const struct
    {
        bool partialReturn; // 退部分货; else 结部分帐
        QString typed;
        QString message;
    } cases[] = {
        {true, u"abc"_s, u"退货数量:abc数据中有非法字符!"_s},
        {true, u"1x"_s, u"退货数量:1x数据中有非法字符!"_s},
        {true, u"4OO"_s, u"退货数量:4OO数据中有非法字符!"_s},
        {true, u""_s, u"请输入退货数量!"_s},
        {true, u"0"_s, u"退货数量必须大于0!"_s},
        {true, u"-2"_s, u"退货数量必须大于0!"_s},
        {true, u"6"_s, u"退货数量不能超过这一行的数量5!"_s},
        {false, u"abc"_s, u"结帐金额:abc数据中有非法字符!"_s},
        {false, u"1x"_s, u"结帐金额:1x数据中有非法字符!"_s},
        {false, u"4OO"_s, u"结帐金额:4OO数据中有非法字符!"_s},
        {false, u"0"_s, u"结帐金额必须大于0!"_s},
        {false, u"-2"_s, u"结帐金额必须大于0!"_s},
        {false, u"100"_s, u"请选择全额结帐!"_s},
        {false, u"150"_s, u"请选择全额结帐!"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(((c.partialReturn ? u"退部分货 "_s : u"结部分帐 "_s) + c.typed).toStdString());
        CDocumentQueryDlg dlg;
        openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
        clickDocument(dlg, sale);
        // A partial return works on the focused line, so one is chosen; a part payment goes by the
        // document clicked before.
        dlg.m_gridLines.SetFocusCell(1, 2);
        // Counted once the dialog is filled and the line chosen, so that only a log row written by
        // the button press would make a difference.
        const int logRows = count(u"操作记录"_s);
        MessageBox::clear();
        answerAmountBox(c.typed);
        // A question would be answered yes: a refusal must come before it.
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, c.partialReturn ? u"partialReturnButton"_s : u"settlePartButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        MessageBox::clear();

        EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 销货明细"_s).toDouble(), 5);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额 FROM 销货单"_s).toDouble(), 100);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 已收金额 FROM 销货单"_s).toDouble(), 0);
        EXPECT_TRUE(scalar(u"SELECT 备注 FROM 销货单"_s).toString().isEmpty());
        EXPECT_TRUE(scalar(u"SELECT 退货情况 FROM 销货单"_s).isNull());
        // The one row is the balance row, so no journal row was written.
        EXPECT_EQ(count(u"收支明细表"_s), 1);
        EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 500);
        EXPECT_DOUBLE_EQ(ledger(u"债权"_s), 300);
        EXPECT_EQ(count(u"操作记录"_s), logRows);
    }

    // A quantity that fits is asked about, as a whole line's return is.
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);
    dlg.m_gridLines.SetFocusCell(1, 2);
    const int logRows = count(u"操作记录"_s);
    MessageBox::clear();
    answerAmountBox(u"2"_s);
    // The answer is no: the case checks the wording of the question, and a refused return must
    // leave the quantity and the log as they were.
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"partialReturnButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实要退2张沙发吗？"_s});
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 销货明细"_s).toDouble(), 5);
    EXPECT_EQ(count(u"操作记录"_s), logRows);
}

// ChairB bought: 4 into the shop, 5 into 仓库一, by the purchase save. 退货 of the shop's line
// from the receipt's query takes the 4 chairs off 门店数, and the shop's movement rows add up to
// what it holds again.
TEST_P(OpenBalanceDlgTest, AReceiptLineReturnedFromTheShopLeavesTheShop)
{
    const qint64 chair = addProduct(db(), u"ChairB"_s,
                                    {{u"单位"_s, u"把"_s},
                                     {u"仓库数"_s, 0.0},
                                     {u"门店数"_s, 0.0},
                                     {u"库存数"_s, 0.0},
                                     {u"入库数"_s, 0.0},
                                     {u"出库数"_s, 0.0}});
    const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
    // The condition matches no row; the recordset only tells how many fields a line has, which
    // sizes the empty cells.
    db::Recordset fields(db(), u"SELECT * FROM 进货明细 WHERE 1=0"_s);
    // Builds one purchase line as cell texts. The kind names the position of every field, so the
    // test does not depend on the order of the columns.
    auto line = [&](int quantity, const QString& store, const QString& warehouse) {
        CPurchaseLine cells = EmptyPurchaseLine(fields.fieldCount());
        SetLineCell(cells, kind.codeField, QString::number(chair));
        SetLineCell(cells, kind.nameField, u"ChairB"_s);
        SetLineCell(cells, kind.quantityField, QString::number(quantity));
        SetLineCell(cells, kind.unitField, u"把"_s);
        SetLineCell(cells, kind.priceField, u"30"_s);
        SetLineCell(cells, kind.amountField, ShortNumber(quantity * 30));
        SetLineCell(cells, kind.storeField, store);
        SetLineCell(cells, kind.payField, u"赊帐"_s);
        SetLineCell(cells, kind.supplierField, u"林木"_s);
        SetLineCell(cells, kind.warehouseField, warehouse);
        SetLineCell(cells, kind.dateField, u"2024-3-7"_s);
        return cells;
    };
    CPurchaseDocument doc;
    // 9 chairs at 30, the sum of the two lines below: 120 + 150.
    doc.total = 270;
    // Warehouse code 000 stands for the shop. The movement checks below tell shop and warehouse
    // apart by this code.
    doc.lines = {line(4, u"门店"_s, u"000"_s), line(5, u"仓库一"_s, u"001"_s)};
    CPurchaseSaver saver(PostingContextFromApp());
    // The key is reserved before Save and kept in the document; the receipt is looked up by it
    // later.
    doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
    doc.date = u"2024-3-7"_s;
    const CPurchaseSaveResult saved = saver.Save(doc, [](const QString&) { return true; });
    ASSERT_TRUE(saved.saved) << saved.report.Texts().join(u'|').toStdString();
    auto figure = [&](const QString& column) {
        return scalar(u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(chair)).toDouble();
    };
    // What the movement rows of a store add up to.
    auto moved = [&](const QString& where) {
        // 入库 rows count as positive and all others as negative. The caller's condition is appended
        // after arg has run, so its text is not searched for place markers.
        return scalar(
                   u"SELECT SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE -数量 END) FROM 出入库明细 "
                   u"WHERE 产品编码=%1 AND "_s.arg(chair) +
                   where)
            .toDouble();
    };
    // Confirms the state the save should leave, 4 in the shop and 5 in the warehouse. With other
    // figures the return below would prove nothing, so a mismatch ends the test.
    ASSERT_DOUBLE_EQ(figure(u"门店数"_s), 4);
    ASSERT_DOUBLE_EQ(figure(u"仓库数"_s), 5);
    ASSERT_DOUBLE_EQ(moved(u"仓库代号='000'"_s), 4);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"进货单查询"_s, u"进货单"_s);
    clickDocument(dlg, doc.docKey.toLongLong());
    // The order of the lines is not taken for granted: the shop's line is found by its quantity 4,
    // which differs from the warehouse's 5. Row 0 is the heading, so 0 can mean not found.
    int shopRow = 0;
    for (int r = 1; r < dlg.m_nLineRowCount; ++r)
        if (dlg.LineText(r, kind.quantityField).trimmed() == u"4"_s)
            shopRow = r;
    ASSERT_GE(shopRow, 1);
    dlg.m_gridLines.SetFocusCell(shopRow, 2);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"returnButton"_s);
    // This has to be an ASSERT, since the next check reads the first text and an empty list would
    // have none.
    ASSERT_EQ(MessageBox::shownTexts().size(), 1);
    // Only the end of the message is compared, so it may have other text in front of the question.
    EXPECT_TRUE(MessageBox::shownTexts()[0].endsWith(u"确实要退4把ChairB吗？"_s))
        << MessageBox::shownTexts()[0].toStdString();

    // 4 - 4 = 0 in the shop, while the warehouse keeps its 5. Taking the chairs from the warehouse
    // instead would give 4 and 1, with the same total of 5 in 库存数.
    EXPECT_DOUBLE_EQ(figure(u"门店数"_s), 0);
    EXPECT_DOUBLE_EQ(figure(u"仓库数"_s), 5);
    EXPECT_DOUBLE_EQ(figure(u"库存数"_s), 5);
    EXPECT_DOUBLE_EQ(figure(u"入库数"_s), 5);
    // The stock figure and the movement rows are stored separately, so a return that changes only
    // one of them fails here.
    EXPECT_DOUBLE_EQ(moved(u"仓库代号='000'"_s), figure(u"门店数"_s));
    EXPECT_DOUBLE_EQ(moved(u"仓库代号<>'000'"_s), figure(u"仓库数"_s));
}

// Runs the cases above once for every engine that shopEngines() gives, with ShopEngineName
// supplying the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, OpenBalanceDlgTest, shopEngines(), ShopEngineName());

} // namespace
