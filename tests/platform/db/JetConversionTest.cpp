#include "JetShop.h"

// Values the old engine converted by the type a function or an operator takes: a date taken as
// a number is its day number, a date taken as a text the text the grid shows of it, texts compare
// without regard to case wherever they stand; and the answers both engines must give alike where
// they once differed (a Null divided by 0, comparisons with every or any row of a subquery).

namespace {

class JetConversionTest : public DbCaseTest<JetCase>
{
};

TEST_P(JetConversionTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    expectAnswer(*reader, testCase());
}

// 2024-01-01 is day 45292; the sales: 1 on 2024-01-05 (45296), 2 at 14:30 of that day, 3 on
// 2024-01-20 (45311), 4 at 09:05:03 on 2024-02-03 (45325), 5 on 2024-02-29 (45351).
const JetCase kCases[] = {
    // a date where a number is taken: its day number, the time of day its fraction
    {"SELECT 销货日期 * 1, 销货日期 / 1, 销货日期 ^ 1 FROM 销货单 WHERE 单号 IN (1, 2) "
     "ORDER BY 单号",
     "45296|45296|45296\n45296.6042|45296.6042|45296.6042"},
    {"SELECT 单号 FROM 销货单 WHERE 销货日期 * 1 > 45320 ORDER BY 单号", "4\n5"},
    {"SELECT CDbl(销货日期), CLng(#2024-1-1#), CLng(销货日期), Abs(销货日期), "
     "销货日期 \\ 7, 销货日期 Mod 7 FROM 销货单 WHERE 单号 = 4",
     "45325.3785|45292|45325|45325.3785|6475|0"},
    {"SELECT Round(销货日期, 2), CInt(#1899-12-31 18:00#), #1899-12-30# * 1, "
     "Round((销货日期 * 1 - 45325) * 86400) FROM 销货单 WHERE 单号 = 4",
     "45325.38|2|0|32703"},
    // (Int and Fix of a date stay dates; a date's own functions take it as a date)
    {"SELECT Int(销货日期), Year(销货日期) FROM 销货单 WHERE 单号 = 2", "2024-1-5|2024"},

    // a date where a text is taken: the text the grid shows of it, whichever function takes it
    {"SELECT Replace(销货日期, '-', '/'), StrComp(销货日期, '2024-1-5'), Asc(销货日期) "
     "FROM 销货单 WHERE 单号 IN (1, 2) ORDER BY 单号",
     "2024/1/5|0|50\n2024/1/5 14:30:00|1|50"},
    {"SELECT IIf(库存数 > 10, 库存数, #2024-1-5#) FROM 产品 ORDER BY 产品编码",
     "12\n2024-1-5\n2024-1-5\n2024-1-5\n2024-1-5"},
    {"SELECT IIf(库存数 > 10, 库存数, #2024-1-5#) AS 值, Count(*) FROM 产品 "
     "GROUP BY IIf(库存数 > 10, 库存数, #2024-1-5#) ORDER BY 1",
     "12|1\n2024-1-5|4"},

    // texts compare without regard to case, written ones too
    {"SELECT ('oak table 120' = 'Oak Table 120'), IIf('a' = 'A', '同', '异'), ('a' < 'B'), "
     "('OAK' <> 'oak'), ('b' Between 'A' And 'C'), ('X' In ('x', 'y'))",
     "-1|同|-1|0|-1|-1"},
    {"SELECT 产品代号 FROM 产品 WHERE 'OAK TABLE 120' = 产品名称 OR 'pine shelf' = 'PINE SHELF' "
     "AND 产品编码 = 4 ORDER BY 产品编码",
     "A01\nB12"},

    // a value compared with every row or any row of a subquery; a Null row leaves the answer
    // open, no row at all makes it true for every row and false for any row
    {"SELECT 产品代号 FROM 产品 WHERE 零售价 > ALL (SELECT 金额 FROM 付款单 WHERE 金额 Is Not "
     "Null) ORDER BY 产品编码",
     "B11"},
    {"SELECT 产品代号 FROM 产品 WHERE 零售价 > ALL (SELECT 金额 FROM 付款单) ORDER BY 产品编码",
     ""},
    {"SELECT 产品代号, (零售价 < ANY (SELECT 金额 FROM 付款单)), "
     "(零售价 >= SOME (SELECT 金额 FROM 付款单 WHERE 件数 > 1)), "
     "(零售价 > ALL (SELECT 金额 FROM 付款单 WHERE 件数 > 99)), "
     "(零售价 = ANY (SELECT 金额 FROM 付款单 WHERE 件数 > 99)) FROM 产品 ORDER BY 产品编码",
     "A01|-1|-1|-1|0\nA02|-1|-1|-1|0\nB11||-1|-1|0\nB12|-1|-1|-1|0\nC07|-1|-1|-1|0"},
    {"SELECT 客户名称 FROM 客户 WHERE 客户编号 = ANY (SELECT LCase(客户编号) FROM 销货单 WHERE "
     "金额 > 3500) AND 客户编号 <> ALL (SELECT 客户编号 FROM 销货单 WHERE 数量 = 4) "
     "ORDER BY 客户编号",
     "张三家具"},

    // Null divided is Null, even by 0
    {"SELECT 付款号, 金额 / 件数, (金额 / 件数 - 0.5) & 付款日期 FROM 付款单 WHERE 付款号 >= 2 "
     "ORDER BY 付款号",
     "2||2024-1-31 18:05:09\n3|0.01|-0.49\n4|-45.25|-45.752024-2-29\n5||2023-12-31 23:59:59"},
    {"SELECT Nz(金额) / 件数 FROM 付款单 WHERE 付款号 = 5", ""},
    {"SELECT 库存数 / 库存数 FROM 产品 WHERE 产品编码 = 2", "!除数为零"},

    // a choice of a text and a number is a text, compared as one on both engines
    {"SELECT (Nz(颜色, 0) < 1), (Nz(库存数, '无') < 5), Nz(库存数, '无') FROM 产品 "
     "ORDER BY 产品编码",
     "0|-1|12\n0|-1|0\n0|0|无\n-1|0|5\n0|-1|3"},

    // a number where a text is taken
    {"SELECT (Nz(100) LIKE 'a%'), (Nz(100) LIKE '1%'), (零售价 LIKE '3%') FROM 产品 "
     "WHERE 产品编码 = 3",
     "0|-1|-1"},
};

INSTANTIATE_TEST_SUITE_P(Jet, JetConversionTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kCases)),
                         JetConversionTest::name);

} // namespace
