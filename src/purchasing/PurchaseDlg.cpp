/*
 * Runs the entry of one purchasing document, whose kind is fixed at opening from m_strDocType;
 * m_kind then says which field each value goes to, or 0 where the kind has none. Lines arrive from
 * the catalogue, the line editor, a new product or purchase orders, and live in the grid:
 * GridLines reads them out, the rules work on the copy and SetGridLines puts it back. m_nLineRows
 * counts the header row, and m_pending runs parallel to the lines. SaveDocument stores the
 * document, while a new product and the removal of a split pair reach the database at once.
 */
#include "purchasing/PurchaseDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/Warehouses.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "purchasing/CatalogueCounts.h"
#include "purchasing/LineItemDlg.h"
#include "purchasing/NewProductEntry.h"
#include "purchasing/ProductTradeHistoryDlg.h"
#include "purchasing/rules/PurchasePrint.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_PurchaseDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Says by control id how a control follows a resize. The catalogue grid 1001 grows in width only
// and the lines grid 1002 in both directions, so added height goes to the document's lines.
const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_Y, 100},           {2, LAYOUT_MOVE_XY, 100},
    {3, LAYOUT_MOVE_XY, 100},          {4, LAYOUT_MOVE_XY, 100},
    {5, LAYOUT_MOVE_XY, 100},          {1025, LAYOUT_MOVE_Y, 100},
    {7, LAYOUT_MOVE_XY, 100},          {8, LAYOUT_MOVE_XY, 100},
    {6, LAYOUT_MOVE_XY, 100},          {9, LAYOUT_MOVE_XY, 100},
    {1000, LAYOUT_GROW_Y, 100},        {1020, LAYOUT_GROW_Y, 100},
    {1021, LAYOUT_GROW_XY, 100},       {1001, LAYOUT_GROW_X, 100},
    {1026, LAYOUT_GROW_X, 100},        {1002, LAYOUT_GROW_XY, 100},
    {1015, LAYOUT_MOVE_XY, 100},       {1011, LAYOUT_MOVE_Y, 100},
    {1013, LAYOUT_MOVE_Y, 100},        {1022, LAYOUT_GROW_XY, 100},
    {1010, LAYOUT_MOVE_XY, 100},       {1014, LAYOUT_MOVE_XY, 100},
    {1006, LAYOUT_MOVE_XY, 100},       {1008, LAYOUT_MOVE_X, 100},
    {1012, LAYOUT_MOVE_X, 100},        {1023, LAYOUT_MOVE_Y, 100},
    {1029, LAYOUT_GROW_X_MOVE_Y, 100}, {1067, LAYOUT_MOVE_Y, 100},
    {1066, LAYOUT_GROW_X_MOVE_Y, 100}, {1024, LAYOUT_MOVE_Y, 100},
    {1082, LAYOUT_MOVE_Y, 100},        {1075, LAYOUT_MOVE_XY, 100},
    {1095, LAYOUT_MOVE_XY, 100},       {1096, LAYOUT_MOVE_XY, 100},
    {1097, LAYOUT_MOVE_XY, 100},       {1200, LAYOUT_MOVE_XY, 100},
    {1182, LAYOUT_MOVE_XY, 100},       {1155, LAYOUT_MOVE_Y, 100},
    {1209, LAYOUT_MOVE_XY, 100},       {1033, LAYOUT_MOVE_XY, 100},
};

// Catalogue column c shows 产品 field kCatalogueOrder[c].
const int kCatalogueOrder[] = {0, 1,  2,  3,  6,  7,  16, 17, 12, 19, 26, 23, 5,  8,  9,  10, 11,
                               4, 13, 14, 15, 27, 18, 22, 20, 24, 25, 21, 28, 29, 30, 31, 32};

double numberText(const QString& text)
{
    return fieldtext::LeadingNumber(text);
}

// A number box's text that is a complete number ("", "-", "." and "abc" are not).
bool IsTypedNumber(const QString& text)
{
    return fieldtext::IsNumericText(text) && text.contains(QRegularExpression(u"[0-9]"_s));
}

// Writes 15 significant digits, so a divided price keeps its precision in the cell: 10 / 3 becomes
// 3.33333333333333.
QString amountText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

