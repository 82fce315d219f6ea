/*
 * Runs a window of two lists, production orders above and their lines below. Queries by date,
 * status or content fill both lists, a click on an order loads that order's lines, and a click on
 * a line draws its process steps on an overlay. Each opening of a recordset also keeps its
 * statement, and the saves hand that statement to the savers with the grid's texts and the record
 * of the rows filled. The column maps are built from the opened recordsets in OnInitDialog, and no
 * cell can be read by field before that. UpdateData(true) has to run before a handler uses the
 * filter members, and UpdateData(false) after it changes them.
 */
#include "production/ProductionOrderQueryDlg.h"

#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/clock/Clock.h"
#include "platform/print/FontMap.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/DocumentKinds.h"
#include "posting/FieldText.h"
#include "posting/Report.h"
#include "production/ProductionLineDlg.h"
#include "production/ProductionPlanDlg.h"
#include "production/ProductionPurchaseDlg.h"
#include "production/rules/ProductionPrint.h"
#include "production/rules/ProductionSaver.h"
#include "ui/DispatchRegistry.h"
#include "ui/ListGridFill.h"
#include "ui/MainFrame.h"
#include "ui/MervantaView.h"
#include "ui/Progress.h"
#include "ui/RadioGroup.h"
#include "ui/RowDeletion.h"
#include "ui/ShowReport.h"
#include "ui/print/OrderPreviewDlg.h"
#include "ui/print/PrintGrid.h"
#include "ui_ProductionOrderQueryDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Field positions of 生产单 and 生产明细 the dialog reads.
constexpr int kOrderCode = 1;
constexpr int kOrderDate = 2;
constexpr int kOrderAuthor = 5;
constexpr int kOrderName = 6;
constexpr int kOrderCustomer = 7;
constexpr int kOrderStatus = 8;
constexpr int kOrderNumber = 10;
constexpr int kLineName = 5;
// Taken from the line-field table of the document kinds, while the other positions here are
// written out; LineFields has to stay usable at compile time for this.
constexpr int kLineQuantity = LineFields(CDocKind::ProductionOrder).quantityField;
constexpr int kLineStatus = 8;
constexpr int kLineRemark = 9;
constexpr int kLineModel = 10;
constexpr int kLineColor = 11;
constexpr int kLineFabric = 12;
constexpr int kLineRequirements = 13;
constexpr int kLineDelivery = 14;
constexpr int kLineUpholsterer = 15;
constexpr int kLineSewer = 16;
constexpr int kLineCutter = 17;
constexpr int kLineFoam = 18;
constexpr int kLineCarpenter = 19;
constexpr int kLineInspection = 21;
constexpr int kLineWarehouse = 22;
constexpr int kLineCustomer = 29;

// Control ids and how each follows a resize. The order grid (1001) only widens, the line grid
// (1002) takes the extra height as well, and the splitter bar (1021) widens with them.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},          {2, LAYOUT_MOVE_XY, 100},
    {1018, LAYOUT_MOVE_XY, 100},       {1019, LAYOUT_MOVE_XY, 100},
    {1181, LAYOUT_MOVE_XY, 100},       {5, LAYOUT_MOVE_XY, 100},
    {1095, LAYOUT_MOVE_XY, 100},       {1191, LAYOUT_MOVE_XY, 100},
    {1013, LAYOUT_MOVE_XY, 100},       {1001, LAYOUT_GROW_X, 100},
    {1007, LAYOUT_GROW_X, 100},        {1021, LAYOUT_GROW_X, 100},
    {1002, LAYOUT_GROW_XY, 100},       {1008, LAYOUT_GROW_XY, 100},
    {1077, LAYOUT_MOVE_Y, 100},        {1078, LAYOUT_MOVE_Y, 100},
    {1079, LAYOUT_MOVE_Y, 100},        {1080, LAYOUT_MOVE_Y, 100},
    {1081, LAYOUT_MOVE_Y, 100},        {1142, LAYOUT_MOVE_Y, 100},
    {1143, LAYOUT_MOVE_Y, 100},        {1164, LAYOUT_MOVE_Y, 100},
    {1075, LAYOUT_MOVE_Y, 100},        {1125, LAYOUT_MOVE_Y, 100},
    {1124, LAYOUT_MOVE_Y, 100},        {1098, LAYOUT_GROW_X_MOVE_Y, 100},
    {1190, LAYOUT_GROW_X_MOVE_Y, 100},
};
// A row added to or dropped from the table needs this count changed with it, so a row lost by
// accident stops the build.
static_assert(std::size(kLayout) == 27);

} // namespace

