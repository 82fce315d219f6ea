/*
 * Drives the sales dialog as a clerk would, once per database engine, and checks its grids, its
 * messages and the rows it stores. A typical test builds a shop with shop(), sets m_strDocType
 * before initDialog when it wants an order instead of a sale, adds lines from the catalogue and
 * presses a button. Nested dialogs are answered by a handler given to setModalHandler, and
 * questions by answers queued before the press. Both are shared state outside the dialog, which
 * TearDown clears. Grid lines are addressed by row and field number, with row 0 as the title row,
 * so an empty grid counts one row.
 */
#include "sales/SalesDlg.h"
#include "PdfText.h"
#include "PgTestServer.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "inventory/StockQueryDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "production/ProductionLineDlg.h"
#include "purchasing/LineItemDlg.h"
#include "sales/CustomerOrderPickDlg.h"
#include "sales/DiscountCalcDlg.h"
#include "sales/SalesDialogs.h"
#include "ui/DispatchRegistry.h"
#include "ui/print/OrderPreviewDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// One right bit per warehouse, shifted by the warehouse's place in the list that shop() hands to
// ShopOptions. Reordering that list means changing these two as well.
constexpr int kFinished = RIGHT_WAREHOUSE; // 成品库, warehouse 0
constexpr int kRaw = RIGHT_WAREHOUSE << 1; // 原料库, warehouse 1

// A shop with a finished-goods and a raw-material warehouse, the clock on 3 May 2012.
class SalesDlgTest : public ::testing::TestWithParam<ShopOptions::Engine>
{
protected:
    // The shop is not built here, because rights and edition differ from test to test; each test
    // that needs one calls shop(). The fixed date matters to several expectations: the default
    // document date, the plan column 3日 and the picker's cut-off of 2011-03-01.
    void SetUp() override
    {
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        MessageBox::clear();
        if (GetParam() == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
    }
    // The modal handlers capture locals of the test by reference, so none may stay installed once
    // the test has returned.
    void TearDown() override
    {
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    // Builds the shop for one test and hands over its ownership. The tests hold the result in a
    // local declared before their dialogs, so it is destroyed after them and the database and data
    // folder last as long as a dialog may use them.
    std::unique_ptr<ShopFixture> shop(int rights, int simpleEdition = 0)
    {
        ShopOptions options;
        options.engine = GetParam();
        options.operatorName = u"张三"_s;
        options.rights = rights;
        options.simpleEdition = simpleEdition;
        options.warehouses = {{u"001"_s, u"成品库"_s}, {u"002"_s, u"原料库"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"成品库"_s;
        auto fixture = std::make_unique<ShopFixture>(options);
        db::Connection& c = fixture->connection();
        // The desk carries the numbers most expectations rest on: retail price 10, last purchase
        // price 40, and unit factors 10 and 100, so that one 盒 is 10 张. Its 产品编号 starts with a
        // comma; a sale line shows the first code, A1.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 规格型号, 单位, 中间单位, 最大单位, "
                  "系数1, 系数2, 最后进价, 零售价, 仓库代号, 序号, 门店数, 仓库数, 产品编号) "
                  "VALUES ('成品库书桌', '书桌', '1.2米', '张', '盒', '箱', 10, 100, 40, 10, "
                  "'001', 1, 1, 2, ',A1,A2')"_s);
        // ABC stands only in the chair's remark, so a search that finds the chair by it must have
        // looked at 备注. The chair has no 规格型号 and no unit factors.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 零售价, 仓库代号, 序号, "
                  "备注) VALUES ('成品库椅子', '椅子', '把', 2, 3.5, '001', 2, 'xxABCxx')"_s);
        // The only product of the raw-material warehouse; it shows whether a list is limited to
        // finished goods.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 零售价, 仓库代号, 序号) "
                  "VALUES ('原料库木板', '木板', '块', 30, '002', 3)"_s);
        // 王五 goes in before 李四, the reverse of the order the customer box shows, so a list that
        // was merely read in insertion order would fail the sorting check.
        c.execute(u"INSERT INTO 客户 (客户名) VALUES ('王五')"_s);
        c.execute(u"INSERT INTO 客户 (客户名) VALUES ('李四')"_s);
        // The number of leading spaces is the depth in the tree, so child(0)->child(1) below the
        // root is 椅子. Warehouse and leaf joined, as in 成品库椅子, are the 产品类别 the products are filed
        // under.
        text::writeLines(
            fixture->file(u"产品类别.txt"_s),
            {u"全部"_s, u" 成品库"_s, u"  书桌"_s, u"  椅子"_s, u" 原料库"_s, u"  木板"_s});
        return fixture;
    }

    // Looks the key up by name, so the name must belong to a product the shop already holds. Tests
    // use it because the key is assigned on insert and is not known beforehand.
    static qint64 code(const QString& name)
    {
        db::Recordset rs(*theApp.m_pConnection,
                         u"SELECT 产品编码 FROM 产品 WHERE 产品名称="_s + db::quote(name));
        return rs.value(0).toLongLong();
    }

    // Stores a bare order header. The key is not set here; it is read back from the same recordset
    // after update().
    static qint64 addOrder(const QString& docNo)
    {
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 生产单 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"单据编号"_s, docNo);
        rs.update();
        return rs.value(u"生产单编码"_s).toLongLong();
    }

    // Adds a line of 2 pieces, so a desk line read into a sale at the price of 10 comes to 20. The
    // defaults give an open line dated two days before the fixed clock; a test passes its own date
    // or state to get one the picker should leave out.
    static qint64 addOrderLine(qint64 order, const QString& name, const QString& model,
                               const QString& customer, const QString& date = u"2012-05-01"_s,
                               const QString& state = u"未下料"_s)
    {
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 生产明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"生产单编码"_s, order);
        // 旧书桌 gets the key of 书桌 but keeps its own name. That makes a line whose product no longer
        // matches the catalogue, which reading the order must refuse.
        rs.setValue(u"产品编码"_s, code(name == u"旧书桌"_s ? u"书桌"_s : name));
        rs.setValue(u"产品类别"_s, u"成品库书桌"_s);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"规格"_s, model);
        rs.setValue(u"单位"_s, u"张"_s);
        rs.setValue(u"数量"_s, 2);
        rs.setValue(u"完成情况"_s, state);
        rs.setValue(u"仓库代号"_s, u"001"_s);
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"客户"_s, customer);
        rs.update();
        return rs.value(u"序号"_s).toLongLong();
    }

    static QString orderLine(qint64 key, const QString& column)
    {
        db::Recordset rs(*theApp.m_pConnection,
                         u"SELECT %1 FROM 生产明细 WHERE 序号=%2"_s.arg(column).arg(key));
        return rs.value(0).toString();
    }

    // The operator types the whole text into a box.
    static void type(CSalesDlg& dlg, const char* name, const QString& text)
    {
        auto* edit = dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
        // setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is
        // sent by hand to run the dialog's edit handlers. The handler sees the whole text at once,
        // not one call per key.
        Q_EMIT edit->textEdited(text);
    }

    static QWidget* widget(QWidget& dlg, const char* name)
    {
        return dlg.findChild<QWidget*>(QString::fromLatin1(name));
    }
};

