#include "PrintGrid.h"

#include "PrintSettingsDlg.h"
#include "core/MervantaApp.h"
#include "ui/Progress.h"
#include "ui/grid/GridCtrl.h"
#include "platform/print/Printer.h"
#include "platform/ui/MessageBox.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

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

void CPrintJob::SetColumn(int column, int directive)
{
    if (column < 0 || column >= kPrintColumnSlots)
        return;
    if (columns.size() <= column)
        columns.resize(column + 1, 0);
    columns[column] = directive;
}

namespace {

CPrintJob& lastJob()
{
    static CPrintJob job;
    return job;
}

PrintPageParams pageParams(const QString& title, const PrintInfo& info, const CPrintJob& job)
{
    PrintPageParams params;
    params.title = title;
    params.left = info.leftMargin;
    params.top = info.topMargin;
    params.text1 = job.text1;
    params.text2 = job.text2;
    params.fill = info.fillBlankRows;
    params.text3 = job.text3;
    params.remark = job.remark;
    params.logo = g_printLogo.Image();
    params.titleFontHeight = info.titleFontHeight;
    params.bodyFontHeight = info.bodyFontHeight;
    params.columns = job.columns;
    return params;
}

// Whether a 金额 column prints at these settings (its page total takes a row under the table).
bool printsAmount(const PrintGridSource& grid, const PrintPageParams& p)
{
    const int columns = std::min(grid.columnCount(), kPrintColumnSlots);
    for (int c = 1; c < columns; ++c) {
        const qreal w = grid.columnWidth(c);
        if (p.columns.value(c) != 0 && std::floor(w * w / (1.5 * std::max(1, p.bodyFontHeight))) > 0
            && grid.text(0, c) == u"金额")
            return true;
    }
    return false;
}

} // namespace

QString PrintSettingsPath(const QString& list)
{
    QString name = list.trimmed();
    for (QChar& ch : name)
        if (ch.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(ch))
            ch = u'_';
    if (name.isEmpty())
        name = u"列表"_s;
    return theApp.m_strAppFolder + u"打印"_s + name + u"设置.txt"_s;
}

const CPrintJob& LastPrintJob()
{
    return lastJob();
}

void PrintGrid(CGridCtrl* grid, const CPrintJob& job, QWidget* parent)
{
    lastJob() = job;
    if (!grid || grid->GetRowCount() < 2)
        return;
    PrintGridRows(GridCtrlSource(grid), grid->GetWindowText(), job, parent);
}

