/*
 * Drives the production order query dialog through its widgets and compares its grids, message
 * boxes, printed output and stored rows with what is expected. The fixture gives the test bodies a
 * newly created SQLite database, administrator rights, four warehouses and a fixed clock, since
 * the dialog reads these from globals. Tests insert their orders and lines first, then call
 * initDialog(), which fills the grids from the database. Message boxes are recorded and answered
 * from a queue, and nested dialogs go to a modal handler that must be installed before the click
 * that opens them.
 */
#include "PdfText.h"
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "production/ProductionLineDlg.h"
#include "production/ProductionOrderQueryDlg.h"
#include "ui/DispatchRegistry.h"
#include "ui/print/OrderPreviewDlg.h"
#include "ui/print/PrintGrid.h"
#include "ui/print/PrintSettingsDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The right bit of warehouse i, counted from zero: W(0) is RIGHT_WAREHOUSE itself and W(1) is the
// next higher bit.
constexpr int W(int i)
{
    return RIGHT_WAREHOUSE << i;
}

// Owns the environment shared by the tests. GoogleTest builds a new fixture object per test, so
// rows inserted by one test are not there for the next, while the globals set here outlive the
// object and have to be put back in TearDown.
class ProductionDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        const QString path = m_folder.file(u"ERP.db"_s);
        // A fatal failure here leaves SetUp and keeps the test body from running, so no test works
        // against a database without its tables.
        ASSERT_TRUE(CProgramFolder::CreateDatabase(path, &error)) << error.toStdString();
        theApp.m_pConnection = db::Connection::openSqlite(path);
        theApp.m_strAppFolder = m_folder.path();
        theApp.m_strDataFolder = m_folder.path();
        theApp.m_strOperator = u"张三"_s;
        theApp.m_bSimpleEdition = 0;
        // Must be read before the administrator rights overwrite it, because TearDown restores the
        // global from this copy.
        m_savedRights = g_nUserRights;
        g_nUserRights = RIGHTS_ADMIN;
        g_nWarehouseCount = 4;
        // Codes run from 001 to 004 and names from 1号仓 to 4号仓. The orders and lines inserted below
        // refer to these codes.
        for (int i = 0; i < 4; ++i) {
            g_strWarehouseCodes[i] = u"00%1"_s.arg(i + 1);
            g_strWarehouseNames[i] = u"%1号仓"_s.arg(i + 1);
        }
        // Expected dates depend on this day: today is 2024-3-10 and yesterday is 2024-3-9, so an
        // order dated in April 2024 counts as a future one.
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        print::Printer::setTestMode(true);
    }
    // Undoes the global state. The connection is released here, while m_folder still exists, since
    // fixture members are destroyed only after TearDown has returned.
    void TearDown() override
    {
        print::Printer::setTestMode(false);
        platform::Clock::reset();
        theApp.m_pConnection.reset();
        g_nUserRights = m_savedRights;
        g_nWarehouseCount = 0;
        theApp.m_bSimpleEdition = 0;
    }

    db::Connection& db() { return *theApp.m_pConnection; }

    // Inserts an order under a code chosen by the caller. The first arg() fills %1, then the
    // four-argument call fills %2 to %5 in a single pass, so a percent sign in a remark is not
    // taken for a placeholder. %2 occurs twice, which makes the delivery date equal to the order
    // date. An empty remark is stored as NULL, not as empty text.
    void addOrder(int code, const QString& date, const QString& warehouse = u"001"_s,
                  const QString& remark = QString(), const QString& number = u"12"_s)
    {
        db().execute(
            u"INSERT INTO 生产单 (生产单编码, 日期, 经手人, 名称, 客户, 完成情况, 备注, "
            "单据编号, 交货日期, 仓库代号) VALUES (%1, %2, '李四', '沙发', '王家', '未下料', "
            "%3, %4, %2, %5)"_s.arg(code)
                .arg(db::dateLiteral(date), remark.isEmpty() ? u"NULL"_s : db::quote(remark),
                     db::quote(number), db::quote(warehouse)));
    }
    // Adds a line to an order and returns the first column of the new row, which the tests use as
    // its 序号. Values in the map are written after the defaults and so replace them. 客户 has no
    // default and stays unset unless given. The order need not exist.
    int addLine(int order, const QString& date, const QMap<QString, QString>& values = {})
    {
        // The condition matches no row: the recordset is opened for its columns alone, to append
        // through it.
        db::Recordset rs(db(), u"SELECT * FROM 生产明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"生产单编码"_s, order);
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"产品名称"_s, u"三人沙发"_s);
        rs.setValue(u"单位"_s, u"套"_s);
        rs.setValue(u"数量"_s, 2);
        rs.setValue(u"完成情况"_s, u"未下料"_s);
        rs.setValue(u"仓库代号"_s, u"001"_s);
        for (auto it = values.begin(); it != values.end(); ++it)
            rs.setValue(it.key(), it.value());
        rs.update();
        return rs.value(0).toInt();
    }
    QString stored(const QString& statement, const QString& field)
    {
        db::Recordset rs(db(), statement);
        return rs.isEOF() ? u"<none>"_s : fieldtext::FieldText(rs, field);
    }
    // Looks the button up by its object name. findChild yields null for an unknown name and the
    // callers use the result directly, so renaming a widget in the dialog means changing the name
    // here.
    static QPushButton* button(CProductionOrderQueryDlg& dlg, const char* name)
    {
        return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QLineEdit* edit(CProductionOrderQueryDlg& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Collects the texts of one column from row 1 down, since row 0 holds the headings. A grid
    // with headings alone gives an empty list.
    static QStringList column(const CGridCtrl& grid, int c)
    {
        QStringList texts;
        for (int r = 1; r < grid.GetRowCount(); ++r)
            texts.append(grid.GetItemText(r, c));
        return texts;
    }

    TestFolder m_folder;
    int m_savedRights = 0;
};

} // namespace

