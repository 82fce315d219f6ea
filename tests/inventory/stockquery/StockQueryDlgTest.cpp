/*
 * Drives the real stock query dialog against a fresh shop database and checks what the clerk sees
 * and what ends up stored. Each test inserts a product and its movements, sets the dialog's public
 * members, calls initDialog and then clicks buttons by object name. Results are read from the
 * grid, the edit boxes, the recorded message boxes and the tables 产品 and 出入库明细. The message log,
 * the queued answers, the user rights and the clock are shared by the whole program, so tests
 * clear the log before counting messages and queue answers before the click that asks.
 */
#include "inventory/StockQueryDlg.h"
#include "ShopTest.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "inventory/rules/StockSlipSaver.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class StockQueryDlgTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        // The opening date matters: the dialog starts on the month up to this day, so the expected
        // range 2024-3-01 to 2024-3-20 and the movements dated in March all hang on it.
        openShop(options, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        print::Printer::setTestMode(true);
    }

    // A desk of 仓库一办公 with one in the shop.
    qint64 addDesk(double warehouseQty)
    {
        // Keeps 库存数 equal to 仓库数 plus 门店数: addDesk(30) stores 30, 1 and 31. The reconcile tests
        // count on that sum when they check 库存数 afterwards.
        return addProduct(db(), {{u"产品类别"_s, u"仓库一办公"_s},
                                 {u"产品名称"_s, u"书桌"_s},
                                 {u"仓库数"_s, warehouseQty},
                                 {u"门店数"_s, 1.0},
                                 {u"库存数"_s, warehouseQty + 1}});
    }

    // A movement of a desk in a warehouse, with a remark when one is given.
    qint64 addDeskMovement(qint64 product, const QString& date, double qty,
                           const QString& direction, const QString& remark = {},
                           const QString& warehouse = u"001"_s)
    {
        TestColumns columns{{u"产品名称"_s, u"书桌"_s}, {u"仓库代号"_s, warehouse}};
        // The column is passed only when there is a remark, so a movement without one does not
        // carry an empty text of its own.
        if (!remark.isEmpty())
            columns.insert(u"备注"_s, remark);
        return addMovement(db(), product, date, qty, direction, columns);
    }
    static void press(CStockQueryDlg& dlg, const char* name)
    {
        // A click on a disabled button does nothing in Qt, so the enabled check turns a silent
        // no-op into a failure. The ASSERT macros return from this helper only; the calling test
        // goes on after a failure.
        QPushButton* b = dlg.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    static QLineEdit* edit(CStockQueryDlg& dlg, const char* name)
    {
        // Gives null when no child has that name, and the tests use the result directly, so the
        // name must match the dialog's object name exactly.
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QStringList column(const CStockQueryDlg& dlg, int field)
    {
        // The field number is not the grid column: 备注 is field 13 here but grid column 18, and
        // 库存余数 is field 14 but grid column 15. Row 0 holds the captions and is skipped; trimming
        // drops any padding of the figures.
        QStringList texts;
        for (int r = 1; r < dlg.m_grid.GetRowCount(); ++r)
            texts.append(dlg.fieldText(r, field).trimmed());
        return texts;
    }
};

TEST_F(StockQueryDlgTest, RightsAndWarehousesDecideWhatIsListed)
{
    // One movement in each warehouse, so the number of rows tells which warehouses the rights let
    // through. No product code is set on the dialog.
    const qint64 p = addDesk(0);
    addDeskMovement(p, u"2024-3-1"_s, 1, u"入库"_s, {}, u"001"_s);
    addDeskMovement(p, u"2024-3-2"_s, 2, u"入库"_s, {}, u"002"_s);
    // Neither right opens the dialog alone. With both, only the 001 row is listed; with the
    // warehouse bit shifted by five the dialog opens but lists neither row; the administrator gets
    // both.
    struct Case
    {
        int rights;
        bool opens;
        int rows;
    } cases[] = {
        {RIGHT_STOCK_SLIP_QUERY, false, 0},
        {RIGHT_WAREHOUSE, false, 0},
        {RIGHT_STOCK_SLIP_QUERY | RIGHT_WAREHOUSE, true, 1},
        {RIGHT_STOCK_SLIP_QUERY | (RIGHT_WAREHOUSE << 5), true, 0},
        {RIGHTS_ADMIN, true, 2},
    };
    for (const Case& c : cases) {
        MessageBox::clear();
        // The rights are a global and must be set before the dialog is initialised, since the
        // refusal comes during initDialog.
        g_nUserRights = c.rights;
        CStockQueryDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(!dlg.isEnded(), c.opens) << c.rights;
        EXPECT_EQ(MessageBox::shownTexts(),
                  c.opens ? QStringList() : QStringList{u"无此操作权限!"_s});
        if (c.opens) {
            // m_nRowCount includes the caption row, hence the minus one. For a refused dialog the
            // expected row count is not looked at.
            EXPECT_EQ(dlg.m_nRowCount - 1, c.rows) << c.rights;
        }
    }
}

TEST_F(StockQueryDlgTest, OpensOnTheMonthWithBalancesAndTheColumnOrder)
{
    const qint64 p = addDesk(30);
    addDeskMovement(p, u"2024-3-1"_s, 5, u"出库"_s);
    addDeskMovement(p, u"2024-3-2"_s, 3, u"入库"_s);
    addDeskMovement(p, u"2024-2-2"_s, 4, u"入库"_s);
    // Written before the dialog opens, because the first three captions of the grid are expected
    // to come from this file while later ones such as 单价 and 备注 are still there.
    ASSERT_TRUE(text::writeLines(m_shop->file(u"出入库明细显示字段.txt"_s),
                                 {u"号"_s, u"单号"_s, u"发生日期"_s}));
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(p);
    dlg.m_strProductName = u"书桌"_s;
    dlg.m_dWarehouseQty = 30;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    // Only March is listed, in date order, the balance taken over every date.
    EXPECT_EQ(column(dlg, 7), (QStringList{u"5"_s, u"3"_s}));
    // February brings 4, 1 March takes 5 (−1) and 2 March adds 3, giving 2. Counting the listed
    // March rows alone would give −2.
    EXPECT_EQ(scalar(u"SELECT 库存余数 FROM 出入库明细 WHERE 数量=3"_s).toDouble(), 2);
    EXPECT_EQ(edit(dlg, "dateFromEdit")->text(), u"2024-3-01"_s);
    EXPECT_EQ(edit(dlg, "dateToEdit")->text(), u"2024-3-20"_s);
    EXPECT_EQ(edit(dlg, "searchEdit")->text(), u"书桌"_s);
    // The totals cover only the listed rows: February's 4 is not in the 3.
    EXPECT_EQ(edit(dlg, "inTotalEdit")->text(), u"3"_s);
    EXPECT_EQ(edit(dlg, "outTotalEdit")->text(), u"5"_s);
    // Disabled although the movements and 仓库数 disagree. The tests that reconcile first press
    // showAllButton or step to another product.
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"reconcileButton"_s)->isEnabled());

    const CGridCtrl& grid = dlg.m_grid;
    EXPECT_EQ(grid.GetItemText(0, 1), u"号"_s);
    EXPECT_EQ(grid.GetItemText(0, 3), u"发生日期"_s);
    EXPECT_EQ(grid.GetItemText(0, 9), u"单价"_s);
    EXPECT_EQ(grid.GetItemText(0, 14), u"单据编号"_s);
    EXPECT_EQ(grid.GetItemText(0, 18), u"备注"_s);
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetColumnWidth(9), 100);
    EXPECT_EQ(grid.GetColumnWidth(15), 0); // 库存余数 without a caller's list
    EXPECT_EQ(grid.GetColumnWidth(17), 50);
    // Row 1 is the 出库 of 5 and row 2 the 入库 of 3, so the two colours are checked on opposite
    // directions.
    EXPECT_EQ(grid.GetCellBackColor(1, 7), QColor(70, 160, 80));
    EXPECT_EQ(grid.GetCellBackColor(2, 7), QColor(204, 232, 207));

    // A typed range that is not a whole date never reaches the statement.
    edit(dlg, "dateFromEdit")->setText(u"2024-1-01#) OR (1=1"_s);
    press(dlg, "dateQueryButton");
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"日期1格式不对！"_s});
    // Caption row plus the two March rows, as before. Had the typed condition been run, February's
    // row would have made it 4.
    EXPECT_EQ(dlg.m_nRowCount, 3);

    // Closing keeps the widths.
    dlg.OnCancel();
    const QStringList widths = text::readLines(m_shop->file(u"出入库查询列表宽.txt"_s));
    // One line for each grid column, 0 to 18; the first belongs to column 0, left of the captions.
    ASSERT_EQ(widths.size(), 19);
    EXPECT_EQ(widths[0], u"40"_s);
}

