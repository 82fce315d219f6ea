#pragma once

#include "platform/ui/Dialog.h"
#include "purchasing/rules/LineItem.h"
#include "ui/DataExchange.h"

#include <memory>

namespace Ui {
class CLineItemDlg;
}
class QLineEdit;

// The form in which one document line is completed before a document dialog appends it: a
// purchase line (m_bSales 0, partners are suppliers) or a sales line (1, customers). 确定 writes
// nothing: what the line does to its partner and staff member is handed back in m_pendingWrites,
// and the document's save applies it.
class CLineItemDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CLineItemDlg(QWidget* parent = nullptr);
    ~CLineItemDlg() override;

    int m_bSales = 0;
    int m_bCredit = 0;
    QString m_strCategory;
    QString m_strProductName;
    QString m_strMaker;
    QString m_strUnit;
    QString m_strBaseUnit;
    QString m_strMidUnit;
    QString m_strMaxUnit;
    double m_dFactor1 = 0;
    double m_dFactor2 = 0;
    double m_dPrice = 0;
    double m_dCost = 0;
    double m_dQuantity = 0;
    double m_dAmount = 0;
    double m_dProfit = 0;
    QString m_strStore;
    QString m_strPartner;
    QString m_strPayment;
    QString m_strSerialNo;
    QString m_strSelectedSerialNo;
    QString m_strStaff;
    QString m_strRemark;
    double m_dWeight = 0;
    double m_dWeightPrice = 0;
    double m_dDiscount = 0;
    double m_dPoints = 0;
    int m_nFixedField = 0;
    double m_dBasePrice = 0;
    double m_dBaseCost = 0;

    // In: the writes of the document's lines accepted so far (the lists show them as done).
    QVector<CPendingLineWrites> m_pending;
    // Out after IDOK: this line's writes.
    CPendingLineWrites m_pendingWrites;

    // After IDOK: the unit price the 金额 shown stands for (金额 ÷ 数量, so 打折 is in it); the
    // 单价 when 数量 is 0.
    double ShownUnitPrice() const;

    void OnOK() override;
    void OnChangeQuantity();
    void OnChangePrice();
    void OnChangeCost();
    void OnChangeAmount();
    void OnChangeDiscount();
    void OnSelchangeUnit();
    void OnEditPartner();
    void OnSelchangeStore();

protected:
    void OnInitDialog() override;

private:
    // typing: the number box a change handler reads for. There a number on its way ("-", "1e",
    // a quantity of 0 on the way to 0.5) waits without a word, and the box keeps its text.
    bool ReadFields(const QLineEdit* typing = nullptr);
    void WriteFields(const QLineEdit* typing = nullptr);
    void Recalc(ELineField field, QLineEdit* edit);
    CPartnerColumns Partners() const;
    CLineUnits Units() const;

    std::unique_ptr<Ui::CLineItemDlg> m_ui;
    QVector<CPartnerEntry> m_partners;
    bool m_exchanging = false;
    CDataExchange m_numbers; // the number boxes, read before the rest by every handler
};
