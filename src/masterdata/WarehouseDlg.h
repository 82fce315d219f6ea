#pragma once

#include "masterdata/rules/PartnerSaver.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Dialog.h"
#include "posting/GridWriteBack.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <array>
#include <memory>

namespace Ui {
class CWarehouseDlg;
class CWarehouseStockDlg;
} // namespace Ui

// Shared by the two table-grid dialogs: the grid built from a recordset and its rows.
void BuildTableGrid(CGridCtrl& grid, db::Recordset& rs);
void FillTableGrid(CGridCtrl& grid, db::Recordset& rs, CFilledRecords& filled);
GridRows TableGridTexts(const CGridCtrl& grid);
void PutTableGridTexts(CGridCtrl& grid, const GridRows& rows);

// "仓库": the administrator keeps the (at most eight) warehouses; every operator with the
// warehouse right chooses the current warehouse of this workstation and its stock rules.
class CWarehouseDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CWarehouseDlg(QWidget* parent = nullptr);
    ~CWarehouseDlg() override;

    CDropDownGridCtrl m_grid;
    std::unique_ptr<db::Recordset> m_pRecordset;
    CFilledRecords m_filled; // the records as the grid was filled
    std::array<bool, 8> m_bWarehouseRight{};
    QString m_strCurrentWarehouse;
    int m_bStockInAddsStock = 1;
    int m_bStockOutRemovesStock = 1;
    int m_bPurchaseAddsStock = 1;
    int m_bSaleRemovesStock = 1;

    void FillGrid();
    void OnAdd();
    void OnDelete();
    void OnSave();
    void OnSetCurrentWarehouse();
    void OnOK() override; // 查看: the stock list of the focus row's warehouse
    void OnGridFocusChanged(int row);

    QWidget* control(int id) const { return GetDlgItem(id); }

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    void reopen();
    void ReloadWarehouses(); // the run's warehouse list read again after a change
    std::unique_ptr<Ui::CWarehouseDlg> m_ui;
};

// "仓库库存": the quantities one warehouse holds of each product (产品仓库分布), kept by hand.
class CWarehouseStockDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CWarehouseStockDlg(QWidget* parent = nullptr);
    ~CWarehouseStockDlg() override;

    QString m_strWarehouseName;
    QString m_strWarehouseCode;
    CDropDownGridCtrl m_grid;
    std::unique_ptr<db::Recordset> m_pRecordset;
    CFilledRecords m_filled; // the records as the grid was filled
    int m_bHideZeroQty = 0;
    int m_bOnlyZeroQty = 0;

    void FillGrid();
    void OnFillProducts();
    void OnHideZeroQty();
    void OnOnlyZeroQty();
    void OnDelete();
    void OnSave();
    void OnPrint();
    void OnOK() override {}

    QWidget* control(int id) const { return GetDlgItem(id); }
    db::BoundStatement currentStatement() const { return m_strStatement; }

protected:
    void OnInitDialog() override;

private:
    void open(const db::BoundStatement& statement);
    std::unique_ptr<Ui::CWarehouseStockDlg> m_ui;
    db::BoundStatement m_strStatement;
};
