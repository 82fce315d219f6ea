#pragma once

#include "platform/ui/Dialog.h"
#include "ui/DataExchange.h"

class QLineEdit;

// 打折计算器: keeps 原价, 折扣 and 折后价 consistent while one of them is typed. The caller sets
// 原价 and 折扣 and reads 折后价 (and 折扣) after IDOK.
class CDiscountCalcDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CDiscountCalcDlg(QWidget* parent = nullptr);

    double m_dDiscount = 0;
    double m_dOriginalPrice = 0;
    double m_dDiscountedPrice = 0;

    void OnChangeDiscountOrPrice();
    void OnChangeDiscountedPrice();
    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    bool UpdateData(bool save, const QLineEdit* typing = nullptr);

    QLineEdit* m_originalEdit = nullptr;
    QLineEdit* m_discountEdit = nullptr;
    QLineEdit* m_discountedEdit = nullptr;
    CDataExchange m_exchange;
};
