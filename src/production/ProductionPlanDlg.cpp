/*
 * Runs a dialog that lists one plan table, narrowed by a category tree, and lets the daily and
 * monthly plans be edited, imported and saved. The table name, set before the dialog is
 * initialised, decides the columns, the buttons shown and whether cells can be edited. Rows travel
 * from an opened recordset into the grid and the recordset is then released, so each fill needs a
 * fresh openList. From there the grid is the working copy: saving, importing, allocating and
 * purchase planning take their rows from it. The records kept during the fill go along with a
 * save, so they must stay in step with the rows listed.
 */
#include "production/ProductionPlanDlg.h"

#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "masterdata/rules/CategoryFile.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "posting/FieldText.h"
#include "posting/Report.h"
#include "production/rules/PlanRules.h"
#include "production/rules/PurchaseNeeds.h"
#include "ui/CategoryTreePanel.h"
#include "ui/ListGridFill.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"
#include "ui_ProductionPlanDlg.h"

#include <QProgressBar>
#include <QPushButton>
#include <optional>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr quint32 kCentreFormat = CGridCtrl::kCentredCell;
constexpr int kTargetColumn = 5; // 月计划 / 年计划
// Counted in grid columns, where column 0 precedes the table's fields. Day or month n sits at
// kFirstPart + n - 1: day 1 in column 6, day 31 in column 36, December in column 17.
constexpr int kFirstPart = 6;    // 1日 / 1月

// Also the colour that takes the mismatch mark off a target cell, so it must stay the same as the
// grid's own background.
const QColor kBack(255, 255, 224);
const QColor kWeekShade(204, 232, 207);
const QColor kMismatch(70, 160, 80);

// A sheet that holds more than the reader keeps.
QString tooLargeText()
{
    return u"Excel文件中的工作表太大，无法导入。"_s;
}

// The fill reads the records this many at a time.
constexpr int kFillPortionRows = 4096;

// Control 1001 is the plan grid, which takes up the extra room in both directions; 1000 grows in
// height only, and the others keep their size and move.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},    {2, LAYOUT_MOVE_XY, 100},    {1002, LAYOUT_MOVE_XY, 100},
    {1036, LAYOUT_MOVE_XY, 100}, {1037, LAYOUT_MOVE_XY, 100}, {1003, LAYOUT_MOVE_XY, 100},
    {1147, LAYOUT_MOVE_XY, 100}, {1013, LAYOUT_MOVE_XY, 100}, {1001, LAYOUT_GROW_XY, 100},
    {1000, LAYOUT_GROW_Y, 100},
};

} // namespace

// The form must be set up before anything else here, because the grid, the tree panel and the
// connections all attach to its controls.
CProductionPlanDlg::CProductionPlanDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CProductionPlanDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_grid);
    m_categories = new CCategoryTreePanel(m_ui->categoryTree, this);
    // Moves in this tree only change what is shown.
    m_categories->SetStoresChanges(false);
    // The tree serves to choose a category here, so its menu and in-place renaming are turned off.
    m_ui->categoryTree->setContextMenuPolicy(Qt::NoContextMenu);
    m_ui->categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_categories, &CCategoryTreePanel::categoryChosen, this,
            &CProductionPlanDlg::OnCategorySelChanging);
    // OnOK clears the listed plan after a question; it does not accept or close the dialog.
    connect(m_ui->clearButton, &QPushButton::clicked, this, &CProductionPlanDlg::OnOK);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CProductionPlanDlg::OnDeleteRow);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &CProductionPlanDlg::OnExportExcel);
    connect(m_ui->importButton, &QPushButton::clicked, this, &CProductionPlanDlg::OnImportExcel);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CProductionPlanDlg::OnSave);
    connect(m_ui->allocateButton, &QPushButton::clicked, this, &CProductionPlanDlg::OnAutoAllocate);
    connect(m_ui->purchasePlanButton, &QPushButton::clicked, this,
            &CProductionPlanDlg::OnGeneratePurchasePlan);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CProductionPlanDlg::reject);
}

CProductionPlanDlg::~CProductionPlanDlg() = default;

// True for the two tables whose rows carry a target that the day or month figures should add up
// to. The mismatch mark and saving depend on it; any other table is just shown.
bool CProductionPlanDlg::isPlan() const
{
    return m_strTable == DailyPlanTable() || m_strTable == MonthlyPlanTable();
}

