/*
 * Shows the product table as an editable grid beside a category tree, with search, pictures,
 * adding, editing, deleting and reordering. OnInitDialog must run first: it works out the
 * operator's warehouses, the base query and the column layout, and creates m_saver, which fills
 * and saves need. Category choices, searches and refreshes end in FillRows, which runs
 * m_strListQuery, hands the records to m_saver and writes the grid. Saves take the rows as string
 * lists by table position and put back the cells m_saver changed. Positions and grid columns
 * differ, linked by m_nFieldColumn and m_nColumnField; m_nRowCount includes the header row.
 */
#include "masterdata/ProductCatalogDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/Warehouses.h"
#include "masterdata/ProductDetailDlg.h"
#include "masterdata/rules/CategoryFile.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/ListColumns.h"
#include "posting/Report.h"
#include "posting/StaleScreen.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DispatchRegistry.h"
#include "ui/DragTreeCtrl.h"
#include "ui/MainFrame.h"
#include "ui/MervantaView.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/TreeFile.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintGrid.h"
#include "ui_ProductCatalogDlg.h"

#include <QPainter>
#include <QResizeEvent>

#include <charconv>
#include <vector>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The move target of a typed number; a lone "-" is told as the number check tells it.
int MoveTargetShown(const QString& text)
{
    // A message left in note by MoveTarget is shown, and the target it returned is passed on all
    // the same. The callers take zero or less as no row number given.
    QString note;
    const int target = MoveTarget(text, &note);
    if (!note.isEmpty())
        MessageBox::app(note);
    return target;
}

// Entries go by control id: 1004 is the grid and 1001 the upright bar, the same ids the
// constructor gives to the pane.
const LAYOUTENTRY kLayout[] = {
    {1000, LAYOUT_GROW_Y, 100},  {1004, LAYOUT_GROW_XY, 100}, {1001, LAYOUT_GROW_Y, 100},
    {1002, LAYOUT_GROW_XY, 100}, {1016, LAYOUT_MOVE_Y, 100},  {1076, LAYOUT_MOVE_Y, 100},
    {1075, LAYOUT_MOVE_Y, 100},  {1155, LAYOUT_MOVE_Y, 100},  {1019, LAYOUT_GROW_X_MOVE_Y, 100},
    {1032, LAYOUT_MOVE_XY, 100}, {1035, LAYOUT_MOVE_XY, 100}, {1034, LAYOUT_MOVE_XY, 100},
    {1027, LAYOUT_MOVE_XY, 100}, {1022, LAYOUT_MOVE_XY, 100}, {1023, LAYOUT_MOVE_XY, 100},
    {1, LAYOUT_MOVE_XY, 100},    {2, LAYOUT_MOVE_XY, 100},    {1190, LAYOUT_GROW_X_MOVE_Y, 100},
};

// The fill reads the products this many at a time.
constexpr int kFillPortionRows = 4096;

// Grid column k shows table position kColumnOrder[k].
const int kColumnOrder[] = {0,  1,  2,  3,  6,  4,  7,  17, 19, 26, 27, 20, 5,  8,  9,  10, 11,
                            12, 13, 14, 15, 16, 18, 22, 23, 24, 25, 28, 29, 30, 21, 31, 32};

// Takes a table position, not a grid column. A hidden field keeps its grid column with width 0, so
// its text still travels through RowCells and the saves; the product code at position 1 is read
// from such a column by OnEdit and OnDelete.
bool hiddenPosition(int p)
{
    return p == 1 || p == 5 || (p >= 8 && p <= 16) || p == 18 || (p >= 21 && p <= 25) || p == 27 ||
           p >= 29;
}

bool leftAligned(const QString& name)
{
    return IsProductTextField(name) || name == u"供应商"_s || name == u"备注"_s;
}

// Text that is empty or not a whole number gives 0, so a row without a serial number counts as 0
// and the one placed after it gets 1.
int numberOf(const QString& text)
{
    return text.trimmed().toInt();
}

} // namespace

