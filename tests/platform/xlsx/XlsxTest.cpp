#include "QStringPrint.h"
#include "TestFolder.h"
#include "platform/xlsx/Reader.h"
#include "platform/xlsx/Workbook.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using xlsx::Reader;
using xlsx::Workbook;

TEST(XlsxNames, ColumnAndCellNames)
{
    const struct
    {
        int row, col;
        const char16_t* name;
    } cases[] = {{0, 0, u"A1"}, {0, 25, u"Z1"}, {0, 26, u"AA1"}, {11, 27, u"AB12"},
                 {99, 51, u"AZ100"}, {0, 52, u"BA1"}, {0, 701, u"ZZ1"}, {0, 702, u"AAA1"}};
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(xlsx::cellName(c.row, c.col), name);
        int row = -1, col = -1;
        ASSERT_TRUE(xlsx::parseCellName(name, &row, &col)) << name.toStdString();
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
    int row, col;
    for (const QString& bad : {u""_s, u"A"_s, u"12"_s, u"A0"_s, u"A1B"_s, u"Ä1"_s})
        EXPECT_FALSE(xlsx::parseCellName(bad, &row, &col)) << bad.toStdString();
}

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
    first.setText(1, 1, u"00123"_s);
    first.setNumber(1, 2, 12.5);
    first.setNumber(2, 2, 12);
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
    EXPECT_EQ(r.text(1, 2), u"12.5"_s);
    EXPECT_EQ(r.text(2, 2), u"12"_s);
    EXPECT_EQ(r.text(u"AB12"_s), u"far"_s);
    EXPECT_EQ(r.cell(3, 0).type, Reader::Cell::Type::Empty);
    EXPECT_EQ(r.text(50, 50), QString());
    EXPECT_EQ(r.rowCount(), 12);
    EXPECT_EQ(r.columnCount(), 28);

    ASSERT_TRUE(r.selectSheet(u"明细"_s));
    EXPECT_EQ(r.text(0, 0), u"-0.05"_s);
    ASSERT_TRUE(r.selectSheet(u"SHEET1"_s));
    EXPECT_EQ(r.text(1, 1), u"00123"_s);
    EXPECT_FALSE(r.selectSheet(u"sheet3"_s));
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
    bad.addSheet(u"a/b"_s);
    EXPECT_FALSE(bad.save(dir.file(u"bad.xlsx"_s)));
    EXPECT_FALSE(bad.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file(u"bad.xlsx"_s)));
}