// Opening takes the query right together with at least one warehouse, and saving takes the
// production right on top. A dialog that refuses ends itself inside initDialog() after one
// message.
TEST_F(ProductionDlgTest, RightsDecideTheDialogAndItsButtons)
{
    struct Case
    {
        int rights;
        bool simple;
        bool opens;
        bool saves;
    };
    const int q = RIGHT_PRODUCTION_QUERY;
    // The first case lacks a warehouse and the second lacks the query right, so both are refused.
    // The third opens for reading, and the fourth can save too, even in the simple edition and
    // with a warehouse other than the first.
    const Case cases[] = {
        {q, true, false, false},           {RIGHT_PRODUCTION | W(0), false, false, false},
        {q | W(0), false, true, false},    {q | RIGHT_PRODUCTION | W(1), true, true, true},
        {RIGHTS_ADMIN, false, true, true},
    };
    for (const Case& c : cases) {
        // Shown messages accumulate across dialogs, so they are emptied before each case to
        // compare this one alone.
        MessageBox::clear();
        g_nUserRights = c.rights;
        theApp.m_bSimpleEdition = c.simple;
        CProductionOrderQueryDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(!dlg.isEnded(), c.opens) << c.rights;
        EXPECT_EQ(MessageBox::shownTexts(),
                  c.opens ? QStringList() : QStringList{u"无此操作权限!"_s});
        if (!c.opens)
            continue;
        EXPECT_EQ(button(dlg, "saveOrdersButton")->isEnabled(), c.saves);
        EXPECT_EQ(button(dlg, "saveLinesButton")->isEnabled(), c.saves);
        // isHidden() tells whether the button itself was hidden. isVisible() would also depend on
        // the dialog being on screen.
        EXPECT_EQ(!button(dlg, "deleteButton")->isHidden(), c.saves);
        // Even with full rights, deletion stays disabled until an order is selected.
        EXPECT_FALSE(button(dlg, "deleteButton")->isEnabled());
    }
}

