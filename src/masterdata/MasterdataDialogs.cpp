/*
 * Registers the product catalogue dialog under its class name, then calls RegisterPartnerDialogs
 * to add the partner lists.
 */
#include "masterdata/MasterdataDialogs.h"

#include "masterdata/MasterDataDlg.h"
#include "masterdata/ProductCatalogDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterMasterdataDialogs()
{
    RegisterDialog(u"CProductCatalogDlg"_s, MakeDialogFactory<CProductCatalogDlg>());
    RegisterPartnerDialogs();
}
