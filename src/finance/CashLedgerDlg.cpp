/*
 * Runs the cash ledger window: it lists the journal in a grid beside the balances and hands
 * entries, transfers, corrections and deletions to CCashLedgerPostings. m_strView holds the
 * statement being listed, and RecalcBalances reads it again after an entry, a transfer or a
 * correction. m_shown keeps the balances last taken from the database, the base against which a
 * correction is measured. m_nRowCount includes the title row, so 1 means an empty list. Database
 * errors are shown by Guarded, so code that changes the grid has to leave it usable before an
 * error passes through.
 */
#include "finance/CashLedgerDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "finance/IncomeExpenseEntryDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Value.h"
#include "platform/ui/MessageBox.h"
#include "posting/ClickedSearch.h"
#include "posting/FieldText.h"
#include "ui/AmountDlg.h"
#include "ui/DataExchange.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_CashLedgerDlg.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Control ids with their behaviour when the window is resized. 1001 is the grid, the one control
// that grows both ways; the others move with the edges, and 1098 also widens.
const LAYOUTENTRY kLayout[] = {
    {1001, LAYOUT_GROW_XY, 100},       {1081, LAYOUT_MOVE_XY, 100}, {1016, LAYOUT_MOVE_XY, 100},
    {1017, LAYOUT_MOVE_XY, 100},       {1018, LAYOUT_MOVE_XY, 100}, {1019, LAYOUT_MOVE_XY, 100},
    {1020, LAYOUT_MOVE_XY, 100},       {1021, LAYOUT_MOVE_XY, 100}, {1022, LAYOUT_MOVE_XY, 100},
    {1023, LAYOUT_MOVE_XY, 100},       {1024, LAYOUT_MOVE_XY, 100}, {1117, LAYOUT_MOVE_Y, 100},
    {1118, LAYOUT_MOVE_Y, 100},        {1119, LAYOUT_MOVE_Y, 100},  {1120, LAYOUT_MOVE_Y, 100},
    {1098, LAYOUT_GROW_X_MOVE_Y, 100}, {5, LAYOUT_MOVE_XY, 100},    {6, LAYOUT_MOVE_XY, 100},
    {7, LAYOUT_MOVE_XY, 100},          {8, LAYOUT_MOVE_XY, 100},    {1, LAYOUT_MOVE_XY, 100},
    {1013, LAYOUT_MOVE_XY, 100},       {1002, LAYOUT_MOVE_XY, 100}, {2, LAYOUT_MOVE_XY, 100},
};

} // namespace

CCashLedgerDlg::CCashLedgerDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CCashLedgerDlg)
{
    m_ui->setupUi(this);
    // The boxes are bound to the addresses of the members, so UpdateData moves values between the
    // two and the rest of the class works with the members alone.
    const std::pair<QLineEdit*, double*> balances[] = {
        {m_ui->fixedEdit, &m_dFixed},           {m_ui->currentEdit, &m_dCurrent},
        {m_ui->netAssetsEdit, &m_dNetAssets},   {m_ui->cashEdit, &m_dCash},
        {m_ui->creditCardEdit, &m_dCreditCard}, {m_ui->receivablesEdit, &m_dReceivables},
        {m_ui->payablesEdit, &m_dPayables},
    };
    for (const auto& [box, member] : balances)
        m_exchange.Number(box, member, &BalanceText);
    m_exchange.Text(m_ui->searchEdit, &m_strSearch);
    m_exchange.Shown(m_ui->incomeTotalEdit, &m_dIncomeTotal, &BalanceText);
    m_exchange.Shown(m_ui->expenseTotalEdit, &m_dExpenseTotal, &BalanceText);
    DDX_Grid(this, 1001, m_grid);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CCashLedgerDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CCashLedgerDlg::reject);
    connect(m_ui->correctButton, &QPushButton::clicked, this, &CCashLedgerDlg::OnCorrect);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CCashLedgerDlg::OnDelete);
    connect(m_ui->queryButton, &QPushButton::clicked, this, &CCashLedgerDlg::OnQuery);
    connect(m_ui->todayButton, &QPushButton::clicked, this, &CCashLedgerDlg::OnToday);
    connect(m_ui->monthButton, &QPushButton::clicked, this, &CCashLedgerDlg::OnThisMonth);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CCashLedgerDlg::OnPrint);
    // Each button has its own handler without arguments, and these differ only in the
    // CLedgerTransfer they pass to Transfer. A new kind of transfer needs a button, a handler and
    // a row here.
    const std::pair<QPushButton*, void (CCashLedgerDlg::*)()> transfers[] = {
        {m_ui->lendButton, &CCashLedgerDlg::OnLend},
        {m_ui->borrowButton, &CCashLedgerDlg::OnBorrow},
        {m_ui->cashToCurrentButton, &CCashLedgerDlg::OnCashToCurrent},
        {m_ui->cashToFixedButton, &CCashLedgerDlg::OnCashToFixed},
        {m_ui->cashToCreditCardButton, &CCashLedgerDlg::OnCashToCreditCard},
        {m_ui->debtorRepaysButton, &CCashLedgerDlg::OnDebtorRepays},
        {m_ui->repayCreditorButton, &CCashLedgerDlg::OnRepayCreditor},
        {m_ui->currentWithdrawButton, &CCashLedgerDlg::OnCurrentWithdraw},
        {m_ui->fixedWithdrawButton, &CCashLedgerDlg::OnFixedWithdraw},
        {m_ui->creditCardCashButton, &CCashLedgerDlg::OnCreditCardCash},
    };
    for (const auto& [button, handler] : transfers)
        connect(button, &QPushButton::clicked, this, handler);
    // Tied to the grid's focus cell rather than to the mouse button, so OnGridClick runs whenever
    // the focus is reported as moved.
    m_grid.OnFocusChanged(this, [this](int row, int column) { OnGridClick(row, column); });
}

