/*
 * Lists stock movements, sums them into figures for a chart of the year, and lets the operator
 * save, delete, reconcile and count them. m_strSQL is the base statement; handlers add a condition
 * or an order, open() runs the result and remembers it in m_strListed, and a fill turns the
 * records into grid rows, m_filled and m_figures together. Saving and relisting go back to
 * m_strListed, so it has to describe the records read for the grid. With a source grid the dialog
 * can also step from product to product, replacing the base statement as it goes. The chart only
 * points at m_figures and must be told to repaint.
 */
#include "inventory/StockQueryDlg.h"

#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Value.h"
#include "platform/print/FontMap.h"
#include "platform/print/Printer.h"
#include "platform/ui/MessageBox.h"
#include "posting/ClickedSearch.h"
#include "posting/DocumentKinds.h"
#include "posting/FieldText.h"
#include "posting/ListColumns.h"
#include "posting/Months.h"
#include "posting/SearchTerms.h"
#include "posting/StockPosting.h"
#include "ui/ChartText.h"
#include "ui/DataExchange.h"
#include "ui/ListGridFill.h"
#include "ui/MainFrame.h"
#include "ui/Progress.h"
#include "ui/RowDeletion.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_StockQueryDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr quint32 kCentred = CGridCtrl::kCentredCell;
constexpr quint32 kLeft = CGridCtrl::kLeftCell;
const QColor kInColour(204, 232, 207);
const QColor kOutColour(70, 160, 80);

// Positions of 出入库明细's fields.
constexpr int kKey = 1;
// Positions count from 1, as fieldText expects them. The recordset's own index is one less, which
// is why beginRows asks for fieldInfo(field - 1).
constexpr int kSlip = 2;
constexpr int kDate = 3;
constexpr int kCode = 4;
constexpr int kCategory = 5;
constexpr int kQuantity = LineFields(CDocKind::StockSlip).quantityField;
constexpr int kDirection = LineFields(CDocKind::StockSlip).directionField;
constexpr int kWarehouseCode = 16;

const LAYOUTENTRY kLayout[] = {
    {1001, LAYOUT_GROW_X, 100},  {1044, LAYOUT_GROW_XY, 100}, {1196, LAYOUT_MOVE_XY, 100},
    {1197, LAYOUT_MOVE_XY, 100}, {1198, LAYOUT_MOVE_XY, 100}, {1181, LAYOUT_MOVE_XY, 100},
    {1130, LAYOUT_MOVE_XY, 100}, {1199, LAYOUT_MOVE_XY, 100}, {1174, LAYOUT_MOVE_XY, 100},
    {1175, LAYOUT_MOVE_XY, 100}, {1158, LAYOUT_MOVE_Y, 100},  {1086, LAYOUT_MOVE_Y, 100},
    {1159, LAYOUT_MOVE_Y, 100},  {1142, LAYOUT_MOVE_Y, 100},  {1143, LAYOUT_MOVE_Y, 100},
    {1201, LAYOUT_MOVE_Y, 100},  {1164, LAYOUT_MOVE_Y, 100},  {1126, LAYOUT_MOVE_Y, 100},
    {1173, LAYOUT_MOVE_XY, 100}, {1172, LAYOUT_MOVE_XY, 100}, {1125, LAYOUT_MOVE_XY, 100},
    {1124, LAYOUT_MOVE_XY, 100}, {1110, LAYOUT_MOVE_XY, 100}, {1113, LAYOUT_MOVE_XY, 100},
    {1111, LAYOUT_MOVE_XY, 100}, {1114, LAYOUT_MOVE_XY, 100}, {1170, LAYOUT_MOVE_XY, 100},
    {1171, LAYOUT_MOVE_XY, 100}, {1007, LAYOUT_MOVE_Y, 100},  {1098, LAYOUT_GROW_X_MOVE_Y, 100},
    {5, LAYOUT_MOVE_XY, 100},    {6, LAYOUT_MOVE_XY, 100},    {1018, LAYOUT_MOVE_XY, 100},
    {1013, LAYOUT_MOVE_XY, 100}, {1002, LAYOUT_MOVE_XY, 100}, {2, LAYOUT_MOVE_XY, 100},
};

// The list of a product walked to from its movements' statement (MovementBaseQuery): in the
// order the balance runs, so the list itself shows whether the balances are current.
db::BoundStatement WalkStatement(const db::BoundStatement& movements)
{
    // 日期 alone would leave the rows of one day in no fixed order; 序号 settles it, and a running
    // balance needs that.
    return movements + u" order by 日期, 序号 "_s;
}

} // namespace

// ---------------------------------------------------------------- chart

