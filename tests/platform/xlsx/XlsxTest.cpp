/*
 * Checks the workbook writer and the reader against each other and against hand-made files. Round
 * trips go from Workbook through a saved file to Reader; broken or extreme input comes from
 * ZipBuilder, since the writer would not produce it; storedPart looks at the XML where the reader
 * hides a detail such as a cell's style. Rows and columns are counted from 0 in the calls, while
 * names such as A1 count from 1. Limits set on Reader are static and outlast the reader, so the
 * tests that lower them put them back.
 */
#include "QStringPrint.h"
#include "TestFolder.h"
#include "platform/xlsx/Reader.h"
#include "platform/xlsx/Workbook.h"
#include "StoredPart.h"
#include "ZipBuilder.h"

#include <QFile>


#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using xlsx::Reader;
using xlsx::Workbook;

TEST(XlsxNames, ColumnAndCellNames)
{
    // Column letters count from 1 with no digit for zero, so the cases sit where the length
    // changes. AB is 1*26+2=28, index 27; ZZ is 26*26+26=702, index 701; AAA is 676+26+1=703,
    // index 702. The number is the row plus one: AB12 is row 11.
    const struct
    {
        int row, col;
        const char16_t* name;
    } cases[] = {{0, 0, u"A1"}, {0, 25, u"Z1"}, {0, 26, u"AA1"}, {11, 27, u"AB12"},
                 {99, 51, u"AZ100"}, {0, 52, u"BA1"}, {0, 701, u"ZZ1"}, {0, 702, u"AAA1"}};
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(xlsx::cellName(c.row, c.col), name);
        // No valid index is -1, so a parser that reports success without setting its results
        // cannot pass.
        int row = -1, col = -1;
        ASSERT_TRUE(xlsx::parseCellName(name, &row, &col)) << name.toStdString();
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
    int row, col;
    // In turn: nothing at all, no row, no column, a row below 1, a letter after the digits, and a
    // letter outside A to Z.
    for (const QString& bad : {u""_s, u"A"_s, u"12"_s, u"A0"_s, u"A1B"_s, u"Ä1"_s})
        EXPECT_FALSE(xlsx::parseCellName(bad, &row, &col)) << bad.toStdString();
}

// The parameter goes to setInlineStrings: false for the shared string table, true for strings
// inside the cells.
class XlsxRoundTrip : public ::testing::TestWithParam<bool>
{
};

// Both string layouts a workbook may use: a shared string table and strings inline in the cells.
TEST_P(XlsxRoundTrip, WrittenCellsReadBack)
{
    TestFolder dir;
    const QString path = dir.file(u"导出.xlsx"_s);
    Workbook book;
    book.setInlineStrings(GetParam());
    Workbook::Sheet& first = book.addSheet(u"Sheet1"_s);
    first.setText(0, 0, u"产品名称"_s);
    first.setText(0, 1, u"编码"_s);
    first.setText(0, 2, u"单价"_s);
    first.setText(1, 0, u"沙发 A"_s);
    // Digits stored as text have to come back as text; read as a number, the code would lose its
    // leading zeros.
    first.setText(1, 1, u"00123"_s);
    first.setNumber(1, 2, 12.5);
    first.setNumber(2, 2, 12);
    // This lone cell sets the extent checked below: row index 11 gives 12 rows and column index 27
    // gives 28 columns, though most cells between were never written.
    first.setText(11, 27, u"far"_s);
    first.setText(3, 0, QString()); // stays empty
    first.setColumnWidth(0, 20);
    Workbook::Sheet& second = book.addSheet(u"明细"_s);
    second.setNumber(0, 0, -0.05);
    ASSERT_TRUE(book.save(path)) << book.errorString().toStdString();

    Reader r;
    ASSERT_TRUE(r.open(path)) << r.errorString().toStdString();
    EXPECT_EQ(r.sheetNames(), (QStringList{u"Sheet1"_s, u"明细"_s}));
    EXPECT_EQ(r.currentSheet(), 0);
    EXPECT_EQ(r.text(0, 0), u"产品名称"_s);
    EXPECT_EQ(r.text(1, 0), u"沙发 A"_s);
    EXPECT_EQ(r.cell(1, 1).type, Reader::Cell::Type::Text);
    EXPECT_EQ(r.text(1, 1), u"00123"_s);
    EXPECT_EQ(r.cell(1, 2).type, Reader::Cell::Type::Number);
    EXPECT_DOUBLE_EQ(r.cell(1, 2).number, 12.5);
    // A number's text is its short form: 12.5 stays 12.5, and 12 comes without a decimal point.
    EXPECT_EQ(r.text(1, 2), u"12.5"_s);
    EXPECT_EQ(r.text(2, 2), u"12"_s);
    EXPECT_EQ(r.text(u"AB12"_s), u"far"_s);
    EXPECT_EQ(r.cell(3, 0).type, Reader::Cell::Type::Empty);
    // Reading beyond the extent is allowed and gives an empty text.
    EXPECT_EQ(r.text(50, 50), QString());
    EXPECT_EQ(r.rowCount(), 12);
    EXPECT_EQ(r.columnCount(), 28);

    ASSERT_TRUE(r.selectSheet(u"明细"_s));
    EXPECT_EQ(r.text(0, 0), u"-0.05"_s);
    // Going back to an earlier sheet works, and its name matches without regard to case.
    ASSERT_TRUE(r.selectSheet(u"SHEET1"_s));
    EXPECT_EQ(r.text(1, 1), u"00123"_s);
    EXPECT_FALSE(r.selectSheet(u"sheet3"_s));
    // Two sheets have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(r.selectSheet(2));
}

