/*
 * Checks where CostFormCells puts the material blocks of a bill, their 小计 rows and the amounts.
 * Each test builds the bill as text, passes it with a one-product price table and compares single
 * columns of the returned cells by row. A block that would run into the one before it starts two
 * rows below that block's 小计 instead.
 */
#include "production/bom/CostForm.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace bom;

namespace {

// Rows of column B (the material names) and where each block's 小计 stands.
QMap<int, QString> column(const QVector<CFormCell>& cells, int col)
{
    // Keyed by row, so a second cell at the same place replaces the first; overlapping blocks show
    // up as a smaller size().
    QMap<int, QString> out;
    for (const CFormCell& c : cells) {
        if (c.column == col)
            out[c.row] = c.text;
    }
    return out;
}

// Material lines start with a space, headings do not. Each material is code 7 with quantity 1, so
// at price 2 it costs 2.00.
QString bill(const QList<std::pair<QString, int>>& blocks)
{
    QString text = u"P[1]"_s;
    for (const auto& [heading, materials] : blocks) {
        text += u"\r\n"_s + heading;
        for (int i = 0; i < materials; ++i)
            text += u"\r\n %1%2[7]:1"_s.arg(heading).arg(i);
    }
    return text;
}

QHash<QString, CProductFacts> oneProduct()
{
    CProductFacts p;
    p.code = u"7"_s;
    p.costPriceText = u"2"_s;
    return {{u"7"_s, p}};
}

TEST(CostForm, TemplateHeadingsStartAtTheirRows)
{
    const auto cells = CostFormCells(
        bill({{u"面料"_s, 1}, {u"缝纫"_s, 1}, {u"海棉"_s, 1}, {u"木架"_s, 1}, {u"扪工"_s, 1}}),
        oneProduct(), {}, 0);
    const QMap<int, QString> b = column(cells, 2);
    EXPECT_EQ(b.value(5), u"面料0"_s);
    EXPECT_EQ(b.value(18), u"缝纫0"_s);
    EXPECT_EQ(b.value(26), u"海棉0"_s);
    // The fourth and fifth headings would start again at 5 and 19, over the first blocks.
    EXPECT_EQ(b.value(29), u"木架0"_s);
    EXPECT_EQ(b.value(32), u"扪工0"_s);
    EXPECT_EQ(b.size(), 5);
}

TEST(CostForm, LongBlockPushesTheNextBelowItsSubtotal)
{
    // Fourteen materials fill rows 5 to 18, so 小计 falls on 19 and the next block moves from 18 to
    // 21.
    const auto cells = CostFormCells(bill({{u"面料"_s, 14}, {u"缝纫"_s, 2}}), oneProduct(), {}, 0);
    const QMap<int, QString> b = column(cells, 2);
    const QMap<int, QString> f = column(cells, 6);
    EXPECT_EQ(b.value(18), u"面料13"_s);
    EXPECT_EQ(f.value(19), u"小计"_s);
    EXPECT_EQ(b.value(21), u"缝纫0"_s);
    EXPECT_EQ(b.value(22), u"缝纫1"_s);
    EXPECT_EQ(f.value(23), u"小计"_s);
    EXPECT_EQ(b.size(), 16); // nothing written twice
    EXPECT_EQ(column(cells, 7).value(19), u"28.00"_s);
    EXPECT_EQ(column(cells, 12).value(36), u"32.00"_s);
}

TEST(CostForm, WageMovesBelowBlocksThatReachItsRow)
{
    // Materials fill rows 5 to 49, 小计 takes 50 and the wage follows at 52.
    const auto cells = CostFormCells(bill({{u"面料"_s, 45}}), oneProduct(), {}, 0);
    const QMap<int, QString> g = column(cells, 7);
    EXPECT_EQ(column(cells, 6).value(50), u"小计"_s);
    EXPECT_EQ(g.value(52), u"0.00"_s); // 工资费用
    EXPECT_EQ(g.value(46), u"2.00"_s); // a material's amount, not the wage
}

TEST(CostForm, NamesWithoutBracketsAndQuantities)
{
    // (10 + 2.5) × 2 = 25.00. Lines without a quantity add nothing but still take a row, which
    // puts 小计 on row 9.
    const QString text = u"沙发B\r\n面料\r\n 见图纸\r\n 布料[7]:10\r\n 绳[7]:2.50\r\n 扣[7]"_s;
    const auto cells = CostFormCells(text, oneProduct(), {}, 0);
    EXPECT_EQ(column(cells, 3).value(3), u"沙发B"_s);
    const QMap<int, QString> b = column(cells, 2);
    const QMap<int, QString> e = column(cells, 5);
    EXPECT_EQ(b.value(5), u"见图纸"_s);
    EXPECT_EQ(e.value(6), u"10"_s);
    EXPECT_EQ(e.value(7), u"2.5"_s);
    EXPECT_EQ(e.value(8), QString()); // no quantity: an empty text
    EXPECT_EQ(column(cells, 7).value(9), u"25.00"_s);
}

} // namespace
