/*
 * Drives the stock list dialog through its buttons and handlers against a temporary shop, and
 * compares grid cells, stored columns, message texts and exported files with worked figures. A
 * test sets rights, clock, products and category file first, because initDialog fills the list
 * from them, and then presses buttons or calls handlers. InventoryDlgBase opens the shop and holds
 * the helpers; one fixture runs it on SQLite, the other once per engine for tests that write.
 * Message boxes, modal dialogs, progress, clock and printer go through process-wide seams, so
 * answers are queued before the press that asks and handlers are dropped before the next test.
 */
#include "inventory/InventoryDlg.h"
#include "PdfText.h"
#include "PgTestServer.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "TestRows.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "inventory/InventoryDialogs.h"
#include "inventory/StockQueryDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "purchasing/PurchaseDlg.h"
#include "purchasing/PurchasingDialogs.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/Progress.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

using Columns = QMap<QString, QVariant>;

// A shop with warehouses 001 仓库一 and 002 仓库二, the clock on 20 March 2024 and the
// administrator logged in; products are added by each test.
class InventoryDlgBase
{
protected:
    // The clock is fixed here, before a test builds its dialog, because the date boxes take their
    // first values from it. The warehouse name is a parameter apart from the two warehouses of the
    // list, so a case can log in under a name such as 成品库 that the list lacks.
    void openShop(ShopOptions::Engine engine, int simpleEdition = 0,
                  const QString& warehouseName = u"仓库一"_s)
    {
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        MessageBox::clear();
        ShopOptions options;
        options.engine = engine;
        options.operatorName = u"张三"_s;
        options.simpleEdition = simpleEdition;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = warehouseName;
        m_shop = std::make_unique<ShopFixture>(options);
    }
    // Handlers set by the tests capture their locals by reference, so they must be gone before
    // another test opens a dialog or fills a list. Calling this with no shop open is harmless,
    // since resetting an empty unique_ptr does nothing; the columns test relies on calling it in
    // mid-test.
    void closeShop()
    {
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
        SetProgressHandler({});
        platform::Clock::reset();
        m_shop.reset();
    }

    // Dereferences the application's connection unchecked, so it is for use between openShop and
    // closeShop.
    db::Connection& db() { return *theApp.m_pConnection; }

    // 生成EXCEL表 of the list into the shop's folder; the workbook's path.
    QString exportToWorkbook(CInventoryDlg& dlg)
    {
        // The folder and the suppressed opening hold for this one press. Both are put back before
        // returning, since closeShop does not touch them.
        ExportSeam::setFolder(m_shop->path());
        ExportSeam::setSuppressOpen(true);
        PressButton(&dlg, u"excelButton"_s);
        ExportSeam::setSuppressOpen(false);
        ExportSeam::setFolder(QString());
        return ExportSeam::lastPath();
    }

