// The grid's cells, rows, columns, sizes, focus cell and selection.
#include "ui/grid/GridCtrl.h"
#include "ui/grid/GridTitleTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Rows dropped by the thousand are let go once the event loop turns (fewer go at once), unless
// the grid grows past as many rows again before that.
constexpr size_t kReleasedLater = 1000;

} // namespace

// Colours, the font and the row and column counts are set up here; the title tip waits until
// SubclassWindow or the first hover. The default row height and column width are computed only by
// SetFont, so rows and columns made here keep the sizes they had before that call.
CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols, QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Registers the type with Qt's meta-type system, so that a notification can also be carried
    // through a queued connection.
    qRegisterMetaType<GRIDNOTIFY>();
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is down, and the sizing cursor and
    // the title tips would not follow the pointer.
    viewport()->setMouseTracking(true);
    // Needed for inputMethodEvent to be called with text composed in an input method.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt no longer fills the background before a paint, so the painting code has to cover the
    // whole exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    // Read first, because the text, background and empty-area colours below are copied from these
    // values.
    ReadSysColours(&m_crSysWindowText, &m_crSysWindow, &m_crSysButtonFace, &m_crSysButtonShadow);
    m_crGridLines = QColor(0, 0, 0);
    m_nWheelLines = QApplication::wheelScrollLines();
    m_lfFont = QApplication::font("QMessageBox");

    // Rows come first, with no cells in them; SetColumnCount then appends the cells to each row.
    // The fixed counts follow, as they would otherwise enlarge the grid themselves.
    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);

    m_crText = m_crSysWindowText;
    m_crBack = m_crSysWindow;
    m_crEmptyArea = m_crSysButtonShadow;
    m_crFixedText = m_crSysWindowText;
    m_crFixedBack = m_crSysButtonFace;

    m_autoScrollTimer.setInterval(m_nAutoScrollPeriod);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &CGridCtrl::OnAutoScroll);
    // actionTriggered comes from the user's actions on the bar and not from setValue, so a scroll
    // position set by the program does not come back through OnScrollAction.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(SB_VERT, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(SB_HORZ, action); });
}

// The tip may never have been created; deleting a null pointer does nothing.
CGridCtrl::~CGridCtrl()
{
    delete m_titleTip;
}

// Last step of the binding in DDX_Grid. SetFont measures the new default sizes, but the rows and
// columns already there keep theirs.
bool CGridCtrl::SubclassWindow()
{
    SetFont(m_lfFont);
    if (m_bShowTitleTips && !m_titleTip)
        m_titleTip = new CGridTitleTip(this);
    UpdateScrollBars();
    return true;
}

// A grid without the property reports 0, because an invalid QVariant converts to 0.
int CGridCtrl::GetDlgCtrlID() const
{
    return property("ctrlId").toInt();
}

void CGridCtrl::SetDlgCtrlID(int id)
{
    setProperty("ctrlId", id);
}

// Puts the grid in the place of a placeholder widget of the dialog, found by its ctrlId property:
// the grid takes over parent, geometry, object name and id. Once gridBound is set, further calls
// return at once, so the function may run on each data exchange. A missing dialog or placeholder
// throws std::runtime_error.
void DDX_Grid(QWidget* dialog, int id, CGridCtrl& grid)
{
    if (grid.property("gridBound").toBool())
        return;
    if (!dialog)
        throw std::runtime_error("DDX_Grid: no dialog");
    QWidget* placeholder = nullptr;
    const auto children = dialog->findChildren<QWidget*>();
    for (QWidget* w : children) {
        // The validity test keeps widgets without an id from matching id 0, which is what toInt
        // gives for a missing property. The grid itself is skipped, as it may already carry the
        // same id.
        if (w != &grid && w->property("ctrlId").isValid() && w->property("ctrlId").toInt() == id) {
            placeholder = w;
            break;
        }
    }
    if (!placeholder)
        throw std::runtime_error("DDX_Grid: the dialog has no grid control with that id");
    // setParent hides a widget and moves it to the new parent's origin, so the geometry is set
    // after it and show() is called further down.
    grid.setParent(placeholder->parentWidget());
    grid.setGeometry(placeholder->geometry());
    grid.setObjectName(placeholder->objectName());
    // The placeholder lives on until the event loop deletes it; without its id, a search by id in
    // the meantime finds the grid and not the placeholder.
    placeholder->setProperty("ctrlId", QVariant());
    placeholder->hide();
    placeholder->deleteLater();
    grid.SetDlgCtrlID(id);
    grid.setProperty("gridBound", true);
    grid.show();
    if (!grid.SubclassWindow())
        throw std::runtime_error("DDX_Grid: the grid cannot be bound");
}

// ---------------------------------------------------------------- storage

QStringView CGridCtrl::CellText(int nRow, int nCol) const
{
    // A row keeps the texts of all its cells in one string, and ends[c] is where cell c stops.
    // With the text "abcde" and ends 2, 2, 5 the cells are "ab", "" and "cde". The indices are not
    // checked, and the returned view holds only until the row's text changes.
    const CGridRow& r = m_rowCells[size_t(nRow)];
    const quint32 start = nCol == 0 ? 0 : r.ends[size_t(nCol) - 1];
    return QStringView(r.text).mid(qsizetype(start), qsizetype(r.ends[size_t(nCol)] - start));
}

// Images, data and fonts are kept only for the cells that have them. Null means the cell has its
// default values; nothing is created by looking.
const CGridCtrl::CellExtra* CGridCtrl::Extra(int nRow, int nCol) const
{
    const CGridRow& r = m_rowCells[size_t(nRow)];
    if (!r.extras)
        return nullptr;
    auto it = r.extras->find(nCol);
    return it == r.extras->end() ? nullptr : &it->second;
}

