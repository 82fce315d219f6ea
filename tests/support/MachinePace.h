#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <vector>

// Bounds of elapsed time that hold on a busy machine. A piece of work of the kind the bounded
// statements do (a text of megabytes made, copied and searched) is timed in the same run, before
// and after what is measured, by the clock on the wall and by the processor time this thread
// got: on a quiet machine the two agree, on a busy one the wall's is as many times longer as the
// thread waited for a processor. A bound is ten times the quiet figure of what it guards, times
// that slowdown. What the bounds guard against (a call that never looks at the clock, a search
// costing a text's length times the sought text's) takes minutes to hours at any load.
class MachinePace
{
public:
    MachinePace() : m_before(measure()) { m_lastAt.start(); }

    // The bound for work that takes quietMs on a quiet machine, now. The pace is measured again
    // where the last measure is older than ten seconds (a run of hundreds of statements would
    // otherwise spend more time measuring than running them).
    qint64 bound(qint64 quietMs) const
    {
        if (m_lastAt.elapsed() > kFreshMs) {
            m_last = measure();
            m_lastAt.start();
        }
        return qint64(10.0 * double(quietMs) * std::max({m_before, m_last, 1.0}));
    }
    // How many times slower than quiet the machine was when the object was made.
    double slowdown() const { return m_before; }

    // The processor time this thread has spent, in seconds: a busy machine does not add to it.
    static double threadSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

    // The wall's time over the processor's for the calibration: the median of five runs, each
    // of texts made, copied and searched until the thread got 10 ms of a processor (a run
    // shorter than a few of the scheduler's periods could fall between its turns and tell a
    // busy machine quiet).
    static double measure()
    {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = threadSeconds();
            double cpu = 0;
            qint64 found = 0;
            QByteArray text(1024 * 1024, 'a');
            text[text.size() - 1] = 'b';
            for (int k = 0; cpu < kRunCpuSeconds; ++k) {
                QByteArray copy = text;
                copy[k % 1024] = 'c'; // a copy of its own
                found += copy.indexOf('b');
                cpu = threadSeconds() - cpuStart;
            }
            const double wall = double(clock.nsecsElapsed()) / 1e9;
            runs.push_back(std::max(1.0, wall / cpu) + (found < 0 ? 1 : 0));
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }

private:
    static constexpr qint64 kFreshMs = 10000;
    static constexpr double kRunCpuSeconds = 0.01;

    double m_before;
    mutable double m_last = 1.0;
    mutable QElapsedTimer m_lastAt;
};
