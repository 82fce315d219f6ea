/*
 * Lists production orders with their lines, explodes the lines into purchase needs, and saves or
 * prints the result. OnInitDialog opens the queries and sets up the grids; afterwards a focused
 * order row or a status radio reopens queries and refills grids. For each list the recordset, its
 * statement and its fill record must come from the same opening, because OnOK hands statement,
 * fill record and grid text to the save together. BuildPurchaseNeeds fills the purchase grid that
 * OnSavePurchaseOrder and OnPrint then use.
 */
#include "production/ProductionPurchaseDlg.h"

#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/print/Printer.h"
#include "platform/ui/MessageBox.h"
#include "posting/DocumentKinds.h"
#include "posting/FieldText.h"
#include "posting/Report.h"
#include "production/rules/PlanRules.h"
#include "production/rules/ProductionQuery.h"
#include "production/rules/PurchaseNeeds.h"
#include "ui/ListGridFill.h"
#include "ui/Progress.h"
#include "ui/RadioGroup.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_ProductionPurchaseDlg.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr int kStatusColumn = 8; // 完成情况 of 生产单 and of 生产明细
// Grid columns of the line list the explosion reads (column = field position + 1).
constexpr int kLineCode = 3;
constexpr int kLineCategory = 4;
constexpr int kLineName = 5;
constexpr int kLineUnit = 6;
constexpr int kLineQuantity = LineFields(CDocKind::ProductionOrder).quantityField;
constexpr int kLineWarehouse = 22;

const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_Y, 100},     {2, LAYOUT_MOVE_XY, 100},    {1018, LAYOUT_MOVE_XY, 100},
    {1145, LAYOUT_MOVE_XY, 100}, {1146, LAYOUT_MOVE_XY, 100}, {1002, LAYOUT_GROW_X, 100},
    {1008, LAYOUT_GROW_X, 100},  {1003, LAYOUT_GROW_XY, 100}, {1009, LAYOUT_GROW_XY, 100},
    {1077, LAYOUT_MOVE_Y, 100},  {1078, LAYOUT_MOVE_Y, 100},  {1079, LAYOUT_MOVE_Y, 100},
    {1080, LAYOUT_MOVE_Y, 100},  {1081, LAYOUT_MOVE_Y, 100},
};

const QColor kBack(255, 255, 224);

} // namespace

CProductionPurchaseDlg::CProductionPurchaseDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CProductionPurchaseDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_gridOrders);
    DDX_Grid(this, 1002, m_gridLines);
    DDX_Grid(this, 1003, m_gridPurchase);
    for (QRadioButton* radio : {m_ui->statusRadio0, m_ui->statusRadio1, m_ui->statusRadio2,
                                m_ui->statusRadio3, m_ui->statusRadio4})
        connect(radio, &QRadioButton::clicked, this, &CProductionPurchaseDlg::OnStatusRadio);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CProductionPurchaseDlg::OnOK);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CProductionPurchaseDlg::OnPrint);
    connect(m_ui->computeButton, &QPushButton::clicked, this,
            &CProductionPurchaseDlg::BuildPurchaseNeeds);
    connect(m_ui->savePurchaseButton, &QPushButton::clicked, this,
            &CProductionPurchaseDlg::OnSavePurchaseOrder);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CProductionPurchaseDlg::reject);
    m_gridOrders.OnFocusChanged(this, [this](int row, int) { OnOrderGridFocusChanged(row); });
}

CProductionPurchaseDlg::~CProductionPurchaseDlg() = default;

// With save true the checked radio goes into m_nStatus, otherwise m_nStatus decides which radio is
// checked; a negative value stands for no choice.
void CProductionPurchaseDlg::UpdateData(bool save)
{
    const auto radios = {m_ui->statusRadio0, m_ui->statusRadio1, m_ui->statusRadio2,
                         m_ui->statusRadio3, m_ui->statusRadio4};
    if (save)
        m_nStatus = CheckedRadio(radios);
    else
        CheckRadio(radios, m_nStatus);
}

// Gives the grid one column more than there are fields: field 0 stands in column 1, which is why
// the default width comes from fields[c - 1]. The column and width pairs are applied last to
// override the defaults, and a width of 0 hides a column whose text can still be read.
void CProductionPurchaseDlg::setupGrid(CDropDownGridCtrl& grid,
                                       const QVector<db::FieldInfo>& fields,
                                       const QVector<QPair<int, int>>& widths)
{
    grid.m_bEditable = true;
    grid.m_crBack = kBack;
    grid.StartList(int(fields.size()) + 1);
    const QStringList titles = FieldTitles(fields);
    for (int c = 0; c < titles.size(); ++c) {
        grid.SetItemText(0, c, titles[c]);
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        grid.SetColumnWidth(c, c == 0 ? 40 : DefaultListWidth(fields[c - 1]));
    }
    for (const auto& [column, width] : widths) {
        if (column < grid.GetColumnCount())
            grid.SetColumnWidth(column, width);
    }
}

