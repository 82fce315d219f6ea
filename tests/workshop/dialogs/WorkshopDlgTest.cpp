/*
 * Drives the workshop's dialogs (dispatch and acceptance, employees, wages per process, the work
 * record form) on a small test shop and checks their grids, their messages and the rows they
 * store. SetUp fills the shop and keeps the keys of the rows the tests build on. A test sets a
 * dialog's public fields, calls initDialog, then moves the focus cell and presses buttons as a
 * clerk would. Answers to questions and the handler for a modal dialog are set beforehand, because
 * they are used while the press or click is still running. Shown messages pile up in MessageBox
 * until clear, so a check of the texts depends on what ran before it.
 */
#include "workshop/WorkshopDlg.h"
#include "PdfText.h"
#include "PressButton.h"
#include "ShopTest.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/print/PrintGrid.h"
#include "workshop/EmployeeDlg.h"
#include "workshop/ProcessWageDlg.h"
#include "workshop/WorkRecordDlg.h"
#include "workshop/WorkshopDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

using Values = QMap<QString, QVariant>;

// A workshop shop: warehouses 001 车间 and 002 成品仓, an order line, two process steps, three
// employees; the clock at 10 March 2026.
class WorkshopDlgTest : public ShopTest
{
protected:
    // Fills the shop so that the grids come out in a known order: 裁剪 (排序号 3) is process row 1 and
    // 缝制 (排序号 4) row 2, while 王五, 赵六 and 孙七 are employee rows 1 to 3. The tests address rows by
    // these numbers, so a row added here or a changed sort number shifts what they click.
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.warehouses = {{u"001"_s, u"车间"_s}, {u"002"_s, u"成品仓"_s}};
        options.simpleEdition = 0;
        openShop(options, QDateTime(QDate(2026, 3, 10), QTime(9, 5, 0)));
        // Without a shop there is no database to fill; the keys below then stay 0.
        if (!m_shop)
            return;
        print::Printer::setTestMode(true);
        // The flag is static and outlives a dialog, so it is put back for each test. Otherwise a
        // test that used up the reminder would silence it for the tests after it in the same
        // process.
        CWorkshopDlg::ReminderFlag() = true;

        m_product = addRow(db(), u"产品"_s,
                           {{u"产品名称"_s, u"三人沙发"_s},
                            {u"仓库代号"_s, u"002"_s},
                            {u"产品类别"_s, u"成品仓沙发"_s}});
        // The stock of 10 is the base of the acceptance checks: stock afterwards = 10 + passed −
        // consumed, for example 10 + 5 − 2 = 13 in AcceptanceOfALinesStep and 10 + 18 − 20 = 8 in
        // AcceptanceWithinThePiecesMadeAndARetry.
        m_semi = addRow(db(), u"产品"_s,
                        {{u"产品名称"_s, u"沙发框架"_s},
                         {u"仓库代号"_s, u"001"_s},
                         {u"仓库数"_s, 10},
                         {u"库存数"_s, 10}});
        // 工序 starts at 1 so that a move can be seen: accepting work on this line brings it to 5,
        // accepting work without an order leaves it at 1.
        m_line = addRow(db(), u"生产明细"_s,
                        {{u"生产单编码"_s, 1},
                         {u"产品编码"_s, m_product},
                         {u"产品名称"_s, u"三人沙发"_s},
                         {u"规格"_s, u"2米"_s},
                         {u"完成情况"_s, u"未下料"_s},
                         {u"仓库代号"_s, u"001"_s},
                         {u"工序"_s, 1}});
        // The step carries a wage of 12.5 of its own and no hourly rate. A new dispatch row
        // therefore shows 12.50 even where 产品工序工资 holds nothing for the product.
        m_cutting = addRow(db(), u"工序"_s,
                           {{u"名称"_s, u"裁剪"_s},
                            {u"所属组"_s, u"一组"_s},
                            {u"工序类别"_s, u"车间木工"_s},
                            {u"仓库代号"_s, u"001"_s},
                            {u"排序号"_s, u"3"_s},
                            {u"半成品编码"_s, m_semi},
                            {u"半成品名称"_s, u"沙发框架"_s},
                            {u"半成品工资"_s, 12.5},
                            {u"工资每工时"_s, 0}});
        // Has no semi-finished product and another category than 裁剪, so the category filter can
        // tell the two steps apart.
        addRow(db(), u"工序"_s,
               {{u"名称"_s, u"缝制"_s},
                {u"仓库代号"_s, u"001"_s},
                {u"排序号"_s, u"4"_s},
                {u"半成品编码"_s, 0},
                {u"工序类别"_s, u"车间缝纫"_s}});
        for (const auto& [name, no] : {std::pair{u"王五"_s, u"E1"_s}, std::pair{u"赵六"_s, u"E2"_s},
                                       std::pair{u"孙七"_s, u"E3"_s}})
            addRow(db(), u"员工"_s,
                   {{u"姓名"_s, name},
                    {u"工号"_s, no},
                    {u"仓库代号"_s, u"001"_s},
                    {u"员工类别"_s, u"车间木工"_s}});
    }
    // Finds the column by its title in row 0, so a check does not depend on the column order; with
    // equal titles the first one counts.
    static QString cell(const CGridCtrl& grid, int row, const QString& title)
    {
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            if (grid.GetItemText(0, c) == title)
                return grid.GetItemText(row, c);
        }
        // A text no cell is expected to hold. An empty string here would let an isEmpty check pass
        // for a title that does not exist.
        return u"<no column>"_s;
    }
    // Moving the focus cell is what the dialogs take as a click: it chooses the row and sets off
    // what hangs on it, such as adding a work row for an employee.
    static void click(CGridCtrl& grid, int row, int column = 1) { grid.SetFocusCell(row, column); }
    // Types into a cell as the clerk does: the dialog on screen, the cell clicked, the keys, Tab.
    static void typeCell(QWidget& dlg, CGridCtrl& grid, int row, const QString& title,
                         const QString& text)
    {
        // Keys go to the widget with the focus, and QApplication::focusWidget() is null while no
        // window of the program is active, so the dialog has to be on screen and active first.
        if (!dlg.isVisible()) {
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        }
        // Stays -1 when no title matches. Column 0, the row numbers, is refused by the check below
        // as well. These ASSERTs leave this helper alone; the calling test runs on.
        int column = -1;
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            if (grid.GetItemText(0, c) == title)
                column = c;
        }
        ASSERT_GT(column, 0) << title.toStdString();
        grid.setFocus();
        grid.SetFocusCell(row, column);
        // The first key opens the cell's edit box, which takes the rest.
        QTest::keyClicks(&grid, text.left(1));
        // For "20" the grid gets the 2 and the edit box the 0; for a text of one character nothing
        // is left to send here.
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        // Tab closes the edit box and puts its text into the cell. The check after it proves that
        // the text arrived whole and replaced the old one, also for text a figure may not hold,
        // such as 1x.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(grid.GetItemText(row, column), text) << title.toStdString();
    }
    // An opened dispatch dialog with the line and the cutting step clicked.
    void dispatchOn(CWorkshopDlg& dlg, int mode = 1)
    {
        // The mode has to stand before initDialog, which builds the dialog for it: 1 dispatches, 2
        // accepts.
        dlg.m_nMode = mode;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
        // Both choices are needed before an employee can be dispatched: without an order line the
        // dialog asks for one, and without a step no work row is added.
        click(dlg.m_gridOrders, 1);
        click(dlg.m_gridProcesses, 1);
    }
    // A work row of 王五 (E1) on the line's 裁剪 step, dispatched 2026-3-9 in 001 and not accepted
    // yet; the columns given add to it or stand instead of its own.
    void addCuttingWork(const TestColumns& columns)
    {
        TestColumns row{{u"工号"_s, u"E1"_s},
                        {u"姓名"_s, u"王五"_s},
                        {u"生产单序号"_s, m_line},
                        {u"工序编码"_s, m_cutting},
                        {u"工序名称"_s, u"裁剪"_s},
                        {u"派工时间"_s, u"2026-3-9"_s},
                        {u"仓库代号"_s, u"001"_s}};
        // The caller's columns go in last, so on a shared key theirs win: 工号 E2 with 姓名 赵六 makes
        // the row another worker's and leaves its step and date as they are.
        row.insert(columns);
        addRow(db(), u"工作记录"_s, row);
    }
    // Saves a picture of the dialog into the folder named by WORKSHOP_SHOTS. With the variable
    // unset it returns before show, so an ordinary run does not put the dialog on screen here.
    void grab(QWidget& dlg, const QString& name)
    {
        const QString folder = qEnvironmentVariable("WORKSHOP_SHOTS");
        if (folder.isEmpty())
            return;
        dlg.show();
        dlg.grab().save(QDir(folder).filePath(name));
    }

    // Keys that addRow returned in SetUp. They tie the rows of a test to each other and to its SQL
    // checks; 0 means the shop did not open.
    qint64 m_product = 0;
    qint64 m_semi = 0;
    qint64 m_line = 0;
    qint64 m_cutting = 0;
};