CProductCatalogDlg::CProductCatalogDlg(QWidget* parent)
    : CLayoutDialog(parent), m_pParent(parent), m_ui(new Ui::CProductCatalogDlg)
{
    m_ui->setupUi(this);
    // Kept because a caller may resize the dialog before it opens; OnInitDialog goes back to this
    // size before the layout table is taken.
    m_templateSize = size();
    m_tree = m_ui->tree;
    // Until OnInitDialog knows the table, each position maps to the grid column of the same
    // number. The 38 places are the row number plus at most 37 fields.
    for (int i = 0; i < 38; ++i)
        m_nFieldColumn[i] = m_nColumnField[i] = i;
    CCataloguePane::Controls pane;
    pane.gridId = 1004;
    pane.tree = m_tree;
    pane.editCategories = m_ui->editCategoriesButton;
    pane.pictureFrame = m_ui->pictureFrame;
    pane.picture = &m_picture;
    pane.searchEdit = m_ui->queryEdit;
    pane.findButton = m_ui->queryButton;
    pane.verticalPlace = m_ui->splitterPlace;
    m_pane.Attach(pane);
    m_categories = m_pane.Categories();
    m_pane.OnCategoryChosen([this](QTreeWidgetItem* item) { OnTreeSelChanging(item); });
    CCataloguePane::Bars bars;
    // The bar's place is asked for through a function, so the pane gets the geometry of that
    // moment and not the one at construction.
    bars.vertical = [this] { return CCataloguePane::Bar{m_ui->splitterPlace->geometry(), 1001}; };
    // Once the dialog has its size, the list reaches down to 20 pixels above the buttons.
    bars.made = [this] {
        QRect grid = m_grid.geometry();
        grid.setBottom(m_ui->addButton->geometry().top() - 20);
        m_grid.setGeometry(grid);
    };
    m_pane.SetBars(std::move(bars));
    // 查找 without a text lists every product again.
    CCataloguePane::Search search;
    // Reading the search text also drops the chosen category: a search runs over the base query,
    // and OnExactCategory then does nothing until a category is set again.
    search.text = [this] {
        UpdateData(true);
        m_strCategory.clear();
        return m_strQuery;
    };
    search.find = [this](const QString& text) { ListFound(text); };
    search.none = [this] { OpenList(m_strBaseQuery); };
    search.focus = CCataloguePane::SearchFocus::BoxSelected;
    m_pane.SetSearch(std::move(search));
    CCataloguePane::Click click;
    // A click on the picture's column takes nothing.
    click.counts = [this](int column) {
        return m_bGridReady && column >= 0 && column <= m_nFieldCount &&
               m_nColumnField[column] != m_nPicturePosition;
    };
    // The clicked cell's text goes into m_strQuery and reaches the search box through
    // UpdateData(false) in click.product. The row becomes m_nCurRow, the row that OnMoveUp and
    // OnMoveDown move and that OnAdd inserts below.
    click.taken = [this](int row, int column) {
        m_ui->deleteButton->setEnabled(true);
        m_ui->editButton->setEnabled(true);
        m_ui->upButton->setEnabled(true);
        m_ui->downButton->setEnabled(true);
        m_strQuery = m_grid.GetItemText(row, column);
        m_nCurRow = row;
    };
    // The picture is read by the product code at position 1, whichever column was clicked.
    click.product = [this](int row, int) {
        ShowPicture(CellText(row, 1));
        UpdateData(false);
    };
    click.code = [this](int row) { return CellText(row, 1); };
    m_pane.SetClick(std::move(click));

    connect(m_ui->okButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnCancel);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnAdd);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnEdit);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnDelete);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnPrint);
    connect(m_ui->excelButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnExcel);
    connect(m_ui->exactCheck, &QCheckBox::clicked, this, &CProductCatalogDlg::OnExactCategory);
    connect(m_ui->clearButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnClearAll);
    connect(m_ui->upButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnMoveUp);
    connect(m_ui->downButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnMoveDown);
    connect(m_ui->renumberButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnRenumber);
    connect(m_ui->planButton, &QPushButton::clicked, this, &CProductCatalogDlg::OnAddToPlan);
    connect(m_categories, &CCategoryTreePanel::categoryMoved, this,
            &CProductCatalogDlg::OnCategoryMoved);
    // A category just added holds no products, so the grid is cut to its header row without a
    // query, and OnAdd will put new products under the new path.
    connect(m_categories, &CCategoryTreePanel::itemAdded, this, [this](const QString& path) {
        m_nRowCount = 1;
        m_grid.SetRowCount(1);
        m_strCategory = path;
    });
    connect(&m_grid, &CGridCtrl::notify, this, [this](const GRIDNOTIFY& n) {
        if (n.code == GRIDN_FOCUSCHANGED)
            OnGridFocusChanged(n.row, n.column);
        else if (n.code == GRIDN_ENDEDIT)
            OnGridEndEdit(n.row, n.column);
    });
    m_pane.SetNeighbours({{}, {}, {m_ui->queryLabel}, {}}, {});
}

CProductCatalogDlg::~CProductCatalogDlg() = default;

// Gives null when the id belongs to something other than a push button.
QPushButton* CProductCatalogDlg::button(int ctrlId) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(ctrlId));
}

void CProductCatalogDlg::ShowError(const QString& description)
{
    MessageBox::info(this, description);
}

// With save true the controls are read into the members, with false the members are written to the
// controls. Handlers that use m_strQuery or m_bExactCategory call it with true first, or they
// would work with old values.
void CProductCatalogDlg::UpdateData(bool save)
{
    if (save) {
        m_strQuery = m_ui->queryEdit->text();
        m_bExactCategory = m_ui->exactCheck->isChecked();
    } else {
        m_ui->queryEdit->setText(m_strQuery);
        m_ui->exactCheck->setChecked(m_bExactCategory);
    }
}

