#include "GridTestSupport.h"

#include "ui/grid/GridTitleTip.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

using namespace Qt::StringLiterals;
using Seq = std::vector<std::tuple<int, int, int>>;
// A bound on waiting for what the event loop does next: gross, so that a busy machine never
// decides a verdict.
constexpr int kGrossWaitMs = 10000;

TEST(GridView, BigGridKeepsTitlesAndHasTheRightRanges)
{
    CGridCtrl grid;
    FillGrid(grid, 2000, 30);
    ShowGrid(grid);
    const QRect client = grid.viewport()->rect();
    const int H = grid.GetFixedRowsHeight();
    const int total = grid.GetTotalHeight();
    EXPECT_EQ(total, 2000 * 18);
    EXPECT_EQ(grid.GetVScrollMax(), total - H - 1);
    EXPECT_EQ(grid.verticalScrollBar()->pageStep(), client.height() - H);
    // The last position shows the end of the rows at the bottom edge.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), total - client.height());
    EXPECT_EQ(grid.GetHScrollMax(), grid.GetTotalWidth() - 40 - 1);

    grid.OnVScroll(CGridCtrl::SB_BOTTOM);
    grid.OnHScroll(CGridCtrl::SB_BOTTOM);
    QPoint origin;
    ASSERT_TRUE(grid.GetCellOrigin(0, 0, &origin));
    EXPECT_EQ(origin, QPoint(0, 0)); // the corner and titles never move
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(5, 5)), CCellID(0, 0));
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(5, 30)).col, 0);
    const CCellRange vis = grid.GetVisibleRange();
    EXPECT_EQ(vis.maxRow, 1999);
    EXPECT_EQ(vis.maxCol, 29);
    QRect last;
    ASSERT_TRUE(grid.GetCellRect(1999, 29, &last));
    EXPECT_LE(last.bottom(), client.bottom());
    EXPECT_GT(last.bottom(), client.bottom() - 18);
    EXPECT_FALSE(grid.IsCellVisible(1, 1));

    // Line down at the end changes nothing; line up steps one row.
    const int pos = grid.GetScrollOffset(CGridCtrl::SB_VERT);
    grid.OnVScroll(CGridCtrl::SB_LINEDOWN);
    EXPECT_EQ(grid.GetScrollOffset(CGridCtrl::SB_VERT), pos);
    const int topRow = grid.GetTopLeftScrollCell().row;
    grid.OnVScroll(CGridCtrl::SB_LINEUP);
    EXPECT_EQ(grid.GetTopLeftScrollCell().row, topRow - 1);
}

TEST(GridView, ContentThatFitsHasNoScrollRange)
{
    CGridCtrl grid;
    FillGrid(grid, 5, 3);
    ShowGrid(grid);
    EXPECT_EQ(grid.GetVScrollMax(), 0);
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 0);
}

// Widths set after the counts (as every dialog does) reach the scroll range at once.
TEST(GridView, WidthsSetAfterTheCountsUpdateTheRange)
{
    CGridCtrl grid;
    grid.SetColumnCount(20);
    grid.SetRowCount(10);
    grid.SetFixedRowCount(1);
    ShowGrid(grid);
    for (int c = 0; c < 20; ++c)
        grid.SetColumnWidth(c, 100);
    QApplication::processEvents();
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 2000 - grid.viewport()->width());
    grid.OnHScroll(CGridCtrl::SB_BOTTOM);
    EXPECT_EQ(grid.GetVisibleRange().maxCol, 19);

    // Heights likewise: the last rows are reachable at once.
    for (int r = 0; r < 10; ++r)
        grid.SetRowHeight(r, 60);
    QApplication::processEvents();
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 600 - grid.viewport()->height());
    grid.OnVScroll(CGridCtrl::SB_BOTTOM);
    EXPECT_EQ(grid.GetVisibleRange().maxRow, 9);
}

