/*
 * Drives the editor for one line of a purchase or sales document the way an operator does, against
 * a small shop database. A test sets the product and the kind of line on the dialog, calls
 * initDialog() to fill the controls from them, then types, chooses and presses 确定. Message boxes
 * only record their texts and take answers queued beforehand, so both can be checked without an
 * operator. An accepted line writes nothing itself: it leaves supplier or customer, points and
 * staff in m_pendingWrites for its caller. A refused one stays open.
 */
#include "purchasing/LineItemDlg.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Two suppliers, a customer with a discount, two staff members; a warehouse 成品库.
class LineItemDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Texts and queued answers are static and outlive a test, so they are emptied at both
        // ends.
        MessageBox::clear();
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.rights = RIGHTS_ADMIN;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"成品库"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"仓库一"_s;
        m_shop = std::make_unique<ShopFixture>(options);
        db::Connection& c = m_shop->connection();
        // The only supplier, which is why a count of 1 later proves that nothing was inserted.
        c.execute(u"INSERT INTO 供应商 (供应商, 积分, 打折) VALUES ('丙', 5, 0)"_s);
        c.execute(u"INSERT INTO 客户 (客户名, 积分, 打折) VALUES ('乙', 10, 9)"_s);
        // 王 comes before 李 by 顺序, so 李 being preselected in the sales test must have another
        // cause.
        c.execute(u"INSERT INTO 员工 (姓名, 顺序) VALUES ('王', 1)"_s);
        c.execute(u"INSERT INTO 员工 (姓名, 顺序) VALUES ('李', 2)"_s);
    }
    void TearDown() override { MessageBox::clear(); }

    // The name has to be the object name in the form; any other gives a null pointer, which the
    // callers do not check.
    static QLineEdit* edit(CLineItemDlg& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QComboBox* combo(CLineItemDlg& dlg, const char* name)
    {
        return dlg.findChild<QComboBox*>(QString::fromLatin1(name));
    }
    // clear() emits a change as well, so the dialog sees an empty box before it sees the text. No
    // focus is needed, in contrast to the tests that send keys.
    static void type(CLineItemDlg& dlg, const char* name, const QString& text)
    {
        QLineEdit* e = edit(dlg, name);
        e->clear();
        e->insert(text); // as typed: the change notification runs
    }
    // Has to run before initDialog(). Price and cost are those of one 支; 12 make a 盒 and 144 a 箱.
    static void product(CLineItemDlg& dlg, double price, double cost)
    {
        dlg.m_strCategory = u"文具"_s;
        dlg.m_strProductName = u"铅笔"_s;
        dlg.m_strUnit = u"支"_s;
        dlg.m_strBaseUnit = u"支"_s;
        dlg.m_strMidUnit = u"盒"_s;
        dlg.m_strMaxUnit = u"箱"_s;
        dlg.m_dFactor1 = 12;
        dlg.m_dFactor2 = 144;
        dlg.m_dPrice = price;
        dlg.m_dCost = cost;
    }

    // A pointer, because the shop can be built only once SetUp() has put its options together.
    std::unique_ptr<ShopFixture> m_shop;
};

TEST_F(LineItemDlgTest, PurchaseLineForANewSupplierWritesNothingAndHandsTheWritesBack)
{
    CLineItemDlg dlg;
    product(dlg, 75, 75);
    // m_bSales is left alone, which makes this a purchase: partners come from 供应商 and the discount
    // box is hidden.
    dlg.initDialog();
    EXPECT_EQ(combo(dlg, "storeCombo")->currentText(), u"仓库一"_s);
    EXPECT_TRUE(edit(dlg, "discountEdit")->isHidden());
    combo(dlg, "partnerCombo")->lineEdit()->clear();
    // Typed into the combo's edit box, since 甲 is not in its list.
    combo(dlg, "partnerCombo")->lineEdit()->insert(u"甲"_s);
    type(dlg, "quantityEdit", u"2"_s);
    // 2 × 75.
    EXPECT_EQ(edit(dlg, "amountEdit")->text(), u"150"_s);
    PressButton(&dlg, u"okButton"_s);
    ASSERT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.endResult(), ui::IDOK);
    EXPECT_EQ(dlg.m_strPartner, u"甲"_s);
    EXPECT_EQ(dlg.m_pendingWrites.partnerName, u"甲"_s);
    EXPECT_EQ(dlg.m_pendingWrites.partner.table, u"供应商"_s);
    // The points to credit equal the amount of the line.
    EXPECT_DOUBLE_EQ(dlg.m_pendingWrites.points, 150);
    EXPECT_TRUE(dlg.m_pendingWrites.staffName.isEmpty());
    // Still only 丙: the new supplier is named in m_pendingWrites and was not inserted.
    EXPECT_EQ(scalarOf(*theApp.m_pConnection, u"SELECT COUNT(*) FROM 供应商"_s).toInt(), 1);
}

