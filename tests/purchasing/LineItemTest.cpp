/*
 * Checks the arithmetic and the texts of a purchase line without opening a dialog or a database.
 * Figures, quantities and prices are overwritten in place by the functions under test, so the
 * table-driven tests hand over copies and compare those afterwards. The last test applies writes
 * that still wait for the save to the lists the next line editor would show.
 */
#include "purchasing/rules/LineItem.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Text waits while further typing could turn it into another number: nothing yet, a lone minus, a
// trailing point, or a zero after the point. 1.0 waits because 1.05 may follow, while 10 and 0
// count at once.
TEST(LineItemTest, UnfinishedNumbersWait)
{
    const struct
    {
        QString text;
        bool waits;
    } cases[] = {
        {u""_s, true},    {u"1."_s, true}, {u"1.0"_s, true}, {u"1.05"_s, false},
        {u"10"_s, false}, {u"-"_s, true},  {u"-3"_s, false}, {u"0"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineTextWaits(c.text), c.waits) << c.text.toStdString();
}

TEST(LineItemTest, RecalculationKeepsTheChosenValue)
{
    // CLineFigures is filled as quantity, price, amount, cost, profit and discount. A discount of
    // 9 leaves nine tenths to pay and 0 means none: 2 × 100 × 0.9 = 180, less the cost of 2 × 50,
    // gives 80 profit.
    const struct
    {
        ELineField changed;
        // Decides which figure is derived. With 2, a typed quantity of 4 keeps the amount 200 and
        // gives price 50; with 1, a typed amount of 300 keeps the price 50 and gives quantity 6.
        int fixed;
        CLineFigures in;
        double quantity, price, amount, profit;
    } cases[] = {
        // 打折 9, 单价 100, 数量 2 typed: the discounted amount.
        {ELineField::Quantity, 0, {2, 100, 0, 50, 0, 9}, 2, 100, 180, 80},
        {ELineField::Quantity, 2, {4, 100, 200, 0, 0, 0}, 4, 50, 200, 200},
        {ELineField::Price, 2, {1, 50, 200, 0, 0, 0}, 4, 50, 200, 200},
        // 金额 200 with the quantity kept: the price before the discount.
        {ELineField::Amount, 0, {2, 100, 200, 0, 0, 9}, 2, 200 / 1.8, 200, 200},
        {ELineField::Amount, 1, {2, 50, 300, 0, 0, 0}, 6, 50, 300, 300},
        {ELineField::Amount, 2, {2, 50, 300, 0, 0, 5}, 6, 100, 300, 300},
        // 进价 typed: the undiscounted amount.
        {ELineField::Cost, 0, {2, 100, 180, 40, 0, 9}, 2, 100, 200, 120},
        {ELineField::Discount, 0, {2, 100, 200, 40, 0, 8}, 2, 100, 160, 80},
        // A 0 on the way to 0.5 or 0.8 leaves what it would divide.
        {ELineField::Quantity, 2, {0, 50, 200, 0, 0, 0}, 0, 50, 200, 0},
        {ELineField::Price, 2, {2, 0, 200, 0, 0, 0}, 2, 0, 200, 0},
        {ELineField::Amount, 0, {0, 50, 200, 0, 0, 9}, 0, 50, 200, 0},
    };
    for (const auto& c : cases) {
        CLineFigures f = c.in;
        RecalcLine(f, c.changed, c.fixed);
        EXPECT_DOUBLE_EQ(f.quantity, c.quantity);
        EXPECT_DOUBLE_EQ(f.price, c.price);
        EXPECT_DOUBLE_EQ(f.amount, c.amount);
        EXPECT_DOUBLE_EQ(f.profit, c.profit);
    }
}

TEST(LineItemTest, UnitChoiceAndConversionBackToTheBaseUnit)
{
    // Both factors count base units: a 盒 holds 12 支 and a 箱 144. ApplyUnit starts from the base
    // price and cost in its last two arguments, not from what the previous call left, so 箱 costs 2
    // × 144 = 288.
    const CLineUnits units{u"支"_s, u"盒"_s, u"箱"_s, 12, 144};
    CLineFigures f{1, 2, 2, 1, 1, 0};
    ApplyUnit(f, units, u"盒"_s, 2, 1);
    EXPECT_DOUBLE_EQ(f.price, 24);
    EXPECT_DOUBLE_EQ(f.cost, 12);
    ApplyUnit(f, units, u"箱"_s, 2, 1);
    EXPECT_DOUBLE_EQ(f.price, 288);
    EXPECT_DOUBLE_EQ(f.cost, 144);
    EXPECT_DOUBLE_EQ(f.amount, 288);
    ApplyUnit(f, units, u"支"_s, 2, 1);
    EXPECT_DOUBLE_EQ(f.price, 2);

    const struct
    {
        CLineUnits units;
        QString unit;
        double quantity, price;
        bool converts;
        double baseQuantity, basePrice;
    } cases[] = {
        {{u"支"_s, u"盒"_s, u"箱"_s, 10, 100}, u"盒"_s, 2, 50, true, 20, 5},
        {{u"支"_s, u"盒"_s, u"箱"_s, 10, 100}, u"箱"_s, 2, 500, true, 200, 5},
        {{u"支"_s, u"盒"_s, u"箱"_s, 10, 100}, u"支"_s, 2, 5, true, 2, 5},
        // The middle unit is tested first.
        {{u"支"_s, u"支"_s, u""_s, 2, 10}, u"支"_s, 1, 10, true, 5, 2},
        {{u"支"_s, u"盒"_s, u"箱"_s, 0, 100}, u"盒"_s, 2, 50, false, 2, 50},
        {{u"支"_s, u"盒"_s, u"箱"_s, 10, 0}, u"箱"_s, 2, 50, false, 2, 50},
    };
    for (const auto& c : cases) {
        // ToBaseUnit writes its result into these two. 2 盒 at 50 with factor 10 become 20 at 5,
        // still 100 in total; a factor of 0 returns false and changes neither.
        double quantity = c.quantity;
        double price = c.price;
        EXPECT_EQ(ToBaseUnit(c.units, c.unit, quantity, price), c.converts);
        EXPECT_DOUBLE_EQ(quantity, c.baseQuantity);
        EXPECT_DOUBLE_EQ(price, c.basePrice);
    }
}

TEST(LineItemTest, LengthsAreCountedInGbkBytes)
{
    CLineTexts texts;
    texts.productName = QString(25, QChar(0x4E66)); // 50 bytes
    texts.remark = QString(51, u'x');
    EXPECT_EQ(LineLengthRefusal(texts), u"备注长度不能大于50！"_s);
    // Name and remark are now both too long, and the name is reported first.
    texts.productName += u'x';
    EXPECT_EQ(LineLengthRefusal(texts), u"名称长度不能大于50！"_s);
    texts = CLineTexts();
    // Three characters of two bytes each just fill the limit of 6.
    texts.unit = u"四个字"_s;
    EXPECT_EQ(LineLengthRefusal(texts), QString());
    texts.unit += u'x';
    EXPECT_EQ(LineLengthRefusal(texts), u"单位长度不能大于6！"_s);
    texts = CLineTexts();
    texts.staff = u"一二三四五六"_s;
    EXPECT_EQ(LineLengthRefusal(texts), u"员工姓名长度不能大于10！"_s);
}

TEST(LineItemTest, CashPurchaseQuestionDropsTrailingZeros)
{
    EXPECT_EQ(CashPurchaseQuestion(2, 60, u"现金"_s),
              u"确实付出120元(现金)现进货吗?\r\n\r\n如果不是的话，请重新选择存放地！"_s);
    EXPECT_TRUE(CashPurchaseQuestion(1, 2.5, u"赊帐"_s).startsWith(u"确实付出2.5元(赊帐)"_s));
}

TEST(LineItemTest, TheNextEditorShowsPendingPartnersAndStaff)
{
    QVector<CPartnerEntry> partners{{u"乙"_s, 10, 0}};
    QVector<CPendingLineWrites> pending(3);
    pending[0] = {CustomerColumns(), u"乙"_s, 30, 9, u"王"_s, 0};
    pending[1] = {CustomerColumns(), u"丙"_s, 20, 0, u"李"_s, 0};
    pending[2] = {SupplierColumns(), u"甲"_s, 150, 0, u""_s, 0};
    // 乙 collects 10 + 30 = 40 points and takes the new discount, 丙 is appended, and 甲 stays out
    // because it was entered under the supplier columns.
    ApplyPendingPartners(partners, CustomerColumns(), pending);
    ASSERT_EQ(partners.size(), 2);
    EXPECT_DOUBLE_EQ(partners[0].points, 40);
    EXPECT_DOUBLE_EQ(partners[0].discount, 9);
    EXPECT_EQ(partners[1].name, u"丙"_s);
    // The expected order is what results from moving 王 and then 李 to the front; the empty staff
    // name adds no entry.
    EXPECT_EQ(ApplyPendingStaff({u"张"_s, u"李"_s, u"王"_s}, pending),
              (QStringList{u"李"_s, u"王"_s, u"张"_s}));
}

} // namespace
