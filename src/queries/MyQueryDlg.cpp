#include "queries/MyQueryDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/ui/BusyRun.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "posting/ClickedSearch.h"
#include "posting/FieldText.h"
#include "ui/DispatchRegistry.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"
#include "ui_MyQueryDlg.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},          {2, LAYOUT_MOVE_XY, 100},
    {1012, LAYOUT_MOVE_XY, 100},       {1013, LAYOUT_MOVE_XY, 100},
    {1018, LAYOUT_MOVE_XY, 100},       {5, LAYOUT_MOVE_XY, 100},
    {1036, LAYOUT_MOVE_XY, 100},       {6, LAYOUT_MOVE_Y, 100},
    {1185, LAYOUT_MOVE_Y, 100},        {1014, LAYOUT_MOVE_Y, 100},
    {1038, LAYOUT_MOVE_Y, 100},        {1048, LAYOUT_MOVE_Y, 100},
    {1006, LAYOUT_MOVE_Y, 100},        {1009, LAYOUT_MOVE_Y, 100},
    {1001, LAYOUT_GROW_XY, 100},       {1098, LAYOUT_GROW_X_MOVE_Y, 100},
    {1190, LAYOUT_GROW_X_MOVE_Y, 100},
};

bool StoppedAtCancel(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const db::DbError& error) {
        return db::WasInterrupted(error);
    } catch (...) {
        return false;
    }
}

enum class WorkOutcome { Done, Stopped, Failed };

// What 取消 does to work on session: the engine interrupts what runs there.
std::function<void()> InterruptOf(db::Connection& session)
{
    return [&session] { session.backend().interrupt(); };
}

// Runs work on a thread of its own with the busy box; 取消 calls cancel. What
// the work did decides, never whether 取消 was pressed: Done when it ended (a 取消 that came too
// late to stop it included; *pressed tells), Stopped when the engine stopped it at 取消 (nothing
// of it stays), Failed when it failed (its description shown, once the work has ended).
WorkOutcome RunOnWorker(QWidget* parent, const QString& what, const std::function<void()>& cancel,
                        const std::function<void()>& work, bool* pressed = nullptr)
{
    std::exception_ptr failure;
    const bool cancelPressed = ui::BusyRun::run(
                                   parent, what,
                                   [&] {
                                       try {
                                           work();
                                       } catch (...) {
                                           failure = std::current_exception();
                                       }
                                   },
                                   cancel) == ui::BusyRun::Outcome::Cancelled;
    if (pressed)
        *pressed = cancelPressed;
    if (!failure)
        return WorkOutcome::Done;
    if (StoppedAtCancel(failure))
        return WorkOutcome::Stopped;
    RunGuarded(parent, [&failure] { std::rethrow_exception(failure); });
    return WorkOutcome::Failed;
}

// Runs the statement as the query tool does, on a session of its own and a thread of its own:
// the window goes on painting, and once it has run a moment the busy box offers 取消. false when
// it failed (its description shown) or the engine stopped it at 取消 (the operator told so); run
// is then empty. A statement that ended before 取消 reached it gives its result: a query the rows
// read by then and no more (*readCancelled), a statement that changes data the number of rows it
// changed, told.
bool RunShowingBusy(QWidget* parent, const QString& statement, int portionRows, CStatementRun& run,
                    bool* readCancelled)
{
    const ui::WaitCursor busy;
    std::unique_ptr<CUserStatement> user;
    if (!RunGuarded(parent, [&] {
            user = std::make_unique<CUserStatement>(PostingContextFromApp(), statement, true);
        }))
        return false;
    bool pressed = false;
    // (The statement is translated and checked on the other thread too.)
    const WorkOutcome outcome = RunOnWorker(
        parent, statement, [&] { user->Cancel(); }, [&] { run = user->Run(portionRows); },
        &pressed);
    user->Ended();
    if (outcome != WorkOutcome::Done) {
        run = CStatementRun();
        if (outcome == WorkOutcome::Stopped)
            MessageBox::show(parent, CMyQueryDlg::CancelledMessage(), u"提示"_s);
        return false;
    }
    if (pressed && !run.isQuery)
        MessageBox::show(parent, CMyQueryDlg::EndedBeforeCancelMessage(run.changed), u"提示"_s);
    if (pressed && run.rows && run.rows->isReading()) {
        run.rows->stopReading();
        *readCancelled = true;
    }
    return true;
}

