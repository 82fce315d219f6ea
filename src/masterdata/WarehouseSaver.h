#pragma once

#include "PartnerSaver.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace db {
class Connection;
class Recordset;
} // namespace db

// The table grid: a grid that mirrors one table column for column behind a row-number column,
// written back row by row matched by the table's automatic key (grid column 1).
struct CTableGridLayout
{
    QStringList titles;  // "序号", then the field names
    QVector<int> widths; // 40, then 10 x min(max(defined size, title bytes), 15)
};
CTableGridLayout TableGridLayout(const db::Recordset& rs);
// The rows of the recordset as texts, from its first record.
GridRows TableGridRows(db::Recordset& rs);

// Writes every row through `statement`'s rows (one transaction): a row whose key is found
// there updates it, any other row is added and gets its new key in column 1. Cells are trimmed
// when `trim` is set. Texts longer than their column are refused before anything is written
// (message, false); a value the column cannot take is reported and the column keeps its value.
bool SaveTableGridRows(db::Connection& connection, const QString& statement, GridRows& rows,
                       bool trim);

// Deletes the warehouse with that key. The warehouses after it move up one row, and with them
// the operators' warehouse rights, in the same transaction. False when there is no such row.
bool DeleteWarehouse(db::Connection& connection, const QString& key);

// The four stock rules of the current warehouse (当前仓库.txt lines 3-6).
struct CWarehouseRules
{
    int stockInAddsStock = 1;
    int stockOutRemovesStock = 1;
    int purchaseAddsStock = 1;
    int saleRemovesStock = 1;
};


// Makes `name` the current warehouse: it must be one of the warehouses loaded at start-up that
// the operator may use (an empty name clears the current one). Writes 当前仓库.txt into the
// program folder and sets theApp's fields. Returns the refusal ("" when done).
QString SetCurrentWarehouse(const QString& name, const std::array<bool, 8>& allowed,
                            const CWarehouseRules& rules);

// The main window's title for the operator and current warehouse of theApp.
QString MainWindowTitle();

// Adds a 0-quantity 产品仓库分布 row for every product of the warehouse that has no such row in
// any warehouse (one transaction). Returns the number of rows added.
int FillWarehouseProducts(db::Connection& connection, const QString& code, const QString& name);

// The statements of the warehouse stock list.
QString WarehouseStockQuery(const QString& code, bool hideZero, bool onlyZero);