// Checks the rights first, then loads the tree, then sets up the grid. A missing right or a failed
// read ends the dialog as cancelled.
void CProductionPlanDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const int rights = g_nUserRights;
    if (!PlanAllowed(rights, g_nWarehouseCount)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // The categories of the finished-goods warehouses only.
    m_bWarehouse = WarehouseRightsOf(rights);
    // Narrows the operator's rights before the category file is built from them. With rights to
    // warehouses 0 and 3, where only the name of 3 contains 成品, only 3 stays set.
    for (int i = 0; i < 8; ++i) {
        if (!g_strWarehouseNames[i].contains(u"成品"_s))
            m_bWarehouse[i] = false;
    }
    const CPostingContext context = PostingContextFromApp();
    const QString treeFile = BuildOperatorCategoryFile(context, m_bWarehouse);
    m_categories->Load(treeFile);
    m_ui->categoryTree->expandAll();

    // The daily plan offers saving, purchase planning and allocation, the monthly plan saving
    // alone. Other tables get a read-only grid and keep the window title they had.
    if (m_strTable == DailyPlanTable()) {
        m_grid.m_bEditable = true;
        m_ui->saveButton->show();
        m_ui->purchasePlanButton->show();
        m_ui->allocateButton->show();
        setWindowTitle(m_strTable);
    } else if (m_strTable == MonthlyPlanTable()) {
        m_grid.m_bEditable = true;
        m_ui->saveButton->show();
        setWindowTitle(m_strTable);
    } else {
        m_grid.m_bEditable = false;
    }
    // The order matters: the columns are worked out from the open recordset, and FillPlanGrid
    // releases that recordset at its end, so the field count and headings must be taken in
    // between.
    const bool ready = RunGuarded(this, [&] {
        openList();
        const QVector<CPlanColumn> columns = PlanColumns(m_strTable, *m_pPlanRs);
        m_nFieldCount = m_pPlanRs->fieldCount();
        m_szFieldNames.clear();
        m_nColumnWidths.clear();
        m_leftAligned.clear();
        for (const CPlanColumn& c : columns) {
            m_szFieldNames.append(c.name);
            m_nColumnWidths.append(c.width);
            m_leftAligned.append(c.leftAligned);
        }
        m_grid.m_crBack = kBack;
        m_grid.SetRowCount(1);
        // One column more than the fields, as column 0 holds the row number. The value() calls
        // below give an empty heading or a zero width where the lists are shorter than the grid,
        // instead of reading past their end.
        m_grid.SetColumnCount(m_nFieldCount + 1);
        m_grid.SetFixedRowCount(1);
        m_grid.SetFixedColumnCount(PlanFixedColumns(m_strTable));
        for (int c = 0; c <= m_nFieldCount; ++c) {
            m_grid.SetItemText(0, c, m_szFieldNames.value(c));
            m_grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
            m_grid.SetColumnWidth(c, m_nColumnWidths.value(c));
        }
        FillPlanGrid();
    });
    if (!ready)
        EndDialog(ui::IDCANCEL);
}

// Keeps the statement in m_strListQuery as well as running it, because OnSave hands the same
// statement to SavePlanGrid.
void CProductionPlanDlg::openList()
{
    m_strListQuery = PlanListQuery(m_strTable, m_strCategoryPath);
    // Read as the fill walks it, a portion at a time: the list holds its rows, the recordset one
    // portion of them.
    m_pPlanRs = std::make_unique<db::Recordset>();
    m_pPlanRs->openForward(*theApp.m_pConnection, m_strListQuery.sql, kFillPortionRows,
                           m_strListQuery.values);
}

