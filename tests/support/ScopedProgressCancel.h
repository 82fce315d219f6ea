#pragma once

#include "ui/Progress.h"

#include <QList>

// A long job's progress as a test drives it: the pace clock moves a tenth of a second at each
// reading (the work, not the machine, sets when the bar shows), the positions the bar shows are
// kept, and 取消 is pressed once it reaches cancelAt per cent.
class ScopedProgressCancel
{
public:
    explicit ScopedProgressCancel(int cancelAt)
    {
        CProgressPace::SetClock([this] { return m_now += 100; });
        SetProgressHandler([this, cancelAt](int position) {
            m_positions << position;
            if (position >= cancelAt)
                CancelProgressJob();
        });
    }
    ~ScopedProgressCancel()
    {
        SetProgressHandler({});
        CProgressPace::SetClock({});
    }
    ScopedProgressCancel(const ScopedProgressCancel&) = delete;
    ScopedProgressCancel& operator=(const ScopedProgressCancel&) = delete;

    const QList<int>& positions() const { return m_positions; }

private:
    qint64 m_now = 0;
    QList<int> m_positions;
};