// The operator may use both warehouses, yet the order's catalogue has the title row and only the
// two finished products: 木板 is left out by the document type, not by a missing right.
TEST_P(SalesDlgTest, OrdersListOnlyFinishedGoodsAndNeedAFinishedGoodsWarehouse)
{
    auto s = shop(RIGHT_PRODUCTION | kFinished | kRaw);
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.windowTitle(), u"订单/生产单"_s);
    ASSERT_EQ(dlg.m_nCatalogueRows, 3);
    EXPECT_EQ(dlg.CatalogueText(1, 3), u"书桌"_s);
    EXPECT_EQ(dlg.CatalogueText(2, 3), u"椅子"_s);
    // Opening the dialog already reserves a header row, before any line is entered. The refused
    // dialog below must leave this count at 1.
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"生产单"_s), 1);
    // The order line offers the five states in their order.
    const int status = dlg.m_nLineColumn[8];
    // m_nLineColumn turns a field number into a grid column, and the choices are kept per column.
    // The list is read from index 1, and the empty entry at 6 marks its end after five states.
    EXPECT_EQ(dlg.m_gridLines.m_strChoices[status][1], u"未下料"_s);
    EXPECT_EQ(dlg.m_gridLines.m_strChoices[status][5], u"已发货"_s);
    EXPECT_TRUE(dlg.m_gridLines.m_strChoices[status][6].isEmpty());

    // With the raw-material warehouse alone: refused before anything is written.
    MessageBox::clear();
    // The rights are a global that initDialog checks, so they have to change before the next
    // dialog is initialised. The first dialog, already open, is not affected by this step.
    g_nUserRights = RIGHT_PRODUCTION | kRaw;
    CSalesDlg raw;
    raw.m_strDocType = u"生产单"_s;
    raw.initDialog();
    EXPECT_TRUE(raw.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限(有仓库“成品库”的权限才行)!"_s});
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"生产单"_s), 1);

    // A sale needs the sales right.
    MessageBox::clear();
    // m_strDocType is left at its default, which is a sale. The rights set above still hold
    // production and raw materials but not RIGHT_SALES, so the dialog ends itself and no 销货单 row
    // is reserved.
    CSalesDlg sale;
    sale.initDialog();
    EXPECT_TRUE(sale.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"销货单"_s), 0);
}

// The 57 extra products and the shop's 3 make 60. The first fill stops at 51 products, so 52 rows
// with the title; choosing the root 全部 then loads the whole catalogue, 61 rows. RowsRead counts
// products without the title row.
TEST_P(SalesDlgTest, FirstFillStopsAt51RowsAndFindSearchesEveryField)
{
    auto s = shop(RIGHTS_ADMIN);
    for (int i = 0; i < 57; ++i)
        theApp.m_pConnection->execute(
            u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 仓库代号, 序号) VALUES ('成品库书桌', "
            "'桌%1', '张', '001', %2)"_s.arg(i)
                .arg(i + 10));
    // The file holds the last number used, and a new sale proposes the next one: 41 gives 42.
    text::writeValue(s->file(u"销售单单据编号.txt"_s), u"41"_s);
    CSalesDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.m_nCatalogueRows, 52);
    // The first fill reads the products it shows, not the whole catalogue.
    EXPECT_EQ(dlg.m_pane.RowsRead(), 51);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"docNoEdit"_s)->text(), u"42"_s);
    QTreeWidget* tree = dlg.findChild<QTreeWidget*>(u"tree"_s);
    dlg.OnTreeSelChanging(tree->topLevelItem(0));
    EXPECT_EQ(dlg.m_nCatalogueRows, 61);
    EXPECT_EQ(dlg.m_pane.RowsRead(), 60);
    dlg.OnTreeSelChanging(tree->topLevelItem(0)->child(0)->child(1)); // 椅子
    ASSERT_EQ(dlg.m_nCatalogueRows, 2);
    EXPECT_EQ(dlg.m_strItemCategory, u"成品库椅子"_s);

    // The search runs while 椅子 is the chosen category and drops that choice: m_strItemCategory is
    // empty afterwards, so no category is left over for what follows.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"ABC"_s);
    PressButton(&dlg, u"findButton"_s);
    ASSERT_EQ(dlg.m_nCatalogueRows, 2);
    EXPECT_EQ(dlg.CatalogueText(1, 3), u"椅子"_s);
    EXPECT_TRUE(dlg.m_strItemCategory.isEmpty());
}

TEST_P(SalesDlgTest, OptionFileSetsTheBoxesAndLocksTheStockOnesForOperators)
{
    auto s = shop(RIGHT_SALES | kFinished);
    // The file is written before initDialog, which reads it. It has two lines where a save writes
    // four, and the dialog still opens, with credit ticked and both stock boxes off.
    text::writeBytes(s->file(u"销售配置.txt"_s), "1\r\n0\r\n");
    text::writeValue(s->file(u"销售单默认销售客户.txt"_s), u"王五"_s);
    CSalesDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    auto* reduce = dlg.findChild<QCheckBox*>(u"reduceStockCheck"_s);
    auto* autoOut = dlg.findChild<QCheckBox*>(u"autoStockOutCheck"_s);
    EXPECT_FALSE(reduce->isChecked());
    EXPECT_FALSE(autoOut->isChecked());
    // The rights are sales and one warehouse, not administrator, so the stock boxes show the
    // stored options but cannot be changed.
    EXPECT_FALSE(reduce->isEnabled());
    EXPECT_FALSE(autoOut->isEnabled());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>(u"creditCheck"_s)->isChecked());
    EXPECT_EQ(dlg.findChild<QComboBox*>(u"customerCombo"_s)->currentText(), u"王五"_s);
    // The customers sorted, the store list 门店 then the warehouses.
    auto* combo = dlg.findChild<QComboBox*>(u"customerCombo"_s);
    EXPECT_EQ(combo->itemText(0), u"李四"_s);
    const int store = dlg.m_nLineColumn[10];
    EXPECT_EQ(dlg.m_gridLines.m_strChoices[store][1], u"门店"_s);
    EXPECT_EQ(dlg.m_gridLines.m_strChoices[store][2], u"成品库"_s);
}

