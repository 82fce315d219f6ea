/*
 * Drives the sales dialog with real clicks and key presses, then compares the questions it asks
 * with what it stores. A test opens a dialog on a freshly built shop, turns catalogue rows into
 * lines, types into cells or header boxes and presses a button. Message box answers and the modal
 * dialog handler are static state, so they have to be in place before the press that needs them
 * and cleared before the next case. Document keys are read before the press too, because a sale
 * booked with 继续 gives the dialog a new one. The table-driven tests run their cases in one shop,
 * where stock and journal rows carry over unless the loop resets them.
 */
#include "PgTestServer.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "TestRows.h"
#include "core/MervantaApp.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "sales/SalesDlg.h"
#include "ui/DataExchange.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Line fields of a sale (销货明细) and of an order (生产明细).
constexpr int kQuantity = 7;
// These are field numbers, not grid columns; m_nLineColumn turns them into the column on the
// screen.
constexpr int kPrice = 9;
// The amount follows from quantity and price: a case below types 5000 here for one sofa at 1000
// and still expects 1000.
constexpr int kAmount = 20;
// Valid for order lines alone; on a sale line field 14 holds something other than the delivery
// date.
constexpr int kOrderDelivery = 14;

// How the clerk leaves the cell being edited. AtOnce does nothing, so the button press that
// follows meets an editor still open and has to take its text first.
enum class Finish { Enter, ClickElsewhere, AtOnce };
// Both buttons book the sale. Continue keeps the dialog open for another one, Return
// (cancelButton) ends it.
enum class Button { Continue, Return };

