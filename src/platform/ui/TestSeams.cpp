#include "TestSeams.h"

#include "DesktopFiles.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "platform/clock/Clock.h"

namespace ui {

void resetTestSeams()
{
    MessageBox::clear();
    FileDialog::clear();
    DesktopFiles::clear();
    platform::Clock::reset();
    Dialog::clearTestSeam();
}

} // namespace ui
