/*
 * Runs a dialog that lists the trade lines of one table and lets the operator search, edit,
 * delete, settle and print them. OnInitDialog takes the mode from the title, and the mode decides
 * the table, the base statement, the columns and the buttons. A listing takes two steps: open runs
 * a statement and keeps its recordset, then fill copies that into the grid with the documents'
 * rests and the totals. buildColumns has to come between the first open and the first fill,
 * because it reads the recordset's fields and sets the maps between grid columns and table fields.
 * Editing, settling and deleting work from the texts in the grid, and m_filled holds the stored
 * values that 保存 compares them with.
 */
#include "documents/TradeQueryDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/clock/Clock.h"
#include "platform/print/Printer.h"
#include "platform/ui/MessageBox.h"
#include "posting/ClickedSearch.h"
#include "posting/CreditOpenBalances.h"
#include "posting/FieldText.h"
#include "posting/Months.h"
#include "ui/DispatchRegistry.h"
#include "ui/Progress.h"
#include "ui/RowDeletion.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_TradeQueryDlg.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr quint32 kCentred = CGridCtrl::kCentredCell;
constexpr quint32 kLeft = CGridCtrl::kLeftCell;

// Table columns every line table has at the same place.
constexpr int kSerial = 1;
constexpr int kKey = 2;
constexpr int kProduct = 3;
constexpr int kName = 5;

// Id 1001 is the grid bound in the constructor and the one entry that grows both ways. The rest
// move with that growth, so an enlarged grid does not run over them; 1006 also widens.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},    {2, LAYOUT_MOVE_XY, 100},    {1025, LAYOUT_MOVE_XY, 100},
    {1026, LAYOUT_MOVE_XY, 100}, {1047, LAYOUT_MOVE_XY, 100}, {1050, LAYOUT_MOVE_XY, 100},
    {1051, LAYOUT_MOVE_XY, 100}, {1046, LAYOUT_MOVE_XY, 100}, {1048, LAYOUT_MOVE_XY, 100},
    {1049, LAYOUT_MOVE_XY, 100}, {1018, LAYOUT_MOVE_XY, 100}, {1013, LAYOUT_MOVE_XY, 100},
    {1002, LAYOUT_MOVE_XY, 100}, {1164, LAYOUT_MOVE_Y, 100},  {1007, LAYOUT_MOVE_Y, 100},
    {1159, LAYOUT_MOVE_Y, 100},  {1142, LAYOUT_MOVE_Y, 100},  {1143, LAYOUT_MOVE_Y, 100},
    {1125, LAYOUT_MOVE_Y, 100},  {1124, LAYOUT_MOVE_Y, 100},  {1006, LAYOUT_GROW_X_MOVE_Y, 100},
    {1001, LAYOUT_GROW_XY, 100},
};

// Fill progress: 1..100 over and over, a step every thousand rows.
void FillProgress(int row)
{
    // Row 1000 reports 1, row 100000 reports 100 and row 101000 starts again at 1. fill sends 0
    // itself when the reading is over.
    if (row % 1000 == 0)
        ReportProgress((row / 1000 - 1) % 100 + 1);
}

} // namespace

// ---------------------------------------------------------------- 结帐选择

CSettleChoiceDlg::CSettleChoiceDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(u"结帐选择"_s);
    setFixedSize(250, 156);
    auto* selected = new QRadioButton(u"只结当前选中的行"_s, this);
    selected->setObjectName(u"selectedRowRadio"_s);
    selected->setProperty("ctrlId", 1077);
    selected->setGeometry(30, 22, 200, 22);
    auto* all = new QRadioButton(u"结当前显示的所有行"_s, this);
    all->setObjectName(u"allRowsRadio"_s);
    all->setProperty("ctrlId", 1078);
    all->setGeometry(30, 56, 200, 22);
    // The ids in the group are the scopes themselves, 0 for the selected row and 1 for all rows,
    // so m_nScope converts to a button and back without a table.
    m_group = new QButtonGroup(this);
    m_group->addButton(selected, 0);
    m_group->addButton(all, 1);
    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setProperty("ctrlId", 1);
    ok->setGeometry(40, 108, 76, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setProperty("ctrlId", 2);
    cancel->setGeometry(134, 108, 76, 28);
    // Qt makes a focused auto-default button the default one. With this off, 确定 stays the default
    // even while 取消 has the focus.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CSettleChoiceDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CSettleChoiceDlg::OnCancel);
}

