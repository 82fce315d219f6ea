#include "documents/TradeQueryDlg.h"
#include "PdfText.h"
#include "PressButton.h"
#include "ShopTest.h"
#include "TestRows.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "documents/DocumentDialogs.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/DispatchRegistry.h"
#include "ui/Progress.h"
#include "ui/print/PrintGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// GoogleTest builds a new fixture for each test, so the sale number starts again at zero, while
// the rights and the modal handler are global and are set by the tests that depend on them.
class TradeQueryDlgTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        // The date boxes and the month buttons count from this moment, so the expected texts such
        // as 2024-3-20 hold only while the clock stands here.
        openShop(options, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        print::Printer::setTestMode(true);
    }
    // Adds one line and keeps the sale's totals in step with it: every line raises 应收金额 by
    // quantity times price, and a 现金 line raises 已收金额 by the same sum. A credit line of 2 at 10
    // thus leaves 20 owed and nothing received. Returns the line's 序号.
    qint64 addSaleLine(double quantity, double price, const QString& settled, const QString& date,
                       const QString& name = u"书桌"_s)
    {
        // The first call creates the sale with zero totals; later calls in the same test add their
        // lines to it.
        if (!m_sale)
            m_sale = addRow(db(), u"销货单"_s, u"销货单编码"_s,
                            {{u"应收金额"_s, 0}, {u"已收金额"_s, 0}});
        // The sale owes what its lines on credit come to.
        db().execute(u"UPDATE 销货单 SET 应收金额=应收金额+?, 已收金额=已收金额+? "
                     u"WHERE 销货单编码=?"_s,
                     {quantity * price, settled == u"现金"_s ? quantity * price : 0.0, m_sale});
        // 进价 is half the price, so cost and profit each come to half the amount in the totals.
        return addRow(db(), u"销货明细"_s, u"序号"_s,
                      {{u"销货单编码"_s, m_sale},
                       {u"产品编码"_s, 5},
                       {u"产品"_s, name},
                       {u"日期"_s, date},
                       {u"数量"_s, quantity},
                       {u"单价"_s, price},
                       {u"进价"_s, price / 2},
                       {u"金额"_s, quantity * price},
                       {u"结帐情况"_s, settled},
                       {u"仓库代号"_s, u"001"_s}});
    }

    // Rights and title go in before initDialog, which reads them to decide on the mode and whether
    // to open at all. A refused dialog is still returned, already ended, so callers can test
    // isEnded.
    std::unique_ptr<CTradeQueryDlg> open(const QString& title, int rights = RIGHTS_ADMIN)
    {
        g_nUserRights = rights;
        auto dlg = std::make_unique<CTradeQueryDlg>();
        dlg->m_strTitle = title;
        dlg->initDialog();
        return dlg;
    }
    static QLineEdit* edit(QWidget& dlg, const QString& name)
    {
        return dlg.findChild<QLineEdit*>(name);
    }
    static QWidget* widget(QWidget& dlg, const QString& name)
    {
        return dlg.findChild<QWidget*>(name);
    }
    // Collects one field over the data rows; row 0 is the heading. The index counts fields, not
    // grid columns: in 销售查询 field 6 is the date, while grid column 6 is headed 规格.
    static QStringList column(const CTradeQueryDlg& dlg, int field)
    {
        QStringList texts;
        for (int r = 1; r < dlg.m_grid.GetRowCount(); ++r)
            texts.append(dlg.fieldText(r, field));
        return texts;
    }

    // Zero means that this test has no sale yet.
    qint64 m_sale = 0;
};

