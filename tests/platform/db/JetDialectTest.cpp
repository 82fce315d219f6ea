#include "JetShop.h"

namespace {

TEST_P(JetDialectTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    expectAnswer(*reader, testCase());
}

// Add a row: the statement as the operator writes it, and the grid's texts the old engine shows.
const JetCase kCases[] = {
    // the fixture as the grid shows it
    {"SELECT 产品代号, 产品名称, 颜色, 零售价, 库存数 FROM 产品 WHERE 产品编码 <= 3",
     "A01|Oak Table 120|原木色|1899.5|12\nA02|oak chair|原木色|399|0\nB11|Walnut Bed "
     "180|胡桃色|3980|"},
    {"SELECT COUNT(*), Sum(数量), Sum(金额) FROM 销货单", "5|10|14472.5"},

    // a number given where a text is taken is written in its shortest form
    {"SELECT Len(3980), Right(1599, 1), Left(1599, 2), Mid(1899.5, 4)", "4|9|15|9.5"},
    {"SELECT Len(零售价), Left(零售价, 2), InStr(零售价, '.') FROM 产品 WHERE 产品编码 IN (1, 3) "
     "ORDER BY 产品编码",
     "6|18|5\n4|39|0"},
    {"SELECT Right(Year(销货日期), 2) & '年' & Month(销货日期) & '月' FROM 销货单 WHERE 单号 = 4",
     "24年2月"},
    {"SELECT CStr(零售价), CStr(3980), CStr(0.5), CStr(-0.5) FROM 产品 WHERE 产品编码 = 4",
     "980.25|3980|0.5|-0.5"},
    {"SELECT UCase(零售价), Trim(零售价), StrReverse(零售价) FROM 产品 WHERE 产品编码 = 3",
     "3980|3980|0893"},
    {"SELECT 零售价 & '元' FROM 产品 WHERE 产品编码 = 3", "3980元"},
    {"SELECT 980 * 1.13 & '元', 0.1 + 0.2 & ''", "1107.4元|0.3"},
    {"SELECT CStr(980 * 1.13), CStr(10 ^ 15), CStr(123456789012345678), CStr(0.00001), "
     "CStr(0.0001), "
     "Str(980 * 1.13)",
     "1107.4|1E+15|1.23456789012346E+17|1E-05|0.0001| 1107.4"},
    // and a text given where a number is taken is read as one
    {"SELECT CInt(Right(产品代号, 2)) + 1, CLng('12'), CDbl('2.5') * 2 FROM 产品 WHERE 产品编码 = "
     "3",
     "12|12|5"},
    {"SELECT CInt(2.5), CInt(3.5), CInt(-2.5), CLng(1.5), CByte(3.5)", "2|4|-2|2|4"},
    {"SELECT CByte(256)", "!"},
    {"SELECT CInt(32768)", "!"},
    {"SELECT CInt('abc')", "!"},
    {"SELECT CCur(1.23456), CSng('1.5'), CBool(5), CBool(0), CBool('True')", "1.2346|1.5|-1|0|-1"},

    // Nz: a Null read as text is "", a second argument replaces it
    {"SELECT Nz(颜色), Count(*) FROM 产品 GROUP BY Nz(颜色) ORDER BY Nz(颜色)",
     "|1\n原木色|2\n灰色|1\n胡桃色|1"},
    {"SELECT Nz(库存数, '无'), Nz(颜色, '未定') FROM 产品 WHERE 产品编码 IN (3, 4) "
     "ORDER BY 产品编码",
     "无|胡桃色\n5|未定"},

    // Format: digits, rounding half away from zero, sections
    {"SELECT Format(8.5, '0'), Format(9.5, '0'), Format(-8.5, '0'), Format(2.345, '0.00')",
     "9|10|-9|2.35"},
    {"SELECT Format(7, '0000'), Format(0.125, '0.0%'), Format(1234567.891, '#,##0'), "
     "Format(1234567.891, '#,##0.00')",
     "0007|12.5%|1,234,568|1,234,567.89"},
    {"SELECT Format(0.5, '#.##'), Format(3, '#.##'), Format(0, '#'), Format(12.3, '00.000')",
     ".5|3.||12.300"},
    {"SELECT Format(-5, '0;(0)'), Format(5, '0;(0)'), Format(0, '0;(0);\"零\"'), "
     "Format(-1899.5, '#,##0.00')",
     "(5)|5|零|-1,899.50"},
    {"SELECT Format(零售价, '¥#,##0.00') FROM 产品 WHERE 产品编码 = 1", "¥1,899.50"},
    // the named formats
    {"SELECT Format(3980, 'General Number'), Format(980 * 1.13, 'General Number'), "
     "Format(1234.5, 'Fixed'), Format(1234.5, 'Standard'), Format(0.125, 'Percent')",
     "3980|1107.4|1234.50|1,234.50|12.50%"},
    {"SELECT Format(1899.5, 'Currency'), Format(-1899.5, 'Currency'), Format(0, 'Currency')",
     "¥1,899.50|¥-1,899.50|¥0.00"},
    {"SELECT Format(-1, 'Yes/No'), Format(0, 'Yes/No'), Format(3, 'True/False'), "
     "Format(0, 'On/Off')",
     "Yes|No|True|Off"},
    {"SELECT Format(销货日期, 'Short Date'), Format(销货日期, 'Long Date'), "
     "Format(销货日期, 'Medium Date'), Format(销货日期, 'Short Time'), "
     "Format(销货日期, 'Long Time'), Format(销货日期, 'General Date') FROM 销货单 WHERE 单号 = 4",
     "2024-2-3|2024年2月3日|24-02-03|9:05|9:05:03|2024-2-3 9:05:03"},
    // a number with a date pattern is a day count, a date with a number pattern its day count
    {"SELECT Format(45296, 'yyyy-mm-dd'), Format(销货日期, '0.00'), Format('abc', '>'), "
     "Format('12.5', '0.00') FROM 销货单 WHERE 单号 = 2",
     "2024-01-05|45296.60|ABC|12.50"},
    {"SELECT Format(销货日期) FROM 销货单 WHERE 单号 IN (1, 2) ORDER BY 单号",
     "2024-1-5\n2024-1-5 14:30:00"},
    // the date parts
    {"SELECT Format(销货日期, 'd dd ddd dddd') FROM 销货单 WHERE 单号 = 5", "29 29 周四 星期四"},
    {"SELECT Format(销货日期, 'm mm mmm mmmm yy yyyy') FROM 销货单 WHERE 单号 = 4",
     "2 02 2月 二月 24 2024"},
    {"SELECT Format(销货日期, 'h:nn AM/PM'), Format(销货日期, 'hh:nn:ss am/pm'), "
     "Format(销货日期, 'h:nn AMPM') FROM 销货单 WHERE 单号 = 2",
     "2:30 PM|02:30:00 pm|2:30 下午"},
    {"SELECT Format(销货日期, 'h:n:s A/P'), Format(销货日期, 'q w ww y') FROM 销货单 "
     "WHERE 单号 = 4",
     "9:5:3 A|1 7 5 34"},
    {"SELECT Format(销货日期, 'q w ww y') FROM 销货单 WHERE 单号 = 5", "1 5 9 60"},

    // FormatNumber, FormatCurrency, FormatPercent, FormatDateTime
    {"SELECT FormatNumber(1234.5), FormatNumber(1234.567, 1), FormatNumber(-0.5, 0), "
     "FormatCurrency(1234.5), FormatPercent(0.125), FormatPercent(0.5, 0)",
     "1,234.50|1,234.6|-1|¥1,234.50|12.50%|50%"},
    {"SELECT FormatDateTime(销货日期), FormatDateTime(销货日期, 1), FormatDateTime(销货日期, 2), "
     "FormatDateTime(销货日期, 3), FormatDateTime(销货日期, 4) FROM 销货单 WHERE 单号 = 2",
     "2024-1-5 14:30:00|2024年1月5日|2024-1-5|14:30:00|14:30"},
    // their last arguments: leading digit, negatives in parentheses, grouping (as numbers or
    // truth values); FormatDateTime's short time has two digits for the hour
    {"SELECT FormatNumber(-0.5, 1, 0, -1), FormatCurrency(-1234.5, 2, -1, -1, 0), "
     "FormatPercent(0.125, 1, True, False, True), FormatNumber(1234.5, -1, True, False, False)",
     "(.5)|(¥1234.50)|12.5%|1234.50"},
    {"SELECT FormatNumber(1, 100)", "!FormatNumber：无效的小数位数"},
    {"SELECT FormatDateTime(销货日期, 4) FROM 销货单 WHERE 单号 = 4", "09:05"},
    {"SELECT FormatDateTime(#2024-1-5#, 5)", "!FormatDateTime：无效的格式"},

    // mathematics: Log is the natural logarithm
    {"SELECT Log(100), Exp(1), Atn(1) * 4, Abs(-2.5), Cos(0), Sin(0), Tan(0)",
     "4.6052|2.7183|3.1416|2.5|1|0|0"},
    {"SELECT Abs(库存数 - 10) FROM 产品 WHERE 产品编码 IN (1, 3) ORDER BY 产品编码", "2\n"},
    {"SELECT Hex(255), Hex(-1), Hex(-70000), Oct(8), Hex(1.5)", "FF|FFFF|FFFEEE90|10|2"},
    {"SELECT Log(0)", "!"},
    {"SELECT Hex(2147483647), Oct(-2147483648)", "7FFFFFFF|20000000000"},
    {"SELECT Hex(2147483648)", "!数值超出范围"},
    {"SELECT Log(-1)", "!Log：参数必须大于0"},
    {"SELECT Sqr(-4)", "!Sqr：负数不能开平方"},
    // a negative number to a fraction's power, 0 to a negative one
    {"SELECT (-8) ^ (1 / 3)", "!"},
    {"SELECT 0 ^ -1", "!"},
    {"SELECT Exp(1000)", "!数值超出范围"},
    {"SELECT 2 ^ 0.5 & '', CStr(1.5 ^ 0.5)", "1.4142135623731|1.22474487139159"},
    // halves to the even neighbour; to more decimals than a number holds it stays as it is
    {"SELECT Round(2.5), Round(0.125, 2), Round(3000, 400), Round(0.125, 400)",
     "2|0.12|3000|0.125"},

    // texts
    {"SELECT '[' & LTrim('  a  ') & ']', '[' & RTrim('  a  ') & ']', '[' & Trim('  a  ') & ']'",
     "[a  ]|[  a]|[a]"},
    {"SELECT StrReverse('abc'), InStrRev('a.b.c', '.'), InStrRev('a.b.c', '.', 3), "
     "InStrRev('abc', 'z'), InStrRev('axbX', 'x')",
     "cba|4|2|0|4"},
    {"SELECT StrComp('abc', 'ABC'), StrComp('a', 'b'), StrComp('b', 'a'), "
     "StrComp('abc', 'ABC', 0), StrComp('abc', 'ABC', 1)",
     "0|-1|1|1|0"},
    {"SELECT 产品名称 FROM 产品 WHERE StrComp(产品名称, 'OAK CHAIR') = 0", "oak chair"},
    {"SELECT StrComp('a', 'A', 0.4), StrComp(-0.5, 'a'), StrComp(12, '12', 0)", "1|-1|0"},
    {"SELECT StrComp('a', 'b', 3)", "!StrComp：无效的比较方式"},
    {"SELECT Asc('')", "!Asc：空的文本"},
    // a count or a position given with a fraction is rounded, halves to the even neighbour
    {"SELECT Mid('abcdef', 1.5), Mid('abcdef', 2.5, 1.5), Left('abcdef', 2.5), "
     "Right('abcdef', 3.5), Chr(65.5), Replace('aaaa', 'a', 'b', 1.5, 1.5), "
     "DateSerial(2024, 1.5, 2.5)",
     "bcdef|bc|ab|cdef|B|bba|2024-2-2"},
    // Chr of a code no text holds (0 neither: the server's texts cannot)
    {"SELECT Chr(-1)", "!Chr：字符编码必须在 1 到 65535 之间"},
    {"SELECT Chr(65536)", "!Chr：字符编码必须在 1 到 65535 之间"},
    {"SELECT Replace('aaaa', 'a', 'b', 1, 2.5), MonthName(12.5)", "bbaa|十二月"},
    {"SELECT Replace('abc', 'b', 'x', 0)", "!Replace：起始位置必须大于0"},
    {"SELECT MonthName(1E10)", "!MonthName：月份必须在1到12之间"},
    // a number where Replace takes a text is its text; a Null start gives Null as elsewhere
    {"SELECT Replace(12312, 1, 9), Replace('a-b', '-', 0.5), '[' & Mid('abc', Null) & ']', "
     "'[' & Format(12, Null) & ']'",
     "92392|a0.5b|[]|[]"},

    // choices
    {"SELECT Switch(库存数 > 5, '多', 库存数 > 0, '少', True, '无') FROM 产品 ORDER BY 产品编码",
     "多\n无\n无\n少\n少"},
    {"SELECT Choose(2, 'a', 'b', 'c'), Choose(4, 'a', 'b', 'c'), Choose(1.7, 'a', 'b')", "b||b"},
    {"SELECT IIf(库存数 > 0, 库存数, '缺货') FROM 产品 WHERE 产品编码 <= 2 ORDER BY 产品编码",
     "12\n缺货"},
    {"SELECT IsNumeric('12.5'), IsNumeric('12a'), IsNumeric(库存数), IsNumeric(颜色) FROM 产品 "
     "WHERE 产品编码 = 3",
     "-1|0|0|0"},
    {"SELECT IsNumeric('1,234.5'), IsNumeric(' -3 '), IsNumeric(''), IsNumeric('1e3')",
     "-1|-1|0|-1"},
    {"SELECT IsDate('2024-2-29'), IsDate('2024-2-30'), IsDate(销货日期), IsDate('abc') FROM 销货单 "
     "WHERE 单号 = 1",
     "-1|0|-1|0"},

    // dates
    {"SELECT MonthName(1), MonthName(12, True), WeekdayName(6), WeekdayName(6, True), "
     "WeekdayName(1, False, 2)",
     "一月|12月|星期五|周五|星期一"},
    {"SELECT MonthName(13)", "!"},
    {"SELECT MonthName(0)", "!MonthName：月份必须在1到12之间"},
    {"SELECT WeekdayName(8)", "!WeekdayName：星期必须在1到7之间"},
    {"SELECT Weekday(销货日期, 8) FROM 销货单 WHERE 单号 = 1", "!Weekday：无效的星期参数"},
    {"SELECT DatePart('d', 销货日期, 8) FROM 销货单 WHERE 单号 = 1", "!DatePart：无效的星期参数"},
    {"SELECT DateDiff('h', 销货日期, 销货日期, 9) FROM 销货单 WHERE 单号 = 1",
     "!DateDiff：无效的星期参数"},
    {"SELECT Weekday(销货日期), Weekday(销货日期, 2), Weekday(销货日期, 7) FROM 销货单 "
     "WHERE 单号 = 5",
     "5|4|6"},
    {"SELECT DatePart('w', 销货日期, 2), DatePart('ww', 销货日期), DatePart('ww', #2024-1-7#, 2), "
     "DatePart('ww', #2024-1-7#), DatePart('yyyy', 销货日期), DatePart('h', #2024-1-5 14:30#) "
     "FROM 销货单 WHERE 单号 = 5",
     "4|9|1|2|2024|14"},
    {"SELECT DatePart('ww', #2021-1-1#, 2, 2), DatePart('ww', #2021-1-4#, 2, 2), "
     "DatePart('ww', #2021-1-2#, 1, 3), DatePart('ww', #2021-1-3#, 1, 3), "
     "Format(#2021-1-1#, 'ww', 2, 2)",
     "53|1|52|1|53"},
    {"SELECT DateDiff('d', #2024-1-5#, 销货日期), DateDiff('m', #2024-1-5#, 销货日期), "
     "DateDiff('q', #2023-12-31#, 销货日期), DateDiff('w', #2024-1-5#, 销货日期), "
     "DateDiff('ww', #2024-1-6#, #2024-1-7#), DateDiff('ww', #2024-1-6#, #2024-1-7#, 2) "
     "FROM 销货单 WHERE 单号 = 5",
     "55|1|1|7|1|0"},
    {"SELECT DateDiff('y', 销货日期, #2024-1-1#), DateDiff('h', 销货日期, #2024-2-3 11:00#), "
     "DateDiff('n', 销货日期, #2024-2-3 11:00#), DateDiff('s', 销货日期, #2024-2-3 9:06#) "
     "FROM 销货单 WHERE 单号 = 4",
     "-33|2|115|57"},
    {"SELECT Format(CDate('2024-3-5'), 'yyyy-mm-dd hh:nn'), "
     "Format(CDate('2024/3/5'), 'yyyy-mm-dd hh:nn'), Format(CDate('3/5/2024'), 'yyyy-mm-dd "
     "hh:nn'), "
     "Format(CDate('2024-3-5 10:30'), 'yyyy-mm-dd hh:nn'), "
     "Format(CDate('10:30:00 PM'), 'hh:nn:ss')",
     "2024-03-05 00:00|2024-03-05 00:00|2024-03-05 00:00|2024-03-05 10:30|22:30:00"},
    {"SELECT CDate('2024-2-30')", "!"},
    {"SELECT Format(CDate('12:00 上午'), 'hh:nn'), Format(TimeValue('2:30 下午'), 'hh:nn'), "
     "Hour(TimeValue(Format(#2024-1-5 18:05#, 'Medium Time')))",
     "00:00|14:30|18"},
    // a text read as a date by the date's functions, one that is none named by the function
    {"SELECT Day('3/5/2024'), Month('2024-2-29'), Hour('2024-1-5 14:30')", "5|2|14"},
    // and a number as the date of that day count
    {"SELECT Year(45296), Weekday(45296.5, 2), Format(DateValue(45296.75), 'yyyy-mm-dd'), "
     "Format(TimeValue(45296.75), 'hh:nn'), FormatDateTime(45296.75, 4)",
     "2024|5|2024-01-05|18:00|18:00"},
    {"SELECT CDate(1E10)", "!CDate：“10000000000”不是日期"},
    {"SELECT Year(-1E10)", "!Year：“-10000000000”不是日期"},
    {"SELECT Year('abc')", "!Year：“abc”不是日期"},
    {"SELECT DateValue('abc')", "!DateValue：“abc”不是日期"},
    {"SELECT TimeValue('abc')", "!TimeValue：“abc”不是日期"},
    {"SELECT DateSerial(-2, 1, 1)", "!DateSerial：无效的日期"},
    {"SELECT DateAdd('yyyy', 8000, #2024-1-5#)", "!DateAdd：结果超出日期的范围"},
    // a time or a day count before day zero: the day before it, the time counted forwards
    {"SELECT Format(TimeSerial(-1, 5, 30), 'hh:nn:ss'), Format(CDate(-1.25), 'yyyy-mm-dd hh:nn'), "
     "Weekday(TimeSerial(-1, 30, 5))",
     "00:54:30|1899-12-29 06:00|7"},
    {"SELECT Format(TimeSerial(14, 30, 0), 'hh:nn:ss'), Format(TimeSerial(25, -30, 0), 'd h:nn'), "
     "Format(TimeValue('2:30 PM'), 'hh:nn'), Hour(TimeValue('2024-3-5 10:30'))",
     "14:30:00|31 0:30|14:30|10"},
    {"SELECT Len(Format(Time(), 'hh:nn:ss')), IsDate(Time()), Year(Time())", "8|-1|1899"},

    // aggregates: First and Last in table order, the deviations and variances of 数量 (2 4 1 1 2)
    {"SELECT First(产品名称), Last(产品名称), First(颜色), Last(库存数) FROM 产品",
     "Oak Table 120|Sofa 3P|原木色|3"},
    {"SELECT 客户编号, First(单号), Last(金额) FROM 销货单 GROUP BY 客户编号 ORDER BY 客户编号",
     "K001|1|3980\nK002|2|3198\nK003|4|1899.5"},
    {"SELECT StDev(数量), StDevP(数量), Var(数量), VarP(数量) FROM 销货单",
     "1.2247|1.0954|1.5|1.2"},
    {"SELECT StDev(数量), Var(数量), VarP(数量) FROM 销货单 WHERE 单号 = 1", "||0"},

    {"SELECT CDate('3/5/2024'), DateSerial(2024, 2, 29), DateAdd('n', 30, 销货日期) FROM 销货单 "
     "WHERE 单号 = 2",
     "2024-3-5|2024-2-29|2024-1-5 15:00:00"},
    // division by zero is the statement's error
    {"SELECT 零售价 / 库存数 FROM 产品 WHERE 产品编码 = 2", "!除数为零。"},
    {"SELECT 库存数 \\ 0 FROM 产品 WHERE 产品编码 = 1", "!除数为零。"},
    {"SELECT 12 Mod 库存数 FROM 产品 WHERE 产品编码 = 2", "!除数为零。"},
    // a computed count, a number or a date where a text is taken, on the server's types
    {"SELECT Left(产品名称, InStr(产品名称, ' ') - 1), Mid(产品代号, Len(产品代号) \\ 2), "
     "Left(产品名称, 库存数 / 4) FROM 产品 WHERE 产品编码 = 1",
     "Oak|A01|Oak"},
    {"SELECT Len(销货日期), Left(销货日期, 4), InStr(1, 金额, '.') FROM 销货单 WHERE 单号 = 4",
     "16|2024|5"},
    {"SELECT CStr(980 * 1.13), Len(980 * 1.13), Format(980 * 1.13), Str(980 * 1.13)",
     "1107.4|6|1107.4| 1107.4"},
    // text the functions give compares without regard to case
    {"SELECT 产品名称 FROM 产品 WHERE 产品名称 = Trim(' OAK TABLE 120 ')", "Oak Table 120"},
    {"SELECT 产品代号 FROM 产品 WHERE Left(产品名称, 3) = 'OAK' ORDER BY 产品编码", "A01\nA02"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 IN (SELECT UCase(产品名称) FROM 产品 WHERE 产品编码 "
     "= 4)",
     "B12"},
    {"SELECT 客户名称 FROM 销货单 INNER JOIN 客户 ON UCase(销货单.客户编号) = LCase(客户.客户编号) "
     "WHERE 单号 = 4",
     "Wang Ltd"},
    {"SELECT 产品代号 FROM 产品 WHERE IIf(库存数 > 0, 产品名称, 'x') = 'oak table 120' OR "
     "Nz(颜色, 'none') = 'NONE' ORDER BY 产品编码",
     "A01\nB12"},
    // IIf's condition may be a number; IsNull's answer is one
    {"SELECT IIf(库存数, 'y', 'n'), IIf(IsNull(颜色), '无色', 颜色) FROM 产品 WHERE 产品编码 IN "
     "(2, 4) "
     "ORDER BY 产品编码",
     "n|原木色\ny|无色"},
    // choices
    {"SELECT Switch(库存数 > 5, '多', 库存数 > 0, '少', 产品编码 > 0, '无') FROM 产品 "
     "ORDER BY 产品编码",
     "多\n无\n无\n少\n少"},
    // Format: day counts before day zero, the week's arguments and their bounds
    {"SELECT Format(-1.25, 'yyyy-mm-dd hh:nn'), Format(#1899-12-29 06:00#, '0.00'), "
     "Format(#2021-1-3#, 'w ww', 0, 3), Format(5, '0', 2, 2)",
     "1899-12-29 06:00|-1.25|7 52|5"},
    {"SELECT Format(5, '0', 9)", "!无效的星期参数"},
    // "<" and ">" change a text's letters, a number's text stays as it is
    {"SELECT Format(3, '<'), Format('Ab', '<'), Format(2.5, '>'), Format('12', '>')",
     "3|ab|2.5|12"},

    // a text compared with a number: refused, but for a number written beside it (its text)
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 > 库存数", "!标准表达式中数据类型不匹配"},
    {"SELECT COUNT(*) FROM 产品 WHERE '12:30' < 3", "5"},
    // Null in arithmetic is Null, whatever the divisor
    {"SELECT Null * Null, -Null, Null / 0, Null \\ 0, Null + 1", "||||"},
    // a text an arithmetic operator takes is read as a number
    {"SELECT 5 * '2', '10' / 4, 1 + '2', '7' - 2", "10|2.5|3|5"},
    {"SELECT 5 * 'abc'", "!CDbl：“abc”不是数字"},
    // a truth value an operator or a function takes is -1 or 0
    {"SELECT 备注 & 已付, 已付 + 1, Abs(已付) FROM 付款单 WHERE 付款号 = 1", "12-1|0|1"},
    // Nz of a value and Null: the other value, of its own type; Nz of a date stays a date
    {"SELECT Nz(Null, 3) + 1, Nz(10, Null) / 4, 'd' & Nz(#2024-1-5 12:30#)",
     "4|2.5|d2024-1-5 12:30:00"},
    // a truth value in parentheses an operator takes is -1 too
    {"SELECT (已付) & 'x', Asc((已付) & 2.5) FROM 付款单 WHERE 付款号 = 1", "-1x|45"},
    // IIf, Switch and Choose compute the value they take alone, on the server too
    {"SELECT IIf(库存数 = 0, 1, 10 \\ 库存数), IIf(库存数 > 0, 1 \\ 0, 2) FROM 产品 WHERE 产品编码 "
     "= 2",
     "1|2"},
    // Switch and Choose compute the value they take alone
    {"SELECT Switch(库存数 = 0, 1, 库存数 <> 0, 10 \\ 库存数), Choose(1, 2, 1 \\ 库存数) "
     "FROM 产品 WHERE 产品编码 = 2",
     "1|2"},
    // a date with a text: a number's text moves it, another text is the statement's error
    {"SELECT #2024-1-20 12:00# + '2', '1' + #2024-1-20#, #2024-1-20# - '1'",
     "2024-1-22 12:00:00|2024-1-21|2024-1-19"},
    {"SELECT #2024-1-20# + 'a'", "!类型不符：“2024-01-20 00:00:00”+“a”"},
    {"SELECT 'a' + #2024-1-20#", "!类型不符：“a”+“2024-01-20 00:00:00”"},
    {"SELECT 1 - #2024-3-5#", "!类型不符：“1”-“2024-03-05 00:00:00”"},
    {"SELECT 100000 \\ #2024-1-20#, 100000 Mod #2024-1-20#", "2|9378"},
    // a comparison with Null, and Null divided, are Null on both engines, the rest not computed
    {"SELECT COUNT(*) FROM 产品 WHERE TimeValue('原木色') <> Null - 产品编码", "0"},
    {"SELECT ((Null \\ 产品编码) - MonthName(产品编码)) & '|' FROM 产品 WHERE 产品编码 = 1", "|"},
    // Asc(...) before an operator is the function, not the word of an order
    {"SELECT 付款号 FROM 付款单 ORDER BY Asc(备注) - 48, 付款号", "3\n5\n1\n2\n4"},
    // an operator's LIKE pattern is a text written in the statement, on both engines
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 LIKE 颜色 & '*'",
     "!LIKE 的模式只能是写在语句中的文字"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 LIKE (颜色 & '*')",
     "!LIKE 的模式只能是写在语句中的文字"},
    {"SELECT 产品代号 FROM 产品 WHERE 产品名称 LIKE ('oak%') AND NOT 产品名称 LIKE ('%e%')", "A02"},

    // a date compared with a text reads the text as a date
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 > '2024-2-1'", "4\n5"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 = '2024-1-20' OR '2024/2/29' = 销货日期", "3\n5"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 BETWEEN '2024-1-20' AND '2024-2-3'", "3"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 NOT IN ('2024-1-5', '2024-1-20', '2024-2-29')",
     "2\n4"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 <> '2024-1-5' AND 销货日期 <= '1/20/2024'", "2\n3"},
    // a text made by the statement, row by row
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 >= '2024-2-' & 数量", "4\n5"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 = 'abc'", "!"},
    // a date plus or minus days is a date
    {"SELECT 销货日期 + 1, 销货日期 - 7, 销货日期 + 0.5, 2 + 销货日期 FROM 销货单 WHERE 单号 = 3",
     "2024-1-21|2024-1-13|2024-1-20 12:00:00|2024-1-22"},
    {"SELECT CDate('2024-1-5') + 30, DateSerial(2024, 1, 31) + 1, "
     "#2024-1-5# + TimeSerial(9, 30, 0)",
     "2024-2-4|2024-2-1|2024-1-5 9:30:00"},
    {"SELECT Max(销货日期 + 30), Min(销货日期) - 0.25 FROM 销货单", "2024-3-30|2024-1-4 18:00:00"},
    {"SELECT 销货日期 - #2024-1-1#, (SELECT Max(销货日期) FROM 销货单) + 1 FROM 销货单 "
     "WHERE 单号 = 2",
     "4.6042|2024-3-1"},
    {"SELECT IIf(数量 > 1, 销货日期, #2024-3-1#), Choose(2, #2024-1-1#, 销货日期 + 1) FROM 销货单 "
     "WHERE 单号 IN (1, 4) ORDER BY 单号",
     "2024-1-5|2024-1-6\n2024-3-1|2024-2-4 9:05:03"},
    // a time of day alone
    {"SELECT TimeValue(销货日期), TimeSerial(14, 30, 0), TimeValue('9:00') FROM 销货单 "
     "WHERE 单号 = 4",
     "9:05:03|14:30:00|9:00:00"},
    // a date used as a text is the old engine's text of it
    {"SELECT '日期：' & 销货日期, 销货日期 + 1 & '' FROM 销货单 WHERE 单号 = 4",
     "日期：2024-2-3 9:05:03|2024-2-4 9:05:03"},
    {"SELECT CStr(#2024-2-29#), Left(#2024-2-29#, 6), Len(#2024-2-29#), Mid(销货日期 + 1, 6) "
     "FROM 销货单 WHERE 单号 = 1",
     "2024-2-29|2024-2|9|1-6"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 LIKE '2024-2-%'", "4\n5"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 LIKE '2024-02%' OR 销货日期 + 1 LIKE '2024-1-6%'",
     "1\n2"},
    // Int and Fix of a date are the date without its time
    {"SELECT Int(销货日期), Fix(销货日期) FROM 销货单 WHERE 单号 = 4", "2024-2-3|2024-2-3"},
    {"SELECT 单号 FROM 销货单 WHERE Int(销货日期) = #2024-1-5#", "1\n2"},
    {"SELECT Int(Now()) = Date(), Fix(Now()) = Date()", "-1|-1"},
    // a UNION's column: dates stay dates, a text and a number make a text
    {"SELECT 销货日期 FROM 销货单 WHERE 单号 = 4 UNION SELECT #2024-3-1 8:00# ORDER BY 1",
     "2024-2-3 9:05:03\n2024-3-1 8:00:00"},
    {"SELECT 库存数 FROM 产品 WHERE 产品编码 IN (1, 4) UNION ALL SELECT 产品代号 FROM 产品 "
     "WHERE 产品编码 = 1 ORDER BY 1",
     "12\n5\nA01"},

