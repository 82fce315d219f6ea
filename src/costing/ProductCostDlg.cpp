/*
 * Runs the product cost window, where a bill of materials is edited as text, priced, saved and
 * turned into a purchase list. The bill lives twice: m_strBom is the text shown and saved,
 * m_bomTree the parsed form that costs and needs are computed from, so a change to one must be
 * followed in the other. UpdateData moves values between boxes and members, and m_bUpdating keeps
 * the change handlers quiet while it fills the boxes. Database work goes through RunGuarded, whose
 * false result means the step did not complete.
 */
#include "costing/ProductCostDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "masterdata/ProductDetailDlg.h"
#include "masterdata/rules/CatalogSaver.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/ui/DesktopFiles.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/WorkbookTemplate.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"
#include "production/bom/CostCalculation.h"
#include "production/bom/CostForm.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/MainFrame.h"
#include "ui/MervantaView.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/PrintGrid.h"
#include "ui_ProductCostDlg.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextBlock>

#include <algorithm>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Column positions in the product grid, equal to the field positions of a row as the saver
// delivers it; column 0 is overwritten with the row number.
constexpr int kCode = 1, kName = 3, kRemark = 20, kCostPrice = 25, kSerial = 28;
const QString kDeletedElsewhere = u"该产品已被其他电脑删除，无法修改！"_s;

const LAYOUTENTRY kLayout[] = {
    {1, LAYOUT_MOVE_XY, 100},    {2, LAYOUT_MOVE_XY, 100},    {1052, LAYOUT_MOVE_XY, 100},
    {1053, LAYOUT_MOVE_XY, 100}, {1051, LAYOUT_MOVE_XY, 100}, {1050, LAYOUT_MOVE_XY, 100},
    {1036, LAYOUT_MOVE_X, 100},  {1037, LAYOUT_MOVE_X, 100},  {1035, LAYOUT_MOVE_X, 100},
    {1004, LAYOUT_GROW_X, 100},  {1021, LAYOUT_GROW_X, 100},  {1034, LAYOUT_GROW_X, 100},
    {1022, LAYOUT_GROW_XY, 100}, {1005, LAYOUT_GROW_XY, 100},
};

// The text box works with bare line feeds while m_strBom keeps CR LF; bom::WithCrLf makes the way
// back in UpdateData.
QString boxText(const QString& crLfText)
{
    QString s = crLfText;
    s.replace(u"\r\n"_s, u"\n"_s);
    return s;
}

// The names of the product files in the folder, read once for a fill of the list.
QSet<QString> billFiles(const QString& dataFolder)
{
    const QStringList names =
        QDir(bom::Folder(dataFolder)).entryList({u"*.txt"_s}, QDir::Files | QDir::Readable);
    return QSet<QString>(names.begin(), names.end());
}

bool hasBill(const QSet<QString>& files, const QString& dataFolder, const QString& key)
{
    // Only file names are compared, against the set read once, so marking a long product list
    // needs no disk access per row.
    return files.contains(QFileInfo(bom::FilePath(dataFolder, key, u".txt"_s)).fileName());
}

} // namespace