void CProductCatalogDlg::OnInitDialog()
{
    // The layout table is taken at the template's size (a caller may already have placed the
    // dialog); the dialog goes over the main view once it is filled, and the table stretches the
    // controls to it.
    resize(m_templateSize);
    CLayoutDialog::OnInitDialog();
    m_pApp = &theApp;

    // The administrator gets the buttons for deleting, clearing and renumbering. Anyone else needs
    // at least one permitted warehouse, or the dialog closes here, before m_saver exists or a
    // product is read.
    m_bWarehouseAllowed = WarehouseRightsOf(g_nUserRights);
    if (g_nUserRights == RIGHTS_ADMIN) {
        m_ui->deleteButton->show();
        m_ui->clearButton->show();
        m_ui->clearButton->setEnabled(true);
        m_ui->renumberButton->show();
    } else if (std::none_of(m_bWarehouseAllowed.begin(), m_bWarehouseAllowed.end(),
                            [](bool b) { return b; })) {
        MessageBox::info(this, MissingWarehouseRightText());
        EndDialog(ui::IDCANCEL);
        return;
    }

    // Only the administrator's renames and moves are stored; a tree of the operator's
    // warehouses is merged back into the master file, never written over it.
    m_categories->SetStoresChanges(g_nUserRights == RIGHTS_ADMIN);
    // The folder, the storing rule and the callback are set before ReloadCategoryTree loads the
    // tree. The callback passes the permitted warehouses along with the lines, so that
    // StoreCategoryTree knows which part of the file they cover.
    m_categories->SetCategoryFile(m_pApp->m_strDataFolder + u"产品类别.txt"_s,
                                  [this](const QStringList& lines, bool fromCopy) {
                                      return StoreCategoryTree(PostingContextFromApp(),
                                                               m_bWarehouseAllowed,
                                                               u"产品类别.txt"_s, lines, fromCopy);
                                  });
    ReloadCategoryTree(BuildOperatorCategoryFile(PostingContextFromApp(), m_bWarehouseAllowed));

    // The administrator is recognised by equality with RIGHTS_ADMIN, not by the production bit, so
    // both have to be tested; the simple edition hides the button from everyone.
    m_ui->planButton->setVisible(
        ((g_nUserRights & RIGHT_PRODUCTION) != 0 || g_nUserRights == RIGHTS_ADMIN) &&
        !m_pApp->m_bSimpleEdition);
    SetControlLayout(kLayout, int(std::size(kLayout)));

    // CatalogBaseQuery takes the warehouse codes as a list, in the same order as the global array.
    QStringList codes;
    for (int i = 0; i < g_nWarehouseCount; ++i)
        codes.append(g_strWarehouseCodes[i]);
    // The base query carries no ORDER BY, because OnTreeSelChanging and OnExactCategory append a
    // category condition to it; an order can only be added after that.
    m_strBaseQuery =
        CatalogBaseQuery(g_nUserRights, m_pApp->m_bSimpleEdition, codes, m_bWarehouseAllowed);

    try {
        // Created before the first OpenList, since FillRows uses m_saver without testing it.
        m_saver = std::make_unique<CCatalogSaver>(*m_pApp->m_pConnection);
        // The condition 1=0 yields no rows, so this fetches just the column descriptions.
        db::Recordset rs(*m_pApp->m_pConnection, u"SELECT * FROM 产品 Where 1=0"_s);
        // Capped at 37 because the arrays by position have 38 places, and place 0 is taken by the
        // row number.
        m_nFieldCount = std::min(rs.fieldCount(), 37);
        m_szFieldNames[0] = u"序号"_s;
        m_nFieldWidths[0] = 40;
        // Position p is the table's field p - 1, as position 0 is the row number, which has no
        // field.
        for (int p = 1; p <= m_nFieldCount; ++p) {
            const db::FieldInfo& field = rs.fieldInfo(p - 1);
            m_szFieldNames[p] = field.name;
            int size = field.definedSize;
            if (field.type == db::FieldType::Date)
                size = 255;
            else if (field.type == db::FieldType::Double || field.type == db::FieldType::Integer)
                size = field.type == db::FieldType::Double ? 8 : 4;
            // The width is 10 pixels per character, for the longer of the data and the title, with
            // at most 15 characters. A Double with a title of up to 8 bytes gets 8 * 10 = 80
            // pixels; a date, taken as 255, is cut to 150.
            m_nFieldWidths[p] = std::min(std::max(size, text::gbkLength(field.name)), 15) * 10;
            if (field.name == u"系数2"_s && field.type == db::FieldType::SmallInt)
                MessageBox::show(this, u"请将系数2字段改成长整型！"_s, u"提示"_s);
            // The picture's position is found by its binary type, not by name. If the table has
            // several binary fields, the last one counts.
            if (field.type == db::FieldType::Binary)
                m_nPicturePosition = p;
            if (hiddenPosition(p))
                m_nFieldWidths[p] = 0;
        }
        // Falls back to position 28 when the table has no field of this name.
        m_nSerialPosition = PositionOf(u"序号"_s) > 0 ? PositionOf(u"序号"_s) : 28;
        // Positions 17 and 19 get fixed widths in place of the computed ones; the test makes sure
        // the table reaches that far.
        if (m_nFieldCount >= 19) {
            m_nFieldWidths[17] = 50;
            m_nFieldWidths[19] = 80;
        }
    } catch (const db::DbError& e) {
        ShowError(e.description());
        EndDialog(ui::IDCANCEL);
        return;
    }
    // Columns past the end of kColumnOrder show the position of their own number. The second loop
    // builds the inverse map: column 4 shows position 6, so m_nColumnField[4] is 6 and
    // m_nFieldColumn[6] is 4. A change to one map needs the other to follow, or cells are read
    // from one field and written to another.
    for (int k = 0; k <= m_nFieldCount; ++k)
        m_nColumnField[k] = k < int(std::size(kColumnOrder)) ? kColumnOrder[k] : k;
    for (int k = 0; k <= m_nFieldCount; ++k)
        m_nFieldColumn[m_nColumnField[k]] = k;

    m_grid.StartList(m_nFieldCount + 1);
    for (int k = 0; k <= m_nFieldCount; ++k) {
        m_grid.SetItemText(0, k, m_szFieldNames[m_nColumnField[k]]);
        m_grid.SetItemFormat(0, k, CGridCtrl::kCentredCell);
        m_grid.SetColumnWidth(k, m_nFieldWidths[m_nColumnField[k]]);
    }
    m_grid.m_bEditable = true;

    // The first fill comes after the headers and both column maps, because FillRows places its
    // cells through m_nColumnField.
    OpenList(m_strBaseQuery + u" Order by 序号"_s);
    PlaceOverMainView(this);

    // This customer keeps its raw materials under five fixed categories: column 2 offers them.
    const CMainFrame* frame = CMainFrame::Instance();
    if (frame && frame->GetView() && frame->GetView()->m_strCompanyName.contains(u"Torvane"_s)) {
        const QString choices[] = {u"原材料煲仔炉"_s, u"原材料钢板"_s, u"原材料管子"_s,
                                   u"原材料接头"_s, u"原材料其它"_s};
        // The choices take places 1 to 5; place 0 is left untouched.
        for (int i = 0; i < 5; ++i)
            m_grid.m_strChoices[2][i + 1] = choices[i];
    }
    m_strQuery.clear();
    UpdateData(false);
}

// Starts at 1 because the row number at position 0 also bears the title 序号 and would be found
// before the table's own field. Returns -1 for a name the table does not have.
int CProductCatalogDlg::PositionOf(const QString& name) const
{
    for (int p = 1; p <= m_nFieldCount; ++p) {
        if (m_szFieldNames[p] == name)
            return p;
    }
    return -1;
}

// The position must lie between 0 and 37, and the row is the grid's, where 0 is the header.
QString CProductCatalogDlg::CellText(int row, int position) const
{
    return m_grid.GetItemText(row, m_nFieldColumn[position]);
}

void CProductCatalogDlg::SetCellText(int row, int position, const QString& text)
{
    m_grid.SetItemText(row, m_nFieldColumn[position], text);
}

// The list begins with an empty string, so that an index into it equals the table position:
// cells[1] is the code and cells[2] the category. SetRowCells and the saver calls rely on this.
QStringList CProductCatalogDlg::RowCells(int row) const
{
    QStringList cells;
    cells.reserve(m_nFieldCount + 1);
    cells.append(QString());
    for (int p = 1; p <= m_nFieldCount; ++p)
        cells.append(CellText(row, p));
    return cells;
}

// Stops at the shorter of the table and the list, so a short or empty list leaves the remaining
// cells as they are. Index 0 is skipped, which keeps the row number.
void CProductCatalogDlg::SetRowCells(int row, const QStringList& cells)
{
    for (int p = 1; p <= m_nFieldCount && p < cells.size(); ++p)
        SetCellText(row, p, cells[p]);
}

// Entry i of the result is grid row i + 1, because the header is left out. Callers add the 1 back
// when they write cells.
QVector<QStringList> CProductCatalogDlg::AllRows() const
{
    QVector<QStringList> rows;
    rows.reserve(m_nRowCount);
    for (int r = 1; r < m_nRowCount; ++r)
        rows.append(RowCells(r));
    return rows;
}