// Rights are checked per title. Finance alone does not open 应收帐款, and the pair that opens 进货查询 is
// refused for 应付帐款. A refusal ends the dialog with one message, an opening shows none.
TEST_F(TradeQueryDlgTest, RightsDecideWhetherTheListOpens)
{
    struct Case
    {
        QString title;
        int rights;
        bool opens;
    } cases[] = {
        {u"应收帐款"_s, RIGHT_FINANCE, false},
        {u"应付帐款"_s, RIGHT_PURCHASE_QUERY | RIGHT_WAREHOUSE, false},
        {u"进货查询"_s, RIGHT_PURCHASE_QUERY | RIGHT_WAREHOUSE, true},
        {u"应付帐款"_s, RIGHT_FINANCE | (RIGHT_WAREHOUSE << 1), true},
        {u"销售查询"_s, RIGHTS_ADMIN, true},
    };
    for (const Case& c : cases) {
        // Without this, a refusal in one case would still be in the log when the next case
        // compares it.
        MessageBox::clear();
        auto dlg = open(c.title, c.rights);
        EXPECT_EQ(!dlg->isEnded(), c.opens) << c.title.toStdString() << " " << c.rights;
        EXPECT_EQ(MessageBox::shownTexts(),
                  c.opens ? QStringList() : QStringList{u"无此操作权限!"_s});
        if (c.opens) {
            EXPECT_EQ(dlg->windowTitle(), c.title);
            EXPECT_EQ(dlg->m_strTable, TradeModeInfo(*TradeModeFromTitle(c.title)).table);
        }
    }
}

// Runs the dialog by its registered class name and checks that title and table from the navigation
// members reach it.
TEST_F(TradeQueryDlgTest, NavigationOpensTheModeItNames)
{
    RegisterDocumentDialogs();
    ASSERT_TRUE(IsDialogRegistered(u"CTradeQueryDlg"_s));
    QStringList titles;
    // Takes the place of the modal loop, so the dialog is looked at in its opened state and then
    // cancelled. The cast holds because this test runs no other dialog class.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        titles.append(d.windowTitle() + u'|' + static_cast<CTradeQueryDlg&>(d).m_strTable);
        return int(ui::IDCANCEL);
    });
    for (const auto& [title, table] :
         {std::pair{u"应付帐款"_s, u"进货明细"_s}, std::pair{u"销售查询"_s, u"销货明细"_s}}) {
        DialogMembers members;
        members.strTitle = title;
        members.strTable = table;
        RunRegisteredDialog(u"CTradeQueryDlg"_s, nullptr, members);
    }
    EXPECT_EQ(titles, (QStringList{u"应付帐款|进货明细"_s, u"销售查询|销货明细"_s}));
    UnregisterDialog(u"CTradeQueryDlg"_s);
}

