/*
 * Runs an editor with three linked grids: a product catalogue, a list of purchase orders and the
 * lines of an order. Opening checks the operator's rights, derives a base statement per grid from
 * them, builds the columns and fills the grids. Choosing a category, a day or an order appends a
 * condition to the matching base statement and refills. Code addresses cells by database field
 * number, and a pair of order and column arrays translates to display columns, so BuildColumns has
 * to run before a fill. FillLines keeps its statement and the records read, and OnSave hands both
 * to SaveOrderLines with the edited rows.
 */
#include "purchasing/PurchaseOrderLinesDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "posting/ListColumns.h"
#include "purchasing/rules/PurchaseLines.h"
#include "purchasing/rules/PurchaseOrderLines.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/ExportGrid.h"
#include "ui_PurchaseOrderLinesDlg.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Entries are keyed by control id: 1001 is the catalogue grid and 1002 the lines grid, the same
// ids the constructor attaches. The orders grid, 1003, has no entry.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},    {2, LAYOUT_MOVE_XY, 100},    {1012, LAYOUT_MOVE_XY, 100},
    {1013, LAYOUT_MOVE_XY, 100}, {1036, LAYOUT_MOVE_XY, 100}, {1000, LAYOUT_GROW_Y, 100},
    {1001, LAYOUT_GROW_X, 100},  {1002, LAYOUT_GROW_XY, 100}, {1187, LAYOUT_MOVE_Y, 100},
    {1035, LAYOUT_MOVE_Y, 100},  {1011, LAYOUT_MOVE_Y, 100},
};

// Catalogue column c shows 产品 field kCatalogueOrder[c]; lines column c shows 采购明细 field
// kLineOrder[c].
const int kCatalogueOrder[] = {0, 1,  2,  3,  6,  7,  17, 12, 20, 26, 19, 27, 5,  8,  9,  10, 11,
                               4, 13, 14, 15, 16, 18, 22, 23, 24, 25, 21, 28, 29, 30, 31, 32};
// Column 10 shows field 15 and column 11 shows field 16, for example. The table must stay a
// permutation of 0 to 16, because BuildColumns inverts it and a repeated field would leave another
// without a column.
const int kLineOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 13, 11, 12, 10, 14};

// Lines reported in steps of a hundredth once a fill is this long.
constexpr int kProgressRows = 2000;

} // namespace

CPurchaseOrderLinesDlg::CPurchaseOrderLinesDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CPurchaseOrderLinesDlg)
{
    m_ui->setupUi(this);
    // The identity mapping covers all 38 slots first, because the constant tables copied in later
    // are shorter: 33 entries for the catalogue and 17 for the lines. Slots beyond them keep field
    // and column equal.
    for (int i = 0; i < 38; ++i) {
        m_nCatalogueOrder[i] = m_nCatalogueColumn[i] = i;
        m_nLineOrder[i] = m_nLineColumn[i] = i;
    }
    CCataloguePane::Controls pane;
    pane.gridId = 1001;
    pane.tree = m_ui->tree;
    m_pane.Attach(pane);
    m_categories = m_pane.Categories();
    m_pane.OnCategoryChosen([this](QTreeWidgetItem* item) { OnCategorySelChanging(item); });
    CCataloguePane::Click click;
    // The row clicked is remembered here, while the two callbacks below read the product code from
    // field 1 and turn a product click into a new order line.
    click.taken = [this](int row, int) { m_nCatalogueRow = row; };
    click.code = [this](int row) { return CatalogueText(row, 1).trimmed(); };
    click.product = [this](int row, int) { AddCatalogueLine(row); };
    m_pane.SetClick(std::move(click));
    DDX_Grid(this, 1002, m_gridLines);
    DDX_Grid(this, 1003, m_gridOrders);

    connect(m_ui->okButton, &QPushButton::clicked, this, &CPurchaseOrderLinesDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CPurchaseOrderLinesDlg::OnCancel);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CPurchaseOrderLinesDlg::OnSave);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CPurchaseOrderLinesDlg::OnDeleteLine);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CPurchaseOrderLinesDlg::OnExcel);
    connect(m_ui->dayEdit, &QDateEdit::dateChanged, this, &CPurchaseOrderLinesDlg::OnDateChange);
    // A move of the focus cell counts as a click, so walking through the orders with the keyboard
    // also reloads the lines.
    m_gridCatalogue.OnFocusChanged(this, [this](int row, int) { OnCatalogueClick(row); });
    m_gridOrders.OnFocusChanged(this, [this](int row, int) { OnOrderClick(row); });
}

