/*
 * Drives the category panel over a real tree control with simulated mouse moves, typed labels and
 * direct calls, and checks what it reports and what it hands over to be stored. The fixture writes
 * a six-line file, loads it and puts a recorder in place of the store, so the file on disk keeps
 * its lines while the lists fill. A change runs from the tree's notice into the panel, which emits
 * the move first and calls the store after it. Time is a variable the tests advance, and answers
 * to message boxes are queued before the call that asks.
 */
#include "ui/CategoryTreePanel.h"
#include "MouseHelpers.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "ui/DragTreeCtrl.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A dialog with the panel over the file 全部 / 客厅 (沙发, 茶几) / 卧室 (床); what the panel
// stores and reports is recorded.
struct PanelFixture : ::testing::Test
{
    QTemporaryDir folder;
    QWidget dialog;
    // Owned by the dialog through Qt's parent link. Members are built in the order declared, so
    // dialog must stay above tree, and tree above panel, which is given both.
    CDragTreeCtrl* tree = new CDragTreeCtrl(&dialog);
    CCategoryTreePanel panel{tree, &dialog};
    // The tree's clock in milliseconds. A drag passes its delay when a test adds to this, without
    // any real waiting.
    qint64 now = 10000;
    QString file;
    QList<QStringList> stored; // the lines of each store
    QList<bool> storedFromCopy;
    QList<QPair<QString, QString>> moves; // categoryMoved
    QList<int> storesBeforeMove;          // stores made when each categoryMoved came
    QStringList chosen;                   // categoryChosen, as paths
    QStringList added;                    // itemAdded

    PanelFixture()
    {
        file = folder.filePath(u"类别.txt"_s);
        text::writeLines(file,
                         {u"全部"_s, u" 客厅"_s, u"  沙发"_s, u"  茶几"_s, u" 卧室"_s, u"  床"_s});
        dialog.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        tree->SetTimeSource([this] { return now; });
        // Records and answers true for a successful store, but writes nothing: reloading the file
        // later gives the six lines from above again.
        panel.SetCategoryFile(file, [this](const QStringList& lines, bool fromCopy) {
            stored.append(lines);
            storedFromCopy.append(fromCopy);
            return true;
        });
        QObject::connect(&panel, &CCategoryTreePanel::categoryMoved,
                         [this](const QString& from, const QString& to) {
                             // The store count is taken at the moment of the signal, which is how
                             // a test can tell that the move was reported before the store was
                             // called.
                             moves.append({from, to});
                             storesBeforeMove.append(int(stored.size()));
                         });
        QObject::connect(
            &panel, &CCategoryTreePanel::categoryChosen,
            [this](QTreeWidgetItem* item) { chosen.append(panel.GetCategoryPath(item)); });
        QObject::connect(&panel, &CCategoryTreePanel::itemAdded,
                         [this](const QString& path) { added.append(path); });
        panel.Load(file);
        // Rows under a closed branch have no visual rectangle, so at() would give a useless point
        // for them.
        tree->expandAll();
        dialog.show();
    }
    ~PanelFixture() override { ui::Dialog::clearTestSeam(); }

    // Searches level by level from the root and compares full paths; null when no item has the
    // path. Call it again after a load, a move or a deletion instead of keeping the pointer.
    QTreeWidgetItem* item(const QString& path) const
    {
        QList<QTreeWidgetItem*> todo = {panel.m_hRoot};
        while (!todo.isEmpty()) {
            QTreeWidgetItem* it = todo.takeFirst();
            if (panel.GetCategoryPath(it) == path)
                return it;
            for (int i = 0; i < it->childCount(); ++i)
                todo.append(it->child(i));
        }
        return nullptr;
    }
    QWidget* vp() const { return tree->viewport(); }
    QPoint at(const QString& path) const { return tree->visualItemRect(item(path)).center(); }
    // Presses on `from`, waits past the drag delay, moves over `to` and releases there.
    void drag(const QString& from, QPoint to)
    {
        const QPoint start = at(from);
        press(vp(), start);
        // Must exceed the tree's drag delay, or the whole gesture counts as a click and nothing is
        // dragged.
        now += 250;
        // Two moves: a short one off the pressed point to start the drag, then one to the target
        // so that it is under the cursor at the release.
        moveTo(vp(), start + QPoint(0, 10));
        moveTo(vp(), to);
        release(vp(), to);
    }
    // Types into the label editor that is already open and confirms with Enter. A failed assertion
    // here leaves this helper only; the calling test runs on.
    void typeLabel(const QString& text)
    {
        auto* editor = tree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the closing of the editor finish, so that the rename has been reported when the
        // caller looks at the records.
        QApplication::processEvents();
    }
};

TEST_F(PanelFixture, LoadChoosesNothingAndSelectionsAreFollowed)
{
    EXPECT_EQ(panel.m_hRoot->text(0), u"全部"_s);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(panel.treeFile(), file);
    // A path joins the names below the root without a separator and without the root's own name:
    // 沙发 under 客厅 is 客厅沙发.
    tree->setCurrentItem(item(u"客厅沙发"_s));
    EXPECT_EQ(chosen, QStringList{u"客厅沙发"_s});
    // The tree written back as lines equals the file, with one leading space for each level below
    // the root.
    EXPECT_EQ(panel.TreeLines(), text::readLines(file));
}