TEST_F(WorkshopDlgTest, RegisteredForTheirEntries)
{
    // The entries find their dialogs by class name as text, so a renamed class has to be renamed
    // in its registration too; the compiler would not notice.
    RegisterWorkshopDialogs();
    for (const char* name : {"CProcessWageDlg", "CWorkshopDlg", "CEmployeeDlg"})
        EXPECT_TRUE(IsDialogRegistered(QString::fromLatin1(name))) << name;
}

TEST_F(WorkshopDlgTest, RightsRefuseTheScreens)
{
    // The rights are a global that the dialogs look at in initDialog, so it is set before each
    // dialog is opened. The dispatch right alone opens neither of the first two screens.
    g_nUserRights = RIGHT_DISPATCH; // no warehouse
    {
        CWorkshopDlg dlg;
        dlg.initDialog();
        EXPECT_TRUE(dlg.isEnded());
    }
    {
        CEmployeeDlg dlg;
        dlg.initDialog();
        EXPECT_TRUE(dlg.isEnded());
    }
    // The other way round: finance and warehouse rights without the dispatch right do not open the
    // wages. The refusals add up over the three dialogs, which is why the check at the end expects
    // three texts, the third with its own wording.
    g_nUserRights = RIGHT_FINANCE | RIGHT_WAREHOUSE;
    {
        CProcessWageDlg dlg;
        dlg.initDialog();
        EXPECT_TRUE(dlg.isEnded());
    }
    EXPECT_EQ(MessageBox::shownTexts(), (QStringList{u"无此操作权限!"_s, u"无此操作权限!"_s,
                                                     u"无此操作权限(有派工权才行)!"_s}));
}

TEST_P(WorkshopDlgTest, DispatchThreeEmployeesSaveTwiceAndDispatch)
{
    CWorkshopDlg dlg;
    dispatchOn(dlg);
    // Each click on an employee appends one work row for the chosen line and step, so three clicks
    // make four grid rows with the title row.
    for (int r = 1; r <= 3; ++r)
        click(dlg.m_gridEmployees, r, 2);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 4);
    EXPECT_EQ(cell(dlg.m_gridWork, 3, u"姓名"_s), u"孙七"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"产品总数"_s), u"1"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"合格率"_s), u"100"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工时"_s), u"0"_s);
    // Computed amounts are written six characters wide with two decimals, hence the leading space;
    // 9 would read as two spaces and 9.00. Figures such as 合格率 100 above come unpadded until they
    // are computed.
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工资"_s), u" 12.50"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"生产单序号"_s), QString::number(m_line));
    grab(dlg, u"workshop-dispatch.png"_s);

    // Storing turns 保存 off. The end of an edit is then signalled by hand and 保存 pressed again: the
    // count stays at 3 because the rows, once stored, are updated and not inserted a second time.
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.button(u"okButton"_s)->isEnabled());
    EXPECT_EQ(count(u"工作记录"_s), 3);
    dlg.OnWorkGridEndEdit();
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(count(u"工作记录"_s), 3);
    // 派工 on rows already stored adds no copies either. It empties the grid, turns itself off and
    // leaves a single entry in 操作记录 for the three rows.
    PressButton(&dlg, u"dispatchButton"_s);
    EXPECT_EQ(count(u"工作记录"_s), 3);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 1);
    EXPECT_FALSE(dlg.button(u"dispatchButton"_s)->isEnabled());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='派工'"_s).toInt(), 1);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
}

