/*
 * Exercises the grid control's data behind the display: row and column counts, sizes, texts,
 * formats, colours, states, selection, focus cell, fonts and sorting. The tests build a grid of
 * their own, change it through its setters and read it back through its getters; none of them
 * shows a window. Many cut the grid and let it grow again, or move and delete rows, because that
 * is where stale texts, styles or selected cells could reappear. Where notifications matter, a log
 * is attached to the grid and its content compared.
 */
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

TEST(GridModel, CountsAndFixedCounts)
{
    CGridCtrl grid;
    NotifyLog log(grid);
    EXPECT_TRUE(grid.SetFixedRowCount(1)); // on an empty grid: creates the row
    EXPECT_EQ(grid.m_nRowCount, 1);
    EXPECT_TRUE(grid.SetColumnCount(4));
    EXPECT_TRUE(grid.SetRowCount(5));
    grid.SetItemText(2, 1, u"x"_s);
    grid.SetFocusCell(2, 1);
    log.clear();
    EXPECT_TRUE(grid.SetRowCount(5)); // the same count touches nothing
    EXPECT_EQ(grid.GetItemText(2, 1), u"x"_s);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 1));
    EXPECT_TRUE(log.all.empty());

    // Removing the focus row: FOCUSCHANGING for the old cell, no FOCUSCHANGED.
    EXPECT_TRUE(grid.SetRowCount(2));
    EXPECT_EQ(log.codes(), (std::vector<std::tuple<int, int, int>>{{GRIDN_FOCUSCHANGING, 2, 1}}));
    // No new focus cell is chosen when the old one's row goes; the focus ends on the invalid cell
    // that CCellID() stands for.
    EXPECT_EQ(grid.GetFocusCell(), CCellID());

    // The fixed count cannot exceed the total, so the one fixed row goes with the last rows. The
    // columns show both directions: asking for 6 fixed columns grows the grid to 6, and cutting it
    // to 3 columns trims the fixed count to 3.
    EXPECT_TRUE(grid.SetRowCount(0));
    EXPECT_EQ(grid.m_nRowCount, 0);
    EXPECT_EQ(grid.m_nFixedRowCount, 0);
    EXPECT_TRUE(grid.SetFixedColumnCount(6));
    EXPECT_EQ(grid.m_nColumnCount, 6);
    EXPECT_TRUE(grid.SetColumnCount(3));
    EXPECT_EQ(grid.m_nFixedColumnCount, 3);
}

