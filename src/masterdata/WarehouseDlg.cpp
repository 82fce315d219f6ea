/*
 * Runs two dialogs that show a database table as an editable text grid, one for the warehouses and
 * one for the stock list of a chosen warehouse. Opening either dialog creates a recordset, builds
 * the header from its fields and fills the rows below; saving takes the grid's texts as plain
 * rows, hands them to the saver and puts the returned keys back into hidden column 1. Row 0 is the
 * header, so record n stands in grid row n + 1 when counted from 0. Database steps go through the
 * guarded runner, and flags set inside a step tell the code after it how far the step came. The
 * stock dialog is opened from the warehouse dialog with the name and code of the focus row.
 */
#include "masterdata/WarehouseDlg.h"

#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "core/Warehouses.h"
#include "masterdata/CurrentWarehouse.h"
#include "masterdata/rules/WarehouseSaver.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/Report.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_WarehouseDlg.h"
#include "ui_WarehouseStockDlg.h"

#include <QApplication>
#include <QMainWindow>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

void guarded(QWidget* owner, const std::function<void()>& step)
{
    RunGuarded(owner, step);
}

// Writes the row numbers again from the given row down, after a deletion has moved the later rows
// up. With rows 1 to 5 and row 3 deleted, the former rows 4 and 5 now stand at 3 and 4 and get
// those numbers. The lower bound of 1 keeps the header title from being overwritten.
void renumberFrom(CGridCtrl& grid, int row)
{
    for (int r = qMax(row, 1); r < grid.GetRowCount(); ++r)
        grid.SetItemText(r, 0, QString::number(r));
    grid.viewport()->update();
}

} // namespace

// Sets up the columns and the header row only; the records come later through FillTableGrid. A
// refill therefore keeps the column widths, including those a dialog has set to 0 to hide a
// column.
void BuildTableGrid(CGridCtrl& grid, db::Recordset& rs)
{
    const CTableGridLayout layout = TableGridLayout(rs);
    grid.StartList(int(layout.titles.size()));
    grid.m_crBack = QColor(255, 255, 224);
    grid.m_bEditable = true;
    for (int c = 0; c < layout.titles.size(); ++c) {
        grid.SetItemText(0, c, layout.titles[c]);
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        grid.SetColumnWidth(c, layout.widths[c]);
    }
}

// Sizes the grid to the rows plus the header, so 3 rows give a row count of 4 and an empty list
// leaves just the header. Since rows[r - 1] belongs to grid row r, callers must keep the two in
// the same order.
void PutTableGridTexts(CGridCtrl& grid, const GridRows& rows)
{
    grid.SetRowCount(int(rows.size()) + 1);
    for (int r = 1; r <= rows.size(); ++r) {
        grid.SetRowHeight(r, 18);
        const QStringList& row = rows[r - 1];
        // A row shorter than the grid clears its remaining cells, so no text of an earlier fill
        // stays behind.
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            grid.SetItemText(r, c, c < row.size() ? row[c] : QString());
    }
    grid.UpdateScrollBars();
    grid.viewport()->update();
}

// Reads the recordset into texts and, in the same pass, hands over `filled`, which the dialogs
// later give to the saver together with the edited rows.
void FillTableGrid(CGridCtrl& grid, db::Recordset& rs, CFilledRecords& filled)
{
    PutTableGridTexts(grid, TableGridRows(rs, &filled));
}

// Copies the grid without its header. The index in each list equals the grid column, so entry 0 is
// the row number and entry 1 the key, and the savers can use grid column numbers directly.
GridRows TableGridTexts(const CGridCtrl& grid)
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

// ---------------------------------------------------------------- warehouses