TEST_F(WorkshopDlgTest, WageStandardRatesAndNoOrderRows)
{
    // A standard for this product and step: the work row takes its hourly rate 20 and piece rate 9
    // from here, while the wage at first still comes from the step.
    addRow(db(), u"产品工序工资"_s,
           {{u"产品编码"_s, m_product},
            {u"工序编码"_s, m_cutting},
            {u"工时工资"_s, 20},
            {u"计件工资"_s, 9}});
    CWorkshopDlg dlg;
    dispatchOn(dlg);
    click(dlg.m_gridEmployees, 1, 2);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工资工时"_s), u"20"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工资产品"_s), u"9"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工资"_s), u" 12.50"_s); // until recalculated
    // Choosing the row computes its wage anew: no hours, so piece rate times passed pieces, 9 × 1
    // = 9.00 in place of 12.50.
    click(dlg.m_gridWork, 1, 3);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工资"_s), u"  9.00"_s);

    // Work without an order: the row added from now on has order 0, no pieces, no product name and
    // so a wage of 0.00. Issuing semi-finished goods needs an order line, so its button goes off.
    PressButton(&dlg, u"noOrderCheck"_s);
    EXPECT_FALSE(dlg.button(u"issueButton"_s)->isEnabled());
    click(dlg.m_gridEmployees, 2, 2);
    EXPECT_EQ(cell(dlg.m_gridWork, 2, u"生产单序号"_s), u"0"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 2, u"产品总数"_s), u"0"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 2, u"工资"_s), u"  0.00"_s);
    EXPECT_TRUE(cell(dlg.m_gridWork, 2, u"成品名称"_s).isEmpty());
}

TEST_F(WorkshopDlgTest, CategoryFiltersProcessesAndEmployeesAndWagesOpenForTheLine)
{
    // The employees from SetUp are 车间木工 throughout; without this one the choice of 缝纫 would leave
    // the employee list empty.
    addRow(db(), u"员工"_s,
           {{u"姓名"_s, u"周八"_s},
            {u"工号"_s, u"E4"_s},
            {u"仓库代号"_s, u"001"_s},
            {u"员工类别"_s, u"车间缝纫"_s}});
    // Leading spaces give the depth of an entry. 其他 is no warehouse of the shop, so its branch is
    // the one missing from the operator's copy that initDialog writes. The file has to exist
    // before that call.
    ASSERT_TRUE(text::writeLines(theApp.m_strDataFolder + u"工序类别.txt"_s,
                                 {u"全部"_s, u" 车间"_s, u"  木工"_s, u"  缝纫"_s, u" 其他"_s}));
    CWorkshopDlg dlg;
    dlg.initDialog();
    // The operator's copy holds the warehouses' subtrees only, also for the administrator.
    EXPECT_EQ(text::readLines(theApp.m_strDataFolder + u"张三工序类别.txt"_s),
              (QStringList{u"全部"_s, u" 车间"_s, u"  木工"_s, u"  缝纫"_s}));
    QTreeWidgetItem* root = dlg.m_pProcessTree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 1);
    // This is 缝纫 below 车间. The names on the way down, without the root, join to 车间缝纫, which is the
    // category text stored with processes and employees.
    dlg.m_pProcessTree->setCurrentItem(root->child(0)->child(1));
    ASSERT_EQ(dlg.m_gridProcesses.GetRowCount(), 2);
    EXPECT_EQ(cell(dlg.m_gridProcesses, 1, u"名称"_s), u"缝制"_s);
    ASSERT_EQ(dlg.m_gridEmployees.GetRowCount(), 2);
    EXPECT_EQ(cell(dlg.m_gridEmployees, 1, u"姓名"_s), u"周八"_s);
    // The row left by the filter counts as chosen without a click.
    EXPECT_EQ(dlg.m_nProcessRow, 1);
    EXPECT_EQ(dlg.m_nEmployeeRow, 1);

    click(dlg.m_gridOrders, 1);
    QString preset;
    // Stands in for the clerk in front of the modal dialog: it notes which product the dialog was
    // opened for and cancels it. The cast holds because processWageButton opens a CProcessWageDlg.
    ui::Dialog::setModalHandler([&preset](ui::Dialog& d) {
        preset = static_cast<CProcessWageDlg&>(d).m_strProductCode;
        return int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"processWageButton"_s);
    EXPECT_EQ(preset, QString::number(m_product));
}

