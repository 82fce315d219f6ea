/*
 * Runs the workshop screen, where the chosen order line, process step and employee decide which
 * rows are made or loaded in the work grid, to be saved, accepted, edited or deleted there.
 * m_nMode selects the use: 2 is acceptance, any other value is dispatch. OnInitDialog builds the
 * base statements, and the click handlers add their conditions to these, so it must run first. The
 * handlers share the current rows as members (0 means none chosen, as row 0 is the title row), and
 * m_workFilled carries what the last fill loaded on to the save.
 */
#include "WorkshopDlg.h"

#include "ProcessWageDlg.h"
#include "WorkRecordDlg.h"
#include "WorkshopGrid.h"

#include "core/MervantaApp.h"
#include "masterdata/rules/CategoryFile.h"
#include "platform/clock/Clock.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DragTreeCtrl.h"
#include "ui/RowDeletion.h"
#include "ui/ShowReport.h"
#include "workshop/rules/WorkshopQueries.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// kLayout names the controls by these ids, so a control must be created with the same id that its
// entry there uses.
enum : int {
    kOkButton = 1,
    kCancelButton = 2,
    kDeleteButton = 1013,
    kProcessWageButton = 1015,
    kNoOrderCheck = 1075,
    kNoOrderAcceptCheck = 1095,
    kTree = 1173,
    kProcessGrid = 1174,
    kEmployeeGrid = 1175,
    kOrderGrid = 1176,
    kWorkGrid = 1177,
    kAcceptButton = 1178,
    kDispatchButton = 1179,
    kIssueButton = 1180,
    kDetailButton = 1181,
    kOrderGroup = 2001,
    kEmployeeGroup = 2002,
    kWorkGroup = 2003,
};

// The process side (tree, grid, issue button and its group, which has id 0) has no entry and so no
// resize rule.
const LAYOUTENTRY kLayout[] = {
    {kOkButton, LAYOUT_MOVE_XY, 100},          {kCancelButton, LAYOUT_MOVE_XY, 100},
    {kDispatchButton, LAYOUT_MOVE_XY, 100},    {kAcceptButton, LAYOUT_MOVE_XY, 100},
    {kDeleteButton, LAYOUT_MOVE_XY, 100},      {kDetailButton, LAYOUT_MOVE_XY, 100},
    {kProcessWageButton, LAYOUT_MOVE_XY, 100}, {kOrderGrid, LAYOUT_GROW_X, 100},
    {kEmployeeGrid, LAYOUT_GROW_X, 100},       {kOrderGroup, LAYOUT_GROW_X, 100},
    {kEmployeeGroup, LAYOUT_GROW_X, 100},      {kWorkGrid, LAYOUT_GROW_XY, 100},
    {kWorkGroup, LAYOUT_GROW_XY, 100},         {kNoOrderCheck, LAYOUT_MOVE_Y, 100},
    {kNoOrderAcceptCheck, LAYOUT_MOVE_Y, 100},
};

// kGreen marks work rows not yet accepted, kAccepted those with an acceptance time; kPale is
// handed to the set-up of all four grids.
const QColor kPale(255, 255, 224);
const QColor kGreen(70, 160, 80);
const QColor kAccepted(204, 232, 207);

} // namespace

// The static is shared by every instance of the dialog and lasts as long as the program. It is
// returned by reference so that OnEmployeeClick can clear it after its first order reminder, which
// also silences the later ones.
bool& CWorkshopDlg::ReminderFlag()
{
    static bool flag = true;
    return flag;
}

CWorkshopDlg::CWorkshopDlg(QWidget* parent) : CCodeBuiltDialog(parent)
{
    buildControls();
}

CWorkshopDlg::~CWorkshopDlg() = default;

