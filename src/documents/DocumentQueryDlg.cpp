/*
 * Drives a list of documents and a list of their lines for several kinds of document, chosen by
 * the dialog's title. Setup checks rights and builds two base statements and the grid columns;
 * queries append conditions to the bases, store the result and fill the grids from it, so a
 * refresh can rerun it. Clicking a document loads its lines and decides on settling; clicking a
 * line enables the line commands, which call the rule functions and then patch or reread the
 * grids. Grid row r belongs to entry r - 1 of its key list, so rows and keys must be replaced
 * together.
 */
#include "documents/DocumentQueryDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "documents/DocumentPrinting.h"
#include "documents/rules/DocumentLayout.h"
#include "documents/rules/LineCorrections.h"
#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "inventory/rules/StockMovements.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "posting/DocumentKinds.h"
#include "posting/FieldText.h"
#include "posting/Months.h"
#include "posting/SearchTerms.h"
#include "posting/TextRules.h"
#include "ui/AmountDlg.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui_DocumentQueryDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr quint32 kCentred = CGridCtrl::kCentredCell;
constexpr quint32 kLeft = CGridCtrl::kLeftCell;
constexpr quint32 kRight = CGridCtrl::DT_RIGHT | CGridCtrl::DT_WORDBREAK | CGridCtrl::DT_NOPREFIX;
const QColor kListBack(255, 255, 224);
const QColor kLightTint(204, 232, 207);
const QColor kDarkTint(70, 160, 80);
constexpr int kRowHeight = 18;

// Line slots the commands read (the same in every line table that has them).
constexpr int kLineKey = 1;
// A slot is one more than the recordset field it shows, because slot 0 is the row number. Code
// that reads a recordset directly therefore subtracts one, as in kLineKey - 1.
constexpr int kLineQuantity = LineFields(CDocKind::Sale).quantityField;
constexpr int kLinePrice = 9;
constexpr int kLineSettled = LineFields(CDocKind::Sale).payField;
constexpr int kLineAmount = 20;
constexpr int kLineApproved = 22;

// The values are control ids, which command() turns into widgets. An id for which no widget is
// found is passed over by ShowButtons and EnableButtons.
enum ButtonId {
    kSearch = 1,
    kPartner = 5,
    kReturn = 1088,
    kPartialReturn = 1089,
    kSettle = 1092,
    kSettlePart = 1093,
    kPrice = 1178,
    kApprove = 1179,
    kCreditBox = 1095,
    kBalanceEdit = 1011,
};

// The document list (1001) grows in width only and the line list (1002) in both directions, so the
// extra height of a taller window goes to the lines.
const LAYOUTENTRY kLayout[] = {
    {2, LAYOUT_MOVE_XY, 100},    {1, LAYOUT_MOVE_XY, 100},          {1018, LAYOUT_MOVE_XY, 100},
    {1019, LAYOUT_MOVE_XY, 100}, {5, LAYOUT_MOVE_XY, 100},          {1036, LAYOUT_MOVE_XY, 100},
    {1088, LAYOUT_MOVE_XY, 100}, {1089, LAYOUT_MOVE_XY, 100},       {1092, LAYOUT_MOVE_XY, 100},
    {1093, LAYOUT_MOVE_XY, 100}, {1178, LAYOUT_MOVE_XY, 100},       {1179, LAYOUT_MOVE_XY, 100},
    {1035, LAYOUT_MOVE_XY, 100}, {1047, LAYOUT_MOVE_XY, 100},       {1032, LAYOUT_MOVE_XY, 100},
    {1009, LAYOUT_MOVE_XY, 100}, {1001, LAYOUT_GROW_X, 100},        {1007, LAYOUT_GROW_X, 100},
    {1002, LAYOUT_GROW_XY, 100}, {1008, LAYOUT_GROW_XY, 100},       {1075, LAYOUT_MOVE_Y, 100},
    {1095, LAYOUT_MOVE_Y, 100},  {1090, LAYOUT_MOVE_Y, 100},        {1091, LAYOUT_MOVE_Y, 100},
    {1011, LAYOUT_MOVE_Y, 100},  {1159, LAYOUT_MOVE_Y, 100},        {1142, LAYOUT_MOVE_Y, 100},
    {1143, LAYOUT_MOVE_Y, 100},  {1164, LAYOUT_MOVE_Y, 100},        {1125, LAYOUT_MOVE_Y, 100},
    {1124, LAYOUT_MOVE_Y, 100},  {1098, LAYOUT_GROW_X_MOVE_Y, 100},
};

// Fifteen significant digits hide binary rounding noise without padding zeros: 0.1 + 0.2 shows as
// 0.3 and 1200.50 as 1200.5. From 1e15 upwards the text switches to exponent form.
QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

// Rounds by way of text, which removes the drift of a long sum: 10.000000000000002 becomes 10.
double Cents(double value)
{
    return QString::asprintf("%.2f", value).toDouble();
}

// The line-fill progress restarts after each hundred lines.
int ProgressOf(int line)
{
    return line <= 100 ? line : (line - 1) % 100 + 1;
}

} // namespace