// Any scope other than 1 checks the first button, so an unexpected value starts with the narrower
// choice.
void CSettleChoiceDlg::OnInitDialog()
{
    if (QAbstractButton* button = m_group->button(m_nScope == 1 ? 1 : 0))
        button->setChecked(true);
}

// checkedId gives -1 when nothing is checked, which also becomes 0. The scope is stored on 确定
// alone, so a cancelled dialog leaves the caller's value as it was.
void CSettleChoiceDlg::OnOK()
{
    m_nScope = m_group->checkedId() == 1 ? 1 : 0;
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- trade query

CTradeQueryDlg::CTradeQueryDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CTradeQueryDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_grid);
    // Until buildColumns installs the layout's map, grid column g simply stands for field g.
    m_nColumnOrder.resize(38);
    for (int g = 0; g < 38; ++g)
        m_nColumnOrder[g] = g;

    connect(m_ui->searchButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnSearch);
    connect(m_ui->showAllButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnShowAll);
    connect(m_ui->dateQueryButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnDateQuery);
    connect(m_ui->previousMonthButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnPrevMonth);
    connect(m_ui->currentMonthButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnCurrentMonth);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnPrint);
    connect(m_ui->settleButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnOK);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnDelete);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnSave);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CTradeQueryDlg::OnCancel);
    // Selection follows the grid's change of focus rather than a button signal. The end of an edit
    // in place just enables 保存; nothing is written until that is pressed.
    connect(&m_grid, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED)
            OnGridClick(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT)
            OnGridEndEdit(n.row);
    });
}

// Defined here because the header merely declares Ui::CTradeQueryDlg, and the unique_ptr needs the
// complete type to delete it.
CTradeQueryDlg::~CTradeQueryDlg() = default;

// With true the three input boxes go into the members; with false these and the three totals go
// back out, the totals being output only. A handler that changes one member should read first, or
// the write back replaces what was typed in the other boxes.
void CTradeQueryDlg::UpdateData(bool save)
{
    if (save) {
        m_strSearch = m_ui->searchEdit->text();
        m_strDateFrom = m_ui->dateFromEdit->text();
        m_strDateTo = m_ui->dateToEdit->text();
        return;
    }
    m_ui->searchEdit->setText(m_strSearch);
    m_ui->dateFromEdit->setText(m_strDateFrom);
    m_ui->dateToEdit->setText(m_strDateTo);
    m_ui->amountEdit->setText(m_strAmount);
    m_ui->costEdit->setText(m_strCost);
    m_ui->profitEdit->setText(m_strProfit);
}

bool CTradeQueryDlg::open(const db::BoundStatement& statement,
                          const std::optional<CListedDates>& dates)
{
    // The list's rows go before the next statement reads its own.
    m_pRecordset.reset();
    return RunGuarded(this, [&] {
        m_pRecordset =
            std::make_unique<db::Recordset>(*theApp.m_pConnection, statement.sql, statement.values);
        // Recorded after the query has run, so a failed statement leaves the last good one here
        // for OnDelete to list again. The dates are kept in step with it, because fill reads the
        // rests for the same range.
        m_strListed = statement;
        m_listedDates = dates;
    });
}

