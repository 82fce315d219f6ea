/*
 * Checks the bill text format in both directions: text becomes a tree, material lines become name,
 * code and quantity, figures become text, and the bill, figure and cost-name files are written and
 * read back. One parser reads files and another the text box; the parameterised cases hold both to
 * the same tree, and the tests after them pin where the two differ. The file tests work in a
 * TestFolder and several compare raw bytes, so that encoding and line ends count as well.
 */
#include "production/bom/BomFiles.h"
#include "TestFolder.h"
#include "platform/text/GbkText.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace bom;

namespace {

// U+3000, the full-width blank; the cases below expect it to count as two blanks of indentation.
const QString kFullBlank = QString(QChar(0x3000));

// The tree as "depth:text" lines in line order, the root first.
QStringList shape(const CBomTree& tree)
{
    QStringList out;
    for (int i = 0; i < tree.Count(); ++i)
        out << u"%1:%2"_s.arg(tree.Node(i).depth).arg(tree.Node(i).text);
    return out;
}

// Starts at 1 because the root has no parent to ask for. The first node with the text decides when
// it occurs twice, and "?" means no node has it.
QString parentText(const CBomTree& tree, const QString& text)
{
    for (int i = 1; i < tree.Count(); ++i) {
        if (tree.Node(i).text == text)
            return tree.Node(tree.Node(i).parent).text;
    }
    return u"?"_s;
}

// A file that cannot be opened reads as "missing", so a comparison with expected bytes fails
// visibly instead of passing for an empty file.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

struct TreeCase
{
    // Becomes part of the test name, so it must be unique and hold letters and digits only, as
    // GoogleTest demands.
    const char* label;
    QStringList lines;
    QStringList expected; // depth:text, root first
};

class BillTree : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(BillTree, FileAndBoxPlaceLinesAlike)
{
    // The label "?" handed to the file reader would show up as the root if a first line were taken
    // for empty; no case here starts with an empty line, so both parsers must agree on the root
    // too.
    const TreeCase& c = GetParam();
    const QString text = c.lines.join(u"\r\n"_s);
    EXPECT_EQ(shape(CBomTree::FromFileText(text, u"?"_s)), c.expected);
    EXPECT_EQ(shape(CBomTree::FromBoxText(text)), c.expected);
}

// The first line is the root, and a later line without indentation is a heading that makes no
// node. More indentation than the line before means one level deeper, whatever the amount: after
// 布料 with one blank, 海绵 with three is at depth 2. Less indentation climbs back up: d with one
// blank after c at depth 3 returns to depth 1. A heading does not reset this, so c with two blanks
// after 木架 still lands at depth 2 below a.
INSTANTIATE_TEST_SUITE_P(
    Grammar, BillTree,
    ::testing::Values(
        TreeCase{"Example",
                 {u"沙发A[12]"_s, u"面料"_s, u" 布料[31]:4.5"_s, u"木架"_s, u" 框架[40]:1"_s,
                  u"  木方[41]:6"_s},
                 {u"0:沙发A[12]"_s, u"1:布料[31]:4.5"_s, u"1:框架[40]:1"_s, u"2:木方[41]:6"_s}},
        TreeCase{"DeeperByAnyAmountIsOneLevel",
                 {u"沙发A[12]"_s, u" 布料[31]:4.5"_s, u"   海绵[33]:2"_s, u"  扣子[35]:8"_s},
                 {u"0:沙发A[12]"_s, u"1:布料[31]:4.5"_s, u"2:海绵[33]:2"_s, u"2:扣子[35]:8"_s}},
        TreeCase{"ClimbToDepthFMinusOne",
                 {u"P[1]"_s, u" a[2]:1"_s, u"  b[3]:1"_s, u"   c[4]:1"_s, u" d[5]:1"_s},
                 {u"0:P[1]"_s, u"1:a[2]:1"_s, u"2:b[3]:1"_s, u"3:c[4]:1"_s, u"1:d[5]:1"_s}},
        TreeCase{"FullWidthBlankCountsTwo",
                 {u"P[1]"_s, u" a[2]:1"_s, kFullBlank + u"b[3]:1"_s},
                 {u"0:P[1]"_s, u"1:a[2]:1"_s, u"2:b[3]:1"_s}},
        TreeCase{"QuoteMarkIsIndentationToo",
                 {u"P[1]"_s, u" a[2]:1"_s, u"“b[3]:1"_s},
                 {u"0:P[1]"_s, u"1:a[2]:1"_s, u"2:b[3]:1"_s}},
        TreeCase{"BlankAfterFullWidthBlankStays",
                 {u"P[1]"_s, u" a[2]:1"_s, kFullBlank + u" b[3]:1"_s},
                 {u"0:P[1]"_s, u"1:a[2]:1"_s, u"2: b[3]:1"_s}},
        TreeCase{"HeadingBetweenMaterialsDoesNotEndThem",
                 {u"P[1]"_s, u" a[2]:1"_s, u"  b[3]:1"_s, u"木架"_s, u"  c[4]:1"_s},
                 {u"0:P[1]"_s, u"1:a[2]:1"_s, u"2:b[3]:1"_s, u"2:c[4]:1"_s}},
        TreeCase{"EmptyAndBlankLinesSkipped",
                 {u"P[1]"_s, u""_s, u"   "_s, u" a[2]:1"_s},
                 {u"0:P[1]"_s, u"1:a[2]:1"_s}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(BillTree, FileReaderCountsTrailingBlanksTheBoxDoesNot)
{
    // The last line has no blank in front and two behind. The file reader counts those two and
    // puts b below a; the box parser counts none, takes the line for a heading and drops it.
    const QString text = u"P[1]\r\n a[2]:1\r\nb[3]:1  "_s;
    EXPECT_EQ(shape(CBomTree::FromFileText(text, u"?"_s)),
              (QStringList{u"0:P[1]"_s, u"1:a[2]:1"_s, u"2:b[3]:1"_s}));
    EXPECT_EQ(shape(CBomTree::FromBoxText(text)), (QStringList{u"0:P[1]"_s, u"1:a[2]:1"_s}));
}

TEST(BillTree, CommaEndsAPieceInTheBoxOnly)
{
    // The two lines make three pieces in the box, so a position counted in pieces is not always a
    // line number. The file reader keeps the comma as part of the material's text.
    const QString text = u"P[1]\r\n 布料,白[31]:2"_s;
    EXPECT_EQ(BoxPieces(text), (QStringList{u"P[1]"_s, u" 布料"_s, u"白[31]:2"_s}));
    // "白[31]:2" has no indentation: a heading for the box parser.
    EXPECT_EQ(shape(CBomTree::FromBoxText(text)), (QStringList{u"0:P[1]"_s, u"1:布料"_s}));
    EXPECT_EQ(shape(CBomTree::FromFileText(text, u"?"_s)),
              (QStringList{u"0:P[1]"_s, u"1:布料,白[31]:2"_s}));
}

TEST(BillTree, EmptyFirstLineTakesTheReadersLabel)
{
    // A first line of blanks only counts as empty, like one with nothing in it. The label then
    // serves as the root, and the materials below hang on it as usual.
    EXPECT_EQ(CBomTree::FromFileText(u"  \r\n a[2]:1"_s, u"沙发A[12]"_s).Root().text,
              u"沙发A[12]"_s);
    EXPECT_EQ(parentText(CBomTree::FromFileText(u"\r\n a[2]:1"_s, u"X"_s), u"a[2]:1"_s), u"X"_s);
}

// For a text that is no material only the valid flag is compared; the other fields are fillers.
struct MaterialCase
{
    QString text;
    bool valid;
    QString name;
    QString code;
    double quantity;
};

TEST(Material, Grammar)
{
    // The quantity is the number at the start of what follows the first colon: " 6件" gives 6,
    // "2:3" gives 2, and nothing at all gives 0 with the line still valid. Blanks before the name
    // are dropped.
    const MaterialCase cases[] = {
        {u"布料[31]:4.5"_s, true, u"布料"_s, u"31"_s, 4.5},
        {u"  木方[41]: 6件"_s, true, u"木方"_s, u"41"_s, 6},
        {u"扣子[35]:"_s, true, u"扣子"_s, u"35"_s, 0},
        {u"a[1]:2:3"_s, true, u"a"_s, u"1"_s, 2},
        {u"布料[31]4.5"_s, false, {}, {}, 0},         // no ":"
        {u"布料31]:4.5"_s, false, {}, {}, 0},         // no "["
        {u"布料[31:4.5"_s, false, {}, {}, 0},         // "]" only after the ":"
        {u"说明：见图纸"_s, false, {}, {}, 0},        // a full-width colon is no colon
        {u"白[3]x[4]:1"_s, true, u"白"_s, u"3"_s, 1}, // the first brackets
    };
    for (const MaterialCase& c : cases) {
        const CMaterial m = ParseMaterial(c.text);
        EXPECT_EQ(m.valid, c.valid) << c.text.toStdString();
        if (!c.valid)
            continue;
        EXPECT_EQ(m.name, c.name) << c.text.toStdString();
        EXPECT_EQ(m.code, c.code) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(m.quantity, c.quantity) << c.text.toStdString();
    }
    // A blank inside, further words after the digits or an empty text all disqualify a code.
    EXPECT_TRUE(IsProductCode(u"31"_s));
    EXPECT_FALSE(IsProductCode(u"3 1"_s));
    EXPECT_FALSE(IsProductCode(u"1 OR 1=1"_s));
    EXPECT_FALSE(IsProductCode(QString()));
    // The key a code is looked up by: leading zeros dropped, a code naming no product empty.
    const std::pair<QString, QString> keys[] = {
        {u"31"_s, u"31"_s},     {u"031"_s, u"31"_s},  {u"0"_s, u"0"_s},
        {u"000"_s, u"0"_s},     {u"3a"_s, QString()}, {u"1234567890123456"_s, QString()},
        {QString(), QString()},
    };
    // "000" keeps a single zero, so that it does not turn into the empty key that stands for no
    // product. A number of sixteen digits gets the empty key just as "3a" does.
    for (const auto& [code, key] : keys)
        EXPECT_EQ(ProductCodeKey(code), key) << code.toStdString();
}

TEST(Writing, FigureTexts)
{
    // At most two decimals, with trailing zeros and a bare point dropped. 1.005 becomes "1"
    // because the nearest double lies slightly below it and rounds to 1.00.
    const std::pair<double, const char*> cases[] = {
        {2, "2"},       {2.5, "2.5"}, {2.50, "2.5"}, {0.25, "0.25"}, {10, "10"},
        {0.05, "0.05"}, {100, "100"}, {0, "0"},      {1.005, "1"},   {1234567.5, "1234567.5"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FigureText(value), QString::fromUtf8(text)) << value;
    // The blanks are counted before the zeros go: 4.5 is first "    4.50", eight characters wide,
    // and loses its last zero; 10 is "   10.00" and loses three characters.
    EXPECT_EQ(PaddedFigureText(4.5), u"    4.5"_s);
    EXPECT_EQ(PaddedFigureText(10), u"   10"_s);
    EXPECT_EQ(PaddedFigureText(0), u"    0"_s);
    // Padded to eight with the decimals, then cut: the cut figure may be shorter than eight.
    const std::pair<double, const char*> padded[] = {{-0.0, "   -0"},
                                                     {-0.004, "   -0"},
                                                     {-3.1, "   -3.1"},
                                                     {2.675, "    2.67"},
                                                     {99999.995, "99999.99"},
                                                     {12345.6, "12345.6"},
                                                     {1e20, "100000000000000000000"},
                                                     {0.125, "    0.13"},
                                                     {-2.625, "   -2.63"},
                                                     {0.375, "    0.38"}};
    // Exact halves round away from zero, so 0.125 gives 0.13 and -2.625 gives -2.63, while 2.675
    // is stored slightly lower and gives 2.67. A negative value that rounds to zero keeps its
    // sign, and a figure wider than eight is not cut.
    for (const auto& [value, text] : padded)
        EXPECT_EQ(PaddedFigureText(value), QString::fromUtf8(text)) << value;
    // The blank in front is part of the line's meaning: without it the tree parsers would take the
    // material for a heading.
    EXPECT_EQ(MaterialLine(u"布料"_s, u"31"_s, 2.5), u" 布料[31]:2.5"_s);
}

TEST(Writing, TemplateHasNoFinalLineEnd)
{
    EXPECT_EQ(TemplateText(u"沙发A[12]"_s, false),
              u"沙发A[12]\r\n面料\r\n缝纫\r\n海棉\r\n木架\r\n扪工"_s);
    EXPECT_EQ(TemplateText(u"沙发A[12]"_s, true),
              u"沙发A[12]\r\n材料类别1\r\n材料类别2\r\n材料类别3\r\n材料类别4\r\n材料类别5"_s);
    // The text has five line ends and six pieces; the missing final line end must not cost the
    // last heading its place in the count.
    EXPECT_EQ(PieceCount(TemplateText(u"沙发A[12]"_s, false)), 6);
}

TEST(Writing, InsertLine)
{
    const QString line = u" a[1]:1"_s;
    // After the root line of a text with more lines.
    EXPECT_EQ(InsertLine(u"P[1]\r\nX\r\nY"_s, 0, line), u"P[1]\r\n a[1]:1\r\nX\r\nY"_s);
    // After line 1.
    EXPECT_EQ(InsertLine(u"P[1]\r\nX\r\nY"_s, 1, line), u"P[1]\r\nX\r\n a[1]:1\r\nY"_s);
    // Past the last line: at the end, a line end put before it.
    EXPECT_EQ(InsertLine(u"P[1]\r\nX"_s, 1, line), u"P[1]\r\nX\r\n a[1]:1\r\n"_s);
    // A text that already ends with a line end gets no second one, and a position far past the end
    // works like the last line's.
    EXPECT_EQ(InsertLine(u"P[1]\r\nX\r\n"_s, 5, line), u"P[1]\r\nX\r\n a[1]:1\r\n"_s);
    // Three picks after taking a product land at the end in pick order.
    QString text = TemplateText(u"P[1]"_s, false);
    // Starts at 6, one past the last heading at position 5, and grows with each pick. A position
    // that stayed behind would put a later pick in front of an earlier one.
    int at = PieceCount(text);
    for (const char* name : {"a", "b", "c"})
        text = InsertLine(text, at++, u" %1[1]:1"_s.arg(QString::fromUtf8(name)));
    EXPECT_TRUE(text.endsWith(u"扪工\r\n a[1]:1\r\n b[1]:1\r\n c[1]:1\r\n"_s))
        << text.toStdString();
}

TEST(Files, NamesAndKey)
{
    // Blanks at the end of the name go before the brackets are added, so that the same product
    // always leads to the same key and file name.
    EXPECT_EQ(KeyText(u"沙发A  "_s, u"12"_s), u"沙发A[12]"_s);
    // The slash in a name becomes a full-width one; left as it is, it would make "A" a folder in
    // the path.
    EXPECT_EQ(FilePath(u"/d/"_s, u"A/B[3]"_s, u".txt"_s), u"/d/产品构成/A／B[3].txt"_s);
}

TEST(Files, SaveCreatesTheFolderAndWritesGbkCrLfAndFigures)
{
    TestFolder folder;
    const QString data = folder.path();
    const QString key = u"沙发A[12]"_s;
    EXPECT_FALSE(HasBill(data, key));
    // A new CCostFigures holds zeros, which is why the first figure file is expected to be 24 zero
    // bytes: three doubles of eight bytes each.
    const CCostFigures zero;
    // The text box hands over LF line ends.
    EXPECT_EQ(WriteBill(data, key, u"沙发A[12]\n面料\n 布料[31]:4.5"_s, &zero), QString());
    EXPECT_TRUE(HasBill(data, key));
    EXPECT_EQ(readBytes(FilePath(data, key, u".txt"_s)),
              text::toGbk(u"沙发A[12]\r\n面料\r\n 布料[31]:4.5"_s));
    EXPECT_EQ(readBytes(FilePath(data, key, u".dat"_s)), QByteArray(24, '\0'));

    CCostFigures figures;
    figures.wage = 12.5;
    figures.overhead = 1;
    figures.other = -2;
    // The second save replaces both files of the same key, so the figures read below cannot stem
    // from the first one.
    EXPECT_EQ(WriteBill(data, key, u"x"_s, &figures), QString());
    const QByteArray dat = readBytes(FilePath(data, key, u".dat"_s));
    ASSERT_EQ(dat.size(), 24);
    // The wage comes first in the file: 12.5 as a double is 4029000000000000 in hex, stored with
    // the lowest byte first.
    EXPECT_EQ(dat.left(8).toHex(), QByteArray("0000000000002940"));
    CCostFigures back;
    EXPECT_TRUE(ReadFigures(data, key, &back));
    EXPECT_EQ(back.wage, 12.5);
    EXPECT_EQ(back.overhead, 1);
    EXPECT_EQ(back.other, -2);
}

TEST(Files, ShortFigureFileLeavesTheRest)
{
    TestFolder folder;
    const QString key = u"P[1]"_s;
    CCostFigures written;
    written.wage = 3;
    written.overhead = 4;
    ASSERT_EQ(WriteBill(folder.path(), key, u"P[1]"_s, &written), QString());
    QFile file(FilePath(folder.path(), key, u".dat"_s));
    // Sixteen bytes hold two doubles, so the wage and the overhead survive and the third figure is
    // gone.
    ASSERT_TRUE(file.resize(16));
    CCostFigures figures;
    // A value set beforehand shows that reading leaves a figure alone when the file does not reach
    // it. The short file still counts as read; only the absent one below returns false.
    figures.other = 7;
    EXPECT_TRUE(ReadFigures(folder.path(), key, &figures));
    EXPECT_EQ(figures.wage, 3);
    EXPECT_EQ(figures.overhead, 4);
    EXPECT_EQ(figures.other, 7);
    EXPECT_FALSE(ReadFigures(folder.path(), u"Q[2]"_s, &figures));
}

TEST(Files, LongBillSurvivesARewriteByteForByte)
{
    TestFolder folder;
    const QString key = u"P[1]"_s;
    QString text = key;
    // The length is measured in GBK bytes, where a Chinese character takes two. Each added line
    // has 19 with its line end and the key has 4, so the loop stops after 263 lines at 4 + 4997 =
    // 5001 bytes, just above the limit checked below.
    while (text::gbkLength(text) < 5000)
        text += u"\r\n 布料甲乙[31]:4.5"_s;
    ASSERT_EQ(WriteBill(folder.path(), key, text), QString());
    const QByteArray before = readBytes(FilePath(folder.path(), key, u".txt"_s));
    ASSERT_GT(before.size(), 5000);
    QString read;
    ASSERT_TRUE(ReadBill(folder.path(), key, &read));
    // Reading and writing again must neither add nor lose a line end, or a bill would change each
    // time it is opened and saved.
    ASSERT_EQ(WriteBill(folder.path(), key, read), QString());
    EXPECT_EQ(readBytes(FilePath(folder.path(), key, u".txt"_s)), before);
}

TEST(Files, FailedWriteNamesTheFile)
{
    TestFolder folder;
    // A file where the folder should be: nothing can be created below it.
    QFile blocker(folder.file(u"产品构成"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString message = WriteBill(folder.path(), u"P[1]"_s, u"P[1]"_s);
    // An empty message stands for success, so asking for the folder's name proves both that the
    // write was refused and that the user is told where.
    EXPECT_TRUE(message.contains(u"产品构成"_s)) << message.toStdString();
}

TEST(Files, CostNameFileHasNoLineEnd)
{
    TestFolder folder;
    // Starts as true so that the check below proves the reader sets it to false when the file is
    // absent; the empty name alone could also come from an empty file.
    bool ok = true;
    EXPECT_EQ(ReadCostName(folder.path(), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(WriteCostName(folder.path(), u"沙发A[12]"_s), QString());
    EXPECT_EQ(readBytes(folder.file(u"成本核算名称.txt"_s)), text::toGbk(u"沙发A[12]"_s));
    EXPECT_EQ(ReadCostName(folder.path(), &ok), u"沙发A[12]"_s);
    EXPECT_TRUE(ok);
}

} // namespace