CDocumentQueryDlg::CDocumentQueryDlg(QWidget* parent)
    : CLayoutDialog(parent), m_pParentFrame(parent), m_ui(new Ui::CDocumentQueryDlg)
{
    m_ui->setupUi(this);
    DDX_Grid(this, 1001, m_gridHeaders);
    DDX_Grid(this, 1002, m_gridLines);
    QVector<int> identity;
    // Until BuildLineColumns sets the real layout, a slot is shown by the column of the same
    // number.
    for (int i = 0; i < 38; ++i)
        identity.append(i);
    m_lineColumns = ColumnMapFrom(identity);

    connect(m_ui->searchButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnOK);
    connect(m_ui->partnerButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnPartnerQuery);
    connect(m_ui->dateQueryButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnDateQuery);
    connect(m_ui->prevMonthButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnPrevMonth);
    connect(m_ui->nextMonthButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnNextMonth);
    // Both check boxes are connected through clicked and not toggled: UpdateData(false) calls
    // setChecked, which emits toggled on a change and would start a query in the middle of a fill.
    connect(m_ui->recentCheck, &QCheckBox::clicked, this, &CDocumentQueryDlg::OnRecentOnly);
    connect(m_ui->creditCheck, &QCheckBox::clicked, this, &CDocumentQueryDlg::OnCreditOnly);
    connect(m_ui->returnButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnReturnGoods);
    connect(m_ui->partialReturnButton, &QPushButton::clicked, this,
            &CDocumentQueryDlg::OnReturnPartial);
    connect(m_ui->settleButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnSettle);
    connect(m_ui->settlePartButton, &QPushButton::clicked, this,
            &CDocumentQueryDlg::OnSettlePartial);
    connect(m_ui->priceButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnChangePrice);
    connect(m_ui->approveButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnApprove);
    connect(m_ui->printDocumentButton, &QPushButton::clicked, this,
            &CDocumentQueryDlg::OnPrintDocument);
    connect(m_ui->printListButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnPrintList);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnExportExcel);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CDocumentQueryDlg::OnCancel);
    // Row 0 holds the captions, so only rows from 1 on are handled. The focus cell (-1, -1) set
    // after a refill is not taken for a click either.
    connect(&m_gridHeaders, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED && n.row >= 1)
            OnDocumentSelChanged(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT && n.row >= 1)
            OnCellEdited(true, n.row, n.column);
    });
    connect(&m_gridLines, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED && n.row >= 1)
            OnDetailSelChanged(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT && n.row >= 1)
            OnCellEdited(false, n.row, n.column);
    });
}

CDocumentQueryDlg::~CDocumentQueryDlg() = default;

// Moves values between the boxes and the members. The three totals are only written to the boxes,
// never read from them. A quiet save skips the message about a bad number of days; the fills use
// it, since they run inside commands that have usually read the boxes aloud already. Nothing is
// returned, so a caller goes on with what the members hold.
void CDocumentQueryDlg::UpdateData(bool save, bool quiet)
{
    if (save) {
        m_bRecentOnly = m_ui->recentCheck->isChecked();
        m_bCreditOnly = m_ui->creditCheck->isChecked();
        QString refusal;
        const std::optional<int> days = DaysFromText(m_ui->daysEdit->text(), &refusal);
        if (!days) {
            // The exchange stops at the days box: the boxes after it keep their last values.
            if (!quiet) {
                MessageBox::app(refusal);
                m_ui->daysEdit->setFocus();
            }
            return;
        }
        m_nDays = *days;
        m_strDateFrom = m_ui->dateFromEdit->text();
        m_strDateTo = m_ui->dateToEdit->text();
        m_strSearch = m_ui->searchEdit->text();
        return;
    }
    m_ui->recentCheck->setChecked(m_bRecentOnly);
    m_ui->creditCheck->setChecked(m_bCreditOnly);
    m_ui->daysEdit->setText(QString::number(m_nDays));
    m_ui->balanceEdit->setText(NumberText(m_dBalance));
    m_ui->amountEdit->setText(NumberText(m_dAmountTotal));
    m_ui->quantityEdit->setText(NumberText(m_dQuantityTotal));
    m_ui->dateFromEdit->setText(m_strDateFrom);
    m_ui->dateToEdit->setText(m_strDateTo);
    m_ui->searchEdit->setText(m_strSearch);
}

// The reference points into m_commands, so assigning to it stores the widget for later calls. A
// control that was not found stays null and is looked up again next time.
QWidget* CDocumentQueryDlg::command(int id)
{
    // Looked up once: every click sets a handful of them.
    QWidget*& w = m_commands[id];
    if (!w)
        w = control(id);
    return w;
}

void CDocumentQueryDlg::ShowButtons(std::initializer_list<int> ids, bool visible)
{
    for (int id : ids)
        if (QWidget* w = command(id))
            w->setVisible(visible);
}

// Enabled and visible are separate states: a button that is shown again keeps its last enabled
// state, so commands that reveal a button also have to decide whether it may be pressed.
void CDocumentQueryDlg::EnableButtons(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        if (QWidget* w = command(id))
            w->setEnabled(enabled);
}

void CDocumentQueryDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    if (!Setup()) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    // OnDateQuery reads the range from the date boxes, so it has to come after Setup, which writes
    // the opening month into them.
    OnDateQuery();
}

// Returns false when the dialog must not open: an unknown title, a missing right, or a guarded
// step that failed. The order is fixed, because the title gives the mode, the mode decides which
// right is needed and which base statements are built, and the columns are then read by running
// those statements.
bool CDocumentQueryDlg::Setup()
{
    const std::optional<CDocumentMode> mode = DocumentModeFromTitle(m_strTitle);
    const int rights = g_nUserRights;
    // One message for a missing function right and a missing warehouse right alike.
    if (!mode || !DocumentQueryAllowed(rights, *mode)) {
        MessageBox::info(this, u"无此操作权限!"_s);
        return false;
    }
    m_mode = *mode;
    const CDocumentModeInfo& info = DocumentModeInfo(m_mode);
    // An administrator gets all eight flags; for other users a flag is 1 only where the warehouse
    // right of the same index is present.
    for (int i = 0; i < 8; ++i)
        m_bWarehouseAllowed[size_t(i)] =
            IsAdministratorRights(rights) || HasWarehouseRight(rights, i) ? 1 : 0;
    SetControlLayout(kLayout, int(std::size(kLayout)));
    m_ui->headerGroup->setTitle(DocumentGroupTitle(m_strTitle));
    if (info.IsTrading()) {
        m_ui->partnerButton->show();
        if (m_mode == CDocumentMode::Sales)
            m_ui->partnerButton->setText(u"客户查询"_s);
    }
    // The opening is logged before any list is read, and if the log entry cannot be written the
    // dialog does not open.
    if (!RunGuarded(this,
                    [&] { theApp.WriteOperationLog(theApp.m_strOperator, m_strTitle, QString()); }))
        return false;

    const CPostingContext context = PostingContextFromApp();
    // Both base statements are left open at the end, so that a condition starting with AND can be
    // appended. The column query below depends on this, and so do the query commands.
    m_strHeaderSql = DocumentHeaderBase(context, m_mode, m_strFilter);
    m_strLineSql = DocumentLineBase(context, m_mode, m_strFilter);
    if (!info.IsTrading()) {
        ShowButtons({kCreditBox, kBalanceEdit, kSettle, kSettlePart}, false);
        m_strTable = info.headerTable;
    }
    // The purchase order mode reuses the two return buttons under new captions. OnReturnGoods and
    // OnReturnPartial branch on the mode to match, so the captions and those branches must change
    // together.
    if (m_mode == CDocumentMode::PurchaseOrder) {
        m_ui->returnButton->setText(u"删除"_s);
        m_ui->partialReturnButton->setText(u"保存"_s);
    }
    setWindowTitle(DocumentWindowTitle(m_mode, m_strFilter));

    const bool built = RunGuarded(this, [&] {
        db::Connection& connection = *theApp.m_pConnection;
        // The condition 1=0 selects no rows, but the result still describes its fields, which is
        // all the columns need.
        BuildHeaderColumns(
            ReadDocumentList(connection, m_mode, m_strHeaderSql + u" AND 1=0"_s).fields);
        // The line list's columns come from the statement a click on a document runs, asked for
        // a key no document has: the first click finds it translated and prepared.
        const db::BoundStatement clicked = LinesOfDocument(0);
        db::Recordset lines(connection, clicked.sql, clicked.values);
        BuildLineColumns(FieldsOf(lines));
    });
    if (!built)
        return false;
    const CDocumentRange month = OpeningRange(platform::Clock::today());
    m_strDateFrom = month.from;
    m_strDateTo = month.to;
    m_nDays = 1;
    UpdateData(false);
    m_ui->daysEdit->setFocus();
    return true;
}

