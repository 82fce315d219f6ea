/*
 * Checks the rules that turn a product into a stock slip line, either directly or from the line
 * form, along with the form's length limits, the stored stock change option and the words printed
 * on a slip. The tests work on values built in memory or on files in temporary folders. The two
 * line tests share product() and context(), whose values differ where an expected result has to
 * show which one was used.
 */
#include "PostingFixture.h"

#include "TestFolder.h"
#include "inventory/rules/SlipLines.h"
#include "platform/text/GbkText.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The last price 7 and cost price 6.5 differ so that a line shows which one it took. The padded
// model must come out trimmed, and the serial list ends in a comma from which only A1 is expected.
// The factors make one 箱 equal to 12 个 or 2 盒.
CSlipProduct product()
{
    CSlipProduct p;
    p.code = u"8"_s;
    p.category = u"办公"_s;
    p.name = u"椅"_s;
    p.model = u"大  "_s;
    p.unit = u"个"_s;
    p.midUnit = u"盒"_s;
    p.maxUnit = u"箱"_s;
    p.factor1 = u"2"_s;
    p.factor2 = u"12"_s;
    p.lastPrice = u"7"_s;
    p.costPrice = u"6.5"_s;
    p.serialList = u"A1,B2,"_s;
    p.warehouseCode = u"002"_s;
    return p;
}

// Codes and names are parallel lists: the same index gives 002 and 仓库二. The context's own
// warehouse is 001, so a line that shows 仓库二 did not take it from there.
CPostingContext context()
{
    CPostingContext c;
    c.warehouseCode = u"001"_s;
    c.warehouseCodes = {u"001"_s, u"002"_s};
    c.warehouseNames = {u"仓库一"_s, u"仓库二"_s};
    return c;
}

// The stock-in case expects the last price and the document number D9 as 产品编号; the stock-out case
// expects the cost price and the first serial, A1. Mode and box change together between the two
// cases.
TEST(SlipLines, DirectLineFollowsTheMode)
{
    const struct
    {
        int mode;
        bool box;
        QString price, serial, internal, reason;
    } cases[] = {{CStockSlip::In, true, u"7"_s, u"D9"_s, u"否"_s, u"入库"_s},
                 {CStockSlip::Out, false, u"6.5"_s, u"A1"_s, u"是"_s, u"出库"_s}};
    for (const auto& c : cases) {
        const CSlipHeader header{c.mode, u"12"_s, u"2012-5-3"_s, u"D9"_s, c.box};
        const CStockSlipLine line = DirectSlipLine(context(), header, product());
        EXPECT_EQ(line.value(u"数量"_s), u"1"_s);
        EXPECT_EQ(line.value(u"单价"_s), c.price);
        EXPECT_EQ(line.value(u"产品编号"_s), c.serial);
        EXPECT_EQ(line.value(u"内部调整"_s), c.internal);
        EXPECT_EQ(line.value(u"理由"_s), c.reason);
        EXPECT_EQ(line.value(u"出入库"_s), c.reason);
        EXPECT_EQ(line.value(u"产品名称"_s), u"椅(大)"_s);
        EXPECT_EQ(line.value(u"仓库名称"_s), u"仓库二"_s);
        EXPECT_EQ(line.value(u"单据编号"_s), u"D9"_s);
    }
    // A model of spaces only counts as no model, so no empty brackets are added.
    EXPECT_EQ(SlipProductName(u"椅"_s, u"  "_s), u"椅"_s);
}

// A 盒 is factor2 / factor1 = 12 / 2 = 6 个, so 3 盒 become 18; 3 箱 become 3 × 12 = 36, and 个 stays
// as typed, fractions included. With factor1 at 0 the 盒 has no size, so the line is refused with a
// message naming 系数1.
TEST(SlipLines, FormQuantityIsTakenToTheBaseUnit)
{
    const struct
    {
        QString unit;
        double qty;
        QString factor1;
        QString expected; // "" = refused
    } cases[] = {{u"盒"_s, 3, u"2"_s, u"18"_s},
                 {u"箱"_s, 3, u"2"_s, u"36"_s},
                 {u"个"_s, 2.5, u"2"_s, u"2.5"_s},
                 {u"盒"_s, 3, u"0"_s, u""_s}};
    for (const auto& c : cases) {
        CSlipProduct p = product();
        p.factor1 = c.factor1;
        CLineForm form;
        form.quantity = c.qty;
        form.unit = c.unit;
        form.warehouseName = u"仓库二"_s;
        form.reason = u"库存数增加"_s;
        QString code;
        QString refusal;
        const auto line = FormSlipLine(context(), CSlipHeader{}, p, form, &code, &refusal);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(line);
            EXPECT_TRUE(refusal.contains(u"系数1"_s));
            // A refused case has no line, and the checks below would dereference an empty result.
            continue;
        }
        ASSERT_TRUE(line);
        EXPECT_EQ(line->value(u"数量"_s), c.expected);
        EXPECT_EQ(line->value(u"单位"_s), u"个"_s);
        EXPECT_EQ(line->value(u"内部调整"_s), u"否"_s);
        EXPECT_EQ(code, u"002"_s);
    }
}