CProcessChartOverlay::CProcessChartOverlay(QWidget* parent) : QWidget(parent)
{
    // The overlay covers the whole dialog above its controls: mouse events have to pass through it
    // to reach the grids and buttons, and without a background of its own the controls stay
    // visible beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CProcessChartOverlay::SetSteps(QVector<CProcessStep> steps)
{
    // An empty list wipes the chart, since the repaint then returns before it draws anything.
    m_steps = std::move(steps);
    update();
}

void CProcessChartOverlay::paintEvent(QPaintEvent*)
{
    if (m_steps.isEmpty())
        return;
    QPainter painter(this);
    const QFontMetrics measure(font());
    QFont label = print::makeFont(u"仿宋"_s, 12, 400);
    label.setHintingPreference(QFont::PreferDefaultHinting);
    // The top of a step is worked out from the dialog's height, so the chart follows a resize; the
    // widget's own height serves only when it has no parent.
    const int height = parentWidget() ? parentWidget()->height() : this->height();
    for (const CProcessStep& step : std::as_const(m_steps)) {
        const QRect box(step.Left(), step.Top(height), step.Width(), step.Height());
        const bool done = step.state == CProcessStep::State::Done;
        painter.setPen(Qt::black);
        painter.setBrush(done ? QColor(204, 232, 207) : QColor(Qt::white));
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; taking 1
        // off both keeps the box within the step's size.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // The label is blue for a done step, red for a paid one and green for any other state.
        // Only a done step gets the tinted box, so a paid one differs from the rest by its label
        // alone.
        QColor colour(70, 160, 80);
        if (done)
            colour = QColor(0, 0, 255);
        else if (step.state == CProcessStep::State::Paid)
            colour = QColor(255, 0, 0);
        // The label is placed by the extent of the dialog's own font, as it always was.
        const int cx = measure.horizontalAdvance(step.name);
        const int cy = measure.height();
        // A name 40 wide in a box 100 wide at left 10 starts at 10 + (100 - 40) / 2 + 5 = 45. A
        // name as wide as the box or wider starts at the box's left edge and runs over its right
        // one.
        const int x = cx < box.width() ? box.left() + (box.width() - cx) / 2 + 5 : box.left();
        const int y = box.top() + (box.height() - cy) / 2 + 2;
        painter.setPen(colour);
        painter.setFont(label);
        // Drawing at a point places the baseline there, so the ascent is added to turn the label's
        // top into its baseline.
        painter.drawText(QPoint(x, y + QFontMetrics(label).ascent()), step.name);
    }
}

CProductionOrderQueryDlg::CProductionOrderQueryDlg(QWidget* parent)
    : CLayoutDialog(parent), m_pParentFrame(parent), m_ui(new Ui::CProductionOrderQueryDlg)
{
    m_ui->setupUi(this);
    m_progress = m_ui->progress;
    DDX_Grid(this, 1001, m_gridOrders);
    DDX_Grid(this, 1002, m_gridLines);
    // The dialog owns the overlay as its child. It is created after the form's controls and raised
    // so that it paints over them.
    m_pChart = new CProcessChartOverlay(this);
    m_pChart->setGeometry(rect());
    m_pChart->raise();

    // clicked comes only from the user, not from setChecked, so UpdateData(false) can set the
    // radios and the sort box without starting a query.
    for (QRadioButton* radio : {m_ui->statusRadio0, m_ui->statusRadio1, m_ui->statusRadio2,
                                m_ui->statusRadio3, m_ui->statusRadio4})
        connect(radio, &QRadioButton::clicked, this, &CProductionOrderQueryDlg::OnStatusFilter);
    connect(m_ui->sortCheck, &QCheckBox::clicked, this,
            &CProductionOrderQueryDlg::OnSortByDeliveryDate);
    connect(m_ui->dateQueryButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnDateQuery);
    connect(m_ui->contentQueryButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnContentQuery);
    connect(m_ui->previousMonthButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnPreviousMonth);
    connect(m_ui->nextMonthButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnNextMonth);
    connect(m_ui->saveOrdersButton, &QPushButton::clicked, this, &CProductionOrderQueryDlg::OnOK);
    connect(m_ui->saveLinesButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnSaveLines);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CProductionOrderQueryDlg::OnDelete);
    connect(m_ui->detailButton, &QPushButton::clicked, this, &CProductionOrderQueryDlg::OnDetail);
    connect(m_ui->printListButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnPrintList);
    connect(m_ui->printFormButton, &QPushButton::clicked, this,
            &CProductionOrderQueryDlg::OnPrintForm);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CProductionOrderQueryDlg::reject);
    m_gridOrders.OnFocusChanged(
        this, [this](int row, int column) { OnOrderGridClick(row, column); }, 1);
    m_gridLines.OnFocusChanged(this, [this](int row, int) { OnLineGridClick(row); });
    connect(&m_wndSplitter, &CSplitterBar::moved, this, &CProductionOrderQueryDlg::OnSplitterMoved);
}

CProductionOrderQueryDlg::~CProductionOrderQueryDlg() = default;

