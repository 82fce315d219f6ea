#pragma once

#include <QVector>

class CDocumentEntryDlg;

// After a document is saved, the catalogue rows of the products it moved show their stock counts
// (库存数, 门店数, 仓库数) as they now stand, read in one query; the other rows stay as listed.
void RefreshCatalogueCounts(CDocumentEntryDlg& dlg, const QVector<qint64>& codes);

// The product codes the document's lines name, for the refresh after its save.
QVector<qint64> LineProductCodes(const CDocumentEntryDlg& dlg, int codeField);
