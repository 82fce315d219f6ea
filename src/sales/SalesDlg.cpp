/*
 * Lets the clerk build a sale or an order from a product catalogue, with m_kind deciding the
 * table, field numbers, labels and controls. Opening checks rights, reserves a document key and
 * sets up both grids. A product taken becomes a CSalesLine that AppendLine puts into the line
 * grid, which is where the lines live: amounts, discounts and saving read them back with
 * GridLines. UpdateData(true) copies boxes to members and UpdateData(false) the reverse, so
 * handlers read before using a member and write after changing one. OnContinue saves and resets
 * this state for the next document.
 */
#include "sales/SalesDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/Warehouses.h"
#include "inventory/StockQueryDlg.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/ListColumns.h"
#include "production/ProductionLineDlg.h"
#include "purchasing/CatalogueCounts.h"
#include "purchasing/LineItemDlg.h"
#include "purchasing/NewProductEntry.h"
#include "purchasing/rules/PurchaseLines.h"
#include "sales/CustomerOrderPickDlg.h"
#include "sales/DiscountCalcDlg.h"
#include "sales/SalesPrinting.h"
#include "sales/rules/OrderReads.h"
#include "sales/rules/SalesPosting.h"
#include "sales/rules/SalesSaver.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui_SalesDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Pairs a control id with what it does when the window is resized. The catalogue grid 1027 grows
// in width alone while the line grid 1028 grows both ways, so extra height goes to the lines.
const LAYOUTENTRY kLayout[] = {
    {1008, LAYOUT_MOVE_X, 100},        {1012, LAYOUT_MOVE_X, 100},
    {1166, LAYOUT_MOVE_X, 100},        {1038, LAYOUT_MOVE_X, 100},
    {1206, LAYOUT_MOVE_X, 100},        {1, LAYOUT_MOVE_Y, 100},
    {1203, LAYOUT_MOVE_Y, 100},        {1011, LAYOUT_MOVE_Y, 100},
    {1016, LAYOUT_MOVE_Y, 100},        {1013, LAYOUT_MOVE_Y, 100},
    {1067, LAYOUT_MOVE_Y, 100},        {1024, LAYOUT_MOVE_Y, 100},
    {1015, LAYOUT_MOVE_Y, 100},        {2, LAYOUT_MOVE_XY, 100},
    {3, LAYOUT_MOVE_XY, 100},          {4, LAYOUT_MOVE_XY, 100},
    {5, LAYOUT_MOVE_XY, 100},          {1025, LAYOUT_MOVE_XY, 100},
    {7, LAYOUT_MOVE_XY, 100},          {6, LAYOUT_MOVE_XY, 100},
    {1181, LAYOUT_MOVE_XY, 100},       {1014, LAYOUT_MOVE_XY, 100},
    {1010, LAYOUT_MOVE_XY, 100},       {1007, LAYOUT_MOVE_XY, 100},
    {1137, LAYOUT_MOVE_XY, 100},       {1018, LAYOUT_MOVE_XY, 100},
    {1006, LAYOUT_MOVE_XY, 100},       {1075, LAYOUT_MOVE_XY, 100},
    {1095, LAYOUT_MOVE_XY, 100},       {1096, LAYOUT_MOVE_XY, 100},
    {1097, LAYOUT_MOVE_XY, 100},       {1167, LAYOUT_MOVE_XY, 100},
    {1019, LAYOUT_MOVE_XY, 100},       {1033, LAYOUT_MOVE_XY, 100},
    {1030, LAYOUT_MOVE_XY, 100},       {1169, LAYOUT_MOVE_XY, 100},
    {1027, LAYOUT_GROW_X, 100},        {1026, LAYOUT_GROW_X, 100},
    {1146, LAYOUT_GROW_X, 100},        {1000, LAYOUT_GROW_Y, 100},
    {1020, LAYOUT_GROW_Y, 100},        {1021, LAYOUT_GROW_XY, 100},
    {1028, LAYOUT_GROW_XY, 100},       {1022, LAYOUT_GROW_XY, 100},
    {1023, LAYOUT_GROW_X_MOVE_Y, 100}, {1029, LAYOUT_GROW_X_MOVE_Y, 100},
    {1066, LAYOUT_GROW_X_MOVE_Y, 100},
};

// The catalogue is filled at once with at most this many products; every later fill is whole.
constexpr int kFirstFillRows = 51;

double numberText(const QString& text)
{
    return fieldtext::LeadingNumber(text);
}

// Returns a pointer into the caller's vector, null for a field not listed; the vector must outlive
// its use, which is why BuildLineColumns holds the widths in a local.
const std::pair<int, int>* findField(const std::vector<std::pair<int, int>>& widths, int field)
{
    for (const auto& entry : widths) {
        if (entry.first == field)
            return &entry;
    }
    return nullptr;
}

} // namespace

