/*
 * Checks the texts and column directives that DocumentForm, DocumentListForm and
 * DocumentCompanyTitle prepare for printing, with no database behind them. formOf turns a FormCase
 * into the input a form is built from: sparse maps of cells are widened to full rows, and the
 * column map comes from LineLayout for the same mode. The large table compares title, heading,
 * footer, date and remark per mode, while the later tests take the directives, the list forms and
 * the title read from Info.txt. Expected paddings count bytes, two for a Chinese character, so a
 * changed caption or name shifts the spaces in a heading.
 */
#include "documents/rules/DocumentForms.h"
#include "TestFolder.h"
#include "documents/rules/DocumentLayout.h"
#include "platform/text/GbkText.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The number of fields of each mode's line table.
int lineFields(CDocumentMode mode)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a mode is added. The counts size both the first line's row and the column map.
    switch (mode) {
    case CDocumentMode::Sales:
        return 23;
    case CDocumentMode::Receipt:
        return 19;
    case CDocumentMode::Outsourced:
        return 20;
    case CDocumentMode::StockSlip:
        return 18;
    case CDocumentMode::PurchaseOrder:
        return 16;
    }
    // Reached for a value outside the enumerators alone.
    return 0;
}

// A column missing from the map becomes a null QString, so a case names just the cells that matter
// and the row still has its full length. With {{2, "7"}} and a count of 4 the row is empty, empty,
// 7, empty; a key at or past the count is dropped.
QStringList cells(const QMap<int, QString>& byColumn, int count)
{
    QStringList row;
    for (int c = 0; c < count; ++c)
        row << byColumn.value(c);
    return row;
}

// The first word is looked for in the company title; the second is the line put after the
// signatures of the company's own receipts, outsourced purchases and sales.
const CCompanyPrintWords kCompanyWords{u"Dovrel"_s, u"地址:济南 电话:0531-1"_s};

struct FormCase
{
    // Given to SCOPED_TRACE, so a failed expectation says which row of the table broke.
    const char* name;
    CDocumentMode mode;
    bool company; // the company title holds the company word
    int selectedRow;
    QMap<int, QString> header;    // document-list columns
    QMap<int, QString> firstLine; // line slots
    QString title, heading, footer, dateText, remark;
};

CDocumentForm formOf(const FormCase& c)
{
    // The header gets 13 cells, indexes 0 to 12, because a sale's own number sits in column 12.
    // The line row gets one cell more than the fields, since slot 0 comes before field 1.
    CDocumentFormInput in;
    in.mode = c.mode;
    in.filter = u"入库"_s;
    in.companyTitle = c.company ? u"山东Dovrel家具有限公司"_s : u"XX公司"_s;
    in.words = kCompanyWords;
    in.selectedRow = c.selectedRow;
    in.header = cells(c.header, 13);
    in.firstLine = cells(c.firstLine, lineFields(c.mode) + 1);
    in.lineColumns = LineLayout(c.mode, false, lineFields(c.mode)).map;
    // Two names are enough: 001 gives 仓库一 and any other code 门店, so a heading made from the wrong
    // code would show.
    in.warehouseName = [](const QString& code) {
        return code == u"001"_s ? u"仓库一"_s : u"门店"_s;
    };
    return DocumentForm(in);
}

