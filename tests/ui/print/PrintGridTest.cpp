/*
 * Prints small and very large tables to PDF files in the printer's test mode and reads the pages
 * back, or lays out one page and checks its texts, lines and widths directly. A printed job passes
 * through the settings dialog, answered by a modal handler, then the printer choice, then the file
 * set with setTestOutput, so handler and output must be in place before PrintGridRows. Laid-out
 * pages take their columns from the shared s_job through pageParams, so the columns must be set
 * first. The fixture supplies the fixed clock and the folder for settings and output.
 */
#include "ui/print/PrintGrid.h"
#include "PrintTestSupport.h"
#include "QStringPrint.h"
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/print/FontMap.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "ui/Progress.h"
#include "ui/grid/GridCtrl.h"
#include "ui/print/MoneyText.h"
#include "ui/print/PrintSettingsDlg.h"

#include <QFile>
#include <QPageSize>
#include <QRegularExpression>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A title row and ten rows: 序号, 产品名称, 数量, 金额.
TableSource tenRows(const QStringList& amounts = {})
{
    QList<QStringList> rows = {{u"序号"_s, u"产品名称"_s, u"数量"_s, u"金额"_s}};
    // Row 0 holds the titles, so data rows count from 1. Without amounts, row i costs i * 100;
    // with a shorter list, QList::value gives the rows past its end an empty amount.
    for (int i = 1; i <= 10; ++i)
        rows.append({QString::number(i), u"品名%1号"_s.arg(i), QString::number(i),
                     amounts.isEmpty() ? QString::number(i * 100) : amounts.value(i - 1)});
    return TableSource(rows, {40, 120, 60, 80});
}

// The job the tests print with: its columns as setColumns sets them.
CPrintJob s_job;

void setColumns(std::initializer_list<int> cols)
{
    // Starting from a new job drops the remark, texts and widths an earlier test left in the
    // shared one. A width of 1 asks for the column at its screen width; larger numbers fix the
    // width.
    s_job = CPrintJob();
    for (int c : cols)
        s_job.SetColumn(c, 1);
}

// Answers the settings dialog: rows per page, fill and (when given) the table's font, then OK.
void answerSettings(int rowsPerPage, bool fill, int bodyFont = 0)
{
    // The handler runs later, inside the print call, so it captures its values by copy. The cast
    // holds only while the settings dialog is the one modal dialog opened under this handler.
    ui::Dialog::setModalHandler([=](ui::Dialog& d) {
        auto& dlg = static_cast<CPrintSettingsDlg&>(d);
        // The rows edit is found by its place among the dialog's line edits, so an edit added
        // before it would shift the index. Other tests reach the same edit by its id, 1008.
        dlg.findChildren<QLineEdit*>()[2]->setText(QString::number(rowsPerPage));
        if (bodyFont > 0)
            qobject_cast<QLineEdit*>(dlg.GetDlgItem(1011))->setText(QString::number(bodyFont));
        // The member and the check box are both set, so they agree when OnOK runs.
        dlg.m_bFillBlankRows = fill;
        dlg.GetDlgItem(1075)->setProperty("checked", fill);
        dlg.OnOK();
        // A number above what the page holds was lowered: the operator confirms it.
        if (!dlg.isEnded())
            dlg.OnOK();
        // A dialog still open after the second OK counts as cancelled, and the caller then prints
        // nothing.
        return dlg.isEnded() ? dlg.endResult() : int(ui::IDCANCEL);
    });
}

class PrintGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        print::Printer::setTestMode(true);
        // GoogleTest builds a new fixture for each test, so the app folder points at this test's
        // own TestFolder instead of a shared one.
        theApp.m_strAppFolder = m_dir.path();
        // The printed date comes from this clock, which is why expectations can name 2008年01月05日.
        platform::Clock::setFixedNow(QDateTime(QDate(2008, 1, 5), QTime(9, 5, 3)));
    }
    void TearDown() override { print::Printer::setTestMode(false); }

    TestFolder m_dir;
};

// The end row is not part of the page: 1 and 5 mean rows 1 to 4. The columns are copied from s_job
// at this moment, so a later setColumns does not reach parameters already made.
PrintPageParams pageParams(int first, int end, bool fill)
{
    PrintPageParams p;
    p.firstRow = first;
    p.endRow = end;
    p.title = u"产品清单"_s;
    p.fill = fill;
    p.columns = s_job.columns;
    return p;
}

} // namespace

TEST_F(PrintGridTest, TenRowsAtFourPerPagePrintThreePages)
{
    // Ten rows at four a page give pages of 4, 4 and 2 rows.
    setColumns({1, 2, 3});
    answerSettings(4, false);
    const QString pdf = m_dir.file(u"out.pdf"_s);
    print::Printer::setTestOutput(pdf);
    PrintGridRows(tenRows(), u"产品清单"_s, s_job);

    ASSERT_EQ(pdfPageCount(pdf), 3);
    // The first and last row of each page mark its limits. The closing 号 keeps 品名1号 from being
    // found inside 品名10号.
    const QList<QStringList> expectedRows = {{u"品名1号"_s, u"品名4号"_s},
                                             {u"品名5号"_s, u"品名8号"_s},
                                             {u"品名9号"_s, u"品名10号"_s}};
    // Each page totals its own rows, with nothing carried over: 100 + 200 + 300 + 400 = 1000, then
    // 500 to 800 give 2600, and 900 + 1000 = 1900.
    const QStringList totals = {u"合计金额：壹仟元整"_s, u"合计金额：贰仟陆佰元整"_s,
                                u"合计金额：壹仟玖佰元整"_s};
    const QStringList figures = {u"(小写:1,000.00元)"_s, u"(小写:2,600.00元)"_s,
                                 u"(小写:1,900.00元)"_s};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfPageText(pdf, page);
        EXPECT_TRUE(text.contains(u"产品清单"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"日期:2008年01月05日"_s)) << text.toStdString();
        for (const QString& row : expectedRows[page - 1])
            EXPECT_TRUE(text.contains(row)) << page << ' ' << row.toStdString();
        EXPECT_TRUE(text.contains(totals[page - 1])) << text.toStdString();
        EXPECT_TRUE(text.contains(figures[page - 1])) << text.toStdString();
    }
    EXPECT_FALSE(pdfPageText(pdf, 1).contains(u"品名5号"_s));
    EXPECT_FALSE(pdfPageText(pdf, 3).contains(u"品名8号"_s));
}

TEST_F(PrintGridTest, FillRulesTheLastPageToFullRows)
{
    setColumns({1, 2, 3});
    const TableSource grid = tenRows();
    for (bool fill : {false, true}) {
        // Rows 9 to 12 are asked for but the table ends at 10. Two rows carry data either way;
        // filling adds the two empty ruled rows that bring the page to four.
        const PrintPageModel page = LayoutGridPage(grid, pageParams(9, 13, fill));
        EXPECT_EQ(page.dataRows, 2);
        EXPECT_EQ(page.ruledRows, fill ? 4 : 2);
        // Rows 9 and 10 drawn, nothing of a row 11.
        EXPECT_EQ(page.find(u"品名10号"_s).size(), 1);
    }
}

