// Mouse, keyboard, sizing to contents and sorting.
#include "ui/grid/GridCtrl.h"
#include "ui/grid/GridTitleTip.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "platform/text/GbkText.h"

// ---------------------------------------------------------------- mouse

void CGridCtrl::mousePressEvent(QMouseEvent* e)
{
    // The press is matched in order: on the focus cell it waits for the release to begin an edit,
    // on a selected cell it may become a drag, on a title edge it starts sizing, and otherwise it
    // starts a selection or sorts.
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint point = e->position().toPoint();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Kept so that mouseDoubleClickEvent can go back to the mode before this press.
    m_nModeBeforePress = m_nMouseMode;
    m_bLastWasPress = true;
    if (m_titleTip)
        m_titleTip->Hide();

    // Asked before setFocus below, after which the answer would no longer tell anything.
    const bool hadFocus = hasFocus();
    m_ptButtonDown = point;
    m_cellClicked = GetCellFromPoint(point, true);
    if (!IsValidCell(m_cellClicked))
        return;
    // With Shift the selection stretches from the focus cell, without it from the clicked cell.
    m_cellSelectionStart = (mods & Qt::ShiftModifier) ? m_cellFocus : m_cellClicked;
    // Taking the focus ends an open in-place edit.
    setFocus(Qt::MouseFocusReason);

    // The editor opens on release, in mouseReleaseEvent, and not on the press.
    if (m_cellClicked == m_cellFocus) {
        m_nMouseMode = GRIDMOUSE_PENDING_EDIT;
        return;
    }
    // Clearing first makes sure a notification follows. With one title row and the focus on (1,
    // 2), a click on title cell (0, 2) is moved down to (1, 2), and SetFocusCell would otherwise
    // return without sending anything.
    SetFocusCell(-1, -1);
    SetFocusCell(qMax(m_cellClicked.row, m_nFixedRowCount),
                 qMax(m_cellClicked.col, m_nFixedColumnCount));

    // A drag needs a grid that already had the focus and a cell that is already selected; the
    // first click into the grid therefore never prepares one.
    if (m_bDragDropEnabled && hadFocus &&
        (GetItemState(m_cellClicked.row, m_cellClicked.col) & GRIDIS_SELECTED)) {
        m_nMouseMode = GRIDMOUSE_PENDING_DRAG;
        return;
    }

    // The edge modes were set by UpdateHoverAt when the pointer last moved, so the press itself
    // need not look for an edge.
    if (m_nMouseMode == GRIDMOUSE_OVER_COLUMN_EDGE) {
        m_nMouseMode = GRIDMOUSE_SIZING_COLUMN;
        QPoint origin;
        if (!GetCellOrigin(m_cellClicked.row, m_cellClicked.col, &origin))
            return;
        // Right of an edge, the column being sized is the one left of it.
        if (point.x() - origin.x() <= m_nSizingMargin) {
            // With a left edge at 200 and a margin of 3, a press at 202 falls in column 3 but
            // sizes column 2.
            --m_cellClicked.col;
            if (!GetCellOrigin(m_cellClicked.row, m_cellClicked.col, &origin))
                return;
        }
        m_ptLastMouse = point;
        viewport()->update();
    } else if (m_nMouseMode == GRIDMOUSE_OVER_ROW_EDGE) {
        m_nMouseMode = GRIDMOUSE_SIZING_ROW;
        QPoint origin;
        if (!GetCellOrigin(m_cellClicked.row, m_cellClicked.col, &origin))
            return;
        // Just below a row's top edge, the row above is the one being sized.
        if (point.y() - origin.y() <= m_nSizingMargin) {
            --m_cellClicked.row;
            if (!GetCellOrigin(m_cellClicked.row, m_cellClicked.col, &origin))
                return;
        }
        m_ptLastMouse = point;
        viewport()->update();
    } else {
        // SelectRange always adds the cells in this map, so with Ctrl the current selection
        // survives the new one, and without it the old selection goes.
        m_mapPrevSelected.clear();
        if (mods & Qt::ControlModifier)
            m_mapPrevSelected = m_mapSelected;
        // The title rows are tested first, so the corner cell counts as a column title.
        if (m_cellClicked.row < m_nFixedRowCount) {
            OnHeaderColumnClick(m_cellClicked);
        } else if (m_cellClicked.col < m_nFixedColumnCount) {
            OnHeaderRowClick(m_cellClicked);
        } else {
            m_nMouseMode = m_bRowMode ? GRIDMOUSE_SELECT_ROWS : GRIDMOUSE_SELECT_CELLS;
            ExtendSelection(m_cellClicked);
        }
        // The timer runs during the whole press; OnAutoScroll does nothing as long as the pointer
        // is over the ordinary cells.
        m_autoScrollTimer.start(m_nAutoScrollPeriod);
        m_nAutoScrollTimer = GRID_AUTOSCROLL_TIMER;
    }
    m_ptLastMouse = point;
    // Names the clicked cell itself, which may be a title cell, whereas the focus went to the
    // nearest ordinary one.
    SendNotify(m_cellClicked.row, m_cellClicked.col, GRIDN_FOCUSCHANGING);
}