// Creates the row's map and the cell's entry on first use. Setters that may write a default value
// ask Extra first, so that plain cells do not gain an entry.
CGridCtrl::CellExtra& CGridCtrl::ExtraFor(int nRow, int nCol)
{
    CGridRow& r = m_rowCells[size_t(nRow)];
    if (!r.extras)
        r.extras = std::make_unique<std::map<int, CellExtra>>();
    return (*r.extras)[nCol];
}

// Empty cells at the end of a row (their styles are the default ones).
void CGridCtrl::AppendCells(CGridRow& row, int count)
{
    // A new cell ends where the last one ends, which makes it empty: ends 2, 5 with two cells
    // added become 2, 5, 5, 5.
    const quint32 end = row.ends.empty() ? 0 : row.ends.back();
    row.ends.resize(row.ends.size() + size_t(count), end);
}

// New cells take the format of the cell above them, so a formatted title row passes its
// alignment down to every row added later.
CGridCtrl::CGridRow CGridCtrl::MakeRow(int nRow)
{
    CGridRow row;
    row.ends.resize(size_t(m_nColumnCount), 0);
    // Reads the row above out of m_rowCells, so rows have to be made and appended one at a time,
    // from top to bottom. Row 0 has nothing above it and keeps the default style.
    if (nRow > 0)
        row.style = m_styles.FormatsOnly(m_rowCells[size_t(nRow) - 1].style);
    return row;
}

// Only state and text go; format, colours, image, data and font stay. The state goes through
// SetItemState so that the selected-cell map forgets the cell too.
void CGridCtrl::DestroyCell(int nRow, int nCol)
{
    SetItemState(nRow, nCol, 0);
    SetItemText(nRow, nCol, QString());
}

// ---------------------------------------------------------------- counts

bool CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0)
        return false;
    if (nRows == m_nRowCount)
        return true;
    // There can never be more fixed rows than rows.
    if (nRows < m_nFixedRowCount)
        m_nFixedRowCount = nRows;
    // Done while the row still exists, so that SetFocusCell can take the focus mark off the old
    // cell and send its notification.
    if (m_cellFocus.row >= nRows)
        SetFocusCell(-1, -1);

    // The maps are cleaned before the rows go, because the test of each entry reads the cell's
    // style and compares with the old row count.
    if (nRows < m_nRowCount) {
        // The dropped rows' cells leave the selection maps: the maps' entries are visited, not
        // every dropped cell (a list of thousands of rows cut to a few has none selected).
        const auto dropped = [&](const CCellID& cell) {
            return cell.row >= nRows && cell.row < m_nRowCount && cell.col >= 0 &&
                   cell.col < m_nColumnCount;
        };
        for (auto it = m_mapSelected.begin(); it != m_mapSelected.end();) {
            if (dropped(*it) && (CellStyle(it->row, it->col).state & GRIDIS_SELECTED))
                it = m_mapSelected.erase(it);
            else
                ++it;
        }
        for (auto it = m_mapPrevSelected.begin(); it != m_mapPrevSelected.end();) {
            if (dropped(*it))
                it = m_mapPrevSelected.erase(it);
            else
                ++it;
        }
        DropRows(nRows);
        m_rowHeights.resize(size_t(nRows));
        m_nRowCount = nRows;
        RowsChanged(nRows);
    } else {
        // A few new rows (the matches of a search) leave the dropped ones for the event loop;
        // a list as long again does not hold both.
        if (size_t(nRows) > kReleasedLater)
            ReleaseDroppedRows();
        // Remembered because m_nRowCount changes before the new rows are made, and they start at
        // this index.
        const int old = m_nRowCount;
        // Geometric growth: lists that grow a row at a time must not copy every row each time.
        if (size_t(nRows) > m_rowCells.capacity())
            m_rowCells.reserve(std::max(size_t(nRows), 2 * m_rowCells.capacity()));
        m_rowHeights.resize(size_t(nRows), m_nDefaultRowHeight);
        m_nRowCount = nRows;
        // Each MakeRow looks at the row pushed just before it, so the formats of the last old row
        // travel down through all the new ones.
        for (int r = old; r < nRows; ++r)
            m_rowCells.push_back(MakeRow(r));
        RowsChanged(old);
    }
    // With redrawing switched off, neither the scroll ranges nor the view follow here, which
    // spares the work during a long fill.
    if (m_bRedrawEnabled) {
        UpdateScrollBars();
        viewport()->update();
    }
    return true;
}

// Small cuts shrink the vector in place; large ones move the kept rows out and park the rest in
// m_droppedRows. 5000 rows cut to 100 are parked, as 4900 go and 100 is not more than half; 5000
// cut to 3000 shrink in place. nRows must not exceed the stored rows, or the unsigned difference
// wraps.
void CGridCtrl::DropRows(int nRows)
{
    const size_t kept = size_t(nRows);
    if (m_rowCells.size() - kept < kReleasedLater || kept > m_rowCells.size() / 2) {
        m_rowCells.resize(kept);
        return;
    }
    // Frees an earlier batch first, so that at most one is held at a time.
    ReleaseDroppedRows();
    // A fresh vector with room for just the kept rows also gives up the large capacity of the old
    // one.
    std::vector<CGridRow> rows;
    rows.reserve(kept);
    std::move(m_rowCells.begin(), m_rowCells.begin() + std::ptrdiff_t(kept),
              std::back_inserter(rows));
    m_droppedRows.swap(m_rowCells);
    m_rowCells.swap(rows);
    // The zero timer fires when control is back in the event loop. As it is tied to the grid, it
    // does not fire if the grid is destroyed before.
    QTimer::singleShot(0, this, &CGridCtrl::ReleaseDroppedRows);
}