TEST(GridView, WheelScrollsTheSystemLinesPerNotch)
{
    CGridCtrl grid;
    FillGrid(grid, 200, 5);
    ShowGrid(grid);
    grid.m_nWheelLines = 3;
    QWheelEvent down(QPointF(50, 50), QPointF(grid.viewport()->mapToGlobal(QPoint(50, 50))),
                     QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.GetTopLeftScrollCell().row, 4);
    grid.m_nWheelLines = -1; // a page per notch
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.GetScrollOffset(CGridCtrl::SB_VERT),
              3 * 18 + grid.viewport()->height() - 18);
}

TEST(GridView, ClickOnANewCellNotifiesInOrderAndAReclickNothing)
{
    CGridCtrl grid;
    FillGrid(grid, 20, 6);
    ShowGrid(grid);
    grid.m_bEditable = false;
    grid.SetFocusCell(1, 1);
    NotifyLog log(grid);
    int clicks = 0;
    QObject::connect(&grid, &CGridCtrl::clicked, [&](int) { ++clicks; });
    Click(grid, CellPoint(grid, 3, 2));
    EXPECT_EQ(log.codes(), (Seq{{GRIDN_FOCUSCHANGING, 1, 1},
                                {GRIDN_FOCUSCHANGED, 3, 2},
                                {GRIDN_FOCUSCHANGING, 3, 2}}));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_TRUE(grid.GetItemState(3, 2) & GRIDIS_SELECTED);
    EXPECT_EQ(clicks, 0); // the command is posted
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    log.clear();
    Click(grid, CellPoint(grid, 3, 2));
    EXPECT_TRUE(log.all.empty());

    // A click on a column title selects the column and focuses its first scrollable row.
    log.clear();
    Click(grid, CellPoint(grid, 0, 4));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 4));
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(1, 4, 19, 4));
    EXPECT_EQ(log.codes().back(), std::make_tuple(int(GRIDN_FOCUSCHANGING), 0, 4));
    // Ctrl+click adds to the selection; a plain click drops it.
    Click(grid, CellPoint(grid, 2, 1), Qt::ControlModifier);
    EXPECT_EQ(grid.GetSelectedCount(), 20);
    Click(grid, CellPoint(grid, 2, 2));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    // The corner selects every scrollable cell.
    Click(grid, QPoint(5, 5));
    EXPECT_EQ(grid.GetSelectedCount(), 19 * 5);
}

TEST(GridView, DraggingASelectionMovesTheFocusAlong)
{
    CGridCtrl grid;
    FillGrid(grid, 20, 6);
    ShowGrid(grid);
    NotifyLog log(grid);
    QWidget* vp = grid.viewport();
    SendMouse(vp, QEvent::MouseButtonPress, CellPoint(grid, 2, 1), Qt::LeftButton,
              Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, CellPoint(grid, 3, 2), Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, CellPoint(grid, 4, 2), Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, CellPoint(grid, 4, 2), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(2, 1, 4, 2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 2));
    EXPECT_EQ(log.count(GRIDN_FOCUSCHANGED), 3);
}

TEST(GridView, KeyboardMovesAndSelects)
{
    CGridCtrl grid;
    FillGrid(grid, 30, 12);
    ShowGrid(grid);
    Click(grid, CellPoint(grid, 3, 2));
    Key(grid, Qt::Key_Down, Qt::ShiftModifier);
    Key(grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(3, 2, 5, 2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(5, 2));
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(6, 2, 6, 2));

    // Tab in the last column: first scrollable column of the next row, view back at the left.
    grid.SetFocusCell(6, 10);
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(6, 11));
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(7, 1));
    EXPECT_EQ(grid.GetScrollOffset(CGridCtrl::SB_HORZ), 0);
    Key(grid, Qt::Key_Backtab);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(6, 11));

    // The ends of the grid: nothing moves.
    grid.SetFocusCell(29, 11);
    NotifyLog log(grid);
    Key(grid, Qt::Key_Down);
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(29, 11));
    EXPECT_TRUE(log.all.empty());
    Key(grid, Qt::Key_Home);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 11));
    Key(grid, Qt::Key_End);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(29, 11));
    EXPECT_TRUE(grid.IsCellVisible(29, 11));
}

