/*
 * Checks the texts and layout that sale printing builds, then prints into a PDF and looks for the
 * texts in it. The first two tests call the form builders directly with plain values. The
 * fixture's tests fill a grid, hand the printing functions a mapping from line positions to grid
 * columns, and answer the dialogs through a modal handler. Test mode, the output path and that
 * handler must be in place before the print call, because the dialogs and the printing run inside
 * it.
 */
#include "PdfText.h"
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "sales/SalesPrinting.h"
#include "ui/grid/GridCtrl.h"
#include "ui/print/OrderPreviewDlg.h"
#include "ui/print/PrintGrid.h"
#include "ui/print/PrintSettingsDlg.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CSalesPrintInput input(const QString& company, const QString& customer)
{
    CSalesPrintInput in;
    in.companyTitle = company;
    in.docType = u"销售单"_s;
    in.handler = u"李四"_s;
    in.customer = customer;
    in.docKey = u"57"_s;
    return in;
}

TEST(SalesPrintFormTest, TitleCustomerNumberAndColumns)
{
    // A trailing 生产管理系统 is dropped when something stands before it, so XX公司生产管理系统 gives XX公司销售单,
    // while the bare 生产管理系统 stays whole. The company in the last row gets 批发送货单 in place of the
    // document type.
    const struct
    {
        QString company, title;
    } titles[] = {{u""_s, u"销售单"_s},
                  {u"XX公司生产管理系统"_s, u"XX公司销售单"_s},
                  {u"生产管理系统"_s, u"生产管理系统销售单"_s},
                  {u"Dovrel家具有限公司生产管理系统"_s, u"Dovrel家具有限公司批发送货单"_s}};
    for (const auto& t : titles)
        EXPECT_EQ(SalesPrintForm(input(t.company, u"客甲"_s)).title, t.title);

    CSalesPrintInput in = input(u"某某公司"_s, u"客甲"_s);
    in.remark = u"送到楼下"_s;
    const CSalesPrintForm form = SalesPrintForm(in);
    // Widths count in GBK bytes: the blank, 客户, the colon and 客甲 take 1 + 4 + 1 + 4 = 10, so 20
    // blanks bring No: to byte 30.
    EXPECT_EQ(form.header, u" 客户:客甲"_s + QString(20, u' ') + u"No:57"_s);
    EXPECT_EQ(form.signature, u"制表人:李四              复核:                   批准:"_s);
    EXPECT_EQ(form.remark, u"备注：送到楼下"_s);
    // The first number of a pair is a position in the sale line, in printing order: 产品, 规格, 数量,
    // 单位, 单价, 金额, 备注.
    EXPECT_EQ(form.columns,
              (QVector<QPair<int, int>>{
                  {5, 160}, {21, 130}, {7, 80}, {8, 70}, {9, 120}, {20, 135}, {18, 600}}));
    EXPECT_TRUE(SalesPrintForm(input(u"Dovrel"_s, {})).signature.startsWith(u"制单:李四"_s));

    // A long name is cut inside the 30 bytes, never inside a character, and padded back.
    const QString header = SalesPrintForm(input({}, u"a"_s + QString(20, u'客'))).header;
    const QString customer = header.left(header.indexOf(u"No:"_s));
    EXPECT_EQ(text::gbkLength(customer), 30);
    // The blank, 客户, the colon and the a take 7 bytes and eleven 客 take 22, which makes 29. A
    // twelfth would end at byte 31, so one blank fills the last byte.
    EXPECT_EQ(customer, u" 客户:a"_s + QString(11, u'客') + u' ');
}