// The name part of an outsourced or sales heading is fitted to 30 bytes, caption included. " 供应商:"
// takes 8 and 木工坊 6, so 16 spaces follow. With the sales caption of 6 bytes, A and eleven Chinese
// characters reach 29; 乙 would need bytes 30 and 31, so it goes as a whole and no space is put in
// its place.
TEST(DocumentForms, TextsOfEachKindOfForm)
{
    // The purchase order prints this footer without a name, although its header cells hold 张三.
    const QString plainFooter = u"制表人:      复核:     批准:"_s;
    // For purchases and sales header cell 2 is the date, 5 who made the form out, 7 the remark, 9
    // the supplier or 10 the customer, 11 or 12 the document's own number. A receipt's number is
    // filled up to six digits, 12 becoming 000012; the warehouse code from slot 18 and the trimmed
    // own number follow, giving 000012-001-A7.
    const FormCase cases[] = {
        {"receipt paid in cash, the first row with its own date; its own number and 单据编号; "
         "电汇 is no remark",
         CDocumentMode::Receipt,
         false,
         1,
         {{2, u"2024-3-5"_s}, {5, u"张三"_s}, {7, u"电汇"_s}, {9, u"木工坊"_s}, {11, u"A7  "_s}},
         {{2, u"12"_s}, {11, u"现金"_s}, {18, u"001"_s}},
         u"XX公司进货单"_s,
         u"供应商:木工坊 结账方式:现金   No:000012-001-A7"_s,
         u"采购：         财务：         制表人:张三"_s,
         u"日期:2024-3-5"_s,
         QString()},
        {"receipt on credit, seven digits uncut, a later row with its own date",
         CDocumentMode::Receipt,
         false,
         2,
         {{2, u"2024-3-5"_s}, {5, u"张三"_s}, {7, u"门口卸货"_s}, {9, u"木工坊"_s}},
         {{2, u"1234567"_s}, {11, u"赊帐"_s}},
         u"XX公司进货单"_s,
         u"供应商:木工坊 结账方式:月结   No:1234567"_s,
         u"采购：         财务：         制表人:张三"_s,
         u"日期:2024-3-5"_s,
         u"备注：门口卸货"_s},
        {"receipt whose first line is empty pays monthly; a linked remark is not printed",
         CDocumentMode::Receipt,
         false,
         1,
         {{7, u"[12]加急"_s}, {9, u"木工坊"_s}},
         {{2, u"3"_s}},
         u"XX公司进货单"_s,
         u"供应商:木工坊 结账方式:月结   No:000003"_s,
         u"采购：         财务：         制表人:"_s,
         QString(),
         QString()},
        {"receipt of the company",
         CDocumentMode::Receipt,
         true,
         1,
         {{5, u"张三"_s}, {9, u"木工坊"_s}},
         {{2, u"12"_s}, {11, u"现金"_s}},
         u"山东Dovrel家具有限公司入库单"_s,
         u"供应商:木工坊 结账方式:现金   No:000012"_s,
         u"采购：         财务：         制表人:张三          地址:济南 电话:0531-1"_s,
         QString(),
         QString()},
        {"outsourced: the supplier padded to 30 bytes, the number as listed",
         CDocumentMode::Outsourced,
         false,
         3,
         {{2, u"2024-3-6 9:05:03"_s},
          {5, u"李四"_s},
          {7, u"急"_s},
          {9, u"木工坊"_s},
          {11, u"B2"_s}},
         {{2, u"7"_s}},
         u"XX公司外购单"_s,
         u" 供应商:木工坊"_s + QString(16, u' ') + u"No:7-B2"_s,
         u"制表人:李四 复核:     批准:"_s,
         u"日期:2024-3-6 9:05:03"_s,
         QString()},
        {"outsourced: a long supplier cut on a character boundary",
         CDocumentMode::Outsourced,
         false,
         1,
         {{9, u"一二三四五六七八九十甲乙"_s}},
         {{2, u"7"_s}},
         u"XX公司外购单"_s,
         u" 供应商:一二三四五六七八九十甲No:7"_s,
         u"制表人: 复核:     批准:"_s,
         QString(),
         QString()},
        {"outsourced of the company",
         CDocumentMode::Outsourced,
         true,
         1,
         {{5, u"李四"_s}, {9, u"木工坊"_s}},
         {{2, u"7"_s}},
         u"山东Dovrel家具有限公司外购单"_s,
         u" 供应商:木工坊"_s + QString(16, u' ') + u"No:7"_s,
         u"采购：             财务：             制表人:李四          地址:济南 电话:0531-1"_s,
         QString(),
         QString()},
        {"sale with a remark",
         CDocumentMode::Sales,
         false,
         1,
         {{5, u"王五"_s}, {7, u"送货上门"_s}, {10, u"木'工坊"_s}, {12, u"C3 "_s}},
         {{2, u"5"_s}},
         u"XX公司销售单"_s,
         u" 客户:木'工坊"_s + QString(17, u' ') + u"No:5-C3"_s,
         u"制表人:王五 复核:     批准:"_s,
         QString(),
         u"备注：送货上门"_s},
        {"sale linked to a production order: the remark is not printed",
         CDocumentMode::Sales,
         false,
         1,
         {{5, u"王五"_s}, {7, u"[12]xyz"_s}, {10, u"木工坊"_s}},
         {{2, u"5"_s}},
         u"XX公司销售单"_s,
         u" 客户:木工坊"_s + QString(18, u' ') + u"No:5"_s,
         u"制表人:王五 复核:     批准:"_s,
         QString(),
         QString()},
        {"sale: a customer straddling the 30th byte loses the whole character",
         CDocumentMode::Sales,
         false,
         1,
         {{10, u"A一二三四五六七八九十甲乙"_s}},
         {{2, u"5"_s}},
         u"XX公司销售单"_s,
         u" 客户:A一二三四五六七八九十甲No:5"_s,
         u"制表人: 复核:     批准:"_s,
         QString(),
         QString()},
        {"sale of the company",
         CDocumentMode::Sales,
         true,
         1,
         {{5, u"王五"_s}, {10, u"木工坊"_s}},
         {{2, u"5"_s}},
         u"山东Dovrel家具有限公司批发送货单"_s,
         u" 客户:木工坊"_s + QString(18, u' ') + u"No:5"_s,
         u"制单:王五          财务：          送货：          地址:济南 电话:0531-1"_s,
         QString(),
         QString()},
        {"stock-in slip: the warehouse by name, the first line's 序号",
         CDocumentMode::StockSlip,
         true,
         2,
         {{2, u"2024-3-4"_s},
          {3, u"张三"_s},
          {4, u"李四"_s},
          {6, u"001"_s},
          {7, u"备料"_s},
          {8, u"R9 "_s}},
         {{1, u"45"_s}},
         u"山东Dovrel家具有限公司入库单"_s,
         u"仓库:仓库一 No:000045-R9"_s,
         u" 批准人：李四        制表人:张三       经手人："_s,
         u"日期:2024-3-4"_s,
         QString()},
        {"purchase order",
         CDocumentMode::PurchaseOrder,
         false,
         1,
         {{5, u"张三"_s}, {7, u"急"_s}},
         {{1, u"9"_s}},
         u"XX公司采购单"_s,
         QString(),
         plainFooter,
         QString(),
         QString()},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CDocumentForm form = formOf(c);
        EXPECT_EQ(form.title, c.title);
        EXPECT_EQ(form.heading, c.heading);
        EXPECT_EQ(form.footer, c.footer);
        EXPECT_EQ(form.dateText, c.dateText);
        EXPECT_EQ(form.remark, c.remark);
        // The receipt alone has the short name caption, so the flag is derived from the mode and
        // not stored in each case.
        EXPECT_EQ(form.shortNameCaption, c.mode == CDocumentMode::Receipt);
    }
}