// A column title selects its column, and the corner selects everything; in row mode it sorts
// instead, if sorting by title is switched on.
void CGridCtrl::OnHeaderColumnClick(const CCellID& cell)
{
    if (!IsValidCell(cell))
        return;
    if (!m_bRowMode) {
        m_nMouseMode =
            cell.col < m_nFixedColumnCount ? GRIDMOUSE_SELECT_ALL : GRIDMOUSE_SELECT_COLUMNS;
        ExtendSelection(cell);
    } else if (m_bHeaderSort) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A second click on the same title reverses the order, and another column starts
        // ascending.
        if (cell.col == m_nSortColumn) {
            m_bSortAscending = !m_bSortAscending;
        } else {
            m_bSortAscending = true;
            m_nSortColumn = cell.col;
        }
        SortTextItems(m_nSortColumn, m_bSortAscending);
        viewport()->update();
        QApplication::restoreOverrideCursor();
    }
}

void CGridCtrl::OnHeaderRowClick(const CCellID& cell)
{
    if (!IsValidCell(cell))
        return;
    m_nMouseMode = cell.row < m_nFixedRowCount ? GRIDMOUSE_SELECT_ALL : GRIDMOUSE_SELECT_ROWS;
    ExtendSelection(cell);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* e)
{
    QPoint point = e->position().toPoint();
    const QRect client = ClientRect();
    // Outside the client area only a drag or a sizing goes on here; a selection is carried on by
    // OnAutoScroll.
    if (!client.contains(point) && m_nMouseMode != GRIDMOUSE_DRAGGING &&
        m_nMouseMode != GRIDMOUSE_SIZING_COLUMN && m_nMouseMode != GRIDMOUSE_SIZING_ROW)
        return;

    if (!(e->buttons() & Qt::LeftButton) && m_nMouseMode != GRIDMOUSE_NONE &&
        m_nMouseMode != GRIDMOUSE_OVER_COLUMN_EDGE && m_nMouseMode != GRIDMOUSE_OVER_ROW_EDGE)
        CancelMouseDrag(); // the release went elsewhere
    if (e->buttons() & Qt::LeftButton) {
        // The press hit no cell, so there is no selection or sizing to continue.
        if (!IsValidCell(m_cellClicked)) {
            m_ptLastMouse = point;
            return;
        }
        switch (m_nMouseMode) {
        case GRIDMOUSE_SELECT_COLUMNS:
        case GRIDMOUSE_SELECT_ROWS:
        case GRIDMOUSE_SELECT_CELLS: {
            const CCellID cell = GetCellFromPoint(point, true);
            if (IsValidCell(cell)) {
                ExtendSelection(cell);
                // The focus follows the drag, with its notifications.
                if (cell.row >= m_nFixedRowCount && cell.col >= m_nFixedColumnCount)
                    SetFocusCell(cell);
            }
            break;
        }
        case GRIDMOUSE_SIZING_COLUMN:
        case GRIDMOUSE_SIZING_ROW: {
            // The pointer stays right of (below) the sized column's left edge.
            QPoint origin;
            if (GetCellOrigin(m_cellClicked.row, m_cellClicked.col, &origin)) {
                point.setX(qBound(origin.x(), point.x(), client.right()));
                point.setY(qBound(origin.y(), point.y(), client.bottom()));
            }
            const bool col = m_nMouseMode == GRIDMOUSE_SIZING_COLUMN;
            // The sizing line is a strip 2 pixels wide. Repainting just its old and new places
            // moves it without redrawing the whole view, so the old strip is worked out before
            // m_ptLastMouse changes.
            const QRect oldBand = col ? QRect(m_ptLastMouse.x(), 0, 2, client.height())
                                      : QRect(0, m_ptLastMouse.y(), client.width(), 2);
            const QRect newBand = col ? QRect(point.x(), 0, 2, client.height())
                                      : QRect(0, point.y(), client.width(), 2);
            m_ptLastMouse = point;
            viewport()->update(oldBand);
            viewport()->update(newBand);
            return;
        }
        // The first move with the button down turns the press into a real drag; without a move,
        // the release treats it as a click.
        case GRIDMOUSE_PENDING_DRAG:
            StartDrag();
            break;
        default:
            break;
        }
    } else if (!UpdateHoverAt(point)) {
        return;
    }
    m_ptLastMouse = point;
}