// A shop selling 沙发B at 1000 and 椅子 at 90 from 成品库 to 王五, its ledger at nought; the
// dialog open on the screen, so that the clerk's keys and clicks reach the cells.
class SalesTypingTest : public ::testing::TestWithParam<ShopOptions::Engine>
{
protected:
    void SetUp() override
    {
        // The fixed day lies inside the range 2012-01-01 to 2012-12-31 for which the tests later
        // ask the customer's credit balance.
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        // Texts and answers are static and outlive a test, so leftovers would be counted as this
        // test's own.
        MessageBox::clear();
        // Asked before the shop is built, because the fixture connects to that server for this
        // engine.
        if (GetParam() == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
        ShopOptions options;
        options.engine = GetParam();
        options.operatorName = u"张三"_s;
        // With 0 a catalogue click puts the line straight into the grid. The line editor test sets
        // the application's flag to 1, and the same click then opens a modal editor.
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"成品库"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"成品库"_s;
        m_shop = std::make_unique<ShopFixture>(options);
        db::Connection& c = m_shop->connection();
        // The stock of 10 is a reference value: refused sales must leave it at 10, and one sofa
        // sold with stock reduction must bring it to 9.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 零售价, 仓库代号, 序号, 仓库数) "
                  "VALUES ('成品库沙发', '沙发B', '套', 1000, '001', 1, 10)"_s);
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 零售价, 仓库代号, 序号, 仓库数) "
                  "VALUES ('成品库椅子', '椅子', '把', 90, '001', 2, 10)"_s);
        c.execute(u"INSERT INTO 客户 (客户名) VALUES ('王五')"_s);
        // An update suffices since a new shop already has one journal row; the refusal tests count
        // on finding exactly that one afterwards.
        c.execute(u"UPDATE 收支明细表 SET 现金=0, 债权=0, 债务=0"_s);
    }
    void TearDown() override
    {
        // The handler captures locals of the test by reference, so it must go even when a failed
        // ASSERT left the test before its own clean-up.
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
        m_shop.reset();
    }

    void open(CSalesDlg& dlg, const QString& docType = u"销售单"_s)
    {
        // The document type has to be set before initDialog(), which prepares the dialog as a sale
        // or an order.
        dlg.m_strDocType = docType;
        dlg.resize(1500, 900);
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        dlg.show();
        dlg.activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the helpers send many
        // of their keys to that widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }

    static void clickCell(CGridCtrl& grid, int row, int column)
    {
        // The cell is scrolled into view first so that it has a rectangle to click. The click goes
        // to the viewport, the widget that receives mouse events in a Qt scroll area.
        grid.EnsureVisible(row, column);
        QRect rect;
        ASSERT_TRUE(grid.GetCellRect(row, column, &rect)) << row << "," << column;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The product's catalogue row clicked: it becomes a line.
    static void sell(CSalesDlg& dlg, const QString& name)
    {
        // Row 0 is the heading and is included in m_nCatalogueRows. Field 3 is the product name;
        // the first row that matches is clicked, and a name not found fails the test.
        for (int r = 1; r < dlg.m_nCatalogueRows; ++r) {
            if (dlg.CatalogueText(r, 3) == name) {
                clickCell(dlg.m_gridCatalogue, r, dlg.m_nCatalogueColumn[3]);
                return;
            }
        }
        FAIL() << name.toStdString();
    }

    // The clerk clicks the cell and types over what it held (the edit box's text selected when
    // the click opened it); the edit stays open.
    static void typeCell(CSalesDlg& dlg, int row, int field, const QString& text)
    {
        CGridCtrl& grid = dlg.m_gridLines;
        clickCell(grid, row, dlg.m_nLineColumn[field]);
        // Two ways into a cell. If the click opened a line edit, its whole text is selected and
        // overtyped. Otherwise the first character, sent to the grid, must open the editor, and
        // the rest goes to the widget that then has the focus: 950 is sent as 9 and 50.
        if (auto* box = qobject_cast<QLineEdit*>(grid.GetCellEditor())) {
            box->selectAll();
            QTest::keyClicks(box, text);
        } else {
            QTest::keyClicks(&grid, text.left(1));
            ASSERT_NE(grid.GetCellEditor(), nullptr);
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        }
    }

    static void finish(CSalesDlg& dlg, Finish how)
    {
        // Return goes to the widget with the focus, which is the cell editor while one is open;
        // the click into the remark box ends the edit by taking the focus out of the grid.
        if (how == Finish::Enter)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (how == Finish::ClickElsewhere)
            QTest::mouseClick(box(dlg, "remarkEdit"), Qt::LeftButton);
        // An editor still open here would mean the typed text had not been taken over, and the
        // next step would test something else. AtOnce leaves it open on purpose.
        if (how != Finish::AtOnce) {
            EXPECT_EQ(dlg.m_gridLines.GetCellEditor(), nullptr);
        }
    }

    static QLineEdit* box(CSalesDlg& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    // The clerk types into a header box key by key.
    static void typeBox(CSalesDlg& dlg, const char* name, const QString& text, bool clear = true)
    {
        // With clear off the cursor goes to the end and the keys are appended: 3 typed after "30."
        // gives "30.3".
        QLineEdit* edit = box(dlg, name);
        QTest::mouseClick(edit, Qt::LeftButton);
        if (clear)
            edit->selectAll();
        else
            edit->end(false);
        // An empty text sends no keys and would leave the selected text standing, so Delete
        // empties the box.
        if (clear && text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    QVariant scalar(const QString& sql) { return scalarOf(m_shop->connection(), sql); }
    // Reads the journal row with the lowest 序号, where the current balance is kept: after 300 and
    // then 90 taken in cash, 现金 reads 390 there. The column name goes into the SQL as it stands,
    // so it must be a real column.
    double balance(const QString& column)
    {
        return scalar(u"SELECT %1 FROM 收支明细表 ORDER BY 序号"_s.arg(column)).toDouble();
    }

    // Built anew for each test but shared by the cases looped over inside one.
    std::unique_ptr<ShopFixture> m_shop;
};

// Rows count from 1, below the heading; field is a field number such as kPrice.
struct Edit
{
    int row, field;
    QString text;
};

// One sale from the first click to its booking. The steps run in a fixed order: products, edits,
// deletion, added product, discount, button. An empty text or list, or 0 for the deleted line,
// skips its step.
struct TypingCase
{
    const char* name;
    bool credit;
    QStringList products; // clicked in the catalogue, in order
    QVector<Edit> edits;  // typed one after the other, each ended as the next click ends it
    Finish finish;        // how the last edit ends
    int deleted;          // the line deleted afterwards (0: none)
    QString added;        // a product clicked after the typing
    QString discount;     // typed into the discount calculator for the last line
    Button button;
    // The one message box expected; its figure is the total below with two decimals.
    QString question;
    // Expected in the total box, the sum of the grid, the stored lines, the sale header and the
    // ledger alike.
    double total;
};

const TypingCase kTyping[] = {
    {"PriceLastThenEnter",
     false,
     {u"沙发B"_s},
     {{1, kPrice, u"950"_s}},
     Finish::Enter,
     0,
     {},
     {},
     Button::Continue,
     u"确实收入950.00元现金吗?"_s,
     950},
    {"PriceLastAndContinueAtOnce",
     false,
     {u"沙发B"_s},
     {{1, kPrice, u"950"_s}},
     Finish::AtOnce,
     0,
     {},
     {},
     Button::Continue,
     u"确实收入950.00元现金吗?"_s,
     950},
    {"QuantityLastClickElsewhereOnCredit",
     true,
     {u"沙发B"_s},
     {{1, kPrice, u"1850"_s}, {1, kQuantity, u"2"_s}},
     Finish::ClickElsewhere,
     0,
     {},
     {},
     Button::Return,
     u"确实赊帐3700.00元吗?"_s,
     3700},
    {"QuantityLastAtOnceOnCredit",
     true,
     {u"沙发B"_s},
     {{1, kPrice, u"950"_s}, {1, kQuantity, u"4"_s}},
     Finish::AtOnce,
     0,
     {},
     {},
     Button::Continue,
     u"确实赊帐3800.00元吗?"_s,
     3800},
    {"AmountTypedIsQuantityTimesPrice",
     false,
     {u"沙发B"_s},
     {{1, kAmount, u"5000"_s}},
     Finish::Enter,
     0,
     {},
     {},
     Button::Continue,
     u"确实收入1000.00元现金吗?"_s,
     1000},
    {"LineDeleted",
     false,
     {u"椅子"_s, u"沙发B"_s},
     {},
     Finish::AtOnce,
     2,
     {},
     {},
     Button::Continue,
     u"确实收入90.00元现金吗?"_s,
     90},
    {"LineAddedAfterThePrice",
     true,
     {u"沙发B"_s},
     {{1, kPrice, u"950"_s}},
     Finish::Enter,
     0,
     u"椅子"_s,
     {},
     Button::Continue,
     u"确实赊帐1040.00元吗?"_s,
     1040},
    {"DiscountOnTheRetypedQuantity",
     false,
     {u"沙发B"_s},
     {{1, kQuantity, u"2"_s}},
     Finish::Enter,
     0,
     {},
     u"90"_s,
     Button::Return,
     u"确实收入1800.00元现金吗?"_s,
     1800},
};

TEST_P(SalesTypingTest, WhatTheGridShowsIsAskedAndBookedWhateverTheOrderOfTyping)
{
    for (const TypingCase& c : kTyping) {
        SCOPED_TRACE(c.name);
        db::Connection& conn = m_shop->connection();
        // Balances add up from sale to sale; zeroed here, they must equal this case's total alone.
        conn.execute(u"UPDATE 收支明细表 SET 现金=0, 债权=0, 债务=0"_s);
        // Each case starts with no sale: a header left without its lines would still be owed.
        conn.execute(u"DELETE FROM 销货明细"_s);
        conn.execute(u"DELETE FROM 销货单"_s);
        // A sale leaves its price as the product's 零售价.
        conn.execute(u"UPDATE 产品 SET 零售价=1000 WHERE 产品名称='沙发B'"_s);
        // Plays the clerk in the discount calculator. QLineEdit::setText() does not emit
        // textEdited, so the signal is sent by hand to make the dialog react as it does to typing.
        ui::Dialog::setModalHandler([&c](ui::Dialog& d) {
            auto* edit = d.findChild<QLineEdit*>(u"discountEdit"_s);
            edit->setText(c.discount);
            Q_EMIT edit->textEdited(c.discount);
            PressButton(&d, u"okButton"_s);
            // If OK did not end the dialog, its caller is told it was cancelled.
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
        CSalesDlg dlg;
        open(dlg);
        // A new shop's dialog opens with 赊帐 ticked.
        if (!c.credit)
            PressButton(&dlg, u"cashCheck"_s);
        // Pressing cashCheck must also untick 赊帐; the ledger checks below depend on which of the
        // two is set.
        ASSERT_EQ(dlg.findChild<QCheckBox*>(u"creditCheck"_s)->isChecked(), c.credit);
        for (const QString& product : c.products)
            sell(dlg, product);
        // Edits before the last one end with Return, and only the last ends the way the case asks.
        // In the case with 1850 then 2, the price is therefore settled before the quantity is
        // typed.
        for (qsizetype i = 0; i < c.edits.size(); ++i) {
            typeCell(dlg, c.edits[i].row, c.edits[i].field, c.edits[i].text);
            if (i + 1 < c.edits.size())
                finish(dlg, Finish::Enter);
        }
        if (!c.edits.isEmpty())
            finish(dlg, c.finish);
        if (c.deleted) {
            // Field 5 is the product name. The click merely makes this line the current one for
            // deleteButton.
            clickCell(dlg.m_gridLines, c.deleted, dlg.m_nLineColumn[5]);
            PressButton(&dlg, u"deleteButton"_s);
        }
        if (!c.added.isEmpty())
            sell(dlg, c.added);
        if (!c.discount.isEmpty())
            PressButton(&dlg, u"discountButton"_s);
        // After AtOnce the last edit is still open and its figures need not be on the screen yet,
        // so they are compared only if the edit was ended or there was none.
        if (c.finish != Finish::AtOnce || c.edits.isEmpty()) {
            // The grid and the total box show the figures before any button is pressed.
            EXPECT_EQ(box(dlg, "totalEdit")->text(), CDataExchange::NumberText(c.total));
            // The amounts are added up from the cell texts, so a cell left stale shows up even
            // when the total box is right.
            double shown = 0;
            for (int r = 1; r < dlg.m_nLineRows; ++r)
                shown += fieldtext::LeadingNumber(dlg.LineText(r, kAmount));
            EXPECT_DOUBLE_EQ(shown, c.total);
        }
        // Taken before the press, because 继续 moves the dialog to a new key and the stored rows are
        // looked up under this one.
        const QString key = dlg.m_strDocKey;
        // m_nLineRows includes the heading, so the last line is one less. For the discount case
        // this price is 900.
        const double lastPrice =
            fieldtext::LeadingNumber(dlg.LineText(dlg.m_nLineRows - 1, kPrice));
        // Drops anything shown while typing, so that the texts compared below come from the button
        // press alone.
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, c.button == Button::Continue ? u"continueButton"_s : u"cancelButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.question});
        EXPECT_EQ(dlg.isEnded(), c.button == Button::Return);

        const QString where = u" FROM 销货明细 WHERE 销货单编码="_s + key;
        EXPECT_DOUBLE_EQ(scalar(u"SELECT SUM(金额)"_s + where).toDouble(), c.total);
        // Counts lines whose amount is more than half a cent off quantity times price. Rounding to
        // two decimals passes, while 5000 stored for one sofa at 1000 would be found.
        EXPECT_EQ(
            scalar(u"SELECT COUNT(*)"_s + where + u" AND ABS(金额-数量*单价)>0.005"_s).toInt(), 0);
        EXPECT_DOUBLE_EQ(
            scalar(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码="_s + key).toDouble(), c.total);
        // The sale has to land on one side only: paid sales raise 现金 and leave 债权 at 0, credit
        // sales the reverse.
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), c.credit ? 0 : c.total);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s), c.credit ? c.total : 0);
        // The balance comes back as text with two decimals, so a cash sale must give "0.00" and
        // not an empty text.
        EXPECT_EQ(
            PartnerCreditBalance(conn, u"客户"_s, u"王五"_s, u"2012-01-01"_s, u"2012-12-31"_s),
            QString::asprintf("%.2f", c.credit ? c.total : 0.0));
        if (!c.credit) {
            // Newest row first, because the rows of earlier cases stay in the journal; the start
            // of a case resets balances, not rows.
            EXPECT_DOUBLE_EQ(scalar(u"SELECT 收 FROM 收支明细表 ORDER BY 序号 DESC"_s).toDouble(),
                             c.total);
        }
        // The calculator's price is sold as typed: it becomes the sofa's 零售价.
        if (!c.discount.isEmpty()) {
            // Needed beside the next check: had the calculator changed nothing, price and 零售价
            // would both be 1000 and still agree.
            EXPECT_LT(lastPrice, 1000);
            EXPECT_DOUBLE_EQ(scalar(u"SELECT 零售价 FROM 产品 WHERE 产品名称='沙发B'"_s).toDouble(),
                             lastPrice);
        }
        // The handler refers to this loop's case, so it is removed before the loop moves on.
        ui::Dialog::clearTestSeam();
    }
}

// One wrong entry in an otherwise good document. Each row fills either boxName or field; boxName
// is looked at first, and the cell is typed only when it is null.
struct BadInput
{
    const char* name;
    QString docType;
    const char* boxName; // a header box typed, or null
    QString boxText;
    int field; // a line cell typed instead, or 0
    QString cellText;
    Button button;
    // Expected as the only message, so the saving question must not appear before or after it.
    QString message;
};

// The dates are well formed but not in the calendar: 30 February, month 13, 31 April. The numbers
// begin with a readable part (1 in 1x, 9.5 in 9.5.0, 5 in 5a), so code that read just the leading
// number would accept them. The same dateEdit is named 销货日期 on a sale and 订货日期 on an order.
const BadInput kBadInputs[] = {
    {"SaleDate",
     u"销售单"_s,
     "dateEdit",
     u"2024-2-30"_s,
     0,
     {},
     Button::Continue,
     u"销货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"SaleDateOnReturn",
     u"销售单"_s,
     "dateEdit",
     u"2024-2-30"_s,
     0,
     {},
     Button::Return,
     u"销货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"OrderDate",
     u"生产单"_s,
     "dateEdit",
     u"2024-2-30"_s,
     0,
     {},
     Button::Continue,
     u"订货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"OrderDeliveryDate",
     u"生产单"_s,
     "deliveryDateEdit",
     u"2024-13-1"_s,
     0,
     {},
     Button::Continue,
     u"交货日期:2024-13-1 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"OrderLineDeliveryDate",
     u"生产单"_s,
     nullptr,
     {},
     kOrderDelivery,
     u"2024-4-31"_s,
     Button::Continue,
     u"2024-4-31日期格式不对！"_s},
    {"SaleQuantity",
     u"销售单"_s,
     nullptr,
     {},
     kQuantity,
     u"1x"_s,
     Button::Continue,
     u"1x数字中有非法字符！"_s},
    {"SalePrice",
     u"销售单"_s,
     nullptr,
     {},
     kPrice,
     u"9.5.0"_s,
     Button::Return,
     u"9.5.0数字中有非法字符！"_s},
    {"Advance", u"销售单"_s, "advanceEdit", u"5a"_s, 0, {}, Button::Continue, u"请键入一个数。"_s},
    {"OtherExpenseOnReturn",
     u"销售单"_s,
     "otherExpenseEdit",
     u"5a"_s,
     0,
     {},
     Button::Return,
     u"请键入一个数。"_s},
};

TEST_P(SalesTypingTest, BadDatesAndNumbersAreToldBeforeAnyQuestionAndNothingIsWritten)
{
    // Nothing is reset between the cases: as each must write nothing, the counts below hold for
    // the whole loop.
    for (const BadInput& c : kBadInputs) {
        SCOPED_TRACE(c.name);
        const bool order = c.docType == u"生产单"_s;
        CSalesDlg dlg;
        open(dlg, c.docType);
        sell(dlg, u"沙发B"_s);
        // A document number is entered, and yet the number file checked below must not appear.
        typeBox(dlg, "docNoEdit", u"55"_s);
        if (c.boxName)
            typeBox(dlg, c.boxName, c.boxText);
        else
            typeCell(dlg, 1, c.field, c.cellText);
        // Leaves the box or cell so that the bad text is handed over before the button is pressed.
        // A message brought up by leaving is dropped by the clear() that follows.
        QTest::mouseClick(box(dlg, "remarkEdit"), Qt::LeftButton);
        MessageBox::clear();
        // Two answers are queued though no question is expected. If the entry slipped through, the
        // document would really be booked and the counts below would show it.
        MessageBox::queueAnswer(ui::IDYES);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, c.button == Button::Continue ? u"continueButton"_s : u"cancelButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        EXPECT_FALSE(dlg.isEnded());
        // For a header box the clerk must be put back where the mistake is; a line cell is not
        // checked for this.
        if (c.boxName) {
            EXPECT_EQ(QApplication::focusWidget(), box(dlg, c.boxName));
        }
        db::Connection& conn = m_shop->connection();
        EXPECT_EQ(countOf(conn, order ? u"生产明细"_s : u"销货明细"_s), 0);
        EXPECT_EQ(countOf(conn, u"操作记录"_s), 0);
        // The one row is the journal's opening row from the new shop.
        EXPECT_EQ(countOf(conn, u"收支明细表"_s), 1);
        EXPECT_FALSE(QFile::exists(m_shop->file(c.docType + u"单据编号.txt"_s)));
        EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品名称='沙发B'"_s).toDouble(), 10);
    }
}

// A credit sale whose second line the clerk turns to 现金 in its drop-down: both amounts are
// asked and booked, each where it belongs.
TEST_P(SalesTypingTest, ALinePaidInCashOnACreditSaleIsAskedAndBookedApart)
{
    CSalesDlg dlg;
    open(dlg);
    sell(dlg, u"沙发B"_s);
    sell(dlg, u"椅子"_s);
    CGridCtrl& grid = dlg.m_gridLines;
    // Field 11 is the line's payment. This first click only chooses the cell.
    clickCell(grid, 2, dlg.m_nLineColumn[11]);
    clickCell(grid, 2, dlg.m_nLineColumn[11]); // the drop-down opens on the chosen cell
    ASSERT_NE(qobject_cast<QComboBox*>(grid.GetCellEditor()), nullptr);
    // A line on a credit sale starts at 赊帐, and 现金 is the entry above it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(dlg.LineText(2, 11), u"现金"_s);
    const QString key = dlg.m_strDocKey;
    MessageBox::clear();
    // One answer for the cash question and one for the credit question, which must come in that
    // order.
    MessageBox::queueAnswer(ui::IDYES);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"确实收入90.00元现金吗?"_s, u"确实赊帐1000.00元吗?"_s}));
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码="_s + key).toDouble(),
                     1090);
    // The header owes the whole 1090 and shows 90 as received; the remaining 1000 is what 债权 and
    // the customer's balance must show.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码="_s + key).toDouble(),
                     90);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 90);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 1000);
    EXPECT_EQ(PartnerCreditBalance(m_shop->connection(), u"客户"_s, u"王五"_s, u"2012-01-01"_s,
                                   u"2012-12-31"_s),
              u"1000.00"_s);
}

