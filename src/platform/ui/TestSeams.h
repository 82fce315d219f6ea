#pragma once

namespace ui {

// Forgets everything the seams recorded or were given (boxes, queued answers and file names,
// the fixed clock, the busy box's clock, the modal handler, the desktop's stand-in). The test
// runner calls it before each test.
void resetTestSeams();

} // namespace ui
