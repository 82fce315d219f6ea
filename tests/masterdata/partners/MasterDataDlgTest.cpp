/*
 * Tests the list dialog that serves the tables 客户, 供应商, 员工 and 工序, together with its category
 * tree. A test inserts rows, writes the category file where it needs one, sets m_strTable and then
 * calls initDialog, which loads the list for that table. It acts through buttons, the tree panel's
 * handlers or mouse events sent to the widgets, and compares the results in three places: the
 * grid, the table in the database and the text files in the fixture's folder. A category is stored
 * in the rows as the joined names of its path, but in the file as one indented name per line, so
 * renames and moves have to keep both in step.
 */
#include "masterdata/MasterDataDlg.h"
#include "PartnerFixture.h"
#include "PressButton.h"
#include "platform/clock/Clock.h"
#include "platform/db/Backend.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/MainFrame.h"
#include "ui/MervantaView.h"
#include "ui/print/ExportGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Holds the helpers for finding categories, reading the grid and playing the mouse. The 工序 tests
// further down derive from it.
class MasterDataDlgTest : public PartnerFixture
{
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        // The dates that the list proposes depend on today; with the clock fixed at 2024-11-20 the
        // expected texts stay the same on every run.
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 11, 20), QTime(9, 0)));
    }
    static QLineEdit* edit(CMasterDataDlg& dlg, int id)
    {
        // An unchecked cast: the number has to belong to a line edit, or the calls made through
        // the pointer are undefined.
        return static_cast<QLineEdit*>(dlg.control(id));
    }
    static QTreeWidgetItem* item(CMasterDataDlg& dlg, const QString& path)
    {
        // Searches the tree level by level from the root and compares full paths, so 一组 under 车间
        // is found as 车间一组. A missing root or an unknown path gives null.
        QList<QTreeWidgetItem*> todo = {dlg.m_categories->m_hRoot};
        while (!todo.isEmpty()) {
            QTreeWidgetItem* it = todo.takeFirst();
            if (it && dlg.GetCategoryPath(it) == path)
                return it;
            for (int i = 0; it && i < it->childCount(); ++i)
                todo.append(it->child(i));
        }
        return nullptr;
    }
    static QStringList gridColumn(CMasterDataDlg& dlg, int column)
    {
        QStringList texts;
        // Row 0 holds the headings, so the data starts at row 1.
        for (int r = 1; r < dlg.m_grid.GetRowCount(); ++r)
            texts.append(dlg.m_grid.GetItemText(r, column));
        return texts;
    }
    static void mouse(QWidget* w, QEvent::Type type, QPoint pos)
    {
        // Qt tells the button that caused an event from the buttons held during it. A move has no
        // causing button but the left one held; a release is caused by the left button, which is
        // then no longer held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the widget has handled the event when this helper
        // returns.
        QApplication::sendEvent(w, &event);
    }
    // Types into the tree's label editor and presses Enter (the editor commits on the next pass
    // of the event loop).
    static void typeLabel(CMasterDataDlg& dlg, const QString& text)
    {
        // A failed ASSERT leaves this helper, not the test that called it, so the test goes on to
        // its own checks.
        ASSERT_TRUE(dlg.m_tree->isEditingLabel());
        auto* editor = dlg.m_tree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(dlg.m_tree->isEditingLabel());
    }
    // The customer list shown with its category tree expanded; the tree reads the time from
    // now, so that a test decides how long a button is held.
    static void openCustomerTree(CMasterDataDlg& dlg, qint64& now)
    {
        dlg.m_strTable = u"客户"_s;
        dlg.resize(900, 500);
        dlg.initDialog();
        dlg.show();
        // The lambda keeps a reference to the caller's variable, so raising it later in the test
        // is what lets time pass for the tree.
        dlg.m_tree->SetTimeSource([&now] { return now; });
        dlg.m_tree->expandAll();
    }
    // Drags in the tree as a hand does: the button held a quarter of a second, moved off the
    // item, then to the target and released there.
    static void dragInTree(CMasterDataDlg& dlg, qint64& now, QPoint from, QPoint to)
    {
        QWidget* vp = dlg.m_tree->viewport();
        mouse(vp, QEvent::MouseButtonPress, from);
        // The time goes on between the press and the first move, so the tree sees a button that
        // was held and not a quick click.
        now += 250;
        mouse(vp, QEvent::MouseMove, from + QPoint(0, 10));
        mouse(vp, QEvent::MouseMove, to);
        mouse(vp, QEvent::MouseButtonRelease, to);
    }
    // Three customers in 车间, 车间一组 and 门店, and the category file of the customer list.
    void customersInCategories()
    {
        using namespace Qt::StringLiterals;
        // The leading spaces give the depth: 全部 is the root, 车间 and 门店 lie one level below it, and
        // 一组 belongs to the 车间 line above it.
        ASSERT_TRUE(text::writeLines(m_folder.file(u"客户类别.txt"_s),
                                     {u"全部"_s, u" 车间"_s, u"  一组"_s, u" 门店"_s}));
        // The rows carry the whole path without the root, so 一组 under 车间 is stored as 车间一组.
        db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('车间', '王家')"_s);
        db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('车间一组', '李家')"_s);
        db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('门店', '赵家')"_s);
    }
    QStringList storedCategories()
    {
        using namespace Qt::StringLiterals;
        // Reads the table and not the grid, so it shows what has been saved, for the categories
        // not listed at the moment as well.
        return column(u"SELECT * FROM 客户"_s, u"客户类别"_s);
    }
};

} // namespace