CCashLedgerDlg::~CCashLedgerDlg() = default;

// Built anew for each use, so a posting works with the application's context as it is at that
// moment.
CCashLedgerPostings CCashLedgerDlg::Postings() const
{
    return CCashLedgerPostings(PostingContextFromApp());
}

// Shows a DbError and turns it into false; other exceptions pass through. What the step changed
// before the error stays changed, which is why ShowRows and RecalcBalances empty the grid
// themselves before they rethrow.
bool CCashLedgerDlg::Guarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const db::DbError& error) {
        MessageBox::info(this, error.description());
        return false;
    }
}

// false loads the members into the boxes and overwrites what was typed there; true reads the boxes
// into the members and gives false when that fails.
bool CCashLedgerDlg::UpdateData(bool save)
{
    if (!save) {
        m_exchange.Load();
        return true;
    }
    return m_exchange.Save(this);
}

void CCashLedgerDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    // The administrator is recognised by the exact value, not by a bit. He gets the correction and
    // deletion buttons; others need RIGHT_FINANCE merely to open the window.
    if (g_nUserRights == RIGHTS_ADMIN) {
        m_ui->correctButton->show();
        m_ui->correctButton->setEnabled(true);
        m_ui->deleteButton->show();
    } else if ((g_nUserRights & RIGHT_FINANCE) == 0) {
        MessageBox::info(this, u"无此操作权限!"_s);
        // Returns before the ledger is touched, so a refused user causes neither the rewrite of
        // 净资产 nor a listing.
        EndDialog(ui::IDCANCEL);
        return;
    }
    SetControlLayout(kLayout, int(std::size(kLayout)));
    UpdateData(false);

    // The stored 净资产 catches up with the postings made since the last opening.
    const CReport rewrite = Postings().RewriteNetAssets();
    ShowReport(this, rewrite);

    m_strView = LedgerStatement();
    Guarded([this] {
        // WHERE 1=0 selects no row but still yields the columns, so titles and widths can be set
        // up before the real listing. The ledger statement must therefore end where a WHERE can
        // follow.
        m_columns =
            ListLedger(*theApp.m_pConnection, {m_strView.sql + u" WHERE 1=0"_s, m_strView.values})
                .columns;
    });
    // Column 0 is the row number and not a field, hence one less.
    m_nFieldCount = int(m_columns.size()) - 1;
    // Read before the key's width is cleared below, or a width in the file would bring the key
    // into view.
    ApplyWidthFile(m_columns, theApp.m_strAppFolder + u"收支明细列表宽.txt"_s);
    // The key is listed for deletion but never shown.
    if (m_columns.size() > 1)
        m_columns[1].width = 0;

    m_grid.m_bEditable = true;
    m_grid.m_crBack = QColor(255, 255, 224);
    m_grid.StartList(m_nFieldCount + 1);
    for (int c = 0; c < m_columns.size(); ++c) {
        m_grid.SetItemText(0, c, m_columns[c].title);
        m_grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        m_grid.SetColumnWidth(c, m_columns[c].width);
    }
    RecalcBalances();
    // Taken once at opening; it is the date Transfer hands over with each posting.
    m_strToday = platform::Clock::today().toString(u"yyyy-MM-dd"_s);
}

