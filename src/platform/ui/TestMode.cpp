#include "TestMode.h"

#include "platform/clock/Clock.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "MessageBox.h"

namespace ui {

namespace {
bool g_testMode = false;
}

void setTestMode(bool on)
{
    g_testMode = on;
}

bool testMode()
{
    return g_testMode;
}

void resetTestSeams()
{
    MessageBox::clear();
    FileDialog::clear();
    platform::Clock::reset();
    Dialog::clearTestSeam();
}

} // namespace ui
