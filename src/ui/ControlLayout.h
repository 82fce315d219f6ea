#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

// One managed control of a resizable dialog; dialogs keep a static table of them.
struct LAYOUTENTRY
{
    unsigned nID; // the control's ctrlId
    int nMode;    // LAYOUT_*
    int nPercent; // 0..100; any other value makes the entry inert
};

constexpr int LAYOUT_MOVE_X = 0;
constexpr int LAYOUT_MOVE_Y = 1;
constexpr int LAYOUT_MOVE_XY = 2;
constexpr int LAYOUT_GROW_X = 3;
constexpr int LAYOUT_GROW_Y = 4;
constexpr int LAYOUT_GROW_XY = 5;
constexpr int LAYOUT_GROW_X_MOVE_Y = 6;

// Moves and stretches a dialog's controls by a LAYOUTENTRY table when its client size changes.
// Each control is placed from a base rectangle and the total size change since that base, never
// from the previous step, so controls do not drift: one-pixel live resizing moves a 50 % control
// as far as one jump of the same size, and growing and shrinking back restores every control.
// A control that somebody else moved in the meantime (a splitter bar) is taken as its new base.
class CControlLayout
{
public:
    using Lookup = std::function<QWidget*(unsigned nID)>;

    // Applies one entry's mode to rect for a size change of dx, dy (shift = p * d / 100,
    // truncated toward zero).
    static QRect Apply(const QRect& rect, int nMode, int nPercent, int dx, int dy);

    // Takes the table and the current client size and control rectangles as the base.
    void SetTable(const LAYOUTENTRY* table, int count, const QSize& clientSize, const Lookup& lookup);
    // Re-places every managed control for the new client size.
    void Resize(const QSize& clientSize);
    bool hasTable() const { return !m_entries.isEmpty(); }

private:
    struct Control
    {
        QPointer<QWidget> widget;
        QList<LAYOUTENTRY> entries;
        QRect base;
        QSize baseClient;
        QRect lastSet;
    };
    QList<Control> m_controls;
    QList<LAYOUTENTRY> m_entries;
    QSize m_lastClient;
};
