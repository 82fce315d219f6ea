/*
 * Drives the purchase dialog from opening to the saved document against a real shop database. A
 * test creates the shop, sets m_strDocType if it is not a receipt, and calls initDialog, which
 * checks the rights and reserves a header. Lines then come from catalogue clicks, the line editor,
 * a new product or a purchase order, and the cancel button saves them and closes the dialog.
 * Message boxes take queued answers and nested dialogs run through the modal handler, so both must
 * be set up before the press that needs them. Row counts of both grids include the header row.
 */
#include "purchasing/PurchaseDlg.h"
#include "PdfText.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/LineItemDlg.h"
#include "purchasing/ProductTradeHistoryDlg.h"
#include "ui/DragTreeCtrl.h"
#include "ui/print/PrintGrid.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A shop with two warehouses and three products, the clock on 3 May 2012.
class PurchaseDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        MessageBox::clear();
    }
    void TearDown() override
    {
        // The modal handler is static, and one left behind would capture or cast dialogs of the
        // next test wrongly.
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    // The rights decide whether the dialog opens at all. With simpleEdition set, a catalogue click
    // runs the line editor; without it the click adds the line directly. The caller keeps the
    // returned fixture alive, since the dialog works on its connection and files.
    std::unique_ptr<ShopFixture> shop(int rights, int simpleEdition = 0)
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.rights = rights;
        options.simpleEdition = simpleEdition;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"仓库一"_s;
        auto fixture = std::make_unique<ShopFixture>(options);
        db::Connection& c = fixture->connection();
        c.execute(
            u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 仓库代号, 序号, 门店数, "
            "仓库数, 库存数) VALUES ('仓库一办公桌', '书桌', '张', 100, '001', 1, 0, 0, 0)"_s);
        // In SQL LIKE the underscore matches any one character, so the category A_B would also
        // catch AXB if it reached a pattern unescaped. The remark holds ABC in its middle, for the
        // search in fields that the catalogue does not show.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 仓库代号, 序号, 备注) "
                  "VALUES ('仓库一A_B', '椅子', '把', 20, '001', 2, 'xxABCxx')"_s);
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 仓库代号, 序号) "
                  "VALUES ('仓库一AXB', '柜子', '个', 30, '001', 3)"_s);
        // The leading spaces give the depth in the tree: 全部, then the warehouses, then their
        // categories. A product stores warehouse and category joined, as in 仓库一办公桌.
        text::writeLines(fixture->file(u"产品类别.txt"_s), {u"全部"_s, u" 仓库一"_s, u"  办公桌"_s,
                                                            u"  A_B"_s, u"  AXB"_s, u" 仓库二"_s});
        return fixture;
    }

    static QPushButton* button(CPurchaseDlg& dlg, const char* name)
    {
        return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(PurchaseDlgTest, PurchaseRightWithoutWarehouseRightIsRefusedBeforeAnythingIsWritten)
{
    auto s = shop(RIGHT_PURCHASE);
    CPurchaseDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(dlg.isEnded());
    // The refusal names the warehouse rights that would open the window.
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"无此操作权限(有仓库“仓库一”或“仓库二”的权限才行)!"_s});
    // No header row and no category file of the operator: the rights are checked before either is
    // created.
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"进货单"_s), 0);
    EXPECT_FALSE(QFile::exists(s->file(u"张三产品类别.txt"_s)));

    // Without the purchase right the purchase refusal comes first, once.
    MessageBox::clear();
    // The shop is already open, so the rights are changed directly for the second dialog.
    g_nUserRights = RIGHT_WAREHOUSE;
    CPurchaseDlg second;
    second.initDialog();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
}

TEST_F(PurchaseDlgTest, OpeningReusesAVoidedHeaderAndOffersTheNextNumber)
{
    auto s = shop(RIGHTS_ADMIN);
    // A header with the remark 无效 counts as voided and is free for reuse. The dialog takes over
    // its key 1 instead of adding a row, clears the remark and enters the operator.
    theApp.m_pConnection->execute(u"INSERT INTO 进货单 (备注) VALUES ('无效')"_s);
    // The file keeps the last number used, so the dialog offers 41 + 1.
    text::writeValue(s->file(u"进货单单据编号.txt"_s), u"41"_s);
    CPurchaseDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"docKeyEdit"_s)->text(), u"1"_s);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"docNoEdit"_s)->text(), u"42"_s);
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"进货单"_s), 1);
    db::Recordset rs(*theApp.m_pConnection, u"SELECT 备注, 经手人 FROM 进货单"_s);
    EXPECT_TRUE(rs.value(0).toString().isEmpty());
    EXPECT_EQ(rs.value(1).toString(), u"张三"_s);
}

