#include "PrintTestSupport.h"
#include "QStringPrint.h"
#include "TestFolder.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "ui/print/PrintGrid.h"
#include "ui/print/PrintSettingsDlg.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A title row and ten rows: 序号, 产品名称, 数量, 金额.
TableSource tenRows(const QStringList& amounts = {})
{
    QList<QStringList> rows = {{u"序号"_s, u"产品名称"_s, u"数量"_s, u"金额"_s}};
    for (int i = 1; i <= 10; ++i)
        rows.append({QString::number(i), u"品名%1号"_s.arg(i), QString::number(i),
                     amounts.isEmpty() ? QString::number(i * 100) : amounts.value(i - 1)});
    return TableSource(rows, {40, 120, 60, 80});
}

void setColumns(std::initializer_list<int> cols)
{
    std::fill(std::begin(g_nPrintColumns), std::end(g_nPrintColumns), 0);
    for (int c : cols)
        g_nPrintColumns[c] = 1;
}

// Answers the settings dialog: rows per page and fill, then OK.
void answerSettings(int rowsPerPage, bool fill)
{
    ui::Dialog::setModalHandler([=](ui::Dialog& d) {
        auto& dlg = static_cast<CPrintSettingsDlg&>(d);
        dlg.findChildren<QLineEdit*>()[2]->setText(QString::number(rowsPerPage));
        dlg.m_bFillBlankRows = fill;
        dlg.GetDlgItem(1075)->setProperty("checked", fill);
        dlg.OnOK();
        return dlg.isEnded() ? dlg.endResult() : int(ui::IDCANCEL);
    });
}

class PrintGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        print::Printer::setTestMode(true);
        SetPrintInfoFolder(m_dir.path());
        ui::Clock::setFixedNow(QDateTime(QDate(2008, 1, 5), QTime(9, 5, 3)));
    }
    void TearDown() override { print::Printer::setTestMode(false); }

    TestFolder m_dir;
};

PrintPageParams pageParams(int first, int end, bool fill)
{
    PrintPageParams p;
    p.firstRow = first;
    p.endRow = end;
    p.title = u"产品清单"_s;
    p.fill = fill;
    p.columns = g_nPrintColumns;
    p.columnSlots = kPrintColumnSlots;
    return p;
}

} // namespace

