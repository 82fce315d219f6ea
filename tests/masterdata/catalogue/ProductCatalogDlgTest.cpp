/*
 * Drives the product catalogue dialog against a test database and a temporary folder, checking the
 * grid, the stored products and the text files it writes. A typical test adds products, builds the
 * dialog, calls initDialog and then acts through buttons, tree items or grid handlers. Rights, the
 * edition flag and the category file are read while the dialog initialises, so they are set before
 * initDialog. Message box answers and the modal handler are likewise installed before the button
 * press that uses them. Checks compare the dialog's cells with values read back from the database,
 * because many actions must change both.
 */
#include "masterdata/ProductCatalogDlg.h"
#include "CatalogFixture.h"
#include "PictureBytes.h"
#include "PressButton.h"
#include "StationShop.h"
#include "masterdata/MasterdataDialogs.h"
#include "masterdata/ProductDetailDlg.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/MainFrame.h"
#include "ui/MervantaView.h"
#include "ui/Progress.h"
#include "ui/print/ExportGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class CatalogDialogTest : public CatalogFixture
{
protected:
    // The base SetUp runs first because the category file goes into its folder. Leading spaces
    // give the depth in the tree: none for the root, one for a warehouse, two for a category below
    // it. Several tests compare these lines literally, spaces included.
    void SetUp() override
    {
        CatalogFixture::SetUp();
        ASSERT_TRUE(text::writeLines(m_folder.file(u"产品类别.txt"_s),
                                     {u"全部"_s, u" 一号仓"_s, u"  沙发"_s, u"  成品沙发"_s,
                                      u" 二号仓"_s, u"  椅子"_s, u" 三号仓"_s, u" 其它"_s}));
    }
    // Row 0 is the title row and m_nRowCount includes it, so products start at row 1. The result
    // is a set: it shows neither the order of the rows nor a name listed twice.
    QSet<QString> listedNames(CProductCatalogDlg& dlg)
    {
        QSet<QString> names;
        for (int r = 1; r < dlg.m_nRowCount; ++r)
            names.insert(dlg.CellText(r, 3));
        return names;
    }
    // Walks the tree breadth first from the root, so initDialog must have filled it. A path joins
    // the names below the root without a separator: 沙发 under 一号仓 is 一号仓沙发. Returns nullptr if no
    // item has the path, which is what an operator's reduced tree gives for another warehouse.
    QTreeWidgetItem* item(CProductCatalogDlg& dlg, const QString& path)
    {
        QList<QTreeWidgetItem*> todo = {dlg.m_categories->m_hRoot};
        while (!todo.isEmpty()) {
            QTreeWidgetItem* it = todo.takeFirst();
            if (dlg.GetCategoryPath(it) == path)
                return it;
            for (int i = 0; i < it->childCount(); ++i)
                todo.append(it->child(i));
        }
        return nullptr;
    }
    // Moves the grid's focus and then calls the dialog's own handler, so that grid and dialog
    // agree on the current row before a button acts on it.
    void focusRow(CProductCatalogDlg& dlg, int row)
    {
        dlg.m_grid.SetFocusCell(row, 3);
        dlg.OnGridFocusChanged(row, 3);
    }
    // Gives nullptr when the id belongs to no push button, and callers dereference the result
    // directly. The tests use 1 for the button that is enabled while changes are unsaved and 1022
    // for the one that adds a product.
    QPushButton* button(CProductCatalogDlg& dlg, int id)
    {
        return qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
    }
};

TEST_F(CatalogDialogTest, OperatorsSeeTheirWarehousesProducts)
{
    addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"二号仓椅子"_s, u"乙"_s, u"002"_s, 2);
    addListedProduct(u"三号仓"_s, u"丙"_s, u"003"_s, 3);
    struct Case
    {
        int rights;
        int simple;
        QSet<QString> expected;
    };
    // The warehouse right is shifted by the warehouse's place in the list: no shift for 一号仓, 2 for
    // 三号仓. This value therefore lists 甲 and 丙 and leaves out 乙 of 二号仓.
    const int rights02 = RIGHT_WAREHOUSE | (RIGHT_WAREHOUSE << 2);
    // The third case has the same rights as the first, but the edition flag lifts the filter and 乙
    // appears too. The shift by 6 matches none of the three warehouses: the dialog still opens,
    // with an empty list.
    const QList<Case> cases = {{rights02, 0, {u"甲"_s, u"丙"_s}},
                               {RIGHTS_ADMIN, 0, {u"甲"_s, u"乙"_s, u"丙"_s}},
                               {rights02, 1, {u"甲"_s, u"乙"_s, u"丙"_s}},
                               {RIGHT_WAREHOUSE << 6, 0, {}}};
    for (const Case& c : cases) {
        g_nUserRights = c.rights;
        theApp.m_bSimpleEdition = c.simple;
        CProductCatalogDlg dlg;
        dlg.initDialog();
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(listedNames(dlg), c.expected) << c.rights << " " << c.simple;
    }
    RegisterMasterdataDialogs();
    EXPECT_TRUE(IsDialogRegistered(u"CProductCatalogDlg"_s));
}