TEST_F(ProductionDlgTest, OpensOverTheNewestOrderWithGridsByPosition)
{
    addOrder(1, u"2024-3-5"_s);
    // Void through its remark 无效, and order 3 lies after today. That leaves order 1 as the newest
    // one that counts, so the range starts on 2024-3-5 and not on 2024-3-9.
    addOrder(2, u"2024-3-9"_s, u"001"_s, u"无效"_s);
    addOrder(3, u"2024-4-1"_s);
    addLine(1, u"2024-3-6"_s);
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(edit(dlg, "dateFromEdit")->text(), u"2024-3-5"_s);
    EXPECT_EQ(edit(dlg, "dateToEdit")->text(), u"2024-3-10"_s);
    EXPECT_EQ(column(dlg.m_gridOrders, 1), QStringList{u"1"_s});
    // The row counters include the heading row: one line gives 2.
    EXPECT_EQ(dlg.m_nLineRows, 2);

    const CGridCtrl& orders = dlg.m_gridOrders;
    EXPECT_EQ(orders.GetItemText(0, 9), u"单据编号"_s);
    EXPECT_EQ(orders.GetItemText(0, 10), u"交货日期"_s);
    EXPECT_EQ(orders.GetItemText(0, 11), u"备注"_s);
    // A width of 0 hides a column but keeps its position, so the column numbers used here do not
    // shift.
    EXPECT_EQ(orders.GetColumnWidth(3), 0);
    EXPECT_EQ(orders.GetColumnWidth(4), 0);
    EXPECT_EQ(orders.m_crBack, QColor(255, 255, 224));
    // The first index of m_strChoices is the grid column, the second the entry within that
    // column's list.
    EXPECT_EQ(dlg.m_gridOrders.m_strChoices[8][1], u"未下料"_s);
    EXPECT_EQ(dlg.m_gridOrders.m_strChoices[8][5], u"已发货"_s);
    const CGridCtrl& lines = dlg.m_gridLines;
    EXPECT_EQ(lines.GetItemText(0, 29), u"工序"_s);
    EXPECT_EQ(lines.GetColumnWidth(29), 0);
    EXPECT_EQ(lines.GetItemText(0, 30), u"制垫"_s);
    EXPECT_EQ(lines.GetItemText(0, 4), u"日期"_s);
    EXPECT_EQ(lines.GetColumnWidth(6), 110);
    EXPECT_EQ(lines.m_crBack, QColor(70, 160, 80));
    EXPECT_EQ(dlg.m_gridLines.m_strChoices[15][3], u"已完成"_s);

    // Only void and future orders: it opens at once with yesterday..today.
    db().execute(u"DELETE FROM 生产单 WHERE 生产单编码=1"_s);
    CProductionOrderQueryDlg again;
    again.initDialog();
    EXPECT_EQ(edit(again, "dateFromEdit")->text(), u"2024-3-9"_s);
}

