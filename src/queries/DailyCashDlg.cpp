/*
 * Shows one day's purchase and sales lines in two grids, above a chart of the cash paid and
 * received over the year. Opening checks the user's rights, computes the cash figures once and
 * sets up both grids. Each step to another day moves m_time, refills the grids through FillGrid
 * and repaints through ShowDay. m_time is the shared state: the queries, the date box and the
 * chart's day marker all take their day from it, so it has to change before any of them runs.
 */
#include "queries/DailyCashDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProgramFont.h"
#include "posting/FieldText.h"
#include "ui/ChartText.h"
#include "ui/DispatchRegistry.h"
#include "ui/ShowReport.h"
#include "ui_DailyCashDlg.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Control ids with the way each follows a resize. 1001 and 1002 are the two grids bound in the
// constructor; they only widen, while 1044 takes up the extra height.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},   {2, LAYOUT_MOVE_XY, 100},   {1124, LAYOUT_MOVE_XY, 100},
    {1001, LAYOUT_GROW_X, 100}, {1002, LAYOUT_GROW_X, 100}, {1044, LAYOUT_GROW_XY, 100},
    {1101, LAYOUT_MOVE_Y, 100}, {1128, LAYOUT_GROW_X, 100}, {1129, LAYOUT_GROW_X, 100},
};

} // namespace

CDailyCashDlg::CDailyCashDlg(QWidget* parent) : CLayoutDialog(parent), m_ui(new Ui::CDailyCashDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_gridPurchases);
    DDX_Grid(this, 1002, m_gridSales);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CDailyCashDlg::OnOK);
    connect(m_ui->nextDayButton, &QPushButton::clicked, this, &CDailyCashDlg::OnNextDay);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CDailyCashDlg::reject);
    // The chart has no widget class of its own: this filter hands the frame's paint events to
    // eventFilter.
    m_ui->chartFrame->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
CDailyCashDlg::~CDailyCashDlg() = default;

void CDailyCashDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    // Either the exact administrator value or the finance bit opens the dialog; anyone else is
    // turned away before a query runs.
    if (g_nUserRights != RIGHTS_ADMIN && (g_nUserRights & RIGHT_FINANCE) == 0) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    SetControlLayout(kLayout, int(std::size(kLayout)));
    // Must come before the fills, which select their lines by this date.
    m_time = platform::Clock::now();
    // Guarded apart from the grids, so a failure here still lets them fill.
    RunGuarded(this, [this] { m_cash = ComputeDailyCash(*theApp.m_pConnection); });
    m_gridPurchases.m_bEditable = false;
    m_gridSales.m_bEditable = true; // edits go nowhere
    RunGuarded(this, [this] {
        FillGrid(m_gridPurchases, u"进货明细"_s, m_purchaseColumns, m_nPurchaseRows, true);
        FillGrid(m_gridSales, u"销货明细"_s, m_salesColumns, m_nSalesRows, true);
    });
    PlaceOverMainView(this);
    ShowDay();
}

// With setUp the columns are taken from the recordset and the header is built; without it the
// stored columns are reused and only the rows change. rowCount counts the header too: three lines
// give 4, an empty day gives 1.
void CDailyCashDlg::FillGrid(CDropDownGridCtrl& grid, const QString& table,
                             QVector<CQueryColumn>& columns, int& rowCount, bool setUp)
{
    db::Recordset rs = OpenDayLines(*theApp.m_pConnection, table, m_time.date());
    if (setUp) {
        columns = QueryColumns(rs);
        for (int k = 1; k < columns.size(); ++k) {
            if (IsHiddenLineField(k))
                columns[k].width = 0;
            else if (k == kWideLineField)
                columns[k].width = kWideLineWidth;
        }
        grid.m_crBack = QColor(255, 255, 224);
        grid.StartList(int(columns.size()));
        for (int c = 0; c < columns.size(); ++c) {
            grid.SetItemText(0, c, columns[c].title);
            grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
            grid.SetColumnWidth(c, columns[c].width);
        }
    }
    // Cutting back to the header drops the previous day's rows, so a day without lines shows an
    // empty list.
    grid.SetRowCount(1);
    int r = 0;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        ++r;
        grid.SetRowCount(r + 1);
        grid.SetRowHeight(r, 18);
        QStringList texts{QString::number(r)};
        // Column 0 holds the running number, so fields start at 1. Each is fetched by its column
        // title, which must therefore stay the field's name.
        for (int k = 1; k < columns.size(); ++k)
            texts << fieldtext::FieldText(rs, columns[k].title);
        grid.SetItemTexts(r, 0, texts);
    }
    rowCount = r + 1;
    grid.viewport()->update();
}