    // A product of the list, numbered in the order the test adds them.
    qint64 addListedProduct(const QString& name, Columns columns = {})
    {
        // The map is a copy, so adding 序号 leaves the caller's columns as they were. The first
        // product gets 1, which makes it row 1 of an unfiltered list; several tests address rows
        // by that number.
        columns.insert(u"序号"_s, ++m_nSerial);
        return addProduct(db(), name, columns);
    }
    // Reads the stored value and not the cell, which lets a test tell what was saved from what is
    // shown. A NULL reads as 0.
    double figure(qint64 product, const QString& column)
    {
        return scalarOf(db(), u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(product))
            .toDouble();
    }
    // Finds the box by its object name and gives null for an unknown one. Callers use the result
    // unchecked, so renaming a widget in the dialog must be followed here.
    static QLineEdit* edit(QWidget& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QPushButton* button(QWidget& dlg, const char* name)
    {
        return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The listed texts of one column of 产品, top to bottom.
    static QStringList column(const CInventoryDlg& dlg, const QString& field)
    {
        // Row 0 holds the headers and m_nRowCount counts it, so three products give a count of 4
        // and the loop runs over 1 to 3.
        QStringList texts;
        for (int r = 1; r < dlg.m_nRowCount; ++r)
            texts.append(dlg.cellText(r, field));
        return texts;
    }
    // The first row with that name, or -1. Tests that look rows up this way give their products
    // distinct names, and must ask again after a refill.
    static int rowOf(const CInventoryDlg& dlg, const QString& name)
    {
        for (int r = 1; r < dlg.m_nRowCount; ++r) {
            if (dlg.cellText(r, u"产品名称"_s) == name)
                return r;
        }
        return -1;
    }
    // Changes the cell's text without the notification that ends an edit in the grid; a test that
    // wants it sends it itself.
    static void setCell(CInventoryDlg& dlg, int row, const QString& field, const QString& text)
    {
        dlg.m_grid.SetItemText(row, dlg.columnOf(field), text);
    }

    // Leading spaces give the depth: 柜子 with two lies under 仓库一 with one, which lies under 全部.
    // Must run before initDialog for the tree to have these nodes. A failed assertion leaves this
    // helper but not the test that called it.
    void writeCategories()
    {
        ASSERT_TRUE(text::writeLines(m_shop->file(u"产品类别.txt"_s),
                                     {u"全部"_s, u" 仓库一"_s, u"  柜子"_s, u" 仓库二"_s}));
    }

    // Dialogs are locals of the test bodies, so they are destroyed before TearDown releases the
    // shop and its database.
    std::unique_ptr<ShopFixture> m_shop;
    int m_nSerial = 0;
};

// What only reads: one engine.
class InventoryDlgTest : public ::testing::Test, public InventoryDlgBase
{
protected:
    void SetUp() override { openShop(ShopOptions::Engine::Sqlite); }
    void TearDown() override { closeShop(); }
};

// What writes: both engines.
class InventoryDlgWriteTest : public ::testing::TestWithParam<ShopOptions::Engine>,
                              public InventoryDlgBase
{
protected:
    // The server check stands before openShop so that a Postgres run without a server does not try
    // to open a shop there.
    void SetUp() override
    {
        if (GetParam() == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
        openShop(GetParam());
    }
    void TearDown() override { closeShop(); }
};

// A user needs the function's right and at least one warehouse bit. RIGHT_WAREHOUSE itself stands
// for 001, and shifted by one for 002, so either alone lists one of the two products.
TEST_F(InventoryDlgTest, RightsAndWarehouseBitsDecideWhoOpensAndWhatIsListed)
{
    addListedProduct(u"一号"_s, {{u"仓库代号"_s, u"001"_s}});
    addListedProduct(u"二号"_s, {{u"仓库代号"_s, u"002"_s}});
    const struct
    {
        int rights;
        bool opens;
        // Products expected in the list, without the header row.
        int rows;
        bool yearEnd;
        QString refusal = u"无此操作权限!"_s;
    } cases[] = {
        // The function's right without a warehouse's: the refusal names the warehouse rights.
        {RIGHT_INVENTORY, false, 0, false, u"无此操作权限(有仓库“仓库一”或“仓库二”的权限才行)!"_s},
        {RIGHT_WAREHOUSE, false, 0, false},
        {RIGHT_INVENTORY | RIGHT_WAREHOUSE, true, 1, false},
        {RIGHT_INVENTORY | (RIGHT_WAREHOUSE << 1), true, 1, false},
        // Only a warehouse beyond those loaded: nothing is listed, and nothing fails.
        {RIGHT_INVENTORY | (RIGHT_WAREHOUSE << 5), true, 0, false},
        {RIGHTS_ADMIN, true, 2, true},
    };
    for (const auto& c : cases) {
        MessageBox::clear();
        // Set before the dialog exists, because initDialog decides on opening, on the listed rows
        // and on the year-end button.
        g_nUserRights = c.rights;
        CInventoryDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(!dlg.isEnded(), c.opens) << c.rights;
        EXPECT_EQ(MessageBox::shownTexts(), c.opens ? QStringList() : QStringList{c.refusal})
            << c.rights;
        // A refused dialog has already ended in initDialog, so its rows and buttons are not looked
        // at.
        if (!c.opens)
            continue;
        EXPECT_EQ(dlg.m_nRowCount - 1, c.rows) << c.rights;
        // isHidden tells whether the button itself was hidden. isVisible would be false for it in
        // both cases, since the dialog is never shown.
        EXPECT_EQ(!button(dlg, "yearEndButton")->isHidden(), c.yearEnd) << c.rights;
        EXPECT_EQ(button(dlg, "yearEndButton")->isEnabled(), c.yearEnd) << c.rights;
    }
    RegisterInventoryDialogs();
    EXPECT_TRUE(IsDialogRegistered(u"CInventoryDlg"_s));
}

// Width 0 is how a column is hidden: it keeps its place and its cells, so the dialog and these
// checks can still find it by field name.
TEST_F(InventoryDlgTest, ColumnsFollowTheEditionFlagAndTheWarehouse)
{
    const struct
    {
        int flag;
        QString warehouse;
        int counts;  // 库存数 and 门店数
        int store;   // 仓库数
        bool hidden; // 门店基数, 颜色, 出库金额
        bool price;  // 最后进价
        bool split;  // 拆分, 组合
    } cases[] = {
        {1, u"成品库"_s, 60, 60, true, false, true},
        {0, u"材料库"_s, 0, 80, false, true, true},
        {0, u"仓库一"_s, 0, 80, false, false, true},
    };
    for (const auto& c : cases) {
        // The edition flag and the warehouse are given when a shop is opened, so each case
        // replaces the shop, the one from SetUp included.
        closeShop();
        openShop(ShopOptions::Engine::Sqlite, c.flag, c.warehouse);
        // The 成品库 case runs as an ordinary user and the other two as administrator. The split
        // button is expected for both kinds of user.
        g_nUserRights = c.split && c.warehouse != u"成品库"_s ? RIGHTS_ADMIN
                                                              : RIGHT_INVENTORY | RIGHT_WAREHOUSE;
        CInventoryDlg dlg;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        const CGridCtrl& grid = dlg.m_grid;
        // Looks the column up by field, so the width checks do not depend on where a column
        // stands; the header checks below cover the positions.
        auto width = [&](const QString& field) { return grid.GetColumnWidth(dlg.columnOf(field)); };
        EXPECT_EQ(width(u"库存数"_s), c.counts) << c.flag;
        EXPECT_EQ(width(u"门店数"_s), c.counts) << c.flag;
        EXPECT_EQ(width(u"仓库数"_s), c.store) << c.flag;
        for (const QString& f : {u"门店基数"_s, u"颜色"_s, u"出库金额"_s})
            EXPECT_EQ(width(f) == 0, c.hidden) << f.toStdString() << c.flag;
        EXPECT_EQ(width(u"最后进价"_s) > 0, c.price) << c.warehouse.toStdString();
        EXPECT_EQ(!button(dlg, "splitButton")->isHidden(), c.split);
        // Right after opening, with no row clicked yet, the button shows but cannot be pressed.
        EXPECT_FALSE(button(dlg, "splitButton")->isEnabled());
        // Positions, not names, decide the order; five columns stay in place.
        const QStringList headers = {u"序号"_s,     u"产品编码"_s, u"产品类别"_s,
                                     u"产品名称"_s, u"规格型号"_s, u"产品代号"_s};
        for (int k = 0; k < headers.size(); ++k)
            EXPECT_EQ(grid.GetItemText(0, k), headers[k]);
        EXPECT_EQ(grid.GetItemText(0, 32), u"备注"_s);
        // 产品编码 at width 0 carries the product's key in its row without showing it.
        EXPECT_EQ(grid.GetColumnWidth(0), 40);
        EXPECT_EQ(grid.GetColumnWidth(1), 0);
        EXPECT_EQ(grid.GetFixedColumnCount(), 5);
    }
}

// The three products differ in one respect per check. 红桌 and 绿桌 have 3 + 4 = 7 against a 库存数 of 8;
// their journals give 1 + 5 − 2 = 4, which equals 仓库数, and 5 + 0 − 0 = 5, which does not.
TEST_F(InventoryDlgTest, MarksTotalsFiltersAndSearch)
{
    // 门店 3, 仓库 4, 库存 8: red while the journal agrees (4), green when it does not (5).
    addListedProduct(u"红桌"_s, {{u"门店数"_s, 3.0},
                                 {u"仓库数"_s, 4.0},
                                 {u"库存数"_s, 8.0},
                                 {u"上期盘存"_s, 1.0},
                                 {u"入库数"_s, 5.0},
                                 {u"出库数"_s, 2.0},
                                 {u"成本价"_s, 1.005},
                                 {u"零售价"_s, 2.0},
                                 {u"出库金额"_s, 1.234},
                                 {u"拼音码"_s, u"hz"_s}});
    // Prices must be multiplied unrounded: 8 × 0.333 = 2.664 leads to −1.336, shown as −1.34,
    // while 0.33 would give −1.36. Likewise 8 × 1.005 is 8.04, not 8.08 or 8.00. A 门店基数 of 10 over
    // a 门店数 of 3 makes this the row belowShopBaseCheck keeps.
    addListedProduct(u"绿桌"_s, {{u"门店数"_s, 3.0},
                                 {u"仓库数"_s, 4.0},
                                 {u"库存数"_s, 8.0},
                                 {u"上期盘存"_s, 5.0},
                                 {u"成本价"_s, 1.0},
                                 {u"零售价"_s, 0.333},
                                 {u"门店基数"_s, 10.0}});
    // Negative stock, with the shop at 0: zeroStockOnlyCheck keeps this row and hideZeroShopCheck
    // drops it. Its figures agree, 0 − 2 = −2, so it carries no mark. The category is the tree
    // path joined without the root's name.
    addListedProduct(u"大柜"_s, {{u"门店数"_s, 0.0},
                                 {u"仓库数"_s, -2.0},
                                 {u"库存数"_s, -2.0},
                                 {u"上期盘存"_s, -2.0},
                                 {u"成本价"_s, 10.0},
                                 {u"零售价"_s, 10.0},
                                 {u"产品类别"_s, u"仓库一柜子"_s}});
    writeCategories();
    CInventoryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 4);
    const CGridCtrl& grid = dlg.m_grid;
    EXPECT_EQ(grid.GetCellBackColor(1, 3), QColor(255, 0, 0));
    EXPECT_EQ(grid.GetCellBackColor(2, 3), QColor(70, 160, 80));
    // An invalid colour means that no colour was set for the cell.
    EXPECT_FALSE(grid.GetCellBackColor(3, 3).isValid());
    // 成本 8.04 + 8 − 20, 数量 14, 金额 1.23 to two decimals; 市值 16 + 2.664 − 20 as summed.
    EXPECT_EQ(edit(dlg, "costEdit")->text(), u"-3.96"_s);
    EXPECT_EQ(edit(dlg, "quantityEdit")->text(), u"14"_s);
    EXPECT_EQ(edit(dlg, "amountEdit")->text(), u"1.23"_s);
    // Money, to the cent: 16 + 8 × 0.333 − 20.
    EXPECT_EQ(edit(dlg, "marketValueEdit")->text(), u"-1.34"_s);

    // The boxes, the hidden ones too, and the tree narrow the list.
    const struct
    {
        const char* box;
        QStringList names;
    } boxes[] = {
        {"zeroStockOnlyCheck", {u"大柜"_s}},
        {"hideZeroShopCheck", {u"红桌"_s, u"绿桌"_s}},
        {"belowShopBaseCheck", {u"绿桌"_s}},
    };
    for (const auto& b : boxes) {
        auto* box = dlg.findChild<QCheckBox*>(QString::fromLatin1(b.box));
        box->setChecked(true);
        // setChecked does not emit clicked, so the handler is called by hand.
        dlg.OnFilterChanged();
        EXPECT_EQ(column(dlg, u"产品名称"_s), b.names) << b.box;
        // Clearing the box does not refill the list here. The next case's OnFilterChanged, or
        // OnCategoryChosen after the last one, fills it again with this box already off.
        box->setChecked(false);
    }
    QTreeWidgetItem* root = dlg.categories()->m_hRoot;
    ASSERT_NE(root, nullptr);
    // The node 柜子 under 仓库一, matching the 产品类别 text 仓库一柜子 of 大柜.
    dlg.OnCategoryChosen(root->child(0)->child(0));
    EXPECT_EQ(column(dlg, u"产品名称"_s), QStringList{u"大柜"_s});
    dlg.OnCategoryChosen(root);
    EXPECT_EQ(dlg.m_nRowCount, 4);

    // A search looks at hidden columns too; 成本 and 市值 count stock above 0 only, 金额 stays.
    const struct
    {
        // A full-width comma asks for both words and a full-width semicolon for either. 桌，红 leaves
        // out 绿桌, which has no 红; 红；柜 finds one product by each word.
        QString text;
        QStringList names;
    } searches[] = {
        {u"hz"_s, {u"红桌"_s}},
        {u"桌，红"_s, {u"红桌"_s}},
        {u"红；柜"_s, {u"红桌"_s, u"大柜"_s}},
    };
    for (const auto& s : searches) {
        // Each search covers the whole list and not the last result: 大柜 turns up in the third
        // although the second left 红桌 alone.
        edit(dlg, "searchEdit")->setText(s.text);
        PressButton(&dlg, u"searchButton"_s);
        EXPECT_EQ(column(dlg, u"产品名称"_s), s.names) << s.text.toStdString();
    }
    EXPECT_EQ(edit(dlg, "costEdit")->text(), u"8.04"_s);
    // 8 − 2: the quantity still counts the negative row that 成本 leaves out.
    EXPECT_EQ(edit(dlg, "quantityEdit")->text(), u"6"_s);
    // Found rows carry no mark left over from the row that stood there before.
    EXPECT_FALSE(grid.GetCellBackColor(2, 3).isValid());
    EXPECT_EQ(edit(dlg, "amountEdit")->text(), u"1.23"_s);

    // Clicks prepare an AND search of the last two cells clicked.
    edit(dlg, "searchEdit")->clear();
    // The rows are those of the last search, 红桌 in 1 and 大柜 in 2. The third click pushes out the
    // first, so the box holds the second and third in the order clicked.
    dlg.OnGridClick(1, 3);
    EXPECT_EQ(edit(dlg, "searchEdit")->text(), u"红桌"_s);
    dlg.OnGridClick(2, 3);
    dlg.OnGridClick(1, 3);
    EXPECT_EQ(edit(dlg, "searchEdit")->text(), u"大柜,红桌"_s);
}

// The value rises by one per ten rows and returns to 1 after 100; a closing 0 ends the fill. Nine
// rows reach no tenth row, so 0 is the one value reported.
TEST_F(InventoryDlgTest, FillProgressMovesEveryTenthRowAndWraps)
{
    QList<int> shown;
    SetProgressHandler([&](int v) { shown.append(v); });
    for (int i = 0; i < 9; ++i)
        addListedProduct(u"件"_s);
    {
        CInventoryDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(shown, QList<int>{0});
    }
    // One transaction for the 1001 further rows, which spares a commit per insert.
    db::Transaction transaction(db());
    for (int i = 9; i < 1010; ++i)
        addListedProduct(u"件"_s);
    transaction.commit();
    // Drops what the first fill reported, so the list below holds the second fill alone.
    shown.clear();
    CInventoryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 1011);
    // Guards the indexing from the end. With 1010 rows, row 10 reports 1, row 1000 reports 100,
    // row 1010 wraps to 1, and then comes the closing 0.
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.first(), 1);
    EXPECT_EQ(shown[shown.size() - 3], 100);
    EXPECT_EQ(shown[shown.size() - 2], 1);
    EXPECT_EQ(shown.last(), 0);
}

