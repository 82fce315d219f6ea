#pragma once

// What a fresh run of the program has done by the time the operator can open anything: the
// log-in window shown and its write (the operator marked online and the log row, in one
// transaction), then the main window made and shown maximised, as start-up does. A dialog
// benchmark's first run starts from here, as the operator's first open does; nothing of the
// measured dialog runs before it.

#include "core/Login.h"
#include "core/MervantaApp.h"
#include "shell/LoginDlg.h"
#include "ui/MainFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace bench {

// Once in a process: later calls find the main window made.
inline void startAsTheProgram()
{
    // Kept to the end of the process, as the program keeps it (QApplication ends before statics).
    static CMainFrame* mainWindow = nullptr;
    if (mainWindow)
        return;
    {
        CLoginDlg login;
        login.show();
        QCoreApplication::processEvents();
        WriteLogin(*theApp.m_pConnection, theApp.m_strOperator, &theApp.m_strLastLoginDate);
    }
    mainWindow = new CMainFrame(FrameEnvFromApp([] {}));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow->setGeometry(screen->availableGeometry());
    mainWindow->showMaximized();
    QCoreApplication::processEvents();
}

} // namespace bench
