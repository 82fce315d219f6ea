/*
 * Runs a stock-in or stock-out slip: a category tree and product catalogue above, the slip's lines
 * below, both in grids. Opening reserves a header row whose number the slip carries. Lines then
 * come from a clicked product, a line form, a new product or a document read in, and the line grid
 * itself is their store: totals, saving and printing read its cells. Box contents pass through
 * members by UpdateData, so handlers read them before using or rewriting them. Changes to orders
 * caused by reading documents pile up in m_orderChanges until a save succeeds. Cancel saves and
 * closes; Continue saves and starts the next slip in the same dialog.
 */
#include "inventory/StockSlipDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/Warehouses.h"
#include "inventory/StockLineDlg.h"
#include "inventory/rules/SlipCatalogue.h"
#include "masterdata/ProductDetailDlg.h"
#include "masterdata/rules/CatalogSaver.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "posting/ListColumns.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_StockSlipDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <cmath>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The ids are those of the dialog's controls: 1001 is the catalogue grid, 1003 the line grid, 1020
// and 1021 the splitter bars named in the constructor. An id changed there has to change here too,
// or the control stops following the dialog's size.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},    {2, LAYOUT_MOVE_XY, 100},
    {1106, LAYOUT_MOVE_Y, 100},  {4, LAYOUT_MOVE_XY, 100},
    {1018, LAYOUT_MOVE_XY, 100}, {1115, LAYOUT_MOVE_Y, 100},
    {7, LAYOUT_MOVE_XY, 100},    {1161, LAYOUT_MOVE_XY, 100},
    {5, LAYOUT_MOVE_XY, 100},    {3, LAYOUT_MOVE_XY, 100},
    {1000, LAYOUT_GROW_Y, 100},  {1020, LAYOUT_GROW_Y, 100},
    {1021, LAYOUT_GROW_XY, 100}, {1001, LAYOUT_GROW_X, 100},
    {1003, LAYOUT_GROW_XY, 100}, {1022, LAYOUT_GROW_XY, 100},
    {1026, LAYOUT_GROW_X, 100},  {1102, LAYOUT_MOVE_X, 100},
    {1101, LAYOUT_MOVE_X, 100},  {1104, LAYOUT_MOVE_XY, 100},
    {1099, LAYOUT_MOVE_XY, 100}, {1105, LAYOUT_MOVE_XY, 100},
    {1007, LAYOUT_MOVE_XY, 100}, {1032, LAYOUT_MOVE_XY, 100},
    {1009, LAYOUT_MOVE_XY, 100}, {1098, LAYOUT_GROW_X_MOVE_Y, 100},
    {1067, LAYOUT_MOVE_Y, 100},  {1066, LAYOUT_GROW_X_MOVE_Y, 100},
    {1103, LAYOUT_MOVE_Y, 100},  {1096, LAYOUT_MOVE_XY, 100},
    {8, LAYOUT_MOVE_XY, 100},
};

// The line grid's columns 1..18.
const char16_t* const kLineFields[] = {
    u"序号",     u"出入库单编码", u"日期",     u"产品编码", u"产品类别", u"产品名称",
    u"数量",     u"单位",         u"理由",     u"产品编号", u"出入库",   u"内部调整",
    u"单据编号", u"库存余数",     u"仓库名称", u"仓库代号", u"备注",     u"单价"};
// Hidden means a column of width 0, not an absent one: Lines() still reads these cells, so their
// texts go into the saved slip with the visible ones.
const char16_t* const kHiddenLineFields[] = {u"序号",     u"出入库单编码", u"日期",     u"产品编码",
                                             u"产品类别", u"出入库",       u"内部调整", u"库存余数",
                                             u"仓库名称", u"仓库代号"};

// The catalogue shows these first; every other field of 产品 follows in a hidden column.
const char16_t* const kShownCatalogueFields[] = {u"产品名称", u"规格型号", u"单位",
                                                 u"仓库数",   u"产品编号", u"颜色",
                                                 u"备注",     u"入库数",   u"出库数"};

constexpr int kFirstFillRows = 51;

// Column width in pixels, 10 for each character, from the larger of the field's size and its
// name's length, with a ceiling of 15 characters. A Double named 仓库数 gives max(8, 6) = 8, so 80;
// an integer of the same name gives max(4, 6) = 6, so 60; a date counts as 255 and ends at 150.
int fieldWidth(const db::FieldInfo& field)
{
    int size = field.definedSize;
    if (field.type == db::FieldType::Date)
        size = 255;
    else if (field.type == db::FieldType::Double)
        size = 8;
    else if (field.type == db::FieldType::Integer || field.type == db::FieldType::SmallInt)
        size = 4;
    return 10 * std::min(15, std::max(size, text::gbkLength(field.name)));
}

bool leftAligned(const QString& field)
{
    return IsProductTextField(field);
}

} // namespace