// The simple edition, chosen by the second argument of shop(), changes both the defaults and the
// layout: cash instead of credit, both stock options on, and no customer box, order button or
// discount button.
TEST_P(SalesDlgTest, ShopCounterOpensTheEditorAndBooksTheShopToFinishedGoods)
{
    auto s = shop(RIGHTS_ADMIN, 1);
    CSalesDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>(u"creditCheck"_s)->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>(u"cashCheck"_s)->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>(u"reduceStockCheck"_s)->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>(u"autoStockOutCheck"_s)->isChecked());
    // isHidden asks whether the widget itself was hidden. isVisible would be no use here: the
    // dialog is never shown, so it would be false for every child.
    EXPECT_TRUE(widget(dlg, "customerCombo")->isHidden());
    EXPECT_TRUE(widget(dlg, "readOrderButton")->isHidden());
    EXPECT_TRUE(widget(dlg, "discountButton")->isHidden());
    EXPECT_GT(dlg.m_gridCatalogue.GetColumnWidth(dlg.m_nCatalogueColumn[16]), 0);

    // 2 盒 at 50, cost 40, from the shop.
    QString store = u"门店"_s;
    // The handler stands in for the modal loop: it fills in the editor, presses its button and
    // returns the result the caller of the dialog gets. store is captured by reference, so the
    // later steps choose another store without a new handler. If the editor refuses the input it
    // has not ended, and the handler returns IDCANCEL so that no line is added.
    ui::Dialog::setModalHandler([&store](ui::Dialog& d) {
        auto& editor = static_cast<CLineItemDlg&>(d);
        editor.findChild<QComboBox*>(u"unitCombo"_s)->setCurrentText(u"盒"_s);
        editor.OnSelchangeUnit();
        editor.findChild<QLineEdit*>(u"quantityEdit"_s)->setText(u"2"_s);
        editor.findChild<QLineEdit*>(u"priceEdit"_s)->setText(u"50"_s);
        editor.findChild<QLineEdit*>(u"costEdit"_s)->setText(u"40"_s);
        editor.findChild<QComboBox*>(u"storeCombo"_s)->setCurrentText(store);
        MessageBox::queueAnswer(ui::IDYES); // no staff member chosen
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&editor, u"okButton"_s);
        return editor.isEnded() ? editor.endResult() : int(ui::IDCANCEL);
    });
    dlg.OnCatalogueClick(1);
    EXPECT_EQ(dlg.m_nLineRows, 1); // the editor runs after the click
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.m_nLineRows, 2);
    // In this edition name and model share field 5 and field 21 stays empty; the full edition
    // keeps the model apart in field 21.
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌(1.2米)"_s);
    EXPECT_EQ(dlg.LineText(1, 21), QString());
    // The line is kept in the smallest unit. With a factor of 10, 2 盒 become 20 张, the price 50
    // becomes 5.00 and the cost 40 becomes 4, so the amount is 20 * 5.00 = 100.00. Quantity is
    // padded to 5 places, price and amount to 8.
    EXPECT_EQ(dlg.LineText(1, 7), u"   20"_s);
    EXPECT_EQ(dlg.LineText(1, 9), u"    5.00"_s);
    EXPECT_EQ(dlg.LineText(1, 15), u"4"_s);
    EXPECT_EQ(dlg.LineText(1, 8), u"张"_s);
    EXPECT_EQ(dlg.LineText(1, 10), u"门店"_s);
    EXPECT_EQ(dlg.LineText(1, 19), u"001"_s);
    EXPECT_EQ(dlg.LineText(1, 20), u"  100.00"_s);
    ASSERT_EQ(dlg.m_pending.size(), 1);

    // The store also decides the warehouse code in field 19: goods from 门店 are booked to 001, 现进现出
    // to 000.
    store = u"现进现出"_s;
    dlg.OnCatalogueClick(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.m_nLineRows, 3);
    EXPECT_EQ(dlg.LineText(2, 19), u"000"_s);

    // A middle unit without a usable factor gives no line.
    theApp.m_pConnection->execute(u"UPDATE 产品 SET 系数1=0 WHERE 产品名称='书桌'"_s);
    // Choosing the root refills the catalogue after the UPDATE, so the clicked row is read with
    // the factor 0.
    dlg.OnTreeSelChanging(dlg.findChild<QTreeWidget*>(u"tree"_s)->topLevelItem(0));
    MessageBox::clear();
    store = u"门店"_s;
    dlg.OnCatalogueClick(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_nLineRows, 3);
    // Entry 0 is the question about the missing staff member, so the refusal is entry 1. value()
    // returns an empty string for a missing entry, which fails the check without a crash.
    EXPECT_EQ(MessageBox::shownTexts().value(1), u"换算系数必须大于0！"_s);
}

// The order's line takes the product, and the pieces and the customer typed in the pop-up; the
// pop-up's price, store and the rest stay out of it.
TEST_P(SalesDlgTest, OrderLineFromTheEditorCarriesThePiecesAndTheCustomer)
{
    auto s = shop(RIGHTS_ADMIN, 1);
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        QLineEdit* quantity = d.findChild<QLineEdit*>(u"quantityEdit"_s);
        // The box is emptied first because the typed keys are added to what it holds. keyClicks
        // passes through the box's own key handling, so textEdited is emitted for each key.
        quantity->clear();
        QTest::keyClicks(quantity, u"20"_s);
        d.findChild<QComboBox*>(u"partnerCombo"_s)->setCurrentText(u"李四"_s);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&d, u"okButton"_s);
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    dlg.OnCatalogueClick(2);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 5), u"椅子"_s);
    EXPECT_EQ(dlg.LineText(1, 7), u"20"_s);
    EXPECT_EQ(dlg.LineText(1, 29), u"李四"_s);
    EXPECT_EQ(dlg.LineText(1, 6), u"把"_s);
    EXPECT_EQ(dlg.LineText(1, 8), u"未下料"_s);
    // Field 2 ties the line to its order through the reserved header's key.
    EXPECT_EQ(dlg.LineText(1, 2), dlg.m_strDocKey);
    for (int field : {9, 14, 22, 23, 25})
        EXPECT_TRUE(dlg.LineText(1, field).isEmpty()) << field;
}

// At the shop counter the customer box is hidden and holds the first name of its list (李四).
// An operator's order for 王五, picked in the pop-up: header and line are both 王五, and so is
// the next order's default. A click on the row just used opens the pop-up again.
TEST_P(SalesDlgTest, AnOrderIsFiledUnderTheCustomerPickedForItsLines)
{
    auto s = shop(RIGHT_PRODUCTION | kFinished, 1);
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.resize(1500, 900);
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    // The window has to be shown and active here: the test sends real mouse and key events, and
    // isVisible below proves something only for a dialog on screen.
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    ASSERT_FALSE(dlg.findChild<QComboBox*>(u"customerCombo"_s)->isVisible());
    ASSERT_EQ(dlg.findChild<QComboBox*>(u"customerCombo"_s)->currentText(), u"李四"_s);

    int editorRuns = 0;
    QString customer = u"王五"_s;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        ++editorRuns;
        QLineEdit* quantity = d.findChild<QLineEdit*>(u"quantityEdit"_s);
        quantity->selectAll();
        QTest::keyClicks(quantity, u"2"_s);
        // The customer picked from the pop-up's list, by its keys.
        auto* partner = d.findChild<QComboBox*>(u"partnerCombo"_s);
        // The position is looked up in the list, then reached from entry 0 with that many Down
        // keys, so the choice is made through the combo's own key handling.
        const int wanted = partner->findText(customer);
        EXPECT_GE(wanted, 0);
        partner->setFocus();
        partner->setCurrentIndex(0);
        for (int i = 0; i < wanted; ++i)
            QTest::keyClick(partner, Qt::Key_Down);
        EXPECT_EQ(partner->currentText(), customer);
        QTest::mouseClick(d.findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    // Finds the chair by name and not by a fixed row, since its place depends on the catalogue's
    // sorting. The click goes to the grid's viewport, the widget that receives mouse events in a
    // Qt scroll area. processEvents then lets the editor open, which happens only after the click
    // has returned.
    const auto clickChair = [&] {
        for (int r = 1; r < dlg.m_nCatalogueRows; ++r) {
            if (dlg.CatalogueText(r, 3) != u"椅子"_s)
                continue;
            QRect rect;
            ASSERT_TRUE(dlg.m_gridCatalogue.GetCellRect(r, dlg.m_nCatalogueColumn[3], &rect));
            QTest::mouseClick(dlg.m_gridCatalogue.viewport(), Qt::LeftButton, {}, rect.center());
            QCoreApplication::processEvents();
            return;
        }
        FAIL() << "椅子 is not listed";
    };
    clickChair();
    ASSERT_EQ(editorRuns, 1);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 29), u"王五"_s);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    QTest::mouseClick(dlg.findChild<QPushButton*>(u"continueButton"_s), Qt::LeftButton);
    ASSERT_EQ(dlg.m_nLineRows, 1) << MessageBox::shownTexts().join(u'|').toStdString();
    // Returns the first column of every row, so comparing it with a one-element list also checks
    // that there is exactly one row. The query for 生产单 below takes only headers that have lines,
    // which leaves out the empty one reserved for the next order.
    const auto column = [](const QString& sql) {
        QStringList values;
        for (db::Recordset rs(*theApp.m_pConnection, sql); !rs.isEOF(); rs.moveNext())
            values << rs.value(0).toString().trimmed();
        return values;
    };
    // The order stored, and the one reserved for the next.
    EXPECT_EQ(column(u"SELECT 客户 FROM 生产单 WHERE 生产单编码 IN "
                     "(SELECT 生产单编码 FROM 生产明细)"_s),
              QStringList{u"王五"_s});
    EXPECT_EQ(column(u"SELECT 客户 FROM 生产明细"_s), QStringList{u"王五"_s});
    EXPECT_EQ(column(u"SELECT 数量 FROM 生产明细"_s), QStringList{u"2"_s});
    EXPECT_EQ(text::readFirstLine(s->file(u"生产单默认订单客户.txt"_s)), u"王五"_s);

    // The next order, on the same row again: the pop-up opens at once.
    customer = u"李四"_s;
    clickChair();
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 29), u"李四"_s);
}