TEST_F(WorkshopDlgTest, CategoryTreesOnlyChooseWhatTheListsShow)
{
    // The lists follow the trees; no tree offers its menu, a rename or a drag.
    CWorkshopDlg workshop;
    workshop.initDialog();
    CProcessWageDlg wages;
    wages.initDialog();
    ASSERT_FALSE(workshop.isEnded());
    ASSERT_FALSE(wages.isEnded());
    for (CDragTreeCtrl* tree :
         {workshop.m_pProcessTree, wages.m_pProductTree, wages.m_pProcessTree}) {
        SCOPED_TRACE(tree->objectName().toStdString());
        EXPECT_EQ(tree->contextMenuPolicy(), Qt::NoContextMenu);
        EXPECT_FALSE(tree->dragEnabled());
        EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

TEST_F(WorkshopDlgTest, ReminderOncePerRun)
{
    {
        CWorkshopDlg dlg;
        dlg.initDialog();
        // No order line is chosen, so the first click brings the reminder and the second none.
        click(dlg.m_gridEmployees, 1, 2);
        click(dlg.m_gridEmployees, 2, 2);
    }
    {
        CWorkshopDlg dlg;
        dlg.initDialog();
        // A new dialog keeps quiet too, since the flag belongs to the class. Choosing the order
        // line afterwards does not suffice for a work row: no step has been clicked, so the grid
        // keeps its title row alone.
        click(dlg.m_gridEmployees, 1, 2);
        click(dlg.m_gridOrders, 1);
        click(dlg.m_gridEmployees, 2, 2);
        EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 1);
    }
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请先选择一个生产单!"_s});
}

TEST_F(WorkshopDlgTest, IssueDeleteAndDetail)
{
    CWorkshopDlg dlg;
    dispatchOn(dlg);
    ASSERT_TRUE(dlg.button(u"issueButton"_s)->isEnabled());
    // An issue is kept as a work row of its own, with 半成品出库 in the name column instead of an
    // employee and the semi-finished product in the remark.
    PressButton(&dlg, u"issueButton"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"姓名"_s), u"半成品出库"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"备注"_s), u"沙发框架出库"_s);

    // 详细 with a single row opens it though no row is chosen; the form's wage follows the inputs.
    click(dlg.m_gridWork, 1, 2);
    // The choice is held twice, as the grid's focus cell and as the dialog's m_nWorkRow; both are
    // cleared to get a state with no row chosen.
    dlg.m_gridWork.SetFocusCell(-1, -1);
    dlg.m_nWorkRow = 0;
    ui::Dialog::setModalHandler([this](ui::Dialog& d) {
        auto& form = static_cast<CWorkRecordDlg&>(d);
        grab(form, u"work-record.png"_s);
        // Hours go before pieces: 12.5 × 2 hours = 25.00. Once the hours are cleared the pieces
        // count, 3 × 4 passed = 12.00.
        form.edit(u"wagePerHourEdit"_s)->setText(u"12.5"_s);
        form.edit(u"hoursEdit"_s)->setText(u"2"_s);
        EXPECT_EQ(form.edit(u"wageEdit"_s)->text(), u"25.00"_s);
        form.edit(u"hoursEdit"_s)->clear();
        form.edit(u"wagePerPieceEdit"_s)->setText(u"3"_s);
        form.edit(u"passedQtyEdit"_s)->setText(u"4"_s);
        EXPECT_EQ(form.edit(u"wageEdit"_s)->text(), u"12.00"_s);
        // 6 of 8 passed gives the 75.00 checked in the grid below, and 3 × 6 the wage of 18.00.
        form.edit(u"totalQtyEdit"_s)->setText(u"8"_s);
        form.edit(u"passedQtyEdit"_s)->setText(u"6"_s);
        form.edit(u"dispositionEdit"_s)->setText(u"返工"_s);
        PressButton(&form, u"okButton"_s);
        // A form that refused OK is still open and has no result; IDCANCEL then lets the caller go
        // on as if the clerk had given up.
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"合格率"_s), u" 75.00"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"工资"_s), u" 18.00"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"处理结果"_s), u"返工"_s);

    // 取消 changes nothing.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        static_cast<CWorkRecordDlg&>(d).edit(u"dispositionEdit"_s)->setText(u"报废"_s);
        PressButton(&d, u"cancelButton"_s);
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"处理结果"_s), u"返工"_s);

    // Two rows and none chosen: refused.
    click(dlg.m_gridEmployees, 1, 2);
    dlg.m_gridWork.SetFocusCell(-1, -1);
    dlg.m_nWorkRow = 0;
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要查看的行！"_s});

    // 删除: the unsaved row goes silently; a stored one after the question.
    PressButton(&dlg, u"okButton"_s);
    click(dlg.m_gridEmployees, 2, 2);
    click(dlg.m_gridWork, 3, 2);
    // Drops the refusal from above; otherwise the check that deleting asks nothing would find it.
    MessageBox::clear();
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 3);
    click(dlg.m_gridWork, 2, 2);
    // The answer has to wait in the queue before the press, as the question comes up inside it.
    // Afterwards the issue row is left alone, in the table and as number 1 in the grid.
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实要删除“王五”的这条记录吗？"_s});
    EXPECT_EQ(count(u"工作记录"_s), 1);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_gridWork.GetItemText(1, 0), u"1"_s);
}

TEST_P(WorkshopDlgTest, AcceptanceOfALinesStep)
{
    // Paid by the hour: 3 × 10 = 30. With 5 passed and 2 consumed, the stock of the semi-finished
    // product goes from 10 to 13.
    addCuttingWork({{u"工时"_s, 3},
                    {u"工资工时"_s, 10},
                    {u"产品编码"_s, m_semi},
                    {u"合格数"_s, 5},
                    {u"产品总数"_s, 5},
                    {u"消耗数"_s, 2}});
    // No hours, rates or pieces, so the wage is 0 and acceptance asks before it takes this row.
    addCuttingWork({{u"工号"_s, u"E2"_s}, {u"姓名"_s, u"赵六"_s}});
    CWorkshopDlg dlg;
    dispatchOn(dlg, 2);
    EXPECT_FALSE(dlg.button(u"dispatchButton"_s)->isVisible() &&
                 dlg.button(u"dispatchButton"_s)->isVisibleTo(&dlg));
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 3);
    grab(dlg, u"workshop-accept.png"_s);
    // No leaves 赵六's row unaccepted without stopping the rest: 王五's is accepted, and the button
    // goes off all the same.
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"acceptButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"赵六“裁剪” 工资数为0,要验收吗?"_s});
    EXPECT_FALSE(dlg.button(u"acceptButton"_s)->isEnabled());
    EXPECT_EQ(scalar(u"SELECT 工序 FROM 生产明细 WHERE 序号=%1"_s.arg(m_line)).toInt(), 5);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 工作记录 WHERE 验收时间 IS NOT NULL"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 工资 FROM 工作记录 WHERE 工号='E1'"_s).toDouble(), 30);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(m_semi)).toDouble(),
                     13);
    // The time of acceptance comes from the shop's clock as set in SetUp, not from the machine.
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"验收时间"_s), u"2026-03-10 09:05:00"_s);
}

TEST_F(WorkshopDlgTest, AcceptanceWithoutAnOrder)
{
    // Order number 0 marks work without an order line. It is paid by the piece, 2 × 4 = 8, and
    // brings the stock from 10 to 14.
    addCuttingWork({{u"生产单序号"_s, 0},
                    {u"工资产品"_s, 2},
                    {u"产品编码"_s, m_semi},
                    {u"合格数"_s, 4},
                    {u"产品总数"_s, 4},
                    {u"消耗数"_s, 0}});
    CWorkshopDlg dlg;
    dlg.m_nMode = 2;
    dlg.initDialog();
    // With this box checked the step alone brings up the candidates, so no order line is clicked.
    PressButton(&dlg, u"noOrderAcceptCheck"_s);
    EXPECT_TRUE(dlg.m_bNoOrderAccept);
    click(dlg.m_gridProcesses, 1);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    PressButton(&dlg, u"acceptButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 工资 FROM 工作记录"_s).toDouble(), 8);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(m_semi)).toDouble(),
                     14);
    EXPECT_EQ(scalar(u"SELECT 工序 FROM 生产明细 WHERE 序号=%1"_s.arg(m_line)).toInt(), 1);
    // Accepted records are no candidates any more.
    click(dlg.m_gridProcesses, 2);
    click(dlg.m_gridProcesses, 1);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 1);
}