CPurchaseOrderLinesDlg::~CPurchaseOrderLinesDlg() = default;

void CPurchaseOrderLinesDlg::UpdateData(bool save)
{
    // Saving takes just the date from the box and keeps the time of day already in m_timeDay. The
    // amount box is output and is not read back.
    if (save) {
        m_timeDay = QDateTime(m_ui->dayEdit->date(), m_timeDay.time());
        return;
    }
    // Without the blocker, setting a different date would emit dateChanged and run OnDateChange,
    // which refills the orders and lines. FillLines ends by calling this method, so a refill could
    // set off another one.
    const QSignalBlocker block(m_ui->dayEdit);
    m_ui->dayEdit->setDate(m_timeDay.date());
    // Format 'g' with 15 digits shows 12.5 as "12.5", without trailing zeros, and hides the
    // last-digit noise of summed doubles.
    m_ui->amountEdit->setText(QString::number(m_dLinesAmount, 'g', 15));
}

void CPurchaseOrderLinesDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    // The administrator value is compared as a whole, and other operators need the procurement
    // bit. Leaving here means that no statement is built and no grid is filled.
    if (g_nUserRights != RIGHTS_ADMIN && (g_nUserRights & RIGHT_PROCUREMENT) == 0) {
        MessageBox::info(this, u"无此操作权限(有采购权才行)!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_nWarehouseRight = WarehouseRightsOf(g_nUserRights);
    QStringList codes;
    for (int i = 0; i < g_nWarehouseCount; ++i)
        codes.append(g_strWarehouseCodes[i]);
    // The rights become three base statements. Later refills append conditions to these members
    // and do not change them, so the operator's restriction stays in force whatever category, day
    // or order is chosen.
    const COrderLineFilters filters =
        OrderLineFilters(g_nUserRights, theApp.m_bSimpleEdition, codes, m_nWarehouseRight);
    if (filters.refused) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_strCatalogueFilter = filters.catalogue;
    m_strOrderFilter = filters.orders;
    m_strLineFilter = filters.lines;

    const CPostingContext context = PostingContextFromApp();
    m_categories->SetStoresChanges(false);
    m_categories->SetCategoryFile(theApp.m_strDataFolder + u"产品类别.txt"_s, {});
    m_categories->Load(BuildOperatorCategoryFile(context, m_nWarehouseRight));
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // The database work runs as one guarded block, and a false result closes the dialog instead of
    // showing it half filled.
    const bool opened = RunGuarded(this, [&] {
        db::Connection& connection = *theApp.m_pConnection;
        // The order has to be in place before BuildColumns, which reads it to place titles and
        // widths and to compute the inverse array.
        std::copy(std::begin(kCatalogueOrder), std::end(kCatalogueOrder), m_nCatalogueOrder);
        // The condition 1=0 returns no rows, yet the recordset still describes the fields, which
        // is what the column set-up needs. The width pairs below are keyed by field number, not by
        // display column.
        BuildColumns(m_gridCatalogue, db::Recordset(connection, u"SELECT * FROM 产品 Where 1=0"_s),
                     m_szCatalogueTitle, m_nCatalogueWidth, m_nCatalogueOrder, m_nCatalogueColumn,
                     &m_nCatalogueFields,
                     {{1, 0},   {2, 0},    {6, 50}, {7, 40}, {17, 50}, {12, 80}, {20, 230},
                      {26, 80}, {19, 100}, {27, 0}, {5, 0},  {8, 0},   {9, 0},   {10, 0},
                      {11, 0},  {4, 0},    {13, 0}, {14, 0}, {15, 0},  {16, 0},  {18, 0},
                      {22, 0},  {23, 0},   {24, 0}, {25, 0}, {21, 0},  {28, 0}});
        m_gridCatalogue.m_bEditable = false;
        // Names, categories and sizes read from the left, every other field centred.
        QVector<quint32> formats(m_nCatalogueFields + 1, 0);
        for (int c = 1; c <= m_nCatalogueFields; ++c) {
            const QString& title = m_szCatalogueTitle[m_nCatalogueOrder[c]];
            formats[c] = CGridCtrl::DT_WORDBREAK | CGridCtrl::DT_NOPREFIX |
                         (IsProductTextField(title) ? CGridCtrl::DT_LEFT : CGridCtrl::DT_CENTER);
        }
        m_pane.SetFormats(std::move(formats));
        FillCatalogue(m_strCatalogueFilter + u" Order by 序号"_s);

        // Orders are shown in table order, so their grid gets an identity mapping. The inverse
        // array is thrown away because the code reads order cells directly by column.
        int identity[38];
        int unused[38];
        for (int i = 0; i < 38; ++i)
            identity[i] = i;
        BuildColumns(m_gridOrders, db::Recordset(connection, u"SELECT * FROM 采购单 Where 1=0"_s),
                     m_szOrderTitle, m_nOrderWidth, identity, unused, &m_nOrderFields, {});
        m_gridOrders.m_bEditable = true;
        m_gridOrders.m_crBack = QColor(70, 160, 80);
        // No day condition is added on opening, so the list holds the orders of every day that the
        // base filter lets through. It narrows to one day when the date is changed.
        FillOrders(m_strOrderFilter);

        std::copy(std::begin(kLineOrder), std::end(kLineOrder), m_nLineOrder);
        BuildColumns(m_gridLines, db::Recordset(connection, u"SELECT * FROM 采购明细 Where 1=0"_s),
                     m_szLineTitle, m_nLineWidth, m_nLineOrder, m_nLineColumn, &m_nLineFields,
                     {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {12, 0}, {10, 0}, {14, 0}});
        m_gridLines.m_bEditable = true;
        m_gridLines.m_crBack = QColor(70, 160, 80);
        // The lines of several orders can be listed at this point. m_strShownOrder is still empty,
        // so AddCatalogueLine refuses new lines until an order has been picked.
        FillLines(m_strLineFilter);
    });
    if (!opened) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_timeDay = platform::Clock::now();
    UpdateData(false);
    PlaceOverMainView(this);
}

void CPurchaseOrderLinesDlg::BuildColumns(CGridCtrl& grid, const db::Recordset& rs, QString* titles,
                                          int* widths, int* order, int* column, int* fields,
                                          const std::initializer_list<std::pair<int, int>>& fixed)
{
    *fields = std::min(rs.fieldCount(), 37);
    titles[0] = u"序号"_s;
    widths[0] = 40;
    for (int k = 1; k <= *fields; ++k) {
        // Field numbers start at 1 in the dialog and at 0 in the recordset, hence k - 1.
        const db::FieldInfo& field = rs.fieldInfo(k - 1);
        titles[k] = text::leftBytes(field.name, 20);
        widths[k] = PurchaseColumnWidth(field);
    }
    // Fixed widths replace the computed ones, and a pair whose field the table does not have is
    // skipped, so it cannot write beyond the fields in use.
    for (const auto& [field, width] : fixed) {
        if (field <= *fields)
            widths[field] = width;
    }
    grid.StartList(*fields + 1);
    for (int c = 0; c <= *fields; ++c) {
        // An order entry naming a field beyond the table falls back to the field with the column's
        // own number, which keeps the index into titles and widths within what was filled.
        if (order[c] > *fields)
            order[c] = c;
        // Stores the inverse mapping: if column 11 shows field 16, then column[16] becomes 11.
        // LineText and CatalogueText depend on it.
        column[order[c]] = c;
        grid.SetItemText(0, c, titles[order[c]]);
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        grid.SetColumnWidth(c, widths[order[c]]);
    }
}

QString CPurchaseOrderLinesDlg::LineText(int row, int field) const
{
    // The field number is turned into its display column first, so callers are unaffected by a
    // change to kLineOrder.
    return m_gridLines.GetItemText(row, m_nLineColumn[field]);
}

void CPurchaseOrderLinesDlg::SetLineText(int row, int field, const QString& text)
{
    m_gridLines.SetItemText(row, m_nLineColumn[field], text);
}

QString CPurchaseOrderLinesDlg::CatalogueText(int row, int field) const
{
    return m_gridCatalogue.GetItemText(row, m_nCatalogueColumn[field]);
}

void CPurchaseOrderLinesDlg::FillCatalogue(const db::BoundStatement& statement)
{
    // The map runs from column 0 up to the number of fields found by BuildColumns, so it is
    // rebuilt from the current order at each fill.
    const CColumnMap map =
        ColumnMapFrom(QVector<int>(m_nCatalogueOrder, m_nCatalogueOrder + m_nCatalogueFields + 1));
    m_nCatalogueRows = m_pane.FillRows(
        *theApp.m_pConnection, statement,
        [&map](const db::Recordset& rs, int row) { return ListRowTexts(rs, map, row); }, {});
}

void CPurchaseOrderLinesDlg::FillOrders(const db::BoundStatement& statement)
{
    db::Recordset rs(*theApp.m_pConnection, statement.sql, statement.values);
    // Shrinking to the header row drops the previous list before the grid grows to the new size.
    m_gridOrders.SetRowCount(1);
    m_gridOrders.SetRowCount(rs.recordCount() + 1);
    const int remark = rs.fieldIndex(u"备注"_s);
    int row = 1;
    for (; !rs.isEOF(); rs.moveNext()) {
        // The reserved header rows of documents being entered are no orders.
        if (remark >= 0 && fieldtext::FieldText(rs, remark) == u"无效"_s)
            continue;
        m_gridOrders.SetRowHeight(row, 18);
        m_gridOrders.SetItemText(row, 0, QString::number(row));
        for (int c = 1; c <= m_nOrderFields; ++c)
            m_gridOrders.SetItemText(row, c, fieldtext::FieldText(rs, c - 1));
        ++row;
    }
    // Skipped records leave spare rows at the end, which are cut off here. With 5 records of which
    // 2 are skipped, the grid goes from 6 rows to 4. m_nOrderRows counts the header too, so valid
    // rows run from 1 to m_nOrderRows - 1.
    m_gridOrders.SetRowCount(row);
    m_nOrderRows = row;
    m_gridOrders.update();
}

void CPurchaseOrderLinesDlg::FillLines(const db::BoundStatement& statement)
{
    db::Recordset rs(*theApp.m_pConnection, statement.sql, statement.values);
    // The statement and the remembered records must describe the same fill, since OnSave passes
    // them on together. Clearing m_filled keeps records of the previous order out.
    m_strLineStatement = statement;
    m_filled.Clear();
    const int count = rs.recordCount();
    m_gridLines.SetRowCount(1);
    m_gridLines.SetRowCount(count + 1);
    m_dLinesAmount = 0;
    // Field 16 is the one summed. The texts list is in display order with the row number at index
    // 0, so a display column can index it directly.
    const int amountColumn = m_nLineColumn[16];
    int row = 1;
    int reported = 0;
    QStringList texts;
    for (; !rs.isEOF(); rs.moveNext(), ++row) {
        m_gridLines.SetRowHeight(row, 18);
        texts.clear();
        texts.append(QString::number(row));
        for (int c = 1; c <= m_nLineFields; ++c)
            texts.append(fieldtext::FieldText(rs, m_nLineOrder[c] - 1));
        m_gridLines.SetItemTexts(row, 0, texts);
        m_dLinesAmount += fieldtext::LeadingNumber(texts.value(amountColumn));
        m_filled.Remember(rs);
        // Integer division gives whole percents, and a report goes out when the percent rises.
        // With 4000 records that is at every 40th row; shorter fills than kProgressRows report
        // nothing.
        if (count >= kProgressRows && row * 100 / count > reported)
            ReportProgress(reported = row * 100 / count);
    }
    if (reported > 0)
        ReportProgress(0);
    m_nLineRows = row;
    m_gridLines.update();
    UpdateData(false);
}

void CPurchaseOrderLinesDlg::OnCategorySelChanging(QTreeWidgetItem* item)
{
    const QString path = m_categories->GetCategoryPath(item);
    // The limit is counted in GBK bytes, so 25 Chinese characters fill it. A longer path leaves
    // the catalogue as it was.
    if (text::gbkLength(path) > 50) {
        MessageBox::show(this, u"类别“"_s + path + u"”的长度不能大于50,请重新编辑类别"_s,
                         u"提示"_s);
        return;
    }
    // Works on a copy of the base filter. An empty path adds no condition, and the whole permitted
    // catalogue is listed.
    db::BoundStatement statement = m_strCatalogueFilter;
    if (!path.isEmpty())
        statement += CategoryCondition(path, false);
    RunGuarded(this, [&] { FillCatalogue(statement + u" Order by 序号"_s); });
}

void CPurchaseOrderLinesDlg::OnDateChange()
{
    UpdateData(true);
    const QDate day = m_timeDay.date();
    if (!RunGuarded(this, [&] { FillOrders(m_strOrderFilter + OrderDayCondition(day)); }))
        return;
    // The first order of the day becomes the current one, and its key is read from column 1. If
    // the list is empty the key stays empty, and the lines are cleared below.
    m_nOrderRow = 1;
    const QString key = m_nOrderRows > 1 ? m_gridOrders.GetItemText(1, 1).trimmed() : QString();
    m_strShownOrder = key;
    if (key.isEmpty()) {
        // No order that day: no lines, and the amount box keeps what it showed.
        m_gridLines.SetRowCount(1);
        m_nLineRows = 1;
        m_filled.Clear();
        // An empty statement makes OnSave return at once, so nothing can be saved while no order
        // is shown.
        m_strLineStatement = {};
        m_gridLines.update();
        return;
    }
    RunGuarded(this, [&] { FillLines(m_strLineFilter + OrderLinesCondition(key.toLongLong())); });
}

void CPurchaseOrderLinesDlg::OnOrderClick(int row)
{
    // Rejects the header and rows past the end, since focus changes can report either.
    if (row < 1 || row >= m_nOrderRows)
        return;
    m_nOrderRow = row;
    const QString key = m_gridOrders.GetItemText(row, 1).trimmed();
    if (key.isEmpty())
        return;
    m_strShownOrder = key;
    RunGuarded(this, [&] { FillLines(m_strLineFilter + OrderLinesCondition(key.toLongLong())); });
}

// A listed product with a code clicked in the catalogue.
void CPurchaseOrderLinesDlg::AddCatalogueLine(int row)
{
    // A line belongs to the order whose lines are shown.
    if (m_strShownOrder.isEmpty()) {
        MessageBox::info(this, u"请先选择一个采购单！"_s);
        return;
    }
    // m_nLineRows includes the header, so its value is also the index of the row to append. With 3
    // lines it is 4, and the new line becomes row 4.
    const int line = m_nLineRows;
    m_gridLines.SetRowCount(line + 1);
    m_gridLines.SetRowHeight(line, 18);
    m_gridLines.SetItemText(line, 0, QString::number(line));
    // Ties the line to the order on display. Field 1, the line's own key, stays empty until saving
    // supplies one, and OnDeleteLine takes an empty key to mean that the line is not stored.
    SetLineText(line, 2, m_strShownOrder);
    SetLineText(line, 3, CatalogueText(row, 1));
    SetLineText(line, 4, CatalogueText(row, 2));
    SetLineText(line, 5,
                LineProductName(CatalogueText(row, 3), CatalogueText(row, 6),
                                TrimTrailingBlanks(CatalogueText(row, 26)), 30));
    SetLineText(line, 6, CatalogueText(row, 7));
    SetLineText(line, 8, CatalogueText(row, 15));
    SetLineText(line, 12, CatalogueText(row, 27));
    m_nLineRows = line + 1;
    m_gridLines.update();
}

GridRows CPurchaseOrderLinesDlg::LineRows() const
{
    // Produces rows in field order, whatever the display order: index 0 holds the row number and
    // index k field k. OnSave relies on this when it writes results back.
    GridRows rows;
    for (int r = 1; r < m_nLineRows; ++r) {
        QStringList row{m_gridLines.GetItemText(r, 0)};
        for (int k = 1; k <= m_nLineFields; ++k)
            row.append(LineText(r, k));
        rows.append(row);
    }
    return rows;
}

void CPurchaseOrderLinesDlg::OnSave()
{
    // Does nothing when just the header is left or when no fill has set a statement.
    if (m_nLineRows <= 1 || m_strLineStatement.sql.isEmpty())
        return;
    // The list is not const because SaveOrderLines changes it, and the loop below copies the
    // changes into the grid. Grid row r matches rows[r - 1], as the header is not in the list.
    GridRows rows = LineRows();
    const CReport report =
        SaveOrderLines(PostingContextFromApp(), m_strLineStatement, rows, m_filled);
    if (!report.Refused()) {
        // New keys, and refused values back as stored.
        for (int r = 1; r < m_nLineRows && r - 1 < rows.size(); ++r) {
            for (int k = 1; k <= m_nLineFields; ++k) {
                if (LineText(r, k) != rows[r - 1].value(k))
                    SetLineText(r, k, rows[r - 1].value(k));
            }
        }
        m_gridLines.update();
    }
    ShowReport(this, report);
}

void CPurchaseOrderLinesDlg::OnDeleteLine()
{
    const int row = m_gridLines.GetFocusCell().row;
    if (row < 1 || row >= m_nLineRows) {
        MessageBox::info(this, u"请选择要删除的行！"_s);
        return;
    }
    const QString key = LineText(row, 1).trimmed();
    // Whether the line exists is asked of the database, not inferred from the key. A line that is
    // not stored leaves the grid without a question, and if the check itself fails nothing is
    // removed.
    bool stored = false;
    if (!key.isEmpty() &&
        !RunGuarded(this, [&] { stored = OrderLineStored(*theApp.m_pConnection, key); }))
        return;
    if (stored) {
        if (MessageBox::question(this, u"确实要删除吗？"_s, MessageBox::Icon::Information) !=
            ui::IDYES)
            return;
        const CReport report = DeleteOrderLine(PostingContextFromApp(), key);
        // A refused deletion leaves the grid row in place, so the display still agrees with the
        // table.
        if (report.Refused()) {
            ShowReport(this, report);
            return;
        }
        // The record is gone from the table, so it must also leave the set that the next save
        // receives.
        m_filled.Forget(key);
    }
    m_gridLines.DeleteRow(row);
    --m_nLineRows;
    // Rows below the deleted one moved up and need new numbers. Deleting row 3 of 5 lowers
    // m_nLineRows from 6 to 5 and renumbers rows 3 and 4.
    for (int r = row; r < m_nLineRows; ++r)
        m_gridLines.SetItemText(r, 0, QString::number(r));
    m_gridLines.update();
}

void CPurchaseOrderLinesDlg::OnExcel()
{
    UpdateData(true);
    QStringList titles;
    // Titles are stored by field number, so they are fetched through the order array to match the
    // columns on screen. The row-number column gets no title here.
    for (int c = 1; c <= m_nLineFields; ++c)
        titles.append(m_szLineTitle[m_nLineOrder[c]]);
    ExportGridToExcel(&m_gridLines, titles, m_nLineRows, m_nLineFields, this);
}

void CPurchaseOrderLinesDlg::OnOK() {}