// Swapping with an empty vector frees the memory, whereas clear() would keep the capacity. With
// nothing parked the call has no effect.
void CGridCtrl::ReleaseDroppedRows()
{
    std::vector<CGridRow>().swap(m_droppedRows);
}

// Each row holds its own texts, ends, style and extras, so a change of the column count visits
// every row; with many rows it is cheaper to set the columns first.
bool CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0)
        return false;
    if (nCols == m_nColumnCount)
        return true;
    if (nCols < m_nFixedColumnCount)
        m_nFixedColumnCount = nCols;
    // As with rows, the focus leaves while its cell still exists.
    if (m_cellFocus.col >= nCols)
        SetFocusCell(-1, -1);

    if (nCols < m_nColumnCount) {
        for (int r = 0; r < m_nRowCount; ++r) {
            CGridRow& row = m_rowCells[size_t(r)];
            for (int c = nCols; c < m_nColumnCount; ++c) {
                // The state has to be read before the row's style is cut below, or selected cells
                // would stay behind in the map.
                if (CellStyle(r, c).state & GRIDIS_SELECTED)
                    m_mapSelected.remove(SelKey(r, c));
                m_mapPrevSelected.remove(SelKey(r, c));
                if (row.extras)
                    row.extras->erase(c);
            }
            // The kept text stops where the last kept cell ends: "abcde" with ends 2, 5 cut to one
            // column keeps 2 characters, "ab".
            const quint32 keep = nCols == 0 ? 0 : row.ends[size_t(nCols) - 1];
            row.text.truncate(qsizetype(keep));
            row.ends.resize(size_t(nCols), 0);
            row.style = m_styles.Cut(row.style, nCols);
        }
        m_columnWidths.resize(size_t(nCols));
        m_nColumnCount = nCols;
        ColsChanged(nCols);
    } else {
        const int old = m_nColumnCount;
        m_columnWidths.resize(size_t(nCols), m_nDefaultColumnWidth);
        m_nColumnCount = nCols;
        // Only the ends grow; the row's text is untouched because the new cells are empty.
        for (int r = 0; r < m_nRowCount; ++r)
            AppendCells(m_rowCells[size_t(r)], nCols - old);
        ColsChanged(old);
    }
    if (m_bRedrawEnabled) {
        UpdateScrollBars();
        viewport()->update();
    }
    return true;
}

// Asking for more fixed rows than there are rows adds the missing ones. A focus cell that would
// become a title cell loses the focus.
bool CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0)
        return false;
    if (m_nRowCount < nFixedRows && !SetRowCount(nFixedRows))
        return false;
    if (m_cellFocus.row >= 0 && m_cellFocus.row < nFixedRows)
        SetFocusCell(-1, -1);
    m_nFixedRowCount = nFixedRows;
    if (m_bRedrawEnabled)
        viewport()->update();
    return true;
}

// Same rules as for fixed rows: missing columns are added, and a focus cell that falls into the
// title columns is given up.
bool CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0)
        return false;
    if (m_nColumnCount < nFixedCols && !SetColumnCount(nFixedCols))
        return false;
    if (m_cellFocus.col >= 0 && m_cellFocus.col < nFixedCols)
        SetFocusCell(-1, -1);
    m_nFixedColumnCount = nFixedCols;
    if (m_bRedrawEnabled)
        viewport()->update();
    return true;
}

// Refused unless the grid is editable. Cells, heights, both selection maps, the focus and the
// fixed count all name rows by position and have to be shifted together.
bool CGridCtrl::DeleteRow(int nRow)
{
    if (!m_bEditable || nRow < 0 || nRow >= m_nRowCount)
        return false;
    // An invalid range takes the selection away, but the cells in m_mapPrevSelected are selected
    // again, and with selection disabled nothing happens at all. The maps may therefore still hold
    // entries, which are renumbered below.
    SelectRange(-1, -1, -1, -1);
    // The focus stays on its cell: gone with the row, one row up when the row was above it. The
    // document dialogs go on from the focus row after deleting a line.
    if (m_cellFocus.row == nRow)
        m_cellFocus = CCellID();
    else if (m_cellFocus.row > nRow)
        --m_cellFocus.row;
    // Both maps name cells by position: the deleted row's cells go, the rows below move up.
    for (QHash<quint64, CCellID>* map : {&m_mapSelected, &m_mapPrevSelected}) {
        // The keys are made from positions, so the map is built anew rather than changed while it
        // is walked. When row 3 is deleted, cell (5, 2) is stored as (4, 2) and cell (2, 2) stays
        // as it is.
        QHash<quint64, CCellID> moved;
        for (const CCellID& cell : std::as_const(*map)) {
            if (cell.row == nRow)
                continue;
            const CCellID c2(cell.row > nRow ? cell.row - 1 : cell.row, cell.col);
            moved.insert(SelKey(c2.row, c2.col), c2);
        }
        *map = moved;
    }
    m_rowCells.erase(m_rowCells.begin() + nRow);
    m_rowHeights.erase(m_rowHeights.begin() + nRow);
    --m_nRowCount;
    // Deleting a title row leaves one title row fewer; otherwise the first ordinary row would turn
    // into a title.
    if (nRow < m_nFixedRowCount)
        --m_nFixedRowCount;
    RowsChanged(nRow);
    UpdateScrollBars();
    return true;
}

