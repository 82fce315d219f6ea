/*
 * Builds the wage standards of a product by copying processes into its wage grid. Choosing a
 * category refills the product or process grid, and clicking a product loads its stored standards.
 * Added rows exist only in the grid until OnOK saves them, while the remove methods delete stored
 * records at once. m_nProductRow and m_nProcessRow remember which rows to copy from, and
 * m_wageFilled carries what was loaded from the database to the save. m_bWagesChanged makes a
 * product click ask before it replaces unsaved rows.
 */
#include "ProcessWageDlg.h"

#include "WorkshopGrid.h"

#include "core/MervantaApp.h"
#include "masterdata/rules/CategoryFile.h"
#include "platform/ui/MessageBox.h"
#include "posting/ListColumns.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DragTreeCtrl.h"
#include "ui/RowDeletion.h"
#include "ui/ShowReport.h"
#include "workshop/rules/WageStandards.h"
#include "workshop/rules/WorkshopQueries.h"

#include <QGroupBox>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

enum : int {
    kOkButton = 1,
    kCancelButton = 2,
    kProductTree = 1000,
    kProductGrid = 1001,
    kProcessTree = 1002,
    kProcessGrid = 1003,
    kWageGrid = 1004,
    kAddOne = 1010,
    kAddAll = 1011,
    kRemoveOne = 1012,
    kRemoveAll = 1013,
    kProcessGroup = 2001,
    kWageGroup = 2002,
};

// The product tree and grid have no entry here, so extra height goes to the process and wage
// controls and extra width to the wage grid and its group.
const LAYOUTENTRY kLayout[] = {
    {kOkButton, LAYOUT_MOVE_XY, 100},    {kCancelButton, LAYOUT_MOVE_XY, 100},
    {kAddOne, LAYOUT_MOVE_Y, 100},       {kAddAll, LAYOUT_MOVE_Y, 100},
    {kRemoveOne, LAYOUT_MOVE_Y, 100},    {kRemoveAll, LAYOUT_MOVE_Y, 100},
    {kProcessTree, LAYOUT_GROW_Y, 100},  {kProcessGrid, LAYOUT_GROW_Y, 100},
    {kProcessGroup, LAYOUT_GROW_Y, 100}, {kWageGrid, LAYOUT_GROW_XY, 100},
    {kWageGroup, LAYOUT_GROW_XY, 100},
};

} // namespace

CProcessWageDlg::CProcessWageDlg(QWidget* parent) : CCodeBuiltDialog(parent)
{
    buildControls();
}

CProcessWageDlg::~CProcessWageDlg() = default;

void CProcessWageDlg::buildControls()
{
    setWindowTitle(u"产品工序工资"_s);
    resize(1000, 640);
    workshopgrid::MakeGroup(this, u"产品(第一步:选择一种产品)"_s, QRect(5, 2, 990, 240), 0);
    workshopgrid::MakeGroup(this, u"工序(第二步:选择工序类别,然后点击“>>”按钮)"_s,
                            QRect(5, 245, 470, 350), kProcessGroup);
    workshopgrid::MakeGroup(this, u"工资标准(第三步：修改数据后，保存)"_s,
                            QRect(535, 245, 460, 350), kWageGroup);
    m_pProductPanel = workshopgrid::PlaceFollowedTree(this, m_pProductTree, kProductTree,
                                                      QRect(12, 22, 180, 212), u"productTree"_s);
    workshopgrid::Place(this, m_gridProducts, kProductGrid, QRect(198, 22, 790, 212),
                        u"productGrid"_s);
    m_pProcessPanel = workshopgrid::PlaceFollowedTree(this, m_pProcessTree, kProcessTree,
                                                      QRect(12, 265, 150, 322), u"processTree"_s);
    workshopgrid::Place(this, m_gridProcesses, kProcessGrid, QRect(168, 265, 300, 322),
                        u"processGrid"_s);
    workshopgrid::Place(this, m_gridWages, kWageGrid, QRect(542, 265, 446, 322), u"wageGrid"_s);
    auto* addOne =
        workshopgrid::MakeButton(this, u">"_s, "addOneButton", kAddOne, QRect(482, 330, 46, 26));
    auto* addAll =
        workshopgrid::MakeButton(this, u">>"_s, "addAllButton", kAddAll, QRect(482, 370, 46, 26));
    auto* removeOne = workshopgrid::MakeButton(this, u"<"_s, "removeOneButton", kRemoveOne,
                                               QRect(482, 430, 46, 26));
    auto* removeAll = workshopgrid::MakeButton(this, u"<<"_s, "removeAllButton", kRemoveAll,
                                               QRect(482, 470, 46, 26));
    auto* save =
        workshopgrid::MakeButton(this, u"保存"_s, "okButton", kOkButton, QRect(806, 604, 86, 26));
    auto* back = workshopgrid::MakeButton(this, u"返回"_s, "cancelButton", kCancelButton,
                                          QRect(898, 604, 86, 26));

    connect(m_pProductPanel, &CCategoryTreePanel::categoryChosen, this,
            &CProcessWageDlg::OnSelchangingProductTree);
    connect(m_pProcessPanel, &CCategoryTreePanel::categoryChosen, this,
            &CProcessWageDlg::OnSelchangingProcessTree);
    connect(addOne, &QPushButton::clicked, this, &CProcessWageDlg::OnAddProcess);
    connect(addAll, &QPushButton::clicked, this, &CProcessWageDlg::OnAddAllProcesses);
    connect(removeOne, &QPushButton::clicked, this, &CProcessWageDlg::OnRemoveProcess);
    connect(removeAll, &QPushButton::clicked, this, &CProcessWageDlg::OnRemoveAllProcesses);
    connect(save, &QPushButton::clicked, this, &CProcessWageDlg::OnOK);
    connect(back, &QPushButton::clicked, this, &CProcessWageDlg::reject);
    m_gridProducts.OnFocusChanged(
        this, [this](int row, int) { OnProductGridClick(row); }, 1);
    m_gridProcesses.OnFocusChanged(this, [this](int row, int) { OnProcessGridClick(row); });
    m_gridWages.OnFocusChanged(this, [this](int, int) { OnWageGridClick(); });
    // Only a cell whose text the edit changed counts as typed (Escape ends an edit as well).
    connect(&m_gridWages, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        // The text is kept when an edit begins and compared when it ends: 5 typed over with 5
        // leaves the flag alone, 5 changed to 6 sets it.
        if (n.code == GRIDN_BEGINEDIT)
            m_strEditedCell = m_gridWages.GetItemText(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT &&
                 m_gridWages.GetItemText(n.row, n.column) != m_strEditedCell)
            m_bWagesChanged = true;
    });
}

void CProcessWageDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const CPostingContext context = PostingContextFromApp();
    if (!openOnlyIf(ProcessWageAllowed(context.rights), u"无此操作权限(有派工权才行)!"_s))
        return;
    const WarehouseRights flags = FinishedGoodsFlags(context);
    // Product categories: the master file in the simple edition, else the operator's copy; the
    // process categories always from the copy.
    m_pProductPanel->Load(BuildOperatorCategoryFile(context, flags, u"产品类别.txt"_s));
    m_pProcessPanel->Load(ProcessCategoryTreeFile(context, flags));
    SetControlLayout(kLayout, int(std::size(kLayout)));
    // Adding one process waits for a click in the process grid, and removing waits for one in the
    // wage grid. The button that adds all is not in this list, because it needs no chosen process
    // row.
    for (const char* name : {"addOneButton", "removeOneButton", "removeAllButton"})
        button(QString::fromLatin1(name))->setEnabled(false);

    const bool ready = RunGuarded(this, [&] {
        m_strProductSql = ProductListQuery(context, {});
        const db::BoundStatement products = ProductListQuery(context, m_strProductCode);
        m_pProductRs =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, products.sql, products.values);
        // OnSelchangingProductTree refills the grid through this same map without setting it up
        // again, so ProductCategoryQuery has to return its fields in the same order as this query.
        m_productMap = WageProductColumnMap(m_pProductRs->fieldCount());
        workshopgrid::Setup(m_gridProducts, *m_pProductRs, m_productMap,
                            WorkshopListWidths(WorkshopList::WageProducts, FieldsOf(*m_pProductRs)),
                            QColor(255, 255, 224), false);
        FillProductGrid();

        m_strWageSql = WageBaseQuery(context);
        // Without a product code the condition 1=0 gives the fields but no rows, which is enough
        // to set up the columns. The statement is kept in a member because OnRemoveAllProcesses
        // deletes by it.
        m_strWageQuery = m_strProductCode.isEmpty() ? m_strWageSql + u" AND 1=0"_s
                                                    : WageRowsQuery(m_strWageSql, m_strProductCode);
        m_pWageRs = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strWageQuery.sql,
                                                    m_strWageQuery.values);
        workshopgrid::Setup(m_gridWages, *m_pWageRs, PlainColumnMap(m_pWageRs->fieldCount()),
                            WorkshopListWidths(WorkshopList::Wages, FieldsOf(*m_pWageRs)),
                            QColor(70, 160, 80), true);
        // The title row is counted, so 1 stands for a grid without standards.
        m_nWageRows = 1;
        if (!m_strProductCode.isEmpty())
            FillWageGrid();

        m_strProcessSql = ProcessBaseQuery(context);
        m_pProcessRs = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strProcessSql.sql,
                                                       m_strProcessSql.values);
        workshopgrid::Setup(
            m_gridProcesses, *m_pProcessRs, PlainColumnMap(m_pProcessRs->fieldCount()),
            WorkshopListWidths(WorkshopList::WageProcesses, FieldsOf(*m_pProcessRs)),
            QColor(204, 232, 207), false);
        FillProcessGrid();
    });
    // The grids and the handlers depend on the recordsets opened above, so the dialog ends when
    // one of them could not be opened.
    if (!ready)
        EndDialog(ui::IDCANCEL);
}