CStockChart::CStockChart(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through the chart to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Draws stock in above the middle axis and stock out below it. Day, week and month lines are
// scaled by their own maxima, so heights compare between in and out of one kind, but not between
// kinds.
void CStockChart::paintEvent(QPaintEvent*)
{
    if (!m_pFigures)
        return;
    const CMovementFigures& f = *m_pFigures;
    QPainter p(this);
    const int h = height();
    const int axis = h / 2;
    // A scale of 0 has nothing to divide by: the figures lie on the axis.
    auto yIn = [h](double v, double scale) {
        // With h 200 and scale 50, a value of 25 gives (200 - 100) / 2 = 50, halfway up the upper
        // half, and 50 gives 0, the top edge.
        return scale > 0 ? (h - int(h * v / scale)) / 2 : h / 2;
    };
    auto yOut = [h](double v, double scale) {
        // The mirror of yIn: with h 200 and scale 50, a value of 25 gives (100 + 200) / 2 = 150
        // and 50 gives 200, the bottom edge.
        return scale > 0 ? (int(h * v / scale) + h) / 2 : h / 2;
    };
    // The shop base takes part in the day scale so that its level line, drawn on that scale,
    // cannot leave the chart when it is above all day figures.
    const double dayScale = qMax(qMax(f.dayInMax, f.dayOutMax), m_dShopBase);
    const double weekScale = qMax(f.weekInMax, f.weekOutMax);
    const double monthScale = qMax(f.monthInMax, f.monthOutMax);

    p.setPen(Qt::black);
    p.drawLine(0, axis, width(), axis);
    QFont font = print::makeFont(u"宋体"_s, 12, 300);
    p.setFont(font);

    // Draws one direction. The mapping y decides which half is used; barOffset moves the week and
    // month tops a pixel or two towards the axis, so that a bar at full scale stays inside the
    // widget: for stock in, a top at 0 moves to 1.
    auto figures = [&](const QColor& colour, const auto& day, const auto& week, const auto& month,
                       auto y, int barOffset, int levelOffset) {
        p.setPen(QPen(colour, 1));
        if (m_bDayLine) {
            // A day is two pixels wide, so the last of the 366 entries lies at x 730.
            QPoint last(0, y(day[0], dayScale));
            for (int i = 1; i < 366; ++i) {
                const QPoint next(2 * i, y(day[i], dayScale));
                p.drawLine(last, next);
                last = next;
            }
        }
        if (m_bWeekLine) {
            QPoint last(0, y(week[0], weekScale));
            // A week is 14 pixels, seven days of two. The pen goes up from the axis, across the
            // top and back down, and last is then the foot of the next bar: k = 2 runs from x 28
            // to 42.
            for (int k = 0; k < 55; ++k) {
                const int top = y(week[k], weekScale) + barOffset;
                const QPoint a(14 * k, top), b(14 * k + 14, top), c(14 * k + 14, axis);
                p.drawLine(last, a);
                p.drawLine(a, b);
                p.drawLine(b, c);
                last = c;
            }
        }
        if (m_bMonthLine) {
            // Months are numbered from 1; entry 0 only gives the point the first line starts from.
            // All bars are 60 pixels wide whatever the month's length, so December runs from 660
            // to 720.
            QPoint last(0, y(month[0], monthScale));
            for (int k = 1; k <= 12; ++k) {
                const int top = y(month[k], monthScale) + barOffset;
                const QPoint a(60 * (k - 1), top), b(60 * k, top), c(60 * k, axis);
                p.drawLine(last, a);
                p.drawLine(a, b);
                p.drawLine(b, c);
                last = c;
            }
        }
        // The shop base is drawn whichever lines are ticked, once in each half because figures
        // runs for both directions.
        const int level = y(m_dShopBase, dayScale) + levelOffset;
        p.drawLine(0, level, 732, level);
    };
    // Stock out is drawn first, so where the two meet on the axis the red of stock in lies on top.
    figures(QColor(70, 160, 80), f.dayOut, f.weekOut, f.monthOut, yOut, -2, 0);
    figures(QColor(255, 0, 0), f.dayIn, f.weekIn, f.monthIn, yIn, 1, 1);

    p.setPen(Qt::black);
    auto text = [&](int x, int y, const QString& s) { DrawChartText(p, x, y, s, rect()); };
    // Only one scale is printed in the corner: the month's before the week's, the week's before
    // the day's. The level line keeps to the day scale even when another number is shown.
    double scale = dayScale;
    if (m_bWeekLine)
        scale = weekScale;
    if (m_bMonthLine)
        scale = monthScale;
    text(7, 2, QString::number(scale, 'f', 0));
    text(743, h - axis - 40, u"入库"_s);
    text(743, h - axis + 30, u"出库"_s);
    for (int k = 1; k <= 12; ++k) {
        // The captions follow the day positions, not the month bars: in a year of 365 days 1
        // December is day 334, so its caption stands at x 668 while the bar begins at 660.
        const int d = QDate(m_today.year(), 1, 1).daysTo(QDate(m_today.year(), k, 1));
        text(2 * d, h - 15, u"%1月"_s.arg(k));
        p.drawLine(2 * d, h - 2, 2 * d, h - 5);
    }
    if (m_bMonthLine) {
        for (int k = 1; k <= 12; ++k) {
            // A month without movement gets no number, which would otherwise lie on the axis. The
            // text starts at the middle of the bar: month 2 at x 90.
            if (f.monthIn[k] > 0)
                text(60 * k - 30, yIn(f.monthIn[k], monthScale) - 4,
                     QString::number(f.monthIn[k], 'f', 0));
            if (f.monthOut[k] > 0)
                text(60 * k - 30, yOut(f.monthOut[k], monthScale) - 7,
                     QString::number(f.monthOut[k], 'f', 0));
        }
    }
    if (m_bWeekLine) {
        // A 14-pixel slot is narrow for a number, so odd weeks stand above the axis and even ones
        // below: week 3 at x 28, above.
        for (int n = 1; n <= 54; ++n)
            text(14 * (n - 1), n % 2 ? axis - 10 : axis + 5, QString::number(n));
        // The week quantities give way to the month quantities when both lines are on; the week
        // numbers along the axis stay.
        if (!m_bMonthLine) {
            for (int k = 0; k < 55; ++k) {
                if (f.weekIn[k] > 0)
                    text(14 * k - 7, yIn(f.weekIn[k], weekScale) - 4,
                         QString::number(f.weekIn[k], 'f', 0));
                if (f.weekOut[k] > 0)
                    text(14 * k - 7, yOut(f.weekOut[k], weekScale) - 7,
                         QString::number(f.weekOut[k], 'f', 0));
            }
        }
    }
}

// ---------------------------------------------------------------- dialog

CStockQueryDlg::CStockQueryDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CStockQueryDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_grid);
    // The frame is the chart's Qt parent and deletes it, so the pointer is not to be deleted here.
    m_pChart = new CStockChart(m_ui->chartFrame);
    m_exchange.Text(m_ui->searchEdit, &m_strSearch);
    m_exchange.Check(m_ui->inOnlyCheck, &m_bInOnly);
    m_exchange.Check(m_ui->outOnlyCheck, &m_bOutOnly);
    m_exchange.Date(m_ui->dateFromEdit, &m_strDateFrom);
    m_exchange.Date(m_ui->dateToEdit, &m_strDateTo);
    m_exchange.WholeNumber(m_ui->planEdit, &m_nNextMonthPlan);
    // These boxes keep the addresses of totals inside m_figures. A fill therefore assigns new
    // values to m_figures in place; moving the totals to another object would leave the boxes
    // behind.
    m_exchange.Shown(m_ui->inTotalEdit, &m_figures.inTotal);
    m_exchange.Shown(m_ui->outTotalEdit, &m_figures.outTotal);
    m_exchange.Shown(m_ui->warehouseQtyEdit, &m_dWarehouseQty);
    m_exchange.Shown(m_ui->shopQtyEdit, &m_dShopQty);
    // setChecked does not emit clicked, so the chart learns of this tick only at the next
    // UpdateData(true), which opening reaches through OnDateQuery.
    m_ui->monthLineCheck->setChecked(true);

    connect(m_ui->dateQueryButton, &QPushButton::clicked, this, &CStockQueryDlg::OnDateQuery);
    connect(m_ui->previousMonthButton, &QPushButton::clicked, this, &CStockQueryDlg::OnPrevMonth);
    connect(m_ui->nextMonthButton, &QPushButton::clicked, this, &CStockQueryDlg::OnNextMonth);
    connect(m_ui->showAllButton, &QPushButton::clicked, this, &CStockQueryDlg::OnShowAll);
    connect(m_ui->inOnlyCheck, &QCheckBox::clicked, this, &CStockQueryDlg::OnInOnly);
    connect(m_ui->outOnlyCheck, &QCheckBox::clicked, this, &CStockQueryDlg::OnOutOnly);
    connect(m_ui->searchButton, &QPushButton::clicked, this, &CStockQueryDlg::OnSearch);
    connect(m_ui->nextProductButton, &QPushButton::clicked, this, &CStockQueryDlg::OnNextProduct);
    connect(m_ui->previousProductButton, &QPushButton::clicked, this,
            &CStockQueryDlg::OnPrevProduct);
    for (QCheckBox* box : {m_ui->dayLineCheck, m_ui->weekLineCheck, m_ui->monthLineCheck})
        connect(box, &QCheckBox::clicked, this, &CStockQueryDlg::OnChartMode);
    connect(m_ui->reconcileButton, &QPushButton::clicked, this, &CStockQueryDlg::ReconcileStock);
    connect(m_ui->stocktakeButton, &QPushButton::clicked, this, &CStockQueryDlg::TakeStock);
    connect(m_ui->addPlanButton, &QPushButton::clicked, this, &CStockQueryDlg::OnAddToPlan);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CStockQueryDlg::OnSave);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CStockQueryDlg::OnDelete);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CStockQueryDlg::OnPrint);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CStockQueryDlg::OnCancel);
    connect(&m_grid, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        // Row 0 holds the captions, so moving the focus there adds nothing to the search text.
        if (n.code == GRIDN_FOCUSCHANGED && n.row >= 1)
            OnGridClick(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT && n.row >= 0)
            m_ui->saveButton->setEnabled(true);
    });
}