TEST_F(PurchaseDlgTest, CategoryFiltersByPrefixAndFindSearchesHiddenFields)
{
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    dlg.initDialog();
    // The header and the three products, as no category is chosen yet.
    ASSERT_EQ(dlg.m_nCatalogueRows, 4);
    QTreeWidget* tree = dlg.findChild<QTreeWidget*>(u"tree"_s);
    QTreeWidgetItem* warehouse = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(warehouse->child(1)->text(0), u"A_B"_s);
    dlg.OnTreeSelChanging(warehouse->child(1));
    // Only 椅子 is left beside the header; 柜子 in AXB must not match the underscore.
    ASSERT_EQ(dlg.m_nCatalogueRows, 2);
    EXPECT_EQ(dlg.CatalogueText(1, 3), u"椅子"_s);

    // 椅子 carries ABC in its remark only. The search also drops the chosen category, as the empty
    // m_strItemCategory below shows.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"ABC"_s);
    button(dlg, "findButton")->click();
    ASSERT_EQ(dlg.m_nCatalogueRows, 2);
    EXPECT_EQ(dlg.CatalogueText(1, 3), u"椅子"_s);
    EXPECT_TRUE(dlg.m_strItemCategory.isEmpty());
}

TEST_F(PurchaseDlgTest, ClickedLinesAreTotalledAndReturnSavesAndWritesTheOptions)
{
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"docNoEdit"_s)->setText(u"0815"_s);
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(2);
    ASSERT_EQ(dlg.m_nLineRows, 3);
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(dlg.LineText(1, 11), u"赊帐"_s);
    EXPECT_EQ(dlg.LineText(1, 15), u"0815"_s);
    // SetLineText only fills the cells; amounts and total follow with RecalcTotal.
    dlg.SetLineText(1, 7, u"3"_s);
    dlg.SetLineText(1, 9, u"2.5"_s);
    dlg.SetLineText(2, 7, u"1"_s);
    dlg.SetLineText(2, 9, u"10.35"_s);
    dlg.RecalcTotal();
    EXPECT_EQ(dlg.LineText(1, 19), u"    7.50"_s);
    // 3 × 2.5 + 1 × 10.35 = 17.85. Rounding is on at first, so the total drops to 17 and the
    // missing 0.85 is booked as a negative other expense; the click on roundCheck brings back
    // 17.85 and 0.
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 17);
    EXPECT_DOUBLE_EQ(dlg.m_dOtherExpense, -0.85);
    dlg.findChild<QCheckBox*>(u"roundCheck"_s)->click();
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 17.85);
    EXPECT_DOUBLE_EQ(dlg.m_dOtherExpense, 0);

    // Cash, so no supplier is needed.
    dlg.findChild<QCheckBox*>(u"cashCheck"_s)->click();
    // The check box also rewrites the payment of lines already in the grid.
    EXPECT_EQ(dlg.LineText(2, 11), u"现金"_s);
    // Saving a cash document asks for confirmation. The answer must be queued before the click,
    // because the question comes up while the click is being handled.
    MessageBox::queueAnswer(ui::IDYES);
    button(dlg, "cancelButton")->click();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts().value(0), u"确实支出17.85元现金吗?"_s);
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"进货明细"_s), 2);
    const QStringList options = text::readLines(s->file(u"进货配置.txt"_s));
    EXPECT_EQ(options, (QStringList{u"0"_s, u"1"_s, u"1"_s, u"1"_s, u"0"_s}));
}

TEST_F(PurchaseDlgTest, DeclinedReturnKeepsTheDialogOpenAndWritesNoOptionFile)
{
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    // The type has to be set before initDialog; it also selects the tables and the option file,
    // here 外购明细 and 外购配置.txt.
    dlg.m_strDocType = u"外购单"_s;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    dlg.findChild<QCheckBox*>(u"cashCheck"_s)->click();
    MessageBox::queueAnswer(ui::IDNO);
    button(dlg, "cancelButton")->click();
    // A declined question leaves the operator in the dialog with the lines intact, so neither
    // lines nor options may have been written.
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_FALSE(QFile::exists(s->file(u"外购配置.txt"_s)));
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"外购明细"_s), 0);
}

