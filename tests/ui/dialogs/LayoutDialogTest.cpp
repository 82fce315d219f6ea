/*
 * Checks that a layout table moves and stretches a dialog's controls as the dialog is resized. The
 * test dialog places and tags its labels in the constructor and hands over the table while it is
 * being initialised. The fixture shows the dialog, which triggers that step, and the tests then
 * resize it and compare geometry with values worked out from the opening size of 400 by 300.
 */
#include "ui/LayoutDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSizeGrip>
#include <gtest/gtest.h>

namespace {

const LAYOUTENTRY kLayout[] = {
    {1001, LAYOUT_MOVE_X, 50},
    {1002, LAYOUT_GROW_X, 100},
    {1003, LAYOUT_MOVE_XY, 101}, // ignored
    {1003, LAYOUT_GROW_Y, -1},   // ignored
    {9999, LAYOUT_GROW_XY, 100}, // the dialog has no such control
};

class CTestLayoutDlg : public CLayoutDialog
{
public:
    // Sizes and ids must be in place before OnInitDialog runs: the table refers to controls by
    // ctrlId, and the size at that moment becomes the minimum.
    CTestLayoutDlg()
    {
        resize(400, 300);
        m_button->setGeometry(300, 260, 80, 24);
        m_button->setProperty("ctrlId", 1001);
        m_list->setGeometry(10, 10, 380, 200);
        m_list->setProperty("ctrlId", 1002);
        m_fixed->setGeometry(10, 220, 50, 20);
        m_fixed->setProperty("ctrlId", 1003);
    }
    QLabel* m_button = new QLabel(this);
    QLabel* m_list = new QLabel(this);
    QLabel* m_fixed = new QLabel(this);
    bool m_bTableTaken = false;

protected:
    void OnInitDialog() override
    {
        CLayoutDialog::OnInitDialog();
        // True even though some rows are ignored and one names no control, so such rows do not
        // reject the whole table.
        m_bTableTaken = SetControlLayout(kLayout, int(std::size(kLayout)));
    }
};

struct LayoutDialogFixture : ::testing::Test
{
    CTestLayoutDlg dlg;
    LayoutDialogFixture()
    {
        dlg.show(); // initialises the dialog
        QCoreApplication::processEvents();
    }
    void resizeTo(int w, int h)
    {
        dlg.resize(w, h);
        QCoreApplication::processEvents();
    }
};

TEST_F(LayoutDialogFixture, GrowingMovesAndWidensByTheTable)
{
    ASSERT_TRUE(dlg.m_bTableTaken);
    resizeTo(500, 300);
    // The width grows by 100: half of it goes to the button's left edge, 300 + 50, and all of it
    // to the list's width, 380 + 100.
    EXPECT_EQ(dlg.m_button->geometry(), QRect(350, 260, 80, 24));
    EXPECT_EQ(dlg.m_list->geometry(), QRect(10, 10, 480, 200));
    EXPECT_EQ(dlg.m_fixed->geometry(), QRect(10, 220, 50, 20));
}

TEST_F(LayoutDialogFixture, NoDriftOverManySmallSteps)
{
    // Half of a one-pixel step is not a whole pixel, so summing rounded steps would drift.
    // Measured from the opening size, width 410 gives 300 + 10 / 2 = 305.
    for (int w = 401; w <= 410; ++w)
        resizeTo(w, 300);
    EXPECT_EQ(dlg.m_button->geometry().left(), 305);
    resizeTo(500, 380);
    resizeTo(400, 300);
    EXPECT_EQ(dlg.m_button->geometry(), QRect(300, 260, 80, 24));
    EXPECT_EQ(dlg.m_list->geometry(), QRect(10, 10, 380, 200));
}

TEST_F(LayoutDialogFixture, CannotShrinkBelowTheOpeningSize)
{
    EXPECT_EQ(dlg.minimumSize(), QSize(400, 300));
    resizeTo(350, 200);
    EXPECT_EQ(dlg.size(), QSize(400, 300));
    EXPECT_EQ(dlg.m_button->geometry(), QRect(300, 260, 80, 24));
}

TEST_F(LayoutDialogFixture, MinimisingAndRestoringMovesNothing)
{
    resizeTo(460, 320);
    const QRect button = dlg.m_button->geometry(), list = dlg.m_list->geometry();
    dlg.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    dlg.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_button->geometry(), button);
    EXPECT_EQ(dlg.m_list->geometry(), list);
}

TEST_F(LayoutDialogFixture, GripFollowsTheCorner)
{
    resizeTo(520, 340);
    const QSizeGrip* grip = dlg.findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->isVisible());
    // bottomRight is the last pixel inside the rectangle, (519, 339) for a dialog of 520 by 340.
    EXPECT_EQ(grip->geometry().bottomRight(), dlg.rect().bottomRight());
}

TEST(LayoutDialog, RefusesAnEmptyTable)
{
    CTestLayoutDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.SetControlLayout(nullptr, 2));
    EXPECT_FALSE(dlg.SetControlLayout(kLayout, 0));
    EXPECT_FALSE(dlg.SetControlLayout(kLayout, -1));
}

} // namespace
