#pragma once

#include "PrintPage.h"
#include "ui/Picture.h"

#include <QImage>
#include <QList>
#include <QString>

class CGridCtrl;
class QWidget;

// A grid control read as the print and export code read it.
class GridCtrlSource : public PrintGridSource
{
public:
    explicit GridCtrlSource(const CGridCtrl* grid) : m_grid(grid) {}
    int rowCount() const override;
    int columnCount() const override;
    QString text(int row, int col) const override;
    int columnWidth(int col) const override;

private:
    const CGridCtrl* m_grid;
};

// What one print of a grid is handed: which columns print and how wide, and the texts around
// the table. Nothing of it outlives the print.
struct CPrintJob
{
    // The print directive of each grid column (index = grid column, a column not set is 0):
    // 0 not printed, 1 printed at a width taken from its screen width and widened to its texts,
    // 2 or more printed at that width. Columns past kPrintColumnSlots never print.
    QList<int> columns;
    QString text1;  // closes each page
    QString text2;  // the line under the title
    QString text3;  // in place of the date
    QString remark; // printed under the table of every page
    // Names the list's own settings file (打印<list>设置.txt); empty: the print's title.
    QString list;

    void SetColumn(int column, int directive);
    int Column(int column) const { return columns.value(column); }
};

// The print logo (logoPrint.bmp of the data folder, loaded at start-up), drawn left of the
// title when it holds a picture.
extern CPicture g_printLogo;

// The font heights a print starts from, and the company forms are drawn with.
constexpr int kPrintTitleFontHeight = 50;
constexpr int kPrintBodyFontHeight = 30;

// Prints the grid's rows 1 .. last under its window text as the title (see PrintGridRows).
void PrintGrid(CGridCtrl* grid, const CPrintJob& job, QWidget* parent = nullptr);

// Prints a grid's rows 1 .. last as a ruled table under the title, page by page, each row once
// and in order, after asking for the print settings (margins, rows a page, fonts), which the
// list keeps in its own settings file of the program folder; the printer is chosen once per run.
// A page holds at most the rows its paper holds at the fonts chosen; the table is as wide as its
// texts and every page's total need, and a page wider than the paper is drawn smaller (all pages
// alike, at the widest page's scale). A print of more than a second shows its progress with 取消,
// which leaves no file behind and tells the operator. True when the job went to the printer (or
// failed to start there, which is reported); false when there was nothing to print or the
// operator cancelled.
bool PrintGridRows(const PrintGridSource& grid, const QString& title, const CPrintJob& job,
                   QWidget* parent = nullptr);

// The settings file of a list in the program folder.
QString PrintSettingsPath(const QString& list);

// The job the last PrintGrid or PrintGridRows call was handed (the tests of the lists read it).
const CPrintJob& LastPrintJob();
