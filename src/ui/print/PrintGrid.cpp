#include "PrintGrid.h"

#include "PrintSettingsDlg.h"
#include "core/MervantaApp.h"
#include "ui/grid/GridCtrl.h"
#include "platform/print/Printer.h"
#include "platform/ui/MessageBox.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

int g_nPrintColumns[kPrintColumnSlots] = {};
int g_nPrintTitleFontHeight = 50;
int g_nPrintBodyFontHeight = 30;

int GridCtrlSource::rowCount() const
{
    return m_grid->GetRowCount();
}

int GridCtrlSource::columnCount() const
{
    return m_grid->GetColumnCount();
}

QString GridCtrlSource::text(int row, int col) const
{
    return m_grid->GetItemText(row, col);
}

int GridCtrlSource::columnWidth(int col) const
{
    return m_grid->GetColumnWidth(col);
}

namespace {

PrintPageParams pageParams(const QString& title, int left, int top, const QString& text1,
                           const QString& text2, bool fill, const QString& text3,
                           const QString& remark)
{
    PrintPageParams params;
    params.title = title;
    params.left = left;
    params.top = top;
    params.text1 = text1;
    params.text2 = text2;
    params.fill = fill;
    params.text3 = text3;
    params.remark = remark;
    params.logo = g_printLogo.Image();
    params.titleFontHeight = g_nPrintTitleFontHeight;
    params.bodyFontHeight = g_nPrintBodyFontHeight;
    params.columns = g_nPrintColumns;
    params.columnSlots = kPrintColumnSlots;
    return params;
}

} // namespace

void PrintGrid(CGridCtrl* grid, const QString& text1, const QString& text2, const QString& text3,
               QWidget* parent)
{
    if (!grid || grid->GetRowCount() < 2)
        return;
    if (PrintGridRows(GridCtrlSource(grid), grid->GetWindowText(), text1, text2, text3,
                      g_strPrintRemark, parent))
        g_strPrintRemark.clear();
}

void PrintGridPage(QPainter* dc, CGridCtrl* grid, int firstRow, int endRow, const QString& title,
                   int left, int top, const QString& text1, const QString& text2, bool fill,
                   const QString& text3)
{
    PrintPageParams params =
        pageParams(title, left, top, text1, text2, fill, text3, g_strPrintRemark);
    params.firstRow = firstRow;
    params.endRow = endRow;
    PaintPage(dc, LayoutGridPage(GridCtrlSource(grid), params), g_printLogo.Image());
}

bool PrintGridRows(const PrintGridSource& grid, const QString& gridTitle, const QString& text1,
                   const QString& text2, const QString& text3, const QString& remark,
                   QWidget* parent)
{
    if (grid.rowCount() < 2)
        return false;

    g_nPrintTitleFontHeight = 50;
    g_nPrintBodyFontHeight = 30;
    CPrintSettingsDlg dlg(parent);
    dlg.m_nLeftMargin = 100;
    dlg.m_nTopMargin = 50;
    // All rows on a page, as far as a page holds them.
    dlg.m_nRowsPerPage = std::min(grid.rowCount() - 1, kPrintRowsRange.second);
    dlg.m_strTitle = gridTitle;
    dlg.m_nTitleFontHeight = 50;
    dlg.m_nBodyFontHeight = 30;
    dlg.m_bFillBlankRows = false;

    const QString infoPath = theApp.m_strAppFolder + u"PrintInfo.txt"_s;
    PrintInfo info{dlg.m_nLeftMargin, dlg.m_nTopMargin, dlg.m_nRowsPerPage,
                   dlg.m_nTitleFontHeight, dlg.m_nBodyFontHeight, dlg.m_bFillBlankRows};
    if (ReadPrintInfo(infoPath, &info)) {
        dlg.m_nLeftMargin = info.leftMargin;
        dlg.m_nTopMargin = info.topMargin;
        dlg.m_nRowsPerPage = info.rowsPerPage;
        dlg.m_nTitleFontHeight = g_nPrintTitleFontHeight = info.titleFontHeight;
        dlg.m_nBodyFontHeight = g_nPrintBodyFontHeight = info.bodyFontHeight;
        dlg.m_bFillBlankRows = info.fillBlankRows;
    }
    if (dlg.DoModal() != ui::IDOK)
        return false;

    const PrintInfo taken = BoundedPrintInfo({dlg.m_nLeftMargin, dlg.m_nTopMargin,
                                              dlg.m_nRowsPerPage, dlg.m_nTitleFontHeight,
                                              dlg.m_nBodyFontHeight, dlg.m_bFillBlankRows});
    const int left = taken.leftMargin;
    const int top = taken.topMargin;
    const int rowsPerPage = taken.rowsPerPage;
    const QString title = dlg.m_strTitle;
    g_nPrintTitleFontHeight = taken.titleFontHeight;
    g_nPrintBodyFontHeight = taken.bodyFontHeight;
    const bool fill = taken.fillBlankRows;
    // A settings file that cannot be written does not stop the job.
    WritePrintInfo(infoPath, {left, top, rowsPerPage, g_nPrintTitleFontHeight,
                              g_nPrintBodyFontHeight, fill});

    QPrinter* printer = print::Printer::choose(parent);
    if (!printer)
        return false;

    print::PrintDocument doc(printer);
    if (doc.begin(title, parent)) {
        PrintPageParams params =
            pageParams(title, left, top, text1, text2, fill, text3, remark);
        for (int first = 1; first < grid.rowCount(); first += rowsPerPage) {
            if (first > 1)
                doc.newPage();
            params.firstRow = first;
            params.endRow = first + rowsPerPage;
            PaintPage(doc.painter(), LayoutGridPage(grid, params), g_printLogo.Image());
        }
        doc.end();
    }
    return true;
}