TEST_F(WorkshopDlgTest, EmployeeWidthFileAndProcessSave)
{
    // Line n of the file, counted from 0, is the width of column n: column 2 gets 120. Columns 1
    // and 3 stay hidden at 0 although the file gives them 70 and 90. The widths are read when the
    // dialog opens, so the file is written first.
    ASSERT_TRUE(text::writeLines(theApp.m_strAppFolder + u"员工列表宽.txt"_s,
                                 {u"40"_s, u"70"_s, u"120"_s, u"90"_s}));
    CEmployeeDlg dlg;
    dlg.initDialog();
    EXPECT_EQ(dlg.m_gridEmployees.GetColumnWidth(1), 0);
    EXPECT_EQ(dlg.m_gridEmployees.GetColumnWidth(2), 120);
    EXPECT_EQ(dlg.m_gridEmployees.GetColumnWidth(3), 0);
    // After the pass rates the upper grid holds the processes, and 存盘 writes them.
    PressButton(&dlg, u"passRateButton"_s);
    ASSERT_EQ(cell(dlg.m_gridEmployees, 1, u"名称"_s), u"裁剪"_s);
    // SetItemText needs the column as a number; the check of the title stops the test if the
    // columns have been rearranged.
    const int name = 4;
    ASSERT_EQ(dlg.m_gridEmployees.GetItemText(0, name), u"名称"_s);
    dlg.m_gridEmployees.SetItemText(1, name, u"开料"_s);
    click(dlg.m_gridEmployees, 1, 2); // does nothing while processes show
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(scalar(u"SELECT 名称 FROM 工序 WHERE 工序编码=%1"_s.arg(m_cutting)).toString(),
              u"开料"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
}

TEST_P(WorkshopDlgTest, ProcessWagesOfAPresetProduct)
{
    addRow(db(), u"产品工序工资"_s,
           {{u"产品编码"_s, m_product},
            {u"工序编码"_s, m_cutting},
            {u"工序名称"_s, u"裁剪"_s},
            {u"工时工资"_s, 20},
            {u"计件工资"_s, 9},
            {u"仓库代号"_s, u"002"_s}});
    CProcessWageDlg dlg;
    // Set before initDialog so that the dialog opens on this product: the list then shows it
    // alone, though 沙发框架 is in the same table.
    dlg.m_strProductCode = QString::number(m_product);
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    ASSERT_EQ(dlg.m_gridProducts.GetRowCount(), 2);
    EXPECT_EQ(cell(dlg.m_gridProducts, 1, u"产品名称"_s), u"三人沙发"_s);
    ASSERT_EQ(dlg.m_gridWages.GetRowCount(), 2);
    grab(dlg, u"process-wage.png"_s);
    click(dlg.m_gridProcesses, 2, 4);
    // Two presses add the step twice; a repeated step is not refused, so the grid goes from 2 to 4
    // rows.
    PressButton(&dlg, u"addOneButton"_s);
    PressButton(&dlg, u"addOneButton"_s);
    ASSERT_EQ(dlg.m_gridWages.GetRowCount(), 4);
    EXPECT_EQ(cell(dlg.m_gridWages, 3, u"产品编码"_s), QString::number(m_product));
    EXPECT_EQ(cell(dlg.m_gridWages, 3, u"工序名称"_s), u"缝制"_s);
    // The stored row plus the two new ones make 3. The new rows get their 序号 in the grid as they
    // are stored, which ties them to the table for later saves and removals.
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.button(u"okButton"_s)->isEnabled());
    EXPECT_EQ(count(u"产品工序工资"_s), 3);
    EXPECT_FALSE(cell(dlg.m_gridWages, 3, u"序号"_s).isEmpty());

    // Removing acts on the table at once, without 保存: the count falls from 3 to 2, then to 0.
    click(dlg.m_gridWages, 1, 6);
    PressButton(&dlg, u"removeOneButton"_s);
    EXPECT_EQ(count(u"产品工序工资"_s), 2);
    PressButton(&dlg, u"removeAllButton"_s);
    EXPECT_EQ(count(u"产品工序工资"_s), 0);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
}

