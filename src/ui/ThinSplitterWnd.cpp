/*
 * Lays panes out left to right in one row and lets the user drag the bars between them.
 * RecalcLayout turns the stored ideal widths into a current width and left edge per column, and
 * painting, hit testing and dragging work from those results. A drag moves only a rubber band; on
 * release the new width becomes the column's ideal and the layout runs again. CreateStatic has to
 * come first, because SetPane and SetColumnInfo ignore columns that do not exist yet.
 */
#include "ThinSplitterWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

CThinSplitterWnd::CThinSplitterWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CThinSplitterWnd"));
    setProperty("ctrlId", 59648);
    setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is down, and the cursor could not
    // change on hovering over a bar.
    setMouseTracking(true);
}

bool CThinSplitterWnd::CreateStatic(int nRows, int nCols)
{
    if (nRows != 1 || nCols < 1)
        return false;
    m_cols.assign(static_cast<size_t>(nCols), Column{});
    return true;
}

void CThinSplitterWnd::SetPane(int nRow, int nCol, QWidget* pane)
{
    if (nRow != 0 || nCol < 0 || nCol >= GetColumnCount())
        return;
    m_cols[static_cast<size_t>(nCol)].pane = pane;
    pane->setParent(this);
    pane->show();
    RecalcLayout();
}

QWidget* CThinSplitterWnd::GetPane(int nRow, int nCol) const
{
    if (nRow != 0 || nCol < 0 || nCol >= GetColumnCount())
        return nullptr;
    return m_cols[static_cast<size_t>(nCol)].pane;
}

void CThinSplitterWnd::SetColumnInfo(int nCol, int cxIdeal, int cxMin)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return;
    // Only stores the widths; nothing moves until the next RecalcLayout.
    m_cols[static_cast<size_t>(nCol)].ideal = qMax(0, cxIdeal);
    m_cols[static_cast<size_t>(nCol)].min = qMax(0, cxMin);
}

void CThinSplitterWnd::GetColumnInfo(int nCol, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (nCol < 0 || nCol >= GetColumnCount())
        return;
    cxCur = m_cols[static_cast<size_t>(nCol)].cur;
    cxMin = m_cols[static_cast<size_t>(nCol)].min;
}

void CThinSplitterWnd::RecalcLayout()
{
    const int top = m_nTopMargin;
    const int height = qMax(0, this->height() - top);
    int x = 0;
    int remaining = width();
    for (size_t i = 0; i < m_cols.size(); ++i) {
        Column& c = m_cols[i];
        const bool last = i + 1 == m_cols.size();
        // With width 300 and ideals 100 and 80 (minimums 0), the columns start at 0, 104 and 188,
        // and the last one takes the remaining 112, whatever its own ideal or minimum. In a narrow
        // window remaining can go negative, hence the clamps to 0.
        int w;
        if (last)
            w = qMax(0, remaining);
        else if (c.ideal < c.min)
            w = 0; // too narrow to be seen
        else
            w = qMin(c.ideal, qMax(0, remaining));
        c.cur = w;
        c.left = x;
        if (c.pane) {
            c.pane->setGeometry(x, top, w, height);
            c.pane->setVisible(w > 0);
        }
        x += w + kSplitterWidth;
        remaining -= w + kSplitterWidth;
    }
    update();
}

QRect CThinSplitterWnd::BarRect(int nCol) const
{
    const Column& c = m_cols[static_cast<size_t>(nCol)];
    return QRect(c.left + c.cur, m_nTopMargin, kSplitterWidth, qMax(0, height() - m_nTopMargin));
}

int CThinSplitterWnd::BarAt(int x) const
{
    for (int i = 0; i + 1 < GetColumnCount(); ++i) {
        const QRect bar = BarRect(i);
        // QRect::right() is left + width - 1, so the inclusive test covers exactly the bar's own
        // pixels.
        if (x >= bar.left() && x <= bar.right())
            return i;
    }
    return -1;
}

void CThinSplitterWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // The strip above the panes and the bars between them are flat in the face colour.
    p.fillRect(QRect(0, 0, width(), m_nTopMargin), pal.color(QPalette::Button));
    for (int i = 0; i + 1 < GetColumnCount(); ++i)
        p.fillRect(BarRect(i), pal.color(QPalette::Button));
    if (m_bEtchedLine) {
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }
}

void CThinSplitterWnd::resizeEvent(QResizeEvent*)
{
    RecalcLayout();
}

void CThinSplitterWnd::mousePressEvent(QMouseEvent* event)
{
    const int col = event->button() == Qt::LeftButton ? BarAt(event->position().toPoint().x()) : -1;
    if (col < 0)
        return QWidget::mousePressEvent(event);
    m_nTrackCol = col;
    // Where inside the bar it was grabbed; subtracting this on each move keeps the bar from
    // jumping to the pointer.
    m_nTrackOffset = event->position().toPoint().x() - BarRect(col).left();
    if (!m_pTracker)
        m_pTracker = new QRubberBand(QRubberBand::Line, this);
    m_pTracker->setGeometry(BarRect(col));
    m_pTracker->show();
}

void CThinSplitterWnd::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_nTrackCol < 0) {
        setCursor(BarAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    QRect bar = BarRect(m_nTrackCol);
    const int left = m_cols[static_cast<size_t>(m_nTrackCol)].left;
    // The lower bound keeps the column's width from going negative; the inner qMax keeps the upper
    // bound from dropping below it, as qBound requires.
    bar.moveLeft(qBound(left, x - m_nTrackOffset, qMax(left, width() - kSplitterWidth)));
    m_pTracker->setGeometry(bar);
}

void CThinSplitterWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_nTrackCol < 0)
        return QWidget::mouseReleaseEvent(event);
    // Reverses BarRect: a column starting at 104 whose band is released at 164 becomes 60 wide. A
    // result below the column's minimum collapses the pane to 0 in RecalcLayout.
    const int newWidth = m_pTracker->geometry().left() - m_cols[size_t(m_nTrackCol)].left;
    m_pTracker->hide();
    SetColumnInfo(m_nTrackCol, newWidth, m_cols[size_t(m_nTrackCol)].min);
    m_nTrackCol = -1;
    RecalcLayout();
}