bool CGridCtrl::DeleteAllItems()
{
    if (!m_bEditable)
        return false;
    // Comes first, while the cells exist, so that the old focus cell is still notified. It does
    // not touch the selection when selection is disabled, hence the maps are also emptied
    // directly.
    ClearSelectionAndFocus();
    m_mapSelected.clear();
    m_mapPrevSelected.clear();
    m_columnWidths.clear();
    m_rowHeights.clear();
    m_rowCells.clear();
    // Rows refer to styles by number and styles to colours by number, so both tables are emptied
    // only once the rows are gone.
    m_styles.Clear();
    m_colours.clear();
    m_cellFocus = CCellID();
    m_nRowCount = m_nColumnCount = m_nFixedRowCount = m_nFixedColumnCount = 0;
    RowsChanged(0);
    ColsChanged(0);
    UpdateScrollBars();
    return true;
}

// ---------------------------------------------------------------- sizes

int CGridCtrl::GetRowHeight(int nRow) const
{
    // -1 marks a row that does not exist, as 0 is a height that SetRowHeight accepts.
    if (nRow < 0 || nRow >= m_nRowCount)
        return -1;
    return m_rowHeights[size_t(nRow)];
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= m_nColumnCount)
        return -1;
    return m_columnWidths[size_t(nCol)];
}

// Sizes set after the counts still reach the scroll ranges (the dialogs set widths after the
// counts, and the last columns must be reachable at once): the ranges follow before the next paint.
bool CGridCtrl::SetRowHeight(int nRow, int height)
{
    if (nRow < 0 || nRow >= m_nRowCount || height < 0)
        return false;
    if (m_rowHeights[size_t(nRow)] != height) {
        m_rowHeights[size_t(nRow)] = height;
        // The row's own top does not depend on its height; positions change from the next row on.
        RowsChanged(nRow + 1);
        ScheduleScrollBarUpdate();
    }
    return true;
}

// Width 0 is accepted and only negative widths are refused. An unchanged width schedules no
// update.
bool CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_nColumnCount || width < 0)
        return false;
    if (m_columnWidths[size_t(nCol)] != width) {
        m_columnWidths[size_t(nCol)] = width;
        ColsChanged(nCol + 1);
        ScheduleScrollBarUpdate();
    }
    return true;
}

// Prefix sums of sizes: pos[i] is the sum of sizes[0..i-1]; entries below `valid` are current.
static qint64 PrefixPos(std::vector<qint64>& pos, int& valid, const std::vector<int>& sizes, int i)
{
    const size_t n = sizes.size();
    // There is one entry more than there are sizes, the last being the total. Cut from 10 sizes to
    // 4, the table has 5 entries and `valid` drops from 11 to 5; grown from 4 to 6, `valid` stays
    // 5 and the two new entries are summed below. A changed size leaves the length alone, so the
    // caller has to lower `valid` for it.
    if (pos.size() != n + 1) {
        pos.resize(n + 1);
        valid = qMin(valid, int(n) + 1);
    }
    // The sum of no sizes is 0. The loop below needs this entry, as each sum builds on the one
    // before.
    if (valid < 1) {
        pos[0] = 0;
        valid = 1;
    }
    // The rest of the table is filled in one go, so further lookups are plain reads until a size
    // changes. Sizes 20, 20, 30 give 0, 20, 40, 70. The index i may run from 0 to n inclusive.
    if (i >= valid) {
        for (size_t k = size_t(valid); k <= n; ++k)
            pos[k] = pos[k - 1] + sizes[k - 1];
        valid = int(n) + 1;
    }
    return pos[size_t(i)];
}

// Distance of the row's top from the top of the whole grid, with no regard to scrolling. The sums
// are brought up to date on demand, even though the method is const.
qint64 CGridCtrl::RowPos(int nRow) const
{
    return PrefixPos(m_rowPos, m_nRowPosValid, m_rowHeights, nRow);
}

qint64 CGridCtrl::ColPos(int nCol) const
{
    return PrefixPos(m_colPos, m_nColPosValid, m_columnWidths, nCol);
}

// The top of the first ordinary row equals the height of all title rows together.
int CGridCtrl::GetFixedRowsHeight() const
{
    return int(RowPos(m_nFixedRowCount));
}

int CGridCtrl::GetFixedColumnsWidth() const
{
    return int(ColPos(m_nFixedColumnCount));
}

// The position one past the last row is the total height; an empty grid gives 0.
int CGridCtrl::GetTotalHeight() const
{
    return int(RowPos(m_nRowCount));
}

int CGridCtrl::GetTotalWidth() const
{
    return int(ColPos(m_nColumnCount));
}

// ---------------------------------------------------------------- cells

bool CGridCtrl::IsValidCell(int nRow, int nCol) const
{
    // Title cells are valid cells too; callers that want to leave them out compare with the fixed
    // counts themselves.
    return nRow >= 0 && nRow < m_nRowCount && nCol >= 0 && nCol < m_nColumnCount;
}

// Corners in the wrong order make a range invalid. SelectRange relies on that: -1 in all four
// places means that nothing is to be selected.
bool CGridCtrl::IsValidRange(const CCellRange& r) const
{
    return r.minRow >= 0 && r.minCol >= 0 && r.maxRow >= 0 && r.maxCol >= 0 &&
           r.maxRow < m_nRowCount && r.maxCol < m_nColumnCount && r.minRow <= r.maxRow &&
           r.minCol <= r.maxCol;
}