TEST(GridModel, OutOfRangeAnswers)
{
    CGridCtrl grid(3, 2, 1, 0);
    struct Case
    {
        const char* what;
        bool got;
        bool want;
    };
    // The calls run while the table is built, from top to bottom: width -1 is refused first, then
    // 0 is accepted, and the checks after the loop see that result.
    const Case cases[] = {
        {"SetItemText past the last row", grid.SetItemText(3, 0, u"a"_s), false},
        {"SetItemText on column -1", grid.SetItemText(0, -1, u"a"_s), false},
        {"SetColumnWidth -1", grid.SetColumnWidth(1, -1), false},
        {"SetColumnWidth 0 hides", grid.SetColumnWidth(1, 0), true},
        {"SetRowHeight past the end", grid.SetRowHeight(3, 10), false},
        {"SetItem null", grid.SetItem(nullptr), false},
        {"SetItemState outside", grid.SetItemState(5, 5, GRIDIS_SELECTED), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // The getters answer a cell outside the grid with a neutral value: empty text, 0 for state and
    // format, -1 for sizes and image, null for the font. A width of -1 therefore means that there
    // is no such column, while 0 is a hidden one.
    EXPECT_EQ(grid.GetItemText(3, 0), QString());
    EXPECT_EQ(grid.GetRowHeight(3), -1);
    EXPECT_EQ(grid.GetColumnWidth(2), -1);
    EXPECT_EQ(grid.GetItemState(3, 0), 0u);
    EXPECT_EQ(grid.GetItemFormat(-1, 0), 0u);
    EXPECT_EQ(grid.GetItemImage(3, 0), -1);
    EXPECT_EQ(grid.GetItemFont(3, 0), nullptr);
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
}

TEST(GridModel, SizesAndSums)
{
    CGridCtrl grid(4, 3, 1, 1);
    EXPECT_EQ(grid.GetRowHeight(0), 25); // defaults before a font is applied
    EXPECT_EQ(grid.GetColumnWidth(0), 20);
    grid.SetColumnWidth(0, 40);
    grid.SetColumnWidth(1, 100);
    grid.SetColumnWidth(2, 0);
    for (int r = 0; r < 4; ++r)
        grid.SetRowHeight(r, 18);
    grid.SetRowHeight(0, 30);
    EXPECT_EQ(grid.GetFixedColumnsWidth(), 40);
    EXPECT_EQ(grid.GetFixedRowsHeight(), 30);
    EXPECT_EQ(grid.GetTotalWidth(), 140);
    // Row 0 with 30 and three rows with 18 make 84. Row 2 at 50 instead of 18 gives 116, and
    // deleting it leaves 66, so the total follows size changes and deletions alike.
    EXPECT_EQ(grid.GetTotalHeight(), 84);
    grid.SetRowHeight(2, 50);
    EXPECT_EQ(grid.GetTotalHeight(), 116);
    grid.m_bEditable = true;
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(grid.GetTotalHeight(), 66);
    CGridCtrl empty;
    EXPECT_EQ(empty.GetTotalHeight(), 0);
    EXPECT_EQ(empty.GetTotalWidth(), 0);
}

TEST(GridModel, FormatsFlowDownFromTheRowAbove)
{
    CGridCtrl grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    GRIDITEM item;
    item.mask = GRIDIF_TEXT | GRIDIF_FORMAT;
    item.nFormat = 0x811;
    for (int c = 0; c < 3; ++c) {
        item.col = c;
        item.strText = u"标题"_s + QString::number(c);
        EXPECT_TRUE(grid.SetItem(&item));
    }
    // Has to come before the rows are added: a row takes its formats when it is created, and 0x810
    // is then handed down from row to row.
    grid.SetItemFormat(0, 2, 0x810);
    grid.SetRowCount(4);
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(grid.GetItemFormat(r, 0), 0x811u);
        EXPECT_EQ(grid.GetItemFormat(r, 2), 0x810u);
    }
    grid.SetColumnCount(4); // a new column: row 0 gets 0, the rows below copy it
    EXPECT_EQ(grid.GetItemFormat(0, 3), 0u);
    EXPECT_EQ(grid.GetItemFormat(3, 3), 0u);
    EXPECT_EQ(grid.GetItemText(0, 1), u"标题1"_s);
}

TEST(GridModel, ItemRoundTripAndDefaults)
{
    CGridCtrl grid(2, 2, 0, 0);
    GRIDITEM in;
    in.row = 1;
    in.col = 1;
    // The mask picks the members that SetItem takes over and GetItem fills in. The state is left
    // out here but asked for below, so it must read as the default 0.
    in.mask = GRIDIF_TEXT | GRIDIF_PARAM | GRIDIF_IMAGE | GRIDIF_BKCLR | GRIDIF_FGCLR;
    in.strText = u"红色,大号"_s;
    in.lParam = 77;
    in.iImage = 2;
    in.crBkClr = QColor(204, 232, 207);
    in.crFgClr = QColor(1, 2, 3);
    EXPECT_TRUE(grid.SetItem(&in));
    GRIDITEM out;
    out.row = 1;
    out.col = 1;
    out.mask = in.mask | GRIDIF_STATE | GRIDIF_FORMAT;
    EXPECT_TRUE(grid.GetItem(&out));
    EXPECT_EQ(out.strText, in.strText);
    EXPECT_EQ(out.lParam, 77);
    EXPECT_EQ(out.iImage, 2);
    EXPECT_EQ(out.crBkClr, in.crBkClr);
    EXPECT_EQ(out.crFgClr, in.crFgClr);
    EXPECT_EQ(out.nState, 0u);
    // A new cell: no image, default colours, no item data.
    EXPECT_EQ(grid.GetItemImage(0, 0), -1);
    EXPECT_FALSE(grid.GetCellBackColor(0, 0).isValid());
    EXPECT_EQ(grid.GetItemData(0, 0), 0);
}

// Every cell keeps its own colours, however many cells share one; they move with their rows and
// new cells have none.
TEST(GridModel, CellColoursStayWithTheirCells)
{
    const QColor in(204, 232, 207), out(70, 160, 80), ink(1, 2, 3);
    CGridCtrl grid(5, 3, 1, 1);
    // Odd rows get one colour and even rows the other, so a colour that ended up in a neighbouring
    // row would show at once.
    for (int r = 1; r < 5; ++r) {
        grid.SetItemText(r, 1, QString::number(r));
        for (int c = 1; c < 3; ++c)
            grid.SetCellBackColor(r, c, r % 2 ? in : out);
    }
    grid.SetCellTextColor(3, 2, ink);
    grid.SetCellBackColor(4, 2, QColor()); // back to the grid's colour
    const struct
    {
        int row, col;
        QColor back, text;
    } cells[] = {{1, 1, in, {}}, {2, 2, out, {}}, {3, 2, in, ink}, {4, 1, out, {}},
                 {4, 2, {}, {}}, {0, 1, {}, {}},  {2, 0, {}, {}}};
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << ',' << c.col);
        EXPECT_EQ(grid.GetCellBackColor(c.row, c.col), c.back);
        EXPECT_EQ(grid.GetCellTextColor(c.row, c.col), c.text);
    }

    // Old row 4 comes to row 1 and old row 3 to row 2 with their colours: none at (1, 2), where
    // the colour was taken back, and ink at (2, 2). Deleting row 1 then brings old row 3 up to row
    // 1.
    grid.SortTextItems(1, false); // rows 4, 3, 2, 1
    EXPECT_EQ(grid.GetCellTextColor(2, 2), ink);
    EXPECT_EQ(grid.GetCellBackColor(1, 1), out);
    EXPECT_FALSE(grid.GetCellBackColor(1, 2).isValid());
    ASSERT_TRUE(grid.DeleteRow(1));
    EXPECT_EQ(grid.GetCellBackColor(1, 2), in);
    EXPECT_EQ(grid.GetCellTextColor(1, 2), ink);

    grid.SetRowCount(6);
    grid.SetColumnCount(4);
    EXPECT_FALSE(grid.GetCellBackColor(5, 1).isValid());
    EXPECT_FALSE(grid.GetCellBackColor(1, 3).isValid());
    EXPECT_FALSE(grid.GetCellBackColor(9, 1).isValid());
    EXPECT_FALSE(grid.SetCellBackColor(9, 1, in));

    // (1, 1) had a colour before everything was deleted. The new cell at that position must not
    // find it again, and must accept one of its own.
    ASSERT_TRUE(grid.DeleteAllItems());
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    EXPECT_FALSE(grid.GetCellBackColor(1, 1).isValid());
    grid.SetCellBackColor(1, 1, ink);
    EXPECT_EQ(grid.GetCellBackColor(1, 1), ink);
}