CSalesDlg::CSalesDlg(QWidget* parent) : CDocumentEntryDlg(parent), m_ui(new Ui::CSalesDlg)
{
    m_ui->setupUi(this);
    // Taken right after setupUi, while the window still has the form's own size; OnInitDialog goes
    // back to it before laying out the controls.
    m_templateSize = size();
    CCataloguePane::Controls pane;
    pane.gridId = 1027;
    pane.tree = m_ui->tree;
    pane.editCategories = m_ui->editCategoriesButton;
    pane.pictureFrame = m_ui->pictureFrame;
    pane.picture = &m_picture;
    // A shop without a logo shows an empty frame, without a word.
    pane.pictureOptions = {/*border=*/false, /*reportMissing=*/false};
    pane.searchEdit = m_ui->searchEdit;
    pane.findButton = m_ui->findButton;
    pane.searchRow = {m_ui->searchLabel, m_ui->searchEdit, m_ui->findButton};
    pane.verticalPlace = m_ui->vSplitterPlace;
    pane.horizontalPlace = m_ui->hSplitterPlace;
    AttachCatalogue(pane, MessageBox::Icon::None);
    // The horizontal bar lies in the gap below the catalogue, 5 pixels high; both bars reach 500
    // pixels beyond their places.
    CCataloguePane::Bars bars;
    // Handed over as functions, so a bar is placed from the geometry at the time of the call and
    // not from the form as it was built.
    bars.vertical = [this] {
        return CCataloguePane::Bar{m_ui->vSplitterPlace->geometry().adjusted(0, 0, 0, 500), 1020};
    };
    bars.horizontal = [this] {
        const QRect place = m_ui->hSplitterPlace->geometry();
        return CCataloguePane::Bar{QRect(place.left(),
                                         m_ui->catalogueGroup->geometry().bottom() + 2,
                                         place.width() + 500, 5),
                                   1021};
    };
    m_pane.SetBars(std::move(bars));
    DDX_Grid(this, 1028, m_gridLines);

    connect(m_ui->okButton, &QPushButton::clicked, this, &CSalesDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CSalesDlg::OnCancel);
    connect(m_ui->saleButton, &QPushButton::clicked, this, &CSalesDlg::AddLineFromCatalogue);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CSalesDlg::OnDeleteLine);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CSalesDlg::OnPrint);
    connect(m_ui->continueButton, &QPushButton::clicked, this, &CSalesDlg::OnContinue);
    connect(m_ui->readOrderButton, &QPushButton::clicked, this, &CSalesDlg::OnReadOrder);
    connect(m_ui->pickOrderButton, &QPushButton::clicked, this, &CSalesDlg::OnPickOrder);
    // activated fires for a choice the clerk makes, not for setCurrentIndex, so filling the list
    // does not open the order picker.
    connect(m_ui->customerCombo, &QComboBox::activated, this, &CSalesDlg::OnSelchangeCustomer);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &CSalesDlg::OnTradeHistory);
    connect(m_ui->detailButton, &QPushButton::clicked, this, &CSalesDlg::OnDetail);
    connect(m_ui->discountButton, &QPushButton::clicked, this, &CSalesDlg::OnDiscount);
    connect(m_ui->creditCheck, &QCheckBox::clicked, this, &CSalesDlg::OnCredit);
    connect(m_ui->cashCheck, &QCheckBox::clicked, this, &CSalesDlg::OnCash);
    connect(&m_gridLines, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_ENDEDIT)
            OnLineEditEnd(n.row);
    });
    // textEdited is raised by typing and not by setText, so UpdateData(false) and the total
    // written by ShowLineAmounts do not start these handlers again.
    connect(m_ui->otherIncomeEdit, &QLineEdit::textEdited, this, &CSalesDlg::RecalcTotal);
    connect(m_ui->otherExpenseEdit, &QLineEdit::textEdited, this, &CSalesDlg::OnChangeOtherExpense);
    connect(m_ui->dateEdit, &QLineEdit::textEdited, this, &CSalesDlg::OnChangeDate);
    connect(m_ui->deliveryDateEdit, &QLineEdit::textEdited, this, &CSalesDlg::OnChangeDeliveryDate);
    connect(m_ui->docNoEdit, &QLineEdit::textEdited, this, &CSalesDlg::OnChangeDocNo);
    // The vertical bar trades width between the tree and the lists: the header's left part, the
    // labels and boxes before the remark and the left buttons move along with the lists' left
    // edge. The horizontal one trades height between the catalogue and the lines.
    m_pane.SetNeighbours(
        {{},
         {&m_gridLines, m_ui->buttonsGroup, m_ui->linesGroup, m_ui->catalogueGroup,
          m_ui->remarkEdit},
         {m_ui->docNoLabel, m_ui->docKeyEdit, m_ui->docNoEdit, m_ui->orderNameLabel,
          m_ui->orderNameEdit, m_ui->remarkLabel, m_ui->handlerLabel, m_ui->handlerEdit,
          m_ui->searchLabel, m_ui->okButton, m_ui->discountButton, m_ui->creditCheck,
          m_ui->cashCheck, m_ui->reduceStockCheck, m_ui->autoStockOutCheck},
         {}},
        {{m_ui->catalogueGroup},
         {&m_gridLines, m_ui->linesGroup},
         {m_ui->docNoLabel, m_ui->docKeyEdit, m_ui->docNoEdit, m_ui->orderNameLabel,
          m_ui->orderNameEdit, m_ui->dateEdit, m_ui->dateLabel, m_ui->customerLabel,
          m_ui->customerCombo, m_ui->pickOrderButton},
         {}});

    // The exchange follows this order. As reading stops at a box without a number, the members
    // registered after it keep their earlier values.
    m_exchange.Text(m_ui->docKeyEdit, &m_strDocKey);
    m_exchange.Date(m_ui->dateEdit, &m_strDate);
    m_exchange.Text(m_ui->searchEdit, &m_strSearch);
    m_exchange.Number(m_ui->totalEdit, &m_dTotal);
    m_exchange.Text(m_ui->handlerEdit, &m_strHandler);
    m_exchange.Number(m_ui->otherIncomeEdit, &m_dOtherIncome);
    m_exchange.Text(m_ui->remarkEdit, &m_strRemark);
    m_exchange.Check(m_ui->creditCheck, &m_bCredit);
    m_exchange.Number(m_ui->otherExpenseEdit, &m_dOtherExpense);
    m_exchange.Text(m_ui->orderNameEdit, &m_strOrderName);
    m_exchange.Text(m_ui->docNoEdit, &m_strDocNo);
    m_exchange.Date(m_ui->deliveryDateEdit, &m_strDeliveryDate);
    m_exchange.Text(m_ui->customerCombo, &m_strCustomer);
    m_exchange.Number(m_ui->advanceEdit, &m_dAdvance);
    m_exchange.Check(m_ui->cashCheck, &m_bCash);
    m_exchange.Check(m_ui->reduceStockCheck, &m_bReduceStock);
    m_exchange.Check(m_ui->autoStockOutCheck, &m_bAutoStockOut);
}

CSalesDlg::~CSalesDlg() = default;

