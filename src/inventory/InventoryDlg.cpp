/*
 * Lists the products' stock in an editable grid, with totals, filters and a text search, and runs
 * the operations that change stock: saving edits, period statistics, the year-end carry and
 * splitting or combining composites. One base query is built when the dialog starts; filters and
 * searches derive a statement from it, open() keeps that statement, and FillGrid or ListFound then
 * reads it. The recordset stays open after a read, so that filled() can take over the exact values
 * once a write needs them. Operations note in m_storedTexts which cells show something already
 * stored, and rowsForSave uses both to tell the operator's edits from shortened display texts. A
 * new read must drop all of this first, since it is tied to the rows of one listing.
 */
#include "inventory/InventoryDlg.h"

#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/UserRights.h"
#include "core/Warehouses.h"
#include "inventory/StockQueryDlg.h"
#include "inventory/rules/InventorySql.h"
#include "inventory/rules/StockMovements.h"
#include "inventory/rules/StockStatistics.h"
#include "inventory/rules/YearEndStock.h"
#include "platform/clock/Clock.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/ui/MessageBox.h"
#include "posting/ClickedSearch.h"
#include "posting/DocumentMoney.h"
#include "posting/FieldText.h"
#include "posting/ListColumns.h"
#include "posting/Months.h"
#include "posting/SearchTerms.h"
#include "posting/StockPosting.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"
#include "ui_InventoryDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

constexpr quint32 kCentred = CGridCtrl::kCentredCell;
constexpr quint32 kLeft = CGridCtrl::kLeftCell;
const QColor kRed(255, 0, 0);
const QColor kGreen(70, 160, 80);
const QColor kGrey(233, 233, 233);
// The one cell of a row whose background carries its mark: red or green after a fill, grey or
// green after the statistics.
constexpr int kNameColumn = 3;
constexpr int kFrozenColumns = 5;

// Controls are named by their dialog ids. 1004 is the grid, the same id the constructor gives the
// pane, and the only control that takes growth in both directions; the others move or stretch
// around it.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_Y, 100},           {1125, LAYOUT_MOVE_Y, 100},
    {1124, LAYOUT_MOVE_Y, 100},        {1021, LAYOUT_MOVE_Y, 100},
    {1022, LAYOUT_MOVE_Y, 100},        {1192, LAYOUT_MOVE_Y, 100},
    {1009, LAYOUT_MOVE_Y, 100},        {1007, LAYOUT_MOVE_Y, 100},
    {1016, LAYOUT_MOVE_Y, 100},        {1110, LAYOUT_MOVE_Y, 100},
    {1113, LAYOUT_MOVE_Y, 100},        {1112, LAYOUT_MOVE_Y, 100},
    {1115, LAYOUT_MOVE_Y, 100},        {1111, LAYOUT_MOVE_Y, 100},
    {1114, LAYOUT_MOVE_Y, 100},        {1010, LAYOUT_MOVE_Y, 100},
    {1116, LAYOUT_MOVE_Y, 100},        {1135, LAYOUT_MOVE_Y, 100},
    {1011, LAYOUT_MOVE_Y, 100},        {1136, LAYOUT_MOVE_Y, 100},
    {1012, LAYOUT_MOVE_Y, 100},        {1194, LAYOUT_MOVE_Y, 100},
    {1195, LAYOUT_MOVE_Y, 100},        {3, LAYOUT_MOVE_XY, 100},
    {4, LAYOUT_MOVE_XY, 100},          {2, LAYOUT_MOVE_XY, 100},
    {1032, LAYOUT_MOVE_XY, 100},       {1035, LAYOUT_MOVE_XY, 100},
    {1034, LAYOUT_MOVE_XY, 100},       {1036, LAYOUT_MOVE_XY, 100},
    {1075, LAYOUT_MOVE_XY, 100},       {1095, LAYOUT_MOVE_XY, 100},
    {1096, LAYOUT_MOVE_XY, 100},       {1097, LAYOUT_MOVE_XY, 100},
    {1204, LAYOUT_MOVE_XY, 100},       {1205, LAYOUT_MOVE_XY, 100},
    {1000, LAYOUT_GROW_Y, 100},        {1001, LAYOUT_GROW_Y, 100},
    {1004, LAYOUT_GROW_XY, 100},       {1006, LAYOUT_GROW_X_MOVE_Y, 100},
    {1190, LAYOUT_GROW_X_MOVE_Y, 100},
};

// Decides the format of a whole column: these fields stand left, everything else is centred.
// FillGrid asks once per column before it reads, not once per cell.
bool leftAligned(const QString& field)
{
    static const QStringList kOtherLeftFields = {u"产品编号"_s, u"供应商"_s, u"备注"_s};
    return IsProductTextField(field) || kOtherLeftFields.contains(field);
}

// A progress counter as the status bar takes it: 1..100, wrapping.
int Wrapped(int value)
{
    // Taking 1 off before the modulo and adding it after keeps 0 out of the range: 100 stays 100,
    // 101 gives 1, and 200 gives 199 % 100 + 1 = 100 rather than 0.
    return value > 100 ? (value - 1) % 100 + 1 : value;
}

} // namespace

