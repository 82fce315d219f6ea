/*
 * Binds the class name of each query dialog, as text, to a factory that can create it.
 */
#include "queries/QueryDialogs.h"

#include "queries/DailyCashDlg.h"
#include "queries/MyQueryDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterQueryDialogs()
{
    RegisterDialog(u"CDailyCashDlg"_s, MakeDialogFactory<CDailyCashDlg>());
    RegisterDialog(u"CMyQueryDlg"_s, MakeDialogFactory<CMyQueryDlg>());
}