// The pointer without a button: over a title edge (sizing cursor) or over a cell (title tip).
// False when the pointer is over a title cell that has no place on the screen.
bool CGridCtrl::UpdateHoverAt(const QPoint& point)
{
    const int fixedH = GetFixedRowsHeight();
    const int fixedW = GetFixedColumnsWidth();
    // Title rows are tested before title columns, so in the corner a column edge wins while column
    // sizing is allowed.
    if (point.y() < fixedH && m_bColumnSizing) {
        const CCellID cell = GetCellFromPoint(point, true);
        QPoint origin;
        if (!GetCellOrigin(cell.row, cell.col, &origin))
            return false;
        // Column 0 has no neighbour on its left, so only its right edge counts. With an origin of
        // 100, a width of 80 and a margin of 3, the edge zones are 100 to 103 and 177 to 180.
        const bool onEdge = (point.x() - origin.x() <= m_nSizingMargin && cell.col != 0) ||
                            (origin.x() + GetColumnWidth(cell.col) - point.x() <= m_nSizingMargin);
        if (onEdge) {
            // The cursor is set only when the mode changes, not on each move.
            if (m_nMouseMode != GRIDMOUSE_OVER_COLUMN_EDGE)
                viewport()->setCursor(Qt::SplitHCursor);
            m_nMouseMode = GRIDMOUSE_OVER_COLUMN_EDGE;
        } else {
            if (m_nMouseMode != GRIDMOUSE_NONE)
                viewport()->setCursor(Qt::ArrowCursor);
            m_nMouseMode = GRIDMOUSE_NONE;
        }
    } else if (point.x() < fixedW && m_bRowSizing) {
        const CCellID cell = GetCellFromPoint(point, true);
        QPoint origin;
        if (!GetCellOrigin(cell.row, cell.col, &origin))
            return false;
        // Same test downwards: the top edge of row 0 does not count.
        const bool onEdge = (point.y() - origin.y() <= m_nSizingMargin && cell.row != 0) ||
                            (origin.y() + GetRowHeight(cell.row) - point.y() <= m_nSizingMargin);
        if (onEdge) {
            if (m_nMouseMode != GRIDMOUSE_OVER_ROW_EDGE)
                viewport()->setCursor(Qt::SplitVCursor);
            m_nMouseMode = GRIDMOUSE_OVER_ROW_EDGE;
        } else {
            if (m_nMouseMode != GRIDMOUSE_NONE)
                viewport()->setCursor(Qt::ArrowCursor);
            m_nMouseMode = GRIDMOUSE_NONE;
        }
    } else {
        if (m_nMouseMode != GRIDMOUSE_NONE)
            viewport()->setCursor(Qt::ArrowCursor);
        m_nMouseMode = GRIDMOUSE_NONE;
    }
    // Over a sizing edge no tip is shown, since the pointer is there for the edge and not for the
    // text.
    if (m_nMouseMode == GRIDMOUSE_NONE && m_bShowTitleTips) {
        const CCellID cell = GetCellFromPoint(point, true);
        QRect rect;
        if (GetCellRect(cell, &rect)) {
            if (!m_titleTip)
                m_titleTip = new CGridTitleTip(this);
            m_titleTip->Show(rect, GetItemText(cell.row, cell.col));
        }
    }
    return true;
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint point = e->position().toPoint();
    // A double click that follows a release has no press to undo.
    m_bLastWasPress = false;
    StopAutoScroll();

    switch (m_nMouseMode) {
    case GRIDMOUSE_PENDING_EDIT:
        m_nMouseMode = GRIDMOUSE_NONE;
        BeginCellEdit(m_cellFocus.row, m_cellFocus.col, VK_LBUTTON);
        break;
    // The pointer never moved, so this was a plain click on a selected cell and not a drag.
    case GRIDMOUSE_PENDING_DRAG:
        ClearSelectionAndFocus();
        break;
    case GRIDMOUSE_SIZING_COLUMN:
    case GRIDMOUSE_SIZING_ROW: {
        const bool col = m_nMouseMode == GRIDMOUSE_SIZING_COLUMN;
        m_nMouseMode = GRIDMOUSE_NONE;
        viewport()->update();
        QPoint origin;
        // A click on an edge without any movement leaves the size as it is. Otherwise the new size
        // is the distance from the cell's origin, at least 0: an origin of 100 and a release at
        // 165 give 65.
        if (point != m_ptButtonDown &&
            GetCellOrigin(m_cellClicked.row, m_cellClicked.col, &origin)) {
            if (col)
                SetColumnWidth(m_cellClicked.col, qMax(0, point.x() - origin.x()));
            else
                SetRowHeight(m_cellClicked.row, qMax(0, point.y() - origin.y()));
            // The setters only schedule the scroll ranges; here they are needed at once for the
            // repaint.
            UpdateScrollBars();
            viewport()->update();
        }
        break;
    }
    default:
        break;
    }
    m_nMouseMode = GRIDMOUSE_NONE;
    viewport()->setCursor(Qt::ArrowCursor);
    if (IsValidCell(m_cellClicked)) {
        const int id = GetDlgCtrlID();
        // Queued, so the slot runs after this handler has finished and may open a dialog without
        // holding it up. The call is dropped if the grid is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT clicked(id); }, Qt::QueuedConnection);
    }
    // The pointer is over the grid again as after any move: sizing cursor or title tip.
    if (ClientRect().contains(point) && !m_pEditor)
        UpdateHoverAt(point);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint point = e->position().toPoint();
    // The toolkit delivers the second click as a press followed by this double click; the
    // double click stands for that press, so the press's mouse mode is undone.
    if (m_bLastWasPress) {
        StopAutoScroll();
        if (m_nMouseMode == GRIDMOUSE_SIZING_COLUMN || m_nMouseMode == GRIDMOUSE_SIZING_ROW)
            viewport()->update();
        m_nMouseMode = m_nModeBeforePress;
    }
    m_bLastWasPress = false;

    // The restored mode tells what was under the pointer: an edge fits its column or row to the
    // text, and a cell opens an editor.
    switch (m_nMouseMode) {
    case GRIDMOUSE_OVER_COLUMN_EDGE: {
        const CCellID cell = GetCellFromPoint(point, true);
        QPoint origin;
        // Only the horizontal position matters, so row 0 serves for any row.
        if (!GetCellOrigin(0, cell.col, &origin))
            return;
        // Just right of an edge, the column left of it is fitted, by the same rule as in sizing.
        FitColumnToText(point.x() - origin.x() <= m_nSizingMargin ? cell.col - 1 : cell.col);
        viewport()->update();
        break;
    }
    case GRIDMOUSE_OVER_ROW_EDGE: {
        const CCellID cell = GetCellFromPoint(point, true);
        QPoint origin;
        if (!GetCellOrigin(cell.row, 0, &origin))
            return;
        FitRowToText(point.y() - origin.y() <= m_nSizingMargin ? cell.row - 1 : cell.row);
        viewport()->update();
        break;
    }
    case GRIDMOUSE_NONE:
        // An ordinary cell is edited through the focus cell. In row mode a double click on the
        // title column edits that title cell, while title rows are never edited from here.
        if (IsValidCell(m_cellClicked) && m_cellClicked.row >= m_nFixedRowCount &&
            m_cellClicked.col >= m_nFixedColumnCount) {
            BeginCellEdit(m_cellFocus.row, m_cellFocus.col, VK_LBUTTON);
        } else if (m_bRowMode) {
            const CCellID cell = GetCellFromPoint(point, true);
            if (IsValidCell(cell) && cell.row >= m_nFixedRowCount && cell.col < m_nFixedColumnCount)
                BeginCellEdit(cell.row, cell.col, VK_LBUTTON);
        }
        break;
    default:
        break;
    }
}