INSTANTIATE_TEST_SUITE_P(StringLayouts, XlsxRoundTrip, ::testing::Values(false, true));

TEST(XlsxReader, ReportsMissingAndBrokenFiles)
{
    TestFolder dir;
    Reader r;
    EXPECT_FALSE(r.open(dir.file(u"none.xlsx"_s)));
    EXPECT_FALSE(r.errorString().isEmpty());

    QFile f(dir.file(u"plain.xlsx"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip file");
    f.close();
    // The reader that failed on the missing file is used again; each failure has to leave a
    // message and no cells.
    EXPECT_FALSE(r.open(f.fileName()));
    EXPECT_FALSE(r.errorString().isEmpty());
    EXPECT_EQ(r.text(0, 0), QString());
}

TEST(XlsxWorkbook, ReportsWriteFailures)
{
    TestFolder dir;
    Workbook book;
    book.addSheet(u"Sheet1"_s).setText(0, 0, u"x"_s);
    EXPECT_FALSE(book.save(dir.file(u"no/such/folder/a.xlsx"_s)));
    EXPECT_FALSE(book.errorString().isEmpty());

    Workbook bad;
    // A slash is not allowed in a sheet name. The refusal shows when the book is saved, and no
    // file is left at the path.
    bad.addSheet(u"a/b"_s);
    EXPECT_FALSE(bad.save(dir.file(u"bad.xlsx"_s)));
    EXPECT_FALSE(bad.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file(u"bad.xlsx"_s)));
}

namespace {

// Wraps inner in depth elements: a depth of 2 around x gives <r><r>x</r></r>.
QByteArray nested(int depth, const QByteArray& inner)
{
    return QByteArray("<r>").repeated(depth) + inner + QByteArray("</r>").repeated(depth);
}

struct HostileCase
{
    const char* what;
    ZipBuilder zip;
    const char* reason; // a word of the message
    // Both limits go to Reader::setLimits as they are. Zero means no special limit rather than
    // zero bytes, which is why cases that give none can still fail for their own reason.
    qint64 entryLimit = 0;
    qint64 workbookLimit = 0;
};

} // namespace

// Crafted and broken workbooks: each gives a message, none crashes or allocates what a part
// merely declares, and the same reader then opens a sound workbook.
TEST(XlsxReader, RefusesHostileWorkbooks)
{
    // About 350,000 bytes (7 for each level), so the nesting is what gets refused and not the
    // size.
    const QByteArray deep = nested(50000, "<t>x</t>");
    ZipBuilder deepStrings =
        ZipBuilder::workbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    deepStrings.add("xl/sharedStrings.xml", "<sst><si>" + deep + "</si></sst>");
    ZipBuilder huge;
    // Only the declared size is enormous; the data is one short element. Trusting the number would
    // mean asking for 2^62 bytes.
    huge.add("xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>",
             qint64(1) << 62);
    // The string table declares 10 bytes but holds 5006, so a check of the declared size alone
    // would let it pass the limit of 1000. The 6000 bytes of rows are over that limit too, so the
    // case expects the name of the string table in the message, to show which part was refused.
    ZipBuilder understated = ZipBuilder::workbook(QByteArray("<row/>").repeated(1000));
    understated.add("xl/sharedStrings.xml", QByteArray(5000, ' ') + "<sst/>", 10);
    // Each part stays under the part limit of 1000: the sheet has 646 bytes and the string table
    // 811. Together they make 1457, over the workbook limit of 1200.
    ZipBuilder together = ZipBuilder::workbook(QByteArray("<row/>").repeated(100));
    together.add("xl/sharedStrings.xml", "<sst>" + QByteArray(800, ' ') + "</sst>");
    ZipBuilder junk;
    junk.add("xl/workbook.xml", "<workbook><sheets><sheet");

    const HostileCase cases[] = {
        {"50,000 nested elements in a cell",
         ZipBuilder::workbook("<row><c t=\"inlineStr\"><is>" + deep + "</is></c></row>"), "nested"},
        {"50,000 nested elements in the string table", deepStrings, "nested"},
        {"a part declaring 2^62 bytes", huge, "too large"},
        {"a part holding more than it declares", understated, "sharedStrings", 1000},
        {"a sheet over the part limit", ZipBuilder::workbook(QByteArray("<row/>").repeated(400)),
         "too large", 2000},
        {"parts together over the workbook limit", together, "too large", 1000, 1200},
        {"a row past the sheet's last",
         ZipBuilder::workbook("<row r=\"2000000\"><c><v>1</v></c></row>"), "outside"},
        {"a part that is no XML", junk, "XML"},
    };
    TestFolder dir;
    const QString good = dir.file(u"good.xlsx"_s);
    ASSERT_TRUE(ZipBuilder::workbook("<row r=\"1\"><c r=\"B1\"><v>7</v></c></row>").write(good));
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(u"bad.xlsx"_s);
        ASSERT_TRUE(c.zip.write(path));
        // The limits have to be in place before open, which is where the parts are read.
        Reader::setLimits(c.entryLimit, c.workbookLimit);
        Reader r;
        EXPECT_FALSE(r.open(path));
        EXPECT_TRUE(r.errorString().contains(QString::fromUtf8(c.reason)))
            << r.errorString().toStdString();
        EXPECT_EQ(r.rowCount(), 0);
        EXPECT_EQ(r.text(0, 0), QString());
        // Put back before the next assertion: a failed ASSERT leaves the test at once, and the
        // lowered limits would then carry over into later tests.
        Reader::setLimits(0, 0);
        ASSERT_TRUE(r.open(good)) << r.errorString().toStdString();
        EXPECT_EQ(r.text(u"B1"_s), u"7"_s);
    }
}