size_t TextsHash(const QStringList& texts)
{
    return qHashRange(texts.cbegin(), texts.cend());
}

} // namespace

CMyQueryDlg::CMyQueryDlg(QWidget* parent) : CLayoutDialog(parent), m_ui(new Ui::CMyQueryDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_grid);
    m_ui->andOrCombo->addItems({u"AND"_s, u"OR"_s});
    m_ui->addButton->hide();
    m_ui->fuzzyButton->setDefault(true);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CMyQueryDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CMyQueryDlg::reject);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CMyQueryDlg::OnAdd);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CMyQueryDlg::OnDelete);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CMyQueryDlg::OnPrint);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CMyQueryDlg::OnExportExcel);
    connect(m_ui->openFileButton, &QPushButton::clicked, this, &CMyQueryDlg::OnOpenQueryFile);
    connect(m_ui->fuzzyButton, &QPushButton::clicked, this, &CMyQueryDlg::OnFuzzyQuery);
    connect(m_ui->exactButton, &QPushButton::clicked, this, &CMyQueryDlg::OnExactQuery);
    m_grid.OnFocusChanged(this, [this](int row, int column) { OnGridClick(row, column); });
}

CMyQueryDlg::~CMyQueryDlg() = default;

QString CMyQueryDlg::CancelledMessage()
{
    return u"查询已取消。"_s;
}

QString CMyQueryDlg::EndedBeforeCancelMessage(int changed)
{
    return u"取消之前语句已经执行完毕，更改了 %1 行。"_s.arg(changed);
}

QString CMyQueryDlg::SaveCancelledMessage()
{
    return u"存盘已取消，没有写入任何数据。"_s;
}

QString CMyQueryDlg::DeleteCancelledMessage()
{
    return u"删除已取消，没有删除任何记录。"_s;
}

bool CMyQueryDlg::IsAdmin() const
{
    return g_nUserRights == RIGHTS_ADMIN;
}

void CMyQueryDlg::ShowGuardedButtons(bool saveEnabled, bool deleteShown)
{
    if (!IsAdmin()) {
        m_ui->okButton->setEnabled(false);
        m_ui->deleteButton->hide();
        return;
    }
    m_ui->okButton->setEnabled(saveEnabled);
    m_ui->deleteButton->setVisible(deleteShown);
    m_ui->deleteButton->setEnabled(false);
}

void CMyQueryDlg::UpdateData(bool save)
{
    if (save) {
        m_strQueryText = m_ui->searchEdit->text();
        m_strField1 = m_ui->field1Combo->currentText();
        m_strValue1 = m_ui->value1Edit->text();
        m_strAndOr = m_ui->andOrCombo->currentText();
        m_strField2 = m_ui->field2Combo->currentText();
        m_strValue2 = m_ui->value2Edit->text();
        return;
    }
    m_ui->searchEdit->setText(m_strQueryText);
    m_ui->field1Combo->setCurrentText(m_strField1);
    m_ui->value1Edit->setText(m_strValue1);
    m_ui->field2Combo->setCurrentText(m_strField2);
    m_ui->value2Edit->setText(m_strValue2);
}

void CMyQueryDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    ShowGuardedButtons(true, true);
    m_strSQL = DefaultQueryStatement();
    SetControlLayout(kLayout, int(std::size(kLayout)));
    if (m_nMode == 1) {
        setWindowTitle(u"我的查询"_s);
        if (const auto line = QueryFileStatement(theApp.m_strAppFolder + MyQueryFileName()))
            m_strSQL = *line;
    }
    m_grid.m_bEditable = true;
    m_grid.m_crBack = QColor(255, 255, 224);
    RunStatement(m_strSQL, m_nMode == 0, true);
    PlaceOverMainView(this);
}

bool CMyQueryDlg::RunStatement(const QString& statement, bool hideKey, bool selectAndOr)
{
    CStatementRun run;
    bool readCancelled = false;
    if (!RunShowingBusy(this, statement, m_nFillPortion, run, &readCancelled))
        return false; // the grid stays as it was
    if (!run.isQuery)
        return false;
    m_strSQL = statement;
    TakeRows(run, statement);
    m_bReadCancelled = readCancelled;
    SetUpColumns(hideKey, selectAndOr);
    return true;
}

