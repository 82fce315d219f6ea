/*
 * Ties two class-name strings to factories for the matching query dialogs, so the dispatch
 * registry can create either one by name.
 */
#include "documents/DocumentDialogs.h"

#include "documents/DocumentQueryDlg.h"
#include "documents/TradeQueryDlg.h"
#include "ui/DispatchRegistry.h"

using namespace Qt::StringLiterals;

void RegisterDocumentDialogs()
{
    RegisterDialog(u"CDocumentQueryDlg"_s, MakeDialogFactory<CDocumentQueryDlg>());
    // Trade query (进货查询, 外购查询, 销售查询, 应付帐款, 应收帐款).
    RegisterDialog(u"CTradeQueryDlg"_s, MakeDialogFactory<CTradeQueryDlg>());
}