void CProductionOrderQueryDlg::UpdateData(bool save)
{
    // One list serves reading and writing m_nStatus, and StatusQueries receives that number, so
    // changing the order of the radios changes what a number selects.
    const auto radios = {m_ui->statusRadio0, m_ui->statusRadio1, m_ui->statusRadio2,
                         m_ui->statusRadio3, m_ui->statusRadio4};
    if (save) {
        m_nStatus = CheckedRadio(radios);
        m_bSortByDeliveryDate = m_ui->sortCheck->isChecked() ? 1 : 0;
        m_bPrintTwoLines = m_ui->twoLinesCheck->isChecked() ? 1 : 0;
        m_strDateFrom = m_ui->dateFromEdit->text();
        m_strDateTo = m_ui->dateToEdit->text();
        m_strContent = m_ui->contentEdit->text();
        return;
    }
    CheckRadio(radios, m_nStatus);
    m_ui->sortCheck->setChecked(m_bSortByDeliveryDate != 0);
    m_ui->twoLinesCheck->setChecked(m_bPrintTwoLines != 0);
    m_ui->dateFromEdit->setText(m_strDateFrom);
    m_ui->dateToEdit->setText(m_strDateTo);
    m_ui->contentEdit->setText(m_strContent);
}

QString CProductionOrderQueryDlg::companyName() const
{
    if (auto* frame = qobject_cast<CMainFrame*>(m_pParentFrame)) {
        if (CMervantaView* view = frame->GetView())
            return view->m_strCompanyName;
    }
    // Without the main window (a test): what the view would show.
    bool ok = false;
    const QString first = text::readFirstLine(theApp.m_strDataFolder + u"Info.txt"_s, &ok);
    return ok ? first : u"XX公司生产管理系统"_s;
}

void CProductionOrderQueryDlg::setupGrid(CDropDownGridCtrl& grid, const QStringList& names,
                                         const QVector<int>& widths,
                                         const QVector<int>& fieldOfColumn, const QColor& back)
{
    grid.m_bEditable = true;
    grid.m_crBack = back;
    grid.StartList(int(fieldOfColumn.size()));
    for (int c = 0; c < fieldOfColumn.size(); ++c) {
        // Titles and widths are indexed by field, the grid by column. A field outside the lists
        // gets an empty title and width 0 from value().
        const int field = fieldOfColumn[c];
        grid.SetItemText(0, c, names.value(field));
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        grid.SetColumnWidth(c, widths.value(field));
    }
}

void CProductionOrderQueryDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const int rights = g_nUserRights;
    // Refused before a recordset is opened, so nothing below may be relied on in a dialog that
    // ended here.
    if (!ProductionQueryAllowed(rights)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    for (int i = 0; i < 8; ++i)
        m_bWarehouseRight[i] = IsAdministratorRights(rights) || HasWarehouseRight(rights, i);
    // The code only switches these on: without the edit right they keep the state the form gives
    // them. Later handlers enable and disable the delete button but never show it, so it stays
    // hidden for a user whose form hides it.
    if (ProductionEditAllowed(rights)) {
        m_ui->saveOrdersButton->setEnabled(true);
        m_ui->saveLinesButton->setEnabled(true);
        m_ui->deleteButton->show();
    }
    SetControlLayout(kLayout, int(std::size(kLayout)));

    m_strOrderSql = ProductionOrderBaseQuery(PostingContextFromApp(), companyName());
    // Built upon the order query, so it has to come second.
    m_strLineSql = ProductionLineBaseQuery(m_strOrderSql);
    const bool ready = RunGuarded(this, [this] {
        // This opening supplies the field list for the maps below; the date query at the end of
        // the method replaces it with the rows to show.
        openOrders(m_strOrderSql + u" order by 单据编号"_s);
        const CDateRange range =
            InitialDateRange(*theApp.m_pConnection, m_strOrderSql, platform::Clock::today());
        m_strDateFrom = range.from;
        m_strDateTo = range.to;

        // Titles, widths and maps all come from the recordset's own fields, so the orders must be
        // open by now.
        const QVector<db::FieldInfo> orderFields = FieldsOf(*m_pOrderRs);
        m_nOrderCols = int(orderFields.size());
        m_szOrderFieldNames = FieldTitles(orderFields);
        m_nOrderColumnWidths = OrderFieldWidths(orderFields);
        m_orderMap = OrderColumnMap(m_nOrderCols);
        m_nOrderFieldOfColumn = m_orderMap.fieldOfColumn;
        m_nOrderColumnOfField = m_orderMap.columnOfField;
        setupGrid(m_gridOrders, m_szOrderFieldNames, m_nOrderColumnWidths, m_nOrderFieldOfColumn,
                  QColor(255, 255, 224));

        // Only the fields are wanted here.
        openLines(u"SELECT * FROM 生产明细 WHERE 1=0"_s);
        const QVector<db::FieldInfo> lineFields = FieldsOf(*m_pLineRs);
        m_nLineCols = int(lineFields.size());
        m_szLineFieldNames = FieldTitles(lineFields);
        m_nLineColumnWidths = LineFieldWidths(lineFields);
        m_lineMap = LineColumnMap(lineFields);
        m_nLineFieldOfColumn = m_lineMap.fieldOfColumn;
        m_nLineColumnOfField = m_lineMap.columnOfField;
        setupGrid(m_gridLines, m_szLineFieldNames, m_nLineColumnWidths, m_nLineFieldOfColumn,
                  QColor(70, 160, 80));
    });
    // A failure can leave the maps half built, so the dialog ends before a grid is filled through
    // them.
    if (!ready) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    const QStringList& words = ProductionStatusWords();
    const int orderStatus = m_nOrderColumnOfField.value(kOrderStatus);
    const int lineStatus = m_nLineColumnOfField.value(kLineStatus);
    // The choices are numbered from 1, so the first word goes to place 1. A field missing from the
    // map reads as column 0, which holds the row numbers, and the test for > 0 leaves it out; the
    // other test keeps the column below 50.
    for (int i = 0; i < words.size(); ++i) {
        if (orderStatus > 0 && orderStatus < 50)
            m_gridOrders.m_strChoices[orderStatus][i + 1] = words[i];
        if (lineStatus > 0 && lineStatus < 50)
            m_gridLines.m_strChoices[lineStatus][i + 1] = words[i];
    }
    // Has to come before the date query, which begins by copying the boxes into the members:
    // without it the initial date range would be lost to whatever the boxes held.
    UpdateData(false);
    OnDateQuery();
}

void CProductionOrderQueryDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    // The overlay is not in the layout table, so it is stretched over the dialog by hand at each
    // resize.
    m_pChart->setGeometry(rect());
    // The bar is made once, at the first resize after initialisation, because its place is taken
    // from the geometry the line group has by then.
    if (!m_bSplitterCreated && isInitialised()) {
        m_bSplitterCreated = true;
        QRect place = m_ui->splitterPlace->geometry();
        // With the line group's top at 300, the bar lies at 285 and is 5 high, which leaves a gap
        // of 10 above the group.
        place = QRect(place.left(), m_ui->lineGroup->geometry().top() - 15, place.width(), 5);
        m_ui->splitterPlace->setGeometry(place);
        m_wndSplitter.Create(place, this, 1021);
        m_wndSplitter.SetRange(200, 500);
        m_wndSplitter.show();
        QRect grid = m_gridLines.geometry();
        // Ends the line grid 20 above the save button, so that the two do not overlap.
        grid.setBottom(m_ui->saveOrdersButton->geometry().top() - 20);
        m_gridLines.setGeometry(grid);
        // The bar was put into the dialog after the overlay, so the overlay is raised again to go
        // on painting above everything.
        m_pChart->raise();
    }
}

void CProductionOrderQueryDlg::OnSplitterMoved(int distance)
{
    // What the upper pair gains the lower pair gives up: a distance of 30 passes 30 for the order
    // grid and its group and -30 for the line grid and its group. All four have to move together,
    // or a grid leaves its frame.
    CSplitterBar::ChangeHeight(&m_gridOrders, distance, SPLITBAR_ANCHOR_BOTTOM);
    CSplitterBar::ChangeHeight(m_ui->orderGroup, distance, SPLITBAR_ANCHOR_BOTTOM);
    CSplitterBar::ChangeHeight(&m_gridLines, -distance, SPLITBAR_ANCHOR_TOP);
    CSplitterBar::ChangeHeight(m_ui->lineGroup, -distance, SPLITBAR_ANCHOR_TOP);
    update();
}

void CProductionOrderQueryDlg::openOrders(const db::BoundStatement& statement)
{
    m_pOrderRs =
        std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
    // Set only once the recordset is open: if opening throws, the former recordset and its
    // statement stay paired. OnOK passes this statement to SaveProductionOrders.
    m_strOrderQuery = statement;
}

void CProductionOrderQueryDlg::openLines(const db::BoundStatement& statement)
{
    m_pLineRs =
        std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
    // Kept for OnSaveLines, in the same order and for the same reason as in openOrders.
    m_strLineQuery = statement;
}

void CProductionOrderQueryDlg::FillOrderGrid()
{
    // Row 0 holds the titles, so a count of 1 is an empty list.
    m_gridOrders.SetRowCount(1);
    // The record of filled rows is renewed or cleared together with the grid, because a save
    // receives both and they must describe the same orders.
    if (m_pOrderRs)
        FillListGrid(m_gridOrders, *m_pOrderRs, m_orderMap, &m_orderFilled,
                     WithoutVoidHeaders(*m_pOrderRs));
    else
        m_orderFilled.Clear();
    // The count includes the title row: three orders give 4.
    m_nOrderRows = m_gridOrders.GetRowCount();
    m_gridOrders.UpdateScrollBars();
    m_gridOrders.viewport()->update();
}

void CProductionOrderQueryDlg::FillLineGrid()
{
    m_gridLines.SetRowCount(1);
    if (m_pLineRs)
        FillListGrid(m_gridLines, *m_pLineRs, m_lineMap, &m_lineFilled);
    else
        m_lineFilled.Clear();
    m_nLineRows = m_gridLines.GetRowCount();
    // The chart described a line of the list that is gone.
    m_pChart->SetSteps({});
    m_gridLines.UpdateScrollBars();
    m_gridLines.viewport()->update();
}

