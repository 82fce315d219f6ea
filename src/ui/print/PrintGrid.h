#pragma once

#include "PrintPage.h"

#include <QImage>
#include <QString>

class QPainter;
class QWidget;

// The print directive of each grid column: 0 not printed, 1 printed at a width taken from its
// screen width and widened to its texts, 2 or more printed at that width. Callers clear all
// entries and set theirs before each print; columns past the table are never printed.
constexpr int kPrintColumnSlots = 38;
extern int g_nPrintColumns[kPrintColumnSlots];
// Font heights of the last print job (title and table), in drawing units.
extern int g_nPrintTitleFontHeight;
extern int g_nPrintBodyFontHeight;
// The print logo, drawn left of the title when it holds a picture.
extern QImage g_printLogo;

// The folder that holds PrintInfo.txt (the program folder, ending in "/").
void SetPrintInfoFolder(const QString& folder);
QString PrintInfoFolder();

// Prints a grid's rows 1 .. last as a ruled table under the title, page by page, after asking
// for the print settings; the printer is chosen once per run. text2 is the line under the
// title, text3 replaces the date, text1 closes each page. remark (when not empty) is printed
// under the table of every page.
void PrintGridRows(const PrintGridSource& grid, const QString& title, const QString& text1,
                   const QString& text2, const QString& text3, const QString& remark,
                   QWidget* parent = nullptr);