void CProcessWageDlg::FillProductGrid()
{
    workshopgrid::Fill(m_gridProducts, *m_pProductRs, m_productMap);
    for (int r = 1; r < m_gridProducts.GetRowCount(); ++r) {
        for (int c = 1; c < m_gridProducts.GetColumnCount(); ++c) {
            const QString title = m_gridProducts.GetItemText(0, c);
            // The alignment goes by the title in row 0 and not by the column number, so it stays
            // right when the map places a field elsewhere.
            m_gridProducts.SetItemFormat(
                r, c, IsProductTextField(title) ? CGridCtrl::DT_LEFT : CGridCtrl::DT_CENTER);
        }
    }
    // The first product can be copied from without a click. An empty list gives 0, at which addRow
    // returns at once.
    m_nProductRow = m_gridProducts.GetRowCount() > 1 ? 1 : 0;
}

void CProcessWageDlg::FillProcessGrid()
{
    workshopgrid::Fill(m_gridProcesses, *m_pProcessRs, PlainColumnMap(m_pProcessRs->fieldCount()));
    // The first process is the one to copy until OnProcessGridClick names another.
    m_nProcessRow = 1;
}

// Also records the loaded rows in m_wageFilled, on which saving and removing rely. The changed
// flag may be cleared here because the rows have just come from the database.
void CProcessWageDlg::FillWageGrid()
{
    workshopgrid::Fill(m_gridWages, *m_pWageRs, PlainColumnMap(m_pWageRs->fieldCount()),
                       &m_wageFilled);
    m_nWageRows = m_gridWages.GetRowCount();
    m_bWagesChanged = false;
}

// Another product's standards replace the wage grid: rows added or figures typed and not yet
// stored are given up only when the clerk says so.
bool CProcessWageDlg::KeepUnsavedWages()
{
    if (!m_bWagesChanged)
        return false;
    // Only Yes gives the changes up; any other answer returns true, and the caller then has to
    // leave the grid alone.
    return MessageBox::question(this, u"工资标准已修改但还没有保存，要放弃修改吗？"_s,
                                MessageBox::Icon::Information) != ui::IDYES;
}

void CProcessWageDlg::OnSelchangingProductTree(QTreeWidgetItem* item)
{
    const QString path = m_pProductPanel->GetCategoryPath(item);
    RunGuarded(this, [&] {
        const db::BoundStatement products = ProductCategoryQuery(path);
        // The old recordset is replaced only after the new one has opened, so a query that throws
        // leaves both recordset and grid as they were.
        m_pProductRs =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, products.sql, products.values);
        FillProductGrid();
    });
}

void CProcessWageDlg::OnSelchangingProcessTree(QTreeWidgetItem* item)
{
    const QString path = m_pProcessPanel->GetCategoryPath(item);
    RunGuarded(this, [&] {
        // The category is added to the base statement each time, not to the last one used, so the
        // conditions of earlier choices do not pile up.
        const db::BoundStatement processes =
            m_strProcessSql + CategoryCondition(u"工序类别"_s, path);
        m_pProcessRs =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, processes.sql, processes.values);
        FillProcessGrid();
    });
    // Does no harm for a category without processes: the loop in OnAddAllProcesses then has no
    // rows to run over.
    button(u"addAllButton"_s)->setEnabled(true);
}

void CProcessWageDlg::OnProductGridClick(int row)
{
    // Asked before m_nProductRow moves. When the clerk keeps the changes, rows added later still
    // go to the product chosen before.
    if (KeepUnsavedWages())
        return;
    m_nProductRow = row;
    // Field numbers and grid columns can differ in this grid, so the column of field 1, which
    // identifies the product, is taken from the map.
    const int column = m_productMap.columnOfField.value(1);
    m_strWageQuery = WageRowsQuery(m_strWageSql, m_gridProducts.GetItemText(row, column));
    RunGuarded(this, [&] {
        m_pWageRs = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strWageQuery.sql,
                                                    m_strWageQuery.values);
        FillWageGrid();
    });
}

