#pragma once

#include <QStatusBar>
#include <functional>

class QLabel;
class QProgressBar;

// Long operations (data clearing, the catalogue fill, stock statistics, the year-end carry-forward,
// ...) run on the GUI thread and report how far they are. They call ReportProgress without knowing
// the main window: 1..100 shows the bar over the first status pane at that position, 0 hides it.
void ReportProgress(int nPos);

// The main window installs itself as the receiver; without one ReportProgress does nothing.
using ProgressHandler = std::function<void(int)>;
void SetProgressHandler(ProgressHandler handler);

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
    int m_nPos = 0;
};
