/*
 * Exports grids to worksheet files and reads them back with xlsx::Reader to check titles, cell
 * types, hidden columns, file placement and what the operator is told. The fixture points the
 * export at a temporary folder through ExportSeam, whose settings are static, so whatever a test
 * changes there has to be put back. Most grids are TableSource tables whose row 0 holds the titles
 * and whose column 0 holds the row number, which the title-driven export leaves out. Failures are
 * seen as an empty returned path together with a recorded message box.
 */
#include "FakeXdgOpen.h"
#include "PrintTestSupport.h"
#include "QStringPrint.h"
#include "ScopedEnv.h"
#include "ScopedProgressCancel.h"
#include "TestFolder.h"
#include "platform/ui/DesktopFiles.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "platform/xlsx/Workbook.h"
#include "ui/grid/GridCtrl.h"
#include "posting/ListColumns.h"
#include "ui/print/ExportGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using xlsx::Reader;

namespace {

class ExportGridTest : public ::testing::Test
{
protected:
    void SetUp() override { ExportSeam::setFolder(m_dir.path()); }
    // The folder setting outlives the fixture, so it is cleared here; otherwise later tests would
    // export into a folder that belonged to this one.
    void TearDown() override { ExportSeam::setFolder(QString()); }
    TestFolder m_dir;
};

} // namespace

