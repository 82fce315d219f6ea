/*
 * Checks how a layout table moves and stretches controls when their dialog changes size. Apply is
 * tested alone on one rectangle; the fixture then binds a table to four labels in a 400 x 300
 * dialog and calls Resize with new sizes, without resizing the dialog itself. SetTable has to come
 * before Resize, as it gives the starting size and the lookup from control numbers to widgets.
 */
#include "ui/ControlLayout.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(ControlLayoutApply, ModesShiftByTruncatedShares)
{
    const QRect r(10, 20, 100, 50);
    struct Case
    {
        int mode;
        int percent;
        int dx, dy;
        QRect expected;
    };
    // Each share is delta * percent / 100 cut toward zero. Growing by 9 at 50 percent gives 4, so
    // 100 x 50 becomes 104 x 54; moving by -3 at 50 percent gives -1, so x goes from 10 to 9.
    const Case cases[] = {
        {LAYOUT_MOVE_X, 50, 100, 40, QRect(60, 20, 100, 50)},
        {LAYOUT_MOVE_Y, 50, 100, 40, QRect(10, 40, 100, 50)},
        {LAYOUT_MOVE_XY, 100, 7, -3, QRect(17, 17, 100, 50)},
        {LAYOUT_GROW_X, 100, 100, 40, QRect(10, 20, 200, 50)},
        {LAYOUT_GROW_Y, 25, 100, 40, QRect(10, 20, 100, 60)},
        {LAYOUT_GROW_XY, 50, 9, 9, QRect(10, 20, 104, 54)},
        {LAYOUT_GROW_X_MOVE_Y, 100, 5, 6, QRect(10, 26, 105, 50)},
        {LAYOUT_MOVE_X, 50, -3, 0, QRect(9, 20, 100, 50)}, // toward zero: -1, not -2
        {7, 100, 50, 50, r},                               // unknown mode
    };
    for (const Case& c : cases)
        EXPECT_EQ(CControlLayout::Apply(r, c.mode, c.percent, c.dx, c.dy), c.expected)
            << "mode " << c.mode << " dx " << c.dx;
}

struct LayoutFixture : ::testing::Test
{
    QWidget dialog;
    QLabel* mover = new QLabel(&dialog);   // 1001
    QLabel* grower = new QLabel(&dialog);  // 1002
    QLabel* both = new QLabel(&dialog);    // 1003
    QLabel* inert = new QLabel(&dialog);   // 1004
    CControlLayout layout;

    LayoutFixture()
    {
        dialog.resize(400, 300);
        mover->setGeometry(300, 10, 80, 20);
        grower->setGeometry(10, 40, 380, 200);
        both->setGeometry(10, 250, 50, 20);
        inert->setGeometry(5, 5, 10, 10);
    }
    // Null for a number without a control, as 4711 in the table, which the layout has to pass
    // over.
    QWidget* lookup(unsigned id)
    {
        switch (id) {
        case 1001: return mover;
        case 1002: return grower;
        case 1003: return both;
        case 1004: return inert;
        default: return nullptr;
        }
    }
    void useTable(const LAYOUTENTRY* table, int count)
    {
        // The dialog's size at this call is the base that later sizes are measured from.
        layout.SetTable(table, count, dialog.size(), [this](unsigned id) { return lookup(id); });
    }
};

const LAYOUTENTRY kTable[] = {
    {1001, LAYOUT_MOVE_X, 50},
    {1002, LAYOUT_GROW_XY, 100},
    {1003, LAYOUT_MOVE_Y, 100}, // one control under two entries
    {1003, LAYOUT_GROW_X, 50},
    {1004, LAYOUT_MOVE_X, 101}, // out of range: skipped
    {1004, LAYOUT_MOVE_Y, -1},
    {4711, LAYOUT_GROW_X, 100}, // no such control
};

TEST_F(LayoutFixture, GrowingMovesAndStretchesByTheTable)
{
    useTable(kTable, int(std::size(kTable)));
    // 100 wider and 30 taller: mover goes 50 right, grower gains 100 x 30, and both adds up its
    // two entries, 30 down and 50 wider.
    layout.Resize(QSize(500, 330));
    EXPECT_EQ(mover->geometry(), QRect(350, 10, 80, 20));
    EXPECT_EQ(grower->geometry(), QRect(10, 40, 480, 230));
    EXPECT_EQ(both->geometry(), QRect(10, 280, 100, 20));
    EXPECT_EQ(inert->geometry(), QRect(5, 5, 10, 10));
}

TEST_F(LayoutFixture, SmallStepsAddUpAndGrowingBackRestores)
{
    useTable(kTable, int(std::size(kTable)));
    // Half of a one-pixel step is cut to 0, so adding up rounded steps would leave mover at 300.
    // Taken over the whole change it is 10 * 50 / 100 = 5, hence 305.
    for (int w = 401; w <= 410; ++w)
        layout.Resize(QSize(w, 300));
    EXPECT_EQ(mover->geometry().left(), 305); // as far as one 10-pixel step

    // Uneven widths and heights from 300 to 306 would leave rounding errors behind if they piled
    // up; back at the base size the geometry must match exactly.
    for (int w = 411; w <= 500; w += 3)
        layout.Resize(QSize(w, 300 + w % 7));
    layout.Resize(QSize(400, 300));
    EXPECT_EQ(mover->geometry(), QRect(300, 10, 80, 20));
    EXPECT_EQ(grower->geometry(), QRect(10, 40, 380, 200));
    EXPECT_EQ(both->geometry(), QRect(10, 250, 50, 20));
}

TEST_F(LayoutFixture, ControlMovedByOthersIsTakenFromWhereItStands)
{
    useTable(kTable, int(std::size(kTable)));
    layout.Resize(QSize(500, 300));
    grower->setGeometry(10, 40, 440, 200); // a splitter bar took 40 pixels from it
    // The width set from outside is kept as the new start: 440 + 20 = 460, and 440 again when the
    // 20 pixels go.
    layout.Resize(QSize(520, 300));
    EXPECT_EQ(grower->geometry(), QRect(10, 40, 460, 200));
    layout.Resize(QSize(500, 300));
    EXPECT_EQ(grower->geometry(), QRect(10, 40, 440, 200));
}

TEST_F(LayoutFixture, NoTableMovesNothing)
{
    // A null table counts as none even with a count of 3; a real table with a count of 0 moves
    // nothing either.
    useTable(nullptr, 3);
    EXPECT_FALSE(layout.hasTable());
    useTable(kTable, 0);
    layout.Resize(QSize(600, 400));
    EXPECT_EQ(mover->geometry(), QRect(300, 10, 80, 20));
}

} // namespace
