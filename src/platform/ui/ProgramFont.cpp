/*
 * Builds the 12-pixel typewriter-style font and installs it on QApplication for widgets that set
 * none themselves.
 */
#include "ProgramFont.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace ui {

QFont ProgramFont()
{
    QFont font(u"Noto Sans Mono CJK SC"_s);
    font.setPixelSize(12);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void ApplyProgramFont()
{
    QApplication::setFont(ProgramFont());
}

} // namespace ui
