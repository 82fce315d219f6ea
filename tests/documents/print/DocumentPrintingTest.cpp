/*
 * Checks the printing and exporting of a document query's two lists, the documents and their
 * lines, by reading the produced PDF or workbook back. Each test fills a pair of grids through a
 * helper that also builds the source structure the print and export calls take. Documents are
 * given by column and lines by field slot, which the helper turns into the screen column of the
 * mode. The fixture redirects the application's folders, the clock, the printer, dialogs and the
 * export folder first, so a command runs unattended and its output lands in the test's own folder.
 */
#include "documents/DocumentPrinting.h"
#include "PdfText.h"
#include "TestFolder.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "documents/rules/DocumentLayout.h"
#include "platform/clock/Clock.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "ui/grid/GridCtrl.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The position in these lists is the key the tests use: addDocument's {10, 木工坊} fills 客户名 here.
// Inserting a name shifts the keys in the tests after it.
const QStringList kSaleFields = {u"序号"_s,     u"销货单编码"_s, u"销货日期"_s, u"应收金额"_s,
                                 u"已收金额"_s, u"经手人"_s,     u"退货情况"_s, u"备注"_s,
                                 u"利润"_s,     u"服务费"_s,     u"客户名"_s,   u"仓库代号"_s,
                                 u"单据编号"_s};
// 序号 stands twice: slot 0 is the row number column, slot 1 the line's own number. 进价 at slot 15
// pushes the later fields one further than in a receipt, so 备注 is slot 18 and 金额 slot 20.
const QStringList kSaleLineFields = {
    u"序号"_s,   u"序号"_s,     u"销货单编码"_s, u"产品编码"_s, u"产品类别"_s, u"产品"_s,
    u"日期"_s,   u"数量"_s,     u"单位"_s,       u"单价"_s,     u"存放地"_s,   u"结帐情况"_s,
    u"客户名"_s, u"批号"_s,     u"拼音码"_s,     u"进价"_s,     u"产品编号"_s, u"员工"_s,
    u"备注"_s,   u"仓库代号"_s, u"金额"_s,       u"规格"_s,     u"审核"_s,     u"生产单编码"_s};
const QStringList kReceiptFields = {u"序号"_s,     u"进货单编码"_s, u"进货日期"_s, u"应付金额"_s,
                                    u"已付金额"_s, u"经手人"_s,     u"退货情况"_s, u"备注"_s,
                                    u"其他支出"_s, u"供应商"_s,     u"仓库代号"_s, u"单据编号"_s};
// Without 进价, 备注 is slot 17 and 金额 slot 19. Slot 17 of a sale line is 员工, so line data cannot be
// moved between the two modes unchanged.
const QStringList kReceiptLineFields = {u"序号"_s,     u"序号"_s, u"进货单编码"_s, u"产品编码"_s,
                                        u"产品类别"_s, u"产品"_s, u"日期"_s,       u"数量"_s,
                                        u"单位"_s,     u"单价"_s, u"存放地"_s,     u"结帐情况"_s,
                                        u"供应商"_s,   u"批号"_s, u"拼音码"_s,     u"产品编号"_s,
                                        u"员工"_s,     u"备注"_s, u"仓库代号"_s,   u"金额"_s};
const QStringList kSlipFields = {u"序号"_s,     u"出入库单编码"_s, u"日期"_s,
                                 u"经手人"_s,   u"批准人"_s,       u"备注"_s,
                                 u"仓库代号"_s, u"出入库"_s,       u"单据编号"_s};
// 日期 comes early here, at slot 3, so the product name is slot 6 and not 5 as in the trade lines;
// 数量, at slot 7, is where they have it.
const QStringList kSlipLineFields = {u"序号"_s,     u"序号"_s,     u"出入库单编码"_s, u"日期"_s,
                                     u"产品编码"_s, u"产品类别"_s, u"产品名称"_s,     u"数量"_s,
                                     u"单位"_s,     u"理由"_s,     u"产品编号"_s,     u"出入库"_s,
                                     u"内部调整"_s, u"备注"_s,     u"库存余数"_s,     u"仓库名称"_s,
                                     u"仓库代号"_s, u"单据编号"_s, u"单价"_s};