// An unknown title or a missing right ends the dialog before any query runs, and so does a failure
// of the first statement.
void CTradeQueryDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const int rights = g_nUserRights;
    const std::optional<CTradeMode> mode = TradeModeFromTitle(m_strTitle);
    if (!mode || !TradeQueryAllowed(rights, *mode)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_mode = *mode;
    const CTradeModeInfo& info = TradeModeInfo(m_mode);
    // Replaces whatever the caller put there, so the rereading in OnOK goes to the table of the
    // mode.
    m_strTable = info.table;
    const bool admin = IsAdministratorRights(rights);
    for (int i = 0; i < 8; ++i)
        m_bWarehouse[size_t(i)] = admin || HasWarehouseRight(rights, i);
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // Shown in the account modes but disabled until OnGridClick lands on a row that reads 赊帐.
    m_ui->settleButton->setVisible(info.IsAccount());
    m_ui->settleButton->setEnabled(false);
    m_ui->deleteButton->setVisible(admin);
    const bool sales = m_mode == CTradeMode::Sales;
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->costLabel), static_cast<QWidget*>(m_ui->costEdit),
          static_cast<QWidget*>(m_ui->profitLabel), static_cast<QWidget*>(m_ui->profitEdit)})
        w->setVisible(sales);
    setWindowTitle(m_strTitle);

    m_strBaseSql = TradeBaseStatement(PostingContextFromApp(), m_mode);
    // The first list shows every line the mode allows, whatever the date boxes say.
    if (!open(m_strBaseSql)) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    const CDocumentRange range = OpeningRange(platform::Clock::today());
    // Just the members are set here; FillGrid ends with UpdateData(false), which puts them into
    // the boxes.
    m_strDateFrom = range.from;
    m_strDateTo = range.to;
    buildColumns();
    FillGrid();
    PlaceOverMainView(this);
    m_ui->searchEdit->setFocus();
}

void CTradeQueryDlg::buildColumns()
{
    m_layout = TradeLayout(m_mode, FieldsOf(*m_pRecordset), theApp.m_bSimpleEdition != 0);
    // Entry 0 of the titles is the row-number column and no table field, so the fields count from
    // 1 and the grid needs m_nFieldCount + 1 columns.
    m_nFieldCount = int(m_layout.titles.size()) - 1;
    m_strFieldName = m_layout.titles;
    m_nColumnWidth = m_layout.widths;
    m_nColumnOrder = m_layout.map.fieldOfColumn;
    m_nColumnPosition = m_layout.map.columnOfField;

    m_grid.m_crBack = QColor(255, 255, 224);
    m_grid.m_bEditable = m_layout.editable;
    // settledColumn is a grid column, not a field number. The two words are the texts that the
    // settling code and its SQL compare with, so they must be spelt the same everywhere.
    if (m_layout.settledColumn > 0 && m_layout.settledColumn < 50) {
        m_grid.m_strChoices[m_layout.settledColumn][1] = u"现金"_s;
        m_grid.m_strChoices[m_layout.settledColumn][2] = u"赊帐"_s;
    }
    // Data rows are 18 pixels high: every row the fill adds is made so.
    m_grid.m_nDefaultRowHeight = 18;
    m_grid.SetRowCount(1);
    m_grid.SetRowHeight(0, 25);
    m_grid.SetColumnCount(m_nFieldCount + 1);
    m_grid.SetFixedRowCount(1);
    // No more columns can be fixed than exist: with three fields the grid has four columns, and
    // all four are fixed.
    m_grid.SetFixedColumnCount(qMin(6, m_nFieldCount + 1));
    for (int g = 0; g <= m_nFieldCount; ++g) {
        // Titles and widths are indexed by field, the grid by column, so each column looks up its
        // field first.
        const int field = m_nColumnOrder[g];
        m_grid.SetItemText(0, g, m_strFieldName.value(field));
        m_grid.SetItemFormat(0, g, kCentred);
        m_grid.SetColumnWidth(g, m_nColumnWidth.value(field));
    }
}

// Takes the field's number in the table and finds where it is shown, so callers need not know the
// column order. A field that has no column is asked for as column -1.
QString CTradeQueryDlg::fieldText(int row, int field) const
{
    return m_grid.GetItemText(row, m_nColumnPosition.value(field, -1));
}

