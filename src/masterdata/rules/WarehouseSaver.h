#pragma once

#include "PartnerSaver.h"

#include "platform/db/BoundStatement.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace db {
class Connection;
class Recordset;
} // namespace db
class CFilledRecords;
class CReport;
struct CPostingContext;

// The table grid: a grid that mirrors one table column for column behind a row-number column,
// written back row by row matched by the table's automatic key (grid column 1).
struct CTableGridLayout
{
    QStringList titles;  // "序号", then the field names
    QVector<int> widths; // 40, then 10 x min(max(defined size, title bytes), 15)
};
CTableGridLayout TableGridLayout(const db::Recordset& rs);
// The rows of the recordset as texts, from its first record; *filled remembers them.
GridRows TableGridRows(db::Recordset& rs, CFilledRecords* filled = nullptr);

// Writes the rows back through `statement`'s rows (one transaction): the cells changed since the
// fill of a row whose key is found there, and every row without a key as a new record that gets
// its key in column 1. Cells are trimmed when `trim` is set. Texts longer than their column are
// refused before anything is written. false = nothing written, *report says why.
bool SaveTableGridRows(const CPostingContext& context, const db::BoundStatement& statement,
                       GridRows& rows, CFilledRecords& filled, CReport& report, bool trim);

// Deletes the warehouse with that key. The warehouses after it move up one row, and with them
// the operators' warehouse rights, in the same transaction. False when there is no such row.
bool DeleteWarehouse(db::Connection& connection, const QString& key);

// Adds a 0-quantity 产品仓库分布 row for every product of the warehouse that has no such row in
// any warehouse (one transaction). Returns the number of rows added.
int FillWarehouseProducts(db::Connection& connection, const QString& code, const QString& name);

// The statements of the warehouse stock list.
db::BoundStatement WarehouseStockQuery(const QString& code, bool hideZero, bool onlyZero);