// An order's quantity typed and 继续 pressed at once: the order stores what the cell shows.
TEST_P(SalesTypingTest, AnOrderStoresTheQuantityTypedLast)
{
    CSalesDlg dlg;
    open(dlg, u"生产单"_s);
    sell(dlg, u"沙发B"_s);
    // There is no finish() here on purpose: 继续 is pressed with the cell editor still open.
    typeCell(dlg, 1, kQuantity, u"3"_s);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    // An order moves no money, so the question is about saving and names no amount.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确定要保存吗?"_s});
    EXPECT_EQ(scalar(u"SELECT 数量 FROM 生产明细"_s).toDouble(), 3);
}

// 其它收入 and 其它支出 keep every key typed into them, whichever was typed last, and the total
// follows both.
TEST_P(SalesTypingTest, OtherIncomeAndExpenseKeepTheirKeystrokes)
{
    CSalesDlg dlg;
    open(dlg);
    PressButton(&dlg, u"cashCheck"_s);
    sell(dlg, u"沙发B"_s);
    // "30." and "0.50" are half-typed numbers. If the total's refresh wrote them back as 30 and
    // 0.5, the 3 appended below would give 303 and 0.53.
    typeBox(dlg, "otherExpenseEdit", u"30."_s);
    typeBox(dlg, "otherIncomeEdit", u"0.50"_s);
    typeBox(dlg, "otherExpenseEdit", u"3"_s, false);
    typeBox(dlg, "otherIncomeEdit", u"3"_s, false);
    EXPECT_EQ(box(dlg, "otherIncomeEdit")->text(), u"0.503"_s);
    EXPECT_EQ(box(dlg, "otherExpenseEdit")->text(), u"30.3"_s);
    // 1000 + 0.503 - 30.3 = 970.203, rounded to cents.
    EXPECT_EQ(box(dlg, "totalEdit")->text(), u"970.2"_s);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    const QString key = dlg.m_strDocKey;
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入970.20元现金吗?"_s});
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码="_s + key).toDouble(),
                     970.2);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 970.2);
}