// Hands the catalogue pane its controls and callbacks, connects the buttons and binds members to
// controls. The list itself is first read in OnInitDialog, once the operator's rights are known.
CInventoryDlg::CInventoryDlg(QWidget* parent) : CLayoutDialog(parent), m_ui(new Ui::CInventoryDlg)
{
    m_ui->setupUi(this);
    CCataloguePane::Controls pane;
    pane.gridId = 1004;
    pane.tree = m_ui->tree;
    pane.pictureFrame = m_ui->logoFrame; // the logo only
    pane.searchEdit = m_ui->searchEdit;
    pane.findButton = m_ui->searchButton;
    pane.verticalPlace = m_ui->splitterPlace;
    m_pane.Attach(pane);
    m_categories = m_pane.Categories();
    m_pane.OnCategoryChosen([this](QTreeWidgetItem* item) { OnCategoryChosen(item); });
    CCataloguePane::Bars bars;
    bars.vertical = [this] { return CCataloguePane::Bar{m_ui->splitterPlace->geometry(), 1020}; };
    // Once the dialog has its size, the list reaches down to 10 pixels above the totals.
    bars.made = [this] {
        QRect grid = m_grid.geometry();
        grid.setBottom(m_ui->costLabel->geometry().top() - 10);
        m_grid.setGeometry(grid);
    };
    m_pane.SetBars(std::move(bars));
    CCataloguePane::Search search;
    search.text = [this] {
        // The member holds the text of the last exchange, so the box has to be read before its
        // text is returned.
        UpdateData(true);
        return m_strSearch;
    };
    search.find = [this](const QString& text) { ListFound(text); };
    m_pane.SetSearch(std::move(search));
    CCataloguePane::Click click;
    // Any row clicked adds its cell's text to the search box's.
    click.taken = [this](int row, int column) {
        // The UpdateData(false) below writes back every bound control, not just the search box.
        // Reading them all first keeps dates and other text typed since the last exchange from
        // being overwritten by older member values.
        UpdateData(true);
        const QString cell = m_grid.GetItemText(row, column);
        m_strSearch = SearchWithClickedText(m_strSearch, cell);
        m_nCurrentRow = row;
        UpdateData(false);
    };
    click.product = [this](int, int) {
        // Enabling is separate from showing: OnInitDialog shows these two buttons only where
        // CompositeButtonsShown agrees, and a click on a product then makes them usable.
        m_ui->splitButton->setEnabled(true);
        m_ui->combineButton->setEnabled(true);
    };
    m_pane.SetClick(std::move(click));

    connect(m_ui->statisticsButton, &QPushButton::clicked, this, &CInventoryDlg::OnStatistics);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CInventoryDlg::OnCancel);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &CInventoryDlg::OnSave);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CInventoryDlg::OnPrint);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CInventoryDlg::OnExportExcel);
    connect(m_ui->tradeHistoryButton, &QPushButton::clicked, this, &CInventoryDlg::OnTradeHistory);
    connect(m_ui->movementsButton, &QPushButton::clicked, this, &CInventoryDlg::OnStockMovements);
    connect(m_ui->previousMonthButton, &QPushButton::clicked, this, &CInventoryDlg::OnPrevMonth);
    connect(m_ui->nextMonthButton, &QPushButton::clicked, this, &CInventoryDlg::OnNextMonth);
    connect(m_ui->yearEndButton, &QPushButton::clicked, this, &CInventoryDlg::OnYearEndStocktake);
    connect(m_ui->splitButton, &QPushButton::clicked, this, &CInventoryDlg::OnSplit);
    connect(m_ui->combineButton, &QPushButton::clicked, this, &CInventoryDlg::OnCombine);
    // clicked comes from the operator only, unlike toggled, which setChecked fires as well. So an
    // exchange that sets the boxes does not start another query.
    for (QCheckBox* box : {m_ui->belowShopBaseCheck, m_ui->zeroStockOnlyCheck,
                           m_ui->hideZeroShopCheck, m_ui->hideZeroWarehouseCheck})
        connect(box, &QCheckBox::clicked, this, &CInventoryDlg::OnFilterChanged);
    // Row 0 holds the titles, so focus on it selects no product. An ended edit brings up the save
    // button without comparing the text with what stood there before.
    connect(&m_grid, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED && n.row >= 1)
            OnGridClick(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT && n.row >= 0) {
            m_ui->saveButton->show();
            m_ui->saveButton->setEnabled(true);
        }
    });
    // The bar trades width between the tree and the list; the totals move the other way, as
    // this list has always had them.
    QVector<QWidget*> totals;
    for (int id :
         {1007, 1009, 1116, 1010, 1135, 1011, 1012, 1136, 1110, 1113, 1111, 1114, 1112, 1115})
        totals.append(control(id));
    m_pane.SetNeighbours({{}, {}, {}, totals}, {});

    // From here on UpdateData(true) carries these controls into the members and UpdateData(false)
    // carries the members back to the controls.
    m_exchange.Text(m_ui->searchEdit, &m_strSearch);
    m_exchange.Check(m_ui->belowShopBaseCheck, &m_bBelowShopBase);
    m_exchange.Check(m_ui->zeroStockOnlyCheck, &m_bZeroStockOnly);
    m_exchange.Check(m_ui->hideZeroShopCheck, &m_bHideZeroShop);
    m_exchange.Check(m_ui->hideZeroWarehouseCheck, &m_bHideZeroWarehouse);
    m_exchange.Date(m_ui->dateFromEdit, &m_strDateFrom);
    m_exchange.Date(m_ui->dateToEdit, &m_strDateTo);
    m_exchange.Shown(m_ui->quantityEdit, &m_totals.quantity);
    m_exchange.Shown(m_ui->costEdit, &m_totals.cost);
    // Money with two decimals, however many the sum of the retail values carries.
    m_exchange.Shown(m_ui->marketValueEdit, &m_totals.marketValue, &MoneyText);
    m_exchange.Shown(m_ui->amountEdit, &m_totals.amount);
}