CPurchaseDlg::CPurchaseDlg(QWidget* parent) : CDocumentEntryDlg(parent), m_ui(new Ui::CPurchaseDlg)
{
    m_ui->setupUi(this);
    // Remembered before any layout has run; OnInitDialog goes back to this size first, so that the
    // layout starts from the template's positions.
    m_templateSize = size();
    CCataloguePane::Controls pane;
    pane.gridId = 1001;
    pane.tree = m_ui->tree;
    pane.editCategories = m_ui->editCategoriesButton;
    pane.pictureFrame = m_ui->pictureFrame;
    pane.picture = &m_picture;
    pane.pictureOptions = {/*border=*/false, /*reportMissing=*/true};
    pane.searchEdit = m_ui->searchEdit;
    pane.findButton = m_ui->findButton;
    pane.searchRow = {m_ui->searchEdit, m_ui->findButton, m_ui->searchLabel};
    pane.verticalPlace = GetDlgItem(1020);
    pane.horizontalPlace = GetDlgItem(1021);
    AttachCatalogue(pane, MessageBox::Icon::Information);
    // The template's place of the horizontal bar lies between the catalogue and the document's
    // header fields; the bar is 5 pixels high at its top whatever the layout made of it.
    CCataloguePane::Bars bars;
    bars.vertical = [this] { return CCataloguePane::Bar{GetDlgItem(1020)->geometry(), 1020}; };
    bars.horizontal = [this] {
        const QRect h = GetDlgItem(1021)->geometry();
        return CCataloguePane::Bar{QRect(h.left(), h.top(), h.width(), 5), 1021};
    };
    m_pane.SetBars(std::move(bars));
    DDX_Grid(this, 1002, m_gridLines);
    const auto ids = [this](std::initializer_list<int> list) {
        QVector<QWidget*> controls;
        for (int id : list)
            controls.append(GetDlgItem(id));
        return controls;
    };
    // The vertical bar trades width between the tree and everything right of it; the horizontal
    // one height between the catalogue and the document below it.
    m_pane.SetNeighbours({{},
                          QVector<QWidget*>{&m_gridLines} + ids({1029, 1066, 1026, 1022}),
                          ids({1155, 1007, 1009, 1107, 1067, 1011, 1013}),
                          {}},
                         {{m_ui->catalogueGroup},
                          {m_ui->linesGroup, &m_gridLines},
                          ids({1007, 1009, 1107, 1012, 1008}),
                          {}});

    connect(m_ui->okButton, &QPushButton::clicked, this, &CPurchaseDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CPurchaseDlg::OnCancel);
    connect(m_ui->addLineButton, &QPushButton::clicked, this, &CPurchaseDlg::OnAddLine);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CPurchaseDlg::OnDeleteLine);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CPurchaseDlg::OnPrint);
    connect(m_ui->continueButton, &QPushButton::clicked, this, &CPurchaseDlg::OnContinue);
    connect(m_ui->readOrderButton, &QPushButton::clicked, this, &CPurchaseDlg::OnReadOrder);
    connect(m_ui->readSupplierButton, &QPushButton::clicked, this, &CPurchaseDlg::OnReadSupplier);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &CPurchaseDlg::OnTradeHistory);
    connect(m_ui->roundCheck, &QCheckBox::clicked, this, &CPurchaseDlg::OnRound);
    connect(m_ui->creditCheck, &QCheckBox::clicked, this, &CPurchaseDlg::OnCreditClicked);
    connect(m_ui->cashCheck, &QCheckBox::clicked, this, &CPurchaseDlg::OnCashClicked);
    // textEdited, like clicked on the check boxes, fires for the operator's input and not for
    // setText or setChecked. That lets the handlers call UpdateData(false) without setting
    // themselves off again.
    connect(m_ui->docNoEdit, &QLineEdit::textEdited, this, &CPurchaseDlg::OnChangeDocNo);
    connect(m_ui->otherEdit, &QLineEdit::textEdited, this, &CPurchaseDlg::OnChangeOtherExpense);
    connect(m_ui->dateEdit, &QLineEdit::textEdited, this, &CPurchaseDlg::OnChangeDate);
    // Once the operator has left 其它支出, the box shows what will be stored.
    connect(m_ui->otherEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_kind.Posts() && IsTypedNumber(m_ui->otherEdit->text()))
            Recalculate(false);
    });
    connect(&m_gridLines, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_ENDEDIT)
            OnLineEndEdit(n.row, n.column);
    });

    // These bindings are what UpdateData works through: true brings the boxes into the members,
    // false shows the members. A member changed in a handler must be shown before the next
    // UpdateData(true), or the old text of an editable box replaces it.
    m_exchange.Shown(m_ui->docKeyEdit, &m_strDocKey);
    m_exchange.Text(m_ui->docNoEdit, &m_strDocNo);
    m_exchange.Date(m_ui->dateEdit, &m_strDate);
    m_exchange.Text(m_ui->remarkEdit, &m_strRemark);
    m_exchange.Shown(m_ui->handlerEdit, &m_strHandler);
    m_exchange.Text(m_ui->searchEdit, &m_strSearch);
    m_exchange.Shown(m_ui->totalEdit, &m_dTotal);
    m_exchange.Number(m_ui->otherEdit, &m_dOtherExpense);
    m_exchange.Number(m_ui->advanceEdit, &m_dAdvance);
    m_exchange.Check(m_ui->creditCheck, &m_bCredit);
    m_exchange.Check(m_ui->cashCheck, &m_bCash);
    m_exchange.Check(m_ui->addStockCheck, &m_bAddStock);
    m_exchange.Check(m_ui->autoStockInCheck, &m_bAutoStockIn);
    m_exchange.Check(m_ui->roundCheck, &m_bRound);
}

CPurchaseDlg::~CPurchaseDlg()
{
    // An edit ended by the teardown itself must not reach the handlers of a dialog half gone.
    disconnect(&m_gridLines, nullptr, this, nullptr);
    disconnect(m_ui->otherEdit, nullptr, this, nullptr);
}

