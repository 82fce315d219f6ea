/*
 * Turns what the document query shows into paper or a workbook. Each command takes a
 * CDocumentPrintSource and returns at once if a grid it needs is missing. The two print commands
 * get title and columns from the form rules, while the export picks its columns by their width on
 * screen. No query runs here: the dialog's own grids are handed on. Line fields are addressed by
 * slot and found through the source's column map, because the line list may show them in another
 * order.
 */
#include "DocumentPrinting.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "documents/rules/DocumentForms.h"
#include "inventory/rules/SlipLines.h"
#include "ui/grid/GridCtrl.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList rowTexts(const CGridCtrl& grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid.GetColumnCount(); ++c)
        texts << grid.GetItemText(row, c);
    return texts;
}

// A slot the map does not have gives -1, so a test for a column above 0 rules out both a missing
// slot and the row number in column 0.
int lineColumnOf(const CDocumentPrintSource& source, int slot)
{
    return source.lineColumns.columnOfField.value(slot, -1);
}

// The index is the place in the job and the value is the grid column: {1, 4} becomes SetColumn(0,
// 1) and SetColumn(1, 4).
CPrintJob printJob(const QVector<int>& columns)
{
    CPrintJob job;
    for (int c = 0; c < columns.size(); ++c)
        job.SetColumn(c, columns[c]);
    return job;
}

} // namespace

void PrintDocumentForm(CDocumentPrintSource& source, QWidget* parent)
{
    if (source.selectedRow < 1)
        source.selectedRow = 1;
    if (!source.headers || !source.lines)
        return;

    CDocumentFormInput input;
    input.mode = source.mode;
    input.filter = source.filter;
    input.companyTitle = DocumentCompanyTitle(theApp.m_strDataFolder);
    input.words = ReadCompanyPrintWords(theApp.m_strDataFolder);
    input.selectedRow = source.selectedRow;
    input.header = rowTexts(*source.headers, source.selectedRow);
    // Row 1 is the first line below the captions. The texts are collected in slot order, so
    // firstLine[k] belongs to slot k whichever column shows it.
    for (int slot = 0; slot < source.lineFieldNames.size(); ++slot)
        input.firstLine << source.lines->GetItemText(1, lineColumnOf(source, slot));
    input.lineColumns = source.lineColumns;
    input.warehouseName = [](const QString& code) { return theApp.GetWarehouseName(code); };
    const CDocumentForm form = DocumentForm(input);

    // This writes into the grid on screen, not into a copy, so the changed caption remains there
    // after printing.
    if (form.shortNameCaption && lineColumnOf(source, 5) > 0)
        source.lines->SetItemText(0, lineColumnOf(source, 5), u"名称"_s);
    source.lines->SetWindowText(form.title);
    CPrintJob job = printJob(form.columns);
    job.remark = form.remark;
    job.text1 = form.footer;
    job.text2 = form.heading;
    job.text3 = form.dateText;
    PrintGrid(source.lines, job, parent);
}

void PrintDocumentList(const CDocumentPrintSource& source, QWidget* parent)
{
    if (!source.headers)
        return;
    const CDocumentListForm form =
        DocumentListForm(source.mode, DocumentCompanyTitle(theApp.m_strDataFolder));
    source.headers->SetWindowText(form.title);
    PrintGrid(source.headers, printJob(form.columns), parent);
}

void ExportDocumentLists(const CDocumentPrintSource& source, QWidget* parent)
{
    if (!source.headers || !source.lines)
        return;
    // Columns of 4 pixels or less are hidden on screen and stay out of the sheets; each sheet
    // column is titled with its field's name.
    QList<ExportColumn> headerColumns;
    // Starting at 1 leaves the row number out of the sheet.
    for (int column = 1; column < source.headerFieldNames.size(); ++column) {
        if (source.headers->GetColumnWidth(column) > 4)
            headerColumns.append({source.headerFieldNames[column], column});
    }
    // The lines go out in field order, whatever columns the list swapped on screen.
    QList<ExportColumn> lineColumns;
    for (int slot = 1; slot < source.lineFieldNames.size(); ++slot) {
        const int column = lineColumnOf(source, slot);
        if (column > 0 && source.lines->GetColumnWidth(column) > 4)
            lineColumns.append({source.lineFieldNames[slot], column});
    }
    ExportSheet headerSheet = GridExportSheet(GridCtrlSource(source.headers), headerColumns,
                                              source.headers->GetRowCount());
    ExportSheet lineSheet =
        GridExportSheet(GridCtrlSource(source.lines), lineColumns, source.lines->GetRowCount());
    headerSheet.name = u"Sheet1"_s;
    lineSheet.name = u"Sheet2"_s;
    ExportSheetsToExcel({headerSheet, lineSheet}, parent);
}