bool PrintGridRows(const PrintGridSource& grid, const QString& gridTitle, const CPrintJob& job,
                   QWidget* parent)
{
    lastJob() = job;
    if (grid.rowCount() < 2)
        return false;

    // All rows on a page, as far as a page holds them.
    PrintInfo info{100, 50, std::min(grid.rowCount() - 1, kPrintRowsRange.second),
                   kPrintTitleFontHeight, kPrintBodyFontHeight, false};
    const QString listPath = PrintSettingsPath(job.list.isEmpty() ? gridTitle : job.list);
    if (!ReadPrintInfo(listPath, &info)) {
        // A list printed for the first time starts from the workstation's earlier settings,
        // all but the rows a page, which belonged to whatever list was printed then.
        PrintInfo shared = info;
        if (ReadPrintInfo(theApp.m_strAppFolder + u"PrintInfo.txt"_s, &shared)) {
            shared.rowsPerPage = info.rowsPerPage;
            info = shared;
        }
    }

    CPrintSettingsDlg dlg(parent);
    dlg.m_nLeftMargin = info.leftMargin;
    dlg.m_nTopMargin = info.topMargin;
    dlg.m_nRowsPerPage = info.rowsPerPage;
    dlg.m_strTitle = gridTitle;
    dlg.m_nTitleFontHeight = info.titleFontHeight;
    dlg.m_nBodyFontHeight = info.bodyFontHeight;
    dlg.m_bFillBlankRows = info.fillBlankRows;
    const PrintPageParams offered = pageParams(gridTitle, info, job);
    dlg.m_rowsThatFit = [&](int top, int titleFont, int bodyFont) {
        PrintPageParams p = offered;
        p.top = top;
        p.titleFontHeight = titleFont;
        p.bodyFontHeight = bodyFont;
        return PrintRowsThatFit(p, printsAmount(grid, p), print::Printer::printableArea().height());
    };
    if (dlg.DoModal() != ui::IDOK)
        return false;

    const PrintInfo taken = BoundedPrintInfo({dlg.m_nLeftMargin, dlg.m_nTopMargin,
                                              dlg.m_nRowsPerPage, dlg.m_nTitleFontHeight,
                                              dlg.m_nBodyFontHeight, dlg.m_bFillBlankRows});
    const QString title = dlg.m_strTitle;
    // A settings file that cannot be written does not stop the job.
    WritePrintInfo(listPath, taken);

    QPrinter* printer = print::Printer::choose(parent);
    if (!printer)
        return false;

    PrintPageParams params = pageParams(title, taken, job);
    print::PrintDocument doc(printer);
    // The progress covers the measuring as well as the pages: a big list shows its bar within a
    // second, and 取消 stops it wherever it is. Printing a row takes some four times as long as
    // measuring it.
    const int dataRows = grid.rowCount() - 1;
    constexpr qint64 kPrintedRowSteps = 4;
    CProgressJob progress((kPrintedRowSteps + 1) * dataRows + 1);
    // The columns are measured once, over all rows; every page is laid out with them.
    std::optional<PrintColumns> measured =
        MeasurePrintColumns(grid, params, [&](qint64 rows) { return progress.Step(rows); });
    if (!measured) {
        doc.cancel(parent);
        return false;
    }
    PrintColumns& columns = *measured;

    // The paper chosen may differ from the one the settings were offered for: a table wider than
    // the paper is drawn smaller, and a page never holds more rows than the paper does. The
    // scale is the widest page's: every page has the same columns, heading and footer, and its
    // own total, which the table is widened to hold.
    const QSizeF area = print::Printer::printableArea(*printer);
    qreal scale = 1.0;
    int fit = 0;
    auto scaleTo = [&](int firstRow, int rows) {
        PrintPageParams probe = params;
        probe.firstRow = firstRow;
        probe.endRow = firstRow + rows;
        const PrintPageModel page = LayoutGridPage(grid, probe, columns);
        scale = page.right > area.width() ? area.width() / page.right : 1.0;
        fit = PrintRowsThatFit(params, columns.hasAmount, area.height() / scale);
        for (int i = 0; fit < 1 && i < 100; ++i) {
            scale *= 0.9;
            fit = PrintRowsThatFit(params, columns.hasAmount, area.height() / scale);
        }
    };
    scaleTo(1, 1);
    int rowsPerPage = std::max(1, std::min(taken.rowsPerPage, fit));
    // A wider table is drawn smaller, so its pages may hold other rows, whose totals differ in
    // turn: the last round keeps the rows a page and only widens the table, and a wider table is
    // never drawn larger, so its pages hold those rows still.
    scaleTo(FitPageTotals(params, rowsPerPage, &columns), rowsPerPage);
    rowsPerPage = std::max(1, std::min(taken.rowsPerPage, fit));
    scaleTo(FitPageTotals(params, rowsPerPage, &columns), rowsPerPage);
    rowsPerPage = std::max(1, std::min(rowsPerPage, fit));

    if (doc.begin(title, parent)) {
        doc.painter()->scale(scale, scale);
        const int pages = (dataRows + rowsPerPage - 1) / rowsPerPage;
        for (int page = 0; page < pages; ++page) {
            params.firstRow = 1 + page * rowsPerPage;
            params.endRow = params.firstRow + rowsPerPage;
            if (!progress.Step(dataRows + kPrintedRowSteps * params.firstRow)) {
                doc.cancel(parent);
                return false;
            }
            if (page > 0)
                doc.newPage();
            PaintPage(doc.painter(), LayoutGridPage(grid, params, columns), params.logo);
        }
        doc.end();
    }
    return true;
}
