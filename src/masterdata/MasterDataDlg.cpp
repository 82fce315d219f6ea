/*
 * Shows one master-data table, named by m_strTable, as a category tree beside an editable grid.
 * Opening the dialog loads the tree, runs the base query and sets up the columns; choosing a
 * category reopens the recordset with a narrower query and refills the grid, while m_filled
 * remembers the records as read. Edits and added rows stay in the grid until OnOK hands its texts
 * and m_filled to the save, whereas a deletion reaches the database at once. Handlers that write
 * release the recordset first and reopen it afterwards, inside guarded.
 */
#include "masterdata/MasterDataDlg.h"

#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "masterdata/WarehouseDlg.h"
#include "masterdata/rules/CatalogRules.h"
#include "masterdata/rules/CategoryFile.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/MainFrame.h"
#include "ui/MervantaView.h"
#include "ui/ShowReport.h"
#include "ui/TreeFile.h"
#include "ui/print/ExportGrid.h"
#include "ui_MasterDataDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr quint32 kNoPrefixWrap = CGridCtrl::DT_WORDBREAK | CGridCtrl::DT_NOPREFIX;

// How each control, by id, follows a resize of the dialog. 1004 is the grid and grows both ways;
// 1001 is the id given to the splitter bar and grows in height only.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},          {2, LAYOUT_MOVE_XY, 100},
    {3, LAYOUT_MOVE_XY, 100},          {4, LAYOUT_MOVE_XY, 100},
    {5, LAYOUT_MOVE_XY, 100},          {6, LAYOUT_MOVE_XY, 100},
    {7, LAYOUT_MOVE_XY, 100},          {1036, LAYOUT_MOVE_XY, 100},
    {1075, LAYOUT_MOVE_XY, 100},       {1006, LAYOUT_GROW_X_MOVE_Y, 100},
    {1190, LAYOUT_GROW_X_MOVE_Y, 100}, {1000, LAYOUT_GROW_Y, 100},
    {1001, LAYOUT_GROW_Y, 100},        {1004, LAYOUT_GROW_XY, 100},
    {1015, LAYOUT_MOVE_Y, 100},        {1021, LAYOUT_MOVE_Y, 100},
    {1125, LAYOUT_MOVE_Y, 100},        {1124, LAYOUT_MOVE_Y, 100},
};

void tell(QWidget* owner, const QString& text)
{
    MessageBox::show(owner, text, u"提示"_s);
}

} // namespace

CMasterDataDlg::CMasterDataDlg(QWidget* parent)
    : CLayoutDialog(parent), m_pParent(parent), m_ui(new Ui::CMasterDataDlg)
{
    m_ui->setupUi(this);
    m_tree = m_ui->tree;
    m_categories = new CCategoryTreePanel(m_tree, this);
    DDX_Grid(this, 1004, m_grid);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CMasterDataDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CMasterDataDlg::reject);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CMasterDataDlg::OnAdd);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CMasterDataDlg::OnDelete);
    connect(m_ui->queryButton, &QPushButton::clicked, this, &CMasterDataDlg::OnQuery);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CMasterDataDlg::OnExcel);
    connect(m_ui->tradeButton, &QPushButton::clicked, this, &CMasterDataDlg::OnViewTrade);
    connect(m_ui->balanceButton, &QPushButton::clicked, this, &CMasterDataDlg::OnComputeBalances);
    connect(m_ui->prevButton, &QPushButton::clicked, this, &CMasterDataDlg::OnPrevMonth);
    connect(m_ui->nextButton, &QPushButton::clicked, this, &CMasterDataDlg::OnNextMonth);
    connect(m_ui->hideZeroCheck, &QCheckBox::clicked, this, &CMasterDataDlg::OnHideZero);
    connect(m_ui->editCategoriesButton, &QPushButton::clicked, this,
            &CMasterDataDlg::OnEditCategories);
    connect(m_categories, &CCategoryTreePanel::categoryChosen, this,
            &CMasterDataDlg::OnTreeSelChanging);
    connect(m_categories, &CCategoryTreePanel::categoryMoved, this,
            &CMasterDataDlg::OnCategoryMoved);
    // A category just added has no records yet, so the grid shrinks to its heading row, and the
    // path is kept as the one OnAdd puts new rows under.
    connect(m_categories, &CCategoryTreePanel::itemAdded, this, [this](const QString& path) {
        m_grid.SetRowCount(1);
        m_nRowCount = 1;
        m_strCategory = path;
    });
    connect(&m_grid, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED)
            OnGridFocusChanged(n.row);
        else if (n.code == GRIDN_ENDEDIT)
            OnGridEndEdit(n.row);
    });
    connect(&m_wndSplitter, &CSplitterBar::moved, this, &CMasterDataDlg::OnSplitterMoved);
}