TEST(GridView, PageKeysMoveByWhatTheViewMoved)
{
    CGridCtrl grid;
    FillGrid(grid, 300, 4);
    ShowGrid(grid);
    grid.SetFocusCell(2, 1);
    Key(grid, Qt::Key_PageDown);
    const int moved = grid.GetTopLeftScrollCell().row - 1;
    EXPECT_GT(moved, 10);
    EXPECT_EQ(grid.GetFocusCell().row, 2 + moved);
    Key(grid, Qt::Key_PageUp);
    EXPECT_EQ(grid.GetFocusCell().row, 2);
    Key(grid, Qt::Key_PageUp); // the view did not move: first scrollable row
    EXPECT_EQ(grid.GetFocusCell().row, 1);
}

TEST(GridView, DeleteEmptiesAndNotifies)
{
    CGridCtrl grid;
    FillGrid(grid, 5, 4);
    ShowGrid(grid);
    NotifyLog log(grid);
    grid.SetFocusCell(2, 2);
    log.clear();
    Key(grid, Qt::Key_Delete);
    EXPECT_EQ(grid.GetItemText(2, 2), QString());
    EXPECT_EQ(log.codes(), (Seq{{GRIDN_ENDEDIT, 2, 2}}));
    grid.SetFocusCell(2, 3);
    grid.SetItemState(2, 3, grid.GetItemState(2, 3) | GRIDIS_READONLY);
    log.clear();
    Key(grid, Qt::Key_Delete);
    EXPECT_EQ(grid.GetItemText(2, 3), u"2,3"_s);
    EXPECT_TRUE(log.all.empty());
}