void CWorkshopDlg::buildControls()
{
    setWindowTitle(u"生产车间"_s);
    resize(1000, 670);
    workshopgrid::MakeGroup(this, u"生产明细"_s, QRect(5, 2, 990, 200), kOrderGroup);
    workshopgrid::MakeGroup(this, u"工序"_s, QRect(5, 205, 490, 215), 0);
    workshopgrid::MakeGroup(this, u"员工"_s, QRect(500, 205, 495, 215), kEmployeeGroup);
    workshopgrid::MakeGroup(this, u"派工单"_s, QRect(5, 423, 990, 205), kWorkGroup);
    workshopgrid::Place(this, m_gridOrders, kOrderGrid, QRect(12, 22, 976, 173), u"orderGrid"_s);
    // The lists only follow the tree here: no tree menu, no renames, no drags.
    m_pTreePanel = workshopgrid::PlaceFollowedTree(this, m_pProcessTree, kTree,
                                                   QRect(12, 225, 160, 163), u"processTree"_s);
    workshopgrid::Place(this, m_gridProcesses, kProcessGrid, QRect(178, 225, 310, 188),
                        u"processGrid"_s);
    workshopgrid::Place(this, m_gridEmployees, kEmployeeGrid, QRect(507, 225, 481, 188),
                        u"employeeGrid"_s);
    workshopgrid::Place(this, m_gridWork, kWorkGrid, QRect(12, 443, 976, 178), u"workGrid"_s);

    auto* issue = workshopgrid::MakeButton(this, u"半成品出库"_s, "issueButton", kIssueButton,
                                           QRect(12, 391, 160, 24));
    const int y = 636;
    auto* wage = workshopgrid::MakeButton(this, u"工序工资"_s, "processWageButton",
                                          kProcessWageButton, QRect(330, y, 86, 26));
    auto* dispatch = workshopgrid::MakeButton(this, u"派工"_s, "dispatchButton", kDispatchButton,
                                              QRect(422, y, 86, 26));
    // Same place as 派工: OnInitDialog shows one of the two according to the mode.
    auto* accept = workshopgrid::MakeButton(this, u"验收"_s, "acceptButton", kAcceptButton,
                                            QRect(422, y, 86, 26));
    auto* detail = workshopgrid::MakeButton(this, u"详细"_s, "detailButton", kDetailButton,
                                            QRect(514, y, 86, 26));
    auto* remove = workshopgrid::MakeButton(this, u"删除"_s, "deleteButton", kDeleteButton,
                                            QRect(606, y, 86, 26));
    auto* save =
        workshopgrid::MakeButton(this, u"保存"_s, "okButton", kOkButton, QRect(806, y, 86, 26));
    auto* back = workshopgrid::MakeButton(this, u"返回"_s, "cancelButton", kCancelButton,
                                          QRect(898, y, 86, 26));
    m_noOrderCheck = new QCheckBox(u"无订单"_s, this);
    m_noOrderCheck->setObjectName(u"noOrderCheck"_s);
    // These boxes are not made by the workshopgrid helpers, so the id that kLayout refers to is
    // set by hand.
    m_noOrderCheck->setProperty("ctrlId", int(kNoOrderCheck));
    m_noOrderCheck->setGeometry(14, y + 3, 90, 20);
    m_noOrderAcceptCheck = new QCheckBox(u"无订单验收"_s, this);
    m_noOrderAcceptCheck->setObjectName(u"noOrderAcceptCheck"_s);
    m_noOrderAcceptCheck->setProperty("ctrlId", int(kNoOrderAcceptCheck));
    m_noOrderAcceptCheck->setGeometry(110, y + 3, 110, 20);

    connect(m_pTreePanel, &CCategoryTreePanel::categoryChosen, this,
            &CWorkshopDlg::OnSelchangingProcessTree);

    connect(issue, &QPushButton::clicked, this, &CWorkshopDlg::OnSemiFinishedIssue);
    connect(wage, &QPushButton::clicked, this, &CWorkshopDlg::OnProcessWage);
    connect(dispatch, &QPushButton::clicked, this, &CWorkshopDlg::OnDispatch);
    connect(accept, &QPushButton::clicked, this, &CWorkshopDlg::OnAccept);
    connect(detail, &QPushButton::clicked, this, &CWorkshopDlg::OnDetail);
    connect(remove, &QPushButton::clicked, this, &CWorkshopDlg::OnDelete);
    connect(save, &QPushButton::clicked, this, &CWorkshopDlg::OnOK);
    connect(back, &QPushButton::clicked, this, &CWorkshopDlg::reject);
    connect(m_noOrderCheck, &QCheckBox::clicked, this, &CWorkshopDlg::OnNoOrder);
    connect(m_noOrderAcceptCheck, &QCheckBox::clicked, this, &CWorkshopDlg::OnNoOrderAccept);

    // Passes only the row of the new focus cell to the handler; the column is dropped. The
    // handlers therefore run on keyboard moves of the focus as well as on clicks, whatever their
    // names say.
    auto onFocus = [this](CGridCtrl& grid, void (CWorkshopDlg::*handler)(int)) {
        grid.OnFocusChanged(
            this, [this, handler](int row, int) { (this->*handler)(row); }, 1);
    };
    onFocus(m_gridOrders, &CWorkshopDlg::OnOrderGridClick);
    onFocus(m_gridProcesses, &CWorkshopDlg::OnProcessGridClick);
    onFocus(m_gridEmployees, &CWorkshopDlg::OnEmployeeClick);
    onFocus(m_gridWork, &CWorkshopDlg::OnWorkGridClick);
    connect(&m_gridWork, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_ENDEDIT)
            OnWorkGridEndEdit();
    });
}

void CWorkshopDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const CPostingContext context = PostingContextFromApp();
    // Without the right the method ends here, before the tree and the lists are loaded.
    if (!openOnlyIf(WorkshopAllowed(context.rights), u"无此操作权限!"_s))
        return;
    const WarehouseRights flags = WorkshopWarehouseFlags(context.rights);
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // The operator's copy of the process categories, made and loaded always.
    m_pTreePanel->Load(ProcessCategoryTreeFile(context, flags));

    // Only one set of controls is shown: 派工, 半成品出库 and 无订单 for dispatch, 验收 and 无订单验收 for
    // acceptance.
    const bool dispatch = m_nMode != 2;
    m_noOrderAcceptCheck->setVisible(!dispatch);
    button(u"acceptButton"_s)->setVisible(!dispatch);
    m_noOrderCheck->setVisible(dispatch);
    // Takes the place of the hidden 无订单 box, so no gap is left at the edge.
    if (!dispatch)
        m_noOrderAcceptCheck->move(m_noOrderCheck->pos());
    button(u"dispatchButton"_s)->setVisible(dispatch);
    button(u"issueButton"_s)->setVisible(dispatch);
    // These three wait for a choice: a process step with a semi-finished product enables the
    // issue, a row of the work grid enables delete and detail.
    button(u"issueButton"_s)->setEnabled(false);
    button(u"deleteButton"_s)->setEnabled(false);
    button(u"detailButton"_s)->setEnabled(false);

    const bool ready = RunGuarded(this, [&] {
        // The status condition is given twice, once as an addition beginning with AND and once
        // inside a complete statement. Both must be changed together.
        openList(m_pOrderRs,
                 WarehouseFilteredQuery(
                     context, flags, u"生产明细"_s,
                     u" AND (完成情况='未下料' OR 完成情况='已下料')"_s,
                     u"SELECT * FROM 生产明细 where (完成情况='未下料' OR 完成情况='已下料') "_s));
        // These three statements are kept without any category or key condition, so that each
        // later choice starts again from the full list.
        m_strProcessSql = WarehouseFilteredQuery(context, flags, u"工序"_s);
        m_strEmployeeSql = WarehouseFilteredQuery(context, flags, u"员工"_s);
        m_strWorkSql = WarehouseFilteredQuery(context, flags, u"工作记录"_s);
        openList(m_pProcessRs, m_strProcessSql);
        openList(m_pEmployeeRs, m_strEmployeeSql);
        // Only the fields: the work grid starts with its title row.
        openList(m_pWorkRecordRs, m_strWorkSql + u" AND 1=0"_s);
        // The set-up reads the field names and count from the recordsets, so they have to be open
        // by now.
        setupList(m_gridOrders, *m_pOrderRs, WorkshopList::OrderLines, true);
        setupList(m_gridProcesses, *m_pProcessRs, WorkshopList::Processes, true);
        setupList(m_gridEmployees, *m_pEmployeeRs, WorkshopList::Employees, true);
        setupList(m_gridWork, *m_pWorkRecordRs, WorkshopList::WorkRecords, false);
        m_gridWork.m_crBack = kGreen;
    });
    // If a list could not be opened or set up, the dialog ends as cancelled instead of staying up
    // half filled.
    if (!ready) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    // Row counts include the title row, so 1 means no records.
    m_nWorkRows = 1;
}

