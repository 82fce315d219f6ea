// In-place editing: the grid's side, the edit box and the choice list.
#include "ui/grid/CellEditors.h"
#include "ui/grid/GridCtrl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------- grid side

void CGridCtrl::BeginCellEdit(int nRow, int nCol, quint32 firstChar)
{
    // Typing with no focus cell edits nothing, and must not scroll the view to the top.
    if (!IsValidCell(nRow, nCol))
        return;
    EnsureVisible(nRow, nCol);
    QRect rect;
    if (!m_bEditable || !IsValidCell(nRow, nCol) || !IsCellVisible(nRow, nCol) ||
        (GetItemState(nRow, nCol) & GRIDIS_READONLY) || !GetCellRect(nRow, nCol, &rect))
        return;
    SendNotify(nRow, nCol, GRIDN_BEGINEDIT);
    const quint32 format = GetItemFormat(nRow, nCol);
    const Qt::Alignment align = (format & DT_RIGHT)    ? Qt::AlignRight
                                : (format & DT_CENTER) ? Qt::AlignHCenter
                                                       : Qt::AlignLeft;
    CreateCellEditor(rect, align, GRID_EDITOR_ID, nRow, nCol, GetItemText(nRow, nCol), firstChar);
}

QWidget* CGridCtrl::CreateCellEditor(const QRect& rect, Qt::Alignment align, int id, int nRow,
                                     int nCol, const QString& text, quint32 firstChar)
{
    return new CCellEditBox(this, rect, align, id, nRow, nCol, text, firstChar);
}

void CGridCtrl::OnCellEditEnd(int nRow, int nCol, const QString& text)
{
    SetItemText(nRow, nCol, text);
}

void CGridCtrl::OnEndInPlaceEdit(const GRIDITEM& item)
{
    // Stored also after Escape: the text is then the one the cell had.
    OnCellEditEnd(item.row, item.col, item.strText);
    InvalidateCell(CCellID(item.row, item.col));
    SendNotify(item.row, item.col, GRIDN_ENDEDIT);
    const quint32 endKey = quint32(item.lParam);
    if (endKey >= VK_PRIOR && endKey <= VK_DOWN) {
        // Editing goes on in the neighbouring cell, its text selected.
        OnKeyDown(endKey);
        BeginCellEdit(m_cellFocus.row, m_cellFocus.col, endKey);
    }
}

// ---------------------------------------------------------------- keys of both editors

namespace {

// Page and arrow keys move on from an editor; Home and End stay the editor's.
bool IsMoveKey(quint32 vk)
{
    return vk == CGridCtrl::VK_PRIOR || vk == CGridCtrl::VK_NEXT ||
           (vk >= CGridCtrl::VK_LEFT && vk <= CGridCtrl::VK_DOWN);
}

// Tab, Return and Escape end an edit at once, also inside a dialog.
bool IsEndKey(quint32 vk)
{
    return vk == CGridCtrl::VK_TAB || vk == CGridCtrl::VK_RETURN || vk == CGridCtrl::VK_ESCAPE;
}

} // namespace

// ---------------------------------------------------------------- edit box

// One flag for all edit boxes: the end itself moves the focus, and that second focus loss must
// not end the edit again.
static bool s_bEditEnding = false;

CCellEditBox::CCellEditBox(CGridCtrl* grid, const QRect& rect, Qt::Alignment align, int id,
                           int nRow, int nCol, const QString& text, quint32 firstChar)
    : QLineEdit(grid->viewport()), m_pGrid(grid), m_nRow(nRow), m_nCol(nCol), m_sInitText(text),
      m_bExitOnArrows(firstChar != CGridCtrl::VK_LBUTTON), m_Rect(rect.adjusted(0, 0, -1, -1))
{
    setProperty("ctrlId", id);
    setFrame(false);
    setStyleSheet(u"QLineEdit { border: 1px solid black; padding: 0px; }"_s);
    setAlignment(align | Qt::AlignVCenter);
    setGeometry(m_Rect);
    setFont(grid->GetFont());
    setText(text);
    grid->m_pEditor = this;
    show();
    setFocus(Qt::OtherFocusReason);

    const bool typed = firstChar & CGridCtrl::GRID_TYPED_CHAR;
    const quint32 ch = firstChar & ~CGridCtrl::GRID_TYPED_CHAR;
    if (ch == CGridCtrl::VK_LBUTTON || ch == CGridCtrl::VK_RETURN) {
        end(false);
    } else if (ch == CGridCtrl::VK_BACK) {
        end(false);
        backspace();
    } else if (!typed && (ch == CGridCtrl::VK_TAB ||
                          (ch >= CGridCtrl::VK_SPACE && ch <= CGridCtrl::VK_DOWN))) {
        selectAll();
    } else {
        selectAll();
        insert(QString(QChar(char16_t(ch))));
        Grow();
    }
}