TEST_F(PrintGridTest, PageTotals)
{
    setColumns({1, 3});
    const struct
    {
        QStringList amounts;
        bool totalRow;
        const char16_t* capitals;
        const char16_t* figures;
    } cases[] = {
        {{u"100"_s, u"5"_s, u".5"_s, u""_s}, true, u"合计金额：壹佰零伍元伍角", u"(小写:105.50元)"},
        // A floating-point residue is no total.
        {{u"0.1"_s, u"0.2"_s, u"-0.3"_s, u""_s}, false, u"", u""},
        {{u"-1234.5"_s, u"0"_s, u""_s, u""_s}, true, u"合计金额：负壹仟贰佰叁拾肆元伍角",
         u"(小写:-1,234.50元)"},
    };
    // The page covers the four amounts of a case. In doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17,
    // so a plain test against zero would print a total line for nothing.
    for (const auto& c : cases) {
        const PrintPageModel page = LayoutGridPage(tenRows(c.amounts), pageParams(1, 5, false));
        EXPECT_EQ(page.hasTotalRow, c.totalRow) << c.amounts.join(u',').toStdString();
        // A case without a total starts as found, and the check inside the loop fails if a total
        // text turns up after all. A case with one must meet it in the loop.
        bool found = !c.totalRow;
        for (const auto& t : page.texts) {
            if (t.text.startsWith(u"合计金额"_s)) {
                EXPECT_TRUE(c.totalRow);
                // The capitals open the text and the figures close it, with blanks between them,
                // so the two ends are compared separately instead of the whole string.
                EXPECT_TRUE(t.text.startsWith(QString::fromUtf16(c.capitals))) << t.text.toStdString();
                EXPECT_TRUE(t.text.endsWith(QString::fromUtf16(c.figures))) << t.text.toStdString();
                // The figures are pushed to the right end of the table.
                EXPECT_GE(PrintTextWidth(t.font, t.text) + 100 + 30, page.tableRight);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(PrintGridTest, NegativeTotalOnThePrintedPage)
{
    setColumns({1, 3});
    answerSettings(10, false);
    const QString pdf = m_dir.file(u"neg.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Eight of the ten rows have no amount, so the page total is -50 - 0.5 = -50.50. Ten rows a
    // page keep it all on page 1.
    PrintGridRows(tenRows({u"-50"_s, u"-0.5"_s}), u"退货清单"_s, s_job);
    const QString text = pdfPageText(pdf, 1);
    EXPECT_TRUE(text.contains(u"合计金额：负伍拾元伍角"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"(小写:-50.50元)"_s)) << text.toStdString();
}

TEST_F(PrintGridTest, PrintInfoIsRewrittenAndSecondJobAsksNoPrinter)
{
    setColumns({1, 2});
    answerSettings(4, true);
    print::Printer::setTestOutput(m_dir.file(u"a.pdf"_s));
    PrintGridRows(tenRows(), u"清单"_s, s_job);
    QFile info(PrintSettingsPath(u"清单"_s));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The lines are left margin, top margin, rows a page, title font height, body font height and
    // the fill flag as 1. The last line has no line end, so the comparison fails if one is added.
    EXPECT_EQ(info.readAll(), QByteArray("100\r\n50\r\n4\r\n50\r\n30\r\n1"));
    info.close();
    EXPECT_EQ(print::Printer::dialogCount(), 1);

    // The second job reads the settings back and prints on the same printer without asking.
    int rowsShown = 0;
    bool fillShown = false;
    // This handler changes nothing before OK: it notes what the dialog offers, which must be what
    // the first job saved. It captures locals by reference, so they have to live through the print
    // call.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& dlg = static_cast<CPrintSettingsDlg&>(d);
        rowsShown = dlg.m_nRowsPerPage;
        fillShown = dlg.m_bFillBlankRows;
        dlg.OnOK();
        return dlg.endResult();
    });
    const QString second = m_dir.file(u"b.pdf"_s);
    print::Printer::setTestOutput(second);
    PrintGridRows(tenRows(), u"清单"_s, s_job);
    EXPECT_EQ(rowsShown, 4);
    EXPECT_TRUE(fillShown);
    // The count still stands at one after two jobs, which shows that the second went to the
    // printer already chosen.
    EXPECT_EQ(print::Printer::dialogCount(), 1);
    EXPECT_EQ(pdfPageCount(second), 3);
}

TEST_F(PrintGridTest, CancelledSettingsOrPrinterPrintNothing)
{
    setColumns({1});
    const QString pdf = m_dir.file(u"none.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // No modal handler: the settings dialog is cancelled.
    PrintGridRows(tenRows(), u"清单"_s, s_job);
    // Cancelling the settings ends the job before anything is saved and before the printer is
    // asked.
    EXPECT_FALSE(QFile::exists(PrintSettingsPath(u"清单"_s)));
    EXPECT_EQ(print::Printer::dialogCount(), 0);

    answerSettings(4, false);
    // Now the settings are accepted and the printer is refused. The settings file exists all the
    // same, because it is written before the printer dialog; no printer counts as chosen and no
    // PDF appears.
    print::Printer::setTestAnswerOk(false);
    PrintGridRows(tenRows(), u"清单"_s, s_job);
    EXPECT_TRUE(QFile::exists(PrintSettingsPath(u"清单"_s)));
    EXPECT_EQ(print::Printer::dialogCount(), 1);
    EXPECT_FALSE(print::Printer::chosen());
    EXPECT_FALSE(QFile::exists(pdf));

    // A grid of its title row alone prints nothing and asks nothing.
    print::Printer::setTestAnswerOk(true);
    PrintGridRows(TableSource({{u"序号"_s}}, {40}), u"清单"_s, s_job);
    // The count stays at one from the job before, although the printer would now answer OK: a
    // table without data rows ends before that question.
    EXPECT_EQ(print::Printer::dialogCount(), 1);
}

TEST_F(PrintGridTest, PrintThatCannotStartIsReported)
{
    setColumns({1});
    answerSettings(4, false);
    // The folder does not exist, so the PDF cannot be created. The job must tell the operator in
    // exactly one message instead of failing silently.
    print::Printer::setTestOutput(m_dir.file(u"no/such/folder/out.pdf"_s));
    PrintGridRows(tenRows(), u"清单"_s, s_job);
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_TRUE(ui::MessageBox::shownTexts()[0].contains(u"打印"_s));
}

TEST_F(PrintGridTest, SettingsFileMissingLinesAndJunk)
{
    text::writeBytes(m_dir.file(u"PrintInfo.txt"_s), "120abc\r\n60\r\n7\r\n");
    // The starting values differ from each other and from the file, so it shows which were read.
    // The digits in front of "abc" count as 120, and the fields whose lines are missing keep what
    // they held, here 4 and true.
    PrintInfo info{1, 2, 3, 4, 5, true};
    ASSERT_TRUE(ReadPrintInfo(m_dir.file(u"PrintInfo.txt"_s), &info));
    EXPECT_EQ(info.leftMargin, 120);
    EXPECT_EQ(info.topMargin, 60);
    EXPECT_EQ(info.rowsPerPage, 7);
    EXPECT_EQ(info.titleFontHeight, 4);
    EXPECT_TRUE(info.fillBlankRows);
    // A missing file is told apart from a short one by the false result.
    EXPECT_FALSE(ReadPrintInfo(m_dir.file(u"none.txt"_s), &info));
}

TEST_F(PrintGridTest, SettingsDialogRefusesOutOfRangeEntries)
{
    // The cases sit just outside each range, so an off-by-one limit is caught: 0 and 101 for 1 to
    // 100, -1 and 2001 for 0 to 2000. A number too large for an int gets the same message as
    // letters, not the range message.
    const struct
    {
        int id;
        const char16_t* value;
        const char16_t* message;
    } cases[] = {
        {1006, u"2001", u"请输入一个介于 0 和 2000 之间的整数。"},
        {1006, u"-1", u"请输入一个介于 0 和 2000 之间的整数。"},
        {1008, u"0", u"请输入一个介于 1 和 100 之间的整数。"},
        {1008, u"101", u"请输入一个介于 1 和 100 之间的整数。"},
        {1010, u"abc", u"请输入一个整数。"},
        {1007, u"2001", u"请输入一个介于 0 和 2000 之间的整数。"},
        {1007, u"-5", u"请输入一个介于 0 和 2000 之间的整数。"},
        {1010, u"0", u"请输入一个介于 1 和 500 之间的整数。"},
        {1011, u"501", u"请输入一个介于 1 和 500 之间的整数。"},
        {1011, u"99999999999", u"请输入一个整数。"},
    };
    for (const auto& c : cases) {
        // The shown messages pile up, so they are cleared before each case; otherwise the
        // comparison with a single message would fail from the second case on.
        ui::MessageBox::clear();
        CPrintSettingsDlg dlg;
        dlg.initDialog();
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(c.id));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf16(c.value));
        dlg.OnOK();
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{QString::fromUtf16(c.message)});
        // A refused entry leaves the dialog open and the left margin at its starting 100, even
        // when the faulty edit is another one.
        EXPECT_EQ(dlg.m_nLeftMargin, 100);
    }
    // The upper limit itself is accepted. Rows and title height keep their defaults of 50 and 90;
    // without a m_rowsThatFit rule nothing lowers the rows.
    CPrintSettingsDlg dlg;
    dlg.initDialog();
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(1006))->setText(u"2000"_s);
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(1009))->setText(u"新标题"_s);
    dlg.OnOK();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.m_nLeftMargin, 2000);
    EXPECT_EQ(dlg.m_strTitle, u"新标题"_s);
    EXPECT_EQ(dlg.m_nRowsPerPage, 50);
    EXPECT_EQ(dlg.m_nTitleFontHeight, 90);
}

