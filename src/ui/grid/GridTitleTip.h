#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

// A small popup over a grid cell whose text does not fit, showing the whole text. While shown it
// holds the mouse: leaving the cell hides it, and a click on it goes on to the cell underneath
// (a second click in quick succession as a double click).
class CGridTitleTip : public QWidget
{
    Q_OBJECT

public:
    explicit CGridTitleTip(QWidget* grid);

    // cellRect and hoverRect are in the grid's viewport coordinates. Shows nothing for a text
    // that fits, an empty rectangle, or while the tip is already up.
    void Show(const QRect& cellRect, const QString& text, int textOffset = 0,
              const QRect* hoverRect = nullptr, const QFont* font = nullptr,
              const QColor& textColour = QColor(), const QColor& backColour = QColor());
    void Hide();
    QString text() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Forward(QMouseEvent* e, bool doubleClick);

    QWidget* m_pParentWnd; // the grid's viewport
    QRect m_rectHover;     // in the tip's own coordinates
    QString m_strText;
    QFont m_font;
    QColor m_crText;
    QColor m_crBack;
    QElapsedTimer m_lastClick;
};