// Writes the rows and shows what the save changed in them (new codes, stock figures).
void CProductCatalogDlg::SaveRows(QVector<QStringList>& rows, bool filledOnly)
{
    // Compared with rows after the save, to find out which rows the saver altered.
    const QVector<QStringList> before = rows;
    m_ui->progress->setRange(0, m_nRowCount);
    m_ui->progress->show();
    try {
        m_saver->SaveRows(
            rows,
            [this](int r) {
                // The bar moves once in 256 rows, at r = 0, 256, 512 and so on.
                if (r % 256 == 0)
                    m_ui->progress->setValue(r + 1);
            },
            filledOnly ? CCatalogSaver::FilledCells : CCatalogSaver::ChangedCells);
    } catch (const db::DbError& e) {
        // After an error the cells are left as typed and okButton is enabled again, so the save
        // can be repeated; OnOK has disabled it before calling.
        m_ui->progress->hide();
        ShowError(e.description());
        m_ui->okButton->setEnabled(true);
        return;
    } catch (const CRefusal& refusal) {
        // Nothing of the save was written: the rows stay as typed, still to be saved.
        m_ui->progress->hide();
        ShowReport(this, refusal.Report());
        m_ui->okButton->setEnabled(true);
        return;
    }
    // Reached only after a successful save. Rows the saver left alone are not written again; entry
    // i belongs to grid row i + 1.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i] != before[i])
            SetRowCells(i + 1, rows[i]);
    }
    m_ui->progress->hide();
}

// The statement is kept so that FillGrid, OnRenumber and OnClearAll can work on it later. The
// search terms are not kept: they serve this one fill, and terms may be null for a list without a
// search.
void CProductCatalogDlg::OpenList(const db::BoundStatement& statement, const CSearchTerms* terms)
{
    m_strListQuery = statement;
    FillRows(terms);
}

void CProductCatalogDlg::FillGrid()
{
    FillRows(nullptr);
}

// The fill of the list. With search terms, only the rows that hold them somewhere (hidden columns
// included) are listed, numbered from 1; every row read is still remembered for 存盘.
void CProductCatalogDlg::FillRows(const CSearchTerms* terms)
{
    // The header row stays, and what the saver remembers of the former list is dropped together
    // with its rows.
    m_grid.SetRowCount(1);
    m_saver->ClearLoaded();
    try {
        // One walk from the first product to the last: the rows read are let go as the list
        // takes them, so a catalogue of any size holds one portion of them at a time.
        db::Recordset rs;
        rs.openForward(*m_pApp->m_pConnection, m_strListQuery.sql, kFillPortionRows,
                       m_strListQuery.values);
        // Leaving here skips the end of the method, which is fine since redrawing has not been
        // turned off yet. A row count of 1 means the header alone, and m_nCurRow 0 means no
        // current row.
        if (rs.isEmpty()) {
            m_nRowCount = 1;
            m_nCurRow = 0;
            ReportProgress(0);
            return;
        }
        rs.moveFirst();
        // The list opens with the first record's picture, or with empty bytes when the table has
        // no picture field.
        m_pane.ShowPicture(m_nPicturePosition > 0
                               ? rs.value(m_szFieldNames[m_nPicturePosition]).toByteArray()
                               : QByteArray());

        // Redrawing stays off during the fill. It is turned on again after the catch, so a
        // database error part of the way through cannot leave the grid frozen.
        m_grid.m_bRedrawEnabled = false;
        // Indexed by grid column, unlike m_szFieldNames, hence the step through m_nColumnField.
        // Entry 0, the row number, is not used.
        quint32 formats[38] = {};
        for (int k = 1; k <= m_nFieldCount; ++k)
            formats[k] = (leftAligned(m_szFieldNames[m_nColumnField[k]]) ? CGridCtrl::DT_LEFT
                                                                         : CGridCtrl::DT_CENTER) |
                         CGridCtrl::DT_WORDBREAK | CGridCtrl::DT_NOPREFIX;
        const CCatalogRowReader reader(*m_saver, rs);
        CCatalogRowTexts cells; // the row as read, by position
        const int columns = m_nFieldCount + 1;
        std::vector<quint32> ends(static_cast<size_t>(columns));
        std::vector<QStringView> views;
        // The grid's text of a row: its number, then each column's field, end to end.
        auto gridText = [&](int row, std::vector<quint32>& rowEnds) {
            QString text;
            text.reserve(cells.text.size() + 12);
            char number[16];
            text.append(QLatin1StringView(number, std::to_chars(number, number + 16, row).ptr));
            // The ends are running lengths of the joined text. For row 12 with "305" in column 1
            // and an empty column 2 the text starts with "12305" and the ends with 2, 5, 5; an
            // empty cell repeats the end before it.
            rowEnds[0] = quint32(text.size());
            for (int k = 1; k < columns; ++k) {
                text.append(cells.Cell(size_t(m_nColumnField[k])));
                rowEnds[size_t(k)] = quint32(text.size());
            }
            return text;
        };
        struct KeptRow
        {
            QString text;
            std::vector<quint32> ends;
        };
        std::vector<KeptRow> kept; // the grid texts of the rows a search keeps
        // The status bar paints each position it is given at once: it is given one a frame
        // (every 40 ms) at most, not one every ten rows.
        CProgressPace pace;
        int e = 0;
        for (; !rs.isEOF(); rs.moveNext()) {
            // Counts the records read. In a plain list this is also the grid row of the record,
            // since row 0 is the header.
            ++e;
            if (e % 10 == 0 && pace.Due())
                ReportProgress(FillProgressValue(e));
            reader.Read(cells);
            // Comes before the search test, so rows that the search leaves out are remembered as
            // well.
            m_saver->RememberLoaded(cells);
            if (terms) {
                // The views point into cells, which the next Read fills anew, so they are built
                // again for each record. They go by table position and leave out no field.
                views.resize(cells.ends.size());
                for (size_t p = 0; p < views.size(); ++p)
                    views[p] = cells.Cell(p);
                if (!RowMatches(views.data(), qsizetype(views.size()), *terms))
                    continue;
                // A kept row is numbered by its place among the kept ones: the first match gets 1
                // even if it was the fortieth record. The grid is written after the walk, when the
                // number of matches is known.
                KeptRow k{QString(), std::vector<quint32>(size_t(columns))};
                k.text = gridText(int(kept.size()) + 1, k.ends);
                kept.push_back(std::move(k));
                continue;
            }
            m_grid.SetRowCount(e + 1);
            m_grid.SetRowHeight(e, 18);
            m_grid.SetRowText(e, gridText(e, ends), ends.data(), columns);
            // A new row takes its cells' formats from the row above: only the first needs them.
            if (e == 1) {
                for (int k = 1; k <= m_nFieldCount; ++k)
                    m_grid.SetItemFormat(1, k, formats[k]);
            }
        }
        if (terms) {
            // The rows are created in one step here, so each gets its formats explicitly, unlike
            // in the plain list, where rows are added singly below a formatted one.
            m_grid.SetRowCount(int(kept.size()) + 1);
            for (size_t i = 0; i < kept.size(); ++i) {
                const int row = int(i) + 1;
                m_grid.SetRowHeight(row, 18);
                m_grid.SetRowText(row, std::move(kept[i].text), kept[i].ends.data(), columns);
                for (int k = 1; k <= m_nFieldCount; ++k)
                    m_grid.SetItemFormat(row, k, formats[k]);
            }
            // From here e is the number of rows listed, no longer the number read, so that the
            // count below fits both kinds of fill.
            e = int(kept.size());
        }
        m_nRowCount = e + 1;
    } catch (const db::DbError& e) {
        // After an error the count follows the grid. A plain list keeps the rows already placed; a
        // search has placed none while it is still reading, so its kept rows are not shown.
        m_nRowCount = m_grid.GetRowCount();
        ShowError(e.description());
    }
    m_grid.m_bRedrawEnabled = true;
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
    ReportProgress(0);
}