// The new recordset is made before the old one is released, so if its constructor throws, rs keeps
// the former one. The values travel beside the SQL text as bound values. Calls belong inside
// RunGuarded, as all those here are.
void CWorkshopDlg::openList(std::unique_ptr<db::Recordset>& rs, const db::BoundStatement& statement)
{
    rs = std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
}

// With fill false only the columns are prepared; the work grid is set up this way because its
// records come later, through FillWorkGrid.
void CWorkshopDlg::setupList(CGridCtrl& grid, db::Recordset& rs, WorkshopList list, bool fill)
{
    const CColumnMap map = PlainColumnMap(rs.fieldCount());
    workshopgrid::Setup(grid, rs, map, WorkshopListWidths(list, FieldsOf(rs)), kPale, true);
    if (fill)
        workshopgrid::Fill(grid, rs, map);
}

// Shows m_pWorkRecordRs, which the caller must have opened with the wanted statement. Unlike the
// other lists it also records the filled rows in m_workFilled, which SaveWorkRows and
// AcceptWorkRows receive along with the grid's rows.
void CWorkshopDlg::FillWorkGrid()
{
    workshopgrid::Fill(m_gridWork, *m_pWorkRecordRs, PlainColumnMap(m_pWorkRecordRs->fieldCount()),
                       &m_workFilled);
    m_nWorkRows = m_gridWork.GetRowCount();
    for (int r = 1; r < m_nWorkRows; ++r) {
        // An acceptance time of blanks only counts as not accepted.
        const bool accepted = !m_gridWork.GetItemText(r, workcol::AcceptTime).trimmed().isEmpty();
        for (int c = 1; c < m_gridWork.GetColumnCount(); ++c)
            m_gridWork.SetCellBackColor(r, c, accepted ? kAccepted : kGreen);
    }
    // The former row number would point at another record after the refill, so the choice and the
    // buttons that depend on it are reset.
    m_nWorkRow = 0;
    button(u"deleteButton"_s)->setEnabled(false);
    button(u"detailButton"_s)->setEnabled(false);
}

// Reads the cells by column title, not position, so a change in field order does no harm, while a
// renamed field must be renamed here too.
CProcessCells CWorkshopDlg::processCells(int row) const
{
    auto cell = [&](const char16_t* title) {
        return workshopgrid::Cell(m_gridProcesses, row, QString::fromUtf16(title));
    };
    CProcessCells p;
    p.code = cell(u"工序编码");
    p.name = cell(u"名称");
    p.group = cell(u"所属组");
    p.perHour = cell(u"工资每工时");
    p.warehouse = cell(u"仓库代号");
    p.step = cell(u"排序号");
    p.semiCode = cell(u"半成品编码");
    p.semiName = cell(u"半成品名称");
    p.semiWage = cell(u"半成品工资");
    return p;
}

COrderLineCells CWorkshopDlg::orderCells(int row) const
{
    auto cell = [&](const char16_t* title) {
        return workshopgrid::Cell(m_gridOrders, row, QString::fromUtf16(title));
    };
    // The order of the braces must follow the members of COrderLineCells.
    return {cell(u"序号"), cell(u"产品编码"), cell(u"产品名称"), cell(u"规格")};
}

// One path narrows both lists, by 工序类别 for the steps and by 员工类别 for the employees. The conditions
// are added to the kept base statements, so a second choice replaces the first and does not narrow
// it further.
void CWorkshopDlg::OnSelchangingProcessTree(QTreeWidgetItem* item)
{
    const QString path = m_pTreePanel->GetCategoryPath(item);
    RunGuarded(this, [&] {
        openList(m_pProcessRs, m_strProcessSql + CategoryCondition(u"工序类别"_s, path));
        workshopgrid::Fill(m_gridProcesses, *m_pProcessRs,
                           PlainColumnMap(m_pProcessRs->fieldCount()));
        // The first row becomes the current one without a click, so an employee chosen next is
        // dispatched to that step.
        m_nProcessRow = 1;
        openList(m_pEmployeeRs, m_strEmployeeSql + CategoryCondition(u"员工类别"_s, path));
        workshopgrid::Fill(m_gridEmployees, *m_pEmployeeRs,
                           PlainColumnMap(m_pEmployeeRs->fieldCount()));
        m_nEmployeeRow = 1;
    });
}