CInventoryDlg::~CInventoryDlg() = default;

void CInventoryDlg::UpdateData(bool save)
{
    m_exchange.Exchange(this, save);
}

// Checks the rights before any category file or query is built, so a refused operator gets the
// message and nothing else. Either failure ends the dialog with IDCANCEL and returns at once,
// leaving the remaining steps undone.
void CInventoryDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    const int rights = g_nUserRights;
    if (!InventoryAllowed(rights)) {
        // With the function's right, what is missing is a warehouse's.
        MessageBox::info(this, (rights & RIGHT_INVENTORY) ? MissingWarehouseRightText()
                                                          : u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_bWarehouseRight = WarehouseRightsOf(rights);
    if (IsAdministratorRights(rights)) {
        m_ui->yearEndButton->show();
        m_ui->yearEndButton->setEnabled(true);
    }
    const CPostingContext context = PostingContextFromApp();
    m_categories->SetStoresChanges(false);
    m_categories->SetCategoryFile(theApp.m_strDataFolder + u"产品类别.txt"_s, {});
    m_categories->Load(BuildOperatorCategoryFile(context, m_bWarehouseRight));
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // The statements listed later are all built from this one. Text such as " AND 1=0" and " Order
    // by 序号" is appended to it, so it has to end inside a WHERE condition and must not carry an
    // ORDER BY of its own.
    m_strSQL = InventoryBaseQuery(context);
    if (CompositeButtonsShown(context)) {
        m_ui->splitButton->show();
        m_ui->combineButton->show();
    }
    if (!open(m_strSQL + u" Order by 序号"_s)) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    FillGrid();
    const QDate today = platform::Clock::today();
    // The dates are set after FillGrid because that method starts with UpdateData(true), which
    // would replace them with whatever the date controls held. The 1 in the first format is a
    // literal digit: on 3 May 2012 the period runs from "2012-05-1" to "2012-05-03".
    m_strDateFrom = today.toString(u"yyyy-MM-1"_s);
    m_strDateTo = today.toString(u"yyyy-MM-dd"_s);
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

// Only notes the statement for the next read; FillGrid or ListFound executes it. The first call
// also asks the database for the fields and builds the columns, so it is the one that can fail. On
// failure m_fields stays empty, the previous statement is kept and the next call tries again.
bool CInventoryDlg::open(const db::BoundStatement& statement)
{
    // The columns come with the first statement; every later one lists the same table.
    if (m_fields.isEmpty()) {
        if (!RunGuarded(this, [&] {
                // The condition is true for no row, so the query yields the field descriptions
                // without any records.
                const db::BoundStatement none = m_strSQL + u" AND 1=0"_s;
                db::Recordset rs(*theApp.m_pConnection, none.sql, none.values);
                m_fields = FieldsOf(rs);
            }))
            return false;
        buildColumns();
    }
    m_strListed = statement;
    return true;
}

// Sets up the title row and the two-way map between fields and grid columns. In the titles and in
// m_map position 0 is the row number, so recordset field k sits at position k + 1; this is why
// code that goes from a column to a record subtracts 1 from fieldOfColumn.
void CInventoryDlg::buildColumns()
{
    m_nFieldCount = int(m_fields.size());
    m_strFieldNames = FieldTitles(m_fields);
    m_map = InventoryColumnMap(m_nFieldCount);
    m_nFieldWidths = InventoryFieldWidths(m_fields, PostingContextFromApp());
    m_grid.m_bEditable = true;
    m_grid.SetRowCount(1);
    m_grid.SetColumnCount(m_map.Columns());
    m_grid.SetFixedRowCount(1);
    // A grid with fewer columns than the frozen count fixes just those it has.
    m_grid.SetFixedColumnCount(std::min(kFrozenColumns, m_map.Columns()));
    for (int c = 0; c < m_map.Columns(); ++c) {
        const int field = m_map.fieldOfColumn[c];
        m_grid.SetItemText(0, c, m_strFieldNames.value(field));
        m_grid.SetItemFormat(0, c, kCentred);
        m_grid.SetColumnWidth(c, m_nFieldWidths.value(field));
    }
}

// Gives the grid column of a field, or -1 where there is none, which callers must test. The test
// for position > 0 turns away both an unknown name (-1) and the row number at position 0.
int CInventoryDlg::columnOf(const QString& field) const
{
    const int position = int(m_strFieldNames.indexOf(field));
    return position > 0 ? m_map.columnOfField.value(position, -1) : -1;
}

// A field without a column reads as an empty text, so callers need no check of their own.
QString CInventoryDlg::cellText(int row, const QString& field) const
{
    const int c = columnOf(field);
    return c < 0 ? QString() : m_grid.GetItemText(row, c);
}

// The exchange writes all bound controls, not only the totals, so the operator's input must have
// been taken into the members before. FillGrid does that in its first line, and the search
// callback does it when it fetches the text.
void CInventoryDlg::showTotals()
{
    UpdateData(false);
}

// Executes the statement kept by open() and rebuilds rows, totals and marks in a single pass over
// the records. The recordset is a member and stays open afterwards, because filled() may walk it
// again later. open() must have succeeded once before, as the columns come from m_map.
void CInventoryDlg::FillGrid()
{
    UpdateData(true);
    m_grid.SetRowCount(1);
    // Remembered texts are keyed by row and column. Kept across a new read, they would be matched
    // against whatever product now stands in that row.
    forgetFilled();
    m_totals = CInventoryTotals();
    QVector<quint32> formats(m_map.Columns(), kCentred);
    for (int c = 1; c < m_map.Columns(); ++c) {
        if (leftAligned(m_strFieldNames.value(m_map.fieldOfColumn[c])))
            formats[c] = kLeft;
    }
    // The columns are looked up by name once, before the loop. A field that has no column gives
    // -1, and number() below then counts it as 0.
    const int stock = columnOf(u"库存数"_s), cost = columnOf(u"成本价"_s),
              retail = columnOf(u"零售价"_s), issued = columnOf(u"出库金额"_s),
              shop = columnOf(u"门店数"_s), warehouse = columnOf(u"仓库数"_s),
              opening = columnOf(u"上期盘存"_s), in = columnOf(u"入库数"_s),
              out = columnOf(u"出库数"_s);
    const bool read = RunGuarded(this, [&] {
        m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strListed.sql,
                                                       m_strListed.values);
        db::Recordset& rs = *m_pRecordset;
        // The grid grows once, and each cell's text goes straight from the record into it.
        m_grid.SetRowCount(rs.recordCount() + 1);
        int r = 0;
        int shown = 0;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            ++r;
            const int progress = FillProgress(r);
            // The status bar is touched only when the figure changes, not for each record.
            if (progress != shown)
                ReportProgress(shown = progress);
            m_grid.SetRowHeight(r, 18);
            m_grid.SetItemText(r, 0, QString::number(r));
            for (int c = 1; c < m_map.Columns(); ++c) {
                m_grid.SetItemText(r, c, fieldtext::FieldText(rs, m_map.fieldOfColumn[c] - 1));
                m_grid.SetItemFormat(r, c, formats[c]);
            }
            // Reads the number back from the cell just filled, so totals and marks are worked out
            // from the very text the operator sees.
            auto number = [&](int c) {
                return c < 0 ? 0.0 : fieldtext::LeadingNumber(m_grid.GetItemText(r, c));
            };
            m_totals.AddFilled(number(stock), number(cost), number(retail), number(issued));
            const StockMark mark = InventoryMark(number(shop), number(warehouse), number(stock),
                                                 number(opening), number(in), number(out));
            if (mark != StockMark::None)
                m_grid.SetCellBackColor(r, kNameColumn, mark == StockMark::Green ? kGreen : kRed);
        }
        // Cuts the grid to the rows really read, should the count asked for in advance have been
        // higher.
        m_grid.SetRowCount(r + 1);
    });
    if (!read) {
        // A list that could not be read shows nothing rather than part of it.
        m_pRecordset.reset();
        m_grid.SetRowCount(1);
        m_totals = CInventoryTotals();
    }
    // The count includes the title row: three products give 4, so loops over products run from 1
    // while r < m_nRowCount. An empty list gives 1, and since the current row is then set to 1 as
    // well, the range checks in the handlers turn it away.
    m_nRowCount = m_grid.GetRowCount();
    m_totals.RoundFilled();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
    m_nCurrentRow = 1;
    showTotals();
    ReportProgress(0);
}

