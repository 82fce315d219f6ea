#pragma once

#include "platform/db/Recordset.h"
#include "platform/ui/Dialog.h"
#include "posting/ListColumns.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <memory>

// 客户订货: a customer's open order lines; the line clicked names the order that 读订单 then
// reads into the sale. The caller sets the customer and the mode and reads the order key after
// IDOK.
class CCustomerOrderPickDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CCustomerOrderPickDlg(QWidget* parent = nullptr);
    ~CCustomerOrderPickDlg() override;

    int m_nMode = 0; // 0: the customer's name equal, 1: containing m_strCustomer
    QString m_strCustomer;
    QString m_strOrderCode; // 生产单编码 of the line last clicked

    CDropDownGridCtrl m_grid;
    std::unique_ptr<db::Recordset> m_pLineSet;
    int m_nSelRow = 0;

    void FillGrid();
    void OnGridClick(int row);

protected:
    void OnInitDialog() override;

private:
    CColumnMap m_map;
};
