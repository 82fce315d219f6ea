/*
 * Drives the purchase-order lines dialog through its buttons, grids and tree against a small shop
 * database, then compares what the grids show with what the tables hold. A test first calls
 * shop(), because value() reads through the application's global connection, and only then builds
 * the dialog and runs initDialog(). Message boxes are recorded instead of awaited, and their texts
 * pile up until MessageBox::clear(), so a check on the list covers everything since the last
 * clear. Grid row counts include the title row: a count of 1 means an empty grid.
 */
#include "purchasing/PurchaseOrderLinesDlg.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "purchasing/ProductTradeHistoryDlg.h"
#include "purchasing/PurchasingDialogs.h"
#include "ui/DispatchRegistry.h"
#include "ui/print/ExportGrid.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A shop with two warehouses; orders 7 (6 May), 8 and 10 (7 May, 10:00 and 23:00), 11 (8 May)
// and a reserved placeholder; order 8 holds 书桌 for 10 and 椅子 for 2.5.
class PurchaseOrderLinesDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
        MessageBox::clear();
        ExportSeam::setFolder(m_folder.path());
        ExportSeam::setSuppressOpen(true);
    }
    void TearDown() override
    {
        // The seams are static and outlive the test object, so a folder or modal handler left set
        // would reach the next test in the same process.
        ExportSeam::setFolder(QString());
        ExportSeam::setSuppressOpen(false);
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    // The caller must keep the returned fixture alive as long as the dialog. The tests declare it
    // first, so it is destroyed after the dialog.
    std::unique_ptr<ShopFixture> shop(int rights = RIGHTS_ADMIN)
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.rights = rights;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        auto fixture = std::make_unique<ShopFixture>(options);
        db::Connection& c = fixture->connection();
        // 库存数 and 仓库数 differ (7 and 3) so that a test can tell which of them ends up in the 现有数
        // column.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 规格型号, 颜色, 单位, 库存数, 仓库数, "
                  "仓库代号, 序号) VALUES ('仓库一办公', '书桌', '1.2米', '红', '张', 7, 3, "
                  "'001', 1)"_s);
        // The name has 18 characters, 36 bytes in GBK, which is longer than the 30 bytes a line
        // keeps of it.
        c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 仓库代号, 序号) VALUES "
                  "('仓库一办公', '一张名字很长很长很长很长很长的办公桌', '张', '001', 2)"_s);
        // Orders 10 and 11 sit on either side of a midnight: 23:00 on 7 May belongs to that day,
        // 0:00 on 8 May does not. Order 9, remarked 无效, is the placeholder the lists leave out.
        const char* orders[] = {"(7, #2024-5-6 9:00#, '001', '')",
                                "(8, #2024-5-7 10:00#, '001', '')",
                                "(9, #2024-5-7 11:00#, '001', '无效')",
                                "(10, #2024-5-7 23:00#, '001', '')", "(11, #2024-5-8#, '001', '')"};
        for (const char* order : orders)
            c.execute(u"INSERT INTO 采购单 (采购单编码, 日期, 仓库代号, 备注) VALUES "_s +
                      QString::fromUtf8(order));
        // The remark 0012 would lose its zeros if an export took it for a number.
        c.execute(
            u"INSERT INTO 采购明细 (采购单编码, 产品编码, 产品名称, 拟购数, 单价, 金额, 备注, "
            "仓库代号, 进货单编码) VALUES (8, 1, '书桌', 2, 5, 10, '0012', '001', 0)"_s);
        c.execute(u"INSERT INTO 采购明细 (采购单编码, 产品名称, 拟购数, 单价, 金额, 仓库代号, "
                  "进货单编码) VALUES (8, '椅子', 1, 2.5, 2.5, '001', 0)"_s);
        c.execute(u"INSERT INTO 采购明细 (采购单编码, 产品名称, 金额, 仓库代号, 进货单编码) VALUES "
                  "(10, '柜子', 100, '001', 0)"_s);
        const QString longName = QString(22, QChar(0x957F)); // 44 bytes
        // Leading spaces give the depth in the tree. With the 6 bytes of 仓库一 in front, the two
        // long names make paths of 6 + 44 = 50 and 6 + 46 = 52 bytes, one at the limit and one
        // past it.
        text::writeLines(fixture->file(u"产品类别.txt"_s),
                         {u"全部"_s, u" 仓库一"_s, u"  办公"_s, u"  "_s + longName,
                          u"  "_s + longName + u"长"_s, u" 仓库二"_s});
        return fixture;
    }

    // Gives the first field of the first record. Without a record the result is an invalid
    // QVariant, which toInt() turns into 0 and toString() into an empty text.
    static QVariant value(const QString& sql)
    {
        db::Recordset rs(*theApp.m_pConnection, sql);
        return rs.isEOF() ? QVariant() : rs.value(0);
    }

    // The date edit signals only a real change, so the day passed must differ from the one it
    // already holds for the lists to reload.
    static void chooseDay(CPurchaseOrderLinesDlg& dlg, QDate day)
    {
        dlg.findChild<QDateEdit*>(u"dayEdit"_s)->setDate(day);
    }

    static QString amountBox(CPurchaseOrderLinesDlg& dlg)
    {
        return dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text();
    }

    // Destroyed after TearDown has run, so the folder exists for as long as the export seam points
    // to it.
    TestFolder m_folder;
};