// Lists what open has just read. Without search terms all rows are taken, otherwise just those
// that match. The lines come first and the rests after them; the read-only cells and the totals
// follow once the grid has its final size.
void CTradeQueryDlg::fill(const std::optional<CSearchTerms>& search)
{
    // No row of the new list has been clicked yet; OnGridClick enables the button again.
    m_ui->deleteButton->setEnabled(false);
    // The remembered values belong to one list. Left over from the last one, they would be what 保存
    // compares the new rows with.
    m_filled.Clear();
    m_grid.SetRowCount(1);
    const int capacity = m_pRecordset ? m_pRecordset->recordCount() : 0;
    if (capacity > 0) {
        // The first row's alignment passes down to every row added after it; the grid grows
        // once, and is cut to the rows read at the end.
        m_grid.SetRowCount(2);
        for (int g = 0; g <= m_nFieldCount; ++g)
            m_grid.SetItemFormat(1, g, m_layout.left.value(m_nColumnOrder[g]) ? kLeft : kCentred);
        m_grid.SetRowCount(capacity + 1);
    }
    CTradeListTotals totals;
    // The documents' rests in the account modes: rows of their own after the lines, read-only.
    QVector<QStringList> rests;
    if (m_pRecordset) {
        RunGuarded(this, [&] {
            int row = 0;
            // Balances are read in the account modes alone; in the others the reader gets a null
            // pointer.
            std::optional<CCreditOpenBalances> owed;
            if (TradeModeInfo(m_mode).IsAccount())
                owed.emplace(*theApp.m_pConnection,
                             DocumentModeInfo(TradeModeInfo(m_mode).document).kind);
            // Stored values are remembered only when the layout can be edited, since nothing else
            // needs comparing on 保存. The callback raises row for each line it writes, so
            // afterwards row is the number the rests continue from.
            totals = ReadTradeRows(
                *m_pRecordset, m_mode, m_layout, search, m_layout.editable ? &m_filled : nullptr,
                [&](QStringList&& texts) { m_grid.SetItemTexts(++row, 0, texts); }, FillProgress,
                owed ? &*owed : nullptr);
            for (const CCreditRest& rest :
                 ReadCreditRests(PostingContextFromApp(), m_mode, m_listedDates)) {
                // The row is numbered as if it were accepted, but the count rises only past the
                // search test, so the numbers have no gaps. mid(1) leaves the row number out of
                // the search; otherwise looking for 12 would also find row 12.
                QStringList texts = CreditRestRow(m_layout, m_mode, rest, row + 1);
                if (search && !TradeRowMatches(texts.mid(1), *search))
                    continue;
                ++row;
                rests.append(std::move(texts));
            }
        });
    }
    ReportProgress(0);
    // With 40 lines and 2 rests the grid gets 43 rows with the heading, and the rests stand in
    // rows 41 and 42. They were held back until now because the grid had been sized for the lines
    // alone.
    m_grid.SetRowCount(totals.rows + int(rests.size()) + 1);
    for (int i = 0; i < rests.size(); ++i) {
        const int r = totals.rows + 1 + i;
        m_grid.SetItemTexts(r, 0, rests[i]);
        for (int g = 0; g <= m_nFieldCount; ++g) {
            // Set cell by cell, because with no lines at all there was no formatted first row to
            // pass its alignment down.
            m_grid.SetItemFormat(r, g, m_layout.left.value(m_nColumnOrder[g]) ? kLeft : kCentred);
            m_grid.SetItemState(r, g, m_grid.GetItemState(r, g) | GRIDIS_READONLY);
        }
    }
    m_nRowCount = m_grid.GetRowCount();
    // The flag is added to the state each cell already has, so other bits set on it are kept.
    for (int r = 1; r < m_nRowCount; ++r) {
        for (int g : std::as_const(m_layout.figureColumns))
            m_grid.SetItemState(r, g, m_grid.GetItemState(r, g) | GRIDIS_READONLY);
    }
    if (TradeModeInfo(m_mode).IsAccount()) {
        // What the listed lines still have open: part payments and returns on their documents
        // have settled some of it already.
        RunGuarded(this, [&] { totals.amount = openAmount(); });
    }
    m_strAmount = TotalText(totals.amount);
    m_strCost = TotalText(totals.cost);
    // An amount of 500 with a cost of 320 shows a profit of 180. The cost and profit boxes are
    // visible in the sales mode only.
    m_strProfit = TotalText(totals.amount - totals.cost);
    UpdateData(false);
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
}