TEST_F(PurchaseDlgTest, WithTheEditionFlagAClickRunsTheEditorAndTheSaveAppliesItsWrites)
{
    auto s = shop(RIGHTS_ADMIN, 1);
    // A 盒 holds 10 张 and a 箱 100. 椅子 gets a middle unit with factor 0, which cannot be converted.
    theApp.m_pConnection->execute(u"UPDATE 产品 SET 中间单位='盒', 最大单位='箱', 系数1=10, "
                                  "系数2=100 WHERE 产品名称='书桌'"_s);
    theApp.m_pConnection->execute(
        u"UPDATE 产品 SET 中间单位='盒', 系数1=0, 系数2=12 WHERE 产品名称='椅子'"_s);
    CPurchaseDlg dlg;
    dlg.initDialog();
    // The operator buys 2 盒 at 50 from the new supplier 甲.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto& editor = static_cast<CLineItemDlg&>(d);
        auto* partner = editor.findChild<QComboBox*>(u"partnerCombo"_s);
        partner->lineEdit()->clear();
        partner->lineEdit()->insert(u"甲"_s);
        auto* quantity = editor.findChild<QLineEdit*>(u"quantityEdit"_s);
        quantity->clear();
        quantity->insert(u"2"_s);
        editor.findChild<QComboBox*>(u"unitCombo"_s)->setCurrentText(u"盒"_s);
        // The unit is chosen before the price is typed, so that the choice cannot replace the
        // typed 50.
        editor.OnSelchangeUnit();
        auto* price = editor.findChild<QLineEdit*>(u"priceEdit"_s);
        price->clear();
        price->insert(u"50"_s);
        PressButton(&editor, u"okButton"_s);
        // An editor that refused its input has not ended and is reported as cancelled.
        return editor.isEnded() ? editor.endResult() : int(ui::IDCANCEL);
    });
    dlg.OnCatalogueClick(1);
    EXPECT_EQ(dlg.m_nLineRows, 1); // the editor runs after the click
    // The click only schedules the editor; it runs when the event loop gets its turn.
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.m_nLineRows, 2);
    // The line is kept in the base unit: 2 盒 at 50 become 20 张 at 5, and the amount stays 100.
    EXPECT_EQ(dlg.LineText(1, 7), u"20"_s);
    EXPECT_EQ(dlg.LineText(1, 8), u"张"_s);
    EXPECT_EQ(dlg.LineText(1, 9), u"5"_s);
    EXPECT_EQ(dlg.LineText(1, 12), u"甲"_s);
    EXPECT_EQ(dlg.LineText(1, 19), u"  100.00"_s);
    // The new supplier waits with the document and reaches the table only with the save, so an
    // abandoned document would leave none behind.
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"供应商"_s), 0);

    // A middle unit without a usable factor gives no line.
    dlg.OnCatalogueClick(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"换算系数必须大于0！"_s});

    MessageBox::clear();
    dlg.findChild<QCheckBox*>(u"cashCheck"_s)->click();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"cancelButton"_s);
    ASSERT_TRUE(dlg.isEnded());
    db::Recordset rs(*theApp.m_pConnection, u"SELECT 供应商, 积分 FROM 供应商"_s);
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.value(0).toString().trimmed(), u"甲"_s);
    // The points credited to 甲 equal the line's amount of 100.
    EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), 100);
}

