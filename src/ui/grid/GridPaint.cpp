// Geometry, painting and scrolling of the grid.
#include "ui/grid/GridCtrl.h"
#include "ui/grid/GridTitleTip.h"

#include <QApplication>
#include <QPaintEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>

// ---------------------------------------------------------------- geometry

QRect CGridCtrl::ClientRect() const
{
    // The viewport leaves out the scroll bars, so sizes measured against this rectangle change
    // when a bar appears or goes.
    return viewport()->rect();
}

// Turns a scroll offset in pixels into the row drawn first below the fixed rows. An offset inside
// a row rounds up to the next one, so the top row is never cut. With rows of 20, `first` 0 and
// offset 25, the target 25 lies between edges 20 and 40, and row 2 is returned.
int CGridCtrl::RowAtOffset(int first, qint64 offset) const
{
    const int last = m_nRowCount - 1;
    // When there are no scrollable rows, `first` equals the row count, so the result can be one
    // past the last row. Callers have to test for that before using it as an index.
    if (first >= last || offset <= 0)
        return first;
    // Called for its effect on m_rowPos, not for its result: the search below reads the vector
    // directly and needs the positions to be filled in.
    RowPos(m_nRowCount);
    const qint64 target = m_rowPos[size_t(first)] + offset;
    auto it = std::lower_bound(m_rowPos.begin() + first, m_rowPos.begin() + last + 1, target);
    // A target beyond the last row's top leaves the iterator at last + 1; the minimum brings it
    // back to the last row.
    return qMin(int(it - m_rowPos.begin()), last);
}

// Column counterpart of RowAtOffset, with the same rounding up to a whole column and the same
// result of `first` when nothing can scroll.
int CGridCtrl::ColAtOffset(int first, qint64 offset) const
{
    const int last = m_nColumnCount - 1;
    if (first >= last || offset <= 0)
        return first;
    ColPos(m_nColumnCount);
    const qint64 target = m_colPos[size_t(first)] + offset;
    auto it = std::lower_bound(m_colPos.begin() + first, m_colPos.begin() + last + 1, target);
    return qMin(int(it - m_colPos.begin()), last);
}

// The top-left cell is not stored; it is worked out from the scroll bar values on each call. A
// caller that moves a bar must therefore ask again instead of keeping an earlier result.
CCellID CGridCtrl::GetTopLeftScrollCell() const
{
    return CCellID(RowAtOffset(m_nFixedRowCount, verticalScrollBar()->value()),
                   ColAtOffset(m_nFixedColumnCount, horizontalScrollBar()->value()));
}

// Gives the cell's top-left corner in viewport coordinates. It fails for cells scrolled off above
// or to the left, but succeeds for cells beyond the right or bottom edge; IsCellVisible adds that
// second test.
bool CGridCtrl::GetCellOrigin(int nRow, int nCol, QPoint* p) const
{
    if (!p || !IsValidCell(nRow, nCol))
        return false;
    const CCellID tl = GetTopLeftScrollCell();
    if ((nRow >= m_nFixedRowCount && nRow < tl.row) ||
        (nCol >= m_nFixedColumnCount && nCol < tl.col))
        return false;
    // Fixed cells ignore scrolling. For a scrollable column the distance from the top-left column
    // is added to the fixed width: with fixed width 50, column start 300 and top-left column start
    // 200, x is 150.
    const qint64 x = nCol < m_nFixedColumnCount
                         ? ColPos(nCol)
                         : GetFixedColumnsWidth() + ColPos(nCol) - ColPos(tl.col);
    const qint64 y = nRow < m_nFixedRowCount ? RowPos(nRow)
                                             : GetFixedRowsHeight() + RowPos(nRow) - RowPos(tl.row);
    // Positions are 64-bit because a long grid can exceed int. Capping at half of INT_MAX leaves
    // room for a width or height to be added to the corner without overflow.
    p->setX(int(qMin<qint64>(x, INT_MAX / 2)));
    p->setY(int(qMin<qint64>(y, INT_MAX / 2)));
    return true;
}

// *pRect is left untouched on failure. The rectangle has the cell's full size and may reach past
// the viewport.
bool CGridCtrl::GetCellRect(int nRow, int nCol, QRect* pRect) const
{
    QPoint origin;
    if (!pRect || !GetCellOrigin(nRow, nCol, &origin))
        return false;
    *pRect = QRect(origin, QSize(GetColumnWidth(nCol), GetRowHeight(nRow)));
    return true;
}

// The index in [first, count) whose band [start, start + size) holds `v` (offsets relative to the
// top of `first`), or -1.
static int IndexAt(const std::vector<qint64>& pos, int first, int count, qint64 v)
{
    if (first >= count || v < 0)
        return -1;
    const qint64 target = pos[size_t(first)] + v;
    // The search finds the first edge strictly beyond the target, and the band before it is the
    // hit. A band of size zero can therefore not be hit: with edges 0, 20, 20, 40 and v = 20 the
    // search stops at 40 and gives index 2, not the empty band 1. `pos` must hold count + 1 edges.
    auto it = std::upper_bound(pos.begin() + first + 1, pos.begin() + count + 1, target);
    if (it == pos.begin() + count + 1)
        return -1;
    return int(it - pos.begin()) - 1;
}