CProductCostDlg::CProductCostDlg(QWidget* parent)
    : CLayoutDialog(parent), m_ui(new Ui::CProductCostDlg)
{
    m_ui->setupUi(this);
    m_exchange.Text(m_ui->productNameEdit, &m_strProductName);
    m_exchange.Number(m_ui->wageEdit, &m_dWageCost);
    m_exchange.Number(m_ui->overheadEdit, &m_dOverheadCost);
    m_exchange.Number(m_ui->otherEdit, &m_dOtherCost);
    m_exchange.Shown(m_ui->costPriceEdit, &m_dCostPrice);
    m_exchange.Shown(m_ui->materialCostEdit, &m_dMaterialCost);
    m_exchange.Number(m_ui->quantityEdit, &m_dQuantity);
    m_exchange.Text(m_ui->searchEdit, &m_strSearch);
    m_exchange.WholeNumber(m_ui->unitsEdit, &m_nUnits);
    CCataloguePane::Controls pane;
    pane.gridId = 1004;
    pane.tree = m_ui->categoryTree;
    pane.searchEdit = m_ui->searchEdit;
    pane.findButton = m_ui->findButton;
    pane.searchRow = {m_ui->searchEdit, m_ui->findButton, m_ui->addButton, m_ui->editButton};
    m_pane.Attach(pane);
    DDX_Grid(this, 1005, m_needsGrid);
    m_categories = m_pane.Categories();
    m_pane.OnCategoryChosen([this](QTreeWidgetItem* item) { OnSelchangingCategoryTree(item); });
    // The list only follows the tree here: no tree menu, no renames, no drags.
    m_categories->SetStoresChanges(false);
    m_ui->categoryTree->setContextMenuPolicy(Qt::NoContextMenu);
    m_ui->categoryTree->setDragEnabled(false);
    m_ui->categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_ui->okButton, &QPushButton::clicked, this, &CProductCostDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProductCostDlg::OnCancel);
    // The text callback reads the boxes first, so m_strSearch is current when the rows are filled.
    // The find callback ignores its argument, and its statement must keep this exact beginning,
    // because FillProductGrid recognises a search by it.
    CCataloguePane::Search search;
    search.text = [this] {
        UpdateData(true);
        return m_strSearch;
    };
    search.find = [this](const QString&) { FillProductGrid(u"Select * from 产品 "_s); };
    m_pane.SetSearch(std::move(search));
    connect(m_ui->useAsProductButton, &QPushButton::clicked, this,
            &CProductCostDlg::OnUseAsProduct);
    connect(m_ui->useAsMaterialButton, &QPushButton::clicked, this,
            &CProductCostDlg::OnUseAsMaterial);
    connect(m_ui->calculateButton, &QPushButton::clicked, this, &CProductCostDlg::OnCalculate);
    connect(m_ui->analyseButton, &QPushButton::clicked, this, &CProductCostDlg::OnAnalyseStockOut);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CProductCostDlg::OnPrint);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CProductCostDlg::OnExportExcel);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CProductCostDlg::OnAddProduct);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CProductCostDlg::OnEditProduct);

    // Wires a box to its handler unless the program itself is filling the box: setting text also
    // emits textChanged, and would otherwise cut the needs list or shift the cost price. The box
    // type is deduced because QLineEdit and QPlainTextEdit declare different textChanged signals.
    auto onChange = [this](auto* box, void (CProductCostDlg::*handler)()) {
        using Box = std::remove_pointer_t<decltype(box)>;
        connect(box, &Box::textChanged, this, [this, handler] {
            if (!m_bUpdating)
                (this->*handler)();
        });
    };
    onChange(m_ui->bomEdit, &CProductCostDlg::OnChangeBomText);
    onChange(m_ui->unitsEdit, &CProductCostDlg::OnChangeUnitCount);
    onChange(m_ui->wageEdit, &CProductCostDlg::OnChangeWageCost);
    onChange(m_ui->overheadEdit, &CProductCostDlg::OnChangeOverheadCost);
    onChange(m_ui->otherEdit, &CProductCostDlg::OnChangeOtherCost);
    // The text box has no signal for gaining focus, so eventFilter watches for it.
    m_ui->bomEdit->installEventFilter(this);

    m_productGrid.OnFocusChanged(this, [this](int row, int) { OnProductGridFocusChanged(row); });
}

CProductCostDlg::~CProductCostDlg() = default;

// File names are appended to this folder and to AppFolder() without a separator, so both must end
// with one.
QString CProductCostDlg::DataFolder() const
{
    return theApp.m_strDataFolder;
}

QString CProductCostDlg::AppFolder() const
{
    return theApp.m_strAppFolder;
}

bool CProductCostDlg::CompanyIsTorvane() const
{
    // False as long as there is no main frame or view. The answer only selects the template text
    // for a product without a bill.
    const CMainFrame* frame = CMainFrame::Instance();
    return frame && frame->GetView() && frame->GetView()->m_strCompanyName.contains(u"Torvane"_s);
}

bool CProductCostDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->bomEdit && event->type() == QEvent::FocusIn)
        OnSetfocusBomText();
    // The event is passed on in every case, so the box still gets its cursor and normal focus
    // handling.
    return CLayoutDialog::eventFilter(watched, event);
}

// With save false, members go to the boxes; with save true, boxes go to the members, and false
// comes back when the exchange refuses an entry. The box still being typed in can be named in
// typing and is handed to the exchange.
bool CProductCostDlg::UpdateData(bool save, const QWidget* typing)
{
    if (!save) {
        m_bUpdating = true;
        m_exchange.Load();
        // The text is replaced only when it differs, because setPlainText resets the cursor and
        // the undo history. Line ends are made equal first, or every comparison of a bill with
        // several lines would differ.
        if (bom::WithCrLf(m_ui->bomEdit->toPlainText()) != m_strBom)
            m_ui->bomEdit->setPlainText(boxText(m_strBom));
        m_bUpdating = false;
        return true;
    }
    // A refusal leaves m_strBom as it was, so the text may then be older than the box.
    if (!m_exchange.Save(this, typing))
        return false;
    m_strBom = bom::WithCrLf(m_ui->bomEdit->toPlainText());
    return true;
}

