/*
 * Runs the production purchase dialog and the production plan dialog against a temporary shop,
 * pressing their buttons and comparing grids, message boxes, database rows, printed text and
 * exported workbooks. The fixture opens a new shop for each test and puts printer, file dialog,
 * export and message boxes into test mode; its helpers add orders, order lines and bills of
 * materials. Tests insert their rows and set rights and clock before initDialog, because the
 * dialog loads its lists there. Answers to questions and file names are queued before the button
 * press that uses them. The parameterised class adds large plans for the export and import round
 * trip.
 */
#include "PdfText.h"
#include "PressButton.h"
#include "ScopedProgressCancel.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "platform/xlsx/Workbook.h"
#include "posting/FieldText.h"
#include "production/ProductionOrderQueryDlg.h"
#include "production/ProductionPlanDlg.h"
#include "production/ProductionPurchaseDlg.h"
#include "production/bom/BomFiles.h"
#include "production/rules/PlanRules.h"
#include "ui/DispatchRegistry.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Row 0 holds the headings, so the texts start at row 1 and an empty list means a grid without
// data rows.
QStringList column(const CGridCtrl& grid, int c)
{
    QStringList texts;
    for (int r = 1; r < grid.GetRowCount(); ++r)
        texts.append(grid.GetItemText(r, c));
    return texts;
}

class PlanningDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = 0;
        options.warehouses = {
            {u"001"_s, u"成品一库"_s}, {u"002"_s, u"材料库"_s}, {u"003"_s, u"成品三库"_s}};
        m_shop = std::make_unique<ShopFixture>(options);
        // Cleared after the shop is open, so the tests count only the boxes that their own dialogs
        // show.
        MessageBox::clear();
        ui::FileDialog::clear();
        print::Printer::setTestMode(true);
        ExportSeam::setSuppressOpen(true);
        // Exports land in the shop's own folder, where ExportSeam::lastPath finds them for the
        // import tests.
        ExportSeam::setFolder(m_shop->path());
    }
    // The message boxes, the modal handler, the printer mode and the clock are static and outlive
    // the test. Without the reset a later test would inherit, say, a date pinned in January 2025.
    void TearDown() override
    {
        ui::Dialog::clearTestSeam();
        print::Printer::setTestMode(false);
        platform::Clock::reset();
        MessageBox::clear();
        m_shop.reset();
    }
    db::Connection& db() { return m_shop->connection(); }
    QString stored(const QString& statement)
    {
        db::Recordset rs(db(), statement);
        return rs.isEOF() ? u"<none>"_s : fieldtext::FieldText(rs, 0);
    }

    void addOrder(int code, const QString& date, const QString& warehouse,
                  const QString& remark = QString(), const QString& status = u"未下料"_s)
    {
        // The first arg fills %1 only; the second call fills %2 to %5 in one pass, so a percent
        // sign and digit inside a remark would not be taken for a placeholder.
        db().execute(u"INSERT INTO 生产单 (生产单编码, 日期, 经手人, 名称, 客户, 完成情况, 备注, "
                     u"仓库代号) VALUES (%1, %2, '李四', '沙发', '王家', %3, %4, %5)"_s.arg(code)
                         .arg(db::dateLiteral(date), db::quote(status), db::quote(remark),
                              db::quote(warehouse)));
    }
    void addLine(int order, int product, const QString& name, const QString& quantity,
                 const QString& status = u"未下料"_s)
    {
        // The condition 1=0 matches no record: the recordset only supplies the table's fields for
        // addNew. The line gets warehouse 001 whatever warehouse its order has.
        db::Recordset rs(db(), u"SELECT * FROM 生产明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"生产单编码"_s, order);
        rs.setValue(u"产品编码"_s, product);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"单位"_s, u"套"_s);
        rs.setValue(u"数量"_s, quantity);
        rs.setValue(u"完成情况"_s, status);
        rs.setValue(u"仓库代号"_s, u"001"_s);
        rs.update();
    }
    void bill(const QString& product, int code, const QString& lines)
    {
        // The file's first line repeats the key made of product name and code, and the material
        // lines follow as " name[code]:pieces". WriteBill returns an empty text on success,
        // anything else stops the helper.
        const QString key = bom::KeyText(product, QString::number(code));
        ASSERT_EQ(bom::WriteBill(m_shop->path(), key, key + u"\r\n"_s + lines), QString());
    }

    std::unique_ptr<ShopFixture> m_shop;
};

} // namespace