// What 王五's sales leave him owing, by the documents' own figures.
double owedByWangWu(ShopFixture& shop)
{
    // A third view of the debt, next to 债权 in the ledger and PartnerCreditBalance(); the tests
    // expect the three to agree.
    return scalarOf(shop.connection(), u"SELECT SUM(应收金额-已收金额) FROM 销货单 WHERE "
                                       "客户名='王五'"_s)
        .toDouble();
}

// 现金 as the last journal row shows it.
double journalCash(ShopFixture& shop)
{
    // The highest 序号 is the row written last, whereas balance() reads the first row; after a
    // booking both must show the same cash.
    return scalarOf(shop.connection(),
                    u"SELECT 现金 FROM 收支明细表 WHERE 序号=(SELECT MAX(序号) FROM 收支明细表)"_s)
        .toDouble();
}

// A 预收款 on a sale paid in cash is refused before any question and nothing is stored; once
// cleared, the sale is asked and booked for its goods alone.
TEST_P(SalesTypingTest, AnAdvanceOnACashSaleIsRefusedBeforeTheQuestion)
{
    CSalesDlg dlg;
    open(dlg);
    PressButton(&dlg, u"cashCheck"_s);
    sell(dlg, u"椅子"_s);
    typeCell(dlg, 1, kQuantity, u"2"_s);
    finish(dlg, Finish::Enter);
    // Two chairs at 35 make the 70 that is asked and booked further down.
    typeCell(dlg, 1, kPrice, u"35"_s);
    finish(dlg, Finish::Enter);
    typeBox(dlg, "advanceEdit", u"50"_s);
    const QString key = dlg.m_strDocKey;
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"预收款只用于赊帐，现金单据的预收款必须为0！"_s});
    EXPECT_EQ(QApplication::focusWidget(), box(dlg, "advanceEdit"));
    // The refusal must leave the same sale open, since it is booked under this key after the
    // correction.
    EXPECT_EQ(dlg.m_strDocKey, key);
    db::Connection& conn = m_shop->connection();
    EXPECT_EQ(countOf(conn, u"销货明细"_s), 0);
    EXPECT_EQ(countOf(conn, u"收支明细表"_s), 1);
    EXPECT_FALSE(QFile::exists(m_shop->file(u"销售单单据编号.txt"_s)));
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品名称='椅子'"_s).toDouble(), 10);

    typeBox(dlg, "advanceEdit", u"0"_s);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入70.00元现金吗?"_s});
    const QString where = u" FROM 销货单 WHERE 销货单编码="_s + key;
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额"_s + where).toDouble(), 70);
    // A cash sale is received in full, so 已收金额 equals 应收金额 and nothing is left owing.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已收金额"_s + where).toDouble(), 70);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT SUM(金额) FROM 销货明细"_s).toDouble(), 70);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 70);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 0);
    EXPECT_DOUBLE_EQ(journalCash(*m_shop), 70);
    EXPECT_DOUBLE_EQ(owedByWangWu(*m_shop), 0);
}