// A hand-edited PrintInfo.txt with numbers at the ends of the int range prints with the
// settings brought into range, and the layout itself never overflows on such numbers.
TEST_F(PrintGridTest, ExtremeSettingsNeitherOverflowNorHang)
{
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    EXPECT_EQ(BoundedPrintInfo({-7, 2147483647, 2147483647, 0, -2147483647 - 1, true})
                  .rowsPerPage,
              100);
    // Each value goes to the nearer end of its range: -7 to 0, the largest int to 2000 or 500, and
    // zero rows or zero height to 1.
    const PrintInfo bounded = BoundedPrintInfo({-7, 2147483647, 0, 0, 2147483647, true});
    EXPECT_EQ(bounded.leftMargin, 0);
    EXPECT_EQ(bounded.topMargin, 2000);
    EXPECT_EQ(bounded.rowsPerPage, 1);
    EXPECT_EQ(bounded.titleFontHeight, 1);
    EXPECT_EQ(bounded.bodyFontHeight, 500);

    setColumns({0, 1, 2, 3});
    const TableSource grid = tenRows();
    for (bool wholesale : {false, true}) {
        // The parameters go to the layout directly, not through BoundedPrintInfo, so the layout
        // must cope by itself. With filling on, the end row asks for about two billion ruled rows;
        // ten carry data and the ruled ones must stop by 1000.
        PrintPageParams p = pageParams(1, 2147483647, true);
        if (wholesale)
            p.title = u"Dovrel家具有限公司批发送货单"_s;
        p.top = 2147483647;
        p.left = 2147483647;
        const PrintPageModel page = LayoutGridPage(grid, p);
        EXPECT_EQ(page.dataRows, 10);
        EXPECT_LE(page.ruledRows, 1000);
        // An int sum of the largest top margin and a row offset would wrap to a negative position,
        // so a y above zero shows that no text was placed by such a sum.
        for (const auto& t : page.texts)
            EXPECT_GT(t.y, 0) << t.text.toStdString();
    }
}

namespace {

// 序号 | 产品名称 | 单价 | 金额 | 数量 | 备注
TableSource moneyGrid(const QList<QStringList>& data, QList<int> widths = {40, 80, 60, 60, 40, 40})
{
    // The title row is put in front, so data again starts at row 1. A caller's width of 0 stands
    // for a column hidden on screen.
    QList<QStringList> rows = {{u"序号"_s, u"产品名称"_s, u"单价"_s, u"金额"_s, u"数量"_s,
                                u"备注"_s}};
    rows += data;
    return TableSource(rows, widths);
}

qreal leftEdgeOf(const PrintPageModel& page, const QString& text)
{
    // Gives the x of the first match, which is where the cell's text starts, 15 inside the column.
    // -1 means not found and matches no expected place.
    const auto found = page.find(text);
    return found.isEmpty() ? -1 : found[0].x;
}

} // namespace

TEST_F(PrintGridTest, MoneyCellsAndAlignment)
{
    setColumns({1, 2, 3, 4});
    const TableSource grid = moneyGrid({{u"1"_s, u"沙发"_s, u"12"_s, u".5"_s, u"3"_s, QString()},
                                        {u"2"_s, u"茶几"_s, u"1.5"_s, QString(), u"4"_s, QString()}});
    const PrintPageModel page = LayoutGridPage(grid, pageParams(1, 3, false));
    // Collects the money cells in drawing order, row by row. The total also has a point, so texts
    // with a bracket are left out, as is the date. The empty amount adds nothing: three figures
    // come from four money cells.
    QStringList money;
    for (const auto& t : page.texts)
        if (t.text.trimmed().contains(u'.') && !t.text.contains(u'(') && !t.text.contains(u"日期"_s))
            money << t.text.trimmed();
    EXPECT_EQ(money, (QStringList{u"12.00"_s, u"0.50"_s, u"1.50"_s}));
    // Money is right-aligned: blanks in front; names as they are.
    for (const auto& t : page.texts) {
        if (t.text.trimmed() == u"12.00") {
            EXPECT_TRUE(t.text.startsWith(u' '));
        }
    }
    EXPECT_EQ(page.find(u"沙发"_s).size(), 1);
    // The total is held in whole cents and adds up the 金额 column alone: 0.5 and an empty cell give
    // 50, while the unit prices 12 and 1.5 stay out.
    EXPECT_EQ(page.totalCents, 50);
}

// Every column that holds money prints with two decimals, whatever its title says of it; a
// count stays as it is.
TEST_F(PrintGridTest, EveryMoneyColumnPrintsTwoDecimals)
{
    struct Case
    {
        QString title;
        QString cell;
        QString printed;
    };
    const QList<Case> cases = {{u"应收金额"_s, u"2652.3"_s, u"2652.30"_s},
                               {u"应收金额"_s, u"0"_s, u"0.00"_s},
                               {u"零售价"_s, u"12"_s, u"12.00"_s},
                               {u"应付款"_s, u"-3.5"_s, u"-3.50"_s},
                               {u"余额"_s, u"7"_s, u"7.00"_s},
                               {u"数量"_s, u"2652.3"_s, u"2652.3"_s}};
    setColumns({1, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + c.cell.toStdString());
        const TableSource grid({{u"序号"_s, u"产品名称"_s, c.title}, {u"1"_s, u"沙发"_s, c.cell}},
                               {40, 80, 80});
        const PrintPageModel page = LayoutGridPage(grid, pageParams(1, 3, false));
        QStringList cells;
        // The whole trimmed text must equal the printed figure, so a total line that contains the
        // same digits does not count as the cell. Zero must print as 0.00, not as a blank.
        for (const auto& t : page.texts)
            if (t.text.trimmed() == c.printed)
                cells << t.text;
        EXPECT_EQ(cells.size(), 1);
    }
}