TEST_F(InventoryDlgTest, MonthStepsAndTheLinkedDialogs)
{
    const qint64 desk =
        addListedProduct(u"书桌"_s, {{u"仓库数"_s, 7.0}, {u"门店数"_s, 1.0}, {u"单位"_s, u"张"_s}});
    CInventoryDlg dlg;
    dlg.initDialog();
    // The first range runs from the 1st of the current month to today. The month has a leading
    // zero and the first day has none, unlike the dates the step buttons write.
    EXPECT_EQ(edit(dlg, "dateFromEdit")->text(), u"2024-03-1"_s);
    EXPECT_EQ(edit(dlg, "dateToEdit")->text(), u"2024-03-20"_s);
    // The new range is the whole month before or after that of the first date. The cases cross a
    // year's end and reach the 29 days of February 2024.
    const struct
    {
        QString from;
        const char* button;
        QString newFrom, newTo;
    } steps[] = {
        {u"2024-1-5"_s, "previousMonthButton", u"2023-12-1"_s, u"2023-12-31"_s},
        {u"2024-2-10"_s, "nextMonthButton", u"2024-3-1"_s, u"2024-3-31"_s},
        {u"2024-3-1"_s, "previousMonthButton", u"2024-2-1"_s, u"2024-2-29"_s},
    };
    for (const auto& s : steps) {
        // Only the first date is set: the second box still holds the previous result, and the step
        // must not depend on it.
        edit(dlg, "dateFromEdit")->setText(s.from);
        PressButton(&dlg, QString::fromLatin1(s.button));
        EXPECT_EQ(edit(dlg, "dateFromEdit")->text(), s.newFrom);
        EXPECT_EQ(edit(dlg, "dateToEdit")->text(), s.newTo);
    }

    // 进销明细 by class name with the row's code; 出入库明细 with the row and this list.
    DialogMembers passed;
    // The members are copied because they are read after the button has returned. The name is
    // unregistered straight after the press, since the function captures a local.
    RegisterDialog(u"CProductTradeHistoryDlg"_s, [&](QWidget*, DialogMembers& m) {
        passed = m;
        return 0;
    });
    // No row is clicked beforehand; the list's single product in row 1 is the one expected.
    PressButton(&dlg, u"tradeHistoryButton"_s);
    UnregisterDialog(u"CProductTradeHistoryDlg"_s);
    EXPECT_EQ(passed.nMode, int(desk));
    QString opened;
    // Called in place of showing the dialog, so the members the list set can be read before it
    // would open. If no CStockQueryDlg comes, opened stays empty and the comparison fails.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        if (auto* query = qobject_cast<CStockQueryDlg*>(&d)) {
            opened = query->m_strProductCode + u'|' + query->m_strProductName + u'|' +
                     query->m_strUnit + u'|' + QString::number(query->m_dWarehouseQty) + u'|' +
                     QString::number(query->m_dShopQty) + u'|' +
                     QString::number(query->m_nSourceRow);
            EXPECT_EQ(query->m_pSourceGrid, &dlg.m_grid);
        }
        return int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"movementsButton"_s);
    // Code, name, unit, 仓库数 7, 门店数 1 and source row 1.
    EXPECT_EQ(opened, u"%1|书桌|张|7|1|1"_s.arg(desk));
}

