#pragma once

#include <QStatusBar>
#include <functional>
#include <limits>

class QLabel;
class QProgressBar;
class QPushButton;

// Long operations (data clearing, the catalogue fill, stock statistics, the year-end carry-forward,
// ...) run on the GUI thread and report how far they are. They call ReportProgress without knowing
// the main window: 1..100 shows the bar over the first status pane at that position, 0 hides it.
void ReportProgress(int nPos);

// A long operation's positions, one a frame at most: the status bar paints each position at once,
// which costs far more than a row of a fill. Due() is true at the first call (or, for an operation
// that is mostly over within a frame, only once a frame has passed: a bar shown and hidden within
// one frame would never be seen) and then once a frame has passed since it was last true.
class CProgressPace
{
public:
    static constexpr qint64 kFrameMs = 40;
    enum class First { AtOnce, AfterAFrame };

    // The clock every pace reads, in milliseconds; by default the monotonic clock. The tests set
    // one they move themselves (an empty clock puts the monotonic one back).
    using Clock = std::function<qint64()>;
    static void SetClock(Clock clock);
    static qint64 Now();

    explicit CProgressPace(First first = First::AtOnce)
    {
        if (first == First::AfterAFrame)
            m_last = Now();
    }

    bool Due()
    {
        const qint64 now = Now();
        if (m_last != kNever && now - m_last < kFrameMs)
            return false;
        m_last = now;
        return true;
    }

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    qint64 m_last = kNever; // when Due() was last true
};

// The steps of an operation that moves a dialog's own bar, one position a frame at most (the bar
// is hidden when the operation ends, so no position is lost that would be seen).
std::function<void(int)> PacedBarSteps(QProgressBar* bar);

// The main window installs itself as the receiver; without one ReportProgress does nothing.
using ProgressHandler = std::function<void(int)>;
void SetProgressHandler(ProgressHandler handler);

// A long operation on the GUI thread that the operator may stop (a print of many pages). Once it
// has run for a second, the bar shows how far it is with 取消 beside it, and the windows repaint
// once a frame; until it ends every other click and key waits (Esc is 取消 too), so nothing
// the operation reads changes under it. Step() is false from the step after 取消 on.
class CProgressJob
{
public:
    static constexpr qint64 kShowAfterMs = 1000;

    explicit CProgressJob(qint64 steps);
    ~CProgressJob();
    CProgressJob(const CProgressJob&) = delete;
    CProgressJob& operator=(const CProgressJob&) = delete;

    bool Step(qint64 done);
    bool Cancelled() const { return m_cancelled; }
    bool Shown() const { return m_shown; }

private:
    qint64 m_steps;
    qint64 m_start;
    bool m_shown = false;
    bool m_cancelled = false;
    CProgressPace m_pace;
};

// 取消 (or Esc) during a CProgressJob: the job stops at its next step.
void CancelProgressJob();
// The main window shows its 取消 beside the bar while a job's bar is shown.
using ProgressCancelHandler = std::function<void(bool shown)>;
void SetProgressCancelHandler(ProgressCancelHandler handler);

// Pane identifiers of the main window's status bar, in pane order.
enum {
    ID_INDICATOR_ONLINE = 61204,
    ID_INDICATOR_LABEL = 61205,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
};
constexpr int AFX_IDW_STATUS_BAR = 59393;

// The main window's status bar: five panes and a progress bar that lies exactly on pane 0.
// There is no message pane, so menu prompts and an idle text never appear.
class CProgStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit CProgStatusBar(QWidget* parent = nullptr);

    static constexpr int kPaneCount = 5;

    void SetProgress(int nPos);
    int GetProgress() const { return m_nPos; }
    bool IsProgressShown() const;
    // 取消 at the right end of the bar, for an operation the operator may stop.
    void SetCancelShown(bool shown);
    QPushButton* GetCancelButton() const { return m_wndCancel; }

    void SetPaneText(int nPane, const QString& text);
    QString GetPaneText(int nPane) const;
    QLabel* GetPane(int nPane) const { return m_panes[nPane]; }
    QProgressBar* GetProgressCtrl() const { return m_wndProgress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceProgress();

    QWidget* m_wndPanes = nullptr;
    QLabel* m_panes[kPaneCount] = {};
    QProgressBar* m_wndProgress = nullptr;
    QPushButton* m_wndCancel = nullptr;
    int m_nPos = 0;
    CProgressPace m_paint; // the bar painted at once, one position a frame at most
};