// A row's formats and tint at once set what the single setters would set, and nothing past the
// grid's columns.
TEST(GridModel, RowFormatsAndTintAtOnce)
{
    const QColor tint(204, 232, 207);
    CGridCtrl grid(3, 4, 1, 1);
    // Starting at column 1 of four, three formats fit; 0x999 is dropped and the call still
    // succeeds.
    EXPECT_TRUE(grid.SetItemFormats(1, 1, {0x811, 0x810, 0x811, 0x999}));
    // The two numbers after the row are the first and the last column, both included: 1 to 3 here,
    // while 2 to 2 below tints a single cell.
    EXPECT_TRUE(grid.SetCellBackColors(1, 1, 3, tint));
    EXPECT_TRUE(grid.SetItemFormats(2, 2, {0x810}));
    EXPECT_TRUE(grid.SetCellBackColors(2, 2, 2, tint));
    const quint32 formats[3][4] = {{0, 0, 0, 0}, {0, 0x811, 0x810, 0x811}, {0, 0, 0x810, 0}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << r << ',' << c);
            EXPECT_EQ(grid.GetItemFormat(r, c), formats[r][c]);
            const bool tinted = (r == 1 && c >= 1) || (r == 2 && c == 2);
            EXPECT_EQ(grid.GetCellBackColor(r, c), tinted ? tint : QColor());
        }
    }
    EXPECT_FALSE(grid.SetItemFormats(3, 0, {1}));
    // Unlike surplus formats, a last column outside the grid makes the call fail: 4, where the
    // columns run from 0 to 3.
    EXPECT_FALSE(grid.SetCellBackColors(1, 2, 4, tint));
    EXPECT_FALSE(grid.GetCellBackColor(1, 0).isValid());
}