TEST_F(PurchaseDlgTest, NewProductGoesIntoTheCategoryAndBecomesALineOfOne)
{
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    dlg.initDialog();
    // No category is chosen yet, so the button refuses before any form opens; no handler is needed
    // here.
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择一个类别!"_s});

    MessageBox::clear();
    QTreeWidget* tree = dlg.findChild<QTreeWidget*>(u"tree"_s);
    dlg.OnTreeSelChanging(tree->topLevelItem(0)->child(0)->child(0)); // 办公桌
    ASSERT_FALSE(dlg.m_strItemCategory.isEmpty());
    // Fills in the product form in place of the operator. The same handler serves both attempts
    // below, which differ only in the queued answer.
    ui::Dialog::setModalHandler([](ui::Dialog& form) {
        form.findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"书桌"_s);
        form.findChild<QLineEdit*>(u"warehouseQtyEdit"_s)->setText(u"5"_s);
        form.findChild<QLineEdit*>(u"lastPriceEdit"_s)->setText(u"80"_s);
        PressButton(&form, u"okButton"_s);
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    // 书桌 exists already: the question, declined, stores nothing.
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"“仓库一办公桌”中已有“书桌”,还要增加吗?"_s});
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"产品"_s), 3);
    EXPECT_EQ(dlg.m_nLineRows, 1);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"okButton"_s);
    ASSERT_EQ(countOf(*theApp.m_pConnection, u"产品"_s), 4);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    // Sorted by descending key, the new product is the first row.
    db::Recordset rs(
        *theApp.m_pConnection,
        u"SELECT 产品编码, 产品类别, 库存数, 仓库数, 序号 FROM 产品 ORDER BY 产品编码 DESC"_s);
    EXPECT_EQ(rs.value(1).toString().trimmed(), dlg.m_strItemCategory);
    EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), 5);
    EXPECT_EQ(rs.value(4).toString().trimmed(), u"2"_s); // row 1's 序号 + 1
    EXPECT_EQ(dlg.LineText(1, 3), rs.value(0).toString().trimmed());
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    // The line starts with quantity 1 whatever stock was entered, and without a price although the
    // form gave 80.
    EXPECT_EQ(dlg.LineText(1, 7), u"1"_s);
    EXPECT_TRUE(dlg.LineText(1, 9).isEmpty());
    // The new product is appended as the last row of the catalogue.
    EXPECT_EQ(dlg.CatalogueText(dlg.m_nCatalogueRows - 1, 1), rs.value(0).toString().trimmed());
}

TEST_F(PurchaseDlgTest, PrintedReceiptCarriesTitlePaymentRemarkAndLines)
{
    auto s = shop(RIGHTS_ADMIN);
    // The title is made from this name: 生产管理系统 is dropped and the document type put in its place,
    // giving 某某公司进货单.
    ASSERT_TRUE(text::writeLines(s->file(u"Info.txt"_s), {u"某某公司生产管理系统"_s}));
    CPurchaseDlg dlg;
    dlg.initDialog();
    // Rows 1 and 3 are 书桌 and 柜子. The payment is left on credit, which the print shows as 月结.
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(3);
    dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(u"月底付"_s);
    print::Printer::setTestMode(true);
    const QString pdf = s->file(u"receipt.pdf"_s);
    print::Printer::setTestOutput(pdf);
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"printButton"_s);
    print::Printer::setTestMode(false);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"某某公司进货单"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"结账方式:月结"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"月底付"_s));
    EXPECT_TRUE(text.contains(u"书桌"_s));
    EXPECT_TRUE(text.contains(u"柜子"_s));
    EXPECT_TRUE(text.contains(u"制表人:张三"_s));
    // 产品名称, 数量, 单位, 单价, 金额, 备注; the rest of the line is not printed.
    int printed = 0;
    for (int c = 1; c < kPrintColumnSlots; ++c)
        printed += LastPrintJob().Column(c) ? 1 : 0;
    EXPECT_EQ(printed, 6);
    // Category and warehouse are filled in the lines, so their absence from the page confirms that
    // those columns are left out.
    EXPECT_FALSE(text.contains(u"仓库一"_s));
}

TEST_F(PurchaseDlgTest, DeleteWithoutSelectionIsTold)
{
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    dlg.initDialog();
    // Called directly after opening, when no line exists and no cell has the focus.
    dlg.OnDeleteLine();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要删除的行！"_s});
}

// Order 12 of supplier 甲 with 书桌 3 × 4.5 and 椅子 2 × 10, both not yet received.
void addOrderTwelve()
{
    db::Connection& c = *theApp.m_pConnection;
    c.execute(u"INSERT INTO 采购单 (采购单编码, 单据编号, 仓库代号) VALUES (12, '77', '001')"_s);
    c.execute(u"INSERT INTO 采购明细 (采购单编码, 产品编码, 产品名称, 单位, 拟购数, 单价, 供应商, "
              "仓库代号, 进货单编码) VALUES (12, 1, '书桌', '张', 3, 4.5, '甲', '001', 0)"_s);
    c.execute(u"INSERT INTO 采购明细 (采购单编码, 产品编码, 产品名称, 单位, 拟购数, 单价, 供应商, "
              "仓库代号, 进货单编码) VALUES (12, 2, '椅子', '把', 2, 10, '甲', '001', 0)"_s);
}