void CProductCostDlg::OnInitDialog()
{
    CLayoutDialog::OnInitDialog();
    // The administrator is tested by whole value, since 99 is no mask in which the cost accounting
    // bit could be looked up.
    if (g_nUserRights != RIGHTS_ADMIN && (g_nUserRights & RIGHT_COST_ACCOUNTING) == 0) {
        MessageBox::info(this, u"无此操作权限!"_s);
        EndDialog(ui::IDCANCEL);
        return;
    }
    SetControlLayout(kLayout, int(std::size(kLayout)));
    m_categories->Load(DataFolder() + u"产品类别.txt"_s);

    const bool opened = RunGuarded(this, [&] {
        // Stock older versions of 计算 left lowered, before the grid shows it.
        bom::CMaterialNeeds::HealMarkedStock(*theApp.m_pConnection);
        // The saver must exist before the first FillProductGrid, which reads its rows through it;
        // that is why a failure here closes the dialog.
        m_saver = std::make_unique<CCatalogSaver>(*theApp.m_pConnection);
        m_strFieldNames = m_saver->FieldNames();
    });
    if (!opened) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    const int columns = int(m_strFieldNames.size());
    m_productGrid.StartList(columns);
    for (int k = 0; k < columns; ++k) {
        m_productGrid.SetItemText(0, k, m_strFieldNames[k]);
        m_productGrid.SetItemFormat(0, k,
                                    k == kName ? CGridCtrl::kCentredCell & ~CGridCtrl::DT_CENTER
                                               : CGridCtrl::kCentredCell);
        // Columns given width 0 are still filled: OnEditProduct and OnAddProduct read their values
        // from the grid.
        const int width = k == 0                    ? 40
                          : k == kName              ? 150
                          : k == 6                  ? 100
                          : k == kRemark || k == 25 ? 60
                                                    : 0;
        m_productGrid.SetColumnWidth(k, width);
    }
    m_productGrid.m_bEditable = false;
    FillProductGrid(u"SELECT * FROM 产品 Order by 序号"_s);

    m_needsGrid.StartList(6);
    const std::pair<const char16_t*, int> titles[] = {{u"序号", 50},     {u"材料名称", 270},
                                                      {u"需求量", 80},   {u"现有数", 80},
                                                      {u"拟采购数", 80}, {u"备注", 220}};
    for (int k = 0; k < 6; ++k) {
        m_needsGrid.SetItemText(0, k, QString::fromUtf16(titles[k].first));
        m_needsGrid.SetItemFormat(0, k,
                                  k == 1 ? CGridCtrl::kCentredCell & ~CGridCtrl::DT_CENTER
                                         : CGridCtrl::kCentredCell);
        m_needsGrid.SetColumnWidth(k, titles[k].second);
    }
    m_needsGrid.m_crBack = QColor(255, 255, 224);
    m_needsGrid.m_bEditable = false;

    // The first listed product is the starting choice, replaced by the name OnCancel stored last
    // time if that can be read.
    m_strProductName =
        m_productGrid.GetRowCount() > 1 ? m_productGrid.GetItemText(1, kName) : QString();
    bool ok = false;
    const QString remembered = bom::ReadCostName(AppFolder(), &ok);
    if (ok)
        m_strProductName = remembered;
    // The name must reach its box before OnChangeProductName, which begins by reading the boxes
    // back; in the other order the box's old content would overwrite it.
    UpdateData(false);
    OnChangeProductName();
    PlaceOverMainView(this);
}

QStringList CProductCostDlg::GridRow(int row) const
{
    QStringList cells;
    for (int k = 0; k < m_productGrid.GetColumnCount(); ++k)
        cells << m_productGrid.GetItemText(row, k);
    return cells;
}

// Refills the product list from a statement and its bound values. The heading row stays; if the
// read fails, the list keeps only the rows filled so far.
void CProductCostDlg::FillProductGrid(const db::BoundStatement& statement)
{
    m_productGrid.SetRowCount(1);
    RunGuarded(this, [&] {
        const QSet<QString> files = billFiles(DataFolder());
        db::Recordset rs(*theApp.m_pConnection, statement.sql, statement.values);
        CCatalogRowReader reader(*m_saver, rs);
        CCataloguePane::Fill how;
        // The comparison is exact, including case: searches and the lookup by code begin "Select *
        // from 产品 " and hand the search text to the pane, while category lists begin "SELECT *
        // FROM" and do not.
        if (statement.sql.startsWith(u"Select * from 产品 "_s))
            how.search = m_strSearch;
        // A product with a bill says so in its remark.
        how.shown = [&](QStringList& cells) {
            // The remark is replaced in the displayed cells only, so code that writes a product
            // back has to fetch the stored remark first, as OnEditProduct does.
            if (cells.size() > kRemark &&
                hasBill(files, DataFolder(), bom::KeyText(cells[kName], cells[kCode])))
                cells[kRemark] = u"有数据"_s;
        };
        m_pane.FillRows(
            rs,
            [&](const db::Recordset&, int row) {
                QStringList cells = reader.Row();
                cells[0] = QString::number(row);
                return cells;
            },
            how);
    });
    // Counts the heading too, so an empty list gives 1.
    m_nProductRows = m_productGrid.GetRowCount();
}

void CProductCostDlg::OnSelchangingCategoryTree(QTreeWidgetItem* item)
{
    m_strCategoryPath = m_categories->GetCategoryPath(item);
    db::BoundStatement statement(u"SELECT * FROM 产品"_s);
    // An empty category path adds no condition and lists all products.
    if (!m_strCategoryPath.isEmpty())
        statement +=
            u" WHERE ("_s + textrules::LikePrefix(u"产品类别"_s, m_strCategoryPath) + u")"_s;
    FillProductGrid(statement + u" Order by 序号"_s);
    m_nSelectedRow = m_productGrid.GetRowCount() > 1 ? 1 : 0;
}

