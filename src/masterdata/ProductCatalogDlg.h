#pragma once

#include "masterdata/rules/CatalogRules.h"
#include "masterdata/rules/CatalogSaver.h"
#include "ui/CataloguePane.h"
#include "ui/LayoutDialog.h"
#include "ui/Picture.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <memory>

namespace Ui {
class CProductCatalogDlg;
}
class CCategoryTreePanel;
class CDragTreeCtrl;
class CMervantaApp;
class QTreeWidgetItem;

// The product catalogue (物品名称 / 产品管理): the category tree beside the grid of the
// operator's products. The grid is what the operator edits; CCatalogSaver writes it back.
class CProductCatalogDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CProductCatalogDlg(QWidget* parent = nullptr);
    ~CProductCatalogDlg() override;

    // Handlers (the tests call them as the buttons and notifications do).
    void OnOK() override;     // 存盘
    void OnCancel() override; // 返回
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnQuery() { m_pane.OnFind(); }
    void OnPrint();
    void OnExcel();
    void OnEditCategories() { m_pane.OnEditCategories(); }
    void OnExactCategory();
    void OnClearAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnRenumber();
    void OnAddToPlan();
    void OnTreeSelChanging(QTreeWidgetItem* item);
    // The administrator renamed or moved a category: the listed products follow it.
    void OnCategoryMoved(const QString& oldPath, const QString& newPath);
    void OnGridFocusChanged(int row, int col) { m_pane.OnClick(row, col); }
    void OnGridEndEdit(int row, int col);

    void FillGrid();
    QString GetCategoryPath(QTreeWidgetItem* item) const;
    void ReloadCategoryTree(const QString& path);

    // Grid cells by table position p (1 = 产品编码).
    QString CellText(int row, int position) const;
    void SetCellText(int row, int position, const QString& text);
    int ColumnOf(int position) const { return m_nFieldColumn[position]; }
    int PositionOf(const QString& name) const;

    CMervantaApp* m_pApp = nullptr;
    QWidget* m_pParent = nullptr;
    WarehouseRights m_bWarehouseAllowed{};
    CDragTreeCtrl* m_tree = nullptr;
    // The tree's menu, renames, moves and busy flag, and 产品类别.txt.
    CCategoryTreePanel* m_categories = nullptr;
    CDropDownGridCtrl m_grid;
    CCataloguePane m_pane{this, m_grid};
    int m_nRowCount = 1;
    int m_nCurRow = 0;
    db::BoundStatement m_strBaseQuery;
    db::BoundStatement m_strListQuery; // the statement of the list now shown
    int m_nFieldCount = 0;
    QString m_szFieldNames[38];
    int m_nFieldWidths[38] = {};
    int m_nFieldColumn[38] = {};
    int m_nColumnField[38] = {};
    QString m_strCategory;
    QString m_strQuery;
    bool m_bExactCategory = false;
    bool m_bGridReady = true;
    CPicture m_picture;
    CSplitterBar& m_wndSplitter = m_pane.Vertical();

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateData(bool save);
    void OpenList(const db::BoundStatement& statement, const CSearchTerms* terms = nullptr);
    void FillRows(const CSearchTerms* terms);
    QStringList RowCells(int row) const;
    void SetRowCells(int row, const QStringList& cells);
    // A row whose 修改 was refused because another workstation changed the product: shown (and
    // remembered as filled) as it is stored now.
    void showStoredRow(int row, const QString& code);
    QVector<QStringList> AllRows() const;
    // filledOnly: a rename or move stores the cells the operator filled, never an emptied one.
    void SaveRows(QVector<QStringList>& rows, bool filledOnly = false);
    void InsertGridRow(int row);
    void SwapRows(int a, int b);
    void ShowPicture(const QString& code);
    // 查找's search: the products holding every term of the text.
    void ListFound(const QString& text);
    // The grid's focus row; 0 or less, the operator told `noneChosen`.
    int FocusedRow(const QString& noneChosen);
    void ShowError(const QString& description);
    QPushButton* button(int ctrlId) const;

    std::unique_ptr<Ui::CProductCatalogDlg> m_ui;
    std::unique_ptr<CCatalogSaver> m_saver;
    int m_nSerialPosition = 28;
    int m_nPicturePosition = -1;
    QSize m_templateSize; // the size the controls of the template are laid out for
};