// A row copies another's styles whole, the selection map following the states; nothing for a
// row outside the grid.
TEST(GridModel, RowStylesCopied)
{
    const QColor tint(204, 232, 207);
    CGridCtrl grid(4, 3, 1, 1);
    grid.SetItemFormats(1, 1, {0x811, 0x810});
    grid.SetCellBackColors(1, 1, 2, tint);
    grid.SetItemState(1, 2, GRIDIS_SELECTED);
    // Row 2 starts with a selected cell that row 1 does not have. The copy must clear (2, 1) and
    // select (2, 2), in the states and in the selection count.
    grid.SetItemState(2, 1, GRIDIS_SELECTED);
    EXPECT_TRUE(grid.CopyRowStyles(1, 2));
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.GetItemFormat(2, c), grid.GetItemFormat(1, c));
        EXPECT_EQ(grid.GetCellBackColor(2, c), grid.GetCellBackColor(1, c));
        EXPECT_EQ(grid.GetItemState(2, c), grid.GetItemState(1, c));
    }
    EXPECT_EQ(grid.GetSelectedCount(), 2); // (1,2) and (2,2); (2,1) no longer
    // Row 3 is plain, so copying it takes the tint and the selection off row 2, and (1, 2) alone
    // stays selected.
    EXPECT_TRUE(grid.CopyRowStyles(3, 2));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_FALSE(grid.GetCellBackColor(2, 1).isValid());
    EXPECT_FALSE(grid.CopyRowStyles(1, 4));
    EXPECT_FALSE(grid.CopyRowStyles(-1, 2));
}

// Texts of a row share one buffer: any order of writes must read back exactly.
TEST(GridModel, TextsReadBackWhateverTheOrderOfWrites)
{
    CGridCtrl grid(5, 7, 0, 0);
    QString expect[5][7];
    // The fixed seed repeats the same writes on each run, so a failure can be reproduced. 400
    // writes over 35 cells make about eleven per cell, with lengths from 0 to 5, so texts grow,
    // shrink and become empty between their neighbours.
    QRandomGenerator rng(42);
    for (int i = 0; i < 400; ++i) {
        const int r = int(rng.bounded(5));
        const int c = int(rng.bounded(7));
        const int len = int(rng.bounded(6));
        QString t;
        for (int k = 0; k < len; ++k)
            t += QChar(u'甲' + int(rng.bounded(20)));
        ASSERT_TRUE(grid.SetItemText(r, c, t));
        expect[r][c] = t;
    }
    // Cutting to 4 columns must really drop the texts of columns 4 to 6; they may not come back
    // when the columns do.
    grid.SetColumnCount(4);
    grid.SetColumnCount(7);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(grid.GetItemText(r, c), c < 4 ? expect[r][c] : QString()) << r << "," << c;
}

