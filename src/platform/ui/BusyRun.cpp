#include "BusyRun.h"

#include "TestMode.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// How often the window's thread looks at the work while it waits out the delay, and how often
// the box updates its seconds.
constexpr int kPollMs = 10;
constexpr int kTickMs = 100;
// The widest the statement shows in the box, in pixels; the rest is cut with "…".
constexpr int kTextWidth = 420;

struct Seam
{
    std::function<qint64()> clock;
    std::function<void(const BusyRun::Shown&)> onShow;
    QList<BusyRun::Shown> shown;
};

Seam& seam()
{
    static Seam s;
    return s;
}

qint64 now()
{
    if (seam().clock)
        return seam().clock();
    if (testMode())
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class BusyBox final : public QDialog
{
public:
    BusyBox(QWidget* parent, const QString& what, const std::function<void()>& cancel)
        : QDialog(parent), m_cancel(cancel)
    {
        setWindowTitle(u"请稍候"_s);
        setWindowModality(Qt::ApplicationModal);
        // No close button: the box ends with the work.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto* layout = new QGridLayout(this);
        layout->setHorizontalSpacing(12);
        layout->addWidget(new QLabel(u"正在执行："_s, this), 0, 0, 1, 2);
        m_what = new QLabel(this);
        m_what->setText(fontMetrics().elidedText(what.simplified(), Qt::ElideRight, kTextWidth));
        m_what->setMinimumWidth(kTextWidth);
        m_what->setTextFormat(Qt::PlainText);
        layout->addWidget(m_what, 1, 0, 1, 2);
        m_time = new QLabel(this);
        layout->addWidget(m_time, 2, 0);
        m_button = new QPushButton(u"取消"_s, this);
        // Only a deliberate press ends the statement: Enter does not.
        m_button->setAutoDefault(false);
        layout->addWidget(m_button, 2, 1, Qt::AlignRight);
        connect(m_button, &QPushButton::clicked, this, &BusyBox::pressCancel);
        setSeconds(0);
    }

    QString text() const { return m_what->text(); }
    void setSeconds(qint64 seconds) { m_time->setText(u"已运行 %1 秒"_s.arg(seconds)); }
    bool cancelled() const { return m_cancelled; }
    void pressCancel()
    {
        if (!m_cancelled) {
            m_cancelled = true;
            m_button->setEnabled(false);
            m_time->setText(u"正在取消……"_s);
        }
        m_cancel();
    }
    void finish() { QDialog::done(QDialog::Accepted); }

    // Esc and the window's close ask the work to end; the box closes when it has.
    void reject() override { pressCancel(); }
    void accept() override {}

private:
    std::function<void()> m_cancel;
    QLabel* m_what = nullptr;
    QLabel* m_time = nullptr;
    QPushButton* m_button = nullptr;
    bool m_cancelled = false;
};

QPointer<BusyBox>& current()
{
    static QPointer<BusyBox> box;
    return box;
}

// Shows the box until the thread ends; whether 取消 was pressed.
bool waitShowingBox(QWidget* parent, const QString& what, QThread& thread, qint64 start,
                    const std::function<void()>& cancel)
{
    BusyBox box(parent, what, cancel);
    const QPointer<BusyBox> before = std::exchange(current(), &box);
    // The box takes clicks although the work goes on: an arrow with the busy sign over it.
    if (qGuiApp)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    qint64 shownSeconds = -1;
    auto update = [&] {
        if (thread.isFinished()) {
            box.finish();
            return;
        }
        if (box.cancelled()) {
            cancel();
            return;
        }
        const qint64 seconds = qMax<qint64>(0, now() - start) / 1000;
        if (seconds == shownSeconds)
            return;
        shownSeconds = seconds;
        box.setSeconds(seconds);
        const BusyRun::Shown shown{box.text(), seconds};
        seam().shown << shown;
        if (seam().onShow)
            seam().onShow(shown);
    };
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &box, update);
    QObject::connect(&thread, &QThread::finished, &box, [&box] { box.finish(); });
    QTimer::singleShot(0, &box, update);
    tick.start();
    if (!thread.isFinished())
        box.exec();
    tick.stop();
    if (qGuiApp)
        QGuiApplication::restoreOverrideCursor();
    current() = before;
    return box.cancelled();
}

} // namespace

BusyRun::Outcome BusyRun::run(QWidget* parent, const QString& what,
                              const std::function<void()>& work,
                              const std::function<void()>& cancel)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    const qint64 start = now();
    thread->start();
    // Within the delay the window's thread only waits.
    while (!thread->wait(QDeadlineTimer(kPollMs)) && now() - start < kShowAfterMs) {
    }
    bool cancelled = false;
    if (!thread->isFinished())
        cancelled = waitShowingBox(parent, what, *thread, start, cancel);
    thread->wait();
    if (cancelled)
        return Outcome::Cancelled;
    if (failure)
        std::rethrow_exception(failure);
    return Outcome::Done;
}

void BusyRun::setClock(std::function<qint64()> clock)
{
    seam().clock = std::move(clock);
}

void BusyRun::setShowHandler(std::function<void(const Shown&)> handler)
{
    seam().onShow = std::move(handler);
}

QList<BusyRun::Shown> BusyRun::shown()
{
    return seam().shown;
}

QWidget* BusyRun::showing()
{
    return current().data();
}

void BusyRun::pressCancel()
{
    if (BusyBox* box = current().data())
        box->pressCancel();
}

void BusyRun::clear()
{
    seam() = Seam();
}

} // namespace ui