// A user with just the sales right is turned away during initDialog: the dialog is already ended
// when it returns, and one message names the three warehouses.
TEST_F(CatalogDialogTest, OperatorWithoutWarehouseIsRefused)
{
    g_nUserRights = RIGHT_SALES;
    CProductCatalogDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"无此操作权限(有仓库“一号仓”或“二号仓”或“三号仓”的权限才行)!"_s});
}

TEST_F(CatalogDialogTest, ColumnsAndOperatorTree)
{
    g_nUserRights = RIGHT_WAREHOUSE;
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // These numbers are positions in the grid, not the field numbers that CellText takes. 仓库数 is
    // field 17 but stands at grid column 7, and 序号 is field 28 at grid column 27; ColumnOf
    // converts from field to grid column.
    const QList<QPair<int, QString>> visible = {{2, u"产品类别"_s}, {3, u"产品名称"_s},
                                                {4, u"规格型号"_s}, {7, u"仓库数"_s},
                                                {8, u"供应商"_s},   {27, u"序号"_s}};
    for (const auto& [k, caption] : visible) {
        EXPECT_EQ(dlg.m_grid.GetItemText(0, k), caption);
        EXPECT_GT(dlg.m_grid.GetColumnWidth(k), 0) << k;
    }
    // Width 0 is how a column is hidden; its cells still exist.
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(3), 150);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(7), 50);
    // The unshifted right covers 一号仓 alone, so the other three top entries of the category file
    // are missing below the root.
    EXPECT_EQ(dlg.m_categories->m_hRoot->childCount(), 1);
    EXPECT_EQ(dlg.m_categories->m_hRoot->child(0)->text(0), u"一号仓"_s);
}

TEST_F(CatalogDialogTest, CategoryFilterAndExactCategory)
{
    addListedProduct(u"一号仓"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"一号仓沙发"_s, u"乙"_s, u"001"_s, 2);
    addListedProduct(u"二号仓椅子"_s, u"丙"_s, u"002"_s, 3);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    dlg.m_tree->setCurrentItem(item(dlg, u"一号仓"_s));
    // Choosing a category takes in those below it: 一号仓 lists 甲 from itself and 乙 from 一号仓沙发, but
    // not 丙.
    EXPECT_EQ(listedNames(dlg), (QSet<QString>{u"甲"_s, u"乙"_s}));
    // Ticking the box refills the list at once for the category already selected; 乙 drops out
    // because its path is longer than 一号仓.
    PressButton(&dlg, u"exactCheck"_s);
    EXPECT_TRUE(dlg.findChild<QCheckBox*>(u"exactCheck"_s)->isChecked());
    EXPECT_EQ(listedNames(dlg), (QSet<QString>{u"甲"_s}));
    // The box is still ticked here, yet the root lists the three products: exact matching does not
    // apply to it.
    dlg.m_tree->setCurrentItem(dlg.m_categories->m_hRoot);
    EXPECT_EQ(listedNames(dlg).size(), 3);
}

// The frame shows the first listed product's picture, then that of the product clicked, and the
// logo for a product without one.
TEST_F(CatalogDialogTest, PictureFollowsTheChosenProduct)
{
    addProduct(connection(), {{u"产品类别"_s, u"一号仓沙发"_s},
                              {u"产品名称"_s, u"甲"_s},
                              {u"仓库代号"_s, u"001"_s},
                              {u"序号"_s, 1},
                              {u"图片"_s, PictureBytes()}});
    addListedProduct(u"一号仓沙发"_s, u"乙"_s, u"001"_s, 2);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // Two products and the title row. No row has been clicked yet, so the picture checked next was
    // loaded by initDialog itself.
    ASSERT_EQ(dlg.m_nRowCount, 3);
    EXPECT_TRUE(dlg.m_picture.IsLoaded());
    focusRow(dlg, 2);
    EXPECT_FALSE(dlg.m_picture.IsLoaded());
    focusRow(dlg, 1);
    EXPECT_TRUE(dlg.m_picture.IsLoaded());
}