CWarehouseDlg::CWarehouseDlg(QWidget* parent) : ui::Dialog(parent), m_ui(new Ui::CWarehouseDlg)
{
    m_ui->setupUi(this);
    // A fixed template: placed over the main view, never stretched to it.
    setFixedSize(size());
    DDX_Grid(this, 1004, m_grid);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CWarehouseDlg::OnAdd);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CWarehouseDlg::OnDelete);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CWarehouseDlg::OnSave);
    connect(m_ui->setCurrentButton, &QPushButton::clicked, this,
            &CWarehouseDlg::OnSetCurrentWarehouse);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CWarehouseDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CWarehouseDlg::reject);
    m_grid.OnFocusChanged(this, [this](int row, int) { OnGridFocusChanged(row); });
}

// Defined here, where the generated form class is complete; the header only declares that class,
// and unique_ptr needs the full type to delete it.
CWarehouseDlg::~CWarehouseDlg() = default;

// Moves the values between the form and the members: true reads the form, false shows the members.
// The rules are kept as 0 or 1, and a member with any value other than 0 shows as checked.
void CWarehouseDlg::UpdateData(bool save)
{
    if (save) {
        m_strCurrentWarehouse = m_ui->currentEdit->text();
        m_bStockInAddsStock = m_ui->stockInCheck->isChecked() ? 1 : 0;
        m_bStockOutRemovesStock = m_ui->stockOutCheck->isChecked() ? 1 : 0;
        m_bPurchaseAddsStock = m_ui->purchaseCheck->isChecked() ? 1 : 0;
        m_bSaleRemovesStock = m_ui->saleCheck->isChecked() ? 1 : 0;
        return;
    }
    m_ui->currentEdit->setText(m_strCurrentWarehouse);
    m_ui->stockInCheck->setChecked(m_bStockInAddsStock != 0);
    m_ui->stockOutCheck->setChecked(m_bStockOutRemovesStock != 0);
    m_ui->purchaseCheck->setChecked(m_bPurchaseAddsStock != 0);
    m_ui->saleCheck->setChecked(m_bSaleRemovesStock != 0);
}

// The new recordset is constructed before the assignment destroys the old one. Callers that need
// the old one gone first must reset m_pRecordset themselves, as OnDelete and OnSave do.
void CWarehouseDlg::reopen()
{
    m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, u"SELECT * FROM 仓库"_s);
}

void CWarehouseDlg::OnInitDialog()
{
    // The slot number is the warehouse's place in the loaded list, and SetCurrentWarehouse is
    // given this array to decide which names the operator may choose.
    for (int i = 0; i < RIGHT_WAREHOUSE_SLOTS; ++i)
        m_bWarehouseRight[i] = HasWarehouseRight(g_nUserRights, i);
    // The administrator gets the editing buttons enabled. Another operator with the warehouse
    // right goes on with the buttons as the form defines them, and one without it is turned away
    // before the table is opened.
    if (g_nUserRights == RIGHTS_ADMIN) {
        m_ui->addButton->setEnabled(true);
        m_ui->deleteButton->setEnabled(true);
        m_ui->saveButton->setEnabled(true);
    } else if (!(g_nUserRights & RIGHT_WAREHOUSES)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    guarded(this, [this] {
        reopen();
        BuildTableGrid(m_grid, *m_pRecordset);
        // Columns 1 and 4 are hidden by width only. Their texts stay in the grid, and column 1
        // must keep the key because deleting and saving read it from there.
        m_grid.SetColumnWidth(1, 0);
        m_grid.SetColumnWidth(4, 0);
        FillGrid();
    });

    // The members take over the running program's settings before the form is filled, so the form
    // opens with the rules in force and not with the defaults of the header.
    m_bStockInAddsStock = theApp.m_bStockInAddsStock;
    m_bStockOutRemovesStock = theApp.m_bStockOutRemovesStock;
    m_bPurchaseAddsStock = theApp.m_bPurchaseAddsStock;
    m_bSaleRemovesStock = theApp.m_bSaleRemovesStock;
    m_strCurrentWarehouse = theApp.m_strWarehouseName;
    UpdateData(false);

    // Puts the focus on the current warehouse by comparing names in column 3. If no row has that
    // name, the focus is left as it is and the name box still shows the program's setting.
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        if (m_grid.GetItemText(r, 3) == theApp.m_strWarehouseName) {
            m_grid.SetFocusCell(r, 3);
            OnGridFocusChanged(r);
            break;
        }
    }
}