bool CMyQueryDlg::OpenRows(const QString& statement)
{
    CStatementRun run;
    bool readCancelled = false;
    if (!RunShowingBusy(this, statement, m_nFillPortion, run, &readCancelled))
        return false;
    TakeRows(run, statement);
    m_bReadCancelled = readCancelled;
    return true;
}

void CMyQueryDlg::TakeRows(CStatementRun& run, const QString& statement)
{
    // The old rows end before the session they were read from.
    m_recordset.reset();
    m_session = std::move(run.session);
    m_recordset = std::move(run.rows);
    m_strRowsSQL = statement;
    m_strWritableTable = run.writableTable;
    m_deletedRecords.clear();
    m_storedRecords.clear();
}

void CMyQueryDlg::MoveToNextRow()
{
    db::Recordset& rows = *m_recordset;
    if (!m_session || !rows.isReading() || rows.position() + 1 < rows.recordCount()) {
        rows.moveNext();
        return;
    }
    db::Connection& session = *m_session;
    std::exception_ptr failure;
    const bool pressed =
        ui::BusyRun::run(
            this, m_strRowsSQL,
            [&] {
                try {
                    rows.moveNext();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            [&session] { session.backend().interrupt(); }) == ui::BusyRun::Outcome::Cancelled;
    if (failure)
        std::rethrow_exception(failure);
    if (pressed) {
        rows.stopReading();
        m_bReadCancelled = true;
    }
}

void CMyQueryDlg::SetUpColumns(bool hideKey, bool selectAndOr)
{
    m_nRowCount = 1;
    m_columns = QueryColumns(*m_recordset);
    m_nColumnCount = int(m_columns.size()) - 1;
    if (hideKey && m_nColumnCount >= 1)
        m_columns[1].width = 0;
    m_ui->field1Combo->clear();
    m_ui->field2Combo->clear();
    for (int k = 1; k < m_columns.size(); ++k) {
        m_ui->field1Combo->addItem(m_columns[k].title);
        m_ui->field2Combo->addItem(m_columns[k].title);
    }
    m_grid.StartList(m_nColumnCount + 1);
    for (int c = 0; c < m_columns.size(); ++c) {
        m_grid.SetItemText(0, c, m_columns[c].title);
        m_grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        m_grid.SetColumnWidth(c, m_columns[c].width);
    }
    FillGrid();
    m_ui->field1Combo->setCurrentIndex(m_columns.size() > 1 ? 0 : -1);
    m_ui->field2Combo->setCurrentIndex(m_columns.size() > 1 ? 0 : -1);
    if (selectAndOr)
        m_ui->andOrCombo->setCurrentIndex(0);
    m_strField1 = m_ui->field1Combo->currentText();
    m_strField2 = m_ui->field2Combo->currentText();
}

void CMyQueryDlg::FillGrid()
{
    FillRows(nullptr, CSearchColumns::Every);
    m_bRowsAreRecords = true;
}

void CMyQueryDlg::FillRows(const CLedgerSearch* search, CSearchColumns columns)
{
    m_copies.clear();
    m_positions.clear();
    m_filledHashes.clear();
    m_grid.SetRowCount(1);
    m_nRowCount = 1;
    m_bFilling = true;
    m_bCancelFill = false;
    int r = 0;
    int read = 0;
    QString failure;
    if (m_recordset) {
        // The later portions are read from the database as the fill reaches them.
        const ui::WaitCursor busy;
        m_recordset->moveFirst();
        while (!m_recordset->isEOF()) {
            const int position = m_recordset->position();
            // A record written by 存盘 shows as stored; one deleted by 删除 is gone.
            const auto stored = m_storedRecords.constFind(position);
            const bool written = stored != m_storedRecords.constEnd();
            QStringList texts;
            texts.reserve(m_columns.size());
            texts << QString::number(r + 1);
            for (int k = 1; k < m_columns.size(); ++k)
                texts << (written ? fieldtext::DisplayText(m_columns[k].type, stored->value(k - 1))
                                  : fieldtext::FieldText(*m_recordset, k - 1));
            ++read;
            if (!m_deletedRecords.contains(position) &&
                (!search ||
                 SearchKeepsRow(*search, columns, texts, m_columns, m_strField1, m_strField2))) {
                ++r;
                // The grid grows by at least a portion at a time (each growth copies the rows
                // it holds) and is cut to the rows shown at the end.
                if (r >= m_grid.GetRowCount())
                    m_grid.SetRowCount(qMax(r + m_nFillPortion, 2 * r) + 1);
                m_grid.SetRowHeight(r, 18);
                m_grid.SetItemTexts(r, 0, texts);
                m_copies.append(*m_recordset);
                m_positions << position;
                m_filledHashes << TextsHash(texts);
            }
            // A long result: the status bar follows, and the operator may go on working or
            // stop the fill with 返回 and keep the rows read so far. The rows are read portion
            // by portion as the fill reaches them, so the whole count is known only at the end.
            if (read % m_nFillPortion == 0) {
                m_nRowCount = r + 1;
                const qint64 known =
                    m_recordset->recordCount() + (m_recordset->isReading() ? m_nFillPortion : 0);
                ReportProgress(qBound(1, int(qint64(read) * 100 / qMax<qint64>(1, known)), 100));
                m_grid.viewport()->update();
                QCoreApplication::processEvents();
            }
            if (m_bCancelFill || !m_recordset)
                break;
            // A later portion may fail on the server (a row the statement cannot compute, the
            // reader's limit reached while it runs) or be cancelled: the rows read so far stay.
            // Rows the fill reaches after the limit are let go.
            try {
                MoveToNextRow();
            } catch (const db::DbError& error) {
                failure = db::WasInterrupted(error)
                              ? CancelledMessage()
                              : UserStatementFailure(error, m_strRowsSQL).description();
                break;
            }
        }
        if (m_recordset) {
            if (failure.isEmpty() && m_recordset->wasLetGo() && m_session)
                failure = RowsLetGoMessage(*m_session);
            m_recordset->stopReading();
        }
    }
    if (std::exchange(m_bReadCancelled, false) && failure.isEmpty())
        failure = CancelledMessage();
    ReportProgress(0);
    m_bFilling = false;
    m_nRowCount = r + 1;
    m_grid.SetRowCount(m_nRowCount);
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
    UpdateData(false);
    if (!failure.isEmpty())
        MessageBox::show(this, failure, u"提示"_s);
}

void CMyQueryDlg::OnCancel()
{
    if (m_bFilling) {
        m_bCancelFill = true;
        return;
    }
    CLayoutDialog::OnCancel();
}

db::Connection& CMyQueryDlg::WriteSession()
{
    if (m_session)
        return *m_session;
    if (!m_writeSession)
        m_writeSession = theApp.m_pConnection->openSession();
    return *m_writeSession;
}

QStringList CMyQueryDlg::RowTexts(int row) const
{
    QStringList texts;
    texts.reserve(m_nColumnCount + 1);
    for (int c = 0; c <= m_nColumnCount; ++c)
        texts << m_grid.GetItemText(row, c);
    return texts;
}

QVector<QVariant> CMyQueryDlg::RowShown(int row) const
{
    const int copy = row - 1;
    if (copy < 0 || copy >= m_copies.rowCount())
        return {};
    if (const auto stored = m_storedRecords.constFind(m_positions.value(copy));
        stored != m_storedRecords.constEnd())
        return *stored;
    QVector<QVariant> values;
    values.reserve(m_copies.fieldCount(copy));
    for (int f = 0; f < m_copies.fieldCount(copy); ++f)
        values << m_copies.value(copy, f);
    return values;
}

void CMyQueryDlg::ShowRecord(int row, const QVector<QVariant>& values)
{
    for (int k = 1; k < m_columns.size(); ++k)
        m_grid.SetItemText(row, k, fieldtext::DisplayText(m_columns[k].type, values.value(k - 1)));
    if (row - 1 < m_filledHashes.size())
        m_filledHashes[row - 1] = TextsHash(RowTexts(row));
}

void CMyQueryDlg::OnOK()
{
    if (m_bFilling || !IsAdmin() || !m_bRowsAreRecords)
        return;
    if (m_strWritableTable.isEmpty()) {
        MessageBox::info(this, NotWritableMessage());
        return;
    }
    // The rows the operator changed, found in memory: only a row whose texts changed is compared
    // with what the fill read of it.
    QVector<CQueryRowEdit> edits;
    bool writes = false;
    for (int r = 1; r < m_nRowCount; ++r) {
        const QStringList texts = RowTexts(r);
        if (r - 1 < m_filledHashes.size() && TextsHash(texts) == m_filledHashes[r - 1])
            continue;
        if (auto edit = QueryRowEdit(r, texts, RowShown(r), m_columns)) {
            writes = writes || !edit->cells.isEmpty();
            edits << std::move(*edit);
        }
    }
    QProgressBar* bar = m_ui->progressBar;
    bar->show();
    bar->setRange(0, m_nRowCount);
    CQueryWrite written;
    WorkOutcome outcome = WorkOutcome::Done;
    db::Connection* session = nullptr;
    if (writes && !RunGuarded(this, [&] { session = &WriteSession(); }))
        outcome = WorkOutcome::Failed;
    if (session) {
        // The worker reaches the bar through the window's thread.
        const ProgressFn progress = [bar](int r) {
            QMetaObject::invokeMethod(
                bar, [bar, r] { bar->setValue(r); }, Qt::QueuedConnection);
        };
        outcome = RunOnWorker(this, u"存盘"_s, InterruptOf(*session), [&] {
            written = WriteTableRows(*session, m_strWritableTable, m_columns, edits, progress);
        });
    }
    bar->hide();
    if (outcome == WorkOutcome::Stopped)
        MessageBox::show(this, SaveCancelledMessage(), u"提示"_s);
    if (outcome != WorkOutcome::Done)
        return; // the rows stay as the operator left them
    ShowReport(this, written.report);
    if (written.report.Refused())
        return;
    // The edited rows show what is stored now, as a fill would show them; nothing is read again.
    QHash<int, const QVector<QVariant>*> storedByRow;
    for (const auto& [row, values] : std::as_const(written.stored))
        storedByRow.insert(row, &values);
    for (const CQueryRowEdit& edit : std::as_const(edits)) {
        const QVector<QVariant>* stored = storedByRow.value(edit.row);
        if (stored)
            m_storedRecords.insert(m_positions.value(edit.row - 1), *stored);
        ShowRecord(edit.row, stored ? *stored : edit.shown);
    }
    m_grid.viewport()->update();
}

void CMyQueryDlg::OnAdd()
{
    MessageBox::show(this, u"不能增加！"_s, u"提示"_s);
}

void CMyQueryDlg::OnDelete()
{
    if (m_bFilling)
        return;
    const int r = m_grid.GetFocusCell().row;
    if (r < 1 || r >= m_nRowCount) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    if (!m_bRowsAreRecords || m_strWritableTable.isEmpty()) {
        MessageBox::info(this, NotWritableMessage());
        return;
    }
    const QVector<QVariant> shown = RowShown(r);
    db::Connection* session = nullptr;
    if (!RunGuarded(this, [&] { session = &WriteSession(); }))
        return;
    CReport report;
    const WorkOutcome outcome = RunOnWorker(this, u"删除"_s, InterruptOf(*session), [&] {
        report = DeleteTableRow(*session, m_strWritableTable, m_columns, shown);
    });
    if (outcome == WorkOutcome::Stopped)
        MessageBox::show(this, DeleteCancelledMessage(), u"提示"_s);
    if (outcome != WorkOutcome::Done)
        return;
    ShowReport(this, report);
    // Deleted now or before by another workstation, the record is gone from the rows.
    m_deletedRecords.insert(m_positions.value(r - 1));
    FillGrid();
}

void CMyQueryDlg::OnPrint()
{
    m_grid.SetWindowText(QString());
    CPrintJob job;
    for (int c = 0; c < kPrintColumnSlots; ++c)
        job.SetColumn(c, 1);
    job.list = u"我的查询"_s;
    PrintGrid(&m_grid, job, this);
}

void CMyQueryDlg::OnExportExcel()
{
    UpdateData(true);
    QStringList titles;
    for (int k = 1; k < m_columns.size(); ++k)
        titles << m_columns[k].title;
    ExportGridToExcel(&m_grid, titles, m_nRowCount, m_nColumnCount, this);
}

void CMyQueryDlg::OnOpenQueryFile()
{
    const QString path =
        ui::FileDialog::getOpenFileName(this, QString(), QString(), u"(*.Sql)"_s, u"Sql"_s);
    if (path.isEmpty())
        return;
    const auto line = QueryFileStatement(path);
    if (!line)
        return;
    if (RunStatement(*line, m_nMode == 0, true))
        ShowGuardedButtons(true, true);
}

void CMyQueryDlg::OnFuzzyQuery()
{
    if (m_bFilling)
        return;
    UpdateData(true);
    const CSearchColumns columns = m_bMatchChosenColumns ? CSearchColumns::Chosen
                                   : m_bMatchAnyColumn   ? CSearchColumns::AnyOne
                                                         : CSearchColumns::Every;
    m_bMatchChosenColumns = false;
    m_bMatchAnyColumn = false;
    if (IsTypedStatement(m_strQueryText) && IsAdmin()) {
        if (RunStatement(m_strQueryText, false, false))
            ShowGuardedButtons(true, true);
        return;
    }
    // The rows are read again from the database, then kept or not in memory.
    if (!OpenRows(m_strSQL))
        return;
    if (m_strQueryText.isEmpty()) {
        FillGrid();
        ShowGuardedButtons(true, true);
        return;
    }
    const CLedgerSearch search = CLedgerSearch::Parse(m_strQueryText);
    FillRows(&search, columns);
    m_bRowsAreRecords = false;
    m_ui->okButton->setEnabled(false);
    m_ui->deleteButton->hide();
}

void CMyQueryDlg::OnExactQuery()
{
    if (m_bFilling)
        return;
    UpdateData(true);
    // A field typed instead of chosen has no type of its own: its value is compared as text.
    auto classOf = [this](const QComboBox* list, const QString& field) {
        const int at = list->findText(field);
        return at >= 0 && at + 1 < m_columns.size() ? ValueClassOf(m_columns[at + 1].type)
                                                    : CValueClass::Text;
    };
    CExactQuery query;
    query.field1 = m_strField1;
    query.value1 = m_strValue1;
    query.class1 = classOf(m_ui->field1Combo, m_strField1);
    query.andOr = m_strAndOr;
    query.field2 = m_strField2;
    query.value2 = m_strValue2;
    query.class2 = classOf(m_ui->field2Combo, m_strField2);
    const std::optional<QString> condition = ExactCondition(query);
    // The statement is read as the operator's: one past the old engine's bounds is told.
    bool joined = false;
    std::optional<QString> statement;
    if (!RunGuarded(this, [&] {
            joined = HasJoin(m_strSQL);
            if (!joined && condition)
                statement = AddCondition(m_strSQL, *condition);
        }))
        return;
    // On joined tables, and where the rows come from no one SELECT, the values are looked for
    // in the rows' columns instead.
    if (joined || (condition && !statement)) {
        CSearchColumns columns = CSearchColumns::Every;
        m_strQueryText = JoinSearchText(m_strValue1, m_strAndOr, m_strValue2, &columns);
        m_bMatchChosenColumns = columns == CSearchColumns::Chosen;
        m_bMatchAnyColumn = columns == CSearchColumns::AnyOne;
        UpdateData(false);
        OnFuzzyQuery();
        return;
    }
    if (!statement)
        return;
    if (!OpenRows(*statement))
        return;
    FillGrid();
    // The rows are records of the base statement's table, so the base statement writes them.
    ShowGuardedButtons(true, true);
}

void CMyQueryDlg::OnGridClick(int row, int column)
{
    if (row < 1)
        return;
    UpdateData(true);
    const QString cell = m_grid.GetItemText(row, column);
    m_strValue1 = cell;
    if (column >= 1 && column - 1 < m_ui->field1Combo->count()) {
        m_ui->field1Combo->setCurrentIndex(column - 1);
        m_strField1 = m_ui->field1Combo->currentText();
    }
    // With two texts kept already, the first value box takes the one that stays.
    if (const qsizetype comma = m_strQueryText.indexOf(u','); comma >= 0)
        m_strValue1 = m_strQueryText.mid(comma + 1);
    m_strQueryText = SearchWithClickedText(m_strQueryText, cell);
    m_ui->deleteButton->setEnabled(true);
    UpdateData(false);
}