TEST(GridView, DraggingAColumnEdgeSizesTheColumn)
{
    CGridCtrl grid;
    FillGrid(grid, 10, 5); // column 0 is 40 wide, so column 1 starts at x=40 and ends at 100
    ShowGrid(grid);
    QWidget* vp = grid.viewport();
    SendMouse(vp, QEvent::MouseMove, QPoint(100, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid.m_nMouseMode, GRIDMOUSE_OVER_COLUMN_EDGE);
    SendMouse(vp, QEvent::MouseButtonPress, QPoint(100, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(grid.m_nMouseMode, GRIDMOUSE_SIZING_COLUMN);
    SendMouse(vp, QEvent::MouseMove, QPoint(160, 5), Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, QPoint(160, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(grid.GetColumnWidth(1), 120);
    EXPECT_EQ(grid.GetColumnWidth(2), 60);

    // Released where it was pressed: nothing changes.
    SendMouse(vp, QEvent::MouseMove, QPoint(160, 5), Qt::NoButton, Qt::NoButton);
    SendMouse(vp, QEvent::MouseButtonPress, QPoint(160, 5), Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, QPoint(160, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(grid.GetColumnWidth(1), 120);
}

TEST(GridView, DoubleClickOnAnEdgeFitsTheWidestText)
{
    CDropDownGridCtrl grid;
    FillGrid(grid, 10, 5);
    ShowGrid(grid);
    grid.SetItemText(6, 2, u"一段相当长的备注文字"_s);
    int widest = 0;
    for (int r = 0; r < 10; ++r)
        widest = qMax(widest, grid.MeasureCell(r, 2).width());
    QWidget* vp = grid.viewport();
    const QPoint edge(160, 5); // right edge of column 2 (100..159)
    SendMouse(vp, QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(grid.GetColumnWidth(2), widest);
    EXPECT_GT(widest, 60);
    EXPECT_EQ(grid.GetCellEditor(), nullptr);
}

TEST(GridView, CutOffTextShowsTheTitleTip)
{
    QWidget window;
    CGridCtrl grid(0, 0, 0, 0, &window);
    FillGrid(grid, 10, 4);
    grid.SetItemText(2, 2, u"放不下的一段很长的文字"_s);
    window.resize(400, 300);
    grid.setGeometry(0, 0, 400, 300);
    grid.SubclassWindow();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid.setFocus();
    QWidget* vp = grid.viewport();
    SendMouse(vp, QEvent::MouseMove, CellPoint(grid, 3, 2), Qt::NoButton, Qt::NoButton);
    ASSERT_NE(grid.GetTitleTip(), nullptr);
    EXPECT_FALSE(grid.GetTitleTip()->isVisible()); // "3,2" fits
    SendMouse(vp, QEvent::MouseMove, CellPoint(grid, 2, 2), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(grid.GetTitleTip()->isVisible());
    EXPECT_EQ(grid.GetTitleTip()->text(), u" 放不下的一段很长的文字 "_s);
    grid.GetTitleTip()->Hide();
}

TEST(GridView, FixedTitlesOfTheFocusLineAreDrawnDifferently)
{
    CGridCtrl grid;
    FillGrid(grid, 10, 5);
    ShowGrid(grid);
    grid.m_crBack = QColor(255, 255, 224);
    const QString titles[] = {u"序号"_s, u"产品名称"_s, u"规格型号"_s, u"数量"_s, u"备注"_s};
    GRIDITEM item;
    item.mask = GRIDIF_TEXT | GRIDIF_FORMAT;
    item.nFormat = 0x811;
    for (int c = 0; c < 5; ++c) {
        item.col = c;
        item.strText = titles[c];
        grid.SetItem(&item);
    }
    grid.SelectRange(2, 1, 4, 3);
    grid.SetFocusCell(3, 2);
    const QImage img = grid.viewport()->grab().toImage();
    QRect focus, selected, plain;
    grid.GetCellRect(3, 2, &focus);
    grid.GetCellRect(2, 2, &selected);
    grid.GetCellRect(6, 4, &plain);
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(img.pixelColor(focus.topLeft()), QColor(Qt::black)); // the frame
    EXPECT_NE(img.pixelColor(focus.center() + QPoint(20, 0)), highlight); // never selected look
    EXPECT_EQ(img.pixelColor(selected.topLeft() + QPoint(40, 2)), highlight);
    EXPECT_EQ(img.pixelColor(plain.topLeft() + QPoint(40, 2)), QColor(255, 255, 224));
    EXPECT_EQ(img.pixelColor(plain.bottomRight()), QColor(Qt::black)); // grid line
    if (qEnvironmentVariableIsSet("MERVANTA_GRID_SHOT")) {
        QImage shot = grid.grab().toImage();
        shot.save(qEnvironmentVariable("MERVANTA_GRID_SHOT"));
    }
}

TEST(GridView, SystemColourChangeSparesColoursADialogSet)
{
    CGridCtrl a, b;
    a.m_crBack = QColor(255, 255, 224);
    const QPalette old = QApplication::palette();
    QPalette pal = old;
    pal.setColor(QPalette::Base, QColor(10, 20, 30));
    QApplication::setPalette(pal);
    QApplication::processEvents();
    EXPECT_EQ(a.m_crBack, QColor(255, 255, 224));
    EXPECT_EQ(b.m_crBack, QColor(10, 20, 30));
    QApplication::setPalette(old);
}

// Texts set while filling a shown grid never repaint it; the dialog's one repaint at the end
// paints the view once.
TEST(GridView, AFillPaintsNothingUntilTheDialogRepaints)
{
    CGridCtrl grid;
    FillGrid(grid, 200, 10);
    ShowGrid(grid);
    QApplication::processEvents();
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    grid.viewport()->installEventFilter(&counter);
    for (int r = 1; r < 200; ++r)
        for (int c = 1; c < 10; ++c)
            grid.SetItemText(r, c, u"新%1"_s.arg(r * 10 + c));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    grid.viewport()->update();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    grid.viewport()->removeEventFilter(&counter);
}

// A big list: positions stay right to the last row (timings are in bench/grid).
TEST(GridView, HundredThousandRowsScrollToTheEnd)
{
    CGridCtrl grid;
    grid.SetColumnCount(20);
    grid.SetRowCount(100000);
    grid.SetFixedRowCount(1);
    for (int r = 0; r < 100000; ++r) {
        grid.SetRowHeight(r, 18);
        grid.SetItemText(r, 0, QString::number(r));
    }
    ShowGrid(grid, 800, 600);
    grid.SetRowHeight(50000, 40);
    QApplication::processEvents();
    EXPECT_EQ(grid.GetTotalHeight(), 100000 * 18 + 22);
    grid.OnVScroll(CGridCtrl::SB_BOTTOM);
    EXPECT_EQ(grid.GetVisibleRange().maxRow, 99999);
    grid.SetFocusCell(99999, 3);
    Key(grid, Qt::Key_Home);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 3));
    EXPECT_EQ(grid.GetTopLeftScrollCell().row, 1);
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(5, 18 + 18 * 10 + 3)).row, 11);
}

// A form opened from the focus notification takes the mouse while the button is held; its
// release never reaches the grid. Once the form closes, nothing moves by itself: no auto-scroll
// steps the focus on (which would open the form again on every row).
TEST(GridView, AReleaseLostToAModalFormStopsTheAutoScroll)
{
    CGridCtrl grid;
    FillGrid(grid, 40, 6);
    ShowGrid(grid, 400, 200);
    grid.SetFocusCell(1, 1);
    int forms = 0;
    QObject::connect(&grid, &CGridCtrl::notify, [&](const GRIDNOTIFY& n) {
        if (n.code != GRIDN_FOCUSCHANGED)
            return;
        ++forms;
        QDialog form(&grid);
        form.resize(100, 80);
        QTimer::singleShot(0, &form, [&form] {
            QTest::mouseRelease(&form, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            form.accept();
        });
        form.exec();
    });
    const QPoint below = grid.viewport()->mapToGlobal(QPoint(50, grid.viewport()->height() + 40));
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(grid, 3, 2));
    QCursor::setPos(below);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    // However late a busy machine turns the event loop, the drag ends without a step.
    EXPECT_TRUE(QTest::qWaitFor([&grid] { return grid.m_nAutoScrollTimer == 0; }, kGrossWaitMs));
    QTest::qWait(2 * grid.m_nAutoScrollPeriod);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    EXPECT_EQ(grid.m_nAutoScrollTimer, 0);
    EXPECT_EQ(grid.m_nMouseMode, GRIDMOUSE_NONE);
}

// The other ways the grid loses a drag: the button goes up outside any window of the program,
// another window takes the focus, the grid is hidden. Each ends the drag where it stands.
TEST(GridView, AutoScrollEndsWhenTheDragIsLost)
{
    enum Loss { ButtonUp, FocusLost, Hidden };
    for (Loss loss : {ButtonUp, FocusLost, Hidden}) {
        SCOPED_TRACE(int(loss));
        QWidget window;
        window.resize(420, 220);
        CGridCtrl grid;
        grid.setParent(&window);
        FillGrid(grid, 40, 6);
        grid.setFrameShape(QFrame::NoFrame);
        grid.setGeometry(0, 0, 400, 200);
        grid.m_bShowTitleTips = false;
        grid.SubclassWindow();
        window.show();
        QApplication::processEvents();
        grid.UpdateScrollBars();
        QLineEdit other(&window);
        other.setGeometry(0, 200, 100, 20);
        other.show();

        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(grid, 3, 2));
        ASSERT_NE(grid.m_nAutoScrollTimer, 0);
        QCursor::setPos(grid.viewport()->mapToGlobal(QPoint(50, 260)));
        if (loss == ButtonUp) {
            QTest::mouseRelease(&other, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        } else if (loss == FocusLost) {
            other.setFocus(Qt::ActiveWindowFocusReason);
            QApplication::processEvents();
        } else {
            grid.hide();
        }
        const CCellID focus = grid.GetFocusCell();
        EXPECT_TRUE(
            QTest::qWaitFor([&grid] { return grid.m_nAutoScrollTimer == 0; }, kGrossWaitMs));
        EXPECT_EQ(grid.GetFocusCell(), focus);
        EXPECT_EQ(grid.m_nAutoScrollTimer, 0);
        EXPECT_EQ(grid.m_nMouseMode, GRIDMOUSE_NONE);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton); // leave the button state clean
    }
}

// While the button is held with the pointer below the grid, the grid does scroll on.
TEST(GridView, AutoScrollMovesWhileTheButtonIsHeld)
{
    CGridCtrl grid;
    FillGrid(grid, 40, 6);
    ShowGrid(grid, 400, 200);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(grid, 3, 2));
    QCursor::setPos(grid.viewport()->mapToGlobal(QPoint(50, grid.viewport()->height() + 40)));
    EXPECT_TRUE(QTest::qWaitFor([&grid] { return grid.GetFocusCell().row > 3; }, kGrossWaitMs));
    EXPECT_GT(grid.GetFocusCell().row, 3);
    EXPECT_EQ(grid.GetSelectedRange().minRow, 3);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(grid, 5, 2));
    EXPECT_EQ(grid.m_nAutoScrollTimer, 0);
}

// Typing with no focus cell starts nothing and leaves the view where it was.
TEST(GridView, TypingWithoutAFocusCellKeepsTheView)
{
    CGridCtrl grid;
    FillGrid(grid, 200, 6);
    ShowGrid(grid, 400, 200);
    grid.OnVScroll(CGridCtrl::SB_PAGEDOWN);
    grid.OnVScroll(CGridCtrl::SB_PAGEDOWN);
    const int top = grid.GetTopLeftScrollCell().row;
    ASSERT_GT(top, 1);
    grid.SetFocusCell(-1, -1);
    QTest::keyClick(&grid, Qt::Key_5, Qt::NoModifier);
    QTest::keyClick(&grid, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(grid.GetTopLeftScrollCell().row, top);
    EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr);
}

// Select all and clear on 10^5 x 20 cells: the cleared selection keeps no memory, so the keys
// after it cost what they cost before.
TEST(GridView, ClearingAHugeSelectionGivesBackItsMemory)
{
    CGridCtrl grid(100001, 21, 1, 1);
    grid.SetFocusCell(1, 1);
    const QList<int> keys = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up};
    auto pressKeys = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 25; ++i)
            for (int k : keys)
                QTest::keyClick(&grid, Qt::Key(k));
        return t.nsecsElapsed();
    };
    const qint64 before = pressKeys();
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(grid.GetSelectedCount(), 100000 * 20);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_LT(grid.GetSelectionCapacity(), 1000);
    const qint64 after = pressKeys();
    // Gross, so that a busy machine never decides it: a selection kept whole costs far more.
    EXPECT_LT(after, 10 * before + 200'000'000) << before << " ns before, " << after << " after";
}

