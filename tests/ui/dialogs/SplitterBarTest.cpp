/*
 * Drives a splitter bar with synthetic mouse events and checks where it stops and what distance it
 * reports. The fixture collects each reported distance, and its drag helper presses at the bar's
 * centre, moves once and releases. A range must be set before a drag can move the bar. The last
 * tests cover the static operations with which a dialog resizes or shifts the neighbouring
 * controls by the reported distance.
 */
#include "MouseHelpers.h"
#include "ui/SplitterBar.h"

#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct SplitterFixture : ::testing::Test
{
    // Declared before bar so that bar is destroyed first: a parent widget deletes the children it
    // still has, and bar is a member, not a heap object.
    QWidget dialog;
    CSplitterBar bar;
    QList<int> moves;

    SplitterFixture()
    {
        dialog.resize(1000, 400);
        dialog.move(170, 90); // anywhere on the screen: the limits are the dialog's own
        QObject::connect(&bar, &CSplitterBar::moved, [this](int d) { moves.append(d); });
    }
    // Drags from the bar's centre to x (vertical bar) or y (horizontal bar) in the dialog.
    void drag(int to)
    {
        const QPoint centre = bar.rect().center();
        press(&bar, centre);
        const QPoint target = bar.orientation() == SPLITBAR_VERTICAL
                                  ? QPoint(to, bar.geometry().center().y())
                                  : QPoint(bar.geometry().center().x(), to);
        moveTo(&bar, bar.mapFromParent(target));
        // Mapped again because the bar may have moved under the mouse; the same point in the
        // dialog then has other coordinates in the bar.
        release(&bar, bar.mapFromParent(target));
    }
};

TEST_F(SplitterFixture, PlaceholderShapeGivesOrientationAndFivePixels)
{
    bar.Create(QRect(298, 10, 20, 300), &dialog, 1200);
    EXPECT_EQ(bar.orientation(), SPLITBAR_VERTICAL);
    // The left five pixels of the placeholder are kept, so the centre is 298 + 2 = 300.
    EXPECT_EQ(bar.geometry(), QRect(298, 10, 5, 300));
    EXPECT_EQ(bar.property("ctrlId").toInt(), 1200);

    CSplitterBar square;
    square.Create(QRect(10, 10, 40, 40), &dialog, 1201);
    // Equal sides count as horizontal; vertical needs more height than width.
    EXPECT_EQ(square.orientation(), SPLITBAR_HORIZONTAL);
    EXPECT_EQ(square.geometry(), QRect(10, 45, 40, 5)); // the bottom five pixels
}

TEST_F(SplitterFixture, DragIsClampedToTheRange)
{
    bar.Create(QRect(298, 10, 20, 300), &dialog, 1200); // centre x = 300
    bar.SetRange(200, 500);
    // The range is a distance to either side of the centre: 300 - 200 = 100 and 300 + 500 = 800.
    EXPECT_EQ(bar.minimum(), 100);
    EXPECT_EQ(bar.maximum(), 800);

    struct Case
    {
        int to;
        int expected;
    };
    // Each drag starts where the previous one left the bar.
    for (const Case& c : {Case{340, 40}, Case{950, 460}, Case{20, -700}, Case{300, 200}}) {
        moves.clear();
        drag(c.to);
        ASSERT_EQ(moves.size(), 1) << c.to;
        // The distance is what the bar really travelled. From 340, a drag to 950 stops at 800 and
        // reports 460; from there, a drag to 20 stops at 100 and reports -700.
        EXPECT_EQ(moves.first(), c.expected) << c.to;
        EXPECT_FALSE(bar.isDragging());
    }
    EXPECT_EQ(bar.geometry().left() + bar.width() / 2, 300);
}