TEST_F(StockQueryDlgTest, EachDateButtonRefusesABadBoxWithItsOwnText)
{
    const qint64 p = addDesk(0);
    addDeskMovement(p, u"2024-3-1"_s, 5, u"入库"_s);
    addDeskMovement(p, u"2024-3-2"_s, 3, u"出库"_s);
    CStockQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 3);
    struct Case
    {
        const char* button;
        QString from;
        QString to;
        QString shown;
    };
    // In each case one box is bad and the other good, so the message must name the right box. The
    // buttons word the refusal differently, in where the digit stands, and the text is compared
    // exactly.
    const Case cases[] = {
        {"dateQueryButton", u"2024-3-x"_s, u"2024-3-31"_s, u"日期1格式不对！"_s},
        {"dateQueryButton", u"2024-3-01"_s, u"三月"_s, u"日期2格式不对！"_s},
        {"searchButton", u"2024-3-x"_s, u"2024-3-31"_s, u"日期格1式不对！"_s},
        {"searchButton", u"2024-3-01"_s, u"三月"_s, u"日期格2式不对！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + c.shown.toStdString());
        MessageBox::clear();
        // Both boxes are set on every pass; otherwise the bad text of the previous case would
        // still be there and could trigger the wrong message.
        edit(dlg, "dateFromEdit")->setText(c.from);
        edit(dlg, "dateToEdit")->setText(c.to);
        press(dlg, c.button);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.shown});
        EXPECT_EQ(dlg.m_nRowCount, 3); // the list stays as it was
    }
}