TEST_F(InventoryDlgTest, PrintKeepsItsWidthFileAndExportLeavesOutIdleRows)
{
    // The name is all digits so that an export turning it into a number would show as lost zeros.
    // 仓库数 9 differs on purpose from 10 + 5 − 3 = 12, to tell the stored count from the computed
    // one.
    addListedProduct(u"00123"_s, {{u"规格型号"_s, u"大"_s},
                                  {u"单位"_s, u"张"_s},
                                  {u"最后进价"_s, 7.5},
                                  {u"仓库数"_s, 9.0},
                                  {u"上期盘存"_s, 10.0},
                                  {u"入库数"_s, 5.0},
                                  {u"出库数"_s, 3.0},
                                  {u"出库金额"_s, 11.0},
                                  {u"备注"_s, u"备注甲"_s}});
    // Stands between two exported products, so a gap left for it would show in the sheet.
    addListedProduct(u"闲置"_s, {{u"仓库数"_s, 0.0}, {u"上期盘存"_s, 0.0}});
    addListedProduct(u"末件"_s, {{u"仓库数"_s, 1.0}});
    CInventoryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 4);

    const QString pdf = m_shop->file(u"list.pdf"_s);
    print::Printer::setTestMode(true);
    print::Printer::setTestOutput(pdf);
    // Accepts whatever dialog printing opens. One that OnOK does not end is answered with cancel,
    // so the press still returns.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    const QString widthFile = m_shop->file(u"打印库存列表宽.txt"_s);
    PressButton(&dlg, u"printButton"_s);
    QStringList widths = text::readLines(widthFile);
    // One line per grid column, hidden ones included, which is why a column index also addresses
    // its line.
    ASSERT_EQ(widths.size(), dlg.m_grid.GetColumnCount());
    EXPECT_EQ(dlg.m_grid.GetWindowText(), u"库存"_s);
    EXPECT_TRUE(pdfText(pdf).contains(u"末件"_s)) << pdfText(pdf).toStdString();
    for (const QString& f : {u"产品名称"_s, u"规格型号"_s, u"单位"_s, u"仓库数"_s, u"备注"_s})
        EXPECT_EQ(LastPrintJob().Column(dlg.columnOf(f)), 1) << f.toStdString();
    // 入库数 is not among the printed columns although the row has a figure for it.
    EXPECT_EQ(LastPrintJob().Column(dlg.columnOf(u"入库数"_s)), 0);
    // A width changed in the file shows on screen at the next print.
    const int remark = dlg.columnOf(u"备注"_s);
    // Just one line changes and the full list is written back, because lines are matched to
    // columns by position.
    widths[remark] = u"123"_s;
    ASSERT_TRUE(text::writeLines(widthFile, widths));
    PressButton(&dlg, u"printButton"_s);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(remark), 123);
    // closeShop does not reset the printer, so its test mode is ended here.
    print::Printer::setTestMode(false);

    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(exportToWorkbook(dlg))) << reader.errorString().toStdString();
    ASSERT_TRUE(reader.selectSheet(0));
    const QStringList titles = {u"产品名称"_s, u"规格型号"_s, u"单位"_s,   u"最后进价"_s,
                                u"仓库数"_s,   u"上期盘存"_s, u"入库数"_s, u"出库数"_s,
                                u"出库金额"_s, u"备注"_s};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(reader.text(0, c), titles[c]);
    // Text and not a number, which would drop the leading zeros of 00123.
    EXPECT_EQ(reader.cell(1, 0).type, xlsx::Reader::Cell::Type::Text);
    EXPECT_EQ(reader.text(1, 0), u"00123"_s);
    EXPECT_EQ(reader.cell(1, 3).number, 7.5); // 最后进价, hidden on screen
    EXPECT_EQ(reader.cell(1, 4).number, 12);  // 10 + 5 − 3, not the 9 of 仓库数
    EXPECT_EQ(reader.cell(1, 8).number, 11);  // 出库金额
    EXPECT_EQ(reader.text(2, 0), u"末件"_s);  // the idle row leaves no gap
    // Two of the three listed products are exported, so the row after them is empty.
    EXPECT_EQ(reader.text(3, 0), QString());
}