TEST_F(PurchaseOrderLinesDlgTest, OnlyProcurementWithAWarehouseOpensIt)
{
    struct Case
    {
        int rights;
        QString message;
    };
    // The first operator lacks the procurement right, the second has it but no warehouse. The
    // shift binds tighter than the |, so the third holds the right for the second warehouse.
    const Case cases[] = {
        {RIGHT_PURCHASE | RIGHT_WAREHOUSE, u"无此操作权限(有采购权才行)!"_s},
        {RIGHT_PROCUREMENT, u"无此操作权限!"_s},
        {RIGHT_PROCUREMENT | RIGHT_WAREHOUSE << 1, QString()},
    };
    for (const Case& c : cases) {
        auto s = shop(c.rights);
        MessageBox::clear();
        CPurchaseOrderLinesDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(dlg.isEnded(), !c.message.isEmpty()) << c.rights;
        // value(0) is an empty string when no box was shown, so the same check also covers the
        // operator who is let in.
        EXPECT_EQ(MessageBox::shownTexts().value(0), c.message) << c.rights;
        if (!dlg.isEnded()) {
            // Warehouse 002 alone: none of the orders or lines.
            EXPECT_EQ(dlg.m_nOrderRows, 1);
            EXPECT_EQ(dlg.m_nLineRows, 1);
        }
    }
}