void CWarehouseDlg::FillGrid()
{
    if (!m_pRecordset)
        return;
    FillTableGrid(m_grid, *m_pRecordset, m_filled);
}

// Adds an empty row to the grid only; the table gets it at the next save. Its key cell stays
// empty, which is how OnDelete knows that there is no record to remove.
void CWarehouseDlg::OnAdd()
{
    // The row count includes the header, so 9 means that eight warehouses are already listed.
    if (m_grid.GetRowCount() >= 9) {
        MessageBox::show(this, u"最多支持8个仓库！"_s, u"提示"_s);
        return;
    }
    const int row = m_grid.GetRowCount();
    m_grid.SetRowCount(row + 1);
    m_grid.SetRowHeight(row, 18);
    m_grid.SetItemText(row, 0, QString::number(row));
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CWarehouseDlg::OnDelete()
{
    const int row = m_grid.GetFocusCell().row;
    if (row < 1) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    // A row without a key was never stored, so it skips the database and goes straight to the
    // removal from the grid.
    bool ok = true;
    const QString key = m_grid.GetItemText(row, 1).trimmed();
    if (!key.isEmpty()) {
        ok = false;
        guarded(this, [&] {
            m_pRecordset.reset();
            DeleteWarehouse(*theApp.m_pConnection, key);
            reopen();
            // Reached only when both the deletion and the reopening went through. Otherwise the
            // flag stays false and the row remains in the grid.
            ok = true;
        });
        if (ok)
            ReloadWarehouses();
    }
    if (!ok)
        return;
    m_grid.DeleteRow(row);
    renumberFrom(m_grid, row);
    // After the deletion the same row number can stand for a different warehouse, or for none if
    // the last row went. The name box and the 查看 button are therefore brought in line explicitly.
    OnGridFocusChanged(m_grid.GetFocusCell().row);
}

void CWarehouseDlg::OnSave()
{
    // A copy taken before the step; the saver works on these rows and not on the grid, and the
    // keys are read back from them afterwards.
    GridRows rows = TableGridTexts(m_grid);
    CReport report;
    guarded(this, [&] {
        m_pRecordset.reset();
        const bool saved = SaveTableGridRows(PostingContextFromApp(), u"SELECT * FROM 仓库"_s, rows,
                                             m_filled, report, true);
        reopen();
        // New warehouses learn their keys, so that another 存盘 updates them.
        if (saved) {
            for (int r = 1; r <= rows.size(); ++r)
                m_grid.SetItemText(r, 1, rows[r - 1].value(1));
        }
    });
    // Stands outside the guarded step so that whatever the report has gathered is shown even when
    // the step did not finish.
    ShowReport(this, report);
    ReloadWarehouses();
}

void CWarehouseDlg::ReloadWarehouses()
{
    // The run's warehouse list follows the table at once: a warehouse added or renamed here can
    // be made current and chosen in the documents without starting the program again.
    QStringList warnings;
    // When loading fails there are no warnings to show, so the method ends here.
    if (!RunGuarded(this, [&] { warnings = LoadWarehouseTables(*theApp.m_pConnection); }))
        return;
    for (const QString& warning : warnings)
        MessageBox::info(this, warning);
}

// Reads the form first, because the name and the four rules may have been changed since the
// members were last set. A refusal comes back as text and leaves the window titles alone; an empty
// text means that the change was made.
void CWarehouseDlg::OnSetCurrentWarehouse()
{
    UpdateData(true);
    const QString refusal = SetCurrentWarehouse(
        m_strCurrentWarehouse, m_bWarehouseRight,
        {m_bStockInAddsStock, m_bStockOutRemovesStock, m_bPurchaseAddsStock, m_bSaleRemovesStock});
    if (!refusal.isEmpty()) {
        MessageBox::info(this, refusal);
        return;
    }
    // The main window is found among the top-level windows by its type, so this dialog needs no
    // pointer to it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window))
            window->setWindowTitle(MainWindowTitle());
    }
}