// Replaces the cell's stretch of the row's string and shifts the ends of this cell and those after
// it. With ends 2, 5, 9, giving cell 1 five characters instead of three makes them 2, 7, 11.
bool CGridCtrl::SetItemText(int nRow, int nCol, const QString& text)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    CGridRow& r = m_rowCells[size_t(nRow)];
    const quint32 start = nCol == 0 ? 0 : r.ends[size_t(nCol) - 1];
    const quint32 oldLen = r.ends[size_t(nCol)] - start;
    if (oldLen == 0 && text.isEmpty())
        return true;
    // The cell starts where the text stops, so it and all cells after it are empty, and there is
    // nothing to replace or move.
    if (start == r.text.size()) {
        // The usual fill, left to right: append.
        r.text.append(text);
    } else {
        r.text.replace(qsizetype(start), qsizetype(oldLen), text);
    }
    // Signed, because a shorter text gives a negative shift.
    const qint64 delta = qint64(text.size()) - qint64(oldLen);
    if (delta != 0) {
        for (size_t c = size_t(nCol); c < r.ends.size(); ++c)
            r.ends.set(c, quint32(qint64(r.ends[c]) + delta));
    }
    // Returns memory after a long text was replaced by a short one. The slack keeps small edits
    // from reallocating: a text of 100 characters may hold room for up to 264.
    if (r.text.capacity() > 2 * r.text.size() + 64)
        r.text.squeeze();
    return true;
}

// Sets neighbouring cells in one pass, building the row's string once instead of shifting its tail
// for each cell. Texts beyond the last column are ignored, and an empty list changes nothing.
bool CGridCtrl::SetItemTexts(int nRow, int nFirstCol, const QStringList& texts)
{
    if (!IsValidCell(nRow, nFirstCol))
        return false;
    CGridRow& r = m_rowCells[size_t(nRow)];
    const int last = int(qMin(qsizetype(nFirstCol) + texts.size(), qsizetype(m_nColumnCount)));
    if (last <= nFirstCol)
        return true;
    const quint32 start = nFirstCol == 0 ? 0 : r.ends[size_t(nFirstCol) - 1];
    // Read before the loop overwrites the ends; it marks where the untouched tail of the old
    // string begins.
    const quint32 oldEnd = r.ends[size_t(last) - 1];
    qsizetype length = 0;
    for (int c = nFirstCol; c < last; ++c)
        length += texts[c - nFirstCol].size();
    QString text;
    text.reserve(qsizetype(start) + length + (r.text.size() - qsizetype(oldEnd)));
    text.append(QStringView(r.text).left(qsizetype(start)));
    for (int c = nFirstCol; c < last; ++c) {
        text.append(texts[c - nFirstCol]);
        // The length reached so far is the end of the cell just appended.
        r.ends.set(size_t(c), quint32(text.size()));
    }
    // Taken before the tail is appended: at this moment the new text stops at the last replaced
    // cell, which is what oldEnd meant in the old one.
    const qint64 delta = qint64(text.size()) - qint64(oldEnd);
    text.append(QStringView(r.text).mid(qsizetype(oldEnd)));
    if (delta != 0) {
        for (size_t c = size_t(last); c < r.ends.size(); ++c)
            r.ends.set(c, quint32(qint64(r.ends[c]) + delta));
    }
    r.text = std::move(text);
    return true;
}

// Takes over a whole row already joined into one string. There must be one end per column and the
// last must equal the text's length; that the ends never fall from one cell to the next is up to
// the caller.
bool CGridCtrl::SetRowText(int nRow, QString text, const quint32* ends, int count)
{
    if (nRow < 0 || nRow >= m_nRowCount || count != m_nColumnCount ||
        (count > 0 && ends[count - 1] != quint32(text.size())))
        return false;
    CGridRow& r = m_rowCells[size_t(nRow)];
    for (int c = 0; c < count; ++c)
        r.ends.set(size_t(c), ends[c]);
    r.text = std::move(text);
    return true;
}

// Returns a copy, which, unlike the view from CellText, outlives later changes to the row.
QString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return QString();
    return CellText(nRow, nCol).toString();
}

// The mask chooses which fields are written, and the others keep their values. The cell is checked
// once here, so the setters' results are not looked at.
bool CGridCtrl::SetItem(const GRIDITEM* pItem)
{
    if (!pItem || !IsValidCell(pItem->row, pItem->col))
        return false;
    const int r = pItem->row;
    const int c = pItem->col;
    if (pItem->mask & GRIDIF_TEXT)
        SetItemText(r, c, pItem->strText);
    if (pItem->mask & GRIDIF_PARAM)
        SetItemData(r, c, pItem->lParam);
    if (pItem->mask & GRIDIF_IMAGE)
        SetItemImage(r, c, pItem->iImage);
    // Through SetItemState, so that the selected-cell map never disagrees with the cells.
    if (pItem->mask & GRIDIF_STATE)
        SetItemState(r, c, pItem->nState);
    if (pItem->mask & GRIDIF_FORMAT)
        SetItemFormat(r, c, pItem->nFormat);
    if (pItem->mask & GRIDIF_BKCLR)
        SetCellBackColor(r, c, pItem->crBkClr);
    if (pItem->mask & GRIDIF_FGCLR)
        SetCellTextColor(r, c, pItem->crFgClr);
    if (pItem->mask & GRIDIF_FONT)
        SetItemFont(r, c, &pItem->lfFont);
    return true;
}

// Row, column and mask are input; only the fields named by the mask are filled in.
bool CGridCtrl::GetItem(GRIDITEM* pItem) const
{
    if (!pItem || !IsValidCell(pItem->row, pItem->col))
        return false;
    const int r = pItem->row;
    const int c = pItem->col;
    if (pItem->mask & GRIDIF_TEXT)
        pItem->strText = GetItemText(r, c);
    if (pItem->mask & GRIDIF_PARAM)
        pItem->lParam = GetItemData(r, c);
    if (pItem->mask & GRIDIF_IMAGE)
        pItem->iImage = GetItemImage(r, c);
    if (pItem->mask & GRIDIF_STATE)
        pItem->nState = GetItemState(r, c);
    if (pItem->mask & GRIDIF_FORMAT)
        pItem->nFormat = GetItemFormat(r, c);
    if (pItem->mask & GRIDIF_BKCLR)
        pItem->crBkClr = GetCellBackColor(r, c);
    if (pItem->mask & GRIDIF_FGCLR)
        pItem->crFgClr = GetCellTextColor(r, c);
    // The pointer is not null here, since the cell is valid and GetItemFont falls back to the
    // grid's font.
    if (pItem->mask & GRIDIF_FONT)
        pItem->lfFont = *GetItemFont(r, c);
    return true;
}

