#include "purchasing/PurchasingDialogs.h"

#include "purchasing/PurchaseDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterPurchasingDialogs()
{
    RegisterDialog(u"CPurchaseDlg"_s, MakeDialogFactory<CPurchaseDlg>());
}
