#pragma once

#include "DocumentModes.h"
#include "posting/ListColumns.h"
#include "posting/Report.h"

#include <QMap>
#include <QVector>

// How the two lists of a mode show their fields. Column 0 numbers the rows; in the document
// list column c shows field c, in the line list the columns follow the mode's swaps.

// Document-list columns shown 0 wide (the key always; 利润, 服务费, 仓库代号 of sales; 仓库代号
// and 出入库 of slips).
QVector<int> HiddenHeaderColumns(CDocumentMode mode);

struct CLineLayout
{
    CColumnMap map;        // grid column <-> field slot
    QMap<int, int> widths; // slot -> width where the mode sets one (0 hides); else the rule
};
// The line list of a mode over a line table of fieldCount fields.
CLineLayout LineLayout(CDocumentMode mode, bool simpleEdition, int fieldCount);

// A cell the operator edited in place: the record's key (column 1 of its row), the field the
// edited column shows and the text typed.
struct CEditedCell
{
    qint64 key = 0;
    int field = 0; // 1-based field position; 1 (the key) and 0 (row number) are never written
    QString text;
};

// 保存 of the purchase-order query: only the edited cells, each into its own field (the caller
// maps a swapped line column back to its field through CLineLayout), checked by the field-text
// rules, in one transaction. A refused text or a record deleted meanwhile stores nothing.
CReport SaveEditedCells(const CPostingContext& context, CDocumentMode mode,
                        const QVector<CEditedCell>& headerCells,
                        const QVector<CEditedCell>& lineCells);