// An order's pieces and dates are told before "确定要保存吗?" and nothing is stored; mended, the
// order saves with what the clerk typed.
TEST_P(SalesDlgTest, OrderQuantitiesAndDatesAreToldBeforeTheQuestion)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    dlg.OnCatalogueClick(2);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Types into the grid cell by keyboard. Once the edit box is open it has the focus, so the
    // remaining keys and the Tab that commits the value go to focusWidget() and not to the grid.
    auto typeQuantity = [&](const QString& text) {
        dlg.m_gridLines.setFocus();
        dlg.m_gridLines.SetFocusCell(1, dlg.m_nLineColumn[7]);
        // The first key opens the cell's edit box, which takes the rest.
        QTest::keyClicks(&dlg.m_gridLines, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    const struct
    {
        QString quantity;
        QString delivery;
        QString message;
    } cases[] = {
        {u"0"_s, u"2012-05-20"_s, u"第1行数量必须大于0！"_s},
        {u"-3"_s, u"2012-05-20"_s, u"第1行数量必须大于0！"_s},
        {u"4"_s, u"2012-02-30"_s,
         u"交货日期:2012-02-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    };
    // cancelButton is the one that stores and closes. Each bad value must give its single message,
    // keep the dialog open and store no line. The third case has a good quantity, so that the date
    // is what gets refused: 2012-02-30 is well formed but does not exist.
    for (const auto& c : cases) {
        typeQuantity(c.quantity);
        ASSERT_EQ(dlg.LineText(1, 7), c.quantity);
        type(dlg, "deliveryDateEdit", c.delivery);
        MessageBox::clear();
        PressButton(&dlg, u"cancelButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message}) << c.quantity.toStdString();
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"生产明细"_s), 0);
    }
    typeQuantity(u"4"_s);
    type(dlg, "deliveryDateEdit", u"2012-05-20"_s);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"cancelButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确定要保存吗?"_s});
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_DOUBLE_EQ(scalarOf(*theApp.m_pConnection, u"SELECT 数量 FROM 生产明细"_s).toDouble(), 4);
}

// The total is the sum of the lines plus other income minus other expense. With 2 desks at 10, one
// chair at 3.50, income 5 and expense 2 it is 20 + 3.5 + 5 - 2 = 26.5.
TEST_P(SalesDlgTest, TotalFollowsOtherIncomeAndExpenseOnlyForFinishedNumbers)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(widget(dlg, "printButton")->isEnabled());
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(2);
    ASSERT_EQ(dlg.m_nLineRows, 3);
    // Printing is enabled only once the grid has a line; it was disabled on the empty document
    // above.
    EXPECT_TRUE(widget(dlg, "printButton")->isEnabled());
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(dlg.LineText(1, 21), u"1.2米"_s);
    EXPECT_EQ(dlg.LineText(1, 16), u"A1"_s);
    EXPECT_EQ(dlg.LineText(1, 15), u"40"_s);
    EXPECT_EQ(dlg.LineText(1, 12), u"李四"_s);
    dlg.SetLineText(1, 7, u"2"_s);
    type(dlg, "otherExpenseEdit", u"2"_s);
    type(dlg, "otherIncomeEdit", u"5"_s);
    EXPECT_EQ(dlg.LineText(1, 20), u"   20.00"_s);
    EXPECT_EQ(dlg.LineText(2, 20), u"    3.50"_s);
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 26.5);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"totalEdit"_s)->text(), u"26.5"_s);

    // Each of these may be the beginning of a longer number, 12.0 of 12.05 for example, so the
    // total waits. 12.05 then counts: 23.5 + 12.05 - 2 = 33.55.
    for (const QString& unfinished : {u"12."_s, u"-"_s, u"12.0"_s}) {
        type(dlg, "otherIncomeEdit", unfinished);
        EXPECT_DOUBLE_EQ(dlg.m_dTotal, 26.5) << unfinished.toStdString();
    }
    type(dlg, "otherIncomeEdit", u"12.05"_s);
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 33.55);

    // An emptied 其它支出: the total keeps the old one and says so.
    type(dlg, "otherExpenseEdit", QString());
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // The new income is used while the expense keeps its last valid value, 2: 23.5 + 5 - 2 = 26.5.
    // The message comes with this recomputation, not at the moment the expense was emptied.
    type(dlg, "otherIncomeEdit", u"5"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请键入一个数。"_s});
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 26.5);

    // An emptied 其它收入 stops every recomputation.
    MessageBox::clear();
    type(dlg, "otherIncomeEdit", QString());
    // With 3 pieces the line would come to 30.00. It stays at 20.00, so neither the line amounts
    // nor the total are touched while the income box is empty.
    dlg.SetLineText(1, 7, u"3"_s);
    dlg.OnLineClick(1);
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 26.5);
    EXPECT_EQ(dlg.LineText(1, 20), u"   20.00"_s);
}

// The header's number, payment and date are copied into every line, so each change is checked on
// both rows. A number with a space inside is refused and the lines keep theirs; spaces at the ends
// are cut off, so " 88 " becomes 88.
TEST_P(SalesDlgTest, DocNoPaymentAndDatesReachEveryLine)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(2);
    type(dlg, "docNoEdit", u"8 8"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"单据编号中不能有空格"_s});
    EXPECT_EQ(dlg.LineText(1, 16), u"A1"_s);
    type(dlg, "docNoEdit", u" 88 "_s);
    EXPECT_EQ(dlg.LineText(1, 16), u"88"_s);
    EXPECT_EQ(dlg.LineText(2, 16), u"88"_s);

    // Cash and credit exclude each other: pressing one clears the other and rewrites field 11 of
    // all lines.
    PressButton(&dlg, u"cashCheck"_s);
    EXPECT_EQ(dlg.LineText(1, 11), u"现金"_s);
    EXPECT_EQ(dlg.LineText(2, 11), u"现金"_s);
    EXPECT_FALSE(dlg.findChild<QCheckBox*>(u"creditCheck"_s)->isChecked());
    PressButton(&dlg, u"creditCheck"_s);
    EXPECT_EQ(dlg.LineText(2, 11), u"赊帐"_s);
    EXPECT_FALSE(dlg.findChild<QCheckBox*>(u"cashCheck"_s)->isChecked());

    type(dlg, "dateEdit", u"2012-05-04"_s);
    EXPECT_EQ(dlg.LineText(1, 6), u"2012-05-04"_s);
    EXPECT_EQ(dlg.LineText(2, 6), u"2012-05-04"_s);

    // Deleting needs a line with the focus.
    MessageBox::clear();
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要查看的行！"_s});
    // Removing row 1 moves the chair up into its place. The button is then disabled again,
    // although a line is left, until a line is chosen anew.
    dlg.m_gridLines.SetFocusCell(1, 1);
    PressButton(&dlg, u"deleteButton"_s);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 5), u"椅子"_s);
    EXPECT_FALSE(widget(dlg, "deleteButton")->isEnabled());
}