CStockQueryDlg::~CStockQueryDlg() = default;

// A plan box without a whole number is told and keeps the plan; the handler goes on.
void CStockQueryDlg::UpdateData(bool save)
{
    if (save) {
        m_exchange.Save(this);
        // The three line boxes are not part of m_exchange: their state goes straight to the chart
        // on a save, and a load leaves them as they are.
        m_pChart->m_bDayLine = m_ui->dayLineCheck->isChecked();
        m_pChart->m_bWeekLine = m_ui->weekLineCheck->isChecked();
        m_pChart->m_bMonthLine = m_ui->monthLineCheck->isChecked();
        return;
    }
    m_exchange.Load();
}

void CStockQueryDlg::showControls(std::initializer_list<int> ids, bool visible)
{
    for (int id : ids) {
        if (QWidget* w = control(id))
            w->setVisible(visible);
    }
}

// Stock in wins should both flags be set; showOneDirection clears the other flag when one is
// ticked.
MovementDirection CStockQueryDlg::direction() const
{
    if (m_bInOnly)
        return MovementDirection::In;
    if (m_bOutOnly)
        return MovementDirection::Out;
    return MovementDirection::Both;
}

// The statement is remembered only after the recordset has been made. If the query throws, both
// keep their earlier values and still belong together.
bool CStockQueryDlg::open(const db::BoundStatement& statement)
{
    return RunGuarded(this, [&] {
        m_pRecordset =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
        m_strListed = statement;
    });
}

void CStockQueryDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const int rights = g_nUserRights;
    const bool admin = IsAdministratorRights(rights);
    if (!StockQueryAllowed(rights)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    for (int i = 0; i < 8; ++i)
        m_bWarehouseAllowed[i] = HasWarehouseRight(rights, i) ? 1 : 0;
    if (admin)
        m_ui->deleteButton->show();
    // The production controls need three things: a source grid to walk through, the full edition,
    // and an administrator or the production right.
    if (m_pSourceGrid && !theApp.m_bSimpleEdition && (admin || (rights & RIGHT_PRODUCTION)))
        showControls({1181, 1130, 1199}, true);
    SetControlLayout(kLayout, int(std::size(kLayout)));
    m_today = platform::Clock::today();
    m_pChart->m_today = m_today;
    m_pChart->m_dShopBase = m_dShopBase;
    m_pChart->m_pFigures = &m_figures;

    // An empty code is allowed and leaves the product unset, so the base statement is not tied to
    // one product. A code that is present but not a number closes the dialog.
    const std::optional<qint64> product =
        m_strProductCode.isEmpty() ? std::nullopt : ProductCodeOf(m_strProductCode);
    if (!m_strProductCode.isEmpty() && !product) {
        MessageBox::info(this, u"产品编码“%1”不是数字！"_s.arg(m_strProductCode));
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_strSQL = MovementBaseQuery(PostingContextFromApp(), product);
    if (product) {
        if (m_strDocType != u"生产单"_s) {
            showControls({1110, 1113, 1111, 1114, 1170, 1171, 1124, 1125, 1172, 1173}, true);
            m_ui->reconcileButton->setEnabled(false);
        }
        m_strSearch = m_strProductName;
    }
    const bool ready = RunGuarded(this, [&] {
        // Balances that are current, as they mostly are, are only read.
        if (product)
            RecomputeRunningBalance(*theApp.m_pConnection, *product, true);
        // Only the fields are wanted here; the list opens on the current month.
        const db::BoundStatement none = m_strSQL + u" AND 1=0"_s;
        m_pRecordset =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, none.sql, none.values);
        buildColumns();
        // 下一个 and 上一个 find their statement ready: the first click costs what the others do.
        if (m_pSourceGrid) {
            // Only the SQL text and the number of its values go to prepare, not the values
            // themselves; 0 takes the product's place when none is set.
            const db::BoundStatement walked =
                WalkStatement(MovementBaseQuery(PostingContextFromApp(), product.value_or(0)));
            db::Recordset::prepare(*theApp.m_pConnection, walked.sql, int(walked.values.size()));
        }
    });
    if (!ready) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    const CDateRangeTexts month = CurrentMonthRange(m_today);
    m_strDateFrom = month.from;
    m_strDateTo = month.to;
    if (auto* frame = qobject_cast<CMainFrame*>(parentWidget())) {
        const QRect pane = frame->GetViewPaneRect();
        if (pane.isValid())
            setGeometry(pane);
    }
    // The boxes must be loaded before OnDateQuery runs: it reads the dates back from them, and
    // would otherwise overwrite the month just set.
    UpdateData(false);
    m_ui->searchEdit->setFocus();
    OnDateQuery();
}

