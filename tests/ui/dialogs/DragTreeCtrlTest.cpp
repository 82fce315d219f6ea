/*
 * Tests the tree control's dragging, hover opening, edge scrolling, label editing and selection
 * flags with mouse and key events sent to its viewport. The drag delay is measured on a clock the
 * tests advance, and the hover and scroll timers are run by calling OnTimer, so these parts need
 * no real waiting. A drag is a press, a pause, a first short move and a move to the target, then
 * the release; the notices collected on the way tell how it ended. Label editing must be switched
 * on before an editor can open.
 */
#include "MouseHelpers.h"
#include "ui/DragTreeCtrl.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 全部 / 客厅 (沙发, 茶几) / 卧室 (床)
struct TreeFixture : ::testing::Test
{
    QWidget dialog;
    CDragTreeCtrl* tree = new CDragTreeCtrl(&dialog);
    // The clock handed to the tree, in milliseconds; advancing it between press and move decides
    // between a drag and a click.
    qint64 now = 10000;
    QList<int> notes;
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* livingRoom = nullptr;
    QTreeWidgetItem* sofa = nullptr;
    QTreeWidgetItem* table = nullptr;
    QTreeWidgetItem* bedroom = nullptr;

    TreeFixture()
    {
        dialog.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        tree->SetTimeSource([this] { return now; });
        QObject::connect(tree, &CDragTreeCtrl::treeEditNotify, [this](int n) { notes.append(n); });
        root = new QTreeWidgetItem(tree, QStringList{u"全部"_s});
        livingRoom = new QTreeWidgetItem(root, QStringList{u"客厅"_s});
        sofa = new QTreeWidgetItem(livingRoom, QStringList{u"沙发"_s});
        table = new QTreeWidgetItem(livingRoom, QStringList{u"茶几"_s});
        bedroom = new QTreeWidgetItem(root, QStringList{u"卧室"_s});
        new QTreeWidgetItem(bedroom, QStringList{u"床"_s});
        // This value and the colour below serve as marks: they must still be on the item after a
        // move.
        livingRoom->setData(0, Qt::UserRole, 42);
        livingRoom->setData(0, Qt::DecorationRole, QColor(Qt::red)); // stands for its image
        tree->expandAll();
        dialog.show();
    }
    QWidget* vp() const { return tree->viewport(); }
    QPoint at(QTreeWidgetItem* item) const { return tree->visualItemRect(item).center(); }
    // Press on from, wait, move across to `to`, release there.
    void drag(QTreeWidgetItem* from, QPoint to, int waitMs = 250)
    {
        const QPoint start = at(from);
        press(vp(), start);
        // Time passes between press and first move, which is where the tree measures it: 250
        // starts a drag, 199 does not.
        now += waitMs;
        moveTo(vp(), start + QPoint(0, 10));
        moveTo(vp(), to);
        release(vp(), to);
    }
    QStringList texts(QTreeWidgetItem* parent) const
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
};