void CProductCostDlg::OnProductGridFocusChanged(int row)
{
    // Row 0 is the heading. The boxes are read first so that the UpdateData(false) below does not
    // overwrite something just typed.
    if (row <= 0 || !UpdateData(true))
        return;
    if (!m_strProductName.isEmpty()) {
        m_nSelectedRow = row;
        m_ui->quantityLabel->setText(u"“"_s + m_productGrid.GetItemText(row, kName) + u"”用量"_s);
        UpdateData(false);
    }
}

// Parses the saved bill, or leaves a tree with only the root when there is none. A template placed
// in the text box is therefore not part of the tree until the text changes.
void CProductCostDlg::LoadBomTree(const QString& keyText)
{
    QString text;
    if (bom::ReadBill(DataFolder(), keyText, &text))
        m_bomTree = bom::CBomTree::FromFileText(text, m_strProductName);
    else
        m_bomTree.Clear(m_strProductName);
}

// The product's files into the dialog; without a bill, the template (a product taken) or the
// bare root line (a name loaded).
void CProductCostDlg::LoadProductFiles(bool fromTemplate)
{
    QString text;
    if (bom::ReadBill(DataFolder(), m_strProductName, &text)) {
        m_strBom = bom::WithCrLf(text);
        // Starts from the current figures, and the members change only when ReadFigures succeeds.
        // A bill without readable figures thus keeps the previous ones, which OnUseAsProduct has
        // set to 0 beforehand.
        bom::CCostFigures figures{m_dWageCost, m_dOverheadCost, m_dOtherCost};
        if (bom::ReadFigures(DataFolder(), m_strProductName, &figures)) {
            m_dWageCost = figures.wage;
            m_dOverheadCost = figures.overhead;
            m_dOtherCost = figures.other;
        }
    } else if (fromTemplate) {
        m_strBom = bom::TemplateText(m_strProductName, CompanyIsTorvane());
    } else {
        m_strBom = m_strProductName + u"\r\n"_s;
    }
}

void CProductCostDlg::OnUseAsProduct()
{
    UpdateData(true);
    const int row = m_productGrid.GetFocusCell().row;
    if (row < 1) {
        MessageBox::info(this, u"请在表中选择一种产品再按此按钮！"_s);
        return;
    }
    m_nSelectedRow = row;
    m_strProductCode = m_productGrid.GetItemText(row, kCode);
    const QString name = m_productGrid.GetItemText(row, kName);
    // Checked before the current product's name, figures and bill are replaced, so a refusal
    // leaves them in the window.
    if (name.contains(u'(')) {
        MessageBox::info(this, u"请将产品名称“"_s + name + u"”中的小括去掉！"_s);
        return;
    }
    m_strProductName = bom::KeyText(name, m_strProductCode);
    // The figures must be cleared before loading, or a product without saved figures would take
    // over those of the product shown before.
    m_dMaterialCost = m_dWageCost = m_dOverheadCost = m_dOtherCost = 0;
    LoadProductFiles(true);
    LoadBomTree(m_strProductName);
    ShowComputedCost();
    UpdateData(false);
    m_ui->useAsMaterialButton->setEnabled(true);
    // New materials go to the end of the bill until the cursor picks another line.
    m_nInsertLine = bom::PieceCount(m_strBom);
}

// Loads the bill of the name already in the box. Unlike OnUseAsProduct it keeps the figures when
// none are saved, shows a bare root line instead of the template and leaves the insert position
// alone.
void CProductCostDlg::OnChangeProductName()
{
    UpdateData(true);
    LoadProductFiles(false);
    LoadBomTree(m_strProductName);
    ShowComputedCost();
    UpdateData(false);
    m_ui->useAsMaterialButton->setEnabled(true);
}

// Makes the line under the cursor the place for the next material and lists the product that line
// names. For "螺丝[12]" the brackets stand at 2 and 5, so the search text becomes 螺丝 and the code
// "12". A line without both brackets changes only the insert position.
void CProductCostDlg::OnSetfocusBomText()
{
    m_nInsertLine = m_ui->bomEdit->textCursor().blockNumber();
    UpdateData(true);
    // value() gives an empty text when the cursor stands beyond the last piece, and the bracket
    // test below then returns.
    const QString piece = bom::BoxPieces(m_strBom).value(m_nInsertLine);
    const qsizetype open = piece.indexOf(u'[');
    const qsizetype close = piece.indexOf(u']');
    if (open < 0 || close < 0)
        return;
    m_strSearch = piece.left(open).trimmed();
    UpdateData(false);
    const QString code = close > open ? piece.mid(open + 1, close - open - 1) : QString();
    // A code that is no number lists nothing, rather than going into the statement.
    FillProductGrid({u"Select * from 产品 where 产品编码=?"_s,
                     {bom::IsProductCode(code) ? code.toLongLong() : qlonglong(-1)}});
}

