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
#include <QPushButton>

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

// Runs the statement as the query tool does, on a session of its own and a thread of its own:
// the window goes on painting, and once it has run a moment the busy box offers 取消. false when
// it failed (its description shown) or was cancelled (the operator told so); run is then empty.
bool RunShowingBusy(QWidget* parent, const QString& statement, int portionRows, CStatementRun& run)
{
    bool cancelled = false;
    const bool done = RunGuarded(parent, [&] {
        const ui::WaitCursor busy;
        CUserStatement user(PostingContextFromApp(), statement, true);
        cancelled = ui::BusyRun::run(
                        parent, statement, [&] { run = user.Run(portionRows); },
                        [&user] { user.Session().backend().interrupt(); }) ==
                    ui::BusyRun::Outcome::Cancelled;
        user.Ended();
    });
    if (!cancelled)
        return done;
    run = CStatementRun();
    MessageBox::show(parent, CMyQueryDlg::CancelledMessage(), u"提示"_s);
    return false;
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
    if (!RunShowingBusy(this, statement, m_nFillPortion, run))
        return false; // the grid stays as it was
    if (!run.isQuery)
        return false;
    m_strSQL = statement;
    TakeRows(run, statement);
    SetUpColumns(hideKey, selectAndOr);
    return true;
}

bool CMyQueryDlg::OpenRows(const QString& statement)
{
    CStatementRun run;
    if (!RunShowingBusy(this, statement, m_nFillPortion, run))
        return false;
    TakeRows(run, statement);
    return true;
}

void CMyQueryDlg::TakeRows(CStatementRun& run, const QString& statement)
{
    // The old rows end before the session they were read from.
    m_recordset.reset();
    m_session = std::move(run.session);
    m_recordset = std::move(run.rows);
    m_strRowsSQL = statement;
}

bool CMyQueryDlg::MoveToNextRow()
{
    db::Recordset& rows = *m_recordset;
    if (!m_session || !rows.isReading() || rows.position() + 1 < rows.recordCount()) {
        rows.moveNext();
        return true;
    }
    db::Connection& session = *m_session;
    return ui::BusyRun::run(
               this, m_strRowsSQL, [&rows] { rows.moveNext(); },
               [&session] { session.backend().interrupt(); }) == ui::BusyRun::Outcome::Done;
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
    m_filled.Clear();
    m_keys.clear();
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
            QStringList texts;
            texts.reserve(m_columns.size());
            texts << QString::number(r + 1);
            for (int k = 1; k < m_columns.size(); ++k)
                texts << fieldtext::FieldText(*m_recordset, k - 1);
            ++read;
            if (!search ||
                SearchKeepsRow(*search, columns, texts, m_columns, m_strField1, m_strField2)) {
                ++r;
                // The grid grows by at least a portion at a time (each growth copies the rows
                // it holds) and is cut to the rows shown at the end.
                if (r >= m_grid.GetRowCount())
                    m_grid.SetRowCount(qMax(r + m_nFillPortion, 2 * r) + 1);
                m_grid.SetRowHeight(r, 18);
                m_grid.SetItemTexts(r, 0, texts);
                m_keys << m_filled.Remember(*m_recordset);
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
                if (!MoveToNextRow()) {
                    failure = CancelledMessage();
                    break;
                }
            } catch (const db::DbError& error) {
                failure = UserStatementFailure(error, m_strRowsSQL).description();
                break;
            }
        }
        if (m_recordset) {
            if (failure.isEmpty() && m_recordset->wasLetGo() && m_session)
                failure = RowsLetGoMessage(*m_session);
            m_recordset->stopReading();
        }
    }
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

void CMyQueryDlg::OnOK()
{
    if (m_bFilling || !IsAdmin() || !m_bRowsAreRecords)
        return;
    if (!IsWritableQuery(*theApp.m_pConnection, m_strSQL)) {
        MessageBox::info(this, NotWritableMessage());
        return;
    }
    GridRows rows;
    for (int r = 1; r < m_nRowCount; ++r) {
        QStringList row;
        for (int c = 0; c <= m_nColumnCount; ++c)
            row << m_grid.GetItemText(r, c);
        rows << row;
    }
    m_ui->progressBar->show();
    m_ui->progressBar->setRange(0, m_nRowCount);
    CReport report;
    const bool done = RunGuarded(this, [&] {
        report = WriteBackQuery(PostingContextFromApp(), m_strSQL, rows, m_keys, m_columns,
                                m_filled, [this](int r) { m_ui->progressBar->setValue(r); });
    });
    m_ui->progressBar->hide();
    ShowReport(this, report);
    if (done && !report.Refused())
        Reload();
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
    if (!m_bRowsAreRecords || !IsWritableQuery(*theApp.m_pConnection, m_strSQL)) {
        MessageBox::info(this, NotWritableMessage());
        return;
    }
    CReport report;
    const bool done = RunGuarded(this, [&] {
        report = DeleteQueryRecord(PostingContextFromApp(), m_strSQL, m_keys.value(r - 1));
    });
    ShowReport(this, report);
    if (done)
        Reload();
}

void CMyQueryDlg::Reload()
{
    // The same statement gives the same columns: the set-up (hidden 编码, the chosen fields)
    // stays as it is.
    if (OpenRows(m_strSQL))
        FillGrid();
}

void CMyQueryDlg::OnPrint()
{
    m_grid.SetWindowText(QString());
    std::fill(std::begin(g_nPrintColumns), std::end(g_nPrintColumns), 1);
    PrintGrid(&m_grid, QString(), QString(), QString(), this);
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
    if (HasJoin(m_strSQL)) {
        CSearchColumns columns = CSearchColumns::Every;
        m_strQueryText = JoinSearchText(m_strValue1, m_strAndOr, m_strValue2, &columns);
        m_bMatchChosenColumns = columns == CSearchColumns::Chosen;
        m_bMatchAnyColumn = columns == CSearchColumns::AnyOne;
        UpdateData(false);
        OnFuzzyQuery();
        return;
    }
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
    if (!condition)
        return;
    const QString statement = AddCondition(m_strSQL, *condition);
    if (!OpenRows(statement))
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
