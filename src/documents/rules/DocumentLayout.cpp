/*
 * Decides which columns of the two lists are hidden or given a width, and writes cells edited in
 * place back to their tables. LineLayout returns a map between grid columns and slots plus widths
 * keyed by slot, so a width follows its field when a swap moves it. SaveEditedCells takes field
 * positions, not grid columns, and runs the header cells and then the line cells through
 * WriteCells in one transaction; a refusal in either part leaves by exception.
 */
#include "DocumentLayout.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"

#include <utility>

using namespace Qt::StringLiterals;

QVector<int> HiddenHeaderColumns(CDocumentMode mode)
{
    switch (mode) {
    case CDocumentMode::Sales:
        return {1, 8, 9, 11};
    case CDocumentMode::StockSlip:
        return {1, 6, 7};
    default:
        return {1};
    }
}

CLineLayout LineLayout(CDocumentMode mode, bool simpleEdition, int fieldCount)
{
    QVector<int> hidden{1, 3, 4, 14};
    QMap<int, int> widths;
    QVector<std::pair<int, int>> swaps;
    switch (mode) {
    case CDocumentMode::StockSlip:
        hidden += {5, 11, 12, 15, 16};
        widths[6] = 150;
        swaps = {{11, 17}};
        break;
    case CDocumentMode::Receipt:
        hidden += {2, 6, 10, 13, 15, 16, 18};
        swaps = {{10, 19}};
        break;
    case CDocumentMode::Outsourced:
        hidden += {2};
        break;
    case CDocumentMode::Sales:
        hidden += {2, 6, 10, 11, 12, 13, 14, 15, 16, 17, 19};
        swaps = {{10, 20}, {6, 21}};
        break;
    case CDocumentMode::PurchaseOrder:
        hidden += {12, 13};
        widths[6] = 50;
        swaps = {{10, 15}, {11, 16}};
        break;
    }
    // The zeros go in after the mode's widths and so win over them. The simple edition's widths
    // must come later still, because they reopen slots 15 and 16, which sales hides.
    for (int slot : std::as_const(hidden))
        widths[slot] = 0;
    if (mode == CDocumentMode::Sales && simpleEdition) {
        widths[15] = 50;
        widths[16] = 100;
        widths[21] = 80;
        widths[22] = 0;
        widths[23] = 0;
    }
    // Entry 0 is the row-number column, hence fieldCount + 1 entries.
    QVector<int> fieldOfColumn;
    for (int c = 0; c <= fieldCount; ++c)
        fieldOfColumn.append(c);
    // Both ends of a swap must exist. A sales table of 20 fields swaps 10 with 20 but leaves 6 in
    // place, as there is no 21.
    for (const auto& [a, b] : std::as_const(swaps))
        if (a <= fieldCount && b <= fieldCount)
            std::swap(fieldOfColumn[a], fieldOfColumn[b]);
    // Widths for slots the table lacks are dropped; erase returns the next entry, which keeps the
    // iterator valid.
    for (auto it = widths.begin(); it != widths.end();)
        it = it.key() > fieldCount ? widths.erase(it) : std::next(it);
    return {ColumnMapFrom(fieldOfColumn), widths};
}

namespace {

void WriteCells(db::Connection& connection, const QString& table, const QString& keyColumn,
                const QVector<CEditedCell>& cells)
{
    for (const CEditedCell& cell : cells) {
        if (cell.field < 2)
            continue;
        db::Recordset rs(connection, u"SELECT * FROM %1 WHERE %2=?"_s.arg(table, keyColumn),
                         {cell.key});
        // Throwing, rather than skipping the cell, also takes back the cells already written in
        // this transaction.
        if (rs.isEOF())
            throw CRefusal(u"记录已被其他工作站删除，本次存盘没有写入任何数据。"_s);
        if (cell.field > rs.fieldCount())
            continue;
        fieldtext::CFieldRefusal refusal;
        // Field positions count from 1 and fieldInfo from 0, so field 2 reads index 1. A false
        // result stops the save when it brings messages.
        if (!fieldtext::PutFieldText(rs, rs.fieldInfo(cell.field - 1).name, cell.text, &refusal) &&
            !refusal.IsEmpty()) {
            CReport report;
            for (const QString& message : std::as_const(refusal.messages))
                report.Refuse(message, CReport::Style::Application);
            throw CRefusal(report);
        }
        rs.update();
    }
}

} // namespace

CReport SaveEditedCells(const CPostingContext& context, CDocumentMode mode,
                        const QVector<CEditedCell>& headerCells,
                        const QVector<CEditedCell>& lineCells)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    return Guarded([&](CReport&) {
        db::Connection& connection = context.Db();
        // Documents are rows the year-end deletes.
        SaveTransaction(connection, CBooks::Moved, [&] {
            WriteCells(connection, info.headerTable, info.keyColumn, headerCells);
            WriteCells(connection, info.lineTable, u"序号"_s, lineCells);
        });
    });
}