// Only wires things together: the pane, the grids, the buttons and the boxes bound to members.
// Nothing is read from the database here; that waits for OnInitDialog, which can still refuse to
// open the dialog.
CStockSlipDlg::CStockSlipDlg(QWidget* parent) : CLayoutDialog(parent), m_ui(new Ui::CStockSlipDlg)
{
    m_ui->setupUi(this);
    m_templateSize = size();
    CCataloguePane::Controls pane;
    pane.gridId = 1001;
    pane.tree = m_ui->tree;
    pane.editCategories = m_ui->editCategoriesButton;
    pane.pictureFrame = m_ui->pictureFrame;
    pane.picture = &m_picture;
    pane.searchEdit = m_ui->searchEdit;
    pane.findButton = m_ui->findButton;
    pane.searchRow = {m_ui->searchEdit, m_ui->findButton};
    pane.verticalPlace = m_ui->vSplitterPlace;
    pane.horizontalPlace = m_ui->hSplitterPlace;
    m_pane.Attach(pane);
    m_categories = m_pane.Categories();
    m_pane.OnCategoryChosen([this](QTreeWidgetItem* item) { OnCategorySelChanging(item); });
    // The horizontal bar lies 10 pixels above the lines' group, 5 pixels high.
    CCataloguePane::Bars bars;
    // Both places are worked out at each call, not once, because the frames they depend on move
    // when the dialog is resized or a bar is dragged. With the lines' group at y = 400 the
    // horizontal bar starts at 385 and is 5 high.
    bars.vertical = [this] { return CCataloguePane::Bar{m_ui->vSplitterPlace->geometry(), 1020}; };
    bars.horizontal = [this] {
        const QRect place = m_ui->hSplitterPlace->geometry();
        const int bottom = m_ui->linesGroup->geometry().top() - 10;
        return CCataloguePane::Bar{QRect(place.left(), bottom - 5, place.width(), 5), 1021};
    };
    m_pane.SetBars(std::move(bars));
    DDX_Grid(this, 1003, m_gridLines);

    connect(m_ui->okButton, &QPushButton::clicked, this, &CStockSlipDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CStockSlipDlg::OnCancel);
    connect(m_ui->continueButton, &QPushButton::clicked, this, &CStockSlipDlg::OnContinue);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CStockSlipDlg::OnDeleteLine);
    connect(m_ui->queryButton, &QPushButton::clicked, this, &CStockSlipDlg::OnStockQuery);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CStockSlipDlg::OnPrint);
    connect(m_ui->addProductButton, &QPushButton::clicked, this, &CStockSlipDlg::OnAddProduct);
    connect(m_ui->readOrderButton, &QPushButton::clicked, this,
            &CStockSlipDlg::ImportProductionOrder);
    connect(m_ui->readReceiptButton, &QPushButton::clicked, this,
            &CStockSlipDlg::ImportPurchaseReceipt);
    connect(m_ui->stockChangeCheck, &QCheckBox::clicked, this, &CStockSlipDlg::OnStockChangeBox);
    // textEdited fires for typing but not for setText, so UpdateData(false) can fill these two
    // boxes without setting off the handlers that rewrite every line.
    connect(m_ui->docNoEdit, &QLineEdit::textEdited, this, &CStockSlipDlg::OnDocNoChanged);
    connect(m_ui->dateEdit, &QLineEdit::textEdited, this, &CStockSlipDlg::OnDateChanged);
    m_gridCatalogue.OnFocusChanged(this, [this](int row, int) { OnCatalogueClick(row); });
    m_gridLines.OnFocusChanged(this, [this](int row, int) { OnLineGridClick(row); });
    // A typed quantity counts in 数量合计 as soon as its cell's edit ends (also a cut or a paste).
    connect(&m_gridLines, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_ENDEDIT && n.row >= 1)
            OnLineEdited();
    });
    CCataloguePane::Search search;
    // The box is read into its member at the moment of the search; without that the pane would get
    // the text of the last exchange.
    search.text = [this] {
        UpdateData(true);
        return m_strSearchText;
    };
    search.find = [this](const QString& text) { FindProducts(text); };
    search.focus = CCataloguePane::SearchFocus::BoxWhenNoneFound;
    m_pane.SetSearch(std::move(search));
    CCataloguePane::Click click;
    // Any row clicked gives the search box the product's name.
    click.taken = [this](int row, int) {
        m_strSearchText = CatalogueText(row, u"产品名称"_s);
        m_nCatalogueRow = row;
    };
    click.product = [this](int row, int) { TakeProduct(row); };
    click.code = [this](int row) { return CatalogueText(row, u"产品编码"_s).trimmed(); };
    m_pane.SetClick(std::move(click));
    // The vertical bar trades width between the tree and the lists, the horizontal one height
    // between the catalogue and the lines.
    m_pane.SetNeighbours({{},
                          {&m_gridLines, m_ui->linesGroup, m_ui->catalogueGroup, m_ui->remarkEdit},
                          {m_ui->slipNoLabel, m_ui->slipNoEdit, m_ui->docNoEdit, m_ui->docNoLabel,
                           m_ui->remarkLabel},
                          {}},
                         {{m_ui->catalogueGroup},
                          {&m_gridLines, m_ui->linesGroup},
                          {m_ui->slipNoLabel, m_ui->slipNoEdit, m_ui->docNoLabel, m_ui->docNoEdit,
                           m_ui->dateEdit, m_ui->dateLabel},
                          {}});

    // Ties each box to its member for UpdateData. A box missing from this list would neither reach
    // the members nor be refreshed from them.
    m_exchange.Text(m_ui->searchEdit, &m_strSearchText);
    m_exchange.Text(m_ui->remarkEdit, &m_strRemark);
    m_exchange.Text(m_ui->approverEdit, &m_strApprover);
    m_exchange.Text(m_ui->handlerEdit, &m_strHandler);
    m_exchange.Shown(m_ui->slipNoEdit, &m_strSlipNo);
    m_exchange.Date(m_ui->dateEdit, &m_strDate);
    m_exchange.Text(m_ui->docNoEdit, &m_strDocNo);
    m_exchange.Check(m_ui->stockChangeCheck, &m_bStockChange);
    m_exchange.Shown(m_ui->totalEdit, &m_dQuantityTotal);
}

CStockSlipDlg::~CStockSlipDlg() = default;

// With save true the boxes go into the members, with false the members go into the boxes. A
// handler that ends with false should begin with true, otherwise what the clerk has typed since
// the last exchange is overwritten by old member values.
void CStockSlipDlg::UpdateData(bool save)
{
    m_exchange.Exchange(this, save);
}

