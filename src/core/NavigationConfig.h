#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// The folders and items of the navigation bar, as Config.txt of the program folder lays them out.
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

// The layout a Config.txt gives, from its GBK lines (line ends removed). A line that starts in
// column 0 is a folder; an indented line (any depth) is an item of the last folder. Leading ASCII
// blanks go first, then leading two-byte characters of the 0xA1 row (the full-width blank, 、, 。).
NavLayout ParseNavigationConfig(const QList<QByteArray>& lines);
// Reads the file; false when it cannot be opened.
bool ReadNavigationConfig(const QString& path, NavLayout* layout);