void CTradeQueryDlg::FillGrid()
{
    fill(std::nullopt);
}

// Undoes the hiding that OnSearch does after a text search. The button comes back disabled, since
// fill waits for a click on a row.
void CTradeQueryDlg::showDeleteForAdministrator()
{
    if (IsAdministratorRights(g_nUserRights))
        m_ui->deleteButton->show();
}

void CTradeQueryDlg::OnGridClick(int row, int column)
{
    if (row < 1 || row >= m_grid.GetRowCount())
        return;
    // The boxes are written again at the end of this method, so dates typed but not yet queried
    // must be read first or the click would wipe them out.
    UpdateData(true);
    m_nSelectedRow = row;
    // This looks at the clicked row alone, although 结帐 may then be asked to settle all listed
    // rows.
    m_ui->settleButton->setEnabled(TradeModeInfo(m_mode).IsAccount() &&
                                   m_grid.GetItemText(row, m_layout.settledColumn) == u"赊帐"_s);
    m_ui->deleteButton->setEnabled(true);
    // The box keeps the last two clicked texts, ready for a search for both.
    const QString cell = m_grid.GetItemText(row, column);
    m_strSearch = SearchWithClickedText(m_strSearch, cell);
    UpdateData(false);
}

void CTradeQueryDlg::OnGridEndEdit(int row)
{
    if (row >= 0)
        m_ui->saveButton->setEnabled(true);
}

// Dates narrow the statement itself, and only when both boxes are filled; with one empty, all
// dates are searched. The text is applied afterwards, row by row, in fill. Dates that give no
// clause leave the present list standing.
void CTradeQueryDlg::OnSearch()
{
    UpdateData(true);
    db::BoundStatement statement = m_strBaseSql;
    std::optional<CListedDates> range;
    if (!m_strDateFrom.isEmpty() && !m_strDateTo.isEmpty()) {
        const std::optional<db::BoundStatement> dates = TradeDateClause(m_strDateFrom, m_strDateTo);
        if (!dates)
            return;
        statement += *dates;
        range = CListedDates{m_strDateFrom, m_strDateTo};
    }
    if (!open(statement, range))
        return;
    if (m_strSearch.isEmpty()) {
        FillGrid();
        return;
    }
    fill(SplitSearchText(m_strSearch));
    m_ui->searchEdit->setFocus();
    // Stays hidden until OnShowAll or OnDateQuery brings it back for an administrator.
    m_ui->deleteButton->hide();
}

// Clears the search text and goes back to the base statement; the dates in the boxes play no part
// in this list.
void CTradeQueryDlg::OnShowAll()
{
    m_strSearch.clear();
    UpdateData(false);
    if (open(m_strBaseSql))
        FillGrid();
    showDeleteForAdministrator();
}

// The text in the search box is not applied here. When no clause can be made of the dates, the
// list stays as it is.
void CTradeQueryDlg::OnDateQuery()
{
    UpdateData(true);
    const std::optional<db::BoundStatement> dates = TradeDateClause(m_strDateFrom, m_strDateTo);
    if (!dates)
        return;
    if (open(m_strBaseSql + *dates, CListedDates{m_strDateFrom, m_strDateTo}))
        FillGrid();
    showDeleteForAdministrator();
}

// Moves the two date boxes and nothing else; the list changes with the next query. If the first
// date cannot be stepped, the boxes keep what was typed.
void CTradeQueryDlg::OnPrevMonth()
{
    UpdateData(true);
    if (StepMonth(m_strDateFrom, -1, &m_strDateFrom, &m_strDateTo))
        UpdateData(false);
}