void CProductCostDlg::OnUseAsMaterial()
{
    UpdateData(true);
    const int row = m_productGrid.GetFocusCell().row;
    if (row < 1) {
        MessageBox::info(this, u"请选中一行后再点此按钮！"_s);
        return;
    }
    m_nSelectedRow = row;
    const QString line = bom::MaterialLine(m_productGrid.GetItemText(row, kName),
                                           m_productGrid.GetItemText(row, kCode), m_dQuantity);
    m_strBom = bom::InsertLine(m_strBom, m_nInsertLine, line);
    // The next material goes below the one just inserted, so several added in a row keep their
    // order.
    ++m_nInsertLine;
    UpdateData(false);
    // Called by hand because UpdateData(false) silences the box's change signal; without it the
    // tree would miss the new material and the old needs list would remain.
    OnChangeBomText();
}

void CProductCostDlg::CutNeedsGrid()
{
    // Row 0 holds the titles, and m_nNeedRow is the next row OnCalculate writes, so the two are
    // reset together.
    m_needsGrid.SetRowCount(1);
    m_nNeedRow = 1;
}

void CProductCostDlg::OnChangeBomText()
{
    TakeTextAndCutNeeds(nullptr);
}

void CProductCostDlg::OnChangeUnitCount()
{
    TakeTextAndCutNeeds(m_ui->unitsEdit);
}

// A needs list belongs to one bill and one unit count, so a change to either removes it. The tree
// is parsed again from the text, ready for the next calculation; the cost price is not recomputed
// here.
void CProductCostDlg::TakeTextAndCutNeeds(const QWidget* typing)
{
    UpdateData(true, typing);
    CutNeedsGrid();
    m_bomTree = bom::CBomTree::FromBoxText(m_strBom);
}

void CProductCostDlg::OnChangeCost(double* member, const QWidget* box)
{
    // Taken before the boxes are read, because member points at the very field UpdateData refills.
    // The cost price moves by the difference: a wage going from 10 to 12.5 turns 100 into 102.5,
    // with no need to read the products again.
    const double before = *member;
    UpdateData(true, box);
    m_dCostPrice += *member - before;
    // Only the cost price box: the figure being typed keeps its text ("12." on the way to 12.5).
    m_bUpdating = true;
    m_ui->costPriceEdit->setText(CDataExchange::NumberText(m_dCostPrice));
    m_bUpdating = false;
}

void CProductCostDlg::OnChangeWageCost()
{
    OnChangeCost(&m_dWageCost, m_ui->wageEdit);
}

void CProductCostDlg::OnChangeOverheadCost()
{
    OnChangeCost(&m_dOverheadCost, m_ui->overheadEdit);
}

void CProductCostDlg::OnChangeOtherCost()
{
    OnChangeCost(&m_dOtherCost, m_ui->otherEdit);
}

// Saves the bill and its figures, then the cost price, and leaves the window open. Without a
// product name there is nothing to save.
void CProductCostDlg::OnOK()
{
    UpdateData(true);
    if (m_strProductName.isEmpty())
        return;
    const bom::CCostFigures figures{m_dWageCost, m_dOverheadCost, m_dOtherCost};
    // The files are written first; if that fails, neither the stored price nor the list is
    // touched.
    const QString failure = bom::WriteBill(DataFolder(), m_strProductName, m_strBom, &figures);
    if (!failure.isEmpty()) {
        MessageBox::info(this, failure);
        return;
    }
    // What the product is worth in stock follows its bill: its 成本价 becomes the cost price
    // computed from the bill as saved.
    const std::optional<qint64> code = bom::CodeOfKeyText(m_strProductName);
    bool priced = false;
    // A key text that yields no code has its bill saved but no price stored. The price comes from
    // m_bomTree, which the change handlers keep in step with the text just written.
    if (code && ShowComputedCost()) {
        priced = RunGuarded(
            this, [&] { bom::StoreCostPrice(*theApp.m_pConnection, *code, m_dCostPrice); });
        UpdateData(false);
    }
    // The list marks the product as having data now.
    for (int row = 1; row < m_productGrid.GetRowCount(); ++row) {
        if (bom::KeyText(m_productGrid.GetItemText(row, kName),
                         m_productGrid.GetItemText(row, kCode)) != m_strProductName)
            continue;
        m_productGrid.SetItemText(row, kRemark, u"有数据"_s);
        // The price cell follows only a successful store; otherwise the row just gets its mark.
        if (priced)
            m_productGrid.SetItemText(row, kCostPrice,
                                      fieldtext::DecimalText(fieldtext::ReadBack(m_dCostPrice, 2)));
    }
    m_productGrid.viewport()->update();
}