TEST(GridModel, FocusCellNotifications)
{
    CGridCtrl grid(5, 5, 1, 1);
    NotifyLog log(grid);
    // SetFocusCell returns the cell that had the focus before. The first call has no cell to
    // leave, so its FOCUSCHANGED is sent without a FOCUSCHANGING ahead of it.
    EXPECT_EQ(grid.SetFocusCell(2, 2), CCellID());
    EXPECT_EQ(grid.SetFocusCell(3, 4), CCellID(2, 2));
    const CCellID same = grid.SetFocusCell(3, 4); // nothing is sent
    EXPECT_EQ(same, CCellID(3, 4));
    EXPECT_EQ(log.codes(), (std::vector<std::tuple<int, int, int>>{
                               {GRIDN_FOCUSCHANGED, 2, 2},
                               {GRIDN_FOCUSCHANGING, 2, 2},
                               {GRIDN_FOCUSCHANGED, 3, 4},
                           }));
    EXPECT_EQ(grid.GetItemState(3, 4) & GRIDIS_FOCUSED, GRIDIS_FOCUSED);
    EXPECT_EQ(grid.GetItemState(2, 2) & GRIDIS_FOCUSED, 0u);
    // The dialogs see the new cell in m_cellFocus when FOCUSCHANGED arrives.
    CCellID seen;
    QObject::connect(&grid, &CGridCtrl::notify, [&](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED)
            seen = grid.m_cellFocus;
    });
    grid.SetFocusCell(1, 1);
    EXPECT_EQ(seen, CCellID(1, 1));
    grid.SetFixedRowCount(2); // the focus falls inside the fixed rows: cleared
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
}

TEST(GridModel, SelectionMapFollowsTheStates)
{
    CGridCtrl grid(4, 4, 1, 1);
    EXPECT_TRUE(grid.SetItemState(2, 2, GRIDIS_SELECTED));
    // Setting the state again with the selected bit still on must not count the cell twice.
    EXPECT_TRUE(grid.SetItemState(2, 2, GRIDIS_SELECTED | GRIDIS_READONLY));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_TRUE(grid.SetItemState(2, 2, 0));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    GRIDITEM item; // a state set through SetItem reaches the map too
    item.row = 1;
    item.col = 3;
    item.mask = GRIDIF_STATE;
    item.nState = GRIDIS_SELECTED;
    grid.SetItem(&item);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(1, 3, 1, 3));
    grid.SelectRange(1, 1, 2, 3);
    // Rows 1 to 2 by columns 1 to 3 make six; (1, 3) was selected before and still counts once.
    EXPECT_EQ(grid.GetSelectedCount(), 6);
    grid.ClearSelectionAndFocus();
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    // With nothing selected the range is inverted: its minimum stands at the row and column
    // counts, its maximum at -1. A caller has to expect a minimum above the maximum.
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(4, 4, -1, -1));
}

// A list cut from thousands of rows to a few (a click listing one document's lines after the
// month's): the kept rows stay as they were, the dropped cells leave the selection, and rows
// added again start empty with the formats of the row above, whether or not the event loop
// turned (and let go of the dropped rows) in between.
TEST(GridModel, ListCutToAFewRowsAndGrownAgain)
{
    for (const bool loopTurned : {false, true}) {
        SCOPED_TRACE(loopTurned ? "the event loop turned" : "no event loop");
        CGridCtrl grid(5001, 3, 1, 1);
        for (int r = 1; r < 5001; ++r) {
            grid.SetItemText(r, 1, u"行"_s + QString::number(r));
            // Row 3 will be the last row kept, and its format differs from the rest: rows added
            // later must copy its 0x810, whereas 0x811 would show that a dropped row had come
            // back.
            grid.SetItemFormat(r, 2, r == 3 ? 0x810u : 0x811u);
        }
        // One selected cell lies in the rows to be kept and two in the rows to be dropped. Row
        // 4000 exists again at the end and must then be unselected.
        grid.SetItemState(2, 1, GRIDIS_SELECTED);
        grid.SetItemState(4000, 1, GRIDIS_SELECTED);
        grid.SetItemState(4001, 2, GRIDIS_SELECTED);
        ASSERT_EQ(grid.GetSelectedCount(), 3);

        EXPECT_TRUE(grid.SetRowCount(4));
        EXPECT_EQ(grid.GetRowCount(), 4);
        EXPECT_EQ(grid.GetSelectedCount(), 1);
        EXPECT_EQ(grid.GetSelectedRange(), CCellRange(2, 1, 2, 1));
        EXPECT_EQ(grid.GetItemText(3, 1), u"行3"_s);
        EXPECT_EQ(grid.GetItemText(4, 1), QString());
        if (loopTurned)
            QCoreApplication::processEvents();

        // Rows 4 and 5 are created anew here. Row 5 must not show the "行5" it held before the cut,
        // even if the dropped rows are still being held.
        EXPECT_TRUE(grid.SetRowCount(6)); // a few rows: the dropped ones may still wait
        EXPECT_EQ(grid.GetItemText(5, 1), QString());
        grid.SetItemText(5, 1, u"新"_s);
        // Grows back over row numbers that were filled before, up to 4000, while the text just
        // written to row 5 has to stay.
        EXPECT_TRUE(grid.SetRowCount(4001));
        EXPECT_EQ(grid.GetItemText(3, 1), u"行3"_s);
        EXPECT_EQ(grid.GetItemText(5, 1), u"新"_s);
        for (int r : {4, 6, 4000}) {
            EXPECT_EQ(grid.GetItemText(r, 1), QString()) << r;
            EXPECT_EQ(grid.GetItemFormat(r, 2), 0x810u) << r;
            EXPECT_FALSE(grid.GetItemState(r, 1) & GRIDIS_SELECTED) << r;
        }
        EXPECT_EQ(grid.GetSelectedCount(), 1);
    }
}

