#include "purchasing/PurchasingDialogs.h"

#include "purchasing/ProductTradeHistoryDlg.h"
#include "purchasing/PurchaseDlg.h"
#include "purchasing/PurchaseOrderLinesDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterPurchasingDialogs()
{
    RegisterDialog(u"CPurchaseDlg"_s, MakeDialogFactory<CPurchaseDlg>());
    RegisterDialog(u"CPurchaseOrderLinesDlg"_s, MakeDialogFactory<CPurchaseOrderLinesDlg>());
    // The sales dialog and the stock list open it for the product of their selected line, whose
    // 产品编码 they pass in members.nMode.
    RegisterDialog(u"CProductTradeHistoryDlg"_s, [](QWidget* parent, DialogMembers& members) {
        CProductTradeHistoryDlg dlg(parent);
        dlg.m_nProductCode = members.nMode.value_or(0);
        return dlg.DoModal();
    });
}