QString CProductCatalogDlg::GetCategoryPath(QTreeWidgetItem* item) const
{
    return m_categories->GetCategoryPath(item);
}

void CProductCatalogDlg::ReloadCategoryTree(const QString& path)
{
    m_categories->Load(path);
}

void CProductCatalogDlg::OnTreeSelChanging(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Set before the length test, so a category that is too long is still the chosen one although
    // its products are not listed.
    m_strCategory = GetCategoryPath(item);
    // The limit of 50 applies to the length in GBK, where a Chinese character takes two bytes, so
    // about 25 of them fit. The path counts as a whole, not just its last name.
    if (text::gbkLength(m_strCategory) > 50) {
        MessageBox::show(this, u"类别“"_s + m_strCategory + u"”的长度不能大于50,请重新编辑类别"_s,
                         u"提示"_s);
        return;
    }
    UpdateData(true);
    db::BoundStatement statement = m_strBaseQuery;
    if (!m_strCategory.isEmpty())
        statement += CategoryCondition(m_strCategory, m_bExactCategory);
    // Keeps clicks from counting while the rows are being replaced.
    m_bGridReady = false;
    OpenList(statement + u" Order by 序号"_s);
    m_bGridReady = true;
    // The first row becomes the current one, or none when the category is empty, in which case
    // OnAdd starts at serial number 1.
    m_nCurRow = m_nRowCount > 1 ? 1 : 0;

    m_ui->deleteButton->setEnabled(false);
    m_ui->editButton->setEnabled(false);
    if (m_pApp->m_bSimpleEdition) {
        // Every category takes new products (查询 may have disabled 增加).
        m_ui->addButton->setEnabled(true);
    } else {
        QStringList names;
        for (int i = 0; i < g_nWarehouseCount; ++i)
            names.append(g_strWarehouseNames[i]);
        // New products are allowed only if the category belongs to a warehouse the operator may
        // use.
        const int i = WarehouseOfCategory(m_strCategory, names);
        m_ui->addButton->setEnabled(IsWarehouseAllowed(m_bWarehouseAllowed, i));
    }
    m_grid.setEnabled(true);
    // A search hides the move buttons, so choosing a category has to bring them back.
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->upButton), static_cast<QWidget*>(m_ui->downButton),
          static_cast<QWidget*>(m_ui->okButton), static_cast<QWidget*>(m_ui->addButton),
          static_cast<QWidget*>(m_ui->editButton), static_cast<QWidget*>(m_ui->excelButton)})
        w->show();
    m_ui->upButton->setEnabled(false);
    m_ui->downButton->setEnabled(false);
}

void CProductCatalogDlg::OnExactCategory()
{
    UpdateData(true);
    // Without a category there is no condition to make stricter or wider, and the list stays as it
    // is.
    if (m_strCategory.isEmpty())
        return;
    OpenList(m_strBaseQuery + CategoryCondition(m_strCategory, m_bExactCategory));
}

void CProductCatalogDlg::ShowPicture(const QString& code)
{
    // Stays empty when the table has no picture field, the product is not found or the read fails;
    // the pane is then given empty bytes, so that another product's picture is not left standing.
    QByteArray bytes;
    if (m_nPicturePosition > 0) {
        try {
            db::Recordset rs(*m_pApp->m_pConnection, u"SELECT * FROM 产品 WHERE 产品编码=?"_s,
                             {numberOf(code)});
            if (!rs.isEmpty())
                bytes = rs.value(m_szFieldNames[m_nPicturePosition]).toByteArray();
        } catch (const db::DbError& e) {
            ShowError(e.description());
        }
    }
    m_pane.ShowPicture(bytes);
}

// The column is a grid column. Edits in the picture's column do not enable okButton, and neither
// does a notification with a negative row.
void CProductCatalogDlg::OnGridEndEdit(int row, int col)
{
    if (row < 0)
        return;
    if (col >= 0 && col <= m_nFieldCount && m_nColumnField[col] != m_nPicturePosition)
        m_ui->okButton->setEnabled(true);
}

void CProductCatalogDlg::InsertGridRow(int row)
{
    // The old last row. Rows from here up to the given one move down by one, the lowest first,
    // because going the other way would overwrite rows not yet copied. With three products and row
    // 2 to be inserted, 3 goes to 4, 2 goes to 3, and row 2 is emptied.
    const int last = m_nRowCount - 1;
    ++m_nRowCount;
    m_grid.SetRowCount(m_nRowCount);
    for (int r = last; r >= row; --r) {
        for (int p = 1; p <= m_nFieldCount; ++p) {
            QString text = CellText(r, p);
            // Shifted rows get a serial number higher by one, which makes room for the new
            // product's number. The change is made in the grid's cells.
            if (p == m_nSerialPosition)
                text = QString::number(numberOf(text) + 1);
            SetCellText(r + 1, p, text);
            m_grid.SetItemFormat(r + 1, m_nFieldColumn[p],
                                 m_grid.GetItemFormat(r, m_nFieldColumn[p]));
        }
        m_grid.SetItemText(r + 1, 0, QString::number(r + 1));
        m_grid.SetRowHeight(r + 1, 18);
    }
    // The old texts of this row are now one row lower; the caller fills in the new ones.
    for (int k = 1; k <= m_nFieldCount; ++k)
        m_grid.SetItemText(row, k, QString());
    m_grid.SetItemText(row, 0, QString::number(row));
    m_grid.SetRowHeight(row, 18);
}