// Dispatch rows made since the last save (no 序号 yet) would be lost by the refill of another
// line's records: the clerk stores them first or gives them up. false = stay as it is.
bool CWorkshopDlg::SettleUnsavedDispatch()
{
    // Acceptance has no rows to settle: an employee click adds none in this mode and the issue
    // button is hidden.
    if (m_nMode == 2)
        return true;
    bool unsaved = false;
    // One row without a key is enough to ask. For example, two stored rows and one new one give
    // true.
    for (int r = 1; r < m_gridWork.GetRowCount(); ++r)
        unsaved = unsaved || m_gridWork.GetItemText(r, workcol::Key).trimmed().isEmpty();
    if (!unsaved)
        return true;
    // Declining returns true as well: the caller goes on and its refill drops the new rows. Only a
    // failed save keeps the clerk on the present order.
    if (MessageBox::question(this, u"派工单中有未保存的派工，要先保存吗？"_s) != ui::IDYES)
        return true;
    return saveRows({});
}

// Loads the work records of the chosen order line. A line without 序号 becomes the current row but
// leaves the work grid as it is.
void CWorkshopDlg::OnOrderGridClick(int row)
{
    const QString key = orderCells(row).key;
    if (key.trimmed().isEmpty()) {
        m_nOrderRow = row;
        return;
    }
    // Asked before m_nOrderRow changes: after a failed save the unsaved rows still belong to the
    // former line, which must stay the current one.
    if (!SettleUnsavedDispatch())
        return;
    m_nOrderRow = row;
    db::BoundStatement statement =
        m_strWorkSql + u" AND "_s + KeyCondition(u"生产单序号"_s, key) + u" "_s;
    // For acceptance, only records still waiting for it are listed.
    if (m_nMode == 2)
        statement += u" AND (验收时间 is null) "_s;
    RunGuarded(this, [&] {
        openList(m_pWorkRecordRs, statement);
        FillWorkGrid();
    });
}

// In dispatch mode a step only enables the buttons and is remembered for the next employee click.
// In acceptance mode it loads the records to be accepted.
void CWorkshopDlg::OnProcessGridClick(int row)
{
    m_nProcessRow = row;
    const CProcessCells process = processCells(row);
    if (process.code.trimmed().isEmpty())
        return;
    if (m_nMode != 2) {
        // A 半成品编码 of 0 disables the issue. With 无订单 ticked the button is left alone, as OnNoOrder
        // has disabled it and an issue needs an order.
        if (!m_bNoOrder)
            button(u"issueButton"_s)->setEnabled(process.semiCode.trimmed() != u"0"_s);
        button(u"dispatchButton"_s)->setEnabled(true);
        return;
    }
    // 无订单验收 takes the step's records with order number 0 that are not yet accepted. Otherwise the
    // chosen order and the step together select them, whether accepted or not, and FillWorkGrid
    // tells them apart by colour. With neither there is nothing to load.
    db::BoundStatement statement;
    if (m_bNoOrderAccept)
        statement = m_strWorkSql + u" AND ("_s + KeyCondition(u"工序编码"_s, process.code) +
                    u")  AND (生产单序号=0) AND (验收时间 is null) "_s;
    else if (m_nOrderRow != 0)
        statement = m_strWorkSql + u" AND ("_s +
                    KeyCondition(u"生产单序号"_s, orderCells(m_nOrderRow).key) + u") AND ("_s +
                    KeyCondition(u"工序编码"_s, process.code) + u") "_s;
    else
        return;
    RunGuarded(this, [&] {
        openList(m_pWorkRecordRs, statement);
        FillWorkGrid();
    });
    // A successful acceptance leaves the button disabled; choosing a step makes it usable again.
    button(u"acceptButton"_s)->setEnabled(true);
}

