/*
 * Shows a list above and work records below, for a period typed into two date edits. The upper
 * grid has two uses: it lists employees or, after the pass-rate run, processes. m_strUpperSql,
 * m_bShowsProcesses and m_pEmployeeRs change together and tell clicks and saving which list is
 * there. A click on an employee and both statistics runs first get a checked period and stop
 * without one. The two runs share runCounted, which puts the progress bar and RunGuarded around
 * their work.
 */
#include "EmployeeDlg.h"

#include "WorkshopGrid.h"

#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "workshop/rules/WorkshopLists.h"
#include "workshop/rules/WorkshopQueries.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// These numbers link the controls made in buildControls to their entries in kLayout, so both
// places have to use the same one.
enum : int {
    kOkButton = 1,
    kCancelButton = 2,
    kUpperGrid = 1001,
    kLowerGrid = 1003,
    kDeleteOld = 1010,
    kPrintWages = 1011,
    kPrintWork = 1012,
    kUpperGroup = 2001,
    kLowerGroup = 2002,
};

// Only the lower grid and its group grow in both directions; the upper pair grows in width alone,
// so extra height goes to the work records.
const LAYOUTENTRY kLayout[] = {
    {kOkButton, LAYOUT_MOVE_X, 100},    {kCancelButton, LAYOUT_MOVE_X, 100},
    {kDeleteOld, LAYOUT_MOVE_X, 100},   {kPrintWages, LAYOUT_MOVE_X, 100},
    {kPrintWork, LAYOUT_MOVE_X, 100},   {kUpperGrid, LAYOUT_GROW_X, 100},
    {kUpperGroup, LAYOUT_GROW_X, 100},  {kLowerGrid, LAYOUT_GROW_XY, 100},
    {kLowerGroup, LAYOUT_GROW_XY, 100},
};

const QColor kPale(255, 255, 224);

} // namespace

CEmployeeDlg::CEmployeeDlg(QWidget* parent) : CCodeBuiltDialog(parent)
{
    buildControls();
}

CEmployeeDlg::~CEmployeeDlg() = default;

void CEmployeeDlg::buildControls()
{
    setWindowTitle(u"员工信息"_s);
    resize(1000, 640);
    workshopgrid::MakeGroup(this, u"员工"_s, QRect(5, 36, 990, 250), kUpperGroup);
    workshopgrid::MakeGroup(this, u"工作实绩"_s, QRect(5, 290, 990, 345), kLowerGroup);
    workshopgrid::Place(this, m_gridEmployees, kUpperGrid, QRect(12, 56, 976, 223),
                        u"employeeGrid"_s);
    workshopgrid::Place(this, m_gridWork, kLowerGrid, QRect(12, 310, 976, 318), u"workGrid"_s);
    auto* label = new QLabel(u"日期:"_s, this);
    label->setGeometry(10, 10, 40, 22);
    m_fromEdit = new QLineEdit(this);
    m_fromEdit->setObjectName(u"dateFromEdit"_s);
    m_fromEdit->setGeometry(50, 8, 140, 24);
    m_toEdit = new QLineEdit(this);
    m_toEdit->setObjectName(u"dateToEdit"_s);
    m_toEdit->setGeometry(196, 8, 140, 24);
    // The object name is what button() searches for. The id is 0 because kLayout has no entry for
    // this button or the next.
    auto* stats = workshopgrid::MakeButton(this, u"统计员工业绩"_s, "employeeStatsButton", 0,
                                           QRect(346, 7, 100, 26));
    auto* rates = workshopgrid::MakeButton(this, u"统计工序合格率"_s, "passRateButton", 0,
                                           QRect(452, 7, 110, 26));
    auto* prune = workshopgrid::MakeButton(this, u"删除3个月前数据"_s, "deleteOldButton",
                                           kDeleteOld, QRect(568, 7, 120, 26));
    auto* printWages = workshopgrid::MakeButton(this, u"打印员工工资"_s, "printWagesButton",
                                                kPrintWages, QRect(694, 7, 96, 26));
    auto* printWork = workshopgrid::MakeButton(this, u"打印工作记录"_s, "printWorkButton",
                                               kPrintWork, QRect(796, 7, 96, 26));
    auto* save =
        workshopgrid::MakeButton(this, u"存盘"_s, "okButton", kOkButton, QRect(898, 7, 44, 26));
    auto* back = workshopgrid::MakeButton(this, u"返回"_s, "cancelButton", kCancelButton,
                                          QRect(946, 7, 44, 26));
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(346, 290, 300, 14);
    // Stays hidden except while runCounted or OnDeleteOldRecords is at work; each shows it and
    // hides it again.
    m_progress->hide();

    connect(stats, &QPushButton::clicked, this, &CEmployeeDlg::OnEmployeeStatistics);
    connect(rates, &QPushButton::clicked, this, &CEmployeeDlg::OnProcessPassRate);
    connect(prune, &QPushButton::clicked, this, &CEmployeeDlg::OnDeleteOldRecords);
    connect(printWages, &QPushButton::clicked, this, &CEmployeeDlg::OnPrintWageSheet);
    connect(printWork, &QPushButton::clicked, this, &CEmployeeDlg::OnPrintWorkRecords);
    connect(save, &QPushButton::clicked, this, &CEmployeeDlg::OnOK);
    connect(back, &QPushButton::clicked, this, &CEmployeeDlg::reject);
    // textEdited reports typing but not setText, so filling in the dates at opening does not count
    // as a change of period.
    connect(m_fromEdit, &QLineEdit::textEdited, this, &CEmployeeDlg::OnDateChange);
    connect(m_toEdit, &QLineEdit::textEdited, this, &CEmployeeDlg::OnDateChange);
    m_gridEmployees.OnFocusChanged(
        this, [this](int row, int) { OnEmployeeGridClick(row); }, 1);
}