void CProductCatalogDlg::OnAdd()
{
    // When the panel had to create a first category, new products go under its name.
    if (m_categories->AddFirstCategory())
        m_strCategory = u"新类别"_s;
    if (m_strCategory.isEmpty()) {
        MessageBox::info(this, u"请先选择一个类别或在类别栏按右键增加类别!"_s);
        return;
    }
    CProductDetailDlg form(this);
    form.m_columns = m_saver->Columns();
    form.PresetNewProduct(m_strCategory);
    if (form.DoModal() != ui::IDOK)
        return;

    // Without a current row the product goes to the end of the list. In an empty list this gives
    // 0, and the serial number is then 1; otherwise it is the current row's plus one, so below a
    // row with 7 the new product gets 8.
    if (m_nCurRow < 1)
        m_nCurRow = m_nRowCount - 1;
    const QString serial =
        m_nCurRow < 1 ? u"1"_s
                      : QString::number(numberOf(CellText(m_nCurRow, m_nSerialPosition)) + 1);
    QStringList stored;
    try {
        // The product is stored before the grid changes, so an error or a refusal leaves the list
        // as it was.
        stored = m_saver->AddProduct(form.Fields(), serial, form.m_strPicturePath);
    } catch (const db::DbError& e) {
        ShowError(e.description());
        return;
    } catch (const CRefusal& refusal) {
        ShowReport(this, refusal.Report());
        return;
    }
    const int row = m_nCurRow + 1;
    // The new row becomes the current one, so several products added in turn stand in the order
    // they were entered.
    m_nCurRow = row;
    InsertGridRow(row);
    // InsertGridRow copies formats just to the rows it shifts, so the new row is given its own
    // here.
    for (int p = 1; p <= m_nFieldCount; ++p)
        m_grid.SetItemFormat(
            row, m_nFieldColumn[p],
            (leftAligned(m_szFieldNames[p]) ? CGridCtrl::DT_LEFT : CGridCtrl::DT_CENTER) |
                CGridCtrl::DT_WORDBREAK | CGridCtrl::DT_NOPREFIX);
    SetRowCells(row, stored);
    m_grid.viewport()->update();
}

// Returns the focused row after showing the given text if there is none. It still returns zero or
// less then, and callers must stop on that.
int CProductCatalogDlg::FocusedRow(const QString& noneChosen)
{
    const int r = m_grid.GetFocusCell().row;
    if (r <= 0)
        MessageBox::info(this, noneChosen);
    return r;
}

void CProductCatalogDlg::OnEdit()
{
    const int r = FocusedRow(u"请选择要编辑的行！"_s);
    if (r <= 0)
        return;
    m_nCurRow = r;
    m_strCategory = CellText(r, 2);
    const QString code = CellText(r, 1);
    if (code.isEmpty()) {
        MessageBox::show(this, u"编码为空，请检查数据"_s, u"提示"_s);
        return;
    }
    CProductDetailDlg form(this);
    form.m_columns = m_saver->Columns();
    try {
        // The record is read to make sure the product still exists and to get its picture. The
        // other fields come from the grid, so changes typed there but not yet saved appear in the
        // form.
        db::Recordset rs(*m_pApp->m_pConnection, u"SELECT * FROM 产品 WHERE 产品编码=?"_s,
                         {numberOf(code)});
        if (rs.isEmpty())
            return;
        if (m_nPicturePosition > 0) {
            const QByteArray bytes = rs.value(m_szFieldNames[m_nPicturePosition]).toByteArray();
            if (!bytes.isEmpty())
                form.m_picture.LoadPictureData(bytes);
        }
    } catch (const db::DbError& e) {
        ShowError(e.description());
        return;
    }
    const QStringList shown = RowCells(r);
    // PositionOf gives -1 for a field this table lacks, and QStringList::value answers that with
    // an empty string, so such a form field is left blank.
    auto cell = [&](const QString& name) { return shown.value(PositionOf(name)); };
    form.m_strProductCode = code;
    form.m_strCategory = cell(u"产品类别"_s);
    form.m_strProductName = cell(u"产品名称"_s);
    form.m_strProductAlias = cell(u"产品代号"_s);
    form.m_strPinyin = cell(u"拼音码"_s);
    form.m_strSpec = cell(u"规格型号"_s);
    form.m_strUnit = cell(u"单位"_s);
    form.m_strMidUnit = cell(u"中间单位"_s);
    form.m_strMaxUnit = cell(u"最大单位"_s);
    form.m_strFactor1 = cell(u"系数1"_s);
    form.m_strFactor2 = cell(u"系数2"_s);
    form.m_strLastPrice = cell(u"最后进价"_s);
    form.m_strRetailPrice = cell(u"零售价"_s);
    form.m_strShopQty = cell(u"门店数"_s);
    form.m_strWarehouseQty = cell(u"仓库数"_s);
    form.m_strMaker = cell(u"生产厂家"_s);
    form.m_strSupplier = cell(u"供应商"_s);
    form.m_strRemark = cell(u"备注"_s);
    form.m_strSerialNo = cell(u"产品编号"_s);
    form.m_strCostPrice = cell(u"成本价"_s);
    form.m_strColor = cell(u"颜色"_s);
    form.m_strWarehouseCode = cell(u"仓库代号"_s);
    if (form.DoModal() != ui::IDOK)
        return;
    // The saver gets both the row as shown and the fields from the form. An empty answer leaves
    // the grid row untouched.
    try {
        const QStringList stored =
            m_saver->ChangeProduct(shown, form.Fields(), form.m_strPicturePath);
        if (!stored.isEmpty())
            SetRowCells(r, stored);
    } catch (const db::DbError& e) {
        ShowError(e.description());
        return;
    } catch (const CRefusal& refusal) {
        ShowReport(this, refusal.Report());
        // If the product was changed elsewhere in the meantime, the row is replaced by the stored
        // state, so that the next edit starts from it.
        if (IsChangedElsewhere(refusal.Report()))
            showStoredRow(r, code);
        return;
    }
    m_grid.viewport()->update();
}