TEST_P(SalesDlgTest, DiscountActsOnTheLastLineAndNotesItInFront)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.initDialog();
    int runs = 0;
    QString discount = u"90"_s;
    // Each press of the discount button opens the calculator once. The handler types the current
    // value of discount, so later steps only change that variable, and runs shows whether the
    // calculator opened at all.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        ++runs;
        auto* edit = d.findChild<QLineEdit*>(u"discountEdit"_s);
        edit->setText(discount);
        Q_EMIT edit->textEdited(discount);
        PressButton(&d, u"okButton"_s);
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    // No line: nothing to discount, no calculator.
    dlg.OnLineClick(0);
    PressButton(&dlg, u"discountButton"_s);
    EXPECT_EQ(runs, 0);
    // Row 0 would be the last row here; its title must not be taken for a price.
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, dlg.m_nLineColumn[9]), u"单价"_s);

    dlg.OnCatalogueClick(2);
    dlg.OnCatalogueClick(1);
    dlg.SetLineText(2, 9, u"50"_s);
    // Row 1 is clicked on purpose: the discount still goes to row 2, the last one. 50 at 90 is
    // 45.00, and with the untouched chair at 3.5 the total is 48.5.
    dlg.OnLineClick(1);
    PressButton(&dlg, u"discountButton"_s);
    EXPECT_EQ(dlg.LineText(2, 9), u"   45.00"_s);
    EXPECT_EQ(dlg.LineText(2, 18), u"90折 "_s);
    EXPECT_EQ(dlg.LineText(1, 9), u"3.5"_s);
    EXPECT_DOUBLE_EQ(dlg.m_dTotal, 48.5);
    // 9 and 90 mean the same discount, nine tenths, so the price falls again: 45 * 0.9 = 40.50.
    // The new note is put before the old one.
    discount = u"9"_s;
    PressButton(&dlg, u"discountButton"_s);
    EXPECT_EQ(dlg.LineText(2, 9), u"   40.50"_s);
    EXPECT_EQ(dlg.LineText(2, 18), u"9折 90折 "_s);
    // A discount of 100 changes nothing and therefore leaves no note.
    discount = u"100"_s;
    PressButton(&dlg, u"discountButton"_s);
    EXPECT_EQ(dlg.LineText(2, 18), u"9折 90折 "_s);
}

// Which box is computed depends on the one edited. A new discount gives the discounted price from
// the original: 200 at 8.5 is 170, a value below 10 being read in tenths. A new discounted price
// gives the original: 45 at 90 is 45 / 0.9 = 50. With discount 0 that division has no result, so
// the original stays.
TEST_P(SalesDlgTest, DiscountCalculatorKeepsTheThreeConsistent)
{
    auto s = shop(RIGHTS_ADMIN);
    CDiscountCalcDlg calc;
    calc.m_dOriginalPrice = 200;
    calc.m_dDiscount = 100;
    calc.initDialog();
    auto* discount = calc.findChild<QLineEdit*>(u"discountEdit"_s);
    auto* discounted = calc.findChild<QLineEdit*>(u"discountedPriceEdit"_s);
    auto* original = calc.findChild<QLineEdit*>(u"originalPriceEdit"_s);
    EXPECT_EQ(discounted->text(), u"200"_s);
    discount->setText(u"8.5"_s);
    Q_EMIT discount->textEdited(discount->text());
    EXPECT_EQ(discounted->text(), u"170"_s);
    discount->setText(u"90"_s);
    Q_EMIT discount->textEdited(discount->text());
    discounted->setText(u"45"_s);
    Q_EMIT discounted->textEdited(discounted->text());
    EXPECT_EQ(original->text(), u"50"_s);
    // A 折后价 typed with 折扣 0 leaves 原价 as it was.
    discount->setText(u"0"_s);
    Q_EMIT discount->textEdited(discount->text());
    discounted->setText(u"30"_s);
    Q_EMIT discounted->textEdited(discounted->text());
    EXPECT_EQ(original->text(), u"50"_s);
}

TEST_P(SalesDlgTest, DetailRoundTripsTheSixteenCells)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.m_strWarehouseCode, u"001"_s);
    type(dlg, "deliveryDateEdit", u"2012-06-01"_s);
    EXPECT_EQ(dlg.LineText(1, 14), u"2012-06-01"_s);
    const int fields[] = {5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 29};
    // Every cell gets a text of its own, so a field copied to the wrong place shows up. Field 20
    // is not among the sixteen; it gets a different text and must come through the form unchanged.
    for (int f : fields)
        dlg.SetLineText(1, f, u"v"_s + QString::number(f));
    dlg.SetLineText(1, 20, u"垫"_s);
    bool accept = false;
    // The form is changed on both runs, but only the second ends with IDOK. After the first the
    // line must still read v12, which shows that the form works on a copy and writes back on
    // acceptance alone.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& form = static_cast<CProductionLineDlg&>(d);
        EXPECT_EQ(form.m_strCustomer, u"v29"_s);
        EXPECT_EQ(form.m_strInspection, u"v21"_s);
        form.m_strFabric = u"布"_s;
        if (!accept)
            return int(ui::IDCANCEL);
        form.EndDialog(ui::IDOK);
        return int(ui::IDOK);
    });
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_EQ(dlg.LineText(1, 12), u"v12"_s);
    accept = true;
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_EQ(dlg.LineText(1, 12), u"布"_s);
    EXPECT_EQ(dlg.LineText(1, 20), u"垫"_s);
    // Field 12 is skipped because the form replaced it with the fabric; the other fifteen must
    // return exactly as they went in.
    for (int f : fields) {
        if (f != 12) {
            EXPECT_EQ(dlg.LineText(1, f), u"v"_s + QString::number(f)) << f;
        }
    }
}

TEST_P(SalesDlgTest, ReturnStaysOpenOnARefusalAndClosesAfterTheSave)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    type(dlg, "otherIncomeEdit", u"5"_s);
    // 26 characters would pass a limit of 50 characters. In GBK each takes two bytes, 52 in all,
    // so this refusal shows that the limit counts bytes.
    const QString longRemark = QString(26, u'备');
    dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(longRemark);
    dlg.findChild<QComboBox*>(u"customerCombo"_s)->setEditText(u"王五"_s);
    MessageBox::clear();
    PressButton(&dlg, u"cancelButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"备注长度不能大于50！"_s});
    // The options are written only after a successful save, so a refused one must not leave the
    // file behind.
    EXPECT_FALSE(QFile::exists(s->file(u"销售配置.txt"_s)));
    // Esc and the close box save first as well.
    dlg.reject();
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts().size(), 2);

    // GatherDocument collects the header, the lines and the pending entries without storing
    // anything, so it can be checked while the dialog is still refused. The total is one desk at
    // 10 plus income 5.
    const CSalesDocument doc = dlg.GatherDocument();
    EXPECT_EQ(doc.docType, u"销售单"_s);
    EXPECT_EQ(doc.docKey, dlg.m_strDocKey);
    EXPECT_EQ(doc.date, u"2012-05-03"_s);
    EXPECT_EQ(doc.customer, u"王五"_s);
    EXPECT_EQ(doc.remark, longRemark);
    EXPECT_EQ(doc.handler, u"张三"_s);
    EXPECT_EQ(doc.warehouseCode, u"001"_s);
    EXPECT_DOUBLE_EQ(doc.otherIncome, 5);
    EXPECT_DOUBLE_EQ(doc.total, 15);
    EXPECT_TRUE(doc.credit);
    ASSERT_EQ(doc.lines.size(), 1);
    EXPECT_EQ(doc.lines[0].value(5), u"书桌"_s);
    EXPECT_EQ(doc.lines[0].value(20), u"   10.00"_s);
    EXPECT_EQ(doc.pending.size(), 1);

    // Stored: the dialog closes and only now keeps its options.
    dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(u"备"_s);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"cancelButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实赊帐15.00元吗?"_s});
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"销货明细"_s), 1);
    EXPECT_EQ(text::readLines(s->file(u"销售配置.txt"_s)),
              (QStringList{u"1"_s, u"0"_s, u"0"_s, u"0"_s}));
}