TEST_F(PrintGridTest, ColumnDirectives)
{
    // Column 2 at a fixed 300 while its texts fit, column 4 hidden on screen (width 0) even with
    // a fixed width, column 5 not asked for.
    s_job = CPrintJob();
    s_job.SetColumn(1, 1);
    s_job.SetColumn(2, 300);
    s_job.SetColumn(3, 1);
    s_job.SetColumn(4, 250);
    const TableSource grid = moneyGrid(
        {{u"1"_s, u"沙发"_s, u"1234567.8"_s, u"5"_s, u"7"_s, u"x"_s}}, {40, 60, 60, 60, 0, 60});
    const PrintColumns measured = MeasurePrintColumns(grid, pageParams(1, 2, false));
    // Column 0 prints although the job did not set it. Column 4 was given 250, but its screen
    // width of 0 wins and its directive comes out as 0.
    EXPECT_EQ(measured.directives.value(0), 1);
    EXPECT_EQ(measured.directives.value(4), 0);
    EXPECT_EQ(measured.printed, (QList<int>{0, 1, 2, 3}));
    const PrintPageModel page = LayoutGridPage(grid, pageParams(1, 2, false), measured);
    EXPECT_TRUE(page.find(u"7"_s).isEmpty());
    EXPECT_TRUE(page.find(u"x"_s).isEmpty());
    // Edges: 0..80, 产品名称 60*60/45 = 80 wide, 单价 fixed 300, then 金额.
    EXPECT_EQ(leftEdgeOf(page, u"沙发"_s), 100 + 80 + 15);
    // The amount is right-aligned with blanks inside the text, so its x is still the left start of
    // the cell, and that start depends on the widths of the columns before it.
    const qreal amountX = [&] {
        for (const auto& t : page.texts)
            if (t.text.trimmed() == u"5.00")
                return t.x;
        return qreal(-1);
    }();
    // 产品名称 is widened to its title: the title's width and two font heights.
    const qreal nameWidth = PrintTextWidth(print::makeFont(u"宋体"_s, 30), u"产品名称"_s) + 60;
    EXPECT_DOUBLE_EQ(amountX, 100 + 80 + nameWidth + 300 + 15);

    // A figure too wide for the fixed width widens it: the figure as printed and 20.
    const TableSource big =
        moneyGrid({{u"1"_s, u"沙发"_s, u"123456789012345678.5"_s, u"5"_s, u"7"_s, u"x"_s}},
                  {40, 60, 60, 60, 0, 60});
    // The width is measured on the printed form with .50, not on the cell's own .5; otherwise the
    // added digit would have no room.
    EXPECT_DOUBLE_EQ(MeasurePrintColumns(big, pageParams(1, 2, false)).widths[2],
                     PrintTextWidth(print::makeFont(u"宋体"_s, 30), u"123456789012345678.50"_s) +
                         20);
}

TEST_F(PrintGridTest, WideGridsPrintOnlyTheFirstColumnsOfTheTable)
{
    s_job = CPrintJob();
    for (int c = 0; c < 45; ++c)
        s_job.SetColumn(c, 1);
    QStringList titles, values;
    for (int c = 0; c < 45; ++c) {
        titles << u"T%1"_s.arg(c);
        values << u"V%1"_s.arg(c);
    }
    // One title row and one data row, with 45 columns each 30 wide on screen.
    const TableSource grid({titles, values}, QList<int>(45, 30));
    const PrintPageModel page = LayoutGridPage(grid, pageParams(1, 2, false));
    QStringList printed;
    for (const auto& t : page.texts)
        if (t.text.trimmed().startsWith(u'V'))
            printed << t.text.trimmed();
    // Of 45 columns asked for, 38 print, columns 0 to 37. The last value shows that the cut comes
    // at the end and that none in between is skipped.
    EXPECT_EQ(printed.size(), 38);
    EXPECT_EQ(printed.last(), u"V37"_s);
}

TEST_F(PrintGridTest, HeaderLineTexts)
{
    setColumns({1, 2, 3});
    const TableSource grid = moneyGrid({{u"1"_s, u"沙发"_s, u"1"_s, u"1"_s, u"1"_s, QString()}});
    PrintPageParams p = pageParams(1, 2, false);
    // The blanks at both ends are dropped and the line is parted before No:. Blanks fill the gap,
    // so the customer starts at 115, which is the margin of 100 and 15, and the number reaches to
    // within 15 of the table's right border.
    p.text2 = u"  客户:张三 No:000012  "_s;
    PrintPageModel page = LayoutGridPage(grid, p);
    const auto head = page.find(u"日期:2008年01月05日 "_s);
    ASSERT_EQ(head.size(), 1);
    bool split = false;
    for (const auto& t : page.texts) {
        if (t.text.startsWith(u"客户:张三 "_s) && t.text.endsWith(u"No:000012"_s)) {
            split = true;
            EXPECT_EQ(t.x, 115);
            EXPECT_GE(PrintTextWidth(t.font, t.text) + 100 + 30, page.tableRight);
        }
    }
    EXPECT_TRUE(split);

    // Underscores print as blanks, one for one. A given text3 takes the place of today's date, so
    // the date of the clock must be gone from the page.
    p.text2 = u"结账方式:现金__经手人"_s;
    p.text3 = u"2008年2月1日"_s;
    page = LayoutGridPage(grid, p);
    EXPECT_EQ(page.find(u"结账方式:现金  经手人"_s).size(), 1);
    EXPECT_EQ(page.find(u"2008年2月1日"_s).size(), 1);
    EXPECT_TRUE(page.find(u"日期:2008年01月05日 "_s).isEmpty());
}

TEST_F(PrintGridTest, CompanyForms)
{
    setColumns({1, 3});
    const TableSource grid =
        moneyGrid({{u"1"_s, u"沙发"_s, QString(), u"100.75"_s, QString(), QString()},
                   {u"2"_s, u"茶几"_s, QString(), u"0.5"_s, QString(), QString()}});
    // Labels beside the table are known by their place, 10 to the right of its border, and by
    // their height of 20. Other texts at that x in another size are not taken.
    auto labelsOf = [](const PrintPageModel& page, qreal x) {
        QStringList labels;
        for (const auto& t : page.texts)
            if (t.x == x + 10 && t.font.pixelSize() == 20)
                labels << t.text;
        return labels;
    };

    // Stock-in: the total cut to a whole number; the supplier's copy, or with cash the accounts'.
    PrintPageParams p = pageParams(1, 3, false);
    p.title = u"山东Dovrel家具有限公司入库单"_s;
    PrintPageModel page = LayoutGridPage(grid, p);
    // 100.75 + 0.5 = 101.25, and the cents are cut off, which leaves 101 or 10100 in cents.
    EXPECT_EQ(page.totalCents, 10100);
    EXPECT_TRUE(labelsOf(page, page.tableRight).contains(u" 供"_s));
    p.text2 = u"结账方式:现金"_s;
    page = LayoutGridPage(grid, p);
    QStringList labels = labelsOf(page, page.tableRight);
    EXPECT_FALSE(labels.contains(u" 供"_s));
    EXPECT_FALSE(labels.contains(u"(蓝)"_s));
    // The colour stands directly before the department, so the two are checked as neighbours in
    // drawing order, not just as present.
    EXPECT_EQ(labels.indexOf(u"(红)"_s) + 1, labels.indexOf(u" 财"_s));

    // Wholesale: 4 rows a page give extra = 900 / 11 - 70 = 11, rows 2 * 11 higher.
    PrintPageParams w = pageParams(1, 5, true);
    w.title = u"Dovrel家具有限公司批发送货单"_s;
    // The plain list has the same rows, range and filling as the wholesale form, so any difference
    // between the two pages comes from the title alone.
    PrintPageParams plain = pageParams(1, 5, true);
    const PrintPageModel wp = LayoutGridPage(grid, w);
    const PrintPageModel pp = LayoutGridPage(grid, plain);
    const qreal wy1 = wp.find(u"沙发"_s)[0].y;
    const qreal wy2 = wp.find(u"茶几"_s)[0].y;
    const qreal py1 = pp.find(u"沙发"_s)[0].y;
    const qreal py2 = pp.find(u"茶几"_s)[0].y;
    EXPECT_EQ(py2 - py1, 50);
    // A plain row is 50 high, and twice the extra 11 makes 72.
    EXPECT_EQ(wy2 - wy1, 72);
    // The top margin grows by 50, the first row by 22 and its texts move down by 11.
    EXPECT_EQ(wy1 - py1, 50 + 22 + 11);
    EXPECT_EQ(labelsOf(wp, wp.tableRight).first(), u"(白)"_s);
    // The labels number 18 on the wholesale form, and the plain list beside it has none.
    EXPECT_EQ(labelsOf(wp, wp.tableRight).size(), 18);
    EXPECT_TRUE(labelsOf(pp, pp.tableRight).isEmpty());
}

