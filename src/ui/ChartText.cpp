#include "ui/ChartText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void DrawChartText(QPainter& painter, int x, int top, const QString& text, const QRect& bounds)
{
    // The square of a Chinese character reaches from 0.88 of its size above the baseline to
    // 0.12 below: the baseline lies that far below the top of the cell, whatever the face's
    // line height (larger here than in the fonts the charts were drawn for).
    const int size = QFontInfo(painter.font()).pixelSize();
    const int ascent = (size * 88 + 99) / 100;
    if (bounds.isValid()) {
        const int width = QFontMetrics(painter.font()).horizontalAdvance(text);
        x = std::max(bounds.left(), std::min(x, bounds.right() + 1 - width));
        top = std::max(bounds.top(), std::min(top, bounds.bottom() + 1 - size));
    }
    painter.drawText(x, top + ascent, text);
}