// Checks the rights before any query, then opens the orders, the lines of the first order and an
// empty purchase list; the line query needs the order number, so this order matters.
void CProductionPurchaseDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const int rights = g_nUserRights;
    if (!ProductionPurchaseAllowed(rights, g_nWarehouseCount)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    for (int i = 0; i < 8; ++i)
        m_bWarehouseRight[i] = IsAdministratorRights(rights) || HasWarehouseRight(rights, i);
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // Kept without ORDER BY, because OnStatusRadio builds its statement from it; the sorting is
    // added only to the copy opened here.
    m_strOrderSql = PurchaseOrderListQuery(PostingContextFromApp());
    // A return inside the lambda leaves only the lambda, so this flag carries the lack of orders
    // out and tells it apart from a failed query.
    bool empty = false;
    const bool ready = RunGuarded(this, [&] {
        openOrders(m_strOrderSql + u" ORDER BY 日期, 生产单编码"_s);
        if (m_pOrderRs->isEmpty()) {
            empty = true;
            return;
        }
        m_strOrderNo = fieldtext::FieldText(*m_pOrderRs, 0);
        setupGrid(m_gridOrders, FieldsOf(*m_pOrderRs), {{3, 0}, {4, 0}});
        FillOrderGrid();

        openLines(OrderLinesQuery(m_strOrderNo));
        setupGrid(m_gridLines, FieldsOf(*m_pLineRs),
                  {{1, 0}, {2, 50}, {3, 50}, {4, 0}, {6, 50}, {7, 50}});
        FillLineGrid();

        // The condition holds for no record, so the query gives the field list for titles and
        // widths without any rows.
        db::Recordset purchase(*theApp.m_pConnection, u"SELECT * FROM 采购明细 WHERE 1=0"_s);
        setupGrid(m_gridPurchase, FieldsOf(purchase),
                  {{1, 0},
                   {4, 0},
                   {10, 0},
                   {11, 0},
                   {12, 0},
                   {14, 0},
                   {2, 50},
                   {3, 50},
                   {6, 30},
                   {7, 60},
                   {8, 60},
                   {9, 60}});
        m_nPurchaseRows = 1;
    });
    if (!ready) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    if (empty) {
        MessageBox::show(this, u"无生产单"_s, u"提示"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    // Choices are stored from 1, so words[0] goes under 1.
    const QStringList& words = ProductionStatusWords();
    for (int i = 0; i < words.size(); ++i) {
        m_gridOrders.m_strChoices[kStatusColumn][i + 1] = words[i];
        m_gridLines.m_strChoices[kStatusColumn][i + 1] = words[i];
    }
    UpdateData(false);
}

// The statement is remembered only once the recordset has opened. If opening throws, the old
// recordset and the old statement both stay and still belong together.
void CProductionPurchaseDlg::openOrders(const db::BoundStatement& statement)
{
    m_pOrderRs =
        std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
    m_strOrderQuery = statement;
}

void CProductionPurchaseDlg::openLines(const db::BoundStatement& statement)
{
    m_pLineRs =
        std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
    m_strLineQuery = statement;
}

// The fill also updates m_orderFilled, which OnOK passes on beside the grid rows, so a reopened
// recordset has to be followed by a fill.
void CProductionPurchaseDlg::FillOrderGrid()
{
    if (m_pOrderRs)
        FillListGrid(m_gridOrders, *m_pOrderRs, PlainColumnMap(m_pOrderRs->fieldCount()),
                     &m_orderFilled, WithoutVoidHeaders(*m_pOrderRs));
}

void CProductionPurchaseDlg::FillLineGrid()
{
    if (m_pLineRs)
        FillListGrid(m_gridLines, *m_pLineRs, PlainColumnMap(m_pLineRs->fieldCount()),
                     &m_lineFilled);
}

// Reloads the lines alone, for the order number in column 1 of the focused row; the header row and
// negative rows are ignored.
void CProductionPurchaseDlg::OnOrderGridFocusChanged(int row)
{
    if (row < 1)
        return;
    UpdateData(true);
    m_strOrderNo = m_gridOrders.GetItemText(row, 1);
    RunGuarded(this, [&] {
        openLines(OrderLinesQuery(m_strOrderNo));
        FillLineGrid();
    });
    UpdateData(false);
}

void CProductionPurchaseDlg::OnStatusRadio()
{
    UpdateData(true);
    if (m_nStatus < 0)
        return;
    RunGuarded(this, [&] {
        // Starts from the base statement, not from the last one opened, so the conditions of
        // successive choices do not pile up.
        openOrders(StatusOrderQuery(m_strOrderSql, m_nStatus));
        FillOrderGrid();
        openLines(StatusLineQuery(m_nStatus));
        FillLineGrid();
    });
}

// Copies the cell text without the header: rows[0] is grid row 1, with column 0 included. Code
// that writes rows back therefore uses r + 1 and starts at column 0.
GridRows CProductionPurchaseDlg::gridRows(const CGridCtrl& grid)
{
    GridRows rows;
    for (int r = 1; r < grid.GetRowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            row.append(grid.GetItemText(r, c));
        rows.append(row);
    }
    return rows;
}

// Saves both lists in one call and leaves the dialog open, since the base OnOK is not called. The
// save works on copies of the text, so after a failure the grids still show what was typed.
void CProductionPurchaseDlg::OnOK()
{
    GridRows orders = gridRows(m_gridOrders);
    GridRows lines = gridRows(m_gridLines);
    CReport report;
    bool saved = false;
    RunGuarded(this, [&] {
        saved = SaveOrderAndLineLists(PostingContextFromApp(), m_strOrderQuery, orders,
                                      m_orderFilled, m_strLineQuery, lines, m_lineFilled, report);
    });
    if (saved)
        report.Notice(u"生产单已保存！"_s, CReport::Style::PlainPrompt);
    ShowReport(this, report);
    if (!saved)
        return;
    // New rows show the keys they were given, cells put back show what is stored.
    for (int r = 0; r < orders.size(); ++r)
        m_gridOrders.SetItemTexts(r + 1, 0, orders[r]);
    for (int r = 0; r < lines.size(); ++r)
        m_gridLines.SetItemTexts(r + 1, 0, lines[r]);
    m_gridOrders.viewport()->update();
    m_gridLines.viewport()->update();
}

// Takes the line grid's text as displayed, so edits not yet saved count too, and after a status
// choice several orders may be exploded together.
void CProductionPurchaseDlg::BuildPurchaseNeeds()
{
    m_ui->computeButton->setEnabled(false);
    QVector<COrderLineNeed> lines;
    for (int r = 1; r < m_gridLines.GetRowCount(); ++r) {
        lines.append({m_gridLines.GetItemText(r, kLineCode),
                      m_gridLines.GetItemText(r, kLineCategory),
                      m_gridLines.GetItemText(r, kLineName), m_gridLines.GetItemText(r, kLineUnit),
                      m_gridLines.GetItemText(r, kLineQuantity),
                      m_gridLines.GetItemText(r, kLineWarehouse)});
    }
    m_ui->progress->setRange(0, int(lines.size()));
    m_ui->progress->show();
    CPurchaseNeeds needs;
    RunGuarded(this, [&] {
        // The :: picks the free function; inside this method the plain name would find the member,
        // which takes no arguments.
        needs = ::BuildPurchaseNeeds(*theApp.m_pConnection, theApp.m_strDataFolder, lines,
                                     PacedBarSteps(m_ui->progress));
    });
    m_ui->progress->hide();
    // One row more than the needs, for the header: 12 needs give 13 rows. If the explosion threw,
    // needs is still empty and the former list shrinks to the header.
    m_gridPurchase.SetRowCount(int(needs.rows.size()) + 1);
    for (int r = 0; r < needs.rows.size(); ++r) {
        m_gridPurchase.SetRowHeight(r + 1, 18);
        m_gridPurchase.SetItemTexts(r + 1, 0, needs.rows[r]);
    }
    m_nPurchaseRows = m_gridPurchase.GetRowCount();
    m_gridPurchase.UpdateScrollBars();
    m_gridPurchase.viewport()->update();
    CReport report;
    for (const QString& message : std::as_const(needs.messages))
        report.Notice(message, CReport::Style::PlainPrompt);
    ShowReport(this, report);
    m_ui->computeButton->setEnabled(true);
}

void CProductionPurchaseDlg::OnSavePurchaseOrder()
{
    if (m_nPurchaseRows <= 1)
        return;
    QVector<QStringList> rows = gridRows(m_gridPurchase);
    CReport report;
    // Stays 0 if the call throws, which counts like a returned 0: nothing was saved, and grid and
    // button are left ready for another try.
    qint64 key = 0;
    RunGuarded(this, [&] { key = SavePurchaseOrder(PostingContextFromApp(), rows, report); });
    if (key != 0)
        report.Notice(u"已保存为采购单%1！"_s.arg(key), CReport::Style::PlainPrompt);
    ShowReport(this, report);
    if (key == 0)
        return;
    m_strPurchaseOrderNo = QString::number(key);
    for (int r = 0; r < rows.size(); ++r)
        m_gridPurchase.SetItemTexts(r + 1, 0, rows[r]);
    m_gridPurchase.viewport()->update();
    // The list now exists as an order, and the disabled button keeps it from being saved twice.
    m_ui->savePurchaseButton->setEnabled(false);
}

void CProductionPurchaseDlg::OnPrint()
{
    m_gridPurchase.SetWindowText(u"采购产品清单"_s);
    CPrintJob job;
    for (int column : {5, 6, 7, 8, 9, 11})
        job.SetColumn(column, 1);
    // Without a chosen printer nothing is printed.
    if (!print::Printer::choose(this))
        return;
    PrintGrid(&m_gridPurchase, job, this);
}