TEST_F(PrintGridTest, PrintsAGridControlWithItsRemark)
{
    CGridCtrl grid(4, 3, 1, 1);
    const QStringList titles = {u"序号"_s, u"名称"_s, u"金额"_s};
    for (int c = 0; c < 3; ++c) {
        grid.SetItemText(0, c, titles[c]);
        grid.SetColumnWidth(c, c == 0 ? 40 : 150);
    }
    for (int r = 1; r < 4; ++r) {
        grid.SetItemText(r, 0, QString::number(r));
        grid.SetItemText(r, 1, u"沙发%1"_s.arg(r));
        grid.SetItemText(r, 2, u"10.5"_s);
    }
    // The page title is taken from the window text of the grid, and this title also turns the page
    // into the wholesale form with its (白) label.
    grid.SetWindowText(u"Dovrel家具有限公司批发送货单"_s);
    setColumns({1, 2});
    // The remark and texts go into a copy, so the shared job keeps only its columns.
    CPrintJob job = s_job;
    job.remark = u"备注：周五送货"_s;
    job.text1 = u"签收人:"_s;
    job.text2 = u"客户:张三 No:000012"_s;
    answerSettings(10, false);
    const QString pdf = m_dir.file(u"grid.pdf"_s);
    print::Printer::setTestOutput(pdf);
    PrintGrid(&grid, job);

    // Three rows of 10.5 make 31.50 in both the capitals and the figures. The remark, the
    // signature text and the copy label are looked for on the same page.
    const QString text = pdfPageText(pdf, 1);
    for (const QString& s : {u"Dovrel家具有限公司批发送货单"_s, u"沙发3"_s, u"备注：周五送货"_s,
                             u"合计金额：叁拾壹元伍角"_s, u"(小写:31.50元)"_s, u"签收人:"_s,
                             u":张三"_s, u"(白)"_s})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << '\n' << text.toStdString();

    // A cancelled job keeps the remark for the caller.
}

TEST_F(PrintGridTest, LogoBesideTheTitleOnlyWhenLoaded)
{
    setColumns({1, 2, 3});
    PrintPageParams p = pageParams(1, 3, false);
    p.left = 300;
    PrintPageModel page = LayoutGridPage(tenRows(), p);
    EXPECT_FALSE(page.hasLogo);

    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    p.logo = logo;
    page = LayoutGridPage(tenRows(), p);
    ASSERT_TRUE(page.hasLogo);
    const auto title = page.find(u"产品清单"_s);
    ASSERT_EQ(title.size(), 1);
    // The box is 140 wide and 100 high and hangs on the title's position. The image is 60 by 30,
    // so its own size does not set the box.
    EXPECT_EQ(page.logoBox, QRectF(QPointF(title[0].x - 150, title[0].y - 35),
                                   QPointF(title[0].x - 10, title[0].y + 65)));
}

namespace {

// A list of n rows: 序号 | 产品名称 "品名<r>号" | 数量 | 金额.
TableSource numberedRows(int n)
{
    QList<QStringList> rows = {{u"序号"_s, u"产品名称"_s, u"数量"_s, u"金额"_s}};
    rows.reserve(n + 1);
    // Each row has its number in the name, which is how printed pages are read back. The amounts
    // run from 0 to 6 and repeat, so large lists keep small figures.
    for (int i = 1; i <= n; ++i)
        rows.append({QString::number(i), u"品名%1号"_s.arg(i), u"1"_s, QString::number(i % 7)});
    return TableSource(rows, {40, 120, 60, 80});
}

// The row numbers of every page of a printed list, as pdftotext reads them.
QList<QList<int>> printedRows(const QString& pdf)
{
    // Runs pdftotext as a separate program and waits up to five minutes for long files. If it
    // cannot run, the output is empty, no pages come back and the callers' page count fails.
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    p.waitForFinished(300000);
    const QString text = ideographs(QString::fromUtf8(p.readAllStandardOutput()));
    QList<QList<int>> pages;
    static const QRegularExpression row(u"品名(\\d+)号"_s);
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page. Without dropping it the count would be one too high. An earlier page without rows
    // stays in the list as an empty one.
    QStringList pageTexts = text.split(u'\f');
    if (!pageTexts.isEmpty() && pageTexts.last().trimmed().isEmpty())
        pageTexts.removeLast();
    for (const QString& page : pageTexts) {
        QList<int> numbers;
        for (auto it = row.globalMatch(page); it.hasNext();)
            numbers << it.next().captured(1).toInt();
        pages << numbers;
    }
    return pages;
}

// The rows a page of the test printer holds at the default settings and rows-a-page setting.
int expectedRowsPerPage(int setting)
{
    // Margins and fonts are the defaults, and the true reserves room for the total line, since
    // callers print the 金额 column. The paper is read at the time of the call, so a test that
    // changes it must do so first.
    PrintPageParams p;
    p.title = u"清单"_s;
    return std::min(setting,
                    PrintRowsThatFit(p, true, print::Printer::printableArea().height()));
}

// Every row once and in order, each page full but the last, no page above what fits.
void expectEveryRowOnce(const QString& pdf, int rows, int perPage, const std::string& what)
{
    const QList<QList<int>> pages = printedRows(pdf);
    // The division rounds up: 37 rows at 5 a page give 41 / 5 = 8 pages, seven full ones and a
    // last one with 2 rows.
    const int expectedPages = (rows + perPage - 1) / perPage;
    ASSERT_EQ(pages.size(), expectedPages) << what;
    ASSERT_EQ(pdfPageCount(pdf), expectedPages) << what;
    // The expected number runs on across pages, so a row left out, printed twice or out of order
    // fails at the first wrong one. A failed ASSERT leaves this helper only; the calling test goes
    // on.
    int next = 1;
    for (int k = 0; k < pages.size(); ++k) {
        const int count = k + 1 < pages.size() ? perPage : rows - perPage * k;
        ASSERT_EQ(pages[k].size(), count) << what << " page " << k + 1;
        for (int r : pages[k])
            ASSERT_EQ(r, next++) << what << " page " << k + 1;
    }
    EXPECT_EQ(next, rows + 1) << what;
}

} // namespace

// Lists of every size at every rows-a-page setting: each row printed once, in order, and a page
// holds what its paper holds, never more (a setting above it is lowered, not cut off).
TEST_F(PrintGridTest, EveryRowPrintsOnceInOrder)
{
    setColumns({1, 2, 3});
    const int fit = expectedRowsPerPage(kPrintMaxRowsPerPage);
    // These limits keep the settings below meaningful: 1 and 5 lie under what the page holds, 50
    // and 100 lie above it, and fit - 1 to fit + 1 test the edge itself.
    ASSERT_GT(fit, 20);
    ASSERT_LT(fit, 50);
    for (int rows : {1, 36, 37, 38, 50, 1000}) {
        for (int setting : {1, 5, fit - 1, fit, fit + 1, 50, 100}) {
            if (rows >= 1000 && setting < 5)
                continue; // a thousand pages prove nothing more than fifty
            const std::string what =
                std::to_string(rows) + " rows, " + std::to_string(setting) + " a page";
            answerSettings(setting, false);
            const QString pdf = m_dir.file(u"rows.pdf"_s);
            // The same file name serves each round. Without removing the file, a print that wrote
            // nothing would be checked against the pages of the round before.
            QFile::remove(pdf);
            print::Printer::setTestOutput(pdf);
            ASSERT_TRUE(PrintGridRows(numberedRows(rows), u"清单"_s, s_job)) << what;
            expectEveryRowOnce(pdf, rows, expectedRowsPerPage(setting), what);
        }
    }
}