// Moves the two dates between edits and members without checking them; period does the checking.
void CEmployeeDlg::UpdateData(bool save)
{
    if (save) {
        m_strDateFrom = m_fromEdit->text();
        m_strDateTo = m_toEdit->text();
    } else {
        m_fromEdit->setText(m_strDateFrom);
        m_toEdit->setText(m_strDateTo);
    }
}

// Takes the dates from the edits and passes on the report of the check, whether or not a period
// came out. An empty result means the dates were refused, and the callers then return before
// running a query.
std::optional<CWorkPeriod> CEmployeeDlg::period()
{
    UpdateData(true);
    CReport report;
    const std::optional<CWorkPeriod> checked = CheckWorkPeriod(m_strDateFrom, m_strDateTo, report);
    ShowReport(this, report);
    return checked;
}

// Takes the columns from the current recordset, so m_pEmployeeRs has to be replaced before this
// call, and FillEmployeeGrid has to follow it.
void CEmployeeDlg::setupUpper(const QVector<int>& widths)
{
    workshopgrid::Setup(m_gridEmployees, *m_pEmployeeRs,
                        PlainColumnMap(m_pEmployeeRs->fieldCount()), widths, kPale, true);
}

void CEmployeeDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const CPostingContext context = PostingContextFromApp();
    // openOnlyIf has ended the dialog by the time it returns false, but control still comes back
    // here; the return keeps the queries below from running.
    if (!openOnlyIf(EmployeeStatisticsAllowed(context.rights), u"无此操作权限!"_s))
        return;
    SetControlLayout(kLayout, int(std::size(kLayout)));
    const CPeriodTexts month = MonthPeriod(platform::Clock::today());
    m_strDateFrom = month.from;
    m_strDateTo = month.to;
    const bool ready = RunGuarded(this, [&] {
        m_strEmployeeSql = EmployeeListQuery(context);
        m_strWorkSql = WorkListQuery(context);
        m_strUpperSql = m_strEmployeeSql;
        m_pEmployeeRs = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strUpperSql.sql,
                                                        m_strUpperSql.values);
        QVector<int> widths =
            WorkshopListWidths(WorkshopList::EmployeeUpper, FieldsOf(*m_pEmployeeRs));
        bool ok = false;
        // A width file that cannot be read is no error: ok stays false and the widths worked out
        // above are used.
        const QStringList lines = text::readLines(context.appFolder + u"员工列表宽.txt"_s, &ok);
        if (ok)
            widths = EmployeeWidthsFromFile(widths, lines);
        setupUpper(widths);
        FillEmployeeGrid();
        // Only the fields: the lower grid starts with its title row.
        const db::BoundStatement noWork = m_strWorkSql + u" AND 1=0"_s;
        m_pWorkRecordRs =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, noWork.sql, noWork.values);
        workshopgrid::Setup(
            m_gridWork, *m_pWorkRecordRs, PlainColumnMap(m_pWorkRecordRs->fieldCount()),
            WorkshopListWidths(WorkshopList::EmployeeLower, FieldsOf(*m_pWorkRecordRs)), kPale,
            false);
    });
    // The handlers use m_pEmployeeRs and m_pWorkRecordRs without a null check, so the dialog must
    // not stay open when building them failed.
    if (!ready) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    UpdateData(false);
}

