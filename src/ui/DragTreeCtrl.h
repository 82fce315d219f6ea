#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

class QLabel;

// Kinds of treeEditNotify(), the tree's notifications to its dialog.
constexpr int TREEN_BEGINEDIT = 0; // a label edit begins; the item still holds the old text
constexpr int TREEN_ENDEDIT = 1;   // a label edit ended; the item holds the new text
constexpr int TREEN_BEGINDRAG = 2; // a drag began; nothing has moved yet
constexpr int TREEN_MOVED = 3;     // an item was moved; the moved (new) item is the selected one
constexpr int TREEN_ENDDRAG = 4;   // a drag ended without moving anything

// Flags of selFlags(), sent on every change of the selection.
constexpr int TREESEL_SELECTED = 0x1;
constexpr int TREESEL_HASNEXT = 0x4;
constexpr int TREESEL_HASPREV = 0x8 | 0x20;
constexpr int TREESEL_HASPARENT = 0x10;

// The category tree of the dialogs: a tree whose items can be moved with their subtrees by
// dragging them onto another item (or near the left edge, to the top level), which scrolls and
// opens branches by itself during a drag, and which reports label edits and moves to its dialog
// so that the dialog can rewrite the category paths it keeps.
//
// A moved item is a new item (a copy of the dragged one with its text, images, data and children
// in order); the old one is deleted. Dialogs read the selected item when TREEN_MOVED arrives.
class CDragTreeCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    enum { kHoverTimer = 1, kScrollTimer = 2 };
    static constexpr int kDragDelayMs = 200;   // quicker drags are ordinary clicks
    static constexpr int kTopLevelBand = 20;   // closer to the left edge: drop to the top level
    static constexpr int kHoverMs = 300;
    static constexpr int kScrollMs = 40;

    using TimeSource = std::function<qint64()>; // milliseconds, monotonic

    explicit CDragTreeCtrl(QWidget* parent = nullptr);
    ~CDragTreeCtrl() override;

    // The template styles: label editing (off by default) and drag and drop (on by default).
    void SetLabelEditing(bool on);
    bool labelEditing() const { return m_bEditLabels; }
    void SetDragDisabled(bool disabled) { m_bDragDisabled = disabled; }
    bool dragDisabled() const { return m_bDragDisabled; }

    void SetTimeSource(TimeSource source);

    // Timer handlers (kHoverTimer, kScrollTimer); the timers call them, tests may too.
    void OnTimer(int nIDEvent);

    bool isDragging() const { return m_bDragging; }
    QTreeWidgetItem* dragItem() const;
    QTreeWidgetItem* dropTarget() const; // null: the top level
    QTreeWidgetItem* dropHighlight() const;
    bool isEditingLabel() const { return m_bEditing; }

Q_SIGNALS:
    void treeEditNotify(int nCode);
    void selFlags(int nFlags);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void OnBeginDrag(QTreeWidgetItem* item, const QPoint& point);
    void DragTo(const QPoint& point);
    void Drop();
    void SetDropHighlight(QTreeWidgetItem* item);
    void OnSelectionChanged();
    QTreeWidgetItem* firstVisibleItem() const;
    QTreeWidgetItem* lastVisibleItem() const;
    static bool IsInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* top);

    TimeSource m_timeSource;
    qint64 m_dwButtonDownTime = 0;
    bool m_bButtonDown = false;
    bool m_bDragTried = false; // the tree offers one drag per button press
    QPersistentModelIndex m_pressIndex;
    QPoint m_ptPress;

    bool m_bDragging = false;
    QLabel* m_pDragImage = nullptr;
    QPersistentModelIndex m_hDragItem;
    QPersistentModelIndex m_hDropTarget;
    QPersistentModelIndex m_hDropHilite;
    QPoint m_ptLastMouse;
    QTimer m_hoverTimer;
    QTimer m_scrollTimer;
    int m_nScrollTicks = 0;

    bool m_bEditLabels = false;
    bool m_bDragDisabled = false;
    bool m_bEditing = false;
};
