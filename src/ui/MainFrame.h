#pragma once

#include "DispatchRegistry.h"
#include "MervantaView.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <functional>

class CProgStatusBar;
class CThinSplitterWnd;
class COutBarCtrl;
class QAction;
class QToolBar;
struct NAVBARNOTIFY;

// What the main window needs, taken from the application object after the login; `shutdown` is
// the application's normal way out (the one that marks the operator 离线1).
CFrameEnv FrameEnvFromApp(std::function<void()> shutdown);

// The program's main window: the menu, the toolbar of six text buttons, the status bar with the
// online operators and the progress bar, and the client area split into the navigation bar and the
// view. Every navigation item and menu command opens its dialog from here (see DispatchTable.h).
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(CFrameEnv env, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The one main window of the run, or null.
    static CMainFrame* Instance();

    void ShowProgress(int nPos);

    CMervantaView* GetView() const;
    QRect GetViewPaneRect() const; // screen coordinates, extended 3 px upward
    int GetNavColumnWidth() const;
    QAction* GetCommandAction(int id) const;
    QToolBar* GetToolBar() const { return m_wndToolBar; }

    // The navigation bar's notifications; the return value answers renames and moves.
    long OnOutBarNotify(int code, NAVBARNOTIFY* info);
    // A menu or toolbar command by identifier.
    void OnCommand(int id);
    void OnExit();
    void OnHelpManual();
    void OnCompanyInfo(bool narrowColumn);

    // Test seam: how the process ends after 退出 (default: at once, exit code 0). The manual
    // reaches the desktop through ui::DesktopFiles and its seam.
    static void SetExitHandler(std::function<void(int)> handler);

    CFrameEnv m_env;
    const CFrameEnv* m_pApp = nullptr;
    CThinSplitterWnd* m_wndSplitter = nullptr;
    COutBarCtrl* m_wndOutBar = nullptr;
    QList<QPixmap> m_imgLargeIcons;
    QList<QPixmap> m_imgSmallIcons;
    CProgStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool OnCreate();
    bool CreateToolBar();
    void CreateMenu();
    bool OnCreateClient();
    void SetNavColumn(int width);
    void RunDispatch(int kind, const QString& target, DialogMembers members, QWidget* parent);

    QHash<int, QAction*> m_actions;
};