// The dialog needs the production query right and the right to at least one loaded warehouse, and
// lists only the orders of the warehouses allowed. RIGHT_WAREHOUSE shifted by n stands for
// warehouse n + 1 of the options: w is 001, w << 1 is 002, w << 2 is 003.
TEST_F(PlanningDlgTest, PurchaseDialogRightsAndOrdersOfTheOperatorsWarehouses)
{
    struct Case
    {
        int rights;
        QStringList messages;
        QStringList orders;
    };
    const int q = RIGHT_PRODUCTION_QUERY;
    const int w = RIGHT_WAREHOUSE;
    addOrder(1, u"2024-3-5"_s, u"001"_s);
    addOrder(2, u"2024-3-1"_s, u"003"_s);
    addOrder(3, u"2024-3-2"_s, u"002"_s, u"无效"_s);
    addOrder(4, u"2024-3-3"_s, u"002"_s);
    // Orders come by date, not by code: 2 (1 March), 4 (3 March), 1 (5 March). Order 3 is missing
    // even for the administrator, since its remark is 无效.
    const Case cases[] = {
        {RIGHTS_ADMIN, {}, {u"2"_s, u"4"_s, u"1"_s}},
        {q | w | (w << 2), {}, {u"2"_s, u"1"_s}},
        {q | (w << 1), {}, {u"4"_s}},
        {q, {u"无此操作权限!"_s}, {}},
        {q | (w << 5), {u"无此操作权限!"_s}, {}}, // a warehouse that is not loaded
        {w, {u"无此操作权限!"_s}, {}},
    };
    for (const Case& c : cases) {
        MessageBox::clear();
        g_nUserRights = c.rights;
        CProductionPurchaseDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(MessageBox::shownTexts(), c.messages) << c.rights;
        EXPECT_EQ(dlg.isEnded(), !c.messages.isEmpty());
        if (!dlg.isEnded()) {
            EXPECT_EQ(column(dlg.m_gridOrders, 1), c.orders) << c.rights;
        }
    }
    // Order 2 was the only one of warehouse 003, so with it deleted this operator passes the
    // rights check but has nothing to list. The dialog then ends with a plain message instead of
    // opening empty.
    g_nUserRights = q | (w << 2);
    db().execute(u"DELETE FROM 生产单 WHERE 生产单编码=2"_s);
    MessageBox::clear();
    CProductionPurchaseDlg none;
    none.initDialog();
    EXPECT_TRUE(none.isEnded());
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, u"无生产单"_s);
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::None);
}

TEST_F(PlanningDlgTest, LinesOfAnOrderOrAStatusAreSavedBack)
{
    addOrder(1, u"2024-3-1"_s, u"001"_s);
    addOrder(2, u"2024-3-2"_s, u"003"_s, QString(), u"已完成"_s);
    addLine(1, 60, u"茶几"_s, u"1"_s);
    addLine(2, 61, u"餐桌"_s, u"2"_s, u"已完成"_s);
    addLine(2, 62, u"餐椅"_s, u"4"_s);
    g_nUserRights = RIGHTS_ADMIN;
    CProductionPurchaseDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    // On opening, the lines shown are those of the first order in the list, order 1.
    EXPECT_EQ(column(dlg.m_gridLines, 5), QStringList{u"茶几"_s});
    EXPECT_EQ(dlg.m_gridLines.GetColumnWidth(4), 0);
    EXPECT_EQ(dlg.m_gridPurchase.GetItemText(0, 7), u"需求量"_s);
    EXPECT_EQ(dlg.m_gridPurchase.GetColumnWidth(11), 0);
    EXPECT_EQ(dlg.m_gridOrders.m_strChoices[8][3], u"已完成"_s);

    // Focusing an order shows all its lines, whatever their status. A status button filters orders
    // and lines each by their own status: 餐椅 belongs to the finished order 2 but is itself 未下料, so
    // it drops out of the lines while the order stays.
    dlg.OnOrderGridFocusChanged(2);
    EXPECT_EQ(column(dlg.m_gridLines, 5), (QStringList{u"餐桌"_s, u"餐椅"_s}));
    dlg.findChild<QRadioButton*>(u"statusRadio2"_s)->click();
    EXPECT_EQ(column(dlg.m_gridOrders, 1), QStringList{u"2"_s});
    EXPECT_EQ(column(dlg.m_gridLines, 5), QStringList{u"餐桌"_s});

    // One press writes both grids back: the line's status from column 8 of the lines and the
    // customer from column 7 of the orders.
    dlg.m_gridLines.SetItemText(1, 8, u"已发货"_s);
    dlg.m_gridOrders.SetItemText(1, 7, u"李家"_s);
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"生产单已保存！"_s});
    EXPECT_EQ(stored(u"SELECT 完成情况 FROM 生产明细 WHERE 产品编码=61"_s), u"已发货"_s);
    EXPECT_EQ(stored(u"SELECT 客户 FROM 生产单 WHERE 生产单编码=2"_s), u"李家"_s);
}