// The order matters. The kind comes first because the rights check, the columns and the options
// depend on it; columns are built before rows are filled; options are read before the final
// UpdateData(false) shows them. A refusal or a database error ends the opening through
// RefuseOpening and returns at once.
void CPurchaseDlg::OnInitDialog()
{
    resize(m_templateSize);
    CLayoutDialog::OnInitDialog();
    m_kind = CPurchaseKind::Of(m_strDocType);
    m_strDocType = m_kind.docType;
    const bool admin = g_nUserRights == RIGHTS_ADMIN;
    // One of the two rights is enough. Splitting a product needs neither, but it still has to pass
    // the warehouse check below.
    if (!admin && m_kind.kind != CPurchaseKind::Split &&
        (g_nUserRights & (RIGHT_PURCHASE | RIGHT_PROCUREMENT)) == 0) {
        RefuseOpening(u"无此操作权限!"_s);
        return;
    }
    m_nWarehouseRight = WarehouseRightsOf(g_nUserRights);
    if (!admin && std::none_of(m_nWarehouseRight.begin(), m_nWarehouseRight.end(),
                               [](bool b) { return b; })) {
        RefuseOpening(MissingWarehouseRightText());
        return;
    }

    CPostingContext context = PostingContextFromApp();
    LoadOperatorCategories(BuildOperatorCategoryFile(context, m_nWarehouseRight));
    SetControlLayout(kLayout, int(std::size(kLayout)));

    QStringList codes;
    for (int i = 0; i < g_nWarehouseCount; ++i)
        codes.append(g_strWarehouseCodes[i]);
    // Kept without a sort order, because the new product entry appends a further AND condition to
    // this statement.
    m_strCatalogueFilter =
        CatalogBaseQuery(g_nUserRights, theApp.m_bSimpleEdition, codes, m_nWarehouseRight);
    try {
        // Returns no rows; only the field names and types are wanted, to build the columns.
        db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 产品 Where 1=0"_s);
        BuildCatalogueColumns(rs);
        OpenCatalogue(m_strCatalogueFilter + u" Order by 序号"_s, false);

        m_strHandler = theApp.m_strOperator;
        if (m_kind.kind != CPurchaseKind::Split) {
            // The key is needed before the first line exists, since lines carry it in field 2. A
            // split has no key of its own and goes by the product's code instead.
            m_strDocKey = QString::number(CPurchaseSaver(context).Reserve(m_strDocType, {}));
            m_strDocNo = NextDocumentNumber(theApp.m_strAppFolder, m_strDocType);
        }
        // Fills m_nLineColumn, through which the choice lists below find their grid column, so it
        // has to come first.
        BuildLineColumns();
        if (m_kind.Posts()) {
            m_gridLines.m_strChoices[m_nLineColumn[m_kind.payField]][1] = u"现金"_s;
            m_gridLines.m_strChoices[m_nLineColumn[m_kind.payField]][2] = u"赊帐"_s;
        }
        if (m_kind.supplierField > 0) {
            db::Recordset suppliers(*theApp.m_pConnection, u"SELECT 供应商 FROM 供应商"_s);
            // Choices count from 1 and stop at entry 49. A null supplier is skipped without using
            // up an entry, so the list has no gaps.
            int entry = 1;
            for (; !suppliers.isEOF() && entry < 50; suppliers.moveNext()) {
                if (suppliers.isNull(u"供应商"_s))
                    continue;
                m_gridLines.m_strChoices[m_nLineColumn[m_kind.supplierField]][entry++] =
                    suppliers.value(0).toString();
            }
        }
        // A split opens with the parts already stored for the product; the other kinds start with
        // no lines.
        if (m_kind.kind == CPurchaseKind::Split)
            FillLines();
    } catch (const db::DbError& e) {
        RefuseOpening(e.description());
        return;
    }
    PlaceOverMainView(this);
    m_strDate = context.now.date().toString(u"yyyy-MM-dd"_s);
    ReadOptionFile();
    ApplyKind();
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

// Starts from a template that holds the controls for all kinds and hides those the current one has
// no use for. Reading from orders is offered for receipts only, and not in the simple edition; the
// advance payment only for kinds that post.
void CPurchaseDlg::ApplyKind()
{
    const bool simple = theApp.m_bSimpleEdition;
    m_ui->readOrderButton->setVisible(!simple && m_kind.kind == CPurchaseKind::Receipt);
    m_ui->readSupplierButton->setVisible(!simple && m_kind.kind == CPurchaseKind::Receipt);
    m_ui->advanceLabel->setVisible(m_kind.Posts());
    m_ui->advanceEdit->setVisible(m_kind.Posts());
    if (m_kind.kind == CPurchaseKind::Order) {
        for (int id : {7, 8, 1010, 1014, 1182, 1075, 1095, 1096, 1097, 1200})
            GetDlgItem(id)->hide();
        m_ui->dateLabel->setText(u"日期:"_s);
        m_ui->linesGroup->setTitle(u"采购单"_s);
        setWindowTitle(u"采购"_s);
    } else if (m_kind.kind == CPurchaseKind::Split) {
        for (int id : {1007, 1008, 1182, 1010, 1015, 1011, 1075, 1095, 1096, 1097, 1200,
                       1107, 1012, 1014, 1006, 1013, 7,    8,    9,    5,    6,    1009})
            GetDlgItem(id)->hide();
        m_ui->linesGroup->setTitle(m_strProductName + u"拆分单"_s);
        setWindowTitle(u"产品拆分"_s);
    } else {
        m_ui->linesGroup->setTitle(m_strDocType);
    }
}

void CPurchaseDlg::ReadOptionFile()
{
    const QString file = m_kind.OptionFile();
    if (file.isEmpty())
        return;
    bool ok = false;
    const QStringList lines = text::readLines(theApp.m_strAppFolder + file, &ok);
    if (!ok)
        return;
    // The line number in the file decides the meaning, so this order must match the one in
    // WriteOptionFile. With credit and rounding ticked the file reads 1, 0, 0, 0, 1. A shorter
    // file leaves the remaining options as they were.
    int* members[] = {&m_bCredit, &m_bCash, &m_bAddStock, &m_bAutoStockIn, &m_bRound};
    for (int i = 0; i < 5 && i < lines.size(); ++i)
        *members[i] = int(numberText(lines[i]));
    if (g_nUserRights != RIGHTS_ADMIN) {
        m_ui->addStockCheck->setEnabled(false);
        m_ui->autoStockInCheck->setEnabled(false);
    }
}

void CPurchaseDlg::WriteOptionFile()
{
    const QString file = m_kind.OptionFile();
    if (file.isEmpty())
        return;
    QStringList lines;
    // Same order as the members array in ReadOptionFile; a change in one needs the same change in
    // the other.
    for (int value : {m_bCredit, m_bCash, m_bAddStock, m_bAutoStockIn, m_bRound})
        lines << (value ? u"1"_s : u"0"_s);
    text::writeLines(theApp.m_strAppFolder + file, lines);
}

void CPurchaseDlg::BuildCatalogueColumns(const db::Recordset& rs)
{
    const bool simple = theApp.m_bSimpleEdition;
    m_nCatalogueFields =
        ReadColumns(rs, m_szCatalogueTitle, m_nCatalogueWidth, PurchaseColumnWidth);
    // Pairs of field and width that replace the widths taken from the field types. Width 0 hides a
    // column but keeps its text, which line entry depends on: the category in field 2, the factors
    // in 10 and 11 and the warehouse in 27 are read from hidden columns.
    const std::pair<int, int> fixed[] = {{1, 0},    {2, 0},   {7, 40},   {16, simple ? 50 : 0},
                                         {17, 50},  {12, 80}, {19, 100}, {26, simple ? 0 : 80},
                                         {5, 0},    {8, 0},   {9, 0},    {10, 0},
                                         {11, 0},   {4, 0},   {13, 0},   {14, 0},
                                         {15, 0},   {27, 0},  {18, 0},   {22, 0},
                                         {20, 230}, {24, 0},  {25, 0},   {21, 0},
                                         {28, 0}};
    for (const auto& [field, width] : fixed) {
        if (field <= m_nCatalogueFields)
            m_nCatalogueWidth[field] = width;
    }
    if (simple && m_nCatalogueFields >= 32)
        m_nCatalogueWidth[32] = 0;
    // Builds the order and its inverse together. Column 4 shows field 6, so m_nCatalogueColumn[6]
    // becomes 4. Fields beyond the order table keep their own position.
    for (int c = 0; c <= m_nCatalogueFields; ++c) {
        m_nCatalogueOrder[c] = c < int(std::size(kCatalogueOrder)) ? kCatalogueOrder[c] : c;
        m_nCatalogueColumn[m_nCatalogueOrder[c]] = c;
    }
    SetUpCatalogueGrid();
}

// Reads the line table's fields, then sets widths and order by kind. The order has to be final
// before the loop that inverts it into m_nLineColumn, since cell access by field goes through that
// inverse.
void CPurchaseDlg::BuildLineColumns()
{
    db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(m_kind.lineTable));
    m_nLineFields = ReadColumns(rs, m_szLineTitle, m_nLineWidth, PurchaseColumnWidth);
    QList<int> hidden;
    switch (m_kind.kind) {
    case CPurchaseKind::Receipt:
        hidden = {1, 2, 3, 4, 6, 13, 14, 16, 18};
        // Fields 10 and 19 change places: column 10 shows field 19 and column 19 shows field 10.
        m_nLineWidth[19] = 100;
        m_nLineOrder[10] = 19;
        m_nLineOrder[19] = 10;
        break;
    case CPurchaseKind::Outsourced:
        hidden = {1, 2, 3, 4, 10, 11, 18, 19};
        break;
    case CPurchaseKind::Order: {
        // Columns 10 to 16 show fields 15, 16, 13, 11, 12, 10 and 14. The list must stay a
        // permutation of 10 to 16, otherwise two columns would show one field and another would
        // have no column.
        hidden = {1, 2, 3, 4, 10, 12, 14};
        const int order[] = {15, 16, 13, 11, 12, 10, 14};
        for (int i = 0; i < 7; ++i)
            m_nLineOrder[10 + i] = order[i];
        break;
    }
    case CPurchaseKind::Split:
        hidden = {1, 2, 3, 4};
        break;
    default: // the kinds of the other dialogs
        break;
    }
    for (int field : hidden) {
        if (field <= m_nLineFields)
            m_nLineWidth[field] = 0;
    }
    for (int c = 0; c <= m_nLineFields; ++c)
        m_nLineColumn[m_nLineOrder[c]] = c;
    SetUpLineGrid();
}