void CProductionOrderQueryDlg::keepRowsContaining(CGridCtrl& grid, db::Recordset& rs,
                                                  const CColumnMap& map, int* rows)
{
    // The record of filled rows has to belong to the grid being filled; any grid other than the
    // order grid is taken for the line grid.
    CFilledRecords& filled = &grid == &m_gridOrders ? m_orderFilled : m_lineFilled;
    // The recordset is read in full and rows without the search text are passed over while
    // filling, so the grid can hold fewer rows than its statement selects.
    FillListGrid(grid, rs, map, &filled, [this](const db::Recordset&, const QStringList& row) {
        return RowContains(row, m_strContent);
    });
    *rows = grid.GetRowCount();
}

// Both range boxes hold a date of the calendar; the first that does not is told and focused.
bool CProductionOrderQueryDlg::checkDateRange()
{
    // The members are judged, not the boxes, so the caller must have run UpdateData(true) first.
    const struct
    {
        QLineEdit* edit;
        QString text;
        QString caption;
    } boxes[] = {{m_ui->dateFromEdit, m_strDateFrom, u"起始日期"_s},
                 {m_ui->dateToEdit, m_strDateTo, u"截止日期"_s}};
    for (const auto& box : boxes) {
        if (!fieldtext::WholeDate(box.text)) {
            MessageBox::info(this, fieldtext::BadDateText(box.caption, box.text));
            box.edit->setFocus();
            box.edit->selectAll();
            return false;
        }
    }
    return true;
}

void CProductionOrderQueryDlg::OnDateQuery()
{
    UpdateData(true);
    if (!checkDateRange())
        return;
    RunGuarded(this, [&] {
        const CListQueries q = DateQueries(m_strOrderSql, m_strLineSql, m_strDateFrom, m_strDateTo,
                                           m_strContent, m_bSortByDeliveryDate != 0);
        // No order statement means there is nothing to run; both lists and their statements then
        // stay as they were.
        if (q.orders.sql.isEmpty())
            return;
        openOrders(q.orders);
        FillOrderGrid();
        openLines(q.lines);
        FillLineGrid();
    });
}

void CProductionOrderQueryDlg::runStatusQuery()
{
    // Neither the date range nor the search text is passed on, so this list is not limited by what
    // those boxes hold.
    const CListQueries q =
        StatusQueries(m_strOrderSql, m_strLineSql, m_nStatus, m_bSortByDeliveryDate != 0);
    RunGuarded(this, [&] {
        openOrders(q.orders);
        FillOrderGrid();
        openLines(q.lines);
        FillLineGrid();
    });
}

void CProductionOrderQueryDlg::OnStatusFilter()
{
    UpdateData(true);
    runStatusQuery();
}

void CProductionOrderQueryDlg::OnSortByDeliveryDate()
{
    UpdateData(true);
    // The sort box reruns the status query whichever query filled the lists before; the date and
    // content queries read the box when they are next run.
    runStatusQuery();
}

void CProductionOrderQueryDlg::OnContentQuery()
{
    UpdateData(true);
    if (!checkDateRange())
        return;
    RunGuarded(this, [&] {
        const CListQueries q = ContentQueries(m_strOrderSql, m_strLineSql, m_strDateFrom,
                                              m_strDateTo, m_bSortByDeliveryDate != 0);
        openOrders(q.orders);
        // Without a search text only the order list is refilled; the line list, its statement and
        // the chart stay as they are.
        if (m_strContent.isEmpty()) {
            FillOrderGrid();
            return;
        }
        // The statements limit by date only; the search text is applied here, to the orders and to
        // the lines separately, so a line can be listed though its order is not.
        keepRowsContaining(m_gridOrders, *m_pOrderRs, m_orderMap, &m_nOrderRows);
        openLines(q.lines);
        keepRowsContaining(m_gridLines, *m_pLineRs, m_lineMap, &m_nLineRows);
        // This path does not go through FillLineGrid, which otherwise empties the chart when the
        // lines change.
        m_pChart->SetSteps({});
    });
}

void CProductionOrderQueryDlg::stepMonth(int direction)
{
    // Takes in a start date typed since the last query, so that the step counts from it.
    UpdateData(true);
    QString from;
    QString to;
    // The results go to locals, so a start date StepMonth turns down leaves both members and boxes
    // untouched.
    if (!StepMonth(m_strDateFrom, direction, &from, &to))
        return;
    m_strDateFrom = from;
    m_strDateTo = to;
    // Only the boxes change here; the lists keep their rows until the next query.
    UpdateData(false);
}

void CProductionOrderQueryDlg::OnPreviousMonth()
{
    stepMonth(-1);
}

void CProductionOrderQueryDlg::OnNextMonth()
{
    stepMonth(1);
}

QString CProductionOrderQueryDlg::orderText(int row, int field) const
{
    // A field past the end of the map asks for column -1 and not 0, since column 0 is a real
    // column, the row numbers.
    return m_gridOrders.GetItemText(row, m_nOrderColumnOfField.value(field, -1));
}

QString CProductionOrderQueryDlg::lineText(int row, int field) const
{
    return m_gridLines.GetItemText(row, m_nLineColumnOfField.value(field, -1));
}