// Starts from the base query each time instead of narrowing the present list, so unticking a box
// brings its rows back. The chosen category and the four boxes apply together.
void CInventoryDlg::OnFilterChanged()
{
    UpdateData(true);
    CInventoryFilter filter;
    filter.categoryPath = m_strCategoryPath;
    filter.belowShopBase = m_bBelowShopBase;
    filter.zeroStockOnly = m_bZeroStockOnly;
    filter.hideZeroShop = m_bHideZeroShop;
    filter.hideZeroWarehouse = m_bHideZeroWarehouse;
    if (open(InventoryFilteredQuery(m_strSQL, filter)))
        FillGrid();
}

void CInventoryDlg::OnCategoryChosen(QTreeWidgetItem* item)
{
    // The path is kept in a member, so the category still holds when a box is ticked later; a
    // search clears it.
    m_strCategoryPath = m_categories->GetCategoryPath(item);
    OnFilterChanged();
}

// Searches the whole base list: the category is forgotten and the boxes are not applied. Matching
// happens here on the displayed texts, not in SQL. Rows are collected first and reach the grid
// only after the read has succeeded, so a failed read leaves the old rows standing.
void CInventoryDlg::ListFound(const QString& text)
{
    m_strCategoryPath.clear();
    if (!open(m_strSQL))
        return;
    const CSearchTerms terms = SplitSearchText(text);
    m_totals.StartSearch();
    forgetFilled();
    QVector<QStringList> rows;
    const bool read = RunGuarded(this, [&] {
        m_pRecordset = std::make_unique<db::Recordset>(*theApp.m_pConnection, m_strListed.sql,
                                                       m_strListed.values);
        db::Recordset& rs = *m_pRecordset;
        // The index comes from the recordset and is 0-based, without the shift that grid columns
        // need. The values are read from the record because a row is not yet in the grid when it
        // is judged.
        const int stock = rs.fieldIndex(u"库存数"_s), cost = rs.fieldIndex(u"成本价"_s),
                  retail = rs.fieldIndex(u"零售价"_s);
        auto number = [&](int field) {
            return field < 0 ? 0.0 : fieldtext::LeadingNumber(fieldtext::FieldText(rs, field));
        };
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            // The number is the one the row would have if kept, so kept rows are numbered without
            // gaps: with two kept, the next candidate is 3, and if it fails the one after it is 3
            // again. mid(1) leaves this number out of the match, or searching for "3" would hit
            // the list's third row.
            QStringList texts = ListRowTexts(rs, m_map, int(rows.size()) + 1);
            if (!RowMatches(texts.mid(1), terms))
                continue;
            m_totals.AddSearched(number(stock), number(cost), number(retail));
            rows.append(std::move(texts));
        }
    });
    if (!read)
        return;
    // The kept rows replace the list; they carry no marks (those belong to a fill).
    m_grid.SetRowCount(1);
    m_grid.SetRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        m_grid.SetRowHeight(i + 1, 18);
        m_grid.SetItemTexts(i + 1, 0, rows[i]);
    }
    m_nRowCount = m_grid.GetRowCount();
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
    showTotals();
}