// Returns the mark of the first order line with this product name; the names are unique in the
// orders set up here.
QVariant receiptKeyOf(const QString& name)
{
    db::Recordset rs(*theApp.m_pConnection,
                     u"SELECT 进货单编码 FROM 采购明细 WHERE 产品名称="_s + db::quote(name));
    return rs.value(0);
}

TEST_F(PurchaseDlgTest, ReadOrderAppendsItsLinesEachTimeAndRaisesTheTotal)
{
    auto s = shop(RIGHTS_ADMIN, 0);
    addOrderTwelve();
    CPurchaseDlg dlg;
    dlg.initDialog();
    auto* search = dlg.findChild<QLineEdit*>(u"searchEdit"_s);
    search->setText(u"12"_s);
    PressButton(&dlg, u"readOrderButton"_s);
    ASSERT_EQ(dlg.m_nLineRows, 3);
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(dlg.LineText(1, 7), u"3"_s);
    // 3 × 4.5 and 2 × 10, written without the leading spaces that RecalcTotal puts before an
    // amount.
    EXPECT_EQ(dlg.LineText(1, 19), u"13.50"_s);
    EXPECT_EQ(dlg.LineText(2, 19), u"20.00"_s);
    EXPECT_EQ(dlg.LineText(2, 10), u"仓库一"_s);
    EXPECT_EQ(dlg.LineText(2, 11), u"赊帐"_s);
    // 13.50 + 20.00. Reading adds the lines to the total without cutting it to whole units, as
    // RecalcTotal does while rounding is on.
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"totalEdit"_s)->text(), u"33.5"_s);
    PressButton(&dlg, u"readOrderButton"_s);
    // Reading by order does not look for lines already present, so the same two are added again
    // and the total doubles to 67.
    EXPECT_EQ(dlg.m_nLineRows, 5);
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 67);
    EXPECT_EQ(receiptKeyOf(u"书桌"_s).toInt(), 0) << "reading writes nothing";

    search->setText(u"0"_s);
    PressButton(&dlg, u"readOrderButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请输入采购单编码或单据编号"_s});
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(dlg.m_nLineRows, 5);

    // Both lines are in the receipt already: 读供应商 has nothing more to offer.
    MessageBox::clear();
    // In contrast to the order reading, the supplier reading skips lines whose keys the receipt
    // already holds.
    search->setText(u"甲"_s);
    PressButton(&dlg, u"readSupplierButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"采购明细中没有“甲”的可读数据！"_s});
    EXPECT_EQ(MessageBox::shown().value(0).caption, u"提示"_s);
}

TEST_F(PurchaseDlgTest, TheSavedReceiptMarksTheOrderLinesItKept)
{
    auto s = shop(RIGHTS_ADMIN, 0);
    addOrderTwelve();
    {
        CPurchaseDlg dlg;
        dlg.initDialog();
        // 77 is not an order key, so order 12 is found through its document number.
        dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"77"_s);
        PressButton(&dlg, u"readOrderButton"_s);
        ASSERT_EQ(dlg.m_nLineRows, 3);
        // 椅子 is deleted before the save.
        dlg.m_gridLines.SetFocusCell(2, 5);
        PressButton(&dlg, u"deleteButton"_s);
        ASSERT_EQ(dlg.m_nLineRows, 2);
        dlg.findChild<QCheckBox*>(u"cashCheck"_s)->click();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"cancelButton"_s);
        ASSERT_TRUE(dlg.isEnded());
        // 书桌 now carries the key of this receipt, and the deleted 椅子 stays open for a later one.
        EXPECT_EQ(receiptKeyOf(u"书桌"_s).toString(), dlg.m_strDocKey);
        EXPECT_EQ(receiptKeyOf(u"椅子"_s).toInt(), 0);
    }
    // The next receipt is offered 椅子 alone, without price.
    CPurchaseDlg next;
    next.initDialog();
    next.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"甲"_s);
    PressButton(&next, u"readSupplierButton"_s);
    ASSERT_EQ(next.m_nLineRows, 2);
    EXPECT_EQ(next.LineText(1, 5), u"椅子"_s);
    // Reading by supplier brings no price: 0 in the price cell, an empty amount, and a total that
    // stays at 0.
    EXPECT_EQ(next.LineText(1, 9), u"0"_s);
    EXPECT_TRUE(next.LineText(1, 19).isEmpty());
    EXPECT_DOUBLE_EQ(next.m_dTotal, 0);

    // Left without lines, the receipt is voided and marks nothing.
    next.m_gridLines.SetFocusCell(1, 5);
    PressButton(&next, u"deleteButton"_s);
    // Without lines there is nothing to pay, so no answer is queued and the dialog closes at once.
    PressButton(&next, u"cancelButton"_s);
    ASSERT_TRUE(next.isEnded());
    EXPECT_EQ(receiptKeyOf(u"椅子"_s).toInt(), 0);
}

