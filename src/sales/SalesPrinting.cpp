/*
 * Prints from a sales grid in two ways. A delivery note goes to the shared grid printer as a job
 * of column widths and texts. An order row is shown in a preview first, then gathered into a
 * CSalesOrderFormLine and painted by DrawSalesOrderForm. Both ways find cells through the caller's
 * position-to-column function, where a result of 0 or less means the position has no column to
 * use.
 */
#include "sales/SalesPrinting.h"

#include "core/Globals.h"
#include "platform/clock/Clock.h"
#include "platform/print/FontMap.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "ui/grid/GridCtrl.h"
#include "ui/print/OrderPreviewDlg.h"
#include "ui/print/PrintGrid.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;

void PrintSalesDeliveryNote(CGridCtrl* grid, const CGridColumnOf& columnOf,
                            const CSalesPrintForm& form, QWidget* parent)
{
    CPrintJob job;
    for (const auto& [position, width] : form.columns) {
        const int column = columnOf(position);
        // A position without a column is left out of the job, so its width cannot land on a wrong
        // column.
        if (column > 0)
            job.SetColumn(column, width);
    }
    job.remark = form.remark;
    job.text1 = form.signature;
    job.text2 = form.header;
    grid->SetWindowText(form.title);
    PrintGrid(grid, job, parent);
}

void PrintSalesOrderForm(CGridCtrl* grid, int row, const CGridColumnOf& columnOf,
                         const QString& docNo, QWidget* parent)
{
    // Row 0 is the heading, so a grid of one row has no line to print.
    if (grid->GetRowCount() < 2)
        return;
    if (row <= 0)
        row = 1;
    auto cell = [&](int position) {
        const int column = columnOf(position);
        return column > 0 ? grid->GetItemText(row, column) : QString();
    };
    COrderPreviewDlg preview(parent);
    preview.m_pGrid = grid;
    preview.m_nRow = row;
    // The preview gets 0 for a position without a column: a result of -1 becomes 0, while 5 stays
    // 5.
    for (int position = 0; position < 38; ++position)
        preview.m_nColumnMap[position] = std::max(0, columnOf(position));
    preview.m_strCustomer = cell(ORDERFIELD_CUSTOMER);
    preview.m_strNumberSuffix = docNo;
    if (preview.DoModal() != ui::IDOK)
        return;
    QPrinter* printer = print::Printer::choose(parent, true);
    if (!printer)
        return;
    // The cells are read again after the preview closes, so the form takes the row as the grid
    // holds it then.
    CSalesOrderFormLine line;
    line.customer = cell(ORDERFIELD_CUSTOMER);
    line.code = cell(ORDERFIELD_NUMBER);
    line.docNo = docNo;
    line.name = cell(ORDERFIELD_NAME);
    line.model = cell(ORDERFIELD_SPEC);
    line.quantity = cell(ORDERFIELD_QUANTITY);
    line.delivery = cell(ORDERFIELD_DELIVERY);
    line.fabric = cell(ORDERFIELD_FABRIC);
    line.requirements = cell(ORDERFIELD_REQUIREMENTS);
    line.remark = cell(ORDERFIELD_REMARK);
    DrawSalesOrderForm(printer, line, platform::Clock::today(), parent);
}

void DrawSalesOrderForm(QPrinter* printer, const CSalesOrderFormLine& line, const QDate& today,
                        QWidget* parent)
{
    print::PrintDocument doc(printer);
    if (!doc.begin(kSalesOrderFormTitle, parent))
        return;
    QPainter* painter = doc.painter();
    // The form is 1390 units across the printable width, whatever the printer's resolution.
    painter->resetTransform();
    // A printable width of 2780 device pixels gives a scale of 2, so a rule 100 units long is
    // drawn 200 pixels long.
    const qreal scale =
        printer->pageRect(QPrinter::DevicePixel).width() / qreal(kSalesOrderFormWidth);
    painter->scale(scale, scale);
    const QFont title = print::makeFont(u"宋体"_s, kPrintTitleFontHeight, 700);
    const QFont body = print::makeFont(u"宋体"_s, kPrintBodyFontHeight, 400);
    // The layout depends on the measured title, so the title font must exist before the page is
    // worked out.
    const QFontMetrics titleMetrics(title);
    const CSalesOrderFormPage page = SalesOrderFormPage(
        line, titleMetrics.horizontalAdvance(kSalesOrderFormTitle), titleMetrics.height(), today);
    painter->setPen(QPen(Qt::black, 2));
    for (const QLine& rule : page.lines)
        painter->drawLine(rule);
    // Without a logo image the form is still printed, with the logo places left blank.
    const QImage logo = g_printLogo.Image();
    if (!logo.isNull()) {
        for (const QRect& place : page.logos)
            painter->drawImage(place, logo);
    }
    for (const CSalesOrderFormText& t : page.texts) {
        painter->setFont(t.title ? title : body);
        const int height = (t.title ? kPrintTitleFontHeight : kPrintBodyFontHeight) * 2;
        // Centred text uses just the y of its position: it is centred between 0 and 1250, so its
        // middle lies at 625. Other text starts at its own x.
        if (t.centred)
            painter->drawText(QRect(0, t.pos.y(), 1250, height),
                              Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, t.text);
        else
            painter->drawText(QRect(t.pos.x(), t.pos.y(), 4000, height),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.text);
    }
    doc.end();
}
