#include "Progress.h"

#include <QElapsedTimer>
#include <QEvent>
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
    m_wndProgress->setGeometry(
        QRect(m_panes[0]->parentWidget()->mapTo(this, pane.topLeft()), pane.size()));
    m_wndProgress->raise();
}
