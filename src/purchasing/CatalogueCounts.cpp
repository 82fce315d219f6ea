/*
 * Brings the stock figures in a document dialog's catalogue grid up to date after a save. One
 * function gathers product codes from the document's lines; the other takes such a list, reads
 * three counts per product in a single query and patches only the grid rows whose code came back.
 */
#include "purchasing/CatalogueCounts.h"

#include "core/MervantaApp.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/StockPosting.h"
#include "ui/DocumentEntryDlg.h"
#include "ui/ShowReport.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

void RefreshCatalogueCounts(CDocumentEntryDlg& dlg, const QVector<qint64>& codes)
{
    // An empty list would leave IN () with nothing inside, which standard SQL rejects.
    if (codes.isEmpty())
        return;
    QString marks;
    QVariantList params;
    for (qint64 code : codes) {
        marks += marks.isEmpty() ? u"?"_s : u",?"_s;
        params.append(code);
    }
    // 产品's fields 15, 16 and 17, as the catalogue numbers them.
    const QStringList columns{u"库存数"_s, u"门店数"_s, u"仓库数"_s};
    // Paired by position with columns, so both lists must keep the same order.
    const int fields[] = {15, 16, 17};
    QHash<qint64, QStringList> texts;
    // If the read fails, products not yet fetched are missing from the map and their rows keep the
    // old counts.
    RunGuarded(&dlg, [&] {
        db::Recordset rs(*theApp.m_pConnection,
                         u"SELECT 产品编码, "_s + columns.join(u", "_s) +
                             u" FROM 产品 WHERE 产品编码 IN ("_s + marks + u')',
                         params);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList row;
            for (const QString& column : columns)
                row.append(fieldtext::FieldText(rs, column));
            texts.insert(rs.value(0).toLongLong(), row);
        }
    });
    for (int r = 1; r < dlg.m_nCatalogueRows; ++r) {
        const auto it = texts.constFind(dlg.CatalogueText(r, 1).trimmed().toLongLong());
        if (it == texts.constEnd())
            continue;
        for (int i = 0; i < 3; ++i)
            dlg.m_gridCatalogue.SetItemText(r, dlg.m_nCatalogueColumn[fields[i]], it->at(i));
    }
    dlg.m_gridCatalogue.viewport()->update();
}

QVector<qint64> LineProductCodes(const CDocumentEntryDlg& dlg, int codeField)
{
    QVector<qint64> codes;
    for (int r = 1; r < dlg.m_nLineRows; ++r) {
        // Lines without a product code are skipped; duplicates stay, which the IN list tolerates.
        if (const std::optional<qint64> code = ProductCodeOf(dlg.LineText(r, codeField).trimmed()))
            codes.append(*code);
    }
    return codes;
}
