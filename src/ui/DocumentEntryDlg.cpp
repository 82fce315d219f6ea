/*
 * Common ground for dialogs that enter a document: a catalogue grid to pick products from and a
 * grid of the document's lines. Both grids keep row 0 for the titles and column 0 for the serial
 * number, so the row counts include the title row and a count of 1 means an empty list. Fields are
 * addressed by number and translated to grid columns through the order and column arrays. Category
 * choice, search and refilling all end in OpenCatalogue, while m_pending holds one entry per
 * document line and has to grow and shrink together with the line grid.
 */
#include "ui/DocumentEntryDlg.h"

#include "core/MervantaApp.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "posting/ListColumns.h"
#include "ui/CategoryTreePanel.h"
#include "ui/ShowReport.h"

#include <QTreeWidgetItem>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// order[c] is the field shown in column c: with order[2] = 5, column 2 gets title 5 and width 5.
// The three arrays need at least fields + 1 entries, as column 0 is the serial number.
void SetUpGrid(CGridCtrl& grid, int fields, const QString* titles, const int* widths,
               const int* order)
{
    grid.StartList(fields + 1);
    for (int c = 0; c <= fields; ++c) {
        grid.SetItemText(0, c, titles[order[c]]);
        grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        grid.SetColumnWidth(c, widths[order[c]]);
    }
}

} // namespace

CDocumentEntryDlg::CDocumentEntryDlg(QWidget* parent) : CLayoutDialog(parent)
{
    // Starts with each field in the column of its own number. The Order arrays go from column to
    // field and the Column arrays from field to column, so code that rearranges one must rearrange
    // the other to match. The 38 entries are the serial number and the 37 fields ReadColumns
    // admits at most.
    for (int i = 0; i < 38; ++i) {
        m_nCatalogueOrder[i] = m_nCatalogueColumn[i] = i;
        m_nLineOrder[i] = m_nLineColumn[i] = i;
    }
    m_gridCatalogue.OnFocusChanged(this, [this](int row, int) { OnCatalogueClick(row); });
    m_gridLines.OnFocusChanged(this, [this](int row, int) { OnLineClick(row); });
}

void CDocumentEntryDlg::RefuseOpening(const QString& text)
{
    ui::MessageBox::info(this, text);
    EndDialog(ui::IDCANCEL);
}

// False when there are no lines or the save did not succeed. The button is off during the save so
// that it cannot be pressed again meanwhile; it comes back on only after a failure and stays off
// after success.
bool CDocumentEntryDlg::SaveForNext(QWidget* continueButton)
{
    if (m_nLineRows == 1)
        return false;
    continueButton->setEnabled(false);
    if (!SaveDocument()) {
        continueButton->setEnabled(true);
        return false;
    }
    // The next document starts with the operator and warehouse of the session, whatever the last
    // one had.
    m_strHandler = theApp.m_strOperator;
    m_strWarehouseCode = theApp.m_strWarehouseCode;
    return true;
}

bool CDocumentEntryDlg::UpdateData(bool save)
{
    return m_exchange.Exchange(this, save);
}

// m_categories is taken from the pane here, so this has to run before LoadOperatorCategories or
// any tree selection uses it.
void CDocumentEntryDlg::AttachCatalogue(const CCataloguePane::Controls& controls,
                                        ui::MessageBox::Icon codeIcon)
{
    m_pane.Attach(controls);
    m_categories = m_pane.Categories();
    m_pane.OnCategoryChosen([this](QTreeWidgetItem* item) { OnTreeSelChanging(item); });
    CCataloguePane::Search search;
    search.text = [this] {
        // A refused number box is told; the search goes on all the same.
        UpdateData(true);
        return m_strSearch;
    };
    // The argument is ignored because the search text is read from m_strSearch, which the text
    // callback above refreshes from its box.
    search.find = [this](const QString&) { FindInCatalogue(); };
    search.focus = CCataloguePane::SearchFocus::Box;
    m_pane.SetSearch(std::move(search));
    CCataloguePane::Click click;
    // Clicks do not count while FillCatalogueRows is replacing the rows.
    click.counts = [this](int) { return m_bCatalogueReady; };
    click.taken = [this](int row, int) { CatalogueRowTaken(row); };
    click.product = [this](int row, int) { TakeCatalogueProduct(row); };
    click.code = [this](int row) { return CatalogueText(row, 1).trimmed(); };
    click.icon = codeIcon;
    m_pane.SetClick(std::move(click));
}

