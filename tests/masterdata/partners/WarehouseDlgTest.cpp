/*
 * Drives the warehouse dialog and the stock list of one warehouse on SQLite, by button names,
 * control ids and direct handler calls. A test sets the rights it needs, lets initDialog fill the
 * dialog, acts on it, and then checks the grid, the database, the text files in the program folder
 * and the state in theApp. Row 0 of a grid is its header, so the first warehouse stands in row 1
 * and row counts are one higher than the number of entries.
 */
#include "masterdata/WarehouseDlg.h"
#include "PartnerFixture.h"
#include "PressButton.h"
#include "core/UserRights.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/print/PrintGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class WarehouseDlgTest : public PartnerFixture
{
protected:
    // The base set-up comes first because the dialogs need its database and loaded warehouses.
    void SetUp() override
    {
        PartnerFixture::SetUp();
        print::Printer::setTestMode(true);
    }

    // The box with the name of the warehouse to make current. The cast is unchecked, so the id
    // must belong to a line edit.
    static QLineEdit* currentEdit(CWarehouseDlg& dlg)
    {
        return static_cast<QLineEdit*>(dlg.control(1186));
    }

    // Types into a cell of the list as a clerk does: the cell clicked, the keys, Return.
    static void typeInCell(CWarehouseDlg& dlg, int row, int column, const QString& text)
    {
        CGridCtrl& grid = dlg.m_grid;
        // Typing needs an active window with the focus. A dialog that is already visible is left
        // as it is, so several cells can be typed in a row.
        if (!dlg.isVisible()) {
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        }
        grid.setFocus();
        grid.SetFocusCell(row, column);
        // The first key goes to the grid and opens the cell editor; the rest must go to that
        // editor, and Return stores the text. A failed ASSERT here leaves only this helper, and
        // the calling test runs on.
        QTest::keyClicks(&grid, text.left(1));
        QWidget* editor = grid.GetCellEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(grid.GetItemText(row, column), text);
    }

    // Messages are cleared just before the button is pressed, so whatever is shown afterwards
    // comes from this attempt.
    static void makeCurrent(CWarehouseDlg& dlg, const QString& name)
    {
        currentEdit(dlg)->setText(name);
        MessageBox::clear();
        PressButton(&dlg, u"setCurrentButton"_s);
    }
};

} // namespace

// Without RIGHT_WAREHOUSES the dialog ends itself with a message. With it the dialog opens, but
// this operator finds three of the buttons disabled.
TEST_F(WarehouseDlgTest, RightsGateAndTheOperatorsButtons)
{
    g_nUserRights = RIGHT_SALES | (RIGHT_WAREHOUSE << 0);
    {
        CWarehouseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
    }
    g_nUserRights = RIGHT_WAREHOUSES | (RIGHT_WAREHOUSE << 0);
    CWarehouseDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.isEnded());
    for (int id : {1149, 1150, 1002})
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 4);
    // Width 0 hides a column while its texts stay readable. Column 1 holds the record's key.
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(4), 0);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(3), 150);
}

// Three loaded warehouses and five new ones reach the limit of eight, nine rows with the header.
// The sixth press is refused and adds no row.
TEST_F(WarehouseDlgTest, AddUpToEightAndSaveTwiceWithoutDuplicates)
{
    CWarehouseDlg dlg;
    dlg.initDialog();
    for (int i = 0; i < 5; ++i)
        PressButton(&dlg, u"addButton"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 9);
    PressButton(&dlg, u"addButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"最多支持8个仓库！"_s});
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 9);

    // Each deletion moves the rows below up, so deleting row 5 four times removes the former rows
    // 5 to 8 and leaves one new row.
    for (int r = 5; r <= 8; ++r)
        dlg.m_grid.DeleteRow(5);
    dlg.m_grid.SetItemText(4, 2, u"004"_s);
    dlg.m_grid.SetItemText(4, 3, u"四号仓"_s);
    PressButton(&dlg, u"saveButton"_s);
    // The second save must find the key that the first one wrote into the hidden column, or 四号仓
    // would be stored twice.
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(column(u"SELECT * FROM 仓库"_s, u"仓库名称"_s),
              (QStringList{u"一号仓"_s, u"二号仓"_s, u"三号仓"_s, u"四号仓"_s}));
    EXPECT_EQ(dlg.m_grid.GetItemText(4, 1), u"4"_s);
}

