#pragma once

#include <QRect>
#include <QString>

class QPainter;

// A text of a chart, placed as the charts place them: by the top-left corner of its characters'
// cells (a Chinese character's square), in the painter's font. Given the chart's bounds, a text
// that would run past their right or bottom edge moves left or up until it ends there, so that it
// shows whole.
void DrawChartText(QPainter& painter, int x, int top, const QString& text,
                   const QRect& bounds = QRect());