    // a comparison used as a value is -1 or 0, in parentheses or not
    {"SELECT 产品代号, (库存数 > 10) AS 多, (颜色 Is Null) AS 无色, ((零售价 < 1000)) FROM 产品 "
     "ORDER BY 产品编码",
     "A01|-1|0|0\nA02|0|0|-1\nB11||0|0\nB12|0|-1|-1\nC07|0|0|0"},
    {"SELECT Sum((库存数 > 0)), Sum(库存数 > 0), Sum((颜色 Like '%色')) FROM 产品", "-3|-3|-4"},
    {"SELECT (库存数 > 4), Count(*) FROM 产品 GROUP BY (库存数 > 4) ORDER BY (库存数 > 4)",
     "|1\n-1|2\n0|2"},
    {"SELECT 产品代号 FROM 产品 ORDER BY 库存数 > 4, 产品编码", "B11\nA01\nB12\nA02\nC07"},

    // Nz without a second value: a Null number is "" in a query
    {"SELECT Nz(库存数), Nz(零售价 * 2) FROM 产品 WHERE 产品编码 IN (2, 3) ORDER BY 产品编码",
     "0|798\n|7960"},
    // and a value that is not Null keeps its type: a number, a date
    {"SELECT Nz(0) + 1, -Nz(1.13) * 2, Nz(Null) & 'x', Year(Nz(#2024-1-31 18:05:09#))",
     "1|-2.26|x|2024"},

