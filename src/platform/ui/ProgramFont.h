#pragma once

#include <QFont>

namespace ui {

// The screen font of every window: the dialog templates, the grids' column widths and the
// chart texts were measured in a font where a Chinese character is 12 pixels wide and a digit
// or a Latin letter half that (the shop's workstations ran at 96 dpi). A CJK face with half-width
// Latin glyphs at 12 pixels measures the same, so texts fit the places made for them.
QFont ProgramFont();

// Makes ProgramFont the application's font (every widget, message box and grid). Called once at
// start-up, after the application object exists.
void ApplyProgramFont();

} // namespace ui
