#include "core/MervantaApp.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Mervanta"_s);

    // Shutdown runs also when start-up gave up, so the print logo and connection are released.
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 0;
    }
    const int result = app.exec();
    const int exitCode = theApp.ExitInstance();
    return result != 0 ? result : exitCode;
}