// Figures that add up to 0 still hold stock: only a product with no figure at all stays out.
TEST_F(InventoryDlgTest, ExportKeepsProductsWhoseFiguresCancel)
{
    // A test on the sum would drop the first three, such as −4 + 4 = 0. 只有金额 has no count at all
    // and stays for its amount alone.
    const struct
    {
        QString name;
        QMap<QString, QVariant> figures;
        bool exported;
    } products[] = {
        {u"实木餐椅"_s, {{u"仓库数"_s, -4.0}, {u"出库数"_s, 4.0}}, true},
        {u"欧式布料287"_s, {{u"仓库数"_s, 2.0}, {u"上期盘存"_s, -2.0}}, true},
        {u"退回料"_s, {{u"入库数"_s, 3.0}, {u"出库数"_s, -3.0}}, true},
        {u"闲置"_s, {{u"仓库数"_s, 0.0}, {u"上期盘存"_s, 0.0}}, false},
        {u"只有金额"_s, {{u"出库金额"_s, 5.0}}, true},
    };
    QStringList expected;
    for (const auto& p : products) {
        addListedProduct(p.name, p.figures);
        if (p.exported)
            expected << p.name;
    }
    CInventoryDlg dlg;
    dlg.initDialog();
    // The idle product is on screen like the others; it is the export that leaves it out.
    ASSERT_EQ(dlg.m_nRowCount, int(std::size(products)) + 1);

    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(exportToWorkbook(dlg))) << reader.errorString().toStdString();
    ASSERT_TRUE(reader.selectSheet(0));
    QStringList exported;
    // Stops at the first empty name, so a gap between products would cut the list short and fail
    // the comparison.
    for (int r = 1; !reader.text(r, 0).isEmpty(); ++r)
        exported << reader.text(r, 0);
    EXPECT_EQ(exported, expected);
    // 仓库数 is computed for the sheet from 上期盘存, 入库数 and 出库数. Here it happens to equal the stored
    // −4.
    EXPECT_EQ(reader.cell(1, 4).number, -4); // 实木餐椅: 0 + 0 − 4
}

// Every figure of the stock export is a number cell holding the figure of the books, however big:
// "%f" noise such as 40288057261.370003 never reaches the sheet as text.
TEST_F(InventoryDlgTest, ExportedFiguresAreTheBooksNumbers)
{
    // 仓库数 is not given, since the export derives it from the next three: 40288057261.37 + 0.1 −
    // 0.2 for the first product. The order here is the order of the numbers in each row of values.
    const QStringList figures = {u"最后进价"_s, u"上期盘存"_s, u"入库数"_s, u"出库数"_s,
                                 u"出库金额"_s};
    const QList<QList<double>> values = {
        {2652.3, 40288057261.37, 0.1, 0.2, 123456789.01},
        {0.01, 9999999999.99, 1234.5, 0.07, 40288057261.37},
        {99999999.99, -3.3, 12345678.9, 7.0, 0.3},
    };
    QList<qint64> products;
    for (int i = 0; i < values.size(); ++i) {
        Columns columns;
        for (int f = 0; f < figures.size(); ++f)
            columns.insert(figures[f], values[i][f]);
        products << addListedProduct(u"品%1"_s.arg(i), columns);
    }
    CInventoryDlg dlg;
    dlg.initDialog();
    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(exportToWorkbook(dlg))) << reader.errorString().toStdString();
    // Sheet columns D..I: 最后进价, 仓库数 (上期盘存 + 入库数 − 出库数), 上期盘存, 入库数, 出库数,
    // 出库金额.
    for (int i = 0; i < products.size(); ++i) {
        SCOPED_TRACE(i);
        const qint64 p = products[i];
        // Taken from the database and not from values, so the sheet is compared with what the
        // books hold after storing.
        const double expected[] = {
            figure(p, u"最后进价"_s),
            figure(p, u"上期盘存"_s) + figure(p, u"入库数"_s) - figure(p, u"出库数"_s),
            figure(p, u"上期盘存"_s),
            figure(p, u"入库数"_s),
            figure(p, u"出库数"_s),
            figure(p, u"出库金额"_s),
        };
        for (int c = 0; c < int(std::size(expected)); ++c) {
            // Row 0 holds the titles, and the first three columns are name, specification and
            // unit, so the figures begin at column 3.
            const xlsx::Reader::Cell cell = reader.cell(i + 1, 3 + c);
            EXPECT_EQ(cell.type, xlsx::Reader::Cell::Type::Number) << c;
            EXPECT_DOUBLE_EQ(cell.number, expected[c]) << c;
        }
        // An exact comparison of 上期盘存 with the number first given, which also shows that storing
        // it changed nothing.
        EXPECT_EQ(reader.cell(i + 1, 5).number, values[i][1]);
    }
}

// Saving must touch the edited 备注 alone. Writing back whole rows would replace 1.23456789 with the
// cell's text and undo a count that changed since the fill.
TEST_P(InventoryDlgWriteTest, SaveWritesTheEditedCellsOnly)
{
    const qint64 desk =
        addListedProduct(u"书桌"_s, {{u"仓库数"_s, 1.23456789}, {u"备注"_s, u"旧"_s}});
    const qint64 shelf = addListedProduct(u"书柜"_s, {{u"仓库数"_s, 2.0}});
    CInventoryDlg dlg;
    dlg.initDialog();
    // The button is hidden in this list but still wired, and PressButton below works on it.
    EXPECT_TRUE(button(dlg, "saveButton")->isHidden());
    setCell(dlg, rowOf(dlg, u"书桌"_s), u"备注"_s, u"新"_s);
    // The notification the grid gives when an edit ends; setCell does not send it. 书桌 was added
    // first, so its row is 1.
    dlg.m_grid.SendNotify(1, dlg.columnOf(u"备注"_s), GRIDN_ENDEDIT);
    // A row without a code, and a slip posted elsewhere since the fill.
    dlg.m_grid.SetRowCount(dlg.m_nRowCount + 1);
    // The dialog loops by its own count, so the count has to follow the grid for the new row to be
    // seen at all.
    dlg.m_nRowCount = dlg.m_grid.GetRowCount();
    setCell(dlg, dlg.m_nRowCount - 1, u"产品名称"_s, u"无编码"_s);
    db().execute(u"UPDATE 产品 SET 仓库数=9 WHERE 产品编码=%1"_s.arg(shelf));
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList());
    EXPECT_EQ(scalarOf(db(), u"SELECT 备注 FROM 产品 WHERE 产品编码=%1"_s.arg(desk)).toString(),
              u"新"_s);
    EXPECT_DOUBLE_EQ(figure(desk, u"仓库数"_s), 1.23456789);
    EXPECT_EQ(figure(shelf, u"仓库数"_s), 9);
    // The row without a code is passed over: no message, and no third product.
    EXPECT_EQ(countOf(db(), u"产品"_s), 2);
    // One log entry for the save as a whole, not one per row.
    EXPECT_EQ(countOf(db(), u"操作记录"_s, u"操作模块='库存' AND 操作内容='保存'"_s), 1);
}

