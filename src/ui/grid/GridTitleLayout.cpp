#include "GridTitleLayout.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace {

// The longest head of text (whole characters) that fits width; at least one character.
int fittingLength(const QFontMetrics& fm, const QString& text, int width)
{
    int length = 0;
    while (length < text.size()) {
        int next = length + 1;
        if (next < text.size() && text.at(next).isLowSurrogate())
            ++next;
        if (length > 0 && fm.horizontalAdvance(text.left(next)) > width)
            break;
        length = next;
    }
    return length;
}

} // namespace

CTitleLayout LayoutTitle(const QString& text, const QFont& font, int width, int height, int margin,
                         bool mayWrap)
{
    const QFontMetrics fm(font);
    CTitleLayout layout;
    layout.lineStep = fm.lineSpacing();
    layout.margin = margin;
    const int textWidth = fm.horizontalAdvance(text);
    if (textWidth <= width - 2 * margin || text.isEmpty()) {
        layout.lines = QStringList{text};
        return layout;
    }
    // One pixel stays free on each side, so that the text never touches the cell's edges.
    layout.margin = 1;
    const int available = width - 2;
    if (textWidth <= available) {
        layout.lines = QStringList{text};
        return layout;
    }
    // Chinese glyphs fill their em square: one pixel between lines keeps them apart.
    layout.lineStep = QFontInfo(font).pixelSize() + 1;
    const int maxLines = mayWrap ? std::max(1, height / layout.lineStep) : 1;
    QString rest = text;
    while (!rest.isEmpty() && layout.lines.size() < maxLines) {
        const int n = fittingLength(fm, rest, available);
        layout.lines << rest.left(n);
        rest = rest.mid(n);
    }
    if (rest.isEmpty() && layout.lines.size() > 1) {
        // Lines of even length read better than a full line and a last character alone.
        const QString whole = layout.lines.join(QString());
        const int perLine = int((whole.size() + layout.lines.size() - 1) / layout.lines.size());
        QStringList even;
        for (int i = 0; i < whole.size(); i += perLine)
            even << whole.mid(i, perLine);
        const bool fits = std::all_of(even.cbegin(), even.cend(), [&](const QString& line) {
            return fm.horizontalAdvance(line) <= available && !line.at(0).isLowSurrogate();
        });
        if (fits && even.size() == layout.lines.size())
            layout.lines = even;
    }
    if (!rest.isEmpty()) {
        layout.cut = true;
        layout.lines.last() =
            fm.elidedText(layout.lines.last() + rest, Qt::ElideRight, std::max(available, 0));
    }
    if (layout.lines.size() == 1)
        layout.lineStep = fm.lineSpacing();
    return layout;
}
