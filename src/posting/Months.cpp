/*
 * Moves a date text to the whole neighbouring month, carrying into the year at either end.
 */
#include "Months.h"

#include <QDate>

using namespace Qt::StringLiterals;

bool StepMonth(const QString& from, int direction, QString* newFrom, QString* newTo)
{
    bool okYear = false;
    bool okMonth = false;
    int year = from.left(4).toInt(&okYear);
    int month = from.mid(5).section(u'-', 0, 0).trimmed().toInt(&okMonth);
    if (!okYear || !okMonth || month < 1 || month > 12 || year < 1)
        return false;
    // From 2024-1-15, direction -1 makes month 0, which becomes 12 of 2023: 2023-12-1 to
    // 2023-12-31. Direction 0 steps forward like +1.
    month += direction < 0 ? -1 : 1;
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    *newFrom = u"%1-%2-1"_s.arg(year).arg(month);
    *newTo = u"%1-%2-%3"_s.arg(year).arg(month).arg(QDate(year, month, 1).daysInMonth());
    return true;
}