// One 柜子 consists of two 门板 and one 柜体. A split takes one from its 仓库数 and adds the parts;
// assembly does the reverse. Both write journal lines and refresh the clicked row without a new
// fill.
TEST_P(InventoryDlgWriteTest, SplitAndAssemblyMoveTheCountsAndRefreshTheRow)
{
    const qint64 cupboard = addListedProduct(
        u"柜子"_s,
        {{u"规格型号"_s, u"1.8m"_s}, {u"仓库数"_s, 5.0}, {u"门店数"_s, 1.0}, {u"库存数"_s, 6.0}});
    const qint64 door = addListedProduct(u"门板"_s, {{u"仓库数"_s, 0.0}, {u"门店数"_s, 2.0}});
    const qint64 body = addListedProduct(u"柜体"_s);
    const qint64 plain = addListedProduct(u"凳子"_s);
    for (const auto& [part, name, qty] :
         {std::tuple{door, u"门板"_s, 2}, std::tuple{body, u"柜体"_s, 1}})
        addRow(db(), u"产品拆分表"_s, {},
               {{u"大产品编码"_s, cupboard},
                {u"大产品名称"_s, u"柜子"_s},
                {u"小产品编码"_s, part},
                {u"小产品名称"_s, name},
                {u"数量"_s, qty}});
    QList<DialogMembers> editors;
    // Records what the parts editor would be given instead of opening it.
    RegisterDialog(u"CPurchaseDlg"_s, [&](QWidget*, DialogMembers& m) {
        editors.append(m);
        return 0;
    });
    CInventoryDlg dlg;
    dlg.initDialog();
    const int row = rowOf(dlg, u"柜子"_s);
    // The click chooses the product that the split and combine buttons act on.
    dlg.OnGridClick(row, 3);
    MessageBox::clear();

    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"splitButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"确实要把1个柜子(1.8m)拆成：2个门板,1个柜体吗?"_s});
    EXPECT_EQ(figure(cupboard, u"仓库数"_s), 4);
    EXPECT_EQ(figure(cupboard, u"库存数"_s), 5);
    EXPECT_EQ(figure(door, u"仓库数"_s), 2);
    // 库存数 is set to 仓库数 + 门店数 = 2 + 2 and not raised by 2: this product was added without a 库存数.
    EXPECT_EQ(figure(door, u"库存数"_s), 4);
    EXPECT_EQ(figure(body, u"仓库数"_s), 1);
    // One line takes the 柜子 out, and each of the two parts gets a line in at price 0.
    EXPECT_EQ(countOf(db(), u"出入库明细"_s, u"理由='拆分出库' AND 数量=1 AND 内部调整='是'"_s), 1);
    EXPECT_EQ(countOf(db(), u"出入库明细"_s, u"理由='拆分入库' AND 单价=0"_s), 2);
    EXPECT_EQ(dlg.cellText(row, u"仓库数"_s), u"4"_s);
    EXPECT_EQ(dlg.cellText(row, u"库存数"_s), u"5"_s);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"combineButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"确实要把:2个门板,1个柜体,组合成1个柜子(1.8m)吗?"_s});
    EXPECT_EQ(figure(cupboard, u"仓库数"_s), 5);
    EXPECT_EQ(figure(door, u"仓库数"_s), 0);
    EXPECT_EQ(countOf(db(), u"出入库明细"_s, u"理由='组合出库'"_s), 2);
    EXPECT_EQ(dlg.cellText(row, u"仓库数"_s), u"5"_s);
    EXPECT_EQ(dlg.cellText(row, u"库存数"_s), u"6"_s);

    // The refreshed cells are what was stored: a later 保存 leaves the counts alone.
    db().execute(u"UPDATE 产品 SET 仓库数=5.5 WHERE 产品编码=%1"_s.arg(cupboard));
    dlg.OnSave();
    EXPECT_EQ(figure(cupboard, u"仓库数"_s), 5.5);

    // No answers the question with the parts editor, as a product without parts does.
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDNO);
    // The first press asks and is answered No. The second is on 凳子, which has no parts, so it goes
    // to the editor without a question and needs no queued answer.
    PressButton(&dlg, u"splitButton"_s);
    dlg.OnGridClick(rowOf(dlg, u"凳子"_s), 3);
    PressButton(&dlg, u"splitButton"_s);
    ASSERT_EQ(editors.size(), 2);
    EXPECT_EQ(editors[0].strDocType, u"拆分"_s);
    // The editor gets the product's code in nMode and its name with the specification in strTitle.
    EXPECT_EQ(editors[0].nMode, int(cupboard));
    EXPECT_EQ(editors[0].strTitle, u"柜子(1.8m)"_s);
    EXPECT_EQ(editors[1].nMode, int(plain));
    EXPECT_EQ(figure(cupboard, u"仓库数"_s), 5.5);

    // A part deleted meanwhile: the message names it and nothing moves.
    dlg.OnGridClick(row, 3);
    // 产品拆分表 still names 柜体 as a part while its product is gone.
    db().execute(u"DELETE FROM 产品 WHERE 产品编码=%1"_s.arg(body));
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"splitButton"_s);
    // The question first, then the refusal.
    ASSERT_EQ(MessageBox::shownTexts().size(), 2);
    EXPECT_TRUE(MessageBox::shownTexts()[1].contains(u"柜体"_s));
    EXPECT_EQ(figure(cupboard, u"仓库数"_s), 5.5);
    // 门板 is the first part and still exists, yet it is not moved either: a split happens whole or
    // not at all.
    EXPECT_EQ(figure(door, u"仓库数"_s), 0);
    // Three lines from the split and three from the assembly; the failed split added none.
    EXPECT_EQ(countOf(db(), u"出入库明细"_s), 6);
    UnregisterDialog(u"CPurchaseDlg"_s);
}