TEST_F(ExportGridTest, VisibleColumnsWithTitlesAndTypedCells)
{
    // 序号 | 编码 (hidden, 4 px) | 产品编码 | 产品名称 | 数量 | 单价 | 备注
    const TableSource grid({{u"序号"_s, u"编码"_s, u"产品编码"_s, u"产品名称"_s, u"数量"_s,
                             u"单价"_s, u"备注"_s},
                            {u"1"_s, u"7"_s, u"00123"_s, u"沙发"_s, u"12"_s, u"1250.50"_s,
                             u"A00"_s},
                            {u"2"_s, u"8"_s, u"0012"_s, u"茶几"_s, u"1200"_s, u"-3.5"_s,
                             u"123456789012345678"_s},
                            {u"3"_s, u"9"_s, u"3"_s, u"板材"_s, u"40288057261.370003"_s,
                             u"0.300000"_s, u"123456789012.123456"_s}},
                           {40, 4, 60, 120, 5, 50, 80});
    // Titles start at grid column 1, so titles[0] belongs to the 4 px column and the column count
    // passed is 6, not 7. The 5 px quantity column is still exported, which puts the limit for
    // hidden columns between 4 and 5 px.
    const QStringList titles = {u"编码"_s, u"产品编码"_s, u"产品名称"_s, u"数量"_s, u"单价"_s,
                                u"备注"_s};
    const QString path = ExportGridToExcel(grid, titles, grid.rowCount(), 6);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, ExportSeam::lastPath());
    EXPECT_TRUE(path.startsWith(m_dir.path()));

    Reader r;
    ASSERT_TRUE(r.open(path)) << r.errorString().toStdString();
    EXPECT_EQ(r.sheetNames(), QStringList{u"Sheet1"_s});
    const QStringList header = {u"产品编码"_s, u"产品名称"_s, u"数量"_s, u"单价"_s, u"备注"_s};
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(r.text(0, c), header[c]);
    // Six data columns less the hidden one make 5; one title row and three data rows make 4.
    EXPECT_EQ(r.columnCount(), 5);
    EXPECT_EQ(r.rowCount(), 4);

    // Sheet columns close up over the hidden one, so grid column 2 becomes A and grid column 6
    // becomes E. Codes with leading zeros must stay text, since a number cell would turn 00123
    // into 123, while 1250.50 may lose its last zero because its value is the same.
    const struct
    {
        const char16_t* ref;
        Reader::Cell::Type type;
        const char16_t* text;
    } cells[] = {
        {u"A2", Reader::Cell::Type::Text, u"00123"},
        {u"A3", Reader::Cell::Type::Text, u"0012"},
        {u"B2", Reader::Cell::Type::Text, u"沙发"},
        {u"C2", Reader::Cell::Type::Number, u"12"},
        {u"C3", Reader::Cell::Type::Number, u"1200"},
        {u"D2", Reader::Cell::Type::Number, u"1250.5"},
        {u"D3", Reader::Cell::Type::Number, u"-3.5"},
        {u"E2", Reader::Cell::Type::Text, u"A00"},
        // Eighteen digits are more than a number cell keeps.
        {u"E3", Reader::Cell::Type::Text, u"123456789012345678"},
        // A figure with a fraction is the number it reads as, "%f" digits or not.
        {u"C4", Reader::Cell::Type::Number, u"40288057261.37"},
        {u"D4", Reader::Cell::Type::Number, u"0.3"},
        // Past fifteen digits, the fifteen a number cell keeps.
        {u"E4", Reader::Cell::Type::Number, u"123456789012.123"},
    };
    for (const auto& c : cells) {
        int row, col;
        // Row and column come out counted from 0: A2 gives row 1, column 0, as cell() expects.
        ASSERT_TRUE(xlsx::parseCellName(QString::fromUtf16(c.ref), &row, &col));
        EXPECT_EQ(r.cell(row, col).type, c.type) << QString::fromUtf16(c.ref).toStdString();
        EXPECT_EQ(r.text(row, col), QString::fromUtf16(c.text));
    }
    // Compares the stored number itself, as the text checked above could hide further digits.
    EXPECT_EQ(r.cell(3, 4).number, 123456789012.123);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(ExportGridTest, TwentySeventhColumnAndEdgeGrids)
{
    // One row-number column and 30 data columns, enough to pass Z. The 26th exported column is Z,
    // the 27th is AA and the 30th is AD, so the two-letter names get tested.
    QStringList titleRow = {u"序号"_s};
    QStringList dataRow = {u"1"_s};
    QStringList titles;
    for (int k = 1; k <= 30; ++k) {
        titleRow << u"列%1"_s.arg(k);
        dataRow << u"v%1"_s.arg(k);
        titles << u"列%1"_s.arg(k);
    }
    const TableSource wide({titleRow, dataRow}, QList<int>(31, 60));
    Reader r;
    // The row count includes the title row, so 2 means titles and one data row, while the column
    // count of 30 leaves out the row-number column.
    ASSERT_TRUE(r.open(ExportGridToExcel(wide, titles, 2, 30)));
    EXPECT_EQ(r.text(u"Z1"_s), u"列26"_s);
    EXPECT_EQ(r.text(u"AA1"_s), u"列27"_s);
    EXPECT_EQ(r.text(u"AA2"_s), u"v27"_s);
    EXPECT_EQ(r.text(u"AD2"_s), u"v30"_s);

    // Only the title row: titles and no data.
    ASSERT_TRUE(r.open(ExportGridToExcel(wide, titles, 1, 30)));
    EXPECT_EQ(r.text(u"A1"_s), u"列1"_s);
    EXPECT_EQ(r.rowCount(), 1);

    // Every data column hidden: an empty sheet.
    const TableSource hidden({titleRow, dataRow}, QList<int>(31, 3));
    ASSERT_TRUE(r.open(ExportGridToExcel(hidden, titles, 2, 30)));
    // With no column left to write, not even a title row appears, unlike the export of titles
    // alone just above.
    EXPECT_EQ(r.rowCount(), 0);

    // Columns chosen by the caller go out whatever their width.
    ASSERT_TRUE(r.open(ExportGridColumnsToExcel(hidden, {{u"甲"_s, 2}, {u"乙"_s, 3}}, 2)));
    // Each pair holds a title and a grid column counted from 0 with the row-number column
    // included. Column 3 therefore holds v3, and it lands in B because it is second in the list.
    // All columns are 3 px wide here, which the other export would treat as hidden.
    EXPECT_EQ(r.text(u"A1"_s), u"甲"_s);
    EXPECT_EQ(r.text(u"B2"_s), u"v3"_s);
}