// Fills the grid with the statement's rows, or with those the search keeps, and returns the
// listing with its totals. If reading fails, the grid is left with its title row alone and the
// error goes on to the caller's Guarded.
CLedgerListing CCashLedgerDlg::ShowRows(const db::BoundStatement& statement,
                                        const CLedgerSearch* search, const ProgressFn& progress)
{
    // Each row goes into the grid as it is read: no list of every cell kept beside the grid.
    class CGridFill : public CLedgerRowSink
    {
    public:
        explicit CGridFill(CGridCtrl& grid) : m_grid(grid) {}
        // Sized once in advance, with one more row for the titles, instead of growing row by row.
        void Expect(int rows) override { m_grid.SetRowCount(rows + 1); }
        // k counts from 0 and grid row 0 holds the titles, so record k goes to grid row k + 1.
        void Row(int k, const QStringList& row) override
        {
            m_grid.SetRowHeight(k + 1, 18);
            m_grid.SetItemTexts(k + 1, 0, row);
        }

    private:
        CGridCtrl& m_grid;
    };
    // Drawing stays off while rows pour in, and both ways out of this method have to turn it on
    // again, or the grid would stop repainting.
    m_grid.m_bRedrawEnabled = false;
    CGridFill fill(m_grid);
    int listed = 0;
    CLedgerListing listing;
    try {
        listing = ListLedger(*theApp.m_pConnection, statement, search, progress, fill, &listed);
    } catch (...) {
        m_grid.SetRowCount(1);
        m_nRowCount = 1;
        m_grid.m_bRedrawEnabled = true;
        throw;
    }
    // Cuts off the rows that were expected but not filled: with 500 expected and 12 listed, 13
    // remain, the title row included.
    m_grid.SetRowCount(listed + 1);
    m_nRowCount = listed + 1;
    m_grid.m_bRedrawEnabled = true;
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
    return listing;
}

// Lists m_strView again without a search, then reads the balances and loads all boxes. Handlers
// that change the view must set m_strView before calling it.
void CCashLedgerDlg::RecalcBalances()
{
    m_grid.SetRowCount(1);
    m_nRowCount = 1;
    Guarded([this] {
        // The status bar paints each position at once: one a frame (40 ms) at most.
        CProgressPace pace;
        const CLedgerListing listing = ShowRows(m_strView, nullptr, [&pace](int row) {
            // Looks at the clock only at every tenth row. The position runs from 1 to 100 and
            // starts over: row 250 gives 26, row 990 gives 100 and row 1000 gives 1 again.
            if (row % 10 == 0 && pace.Due())
                ReportProgress(1 + (row / 10) % 100);
        });
        ReportProgress(0);
        // An empty list ends here, and the balances, totals and boxes are left as they are.
        if (m_nRowCount <= 1)
            return;
        CLedgerScreen screen;
        try {
            screen = ReadLedgerScreen(*theApp.m_pConnection);
        } catch (...) {
            // As before: nothing listed unless the balances could be read.
            m_grid.SetRowCount(1);
            m_nRowCount = 1;
            throw;
        }
        showBalances(screen);
        m_dIncomeTotal = fieldtext::ReadBack(listing.income, 2);
        m_dExpenseTotal = fieldtext::ReadBack(listing.expense, 2);
        // Picked up before UpdateData(false), which would otherwise replace the text in the search
        // box with the older member.
        m_strSearch = m_ui->searchEdit->text();
        UpdateData(false);
    });
}

void CCashLedgerDlg::OnQuery()
{
    m_strSearch = m_ui->searchEdit->text();
    // A search covers the whole ledger, so a month view chosen earlier is given up here, even when
    // the search text is empty.
    m_strView = LedgerStatement();
    if (m_strSearch.isEmpty()) {
        RecalcBalances();
        return;
    }
    const CLedgerSearch search = CLedgerSearch::Parse(m_strSearch);
    m_grid.SetRowCount(1);
    m_nRowCount = 1;
    Guarded([this, &search] {
        const CLedgerListing listing = ShowRows(m_strView, &search);
        m_dIncomeTotal = listing.income;
        m_dExpenseTotal = listing.expense;
    });
    // Only the two totals are set, directly. UpdateData(false) would reload the balance boxes too
    // and wipe out corrections typed but not yet saved.
    m_ui->incomeTotalEdit->setText(BalanceText(m_dIncomeTotal));
    m_ui->expenseTotalEdit->setText(BalanceText(m_dExpenseTotal));
    m_ui->searchEdit->setFocus();
    // Stays off until a row is chosen; OnGridClick turns it on again.
    m_ui->deleteButton->setEnabled(false);
    m_ui->saveButton->setEnabled(false);
}

