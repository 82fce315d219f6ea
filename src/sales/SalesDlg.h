#pragma once

#include "masterdata/rules/CategoryFile.h"
#include "posting/ListColumns.h"
#include "sales/rules/SalesKind.h"
#include "sales/rules/SalesLines.h"
#include "ui/DocumentEntryDlg.h"
#include "ui/Picture.h"
#include "ui/SplitterBar.h"

#include <memory>

namespace Ui {
class CSalesDlg;
}
class QLineEdit;

// The sales document dialog: a sale (销售单) or a customer/production order (生产单). Products
// picked from the catalogue become lines, at once or through the line-item editor; 返回 and 继续
// save through CSalesSaver.
class CSalesDlg : public CDocumentEntryDlg
{
    Q_OBJECT

public:
    explicit CSalesDlg(QWidget* parent = nullptr);
    ~CSalesDlg() override;

    // Handlers, as the buttons and notifications call them.
    void OnOK() override;     // 增加新名称
    void OnCancel() override; // 返回 (also Esc and the close box): saves first
    void OnEditLineItem();
    void AddLineFromCatalogue();
    void OnDeleteLine();
    void OnLineClick(int row) override;
    void OnCredit();
    void OnCash();
    void RecalcTotal();
    void OnChangeOtherExpense();
    void OnChangeDate();
    void OnChangeDeliveryDate();
    void OnChangeDocNo();
    void OnDiscount();
    void OnTradeHistory();
    void OnDetail();
    void OnContinue();
    bool SaveDocument() override;
    // The splitter bars' drags, as the bars report them.
    void OnVSplitterMoved(int distance) { m_pane.OnVerticalMoved(distance); }
    void OnHSplitterMoved(int distance) { m_pane.OnHorizontalMoved(distance); }
    void OnReadOrder();
    void OnPickOrder();
    void OnSelchangeCustomer(int index);
    void OnPrint();

    // The document as the dialog holds it, for the save.
    CSalesDocument GatherDocument() const;

    QString m_strDocType = QStringLiteral("销售单");

    QString m_strDeliveryDate;
    QString m_strOrderName;
    QString m_strCustomer;
    double m_dOtherIncome = 0;
    int m_bReduceStock = 0;
    int m_bAutoStockOut = 0;
    CPicture m_picture; // the first listed product's picture; the logo shows while it is empty
    WarehouseRights m_nWarehouseRight{};

    // The product last clicked, as the line editor and the new line take it (its category is
    // m_strItemCategory).
    QString m_strItemName;
    QString m_strItemUnit;
    QString m_strItemMaker;
    QString m_strItemBaseUnit;
    QString m_strItemMidUnit;
    QString m_strItemMaxUnit;
    QString m_strItemPrice;
    QString m_strItemSerialList;
    QString m_strItemStaff;
    QString m_strItemRemark;
    QString m_strItemCustomer;
    QString m_strItemStore;
    QString m_strItemPayment;
    QString m_strItemSerialNo;
    double m_dItemQuantity = 0;
    double m_dItemPrice = 0;
    int m_dItemFactor1 = 0;
    int m_dItemFactor2 = 0;
    double m_dItemCost = 0;
    QString m_strLineCustomer;

    bool m_bFullCatalogue = false;
    // Left by 读订单 for the save: the order read ("[k]") and its lines to mark done.
    QString m_strOrderLink;
    QVector<COrderLineMark> m_orderMarks;

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildCatalogueColumns();
    void BuildLineColumns();
    void FillLineChoices();
    void OpenCatalogue(const db::BoundStatement& statement, bool search) override;
    void CatalogueRowTaken(int row) override;
    void TakeCatalogueProduct(int row) override;
    // The stored fields of a catalogue row, by field number.
    CProductRow CatalogueProduct(int row) const;
    void AppendDirectLine();
    void AppendLine(const CSalesLine& line);
    void Recalc(QLineEdit* keyed);
    // A cell of the lines typed (Enter, Tab, an arrow, a click elsewhere): its line's 金额 and
    // the total follow at once.
    void OnLineEditEnd(int row);
    // Every line's 金额 and the total from the lines as they stand and the 其它收入 and 其它支出
    // last read; only the lines and the total box are written.
    void ShowLineAmounts();
    // An edit still open in the lines ends before a save reads them.
    void EndLineEdit();
    // The first date box the save would refuse is told, with the focus in it.
    bool DateBoxesHoldDates();
    void SetPayment(bool credit);
    void ApplyMode();
    void PickOrder(int mode);
    int ChosenLine();
    CSalesOptions Options() const;

    // A line sold at a discount: the 单价 it was given and the price before the discount. The
    // line keeps the list price for the product only while its 单价 is the one given.
    struct CLineDiscount
    {
        double sold = 0;
        double list = 0;
    };
    QVector<CLineDiscount> m_lineDiscounts; // by line
    void NoteDiscount(int row, double sold, double list);

    std::unique_ptr<Ui::CSalesDlg> m_ui;
    CSalesKind m_kind;
    CSplitterBar& m_wndVSplitter = m_pane.Vertical();
    CSplitterBar& m_wndHSplitter = m_pane.Horizontal();
    QSize m_templateSize;
};
