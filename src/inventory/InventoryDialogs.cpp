/*
 * Enters three stock dialogs in the dispatch registry, each under its class name, so that callers
 * can open them by that name.
 */
#include "inventory/InventoryDialogs.h"

#include "inventory/InventoryDlg.h"
#include "inventory/StockQueryDlg.h"
#include "inventory/StockSlipDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterInventoryDialogs()
{
    RegisterDialog(u"CStockSlipDlg"_s, MakeDialogFactory<CStockSlipDlg>());
    RegisterDialog(u"CStockQueryDlg"_s, MakeDialogFactory<CStockQueryDlg>());
    RegisterDialog(u"CInventoryDlg"_s, MakeDialogFactory<CInventoryDlg>());
}
