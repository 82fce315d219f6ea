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
    QVector<QStringList> rows;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        QStringList row = ListRowTexts(rs, map, int(rows.size()) + 1);
        if (keep && !keep(rs, row))
            continue;
        if (filled)
            filled->Remember(rs);
        rows.append(std::move(row));
    }
    grid.SetRowCount(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        grid.SetRowHeight(r + 1, 18);
        grid.SetItemTexts(r + 1, 0, rows[r]);
    }
    grid.UpdateScrollBars();
    grid.viewport()->update();
}