// What is bought is the need less the stock. Two 沙发 at 4 布料 each need 8, of which 5 are on hand,
// so 3 are bought; 茶几 has no bill and is bought itself, 1 against a stock of 0. 螺丝 has no code in
// the bill, so it is reported and gets no row, while the other materials are still computed.
TEST_F(PlanningDlgTest, PurchaseNeedsAreComputedSavedOnceAndPrinted)
{
    addOrder(1, u"2024-3-1"_s, u"001"_s);
    addLine(1, 100, u"沙发"_s, u"2"_s);
    addLine(1, 60, u"茶几"_s, u"1"_s);
    addMaterial(db(), 31, u"布料"_s, 5, 3, u"供方"_s, u"002"_s);
    addMaterial(db(), 60, u"茶几"_s, 0, 100, u"供方"_s, u"002"_s);
    bill(u"沙发"_s, 100, u"面料\r\n 布料[31]:4\r\n 螺丝:1"_s);
    // A purchase order marked 无效 is free for reuse: the save below takes number 4 again instead of
    // opening a new one, and enters the present operator as 经手人.
    db().execute(u"INSERT INTO 采购单 (采购单编码, 备注) VALUES (4, '无效')"_s);
    CProductionPurchaseDlg dlg;
    dlg.initDialog();
    PressButton(&dlg, u"computeButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"螺丝 中缺少[编码]"_s});
    EXPECT_EQ(column(dlg.m_gridPurchase, 5), (QStringList{u"布料"_s, u"茶几"_s}));
    // The comparison is exact, so the spaces before the 1 belong to the expected cell text.
    EXPECT_EQ(column(dlg.m_gridPurchase, 9), (QStringList{u"3"_s, u"    1"_s}));
    // Computing only reads the stock; the 5 pieces on hand are not used up by the plan.
    EXPECT_EQ(stored(u"SELECT 库存数 FROM 产品 WHERE 产品编码=31"_s), u"5"_s);

    MessageBox::clear();
    PressButton(&dlg, u"savePurchaseButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"已保存为采购单4！"_s});
    EXPECT_EQ(column(dlg.m_gridPurchase, 2), (QStringList{u"4"_s, u"4"_s}));
    // The button goes dead after the save, so the same needs cannot be stored twice with a second
    // press.
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"savePurchaseButton"_s)->isEnabled());
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM 采购明细 WHERE 采购单编码=4"_s), u"2"_s);
    EXPECT_EQ(stored(u"SELECT 经手人 FROM 采购单 WHERE 采购单编码=4"_s), u"张三"_s);

    const QString pdf = m_shop->file(u"purchase.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Answers the print dialog with OK. Should OnOK leave the dialog open, the handler returns
    // cancel, so the test goes on to fail at its checks instead of waiting for an operator.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"printButton"_s);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"采购产品清单"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"布料"_s));
    EXPECT_TRUE(text.contains(u"拟购数"_s));
    // The supplier stands in the purchase data but is not among the columns chosen for printing,
    // so its name must not reach the page.
    EXPECT_FALSE(text.contains(u"供方"_s));
    QList<int> printed;
    for (int c = 1; c < kPrintColumnSlots; ++c) {
        if (LastPrintJob().Column(c))
            printed.append(c);
    }
    // 备注 (11) is chosen too; it is 0 wide on screen and so takes no room on the page.
    EXPECT_EQ(printed, (QList<int>{5, 6, 7, 8, 9, 11}));
}

TEST_F(PlanningDlgTest, PlanModesCategoriesAndColours)
{
    // Pins the month: the shading of the day columns checked below depends on the weekdays of the
    // current month.
    platform::Clock::setFixedNow(QDateTime(QDate(2025, 1, 20), QTime(9, 0)));
    // Leading spaces give the depth in the category tree: 成品一库 lies under 全部, and 沙发 under 成品一库.
    text::writeLines(m_shop->file(u"产品类别.txt"_s),
                     {u"全部"_s, u" 成品一库"_s, u"  沙发"_s, u" 材料库"_s, u"  布"_s});
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品类别, 产品名称, 月计划, [1日], [2日], "
                 u"排序号) VALUES (7, '成品一库沙发', '三人沙发(大)', 3, 1, 2, 1)"_s);
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品类别, 产品名称, 月计划, [1日], 排序号) "
                 u"VALUES (8, '成品三库椅', '椅子', 0, 1, 2)"_s);
    // Covers warehouses 001 and 002 but not 003. The row of category 成品三库椅 is listed all the same
    // until a category is chosen.
    g_nUserRights = RIGHT_FINANCE | RIGHT_WAREHOUSE | (RIGHT_WAREHOUSE << 1);
    CProductionPlanDlg dlg;
    dlg.m_strTable = u"生产计划表"_s;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.windowTitle(), u"生产计划表"_s);
    for (const QString& name : {u"saveButton"_s, u"allocateButton"_s, u"purchasePlanButton"_s})
        EXPECT_FALSE(dlg.findChild<QPushButton*>(name)->isHidden()) << name.toStdString();
    // The materials warehouse is no finished-goods warehouse.
    auto* tree = dlg.findChild<QTreeWidget*>(u"categoryTree"_s);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), u"成品一库"_s);

    const CGridCtrl& grid = dlg.m_grid;
    EXPECT_EQ(grid.GetFixedColumnCount(), 5);
    EXPECT_EQ(grid.GetColumnWidth(4), 200);
    EXPECT_EQ(grid.GetColumnWidth(2), 0);
    EXPECT_EQ(grid.GetColumnWidth(6), 35);
    EXPECT_EQ(grid.GetItemText(2, 5), QString()); // a stored 0
    // Column 5 is the month's target. Row 1's days add up to it, 1 + 2 = 3, and the cell has no
    // colour; row 2 has 1 on its first day against a target of 0 and is coloured.
    EXPECT_EQ(grid.GetCellBackColor(1, 5), QColor());
    EXPECT_EQ(grid.GetCellBackColor(2, 5), QColor(70, 160, 80));
    // 1 January 2025 is a Wednesday.
    EXPECT_EQ(grid.GetCellBackColor(1, 5 + 4), QColor(204, 232, 207));
    EXPECT_EQ(grid.GetCellBackColor(1, 5 + 5), QColor());
    EXPECT_EQ(grid.GetCellBackColor(1, 5 + 12), QColor(204, 232, 207));

    // Choosing 成品一库 keeps the rows whose category starts with that name, here 成品一库沙发. Column 2
    // holds the product code; it is 0 wide on screen but can still be read.
    dlg.OnCategorySelChanging(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(column(grid, 2), QStringList{u"7"_s});

    // The finance right without any warehouse is not enough: the plan dialog ends itself with the
    // same message as the purchase dialog.
    g_nUserRights = RIGHT_FINANCE;
    CProductionPlanDlg refused;
    refused.m_strTable = u"生产计划表"_s;
    refused.initDialog();
    EXPECT_TRUE(refused.isEnded());
    EXPECT_EQ(MessageBox::shownTexts().last(), u"无此操作权限!"_s);
}