TEST_F(StockQueryDlgTest, WalkingForwardMendsStaleBalancesAndBackwardLeavesThem)
{
    const qint64 a = addDesk(0);
    const qint64 b = addDesk(0);
    // b's movements go in out of date order on purpose, two of them on the same day, so that the
    // listed order cannot simply be the order of insertion.
    addDeskMovement(a, u"2024-3-1"_s, 4, u"入库"_s);
    addDeskMovement(b, u"2024-3-2"_s, 2, u"入库"_s);
    addDeskMovement(b, u"2024-3-2"_s, 5, u"出库"_s);
    addDeskMovement(b, u"2024-3-1"_s, 6, u"入库"_s);
    // Stands for the product list the dialog was opened from: captions in row 0, one product in
    // each further row. The dialog keeps only a pointer to it, so it is declared first and
    // outlives the dialog.
    CGridCtrl source;
    source.SetRowCount(3);
    source.SetColumnCount(3);
    source.SetItemText(0, 1, u"产品编码"_s);
    source.SetItemText(0, 2, u"产品名称"_s);
    source.SetItemText(1, 1, QString::number(a));
    source.SetItemText(2, 1, QString::number(b));
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(a);
    dlg.m_pSourceGrid = &source;
    dlg.m_nSourceRow = 1;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());

    // b's balances were never written: the list shows them computed, in balance order.
    press(dlg, "nextProductButton");
    EXPECT_EQ(column(dlg, 7), (QStringList{u"6"_s, u"2"_s, u"5"_s}));
    // Running balance in the listed order: 6, then 6 + 2 = 8, then 8 − 5 = 3.
    EXPECT_EQ(column(dlg, 14), (QStringList{u"6"_s, u"8"_s, u"3"_s}));
    // The count spans both products, so the balance of a's row must be filled in as well as those
    // of b.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 库存余数 IS NULL"_s).toInt(), 0);

    // Plants a wrong balance, the true one being 4. Stepping back onto a must show the stored 99,
    // and a further round trip to b must not repair it.
    db().execute(u"UPDATE 出入库明细 SET 库存余数=99 WHERE 产品编码=%1"_s.arg(a));
    press(dlg, "previousProductButton");
    EXPECT_EQ(column(dlg, 14), QStringList{u"99"_s});
    press(dlg, "nextProductButton");
    press(dlg, "previousProductButton");
    EXPECT_EQ(scalar(u"SELECT 库存余数 FROM 出入库明细 WHERE 产品编码=%1"_s.arg(a)).toDouble(), 99);
}