// The lines come to 20 and 7, so the amount is 27.00, with cost and profit 13.50 each. The
// November line counts too, although it lies outside the dates shown in the boxes. Three rows are
// the heading and two lines.
TEST_F(TradeQueryDlgTest, OpensOnEveryLineThenDatesMonthStepsAndTotals)
{
    addSaleLine(2, 10, u"现金"_s, u"2024-3-5"_s);
    addSaleLine(1, 7, u"赊帐"_s, u"2023-11-5"_s);
    auto dlg = open(u"销售查询"_s);
    ASSERT_FALSE(dlg->isEnded());
    // The first list ignores the date boxes.
    EXPECT_EQ(dlg->m_nRowCount, 3);
    EXPECT_EQ(dlg->m_grid.GetRowHeight(2), 18);
    EXPECT_EQ(edit(*dlg, u"dateFromEdit"_s)->text(), u"2024-3-01"_s);
    EXPECT_EQ(edit(*dlg, u"dateToEdit"_s)->text(), u"2024-3-20"_s);
    EXPECT_EQ(edit(*dlg, u"amountEdit"_s)->text(), u"27.00"_s);
    EXPECT_EQ(edit(*dlg, u"costEdit"_s)->text(), u"13.50"_s);
    EXPECT_EQ(edit(*dlg, u"profitEdit"_s)->text(), u"13.50"_s);
    EXPECT_FALSE(edit(*dlg, u"costEdit"_s)->isHidden());
    EXPECT_TRUE(widget(*dlg, u"settleButton"_s)->isHidden());
    EXPECT_FALSE(dlg->m_grid.m_bEditable);
    EXPECT_EQ(dlg->m_grid.GetItemText(0, 6), u"规格"_s);
    EXPECT_EQ(dlg->m_grid.GetItemText(0, 11), u"金额"_s);

    // Only now do the dates apply: 2024-3-01 to 2024-3-20 keeps the March line and drops the
    // November one.
    PressButton(dlg.get(), u"dateQueryButton"_s);
    EXPECT_EQ(column(*dlg, 6), QStringList{u"2024-3-5"_s});

    struct Step
    {
        QString from;
        QString wantFrom;
        QString wantTo;
    } steps[] = {{u"2012-1-05"_s, u"2011-12-1"_s, u"2011-12-31"_s},
                 {u"2012-3-01"_s, u"2012-2-1"_s, u"2012-2-29"_s}};
    // The step goes by the month of the from date, whatever its day. January 2012 goes back over
    // the year's end to December 2011, and March 2012 finds the 29 days of a leap February.
    for (const Step& s : steps) {
        edit(*dlg, u"dateFromEdit"_s)->setText(s.from);
        PressButton(dlg.get(), u"previousMonthButton"_s);
        EXPECT_EQ(edit(*dlg, u"dateFromEdit"_s)->text(), s.wantFrom);
        EXPECT_EQ(edit(*dlg, u"dateToEdit"_s)->text(), s.wantTo);
    }
    PressButton(dlg.get(), u"currentMonthButton"_s);
    EXPECT_EQ(edit(*dlg, u"dateFromEdit"_s)->text(), u"2024-3-1"_s);
    EXPECT_EQ(edit(*dlg, u"dateToEdit"_s)->text(), u"2024-3-20"_s);

    // A date that is not whole: 日期查询 and 查询 do nothing, without a message.
    edit(*dlg, u"dateToEdit"_s)->setText(u"2024-3-01#) OR (1=1"_s);
    PressButton(dlg.get(), u"dateQueryButton"_s);
    PressButton(dlg.get(), u"searchButton"_s);
    // The heading and the March line are still listed, so the refused dates neither emptied nor
    // widened the list.
    EXPECT_EQ(dlg->m_nRowCount, 2);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

// A click on a cell adds its text to the search box, joined by a comma, which asks for rows that
// hold all the words; a semicolon asks for rows that hold one of them. Of the three clicks here
// the first leaves no text in the box.
TEST_F(TradeQueryDlgTest, ClickedCellsFeedTheSearchBox)
{
    addSaleLine(1, 10, u"现金"_s, u"2024-3-5"_s, u"甲"_s);
    addSaleLine(1, 20, u"现金"_s, u"2024-3-6"_s, u"乙"_s);
    addSaleLine(1, 30, u"现金"_s, u"2024-3-7"_s, u"丙"_s);
    auto dlg = open(u"销售查询"_s);
    for (int r = 1; r <= 3; ++r)
        dlg->m_grid.SetFocusCell(r, 5);
    EXPECT_EQ(edit(*dlg, u"searchEdit"_s)->text(), u"乙,丙"_s);
    PressButton(dlg.get(), u"searchButton"_s);
    EXPECT_EQ(dlg->m_nRowCount, 1); // no row holds both
    EXPECT_TRUE(widget(*dlg, u"deleteButton"_s)->isHidden());
    edit(*dlg, u"searchEdit"_s)->setText(u"乙;丙"_s);
    PressButton(dlg.get(), u"searchButton"_s);
    EXPECT_EQ(column(*dlg, 5), (QStringList{u"乙"_s, u"丙"_s}));
    // The totals follow the search: 20 and 30 are listed, the 10 of the first line is left out.
    EXPECT_EQ(edit(*dlg, u"amountEdit"_s)->text(), u"50.00"_s);
    PressButton(dlg.get(), u"showAllButton"_s);
    EXPECT_EQ(dlg->m_nRowCount, 4);
    EXPECT_TRUE(edit(*dlg, u"searchEdit"_s)->text().isEmpty());
    EXPECT_FALSE(widget(*dlg, u"deleteButton"_s)->isHidden());
}

// With 2001 lines the fill reports 1, then 2, and closes with 0. The amount is 2001 times 1 times
// 2, or 4002.00.
TEST_F(TradeQueryDlgTest, FillReportsProgressAndEndsItAtZero)
{
    // Puts all the inserts into one commit, which must be done before the dialog reads the table.
    db::Transaction transaction(db());
    for (int i = 0; i < 2001; ++i)
        db().execute(u"INSERT INTO 进货明细 (进货单编码,产品编码,数量,单价) VALUES (1,?,1,2)"_s,
                     {i});
    transaction.commit();
    QList<int> shown;
    SetProgressHandler([&shown](int pos) { shown.append(pos); });
    auto dlg = open(u"进货查询"_s);
    // The handler refers to the local list of positions, so it is taken out before that list goes
    // out of scope.
    SetProgressHandler({});
    EXPECT_EQ(shown, (QList<int>{1, 2, 0}));
    EXPECT_EQ(edit(*dlg, u"amountEdit"_s)->text(), u"4002.00"_s);
}

// With no lines the grid keeps its heading row and the amount reads 0.00 instead of staying blank.
// 外购查询 also hides the cost box that 销售查询 shows.
TEST_F(TradeQueryDlgTest, EmptyListShowsZeroTotals)
{
    auto dlg = open(u"外购查询"_s);
    EXPECT_EQ(dlg->m_nRowCount, 1);
    EXPECT_EQ(edit(*dlg, u"amountEdit"_s)->text(), u"0.00"_s);
    EXPECT_TRUE(edit(*dlg, u"costEdit"_s)->isHidden());
}

// Settling moves the credit sum from 债权 to 现金 in the first ledger row. Lines of 30 and 20 make 50,
// so cash goes from 100 to 150 and claims from 80 to 30. A later save must not post or insert
// anything again.
TEST_F(TradeQueryDlgTest, SettlingEveryListedRowThenSavingAddsNoLine)
{
    db().execute(u"DELETE FROM 收支明细表"_s);
    db().execute(u"INSERT INTO 收支明细表 (日期,收支类别,收支名称,现金,债权,债务) VALUES "
                 u"('2024-1-1','合计项','初始化',100,80,0)"_s);
    // Kept to find this line in the table after it has been edited as row 1.
    const qint64 a = addSaleLine(1, 30, u"赊帐"_s, u"2024-3-5"_s);
    addSaleLine(2, 10, u"赊帐"_s, u"2024-3-6"_s);
    auto dlg = open(u"应收帐款"_s);
    ASSERT_EQ(dlg->m_nRowCount, 3);
    EXPECT_FALSE(widget(*dlg, u"settleButton"_s)->isHidden());
    EXPECT_FALSE(widget(*dlg, u"settleButton"_s)->isEnabled());
    EXPECT_TRUE(dlg->m_grid.m_bEditable);
    EXPECT_EQ(dlg->m_grid.m_strChoices[11][1], u"现金"_s);
    EXPECT_EQ(dlg->m_grid.m_strChoices[11][2], u"赊帐"_s);
    EXPECT_EQ(dlg->m_grid.GetFixedColumnCount(), 6);
    // The settle button stays disabled until a row has the focus.
    dlg->m_grid.SetFocusCell(1, 7);
    ASSERT_TRUE(widget(*dlg, u"settleButton"_s)->isEnabled());

    QStringList runs;
    // Answers the choice dialog by taking all rows. Its real result is returned, so an OK that did
    // not end it would show up in the checks below.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        runs.append(d.windowTitle());
        d.findChild<QAbstractButton*>(u"allRowsRadio"_s)->click();
        PressButton(&d, u"okButton"_s);
        return d.endResult();
    });
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(dlg.get(), u"settleButton"_s);
    EXPECT_EQ(runs, QStringList{u"结帐选择"_s});
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入50.00元现金吗?"_s});
    EXPECT_FALSE(widget(*dlg, u"settleButton"_s)->isEnabled());
    EXPECT_EQ(column(*dlg, 11), (QStringList{u"现金"_s, u"现金"_s}));
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 现金 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 150);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 债权 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 30);
    // The opening row and two more added by the settlement.
    EXPECT_EQ(count(u"收支明细表"_s), 3);

    // An edit after the settlement: only that cell is written, no line is added.
    dlg->m_grid.SetItemText(1, 18, u"已结"_s); // 备注
    // SetItemText only changes the cell; the notification tells the dialog that an edit was
    // finished, as it would be after typing.
    dlg->m_grid.SendNotify(1, 18, GRIDN_ENDEDIT);
    PressButton(dlg.get(), u"saveButton"_s);
    // The one text is still the question from the settlement, so the save itself showed no
    // message.
    EXPECT_EQ(MessageBox::shownTexts().size(), 1)
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(count(u"销货明细"_s), 2);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 销货明细 WHERE 序号=%1"_s.arg(a)).toString(), u"已结"_s);
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细 WHERE 序号=%1"_s.arg(a)).toString(),
              u"现金"_s);
}