// Runs once, at opening. Statements opened later are shown through the same m_map, so they must
// return the same fields in the same order; otherwise texts land in the wrong columns.
void CStockQueryDlg::buildColumns()
{
    const QVector<db::FieldInfo> fields = FieldsOf(*m_pRecordset);
    m_nFieldCount = int(fields.size());
    m_map = MovementColumnMap(m_nFieldCount);
    m_nColumnWidths = MovementFieldWidths(fields, m_pSourceGrid != nullptr);
    m_strCaptions = MovementCaptions(theApp.m_strAppFolder, fields);
    m_grid.m_crBack = QColor(255, 255, 224);
    m_grid.StartList(m_map.Columns());
    for (int c = 0; c < m_map.Columns(); ++c) {
        const int field = m_map.fieldOfColumn[c];
        m_grid.SetItemText(0, c, m_strCaptions.value(field));
        m_grid.SetItemFormat(0, c, kCentred);
        m_grid.SetColumnWidth(c, m_nColumnWidths.value(field));
    }
}

void CStockQueryDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    // The chart is a child of the frame and sits in no layout here, so it is fitted by hand, in
    // the frame's own coordinates.
    m_pChart->setGeometry(m_ui->chartFrame->contentsRect());
    // The list keeps its height; the chart takes what the dialog grows by.
    QRect grid = m_grid.geometry();
    grid.setBottom(m_ui->chartFrame->geometry().top() - 20);
    m_grid.setGeometry(grid);
}

// Takes a field position, not a grid column. A field without a column is looked up as column -1.
QString CStockQueryDlg::fieldText(int row, int field) const
{
    return m_grid.GetItemText(row, m_map.columnOfField.value(field, -1));
}

// Empties the list down to its caption row and prepares the per-column data the added rows share.
// m_nShownRows counts the captions too, so it starts at 1 and is also the index of the next row.
// Must run after m_pRecordset is opened, because the left-aligned columns are found by its field
// names.
void CStockQueryDlg::beginRows()
{
    m_grid.SetRowCount(1);
    m_nShownRows = 1;
    m_rowFormats.fill(kCentred, qMax(0, m_map.Columns() - 1));
    m_rowEnds.assign(size_t(m_map.Columns()), 0);
    // 0 stands for no styled row yet. The rows that served as models may be gone, so a new list
    // must not copy from them.
    m_styledRows = {0, 0};
    for (int c = 1; c < m_map.Columns(); ++c) {
        const int field = m_map.fieldOfColumn[c];
        const QString name = m_pRecordset && field >= 1 && field <= m_nFieldCount
                                 ? m_pRecordset->fieldInfo(field - 1).name
                                 : QString();
        // m_rowFormats starts at column 1, hence c - 1: the format of column 3 is entry 2.
        if (IsProductTextField(name))
            m_rowFormats[c - 1] = kLeft;
    }
}

int CStockQueryDlg::takeRow()
{
    const int r = m_nShownRows++;
    // The grid grows by doubling: a row at a time would copy it for every row.
    if (r >= m_grid.GetRowCount())
        m_grid.SetRowCount(qMax(64, 2 * r));
    m_grid.SetRowHeight(r, 18);
    return r;
}

void CStockQueryDlg::styleRow(int r, bool in)
{
    // The rows of one direction look alike: the first is styled, the others copy it.
    int& like = m_styledRows[in ? 0 : 1];
    // Row 0 is the caption row and cannot be a model, so 0 can mean none. If the copy is refused,
    // the row is styled in full and becomes the model for the next ones.
    if (like > 0 && m_grid.CopyRowStyles(like, r))
        return;
    m_grid.SetItemFormats(r, 1, m_rowFormats);
    m_grid.SetCellBackColors(r, 1, m_map.Columns() - 1, in ? kInColour : kOutColour);
    like = r;
}

void CStockQueryDlg::addRow(const QStringList& texts, bool in)
{
    const int r = takeRow();
    m_grid.SetItemTexts(r, 0, texts);
    styleRow(r, in);
}

// Writes the current record as one joined text with the end of each column in m_rowEnds, reusing
// the same buffers from row to row. If the grid does not take the row that way, the texts are set
// one by one instead.
void CStockQueryDlg::addRecordRow(bool in)
{
    const int r = takeRow();
    ListRowText(*m_pRecordset, m_map, r, m_rowText, m_rowEnds.data());
    if (!m_grid.SetRowText(r, QString(m_rowText.constData(), m_rowText.size()), m_rowEnds.data(),
                           int(m_rowEnds.size())))
        m_grid.SetItemTexts(r, 0, ListRowTexts(*m_pRecordset, m_map, r));
    styleRow(r, in);
}

