#include "ExportGrid.h"

#include "PrintGrid.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"
#include "platform/xlsx/Workbook.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

struct Seam
{
    bool suppressOpen = false;
    std::function<bool(const QString&)> opener;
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
    // More digits than a number cell keeps (an identity number, a long code): the text keeps
    // them all.
    qsizetype digits = 0;
    bool leading = true;
    for (QChar c : s) {
        if (c == u'e' || c == u'E')
            break;
        if (!c.isDigit())
            continue;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++digits;
    }
    if (digits > 15)
        return false;
    bool ok = false;
    *value = s.toDouble(&ok);
    return ok;
}

QString newExportPath()
{
    QString folder = seam().folder;
    if (folder.isEmpty())
        folder = QDir::tempPath() + u"/mervanta-export/"_s;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString path = folder + u"导出-"_s + stamp + u".xlsx"_s;
    for (int n = 2; QFile::exists(path); ++n)
        path = folder + u"导出-"_s + stamp + u"-"_s + QString::number(n) + u".xlsx"_s;
    return path;
}

} // namespace

bool WriteExportWorkbook(const QString& path, const QList<ExportSheet>& sheets, QString* error)
{
    xlsx::Workbook book;
    for (const ExportSheet& s : sheets) {
        xlsx::Workbook::Sheet& sheet = book.addSheet(s.name);
        for (int c = 0; c < s.titles.size(); ++c) {
            sheet.setText(0, c, s.titles[c]);
            if (c < s.widths.size() && s.widths[c] > 0)
                sheet.setColumnWidth(c, std::max(8.0, s.widths[c] / 7.0));
        }
        for (int r = 0; r < s.rows.size(); ++r) {
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QString& t = s.rows[r][c];
                double value = 0;
                if (asNumber(t, &value))
                    sheet.setNumber(r + 1, c, value);
                else
                    sheet.setText(r + 1, c, t);
            }
        }
    }
    if (!book.save(path)) {
        if (error)
            *error = book.errorString();
        return false;
    }
    return true;
}

QString ExportSheetsToExcel(const QList<ExportSheet>& sheets, QWidget* parent)
{
    const QString path = newExportPath();
    QString error;
    if (!WriteExportWorkbook(path, sheets, &error)) {
        ui::MessageBox::info(parent, u"无法写入工作表文件 %1：%2"_s.arg(path, error));
        return QString();
    }
    seam().lastPath = path;
    bool opened;
    if (seam().opener)
        opened = seam().opener(path);
    else if (seam().suppressOpen || ui::testMode())
        return path;
    else
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // The workbook is written all the same: the operator is told where to find it.
    if (!opened)
        ui::MessageBox::show(
            parent, u"Cannot   start   Excel.\n"_s + QDir::toNativeSeparators(path), u"Mervanta"_s);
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
    return ExportSheetsToExcel({GridExportSheet(grid, columns, rowCount)}, parent);
}

void ExportSeam::setSuppressOpen(bool on)
{
    seam().suppressOpen = on;
}

void ExportSeam::setOpener(std::function<bool(const QString&)> opener)
{
    seam().opener = std::move(opener);
}

QString ExportSeam::lastPath()
{
    return seam().lastPath;
}

void ExportSeam::setFolder(const QString& folder)
{
    seam().folder = folder;
}