// The two lists of the query filled as the dialog fills them: row 0 the captions, column 0 the
// row numbers, the mode's hidden columns 0 pixels wide, the line columns in the mode's order.
class QueryLists
{
public:
    // Both grids start with the caption row alone; addDocument and addLine append below it. The
    // source points at this object's own grids, so it can be used only as long as the object
    // lives.
    QueryLists(CDocumentMode mode, const QStringList& headerFields, const QStringList& lineFields)
        : m_headers(1, int(headerFields.size()), 1, 1), m_lines(1, int(lineFields.size()), 1, 1)
    {
        const QVector<int> hidden = HiddenHeaderColumns(mode);
        for (int c = 0; c < headerFields.size(); ++c) {
            m_headers.SetItemText(0, c, headerFields[c]);
            m_headers.SetColumnWidth(c, c == 0 ? 40 : hidden.contains(c) ? 0 : 80);
        }
        // The count passed leaves out the row number column: the 24 names of a sale line give 23.
        const CLineLayout layout = LineLayout(mode, false, int(lineFields.size()) - 1);
        for (int c = 0; c < lineFields.size(); ++c) {
            // Caption and width belong to the field, not to the place: both are looked up by slot
            // and set on column c. A field without a width of its own in the layout gets 80.
            const int slot = layout.map.fieldOfColumn[c];
            m_lines.SetItemText(0, c, lineFields[slot]);
            m_lines.SetColumnWidth(c, c == 0 ? 40 : layout.widths.value(slot, 80));
        }
        source.mode = mode;
        source.headers = &m_headers;
        source.headerFieldNames = headerFields;
        source.lines = &m_lines;
        source.lineFieldNames = lineFields;
        source.lineColumns = layout.map;
    }

    void addDocument(const QMap<int, QString>& byColumn) { addRow(m_headers, byColumn); }
    void addLine(const QMap<int, QString>& bySlot)
    {
        QMap<int, QString> byColumn;
        // columnOfField is the way back from slot to screen column. In a stock slip slot 17 goes
        // to column 11, so a value keyed 17 must not be written to column 17.
        for (auto it = bySlot.begin(); it != bySlot.end(); ++it)
            byColumn.insert(source.lineColumns.columnOfField[it.key()], it.value());
        addRow(m_lines, byColumn);
    }
    CGridCtrl& headers() { return m_headers; }
    CGridCtrl& lines() { return m_lines; }

    CDocumentPrintSource source;

private:
    static void addRow(CGridCtrl& grid, const QMap<int, QString>& byColumn)
    {
        // The count is taken before the grid grows, so it is the new row's index as well as its
        // number: with only the captions there it is 1. Cells without an entry are left unset, and
        // a key 0 would overwrite the row number.
        const int row = grid.GetRowCount();
        grid.SetRowCount(row + 1);
        grid.SetItemText(row, 0, QString::number(row));
        for (auto it = byColumn.begin(); it != byColumn.end(); ++it)
            grid.SetItemText(row, it.key(), it.value());
    }

    CGridCtrl m_headers;
    CGridCtrl m_lines;
};

class DocumentPrintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.m_strAppFolder = m_dir.path();
        theApp.m_strDataFolder = m_dir.path();
        // The day differs from the dates of the documents in the tests, so a printed 2024年03月07日
        // can only be the day of printing.
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 7), QTime(10, 0, 0)));
        print::Printer::setTestMode(true);
        // Dialogs are confirmed at once as with OK. One that OnOK does not end is answered as
        // cancelled, since it has no result to give.
        ui::Dialog::setModalHandler([](ui::Dialog& d) {
            d.OnOK();
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
        ExportSeam::setFolder(m_dir.path());
        // Some tests expect that no message was shown, so messages of an earlier test must be
        // gone.
        ui::MessageBox::clear();
    }
    void TearDown() override
    {
        // These settings are not held by the fixture and would otherwise reach tests that run
        // later in the same process.
        print::Printer::setTestMode(false);
        ui::Dialog::clearTestSeam();
        ExportSeam::setFolder(QString());
    }

    // Prints through the given command and reads the PDF back.
    template <typename Print> QString printed(const QString& name, Print print)
    {
        // The output path has to be set before the command runs. The name must differ between two
        // prints of one test if both files are to be kept.
        const QString pdf = m_dir.file(name + u".pdf"_s);
        print::Printer::setTestOutput(pdf);
        print();
        // The variable's value is put directly before the file name, so a folder needs its closing
        // separator. QFile::copy does not replace a file that is already there.
        if (qEnvironmentVariableIsSet("MERVANTA_PRINT_SHOT"))
            QFile::copy(pdf, qEnvironmentVariable("MERVANTA_PRINT_SHOT") + name + u".pdf"_s);
        return pdfText(pdf);
    }

    TestFolder m_dir;
};

