/*
 * Empties the test seams by calling each owner's own clear or reset; a new seam needs its call
 * here.
 */
#include "TestSeams.h"

#include "BusyRun.h"
#include "DesktopFiles.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "platform/clock/Clock.h"

namespace ui {

void resetTestSeams()
{
    MessageBox::clear();
    BusyRun::clear();
    FileDialog::clear();
    DesktopFiles::clear();
    platform::Clock::reset();
    Dialog::clearTestSeam();
}

} // namespace ui