TEST(DocumentForms, CompanyWordOnlyCountsInTheTitle)
{
    // Having a company word is not enough: XX公司 does not contain Dovrel, so the sale keeps the
    // plain 销售单 and does not become 批发送货单.
    CDocumentFormInput in;
    in.mode = CDocumentMode::Sales;
    in.companyTitle = u"XX公司"_s;
    in.words = kCompanyWords;
    EXPECT_EQ(DocumentForm(in).title, u"XX公司销售单"_s);
    // Without a company word (no words file) no title counts as the company's.
    in.companyTitle = u"山东Dovrel家具有限公司"_s;
    // An empty word needs its own check, because QString::contains finds an empty text in any
    // title and would turn this one into the company's 批发送货单.
    in.words = {};
    EXPECT_EQ(DocumentForm(in).title, u"山东Dovrel家具有限公司销售单"_s);
    // The company's form without a footer line closes with its signature only.
    in.mode = CDocumentMode::Receipt;
    // The gap before the address line goes together with it; a footer ending in blanks would fail
    // this comparison.
    in.words = {u"Dovrel"_s, QString()};
    EXPECT_EQ(DocumentForm(in).footer, u"采购：         财务：         制表人:"_s);
}

// The printed columns by grid column, through each mode's own column swaps.
TEST(DocumentForms, DirectivesFollowTheSwappedColumns)
{
    // byColumn holds the directive of each grid column that prints; a column left out stands for
    // 0, which QMap::value returns for a missing key. The directives belong to the line slots, so
    // a swap moves them: a sale's slot 21 carries 130 and, shown in column 6, makes column 6 print
    // with 130.
    const struct
    {
        CDocumentMode mode;
        QMap<int, int> byColumn;
    } cases[] = {
        // 规格 (slot 21) shows in column 6, 金额 (slot 20) in column 10.
        {CDocumentMode::Sales,
         {{5, 160}, {6, 130}, {7, 80}, {8, 70}, {9, 120}, {10, 135}, {18, 600}}},
        // 金额 (slot 19) shows in column 10.
        {CDocumentMode::Receipt, {{5, 400}, {7, 150}, {8, 100}, {9, 150}, {10, 150}, {17, 300}}},
        {CDocumentMode::Outsourced,
         {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {13, 1}, {16, 1}, {17, 1}, {20, 1}}},
        {CDocumentMode::StockSlip, {{6, 350}, {7, 1}, {8, 100}, {13, 350}}},
        // 备注 (slot 11) shows in column 16.
        {CDocumentMode::PurchaseOrder, {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {16, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        CDocumentFormInput in;
        in.mode = c.mode;
        in.lineColumns = LineLayout(c.mode, false, lineFields(c.mode)).map;
        const CDocumentForm form = DocumentForm(in);
        // Fatal on a wrong size, because the loop below indexes the columns up to
        // kDocumentPrintColumns.
        ASSERT_EQ(form.columns.size(), kDocumentPrintColumns);
        for (int column = 0; column < kDocumentPrintColumns; ++column)
            EXPECT_EQ(form.columns[column], c.byColumn.value(column)) << "column " << column;
    }
    // A line table too short for a slot prints what it has.
    CDocumentFormInput shortTable;
    shortTable.mode = CDocumentMode::Sales;
    // An identity map of ten columns: 5 and 9 keep their 160 and 120, while slot 20, which would
    // fill column 10 with 135, lies beyond the map and leaves 0.
    shortTable.lineColumns = ColumnMapFrom({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const CDocumentForm form = DocumentForm(shortTable);
    EXPECT_EQ(form.columns[5], 160);
    EXPECT_EQ(form.columns[9], 120);
    EXPECT_EQ(form.columns[10], 0);
}

TEST(DocumentForms, ListTitlesAndColumns)
{
    // The flags are 0 or 1. The non-zero columns are gathered in rising order and compared as a
    // whole, so a column too many fails as surely as a missing one.
    const struct
    {
        CDocumentMode mode;
        QString title;
        QVector<int> printed;
    } cases[] = {
        {CDocumentMode::Receipt, u"XX公司进货清单"_s, {1, 2, 3, 4, 9, 11}},
        {CDocumentMode::Outsourced, u"XX公司外购清单"_s, {1, 2, 3, 4, 8, 9, 11}},
        {CDocumentMode::Sales, u"XX公司销售清单"_s, {1, 2, 3, 4, 10, 12}},
        {CDocumentMode::StockSlip, u"XX公司出入库清单"_s, {1, 2, 7, 8}},
        {CDocumentMode::PurchaseOrder, u"XX公司采购清单"_s, {1, 2, 5, 7}},
    };
    for (const auto& c : cases) {
        const CDocumentListForm form = DocumentListForm(c.mode, u"XX公司"_s);
        EXPECT_EQ(form.title, c.title);
        QVector<int> printed;
        for (int column = 0; column < form.columns.size(); ++column) {
            if (form.columns[column] != 0) {
                EXPECT_EQ(form.columns[column], 1);
                printed << column;
            }
        }
        EXPECT_EQ(printed, c.printed) << c.title.toStdString();
    }
}

TEST(DocumentForms, CompanyTitleFromTheInfoFile)
{
    // The title comes from the first line without 生产管理系统. That word stays when its sole occurrence
    // is at the start, but one further on takes both away, so 生产管理系统A生产管理系统 leaves A.
    const struct
    {
        const char* name;
        QStringList lines; // empty: no file
        QString title;
    } cases[] = {
        {"no file", {}, QString()},
        {"the program's name removed", {u"XX公司生产管理系统"_s, u"第二行"_s}, u"XX公司"_s},
        {"a title that begins with it keeps it", {u"生产管理系统XX"_s}, u"生产管理系统XX"_s},
        {"every occurrence goes once one follows the start",
         {u"生产管理系统A生产管理系统"_s},
         u"A"_s},
        {"empty line", {QString()}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so a title written for one cannot be read by the next.
        TestFolder dir;
        // A list holding one empty string is not empty: that case writes a file with a blank first
        // line, while the first case writes none.
        if (!c.lines.isEmpty()) {
            ASSERT_TRUE(text::writeLines(dir.file(u"Info.txt"_s), c.lines));
        }
        EXPECT_EQ(DocumentCompanyTitle(dir.path()), c.title);
    }
}

} // namespace