// In dispatch mode each employee chosen adds one row to the work grid for the current step. The
// checks run in order: employee code, then order line unless one of the no-order boxes is ticked,
// then process step.
void CWorkshopDlg::OnEmployeeClick(int row)
{
    m_nEmployeeRow = row;
    const CEmployeeCells employee{workshopgrid::Cell(m_gridEmployees, row, u"员工编码"_s),
                                  workshopgrid::Cell(m_gridEmployees, row, u"姓名"_s),
                                  workshopgrid::Cell(m_gridEmployees, row, u"工号"_s)};
    if (employee.key.trimmed().isEmpty()) {
        MessageBox::show(this, u"员工编码为空，请检查数据！"_s, u"提示"_s);
        return;
    }
    if (!m_bNoOrder && !m_bNoOrderAccept) {
        if (m_nOrderRow == 0) {
            // The box appears for the first miss only, but the click is turned away each time.
            if (ReminderFlag())
                MessageBox::show(this, u"请先选择一个生产单!"_s, u"提示"_s);
            ReminderFlag() = false;
            return;
        }
        if (m_nMode == 2)
            return;
    }
    // A dispatch row needs its process step, with or without an order.
    if (m_nProcessRow == 0) {
        if (ReminderFlag())
            MessageBox::show(this, u"请先选择一个工序!"_s, u"提示"_s);
        return;
    }
    if (m_nMode == 2)
        return;
    const CProcessCells process = processCells(m_nProcessRow);
    const COrderLineCells line = orderCells(m_nOrderRow);
    // row2 holds the cells of the new row, since row is the employee's. With 无订单 a null line is
    // passed, even if an order line is still current in its grid.
    QStringList row2 =
        DispatchRow(employee, process, m_bNoOrder ? nullptr : &line, platform::Clock::now());
    // The wage standard is looked up by product and step, so it needs an order line. If none is
    // found, the row keeps the figures from DispatchRow.
    if (!m_bNoOrder) {
        RunGuarded(this, [&] {
            if (const auto standard =
                    FindWageStandard(*theApp.m_pConnection, line.productCode, process.code))
                ApplyWageStandard(row2, *standard);
        });
    }
    // The row exists only in the grid and has no 序号 until it is saved, which is how
    // SettleUnsavedDispatch recognises it.
    workshopgrid::AppendRow(m_gridWork, row2);
    m_nWorkRows = m_gridWork.GetRowCount();
}

// Adds an issue row for the current order line and step. It works like the dispatch of an
// employee, wage standard included, but takes no employee and cannot go without an order.
void CWorkshopDlg::OnSemiFinishedIssue()
{
    if (m_nOrderRow == 0) {
        MessageBox::show(this, u"请选择一个生产单!"_s, u"提示"_s);
        return;
    }
    const CProcessCells process = processCells(m_nProcessRow);
    const COrderLineCells line = orderCells(m_nOrderRow);
    QStringList row = IssueRow(process, line, platform::Clock::now());
    RunGuarded(this, [&] {
        if (const auto standard =
                FindWageStandard(*theApp.m_pConnection, line.productCode, process.code))
            ApplyWageStandard(row, *standard);
    });
    workshopgrid::AppendRow(m_gridWork, row);
    m_nWorkRows = m_gridWork.GetRowCount();
}

// Works on a copy of all rows and writes them back together, so figures typed in any row are taken
// into account, not just those of the current one.
void CWorkshopDlg::RecalculateAll()
{
    GridRows rows = workshopgrid::Rows(m_gridWork);
    for (QStringList& row : rows)
        RecalculateWorkRow(row);
    workshopgrid::PutRows(m_gridWork, rows);
}

// Moving to another row is also the moment when figures typed in the row just left are worked out.
void CWorkshopDlg::OnWorkGridClick(int row)
{
    m_nWorkRow = row;
    RecalculateAll();
    button(u"deleteButton"_s)->setEnabled(true);
    button(u"detailButton"_s)->setEnabled(true);
}

// A finished edit makes 保存 available again after a save has disabled it.
void CWorkshopDlg::OnWorkGridEndEdit()
{
    button(u"okButton"_s)->setEnabled(true);
}

