#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace ui {

// The wait cursor over every window of the program while it lives: work on the window's thread
// that keeps the operator waiting (nothing happens without an application).
class WaitCursor
{
public:
    WaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace ui
