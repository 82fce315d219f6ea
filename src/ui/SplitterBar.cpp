/*
 * Lets the user drag a thin bar between two groups of controls. A press starts tracking at the
 * bar's centre, moves shift just an overlay line within the range, and the release places the bar
 * and emits the distance. Create settles the orientation that the later steps branch on and leaves
 * a range of zero width, so SetRange has to follow before the bar can be dragged anywhere.
 */
#include "ui/SplitterBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kBarThickness = 5;
const QColor kLineColour(200, 200, 200);
const QColor kFillColour(200, 220, 220);

// The tracking line: two 1-pixel lines either side of the tracked position, drawn on a
// transparent overlay in the parent (there is no XOR drawing on the screen to borrow).
class TrackerLine : public QWidget
{
public:
    TrackerLine(QWidget* parent, bool vertical) : QWidget(parent), m_bVertical(vertical)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(kLineColour);
        if (m_bVertical) {
            painter.drawLine(0, 0, 0, height() - 1);
            painter.drawLine(2, 0, 2, height() - 1);
        } else {
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 2, width() - 1, 2);
        }
    }

private:
    bool m_bVertical;
};

} // namespace

CSplitterBar::CSplitterBar() = default;

CSplitterBar::~CSplitterBar()
{
    // The line is the parent's child, so a bar destroyed in mid-drag must remove it; the QPointer
    // is null if the parent deleted it first.
    delete m_pTracker;
}

void CSplitterBar::Create(const QRect& rect, QWidget* pParent, int nID)
{
    QRect bar = rect;
    if (rect.width() < rect.height()) {
        m_nOrientation = SPLITBAR_VERTICAL;
        bar.setWidth(kBarThickness);
        setCursor(Qt::SizeHorCursor);
    } else {
        m_nOrientation = SPLITBAR_HORIZONTAL;
        // A horizontal bar takes the placeholder's last 5 rows: top 100 and height 20 give bottom
        // 119, so the top becomes 115.
        bar.setTop(rect.bottom() + 1 - kBarThickness);
        setCursor(Qt::SizeVerCursor);
    }
    setParent(pParent);
    setProperty("ctrlId", nID);
    setGeometry(bar);
    show();
    SetRange(0, 0);
}

int CSplitterBar::centreAlongAxis() const
{
    const QRect r = geometry();
    return m_nOrientation == SPLITBAR_VERTICAL ? r.left() + r.width() / 2
                                               : r.top() + r.height() / 2;
}

void CSplitterBar::SetRange(int nBefore, int nAfter, int nCentre)
{
    if (nCentre < 0)
        nCentre = centreAlongAxis();
    // The limits are positions in the parent and do not follow the bar when it moves. With left
    // 100 and width 5 the centre is 102, so SetRange(50, 80) gives 52 to 182.
    m_nMin = nCentre - nBefore;
    m_nMax = nCentre + nAfter;
}

void CSplitterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(kLineColour);
    painter.setBrush(kFillColour);
    // The outline adds a pixel each way, so a 5-pixel bar is filled on pixels 1 to 3, inside the
    // bevel.
    painter.drawRect(r.adjusted(1, 1, -2, -2));
}

void CSplitterBar::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !parentWidget())
        return;
    m_bDragging = true;
    const QRect r = geometry();
    m_nTrackX = r.left() + r.width() / 2;
    m_nTrackY = r.top() + r.height() / 2;
    m_nStart = m_nOrientation == SPLITBAR_VERTICAL ? m_nTrackX : m_nTrackY;
    DrawTrackerLine();
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        const QPoint p = mapToParent(event->position().toPoint());
        // Both coordinates get the same limits, as just the one on the drag axis is used. With 52
        // to 182, a pointer at 200 tracks at 182.
        m_nTrackX = std::min(std::max(p.x(), m_nMin), m_nMax);
        m_nTrackY = std::min(std::max(p.y(), m_nMin), m_nMax);
        DrawTrackerLine();
    }
    QWidget::mouseMoveEvent(event);
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging && event->button() == Qt::LeftButton) {
        // Deleting the line clears the QPointer, so the next drag makes a new one.
        delete m_pTracker;
        m_bDragging = false;
        if (parentWidget()) {
            // The bar moves before the signal, so a directly connected slot finds it in its new
            // place.
            CenterOn(QPoint(m_nTrackX, m_nTrackY));
            const int track = m_nOrientation == SPLITBAR_VERTICAL ? m_nTrackX : m_nTrackY;
            Q_EMIT moved(track - m_nStart);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CSplitterBar::CenterOn(const QPoint& point)
{
    QRect r = geometry();
    if (m_nOrientation == SPLITBAR_VERTICAL)
        r.translate(point.x() - (r.left() + r.width() / 2), 0);
    else
        r.translate(0, point.y() - (r.top() + r.height() / 2));
    setGeometry(r);
    update();
}

void CSplitterBar::DrawTrackerLine()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const bool vertical = m_nOrientation == SPLITBAR_VERTICAL;
    if (!m_pTracker) {
        m_pTracker = new TrackerLine(parent, vertical);
        m_pTracker->show();
    }
    const QRect r = geometry();
    if (vertical)
        m_pTracker->setGeometry(m_nTrackX - 1, r.top(), 3, r.height());
    else
        m_pTracker->setGeometry(r.left(), m_nTrackY - 1, r.width(), 3);
    m_pTracker->raise();
}

void CSplitterBar::ChangeWidth(QWidget* pCtrl, int nDelta, unsigned dwAnchor)
{
    if (!pCtrl || !pCtrl->parentWidget())
        return;
    QRect r = pCtrl->geometry();
    // A positive nDelta widens the control at the anchored edge while the other edge stays. After
    // a move of 30, a control left of the bar takes 30 with the right anchor, one right of it -30
    // with the left anchor.
    if (dwAnchor == SPLITBAR_ANCHOR_RIGHT)
        r.setRight(r.right() + nDelta);
    else if (dwAnchor == SPLITBAR_ANCHOR_LEFT)
        r.setLeft(r.left() - nDelta);
    pCtrl->setGeometry(r);
}

void CSplitterBar::ChangeHeight(QWidget* pCtrl, int nDelta, unsigned dwAnchor)
{
    if (!pCtrl || !pCtrl->parentWidget())
        return;
    QRect r = pCtrl->geometry();
    if (dwAnchor == SPLITBAR_ANCHOR_BOTTOM)
        r.setBottom(r.bottom() + nDelta);
    else if (dwAnchor == SPLITBAR_ANCHOR_TOP)
        r.setTop(r.top() - nDelta);
    pCtrl->setGeometry(r);
}

void CSplitterBar::ChangePos(QWidget* pCtrl, int nDx, int nDy)
{
    if (!pCtrl || !pCtrl->parentWidget())
        return;
    // nDx counts leftward, nDy downward.
    pCtrl->move(pCtrl->pos() + QPoint(-nDx, nDy));
}