// Cuts the spare rows and brings m_nRowCount up to date. That count includes the captions, so
// loops over the data run from 1 and a count of 1 means an empty list.
void CStockQueryDlg::endRows()
{
    m_grid.SetRowCount(m_nShownRows);
    m_nRowCount = m_grid.GetRowCount();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CStockQueryDlg::FillGrid()
{
    fillRows(nullptr);
}

// Builds the grid, m_filled and m_figures in one pass over m_pRecordset. False means the check
// stopped the pass: rows and figures are then incomplete, and the caller has to fill again, as
// walk does.
bool CStockQueryDlg::fillRows(CBalanceCheck* check)
{
    m_filled.Clear();
    m_figures = CMovementFigures();
    beginRows();
    // The rows go in unseen and are shown once (emptied first, the list starts at its top).
    std::optional<CGridRedrawOff> redrawOff(m_grid);
    if (m_pRecordset) {
        const int total = qMax(1, m_pRecordset->recordCount());
        // Room for every row read: the grid makes its rows once.
        m_grid.SetRowCount(m_pRecordset->recordCount() + 1);
        // A field the statement lacks has a negative index; its value then counts as missing
        // instead of stopping the fill.
        const int quantity = m_pRecordset->fieldIndex(u"数量"_s);
        const int directionField = m_pRecordset->fieldIndex(u"出入库"_s);
        const int date = m_pRecordset->fieldIndex(u"日期"_s);
        const int storeName = m_pRecordset->fieldIndex(u"仓库名称"_s);
        const int storeCode = m_pRecordset->fieldIndex(u"仓库代号"_s);
        int read = 0;
        for (m_pRecordset->moveFirst(); !m_pRecordset->isEOF(); m_pRecordset->moveNext()) {
            const std::optional<double> number =
                quantity >= 0 ? m_pRecordset->number(quantity) : std::nullopt;
            // resize(0) empties the text but keeps its memory, so the buffer is not allocated anew
            // for every record.
            m_cellText.resize(0);
            if (directionField >= 0)
                m_pRecordset->appendText(directionField, m_cellText);
            // dir is a view into m_cellText, so that buffer must not change until the record is
            // done with. The warehouse name and code are read into buffers of their own for that
            // reason.
            const QStringView dir = QStringView(m_cellText).trimmed();
            if (check && !check->Next(*m_pRecordset, number, dir))
                return false;
            m_storeName.resize(0);
            m_storeCode.resize(0);
            if (storeName >= 0)
                m_pRecordset->appendText(storeName, m_storeName);
            if (storeCode >= 0)
                m_pRecordset->appendText(storeCode, m_storeCode);
            // Comes before the date test, so a warehouse row without a date still counts in
            // warehouseNet, which is what 仓库数 is compared with.
            if (!IsShopMovement(m_storeName, m_storeCode))
                m_figures.AddWarehouseRow(number, dir);
            const std::optional<QDate> day = date >= 0 ? m_pRecordset->date(date) : std::nullopt;
            if (!day) {
                // A row without a date is left out of the list, but its quantity counts.
                m_figures.AddFilledRow(number, dir, std::nullopt, m_today);
                continue;
            }
            m_figures.AddFilledRow(number, dir, day, m_today);
            addRecordRow(dir == u"入库"_s);
            // Only listed records are kept, so m_filled matches the grid rows; OnSave hands both
            // to SaveMovementRows.
            m_filled.Keep(*m_pRecordset);
            // With 12000 records, the 3000th listed row reports 25. The product is taken in 64
            // bits because read * 100 would overflow an int beyond some 21 million rows.
            if (++read % 1000 == 0)
                ReportProgress(int(qint64(read) * 100 / total));
        }
    }
    // Undated records leave some of the reserved rows unused. They are cut while redrawing is
    // still off, so the empty rows are not seen.
    m_grid.SetRowCount(m_nShownRows);
    redrawOff.reset();
    endRows();
    // Compares the stored quantity with the net of the rows just read. That says something only
    // when all of the product's rows are listed, so OnDateQuery disables the button again after
    // its fill.
    m_ui->reconcileButton->setEnabled(m_dWarehouseQty != m_figures.warehouseNet);
    // A number typed into the plan box is replaced at each fill by the one worked out from the new
    // figures.
    m_nNextMonthPlan = m_figures.NextMonthPlan(m_today);
    UpdateData(false);
    update();
    m_pChart->update();
    return true;
}

// Reads the boxes, then joins dates and direction into one condition. A refusal is shown here, so
// a caller that gets nothing back simply returns.
std::optional<db::BoundStatement> CStockQueryDlg::dateRangeCondition(const QString& fromRefusal,
                                                                     const QString& toRefusal)
{
    UpdateData(true);
    QString refusal;
    std::optional<db::BoundStatement> condition = DateRangeCondition(
        m_strDateFrom, m_strDateTo, direction(), fromRefusal, toRefusal, &refusal);
    if (!condition)
        MessageBox::show(this, refusal, u"提示"_s);
    return condition;
}

void CStockQueryDlg::OnDateQuery()
{
    const std::optional<db::BoundStatement> condition =
        dateRangeCondition(u"日期1格式不对！"_s, u"日期2格式不对！"_s);
    if (!condition)
        return;
    if (open(m_strSQL + *condition + u" Order by 日期"_s))
        FillGrid();
    // The fill may just have enabled reconciling. A date range can leave out part of the product's
    // movements, so neither reconciling nor a stocktake may start from it.
    m_ui->reconcileButton->setEnabled(false);
    m_ui->stocktakeButton->setEnabled(false);
}

void CStockQueryDlg::OnPrevMonth()
{
    UpdateData(true);
    // Only the date boxes move; the list stays until a query is run. When StepMonth returns false
    // the boxes are not reloaded.
    if (StepMonth(m_strDateFrom, -1, &m_strDateFrom, &m_strDateTo))
        UpdateData(false);
}

void CStockQueryDlg::OnNextMonth()
{
    UpdateData(true);
    if (StepMonth(m_strDateFrom, 1, &m_strDateFrom, &m_strDateTo))
        UpdateData(false);
}

// Leaves the date boxes as they are but does not apply them: the list runs over all dates, with
// search text and direction cleared.
void CStockQueryDlg::OnShowAll()
{
    m_strSearch.clear();
    m_bInOnly = 0;
    m_bOutOnly = 0;
    UpdateData(false);
    if (open(m_strSQL + u" Order by 日期"_s))
        FillGrid();
}

void CStockQueryDlg::OnInOnly()
{
    showOneDirection(m_bInOnly, m_bOutOnly);
}

void CStockQueryDlg::OnOutOnly()
{
    showOneDirection(m_bOutOnly, m_bInOnly);
}

// clicked and other refer to m_bInOnly and m_bOutOnly themselves, so after UpdateData(true) they
// hold the new state of the boxes; passed by value, they would hold the state before the click.
// The date boxes play no part in this list.
void CStockQueryDlg::showOneDirection(const int& clicked, int& other)
{
    UpdateData(true);
    if (clicked)
        other = 0;
    UpdateData(false);
    if (open(m_strSQL + DirectionCondition(direction())))
        FillGrid();
}

void CStockQueryDlg::OnSearch()
{
    const std::optional<db::BoundStatement> condition =
        dateRangeCondition(u"日期格1式不对！"_s, u"日期格2式不对！"_s);
    if (!condition)
        return;
    if (!open(m_strSQL + *condition + u" Order by 日期"_s))
        return;
    // Without a search text this is the plain date query, so the ordinary fill does the work.
    if (m_strSearch.isEmpty()) {
        FillGrid();
        return;
    }
    const CSearchTerms terms = SplitSearchText(m_strSearch);
    m_figures.ResetForSearch();
    m_filled.Clear();
    beginRows();
    std::optional<CGridRedrawOff> redrawOff(m_grid);
    const int quantity = m_pRecordset->fieldIndex(u"数量"_s);
    const int directionField = m_pRecordset->fieldIndex(u"出入库"_s);
    const int date = m_pRecordset->fieldIndex(u"日期"_s);
    for (m_pRecordset->moveFirst(); !m_pRecordset->isEOF(); m_pRecordset->moveNext()) {
        // The row number is the next free row, so the hits are numbered without gaps. mid(1) keeps
        // that number out of the match: searching for 5 does not find a record merely because it
        // would be row 5.
        QStringList texts = ListRowTexts(*m_pRecordset, m_map, m_nShownRows);
        if (!RowMatches(texts.mid(1), terms))
            continue;
        const QVariant qty = quantity >= 0 ? m_pRecordset->value(quantity) : QVariant();
        const QString dir = directionField >= 0
                                ? m_pRecordset->value(directionField).toString().trimmed()
                                : QString();
        // Unlike fillRows, a matching record without a date is listed here as well as counted.
        m_figures.AddSearchedRow(qty.isNull() ? std::nullopt : std::optional(qty.toDouble()), dir,
                                 date >= 0 ? m_pRecordset->date(date) : std::nullopt, m_today);
        addRow(texts, dir == u"入库"_s);
        m_filled.Keep(*m_pRecordset);
    }
    m_grid.SetRowCount(m_nShownRows);
    redrawOff.reset();
    endRows();
    UpdateData(false);
    m_ui->searchEdit->setFocus();
    // The hits are only some of the movements, so their sum cannot be held against 仓库数.
    m_ui->reconcileButton->setEnabled(false);
    m_ui->stocktakeButton->setEnabled(false);
    m_pChart->update();
}

void CStockQueryDlg::OnGridClick(int row, int column)
{
    // The search box is read first, so the clicked cell is combined with what the operator has
    // typed and not with an older text.
    UpdateData(true);
    m_nClickedRow = row;
    const QString cell = m_grid.GetItemText(row, column);
    m_strSearch = SearchWithClickedText(m_strSearch, cell);
    UpdateData(false);
    m_ui->deleteButton->setEnabled(true);
}

// Moves one row in the source grid, takes the product's data from there and lists all its
// movements. The row has already moved when a code turns out not to be a number, so another click
// goes on past it.
void CStockQueryDlg::walk(bool forward)
{
    UpdateData(true);
    if (!m_pSourceGrid)
        return;
    const int last = m_pSourceGrid->GetRowCount() - 1;
    if (forward) {
        // Row 0 of the source grid holds captions, so valid rows are 1 to last. With last = 3, a
        // step from row 2 lands on 3 and disables the next button at once.
        if (m_nSourceRow >= last) {
            m_ui->nextProductButton->setEnabled(false);
            return;
        }
        ++m_nSourceRow;
        m_ui->previousProductButton->setEnabled(true);
        m_ui->nextProductButton->setEnabled(m_nSourceRow != last);
    } else {
        if (m_nSourceRow <= 1) {
            m_ui->previousProductButton->setEnabled(false);
            return;
        }
        --m_nSourceRow;
        m_ui->nextProductButton->setEnabled(true);
        m_ui->previousProductButton->setEnabled(m_nSourceRow != 1);
    }
    // Columns are found by caption because the source grid decides their order. The search starts
    // at column 1, and -1 means there is no such column.
    auto column = [this](const QString& caption) {
        for (int c = 1; c < m_pSourceGrid->GetColumnCount(); ++c) {
            if (m_pSourceGrid->GetItemText(0, c) == caption)
                return c;
        }
        return -1;
    };
    const std::pair<QString*, QString> texts[] = {{&m_strProductCode, u"产品编码"_s},
                                                  {&m_strCategory, u"产品类别"_s},
                                                  {&m_strProductName, u"产品名称"_s},
                                                  {&m_strUnit, u"单位"_s},
                                                  {&m_strWarehouseCode, u"仓库代号"_s}};
    // A text whose column is missing keeps its value, while a missing number below becomes 0.
    for (const auto& [member, caption] : texts) {
        const int c = column(caption);
        if (c > 0)
            *member = m_pSourceGrid->GetItemText(m_nSourceRow, c);
    }
    const std::pair<double*, QString> numbers[] = {
        {&m_dShopBase, u"门店基数"_s}, {&m_dWarehouseQty, u"仓库数"_s}, {&m_dShopQty, u"门店数"_s}};
    for (const auto& [member, caption] : numbers) {
        const int c = column(caption);
        *member = c > 0 ? fieldtext::LeadingNumber(m_pSourceGrid->GetItemText(m_nSourceRow, c)) : 0;
    }
    // The chart holds its own copy of the shop base, so it has to be set again for each product.
    m_pChart->m_dShopBase = m_dShopBase;
    m_ui->shopQtyLabel->setVisible(m_dShopQty != 0);
    m_ui->shopQtyEdit->setVisible(m_dShopQty != 0);
    m_strSearch = m_strProductName;
    // The boxes are filled once: by the fill, or here when the product is not listed.
    const std::optional<qint64> product = ProductCodeOf(m_strProductCode);
    if (!product) {
        UpdateData(false);
        MessageBox::info(this, u"产品编码“%1”不是数字！"_s.arg(m_strProductCode));
        return;
    }
    // From here on the date queries, searches and stocktake work on this product, because they
    // build on m_strSQL.
    m_strSQL = ProductMovementsQuery(*product);
    auto reopen = [this] {
        m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strListed.sql,
                                                       m_strListed.values);
    };
    if (!RunGuarded(this, [&] {
            m_strListed = WalkStatement(m_strSQL);
            reopen();
        })) {
        UpdateData(false);
        return;
    }
    // Going forward, the list's own read checks the balances (it reads them in the order they
    // run); when one is not current they are written and the list read again.
    std::optional<CBalanceCheck> check;
    if (forward)
        check.emplace(*m_pRecordset);
    // The check was made for the recordset read first. After a rewrite that one is replaced, so
    // the second fill runs without a check; if nothing was written, the records already read are
    // filled again from the start.
    if (!fillRows(check ? &*check : nullptr)) {
        // Should the write fail (the operator is told), the list shows the rows as read.
        RunGuarded(this, [&] {
            if (RecomputeRunningBalance(*theApp.m_pConnection, *product, true) > 0)
                reopen();
        });
        FillGrid();
    }
    if (IsAdministratorRights(g_nUserRights))
        m_ui->reconcileButton->show();
    m_ui->stocktakeButton->show();
    // A stocktake may start from here because the walk lists the product's movements without a
    // date limit.
    m_ui->stocktakeButton->setEnabled(true);
}

