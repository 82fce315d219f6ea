#pragma once

#include "Picture.h"
#include "platform/db/BoundStatement.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

namespace db {
class Connection;
class Recordset;
} // namespace db

class CProgStatusBar;

// What the main window and its view need of the application: filled by the start-up from the
// application object, and by tests from a temporary program folder.
struct CFrameEnv
{
    std::function<db::Connection*()> connection; // the run's connection (reopened by a restore)
    QString appFolder;                           // ends in "/"
    QString dataFolder;                          // ends in "/"
    QString operatorName;
    bool administrator = false;     // rights value 99
    std::function<void()> shutdown; // the application's normal end (marks 离线1)
};

enum { CHART_HIDDEN = -1, CHART_IDLE = 0, CHART_MOVE = 1, CHART_WIDEN = 2, CHART_HEIGHTEN = 3 };

// The right pane of the main window: the background picture, the company title, the process chart
// of table 工序 (moved and sized by the administrator with the mouse) and, every 10 seconds, the
// operators who are logged in, written into the status bar.
class CMervantaView : public QWidget
{
    Q_OBJECT
public:
    explicit CMervantaView(const CFrameEnv* env, QWidget* parent = nullptr);
    ~CMervantaView() override;

    void OnInitialUpdate();
    // One pass over the operators: the online list into pane 0, the caption into pane 1.
    void OnTimer();
    // Backup and restore stop the 10-second pass for the rest of the run.
    void StopOnlineTimer();
    bool IsOnlineTimerActive() const;

    // The 工序 list's 查看工序: the chart of one category's processes (those whose 工序类别 starts
    // with the category text, taken literally).
    void ShowProcessChart(const QString& category);
    // The partner lists hide the chart whenever they open.
    void HideProcessChart()
    {
        m_nChartMode = CHART_HIDDEN;
        update();
    }

    // The rectangle of a box at grid cell (x, y), w cells wide and h cells high.
    QRect ChartBoxRect(int x, int y, int w, int h) const;
    // The statement the chart of a category reads.
    static db::BoundStatement ProcessChartSql(const QString& category);

    QString m_strOnlineUsers;
    int m_nChartMode = CHART_HIDDEN;
    int m_nDragRow = 0;
    QPoint m_ptMouse;
    int m_nChartLeft = 100;
    int m_nChartTop = 150;
    int m_nCellWidth = 60;
    int m_nCellHeight = 30;
    std::unique_ptr<db::Recordset> m_pProcessSet;
    std::unique_ptr<db::Recordset> m_pUserSet;
    CPicture m_picBackground;
    QString m_strCompanyName;
    const CFrameEnv* m_pApp = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Box
    {
        int x = 0, y = 0, w = 0, h = 0;
        QString name;
    };
    Box ReadBox() const; // the current row of the process set
    CProgStatusBar* StatusBar() const;
    void ApplyDrag();
    void OpenProcessSet(const db::BoundStatement& statement);

    int m_nTimerId = 0;
};