// Statistics divide the journal at the first date. What lies before it becomes 上期盘存, and what
// falls in the range becomes 入库数, 出库数 and 出库金额. The run also saves pending edits, without writing
// back counts that changed since the fill.
TEST_P(InventoryDlgWriteTest, StatisticsStoreTheRangeAndKeepLaterPostings)
{
    const qint64 desk =
        addListedProduct(u"书桌"_s, {{u"仓库数"_s, 13.0}, {u"门店数"_s, 0.0}, {u"库存数"_s, 13.0}});
    const qint64 chair =
        addListedProduct(u"椅子"_s, {{u"仓库数"_s, 12.0}, {u"门店数"_s, 0.0}, {u"库存数"_s, 12.0}});
    // Has no movements, and its 库存数 of 6 is not 3 + 2, so the run must correct it to 5.
    const qint64 stool =
        addListedProduct(u"凳子"_s, {{u"仓库数"_s, 3.0}, {u"门店数"_s, 2.0}, {u"库存数"_s, 6.0}});
    // Before March 10 + 5 − 3 = 12; from 1 to 20 March 4 in and 2 + 1 = 3 out, worth 2 × 3.5 + 1 ×
    // 4 = 11. The movement on the 20th shows that the last day counts.
    for (qint64 p : {desk, chair}) {
        addMovement(db(), p, u"2024-1-10"_s, 10, u"入库"_s, {{u"单价"_s, 0.0}});
        addMovement(db(), p, u"2024-2-1"_s, 5, u"入库"_s, {{u"单价"_s, 0.0}});
        addMovement(db(), p, u"2024-2-2"_s, 3, u"出库"_s, {{u"单价"_s, 0.0}});
        addMovement(db(), p, u"2024-3-1"_s, 4, u"入库"_s, {{u"单价"_s, 0.0}});
        addMovement(db(), p, u"2024-3-5"_s, 2, u"出库"_s, {{u"单价"_s, 3.5}});
        addMovement(db(), p, u"2024-3-20"_s, 1, u"出库"_s, {{u"单价"_s, 4}});
    }
    CInventoryDlg dlg;
    dlg.initDialog();
    // Left unsaved, to see that the statistics run stores it.
    setCell(dlg, rowOf(dlg, u"凳子"_s), u"备注"_s, u"改过"_s);
    // A count changed after the fill (another workstation's slip) is not overwritten.
    db().execute(u"UPDATE 产品 SET 仓库数=20, 库存数=20 WHERE 产品编码=%1"_s.arg(chair));

    // Month 13 is refused before anything is written, so the log stays empty. The second box keeps
    // 20 March throughout.
    edit(dlg, "dateFromEdit")->setText(u"2024-13-01"_s);
    PressButton(&dlg, u"statisticsButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"日期1格式不对！"_s});
    EXPECT_EQ(countOf(db(), u"操作记录"_s), 0);

    MessageBox::clear();
    edit(dlg, "dateFromEdit")->setText(u"2024-3-1"_s);
    PressButton(&dlg, u"statisticsButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList());
    const int r = rowOf(dlg, u"书桌"_s);
    const QStringList cells = {u"上期盘存"_s, u"入库数"_s, u"出库数"_s, u"出库金额"_s};
    QStringList shown;
    for (const QString& f : cells)
        shown.append(dlg.cellText(r, f));
    EXPECT_EQ(shown, (QStringList{u"12"_s, u"4"_s, u"3"_s, u"11"_s}));
    for (const QString& f : cells)
        EXPECT_EQ(figure(desk, f), shown[cells.indexOf(f)].toDouble()) << f.toStdString();
    EXPECT_EQ(dlg.m_grid.GetCellBackColor(r, 3), QColor(233, 233, 233)); // 13 = 12 + 4 − 3
    const int c = rowOf(dlg, u"椅子"_s);
    // The cell takes the count stored meanwhile, not the 12 of the fill. The journal still gives
    // 12 + 4 − 3 = 13, hence the green mark.
    EXPECT_EQ(dlg.cellText(c, u"仓库数"_s), u"20"_s);
    EXPECT_EQ(dlg.m_grid.GetCellBackColor(c, 3), QColor(70, 160, 80));
    EXPECT_EQ(figure(chair, u"仓库数"_s), 20);
    const int s = rowOf(dlg, u"凳子"_s);
    EXPECT_EQ(dlg.cellText(s, u"库存数"_s), u"5.000000"_s);
    // With nothing moved in the range the cell is empty, while the opening figure shows 0.
    EXPECT_EQ(dlg.cellText(s, u"入库数"_s), QString());
    EXPECT_EQ(dlg.cellText(s, u"上期盘存"_s), u"0"_s);
    EXPECT_EQ(figure(stool, u"库存数"_s), 5);
    EXPECT_EQ(scalarOf(db(), u"SELECT 备注 FROM 产品 WHERE 产品编码=%1"_s.arg(stool)).toString(),
              u"改过"_s);
    // The run logs the save it includes, once.
    EXPECT_EQ(countOf(db(), u"操作记录"_s, u"操作模块='库存' AND 操作内容='保存'"_s), 1);

    // A later 保存 writes neither the figures nor 库存数 again.
    db().execute(u"UPDATE 产品 SET 入库数=99, 库存数=7 WHERE 产品编码=%1"_s.arg(stool));
    setCell(dlg, s, u"备注"_s, u"再改"_s);
    dlg.OnSave();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList());
    EXPECT_EQ(figure(stool, u"入库数"_s), 99);
    EXPECT_EQ(figure(stool, u"库存数"_s), 7);
    EXPECT_EQ(scalarOf(db(), u"SELECT 备注 FROM 产品 WHERE 产品编码=%1"_s.arg(stool)).toString(),
              u"再改"_s);
}

TEST_P(InventoryDlgWriteTest, YearEndAsksThenSetsTheOpeningCellsForTheNextSave)
{
    // Replaces the date set by openShop. In January 2024 the carry covers what lies before 1
    // January 2024, which takes in the movements below.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    const qint64 desk = addListedProduct(u"书桌"_s, {{u"仓库数"_s, 12.0}, {u"成本价"_s, 5.0}});
    // 仓库数 is 0 though the journal holds 2.5, so the filter further down can hide a product that
    // has something to carry.
    const qint64 idle = addListedProduct(u"闲置"_s, {{u"仓库数"_s, 0.0}});
    addMovement(db(), desk, u"2023-2-1"_s, 10, u"入库"_s, {{u"单价"_s, 0.0}});
    addMovement(db(), desk, u"2023-3-1"_s, 5, u"入库"_s, {{u"单价"_s, 0.0}});
    addMovement(db(), desk, u"2023-4-1"_s, 3, u"出库"_s, {{u"单价"_s, 0.0}});
    addMovement(db(), idle, u"2023-4-1"_s, 2.5, u"入库"_s, {{u"单价"_s, 0.0}});
    writeCategories();
    CInventoryDlg dlg;
    dlg.initDialog();

    QTreeWidgetItem* root = dlg.categories()->m_hRoot;
    ASSERT_NE(root, nullptr);
    // One branch of the tree is chosen, so the run is refused before it asks anything.
    dlg.OnCategoryChosen(root->child(0));
    PressButton(&dlg, u"yearEndButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"必须选择全部产品才能盘点！"_s});
    dlg.OnCategoryChosen(root);
    // Unlisted products are carried forward too.
    dlg.findChild<QCheckBox*>(u"hideZeroWarehouseCheck"_s)->click();
    // The header and 书桌. click fires the box's handler, so the list is filtered without a direct
    // call.
    ASSERT_EQ(dlg.m_nRowCount, 2);

    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"yearEndButton"_s);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shownTexts()[0].startsWith(u"　　　　　　请做好备份再盘点！！！"_s));
    // Answering No leaves the four movements as they were.
    EXPECT_EQ(countOf(db(), u"出入库明细"_s), 4);

    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"yearEndButton"_s);
    // Each product's old movements are replaced by one line with their balance: 10 + 5 − 3 = 12
    // for 书桌 and 2.5 for 闲置, which is not listed.
    EXPECT_EQ(countOf(db(), u"出入库明细"_s), 2);
    EXPECT_EQ(countOf(db(), u"出入库明细"_s,
                      u"产品编码=%1 AND 数量=12 AND 理由='上年度盘点'"_s.arg(desk)),
              1);
    EXPECT_EQ(countOf(db(), u"出入库明细"_s, u"产品编码=%1 AND 数量=2.5"_s.arg(idle)), 1);
    EXPECT_EQ(dlg.cellText(1, u"上期盘存"_s), u"12"_s);
    EXPECT_EQ(figure(desk, u"上期盘存"_s), 0); // 产品 is left to the save
    EXPECT_TRUE(button(dlg, "saveButton")->isEnabled());
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(figure(desk, u"上期盘存"_s), 12);
}

