// Cell texts to and from the clipboard, and dragged between grids.
#include "ui/grid/GridCtrl.h"

#include "platform/text/GbkText.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

using namespace Qt::StringLiterals;

// Besides the Unicode text, the cells go out in the 8-bit form the shop's older programs read:
// GBK bytes.
static const QString kGbkTextFormat = u"text/plain;charset=GBK"_s;

// The text a clipboard or drop offers: Unicode when there is some, else the GBK form.
static QString OfferedText(const QMimeData* mime)
{
    if (!mime)
        return QString();
    if (mime->hasText())
        return mime->text();
    if (mime->hasFormat(kGbkTextFormat))
        return text::fromGbk(mime->data(kGbkTextFormat));
    return QString();
}

QString CGridCtrl::CopySelectionToText() const
{
    const CCellRange range = GetSelectedRange();
    if (!IsValidRange(range))
        return QString();
    QString text;
    for (int r = range.minRow; r <= range.maxRow; ++r) {
        if (r > range.minRow)
            text += u'\n';
        for (int c = range.minCol; c <= range.maxCol; ++c) {
            if (c > range.minCol)
                text += u'\t';
            if (GetItemState(r, c) & GRIDIS_SELECTED) {
                const QString cell = GetItemText(r, c);
                text += cell.isEmpty() ? u" "_s : cell;
            }
        }
    }
    return text;
}

QMimeData* CGridCtrl::CopySelectionToData() const
{
    const QString text = CopySelectionToText();
    if (text.isNull())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(kGbkTextFormat, text::toGbk(text));
    return mime;
}

// The owner recomputes on every changed cell: cut and paste notify as an edit would.
void CGridCtrl::NotifyEndEdits(std::vector<CCellID> cells)
{
    std::sort(cells.begin(), cells.end(), [](const CCellID& a, const CCellID& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    for (const CCellID& cell : cells)
        SendNotify(cell.row, cell.col, GRIDN_ENDEDIT);
}

void CGridCtrl::CutSelection()
{
    if (!m_bEditable)
        return;
    std::vector<CCellID> changed;
    const QList<CCellID> selected = m_mapSelected.values();
    for (const CCellID& cell : selected) {
        if (!IsValidCell(cell) || (GetItemState(cell.row, cell.col) & GRIDIS_READONLY))
            continue;
        const bool had = !CellText(cell.row, cell.col).isEmpty();
        DestroyCell(cell.row, cell.col);
        if (had)
            changed.push_back(cell);
    }
    viewport()->update();
    NotifyEndEdits(std::move(changed));
}

// Lines split at LF (a CR before it goes with the line's trimming). Fields split at TAB when the
// text holds one (a copy from a grid or a spreadsheet, where commas belong to the texts), else at
// commas. Fields keep their places: an empty field leaves its cell as it is, a blank one empties
// it; read-only cells are left alone; the grid never grows.
bool CGridCtrl::PasteTextAt(int nRow, int nCol, const QString& text)
{
    if (!m_bEditable || text.isNull() || !IsValidCell(nRow, nCol) ||
        (GetItemState(nRow, nCol) & GRIDIS_READONLY))
        return false;
    const QChar sep = text.contains(u'\t') ? u'\t' : u',';
    const QStringList lines = text.split(u'\n');
    std::vector<CCellID> changed;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // An empty line inside the text empties the cell in the start column of its row.
        if (line.isEmpty() && i + 1 < lines.size())
            line = u" "_s;
        const QStringList fields = line.split(sep);
        for (int k = 0; k < fields.size(); ++k) {
            if (fields[k].isEmpty())
                continue;
            const int r = nRow + i;
            const int c = nCol + k;
            if (!IsValidCell(r, c) || (GetItemState(r, c) & GRIDIS_READONLY))
                continue;
            const QString value = fields[k].trimmed();
            if (CellText(r, c) != value) {
                SetItemText(r, c, value);
                changed.push_back(CCellID(r, c));
            }
            SetItemState(r, c, GetItemState(r, c) & ~GRIDIS_SELECTED);
        }
    }
    viewport()->update();
    NotifyEndEdits(std::move(changed));
    return true;
}

void CGridCtrl::OnEditCopy()
{
    if (QMimeData* mime = CopySelectionToData())
        QApplication::clipboard()->setMimeData(mime);
}

void CGridCtrl::OnEditCut()
{
    if (!m_bEditable)
        return;
    QMimeData* mime = CopySelectionToData();
    if (!mime)
        return;
    QApplication::clipboard()->setMimeData(mime);
    CutSelection();
}

void CGridCtrl::OnEditPaste()
{
    if (!m_bEditable)
        return;
    CCellID start = m_cellFocus;
    if (!IsValidCell(start))
        start = GetTopLeftScrollCell();
    if (!IsValidCell(start))
        return;
    const QString text = OfferedText(QApplication::clipboard()->mimeData());
    if (text.isNull())
        return;
    PasteTextAt(start.row, start.col, text);
}

void CGridCtrl::OnEditSelectAll()
{
    SelectAll();
}

bool CGridCtrl::AcceptsDrops() const
{
    return m_bEditable && m_bDragDropEnabled;
}

// ---------------------------------------------------------------- drag and drop

void CGridCtrl::StartDrag()
{
    if (!m_bDragDropEnabled)
        return;
    QMimeData* mime = CopySelectionToData();
    if (!mime)
        return;
    const CCellRange range = GetSelectedRange();
    SendNotify(range.minRow, range.minCol, GRIDN_BEGINDRAG);
    m_nMouseMode = GRIDMOUSE_DRAGGING;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (result == Qt::MoveAction)
        CutSelection();
    m_nMouseMode = GRIDMOUSE_NONE;
}

void CGridCtrl::SetDropTarget(const CCellID& cell)
{
    if (cell == m_cellDropTarget)
        return;
    if (IsValidCell(m_cellDropTarget)) {
        SetItemState(m_cellDropTarget.row, m_cellDropTarget.col,
                     GetItemState(m_cellDropTarget.row, m_cellDropTarget.col) &
                         ~GRIDIS_DROPTARGET);
        RedrawCell(m_cellDropTarget.row, m_cellDropTarget.col);
    }
    m_cellDropTarget = cell;
    if (IsValidCell(cell)) {
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GRIDIS_DROPTARGET);
        RedrawCell(cell.row, cell.col);
    }
}