// Works out material cost and cost price from the tree, for instance 30 material + 5 wage + 2
// overhead + 1 other = 38. Only members and the product list change, so callers follow with
// UpdateData(false). When the products cannot be read it returns false and both costs keep their
// values.
bool CProductCostDlg::ShowComputedCost()
{
    QHash<QString, bom::CProductFacts> products;
    if (!RunGuarded(this, [&] {
            products = bom::ReadProducts(*theApp.m_pConnection, bom::CodesOfTree(m_bomTree));
        }))
        return false;
    m_dMaterialCost = bom::UnitMaterialCost(m_bomTree, products);
    m_dCostPrice = m_dOverheadCost + m_dOtherCost + m_dWageCost + m_dMaterialCost;
    ShowCostPrices(products);
    return true;
}

void CProductCostDlg::ShowCostPrices(const QHash<QString, bom::CProductFacts>& products)
{
    for (int row = 1; row < m_productGrid.GetRowCount(); ++row) {
        // Rows are matched by product code; products the bill does not use keep the price they
        // show.
        const auto p =
            products.constFind(bom::ProductCodeKey(m_productGrid.GetItemText(row, kCode)));
        if (p != products.cend())
            m_productGrid.SetItemText(row, kCostPrice, p->costPriceText);
    }
    m_productGrid.viewport()->update();
}

// Stores the product's name for the next opening. The bill text is not saved here, and a failure
// to store the name is shown but does not keep the window open.
void CProductCostDlg::OnCancel()
{
    UpdateData(true);
    const QString failure = bom::WriteCostName(AppFolder(), m_strProductName);
    if (!failure.isEmpty())
        MessageBox::info(this, failure);
    EndDialog(ui::IDCANCEL);
}

// ---- 计算, 自动分析出库单 ----------------------------------------------------------------------

void CProductCostDlg::OnCalculate()
{
    if (!UpdateData(true))
        return;
    // The unit count is judged before the old list is cut, so a refused count leaves the previous
    // result standing.
    const QString refusal = bom::CMaterialNeeds::CheckUnits(m_nUnits);
    if (!refusal.isEmpty()) {
        MessageBox::info(this, refusal);
        return;
    }
    m_ui->calculateButton->setEnabled(false);
    CutNeedsGrid();
    // Cleared first, so after a failed calculation the material cost is 0 and the cost price is
    // only wage, overhead and other cost.
    m_dCostPrice = 0;
    m_dMaterialCost = 0;
    bom::CMaterialNeeds needs(*theApp.m_pConnection);
    const bool done = RunGuarded(this, [&] { needs.Calculate(m_bomTree, m_nUnits); });
    if (done) {
        for (const bom::CNeedRow& r : needs.Rows()) {
            // The grid grows by one row per need: the first has m_nNeedRow 1, makes the grid 2
            // rows with the titles, and is numbered 1.
            m_needsGrid.SetRowCount(m_nNeedRow + 1);
            m_needsGrid.SetRowHeight(m_nNeedRow, 18);
            m_needsGrid.SetItemTexts(
                m_nNeedRow, 0,
                {QString::number(m_nNeedRow), r.name, r.need, r.stock, r.toBuy, r.remark});
            ++m_nNeedRow;
        }
        // The needs list nets the stock; the cost of a unit does not.
        m_dMaterialCost = bom::UnitMaterialCost(m_bomTree, needs.Products());
        // The products the calculation has already read serve for the cost and the price column,
        // so no second read is needed.
        ShowCostPrices(needs.Products());
    }
    m_dCostPrice = m_dOverheadCost + m_dOtherCost + m_dWageCost + m_dMaterialCost;
    UpdateData(false);
    // Reached after success and failure alike; a return added above would have to enable the
    // button itself.
    m_ui->calculateButton->setEnabled(true);
}

void CProductCostDlg::OnAnalyseStockOut()
{
    m_ui->analyseButton->setEnabled(false);
    bom::CAnalysisResult result;
    const bool done = RunGuarded(this, [&] {
        result = bom::AnalyseStockOut(*theApp.m_pConnection, DataFolder(),
                                      [](int p) { ReportProgress(p); });
    });
    // Button and progress are reset before the result is examined, so a failed run leaves the
    // window usable.
    m_ui->analyseButton->setEnabled(true);
    ReportProgress(0);
    if (!done)
        return;
    // Each failure is shown on its own before the summary; they do not stop the summary from
    // appearing.
    for (const QString& failure : result.failures)
        MessageBox::info(this, failure);
    MessageBox::show(this, bom::AnalysisMessage(result), u"提示"_s);
}

// ---- 打印, 生成EXCEL表 -------------------------------------------------------------------------

void CProductCostDlg::OnPrint()
{
    m_needsGrid.SetWindowText(u"采购产品清单"_s);
    // 材料名称, 需求量, 现有数, 拟采购数, 备注 after the row numbers, at widths that fit a page.
    const int widths[] = {0, 360, 150, 150, 150, 360};
    CPrintJob job;
    // widths is indexed by grid column, so its entry 0 only fills the place of the row number
    // column the loop skips.
    for (int k = 1; k <= 5; ++k)
        job.SetColumn(k, widths[k]);
    PrintGrid(&m_needsGrid, job, this);
}