TEST_F(PanelFixture, MenuAddsARenamedItemAndStoresTheTree)
{
    QTreeWidgetItem* bedroom = item(u"卧室"_s);
    // The menu commands work on the item remembered here, so this call has to come before
    // OnAddItem.
    panel.OnContextMenu(bedroom, QPoint());
    EXPECT_EQ(panel.m_hContextItem, bedroom);
    chosen.clear();
    panel.OnAddItem();
    // The new item is selected without a list of its own; the dialog empties its list.
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(added, QStringList{u"卧室新项"_s});
    ASSERT_TRUE(tree->isEditingLabel());
    typeLabel(u"衣柜"_s);
    // A rename is reported like a move, from the old path to the new one, here 卧室新项 to 卧室衣柜.
    EXPECT_EQ(moves, (QList<QPair<QString, QString>>{{u"卧室新项"_s, u"卧室衣柜"_s}}));
    // Adding and naming the item together give one store, and its lines hold the final name, not
    // the provisional one.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (QStringList{u"全部"_s, u" 客厅"_s, u"  沙发"_s, u"  茶几"_s, u" 卧室"_s,
                                      u"  床"_s, u"  衣柜"_s}));
    EXPECT_FALSE(storedFromCopy[0]);
}

TEST_F(PanelFixture, RootCannotBeDeletedOrRenamedAndDeletingAsksFirst)
{
    panel.OnContextMenu(panel.m_hRoot, QPoint());
    // For the root both commands return without effect, and no question is shown either.
    panel.OnDeleteItem();
    panel.OnRenameItem();
    EXPECT_FALSE(tree->isEditingLabel());
    EXPECT_EQ(panel.m_hRoot->childCount(), 2);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());

    panel.OnContextMenu(item(u"卧室"_s), QPoint());
    // The answer has to be queued before the call, which asks and goes on at once. After the No
    // the context item is still set, so the second OnDeleteItem needs no new menu call.
    MessageBox::queueAnswer(ui::IDNO);
    panel.OnDeleteItem();
    EXPECT_NE(item(u"卧室"_s), nullptr);
    MessageBox::queueAnswer(ui::IDYES);
    panel.OnDeleteItem();
    EXPECT_EQ(item(u"卧室"_s), nullptr);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"确实要删除“卧室”吗？"_s);
    EXPECT_TRUE(stored.isEmpty()); // the file follows at the next stored rename or move

    // A menu opened beside the items clears the remembered one, so no command can reach the item
    // of an earlier menu.
    panel.OnContextMenu(nullptr, QPoint());
    EXPECT_EQ(panel.m_hContextItem, nullptr);
}

// The dragged category's path is the old one, even when another category is selected.
TEST_F(PanelFixture, DragReportsTheDraggedCategoryAndKeepsTheListStill)
{
    const QPoint start = at(u"客厅茶几"_s);
    // The press settles which category is dragged; the selection change that follows must not
    // replace it.
    press(vp(), start);
    // The selection moves elsewhere (the keyboard) while the button is still held.
    tree->setCurrentItem(item(u"卧室床"_s));
    chosen.clear();
    now += 250;
    moveTo(vp(), start + QPoint(0, 10));
    // From the start of the drag until its end the panel is busy and passes on no selection; the
    // old path is noted now, before the item moves.
    EXPECT_TRUE(panel.m_bTreeBusy);
    EXPECT_EQ(panel.m_strOldCategory, u"客厅茶几"_s);
    moveTo(vp(), at(u"卧室"_s));
    panel.OnTreeEditNotify(-1); // an unknown code changes nothing
    EXPECT_TRUE(panel.m_bTreeBusy);
    release(vp(), at(u"卧室"_s));

    EXPECT_FALSE(panel.m_bTreeBusy);
    EXPECT_EQ(moves, (QList<QPair<QString, QString>>{{u"客厅茶几"_s, u"卧室茶几"_s}}));
    EXPECT_TRUE(chosen.isEmpty()); // the moved rows are the dialog's to rewrite, not refilled
    EXPECT_EQ(storesBeforeMove, QList<int>{0}); // the rows follow before the file is written
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (QStringList{u"全部"_s, u" 客厅"_s, u"  沙发"_s, u" 卧室"_s, u"  床"_s,
                                      u"  茶几"_s}));
}

TEST_F(PanelFixture, DragEndingWithoutAMoveLeavesTheListFollowingTheTree)
{
    drag(u"客厅"_s, at(u"客厅沙发"_s)); // into its own subtree: refused
    EXPECT_FALSE(panel.m_bTreeBusy);
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(stored.isEmpty());
    // The press may already have selected 客厅, so the record is emptied to leave just the selection
    // made after the drag.
    chosen.clear();
    tree->setCurrentItem(item(u"卧室"_s));
    EXPECT_EQ(chosen, QStringList{u"卧室"_s});
}