TEST_F(MasterDataDlgTest, RightsGate)
{
    // The sales right alone does not open the list: DoModal returns IDCANCEL after the message.
    g_nUserRights = RIGHT_SALES;
    CMasterDataDlg refused;
    refused.m_strTable = u"客户"_s;
    EXPECT_EQ(refused.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});

    // These two rights together open the list for each of the four tables, and the table's name
    // becomes the title.
    g_nUserRights = RIGHT_FINANCE | RIGHT_WAREHOUSE;
    for (const QString& table : {u"客户"_s, u"供应商"_s, u"员工"_s, u"工序"_s}) {
        CMasterDataDlg dlg;
        dlg.m_strTable = table;
        dlg.initDialog();
        EXPECT_FALSE(dlg.isEnded()) << table.toStdString();
        EXPECT_EQ(dlg.windowTitle(), table);
    }
}

TEST_F(MasterDataDlgTest, StaffWithoutCategoryFileGetsTheRootAndCopiesTheWarehouse)
{
    // The one employee in warehouse 002 is the source of the code that the added row is expected
    // to take over. No category file exists in this test.
    db().execute(
        u"INSERT INTO 员工 (姓名, 工号, 仓库代号, 员工类别) VALUES ('甲', '1', '002', '车间')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"员工"_s;
    dlg.initDialog();
    ASSERT_NE(dlg.m_categories->m_hRoot, nullptr);
    EXPECT_EQ(dlg.m_categories->m_hRoot->text(0), u"全部"_s);
    // The heading row and one employee. Column 1 has width 0 and is thereby hidden.
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);

    edit(dlg, 1006)->setText(u"5"_s);  // column 3 of 员工 is 顺序
    PressButton(&dlg, u"addButton"_s); // no category yet: 新类别 is made and used
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 3), u"5"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 9), u"新类别"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 10), u"002"_s);
    // Fills in the name and the number of the new row in the grid; nothing is in the table until
    // okButton is pressed.
    dlg.m_grid.SetItemText(2, 2, u"乙"_s);
    dlg.m_grid.SetItemText(2, 8, u"2"_s);
    PressButton(&dlg, u"okButton"_s);
    // 存盘 stays disabled until the next edit; even run again, the handler adds nothing.
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    dlg.OnOK();
    // One inserted row and one saved from the grid. A third would mean that the second OnOK stored
    // the new employee again.
    EXPECT_EQ(rowCountOf(db(), u"SELECT * FROM 员工"_s), 2);

    dlg.OnCancel();
    // Closing writes the column widths, one line for each field and one more.
    EXPECT_EQ(text::readLines(m_folder.file(u"员工列表宽.txt"_s)).size(), dlg.m_nFieldCount + 1);
}

TEST_F(MasterDataDlgTest, SupplierBalancesAndMonths)
{
    db().execute(
        u"INSERT INTO 供应商 (供应商类别, 供应商, 电话, 地址) VALUES ('木', '林木', '1', '东')"_s);
    // Three purchases on credit around the end of the month: 3 at 2.5 on the 3rd, 1 at 10 on the
    // last day of November, and 1 at 10 on the first of December.
    db().execute(
        u"INSERT INTO 进货明细 (供应商, 日期, 数量, 单价, 结帐情况) VALUES ('林木', #2024-11-3#, 3, 2.5, '赊帐')"_s);
    db().execute(
        u"INSERT INTO 进货明细 (供应商, 日期, 数量, 单价, 结帐情况) VALUES ('林木', #2024-11-30#, 1, 10, '赊帐')"_s);
    db().execute(
        u"INSERT INTO 进货明细 (供应商, 日期, 数量, 单价, 结帐情况) VALUES ('林木', #2024-12-1#, 1, 10, '赊帐')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"供应商"_s;
    dlg.initDialog();
    EXPECT_TRUE(dlg.control(7)->isVisibleTo(&dlg));
    EXPECT_EQ(edit(dlg, 1021)->text(), u"2024-11-1"_s);
    EXPECT_EQ(edit(dlg, 1006)->text(), u"2024-11-20"_s);
    // The proposed end is today, the 20th, which would leave out the purchase of the 30th.
    edit(dlg, 1006)->setText(u"2024-11-30"_s);
    PressButton(&dlg, u"balanceButton"_s);
    // 3 times 2.5 is 7.5, and with the 10 of the 30th that makes 17.50. The end date counts and
    // the December purchase does not. The grid shows two decimals, while the table holds the plain
    // number.
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 12), u"17.50"_s);
    EXPECT_EQ(column(u"SELECT * FROM 供应商"_s, u"应付款"_s), QStringList{u"17.5"_s});

    // The next period is a whole calendar month, even though the one before was entered by hand.
    // The second press checks the step into a new year.
    PressButton(&dlg, u"nextButton"_s);
    EXPECT_EQ(edit(dlg, 1021)->text(), u"2024-12-1"_s);
    EXPECT_EQ(edit(dlg, 1006)->text(), u"2024-12-31"_s);
    PressButton(&dlg, u"nextButton"_s);
    EXPECT_EQ(edit(dlg, 1021)->text(), u"2025-1-1"_s);
    EXPECT_EQ(edit(dlg, 1006)->text(), u"2025-1-31"_s);

    edit(dlg, 1021)->clear();
    PressButton(&dlg, u"balanceButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"请输入截止日期！"_s);
}