// Runs in a fixed order: rights, catalogue filter, database work, default values, and near the end
// UpdateData(false), which shows the members set before it. A refusal returns at once, so no key
// is reserved for an operator who may not work here.
void CSalesDlg::OnInitDialog()
{
    resize(m_templateSize);
    CLayoutDialog::OnInitDialog();
    m_kind = CSalesKind::Of(m_strDocType);
    m_strDocType = m_kind.docType;
    const bool admin = g_nUserRights == RIGHTS_ADMIN;
    const bool simple = theApp.m_bSimpleEdition;
    if (!admin && (g_nUserRights & m_kind.right) == 0) {
        RefuseOpening(u"无此操作权限!"_s);
        return;
    }
    m_nWarehouseRight = WarehouseRightsOf(g_nUserRights);
    if (!admin && std::none_of(m_nWarehouseRight.begin(), m_nWarehouseRight.end(),
                               [](bool b) { return b; })) {
        RefuseOpening(MissingWarehouseRightText());
        return;
    }
    QStringList codes;
    // The codes stay in step with the flags: codes[i] belongs to m_nWarehouseRight[i], for at most
    // eight warehouses. On an order with the flags 1, 0, 1, where the second warehouse alone is
    // 成品, the three end at 0; an operator who passed the first check is then refused by the one
    // below, outside the simple edition.
    for (int i = 0; i < g_nWarehouseCount && i < 8; ++i) {
        codes.append(g_strWarehouseCodes[i]);
        // Orders are taken for finished goods only.
        if (m_kind.order && !g_strWarehouseNames[i].contains(u"成品"_s))
            m_nWarehouseRight[i] = false;
    }
    // An operator left without any finished-goods warehouse may not take orders at all.
    if (!admin && !simple && !codes.isEmpty() &&
        std::none_of(m_nWarehouseRight.begin(), m_nWarehouseRight.begin() + codes.size(),
                     [](bool b) { return b; })) {
        RefuseOpening(MissingWarehouseRightText(
            [](const QString& name) { return name.contains(u"成品"_s); }));
        return;
    }

    CPostingContext context = PostingContextFromApp();
    m_pane.ShowLogo();
    LoadOperatorCategories(BuildOperatorCategoryFile(context, m_nWarehouseRight));
    SetControlLayout(kLayout, int(std::size(kLayout)));

    m_strCatalogueFilter = CatalogBaseQuery(g_nUserRights, simple, codes, m_nWarehouseRight);
    m_strWarehouseCode = theApp.m_strWarehouseCode;
    m_strHandler = theApp.m_strOperator;
    try {
        // The column order must be known before rows are filled, and FillLineChoices must follow
        // BuildLineColumns because it finds its columns through m_nLineColumn.
        BuildCatalogueColumns();
        m_bFullCatalogue = false;
        FillCatalogue();
        // The key is reserved before a line can be added, because lines are stamped with it as
        // they are made.
        m_strDocKey =
            QString::number(CSalesSaver(context).Reserve(m_strDocType, m_strWarehouseCode));
        m_dOtherIncome = 0;
        BuildLineColumns();
        FillLineChoices();
    } catch (const db::DbError& e) {
        RefuseOpening(e.description());
        return;
    }
    PlaceOverMainView(this);
    m_strDate = context.now.date().toString(u"yyyy-MM-dd"_s);
    m_strDeliveryDate = m_strDate;
    if (simple) {
        m_bCredit = 0;
        m_bCash = 1;
        m_bReduceStock = 1;
        m_bAutoStockOut = 1;
    }
    if (!m_kind.optionFile.isEmpty()) {
        // Options() supplies the values already set, and they stay when the file cannot be read.
        // Once read, the file overrides the simple edition's defaults, and an operator other than
        // the administrator can no longer change the two stock switches.
        CSalesOptions options = Options();
        if (ReadSalesOptions(theApp.m_strAppFolder + m_kind.optionFile, options)) {
            m_bCredit = options.credit;
            m_bCash = options.cash;
            m_bReduceStock = options.reduceStock;
            m_bAutoStockOut = options.autoStockOut;
            if (!admin) {
                m_ui->reduceStockCheck->setEnabled(false);
                m_ui->autoStockOutCheck->setEnabled(false);
            }
        }
    }
    m_strDocNo = NextDocumentNumber(theApp.m_strAppFolder, m_kind.numberKind);
    bool read = false;
    const QString customer =
        text::readFirstLine(theApp.m_strAppFolder + m_kind.customerFile, &read);
    m_strCustomer = read ? customer : m_ui->customerCombo->currentText();
    ApplyMode();
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

// Shows the controls of one kind and hides the other's: the payment, stock and total controls
// belong to a sale, the order name, delivery date and detail button to an order. GatherDocument
// later relies on the customer combo being hidden here in the simple edition.
void CSalesDlg::ApplyMode()
{
    const bool simple = theApp.m_bSimpleEdition;
    const bool order = m_kind.order;
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->creditCheck, m_ui->cashCheck, m_ui->reduceStockCheck, m_ui->autoStockOutCheck,
             m_ui->otherIncomeLabel, m_ui->otherIncomeEdit, m_ui->otherExpenseLabel,
             m_ui->otherExpenseEdit, m_ui->totalLabel, m_ui->totalEdit})
        w->setVisible(!order);
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->orderNameLabel, m_ui->orderNameEdit,
                                                      m_ui->deliveryDateLabel,
                                                      m_ui->deliveryDateEdit, m_ui->detailButton})
        w->setVisible(order);
    m_ui->discountButton->setVisible(!order && !simple);
    m_ui->pickOrderButton->setVisible(!order && !simple);
    m_ui->customerLabel->setVisible(!simple);
    m_ui->customerCombo->setVisible(!simple);
    m_ui->readOrderButton->setVisible(!simple);
    m_ui->readOrderButton->setText(m_kind.readButton);
    m_ui->historyButton->setText(m_kind.historyButton);
    m_ui->linesGroup->setTitle(m_kind.linesTitle);
    m_ui->docNoLabel->setText(m_kind.docNoLabel);
    m_ui->dateLabel->setText(m_kind.dateLabel);
    setWindowTitle(m_kind.title);
}

// The two bars are made once, over their placeholders, when the dialog first has its size.
void CSalesDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    // The base class has handled the resize by now, and the bars take their places from the
    // resulting geometry. A resize before initialisation does not reach the pane.
    if (!m_ui || !isInitialised())
        return;
    m_pane.OnDialogResized();
}

CSalesOptions CSalesDlg::Options() const
{
    return {m_bCredit != 0, m_bCash != 0, m_bReduceStock != 0, m_bAutoStockOut != 0};
}

void CSalesDlg::BuildCatalogueColumns()
{
    // 1=0 yields no rows but still describes the fields, from which titles, widths and the field
    // count come.
    db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 产品 Where 1=0"_s);
    m_nCatalogueFields = ReadColumns(rs, m_szCatalogueTitle, m_nCatalogueWidth, DefaultListWidth);
    for (const auto& [field, width] : SalesCatalogueWidths(theApp.m_bSimpleEdition)) {
        if (field <= m_nCatalogueFields)
            m_nCatalogueWidth[field] = width;
    }
    // c advances for fields the table has, so a missing one leaves no gap: with 30 fields, an
    // order of 5, 40, 3 would fill columns 1 and 2 with 5 and 3.
    int c = 1;
    for (int field : kSalesCatalogueOrder) {
        if (field <= m_nCatalogueFields)
            m_nCatalogueOrder[c++] = field;
    }
    // Turns the order round: where column 3 shows field 7, m_nCatalogueColumn[7] becomes 3.
    for (int k = 0; k <= m_nCatalogueFields; ++k)
        m_nCatalogueColumn[m_nCatalogueOrder[k]] = k;
    QVector<quint32> formats(m_nCatalogueFields + 1, 0);
    for (int k = 1; k <= m_nCatalogueFields; ++k) {
        const QString& title = m_szCatalogueTitle[m_nCatalogueOrder[k]];
        formats[k] = IsProductTextField(title) ? CGridCtrl::DT_LEFT : CGridCtrl::DT_CENTER;
    }
    m_pane.SetFormats(formats);
    SetUpCatalogueGrid();
}

void CSalesDlg::BuildLineColumns()
{
    db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(m_kind.lineTable));
    m_nLineFields = ReadColumns(rs, m_szLineTitle, m_nLineWidth, DefaultListWidth);
    const std::vector<std::pair<int, int>> fixed = m_kind.FixedLineWidths();
    for (int k = 1; k <= m_nLineFields; ++k) {
        if (const auto* entry = findField(fixed, k))
            m_nLineWidth[k] = entry->second;
    }
    // LineOrder counts from 0 and the grid's columns from 1, so order[0] is the field of column 1.
    // The second loop builds the reverse map, with which the choices and the printing find the
    // column of a field.
    const std::vector<int> order = m_kind.LineOrder(m_nLineFields);
    for (int c = 1; c <= int(order.size()); ++c)
        m_nLineOrder[c] = order[c - 1];
    for (int c = 0; c <= m_nLineFields; ++c)
        m_nLineColumn[m_nLineOrder[c]] = c;
    SetUpLineGrid();
}