// Rebuilds the list in a single pass over the open recordset, working out text, sums and marks row
// by row. Without a recordset it leaves just the heading row and no kept records.
void CProductionPlanDlg::FillPlanGrid()
{
    m_grid.SetRowCount(1);
    m_filled.Clear();
    if (!m_pPlanRs)
        return;
    const bool daily = m_strTable == DailyPlanTable();
    const int parts = daily ? 31 : 12;
    const int columns = m_nFieldCount + 1;
    // Stops at the last existing column if the table has fewer than expected: 37 columns give 36
    // for the daily plan, 20 columns give 19.
    const int lastPart = qMin(kFirstPart + parts, columns) - 1;
    const CColumnMap map = PlainColumnMap(m_nFieldCount);
    QVector<quint32> formats;
    for (int c = 0; c < columns; ++c)
        formats.append(m_leftAligned.value(c) ? CGridCtrl::kLeftCell : kCentreFormat);
    const QDate today = platform::Clock::today();
    QString read;
    QString text;
    std::vector<quint32> readEnds(static_cast<size_t>(columns));
    std::vector<quint32> ends(static_cast<size_t>(columns));
    bool firstMismatch = false;
    int r = 0;
    {
        // Redrawing stays off for this block only, so it is back on before the scroll bars and the
        // view are updated below.
        const CGridRedrawOff redrawOff(m_grid);
        for (m_pPlanRs->moveFirst(); !m_pPlanRs->isEOF(); m_pPlanRs->moveNext()) {
            ++r;
            ListRowText(*m_pPlanRs, map, r, read, readEnds.data());
            // A stored 0 is shown empty; the target and the day or month figures are summed.
            text.resize(0);
            qint64 sum = 0;
            qint64 target = 0;
            // A row's cells lie end to end in one string, with the end offset of each in an array.
            // Cells "1", "A7" and "0" arrive as "1A70" with ends 1, 3, 4 and leave as "1A7" with
            // ends 1, 3, 3, the last cell now being empty. Column 0 is exempt from the blanking.
            for (int c = 0; c < columns; ++c) {
                const quint32 from = c == 0 ? 0 : readEnds[size_t(c) - 1];
                const QStringView cell = QStringView(read).mid(from, readEnds[size_t(c)] - from);
                if (c == 0 || cell != u"0")
                    text.append(cell);
                ends[size_t(c)] = quint32(text.size());
                if (c == kTargetColumn)
                    target = qint64(fieldtext::LeadingNumber(cell.toString()));
                else if (c >= kFirstPart && c <= lastPart && !cell.isEmpty())
                    sum += qint64(fieldtext::LeadingNumber(cell.toString()));
            }
            // Kept while the recordset still stands on this row; SavePlanGrid later receives these
            // records together with the edited rows.
            m_filled.Keep(*m_pPlanRs);
            if (r >= m_grid.GetRowCount())
                m_grid.SetRowCount(r + 1);
            m_grid.SetRowHeight(r, 18);
            m_grid.SetRowText(r, text, ends.data(), columns);
            // Every row looks like the first but for the target's mark: the first is styled,
            // the others take its styles.
            if (r == 1) {
                m_grid.SetItemFormats(1, 0, formats);
                // Shades day columns by today's date, column 6 being day 1. Doing it on row 1 is
                // enough, since the later rows copy its styles.
                for (int c = kFirstPart; daily && c <= lastPart; ++c) {
                    if (DayShaded(today, c - kFirstPart + 1))
                        m_grid.SetCellBackColor(1, c, kWeekShade);
                }
            } else {
                m_grid.CopyRowStyles(1, r);
            }
            // A target of 100 with parts 40 and 50 is marked, as the sum is 90. An empty target
            // counts as 0, so it is marked once any parts add up to something else.
            const bool mismatch = isPlan() && columns > kTargetColumn && target != sum;
            // Row 1 is the pattern for the other rows, so its own mark waits until the loop is
            // over; painted here, it would be copied to every row below.
            if (mismatch && r == 1)
                firstMismatch = true;
            else if (mismatch)
                m_grid.SetCellBackColor(r, kTargetColumn, kMismatch);
        }
        m_grid.SetRowCount(r + 1);
        if (firstMismatch)
            m_grid.SetCellBackColor(1, kTargetColumn, kMismatch);
    }
    // The rows are in the list now: the recordset lets its last portion go.
    m_pPlanRs.reset();
    m_nRowCount = m_grid.GetRowCount();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

// The path must be set before openList, which builds the statement from it. The grid is filled
// anew from the table, so edits not yet saved are dropped.
void CProductionPlanDlg::OnCategorySelChanging(QTreeWidgetItem* item)
{
    m_strCategoryPath = m_categories->GetCategoryPath(item);
    RunGuarded(this, [&] {
        openList();
        FillPlanGrid();
    });
}

// Leaves out the heading, so entry 0 is grid row 1, while the column positions stay those of the
// grid, row number included.
GridRows CProductionPlanDlg::gridRows() const
{
    GridRows rows;
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        QStringList row;
        for (int c = 0; c <= m_nFieldCount; ++c)
            row.append(m_grid.GetItemText(r, c));
        rows.append(row);
    }
    return rows;
}