void CProcessWageDlg::OnProcessGridClick(int row)
{
    // Only remembered here; OnAddProcess does the copying. A row of 0 would be ignored by addRow.
    m_nProcessRow = row;
    button(u"addOneButton"_s)->setEnabled(true);
    button(u"addAllButton"_s)->setEnabled(true);
}

// Stores no row, because OnRemoveProcess asks the grid for its focused row when it runs.
void CProcessWageDlg::OnWageGridClick()
{
    button(u"removeOneButton"_s)->setEnabled(true);
    button(u"removeAllButton"_s)->setEnabled(true);
}

// Appends one wage row made from the remembered product and the given process. Nothing is written
// to the database until OnOK.
void CProcessWageDlg::addRow(int processRow)
{
    // Without a product or on the title row there is nothing to copy.
    if (m_nProductRow < 1 || processRow < 1)
        return;
    // Takes a field number of the product query and finds its column through the map. The process
    // cells below are read by grid column directly, as that grid uses the plain map.
    auto product = [&](int field) {
        return m_gridProducts.GetItemText(m_nProductRow, m_productMap.columnOfField.value(field));
    };
    const CWageProductCells productCells{product(1), product(3), product(6)};
    // The values go into the struct by position, with column 16 before column 12. A field added to
    // or moved in the process query shifts these numbers.
    const CWageProcessCells processCells{
        m_gridProcesses.GetItemText(processRow, 1), m_gridProcesses.GetItemText(processRow, 4),
        m_gridProcesses.GetItemText(processRow, 6), m_gridProcesses.GetItemText(processRow, 16),
        m_gridProcesses.GetItemText(processRow, 12)};
    workshopgrid::AppendRow(m_gridWages, NewWageRow(productCells, processCells));
    m_nWageRows = m_gridWages.GetRowCount();
    // The notify handler watches cell edits only, so an appended row has to set the flag itself.
    m_bWagesChanged = true;
}

void CProcessWageDlg::OnAddProcess()
{
    addRow(m_nProcessRow);
}

void CProcessWageDlg::OnAddAllProcesses()
{
    // Copies what the process grid shows, so a chosen category limits it. With 12 processes the
    // row count is 13 and rows 1 to 12 are copied.
    for (int r = 1; r < m_gridProcesses.GetRowCount(); ++r)
        addRow(r);
}

void CProcessWageDlg::OnRemoveProcess()
{
    const int row = FocusedRowToDelete(this, m_gridWages);
    // Row 0 is the title row and stands for nothing to delete.
    if (row == 0)
        return;
    const QString key = m_gridWages.GetItemText(row, wagecol::Key).trimmed();
    // A row without a key was never stored, so it only leaves the grid. A stored one is deleted
    // from the database first, and when that fails the method returns with the row still shown.
    // Forget follows the deletion, so the key is dropped only once the record is gone.
    if (!key.isEmpty() && !RunGuarded(this, [&] {
            DeleteWageRecord(*theApp.m_pConnection, key);
            m_wageFilled.Forget(key);
        }))
        return;
    m_gridWages.DeleteRow(row);
    // The rows below have moved up: when row 3 goes, the old row 4 is now row 3, so numbering
    // starts again at the deleted row.
    workshopgrid::Renumber(m_gridWages, row);
    // Drops the focus, so the next removal needs a fresh choice and does not take the row that has
    // just moved up.
    m_gridWages.SetFocusCell(-1, -1);
    // The changed flag is left as it is: the removal is already stored, but other rows may still
    // wait to be saved.
    m_nWageRows = m_gridWages.GetRowCount();
}

void CProcessWageDlg::OnRemoveAllProcesses()
{
    // Deletes by the statement kept from the last load of the wage grid. When it fails, both the
    // grid and m_wageFilled stay as they are.
    if (!RunGuarded(this, [&] { DeleteWageRecords(*theApp.m_pConnection, m_strWageQuery); }))
        return;
    m_wageFilled.Clear();
    // Keeps the title row. Rows that were added but not yet saved go along with the stored ones.
    m_gridWages.SetRowCount(1);
    m_gridWages.viewport()->update();
    m_nWageRows = 1;
}

void CProcessWageDlg::OnOK()
{
    // Switched off before the save starts, so a second click cannot send the same new rows again;
    // a refused save switches it back on.
    button(u"okButton"_s)->setEnabled(false);
    const bool saved =
        workshopgrid::SaveRows(this, m_gridWages, [&](GridRows& rows, CReport& report) {
            return SaveWageRows(PostingContextFromApp(), rows, m_wageFilled, report);
        });
    // After a successful save the typed rows are stored, so a click on another product no longer
    // has to ask about them.
    if (saved)
        m_bWagesChanged = false;
    else // refused: the typed figures stay and the clerk saves again once they are mended
        button(u"okButton"_s)->setEnabled(true);
}