TEST_P(WorkshopDlgTest, EmployeeStatisticsAndPrints)
{
    // Together with the next record: wages 12.5 + 3 = 15.5, pieces 10 + 5, passed 9 + 5. Both were
    // accepted in March 2026, the month the dialog offers by itself.
    addRow(db(), u"工作记录"_s,
           {{u"工号"_s, u"E1"_s},
            {u"姓名"_s, u"王五"_s},
            {u"工序编码"_s, m_cutting},
            {u"工序名称"_s, u"裁剪"_s},
            {u"工资"_s, 12.5},
            {u"产品总数"_s, 10},
            {u"合格数"_s, 9},
            {u"派工时间"_s, u"2026-3-2"_s},
            {u"验收时间"_s, u"2026-3-3"_s},
            {u"仓库代号"_s, u"001"_s}});
    addRow(db(), u"工作记录"_s,
           {{u"工号"_s, u"E1"_s},
            {u"姓名"_s, u"王五"_s},
            {u"工序编码"_s, m_cutting},
            {u"工序名称"_s, u"裁剪"_s},
            {u"工资"_s, 3},
            {u"产品总数"_s, 5},
            {u"合格数"_s, 5},
            {u"派工时间"_s, u"2026-3-2"_s},
            {u"验收时间"_s, u"2026-3-4"_s},
            {u"仓库代号"_s, u"001"_s}});
    CEmployeeDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.dateFromEdit()->text(), u"2026-3-01 00:00:00"_s);
    EXPECT_EQ(dlg.dateToEdit()->text(), u"2026-4-01 00:00:00"_s);
    EXPECT_EQ(dlg.m_gridEmployees.GetRowCount(), 4);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 1);

    click(dlg.m_gridEmployees, 1, 2);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 3);

    PressButton(&dlg, u"employeeStatsButton"_s);
    EXPECT_EQ(cell(dlg.m_gridEmployees, 1, u"当月业绩"_s), u"15.5"_s);
    // Taken from the sums, 14 of 15 = 93.33, and not as the mean of 90 and 100, which would be 95.
    // 赵六 in the next row has no records and gets 0, with no division by his 0 pieces.
    EXPECT_EQ(cell(dlg.m_gridEmployees, 1, u"合格率"_s), u"93.33"_s);
    EXPECT_EQ(cell(dlg.m_gridEmployees, 2, u"合格率"_s), u"0"_s);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 3);
    grab(dlg, u"employee.png"_s);

    const QString pdf = m_shop->file(u"wages.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Confirms whatever dialog the print buttons open. It stays in place for the second print,
    // which just gets another output file.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"printWagesButton"_s);
    const QString wages = pdfText(pdf);
    EXPECT_TRUE(wages.contains(u"员工工资单"_s)) << wages.toStdString();
    EXPECT_TRUE(wages.contains(u"王五"_s));
    EXPECT_TRUE(wages.contains(u"93.33"_s));
    const QString records = m_shop->file(u"records.pdf"_s);
    print::Printer::setTestOutput(records);
    PressButton(&dlg, u"printWorkButton"_s);
    const QString work = pdfText(records);
    EXPECT_TRUE(work.contains(u"工作记录"_s)) << work.toStdString();
    EXPECT_TRUE(work.contains(u"裁剪"_s));

    // The upper grid changes from employees to processes, so printing wages, which needs the
    // employees, is turned off. The rate for 裁剪 is again 14 of 15.
    PressButton(&dlg, u"passRateButton"_s);
    EXPECT_FALSE(dlg.button(u"passRateButton"_s)->isEnabled());
    EXPECT_FALSE(dlg.button(u"printWagesButton"_s)->isEnabled());
    EXPECT_EQ(cell(dlg.m_gridEmployees, 1, u"名称"_s), u"裁剪"_s);
    EXPECT_EQ(cell(dlg.m_gridEmployees, 1, u"合格率"_s), u"93.33"_s);
    grab(dlg, u"employee-processes.png"_s);

    // A malformed date box is refused; nothing runs.
    dlg.dateFromEdit()->setText(u"2026-3-1' OR '1'='1"_s);
    MessageBox::clear();
    PressButton(&dlg, u"employeeStatsButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"“2026-3-1' OR '1'='1”不是正确的日期，请重新输入！"_s});
    // The grid still shows the processes. Had the statistics run, the employees would be back and
    // this title missing.
    EXPECT_EQ(cell(dlg.m_gridEmployees, 1, u"名称"_s), u"裁剪"_s);
}

TEST_F(WorkshopDlgTest, OldRecordsDeletedAfterTheQuestion)
{
    // The two dates lie on either side of 2026-01-01, the limit the question names, and close to
    // it.
    addRow(db(), u"工作记录"_s, {{u"姓名"_s, u"王五"_s}, {u"派工时间"_s, u"2025-12-30"_s}});
    addRow(db(), u"工作记录"_s, {{u"姓名"_s, u"王五"_s}, {u"派工时间"_s, u"2026-1-2"_s}});
    CEmployeeDlg dlg;
    dlg.initDialog();
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"deleteOldButton"_s);
    EXPECT_EQ(count(u"工作记录"_s), 2);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"deleteOldButton"_s);
    // Both presses ask, the refused one too, hence the same text twice. After the yes the row of
    // 2025-12-30 is gone and that of 2026-1-2 stays.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList(2, u"确实要删除2026-01-01之前的数据吗？"_s));
    EXPECT_EQ(count(u"工作记录"_s), 1);
}

// 验收 takes no more passed or consumed pieces than were made and no letters in a figure: the
// first such row is told before any question, nothing is stored, the typed figures stay and 验收
// works again once they are mended; the wage is paid for the passed pieces only.
TEST_P(WorkshopDlgTest, AcceptanceWithinThePiecesMadeAndARetry)
{
    addCuttingWork({{u"工资产品"_s, 12.5},
                    {u"产品编码"_s, m_semi},
                    {u"产品总数"_s, 20},
                    {u"合格数"_s, 20},
                    {u"消耗数"_s, 20}});
    CWorkshopDlg dlg;
    dispatchOn(dlg, 2);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    // Each case spoils one figure of a row that is otherwise good. Made, passed and consumed all
    // start at 20, so 25 passed or 21 consumed is too many, and typing 20 mends any of the three
    // columns.
    const struct
    {
        QString column;
        QString text;
        QString message;
    } cases[] = {
        {u"合格数"_s, u"25"_s, u"王五“裁剪” 合格数25不能大于产品总数20！"_s},
        {u"消耗数"_s, u"21"_s, u"王五“裁剪” 消耗数21不能大于产品总数20！"_s},
        {u"合格数"_s, u"-1"_s, u"王五“裁剪” 合格数-1不能小于0！"_s},
        {u"合格数"_s, u"1x"_s, u"王五“裁剪” 合格数:1x数据中有非法字符!"_s},
        {u"产品总数"_s, u"2o"_s, u"王五“裁剪” 产品总数:2o数据中有非法字符!"_s},
    };
    for (const auto& c : cases) {
        typeCell(dlg, dlg.m_gridWork, 1, c.column, c.text);
        MessageBox::clear();
        PressButton(&dlg, u"acceptButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        EXPECT_TRUE(dlg.button(u"acceptButton"_s)->isEnabled()) << c.text.toStdString();
        EXPECT_EQ(cell(dlg.m_gridWork, 1, c.column), c.text);
        EXPECT_EQ(count(u"工作记录"_s, u"验收时间 IS NOT NULL"_s), 0);
        // The table still holds the figure from before the typing: the refused text lives in the
        // grid alone.
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 合格数 FROM 工作记录"_s).toDouble(), 20);
        typeCell(dlg, dlg.m_gridWork, 1, c.column, u"20"_s);
    }
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(m_semi)).toDouble(),
                     10);

    // Mended: 18 of the 20 passed; 20 frames went into them.
    typeCell(dlg, dlg.m_gridWork, 1, u"合格数"_s, u"18"_s);
    MessageBox::clear();
    PressButton(&dlg, u"acceptButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_FALSE(dlg.button(u"acceptButton"_s)->isEnabled());
    EXPECT_EQ(count(u"工作记录"_s, u"验收时间 IS NOT NULL"_s), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 工资 FROM 工作记录"_s).toDouble(), 225); // 18 × 12.5
    // The rate follows the figure typed last: 18 of 20 = 90.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 合格率 FROM 工作记录"_s).toDouble(), 90);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(m_semi)).toDouble(),
                     8); // 18 made − 20 consumed
}

