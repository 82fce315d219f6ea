/*
 * Registers a factory for each of three workshop dialogs under its class name, so the registry can
 * make them by that name.
 */
#include "WorkshopDialogs.h"

#include "EmployeeDlg.h"
#include "ProcessWageDlg.h"
#include "WorkshopDlg.h"

#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterWorkshopDialogs()
{
    RegisterDialog(u"CProcessWageDlg"_s, MakeDialogFactory<CProcessWageDlg>());
    RegisterDialog(u"CWorkshopDlg"_s, MakeDialogFactory<CWorkshopDlg>());
    RegisterDialog(u"CEmployeeDlg"_s, MakeDialogFactory<CEmployeeDlg>());
}