// Column 0 is the row number, so there is one column more than there are fields: 12 fields give
// columns 0 to 12. A hidden column keeps its place with width 0, which leaves field j in column j.
// Other code relies on this when it reads the amounts due and paid from columns 3 and 4.
void CDocumentQueryDlg::BuildHeaderColumns(const QVector<db::FieldInfo>& fields)
{
    m_nHeaderFieldCount = int(fields.size());
    m_szHeaderFieldNames = FieldTitles(fields);
    m_nHeaderColumnWidths = {40};
    for (const db::FieldInfo& field : fields)
        m_nHeaderColumnWidths.append(DefaultListWidth(field));
    for (int column : HiddenHeaderColumns(m_mode))
        if (column < m_nHeaderColumnWidths.size())
            m_nHeaderColumnWidths[column] = 0;
    CGridCtrl& grid = m_gridHeaders;
    grid.m_crBack = kListBack;
    // Editing in place is for purchase orders only; OnCellEdited collects the changed cells until
    // they are saved.
    grid.m_bEditable = m_mode == CDocumentMode::PurchaseOrder;
    grid.StartList(m_nHeaderFieldCount + 1);
    for (int c = 0; c <= m_nHeaderFieldCount; ++c) {
        grid.SetItemText(0, c, m_szHeaderFieldNames.value(c));
        grid.SetItemFormat(0, c, kCentred);
        grid.SetColumnWidth(c, m_nHeaderColumnWidths[c]);
    }
    grid.SetRowHeight(0, kRowHeight);
}

// Captions and widths are kept by slot while the grid goes by column, and fieldOfColumn joins the
// two. If column 2 shows slot 5, it takes caption 5 and width 5. A width given by the layout wins
// over the default derived from the field.
void CDocumentQueryDlg::BuildLineColumns(const QVector<db::FieldInfo>& fields)
{
    m_lineFields = fields;
    m_nLineFieldCount = int(fields.size());
    m_szLineFieldNames = FieldTitles(fields);
    // The captions are for display only. The field names are kept apart from them, because
    // FillDetailGrid and OnOK find the quantity and amount columns by field name.
    m_strLineCaptions = m_mode == CDocumentMode::StockSlip
                            ? MovementCaptions(theApp.m_strAppFolder, fields)
                            : m_szLineFieldNames;
    const CLineLayout layout = LineLayout(m_mode, theApp.m_bSimpleEdition, m_nLineFieldCount);
    m_lineColumns = layout.map;
    m_nLineColumnWidths = {40};
    for (int k = 1; k <= m_nLineFieldCount; ++k)
        m_nLineColumnWidths.append(layout.widths.value(k, DefaultListWidth(fields[k - 1])));
    CGridCtrl& grid = m_gridLines;
    grid.m_crBack = kListBack;
    grid.m_bEditable = m_mode == CDocumentMode::PurchaseOrder;
    grid.StartList(m_nLineFieldCount + 1);
    for (int c = 0; c <= m_nLineFieldCount; ++c) {
        const int slot = m_lineColumns.fieldOfColumn[c];
        grid.SetItemText(0, c, m_strLineCaptions.value(slot));
        grid.SetItemFormat(0, c, kCentred);
        grid.SetColumnWidth(c, m_nLineColumnWidths.value(slot));
    }
    grid.SetRowHeight(0, kRowHeight);
}

// Needs a text for column 0 in each row, which is replaced by the row number, so the rows kept by
// a search count 1, 2, 3 without gaps. The keys are not touched here: the caller sets m_headerKeys
// to match the rows.
void CDocumentQueryDlg::ShowHeaderRows(const QVector<QStringList>& rows)
{
    CGridCtrl& grid = m_gridHeaders;
    grid.SetRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const int r = i + 1;
        grid.SetRowHeight(r, kRowHeight);
        QStringList texts = rows[i];
        texts[0] = QString::number(r);
        grid.SetItemTexts(r, 0, texts);
        for (int c = 0; c <= m_nHeaderFieldCount; ++c)
            grid.SetItemFormat(r, c, kCentred);
    }
    // The count includes the caption row, so the documents are in rows 1 to m_nHeaderRowCount - 1.
    m_nHeaderRowCount = grid.GetRowCount();
    // The set holds row numbers, which mean other documents after a refill, so edits not yet saved
    // are dropped with the old rows.
    m_editedHeaderCells.clear();
    // A refilled list holds other rows: the next click on any of them is a new selection.
    grid.SetFocusCell(-1, -1);
    grid.UpdateScrollBars();
    grid.viewport()->update();
}