TEST_F(StockQueryDlgTest, ReconcileAsksAndAddsTheCorrectingMovement)
{
    const qint64 p = addDesk(30);
    // 50 in less 15 out makes 35 by the movements against 30 in 仓库数, a difference of 5 for the
    // dialog to settle.
    addDeskMovement(p, u"2024-3-1"_s, 50, u"入库"_s);
    addDeskMovement(p, u"2024-3-2"_s, 15, u"出库"_s);
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(p);
    dlg.m_strProductName = u"书桌"_s;
    dlg.m_strWarehouseCode = u"001"_s;
    dlg.m_dWarehouseQty = 30;
    dlg.initDialog();
    press(dlg, "showAllButton");
    // A direction box on: the totals cover one direction only.
    dlg.findChild<QCheckBox*>(u"inOnlyCheck"_s)->setChecked(true);
    press(dlg, "reconcileButton");
    EXPECT_EQ(MessageBox::shownTexts().last(), u"请去掉出库入库选择后再补平"_s);
    dlg.findChild<QCheckBox*>(u"inOnlyCheck"_s)->setChecked(false);

    MessageBox::clear();
    // Answers are used in the order queued: no to changing 仓库数, then yes to adding a movement. The
    // second question comes only after the first is declined.
    MessageBox::queueAnswer(ui::IDNO);
    MessageBox::queueAnswer(ui::IDYES);
    press(dlg, "reconcileButton");
    // The movements exceed 仓库数 by 35 − 30 = 5, so the correcting movement is a 出库 of 5. The
    // figures are padded with blanks, and those belong to the expected text.
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"把仓库数改成   35.00吗？"_s, u"增加一条出库    5.00的记录吗？"_s}));
    EXPECT_EQ(column(dlg, 7), (QStringList{u"50"_s, u"15"_s, u"5"_s}));
    // 15 + 5 = 20. The movements now come to 50 − 20 = 30, equal to 仓库数, so the button goes off
    // and 产品 keeps its figures.
    EXPECT_EQ(edit(dlg, "outTotalEdit")->text(), u"20"_s);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"reconcileButton"_s)->isEnabled());
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 30);
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品"_s).toDouble(), 31);
}

