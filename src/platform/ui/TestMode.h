#pragma once

namespace ui {

// In test mode nothing modal is displayed: message boxes, file dialogs and sub-dialogs are
// answered through their seams. Every test executable switches it on at start.
void setTestMode(bool on);
bool testMode();

// Forgets everything the seams recorded or were given (boxes, queued answers and file names,
// the fixed clock, the modal handler). The test runner calls it before each test.
void resetTestSeams();

} // namespace ui
