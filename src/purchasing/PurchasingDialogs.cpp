#include "purchasing/PurchasingDialogs.h"

#include "purchasing/ProductTradeHistoryDlg.h"
#include "purchasing/PurchaseDlg.h"
#include "purchasing/PurchaseOrderLinesDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterPurchasingDialogs()
{
    // The stock list opens the parts editor ("拆分") of a composite product: its 产品编码 in
    // members.nMode, its name and 规格型号 in members.strTitle.
    RegisterDialog(u"CPurchaseDlg"_s, [documents = MakeDialogFactory<CPurchaseDlg>()](
                                          QWidget* parent, DialogMembers& members) {
        if (members.strDocType != u"拆分"_s)
            return documents(parent, members);
        CPurchaseDlg dlg(parent);
        dlg.m_strDocType = u"拆分"_s;
        dlg.m_strProductCode = QString::number(members.nMode.value_or(0));
        dlg.m_strProductName = members.strTitle.value_or(QString());
        return dlg.DoModal();
    });
    RegisterDialog(u"CPurchaseOrderLinesDlg"_s, MakeDialogFactory<CPurchaseOrderLinesDlg>());
    // The sales dialog and the stock list open it for the product of their selected line, whose
    // 产品编码 they pass in members.nMode.
    RegisterDialog(u"CProductTradeHistoryDlg"_s, [](QWidget* parent, DialogMembers& members) {
        CProductTradeHistoryDlg dlg(parent);
        dlg.m_nProductCode = members.nMode.value_or(0);
        return dlg.DoModal();
    });
}
