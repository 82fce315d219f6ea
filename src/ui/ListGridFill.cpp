#include "ListGridFill.h"

#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "ui/grid/GridCtrl.h"

#include <QStringList>
#include <QVector>

CColumnMap PlainColumnMap(int fieldCount)
{
    QVector<int> fieldOfColumn;
    for (int f = 0; f <= fieldCount; ++f)
        fieldOfColumn.append(f);
    return ColumnMapFrom(fieldOfColumn);
}

void FillListGrid(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map, CFilledRecords* filled,
                  const ListRowFilter& keep)
{
    if (filled)
        filled->Clear();
    // Each row goes into the grid as it is read (the grid grows by doubling), drawn once at the
    // end; nothing holds the texts of every row besides the grid.
    struct RedrawOff
    {
        CGridCtrl& grid;
        bool was;
        ~RedrawOff() { grid.m_bRedrawEnabled = was; }
    };
    {
        RedrawOff redrawOff{grid, grid.m_bRedrawEnabled};
        grid.m_bRedrawEnabled = false;
        int kept = 0;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            const QStringList row = ListRowTexts(rs, map, kept + 1);
            if (keep && !keep(rs, row))
                continue;
            if (filled)
                filled->Remember(rs);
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
