/*
 * Connects the names of dialogs and commands to the code that runs them. RegisterCoreCommands
 * hands the dispatcher one factory or lambda per name, and each maintenance lambda builds a fresh
 * CMaintenanceCommands over the parts that MaintenanceFrameOf takes from the frame it is given. No
 * command object is kept between two calls.
 */
#include "shell/CoreCommands.h"

#include "shell/AboutDlg.h"
#include "shell/ChangePasswordDlg.h"
#include "shell/CompanyInfoDlg.h"
#include "shell/MaintenanceCommands.h"
#include "shell/NetworkSettingsDlg.h"
#include "shell/PermissionDlg.h"
#include "ui/DispatchRegistry.h"
#include "ui/MainFrame.h"
#include "ui/Progress.h"
#include "ui/TreeTextEditDlg.h"

using namespace Qt::StringLiterals;

CMaintenanceFrame MaintenanceFrameOf(CMainFrame* frame)
{
    CMaintenanceFrame parts;
    if (!frame)
        return parts;
    parts.window = frame;
    // The lambdas here keep the bare frame pointer, so the parts must not outlive the window. The
    // view is looked up when the timer is stopped, not now, and may be null by then.
    parts.stopRefreshTimer = [frame] {
        if (CMervantaView* view = frame->GetView())
            view->StopOnlineTimer();
    };
    parts.reporter.progress = [frame](int nPos) { frame->ShowProgress(nPos); };
    parts.reporter.paneText = [frame](int nPane, const QString& text) {
        if (frame->m_wndStatusBar)
            frame->m_wndStatusBar->SetPaneText(nPane, text);
    };
    return parts;
}

void RegisterCoreCommands()
{
    RegisterDialog(u"CCompanyInfoDlg"_s, MakeDialogFactory<CCompanyInfoDlg>());
    RegisterDialog(u"CChangePasswordDlg"_s, MakeDialogFactory<CChangePasswordDlg>());
    RegisterDialog(u"CPermissionDlg"_s, MakeDialogFactory<CPermissionDlg>());

    RegisterCommand(u"OnDataBackup"_s, [](CMainFrame* frame) {
        CMaintenanceCommands(MaintenanceFrameOf(frame)).OnDataBackup();
    });
    RegisterCommand(u"OnDataRestore"_s, [](CMainFrame* frame) {
        CMaintenanceCommands(MaintenanceFrameOf(frame)).OnDataRestore();
    });
    RegisterCommand(u"OnDataCompact"_s, [](CMainFrame* frame) {
        CMaintenanceCommands(MaintenanceFrameOf(frame)).OnDataCompact();
    });
    RegisterCommand(u"OnDataClear"_s, [](CMainFrame* frame) {
        CMaintenanceCommands(MaintenanceFrameOf(frame)).OnDataClear();
    });

    // The new server is used from the next start; the result is not looked at.
    RegisterCommand(u"CMervantaApp::OnNetworkSettings"_s, [](CMainFrame*) {
        CNetworkSettingsDlg dlg;
        dlg.DoModal();
    });
    RegisterCommand(u"CMervantaApp::OnAppAbout"_s, [](CMainFrame* frame) {
        CAboutDlg dlg(frame);
        dlg.DoModal();
    });

    // The settings dialog reaches the tree editor only through this callback. The path is set
    // before DoModal, which opens the editor on it.
    CNetworkSettingsDlg::SetLayoutEditor([](QWidget* parent, const QString& filePath) {
        CTreeTextEditDlg dlg(parent);
        dlg.m_strFilePath = filePath;
        dlg.DoModal();
    });
}