// The shared way to store the grid, used by 保存, 派工 and the question before a change of order.
// Callers take false to mean that nothing may be cleared and the clerk can try again.
bool CWorkshopDlg::saveRows(const QString& logModule)
{
    return workshopgrid::SaveRows(this, m_gridWork, [&](GridRows& rows, CReport& report) {
        return SaveWorkRows(PostingContextFromApp(), rows, m_workFilled, report, logModule);
    });
}

// Stores the rows and keeps the dialog open. The button is disabled first, and stays so after a
// success until a cell edit ends.
void CWorkshopDlg::OnOK()
{
    button(u"okButton"_s)->setEnabled(false);
    // A refused save is tried again once the clerk has mended the figures.
    if (!saveRows({}))
        button(u"okButton"_s)->setEnabled(true);
}

void CWorkshopDlg::OnDispatch()
{
    button(u"dispatchButton"_s)->setEnabled(false);
    button(u"okButton"_s)->setEnabled(false);
    if (!saveRows(u"派工"_s)) {
        button(u"dispatchButton"_s)->setEnabled(true);
        button(u"okButton"_s)->setEnabled(true);
        return;
    }
    // Cut back to the title row once the save has succeeded, so the next dispatch starts with an
    // empty grid. 派工 stays disabled until a step is chosen again.
    m_gridWork.SetRowCount(1);
    m_nWorkRows = 1;
    m_nWorkRow = 0;
    m_gridWork.viewport()->update();
}

// Runs the acceptance over all rows of the grid. The current step's 排序号 goes along as a number:
// "2" gives 2, and with no step chosen 0 is passed instead.
void CWorkshopDlg::OnAccept()
{
    const int step = int(fieldtext::LeadingNumber(processCells(m_nProcessRow).step));
    // Handed to AcceptWorkRows so that it can put yes or no questions to the clerk while it works.
    auto ask = [this](const QString& question) {
        return MessageBox::show(this, question, u"提示"_s, MessageBox::Buttons::YesNo,
                                MessageBox::Icon::Information) == ui::IDYES;
    };
    const bool accepted =
        workshopgrid::SaveRows(this, m_gridWork, [&](GridRows& rows, CReport& report) {
            return AcceptWorkRows(PostingContextFromApp(), rows, m_workFilled,
                                  m_nProcessRow > 0 ? step : 0, ask, report);
        });
    // Refused: the typed figures stay in the grid and 验收 can be pressed again once mended.
    button(u"acceptButton"_s)->setEnabled(!accepted);
}

// Opens one row in the record form and writes it back after 确定. A single record is taken without a
// choice; with more, both a focus cell and a current row are needed.
void CWorkshopDlg::OnDetail()
{
    const int dataRows = m_gridWork.GetRowCount() - 1;
    if (dataRows < 1)
        return;
    int row = m_nWorkRow;
    if (dataRows == 1) {
        row = 1;
    } else if (m_gridWork.GetFocusCell().row < 1 || row < 1) {
        MessageBox::info(this, u"请选择要查看的行！"_s);
        return;
    }
    m_nWorkRow = row;
    // Rows() leaves out the title row, so grid row 3 is found at index 2. cells is a copy, and
    // cancelling the form leaves the grid untouched.
    QStringList cells = workshopgrid::Rows(m_gridWork)[row - 1];
    CWorkRecordDlg form(this);
    QString* members[] = {&form.m_strEmployeeName,
                          &form.m_strProcess,
                          &form.m_strDispatchTime,
                          &form.m_strHours,
                          &form.m_strSemiProductName,
                          &form.m_strWagePerHour,
                          &form.m_strPassedQty,
                          &form.m_strTotalQty,
                          &form.m_strWagePerPiece,
                          &form.m_strConsumedQty,
                          &form.m_strWage,
                          &form.m_strDocNo,
                          &form.m_strStockInTime,
                          &form.m_strProductName,
                          &form.m_strProductSpec,
                          &form.m_strResponsibleProcess,
                          &form.m_strRejectReason,
                          &form.m_strDisposition,
                          &form.m_strRemark};
    // Entry i here belongs to entry i of members, and both must keep the same order. Note that
    // ProductName feeds the semi-finished name, while FinishedName feeds the product name.
    const int columns[] = {
        workcol::Name,         workcol::ProcessName,  workcol::DispatchTime,  workcol::Hours,
        workcol::ProductName,  workcol::WagePerHour,  workcol::PassedQty,     workcol::TotalQty,
        workcol::WagePerPiece, workcol::ConsumedQty,  workcol::Wage,          workcol::DocNo,
        workcol::StockInTime,  workcol::FinishedName, workcol::FinishedModel, workcol::Responsible,
        workcol::RejectReason, workcol::Disposition,  workcol::Remark};
    // value() yields an empty text if the row has fewer cells than the column asks for.
    for (int i = 0; i < 19; ++i)
        *members[i] = cells.value(columns[i]);
    if (form.DoModal() != ui::IDOK)
        return;
    for (int i = 0; i < 19; ++i)
        SetGridCell(cells, columns[i], *members[i]);
    // The wage is worked out again by the rule of the grid, so the row agrees with what
    // RecalculateAll would give.
    RecalculateWorkRow(cells);
    // Column 0 is left out, and the loop stops at the shorter of row and grid. Only the grid
    // changes; storing the row is left to the save.
    for (int c = 1; c < cells.size() && c < m_gridWork.GetColumnCount(); ++c)
        m_gridWork.SetItemText(row, c, cells[c]);
    m_gridWork.RedrawRow(row);
}