// The customer combo (sorted) and the drop-down lists of the line grid.
void CSalesDlg::FillLineChoices()
{
    db::Connection& connection = *theApp.m_pConnection;
    QStringList customers;
    {
        db::Recordset rs(connection, u"SELECT 客户名 FROM 客户 ORDER BY 客户编码"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            if (!rs.isNull(u"客户名"_s))
                customers.append(rs.value(0).toString());
        }
    }
    QStringList sorted = customers;
    sorted.sort();
    m_ui->customerCombo->clear();
    m_ui->customerCombo->addItems(sorted);
    if (!sorted.isEmpty())
        m_ui->customerCombo->setCurrentIndex(0);

    if (m_kind.order) {
        // Choices are stored by column, so the field is first translated with m_nLineColumn;
        // entries are filled from 1.
        QString* states = m_gridLines.m_strChoices[m_nLineColumn[m_kind.statusField]];
        int entry = 1;
        for (const QString& state : ProductionStates())
            states[entry++] = state;
        return;
    }
    QString* stores = m_gridLines.m_strChoices[m_nLineColumn[m_kind.storeField]];
    stores[1] = u"门店"_s;
    {
        db::Recordset rs(connection, u"SELECT 仓库名称 FROM 仓库 ORDER BY 仓库代号"_s);
        // Entry 1 is taken by 门店, so warehouses fill 2 to 49, at most 48 of them; a null name uses
        // up no place.
        int entry = 2;
        for (; !rs.isEOF() && entry < 50; rs.moveNext()) {
            if (!rs.isNull(u"仓库名称"_s))
                stores[entry++] = rs.value(0).toString();
        }
    }
    QString* pay = m_gridLines.m_strChoices[m_nLineColumn[m_kind.payField]];
    pay[1] = u"现金"_s;
    pay[2] = u"赊帐"_s;
    QString* names = m_gridLines.m_strChoices[m_nLineColumn[m_kind.customerField]];
    int entry = 1;
    // Up to 49 names fit here, entries 1 to 49; customers beyond that can still be chosen in the
    // combo.
    for (const QString& name : customers) {
        if (entry >= 50)
            break;
        if (!name.isEmpty())
            names[entry++] = name;
    }
}

// The first fill after opening stops at 51 products; a search keeps the rows where any field
// (hidden ones too) holds the text. The first product listed shows its picture.
void CSalesDlg::OpenCatalogue(const db::BoundStatement& statement, bool search)
{
    CCataloguePane::Fill how;
    how.limit = m_bFullCatalogue ? 0 : kFirstFillRows;
    how.progress = [](int read, int) { return read % 10 == 0 ? FillProgressValue(read) : 0; };
    // A first product without a picture leaves the one shown.
    how.pictureOfFirst = true;
    how.keepPicture = true;
    // The logo comes back for a search that finds nothing, provided a product had been clicked
    // before.
    how.logoWhenNone = search && m_nCatalogueRow > 0;
    FillCatalogueRows(statement, search, how);
    // Only the first fill is cut short.
    m_bFullCatalogue = true;
}

// A row clicked gives the search box the product's name.
void CSalesDlg::CatalogueRowTaken(int row)
{
    // Read first: the reading would otherwise put the old box text over the name set below.
    // AddLineFromCatalogue later compares the box with this name to see whether the row is still
    // meant.
    UpdateData(true);
    m_strSearch = CatalogueText(row, 3);
    m_nCatalogueRow = row;
}

// Copies the product's fields into the item members that the editor starts from, by field number
// and not by column. m_nCatalogueRow must already be this row, since both the editor and
// AppendDirectLine go by it.
void CSalesDlg::TakeCatalogueProduct(int row)
{
    UpdateData(false);
    m_strItemCategory = CatalogueText(row, 2);
    m_strItemName = CatalogueText(row, 3);
    m_strItemPrice = CatalogueText(row, 13);
    m_strItemUnit = CatalogueText(row, 7);
    m_strItemMaker = CatalogueText(row, 18);
    // The unit to sell in starts as the base unit, both from field 7; the editor may change the
    // first, and the second is then what the line is converted back to.
    m_strItemBaseUnit = CatalogueText(row, 7);
    m_strItemMidUnit = CatalogueText(row, 8);
    m_strItemMaxUnit = CatalogueText(row, 9);
    m_dItemFactor1 = WholeFactor(CatalogueText(row, 10));
    m_dItemFactor2 = WholeFactor(CatalogueText(row, 11));
    m_strItemSerialList = CatalogueText(row, 23);
    m_strItemRemark = CatalogueText(row, 20);
    m_dItemCost = numberText(CatalogueText(row, 12));
    // The sum of fields 16 and 17: 3 and 5 make 8. After the editor it holds the quantity sold
    // instead.
    m_dItemQuantity = numberText(CatalogueText(row, 16)) + numberText(CatalogueText(row, 17));
    if (theApp.m_bSimpleEdition) {
        // The editor runs after the click has been handled.
        QMetaObject::invokeMethod(this, &CSalesDlg::OnEditLineItem, Qt::QueuedConnection);
        return;
    }
    AppendDirectLine();
}

// Lines taken, read or created go through this method, so that the grid and m_lineDiscounts grow
// together. m_nLineRows counts the title row: with no line it is 1, so the first line goes to row
// 1 and its discount is entry 0. Empty cells are skipped.
void CSalesDlg::AppendLine(const CSalesLine& line)
{
    const int row = m_nLineRows;
    AddNumberedRow(m_gridLines, row);
    for (int k = 1; k <= m_nLineFields; ++k) {
        const QString cell = LineCell(line, k);
        if (!cell.isEmpty())
            SetLineText(row, k, cell);
    }
    LineAdded(row);
    m_lineDiscounts.append(CLineDiscount());
    m_ui->okButton->setEnabled(true);
    m_ui->printButton->setEnabled(true);
}

CProductRow CSalesDlg::CatalogueProduct(int row) const
{
    CProductRow product = EmptyPurchaseLine(m_nCatalogueFields);
    for (int k = 1; k <= m_nCatalogueFields; ++k)
        product[k] = CatalogueText(row, k);
    return product;
}

void CSalesDlg::AppendDirectLine()
{
    const int r = m_nCatalogueRow;
    const CProductRow product = CatalogueProduct(r);
    CSalesLineHeader header;
    header.docKey = m_strDocKey;
    header.date = m_strDate;
    header.deliveryDate = m_strDeliveryDate;
    header.credit = m_bCredit;
    header.storeName = PostingContextFromApp().WarehouseName(CatalogueText(r, 27));
    // The customer of the combo, else that of the first line.
    QString customer = m_ui->customerCombo->currentText();
    if (customer.isEmpty() && m_nLineRows >= 2)
        customer = LineText(1, m_kind.customerField);
    header.customer = customer;
    // On an order the header follows the product just taken: GatherDocument passes the warehouse
    // code on, so the last product added this way decides it. A sale keeps the customer for its
    // lines instead and takes the first serial number of the product's list.
    if (m_kind.order) {
        m_strCustomer = customer;
        m_strWarehouseCode = CatalogueText(r, 27);
    } else {
        m_strLineCustomer = customer;
        m_strItemSerialList = FirstSerialNo(m_strItemSerialList);
    }
    AppendLine(
        DirectSalesLine(m_kind, m_nLineFields, product, header, m_dItemCost, m_strItemRemark));
    // The total counts the new line at once.
    ShowLineAmounts();
}

