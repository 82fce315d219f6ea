/*
 * Shows the purchase and sales lines of one product in two grids that share one set of code. Each
 * CHistoryList carries its grid, table, statement and pointers to its totals, so Fill,
 * BuildColumns and Print need not know which list they serve. Opening, querying and switching the
 * purchase table replace a list's statement and then run Fill, which reads the rows again and
 * shows the totals. Fill also writes the date boxes from their members, so a handler must call
 * UpdateData(true) before it gets there.
 */
#include "purchasing/ProductTradeHistoryDlg.h"

#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "purchasing/rules/PurchaseLines.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_ProductTradeHistoryDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Keeps 15 significant digits, which hides binary rounding in the sums: 0.1 + 0.2 shows as 0.3.
QString doubleText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

CProductTradeHistoryDlg::CProductTradeHistoryDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CProductTradeHistoryDlg)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    DDX_Grid(this, 1001, m_gridPurchases);
    DDX_Grid(this, 1002, m_gridSales);
    // The list points at the dialog's own members, so the totals Fill writes through it are the
    // ones UpdateData shows.
    m_purchases.grid = &m_gridPurchases;
    m_purchases.background = QColor(255, 255, 224);
    m_purchases.quantity = &m_dPurchaseQty;
    m_purchases.amount = &m_dPurchaseAmount;
    m_sales.grid = &m_gridSales;
    m_sales.table = u"销货明细"_s;
    m_sales.background = QColor(204, 232, 207);
    m_sales.quantity = &m_dSalesQty;
    m_sales.amount = &m_dSalesAmount;

    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CProductTradeHistoryDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProductTradeHistoryDlg::OnCancel);
    connect(m_ui->queryButton, &QPushButton::clicked, this, &CProductTradeHistoryDlg::OnQuery);
    connect(m_ui->printPurchasesButton, &QPushButton::clicked, this,
            &CProductTradeHistoryDlg::OnPrintPurchases);
    connect(m_ui->printSalesButton, &QPushButton::clicked, this,
            &CProductTradeHistoryDlg::OnPrintSales);
    connect(m_ui->outsourcedCheck, &QCheckBox::clicked, this,
            &CProductTradeHistoryDlg::OnOutsourced);
    m_gridPurchases.OnFocusChanged(this, [this](int row, int) { OnClickPurchaseGrid(row); });
    m_gridSales.OnFocusChanged(this, [this](int row, int) { OnClickSalesGrid(row); });
}

CProductTradeHistoryDlg::~CProductTradeHistoryDlg() = default;

void CProductTradeHistoryDlg::UpdateData(bool save)
{
    if (save) {
        m_strDateFrom = m_ui->fromEdit->text();
        m_strDateTo = m_ui->toEdit->text();
        m_bOutsourced = m_ui->outsourcedCheck->isChecked();
        return;
    }
    m_ui->fromEdit->setText(m_strDateFrom);
    m_ui->toEdit->setText(m_strDateTo);
    m_ui->outsourcedCheck->setChecked(m_bOutsourced);
    m_ui->purchaseQtyEdit->setText(doubleText(m_dPurchaseQty));
    m_ui->purchaseAmountEdit->setText(doubleText(m_dPurchaseAmount));
    m_ui->salesQtyEdit->setText(doubleText(m_dSalesQty));
    m_ui->salesAmountEdit->setText(doubleText(m_dSalesAmount));
}

// The statements must be set before Fill opens them. The default date range is worked out from
// today and the first and last sales dates; the purchase dates are not used. With no sales lines,
// ends stays empty. The closing UpdateData(false) is what brings the dates into the boxes, because
// Fill ran while they were still blank.
void CProductTradeHistoryDlg::OnInitDialog()
{
    m_purchases.table = PurchaseHistoryTable(false);
    m_purchases.statement = HistoryStatement(m_purchases.table, m_nProductCode);
    m_sales.statement = HistoryStatement(m_sales.table, m_nProductCode);
    RunGuarded(this, [&] {
        Fill(m_purchases, true);
        const QStringList salesDates = Fill(m_sales, true);
        QStringList ends;
        if (!salesDates.isEmpty())
            ends = {salesDates.first(), salesDates.last()};
        const CHistoryDates dates = DefaultHistoryDates(platform::Clock::today(), ends);
        m_strDateFrom = dates.from;
        m_strDateTo = dates.to;
    });
    m_ui->deleteButton->setVisible(theApp.m_bSimpleEdition);
    m_ui->deleteButton->setEnabled(false);
    UpdateData(false);
}