TEST(SalesPrintFormTest, LongValuesWrapAtFiftyBytes)
{
    // These characters take two GBK bytes, so 25 of them fill a piece exactly: 120 bytes split
    // into 50, 50 and 20.
    const QStringList pieces =
        SalesFormPieces(QString(25, u'甲') + QString(25, u'乙') + QString(10, u'丙'));
    EXPECT_EQ(pieces, (QStringList{QString(25, u'甲'), QString(25, u'乙'), QString(10, u'丙')}));
    // A character straddling byte 50 stays whole in the piece it starts in.
    EXPECT_EQ(SalesFormPieces(u"a"_s + QString(30, u'甲')),
              (QStringList{u"a"_s + QString(25, u'甲'), QString(5, u'甲')}));
    EXPECT_EQ(SalesFormPieces(u"短"_s), QStringList{u"短"_s});

    CSalesOrderFormLine line;
    line.code = u"7"_s;
    line.docNo = u"A12"_s;
    line.requirements = QString(25, u'甲') + QString(25, u'乙') + QString(10, u'丙');
    const CSalesOrderFormPage page = SalesOrderFormPage(line, 600, 50, QDate(2012, 5, 7));
    int numbers = 0, pieces10 = 0;
    // The page holds two copies of the form, so the number, joined from code and docNo with a
    // dash, and the last piece of the requirements must both turn up twice.
    for (const CSalesOrderFormText& t : page.texts) {
        numbers += t.text == u"No:7-A12"_s ? 1 : 0;
        pieces10 += t.text == QString(10, u'丙') ? 1 : 0;
    }
    EXPECT_EQ(numbers, 2);
    EXPECT_EQ(pieces10, 2);
    // The second copy starts 550 below the title's height.
    EXPECT_EQ(page.texts.front().pos, QPoint(325, 30));
    // The first title stands at height 30; adding 550 and the 50 passed to SalesOrderFormPage
    // gives 630.
    bool second = false;
    for (const CSalesOrderFormText& t : page.texts)
        second |= t.title && t.pos == QPoint(325, 630);
    EXPECT_TRUE(second);
}

// A grid whose column p shows position p of the line table, with one line.
class SalesPrintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        print::Printer::setTestMode(true);
        theApp.m_strAppFolder = m_dir.path();
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 7), QTime(9, 0)));
    }
    // These settings are static and outlive the fixture, so a handler or a fixed clock left behind
    // would reach the tests that run next.
    void TearDown() override
    {
        print::Printer::setTestMode(false);
        ui::Dialog::setModalHandler(nullptr);
        platform::Clock::reset();
    }

    // Column 0 holds the line number, so titles[c] lands in column c + 1 and the keys of cells are
    // both grid columns and line positions. Row 0 is the fixed title row and row 1 the single
    // line. A key must not exceed the number of titles, since the columns are sized from them.
    void fill(const QStringList& titles, const QMap<int, QString>& cells)
    {
        m_grid.SetColumnCount(int(titles.size()) + 1);
        m_grid.SetRowCount(2);
        m_grid.SetFixedRowCount(1);
        m_grid.SetItemText(0, 0, u"序号"_s);
        for (int c = 0; c < titles.size(); ++c) {
            m_grid.SetItemText(0, c + 1, titles[c]);
            m_grid.SetColumnWidth(c + 1, 80);
        }
        m_grid.SetItemText(1, 0, u"1"_s);
        for (auto it = cells.begin(); it != cells.end(); ++it)
            m_grid.SetItemText(1, it.key(), it.value());
    }

    // The printing functions ask this callback which grid column shows a position; fill() lays the
    // columns out so that the answer is the position itself.
    static int same(int position) { return position; }

    TestFolder m_dir;
    CGridCtrl m_grid;
};

