#pragma once

#include <QPointer>
#include <QWidget>

constexpr int SPLITBAR_VERTICAL = 1;   // narrower than tall: dragged left and right
constexpr int SPLITBAR_HORIZONTAL = 2; // at least as wide as tall: dragged up and down

constexpr int SPLITBARN_MOVED = 1145;

constexpr unsigned SPLITBAR_ANCHOR_RIGHT = 1;
constexpr unsigned SPLITBAR_ANCHOR_LEFT = 2;
constexpr unsigned SPLITBAR_ANCHOR_BOTTOM = 3;
constexpr unsigned SPLITBAR_ANCHOR_TOP = 4;

// A 5-pixel bar that a dialog lays over a placeholder between two groups of controls. The user
// drags it within its range; on release it moves there and emits moved() with the distance, and the
// dialog re-places its controls with ChangeWidth / ChangeHeight / ChangePos.
class CSplitterBar : public QWidget
{
    Q_OBJECT

public:
    CSplitterBar();
    ~CSplitterBar() override;

    // rect: the placeholder's rectangle in the parent's coordinates. nID becomes the ctrlId property.
    void Create(const QRect& rect, QWidget* pParent, int nID);
    // Limits are centre - nBefore .. centre + nAfter; a negative centre means the bar's own centre.
    void SetRange(int nBefore, int nAfter, int nCentre = -1);

    static void ChangeWidth(QWidget* pCtrl, int nDelta, unsigned dwAnchor);
    static void ChangeHeight(QWidget* pCtrl, int nDelta, unsigned dwAnchor);
    static void ChangePos(QWidget* pCtrl, int nDx, int nDy);

    int orientation() const { return m_nOrientation; }
    int minimum() const { return m_nMin; }
    int maximum() const { return m_nMax; }
    bool isDragging() const { return m_bDragging; }

Q_SIGNALS:
    // SPLITBARN_MOVED: the distance along the drag axis, positive to the right or downward.
    void moved(int nDistance);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    virtual void DrawTrackerLine();

private:
    int centreAlongAxis() const;
    void CenterOn(const QPoint& point);

    int m_nMin = -1;
    int m_nMax = -1;
    bool m_bDragging = false;
    int m_nOrientation = SPLITBAR_HORIZONTAL;
    // Tracking position in the parent's coordinates (only the drag axis matters): the distance
    // is the same as on the screen, wherever the dialog stands.
    int m_nTrackX = 0;
    int m_nTrackY = 0;
    int m_nStart = 0;
    QPointer<QWidget> m_pTracker; // lives in the parent while dragging
};