void CDocumentQueryDlg::FillDocumentGrid()
{
    // The boxes are read first because the closing UpdateData(false) writes them all back. Without
    // this step, dates or search text typed since the last command would be overwritten with older
    // values.
    UpdateData(true, true);
    CDocumentList list;
    // The whole list is read before the grid is touched, so after a failed read the old rows still
    // stand beside their old keys.
    if (!RunGuarded(this, [&] {
            list = ReadDocumentList(*theApp.m_pConnection, m_mode, m_strHeaderListed);
        }))
        return;
    m_headerKeys = list.keys;
    ShowHeaderRows(list.rows);
    m_dBalance = list.balance;
    UpdateData(false);
}

// Runs m_strLineListed and puts its rows straight into the grid. Columns get their role from the
// field name, the row's texts are joined into one string, and quantity and amount are summed on
// the way. Keys and totals are collected in locals and reach the members only after a complete
// read.
void CDocumentQueryDlg::FillDetailGrid()
{
    UpdateData(true, true);
    // What each column is, decided once for the whole fill.
    enum class Role { Plain, Quantity, Price, Amount, Tint };
    QVector<Role> roles(m_nLineFieldCount + 1, Role::Plain);
    QVector<quint32> formats(m_nLineFieldCount + 1, kCentred);
    QVector<int> tinted; // the columns a tint shows on (a hidden column shows none)
    for (int c = 1; c <= m_nLineFieldCount; ++c) {
        const int slot = m_lineColumns.fieldOfColumn[c];
        const QString& name = m_szLineFieldNames.value(slot);
        if (name == u"数量"_s)
            roles[c] = Role::Quantity;
        else if (name == u"单价"_s)
            roles[c] = Role::Price;
        else if (name == u"金额"_s)
            roles[c] = Role::Amount;
        else if (LineTint(name, QString()) != CLineTint::None)
            roles[c] = Role::Tint;
        if (name == u"产品"_s || name == u"产品名称"_s || name == u"备注"_s)
            formats[c] = kLeft;
        else if (roles[c] == Role::Price || roles[c] == Role::Amount)
            formats[c] = kRight;
        // The width is looked up by slot, whereas the list of tinted cells holds grid columns.
        if (m_nLineColumnWidths.value(slot) > 0)
            tinted.append(c);
    }

    // Each row goes into the grid as it is read, its texts composed in one string (the cells a
    // role reads taken apart); nothing holds every row's texts besides the grid.
    CGridCtrl& grid = m_gridLines;
    const int columns = m_lineColumns.Columns();
    // SetRowText takes one string for the full row, so it is used only when the map and the grid
    // have the same number of columns. Otherwise the cells are cut out of the string and set one
    // by one.
    const bool wholeRows = columns == grid.GetColumnCount();
    // ends[c] is the position just after cell c. The texts 1, AB and 50 are joined to 1AB50 with
    // the ends 1, 3 and 5, so cell 1 covers the characters from 1 up to 3.
    std::vector<quint32> ends(static_cast<size_t>(columns));
    QVector<qint64> keys;
    double quantityTotal = 0;
    double amountTotal = 0;
    // Painting is held back during the fill. The earlier value is put back, not simply true, and
    // this happens outside the guarded block so that it also runs when the read fails.
    const bool redraw = grid.m_bRedrawEnabled;
    grid.m_bRedrawEnabled = false;
    const bool read = RunGuarded(this, [&] {
        db::Recordset rs(*theApp.m_pConnection, m_strLineListed.sql, m_strLineListed.values);
        grid.SetRowCount(rs.recordCount() + 1);
        QString text; // the row being composed; its room serves every row
        // A sale's few lines are listed within a frame, without the bar.
        CProgressPace pace(CProgressPace::First::AfterAFrame);
        for (; !rs.isEOF(); rs.moveNext()) {
            // A key is appended at the end of each pass, so the number of keys plus one is the
            // current grid row; the first record goes into row 1, below the captions.
            const int d = int(keys.size()) + 1;
            if (pace.Due())
                ReportProgress(ProgressOf(d));
            text.clear();
            text.append(QString::number(d));
            ends[0] = quint32(text.size());
            // Quantity and price start at 0 for each row and are filled as the columns pass from
            // left to right. The price and amount texts are worked out from what has been read so
            // far, so the layout has to place the quantity before the price and both before the
            // amount.
            double quantity = 0;
            double price = 0;
            CLineTint tint = CLineTint::None;
            for (int c = 1; c < columns; ++c) {
                const int field = m_lineColumns.fieldOfColumn[c] - 1;
                if (roles[c] == Role::Plain) {
                    rs.appendText(field, text);
                    ends[size_t(c)] = quint32(text.size());
                    continue;
                }
                QString cell = fieldtext::FieldText(rs, field);
                const QString& name = m_szLineFieldNames.value(field + 1);
                switch (roles[c]) {
                case Role::Quantity:
                    quantity = fieldtext::LeadingNumber(cell);
                    quantityTotal += quantity;
                    break;
                case Role::Price:
                    price = fieldtext::LeadingNumber(cell);
                    cell = LineCellText(name, cell, quantity, price);
                    break;
                case Role::Amount:
                    cell = LineCellText(name, cell, quantity, price);
                    // The total adds the text LineCellText returned, so it agrees with the amounts
                    // on screen and not necessarily with the stored field.
                    amountTotal += fieldtext::LeadingNumber(cell);
                    break;
                case Role::Tint:
                    // A later tint column overwrites the result of an earlier one, so the last of
                    // them in grid order decides the row's colour.
                    tint = LineTint(name, cell);
                    break;
                case Role::Plain:
                    break;
                }
                text.append(cell);
                ends[size_t(c)] = quint32(text.size());
            }
            grid.SetRowHeight(d, kRowHeight);
            if (wholeRows) {
                // A copy of exactly this row's length is handed over, so the grid does not share
                // the string in which the next row is composed.
                grid.SetRowText(d, QString(text.constData(), text.size()), ends.data(), columns);
            } else {
                for (int c = 0; c < columns; ++c) {
                    const quint32 from = c ? ends[size_t(c) - 1] : 0;
                    grid.SetItemText(
                        d, c, QStringView(text).mid(from, ends[size_t(c)] - from).toString());
                }
            }
            for (int c = 0; c <= m_nLineFieldCount; ++c)
                grid.SetItemFormat(d, c, formats[c]);
            if (tint != CLineTint::None) {
                const QColor& back = tint == CLineTint::Light ? kLightTint : kDarkTint;
                for (int c : std::as_const(tinted))
                    grid.SetCellBackColor(d, c, back);
            }
            keys.append(rs.value(kLineKey - 1).toLongLong());
        }
    });
    grid.m_bRedrawEnabled = redraw;
    ReportProgress(0);
    if (!read)
        return;

    m_lineKeys = keys;
    m_nLineRowCount = grid.GetRowCount();
    ForgetSelectedLine();
    m_dQuantityTotal = Cents(quantityTotal);
    m_dAmountTotal = Cents(amountTotal);
    grid.UpdateScrollBars();
    grid.viewport()->update();
    UpdateData(false);
}