// Row and column are resolved independently, so a point right of the last column but level with a
// row gives a valid row with column -1. Callers must check both. Points over the fixed cells also
// give -1 unless allowFixed is set.
CCellID CGridCtrl::GetCellFromPoint(QPoint point, bool allowFixed) const
{
    CCellID cell;
    // Both position vectors are brought up to date first, because IndexAt reads them without going
    // through RowPos or ColPos.
    RowPos(m_nRowCount);
    ColPos(m_nColumnCount);
    const CCellID tl = GetTopLeftScrollCell();
    const int fixedW = GetFixedColumnsWidth();
    const int fixedH = GetFixedRowsHeight();

    if (point.x() < 0)
        cell.col = -1;
    else if (point.x() < fixedW)
        cell.col = allowFixed ? IndexAt(m_colPos, 0, m_nFixedColumnCount, point.x()) : -1;
    else
        cell.col = IndexAt(m_colPos, tl.col, m_nColumnCount, point.x() - fixedW);

    if (point.y() < 0)
        cell.row = -1;
    else if (point.y() < fixedH)
        cell.row = allowFixed ? IndexAt(m_rowPos, 0, m_nFixedRowCount, point.y()) : -1;
    else
        cell.row = IndexAt(m_rowPos, tl.row, m_nRowCount, point.y() - fixedH);
    return cell;
}

// Returns the scrollable cells on show, counting a partly shown last row and column. Fixed cells
// are not in the range, yet pCellsRect, when given, covers them too: it starts at 0,0 and ends
// where the cells or the client area end, whichever comes first.
CCellRange CGridCtrl::GetVisibleRange(QRect* pCellsRect) const
{
    const QRect client = ClientRect();
    const CCellID tl = GetTopLeftScrollCell();
    const int fixedW = GetFixedColumnsWidth();
    const int fixedH = GetFixedRowsHeight();

    // The last row counted is the one whose bottom reaches the client bottom, else the last row.
    int maxRow = m_nRowCount - 1;
    // Start value for the case where the rows end above the client bottom. The minimum keeps
    // RowPos in range when there are only fixed rows and tl.row equals the row count. This call
    // also fills m_rowPos for the search below.
    qint64 bottom = fixedH + RowPos(m_nRowCount) - RowPos(qMin(tl.row, m_nRowCount));
    if (tl.row < m_nRowCount) {
        const qint64 target = RowPos(tl.row) + (client.height() - fixedH);
        // With rows of 20, one fixed row, top row 1 and a client height of 75, the target is 20 +
        // 55 = 75. The first edge at or past it is 80, index 4, so maxRow is 3 and bottom is 20 +
        // 80 - 20 = 80, later clipped to 75. Starting at tl.row + 1 keeps at least the top row in
        // the range.
        auto it = std::lower_bound(m_rowPos.begin() + tl.row + 1, m_rowPos.end(), target);
        if (it != m_rowPos.end()) {
            maxRow = int(it - m_rowPos.begin()) - 1;
            bottom = fixedH + *it - RowPos(tl.row);
        }
    }
    int maxCol = m_nColumnCount - 1;
    qint64 right = fixedW + ColPos(m_nColumnCount) - ColPos(qMin(tl.col, m_nColumnCount));
    if (tl.col < m_nColumnCount) {
        const qint64 target = ColPos(tl.col) + (client.width() - fixedW);
        auto it = std::lower_bound(m_colPos.begin() + tl.col + 1, m_colPos.end(), target);
        if (it != m_colPos.end()) {
            maxCol = int(it - m_colPos.begin()) - 1;
            right = fixedW + *it - ColPos(tl.col);
        }
    }
    if (pCellsRect) {
        *pCellsRect = QRect(0, 0, int(qMin<qint64>(right, client.width())),
                            int(qMin<qint64>(bottom, client.height())));
    }
    return CCellRange(tl.row, tl.col, maxRow, maxCol);
}

// Takes the visible range and drops the last row or column if its far edge lies outside the client
// area. If the top row alone is too tall, maxRow ends up one below minRow, so the range must be
// checked before use.
CCellRange CGridCtrl::GetFullyVisibleRange() const
{
    const QRect client = ClientRect();
    CCellRange range = GetVisibleRange();
    const int fixedW = GetFixedColumnsWidth();
    const int fixedH = GetFixedRowsHeight();
    if (range.maxRow >= 0 && range.maxRow < m_nRowCount &&
        fixedH + RowPos(range.maxRow + 1) - RowPos(range.minRow) > client.height() &&
        range.maxRow > 0)
        --range.maxRow;
    if (range.maxCol >= 0 && range.maxCol < m_nColumnCount &&
        fixedW + ColPos(range.maxCol + 1) - ColPos(range.minCol) > client.width() &&
        range.maxCol > 0)
        --range.maxCol;
    return range;
}

bool CGridCtrl::IsCellVisible(int nRow, int nCol) const
{
    QPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return false;
    const QRect client = ClientRect();
    return origin.x() < client.width() && origin.y() < client.height();
}

