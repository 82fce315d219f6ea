/*
 * Recomputes control rectangles in two stages. SetTable looks up the widgets and records each
 * one's rectangle with the client size it belongs to; Resize then runs the widget's entries
 * through Apply, starting from that record. SetTable must therefore see the controls where they
 * stand at the given client size.
 */
#include "ui/ControlLayout.h"

namespace {

// Multiplying first keeps small changes: 50 percent of 3 is 150 / 100 = 1, and of -3 it is -1.
int share(int nPercent, int delta)
{
    return nPercent * delta / 100; // C++ division truncates toward zero
}

} // namespace

QRect CControlLayout::Apply(const QRect& rect, int nMode, int nPercent, int dx, int dy)
{
    QRect r = rect;
    const int sx = share(nPercent, dx);
    const int sy = share(nPercent, dy);
    switch (nMode) {
    case LAYOUT_MOVE_X:
        r.translate(sx, 0);
        break;
    case LAYOUT_MOVE_Y:
        r.translate(0, sy);
        break;
    case LAYOUT_MOVE_XY:
        r.translate(sx, sy);
        break;
    case LAYOUT_GROW_X:
        r.setWidth(r.width() + sx);
        break;
    case LAYOUT_GROW_Y:
        r.setHeight(r.height() + sy);
        break;
    case LAYOUT_GROW_XY:
        r.setWidth(r.width() + sx);
        r.setHeight(r.height() + sy);
        break;
    case LAYOUT_GROW_X_MOVE_Y:
        r.setWidth(r.width() + sx);
        r.translate(0, sy);
        break;
    default:
        break;
    }
    return r;
}

void CControlLayout::SetTable(const LAYOUTENTRY* table, int count, const QSize& clientSize,
                              const Lookup& lookup)
{
    m_controls.clear();
    m_entries.clear();
    m_lastClient = clientSize;
    if (!table || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        const LAYOUTENTRY& entry = table[i];
        // Kept before the percent check, so hasTable is true even for a table of inert entries.
        m_entries.append(entry);
        if (entry.nPercent < 0 || entry.nPercent > 100)
            continue;
        QWidget* widget = lookup ? lookup(entry.nID) : nullptr;
        if (!widget)
            continue;
        // Entries for the same widget share one Control, so they apply in table order to one
        // rectangle.
        auto it = std::find_if(m_controls.begin(), m_controls.end(),
                               [widget](const Control& c) { return c.widget == widget; });
        if (it == m_controls.end()) {
            Control control;
            control.widget = widget;
            control.base = widget->geometry();
            control.baseClient = clientSize;
            control.lastSet = control.base;
            m_controls.append(control);
            it = m_controls.end() - 1;
        }
        it->entries.append(entry);
    }
}

void CControlLayout::Resize(const QSize& clientSize)
{
    for (Control& control : m_controls) {
        if (!control.widget)
            continue;
        // A rectangle other than the last one set here is paired with m_lastClient. Moved by a
        // splitter to x = 100 at client width 400, a 50 percent LAYOUT_MOVE_X control lands at 110
        // for width 420.
        if (control.widget->geometry() != control.lastSet) {
            control.base = control.widget->geometry();
            control.baseClient = m_lastClient;
        }
        const int dx = clientSize.width() - control.baseClient.width();
        const int dy = clientSize.height() - control.baseClient.height();
        QRect r = control.base;
        for (const LAYOUTENTRY& entry : control.entries)
            r = Apply(r, entry.nMode, entry.nPercent, dx, dy);
        control.lastSet = r;
        if (control.widget->geometry() != r)
            control.widget->setGeometry(r);
    }
    // Set after the loop, which still needs the previous size for controls with a new base.
    m_lastClient = clientSize;
}
