/*
 * Takes over a widget's painting through an event filter and fills it with the given picture, or
 * the shop's logo while that is empty.
 */
#include "ui/PictureFrame.h"

#include "ui/Picture.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

CPictureFrame::CPictureFrame(QWidget* frame, const CPicture* picture, Options options)
    : QObject(frame), m_frame(frame), m_picture(picture), m_options(options)
{
    m_frame->installEventFilter(this);
}

CPictureFrame::CPictureFrame(QWidget* frame, const CPicture* picture)
    : CPictureFrame(frame, picture, Options())
{
}

void CPictureFrame::Refresh()
{
    m_frame->update();
}

bool CPictureFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame && event->type() == QEvent::Paint) {
        Paint();
        // Returning true keeps the widget's own paint event from running after ours.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CPictureFrame::Paint()
{
    const CPicture& shown =
        m_picture && m_picture->IsLoaded() ? *m_picture : ShopLogo(m_options.reportMissing);
    QPainter painter(m_frame);
    const QRect rect = m_frame->rect();
    shown.RenderPicture(&painter, rect);
    if (m_options.border) {
        painter.setPen(m_frame->palette().color(QPalette::Mid));
        // drawRect reaches one pixel past its rectangle, so a frame 100 wide is outlined on
        // columns 0 and 99.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}