TEST_F(SalesPrintingTest, DeliveryNotePrintsTheSevenColumnsUnderItsNumber)
{
    fill({u"序号"_s,     u"销货单编码"_s, u"产品编码"_s, u"产品类别"_s, u"产品"_s,     u"日期"_s,
          u"数量"_s,     u"单位"_s,       u"单价"_s,     u"存放地"_s,   u"结帐情况"_s, u"客户名"_s,
          u"批号"_s,     u"拼音码"_s,     u"进价"_s,     u"产品编号"_s, u"员工"_s,     u"备注"_s,
          u"仓库代号"_s, u"金额"_s,       u"规格"_s},
         {{2, u"57"_s},
          {5, u"书桌"_s},
          {7, u"2"_s},
          {8, u"张"_s},
          {9, u"10"_s},
          {10, u"成品库"_s},
          {12, u"客甲"_s},
          {15, u"6"_s},
          {18, u"靠窗"_s},
          {20, u"20"_s},
          {21, u"1.2米"_s}});
    const QString pdf = m_dir.file(u"note.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Running the dialog's own OnOK takes it through its normal closing. If OnOK does not end it,
    // the answer is cancel, nothing is confirmed, and the text checks below fail.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    CSalesPrintInput in = input(u"某某公司生产管理系统"_s, m_grid.GetItemText(1, 12));
    in.docKey = m_grid.GetItemText(1, 2);
    // Positions 10 and 15 are filled in the grid but are not among the form's seven columns, which
    // is why 成品库 and the titles 进价 and 存放地 go into the second list below.
    PrintSalesDeliveryNote(&m_grid, same, SalesPrintForm(in), nullptr);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"某某公司销售单"_s)) << text.toStdString();
    // The digits after "No:" do not come back out of the PDF (the page renderer's font), and
    // 户 comes back as its variant: the header's text itself is checked above.
    ExpectPrintedTexts(text,
                       {u"No:"_s, u":客甲"_s, u"制表人:李四"_s, u"书桌"_s, u"1.2米"_s, u"张"_s,
                        u"靠窗"_s, u"金额"_s, u"单价"_s},
                       {u"成品库"_s, u"进价"_s, u"存放地"_s});
}

TEST_F(SalesPrintingTest, OrderFormPrintsTwoCopiesAfterThePreview)
{
    QStringList titles;
    // Titles 列1 to 列29 give every position from 1 to 29 a column, so the ORDERFIELD_ positions can
    // be used directly as keys.
    for (int p = 1; p <= 29; ++p)
        titles.append(u"列%1"_s.arg(p));
    const QString requirements = QString(25, u'甲') + QString(25, u'乙') + QString(10, u'丙');
    fill(titles, {{ORDERFIELD_NUMBER, u"7"_s},
                  {ORDERFIELD_NAME, u"沙发"_s},
                  {ORDERFIELD_QUANTITY, u"3"_s},
                  {ORDERFIELD_REQUIREMENTS, requirements},
                  {ORDERFIELD_CUSTOMER, u"王家"_s}});
    const QString pdf = m_dir.file(u"form.pdf"_s);
    print::Printer::setTestOutput(pdf);

    // The cancelled run comes first because both runs share one output path: once the confirmed
    // run has written the file, its absence could no longer be tested.
    ui::Dialog::setModalHandler([](ui::Dialog&) { return int(ui::IDCANCEL); });
    PrintSalesOrderForm(&m_grid, 0, same, u"A12"_s, nullptr);
    EXPECT_FALSE(QFile::exists(pdf));

    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto* preview = qobject_cast<COrderPreviewDlg*>(&d);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            // The call passes 0, yet the preview must stand on grid row 1, the first one below the
            // fixed title row.
            EXPECT_EQ(preview->m_nRow, 1);
            EXPECT_EQ(preview->m_strCustomer, u"王家"_s);
        }
        return int(ui::IDOK);
    });
    PrintSalesOrderForm(&m_grid, 0, same, u"A12"_s, nullptr);
    const QString text = pdfText(pdf);
    EXPECT_EQ(text.count(u"Dovrel家具有限公司生产制造单"_s), 2) << text.toStdString();
    EXPECT_EQ(text.count(u"No:"_s), 2);
    EXPECT_EQ(text.count(QString(25, u'甲')), 2);
    EXPECT_EQ(text.count(QString(25, u'乙')), 2);
    EXPECT_EQ(text.count(QString(10, u'丙')), 2);
    EXPECT_EQ(text.count(u":王家"_s), 2);
    EXPECT_TRUE(print::Printer::chosen());
}

} // namespace