TEST_F(PrintGridTest, TenRowsAtFourPerPagePrintThreePages)
{
    setColumns({1, 2, 3});
    answerSettings(4, false);
    const QString pdf = m_dir.file(u"out.pdf"_s);
    print::Printer::setTestOutput(pdf);
    PrintGridRows(tenRows(), u"产品清单"_s, QString(), QString(), QString(), QString());

    ASSERT_EQ(pdfPageCount(pdf), 3);
    const QList<QStringList> expectedRows = {{u"品名1号"_s, u"品名4号"_s},
                                             {u"品名5号"_s, u"品名8号"_s},
                                             {u"品名9号"_s, u"品名10号"_s}};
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
    for (const auto& c : cases) {
        const PrintPageModel page = LayoutGridPage(tenRows(c.amounts), pageParams(1, 5, false));
        EXPECT_EQ(page.hasTotalRow, c.totalRow) << c.amounts.join(u',').toStdString();
        bool found = !c.totalRow;
        for (const auto& t : page.texts) {
            if (t.text.startsWith(u"合计金额"_s)) {
                EXPECT_TRUE(c.totalRow);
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
    PrintGridRows(tenRows({u"-50"_s, u"-0.5"_s}), u"退货清单"_s, QString(), QString(), QString(),
                  QString());
    const QString text = pdfPageText(pdf, 1);
    EXPECT_TRUE(text.contains(u"合计金额：负伍拾元伍角"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"(小写:-50.50元)"_s)) << text.toStdString();
}

TEST_F(PrintGridTest, PrintInfoIsRewrittenAndSecondJobAsksNoPrinter)
{
    setColumns({1, 2});
    answerSettings(4, true);
    print::Printer::setTestOutput(m_dir.file(u"a.pdf"_s));
    PrintGridRows(tenRows(), u"清单"_s, QString(), QString(), QString(), QString());
    QFile info(m_dir.file(u"PrintInfo.txt"_s));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_EQ(info.readAll(), QByteArray("100\r\n50\r\n4\r\n50\r\n30\r\n1"));
    info.close();
    EXPECT_EQ(print::Printer::dialogCount(), 1);

    // The second job reads the settings back and prints on the same printer without asking.
    int rowsShown = 0;
    bool fillShown = false;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& dlg = static_cast<CPrintSettingsDlg&>(d);
        rowsShown = dlg.m_nRowsPerPage;
        fillShown = dlg.m_bFillBlankRows;
        dlg.OnOK();
        return dlg.endResult();
    });
    const QString second = m_dir.file(u"b.pdf"_s);
    print::Printer::setTestOutput(second);
    PrintGridRows(tenRows(), u"清单"_s, QString(), QString(), QString(), QString());
    EXPECT_EQ(rowsShown, 4);
    EXPECT_TRUE(fillShown);
    EXPECT_EQ(print::Printer::dialogCount(), 1);
    EXPECT_EQ(pdfPageCount(second), 3);
}

TEST_F(PrintGridTest, CancelledSettingsOrPrinterPrintNothing)
{
    setColumns({1});
    const QString pdf = m_dir.file(u"none.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // No modal handler: the settings dialog is cancelled.
    PrintGridRows(tenRows(), u"清单"_s, QString(), QString(), QString(), QString());
    EXPECT_FALSE(QFile::exists(m_dir.file(u"PrintInfo.txt"_s)));
    EXPECT_EQ(print::Printer::dialogCount(), 0);

    answerSettings(4, false);
    print::Printer::setTestAnswerOk(false);
    PrintGridRows(tenRows(), u"清单"_s, QString(), QString(), QString(), QString());
    EXPECT_TRUE(QFile::exists(m_dir.file(u"PrintInfo.txt"_s)));
    EXPECT_EQ(print::Printer::dialogCount(), 1);
    EXPECT_FALSE(print::Printer::chosen());
    EXPECT_FALSE(QFile::exists(pdf));

    // A grid of its title row alone prints nothing and asks nothing.
    print::Printer::setTestAnswerOk(true);
    PrintGridRows(TableSource({{u"序号"_s}}, {40}), u"清单"_s, QString(), QString(), QString(),
                  QString());
    EXPECT_EQ(print::Printer::dialogCount(), 1);
}

TEST_F(PrintGridTest, PrintThatCannotStartIsReported)
{
    setColumns({1});
    answerSettings(4, false);
    print::Printer::setTestOutput(m_dir.file(u"no/such/folder/out.pdf"_s));
    PrintGridRows(tenRows(), u"清单"_s, QString(), QString(), QString(), QString());
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_TRUE(ui::MessageBox::shownTexts()[0].contains(u"打印"_s));
}

TEST_F(PrintGridTest, SettingsFileMissingLinesAndJunk)
{
    text::writeBytes(m_dir.file(u"PrintInfo.txt"_s), "120abc\r\n60\r\n7\r\n");
    PrintInfo info{1, 2, 3, 4, 5, true};
    ASSERT_TRUE(ReadPrintInfo(m_dir.file(u"PrintInfo.txt"_s), &info));
    EXPECT_EQ(info.leftMargin, 120);
    EXPECT_EQ(info.topMargin, 60);
    EXPECT_EQ(info.rowsPerPage, 7);
    EXPECT_EQ(info.titleFontHeight, 4);
    EXPECT_TRUE(info.fillBlankRows);
    EXPECT_FALSE(ReadPrintInfo(m_dir.file(u"none.txt"_s), &info));
}

TEST_F(PrintGridTest, SettingsDialogRefusesOutOfRangeEntries)
{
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
    };
    for (const auto& c : cases) {
        ui::MessageBox::clear();
        CPrintSettingsDlg dlg;
        dlg.initDialog();
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(c.id));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf16(c.value));
        dlg.OnOK();
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(dlg.m_nLeftMargin, 100);
    }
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
