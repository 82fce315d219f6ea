#pragma once

#include "PrintPage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CGridCtrl;
class QWidget;

// One worksheet of an export: the titles go to row 1 from cell A1, the rows from row 2.
struct ExportSheet
{
    QString name = QStringLiteral("Sheet1");
    QStringList titles;
    QList<QStringList> rows;
    QList<int> widths; // screen widths of the columns in pixels, when known
    // Instead of rows: sourceRows rows, each cell's text asked for as the sheet is written (a
    // long list goes out without a copy of its texts).
    int sourceRows = 0;
    std::function<QString(int row, int column)> source;
};

// A column of a grid export: its title and the grid column it reads.
struct ExportColumn
{
    QString title;
    int gridColumn = 0;
};

// Writes the sheets to a new .xlsx workbook. A text that reads as a number goes as a number
// cell, as the spreadsheet program takes typed entries; a text beginning with "00" (a code
// such as 00123) or a whole number of more digits than a number cell keeps stays text. A figure
// with a fraction always goes as the number it reads as. False with *error set when the file
// cannot be written. progress, when given, is told the rows written and the rows in all as they
// go; when it answers false the writing stops, the file is removed and *cancelled is set.
bool WriteExportWorkbook(const QString& path, const QList<ExportSheet>& sheets, QString* error,
                         const std::function<bool(qint64 done, qint64 total)>& progress = {},
                         bool* cancelled = nullptr);

// Writes the sheets into a new workbook file, readable by the user alone, and opens it in the
// desktop's spreadsheet program, where the operator saves, prints or discards it. Failures are
// shown to the operator; one that leaves the file unopened says where it is. A long export shows
// the program's progress bar with 取消 after a second; 取消 removes the file and says so.
// Returns the file written, or "" on failure or 取消.
QString ExportSheetsToExcel(const QList<ExportSheet>& sheets, QWidget* parent = nullptr);

// The export of a list dialog's grid: row 0 holds the column titles, column 0 the row numbers
// (never exported). The data columns 1 .. columnCount that are 5 pixels wide or more go out in
// grid order, packed from column A, under titles[k - 1] for grid column k; grid rows
// 1 .. rowCount - 1 follow from row 2 as the grid shows them.
QString ExportGridToExcel(const PrintGridSource& grid, const QStringList& titles, int rowCount,
                          int columnCount, QWidget* parent = nullptr);
QString ExportGridToExcel(CGridCtrl* grid, const QStringList& titles, int rowCount, int columnCount,
                          QWidget* parent = nullptr);
// The sheet of those columns of grid rows 1 .. rowCount - 1, titled as given.
ExportSheet GridExportSheet(const PrintGridSource& grid, const QList<ExportColumn>& columns,
                            int rowCount);
// The same with the columns chosen by the caller, whatever their width.
QString ExportGridColumnsToExcel(const PrintGridSource& grid, const QList<ExportColumn>& columns,
                                 int rowCount, QWidget* parent = nullptr);

// Test seam: the workbook is written but never opened; the path of the last export is kept.
// What opens it otherwise is the desktop's seam (ui::DesktopFiles).
class ExportSeam
{
public:
    static void setSuppressOpen(bool on);
    static QString lastPath();
    // The folder new exports are written to (default: the user's private folder "export" of
    // ui::DesktopFiles).
    static void setFolder(const QString& folder);
};