TEST_F(DocumentPrintingTest, ReceiptFormOfTheFirstDocument)
{
    // The heading expected below is XX公司进货单: the ending 生产管理系统 gives way to the kind of document.
    ASSERT_TRUE(text::writeLines(m_dir.file(u"Info.txt"_s), {u"XX公司生产管理系统"_s}));
    QueryLists lists(CDocumentMode::Receipt, kReceiptFields, kReceiptLineFields);
    lists.addDocument({{1, u"12"_s},
                       {2, u"2024-3-5"_s},
                       {3, u"300"_s},
                       {4, u"0"_s},
                       {5, u"张三"_s},
                       {7, u"电汇"_s},
                       {9, u"木工坊"_s}});
    lists.addDocument({{1, u"13"_s}, {2, u"2024-3-6"_s}, {5, u"李四"_s}, {9, u"林场"_s}});
    // The two lines differ in 结帐情况, 现金 and then 赊帐. The form has one 结账方式 for the whole document,
    // and 现金 is expected there.
    lists.addLine({{1, u"1"_s},
                   {2, u"12"_s},
                   {5, u"书桌"_s},
                   {7, u"2"_s},
                   {8, u"张"_s},
                   {9, u"150.00"_s},
                   {11, u"现金"_s},
                   {17, u"靠窗放"_s},
                   {19, u"300.00"_s}});
    lists.addLine({{1, u"2"_s}, {2, u"12"_s}, {5, u"方凳"_s}, {11, u"赊帐"_s}, {12, u"木工坊"_s}});

    const QString text = printed(u"receipt"_s, [&] { PrintDocumentForm(lists.source, nullptr); });
    // No document was selected: the first listed one is, from now on, and the form carries its
    // date, not the day it is printed.
    EXPECT_EQ(lists.source.selectedRow, 1);
    // The digits of the number run at the heading's right end (No:000012) are drawn but do not
    // come back out of the PDF; the whole heading is pinned where it is composed.
    // 电汇 is how the shop pays, not a remark; the supplier column and the line's 结帐情况 are
    // not printed.
    ExpectPrintedTexts(text,
                       {u"XX公司进货单"_s, u"供应商:木工坊"_s, u"结账方式:现金"_s, u"No:"_s,
                        u"名称"_s, u"书桌"_s, u"方凳"_s, u"靠窗放"_s, u"制表人:张三"_s,
                        u"日期:2024-3-5"_s},
                       {u"电汇"_s, u"备注："_s, u"2024年03月07日"_s, u"赊帐"_s});

    // The product column keeps its short title; the list carries the form's title.
    EXPECT_EQ(lists.lines().GetItemText(0, 5), u"名称"_s);
    EXPECT_EQ(lists.lines().GetWindowText(), u"XX公司进货单"_s);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

// The company word and its footer come from the words file the stock slips print with.
TEST_F(DocumentPrintingTest, CompanyReceiptFromTheSharedWordsFile)
{
    ASSERT_TRUE(
        text::writeLines(m_dir.file(u"Info.txt"_s), {u"山东Dovrel家具有限公司生产管理系统"_s}));
    // The first line is a word that also occurs in the title of Info.txt, the second the footer.
    // With that match the heading ends in 入库单 instead of 进货单.
    ASSERT_TRUE(
        text::writeLines(m_dir.file(u"公司打印字样.txt"_s), {u"Dovrel"_s, u"地址:济南市历城区"_s}));
    QueryLists lists(CDocumentMode::Receipt, kReceiptFields, kReceiptLineFields);
    lists.addDocument({{1, u"12"_s}, {5, u"张三"_s}, {9, u"木工坊"_s}});
    // 赊帐 on the line is expected on this form as 结账方式:月结.
    lists.addLine({{2, u"12"_s}, {5, u"书桌"_s}, {11, u"赊帐"_s}});

    const QString text = printed(u"company"_s, [&] { PrintDocumentForm(lists.source, nullptr); });
    ExpectPrintedTexts(text,
                       {u"山东Dovrel家具有限公司入库单"_s, u"结账方式:月结"_s, u"制表人:张三"_s,
                        u"地址:济南市历城区"_s},
                       {u"进货单"_s});
}

TEST_F(DocumentPrintingTest, SalesFormOfALaterDocumentWithItsDateAndRemark)
{
    // No Info.txt: the title is the kind alone.
    QueryLists lists(CDocumentMode::Sales, kSaleFields, kSaleLineFields);
    // The number in brackets before the remark is the link to a production order; document 5 below
    // has a plain remark, which is printed.
    lists.addDocument({{1, u"4"_s}, {2, u"2024-3-5"_s}, {7, u"[12]xyz"_s}, {10, u"木工坊"_s}});
    lists.addDocument({{1, u"5"_s},
                       {2, u"2024-3-6"_s},
                       {5, u"王五"_s},
                       {7, u"送货上门"_s},
                       {10, u"林场"_s},
                       {12, u"C3"_s}});
    // Slot 17 is the line's 员工. 赵六 must not appear, as the form is signed by the document's 经手人,
    // 王五.
    lists.addLine({{2, u"5"_s},
                   {5, u"茶几"_s},
                   {7, u"3"_s},
                   {8, u"张"_s},
                   {9, u"12.00"_s},
                   {20, u"36.00"_s},
                   {21, u"大号"_s},
                   {17, u"赵六"_s}});
    // Row 0 holds the captions, so row 2 is the second document, number 5.
    lists.source.selectedRow = 2;

    const QString text = printed(u"sale"_s, [&] { PrintDocumentForm(lists.source, nullptr); });
    EXPECT_EQ(lists.source.selectedRow, 2);
    ExpectPrintedTexts(text,
                       {u"销售单"_s, u"林场"_s, u"日期:2024-3-6"_s, u"备注：送货上门"_s, u"茶几"_s,
                        u"大号"_s, u"36.00"_s, u"制表人:王五"_s},
                       {u"2024年03月07日"_s, u"赵六"_s});
    EXPECT_EQ(lists.lines().GetWindowText(), u"销售单"_s);
    // A sale leaves this caption alone, where a receipt turns it into 名称.
    EXPECT_EQ(lists.lines().GetItemText(0, 5), u"产品"_s);

    // The first document links a production order: its remark stays off the paper.
    lists.source.selectedRow = 1;
    // The same lists are printed again after only the selection has changed. No line was added for
    // document 4, and its form still comes out with the customer.
    const QString first = printed(u"first"_s, [&] { PrintDocumentForm(lists.source, nullptr); });
    ExpectPrintedTexts(first, {u"木工坊"_s}, {u"xyz"_s, u"备注："_s});
}

// A form's columns widen for figures far bigger than their set widths: every figure and its
// neighbours read back whole, and the date keeps clear of the heading beside it.
TEST_F(DocumentPrintingTest, FormsHoldHugeFiguresWhole)
{
    // The amounts fit the quantities: 3 × 123456789012.5 is 370370367037.5, expected on paper with
    // two decimals as 370370367037.50.
    const struct
    {
        const char* name;
        CDocumentMode mode;
        QStringList headerFields, lineFields;
        QMap<int, QString> document, line;
        QStringList whole;
    } cases[] = {
        {"sale",
         CDocumentMode::Sales,
         kSaleFields,
         kSaleLineFields,
         {{1, u"5"_s}, {2, u"2024-3-6"_s}, {5, u"王五"_s}, {10, u"林场"_s}},
         {{2, u"5"_s},
          {5, u"茶几"_s},
          {7, u"3"_s},
          {8, u"张"_s},
          {9, u"123456789012.5"_s},
          {20, u"370370367037.5"_s},
          {21, u"大号"_s},
          {18, u"门口卸货"_s}},
         {u"123456789012.50"_s, u"370370367037.50"_s, u"茶几"_s, u"大号"_s, u"3"_s, u"张"_s,
          u"门口卸货"_s, u"日期:2024-3-6"_s}},
        {"receipt paid in cash",
         CDocumentMode::Receipt,
         kReceiptFields,
         kReceiptLineFields,
         {{1, u"12"_s}, {2, u"2025-6-16"_s}, {5, u"张三"_s}, {9, u"木工坊家具厂"_s}},
         {{2, u"12"_s},
          {5, u"书桌"_s},
          {7, u"2"_s},
          {8, u"张"_s},
          {9, u"98765432109.87"_s},
          {11, u"现金"_s},
          {17, u"靠窗放"_s},
          {19, u"197530864219.74"_s}},
         {u"98765432109.87"_s, u"197530864219.74"_s, u"书桌"_s, u"2"_s, u"张"_s, u"靠窗放"_s,
          u"结账方式:现金"_s, u"日期:2025-6-16"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueryLists lists(c.mode, c.headerFields, c.lineFields);
        lists.addDocument(c.document);
        lists.addLine(c.line);
        const QString text = printed(QString::fromLatin1(c.name).replace(u' ', u'_'),
                                     [&] { PrintDocumentForm(lists.source, nullptr); });
        // A text counts only between blanks or at the ends. A plain search for 3 would already
        // succeed inside 2024-3-6, and would not notice figures run together with their
        // neighbours. The escape keeps the decimal point from matching any character.
        for (const QString& s : c.whole)
            EXPECT_TRUE(text.contains(
                QRegularExpression(u"(^|\\s)"_s + QRegularExpression::escape(s) + u"(\\s|$)"_s)))
                << s.toStdString() << '\n'
                << text.toStdString();
    }
}

TEST_F(DocumentPrintingTest, DocumentListPrintsItsColumnsUnderTheListTitle)
{
    // A title without the ending 生产管理系统 is taken whole, giving XX公司销售清单.
    ASSERT_TRUE(text::writeLines(m_dir.file(u"Info.txt"_s), {u"XX公司"_s}));
    QueryLists lists(CDocumentMode::Sales, kSaleFields, kSaleLineFields);
    lists.addDocument({{1, u"4"_s},
                       {2, u"2024-3-5"_s},
                       {3, u"100"_s},
                       {4, u"40"_s},
                       {5, u"王五"_s},
                       {7, u"送货上门"_s},
                       {10, u"木工坊"_s},
                       {12, u"8809"_s}});
    // Unlike the form, the list carries the day of printing. 经手人 and 备注 stay off the paper, though
    // the export below includes them.
    const QString text = printed(u"list"_s, [&] { PrintDocumentList(lists.source, nullptr); });
    ExpectPrintedTexts(text,
                       {u"XX公司销售清单"_s, u"2024-3-5"_s, u"100"_s, u"40"_s, u"木工坊"_s,
                        u"8809"_s, u"日期:2024年03月07日"_s},
                       {u"王五"_s, u"送货上门"_s});
    EXPECT_EQ(lists.headers().GetWindowText(), u"XX公司销售清单"_s);
}

TEST_F(DocumentPrintingTest, EmptyListsPrintNothing)
{
    // With only caption rows the selection still moves to 1, a row that does not exist here, so
    // selectedRow alone does not prove there is a document. The helper printed() is not used
    // because there is no PDF to read.
    QueryLists lists(CDocumentMode::Receipt, kReceiptFields, kReceiptLineFields);
    const QString pdf = m_dir.file(u"none.pdf"_s);
    print::Printer::setTestOutput(pdf);
    PrintDocumentForm(lists.source, nullptr);
    PrintDocumentList(lists.source, nullptr);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(lists.source.selectedRow, 1);
    EXPECT_EQ(print::Printer::dialogCount(), 0);
}

// Both lists go to one workbook: the document list on sheet 1, the lines on sheet 2 in the order
// of their fields, each column under its field's name, the hidden ones left out.
TEST_F(DocumentPrintingTest, ExportWritesBothListsByFieldName)
{
    const struct
    {
        const char* name;
        CDocumentMode mode;
        QStringList headerFields;
        QStringList lineFields;
        // Left out for a sale are columns 1, 8, 9 and 11: the document code, 利润, 服务费 and 仓库代号.
        QVector<int> headerColumns; // exported, in sheet order
        QVector<int> lineSlots;
    } cases[] = {
        // 金额 (slot 20) and 规格 (slot 21) follow the field order, not the screen's.
        {"sales",
         CDocumentMode::Sales,
         kSaleFields,
         kSaleLineFields,
         {2, 3, 4, 5, 6, 7, 10, 12},
         {5, 7, 8, 9, 18, 20, 21, 22, 23}},
        // The slip lines are captioned from the captions file on screen; the sheet keeps the
        // field names. 单据编号 (slot 17) shows in column 11, 出入库 hidden in column 17.
        {"stock slips",
         CDocumentMode::StockSlip,
         kSlipFields,
         kSlipLineFields,
         {2, 3, 4, 5, 8},
         {2, 6, 7, 8, 9, 10, 13, 17, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueryLists lists(c.mode, c.headerFields, c.lineFields);
        // The screen captions are replaced by 显示1, 显示2 and so on, so headings copied from the grid
        // would not match the field names.
        if (c.mode == CDocumentMode::StockSlip) {
            for (int column = 1; column < lists.lines().GetColumnCount(); ++column)
                lists.lines().SetItemText(0, column, u"显示%1"_s.arg(column));
        }
        for (int row = 1; row <= 2; ++row) {
            QMap<int, QString> document;
            for (int column = 1; column < c.headerFields.size(); ++column)
                document.insert(column, u"H%1-%2"_s.arg(column).arg(row));
            // This replaces the value the loop put there; the last exported column is 单据编号 in both
            // cases. Stored as a number, 001 would lose its zeros, hence the check for a text cell
            // further down.
            document.insert(c.headerColumns.last(), u"00%1"_s.arg(row)); // a 单据编号 like 001
            lists.addDocument(document);
            QMap<int, QString> line;
            // The value names its slot, not its column: L17-1 of a slip lies in screen column 11
            // and must come back under 单据编号.
            for (int slot = 1; slot < c.lineFields.size(); ++slot)
                line.insert(slot, u"L%1-%2"_s.arg(slot).arg(row));
            lists.addLine(line);
        }

        ExportDocumentLists(lists.source, nullptr);
        const QString path = ExportSeam::lastPath();
        ASSERT_TRUE(path.startsWith(m_dir.path())) << path.toStdString();
        xlsx::Reader book;
        ASSERT_TRUE(book.open(path)) << book.errorString().toStdString();
        EXPECT_EQ(book.sheetNames().size(), 2);

        // The reader counts sheets from 0, so this is the document list and index 1 the lines.
        ASSERT_TRUE(book.selectSheet(0));
        EXPECT_EQ(book.columnCount(), c.headerColumns.size());
        EXPECT_EQ(book.rowCount(), 3);
        for (int i = 0; i < c.headerColumns.size(); ++i) {
            const int column = c.headerColumns[i];
            EXPECT_EQ(book.text(0, i), c.headerFields[column]);
            // The last column is skipped because it holds 002 in this row instead of the H
            // pattern.
            if (i + 1 < c.headerColumns.size()) {
                EXPECT_EQ(book.text(2, i), u"H%1-2"_s.arg(column));
            }
        }
        const int last = int(c.headerColumns.size()) - 1;
        EXPECT_EQ(book.cell(1, last).type, xlsx::Reader::Cell::Type::Text);
        EXPECT_EQ(book.text(1, last), u"001"_s);

        ASSERT_TRUE(book.selectSheet(1));
        EXPECT_EQ(book.columnCount(), c.lineSlots.size());
        EXPECT_EQ(book.rowCount(), 3);
        for (int i = 0; i < c.lineSlots.size(); ++i) {
            const int slot = c.lineSlots[i];
            EXPECT_EQ(book.text(0, i), c.lineFields[slot]);
            EXPECT_EQ(book.text(1, i), u"L%1-1"_s.arg(slot));
            EXPECT_EQ(book.text(2, i), u"L%1-2"_s.arg(slot));
        }
    }
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

} // namespace