// The month buttons move only the range, while the query buttons and the status radios fill the
// list. Order 1 is void, and order 2 belongs to another warehouse than the other two.
TEST_F(ProductionDlgTest, MonthButtonsAndQueries)
{
    addOrder(1, u"2024-1-5"_s, u"001"_s, u"无效"_s, u"A001"_s);
    addOrder(2, u"2024-1-6"_s, u"002"_s);
    addOrder(3, u"2024-1-7"_s, u"001"_s);
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    edit(dlg, "dateFromEdit")->setText(u"2024-1-15"_s);
    // Kept to show that changing the month does not run a query.
    const int rows = dlg.m_gridOrders.GetRowCount();
    // From 2024-1-15 the range becomes the whole month before, crossing the year: 2023-12-1 to
    // 2023-12-31.
    QTest::mouseClick(button(dlg, "previousMonthButton"), Qt::LeftButton);
    EXPECT_EQ(edit(dlg, "dateFromEdit")->text(), u"2023-12-1"_s);
    EXPECT_EQ(edit(dlg, "dateToEdit")->text(), u"2023-12-31"_s);
    EXPECT_EQ(dlg.m_gridOrders.GetRowCount(), rows);
    // Two steps lead from December over January to February, whose last day is the 29th in the
    // leap year 2024.
    QTest::mouseClick(button(dlg, "nextMonthButton"), Qt::LeftButton);
    QTest::mouseClick(button(dlg, "nextMonthButton"), Qt::LeftButton);
    EXPECT_EQ(edit(dlg, "dateFromEdit")->text(), u"2024-2-1"_s);
    EXPECT_EQ(edit(dlg, "dateToEdit")->text(), u"2024-2-29"_s);

    edit(dlg, "dateFromEdit")->setText(u"2024-1-1"_s);
    edit(dlg, "dateToEdit")->setText(u"2024-1-31"_s);
    edit(dlg, "contentEdit")->setText(u"001"_s);
    // Order 1 is left out as void and order 2 because it is in warehouse 002, so order 3 alone
    // remains.
    QTest::mouseClick(button(dlg, "dateQueryButton"), Qt::LeftButton);
    EXPECT_EQ(column(dlg.m_gridOrders, 1), QStringList{u"3"_s});
    // The same text searched: every column, void orders too.
    QTest::mouseClick(button(dlg, "contentQueryButton"), Qt::LeftButton);
    EXPECT_EQ(column(dlg.m_gridOrders, 1), (QStringList{u"1"_s, u"3"_s}));
    EXPECT_EQ(dlg.m_nOrderRows, 3);
    // A lone quote would end the SQL literal early if it were not escaped. The search has to run,
    // find nothing and leave the heading row alone, without a message.
    edit(dlg, "contentEdit")->setText(u"'"_s);
    QTest::mouseClick(button(dlg, "contentQueryButton"), Qt::LeftButton);
    EXPECT_EQ(dlg.m_nOrderRows, 1);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());

    // Choosing a status lists the orders again at once, with no query button pressed, and the void
    // order 1 is missing again.
    dlg.findChild<QRadioButton*>(u"statusRadio0"_s)->click();
    EXPECT_EQ(dlg.m_nStatus, 0);
    EXPECT_EQ(column(dlg.m_gridOrders, 1), (QStringList{u"2"_s, u"3"_s}));
}

// Focusing an order row fills the line grid, and focusing a line row then draws that line's
// process chart.
TEST_F(ProductionDlgTest, OrderClickListsItsLinesAndLineClickDrawsTheChart)
{
    addOrder(7, u"2024-3-9"_s);
    // This line has no customer of its own. Its 工序 value 5 is binary 101, which agrees with steps
    // 1 and 3 being done and step 2 open in the chart below.
    const int empty = addLine(7, u"2024-3-9"_s, {{u"工序"_s, u"5"_s}});
    addLine(7, u"2024-3-9"_s, {{u"客户"_s, u"张家"_s}});
    // Belongs to order 8, so it must not show up under order 7.
    addLine(8, u"2024-3-9"_s);
    for (int n = 1; n <= 3; ++n)
        db().execute(u"INSERT INTO 工序 (名称, x, y, w, h, 仓库代号, 排序号, 工资每工时) VALUES "
                     "('步%1', %2, 0, 1, 1, '001', '%1', 0)"_s.arg(n)
                         .arg(2 * n));
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    dlg.m_gridOrders.SetFocusCell(1, 6);
    EXPECT_EQ(dlg.m_nLineRows, 3);
    EXPECT_EQ(column(dlg.m_gridLines, 5), (QStringList{u"王家"_s, u"张家"_s}));
    // The order's customer is written into the line's record, not just displayed. The line that
    // already names 张家 keeps its own.
    EXPECT_EQ(stored(u"SELECT * FROM 生产明细 WHERE 序号=%1"_s.arg(empty), u"客户"_s), u"王家"_s);
    EXPECT_EQ(edit(dlg, "contentEdit")->text(), u"沙发"_s);
    EXPECT_TRUE(button(dlg, "deleteButton")->isEnabled());

    dlg.m_gridLines.SetFocusCell(1, 6);
    // Deletion applies to orders, so moving the focus to a line disables the button again.
    EXPECT_FALSE(button(dlg, "deleteButton")->isEnabled());
    ASSERT_EQ(dlg.m_pChart->Steps().size(), 3);
    // Steps 1 and 3 are done; the chart survives a repaint of the whole dialog.
    for (int pass = 0; pass < 2; ++pass) {
        dlg.repaint();
        const QImage shot = dlg.grab().toImage();
        for (const CProcessStep& step : dlg.m_pChart->Steps()) {
            // Top() needs the dialog height to place a step. Three pixels in from the corner
            // samples the fill and not the border.
            const QPoint inside(step.Left() + 3, step.Top(dlg.height()) + 3);
            const QColor expected = step.number == 2 ? QColor(Qt::white) : QColor(204, 232, 207);
            EXPECT_EQ(shot.pixelColor(inside), expected) << step.number << " pass " << pass;
        }
    }
}