TEST(GridModel, SelectionKeysDoNotCollideBeyondRow65535)
{
    CGridCtrl grid(70000, 3, 1, 1);
    grid.SelectRange(1, 1, 1, 1);
    // 65537 is 65536 + 1, so its lower 16 bits equal those of row 1. A key that kept 16 bits of
    // the row would take the two cells for one, and the count would stay at 1.
    grid.SetItemState(65537, 1, GRIDIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(1, 1, 65537, 1));
    grid.SetItemState(65537, 1, 0);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_TRUE(grid.GetItemState(1, 1) & GRIDIS_SELECTED);
}

TEST(GridModel, DeleteRowAndDeleteAllRefuseWhileNotEditable)
{
    CGridCtrl grid(4, 2, 1, 0);
    grid.SetItemText(2, 0, u"b"_s);
    grid.SetItemText(3, 0, u"c"_s);
    grid.SetFocusCell(2, 1);
    grid.m_bEditable = false;
    EXPECT_FALSE(grid.DeleteRow(2));
    EXPECT_FALSE(grid.DeleteAllItems());
    EXPECT_EQ(grid.m_nRowCount, 4);
    grid.m_bEditable = true;
    EXPECT_FALSE(grid.DeleteRow(4));
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(grid.m_nRowCount, 3);
    // Row 3 has moved up into the gap, but the focus does not pass to it: it was on the deleted
    // row and is cleared.
    EXPECT_EQ(grid.GetItemText(2, 0), u"c"_s);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    EXPECT_TRUE(grid.DeleteRow(0)); // a fixed row: the fixed count drops too
    EXPECT_EQ(grid.m_nFixedRowCount, 0);
    EXPECT_TRUE(grid.DeleteAllItems());
    // Counts are not negative, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(grid.m_nRowCount + grid.m_nColumnCount + grid.m_nFixedColumnCount, 0);
}

TEST(GridModel, FontChangeReachesEveryCellAndTheDefaults)
{
    CGridCtrl grid(2, 2, 0, 0);
    QFont big(u"Noto Sans CJK SC"_s);
    big.setPixelSize(30);
    QFont own = big;
    own.setItalic(true);
    grid.SetItemFont(1, 1, &own);
    EXPECT_TRUE(grid.GetItemFont(1, 1)->italic());
    // Setting the grid's font also replaces a font given to a single cell: the italic one of (1,
    // 1) is gone.
    grid.SetFont(big);
    EXPECT_FALSE(grid.GetItemFont(1, 1)->italic());
    EXPECT_EQ(grid.GetItemFont(0, 0)->pixelSize(), 30);
    // The added row gets the default height, which has to exceed the font's 30 pixels, although
    // the rows above it still have their old 25.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetRowHeight(2), grid.m_nDefaultRowHeight);
    EXPECT_GT(grid.m_nDefaultRowHeight, 30);
    EXPECT_EQ(grid.GetRowHeight(0), 25); // existing rows keep their sizes
}