// Grid column 0 is the running number, so column k shows field k - 1, and at most 37 fields are
// taken. Hidden fields get width 0 instead of being left out: their text stays readable by column,
// which OnOK needs for the key in column 1.
void CProductTradeHistoryDlg::BuildColumns(CHistoryList& list, const db::Recordset& rs)
{
    CGridCtrl& grid = *list.grid;
    const int fields = std::min(rs.fieldCount(), 37);
    list.titles = QStringList{u"序号"_s};
    grid.StartList(fields + 1);
    grid.SetColumnWidth(0, 40);
    for (int k = 1; k <= fields; ++k) {
        const db::FieldInfo& field = rs.fieldInfo(k - 1);
        list.titles.append(field.name);
        grid.SetColumnWidth(k, IsHiddenHistoryColumn(k) ? 0 : PurchaseColumnWidth(field));
    }
    for (int c = 0; c <= fields; ++c) {
        grid.SetItemText(0, c, list.titles[c]);
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
    }
    grid.m_bEditable = false;
    grid.m_crBack = list.background;
}

QStringList CProductTradeHistoryDlg::Fill(CHistoryList& list, bool rebuildColumns)
{
    db::Recordset rs(*theApp.m_pConnection, list.statement.sql, list.statement.values);
    if (rebuildColumns)
        BuildColumns(list, rs);
    CGridCtrl& grid = *list.grid;
    const int columns = int(list.titles.size());
    // A table without one of these fields gives a negative index; the totals then receive an empty
    // text in its place, and no dates are collected.
    const int quantityField = rs.fieldIndex(u"数量"_s);
    const int priceField = rs.fieldIndex(u"单价"_s);
    const int dateField = rs.fieldIndex(u"日期"_s);
    CTradeTotals totals;
    QStringList dates;
    grid.SetRowCount(1);
    grid.SetRowCount(rs.recordCount() + 1);
    int row = 1;
    for (; !rs.isEOF(); rs.moveNext(), ++row) {
        grid.SetRowHeight(row, 18);
        grid.SetItemText(row, 0, QString::number(row));
        for (int k = 1; k < columns; ++k)
            grid.SetItemText(row, k, fieldtext::FieldText(rs, k - 1));
        totals.Add(quantityField < 0 ? QString() : fieldtext::FieldText(rs, quantityField),
                   priceField < 0 ? QString() : fieldtext::FieldText(rs, priceField));
        if (dateField >= 0)
            dates.append(fieldtext::FieldText(rs, dateField));
    }
    // Ends at the rows really read plus the header, should recordCount have announced more.
    grid.SetRowCount(row);
    grid.update();
    *list.quantity = totals.quantity;
    *list.amount = totals.amount;
    UpdateData(false);
    return dates;
}

void CProductTradeHistoryDlg::FillPurchaseGrid()
{
    RunGuarded(this, [&] { Fill(m_purchases, false); });
}

void CProductTradeHistoryDlg::FillSalesGrid()
{
    RunGuarded(this, [&] { Fill(m_sales, false); });
}

// Both dates must be readable, otherwise the lists keep their present rows. The new statements
// stay in the lists, so the refill after a deletion shows the same range.
void CProductTradeHistoryDlg::OnQuery()
{
    UpdateData(true);
    const std::optional<QDate> from = HistoryQueryDate(m_strDateFrom);
    const std::optional<QDate> to = HistoryQueryDate(m_strDateTo);
    if (!from || !to)
        return;
    m_purchases.statement = PurchaseHistoryQuery(m_purchases.table, m_nProductCode, *from, *to);
    m_sales.statement = SalesHistoryQuery(m_nProductCode, *from, *to);
    FillPurchaseGrid();
    FillSalesGrid();
}

