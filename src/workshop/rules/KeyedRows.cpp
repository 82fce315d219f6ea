/*
 * Writes shown rows back to the very records whose keys they carry, whatever query filled the
 * grid. The keys select the records, composed texts are cut to their columns, and the write runs
 * in one transaction with an optional step of the caller. All of it works on a copy, which reaches
 * the caller's rows only in the closing step.
 */
#include "KeyedRows.h"

#include "WorkshopQueries.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/TextRules.h"

using namespace Qt::StringLiterals;

QString KeyedRowsStatement(const QString& table, const GridRows& rows)
{
    QStringList keys;
    for (const QStringList& row : rows) {
        // Column 1 holds the key. Rows without a number there, such as new ones, are passed over:
        // keys 12, blank and 15 give "序号 IN (12,15)".
        if (const std::optional<qint64> key = KeyNumber(row.value(1)))
            keys.append(QString::number(*key));
    }
    const QString head = u"SELECT * FROM %1 WHERE "_s.arg(table);
    // An empty IN list is not valid SQL; 1=0 selects no record but still delivers the fields.
    if (keys.isEmpty())
        return head + u"1=0"_s;
    return head + u"序号 IN ("_s + keys.join(u',') + u')';
}

void CutComposedTexts(db::Connection& connection, const QString& table, GridRows& rows,
                      const QVector<int>& columns)
{
    // Opened for its field definitions only, hence no records.
    db::Recordset shape(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    for (QStringList& row : rows) {
        for (int c : columns) {
            // Grid column c shows field c - 1, as column 0 is the row number.
            if (c < row.size() && c - 1 < shape.fieldCount())
                row[c] = textrules::CutToColumn(shape.fieldInfo(c - 1), row[c]);
        }
    }
}

bool WriteKeyedRows(const CPostingContext& context, const QString& table,
                    const QVector<int>& composedColumns, GridRows& rows, CFilledRecords& filled,
                    CReport& report, const std::function<void()>& alsoInside)
{
    GridRows stored = rows;
    CGridWriteBack writer(context.Db(), KeyedRowsStatement(table, rows));
    return WriteBackInTransaction(
        context.Db(), CBooks::Untouched, report,
        [&] {
            stored = rows; // a write run again starts from the rows as they were shown
            CutComposedTexts(context.Db(), table, stored, composedColumns);
            writer.Write(stored, filled);
            // Runs after the rows are written and in the same transaction, so both are kept or
            // undone together.
            if (alsoInside)
                alsoInside();
        },
        [&] {
            writer.Apply(stored, filled);
            rows = stored;
        });
}