// The work record form keeps what the record cannot hold: letters in a figure and a time the
// calendar does not have are told naming the box, the form stays open, and the mended values
// reach the grid.
TEST_F(WorkshopDlgTest, WorkRecordFormRefusesFiguresAndTimesItCannotHold)
{
    CWorkshopDlg dlg;
    dispatchOn(dlg);
    click(dlg.m_gridEmployees, 1, 2);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    click(dlg.m_gridWork, 1, 2);
    const struct
    {
        const char* box;
        QString text;
        QString message;
    } cases[] = {
        {"passedQtyEdit", u"1x"_s, u"产品合格数:1x数据中有非法字符!"_s},
        {"wagePerPieceEdit", u"3o"_s, u"工资 /产品:3o数据中有非法字符!"_s},
        {"dispatchTimeEdit", u"2026-2-30"_s,
         u"派工时间:2026-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    };
    for (const auto& c : cases) {
        bool stayed = false;
        ui::Dialog::setModalHandler([&](ui::Dialog& d) {
            auto& form = static_cast<CWorkRecordDlg&>(d);
            QLineEdit* box = form.edit(QString::fromLatin1(c.box));
            // Typed key by key, because setText would get past a validator on the box that holds
            // for the clerk.
            box->clear();
            QTest::keyClicks(box, c.text);
            PressButton(&form, u"okButton"_s);
            stayed = !form.isEnded();
            // The refused form is closed with IDCANCEL, so nothing of it reaches the grid and the
            // next case starts from the same row, with 合格数 still 1.
            return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
        });
        MessageBox::clear();
        PressButton(&dlg, u"detailButton"_s);
        EXPECT_TRUE(stayed) << c.box;
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        EXPECT_EQ(cell(dlg.m_gridWork, 1, u"合格数"_s), u"1"_s);
    }
    // Now the form gets values it can hold. The time arrives in the grid as typed, month and day
    // without a leading zero.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto& form = static_cast<CWorkRecordDlg&>(d);
        form.edit(u"passedQtyEdit"_s)->setText(u"1"_s);
        form.edit(u"dispatchTimeEdit"_s)->setText(u"2026-3-9 08:00:00"_s);
        PressButton(&form, u"okButton"_s);
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    MessageBox::clear();
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"派工时间"_s), u"2026-3-9 08:00:00"_s);
}

// Dispatch rows not yet stored are not lost by a click on another order line: the clerk stores
// them first (yes) or gives them up (no).
TEST_P(WorkshopDlgTest, UnsavedDispatchRowsAreStoredOrGivenUpOnAsking)
{
    // A second order line, needed as a place to click away to.
    addRow(db(), u"生产明细"_s,
           {{u"生产单编码"_s, 1},
            {u"产品编码"_s, m_product},
            {u"产品名称"_s, u"三人沙发"_s},
            {u"完成情况"_s, u"未下料"_s},
            {u"仓库代号"_s, u"001"_s}});
    CWorkshopDlg dlg;
    dispatchOn(dlg);
    ASSERT_EQ(dlg.m_gridOrders.GetRowCount(), 3);
    click(dlg.m_gridEmployees, 1, 2);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    MessageBox::queueAnswer(ui::IDYES);
    click(dlg.m_gridOrders, 2);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"派工单中有未保存的派工，要先保存吗？"_s});
    EXPECT_EQ(count(u"工作记录"_s, u"生产单序号=%1"_s.arg(m_line)), 1);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 1); // the second line's records: none

    // The step chosen in dispatchOn still counts after the change of line, so the employee click
    // alone adds a row that is not stored.
    click(dlg.m_gridEmployees, 2, 2);
    MessageBox::clear();
    // No gives the row up: the table keeps its one record, and the grid shows the first line's
    // stored row of 王五.
    MessageBox::queueAnswer(ui::IDNO);
    click(dlg.m_gridOrders, 1);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"派工单中有未保存的派工，要先保存吗？"_s});
    EXPECT_EQ(count(u"工作记录"_s), 1);
    EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    EXPECT_EQ(cell(dlg.m_gridWork, 1, u"姓名"_s), u"王五"_s);

    // Stored rows ask nothing.
    MessageBox::clear();
    click(dlg.m_gridOrders, 2);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

// A wage the table cannot take is told; the typed rows stay, 保存 comes back at once, a click on
// a product asks before giving them up, and the mended wage saves.
TEST_P(WorkshopDlgTest, RefusedWageStandardsCanBeMendedAndSavedAgain)
{
    CProcessWageDlg dlg;
    dlg.m_strProductCode = QString::number(m_product);
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    click(dlg.m_gridProcesses, 1, 4);
    PressButton(&dlg, u"addOneButton"_s);
    ASSERT_EQ(dlg.m_gridWages.GetRowCount(), 2);
    typeCell(dlg, dlg.m_gridWages, 1, u"计件工资"_s, u"3o"_s);
    MessageBox::clear();
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"计件工资:3o数据中有非法字符!"_s});
    EXPECT_TRUE(dlg.button(u"okButton"_s)->isEnabled());
    EXPECT_EQ(count(u"产品工序工资"_s), 0);

    MessageBox::clear();
    // This question is put the other way round from the one in the dispatch dialog: it asks
    // whether to give the changes up, so here no keeps the typed rows and the click on the product
    // has no effect.
    MessageBox::queueAnswer(ui::IDNO);
    click(dlg.m_gridProducts, 1, 5);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"工资标准已修改但还没有保存，要放弃修改吗？"_s});
    ASSERT_EQ(dlg.m_gridWages.GetRowCount(), 2);
    EXPECT_EQ(cell(dlg.m_gridWages, 1, u"计件工资"_s), u"3o"_s);

    typeCell(dlg, dlg.m_gridWages, 1, u"计件工资"_s, u"3"_s);
    MessageBox::clear();
    PressButton(&dlg, u"okButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 计件工资 FROM 产品工序工资"_s).toDouble(), 3);
    // Stored: another product's click asks nothing.
    click(dlg.m_gridProducts, 1, 6);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