// The range ends today, not at the end of the month, and has no leading zeros: on the 15th of
// March the boxes read year-3-1 and year-3-15. The list itself is not queried again.
void CTradeQueryDlg::OnCurrentMonth()
{
    UpdateData(true);
    const QDate today = platform::Clock::today();
    m_strDateFrom = u"%1-%2-1"_s.arg(today.year()).arg(today.month());
    m_strDateTo = u"%1-%2-%3"_s.arg(today.year()).arg(today.month()).arg(today.day());
    UpdateData(false);
}

// Quantity and price are found by title, while the other fields have the same place in each line
// table. The row of a document's rest has no serial, and the empty text is how the settling rules
// tell it from a line.
CCreditLine CTradeQueryDlg::creditLine(int row) const
{
    return {fieldText(row, kSerial),
            fieldText(row, kKey),
            fieldText(row, kProduct),
            fieldText(row, kName),
            fieldText(row, int(m_strFieldName.indexOf(u"数量"_s))),
            fieldText(row, int(m_strFieldName.indexOf(u"单价"_s)))};
}

// Counts the rows that read 赊帐 in the grid at this moment, so rows that OnOK has just turned to 现金
// drop out of the total.
double CTradeQueryDlg::openAmount() const
{
    QVector<CCreditLine> lines;
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        if (m_grid.GetItemText(r, m_layout.settledColumn) == u"赊帐"_s)
            lines.append(creditLine(r));
    }
    return CreditOpenTotal(*theApp.m_pConnection, m_mode, lines);
}

void CTradeQueryDlg::OnOK()
{
    if (!TradeModeInfo(m_mode).IsAccount())
        return;
    UpdateData(true);
    // The count includes the heading, so more than 2 means at least two listed rows. With a single
    // row there is nothing to choose and the question of scope is left out.
    const int rows = m_grid.GetRowCount();
    QVector<int> chosen;
    if (rows > 2) {
        CSettleChoiceDlg choice(this);
        if (choice.DoModal() != ui::IDOK)
            return;
        if (choice.m_nScope == 0) {
            if (m_nSelectedRow < 1 || m_nSelectedRow >= rows)
                return;
            chosen = {m_nSelectedRow};
        }
    }
    // Still empty when all rows were asked for or just one is listed. Rows already settled go
    // along too; the rules find nothing to take on them and pass over them.
    if (chosen.isEmpty()) {
        for (int r = 1; r < rows; ++r)
            chosen.append(r);
    }
    if (chosen.isEmpty())
        return;
    // lines and chosen run in the same order, so an index in result.settled finds both the line
    // and its grid row.
    QVector<CCreditLine> lines;
    for (int r : std::as_const(chosen))
        lines.append(creditLine(r));

    // The question's amount is what the lines still have open, as the rules find it stored.
    const CCreditSettleResult result =
        SettleCreditLines(PostingContextFromApp(), m_mode, lines, [&](const QString& q) {
            return MessageBox::question(this, q, MessageBox::Icon::Information) == ui::IDYES;
        });
    ShowReport(this, result.report);
    // Refused after the question (changed on another workstation): nothing was booked, and 结帐
    // stays at hand to ask again.
    if (!result.asked || result.settled.isEmpty())
        return;
    m_ui->settleButton->setEnabled(false);
    // Settled rows stay listed and show what is stored now, so that 保存 compares against it;
    // so do the other rows of their documents that a document paid in full paid with them.
    QSet<QString> documents;
    QSet<int> settledRows;
    for (int i : std::as_const(result.settled)) {
        documents.insert(lines[i].key);
        settledRows.insert(chosen[i]);
    }
    RunGuarded(this, [&] {
        for (int row = 1; row < rows; ++row) {
            if (!documents.contains(fieldText(row, kKey)))
                continue;
            if (fieldText(row, kSerial).trimmed().isEmpty()) {
                // A document's rest has no line to read again: settled, it reads 现金.
                if (settledRows.contains(row))
                    m_grid.SetItemText(row, m_layout.settledColumn, u"现金"_s);
                continue;
            }
            db::Recordset rs(*theApp.m_pConnection,
                             u"SELECT * FROM %1 WHERE 序号=?"_s.arg(m_strTable),
                             {fieldText(row, kSerial).trimmed().toLongLong()});
            // The line is no longer stored, so there is nothing to show in place of the old texts.
            if (rs.isEOF())
                continue;
            // A row that was not settled itself is replaced only if its stored state now differs
            // from the grid. Otherwise it is left alone, which keeps cell edits in it that have
            // not been saved yet.
            if (!settledRows.contains(row) && fieldtext::FieldText(rs, u"结帐情况"_s) ==
                                                  m_grid.GetItemText(row, m_layout.settledColumn))
                continue;
            m_grid.SetItemTexts(row, 0, ListRowTexts(rs, m_layout.map, row));
            m_filled.Remember(rs);
        }
        // Has to follow the loop, because openAmount reads the states that the loop has just
        // written to the grid.
        m_strAmount = TotalText(openAmount());
    });
    UpdateData(false);
    m_grid.viewport()->update();
}