void CStockQueryDlg::OnNextProduct()
{
    walk(true);
}

void CStockQueryDlg::OnPrevProduct()
{
    walk(false);
}

void CStockQueryDlg::OnChartMode()
{
    // The figures for all three lines are already in m_figures, so ticking a line needs a repaint
    // but no query.
    UpdateData(true);
    m_pChart->update();
}

CQueryProduct CStockQueryDlg::queryProduct() const
{
    CQueryProduct product;
    // A code that is not a number becomes 0 here; no message is given.
    product.code = ProductCodeOf(m_strProductCode).value_or(0);
    product.category = m_strCategory;
    product.name = m_strProductName;
    product.unit = m_strUnit;
    product.warehouseCode = m_strWarehouseCode;
    product.warehouseQty = m_dWarehouseQty;
    return product;
}

// Offers two ways to bring 仓库数 and the movements together. With 仓库数 12 and a net of 10 it first
// offers to set the quantity to 10; if that is declined, it offers an 入库 movement of 2. With 仓库数 8
// the second offer is an 出库 of 2. The slips of the listed rows are checked before either.
void CStockQueryDlg::ReconcileStock()
{
    QVector<CListedMovement> rows;
    for (int r = 1; r < m_nRowCount; ++r)
        rows.append({fieldText(r, kSlip), fieldText(r, kWarehouseCode), fieldText(r, kDirection)});
    CReport check;
    if (!RunGuarded(this, [&] { check = CheckSlipHeaders(*theApp.m_pConnection, rows); }))
        return;
    if (check.Refused()) {
        ShowReport(this, check);
        return;
    }
    UpdateData(true);
    // The shop's rows are 门店数's: 仓库数 is judged by the warehouses' rows alone.
    const double net = m_figures.warehouseNet;
    const double difference = m_dWarehouseQty - net;
    if (difference == 0) {
        m_ui->reconcileButton->setEnabled(false);
        MessageBox::show(this, u"不需要补平"_s, u"提示"_s);
        return;
    }
    // With only one direction listed, the net lacks the other side and the difference would be far
    // off.
    if (m_bInOnly || m_bOutOnly) {
        MessageBox::show(this, u"请去掉出库入库选择后再补平"_s, u"提示"_s);
        return;
    }
    const CQueryProduct product = queryProduct();
    CReconcileResult result;
    const bool setQty =
        MessageBox::question(this, u"把仓库数改成%1吗？"_s.arg(fieldtext::FixedText(net, 2)),
                             MessageBox::Icon::Information) == ui::IDYES;
    if (setQty) {
        result = ReconcileWarehouseQty(*theApp.m_pConnection, product.code, m_dWarehouseQty, net);
    } else {
        const QString question =
            difference > 0
                ? u"增加一条入库%1的记录吗？"_s.arg(fieldtext::FixedText(difference, 2))
                : u"增加一条出库%1的记录吗？"_s.arg(fieldtext::FixedText(-difference, 2));
        if (MessageBox::question(this, question, MessageBox::Icon::Information) != ui::IDYES)
            return;
        result = AppendReconcilingMovement(PostingContextFromApp(), product, difference);
    }
    ShowReport(this, result.report);
    if (result.report.Refused()) {
        // Nothing was written: the list and 仓库数 are shown as they stand now.
        relist();
        return;
    }
    if (!result.written)
        return;
    // 仓库数 set to what the listed rows add up to changes no row: the list stands as it is
    // unless a save made elsewhere meanwhile moved the figures.
    m_dWarehouseQty = result.warehouseQty;
    if (setQty && result.warehouseQty == net) {
        m_ui->reconcileButton->setEnabled(false);
        UpdateData(false);
        return;
    }
    relist();
}