void CProductCostDlg::OnExportExcel()
{
    UpdateData(true);
    const QString templatePath = AppFolder() + u"成本核算表.xlsx"_s;
    xlsx::WorkbookTemplate book;
    // The template is opened before products are read or a file name is asked for, so a missing
    // template ends the export at once.
    if (!book.open(templatePath) || !book.selectSheet(u"Sheet1"_s)) {
        MessageBox::app(u"创建Excel服务失败! "_s + QDir::toNativeSeparators(templatePath));
        return;
    }
    QVector<bom::CFormCell> cells;
    const bool read = RunGuarded(this, [&] {
        // The product's own code is added from the brackets of the first line, so its facts are
        // read together with those of the materials: "椅子[7]" has brackets at 2 and 4 and adds "7".
        QStringList codes = bom::CodesOfText(m_strBom);
        const QString first = bom::Lines(m_strBom).value(0);
        const qsizetype open = first.indexOf(u'[');
        const qsizetype close = first.indexOf(u']');
        if (open >= 0 && close > open)
            codes << first.mid(open + 1, close - open - 1);
        const bom::CCostFigures figures{m_dWageCost, m_dOverheadCost, m_dOtherCost};
        cells = bom::CostFormCells(m_strBom, bom::ReadProducts(*theApp.m_pConnection, codes),
                                   figures, m_dCostPrice);
    });
    if (!read)
        return;
    QString name;
    for (const bom::CFormCell& c : cells) {
        // The text of row 3, column 3 also becomes the suggested file name. Form cells count from
        // 1, the workbook from 0, hence the -1 in the calls below.
        if (c.row == 3 && c.column == 3)
            name = c.text;
        if (c.number)
            book.setNumber(c.row - 1, c.column - 1, fieldtext::LeadingNumber(c.text));
        else if (c.text.isEmpty())
            book.clear(c.row - 1, c.column - 1);
        else
            book.setText(c.row - 1, c.column - 1, c.text);
    }
    // A slash in the name would be taken as a folder separator, so its full-width form replaces
    // it.
    name.replace(u'/', u'／');
    const QString path = ui::FileDialog::getSaveFileName(
        this, u"生成EXCEL表"_s, AppFolder() + (name.isEmpty() ? u"成本核算"_s : name) + u".xlsx"_s,
        u"Excel 工作簿 (*.xlsx)"_s, u"xlsx"_s);
    if (path.isEmpty())
        return;
    if (!book.saveAs(path)) {
        MessageBox::app(u"创建Excel服务失败! "_s + QDir::toNativeSeparators(path));
        return;
    }
    // The workbook is already saved at this point, so a failure to open it is reported together
    // with the place where it lies.
    const QString failure = ui::DesktopFiles::open(path);
    if (!failure.isEmpty())
        MessageBox::info(this, u"无法打开成本核算表。%1\n成本核算表已保存在：%2"_s.arg(
                                   failure, QDir::toNativeSeparators(path)));
}

// ---- 增加, 修改 --------------------------------------------------------------------------------

void CProductCostDlg::OnAddProduct()
{
    // The chosen category becomes the new product's category, so one must be selected before the
    // form opens.
    if (m_strCategoryPath.isEmpty()) {
        MessageBox::info(this, u"请先选择一个类别!"_s);
        return;
    }
    CProductDetailDlg form(this);
    form.m_strCategory = m_strCategoryPath;
    form.m_strPinyin = theApp.GetPinyinInitials(m_strCategoryPath);
    form.m_strMaxUnitCount = u"1"_s;
    form.m_strFactor1 = u"1"_s;
    form.m_strFactor2 = u"1"_s;
    form.m_strUnit = g_strDefaultUnit;
    form.m_strCostPrice = u"1"_s;
    form.m_columns = m_saver->Columns();
    if (form.DoModal() != ui::IDOK)
        return;

    // A remembered row may no longer exist after the list was refilled; row 1 then stands in for
    // it.
    const int selected =
        m_nSelectedRow >= 1 && m_nSelectedRow < m_productGrid.GetRowCount() ? m_nSelectedRow : 1;
    // The new product's serial follows the selected row's: a cell reading "12" gives 13.
    const QString serial = QString::number(
        int(fieldtext::LeadingNumber(m_productGrid.GetItemText(selected, kSerial))) + 1);
    CProductFields fields = form.Fields();
    fields.category = m_strCategoryPath; // the tree's category, whatever the form's box says
    QString refusal;
    QStringList stored;
    const bool done = RunGuarded(this, [&] {
        db::Connection& connection = *theApp.m_pConnection;
        SaveTransaction(connection, CBooks::Moved, [&] {
            // The body starts with an empty refusal, so no text from an earlier run of it could be
            // taken for the present outcome.
            refusal.clear();
            // The name is looked for across all categories, in the same transaction that adds the
            // product; the refusal names the category that already has it.
            db::Recordset same(connection, u"SELECT 产品类别 FROM 产品 WHERE 产品名称=?"_s,
                               {fields.name});
            if (!same.isEOF()) {
                refusal =
                    u"“"_s + fieldtext::FieldText(same, 0) + u"”中已有“"_s + fields.name + u"”"_s;
                return;
            }
            stored = m_saver->AddProduct(fields, serial, form.m_strPicturePath);
        });
    });
    // A refusal also leaves stored empty, so it is handled first to give the user its reason.
    if (!refusal.isEmpty()) {
        MessageBox::show(this, refusal, u"提示"_s);
        return;
    }
    if (!done || stored.isEmpty())
        return;
    // The new row is appended without rereading the list, so it stands last whatever its serial; a
    // later refill puts it in serial order if the statement sorts by 序号.
    const int row = m_productGrid.GetRowCount();
    m_productGrid.SetRowCount(row + 1);
    m_productGrid.SetRowHeight(row, 18);
    // The first stored field gives way to the row number, as in the rows FillProductGrid makes.
    stored[0] = QString::number(row);
    m_productGrid.SetItemTexts(row, 0, stored);
    m_nProductRows = m_productGrid.GetRowCount();
    m_ui->quantityLabel->setText(u"“"_s + m_productGrid.GetItemText(row, kName) + u"”用量"_s);
    m_nSelectedRow = row;
    m_productGrid.SetFocusCell(row, 1);
}