void CCashLedgerDlg::OnToday()
{
    // The grid shows dates as 2012-5-3, whatever the desktop's locale.
    m_strSearch = TodaySearchText(platform::Clock::today());
    // OnQuery takes its text from the box and not from the member, so the box has to be filled
    // first.
    m_ui->searchEdit->setText(m_strSearch);
    OnQuery();
}

void CCashLedgerDlg::OnThisMonth()
{
    // The month stays in m_strView, so the list keeps to it after a posting, until OnQuery or a
    // clearing correction sets the whole ledger again.
    m_strView = MonthStatement(platform::Clock::today());
    RecalcBalances();
}

void CCashLedgerDlg::OnGridClick(int row, int col)
{
    if (row < 1)
        return;
    m_ui->okButton->setEnabled(true);
    m_ui->deleteButton->setEnabled(true);
    // The cell's text is worked into what the search box already holds; the search itself waits
    // for the query button.
    m_strSearch = SearchWithClickedText(m_ui->searchEdit->text(), m_grid.GetItemText(row, col));
    m_ui->searchEdit->setText(m_strSearch);
}

void CCashLedgerDlg::OnPrint()
{
    if (m_nRowCount <= 1) {
        MessageBox::show(this, u"表中无内容可打印！"_s, u"提示"_s);
        return;
    }
    const QString path = theApp.m_strDataFolder + u"打印收支列表宽.txt"_s;
    // An existing file sets the widths, in the grid on screen as well; without one, the grid's
    // present widths are written out and serve the next printing.
    if (QFileInfo::exists(path)) {
        ApplyWidthFile(m_columns, path);
        for (int c = 0; c < m_columns.size(); ++c)
            m_grid.SetColumnWidth(c, m_columns[c].width);
    } else {
        for (int c = 0; c < m_columns.size(); ++c)
            m_columns[c].width = m_grid.GetColumnWidth(c);
        WriteWidthFile(m_columns, path);
    }
    m_grid.SetWindowText(u"收支明细表"_s);
    // These are the totals of the last listing, so after a search they cover the rows found and
    // not the whole ledger.
    const QString text1 = u" 收："_s + fieldtext::FixedText(m_dIncomeTotal, 2) + u"元      支："_s +
                          fieldtext::FixedText(m_dExpenseTotal, 2) + u"元       "_s +
                          platform::Clock::now().toString(u"HH:mm:ss"_s);
    CPrintJob job;
    for (int k : {4, 5, 6})
        job.SetColumn(k, 1);
    job.text1 = text1;
    PrintGrid(&m_grid, job, this);
}

// Does not close the window: it asks for a new entry, posts it and lists again. Cancelling the
// entry leaves everything untouched.
void CCashLedgerDlg::OnOK()
{
    CIncomeExpenseEntryDlg dlg(this);
    if (dlg.DoModal() != ui::IDOK)
        return;
    ShowReport(this, Postings().AddEntry(dlg.Entry()));
    RecalcBalances();
}

void CCashLedgerDlg::Transfer(CLedgerTransfer transfer)
{
    CAmountDlg dlg(this);
    dlg.m_nMode = AMOUNTDLG_AMOUNT;
    // All the cash to the bank is one click.
    if (transfer == CLedgerTransfer::CashToCurrent)
        dlg.m_strValue = TrimmedAmountText(m_dCash);
    if (dlg.DoModal() != ui::IDOK)
        return;
    // The amount goes on as the text typed, without a check here. The list is read again whether
    // or not the report is a refusal.
    ShowReport(this, Postings().Transfer(transfer, dlg.m_strValue, m_strToday));
    RecalcBalances();
}

void CCashLedgerDlg::OnLend()
{
    Transfer(CLedgerTransfer::Lend);
}

void CCashLedgerDlg::OnBorrow()
{
    Transfer(CLedgerTransfer::Borrow);
}

void CCashLedgerDlg::OnCashToCurrent()
{
    Transfer(CLedgerTransfer::CashToCurrent);
}

void CCashLedgerDlg::OnCashToFixed()
{
    Transfer(CLedgerTransfer::CashToFixed);
}

void CCashLedgerDlg::OnCashToCreditCard()
{
    Transfer(CLedgerTransfer::CashToCreditCard);
}

