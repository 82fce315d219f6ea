/*
 * Checks how values are converted on their way into a column and how numbers are turned into text
 * and back. The table-driven cases assign one value to one column of t through a recordset, then
 * either expect a refusal naming the column or read the stored value back; they run for each
 * engine from allEngines(). The remaining cases cover number parsing and formatting, which must
 * not depend on the locale that is set, and the shorter text used for display.
 */
#include "DbFixture.h"

#include "platform/db/DisplayText.h"
#include "platform/db/Value.h"

#include <charconv>
#include <clocale>

// Every assigned value is converted by the column's declared type before it is stored.
struct ConversionCase
{
    const char* column;
    QVariant input;
    QVariant stored; // invalid with refused = false: NULL stored
    bool refused = false;
};

class ConversionTest : public DbCaseTest<ConversionCase>
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE t (k int IDENTITY(1,1), i int, s smallint, f single, "
                       "d double, dt datetime, b bit, c char(4), v varchar(6), m memo)"_s);
        // The test edits this one row in place, so it has to exist; its columns other than the key
        // start as NULL.
        conn().execute(u"INSERT INTO t (i) VALUES (NULL)"_s);
    }
};

TEST_P(ConversionTest, StoresTheConvertedValueOrRefuses)
{
    const ConversionCase& c = testCase();
    const QString column = QString::fromUtf8(c.column);
    db::Recordset rs(conn(), u"SELECT * FROM t"_s);
    const QString message = errorOf([&] { rs.setValue(column, c.input); });
    if (c.refused) {
        EXPECT_FALSE(message.isEmpty()) << c.column << " " << c.input.toString().toStdString();
        EXPECT_TRUE(message.startsWith(column + u':')) << message.toStdString();
        return;
    }
    ASSERT_TRUE(message.isEmpty()) << message.toStdString();
    rs.update();
    // A second recordset reads the row again, so the comparison sees what the database holds and
    // not the value kept by rs.
    db::Recordset back(conn(), u"SELECT * FROM t"_s);
    const QVariant v = back.value(column);
    if (!c.stored.isValid()) {
        EXPECT_TRUE(back.isNull(column)) << c.column;
    } else {
        EXPECT_EQ(v, c.stored) << c.column << " " << c.input.toString().toStdString() << " -> "
                               << v.toString().toStdString();
    }
}

const QDateTime kDay(QDate(2008, 1, 5), QTime(0, 0));

// Limits are those of the declared type: 2147483647 fits an int and one more is refused. True
// becomes -1 in an int column, and an empty text becomes NULL there. A single keeps the nearest
// float, so 1.1 reads back as double(1.1f). Seconds are cut, not rounded: 9:05:03.700 is stored as
// 9:05:03. Length counts characters, not bytes, so 赊帐现金 fits char(4) and a fifth letter does not.
// Commas are refused in numbers, as in 1,000 and 3,5.
INSTANTIATE_TEST_SUITE_P(
    ByDeclaredType, ConversionTest,
    ::testing::Combine(allEngines(), ::testing::Values(
        ConversionCase{"i", u"12"_s, 12}, ConversionCase{"i", u" -7 "_s, -7},
        ConversionCase{"i", u"12a"_s, {}, true}, ConversionCase{"i", u"."_s, {}, true},
        ConversionCase{"i", u"1,000"_s, {}, true},
        // A fraction goes to the nearest whole number, halves away from zero.
        ConversionCase{"i", u"12.7"_s, 13}, ConversionCase{"i", u"-12.5"_s, -13},
        ConversionCase{"i", 2.4, 2}, ConversionCase{"i", u"2147483647"_s, 2147483647},
        ConversionCase{"i", u"2147483648"_s, {}, true},
        ConversionCase{"i", qint64(-2147483649LL), {}, true}, ConversionCase{"i", true, -1},
        ConversionCase{"i", u""_s, {}}, ConversionCase{"i", QDate(2008, 1, 5), {}, true},
        ConversionCase{"s", u"32767"_s, 32767}, ConversionCase{"s", 40000, {}, true},
        ConversionCase{"f", u"1.1"_s, double(1.1f)}, ConversionCase{"d", u"1e3"_s, 1000.0},
        ConversionCase{"d", u"-0.25"_s, -0.25}, ConversionCase{"d", u"3,5"_s, {}, true},
        ConversionCase{"d", 7, 7.0}, ConversionCase{"d", u"abc"_s, {}, true},
        ConversionCase{"dt", u"2008-1-5"_s, kDay},
        ConversionCase{"dt", u"2008/12/25 10:00"_s, QDateTime(QDate(2008, 12, 25), QTime(10, 0))},
        ConversionCase{"dt", u"2008-13-45"_s, {}, true},
        ConversionCase{"dt", u"2008-1-5x"_s, {}, true}, ConversionCase{"dt", QDate(2008, 1, 5), kDay},
        ConversionCase{"dt", QDateTime(QDate(2008, 1, 5), QTime(9, 5, 3, 700)),
                       QDateTime(QDate(2008, 1, 5), QTime(9, 5, 3))},
        ConversionCase{"dt", 12, {}, true}, ConversionCase{"b", true, true},
        ConversionCase{"b", u"true"_s, true}, ConversionCase{"b", u"False"_s, false},
        ConversionCase{"b", u"-1"_s, true}, ConversionCase{"b", u"1"_s, true},
        ConversionCase{"b", u"0"_s, false}, ConversionCase{"b", u"是"_s, true},
        ConversionCase{"b", u"否"_s, false}, ConversionCase{"b", u"也许"_s, {}, true},
        ConversionCase{"b", 0, false}, ConversionCase{"c", u"赊帐"_s, u"赊帐"_s},
        ConversionCase{"c", u"赊帐现金"_s, u"赊帐现金"_s},
        ConversionCase{"c", u"赊帐现金x"_s, {}, true},
        // Trailing blanks are not stored and do not count against the length; leading stay.
        ConversionCase{"c", u" ab   "_s, u" ab"_s}, ConversionCase{"c", u"abcd  "_s, u"abcd"_s},
        ConversionCase{"c", 2.5, u"2.5"_s}, ConversionCase{"c", 12, u"12"_s},
        ConversionCase{"v", u"1234567"_s, {}, true}, ConversionCase{"m", QString(5000, u'长'), QString(5000, u'长')},
        ConversionCase{"c", QVariant(), {}})),
    ConversionTest::name);