CMasterDataDlg::~CMasterDataDlg() = default;

// The result tells whether the step went through; OnDelete relies on it to keep the grid row when
// the database refused.
bool CMasterDataDlg::guarded(const std::function<void()>& step)
{
    return RunGuarded(this, step);
}

// The shared tree of the table, for example 客户类别.txt for 客户. An operator's own tree has the
// operator's name in front of the same file name.
QString CMasterDataDlg::categoryFile() const
{
    return theApp.m_strDataFolder + m_strTable + u"类别.txt"_s;
}

// With true the widgets are read into the members, with false the members are shown. m_strEntry
// has three uses: the text OnAdd puts into a new row, the text OnQuery searches for, and the end
// date of the balances.
void CMasterDataDlg::UpdateData(bool save)
{
    if (save) {
        m_strEntry = m_ui->entryEdit->text();
        m_strDateFrom = m_ui->dateFromEdit->text();
        m_bHideZero = m_ui->hideZeroCheck->isChecked() ? 1 : 0;
        return;
    }
    m_ui->entryEdit->setText(m_strEntry);
    m_ui->dateFromEdit->setText(m_strDateFrom);
    m_ui->hideZeroCheck->setChecked(m_bHideZero != 0);
}

void CMasterDataDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    // Without the right the dialog ends before any tree, query or column is set up.
    if (!PartnerListAllowed(m_strTable, g_nUserRights)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    // Has to be filled before the category file is built, and is used again whenever the tree is
    // stored.
    for (int i = 0; i < RIGHT_WAREHOUSE_SLOTS; ++i)
        m_bWarehouseAllowed[i] = HasWarehouseRight(g_nUserRights, i);
    setWindowTitle(m_strTable);

    // Staff and process steps show the categories of the operator's warehouses; customers and
    // suppliers the whole file. Without a file every list gets the root 全部.
    const QString fileName = m_strTable + u"类别.txt"_s;
    // Runs before the tree is loaded, because a list filtered by warehouse reads the operator's
    // file below.
    BuildOperatorCategoryFile(PostingContextFromApp(), m_bWarehouseAllowed, fileName);
    const CPartnerTable* info = FindPartnerTable(m_strTable);
    const bool byWarehouse = info && info->warehouseFiltered;
    // A tree of the operator's warehouses is merged back into the shared file, never written
    // over it.
    m_categories->SetCategoryFile(
        categoryFile(), [this, fileName](const QStringList& lines, bool fromCopy) {
            return StoreCategoryTree(PostingContextFromApp(), m_bWarehouseAllowed, fileName, lines,
                                     fromCopy);
        });
    // The operator's file is chosen just where the list is filtered by warehouse and the shared
    // file exists; otherwise the shared path is loaded.
    ReloadCategoryTree(byWarehouse && QFile::exists(categoryFile())
                           ? theApp.m_strDataFolder + theApp.m_strOperator + fileName
                           : categoryFile());

    SetControlLayout(kLayout, int(std::size(kLayout)));

    // Only a table with a balance column gets the trade, balance, date and hide-zero controls.
    if (info && !info->balanceColumn.isEmpty()) {
        for (QWidget* w :
             {static_cast<QWidget*>(m_ui->tradeButton), static_cast<QWidget*>(m_ui->balanceButton),
              static_cast<QWidget*>(m_ui->dateFromEdit), static_cast<QWidget*>(m_ui->prevButton),
              static_cast<QWidget*>(m_ui->nextButton), static_cast<QWidget*>(m_ui->hideZeroCheck)})
            w->show();
        const QDate today = platform::Clock::today();
        // The range starts on the first of the current month and ends today: on 15 March 2024 the
        // two boxes show "2024-03-1" and "2024-03-15".
        m_strDateFrom = u"%1-%2-1"_s.arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0'));
        m_strEntry = today.toString(u"yyyy-MM-dd"_s);
        UpdateData(false);
        if (m_strTable == u"客户"_s)
            m_ui->balanceButton->setText(u"算应收款"_s);
    } else if (m_strTable == u"工序"_s) {
        // OnViewTrade recognises process steps by this caption, so the two texts must stay the
        // same.
        m_ui->tradeButton->setText(u"查看工序"_s);
        m_ui->tradeButton->show();
    }

    // Kept for the life of the dialog: the category and non-zero queries are built from it.
    m_strBaseQuery = PartnerBaseQuery(PostingContextFromApp(), m_strTable);
    guarded([this, info] {
        reopen(m_strBaseQuery);
        m_nFieldCount = m_pRecordset->fieldCount();
        // Entry 0 of the four parallel lists stands for the row-number column, so field i of the
        // recordset is grid column i + 1. Code that indexes the names or widths by grid column
        // depends on this.
        m_szFieldNames = {u"序号"_s};
        m_nFieldWidths = {40};
        m_nFieldSizes = {0};
        m_nFieldTypes = {0};
        for (int i = 0; i < m_nFieldCount; ++i) {
            const db::FieldInfo& field = m_pRecordset->fieldInfo(i);
            m_szFieldNames.append(field.name);
            m_nFieldSizes.append(field.definedSize);
            m_nFieldTypes.append(int(field.type));
            m_nFieldWidths.append(ListColumnWidth(DefinedSizeOf(field), field.name));
        }
        // Width 0 hides the first field but keeps its text in the grid, where OnDelete reads the
        // record's key.
        if (m_nFieldCount >= 1)
            m_nFieldWidths[1] = 0;
        // The listed columns are grid columns, so the highest valid one equals m_nFieldCount; a
        // number beyond the query's fields is skipped.
        if (info) {
            for (int c : info->hiddenColumns)
                if (c <= m_nFieldCount)
                    m_nFieldWidths[c] = 0;
            for (int c : info->narrowColumns)
                if (c <= m_nFieldCount)
                    m_nFieldWidths[c] = 50;
        }
        m_grid.m_bEditable = true;
        m_grid.m_crBack = QColor(255, 255, 224);
        m_grid.StartList(m_nFieldCount + 1);
        for (int c = 0; c <= m_nFieldCount; ++c) {
            m_grid.SetItemText(0, c, m_szFieldNames[c]);
            m_grid.SetItemFormat(0, c, CGridCtrl::DT_CENTER | kNoPrefixWrap);
            m_grid.SetColumnWidth(c, m_nFieldWidths[c]);
        }
        FillGrid();
    });

    // The parent need not be the main frame; the process chart is hidden only when it is and has a
    // view.
    if (auto* frame = qobject_cast<CMainFrame*>(m_pParent)) {
        if (CMervantaView* view = frame->GetView())
            view->HideProcessChart();
    }
    m_ui->entryEdit->setFocus();
}

