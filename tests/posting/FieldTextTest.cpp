/*
 * Pins how typed text is checked against a field's type and how figures are turned into text and
 * back. The checks compare the full list of messages, so wording, order and number all count. No
 * database is needed: the field description is built by hand and the grid row is a plain list of
 * strings.
 */
#include "posting/FieldText.h"
#include "posting/GridRows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CheckCase
{
    db::FieldType type;
    QString text;
    QStringList messages;
};

class FieldCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(FieldCheck, RefusesAsTheOperatorIsTold)
{
    const CheckCase& c = GetParam();
    const db::FieldInfo field{u"数量"_s, c.type, 0, false};
    EXPECT_EQ(fieldtext::CheckFieldText(field, c.text).messages, c.messages);
}

// For SmallInt 40000 passes and 70000 is refused, so the limit is not the signed 16-bit 32767. A
// lone "-" draws two messages, but with a space before it only one. Empty text is accepted for an
// Integer, and dates may have one-digit months and hours.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldCheck,
    ::testing::Values(CheckCase{db::FieldType::Integer, u"12"_s, {}},
                      CheckCase{db::FieldType::Integer, u""_s, {}},
                      CheckCase{db::FieldType::Integer, u"12a"_s, {u"数量:12a数据中有非法字符!"_s}},
                      CheckCase{db::FieldType::Double, u" -"_s, {u"数量: -数据中有非法字符!"_s}},
                      CheckCase{db::FieldType::Double,
                                u"-"_s,
                                {u"数字中只有一个'-'号"_s, u"数量:-数据中有非法字符!"_s}},
                      CheckCase{db::FieldType::SmallInt,
                                u"70000"_s,
                                {u"数量:70000数据超过整型最大值，请将字段改为长整型!"_s}},
                      CheckCase{db::FieldType::SmallInt, u"40000"_s, {}},
                      CheckCase{db::FieldType::Date,
                                u"2008-13-45"_s,
                                {u"数量:2008-13-45 不是有效的日期，正确的格式是2000-01-01。"_s}},
                      CheckCase{db::FieldType::Date, u"2008-2-29 9:05"_s, {}},
                      CheckCase{
                          db::FieldType::Date,
                          u"2008.1.5"_s,
                          {u"数量:2008.1.5日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s}},
                      CheckCase{db::FieldType::Text, u"12a"_s, {}}));

TEST(FieldFigures, FixedTextReadBackAndLeadingNumbers)
{
    // The text is padded on the left to eight characters; a longer figure, such as the eleven
    // characters below, is kept whole.
    EXPECT_EQ(fieldtext::FixedText(37.041, 2), u"   37.04"_s);
    EXPECT_EQ(fieldtext::FixedText(-1234567.5, 2), u"-1234567.50"_s);
    // 3 * 12.347 is 37.041, which comes back as the 37.04 its two-decimal text shows.
    EXPECT_DOUBLE_EQ(fieldtext::ReadBack(3 * 12.347, 2), 37.04);
    EXPECT_DOUBLE_EQ(fieldtext::ReadBack(0.0005, 3), 0.001);
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number; text with no number gives 0.
    EXPECT_DOUBLE_EQ(fieldtext::LeadingNumber(u"  12.5元"_s), 12.5);
    EXPECT_DOUBLE_EQ(fieldtext::LeadingNumber(u"abc"_s), 0.0);
    EXPECT_DOUBLE_EQ(fieldtext::LeadingNumber(u"-3"_s), -3.0);
    EXPECT_EQ(fieldtext::DecimalText(1.23456), u"1.2346"_s);

    const QStringList row{u"1"_s, u" 7 "_s, u"2.5kg"_s};
    const CGridRowReader reader(row);
    EXPECT_EQ(reader.Text(1), u" 7 "_s);
    EXPECT_EQ(reader.Trimmed(1), u"7"_s);
    EXPECT_DOUBLE_EQ(reader.Number(2), 2.5);
    // A cell past the end of the row reads as empty text.
    EXPECT_EQ(reader.Text(9), QString());
}

} // namespace
