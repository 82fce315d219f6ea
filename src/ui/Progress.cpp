#include "Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace {

ProgressHandler& handler()
{
    static ProgressHandler h;
    return h;
}

CProgressPace::Clock& paceClock()
{
    static CProgressPace::Clock clock;
    return clock;
}

ProgressCancelHandler& cancelHandler()
{
    static ProgressCancelHandler h;
    return h;
}

bool& cancelRequested()
{
    static bool requested = false;
    return requested;
}

// The 取消 button is the one control a running job lets through.
const char* const kCancelProperty = "progressCancel";

// While a job's bar is shown: input waits, except 取消; Esc cancels; a window is not closed.
class CInputHold : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                CancelProgressJob();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // A window hands the click on to its widget, where it is judged.
            return !watched->isWindowType() && !watched->property(kCancelProperty).toBool();
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            return event->spontaneous();
        default:
            return false;
        }
    }
};

} // namespace

void CProgressPace::SetClock(Clock clock)
{
    paceClock() = std::move(clock);
}

qint64 CProgressPace::Now()
{
    if (paceClock())
        return paceClock()();
    static QElapsedTimer monotonic = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return monotonic.elapsed();
}

void ReportProgress(int nPos)
{
    if (handler())
        handler()(nPos);
}

std::function<void(int)> PacedBarSteps(QProgressBar* bar)
{
    return [bar, pace = CProgressPace()](int position) mutable {
        if (pace.Due())
            bar->setValue(position);
    };
}

void SetProgressHandler(ProgressHandler h)
{
    handler() = std::move(h);
}

void SetProgressCancelHandler(ProgressCancelHandler h)
{
    cancelHandler() = std::move(h);
}

void CancelProgressJob()
{
    cancelRequested() = true;
}

CProgressJob::CProgressJob(qint64 steps)
    : m_steps(std::max<qint64>(1, steps)), m_start(CProgressPace::Now())
{
    cancelRequested() = false;
}

CProgressJob::~CProgressJob()
{
    if (!m_shown)
        return;
    if (cancelHandler())
        cancelHandler()(false);
    ReportProgress(0);
    cancelRequested() = false;
}

bool CProgressJob::Step(qint64 done)
{
    if (m_cancelled)
        return false;
    const int position = int(qBound<qint64>(qint64(1), done * 100 / m_steps, qint64(100)));
    bool turn = false;
    if (!m_shown) {
        if (CProgressPace::Now() - m_start >= kShowAfterMs) {
            m_shown = true;
            if (cancelHandler())
                cancelHandler()(true);
            ReportProgress(position);
            m_pace.Due();
            turn = true;
        }
    } else if (m_pace.Due()) {
        ReportProgress(position);
        turn = true;
    }
    // The windows repaint and 取消 is read; any other input waits for the job's end.
    if (turn && QCoreApplication::instance()) {
        CInputHold hold;
        QCoreApplication::instance()->installEventFilter(&hold);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&hold);
    }
    if (cancelRequested())
        m_cancelled = true;
    return !m_cancelled;
}