void CGridCtrl::StopAutoScroll()
{
    m_autoScrollTimer.stop();
    m_nAutoScrollTimer = 0;
}

// The press that started a drag is over without a release reaching the grid (a modal form took
// the mouse, the button went up elsewhere): nothing may go on moving by itself.
void CGridCtrl::CancelMouseDrag()
{
    StopAutoScroll();
    // The modes for hovering over an edge stay, as no button belongs to them. A selection keeps
    // the extent it has reached, and an unfinished sizing is dropped without changing the size.
    switch (m_nMouseMode) {
    case GRIDMOUSE_SIZING_COLUMN:
    case GRIDMOUSE_SIZING_ROW:
        // Takes the sizing line off the view.
        viewport()->update();
        [[fallthrough]];
    case GRIDMOUSE_SELECT_ALL:
    case GRIDMOUSE_SELECT_COLUMNS:
    case GRIDMOUSE_SELECT_ROWS:
    case GRIDMOUSE_SELECT_CELLS:
    case GRIDMOUSE_PENDING_EDIT:
    case GRIDMOUSE_PENDING_DRAG:
        m_nMouseMode = GRIDMOUSE_NONE;
        break;
    default:
        break;
    }
}

// The drag can go on: the left button is still down, the grid still has the mouse and no modal
// window blocks the grid's own.
bool CGridCtrl::MouseDragAlive() const
{
    // The button is asked of Qt directly, as the release may have gone to another window.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !isVisible())
        return false;
    // No explicit grabber is fine; only a grab by some other widget ends the drag.
    const QWidget* grabber = QWidget::mouseGrabber();
    if (grabber && grabber != this && grabber != viewport())
        return false;
    // A grid inside the modal dialog itself may go on: the modal widget is then the grid's own
    // window or one of its ancestors.
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window() || modal->isAncestorOf(this);
}

void CGridCtrl::focusOutEvent(QFocusEvent* e)
{
    // Another window took the focus (a form opened from a notification): its mouse is its own.
    if (e->reason() != Qt::PopupFocusReason && !m_pEditor)
        CancelMouseDrag();
    QAbstractScrollArea::focusOutEvent(e);
}