// Rich text runs nested a few levels deep still read in document order, guides left out.
TEST(XlsxReader, ReadsNestedRunsInOrder)
{
    // The text inside rPh is a pronunciation guide and must not join the cell's text. The second
    // run has its text one level deeper, in an element the format does not know, and the last text
    // stands outside a run.
    ZipBuilder z = ZipBuilder::workbook(
        "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><r><t>沙</t></r><rPh><t>sha</t></rPh>"
        "<r><x><t>发</t></x></r><t>椅</t></is></c></row>");
    TestFolder dir;
    ASSERT_TRUE(z.write(dir.file(u"runs.xlsx"_s)));
    Reader r;
    ASSERT_TRUE(r.open(dir.file(u"runs.xlsx"_s))) << r.errorString().toStdString();
    EXPECT_EQ(r.text(u"C2"_s), u"沙发椅"_s);
    EXPECT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.columnCount(), 3);
}

// A sheet is bounded by the cells it holds, not by its file: over the bound it is refused as too
// large (unlike a broken one), and the cells out of order or written twice read as the last.
TEST(XlsxReader, SheetsAreBoundedByTheirCells)
{
    TestFolder dir;
    const QString path = dir.file(u"cells.xlsx"_s);
    // Four cells are written at three addresses, C2 twice, with C2 before A2 and row 2 before row
    // 1. The limit of 3 set below is under the number written.
    ASSERT_TRUE(ZipBuilder::workbook("<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><v>1</v></c>"
                                     "</row><row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>甲</t>"
                                     "</is></c></row><row r=\"2\"><c r=\"C2\"><v>4.5</v></c></row>")
                    .write(path));
    Reader::setLimits(0, 0, 3);
    Reader r;
    EXPECT_FALSE(r.open(path));
    EXPECT_TRUE(r.tooLarge());
    EXPECT_TRUE(r.errorString().contains(u"too large"_s)) << r.errorString().toStdString();
    // The call with two arguments also lifts the cell limit, as the same file opens now. The next
    // line but one shows that a new open clears tooLarge.
    Reader::setLimits(0, 0);
    ASSERT_TRUE(r.open(path)) << r.errorString().toStdString();
    EXPECT_FALSE(r.tooLarge());
    EXPECT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.columnCount(), 3);
    EXPECT_EQ(r.text(0, 1), u"甲"_s);
    EXPECT_EQ(r.text(1, 0), u"1"_s);
    EXPECT_EQ(r.text(1, 2), u"4.5"_s);
    EXPECT_EQ(r.text(1, 1), QString());

    const QString broken = dir.file(u"broken.xlsx"_s);
    // The row is never closed, so the XML is broken while the sheet is tiny; tooLarge has to tell
    // this from a sheet over the bound.
    ASSERT_TRUE(ZipBuilder::workbook("<row><c><v>1</v></c>").write(broken));
    EXPECT_FALSE(r.open(broken));
    EXPECT_FALSE(r.tooLarge());
}