// The fills take no arguments and run whatever statement is stored, so each statement is stored
// just before its fill. RefreshLists later reruns the same two.
void CDocumentQueryDlg::QueryLists(const db::BoundStatement& headerSql,
                                   const db::BoundStatement& lineSql)
{
    m_strHeaderListed = headerSql;
    FillDocumentGrid();
    m_strLineListed = lineSql;
    FillDetailGrid();
}

// The settle buttons stay grey until a click on a document shows whether anything is still due.
// With hideCommands the line commands are hidden as well, until a click on a document shows those
// that fit the mode.
void CDocumentQueryDlg::AfterQuery(bool hideCommands)
{
    EnableButtons({kSettle, kSettlePart}, false);
    if (hideCommands)
        ShowButtons({kReturn, kPartialReturn, kPrice, kApprove}, false);
}

void CDocumentQueryDlg::ForgetSelectedLine()
{
    // The refilled list holds other lines: the commands on a line wait for the next click.
    m_nSelectedLine = 0;
    m_editedLineCells.clear();
    m_gridLines.SetFocusCell(-1, -1);
    EnableButtons({kReturn, kPartialReturn, kPrice, kApprove}, false);
}

void CDocumentQueryDlg::RefreshLists()
{
    FillDocumentGrid();
    FillDetailGrid();
}

db::BoundStatement CDocumentQueryDlg::LinesOfDocument(qint64 key) const
{
    return m_strLineSql + DocumentKeyCondition(m_mode, key);
}

// Callers name the slot, so they keep working when the layout shows the field in another column.
QString CDocumentQueryDlg::LineText(int row, int slot) const
{
    return m_gridLines.GetItemText(row, m_lineColumns.columnOfField.value(slot, -1));
}

// Row 1 uses key 0 of the list. With no line selected the index is -1, and value() then gives 0
// instead of reading outside the list.
qint64 CDocumentQueryDlg::SelectedLineKey() const
{
    return m_lineKeys.value(m_nSelectedLine - 1);
}

// ---------------------------------------------------------------- selection

void CDocumentQueryDlg::OnDocumentSelChanged(int row, int column)
{
    UpdateData(true);
    m_nSelectedRow = row;
    m_nSelectedKey = m_headerKeys.value(row - 1);
    const QString cell = m_gridHeaders.GetItemText(row, column);
    const CDocumentModeInfo& info = DocumentModeInfo(m_mode);
    switch (m_mode) {
    case CDocumentMode::Sales:
        ShowButtons({kReturn, kPartialReturn}, true);
        break;
    case CDocumentMode::PurchaseOrder:
        // 删除 and 保存 act on the order clicked: 删除 waits for a line, 保存 for an edit.
        ShowButtons({kReturn, kPartialReturn}, true);
        EnableButtons({kReturn}, false);
        break;
    default:
        ShowButtons({kReturn}, true);
        break;
    }
    // The fill sits between showing and enabling on purpose: it ends in ForgetSelectedLine, which
    // disables the line commands, so whatever is to be enabled for this document has to be enabled
    // afterwards.
    m_strLineListed = LinesOfDocument(m_nSelectedKey);
    FillDetailGrid();
    // The fill has just disabled 保存 and dropped the line edits. Header edits survive a click on
    // another document, so the button comes back while some of them are waiting.
    if (m_mode == CDocumentMode::PurchaseOrder)
        EnableButtons({kPartialReturn}, !m_editedHeaderCells.isEmpty());
    if (info.IsTrading()) {
        EnableButtons({kReturn, kPartialReturn}, false);
        // Columns 3 and 4 hold the amounts due and paid. Whether the document is open is decided
        // by comparing the two texts, while the balance is calculated from their numbers: 500 due
        // and 200 paid leave 300.
        const QString due = m_gridHeaders.GetItemText(row, 3);
        const QString paid = m_gridHeaders.GetItemText(row, 4);
        const bool open = due != paid;
        EnableButtons({kSettle, kSettlePart}, open);
        // Price change and approval appear only for an open sale, and not in the simple edition.
        // They are shown disabled, because OnDetailSelChanged decides for the clicked line whether
        // they may be used.
        ShowButtons({kPrice, kApprove},
                    open && m_mode == CDocumentMode::Sales && !theApp.m_bSimpleEdition);
        EnableButtons({kPrice, kApprove}, false);
        m_dBalance = fieldtext::LeadingNumber(due) - fieldtext::LeadingNumber(paid);
    } else {
        ShowButtons({kSettle, kSettlePart, kPrice, kApprove}, false);
    }
    // The search text is set only now because FillDetailGrid reads the boxes into the members and
    // would replace it with the old text.
    m_strSearch = cell;
    UpdateData(false);
}

void CDocumentQueryDlg::OnDetailSelChanged(int row, int column)
{
    m_strSearch = m_gridLines.GetItemText(row, column);
    // Only the search box is written. A full UpdateData(false) would also overwrite what the
    // operator has typed in the other boxes but not yet used.
    m_ui->searchEdit->setText(m_strSearch);
    // A query lists lines of many documents. Until a document row is selected there is no document
    // key for the commands, so the click only fills the search box.
    if (m_nSelectedRow < 1)
        return;
    m_nSelectedLine = row;
    EnableButtons({kReturn}, true);
    if (m_mode != CDocumentMode::Sales)
        return;
    EnableButtons({kPartialReturn}, true);
    // 赊帐 in the settled slot marks a line sold on credit. Its price and approval can be changed
    // only by a user whose rights allow such corrections.
    const bool credit = LineText(row, kLineSettled) == u"赊帐"_s;
    EnableButtons({kPrice, kApprove}, credit && MayCorrectCreditSales(g_nUserRights));
}