TEST_F(ProductionDlgTest, SaveLinesStoresTheEditsAndShowsTheCut)
{
    addOrder(7, u"2024-3-9"_s);
    const int key = addLine(7, u"2024-3-9"_s, {{u"备注"_s, u"加急"_s}});
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    CGridCtrl& lines = dlg.m_gridLines;
    // Each of the 60 characters takes two bytes in GBK, 120 in all. The field is cut to 100 bytes,
    // which leaves 50 characters.
    const QString requirements = QString(60, u'皮');
    lines.SetItemText(1, 15, u"已下料"_s);  // 完成情况
    lines.SetItemText(1, 10, requirements); // 技术要求
    lines.SetItemText(1, 13, QString());    // 备注 emptied
    lines.SetItemText(1, 1, u"999"_s);      // 序号 edited: names no line
    QTest::mouseClick(button(dlg, "saveLinesButton"), Qt::LeftButton);
    // A key that matches no record is reported, yet the overlong text in that row has already been
    // cut in the grid.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"未找到序号"_s});
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::None);
    EXPECT_EQ(text::gbkLength(lines.GetItemText(1, 10)), 100);

    MessageBox::clear();
    // With the real key back, the same edits reach the record in the second save.
    lines.SetItemText(1, 1, QString::number(key));
    QTest::mouseClick(button(dlg, "saveLinesButton"), Qt::LeftButton);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    const QString statement = u"SELECT * FROM 生产明细 WHERE 序号=%1"_s.arg(key);
    EXPECT_EQ(stored(statement, u"完成情况"_s), u"已下料"_s);
    EXPECT_EQ(stored(statement, u"技术要求"_s), QString(50, u'皮'));
    // An emptied cell does not erase the stored value: the remark 加急 survives the save.
    EXPECT_EQ(stored(statement, u"备注"_s), u"加急"_s);
    EXPECT_TRUE(dlg.m_progress->isHidden());
}

TEST_F(ProductionDlgTest, DeleteRemovesTheOrderAndEmptiesTheLines)
{
    addOrder(7, u"2024-3-9"_s);
    addOrder(8, u"2024-3-9"_s);
    addLine(7, u"2024-3-9"_s);
    addLine(7, u"2024-3-9"_s);
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    // Qt ignores clicks on a disabled button, so OnDelete() is called directly to reach its own
    // check for a missing selection. The single recorded message comes from that call.
    QTest::mouseClick(button(dlg, "deleteButton"), Qt::LeftButton); // disabled
    dlg.OnDelete();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要删除的行！"_s});

    MessageBox::clear();
    dlg.m_gridOrders.SetFocusCell(1, 2);
    // The answer must be queued before the click, because the confirmation is asked while the
    // click is being handled.
    MessageBox::queueAnswer(ui::IDYES);
    QTest::mouseClick(button(dlg, "deleteButton"), Qt::LeftButton);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实要删除“王家”的订单“沙发”吗？"_s});
    // Confirming removes the order together with its lines and leaves an entry with the order code
    // in 操作记录.
    EXPECT_EQ(stored(u"SELECT * FROM 生产单 WHERE 生产单编码=7"_s, u"名称"_s), u"<none>"_s);
    EXPECT_EQ(stored(u"SELECT * FROM 生产明细 WHERE 生产单编码=7"_s, u"序号"_s), u"<none>"_s);
    EXPECT_EQ(stored(u"SELECT * FROM 操作记录"_s, u"操作内容"_s), u"删除订单:7"_s);
    // The remaining order moves up and is numbered 1 again, while its code in the next column
    // stays 8.
    EXPECT_EQ(column(dlg.m_gridOrders, 0), QStringList{u"1"_s});
    EXPECT_EQ(column(dlg.m_gridOrders, 1), QStringList{u"8"_s});
    EXPECT_EQ(dlg.m_nLineRows, 1);
    EXPECT_FALSE(button(dlg, "deleteButton")->isEnabled());
}