TEST(GridModel, SortComparesGbkBytesAndKeepsTitles)
{
    CGridCtrl grid(6, 2, 1, 0);
    const QString texts[] = {u"标题"_s, u"10"_s, u"9"_s, u"100"_s, u"啊"_s, u"不"_s};
    for (int r = 0; r < 6; ++r) {
        grid.SetItemText(r, 0, texts[r]);
        grid.SetItemText(r, 1, QString::number(r));
    }
    EXPECT_TRUE(grid.SortTextItems(0, true));
    // Compared as text, "10" and "100" come before "9". In GBK 啊 is B0 A1 and 不 is B2 BB, so 啊
    // goes first; by Unicode value 不 (4E0D) would come before 啊 (554A).
    const QString asc[] = {u"标题"_s, u"10"_s, u"100"_s, u"9"_s, u"啊"_s, u"不"_s};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(grid.GetItemText(r, 0), asc[r]) << r;
    EXPECT_EQ(grid.GetItemText(2, 1), u"3"_s); // whole rows move
    EXPECT_TRUE(grid.SortTextItems(0, false));
    // The descending order starts in row 1, below the fixed title row, and ends in row 5. The rows
    // are exactly those of the ascending order turned round.
    EXPECT_EQ(grid.GetItemText(1, 0), u"不"_s);
    EXPECT_EQ(grid.GetItemText(5, 0), u"10"_s);
    EXPECT_FALSE(grid.SortTextItems(2, true));
}

// DeleteRow keeps the focus on its cell: cleared with the deleted row, one row up when the row
// was above it, where it was when the row was below. It sends no notification.
TEST(GridModel, DeleteRowKeepsTheFocusCell)
{
    const struct
    {
        int focusRow, deleted;
        CCellID after;
    } cases[] = {{3, 3, CCellID()}, {4, 2, CCellID(3, 1)}, {2, 4, CCellID(2, 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        CGridCtrl grid(6, 3, 1, 1);
        for (int r = 0; r < 6; ++r)
            grid.SetItemText(r, 1, QString::number(r));
        grid.SetFocusCell(c.focusRow, 1);
        // Created after SetFocusCell, whose FOCUSCHANGED would otherwise stand in the log and
        // break the check that DeleteRow sends nothing.
        NotifyLog log(grid);
        ASSERT_TRUE(grid.DeleteRow(c.deleted));
        EXPECT_EQ(grid.GetFocusCell(), c.after);
        EXPECT_TRUE(log.all.empty());
        if (grid.IsValidCell(c.after)) {
            // The focus follows the row's content, not its number: with the focus in row 4 and row
            // 2 deleted, (3, 1) must read "4".
            EXPECT_EQ(grid.GetItemText(c.after.row, 1), QString::number(c.focusRow));
            EXPECT_TRUE(grid.GetItemState(c.after.row, 1) & GRIDIS_FOCUSED);
        }
    }
}

// Rows that look alike share their styles: a change to one row's cell leaves the others as they
// were, and cells cut off by fewer columns come back plain.
TEST(GridModel, RowsStyledAlikeChangeApart)
{
    const QColor tint(204, 232, 207), ink(1, 2, 3);
    CGridCtrl grid(5, 4, 1, 1);
    for (int r = 1; r < 5; ++r) {
        grid.SetItemFormats(r, 1, {0x811, 0x810, 0x811});
        grid.SetCellBackColors(r, 1, 3, tint);
    }
    // Rows 2, 3 and 4 are each changed in one respect: text colour, format and state. Row 1 is
    // left alone and shows what the common style must still be.
    grid.SetCellTextColor(2, 3, ink);
    grid.SetItemFormat(3, 1, 0x1);
    grid.SetItemState(4, 2, GRIDIS_READONLY);
    for (int r = 1; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid.GetCellTextColor(r, 3), r == 2 ? ink : QColor());
        EXPECT_EQ(grid.GetItemFormat(r, 1), r == 3 ? 0x1u : 0x811u);
        EXPECT_EQ(grid.GetItemState(r, 2), r == 4 ? quint32(GRIDIS_READONLY) : 0u);
        EXPECT_EQ(grid.GetCellBackColor(r, 2), tint);
    }
    // Column 1 is among the two that remain and keeps its styles, row 3's own format included.
    // Columns 2 and 3 are dropped and have to come back without any.
    grid.SetColumnCount(2);
    grid.SetColumnCount(4);
    for (int r = 1; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid.GetItemFormat(r, 1), r == 3 ? 0x1u : 0x811u);
        EXPECT_EQ(grid.GetCellBackColor(r, 1), tint);
        for (int c = 2; c < 4; ++c) {
            EXPECT_EQ(grid.GetItemFormat(r, c), 0u);
            EXPECT_EQ(grid.GetItemState(r, c), 0u);
            EXPECT_FALSE(grid.GetCellBackColor(r, c).isValid());
            EXPECT_FALSE(grid.GetCellTextColor(r, c).isValid());
        }
    }
}