void CSalesDlg::OnEditLineItem()
{
    ReleaseCatalogueCell();
    // This call was queued, so the catalogue may have been refilled since the click; the row is
    // checked against the present count.
    if (m_nCatalogueRow <= 0 || m_nCatalogueRow >= m_nCatalogueRows)
        return;
    UpdateData(true);
    CLineItemDlg dlg(this);
    dlg.m_strCategory = m_strItemCategory;
    dlg.m_strProductName = m_strItemName;
    dlg.m_strUnit = m_strItemUnit;
    dlg.m_strMaker = m_strItemMaker;
    dlg.m_dPrice = numberText(m_strItemPrice);
    dlg.m_bSales = 1;
    dlg.m_strBaseUnit = m_strItemBaseUnit;
    dlg.m_strMidUnit = m_strItemMidUnit;
    dlg.m_strMaxUnit = m_strItemMaxUnit;
    dlg.m_strSerialNo = m_strItemSerialList;
    dlg.m_dCost = m_dItemCost;
    dlg.m_dQuantity = m_dItemQuantity;
    dlg.m_dFactor1 = m_dItemFactor1;
    dlg.m_dFactor2 = m_dItemFactor2;
    dlg.m_bCredit = m_bCredit;
    dlg.m_pending = m_pending;
    if (dlg.DoModal() != ui::IDOK)
        return;
    m_strItemCustomer = dlg.m_strPartner;
    m_strItemStore = dlg.m_strStore;
    m_strItemPayment = dlg.m_strPayment;
    m_strItemSerialNo = dlg.m_strSerialNo;
    m_strItemUnit = dlg.m_strUnit;
    m_strItemStaff = dlg.m_strStaff;
    m_strItemRemark = dlg.m_strRemark;
    // The line is sold at the amount the editor showed, its 打折 included.
    const auto base =
        ToBaseUnit(m_strItemUnit, m_strItemMidUnit, m_strItemMaxUnit, m_dItemFactor1,
                   m_dItemFactor2, dlg.m_dQuantity, dlg.ShownUnitPrice(), dlg.m_dCost);
    if (!base) {
        MessageBox::info(this, FactorRefusalText());
        return;
    }
    m_dItemQuantity = base->quantity;
    m_dItemPrice = base->price;
    m_dItemCost = base->cost;
    // The chosen unit is saved before it gives way to the base unit, because the list price
    // further down must be converted from the same unit as the price sold.
    const QString unit = m_strItemUnit;
    if (!m_strItemUnit.isEmpty())
        m_strItemUnit = m_strItemBaseUnit;
    // AddLineFromCatalogue can return without a line, for example when the search box no longer
    // matches. Comparing the counts keeps the discount and the pending writes from being put on an
    // earlier line.
    const int lines = m_nLineRows;
    AddLineFromCatalogue();
    if (m_nLineRows == lines)
        return;
    // The same conversion with the editor's price before 打折 gives the list price per base unit,
    // which can be compared with m_dItemPrice.
    if (const auto list = ToBaseUnit(unit, m_strItemMidUnit, m_strItemMaxUnit, m_dItemFactor1,
                                     m_dItemFactor2, dlg.m_dQuantity, dlg.m_dPrice, dlg.m_dCost))
        NoteDiscount(m_nLineRows - 1, m_dItemPrice, list->price);
    // What the line does to its customer and staff member is written with the document.
    m_pending.last() = dlg.m_pendingWrites;
    RecalcTotal();
}