TEST_F(CatalogDialogTest, AddBelowTheCurrentRowAndSaveTwice)
{
    for (int i = 1; i <= 5; ++i)
        addListedProduct(u"一号仓沙发"_s, u"品%1"_s.arg(i), u"001"_s, i);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    dlg.m_tree->setCurrentItem(item(dlg, u"一号仓沙发"_s));
    focusRow(dlg, 3);
    // The handler stands in for the modal loop of the form that the add button opens, so it must
    // be installed before the press. It fills the form, confirms it and hands the form's end
    // result back to the catalogue.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto& form = static_cast<CProductDetailDlg&>(d);
        form.findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"新沙发"_s);
        form.findChild<QLineEdit*>(u"shopQtyEdit"_s)->setText(u"5"_s);
        form.findChild<QLineEdit*>(u"warehouseQtyEdit"_s)->setText(u"2.5"_s);
        PressButton(&form, u"okButton"_s);
        return form.endResult();
    });
    PressButton(&dlg, u"addButton"_s);
    // Title row, five old products and the new one. Row 3 was current, so the new product takes
    // row 4 with 序号 4, and 品4 and 品5 move on to 5 and 6.
    ASSERT_EQ(dlg.m_nRowCount, 7);
    EXPECT_EQ(dlg.CellText(4, 3), u"新沙发"_s);
    EXPECT_EQ(dlg.CellText(4, 28), u"4"_s);
    // The total stock is derived from the two typed figures: 5 in the shop plus 2.5 in the
    // warehouse.
    EXPECT_EQ(dlg.CellText(4, 15), u"7.5"_s);
    EXPECT_EQ(dlg.CellText(5, 3), u"品4"_s);
    EXPECT_EQ(dlg.CellText(5, 28), u"5"_s);
    EXPECT_EQ(dlg.CellText(6, 28), u"6"_s);
    // The new row already has its product code and is in the database before the list is saved.
    const QString code = dlg.CellText(4, 1);
    EXPECT_EQ(stored(code, u"库存数"_s).toDouble(), 7.5);
    EXPECT_EQ(stored(code, u"产品类别"_s).toString(), u"一号仓沙发"_s);

    // The first save stores the shifted numbers, such as 6 for the last row. The second must not
    // insert the new product again, so the count stays at 6.
    dlg.OnOK();
    EXPECT_EQ(stored(dlg.CellText(6, 1), u"序号"_s).toInt(), 6);
    dlg.OnOK();
    EXPECT_EQ(productCount(), 6);
}

TEST_F(CatalogDialogTest, GridEditOfStockKeepsTheRule)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1, 1, 2);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    dlg.SetCellText(1, 17, u"4"_s);
    // SetCellText changes just the text; the end of the edit is reported by hand, with the grid
    // column rather than the field number. Shop stock 1 plus the typed 4 gives the total of 5
    // expected after saving.
    dlg.OnGridEndEdit(1, dlg.ColumnOf(17));
    EXPECT_TRUE(button(dlg, 1)->isEnabled());
    dlg.OnOK();
    EXPECT_EQ(stored(code, u"库存数"_s).toDouble(), 5.0);
    EXPECT_EQ(dlg.CellText(1, 15), u"5"_s);
    EXPECT_FALSE(button(dlg, 1)->isEnabled());
}

TEST_F(CatalogDialogTest, AdministratorsRenameFollowsProductsAndFile)
{
    const QString a = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    const QString b = addListedProduct(u"一号仓成品沙发"_s, u"乙"_s, u"001"_s, 2);
    // The order of the two passes matters. The operator's rename must leave everything as it was,
    // so the administrator's pass still finds 一号仓沙发; the other way round that item would be gone.
    for (int rights : {RIGHT_WAREHOUSE, RIGHTS_ADMIN}) {
        g_nUserRights = rights;
        CProductCatalogDlg dlg;
        dlg.initDialog();
        QTreeWidgetItem* sofa = item(dlg, u"一号仓沙发"_s);
        dlg.m_tree->setCurrentItem(sofa);
        // The begin notice comes before the text changes because the old path can be read from the
        // item just until then; the end notice then has both names to work with.
        dlg.m_categories->OnTreeEditNotify(TREEN_BEGINEDIT);
        sofa->setText(0, u"软沙发"_s);
        dlg.m_categories->OnTreeEditNotify(TREEN_ENDEDIT);
        const bool admin = rights == RIGHTS_ADMIN;
        EXPECT_EQ(dlg.CellText(1, 2), admin ? u"一号仓软沙发"_s : u"一号仓沙发"_s);
        EXPECT_EQ(stored(a, u"产品类别"_s).toString(), admin ? u"一号仓软沙发"_s : u"一号仓沙发"_s);
        // 一号仓成品沙发 also ends in 沙发 but is a different path, so the rename must not touch it.
        EXPECT_EQ(stored(b, u"产品类别"_s).toString(), u"一号仓成品沙发"_s);
        EXPECT_EQ(text::readLines(m_folder.file(u"产品类别.txt"_s)).value(2),
                  admin ? u"  软沙发"_s : u"  沙发"_s);
    }
}

