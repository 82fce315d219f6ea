#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// How a title is set inside a header cell. A title that fits between the cell margins is one
// line as usual. A wider one may use the margins too; wider still, it wraps between characters
// (a title may, when its format allows more than one line) with lines as close as Chinese text
// allows; what still does not fit ends in "…" and is marked cut (the title tip shows it whole).
struct CTitleLayout
{
    QStringList lines;
    int lineStep = 0; // pixels from one line's top to the next one's
    int margin = 0;   // left and right, within the width given
    bool cut = false;
};

// width and height: the cell inside its edges; margin: the grid's cell margin.
CTitleLayout LayoutTitle(const QString& text, const QFont& font, int width, int height, int margin,
                         bool mayWrap);