// A hidden grid would get no release, and the timer would go on running.
void CGridCtrl::hideEvent(QHideEvent* e)
{
    CancelMouseDrag();
    QAbstractScrollArea::hideEvent(e);
}

// While a selection is dragged outside the window, the grid moves and scrolls as the arrow keys
// would and the selection follows the pointer.
void CGridCtrl::OnAutoScroll()
{
    if (!MouseDragAlive()) {
        CancelMouseDrag();
        return;
    }
    // Asked from the system, because the pointer may rest outside without sending move events.
    const QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
    const QRect client = ClientRect();
    const int fixedH = GetFixedRowsHeight();
    const int fixedW = GetFixedColumnsWidth();
    // Above the ordinary cells counts as outside too, so dragging onto the title rows scrolls up.
    // Both directions are handled in one tick, and a pointer beyond a corner moves the grid
    // diagonally.
    if (pt.y() > client.bottom() || pt.y() < fixedH) {
        int y;
        if (pt.y() > client.bottom()) {
            // The mouse mode is a selecting one during a drag, so OnKeyDown moves the focus and
            // the view but leaves selection and anchor alone; ExtendSelection below does that
            // part.
            OnKeyDown(VK_DOWN);
            y = client.bottom();
        } else {
            OnKeyDown(VK_UP);
            y = fixedH + 1;
        }
        // The pointer is pulled back to the edge of the cells, as a point outside the view belongs
        // to no visible cell.
        ExtendSelection(GetCellFromPoint(QPoint(qBound(0, pt.x(), client.right()), y), true));
    }
    int x;
    if (pt.x() > client.right()) {
        OnKeyDown(VK_RIGHT);
        x = client.right();
    } else if (pt.x() < fixedW) {
        OnKeyDown(VK_LEFT);
        x = fixedW + 1;
    } else {
        return;
    }
    ExtendSelection(GetCellFromPoint(QPoint(x, qBound(0, pt.y(), client.bottom())), true));
}

// ---------------------------------------------------------------- keyboard

bool CGridCtrl::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool ctrl = ke->modifiers() & Qt::ControlModifier;
        const bool tab = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
        // Tab moves inside the grid unless Ctrl is held; the edit shortcuts are the grid's own.
        if (e->type() == QEvent::ShortcutOverride) {
            const int k = ke->key();
            if ((tab && m_bTabMoves && !ctrl) || k == Qt::Key_Delete ||
                (ctrl && (k == Qt::Key_A || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X))) {
                // Accepting the override makes Qt deliver the key as an ordinary key press instead
                // of triggering a shortcut of the window.
                e->accept();
                return true;
            }
        } else if (tab && m_bTabMoves && !ctrl) {
            // Handed over directly, because the base class would use Tab to move the focus to the
            // next widget.
            keyPressEvent(ke);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// Translates a Qt key into the code that OnKeyDown switches on; 0 means the grid has no use for it
// as a key, though its text may still start an edit.
quint32 CGridCtrl::VirtualKey(const QKeyEvent* e)
{
    const int k = e->key();
    switch (k) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return CGridCtrl::VK_TAB;
    case Qt::Key_PageUp:
        return CGridCtrl::VK_PRIOR;
    case Qt::Key_PageDown:
        return CGridCtrl::VK_NEXT;
    case Qt::Key_End:
        return CGridCtrl::VK_END;
    case Qt::Key_Home:
        return CGridCtrl::VK_HOME;
    case Qt::Key_Left:
        return CGridCtrl::VK_LEFT;
    case Qt::Key_Up:
        return CGridCtrl::VK_UP;
    case Qt::Key_Right:
        return CGridCtrl::VK_RIGHT;
    case Qt::Key_Down:
        return CGridCtrl::VK_DOWN;
    case Qt::Key_Delete:
        return CGridCtrl::VK_DELETE;
    case Qt::Key_Backspace:
        return CGridCtrl::VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CGridCtrl::VK_RETURN;
    case Qt::Key_Escape:
        return CGridCtrl::VK_ESCAPE;
    default:
        // Qt's codes for letters and digits are their ASCII codes, so they pass unchanged and
        // OnKeyDown can compare with 'A' or 'C'.
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            return quint32(k);
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return quint32(k);
        return 0;
    }
}