void CTradeQueryDlg::OnSave()
{
    GridRows rows;
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        QStringList row(m_nFieldCount + 1);
        // Undoes the column order: if grid column 3 shows field 5, its text goes to row[5]. All
        // listed rows are handed over, changed or not, and m_filled supplies the stored values to
        // compare with.
        for (int g = 0; g <= m_nFieldCount; ++g)
            row[m_nColumnOrder[g]] = m_grid.GetItemText(r, g);
        rows.append(row);
    }
    ShowReport(this, SaveTradeRows(PostingContextFromApp(), m_mode, rows, m_filled));
}

void CTradeQueryDlg::OnDelete()
{
    if (FocusedRowToDelete(this, m_grid) == 0 || !ConfirmDeleteDespiteStatistics(this))
        return;
    m_ui->deleteButton->setEnabled(false);
    auto named = [&](const QString& name) {
        return fieldText(m_nSelectedRow, int(m_strFieldName.indexOf(name)));
    };
    // The line is described by its key, product, date, quantity and price as listed, not by its
    // serial.
    const CTradeLineTexts line{fieldText(m_nSelectedRow, kKey), fieldText(m_nSelectedRow, kProduct),
                               named(u"日期"_s), named(u"数量"_s), named(u"单价"_s)};
    RunGuarded(this, [&] { DeleteTradeLine(PostingContextFromApp(), m_mode, line); });
    // Listed again even if the deletion failed, so the grid shows what is stored. The same
    // statement and dates are used, but no search text.
    if (open(m_strListed, m_listedDates))
        FillGrid();
}

void CTradeQueryDlg::OnPrint()
{
    QVector<int> widths;
    for (int g = 0; g <= m_nFieldCount && g < m_grid.GetColumnCount(); ++g)
        widths.append(m_grid.GetColumnWidth(g));
    // May change the widths taken from the screen. They are put back into the grid before the
    // printer is chosen, so the list keeps them even when printing is cancelled.
    ApplyTradePrintWidths(theApp.m_strDataFolder, &widths);
    for (int g = 0; g < widths.size(); ++g)
        m_grid.SetColumnWidth(g, widths[g]);
    m_grid.SetWindowText(m_strTitle);
    // Every column the list shows is printed at its width on screen.
    CPrintJob job;
    // A column of width 0 stays out of the print; any other gets at least 2, so a width of 1 is
    // printed as 2.
    for (int g = 0; g < widths.size(); ++g)
        job.SetColumn(g, widths[g] > 0 ? qMax(widths[g], 2) : 0);
    if (!print::Printer::choose(this))
        return;
    PrintGrid(&m_grid, job, this);
}

// Closes without asking, so cell edits that were not saved are dropped.
void CTradeQueryDlg::OnCancel()
{
    EndDialog(ui::IDCANCEL);
}
