/*
 * Drives cell editing and the clipboard of the grid control, largely through simulated key, mouse
 * and drop events, then checks texts, focus cell and notifications. The editing tests share an
 * active window whose drop-down grid has its focus cell at (2, 1): a key sent to the grid opens an
 * editor there, and later keys go to the widget that now has the focus. The clipboard tests share
 * a selected block of two rows by three columns with one empty cell. Both fixtures leave an empty
 * notification log behind their set-up, so expected sequences hold the test's own actions alone.
 */
#include "GridTestSupport.h"

#include "platform/text/GbkText.h"
#include "ui/grid/CellEditors.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>

using namespace Qt::StringLiterals;
using Seq = std::vector<std::tuple<int, int, int>>;

namespace {

// A dialog-like window holding one drop-down grid, active, so that editors get the focus.
struct EditFixture : ::testing::Test
{
    QWidget window;
    CDropDownGridCtrl* grid = new CDropDownGridCtrl(&window);
    std::unique_ptr<NotifyLog> log;

    // The window has to be active before setFocus() can bring the keyboard focus to the grid; if
    // it does not become active, the ASSERT ends the set-up and gtest skips the test body. The log
    // is created last so that the focus move to (2, 1) is not recorded.
    void SetUp() override
    {
        FillGrid(*grid, 12, 6);
        grid->SetItemText(2, 1, u"12"_s);
        grid->setGeometry(0, 0, 400, 300);
        window.resize(400, 300);
        grid->m_bShowTitleTips = false;
        grid->SubclassWindow();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        grid->SetFocusCell(2, 1);
        log = std::make_unique<NotifyLog>(*grid);
    }
    // Null when no editor is open and also when the open one is of another class, so one null
    // check covers both the presence and the kind of the editor.
    QLineEdit* editBox() const { return qobject_cast<QLineEdit*>(grid->GetCellEditor()); }
    QComboBox* choiceList() const { return qobject_cast<QComboBox*>(grid->GetCellEditor()); }
    QWidget* focused() const { return QApplication::focusWidget(); }
};

} // namespace

