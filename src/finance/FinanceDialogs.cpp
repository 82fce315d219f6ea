/*
 * Registers a factory for the cash ledger dialog under its class name.
 */
#include "finance/FinanceDialogs.h"

#include "finance/CashLedgerDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterFinanceDialogs()
{
    RegisterDialog(u"CCashLedgerDlg"_s, MakeDialogFactory<CCashLedgerDlg>());
}
