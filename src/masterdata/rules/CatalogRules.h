#pragma once

#include "masterdata/rules/CategoryFile.h"
#include "platform/db/BoundStatement.h"
#include "platform/db/FieldInfo.h"
#include "posting/SearchTerms.h"

struct CPostingContext;

#include <QString>
#include <QStringList>

// The list rules of the product catalogue that need no window: the list statement, the category
// condition, the search terms, the stock text and the row-move target.

// The warehouse condition of the operator's products, from "Where" on: the administrator, an
// operator of a shop without warehouses and everyone while the edition flag is set see every
// product ("Where 1=1 "); any other operator sees the products of the warehouses they may use
// (indexes below warehouseCodes.size()), their codes bound, and none at all when no such
// warehouse is loaded. The orders and lines of the purchase-order editor take the same condition.
db::BoundStatement CatalogWarehouseCondition(int userRights, bool simpleEdition,
                                             const QStringList& warehouseCodes,
                                             const WarehouseRights& allowed);
// The statement of the operator's products, without category condition and order:
// "SELECT * FROM 产品 " and the warehouse condition.
db::BoundStatement CatalogBaseQuery(int userRights, bool simpleEdition,
                                    const QStringList& warehouseCodes,
                                    const WarehouseRights& allowed);

// " AND (产品类别=?)" with the path bound for the exact category, else the category with
// everything below it (the path taken literally in a LIKE prefix).
db::BoundStatement CategoryCondition(const QString& path, bool exact);

// The index of the first warehouse whose name begins the category path, or -1.
int WarehouseOfCategory(const QString& path, const QStringList& warehouseNames);

// The shop's stock as the grid shows it: 门店数 + 仓库数, "%.2f" with trailing zeros and point cut.
QString StockText(const QString& shopQty, const QString& warehouseQty);
// The number shown as text the way a stock figure is shown (10 → "10", 2.5 → "2.5").
QString TrimmedNumberText(double value);

// The status-bar progress while the e-th row of a long list is filled.
int FillProgressValue(int row);

// The row a move goes to, typed into the search box; 0 when the text names no row. A target below
// 1 counts as 1: the title row never takes part in a move.
int MoveTarget(const QString& text, QString* note = nullptr);

// The code of the warehouse with that name; the current warehouse's code for an empty name or a
// name no warehouse has.
QString WarehouseCodeOfName(const CPostingContext& context, const QString& name);

// A number field's text: empty, or a number with at least one digit ("." and "-" alone are not).
bool IsNumberFieldText(const QString& text, QString* note = nullptr);

// A number text with no fraction, for the whole-number columns (系数1, 系数2): "3", "3." and
// "3.00" are whole, "2.5" is not. Texts that are no number at all are left to the number check.
bool IsWholeNumberText(const QString& text);
// Whether a column holds whole numbers only.
bool IsWholeNumberField(const db::FieldInfo& field);

// The size a list's column width is computed from, as the shop's old database reported it: a
// text column's defined size, 8 for a date or a double, 4 for a long or a single, 2 for a short
// or a yes/no column.
int DefinedSizeOf(const db::FieldInfo& field);
// A list column's width: 10 x the larger of the size and the name's length in GBK bytes, at most
// 150 pixels.
int ListColumnWidth(int size, const QString& name);