void CProductionOrderQueryDlg::OnOrderGridClick(int row, int column)
{
    // Picks up what was typed in the filters, which the UpdateData(false) at the end would
    // otherwise overwrite with older values.
    UpdateData(true);
    m_nOrderRow = row;
    m_strOrderCode = orderText(row, kOrderCode);
    // The clicked cell's text becomes the search text and appears in the content box, so a content
    // query can follow at once.
    m_strContent = m_gridOrders.GetItemText(row, column);
    const QString customer = orderText(row, kOrderCustomer);
    RunGuarded(this, [&] {
        // The former lines are closed before FillLineCustomers runs and reopened after it, so the
        // grid shows the lines as that call leaves them.
        m_pLineRs.reset();
        FillLineCustomers(*theApp.m_pConnection, m_strOrderCode, customer);
        openLines(OrderLinesQuery(m_strOrderCode));
        FillLineGrid();
    });
    // Order of clicks decides this button: an order switches it on, a line switches it off, and so
    // does a deletion.
    m_ui->deleteButton->setEnabled(true);
    UpdateData(false);
}

void CProductionOrderQueryDlg::OnLineGridClick(int row)
{
    m_ui->deleteButton->setEnabled(false);
    // The title row, or no row at all, has no steps to show; m_nLineRow keeps the last real line.
    if (row < 1)
        return;
    UpdateData(true);
    m_nLineRow = row;
    // Position 20 holds unless a field is titled 工序; if several are, the last one counts.
    int maskField = 20;
    for (int f = 1; f < m_szLineFieldNames.size(); ++f) {
        if (m_szLineFieldNames[f] == u"工序"_s)
            maskField = f;
    }
    const quint32 mask = StepMask(lineText(row, maskField));
    const QString warehouse = lineText(row, kLineWarehouse);
    RunGuarded(this,
               [&] { m_pChart->SetSteps(ProcessChart(*theApp.m_pConnection, warehouse, mask)); });
    // Keeps the chart above the grids after the click.
    m_pChart->raise();
    UpdateData(false);
}

GridRows CProductionOrderQueryDlg::fieldRows(const CGridCtrl& grid,
                                             const QVector<int>& fieldOfColumn,
                                             int fieldCount) const
{
    GridRows rows;
    for (int r = 1; r < grid.GetRowCount(); ++r) {
        // One place more than there are fields, so that a field's number is its index and place 0
        // keeps the row number. With fieldOfColumn {0, 6, 1}, column 1 goes to row[6] and column 2
        // to row[1]. A field that no column shows stays an empty text.
        QStringList row(fieldCount + 1);
        row[0] = grid.GetItemText(r, 0);
        for (int c = 1; c < fieldOfColumn.size(); ++c) {
            const int field = fieldOfColumn[c];
            // Keeps the index within the row when a column maps to no field of the table.
            if (field >= 1 && field <= fieldCount)
                row[field] = grid.GetItemText(r, c);
        }
        rows.append(row);
    }
    return rows;
}

void CProductionOrderQueryDlg::putFieldRows(CGridCtrl& grid, const QVector<int>& columnOfField,
                                            const GridRows& rows, const QList<int>& fields)
{
    // rows[0] belongs to grid row 1, below the titles; the loop stops at the shorter of the two.
    for (int r = 0; r < rows.size() && r + 1 < grid.GetRowCount(); ++r) {
        for (int field : fields)
            grid.SetItemText(r + 1, columnOfField.value(field, -1), rows[r].value(field));
    }
    grid.viewport()->update();
}

void CProductionOrderQueryDlg::saveWithProgress(
    int rowCount, const std::function<void(CReport&, const ProgressFn&)>& save)
{
    m_progress->setRange(0, rowCount);
    m_progress->show();
    CReport report;
    // A failed save comes back here as well, so the bar is hidden and what the report gathered up
    // to then is still shown.
    RunGuarded(this, [&] { save(report, PacedBarSteps(m_progress)); });
    m_progress->hide();
    ShowReport(this, report);
}

void CProductionOrderQueryDlg::OnOK()
{
    // Saves the order list and leaves the window open: unlike a usual OK handler, this one does
    // not end the dialog.
    GridRows rows = fieldRows(m_gridOrders, m_nOrderFieldOfColumn, m_nOrderCols);
    saveWithProgress(m_nOrderRows, [&](CReport& report, const ProgressFn& progress) {
        SaveProductionOrders(PostingContextFromApp(), m_strOrderQuery, rows, m_orderFilled, report,
                             progress);
    });
}

void CProductionOrderQueryDlg::OnSaveLines()
{
    GridRows rows = fieldRows(m_gridLines, m_nLineFieldOfColumn, m_nLineCols);
    // The cut texts are what the save stores, and what the grid shows from now on.
    for (QStringList& row : rows)
        CutLineTexts(row);
    putFieldRows(m_gridLines, m_nLineColumnOfField, rows,
                 {kLineRequirementsField, kLineRemarkField});
    saveWithProgress(m_nLineRows, [&](CReport& report, const ProgressFn& progress) {
        SaveProductionLines(PostingContextFromApp(), m_strLineQuery, rows, m_lineFilled, report,
                            progress);
    });
}

