/*
 * Lets the user move tree items with their subtrees by mouse, and reports label edits, moves and
 * selection changes as signals. A press is timed and remembered; the first move beyond the drag
 * distance calls OnBeginDrag, which shows a text label and sets m_bDragging. From then on DragTo
 * and the scroll timer choose target and highlight, and the release runs Drop, which clones the
 * item and deletes the old one. Dragged item, target and highlight are persistent indexes, so each
 * turns invalid when its item goes. An invalid target stands for the top level.
 */
#include "ui/DragTreeCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

// The drag label lies 8 pixels up and left of the cursor, so the cursor is over it and the label
// has to let mouse events through.
constexpr QPoint kHotSpot(8, 8);

// Counts from the first call, so only the difference between two readings means anything.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Paints the drop highlight and turns Insert into Enter inside a label edit, so that both end the
// edit in the box (Enter and Escape never reach the dialog's buttons: the view keeps them).
class DragTreeDelegate : public QStyledItemDelegate
{
public:
    explicit DragTreeDelegate(CDragTreeCtrl* tree) : QStyledItemDelegate(tree), m_pTree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The highlight is painted on a copy of the option as if selected; the selection itself
        // stays as it is.
        QStyleOptionViewItem opt(option);
        const QTreeWidgetItem* hilite = m_pTree->dropHighlight();
        if (hilite && m_pTree->itemFromIndex(index) == hilite)
            opt.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
            // The base filter gets a Return with the same modifiers, and the Insert is consumed so
            // that the editor never sees it.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return,
                            static_cast<QKeyEvent*>(event)->modifiers());
            QStyledItemDelegate::eventFilter(object, &enter);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CDragTreeCtrl* m_pTree;
};

} // namespace

CDragTreeCtrl::CDragTreeCtrl(QWidget* parent) : QTreeWidget(parent), m_timeSource(monotonicMs)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop); // moves are the tree's own, below
    // OnTimer scrolls by changing the bar by 1, which is one row in this mode.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // A view does not own its delegate; the tree, as its parent, deletes it.
    setItemDelegate(new DragTreeDelegate(this));
    setMouseTracking(true);

    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnTimer(kHoverTimer); });
    m_scrollTimer.setInterval(kScrollMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { OnTimer(kScrollTimer); });
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CDragTreeCtrl::OnSelectionChanged);
}

CDragTreeCtrl::~CDragTreeCtrl() = default;

void CDragTreeCtrl::SetLabelEditing(bool on)
{
    m_bEditLabels = on;
}

void CDragTreeCtrl::SetTimeSource(TimeSource source)
{
    // An empty source brings back the built-in clock, because the press and drag handlers call
    // m_timeSource without a test.
    m_timeSource = source ? std::move(source) : TimeSource(monotonicMs);
}

QTreeWidgetItem* CDragTreeCtrl::dragItem() const
{
    return itemFromIndex(m_hDragItem);
}

QTreeWidgetItem* CDragTreeCtrl::dropTarget() const
{
    return itemFromIndex(m_hDropTarget);
}

QTreeWidgetItem* CDragTreeCtrl::dropHighlight() const
{
    return itemFromIndex(m_hDropHilite);
}

// ---- label editing ------------------------------------------------------------------------

bool CDragTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Every edit trigger comes through here, so this test both switches editing off and keeps an
    // editor from opening during a drag.
    if (!m_bEditLabels || m_bDragging)
        return false;
    // Qt opens an editor only on an item flagged editable, which tree items are not by default.
    if (QTreeWidgetItem* item = itemFromIndex(index)) {
        if (!(item->flags() & Qt::ItemIsEditable))
            item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    const bool wasEditing = state() == EditingState;
    const bool started = QTreeWidget::edit(index, trigger, event);
    // The base also returns true when a click on the selected item merely starts the wait for a
    // double click. The state test announces the edit only once the editor is open.
    if (started && !wasEditing && state() == EditingState && !m_bEditing) {
        m_bEditing = true;
        Q_EMIT treeEditNotify(TREEN_BEGINEDIT);
    }
    return started;
}

void CDragTreeCtrl::commitData(QWidget* editor)
{
    QTreeWidget::commitData(editor); // the new text, even an empty one, is stored in the item
    // The flag falls before the signal, so a second commit from the same editor sends nothing.
    if (m_bEditing) {
        m_bEditing = false;
        Q_EMIT treeEditNotify(TREEN_ENDEDIT);
    }
}

void CDragTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // An edit given up with Escape arrives here without a commit, so its TREEN_BEGINEDIT is
    // followed by no TREEN_ENDEDIT.
    m_bEditing = false;
    QTreeWidget::closeEditor(editor, hint);
}

// ---- dragging -----------------------------------------------------------------------------

void CDragTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dwButtonDownTime = m_timeSource();
        m_bButtonDown = true;
        m_bDragTried = false;
        m_ptPress = event->position().toPoint();
        m_pressIndex = indexAt(m_ptPress);
    }
    QTreeWidget::mousePressEvent(event);
}

void CDragTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_ptLastMouse = point;
    // Each move restarts the timer, so it fires after the cursor has rested for 300 ms.
    m_hoverTimer.start();
    if (m_bDragging) {
        DragTo(point);
        return;
    }
    if (m_bButtonDown && !m_bDragTried && !m_bDragDisabled && m_pressIndex.isValid()
        && (point - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the attempt, so a press gets one try: when the drag distance is passed after
        // 120 ms, OnBeginDrag refuses, and holding the button longer starts nothing.
        m_bDragTried = true;
        OnBeginDrag(itemFromIndex(m_pressIndex), m_ptPress);
        if (m_bDragging) {
            DragTo(point);
            return;
        }
    }
    if (m_bButtonDown && m_bDragTried)
        return; // a refused drag: the press stays a click on its item
    QTreeWidget::mouseMoveEvent(event);
}

void CDragTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bButtonDown = false;
    if (!m_bDragging || event->button() != Qt::LeftButton) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    // The base does not see this release, so no click follows; the state it may have taken from
    // moves before the drag is cleared here.
    setState(NoState);
    Drop();
}

void CDragTreeCtrl::OnBeginDrag(QTreeWidgetItem* item, const QPoint& point)
{
    // At 199 ms after the press the drag is refused, at 200 ms it begins.
    if (!item || m_timeSource() - m_dwButtonDownTime < kDragDelayMs)
        return;
    m_hDropTarget = QPersistentModelIndex();
    m_hDragItem = indexFromItem(item);

    m_pDragImage = new QLabel(viewport());
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setText(item->text(0));
    m_pDragImage->setStyleSheet(u"QLabel { background: palette(base); border: 1px dotted gray;"
                                u" padding: 0 2px; color: gray; }"_s);
    m_pDragImage->adjustSize();
    m_pDragImage->move(point - kHotSpot);
    m_pDragImage->show();

    m_bDragging = true;
    m_nScrollTicks = 0;
    m_scrollTimer.start();
    Q_EMIT treeEditNotify(TREEN_BEGINDRAG);
}

void CDragTreeCtrl::DragTo(const QPoint& point)
{
    if (m_pDragImage)
        m_pDragImage->move(point - kHotSpot);
    // Over empty space the last target stays. The band test comes second so that it wins over an
    // item: at x = 19 the drop goes to the top level, at x = 20 onto the item.
    if (QTreeWidgetItem* item = itemAt(point)) {
        SetDropHighlight(item);
        m_hDropTarget = indexFromItem(item);
    }
    if (point.x() < kTopLevelBand)
        m_hDropTarget = QPersistentModelIndex(); // the highlight stays where it was
}

void CDragTreeCtrl::SetDropHighlight(QTreeWidgetItem* item)
{
    const QPersistentModelIndex index = item ? QPersistentModelIndex(indexFromItem(item))
                                             : QPersistentModelIndex();
    if (index == m_hDropHilite)
        return;
    m_hDropHilite = index;
    // The whole viewport is redrawn, which covers both the row losing the highlight and the one
    // gaining it.
    viewport()->update();
}

// Walks up the parents. An item counts as inside itself, and null (the top level) is inside
// nothing.
bool CDragTreeCtrl::IsInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* top)
{
    for (; item; item = item->parent()) {
        if (item == top)
            return true;
    }
    return false;
}

