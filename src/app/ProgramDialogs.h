#pragma once

// What the program's windows need before start-up, for the program and for whatever else opens
// its dialogs (the layout tests, the manual's pictures).

// The core's commands and every subsystem's dialogs, registered by name.
void RegisterProgramDialogs();
// The standard buttons and dialogs (是/否, 确定/取消, file and print dialogs) in Chinese.
void InstallStandardTexts();
