#pragma once

#include "posting/ListColumns.h"

#include <QStringList>

#include <functional>

class CFilledRecords;
class CGridCtrl;

namespace db {
class Recordset;
}

// Whether a record goes into a list: the recordset standing on it and the row's texts.
using ListRowFilter = std::function<bool(const db::Recordset& rs, const QStringList& row)>;

// The plain map: column c shows field c.
CColumnMap PlainColumnMap(int fieldCount);

// Fills a list grid's data rows from the records of rs, from the first on: each row 18 high, its
// texts by map, column 0 the row number counted over the rows kept. keep, when given, leaves
// records out. filled, when given, is cleared and remembers the records shown, for the
// write-back. Rows the grid had beyond the new count are dropped, the others are written over.
void FillListGrid(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map, CFilledRecords* filled,
                  const ListRowFilter& keep = {});