// Scrolls line by line until the cell is in view, by the same path as a user's scrolling; a step
// therefore also moves the keyboard focus to the grid.
void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    // Pending limits must be applied first, since ScrollBy tests against the scroll maxima and
    // would otherwise stop at outdated ones.
    if (m_bScrollUpdatePending)
        UpdateScrollBars();
    // The range is read once and gives the number of steps for all four loops. With maxRow 9 and
    // nRow 12, three steps down are made; loops with a zero or negative count do nothing.
    const CCellRange vis = GetVisibleRange();
    for (int i = nCol - vis.maxCol; i > 0; --i)
        OnHScroll(SB_LINEDOWN);
    for (int i = vis.minCol - nCol; i > 0; --i)
        OnHScroll(SB_LINEUP);
    for (int i = nRow - vis.maxRow; i > 0; --i)
        OnVScroll(SB_LINEDOWN);
    for (int i = vis.minRow - nRow; i > 0; --i)
        OnVScroll(SB_LINEUP);
    QRect rect;
    // The visible range counts partly shown cells, so the target may still be cut at the right or
    // bottom. One more step per axis is made in that case.
    if (GetCellRect(nRow, nCol, &rect)) {
        const QRect client = ClientRect();
        if (rect.right() > client.right())
            OnHScroll(SB_LINEDOWN);
        if (rect.bottom() > client.bottom())
            OnVScroll(SB_LINEDOWN);
    }
}

// ---------------------------------------------------------------- repaint requests

bool CGridCtrl::InvalidateCell(const CCellID& cell)
{
    QRect rect;
    // False means that nothing was requested, either because redrawing is off or because the cell
    // is out of view. It need not signal an error.
    if (!m_bRedrawEnabled || !IsCellVisible(cell.row, cell.col) ||
        !GetCellRect(cell.row, cell.col, &rect))
        return false;
    // update() only queues a repaint. The area is one pixel larger on the right and bottom than
    // the cell itself.
    viewport()->update(rect.adjusted(0, 0, 1, 1));
    return true;
}

bool CGridCtrl::RedrawCell(int nRow, int nCol)
{
    QRect rect;
    if (!m_bRedrawEnabled || !IsCellVisible(nRow, nCol) || !GetCellRect(nRow, nCol, &rect))
        return false;
    viewport()->update(rect.adjusted(0, 0, 1, 1));
    return true;
}

// Returns true only if a repaint was requested for each column, so a row wider than the viewport
// gives false although its visible cells are repainted.
bool CGridCtrl::RedrawRow(int nRow)
{
    bool ok = m_nColumnCount > 0;
    // RedrawCell stands before `&& ok` on purpose: the other way round, the first failure would
    // short-circuit the call for the remaining columns.
    for (int c = 0; c < m_nColumnCount; ++c)
        ok = RedrawCell(nRow, c) && ok;
    return ok;
}

// Repaints the titles that belong to a cell: the fixed rows in its column and the fixed columns in
// its row. DrawHeaderCell draws titles differently in the focus cell's row and column, so they
// need a repaint when the focus moves.
void CGridCtrl::InvalidateFixedOf(const CCellID& cell, bool rowChanged, bool colChanged)
{
    if (!m_bRedrawEnabled)
        return;
    for (int r = 0; colChanged && r < m_nFixedRowCount; ++r)
        RedrawCell(r, cell.col);
    for (int c = 0; rowChanged && c < m_nFixedColumnCount; ++c)
        RedrawCell(cell.row, c);
}

// ---------------------------------------------------------------- painting

void CGridCtrl::paintEvent(QPaintEvent* e)
{
    // The scroll limits are settled before anything is drawn, because the cell positions depend on
    // the scroll bar values. This also clears the flag, so the queued update finds nothing left to
    // do.
    if (m_bScrollUpdatePending)
        UpdateScrollBars();
    QPainter dc(viewport());
    OnDraw(dc, e->rect());
}

// Lays down the default colours beneath the cells. DrawCell and DrawHeaderCell are called from
// OnDraw with erase false and fill only cells with a colour of their own, so the others show what
// is painted here.
void CGridCtrl::PaintBackground(QPainter& dc, const QRect& clip)
{
    QRect cells;
    GetVisibleRange(&cells);
    const QRect client = ClientRect();
    const int W = GetFixedColumnsWidth();
    const int H = GetFixedRowsHeight();
    // `cells` starts at 0,0, so its width and height are also the first pixel past the cells. The
    // corner-to-corner rectangles below include both corners, hence the - 1 on their far ends.
    const int R = cells.width();
    const int B = cells.height();
    auto fill = [&](const QRect& r, const QColor& c) {
        const QRect part = r.intersected(clip);
        if (!part.isEmpty())
            dc.fillRect(part, c);
    };
    fill(QRect(0, 0, W, B), m_crFixedBack);
    fill(QRect(QPoint(qMax(0, W - 1), 0), QPoint(R - 1, H - 1)), m_crFixedBack);
    fill(QRect(QPoint(W, H), QPoint(R - 1, B - 1)), m_crBack);
    fill(QRect(QPoint(R, 0), QPoint(client.right(), client.bottom())), m_crEmptyArea);
    fill(QRect(QPoint(0, B), QPoint(R - 1, client.bottom())), m_crEmptyArea);
}

