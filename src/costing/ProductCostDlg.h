#pragma once

#include "production/bom/BomFiles.h"
#include "ui/CataloguePane.h"
#include "ui/DataExchange.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QHash>
#include <QStringList>
#include <memory>

namespace Ui {
class CProductCostDlg;
}
namespace bom {
struct CProductFacts;
}
class CCatalogSaver;
class CCategoryTreePanel;
class QLineEdit;
class QTreeWidgetItem;

// 成本核算: a product's bill of materials and cost figures. The operator takes a finished product
// from the product list, builds its composition in the text box by picking materials from the
// same list (or by typing), enters the wage, overhead and other costs per unit and saves the
// product's files; computes the material needs and the cost price, prints the needs, fills the
// cost form workbook, builds bills from issued material and adds or edits products.
class CProductCostDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CProductCostDlg(QWidget* parent = nullptr);
    ~CProductCostDlg() override;

    QString m_strProductName; // the key text name[code] whose files are edited
    QString m_strBom;         // the text box, line ends CR LF
    double m_dQuantity = 1;
    double m_dWageCost = 0;
    double m_dOverheadCost = 0;
    double m_dOtherCost = 0;
    double m_dCostPrice = 0;
    double m_dMaterialCost = 0;
    int m_nUnits = 1;
    QString m_strSearch;
    QString m_strCategoryPath;
    QString m_strProductCode;
    int m_nProductRows = 1;
    int m_nSelectedRow = 0;
    int m_nInsertLine = 0;
    int m_nNeedRow = 1;
    QStringList m_strFieldNames; // [0] "序号", then the fields of 产品 in table order

    CDropDownGridCtrl m_productGrid;
    CCataloguePane m_pane{this, m_productGrid};
    CDropDownGridCtrl m_needsGrid;
    bom::CBomTree m_bomTree; // the composition tree of the text box, never shown

    void OnSelchangingCategoryTree(QTreeWidgetItem* item);
    void OnProductGridFocusChanged(int row);
    void OnFind() { m_pane.OnFind(); }
    void OnUseAsProduct();
    void OnUseAsMaterial();
    void OnSetfocusBomText();
    void OnChangeBomText();
    void OnChangeUnitCount();
    void OnChangeWageCost();
    void OnChangeOverheadCost();
    void OnChangeOtherCost();
    void OnChangeProductName();
    void OnOK() override;     // 保存
    void OnCancel() override; // 返回
    void OnCalculate();
    // The material cost and the cost price of one unit of the bill in the box, as 计算 and 保存
    // compute them.
    bool ShowComputedCost();
    // The 成本价 cells of the materials a calculation read, as it used them.
    void ShowCostPrices(const QHash<QString, bom::CProductFacts>& products);
    void OnAnalyseStockOut();
    void OnPrint();
    void OnExportExcel();
    void OnAddProduct();
    void OnEditProduct();

    // Opens the product grid on a statement and fills it.
    void FillProductGrid(const db::BoundStatement& statement);
    void LoadBomTree(const QString& keyText);

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Boxes to members (false: a box held no number; told, focused, the members after it kept)
    // or members to boxes. The change handlers do not run while the boxes are written. typing:
    // the box a change handler reads for, where a number being typed ("-") waits.
    bool UpdateData(bool save, const QWidget* typing = nullptr);
    void OnChangeCost(double* member, const QWidget* box);
    // The text box and the production count both cut the needs list and rebuild the tree.
    void TakeTextAndCutNeeds(const QWidget* typing);
    void CutNeedsGrid();
    void LoadProductFiles(bool fromTemplate);
    QStringList GridRow(int row) const;
    QString DataFolder() const;
    QString AppFolder() const;
    bool CompanyIsTorvane() const;

    std::unique_ptr<Ui::CProductCostDlg> m_ui;
    CCategoryTreePanel* m_categories = nullptr;
    std::unique_ptr<CCatalogSaver> m_saver;
    bool m_bUpdating = false;
    CDataExchange m_exchange;
};