// Between a part payment and 结帐 a customer owes only what its sale still has open.
TEST_F(MasterDataDlgTest, CustomerBalanceLeavesOutWhatWasPaidInPart)
{
    db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('零售', '王家')"_s);
    db().execute(u"INSERT INTO 销货单 (客户名, 销货日期, 应收金额, 已收金额) VALUES "
                 u"('王家', #2024-11-5#, 1000, 400)"_s);
    // The line takes 销货单编码 from the sale just inserted, the sole one in the table, so the two are
    // linked without the test knowing the number.
    db().execute(u"INSERT INTO 销货明细 (销货单编码, 客户名, 日期, 数量, 单价, 结帐情况) "
                 u"SELECT 销货单编码, '王家', #2024-11-5#, 10, 100, '赊帐' FROM 销货单"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    PressButton(&dlg, u"balanceButton"_s);
    // 10 pieces at 100 make 1000, and the 400 already received leave 600, in the grid as well as
    // in the table.
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 17), u"600.00"_s);
    EXPECT_EQ(column(u"SELECT * FROM 客户"_s, u"应收款"_s), QStringList{u"600"_s});
}

// 其它收入 on credit is owed with the line: 70 for the chairs and 30 for the delivery.
TEST_F(MasterDataDlgTest, CustomerBalanceCountsAFeeOnCredit)
{
    db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('零售', '王家')"_s);
    // 应收金额 is 100 with the fee of 30 inside it. Counting the fee a second time would give 130,
    // leaving it out would give 70.
    db().execute(u"INSERT INTO 销货单 (客户名, 销货日期, 应收金额, 已收金额, 服务费) VALUES "
                 u"('王家', #2024-11-5#, 100, 0, 30)"_s);
    db().execute(u"INSERT INTO 销货明细 (销货单编码, 客户名, 日期, 数量, 单价, 结帐情况) "
                 u"SELECT 销货单编码, '王家', #2024-11-5#, 2, 35, '赊帐' FROM 销货单"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    PressButton(&dlg, u"balanceButton"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 17), u"100.00"_s);
    EXPECT_EQ(column(u"SELECT * FROM 客户"_s, u"应收款"_s), QStringList{u"100"_s});
}