TEST_F(PurchaseDlgTest, ReadingButtonsAreHiddenWithTheEditionFlagAndOutsideReceipts)
{
    auto s = shop(RIGHTS_ADMIN, 1);
    CPurchaseDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(button(dlg, "readOrderButton")->isVisibleTo(&dlg));
    EXPECT_FALSE(button(dlg, "readSupplierButton")->isVisibleTo(&dlg));

    // Turns the edition flag off again, so that the document type alone keeps the reading from
    // working in the second dialog.
    theApp.m_bSimpleEdition = 0;
    addOrderTwelve();
    CPurchaseDlg outsourced;
    outsourced.m_strDocType = u"外购单"_s;
    outsourced.initDialog();
    outsourced.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"12"_s);
    // The slots are called directly because the buttons are not offered here; both return without
    // a line and without a message, although order 12 would match.
    outsourced.OnReadOrder();
    outsourced.OnReadSupplier();
    EXPECT_EQ(outsourced.m_nLineRows, 1);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

TEST_F(PurchaseDlgTest, TradeHistoryOpensForTheOnlyLineOrTheChosenOne)
{
    // The edition flag must be 0: otherwise a catalogue click would send the line editor through
    // the handler below, which casts every dialog to the trade history.
    auto s = shop(RIGHTS_ADMIN, 0);
    CPurchaseDlg dlg;
    dlg.initDialog();
    // The value -1 means that no history was opened; the tests below reset it before a press that
    // must open none.
    int opened = -1;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        opened = static_cast<CProductTradeHistoryDlg&>(d).m_nProductCode;
        return int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(opened, -1) << "no line, nothing to show";
    dlg.OnCatalogueClick(2);
    // With a single line in the document no row has to be chosen.
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(opened, 2);

    dlg.OnCatalogueClick(3);
    opened = -1;
    // Takes the focus off the grid; with two lines the dialog now has to ask which one is meant.
    dlg.m_gridLines.SetFocusCell(-1, -1);
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要查看的行！"_s});
    EXPECT_EQ(opened, -1);
    dlg.m_gridLines.SetFocusCell(2, 5);
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(opened, 3);
}

// At 1400×900 nothing lies on the search row: 查找 clicked where the operator sees it finds the
// typed text. MERVANTA_SCREENSHOT_FIND names a file to save the dialog's picture in.
TEST_F(PurchaseDlgTest, FindClickedWithTheMouseAtALargeSizeFindsTheTypedText)
{
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    dlg.initDialog();
    dlg.show();
    dlg.resize(1400, 900);
    // Lets the resize take effect before positions are read.
    QCoreApplication::processEvents();
    auto* search = dlg.findChild<QLineEdit*>(u"searchEdit"_s);
    QPushButton* find = button(dlg, "findButton");
    QWidget* hint = dlg.GetDlgItem(1155);
    for (QWidget* control : {static_cast<QWidget*>(search), static_cast<QWidget*>(find), hint}) {
        SCOPED_TRACE(control->objectName().toStdString());
        // childAt returns the topmost control at that point, so anything lying over the search row
        // would turn up here instead.
        EXPECT_EQ(dlg.childAt(control->geometry().center()), control);
        EXPECT_TRUE(control->geometry().intersected(dlg.GetDlgItem(1066)->geometry()).isEmpty());
        EXPECT_TRUE(control->geometry().intersected(dlg.GetDlgItem(1067)->geometry()).isEmpty());
    }
    search->setFocus();
    QTest::keyClicks(search, u"ABC"_s);
    // The click goes to whatever lies at the centre of the button, not to the button itself, and
    // would miss it if something covered it.
    QTest::mouseClick(dlg.childAt(find->geometry().center()), Qt::LeftButton);
    ASSERT_EQ(dlg.m_nCatalogueRows, 2);
    EXPECT_EQ(dlg.CatalogueText(1, 3), u"椅子"_s);
    // After the search the focus is back in the search field, ready for the next text.
    EXPECT_EQ(dlg.focusWidget(), search);
    if (const QString path = qEnvironmentVariable("MERVANTA_SCREENSHOT_FIND"); !path.isEmpty())
        dlg.grab().save(path);
    dlg.hide();
}

