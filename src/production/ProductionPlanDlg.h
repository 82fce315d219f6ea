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

class CCategoryTreePanel;
class QTreeWidgetItem;

namespace Ui {
class CProductionPlanDlg;
}

// 生产计划日表, 生产计划月表 and 销售月查询: one of the plan tables (edited, saved with the month
// synchronised, spread over the days, turned into purchase order 1) or the monthly sales per
// category (viewed), beside the finished-goods categories; cleared, rows deleted, moved to and
// from a worksheet.
class CProductionPlanDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CProductionPlanDlg(QWidget* parent = nullptr);
    ~CProductionPlanDlg() override;

    QString m_strTable; // set by the caller
    QString m_strCategoryPath;
    std::array<bool, 8> m_bWarehouse{};
    CDropDownGridCtrl m_grid;
    int m_nRowCount = 1;
    int m_nFieldCount = 0;
    QStringList m_szFieldNames;
    QVector<int> m_nColumnWidths;

    void FillPlanGrid();
    void OnCategorySelChanging(QTreeWidgetItem* item);
    void OnOK() override; // 清零
    void OnDeleteRow();
    void OnExportExcel();
    void OnImportExcel();
    void OnSave();
    void OnAutoAllocate();
    void OnGeneratePurchasePlan();

    const db::BoundStatement& listQuery() const { return m_strListQuery; }
    CCategoryTreePanel* categories() const { return m_categories; }

protected:
    void OnInitDialog() override;

private:
    bool isPlan() const;
    void openList();
    GridRows gridRows() const;
    void showRows(const GridRows& rows);

    std::unique_ptr<Ui::CProductionPlanDlg> m_ui;
    CCategoryTreePanel* m_categories = nullptr;
    std::unique_ptr<db::Recordset> m_pPlanRs;
    CFilledRecords m_filled;
    db::BoundStatement m_strListQuery;
    QVector<bool> m_leftAligned;
};