// The form edits a copy of the grid row: OK carries the values back to the grid, and the record
// keeps the old colour until the lines are saved.
TEST_F(ProductionDlgTest, DetailEditsOneLineInTheForm)
{
    addOrder(7, u"2024-3-9"_s);
    addLine(7, u"2024-3-9"_s, {{u"颜色"_s, u"红"_s}});
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    QString seenColor;
    // Stands in for the user while the form is modal. It reads and types into the form, presses OK
    // and hands back the result the form ended with. Any other dialog is cancelled.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto* form = qobject_cast<CProductionLineDlg*>(&d);
        if (!form)
            return int(ui::IDCANCEL);
        seenColor = form->findChild<QLineEdit*>(u"colorEdit"_s)->text();
        EXPECT_FALSE(form->findChild<QLineEdit*>(u"modelEdit"_s)->isEnabled());
        form->findChild<QLineEdit*>(u"colorEdit"_s)->setText(u"蓝"_s);
        QTest::mouseClick(form->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
        return form->endResult();
    });
    // No line has been clicked, yet the form opens on the only line listed. Further down, with two
    // lines and the focus cleared, the dialog asks for a selection instead.
    QTest::mouseClick(button(dlg, "detailButton"), Qt::LeftButton);
    EXPECT_EQ(seenColor, u"红"_s);
    EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 11), u"蓝"_s);
    EXPECT_EQ(stored(u"SELECT * FROM 生产明细"_s, u"颜色"_s), u"红"_s);

    addLine(7, u"2024-3-9"_s);
    // Focusing the order again reloads the line grid, which brings in the line just added.
    dlg.m_gridOrders.SetFocusCell(1, 1);
    dlg.m_gridLines.SetFocusCell(-1, -1);
    QTest::mouseClick(button(dlg, "detailButton"), Qt::LeftButton);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要查看的行！"_s});
}