TEST_F(PurchaseOrderLinesDlgTest, TheDayNarrowsTheOrdersAndAnOrderShowsItsLines)
{
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    // Four orders and the title row: 7, 8, 10 and 11.
    EXPECT_EQ(dlg.m_nOrderRows, 5) << "every order but the placeholder";
    EXPECT_EQ(dlg.m_nLineRows, 4) << "every line";
    // The sum over the lines of all orders: 10 + 2.5 + 100.
    EXPECT_EQ(amountBox(dlg), u"112.5"_s);

    chooseDay(dlg, QDate(2024, 5, 7));
    ASSERT_EQ(dlg.m_nOrderRows, 3);
    EXPECT_EQ(dlg.m_gridOrders.GetItemText(1, 1), u"8"_s);
    EXPECT_EQ(dlg.m_gridOrders.GetItemText(2, 1), u"10"_s);
    // Choosing a day also shows the lines of its first order, here the two of order 8, and the
    // amount follows: 10 + 2.5.
    ASSERT_EQ(dlg.m_nLineRows, 3);
    EXPECT_EQ(dlg.LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(amountBox(dlg), u"12.5"_s);

    // Moving the focus in the orders grid is enough to load the lines of that order.
    dlg.m_gridOrders.SetFocusCell(2, 1);
    ASSERT_EQ(dlg.m_nLineRows, 2);
    EXPECT_EQ(dlg.LineText(1, 5), u"柜子"_s);
    EXPECT_EQ(amountBox(dlg), u"100"_s);

    // A day without orders empties the lines and leaves the amount as it was.
    chooseDay(dlg, QDate(2024, 5, 9));
    EXPECT_EQ(dlg.m_nOrderRows, 1);
    EXPECT_EQ(dlg.m_nLineRows, 1);
    EXPECT_EQ(amountBox(dlg), u"100"_s);
}

TEST_F(PurchaseOrderLinesDlgTest, ACatalogueLineGoesUnderTheShownOrderAndIsSavedOnce)
{
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    // Without a chosen order the grid mixes the lines of several orders, so a new line would have
    // no order to belong to. It is refused and the row count stays at 4.
    dlg.OnCatalogueClick(1);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请先选择一个采购单！"_s});
    EXPECT_EQ(dlg.m_nLineRows, 4);

    chooseDay(dlg, QDate(2024, 5, 7));
    // Each move of the focus to another catalogue row adds that product. The two land below the
    // two lines of order 8, in rows 3 and 4, which makes 5 rows with the title.
    dlg.m_gridCatalogue.SetFocusCell(1, 3);
    dlg.m_gridCatalogue.SetFocusCell(2, 3);
    ASSERT_EQ(dlg.m_nLineRows, 5);
    EXPECT_EQ(dlg.LineText(3, 2), u"8"_s);
    // The name is put together from 产品名称, 规格型号 in brackets, a space and 颜色.
    EXPECT_EQ(dlg.LineText(3, 5), u"书桌(1.2米) 红"_s);
    EXPECT_EQ(dlg.LineText(3, 8), u"7"_s) << "现有数 is the 库存数";
    EXPECT_EQ(dlg.LineText(3, 12), u"001"_s);
    // 15 of the 18 characters remain, two bytes each.
    EXPECT_EQ(text::gbkLength(dlg.LineText(4, 5)), 30);
    // Column 1 holds the key 序号; it stays empty until the line is saved.
    EXPECT_TRUE(dlg.LineText(3, 1).isEmpty());

    dlg.SetLineText(3, 9, u"4"_s);
    PressButton(&dlg, u"saveButton"_s);
    // The second save must recognise the line by the key the first one wrote into the grid, or the
    // table would hold it twice.
    PressButton(&dlg, u"saveButton"_s);
    // The one text is the earlier request to choose an order, so neither save reported anything.
    EXPECT_TRUE(MessageBox::shownTexts().size() == 1);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM 采购明细 WHERE 产品名称='书桌(1.2米) 红'"_s).toInt(), 1);
    EXPECT_EQ(value(u"SELECT 采购单编码 FROM 采购明细 WHERE 产品名称='书桌(1.2米) 红'"_s).toInt(),
              8);
    EXPECT_EQ(value(u"SELECT 进货单编码 FROM 采购明细 WHERE 产品名称='书桌(1.2米) 红'"_s).toInt(),
              0);
    EXPECT_EQ(dlg.LineText(3, 1),
              value(u"SELECT 序号 FROM 采购明细 WHERE 产品名称='书桌(1.2米) 红'"_s).toString());
}

TEST_F(PurchaseOrderLinesDlgTest, DeletingASavedLineAsksAnUnsavedOneLeavesTheGridOnly)
{
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    // No line has the focus yet, so there is nothing to delete and no question is asked.
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要删除的行！"_s});

    chooseDay(dlg, QDate(2024, 5, 7));
    MessageBox::clear();
    dlg.m_gridLines.SetFocusCell(1, 5);
    // The answer has to be queued before the press, because the question is asked and answered
    // while the click is being handled.
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实要删除吗？"_s});
    EXPECT_EQ(dlg.m_nLineRows, 3);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM 采购明细"_s).toInt(), 3);

    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(dlg.m_nLineRows, 2);
    // The remaining line moves up and is numbered again from 1.
    EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 0), u"1"_s);
    EXPECT_EQ(dlg.LineText(1, 5), u"椅子"_s);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM 采购明细 WHERE 产品名称='书桌'"_s).toInt(), 0);

    MessageBox::clear();
    // The added line has no key yet. Deleting it touches no record, so it needs no question and
    // only brings the grid back from 3 rows to 2.
    dlg.OnCatalogueClick(1);
    dlg.m_gridLines.SetFocusCell(2, 5);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(dlg.m_nLineRows, 2);
}

TEST_F(PurchaseOrderLinesDlgTest, ARefusedPriceIsToldAfterTheSaveAndTheRestIsStored)
{
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    chooseDay(dlg, QDate(2024, 5, 7));
    dlg.SetLineText(2, 15, u"12a"_s);
    dlg.SetLineText(2, 11, u"加急"_s);
    // Meanwhile a receipt on another workstation marks the line.
    s->open()->execute(u"UPDATE 采购明细 SET 进货单编码=5 WHERE 产品名称='椅子'"_s);
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"单价:12a数据中有非法字符!"_s});
    // The grid returns to the stored price, so the screen does not show a value that was not
    // saved.
    EXPECT_EQ(dlg.LineText(2, 15), u"2.5"_s);
    EXPECT_EQ(value(u"SELECT 备注 FROM 采购明细 WHERE 产品名称='椅子'"_s).toString(), u"加急"_s);
    EXPECT_EQ(value(u"SELECT 单价 FROM 采购明细 WHERE 产品名称='椅子'"_s).toDouble(), 2.5);
    // The dialog read this field as 0. Writing the whole row back would erase the mark 5, so a
    // save must write only what was changed here.
    EXPECT_EQ(value(u"SELECT 进货单编码 FROM 采购明细 WHERE 产品名称='椅子'"_s).toInt(), 5);
}