void CWarehouseDlg::OnOK()
{
    const int row = m_grid.GetFocusCell().row;
    if (row < 1) {
        MessageBox::info(this, u"请选择要查看的行！"_s);
        return;
    }
    // The name and code must be set before DoModal, since the stock dialog builds its title and
    // its query from them while it opens.
    CWarehouseStockDlg dlg(this);
    dlg.m_strWarehouseName = m_grid.GetItemText(row, 3);
    dlg.m_strWarehouseCode = m_grid.GetItemText(row, 2);
    dlg.DoModal();
}

// Keeps the 查看 button and the name box in step with the selected row. The header and a row number
// past the end count as no selection: the button is hidden and the name box keeps its text.
void CWarehouseDlg::OnGridFocusChanged(int row)
{
    // 查看 opens the stock list of the selected warehouse.
    const bool selected = row > 0 && row < m_grid.GetRowCount();
    m_ui->okButton->setVisible(selected);
    m_ui->okButton->setEnabled(selected);
    if (!selected)
        return;
    m_strCurrentWarehouse = m_grid.GetItemText(row, 3);
    UpdateData(false);
}

// ---------------------------------------------------------------- warehouse stock

CWarehouseStockDlg::CWarehouseStockDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CWarehouseStockDlg)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    DDX_Grid(this, 1001, m_grid);
    connect(m_ui->fillButton, &QPushButton::clicked, this, &CWarehouseStockDlg::OnFillProducts);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CWarehouseStockDlg::OnDelete);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CWarehouseStockDlg::OnSave);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CWarehouseStockDlg::OnPrint);
    connect(m_ui->hideZeroCheck, &QCheckBox::clicked, this, &CWarehouseStockDlg::OnHideZeroQty);
    connect(m_ui->onlyZeroCheck, &QCheckBox::clicked, this, &CWarehouseStockDlg::OnOnlyZeroQty);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CWarehouseStockDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CWarehouseStockDlg::reject);
}

CWarehouseStockDlg::~CWarehouseStockDlg() = default;

// Keeps the statement along with the recordset, because OnSave passes the same statement to the
// saver and reopens the list with it. The saved rows are thus matched against the selection that
// is on display.
void CWarehouseStockDlg::open(const db::BoundStatement& statement)
{
    m_strStatement = statement;
    m_pRecordset =
        std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
}

// Opens with both filters off, so the list starts with the whole warehouse. The columns are built
// once here, and later refills replace the rows only.
void CWarehouseStockDlg::OnInitDialog()
{
    setWindowTitle(m_strWarehouseName);
    guarded(this, [this] {
        open(WarehouseStockQuery(m_strWarehouseCode, false, false));
        BuildTableGrid(m_grid, *m_pRecordset);
        m_grid.SetColumnWidth(1, 0);
        FillGrid();
    });
}

void CWarehouseStockDlg::FillGrid()
{
    if (!m_pRecordset)
        return;
    FillTableGrid(m_grid, *m_pRecordset, m_filled);
}

// Lists the stock again after a click on the hide-zero box. The two filters exclude each other,
// and here hiding wins: if both boxes are checked, the other one is cleared.
void CWarehouseStockDlg::OnHideZeroQty()
{
    m_bHideZeroQty = m_ui->hideZeroCheck->isChecked() ? 1 : 0;
    m_bOnlyZeroQty = m_ui->onlyZeroCheck->isChecked() ? 1 : 0;
    if (m_bHideZeroQty)
        m_bOnlyZeroQty = 0;
    // setChecked does not emit clicked, the signal both handlers are connected to, so correcting
    // the boxes here does not start either handler again.
    m_ui->hideZeroCheck->setChecked(m_bHideZeroQty != 0);
    m_ui->onlyZeroCheck->setChecked(m_bOnlyZeroQty != 0);
    guarded(this, [this] {
        open(WarehouseStockQuery(m_strWarehouseCode, m_bHideZeroQty, m_bOnlyZeroQty));
        FillGrid();
    });
}