void CDocumentEntryDlg::LoadOperatorCategories(const QString& treeFile)
{
    m_categories->SetStoresChanges(false);
    m_categories->SetCategoryFile(theApp.m_strDataFolder + u"产品类别.txt"_s, {});
    m_categories->Load(treeFile);
}

void CDocumentEntryDlg::OnTreeSelChanging(QTreeWidgetItem* item)
{
    OpenCategory(m_categories->GetCategoryPath(item));
}

CDocumentEntryDlg::~CDocumentEntryDlg() = default;

// Field 0 or below stands for a field the list lacks: it reads as empty here and SetLineText
// ignores it, so callers need not test for it.
QString CDocumentEntryDlg::LineText(int row, int field) const
{
    return field > 0 ? m_gridLines.GetItemText(row, m_nLineColumn[field]) : QString();
}

void CDocumentEntryDlg::SetLineText(int row, int field, const QString& text)
{
    if (field > 0)
        m_gridLines.SetItemText(row, m_nLineColumn[field], text);
}

// Unlike LineText this has no guard, so the field must be a valid index from 0 to 37.
QString CDocumentEntryDlg::CatalogueText(int row, int field) const
{
    return m_gridCatalogue.GetItemText(row, m_nCatalogueColumn[field]);
}

void CDocumentEntryDlg::FillCatalogue()
{
    OpenCatalogue(m_strCatalogueFilter + u" Order by 序号"_s, false);
}

// The category condition has to be joined on before the Order by clause. An empty category adds
// none and lists all that the base filter admits.
void CDocumentEntryDlg::OpenCategory(const QString& category)
{
    m_strItemCategory = category;
    db::BoundStatement statement = m_strCatalogueFilter;
    if (!m_strItemCategory.isEmpty())
        statement += CategoryCondition(m_strItemCategory, false);
    RunGuarded(this, [&] { OpenCatalogue(statement + u" Order by 序号"_s, false); });
}

void CDocumentEntryDlg::FillCatalogueRows(const db::BoundStatement& statement, bool search,
                                          CCataloguePane::Fill how)
{
    m_bCatalogueReady = false;
    const CColumnMap map =
        ColumnMapFrom(QVector<int>(m_nCatalogueOrder, m_nCatalogueOrder + m_nCatalogueFields + 1));
    how.search = search ? m_strSearch : QString();
    m_nCatalogueRows = m_pane.FillRows(*theApp.m_pConnection, statement, map, how);
    // Row 1 becomes current when there is any product; 0, the title row, means none.
    m_nCatalogueRow = m_nCatalogueRows > 1 ? 1 : 0;
    m_bCatalogueReady = true;
}

void CDocumentEntryDlg::FindInCatalogue()
{
    // A search covers the whole base filter, so the category chosen earlier is dropped.
    m_strItemCategory.clear();
    // Table order: the order of the key.
    RunGuarded(this, [&] { OpenCatalogue(m_strCatalogueFilter + u" Order by 产品编码"_s, true); });
}

// Fields count from 1 here but from 0 in the recordset, hence k - 1. Fields past the 37th are left
// out, and titles and widths must have room for the result plus one.
int CDocumentEntryDlg::ReadColumns(const db::Recordset& rs, QString* titles, int* widths,
                                   int (*widthOf)(const db::FieldInfo&))
{
    const int fields = std::min(rs.fieldCount(), 37);
    titles[0] = u"序号"_s;
    widths[0] = 40;
    for (int k = 1; k <= fields; ++k) {
        const db::FieldInfo& field = rs.fieldInfo(k - 1);
        titles[k] = text::leftBytes(field.name, 20);
        widths[k] = widthOf(field);
    }
    return fields;
}

void CDocumentEntryDlg::SetUpCatalogueGrid()
{
    SetUpGrid(m_gridCatalogue, m_nCatalogueFields, m_szCatalogueTitle, m_nCatalogueWidth,
              m_nCatalogueOrder);
    m_gridCatalogue.m_bEditable = false;
}

void CDocumentEntryDlg::SetUpLineGrid()
{
    SetUpGrid(m_gridLines, m_nLineFields, m_szLineTitle, m_nLineWidth, m_nLineOrder);
    m_gridLines.m_bEditable = true;
    m_gridLines.m_crBack = QColor(70, 160, 80);
    m_nLineRows = 1;
}

