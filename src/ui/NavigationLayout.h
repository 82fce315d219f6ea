#pragma once

#include "core/NavigationConfig.h"

#include <QString>

class COutBarCtrl;

// The product title the window title begins with; it chooses the built-in layout.
QString ProductTitle();

// The built-in layouts: eight folders when the title holds "ERP" after its first character,
// otherwise six.
NavLayout BuiltInNavigationLayout(const QString& productTitle);

// The layout the main window shows: Config.txt of the program folder when it can be read and the
// operator is not the administrator, else the built-in one.
NavLayout ChooseNavigationLayout(const QString& appFolder, bool administrator);

// Folders get their index as data, items data 0.
void FillNavigationBar(COutBarCtrl& bar, const NavLayout& layout);