// Every paper the print dialog offers, upright and across: the table and its borders lie
// inside the page, each row once.
TEST_F(PrintGridTest, EveryPaperHoldsItsRowsAndTheTable)
{
    setColumns({1, 2, 3});
    const QPageSize::PageSizeId papers[] = {QPageSize::A3,     QPageSize::A4,
                                            QPageSize::A5,     QPageSize::B5,
                                            QPageSize::Letter, QPageSize::Legal,
                                            QPageSize::Executive};
    for (QPageSize::PageSizeId paper : papers) {
        for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            print::Printer::setTestMode(true);
            // The paper must be set before both the print and expectedRowsPerPage, since each
            // works from the current printable area.
            print::Printer::setTestPaper(QPageSize(paper), orientation);
            const std::string what = QPageSize(paper).name().toStdString() +
                                     (orientation == QPageLayout::Portrait ? " upright" : " across");
            const QString pdf = m_dir.file(u"paper.pdf"_s);
            QFile::remove(pdf);
            print::Printer::setTestOutput(pdf);
            // A setting of 100 leaves the limit to the paper, and 120 rows are more than that
            // setting, so at least two pages come out whatever the paper holds.
            answerSettings(100, false);
            ASSERT_TRUE(PrintGridRows(numberedRows(120), u"清单"_s, s_job)) << what;
            const int perPage = expectedRowsPerPage(100);
            EXPECT_GT(perPage, 5) << what;
            expectEveryRowOnce(pdf, 120, perPage, what);
        }
    }
}

// A form wider than the paper (the wholesale note's fixed columns) is drawn smaller: its right
// border and its number stay on the page.
TEST_F(PrintGridTest, WideFormStaysInsideThePage)
{
    s_job = CPrintJob();
    // Three fixed columns of 600 make the table over 1800 wide before the number column is added.
    for (int c = 1; c <= 3; ++c)
        s_job.SetColumn(c, 600);
    s_job.text2 = u"客户:张三 No:1"_s;
    answerSettings(10, false);
    const QString pdf = m_dir.file(u"wide.pdf"_s);
    print::Printer::setTestOutput(pdf);
    ASSERT_TRUE(PrintGridRows(tenRows(), u"Dovrel家具有限公司批发送货单"_s, s_job));
    // With this variable set, the PDF is copied to the path it names, so the page can be looked at
    // by eye.
    if (qEnvironmentVariableIsSet("MERVANTA_PRINT_SHOT"))
        QFile::copy(pdf, qEnvironmentVariable("MERVANTA_PRINT_SHOT"));
    const QString text = pdfPageText(pdf, 1);
    // The number and the copy label lie at the right end of the form, where a page drawn at full
    // size would lose them; 品名10号 is the last row.
    for (const QString& s : {u"No:"_s, u"品名10号"_s, u"(白)"_s})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << '\n' << text.toStdString();
    // Laid out, the page is wider than A4; printed, it is scaled into it.
    PrintPageParams p = pageParams(1, 11, false);
    p.title = u"Dovrel家具有限公司批发送货单"_s;
    // Shows that the form really is too wide as laid out. Were it to fit, the checks above would
    // pass without any scaling.
    EXPECT_GT(LayoutGridPage(tenRows(), p).right, print::Printer::printableArea().width());
}

// Fifty thousand rows on one setting: every row once, the columns measured once.
TEST_F(PrintGridTest, FiftyThousandRowsPrintWhole)
{
    setColumns({1, 2});
    answerSettings(100, false);
    const QString pdf = m_dir.file(u"big.pdf"_s);
    print::Printer::setTestOutput(pdf);
    ASSERT_TRUE(PrintGridRows(numberedRows(50000), u"清单"_s, s_job));
    PrintPageParams p;
    p.title = u"清单"_s;
    // The false means no room is kept for a total line, because columns 1 and 2 leave out 金额. The
    // setting of 100 is above what the page holds, so the paper alone decides the page count.
    expectEveryRowOnce(pdf, 50000,
                       PrintRowsThatFit(p, false, print::Printer::printableArea().height()),
                       "50000 rows");
}

TEST_F(PrintGridTest, SettingsAboveWhatThePageHoldsAreLowered)
{
    CPrintSettingsDlg dlg;
    dlg.m_nRowsPerPage = 50;
    // A stand-alone rule with simple numbers. At a top margin of 100 and a body height of 30 it
    // gives 1900 / 50 - 3 = 35 rows; at height 60 it gives 23 - 3 = 20, and at 480 it gives 3 - 3
    // = 0. It must be set before initDialog, which already applies it to the 50 rows.
    dlg.m_rowsThatFit = [](int top, int, int bodyFont) { return (2000 - top) / (bodyFont + 20) - 3; };
    dlg.initDialog();
    auto* rows = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1008));
    // Offered: the number the page holds, with a word why.
    EXPECT_EQ(rows->text(), u"35"_s);
    EXPECT_EQ(dlg.NoteText(), u"每页行数已改为35：此纸张用此字号每页最多35行。"_s);

    // Too many rows are lowered and the dialog stays open, so the operator sees the new number
    // before confirming it. Exactly 35 passes at once. When the font leaves no room for a single
    // row, the entry keeps its 20 and the note asks for a smaller font.
    const struct
    {
        const char16_t* rows;
        const char16_t* body;
        bool ends;
        const char16_t* rowsAfter;
        const char16_t* note;
    } cases[] = {
        {u"60", u"30", false, u"35", u"每页行数已改为35：此纸张用此字号每页最多35行。"},
        {u"35", u"30", true, u"35", u""},
        {u"21", u"60", false, u"20", u"每页行数已改为20：此纸张用此字号每页最多20行。"},
        {u"20", u"480", false, u"20", u"字太大，一页放不下一行，请把字改小。"},
        {u"40", u"20", true, u"40", u""},
    };
    for (const auto& c : cases) {
        CPrintSettingsDlg d;
        d.m_rowsThatFit = dlg.m_rowsThatFit;
        d.initDialog();
        auto* r = qobject_cast<QLineEdit*>(d.GetDlgItem(1008));
        qobject_cast<QLineEdit*>(d.GetDlgItem(1011))->setText(QString::fromUtf16(c.body));
        r->setText(QString::fromUtf16(c.rows));
        d.OnOK();
        const std::string what = QString::fromUtf16(c.rows).toStdString() + "/" +
                                 QString::fromUtf16(c.body).toStdString();
        EXPECT_EQ(d.isEnded(), c.ends) << what;
        EXPECT_EQ(r->text(), QString::fromUtf16(c.rowsAfter)) << what;
        // The note is compared only while the dialog is open; a case that ends has no note to
        // show.
        if (!c.ends) {
            EXPECT_EQ(d.NoteText(), QString::fromUtf16(c.note)) << what;
        }
    }
}