TEST_F(CatalogDialogTest, OperatorCopyRewriteKeepsOtherCategories)
{
    // The administrator's tree holds only warehouse subtrees; 其它 stays in the master file.
    CProductCatalogDlg dlg;
    dlg.initDialog();
    QTreeWidgetItem* chairs = item(dlg, u"二号仓椅子"_s);
    dlg.m_tree->setCurrentItem(chairs);
    dlg.m_categories->OnTreeEditNotify(TREEN_BEGINEDIT);
    chairs->setText(0, u"凳子"_s);
    dlg.m_categories->OnTreeEditNotify(TREEN_ENDEDIT);
    // The whole file is compared: the sixth line alone differs from what SetUp wrote, and order
    // and indentation are kept.
    EXPECT_EQ(text::readLines(m_folder.file(u"产品类别.txt"_s)),
              (QStringList{u"全部"_s, u" 一号仓"_s, u"  沙发"_s, u"  成品沙发"_s, u" 二号仓"_s,
                           u"  凳子"_s, u" 三号仓"_s, u" 其它"_s}));
}

TEST_F(CatalogDialogTest, MoveUpSwapsAndSavesAtOnce)
{
    QStringList codes;
    for (int i = 1; i <= 5; ++i)
        codes.append(addListedProduct(u"一号仓沙发"_s, u"品%1"_s.arg(i), u"001"_s, i));
    CProductCatalogDlg dlg;
    dlg.initDialog();
    focusRow(dlg, 4);
    // The query box doubles as the target row for a move. Empty means one row up, so 品4 goes from
    // row 4 to row 3.
    dlg.findChild<QLineEdit*>(u"queryEdit"_s)->clear();
    PressButton(&dlg, u"upButton"_s);
    EXPECT_EQ(dlg.CellText(3, 3), u"品4"_s);
    EXPECT_EQ(dlg.CellText(3, 28), u"3"_s);
    // The codes list counts from 0, so codes[3] is 品4 and codes[2] is 品3. Both new numbers are in
    // the database without OnOK having been called.
    EXPECT_EQ(stored(codes[3], u"序号"_s).toInt(), 3);
    EXPECT_EQ(stored(codes[2], u"序号"_s).toInt(), 4);
    // The current row follows the moved product, so the next press acts on 品4 again.
    EXPECT_EQ(dlg.m_nCurRow, 3);

    // A target of 0 never reaches the title row.
    dlg.findChild<QLineEdit*>(u"queryEdit"_s)->setText(u"0"_s);
    // A move to a typed target asks for confirmation, and the answer must be waiting before the
    // press. The target 0 ends at row 1, and 品4 gets 序号 1.
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"upButton"_s);
    EXPECT_EQ(dlg.CellText(1, 3), u"品4"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(0, 3), u"产品名称"_s);
    EXPECT_EQ(stored(codes[3], u"序号"_s).toInt(), 1);
    EXPECT_EQ(productCount(), 5);
}

// The fill shows its progress in the status bar: positions of every tenth row, then the bar hidden.
TEST_F(CatalogDialogTest, FillReportsProgressAndHidesTheBar)
{
    for (int i = 1; i <= 25; ++i)
        addListedProduct(u"一号仓沙发"_s, u"沙发%1"_s.arg(i), u"001"_s, i);
    QList<int> shown;
    SetProgressHandler([&shown](int nPos) { shown.append(nPos); });
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // The handler holds a reference to the local list, so it is taken out again before the list
    // goes out of scope.
    SetProgressHandler({});
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.first(), FillProgressValue(10));
    EXPECT_EQ(shown.last(), 0);
    // With 25 products the tenth and twentieth rows report, followed by the 0 that hides the bar.
    // Everything between the first and last value must be the position for 20, however often it is
    // repeated.
    for (int i = 1; i + 1 < shown.size(); ++i)
        EXPECT_EQ(shown[i], FillProgressValue(20)) << i;
    EXPECT_EQ(dlg.m_nRowCount, 26);
}