TEST_F(MasterDataDlgTest, QueryIsReadOnlyAndDeleteIsAtOnce)
{
    db().execute(u"INSERT INTO 客户 (客户名) VALUES ('王家')"_s);
    db().execute(u"INSERT INTO 客户 (客户名) VALUES ('李家')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    // The delete button works on the focused row; row 1 is 王家, the customer inserted first.
    dlg.m_grid.SetFocusCell(1, 3);
    PressButton(&dlg, u"deleteButton"_s);
    // The row has gone from the table without a question and without a press of the save button.
    EXPECT_EQ(column(u"SELECT * FROM 客户"_s, u"客户名"_s), QStringList{u"李家"_s});
    // A part of the name is enough: 李 finds 李家, which together with the heading makes two rows.
    edit(dlg, 1006)->setText(u"李"_s);
    PressButton(&dlg, u"queryButton"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_FALSE(dlg.control(3)->isEnabled());
    EXPECT_FALSE(dlg.m_grid.isEnabled());
}

TEST_F(MasterDataDlgTest, RenamingACategoryFollowsRowsRecordsAndFile)
{
    customersInCategories();
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    dlg.show();
    QTreeWidgetItem* workshop = item(dlg, u"车间"_s);
    ASSERT_NE(workshop, nullptr);
    dlg.m_tree->setCurrentItem(workshop);
    // Selecting a category lists the rows of its subcategories too, so 李家 of 车间一组 appears beside
    // 王家, while 赵家 of 门店 does not.
    EXPECT_EQ(gridColumn(dlg, 3), (QStringList{u"王家"_s, u"李家"_s}));

    // The operator edits the label in place, as 修改项 of the tree menu starts it.
    dlg.m_categories->OnContextMenu(workshop, QPoint());
    EXPECT_EQ(dlg.m_categories->m_hContextItem, workshop);
    dlg.m_categories->OnRenameItem();
    typeLabel(dlg, u"工厂"_s);

    EXPECT_EQ(workshop->text(0), u"工厂"_s);
    // The new name replaces the front part of every listed path, so 车间一组 becomes 工厂一组 although its
    // own label was not edited.
    EXPECT_EQ(gridColumn(dlg, 2), (QStringList{u"工厂"_s, u"工厂一组"_s}));
    EXPECT_EQ(storedCategories(), (QStringList{u"工厂"_s, u"工厂一组"_s, u"门店"_s}));
    // The dialog's current category has to follow the rename, or it would name a path that no
    // longer exists in the tree.
    EXPECT_EQ(dlg.m_strCategory, u"工厂"_s);
    // Just one line of the file changes: 一组 stands there under its own name, and its indentation
    // puts it below the renamed line.
    EXPECT_EQ(text::readLines(m_folder.file(u"客户类别.txt"_s)),
              (QStringList{u"全部"_s, u" 工厂"_s, u"  一组"_s, u" 门店"_s}));
}

TEST_F(MasterDataDlgTest, DraggingACategoryMovesItsRows)
{
    customersInCategories();
    CMasterDataDlg dlg;
    qint64 now = 10000;
    openCustomerTree(dlg, now);
    QTreeWidgetItem* group = item(dlg, u"车间一组"_s);
    QTreeWidgetItem* shop = item(dlg, u"门店"_s);
    ASSERT_TRUE(group && shop);

    QWidget* vp = dlg.m_tree->viewport();
    // Both points are taken before the drag starts, while the items are still at the places the
    // mouse will aim for.
    const QPoint from = dlg.m_tree->visualItemRect(group).center();
    const QPoint to = dlg.m_tree->visualItemRect(shop).center();
    mouse(vp, QEvent::MouseButtonPress, from); // selects 车间一组: its row is listed
    EXPECT_EQ(gridColumn(dlg, 3), QStringList{u"李家"_s});
    now += 250;
    mouse(vp, QEvent::MouseMove, from + QPoint(0, 10));
    // The panel is marked busy from the start of the drag until the release, which has to clear
    // the mark again.
    EXPECT_TRUE(dlg.m_categories->m_bTreeBusy);
    mouse(vp, QEvent::MouseMove, to);
    mouse(vp, QEvent::MouseButtonRelease, to);

    EXPECT_FALSE(dlg.m_categories->m_bTreeBusy);
    // Dropped on the middle of 门店, the item becomes its child, and its path changes from 车间一组 to
    // 门店一组.
    EXPECT_EQ(dlg.GetCategoryPath(dlg.m_tree->currentItem()), u"门店一组"_s);
    EXPECT_EQ(gridColumn(dlg, 2), QStringList{u"门店一组"_s});
    // Same rows in the same order: the second has the new path, and the two others are left as
    // they were.
    EXPECT_EQ(storedCategories(), (QStringList{u"车间"_s, u"门店一组"_s, u"门店"_s}));
    EXPECT_EQ(text::readLines(m_folder.file(u"客户类别.txt"_s)),
              (QStringList{u"全部"_s, u" 车间"_s, u" 门店"_s, u"  一组"_s}));
}

TEST_F(MasterDataDlgTest, TreeMenuAddsAndDeletesItems)
{
    customersInCategories();
    const QStringList original = text::readLines(m_folder.file(u"客户类别.txt"_s));
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    dlg.show();
    QTreeWidgetItem* shop = item(dlg, u"门店"_s);

    // 删除项 asks first; the file is left alone until the next label edit or move.
    dlg.m_categories->OnContextMenu(shop, QPoint());
    EXPECT_EQ(dlg.m_tree->currentItem(), shop);
    // The answer is queued before the handler runs, because the message box takes it as soon as it
    // is asked.
    MessageBox::queueAnswer(ui::IDNO);
    dlg.m_categories->OnDeleteItem();
    EXPECT_EQ(MessageBox::shownTexts().last(), u"确实要删除“门店”吗？"_s);
    // The same item, not one of the same name made anew: after a No the tree has not been touched.
    ASSERT_EQ(item(dlg, u"门店"_s), shop);
    MessageBox::queueAnswer(ui::IDYES);
    dlg.m_categories->OnDeleteItem();
    EXPECT_EQ(item(dlg, u"门店"_s), nullptr);
    EXPECT_EQ(text::readLines(m_folder.file(u"客户类别.txt"_s)), original);

    // The root can be neither deleted nor renamed.
    dlg.m_categories->OnContextMenu(dlg.m_categories->m_hRoot, QPoint());
    dlg.m_categories->OnDeleteItem();
    // 车间 is the one child left after 门店 was deleted, so the call on the root has removed nothing.
    EXPECT_EQ(dlg.m_categories->m_hRoot->childCount(), 1);
    // A menu opened beside the items has no item, and the one remembered from the menu before has
    // to be dropped, or a command would still act on it.
    dlg.m_categories->OnContextMenu(nullptr, QPoint());
    EXPECT_EQ(dlg.m_categories->m_hContextItem, nullptr);

    // 增加项 under 车间: the new item's label is edited at once and the file rewritten.
    QTreeWidgetItem* workshop = item(dlg, u"车间"_s);
    dlg.m_categories->OnContextMenu(workshop, QPoint());
    dlg.m_categories->OnAddItem();
    // The added category becomes the current one and has no rows yet, so the grid keeps its
    // heading alone.
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 1);
    ASSERT_EQ(workshop->childCount(), 2);
    EXPECT_EQ(workshop->child(1)->text(0), u"新项"_s);
    typeLabel(dlg, u"二组"_s);
    // The file is written from the tree as it now stands, so the earlier deletion of 门店 reaches it
    // together with the new 二组.
    EXPECT_EQ(text::readLines(m_folder.file(u"客户类别.txt"_s)),
              (QStringList{u"全部"_s, u" 车间"_s, u"  一组"_s, u"  二组"_s}));
    // Deleting a category leaves its rows alone: 赵家 still carries 门店.
    EXPECT_EQ(storedCategories(), (QStringList{u"车间"_s, u"车间一组"_s, u"门店"_s}));
}

TEST_F(MasterDataDlgTest, ExcelExportsTheShownColumnsUnderTheirNames)
{
    db().execute(
        u"INSERT INTO 客户 (客户类别, 客户名, 电话, 备注, 应收款) VALUES ('零售', '王家', '8801', '老客户', 12.5)"_s);
    db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('批发', '李家')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    // Set before the button is pressed: the export then goes to the test's folder, and the
    // finished workbook is not opened on the desktop.
    ExportSeam::setSuppressOpen(true);
    ExportSeam::setFolder(m_folder.path());
    PressButton(&dlg, u"excelButton"_s);
    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(ExportSeam::lastPath())) << reader.errorString().toStdString();
    // 电话 and the other hidden columns stay out.
    const QStringList titles = {reader.text(u"A1"_s), reader.text(u"B1"_s), reader.text(u"C1"_s),
                                reader.text(u"D1"_s)};
    EXPECT_EQ(titles, (QStringList{u"客户类别"_s, u"客户名"_s, u"备注"_s, u"应收款"_s}));
    // An empty E1 proves that there are four columns, and an empty A4 that there are two customers
    // below the titles.
    EXPECT_EQ(reader.text(u"E1"_s), QString());
    EXPECT_EQ(reader.text(u"A4"_s), QString());
    EXPECT_EQ(reader.text(u"B2"_s), u"王家"_s);
    EXPECT_EQ(reader.text(u"C2"_s), u"老客户"_s);
    EXPECT_EQ(reader.text(u"D2"_s), u"12.5"_s);
    EXPECT_EQ(reader.text(u"A3"_s), u"批发"_s);
}