static Qt::DropAction DropActionFor(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

void CGridCtrl::dragEnterEvent(QDragEnterEvent* e)
{
    if (!AcceptsDrops() || OfferedText(e->mimeData()).isNull()) {
        e->ignore();
        return;
    }
    // Accepted as a whole so that moves keep coming; each spot is judged in dragMoveEvent.
    e->accept();
    dragMoveEvent(e);
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent* e)
{
    if (!AcceptsDrops() || OfferedText(e->mimeData()).isNull()) {
        e->ignore();
        return;
    }
    const CCellID cell = GetCellFromPoint(e->position().toPoint(), false);
    if (!IsValidCell(cell)) {
        SetDropTarget(CCellID());
        e->ignore();
        return;
    }
    if (GetItemState(cell.row, cell.col) & GRIDIS_READONLY) {
        e->ignore();
        return;
    }
    SetDropTarget(cell);
    e->setDropAction(DropActionFor(e->modifiers()));
    e->accept();
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent* e)
{
    SetDropTarget(CCellID());
    e->accept();
}

void CGridCtrl::dropEvent(QDropEvent* e)
{
    const CCellID target = m_cellDropTarget;
    if (!AcceptsDrops() || OfferedText(e->mimeData()).isNull() || !IsValidCell(target) ||
        (GetItemState(target.row, target.col) & GRIDIS_READONLY)) {
        e->ignore();
        return;
    }
    m_nMouseMode = GRIDMOUSE_NONE;
    SetDropTarget(CCellID());
    if (PasteTextAt(target.row, target.col, OfferedText(e->mimeData()))) {
        e->setDropAction(DropActionFor(e->modifiers()));
        e->accept();
    } else {
        e->ignore();
    }
}