void CWorkshopDlg::OnDelete()
{
    const int row = FocusedRowToDelete(this, m_gridWork);
    if (row == 0)
        return;
    const QString key = m_gridWork.GetItemText(row, workcol::Key).trimmed();
    bool removed = true;
    RunGuarded(this, [&] {
        const std::optional<QString> name =
            key.isEmpty() ? std::nullopt : WorkRecordName(*theApp.m_pConnection, key);
        // A row not yet saved has no key and so no name. It leaves the grid without the question
        // below, as there is no record to delete.
        if (!name)
            return;
        const QString question = u"确实要删除“"_s + *name + u"”的这条记录吗？"_s;
        if (MessageBox::show(this, question, u"提示"_s, MessageBox::Buttons::YesNo,
                             MessageBox::Icon::Information) != ui::IDYES) {
            removed = false;
            return;
        }
        DeleteWorkRecord(*theApp.m_pConnection, key);
        // The record must also leave the memory of the last fill, or the next save would still be
        // given a row that no longer exists.
        m_workFilled.Forget(key);
    });
    if (!removed)
        return;
    m_gridWork.DeleteRow(row);
    m_nWorkRows = m_gridWork.GetRowCount();
    // The rows below move up by one: after row 2 of 4 is deleted, the former rows 3 and 4 become 2
    // and 3 and are numbered anew.
    workshopgrid::Renumber(m_gridWork, row);
    // The old position now belongs to another record, so focus and current row are cleared, and a
    // further delete needs a new choice.
    m_gridWork.SetFocusCell(-1, -1);
    m_nWorkRow = 0;
    button(u"deleteButton"_s)->setEnabled(false);
}

// 无订单 and 无订单验收 exclude each other. setChecked does not emit clicked, so clearing the other box
// does not call its handler, and the flag has to be reset here as well.
void CWorkshopDlg::OnNoOrder()
{
    m_bNoOrder = m_noOrderCheck->isChecked();
    m_bNoOrderAccept = m_noOrderAcceptCheck->isChecked();
    if (m_bNoOrder) {
        m_bNoOrderAccept = false;
        m_noOrderAcceptCheck->setChecked(false);
        button(u"issueButton"_s)->setEnabled(false);
    }
}

// The counterpart of OnNoOrder. The issue button needs no change, since it is hidden in the mode
// that shows this box.
void CWorkshopDlg::OnNoOrderAccept()
{
    m_bNoOrder = m_noOrderCheck->isChecked();
    m_bNoOrderAccept = m_noOrderAcceptCheck->isChecked();
    if (m_bNoOrderAccept) {
        m_bNoOrder = false;
        m_noOrderCheck->setChecked(false);
    }
}

void CWorkshopDlg::OnProcessWage()
{
    CProcessWageDlg dlg(this);
    // Set before DoModal so that the wage dialog opens limited to the order's product; without a
    // current order line it shows all products.
    if (m_nOrderRow != 0)
        dlg.m_strProductCode = orderCells(m_nOrderRow).productCode;
    dlg.DoModal();
}