// Paints from back to front: background, cells, grid lines, sizing band. The lines come after the
// cells so that cell fills don't cover them, and the band comes last because it inverts what is
// already there.
void CGridCtrl::OnDraw(QPainter& dc, const QRect& clip)
{
    if (clip.isEmpty())
        return;
    PaintBackground(dc, clip);

    QRect cells;
    const CCellRange vis = GetVisibleRange(&cells);
    const int W = GetFixedColumnsWidth();
    const int H = GetFixedRowsHeight();

    // Fixed-then-scrollable positions along one axis: fixed cells at their own place, the
    // scrollable ones from the top-left scroll cell on.
    auto rowTop = [&](int r) -> int {
        return r < m_nFixedRowCount ? int(RowPos(r)) : int(H + RowPos(r) - RowPos(vis.minRow));
    };
    auto colLeft = [&](int c) -> int {
        return c < m_nFixedColumnCount ? int(ColPos(c)) : int(W + ColPos(c) - ColPos(vis.minCol));
    };
    std::vector<int> rows;
    std::vector<int> cols;
    for (int r = 0; r < m_nFixedRowCount; ++r)
        rows.push_back(r);
    // Tops only grow with the row index, so the first row below the clip ends the search.
    // Scrollable rows wholly above the clip are still collected here and skipped in the drawing
    // loop.
    for (int r = vis.minRow; r >= 0 && r <= vis.maxRow && r < m_nRowCount; ++r) {
        const int top = rowTop(r);
        if (top > clip.bottom())
            break;
        rows.push_back(r);
    }
    for (int c = 0; c < m_nFixedColumnCount; ++c)
        cols.push_back(c);
    for (int c = vis.minCol; c >= 0 && c <= vis.maxCol && c < m_nColumnCount; ++c) {
        if (colLeft(c) > clip.right())
            break;
        cols.push_back(c);
    }

    for (int r : rows) {
        const int top = rowTop(r);
        const int h = m_rowHeights[size_t(r)];
        // Hidden rows have height 0 and are skipped; the same goes for columns of width 0 below.
        if (top + h <= clip.top() || h == 0)
            continue;
        for (int c : cols) {
            const int left = colLeft(c);
            const int w = m_columnWidths[size_t(c)];
            if (left + w <= clip.left() || w == 0)
                continue;
            const QRect rect(left, top, w, h);
            if (r < m_nFixedRowCount || c < m_nFixedColumnCount)
                DrawHeaderCell(dc, r, c, rect, false);
            else
                DrawCell(dc, r, c, rect, false);
        }
    }

    // Grid lines of the scrollable cells; the fixed cells have their own edges.
    dc.setPen(QPen(m_crGridLines, 0));
    if (m_nGridLineMode == GRIDLINES_VERT || m_nGridLineMode == GRIDLINES_BOTH) {
        for (int c : cols) {
            if (c < m_nFixedColumnCount)
                continue;
            // The line takes the last pixel column inside the cell: left 100 and width 50 give x =
            // 149. A hidden column gives left - 1, which falls on the edge of the column before
            // it.
            const int x = colLeft(c) + m_columnWidths[size_t(c)] - 1;
            dc.drawLine(x, H, x, cells.height() - 1);
        }
    }
    if (m_nGridLineMode == GRIDLINES_HORZ || m_nGridLineMode == GRIDLINES_BOTH) {
        for (int r : rows) {
            if (r < m_nFixedRowCount)
                continue;
            const int y = rowTop(r) + m_rowHeights[size_t(r)] - 1;
            dc.drawLine(W, y, cells.width() - 1, y);
        }
    }
    DrawSizingBand(dc);
}

// Shows where a row or column being resized would end, as a two-pixel band at the last mouse
// position. It is drawn anew with each paint, so moving it takes only a repaint.
void CGridCtrl::DrawSizingBand(QPainter& dc)
{
    if (m_nMouseMode != GRIDMOUSE_SIZING_COLUMN && m_nMouseMode != GRIDMOUSE_SIZING_ROW)
        return;
    const QRect client = ClientRect();
    const QRect band = m_nMouseMode == GRIDMOUSE_SIZING_COLUMN
                           ? QRect(m_ptLastMouse.x(), 0, 2, client.height())
                           : QRect(0, m_ptLastMouse.y(), client.width(), 2);
    dc.save();
    // Inverting the pixels beneath keeps the band visible on any cell colour. The black brush has
    // no influence on the result, and save/restore keeps this mode from reaching later drawing.
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    dc.fillRect(band, Qt::black);
    dc.restore();
}

