#pragma once

#include "core/DataClearing.h"

#include <functional>

class QWidget;

// What the maintenance commands need of the main window: the owner of their message boxes, the
// view's online-operator refresh (stopped by backup and restore for the rest of the run), and the
// progress bar and status panes for the data clearing. Any of them may be missing.
struct CMaintenanceFrame
{
    QWidget* window = nullptr;
    std::function<void()> stopRefreshTimer;
    CDataClearing::Reporter reporter;
};

// The administrator's commands of the 系统 menu (and of the navigation items 数据备份, 数据恢复 and
// 初始化数据): they ask, let the operator choose the file, and hand the work to
// CDatabaseMaintenance and CDataClearing.
class CMaintenanceCommands
{
public:
    explicit CMaintenanceCommands(CMaintenanceFrame frame = {});

    void OnDataBackup();
    void OnDataRestore();
    // Ends the process, whether the compaction succeeded or not.
    void OnDataCompact();
    void OnDataClear();

    // Filter of the backup file dialogs.
    static QString BackupFilter();

private:
    bool CheckAdministrator();
    int Message(const QString& text, int buttons, int icon);

    CMaintenanceFrame m_frame;
};