// These three describe one listing and have to be dropped together. With the flag down, the next
// filled() reads from the recordset that belongs to the new list.
void CInventoryDlg::forgetFilled()
{
    m_filled.Clear();
    m_bFilledRead = false;
    m_storedTexts.clear();
}

// Gives the values behind the listed rows, looked up by the trimmed text of column 1, so they need
// not follow the grid's order.
CFilledRecords& CInventoryDlg::filled()
{
    // The list's recordset holds the values as they were read; they are taken over when a
    // write first needs them, so that a fill makes no value it only shows.
    if (!m_bFilledRead && m_pRecordset) {
        for (m_pRecordset->moveFirst(); !m_pRecordset->isEOF(); m_pRecordset->moveNext())
            m_filled.Remember(*m_pRecordset);
    }
    // Set even if there was no recordset to walk. The walk must happen once per listing only: a
    // second one would put the values as first read over those that OnStatistics and moveComposite
    // have remembered since.
    m_bFilledRead = true;
    return m_filled;
}

// Collects the grid for writing, with the exact stored value in place of a shortened text. Say a
// split leaves 7.5 in stock: the cell shows "7", m_storedTexts holds "7" and the remembered record
// holds 7.5. If the cell still reads "7", the row carries the display text of 7.5; if the operator
// typed 8, the texts differ and 8 goes. Typing the same "7" again counts as no edit.
GridRows CInventoryDlg::rowsForSave()
{
    const CFilledRecords& remembered = filled();
    GridRows rows;
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_map.Columns(); ++c)
            row.append(m_grid.GetItemText(r, c));
        // A cell that still shows what an operation stored goes as the stored value shows.
        const QVector<QVariant>* stored = remembered.Find(row.value(1).trimmed());
        for (int c = 1; stored && c < m_map.Columns(); ++c) {
            const auto found = m_storedTexts.constFind({r, c});
            if (found == m_storedTexts.constEnd() || found.value() != row[c])
                continue;
            const int field = m_map.fieldOfColumn[c] - 1;
            row[c] = fieldtext::DisplayText(m_fields[field].type, stored->value(field));
        }
        // The row was gathered in column order; the map puts its texts back at their field
        // positions.
        rows.append(RowByPosition(row, m_map));
    }
    return rows;
}