// The new recordset is built before the old one is released, so a statement that throws leaves the
// old one in place. Handlers that write therefore reset m_pRecordset themselves beforehand.
void CMasterDataDlg::reopen(const db::BoundStatement& statement)
{
    m_pRecordset =
        std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
}

void CMasterDataDlg::FillGrid()
{
    if (!m_pRecordset)
        return;
    // Row 0 holds the headings and stays. m_filled is emptied along with the rows, since it must
    // describe what the grid was last filled from.
    m_grid.SetRowCount(1);
    m_filled.Clear();
    int row = 0;
    for (m_pRecordset->moveFirst(); !m_pRecordset->isEOF(); m_pRecordset->moveNext()) {
        ++row;
        m_filled.Remember(*m_pRecordset);
        m_grid.SetRowCount(row + 1);
        m_grid.SetRowHeight(row, 18);
        m_grid.SetItemText(row, 0, QString::number(row));
        for (int c = 1; c <= m_nFieldCount; ++c) {
            const QString& name = m_szFieldNames[c];
            quint32 align = CGridCtrl::DT_CENTER;
            if (name == u"供应商"_s || name == u"供应商类别"_s || name == u"客户名"_s ||
                name == u"客户类别"_s || name == u"备注"_s)
                align = CGridCtrl::DT_LEFT;
            else if (name == u"应收款"_s || name == u"应付款"_s)
                align = CGridCtrl::DT_RIGHT;
            // The value is looked up by field name and not by position, so the names gathered in
            // OnInitDialog must exist in the reopened query too.
            m_grid.SetItemText(row, c, theApp.GetFieldText(*m_pRecordset, name));
            m_grid.SetItemFormat(row, c, align | kNoPrefixWrap);
        }
    }
    // The last row becomes the current one, and m_nRowCount includes the heading: three records
    // give 3 and 4, an empty result gives 0 and 1.
    m_nCurRow = row;
    m_nRowCount = row + 1;
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

GridRows CMasterDataDlg::gridRows() const
{
    return TableGridTexts(m_grid);
}

// Entry r - 1 of the rows belongs to grid row r. The shorter of the two ends the loop, a missing
// cell is written as empty, and column 0 keeps its row number.
void CMasterDataDlg::putGridRows(const GridRows& rows)
{
    for (int r = 1; r <= rows.size() && r < m_grid.GetRowCount(); ++r) {
        for (int c = 1; c <= m_nFieldCount; ++c)
            m_grid.SetItemText(r, c, rows[r - 1].value(c));
    }
    m_grid.viewport()->update();
}

QString CMasterDataDlg::GetCategoryPath(QTreeWidgetItem* item) const
{
    return m_categories->GetCategoryPath(item);
}

void CMasterDataDlg::ReloadCategoryTree(const QString& path)
{
    m_categories->Load(path);
}

void CMasterDataDlg::OnTreeSelChanging(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The grid is refilled from the database below, so no change is pending any more.
    m_bModified = false;
    m_strCategory = GetCategoryPath(item);
    guarded([this] {
        reopen(PartnerCategoryQuery(m_strBaseQuery, m_strTable, m_strCategory));
        FillGrid();
    });
    // Adding and the grid come back here after OnQuery has switched them off. Deleting waits for a
    // focused row, saving for an edit, an added row or a deletion.
    m_ui->addButton->setEnabled(true);
    m_grid.setEnabled(true);
    m_ui->deleteButton->setEnabled(false);
    m_ui->okButton->setEnabled(false);
}

// Renames the category in the grid's texts first and then writes those rows back, so the grid
// needs no refill. Afterwards the recordset and m_strCategory both follow the new path.
void CMasterDataDlg::OnCategoryMoved(const QString& oldPath, const QString& newPath)
{
    GridRows rows = gridRows();
    // The index in the names is also the grid column, because entry 0 is the row number.
    const int column = m_szFieldNames.indexOf(m_strTable + u"类别"_s);
    RenameCategoryInRows(rows, column, oldPath, newPath);
    putGridRows(rows);
    CReport report;
    guarded([&] {
        m_pRecordset.reset();
        WritePartnerRowsBack(PostingContextFromApp(), m_strTable, rows, m_filled, report);
        reopen(PartnerCategoryQuery(m_strBaseQuery, m_strTable, newPath));
    });
    ShowReport(this, report);
    m_strCategory = newPath;
    m_grid.viewport()->update();
}

void CMasterDataDlg::OnEditCategories()
{
    m_categories->OnEditCategories();
}

// Creates the splitter on the first resize after the dialog is initialised, when its place holder
// has been laid out; later resizes only adjust the bar's height.
void CMasterDataDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    // The layout table stretches the bar's place (it holds the id the table names); the bar
    // keeps that height, so that it runs along the whole tree.
    if (m_bSplitterCreated)
        m_wndSplitter.resize(m_wndSplitter.width(), m_ui->splitterPlace->height());
    if (!m_bSplitterCreated && isInitialised()) {
        // Set before the bar is created, so that a resize arriving during the creation cannot make
        // a second one.
        m_bSplitterCreated = true;
        m_wndSplitter.Create(m_ui->splitterPlace->geometry(), this, 1001);
        m_wndSplitter.SetRange(200, 500);
        m_wndSplitter.show();
        QRect grid = m_grid.geometry();
        // The grid ends 20 pixels above the OK button.
        grid.setBottom(m_ui->okButton->geometry().top() - 20);
        m_grid.setGeometry(grid);
    }
}