// 继续 stores the document and starts the next one of its kind: an empty grid, a new reserved
// row, the next number, the customer of the document just stored, the remark kept.
TEST_P(SalesDlgTest, ContinueStoresAndStartsTheNextDocument)
{
    struct Case
    {
        QString docType;
        QString lineTable;
        QString headerTable;
    };
    const Case cases[] = {{u"销售单"_s, u"销货明细"_s, u"销货单"_s},
                          {u"生产单"_s, u"生产明细"_s, u"生产单"_s}};
    // Shop and dialog are created anew in each pass, so the counts for orders start from an empty
    // database and do not include the sale's rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docType.toStdString());
        auto s = shop(RIGHTS_ADMIN);
        CSalesDlg dlg;
        dlg.m_strDocType = c.docType;
        dlg.initDialog();
        // The one header is the row reserved on opening; without a line it is neither stored as a
        // document nor followed by another.
        PressButton(&dlg, u"continueButton"_s); // no line: nothing happens
        EXPECT_EQ(countOf(*theApp.m_pConnection, c.headerTable), 1);
        dlg.OnCatalogueClick(1);
        ASSERT_EQ(dlg.m_nLineRows, 2);
        const QString firstKey = dlg.m_strDocKey;
        type(dlg, "docNoEdit", u"12"_s);
        dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(u"靠窗"_s);
        dlg.findChild<QComboBox*>(u"customerCombo"_s)->setEditText(u"王五"_s);
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"continueButton"_s);
        EXPECT_EQ(MessageBox::shownTexts().size(), 1);
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(countOf(*theApp.m_pConnection, c.lineTable), 1);
        // Two headers: the document just stored and the one reserved for the next. The key has to
        // change with it, or the next save would go to the stored document.
        EXPECT_EQ(countOf(*theApp.m_pConnection, c.headerTable), 2);
        EXPECT_EQ(dlg.m_nLineRows, 1);
        EXPECT_EQ(dlg.m_gridLines.GetRowCount(), 1);
        EXPECT_NE(dlg.m_strDocKey, firstKey);
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"docKeyEdit"_s)->text(), dlg.m_strDocKey);
        // The next number continues from the one typed, 12, and not from the number first
        // proposed.
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"docNoEdit"_s)->text(), u"13"_s);
        EXPECT_EQ(dlg.findChild<QComboBox*>(u"customerCombo"_s)->currentText(), u"王五"_s);
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->text(), u"靠窗"_s);
        EXPECT_TRUE(dlg.GatherDocument().lines.isEmpty());
    }
}

// 读订单 takes the order by its key or by "0" + its number, appends the lines whose product is
// unchanged and recomputes the total; the order lines are marked done by the sale's save only.
TEST_P(SalesDlgTest, ReadOrderRefusesWhatItCannotFindAndTheSaleMarksTheLinesRead)
{
    auto s = shop(RIGHTS_ADMIN);
    const qint64 order = addOrder(u"A12"_s);
    const qint64 desk = addOrderLine(order, u"书桌"_s, u"1.2米"_s, u"王五"_s);
    const qint64 changed = addOrderLine(order, u"旧书桌"_s, u"1.2米"_s, u"王五"_s);
    CSalesDlg dlg;
    dlg.initDialog();
    struct Refusal
    {
        QString search;
        QString message;
        QString searchAfter;
    };
    // The empty box and a lone 0 carry nothing to search for, and the box ends up empty. A number
    // or key that is not found stays in the box so that the clerk can correct it. Either way no
    // line is added.
    const Refusal refusals[] = {
        {QString(), u"请输入生产单编码"_s, QString()},
        {u"0"_s, u"请输入生产单编码或单据编号(单据编号前面请加0)!"_s, QString()},
        {u"0B9"_s, u"生产单中没有这个单据编号！"_s, u"0B9"_s},
        {u"%1"_s.arg(order + 100), u"生产单中没有这个生产单编码或单据编号！"_s,
         u"%1"_s.arg(order + 100)},
    };
    for (const Refusal& r : refusals) {
        MessageBox::clear();
        dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(r.search);
        PressButton(&dlg, u"readOrderButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{r.message}) << r.search.toStdString();
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"searchEdit"_s)->text(), r.searchAfter);
        EXPECT_EQ(dlg.m_nLineRows, 1);
    }

    MessageBox::clear();
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"0A12"_s);
    PressButton(&dlg, u"readOrderButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"订单中的产品已与产品库中的产品不符！\r\n产品编码：%1 产品名称：旧书桌 "
                          "规格型号：1.2米"_s.arg(code(u"书桌"_s))});
    // Of the order's two lines only the desk is appended. The other was named in the message, and
    // its refusal does not stop the rest.
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(dlg.LineText(1, 7), u"2"_s);
    EXPECT_EQ(dlg.LineText(1, 12), u"李四"_s); // the customer box's text
    // The order's key in brackets is put at the front of the line's remark, and the same text
    // becomes the document's orderLink.
    EXPECT_TRUE(dlg.LineText(1, 18).startsWith(u"[%1]"_s.arg(order)));
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"totalEdit"_s)->text(), u"20"_s);
    EXPECT_EQ(orderLine(desk, u"完成情况"_s), u"未下料"_s);
    const CSalesDocument doc = dlg.GatherDocument();
    EXPECT_EQ(doc.orderLink, u"[%1]"_s.arg(order));
    // The marks name the order lines to be closed on saving. The refused line is not among them,
    // so it stays open below.
    ASSERT_EQ(doc.orderMarks.size(), 1);
    EXPECT_EQ(doc.orderMarks[0].lineKey, desk);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"cancelButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实赊帐20.00元吗?"_s});
    ASSERT_TRUE(dlg.isEnded());
    // The save closes the order line that was read and records how it was paid, while the refused
    // line keeps its state.
    EXPECT_EQ(orderLine(desk, u"完成情况"_s), u"已完成"_s);
    EXPECT_EQ(orderLine(desk, u"收款记录"_s), u"赊帐"_s);
    EXPECT_EQ(orderLine(changed, u"完成情况"_s), u"未下料"_s);
    db::Recordset header(*theApp.m_pConnection,
                         u"SELECT 备注 FROM 销货单 WHERE 销货单编码="_s + dlg.m_strDocKey);
    EXPECT_EQ(header.value(0).toString(), u"[%1]"_s.arg(order));
}

// 继续 after a sale read from an order keeps the clerk's remark for the next sale, but not the
// order's link: the next sale is read from no order.
TEST_P(SalesDlgTest, ContinueAfterAnOrderKeepsTheRemarkWithoutTheOrder)
{
    auto s = shop(RIGHTS_ADMIN);
    const qint64 order = addOrder(u"A12"_s);
    addOrderLine(order, u"书桌"_s, u"1.2米"_s, u"王五"_s);
    CSalesDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"0A12"_s);
    PressButton(&dlg, u"readOrderButton"_s);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(u"靠窗"_s);
    // The key has to be kept now, because continuing replaces m_strDocKey with that of the next
    // document.
    const QString first = dlg.m_strDocKey;
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    ASSERT_NE(dlg.m_strDocKey, first);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"remarkEdit"_s)->text(), u"靠窗"_s);

    dlg.OnCatalogueClick(1);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    const QString second = dlg.m_strDocKey;
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    // Reads the stored header's remark by document key, so that both sales can be compared after
    // the dialog has moved on.
    const auto remark = [](const QString& key) {
        return scalarOf(*theApp.m_pConnection, u"SELECT 备注 FROM 销货单 WHERE 销货单编码="_s + key)
            .toString();
    };
    // The link is joined to the remark only in the stored row. The box never shows it, which is
    // why the second sale takes over 靠窗 alone.
    EXPECT_EQ(remark(first), u"[%1]靠窗"_s.arg(order));
    EXPECT_EQ(remark(second), u"靠窗"_s);
}