TEST_F(MasterDataDlgTest, ViewProcessStepsDrawsTheCategoryChartAndCloses)
{
    ASSERT_TRUE(text::writeLines(m_folder.file(u"工序类别.txt"_s),
                                 {u"全部"_s, u" 一号仓"_s, u"  车间"_s, u" 二号仓"_s}));
    // Two steps belong to 一号仓车间 and one to 二号仓, so the chart's record set can show whether it was
    // narrowed to the chosen category.
    const char* steps[][3] = {
        {"一号仓车间", "开料", "001"}, {"一号仓车间", "封边", "001"}, {"二号仓", "包装", "002"}};
    for (const auto& step : steps)
        db().execute(
            u"INSERT INTO 工序 (工序类别, 名称, 仓库代号, 排序号) VALUES ('%1', '%2', '%3', '1')"_s
                .arg(QString::fromUtf8(step[0]), QString::fromUtf8(step[1]),
                     QString::fromUtf8(step[2])));
    CFrameEnv env;
    env.connection = [] { return theApp.m_pConnection.get(); };
    env.appFolder = env.dataFolder = m_folder.path();
    env.administrator = true;
    CMainFrame frame(env);
    CMervantaView* view = frame.GetView();
    ASSERT_NE(view, nullptr);
    // Starts from a known mode, so that the change to CHART_HIDDEN is the work of the list.
    view->m_nChartMode = CHART_IDLE;

    CMasterDataDlg dlg(&frame);
    dlg.m_strTable = u"工序"_s;
    dlg.initDialog();
    EXPECT_EQ(view->m_nChartMode, CHART_HIDDEN); // the list covers the chart
    auto* button = static_cast<QPushButton*>(dlg.control(6));
    EXPECT_EQ(button->text(), u"查看工序"_s);
    EXPECT_TRUE(button->isVisibleTo(&dlg));

    // No category has been selected yet: the list has to stay open, and the chart stays hidden
    // behind it.
    PressButton(&dlg, u"tradeButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"请先选择一个类别!"_s);
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(view->m_nChartMode, CHART_HIDDEN);

    dlg.m_tree->setCurrentItem(item(dlg, u"一号仓车间"_s));
    PressButton(&dlg, u"tradeButton"_s);
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(view->m_nChartMode, CHART_IDLE);
    ASSERT_NE(view->m_pProcessSet, nullptr);
    QStringList names;
    // Walks the view's record set from its first row to the end. 包装 of 二号仓 may not appear among
    // the names.
    for (view->m_pProcessSet->moveFirst(); !view->m_pProcessSet->isEOF();
         view->m_pProcessSet->moveNext())
        names.append(theApp.GetFieldText(*view->m_pProcessSet, u"名称"_s));
    EXPECT_EQ(names, (QStringList{u"开料"_s, u"封边"_s}));
    // Closing for the chart keeps the old widths file (none here).
    EXPECT_FALSE(QFile::exists(m_folder.file(u"工序列表宽.txt"_s)));
}

TEST_F(MasterDataDlgTest, ViewTradeAsksTheDocumentQueryForThePartner)
{
    db().execute(u"INSERT INTO 客户 (客户类别, 客户名) VALUES ('零售', '王家')"_s);
    db().execute(
        u"INSERT INTO 供应商 (供应商类别, 供应商, 电话, 地址) VALUES ('木', '林木', '1', '东')"_s);
    struct Case
    {
        QString table;
        QString title;
        QString documents;
        QString partner;
    };
    const Case cases[] = {{u"客户"_s, u"销售单查询"_s, u"销货单"_s, u"王家"_s},
                          {u"供应商"_s, u"进货单查询"_s, u"进货单"_s, u"林木"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // Removes an entry that may exist under this name, so the press without a customer cannot
        // run a registered dialog.
        UnregisterDialog(u"CDocumentQueryDlg"_s);
        QWidget parent;
        CMasterDataDlg dlg(&parent);
        dlg.m_strTable = c.table;
        dlg.initDialog();
        EXPECT_TRUE(dlg.control(6)->isVisibleTo(&dlg));

        // Row 0 is the heading and stands for no partner, so the button answers with a message.
        dlg.m_nCurRow = 0;
        PressButton(&dlg, u"tradeButton"_s);
        EXPECT_EQ(MessageBox::shownTexts().last(), u"请选择一个用户!"_s);

        dlg.m_nCurRow = 1;
        DialogMembers asked;
        QWidget* askedParent = nullptr;
        // Takes the place of the query dialog: it notes the parent and the members it is given and
        // returns at once. It refers to locals of this round, which is why it is unregistered
        // again right after the press.
        RegisterDialog(u"CDocumentQueryDlg"_s, [&](QWidget* p, DialogMembers& members) {
            asked = members;
            askedParent = p;
            return ui::IDCANCEL;
        });
        PressButton(&dlg, u"tradeButton"_s);
        UnregisterDialog(u"CDocumentQueryDlg"_s);
        // The query gets the list's parent as its own parent, not the list itself.
        EXPECT_EQ(askedParent, &parent);
        // The members are optional. One that was not set turns into an empty string here and fails
        // the comparison.
        EXPECT_EQ(asked.strTitle.value_or(QString()), c.title);
        EXPECT_EQ(asked.strTable.value_or(QString()), c.documents);
        EXPECT_EQ(asked.strFilter.value_or(QString()), c.partner);
        EXPECT_FALSE(dlg.isEnded());
    }
}

namespace {

// The process-step list of an operator of 一号仓 (code 001), with 二号仓 (002) defined too.
class ProcessCategoriesTest : public MasterDataDlgTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so the warehouses and rights given below are the ones in
        // force during the test.
        MasterDataDlgTest::SetUp();
        setWarehouses({{u"001"_s, u"一号仓"_s}, {u"002"_s, u"二号仓"_s}});
        g_nUserRights = RIGHT_DISPATCH | RIGHT_WAREHOUSE;
        db().execute(u"INSERT INTO 工序 (工序类别, 名称, 仓库代号, 排序号) VALUES "
                     u"('一号仓车间', '开料', '001', '1')"_s);
    }
    QString file() const { return m_folder.file(u"工序类别.txt"_s); }
};

} // namespace

