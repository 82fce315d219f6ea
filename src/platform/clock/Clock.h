#pragma once

#include <QDate>
#include <QDateTime>

namespace platform {

// "Now" and "today" for the whole program (local time, whole seconds). Tests fix the clock.
class Clock
{
public:
    static QDateTime now();
    static QDate today();

    // Test seam: now() returns this moment until reset().
    static void setFixedNow(const QDateTime& moment);
    static void reset();
};

} // namespace platform