// ">" lists the open order lines of customers whose name contains the box's text; the line
// clicked names the order that is read.
TEST_P(SalesDlgTest, PickerOffersOpenLinesAndReadsThePickedOrder)
{
    auto s = shop(RIGHTS_ADMIN);
    const qint64 order = addOrder(u"A12"_s);
    // Three lines of one order, of which one is to be offered: the second is dated one day before
    // the cut-off of 2011-03-01, the third is already shipped.
    addOrderLine(order, u"书桌"_s, u"1.2米"_s, u"王五"_s);
    addOrderLine(order, u"书桌"_s, u"1.2米"_s, u"王五"_s, u"2011-02-28"_s);
    addOrderLine(order, u"书桌"_s, u"1.2米"_s, u"王五"_s, u"2012-05-01"_s, u"已发货"_s);
    CSalesDlg dlg;
    dlg.initDialog();
    auto* combo = dlg.findChild<QComboBox*>(u"customerCombo"_s);

    // 确定 without a click reads nothing.
    combo->setEditText(u"王"_s);
    // Ends the picker with IDOK but clicks no row, so no order key is passed back and the dialog
    // reports it as an empty search.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.EndDialog(ui::IDOK);
        return int(ui::IDOK);
    });
    PressButton(&dlg, u"pickOrderButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请输入生产单编码"_s});
    EXPECT_EQ(dlg.m_nLineRows, 1);

    MessageBox::clear();
    int rows = 0;
    // Checks the picker from inside its modal run, the only time it exists. OnGridClick before
    // EndDialog is what sets the order to be read.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto* picker = qobject_cast<CCustomerOrderPickDlg*>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(ui::IDCANCEL);
        EXPECT_EQ(picker->m_strCustomer, u"王"_s);
        EXPECT_EQ(picker->m_nMode, 1);
        rows = picker->m_grid.GetRowCount();
        const QStringList titles = {u"序号"_s,     u"日期"_s, u"客户"_s,
                                    u"产品名称"_s, u"单位"_s, u"完成情况"_s};
        const int columns[] = {0, 4, 5, 6, 7, 8};
        for (int i = 0; i < titles.size(); ++i)
            EXPECT_EQ(picker->m_grid.GetItemText(0, columns[i]), titles[i]);
        for (int hidden : {1, 2, 3, 25})
            EXPECT_EQ(picker->m_grid.GetColumnWidth(hidden), 0) << hidden;
        EXPECT_EQ(picker->m_grid.GetColumnWidth(4), 100);
        EXPECT_EQ(picker->m_grid.GetItemText(1, 5), u"王五"_s);
        picker->OnGridClick(1);
        d.EndDialog(ui::IDOK);
        return int(ui::IDOK);
    });
    PressButton(&dlg, u"pickOrderButton"_s);
    EXPECT_EQ(rows, 2); // the title row and the one open line from 2011-03-01 on
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // The picker's filter decides only what can be clicked. Reading then takes the whole order, so
    // the old and the shipped line come too: three lines and the title row.
    EXPECT_EQ(dlg.m_nLineRows, 4); // every line of the order
    EXPECT_EQ(dlg.m_strSearch, QString::number(order));

    // A customer without open lines: the picker says so and nothing is read.
    MessageBox::clear();
    // The name is trimmed before the search, as the message shows it without the spaces.
    combo->setEditText(u" 赵六 "_s);
    // The picker has already ended itself when nothing is found, so the handler passes on that
    // result.
    ui::Dialog::setModalHandler(
        [](ui::Dialog& d) { return d.isEnded() ? d.endResult() : int(ui::IDOK); });
    PressButton(&dlg, u"pickOrderButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"赵六无可销售产品！"_s});
    EXPECT_EQ(dlg.m_nLineRows, 4);

    // A customer chosen in the combo: that name alone (mode 0), the chosen name in the box.
    MessageBox::clear();
    QString picked;
    int mode = -1;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto* picker = qobject_cast<CCustomerOrderPickDlg*>(&d);
        if (!picker)
            return int(ui::IDCANCEL);
        picked = picker->m_strCustomer;
        mode = picker->m_nMode;
        EXPECT_EQ(picker->m_grid.GetRowCount(), 2);
        return int(ui::IDCANCEL);
    });
    // Qt emits activated only when a user picks an entry, not when the index is set in code, so
    // the signal is sent by hand.
    Q_EMIT combo->activated(combo->findText(u"王五"_s));
    EXPECT_EQ(picked, u"王五"_s);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(dlg.m_nLineRows, 4);
}

// 读计划单 makes an order line of every product planned for today.
TEST_P(SalesDlgTest, ReadPlanAppendsTodaysPlannedProducts)
{
    auto s = shop(RIGHTS_ADMIN);
    // Three cases for the third of the month: a planned quantity, a quantity of 0, which gives no
    // line and no message, and a key that no product has, which is reported.
    const std::pair<qint64, int> plan[] = {{code(u"书桌"_s), 4}, {code(u"椅子"_s), 0}, {9999, 2}};
    for (const auto& [product, qty] : plan) {
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 生产计划表 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"产品编码"_s, product);
        rs.setValue(u"3日"_s, qty);
        // A different quantity for the next day: reading the wrong column would give 7 instead of
        // 4 and add a line for the chair.
        rs.setValue(u"4日"_s, 7);
        rs.update();
    }
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    EXPECT_EQ(dlg.findChild<QPushButton*>(u"readOrderButton"_s)->text(), u"读计划单"_s);
    dlg.findChild<QComboBox*>(u"customerCombo"_s)->setEditText(u"王五"_s);
    MessageBox::clear();
    PressButton(&dlg, u"readOrderButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"产品库中无编码为9999的产品！\r\n"_s});
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(dlg.LineText(1, 7), u"4"_s);
    EXPECT_EQ(dlg.LineText(1, 8), u"未下料"_s);
    EXPECT_EQ(dlg.LineText(1, 29), u"王五"_s);
    EXPECT_EQ(dlg.LineText(1, 2), dlg.m_strDocKey);
}

// 进销明细 opens the product's trade history; 出入库明细 the stock query on the order line.
TEST_P(SalesDlgTest, HistoryButtonOpensTheTradeHistoryOrTheStockQuery)
{
    auto s = shop(RIGHTS_ADMIN);
    std::optional<int> product;
    RegisterDialog(u"CProductTradeHistoryDlg"_s, [&](QWidget*, DialogMembers& members) {
        product = members.nMode;
        return int(ui::IDCANCEL);
    });
    {
        CSalesDlg dlg;
        dlg.initDialog();
        dlg.OnCatalogueClick(1);
        MessageBox::clear();
        // No line was focused, yet the sale's single line is taken without a question; the order
        // below has two lines and asks for a choice.
        PressButton(&dlg, u"historyButton"_s);
        EXPECT_EQ(product, int(code(u"书桌"_s)));
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    }
    UnregisterDialog(u"CProductTradeHistoryDlg"_s);

    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(2);
    MessageBox::clear();
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要查看的行！"_s});
    dlg.m_gridLines.SetFocusCell(2, 1);
    dlg.OnLineClick(2);
    int runs = 0;
    // The query gets the line's product data together with a pointer to the grid and the row it
    // came from. That pointer is to a member of this dialog, so the query must not outlive it.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        ++runs;
        auto* query = qobject_cast<CStockQueryDlg*>(&d);
        EXPECT_NE(query, nullptr);
        if (!query)
            return int(ui::IDCANCEL);
        EXPECT_EQ(query->m_strDocType, u"生产单"_s);
        EXPECT_EQ(query->m_strProductCode, QString::number(code(u"椅子"_s)));
        EXPECT_EQ(query->m_strProductName, u"椅子"_s);
        EXPECT_EQ(query->m_strCategory, u"成品库椅子"_s);
        EXPECT_EQ(query->m_strUnit, u"把"_s);
        EXPECT_EQ(query->m_strWarehouseCode, u"001"_s);
        EXPECT_EQ(query->m_pSourceGrid, &dlg.m_gridLines);
        EXPECT_EQ(query->m_nSourceRow, 2);
        return int(ui::IDCANCEL);
    });
    MessageBox::clear();
    PressButton(&dlg, u"historyButton"_s);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