void CGridCtrl::DrawHeaderEdges(QPainter& dc, const QRect& r, bool raised)
{
    const QPalette pal = QApplication::palette();
    if (raised) {
        qDrawWinPanel(&dc, r, pal, false);
        return;
    }
    dc.setPen(QPen(pal.color(QPalette::Light), 0));
    dc.drawLine(r.left(), r.top(), r.right(), r.top());
    dc.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // The dark lines are drawn last, so the top-right and bottom-left corner pixels, shared with
    // the light lines, end up dark.
    dc.setPen(QPen(pal.color(QPalette::Shadow), 0));
    dc.drawLine(r.right(), r.top(), r.right(), r.bottom());
    dc.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

void CGridCtrl::DrawCellText(QPainter& dc, int nRow, int nCol, QRect rect, const QString& text,
                             quint32 format, const QColor& color, const QFont& font)
{
    rect.adjust(m_nCellMargin, 0, -m_nCellMargin, 0);
    Q_UNUSED(nRow);
    Q_UNUSED(nCol);
    if (text.isEmpty() || rect.width() <= 0)
        return;
    // If both flags are set, right wins over centre; with neither, the text is left-aligned.
    int flags = (format & DT_RIGHT) ? Qt::AlignRight : (format & DT_CENTER) ? Qt::AlignHCenter
                                                                            : Qt::AlignLeft;
    // The vertical flags count only for single-line text. Multi-line text starts at the top, and
    // only there does DT_WORDBREAK take effect.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_BOTTOM) ? Qt::AlignBottom : (format & DT_VCENTER) ? Qt::AlignVCenter
                                                                                : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    QFont shown = font;
    if (IsFigure(text)) {
        // A figure wider than its column is drawn smaller until it fits, and what still does
        // not fit is cut on its right: never its leading digits.
        const bool points = font.pointSizeF() > 0;
        // pointSizeF() is not positive for a font set in pixels, so such a font is shrunk in
        // pixels instead. A 9-point font takes at most eight steps of 0.5 to reach the limit of 5;
        // a font already at or below its limit is not shrunk.
        qreal size = points ? font.pointSizeF() : font.pixelSize();
        const qreal smallest = points ? 5 : 7;
        while (size > smallest && QFontMetricsF(shown).horizontalAdvance(text) > rect.width()) {
            size -= points ? 0.5 : 1;
            if (points)
                shown.setPointSizeF(size);
            else
                shown.setPixelSize(int(size));
        }
        // Right-aligned or centred text that overflows would be clipped on its left, hiding the
        // leading digits. Only the horizontal bits are replaced, so the vertical place stays.
        if (QFontMetricsF(shown).horizontalAdvance(text) > rect.width())
            flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    }
    dc.setFont(shown);
    dc.setPen(color);
    dc.drawText(rect, flags, text);
}

// Decides which texts DrawCellText may shrink. Comma positions are not checked, so "1,2,3" counts
// as a figure, while a second point, a comma after the point or a leading plus sign does not.
bool CGridCtrl::IsFigure(const QString& text)
{
    // "-1,234.56", "1141.13", ".5": digits with at most a sign, group commas and one point.
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit() also accepts the digits of other scripts; the second test narrows it to 0 to
        // 9.
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else if (c != u',' || point)
            return false;
    }
    // At least one digit is required, so an empty text, "-" and "." are not figures.
    return digit;
}

bool CGridCtrl::DrawHeaderCell(QPainter& dc, int nRow, int nCol, QRect rect, bool erase)
{
    if (!m_bRedrawEnabled || !IsValidCell(nRow, nCol))
        return false;
    const QColor bk = GetCellBackColor(nRow, nCol);
    const QColor fg = GetCellTextColor(nRow, nCol);
    if (bk.isValid() || erase)
        dc.fillRect(rect, bk.isValid() ? bk : m_crFixedBack);
    dc.save();
    // This is a copy, so the heavier weight set below does not reach the stored font. It has to be
    // set before LayoutTitle measures the text, because semi-bold text can be wider.
    QFont font = *GetItemFont(nRow, nCol);
    const bool inFocusLine = IsValidCell(m_cellFocus) &&
                             (m_cellFocus.row == nRow || m_cellFocus.col == nCol);
    // The titles of the focus cell's row and column stand out: semi-bold and raised.
    if (inFocusLine)
        font.setWeight(QFont::DemiBold);
    DrawHeaderEdges(dc, rect, inFocusLine);
    // Keeps the text off the one-pixel edges just drawn.
    rect.adjust(1, 1, -1, -1);
    const QString text = GetItemText(nRow, nCol);
    const quint32 format = GetItemFormat(nRow, nCol);
    const QColor colour = fg.isValid() ? fg : m_crFixedText;
    // Wrapping is asked for only with DT_WORDBREAK and without DT_SINGLELINE, the same rule as in
    // DrawCellText.
    const CTitleLayout title = LayoutTitle(text, font, rect.width(), rect.height(), m_nCellMargin,
                                           (format & DT_WORDBREAK) && !(format & DT_SINGLELINE));
    // A title that fits on one line with the normal margin is drawn like a cell's text, which
    // includes the shrinking of figures. One that was wrapped, cut or given another margin is
    // drawn line by line from its layout.
    if (title.lines.size() == 1 && title.margin == m_nCellMargin && !title.cut)
        DrawCellText(dc, nRow, nCol, rect, text, format, colour, font);
    else
        DrawTitleText(dc, rect, title, format, colour, font);
    dc.restore();
    return true;
}