// No wage is paid from a figure below 0: hours, rates and pieces typed below 0 are told naming
// the row before any question, nothing is accepted or stored, and the mended row is paid.
TEST_P(WorkshopDlgTest, AcceptanceRefusesFiguresBelowZero)
{
    addCuttingWork({{u"工资工时"_s, 20},
                    {u"工时"_s, 0},
                    {u"工资产品"_s, 12.5},
                    {u"产品编码"_s, m_semi},
                    {u"产品总数"_s, 3},
                    {u"合格数"_s, 3},
                    {u"消耗数"_s, 3}});
    CWorkshopDlg dlg;
    dispatchOn(dlg, 2);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    // Each mended value is the figure the row started with, so a case has one fault only. 产品总数 -3
    // also makes the 3 passed pieces too many, yet the message is about the figure below 0: that
    // check comes first.
    const struct
    {
        QString column;
        QString text;
        QString mended;
        QString message;
    } cases[] = {
        {u"工时"_s, u"-8"_s, u"0"_s, u"王五“裁剪” 工时-8不能小于0！"_s},
        {u"工资工时"_s, u"-20"_s, u"20"_s, u"王五“裁剪” 工资工时-20不能小于0！"_s},
        {u"工资产品"_s, u"-12.5"_s, u"12.5"_s, u"王五“裁剪” 工资产品-12.5不能小于0！"_s},
        {u"产品总数"_s, u"-3"_s, u"3"_s, u"王五“裁剪” 产品总数-3不能小于0！"_s},
        {u"消耗数"_s, u"-1"_s, u"3"_s, u"王五“裁剪” 消耗数-1不能小于0！"_s},
    };
    for (const auto& c : cases) {
        typeCell(dlg, dlg.m_gridWork, 1, c.column, c.text);
        MessageBox::clear();
        PressButton(&dlg, u"acceptButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        EXPECT_EQ(count(u"工作记录"_s, u"验收时间 IS NOT NULL"_s), 0) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 工时 FROM 工作记录"_s).toDouble(), 0);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 工资工时 FROM 工作记录"_s).toDouble(), 20);
        // A refused acceptance leaves no trace in 操作记录 either.
        EXPECT_EQ(count(u"操作记录"_s, u"操作模块='验收'"_s), 0);
        typeCell(dlg, dlg.m_gridWork, 1, c.column, c.mended);
    }

    // Mended: 8 hours at 20.
    typeCell(dlg, dlg.m_gridWork, 1, u"工时"_s, u"8"_s);
    MessageBox::clear();
    PressButton(&dlg, u"acceptButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 工资 FROM 工作记录 WHERE 验收时间 IS NOT NULL"_s).toDouble(),
                     160);
}

// Hours typed below 0 are refused as the rows are stored (保存, 派工) and in the work record form.
TEST_P(WorkshopDlgTest, DispatchAndTheFormRefuseHoursBelowZero)
{
    CWorkshopDlg dlg;
    dispatchOn(dlg);
    click(dlg.m_gridEmployees, 1, 2);
    ASSERT_EQ(dlg.m_gridWork.GetRowCount(), 2);
    typeCell(dlg, dlg.m_gridWork, 1, u"工时"_s, u"-8"_s);
    // 保存 and 派工 share the check. After the refusal the row is still in the grid and unstored, so
    // the second button meets the same state as the first.
    for (const char* button : {"okButton", "dispatchButton"}) {
        MessageBox::clear();
        PressButton(&dlg, QString::fromLatin1(button));
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"王五“裁剪” 工时-8不能小于0！"_s})
            << button;
        EXPECT_EQ(count(u"工作记录"_s), 0) << button;
        EXPECT_EQ(dlg.m_gridWork.GetRowCount(), 2) << button;
    }

    bool stayed = false;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& form = static_cast<CWorkRecordDlg&>(d);
        QLineEdit* hours = form.edit(u"hoursEdit"_s);
        hours->clear();
        QTest::keyClicks(hours, u"-8"_s);
        PressButton(&form, u"okButton"_s);
        stayed = !form.isEnded();
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    // The row has to be chosen for 详细 to open the form on it.
    click(dlg.m_gridWork, 1, 2);
    MessageBox::clear();
    PressButton(&dlg, u"detailButton"_s);
    EXPECT_TRUE(stayed);
    // The form holds a single record, so its message goes without the name and step that the
    // grid's messages begin with.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"工时-8不能小于0！"_s});
}

// 工序-工资 stores no rate below 0: the row is named, nothing is stored, the mended rate saves.
TEST_P(WorkshopDlgTest, WageStandardsRefuseRatesBelowZero)
{
    CProcessWageDlg dlg;
    dlg.m_strProductCode = QString::number(m_product);
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    click(dlg.m_gridProcesses, 1, 4);
    PressButton(&dlg, u"addOneButton"_s);
    ASSERT_EQ(dlg.m_gridWages.GetRowCount(), 2);
    // Each rate is put back to 0 after its case. 0 is allowed: otherwise the second case would be
    // told about 计件工资 and not about 工时工资.
    const struct
    {
        QString column;
        QString text;
        QString message;
    } cases[] = {
        {u"计件工资"_s, u"-50"_s, u"三人沙发“裁剪” 计件工资-50不能小于0！"_s},
        {u"工时工资"_s, u"-0.5"_s, u"三人沙发“裁剪” 工时工资-0.5不能小于0！"_s},
    };
    for (const auto& c : cases) {
        typeCell(dlg, dlg.m_gridWages, 1, c.column, c.text);
        MessageBox::clear();
        PressButton(&dlg, u"okButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        EXPECT_TRUE(dlg.button(u"okButton"_s)->isEnabled());
        EXPECT_EQ(count(u"产品工序工资"_s), 0);
        typeCell(dlg, dlg.m_gridWages, 1, c.column, u"0"_s);
    }
    // Both rates stand at 0 by now, so this piece rate is the one figure that changes before the
    // save.
    typeCell(dlg, dlg.m_gridWages, 1, u"计件工资"_s, u"50"_s);
    MessageBox::clear();
    PressButton(&dlg, u"okButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 计件工资 FROM 产品工序工资"_s).toDouble(), 50);
}

// Runs the TEST_P cases once for each value of shopEngines(), named by ShopEngineName. The TEST_F
// cases are not part of this and run once, so a test that should hold on each engine has to be a
// TEST_P.
INSTANTIATE_TEST_SUITE_P(Engines, WorkshopDlgTest, shopEngines(), ShopEngineName());

} // namespace