TEST_F(PurchaseDlgTest, SplittersMoveTheirNeighboursAndTheFirstProductShowsItsPicture)
{
    auto s = shop(RIGHTS_ADMIN, 0);
    // A small picture is encoded as PNG in memory and stored in the row of the first product,
    // before the dialog opens and reads it.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 产品 WHERE 序号=1"_s);
    rs.setValue(u"图片"_s, png);
    rs.update();

    CPurchaseDlg dlg;
    dlg.initDialog();
    // Loaded straight after opening, without a click in the catalogue.
    EXPECT_TRUE(dlg.m_picture.IsLoaded());
    dlg.show();
    dlg.resize(dlg.width() + 40, dlg.height() + 30);
    QCoreApplication::processEvents();
    // Having a parent shows that the splitter has been created inside the dialog.
    ASSERT_NE(dlg.m_wndVSplitter.parentWidget(), nullptr);
    EXPECT_EQ(dlg.m_wndHSplitter.height(), 5);
    // Between the catalogue and the header fields.
    EXPECT_GT(dlg.m_wndHSplitter.geometry().top(),
              dlg.findChild<QWidget*>(u"catalogueGroup"_s)->geometry().bottom());
    EXPECT_LT(dlg.m_wndHSplitter.geometry().bottom(), dlg.GetDlgItem(1009)->geometry().top());

    QWidget* tree = dlg.findChild<QWidget*>(u"tree"_s);
    const int treeWidth = tree->width();
    // These positions are noted before either splitter moves, so the expected values are plain
    // offsets from them.
    const QRect catalogue = dlg.m_gridCatalogue.geometry();
    const QRect lines = dlg.m_gridLines.geometry();
    const QPoint searchLabel = dlg.GetDlgItem(1155)->pos();
    // Emitting the signal replaces dragging with the mouse. The tree gains 30 pixels and the
    // catalogue loses them on its left, while its right edge stays put.
    Q_EMIT dlg.m_wndVSplitter.moved(30);
    EXPECT_EQ(tree->width(), treeWidth + 30);
    EXPECT_EQ(dlg.m_gridCatalogue.geometry().left(), catalogue.left() + 30);
    EXPECT_EQ(dlg.m_gridCatalogue.geometry().right(), catalogue.right());
    EXPECT_EQ(dlg.GetDlgItem(1155)->pos(), searchLabel + QPoint(30, 0));

    const QPoint docNo = dlg.GetDlgItem(1107)->pos();
    // Moves the boundary 20 pixels down: the catalogue grows, the header fields shift with it, and
    // the line grid starts lower.
    Q_EMIT dlg.m_wndHSplitter.moved(20);
    EXPECT_EQ(dlg.m_gridCatalogue.geometry().bottom(), catalogue.bottom() + 20);
    EXPECT_EQ(dlg.m_gridLines.geometry().top(), lines.top() + 20);
    EXPECT_EQ(dlg.GetDlgItem(1107)->pos(), docNo + QPoint(0, 20));
    dlg.hide();
}

} // namespace

namespace {
// Saves a picture of the dialog when MERVANTA_SCREENSHOT names a file (looked at by hand).
TEST_F(PurchaseDlgTest, Screenshot)
{
    const QString path = qEnvironmentVariable("MERVANTA_SCREENSHOT");
    if (path.isEmpty())
        return;
    auto s = shop(RIGHTS_ADMIN);
    CPurchaseDlg dlg;
    dlg.initDialog();
    // Two lines, so that the picture shows a filled document.
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(2);
    dlg.resize(1000, 640);
    dlg.show();
    dlg.grab().save(path);
}
} // namespace