// With a single row there is nothing to choose, so the question comes at once. 3 times 12.347 is
// 37.041, shown as 37.04. The answer no leaves the line on credit and the button enabled.
TEST_F(TradeQueryDlgTest, OneListedLineIsSettledWithoutTheChoice)
{
    addSaleLine(3, 12.347, u"赊帐"_s, u"2024-3-5"_s);
    auto dlg = open(u"应收帐款"_s);
    dlg->m_grid.SetFocusCell(1, 7);
    int runs = 0;
    ui::Dialog::setModalHandler([&](ui::Dialog&) {
        ++runs;
        return int(ui::IDCANCEL);
    });
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(dlg.get(), u"settleButton"_s);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入37.04元现金吗?"_s});
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细"_s).toString(), u"赊帐"_s);
    EXPECT_TRUE(widget(*dlg, u"settleButton"_s)->isEnabled());
}

TEST_F(TradeQueryDlgTest, SaveRefusesACostThatIsNotANumber)
{
    addSaleLine(2, 10, u"赊帐"_s, u"2024-3-5"_s);
    auto dlg = open(u"应收帐款"_s);
    EXPECT_FALSE(widget(*dlg, u"saveButton"_s)->isEnabled());
    // Goes from field name to field index to grid column, so the test does not depend on where 进价
    // is shown.
    const int cost = dlg->m_nColumnPosition[int(dlg->m_strFieldName.indexOf(u"进价"_s))];
    dlg->m_grid.SetItemText(1, cost, u"12a"_s);
    dlg->m_grid.SendNotify(1, cost, GRIDN_ENDEDIT);
    PressButton(dlg.get(), u"saveButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"进价:12a数据中有非法字符!"_s});
    // Half of the price 10, as stored by addSaleLine: the refused text did not reach the table.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 进价 FROM 销货明细"_s).toDouble(), 5);
}

// Both presses ask the same question, and only yes deletes. Row 2 is 椅, so 柜 must remain. After
// the deletion the list is shorter and the button is disabled until a row is picked again.
TEST_F(TradeQueryDlgTest, DeleteAsksAndRemovesTheSelectedOutsourcedLine)
{
    addRow(db(), u"外购明细"_s, u"序号"_s,
           {{u"外购单编码"_s, 4},
            {u"产品编码"_s, 8},
            {u"产品名称"_s, u"柜"_s},
            {u"数量"_s, 1},
            {u"单价"_s, 20},
            {u"日期"_s, u"2024-3-6"_s}});
    addRow(db(), u"外购明细"_s, u"序号"_s,
           {{u"外购单编码"_s, 4},
            {u"产品编码"_s, 9},
            {u"产品名称"_s, u"椅"_s},
            {u"数量"_s, 2},
            {u"单价"_s, 20},
            {u"日期"_s, u"2024-3-6"_s}});
    auto dlg = open(u"外购查询"_s);
    ASSERT_EQ(dlg->m_nRowCount, 3);
    ASSERT_FALSE(widget(*dlg, u"deleteButton"_s)->isEnabled());
    dlg->m_grid.SetFocusCell(2, 7);
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(dlg.get(), u"deleteButton"_s);
    EXPECT_EQ(count(u"外购明细"_s), 2);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(dlg.get(), u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList(2, u"删除数据后会导致统计不正确，确实要删除吗？"_s));
    EXPECT_EQ(count(u"外购明细"_s), 1);
    EXPECT_EQ(scalar(u"SELECT 产品名称 FROM 外购明细"_s).toString(), u"柜"_s);
    EXPECT_EQ(dlg->m_nRowCount, 2);
    EXPECT_FALSE(widget(*dlg, u"deleteButton"_s)->isEnabled());
}

// These rights are enough to open the list, but not to see its delete button.
TEST_F(TradeQueryDlgTest, DeleteIsForTheAdministratorOnly)
{
    auto dlg = open(u"进货查询"_s, RIGHT_PURCHASE_QUERY | RIGHT_WAREHOUSE);
    EXPECT_TRUE(widget(*dlg, u"deleteButton"_s)->isHidden());
}

// The first print writes one width per field and one for the row heading. Column 1 gets width 0
// and so takes no room on paper.
TEST_F(TradeQueryDlgTest, PrintCreatesTheWidthFileAndPrintsTheShownColumns)
{
    addSaleLine(2, 10, u"现金"_s, u"2024-3-5"_s, u"书桌甲"_s);
    auto dlg = open(u"销售查询"_s);
    const QString pdf = m_shop->file(u"list.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Confirms the dialog that printing opens; if OK did not end it, cancel is returned.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(dlg.get(), u"printButton"_s);
    const QStringList widths =
        text::readLines(theApp.m_strDataFolder + u"打印进货查询列表宽.txt"_s);
    ASSERT_EQ(widths.size(), dlg->m_nFieldCount + 1);
    EXPECT_EQ(widths[0], u"40"_s);
    EXPECT_EQ(widths[1], u"0"_s);
    EXPECT_EQ(dlg->m_grid.GetWindowText(), u"销售查询"_s);
    EXPECT_EQ(LastPrintJob().Column(1), 0);
    EXPECT_EQ(LastPrintJob().Column(5), 150);
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(u"销售查询"_s)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"书桌甲"_s)) << printed.toStdString();

    // The file, once there, sets the list's widths at the next print.
    ASSERT_TRUE(text::writeLines(theApp.m_strDataFolder + u"打印进货查询列表宽.txt"_s,
                                 {u"40"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"200"_s}));
    PressButton(dlg.get(), u"printButton"_s);
    // Column 5 takes the sixth entry of the file, since entry 0 is the row heading. Screen grid
    // and print job both follow it.
    EXPECT_EQ(dlg->m_grid.GetColumnWidth(5), 200);
    EXPECT_EQ(LastPrintJob().Column(5), 200);
}

} // namespace

namespace {

// The DISABLED_ prefix keeps this out of normal runs. It checks nothing and only saves pictures of
// two modes over the same three lines.
TEST_F(TradeQueryDlgTest, DISABLED_Screenshot)
{
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    addSaleLine(2, 10, u"现金"_s, u"2024-3-5"_s, u"实木书桌"_s);
    addSaleLine(1, 1280, u"赊帐"_s, u"2024-3-6"_s, u"布艺沙发三人位"_s);
    addSaleLine(4, 35.5, u"赊帐"_s, u"2024-3-9"_s, u"餐椅"_s);
    for (const QString& title : {u"销售查询"_s, u"应收帐款"_s}) {
        auto dlg = open(title);
        dlg->resize(1000, 460);
        dlg->show();
        // Lets layout and painting take place before the window is grabbed.
        QApplication::processEvents();
        dlg->grab().save(
            out + (title == u"销售查询"_s ? u"trade-sales.png"_s : u"trade-receivables.png"_s));
    }
}

} // namespace