TEST_F(ProcessCategoriesTest, RenameKeepsTheOtherWarehousesCategoriesInTheSharedFile)
{
    // One file serves the operators of both warehouses. The lines of 二号仓 and 其它 are not shown in
    // this operator's tree, so a plain rewrite from the tree would lose them.
    ASSERT_TRUE(text::writeLines(file(), {u"全部"_s, u" 一号仓"_s, u"  车间"_s, u" 二号仓"_s,
                                          u"  包装"_s, u"  质检"_s, u" 其它"_s}));
    CMasterDataDlg dlg;
    dlg.m_strTable = u"工序"_s;
    dlg.initDialog();
    dlg.show();
    ASSERT_EQ(dlg.m_categories->m_hRoot->childCount(), 1); // only 一号仓 is shown
    QTreeWidgetItem* workshop = item(dlg, u"一号仓车间"_s);
    ASSERT_NE(workshop, nullptr);
    dlg.m_categories->OnContextMenu(workshop, QPoint());
    dlg.m_categories->OnRenameItem();
    typeLabel(dlg, u"工厂"_s);

    // Just 车间 has changed; the hidden lines keep their text, their depth and their place after
    // 一号仓.
    EXPECT_EQ(text::readLines(file()),
              (QStringList{u"全部"_s, u" 一号仓"_s, u"  工厂"_s, u" 二号仓"_s, u"  包装"_s,
                           u"  质检"_s, u" 其它"_s}));
    EXPECT_EQ(column(u"SELECT * FROM 工序"_s, u"工序类别"_s), QStringList{u"一号仓工厂"_s});
}