void CGridCtrl::keyPressEvent(QKeyEvent* e)
{
    if (m_titleTip)
        m_titleTip->Hide();
    Qt::KeyboardModifiers mods = e->modifiers();
    // Backtab is Shift+Tab as a key of its own. VirtualKey turns it into a plain Tab, so the
    // direction has to be kept in the modifiers.
    if (e->key() == Qt::Key_Backtab)
        mods |= Qt::ShiftModifier;
    const quint32 vk = VirtualKey(e);
    // Return and Escape belong to the dialog (its default button and Cancel).
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        // An ignored key event goes on to the parent widget.
        e->ignore();
        return;
    }
    if (vk != 0)
        OnKeyDown(vk, mods);

    // A typed character starts an in-place edit with it.
    const QString text = e->text();
    if (!(mods & Qt::ControlModifier) && m_nMouseMode == GRIDMOUSE_NONE && !text.isEmpty()) {
        // Control characters such as Tab (9) and Delete (127) start no edit; only VK_BACK is let
        // through. Some typed characters share their codes with the keys from VK_PRIOR to VK_DOWN,
        // and GRID_TYPED_CHAR tells them apart.
        const char16_t ch = text.at(0).unicode();
        const bool printable = ch >= 32 && ch != 127;
        if (printable || ch == VK_BACK)
            BeginCellEdit(m_cellFocus.row, m_cellFocus.col,
                          ch >= VK_PRIOR && ch <= VK_DOWN ? (ch | GRID_TYPED_CHAR) : ch);
    }
    e->accept();
}

// Text typed through an input method (Chinese) starts an edit as a typed character does.
void CGridCtrl::inputMethodEvent(QInputMethodEvent* e)
{
    const QString commit = e->commitString();
    // Text still being composed has no commit string and starts nothing. With an editor already
    // open, a second one is not begun.
    if (!commit.isEmpty() && m_nMouseMode == GRIDMOUSE_NONE && !m_pEditor) {
        const char16_t ch = commit.at(0).unicode();
        BeginCellEdit(m_cellFocus.row, m_cellFocus.col,
                      ch >= VK_PRIOR && ch <= VK_DOWN ? (ch | GRID_TYPED_CHAR) : ch);
        // The first character went in with BeginCellEdit and the rest is added here: for a commit
        // of three characters, the last two. If no editor was opened, both casts give null and
        // nothing is inserted.
        if (auto* edit = qobject_cast<QLineEdit*>(m_pEditor)) {
            edit->insert(commit.mid(1));
        } else if (auto* combo = qobject_cast<QComboBox*>(m_pEditor)) {
            if (combo->lineEdit())
                combo->lineEdit()->insert(commit.mid(1));
        }
    }
    e->accept();
}