TEST_P(DbTest, NumbersIgnoreTheCLibraryLocale)
{
    // Qt programs take the C library's locale from the environment; a comma locale must not
    // change what is stored or read.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale() call may overwrite the text the pointer refers to.
    const std::string saved = old ? old : "C";
    // A null result leaves the locale unchanged, so the checks below still run and the case is
    // marked as skipped only after them.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    conn().execute(u"CREATE TABLE t (d double)"_s);
    conn().execute(u"INSERT INTO t (d) VALUES (NULL)"_s);
    {
        db::Recordset rs(conn(), u"SELECT * FROM t"_s);
        rs.setValue(u"d"_s, u"2.75"_s);
        rs.update();
    }
    EXPECT_EQ(scalar(u"SELECT d FROM t"_s).toDouble(), 2.75);
    EXPECT_EQ(db::formatNumber(2.75), u"2.75"_s);
    EXPECT_EQ(*db::parseNumberText(u"0.5"_s), 0.5);
    // The locale belongs to the whole process, so later cases would keep the comma if it were not
    // put back.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_SKIP() << "de_DE locale not installed; checked in the C locale only";
}

TEST(NumberText, FormatsShortestRoundTrip)
{
    EXPECT_EQ(db::formatNumber(3), u"3"_s);
    EXPECT_EQ(db::formatNumber(-0.1), u"-0.1"_s);
    EXPECT_EQ(db::formatNumber(1.0 / 3), u"0.3333333333333333"_s);
    // An exponent without digits and a sign alone give no value, while a leading plus and a
    // missing zero before the point are accepted.
    EXPECT_FALSE(db::parseNumberText(u"1e"_s));
    EXPECT_FALSE(db::parseNumberText(u"-"_s));
    EXPECT_EQ(*db::parseNumberText(u"+.5"_s), 0.5);
}

// Shown numbers: four decimals rounded from the exact value, then trailing zeros and the point
// cut, a negative number that shows as zero without its sign; the quick path for whole
// ten-thousandths writes what the general one writes.
TEST(NumberText, DecimalTextRoundsToFourDecimals)
{
    // 0.12345 and 0.00005 are held as doubles slightly above the halfway point and so round up,
    // while 0.00004 and -2e-5 round to zero and show as plain 0.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{0, "0"},
                 {-0.0, "0"},
                 {3, "3"},
                 {-3, "-3"},
                 {2.5, "2.5"},
                 {0.1, "0.1"},
                 {-0.0001, "-0.0001"},
                 {1234.5678, "1234.5678"},
                 {0.12345, "0.1235"},
                 {0.00005, "0.0001"},
                 {0.00004, "0"},
                 {1e15, "1000000000000000"},
                 {-2e-5, "0"},
                 {80 * 0.6, "48"},
                 {1.0 / 3, "0.3333"}};
    for (const auto& c : cases)
        EXPECT_EQ(db::decimalText(c.value), QString::fromLatin1(c.text)) << c.value;
    // Against to_chars' own rounding over a spread of figures a shop holds.
    for (int i = -200000; i <= 200000; i += 7) {
        // The four figures are whole ten-thousandths, hundredths, thirds and multiples of 10.625.
        // The step of 7 passes from -3 to 4 without meeting 0, so nothing here rounds to zero and
        // the expected text needs no handling of a minus sign before 0.
        for (const double value : {i / 10000.0, i * 0.37, i / 3.0, i * 12.5 * 0.85}) {
            char buffer[400];
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4)
                    .ptr;
            QString expected = QString::fromLatin1(buffer, end - buffer);
            // With four decimals written there is a point to stop at, so 100.0000 loses its
            // decimal zeros only, becoming "100." and then "100".
            while (expected.endsWith(u'0'))
                expected.chop(1);
            if (expected.endsWith(u'.'))
                expected.chop(1);
            ASSERT_EQ(db::decimalText(value), expected) << value;
        }
    }
}