// Records the filled rows in m_upperFilled as well. OnOK hands that record to the save, so any
// refill of the upper grid has to come through here.
void CEmployeeDlg::FillEmployeeGrid()
{
    workshopgrid::Fill(m_gridEmployees, *m_pEmployeeRs, PlainColumnMap(m_pEmployeeRs->fieldCount()),
                       &m_upperFilled);
}

// Keeps no record of the filled rows, because OnOK saves the upper grid only.
void CEmployeeDlg::FillWorkRecordGrid()
{
    workshopgrid::Fill(m_gridWork, *m_pWorkRecordRs, PlainColumnMap(m_pWorkRecordRs->fieldCount()));
}

void CEmployeeDlg::OnEmployeeGridClick(int row)
{
    // The process rows of the pass rates have no employee to list.
    if (m_bShowsProcesses)
        return;
    UpdateData(true);
    const QString key = m_gridEmployees.GetItemText(row, 1).trimmed();
    if (key.isEmpty()) {
        MessageBox::show(this, u"员工编码为空，请检查数据"_s, u"提示"_s);
        return;
    }
    const std::optional<CWorkPeriod> checked = period();
    if (!checked)
        return;
    RunGuarded(this, [&] {
        QString staffNo;
        bool found = false;
        // Looks the row up by its key instead of its position, since the work query needs the 工号
        // of the record itself. The scan stops at the first match.
        for (m_pEmployeeRs->moveFirst(); !m_pEmployeeRs->isEOF(); m_pEmployeeRs->moveNext()) {
            if (CFilledRecords::KeyOf(*m_pEmployeeRs) == key) {
                staffNo = m_pEmployeeRs->value(u"工号"_s).toString().trimmed();
                found = true;
                break;
            }
        }
        // A key the recordset does not hold, such as one typed into a new row, leaves the lower
        // grid as it is.
        if (!found)
            return;
        // The query is opened before the pointer is assigned, so when opening it throws, the
        // earlier recordset stays in place.
        m_pWorkRecordRs = std::make_unique<db::Recordset>(
            OpenEmployeeWork(*theApp.m_pConnection, m_strWorkSql, staffNo, *checked));
        FillWorkRecordGrid();
    });
}

void CEmployeeDlg::OnDeleteOldRecords()
{
    // Worked out once for both the question and the deletion, so the date the operator agrees to
    // is the one used, even if midnight passes in between.
    const QDate cutoff = OldRecordsCutoff(platform::Clock::today());
    const QString question =
        u"确实要删除"_s + cutoff.toString(u"yyyy-MM-dd"_s) + u"之前的数据吗？"_s;
    if (MessageBox::show(this, question, u"提示"_s, MessageBox::Buttons::YesNo,
                         MessageBox::Icon::Information) != ui::IDYES)
        return;
    // A range of 0 to 0 makes QProgressBar show a busy display, which fits here because no row
    // count is taken.
    m_progress->setRange(0, 0);
    m_progress->show();
    RunGuarded(this, [&] { DeleteOldWorkRecords(*theApp.m_pConnection, cutoff); });
    m_progress->hide();
}

void CEmployeeDlg::OnOK()
{
    // The table name comes from m_bShowsProcesses and the statement from m_strUpperSql. Both must
    // describe the same list, or rows of one table would be saved under the name of the other.
    workshopgrid::SaveRows(this, m_gridEmployees, [&](GridRows& rows, CReport& report) {
        return SaveListRows(PostingContextFromApp(), m_bShowsProcesses ? u"工序"_s : u"员工"_s,
                            m_strUpperSql, rows, m_upperFilled, report);
    });
}

// OnProcessPassRate switches its own button off; typing a date is what switches it on again.
void CEmployeeDlg::OnDateChange()
{
    button(u"passRateButton"_s)->setEnabled(true);
}