// May has 31 days, in columns 6 to 36. A target of 70 makes 2 a day with 8 left over, which agrees
// with 3 on the 1st and the 8th and 2 on the 31st. A target of 10 is less than one a day and comes
// to one piece each third day: 1 on the 1st, nothing on the 2nd, 1 on the 4th.
TEST_F(PlanningDlgTest, AllocateSaveClearAndDeleteThroughTheButtons)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品名称, 月计划, 排序号) VALUES (7, 'A', "
                 u"70, 1)"_s);
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品名称, 月计划, 排序号) VALUES (8, 'B', "
                 u"10, 2)"_s);
    CProductionPlanDlg dlg;
    dlg.m_strTable = u"生产计划表"_s;
    dlg.initDialog();
    PressButton(&dlg, u"allocateButton"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 6), u"3"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 36), u"2"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 6), u"1"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 7), QString());
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 9), u"1"_s);
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(stored(u"SELECT [8日] FROM 生产计划表 WHERE 产品编码=7"_s), u"3"_s);
    // Saving also carries the month's target into the yearly table, in the column of the clock's
    // month; with the clock in May that is [5月].
    EXPECT_EQ(stored(u"SELECT [5月] FROM 生产计划月表 WHERE 产品编码=8"_s), u"10"_s);

    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"clearButton"_s);
    EXPECT_EQ(stored(u"SELECT 月计划 FROM 生产计划表 WHERE 产品编码=7"_s), u"70"_s);
    // Clearing sets the figures to 0 and keeps the records with their 排序号, so the list stays
    // complete and in order. The grid shows the stored 0 as an empty cell.
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"clearButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"确实要清空所有数据吗？"_s);
    EXPECT_EQ(stored(u"SELECT 月计划 FROM 生产计划表 WHERE 产品编码=7"_s), u"0"_s);
    EXPECT_EQ(stored(u"SELECT 排序号 FROM 生产计划表 WHERE 产品编码=8"_s), u"2"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 6), QString());

    MessageBox::clear();
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要删除的行！"_s});
    dlg.m_grid.SetFocusCell(2, 5);
    PressButton(&dlg, u"deleteButton"_s);
    // Still the one message from the press without a selected row: deleting a selected row asks no
    // question.
    EXPECT_EQ(MessageBox::shownTexts().size(), 1);
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM 生产计划表"_s), u"1"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
}