// Here deletion acts on the database and the grid at once, with no save. The rows below are
// renumbered: 三号仓 moves up and its number becomes 2.
TEST_F(WarehouseDlgTest, DeleteNeedsARowAndRemovesTheWarehouse)
{
    CWarehouseDlg dlg;
    dlg.initDialog();
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要删除的行！"_s});
    dlg.m_grid.SetFocusCell(2, 3);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(column(u"SELECT * FROM 仓库"_s, u"仓库名称"_s),
              (QStringList{u"一号仓"_s, u"三号仓"_s}));
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 0), u"2"_s);
}

TEST_F(WarehouseDlgTest, SettingTheCurrentWarehouseSetsFileAndTitle)
{
    // The title checked below is set on this main window, so it has to exist before a warehouse is
    // made current.
    QMainWindow frame;
    g_nUserRights = RIGHT_WAREHOUSES | (RIGHT_WAREHOUSE << 0);
    CWarehouseDlg dlg;
    dlg.initDialog();
    // A row click puts its name into the box and offers 查看.
    dlg.m_grid.SetFocusCell(2, 3);
    EXPECT_EQ(currentEdit(dlg)->text(), u"二号仓"_s);
    EXPECT_TRUE(dlg.control(1)->isEnabled());
    // The operator's only warehouse right is for the first one. 二号仓 may be picked for viewing but
    // not made current, and the refusal leaves theApp unchanged.
    dlg.OnSetCurrentWarehouse();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无权设置“二号仓”为当前仓库！"_s});
    EXPECT_TRUE(theApp.m_strWarehouseName.isEmpty());

    currentEdit(dlg)->setText(u"一号仓"_s);
    static_cast<QCheckBox*>(dlg.control(1080))->setChecked(false);
    dlg.OnSetCurrentWarehouse();
    // Code and name come first, then four flags, one of them 0 after the box was cleared.
    EXPECT_EQ(text::readLines(m_folder.file(u"当前仓库.txt"_s)),
              (QStringList{u"001"_s, u"一号仓"_s, u"1"_s, u"1"_s, u"1"_s, u"0"_s}));
    EXPECT_EQ(frame.windowTitle(), u"Quenlo进销存 4.29(当前仓库:一号仓) 当前操作员:张三"_s);
    EXPECT_EQ(theApp.m_bSaleRemovesStock, 0);

    // The next opening marks the current warehouse's row.
    CWarehouseDlg again;
    again.initDialog();
    EXPECT_EQ(again.m_grid.GetFocusCell().row, 1);
    EXPECT_FALSE(static_cast<QCheckBox*>(again.control(1080))->isChecked());
}

// OnOK is the view button's handler and needs a selected row; without one it shows a message and
// opens nothing.
TEST_F(WarehouseDlgTest, ViewOpensTheStockListOfTheRow)
{
    CWarehouseDlg dlg;
    dlg.initDialog();
    dlg.OnOK();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要查看的行！"_s});
    QString title;
    // A start value no grid can have: if the handler below never runs, the last check fails.
    int rows = -1;
    // Takes the place of the modal run: it reads the stock dialog while that still exists and
    // closes it with IDCANCEL. The cast relies on this being the only dialog opened here, which
    // modalRuns confirms.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& stock = static_cast<CWarehouseStockDlg&>(d);
        title = stock.windowTitle();
        rows = stock.m_grid.GetRowCount();
        return int(ui::IDCANCEL);
    });
    dlg.m_grid.SetFocusCell(3, 2);
    dlg.OnOK();
    EXPECT_EQ(ui::Dialog::modalRuns(), QStringList{u"CWarehouseStockDlg"_s});
    EXPECT_EQ(title, u"三号仓"_s);
    // Only the header, as 三号仓 has no stock entries yet.
    EXPECT_EQ(rows, 1);
}