// Replaces all state bits at once, so callers that change one bit pass the old state with it set
// or cleared. The selected-cell map is changed only when the selected bit flips, which keeps it in
// step with the cells.
bool CGridCtrl::SetItemState(int nRow, int nCol, quint32 state)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    const bool was = CellStyle(nRow, nCol).state & GRIDIS_SELECTED;
    const bool now = state & GRIDIS_SELECTED;
    if (was && !now)
        m_mapSelected.remove(SelKey(nRow, nCol));
    else if (!was && now)
        m_mapSelected.insert(SelKey(nRow, nCol), CCellID(nRow, nCol));
    SetCellStyle(nRow, nCol, CGridStyles::State, state);
    return true;
}

quint32 CGridCtrl::GetItemState(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return 0;
    return CellStyle(nRow, nCol).state;
}

bool CGridCtrl::SetItemFormat(int nRow, int nCol, quint32 nFormat)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    SetCellStyle(nRow, nCol, CGridStyles::Format, nFormat);
    return true;
}

quint32 CGridCtrl::GetItemFormat(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return 0;
    return CellStyle(nRow, nCol).format;
}

bool CGridCtrl::SetItemImage(int nRow, int nCol, int iImage)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    // -1 stands for no image. It is written only if the cell already has an entry, so clearing a
    // plain cell allocates nothing.
    if (iImage != -1 || Extra(nRow, nCol))
        ExtraFor(nRow, nCol).image = iImage;
    return true;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return -1;
    const CellExtra* e = Extra(nRow, nCol);
    return e ? e->image : -1;
}

bool CGridCtrl::SetItemData(int nRow, int nCol, qintptr lParam)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    // The same saving as for images, with 0 as the default.
    if (lParam != 0 || Extra(nRow, nCol))
        ExtraFor(nRow, nCol).data = lParam;
    return true;
}

qintptr CGridCtrl::GetItemData(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return 0;
    const CellExtra* e = Extra(nRow, nCol);
    return e ? e->data : 0;
}

bool CGridCtrl::SetItemFont(int nRow, int nCol, const QFont* pFont)
{
    if (!pFont || !IsValidCell(nRow, nCol))
        return false;
    CellExtra& e = ExtraFor(nRow, nCol);
    e.hasFont = true;
    e.font = *pFont;
    return true;
}

// Null only for an invalid cell; a cell without its own font gives the grid's. The pointer leads
// into the grid's own storage, so it should be used at once and not kept.
const QFont* CGridCtrl::GetItemFont(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return nullptr;
    const CellExtra* e = Extra(nRow, nCol);
    return e && e->hasFont ? &e->font : &m_lfFont;
}

// Turns a colour into the 16-bit number that the styles store. Numbers start at 1, and 0 means
// that the cell has no colour of its own. Entries stay until DeleteAllItems, so a number once
// given remains good.
quint16 CGridCtrl::ColourNumber(const QColor& cr)
{
    if (!cr.isValid())
        return 0;
    // A list tints its cells in one or two colours: the search is short.
    for (size_t i = m_colours.size(); i > 0; --i) {
        if (m_colours[i - 1] == cr)
            return quint16(i);
    }
    // 0xFFFF is the largest number that fits, so the table is full at that size; going on would
    // wrap round to 0, the mark for no colour.
    if (m_colours.size() == 0xFFFF)
        throw std::length_error("CGridCtrl: too many distinct cell colours");
    m_colours.push_back(cr);
    return quint16(m_colours.size());
}

// Reverse of ColourNumber: number 1 is entry 0 of the table. Only numbers given out by
// ColourNumber may be passed.
QColor CGridCtrl::ColourOf(quint16 number) const
{
    return number == 0 ? QColor() : m_colours[number - 1u];
}

// An invalid QColor takes the cell's own background away, as it is stored under number 0.
bool CGridCtrl::SetCellBackColor(int nRow, int nCol, const QColor& cr)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    SetCellStyle(nRow, nCol, CGridStyles::Back, ColourNumber(cr));
    return true;
}

QColor CGridCtrl::GetCellBackColor(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return QColor();
    return ColourOf(CellStyle(nRow, nCol).back);
}

bool CGridCtrl::SetItemFormats(int nRow, int nFirstCol, const QVector<quint32>& formats)
{
    if (!IsValidCell(nRow, nFirstCol))
        return false;
    quint32& style = m_rowCells[size_t(nRow)].style;
    const int last = int(qMin(qsizetype(nFirstCol) + formats.size(), qsizetype(m_nColumnCount)));
    CGridStyles::Row cells = m_styles.At(style);
    // A stored style row may be shorter than the column count, so it is widened before cells near
    // its end are written.
    if (cells.size() < size_t(last))
        cells.resize(size_t(last));
    for (int c = nFirstCol; c < last; ++c)
        cells[size_t(c)].format = formats[c - nFirstCol];
    // One Intern for the whole run avoids an intermediate style for every single cell.
    style = m_styles.Intern(std::move(cells));
    return true;
}