TEST_F(EditFixture, EscapeRestoresTheTextAndStillNotifies)
{
    // The key goes to the grid, not to an editor: it opens the box on the focus cell, and its
    // character replaces "12" instead of being added to it.
    QTest::keyClicks(grid, u"5"_s);
    ASSERT_NE(editBox(), nullptr);
    EXPECT_EQ(editBox()->text(), u"5"_s);
    EXPECT_EQ(editBox()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(grid->GetCellEditor(), nullptr);
    EXPECT_EQ(grid->GetItemText(2, 1), u"12"_s);
    // The pair is complete although nothing was stored, so GRIDN_ENDEDIT alone does not tell an
    // owner that the text has changed.
    EXPECT_EQ(log->codes(), (Seq{{GRIDN_BEGINEDIT, 2, 1}, {GRIDN_ENDEDIT, 2, 1}}));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
}

TEST_F(EditFixture, DownStoresMovesAndEditsTheNextCell)
{
    QString seen;
    // Reads the cell from inside the notification. If the text were stored after GRIDN_ENDEDIT,
    // seen would hold the old "12", while a check after the key press would still find "7".
    QObject::connect(grid, &CGridCtrl::notify, [&](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_ENDEDIT)
            seen = grid->GetItemText(n.row, n.column); // stored before the owner hears
    });
    QTest::keyClicks(grid, u"7"_s);
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(grid->GetItemText(2, 1), u"7"_s);
    EXPECT_EQ(seen, u"7"_s);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
    ASSERT_NE(editBox(), nullptr);
    EXPECT_EQ(editBox()->text(), u"3,1"_s);
    EXPECT_EQ(editBox()->selectedText(), u"3,1"_s);
    // Just the first two entries and the last are compared; what the focus move sends in between
    // is left open.
    const Seq codes = log->codes();
    const Seq head(codes.begin(), codes.begin() + 2);
    EXPECT_EQ(head, (Seq{{GRIDN_BEGINEDIT, 2, 1}, {GRIDN_ENDEDIT, 2, 1}}));
    EXPECT_EQ(codes.back(), std::make_tuple(int(GRIDN_BEGINEDIT), 3, 1));
    QTest::keyClick(focused(), Qt::Key_Tab); // Tab stores and leaves the focus cell
    EXPECT_EQ(grid->GetCellEditor(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
}

// A typed edit ends on a page or arrow key, stored, and goes on in the cell it moves to; Home and
// End stay the edit box's.
TEST_F(EditFixture, PageAndArrowKeysMoveOnHomeAndEndStay)
{
    struct Case
    {
        Qt::Key key;
        CCellID focus; // where the edit goes on; (2, 1) where it stays
    };
    const Case cases[] = {
        {Qt::Key_Up, CCellID(1, 1)},
        {Qt::Key_Right, CCellID(2, 2)},
        {Qt::Key_Home, CCellID(2, 1)},
        {Qt::Key_End, CCellID(2, 1)},
    };
    // Each round starts again from "12" in (2, 1), since an arrow case stores "9" there and takes
    // the focus cell away.
    for (const Case& c : cases) {
        grid->SetItemText(2, 1, u"12"_s);
        grid->SetFocusCell(2, 1);
        QTest::keyClicks(grid, u"9"_s);
        // Kept to tell staying from moving: after Home and End the very same box must still be
        // open, not a new one on the same cell.
        QLineEdit* box = editBox();
        ASSERT_NE(box, nullptr) << c.key;
        QTest::keyClick(focused(), c.key);
        EXPECT_EQ(grid->GetFocusCell(), c.focus) << c.key;
        ASSERT_NE(editBox(), nullptr) << c.key;
        if (c.focus == CCellID(2, 1)) {
            EXPECT_EQ(editBox(), box) << c.key;
            EXPECT_EQ(grid->GetItemText(2, 1), u"12"_s) << c.key;
        } else {
            EXPECT_EQ(grid->GetItemText(2, 1), u"9"_s) << c.key;
        }
        QTest::keyClick(focused(), Qt::Key_Escape);
        ASSERT_EQ(grid->GetCellEditor(), nullptr) << c.key;
    }
    grid->SetFocusCell(2, 1);
    QTest::keyClicks(grid, u"9"_s);
    QTest::keyClick(focused(), Qt::Key_PageDown);
    EXPECT_GT(grid->GetFocusCell().row, 2);
    QTest::keyClick(focused(), Qt::Key_Escape);
}

TEST_F(EditFixture, MouseStartedEditKeepsArrowsForTheCaret)
{
    grid->SetItemText(4, 2, u"abc"_s);
    // The click opens an editor because (4, 2) is the focus cell already; a click on another cell
    // just moves the focus, as in AClickElsewhereEndsTheEdit.
    grid->SetFocusCell(4, 2);
    Click(*grid, CellPoint(*grid, 4, 2)); // a click on the focus cell opens the editor
    ASSERT_NE(editBox(), nullptr);
    // The caret starts behind "abc", at 3, and Left brings it to 2. In an edit begun by typing, an
    // arrow key would have ended the edit and left the cell.
    EXPECT_EQ(editBox()->cursorPosition(), 3);
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(editBox()->cursorPosition(), 2);
    QTest::keyClick(focused(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 2));
    ASSERT_NE(editBox(), nullptr);
    EXPECT_EQ(editBox()->selectedText(), u"5,2"_s);
    QTest::keyClick(focused(), Qt::Key_Escape);
}

TEST_F(EditFixture, FirstCharacters)
{
    struct Case
    {
        const char* what;
        QString typed;
        QString text;     // the editor's text after the first character
        QString selected; // its selection
    };
    // '(' has the character code 0x28, which is also the Windows virtual key code of the down
    // arrow, so it must be taken as text and open the box like any other character.
    const Case cases[] = {
        {"a blank selects and is not inserted", u" "_s, u"12"_s, u"12"_s},
        {"backspace deletes the last character", u"\b"_s, u"1"_s, QString()},
        {"a character replaces the text", u"x"_s, u"x"_s, QString()},
        {"'(' is a character, not an arrow key", u"("_s, u"("_s, QString()},
    };
    for (const Case& c : cases) {
        grid->SetItemText(2, 1, u"12"_s);
        grid->setFocus();
        if (c.typed == u"\b"_s)
            QTest::keyClick(grid, Qt::Key_Backspace);
        else
            QTest::keyClicks(grid, c.typed);
        ASSERT_NE(editBox(), nullptr) << c.what;
        EXPECT_EQ(editBox()->text(), c.text) << c.what;
        EXPECT_EQ(editBox()->selectedText(), c.selected) << c.what;
        QTest::keyClick(focused(), Qt::Key_Escape);
    }
}

TEST_F(EditFixture, ReadOnlyAndNotEditableOpenNothing)
{
    // SetItemState replaces the whole state, so the old bits are or-ed in; without them the cell
    // would lose its focus bit.
    grid->SetItemState(2, 1, grid->GetItemState(2, 1) | GRIDIS_READONLY);
    QTest::keyClicks(grid, u"5"_s);
    EXPECT_EQ(grid->GetCellEditor(), nullptr);
    // Moves to a cell that is not read-only, so that the grid-wide m_bEditable alone can be what
    // refuses the second key.
    grid->SetFocusCell(3, 1);
    grid->m_bEditable = false;
    log->clear();
    QTest::keyClicks(grid, u"5"_s);
    EXPECT_EQ(grid->GetCellEditor(), nullptr);
    EXPECT_EQ(log->count(GRIDN_BEGINEDIT), 0);
}

TEST_F(EditFixture, TheBoxWidensUpToTheGridEdge)
{
    grid->SetFocusCell(2, 5);
    TypeText(grid, u"一"_s);
    // Twenty characters in all: the first one opened the box, the other nineteen go to the box
    // itself and make it outgrow its cell.
    TypeText(focused(), u"二三四五六七八九十一二三四五六七八九十"_s);
    ASSERT_NE(editBox(), nullptr);
    QRect cell;
    grid->GetCellRect(2, 5, &cell);
    EXPECT_GT(editBox()->width(), cell.width());
    EXPECT_LE(editBox()->geometry().right(), grid->viewport()->rect().right());
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(2, 5), u"一二三四五六七八九十一二三四五六七八九十"_s);
}

TEST_F(EditFixture, ChoiceColumnsOfferTheirChoicesAndTakeTypedText)
{
    // The first index is the column, the second the slot. Slot 0 is not offered and the list ends
    // at the first empty slot: slots 1 and 2 are filled and 3 is empty, so two choices are offered
    // and slot 4 is not reached.
    grid->m_strChoices[3][0] = u"never"_s;
    grid->m_strChoices[3][1] = u"现金"_s;
    grid->m_strChoices[3][2] = u"赊帐"_s;
    grid->m_strChoices[3][4] = u"after the gap"_s;
    grid->SetItemText(2, 3, u"赊"_s);
    grid->SetFocusCell(2, 3);
    grid->BeginCellEdit(2, 3, CGridCtrl::VK_LBUTTON);
    ASSERT_NE(choiceList(), nullptr);
    EXPECT_EQ(choiceList()->count(), 2);
    EXPECT_EQ(choiceList()->itemText(0), u"现金"_s);
    EXPECT_EQ(choiceList()->itemText(1), u"赊帐"_s);
    EXPECT_EQ(choiceList()->currentText(), u"赊帐"_s); // prefix selection
    // The list shows "赊帐" just because the cell's "赊" begins it; Escape must not turn that
    // preselection into a stored text.
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(grid->GetItemText(2, 3), u"赊"_s);

    // The choices are an offer, not a limit: "其它" is not among them and is stored all the same.
    // The first character opens the list, the second goes to the widget that then has the focus.
    TypeText(grid, u"其"_s);
    ASSERT_NE(choiceList(), nullptr);
    TypeText(focused(), u"它"_s);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(2, 3), u"其它"_s);
    EXPECT_EQ(log->count(GRIDN_ENDEDIT), 2);

    // Column 2 has no choices: a right-aligned box.
    grid->SetFocusCell(2, 2);
    QTest::keyClicks(grid, u"9"_s);
    ASSERT_NE(editBox(), nullptr);
    EXPECT_EQ(editBox()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QTest::keyClick(focused(), Qt::Key_Escape);
}

TEST_F(EditFixture, FortyNineChoicesAreAllOffered)
{
    for (int i = 1; i < 50; ++i)
        grid->m_strChoices[4][i] = QString::number(i);
    grid->SetFocusCell(3, 4);
    grid->BeginCellEdit(3, 4, CGridCtrl::VK_LBUTTON);
    ASSERT_NE(choiceList(), nullptr);
    EXPECT_EQ(choiceList()->count(), 49);
    // A choice is preselected when the cell's text begins it, not the other way round: the choice
    // "3" begins "3,4" but is not taken, and the field keeps the cell's own text.
    EXPECT_EQ(choiceList()->currentIndex(), -1); // "3,4" is not a choice
    EXPECT_EQ(choiceList()->currentText(), u"3,4"_s);
    QTest::keyClick(focused(), Qt::Key_Down, Qt::ControlModifier); // ends and moves on
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 4));
    QTest::keyClick(focused(), Qt::Key_Escape);
}

