/*
 * Reads a document list into display texts and holds the rules for showing, tinting and filtering
 * rows. ReadDocumentList makes one pass that fills rows and keys in step, so keys[i] belongs to
 * rows[i]. The other functions work on texts and numbers handed to them and don't touch the
 * database.
 */
#include "DocumentLists.h"

#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/SearchTerms.h"

using namespace Qt::StringLiterals;

CDocumentList ReadDocumentList(db::Connection& connection, CDocumentMode mode,
                               const db::BoundStatement& statement, bool withVoid)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    CDocumentList list;
    db::Recordset rs(connection, statement.sql, statement.values);
    list.fields = FieldsOf(rs);
    QVector<int> identity;
    for (int c = 0; c <= list.fields.size(); ++c)
        identity.append(c);
    const CColumnMap map = ColumnMapFrom(identity);
    const int remark = rs.fieldIndex(u"备注"_s);
    for (; !rs.isEOF(); rs.moveNext()) {
        // Skipping before the append keeps row numbers without gaps and void documents out of the
        // balance.
        if (!withVoid && remark >= 0 && fieldtext::FieldText(rs, remark) == u"无效"_s)
            continue;
        list.rows.append(ListRowTexts(rs, map, int(list.rows.size()) + 1));
        list.keys.append(rs.value(info.keyColumn).toLongLong());
        if (info.IsTrading())
            list.balance += fieldtext::LeadingNumber(fieldtext::FieldText(rs, info.dueColumn)) -
                            fieldtext::LeadingNumber(fieldtext::FieldText(rs, info.paidColumn));
    }
    // Rounding removes the residue of binary sums: 0.30000000000000004 becomes 0.3.
    list.balance = QString::asprintf("%.2f", list.balance).toDouble();
    return list;
}

// An amount is recomputed unless the product is 0, when the stored text stays: 3 × 2.5 shows 7.50.
// Prices and amounts are padded to two decimals, never cut: 12.5 becomes 12.50 and 12.345 stays.
QString LineCellText(const QString& field, const QString& text, double quantity, double price)
{
    QString shown = text;
    if (field == u"金额"_s && quantity * price != 0)
        shown = QString::asprintf("%.2f", quantity * price);
    if ((field == u"单价"_s || field == u"金额"_s) && !shown.isEmpty()) {
        const qsizetype point = shown.indexOf(u'.');
        if (point < 0)
            shown += u".00"_s;
        else if (shown.size() - point - 1 == 1)
            shown += u"0"_s;
    }
    return shown;
}

CLineTint LineTint(const QString& field, const QString& text)
{
    if (field == u"结帐情况"_s)
        return text == u"现金"_s ? CLineTint::Light : CLineTint::Dark;
    if (field == u"出入库"_s)
        return text == u"出库"_s ? CLineTint::Light : CLineTint::Dark;
    return CLineTint::None;
}

bool DocumentRowKept(const QStringList& row, const CSearchTerms& terms, bool openOnly)
{
    // The two cells are compared as texts, so 5 and 5.00 count as different.
    if (openOnly && row.value(3) == row.value(4))
        return false;
    return RowMatches(row.mid(1), terms);
}

bool LineRowKept(const QStringList& row, const CSearchTerms& terms, bool creditOnly,
                 int settledColumn)
{
    if (creditOnly && row.value(settledColumn) == u"现金"_s)
        return false;
    // mid(1) leaves out the row number, so a search term can't match it.
    return RowMatches(row.mid(1), terms);
}