TEST_F(LineItemDlgTest, ANonNumberIsToldWhenTheBoxIsLeftOrAtOkNeverAtAKey)
{
    CLineItemDlg dlg;
    product(dlg, 10, 5);
    dlg.initDialog();
    // "1." already counts as 1, so the amount is 1 × 10. The "-" typed next is no number yet and
    // leaves that 10 standing.
    type(dlg, "quantityEdit", u"1."_s);
    type(dlg, "priceEdit", u"-"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(edit(dlg, "amountEdit")->text(), u"10"_s);
    type(dlg, "quantityEdit", u"2a"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(edit(dlg, "amountEdit")->text(), u"10"_s); // nothing worked out from it
    // At 确定: told, with the focus in the box, and the line stays open.
    dlg.show();
    dlg.activateWindow();
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    // The price box still holds "-", yet there is one message only: the first bad box, 数量, ends
    // the check.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请键入一个数。"_s});
    EXPECT_EQ(QApplication::focusWidget(), edit(dlg, "quantityEdit"));
    // Left for another box: told, and the focus comes back; left for a button: not a word.
    MessageBox::clear();
    edit(dlg, "priceEdit")->setFocus();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请键入一个数。"_s});
    EXPECT_EQ(QApplication::focusWidget(), edit(dlg, "quantityEdit"));
    MessageBox::clear();
    // A button must be reachable with a bad figure in the box, or the operator could not cancel
    // without correcting it first.
    dlg.findChild<QPushButton*>(u"cancelButton"_s)->setFocus();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    type(dlg, "quantityEdit", u"1"_s);

    // The middle unit: price and cost of twelve pieces.
    type(dlg, "quantityEdit", u"1"_s);
    type(dlg, "priceEdit", u"10"_s);
    combo(dlg, "unitCombo")->setCurrentText(u"盒"_s);
    // setCurrentText() does not emit activated(), the signal of a choice made by the operator, so
    // the handler is called directly.
    dlg.OnSelchangeUnit();
    // 12 × 10 for the price, and 12 × 5 = 60 for the cost.
    EXPECT_EQ(edit(dlg, "priceEdit")->text(), u"120"_s);
    EXPECT_EQ(edit(dlg, "costEdit")->text(), u"60"_s);
}

// A "-" typed first into 数量, 单价 or 进价 waits for its digits without a word, and the box keeps
// it; the figures follow once it is a number.
TEST_F(LineItemDlgTest, AMinusTypedFirstWaitsForItsDigits)
{
    // Starting from quantity 1, price 10 and cost 5, "-2" gives as quantity -2 × 10 = -20 and a
    // profit of -2 × (10 - 5) = -10; as price -2 and -2 - 5 = -7; as cost an unchanged amount and
    // 10 + 2 = 12.
    const struct
    {
        const char* box;
        QString amount; // after "-2"
        QString profit;
    } cases[] = {
        {"quantityEdit", u"-20"_s, u"-10"_s},
        {"priceEdit", u"-2"_s, u"-7"_s},
        {"costEdit", u"10"_s, u"12"_s},
    };
    for (const auto& c : cases) {
        CLineItemDlg dlg;
        dlg.m_bSales = 1;
        product(dlg, 10, 5);
        dlg.initDialog();
        // A discount of 0 means none, so the amount is plainly quantity times price.
        type(dlg, "discountEdit", u"0"_s);
        MessageBox::clear();
        QLineEdit* box = edit(dlg, c.box);
        // The selection makes the first key replace the prefilled figure. Real key events follow
        // one by one, so the state after the lone "-" can be checked.
        box->selectAll();
        QTest::keyClicks(box, u"-"_s);
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty()) << c.box;
        EXPECT_EQ(box->text(), u"-"_s) << c.box;
        EXPECT_EQ(edit(dlg, "amountEdit")->text(), u"10"_s) << c.box;
        QTest::keyClicks(box, u"2"_s);
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty()) << c.box;
        EXPECT_EQ(box->text(), u"-2"_s) << c.box;
        EXPECT_EQ(edit(dlg, "amountEdit")->text(), c.amount) << c.box;
        EXPECT_EQ(edit(dlg, "profitEdit")->text(), c.profit) << c.box;
    }
}