// Works out the cell that the key leads to, then moves selection, focus and view there in that
// order. Also called by OnAutoScroll, as if an arrow key had been pressed.
void CGridCtrl::OnKeyDown(quint32 nChar, Qt::KeyboardModifiers mods)
{
    // Without a focus cell there is nowhere to start from, so the Ctrl commands do nothing either.
    if (!IsValidCell(m_cellFocus))
        return;
    // Paging below depends on the scroll ranges, which may still be waiting for an update after a
    // change of sizes.
    if (m_bScrollUpdatePending)
        UpdateScrollBars();
    const bool shift = mods & Qt::ShiftModifier;
    CCellID next = m_cellFocus;
    bool wrapped = false;

    // After a command, the letter matches no case in the switch below and the method returns
    // there; Ctrl with an arrow still moves.
    if (mods & Qt::ControlModifier) {
        switch (nChar) {
        case 'A':
            OnEditSelectAll();
            break;
        case 'C':
            OnEditCopy();
            break;
        case 'V':
            OnEditPaste();
            break;
        case 'X':
            OnEditCut();
            break;
        default:
            break;
        }
    }

    const int R0 = m_nFixedRowCount;
    const int C0 = m_nFixedColumnCount;
    const int lastRow = m_nRowCount - 1;
    const int lastCol = m_nColumnCount - 1;
    switch (nChar) {
    case VK_TAB:
        if (!shift) {
            // Past the last column, Tab goes on at the first ordinary column of the next row: with
            // 5 columns and one title column, (2, 4) leads to (3, 1). On the very last cell it
            // stays.
            if (next.col < lastCol) {
                ++next.col;
            } else if (next.row < lastRow) {
                ++next.row;
                next.col = C0;
                wrapped = true;
            }
        } else {
            if (next.col > C0) {
                --next.col;
            } else if (next.col == C0 && next.row > R0) {
                --next.row;
                next.col = lastCol;
                wrapped = true;
            }
        }
        break;
    case VK_PRIOR: {
        const int before = GetTopLeftScrollCell().row;
        OnVScroll(SB_PAGEUP);
        const int after = GetTopLeftScrollCell().row;
        // The focus moves by as many rows as the view did: if the top row goes from 40 to 25,
        // focus row 45 becomes 30. If the view could not scroll, it was at the top already and the
        // focus jumps to the first ordinary row.
        next.row = after == before ? R0 : qMax(R0, next.row - (before - after));
        break;
    }
    case VK_NEXT: {
        const int before = GetTopLeftScrollCell().row;
        OnVScroll(SB_PAGEDOWN);
        const int after = GetTopLeftScrollCell().row;
        // The same downwards: a top row going from 25 to 40 takes the focus from 30 to 45, and a
        // view that cannot scroll sends it to the last row.
        next.row = after == before ? lastRow : qMin(lastRow, next.row + (after - before));
        break;
    }
    case VK_END:
        OnVScroll(SB_BOTTOM);
        next.row = lastRow;
        break;
    case VK_HOME:
        OnVScroll(SB_TOP);
        next.row = R0;
        break;
    case VK_LEFT:
        if (next.col > C0)
            --next.col;
        break;
    case VK_UP:
        if (next.row > R0)
            --next.row;
        break;
    case VK_RIGHT:
        if (next.col < lastCol)
            ++next.col;
        break;
    case VK_DOWN:
        if (next.row < lastRow)
            ++next.row;
        break;
    case VK_DELETE:
        if (m_bEditable && !(GetItemState(next.row, next.col) & GRIDIS_READONLY)) {
            // Asked before the text is cleared, so that Delete on an empty cell sends no
            // notification.
            const bool had = !CellText(next.row, next.col).isEmpty();
            SetItemText(next.row, next.col, QString());
            RedrawCell(next.row, next.col);
            // The owner recomputes on every changed cell, also for one emptied by Delete.
            if (had)
                SendNotify(next.row, next.col, GRIDN_ENDEDIT);
        }
        break;
    default:
        return;
    }
    // Reached at a border of the grid and after Delete; without a move there is nothing to select,
    // scroll or notify.
    if (next == m_cellFocus)
        return;

    // During a mouse drag the selection belongs to the mouse. For the keyboard a selecting mode is
    // set just long enough for ExtendSelection to choose its shape.
    if (m_nMouseMode == GRIDMOUSE_NONE) {
        m_mapPrevSelected.clear();
        m_nMouseMode = m_bRowMode ? GRIDMOUSE_SELECT_ROWS : GRIDMOUSE_SELECT_CELLS;
        // Shift keeps the anchor and so widens the selection. With Tab, Shift only means
        // backwards, so the anchor moves along.
        if (!shift || nChar == VK_TAB)
            m_cellSelectionStart = next;
        ExtendSelection(next);
        m_nMouseMode = GRIDMOUSE_NONE;
    }
    SetFocusCell(next);
    if (IsCellVisible(next))
        return;
    EnsureVisible(next);
    switch (nChar) {
    case VK_LEFT:
        OnHScroll(SB_LINEUP);
        break;
    case VK_RIGHT:
        OnHScroll(SB_LINEDOWN);
        break;
    case VK_UP:
        OnVScroll(SB_LINEUP);
        break;
    case VK_DOWN:
        OnVScroll(SB_LINEDOWN);
        break;
    case VK_TAB:
        // A Tab that changed rows also changes sides: forwards the view returns to the left end,
        // backwards it goes to the right end, where the last column is.
        if (wrapped) {
            if (!shift) {
                OnVScroll(SB_LINEDOWN);
                SetScrollOffset(SB_HORZ, 0);
            } else {
                OnVScroll(SB_LINEUP);
                SetScrollOffset(SB_HORZ, m_nHScrollMax);
            }
        } else {
            OnHScroll(shift ? SB_LINEUP : SB_LINEDOWN);
        }
        break;
    default:
        break;
    }
    viewport()->update();
}

// ---------------------------------------------------------------- fitting

QSize CGridCtrl::MeasureCell(int nRow, int nCol) const
{
    // The size is that of one line of text. An invalid cell gives QSize(), whose -1 loses against
    // 0 in the fitting loops.
    if (!IsValidCell(nRow, nCol))
        return QSize();
    QFont font = *GetItemFont(nRow, nCol);
    // Title cells are measured in a heavier weight, on a copy of the font, as the stored one must
    // not change.
    if (nRow < m_nFixedRowCount || nCol < m_nFixedColumnCount)
        font.setWeight(QFont::DemiBold);
    const QFontMetrics fm(font);
    const QString text = GetItemText(nRow, nCol);
    // A text 50 wide in a font 16 high with a margin of 4 gives 66 by 24.
    const int width = fm.horizontalAdvance(text) + 4 * m_nCellMargin;
    const int height = fm.height() + 2 * m_nCellMargin;
    return QSize(width, height);
}

// Takes the widest cell of the column, title rows included, so the column can become narrower as
// well as wider. Every row is measured, and the time grows with the length of the list.
bool CGridCtrl::FitColumnToText(int nCol)
{
    if (nCol < 0 || nCol >= m_nColumnCount)
        return false;
    int width = 0;
    for (int r = 0; r < m_nRowCount; ++r)
        width = qMax(width, MeasureCell(r, nCol).width());
    SetColumnWidth(nCol, width);
    UpdateScrollBars();
    return true;
}

