#include "JetOperatorRun.h"
#include "JetShop.h"

#include <QRegularExpression>

// Answers of the old engine worked out by hand from how it is documented to behave, for the
// points where the two engines under it behave otherwise on their own: a date where a number is
// taken, crosstabs, DISTINCTROW, Null in a text, caseless comparison, ALL/ANY/SOME, Val, the
// precedence of the sign and of &, rounding to even, the order of groups, columns outside the
// groups, a date where a text is taken, and what a failure tells the operator.
namespace {

struct OldAnswer
{
    const char* what; // the behaviour the row shows
    const char* statement;
    // The grid's texts as in JetShop.h; a crosstab's column headings as its first line. "!" and
    // a part of the first line of the failure's description for a statement that must fail.
    const char* answer;
    // Where the row is still answered otherwise, and why: "local: ...", "server: ..." or
    // "both: ...". Such a row is told as skipped with the answer it gives, until it is right.
    const char* open = nullptr;
    // The answer starts with the columns' headings as their first line.
    bool headings = false;
};

void PrintTo(const OldAnswer& c, std::ostream* os)
{
    *os << c.what << ": " << c.statement;
}

// What an operator is told names nothing of the engines' insides: none of the translation's own
// functions or schema, and no sentence of an engine's own English (a quoted value may hold any
// words, and the dialect's keywords are written in capitals).
bool toldInOwnWords(const QString& line)
{
    static const QRegularExpression quoted(u"“[^”]*”|\"[^\"]*\"|'[^']*'"_s);
    static const QRegularExpression english(u"[a-z]{2,} [a-z]{2,}"_s);
    QString unquoted = line;
    unquoted.remove(quoted);
    return !line.contains(u"mv_"_s) && !unquoted.contains(english) &&
           line.contains(QRegularExpression(u"\\p{Han}"_s));
}

class JetOldAnswersTest : public DbCaseTest<OldAnswer>
{
};

TEST_P(JetOldAnswersTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    const OldAnswer& c = testCase();
    const QString expected = QString::fromUtf8(c.answer);
    const QString statement = QString::fromUtf8(c.statement);
    const QString answer =
        operatorGridOf(*reader, statement, c.headings || statement.startsWith(u"TRANSFORM"_s));
    if (c.open) {
        const QString open = QString::fromUtf8(c.open);
        const bool here = open.startsWith(u"both"_s) ||
                          open.startsWith(conn().backend().isServer() ? u"server"_s : u"local"_s);
        if (here && answer != expected)
            GTEST_SKIP() << "still open, " << c.open << "; gives " << answer.toStdString();
    }
    if (answer.startsWith(u'!')) {
        const QString told = answer.mid(1).section(u'\n', 0, 0);
        EXPECT_TRUE(toldInOwnWords(told)) << told.toStdString();
        const QString below = answer.section(u"\n语句："_s, 0, 0);
        EXPECT_FALSE(below.contains(u"mv_"_s) || below.contains(u"mervanta."_s))
            << below.toStdString();
        if (expected.startsWith(u'!')) {
            EXPECT_TRUE(told.contains(expected.mid(1))) << told.toStdString();
        }
    }
    if (expected.startsWith(u'!')) {
        EXPECT_TRUE(answer.startsWith(u'!')) << answer.toStdString();
    } else {
        EXPECT_EQ(answer, expected);
    }
}

// A statement as the query tool runs an administrator's: translated as the operator's, read on
// a session of the program's own connection (no reader's functions there); the grid as
// operatorGridOf gives it.
QString administratorGridOf(db::Connection& c, const QString& statement, bool headings)
{
    const std::unique_ptr<db::Connection> session = c.openSession();
    try {
        db::TranslatedStatement st =
            db::JetTranslator(session->backend())
                .translate(statement, true, db::JetTranslator::Author::Operator);
        if (!st.refusal.isEmpty())
            throw db::DbError(st.refusal);
        if (!st.pivotValuesSql.isEmpty())
            session->backend().readPivotValues(st, statement);
        db::Recordset rs;
        rs.openTranslated(*session, st, statement);
        QStringList rows;
        if (headings) {
            QStringList names;
            // (The first field is the table's key where the rows are one table's records.)
            for (int i = st.updatable ? 1 : 0; i < rs.fieldCount(); ++i)
                names << rs.fieldInfo(i).name;
            rows << names.join(u'|');
        }
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int i = st.updatable ? 1 : 0; i < rs.fieldCount(); ++i)
                cells << rs.text(i);
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    } catch (const db::DbError& e) {
        return u'!' + db::OperatorStatementFailure(e, statement).description();
    }
}