// A search keeps the rows where any field (hidden ones too) holds the text; a listing shows the
// first product's picture.
void CPurchaseDlg::OpenCatalogue(const db::BoundStatement& statement, bool search)
{
    CCataloguePane::Fill how;
    how.pictureOfFirst = !search;
    FillCatalogueRows(statement, search, how);
}

// Remembers the category, which OnOK also uses for a new product. The row argument serves only for
// that: both AppendDirectLine and OnEditLineItem take the product from m_nCatalogueRow.
void CPurchaseDlg::TakeCatalogueProduct(int row)
{
    m_strItemCategory = CatalogueText(row, 2);
    if (theApp.m_bSimpleEdition) {
        // The editor runs after the click has been handled.
        QMetaObject::invokeMethod(this, &CPurchaseDlg::OnEditLineItem, Qt::QueuedConnection);
        return;
    }
    AppendDirectLine();
}

// Lets the operator complete the line in the editor first, then appends the plain catalogue line
// and overwrites its cells with the editor's values. A cancelled editor or a failed unit
// conversion leaves the document without a new line.
void CPurchaseDlg::OnEditLineItem()
{
    ReleaseCatalogueCell();
    // The call is queued, so the catalogue may have been refilled since the click; a row on the
    // header or past the end is dropped.
    const int r = m_nCatalogueRow;
    if (r <= 0 || r >= m_nCatalogueRows)
        return;
    UpdateData(true);
    // The conversion factors are cut to whole numbers, so 12.7 counts as 12.
    const CLineUnits units{CatalogueText(r, 7), CatalogueText(r, 8), CatalogueText(r, 9),
                           std::trunc(numberText(CatalogueText(r, 10))),
                           std::trunc(numberText(CatalogueText(r, 11)))};
    CLineItemDlg dlg(this);
    dlg.m_strCategory = m_strItemCategory.isEmpty() ? CatalogueText(r, 2) : m_strItemCategory;
    dlg.m_strProductName = CatalogueText(r, 3);
    dlg.m_strUnit = units.base;
    dlg.m_strMaker = CatalogueText(r, 18);
    dlg.m_dPrice = numberText(CatalogueText(r, 12));
    dlg.m_strBaseUnit = units.base;
    dlg.m_strMidUnit = units.mid;
    dlg.m_strMaxUnit = units.max;
    dlg.m_dFactor1 = units.factor1;
    dlg.m_dFactor2 = units.factor2;
    dlg.m_dCost = numberText(CatalogueText(r, 12));
    dlg.m_bCredit = m_bCredit;
    dlg.m_pending = m_pending;
    if (dlg.DoModal() != ui::IDOK)
        return;
    double quantity = dlg.m_dQuantity;
    // The line takes the amount the editor showed.
    double price = dlg.ShownUnitPrice();
    // Quantity and price are converted in place, from the unit picked in the editor to the base
    // unit. That is why the unit cell below gets units.base and not the editor's unit.
    if (!ToBaseUnit(units, dlg.m_strUnit, quantity, price)) {
        MessageBox::info(this, u"换算系数必须大于0！"_s);
        return;
    }
    AppendDirectLine();
    // Replaces the entry that belongs to the line just appended, so that the save applies the
    // editor's writes together with this line.
    m_pending.last() = dlg.m_pendingWrites;
    if (m_kind.kind == CPurchaseKind::Split)
        return;
    // With three lines m_nLineRows is 4: the newest is grid row 3 and index 2 in GridLines, hence
    // the row - 1 below.
    const int row = m_nLineRows - 1;
    const auto set = [&](int field, const QString& text) {
        if (field > 0)
            SetLineText(row, field, text);
    };
    set(m_kind.quantityField, amountText(quantity));
    set(m_kind.priceField, amountText(price));
    set(m_kind.unitField, units.base);
    set(m_kind.supplierField, dlg.m_strPartner);
    set(m_kind.storeField, dlg.m_strStore);
    // Must follow the store cell, because the code is worked out from the line as it now stands in
    // the grid.
    if (m_kind.storeField > 0)
        set(m_kind.warehouseField, CPurchaseSaver(PostingContextFromApp())
                                       .LineWarehouseCode(m_kind, GridLines().value(row - 1)));
    set(m_kind.payField, dlg.m_strPayment);
    set(m_kind.serialField, dlg.m_strSerialNo);
    set(m_kind.staffField, dlg.m_strStaff);
    set(m_kind.remarkField, dlg.m_strRemark);
    // RecalcTotal acts only for kinds that post, so an order's amounts are brought up to date
    // here.
    if (m_kind.kind == CPurchaseKind::Order) {
        QVector<CPurchaseLine> lines = GridLines();
        RecalcOrderAmounts(lines, m_kind);
        SetGridLines(lines);
    }
    RecalcTotal();
}