TEST_F(PurchaseOrderLinesDlgTest, ExcelWritesTheShownColumnsWithCodesAsText)
{
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    chooseDay(dlg, QDate(2024, 5, 7));
    PressButton(&dlg, u"excelButton"_s);
    const QString path = ExportSeam::lastPath();
    ASSERT_TRUE(path.startsWith(m_folder.path()));
    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    const QStringList titles{u"产品名称"_s, u"单位"_s, u"需求量"_s, u"现有数"_s, u"拟购数"_s,
                             u"单价"_s,     u"金额"_s, u"供应商"_s, u"备注"_s};
    QStringList read;
    for (int c = 0; c < reader.columnCount(); ++c)
        read.append(reader.text(0, c));
    EXPECT_EQ(read, titles);
    EXPECT_EQ(reader.text(u"A2"_s), u"书桌"_s);
    // Rows and columns count from 0 here, so cell (1, 8) is the cell I2 read below.
    EXPECT_EQ(reader.cell(1, 8).type, xlsx::Reader::Cell::Type::Text);
    EXPECT_EQ(reader.text(u"I2"_s), u"0012"_s);
    EXPECT_EQ(reader.cell(1, 6).type, xlsx::Reader::Cell::Type::Number);
    EXPECT_EQ(reader.rowCount(), 3);
}

TEST_F(PurchaseOrderLinesDlgTest, ACategoryPathOverFiftyBytesIsRefused)
{
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    // The top item is 全部 and its first child 仓库一, which holds the three categories.
    QTreeWidgetItem* warehouse = dlg.findChild<QTreeWidget*>(u"tree"_s)->topLevelItem(0)->child(0);
    ASSERT_EQ(warehouse->childCount(), 3);
    dlg.OnCategorySelChanging(warehouse->child(0)); // 办公
    // Both products carry the category 仓库一办公, the warehouse and category names joined; with the
    // title row that makes 3.
    EXPECT_EQ(dlg.m_nCatalogueRows, 3);
    dlg.OnCategorySelChanging(warehouse->child(1)); // exactly 50 bytes
    EXPECT_EQ(dlg.m_nCatalogueRows, 1);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // Back to a category with products, so that an emptied catalogue could be told from one left
    // as it was.
    dlg.OnCategorySelChanging(warehouse->child(0));
    dlg.OnCategorySelChanging(warehouse->child(2)); // 52 bytes
    EXPECT_EQ(dlg.m_nCatalogueRows, 3) << "the catalogue keeps its rows";
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, u"类别“仓库一"_s + QString(23, QChar(0x957F)) +
                                               u"”的长度不能大于50,请重新编辑类别"_s);
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::None);
}

TEST_F(PurchaseOrderLinesDlgTest, BothDialogsAreOpenedByTheirClassNames)
{
    auto s = shop();
    RegisterPurchasingDialogs();
    QStringList runs;
    int product = 0;
    // Stands in for the modal loop: it notes the class and returns at once, so no dialog waits for
    // input. The locals it captures by reference must outlive the runs below.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        runs.append(QString::fromLatin1(d.metaObject()->className()));
        if (auto* history = qobject_cast<CProductTradeHistoryDlg*>(&d))
            product = history->m_nProductCode;
        return int(ui::IDCANCEL);
    });
    DialogMembers members;
    RunRegisteredDialog(u"CPurchaseOrderLinesDlg"_s, nullptr, members);
    // The history dialog receives its product code through nMode.
    members.nMode = 42;
    RunRegisteredDialog(u"CProductTradeHistoryDlg"_s, nullptr, members);
    EXPECT_EQ(runs, (QStringList{u"CPurchaseOrderLinesDlg"_s, u"CProductTradeHistoryDlg"_s}));
    EXPECT_EQ(product, 42);
}

// Saves a picture of the dialog when MERVANTA_SCREENSHOT names a file (looked at by hand).
TEST_F(PurchaseOrderLinesDlgTest, Screenshot)
{
    // Without the variable the test ends here and passes without drawing anything.
    const QString path = qEnvironmentVariable("MERVANTA_SCREENSHOT");
    if (path.isEmpty())
        return;
    auto s = shop();
    CPurchaseOrderLinesDlg dlg;
    dlg.initDialog();
    chooseDay(dlg, QDate(2024, 5, 7));
    dlg.show();
    dlg.grab().save(path + u"-orderlines.png"_s);
}

} // namespace