TEST_F(StockQueryDlgTest, ReconcileYesMovesTheWarehouseAndTheStockWithIt)
{
    // 仓库数 30, 门店数 1, 库存数 31; the movements add up to 35.
    const qint64 p = addDesk(30);
    addDeskMovement(p, u"2024-3-1"_s, 50, u"入库"_s);
    addDeskMovement(p, u"2024-3-2"_s, 15, u"出库"_s);
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(p);
    dlg.m_strProductName = u"书桌"_s;
    dlg.m_dWarehouseQty = 30;
    dlg.m_dShopQty = 1;
    dlg.initDialog();
    press(dlg, "showAllButton");
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    // One yes is enough: 仓库数 takes the movements' sum, 35, and 库存数 follows to 35 + 1 = 36. The
    // second question is not asked and no movement is added.
    press(dlg, "reconcileButton");
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"把仓库数改成   35.00吗？"_s});
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"reconcileButton"_s)->isEnabled());
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 35);
    EXPECT_EQ(scalar(u"SELECT 门店数 FROM 产品"_s).toDouble(), 1);
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品"_s).toDouble(), 36);
    EXPECT_EQ(count(u"出入库明细"_s), 2);
}

// The shop's rows belong to 门店数: 补平 judges 仓库数 by the warehouses' rows alone, and 盘点
// replaces only those; the list still shows and totals every row of the product.
TEST_F(StockQueryDlgTest, ReconcilingAndCountingLeaveTheShopsRows)
{
    const qint64 agreeing = addDesk(35);
    const qint64 p = addDesk(30);
    for (qint64 product : {agreeing, p}) {
        addDeskMovement(product, u"2024-3-1"_s, 50, u"入库"_s);
        addDeskMovement(product, u"2024-3-2"_s, 15, u"出库"_s);
        // Warehouse code 000 marks the shop's own rows. They net to +1, so counting them by
        // mistake would give 36 instead of 35 and show up in every check below.
        addDeskMovement(product, u"2024-3-3"_s, 4, u"入库"_s, {}, u"000"_s);
        addDeskMovement(product, u"2024-3-4"_s, 3, u"出库"_s, {}, u"000"_s);
    }
    CGridCtrl source;
    source.SetRowCount(3);
    source.SetColumnCount(5);
    const QStringList captions = {u"产品编码"_s, u"产品名称"_s, u"仓库数"_s, u"门店数"_s};
    for (int c = 0; c < captions.size(); ++c)
        source.SetItemText(0, c + 1, captions[c]);
    const qint64 products[] = {agreeing, p};
    for (int r = 1; r <= 2; ++r) {
        source.SetItemText(r, 1, QString::number(products[r - 1]));
        source.SetItemText(r, 2, u"书桌"_s);
        source.SetItemText(r, 3, r == 1 ? u"35"_s : u"30"_s);
        source.SetItemText(r, 4, u"1"_s);
    }
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(p);
    dlg.m_pSourceGrid = &source;
    // Opens on the last row, so the test can step back to the product that agrees and then forward
    // again to the one that does not.
    dlg.m_nSourceRow = 2;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());

    // The warehouses' rows add up to 35 as 仓库数 does: nothing to reconcile, whatever the shop.
    press(dlg, "previousProductButton");
    // 50 + 4: the displayed total includes the shop's row even though the comparison with 仓库数
    // leaves it out.
    EXPECT_EQ(edit(dlg, "inTotalEdit")->text(), u"54"_s);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"reconcileButton"_s)->isEnabled());

    press(dlg, "nextProductButton");
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    press(dlg, "reconcileButton");
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"把仓库数改成   35.00吗？"_s});
    auto figure = [this, p](const QString& column) {
        return scalar(u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(p)).toDouble();
    };
    EXPECT_EQ(figure(u"仓库数"_s), 35);
    EXPECT_EQ(figure(u"门店数"_s), 1);
    EXPECT_EQ(figure(u"库存数"_s), 36);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    press(dlg, "stocktakeButton");
    // The warehouse rows of 50 and 15 give way to a single counted row of 35, listed last, while
    // the shop's 4 and 3 stay.
    EXPECT_EQ(column(dlg, 7), (QStringList{u"4"_s, u"3"_s, u"35"_s}));
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1 AND 仓库代号='000'"_s.arg(p))
            .toInt(),
        2);
    EXPECT_EQ(scalar(u"SELECT 数量 FROM 出入库明细 WHERE 产品编码=%1 AND 理由='盘点'"_s.arg(p))
                  .toDouble(),
              35);
    EXPECT_EQ(figure(u"门店数"_s), 1);
}

