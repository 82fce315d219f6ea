#pragma once

#include "inventory/rules/CompositeStock.h"
#include "inventory/rules/InventoryList.h"
#include "masterdata/rules/CategoryFile.h"
#include "posting/GridWriteBack.h"
#include "posting/ListColumns.h"
#include "ui/CataloguePane.h"
#include "ui/DataExchange.h"
#include "ui/LayoutDialog.h"
#include "ui/Picture.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>

namespace Ui {
class CInventoryDlg;
}
class CCategoryTreePanel;
namespace db {
class Recordset;
}
class QTreeWidgetItem;

// 库存管理: the products an operator may see with their counts, totals and marks; narrowed by
// category, filter boxes and a search; edited and saved, printed and exported; the host of the
// stock statistics, the year-end carry-forward and of splitting and assembling composites.
class CInventoryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CInventoryDlg(QWidget* parent = nullptr);
    ~CInventoryDlg() override;

    CDropDownGridCtrl m_grid;
    CCataloguePane m_pane{this, m_grid};
    db::BoundStatement m_strSQL;    // the operator's products, no category, box or order
    db::BoundStatement m_strListed; // the statement of the rows the grid shows
    int m_nFieldCount = 0;
    QVector<db::FieldInfo> m_fields;
    int m_nRowCount = 1;
    QStringList m_strFieldNames; // by position of 产品, [0] "序号"
    QVector<int> m_nFieldWidths; // by position
    CColumnMap m_map;
    QString m_strCategoryPath;
    int m_nCurrentRow = 0;
    WarehouseRights m_bWarehouseRight{};

    QString m_strSearch;
    int m_bBelowShopBase = 0;
    int m_bZeroStockOnly = 0;
    int m_bHideZeroShop = 0;
    int m_bHideZeroWarehouse = 0;
    CInventoryTotals m_totals;
    QString m_strDateFrom;
    QString m_strDateTo;

    void FillGrid();
    void OnFilterChanged();
    void OnCategoryChosen(QTreeWidgetItem* item);
    void OnSearch() { m_pane.OnFind(); }
    void OnGridClick(int row, int column) { m_pane.OnClick(row, column); }
    void OnSave();
    void OnPrint();
    void OnExportExcel();
    void OnTradeHistory();
    void OnStockMovements();
    void OnPrevMonth();
    void OnNextMonth();
    void OnStatistics();
    void OnYearEndStocktake();
    void OnSplit();
    void OnCombine();
    void OnCancel() override;

    QWidget* control(int id) const { return GetDlgItem(id); }
    CCategoryTreePanel* categories() const { return m_categories; }
    // The text of a listed row's column of 产品 by name ("" when the table has no such column).
    QString cellText(int row, const QString& field) const;
    int columnOf(const QString& field) const;

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateData(bool save);
    // The products holding every term of the search text, instead of the filtered list.
    void ListFound(const QString& text);
    bool open(const db::BoundStatement& statement);
    void buildColumns();
    void showTotals();
    GridRows rowsForSave();
    void forgetFilled();
    CFilledRecords& filled();
    void moveComposite(CompositeMove move);
    void openPartsEditor(int row);

    std::unique_ptr<Ui::CInventoryDlg> m_ui;
    CDataExchange m_exchange;
    CCategoryTreePanel* m_categories = nullptr;
    std::unique_ptr<db::Recordset> m_pRecordset; // the listed products as read
    CFilledRecords m_filled;
    bool m_bFilledRead = false;
    // Cells an operation set after the fill from what it stored: a save leaves them alone while
    // they still show that text. By row and grid column.
    QHash<QPair<int, int>, QString> m_storedTexts;
};
