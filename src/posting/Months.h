#pragma once

#include <QString>

// The whole month before (direction -1) or after (+1) the month of a date text "yyyy-m-d": its
// first and last day as "yyyy-m-d". false when the text holds no year and month.
bool StepMonth(const QString& from, int direction, QString* newFrom, QString* newTo);