void CCashLedgerDlg::OnDebtorRepays()
{
    Transfer(CLedgerTransfer::DebtorRepays);
}

void CCashLedgerDlg::OnRepayCreditor()
{
    Transfer(CLedgerTransfer::RepayCreditor);
}

void CCashLedgerDlg::OnCurrentWithdraw()
{
    Transfer(CLedgerTransfer::CurrentWithdraw);
}

void CCashLedgerDlg::OnFixedWithdraw()
{
    Transfer(CLedgerTransfer::FixedWithdraw);
}

void CCashLedgerDlg::OnCreditCardCash()
{
    Transfer(CLedgerTransfer::CreditCardCash);
}

void CCashLedgerDlg::OnCorrect()
{
    // Stops when the boxes cannot be read, before the question about clearing is asked.
    if (!UpdateData(true))
        return;
    // 净资产 is left out although its box is read as well, because it is worked out from the other
    // balances.
    CLedgerAmounts typed;
    typed[CLedgerAccount::Cash] = m_dCash;
    typed[CLedgerAccount::CreditCard] = m_dCreditCard;
    typed[CLedgerAccount::Current] = m_dCurrent;
    typed[CLedgerAccount::Fixed] = m_dFixed;
    typed[CLedgerAccount::Receivables] = m_dReceivables;
    typed[CLedgerAccount::Payables] = m_dPayables;
    // Asked before anything is written; the correction and the clearing are then one save.
    const bool clear =
        m_nRowCount > 2 &&
        MessageBox::show(this, u"是否删除数据？"_s, u"提示"_s, MessageBox::Buttons::YesNo,
                         MessageBox::Icon::Information) == ui::IDYES;
    // What the administrator changed, box by box, goes onto the balances as they stand.
    CLedgerAmounts stored;
    const CReport report = Postings().Correct(m_shown, typed, clear, &stored);
    ShowReport(this, report);
    if (!report.Refused()) {
        showBalances({stored, m_shown.lastKey});
        // Set here because RecalcBalances loads no boxes when its list is empty, as in a month
        // without entries.
        m_ui->netAssetsEdit->setText(BalanceText(m_dNetAssets));
    }
    if (clear)
        m_strView = LedgerStatement();
    RecalcBalances();
}

// Fills the members only; the caller brings them into the boxes. m_shown has to change together
// with them, since OnCorrect passes it on as the state the user was looking at.
void CCashLedgerDlg::showBalances(const CLedgerScreen& screen)
{
    m_shown = screen;
    const CLedgerAmounts& balances = screen.balances;
    m_dCash = balances[CLedgerAccount::Cash];
    m_dCreditCard = balances[CLedgerAccount::CreditCard];
    m_dCurrent = balances[CLedgerAccount::Current];
    m_dFixed = balances[CLedgerAccount::Fixed];
    m_dReceivables = balances[CLedgerAccount::Receivables];
    m_dPayables = balances[CLedgerAccount::Payables];
    m_dNetAssets = balances.NetAssets();
}

void CCashLedgerDlg::OnDelete()
{
    const int r = m_grid.GetFocusCell().row;
    // Row 0 is the title row, so a focus there counts as no selection.
    if (r < 1) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    if (r == 1) {
        MessageBox::info(this, u"第一行不能删除！"_s);
        return;
    }
    if (MessageBox::show(this, u"删除后会导致数据不准，确实要删除吗?"_s, u"提示"_s,
                         MessageBox::Buttons::YesNo, MessageBox::Icon::Information) != ui::IDYES)
        return;
    // The key comes from column 1, which OnInitDialog gave width 0. A row whose key is blank or
    // not a whole number is removed from the grid alone, without a posting.
    const QString key = m_grid.GetItemText(r, 1).trimmed();
    if (!key.isEmpty()) {
        bool ok = false;
        const qint64 number = key.toLongLong(&ok);
        if (ok) {
            const CReport report = Postings().DeleteJournalRow(number);
            ShowReport(this, report);
            // On a refusal the row stays listed, since it is still in the journal.
            if (report.Refused())
                return;
        }
    }
    m_grid.DeleteRow(r);
    --m_nRowCount;
    // The rows below have moved up by one and need new numbers: with five rows listed, deleting
    // row 3 leaves m_nRowCount at 5, and rows 3 and 4 are renumbered.
    for (int row = r; row < m_nRowCount; ++row)
        m_grid.SetItemText(row, 0, QString::number(row));
    m_grid.viewport()->update();
}