// The dispatcher places a dialog over the main view before its run; the catalogue still lays
// its controls out from the template and stretches them to the view.
TEST_F(CatalogDialogTest, OpensOverTheMainViewWithTheControlsStretched)
{
    const QRect view(100, 80, 1200, 700);
    SetMainViewPlacement([view] { return view; });
    CProductCatalogDlg dlg;
    // Sizes are taken before the dialog is placed over the view, since they are the base for the
    // expected shift.
    const QSize templateSize = dlg.size();
    const QRect grid = dlg.m_grid.geometry();
    const QRect back = button(dlg, 2)->geometry();
    PlaceOverMainView(&dlg);
    dlg.initDialog();
    dlg.show();
    // Pending resize events must be delivered before the geometry is read.
    QApplication::processEvents();
    SetMainViewPlacement({});
    // The view's surplus over the template. The grid keeps its left edge and grows by dx, while
    // button 2 keeps its size and moves by dx and dy.
    const int dx = view.width() - templateSize.width();
    const int dy = view.height() - templateSize.height();
    EXPECT_EQ(dlg.geometry(), view);
    EXPECT_EQ(dlg.m_grid.geometry().left(), grid.left());
    EXPECT_EQ(dlg.m_grid.geometry().width(), grid.width() + dx);
    EXPECT_EQ(button(dlg, 2)->geometry(), back.translated(dx, dy));
    EXPECT_LT(dlg.m_grid.geometry().bottom(), button(dlg, 2)->geometry().top());
}

TEST_F(CatalogDialogTest, SearchKeepsMatchingRows)
{
    addListedProduct(u"一号仓沙发"_s, u"红沙发"_s, u"001"_s, 1);
    addListedProduct(u"一号仓沙发"_s, u"蓝沙发"_s, u"001"_s, 2);
    addListedProduct(u"二号仓椅子"_s, u"红椅"_s, u"002"_s, 3);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    auto* query = dlg.findChild<QLineEdit*>(u"queryEdit"_s);
    // A comma, full-width or ASCII, requires both terms; a semicolon accepts either. The first
    // case keeps just 红沙发, and the second brings back rows the first had dropped, so a search
    // starts from the full list. The empty term after the trailing comma excludes nothing.
    const QList<QPair<QString, QSet<QString>>> cases = {
        {u"沙发，红"_s, {u"红沙发"_s}},
        {u"沙发;红"_s, {u"红沙发"_s, u"蓝沙发"_s, u"红椅"_s}},
        {u"红,"_s, {u"红沙发"_s, u"红椅"_s}},
    };
    for (const auto& [text, names] : cases) {
        query->setText(text);
        PressButton(&dlg, u"queryButton"_s);
        EXPECT_EQ(listedNames(dlg), names) << text.toStdString();
        // The rows kept are numbered from 1 and aligned as a full list is.
        ASSERT_EQ(dlg.m_grid.GetRowCount(), dlg.m_nRowCount);
        for (int r = 1; r < dlg.m_nRowCount; ++r) {
            EXPECT_EQ(dlg.m_grid.GetItemText(r, 0), QString::number(r));
            EXPECT_EQ(dlg.m_grid.GetRowHeight(r), 18);
            EXPECT_EQ(dlg.m_grid.GetItemFormat(r, dlg.ColumnOf(3)) & CGridCtrl::DT_CENTER, 0u);
            EXPECT_NE(dlg.m_grid.GetItemFormat(r, dlg.ColumnOf(28)) & CGridCtrl::DT_CENTER, 0u);
        }
    }
    // A search result belongs to no chosen category, so adding is disabled until one is picked in
    // the tree.
    EXPECT_FALSE(button(dlg, 1022)->isEnabled());
}