TEST_F(ExportGridTest, WriteFailureIsReported)
{
    // A plain file stands where the export needs a folder, so creating anything below it fails
    // whatever rights the user running the tests has.
    const QString blocker = m_dir.file(u"file"_s);
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ExportSeam::setFolder(blocker + u"/sub/"_s);
    const TableSource grid({{u"序号"_s, u"名称"_s}, {u"1"_s, u"x"_s}}, {40, 60});
    EXPECT_TRUE(ExportGridToExcel(grid, {u"名称"_s}, 2, 1).isEmpty());
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_TRUE(ui::MessageBox::shownTexts()[0].startsWith(u"无法写入工作表文件"_s));
}

TEST_F(ExportGridTest, ExportsAGridControl)
{
    // Runs the same export through the overload that takes a grid control. Column 2 has width 0
    // and drops out, so the stock column moves up to B and two columns remain.
    CGridCtrl grid(3, 4, 1, 1);
    const QStringList captions = {u"序号"_s, u"产品编码"_s, u"编码"_s, u"库存数"_s};
    for (int c = 0; c < 4; ++c) {
        grid.SetItemText(0, c, captions[c]);
        grid.SetColumnWidth(c, c == 2 ? 0 : 60);
    }
    grid.SetItemText(1, 1, u"00123"_s);
    grid.SetItemText(1, 3, u"15"_s);
    grid.SetItemText(2, 1, u"A-7"_s);
    grid.SetItemText(2, 3, u"2.5"_s);
    Reader r;
    // mid(1) removes the row-number caption, lining the titles up with grid columns 1 to 3.
    ASSERT_TRUE(r.open(ExportGridToExcel(&grid, captions.mid(1), 3, 3)));
    EXPECT_EQ(r.text(u"A1"_s), u"产品编码"_s);
    EXPECT_EQ(r.text(u"B1"_s), u"库存数"_s);
    EXPECT_EQ(r.cell(1, 0).type, Reader::Cell::Type::Text);
    EXPECT_EQ(r.text(u"A2"_s), u"00123"_s);
    EXPECT_EQ(r.cell(1, 1).type, Reader::Cell::Type::Number);
    EXPECT_EQ(r.text(u"B3"_s), u"2.5"_s);
    EXPECT_EQ(r.columnCount(), 2);
}

// A desktop with nothing to open a worksheet: xdg-open ends with 3. The worksheet stays, and
// the operator learns where it is.
TEST_F(ExportGridTest, FailedOpenSaysWhereTheWorksheetIs)
{
    const FakeXdgOpen opener(3);
    // Sends the opening through the desktop's opener, where the fake xdg-open records the path it
    // is given and ends with the chosen status.
    ui::DesktopFiles::setHandler(ui::DesktopFiles::openWithDesktop);
    const TableSource grid({{u"序号"_s, u"名称"_s}, {u"1"_s, u"x"_s}}, {40, 60});
    const QString path = ExportGridToExcel(grid, {u"名称"_s}, 2, 1);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(opener.opened(), QStringList{path});
    EXPECT_TRUE(QFile::exists(path));
    // The export itself succeeded, so the path is returned and the file stays; only the failed
    // opening is reported, in a single box.
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(ui::MessageBox::shown()[0].caption, u"提示"_s);
    EXPECT_EQ(ui::MessageBox::shownTexts()[0],
              u"无法打开导出的工作表。系统中没有能打开这种文件的程序。\n工作表已保存在："_s + path);
}