// The sheet leaves out the grid's first two columns, so sheet column c is grid column c + 2: the
// target is column 3 in the sheet and 5 in the grid. Rows are matched by 产品编码, so importing known
// products updates their records and adds none.
TEST_F(PlanningDlgTest, ExportAndImportRoundTripThroughAWorkbook)
{
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品类别, 产品名称, 月计划, [1日], 排序号) "
                 u"VALUES (7, '成品', 'A', 12, 12, 1)"_s);
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品类别, 产品名称, 月计划, 排序号) VALUES "
                 u"(8, '成品', 'B', 5, 2)"_s);
    CProductionPlanDlg dlg;
    dlg.m_strTable = u"生产计划表"_s;
    dlg.initDialog();
    PressButton(&dlg, u"exportButton"_s);
    const QString path = ExportSeam::lastPath();
    {
        xlsx::Reader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.text(0, 0), u"产品编码"_s);
        EXPECT_EQ(reader.text(0, 3), u"月计划"_s);
        EXPECT_EQ(reader.text(1, 0), u"7"_s);
        EXPECT_EQ(reader.text(1, 4), u"12"_s);
    }
    // Spoils both targets, so 12 and 5 can only come back from the workbook.
    db().execute(u"UPDATE 生产计划表 SET 月计划=99"_s);
    ui::FileDialog::queueFileName(path);
    PressButton(&dlg, u"importButton"_s);
    EXPECT_EQ(ui::FileDialog::shown().value(0).initialPath, u"生产计划表.xlsx"_s);
    EXPECT_EQ(stored(u"SELECT 月计划 FROM 生产计划表 WHERE 产品编码=7"_s), u"12"_s);
    EXPECT_EQ(stored(u"SELECT 月计划 FROM 生产计划表 WHERE 产品编码=8"_s), u"5"_s);
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM 生产计划表"_s), u"2"_s);

    // A new product, letters in a quantity and a sheet named in capitals.
    xlsx::Workbook book;
    // Only the first column has a heading here, yet name and target are read from columns 2 and 3:
    // the import goes by position. The sheet name is matched without regard to case.
    auto& sheet = book.addSheet(u"SHEET1"_s);
    sheet.setText(0, 0, u"产品编码"_s);
    sheet.setNumber(1, 0, 9);
    sheet.setText(1, 2, u"新品"_s);
    sheet.setNumber(1, 3, 4);
    sheet.setNumber(2, 0, 7);
    // Reader and workbook count from 0, so row 2, column 3 is the cell that the message calls D3.
    sheet.setText(2, 3, u"十二"_s);
    const QString typed = m_shop->file(u"typed.xlsx"_s);
    ASSERT_TRUE(book.save(typed));
    MessageBox::clear();
    ui::FileDialog::queueFileName(typed);
    PressButton(&dlg, u"importButton"_s);
    ASSERT_EQ(MessageBox::shownTexts().size(), 1);
    EXPECT_TRUE(MessageBox::shownTexts()[0].contains(u"D3"_s));
    EXPECT_EQ(MessageBox::shown()[0].caption, u"提示"_s);
    // The import stops at the bad cell but keeps the rows before it: product 9 is stored with 4,
    // and product 7 still has its 12.
    EXPECT_EQ(stored(u"SELECT 月计划 FROM 生产计划表 WHERE 产品编码=9"_s), u"4"_s);
    EXPECT_EQ(stored(u"SELECT 月计划 FROM 生产计划表 WHERE 产品编码=7"_s), u"12"_s);
    // The stopped import shows what the table holds, row for row, and no cell it did not store.
    db::Recordset saved(db(), u"SELECT 产品编码, 月计划 FROM 生产计划表 ORDER BY 排序号, 编码"_s);
    QStringList tableRows, gridRows;
    for (saved.moveFirst(); !saved.isEOF(); saved.moveNext())
        tableRows << saved.text(0) + u'|' + saved.text(1);
    for (int r = 1; r < dlg.m_grid.GetRowCount(); ++r)
        gridRows << dlg.m_grid.GetItemText(r, 2) + u'|' + dlg.m_grid.GetItemText(r, 5);
    EXPECT_EQ(gridRows, tableRows);
    EXPECT_FALSE(gridRows.join(u',').contains(u"十二"_s));

    // A sheet over what the reader keeps is refused as too large, nothing imported.
    xlsx::Reader::setLimits(0, 0, 2);
    MessageBox::clear();
    ui::FileDialog::queueFileName(path);
    PressButton(&dlg, u"importButton"_s);
    // The limits are static. They go back before any check, since a lowered limit would make the
    // later tests with thousands of rows fail.
    xlsx::Reader::setLimits(0, 0);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"Excel文件中的工作表太大，无法导入。"_s});

    // Nothing has created old.xls; the import must answer such a choice with a single message.
    MessageBox::clear();
    ui::FileDialog::queueFileName(m_shop->file(u"old.xls"_s));
    PressButton(&dlg, u"importButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().size(), 1);

    // A workbook whose only sheet has another name is refused, even though its cells would fit.
    xlsx::Workbook other;
    other.addSheet(u"数据"_s).setNumber(1, 0, 7);
    const QString wrongSheet = m_shop->file(u"other.xlsx"_s);
    ASSERT_TRUE(other.save(wrongSheet));
    MessageBox::clear();
    ui::FileDialog::queueFileName(wrongSheet);
    PressButton(&dlg, u"importButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"打开 sheet1 失败!"_s});
}

// A big daily plan: each row's target and its first day never 0 (a 0 is shown, and so exported,
// empty), the other days empty but for every third row's 2日.
class PlanRoundTripTest : public PlanningDlgTest, public ::testing::WithParamInterface<int>
{
protected:
    void addPlanRows(int count)
    {
        // All rows go in under one transaction, which spares up to 10000 separate commits.
        db::Transaction transaction(db());
        db::Backend& b = db().backend();
        for (int i = 0; i < count; ++i) {
            // The day columns begin with a digit, so their names must be quoted in the way of the
            // engine in use.
            b.execute(u"INSERT INTO 生产计划表 (产品编码, 产品类别, 产品名称, 月计划, %1, %2, "
                      u"排序号) VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(b.quoteIdentifier(u"1日"_s),
                                                                    b.quoteIdentifier(u"2日"_s)),
                      {1000 + i, u"成品一库沙发"_s, u"沙发%1"_s.arg(i), 1 + i % 97, 1 + i % 5,
                       i % 3 == 0 ? QVariant(i % 11 + 1) : QVariant(), i});
        }
        transaction.commit();
    }
    // The table as the list shows it: each record's fields 1 on, a stored 0 empty.
    QList<QStringList> tableRows()
    {
        QList<QStringList> rows;
        db::Recordset rs(db(), u"SELECT * FROM 生产计划表 ORDER BY 排序号, 编码"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList row;
            for (int f = 1; f < rs.fieldCount(); ++f)
                row << PlanCellText(rs.text(f));
            rows << row;
        }
        return rows;
    }
    // Skips the heading row and reads a fixed number of columns, so a row whose last days are
    // empty is as long as its counterpart from tableRows.
    static QList<QStringList> sheetRows(const xlsx::Reader& reader, int columns)
    {
        QList<QStringList> rows;
        for (int r = 1; r < reader.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << reader.text(r, c);
            rows << row;
        }
        return rows;
    }
};