// The counterpart of OnHideZeroQty with the opposite preference: if both boxes are checked, the
// one just clicked stays and hide-zero is cleared.
void CWarehouseStockDlg::OnOnlyZeroQty()
{
    m_bHideZeroQty = m_ui->hideZeroCheck->isChecked() ? 1 : 0;
    m_bOnlyZeroQty = m_ui->onlyZeroCheck->isChecked() ? 1 : 0;
    if (m_bOnlyZeroQty)
        m_bHideZeroQty = 0;
    m_ui->hideZeroCheck->setChecked(m_bHideZeroQty != 0);
    m_ui->onlyZeroCheck->setChecked(m_bOnlyZeroQty != 0);
    guarded(this, [this] {
        open(WarehouseStockQuery(m_strWarehouseCode, m_bHideZeroQty, m_bOnlyZeroQty));
        FillGrid();
    });
}

void CWarehouseStockDlg::OnFillProducts()
{
    guarded(this, [this] {
        // Lets go of the listed recordset before rows are added to the table; open() then creates
        // a new one that includes them.
        m_pRecordset.reset();
        FillWarehouseProducts(*theApp.m_pConnection, m_strWarehouseCode, m_strWarehouseName);
        // The whole warehouse is listed again, whatever the filter boxes show.
        open(WarehouseStockQuery(m_strWarehouseCode, false, false));
        FillGrid();
    });
}

void CWarehouseStockDlg::OnDelete()
{
    const int row = m_grid.GetFocusCell().row;
    if (row < 1) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    m_grid.DeleteRow(row);
    renumberFrom(m_grid, row);
}

void CWarehouseStockDlg::OnSave()
{
    GridRows rows = TableGridTexts(m_grid);
    CReport report;
    guarded(this, [&] {
        m_pRecordset.reset();
        const bool saved = SaveTableGridRows(PostingContextFromApp(), m_strStatement, rows,
                                             m_filled, report, false);
        // Reopened with the stored statement whether or not the saver reported success, so the
        // dialog has a recordset again after the reset above.
        m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strStatement.sql,
                                                       m_strStatement.values);
        if (saved) {
            for (int r = 1; r <= rows.size(); ++r)
                m_grid.SetItemText(r, 1, rows[r - 1].value(1));
        }
    });
    ShowReport(this, report);
}

// Prints the list with column widths from a text file that holds one width per line, starting with
// column 0. If the file exists, its widths are applied to the grid on screen as well; if not, it
// is created from the present widths and serves the next printing.
void CWarehouseStockDlg::OnPrint()
{
    const QString path = theApp.m_strDataFolder + u"打印仓库产品列表宽.txt"_s;
    bool exists = false;
    const QStringList lines = text::readLines(path, &exists);
    if (exists) {
        // Stops at nine columns, at the end of the file or at the last grid column, whichever
        // comes first. A line that is not a number converts to 0 and so hides its column.
        for (int c = 0; c < 9 && c < lines.size() && c < m_grid.GetColumnCount(); ++c)
            m_grid.SetColumnWidth(c, lines[c].trimmed().toInt());
    } else {
        QStringList widths;
        for (int c = 0; c < 9 && c < m_grid.GetColumnCount(); ++c)
            widths.append(QString::number(m_grid.GetColumnWidth(c)));
        text::writeLines(path, widths);
    }
    CPrintJob job;
    // Covers columns 2 to 8, leaving out the row number in column 0 and the hidden key in column
    // 1.
    for (int c = 2; c <= 8; ++c)
        job.SetColumn(c, 1);
    job.list = u"仓库产品"_s;
    m_grid.SetWindowText(m_strWarehouseName + u"产品清单"_s);
    PrintGrid(&m_grid, job, this);
}