void CEmployeeDlg::OnEmployeeStatistics()
{
    // The pass-rate run switches these two off, and this is the way back to an upper grid that can
    // be printed as wages.
    button(u"printWagesButton"_s)->setEnabled(true);
    button(u"printWorkButton"_s)->setEnabled(true);
    const std::optional<CWorkPeriod> checked = period();
    if (!checked)
        return;
    // The same statement serves twice: its rows are counted for the bar, and the statistics then
    // work through the list.
    runCounted(m_strEmployeeSql, [&](const CPostingContext& context, const ProgressFn& progress) {
        RunEmployeeStatistics(context, m_strEmployeeSql, *checked, progress);
        m_strUpperSql = m_strEmployeeSql;
        m_bShowsProcesses = false;
        // Opened only after the run, so that the grid shows whatever figures the run has stored.
        m_pEmployeeRs =
            std::make_unique<db::Recordset>(context.Db(), m_strUpperSql.sql, m_strUpperSql.values);
        setupUpper(WorkshopListWidths(WorkshopList::EmployeeUpper, FieldsOf(*m_pEmployeeRs)));
        FillEmployeeGrid();
        // The lower grid now holds the accepted work of the period, not of one employee, until a
        // click on an employee replaces it.
        m_pWorkRecordRs = std::make_unique<db::Recordset>(OpenAcceptedWork(context.Db(), *checked));
        FillWorkRecordGrid();
    });
}

void CEmployeeDlg::OnProcessPassRate()
{
    // Printing is switched off because the upper grid is about to hold processes, which the wage
    // sheet cannot use.
    button(u"passRateButton"_s)->setEnabled(false);
    button(u"printWagesButton"_s)->setEnabled(false);
    button(u"printWorkButton"_s)->setEnabled(false);
    const std::optional<CWorkPeriod> checked = period();
    if (!checked)
        return;
    const db::BoundStatement processSql = ProcessListQuery(PostingContextFromApp());
    runCounted(processSql, [&](const CPostingContext& context, const ProgressFn& progress) {
        RunProcessPassRates(context, processSql, *checked, progress);
        m_strUpperSql = processSql;
        // From here on, clicks in the upper grid list no work and OnOK saves to 工序, until the
        // employee statistics run again.
        m_bShowsProcesses = true;
        m_pEmployeeRs =
            std::make_unique<db::Recordset>(context.Db(), m_strUpperSql.sql, m_strUpperSql.values);
        setupUpper(WorkshopListWidths(WorkshopList::ProcessUpper, FieldsOf(*m_pEmployeeRs)));
        FillEmployeeGrid();
    });
}

// Opens listQuery once just to count its rows, which become the end of the bar, and then lets step
// do the work and report its progress. The bar shows as busy until the count is known.
void CEmployeeDlg::runCounted(
    const db::BoundStatement& listQuery,
    const std::function<void(const CPostingContext&, const ProgressFn&)>& step)
{
    m_progress->setRange(0, 0);
    m_progress->show();
    RunGuarded(this, [&] {
        const CPostingContext context = PostingContextFromApp();
        // An empty list would give the range 0 to 0, which Qt draws as the busy display; qMax
        // makes it 0 to 1 instead.
        m_progress->setRange(
            0, qMax(1, db::Recordset(context.Db(), listQuery.sql, listQuery.values).recordCount()));
        step(context, PacedBarSteps(m_progress));
    });
    // Stands outside the guarded step, so the bar also goes away when the step fails.
    m_progress->hide();
}

void CEmployeeDlg::printGrid(CGridCtrl& grid, const QString& title, const QList<int>& columns)
{
    UpdateData(true);
    grid.SetWindowText(title);
    CPrintJob job;
    for (int c : columns)
        job.SetColumn(c, 1);
    PrintGrid(&grid, job, this);
}

void CEmployeeDlg::OnPrintWageSheet()
{
    // 姓名, 工号, 当月业绩, 业务量, 送检, 合格, 合格率 by their columns in 员工.
    QList<int> columns;
    for (const char16_t* title :
         {u"姓名", u"工号", u"当月业绩", u"业务量", u"送检", u"合格", u"合格率"}) {
        const int c = workshopgrid::ColumnOf(m_gridEmployees, QString::fromUtf16(title));
        // A title that is not found at column 1 or above is left out, and the sheet is printed
        // with the columns that remain.
        if (c > 0)
            columns.append(c);
    }
    printGrid(m_gridEmployees, u"员工工资单"_s, columns);
}

// These are fixed column numbers, while the wage sheet looks its columns up by title. The work
// grid follows the field order of its query, so a field added or moved there changes what is
// printed.
void CEmployeeDlg::OnPrintWorkRecords()
{
    printGrid(m_gridWork, u"工作记录"_s, {3, 6, 8, 10, 11, 13, 14, 15, 16});
}