TEST_F(SplitterFixture, ReleaseWithoutMovingReportsZero)
{
    bar.Create(QRect(298, 10, 20, 300), &dialog, 1200);
    bar.SetRange(200, 500);
    const QRect before = bar.geometry();
    press(&bar, bar.rect().center());
    release(&bar, bar.rect().center());
    EXPECT_EQ(moves, QList<int>{0});
    EXPECT_EQ(bar.geometry(), before);
}

TEST_F(SplitterFixture, BarWithoutRangeCannotMove)
{
    bar.Create(QRect(10, 200, 600, 30), &dialog, 1200); // horizontal, centre y = 227
    drag(300);
    // The mouse travels 300 - 227 = 73 pixels, but without a range the bar stays, and the release
    // still reports, with 0.
    EXPECT_EQ(moves, QList<int>{0});
    EXPECT_EQ(bar.geometry(), QRect(10, 225, 600, 5));
}

TEST_F(SplitterFixture, DialogRePlacesItsControlsWithTheStaticOperations)
{
    QLabel left(&dialog), right(&dialog), far(&dialog);
    left.setGeometry(10, 10, 288, 300);
    right.setGeometry(305, 10, 300, 300);
    far.setGeometry(620, 10, 50, 20);
    bar.Create(QRect(298, 10, 7, 300), &dialog, 1200);
    bar.SetRange(200, 500);
    QObject::connect(&bar, &CSplitterBar::moved, [&](int d) {
        // The anchor names the edge that moves. With d = 40 the left label's right edge goes out
        // to a width of 328, while the right label loses 40 at its left edge and still ends at
        // 605.
        CSplitterBar::ChangeWidth(&left, d, SPLITBAR_ANCHOR_RIGHT);
        CSplitterBar::ChangeWidth(&right, -d, SPLITBAR_ANCHOR_LEFT);
        // ChangePos takes its x argument off the position, so -40 moves the label right, from 620
        // to 660.
        CSplitterBar::ChangePos(&far, -d, 0);
    });
    drag(340);
    EXPECT_EQ(moves, QList<int>{40});
    EXPECT_EQ(left.geometry(), QRect(10, 10, 328, 300));
    EXPECT_EQ(right.geometry(), QRect(345, 10, 260, 300));
    EXPECT_EQ(far.geometry(), QRect(660, 10, 50, 20));
}

TEST(SplitterStatics, AnchorsThatDoNotFitTheOperationLeaveTheControl)
{
    QWidget dialog;
    QLabel ctrl(&dialog);
    ctrl.setGeometry(50, 60, 100, 80);
    for (unsigned anchor : {SPLITBAR_ANCHOR_BOTTOM, SPLITBAR_ANCHOR_TOP, 0u, 9u})
        CSplitterBar::ChangeWidth(&ctrl, 25, anchor);
    for (unsigned anchor : {SPLITBAR_ANCHOR_RIGHT, SPLITBAR_ANCHOR_LEFT})
        CSplitterBar::ChangeHeight(&ctrl, 25, anchor);
    EXPECT_EQ(ctrl.geometry(), QRect(50, 60, 100, 80));

    CSplitterBar::ChangeHeight(&ctrl, 10, SPLITBAR_ANCHOR_BOTTOM);
    CSplitterBar::ChangeHeight(&ctrl, 5, SPLITBAR_ANCHOR_TOP);
    CSplitterBar::ChangePos(&ctrl, -3, 4);
    // The height grows by 10 at the bottom and 5 at the top, giving 95 with the top at 55. Then x
    // becomes 50 - (-3) = 53, while y has its argument added: 55 + 4 = 59.
    EXPECT_EQ(ctrl.geometry(), QRect(53, 59, 100, 95));

    QLabel orphan; // no parent window: nothing happens
    orphan.setGeometry(1, 2, 3, 4);
    CSplitterBar::ChangeWidth(&orphan, 10, SPLITBAR_ANCHOR_RIGHT);
    CSplitterBar::ChangePos(&orphan, 10, 10);
    EXPECT_EQ(orphan.geometry(), QRect(1, 2, 3, 4));
}

} // namespace
