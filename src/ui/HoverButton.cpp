/*
 * Draws a push button with its own frame, picture and text. The mouse and focus handlers set the
 * pressed, hover, tracking and focus flags and then call setFrame, which repaints at once, so the
 * flags have to be right before that call. The QPushButton handlers still run and produce the
 * clicks, but its painting is replaced: paintEvent works from the flags, with currentBitmap and
 * currentTextColor choosing picture and colour.
 */
#include "HoverButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

CHoverButton::CHoverButton(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_bDisabled = !isEnabled();
}

CHoverButton::~CHoverButton() = default;

// The old pictures go first, so a failed load leaves the button without them. An empty hover or
// disabled path is allowed, while the normal picture must load.
bool CHoverButton::SetBitmaps(const QString& normal, const QString& hover, const QString& disabled)
{
    m_bmpNormal = QPixmap();
    m_bmpHover = QPixmap();
    m_bmpDisabled = QPixmap();
    if (!m_bmpNormal.load(normal))
        return false;
    if (!hover.isEmpty() && !m_bmpHover.load(hover))
        return false;
    if (!disabled.isEmpty() && !m_bmpDisabled.load(disabled))
        return false;
    update();
    return true;
}

void CHoverButton::SetAlign(int alignment)
{
    m_nAlign = alignment;
    update();
}

void CHoverButton::setFrame(int state)
{
    m_nFrameState = state;
    repaint();
}

// m_bFocus is left alone: a focused button turns flat but keeps its hover picture and blue text.
void CHoverButton::leave()
{
    m_bPressed = false;
    m_bHover = false;
    m_bTracking = false;
    setFrame(Flat);
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    // Skipped while a tracked button already has a frame. Entering with the left button held shows
    // it sunken.
    if (!m_bTracking || m_nFrameState == Flat) {
        m_bTracking = true;
        m_bPressed = QGuiApplication::mouseButtons() & Qt::LeftButton;
        m_bHover = true;
        setFrame(m_bPressed ? Sunken : Raised);
    }
    QPushButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    if (m_bTracking)
        leave();
    QPushButton::leaveEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside && m_bTracking && m_nFrameState != Flat) {
        // Dragged off while pressed: the press is given up and no click follows.
        leave();
        // With the base no longer down, a release out here emits no clicked().
        setDown(false);
    } else if (inside && (!m_bTracking || m_nFrameState == Flat)) {
        m_bTracking = true;
        m_bPressed = event->buttons() & Qt::LeftButton;
        m_bHover = true;
        setFrame(m_bPressed ? Sunken : Raised);
    }
    QPushButton::mouseMoveEvent(event);
}

void CHoverButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The flags come before setFocus, because focusInEvent picks the sunken or raised frame
        // from m_bPressed.
        m_bPressed = true;
        m_bHover = false;
        m_bTracking = true;
        if (hasFocus())
            setFrame(Sunken);
        else
            setFocus(Qt::MouseFocusReason);
    }
    QPushButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = false;
        m_bHover = true;
        // The frame is settled before the base call below, which emits clicked(), so slots see the
        // button already released.
        if (hasFocus())
            setFrame(Raised);
        else
            setFocus(Qt::MouseFocusReason);
    }
    QPushButton::mouseReleaseEvent(event);
}

void CHoverButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_bPressed = true;
    if (hasFocus()) {
        setFrame(Sunken);
        QPushButton::mouseDoubleClickEvent(event);
        // Changes the state without a repaint: the sunken frame stays on screen, and the next move
        // inside finds Flat and sets the frame anew.
        m_nFrameState = Flat;
    } else {
        setFocus(Qt::MouseFocusReason);
    }
}

void CHoverButton::focusInEvent(QFocusEvent* event)
{
    m_bFocus = true;
    m_bHover = true;
    setFrame(m_bPressed ? Sunken : Raised);
    QPushButton::focusInEvent(event);
}

void CHoverButton::focusOutEvent(QFocusEvent* event)
{
    m_bFocus = false;
    m_bHover = false;
    // Flat even with the mouse still over the button; the next move inside raises it again.
    setFrame(Flat);
    QPushButton::focusOutEvent(event);
}

void CHoverButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_bDisabled = !isEnabled();
    QPushButton::changeEvent(event);
}