// Reads the product's quantities and the rows of m_strListed again. The quantities must come
// before FillGrid, which compares 仓库数 with the new net and loads the boxes. A product that is not
// found keeps the quantities it had.
void CStockQueryDlg::relist()
{
    const std::optional<qint64> code = ProductCodeOf(m_strProductCode);
    if (!code)
        return;
    if (!RunGuarded(this, [&] {
            if (const std::optional<CProductFigures> figures =
                    ReadProductFigures(*theApp.m_pConnection, *code)) {
                m_dWarehouseQty = figures->warehouseQty;
                m_dShopQty = figures->shopQty;
            }
            m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strListed.sql,
                                                           m_strListed.values);
        }))
        return;
    FillGrid();
}

void CStockQueryDlg::TakeStock()
{
    // No stock and no listed movement leaves nothing to count, so the button goes away without a
    // question.
    if (m_dWarehouseQty == 0 && m_nRowCount <= 1) {
        m_ui->stocktakeButton->hide();
        return;
    }
    if (MessageBox::question(this, u"盘点后将删除现有的出入库记录，确定吗？"_s,
                             MessageBox::Icon::Information) != ui::IDYES) {
        // Declining the count still leaves the milder choice of working out the running balances
        // anew, which asks for no deletion.
        if (MessageBox::question(this, u"是否重新计算库存余数？"_s,
                                 MessageBox::Icon::Information) == ui::IDYES)
            RunGuarded(this, [&] {
                RecomputeRunningBalance(*theApp.m_pConnection, queryProduct().code, false);
            });
        return;
    }
    UpdateData(true);
    if (m_bInOnly || m_bOutOnly) {
        MessageBox::show(this, u"请去掉出库入库选择后再盘点"_s, u"提示"_s);
        return;
    }
    // The leading :: is needed: without it the name finds this method, which takes no arguments,
    // and the call would not compile.
    const CReport report = ::TakeStock(PostingContextFromApp(), queryProduct());
    if (report.Refused()) {
        ShowReport(this, report);
        relist();
        return;
    }
    if (!RunGuarded(this, [&] {
            m_strListed = m_strSQL + u" Order by 日期"_s;
            m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strListed.sql,
                                                           m_strListed.values);
        }))
        return;
    // The count row, and the shop's rows, which a count of the warehouses keeps.
    FillGrid();
    // The button comes back when the operator walks to another product.
    m_ui->stocktakeButton->hide();
}

