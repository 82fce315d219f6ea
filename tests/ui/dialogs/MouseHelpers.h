/*
 * Builds left-button press, move and release events in a widget's own coordinates and delivers
 * them synchronously, so the widget has reacted when the call returns.
 */
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events sent straight to a widget, with the buttons held during moves spelled out.
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons held = Qt::LeftButton)
{
    // Qt names no button in a move event; the pressed one appears in held.
    if (type == QEvent::MouseMove)
        button = Qt::NoButton;
    // The released button no longer counts as held.
    if (type == QEvent::MouseButtonRelease)
        held = Qt::NoButton;
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
inline void press(QWidget* w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos);
}
inline void moveTo(QWidget* w, QPoint pos)
{
    sendMouse(w, QEvent::MouseMove, pos);
}
inline void release(QWidget* w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonRelease, pos);
}
