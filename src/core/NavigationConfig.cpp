#include "NavigationConfig.h"

#include "platform/text/GbkText.h"

NavLayout ParseNavigationConfig(const QList<QByteArray>& lines)
{
    NavLayout layout;
    for (const QByteArray& line : lines) {
        int i = 0;
        while (i < line.size() && line[i] == ' ')
            ++i;
        while (i + 1 < line.size() && uchar(line[i]) == 0xA1)
            i += 2;
        const QByteArray entry = line.mid(i);
        if (entry.isEmpty())
            continue;
        if (i == 0) {
            layout.push_back(NavFolder{text::fromGbk(entry), {}});
        } else if (!layout.empty()) {
            // An indented line before the first folder has no folder to join and is ignored.
            NavFolder& folder = layout.back();
            folder.items.push_back(NavItem{text::fromGbk(entry), int(folder.items.size())});
        }
    }
    return layout;
}

bool ReadNavigationConfig(const QString& path, NavLayout* layout)
{
    bool ok = false;
    const QStringList read = text::readLines(path, &ok);
    if (!ok)
        return false;
    // The layout is told by its GBK bytes (the 0xA1 row indents), whatever the file was written in.
    QList<QByteArray> lines;
    for (const QString& line : read)
        lines.append(text::toGbk(line));
    *layout = ParseNavigationConfig(lines);
    return true;
}
