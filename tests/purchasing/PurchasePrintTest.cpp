/*
 * Checks the text and figures that the purchase print form and the line helpers produce, from
 * plain values and without a database. A shared builder fills one print input; the first three
 * tests hand it, with a purchase kind, to PurchasePrintForm and compare parts of the returned
 * form. The last test covers number text, unit conversion, rounding of totals and product names.
 * The tests share no state, so they can run in any order.
 */
#include "purchasing/rules/PurchasePrint.h"
#include "platform/text/GbkText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CPurchasePrintInput input(const QString& pay, const QString& remark)
{
    CPurchasePrintInput in;
    in.companyTitle = u"某某公司生产管理系统"_s;
    in.docKey = u"57"_s;
    in.docNo = u"118 "_s;
    in.handler = u"李四"_s;
    in.operatorName = u"张三"_s;
    in.remark = remark;
    in.firstLine = EmptyPurchaseLine(20);
    SetLineCell(in.firstLine, 11, pay);
    SetLineCell(in.firstLine, 12, u"供甲"_s);
    SetLineCell(in.firstLine, 18, u"002"_s);
    return in;
}

TEST(PurchasePrintTest, ReceiptHeaderTellsPaymentAndNumbers)
{
    // The key 57 is padded to six digits and the space after 118 is dropped. 赊帐 is printed as 月结,
    // and the remark 电汇 takes the place of the payment and is then not printed as a remark.
    const struct
    {
        QString pay, remark, header, printedRemark;
    } cases[] = {
        {u"现金"_s, u""_s, u"供应商:供甲 结账方式:现金   No:000057-002-118"_s, u""_s},
        {u"赊帐"_s, u"月底付"_s, u"供应商:供甲 结账方式:月结   No:000057-002-118"_s,
         u"备注：月底付"_s},
        {u"现金"_s, u"电汇"_s, u"供应商:供甲 结账方式:电汇   No:000057-002-118"_s, u""_s},
    };
    for (const auto& c : cases) {
        const CPurchasePrintForm form =
            PurchasePrintForm(CPurchaseKind::Of(u"进货单"_s), input(c.pay, c.remark));
        EXPECT_EQ(form.title, u"某某公司进货单"_s);
        EXPECT_EQ(form.header, c.header);
        EXPECT_EQ(form.remark, c.printedRemark);
        EXPECT_EQ(form.signature, u"采购：             财务：             制表人:张三"
                                  "                电话："_s);
        EXPECT_EQ(form.columns, (QVector<QPair<int, int>>{
                                    {5, 400}, {7, 150}, {8, 100}, {9, 150}, {19, 150}, {17, 300}}));
    }
}

TEST(PurchasePrintTest, OutsourcedHeaderIsCutToFortyBytesOnACharacterBoundary)
{
    CPurchasePrintInput in = input(u"现金"_s, QString());
    // " 供应商:" is 8 bytes; 33 more bytes of names would split the last character at byte 40.
    SetLineCell(in.firstLine, 12, u"a"_s + QString(16, u'甲'));
    const CPurchasePrintForm form = PurchasePrintForm(CPurchaseKind::Of(u"外购单"_s), in);
    EXPECT_EQ(form.title, u"某某公司外购单"_s);
    const QString supplier = form.header.left(form.header.indexOf(u"No:"_s));
    EXPECT_EQ(text::gbkLength(supplier), 40);
    // The caption's 8 bytes, 1 for the letter and 15 × 2 for the characters make 39; the space
    // brings the text to 40.
    EXPECT_EQ(supplier, u" 供应商:a"_s + QString(15, u'甲') + u' ');
    EXPECT_TRUE(form.header.endsWith(u"No:57-118"_s));
    // The handler signs here, while the 进货单 above names the operator 张三.
    EXPECT_EQ(form.signature, u"制表人:李四 复核:     批准:"_s);
    EXPECT_EQ(form.columns.size(), 8);

    const CPurchasePrintForm order = PurchasePrintForm(CPurchaseKind::Of(u"采购单"_s), in);
    EXPECT_EQ(order.title, u"某某公司采购单"_s);
    EXPECT_EQ(order.columns.size(), 7);
}

