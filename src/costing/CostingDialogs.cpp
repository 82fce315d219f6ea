/*
 * Links the name CProductCostDlg to a factory that creates the dialog.
 */
#include "costing/CostingDialogs.h"

#include "costing/ProductCostDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterCostingDialogs()
{
    RegisterDialog(u"CProductCostDlg"_s, MakeDialogFactory<CProductCostDlg>());
}
