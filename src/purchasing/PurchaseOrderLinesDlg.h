#pragma once

#include "masterdata/rules/CategoryFile.h"
#include "posting/GridWriteBack.h"
#include "ui/CataloguePane.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QDateTime>
#include <memory>

namespace Ui {
class CPurchaseOrderLinesDlg;
}
namespace db {
class Recordset;
}
class CCategoryTreePanel;
class QTreeWidgetItem;

// The purchase-order lines editor (修改采购计划): the orders of a day and the lines of one order
// beside the product catalogue. Lines are edited in place, added by clicking products, saved,
// deleted one at a time and copied into a new worksheet.
class CPurchaseOrderLinesDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CPurchaseOrderLinesDlg(QWidget* parent = nullptr);
    ~CPurchaseOrderLinesDlg() override;

    void OnOK() override; // 确定: the dialog stays open
    void OnSave();
    void OnDeleteLine();
    void OnExcel();
    void OnDateChange();
    void OnCategorySelChanging(QTreeWidgetItem* item);
    void OnCatalogueClick(int row) { m_pane.OnClick(row); }
    void OnOrderClick(int row);
    void FillCatalogue(const db::BoundStatement& statement);
    void FillOrders(const db::BoundStatement& statement);
    void FillLines(const db::BoundStatement& statement);

    // Line cells by field number of 采购明细; catalogue cells by field number of 产品.
    QString LineText(int row, int field) const;
    void SetLineText(int row, int field, const QString& text);
    QString CatalogueText(int row, int field) const;

    WarehouseRights m_nWarehouseRight{};
    db::BoundStatement m_strCatalogueFilter;
    db::BoundStatement m_strLineFilter;
    db::BoundStatement m_strOrderFilter;

    CDropDownGridCtrl m_gridCatalogue;
    CDropDownGridCtrl m_gridLines;
    CDropDownGridCtrl m_gridOrders;
    // The category tree and the catalogue (no search row, picture or splitter bars here).
    CCataloguePane m_pane{this, m_gridCatalogue};
    int m_nCatalogueRows = 1;
    int m_nLineRows = 1;
    int m_nOrderRows = 1;
    int m_nCatalogueFields = 0;
    int m_nLineFields = 0;
    int m_nOrderFields = 0;
    QString m_szCatalogueTitle[38];
    QString m_szLineTitle[38];
    QString m_szOrderTitle[38];
    int m_nCatalogueWidth[38] = {};
    int m_nLineWidth[38] = {};
    int m_nOrderWidth[38] = {};
    int m_nCatalogueOrder[38] = {};
    int m_nLineOrder[38] = {};
    int m_nCatalogueColumn[38] = {};
    int m_nLineColumn[38] = {};
    int m_nCatalogueRow = 0;
    int m_nOrderRow = 0;
    QDateTime m_timeDay;
    double m_dLinesAmount = 0;
    // The order whose lines are shown ("" while the lines of every order are shown), and the
    // statement they were filled from.
    QString m_strShownOrder;
    db::BoundStatement m_strLineStatement;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    void BuildColumns(CGridCtrl& grid, const db::Recordset& rs, QString* titles, int* widths,
                      int* order, int* column, int* fields,
                      const std::initializer_list<std::pair<int, int>>& fixed);
    GridRows LineRows() const;
    void AddCatalogueLine(int row);

    std::unique_ptr<Ui::CPurchaseOrderLinesDlg> m_ui;
    CCategoryTreePanel* m_categories = nullptr;
    CFilledRecords m_filled; // the lines as the grid was filled with them
};
