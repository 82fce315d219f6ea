#pragma once

class CMainFrame;
struct CMaintenanceFrame;

// Registers the application core's dialogs and commands with the dispatcher: 公司信息
// (CCompanyInfoDlg), the rights editor (CPermissionDlg), the maintenance commands OnDataBackup, OnDataRestore, OnDataCompact and
// OnDataClear, CMervantaApp::OnNetworkSettings and CMervantaApp::OnAppAbout, and the navigation
// layout editor of 网络设置. Run once at start, before the main window takes commands.
void RegisterCoreCommands();

// The main window's parts the maintenance commands use (all empty without a window).
CMaintenanceFrame MaintenanceFrameOf(CMainFrame* frame);
