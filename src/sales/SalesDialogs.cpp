/*
 * Ties the dialog name CSalesDlg to the factory making it.
 */
#include "sales/SalesDialogs.h"

#include "sales/SalesDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterSalesDialogs()
{
    RegisterDialog(u"CSalesDlg"_s, MakeDialogFactory<CSalesDlg>());
}
