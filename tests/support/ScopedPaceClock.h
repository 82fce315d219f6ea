#pragma once

#include "ui/Progress.h"

// The clock every progress pace reads while it lives: it stands still until the test moves it,
// so that what a test counts per frame does not depend on how fast the machine runs.
class ScopedPaceClock
{
public:
    ScopedPaceClock()
    {
        CProgressPace::SetClock([this] { return m_now; });
    }
    ~ScopedPaceClock() { CProgressPace::SetClock({}); }
    ScopedPaceClock(const ScopedPaceClock&) = delete;
    ScopedPaceClock& operator=(const ScopedPaceClock&) = delete;

    void advance(qint64 milliseconds) { m_now += milliseconds; }
    qint64 now() const { return m_now; }

private:
    qint64 m_now = 0;
};