void CInventoryDlg::OnSave()
{
    GridRows rows = rowsForSave();
    QProgressBar* bar = m_ui->progress;
    // The lower bound is 1, so the maximum is kept from falling below it.
    bar->setRange(1, std::max(1, m_nRowCount));
    bar->show();
    CReport report;
    RunGuarded(this, [&] {
        SaveInventoryRows(PostingContextFromApp(), m_strListed, rows, filled(), report,
                          PacedBarSteps(bar));
    });
    bar->hide();
    // Shown whether or not the guarded save came through, with whatever the report has gathered by
    // then.
    ShowReport(this, report);
}

void CInventoryDlg::OnPrint()
{
    QVector<int> screen;
    for (int c = 0; c < m_grid.GetColumnCount(); ++c)
        screen.append(m_grid.GetColumnWidth(c));
    // The current screen widths are passed along with the width file. The resulting widths are
    // kept twice, by field position in m_nFieldWidths and by column in the grid, hence the detour
    // through fieldOfColumn.
    const QVector<int> widths =
        PrintWidthsFromFile(theApp.m_strDataFolder + u"打印库存列表宽.txt"_s, screen);
    for (int c = 0; c < widths.size(); ++c) {
        m_nFieldWidths[m_map.fieldOfColumn[c]] = widths[c];
        m_grid.SetColumnWidth(c, widths[c]);
    }
    m_grid.SetWindowText(u"库存"_s);
    CPrintJob job;
    for (const QString& name : {u"产品名称"_s, u"规格型号"_s, u"单位"_s, u"仓库数"_s, u"备注"_s}) {
        const int c = columnOf(name);
        if (c > 0)
            job.SetColumn(c, 1);
    }
    if (!print::Printer::choose(this))
        return;
    PrintGrid(&m_grid, job, this);
}

// Exports the cells as they stand in the grid, so edits not yet saved are included. Rows are
// handed over in column order, together with the map that relates them to the field titles.
void CInventoryDlg::OnExportExcel()
{
    GridRows rows;
    for (int r = 1; r < m_nRowCount; ++r) {
        QStringList row;
        for (int c = 0; c < m_map.Columns(); ++c)
            row.append(m_grid.GetItemText(r, c));
        rows.append(row);
    }
    const CInventoryExport out = InventoryExportRows(m_strFieldNames, m_map, rows);
    ExportSheet sheet;
    sheet.titles = out.titles;
    sheet.rows = out.rows;
    ExportSheetsToExcel({sheet}, this);
}

void CInventoryDlg::OnTradeHistory()
{
    if (m_nCurrentRow < 1 || m_nCurrentRow >= m_nRowCount)
        return;
    DialogMembers members;
    // nMode carries the product code as a number. The dialog is found by its registered name, so
    // its class need not be known here.
    members.nMode = int(fieldtext::LeadingNumber(cellText(m_nCurrentRow, u"产品编码"_s)));
    RunRegisteredDialog(u"CProductTradeHistoryDlg"_s, this, members);
}

// Copies the selected product's data into the query dialog before it opens. The dialog also gets a
// pointer to this grid and the row number; both stay valid because DoModal returns only when it
// has closed.
void CInventoryDlg::OnStockMovements()
{
    if (m_nCurrentRow < 1 || m_nCurrentRow >= m_nRowCount)
        return;
    const int row = m_nCurrentRow;
    CStockQueryDlg dlg(this);
    dlg.m_strProductCode = cellText(row, u"产品编码"_s);
    dlg.m_strCategory = cellText(row, u"产品类别"_s);
    dlg.m_strProductName = cellText(row, u"产品名称"_s);
    dlg.m_strUnit = cellText(row, u"单位"_s);
    dlg.m_strWarehouseCode = cellText(row, u"仓库代号"_s);
    dlg.m_dShopBase = fieldtext::LeadingNumber(cellText(row, u"门店基数"_s));
    dlg.m_dWarehouseQty = fieldtext::LeadingNumber(cellText(row, u"仓库数"_s));
    dlg.m_dShopQty = fieldtext::LeadingNumber(cellText(row, u"门店数"_s));
    dlg.m_pSourceGrid = &m_grid;
    dlg.m_nSourceRow = row;
    dlg.DoModal();
}

// Shifts just the period that OnStatistics uses; the list is not read again. When StepMonth
// reports failure, the controls are left alone.
void CInventoryDlg::OnPrevMonth()
{
    UpdateData(true);
    if (StepMonth(m_strDateFrom, -1, &m_strDateFrom, &m_strDateTo))
        UpdateData(false);
}

void CInventoryDlg::OnNextMonth()
{
    UpdateData(true);
    if (StepMonth(m_strDateFrom, 1, &m_strDateFrom, &m_strDateTo))
        UpdateData(false);
}

