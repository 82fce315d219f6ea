/*
 * Checks the money texts: amounts written in Chinese capital numerals, amounts in grouped figures,
 * and single digits turned into capitals. The first two tests run tables of amounts and expected
 * texts; zero gives an empty text in both.
 */
#include "QStringPrint.h"
#include "ui/print/MoneyText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(MoneyText, AmountInCapitals)
{
    // 整 closes the text only when there are no cents and the last digit before 元 is zero: 100 ends
    // in 元整, while 105 ends in plain 元. A zero place before cents is read, so 1.05 gives 零伍分, but
    // 0.05 has no 元 part at all.
    const struct
    {
        double amount;
        const char16_t* capitals;
    } cases[] = {
        {0, u""},
        {0.05, u"零伍分"},
        {0.5, u"伍角"},
        {1.05, u"壹元零伍分"},
        {5, u"伍元"},
        {10.5, u"壹拾元伍角"},
        {100, u"壹佰元整"},
        {105, u"壹佰零伍元"},
        // A run of zero places reads as one 零.
        {1005, u"壹仟零伍元"},
        {100005, u"壹拾万零伍元"},
        {1000005, u"壹佰万零伍元"},
        {100000005, u"壹亿零伍元"},
        {200000, u"贰拾万元整"},
        {205000, u"贰拾万零伍仟元整"},
        {1050000, u"壹佰零伍万元整"},
        {10100000, u"壹仟零壹拾万元整"},
        {100000000, u"壹亿元整"},
        {987654321.09, u"玖亿捌仟柒佰陆拾伍万肆仟叁佰贰拾壹元零玖分"},
        // From 10亿 up the places above 亿 are read as well.
        {1000000000, u"壹拾亿元整"},
        {1234567890.12, u"壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元壹角贰分"},
        {300000000000, u"叁仟亿元整"},
        {1000000000000, u"壹万亿元整"},
        // The page passes the magnitude; a sign is never read as a digit.
        {-205000, u"贰拾万零伍仟元整"},
        // Rounded to cents first.
        {2.999, u"叁元"},
    };
    // std::fixed keeps large amounts out of exponent form in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(AmountToChineseCapital(c.amount), QString::fromUtf16(c.capitals))
            << std::fixed << c.amount;
}

TEST(MoneyText, AmountInFigures)
{
    // Only an exact zero gives an empty text. An amount that merely rounds to zero prints 0.00,
    // and -0.001 must lose its minus sign.
    const struct
    {
        double amount;
        const char16_t* figures;
    } cases[] = {
        {0, u""},         {1234.5, u"1,234.50"},     {9876543.21, u"9,876,543.21"},
        {12, u"12.00"},   {123, u"123.00"},          {0.05, u"0.05"},
        {123456, u"123,456.00"},                     {1234567890.12, u"1,234,567,890.12"},
        {-123, u"-123.00"},                          {-1234.5, u"-1,234.50"},
        {0.001, u"0.00"}, {-0.001, u"0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMoney(c.amount), QString::fromUtf16(c.figures)) << std::fixed << c.amount;
}

TEST(MoneyText, DigitCapitals)
{
    EXPECT_EQ(DigitToCapital('0'), u"零"_s);
    EXPECT_EQ(DigitToCapital('7'), u"柒"_s);
    EXPECT_EQ(DigitToCapital('9'), u"玖"_s);
    // Characters that are not digits give an empty string.
    EXPECT_EQ(DigitToCapital('.'), QString());
    EXPECT_EQ(DigitToCapital('a'), QString());
}