// Appends the product at m_nCatalogueRow with quantity 1 and the catalogue's price. Row
// m_nLineRows is the first free one, as the count includes the header. The cells are written
// before LineAdded, and totals and boxes are refreshed last.
void CPurchaseDlg::AppendDirectLine()
{
    UpdateData(true);
    const int r = m_nCatalogueRow;
    const int row = m_nLineRows;
    // The line above is stamped again with the document key and date, so it carries the values now
    // in the boxes.
    if (row > 1 && m_kind.kind != CPurchaseKind::Split) {
        SetLineText(row - 1, 2, m_strDocKey);
        if (m_kind.dateField > 0)
            SetLineText(row - 1, m_kind.dateField, m_strDate);
    }
    AddNumberedRow(m_gridLines, row);
    const QString name = CatalogueText(r, 3);
    const QString model = CatalogueText(r, 6);
    if (m_kind.kind == CPurchaseKind::Split) {
        SetLineText(row, 2, m_strProductCode);
        SetLineText(row, 3, m_strProductName);
        SetLineText(row, 4, CatalogueText(r, 1));
        SetLineText(row, 5, LineProductName(name, model));
        SetLineText(row, 6, u"1"_s);
    } else {
        SetLineText(row, m_kind.codeField, CatalogueText(r, 1));
        SetLineText(row, m_kind.categoryField, CatalogueText(r, 2));
        const QString color =
            m_kind.kind == CPurchaseKind::Receipt ? CatalogueText(r, 26) : QString();
        SetLineText(row, m_kind.nameField, LineProductName(name, model, color, 30));
        SetLineText(row, m_kind.unitField, CatalogueText(r, 7));
        // Entries start at 1 and blank units are passed over: with a base and a largest unit but
        // no middle one, they take entries 1 and 2. Clearing entry 3 then removes what a product
        // with three units had left there.
        QString* units = m_gridLines.m_strChoices[m_nLineColumn[m_kind.unitField]];
        int entry = 1;
        for (const QString& unit :
             {CatalogueText(r, 7), CatalogueText(r, 8), CatalogueText(r, 9)}) {
            if (!unit.isEmpty())
                units[entry++] = unit;
        }
        units[entry] = QString();
        SetLineText(row, m_kind.warehouseField, CatalogueText(r, 27));
        SetLineText(row, m_kind.supplierField, CatalogueText(r, 19));
        SetLineText(row, m_kind.remarkField, CatalogueText(r, 20));
        if (m_kind.kind == CPurchaseKind::Order) {
            SetLineText(row, 9, u"1"_s);
            SetLineText(row, 8, CatalogueText(r, 17));
            SetLineText(row, 10, u"0"_s);
            SetLineText(row, m_kind.priceField, CatalogueText(r, 12));
            SetLineText(row, m_kind.amountField, CatalogueText(r, 12));
        } else {
            SetLineText(row, m_kind.dateField, m_strDate);
            if (m_kind.pinyinField > 0)
                SetLineText(row, m_kind.pinyinField, CatalogueText(r, 5));
            SetLineText(row, m_kind.quantityField, u"1"_s);
            SetLineText(row, m_kind.priceField, CatalogueText(r, 12));
            // The quantity starts at 1, so the amount is the price itself.
            SetLineText(row, m_kind.amountField, CatalogueText(r, 12));
            SetLineText(row, m_kind.storeField,
                        PostingContextFromApp().WarehouseName(CatalogueText(r, 27)));
            SetLineText(row, m_kind.payField, m_bCredit ? u"赊帐"_s : u"现金"_s);
            SetLineText(row, m_kind.serialField, m_strDocNo);
            // A product without supplier was bought where the line above was.
            if (m_kind.kind == CPurchaseKind::Receipt &&
                LineText(row, m_kind.supplierField).trimmed().isEmpty() && row > 1)
                SetLineText(row, m_kind.supplierField, LineText(row - 1, m_kind.supplierField));
        }
    }
    LineAdded(row);
    m_ui->okButton->setEnabled(true);
    m_ui->printButton->setEnabled(true);
    RecalcTotal();
    // Cleared only after RecalcTotal, whose UpdateData(true) would read the old text back from the
    // box.
    m_strSearch.clear();
    UpdateData(false);
    m_ui->searchEdit->setFocus();
}

void CPurchaseDlg::OnAddLine()
{
    AppendDirectLine();
}

// Does nothing for orders and splits. A caller that must refresh an order as well calls
// Recalculate directly.
void CPurchaseDlg::RecalcTotal()
{
    if (m_kind.Posts())
        Recalculate(false);
}

// Reads the boxes, recomputes a copy of the lines, writes it back and shows the totals. Boxes are
// read first so that the refresh at the end does not undo what was typed in them. typing is true
// only when OnChangeOtherExpense calls, while the expense box is still in use.
void CPurchaseDlg::Recalculate(bool typing)
{
    if (m_kind.kind == CPurchaseKind::Order) {
        UpdateData(true);
        QVector<CPurchaseLine> lines = GridLines();
        m_dTotal = RecalcOrderAmounts(lines, m_kind);
        SetGridLines(lines);
        UpdateData(false);
        return;
    }
    if (!m_kind.Posts())
        return;
    UpdateData(true);
    QVector<CPurchaseLine> lines = GridLines();
    // The expense goes in as typed, not as last worked out, so repeated calls start from the same
    // figure and rounding cannot build on its own result. The leading :: is needed because the
    // member of the same name hides the rule function.
    const CPurchaseTotals totals = ::RecalcTotal(lines, m_kind, m_dTypedExpense, m_bRound);
    SetGridLines(lines);
    // Every line's 金额 shows at once, not only the cell just edited.
    m_gridLines.viewport()->update();
    m_dTotal = totals.total;
    m_dOtherExpense = totals.otherExpense;
    if (typing)
        m_exchange.Load({m_ui->otherEdit});
    else
        UpdateData(false);
}