TEST(PurchasePrintTest, ProgramNameStaysWhenItStartsTheTitle)
{
    CPurchasePrintInput in = input(u"现金"_s, QString());
    // Nothing stands before 生产管理系统 here, so cutting it as in the other tests would leave the title
    // without a name.
    in.companyTitle = u"生产管理系统"_s;
    EXPECT_EQ(PurchasePrintForm(CPurchaseKind::Of(u"采购单"_s), in).title, u"生产管理系统采购单"_s);
}

TEST(PurchaseLinesTest, NumbersAndConversions)
{
    EXPECT_EQ(ShortNumber(5), u"    5"_s);
    EXPECT_EQ(ShortNumber(2.5), u"    2.5"_s);
    // The check looks at characters and their arrangement, so empty text, a lone point and a lone
    // minus pass although none is a number.
    for (const QString& ok : {u" -12.5 "_s, u"3"_s, u""_s, u"."_s, u"-"_s})
        EXPECT_TRUE(IsValidNumber(ok)) << ok.toStdString();
    for (const QString& bad : {u"1-2"_s, u"1.2.3"_s, u"12a"_s, u"1,5"_s})
        EXPECT_FALSE(IsValidNumber(bad)) << bad.toStdString();

    // 系数 10/100: middle 2 @ 50 -> 20 @ 5; largest 2 @ 500 -> 200 @ 5.
    auto middle = ToBaseUnit(u"盒"_s, u"盒"_s, u"箱"_s, 10, 100, 2, 50, 50);
    ASSERT_TRUE(middle);
    EXPECT_DOUBLE_EQ(middle->quantity, 20);
    EXPECT_DOUBLE_EQ(middle->price, 5);
    auto largest = ToBaseUnit(u"箱"_s, u"盒"_s, u"箱"_s, 10, 100, 2, 500, 500);
    EXPECT_DOUBLE_EQ(largest->quantity, 200);
    EXPECT_DOUBLE_EQ(largest->price, 5);
    EXPECT_EQ(WholeFactor(u"2.5"_s), 2);
    // A factor of 0 gives an empty result rather than a division by zero.
    EXPECT_FALSE(ToBaseUnit(u"盒"_s, u"盒"_s, u"箱"_s, 0, 100, 2, 50, 50));

    // 取整: 17.85 -> -0.85 / 17; -12.5 -> 0.5 / -12.
    const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
    for (const auto& [price, other, total] :
         {std::tuple{17.85, -0.85, 17.0}, std::tuple{-12.5, 0.5, -12.0}}) {
        QVector<CPurchaseLine> lines{EmptyPurchaseLine(19)};
        SetLineCell(lines[0], 7, u"1"_s);
        SetLineCell(lines[0], 9, QString::number(price));
        // Rounding goes toward zero: -12.5 becomes -12, and the other expense takes up the
        // difference of 0.5.
        const CPurchaseTotals totals = RecalcTotal(lines, kind, 0, true);
        EXPECT_DOUBLE_EQ(totals.otherExpense, other);
        EXPECT_DOUBLE_EQ(totals.total, total);
    }
    EXPECT_EQ(LineProductName(u"书桌"_s, u"10mm"_s), u"书桌(10mm)"_s);
    EXPECT_EQ(LineProductName(u"书桌"_s, u"  "_s), u"书桌"_s);
    // The letter and 14 characters take 1 + 14 × 2 = 29 bytes; a fifteenth would make 31 and pass
    // the limit of 30.
    EXPECT_EQ(text::gbkLength(LineProductName(u"a"_s + QString(20, u'桌'), {}, {}, 30)), 29);
}

} // namespace