TEST_F(CatalogDialogTest, PrintCreatesTheWidthsFileAndExcelExportsVisibleColumns)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"沙发"_s, u"001"_s, 1);
    // The leading zeros are there for the export check: a cell written as a number would come back
    // as 123.
    connection().execute(u"UPDATE 产品 SET 规格型号='00123' WHERE 产品编码="_s + code);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    PressButton(&dlg, u"printButton"_s);
    const QStringList widths = text::readLines(m_folder.file(u"打印产品名称列表宽.txt"_s));
    // One line per grid column, hidden ones included, so the line index is the column number.
    ASSERT_EQ(widths.size(), 33);
    EXPECT_EQ(widths[0], u"40"_s);
    EXPECT_EQ(widths[3], u"150"_s);
    EXPECT_EQ(widths[1], u"0"_s);

    // Opening the finished workbook is suppressed and the folder set before the press, so the
    // export stays inside the test's folder.
    ExportSeam::setSuppressOpen(true);
    ExportSeam::setFolder(m_folder.path());
    PressButton(&dlg, u"excelButton"_s);
    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(ExportSeam::lastPath()));
    // The row number column and the hidden column 1 are skipped, which puts 产品类别 in A, 产品名称 in B
    // and 规格型号 in C.
    EXPECT_EQ(reader.text(u"A1"_s), u"产品类别"_s);
    EXPECT_EQ(reader.text(u"B1"_s), u"产品名称"_s);
    EXPECT_EQ(reader.text(u"C2"_s), u"00123"_s);
}

TEST_F(CatalogDialogTest, AddToPlanFromTheList)
{
    addListedProduct(u"一号仓成品沙发"_s, u"沙发"_s, u"001"_s, 1, 0, 0, u"3+1"_s);
    addListedProduct(u"一号仓沙发"_s, u"椅"_s, u"001"_s, 2);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"planButton"_s)->isHidden());
    // Row 2 is 椅 in 一号仓沙发, which is no 成品 category, so this press is refused. Row 1 is then added
    // twice.
    focusRow(dlg, 2);
    PressButton(&dlg, u"planButton"_s);
    focusRow(dlg, 1);
    PressButton(&dlg, u"planButton"_s);
    PressButton(&dlg, u"planButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"只有成品类别的才能加入计划！"_s, u"沙发(3+1)已成功加入生产计划表！"_s,
                           u"沙发(3+1)已成功加入生产计划表！"_s}));
    db::Recordset plan(connection(), u"SELECT * FROM 生产计划月表"_s);
    // The second press reports success as well but must not create a second plan row for the same
    // product.
    EXPECT_EQ(plan.recordCount(), 1);
}

TEST_F(CatalogDialogTest, ClearDeletesTheSelectedCategoryOnly)
{
    addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"二号仓椅子"_s, u"乙"_s, u"002"_s, 2);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    dlg.m_tree->setCurrentItem(item(dlg, u"一号仓"_s));
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"clearButton"_s);
    // 甲 sits in 一号仓沙发, below the selected 一号仓, and is deleted with it. 乙 remains in the database
    // but not in the list, which still shows the cleared category and so holds the title row
    // alone.
    EXPECT_EQ(productCount(), 1);
    EXPECT_EQ(dlg.m_nRowCount, 1);
}

TEST_F(CatalogDialogTest, ReturnWritesTheColumnWidths)
{
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // The widths are written on leaving without a save, one line per column, even when no product
    // is listed.
    PressButton(&dlg, u"cancelButton"_s);
    const QStringList widths = text::readLines(m_folder.file(u"产品列表宽.txt"_s));
    EXPECT_EQ(widths.size(), 33);
    EXPECT_TRUE(dlg.isEnded());
}

TEST_F(CatalogDialogTest, MissingCategoryFileGivesTheRootAll)
{
    // Without the file the dialog must still build a root, because selection and filtering start
    // from it.
    QFile::remove(m_folder.file(u"产品类别.txt"_s));
    CProductCatalogDlg dlg;
    dlg.initDialog();
    ASSERT_NE(dlg.m_categories->m_hRoot, nullptr);
    EXPECT_EQ(dlg.m_categories->m_hRoot->text(0), u"全部"_s);
}

} // namespace

namespace {

// Pictures of the catalogue and the form as the operator sees them, for a look by eye:
//   xvfb-run -a test_masterdata_catalogue --gtest_also_run_disabled_tests
//   --gtest_filter='*Screenshots*'   (MERVANTA_SHOTS names the folder, default /tmp)
TEST_F(CatalogDialogTest, DISABLED_Screenshots)
{
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    const QStringList names = {u"三人沙发"_s, u"贵妃椅"_s, u"转角沙发"_s, u"单人沙发"_s};
    // Every third product goes to the 成品 category, so the 沙发 category selected below shows 16 of
    // the 24.
    for (int i = 0; i < 24; ++i)
        addListedProduct(i % 3 ? u"一号仓沙发"_s : u"一号仓成品沙发"_s, names[i % 4], u"001"_s,
                         i + 1, 0, i * 1.5, u"%1+1"_s.arg(i % 4 + 1));
    CProductCatalogDlg dlg;
    dlg.initDialog();
    dlg.resize(1100, 650);
    dlg.show();
    dlg.m_tree->setCurrentItem(item(dlg, u"一号仓沙发"_s));
    focusRow(dlg, 2);
    QApplication::processEvents();
    dlg.grab().save(out + u"catalogue.png"_s);

    CProductDetailDlg form;
    form.m_strCategory = u"一号仓沙发"_s;
    form.m_strProductName = u"三人沙发"_s;
    form.m_strUnit = u"套"_s;
    form.m_strFactor1 = u"1"_s;
    form.m_strFactor2 = u"1"_s;
    form.initDialog();
    form.show();
    QApplication::processEvents();
    form.grab().save(out + u"product-form.png"_s);
}

} // namespace

