#include "RegisteredDialogs.h"
#include "ui/grid/GridCtrl.h"

#include <QFontMetrics>

using namespace Qt::StringLiterals;

namespace {

QString gridName(const CGridCtrl& grid)
{
    QString name = grid.objectName();
    if (name.isEmpty())
        name = u"grid"_s;
    return name + u'#' + QString::number(grid.GetDlgCtrlID());
}

// Whether the title, as the grid sets it in its cell, shows every character: each line within
// the cell's width inside its edges, the lines within its height, and together the whole title.
bool shownWhole(const CGridCtrl& grid, int row, int col, const CTitleLayout& layout)
{
    const QFontMetrics fm(*grid.GetItemFont(row, col));
    const int width = grid.GetColumnWidth(col) - 2 - 2 * layout.margin;
    for (const QString& line : layout.lines) {
        if (fm.horizontalAdvance(line) > width)
            return false;
    }
    const int height =
        layout.lines.size() == 1 ? fm.ascent() : int(layout.lines.size()) * layout.lineStep;
    return !layout.cut && layout.lines.join(QString()) == grid.GetItemText(row, col) &&
           height <= grid.GetRowHeight(row) - 2;
}

class GridTitleTest : public RegisteredDialogTest
{
};

// Every title of every grid that the registered dialogs show when they open, at the column
// widths the dialogs give: the whole title can be read in its cell (on one line or wrapped).
TEST_F(GridTitleTest, EveryTitleShowsWhole)
{
    QStringList failures;
    int titles = 0;
    visitEveryDialog([&](const DialogCase& c, ui::Dialog& dlg) {
        for (const CGridCtrl* grid : dlg.findChildren<CGridCtrl*>()) {
            for (int row = 0; row < grid->GetFixedRowCount(); ++row) {
                for (int col = 0; col < grid->GetColumnCount(); ++col) {
                    const QString title = grid->GetItemText(row, col);
                    if (title.isEmpty() || grid->GetColumnWidth(col) <= 0)
                        continue;
                    ++titles;
                    const CTitleLayout layout = grid->TitleLayout(row, col);
                    if (shownWhole(*grid, row, col, layout))
                        continue;
                    const QFontMetrics fm(*grid->GetItemFont(row, col));
                    failures << u"%1 %2: \"%3\" is %4 px wide in a column of %5 px, row %6 px "
                                "(shown: %7)"_s.arg(c.name, gridName(*grid), title)
                                    .arg(fm.horizontalAdvance(title))
                                    .arg(grid->GetColumnWidth(col))
                                    .arg(grid->GetRowHeight(row))
                                    .arg(layout.lines.join(u'/'));
                }
            }
        }
    });
    EXPECT_GT(titles, 100);
    failures.removeDuplicates();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " titles cut:\n"
                                    << failures.join(u'\n').toStdString();
}

} // namespace