void CDragTreeCtrl::Drop()
{
    m_bDragging = false;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_scrollTimer.stop();
    SetDropHighlight(nullptr);

    // The items are read before the indexes are cleared, and both happen before the signals, so a
    // slot finds no drag in progress.
    QTreeWidgetItem* dragged = dragItem();
    QTreeWidgetItem* target = dropTarget();
    m_hDragItem = QPersistentModelIndex();
    m_hDropTarget = QPersistentModelIndex();

    // A drop on the item itself or anywhere inside its own subtree leaves the tree as it was:
    // copying the subtree into itself would put a duplicate of it into the category file.
    if (!dragged || IsInSubtree(target, dragged)) {
        Q_EMIT treeEditNotify(TREEN_ENDDRAG);
        return;
    }
    if (target)
        target->setExpanded(true);
    // The copy becomes the last child, so dropping B on its own parent A turns A(B, C) into A(C,
    // B). The view, not the item, holds the expanded state, so a moved branch arrives closed.
    QTreeWidgetItem* copy = dragged->clone(); // text, images, data and children in order
    if (target)
        target->addChild(copy);
    else
        addTopLevelItem(copy);
    // Deleting can pass the selection to another item for a moment; selecting the copy afterwards
    // makes it the selected one when TREEN_MOVED arrives.
    delete dragged;
    setCurrentItem(copy);
    scrollToItem(copy);
    Q_EMIT treeEditNotify(TREEN_MOVED);
}

QTreeWidgetItem* CDragTreeCtrl::firstVisibleItem() const
{
    return itemAt(QPoint(1, 1));
}

// When the rows end above the bottom edge, the last one is found by walking down from the first;
// an empty tree gives null.
QTreeWidgetItem* CDragTreeCtrl::lastVisibleItem() const
{
    if (QTreeWidgetItem* item = itemAt(QPoint(1, viewport()->height() - 1)))
        return item;
    QTreeWidgetItem* item = firstVisibleItem();
    while (item && itemBelow(item))
        item = itemBelow(item);
    return item;
}

void CDragTreeCtrl::OnTimer(int nIDEvent)
{
    if (nIDEvent == kHoverTimer) {
        m_hoverTimer.stop();
        if (m_bDragging) {
            if (QTreeWidgetItem* item = itemAt(m_ptLastMouse)) {
                setCurrentItem(item);
                item->setExpanded(true);
            }
        }
        return;
    }
    if (nIDEvent != kScrollTimer || !m_bDragging)
        return;

    ++m_nScrollTicks;
    const int y = m_ptLastMouse.y();
    const int top = 0;
    const int bottom = viewport()->height();
    // The further the cursor is beyond the edge band, the faster: from one line in six ticks to
    // one line every tick.
    auto stepFor = [](int d) { return d < 6 ? 6 - d : 1; };
    QScrollBar* bar = verticalScrollBar();
    if (y < top + 10) {
        // With ticks of 40 ms, y = 9 gives 1 / 20 = 0 and step 6, a line every 240 ms; y = -30
        // gives 40 / 20 = 2 and step 4; from y = -90 upwards each tick scrolls.
        const int step = stepFor((top - y + 10) / 20);
        if (m_nScrollTicks % step == 0) {
            // Taken before the scroll, so the target is the row that was at the top until now; at
            // the bottom edge the row is looked up after the scroll.
            QTreeWidgetItem* first = firstVisibleItem();
            bar->setValue(bar->value() - 1);
            if (first) {
                SetDropHighlight(first);
                m_hDropTarget = indexFromItem(first);
            }
        }
    } else if (y > bottom - 10) {
        const int step = stepFor((y - (bottom - 10)) / 20);
        if (m_nScrollTicks % step == 0) {
            bar->setValue(bar->value() + 1);
            if (QTreeWidgetItem* last = lastVisibleItem()) {
                SetDropHighlight(last);
                m_hDropTarget = indexFromItem(last);
            }
        }
    }
}

void CDragTreeCtrl::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        Q_EMIT selFlags(0);
        return;
    }
    QTreeWidgetItem* item = selected.first();
    const QTreeWidgetItem* parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    int flags = TREESEL_SELECTED;
    if (index + 1 < count)
        flags |= TREESEL_HASNEXT;
    if (index > 0)
        flags |= TREESEL_HASPREV;
    if (parent)
        flags |= TREESEL_HASPARENT;
    // The second of three children sends 0x1 | 0x4 | 0x28 | 0x10 = 0x3D, a lone top-level item
    // just 0x1.
    Q_EMIT selFlags(flags);
}
