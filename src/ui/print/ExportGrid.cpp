#include "ExportGrid.h"

#include "PrintGrid.h"

#include "posting/ListColumns.h"
#include "ui/Progress.h"

#include "platform/ui/DesktopFiles.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

struct Seam
{
    bool suppressOpen = false;
    QString lastPath;
    QString folder;
};

Seam& seam()
{
    static Seam s;
    return s;
}

// A text the spreadsheet program would take as a number when typed into a cell.
bool asNumber(const QString& s, double* value)
{
    static const QRegularExpression number(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    if (s.startsWith(u"00"_s) || !number.match(s).hasMatch())
        return false;
    // A whole number of more digits than a number cell keeps (an identity number, a long code):
    // the text keeps them all. A figure with a fraction is a quantity or an amount whatever its
    // digits ("%f" gives a big one 17): it goes as the number it reads as.
    qsizetype digits = 0;
    bool leading = true;
    bool fraction = false;
    for (QChar c : s) {
        if (c == u'e' || c == u'E')
            break;
        if (c == u'.')
            fraction = true;
        if (!c.isDigit())
            continue;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++digits;
    }
    if (digits > 15 && !fraction)
        return false;
    bool ok = false;
    *value = s.toDouble(&ok);
    // A number cell keeps fifteen significant digits: the figure is the number those read as
    // (so that the cell reads back as the same number).
    if (ok && digits > 15)
        *value = QString::number(*value, 'g', 15).toDouble(&ok);
    return ok;
}

// A new, empty file for the export, readable by the user alone; "" with *error when there is
// no folder to put it in.
QString newExportPath(QString* error)
{
    QString folder = seam().folder;
    if (folder.isEmpty()) {
        folder = ui::DesktopFiles::privateFolder(u"export"_s, error);
        if (folder.isEmpty())
            return QString();
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString path = folder + u"导出-"_s + stamp + u".xlsx"_s;
    for (int n = 2;; ++n) {
        QFile file(path);
        if (ui::DesktopFiles::createPrivateFile(file))
            break;
        if (!QFile::exists(path) && !QFileInfo(path).isSymLink()) {
            *error = u"无法写入工作表文件 %1"_s.arg(path);
            return QString();
        }
        path = folder + u"导出-"_s + stamp + u"-"_s + QString::number(n) + u".xlsx"_s;
    }
    return path;
}

} // namespace

bool WriteExportWorkbook(const QString& path, const QList<ExportSheet>& sheets, QString* error,
                         const std::function<bool(qint64 done, qint64 total)>& progress,
                         bool* cancelled)
{
    xlsx::Workbook book;
    // The rows go out one by one as they are made: a list of any length holds little memory.
    book.setInlineStrings(true);
    for (const ExportSheet& s : sheets) {
        xlsx::Workbook::Sheet& sheet = book.addSheet(s.name);
        for (int c = 0; c < s.titles.size(); ++c) {
            sheet.setText(0, c, s.titles[c]);
            if (c < s.widths.size() && s.widths[c] > 0)
                sheet.setColumnWidth(c, std::max(8.0, s.widths[c] / 7.0));
            // Money shows two decimals; the cell keeps the number itself.
            if (IsMoneyTitle(s.titles[c]))
                sheet.setColumnNumberFormat(c, u"0.00"_s);
        }
        xlsx::Workbook::RowSource rows;
        rows.firstRow = 1;
        if (s.source) {
            rows.rows = s.sourceRows;
            rows.columns = int(s.titles.size());
        } else {
            rows.rows = int(s.rows.size());
            for (const QStringList& row : s.rows)
                rows.columns = std::max(rows.columns, int(row.size()));
        }
        rows.cell = [&s](int r, int c, xlsx::Workbook::Value& value) {
            const QString t = s.source ? s.source(r, c) : s.rows[r].value(c);
            if (t.isEmpty())
                return;
            if (asNumber(t, &value.number)) {
                value.kind = xlsx::Workbook::Value::Kind::Number;
            } else {
                value.kind = xlsx::Workbook::Value::Kind::Text;
                value.text = t;
            }
        };
        sheet.setRows(std::move(rows));
    }
    if (progress)
        book.setProgress(progress);
    if (!book.save(path)) {
        if (cancelled)
            *cancelled = book.cancelled();
        if (error)
            *error = book.errorString();
        return false;
    }
    return true;
}

QString ExportSheetsToExcel(const QList<ExportSheet>& sheets, QWidget* parent)
{
    QString error;
    const QString path = newExportPath(&error);
    if (path.isEmpty()) {
        ui::MessageBox::info(parent, error);
        return QString();
    }
    qint64 rows = 0;
    for (const ExportSheet& s : sheets)
        rows += s.source ? s.sourceRows : s.rows.size();
    bool cancelled = false;
    bool written = false;
    {
        CProgressJob progress(rows);
        written = WriteExportWorkbook(
            path, sheets, &error, [&progress](qint64 done, qint64) { return progress.Step(done); },
            &cancelled);
    }
    if (cancelled) {
        // The file is gone: nothing half-written looks like an export.
        ui::MessageBox::info(parent, u"导出已取消，没有保存工作表。"_s);
        return QString();
    }
    if (!written) {
        ui::MessageBox::info(parent, u"无法写入工作表文件 %1：%2"_s.arg(path, error));
        return QString();
    }
    seam().lastPath = path;
    if (seam().suppressOpen)
        return path;
    // The workbook is written all the same: the operator is told where to find it.
    const QString failure = ui::DesktopFiles::open(path);
    if (!failure.isEmpty())
        ui::MessageBox::info(parent, u"无法打开导出的工作表。%1\n工作表已保存在：%2"_s.arg(
                                         failure, QDir::toNativeSeparators(path)));
    else if (!ui::DesktopFiles::lastOpenAnswered())
        ui::MessageBox::info(parent, u"工作表已保存在：%1\n桌面还没有打开它；如果稍后仍没有打开，"
                                     u"请到这个位置找它。"_s.arg(QDir::toNativeSeparators(path)));
    return path;
}

QString ExportGridToExcel(const PrintGridSource& grid, const QStringList& titles, int rowCount,
                          int columnCount, QWidget* parent)
{
    QList<ExportColumn> columns;
    for (int k = 1; k <= columnCount; ++k) {
        // Columns narrower than 5 pixels are hidden on screen and stay out of the sheet.
        if (grid.columnWidth(k) >= 5)
            columns.append({titles.value(k - 1), k});
    }
    return ExportGridColumnsToExcel(grid, columns, rowCount, parent);
}

QString ExportGridToExcel(CGridCtrl* grid, const QStringList& titles, int rowCount, int columnCount,
                          QWidget* parent)
{
    return ExportGridToExcel(GridCtrlSource(grid), titles, rowCount, columnCount, parent);
}

ExportSheet GridExportSheet(const PrintGridSource& grid, const QList<ExportColumn>& columns,
                            int rowCount)
{
    ExportSheet sheet;
    for (const ExportColumn& c : columns) {
        sheet.titles << c.title;
        sheet.widths << grid.columnWidth(c.gridColumn);
    }
    for (int r = 1; r < rowCount; ++r) {
        QStringList row;
        for (const ExportColumn& c : columns)
            row << grid.text(r, c.gridColumn);
        sheet.rows << row;
    }
    return sheet;
}

QString ExportGridColumnsToExcel(const PrintGridSource& grid, const QList<ExportColumn>& columns,
                                 int rowCount, QWidget* parent)
{
    // The grid's texts are read as the sheet is written, not copied first.
    ExportSheet sheet;
    for (const ExportColumn& c : columns) {
        sheet.titles << c.title;
        sheet.widths << grid.columnWidth(c.gridColumn);
    }
    sheet.sourceRows = std::max(0, rowCount - 1);
    sheet.source = [&grid, &columns](int row, int column) {
        return grid.text(row + 1, columns[column].gridColumn);
    };
    return ExportSheetsToExcel({sheet}, parent);
}

void ExportSeam::setSuppressOpen(bool on)
{
    seam().suppressOpen = on;
}

QString ExportSeam::lastPath()
{
    return seam().lastPath;
}

void ExportSeam::setFolder(const QString& folder)
{
    seam().folder = folder;
}