TEST_F(WarehouseDlgTest, StockListFillsFiltersSavesAndPrints)
{
    for (const char16_t* name : {u"桌", u"椅"})
        db().execute(u"INSERT INTO 产品 (产品名称, 仓库代号) VALUES ('%1', '001')"_s.arg(name));
    CWarehouseStockDlg dlg;
    // Name and code have to be set before initDialog, which uses them for the title and the list.
    dlg.m_strWarehouseName = u"一号仓"_s;
    dlg.m_strWarehouseCode = u"001"_s;
    dlg.initDialog();
    EXPECT_EQ(dlg.windowTitle(), u"一号仓"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 1);
    // Filling adds the warehouse's products that the list lacks, so the second press changes
    // nothing: two products and the header make 3 rows.
    PressButton(&dlg, u"fillButton"_s);
    PressButton(&dlg, u"fillButton"_s);
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 3), u"椅"_s);

    // Column 5 is 产品数量. The row left untouched is saved with 0, which gives the filters below one
    // row of each kind.
    dlg.m_grid.SetItemText(1, 5, u"6"_s);
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(column(u"SELECT * FROM 产品仓库分布"_s, u"产品数量"_s),
              (QStringList{u"6"_s, u"0"_s}));

    auto* hide = static_cast<QCheckBox*>(dlg.control(1152));
    auto* only = static_cast<QCheckBox*>(dlg.control(1076));
    // The two filters exclude each other. Hiding zeros leaves 桌 with 6; showing only zeros leaves
    // 椅 and clears the first box; pressing again clears the second as well and brings both rows
    // back.
    PressButton(&dlg, u"hideZeroCheck"_s);
    EXPECT_TRUE(hide->isChecked());
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    PressButton(&dlg, u"onlyZeroCheck"_s);
    EXPECT_TRUE(only->isChecked());
    EXPECT_FALSE(hide->isChecked());
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 3), u"椅"_s);
    PressButton(&dlg, u"onlyZeroCheck"_s);
    EXPECT_FALSE(only->isChecked());
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 3);

    // 删除 takes the row out of the list only.
    dlg.m_grid.SetFocusCell(1, 3);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(rowCountOf(db(), u"SELECT * FROM 产品仓库分布"_s), 2);

    PressButton(&dlg, u"printButton"_s);
    EXPECT_EQ(text::readLines(m_folder.file(u"打印仓库产品列表宽.txt"_s)),
              (QStringList{u"40"_s, u"0"_s, u"80"_s, u"150"_s, u"150"_s, u"80"_s, u"100"_s,
                           u"150"_s, u"150"_s}));
    EXPECT_EQ(LastPrintJob().Column(1), 0);
    EXPECT_EQ(LastPrintJob().Column(3), 1);
    EXPECT_EQ(dlg.m_grid.GetWindowText(), u"一号仓产品清单"_s);
    // Printing also reads this file: the third width goes to column 2. A file with fewer widths
    // than the grid has columns is accepted.
    text::writeLines(m_folder.file(u"打印仓库产品列表宽.txt"_s), {u"40"_s, u"0"_s, u"60"_s});
    PressButton(&dlg, u"printButton"_s);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(2), 60);
}

TEST_F(WarehouseDlgTest, AWarehouseAddedOrRenamedServesAtOnce)
{
    CWarehouseDlg dlg;
    dlg.initDialog();
    PressButton(&dlg, u"addButton"_s);
    // The cells are typed and not set by SetItemText, so the names pass through the editor as in
    // real use.
    typeInCell(dlg, 4, 2, u"004"_s);
    typeInCell(dlg, 4, 3, u"WH4"_s);
    typeInCell(dlg, 3, 3, u"WH3"_s); // 三号仓 renamed
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());

    // Both are current warehouses at once; the old name is gone.
    const struct
    {
        // An empty refusal means that the choice succeeds; code is the warehouse that is current
        // afterwards.
        QString name, refusal, code;
    } cases[] = {
        {u"WH4"_s, QString(), u"004"_s},
        {u"三号仓"_s, u"无权设置“三号仓”为当前仓库！"_s, u"004"_s},
        {u"WH3"_s, QString(), u"003"_s},
    };
    // The order of the cases matters. The old name 三号仓 is refused, so the code in theApp and in
    // the file stays at 004 from the case before.
    for (const auto& c : cases) {
        makeCurrent(dlg, c.name);
        EXPECT_EQ(MessageBox::shownTexts(),
                  c.refusal.isEmpty() ? QStringList{} : QStringList{c.refusal})
            << c.name.toStdString();
        EXPECT_EQ(theApp.m_strWarehouseCode, c.code) << c.name.toStdString();
        EXPECT_EQ(text::readLines(m_folder.file(u"当前仓库.txt"_s)).value(0), c.code)
            << c.name.toStdString();
    }
    // The documents offer them as stores too.
    const CPostingContext context = PostingContextFromApp();
    // The context is taken after the save. The renamed warehouse keeps its third place and the new
    // one comes last.
    EXPECT_EQ(context.warehouseNames,
              (QStringList{u"一号仓"_s, u"二号仓"_s, u"WH3"_s, u"WH4"_s}));
    EXPECT_EQ(context.WarehouseCode(u"WH4"_s), u"004"_s);

    // A deleted warehouse can no longer be chosen.
    dlg.m_grid.SetFocusCell(4, 3);
    // No save follows: deleting alone must take the warehouse out of the loaded list as well as
    // out of the table.
    PressButton(&dlg, u"deleteButton"_s);
    makeCurrent(dlg, u"WH4"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无权设置“WH4”为当前仓库！"_s});
}