void CDailyCashDlg::ShowDay()
{
    m_strDate = m_time.date().toString(u"yyyy-MM-dd"_s);
    m_ui->dateEdit->setText(m_strDate);
    update();
    m_ui->chartFrame->update();
}

// The base class's OnOK is not called, since that button steps back a day here.
void CDailyCashDlg::OnOK()
{
    // A calendar day, so that a change of daylight-saving time never skips or repeats one.
    m_time = m_time.addDays(-1);
    RunGuarded(this, [this] {
        FillGrid(m_gridPurchases, u"进货明细"_s, m_purchaseColumns, m_nPurchaseRows, false);
        FillGrid(m_gridSales, u"销货明细"_s, m_salesColumns, m_nSalesRows, false);
    });
    ShowDay();
}

void CDailyCashDlg::OnNextDay()
{
    m_time = m_time.addDays(1);
    RunGuarded(this, [this] {
        FillGrid(m_gridPurchases, u"进货明细"_s, m_purchaseColumns, m_nPurchaseRows, false);
        FillGrid(m_gridSales, u"销货明细"_s, m_salesColumns, m_nSalesRows, false);
    });
    ShowDay();
}

// Returning true keeps the frame from painting itself over the chart.
bool CDailyCashDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->chartFrame && event->type() == QEvent::Paint) {
        QPainter painter(m_ui->chartFrame);
        PaintChart(painter, m_ui->chartFrame->width(), m_ui->chartFrame->height());
        return true;
    }
    return CLayoutDialog::eventFilter(watched, event);
}

void CDailyCashDlg::PaintChart(QPainter& painter, int w, int h) const
{
    const int d = DayOfYear(m_time.date());
    const double scale = m_cash.Scale();
    const QPen black(Qt::black, 1);
    const QPen red(QColor(255, 0, 0), 1);
    painter.setPen(black);
    painter.drawLine(0, h / 2, w, h / 2);
    // The chart's 12-pixel Song face is the program's font on this platform.
    QFont font = ui::ProgramFont();
    font.setPixelSize(12);
    font.setWeight(QFont::Light);
    painter.setFont(font);
    // A text that would run past the edge (a long year total) moves back and shows whole.
    auto text = [&painter, &black, w, h](int x, int y, const QString& s) {
        // The pen is put back because callers draw lines right after a text: the red legend line
        // below relies on it.
        const QPen pen = painter.pen();
        painter.setPen(black); // the text colour stays black whatever pen draws the lines
        DrawChartText(painter, x, y, s, QRect(0, 0, w, h));
        painter.setPen(pen);
    };
    // With a zero scale both curves are left out, while the axis, legend, texts and day marker are
    // still drawn.
    if (scale > 0) {
        QPolygon expense, income;
        // Runs through index 365, so both cash arrays need 366 entries, enough for a leap year.
        for (int k = 0; k <= 365; ++k) {
            expense << QPoint(DayX(k), ExpenseY(h, m_cash.expense[k], scale));
            income << QPoint(DayX(k), IncomeY(h, m_cash.income[k], scale));
        }
        painter.drawPolyline(expense);
        painter.setPen(red);
        painter.drawPolyline(income);
    }
    painter.setPen(red);
    text(2 * d + 5, h / 4, DayCashText(m_cash.income[d], m_cash.expense[d]));
    painter.drawLine(w - 70, 20, w - 50, 20);
    text(w - 50, 10, u"收款"_s);
    text(w - 70, h / 2 - 20, YuanText(m_cash.cashTotal));
    painter.setPen(black);
    painter.drawLine(DayX(d), 0, DayX(d), h);
    painter.drawLine(w - 70, 40, w - 50, 40);
    text(w - 50, 30, u"付款"_s);
    text(7, 2, YuanText(scale));
    for (int m = 1; m <= 12; ++m) {
        const int x = MonthX(m_time.date().year(), m);
        // With h = 200 the month names start at y = 185 and their ticks run from 198 up to 195.
        text(x, h - 15, u"%1月"_s.arg(m));
        painter.drawLine(x, h - 2, x, h - 5);
    }
}
