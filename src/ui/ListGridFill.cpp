#include "ListGridFill.h"

#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "ui/grid/GridCtrl.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

#include <charconv>

CGridRedrawOff::CGridRedrawOff(CGridCtrl& grid) : m_grid(grid), m_was(grid.m_bRedrawEnabled)
{
    grid.m_bRedrawEnabled = false;
}

CGridRedrawOff::~CGridRedrawOff()
{
    m_grid.m_bRedrawEnabled = m_was;
}

CColumnMap PlainColumnMap(int fieldCount)
{
    QVector<int> fieldOfColumn;
    for (int f = 0; f <= fieldCount; ++f)
        fieldOfColumn.append(f);
    return ColumnMapFrom(fieldOfColumn);
}

void ListRowText(const db::Recordset& rs, const CColumnMap& map, int rowNumber, QString& text,
                 quint32* ends)
{
    text.resize(0);
    char number[16];
    text.append(QLatin1StringView(number, std::to_chars(number, number + 16, rowNumber).ptr));
    ends[0] = quint32(text.size());
    // The recordset's fields of columns 1 on (the map counts the row number as field 0).
    QVarLengthArray<int, 64> fields(qMax(0, map.Columns() - 1));
    for (int c = 1; c < map.Columns(); ++c)
        fields[c - 1] = map.fieldOfColumn[c] - 1;
    rs.appendTexts(fields.constData(), int(fields.size()), text, ends + 1);
}

void FillListGrid(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map, CFilledRecords* filled,
                  const ListRowFilter& keep)
{
    if (filled)
        filled->Clear();
    // Each row goes into the grid as it is read (the grid grows by doubling), drawn once at the
    // end; nothing holds the texts of every row besides the grid.
    {
        const CGridRedrawOff redrawOff(grid);
        int kept = 0;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            const QStringList row = ListRowTexts(rs, map, kept + 1);
            if (keep && !keep(rs, row))
                continue;
            if (filled)
                filled->Keep(rs);
            ++kept;
            if (kept >= grid.GetRowCount())
                grid.SetRowCount(kept + 1);
            grid.SetRowHeight(kept, 18);
            grid.SetItemTexts(kept, 0, row);
        }
        grid.SetRowCount(kept + 1);
    }
    grid.UpdateScrollBars();
    grid.viewport()->update();
}