bool CCellEditBox::event(QEvent* e)
{
    // Tab, Return and Escape are the editor's, also inside a dialog.
    if (e->type() == QEvent::ShortcutOverride &&
        IsEndKey(CGridCtrl::VirtualKey(static_cast<QKeyEvent*>(e)))) {
        e->accept();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CCellEditBox::keyPressEvent(QKeyEvent* e)
{
    const quint32 vk = CGridCtrl::VirtualKey(e);
    if (IsEndKey(vk)) {
        if (vk == CGridCtrl::VK_ESCAPE)
            setText(m_sInitText);
        m_nLastChar = vk;
        m_pGrid->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (IsMoveKey(vk)) {
        if (m_bExitOnArrows || (e->modifiers() & Qt::ControlModifier)) {
            m_nLastChar = vk;
            m_pGrid->setFocus(Qt::OtherFocusReason);
            return;
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Alt combinations (system characters) are not the editor's.
    if (e->modifiers() & Qt::AltModifier) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
    e->accept();
    Grow();
}

// The box widens to its text and two blanks, up to the right edge of the grid, never narrower.
void CCellEditBox::Grow()
{
    const QFontMetrics fm(font());
    const int needed = fm.horizontalAdvance(text() + u"  "_s);
    if (needed <= m_Rect.width())
        return;
    const int right = m_pGrid->viewport()->rect().right();
    m_Rect.setWidth(qMax(m_Rect.width(), qMin(needed, right - m_Rect.left() + 1)));
    setGeometry(m_Rect);
}

void CCellEditBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason)
        return; // the edit's own context menu
    EndEdit();
}

void CCellEditBox::EndEdit()
{
    if (s_bEditEnding)
        return;
    s_bEditEnding = true;
    m_pGrid->FinishInPlaceEdit(this, m_nRow, m_nCol, text(), m_nLastChar);
    s_bEditEnding = false;
}

// ---------------------------------------------------------------- choice list

CCellChoiceList::CCellChoiceList(CGridCtrl* grid, const QRect& rect, int id, int nRow, int nCol,
                                 const QStringList& choices, const QString& text, quint32 firstChar)
    : QComboBox(grid->viewport()), m_pGrid(grid), m_nRow(nRow), m_nCol(nCol), m_sInitText(text)
{
    setProperty("ctrlId", id);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The choices are offers: nothing is completed behind the operator's back.
    setCompleter(nullptr);
    setMaxVisibleItems(m_nNumLines);
    setFont(grid->GetFont());
    addItems(choices);

    // As wide as the widest choice with a blank either side and the list's scroll bar.
    const QFontMetrics fm(grid->GetFont());
    int widest = 0;
    for (const QString& c : choices)
        widest = qMax(widest, fm.horizontalAdvance(c));
    const int width =
        widest + 2 * fm.horizontalAdvance(u' ') + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QRect r = rect.adjusted(0, 0, -1, -1);
    if (r.width() < width)
        r.setWidth(width);
    setMinimumSize(0, 0);
    setGeometry(r);
    view()->setMinimumWidth(width);

    const int match = text.isEmpty() ? -1 : findText(text, Qt::MatchStartsWith);
    if (match >= 0) {
        setCurrentIndex(match);
    } else {
        setCurrentIndex(-1);
        setEditText(text);
    }
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
    grid->m_pEditor = this;
    show();
    lineEdit()->setFocus(Qt::OtherFocusReason);

    const bool typed = firstChar & CGridCtrl::GRID_TYPED_CHAR;
    const quint32 ch = firstChar & ~CGridCtrl::GRID_TYPED_CHAR;
    QLineEdit* edit = lineEdit();
    if (ch == CGridCtrl::VK_LBUTTON || ch == CGridCtrl::VK_RETURN) {
        edit->end(false);
    } else if (ch == CGridCtrl::VK_BACK) {
        edit->end(false);
        edit->backspace();
    } else if (!typed && ch >= CGridCtrl::VK_PRIOR && ch <= CGridCtrl::VK_DOWN) {
        edit->selectAll();
    } else {
        edit->selectAll();
        edit->insert(QString(QChar(char16_t(ch))));
    }
}

bool CCellChoiceList::HandleKey(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const quint32 vk = CGridCtrl::VirtualKey(e);
    if (IsEndKey(vk)) {
        if (vk == CGridCtrl::VK_ESCAPE)
            setEditText(m_sInitText);
        m_nLastChar = vk;
        m_pGrid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!IsMoveKey(vk))
        return false;
    // Ctrl with a page or arrow key ends the edit and moves on; without Ctrl the arrows walk
    // through the choices.
    if (ctrl) {
        m_nLastChar = vk;
        m_pGrid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool CCellChoiceList::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        if (IsEndKey(CGridCtrl::VirtualKey(static_cast<QKeyEvent*>(e)))) {
            e->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (HandleKey(static_cast<QKeyEvent*>(e)))
            return true;
        break;
    case QEvent::FocusOut:
        if (watched == lineEdit()) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::PopupFocusReason && QApplication::focusWidget() != this)
                EndEdit();
        }
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, e);
}

void CCellChoiceList::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason && !lineEdit()->hasFocus() &&
        QApplication::focusWidget() != lineEdit())
        EndEdit();
}

void CCellChoiceList::EndEdit()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_pGrid->FinishInPlaceEdit(this, m_nRow, m_nCol, currentText(), m_nLastChar);
}

void CGridCtrl::FinishInPlaceEdit(QWidget* editor, int nRow, int nCol, const QString& text,
                                  int nLastChar)
{
    GRIDITEM item;
    item.row = nRow;
    item.col = nCol;
    item.mask = GRIDIF_TEXT | GRIDIF_PARAM;
    item.strText = text;
    item.lParam = qintptr(nLastChar);
    if (m_pEditor == editor)
        m_pEditor = nullptr;
    editor->hide();
    m_bEndingEdit = true;
    OnEndInPlaceEdit(item);
    m_bEndingEdit = false;
    editor->deleteLater();
}