void CProductionOrderQueryDlg::clearLineGrid()
{
    m_gridLines.SetRowCount(1);
    m_lineFilled.Clear();
    // Only the title row is left, and OnDetail and OnPrintForm both turn back on a count below 2.
    m_nLineRows = 1;
    m_pChart->SetSteps({});
    m_gridLines.viewport()->update();
}

void CProductionOrderQueryDlg::OnDelete()
{
    const int row = FocusedRowToDelete(this, m_gridOrders);
    if (row == 0)
        return;
    const QString question = u"确实要删除“"_s + orderText(row, kOrderCustomer) + u"”的订单“"_s +
                             orderText(row, kOrderName) + u"”吗？"_s;
    if (MessageBox::question(this, question, MessageBox::Icon::Information) != ui::IDYES)
        return;
    // Read before the row leaves the grid, since both the deletion and the filled record need it
    // afterwards.
    const QString code = orderText(row, kOrderCode);
    CReport report;
    bool deleted = false;
    RunGuarded(this,
               [&] { deleted = DeleteProductionOrder(PostingContextFromApp(), code, report); });
    ShowReport(this, report);
    // Still false when the deletion was refused or failed, so the grid keeps the order.
    if (!deleted)
        return;
    // Taken out along with the grid row, so that the record and the rows the next save receives
    // name the same orders. The key is the code without blanks around it.
    m_orderFilled.Forget(code.trimmed());
    m_gridOrders.DeleteRow(row);
    // Column 0 numbers the rows: with five orders and row 3 deleted, the former rows 4 and 5 are
    // renumbered 3 and 4.
    for (int r = row; r < m_gridOrders.GetRowCount(); ++r)
        m_gridOrders.SetItemText(r, 0, QString::number(r));
    m_nOrderRows = m_gridOrders.GetRowCount();
    m_gridOrders.UpdateScrollBars();
    m_gridOrders.viewport()->update();
    // The lines listed may be those of the order just deleted, so none are left to be edited or
    // saved.
    clearLineGrid();
    m_ui->deleteButton->setEnabled(false);
}

void CProductionOrderQueryDlg::OnDetail()
{
    if (m_nLineRows < 2)
        return;
    // Two rows are the titles and a single line, which is taken without asking for a selection;
    // with more lines one has to be focused.
    if (m_nLineRows == 2) {
        m_nLineRow = 1;
    } else if (m_gridLines.GetFocusCell().row < 1) {
        MessageBox::info(this, u"请选择要查看的行！"_s);
        return;
    }
    const int row = qMax(1, m_nLineRow);
    CProductionLineDlg dlg(this);
    // One table serves both ways, filling the form from the cells and writing the form back, so a
    // field added here is handled in both.
    const std::pair<QString*, int> fields[] = {
        {&dlg.m_strSpec, kLineModel},
        {&dlg.m_strColor, kLineColor},
        {&dlg.m_strFabric, kLineFabric},
        {&dlg.m_strTechRequirements, kLineRequirements},
        {&dlg.m_strDeliveryDate, kLineDelivery},
        {&dlg.m_strUpholsterer, kLineUpholsterer},
        {&dlg.m_strSewer, kLineSewer},
        {&dlg.m_strCutter, kLineCutter},
        {&dlg.m_strFoamWorker, kLineFoam},
        {&dlg.m_strCarpenter, kLineCarpenter},
        {&dlg.m_strInspection, kLineInspection},
        {&dlg.m_strProductName, kLineName},
        {&dlg.m_strQuantity, kLineQuantity},
        {&dlg.m_strStatus, kLineStatus},
        {&dlg.m_strRemark, kLineRemark},
        {&dlg.m_strCustomer, kLineCustomer},
    };
    for (const auto& [member, field] : fields)
        *member = lineText(row, field);
    if (dlg.DoModal() != ui::IDOK)
        return;
    // The changes go to the grid only; they reach the database when the lines are saved.
    for (const auto& [member, field] : fields)
        m_gridLines.SetItemText(row, m_nLineColumnOfField.value(field, -1), *member);
    m_gridLines.RedrawRow(row);
}

void CProductionOrderQueryDlg::OnPrintList()
{
    UpdateData(true);
    // Until an order has been clicked, the first one supplies the heading texts.
    const int row = qMax(1, m_nOrderRow);
    m_gridLines.SetWindowText(ProductionListTitle(theApp.m_strDataFolder));
    const CListPrintTexts texts = ProductionListTexts(
        orderText(row, kOrderCustomer), orderText(row, kOrderCode), orderText(row, kOrderNumber),
        orderText(row, kOrderAuthor), orderText(row, kOrderDate));
    CPrintJob job;
    // The fields to print are named by position and turned into grid columns here, so the choice
    // holds however the columns are arranged.
    for (int field : ProductionListPrintFields())
        job.SetColumn(m_nLineColumnOfField.value(field, -1), 1);
    job.text1 = texts.text1;
    job.text2 = texts.text2;
    job.text3 = texts.text3;
    if (!print::Printer::choose(this))
        return;
    PrintGrid(&m_gridLines, job, this);
}

