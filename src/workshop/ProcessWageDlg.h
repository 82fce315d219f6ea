#pragma once

#include "CodeBuiltDialog.h"

#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "ui/grid/DropDownGridCtrl.h"
#include "workshop/rules/WorkshopLists.h"

#include <memory>

class CCategoryTreePanel;
class CDragTreeCtrl;
class QTreeWidgetItem;

// 产品工序工资: the wage of every process step of a product, per hour and per piece. A product
// code set before the run limits the lists to that product.
class CProcessWageDlg : public CCodeBuiltDialog
{
    Q_OBJECT

public:
    explicit CProcessWageDlg(QWidget* parent = nullptr);
    ~CProcessWageDlg() override;

    QString m_strProductCode;

    CDropDownGridCtrl m_gridProducts;
    CDropDownGridCtrl m_gridProcesses;
    CDropDownGridCtrl m_gridWages;
    CDragTreeCtrl* m_pProductTree = nullptr;
    CDragTreeCtrl* m_pProcessTree = nullptr;
    CCategoryTreePanel* m_pProductPanel = nullptr;
    CCategoryTreePanel* m_pProcessPanel = nullptr;

    std::unique_ptr<db::Recordset> m_pProductRs;
    std::unique_ptr<db::Recordset> m_pProcessRs;
    std::unique_ptr<db::Recordset> m_pWageRs;
    db::BoundStatement m_strProductSql;
    db::BoundStatement m_strProcessSql;
    db::BoundStatement m_strWageSql;
    db::BoundStatement m_strWageQuery; // the statement the wage grid shows
    CFilledRecords m_wageFilled;
    CColumnMap m_productMap;

    int m_nProductRow = 0;
    int m_nProcessRow = 0;
    int m_nWageRows = 1;
    bool m_bWagesChanged = false; // rows added or cells typed since the last fill or save
    QString m_strEditedCell;      // the text of the cell being edited, as it was

    void OnSelchangingProductTree(QTreeWidgetItem* item);
    void OnSelchangingProcessTree(QTreeWidgetItem* item);
    void OnProductGridClick(int row);
    void OnProcessGridClick(int row);
    void OnWageGridClick();
    bool KeepUnsavedWages();
    void OnAddProcess();
    void OnAddAllProcesses();
    void OnRemoveProcess();
    void OnRemoveAllProcesses();
    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    void buildControls();
    void FillProductGrid();
    void FillProcessGrid();
    void FillWageGrid();
    void addRow(int processRow);
};