    // a text given where a number is taken: thousands separators, a time as its day count
    {"SELECT CDbl('1,234.5'), FormatNumber('1,234', 1), Int('1,234.5'), Round(Atn('1,234'), 2), "
     "Hex('1,234'), CInt('12:30'), Abs('-1,234'), Cos('0'), Sgn('-1,234')",
     "1234.5|1,234.0|1234|1.57|4D2|1|1234|1|-1"},
    {"SELECT Atn(颜色) FROM 产品 WHERE 产品编码 = 1", "!Atn：“原木色”不是数字"},
    // the amounts' decimals and choices are whole numbers, halves to the even one; -1 decimals
    // are two
    {"SELECT FormatCurrency(1200.5, 1.5), FormatNumber(2, 2.5), FormatPercent(0.5, -1), "
     "FormatCurrency(-181, 0.5, -1, True)",
     "¥1,200.50|2.00|50.00%|(¥181)"},
    // InStr and InStrRev of numbers and dates as their texts; compare 0 tells case apart
    {"SELECT InStr('Oak 120', 120), InStr(2, 3980, 9), InStr(1, 'aXa', 'x', 0), "
     "InStr(1, 'aXa', 'x', 1), InStrRev('1,899.5', 9), InStrRev(#2024-1-5#, '-', 6), "
     "InStr('abc', Null) & 'x'",
     "5|2|0|2|5|5|x"},
    // their start and compare are whole numbers, halves to the even one
    {"SELECT InStr(2.5, 'abcabc', 'a'), InStr(1.5, 'oak chair', 'a'), InStrRev('abcabc', 'a', "
     "3.5), "
     "InStr(1.5, 'abc', ''), InStr(1, 'aXa', 'x', 0.5)",
     "4|2|4|2|0"},
    {"SELECT InStr(0.5, 'abc', 'a')", "!InStr：起始位置必须大于0"},
    // 0 to a negative power has no value
    {"SELECT 库存数 ^ -1 FROM 产品 WHERE 产品编码 = 2", "!数值超出范围"},
    // every argument is worked out, a Null one's neighbour too; a Null value is Null before its
    // week is looked at
    {"SELECT StrComp(Format(零售价, '0.00', 9), Null) FROM 产品 WHERE 产品编码 = 1",
     "!Format：无效的星期参数"},
    {"SELECT Format(库存数, '0', 9) & 'x' FROM 产品 WHERE 产品编码 = 3", "x"},
    {"SELECT DateAdd('x', 1, TimeValue(产品名称)) FROM 产品 WHERE 产品编码 = 1",
     "!TimeValue：“Oak Table 120”不是日期"},
    // IIf of a number and a date; IsNumeric of a Yes/No
    {"SELECT IsDate(IIf(产品编码 = 1, 库存数, #2024-3-5#)) FROM 产品 WHERE 产品编码 IN (1, 2) "
     "ORDER BY 产品编码",
     "0\n-1"},
    {"SELECT IsNumeric(已付) FROM 付款单 WHERE 付款号 = 2", "-1"},
    // a pattern for texts: "@" a character or a blank, "&" a character or nothing, filled from
    // the right, from the left after "!"
    {"SELECT Format('001', '!@@@@@@') & 'x', Format('abc', '@@@@@'), Format(12, '(@@@)'), "
     "Format('abcdef', '@@@'), Format('Oak', '>&&&&'), Format('ab', '!@-@-@') & 'x', "
     "Format(销货日期, '@@@@@@@@@@') FROM 销货单 WHERE 单号 = 1",
     "001   x|  abc|( 12)|abcdef|OAK|a-b- x|  2024-1-5"},
    {"SELECT IsDate(0 \\ 库存数) FROM 产品 WHERE 产品编码 = 2", "!除数为零"},
};