TEST_F(PanelFixture, SelectionMovedByHoverDuringADragIsFollowedAtItsEnd)
{
    const QPoint start = at(u"客厅"_s);
    press(vp(), start);
    chosen.clear();
    now += 250;
    moveTo(vp(), start + QPoint(0, 10));
    moveTo(vp(), at(u"卧室床"_s));
    // The timer is called by hand in place of a real wait.
    tree->OnTimer(CDragTreeCtrl::kHoverTimer); // hovering selects 卧室床 while busy
    EXPECT_TRUE(chosen.isEmpty());
    moveTo(vp(), at(u"客厅沙发"_s));
    release(vp(), at(u"客厅沙发"_s)); // its own subtree: no move
    // The choice held back while busy is made up for once the drag ends without a move, so the
    // list matches the item now selected.
    EXPECT_EQ(chosen, QStringList{u"卧室床"_s});
}

TEST_F(PanelFixture, DropAtTheLeftEdgeBecomesTheRootsLastChild)
{
    // At x = 5 the row under the cursor does not count: the item lands under the root after 卧室,
    // not beside 床. Its path shrinks from 客厅沙发 to 沙发.
    drag(u"客厅沙发"_s, QPoint(5, at(u"卧室床"_s).y()));
    // The tree control alone would make the item a second top-level one; the panel has brought it
    // back under its root.
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* moved = tree->currentItem();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent(), panel.m_hRoot);
    EXPECT_EQ(panel.m_hRoot->indexOfChild(moved), panel.m_hRoot->childCount() - 1);
    EXPECT_EQ(moves, (QList<QPair<QString, QString>>{{u"客厅沙发"_s, u"沙发"_s}}));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0],
              (QStringList{u"全部"_s, u" 客厅"_s, u"  茶几"_s, u" 卧室"_s, u"  床"_s, u" 沙发"_s}));
}

TEST_F(PanelFixture, ShownOnlyChangesAreNeitherReportedNorStored)
{
    // With storing switched off the drag still changes the tree on the screen, but neither the
    // signal nor the store follows.
    panel.SetStoresChanges(false);
    drag(u"客厅沙发"_s, QPoint(5, at(u"卧室床"_s).y()));
    EXPECT_FALSE(panel.m_bTreeBusy);
    EXPECT_EQ(tree->topLevelItemCount(), 1); // still under the root on the screen
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(PanelFixture, TreeFromACopyIsStoredAsACopyUntilTheFileIsEdited)
{
    const QString copy = folder.filePath(u"张三类别.txt"_s);
    text::writeLines(copy, {u"全部"_s, u" 客厅"_s});
    // The loaded file differs from the one given to SetCategoryFile, which is what marks later
    // stores as coming from a copy.
    panel.Load(copy);
    tree->setCurrentItem(item(u"客厅"_s));
    // The two notices are sent by hand around the text change, in the order the tree sends them:
    // the first while the old name still stands, the second with the new one in place.
    panel.OnTreeEditNotify(TREEN_BEGINEDIT);
    item(u"客厅"_s)->setText(0, u"厅"_s);
    panel.OnTreeEditNotify(TREEN_ENDEDIT);
    ASSERT_EQ(storedFromCopy, QList<bool>{true});

    // 编辑类别 shows the whole file: later changes store it as it is.
    ui::Dialog::setModalHandler([](ui::Dialog&) { return int(ui::IDOK); });
    // Confirming the dialog loads the main file again. The recorder never wrote to it, so both 客厅
    // and 卧室 are there.
    EXPECT_TRUE(panel.OnEditCategories());
    EXPECT_EQ(panel.treeFile(), file);
    EXPECT_EQ(panel.m_hRoot->childCount(), 2);
    tree->setCurrentItem(item(u"卧室"_s));
    panel.OnTreeEditNotify(TREEN_BEGINEDIT);
    // The name was not changed between the notices, yet the store is called; this time the lines
    // count as the file's own.
    panel.OnTreeEditNotify(TREEN_ENDEDIT);
    EXPECT_EQ(storedFromCopy, (QList<bool>{true, false}));
}

TEST_F(PanelFixture, AFailedStoreIsReported)
{
    // Replaces the fixture's recorder by a store that always fails; the message must name the full
    // path of the file.
    panel.SetCategoryFile(file, [](const QStringList&, bool) { return false; });
    tree->setCurrentItem(item(u"卧室"_s));
    panel.OnTreeEditNotify(TREEN_BEGINEDIT);
    panel.OnTreeEditNotify(TREEN_ENDEDIT);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"不能写入文件 "_s + file);
}

TEST_F(PanelFixture, FirstCategoryOnlyForAnEmptyRoot)
{
    // The root already has children, so nothing is added and null comes back.
    EXPECT_EQ(panel.AddFirstCategory(), nullptr);
    text::writeLines(file, {u"全部"_s});
    // Now the root stands alone, the one state in which the first category is made. It gets a
    // provisional name, and label editing is left switched on so it can be renamed.
    panel.Load(file);
    QTreeWidgetItem* first = panel.AddFirstCategory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(panel.GetCategoryPath(first), u"新类别"_s);
    EXPECT_TRUE(tree->labelEditing());
}

} // namespace
