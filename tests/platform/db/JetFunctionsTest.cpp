#include "JetShop.h"

// The dialect's functions against the old engine's documented examples: each row an operator's
// statement and the grid's texts, the same on both engines; a refusal gives "!" and a part of
// its description.
namespace {

class JetFunctionsTest : public DbCaseTest<JetCase>
{
};

TEST_P(JetFunctionsTest, GivesTheDocumentedAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    expectAnswer(*reader, testCase());
}

const JetCase kCases[] = {
    // currency: four decimals, halves to the even neighbour, on the decimal digits; Round of a
    // currency amount likewise (the double 2.345 lies below its digits, 2.34575 above)
    {"SELECT CCur(2.34565), CCur(2.34575), CCur(0.00005), CCur(0.00015), CCur(-0.00015), "
     "CCur('1,234.56785')",
     "2.3456|2.3458|0|0.0002|-0.0002|1234.5678"},
    {"SELECT Round(CCur(2.345), 2), Round(CCur(2.355), 2), Round(CCur(-2.345), 2), "
     "Round(CCur(2.5)), Round(CCur(3.5)), Round(CCur(1250), -2), Round(CCur(2.345), 2) * 100, "
     "Round(2.345, 2)",
     "2.34|2.36|-2.34|2|4|1200|234|2.35"},
    {"SELECT Round(CCur(金额), 1), Round(CCur(Null), 2) & 'x' FROM 付款单 WHERE 付款号 = 4",
     "-45.2|x"},
    {"SELECT CCur(922337203685478)", "!数值超出范围"},

    // StrConv: 1 capitals, 2 small letters, 3 each word's first letter a capital; 4 wide, 8
    // narrow, alone or added to a case
    {"SELECT StrConv('abc DEF', 1), StrConv('abc DEF', 2), "
     "StrConv('hello wORLD  o''neil mc-DONALD', 3), StrConv(' two  words', 3) & '|', "
     "StrConv('中文 abc', 3), StrConv('', 3) & 'x'",
     "ABC DEF|abc def|Hello World  O'neil Mc-donald| Two  Words||中文 Abc|x"},
    {"SELECT StrConv('Ab 1!', 4), StrConv('Ａｂ　１！', 8), StrConv('ab c', 5), "
     "StrConv('ＡＢ　ｃ', 10), StrConv('ab cd', 7), StrConv('abc', 0), StrConv('ab', 1, 2052)",
     "Ａｂ　１！|Ab 1!|ＡＢ　Ｃ|ab c|Ａｂ　Ｃｄ|abc|AB"},
    {"SELECT StrConv(12.5, 4), StrConv(#2024-1-5#, 4), StrConv(Null, 1) & 'x', "
     "StrConv('a', Null) & 'x'",
     "１２．５|２０２４－１－５|x|x"},
    {"SELECT 产品代号, StrConv(产品名称, 3) FROM 产品 WHERE 产品编码 <= 4 ORDER BY 产品编码",
     "A01|Oak Table 120\nA02|Oak Chair\nB11|Walnut Bed 180\nB12|Pine Shelf"},
    {"SELECT StrConv('abc', 64)", "!StrConv：无效的过程调用或参数（转换方式 64）"},
    {"SELECT StrConv('abc', 128)", "!StrConv：无效的过程调用或参数（转换方式 128）"},
    {"SELECT StrConv('abc', 12)", "!StrConv：无效的过程调用或参数（转换方式 12）"},
    {"SELECT StrConv('abc', 16)", "!StrConv：无效的过程调用或参数"},
    {"SELECT StrConv('abc', -1)", "!StrConv：无效的过程调用或参数"},

    // Hex and Oct of the number rounded (halves to the even one), negatives in 16 bits or 32;
    // of a text its number's digits; a text that is no number is refused
    {"SELECT Hex(255), Hex(-1), Hex(65536), Hex(-65537), Hex(-32768), Hex(-32769), Hex(2.5), "
     "Oct(-1), Oct(8), Hex('255'), Oct(' 8 '), Hex(Null) & 'x'",
     "FF|FFFF|10000|FFFEFFFF|8000|FFFF7FFF|2|177777|10|FF|10|x"},
    {"SELECT Hex('abc')", "!Hex：“abc”不是数字"},
    {"SELECT Hex(产品名称) FROM 产品 WHERE 产品编码 = 1", "!Hex：“Oak Table 120”不是数字"},
    {"SELECT Oct('12a')", "!Oct：“12a”不是数字"},

    // Val: the leading number, blanks left out, &H and &O, an exponent after E or D
    {"SELECT Val(' 2 45 7'), Val('&HFFFF'), Val('&O17'), Val('24 and 57'), Val('&H10'), "
     "Val('1e3'), Val('  -1.5e2xyz'), Val('1d2'), Val('1.2.3'), Val('-.5'), Val('1e'), "
     "Val('e5'), Val(''), Val('1e-999')",
     "2457|-1|15|24|16|1000|-150|100|1.2|-0.5|1|0|0|0"},
    {"SELECT Val('1e999')", "!Val：数值超出范围"},

    // no negative zero: what rounds to nothing shows as 0, on both engines
    {"SELECT FormatNumber(-0.4, 0, -1), Format(-0.4, '0'), Format(-0.04, '0.0'), "
     "Format(-0.4, '#') & '|', FormatNumber(-0.001), FormatPercent(-0.00001), "
     "FormatCurrency(-0.001), Format(-0.4, '0.0')",
     "0|0|0.0|||0.00|0.00%|¥0.00|-0.4"},
    {"SELECT Round(-0.4), Round(-0.04, 1), Int(-0.0), Fix(-0.4), CInt(-0.4), CCur(-0.00001), "
     "-0.0, 0 * -1.5, Str(-0.0)",
     "0|0|0|0|0|0|0|0| 0"},
    {"SELECT -(零售价 * 0), Count(*) FROM 产品 WHERE 产品编码 <= 2 GROUP BY -(零售价 * 0)", "0|2"},
    {"SELECT -(金额 * 0), Sum(-(零售价 * 0)) FROM 付款单, 产品 WHERE 付款号 = 1 GROUP BY 金额",
     "0|0"},

    // texts: Mid, Left, Right beyond the text; a negative length or a start before the first
    // character refused
    {"SELECT Mid('abcdef', 3), Mid('abc', 5) & 'x', Mid('abcdef', 2, 3), Mid('abc', 2, 0) & 'x', "
     "Mid('abc', 1, 10), Left('abc', 0) & 'x', Left('abc', 10), Right('abc', 0) & 'x', "
     "Right('abc', 10), Left('abc', -0.5) & 'x'",
     "cdef|x|bcd|x|abc|x|abc|x|abc|x"},
    {"SELECT Mid('abc', 0)", "!Mid：起始位置必须大于0"},
    {"SELECT Mid('abc', 0.5, 1)", "!Mid：起始位置必须大于0"},
    {"SELECT Mid('abc', 1, -1)", "!Mid：长度不能小于0"},
    {"SELECT Left('abc', -1)", "!Left：长度不能小于0"},
    {"SELECT Right(产品名称, -1) FROM 产品 WHERE 产品编码 = 1", "!Right：长度不能小于0"},
    // a Null text is Null before its length is looked at
    {"SELECT Mid(颜色, 0) & 'x', Left(颜色, -1) & 'x', Mid(颜色, 1, -1) & 'x', "
     "Mid('abc', Null, -1) & 'x' FROM 产品 WHERE 产品编码 = 4",
     "x|x|x|x"},
    // Space and String: a code above 255 is its remainder by 256
    {"SELECT '[' & Space(3) & ']', '[' & Space(0) & ']', String(3, 'abc'), String(3, 65), "
     "String(2, 321), String(2, 65.5), String(0, 'a') & 'x'",
     "[   ]|[]|aaa|AAA|AA|BB|x"},
    {"SELECT Space(-1)", "!Space：长度不能小于0"},
    {"SELECT String(-1, 'a')", "!String：长度不能小于0"},
    {"SELECT String(2, '')", "!String：缺少字符"},
    {"SELECT String(2, 256)", "!String：无效的字符编码"},
    // InStr with a start and a compare; InStrRev from a start
    {"SELECT InStr('abcabc', 'c'), InStr(4, 'abcabc', 'c'), InStr(1, 'ABC', 'b', 0), "
     "InStr(1, 'ABC', 'b', 1), InStr(1, 'abc', ''), InStr(1, '', ''), InStr(5, 'abc', 'a'), "
     "InStr(Null, 'abc', 'a') & 'x'",
     "3|6|0|2|1|0|0|x"},
    {"SELECT InStrRev('abcabc', 'c'), InStrRev('abcabc', 'c', 5), InStrRev('abc', 'c', 10), "
     "InStrRev('abc', ''), InStrRev('abc', '', 2), InStrRev('aBc', 'b', -1, 0)",
     "6|3|0|3|2|0"},
    {"SELECT InStrRev('abc', 'a', 0)", "!InStrRev：无效的参数"},

    // named formats
    {"SELECT Format(1234.5, 'Scientific'), Format(0.00012, 'Scientific'), "
     "Format(-1234.5, 'Standard'), Format(1234.5, 'General Number'), Format(0, 'Percent'), "
     "Format(0.5, 'Yes/No'), Format(Null, 'Currency') & 'x'",
     "1.23E+03|1.20E-04|-1,234.50|1234.5|0.00%|Yes|x"},
    {"SELECT Format(#2024-1-5 14:30#, 'Medium Time'), Format(#2024-1-5 14:30#, 'ddddd'), "
     "Format(#2024-1-5 14:30#, 'dddddd'), Format(#2024-1-5 14:30#, 'c')",
     "02:30 下午|2024-1-5|2024年1月5日|2024-1-5 14:30:00"},
    // ttttt: the whole time; a pattern with neither digit places nor date codes is its text alone
    {"SELECT Format(#2024-1-5 14:30#, 'ttttt'), Format(#2024-1-5 9:05:03#, 'yyyy-mm-dd ttttt'), "
     "Format(0.75, 'TTTTT'), Format('2024-1-5 8:00', 'ttttt'), Format(#2024-1-5#, 't'), "
     "Format(5, '\"件\"'), Format(0.5, '%'), Format(5.25, '.00')",
     "14:30:00|2024-01-05 9:05:03|18:00:00|8:00:00|t|件|%|5.25"},

    // dates: DateAdd keeps the day within the month, DateDiff counts the boundaries crossed
    {"SELECT DateAdd('m', 1, #2024-1-31#), DateAdd('yyyy', 1, #2024-2-29#), "
     "DateAdd('q', 1, #2024-11-30#), DateAdd('ww', 2, #2024-1-1#), DateAdd('h', 25, #2024-1-1#), "
     "DateAdd('n', -1, #2024-1-1#), DateAdd('y', 1, #2024-12-31#), DateAdd('w', 1, #2024-1-5#)",
     "2024-2-29|2025-2-28|2025-2-28|2024-1-15|2024-1-2 1:00:00|2023-12-31 23:59:00|2025-1-1|"
     "2024-1-6"},
    {"SELECT DateDiff('yyyy', #2023-12-31#, #2024-1-1#), DateDiff('m', #2024-1-31#, #2024-2-1#), "
     "DateDiff('d', #2024-1-10#, #2024-1-1#), DateDiff('w', #2024-1-1#, #2024-1-14#), "
     "DateDiff('ww', #2024-1-1#, #2024-1-15#), DateDiff('ww', #2024-1-7#, #2024-1-6#), "
     "DateDiff('h', #2024-1-1 23:59#, #2024-1-2 0:01#), DateDiff('q', #2024-3-31#, #2024-4-1#), "
     "DateDiff('d', #2024-1-1 23:00#, #2024-1-2 01:00#)",
     "1|1|-9|1|2|-1|1|1|1"},
    {"SELECT DatePart('q', #2024-5-1#), DatePart('y', #2024-3-1#), DatePart('w', #2024-1-7#), "
     "DatePart('w', #2024-1-7#, 2), DatePart('ww', #2024-12-31#), "
     "DatePart('ww', #2024-12-30#, 2, 2), DatePart('ww', #2027-1-1#, 2, 2), "
     "DatePart('yyyy', '2024-3-5')",
     "2|61|1|7|53|53|53|2024"},
    {"SELECT DateAdd('x', 1, #2024-1-1#)", "!DateAdd：无效的间隔“x”"},
    // DateSerial carries months and days over, two-digit years in the old engine's window
    {"SELECT DateSerial(2024, 14, 1), DateSerial(2024, 1, 0), DateSerial(2024, 0, 1), "
     "DateSerial(2024, 2, 30), DateSerial(2024, -1, 1), DateSerial(2024, 25, 0), "
     "DateSerial(2024, 1, 400), DateSerial(24, 1, 1), DateSerial(29, 12, 31), DateSerial(30, 1, 1)",
     "2025-2-1|2023-12-31|2023-12-1|2024-3-1|2023-11-1|2025-12-31|2025-2-3|2024-1-1|2029-12-31|"
     "1930-1-1"},
    {"SELECT Weekday(#2024-1-7#), Weekday(#2024-1-7#, 2), Weekday(#2024-1-7#, 0), "
     "Weekday(#2024-1-13#, 7), WeekdayName(1), WeekdayName(7, True), WeekdayName(1, False, 2), "
     "WeekdayName(1, True, 0), MonthName(1), MonthName(2, True)",
     "1|7|7|1|星期日|周六|星期一|周一|一月|2月"},
    {"SELECT CVDate('2024-1-5'), CVDate(45296.5), Year(CVDate('2024-3-5'))",
     "2024-1-5|2024-1-5 12:00:00|2024"},
    {"SELECT CVDate('abc')", "!“abc”不是日期"},

    // tests of a value
    {"SELECT IsNumeric(''), IsNumeric('1e3'), IsNumeric('1.2.3'), IsNumeric(Null), "
     "IsNumeric('-'), IsNumeric('.5'), IsNumeric('  12  '), IsNumeric(#2024-1-1#), "
     "IsNumeric(True)",
     "0|-1|0|0|0|-1|-1|0|-1"},
    {"SELECT IsDate('2024-2-29'), IsDate('2023-2-29'), IsDate(''), IsDate(Null), IsDate(45000), "
     "IsDate('10:30'), IsDate('25:00'), IsDate('2/29/2024'), IsDate(#2024-1-1#)",
     "-1|0|0|0|0|-1|0|-1|-1"},

    // numbers: Int rounds down, Fix towards zero; Round, \ and Mod take halves to the even one
    {"SELECT Int(-8.4), Fix(-8.4), Int(8.4), Fix(8.4), Int(-8.5), Fix(-8.5), Int('-8.4'), "
     "Sgn(-5), Sgn(0), Sgn(2.5), Abs(-2.5), Sqr(16), Sgn(Null) & 'x'",
     "-9|-8|8|8|-9|-8|-9|-1|0|1|2.5|4|x"},
    {"SELECT Sqr(-1)", "!Sqr：负数不能开平方"},
    {"SELECT Log(0)", "!Log：参数必须大于0"},
    {"SELECT Round(2.5), Round(3.5), Round(-2.5), Round(0.5), Round(1.5), Round(2.45, 1), "
     "Round(2.55, 1), Round(1234.5678, -2), Round(25, -1), Round(35, -1)",
     "2|4|-2|0|2|2.4|2.6|1200|20|40"},
    {"SELECT -7 Mod 3, 7 Mod -3, -7 Mod -3, 5.5 Mod 2, 10.5 Mod 3, 7 Mod 2.5, 7.5 Mod 2, "
     "7 \\ 2, -7 \\ 2, 5.5 \\ 2, 2.5 \\ 1, 7 \\ 2.5, -7.5 \\ 2, 19 \\ 6.5",
     "-1|1|-1|0|1|1|0|3|-3|3|2|3|-4|3"},
    {"SELECT 5 \\ 0.4", "!除数为零"},
    {"SELECT CInt(2.5), CInt(3.5), CInt(-2.5), CInt(-3.5), CInt(32767.4), CInt(-32768.5), "
     "CLng(2147483647.4), CLng(0.5), CLng(1.5), CInt(True)",
     "2|4|-2|-4|32767|-32768|2147483647|0|2|-1"},
    {"SELECT CInt(32767.5)", "!数值超出范围"},
    {"SELECT CLng(-2147483648.6)", "!数值超出范围"},

    // conversions and choices
    {"SELECT CStr(#2024-1-5#), CStr(#2024-1-5 9:05:03#), CStr(#12:30#), CStr(True), CStr(已付), "
     "CStr(1.50) FROM 付款单 WHERE 付款号 = 1",
     "2024-1-5|2024-1-5 9:05:03|12:30:00|-1|-1|1.5"},
    {"SELECT CBool(1), CBool(0), CBool('1'), CBool('False'), CBool(0.4), CBool(Null) & 'x'",
     "-1|0|-1|0|-1|x"},
    {"SELECT CBool('abc')", "!CBool：“abc”不是数字"},
    {"SELECT Nz(Null, 'a'), Nz('b', 'a'), Nz(Null, 5) + 1, Nz(0, 5), Nz(Null) & 'x'", "a|b|6|0|x"},
    {"SELECT Choose(0, 'a', 'b') & 'x', Choose(3, 'a', 'b') & 'x', Choose(1.5, 'a', 'b'), "
     "Choose(2.5, 'a', 'b', 'c'), Choose(Null, 'a') & 'x', Switch(1 = 2, 'a', 2 = 3, 'b') & 'x', "
     "Switch(Null, 'a', True, 'b')",
     "x|x|b|b|x|x|b"},
};

INSTANTIATE_TEST_SUITE_P(Jet, JetFunctionsTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetFunctionsTest::name);

} // namespace
