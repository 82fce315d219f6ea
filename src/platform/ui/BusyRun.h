#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Runs work that may keep the operator waiting (a statement on the database) on a thread of its
// own while the window's thread goes on painting. Once it has run a moment, a small box shows
// what runs, how long it has run and 取消; the box is application-modal, so nothing else of the
// program is used meanwhile.
class BusyRun
{
public:
    enum class Outcome { Done, Cancelled };

    // work runs on the other thread: it must not touch widgets nor anything the window's thread
    // uses. cancel is called on the window's thread when 取消 is pressed, and again while the
    // work goes on (a request that came between two statements is not lost); it must be safe to
    // call while work runs. What work threw is thrown here, unless it was cancelled.
    static Outcome run(QWidget* parent, const QString& what, const std::function<void()>& work,
                       const std::function<void()>& cancel);

    // The box shows only after this long: a quick statement shows nothing.
    static constexpr int kShowAfterMs = 300;

    // Test seam.
    struct Shown
    {
        QString text; // what runs, as the box shows it
        qint64 seconds = 0;
    };
    // The clock the delay and the seconds shown are read from (milliseconds, any origin). In test
    // mode without one it stands still, so that no box shows: a real clock would make a test's
    // course depend on the machine's speed.
    static void setClock(std::function<qint64()> clock);
    // Called while the box shows: when it appears and whenever its seconds change (until 取消).
    static void setShowHandler(std::function<void(const Shown&)> handler);
    static QList<Shown> shown();
    // The box showing now (null when none), and its 取消 pressed.
    static QWidget* showing();
    static void pressCancel();
    static void clear(); // forgets the clock, the handler and the boxes shown
};

} // namespace ui
