/*
 * Builds the controls of the workshop dialogs and moves texts between their grids, the records and
 * the save rules. A grid goes through Place, then Setup, which writes the titles from the
 * recordset's fields, then Fill. ColumnOf and Cell search those titles, so they find nothing
 * before Setup has run. Data starts at row 1, and whatever writes rows also sets the time columns'
 * format again.
 */
#include "WorkshopGrid.h"

#include "masterdata/WarehouseDlg.h"
#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DragTreeCtrl.h"
#include "ui/ListGridFill.h"
#include "ui/ShowReport.h"
#include "ui/grid/GridCtrl.h"

#include <QGroupBox>
#include <QPushButton>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace workshopgrid {

namespace {
constexpr quint32 kOneLine = CGridCtrl::DT_CENTER | CGridCtrl::DT_VCENTER |
                             CGridCtrl::DT_SINGLELINE | CGridCtrl::DT_NOPREFIX;

// A time with its seconds would break at its blank in an 18-pixel row: the time columns keep
// one line.
void timesOnOneLine(CGridCtrl& grid, int fromRow)
{
    // Column 0 is left out because it holds the row number.
    for (int c = 1; c < grid.GetColumnCount(); ++c) {
        if (!grid.GetItemText(0, c).endsWith(u"时间"_s))
            continue;
        // Starting at 1 or later leaves the title row's own format alone.
        for (int r = qMax(1, fromRow); r < grid.GetRowCount(); ++r)
            grid.SetItemFormat(r, c, kOneLine);
    }
}
} // namespace

QPushButton* MakeButton(QWidget* dialog, const QString& text, const char* name, int id,
                        const QRect& rect)
{
    // The dialog is the Qt parent and deletes the button, so callers must not.
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(name));
    if (id != 0)
        button->setProperty("ctrlId", id);
    button->setGeometry(rect);
    // In a QDialog, Enter presses an auto-default button; switching this off keeps Enter in a grid
    // from setting off a command.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* MakeGroup(QWidget* dialog, const QString& title, const QRect& rect, int id)
{
    auto* box = new QGroupBox(title, dialog);
    box->setGeometry(rect);
    if (id != 0)
        box->setProperty("ctrlId", id);
    return box;
}

void Place(QWidget* dialog, CGridCtrl& grid, int id, const QRect& rect, const QString& name)
{
    // DDX_Grid is given the id but no rectangle, so position and name travel on this widget, which
    // must be complete before the call.
    auto* placeholder = new QWidget(dialog);
    placeholder->setGeometry(rect);
    placeholder->setObjectName(name);
    placeholder->setProperty("ctrlId", id);
    DDX_Grid(dialog, id, grid);
}

CCategoryTreePanel* PlaceFollowedTree(QWidget* dialog, CDragTreeCtrl*& tree, int id,
                                      const QRect& rect, const QString& name)
{
    tree = new CDragTreeCtrl(dialog);
    tree->setGeometry(rect);
    tree->setObjectName(name);
    tree->setProperty("ctrlId", id);
    auto* panel = new CCategoryTreePanel(tree, dialog);
    panel->SetStoresChanges(false);
    // After the panel, which gives every tree its menu.
    tree->setContextMenuPolicy(Qt::NoContextMenu);
    tree->setDragEnabled(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return panel;
}

void Setup(CGridCtrl& grid, const db::Recordset& rs, const CColumnMap& map,
           const QVector<int>& widths, const QColor& back, bool editable)
{
    grid.m_bEditable = editable;
    grid.m_crBack = back;
    grid.StartList(map.Columns());
    for (int c = 0; c < map.Columns(); ++c) {
        // The map holds 1-based field positions, with 0 for the row number. A column mapped to 3
        // takes its title from fieldInfo(2) and its width from widths[3].
        const int field = map.fieldOfColumn[c];
        grid.SetItemText(0, c, field == 0 ? u"序号"_s : rs.fieldInfo(field - 1).name);
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        // Widths go by field, not by column; value() gives 0 for a field beyond the end of the
        // list.
        grid.SetColumnWidth(c, widths.value(field));
    }
}

void Fill(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map, CFilledRecords* filled)
{
    FillListGrid(grid, rs, map, filled);
    timesOnOneLine(grid, 1);
}

GridRows Rows(const CGridCtrl& grid)
{
    return TableGridTexts(grid);
}

void PutRows(CGridCtrl& grid, const GridRows& rows)
{
    PutTableGridTexts(grid, rows);
    timesOnOneLine(grid, 1);
}

int AppendRow(CGridCtrl& grid, QStringList cells)
{
    // The old count is the new row's index: a grid of 5 rows, titles included, gets row 5.
    const int row = grid.GetRowCount();
    grid.SetRowCount(row + 1);
    grid.SetRowHeight(row, 18);
    // An empty list gets one cell first, so that the row number below has a place to go.
    if (cells.isEmpty())
        cells.append(QString());
    cells[0] = QString::number(row);
    // Cells beyond the last column are dropped.
    grid.SetItemTexts(row, 0, cells.mid(0, grid.GetColumnCount()));
    timesOnOneLine(grid, row);
    grid.UpdateScrollBars();
    grid.viewport()->update();
    return row;
}

int ColumnOf(const CGridCtrl& grid, const QString& title)
{
    // The search skips column 0, so "序号" is found only when a later column carries it too; with
    // equal titles the leftmost wins.
    for (int c = 1; c < grid.GetColumnCount(); ++c) {
        if (grid.GetItemText(0, c) == title)
            return c;
    }
    return -1;
}

QString Cell(const CGridCtrl& grid, int row, const QString& title)
{
    const int c = ColumnOf(grid, title);
    if (c < 0 || row < 1 || row >= grid.GetRowCount())
        return {};
    return grid.GetItemText(row, c);
}

void Renumber(CGridCtrl& grid, int fromRow)
{
    for (int r = qMax(1, fromRow); r < grid.GetRowCount(); ++r)
        grid.SetItemText(r, 0, QString::number(r));
    grid.viewport()->update();
}

bool SaveRows(QWidget* dialog, CGridCtrl& grid,
              const std::function<bool(GridRows& rows, CReport& report)>& save)
{
    // save works on a copy, so the grid keeps what the user typed when the save is refused or
    // fails.
    GridRows rows = Rows(grid);
    CReport report;
    bool saved = false;
    // saved keeps its false when save ends in an error, and ran covers the guard's own result; the
    // grid is rewritten only when both hold.
    const bool ran = RunGuarded(dialog, [&] { saved = save(rows, report); });
    if (ran && saved)
        PutRows(grid, rows);
    ShowReport(dialog, report);
    return ran && saved;
}

} // namespace workshopgrid