void CDocumentQueryDlg::OnCellEdited(bool header, int row, int column)
{
    // Column 0 is the row number and is not saved. The set records positions and not texts, so a
    // cell edited twice is one entry and SaveOrderCells picks up its latest text.
    if (m_mode != CDocumentMode::PurchaseOrder || column < 1)
        return;
    (header ? m_editedHeaderCells : m_editedLineCells).insert({row, column});
    EnableButtons({kPartialReturn}, true);
}

// ---------------------------------------------------------------- queries

void CDocumentQueryDlg::OnDateQuery()
{
    UpdateData(true);
    // One call gives the conditions for both lists, so documents and lines are limited by the same
    // dates and the same credit box. Without a result the lists stay as they are.
    const std::optional<CDocumentConditions> conditions =
        DateQueryConditions(m_mode, m_strDateFrom, m_strDateTo, m_bCreditOnly);
    if (!conditions)
        return;
    QueryLists(m_strHeaderSql + conditions->header, m_strLineSql + conditions->lines);
    AfterQuery(true);
}

void CDocumentQueryDlg::OnPartnerQuery()
{
    UpdateData(true);
    const std::optional<CDocumentConditions> conditions =
        PartnerQueryConditions(m_mode, m_strDateFrom, m_strDateTo, m_strSearch, m_bCreditOnly);
    if (!conditions)
        return;
    QueryLists(m_strHeaderSql + conditions->header, m_strLineSql + conditions->lines);
    AfterQuery(true);
}

void CDocumentQueryDlg::OnRecentOnly()
{
    UpdateData(true);
    m_strHeaderListed =
        m_strHeaderSql + RecentHeaderCondition(m_mode, platform::Clock::today(), m_bRecentOnly,
                                               m_nDays, m_bCreditOnly);
    FillDocumentGrid();
    // The document fill has to come first, since it replaces m_headerKeys, whose first entry
    // selects the lines to show. An empty list passes -1 in place of a key.
    m_strLineListed = DocumentLinesOf(m_mode, m_headerKeys.isEmpty() ? -1 : m_headerKeys.first());
    FillDetailGrid();
    AfterQuery(false);
}

void CDocumentQueryDlg::OnCreditOnly()
{
    // OnRecentOnly reads both check boxes itself, so a click on either box runs the same query
    // with both states applied.
    OnRecentOnly();
}

// Dates and the credit box limit the rows in the statement, and the search terms are then matched
// here against the row texts. Documents and lines are matched independently, so a line can be
// listed while its document is not. Without search text only the document list is refilled.
void CDocumentQueryDlg::OnOK()
{
    UpdateData(true);
    const std::optional<CDocumentConditions> conditions =
        ContentQueryConditions(m_mode, m_strDateFrom, m_strDateTo, m_bCreditOnly);
    if (!conditions)
        return;
    // The stored statement has the date conditions but not the search terms, so a later refill of
    // the document list shows the whole range again.
    m_strHeaderListed = m_strHeaderSql + conditions->header;
    if (m_strSearch.isEmpty()) {
        FillDocumentGrid();
        AfterQuery(false);
        return;
    }
    const bool trading = DocumentModeInfo(m_mode).IsTrading();
    // Setup hides the credit box for modes that are not trading, so its state must not filter
    // their rows.
    const bool creditOnly = m_bCreditOnly && trading;
    const CSearchTerms terms = SplitSearchText(m_strSearch);
    const int settledColumn = m_lineColumns.columnOfField.value(kLineSettled, -1);
    const int quantityColumn = m_lineColumns.columnOfField.value(kLineQuantity, -1);
    QVector<QStringList> headerRows;
    QVector<qint64> keys;
    QVector<QStringList> lineRows;
    QVector<qint64> lineKeys;
    const db::BoundStatement lineSql = m_strLineSql + conditions->lines;
    // Both lists are collected in locals before either grid changes, so a failed read leaves rows,
    // keys and totals as they were.
    const bool read = RunGuarded(this, [&] {
        db::Connection& connection = *theApp.m_pConnection;
        const CDocumentList list =
            ReadDocumentList(connection, m_mode, m_strHeaderListed, /*withVoid=*/true);
        for (int i = 0; i < list.rows.size(); ++i) {
            if (DocumentRowKept(list.rows[i], terms, creditOnly)) {
                headerRows.append(list.rows[i]);
                keys.append(list.keys[i]);
            }
        }
        db::Recordset rs(connection, lineSql.sql, lineSql.values);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList texts = ListRowTexts(rs, m_lineColumns, int(lineRows.size()) + 1);
            // The texts are already in grid order, so the settled field is passed as a column and
            // not as a slot.
            if (LineRowKept(texts, terms, creditOnly, settledColumn)) {
                lineRows.append(texts);
                lineKeys.append(rs.value(kLineKey - 1).toLongLong());
            }
        }
    });
    if (!read)
        return;
    m_headerKeys = keys;
    ShowHeaderRows(headerRows);
    m_strLineListed = lineSql;
    m_lineKeys = lineKeys;

    // The kept lines are shown plain, in the search's colour.
    int amountColumn = -1;
    for (int c = 1; c <= m_nLineFieldCount; ++c)
        if (m_szLineFieldNames.value(m_lineColumns.fieldOfColumn[c]) == u"金额"_s)
            amountColumn = c;
    m_gridLines.m_crBack = kLightTint;
    m_gridLines.SetRowCount(int(lineRows.size()) + 1);
    m_dQuantityTotal = 0;
    m_dBalance = 0;
    for (int i = 0; i < lineRows.size(); ++i) {
        const int r = i + 1;
        lineRows[i][0] = QString::number(r);
        m_gridLines.SetRowHeight(r, kRowHeight);
        m_gridLines.SetItemTexts(r, 0, lineRows[i]);
        // The quantity slot is that of the sale lines. The name check keeps a table with another
        // field in that place from being summed as a quantity.
        if (quantityColumn > 0 && m_szLineFieldNames.value(kLineQuantity) == u"数量"_s)
            m_dQuantityTotal += fieldtext::LeadingNumber(lineRows[i].value(quantityColumn));
        if (amountColumn > 0)
            m_dBalance += fieldtext::LeadingNumber(lineRows[i].value(amountColumn));
    }
    m_nLineRowCount = m_gridLines.GetRowCount();
    ForgetSelectedLine();
    m_gridLines.UpdateScrollBars();
    m_gridLines.viewport()->update();
    UpdateData(false);
    AfterQuery(true);
}