// row must be the index just past the last row, since the grid is resized to end with it; its
// serial number equals that index.
void CDocumentEntryDlg::AddNumberedRow(CGridCtrl& grid, int row)
{
    grid.SetRowCount(row + 1);
    grid.SetRowHeight(row, 18);
    grid.SetItemText(row, 0, QString::number(row));
}

// Each line starts with an empty entry so that entry k is field k; lines[0] is grid row 1.
QVector<QStringList> CDocumentEntryDlg::GridLines() const
{
    QVector<QStringList> lines;
    for (int r = 1; r < m_nLineRows; ++r) {
        QStringList line;
        line.append(QString());
        for (int k = 1; k <= m_nLineFields; ++k)
            line.append(LineText(r, k));
        lines.append(line);
    }
    return lines;
}

// Takes lines shaped as GridLines returns them. It never adds rows: surplus lines are ignored, and
// an entry missing from a short line empties its cell.
void CDocumentEntryDlg::SetGridLines(const QVector<QStringList>& lines)
{
    for (int r = 1; r < m_nLineRows && r - 1 < lines.size(); ++r) {
        for (int k = 1; k <= m_nLineFields; ++k) {
            const QString cell = lines[r - 1].value(k);
            if (LineText(r, k) != cell)
                SetLineText(r, k, cell);
        }
    }
    m_gridLines.update();
}

void CDocumentEntryDlg::FillLineField(int field, const QString& text)
{
    for (int r = 1; r < m_nLineRows; ++r)
        SetLineText(r, field, text);
    m_gridLines.update();
}

// Call it once for each new last row, so that m_pending[row - 1] goes on belonging to grid row
// `row`.
void CDocumentEntryDlg::LineAdded(int row)
{
    m_nLineRows = row + 1;
    m_pending.append(CPendingLineWrites());
    m_gridLines.update();
}

// 0 means nothing to delete, and the operator has already been told.
int CDocumentEntryDlg::LineToDelete()
{
    const int row = m_gridLines.GetFocusCell().row;
    if (row <= 0 || row >= m_nLineRows) {
        ui::MessageBox::info(this, u"请选择要删除的行！"_s);
        return 0;
    }
    return row;
}

// Deleting row 2 of three lines removes m_pending[1], and the old row 3 becomes row 2 and is
// renumbered "2". The count is lowered first because the resizing and the renumbering both rely on
// it.
void CDocumentEntryDlg::RemoveLine(int row)
{
    m_gridLines.DeleteRow(row);
    if (row - 1 < m_pending.size())
        m_pending.removeAt(row - 1);
    --m_nLineRows;
    m_gridLines.SetRowCount(m_nLineRows);
    for (int r = row; r < m_nLineRows; ++r)
        m_gridLines.SetItemText(r, 0, QString::number(r));
    m_gridLines.update();
}

void CDocumentEntryDlg::ClearLines()
{
    m_nLineRows = 1;
    m_gridLines.SetRowCount(1);
    m_pending.clear();
    m_gridLines.update();
}

// One more than the whole part of field 28 in the current row, or in row 1 when none is current:
// 12.7 gives "13".
QString CDocumentEntryDlg::NextCatalogueSerial() const
{
    const int from = m_nCatalogueRow > 0 ? m_nCatalogueRow : 1;
    return QString::number(int(std::trunc(fieldtext::LeadingNumber(CatalogueText(from, 28)))) + 1);
}

// stored is indexed by field number, so each column looks up its field through the order array; a
// missing entry leaves an empty cell. The current row does not move to the new one.
void CDocumentEntryDlg::AppendCatalogueRow(const QStringList& stored)
{
    const int row = m_nCatalogueRows;
    AddNumberedRow(m_gridCatalogue, row);
    for (int c = 1; c <= m_nCatalogueFields; ++c)
        m_gridCatalogue.SetItemText(row, c, stored.value(m_nCatalogueOrder[c]));
    m_nCatalogueRows = row + 1;
    m_gridCatalogue.update();
}

// The returned function keeps a pointer to this dialog and must not be called after the dialog is
// gone. Any answer but Yes counts as no.
AskFn CDocumentEntryDlg::QuestionBox()
{
    return [this](const QString& question) {
        return ui::MessageBox::question(this, question, ui::MessageBox::Icon::Information) ==
               ui::IDYES;
    };
}