void CProductCatalogDlg::showStoredRow(int row, const QString& code)
{
    try {
        const QStringList stored = m_saver->ReadRow(code);
        if (stored.isEmpty())
            return;
        // The saver is told of the row as loaded, as the fill does, so that what it remembers and
        // what the grid shows come from the same read. An empty answer leaves both alone.
        m_saver->RememberLoaded(stored);
        SetRowCells(row, stored);
        m_grid.viewport()->update();
    } catch (const db::DbError& e) {
        ShowError(e.description());
    }
}

void CProductCatalogDlg::OnDelete()
{
    const int r = FocusedRow(u"请选择要删除的行！"_s);
    if (r <= 0)
        return;
    const QString code = CellText(r, 1);
    const QString name = CellText(r, 3);
    // The question names the product from position 3. The grid is read before asking, so the code
    // belongs to the row that was focused when the button was pressed.
    if (MessageBox::question(this, u"确实要删除“"_s + name + u"”吗？"_s,
                             MessageBox::Icon::Information) != ui::IDYES)
        return;
    if (code.isEmpty()) {
        MessageBox::show(this, u"编码为空，请检查数据"_s, u"提示"_s);
        return;
    }
    try {
        m_saver->DeleteProduct(code);
    } catch (const db::DbError& e) {
        ShowError(e.description());
    }
    // Runs the list's statement again, after a failed deletion too, so the grid shows what the
    // table now holds.
    FillGrid();
}

void CProductCatalogDlg::OnOK()
{
    // Disabled first; SaveRows enables it again if the save fails or is refused, so it stays
    // disabled only after a save that worked.
    m_ui->okButton->setEnabled(false);
    QVector<QStringList> rows = AllRows();
    SaveRows(rows);
}

void CProductCatalogDlg::OnCancel()
{
    QStringList widths;
    for (int i = 0; i <= m_nFieldCount; ++i)
        widths.append(QString::number(m_grid.GetColumnWidth(m_nColumnField[i])));
    text::writeLines(theApp.m_strAppFolder + u"产品列表宽.txt"_s, widths);
    EndDialog(ui::IDCANCEL);
}

void CProductCatalogDlg::OnCategoryMoved(const QString& oldPath, const QString& newPath)
{
    QVector<QStringList> rows = AllRows();
    // RenameCategory changes the rows in memory and tells how many were affected. Just the
    // category at position 2 is copied back, and only if something changed.
    if (m_saver->RenameCategory(rows, oldPath, newPath) > 0) {
        for (int i = 0; i < rows.size(); ++i)
            SetCellText(i + 1, 2, rows[i].value(2));
        m_grid.viewport()->update();
    }
    // Saved with the FilledCells choice instead of the ChangedCells one that OnOK uses. A list
    // with nothing but its header is not saved.
    if (m_nRowCount > 1)
        SaveRows(rows, true);
    m_strCategory = newPath;
    m_ui->addButton->setEnabled(true);
}

// The products holding every term, hidden columns too; the list is for looking only.
void CProductCatalogDlg::ListFound(const QString& text)
{
    // The terms live on this stack frame, which is enough because OpenList finishes the fill
    // before it returns.
    const CSearchTerms terms = SplitSearchText(text);
    OpenList(m_strBaseQuery, &terms);
    m_ui->okButton->setEnabled(false);
    m_ui->addButton->setEnabled(false);
    m_ui->editButton->setEnabled(false);
    m_ui->deleteButton->setEnabled(false);
    m_ui->upButton->hide();
    m_ui->downButton->hide();
}

void CProductCatalogDlg::OnPrint()
{
    const QString path = m_pApp->m_strDataFolder + u"打印产品名称列表宽.txt"_s;
    bool ok = false;
    const QStringList lines = text::readLines(path, &ok);
    // The print widths have a file of their own, by grid column. If it can be read, its widths are
    // put on the grid; if not, it is created from the present widths. A file with fewer lines
    // leaves the remaining columns alone.
    if (ok) {
        for (int i = 0; i <= m_nFieldCount && i < lines.size(); ++i)
            m_grid.SetColumnWidth(i, lines[i].trimmed().toInt());
    } else {
        QStringList widths;
        for (int i = 0; i <= m_nFieldCount; ++i)
            widths.append(QString::number(m_grid.GetColumnWidth(i)));
        text::writeLines(path, widths);
    }
    m_grid.SetWindowText(u"产品清单"_s);
    CPrintJob job;
    for (int k : {3, 6, 16, 17, 19, 20})
        job.SetColumn(k, 1);
    PrintGrid(&m_grid, job, this);
}

void CProductCatalogDlg::OnExcel()
{
    UpdateData(true);
    // The titles follow the grid's column order and start at column 1, leaving out the row number.
    QStringList titles;
    for (int k = 1; k <= m_nFieldCount; ++k)
        titles.append(m_szFieldNames[m_nColumnField[k]]);
    ExportGridToExcel(&m_grid, titles, m_nRowCount, m_nFieldCount, this);
}

void CProductCatalogDlg::OnClearAll()
{
    // The right is tested here as well, although OnInitDialog shows the button to the
    // administrator alone.
    if (g_nUserRights != RIGHTS_ADMIN) {
        MessageBox::info(this, u"无此操作权限!"_s);
        return;
    }
    if (MessageBox::question(this, u"删除当前表中的所有物品数据，确定吗？"_s,
                             MessageBox::Icon::Information) != ui::IDYES)
        return;
    try {
        m_saver->DeleteListed(m_strListQuery);
    } catch (const db::DbError& e) {
        ShowError(e.description());
        return;
    }
    // The grid is emptied after the deletion has succeeded; on an error the rows stay listed.
    m_grid.SetRowCount(1);
    m_nRowCount = 1;
}

// Exchanges the products of two rows but leaves the serial numbers where they are. That is how a
// move works: the numbers keep rising down the grid while the products change places, and the
// following save stores each product with its new number.
void CProductCatalogDlg::SwapRows(int a, int b)
{
    for (int p = 1; p <= m_nFieldCount; ++p) {
        if (p == m_nSerialPosition)
            continue;
        const QString text = CellText(a, p);
        SetCellText(a, p, CellText(b, p));
        SetCellText(b, p, text);
    }
}