void CStockSlipDlg::OnInitDialog()
{
    resize(m_templateSize);
    CLayoutDialog::OnInitDialog();
    // Checked before any grid is built or header reserved, so a refused operator leaves no
    // reserved slip number behind.
    if (!StockSlipAllowed(g_nUserRights)) {
        // With the function's right, what is missing is a warehouse's.
        MessageBox::info(this, (g_nUserRights & RIGHT_STOCK_SLIP) ? MissingWarehouseRightText()
                                                                  : u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_bWarehouseAllowed = WarehouseRightsOf(g_nUserRights);
    // Every mode other than Out counts as stock-in here, for the captions as well as the import
    // buttons.
    const bool stockIn = m_nMode != CStockSlip::Out;
    const bool simple = theApp.m_bSimpleEdition;
    const CPostingContext context = PostingContextFromApp();

    m_categories->SetStoresChanges(false);
    m_categories->SetCategoryFile(theApp.m_strDataFolder + u"产品类别.txt"_s, {});
    m_categories->Load(BuildOperatorCategoryFile(context, m_bWarehouseAllowed));

    // At most one import button shows: purchase receipts for a stock-in at a warehouse whose name
    // contains 材料, production orders in every other case, and neither in the simple edition.
    const bool materials = stockIn && theApp.m_strWarehouseName.contains(u"材料"_s);
    m_ui->readReceiptButton->setVisible(!simple && materials);
    m_ui->readOrderButton->setVisible(!simple && !materials);
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // The order matters: BuildCatalogueGrid creates m_saver and the column maps that FillCatalogue
    // needs. The header is reserved only once the catalogue has been filled, so a failure there
    // uses up no slip number.
    const bool ready = RunGuarded(this, [&] {
        BuildCatalogueGrid();
        FillCatalogue();
        ReserveHeader();
        BuildLineGrid();
    });
    // Without a slip number the lines would belong to no header, so an empty one closes the dialog
    // just as a failed step does.
    if (!ready || m_strSlipNo.isEmpty()) {
        EndDialog(ui::IDCANCEL);
        return;
    }

    setWindowTitle(stockIn ? u"入库"_s : u"出库"_s);
    m_ui->linesGroup->setTitle(stockIn ? u"入库单"_s : u"出库单"_s);
    m_ui->slipNoLabel->setText(stockIn ? u"入库单编号:"_s : u"出库单编号:"_s);
    m_ui->dateLabel->setText(stockIn ? u"入库日期:"_s : u"出库日期:"_s);
    PlaceOverMainView(this);

    if (!stockIn)
        m_ui->stockChangeCheck->setText(u"库存数减少"_s);
    bool present = false;
    // present tells whether the option was found stored. If it was, only the administrator may
    // change the box; if not, any operator admitted to the dialog may set it, and OnCancel stores
    // the choice.
    m_bStockChange = ReadStockChangeOption(theApp.m_strAppFolder, m_nMode, &present);
    if (present && g_nUserRights != RIGHTS_ADMIN)
        m_ui->stockChangeCheck->setEnabled(false);
    m_ui->deleteButton->setEnabled(false);
    // Brings the number, date and handler set by ReserveHeader, and the option just read, into the
    // boxes.
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

// The header row this slip owns from now on: a void one claimed again or a new one.
void CStockSlipDlg::ReserveHeader()
{
    // Also runs for each following slip from OnContinue, so a date or handler typed for the
    // previous slip gives way to today and the current operator. Approver and remark are not
    // touched.
    const CPostingContext context = PostingContextFromApp();
    m_strHandler = theApp.m_strOperator;
    m_strDate = context.now.date().toString(u"yyyy-MM-dd"_s);
    m_strSlipNo = QString::number(CStockSlipSaver(context).Reserve(m_nMode));
}

void CStockSlipDlg::BuildLineGrid()
{
    // The condition is never true: the query is opened for its field list alone and reads no rows.
    db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 出入库明细 WHERE 1=0"_s);
    // Captions by the table's field order; a missing file or line keeps the field's name.
    bool ok = false;
    const QStringList captionLines =
        text::readLines(theApp.m_strAppFolder + u"出入库明细显示字段.txt"_s, &ok);
    QHash<QString, QString> captions;
    QHash<QString, int> widths;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const db::FieldInfo& field = rs.fieldInfo(i);
        // The file's lines are matched by position, line i to the table's field i, not by name. A
        // field inserted in the middle of the table therefore needs a line at the same place in
        // the file.
        captions.insert(field.name, i < captionLines.size() ? captionLines[i] : field.name);
        widths.insert(field.name, fieldWidth(field));
    }
    // Column 0 holds the row number, so field c - 1 of the list sits in column c and m_lineColumn
    // holds values from 1 up.
    const int columns = int(std::size(kLineFields));
    m_gridLines.StartList(columns + 1);
    m_strLineCaptions[0] = u"序号"_s;
    m_gridLines.SetItemText(0, 0, m_strLineCaptions[0]);
    m_gridLines.SetColumnWidth(0, 40);
    m_gridLines.SetItemFormat(0, 0, CGridCtrl::DT_CENTER | CGridCtrl::DT_NOPREFIX);
    for (int c = 1; c <= columns; ++c) {
        const QString field = QString::fromUtf16(kLineFields[c - 1]);
        m_lineColumn.insert(field, c);
        m_strLineCaptions[c] = captions.value(field, field);
        m_gridLines.SetItemText(0, c, m_strLineCaptions[c]);
        m_gridLines.SetItemFormat(0, c, CGridCtrl::DT_CENTER | CGridCtrl::DT_NOPREFIX);
        const bool hidden = std::any_of(std::begin(kHiddenLineFields), std::end(kHiddenLineFields),
                                        [&](const char16_t* h) { return field == h; });
        // A listed field that the table lacks still gets its column, 100 wide and with its own
        // name as caption.
        m_gridLines.SetColumnWidth(c, hidden ? 0 : widths.value(field, 100));
    }
    m_gridLines.m_bEditable = true;
    m_gridLines.m_crBack = QColor(70, 160, 80);
    // The count includes the caption row: 1 means no lines, and lines occupy rows 1 to
    // m_nLineRowCount - 1.
    m_nLineRowCount = 1;
}

// Puts the chosen fields of 产品 first and the remaining ones behind them at width 0. The hidden
// columns are needed: ProductOfRow reads the product code and units from the grid, and a search
// looks through them.
void CStockSlipDlg::BuildCatalogueGrid()
{
    m_saver = std::make_unique<CCatalogSaver>(*theApp.m_pConnection);
    const QStringList& names = m_saver->FieldNames(); // by position, [0] the row number
    QHash<QString, int> widths;
    {
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 产品 WHERE 1=0"_s);
        for (int i = 0; i < rs.fieldCount(); ++i)
            widths.insert(rs.fieldInfo(i).name, fieldWidth(rs.fieldInfo(i)));
    }
    QVector<int> order; // field positions by column
    // Position gives the field's place in the saver's list; a name without a place above 0 is
    // passed over, so the columns close up and shownCount shrinks with them.
    for (const char16_t* shown : kShownCatalogueFields) {
        const int p = m_saver->Position(QString::fromUtf16(shown));
        if (p > 0)
            order.append(p);
    }
    const qsizetype shownCount = order.size();
    for (int p = 1; p < names.size(); ++p) {
        if (!order.contains(p))
            order.append(p);
    }
    m_catalogueColumn.clear();
    // Maps grid column to field position. The leading 0 stands for the row number column, which
    // has no field, and keeps the two indexes in step.
    m_catalogueFieldOfColumn = QVector<int>{0} + order;
    m_catalogueFormat.fill(0, m_catalogueFieldOfColumn.size());
    m_gridCatalogue.StartList(int(m_catalogueFieldOfColumn.size()));
    m_gridCatalogue.SetItemText(0, 0, u"序号"_s);
    m_gridCatalogue.SetColumnWidth(0, 40);
    m_gridCatalogue.SetItemFormat(0, 0, CGridCtrl::DT_CENTER | CGridCtrl::DT_NOPREFIX);
    for (int c = 1; c < m_catalogueFieldOfColumn.size(); ++c) {
        const QString& field = names[m_catalogueFieldOfColumn[c]];
        m_catalogueColumn.insert(field, c);
        m_catalogueFormat[c] = (leftAligned(field) ? CGridCtrl::DT_LEFT : CGridCtrl::DT_CENTER) |
                               CGridCtrl::DT_NOPREFIX;
        m_gridCatalogue.SetItemText(0, c, field);
        m_gridCatalogue.SetItemFormat(0, c, CGridCtrl::DT_CENTER | CGridCtrl::DT_NOPREFIX);
        // With all nine shown fields found, columns 1 to 9 get a width and those from 10 on get 0.
        m_gridCatalogue.SetColumnWidth(c, c <= shownCount ? widths.value(field) : 0);
    }
    m_pane.SetFormats(m_catalogueFormat);
    m_gridCatalogue.m_bEditable = false;
}

// A field without a column reads as an empty text. Real columns start at 1, so -1 from the lookup
// can't be taken for the row number column.
QString CStockSlipDlg::LineText(int row, const QString& field) const
{
    const int c = m_lineColumn.value(field, -1);
    return c > 0 ? m_gridLines.GetItemText(row, c) : QString();
}

// A field the grid has no column for is dropped silently, so a line may carry more fields than the
// grid holds, but those don't reach the save.
void CStockSlipDlg::SetLineText(int row, const QString& field, const QString& text)
{
    const int c = m_lineColumn.value(field, -1);
    if (c > 0)
        m_gridLines.SetItemText(row, c, text);
}

QString CStockSlipDlg::CatalogueText(int row, const QString& field) const
{
    const int c = m_catalogueColumn.value(field, -1);
    return c > 0 ? m_gridCatalogue.GetItemText(row, c) : QString();
}

// Collects the lines from the cells, so whatever the clerk has edited is what gets saved. An empty
// cell is left out of its line: a missing key means empty. The order is that of the rows, which
// SaveStockSlip relies on to find a refused line again.
QVector<CStockSlipLine> CStockSlipDlg::Lines() const
{
    QVector<CStockSlipLine> lines;
    for (int r = 1; r < m_nLineRowCount; ++r) {
        CStockSlipLine line;
        for (auto it = m_lineColumn.begin(); it != m_lineColumn.end(); ++it) {
            const QString text = m_gridLines.GetItemText(r, it.value());
            if (!text.isEmpty())
                line.insert(it.key(), text);
        }
        lines.append(line);
    }
    return lines;
}

// The old count is the index of the new row: with two lines the count is 3, the new line goes into
// row 3 under number 3, and the count becomes 4.
void CStockSlipDlg::AppendLine(const CStockSlipLine& line)
{
    const int row = m_nLineRowCount;
    m_gridLines.SetRowCount(row + 1);
    m_gridLines.SetRowHeight(row, 18);
    m_gridLines.SetItemText(row, 0, QString::number(row));
    for (auto it = line.begin(); it != line.end(); ++it)
        SetLineText(row, it.key(), it.value());
    m_nLineRowCount = row + 1;
}

// Keeps the caption row, and with no line left to delete the delete button goes off and the total
// returns to 0.
void CStockSlipDlg::ClearLines()
{
    m_gridLines.SetRowCount(1);
    m_nLineRowCount = 1;
    m_ui->deleteButton->setEnabled(false);
    CountQuantities();
}

// --- the catalogue ---

// cells: the product's texts by field position, [0] unused (as the catalogue reader gives them).
QStringList CStockSlipDlg::CatalogueRowTexts(int row, const QStringList& cells) const
{
    // The row number comes first, then the fields in column order rather than table order.
    // cells.value gives an empty text where the product has fewer fields than the grid has
    // columns.
    QStringList texts;
    texts.reserve(m_catalogueFieldOfColumn.size());
    texts.append(QString::number(row));
    for (int c = 1; c < m_catalogueFieldOfColumn.size(); ++c)
        texts.append(cells.value(m_catalogueFieldOfColumn[c]));
    return texts;
}

// Returns a view, not a copy, so a caller that keeps the text has to copy it before the record is
// read again. A field beyond the record's end reads as empty.
QStringView CStockSlipDlg::CatalogueCell(const CCatalogRowTexts& record, int c) const
{
    const auto p = size_t(m_catalogueFieldOfColumn[c]);
    return p < record.ends.size() ? record.Cell(p) : QStringView();
}

void CStockSlipDlg::SetCatalogueRow(int row, const QStringList& cells)
{
    m_gridCatalogue.SetRowHeight(row, 18);
    m_gridCatalogue.SetItemTexts(row, 0, CatalogueRowTexts(row, cells));
    for (int c = 1; c < m_catalogueFormat.size(); ++c)
        m_gridCatalogue.SetItemFormat(row, c, m_catalogueFormat[c]);
}

// Takes how by value because a search is moved out of it below; the caller's settings stay as they
// were. Returns the grid's row count, caption row included.
int CStockSlipDlg::FillCatalogueRows(db::Recordset& rs, CCataloguePane::Fill how)
{
    const CCatalogRowReader reader(*m_saver, rs);
    CCatalogRowTexts record; // the current record's texts, read once
    bool read = false;
    // The search text is taken out of how and held by the filter, so this filter alone decides
    // which products are kept.
    if (!how.search.isEmpty()) {
        // A search looks into the record's texts before a row is made of them.
        how.kept = [&, search = std::exchange(how.search, QString())](const db::Recordset&) {
            reader.Read(record);
            read = true;
            // Starts at column 1, so the row number is not searched, while hidden fields are. The
            // comparison respects upper and lower case.
            for (int c = 1; c < m_catalogueFieldOfColumn.size(); ++c) {
                if (CatalogueCell(record, c).contains(search))
                    return true;
            }
            return false;
        };
    }
    return m_pane.FillRows(
        rs,
        [&](const db::Recordset&, int row) {
            // When a search is running, the filter has already read this record, and its texts are
            // used again. Without a search they are read here.
            if (!read)
                reader.Read(record);
            // Cleared once the row is made, so that one record's texts are never taken for the
            // next one's.
            read = false;
            QStringList texts;
            texts.reserve(m_catalogueFieldOfColumn.size());
            texts.append(QString::number(row));
            for (int c = 1; c < m_catalogueFieldOfColumn.size(); ++c)
                texts.append(CatalogueCell(record, c).toString());
            return texts;
        },
        how);
}

// Fills the catalogue from the open query; the first fill after opening stops at 51 products
// and says so, later fills take every product.
void CStockSlipDlg::FillCatalogue(db::Recordset& rs)
{
    const int records = rs.recordCount();
    CCataloguePane::Fill how;
    // The flag is set only when a fill is actually cut. After opening with 30 products it stays
    // false, and the first larger category is still cut at 51; choosing that category again then
    // shows all of it.
    if (!m_bFirstFillDone && records > kFirstFillRows) {
        how.limit = kFirstFillRows;
        m_bFirstFillDone = true;
    }
    const int limit = how.limit > 0 ? how.limit : records;
    // Progress is shown only for more than 1000 rows and starts at 1 percent: row 5 of 2000 gives
    // 0, raised to 1, and row 1000 gives 50.
    if (limit > 1000)
        how.progress = [limit](int read, int) { return std::max(1, read * 100 / limit); };
    m_nCatalogueRowCount = FillCatalogueRows(rs, how);
}

void CStockSlipDlg::FillCatalogue()
{
    const db::BoundStatement statement =
        SlipCatalogueQuery(PostingContextFromApp(), m_strCategoryPath);
    db::Recordset rs;
    // Until a fill has stopped at its limit, one product more than it shows tells whether it
    // must; the rest is not read.
    if (m_bFirstFillDone)
        rs.open(*theApp.m_pConnection, statement.sql, statement.values);
    else
        rs.openInPortions(*theApp.m_pConnection, statement.sql, kFirstFillRows + 1,
                          statement.values);
    FillCatalogue(rs);
}

// The path is kept beyond the fill: OnAddProduct files a new product under it and the import
// functions pass it on. The first product becomes the current row, or 0 when there is none.
void CStockSlipDlg::OnCategorySelChanging(QTreeWidgetItem* item)
{
    m_strCategoryPath = m_categories->GetCategoryPath(item);
    RunGuarded(this, [&] { FillCatalogue(); });
    m_nCatalogueRow = m_nCatalogueRowCount > 1 ? 1 : 0;
}

// Searches the whole catalogue whatever category was chosen, so the category path is emptied.
// OnAddProduct then asks for a category until one is chosen or a product is taken.
void CStockSlipDlg::FindProducts(const QString& text)
{
    m_strCategoryPath.clear();
    RunGuarded(this, [&] {
        // Table order, every column searched, hidden ones too; the first product found shows its
        // picture.
        const db::BoundStatement statement =
            SlipCatalogueQuery(PostingContextFromApp(), QString(), u"产品编码"_s);
        // One walk over the catalogue, holding one portion of it at a time.
        db::Recordset rs;
        rs.openForward(*theApp.m_pConnection, statement.sql, CCataloguePane::kFillPortionRows,
                       statement.values);
        CCataloguePane::Fill how;
        how.search = text;
        how.pictureOfFirst = true;
        // Looks at the row that was current before this search, so it has to be set before
        // m_nCatalogueRow is given its new value below.
        how.logoWhenNone = m_nCatalogueRow != 0;
        m_nCatalogueRowCount = FillCatalogueRows(rs, how);
        m_nCatalogueRow = m_nCatalogueRowCount > 1 ? 1 : 0;
    });
}

// Builds the product from the row's cells, hidden columns included, without another query. The
// code is trimmed because it serves as a key; the other texts stay as shown.
CSlipProduct CStockSlipDlg::ProductOfRow(int r) const
{
    CSlipProduct p;
    p.code = CatalogueText(r, u"产品编码"_s).trimmed();
    p.category = CatalogueText(r, u"产品类别"_s);
    p.name = CatalogueText(r, u"产品名称"_s);
    p.model = CatalogueText(r, u"规格型号"_s);
    p.unit = CatalogueText(r, u"单位"_s);
    p.midUnit = CatalogueText(r, u"中间单位"_s);
    p.maxUnit = CatalogueText(r, u"最大单位"_s);
    // The factors count in whole numbers.
    p.factor1 = QString::number(std::trunc(fieldtext::LeadingNumber(CatalogueText(r, u"系数1"_s))));
    // trunc drops the fraction and does not round: 12.9 becomes 12.
    p.factor2 = QString::number(std::trunc(fieldtext::LeadingNumber(CatalogueText(r, u"系数2"_s))));
    p.lastPrice = CatalogueText(r, u"最后进价"_s);
    p.costPrice = CatalogueText(r, u"成本价"_s);
    p.serialList = CatalogueText(r, u"产品编号"_s);
    p.warehouseCode = CatalogueText(r, u"仓库代号"_s);
    return p;
}

// Takes the members as they are, so the boxes must have been read with UpdateData(true) before;
// OnCatalogueClick and OnStockLineDialog do so first.
CSlipHeader CStockSlipDlg::Header() const
{
    CSlipHeader header;
    header.mode = m_nMode;
    header.slipKey = m_strSlipNo;
    header.date = m_strDate;
    header.docNo = m_strDocNo;
    header.stockChange = m_bStockChange;
    return header;
}

// The boxes are read before the pane handles the click, because its callbacks may build a line
// from the date, document number and stock option typed there.
void CStockSlipDlg::OnCatalogueClick(int r)
{
    UpdateData(true);
    m_pane.OnClick(r);
}

// Keeps the product in m_product, since in the simple edition the line is made later, from the
// form. The product's category also becomes the current one, so a product added next goes beside
// it.
void CStockSlipDlg::TakeProduct(int r)
{
    m_pane.ShowLogo();
    m_product = ProductOfRow(r);
    m_strCategoryPath = m_product.category;
    if (theApp.m_bSimpleEdition) {
        // The line form opens after the click has been handled.
        QMetaObject::invokeMethod(this, &CStockSlipDlg::OnStockLineDialog, Qt::QueuedConnection);
        return;
    }
    // Outside the simple edition a click adds the line at once, with no form; the clerk corrects
    // quantity and reason in the grid.
    AppendLine(DirectSlipLine(PostingContextFromApp(), Header(), m_product));
    CountQuantities();
    m_gridLines.update();
    UpdateData(false);
}

void CStockSlipDlg::OnStockLineDialog()
{
    UpdateData(true);
    CStockLineDlg form(this);
    form.m_nMode = m_nMode;
    form.m_strCategory = m_product.category;
    form.m_strProductName = m_product.name;
    form.m_strUnit = m_product.unit;
    form.m_strBaseUnit = m_product.unit;
    form.m_strMidUnit = m_product.midUnit;
    form.m_strMaxUnit = m_product.maxUnit;
    // Read from the clicked row because ProductOfRow does not put this field into m_product.
    form.m_strLocation = CatalogueText(m_nCatalogueRow, u"产品代号"_s);
    // Only a stock-out starts with the product's serial numbers filled in; for a stock-in the
    // field is left as the form has it.
    if (m_nMode == CStockSlip::Out)
        form.m_strSerialNo = m_product.serialList;
    if (form.DoModal() != ui::IDOK)
        return;
    CLineForm input;
    input.quantity = form.m_dQuantity;
    input.unit = form.m_strUnit;
    input.warehouseName = form.m_strWarehouseName;
    input.serials = form.m_strSerialNo;
    input.reason = form.m_strReason;
    input.remark = form.m_strRemark;
    input.firstRadio = form.m_nStockChange == 0;
    QString code;
    QString refusal;
    // Gives either a line or the text saying why there is none. A refusal adds nothing and the
    // form is not opened again, so the clerk clicks the product once more.
    const std::optional<CStockSlipLine> line =
        FormSlipLine(PostingContextFromApp(), Header(), m_product, input, &code, &refusal);
    if (!line) {
        MessageBox::info(this, refusal);
        return;
    }
    AppendLine(*line);
    CountQuantities();
    // Kept for SaveStockSlip, which hands the warehouse code of the latest form line to the saver
    // along with the slip.
    m_strLineWarehouseCode = code;
    m_gridLines.update();
    m_ui->printButton->setEnabled(true);
    m_strSearchText.clear();
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

void CStockSlipDlg::OnAddProduct()
{
    UpdateData(true);
    // The new product is filed under this path, so it can't be added without one.
    if (m_strCategoryPath.isEmpty()) {
        MessageBox::info(this, u"请选择一个类别!"_s);
        return;
    }
    CProductDetailDlg form(this);
    form.m_columns = m_saver->Columns();
    form.PresetNewProduct(m_strCategoryPath);
    form.m_strShopQty.clear();
    if (form.DoModal() != ui::IDOK)
        return;
    CProductFields fields = form.Fields();
    fields.category = m_strCategoryPath;
    // The serial follows that of the current product, or of the first row if none is current. 序号
    // here is the table's field, not the grid's row number: a product with 17 gives 18.
    const int from = m_nCatalogueRow > 0 ? m_nCatalogueRow : 1;
    const QString serial = QString::number(
        int(std::trunc(fieldtext::LeadingNumber(CatalogueText(from, u"序号"_s)))) + 1);
    QStringList stored;
    if (!RunGuarded(this,
                    [&] { stored = m_saver->AddProduct(fields, serial, form.m_strPicturePath); }))
        return;
    // Nothing stored means nothing to show, so neither the catalogue nor the slip gets a row.
    if (stored.isEmpty())
        return;

    // The new product goes below the last one without a refill, so the clerk keeps the list as it
    // stands; the old count is its row index.
    const int crow = m_nCatalogueRowCount;
    m_gridCatalogue.SetRowCount(crow + 1);
    SetCatalogueRow(crow, stored);
    m_nCatalogueRowCount = crow + 1;
    m_gridCatalogue.update();

    // Taken from the stored row and not from the form, so the line carries the code as it was
    // stored.
    const QString code = CatalogueText(crow, u"产品编码"_s).trimmed();
    const QString direction = m_nMode == CStockSlip::Out ? u"出库"_s : u"入库"_s;
    // The new product goes straight onto the slip with quantity 1 and the direction as its reason.
    // 内部调整 is 否 when the slip changes the stock and 是 when it does not.
    AppendLine({{u"出入库单编码"_s, m_strSlipNo},
                {u"日期"_s, m_strDate},
                {u"产品编码"_s, code},
                {u"产品类别"_s, m_strCategoryPath},
                {u"产品名称"_s, SlipProductName(fields.name, fields.model)},
                {u"数量"_s, u"1"_s},
                {u"单位"_s, fields.unit},
                {u"理由"_s, direction},
                {u"产品编号"_s, fields.serialNo},
                {u"出入库"_s, direction},
                {u"内部调整"_s, m_bStockChange ? u"否"_s : u"是"_s},
                {u"备注"_s, fields.remark},
                {u"仓库名称"_s, PostingContextFromApp().WarehouseName(fields.warehouseCode)},
                {u"仓库代号"_s, fields.warehouseCode},
                {u"单据编号"_s, m_strDocNo}});
    m_gridLines.update();
    UpdateData(false);
}

// --- the line grid ---

void CStockSlipDlg::OnLineGridClick(int row)
{
    UpdateData(true);
    if (row < 0)
        return;
    // Remembered for OnDeleteLine, for when the grid has no focused line. A click on the caption
    // row is stored as 0 too, which OnDeleteLine turns away.
    m_nLineRow = row;
    m_ui->deleteButton->setEnabled(true);
    CountQuantities();
    m_gridLines.update();
    UpdateData(false);
}

// The boxes are read first so that writing the members back keeps what has been typed in them.
void CStockSlipDlg::OnLineEdited()
{
    UpdateData(true);
    CountQuantities();
    UpdateData(false);
}

// Adds up all rows anew instead of adjusting the old total, so edits, deletions and imports can't
// leave it out of step with the grid.
void CStockSlipDlg::CountQuantities()
{
    m_dQuantityTotal = 0;
    for (int r = 1; r < m_nLineRowCount; ++r)
        m_dQuantityTotal += fieldtext::LeadingNumber(LineText(r, u"数量"_s));
    ShowQuantityTotal();
}

// 数量合计 follows every line added (by a click, a form or a document) and every one deleted;
// the other boxes keep what is being typed.
void CStockSlipDlg::ShowQuantityTotal()
{
    // Writing the total is not an edit, so the box sends no signals for it.
    const QSignalBlocker blocker(m_ui->totalEdit);
    m_ui->totalEdit->setText(CDataExchange::NumberText(m_dQuantityTotal));
}

void CStockSlipDlg::OnDeleteLine()
{
    // The focused cell decides; only without one does the last clicked line count. That one may be
    // gone by now: with three lines, row 3 clicked and deleted, the count is 3 and the next
    // deletion takes row 2.
    int row = m_gridLines.GetFocusCell().row;
    if (row < 1) {
        row = m_nLineRow;
        if (row >= m_nLineRowCount)
            row = m_nLineRowCount - 1;
    }
    // Neither the focus nor the last click names a line: the caption row stays.
    if (row < 1 || row >= m_nLineRowCount)
        return;
    m_gridLines.DeleteRow(row);
    --m_nLineRowCount;
    if (m_nLineRowCount <= 1)
        m_ui->deleteButton->setEnabled(false);
    // Lines below the deleted one moved up and need new numbers: after deleting row 2 of four, the
    // former 3 and 4 become 2 and 3.
    for (int r = row; r < m_nLineRowCount; ++r)
        m_gridLines.SetItemText(r, 0, QString::number(r));
    CountQuantities();
    m_gridLines.update();
}

// The option belongs to the whole slip, so a change rewrites every line already entered. Lines
// added later take it from m_bStockChange.
void CStockSlipDlg::OnStockChangeBox()
{
    UpdateData(true);
    for (int r = 1; r < m_nLineRowCount; ++r)
        SetLineText(r, u"内部调整"_s, m_bStockChange ? u"否"_s : u"是"_s);
    m_gridLines.update();
}

void CStockSlipDlg::OnDocNoChanged()
{
    UpdateData(true);
    // For a stock-in, unless the warehouse's name contains 成品库, the document number also serves as
    // the lines' 产品编号 and replaces what stood there, at every keystroke.
    const bool serials =
        m_nMode != CStockSlip::Out && !theApp.m_strWarehouseName.contains(u"成品库"_s);
    for (int r = 1; r < m_nLineRowCount; ++r) {
        SetLineText(r, u"单据编号"_s, m_strDocNo);
        if (serials)
            SetLineText(r, u"产品编号"_s, m_strDocNo);
    }
    m_gridLines.update();
}

// Keeps the date of every line equal to the slip's, also for lines entered before the date was
// changed.
void CStockSlipDlg::OnDateChanged()
{
    UpdateData(true);
    for (int r = 1; r < m_nLineRowCount; ++r)
        SetLineText(r, u"日期"_s, m_strDate);
    m_gridLines.update();
}

void CStockSlipDlg::OnStockQuery()
{
    // The query dialog is looked up by its registered name, so this code does not depend on its
    // class. No members are preset for it.
    DialogMembers members;
    RunRegisteredDialog(u"CStockQueryDlg"_s, this, members);
}

// --- saving ---

bool CStockSlipDlg::SaveStockSlip()
{
    // Gathers header, lines and pending order changes into one slip and hands it to the saver,
    // which may ask questions before it goes on. Returns whether it was saved; OnCancel and
    // OnContinue go no further if it was not.
    UpdateData(true);
    CStockSlip slip;
    slip.mode = m_nMode;
    slip.slipKey = m_strSlipNo;
    slip.docNo = m_strDocNo;
    slip.date = m_strDate;
    slip.handler = m_strHandler;
    slip.approver = m_strApprover;
    slip.remark = m_strRemark;
    slip.stockChange = m_bStockChange;
    slip.lineWarehouseCode = m_strLineWarehouseCode;
    slip.lines = Lines();
    slip.orderChanges = m_orderChanges;
    for (auto it = m_lineColumn.cbegin(); it != m_lineColumn.cend(); ++it)
        slip.captions.insert(it.key(), m_strLineCaptions[it.value()]);
    CStockSlipSaver saver(PostingContextFromApp());
    // Any answer but Yes counts as no, closing the question box included.
    const CStockSlipSaveResult result = saver.Save(slip, [this](const QString& question) {
        return MessageBox::question(this, question, MessageBox::Icon::Information) == ui::IDYES;
    });
    ShowReport(this, result.report);
    // A refused check puts the clerk on what it refused: the date box or the line's cell.
    const CStockSlipSaver::CRefusedAt& refused = saver.RefusedAt();
    if (result.report.Refused() && !refused.field.isEmpty()) {
        if (refused.line < 0) {
            m_ui->dateEdit->setFocus();
        } else if (m_lineColumn.contains(refused.field)) {
            m_gridLines.setFocus();
            m_gridLines.SetFocusCell(refused.line + 1, m_lineColumn.value(refused.field));
        }
    }
    if (result.saved) {
        m_strLineWarehouseCode = slip.lineWarehouseCode;
        // Cleared only after a successful save: a second save must not apply the same order
        // changes again, and after a failed one they are still needed.
        m_orderChanges.clear();
    }
    return result.saved;
}

// Deliberately empty: the OK button neither saves nor closes. Saving goes through OnCancel and
// OnContinue.
void CStockSlipDlg::OnOK() {}

// Leaving means saving: if the save is refused or fails, the dialog stays open with its lines. An
// option that can't be written is only reported, because the slip itself is already saved by then.
void CStockSlipDlg::OnCancel()
{
    if (!SaveStockSlip())
        return;
    if (!WriteStockChangeOption(theApp.m_strAppFolder, m_nMode, m_bStockChange))
        MessageBox::info(this,
                         (m_nMode == CStockSlip::Out ? u"出库配置.txt"_s : u"入库配置.txt"_s) +
                             u"无法写入！"_s);
    EndDialog(ui::IDCANCEL);
}

void CStockSlipDlg::OnContinue()
{
    // Without lines there is nothing to save, and the reserved number stays in use for this slip.
    if (m_nLineRowCount <= 1)
        return;
    if (!SaveStockSlip())
        return;
    // The new number is reserved before the old lines are cleared. If that fails, the lines stay
    // on screen and the dialog stays usable.
    if (!RunGuarded(this, [&] { ReserveHeader(); }))
        return;
    ClearLines();
    m_gridLines.update();
    m_strDocNo.clear();
    UpdateData(false);
}

// --- reading orders and receipts ---

void CStockSlipDlg::ApplyRead(const CSlipRead& read)
{
    // Cleared before the new lines are added, so they are numbered from 1; otherwise they follow
    // those already on the slip.
    if (read.replaceLines)
        ClearLines();
    for (const CStockSlipLine& line : read.lines)
        AppendLine(line);
    CountQuantities();
    const int reasons = m_lineColumn.value(u"理由"_s);
    for (auto it = read.reasonChoices.begin(); it != read.reasonChoices.end(); ++it) {
        // Only choices with keys 1 to 49 are taken over; any other key is skipped, so nothing is
        // written outside that range.
        if (it.key() >= 1 && it.key() < 50)
            m_gridLines.m_strChoices[reasons][it.key()] = it.value();
    }
    // Added to, not replaced: several documents may be read into one slip, and their changes are
    // all saved with it.
    m_orderChanges += read.orderChanges;
    m_gridLines.update();
    ShowReport(this, read.report);
    // The other boxes were read by ReadInput just before the import, so writing all members back
    // here loses nothing typed earlier.
    if (read.clearSearch) {
        m_strSearchText.clear();
        UpdateData(false);
    }
    if (read.focusSearch)
        m_ui->searchEdit->setFocus();
}

CSlipReadInput CStockSlipDlg::ReadInput()
{
    UpdateData(true);
    CSlipReadInput input;
    input.mode = m_nMode;
    input.searchText = m_strSearchText;
    input.slipKey = m_strSlipNo;
    input.date = m_strDate;
    input.stockChange = m_bStockChange;
    input.categoryPath = m_strCategoryPath;
    // The changes from documents already read but not yet saved go along, since the database does
    // not show them yet.
    input.pending = m_orderChanges;
    return input;
}

void CStockSlipDlg::ImportProductionOrder()
{
    Import(&ReadProductionOrder);
}

void CStockSlipDlg::ImportPurchaseReceipt()
{
    Import(&ReadPurchaseReceipt);
}

// The part both imports share; they differ only in the reader function passed in. The input is
// gathered before the guarded call, and if the reader fails the slip keeps its lines and pending
// changes untouched.
void CStockSlipDlg::Import(CSlipRead (*readDocument)(const CPostingContext&, const CSlipReadInput&))
{
    const CSlipReadInput input = ReadInput();
    CSlipRead read;
    if (RunGuarded(this, [&] { read = readDocument(PostingContextFromApp(), input); }))
        ApplyRead(read);
}

// --- printing ---

void CStockSlipDlg::OnPrint()
{
    UpdateData(true);
    const QString company = text::readFirstLine(theApp.m_strDataFolder + u"Info.txt"_s);
    const QString title = SlipPrintTitle(company, m_nMode);
    // The heading names the warehouse of the first line only. On a slip without lines the caption
    // row is the last one, so there is no line to take it from.
    const QString heading = SlipPrintHeading(LineText(1, u"仓库名称"_s), m_strSlipNo, m_strDocNo);
    const QString signature =
        SlipPrintSignature(m_nMode, m_strHandler, m_strApprover,
                           ReadCompanyPrintWords(theApp.m_strDataFolder), company);
    CPrintJob job;
    // The columns are named by field and looked up in m_lineColumn, so reordering kLineFields does
    // not change what is printed.
    const std::pair<const char16_t*, int> columns[] = {
        {u"产品名称", 350}, {u"数量", 1}, {u"单位", 1}, {u"理由", 0}, {u"备注", 350}};
    for (const auto& [field, width] : columns)
        job.SetColumn(m_lineColumn.value(QString::fromUtf16(field)), width);
    job.text1 = signature;
    job.text2 = heading;
    // The title travels as the grid's window text, while signature and heading go in the job; it
    // has to be set before PrintGrid runs.
    m_gridLines.SetWindowText(title);
    PrintGrid(&m_gridLines, job, this);
}

// --- picture and splitters ---

void CStockSlipDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    // Resize events also come before initialisation is complete, OnInitDialog's own resize among
    // them, and after the dialog has ended. The pane is told only in between, when its grids and
    // bars are set up.
    if (!m_ui || !isInitialised() || isEnded())
        return;
    m_pane.OnDialogResized();
}