TEST_F(ProductionDlgTest, ListPrintCarriesTheOrdersHeader)
{
    // The printed title takes its beginning from this line, with 订单 following in place of 生产管理系统.
    ASSERT_TRUE(text::writeLines(m_folder.file(u"Info.txt"_s), {u"XX公司生产管理系统"_s}));
    addOrder(7, u"2024-3-9"_s);
    addLine(7, u"2024-3-9"_s, {{u"检验记录"_s, u"合格品"_s}, {u"面料"_s, u"绒布"_s}});
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    const QString pdf = m_folder.file(u"list.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Accepts the dialogs met on the way to the printout. One that does not end on OnOK() is
    // cancelled, so the test cannot hang on it.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    QTest::mouseClick(button(dlg, "printListButton"), Qt::LeftButton);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"XX公司订单"_s)) << text.toStdString();
    // The header line ends in No:7-12; the digits of that run do not come back out of the PDF
    // (the page renderer's font), so the header texts themselves are checked in the rules.
    EXPECT_TRUE(text.contains(u"No:"_s));
    // The name printed is the order's 经手人, not the operator 张三 who is logged on.
    EXPECT_TRUE(text.contains(u"制表人:李四"_s));
    EXPECT_TRUE(text.contains(u"绒布"_s));
    // The inspection record is filled in on the line but is not among the printed columns.
    EXPECT_FALSE(text.contains(u"合格品"_s));
    QList<int> printed;
    for (int c = 1; c < kPrintColumnSlots; ++c)
        if (LastPrintJob().Column(c))
            printed.append(c);
    // 产品名称, 规格, 单位, 数量, 技术要求, 颜色, 面料, 备注, 交货日期.
    EXPECT_EQ(printed, (QList<int>{6, 7, 8, 9, 10, 11, 12, 13, 18}));
}

TEST_F(ProductionDlgTest, FormPrintsTwoCopiesAfterThePreview)
{
    addOrder(7, u"2024-3-9"_s);
    // Three runs of different characters make the wrapping countable: 60 characters break into
    // lines of 25, 25 and 10.
    const QString requirements = QString(25, u'甲') + QString(25, u'乙') + QString(10, u'丙');
    addLine(7, u"2024-3-9"_s, {{u"技术要求"_s, requirements}});
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    dlg.findChild<QCheckBox*>(u"twoLinesCheck"_s)->setChecked(true);
    const QString pdf = m_folder.file(u"form.pdf"_s);
    print::Printer::setTestOutput(pdf);

    // Cancelling the preview must stop everything after it: no output file and no printer dialog.
    ui::Dialog::setModalHandler([](ui::Dialog&) { return int(ui::IDCANCEL); });
    QTest::mouseClick(button(dlg, "printFormButton"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(print::Printer::dialogCount(), 0);

    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        EXPECT_NE(qobject_cast<COrderPreviewDlg*>(&d), nullptr);
        return int(ui::IDOK);
    });
    QTest::mouseClick(button(dlg, "printFormButton"), Qt::LeftButton);
    // The two-line option holds for one printout and is off again afterwards.
    EXPECT_EQ(dlg.m_bPrintTwoLines, 0);
    const QString text = pdfText(pdf);
    // One title per copy gives two, and each wrapped line below appears once in each copy.
    EXPECT_EQ(text.count(u"Dovrel家具有限公司生产制造单"_s), 2) << text.toStdString();
    EXPECT_EQ(text.count(QString(25, u'甲')), 2);
    EXPECT_EQ(text.count(QString(25, u'乙')), 2);
    EXPECT_EQ(text.count(QString(10, u'丙')), 2);
}

// Registration makes the dialogs known by class name, the form in which they are looked up here.
TEST_F(ProductionDlgTest, RegisteredForTheNavigationAndTheSalesDialog)
{
    RegisterProductionDialogs();
    EXPECT_TRUE(IsDialogRegistered(u"CProductionOrderQueryDlg"_s));
    EXPECT_TRUE(IsDialogRegistered(u"CProductionLineDlg"_s));
}

// A date the calendar does not have, typed into either range box, is told naming the box, for
// both queries; the window stays and the lists keep what they showed. The mended date queries.
TEST_F(ProductionDlgTest, ImpossibleRangeDatesAreToldAndTheWindowStays)
{
    addOrder(3, u"2024-3-9"_s);
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(column(dlg.m_gridOrders, 1), QStringList{u"3"_s});
    // Covers a day past the end of February, a thirteenth month and a date without a day.
    const struct
    {
        const char* box;
        QString text;
        const char* button;
        QString message;
    } cases[] = {
        {"dateFromEdit", u"2024-2-30"_s, "dateQueryButton",
         u"起始日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {"dateToEdit", u"2024-13-1"_s, "dateQueryButton", u"截止日期:2024-13-1 不是有效的日期，正确的格式是2000-01-01。"_s},
        {"dateFromEdit", u"2024-2-30"_s, "contentQueryButton",
         u"起始日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {"dateToEdit", u"2024-3"_s, "contentQueryButton", u"截止日期:2024-3 不是有效的日期，正确的格式是2000-01-01。"_s},
    };
    for (const auto& c : cases) {
        // Both boxes are made valid in each round, so the message can come only from the box under
        // test.
        edit(dlg, "dateFromEdit")->setText(u"2024-3-1"_s);
        edit(dlg, "dateToEdit")->setText(u"2024-3-31"_s);
        QLineEdit* box = edit(dlg, c.box);
        box->clear();
        // Typed key by key, so the text passes through the input handling of the box, which
        // setText() would bypass.
        QTest::keyClicks(box, c.text);
        MessageBox::clear();
        QTest::mouseClick(button(dlg, c.button), Qt::LeftButton);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message}) << c.box << c.button;
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(column(dlg.m_gridOrders, 1), QStringList{u"3"_s});
    }
    // Mended, the same query runs.
    edit(dlg, "dateFromEdit")->setText(u"2024-2-29"_s);
    // 2024-2-29 is a real leap day, and the range ends the day before the order of 2024-3-9. The
    // emptied list proves that the query ran and did not just keep the old rows.
    edit(dlg, "dateToEdit")->setText(u"2024-3-8"_s);
    MessageBox::clear();
    QTest::mouseClick(button(dlg, "dateQueryButton"), Qt::LeftButton);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_TRUE(column(dlg.m_gridOrders, 1).isEmpty());
}

// The line form keeps what it cannot take: a quantity of none or below one piece and a delivery
// date the calendar does not have are told, the form stays open, and the mended values go back.
TEST_F(ProductionDlgTest, LineFormRefusesQuantitiesAndDatesItCannotTake)
{
    addOrder(7, u"2024-3-9"_s);
    addLine(7, u"2024-3-9"_s);
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    // The first three cases leave the delivery date empty to test the quantity alone. The last one
    // has a valid quantity, so that the date is what gets refused.
    const struct
    {
        QString quantity;
        QString delivery;
        QString message;
    } cases[] = {
        {u"0"_s, u""_s, u"数量必须大于0！"_s},
        {u"-3"_s, u""_s, u"数量必须大于0！"_s},
        {u"2x"_s, u""_s, u"数量:2x数据中有非法字符!"_s},
        {u"4"_s, u"2024-2-30"_s, u"交货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    };
    for (const auto& c : cases) {
        bool stayed = false;
        ui::Dialog::setModalHandler([&](ui::Dialog& d) {
            auto* form = qobject_cast<CProductionLineDlg*>(&d);
            if (!form)
                return int(ui::IDCANCEL);
            auto type = [form](const QString& name, const QString& text) {
                QLineEdit* e = form->findChild<QLineEdit*>(name);
                e->clear();
                QTest::keyClicks(e, text);
            };
            type(u"quantityEdit"_s, c.quantity);
            type(u"deliveryDateEdit"_s, c.delivery);
            QTest::mouseClick(form->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
            // Noted before the handler returns, because the cancel that follows closes the form
            // either way.
            stayed = !form->isEnded();
            return form->isEnded() ? form->endResult() : int(ui::IDCANCEL);
        });
        MessageBox::clear();
        QTest::mouseClick(button(dlg, "detailButton"), Qt::LeftButton);
        EXPECT_TRUE(stayed) << c.quantity.toStdString();
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        // The grid still holds the quantity 2 that addLine() stores by default, so nothing refused
        // has leaked into it.
        EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 9), u"2"_s);
    }
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto* form = qobject_cast<CProductionLineDlg*>(&d);
        QLineEdit* quantity = form->findChild<QLineEdit*>(u"quantityEdit"_s);
        quantity->clear();
        QTest::keyClicks(quantity, u"20"_s);
        form->findChild<QLineEdit*>(u"deliveryDateEdit"_s)->setText(u"2024-2-29"_s);
        QTest::mouseClick(form->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
        return form->isEnded() ? form->endResult() : int(ui::IDCANCEL);
    });
    MessageBox::clear();
    QTest::mouseClick(button(dlg, "detailButton"), Qt::LeftButton);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // Column 9 is the quantity and column 18 the delivery date. Both accepted values arrive in the
    // grid row.
    EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 9), u"20"_s);
    EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 18), u"2024-2-29"_s);
}
