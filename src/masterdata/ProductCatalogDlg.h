#pragma once

#include "masterdata/rules/CatalogRules.h"
#include "masterdata/rules/CatalogSaver.h"
#include "ui/LayoutDialog.h"
#include "ui/Picture.h"
#include "ui/SplitterBar.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <memory>

namespace Ui {
class CProductCatalogDlg;
}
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
    void OnQuery();
    void OnPrint();
    void OnExcel();
    void OnEditCategories();
    void OnExactCategory();
    void OnClearAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnRenumber();
    void OnAddToPlan();
    void OnTreeSelChanging(QTreeWidgetItem* item);
    void OnTreeEditNotify(int code);
    void OnGridFocusChanged(int row, int col);
    void OnGridEndEdit(int row, int col);
    void OnAddTreeItem();
    void OnDeleteTreeItem();
    void OnRenameTreeItem();
    void OnSplitterMoved(int distance);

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
    QTreeWidgetItem* m_hRoot = nullptr;
    QTreeWidgetItem* m_hContextItem = nullptr;
    CDropDownGridCtrl m_grid;
    int m_nRowCount = 1;
    int m_nCurRow = 0;
    QString m_strBaseQuery;
    QString m_strListQuery; // the statement of the list now shown
    int m_nFieldCount = 0;
    QString m_szFieldNames[38];
    int m_nFieldWidths[38] = {};
    int m_nFieldColumn[38] = {};
    int m_nColumnField[38] = {};
    QString m_strCategory;
    QString m_strOldCategory;
    bool m_bTreeBusy = false;
    QString m_strQuery;
    bool m_bExactCategory = false;
    bool m_bGridReady = true;
    CPicture m_picture;
    CSplitterBar m_wndSplitter;
    QString m_strTreeFile; // the file the tree was loaded from

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateData(bool save);
    void OpenList(const QString& statement, const CSearchTerms* terms = nullptr);
    void FillRows(const CSearchTerms* terms);
    QStringList RowCells(int row) const;
    void SetRowCells(int row, const QStringList& cells);
    QVector<QStringList> AllRows() const;
    void SaveRows(QVector<QStringList>& rows);
    void InsertGridRow(int row);
    void SwapRows(int a, int b);
    void ShowPicture(const QString& code);
    void PaintPicture();
    void RewriteCategoryFile();
    void WriteTree(QTreeWidgetItem* item, int depth, QStringList& lines) const;
    void ShowContextMenu(const QPoint& globalPos);
    void ShowError(const QString& description);
    QPushButton* button(int ctrlId) const;

    std::unique_ptr<Ui::CProductCatalogDlg> m_ui;
    std::unique_ptr<CCatalogSaver> m_saver;
    int m_nSerialPosition = 28;
    int m_nPicturePosition = -1;
    bool m_bLogoTried = false;
    CPicture m_logo;      // logo.bmp, shown while there is no picture
    QSize m_templateSize; // the size the controls of the template are laid out for
};