TEST_F(ProcessCategoriesTest, WithoutWarehousesAnAddedCategoryKeepsTheFile)
{
    // Without warehouses no top line of the file can be matched to one, and still each line has to
    // survive the rewrite.
    setWarehouses({});
    g_nUserRights = RIGHTS_ADMIN;
    ASSERT_TRUE(text::writeLines(file(), {u"全部"_s, u" 车间"_s, u"  一组"_s, u" 门店"_s}));
    CMasterDataDlg dlg;
    dlg.m_strTable = u"工序"_s;
    dlg.initDialog();
    dlg.show();
    dlg.m_categories->OnContextMenu(dlg.m_categories->m_hRoot, QPoint());
    dlg.m_categories->OnAddItem();
    typeLabel(dlg, u"仓储"_s);
    // The new item is added as the last child of the root, so its line follows 门店 at the same
    // depth.
    EXPECT_EQ(text::readLines(file()),
              (QStringList{u"全部"_s, u" 车间"_s, u"  一组"_s, u" 门店"_s, u" 仓储"_s}));
}

TEST_F(MasterDataDlgTest, DropAtTheLeftEdgeStaysUnderTheRootInTheFile)
{
    customersInCategories();
    CMasterDataDlg dlg;
    qint64 now = 10000;
    openCustomerTree(dlg, now);
    const QPoint from = dlg.m_tree->visualItemRect(item(dlg, u"车间一组"_s)).center();
    // The height of 门店 but only 5 pixels from the left edge. A drop on the middle of the label
    // would have made the item a child of 门店.
    const QPoint to(5, dlg.m_tree->visualItemRect(item(dlg, u"门店"_s)).center().y());
    dragInTree(dlg, now, from, to);

    // The root stays the single top item, so the dropped category lies below it and not beside it.
    EXPECT_EQ(dlg.m_tree->topLevelItemCount(), 1);
    // Directly under the root the path is the bare name, so 车间一组 has become 一组 in the stored row.
    EXPECT_EQ(storedCategories(), (QStringList{u"车间"_s, u"一组"_s, u"门店"_s}));
    EXPECT_EQ(text::readLines(m_folder.file(u"客户类别.txt"_s)),
              (QStringList{u"全部"_s, u" 车间"_s, u" 门店"_s, u" 一组"_s}));
}

TEST_F(MasterDataDlgTest, DragEndingWithoutAMoveLeavesTheListFollowingTheTree)
{
    customersInCategories();
    CMasterDataDlg dlg;
    qint64 now = 10000;
    openCustomerTree(dlg, now);
    const QPoint from = dlg.m_tree->visualItemRect(item(dlg, u"车间"_s)).center();
    const QPoint inside = dlg.m_tree->visualItemRect(item(dlg, u"车间一组"_s)).center();
    dragInTree(dlg, now, from, inside); // into its own subtree: nothing moves

    // A drag that moves nothing has to clear the busy mark too. The selection made next shows that
    // the list still follows the tree.
    EXPECT_FALSE(dlg.m_categories->m_bTreeBusy);
    dlg.m_tree->setCurrentItem(item(dlg, u"门店"_s));
    EXPECT_EQ(gridColumn(dlg, 3), QStringList{u"赵家"_s});
}

// The splitter moves the boundary between tree and grid: the tree keeps its left edge, the grid
// and the entry box their right edges. MERVANTA_SHOTS names a folder for a look by eye.
TEST_F(MasterDataDlgTest, SplitterWidensTheTreeAndNarrowsTheGrid)
{
    customersInCategories();
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.resize(900, 500);
    dlg.initDialog();
    dlg.show();
    QApplication::processEvents();
    // Measured after the pending events have run, so the layout of the first showing is settled.
    const QRect tree = dlg.m_tree->geometry();
    const QRect grid = dlg.m_grid.geometry();
    const QRect entry = dlg.control(1006)->geometry();
    const QString shots = qEnvironmentVariable("MERVANTA_SHOTS");
    // Without the variable no picture is written, and the checks are the same either way.
    if (!shots.isEmpty())
        dlg.grab().save(shots + u"/partners-before.png"_s);

    CSplitterBar& bar = dlg.m_wndSplitter;
    const QPoint centre = bar.rect().center();
    mouse(&bar, QEvent::MouseButtonPress, centre);
    // The boundary goes 100 pixels to the right, and each width below changes by exactly that
    // amount.
    mouse(&bar, QEvent::MouseMove, centre + QPoint(100, 0));
    mouse(&bar, QEvent::MouseButtonRelease, centre + QPoint(100, 0));
    QApplication::processEvents();
    if (!shots.isEmpty())
        dlg.grab().save(shots + u"/partners-after.png"_s);

    EXPECT_EQ(dlg.m_tree->geometry().left(), tree.left());
    EXPECT_EQ(dlg.m_tree->geometry().width(), tree.width() + 100);
    EXPECT_EQ(dlg.m_grid.geometry().width(), grid.width() - 100);
    EXPECT_EQ(dlg.m_grid.geometry().right(), grid.right());
    EXPECT_EQ(dlg.control(1006)->geometry().right(), entry.right());
    EXPECT_EQ(dlg.control(1006)->geometry().width(), entry.width() - 100);
}