void CProductionOrderQueryDlg::OnPrintForm()
{
    UpdateData(true);
    if (m_nLineRow < 1)
        m_nLineRow = 1;
    // Titles and one line leave no second line to print, so the option is dropped for this run;
    // the check box itself is not changed.
    if (m_nLineRows <= 2)
        m_bPrintTwoLines = 0;
    if (m_nLineRows < 2)
        return;
    COrderPreviewDlg preview(this);
    preview.m_bSecondRow = m_bPrintTwoLines;
    preview.m_pGrid = &m_gridLines;
    preview.m_nRow = m_nLineRow;
    // The preview gets the grid itself and finds its cells through this map; a field missing from
    // the map becomes column 0.
    for (int f = 0; f < 38; ++f)
        preview.m_nColumnMap[f] = m_nLineColumnOfField.value(f, 0);
    preview.m_strCustomer = lineText(m_nLineRow, kLineCustomer);
    if (preview.DoModal() != ui::IDOK)
        return;
    // The printer is asked for only after the preview was accepted, and declining either prints
    // nothing.
    QPrinter* printer = print::Printer::choose(this);
    if (!printer)
        return;
    PrintOrderForm(printer);
}

void CProductionOrderQueryDlg::PrintOrderForm(QPrinter* printer)
{
    auto formLine = [this](int row) {
        CFormLine line;
        line.model = lineText(row, kLineModel);
        line.quantity = lineText(row, kLineQuantity);
        line.name = lineText(row, kLineName);
        line.delivery = lineText(row, kLineDelivery);
        line.fabric = lineText(row, kLineFabric);
        line.requirements = lineText(row, kLineRequirements);
        line.remark = lineText(row, kLineRemark);
        line.customer = lineText(row, kLineCustomer);
        line.code = lineText(row, 2);
        return line;
    };
    // Texts are copied from the grid, so edits not yet saved are printed too.
    const CFormLine line = formLine(m_nLineRow);
    const CFormLine next = formLine(m_nLineRow + 1);

    print::PrintDocument doc(printer);
    if (!doc.begin(kFormTitle, this))
        return;
    QPainter* painter = doc.painter();
    // The form is 1390 units across the printable width, whatever the printer's resolution.
    painter->resetTransform();
    // 2780 device pixels across the printable width give a factor of 2. The same factor serves the
    // height, which keeps the form's proportions; scale multiplies what is already set, hence the
    // reset before it.
    const qreal scale = printer->pageRect(QPrinter::DevicePixel).width() / qreal(kFormWidth);
    painter->scale(scale, scale);

    const QFont title = print::makeFont(u"宋体"_s, kPrintTitleFontHeight, 700);
    const QFont body = print::makeFont(u"宋体"_s, kPrintBodyFontHeight, 400);
    const QFontMetrics titleMetrics(title);
    // The page is composed in form units as rules, logo places and texts, and only drawn below.
    // The second line goes in only with the two-line option on.
    const CFormPage page = ProductionFormPage(line, m_bPrintTwoLines ? &next : nullptr,
                                              titleMetrics.horizontalAdvance(kFormTitle),
                                              titleMetrics.height(), platform::Clock::today());

    // The pen is 2 form units wide and scales with the painter, so rules keep their weight at any
    // resolution.
    painter->setPen(QPen(Qt::black, 2));
    for (const QLine& rule : page.lines)
        painter->drawLine(rule);
    const QImage logo = g_printLogo.Image();
    // Without a logo image the form is printed with its places left blank.
    if (!logo.isNull()) {
        for (const QRect& place : page.logos)
            painter->drawImage(place, logo);
    }
    for (const CFormText& t : page.texts) {
        const bool isTitle = t.font == CFormText::Font::Title;
        painter->setFont(isTitle ? title : body);
        const int height = (isTitle ? kPrintTitleFontHeight : kPrintBodyFontHeight) * 2;
        // A centred text uses only its y and is centred between 0 and kFormTitleWidth. The others
        // start at their position in a box of 4000 units, far wider than the form, so the box does
        // not cut a long text.
        if (t.centred)
            painter->drawText(QRect(0, t.pos.y(), kFormTitleWidth, height),
                              Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, t.text);
        else
            painter->drawText(QRect(t.pos.x(), t.pos.y(), 4000, height),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.text);
    }
    doc.end();
}

void RegisterProductionDialogs()
{
    // The key is the class name written out as text, so renaming a class does not change it along.
    RegisterDialog(u"CProductionOrderQueryDlg"_s, MakeDialogFactory<CProductionOrderQueryDlg>());
    RegisterDialog(u"CProductionLineDlg"_s, MakeDialogFactory<CProductionLineDlg>());
    RegisterDialog(u"CProductionPurchaseDlg"_s, MakeDialogFactory<CProductionPurchaseDlg>());
    RegisterDialog(u"CProductionPlanDlg"_s, MakeDialogFactory<CProductionPlanDlg>());
}
