#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/PartnerFigures.h"
#include "posting/Report.h"
#include "ui/CataloguePane.h"
#include "ui/DataExchange.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QStringList>
#include <QVector>

class CCategoryTreePanel;
class QTreeWidgetItem;
namespace db {
class Recordset;
struct FieldInfo;
} // namespace db

// The frame of a document entry dialog: a read-only catalogue of products above an editable
// grid of the document's lines. Each grid shows one table, one column per field in a display
// order of its own; a cell is reached by its field number (counted from 1) through the column
// tables, so a field keeps its meaning wherever it is displayed.
class CDocumentEntryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    ~CDocumentEntryDlg() override;

    // Cells by field number of the line table and of 产品.
    QString LineText(int row, int field) const;
    void SetLineText(int row, int field, const QString& text);
    QString CatalogueText(int row, int field) const;

    // Lists the products the dialog may show, in 序号 order.
    void FillCatalogue();
    // A category chosen in the tree: its products are listed.
    void OnTreeSelChanging(QTreeWidgetItem* item);
    // 查找: the products holding the search text, the search box keeping the focus.
    void OnFind() { m_pane.OnFind(); }
    void OnEditCategories() { m_pane.OnEditCategories(); }
    // Saves the document as it stands; false when it was not saved (the operator was told).
    virtual bool SaveDocument() = 0;

    // A row of the catalogue or of the lines gets the focus. A listed catalogue row is taken
    // (CatalogueRowTaken), then, when its product has a code, TakeCatalogueProduct runs.
    void OnCatalogueClick(int row) { m_pane.OnClick(row); }
    virtual void OnLineClick(int row) = 0;

    // The document's header as both kinds of dialog hold it.
    QString m_strDocKey;
    QString m_strDocNo;
    QString m_strDate;
    QString m_strRemark;
    QString m_strHandler;
    QString m_strSearch;
    double m_dTotal = 0;
    double m_dOtherExpense = 0;
    double m_dAdvance = 0;
    int m_bCredit = 1;
    int m_bCash = 0;
    QString m_strWarehouseCode;

    db::BoundStatement m_strCatalogueFilter; // every product the operator may list
    QString m_strItemCategory;               // the category chosen in the tree or the catalogue

    CDropDownGridCtrl m_gridCatalogue;
    CDropDownGridCtrl m_gridLines;
    CCataloguePane m_pane{this, m_gridCatalogue};
    int m_nCatalogueRows = 1;
    int m_nCatalogueFields = 0;
    QString m_szCatalogueTitle[38];
    int m_nCatalogueWidth[38] = {};
    int m_nCatalogueOrder[38] = {};
    int m_nCatalogueColumn[38] = {};
    int m_nLineRows = 1;
    int m_nLineFields = 0;
    QString m_szLineTitle[38];
    int m_nLineWidth[38] = {};
    int m_nLineOrder[38] = {};
    int m_nLineColumn[38] = {};
    bool m_bCatalogueReady = true;
    int m_nCatalogueRow = 0;
    int m_nLineRow = 0;
    QVector<CPendingLineWrites> m_pending; // by line, in the order the lines were accepted

protected:
    explicit CDocumentEntryDlg(QWidget* parent);

    // The dialog closes at opening with the text said.
    void RefuseOpening(const QString& text);

    // 继续, first half: the document saved (the button stays off meanwhile), then the next one
    // taken by the operator in the current warehouse. False when there was no line or the save
    // did not complete.
    bool SaveForNext(QWidget* continueButton);

    // The catalogue pane over the template's controls: a category chosen lists its products,
    // 查找 the products holding m_strSearch, a click on a product without a code is told with
    // `codeIcon`.
    void AttachCatalogue(const CCataloguePane::Controls& controls, ui::MessageBox::Icon codeIcon);
    virtual void CatalogueRowTaken(int row) { m_nCatalogueRow = row; }
    virtual void TakeCatalogueProduct(int row) = 0;
    // The line editor has taken the clicked product: the catalogue lets go of the cell, so that
    // a click on the row just used opens the editor again.
    void ReleaseCatalogueCell() { m_gridCatalogue.SetFocusCell(-1, -1); }
    // The tree of the categories the operator may see (the tree file), whose changes never go
    // into the shop's category file.
    void LoadOperatorCategories(const QString& treeFile);

    // Controls to members or members to controls through m_exchange. Reading stops at a number
    // box that holds no number: it says so, takes the focus there, and that member and every one
    // bound after it keep their values (false then); the handlers go on all the same.
    bool UpdateData(bool save);

    // Fills the catalogue from the statement; a search keeps the rows holding m_strSearch.
    virtual void OpenCatalogue(const db::BoundStatement& statement, bool search) = 0;
    // The fill every OpenCatalogue makes: the rows in the catalogue's column order, the first row
    // chosen. `how` brings the dialog's own limit, progress and picture.
    void FillCatalogueRows(const db::BoundStatement& statement, bool search,
                           CCataloguePane::Fill how);

    // Titles (cut to 20 bytes) and widths (by widthOf) of the recordset's fields by field
    // number; entry 0 is the row-number column "序号", 40 wide. Returns the number of fields
    // (at most 37).
    static int ReadColumns(const db::Recordset& rs, QString* titles, int* widths,
                           int (*widthOf)(const db::FieldInfo&));
    // The grids from the column tables: one title row and the row-number column, display
    // column c showing field order[c] with its title and width; the catalogue read-only on pale
    // yellow, the lines editable on green and empty.
    void SetUpCatalogueGrid();
    void SetUpLineGrid();
    // Row `row` added at the end of the grid: 18 pixels high, its number in column 0.
    static void AddNumberedRow(CGridCtrl& grid, int row);

    // The products of a category (all when empty), which becomes the chosen one.
    void OpenCategory(const QString& category);
    // The products with the search text in any field, in table order; no category is chosen.
    void FindInCatalogue();

    // The line grid's cells by line and field number, and written back where they differ.
    QVector<QStringList> GridLines() const;
    void SetGridLines(const QVector<QStringList>& lines);
    // The cell of one field in every line.
    void FillLineField(int field, const QString& text);
    // The new line at `row` counts, with no pending writes yet.
    void LineAdded(int row);
    // The line with the focus for 删除; 0 when there is none (the operator was told).
    int LineToDelete();
    // The line goes with its pending writes; the lines below are numbered again.
    void RemoveLine(int row);
    // No line left (after a document is saved and the next begun).
    void ClearLines();

    // 增加新名称: the 序号 of a new product, one above that of the product chosen (the first
    // when none is), and the new product's row at the end of the catalogue from its stored
    // fields (by field number).
    QString NextCatalogueSerial() const;
    void AppendCatalogueRow(const QStringList& stored);

    // A save's questions asked in a message box (yes or no).
    AskFn QuestionBox();

    CCategoryTreePanel* m_categories = nullptr;
    CDataExchange m_exchange; // the header's boxes, bound by each dialog in its own order
};