void CStockQueryDlg::OnAddToPlan()
{
    UpdateData(true);
    if (m_nNextMonthPlan < 1 || m_nRowCount < 2)
        return;
    // Product and category come from the first listed row and not from the dialog's members, so
    // this also works when no product was given. In a list of several products the first row
    // decides.
    const std::optional<qint64> product = ProductCodeOf(fieldText(1, kCode));
    if (!product)
        return;
    const QString category = fieldText(1, kCategory);
    RunGuarded(this, [&] {
        AddToProductionPlan(PostingContextFromApp(), *product, category, m_nNextMonthPlan);
    });
}

void CStockQueryDlg::OnSave()
{
    m_ui->saveButton->setEnabled(false);
    GridRows rows;
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        // The save wants texts by field position, whatever order the grid shows: field 7 shown in
        // column 3 goes to row[7]. Fields without a column stay empty, and entry 0 is the row
        // number.
        QStringList row(m_nFieldCount + 1);
        row[0] = m_grid.GetItemText(r, 0);
        for (int c = 1; c < m_map.Columns(); ++c) {
            const int field = m_map.fieldOfColumn[c];
            if (field >= 1 && field <= m_nFieldCount)
                row[field] = m_grid.GetItemText(r, c);
        }
        rows.append(row);
    }
    CReport report;
    // The report is made outside the guarded call, so whatever was noted in it before a failure is
    // still shown.
    RunGuarded(this, [&] {
        SaveMovementRows(PostingContextFromApp(), m_strListed, rows, m_filled, report);
    });
    ShowReport(this, report);
}

void CStockQueryDlg::OnDelete()
{
    const int row = FocusedRowToDelete(this, m_grid);
    // Row 0 means there is no row to delete; it is the caption row.
    if (row == 0 || !ConfirmDeleteDespiteStatistics(this))
        return;
    m_ui->deleteButton->setEnabled(false);
    // The key is read before the row goes: after DeleteRow the same index would belong to another
    // movement.
    const QString key = fieldText(row, kKey);
    bool deleted = false;
    if (!RunGuarded(this, [&] { deleted = DeleteMovement(*theApp.m_pConnection, key); }))
        return;
    if (!deleted)
        return;
    // The kept record goes together with its row, so that m_filled still matches the grid at the
    // next save.
    m_filled.Forget(key.trimmed());
    m_grid.DeleteRow(row);
    m_nRowCount = m_grid.GetRowCount();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CStockQueryDlg::OnPrint()
{
    QVector<int> screen;
    for (int c = 0; c <= m_nFieldCount && c < m_grid.GetColumnCount(); ++c)
        screen.append(m_grid.GetColumnWidth(c));
    const QVector<int> widths = MovementPrintWidths(theApp.m_strDataFolder, screen);
    for (int c = 0; c < widths.size(); ++c)
        m_grid.SetColumnWidth(c, widths[c]);
    m_grid.SetWindowText(u"出入库单"_s);
    CPrintJob job;
    const std::pair<QString, int> printed[] = {
        {u"产品名称"_s, 300}, {u"数量"_s, 150}, {u"单位"_s, 1}, {u"理由"_s, 200}, {u"备注"_s, 200}};
    for (const auto& [name, width] : printed) {
        // A missing field has index -1 and becomes 0 here, which is the row number's position; the
        // test for field > 0 keeps that column from being taken for it.
        const int field = m_pRecordset ? m_pRecordset->fieldIndex(name) + 1 : 0;
        const int c = m_map.columnOfField.value(field, -1);
        if (field > 0 && c > 0)
            job.SetColumn(c, width);
    }
    if (!print::Printer::choose(this))
        return;
    PrintGrid(&m_grid, job, this);
}

void CStockQueryDlg::OnCancel()
{
    QVector<int> widths;
    for (int c = 0; c <= m_nFieldCount && c < m_grid.GetColumnCount(); ++c)
        widths.append(m_grid.GetColumnWidth(c));
    // The early exits of OnInitDialog call EndDialog directly, so they do not store widths; only
    // closing through here does.
    StoreMovementListWidths(theApp.m_strAppFolder, widths);
    EndDialog(ui::IDCANCEL);
}