// Computes the stock figures of the listed products for the chosen period and writes them along
// with the operator's edits. Afterwards it reads the stored values back, puts the result texts
// into the cells and notes both, so that rowsForSave can recognise these cells later. The edits
// are gathered before the run, while the grid still shows what the operator typed.
void CInventoryDlg::OnStatistics()
{
    UpdateData(true);
    CStatisticsRun run;
    run.context = PostingContextFromApp();
    run.from = m_strDateFrom;
    run.to = m_strDateTo;
    // One entry per grid row, in order and without gaps: this is what lets result i below be
    // written to row i + 1.
    for (int r = 1; r < m_nRowCount; ++r)
        run.rows.append({m_grid.GetItemText(r, 1), cellText(r, u"库存数"_s)});
    // The operator's edits go in the same transaction.
    GridRows edited = rowsForSave();
    CGridWriteBack writer(*run.context.connection, m_strListed, InventoryWriteBackOptions());
    // The callback holds writer and edited by reference, so both have to live until the run is
    // over.
    run.alsoWrite = [&] { writer.Write(edited, filled()); };
    QProgressBar* bar = m_ui->progress;
    bar->setRange(1, std::max(1, m_nRowCount));
    bar->show();
    // Both bars move one position a frame at most: painting one costs more than a product.
    CProgressPace pace;
    run.progress = [bar, &pace](int row) {
        if (!pace.Due())
            return;
        bar->setValue(row + 1);
        ReportProgress(Wrapped(row + 2));
    };
    CReport report;
    // The outer optional is empty when the run gave no result at all; an inner one is empty when a
    // single product has none, and that row is then left as it is.
    std::optional<QVector<std::optional<CStatisticsCells>>> cells;
    RunGuarded(this, [&] { cells = RunStockStatistics(run, report); });
    bar->hide();
    ReportProgress(0);
    if (!cells) {
        ShowReport(this, report);
        return;
    }
    // Reached only with results in hand; without them the method has already returned and the
    // cells are unchanged.
    writer.Apply(edited, filled());

    // The cells show what was stored; the list remembers the stored values, so that a later
    // 保存 leaves them alone unless the operator edits them.
    QHash<qint64, QVector<QVariant>> stored;
    // The order matters: position k here, in the SELECT below and in texts[] further down must
    // mean the same field. A column added to one has to be added to the others at the same place.
    const QStringList columns = {u"入库数"_s,   u"出库数"_s, u"出库金额"_s,
                                 u"上期盘存"_s, u"仓库数"_s, u"库存数"_s};
    RunGuarded(this, [&] {
        db::Backend& b = theApp.m_pConnection->backend();
        const CSqlNames n(b);
        QStringList names{n(u"产品编码"_s)};
        for (const QString& c : columns)
            names.append(n(c));
        for (const QVariantList& row :
             QueryRows(b, u"SELECT %1 FROM %2"_s.arg(names.join(u", "_s), n(u"产品"_s)))) {
            // The code in row[0] becomes the key and is cut from the values, so value k belongs to
            // columns[k]. One query over the table serves all rows, instead of one per product.
            stored.insert(row[0].toLongLong(), QVector<QVariant>(row.begin() + 1, row.end()));
        }
    });
    for (int i = 0; i < cells->size(); ++i) {
        const std::optional<CStatisticsCells>& c = (*cells)[i];
        if (!c)
            continue;
        const int r = i + 1;
        const QString texts[] = {c->in,      c->out,          c->amount,
                                 c->opening, c->warehouseQty, c->stockQty};
        const QString key = m_grid.GetItemText(r, 1).trimmed();
        const QVector<QVariant>* before = filled().Find(key);
        // Works on a copy, so the remembered record changes in one step when Remember is called
        // after the loop. A product that was not remembered has no values and stays that way.
        QVector<QVariant> values = before ? *before : QVector<QVariant>();
        const auto now = stored.constFind(ProductCodeOf(key).value_or(0));
        for (int k = 0; k < columns.size(); ++k) {
            const int column = columnOf(columns[k]);
            if (column < 0)
                continue;
            m_grid.SetItemText(r, column, texts[k]);
            // Noting the very text put in the cell is what marks it as stored; any other text
            // found there later is an edit.
            m_storedTexts.insert({r, column}, texts[k]);
            const int field = m_map.fieldOfColumn[column] - 1;
            if (before && now != stored.constEnd() && field < values.size())
                values[field] = now.value().value(k);
        }
        if (before)
            m_filled.Remember(key, values);
        // Grey stands for a result that agrees and green for one that does not; either replaces
        // the mark left by the fill.
        m_grid.SetCellBackColor(r, kNameColumn, c->agrees ? kGrey : kGreen);
    }
    m_grid.viewport()->update();
    ShowReport(this, report);
}

