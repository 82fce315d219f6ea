/*
 * Drives the trade history dialog of one product against a shop database filled by the fixture. A
 * test creates the shop first, sets m_nProductCode, then calls initDialog, which fills the
 * purchase and sales lists, their totals and the date fields. Buttons are pressed as the operator
 * would press them, and the results are read from the grids, the edit fields, the tables or the
 * printed PDF. Row counts include the header row, so three purchases make four rows.
 */
#include "purchasing/ProductTradeHistoryDlg.h"
#include "PdfText.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/print/PrintGrid.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Product 5 bought twice in May (2 × 10 cash, 3 × 5 on credit) and once on 31 May at 10:00.
class ProductTradeHistoryDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without sales lines the date fields depend on today, so the clock has to stand still.
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        MessageBox::clear();
    }
    void TearDown() override
    {
        // The modal handler and the message box records are static and would otherwise carry over
        // into the next test.
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    // The lines go in through theApp.m_pConnection, which needs the shop to exist, so the fixture
    // is built first. The caller must keep the returned pointer for as long as it uses a dialog or
    // the connection.
    std::unique_ptr<ShopFixture> shop(int simpleEdition = 1)
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = simpleEdition;
        auto fixture = std::make_unique<ShopFixture>(options);
        addLine(u"进货明细"_s, u"2024-05-02"_s, 2, 10, u"现金"_s);
        addLine(u"进货明细"_s, u"2024-05-20"_s, 3, 5, u"赊帐"_s);
        addLine(u"进货明细"_s, u"2024-05-31 10:00:00"_s, 1, 1, u"现金"_s);
        return fixture;
    }

    static void addLine(const QString& table, const QString& date, double quantity, double price,
                        const QString& pay)
    {
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
        rs.addNew();
        rs.setValue(u"产品编码"_s, 5);
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"数量"_s, quantity);
        rs.setValue(u"单价"_s, price);
        rs.setValue(u"结帐情况"_s, pay);
        rs.update();
    }

    // The name must be that of an existing line edit, as the text is read straight from the
    // pointer found.
    static QString edit(CProductTradeHistoryDlg& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
};

TEST_F(ProductTradeHistoryDlgTest, OpensWithEveryLineItsTotalsAndTheDates)
{
    auto s = shop(0);
    CProductTradeHistoryDlg dlg;
    dlg.m_nProductCode = 5;
    dlg.initDialog();
    EXPECT_EQ(dlg.m_gridPurchases.GetRowCount(), 4);
    // 2 + 3 + 1 pieces, and 2 × 10 + 3 × 5 + 1 × 1 = 36, cash and credit together.
    EXPECT_EQ(edit(dlg, "purchaseQtyEdit"), u"6"_s);
    EXPECT_EQ(edit(dlg, "purchaseAmountEdit"), u"36"_s);
    // With no sales line to take dates from, the range runs from the first of the month to the
    // fixed today. The 01 is padded while the month and today's day are not.
    EXPECT_EQ(edit(dlg, "fromEdit"), u"2024-6-01"_s);
    EXPECT_EQ(edit(dlg, "toEdit"), u"2024-6-3"_s);
    for (int c : {1, 3, 4, 13, 14})
        EXPECT_EQ(dlg.m_gridPurchases.GetColumnWidth(c), 0) << c;
    EXPECT_GT(dlg.m_gridPurchases.GetColumnWidth(7), 0);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isVisibleTo(&dlg));

    // The sales lines' first and last dates, in table order, without their time.
    addLine(u"销货明细"_s, u"2024-05-31 23:59:00"_s, 1, 30, u"现金"_s);
    // Entered second but earliest by date, so the field showing 2024-5-31 proves that the dates
    // come from the first and last rows and not from the smallest and largest date.
    addLine(u"销货明细"_s, u"2024-05-01 08:00:00"_s, 2, 30, u"现金"_s);
    addLine(u"销货明细"_s, u"2024-06-01 00:00:00"_s, 4, 30, u"现金"_s);
    CProductTradeHistoryDlg sold;
    sold.m_nProductCode = 5;
    sold.initDialog();
    EXPECT_EQ(edit(sold, "fromEdit"), u"2024-5-31"_s);
    EXPECT_EQ(edit(sold, "toEdit"), u"2024-6-1"_s);
    // (1 + 2 + 4) × 30, as opening applies no date limits to the totals.
    EXPECT_EQ(edit(sold, "salesAmountEdit"), u"210"_s);

    // 查询 over May: the purchase at 10:00 on the 31st is out, the sale at 23:59 in.
    sold.findChild<QLineEdit*>(u"fromEdit"_s)->setText(u"2024-5-1"_s);
    sold.findChild<QLineEdit*>(u"toEdit"_s)->setText(u"2024-5-31x"_s);
    PressButton(&sold, u"queryButton"_s);
    EXPECT_EQ(sold.m_gridPurchases.GetRowCount(), 4) << "not a date: nothing happens";
    sold.findChild<QLineEdit*>(u"toEdit"_s)->setText(u"2024-5-31"_s);
    PressButton(&sold, u"queryButton"_s);
    EXPECT_EQ(sold.m_gridPurchases.GetRowCount(), 3);
    // Header plus the sales of 1 and 31 May; the one dated 1 June at midnight falls outside, which
    // leaves 1 + 2 = 3 pieces.
    ASSERT_EQ(sold.m_gridSales.GetRowCount(), 3);
    EXPECT_EQ(edit(sold, "salesQtyEdit"), u"3"_s);
    EXPECT_TRUE(sold.m_gridSales.GetItemText(1, 6).startsWith(u"2024-5-1"_s)) << "by date";
}