TEST_F(EditFixture, AClickElsewhereEndsTheEdit)
{
    QTest::keyClicks(grid, u"8"_s);
    // (6, 3) is not the focus cell when the click arrives, so the click stores the open edit and
    // moves the focus but opens no editor of its own.
    Click(*grid, CellPoint(*grid, 6, 3));
    EXPECT_EQ(grid->GetCellEditor(), nullptr);
    EXPECT_EQ(grid->GetItemText(2, 1), u"8"_s);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(6, 3));
}

// ---------------------------------------------------------------- clipboard

namespace {

struct ClipFixture : ::testing::Test
{
    CGridCtrl grid{6, 5, 1, 1};
    NotifyLog log{grid};

    // Rows 2 and 3, columns 1 to 3, get P, an empty cell and Q over R, S and T, and are selected.
    // (2, 1) becomes the focus cell, which is where OnEditPaste starts.
    void SetUp() override
    {
        const QString texts[2][3] = {{u"P"_s, QString(), u"Q"_s}, {u"R"_s, u"S"_s, u"T"_s}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                grid.SetItemText(2 + r, 1 + c, texts[r][c]);
        grid.SelectRange(2, 1, 3, 3);
        grid.SetFocusCell(2, 1);
        log.clear();
    }
    QString Texts() const
    {
        QStringList rows;
        for (int r = 0; r < grid.m_nRowCount; ++r) {
            QStringList cells;
            for (int c = 0; c < grid.m_nColumnCount; ++c)
                cells << grid.GetItemText(r, c);
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    }
};

} // namespace

TEST_F(ClipFixture, CopyLaysOutRowsAndColumns)
{
    // The selected empty cell (2, 2) is written as one blank, because a blank field empties its
    // cell when pasted while an empty field leaves the cell alone.
    EXPECT_EQ(grid.CopySelectionToText(), u"P\t \tQ\nR\tS\tT"_s);
    grid.OnEditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"P\t \tQ\nR\tS\tT"_s);
    // A hole in a Ctrl selection gives an empty field.
    grid.SetItemState(2, 2, grid.GetItemState(2, 2) & ~GRIDIS_SELECTED);
    EXPECT_EQ(grid.CopySelectionToText(), u"P\t\tQ\nR\tS\tT"_s);
    grid.SelectRange(-1, -1, -1, -1);
    EXPECT_TRUE(grid.CopySelectionToText().isNull());
}

TEST_F(ClipFixture, PastingTheCopyBackChangesNothing)
{
    grid.OnEditCopy();
    const QString before = Texts();
    // Pastes at the focus cell (2, 1), onto the source itself. A cell that already holds the
    // pasted text sends no GRIDN_ENDEDIT.
    grid.OnEditPaste();
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(log.count(GRIDN_ENDEDIT), 0);
    // Elsewhere it lands cell for cell, and every changed cell is notified.
    grid.SetFocusCell(4, 2);
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(4, 2), u"P"_s);
    EXPECT_EQ(grid.GetItemText(4, 3), QString());
    EXPECT_EQ(grid.GetItemText(5, 4), u"T"_s);
    EXPECT_EQ(grid.GetItemText(4, 4), u"Q"_s); // the grid never grows: column 5 is dropped
    // Six cells are pasted, but (4, 3) was empty and stays empty, which leaves five changes.
    EXPECT_EQ(log.count(GRIDN_ENDEDIT), 5);
}