void CProductCostDlg::OnEditProduct()
{
    const int row = m_productGrid.GetFocusCell().row;
    if (row < 1) {
        MessageBox::info(this, u"请选择要编辑的行！"_s);
        return;
    }
    m_nSelectedRow = row;
    const QStringList shown = GridRow(row);
    // The edited product's category also becomes the current one, so a following 增加 puts its new
    // product there.
    m_strCategoryPath = shown.value(2);
    // The code is the key for reading the record, so a row without one cannot be edited.
    if (shown.value(kCode).trimmed().isEmpty()) {
        MessageBox::show(this, u"编码为空，请检查数据"_s, u"提示"_s);
        return;
    }
    // The record as stored: the list shows "有数据" where the product's 备注 stands.
    QStringList record;
    QByteArray picture;
    RunGuarded(this, [&] {
        record = m_saver->ReadRow(shown.value(kCode));
        if (record.isEmpty())
            return;
        db::Recordset rs(*theApp.m_pConnection,
                         u"SELECT 图片 FROM 产品 WHERE 产品编码="_s + record.value(kCode));
        if (!rs.isEOF())
            picture = rs.value(0).toByteArray();
    });
    if (record.isEmpty()) {
        MessageBox::info(this, kDeletedElsewhere);
        return;
    }
    // This list is both what the form starts from and what ChangeProduct gets as the earlier
    // state. It therefore needs the stored remark; the mark 有数据 could otherwise be saved as the
    // product's own text.
    QStringList before = shown;
    before[kRemark] = record.value(kRemark);
    CProductDetailDlg form(this);
    // The numbers are grid columns, so 20 is kRemark and 25 is kCostPrice. Columns 14, 15, 21, 22
    // and 24 are not handed to the form but still travel to ChangeProduct in before.
    form.m_strProductCode = before.value(1);
    form.m_strCategory = before.value(2);
    form.m_strProductName = before.value(3);
    form.m_strProductAlias = before.value(4);
    form.m_strPinyin = before.value(5);
    form.m_strSpec = before.value(6);
    form.m_strUnit = before.value(7);
    form.m_strMidUnit = before.value(8);
    form.m_strMaxUnit = before.value(9);
    form.m_strFactor1 = before.value(10);
    form.m_strFactor2 = before.value(11);
    form.m_strLastPrice = before.value(12);
    form.m_strRetailPrice = before.value(13);
    form.m_strShopQty = before.value(16);
    form.m_strWarehouseQty = before.value(17);
    form.m_strMaker = before.value(18);
    form.m_strSupplier = before.value(19);
    form.m_strRemark = before.value(20);
    form.m_strSerialNo = before.value(23);
    form.m_strCostPrice = before.value(25);
    form.m_strColor = before.value(26);
    form.m_strWarehouseCode = before.value(27);
    form.m_columns = m_saver->Columns();
    // A picture that cannot be loaded brings a message only, and the other fields can still be
    // edited.
    if (!picture.isEmpty() && !form.m_picture.LoadPictureData(picture))
        MessageBox::info(this, u"图片太大"_s);
    if (form.DoModal() != ui::IDOK)
        return;
    QStringList stored;
    const bool done = RunGuarded(this, [&] {
        stored = m_saver->ChangeProduct(before, form.Fields(), form.m_strPicturePath);
    });
    if (!done)
        return;
    // An empty result means the product vanished while the form was open; the list row is then
    // left unchanged.
    if (stored.isEmpty()) {
        MessageBox::info(this, kDeletedElsewhere);
        return;
    }
    // The returned fields carry neither the row number nor the bill mark, so both are taken over
    // from the row as it was shown.
    stored[0] = shown.value(0);
    if (shown.value(kRemark) == u"有数据"_s)
        stored[kRemark] = u"有数据"_s;
    m_productGrid.SetItemTexts(row, 0, stored);
}
