#include "platform/ui/ProgramFont.h"
#include "platform/ui/TestMode.h"
#include "platform/ui/TestSeams.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts with empty seams: no boxes recorded, nothing queued, the real clock.
class SeamReset : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        ui::setTestMode(true);
        ui::resetTestSeams();
    }
};

} // namespace

// Every test executable runs with a QApplication, so widgets, fonts and the clipboard work
// (QT_QPA_PLATFORM=offscreen is set by CTest), and in test mode: nothing modal is ever shown.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's font, so that what tests measure is what the operator sees.
    ui::ApplyProgramFont();
    ui::setTestMode(true);
    // Files handed to the desktop go to the user's cache folder, and file dialogs keep their
    // state in the user's settings: the run's own, not the user's.
    const QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The sessions a test opens on the test server carry its process's name, so that a test
    // counting the sessions that wait for a lock never counts another test's running beside it
    // on the same database (PgTestSchema::LockWaiters). A test that names its sessions itself
    // keeps its name.
    if (qEnvironmentVariableIsEmpty("PGAPPNAME"))
        qputenv("PGAPPNAME", "mvtest_" + QByteArray::number(QCoreApplication::applicationPid()));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}