void CDocumentQueryDlg::StepDates(int direction)
{
    // Only the range boxes change: the operator then presses 日期查询.
    UpdateData(true);
    // The start date is both the input and, with the end date, the output of this call. When it
    // returns false the boxes are not written.
    if (StepMonth(m_strDateFrom, direction, &m_strDateFrom, &m_strDateTo))
        UpdateData(false);
}

void CDocumentQueryDlg::OnPrevMonth()
{
    StepDates(-1);
}

void CDocumentQueryDlg::OnNextMonth()
{
    StepDates(1);
}

// ---------------------------------------------------------------- printing

namespace {

// The texts, the row and the column map are copied, but the grids go by pointer, so a title or
// caption set for printing changes the dialog's own grids.
CDocumentPrintSource PrintSource(const CDocumentQueryDlg& dlg, CGridCtrl* headers, CGridCtrl* lines)
{
    CDocumentPrintSource source;
    source.mode = dlg.Mode();
    source.filter = dlg.m_strFilter;
    source.selectedRow = dlg.m_nSelectedRow;
    source.headers = headers;
    source.headerFieldNames = dlg.m_szHeaderFieldNames;
    source.lines = lines;
    source.lineFieldNames = dlg.m_szLineFieldNames;
    source.lineColumns = dlg.m_lineColumns;
    return source;
}

} // namespace

void CDocumentQueryDlg::OnPrintDocument()
{
    CDocumentPrintSource source = PrintSource(*this, &m_gridHeaders, &m_gridLines);
    PrintDocumentForm(source, this);
    // Printing without a selection chooses row 1 in the copy, so the row has to be taken back into
    // the dialog.
    m_nSelectedRow = source.selectedRow;
}

void CDocumentQueryDlg::OnPrintList()
{
    PrintDocumentList(PrintSource(*this, &m_gridHeaders, &m_gridLines), this);
}

void CDocumentQueryDlg::OnExportExcel()
{
    ExportDocumentLists(PrintSource(*this, &m_gridHeaders, &m_gridLines), this);
}

// ---------------------------------------------------------------- settling

bool CDocumentQueryDlg::Settle(bool partial, const QString& amountText)
{
    const CSettleRequest request{m_mode, m_nSelectedKey, partial, amountText};
    // The rules may put questions to the operator through Asker before they answer. The report is
    // shown whether or not the document was settled; the return value tells the caller if the
    // lists need rereading.
    const CSettleResult result = SettleDocument(PostingContextFromApp(), request, Asker());
    ShowReport(this, result.report);
    return result.settled;
}

void CDocumentQueryDlg::OnSettle()
{
    if (!Settle(false, QString()))
        return;
    RefreshLists();
    EnableButtons({kSettle}, false);
}

void CDocumentQueryDlg::OnSettlePartial()
{
    // A document with nothing left is refused before the amount is asked for.
    const CReport nothing = NothingToSettle(PostingContextFromApp(), m_mode, m_nSelectedKey);
    if (!nothing.IsEmpty()) {
        ShowReport(this, nothing);
        return;
    }
    CAmountDlg amount(this);
    // The amount box is evaluated first, so a cancelled box ends the command before Settle is
    // reached.
    if (amount.DoModal() != ui::IDOK || !Settle(true, amount.m_strValue))
        return;
    FillDocumentGrid();
    EnableButtons({kSettlePart}, false);
}

// ---------------------------------------------------------------- corrections

void CDocumentQueryDlg::OnChangePrice()
{
    if (m_mode != CDocumentMode::Sales)
        return;
    // The key is taken before the box opens, so the new price goes to the line that was selected
    // when the command started.
    const qint64 lineKey = SelectedLineKey();
    CAmountDlg box(this);
    box.m_nMode = AMOUNTDLG_NEWPRICE;
    box.m_strValue = box.m_strNewValue = LineText(m_nSelectedLine, kLinePrice);
    if (box.DoModal() != ui::IDOK)
        return;
    const CPostingContext context = PostingContextFromApp();
    const CPriceChangeResult result =
        ChangeLinePrice(context, m_nSelectedKey, lineKey, box.m_strNewValue);
    ShowReport(this, result.report);
    if (!result.changed)
        return;
    // The document's amount due moves by the same difference: 500 with a difference of -20 becomes
    // 480.000000. The range check keeps the write on a document row, as the row count includes the
    // captions.
    if (result.difference != 0 && m_nSelectedRow >= 1 && m_nSelectedRow < m_nHeaderRowCount) {
        const double due = result.difference +
                           fieldtext::LeadingNumber(m_gridHeaders.GetItemText(m_nSelectedRow, 3));
        m_gridHeaders.SetItemText(m_nSelectedRow, 3, QString::asprintf("%f", due));
        m_gridHeaders.RedrawRow(m_nSelectedRow);
    }
    // The line is patched in place and not reread, because a fill would clear the selected line.
    // The amount comes from the new price and the quantity on screen: 12.5 times 4 gives
    // 50.000000.
    const double price = fieldtext::LeadingNumber(box.m_strNewValue);
    const double quantity = fieldtext::LeadingNumber(LineText(m_nSelectedLine, kLineQuantity));
    auto cell = [this](int slot) { return m_lineColumns.columnOfField.value(slot, -1); };
    m_gridLines.SetItemText(m_nSelectedLine, cell(kLinePrice), box.m_strNewValue);
    m_gridLines.SetItemText(m_nSelectedLine, cell(kLineAmount),
                            QString::asprintf("%f", price * quantity));
    // A line table with fewer fields has no approval slot. Where there is one, the operator's name
    // is cut according to that field's description before it is shown.
    if (kLineApproved <= m_lineFields.size())
        m_gridLines.SetItemText(
            m_nSelectedLine, cell(kLineApproved),
            textrules::CutToColumn(m_lineFields[kLineApproved - 1], context.operatorName));
    m_gridLines.viewport()->update();
    EnableButtons({kPrice}, false);
}

