/*
 * Supplies the current local time from one process-wide fixed moment while that is valid,
 * otherwise from the system clock.
 */
#include "Clock.h"

#include <QTime>

namespace platform {

namespace {

QDateTime& fixedNow()
{
    static QDateTime moment;
    return moment;
}

QDateTime wholeSeconds(QDateTime moment)
{
    // Milliseconds are cut, not rounded: 10:15:30.750 becomes 10:15:30.
    const QTime t = moment.time();
    moment.setTime(QTime(t.hour(), t.minute(), t.second()));
    return moment;
}

} // namespace

QDateTime Clock::now()
{
    return wholeSeconds(fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime());
}

QDate Clock::today()
{
    return now().date();
}

void Clock::setFixedNow(const QDateTime& moment)
{
    fixedNow() = moment;
}

void Clock::reset()
{
    fixedNow() = QDateTime();
}

} // namespace platform