// Puts rows in the shape given by gridRows back into the grid, resizing it to fit. Cell colours
// are not worked out again here; FillPlanGrid does that.
void CProductionPlanDlg::showRows(const GridRows& rows)
{
    m_grid.SetRowCount(int(rows.size()) + 1);
    for (int r = 1; r <= rows.size(); ++r) {
        m_grid.SetRowHeight(r, 18);
        m_grid.SetItemTexts(r, 0, rows[r - 1]);
    }
    m_nRowCount = m_grid.GetRowCount();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CProductionPlanDlg::OnOK()
{
    if (MessageBox::question(this, ClearQuestion(), MessageBox::Icon::Information) != ui::IDYES)
        return;
    // Column 1 holds each row's key. Only the rows now listed are cleared, so a chosen category
    // limits what is affected.
    QStringList keys;
    for (int r = 1; r < m_grid.GetRowCount(); ++r)
        keys << m_grid.GetItemText(r, 1);
    RunGuarded(this, [&] {
        ClearPlanRows(PostingContextFromApp(), m_strTable, keys);
        openList();
        FillPlanGrid();
    });
}

void CProductionPlanDlg::OnDeleteRow()
{
    const int row = m_grid.GetFocusCell().row;
    if (row < 1 || row >= m_grid.GetRowCount()) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    const QString key = m_grid.GetItemText(row, 1);
    // The table comes first: if the delete fails, the row stays in the grid and its record stays
    // kept.
    if (!RunGuarded(this, [&] { DeletePlanRow(PostingContextFromApp(), m_strTable, key); }))
        return;
    m_filled.Forget(key.trimmed());
    m_grid.DeleteRow(row);
    // Closes the gap in the row numbers: with row 3 of 5 deleted, the former rows 4 and 5 become 3
    // and 4.
    for (int r = row; r < m_grid.GetRowCount(); ++r)
        m_grid.SetItemText(r, 0, QString::number(r));
    m_nRowCount = m_grid.GetRowCount();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CProductionPlanDlg::OnExportExcel()
{
    QList<ExportColumn> columns;
    // Starts at column 2 to leave the row number and the key out of the sheet.
    for (int c = 2; c <= m_nFieldCount; ++c)
        columns.append({m_szFieldNames.value(c), c});
    const GridCtrlSource source(&m_grid);
    ExportGridColumnsToExcel(source, columns, m_grid.GetRowCount(), this);
}

void CProductionPlanDlg::OnImportExcel()
{
    const QString path = ui::FileDialog::getOpenFileName(this, QString(), m_strTable + u".xlsx"_s,
                                                         u"Excel文件(*.xlsx *.xls)"_s, u"xlsx"_s);
    if (path.isEmpty())
        return;
    // A name ending in .xlsx does not match this test, because its last four characters are
    // "xlsx". The file dialog offers both kinds, so the older one has to be turned away here.
    if (path.endsWith(u".xls"_s, Qt::CaseInsensitive)) {
        MessageBox::app(u"请在Excel中将文件另存为.xlsx格式后再导入！"_s);
        return;
    }
    // One bar for the reading of the sheet and the import: the reading takes the first part.
    constexpr qint64 kSteps = 1000;
    constexpr qint64 kReadingSteps = 300;
    // The bar ends before anything is shown.
    std::optional<CProgressJob> progress(std::in_place, kSteps);
    xlsx::Reader reader;
    reader.setProgress([&progress](qint64 done, qint64 total) {
        // Scales the reading to the first 300 of 1000 steps: 50 of 200 done gives 75. A total of 0
        // is reported as step 0 to avoid dividing by it.
        return progress->Step(total > 0 ? done * kReadingSteps / total : 0);
    });
    const bool opened = reader.open(path);
    if (!opened || !reader.selectSheet(u"sheet1"_s)) {
        // Asked before the reset, which destroys the job that knows the answer. The reader's
        // callback uses the same job, so no sheet may be opened or selected after the reset
        // either.
        const bool cancelled = progress->Cancelled();
        progress.reset();
        if (cancelled)
            MessageBox::app(u"导入已取消，没有保存任何行。"_s);
        else if (reader.tooLarge())
            MessageBox::app(tooLargeText());
        else
            MessageBox::app(opened ? u"打开 sheet1 失败!"_s : u"打开Excel文件失败!"_s);
        return;
    }
    GridRows rows = gridRows();
    CReport report;
    bool whole = false;
    const qint64 steps = PlanImportSteps(reader.rowCount());
    bool ran = false;
    // Errors are caught here and put into the report, so that whatever the import had already
    // noted is shown together with the reason it stopped.
    try {
        whole = ImportPlanSheet(
            PostingContextFromApp(), m_strTable,
            [&reader](int row, int column) { return reader.text(row, column); }, reader.rowCount(),
            rows, report,
            [&](qint64 done) {
                // The import fills the remaining 700 steps: 100 of 400 done gives 300 + 175 = 475.
                return progress->Step(kReadingSteps + done * (kSteps - kReadingSteps) / steps);
            });
        ran = true;
    } catch (const db::DbError& error) {
        report.Refuse(error.description());
    } catch (const CRefusal& refusal) {
        report.Append(refusal.Report());
    }
    progress.reset();
    if (ran && whole) {
        showRows(rows);
    } else {
        // An import that stopped shows what it saved: the list as the table now holds it, not
        // the row it could not store.
        RunGuarded(this, [&] {
            openList();
            FillPlanGrid();
        });
    }
    ShowReport(this, report);
}

void CProductionPlanDlg::OnSave()
{
    if (!isPlan())
        return;
    GridRows rows = gridRows();
    CReport report;
    bool saved = false;
    // If the save throws, saved stays false: the report is still shown, and the grid keeps the
    // operator's edits.
    RunGuarded(this, [&] {
        saved = SavePlanGrid(PostingContextFromApp(), m_strTable, m_strListQuery, rows, m_filled,
                             report);
    });
    ShowReport(this, report);
    if (!saved)
        return;
    // The rows are written back as SavePlanGrid left them, entry r going to grid row r + 1 below
    // the heading.
    for (int r = 0; r < rows.size(); ++r)
        m_grid.SetItemTexts(r + 1, 0, rows[r]);
    m_grid.viewport()->update();
}

// Spreads the targets of the daily plan over the days, in the grid alone; nothing is stored until
// OnSave.
void CProductionPlanDlg::OnAutoAllocate()
{
    if (m_strTable == DailyPlanTable()) {
        // One offset runs through all rows, so each allocation starts from where the previous one
        // left it. Setting it inside the loop would make every row start alike.
        int offset = 0;
        for (int r = 1; r < m_grid.GetRowCount(); ++r) {
            const QString target = m_grid.GetItemText(r, kTargetColumn);
            if (target.isEmpty())
                continue;
            const QVector<int> days = AllocateDays(int(fieldtext::LeadingNumber(target)), &offset);
            // Without an allocation the row keeps its day figures and its mark. Otherwise the loop
            // below relies on 31 entries, and a day of 0 is left empty, as the fill shows it.
            if (days.isEmpty())
                continue;
            for (int d = 0; d < 31; ++d)
                m_grid.SetItemText(r, kFirstPart + d,
                                   days[d] ? QString::number(days[d]) : QString());
            m_grid.SetCellBackColor(r, kTargetColumn, kBack);
        }
    }
    m_grid.viewport()->update();
}

void CProductionPlanDlg::OnGeneratePurchasePlan()
{
    if (MessageBox::question(this, PurchasePlanQuestion(), MessageBox::Icon::Information) !=
        ui::IDYES)
        return;
    // Taken from the cells as they stand, so edits and allocations not yet saved count too. Rows
    // with an empty target are passed on as well.
    QVector<CPlanNeed> plan;
    for (int r = 1; r < m_grid.GetRowCount(); ++r)
        plan.append({m_grid.GetItemText(r, 2), m_grid.GetItemText(r, 4),
                     m_grid.GetItemText(r, kTargetColumn)});
    m_ui->progress->setRange(0, int(plan.size()));
    m_ui->progress->show();
    CReport report;
    RunGuarded(this, [&] {
        GeneratePurchasePlan(PostingContextFromApp(), plan, report, PacedBarSteps(m_ui->progress));
    });
    // Outside the guarded call, so the bar is hidden and the report shown after a failed run too.
    m_ui->progress->hide();
    ShowReport(this, report);
}