// 数量 0 or below is no line: 确定 refuses it with the quantity message and keeps the editor open;
// "-" left alone is no number. A 0 on the way to 0.5 divides nothing meanwhile.
TEST_F(LineItemDlgTest, QuantityOfZeroOrBelowIsRefusedAtOk)
{
    // Nothing is said while the keys arrive; the message comes with 确定. "-" fails as a number
    // before the comparison with 0 is reached.
    const struct
    {
        QString quantity;
        QString message;
    } cases[] = {
        {u"0"_s, u"数量必须大于0！"_s},
        {u"-2"_s, u"数量必须大于0！"_s},
        {u"-"_s, u"请键入一个数。"_s},
    };
    for (const auto& c : cases) {
        CLineItemDlg dlg;
        product(dlg, 10, 5);
        dlg.initDialog();
        QLineEdit* quantity = edit(dlg, "quantityEdit");
        quantity->selectAll();
        QTest::keyClicks(quantity, c.quantity);
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty()) << c.quantity.toStdString();
        PressButton(&dlg, u"okButton"_s);
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        MessageBox::clear();
    }

    // The amount kept: 0 leaves the price, 0.5 doubles it.
    CLineItemDlg dlg;
    product(dlg, 10, 5);
    dlg.initDialog();
    // With the amount fixed at 10, a new quantity changes the price and not the amount.
    dlg.findChild<QRadioButton*>(u"fixedAmountRadio"_s)->setChecked(true);
    QLineEdit* quantity = edit(dlg, "quantityEdit");
    quantity->selectAll();
    QTest::keyClicks(quantity, u"0"_s);
    EXPECT_EQ(edit(dlg, "priceEdit")->text(), u"10"_s);
    // The keys continue the "0" to "0.5". "0." on the way is still zero and leaves the price, then
    // 10 / 0.5 = 20.
    QTest::keyClicks(quantity, u".5"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(edit(dlg, "priceEdit")->text(), u"20"_s);
    PressButton(&dlg, u"okButton"_s);
    ASSERT_TRUE(dlg.isEnded());
    EXPECT_DOUBLE_EQ(dlg.m_dQuantity, 0.5);
}

TEST_F(LineItemDlgTest, SalesLineAsksAtCashPurchaseAndForMissingStaff)
{
    CLineItemDlg dlg;
    dlg.m_bSales = 1;
    product(dlg, 100, 60);
    // The empty pieces between the commas are dropped, which leaves two entries in the list.
    dlg.m_strSerialNo = u"A1,,A2,"_s;
    // Stands for an earlier line of the same document that is not stored yet: 30 points for 乙,
    // discount 9, served by 李.
    dlg.m_pending = {{CustomerColumns(), u"乙"_s, 30, 9, u"李"_s, 0}};
    dlg.initDialog();
    EXPECT_EQ(combo(dlg, "serialNoCombo")->count(), 2);
    // A sales line starts with 成品库 although the shop's own warehouse is 仓库一.
    EXPECT_EQ(combo(dlg, "storeCombo")->currentText(), u"成品库"_s);
    // The member chosen on the document's last line comes first, the pending points count.
    EXPECT_EQ(combo(dlg, "staffCombo")->currentText(), u"李"_s);
    // 10 points from the table and 30 pending.
    EXPECT_EQ(edit(dlg, "pointsEdit")->text(), u"40"_s);
    EXPECT_EQ(edit(dlg, "discountEdit")->text(), u"9"_s);

    // A typed customer of no row has neither points nor discount.
    combo(dlg, "partnerCombo")->lineEdit()->clear();
    combo(dlg, "partnerCombo")->lineEdit()->insert(u"丁"_s);
    EXPECT_EQ(edit(dlg, "discountEdit")->text(), u"0"_s);

    // This choice is no warehouse of the shop: the goods are bought for cash and sold at once, so
    // 确定 asks about the money first.
    combo(dlg, "storeCombo")->setCurrentText(u"现进现出"_s);
    type(dlg, "quantityEdit", u"2"_s);
    combo(dlg, "staffCombo")->setCurrentText(QString());
    // The answer must be queued before the press, because the question is put and answered within
    // it.
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    // The cash paid is quantity times cost, 2 × 60, not the sales price.
    EXPECT_EQ(MessageBox::shownTexts().value(0),
              u"确实付出120元(现金)现进货吗?\r\n\r\n如果不是的话，请重新选择存放地！"_s);
    MessageBox::clear();
    // Answers are used in the order of the questions: yes to the cash purchase, then no to the
    // missing staff member.
    MessageBox::queueAnswer(ui::IDYES);
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts().value(1), u"未选员工，继续吗？"_s);

    MessageBox::clear();
    combo(dlg, "staffCombo")->setCurrentText(u"王"_s);
    // With 王 chosen the staff question falls away and one answer is enough.
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"okButton"_s);
    ASSERT_TRUE(dlg.isEnded());
    // Only the number selected in the list comes back, not the whole text set before.
    EXPECT_EQ(dlg.m_strSerialNo, u"A1"_s);
    EXPECT_EQ(dlg.m_pendingWrites.staffName, u"王"_s);
    // Performance is the profit of the line, 80. No discount lowers it, since 丁 has none.
    EXPECT_DOUBLE_EQ(dlg.m_pendingWrites.performance, 2 * (100 - 60));
    EXPECT_DOUBLE_EQ(dlg.m_pendingWrites.discount, 0);
}

