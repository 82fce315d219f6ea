#pragma once

namespace ui {

// In test mode nothing modal is displayed: message boxes, file dialogs and sub-dialogs are
// answered through their seams. Every test executable switches it on at start.
void setTestMode(bool on);
bool testMode();

} // namespace ui