void CMasterDataDlg::OnSplitterMoved(int distance)
{
    // The tree keeps its left edge and the grid and the entry box their right edges: the
    // boundary between them moves.
    CSplitterBar::ChangeWidth(m_tree, distance, SPLITBAR_ANCHOR_RIGHT);
    // The opposite sign keeps the total width: moving the bar by 30 makes the tree 30 wider and
    // the grid and the entry box 30 narrower.
    CSplitterBar::ChangeWidth(&m_grid, -distance, SPLITBAR_ANCHOR_LEFT);
    CSplitterBar::ChangeWidth(m_ui->entryEdit, -distance, SPLITBAR_ANCHOR_LEFT);
    update();
}

void CMasterDataDlg::OnGridFocusChanged(int row)
{
    // The heading row is no record, so focusing it changes neither the current row nor the delete
    // button.
    if (row > 0) {
        m_nCurRow = row;
        m_ui->deleteButton->setEnabled(true);
    }
}

void CMasterDataDlg::OnGridEndEdit(int row)
{
    if (row >= 0)
        m_ui->okButton->setEnabled(true);
}

// Appends a row in the grid alone; the database sees it when OnOK saves. Its key cell stays empty
// unless a rule below fills it, and OnDelete takes an empty key as a row that was never stored.
void CMasterDataDlg::OnAdd()
{
    UpdateData(true);
    if (m_categories->AddFirstCategory())
        m_strCategory = u"新类别"_s;
    if (m_strCategory.isEmpty()) {
        MessageBox::info(this, u"请先选择一个类别!"_s);
        return;
    }
    // With the heading counted, the row count is also the index of the next free row: two records
    // give a count of 3 and the new row is 3.
    const int row = m_grid.GetRowCount();
    m_grid.SetRowCount(row + 1);
    m_grid.SetRowHeight(row, 18);
    m_nRowCount = row + 1;
    for (int c = 1; c <= m_nFieldCount; ++c) {
        // The columns are found by their headings. The warehouse code is copied from the row
        // above, which for row 1 would be the heading itself, hence the test on row.
        const QString title = m_grid.GetItemText(0, c);
        if (title.contains(u"类别"_s))
            m_grid.SetItemText(row, c, m_strCategory);
        else if (title.startsWith(u"仓库代号"_s) && row > 1)
            m_grid.SetItemText(row, c, m_grid.GetItemText(row - 1, c));
    }
    m_grid.SetItemText(row, 0, QString::number(row));
    // Comes after the loop, so the typed entry wins if column 3 was filled there. OnViewTrade uses
    // the same column as its filter.
    if (m_nFieldCount >= 3)
        m_grid.SetItemText(row, 3, m_strEntry);
    m_bModified = true;
    m_ui->okButton->setEnabled(true);
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CMasterDataDlg::OnDelete()
{
    // When the focus is on no record, the row last focused or filled is taken instead.
    int row = m_grid.GetFocusCell().row;
    if (row < 1)
        row = m_nCurRow;
    if (row < 1 || row >= m_grid.GetRowCount())
        return;
    const QString key = m_grid.GetItemText(row, 1).trimmed();
    // A row with a key is deleted from the database first; if that fails, the grid row stays. A
    // row without one is simply removed from the grid.
    if (!key.isEmpty()) {
        const bool ok = guarded([&] {
            m_pRecordset.reset();
            DeletePartnerRecord(*theApp.m_pConnection, m_strTable, key);
            reopen(PartnerCategoryQuery(m_strBaseQuery, m_strTable, m_strCategory));
        });
        if (!ok)
            return;
    }
    m_grid.DeleteRow(row);
    m_nRowCount = m_grid.GetRowCount();
    // Rows from the gap on are renumbered: after deleting row 3 of 5, the former rows 4 and 5 show
    // 3 and 4.
    for (int r = row; r < m_grid.GetRowCount(); ++r)
        m_grid.SetItemText(r, 0, QString::number(r));
    m_grid.viewport()->update();
    m_bModified = true;
    m_ui->okButton->setEnabled(true);
}

// Searches the whole table whatever category was chosen, then keeps the rows where some cell
// contains the entry. With an empty entry all rows stay.
void CMasterDataDlg::OnQuery()
{
    UpdateData(true);
    m_strCategory.clear();
    guarded([this] {
        reopen(u"SELECT * FROM "_s + m_strTable);
        FillGrid();
    });
    if (!m_strEntry.isEmpty()) {
        GridRows kept;
        for (const QStringList& row : gridRows()) {
            // Starts at 1 so that a search for "2" does not match row numbers. Hidden columns are
            // searched as well, since their cells hold text, and the break adds a row once however
            // many cells match.
            for (int c = 1; c < row.size(); ++c) {
                if (row[c].contains(m_strEntry, Qt::CaseSensitive)) {
                    kept.append(row);
                    break;
                }
            }
        }
        for (int r = 0; r < kept.size(); ++r)
            kept[r][0] = QString::number(r + 1);
        // Drops the unfiltered rows before the kept ones are put in.
        m_grid.SetRowCount(1);
        PutTableGridTexts(m_grid, kept);
        m_nRowCount = m_grid.GetRowCount();
        m_nCurRow = m_nRowCount - 1;
    }
    // The result is for reading until a category is chosen again.
    m_ui->okButton->setEnabled(false);
    m_ui->addButton->setEnabled(false);
    m_ui->deleteButton->setEnabled(false);
    m_grid.setEnabled(false);
}

// Saves the grid's rows and leaves the dialog open. The progress bar is hidden and the report
// shown after guarded returns, so both also happen when the save did not go through.
void CMasterDataDlg::OnOK()
{
    m_bModified = false;
    m_ui->okButton->setEnabled(false);
    m_ui->deleteButton->setEnabled(false);
    m_ui->progress->setRange(0, m_nRowCount);
    m_ui->progress->show();
    // A working copy: SavePartnerRows may change its texts, and the grid takes them over once the
    // call has returned.
    GridRows rows = gridRows();
    CReport report;
    guarded([&] {
        m_pRecordset.reset();
        const auto ask = [this](const QString& question) {
            return MessageBox::question(this, question, MessageBox::Icon::Information) == ui::IDYES;
        };
        SavePartnerRows(PostingContextFromApp(), m_strTable, rows, m_filled, report, ask,
                        [this](int r) { m_ui->progress->setValue(r); });
        // Cells the operator agreed to shorten show shortened; saved rows show their keys.
        putGridRows(rows);
        reopen(PartnerCategoryQuery(m_strBaseQuery, m_strTable, m_strCategory));
    });
    m_ui->progress->hide();
    ShowReport(this, report);
}

void CMasterDataDlg::OnCancel()
{
    QStringList widths;
    // Bounded by both counts, because the grid may have fewer columns than the fields suggest.
    // With no column at all, the stored widths are left as they are.
    for (int c = 0; c <= m_nFieldCount && c < m_grid.GetColumnCount(); ++c)
        widths.append(QString::number(m_grid.GetColumnWidth(c)));
    if (!widths.isEmpty())
        text::writeLines(theApp.m_strAppFolder + m_strTable + u"列表宽.txt"_s, widths);
    EndDialog(ui::IDCANCEL);
}

// One button with two jobs, told apart by its caption: for process steps it hands the category's
// steps to the main view and closes the dialog, for partners it opens the query of their
// documents.
void CMasterDataDlg::OnViewTrade()
{
    if (m_ui->tradeButton->text() == u"查看工序"_s) {
        if (m_strCategory.isEmpty()) {
            MessageBox::info(this, u"请先选择一个类别!"_s);
            return;
        }
        auto* frame = qobject_cast<CMainFrame*>(m_pParent);
        CMervantaView* view = frame ? frame->GetView() : nullptr;
        if (view) {
            guarded([&] {
                const db::BoundStatement processes = CMervantaView::ProcessChartSql(m_strCategory);
                // The view owns the recordset from here on, so the chart can still be drawn from
                // it after this dialog has closed.
                view->m_pProcessSet = std::make_unique<db::Recordset>(
                    *theApp.m_pConnection, processes.sql, processes.values);
                view->m_nChartMode = CHART_IDLE;
                view->update();
            });
        }
        EndDialog(ui::IDOK);
        return;
    }
    // Row 0 is the heading, so a value below 1 means that no record is current.
    if (m_nCurRow < 1) {
        MessageBox::info(this, u"请选择一个用户!"_s);
        return;
    }
    DialogMembers members;
    const bool customers = m_strTable == u"客户"_s;
    members.strTitle = customers ? u"销售单查询"_s : u"进货单查询"_s;
    members.strTable = customers ? u"销货单"_s : u"进货单"_s;
    // The text in column 3 of the current row limits the query to that partner's documents.
    members.strFilter = m_grid.GetItemText(m_nCurRow, 3);
    RunRegisteredDialog(u"CDocumentQueryDlg"_s, m_pParent, members);
}

void CMasterDataDlg::OnComputeBalances()
{
    UpdateData(true);
    // Both ends of the range are needed: m_strDateFrom is its start and the entry box its end.
    if (m_strEntry.isEmpty() || m_strDateFrom.isEmpty()) {
        tell(this, u"请输入截止日期！"_s);
        m_ui->entryEdit->setFocus();
        return;
    }
    if (!theApp.IsDateText(m_strEntry) || !theApp.IsDateText(m_strDateFrom)) {
        tell(this, u"请输入正确格式的截止日期！"_s);
        m_ui->entryEdit->setFocus();
        return;
    }
    m_ui->progress->setRange(0, m_nRowCount);
    m_ui->progress->show();
    GridRows rows = gridRows();
    guarded([&] {
        m_pRecordset.reset();
        ComputePartnerBalances(*theApp.m_pConnection, m_strTable, m_strDateFrom, m_strEntry, rows,
                               [this](int r) { m_ui->progress->setValue(r); });
        // The balances reach the screen through these texts; reopening the recordset afterwards
        // does not refill the grid.
        putGridRows(rows);
        reopen(PartnerCategoryQuery(m_strBaseQuery, m_strTable, m_strCategory));
    });
    m_ui->progress->hide();
}

void CMasterDataDlg::stepMonth(int direction)
{
    // Picks up dates typed since the last exchange; without it the step would start from the old
    // ones.
    UpdateData(true);
    QString from;
    QString to;
    // Both dates change together or not at all: when no month can be stepped to, the boxes keep
    // their text.
    if (!StepMonth(m_strDateFrom, direction, &from, &to))
        return;
    m_strDateFrom = from;
    m_strEntry = to;
    UpdateData(false);
}

void CMasterDataDlg::OnPrevMonth()
{
    stepMonth(-1);
}

void CMasterDataDlg::OnNextMonth()
{
    stepMonth(1);
}

void CMasterDataDlg::OnHideZero()
{
    UpdateData(true);
    guarded([this] {
        // Both queries start from the base query, so the list covers the table's rows beyond the
        // chosen category.
        reopen(m_bHideZero ? PartnerNonZeroQuery(m_strBaseQuery, m_strTable) : m_strBaseQuery);
        FillGrid();
    });
}

void CMasterDataDlg::OnExcel()
{
    UpdateData(true);
    // The first name is the row-number heading; without it the names match the m_nFieldCount data
    // columns.
    ExportGridToExcel(&m_grid, m_szFieldNames.mid(1), m_grid.GetRowCount(), m_nFieldCount, this);
}

// Has to run before one of these dialogs is asked for by name through the registry.
void RegisterPartnerDialogs()
{
    RegisterDialog(u"CMasterDataDlg"_s, MakeDialogFactory<CMasterDataDlg>());
    RegisterDialog(u"CWarehouseDlg"_s, MakeDialogFactory<CWarehouseDlg>());
}
