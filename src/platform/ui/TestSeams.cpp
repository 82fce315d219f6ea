#include "TestSeams.h"

#include "Dialog.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "platform/clock/Clock.h"

namespace ui {

void resetTestSeams()
{
    MessageBox::clear();
    FileDialog::clear();
    platform::Clock::reset();
    Dialog::clearTestSeam();
}

} // namespace ui
