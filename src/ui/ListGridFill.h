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

// While it stands, the grid draws nothing and leaves its scroll bars as they are (a fill sets
// its rows, then shows them once); the grid's setting comes back after.
class CGridRedrawOff
{
public:
    explicit CGridRedrawOff(CGridCtrl& grid);
    ~CGridRedrawOff();
    CGridRedrawOff(const CGridRedrawOff&) = delete;
    CGridRedrawOff& operator=(const CGridRedrawOff&) = delete;

private:
    CGridCtrl& m_grid;
    bool m_was;
};

// The plain map: column c shows field c.
CColumnMap PlainColumnMap(int fieldCount);

// The current record's row as ListRowTexts gives its texts, composed end to end into text (emptied
// first) for CGridCtrl::SetRowText: ends[c] the end of column c's text (map.Columns() of them).
void ListRowText(const db::Recordset& rs, const CColumnMap& map, int rowNumber, QString& text,
                 quint32* ends);

// Fills a list grid's data rows from the records of rs, from the first on: each row 18 high, its
// texts by map, column 0 the row number counted over the rows kept. keep, when given, leaves
// records out. filled, when given, is cleared and remembers the records shown, for the
// write-back. Rows the grid had beyond the new count are dropped, the others are written over.
void FillListGrid(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map, CFilledRecords* filled,
                  const ListRowFilter& keep = {});
