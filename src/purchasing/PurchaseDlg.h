#pragma once

#include "masterdata/rules/CategoryFile.h"
#include "purchasing/rules/OrderReading.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "ui/DocumentEntryDlg.h"
#include "ui/Picture.h"
#include "ui/SplitterBar.h"

#include <memory>

namespace Ui {
class CPurchaseDlg;
}
namespace db {
class Recordset;
}

// The purchase-side document dialog: goods receipts (进货单), outsourced purchases (外购单),
// purchase orders (采购单) and the parts list of a composite product (拆分). Products picked from
// the catalogue become lines; 返回 and 继续 save through CPurchaseSaver.
class CPurchaseDlg : public CDocumentEntryDlg
{
    Q_OBJECT

public:
    explicit CPurchaseDlg(QWidget* parent = nullptr);
    ~CPurchaseDlg() override;

    // Handlers, as the buttons and notifications call them.
    void OnOK() override;     // 增加新名称
    void OnCancel() override; // 返回 (and the close box): saves first
    void OnEditLineItem();
    void OnAddLine();
    void OnLineClick(int row) override;
    void RecalcTotal();
    // A cell of the line grid typed and left: 金额 and the total follow 数量, 单价 and a typed
    // 金额 (which sets 单价), the warehouse code follows 存放地.
    void OnLineEndEdit(int row, int column);
    void OnRound();
    void OnDeleteLine();
    void OnChangeDocNo();
    void OnChangeOtherExpense();
    // The date as typed goes into every line; the save checks it.
    void OnChangeDate();
    void OnCreditClicked();
    void OnCashClicked();
    void OnContinue();
    void OnPrint();
    void OnReadOrder();
    void OnReadSupplier();
    void OnTradeHistory();
    bool SaveDocument() override;
    void FillLines();

    QString m_strDocType = QStringLiteral("进货单");
    QString m_strProductCode; // 拆分: the composite product
    QString m_strProductName;

    int m_bAddStock = 1;
    int m_bAutoStockIn = 1;
    int m_bRound = 1;
    // What the operator typed into 其它支出; the box shows it with 取整's rounding added once
    // he has left it.
    double m_dTypedExpense = 0;
    WarehouseRights m_nWarehouseRight{};

    CPicture m_picture; // the first listed product's picture; the logo shows while it is empty
    CSplitterBar& m_wndVSplitter = m_pane.Vertical();
    CSplitterBar& m_wndHSplitter = m_pane.Horizontal();

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildCatalogueColumns(const db::Recordset& rs);
    void BuildLineColumns();
    void OpenCatalogue(const db::BoundStatement& statement, bool search) override;
    void TakeCatalogueProduct(int row) override;
    void AppendDirectLine();
    void ReadOptionFile();
    // The totals again; `typing`: 其它支出 is being typed and its box keeps the operator's text.
    void Recalculate(bool typing);
    // An edit left open in the line grid ends and its text is taken, as leaving the cell would.
    void CommitCellEdit();
    void WriteOptionFile();
    CPurchaseDocument Document() const;
    void ApplyKind();
    // Appends the read order lines to the receipt; withPrice for 读采购单.
    void AppendOrderLines(const QVector<COrderLine>& lines, bool withPrice);
    // The 采购明细 序号 of each line read from an order (0 for the others), by line.
    QVector<qint64> OrderLineKeys() const;

    std::unique_ptr<Ui::CPurchaseDlg> m_ui;
    CPurchaseKind m_kind;
    QSize m_templateSize;
};