TEST(SlipLines, LineFormLengthsAreGbkBytesInOrder)
{
    const QString ok;
    const QString five = QString(5, QChar(0x6905)); // 10 bytes
    EXPECT_EQ(CheckLineFormLengths(five, ok, ok, ok, ok, ok, ok), QString());
    // The first field has 11 bytes and the second 52, yet only the first field's message comes
    // back: checking stops at the first field that is too long.
    EXPECT_EQ(CheckLineFormLengths(five + u"a"_s, QString(26, QChar(0x6905)), ok, ok, ok, ok, ok),
              u"货位号长度不能大于10！"_s);
    // Three characters of two bytes and one of a single byte make 7, although the text is only
    // four characters long.
    EXPECT_EQ(CheckLineFormLengths(ok, ok, ok, u"个个个a"_s, ok, ok, ok), u"单位长度不能大于6！"_s);
    EXPECT_EQ(CheckLineFormLengths(ok, ok, ok, ok, ok, QString(51, u'a'), QString(251, u'a')),
              u"备注长度不能大于50！"_s);
    EXPECT_EQ(CheckLineFormLengths(ok, ok, ok, ok, ok, ok, QString(251, u'a')),
              u"产品编号长度不能大于250！"_s);
}

TEST(SlipLines, OptionFileKeepsTheBox)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Starts as true so that the first read has to clear it. A missing file reads as a ticked box,
    // and this flag alone tells that default from a stored true.
    bool present = true;
    EXPECT_TRUE(ReadStockChangeOption(folder, CStockSlip::In, &present));
    EXPECT_FALSE(present);
    ASSERT_TRUE(WriteStockChangeOption(folder, CStockSlip::Out, false));
    EXPECT_FALSE(ReadStockChangeOption(folder, CStockSlip::Out, &present));
    EXPECT_TRUE(present);
    QFile file(folder + u"出库配置.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Pins the stored bytes: an unticked box is a 0 followed by CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("0\r\n"));
    ASSERT_TRUE(WriteStockChangeOption(folder, CStockSlip::In, true));
    EXPECT_TRUE(ReadStockChangeOption(folder, CStockSlip::In, &present));
}

TEST(SlipLines, PrintedTitleAndHeading)
{
    EXPECT_EQ(SlipPrintTitle(u"XX公司生产管理系统"_s, CStockSlip::In), u"XX公司入库单"_s);
    EXPECT_EQ(SlipPrintTitle(u"生产管理系统"_s, CStockSlip::Out), u"生产管理系统出库单"_s);
    // The slip number is padded with zeros to six digits and never cut, so 1234567 stays whole.
    // The dash appears only when a document number follows it.
    EXPECT_EQ(SlipPrintHeading(u"门店"_s, u"123"_s, u"A7"_s), u"仓库:门店 No:000123-A7"_s);
    EXPECT_EQ(SlipPrintHeading(u"仓库一"_s, u"45"_s, {}), u"仓库:仓库一 No:000045"_s);
    EXPECT_EQ(SlipPrintHeading(u"仓库一"_s, u"1234567"_s, {}), u"仓库:仓库一 No:1234567"_s);
}

TEST(SlipLines, CompanyWordsComeFromTheDataFolder)
{
    TestFolder folder;
    const QString signature = u"   制表人：张三             批准人：李四          经手人："_s;
    // No file: no company word, whatever the title says.
    const CCompanyPrintWords none = ReadCompanyPrintWords(folder.path());
    EXPECT_EQ(SlipPrintSignature(CStockSlip::In, u"张三"_s, u"李四"_s, none, u"甲公司"_s),
              signature);
    // The first line is a word to look for in the title, the second the text printed at the end. 甲
    // occurs in 甲公司 but not in 乙公司, and a stock-out keeps the ordinary signature even when the
    // title matches.
    ASSERT_TRUE(text::writeLines(folder.file(u"公司打印字样.txt"_s), {u"甲"_s, u"电话：123"_s}));
    const CCompanyPrintWords words = ReadCompanyPrintWords(folder.path());
    const struct
    {
        int mode;
        QString title, expected;
    } cases[] = {
        {CStockSlip::In, u"甲公司"_s,
         u"采购：         财务：         制表人:张三          电话：123"_s},
        {CStockSlip::Out, u"甲公司"_s, signature},
        {CStockSlip::In, u"乙公司"_s, signature},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlipPrintSignature(c.mode, u"张三"_s, u"李四"_s, words, c.title), c.expected);
}

} // namespace