bool CGridCtrl::FitRowToText(int nRow)
{
    if (nRow < 0 || nRow >= m_nRowCount)
        return false;
    // The tallest font in the row decides, since texts are measured as single lines.
    int height = 0;
    for (int c = 0; c < m_nColumnCount; ++c)
        height = qMax(height, MeasureCell(nRow, c).height());
    SetRowHeight(nRow, height);
    UpdateScrollBars();
    return true;
}

// ---------------------------------------------------------------- sorting

bool CGridCtrl::SortTextItems(int nCol, bool ascending)
{
    // Both the selection and the focus name cells by position and would point at other rows after
    // the sort. This happens even if the column turns out to be invalid.
    ClearSelectionAndFocus();
    SetFocusCell(-1, -1);
    if (nCol < 0 || nCol >= m_nColumnCount)
        return false;
    // Texts compare as GBK bytes (Chinese in GBK code order, digits as text: "10" < "9").
    m_sortKeys.clear();
    // Title rows get a key too, although they are not sorted, so that key r always belongs to row
    // r.
    m_sortKeys.reserve(size_t(m_nRowCount));
    for (int r = 0; r < m_nRowCount; ++r)
        m_sortKeys.push_back(text::toGbk(GetItemText(r, nCol)));
    // Sorting starts below the title rows, and -1 stands for the last row.
    const bool ok = SortTextItems(nCol, ascending, m_nFixedRowCount, -1);
    m_sortKeys.clear();
    // Heights moved along with their rows, so the positions below the titles have to be summed
    // again.
    RowsChanged(m_nFixedRowCount);
    // Cells keep their states as their rows move; the selected-cell map follows them.
    if (!m_mapSelected.isEmpty()) {
        m_mapSelected.clear();
        for (int r = 0; r < m_nRowCount; ++r)
            for (int c = 0; c < m_nColumnCount; ++c)
                if (GetItemState(r, c) & GRIDIS_SELECTED)
                    m_mapSelected.insert(SelKey(r, c), CCellID(r, c));
    }
    return ok;
}

// A quicksort of rows low to high: split around a middle key, then sort both parts by recursion.
// It is not stable, so rows with equal texts may end up in another order. The result is false for
// a bad column and for fewer than two rows.
bool CGridCtrl::SortTextItems(int nCol, bool ascending, int low, int high)
{
    if (nCol < 0 || nCol >= m_nColumnCount)
        return false;
    if (high == -1)
        high = m_nRowCount - 1;
    if (low >= high)
        return false;
    // A full set of keys means that the caller made them. Called on its own, the method builds
    // them here; the recursive calls then find them ready, and only the outermost one clears them.
    const bool ownKeys = m_sortKeys.size() != size_t(m_nRowCount);
    if (ownKeys) {
        m_sortKeys.clear();
        for (int r = 0; r < m_nRowCount; ++r)
            m_sortKeys.push_back(text::toGbk(GetItemText(r, nCol)));
    }
    auto& key = m_sortKeys;
    // A copy, because the key in the middle may be swapped away during the split.
    const QByteArray pivot = key[size_t(low + high) / 2];
    int lo = low;
    int hi = high;
    while (lo <= hi) {
        if (ascending) {
            // The comparison is strict, so the scan stops at a key equal to the pivot; the bound
            // keeps it inside the range.
            while (lo < high && key[size_t(lo)] < pivot)
                ++lo;
            while (hi > low && key[size_t(hi)] > pivot)
                --hi;
        } else {
            while (lo < high && key[size_t(lo)] > pivot)
                ++lo;
            while (hi > low && key[size_t(hi)] < pivot)
                --hi;
        }
        if (lo <= hi) {
            // Rows with equal keys need no swap, but the indices below must still step on, or the
            // loop would not end.
            if (key[size_t(lo)] != key[size_t(hi)]) {
                // Cells, height and key of a row move together, as all three are found by the same
                // index.
                std::swap(m_rowCells[size_t(lo)], m_rowCells[size_t(hi)]);
                std::swap(m_rowHeights[size_t(lo)], m_rowHeights[size_t(hi)]);
                std::swap(key[size_t(lo)], key[size_t(hi)]);
            }
            ++lo;
            --hi;
        }
    }
    // The two parts no longer overlap. "10", "9", "2" ascending with pivot "9" becomes "10", "2",
    // "9"; rows 0 and 1 are sorted once more and are already in order, as texts compare byte by
    // byte.
    if (low < hi)
        SortTextItems(nCol, ascending, low, hi);
    if (lo < high)
        SortTextItems(nCol, ascending, lo, high);
    if (ownKeys) {
        m_sortKeys.clear();
        // Done only by a call that made its own keys; otherwise the caller reports the moved rows
        // once, after the whole sort.
        RowsChanged(low);
    }
    return true;
}