TEST_F(ClipFixture, PasteFieldRules)
{
    struct Case
    {
        const char* what;
        QString text;
        QString row4; // texts of row 4, columns 1..4, after pasting at (4, 1)
        QString row5;
    };
    // A tab in the text makes tabs the separator; without one, commas separate and the blanks
    // around a field are dropped, so "1,5, 2 " gives 1, 5 and 2. An empty line acts on the start
    // column like a blank field, not like an empty one, and "\r\n" counts as one line end.
    const Case cases[] = {
        {"tab-separated: commas stay in their cell", u"红色,大号\t2\r\n3"_s,
         u"红色,大号|2|4,3|4,4"_s, u"3|5,2|5,3|5,4"_s},
        {"comma-separated without a tab", u"1,5, 2 "_s, u"1|5|2|4,4"_s, u"5,1|5,2|5,3|5,4"_s},
        {"an empty field leaves its cell", u"a\t\tc"_s, u"a|4,2|c|4,4"_s, u"5,1|5,2|5,3|5,4"_s},
        {"a blank field empties its cell", u"a\t \tc"_s, u"a||c|4,4"_s, u"5,1|5,2|5,3|5,4"_s},
        {"an empty line empties the start cell", u"\nx"_s, u"|4,2|4,3|4,4"_s, u"x|5,2|5,3|5,4"_s},
    };
    // Rows 4 and 5 are refilled with "row,column" each time, so a cell that the paste must leave
    // alone shows its own position.
    for (const Case& c : cases) {
        for (int r = 4; r < 6; ++r)
            for (int col = 1; col < 5; ++col)
                grid.SetItemText(r, col, QString::number(r) + u',' + QString::number(col));
        EXPECT_TRUE(grid.PasteTextAt(4, 1, c.text)) << c.what;
        QStringList r4, r5;
        for (int col = 1; col < 5; ++col) {
            r4 << grid.GetItemText(4, col);
            r5 << grid.GetItemText(5, col);
        }
        EXPECT_EQ(r4.join(u'|'), c.row4) << c.what;
        EXPECT_EQ(r5.join(u'|'), c.row5) << c.what;
    }
}