// The list was shown, then another workstation took 2 out of the warehouse with a slip. 盘点
// would replace a row the clerk never saw: refused with the one stale message, nothing written,
// and the list and 仓库数 read again. 补平 goes ahead over the slip (it moved 仓库数 and its row
// alike) and a second 补平 from the same screen finds nothing to do.
TEST_F(StockQueryDlgTest, CountingOnAStaleScreenIsRefusedAndTheScreenReadAgain)
{
    const qint64 p = addDesk(30);
    addDeskMovement(p, u"2024-3-1"_s, 50, u"入库"_s);
    addDeskMovement(p, u"2024-3-2"_s, 15, u"出库"_s);
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(p);
    dlg.m_strProductName = u"书桌"_s;
    dlg.m_strWarehouseCode = u"001"_s;
    dlg.m_dWarehouseQty = 30;
    dlg.initDialog();
    press(dlg, "showAllButton");
    // Switched on by hand, because press() insists on an enabled button.
    dlg.findChild<QPushButton*>(u"stocktakeButton"_s)->setEnabled(true);

    // A second connection to the same shop plays the other workstation. The context only borrows
    // the raw pointer, so this owner must stay alive as long as the saver is used.
    auto elsewhere = m_shop->open();
    CPostingContext b = PostingContextFromApp();
    b.connection = elsewhere.get();
    CStockSlipSaver saver(b);
    CStockSlip slip;
    slip.mode = CStockSlip::Out;
    // The number is reserved first and becomes the slip's key; Save then gets a callback that says
    // yes to whatever it asks.
    slip.slipKey = QString::number(saver.Reserve(CStockSlip::Out));
    slip.date = u"2024-3-20"_s;
    slip.handler = u"李四"_s;
    slip.lines.append({{u"日期"_s, u"2024-3-20"_s},
                       {u"产品编码"_s, QString::number(p)},
                       {u"产品类别"_s, u"仓库一办公"_s},
                       {u"产品名称"_s, u"书桌"_s},
                       {u"数量"_s, u"2"_s},
                       {u"单位"_s, u"张"_s},
                       {u"理由"_s, u"出库"_s},
                       {u"出入库"_s, u"出库"_s},
                       {u"内部调整"_s, u"否"_s},
                       {u"仓库名称"_s, u"仓库一"_s},
                       {u"仓库代号"_s, u"001"_s}});
    ASSERT_TRUE(saver.Save(slip, [](const QString&) { return true; }).saved);
    // Counted after the slip is saved, so it includes the slip's row. The refused 盘点 must leave
    // exactly this number.
    const int rowsBefore = count(u"出入库明细"_s);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    press(dlg, "stocktakeButton");
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"盘点后将删除现有的出入库记录，确定吗？"_s,
                           u"产品“书桌”的仓库数已在其他工作站修改，请重新查询。"_s}));
    EXPECT_EQ(count(u"出入库明细"_s), rowsBefore);
    // 30 − 2 = 28: the slip's own change to 仓库数 stands, and the refused 盘点 has not overwritten it.
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 28);
    // Read again: the slip's row is listed and 仓库数 shows what it left.
    EXPECT_EQ(column(dlg, 7), (QStringList{u"50"_s, u"15"_s, u"2"_s}));
    EXPECT_EQ(edit(dlg, "warehouseQtyEdit")->text(), u"28"_s);
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"reconcileButton"_s)->isEnabled());

    // 补平 from this screen: the rows add up to 33, 仓库数 28.
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    press(dlg, "reconcileButton");
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"把仓库数改成   33.00吗？"_s});
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 33);
    // 33 + 1 in the shop. m_dShopQty was not set on this dialog, so the 1 has to come from the
    // stored product.
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品"_s).toDouble(), 34);
}