// One list's settings never reach another's: each list reads its own file, and a list printed
// the first time offers every row up to what the page holds.
TEST_F(PrintGridTest, SettingsBelongToTheirList)
{
    setColumns({1, 2, 3});
    answerSettings(2, false);
    print::Printer::setTestOutput(m_dir.file(u"form.pdf"_s));
    PrintGridRows(tenRows(), u"销售单"_s, s_job);
    // The third line of the settings file holds the rows a page.
    EXPECT_EQ(text::readLines(PrintSettingsPath(u"销售单"_s)).value(2), u"2"_s);

    int offered = 0;
    // Notes the offered rows and cancels, so asking for the offer does not overwrite the settings
    // saved before.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        offered = static_cast<CPrintSettingsDlg&>(d).m_nRowsPerPage;
        return int(ui::IDCANCEL);
    });
    PrintGridRows(numberedRows(80), u"销售退货"_s, s_job);
    // This list has no settings of its own yet, so it is offered the smaller of its 80 rows and
    // what the page holds, not the 2 saved for the other list.
    EXPECT_EQ(offered, expectedRowsPerPage(80));
    PrintGridRows(tenRows(), u"销售单"_s, s_job);
    EXPECT_EQ(offered, 2);
    // A file name never takes a folder from a title.
    EXPECT_TRUE(PrintSettingsPath(u"a/b:c"_s).endsWith(u"打印a_b_c设置.txt"_s));
}

// A print of more than a second shows its progress with 取消, from the measuring of its columns
// on; 取消 stops it at the next step, leaves no file that looks finished and says so.
TEST_F(PrintGridTest, LongPrintShowsProgressAndStopsOnCancel)
{
    setColumns({1});
    qint64 now = 0;
    // The two positions fall on either side of the measuring. At 10 no file has been opened and
    // the message speaks of the cancelling alone; at 60 the PDF exists and has to be deleted,
    // which its message says.
    const struct
    {
        int cancelAt; // the bar's position
        bool fileBegun;
        const char16_t* message;
    } cases[] = {
        // The measuring is the first fifth of the bar.
        {10, false, u"打印已取消。"},
        {60, true, u"打印已取消，未打完的文件已删除。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        ui::MessageBox::clear();
        now = 0;
        // Each reading of the clock is a tenth of a second later: the work, not the machine,
        // sets when the bar shows.
        CProgressPace::SetClock([&] { return now += 100; });
        const QString pdf = m_dir.file(u"long.pdf"_s);
        QList<int> positions;
        bool fileAtCancel = false;
        // Cancels as the bar reaches the chosen position and first notes whether the PDF is there.
        // Once a file was seen, later positions do not cancel again; with no file yet, the flag
        // stays false and further positions repeat the cancel.
        SetProgressHandler([&](int pos) {
            positions << pos;
            if (pos >= c.cancelAt && !fileAtCancel) {
                fileAtCancel = QFile::exists(pdf);
                CancelProgressJob();
            }
        });
        answerSettings(10, false);
        print::Printer::setTestOutput(pdf);
        EXPECT_FALSE(PrintGridRows(numberedRows(1000), u"清单"_s, s_job));
        // Both functions refer to locals of this round, so they are taken out before those go out
        // of scope.
        SetProgressHandler({});
        CProgressPace::SetClock({});
        ASSERT_FALSE(positions.isEmpty());
        // The bar shows while the columns are still being measured.
        EXPECT_GE(positions.first(), 1);
        EXPECT_LT(positions.first(), 20);
        EXPECT_EQ(positions.last(), 0); // the bar is hidden at the end
        // A list of a thousand rows must move the bar fewer than a hundred times, so the progress
        // is not reported row by row.
        EXPECT_LT(positions.size(), 100);
        EXPECT_EQ(fileAtCancel, c.fileBegun);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{QString::fromUtf16(c.message)});
    }

    // A print within a second shows nothing.
    QList<int> positions;
    // Here the clock stands still, so no time passes for the print however slow the machine is,
    // and the bar must not be touched even once. The settings are answered by the handler left
    // from the last case.
    now = 0;
    CProgressPace::SetClock([&] { return now; });
    SetProgressHandler([&](int pos) { positions << pos; });
    print::Printer::setTestOutput(m_dir.file(u"short.pdf"_s));
    EXPECT_TRUE(PrintGridRows(numberedRows(100), u"清单"_s, s_job));
    SetProgressHandler({});
    CProgressPace::SetClock({});
    EXPECT_TRUE(positions.isEmpty());
}

namespace {

// A list whose row numbers run past 99,999 and whose figures are big: 序号 | 编号 | 产品名称 |
// 单价 | 金额 | 备注, the row numbers from firstNumber on.
TableSource bigFigures(int rows, int firstNumber)
{
    QList<QStringList> data = {
        {u"序号"_s, u"编号"_s, u"产品名称"_s, u"单价"_s, u"金额"_s, u"备注"_s}};
    // The 编号 is padded to six digits and the amount has two decimals from 10 to 98: row 0 gives
    // 000000 and 87654321.10, row 1 gives 000001 and 87653210.11. Long and short remarks take
    // turns.
    for (int i = 0; i < rows; ++i)
        data.append({QString::number(firstNumber + i), u"%1"_s.arg(i, 6, 10, QChar(u'0')),
                     u"品名%1号"_s.arg(i + 1), u"123456789012.5"_s,
                     u"%1.%2"_s.arg(87654321 - i * 1111).arg(10 + i % 89),
                     i % 2 ? u"备注文字"_s : u"周五下午送货上门，先打电话，走后门，小心台阶"_s});
    return TableSource(data, {40, 40, 120, 60, 60, 60});
}

// What a text shows: its span without the blanks around it.
struct Span
{
    qreal from, to;
};
Span visible(const PrintPageModel::Text& t)
{
    // Right-aligned texts carry their blanks in front, so x alone is not where the figure begins.
    // The width of those blanks, in the text's own font, is added; with blanks 40 wide at x 100
    // the span starts at 140.
    const QString shown = t.text.trimmed();
    const qsizetype lead = t.text.indexOf(shown);
    const qreal from = t.x + PrintTextWidth(t.font, t.text.left(lead));
    return {from, from + PrintTextWidth(t.font, shown)};
}

} // namespace