void CDocumentQueryDlg::OnApprove()
{
    if (m_mode != CDocumentMode::Sales)
        return;
    const CPostingContext context = PostingContextFromApp();
    // Only the document key is passed: the approval covers the document and not just the clicked
    // line, which is why the operator's name is then written into all listed rows.
    const CReport report = ApproveSaleLines(context, m_nSelectedKey);
    ShowReport(this, report);
    if (report.Refused())
        return;
    if (kLineApproved <= m_lineFields.size()) {
        const QString name =
            textrules::CutToColumn(m_lineFields[kLineApproved - 1], context.operatorName);
        const int column = m_lineColumns.columnOfField.value(kLineApproved, -1);
        for (int r = 1; r < m_nLineRowCount; ++r)
            m_gridLines.SetItemText(r, column, name);
    }
    m_gridLines.viewport()->update();
    EnableButtons({kApprove}, false);
}

// ---------------------------------------------------------------- returns and order lines

void CDocumentQueryDlg::OnReturnGoods()
{
    if (m_mode == CDocumentMode::PurchaseOrder)
        DeleteOrderLine();
    else
        OnReturn();
}

void CDocumentQueryDlg::OnReturnPartial()
{
    if (m_mode == CDocumentMode::PurchaseOrder)
        SaveOrderCells();
    else
        OnPartialReturn();
}

// Gives the rule functions a way to ask the operator without knowing about the dialog. Any answer
// other than yes counts as no. The function holds a pointer to this dialog, so it must not be kept
// beyond the dialog's life.
AskFn CDocumentQueryDlg::Asker()
{
    return [this](const QString& question) {
        return MessageBox::question(this, question, MessageBox::Icon::Information) == ui::IDYES;
    };
}

void CDocumentQueryDlg::OnReturn()
{
    // The buttons go grey before the return runs, so a second press cannot take the same line back
    // again. The next click on a line enables them anew.
    EnableButtons({kReturn, kPartialReturn}, false);
    TakeBack(false, std::nullopt);
}

void CDocumentQueryDlg::OnPartialReturn()
{
    if (m_mode != CDocumentMode::Sales)
        return;
    CAmountDlg box(this);
    box.m_nMode = AMOUNTDLG_QUANTITY;
    // A cancelled box is still told to the rules: it leaves its log row and nothing else.
    std::optional<QString> quantity;
    if (box.DoModal() == ui::IDOK) {
        quantity = box.m_strValue;
        // Only a confirmed box disables the buttons; after a cancel the line is unchanged and the
        // operator can try again at once.
        EnableButtons({kReturn, kPartialReturn}, false);
    }
    TakeBack(true, quantity);
}

void CDocumentQueryDlg::TakeBack(bool partial, const std::optional<QString>& quantity)
{
    // The row is noted before any question or report box opens, so the cells patched below belong
    // to the line named in the request.
    const int row = m_nSelectedLine;
    const CReturnRequest request{m_mode, m_nSelectedKey, SelectedLineKey(), partial, quantity};
    const CReturnResult result = ReturnLine(PostingContextFromApp(), request, Asker());
    ShowReport(this, result.report);
    // The result says what the screen needs: new cells for this row, a reread of the documents, a
    // reread of the lines, or several of these. With 3 pieces kept at a price of 8 the row shows
    // an amount of 24.00.
    if (result.quantityCell && row >= 1 && row < m_nLineRowCount) {
        m_gridLines.SetItemText(row, m_lineColumns.columnOfField.value(kLineQuantity, -1),
                                *result.quantityCell);
        // The amount shown is what the line keeps, as it is stored now.
        const double price = fieldtext::LeadingNumber(LineText(row, kLinePrice));
        m_gridLines.SetItemText(
            row, m_lineColumns.columnOfField.value(kLineAmount, -1),
            QString::asprintf("%.2f", fieldtext::LeadingNumber(*result.quantityCell) * price));
        m_gridLines.RedrawRow(row);
    }
    if (result.refreshDocuments)
        FillDocumentGrid();
    if (result.refreshLines)
        FillDetailGrid();
}

void CDocumentQueryDlg::DeleteOrderLine()
{
    EnableButtons({kReturn, kPartialReturn}, false);
    // The row comes from the grid's focus cell. A refill sets the focus to (-1, -1), so without a
    // new click the command ends in the message below and no line is deleted.
    const int row = m_gridLines.GetFocusCell().row;
    if (row < 1 || row >= m_nLineRowCount) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    const qint64 lineKey = m_lineKeys.value(row - 1);
    // The leading :: selects the free function. Without it the name would find this method, which
    // takes no arguments, and the call would not compile.
    const COrderLineDeletion result =
        ::DeleteOrderLine(PostingContextFromApp(), m_nSelectedKey, lineKey);
    ShowReport(this, result.report);
    if (!result.deleted)
        return;
    FillDetailGrid();
    if (result.orderVoided)
        FillDocumentGrid();
}

void CDocumentQueryDlg::SaveOrderCells()
{
    // Each edited position becomes a key, a field number and the text now in the cell. An edit in
    // row 2 uses key 1 of the list. The document list shows field j in column j, so its column
    // serves as the field number, while a line column is first translated through fieldOfColumn.
    QVector<CEditedCell> headerCells;
    for (const auto& [row, column] : std::as_const(m_editedHeaderCells))
        if (row < m_nHeaderRowCount)
            headerCells.append(
                {m_headerKeys.value(row - 1), column, m_gridHeaders.GetItemText(row, column)});
    QVector<CEditedCell> lineCells;
    for (const auto& [row, column] : std::as_const(m_editedLineCells))
        if (row < m_nLineRowCount)
            lineCells.append({m_lineKeys.value(row - 1), m_lineColumns.fieldOfColumn.value(column),
                              m_gridLines.GetItemText(row, column)});
    const CReport report = SaveEditedCells(PostingContextFromApp(), m_mode, headerCells, lineCells);
    ShowReport(this, report);
    if (report.Refused())
        return;
    // The edits are forgotten only after a save that was not refused. After a refusal they stay
    // recorded, so the operator can correct the cells and press 保存 again.
    m_editedHeaderCells.clear();
    m_editedLineCells.clear();
    EnableButtons({kPartialReturn}, false);
}