TEST_F(TreeFixture, MoveOntoAnotherItemCarriesTheSubtree)
{
    drag(livingRoom, at(bedroom));
    // A drag that moves something ends with TREEN_MOVED and sends no TREEN_ENDDRAG.
    EXPECT_EQ(notes, (QList<int>{TREEN_BEGINDRAG, TREEN_MOVED}));
    EXPECT_EQ(texts(root), QStringList{u"卧室"_s});
    EXPECT_EQ(texts(bedroom), (QStringList{u"床"_s, u"客厅"_s}));
    // Looked up afresh at its new place, behind 床, instead of relying on the livingRoom pointer
    // from before the move.
    QTreeWidgetItem* moved = bedroom->child(1);
    EXPECT_EQ(tree->currentItem(), moved);
    EXPECT_TRUE(moved->isSelected());
    EXPECT_EQ(moved->data(0, Qt::UserRole).toInt(), 42);
    EXPECT_EQ(moved->data(0, Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(texts(moved), (QStringList{u"沙发"_s, u"茶几"_s}));
    EXPECT_TRUE(bedroom->isExpanded());
}

TEST_F(TreeFixture, DropNearTheLeftEdgeGoesToTheEndOfTheTopLevel)
{
    QTreeWidgetItem* selectedWhenMoved = nullptr;
    QObject::connect(tree, &CDragTreeCtrl::treeEditNotify, [&](int n) {
        // Notes the selection while the notice is being sent. A listener may rely on the moved
        // item being selected by then, not just after the release.
        if (n == TREEN_MOVED)
            selectedWhenMoved = tree->selectedItems().value(0);
    });
    // The left edge decides over the row: at x = 15 the item does not go into 卧室, although the
    // cursor is level with it.
    drag(sofa, QPoint(15, at(bedroom).y()));
    EXPECT_EQ(notes.last(), TREEN_MOVED);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* moved = tree->topLevelItem(1);
    EXPECT_EQ(moved->text(0), u"沙发"_s);
    EXPECT_EQ(selectedWhenMoved, moved);
    EXPECT_EQ(texts(livingRoom), QStringList{u"茶几"_s});
}

TEST_F(TreeFixture, QuickDragIsAClick)
{
    // Just short of the delay. The same movement after 250 is a drag; here not even a begin notice
    // may come.
    drag(sofa, at(bedroom), 199);
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_FALSE(tree->isDragging());
    EXPECT_EQ(texts(livingRoom), (QStringList{u"沙发"_s, u"茶几"_s}));
}

TEST_F(TreeFixture, DropsThatWouldNotMoveChangeNothing)
{
    struct Case
    {
        QTreeWidgetItem* from;
        QTreeWidgetItem* onto;
    };
    // onto itself, onto its own child, onto its own grandchild
    for (const Case& c : {Case{livingRoom, livingRoom}, Case{livingRoom, table}, Case{root, sofa}}) {
        notes.clear();
        drag(c.from, at(c.onto));
        // The drag does begin, but it ends with TREEN_ENDDRAG. A listener that set a state at the
        // beginning can clear it on either ending.
        EXPECT_EQ(notes, (QList<int>{TREEN_BEGINDRAG, TREEN_ENDDRAG})) << c.onto->text(0).toStdString();
        EXPECT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(texts(root), (QStringList{u"客厅"_s, u"卧室"_s}));
        EXPECT_EQ(texts(livingRoom), (QStringList{u"沙发"_s, u"茶几"_s}));
    }
}

TEST_F(TreeFixture, DragDisabledTemplateDoesNotDrag)
{
    // The wait and the path would be enough for a drag, so the missing notices are due to this
    // switch alone.
    tree->SetDragDisabled(true);
    drag(sofa, at(bedroom));
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(sofa->parent(), livingRoom);
}

TEST_F(TreeFixture, HoverOverABranchOpensIt)
{
    // Closed so that hovering has something to open; its own row stays visible because the root is
    // open.
    bedroom->setExpanded(false);
    press(vp(), at(sofa));
    now += 300;
    moveTo(vp(), at(sofa) + QPoint(0, 10));
    moveTo(vp(), at(bedroom));
    ASSERT_TRUE(tree->isDragging());
    // Stands for the cursor resting on 卧室 until the hover timer fires. It opens the branch and
    // also makes it the current item, while the drag goes on.
    tree->OnTimer(CDragTreeCtrl::kHoverTimer);
    EXPECT_TRUE(bedroom->isExpanded());
    EXPECT_EQ(tree->currentItem(), bedroom);
    // The children open below the row, so the row itself is still the drop target.
    release(vp(), at(bedroom));
    EXPECT_EQ(texts(bedroom), (QStringList{u"床"_s, u"沙发"_s}));
    EXPECT_EQ(texts(livingRoom), QStringList{u"茶几"_s});
}

TEST(DragTreeScroll, StepsGrowFasterBeyondTheEdge)
{
    QWidget dialog;
    CDragTreeCtrl tree(&dialog);
    qint64 now = 0;
    tree.SetTimeSource([&] { return now; });
    for (int i = 0; i < 100; ++i)
        new QTreeWidgetItem(&tree, QStringList{QString::number(i)});
    tree.setGeometry(0, 0, 200, 200);
    dialog.show();
    // Starts in the middle of the 100 lines to leave room for scrolling both ways. The bar counts
    // in lines, so its value is the number of lines above the view.
    tree.scrollToItem(tree.topLevelItem(60), QAbstractItemView::PositionAtTop);
    QScrollBar* bar = tree.verticalScrollBar();
    ASSERT_EQ(bar->value(), 60);

    QWidget* vp = tree.viewport();
    const QPoint start = tree.visualItemRect(tree.topLevelItem(62)).center();
    press(vp, start);
    // Well past the drag delay; scrolling at the edges is tested within a running drag.
    now += 500;
    moveTo(vp, start + QPoint(0, 20));

    struct Case
    {
        int y;        // cursor position in the tree
        int lines;    // lines scrolled in 12 ticks (negative: up)
    };
    const int h = vp->height();
    // The interval is 6 - d ticks, one tick at the least, so 12 ticks give 12 / (6 - d) lines: 2
    // for d = 0, 3 for d = 2, 4 for d = 3. Since 12 is a multiple of 6, 4, 3 and 1, the counts
    // come out whole.
    const Case cases[] = {
        {100, 0},        // inside: no scrolling
        {5, -2},         // in the band: d = 0, a line every 6 ticks
        {-30, -3},       // d = 2: every 4 ticks
        {-200, -12},     // far beyond: every tick
        {h - 5, 2},      // bottom band
        {h + 50, 4},     // d = 3: every 3 ticks
    };
    for (const Case& c : cases) {
        moveTo(vp, QPoint(50, c.y));
        // Measured against the value before each row, as the scrolling of earlier rows is not
        // undone.
        const int before = bar->value();
        for (int i = 0; i < 12; ++i)
            tree.OnTimer(CDragTreeCtrl::kScrollTimer);
        EXPECT_EQ(bar->value() - before, c.lines) << c.y;
    }
    moveTo(vp, QPoint(50, -200));
    tree.OnTimer(CDragTreeCtrl::kScrollTimer);
    // After one line up, the line that used to be first is the second, which is why the target is
    // compared with the item below the first.
    const QTreeWidgetItem* first = tree.itemAt(1, 1);
    EXPECT_EQ(tree.dropTarget(), tree.itemBelow(first)) << "the line that was first before the scroll";
    EXPECT_EQ(tree.dropHighlight(), tree.dropTarget());
    release(vp, QPoint(50, 100));
}

struct EditFixture : TreeFixture
{
    // Switches label editing on before asking for the editor, as editItem opens none without it.
    // Returns the editor, a child of the viewport, or null when none opened.
    QLineEdit* startEdit(QTreeWidgetItem* item)
    {
        tree->SetLabelEditing(true);
        tree->setFocus();
        tree->setCurrentItem(item);
        tree->editItem(item);
        return tree->viewport()->findChild<QLineEdit*>();
    }
};

TEST_F(EditFixture, EnterAndInsertStoreTheTextAndReport)
{
    QStringList textAtNotice;
    // Keeps the item's text at each notice: the begin notice comes with the old text, the end
    // notice after the new one is stored. Listeners can thus read both names from the item.
    QObject::connect(tree, &CDragTreeCtrl::treeEditNotify,
                     [&](int) { textAtNotice << sofa->text(0); });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Insert}) {
        textAtNotice.clear();
        notes.clear();
        QLineEdit* editor = startEdit(sofa);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(notes, QList<int>{TREEN_BEGINEDIT});
        editor->setText(u"布艺沙发"_s);
        QTest::keyClick(editor, key);
        // The end notice may need a turn of the event loop, so the test waits for it instead of
        // comparing at once.
        QTRY_COMPARE(notes.size(), 2);
        EXPECT_EQ(notes.last(), TREEN_ENDEDIT);
        EXPECT_EQ(sofa->text(0), u"布艺沙发"_s);
        EXPECT_EQ(textAtNotice, (QStringList{u"沙发"_s, u"布艺沙发"_s}));
        // Puts the name back for the second key. The old editor must be gone as well, or the next
        // search could find it in place of the new one.
        sofa->setText(0, u"沙发"_s);
        QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit*>());
    }
}