// The two purchase tables can have different fields, so the columns are rebuilt. The fresh
// statement carries no date range, which applies to purchases again only after the next 查询; the
// sales list is left alone.
void CProductTradeHistoryDlg::OnOutsourced()
{
    UpdateData(true);
    m_purchases.table = PurchaseHistoryTable(m_bOutsourced);
    m_purchases.statement = HistoryStatement(m_purchases.table, m_nProductCode);
    RunGuarded(this, [&] { Fill(m_purchases, true); });
}

void CProductTradeHistoryDlg::OnClickPurchaseGrid(int row)
{
    if (row > 0)
        m_ui->deleteButton->setEnabled(true);
}

void CProductTradeHistoryDlg::OnClickSalesGrid(int row)
{
    if (row > 0)
        m_ui->deleteButton->setEnabled(true);
}

void CProductTradeHistoryDlg::OnOK()
{
    // Enter reaches the default button only while it is offered.
    if (!theApp.m_bSimpleEdition || !m_ui->deleteButton->isEnabled())
        return;
    UpdateData(true);
    // A selected row in the purchase list wins; the sales list is asked only when the upper grid
    // has its focus on the header or nowhere.
    CHistoryList* list = &m_purchases;
    int row = m_gridPurchases.GetFocusCell().row;
    if (row < 1) {
        list = &m_sales;
        row = m_gridSales.GetFocusCell().row;
    }
    if (row < 1 || row >= list->grid->GetRowCount()) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        m_ui->deleteButton->setEnabled(false);
        return;
    }
    // Column 1 holds the table's first field, used here as the line's key. The list's current
    // table goes along with it, so with 外购 ticked the line is removed from the outsourced table.
    const qint64 key = list->grid->GetItemText(row, 1).trimmed().toLongLong();
    const CReport report = DeleteCashLine(PostingContextFromApp(), list->table, key);
    if (report.Refused()) {
        ShowReport(this, report);
        return;
    }
    // Refilled with the list's current statement and existing columns. The button goes off until a
    // row is chosen again, so a second Enter does not delete the next line.
    RunGuarded(this, [&] { Fill(*list, false); });
    m_ui->deleteButton->setEnabled(false);
}

// The grid's present widths go through the width file and come back to the grid, where they remain
// after printing. A false result is reported with the path, but the print still runs. The columns
// argument names the grid columns to mark, counted with the running number as 0.
void CProductTradeHistoryDlg::Print(CHistoryList& list, const QString& widthFile,
                                    const QString& title, std::initializer_list<int> columns)
{
    CGridCtrl& grid = *list.grid;
    QVector<int> widths;
    for (int c = 0; c < grid.GetColumnCount(); ++c)
        widths.append(grid.GetColumnWidth(c));
    const QString path = theApp.m_strDataFolder + widthFile;
    if (!ApplyPrintWidthFile(path, &widths))
        MessageBox::info(this, u"无法写入"_s + path);
    for (int c = 0; c < widths.size(); ++c)
        grid.SetColumnWidth(c, widths[c]);
    grid.SetWindowText(title);
    CPrintJob job;
    for (int c : columns)
        job.SetColumn(c, 1);
    PrintGrid(&grid, job, this);
}

void CProductTradeHistoryDlg::OnPrintPurchases()
{
    Print(m_purchases, u"打印进货查询列表宽.txt"_s, u"进货单明细"_s, {5, 7, 8, 9, 17, 19});
}

void CProductTradeHistoryDlg::OnPrintSales()
{
    Print(m_sales, u"打印销货查询列表宽.txt"_s, u"销货单明细"_s, {5, 7, 8, 9, 18, 20});
}