TEST_F(MasterDataDlgTest, NumberAndDateColumnsAreAsWideAsTheirSize)
{
    // Adds a date column to the table before the dialogs read its fields, so that the width of a
    // date can be checked as well.
    db().execute(u"ALTER TABLE 客户 ADD COLUMN 生日 datetime"_s);
    const struct
    {
        QString table;
        QString column;
        int width;
    } cases[] = {{u"客户"_s, u"应收款"_s, 80},
                 {u"客户"_s, u"生日"_s, 80},
                 {u"客户"_s, u"客户名"_s, 150},
                 {u"员工"_s, u"业务量"_s, 80},
                 {u"员工"_s, u"顺序"_s, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.table + c.column).toStdString());
        CMasterDataDlg dlg;
        dlg.m_strTable = c.table;
        dlg.initDialog();
        const int i = int(dlg.m_szFieldNames.indexOf(c.column));
        // indexOf gives -1 for a name that is not there, so this check stops the test before a
        // wrong column is asked for its width.
        ASSERT_GT(i, 0);
        EXPECT_EQ(dlg.m_grid.GetColumnWidth(i), c.width);
    }
}

TEST_F(MasterDataDlgTest, ZeroBalanceBoxMovesWithTheBottomRightCorner)
{
    CMasterDataDlg dlg;
    dlg.m_strTable = u"供应商"_s;
    // The size is set before initDialog, so the form is laid out at this size and the later change
    // is exactly 100 by 50.
    dlg.resize(846, 484);
    dlg.initDialog();
    dlg.show();
    QApplication::processEvents();
    QWidget* box = dlg.control(1075);
    const QPoint before = box->pos();
    dlg.resize(dlg.width() + 100, dlg.height() + 50);
    QApplication::processEvents();
    // The box moves by the full growth in both directions, which keeps its distance from the right
    // and bottom edges.
    EXPECT_EQ(box->pos(), before + QPoint(100, 50));
    EXPECT_TRUE(box->isVisibleTo(&dlg));
}

namespace {

// A refusal of 存盘 reaches the operator only once the save's transaction has ended: while the
// message is on screen another workstation writes the same table at once.
// The 工序 list takes no 工资每工时 below 0 (派工 copies it into every work record): 存盘 tells
// the figure and stores nothing.
TEST_F(MasterDataDlgTest, ProcessListRefusesAWageBelowZero)
{
    db().execute(u"INSERT INTO 工序 (名称, 工资每工时, 排序号) VALUES ('裁剪', 5, '1')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"工序"_s;
    dlg.initDialog();
    dlg.show();
    const int wage = dlg.m_szFieldNames.indexOf(u"工资每工时"_s);
    ASSERT_GT(wage, 0);
    dlg.m_grid.SetItemText(1, wage, u"-5"_s);
    // Setting the cell's text does not by itself report an edit. This call tells the dialog that
    // row 1 has changed; the save button is disabled until an edit, and a click on a disabled
    // button does nothing.
    dlg.OnGridEndEdit(1);
    MessageBox::clear();
    QTest::mouseClick(dlg.findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"工资每工时-5不能小于0！"_s});
    EXPECT_EQ(column(u"SELECT * FROM 工序"_s, u"工资每工时"_s), QStringList{u"5"_s});
}

TEST_F(MasterDataDlgTest, RefusalIsShownWithNoTransactionOpen)
{
    db().execute(u"INSERT INTO 客户 (客户名, 电话) VALUES ('王家', '111')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    dlg.show();
    const int phone = dlg.m_szFieldNames.indexOf(u"电话"_s);
    ASSERT_GT(phone, 0);

    auto other = otherWorkstation();
    // The other workstation changes the phone after the list was loaded with 111, so the 333
    // entered below rests on an outdated row.
    other->execute(u"UPDATE 客户 SET 电话='222' WHERE 客户名='王家'"_s);
    dlg.m_grid.SetItemText(1, phone, u"333"_s);
    dlg.OnGridEndEdit(1);

    bool wroteAtOnce = false;
    // Starts at -1, a value that differs from the expected 0, so a handler that was not called is
    // noticed.
    int depth = -1;
    MessageBox::setShowHandler([&](const MessageBox::Shown&) {
        // Runs at the moment the message is shown, which is when the save must no longer hold a
        // transaction.
        depth = db().backend().transactionDepth();
        // A row still held would fail the write after the lock wait.
        try {
            other->execute(u"UPDATE 客户 SET 备注='在看提示' WHERE 客户名='王家'"_s);
            // Reached when the write did not throw; a DbError leaves the flag false, and the check
            // after the click reports it.
            wroteAtOnce = true;
        } catch (const db::DbError&) {
        }
    });
    QTest::mouseClick(dlg.findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    // The handler refers to locals of this test, so it is taken away before they go out of scope.
    MessageBox::setShowHandler({});

    ASSERT_EQ(MessageBox::shownTexts().size(), 1)
        << MessageBox::shownTexts().join(u'|').toStdString();
    // The message tells the value that the other workstation stored, so the operator sees what his
    // own entry collided with.
    EXPECT_TRUE(MessageBox::shownTexts()[0].contains(u"222"_s));
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(wroteAtOnce);
    // The refused 333 has not been written over the other workstation's 222.
    EXPECT_EQ(column(u"SELECT * FROM 客户"_s, u"电话"_s), QStringList{u"222"_s});
}

} // namespace