// The plan exported and imported again: the sheet holds the list cell by cell, and the import
// puts back every figure changed since, one record per row, none added.
TEST_P(PlanRoundTripTest, ExportedPlanImportsBackCellByCell)
{
    const int count = GetParam();
    addPlanRows(count);
    CProductionPlanDlg dlg;
    dlg.m_strTable = u"生产计划表"_s;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_grid.GetRowCount(), count + 1);
    const QList<QStringList> before = tableRows();
    const int columns = int(before.value(0).size());
    PressButton(&dlg, u"exportButton"_s);
    const QString path = ExportSeam::lastPath();
    {
        xlsx::Reader reader;
        ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
        ASSERT_EQ(reader.rowCount(), count + 1);
        // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both lists of
        // thousands of rows on a failure.
        EXPECT_TRUE(sheetRows(reader, columns) == before);
        // Equal texts do not show how a cell is stored. Each seventh row is sampled to see that
        // the target was written as a number and not as text.
        for (int r = 1; r < reader.rowCount(); r += 7)
            ASSERT_EQ(reader.cell(r, 3).type, xlsx::Reader::Cell::Type::Number) << r;
    }
    // Spoils a number, a day and a text in each record; 2日 is left alone, and the comparison with
    // before covers it too.
    db().execute(u"UPDATE 生产计划表 SET 月计划=0, [1日]=NULL, 产品名称='改'"_s);
    MessageBox::clear();
    ui::FileDialog::queueFileName(path);
    PressButton(&dlg, u"importButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(tableRows() == before);
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM 生产计划表"_s), QString::number(count));
    ASSERT_EQ(dlg.m_grid.GetRowCount(), count + 1);
    // Column 4 of the grid is the product name, which is entry 2 of a row from tableRows because
    // that list starts two columns later. Looking at the last row shows that the list was reloaded
    // to its end.
    EXPECT_EQ(dlg.m_grid.GetItemText(count, 4), before.back().value(2));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlanRoundTripTest, ::testing::Values(1000, 10000));

