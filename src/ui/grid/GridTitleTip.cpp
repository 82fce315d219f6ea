/*
 * Shows a title that is too wide for its cell in a frameless window laid over that cell. Show()
 * grabs the mouse, so that moves and presses arrive here even outside the window. When the pointer
 * leaves the hover area, or a button or key is pressed, the tip hides and passes the event on.
 * Hide() has to come before Forward(), which looks for the widget under the pointer.
 */
#include "ui/grid/GridTitleTip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

using namespace Qt::StringLiterals;

CGridTitleTip::CGridTitleTip(QWidget* grid)
    : QWidget(grid, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(grid);
    m_pParentWnd = area ? area->viewport() : grid;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void CGridTitleTip::Show(const QRect& cellRect, const QString& text, int textOffset,
                         const QRect* hoverRect, const QFont* font, const QColor& textColour,
                         const QColor& backColour)
{
    // A visible tip is left as it is; it must be hidden before another title can be shown.
    if (cellRect.isEmpty() || isVisible())
        return;
    const QRect hover = (hoverRect ? *hoverRect : cellRect).adjusted(0, 0, 1, 1);
    // Kept in global coordinates, because mouseMoveEvent() tests the global pointer position.
    m_rectHover = QRect(m_pParentWnd->mapToGlobal(hover.topLeft()), hover.size());
    if (!QApplication::focusWidget())
        return;

    m_strText = u" "_s + text + u" "_s;
    m_font = font ? *font : m_pParentWnd->parentWidget()->font();
    m_crText = textColour;
    m_crBack = backColour;
    const QFontMetrics fm(m_font);
    const int width = fm.horizontalAdvance(m_strText);
    // The width includes the two added spaces. With an offset of 4 and a cell 100 wide, text up to
    // 92 pixels gets no tip.
    if (width + 2 * textOffset <= cellRect.width())
        return;
    const QPoint topLeft = m_pParentWnd->mapToGlobal(
        QPoint(cellRect.left() + textOffset, cellRect.top()));
    setGeometry(QRect(topLeft, QSize(width + textOffset + 2, cellRect.height())));
    setFont(m_font);
    show();
    raise();
    // Qt lets only a visible widget grab the mouse, so this follows show().
    grabMouse();
}

void CGridTitleTip::Hide()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    hide();
}

void CGridTitleTip::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), m_crBack.isValid() ? m_crBack : palette().color(QPalette::ToolTipBase));
    dc.setPen(palette().color(QPalette::ToolTipText).darker(150));
    // A one pixel pen draws the right and bottom edges just outside the rectangle given, hence the
    // reduced size.
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
    dc.setFont(m_font);
    dc.setPen(m_crText.isValid() ? m_crText : palette().color(QPalette::ToolTipText));
    dc.drawText(rect().adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                m_strText);
}

void CGridTitleTip::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint global = e->globalPosition().toPoint();
    if (m_rectHover.contains(global))
        return;
    Hide();
    Forward(e, false);
}

void CGridTitleTip::mousePressEvent(QMouseEvent* e)
{
    // A second left press soon after the first reaches the cell as a double click.
    const bool dbl = e->button() == Qt::LeftButton && m_lastClick.isValid() &&
                     m_lastClick.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The timer outlives Hide(), so a press on a tip shown again in the meantime can still
    // complete a double click.
    if (e->button() == Qt::LeftButton)
        m_lastClick.start();
    Hide();
    Forward(e, dbl);
}

void CGridTitleTip::mouseDoubleClickEvent(QMouseEvent* e)
{
    Hide();
    Forward(e, true);
}

void CGridTitleTip::keyPressEvent(QKeyEvent* e)
{
    Hide();
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
    QApplication::sendEvent(m_pParentWnd->parentWidget(), &copy);
}

void CGridTitleTip::Forward(QMouseEvent* e, bool doubleClick)
{
    const QPoint global = e->globalPosition().toPoint();
    QWidget* target = QApplication::widgetAt(global);
    // With none of the application's widgets under the pointer, the event goes to the widget the
    // tip was placed over.
    if (!target || target == this)
        target = m_pParentWnd;
    QEvent::Type type = e->type();
    if (doubleClick)
        type = QEvent::MouseButtonDblClick;
    // The local position in e is relative to the tip, so the copy carries one mapped to the
    // target.
    QMouseEvent copy(type, target->mapFromGlobal(e->globalPosition()), e->globalPosition(),
                     e->button(), e->buttons(), e->modifiers());
    QApplication::sendEvent(target, &copy);
}