QPixmap CHoverButton::currentBitmap() const
{
    if (!isEnabled())
        return m_bmpDisabled;
    // Focus counts like hovering, and a missing hover picture falls back to the normal one. A
    // missing disabled picture has no such fallback, so only text is drawn.
    if (m_bFocus || m_bHover)
        return m_bmpHover.isNull() ? m_bmpNormal : m_bmpHover;
    return m_bmpNormal;
}

QColor CHoverButton::currentTextColor() const
{
    if (m_bFocus)
        return QColor(0, 0, 255);
    return palette().color(QPalette::WindowText);
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);
    QRect r = rect();

    // The frame: flat outline, sunken or raised.
    const QRect outline = r.adjusted(0, 0, -1, -1);
    // A one-pixel pen draws a rectangle one pixel wider and higher than given, hence the outline
    // reduced by 1: a button of 80 x 24 is framed from 0 to 79 and 0 to 23.
    if (m_nFrameState == Flat) {
        p.setPen(shadow);
        p.drawRect(outline);
    } else {
        const QColor topLeft = m_nFrameState == Sunken ? shadow : light;
        const QColor bottomRight = m_nFrameState == Sunken ? light : shadow;
        p.setPen(topLeft);
        p.drawLine(outline.topLeft(), outline.topRight());
        p.drawLine(outline.topLeft(), outline.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(outline.bottomLeft(), outline.bottomRight());
        p.drawLine(outline.topRight(), outline.bottomRight());
    }

    r.adjust(5, 2, -5, -2);
    const bool enabled = isEnabled();
    // Picture and text rectangles both start from r, so a press shifts them together.
    if (enabled && m_bPressed)
        r.translate(1, 1);

    const QPixmap picture = currentBitmap();
    const QFontMetrics fm(font());
    const QString label = text();
    const int textWidth = fm.horizontalAdvance(label);
    const int textHeight = fm.height();

    QRect pictureRect = r;
    QRect textRect = r;
    int textFlags = Qt::TextSingleLine;
    switch (m_nAlign) {
    case 1:
        // A picture 16 wide puts the text at 5 + 16 + 5 = 26; without a picture the width is 0 and
        // the text starts at 10.
        textRect.setLeft(r.left() + picture.width() + 5);
        textFlags |= Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case 2:
        textFlags |= Qt::AlignHCenter | Qt::AlignBottom;
        break;
    case 3:
        // Text on top, picture below it: with a text height of 15 the picture starts at 2 + 15 + 5
        // = 22.
        pictureRect.setTop(r.top() + textHeight + 5);
        textFlags |= Qt::AlignHCenter | Qt::AlignTop;
        break;
    default:
        pictureRect.setLeft(r.left() + textWidth + 5);
        textFlags |= Qt::AlignLeft | Qt::AlignVCenter;
        break;
    }

    // A long text can use up the room: on a button 80 wide, text of 70 puts the picture's left at
    // 80, past the right edge 74, and it is not drawn.
    if (!picture.isNull() && pictureRect.isValid()) {
        // Centred along the placement's axis, at the top or left along the other; a picture
        // larger than its room shows its centre part.
        const bool centreX = m_nAlign == 2 || m_nAlign == 3;
        const bool centreY = !centreX;
        QRect source(QPoint(0, 0), picture.size());
        QPoint at = pictureRect.topLeft();
        // A picture 32 wide in a room of 20 is cut to 20 columns from column 6. setLeft keeps the
        // right edge and so changes the width, which is why setWidth follows it.
        if (picture.width() > pictureRect.width()) {
            source.setLeft((picture.width() - pictureRect.width()) / 2);
            source.setWidth(pictureRect.width());
        } else if (centreX) {
            at.rx() += (pictureRect.width() - picture.width()) / 2;
        }
        if (picture.height() > pictureRect.height()) {
            source.setTop((picture.height() - pictureRect.height()) / 2);
            source.setHeight(pictureRect.height());
        } else if (centreY) {
            at.ry() += (pictureRect.height() - picture.height()) / 2;
        }
        p.drawPixmap(at, picture, source);
    }

    if (!enabled) {
        // The light copy goes first, one pixel down and right, and the dark text over it, which
        // gives the engraved look; the other order would cover the dark text.
        p.setPen(light);
        p.drawText(textRect.translated(1, 1), textFlags, label);
        p.setPen(shadow);
        p.drawText(textRect, textFlags, label);
    } else {
        p.setPen(currentTextColor());
        p.drawText(textRect, textFlags, label);
    }
}