// Updates what depends on the edited cell. A new store name changes only the warehouse code;
// amount, quantity and price lead to a recalculation; other cells have no dependents. Splits carry
// no amounts, so they return at once.
void CPurchaseDlg::OnLineEndEdit(int row, int column)
{
    if (row < 1 || row >= m_nLineRows || column < 1 || column >= 38 ||
        m_kind.kind == CPurchaseKind::Split)
        return;
    // The grid reports a column, while the rules speak of fields. On a receipt, an edit in column
    // 10 is one of field 19.
    const int field = m_nLineOrder[column];
    if (m_kind.storeField > 0 && field == m_kind.storeField) {
        const QString code = CPurchaseSaver(PostingContextFromApp())
                                 .LineWarehouseCode(m_kind, GridLines().value(row - 1));
        SetLineText(row, m_kind.warehouseField, code);
        return;
    }
    // A typed amount is first turned into a unit price and stored in the price cell; otherwise the
    // recalculation would start from a price that no longer fits the amount.
    if (field == m_kind.amountField) {
        CPurchaseLine line = GridLines().value(row - 1);
        if (TakeTypedAmount(line, m_kind))
            SetLineText(row, m_kind.priceField, LineCell(line, m_kind.priceField));
    } else if (field != m_kind.quantityField && field != m_kind.priceField) {
        return;
    }
    Recalculate(false);
}

void CPurchaseDlg::OnRound()
{
    Recalculate(false);
}

void CPurchaseDlg::OnLineClick(int row)
{
    if (row < 0)
        return;
    // OnTradeHistory later opens the history of this row.
    m_nLineRow = row;
    m_ui->deleteButton->setEnabled(true);
    m_ui->okButton->setEnabled(true);
    if (m_kind.Posts()) {
        RecalcTotal();
        // Set after RecalcTotal for the same reason as in AppendDirectLine: its UpdateData(true)
        // would replace the supplier with the box's old text. 供应商 in the search box is then ready
        // for OnReadSupplier.
        m_strSearch = LineText(row, m_kind.supplierField);
        UpdateData(false);
    } else if (m_kind.kind == CPurchaseKind::Order) {
        Recalculate(false);
    }
}

void CPurchaseDlg::OnDeleteLine()
{
    const int row = LineToDelete();
    if (row == 0)
        return;
    UpdateData(true);
    // The parts of a split are stored already, so the pair is deleted from the database first and
    // the row stays if that is refused. For the other kinds only the grid changes until the save.
    if (m_kind.kind == CPurchaseKind::Split) {
        const CReport report = CPurchaseSaver(PostingContextFromApp())
                                   .DeleteSplitPair(LineText(row, 2), LineText(row, 4));
        if (report.Refused()) {
            ShowReport(this, report);
            return;
        }
    }
    RemoveLine(row);
    m_ui->okButton->setEnabled(true);
    m_ui->deleteButton->setEnabled(false);
    // The total loses the line's amount, and 取整 rounds what is left.
    Recalculate(false);
}

void CPurchaseDlg::OnChangeDocNo()
{
    if (!m_kind.Posts())
        return;
    UpdateData(true);
    FillLineField(m_kind.serialField, m_strDocNo);
}

void CPurchaseDlg::OnChangeOtherExpense()
{
    const QString text = m_ui->otherEdit->text();
    // Wait while the number is being typed; a text that is no number is told by the save.
    if (text.isEmpty() || text.endsWith(u'.') || text.endsWith(u'-') || text == u"-0"_s ||
        (text.contains(u'.') && text.endsWith(u'0')) || !IsTypedNumber(text))
        return;
    m_dTypedExpense = numberText(text);
    Recalculate(true);
}

// Takes the box's text as it stands, so a half-typed date goes into the lines too; SaveDocument
// asks DateRefusal before anything is stored.
void CPurchaseDlg::OnChangeDate()
{
    m_strDate = m_ui->dateEdit->text();
    if (m_kind.dateField > 0 && m_kind.kind != CPurchaseKind::Split)
        FillLineField(m_kind.dateField, m_strDate);
}

// Credit and cash exclude each other, and one of them is always set after a click: clearing credit
// ticks cash. The choice is then filled into the payment field of the lines, also where a line had
// been given a different one.
void CPurchaseDlg::OnCreditClicked()
{
    UpdateData(true);
    m_bCash = !m_bCredit;
    FillLineField(m_kind.payField, m_bCredit ? u"赊帐"_s : u"现金"_s);
    UpdateData(false);
}

void CPurchaseDlg::OnCashClicked()
{
    UpdateData(true);
    m_bCredit = !m_bCash;
    FillLineField(m_kind.payField, m_bCredit ? u"赊帐"_s : u"现金"_s);
    UpdateData(false);
}

// Collects the state the save works on. The expense is the typed one, since the save does its own
// rounding and returns the result as storedExpense. Lines, pending writes and order keys must have
// the same order and length, because an index means the same line in all three.
CPurchaseDocument CPurchaseDlg::Document() const
{
    CPurchaseDocument doc;
    doc.docType = m_strDocType;
    doc.docKey = m_kind.kind == CPurchaseKind::Split ? m_strProductCode : m_strDocKey;
    doc.docNo = m_strDocNo;
    doc.date = m_strDate;
    doc.remark = m_strRemark;
    doc.total = m_dTotal;
    doc.otherExpense = m_dTypedExpense;
    doc.round = m_bRound;
    // Drops the label's colon, so "日期:" is passed on as "日期".
    doc.dateCaption = m_ui->dateLabel->text().remove(u':').trimmed();
    doc.advance = m_dAdvance;
    doc.credit = m_bCredit;
    doc.addStock = m_bAddStock;
    doc.autoStockIn = m_bAutoStockIn;
    doc.warehouseCode = m_strWarehouseCode;
    doc.lines = GridLines();
    doc.pending = m_pending;
    doc.orderLines = OrderLineKeys();
    return doc;
}

// Moving the focus to the grid ends the open edit and puts its text into the cell. Without this,
// GridLines would miss what is still in the editor. An editor without the focus is left alone; the
// ancestor test covers editors made of several widgets.
void CPurchaseDlg::CommitCellEdit()
{
    QWidget* editor = m_gridLines.GetCellEditor();
    if (editor && (editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget())))
        m_gridLines.setFocus(Qt::OtherFocusReason);
}