void CSalesDlg::AddLineFromCatalogue()
{
    UpdateData(true);
    const int r = m_nCatalogueRow;
    if (r < 1 || r >= m_nCatalogueRows)
        return;
    // The row counts as meant when the box holds its name or a part of its field 5. An empty box
    // passes too, because a text contains the empty one; so once a line is added and the box
    // cleared, the button can add the same row again.
    if (m_strSearch != CatalogueText(r, 3) && !CatalogueText(r, 5).contains(m_strSearch))
        return;
    const CProductRow product = CatalogueProduct(r);
    CSalesLineHeader header;
    header.docKey = m_strDocKey;
    header.date = m_strDate;
    CEditorLine editor;
    editor.quantity = m_dItemQuantity;
    editor.price = m_dItemPrice;
    editor.cost = m_dItemCost;
    editor.store = m_strItemStore;
    // The shop's goods are booked to the finished-goods warehouse.
    editor.warehouseCode = PostingContextFromApp().WarehouseCode(
        m_strItemStore == u"门店"_s ? u"成品库"_s : m_strItemStore);
    editor.payment = m_strItemPayment;
    editor.customer = m_strItemCustomer;
    editor.serialNo = m_strItemSerialNo;
    editor.staff = m_strItemStaff;
    editor.remark = m_strItemRemark;
    if (m_kind.order && !m_strItemCustomer.isEmpty())
        m_strLineCustomer = m_strItemCustomer;
    AppendLine(EditorSalesLine(m_kind, m_nLineFields, product, header, editor));
    m_strSearch.clear();
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

void CSalesDlg::OnDeleteLine()
{
    const int row = LineToDelete();
    if (row == 0)
        return;
    RemoveLine(row);
    // Discounts are numbered from 0 and rows from 1. Deleting row 2 of 3 removes entry 1, and the
    // third line's entry moves down with its row.
    if (row - 1 < m_lineDiscounts.size())
        m_lineDiscounts.removeAt(row - 1);
    m_ui->okButton->setEnabled(true);
    // Off until OnLineClick enables it again, so a further deletion starts with a fresh click on a
    // line.
    m_ui->deleteButton->setEnabled(false);
    // The line's amount leaves the total with it.
    ShowLineAmounts();
}

void CSalesDlg::OnLineClick(int row)
{
    if (row < 0)
        return;
    m_nLineRow = row;
    m_ui->deleteButton->setEnabled(true);
    m_ui->okButton->setEnabled(true);
    m_ui->discountButton->setEnabled(true);
    RecalcTotal();
}

// The box just clicked decides: every line gets its payment and the other box the opposite.
void CSalesDlg::SetPayment(bool credit)
{
    for (int r = 1; r < m_gridLines.GetRowCount(); ++r)
        SetLineText(r, m_kind.payField, credit ? u"赊帐"_s : u"现金"_s);
    m_bCredit = credit;
    m_bCash = !credit;
    m_gridLines.update();
    UpdateData(false);
}

void CSalesDlg::OnCredit()
{
    UpdateData(true);
    SetPayment(m_bCredit);
}

void CSalesDlg::OnCash()
{
    UpdateData(true);
    // Unticking 现金 turns credit on: m_bCash 0 gives SetPayment(true). After a click on either box
    // exactly one of the two is ticked.
    SetPayment(!m_bCash);
}

// The total waits while the box it is keyed on holds an unfinished number; a bad number in
// another box is reported and the total is computed from what the members held. No box but the
// total is written back: 其它收入 and 其它支出 keep every keystroke the clerk typed.
void CSalesDlg::Recalc(QLineEdit* keyed)
{
    if (m_kind.order || TotalTextWaits(keyed->text()))
        return;
    UpdateData(true);
    ShowLineAmounts();
}

void CSalesDlg::OnLineEditEnd(int row)
{
    if (row >= 1 && row < m_nLineRows)
        ShowLineAmounts();
}

// Works on a copy of the grid: GridLines reads the cells, the rules change the copy, SetGridLines
// puts it back. 其它收入 and 其它支出 come from the members, so a handler that depends on a box just typed
// in reads it first. An order has line amounts but no total.
void CSalesDlg::ShowLineAmounts()
{
    QVector<CSalesLine> lines = GridLines();
    if (m_kind.order) {
        RecalcLineAmounts(lines, m_kind);
        SetGridLines(lines);
        return;
    }
    m_dTotal = RecalcSalesTotal(lines, m_kind, m_dOtherIncome, m_dOtherExpense);
    SetGridLines(lines);
    m_ui->totalEdit->setText(CDataExchange::NumberText(m_dTotal));
}

// A button pressed from the keyboard leaves the focus in the cell being typed; moving it to the
// grid ends the edit as a click would.
void CSalesDlg::EndLineEdit()
{
    if (m_gridLines.GetCellEditor())
        m_gridLines.setFocus(Qt::OtherFocusReason);
}

// The first box without a valid date is reported, focused and selected, and a later one is not
// looked at. The delivery date counts for orders alone, since its box is hidden in a sale.
bool CSalesDlg::DateBoxesHoldDates()
{
    struct DateBox
    {
        QLineEdit* box;
        QString label;
    };
    QVector<DateBox> boxes{{m_ui->dateEdit, m_kind.dateLabel}};
    if (m_kind.order)
        boxes.append({m_ui->deliveryDateEdit, m_ui->deliveryDateLabel->text()});
    for (const DateBox& d : boxes) {
        const QString refusal = fieldtext::DateRefusal(d.label, d.box->text());
        if (refusal.isEmpty())
            continue;
        MessageBox::info(this, refusal);
        d.box->setFocus(Qt::OtherFocusReason);
        d.box->selectAll();
        return false;
    }
    return true;
}

// Callers with no box of their own, such as a click on a line, also come here; 其它收入 then decides
// whether the total waits.
void CSalesDlg::RecalcTotal()
{
    Recalc(m_ui->otherIncomeEdit);
}

void CSalesDlg::OnChangeOtherExpense()
{
    Recalc(m_ui->otherExpenseEdit);
}

// Lines carry the date themselves, so those already entered are changed with the header; lines
// added later take it from m_strDate.
void CSalesDlg::OnChangeDate()
{
    UpdateData(true);
    FillLineField(m_kind.dateField, m_strDate);
}

void CSalesDlg::OnChangeDeliveryDate()
{
    UpdateData(true);
    FillLineField(m_kind.deliveryDateField, m_strDeliveryDate);
}

void CSalesDlg::OnChangeDocNo()
{
    UpdateData(true);
    const std::optional<QString> docNo = CleanDocNo(m_strDocNo);
    if (!docNo) {
        MessageBox::show(this, u"单据编号中不能有空格"_s, QString(), MessageBox::Buttons::Ok,
                         MessageBox::Icon::None);
        return;
    }
    // The cleaned number goes to the member and not back into the box being typed in. A sale also
    // writes it into the serial field of its lines; an order leaves its lines alone.
    m_strDocNo = *docNo;
    if (m_kind.order)
        return;
    FillLineField(m_kind.serialField, m_strDocNo);
}

void CSalesDlg::OnDiscount()
{
    // Without a line there is nothing to discount.
    if (m_kind.order || m_nLineRows < 2)
        return;
    // The discount goes to the last line, not to the selected one: with three lines m_nLineRows is
    // 4 and last is 3.
    const int last = m_nLineRows - 1;
    CDiscountCalcDlg dlg;
    dlg.m_dOriginalPrice = numberText(LineText(last, m_kind.priceField));
    dlg.m_dDiscount = 100.0;
    if (dlg.DoModal() != ui::IDOK)
        return;
    // The calculator's price is the line's price as if typed: the sale makes it the product's
    // 零售价, as any price the clerk types.
    QVector<CSalesLine> lines = GridLines();
    DiscountLastLine(lines, m_kind, dlg.m_dDiscountedPrice, dlg.m_dDiscount);
    SetGridLines(lines);
    RecalcTotal();
}

// The line 进销明细, 出入库明细 and 详细 act on: the only one, else the one selected.
int CSalesDlg::ChosenLine()
{
    if (m_nLineRows == 2)
        return 1;
    // The focus tells whether a line is selected at all; m_nLineRow, set by the last click, tells
    // which. 0 means none, and the callers stop on it.
    if (m_gridLines.GetFocusCell().row < 1) {
        MessageBox::info(this, u"请选择要查看的行！"_s);
        return 0;
    }
    return m_nLineRow;
}

void CSalesDlg::OnTradeHistory()
{
    const int row = ChosenLine();
    if (row < 1 || row >= m_nLineRows)
        return;
    m_nLineRow = row;
    if (!m_kind.order) {
        DialogMembers members;
        members.nMode = int(numberText(LineText(row, m_kind.codeField)));
        RunRegisteredDialog(u"CProductTradeHistoryDlg"_s, this, members);
        return;
    }
    CStockQueryDlg dlg(this);
    dlg.m_strDocType = u"生产单"_s;
    dlg.m_strProductCode = LineText(row, m_kind.codeField);
    dlg.m_strCategory = LineText(row, m_kind.categoryField);
    dlg.m_strProductName = LineText(row, m_kind.nameField);
    dlg.m_strUnit = LineText(row, m_kind.unitField);
    dlg.m_strWarehouseCode = LineText(row, m_kind.warehouseField);
    dlg.m_dShopBase = 0;
    dlg.m_dWarehouseQty = 0;
    // The query dialog gets a pointer to this grid and a row in it; being modal, it ends before
    // the grid can go away.
    dlg.m_pSourceGrid = &m_gridLines;
    dlg.m_nSourceRow = m_nLineRow;
    dlg.DoModal();
}

void CSalesDlg::OnDetail()
{
    if (!m_kind.order || m_nLineRows < 2)
        return;
    const int row = ChosenLine();
    if (row < 1 || row >= m_nLineRows)
        return;
    CProductionLineDlg dlg(this);
    // members and fields run in parallel: entry 2 pairs m_strStatus with field 8. The same two
    // arrays fill the dialog and take its values back, so a new entry belongs at the same place in
    // both, and the 16 of both loops changes with it.
    QString* members[] = {&dlg.m_strProductName,  &dlg.m_strQuantity,
                          &dlg.m_strStatus,       &dlg.m_strRemark,
                          &dlg.m_strSpec,         &dlg.m_strColor,
                          &dlg.m_strFabric,       &dlg.m_strTechRequirements,
                          &dlg.m_strDeliveryDate, &dlg.m_strUpholsterer,
                          &dlg.m_strSewer,        &dlg.m_strCutter,
                          &dlg.m_strFoamWorker,   &dlg.m_strCarpenter,
                          &dlg.m_strInspection,   &dlg.m_strCustomer};
    // 产品名称, 数量, 完成情况, 备注, 规格, 颜色, 面料, 技术要求, 交货日期, 扪工, 车工, 裁工, 海棉,
    // 木工, 检验记录, 客户 (制垫 is not shown).
    const int fields[] = {5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 29};
    for (int i = 0; i < 16; ++i)
        *members[i] = LineText(row, fields[i]);
    if (dlg.DoModal() != ui::IDOK)
        return;
    for (int i = 0; i < 16; ++i)
        SetLineText(row, fields[i], *members[i]);
    m_gridLines.update();
}

// Takes the header from the members and the lines from the grid, so the boxes must have been read
// before; SaveDocument does that.
CSalesDocument CSalesDlg::GatherDocument() const
{
    CSalesDocument doc;
    doc.docType = m_strDocType;
    doc.docKey = m_strDocKey;
    doc.docNo = m_strDocNo;
    doc.date = m_strDate;
    doc.customer = m_strCustomer;
    doc.remark = m_strRemark;
    doc.handler = m_strHandler;
    doc.orderName = m_strOrderName;
    doc.deliveryDate = m_strDeliveryDate;
    doc.total = m_dTotal;
    doc.advance = m_dAdvance;
    doc.otherIncome = m_dOtherIncome;
    doc.otherExpense = m_dOtherExpense;
    doc.credit = m_bCredit;
    doc.cash = m_bCash;
    doc.reduceStock = m_bReduceStock;
    doc.autoStockOut = m_bAutoStockOut;
    doc.warehouseCode = m_strWarehouseCode;
    doc.itemCategory = m_strItemCategory;
    doc.lines = GridLines();
    // Where the customer box is hidden its text is only the first name of its list, a customer
    // nobody chose: the order is filed under the customer its lines were taken for.
    if (m_kind.order && m_ui->customerCombo->isHidden()) {
        doc.customer = doc.lines.isEmpty()
                           ? QString()
                           : LineCell(doc.lines.first(), m_kind.customerField).trimmed();
    }
    // Entry i belongs to line i. The list price counts while the cell still holds the price noted
    // as sold: sold at 8 from 10, an untouched 8 gives 10, but a price retyped as 9 gives 0.
    for (qsizetype i = 0; i < doc.lines.size() && i < m_lineDiscounts.size(); ++i) {
        const CLineDiscount& d = m_lineDiscounts[i];
        const double price = fieldtext::LeadingNumber(LineCell(doc.lines[i], m_kind.priceField));
        const bool kept = fieldtext::ReadBack(price, 2) == fieldtext::ReadBack(d.sold, 2);
        doc.listPrices.append(d.list > 0 && kept ? d.list : 0);
    }
    doc.pending = m_pending;
    doc.orderLink = m_strOrderLink;
    doc.orderMarks = m_orderMarks;
    return doc;
}

// Goes from the typed boxes to the stored document and returns false at the first refusal, before
// Save is called; after Save it returns whether the document was stored. A document without lines
// skips the date and advance checks and still reaches the saver.
bool CSalesDlg::SaveDocument()
{
    EndLineEdit();
    // A refused box or cell is told before the save asks anything.
    if (!UpdateData(true) || (m_nLineRows > 1 && !DateBoxesHoldDates()))
        return false;
    CSalesDocument doc = GatherDocument();
    if (m_nLineRows > 1) {
        const QString advance = CSalesSaver::AdvanceRefusal(doc);
        if (!RunChecks(this, {{!advance.isEmpty(), m_ui->advanceEdit, advance}}))
            return false;
    }
    CSalesSaver saver(PostingContextFromApp());
    if (!CheckBeforeSave(this, [&] { return saver.Check(doc); }))
        return false;
    const CSalesSaveResult result = saver.Save(doc, QuestionBox());
    // What the save brought to the lines and header (cells it cut, the amounts and the total it
    // worked out, the remark it stored).
    SetGridLines(doc.lines);
    m_dTotal = doc.total;
    m_strDocNo = doc.docNo;
    m_strRemark = doc.remark;
    UpdateData(false);
    ShowReport(this, result.report);
    return result.saved;
}

// The save works the amounts out itself, as for 继续: a bad number box is told once, by the save.
void CSalesDlg::OnCancel()
{
    EndLineEdit();
    // The window stays open when the save does not succeed. After a successful one the ticks go to
    // the option file, where the next opening finds them, and the dialog still ends with IDCANCEL.
    if (!SaveDocument())
        return;
    if (!m_kind.optionFile.isEmpty())
        WriteSalesOptions(theApp.m_strAppFolder + m_kind.optionFile, Options());
    EndDialog(ui::IDCANCEL);
}

void CSalesDlg::OnContinue()
{
    EndLineEdit();
    // Codes and link are taken before the save, while the grid and members still belong to this
    // document: the codes tell which catalogue counts to renew, the link what to cut from the
    // remark. A link "A12" and a remark "A12急" leave "急".
    const QVector<qint64> sold = LineProductCodes(*this, m_kind.codeField);
    const QString link = m_strOrderLink;
    if (!SaveForNext(m_ui->continueButton))
        return;
    // The remark goes on to the next sale, but not the order the last one was read from: the
    // link would make the next one look read from it too.
    if (!link.isEmpty() && m_strRemark.startsWith(link))
        m_strRemark.remove(0, link.size());
    // The next document owes and pays nothing of the last one's.
    m_dOtherIncome = 0;
    m_dOtherExpense = 0;
    m_dAdvance = 0;
    if (!m_kind.order)
        RefreshCatalogueCounts(*this, sold);
    RunGuarded(this, [&] {
        m_strDocKey = QString::number(
            CSalesSaver(PostingContextFromApp()).Reserve(m_strDocType, m_strWarehouseCode));
    });
    // Lines and discounts are emptied together: an entry left behind would shift the next
    // document's discounts against its lines. Order link and marks go too, as they belong to the
    // lines just saved.
    ClearLines();
    m_lineDiscounts.clear();
    m_strOrderLink.clear();
    m_orderMarks.clear();
    m_dTotal = 0;
    m_strDocNo = NextDocumentNumber(theApp.m_strAppFolder, m_kind.numberKind);
    bool read = false;
    const QString customer =
        text::readFirstLine(theApp.m_strAppFolder + m_kind.customerFile, &read);
    if (read)
        m_strCustomer = customer;
    UpdateData(false);
    m_ui->continueButton->setEnabled(true);
}

// Keeps both prices for GatherDocument when they differ at two decimals: 8 against 10 is noted, 10
// against 10 stores an empty entry. row is the grid row, so row 1 is entry 0.
void CSalesDlg::NoteDiscount(int row, double sold, double list)
{
    if (row < 1 || row > m_lineDiscounts.size())
        return;
    const bool discounted = fieldtext::ReadBack(sold, 2) != fieldtext::ReadBack(list, 2);
    m_lineDiscounts[row - 1] = discounted ? CLineDiscount{sold, list} : CLineDiscount();
}

// Creates a product, adds it to the catalogue and puts one of it on the document; it neither saves
// the document nor closes the window. The product is stored first because the line needs the code
// that Store hands back in stored.
void CSalesDlg::OnOK()
{
    UpdateData(true);
    CNewProductEntry entry(this, *theApp.m_pConnection, m_strItemCategory, m_strCatalogueFilter);
    if (!entry.RunForm())
        return;
    const CProductFields& fields = entry.Fields();
    // A product of the same name and model among those this dialog may list is not added again.
    if (const std::optional<QString>& listedIn = entry.ListedIn()) {
        const QString notice = u"“"_s + *listedIn + u"”中已有“"_s + fields.name +
                               (fields.model.isEmpty() ? QString() : u'(' + fields.model + u')') +
                               u"”"_s;
        MessageBox::show(this, notice, u"提示"_s, MessageBox::Buttons::Ok, MessageBox::Icon::None);
        return;
    }

    QStringList stored;
    if (!entry.Store(NextCatalogueSerial(), stored))
        return;
    AppendCatalogueRow(stored);

    CSalesLine line = EmptyPurchaseLine(m_nLineFields);
    SetLineCell(line, m_kind.keyField, m_strDocKey);
    SetLineCell(line, m_kind.codeField, stored.value(1));
    SetLineCell(line, m_kind.categoryField, m_strItemCategory);
    SetLineCell(line, m_kind.nameField, fields.name);
    SetLineCell(line, m_kind.specField, fields.model);
    SetLineCell(line, m_kind.dateField, m_strDate);
    SetLineCell(line, m_kind.quantityField, u"1"_s);
    SetLineCell(line, m_kind.unitField, fields.unit);
    SetLineCell(line, m_kind.warehouseField, fields.warehouseCode);
    if (m_kind.order) {
        SetLineCell(line, m_kind.statusField, ProductionStates().first());
        SetLineCell(line, m_kind.deliveryDateField, m_strDeliveryDate);
        SetLineCell(line, m_kind.customerField, m_strCustomer);
    } else {
        SetLineCell(line, m_kind.storeField,
                    PostingContextFromApp().WarehouseName(fields.warehouseCode));
        // 现金 wins when both boxes are ticked, and the cell stays empty when neither is.
        SetLineCell(line, m_kind.payField,
                    m_bCash ? u"现金"_s : (m_bCredit ? u"赊帐"_s : QString()));
        SetLineCell(line, m_kind.serialField, fields.serialNo);
        SetLineCell(line, m_kind.remarkField, fields.remark);
    }
    AppendLine(line);
    ShowLineAmounts();
}

// Reads a plan or a customer's order into the document; both branches add through AppendLine, so
// lines already in the grid stay. A read that fails under RunGuarded returns before a line is
// added.
void CSalesDlg::OnReadOrder()
{
    UpdateData(true);
    const CPostingContext context = PostingContextFromApp();
    if (m_kind.order) {
        CPlanReadInput input;
        input.docKey = m_strDocKey;
        input.date = m_strDate;
        input.deliveryDate = m_strDeliveryDate;
        input.customer = m_strCustomer;
        input.itemRemark = m_strItemRemark;
        CPlanReadResult result;
        if (!RunGuarded(this, [&] { result = ReadProductionPlan(context, input); }))
            return;
        for (const CSalesLine& line : result.lines)
            AppendLine(line);
        if (!result.lines.isEmpty() && !m_strItemCustomer.isEmpty())
            m_strLineCustomer = m_strItemCustomer;
        ShowReport(this, result.report);
        return;
    }
    COrderReadInput input;
    input.search = m_strSearch;
    input.docKey = m_strDocKey;
    input.date = m_strDate;
    input.customerText = m_ui->customerCombo->currentText();
    input.credit = m_bCredit;
    input.gridHasLines = m_nLineRows >= 2;
    if (input.gridHasLines)
        input.firstCustomer = LineText(1, m_kind.customerField);
    COrderReadResult result;
    if (!RunGuarded(this, [&] { result = ReadCustomerOrder(context, input); }))
        return;
    for (const CSalesLine& line : result.lines)
        AppendLine(line);
    // The latest link replaces an earlier one, while the marks add up over several reads until
    // OnContinue clears them.
    if (!result.orderLink.isEmpty())
        m_strOrderLink = result.orderLink;
    m_orderMarks += result.marks;
    if (result.clearSearch) {
        // The box is cleared here as well, because a refused report skips UpdateData(false) below.
        m_strSearch.clear();
        m_ui->searchEdit->clear();
    }
    if (!result.report.Refused()) {
        // The boxes are written before RecalcTotal, which reads them again; the other way round
        // old box texts would replace the members.
        UpdateData(false);
        RecalcTotal();
    }
    ShowReport(this, result.report);
    if (result.focusSearch)
        m_ui->searchEdit->setFocus();
}

// A customer's open order lines: chosen in the combo (mode 0, the name itself) or typed before
// ">" (mode 1, names containing it); the line picked names the order to read.
void CSalesDlg::PickOrder(int mode)
{
    if (m_strCustomer.isEmpty())
        return;
    CCustomerOrderPickDlg dlg;
    dlg.m_strCustomer = m_strCustomer;
    dlg.m_nMode = mode;
    if (dlg.DoModal() != ui::IDOK)
        return;
    // Reads what else was typed before the boxes are rewritten. This also puts the combo's text
    // over m_strCustomer, so in mode 0 the picked name, trimmed by the dialog, is set again.
    UpdateData(true);
    if (mode == 0)
        m_strCustomer = dlg.m_strCustomer;
    // The order key travels through the search box: OnReadOrder begins by reading the boxes, so a
    // key set in the member alone would be overwritten with the old text.
    m_strSearch = dlg.m_strOrderCode;
    UpdateData(false);
    OnReadOrder();
}

void CSalesDlg::OnPickOrder()
{
    if (m_kind.order)
        return;
    m_strCustomer = m_ui->customerCombo->currentText();
    PickOrder(1);
}

void CSalesDlg::OnSelchangeCustomer(int index)
{
    if (m_kind.order)
        return;
    if (index >= 0)
        m_strCustomer = m_ui->customerCombo->itemText(index);
    PickOrder(0);
}

void CSalesDlg::OnPrint()
{
    UpdateData(true);
    // Renews a sale's amounts and total before printing, as typing in 其它支出 would; an unfinished
    // number there leaves the total as it was.
    OnChangeOtherExpense();
    // The forms ask for a field and get the column the grid shows it in. Numbers outside 1 to 37,
    // such as 0 or 38, give column 0 instead of reading the map.
    const auto columnOf = [this](int position) {
        return position > 0 && position < 38 ? m_nLineColumn[position] : 0;
    };
    if (m_kind.order) {
        PrintSalesOrderForm(&m_gridLines, m_nLineRow, columnOf, m_strDocNo, this);
        return;
    }
    CSalesPrintInput input;
    input.companyTitle = text::readFirstLine(theApp.m_strDataFolder + u"Info.txt"_s);
    input.docType = m_strDocType;
    input.handler = m_strHandler;
    input.remark = m_strRemark;
    // Customer and key come from the first line, not from the header boxes, so the note names what
    // the lines hold.
    input.customer = LineText(1, m_kind.customerField);
    input.docKey = LineText(1, m_kind.keyField);
    PrintSalesDeliveryNote(&m_gridLines, columnOf, SalesPrintForm(input), this);
}
