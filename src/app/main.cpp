#include "app/ProgramDialogs.h"
#include "core/MervantaApp.h"
#include "platform/ui/ProgramFont.h"
#include "shell/Startup.h"
#include "ui/MainFrame.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // Without TZ the C library looks at /etc/localtime on every date conversion, which makes
    // reading dates out of large lists several times slower.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Mervanta"_s);
    // Wayland matches a window to its menu entry (and so to its icon) by the entry's file name.
    QGuiApplication::setDesktopFileName(u"mervanta"_s);
    ui::ApplyProgramFont();
    InstallStandardTexts();

    RegisterProgramDialogs();
    startup::ReportRefusedTextFiles();
    startup::ProtectDatabaseFiles();
    startup::SetMainWindowFactory(
        [] { return new CMainFrame(FrameEnvFromApp([] { QCoreApplication::quit(); })); });

    // Shutdown runs also when start-up gave up, so the print logo and connection are released.
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 0;
    }
    const int result = app.exec();
    const int exitCode = theApp.ExitInstance();
    return result != 0 ? result : exitCode;
}