INSTANTIATE_TEST_SUITE_P(Jet, JetDialectTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetDialectTest::name);

// The local engine's quotient of "/" (the translation writes with it each division whose divisor
// may be 0): for any other divisor it is the engine's own "x * 1.0 / y", texts read as the engine
// reads them (one it reads as 0 making Null); 0 fails as on the server, unless the dividend is
// Null (the empty text of Nz of a Null included), whatever the divisor.
TEST_F(DbTest, TheLocalQuotientIsTheEnginesOwnButForZeroAndNull)
{
    db::Backend& engine = conn().backend();
    const QString values = u"(5), (-3), (2.5), (9007199254740993), (1e300), ('12'), (' 12'), "
                           u"('12abc'), ('abc'), (' -0.5 '), ('1e3'), (x'3132'), (NULL)"_s;
    engine.execute(u"CREATE TABLE 商 AS SELECT a.column1 AS x, b.column1 AS y FROM (VALUES "_s +
                   values + u") a, (VALUES "_s + values + u", ('')) b"_s);
    engine.execute(u"CREATE TABLE 不同 AS SELECT x, y FROM 商 "
                   u"WHERE mv_quotient(x, y) IS NOT (x * 1.0 / y)"_s);
    EXPECT_EQ(scalar(u"SELECT Count(*) FROM 商"_s).toInt(), 13 * 14);
    EXPECT_EQ(queryRows(conn(), u"SELECT x, y FROM 不同"_s), QString());

    for (const QString& zero : {u"0"_s, u"0.0"_s, u"-0.0"_s, u"'0'"_s, u"' 0 '"_s})
        EXPECT_TRUE(errorOf([&] {
                        engine.execute(u"CREATE TABLE 零 AS SELECT mv_quotient(5, "_s + zero +
                                       u") AS q"_s);
                    }).contains(u"除数为零"_s))
            << zero.toStdString();
    engine.execute(u"CREATE TABLE 空 AS SELECT mv_quotient(NULL, 0) AS a, mv_quotient('', 0) AS b, "
                   u"mv_quotient('', 4) AS c, mv_quotient(5, NULL) AS d"_s);
    EXPECT_EQ(queryRows(conn(), u"SELECT a, b, c, d FROM 空"_s), u"NULL|NULL|NULL|NULL"_s);
}

} // namespace