// Rows from a source: written in order after the titles, number cells of a formatted column with
// its format, and a writing stopped by its progress leaves no file.
TEST(XlsxWorkbook, RowsFromASourceWithFormatsAndProgress)
{
    TestFolder dir;
    const QString path = dir.file(u"rows.xlsx"_s);
    auto build = [](Workbook& book) {
        Workbook::Sheet& sheet = book.addSheet(u"Sheet1"_s);
        sheet.setText(0, 0, u"名称"_s);
        sheet.setText(0, 1, u"应收金额"_s);
        sheet.setColumnNumberFormat(1, u"0.00"_s);
        Workbook::RowSource source;
        source.firstRow = 1;
        source.rows = 1000;
        source.columns = 2;
        // The row passed in counts from 0 within the source, so source row 999 lands in sheet row
        // 1000. In column 1 an odd row leaves the value as it came, and that cell has to read back
        // empty even though the name before it was a text.
        source.cell = [](int r, int c, Workbook::Value& v) {
            if (c == 0) {
                v.kind = Workbook::Value::Kind::Text;
                v.text = u"客户%1"_s.arg(r);
            } else if (r % 2 == 0) {
                v.kind = Workbook::Value::Kind::Number;
                v.number = 2652.3 + r;
            }
        };
        sheet.setRows(std::move(source));
    };
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings);
        Workbook book;
        book.setInlineStrings(inlineStrings);
        build(book);
        QList<qint64> told;
        book.setProgress([&](qint64 done, qint64 total) {
            EXPECT_EQ(total, 1000);
            told << done;
            return true;
        });
        ASSERT_TRUE(book.save(path)) << book.errorString().toStdString();
        // QList::value gives 0 for an index that does not exist, so this line alone would pass on
        // an empty list; the next one, expecting 1000, would not.
        EXPECT_EQ(told.value(0), 0);
        EXPECT_EQ(told.value(told.size() - 1), 1000);
        Reader r;
        ASSERT_TRUE(r.open(path)) << r.errorString().toStdString();
        EXPECT_EQ(r.rowCount(), 1001);
        EXPECT_EQ(r.text(0, 1), u"应收金额"_s);
        EXPECT_EQ(r.text(1000, 0), u"客户999"_s);
        EXPECT_EQ(r.cell(1, 1).number, 2652.3);
        // Sheet row 2 is source row 1, an odd one without an amount.
        EXPECT_EQ(r.text(2, 1), QString());
        EXPECT_TRUE(storedPart(path, "xl/styles.xml").contains("formatCode=\"0.00\""));
        const QByteArray xml = storedPart(path, "xl/worksheets/sheet1.xml");
        // B2 is a number in the formatted column and carries a style; the title in B1 is text in
        // the same column and carries none.
        EXPECT_TRUE(xml.contains("<c r=\"B2\" s=\"")) << xml.left(600).toStdString();
        EXPECT_FALSE(xml.contains("<c r=\"B1\" s=\""));
    }
    Workbook book;
    build(book);
    // Returning false stops the writing once 500 rows or more are reported. The path still holds
    // the workbook saved by the loop above, and afterwards there is no file there at all.
    book.setProgress([](qint64 done, qint64) { return done < 500; });
    EXPECT_FALSE(book.save(path));
    EXPECT_TRUE(book.cancelled());
    EXPECT_FALSE(QFile::exists(path));
}