// 取消 at a set point of a long import: the bar shows after a second of the work (a clock the
// test moves: each reading a tenth of a second on), the portions written before 取消 stay, and
// the operator is told how many rows they hold.
TEST_F(PlanningDlgTest, CancelledImportSaysWhatItKept)
{
    const int count = 3 * kPlanImportPortion;
    {
        xlsx::Workbook book;
        auto& sheet = book.addSheet(u"Sheet1"_s);
        sheet.setText(0, 0, u"产品编码"_s);
        for (int r = 1; r <= count; ++r) {
            // The plan table is empty and the codes are all different, so each imported row adds
            // one record and the record count equals the rows written.
            sheet.setNumber(r, 0, 5000 + r);
            sheet.setText(r, 2, u"品"_s);
            sheet.setNumber(r, 3, r % 9 + 1);
        }
        ASSERT_TRUE(book.save(m_shop->file(u"big.xlsx"_s)));
    }
    CProductionPlanDlg dlg;
    dlg.m_strTable = u"生产计划表"_s;
    dlg.initDialog();
    MessageBox::clear();
    ui::FileDialog::queueFileName(m_shop->file(u"big.xlsx"_s));
    QList<int> positions;
    {
        // Past the reading (30 %) and the checks (65 %): within the writing of the portions.
        const ScopedProgressCancel progress(70);
        PressButton(&dlg, u"importButton"_s);
        positions = progress.positions();
    }
    ASSERT_FALSE(positions.isEmpty());
    // The bar is back at 0 after the cancel, not left standing where the import stopped.
    EXPECT_EQ(positions.last(), 0);
    const QString kept = stored(u"SELECT COUNT(*) FROM 生产计划表"_s);
    EXPECT_NE(kept, u"0"_s);
    // Only whole portions are kept. Out of three, the count must be one or two times
    // kPlanImportPortion: something was written, but not everything.
    EXPECT_EQ(kept.toInt() % kPlanImportPortion, 0);
    EXPECT_LT(kept.toInt(), count);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"导入已取消，此前的%1行已保存。"_s.arg(kept)});
    // The list shows what the table holds.
    EXPECT_EQ(dlg.m_grid.GetRowCount(), kept.toInt() + 1);
}

