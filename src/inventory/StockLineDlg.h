#pragma once

#include "platform/ui/Dialog.h"
#include "ui/DataExchange.h"

#include <memory>

namespace Ui {
class CStockLineDlg;
}

// One stock slip line entered by hand: quantity and unit, warehouse, serials, 货位号, reason and
// remark. The caller fills the members before DoModal and turns them into a line after IDOK; the
// form writes nothing.
class CStockLineDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CStockLineDlg(QWidget* parent = nullptr);
    ~CStockLineDlg() override;

    void OnOK() override;
    void OnReasonRadio();

    int m_nMode = 1;
    QString m_strBaseUnit;
    QString m_strMidUnit;
    QString m_strMaxUnit;
    QString m_strCategory;
    QString m_strProductName;
    double m_dQuantity = 0;
    QString m_strUnit;
    QString m_strSerialNo;
    QString m_strLocation;
    QString m_strWarehouseName;
    QString m_strReason;
    int m_nStockChange = -1; // 0 first radio, 1 second radio
    QString m_strRemark;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);

    std::unique_ptr<Ui::CStockLineDlg> m_ui;
    CDataExchange m_quantity; // the one number box: 确定 stops at it
};
