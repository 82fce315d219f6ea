#include "ui/grid/GridCtrl.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The catalogue fills each row in one piece: that must leave the row as setting its cells one
// by one does, wherever the piece starts and whatever the row held before.
TEST(GridRowTexts, OnePieceEqualsCellByCell)
{
    struct Case
    {
        int first;
        QStringList texts;
    };
    const QList<Case> cases = {
        {0, {u"1"_s, u"沙发"_s, QString(), u"一号仓"_s, u"2.5"_s}},
        {1, {u"长一些的名字"_s, u""_s}},
        {2, {u"x"_s, u"yy"_s, u"zzz"_s, u"past"_s, u"the end"_s, u"dropped"_s}},
        {4, {QString()}},
        {0, {}},
    };
    const QStringList before = {u"a"_s, u"bb"_s, QString(), u"dddd"_s, u"e"_s};
    for (const Case& c : cases) {
        CGridCtrl piece(3, 5);
        CGridCtrl cells(3, 5);
        for (int col = 0; col < 5; ++col) {
            piece.SetItemText(1, col, before[col]);
            cells.SetItemText(1, col, before[col]);
        }
        EXPECT_TRUE(piece.SetItemTexts(1, c.first, c.texts));
        for (int i = 0; i < c.texts.size() && c.first + i < 5; ++i)
            cells.SetItemText(1, c.first + i, c.texts[i]);
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(piece.GetItemText(1, col), cells.GetItemText(1, col))
                << c.first << " " << col;
            EXPECT_EQ(piece.GetItemText(0, col), QString());
            EXPECT_EQ(piece.GetItemText(2, col), QString());
        }
    }
    CGridCtrl grid(2, 2);
    EXPECT_FALSE(grid.SetItemTexts(2, 0, {u"x"_s}));
    EXPECT_FALSE(grid.SetItemTexts(0, 2, {u"x"_s}));
    EXPECT_FALSE(grid.SetItemTexts(-1, 0, {u"x"_s}));
}
