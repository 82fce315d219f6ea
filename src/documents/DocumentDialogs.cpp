#include "documents/DocumentDialogs.h"

#include "documents/DocumentQueryDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterDocumentDialogs()
{
    RegisterDialog(u"CDocumentQueryDlg"_s, MakeDialogFactory<CDocumentQueryDlg>());
}