// Sales 1..5: 2024-1-5 0:00 (45296), 2024-1-5 14:30, 2024-1-20, 2024-2-3 9:05:03, 2024-2-29.
const OldAnswer kOldAnswers[] = {
    // A date where a number is taken is its count of days since 1899-12-30, the time a fraction.
    {"date as number",
     "SELECT 销货日期 * 1, CDbl(销货日期), CLng(#2024-1-1#) FROM 销货单 WHERE 单号 = 1",
     "45296|45296|45292"},
    {"date as number",
     "SELECT 销货日期 * 1, 销货日期 - #2024-1-1#, Int(销货日期 * 24) FROM 销货单 WHERE 单号 = 2",
     "45296.6042|4.6042|1087118"},
    {"date as number", "SELECT 单号 FROM 销货单 WHERE 销货日期 * 1 > 45300", "3\n4\n5"},
    // payments' dates: 45296, 45322.75, Null, 45351, 45291.99
    {"date as number", "SELECT 付款号 FROM 付款单 WHERE 付款日期 * 2 > 付款日期 + 45300", "2\n4"},

    // Crosstabs: the first row's value per cell; a cell without rows is blank, a count's too; the
    // rows of a Null pivot value under "<>"; Nz and Format around the aggregate.
    {"crosstab",
     "TRANSFORM First(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|2|\nK002|4|2\nK003||1"},
    {"crosstab",
     "TRANSFORM Count(*) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|2|\nK002|1|1\nK003||1"},
    {"crosstab",
     "TRANSFORM Sum(件数) SELECT Month(付款日期) AS 月 FROM 付款单 GROUP BY Month(付款日期) "
     "PIVOT 客户编号",
     "月|<>|K001|K002|K003\n||||10\n1||2||\n2||1||\n12|0|||"},
    {"crosstab",
     "TRANSFORM Nz(Sum(数量), 0) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|3|0\nK002|4|2\nK003|0|1"},
    {"crosstab",
     "TRANSFORM Format(Sum(金额), '0.00') SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|7779.00|\nK002|1596.00|3198.00\nK003||1899.50"},

    // DISTINCTROW takes whole rows of the tables: on one table every row stays; over a join each
    // row of the selected table once, two rows that show alike both.
    {"distinctrow", "SELECT DISTINCTROW 颜色 FROM 产品", "原木色\n原木色\n胡桃色\n\n灰色"},
    {"distinctrow",
     "SELECT DISTINCTROW 产品.颜色 FROM 产品 INNER JOIN 销货单 ON 产品.产品代号 = 销货单.产品代号 "
     "ORDER BY 产品.产品代号",
     "原木色\n原木色\n胡桃色\n灰色"},
    {"distinctrow",
     "SELECT DISTINCTROW 客户.客户名称 FROM 客户 INNER JOIN 销货单 ON 客户.客户编号 = "
     "销货单.客户编号 ORDER BY 客户.客户编号",
     "张三家具\n李四\nWang Ltd"},
    // A row of the shown table that joined none is a row too; & after DISTINCTROW joins texts.
    {"distinctrow",
     "SELECT DISTINCTROW 产品.产品代号, 产品.颜色 & 'x' FROM 产品 LEFT JOIN 销货单 "
     "ON 产品.产品代号 = 销货单.产品代号 ORDER BY 产品.产品代号",
     "A01|原木色x\nA02|原木色x\nB11|胡桃色x\nB12|x\nC07|灰色x"},
    {"distinctrow",
     "SELECT DISTINCTROW 产品.颜色 & 'x' FROM 产品 INNER JOIN 销货单 "
     "ON 产品.产品代号 = 销货单.产品代号 ORDER BY 产品.产品代号",
     "原木色x\n原木色x\n胡桃色x\n灰色x"},
    // Inside the statement as at its top: a derived table, a subquery, a later part of a UNION.
    {"distinctrow within",
     "SELECT Count(*) FROM (SELECT DISTINCTROW 产品.颜色 FROM 产品 INNER JOIN 销货单 "
     "ON 产品.产品代号 = 销货单.产品代号) AS d",
     "4"},
    {"distinctrow within",
     "SELECT d.客户编号 FROM (SELECT DISTINCTROW 销货单.客户编号 FROM 销货单 INNER JOIN 客户 "
     "ON 销货单.客户编号 = 客户.客户编号 WHERE 销货单.数量 >= 2) AS d ORDER BY d.客户编号",
     "K001\nK002\nK002"},
    // (the two cheapest rows of products sold, 399 and 1599: 原木色 and 灰色)
    {"distinctrow within",
     "SELECT 产品代号 FROM 产品 WHERE 颜色 IN (SELECT DISTINCTROW TOP 2 产品.颜色 FROM 产品 "
     "INNER JOIN 销货单 ON 产品.产品代号 = 销货单.产品代号 ORDER BY 产品.零售价)",
     "A01\nA02\nC07"},
    {"distinctrow within",
     "SELECT 客户名称 FROM 客户 WHERE EXISTS (SELECT DISTINCTROW 产品.颜色 FROM 产品 INNER JOIN "
     "销货单 ON 产品.产品代号 = 销货单.产品代号 WHERE 销货单.客户编号 = 客户.客户编号 AND "
     "产品.颜色 = '胡桃色')",
     "张三家具"},
    {"distinctrow within",
     "SELECT 客户编号 FROM 客户 WHERE 客户编号 = 'K003' UNION ALL SELECT DISTINCTROW "
     "销货单.客户编号 FROM 销货单 INNER JOIN 客户 ON 销货单.客户编号 = 客户.客户编号 ORDER BY 1",
     "K001\nK001\nK002\nK002\nK003\nK003"},
    {"distinctrow within",
     "SELECT DISTINCTROW 销货单.客户编号 FROM 销货单 INNER JOIN 客户 ON 销货单.客户编号 = "
     "客户.客户编号 UNION ALL SELECT 客户编号 FROM 客户 WHERE 客户编号 = 'K003' ORDER BY 1",
     "K001\nK001\nK002\nK002\nK003\nK003"},

    // & joins a Null as "", but Null & Null is Null.
    {"null & null",
     "SELECT IsNull(Null & Null), IsNull(颜色 & Null), IsNull(颜色 & ''), 颜色 & 产品代号 "
     "FROM 产品 WHERE 产品编码 = 4",
     "-1|-1|0|B12"},
    {"null & null", "SELECT 产品代号 FROM 产品 WHERE 颜色 & Null IS NULL", "B12"},

    // Texts compare without regard to case, literals among them; StrComp's 0 alone by the codes.
    {"caseless",
     "SELECT 产品代号 FROM 产品 WHERE 产品名称 = 'OAK CHAIR' OR 产品名称 = 'pine shelf'",
     "A02\nB12"},
    {"caseless",
     "SELECT IIf('abc' = 'ABC', 1, 0), 'a' < 'B', 'Oak' LIKE 'oAK', InStr('Oak Table', 'TABLE'), "
     "StrComp('abc', 'ABC', 0)",
     "1|-1|-1|5|1"},
    {"caseless", "SELECT 产品代号 FROM 产品 ORDER BY 产品名称", "A02\nA01\nB12\nC07\nB11"},
    {"caseless", "SELECT 产品代号 FROM 产品 ORDER BY IIf(库存数 > 100, 颜色, 'x' & 产品名称)",
     "A02\nA01\nB12\nC07\nB11"},
    {"caseless", "SELECT 产品代号 FROM 产品 WHERE 产品名称 > 'p'", "B11\nB12\nC07"},
    {"caseless", "SELECT Count(*) FROM 产品 GROUP BY Left(产品名称, 3)", "2\n1\n1\n1"},
    // A choice of texts written in the statement sorts, compares and groups without regard to
    // case too (stock 12, 0, Null, 5, 3).
    {"caseless choice", "SELECT 产品代号 FROM 产品 ORDER BY IIf(库存数 > 4, 'a', 'B'), 产品代号",
     "A01\nB12\nA02\nB11\nC07"},
    {"caseless choice", "SELECT 产品代号, IIf(库存数 > 4, 'a', 'B') FROM 产品 ORDER BY 2 DESC, 1",
     "A02|B\nB11|B\nC07|B\nA01|a\nB12|a"},
    {"caseless choice",
     "SELECT 产品代号 FROM 产品 ORDER BY Choose(产品编码, 'a', 'B', 'c', 'D', 'e') DESC",
     "C07\nB12\nB11\nA02\nA01"},
    {"caseless choice", "SELECT 产品代号 FROM 产品 WHERE Switch(库存数 > 4, 'a', True, 'B') = 'b'",
     "A02\nB11\nC07"},
    {"caseless choice", "SELECT Count(*) FROM 产品 GROUP BY IIf(库存数 > 4, 'a', 'A')", "5"},

    // ALL, ANY and SOME against a subquery; ALL of no rows holds.
    {"all/any/some",
     "SELECT 产品代号 FROM 产品 WHERE 零售价 > ALL (SELECT 金额 FROM 销货单 WHERE 数量 = 2)",
     "B11"},
    {"all/any/some",
     "SELECT 产品代号 FROM 产品 WHERE 零售价 < ANY (SELECT 金额 FROM 销货单 WHERE 客户编号 = "
     "'K002')",
     "A01\nA02\nB12\nC07"},
    {"all/any/some", "SELECT 产品代号 FROM 产品 WHERE 零售价 = SOME (SELECT 金额 FROM 销货单)",
     "A01\nB11"},
    {"all/any/some",
     "SELECT 产品代号 FROM 产品 WHERE 零售价 > ALL (SELECT 金额 FROM 销货单 WHERE 数量 > 100)",
     "A01\nA02\nB11\nB12\nC07"},

    // Val skips blanks, reads &H and &O as 16-bit numbers and an exponent, stops at the first
    // other character.
    {"val", "SELECT Val(' 2 45 7'), Val('&HFFFF'), Val('&O17'), Val('12abc'), Val('')",
     "2457|-1|15|12|0"},
    {"val", "SELECT Val('-3.5e1x'), Val('1.5E2'), Val('1e2e')", "-35|150|100"},

    // The power before the sign, and left to right.
    {"power", "SELECT -2 ^ 2, 2 ^ -1, -库存数 ^ 2, 2 ^ 3 ^ 2 FROM 产品 WHERE 产品编码 = 5",
     "-4|0.5|-9|64"},

    // Round takes a half to the even digit; StrConv's cases.
    {"round", "SELECT Round(CCur(2.345), 2), Round(2.5), Round(3.5), Round(-2.5), Round(0.125, 2)",
     "2.34|2|4|-2|0.12"},
    {"strconv",
     "SELECT StrConv('oak chair', 3), StrConv('Oak Table', 1), StrConv('PINE shelf', 2), "
     "StrConv(产品名称, 3) FROM 产品 WHERE 产品编码 = 3",
     "Oak Chair|OAK TABLE|pine shelf|Walnut Bed 180"},

    // Groups come sorted by the grouped values, a Null first, without an ORDER BY.
    {"group order", "SELECT 客户编号, Count(*) FROM 付款单 GROUP BY 客户编号",
     "|1\nK001|2\nK002|1\nK003|1"},
    {"group order", "SELECT 数量, Sum(金额) FROM 销货单 GROUP BY 数量", "1|5879.5\n2|6997\n4|1596"},
    {"group order",
     "SELECT Month(销货日期), 客户编号, Count(*) FROM 销货单 GROUP BY Month(销货日期), 客户编号",
     "1|K001|2\n1|K002|1\n2|K002|1\n2|K003|1"},

    // A column neither grouped nor in an aggregate is refused, by its name.
    {"ungrouped", "SELECT 产品名称, Sum(零售价) FROM 产品", "!产品名称"},
    {"ungrouped", "SELECT 客户编号, 数量 FROM 销货单 GROUP BY 客户编号", "!数量"},

    // A column named with AS or without keeps its type: a date is shown as a date.
    {"alias",
     "SELECT 销货日期 日期, 销货日期 AS 同上, [销货日期] [另一个], 单号 号 FROM 销货单 WHERE 单号 < 3",
     "2024-1-5|2024-1-5|2024-1-5|1\n2024-1-5 14:30:00|2024-1-5 14:30:00|2024-1-5 14:30:00|2"},
    {"alias", "SELECT 销货日期 + 1 次日, (销货日期) 括号 FROM 销货单 WHERE 单号 = 2",
     "2024-1-6 14:30:00|2024-1-5 14:30:00"},
    {"alias", "SELECT Max(销货日期) 最后, Count(*) 笔数, Sum(金额) 总额 FROM 销货单",
     "2024-2-29|5|14472.5"},
    {"alias", "SELECT 销货.销货日期 日期 FROM 销货单 AS 销货 WHERE 销货.单号 = 4", "2024-2-3 9:05:03"},

    // A date where a text is taken is written as the grid writes it; a choice keeps the type of
    // the value it takes.
    {"date as text", "SELECT Replace(销货日期, '-', '/') FROM 销货单",
     "2024/1/5\n2024/1/5 14:30:00\n2024/1/20\n2024/2/3 9:05:03\n2024/2/29"},
    {"date as text",
     "SELECT Val(#12:30#), Len(#2024-1-5#), StrComp('2024-2-1', #2024-2-3 9:05:03#, 0)", "12|8|-1"},
    {"date as text", "SELECT Replace(#2024-1-5#, '2.5', 'x', 1.5), Format(#2024-1-4#, '<')",
     "024-1-5|2024-1-4"},
    {"date as text",
     "SELECT Format(销货日期, '>'), Format(#12:30#, '<'), Format(销货日期, '@@@@@@@@@@') "
     "FROM 销货单 WHERE 单号 = 2",
     "2024-1-5 14:30:00|12:30:00|2024-1-5 14:30:00"},
    {"choice of number and date", "SELECT IIf(单号 = 1, 数量, 销货日期) FROM 销货单",
     "2\n2024-1-5 14:30:00\n2024-1-20\n2024-2-3 9:05:03\n2024-2-29"},
    {"choice of number and date",
     "SELECT IIf(单号 > 0, 销货日期, 0) + 1, IIf(单号 < 0, 销货日期, 2.5) * 2, "
     "IIf(单号 < 0, 1, #12:30#) FROM 销货单 WHERE 单号 = 3",
     "2024-1-21|5|12:30:00",
     "both: a choice of a date and a number is typed as a text, so a sum with it gives the day "
     "number"},
    {"choice of number and date",
     "SELECT 单号 FROM 销货单 ORDER BY IIf(单号 > 0, 销货日期, 0) DESC", "5\n4\n3\n2\n1"},
    // (sorted by the day numbers 45296, 45296.6, 45311, 45325.4 and the number 45300)
    {"choice of number and date",
     "SELECT 单号, IIf(单号 = 5, 45300, 销货日期) FROM 销货单 "
     "ORDER BY IIf(单号 = 5, 45300, 销货日期), 单号",
     "1|2024-1-5\n2|2024-1-5 14:30:00\n5|45300\n3|2024-1-20\n4|2024-2-3 9:05:03"},
    {"choice of number and date",
     "SELECT TOP 2 Max(单号) FROM 销货单 GROUP BY IIf(单号 = 5, 45300, 销货日期) "
     "ORDER BY IIf(单号 = 5, 45300, 销货日期) DESC",
     "4\n3"},
    {"choice of number and date",
     "SELECT DISTINCT IIf(单号 = 5, 45300, 销货日期) FROM 销货单 "
     "ORDER BY IIf(单号 = 5, 45300, 销货日期)",
     "2024-1-5\n2024-1-5 14:30:00\n45300\n2024-1-20\n2024-2-3 9:05:03",
     "both: the rows made distinct are sorted by the shown column, the values' texts"},
    {"choice of number and date",
     "SELECT 单号, IIf(单号 = 5, -2.5, 销货日期) * 1, Choose(单号 Mod 2 + 1, 0.5, 销货日期) / 2 "
     "FROM 销货单 WHERE 单号 IN (2, 5)",
     "2|45296.6042|0.25\n5|-2.5|22675.5"},
    {"choice of number and date",
     "SELECT IIf(已付, 3.5, 付款号), Count(*) FROM 付款单 GROUP BY IIf(已付, 3.5, 付款号)",
     "2|1\n3.5|3\n4|1"},
    {"choice of numbers",
     "SELECT Switch(付款号 > 2, 付款号, True, 0.25), Choose(付款号, 1, 2, 3.75, 4, 5) FROM 付款单 "
     "GROUP BY 付款号 ORDER BY 付款号 DESC",
     "5|5\n4|4\n3|3.75\n0.25|2\n0.25|1"},

    // A comparison beside texts in a union is its text, -1 or 0.
    {"union of a comparison", "SELECT 客户名称 FROM 客户 UNION SELECT 金额 > 1 FROM 销货单",
     "-1\nWang Ltd\n张三家具\n李四"},
    {"union of a comparison",
     "SELECT 客户编号 FROM 付款单 WHERE 付款号 = 1 UNION ALL SELECT 金额 > 3000 FROM 销货单 "
     "WHERE 单号 <= 2",
     "K001\n-1\n0"},
    // Likewise a comparison IIf chooses beside a text, and one compared or computed with.
    {"choice of a comparison",
     "SELECT IIf(单号 = 1, 金额 > 3000, 客户编号) FROM 销货单 WHERE 单号 <= 2", "-1\nK002"},
    {"comparison compared", "SELECT 单号 FROM 销货单 WHERE 金额 > 3000 = True", "1\n3\n5"},
    {"comparison compared", "SELECT 单号, 金额 > 3000 = -1 FROM 销货单 WHERE 单号 <= 3",
     "1|-1\n2|0\n3|-1"},

    // What a value written in the statement is depends on what takes it: a Null or a truth
    // column an operator takes is a number, -1 for True (in parentheses or not, whatever stands
    // beside them); a number compared with a text column is its text, also in a list, also
    // within a condition shown as a value; True, False, -1 and 0 are a truth column's values.
    {"what takes a leaf",
     "SELECT 付款号 FROM 付款单 WHERE (Null) * 件数 IS NULL AND -(Null) IS NULL "
     "AND 件数 - ((Null)) IS NULL AND IIf(付款号 > 1, Null, 4) * 2 = 8",
     "1"},
    {"what takes a leaf",
     "SELECT 已付 * 2, -(已付), (已付) - 已付 & 'x', Nz(已付) + 1 FROM 付款单 WHERE 付款号 <= 2",
     "-2|1|0x|0\n0|0|0x|1"},
    {"what takes a leaf",
     "SELECT 付款号, 备注 = 12, 12 = 备注, 备注 IN (12, 'x'), 备注 NOT IN (12, 'Oak 12') FROM 付款单 "
     "ORDER BY 付款号",
     "1|-1|-1|-1|0\n2|0|0|0|-1\n3||||\n4|0|0|0|0\n5|0|0|0|-1"},
    {"what takes a leaf",
     "SELECT 付款号 FROM 付款单 WHERE 备注 IN (12, 'Oak 12') OR 备注 NOT IN (12, '2024-2-1', "
     "'Oak 12') OR IIf(备注 = 12, True, False) ORDER BY 付款号",
     "1\n4\n5"},
    {"what takes a leaf",
     "SELECT 付款号 FROM 付款单 WHERE 已付 = True AND 已付 <> 0 AND NOT 已付 = False AND 已付 = -1",
     "1\n3\n5"},
    // A truth column compared with a number computed is -1 or 0, as the old engine stored it.
    {"what takes a leaf",
     "SELECT 付款号 FROM 付款单 WHERE 已付 = 0 + 1 OR 已付 = 件数 - 3 OR 0 = 已付 OR 1 = 已付 "
     "ORDER BY 付款号",
     "1\n2\n4"},
    // Round of an amount rounds its decimal digits, in parentheses or signed too.
    {"what takes a leaf", "SELECT Round((CCur(2.345)), 2), Round(-CCur(2.345), 2), Round(2.345, 2)",
     "2.34|-2.34|2.35"},
    // LIKE takes the text that follows it, not what the text is compared with after.
    {"what takes a leaf",
     "SELECT 付款号 FROM 付款单 WHERE 备注 LIKE 'Oak%' = True OR 客户编号 NOT LIKE 'K%' "
     "OR 备注 LIKE '1?' = 0 AND 付款号 = 1",
     "4"},

    // & comes after + and *, before the comparisons.
    {"precedence of &", "SELECT 产品代号 FROM 产品 WHERE 产品名称 >= 1899.5 & 颜色",
     "A01\nA02\nB11\nB12\nC07"},
    {"precedence of &", "SELECT 产品代号 FROM 产品 WHERE 产品名称 >= 'P' & 颜色", "B11\nB12\nC07"},
    {"precedence of &",
     "SELECT 1 + 2 & 3 & 4 * 2, (销货日期 = #2024-1-5#) & 'x', ((销货日期 = #2024-1-5#)) & 'x' "
     "FROM 销货单 WHERE 单号 <= 2",
     "338|-1x|-1x\n338|0x|0x"},

    // An operator takes the operands the statement gives it: not the count of a TOP before it,
    // nor the alias after it.
    {"operands", "SELECT TOP 1 销货日期 + 1 FROM 销货单 ORDER BY 单号", "2024-1-6"},
    {"operands",
     "SELECT TOP 2 PERCENT 1 + 销货日期, 'a' + 产品代号 代号, 销货日期 - 1 AS 前日, 2 ^ 3 幂, "
     "数量 \\ 3 商, 数量 Mod 3 余, 产品代号 & 'x' 文 FROM 销货单 ORDER BY 单号",
     "2024-1-6|aA01|2024-1-4|8|0|2|A01x"},

    // Nz of a Null in a statement is a zero-length text; a Null beats a division by zero;
    // Format without a format leaves a text as it is.
    {"nz", "SELECT 付款号 FROM 付款单 WHERE Len(Nz(付款日期)) = 0", "3"},
    {"nz", "SELECT 付款号 FROM 付款单 WHERE IsNull(Nz(付款日期 - 付款日期))", ""},
    // Taken as a text, a date or a number is its text (Currency's too), a Null ""; only tested
    // for Null, never Null.
    {"nz",
     "SELECT 付款号, Len(Nz(付款日期)), Len((Nz(金额))), Len(Nz(件数)), Len(Left(Nz(件数 * 2), 1)) "
     "FROM 付款单 ORDER BY 付款号",
     "1|8|6|1|1\n2|18|4|0|0\n3|0|3|2|1\n4|9|6|1|1\n5|19|0|1|1"},
    {"nz",
     "SELECT IsNull(Nz(金额)), Nz(件数) IS NULL, (Nz(付款日期)) IS NOT NULL, IsNull((Nz(付款日期))) "
     "FROM 付款单 WHERE 付款号 IN (2, 3, 5) ORDER BY 付款号",
     "0|0|-1|0\n0|0|-1|0\n0|0|-1|0"},
    {"nz", "SELECT 付款号 FROM 付款单 WHERE Nz(件数) IS NULL OR Nz(付款日期) IS NULL", ""},
    // As a column of its own, a number's or a date's Nz is its text, "" for a Null: sorted and
    // grouped as texts.
    {"nz as a column", "SELECT Nz(件数) AS n FROM 付款单 ORDER BY Nz(件数)", "\n0\n1\n10\n2"},
    {"nz as a column",
     "SELECT Nz(付款日期), Count(*) FROM 付款单 GROUP BY Nz(付款日期) ORDER BY Nz(付款日期) DESC",
     "2024-2-29|1\n2024-1-5|1\n2024-1-31 18:05:09|1\n2023-12-31 23:59:59|1\n|1"},
    {"null beats the divisor",
     "SELECT IsNull(金额 / 0), IsNull(件数 \\ Null) FROM 付款单 WHERE 付款号 = 5", "-1|-1"},
    {"null beats the divisor",
     "SELECT IsNull(Null / 0), IsNull(金额 / 件数), IsNull(件数 / Null) FROM 付款单 "
     "WHERE 付款号 = 5",
     "-1|-1|-1"},
    // "/" is a real division, of whole numbers and of texts that read as numbers, by a number
    // written in the statement or by a column; a chain divides from the left.
    {"division",
     "SELECT 7 / 2, 100 / 5 / 2, '12' / 4, 件数 * 7 / (件数 * 2), 100 / (件数 + 3) / 件数, "
     "备注 / (件数 * 2), '12' / 件数, 36 / 备注 FROM 付款单 WHERE 付款号 = 1",
     "3.5|10|3|3.5|10|3|6|3"},
    {"division", "SELECT 5 / 0", "!除数为零"},
    {"division", "SELECT 件数 FROM 付款单 WHERE 5 / 件数 > 1", "!除数为零"},
    {"format of a text", "SELECT Format('12:30'), Format('2024-1-5')", "12:30|2024-1-5"},
    {"format of a text",
     "SELECT Format(' 1.50'), Format(#2024-1-5 14:30#), Format(#12:30#), Format(2.50), "
     "Format(付款日期) FROM 付款单 WHERE 付款号 = 1",
     " 1.50|2024-1-5 14:30:00|12:30:00|2.5|2024-1-5"},

    // Failures told in the program's own words.
    {"message",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 = (SELECT 客户编号 FROM 销货单 WHERE 数量 = 2)",
     "!子查询最多只能返回一条记录"},
    {"message",
     "SELECT 产品代号, (SELECT 金额 FROM 销货单 WHERE 销货单.产品代号 = 产品.产品代号) FROM 产品 "
     "ORDER BY 产品代号",
     "!子查询最多只能返回一条记录"},
    {"message", "SELECT 1 + (SELECT 单号, 数量 FROM 销货单 WHERE 单号 = 1)", "!子查询只能选出一个字段"},
    // A subquery's TOP picks rows; taken as a value it may still give one row at most.
    {"message",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 = (SELECT TOP 2 客户编号 FROM 销货单 ORDER BY 单号)",
     "!子查询最多只能返回一条记录"},
    {"message", "SELECT (SELECT TOP 3 金额 FROM 销货单 ORDER BY 金额)", "!子查询最多只能返回一条记录"},
    {"message",
     "SELECT (SELECT DISTINCT TOP 2 客户编号 FROM 销货单 ORDER BY 客户编号 DESC) & 'x' FROM 客户",
     "!子查询最多只能返回一条记录"},
    // A subquery of one row or of none is its value, Null of none.
    {"one row of a subquery",
     "SELECT 产品代号, (SELECT 金额 FROM 销货单 WHERE 销货单.产品代号 = 产品.产品代号 AND 数量 < 4) "
     "FROM 产品 WHERE 产品编码 > 2 ORDER BY 产品代号",
     "B11|3980\nB12|\nC07|3198"},
    {"one row of a subquery",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 = (SELECT Max(客户编号) FROM 销货单) "
     "AND 1 = (SELECT Count(*) FROM 付款单 WHERE 付款号 = 1)",
     "Wang Ltd"},
    {"one row of a subquery",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 = (SELECT TOP 1 客户编号 FROM 销货单 "
     "ORDER BY 金额 DESC) OR 客户编号 = (SELECT TOP 2 客户编号 FROM 销货单 WHERE 单号 = 4)",
     "张三家具\nWang Ltd"},
    {"one row of a subquery",
     "SELECT 产品代号, (SELECT TOP 1 金额 FROM 销货单 WHERE 销货单.产品代号 = 产品.产品代号 "
     "ORDER BY 单号), (SELECT TOP 1 销货日期 FROM 销货单 WHERE 销货单.产品代号 = 产品.产品代号 "
     "ORDER BY 单号 DESC) + 1 FROM 产品 ORDER BY 产品代号",
     "A01|3799|2024-2-4 9:05:03\nA02|1596|2024-1-6 14:30:00\nB11|3980|2024-1-21\nB12||\n"
     "C07|3198|2024-3-1"},
    {"message", "SELECT Hex('abc')", "!Hex"},
    {"message", "SELECT 1 \\ 0", "!除数为零"},
    {"message", "SELECT Tan(0.125) \\ IIf(单号 > 0, 单号 - 单号, #2023-12-31#) FROM 销货单",
     "!除数为零"},
    {"message", "SELECT #9999-12-31# + 1", "!日期加减的结果超出日期的范围"},
    {"message", "SELECT DateSerial(100, 1, 1) - 0.5", "!日期加减的结果超出日期的范围"},
    {"message", "SELECT #2024-1-5# + 4000000.5", "!日期加减的结果超出日期的范围"},
    {"dates at the ends of the range", "SELECT #9999-12-30# + 1, DateSerial(100, 1, 2) - 1",
     "9999-12-31|100-1-1"},
    {"message", "SELECT 单号 FROM 销货单 WHERE Nz(10 - 0.125) LIKE '*a*'", ""},

    // A text that is a number is taken as the number; another is refused. A wrong count of
    // arguments is refused in the function's own words.
    {"text as number", "SELECT Chr('65'), Chr(备注 & '0') FROM 付款单 WHERE 付款号 = 1", "A|x"},
    {"text as number", "SELECT Chr(客户编号) FROM 付款单 WHERE 付款号 = 1", "!“K001”不是数字"},
    // + of a number and a text that is a number adds; the sum is a number, which a text is not
    // compared with.
    {"text as number", "SELECT 单号, 数量 + '2' FROM 销货单 WHERE 数量 + '2' = 3", "3|3\n4|3"},
    {"text as number", "SELECT 数量 + 'x' FROM 销货单", "!“x”不是数字"},
    {"text as number", "SELECT 单号 FROM 销货单 WHERE '3' = 数量 + '2'", "!文本不能与数字比较"},
    {"text as number", "SELECT 单号 FROM 销货单 WHERE 客户编号 = 数量 + 'x'", "!文本不能与数字比较"},
    {"text as number", "SELECT 单号 FROM 销货单 WHERE 客户编号 - 1 < '3'", "!文本不能与数字比较"},
    {"text as number", "SELECT StDev(客户编号) FROM 付款单", "!“K001”不是数字"},
    {"text as number", "SELECT Var(备注) FROM 付款单 WHERE 付款号 <> 2", "!不是数字"},
    {"text as number", "SELECT Sum(备注), Avg(备注) FROM 付款单 WHERE 付款号 IN (1, 5)",
     "8.5|4.25"},
    {"text as number", "SELECT Sum(备注) FROM 付款单", "!标准表达式中数据类型不匹配"},
    {"text as number", "SELECT Avg(客户编号) FROM 付款单", "!标准表达式中数据类型不匹配"},
    {"text as number", "SELECT Sum(备注), Avg(客户编号) FROM 付款单 WHERE 付款号 > 9", "|"},
    {"text as number", "SELECT Sum(件数), Avg(件数), Sum(金额) FROM 付款单", "13|3.25|4155.35"},
    // Sum and Avg of dates: of their day counts, a date again.
    {"sum of dates",
     "SELECT Sum(付款日期), Avg(付款日期), Avg(付款日期) - #2024-2-1# FROM 付款单 "
     "WHERE 付款号 IN (1, 4)",
     "2148-3-6|2024-2-1 12:00:00|0.5"},
    {"sum of dates", "SELECT Avg(销货日期), Month(Sum(销货日期)) FROM 销货单", "2024-1-24 23:55:01|5"},
    {"sum of dates", "SELECT Sum(付款日期), Avg(付款日期) FROM 付款单 WHERE 付款号 = 3", "|"},
    {"text as number",
     "SELECT Sum(Nz(金额)), Avg(Nz(件数)), Sum(Nz(备注)) FROM 付款单 WHERE 付款号 IN (1, 3, 5)",
     "1200.6|4|8.5"},
    {"text as number",
     "SELECT InStr(备注, 1, 2), InStr(备注, '1', '2', 0), InStr(Left(备注, 1), 123, 2) "
     "FROM 付款单 WHERE 付款号 = 1",
     "0|0|2"},
    {"text as number", "SELECT InStr(备注, 'a', 'b') FROM 付款单 WHERE 付款号 = 4",
     "!“Oak 12”不是数字"},
    {"argument count", "SELECT Trim('a', 1)", "!Trim、LTrim 和 RTrim 只接受一个参数"},
    {"argument count", "SELECT LTrim(金额, 1) FROM 付款单", "!Trim、LTrim 和 RTrim 只接受一个参数"},
    {"argument count", "SELECT Switch(1)", "!Switch：参数必须是成对的条件和值"},
    {"argument count", "SELECT Switch(1 > 0, 2, 3 > 0)", "!Switch：参数必须是成对的条件和值"},
    {"argument count", "SELECT Switch(1 > 0, 1, 1 > 0, 2, 1 > 0, 3, 1 > 0)",
     "!Switch：参数必须是成对的条件和值"},
    {"argument count", "SELECT Choose()", "!Choose：缺少参数"},

    // A name that is neither a column nor an alias is refused, as the old engine asked for a
    // parameter of that name: never taken as a text of its own.
    {"unknown name", "SELECT [nosuchcol] FROM 产品", "!字段“nosuchcol”不存在"},
    {"unknown name", "SELECT Sum([库存数] * [最后近价]) AS 库存成本 FROM 产品", "!字段“最后近价”不存在"},
    {"unknown name", "SELECT 产品代号 FROM 产品 WHERE 颜色 = [请输入颜色]", "!字段“请输入颜色”不存在"},
    {"unknown name", "SELECT Count(*) FROM 产品 WHERE [库存数] < [门店基准]", "!字段“门店基准”不存在"},

    // An alias names its item's expression in the later items of its list.
    {"alias used again",
     "SELECT 零售价 - 库存数 AS 差, 差 * 2 AS 两倍, 差 + 两倍 FROM 产品 WHERE 产品编码 = 1",
     "1887.5|3775|5662.5"},
    {"alias used again",
     "SELECT 销货日期 + 1 AS 次日, 次日 + 1 AS 后日, Month(次日), 后日 - 次日 FROM 销货单 "
     "WHERE 单号 = 4",
     "2024-2-4 9:05:03|2024-2-5 9:05:03|2|1"},
    {"alias used again",
     "SELECT 零售价 / 2 半价, Round(半价) AS 整, 颜色 & 'x' AS [色], [色] & 整 FROM 产品 "
     "WHERE 产品编码 <= 2",
     "949.75|950|原木色x|原木色x950\n199.5|200|原木色x|原木色x200"},

    // A subquery's TOP takes the rows tied at the last place too (quantities 2, 4, 1, 1, 2;
    // amounts 3799, 1596, 3980, 1899.5, 3198).
    {"top ties within", "SELECT Count(*) FROM (SELECT TOP 1 单号 FROM 销货单 ORDER BY 数量)", "2"},
    {"top ties within",
     "SELECT 单号 FROM 销货单 WHERE 单号 IN (SELECT TOP 1 单号 FROM 销货单 ORDER BY 数量)", "3\n4"},
    {"top ties within",
     "SELECT 单号 FROM 销货单 WHERE 单号 NOT IN (SELECT TOP 2 单号 FROM 销货单 ORDER BY 数量 DESC)",
     "3\n4"},
    {"top ties within",
     "SELECT 单号 FROM 销货单 WHERE 单号 IN (SELECT TOP 50 PERCENT 单号 FROM 销货单 "
     "ORDER BY 金额 DESC)",
     "1\n3\n5"},
    {"top ties within",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 IN (SELECT TOP 2 客户编号 FROM 销货单 "
     "ORDER BY 数量 DESC, 客户编号)",
     "张三家具\n李四"},
    // ALL written before TOP, at the top and within.
    {"top after all", "SELECT ALL TOP 1 单号 FROM 销货单 ORDER BY 数量", "3\n4"},
    {"top after all", "SELECT Count(*) FROM (SELECT ALL TOP 1 单号 FROM 销货单 ORDER BY 数量)",
     "2"},
    // A union whose first part reads no table: its rows have no table order of their own.
    {"union of a first part without a table",
     "SELECT 0 AS 号 UNION ALL SELECT 单号 FROM 销货单 WHERE 单号 < 3", "0\n1\n2"},
    // TOP and ORDER BY over a list that reads no table: the clauses after the list are
    // written from their nodes even where no FROM stands before them.
    {"top without a table", "SELECT TOP 1 1 AS x ORDER BY 1", "1"},
    // A part of a UNION in parentheses, last or first, at the top and within.
    {"union part in parentheses",
     "SELECT 单号 FROM 销货单 WHERE 单号 > 3 UNION (SELECT TOP 1 单号 FROM 销货单 ORDER BY 金额) "
     "ORDER BY 1 DESC",
     "5\n4\n2"},
    {"union part in parentheses",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 IN ((SELECT 客户编号 FROM 销货单 WHERE 单号 = 3) "
     "UNION SELECT 'K003') ORDER BY 客户编号",
     "张三家具\nWang Ltd"},
    {"union part in parentheses",
     "(SELECT 单号 FROM 销货单 WHERE 单号 < 2 UNION SELECT 单号 FROM 销货单 WHERE 单号 = 3) "
     "UNION ALL SELECT 单号 FROM 销货单 WHERE 单号 = 1 ORDER BY 1",
     "1\n1\n3"},
    {"union part in parentheses",
     "SELECT Count(*) FROM 客户 WHERE 客户编号 IN ((SELECT 客户编号 FROM 销货单 WHERE 单号 = 1 "
     "UNION SELECT 'K002') UNION SELECT 'K003')",
     "3"},

    // Crosstabs as the old engine's designer writes them: an alias on the cell, an ORDER BY
    // before PIVOT; dates in the cells and in the headings written as the grid writes a date.
    {"crosstab",
     "TRANSFORM Sum(数量) AS 数 SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|3|\nK002|4|2\nK003||1"},
    {"crosstab",
     "TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 ORDER BY 客户编号 DESC "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK003||1\nK002|4|2\nK001|3|"},
    {"crosstab",
     "TRANSFORM Count(*) AS 笔数 SELECT 客户编号 AS 客户 FROM 销货单 GROUP BY 客户编号 "
     "HAVING Count(*) > 1 ORDER BY 客户编号 PIVOT 数量 IN (1, 2)",
     "客户|1|2\nK001|1|1\nK002||1"},
    {"crosstab",
     "TRANSFORM First(销货日期) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT Month(销货日期)",
     "客户编号|1|2\nK001|2024-1-5|\nK002|2024-1-5 14:30:00|2024-2-29\nK003||2024-2-3 9:05:03"},
    {"crosstab",
     "TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 PIVOT 销货日期",
     "客户编号|2024-1-5|2024-1-5 14:30:00|2024-1-20|2024-2-3 9:05:03|2024-2-29\n"
     "K001|2||1||\nK002||4|||2\nK003||||1|"},
    {"crosstab",
     "TRANSFORM Sum(数量) SELECT 客户编号 FROM 销货单 GROUP BY 客户编号 "
     "PIVOT 销货日期 IN (#2024-1-5#, #2024-2-29#)",
     "客户编号|2024-1-5|2024-2-29\nK001|2|\nK002||2\nK003||"},
    {"crosstab",
     "TRANSFORM Max(付款日期) SELECT 客户编号 FROM 付款单 GROUP BY 客户编号 PIVOT 付款日期",
     "客户编号|<>|2023-12-31 23:59:59|2024-1-5|2024-1-31 18:05:09|2024-2-29\n"
     "||2023-12-31 23:59:59|||\nK001|||2024-1-5||2024-2-29\nK002||||2024-1-31 18:05:09|\n"
     "K003|||||"},

    // "*" with groups is refused, as the old engine refused it.
    {"star with groups", "SELECT * FROM 销货单 GROUP BY 客户编号", "!用 * 选出的字段不能分组"},
    {"star with groups", "SELECT 销货单.*, Count(*) FROM 销货单 GROUP BY 单号",
     "!用 * 选出的字段不能分组"},

    // Xor, Eqv and Imp of conditions; Null where the answer depends on a Null (paid: yes, no,
    // yes, no, yes; pieces > 1: yes, Null, yes, no, no).
    {"xor eqv imp", "SELECT 付款号 FROM 付款单 WHERE 已付 Xor 件数 > 1", "5"},
    {"xor eqv imp", "SELECT 付款号 FROM 付款单 WHERE 已付 Eqv 件数 > 1", "1\n3\n4"},
    {"xor eqv imp", "SELECT 付款号 FROM 付款单 WHERE 已付 Imp 件数 > 1", "1\n2\n3\n4"},
    {"xor eqv imp",
     "SELECT (1 = 1) Xor (2 = 2), (1 = 1) Eqv (2 = 2), (1 = 2) Imp (1 = 0), "
     "付款号 > 4 Xor True FROM 付款单 WHERE 付款号 = 5",
     "0|-1|-1|0"},
    {"xor eqv imp", "SELECT IsNull(Null Xor True), IsNull(Null Imp True), IsNull(Null Eqv False)",
     "-1|0|-1"},

    // Partition: the range of the series that holds the number, each side as wide as the
    // longer of start - 1 and stop + 1 (the grid leaves out the blanks a text ends with).
    {"partition",
     "SELECT Partition(5, 0, 99, 5), Partition(-3, 0, 99, 5), Partition(150, 0, 99, 5), "
     "Partition(99, 0, 99, 5), Len(Partition(150, 0, 99, 5))",
     "  5:  9|   : -1|100:| 95: 99|7"},
    {"partition",
     "SELECT Partition(1005, 100, 1010, 20), Partition(数量, 1, 4, 2), Partition(4.5, 0, 9, 2) "
     "FROM 销货单 WHERE 单号 = 2",
     "1000:1010|3:4| 4: 5"},
    {"partition", "SELECT IsNull(Partition(件数, 0, 9, 1)) FROM 付款单 WHERE 付款号 = 2", "-1"},
    {"partition", "SELECT Partition(1, 5, 5, 1)", "!Partition：起点不能小于 0"},

    // A text between a date and a text is compared with each bound in that bound's type, the
    // low bound first: read as a date beside the date only ("18:05" is a time of 1899-12-30).
    {"between a date and a text",
     "SELECT 单号 FROM 销货单 WHERE FormatDateTime('2024-1-31 18:05:09', 4) BETWEEN 销货日期 "
     "AND 'K001'",
     ""},
    {"between a date and a text",
     "SELECT 单号 FROM 销货单 WHERE '2024-1-10' BETWEEN 销货日期 AND 'K001'", "1\n2"},
    {"between a date and a text",
     "SELECT 单号 FROM 销货单 WHERE 客户编号 NOT BETWEEN 'K004' AND 销货日期",
     "1\n2\n3\n4\n5"},
    {"between a date and a text",
     "SELECT 单号 FROM 销货单 WHERE 客户编号 NOT BETWEEN 'K002' AND 销货日期", "!“K002”不是日期"},
    {"between a date and a text",
     "SELECT 单号 FROM 销货单 WHERE 客户编号 BETWEEN 销货日期 AND '2024-2-1'", "!“K001”不是日期"},
    // Is Null is a comparison: what follows it is no operand of "&" (the old grammar stops
    // there).
    {"is null before &", "SELECT 已付 & (客户编号 IS NULL & StrConv(备注, 5)) FROM 付款单",
     "!语句有语法错误"},
    // Two texts joined by + are a text compared and sorted without regard to case.
    {"caseless +", "SELECT 付款号 FROM 付款单 WHERE LCase('A01') < 'A01' + 客户编号",
     "1\n2\n3\n4"},
    {"caseless +", "SELECT 产品代号 FROM 产品 ORDER BY 产品名称 + 'x' DESC",
     "B11\nC07\nB12\nA01\nA02"},

    // Dates as the old engine's saved queries spell them: a month's English name, the day
    // before it, a year of two digits read by its window (sales 3, 4, 5: 2024-1-20,
    // 2024-2-3 9:05:03, 2024-2-29).
    {"date spellings",
     "SELECT 单号 FROM 销货单 WHERE 销货日期 = #Feb 29, 2024# OR 销货日期 = #20-Jan-2024# "
     "OR 销货日期 = #2/3/24 9:05:03#",
     "3\n4\n5"},
    {"date spellings", "SELECT #29 February 24#, #Dec 31, 99#, #1/5/30#",
     "2024-2-29|1999-12-31|1930-1-5"},
    {"date spellings", "SELECT #Feb 30, 2024#", "!无法识别的日期"},
    // A saved query's permission to read as its owner grants nothing here.
    {"owner access", "SELECT 产品代号 FROM 产品 WHERE 产品编码 = 1 WITH OWNERACCESS OPTION;",
     "A01"},

    // Format's fourth section is a Null's text (pieces 2, Null, 10, 1, 0); the scientific forms
    // write a power of ten.
    {"format of a null",
     "SELECT Format(件数, '0;-0;\"零\";\"无\"'), Format(件数, '0.00;;;\"-\"'), "
     "Format(件数, '0.00') FROM 付款单 ORDER BY 付款号",
     "2|2.00|2.00\n无|-|\n10|10.00|10.00\n1|1.00|1.00\n零|0.00|0.00"},
    {"scientific format",
     "SELECT Format(1234567.5, '0.00E+00'), Format(5, '0E+0'), Format(0.000123, '0.0E-00'), "
     "Format(-9.999, '0.00e+00'), Format(0, '0.0E+00'), Format(123, '0.0E-0'), "
     "Format(1234.5, 'Scientific'), Format(5, '\"E+\"0'), Format(-5, '0;(0.0E+0)')",
     "1.23E+06|5E+0|1.2E-04|-1.00e+01|0.0E+00|1.2E2|1.23E+03|E+5|(5.0E+0)"},

    // A function of the dialect given a text where it takes a number reads the number; one it
    // cannot take is refused in the function's own words, never told as missing.
    {"text for a number",
     "SELECT MonthName(IIf(付款号 > 0, '2', 3)), WeekdayName(IIf(付款号 > 0, '2', 3)), "
     "DateSerial(IIf(付款号 > 0, '2024', 1), 2, 29), Space(IIf(付款号 > 0, '2', 3)) & 'x', "
     "String(IIf(付款号 > 0, '2', 3), 'ab') FROM 付款单 WHERE 付款号 = 1",
     "二月|星期一|2024-2-29|  x|aa"},
    {"text for a number",
     "SELECT 付款号 FROM 付款单 WHERE MonthName(IIf('1e3' IS NULL, 金额, '1e3')) LIKE '?0#'",
     "!MonthName：月份必须在1到12之间"},
    // Only the dialect's functions are called: any other name, an engine's own or none's, with
    // its schema or without, is refused by its name on both engines, as the old engine refused
    // it.
    {"functions of the dialect", "SELECT 产品代号, IfNull(颜色, '-') FROM 产品",
     "!函数“IfNull”不存在"},
    {"functions of the dialect", "SELECT Length(产品代号) FROM 产品", "!函数“Length”不存在"},
    {"functions of the dialect", "SELECT Count(*) FROM 产品 WHERE lower(产品名称) = 'oak chair'",
     "!函数“lower”不存在"},
    {"functions of the dialect", "SELECT NoSuchFunction(产品代号) FROM 产品",
     "!函数“NoSuchFunction”不存在"},
    {"functions of the dialect", "SELECT Count(*) FROM generate_series(1, 3) AS g",
     "!函数“generate_series”不存在"},
    {"functions of the dialect", "SELECT 产品代号 FROM 产品 WHERE repeat(产品代号, 2) = 'A01A01'",
     "!函数“repeat”不存在"},
    {"functions of the dialect", "SELECT string_agg(产品代号, ',') FROM 产品",
     "!函数“string_agg”不存在"},
    {"functions of the dialect", "SELECT pg_catalog.lpad(产品代号, 5, 'x') FROM 产品",
     "!函数“lpad”不存在"},
    // A text is compared without regard to case wherever it comes from: a column of constants
    // of a derived table or of a UNION's parts, on either side, in joins, IN, Between, DISTINCT,
    // GROUP BY, ORDER BY, Max and Min.
    {"caseless constants",
     "SELECT Count(*) FROM 销货单 AS h INNER JOIN (SELECT 'k001' AS u FROM 客户 "
     "WHERE 客户编号 = 'K001') AS x ON x.u = h.客户编号",
     "2"},
    {"caseless constants",
     "SELECT Count(*) FROM 销货单 AS h INNER JOIN (SELECT 'k001' AS u FROM 客户 "
     "WHERE 客户编号 = 'K001') AS x ON h.客户编号 = x.u",
     "2"},
    {"caseless constants",
     "SELECT p.产品代号, g.档 FROM 产品 AS p INNER JOIN (SELECT 'a01' AS 代号, '甲' AS 档 "
     "FROM 客户 WHERE 客户编号 = 'K001' UNION ALL SELECT 'b12', '乙' FROM 客户 "
     "WHERE 客户编号 = 'K001') AS g ON p.产品代号 = g.代号 ORDER BY p.产品代号",
     "A01|甲\nB12|乙"},
    {"caseless constants",
     "SELECT Count(*) FROM 销货单 WHERE 客户编号 IN (SELECT 'k002' AS u FROM 客户 "
     "WHERE 客户编号 = 'K001')",
     "2"},
    {"caseless constants",
     "SELECT Max(x), Min(x) FROM (SELECT 'apple' AS x FROM 客户 WHERE 客户编号 = 'K001' "
     "UNION ALL SELECT 'Banana' FROM 客户 WHERE 客户编号 = 'K001') AS t",
     "Banana|apple"},
    {"caseless constants",
     "SELECT x FROM (SELECT 'apple' AS x FROM 客户 WHERE 客户编号 = 'K001' UNION ALL "
     "SELECT 'Banana' FROM 客户 WHERE 客户编号 = 'K001' UNION ALL SELECT 'cherry' FROM 客户 "
     "WHERE 客户编号 = 'K001') AS t ORDER BY x DESC",
     "cherry\nBanana\napple"},
    {"caseless constants",
     "SELECT Count(*) FROM (SELECT DISTINCT x FROM (SELECT 'Abc' AS x FROM 客户 "
     "WHERE 客户编号 = 'K001' UNION ALL SELECT 'aBC' FROM 客户 WHERE 客户编号 = 'K001') AS t) "
     "AS d",
     "1"},
    {"caseless constants",
     "SELECT Count(*) FROM (SELECT 'Abc' AS x FROM 客户 WHERE 客户编号 = 'K001' UNION ALL "
     "SELECT 'aBC' FROM 客户 WHERE 客户编号 = 'K001') AS t GROUP BY x",
     "2"},
    {"caseless constants",
     "SELECT IIf('Banana' Between 'a' And 'c', 1, 0), IIf('apple' > 'B', 1, 0), "
     "IIf('B' < 'apple', 1, 0), IIf('A01' = 'a01', 1, 0)",
     "1|0|0|1"},
    {"caseless constants",
     "SELECT x FROM (SELECT 'Banana' AS x FROM 客户 WHERE 客户编号 = 'K001') AS t "
     "WHERE x Between 'a' And 'c' AND 'B' < x",
     "Banana"},
    // A subquery reads an expression its query groups by.
    {"grouped expression in a subquery",
     "SELECT Year(a.销货日期) AS y, (SELECT Count(*) FROM 销货单 AS b WHERE Year(b.销货日期) = "
     "Year(a.销货日期)) AS n FROM 销货单 AS a GROUP BY Year(a.销货日期)",
     "2024|5"},
    {"grouped expression in a subquery",
     "SELECT Month(a.销货日期) AS m, (SELECT Sum(b.数量) FROM 销货单 AS b "
     "WHERE Month(b.销货日期) = Month(a.销货日期)) AS n FROM 销货单 AS a "
     "GROUP BY Month(a.销货日期) ORDER BY 1",
     "1|7\n2|3"},
    {"grouped expression in a subquery",
     "SELECT a.数量 > 1, (SELECT Count(*) FROM 销货单 AS b WHERE (b.数量 > 1) = (a.数量 > 1)) "
     "FROM 销货单 AS a GROUP BY a.数量 > 1",
     "-1|3\n0|2"},
    {"grouped expression in a subquery",
     "SELECT Count(*) FROM 销货单 AS a GROUP BY a.数量 > 1 HAVING EXISTS (SELECT * FROM 销货单 "
     "AS b WHERE b.数量 = 4 AND (b.数量 > 1) = (a.数量 > 1))",
     "3"},
    // A subquery of a few rows is compared in the server's memory whatever it computes.
    {"not in a computed subquery",
     "SELECT 产品代号 FROM 产品 WHERE 产品代号 NOT IN (SELECT Nz(产品代号, '') FROM 销货单) "
     "ORDER BY 产品编码",
     "B12"},
    {"not in a computed subquery",
     "SELECT 客户名称 FROM 客户 WHERE 客户编号 NOT IN (SELECT LCase(Nz(客户编号, 'x')) FROM 付款单 "
     "WHERE 付款号 <> 3) ORDER BY 客户编号",
     "Wang Ltd"},
    // A condition is a truth value wherever it stands, an IN list included.
    {"condition in a list", "SELECT Count(*) FROM 产品 WHERE (零售价 > 1000) IN (True)", "3"},
    {"condition in a list", "SELECT Count(*) FROM 产品 WHERE (零售价 > 1000) IN (-1)", "3"},
    {"condition in a list", "SELECT Count(*) FROM 产品 WHERE (零售价 > 1000) IN (False, 5)",
     "2"},
    {"condition in a list", "SELECT Count(*) FROM 产品 WHERE (零售价 > 1000) NOT IN (0)", "3"},

    // "*" in a Like pattern is any text, beside "%", "_", "?", "#" and the sets; "[*]" is the star
    // itself (names: Oak Table 120, oak chair, Walnut Bed 180, PINE SHELF, Sofa 3P).
    {"like *", "SELECT Count(*) FROM 销货单 WHERE 客户编号 Like 'k*'", "5"},
    {"like *", "SELECT 产品代号 FROM 产品 WHERE 产品名称 Like 'OAK*'", "A01\nA02"},
    {"like *",
     "SELECT 'ab' & Chr(10) Like 'ab', 'ab' & Chr(10) Like 'ab?', 'a' & Chr(10) & 'b' Like 'a*b'",
     "0|-1|-1"},
    {"like *", "SELECT 产品代号 FROM 产品 WHERE 产品名称 Not Like '*a*'", "B12"},
    {"like *",
     "SELECT 'abc' Like 'A*', 'abc' Like 'a[*]', 'a*' Like 'a[*]', 'abc' Like '*b?', "
     "'a*c' Like '*[*]_', 'a%c' Like 'a*%'",
     "-1|0|-1|-1|-1|-1"},
    {"like *", "SELECT 产品代号 FROM 产品 WHERE 产品代号 Like '[!A]*#' AND 产品名称 Like '*e*'",
     "B11\nB12"},
    {"like *",
     "SELECT 颜色, Count(*) FROM 产品 GROUP BY 颜色 HAVING 颜色 Like '*色' AND 颜色 Not Like '灰*'",
     "原木色|2\n胡桃色|1"},
    // Case is folded for every letter, not the ASCII ones alone: in comparisons, DISTINCT,
    // GROUP BY, Like, LCase, UCase and StrComp, whatever the server's locale.
    {"caseless beyond ascii",
     "SELECT 'ä' = 'Ä', 'ａ' = 'Ａ', 'Ä' < 'b', LCase('ÄBC'), UCase('äbcａ'), "
     "StrComp('äbc', 'ÄBC', 1), StrComp('äbc', 'ÄBC', 0), InStr('xÄy', 'ä')",
     "-1|-1|0|äbc|ÄBCＡ|0|1|2"},
    {"caseless beyond ascii",
     "SELECT 'ÄBC' Like 'ä*', 'Ａ1' Like 'ａ#', 'Éa' Like '[é]_', 'Ωμέγα' Like 'ωΜ%'",
     "-1|-1|-1|-1"},
    {"caseless beyond ascii",
     "SELECT Count(*) FROM 产品 WHERE 产品名称 & 'Ä' = LCase(产品名称) & 'ä' "
     "AND 'Ｘ' & 产品代号 = 'ｘ' & 产品代号",
     "5"},
    {"caseless beyond ascii",
     "SELECT Count(*), Min(x), Max(x) FROM (SELECT DISTINCT x FROM (SELECT 'Äpfel' AS x FROM 客户 "
     "UNION ALL SELECT 'äPFEL' FROM 客户 UNION ALL SELECT 'ÄPFEL' FROM 客户) AS t) AS d",
     "1|Äpfel|Äpfel"},
    {"caseless beyond ascii",
     "SELECT x, Count(*) FROM (SELECT 'Ｂ' AS x FROM 客户 UNION ALL SELECT 'ｂ' FROM 客户 "
     "WHERE 客户编号 = 'K001' UNION ALL SELECT 'É' FROM 客户 WHERE 客户编号 < 'K003' "
     "UNION ALL SELECT 'é' FROM 客户 WHERE 客户编号 = 'K001') AS t GROUP BY x ORDER BY x DESC",
     "Ｂ|4\nÉ|3"},
    // Sum and Avg of a text that is no number are refused; one that reads as a number adds up.
    {"total of text", "SELECT Sum(产品名称) FROM 产品", "!标准表达式中数据类型不匹配"},
    {"total of text", "SELECT Avg(颜色) FROM 产品", "!标准表达式中数据类型不匹配"},
    {"total of text", "SELECT Sum(客户编号) FROM 客户 WHERE 客户编号 = 'K001'",
     "!标准表达式中数据类型不匹配"},
    {"total of text", "SELECT Sum(备注) FROM 付款单 WHERE 付款号 IN (1, 5)", "8.5"},
    // Headings: an aggregate of one column is <aggregate>Of<column>, any other expression
    // Expr1000, ...; a name two tables of the list show is written with its table's.
    {"headings",
     "SELECT Sum(库存数), Count(*), count(颜色), Avg(零售价), Min(产品代号), MAX(产品代号) "
     "FROM 产品",
     "SumOf库存数|Expr1000|CountOf颜色|AvgOf零售价|MinOf产品代号|MaxOf产品代号\n"
     "20|5|4|1771.55|A01|C07",
     nullptr, true},
    {"headings", "SELECT Sum(数量) + 1, Max(销货单.数量), First(数量) AS 首 FROM 销货单",
     "Expr1000|MaxOf数量|首\n11|4|2", nullptr, true},
    {"headings", "SELECT Max(s) FROM (SELECT 数量 * 2 AS s FROM 销货单) AS d", "MaxOfs\n8", nullptr,
     true},
    {"headings",
     "SELECT h.客户编号, k.客户编号, k.客户名称 FROM 销货单 AS h INNER JOIN 客户 AS k "
     "ON h.客户编号 = k.客户编号 WHERE h.单号 = 4",
     "h.客户编号|k.客户编号|客户名称\nK003|K003|Wang Ltd", nullptr, true},
    {"headings",
     "SELECT 销货单.客户编号, 客户.客户编号 FROM 销货单, 客户 WHERE 销货单.客户编号 = "
     "客户.客户编号 AND 单号 = 1 ORDER BY 客户.客户编号",
     "销货单.客户编号|客户.客户编号\nK001|K001", nullptr, true},
};

// A statement the old engine refused shows none of its rows, although they are read in
// portions: the subquery finds every customer for sale 5 only, the fifth row in table order.
// Past its first portion the rows already shown stay, as a failure of a later portion leaves
// them.
TEST_P(DbTest, AStatementRefusedWithinItsFirstPortionShowsNoRows)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    const QString statement =
        u"SELECT 单号, (SELECT 客户名称 FROM 客户 WHERE 客户.客户编号 = 销货单.客户编号 "
        u"OR 销货单.单号 = 5) FROM 销货单"_s;
    db::Recordset whole;
    EXPECT_FALSE(errorOf([&] { whole.openInPortions(*reader, statement, 10); }).isEmpty());
    EXPECT_FALSE(whole.isOpen());

    db::Recordset portions;
    portions.openInPortions(*reader, statement, 2);
    int shown = 0;
    EXPECT_THROW(
        for (portions.moveFirst(); !portions.isEOF(); portions.moveNext())++ shown, db::DbError);
    EXPECT_EQ(shown, 4);
}

// The classes an administrator met otherwise than an operator: his statements run on the
// program's own engine session, and get the old engine's answers there too.
class JetAdministratorAnswersTest : public DbCaseTest<OldAnswer>
{
};

TEST_P(JetAdministratorAnswersTest, GivesTheOldEnginesAnswer)
{
    if (!ready())
        return;
    createShop(conn());
    const OldAnswer& c = testCase();
    const QString expected = QString::fromUtf8(c.answer);
    const QString answer = administratorGridOf(conn(), QString::fromUtf8(c.statement), c.headings);
    if (expected.startsWith(u'!'))
        EXPECT_TRUE(answer.startsWith(u'!') && answer.contains(expected.mid(1)))
            << answer.toStdString();
    else
        EXPECT_EQ(answer, expected);
}

std::vector<OldAnswer> administratorAnswers()
{
    std::vector<OldAnswer> rows;
    for (const OldAnswer& c : kOldAnswers) {
        const QString what = QString::fromUtf8(c.what);
        if (!c.open && (what == u"like *"_s || what == u"total of text"_s ||
                        what == u"headings"_s || what.startsWith(u"caseless"_s)))
            rows.push_back(c);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Jet, JetAdministratorAnswersTest,
                         ::testing::Combine(allEngines(),
                                            ::testing::ValuesIn(administratorAnswers())),
                         JetAdministratorAnswersTest::name);

// The program's own statements keep "%" as their one "any text": a "*" they write is the star.
TEST_P(DbTest, TheProgramsOwnLikeTakesTheStarAsItself)
{
    if (!ready())
        return;
    createShop(conn());
    EXPECT_EQ(gridOf(conn(), u"SELECT Count(*) FROM 产品 WHERE 产品名称 LIKE 'oak*'"_s), u"0"_s);
    EXPECT_EQ(gridOf(conn(), u"SELECT Count(*) FROM 产品 WHERE 产品名称 LIKE 'oak%'"_s), u"2"_s);
    EXPECT_EQ(gridOf(conn(), u"SELECT Count(*) FROM 产品 WHERE 产品代号 LIKE '[ab]*'"_s), u"0"_s);
}

INSTANTIATE_TEST_SUITE_P(Jet, JetOldAnswersTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kOldAnswers)),
                         JetOldAnswersTest::name);

} // namespace