// Works from cheap to final: end the cell edit, read the boxes, check date and advance with the
// focus going to the refused box, run the saver's checks, then save. Each refusal returns false
// before anything is stored. The document is a local copy the saver may change, so its lines,
// number and totals are copied back afterwards.
bool CPurchaseDlg::SaveDocument()
{
    CommitCellEdit();
    // A refused box or cell is told before the save asks anything.
    if (!UpdateData(true))
        return false;
    CPurchaseDocument doc = Document();
    if (m_kind.kind != CPurchaseKind::Split) {
        const QString date = CPurchaseSaver::DateRefusal(doc);
        if (!RunChecks(this, {{!date.isEmpty(), m_ui->dateEdit, date}}))
            return false;
        // The count includes the header, so the advance is looked at only when there is at least
        // one line.
        if (m_nLineRows > 1) {
            const QString advance = CPurchaseSaver::AdvanceRefusal(doc);
            if (!RunChecks(this, {{!advance.isEmpty(), m_ui->advanceEdit, advance}}))
                return false;
        }
    }
    CPurchaseSaver saver(PostingContextFromApp());
    if (!CheckBeforeSave(this, [&] { return saver.Check(doc); }))
        return false;
    const CPurchaseSaveResult result = saver.Save(doc, QuestionBox());
    // The cells the save worked out (and cells the operator agreed to cut) show as stored.
    SetGridLines(doc.lines);
    m_strDocNo = doc.docNo;
    if (m_kind.Posts()) {
        // Shows the stored expense but leaves m_dTypedExpense untouched, so a further
        // recalculation still begins with the operator's own figure.
        m_dTotal = doc.total;
        m_dOtherExpense = doc.storedExpense;
    } else if (m_kind.kind == CPurchaseKind::Order) {
        m_dTotal = doc.total;
    }
    UpdateData(false);
    ShowReport(this, result.report);
    return result.saved;
}

// Leaving the dialog saves the document. When the save is refused the dialog stays open and the
// option file is not written.
void CPurchaseDlg::OnCancel()
{
    if (!SaveDocument())
        return;
    WriteOptionFile();
    EndDialog(ui::IDCANCEL);
}

void CPurchaseDlg::OnContinue()
{
    // Collected while the lines are still in the grid; ClearLines below empties it before the next
    // document.
    const QVector<qint64> received = LineProductCodes(*this, m_kind.codeField);
    if (!SaveForNext(m_ui->continueButton))
        return;
    if (m_kind.Posts())
        RefreshCatalogueCounts(*this, received);
    RunGuarded(this, [&] {
        m_strDocKey = QString::number(
            CPurchaseSaver(PostingContextFromApp()).Reserve(m_strDocType, m_strWarehouseCode));
    });
    ClearLines();
    // The next document owes and pays nothing of the last one's.
    m_dTotal = 0;
    m_dAdvance = 0;
    m_dOtherExpense = 0;
    // Has to go to 0 together with m_dOtherExpense, because Recalculate works from this one and
    // would bring the old expense into the new document.
    m_dTypedExpense = 0;
    m_strDocNo = NextDocumentNumber(theApp.m_strAppFolder, m_strDocType);
    UpdateData(false);
    m_ui->continueButton->setEnabled(true);
}

// Grid field k comes from recordset position k - 1, as column 0 is the running number. A product
// code that cannot be read is searched as 0. Every stored part gets an empty entry in m_pending,
// which keeps that list parallel to the rows; with no parts m_nLineRows ends at 1, the header
// alone.
void CPurchaseDlg::FillLines()
{
    db::Recordset rs(*theApp.m_pConnection, u"SELECT * FROM 产品拆分表 WHERE 大产品编码=?"_s,
                     {ProductCodeOf(m_strProductCode).value_or(0)});
    m_gridLines.SetRowCount(rs.recordCount() + 1);
    int row = 1;
    for (; !rs.isEOF(); rs.moveNext(), ++row) {
        m_gridLines.SetItemText(row, 0, QString::number(row));
        m_gridLines.SetRowHeight(row, 18);
        for (int k = 1; k <= m_nLineFields; ++k)
            SetLineText(row, k, fieldtext::FieldText(rs, k - 1));
        m_pending.append(CPendingLineWrites());
    }
    m_nLineRows = row;
    m_gridLines.update();
}

// Adds a new product and a line for it; it does not save the document. The product is stored
// first, because its code is known only from the stored fields. Stopping at the form or at the
// question leaves catalogue and document unchanged.
void CPurchaseDlg::OnOK()
{
    UpdateData(true);
    CNewProductEntry entry(this, *theApp.m_pConnection, m_strItemCategory, m_strCatalogueFilter);
    if (!entry.RunForm())
        return;
    const CProductFields& fields = entry.Fields();
    // The same name and model among the products this dialog may list: the operator decides.
    const std::optional<QString>& listedIn = entry.ListedIn();
    if (listedIn && MessageBox::show(this,
                                     u"“"_s + *listedIn + u"”中已有“"_s + fields.name +
                                         fields.model + u"”,还要增加吗?"_s,
                                     u"提示"_s, MessageBox::Buttons::YesNo,
                                     MessageBox::Icon::Information) != ui::IDYES)
        return;

    QStringList stored;
    if (!entry.Store(NextCatalogueSerial(), stored))
        return;
    AppendCatalogueRow(stored);

    // The stored fields are in table order, and position 1 is the product's code, the same field
    // AppendDirectLine reads from the catalogue.
    const QString code = stored.value(1);
    const int row = m_nLineRows;
    AddNumberedRow(m_gridLines, row);
    const QString name = LineProductName(fields.name, fields.model);
    // Fields the kind does not have are 0 and are skipped, so one list of assignments serves all
    // kinds that are not splits.
    const auto set = [&](int field, const QString& text) {
        if (field > 0)
            SetLineText(row, field, text);
    };
    if (m_kind.kind == CPurchaseKind::Split) {
        set(2, m_strProductCode);
        set(3, m_strProductName);
        set(4, code);
        set(5, name);
        set(6, u"1"_s);
    } else {
        set(2, m_strDocKey);
        set(m_kind.codeField, code);
        set(m_kind.categoryField, m_strItemCategory);
        set(m_kind.nameField, name);
        set(m_kind.quantityField, u"1"_s);
        set(m_kind.unitField, fields.unit);
        set(m_kind.remarkField, fields.remark);
        set(m_kind.warehouseField, fields.warehouseCode);
        if (m_kind.Posts()) {
            set(m_kind.dateField, m_strDate);
            set(m_kind.storeField, PostingContextFromApp().WarehouseName(fields.warehouseCode));
            set(m_kind.payField, m_bCredit ? u"赊帐"_s : u"现金"_s);
            set(m_kind.supplierField, fields.supplier);
            set(m_kind.serialField, fields.serialNo.isEmpty() ? m_strDocNo : fields.serialNo);
        }
    }
    LineAdded(row);
    m_ui->okButton->setEnabled(true);
    m_ui->printButton->setEnabled(true);
}