// Carries stock over as the new opening count, after a check that depends on the chosen category
// and a question to the operator. The result goes into the cells of the listed products only; rows
// whose first column holds no product code are passed over.
void CInventoryDlg::OnYearEndStocktake()
{
    UpdateData(true);
    if (const std::optional<QString> refusal = YearEndRefusal(m_strCategoryPath)) {
        MessageBox::show(this, *refusal, u"提示"_s);
        return;
    }
    if (MessageBox::question(this, YearEndQuestion(), MessageBox::Icon::Information) != ui::IDYES)
        return;
    int counter = 0;
    CProgressPace pace;
    QHash<qint64, QString> opening;
    const bool done = RunGuarded(this, [&] {
        opening = CarryStockForward(PostingContextFromApp(), [&counter, &pace] {
            ++counter;
            if (pace.Due())
                ReportProgress(Wrapped(counter));
        });
    });
    ReportProgress(0);
    if (!done)
        return;
    if (opening.isEmpty())
        MessageBox::info(this, YearEndNothingCarried(PostingContextFromApp().now.date()));
    // 产品 is not written here: the cells count as edited, for the operator's next 保存.
    const int column = columnOf(u"上期盘存"_s);
    if (column < 0)
        return;
    for (int r = 1; r < m_nRowCount; ++r) {
        const std::optional<qint64> code = ProductCodeOf(m_grid.GetItemText(r, 1));
        if (!code)
            continue;
        // A product without a carried count gets "0". After an empty carry this applies to each
        // listed product, as the method goes on after the message.
        m_grid.SetItemText(r, column, opening.value(*code, u"0"_s));
        // Without this, a cell could still pass for stored: if the statistics had left "0" there
        // and the carry writes "0" too, rowsForSave would send the remembered value instead of
        // this one.
        m_storedTexts.remove({r, column});
    }
    // Setting cells from code does not go through the end of an edit, which is what otherwise
    // brings up this button.
    m_ui->saveButton->show();
    m_ui->saveButton->setEnabled(true);
    m_grid.viewport()->update();
}

// Opens the parts list of the row's product, with the product code in nMode and a title of the
// form name(specification).
void CInventoryDlg::openPartsEditor(int row)
{
    DialogMembers members;
    members.strDocType = u"拆分"_s;
    members.nMode = int(fieldtext::LeadingNumber(cellText(row, u"产品编码"_s)));
    members.strTitle = cellText(row, u"产品名称"_s) + u'(' + cellText(row, u"规格型号"_s) + u')';
    RunRegisteredDialog(u"CPurchaseDlg"_s, nullptr, members);
}

// The common course of splitting and combining; the direction only changes the messages and the
// stock move. Both a composite without parts and an answer other than yes lead to the parts
// editor, so the list can be entered or corrected, and no stock is moved in either case.
void CInventoryDlg::moveComposite(CompositeMove move)
{
    const int row = m_nCurrentRow;
    if (row < 1 || row >= m_nRowCount) {
        MessageBox::show(this, CompositeNoRowMessage(move), u"提示"_s);
        return;
    }
    const qint64 composite = qint64(fieldtext::LeadingNumber(cellText(row, u"产品编码"_s)));
    QVector<CCompositePart> parts;
    if (!RunGuarded(this, [&] { parts = ReadCompositeParts(*theApp.m_pConnection, composite); }))
        return;
    if (parts.isEmpty()) {
        openPartsEditor(row);
        return;
    }
    const QString question =
        CompositeQuestion(move, cellText(row, u"产品名称"_s), cellText(row, u"规格型号"_s), parts);
    if (MessageBox::question(this, question, MessageBox::Icon::Information) != ui::IDYES) {
        openPartsEditor(row);
        return;
    }
    CReport report;
    std::optional<CCompositeCounts> counts;
    RunGuarded(this, [&] {
        counts = MoveCompositeStock(PostingContextFromApp(), move, composite, parts, report);
    });
    // Empty if the move did not come through; the cells and remembered values then stay as they
    // were, and only the report is shown.
    if (counts) {
        // Both cells show the whole part of the new counts; the list remembers the exact ones.
        const QString key = m_grid.GetItemText(row, 1).trimmed();
        const QVector<QVariant>* before = filled().Find(key);
        QVector<QVariant> values = before ? *before : QVector<QVariant>();
        const std::pair<QString, double> cells[] = {{u"库存数"_s, counts->stockQty},
                                                    {u"仓库数"_s, counts->warehouseQty}};
        for (const auto& [name, value] : cells) {
            const int column = columnOf(name);
            if (column < 0)
                continue;
            // The cast cuts towards zero, so 7.5 shows as "7". The same text goes into
            // m_storedTexts, while the exact 7.5 goes into the remembered values.
            const QString text = QString::number(qint64(value));
            m_grid.SetItemText(row, column, text);
            m_storedTexts.insert({row, column}, text);
            const int field = m_map.fieldOfColumn[column] - 1;
            // Also covers a product that was not remembered: values is then empty and nothing is
            // written to it.
            if (field < values.size())
                values[field] = value;
        }
        if (before)
            m_filled.Remember(key, values);
        m_grid.viewport()->update();
    }
    ShowReport(this, report);
}

void CInventoryDlg::OnSplit()
{
    moveComposite(CompositeMove::Split);
}

void CInventoryDlg::OnCombine()
{
    moveComposite(CompositeMove::Assemble);
}

// Serves the close button as well as cancelling. Edits not yet saved are dropped without a
// question.
void CInventoryDlg::OnCancel()
{
    m_grid.SetRowCount(0);
    m_grid.viewport()->update();
    EndDialog(ui::IDCANCEL);
}

// --- logo and splitter ---

void CInventoryDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    // Qt can deliver resize events before OnInitDialog has run and after the dialog has ended; the
    // pane is to hear only of those in between.
    if (!m_ui || !isInitialised() || isEnded())
        return;
    m_pane.OnDialogResized();
}