// A credit sale with a 预收款: the advance is asked as the cash it is, the rest as credit, and
// booked so; 继续 then starts a sale without the advance or the fees, and the catalogue shows the
// stock the sale left.
TEST_P(SalesTypingTest, AnAdvanceOnACreditSaleIsAskedAsCashAndGoesWithItsSale)
{
    CSalesDlg dlg;
    open(dlg);
    ASSERT_TRUE(dlg.findChild<QCheckBox*>(u"creditCheck"_s)->isChecked());
    // Pressed for the catalogue check below, where the stock has to fall from 10 to 9.
    PressButton(&dlg, u"reduceStockCheck"_s);
    sell(dlg, u"沙发B"_s);
    typeBox(dlg, "otherExpenseEdit", u"20"_s);
    typeBox(dlg, "advanceEdit", u"300"_s);
    // 1000 - 20 = 980. The advance does not change the total but splits it: 300 in cash and 980 -
    // 300 = 680 on credit.
    EXPECT_EQ(box(dlg, "totalEdit")->text(), u"980"_s);
    const QString first = dlg.m_strDocKey;
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"确实收入300.00元现金吗?"_s, u"确实赊帐680.00元吗?"_s}));
    const QString where = u" FROM 销货单 WHERE 销货单编码="_s;
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额"_s + where + first).toDouble(), 980);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已收金额"_s + where + first).toDouble(), 300);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 300);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 680);
    EXPECT_DOUBLE_EQ(journalCash(*m_shop), 300);
    EXPECT_DOUBLE_EQ(owedByWangWu(*m_shop), 680);
    EXPECT_EQ(PartnerCreditBalance(m_shop->connection(), u"客户"_s, u"王五"_s, u"2012-01-01"_s,
                                   u"2012-12-31"_s),
              u"680.00"_s);

    // A new key shows that the next sale has begun; the lookups above used the first one.
    ASSERT_NE(dlg.m_strDocKey, first);
    // An advance or fee left in its box would be charged to the next sale as well.
    EXPECT_EQ(box(dlg, "advanceEdit")->text(), u"0"_s);
    EXPECT_EQ(box(dlg, "otherExpenseEdit")->text(), u"0"_s);
    EXPECT_EQ(box(dlg, "otherIncomeEdit")->text(), u"0"_s);
    EXPECT_EQ(box(dlg, "totalEdit")->text(), u"0"_s);
    // The catalogue shows the stock the sale left.
    ASSERT_EQ(dlg.CatalogueText(1, 3), u"沙发B"_s);
    EXPECT_EQ(dlg.CatalogueText(1, 17), u"9"_s);
    EXPECT_EQ(dlg.CatalogueText(1, 15), u"9"_s);

    PressButton(&dlg, u"cashCheck"_s);
    sell(dlg, u"椅子"_s);
    const QString second = dlg.m_strDocKey;
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入90.00元现金吗?"_s});
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额"_s + where + second).toDouble(), 90);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已收金额"_s + where + second).toDouble(), 90);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 服务费"_s + where + second).toDouble(), 0);
    // 300 + 90 = 390, while 债权 stays at 680 because the second sale was paid at once.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 390);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s), 680);
    EXPECT_DOUBLE_EQ(journalCash(*m_shop), 390);
    EXPECT_DOUBLE_EQ(owedByWangWu(*m_shop), 680);
}

