#pragma once

#include "platform/db/Recordset.h"
#include "posting/GridRows.h"
#include "posting/GridWriteBack.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

namespace Ui {
class CProductionPurchaseDlg;
}

// 生成采购计划: the production orders of the operator's warehouses with the lines of one order or
// of one status; the lines exploded through the bills of materials into purchase needs, saved
// as a purchase order and printed; the two lists edited in place and saved back.
class CProductionPurchaseDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CProductionPurchaseDlg(QWidget* parent = nullptr);
    ~CProductionPurchaseDlg() override;

    CDropDownGridCtrl m_gridOrders;
    CDropDownGridCtrl m_gridLines;
    CDropDownGridCtrl m_gridPurchase;
    int m_nStatus = -1;
    std::array<bool, 8> m_bWarehouseRight{};
    db::BoundStatement m_strOrderSql;
    QString m_strOrderNo;
    int m_nPurchaseRows = 1;
    QString m_strPurchaseOrderNo;

    void FillOrderGrid();
    void FillLineGrid();
    void OnStatusRadio();
    void OnOrderGridFocusChanged(int row);
    void OnOK() override;
    void BuildPurchaseNeeds();
    void OnSavePurchaseOrder();
    void OnPrint();

    // The statements behind the two lists as last opened.
    const db::BoundStatement& orderQuery() const { return m_strOrderQuery; }
    const db::BoundStatement& lineQuery() const { return m_strLineQuery; }

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    void setupGrid(CDropDownGridCtrl& grid, const QVector<db::FieldInfo>& fields,
                   const QVector<QPair<int, int>>& widths);
    void openOrders(const db::BoundStatement& statement);
    void openLines(const db::BoundStatement& statement);
    static GridRows gridRows(const CGridCtrl& grid);

    std::unique_ptr<Ui::CProductionPurchaseDlg> m_ui;
    std::unique_ptr<db::Recordset> m_pOrderRs;
    std::unique_ptr<db::Recordset> m_pLineRs;
    CFilledRecords m_orderFilled;
    CFilledRecords m_lineFilled;
    db::BoundStatement m_strOrderQuery;
    db::BoundStatement m_strLineQuery;
};
