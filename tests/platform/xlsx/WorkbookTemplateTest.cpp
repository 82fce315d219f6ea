/*
 * Fills a small two-sheet template through WorkbookTemplate, saves it under another name and
 * checks the result in two ways: through Reader for the cell values, and through storedPart for
 * the XML itself, where kept formats, dropped results and removed parts show. The input is built
 * part by part in writeTemplate, so the strings expected in the first test depend on its exact
 * attributes and cell order. The second test covers a missing template, a target in a folder that
 * does not exist, and a save over an existing file.
 */
#include "platform/xlsx/WorkbookTemplate.h"
#include "QStringPrint.h"
#include "StoredPart.h"
#include "TestFolder.h"
#include "ZipBuilder.h"
#include "platform/xlsx/Reader.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>

using namespace Qt::StringLiterals;
using xlsx::Reader;
using xlsx::WorkbookTemplate;

namespace {

// A template as a spreadsheet program saves one: two sheets, a styled label in a shared string,
// formulas with their last results, the calculation chain and its references.
void writeTemplate(const QString& path)
{
    ZipBuilder z;
    z.add("[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"wb\"/>"
          "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"cc\"/></Types>");
    z.add("xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/>"
          "<Relationship Id=\"rId3\" Target=\"calcChain.xml\"/></Relationships>");
    // Sheet order and part numbers are crossed: Notes comes first but leads through rId2 to
    // sheet2.xml, while Sheet1 leads through rId1 to sheet1.xml. Choosing a part by the sheet's
    // position would fill the wrong one.
    z.add("xl/workbook.xml",
          "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Notes\" sheetId=\"1\" r:id=\"rId2\"/>"
          "<sheet name=\"Sheet1\" sheetId=\"2\" r:id=\"rId1\"/></sheets>"
          "<definedNames/></workbook>");
    z.add("xl/sharedStrings.xml", "<sst><si><t>合计</t></si><si><t>备忘</t></si></sst>");
    z.add("xl/calcChain.xml", "<calcChain><c r=\"C2\" i=\"1\"/></calcChain>");
    z.add("xl/worksheets/sheet1.xml",
          "<worksheet><dimension ref=\"A1:C2\"/><sheetData>"
          "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" s=\"3\" t=\"s\"><v>0</v></c>"
          "<c r=\"C1\" s=\"2\"><v>5</v></c></row>"
          "<row r=\"2\"><c r=\"C2\" s=\"2\"><f>SUM(B1:C1)+B3</f><v>5</v></c></row>"
          "</sheetData><pageSetup/></worksheet>");
    z.add("xl/worksheets/sheet2.xml",
          "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"
          "</sheetData></worksheet>");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(z.bytes());
}

TEST(XlsxTemplate, FillsCellsAndKeepsTheRest)
{
    TestFolder folder;
    const QString source = folder.file(u"template.xlsx"_s);
    writeTemplate(source);
    WorkbookTemplate book;
    ASSERT_TRUE(book.open(source)) << book.errorString().toStdString();
    EXPECT_FALSE(book.selectSheet(u"Sheet9"_s));
    // Sheet names match without regard to case: sheet1 finds Sheet1.
    ASSERT_TRUE(book.selectSheet(u"sheet1"_s));
    book.setNumber(0, 1, 90);          // B1, new cell between A1 and C1
    book.setText(2, 1, u"布料 <1>"_s); // B3, a new row
    book.setNumber(0, 2, 2.5);         // C1, keeps its format
    book.setText(3, 0, QString());     // A4: an empty text
    const QString target = folder.file(u"成本 A.xlsx"_s);
    ASSERT_TRUE(book.saveAs(target)) << book.errorString().toStdString();

    Reader reader;
    ASSERT_TRUE(reader.open(target)) << reader.errorString().toStdString();
    EXPECT_EQ(reader.text(u"A1"_s), u"备忘"_s); // the first sheet is untouched
    ASSERT_TRUE(reader.selectSheet(u"Sheet1"_s));
    EXPECT_EQ(reader.text(u"A1"_s), u"合计"_s);
    EXPECT_EQ(reader.cell(0, 1).type, Reader::Cell::Type::Number);
    EXPECT_EQ(reader.cell(0, 1).number, 90);
    EXPECT_EQ(reader.cell(0, 2).number, 2.5);
    EXPECT_EQ(reader.cell(2, 1).type, Reader::Cell::Type::Text);
    EXPECT_EQ(reader.text(u"B3"_s), u"布料 <1>"_s);

    const QByteArray sheet = storedPart(target, "xl/worksheets/sheet1.xml");
    // Cells in column order, the format kept, the formula kept without its old result.
    EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"3\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>90</v></c>"
                               "<c r=\"C1\" s=\"2\"><v>2.5</v></c>"))
        << sheet.toStdString();
    // B1 and B3 feed this formula and have just changed, so the stored 5 no longer holds.
    EXPECT_TRUE(sheet.contains("<c r=\"C2\" s=\"2\"><f>SUM(B1:C1)+B3</f></c>"))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.indexOf("<row r=\"2\"") < sheet.indexOf("<row r=\"3\""));
    EXPECT_TRUE(sheet.contains("<pageSetup"));
    // Row 1 of the template carries spans="1:3", an optional hint about the columns in use; the
    // saved sheet has none, so it cannot disagree with added cells.
    EXPECT_FALSE(sheet.contains("spans"));
    const QByteArray workbook = storedPart(target, "xl/workbook.xml");
    // With the old results gone, this flag has the spreadsheet program work out the formulas when
    // it opens the file. Either spelling of an empty element passes; what counts is the content
    // and that calcPr follows definedNames.
    EXPECT_TRUE(workbook.contains("<definedNames /><calcPr fullCalcOnLoad=\"1\" />") ||
                workbook.contains("<definedNames/><calcPr fullCalcOnLoad=\"1\"/>"))
        << workbook.toStdString();
    // The calculation chain goes as a whole: the part, its relationship and its content type. A
    // reference left behind would point to a part that is not there.
    EXPECT_EQ(storedPart(target, "xl/calcChain.xml"), QByteArray("missing"));
    EXPECT_FALSE(storedPart(target, "xl/_rels/workbook.xml.rels").contains("calcChain"));
    EXPECT_FALSE(storedPart(target, "[Content_Types].xml").contains("calcChain"));
    EXPECT_TRUE(storedPart(target, "[Content_Types].xml").contains("/xl/workbook.xml"));
}

TEST(XlsxTemplate, ReportsMissingTemplateAndUnwritableTarget)
{
    TestFolder folder;
    WorkbookTemplate book;
    EXPECT_FALSE(book.open(folder.file(u"none.xlsx"_s)));
    EXPECT_TRUE(book.errorString().contains(u"none.xlsx"_s));
    const QString source = folder.file(u"t.xlsx"_s);
    writeTemplate(source);
    ASSERT_TRUE(book.open(source));
    EXPECT_FALSE(book.saveAs(folder.file(u"no/such/folder/x.xlsx"_s)));
    EXPECT_FALSE(book.errorString().isEmpty());
    // A failed save leaves an existing file as it was.
    const QString existing = folder.file(u"old.xlsx"_s);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    // Closed here so that the bytes are on disk before the book writes to the same path.
    file.close();
    // The book that failed to save above is still usable: it saves now, over a file that holds
    // other bytes, and the result opens as a workbook.
    ASSERT_TRUE(book.saveAs(existing));
    Reader reader;
    EXPECT_TRUE(reader.open(existing)) << reader.errorString().toStdString();
}

} // namespace