// On 31 December the run carries what lies before 1 January of that year: with nothing there it
// says so, and why, instead of ending without a word.
TEST_P(InventoryDlgWriteTest, YearEndThatCarriesNothingSaysWhy)
{
    // The year is still 2024 on its last day, so the limit is 1 January 2024 and the movement of
    // May lies after it.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 12, 31), QTime(18, 0)));
    const qint64 desk = addListedProduct(u"书桌"_s, {{u"仓库数"_s, 3.0}});
    addMovement(db(), desk, u"2024-5-1"_s, 3, u"入库"_s, {{u"单价"_s, 0.0}});
    writeCategories();
    CInventoryDlg dlg;
    dlg.initDialog();
    dlg.OnCategoryChosen(dlg.categories()->m_hRoot);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"yearEndButton"_s);
    // The question, answered Yes, and then the explanation.
    ASSERT_EQ(MessageBox::shownTexts().size(), 2);
    EXPECT_EQ(
        MessageBox::shownTexts()[1],
        u"没有2024年1月1日以前的出入库记录，没有结转任何库存。上年度盘点结转的是今年1月1日以前的记录，2024年的记录要到2025年1月1日以后才能盘点。"_s);
    // The May movement is neither removed nor replaced by a carried line.
    EXPECT_EQ(countOf(db(), u"出入库明细"_s), 1);
}

// The real editor's side of what the split test records: nMode 12 must arrive as the product code
// in text, and strTitle as the product name.
TEST_F(InventoryDlgTest, ThePartsEditorOpensOnTheCompositeByClassName)
{
    RegisterPurchasingDialogs();
    QString opened;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        if (auto* editor = qobject_cast<CPurchaseDlg*>(&d))
            opened = editor->m_strDocType + u'|' + editor->m_strProductCode + u'|' +
                     editor->m_strProductName;
        return int(ui::IDCANCEL);
    });
    DialogMembers members;
    members.strDocType = u"拆分"_s;
    members.nMode = 12;
    members.strTitle = u"柜子(1.8m)"_s;
    RunRegisteredDialog(u"CPurchaseDlg"_s, nullptr, members);
    EXPECT_EQ(opened, u"拆分|12|柜子(1.8m)"_s);
    UnregisterDialog(u"CPurchaseDlg"_s);
}

// Runs the writing tests once per engine from shopEngines, with the engine's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, InventoryDlgWriteTest, shopEngines(), ShopEngineName());

// The DISABLED_ prefix keeps this out of normal runs; it has to be asked for. It saves a picture
// of the filled list to look at and asserts nothing.
TEST_F(InventoryDlgTest, DISABLED_Screenshot)
{
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    text::writeLines(m_shop->file(u"产品类别.txt"_s),
                     {u"全部"_s, u" 仓库一"_s, u"  桌子"_s, u"  柜子"_s, u" 仓库二"_s});
    const char16_t* names[] = {u"书桌", u"餐桌", u"衣柜", u"书柜", u"电视柜", u"茶几"};
    int i = 0;
    for (const char16_t* name : names) {
        ++i;
        // The remainders vary the marks. 库存数 equals 仓库数 + 门店数 where i % 3 is 1, and the journal
        // equals 仓库数 where i is even. So 2 differs in the total alone, 1 in the journal alone, and
        // 4 in neither.
        addListedProduct(QString::fromUtf16(name), {{u"规格型号"_s, u"1.%1m"_s.arg(i)},
                                                    {u"单位"_s, u"张"_s},
                                                    {u"仓库数"_s, 2.0 * i},
                                                    {u"门店数"_s, 1.0},
                                                    {u"库存数"_s, 2.0 * i + (i % 3)},
                                                    {u"上期盘存"_s, 2.0 * i - (i % 2)},
                                                    {u"入库数"_s, 3.0},
                                                    {u"出库数"_s, 3.0},
                                                    {u"成本价"_s, 100.0 * i},
                                                    {u"零售价"_s, 150.0 * i},
                                                    {u"供应商"_s, u"木材厂"_s},
                                                    {u"备注"_s, u"样品"_s}});
    }
    CInventoryDlg dlg;
    dlg.initDialog();
    dlg.resize(1100, 600);
    dlg.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    dlg.grab().save(out + u"inventory.png"_s);
}

} // namespace