TEST_F(StockQueryDlgTest, ContentSearchKeepsTheNetAndEditsGoBackCellByCell)
{
    const qint64 p = addDesk(0);
    addDeskMovement(p, u"2024-3-1"_s, 1.23456, u"入库"_s, u"甲乙"_s);
    addDeskMovement(p, u"2024-3-2"_s, 2, u"出库"_s, u"甲"_s);
    addDeskMovement(p, u"2024-3-3"_s, 4, u"入库"_s, u"乙"_s);
    CStockQueryDlg dlg;
    dlg.initDialog();
    // The full-width comma asks for both words, so only 甲乙 remains; the full-width semicolon below
    // asks for either and keeps all three rows.
    edit(dlg, "searchEdit")->setText(u"甲，乙"_s);
    press(dlg, "searchButton");
    EXPECT_EQ(column(dlg, 13), QStringList{u"甲乙"_s});
    edit(dlg, "searchEdit")->setText(u"甲；乙"_s);
    press(dlg, "searchButton");
    EXPECT_EQ(column(dlg, 13), (QStringList{u"甲乙"_s, u"甲"_s, u"乙"_s}));
    // 入库数 shows in − out of the kept rows; 出库数 keeps the last fill's figure.
    EXPECT_DOUBLE_EQ(edit(dlg, "inTotalEdit")->text().toDouble(), 1.23456 + 4 - 2);
    // The 2 comes from the list as it was first filled; the searches do not touch this box.
    EXPECT_EQ(edit(dlg, "outTotalEdit")->text(), u"2"_s);

    // One edited 备注: only that field is written; the unedited 1.23456 stays as stored.
    const int remarkColumn = 18;
    dlg.m_grid.SetItemText(2, remarkColumn, u"改"_s);
    dlg.m_grid.SetItemText(3, remarkColumn, QString()); // an emptied cell keeps its field
    dlg.OnSave();
    EXPECT_EQ(MessageBox::shownTexts().size(), 0);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 出入库明细 WHERE 数量=2"_s).toString(), u"改"_s);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 出入库明细 WHERE 数量=4"_s).toString(), u"乙"_s);
    // Checks the full stored quantity: had saving written back whole rows from the grid's texts, a
    // shortened display of the figure would have replaced it.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 出入库明细 WHERE 备注='甲乙'"_s).toDouble(),
                     1.23456);

    // 删除 of the clicked row, after the question; nothing is recomputed.
    dlg.m_grid.SetFocusCell(1, 7);
    MessageBox::queueAnswer(ui::IDYES);
    press(dlg, "deleteButton");
    EXPECT_EQ(MessageBox::shownTexts().last(), u"删除数据后会导致统计不正确，确实要删除吗？"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细"_s).toInt(), 2);
    EXPECT_EQ(dlg.m_nRowCount, 3);
}

