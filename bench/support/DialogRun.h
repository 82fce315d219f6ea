#pragma once

// The start of a benchmark of the program's dialogs: drawn off screen unless a platform is named,
// the time zone read once as the program reads it, nothing modal waiting for an answer.

#include "BenchSupport.h"
#include "platform/ui/ProgramFont.h"
#include "platform/ui/TestMode.h"

#include <QApplication>

namespace bench {

// Set before the application reads them (a base class made first).
struct DialogEnvironment
{
    DialogEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        readTimeZoneOnce();
    }
};

class DialogBenchmarkRun : private DialogEnvironment, public ApplicationBenchmarkRun<QApplication>
{
public:
    DialogBenchmarkRun(int& argc, char** argv) : ApplicationBenchmarkRun(argc, argv)
    {
        // The program's own font, as the program sets it before its first window.
        ui::ApplyProgramFont();
        // Nothing modal may wait for an answer in a measurement.
        ui::setTestMode(true);
    }
};

} // namespace bench