TEST_F(CatalogDialogTest, ThisCustomersCategoryColumnOffersItsFiveRawMaterials)
{
    for (const QString& company : {u"某某家具厂"_s, u"Torvane家具"_s}) {
        // The choices depend on the company name held by the main view, so the frame is created
        // and named before the dialog initialises. It lives in the loop body, giving each name a
        // fresh frame.
        CFrameEnv env;
        env.connection = [] { return theApp.m_pConnection.get(); };
        env.appFolder = env.dataFolder = m_folder.path();
        env.administrator = true;
        CMainFrame frame(env);
        frame.GetView()->m_strCompanyName = company;
        CProductCatalogDlg dlg;
        dlg.initDialog();
        const bool torvane = company.contains(u"Torvane"_s);
        // The first index is the category column and the second counts choices from 1. Entry 6 is
        // empty for both names, which ends the list at five; for the other company the entries
        // checked are empty too.
        EXPECT_EQ(dlg.m_grid.m_strChoices[2][1], torvane ? u"原材料煲仔炉"_s : QString());
        EXPECT_EQ(dlg.m_grid.m_strChoices[2][5], torvane ? u"原材料其它"_s : QString());
        EXPECT_TRUE(dlg.m_grid.m_strChoices[2][6].isEmpty());
    }
}

TEST_F(CatalogDialogTest, RefusedPriceStaysUnsavedUntilCorrected)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    dlg.SetCellText(1, 13, u"12a"_s);
    dlg.OnGridEndEdit(1, dlg.ColumnOf(13));
    dlg.OnOK();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"零售价:12a数据中有非法字符!"_s});
    EXPECT_DOUBLE_EQ(stored(code, u"零售价"_s).toDouble(), 0.0);
    // The refused text stays in the cell for correction, while the database keeps the old price of
    // 0.
    EXPECT_EQ(dlg.CellText(1, 13), u"12a"_s);
    EXPECT_TRUE(button(dlg, 1)->isEnabled()); // still to be saved

    dlg.SetCellText(1, 13, u"12"_s);
    dlg.OnGridEndEdit(1, dlg.ColumnOf(13));
    dlg.OnOK();
    EXPECT_DOUBLE_EQ(stored(code, u"零售价"_s).toDouble(), 12.0);
    EXPECT_FALSE(button(dlg, 1)->isEnabled());
    // Still the single message from the first attempt: the corrected save adds none.
    EXPECT_EQ(MessageBox::shownTexts().size(), 1);
}

TEST_F(CatalogDialogTest, SavingAProductDeletedElsewhereIsReported)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // The row is deleted behind the open dialog, which still lists it. The save must report it by
    // its row number and must not insert the product anew.
    connection().execute(u"DELETE FROM 产品 WHERE 产品编码="_s + code);
    dlg.SetCellText(1, 3, u"乙"_s);
    dlg.OnOK();
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"第1行的产品已被其他工作站删除，本次存盘没有写入任何数据。"_s});
    EXPECT_EQ(productCount(), 0);
}