// Gives a title's layout without painting it; an invalid cell gives an empty layout. The 2 taken
// off the width and height stand for the one-pixel edge on each side that DrawHeaderCell removes.
CTitleLayout CGridCtrl::TitleLayout(int nRow, int nCol) const
{
    if (!IsValidCell(nRow, nCol))
        return {};
    const quint32 format = GetItemFormat(nRow, nCol);
    return LayoutTitle(GetItemText(nRow, nCol), *GetItemFont(nRow, nCol),
                       GetColumnWidth(nCol) - 2, GetRowHeight(nRow) - 2, m_nCellMargin,
                       (format & DT_WORDBREAK) && !(format & DT_SINGLELINE));
}

void CGridCtrl::DrawTitleText(QPainter& dc, const QRect& rect, const CTitleLayout& layout,
                              quint32 format, const QColor& color, const QFont& font)
{
    const QRect inner = rect.adjusted(layout.margin, 0, -layout.margin, 0);
    const int horizontal = (format & DT_RIGHT)    ? Qt::AlignRight
                           : (format & DT_CENTER) ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    // A wrapped title stands in the middle of its cell, as a one-line title of the same cell
    // would; a single line keeps the format's vertical place.
    int top = rect.top();
    // Two lines with a step of 15 in a height of 40 start 5 pixels down. The lower bound of 0
    // makes a block taller than the cell start at its top, so the first line stays in view.
    if (layout.lines.size() > 1 || (format & DT_SINGLELINE && format & DT_VCENTER))
        top += std::max(0, (rect.height() - int(layout.lines.size()) * layout.lineStep) / 2);
    dc.setFont(font);
    dc.setPen(color);
    for (const QString& line : layout.lines) {
        // Each line gets a band of its own, one lineStep high. TextDontClip lets glyphs that reach
        // beyond the band be drawn whole.
        dc.drawText(QRect(inner.left(), top, inner.width(), layout.lineStep),
                    horizontal | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, line);
        top += layout.lineStep;
    }
}

// Focus takes precedence over selection: a cell in both states gets the frame and its own colours,
// not the highlight. Returns false without drawing when redrawing is off or the cell is invalid.
bool CGridCtrl::DrawCell(QPainter& dc, int nRow, int nCol, QRect rect, bool erase)
{
    if (!m_bRedrawEnabled || !IsValidCell(nRow, nCol))
        return false;
    const quint32 state = GetItemState(nRow, nCol);
    const QColor ownBk = GetCellBackColor(nRow, nCol);
    const QColor ownFg = GetCellTextColor(nRow, nCol);
    const QColor bk = ownBk.isValid() ? ownBk : m_crBack;
    QColor fg = ownFg.isValid() ? ownFg : m_crText;
    const bool fill = ownBk.isValid() || erase;
    dc.save();
    if (state & GRIDIS_FOCUSED) {
        if (fill)
            dc.fillRect(rect, bk);
        dc.setPen(QPen(Qt::black, 0));
        dc.setBrush(Qt::NoBrush);
        // An outline covers one pixel more than the size given. For a cell 50 wide, size 48 covers
        // pixels 0 to 48 and leaves pixel 49 to the grid line.
        dc.drawRect(QRect(rect.topLeft(), QSize(rect.width() - 2, rect.height() - 2)));
        rect.adjust(1, 1, -1, -1);
    } else if (state & GRIDIS_SELECTED) {
        const QPalette pal = QApplication::palette();
        // The highlight replaces the cell's own back and text colours. Naming the Active group
        // keeps the selection in the same colours when the window is inactive.
        dc.fillRect(rect, pal.color(QPalette::Active, QPalette::Highlight));
        fg = pal.color(QPalette::Active, QPalette::HighlightedText);
    } else if (fill) {
        dc.fillRect(rect, bk);
    }
    // Comes on top of either state above. On the focus cell `rect` has already shrunk, so this
    // frame lies just inside the focus frame.
    if (state & GRIDIS_DROPTARGET) {
        dc.setPen(QPen(Qt::black, 0));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(QRect(rect.topLeft(), QSize(rect.width() - 2, rect.height() - 2)));
    }
    DrawCellText(dc, nRow, nCol, rect, GetItemText(nRow, nCol), GetItemFormat(nRow, nCol), fg,
                 *GetItemFont(nRow, nCol));
    dc.restore();
    return true;
}

// ---------------------------------------------------------------- scrolling

void CGridCtrl::ScheduleScrollBarUpdate()
{
    // Many changes in a row lead to one update: while one is pending, further requests return at
    // once.
    if (m_bScrollUpdatePending)
        return;
    m_bScrollUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // paintEvent or EnsureVisible may have done the update before this queued call runs;
            // the flag is then clear and nothing is repeated.
            if (m_bScrollUpdatePending) {
                UpdateScrollBars();
                viewport()->update();
            }
        },
        Qt::QueuedConnection);
}