CProgStatusBar::CProgStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(u"CProgStatusBar"_s);
    setSizeGripEnabled(false);
    // Each pane is as wide as its initial string, as the panes always were.
    const QString initial[kPaneCount] = {u"在线用户"_s + QString(109, u' '),
                                         u"说明"_s + QString(8, u' '), u"大写"_s, u"数字"_s,
                                         u"滚动"_s};
    const int ids[kPaneCount] = {ID_INDICATOR_ONLINE, ID_INDICATOR_LABEL, ID_INDICATOR_CAPS,
                                 ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    // The panes stand from the left at their own widths; the rest of the bar stays empty.
    m_wndPanes = new QWidget(this);
    auto* row = new QHBoxLayout(m_wndPanes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < kPaneCount; ++i) {
        auto* pane = new QLabel(m_wndPanes);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setProperty("ctrlId", ids[i]);
        const int width = pane->fontMetrics().horizontalAdvance(initial[i]) + 8;
        pane->setFixedWidth(width);
        // The lock-key panes show their labels; the desktop gives no portable lock state.
        pane->setText(i >= 2 ? initial[i] : QString());
        if (i >= 2)
            pane->setEnabled(false);
        row->addWidget(pane);
        m_panes[i] = pane;
    }
    row->addStretch(1);
    addPermanentWidget(m_wndPanes, 1);
    m_panes[0]->installEventFilter(this);
    m_wndPanes->installEventFilter(this);

    m_wndProgress = new QProgressBar(this);
    m_wndProgress->setProperty("ctrlId", 1);
    m_wndProgress->setRange(0, 100);
    m_wndProgress->setTextVisible(false);
    // A flat bar, drawn by the plain built-in style: the default style draws a shaded, rounded
    // bar whose every paint costs a fill of hundreds of rows.
    if (QStyle* plain = QStyleFactory::create(u"Windows"_s)) {
        plain->setParent(m_wndProgress);
        m_wndProgress->setStyle(plain);
    }
    m_wndProgress->hide();

    m_wndCancel = new QPushButton(u"取消"_s, this);
    m_wndCancel->setProperty(kCancelProperty, true);
    m_wndCancel->setFocusPolicy(Qt::NoFocus);
    connect(m_wndCancel, &QPushButton::clicked, this, [] { CancelProgressJob(); });
    m_wndCancel->hide();
}

void CProgStatusBar::SetCancelShown(bool shown)
{
    m_wndCancel->setVisible(shown);
    PlaceProgress();
    if (shown)
        m_wndCancel->repaint();
}

bool CProgStatusBar::IsProgressShown() const
{
    return !m_wndProgress->isHidden();
}

void CProgStatusBar::SetProgress(int nPos)
{
    m_nPos = nPos;
    const bool show = nPos != 0;
    if (!show && !IsProgressShown())
        return; // hidden already, at 0
    const bool shownOrHidden = show != IsProgressShown();
    if (shownOrHidden) {
        m_wndProgress->setVisible(show);
        PlaceProgress();
    }
    // The control keeps positions inside its range: above 100 is a full bar.
    const int value = qBound(0, nPos, 100);
    // The sender works on the GUI thread and gives the event loop no turn until it is done, so
    // the bar (or the pane it uncovers) is painted now: once a frame at most, since painting the
    // bar costs far more than a row of a fill that reports every row. A position in between is
    // kept in the control and painted with the next one, or when the event loop turns.
    if (!m_paint.Due() && show && !shownOrHidden) {
        m_wndProgress->setUpdatesEnabled(false);
        m_wndProgress->setValue(value);
        m_wndProgress->setUpdatesEnabled(true);
        return;
    }
    m_wndProgress->setValue(value);
    if (show)
        m_wndProgress->repaint();
    else
        m_panes[0]->repaint();
}

void CProgStatusBar::SetPaneText(int nPane, const QString& text)
{
    if (nPane >= 0 && nPane < kPaneCount)
        m_panes[nPane]->setText(text);
}

QString CProgStatusBar::GetPaneText(int nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_panes[nPane]->text() : QString();
}

bool CProgStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_panes[0] || watched == m_wndPanes) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceProgress();
    return QStatusBar::eventFilter(watched, event);
}

void CProgStatusBar::PlaceProgress()
{
    const QRect pane = m_panes[0]->geometry();
    QRect place(m_panes[0]->parentWidget()->mapTo(this, pane.topLeft()), pane.size());
    if (m_wndCancel && !m_wndCancel->isHidden()) {
        const int width = m_wndCancel->fontMetrics().horizontalAdvance(u"取消"_s) + 24;
        m_wndCancel->setGeometry(place.right() - width + 1, place.top(), width, place.height());
        m_wndCancel->raise();
        place.setWidth(place.width() - width - 2);
    }
    m_wndProgress->setGeometry(place);
    m_wndProgress->raise();
}