// The list showed 桌 at 最后进价 100, 成本价 100, 仓库数 19; another workstation then bought 5 at
// 60. 修改 of the 零售价 keeps the purchase's prices and stock. A second purchase, then a 修改 of
// 最后进价 itself: refused with the stale message, nothing written, the row shown as stored.
TEST_F(CatalogDialogTest, ChangeThroughTheFormKeepsAPurchaseMadeElsewhere)
{
    // Without a shop database there is no second workstation to play, and the test ends without
    // checking anything.
    if (!m_shop)
        return;
    const QString code = addDesk(u"一号仓沙发"_s, {{u"序号"_s, 1}});
    CProductCatalogDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.CellText(1, 1), code);
    auto elsewhere = m_shop->open();
    auto change = [&](const char* edit, const QString& text) {
        focusRow(dlg, 1);
        // The field name and text are captured by value because the handler stays installed after
        // change has returned.
        ui::Dialog::setModalHandler([edit, text](ui::Dialog& d) {
            auto& form = static_cast<CProductDetailDlg&>(d);
            form.findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(text);
            PressButton(&form, u"okButton"_s);
            return form.endResult();
        });
        PressButton(&dlg, u"editButton"_s);
    };

    buy(*elsewhere, code.toLongLong(), 5, 60);
    change("retailPriceEdit", u"280"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(stored(code, u"零售价"_s).toDouble(), 280);
    EXPECT_EQ(stored(code, u"最后进价"_s).toDouble(), 60);
    // The purchase averages the cost: (19 × 100 + 5 × 60) / 24 = 91.667, rounded to three
    // decimals. The form's save must not put back the 100 it was opened with.
    EXPECT_EQ(stored(code, u"成本价"_s).toDouble(), 91.667);
    EXPECT_EQ(stored(code, u"仓库数"_s).toDouble(), 24);
    // The row was reread after the save, so the list shows the purchase price as well. That 60 is
    // what the next change is compared with.
    EXPECT_EQ(dlg.CellText(1, 12), u"60"_s);

    buy(*elsewhere, code.toLongLong(), 1, 50);
    // The list holds 60, the database now 50 and the form 90: both sides changed the same field,
    // so the save is refused. The row is then refreshed to price 50 and stock 25.
    change("lastPriceEdit", u"90"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"产品“桌”的最后进价已在其他工作站修改，请重新查询。"_s});
    EXPECT_EQ(stored(code, u"最后进价"_s).toDouble(), 50);
    EXPECT_EQ(dlg.CellText(1, 12), u"50"_s);
    EXPECT_EQ(dlg.CellText(1, 17), u"25"_s);
}

// A rename stores the category and what the operator typed, never an emptied cell.
TEST_F(CatalogDialogTest, RenameStoresOnlyTheFilledCells)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    connection().execute(u"UPDATE 产品 SET 备注='老款' WHERE 产品编码="_s + code);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    QTreeWidgetItem* sofa = item(dlg, u"一号仓沙发"_s);
    dlg.m_tree->setCurrentItem(sofa);
    ASSERT_EQ(dlg.CellText(1, 20), u"老款"_s);
    // Two edits are left unsaved before the rename. OnOK is not called, so what the database holds
    // afterwards was written by the end of the tree edit.
    dlg.SetCellText(1, 20, QString());
    dlg.SetCellText(1, 6, u"新款"_s);
    dlg.m_categories->OnTreeEditNotify(TREEN_BEGINEDIT);
    sofa->setText(0, u"软沙发"_s);
    dlg.m_categories->OnTreeEditNotify(TREEN_ENDEDIT);
    EXPECT_EQ(stored(code, u"产品类别"_s).toString(), u"一号仓软沙发"_s);
    EXPECT_EQ(stored(code, u"规格型号"_s).toString(), u"新款"_s);
    EXPECT_EQ(stored(code, u"备注"_s).toString(), u"老款"_s);
}

TEST_F(CatalogDialogTest, GridShowsStockAsTheStockText)
{
    addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1, 1.234, -3);
    CProductCatalogDlg dlg;
    dlg.initDialog();
    // Shop 1.234 plus warehouse -3 is -1.766, shown as -1.77; the shop figure itself keeps its
    // three decimals, and a negative total is displayed as it is.
    EXPECT_EQ(dlg.CellText(1, 15), u"-1.77"_s);
    EXPECT_EQ(dlg.CellText(1, 16), u"1.234"_s);
}

// With the edition flag set every category takes new products, also after a search.
TEST_F(CatalogDialogTest, ChoosingACategoryAfterASearchEnablesAdd)
{
    addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    for (const bool edition : {true, false}) {
        SCOPED_TRACE(edition);
        theApp.m_bSimpleEdition = edition;
        g_nUserRights = RIGHT_WAREHOUSE; // 一号仓 only
        CProductCatalogDlg dlg;
        dlg.initDialog();
        dlg.findChild<QLineEdit*>(u"queryEdit"_s)->setText(u"甲"_s);
        PressButton(&dlg, u"queryButton"_s);
        EXPECT_FALSE(button(dlg, 1022)->isEnabled());
        dlg.m_tree->setCurrentItem(item(dlg, u"一号仓沙发"_s));
        // With the flag cleared the button is enabled because 一号仓沙发 lies in the warehouse this
        // operator has the right for.
        EXPECT_TRUE(button(dlg, 1022)->isEnabled());
    }
    theApp.m_bSimpleEdition = 0;
}