TEST_F(ProductTradeHistoryDlgTest, TheShopDeletesACashLineOnly)
{
    auto s = shop(1);
    CProductTradeHistoryDlg dlg;
    dlg.m_nProductCode = 5;
    dlg.initDialog();
    auto* remove = dlg.findChild<QPushButton*>(u"deleteButton"_s);
    EXPECT_TRUE(remove->isVisibleTo(&dlg));
    // The button is visible in this edition but stays disabled until a line has been chosen.
    EXPECT_FALSE(remove->isEnabled());

    dlg.m_gridPurchases.SetFocusCell(2, 5); // 3 × 5 on credit
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"未结帐，不能删除！"_s});
    // The refusal keeps the line chosen, so the button remains usable.
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(dlg.m_gridPurchases.GetRowCount(), 4);

    MessageBox::clear();
    dlg.m_gridPurchases.SetFocusCell(1, 5); // 2 × 10 cash
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty()) << "no question";
    EXPECT_EQ(dlg.m_gridPurchases.GetRowCount(), 3);
    // Left are 3 × 5 on credit and 1 × 1 cash: 4 pieces for 16. The list is filled anew, no line
    // is chosen, and the button is disabled again.
    EXPECT_EQ(edit(dlg, "purchaseQtyEdit"), u"4"_s);
    EXPECT_EQ(edit(dlg, "purchaseAmountEdit"), u"16"_s);
    EXPECT_FALSE(remove->isEnabled());
    db::Recordset rs(*theApp.m_pConnection, u"SELECT COUNT(*) FROM 进货明细"_s);
    EXPECT_EQ(rs.value(0).toInt(), 2);

    // Enter reaches the hidden or disabled button: nothing is deleted.
    dlg.OnOK();
    EXPECT_EQ(dlg.m_gridPurchases.GetRowCount(), 3);
}

TEST_F(ProductTradeHistoryDlgTest, OutsourcedRebuildsTheUpperList)
{
    auto s = shop(0);
    theApp.m_pConnection->execute(
        u"INSERT INTO 外购明细 (产品编码, 日期, 数量, 单价, 订货单位) VALUES "
        "(5, #2024-5-9#, 7, 2, '某厂')"_s);
    CProductTradeHistoryDlg dlg;
    dlg.m_nProductCode = 5;
    dlg.initDialog();
    PressButton(&dlg, u"outsourcedCheck"_s);
    // The line of 9 May shows up although the date fields start on 1 June: the check box lists
    // without date limits, whereas 查询 below applies them and leaves the header alone.
    ASSERT_EQ(dlg.m_gridPurchases.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_gridPurchases.GetItemText(0, 13), u"订货单位"_s);
    EXPECT_EQ(dlg.m_gridPurchases.GetColumnWidth(13), 0);
    EXPECT_EQ(edit(dlg, "purchaseAmountEdit"), u"14"_s);
    PressButton(&dlg, u"queryButton"_s);
    EXPECT_EQ(dlg.m_gridPurchases.GetItemText(0, 13), u"订货单位"_s) << "still outsourced";
    EXPECT_EQ(dlg.m_gridPurchases.GetRowCount(), 1) << "none this month";
}

TEST_F(ProductTradeHistoryDlgTest, TheFirstPrintWritesTheWidthFileWhichThenRulesTheList)
{
    auto s = shop(0);
    CProductTradeHistoryDlg dlg;
    dlg.m_nProductCode = 5;
    dlg.initDialog();
    print::Printer::setTestMode(true);
    const QString pdf = s->file(u"history.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Stands in for the operator at the print dialog and accepts it; a dialog that did not end
    // counts as cancelled.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"printPurchasesButton"_s);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"进货单明细"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"数量"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"赊帐"_s)) << "结帐情况 is not printed";
    const QString file = s->file(u"打印进货查询列表宽.txt"_s);
    const QStringList widths = text::readLines(file);
    // The file holds one width per grid column, with the line index as column number, and a hidden
    // column is written as 0.
    ASSERT_EQ(widths.size(), dlg.m_gridPurchases.GetColumnCount());
    EXPECT_EQ(widths.value(1), u"0"_s);
    for (int c = 1; c < kPrintColumnSlots; ++c)
        EXPECT_EQ(LastPrintJob().Column(c), (c == 5 || c == 7 || c == 8 || c == 9 || c == 17 || c == 19))
            << c;

    // The sixth line belongs to column 5. The next print reads the existing file and sets the grid
    // to its 222.
    ASSERT_TRUE(text::writeLines(file, {u"40"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"222"_s}));
    PressButton(&dlg, u"printPurchasesButton"_s);
    // Test mode is static and TearDown does not reset it.
    print::Printer::setTestMode(false);
    EXPECT_EQ(dlg.m_gridPurchases.GetColumnWidth(5), 222);
    EXPECT_FALSE(QFile::exists(s->file(u"打印销货查询列表宽.txt"_s)));
}

// Saves a picture of the dialog when MERVANTA_SCREENSHOT names a file (looked at by hand).
TEST_F(ProductTradeHistoryDlgTest, Screenshot)
{
    const QString path = qEnvironmentVariable("MERVANTA_SCREENSHOT");
    if (path.isEmpty())
        return;
    auto s = shop(1);
    addLine(u"销货明细"_s, u"2024-05-31 23:59:00"_s, 1, 30, u"现金"_s);
    CProductTradeHistoryDlg dlg;
    dlg.m_nProductCode = 5;
    dlg.initDialog();
    dlg.show();
    dlg.grab().save(path + u"-history.png"_s);
}

} // namespace