// A row's texts past 65535 characters read back as written, before and after the long one.
TEST(GridModel, LongRowTextsReadBack)
{
    CGridCtrl grid(2, 4, 1, 1);
    const QString longText(70000, u'长');
    grid.SetItemTexts(1, 0, {u"1"_s, u"前"_s, u"中"_s, u"后"_s});
    // Replaces a text in the middle of the row. Counted through the row's texts, "后" now starts at
    // 1 + 1 + 70000 = 70002, which no longer fits in 16 bits.
    grid.SetItemText(1, 2, longText);
    EXPECT_EQ(grid.GetItemText(1, 1), u"前"_s);
    EXPECT_EQ(grid.GetItemText(1, 2), longText);
    EXPECT_EQ(grid.GetItemText(1, 3), u"后"_s);
    // Going back to a short text must bring the start of "后" down again with it.
    grid.SetItemText(1, 2, u"短"_s);
    EXPECT_EQ(grid.GetItemText(1, 2), u"短"_s);
    EXPECT_EQ(grid.GetItemText(1, 3), u"后"_s);
    // Drops the last column and adds it again: "后" is gone for good, while "短", now right at the
    // cut, must survive.
    grid.SetColumnCount(3);
    grid.SetColumnCount(4);
    EXPECT_EQ(grid.GetItemText(1, 2), u"短"_s);
    EXPECT_EQ(grid.GetItemText(1, 3), QString());
}

TEST(GridModel, RowTextHandedOverWholeReadsAsItsCells)
{
    CGridCtrl grid(2, 3, 1, 1);
    // Each entry says where a cell's text ends, and a cell starts where the one before it ended.
    // In "9甲乙" the cells run from 0 to 1, from 1 to 1, which is empty, and from 1 to 3.
    const quint32 ends[] = {1, 1, 3};
    EXPECT_TRUE(grid.SetRowText(1, u"9甲乙"_s, ends, 3));
    EXPECT_EQ(grid.GetItemText(1, 0), u"9"_s);
    EXPECT_EQ(grid.GetItemText(1, 1), QString());
    EXPECT_EQ(grid.GetItemText(1, 2), u"甲乙"_s);
    // A single cell can still be written after the row was handed over whole; filling the empty
    // middle one must not disturb the text behind it.
    grid.SetItemText(1, 1, u"丙"_s);
    EXPECT_EQ(grid.GetItemText(1, 2), u"甲乙"_s);

    // A text that is not one end per column, or ends that miss its length, change nothing.
    const quint32 short2[] = {1, 2};
    EXPECT_FALSE(grid.SetRowText(1, u"12"_s, short2, 2));
    // Three ends suit the three columns, but the last one is 9 where the text has 3 characters.
    const quint32 past[] = {1, 2, 9};
    EXPECT_FALSE(grid.SetRowText(1, u"123"_s, past, 3));
    EXPECT_FALSE(grid.SetRowText(2, u"123"_s, ends, 3));
    EXPECT_EQ(grid.GetItemText(1, 1), u"丙"_s);

    // Ends past 65535 are kept whole.
    const QString longText(70000, u'长');
    // The first cell ends at 1, the long one at 1 + 70000 = 70001, and "尾" adds one more.
    const quint32 wide[] = {1, 70001, 70002};
    EXPECT_TRUE(grid.SetRowText(1, u"1"_s + longText + u"尾"_s, wide, 3));
    EXPECT_EQ(grid.GetItemText(1, 1), longText);
    EXPECT_EQ(grid.GetItemText(1, 2), u"尾"_s);
}