namespace {

// The first and last pixel columns inside rect that hold ink (a pixel darker than mid grey).
std::pair<int, int> inkColumns(const QImage& img, const QRect& rect)
{
    int first = -1, last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// The largest figure of a shop in a narrow column, right-aligned, centred or left: drawn whole
// inside its cell (smaller), never with its leading digits cut off.
TEST(GridView, FiguresAreDrawnWholeInNarrowColumns)
{
    const quint32 formats[] = {CGridCtrl::DT_RIGHT | CGridCtrl::DT_SINGLELINE | CGridCtrl::DT_VCENTER,
                               CGridCtrl::DT_CENTER | CGridCtrl::DT_SINGLELINE | CGridCtrl::DT_VCENTER,
                               CGridCtrl::DT_SINGLELINE | CGridCtrl::DT_VCENTER};
    for (quint32 format : formats) {
        CGridCtrl grid;
        FillGrid(grid, 3, 3, 1, 1, 60);
        ShowGrid(grid);
        grid.SetItemText(1, 1, u""_s);
        grid.SetItemText(1, 2, u"40288057261.37"_s);
        grid.SetItemFormat(1, 2, format);
        grid.SetItemText(2, 2, u""_s);
        const QImage img = grid.viewport()->grab().toImage();
        QRect cell;
        grid.GetCellRect(1, 2, &cell);
        // Inside the cell's grid lines.
        const auto [first, last] = inkColumns(img, cell.adjusted(1, 1, -2, -2));
        ASSERT_GE(first, 0) << format;
        EXPECT_GT(first, cell.left() + 1) << format;
        EXPECT_LT(last, cell.right() - 2) << format;
    }
    EXPECT_TRUE(CGridCtrl::IsFigure(u"-1,234.56"_s));
    EXPECT_TRUE(CGridCtrl::IsFigure(u".5"_s));
    EXPECT_FALSE(CGridCtrl::IsFigure(u"2008-1-5"_s));
    EXPECT_FALSE(CGridCtrl::IsFigure(u"品名1"_s));
    EXPECT_FALSE(CGridCtrl::IsFigure(u"-"_s));
}