TEST_F(ClipFixture, ReadOnlyCellsAreNotPastedOverOrCut)
{
    grid.SetItemState(4, 1, GRIDIS_READONLY);
    EXPECT_FALSE(grid.PasteTextAt(4, 1, u"a\tb"_s));
    EXPECT_EQ(grid.GetItemText(4, 2), QString());
    // A read-only start cell refused the whole paste above; further along, a read-only cell is
    // just passed over. Its field "b" is lost and "c" keeps its column instead of moving up.
    grid.SetItemState(4, 3, GRIDIS_READONLY);
    EXPECT_TRUE(grid.PasteTextAt(4, 2, u"a\tb\tc"_s));
    EXPECT_EQ(grid.GetItemText(4, 2), u"a"_s);
    EXPECT_EQ(grid.GetItemText(4, 3), QString()); // skipped
    EXPECT_EQ(grid.GetItemText(4, 4), u"c"_s);

    grid.SetItemState(3, 2, grid.GetItemState(3, 2) | GRIDIS_READONLY);
    log.clear();
    grid.OnEditCut();
    EXPECT_EQ(QApplication::clipboard()->text(), u"P\t \tQ\nR\tS\tT"_s);
    EXPECT_EQ(grid.GetItemText(2, 1), QString());
    EXPECT_EQ(grid.GetItemText(3, 2), u"S"_s);
    EXPECT_EQ(grid.GetItemText(3, 3), QString());
    // Four of the six selected cells: (2, 2) was empty already, and the read-only (3, 2) is copied
    // but not emptied.
    EXPECT_EQ(log.codes(), (Seq{{GRIDN_ENDEDIT, 2, 1},
                                {GRIDN_ENDEDIT, 2, 3},
                                {GRIDN_ENDEDIT, 3, 1},
                                {GRIDN_ENDEDIT, 3, 3}}));
}