// Both columns are inclusive and both must be valid. The colour's number is looked up once for the
// whole run.
bool CGridCtrl::SetCellBackColors(int nRow, int nFirstCol, int nLastCol, const QColor& cr)
{
    if (!IsValidCell(nRow, nFirstCol) || !IsValidCell(nRow, nLastCol))
        return false;
    const quint16 number = ColourNumber(cr);
    quint32& style = m_rowCells[size_t(nRow)].style;
    CGridStyles::Row cells = m_styles.At(style);
    // As the last column is inclusive, one entry more is needed: column 3 requires 4 entries.
    if (cells.size() <= size_t(nLastCol))
        cells.resize(size_t(nLastCol) + 1);
    for (int c = nFirstCol; c <= nLastCol; ++c)
        cells[size_t(c)].back = number;
    style = m_styles.Intern(std::move(cells));
    return true;
}

// Afterwards both rows carry the same style number, and with it the same formats, states and
// colours. Texts, images, data and fonts are not copied.
bool CGridCtrl::CopyRowStyles(int nFrom, int nRow)
{
    if (nFrom < 0 || nFrom >= m_nRowCount || nRow < 0 || nRow >= m_nRowCount)
        return false;
    const quint32 from = m_rowCells[size_t(nFrom)].style;
    quint32& style = m_rowCells[size_t(nRow)].style;
    if (style == from)
        return true;
    // The selected-cell map follows the states, as SetItemState keeps it. With the map empty no
    // cell of either row is selected: nothing to follow.
    for (int c = 0; c < m_nColumnCount && !m_mapSelected.isEmpty(); ++c) {
        // Old and new states are compared before the style number is overwritten, as the old ones
        // cannot be looked up afterwards.
        const bool was = m_styles.Cell(style, c).state & GRIDIS_SELECTED;
        const bool now = m_styles.Cell(from, c).state & GRIDIS_SELECTED;
        if (was && !now)
            m_mapSelected.remove(SelKey(nRow, c));
        else if (!was && now)
            m_mapSelected.insert(SelKey(nRow, c), CCellID(nRow, c));
    }
    style = from;
    return true;
}

bool CGridCtrl::SetCellTextColor(int nRow, int nCol, const QColor& cr)
{
    if (!IsValidCell(nRow, nCol))
        return false;
    SetCellStyle(nRow, nCol, CGridStyles::Fore, ColourNumber(cr));
    return true;
}

QColor CGridCtrl::GetCellTextColor(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return QColor();
    return ColourOf(CellStyle(nRow, nCol).fore);
}

// ---------------------------------------------------------------- font

void CGridCtrl::SetFont(const QFont& font, bool redraw)
{
    // The cells are measured with m_lfFont, while setFont gives the same font to the widget
    // itself.
    m_lfFont = font;
    setFont(font);
    // A font change reaches every cell: cell fonts set before are dropped.
    for (CGridRow& row : m_rowCells) {
        if (!row.extras)
            continue;
        // Image and data live in the same entries and are kept, so the entries are reset rather
        // than erased.
        for (auto& [col, extra] : *row.extras) {
            Q_UNUSED(col);
            extra.hasFont = false;
            extra.font = QFont();
        }
    }
    const QFontMetrics fm(m_lfFont);
    // The margin is as wide as a space, and the default sizes are built on it: with a margin of 4,
    // a height of 16 and no leading, a row is 0 + 8 + 16 = 24 high. Only rows and columns added
    // from now on get the new sizes.
    m_nCellMargin = fm.horizontalAdvance(u' ');
    m_nDefaultRowHeight = fm.leading() + 2 * m_nCellMargin + fm.height();
    // The average character width of a dialog font is that of its Latin letters ("x"); the
    // font's own average counts the full-width Chinese glyphs too and would double the columns.
    m_nDefaultColumnWidth = 2 * (m_nCellMargin + 6 * fm.horizontalAdvance(u'x'));
    if (redraw)
        viewport()->update();
}

// ---------------------------------------------------------------- focus and selection

int CGridCtrl::SendNotify(int nRow, int nCol, int code)
{
    // Directly connected slots run before the emit returns, so a handler may already have changed
    // the grid when the caller goes on.
    GRIDNOTIFY n;
    n.grid = this;
    n.idFrom = GetDlgCtrlID();
    n.code = code;
    n.row = nRow;
    n.column = nCol;
    Q_EMIT notify(n);
    return 0;
}

// Moves the focus mark and returns the previous focus cell. The old cell gets GRIDN_FOCUSCHANGING
// first and the new one GRIDN_FOCUSCHANGED last; an invalid cell such as (-1, -1) just removes the
// focus. Setting the same cell again sends nothing.
CCellID CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    const CCellID cell(nRow, nCol);
    if (cell == m_cellFocus)
        return m_cellFocus;
    const CCellID old = m_cellFocus;
    // Stored before any notification, so a handler that asks for the focus already sees the new
    // cell.
    m_cellFocus = cell;
    if (IsValidCell(old)) {
        SendNotify(old.row, old.col, GRIDN_FOCUSCHANGING);
        SetItemState(old.row, old.col, GetItemState(old.row, old.col) & ~GRIDIS_FOCUSED);
        InvalidateCell(old);
        InvalidateFixedOf(old, old.row != cell.row, old.col != cell.col);
    }
    // Checked only now, because the handler of the notification above may have removed rows or
    // columns.
    if (IsValidCell(cell)) {
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GRIDIS_FOCUSED);
        InvalidateCell(cell);
        InvalidateFixedOf(cell, old.row != cell.row, old.col != cell.col);
        SendNotify(cell.row, cell.col, GRIDN_FOCUSCHANGED);
    }
    return old;
}

