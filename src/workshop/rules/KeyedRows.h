#pragma once

#include "posting/GridRows.h"

#include <QString>
#include <QVector>
#include <functional>

namespace db {
class Connection;
}
class CFilledRecords;
class CReport;
struct CPostingContext;

// The statement that holds exactly the stored records among a list's rows (their keys in column
// 1) and takes new ones.
QString KeyedRowsStatement(const QString& table, const GridRows& rows);
// The texts the program copies or composes into the rows (names, remarks) cut to their columns
// on a character boundary, so that a long name never stops a save.
void CutComposedTexts(db::Connection& connection, const QString& table, GridRows& rows,
                      const QVector<int>& columns);

// Writes a list's rows back to its table in one transaction: the composed texts cut, the changed
// cells of stored rows written, rows without a key added; `alsoInside` runs in the same
// transaction after them. Once committed, the rows carry their new keys in column 1 (so a second
// save adds nothing). false = nothing was written; report says why.
bool WriteKeyedRows(const CPostingContext& context, const QString& table,
                    const QVector<int>& composedColumns, GridRows& rows, CFilledRecords& filled,
                    CReport& report, const std::function<void()>& alsoInside = {});