// 打折 typed in the line editor: the line is sold at the amount the editor shows, and so is every
// later line for the customer, whose discount the editor keeps.
TEST_P(SalesTypingTest, TheLineEditorsDiscountIsWhatTheLineStores)
{
    db::Connection& conn = m_shop->connection();
    // The last purchase price of 100 is the cost from which the expected profits are worked out.
    conn.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 零售价, 最后进价, 仓库代号, 序号, "
                 "仓库数) VALUES ('成品库办公', '书桌', '张', 150, 100, '001', 3, 10)"_s);
    conn.execute(u"INSERT INTO 员工 (姓名, 顺序) VALUES ('李', 1)"_s);
    // From here a click in the catalogue opens the modal line editor, which the handler below
    // fills in.
    theApp.m_bSimpleEdition = 1;
    // A discount of 8 means eight tenths: 150 x 0.8 = 120, three desks make 360, and less 3 x 100
    // of cost the profit is 60. The second case types no discount and still expects 120, because
    // the first one left the 8 with the customer, so the order of the cases matters.
    const struct
    {
        const char* what;
        QString quantity, discount; // typed; "" = left as the editor opens
        QString amount, profit;     // the editor shows
        QString question;
        double price, sold;
    } cases[] = {
        {"discount typed", u"3"_s, u"8"_s, u"360"_s, u"60"_s, u"确实赊帐360.00元吗?"_s, 120, 360},
        {"the customer's discount",
         u"2"_s,
         {},
         u"240"_s,
         u"40"_s,
         u"确实赊帐240.00元吗?"_s,
         120,
         240},
    };
    // Both run on across the cases, as nothing is reset: the debt goes to 360 and then 600, the
    // stock from 10 to 7 and then 5.
    double owed = 0;
    double stock = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString shownAmount, shownProfit;
        ui::Dialog::setModalHandler([&](ui::Dialog& d) {
            auto type = [&d](const char* name, const QString& text) {
                auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(name));
                edit->selectAll();
                QTest::keyClicks(edit, text);
            };
            type("quantityEdit", c.quantity);
            if (!c.discount.isEmpty())
                type("discountEdit", c.discount);
            // Read before OK, while the editor still shows what the clerk is accepting.
            shownAmount = d.findChild<QLineEdit*>(u"amountEdit"_s)->text();
            shownProfit = d.findChild<QLineEdit*>(u"profitEdit"_s)->text();
            PressButton(&d, u"okButton"_s);
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
        CSalesDlg dlg;
        open(dlg);
        // Pressing a ticked box would untick it, hence the test first.
        if (!dlg.findChild<QCheckBox*>(u"creditCheck"_s)->isChecked())
            PressButton(&dlg, u"creditCheck"_s);
        sell(dlg, u"书桌"_s);
        // Lets events left over from the click run, so that the editor is done before its figures
        // are compared.
        QApplication::processEvents();
        EXPECT_EQ(shownAmount, c.amount);
        EXPECT_EQ(shownProfit, c.profit);
        ASSERT_EQ(dlg.m_nLineRows, 2);
        EXPECT_EQ(fieldtext::LeadingNumber(dlg.LineText(1, kPrice)), c.price);
        EXPECT_EQ(fieldtext::LeadingNumber(dlg.LineText(1, kAmount)), c.sold);
        EXPECT_EQ(box(dlg, "totalEdit")->text(), CDataExchange::NumberText(c.sold));
        const QString key = dlg.m_strDocKey;
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"cancelButton"_s);
        EXPECT_TRUE(dlg.isEnded());
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.question});
        const QString lines = u" FROM 销货明细 WHERE 销货单编码="_s + key;
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 单价"_s + lines).toDouble(), c.price);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 金额"_s + lines).toDouble(), c.sold);
        EXPECT_DOUBLE_EQ(
            scalar(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码="_s + key).toDouble(), c.sold);
        // The stored profit must match the editor's: 360 - 300 = 60 and 240 - 200 = 40.
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 利润 FROM 销货单 WHERE 销货单编码="_s + key).toDouble(),
                         c.sold - 100 * c.quantity.toDouble());
        owed += c.sold;
        stock -= c.quantity.toDouble();
        EXPECT_DOUBLE_EQ(balance(u"债权"_s), owed);
        EXPECT_DOUBLE_EQ(owedByWangWu(*m_shop), owed);
        EXPECT_EQ(
            PartnerCreditBalance(conn, u"客户"_s, u"王五"_s, u"2012-01-01"_s, u"2012-12-31"_s),
            QString::asprintf("%.2f", owed));
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 打折 FROM 客户 WHERE 客户名='王五'"_s).toDouble(), 8);
        // The discount is the customer's, not a new price of the desk.
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 零售价 FROM 产品 WHERE 产品名称='书桌'"_s).toDouble(),
                         150);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品名称='书桌'"_s).toDouble(),
                         stock);
        ui::Dialog::clearTestSeam();
    }
}

// Repeats the tests above for each engine that shopEngines() yields; SetUp() gets the engine
// through GetParam().
INSTANTIATE_TEST_SUITE_P(Engines, SalesTypingTest, shopEngines(), ShopEngineName());

} // namespace
