#pragma once

#include "PrintPage.h"
#include "ui/Picture.h"

#include <QImage>
#include <QString>

class CGridCtrl;
class QPainter;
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

// The print directive of each grid column: 0 not printed, 1 printed at a width taken from its
// screen width and widened to its texts, 2 or more printed at that width. Callers clear all
// entries and set theirs before each print; columns past the table are never printed.
constexpr int kPrintColumnSlots = 38;
extern int g_nPrintColumns[kPrintColumnSlots];
// Font heights of the last print job (title and table), in drawing units.
extern int g_nPrintTitleFontHeight;
extern int g_nPrintBodyFontHeight;
// The print logo (logoPrint.bmp of the data folder, loaded at start-up), drawn left of the
// title when it holds a picture.
extern CPicture g_printLogo;

// Prints the grid's rows 1 .. last under its window text as the title (see PrintGridRows);
// g_strPrintRemark is printed under the table of every page and emptied after the job.
void PrintGrid(CGridCtrl* grid, const QString& text1, const QString& text2, const QString& text3,
               QWidget* parent = nullptr);
// Draws one page of grid rows firstRow .. endRow - 1 with the current print globals.
void PrintGridPage(QPainter* dc, CGridCtrl* grid, int firstRow, int endRow, const QString& title,
                   int left, int top, const QString& text1, const QString& text2, bool fill,
                   const QString& text3);

// Prints a grid's rows 1 .. last as a ruled table under the title, page by page, after asking
// for the print settings (remembered in PrintInfo.txt of the program folder); the printer is
// chosen once per run. text2 is the line under the
// title, text3 replaces the date, text1 closes each page. remark (when not empty) is printed
// under the table of every page. True when the job went to the printer (or failed to start
// there, which is reported); false when there was nothing to print or the operator cancelled.
bool PrintGridRows(const PrintGridSource& grid, const QString& title, const QString& text1,
                   const QString& text2, const QString& text3, const QString& remark,
                   QWidget* parent = nullptr);