void CGridCtrl::UpdateScrollBars()
{
    // Returns before the pending flag is cleared, so an update asked for while redrawing is off
    // stays pending and is carried out by a later paintEvent.
    if (!m_bRedrawEnabled)
        return;
    // Changing a range below can show or hide a scroll bar, which resizes the viewport and leads
    // back here through resizeEvent. The inner call only asks for another pass by the outer one.
    if (m_bInScrollUpdate) {
        m_bScrollAgain = true;
        return;
    }
    m_bScrollUpdatePending = false;
    m_bInScrollUpdate = true;
    // Each further pass measures the client area again after such a resize. The limit of three
    // ends the loop even if a bar would keep appearing and vanishing.
    for (int pass = 0; pass < 3; ++pass) {
        m_bScrollAgain = false;
        const QRect client = ClientRect();
        const int W = GetFixedColumnsWidth();
        const int H = GetFixedRowsHeight();
        // No room is left for scrollable cells, so the existing ranges are kept as they are.
        if (client.width() <= W || client.height() <= H)
            break;
        if (!IsValidRange(GetFullyVisibleRange()))
            break;
        // pageH is the horizontal page, a width, whereas H and totalH are heights; pageH therefore
        // belongs with W and totalW.
        const int pageH = client.width() - W;
        const int pageV = client.height() - H;
        const int totalH = GetTotalHeight();
        const int totalW = GetTotalWidth();
        m_nVScrollMax = pageV < totalH - H ? totalH - H - 1 : 0;
        m_nHScrollMax = pageH < totalW - W ? totalW - W - 1 : 0;
        // A scroll bar's maximum here is the last position (range maximum less the page).
        QScrollBar* vb = verticalScrollBar();
        QScrollBar* hb = horizontalScrollBar();
        vb->setPageStep(pageV);
        hb->setPageStep(pageH);
        vb->setSingleStep(qMax(1, m_nDefaultRowHeight));
        hb->setSingleStep(qMax(1, m_nDefaultColumnWidth));
        // With a total height of 1000, fixed rows of 20 and a client height of 320, the page is
        // 300, m_nVScrollMax is 979 and the bar ends at 979 - 300 + 1 = 680, where the last page
        // just fits. Without overflow the range is 0 to 0.
        vb->setRange(0, m_nVScrollMax > 0 ? m_nVScrollMax - pageV + 1 : 0);
        hb->setRange(0, m_nHScrollMax > 0 ? m_nHScrollMax - pageH + 1 : 0);
        if (!m_bScrollAgain)
            break;
    }
    m_bInScrollUpdate = false;
}

int CGridCtrl::GetScrollOffset(int bar, bool trackPosition) const
{
    const QScrollBar* sb = bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
    // The slider position can run ahead of the value, for instance during a drag with tracking
    // off.
    return trackPosition ? sb->sliderPosition() : sb->value();
}

void CGridCtrl::SetScrollOffset(int bar, int position, bool redraw)
{
    QScrollBar* sb = bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
    // setValue() limits the position to the bar's range, so callers may pass one outside it.
    sb->setValue(position);
    if (redraw)
        viewport()->update();
}

void CGridCtrl::scrollContentsBy(int, int)
{
    // The whole viewport is repainted instead of shifting its pixels: the fixed cells must stay in
    // place, and the others move by whole rows and columns, not by the change in value.
    viewport()->update();
}

void CGridCtrl::OnScrollAction(int bar, int action)
{
    QScrollBar* sb = bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    // For a drag the bar's own movement is kept; only the focus and the title tip are dealt with,
    // as ScrollBy does for the other actions.
    case QAbstractSlider::SliderMove:
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
        if (m_titleTip)
            m_titleTip->Hide();
        return;
    default:
        return;
    }
    // The slider has already moved by its own step; the grid's step replaces it.
    const int old = sb->value();
    sb->setSliderPosition(old);
    ScrollBy(bar, code, 0);
    sb->setSliderPosition(sb->value());
}

void CGridCtrl::OnVScroll(int code, int trackPos)
{
    ScrollBy(SB_VERT, code, trackPos);
}

void CGridCtrl::OnHScroll(int code, int trackPos)
{
    ScrollBy(SB_HORZ, code, trackPos);
}