TEST_F(ExportGridTest, OpenedWorksheetSaysNothing)
{
    const FakeXdgOpen opener(0);
    ui::DesktopFiles::setHandler(ui::DesktopFiles::openWithDesktop);
    const TableSource grid({{u"序号"_s, u"名称"_s}, {u"1"_s, u"x"_s}}, {40, 60});
    const QString path = ExportGridToExcel(grid, {u"名称"_s}, 2, 1);
    // The opener was really called with the file, so the missing message box means success and not
    // a skipped opening.
    EXPECT_EQ(opener.opened(), QStringList{path});
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

// Without a folder of its own the export goes to the user's private one, the file readable by
// the user alone; what another user made there first is not used.
TEST_F(ExportGridTest, WorksheetsGoToTheUsersPrivateFolder)
{
    // Undoes the folder set in SetUp, so the export has to find its default place, which
    // XDG_CACHE_HOME moves into the test's own folder.
    ExportSeam::setFolder(QString());
    const ScopedEnv cache("XDG_CACHE_HOME", QFile::encodeName(m_dir.path()));
    const TableSource grid({{u"序号"_s, u"名称"_s}, {u"1"_s, u"x"_s}}, {40, 60});
    const QString path = ExportGridToExcel(grid, {u"名称"_s}, 2, 1);
    EXPECT_EQ(QFileInfo(path).absolutePath(), m_dir.file(u"mervanta/export"_s));
    // The mask drops Qt's separate owner bits and keeps those for user, group and others. The file
    // must then be exactly 0600 and its folder 0700.
    EXPECT_EQ(QFile::permissions(path) & 0x0fff, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & 0x0fff,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    Reader r;
    ASSERT_TRUE(r.open(path)) << r.errorString().toStdString();
    EXPECT_EQ(r.text(u"A2"_s), u"x"_s);

    // A link put in the folder's place beforehand: nothing is written through it.
    TestFolder elsewhere;
    const QString folder = m_dir.file(u"mervanta/export"_s);
    // The first export created this folder, and a link cannot be made where something already
    // exists.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_TRUE(ExportGridToExcel(grid, {u"名称"_s}, 2, 1).isEmpty());
    // The link's target must still be empty: the export has to refuse the folder, not just report
    // an error after writing.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_TRUE(ui::MessageBox::shownTexts()[0].contains(u"“"_s + folder + u"”"_s))
        << ui::MessageBox::shownTexts()[0].toStdString();
}

TEST(ExportMoney, MoneyTitles)
{
    for (const QString& money : {u"金额"_s, u"应收金额"_s, u"出库金额"_s, u"单价"_s, u"最后进价"_s,
                                 u"应收款"_s, u"应付款"_s, u"余额"_s})
        EXPECT_TRUE(IsMoneyTitle(money)) << money.toStdString();
    // 金额说明 and 价格说明 contain money words but end in another word, so a plain search for the word
    // anywhere in the title would wrongly accept them.
    for (const QString& other : {u"数量"_s, u"库存数"_s, u"金额说明"_s, u"价格说明"_s, u"备注"_s})
        EXPECT_FALSE(IsMoneyTitle(other)) << other.toStdString();
}

// An export of more than a second shows the program's bar with 取消; 取消 at a set point removes
// the file and says so. The clock moves a tenth of a second at each reading: the work, not the
// machine, sets when the bar shows.
TEST_F(ExportGridTest, CancelledExportLeavesNoFile)
{
    QList<QStringList> rows = {{u"序号"_s, u"名称"_s, u"金额"_s}};
    for (int i = 1; i <= 5000; ++i)
        rows << QStringList{QString::number(i), u"品%1"_s.arg(i), QString::number(i * 1.5)};
    const TableSource grid(rows, {40, 80, 60});
    // Kept to show that a cancelled export does not replace the path of the last finished one.
    const QString before = ExportSeam::lastPath();
    // A static switch, turned back off after the export. No ASSERT stands between the two calls,
    // so an early return cannot leave it on for later tests.
    ExportSeam::setSuppressOpen(true);
    ui::MessageBox::clear();
    QString path;
    QList<int> positions;
    {
        // The inner scope ends the simulated clock and cancelling before the checks run, so the
        // recorded positions are copied out while the object still exists.
        const ScopedProgressCancel progress(30);
        path = ExportGridToExcel(grid, {u"名称"_s, u"金额"_s}, grid.rowCount(), 2);
        positions = progress.positions();
    }
    ExportSeam::setSuppressOpen(false);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(ExportSeam::lastPath(), before);
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_LT(positions.first(), 100);
    EXPECT_EQ(positions.last(), 0);
    EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{u"导出已取消，没有保存工作表。"_s});
    EXPECT_TRUE(QDir(m_dir.path()).entryList({u"*.xlsx"_s}, QDir::Files).isEmpty());
}
