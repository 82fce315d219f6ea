/*
 * Keeps one process-wide flag, off until set; nothing synchronises it.
 */
#include "TestMode.h"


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

} // namespace ui