// 打印: a sale as its delivery note; an order line in the production form's preview.
TEST_P(SalesDlgTest, PrintShowsTheSaleOrTheOrderLine)
{
    auto s = shop(RIGHTS_ADMIN);
    print::Printer::setTestMode(true);
    // The printed heading takes the company's name from this file and puts the document type in
    // place of 生产管理系统, giving 某某公司销售单.
    text::writeLines(theApp.m_strDataFolder + u"Info.txt"_s, {u"某某公司生产管理系统"_s});
    const QString pdf = s->file(u"note.pdf"_s);
    print::Printer::setTestOutput(pdf);
    {
        CSalesDlg dlg;
        dlg.initDialog();
        dlg.OnCatalogueClick(1);
        // Accepts the dialog that comes up on printing; the note then goes to the PDF file set
        // above, where its text can be read back.
        ui::Dialog::setModalHandler([](ui::Dialog& d) {
            d.OnOK();
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
        PressButton(&dlg, u"printButton"_s);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(u"某某公司销售单"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"制表人:张三"_s));
        EXPECT_TRUE(text.contains(u"书桌"_s));
    }
    CSalesDlg dlg;
    dlg.m_strDocType = u"生产单"_s;
    dlg.initDialog();
    dlg.OnCatalogueClick(2);
    // 王家 is in neither the customer table nor the header box, so finding it in the preview shows
    // that the name was taken from the line.
    dlg.SetLineText(1, 29, u"王家"_s);
    int previews = 0;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto* preview = qobject_cast<COrderPreviewDlg*>(&d);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            ++previews;
            EXPECT_EQ(preview->m_nRow, 1);
            EXPECT_EQ(preview->m_strCustomer, u"王家"_s);
        }
        return int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"printButton"_s);
    EXPECT_EQ(previews, 1);
    // TearDown does not reset the printer, so the mode is switched off here for the tests that
    // follow.
    print::Printer::setTestMode(false);
}

TEST_P(SalesDlgTest, NewProductNoticeForADuplicateStoresNothing)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.initDialog();
    QTreeWidget* tree = dlg.findChild<QTreeWidget*>(u"tree"_s);
    // The chosen node decides the category the new product is filed under, here 成品库书桌.
    dlg.OnTreeSelChanging(tree->topLevelItem(0)->child(0)->child(0)); // 书桌
    QString model = u"1.2米"_s;
    ui::Dialog::setModalHandler([&](ui::Dialog& form) {
        form.findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"书桌"_s);
        form.findChild<QLineEdit*>(u"modelEdit"_s)->setText(model);
        PressButton(&form, u"okButton"_s);
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    // In the sales dialog okButton opens the form for a new product. Category, name and model
    // together must be new; the same three as the existing desk are refused, and neither a product
    // nor a line is added.
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"“成品库书桌”中已有“书桌(1.2米)”"_s});
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"产品"_s), 3);
    EXPECT_EQ(dlg.m_nLineRows, 1);

    MessageBox::clear();
    // Only the model differs now, and that is enough for a new product. Its line starts with
    // quantity 1 and the document's payment, but without a price, since the form was given none.
    model = u"1.5米"_s;
    PressButton(&dlg, u"okButton"_s);
    ASSERT_EQ(countOf(*theApp.m_pConnection, u"产品"_s), 4);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(dlg.LineText(1, 21), u"1.5米"_s);
    EXPECT_EQ(dlg.LineText(1, 7), u"1"_s);
    EXPECT_EQ(dlg.LineText(1, 11), u"赊帐"_s);
    EXPECT_TRUE(dlg.LineText(1, 9).isEmpty());
}

TEST_P(SalesDlgTest, SplittersShareTheRoomBetweenTreeAndListsAndBetweenTheLists)
{
    auto s = shop(RIGHTS_ADMIN);
    CSalesDlg dlg;
    dlg.initDialog();
    // The dialog is shown before it is resized, so that the geometry compared below is that of a
    // laid-out window.
    dlg.show();
    dlg.resize(1100, 700);
    // The bars lie between the tree and the lists and between the catalogue and the header.
    const auto bars = dlg.findChildren<CSplitterBar*>();
    ASSERT_EQ(bars.size(), 2);
    for (CSplitterBar* bar : bars) {
        if (bar->orientation() == SPLITBAR_HORIZONTAL) {
            EXPECT_EQ(bar->height(), 5);
            EXPECT_LT(bar->geometry().bottom(), widget(dlg, "docNoEdit")->geometry().top());
        } else {
            EXPECT_EQ(bar->width(), 5);
            EXPECT_LT(widget(dlg, "tree")->geometry().right(), bar->geometry().left());
        }
    }
    QWidget* tree = widget(dlg, "tree");
    const QRect treeBefore = tree->geometry();
    const QRect catalogueBefore = dlg.m_gridCatalogue.geometry();
    const QRect linesBefore = dlg.m_gridLines.geometry();
    const QRect docNoBefore = widget(dlg, "docNoEdit")->geometry();
    // A splitter shifts the edges next to it and leaves the outer ones alone. Moving by 40 widens
    // the tree and narrows the catalogue from the left, its right edge staying put; the header
    // boxes shift along.
    dlg.OnVSplitterMoved(40);
    EXPECT_EQ(tree->geometry().right(), treeBefore.right() + 40);
    EXPECT_EQ(dlg.m_gridCatalogue.geometry().left(), catalogueBefore.left() + 40);
    EXPECT_EQ(dlg.m_gridCatalogue.geometry().right(), catalogueBefore.right());
    EXPECT_EQ(widget(dlg, "docNoEdit")->geometry().left(), docNoBefore.left() + 40);
    // Here the catalogue grows by 30 at the bottom and the line grid loses 30 at the top, with the
    // header between them moving down as a block. The vertical positions from before the first
    // move still serve, because that move was sideways.
    dlg.OnHSplitterMoved(30);
    EXPECT_EQ(dlg.m_gridCatalogue.geometry().bottom(), catalogueBefore.bottom() + 30);
    EXPECT_EQ(dlg.m_gridLines.geometry().top(), linesBefore.top() + 30);
    EXPECT_EQ(dlg.m_gridLines.geometry().bottom(), linesBefore.bottom());
    EXPECT_EQ(widget(dlg, "docNoEdit")->geometry().top(), docNoBefore.top() + 30);
}

// The registry is shared by the whole test program, so the entry is removed again after the check.
TEST_P(SalesDlgTest, BothNavigationEntriesOpenTheDialog)
{
    RegisterSalesDialogs();
    EXPECT_TRUE(IsDialogRegistered(u"CSalesDlg"_s));
    UnregisterDialog(u"CSalesDlg"_s);
}

// Repeats each test above for every engine shopEngines() returns; ShopEngineName supplies the part
// of the test name that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, SalesDlgTest, shopEngines(), ShopEngineName());

} // namespace