TEST_F(ClipFixture, NotEditableCopiesButNeitherCutsNorPastes)
{
    grid.m_bEditable = false;
    QApplication::clipboard()->clear();
    Key(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"P\t \tQ\nR\tS\tT"_s);
    // A marker: had Ctrl+X copied before being refused, the clipboard would no longer hold "z";
    // had Ctrl+V worked, (2, 1) would hold it.
    QApplication::clipboard()->setText(u"z"_s);
    Key(grid, Qt::Key_X, Qt::ControlModifier);
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemText(2, 1), u"P"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"z"_s);
    EXPECT_TRUE(log.all.empty());
    grid.m_bEditable = true;
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemText(2, 1), u"z"_s);
    Key(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.GetSelectedCount(), 5 * 4);
}

// The 8-bit form on the clipboard is GBK; text offered only in that form pastes like any other.
TEST_F(ClipFixture, ClipboardCarriesTheCellsAsGbkBytes)
{
    const QString gbkFormat = u"text/plain;charset=GBK"_s;
    grid.SetItemText(2, 1, u"沙发"_s);
    grid.OnEditCopy();
    // The clipboard owns this object: it must not be deleted here, nor used once the clipboard's
    // content is replaced below.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), u"沙发\t \tQ\nR\tS\tT"_s);
    EXPECT_EQ(copied->data(gbkFormat), QByteArray("\xC9\xB3\xB7\xA2\t \tQ\nR\tS\tT"));

    struct Case
    {
        const char* what;
        QByteArray gbk;
        QString row4; // columns 1..3 after pasting at (4, 1)
    };
    const Case cases[] = {
        {"two fields", text::toGbk(u"红色\t大号"_s), u"红色|大号|"_s},
        {"a comma list", text::toGbk(u"一,二,三"_s), u"一|二|三"_s},
    };
    for (const Case& c : cases) {
        for (int col = 1; col < 4; ++col)
            grid.SetItemText(4, col, QString());
        // The clipboard takes ownership, so each round needs a new object and does not delete it.
        // With the GBK form alone set, there is no Unicode text for the paste to use.
        auto* mime = new QMimeData;
        mime->setData(gbkFormat, c.gbk);
        QApplication::clipboard()->setMimeData(mime);
        grid.SetFocusCell(4, 1);
        grid.OnEditPaste();
        QStringList row;
        for (int col = 1; col < 4; ++col)
            row << grid.GetItemText(4, col);
        EXPECT_EQ(row.join(u'|'), c.row4) << c.what;
    }
}

TEST_F(ClipFixture, DraggedCellsLandInTheOtherGrid)
{
    CGridCtrl target(8, 6, 1, 1);
    target.m_bDragDropEnabled = true;
    ShowGrid(target);
    NotifyLog targetLog(target);
    // The test owns the data; the events below just point to it, so it has to outlive all three of
    // them.
    std::unique_ptr<QMimeData> mime(grid.CopySelectionToData());
    ASSERT_TRUE(mime);
    const QPoint at = CellPoint(target, 3, 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(target.GetItemState(3, 2) & GRIDIS_DROPTARGET);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(target.GetItemText(3, 2), u"P"_s);
    EXPECT_EQ(target.GetItemText(4, 4), u"T"_s);
    EXPECT_FALSE(target.GetItemState(3, 2) & GRIDIS_DROPTARGET);
    // The block lands on (3, 2) to (4, 4). Its blank field meets the empty (3, 3), so five of the
    // six cells change.
    EXPECT_EQ(targetLog.count(GRIDN_ENDEDIT), 5);

    // With drag and drop off (as in the dialogs) nothing is accepted.
    target.m_bDragDropEnabled = false;
    QDragEnterEvent refused(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}