// The same dialog class serves both tables, and m_strTable, set before initDialog, decides title,
// fixed columns, editing and buttons. In the sales list cells cannot be edited and saving is
// hidden, yet its delete button still removes the selected record.
TEST_F(PlanningDlgTest, SalesListIsReadOnlyAndDailyPlanBecomesOrderOne)
{
    db().execute(
        u"INSERT INTO 产品类别月销售统计 (产品类别, [1日], 合计) VALUES ('沙发', 5, 50)"_s);
    CProductionPlanDlg sales;
    sales.m_strTable = u"产品类别月销售统计"_s;
    sales.initDialog();
    EXPECT_EQ(sales.windowTitle(), u"月销售查询"_s);
    EXPECT_FALSE(sales.m_grid.m_bEditable);
    EXPECT_EQ(sales.m_grid.GetFixedColumnCount(), 3);
    EXPECT_TRUE(sales.findChild<QPushButton*>(u"saveButton"_s)->isHidden());
    sales.m_grid.SetFocusCell(1, 3);
    PressButton(&sales, u"deleteButton"_s);
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM 产品类别月销售统计"_s), u"0"_s);

    addMaterial(db(), 31, u"布料"_s, 20, 2, u"供方"_s, u"002"_s);
    // The bill is filed under 沙发 with code 12 while the plan names 沙发(大), so the part in brackets
    // plays no role in finding it.
    bill(u"沙发"_s, 12, u" 布料[31]:4.5"_s);
    db().execute(u"INSERT INTO 生产计划表 (产品编码, 产品名称, 月计划, 排序号) VALUES (12, "
                 u"'沙发(大)', 10, 1)"_s);
    CProductionPlanDlg plan;
    plan.m_strTable = u"生产计划表"_s;
    plan.initDialog();
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&plan, u"purchasePlanButton"_s);
    // The question comes even though purchase order 1 has no lines yet.
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"此操作将删除采购明细中编码为1的记录，确定吗？"_s});
    // 10 pieces at 4.5 布料 need 45; less the 20 on hand, 25 are to be bought.
    EXPECT_EQ(stored(u"SELECT 拟购数 FROM 采购明细 WHERE 采购单编码=1"_s), u"25"_s);
}

// Dialogs are looked up by name as text, so the compiler would not notice a registration that was
// dropped or misspelt.
TEST_F(PlanningDlgTest, RegisteredForTheNavigation)
{
    RegisterProductionDialogs();
    EXPECT_TRUE(IsDialogRegistered(u"CProductionPurchaseDlg"_s));
    EXPECT_TRUE(IsDialogRegistered(u"CProductionPlanDlg"_s));
}