void CProductCatalogDlg::OnMoveUp()
{
    m_ui->upButton->setEnabled(false);
    UpdateData(true);
    const int target = MoveTargetShown(m_strQuery);
    int u = m_nCurRow;
    // With a number in the search box the row travels there in single swaps, which shifts the rows
    // between by one and keeps their order: from 5 to 2 it swaps 5 with 4, 4 with 3 and 3 with 2,
    // so the old rows 2 to 4 become 3 to 5. A target that is not above the row swaps nothing.
    if (target > 0) {
        if (MessageBox::question(this, u"把第%1行移到第%2行去吗?"_s.arg(u).arg(target),
                                 MessageBox::Icon::Warning) == ui::IDYES) {
            while (target < u && u > 1) {
                SwapRows(u, u - 1);
                --u;
            }
            m_grid.viewport()->update();
            // One save for the whole journey, after the last swap.
            OnOK();
            m_nCurRow = u;
        }
        m_ui->upButton->setEnabled(true);
        return;
    }
    // The first row cannot go higher. upButton then stays disabled, as set on entry.
    if (u < 2 || u >= m_nRowCount)
        return;
    // Equal serial numbers would make the swap invisible to an order by 序号, so the lower row first
    // gets the next number. If rows 4 and 5 both have 9, row 5 becomes 10, and after the swap the
    // moved product has 9 and the other 10.
    const QString upper = CellText(u - 1, m_nSerialPosition);
    if (CellText(u, m_nSerialPosition) == upper)
        SetCellText(u, m_nSerialPosition, QString::number(numberOf(upper) + 1));
    SwapRows(u, u - 1);
    m_ui->deleteButton->setEnabled(false);
    m_ui->editButton->setEnabled(false);
    // OnOK below disables it again, and a save that fails leaves it enabled.
    m_ui->okButton->setEnabled(true);
    m_nCurRow = std::max(u - 1, 1);
    m_grid.viewport()->update();
    OnOK();
    m_ui->downButton->setEnabled(true);
    m_ui->upButton->setEnabled(true);
}

void CProductCatalogDlg::OnMoveDown()
{
    m_ui->downButton->setEnabled(false);
    UpdateData(true);
    const int target = MoveTargetShown(m_strQuery);
    int i = m_nCurRow;
    if (target > 0) {
        if (MessageBox::question(this, u"把第%1行移到第%2行去吗?"_s.arg(i).arg(target),
                                 MessageBox::Icon::Warning) == ui::IDYES) {
            // The counterpart of the loop in OnMoveUp. A target beyond the list stops at the last
            // row: with m_nRowCount 11 the rows end at 10, so a target of 50 leaves the product in
            // row 10.
            while (i >= 1 && i < target && i + 1 < m_nRowCount) {
                SwapRows(i, i + 1);
                ++i;
            }
            m_grid.viewport()->update();
            OnOK();
            m_nCurRow = i;
        }
        m_ui->downButton->setEnabled(true);
        return;
    }
    // The last row is m_nRowCount - 1 and has nothing below it to change places with.
    if (i < 1 || i + 1 >= m_nRowCount)
        return;
    // Here the current row is the upper one of the pair, and the row below it gets the higher
    // number if both are equal.
    const QString upper = CellText(i, m_nSerialPosition);
    if (CellText(i + 1, m_nSerialPosition) == upper)
        SetCellText(i + 1, m_nSerialPosition, QString::number(numberOf(upper) + 1));
    SwapRows(i, i + 1);
    m_ui->deleteButton->setEnabled(false);
    m_ui->addButton->setEnabled(false);
    m_ui->okButton->setEnabled(true);
    m_nCurRow = i + 1;
    m_grid.viewport()->update();
    OnOK();
    m_ui->upButton->setEnabled(true);
    m_ui->downButton->setEnabled(true);
}

void CProductCatalogDlg::OnRenumber()
{
    UpdateData(true);
    // The number in the search box is where the numbering starts; without a usable one it starts
    // at 1.
    const int first = std::max(MoveTargetShown(m_strQuery), 1);
    QStringList names;
    QStringList codes;
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        names.append(g_strWarehouseNames[i]);
        codes.append(g_strWarehouseCodes[i]);
    }
    QStringList unmatched;
    m_ui->progress->setRange(0, m_nRowCount);
    m_ui->progress->show();
    try {
        // The saver works from the list's statement, not from the grid's rows. Messages about
        // unmatched products are collected outside the simple edition; a null pointer asks for
        // none.
        m_saver->Renumber(
            m_strListQuery, first, names, codes, m_pApp->m_bSimpleEdition ? nullptr : &unmatched,
            [this](int n) { m_ui->progress->setValue((n - 1) % std::max(m_nRowCount, 1) + 1); });
    } catch (const db::DbError& e) {
        m_ui->progress->hide();
        ShowError(e.description());
        return;
    }
    for (const QString& message : unmatched)
        MessageBox::show(this, message, u"提示"_s);
    // The list shows the new numbers and warehouses as stored.
    FillGrid();
    m_ui->progress->hide();
}

void CProductCatalogDlg::OnAddToPlan()
{
    const int r = m_grid.GetFocusCell().row;
    if (r <= 0) {
        MessageBox::info(this, u"请选择要加入计划的行！"_s);
        return;
    }
    m_nCurRow = r;
    m_strCategory = CellText(r, 2);
    // The test is for 成品 anywhere in the category path, so subcategories below it qualify too.
    if (!m_strCategory.contains(u"成品"_s)) {
        MessageBox::info(this, u"只有成品类别的才能加入计划！"_s);
        return;
    }
    const QString code = CellText(r, 1);
    if (code.isEmpty()) {
        MessageBox::show(this, u"编码为空，请检查数据"_s, u"提示"_s);
        return;
    }
    QString name;
    try {
        // An empty name is the saver's answer for a code it did not find, so it is told as an
        // error below and not as success.
        name = m_saver->AddToPlan(code);
    } catch (const db::DbError& e) {
        ShowError(e.description());
        return;
    }
    if (name.isEmpty()) {
        MessageBox::show(this, u"没找到编码，请检查数据"_s, u"提示"_s);
        return;
    }
    MessageBox::show(this, name + u"已成功加入生产计划表！"_s, u"提示"_s);
}

void CProductCatalogDlg::resizeEvent(QResizeEvent* event)
{
    // The base class moves the controls first, so the pane then works with their new places.
    // Events that arrive before the dialog is initialised go no further than the base class.
    CLayoutDialog::resizeEvent(event);
    if (!m_ui || !isInitialised())
        return;
    m_pane.OnDialogResized();
}