TEST_F(StockQueryDlgTest, ChartDrawsADayAtTwoPixels)
{
    struct Case
    {
        int year;
        int x;
    } cases[] = {{2024, 730}, {2023, 728}};
    for (const Case& c : cases) {
        platform::Clock::setFixedNow(QDateTime(QDate(c.year, 12, 31), QTime(9, 0)));
        // A new product on each pass, and the dialog is limited to it, so the 2024 movements
        // cannot appear in the 2023 chart.
        const qint64 p = addDesk(0);
        addDeskMovement(p, u"%1-1-1"_s.arg(c.year), 10, u"出库"_s); // the day scale: 10
        addDeskMovement(p, u"%1-12-31"_s.arg(c.year), 5, u"出库"_s);
        CStockQueryDlg dlg;
        dlg.m_strProductCode = QString::number(p);
        dlg.initDialog();
        press(dlg, "showAllButton");
        dlg.findChild<QCheckBox*>(u"dayLineCheck"_s)->setChecked(true);
        dlg.findChild<QCheckBox*>(u"monthLineCheck"_s)->setChecked(false);
        dlg.OnChartMode();
        CStockChart* chart = dlg.chart();
        // Wide enough to hold x = 730, and 80 high so that the axis lies at y = 40 with 40 pixels
        // below it for the largest day.
        chart->resize(900, 80);
        QImage image(chart->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        chart->render(&image);
        const QColor green(70, 160, 80);
        // Allows one pixel of play up or down but none sideways, since the exact x is what the
        // test is about.
        auto greenNear = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (image.pixelColor(x, y + dy) == green)
                    return true;
            }
            return false;
        };
        // Half the day scale below the axis (80 / 2 + 20) at the last day's x, and nowhere
        // else at that height near it.
        EXPECT_TRUE(greenNear(c.x, 60)) << c.year;
        // The other year's x, two pixels away, must not be green at this height; this tells a leap
        // year's chart from an ordinary one.
        EXPECT_FALSE(greenNear(c.year == 2024 ? 728 : 730, 60)) << c.year;
    }
}

TEST_F(StockQueryDlgTest, PrintUsesTheWidthFileAndTheMovementColumns)
{
    const qint64 p = addDesk(0);
    addDeskMovement(p, u"2024-3-1"_s, 2, u"入库"_s, u"备注甲"_s);
    CStockQueryDlg dlg;
    dlg.initDialog();
    const QString pdf = m_shop->file(u"list.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Stands in for the clerk in modal dialogs and must be set before the print button is pressed.
    // It presses OK, and answers cancel if the dialog did not end, so the run cannot wait for
    // input.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    press(dlg, "printButton");
    EXPECT_TRUE(QFile::exists(m_shop->file(u"打印出入库查询列表宽.txt"_s)));
    EXPECT_EQ(dlg.m_grid.GetWindowText(), u"出入库单"_s);
    QProcess reader;
    // Needs the pdftotext program on the machine; the dash sends the text to standard output. If
    // it cannot run, the text stays empty and the search for the remark fails.
    reader.start(u"pdftotext"_s, {pdf, u"-"_s});
    reader.waitForFinished(30000);
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"备注甲"_s)) << text.toStdString();
    EXPECT_EQ(LastPrintJob().Column(6), 300); // 产品名称
    EXPECT_EQ(LastPrintJob().Column(7), 150); // 数量
    EXPECT_EQ(LastPrintJob().Column(3), 0);   // 日期 is not printed
}

} // namespace

namespace {

// Google Test skips names starting with DISABLED_ unless told to run them. This one makes a
// picture for people to look at and checks nothing about the list.
TEST_F(StockQueryDlgTest, DISABLED_Screenshot)
{
    // The folder comes from the environment variable, or is /tmp when that is not set.
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    const qint64 p = addDesk(12);
    for (int m = 1; m <= 3; ++m) {
        addDeskMovement(p, u"2024-%1-3"_s.arg(m), 10.0 * m, u"入库"_s, u"采购"_s);
        addDeskMovement(p, u"2024-%1-9"_s.arg(m), 4.0 * m, u"出库"_s, u"销售"_s);
    }
    CStockQueryDlg dlg;
    dlg.m_strProductCode = QString::number(p);
    dlg.m_strProductName = u"书桌"_s;
    dlg.m_dWarehouseQty = 12;
    dlg.initDialog();
    press(dlg, "showAllButton");
    dlg.show();
    // Lets Qt handle the pending show and layout events before the window is grabbed.
    QApplication::processEvents();
    dlg.grab().save(out + u"stock-query.png"_s);
}

} // namespace