TEST_F(EditFixture, EscapeCancelsWithoutEndNotice)
{
    QLineEdit* editor = startEdit(sofa);
    ASSERT_NE(editor, nullptr);
    editor->setText(u"不要"_s);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Gives a late end notice the chance to arrive before the test claims that there is none.
    QCoreApplication::processEvents();
    EXPECT_EQ(notes, QList<int>{TREEN_BEGINEDIT});
    EXPECT_EQ(sofa->text(0), u"沙发"_s);
}

TEST_F(EditFixture, EmptyTextIsATextToo)
{
    QLineEdit* editor = startEdit(sofa);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(notes.size(), 2);
    // Clearing the label and pressing Enter is stored like another text, not treated as a cancel.
    EXPECT_EQ(sofa->text(0), QString());
}

TEST_F(EditFixture, NoEditingWithoutTheLabelEditStyle)
{
    tree->setCurrentItem(sofa);
    // Calls editItem directly, since startEdit would switch label editing on. Neither an editor
    // nor a begin notice may appear.
    tree->editItem(sofa);
    EXPECT_EQ(tree->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_TRUE(notes.isEmpty());
}

TEST(DragTreeEdit, EnterAndEscapeDoNotCloseTheDialog)
{
    QDialog dialog;
    auto* tree = new CDragTreeCtrl(&dialog);
    auto* ok = new QPushButton(u"确定"_s, &dialog);
    // With a default button in the dialog, an Enter that got past the editor would accept it, and
    // an Escape would reject it.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* item = new QTreeWidgetItem(tree, QStringList{u"全部"_s});
    tree->SetLabelEditing(true);
    dialog.show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        tree->setFocus();
        tree->editItem(item);
        QLineEdit* editor = tree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, key);
        QCoreApplication::processEvents();
        // This is the check that catches Escape: a rejected dialog has the result 0 too, the same
        // as one still open.
        EXPECT_TRUE(dialog.isVisible()) << key;
        EXPECT_EQ(dialog.result(), 0);
        // The second round must not find the first round's editor.
        QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit*>());
    }
}

TEST_F(TreeFixture, SelectionFlagsDescribeTheSelectedItem)
{
    QList<int> flags;
    QObject::connect(tree, &CDragTreeCtrl::selFlags, [&](int f) { flags.append(f); });
    tree->setCurrentItem(sofa);
    tree->setCurrentItem(table);
    tree->setCurrentItem(root);
    tree->clearSelection();
    // One report for each of the four changes. 0x1 is set for all three items, 0x10 for the two
    // under 客厅 but not for the root, and clearing the selection reports 0.
    EXPECT_EQ(flags, (QList<int>{0x1 | 0x4 | 0x10, 0x1 | 0x8 | 0x20 | 0x10, 0x1, 0}));
}

} // namespace
