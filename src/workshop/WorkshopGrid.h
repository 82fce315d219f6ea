#pragma once

#include "posting/GridRows.h"
#include "ui/ListGridFill.h"
#include "workshop/rules/WorkshopLists.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class CCategoryTreePanel;
class CDragTreeCtrl;
class CFilledRecords;
class CGridCtrl;
class CReport;
class QGroupBox;
class QPushButton;
class QWidget;
namespace db {
class Recordset;
}

// The list grids of the workshop screens: placed on a dialog built in code, set up from a
// recordset's fields and filled from its records.
namespace workshopgrid {

// A button or a group box of a dialog built in code, with its control number (0: none).
QPushButton* MakeButton(QWidget* dialog, const QString& text, const char* name, int id,
                        const QRect& rect);
QGroupBox* MakeGroup(QWidget* dialog, const QString& title, const QRect& rect, int id);

// Puts the grid on the dialog at rect with the control number id and the object name.
void Place(QWidget* dialog, CGridCtrl& grid, int id, const QRect& rect, const QString& name);
// Puts a category tree on the dialog at rect that the lists only follow: no menu, no renames, no
// drags, nothing stored. Returns its panel; tree is the tree made.
CCategoryTreePanel* PlaceFollowedTree(QWidget* dialog, CDragTreeCtrl*& tree, int id,
                                      const QRect& rect, const QString& name);

// Row 0 the titles (field names, centred), column 0 "序号"; the widths by field position.
void Setup(CGridCtrl& grid, const db::Recordset& rs, const CColumnMap& map,
           const QVector<int>& widths, const QColor& back, bool editable);
// One row per record from the first on, 18 high; filled (when given) remembers the records.
void Fill(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map,
          CFilledRecords* filled = nullptr);

// The data rows as the rules take them (rows[k] = grid row k + 1, every column).
GridRows Rows(const CGridCtrl& grid);
// Writes rows back into the grid's data rows (the row count follows).
void PutRows(CGridCtrl& grid, const GridRows& rows);
// Appends a row (its column 0 the row number) and returns its number.
int AppendRow(CGridCtrl& grid, QStringList cells);
// The column titled title, -1 when none.
int ColumnOf(const CGridCtrl& grid, const QString& title);
// The cell of a row under a title ("" for a missing row or title).
QString Cell(const CGridCtrl& grid, int row, const QString& title);
// Renumbers column 0 from row on.
void Renumber(CGridCtrl& grid, int fromRow = 1);

// Saves the grid's data rows through save (a guarded step: a data-layer error or a refusal is
// shown after its rollback), puts the rows save gave back into the grid when it saved, then
// shows its report. True when it saved.
bool SaveRows(QWidget* dialog, CGridCtrl& grid,
              const std::function<bool(GridRows& rows, CReport& report)>& save);

} // namespace workshopgrid
