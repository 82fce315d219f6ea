#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

class COutBarCtrl;

// The folders and items of the navigation bar.
struct NavItem
{
    QString text;
    int image = 0;
};
struct NavFolder
{
    QString name;
    std::vector<NavItem> items;
};
using NavLayout = std::vector<NavFolder>;

// The product title the window title begins with; it chooses the built-in layout.
QString ProductTitle();

// The layout a Config.txt gives, from its GBK lines (line ends removed). A line that starts in
// column 0 is a folder; an indented line (any depth) is an item of the last folder. Leading ASCII
// blanks go first, then leading two-byte characters of the 0xA1 row (the full-width blank, 、, 。).
NavLayout ParseNavigationConfig(const QList<QByteArray>& lines);
// Reads the file; false when it cannot be opened.
bool ReadNavigationConfig(const QString& path, NavLayout* layout);

// The built-in layouts: eight folders when the title holds "ERP" after its first character,
// otherwise six.
NavLayout BuiltInNavigationLayout(const QString& productTitle);

// The layout the main window shows: Config.txt of the program folder when it can be read and the
// operator is not the administrator, else the built-in one.
NavLayout ChooseNavigationLayout(const QString& appFolder, bool administrator);

// Folders get their index as data, items data 0.
void FillNavigationBar(COutBarCtrl& bar, const NavLayout& layout);