void CPurchaseDlg::OnPrint()
{
    UpdateData(true);
    if (m_kind.Posts())
        Recalculate(false);
    CPurchasePrintInput input;
    input.companyTitle = text::readFirstLine(theApp.m_strDataFolder + u"Info.txt"_s);
    input.docKey = m_strDocKey;
    input.docNo = m_strDocNo;
    input.handler = m_strHandler;
    input.operatorName = theApp.m_strOperator;
    input.remark = m_strRemark;
    // With no lines this yields a default line, so an empty document can be printed too.
    input.firstLine = GridLines().value(0);
    const CPurchasePrintForm form = PurchasePrintForm(m_kind, input);
    m_strDocNo = TrimTrailingBlanks(m_strDocNo);
    CPrintJob job;
    // The form names fields, the print job wants grid columns. On a receipt, field 19 is printed
    // from column 10.
    for (const auto& [field, width] : form.columns)
        job.SetColumn(m_nLineColumn[field], width);
    if (form.nameTitleShort)
        m_gridLines.SetItemText(0, m_nLineColumn[5], u"名称"_s);
    job.remark = form.remark;
    job.text1 = form.signature;
    job.text2 = form.header;
    m_gridLines.SetWindowText(form.title);
    PrintGrid(&m_gridLines, job, this);
}

// Gives one entry per line in row order, so index 0 belongs to grid row 1. The keys sit in the
// row's item data and are put there by AppendOrderLines.
QVector<qint64> CPurchaseDlg::OrderLineKeys() const
{
    QVector<qint64> keys;
    for (int r = 1; r < m_nLineRows; ++r)
        keys.append(qint64(m_gridLines.GetItemData(r, 0)));
    return keys;
}

// Turns order lines into document rows. The row count and m_pending are advanced together here; if
// one were left out, later lines would be saved with another line's writes. The caller shows the
// total afterwards.
void CPurchaseDlg::AppendOrderLines(const QVector<COrderLine>& lines, bool withPrice)
{
    const CPostingContext context = PostingContextFromApp();
    COrderLineFrame frame;
    frame.docNo = m_strDocNo;
    frame.date = m_strDate;
    frame.credit = m_bCredit;
    for (const COrderLine& line : lines) {
        frame.warehouseName = context.WarehouseName(line.warehouseCode);
        const CPurchaseLine cells =
            ReceiptLineFromOrder(m_kind, m_nLineFields, line, frame, withPrice);
        const int row = m_nLineRows;
        AddNumberedRow(m_gridLines, row);
        for (int k = 1; k <= m_nLineFields; ++k)
            SetLineText(row, k, LineCell(cells, k));
        // The order line goes with the grid row, so a deleted row is not marked at save.
        m_gridLines.SetItemData(row, 0, qintptr(line.key));
        m_nLineRows = row + 1;
        m_pending.append(CPendingLineWrites());
        // Only a reading with prices adds to the total. OnReadOrder asks for that, OnReadSupplier
        // does not.
        if (withPrice)
            m_dTotal += OrderLineValue(line);
    }
    m_gridLines.update();
    m_ui->okButton->setEnabled(true);
    m_ui->printButton->setEnabled(true);
}

// Uses the search text to find the order. A data failure ends it inside RunGuarded; a refusal is
// shown, and the box is cleared if the reading asks for it. Lines are appended only after both
// checks, so a failed reading leaves the document as it was.
void CPurchaseDlg::OnReadOrder()
{
    if (m_kind.kind != CPurchaseKind::Receipt)
        return;
    UpdateData(true);
    COrderReading reading;
    if (!RunGuarded(this, [&] { reading = ReadPurchaseOrder(*theApp.m_pConnection, m_strSearch); }))
        return;
    if (reading.report.Refused()) {
        ShowReport(this, reading.report);
        if (reading.clearSearch) {
            m_strSearch.clear();
            m_ui->searchEdit->clear();
        }
        m_ui->searchEdit->setFocus();
        return;
    }
    AppendOrderLines(reading.lines, true);
    UpdateData(false);
}

void CPurchaseDlg::OnReadSupplier()
{
    if (m_kind.kind != CPurchaseKind::Receipt)
        return;
    UpdateData(true);
    // The order lines already in the document are passed along, so that the reading can tell them
    // from those still open to be taken.
    const QVector<qint64> keys = OrderLineKeys();
    const QSet<qint64> inDocument(keys.begin(), keys.end());
    COrderReading reading;
    if (!RunGuarded(this, [&] {
            reading = ReadSupplierOrderLines(*theApp.m_pConnection, m_strSearch, inDocument);
        }))
        return;
    if (reading.report.Refused()) {
        ShowReport(this, reading.report);
        m_ui->searchEdit->setFocus();
        return;
    }
    AppendOrderLines(reading.lines, false);
}

void CPurchaseDlg::OnTradeHistory()
{
    if (m_nLineRows <= 1)
        return;
    // Two rows mean the header and a single line, which is taken without being selected. With more
    // lines a row must have the focus, and the row remembered by the last click is used.
    if (m_nLineRows == 2) {
        m_nLineRow = 1;
    } else if (m_gridLines.GetFocusCell().row < 1) {
        MessageBox::info(this, u"请选择要查看的行！"_s);
        return;
    }
    CProductTradeHistoryDlg dlg(this);
    dlg.m_nProductCode = int(numberText(LineText(m_nLineRow, 3)));
    dlg.DoModal();
}

// Resize events can arrive while the dialog is still being set up. The pane is told only once that
// is done, and after the base class has moved the controls, because its bars are read from their
// geometry.
void CPurchaseDlg::resizeEvent(QResizeEvent* event)
{
    CLayoutDialog::resizeEvent(event);
    if (!isInitialised())
        return;
    m_pane.OnDialogResized();
}