// Every text of every page stays where it belongs, at any font: a cell (its title too) inside
// its column, clear of the next; a page's total inside the table's borders; the date clear of
// the line beside it. Lists (widths from the screen) and forms (fixed widths) alike, with row
// numbers past 99,999 and figures far wider than the columns were set for.
TEST_F(PrintGridTest, EveryTextStaysInsideItsPlace)
{
    // A directive of 1 takes the width from the screen, larger ones fix it. The list has no
    // heading; the two forms have one whose parts are kept apart by blanks or by underscores that
    // print as blanks.
    const struct
    {
        const char* name;
        QList<int> directives; // by column 1..5
        QString title;
        QString heading;
    } kinds[] = {
        {"list", {1, 1, 1, 1, 1}, u"产品清单"_s, QString()},
        {"form",
         {80, 160, 120, 135, 600},
         u"XX公司销售单"_s,
         u"供应商:木工坊家具厂 结账方式:现金   No:000012-002-118"_s},
        {"company form",
         {80, 160, 120, 135, 600},
         u"Dovrel家具有限公司批发送货单"_s,
         u" 客户:木工坊__________No:5"_s},
    };
    for (const auto& kind : kinds) {
        s_job = CPrintJob();
        for (int c = 1; c <= 5; ++c)
            s_job.SetColumn(c, kind.directives[c - 1]);
        for (int font : {20, 30, 60, 120}) {
            // Twelve rows from 99995 pass from five digits to six, and from 999998 to seven, so
            // the number column must be measured on its widest number, not on its first.
            for (int firstNumber : {99995, 999998}) {
                const std::string what = std::string(kind.name) + ", font " + std::to_string(font) +
                                         ", from " + std::to_string(firstNumber);
                const TableSource grid = bigFigures(12, firstNumber);
                PrintPageParams p = pageParams(1, 6, false);
                p.title = kind.title;
                p.text2 = kind.heading;
                p.text3 = u"日期:2025-06-16"_s;
                p.bodyFontHeight = font;
                PrintColumns m = MeasurePrintColumns(grid, p);
                // Runs after the measuring and before any page is laid out, because it may change
                // the columns that the pages and the checks below read from m. The 5 must match
                // the rows a page in the loop.
                FitPageTotals(p, 5, &m);
                // The pages start at rows 1, 6 and 11. The last one asks for rows 11 to 15 and
                // finds only 11 and 12.
                for (int first = 1; first < grid.rowCount(); first += 5) {
                    p.firstRow = first;
                    p.endRow = first + 5;
                    const PrintPageModel page = LayoutGridPage(grid, p, m);
                    ASSERT_TRUE(page.hasTotalRow) << what;
                    QList<Span> heading;
                    Span date{0, 0};
                    int cells = 0;
                    // The top of the table is the highest line running the full way from the left
                    // margin to the right border. The date and the heading must end above it, even
                    // at font 120.
                    qreal tableTop = page.bottom;
                    for (const QLineF& l : page.lines)
                        if (l.x1() == p.left && l.x2() == page.tableRight)
                            tableTop = std::min(tableTop, l.y1());
                    for (const auto& t : page.texts) {
                        const Span v = visible(t);
                        if (t.text == p.text3 || t.text.contains(u"No:"_s)) {
                            EXPECT_LE(t.y + t.font.pixelSize(), tableTop) << what;
                        }
                        if (t.text.startsWith(u"合计金额"_s)) {
                            EXPECT_GE(v.from, p.left + 15) << what;
                            // The total must keep 15 clear of both borders. The tiny allowance
                            // takes up rounding when widths are added as floating-point numbers.
                            EXPECT_LE(v.to, page.tableRight - 15 + 1e-6) << what;
                            continue;
                        }
                        if (t.text == p.text3) {
                            date = v;
                            continue;
                        }
                        if (t.text.contains(u"No:"_s)) {
                            // The heading's two parts, each as it shows.
                            const QString line = t.text;
                            // The heading is one text with a run of blanks in the middle. Its left
                            // part may hold single blanks, so it is parted at the first double
                            // one, and each part is then measured where it shows.
                            const qsizetype gap = line.indexOf(u"  "_s);
                            const QString leftPart = line.left(gap).trimmed();
                            const qreal x =
                                t.x + PrintTextWidth(t.font, line.left(line.indexOf(leftPart)));
                            heading << Span{x, x + PrintTextWidth(t.font, leftPart)};
                            const QString rightPart = line.mid(gap).trimmed();
                            const qreal rx =
                                t.x +
                                PrintTextWidth(t.font, line.left(line.lastIndexOf(rightPart)));
                            heading << Span{rx, rx + PrintTextWidth(t.font, rightPart)};
                            continue;
                        }
                        for (int c : std::as_const(m.printed)) {
                            // A text belongs to the column whose edge plus 15 equals its x. The
                            // page title can start at the same x and is left out. A cell placed by
                            // another sum would match no column, which the count below notices.
                            if (t.x != p.left + m.edges[c] + 15 || t.text.trimmed() == p.title)
                                continue;
                            ++cells;
                            EXPECT_LE(v.to, p.left + m.edges[c] + m.widths[c] - 5 + 1e-6)
                                << what << " column " << c << ": " << t.text.toStdString();
                        }
                    }
                    // The titles and every cell of the rows.
                    EXPECT_EQ(cells, 6 * (1 + page.dataRows)) << what;
                    for (const Span& h : heading)
                        EXPECT_TRUE(h.to <= date.from || date.to <= h.from)
                            << what << " the date over the heading";
                }
            }
        }
    }
}

// The printed list read back from the PDF, page by page, at several papers and fonts: every row
// number past 99,999 and every figure whole and apart from its neighbours, every page's total
// whole in both its forms.
TEST_F(PrintGridTest, EveryFigureAndTotalReadsBackWhole)
{
    s_job = CPrintJob();
    for (int c = 1; c <= 5; ++c)
        s_job.SetColumn(c, 1);
    const int rows = 16;
    const TableSource grid = bigFigures(rows, 99995);
    const struct
    {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        int font;
    } cases[] = {
        {QPageSize::A4, QPageLayout::Portrait, 30},
        {QPageSize::A5, QPageLayout::Portrait, 30},
        {QPageSize::A5, QPageLayout::Landscape, 45},
        {QPageSize::A4, QPageLayout::Portrait, 60},
    };
    for (const auto& c : cases) {
        const std::string what =
            QPageSize(c.paper).name().toStdString() + " font " + std::to_string(c.font);
        print::Printer::setTestMode(true);
        print::Printer::setTestPaper(QPageSize(c.paper), c.orientation);
        const QString pdf = m_dir.file(u"whole.pdf"_s);
        QFile::remove(pdf);
        print::Printer::setTestOutput(pdf);
        // Eight rows are asked for, but a larger font or smaller paper may lower that, so the
        // check below finds the page breaks from the text instead of expecting fixed ones.
        answerSettings(8, false, c.font);
        ASSERT_TRUE(PrintGridRows(grid, u"产品清单"_s, s_job)) << what;
        const int pages = pdfPageCount(pdf);
        ASSERT_GE(pages, 2) << what;
        if (qEnvironmentVariableIsSet("MERVANTA_PRINT_SHOT") && c.font == 60)
            QFile::copy(pdf, qEnvironmentVariable("MERVANTA_PRINT_SHOT"));
        // This counter runs on across the pages and starts after the title row. Each page takes
        // rows until a number is not found on it, and that row must then open the next page.
        int row = 1;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfPageText(pdf, page);
            qint64 cents = 0;
            int onPage = 0;
            for (; row < grid.rowCount(); ++row) {
                const QString number = grid.text(row, 0);
                // Blanks around the number make it stand alone, so digits run together with the
                // next cell do not count as found.
                if (!text.contains(QRegularExpression(u"(^|\\s)"_s + number + u"\\s"_s)))
                    break;
                ++onPage;
                // The price appears with its second decimal added, while the amount already has
                // two. The point is escaped for the pattern, since it would otherwise match any
                // character.
                for (const QString& figure :
                     {u"123456789012.50"_s, grid.text(row, 4), grid.text(row, 1)})
                    EXPECT_TRUE(text.contains(QRegularExpression(
                        u"(^|\\s)"_s + QRegularExpression::escape(figure) + u"(\\s|$)"_s)))
                        << what << " page " << page << " row " << row << ": "
                        << figure.toStdString() << '\n'
                        << text.toStdString();
                // Each amount is rounded to whole cents before adding, 87654321.10 to 8765432110,
                // so the expected sum gathers no floating-point error.
                cents += std::llround(grid.text(row, 4).toDouble() * 100);
            }
            ASSERT_GT(onPage, 0) << what << " page " << page << '\n' << text.toStdString();
            // The expected texts come from the functions of MoneyText.h, so this checks the sum
            // and that both forms print whole; the wording itself is checked against literal texts
            // in the page total tests.
            const QString capitals = u"合计金额："_s + AmountToChineseCapital(cents / 100.0);
            const QString figures = u"(小写:"_s + FormatMoney(cents / 100.0) + u"元)"_s;
            EXPECT_TRUE(text.contains(capitals) && text.contains(figures))
                << what << " page " << page << ": " << capitals.toStdString() << ' '
                << figures.toStdString() << '\n'
                << text.toStdString();
        }
        // After the last page the counter must stand past the final row; a row lost at a page
        // break would leave it behind.
        EXPECT_EQ(row, grid.rowCount()) << what;
    }
}