TEST_F(LineItemDlgTest, OverLongNameKeepsTheEditorOpen)
{
    CLineItemDlg dlg;
    product(dlg, 1, 1);
    // One character above the limit of 50.
    dlg.m_strProductName = QString(51, u'x');
    dlg.initDialog();
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"名称长度不能大于50！"_s});
}

} // namespace

// A figure the line cannot mean is refused by 确定 with the form's message and the focus in its
// box, before the 现进现出 question and before the line hands anything back: 打折 is tenths of the
// price (0 to 10), the other figures are ones the books hold.
TEST_F(LineItemDlgTest, FiguresOutsideWhatTheyCanMeanAreRefusedBeforeAnyQuestion)
{
    const QString discount = u"请填入一个在0和10之间的数。"_s;
    const QString figure = u"请填入一个在-999999999999999和999999999999999之间的数。"_s;
    const struct
    {
        int sales;
        const char* box;
        QString typed;
        QString message;
        // Differs from box when the typed figure passes but one derived from it does not: a
        // quantity of 1e13 is within the limits, the amount of 2e16 is not, so the amount box gets
        // the focus.
        const char* focus;
    } cases[] = {
        {1, "discountEdit", u"-5"_s, discount, "discountEdit"},
        {1, "discountEdit", u"200"_s, discount, "discountEdit"},
        {1, "quantityEdit", u"1e300"_s, figure, "quantityEdit"},
        {1, "priceEdit", u"1e300"_s, figure, "priceEdit"},
        {1, "quantityEdit", u"1e13"_s, figure, "amountEdit"}, // 2000 × 10^13
        {1, "costEdit", u"-1e20"_s, figure, "costEdit"},
        {0, "quantityEdit", u"1e300"_s, figure, "quantityEdit"},
        {0, "priceEdit", u"2e15"_s, figure, "priceEdit"},
    };
    // Counted beforehand, so the comparison after the loop shows that no refused line added a
    // customer.
    const int customers = scalarOf(*theApp.m_pConnection, u"SELECT COUNT(*) FROM 客户"_s).toInt();
    for (const auto& c : cases) {
        // Names the case in a failure message, as the checks are shared by all of them.
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        MessageBox::clear();
        CLineItemDlg dlg;
        product(dlg, 2000, 60);
        dlg.m_bSales = c.sales;
        dlg.initDialog();
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // A cash purchase on a sales line would be asked about at 确定.
        combo(dlg, "storeCombo")->setCurrentText(u"现进现出"_s);
        type(dlg, c.box, c.typed);
        PressButton(&dlg, u"okButton"_s);
        EXPECT_FALSE(dlg.isEnded());
        // Exactly one text and no queued answer: the figure is checked before the cash question
        // could come up.
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        EXPECT_EQ(QApplication::focusWidget(), edit(dlg, c.focus));
        // A refused line must leave nothing for the caller to write.
        EXPECT_TRUE(dlg.m_pendingWrites.partnerName.isEmpty());
    }
    EXPECT_EQ(scalarOf(*theApp.m_pConnection, u"SELECT COUNT(*) FROM 客户"_s).toInt(), customers);

    // 打折 0 and 10 are the bounds, and stand.
    for (const QString& edge : {u"0"_s, u"10"_s}) {
        MessageBox::clear();
        CLineItemDlg dlg;
        product(dlg, 2000, 60);
        dlg.m_bSales = 1;
        dlg.initDialog();
        type(dlg, "discountEdit", edge);
        // The store stays as initDialog() chose it, so no cash question stands between the
        // discount check and the end of the dialog.
        PressButton(&dlg, u"okButton"_s);
        EXPECT_TRUE(dlg.isEnded()) << edge.toStdString();
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    }
}
