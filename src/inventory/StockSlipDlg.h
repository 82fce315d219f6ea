#pragma once

#include "inventory/rules/SlipLines.h"
#include "inventory/rules/SlipReads.h"
#include "inventory/rules/StockSlipSaver.h"
#include "masterdata/rules/CategoryFile.h"
#include "ui/CataloguePane.h"
#include "ui/DataExchange.h"
#include "ui/LayoutDialog.h"
#include "ui/Picture.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QHash>
#include <memory>

namespace Ui {
class CStockSlipDlg;
} // namespace Ui
namespace db {
class Recordset;
}
class CCatalogSaver;
struct CCatalogRowTexts;
class CCategoryTreePanel;
class QTreeWidgetItem;

// 入库 (m_nMode 1) and 出库 (m_nMode 2): one stock slip taken from the product catalogue,
// product by product or from a production order or goods receipt, saved by 返回 and 继续.
class CStockSlipDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CStockSlipDlg(QWidget* parent = nullptr);
    ~CStockSlipDlg() override;

    // Handlers, as the buttons and notifications call them.
    void OnOK() override;     // Enter: nothing
    void OnCancel() override; // 返回 and the close box: saves first
    void OnContinue();
    void OnDeleteLine();
    void OnStockQuery();
    void OnStockChangeBox();
    void OnDocNoChanged();
    void OnDateChanged();
    void OnLineGridClick(int row);
    void OnLineEdited(); // the end of a line cell's edit
    void OnCatalogueClick(int row);
    void OnStockLineDialog();
    void OnCategorySelChanging(QTreeWidgetItem* item);
    void OnEditCategories() { m_pane.OnEditCategories(); }
    void OnFind() { m_pane.OnFind(); }
    void OnAddProduct();
    void OnPrint();
    void ImportProductionOrder();
    void ImportPurchaseReceipt();
    bool SaveStockSlip();
    void FillCatalogue();

    // Cells by field name.
    QString LineText(int row, const QString& field) const;
    void SetLineText(int row, const QString& field, const QString& text);
    QString CatalogueText(int row, const QString& field) const;
    QVector<CStockSlipLine> Lines() const;

    int m_nMode = 1;
    WarehouseRights m_bWarehouseAllowed{};
    CDropDownGridCtrl m_gridCatalogue;
    CDropDownGridCtrl m_gridLines;
    CCataloguePane m_pane{this, m_gridCatalogue};
    int m_nLineRowCount = 1;
    int m_nLineRow = 0;
    int m_nCatalogueRowCount = 1;
    int m_nCatalogueRow = 0;
    bool m_bFirstFillDone = false; // a fill has been cut at 51 rows
    QString m_strSearchText;
    QString m_strRemark;
    QString m_strApprover;
    QString m_strHandler;
    QString m_strSlipNo;
    QString m_strDate;
    QString m_strDocNo;
    int m_bStockChange = 1;
    double m_dQuantityTotal = 0;
    QString m_strLineWarehouseCode;
    QString m_strCategoryPath;
    QString m_strLineCaptions[19];
    CPicture m_picture;
    // Order-line states of the production orders read into this slip, written by its save.
    QVector<COrderLineChange> m_orderChanges;

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateData(bool save);
    void CountQuantities(); // 数量合计 of the lines
    void ShowQuantityTotal();
    void ReserveHeader();
    void BuildLineGrid();
    void BuildCatalogueGrid();
    void FillCatalogue(db::Recordset& rs);
    void SetCatalogueRow(int row, const QStringList& cells);
    QStringList CatalogueRowTexts(int row, const QStringList& cells) const;
    int FillCatalogueRows(db::Recordset& rs, CCataloguePane::Fill how);
    // The text of catalogue column c in a record's texts (empty past its fields).
    QStringView CatalogueCell(const CCatalogRowTexts& record, int c) const;
    void AppendLine(const CStockSlipLine& line);
    void ClearLines();
    CSlipHeader Header() const;
    CSlipProduct ProductOfRow(int row) const;
    // 查找's search: every product holding the text; a click's product taken into the lines.
    void FindProducts(const QString& text);
    void TakeProduct(int row);
    CSlipReadInput ReadInput();
    void ApplyRead(const CSlipRead& read);
    // A document read into the slip (a production order, a purchase receipt).
    void Import(CSlipRead (*readDocument)(const CPostingContext&, const CSlipReadInput&));

    std::unique_ptr<Ui::CStockSlipDlg> m_ui;
    CDataExchange m_exchange;
    CCategoryTreePanel* m_categories = nullptr;
    QSize m_templateSize;
    CSlipProduct m_product;                 // the last clicked catalogue product
    std::unique_ptr<CCatalogSaver> m_saver; // reads catalogue rows, adds products
    QVector<int> m_catalogueFieldOfColumn;  // 产品 field position by grid column
    QVector<quint32> m_catalogueFormat;     // cell format by grid column
    QHash<QString, int> m_catalogueColumn;  // grid column by field name
    QHash<QString, int> m_lineColumn;       // line-grid column by field name
};