// Common to both axes. Line steps follow the actual size of the cells at the top left, page steps
// the client area less the fixed cells; trackPos is used only by the thumb codes.
void CGridCtrl::ScrollBy(int bar, int code, int trackPos)
{
    // Scrolling takes the keyboard focus, which ends an open in-place edit.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (m_titleTip)
        m_titleTip->Hide();
    const bool vert = bar == SB_VERT;
    QScrollBar* sb = vert ? verticalScrollBar() : horizontalScrollBar();
    const int pos = sb->value();
    // This is the last pixel of the content, not the bar's last position. setValue() does the
    // final limiting: with a maximum of 979 and a bar range up to 680, SB_BOTTOM ends at 680.
    const int max = vert ? m_nVScrollMax : m_nHScrollMax;
    const CCellID tl = GetTopLeftScrollCell();
    const int first = vert ? m_nFixedRowCount : m_nFixedColumnCount;
    const int tlIndex = vert ? tl.row : tl.col;
    const QRect client = ClientRect();
    const int page = vert ? client.height() - GetFixedRowsHeight()
                          : client.width() - GetFixedColumnsWidth();
    auto size = [&](int i) { return vert ? GetRowHeight(i) : GetColumnWidth(i); };

    switch (code) {
    case SB_LINEDOWN:
        if (pos < max) {
            // Moving by the top row's own height brings the next row to the top: with rows of 20,
            // position 40 becomes 60 and row 3 follows row 2.
            const int step = qMax(0, size(tlIndex));
            sb->setValue(pos + step);
        }
        break;
    case SB_LINEUP:
        // The second test keeps tlIndex - 1 among the scrollable rows or columns, so the size of a
        // fixed one is never used as the step.
        if (pos > 0 && tlIndex > first) {
            const int step = qMax(0, size(tlIndex - 1));
            sb->setValue(qMax(0, pos - step));
        }
        break;
    case SB_PAGEUP:
        if (pos > 0)
            sb->setValue(qMax(0, pos - page));
        break;
    case SB_PAGEDOWN:
        if (pos < max)
            sb->setValue(qMin(max, pos + page));
        break;
    case SB_TOP:
        if (pos > 0)
            sb->setValue(0);
        break;
    case SB_BOTTOM:
        if (pos < max)
            sb->setValue(max);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        sb->setValue(trackPos);
        break;
    default:
        break;
    }
    if (sb->value() != pos)
        viewport()->update();
}

void CGridCtrl::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    // A purely horizontal wheel movement is not handled here; ignoring the event lets the parent
    // widget have it.
    if (delta == 0) {
        e->ignore();
        return;
    }
    // Fine-grained wheels send less than the 120 units of a full notch. The rest is kept between
    // events so that small movements add up.
    m_nWheelRemainder += delta;
    if (m_nWheelLines < 0) {
        // One page per notch.
        const int notches = m_nWheelRemainder / 120;
        m_nWheelRemainder -= notches * 120;
        for (int i = 0; i < qAbs(notches); ++i)
            OnVScroll(notches > 0 ? SB_PAGEUP : SB_PAGEDOWN);
    } else if (m_nWheelLines > 0) {
        // With 3 lines per notch, a delta of 30 gives 90 / 120 = 0 lines and is kept. Another 30
        // makes 60, which gives 1 line; that line uses up 120 / 3 = 40 units and 20 remain.
        // Division truncates towards zero, so both directions behave alike.
        const int n = m_nWheelRemainder * m_nWheelLines / 120;
        m_nWheelRemainder -= n * 120 / m_nWheelLines;
        for (int i = 0; i < qAbs(n); ++i)
            OnVScroll(n > 0 ? SB_LINEUP : SB_LINEDOWN);
    }
    e->accept();
}

void CGridCtrl::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A resize ends an open in-place edit (the editor would no longer sit on its cell).
    if (m_pEditor && !m_bEndingEdit)
        setFocus(Qt::OtherFocusReason);
    // Done at once instead of scheduled, as the new size changes both pages. If the resize came
    // from within UpdateScrollBars, this call only requests another pass.
    UpdateScrollBars();
}

// ---------------------------------------------------------------- system colours

void CGridCtrl::ReadSysColours(QColor* text, QColor* window, QColor* face, QColor* shadow) const
{
    // Reads the application's palette, not the widget's own. All four pointers are written without
    // a test and must not be null.
    const QPalette pal = QApplication::palette();
    *text = pal.color(QPalette::Active, QPalette::Text);
    *window = pal.color(QPalette::Active, QPalette::Base);
    *face = pal.color(QPalette::Active, QPalette::Button);
    *shadow = pal.color(QPalette::Active, QPalette::Dark);
}

// Colours a dialog set stay; those still at the old system value follow the new one.
void CGridCtrl::OnSysColorChange()
{
    QColor text, window, face, shadow;
    ReadSysColours(&text, &window, &face, &shadow);
    // The comparisons need the old system values, so the m_crSys members may be overwritten only
    // after the last of them. A colour set by a dialog that happens to equal the old system value
    // is taken as following the system.
    if (m_crText == m_crSysWindowText)
        m_crText = text;
    if (m_crBack == m_crSysWindow)
        m_crBack = window;
    if (m_crEmptyArea == m_crSysButtonShadow)
        m_crEmptyArea = shadow;
    if (m_crFixedText == m_crSysWindowText)
        m_crFixedText = text;
    if (m_crFixedBack == m_crSysButtonFace)
        m_crFixedBack = face;
    m_crSysWindowText = text;
    m_crSysWindow = window;
    m_crSysButtonFace = face;
    m_crSysButtonShadow = shadow;
    // The wheel setting is read again along with the colours; wheelEvent scrolls by pages when it
    // is negative and not at all when it is zero.
    m_nWheelLines = QApplication::wheelScrollLines();
    viewport()->update();
}

void CGridCtrl::changeEvent(QEvent* e)
{
    // One change of palette can arrive as both events. The second run reads the same colours again
    // and leaves the result unchanged.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        OnSysColorChange();
    QAbstractScrollArea::changeEvent(e);
}