void CGridCtrl::SelectRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, bool redrawNow)
{
    Q_UNUSED(redrawNow);
    if (!m_bSelectionEnabled)
        return;
    // The whole selection goes at once, and the map with its memory: a hash keeps its buckets
    // after single removals, and every later walk of an emptied map of 10^6 cells would pay.
    for (const CCellID& cell : std::as_const(m_mapSelected))
        if (IsValidCell(cell))
            SetCellStyle(cell.row, cell.col, CGridStyles::State,
                         CellStyle(cell.row, cell.col).state & ~GRIDIS_SELECTED);
    m_mapSelected = QHash<quint64, CCellID>();
    // Cells remembered from before a Ctrl press are selected again, so the result is the old
    // selection plus the range. Only m_mapSelected changes in this loop, not the map being walked.
    for (const CCellID& cell : std::as_const(m_mapPrevSelected))
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GRIDIS_SELECTED);
    const CCellRange range(nMinRow, nMinCol, nMaxRow, nMaxCol);
    // An invalid range is allowed and adds nothing, which is how callers clear the selection.
    if (IsValidRange(range)) {
        for (int r = nMinRow; r <= nMaxRow; ++r) {
            for (int c = nMinCol; c <= nMaxCol; ++c) {
                const quint32 st = GetItemState(r, c);
                if (!(st & GRIDIS_SELECTED))
                    SetItemState(r, c, st | GRIDIS_SELECTED);
            }
        }
    }
    // One repaint of the view covers every cell that changed.
    if (m_bRedrawEnabled)
        viewport()->update();
}

// Title cells are left out. If there is nothing but titles, the range runs backwards, is invalid
// and selects nothing.
void CGridCtrl::SelectAll()
{
    SelectRange(m_nFixedRowCount, m_nFixedColumnCount, m_nRowCount - 1, m_nColumnCount - 1);
}

// Selects whole columns between the anchor m_cellSelectionStart and the cell, in either direction:
// anchor column 5 and cell column 2 give columns 2 to 5. Over a title column the selection stays
// as it was.
void CGridCtrl::SelectColumnSpan(const CCellID& cell)
{
    if (!IsValidCell(cell) || cell.col < m_nFixedColumnCount)
        return;
    SelectRange(m_nFixedRowCount, qMin(m_cellSelectionStart.col, cell.col), m_nRowCount - 1,
                qMax(m_cellSelectionStart.col, cell.col));
}

void CGridCtrl::SelectRowSpan(const CCellID& cell)
{
    if (!IsValidCell(cell) || cell.row < m_nFixedRowCount)
        return;
    SelectRange(qMin(m_cellSelectionStart.row, cell.row), m_nFixedColumnCount,
                qMax(m_cellSelectionStart.row, cell.row), m_nColumnCount - 1);
}

// The anchor and the cell are opposite corners of the block, in whichever order they lie.
void CGridCtrl::SelectCellSpan(const CCellID& cell)
{
    if (!IsValidCell(cell) || cell.row < m_nFixedRowCount || cell.col < m_nFixedColumnCount)
        return;
    SelectRange(qMin(m_cellSelectionStart.row, cell.row), qMin(m_cellSelectionStart.col, cell.col),
                qMax(m_cellSelectionStart.row, cell.row), qMax(m_cellSelectionStart.col, cell.col));
}

// The mouse mode decides the shape of the selection, so a caller sets m_nMouseMode first, as the
// key handling does for a moment. In the other modes nothing is selected.
void CGridCtrl::ExtendSelection(const CCellID& cell)
{
    if (!m_bSelectionEnabled)
        return;
    switch (m_nMouseMode) {
    case GRIDMOUSE_SELECT_ALL:
        SelectAll();
        break;
    case GRIDMOUSE_SELECT_COLUMNS:
        SelectColumnSpan(cell);
        break;
    case GRIDMOUSE_SELECT_ROWS:
        SelectRowSpan(cell);
        break;
    case GRIDMOUSE_SELECT_CELLS:
        SelectCellSpan(cell);
        break;
    default:
        break;
    }
}

// Gives the smallest block around all selected cells, gaps included: (2, 1) and (5, 3) give rows 2
// to 5 and columns 1 to 3. With nothing selected the maximum stays -1, and IsValidRange rejects
// the result.
CCellRange CGridCtrl::GetSelectedRange() const
{
    CCellRange range(m_nRowCount, m_nColumnCount, -1, -1);
    for (const CCellID& cell : m_mapSelected) {
        range.minRow = qMin(range.minRow, cell.row);
        range.minCol = qMin(range.minCol, cell.col);
        range.maxRow = qMax(range.maxRow, cell.row);
        range.maxCol = qMax(range.maxCol, cell.col);
    }
    return range;
}

void CGridCtrl::ClearSelectionAndFocus()
{
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

// The connection ends with the receiver or the grid, whichever goes first. Every call adds another
// connection, so calling twice runs the callback twice. A firstRow above 0 holds back the rows
// before it.
void CGridCtrl::OnFocusChanged(QObject* receiver, std::function<void(int row, int column)> onFocus,
                               int firstRow)
{
    connect(this, &CGridCtrl::notify, receiver,
            [firstRow, onFocus = std::move(onFocus)](const GRIDNOTIFY& n) {
                if (n.code == GRIDN_FOCUSCHANGED && n.row >= firstRow)
                    onFocus(n.row, n.column);
            });
}

void CGridCtrl::StartList(int columns)
{
    // Cutting the rows to one first means that the change of columns has only the title row to
    // visit. That row keeps its text and formats in the columns that remain, and rows added later
    // take over its formats.
    SetRowCount(1);
    SetColumnCount(columns);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
}
