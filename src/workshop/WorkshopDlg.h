/*
 * Declares the dialog that joins orders, processes, employees and work records on one screen, with
 * a grid for each. The recordsets, statements and current rows behind the grids are kept as
 * members, so a click handler, a save and a refill all work on the same state. That state belongs
 * together: a refill that changes a grid's rows also makes the remembered row numbers and filled
 * records out of date.
 */
#pragma once

#include "CodeBuiltDialog.h"

#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "ui/grid/DropDownGridCtrl.h"
#include "workshop/rules/WorkRecords.h"
#include "workshop/rules/WorkshopLists.h"

#include <memory>

// Only pointers to these are used below, so forward declarations are enough.
class CCategoryTreePanel;
class CDragTreeCtrl;
class QCheckBox;
class QTreeWidgetItem;

// 生产车间: dispatch (m_nMode 1) makes work records of employees on order lines and process
// steps; acceptance (m_nMode 2) accepts them with their wages, done steps and semi-finished
// stock.
class CWorkshopDlg : public CCodeBuiltDialog
{
    Q_OBJECT

public:
    explicit CWorkshopDlg(QWidget* parent = nullptr);
    ~CWorkshopDlg() override;

    int m_nMode = 1;

    CDropDownGridCtrl m_gridOrders;
    CDropDownGridCtrl m_gridProcesses;
    CDropDownGridCtrl m_gridEmployees;
    CDropDownGridCtrl m_gridWork;
    CDragTreeCtrl* m_pProcessTree = nullptr;
    CCategoryTreePanel* m_pTreePanel = nullptr;

    // Owned here and null until a list is opened. openList takes the pointer by reference, and
    // assigning a new recordset destroys the previous one.
    std::unique_ptr<db::Recordset> m_pOrderRs;
    std::unique_ptr<db::Recordset> m_pProcessRs;
    std::unique_ptr<db::Recordset> m_pEmployeeRs;
    std::unique_ptr<db::Recordset> m_pWorkRecordRs;
    db::BoundStatement m_strProcessSql;
    db::BoundStatement m_strEmployeeSql;
    db::BoundStatement m_strWorkSql;
    CFilledRecords m_workFilled;

    // Row 0 of a list grid holds the titles, so 0 stands for no data row.
    int m_nOrderRow = 0;
    int m_nProcessRow = 0;
    int m_nEmployeeRow = 0;
    int m_nWorkRow = 0;
    int m_nWorkRows = 1;
    bool m_bNoOrder = false;
    bool m_bNoOrderAccept = false;

    // The reminder of the employee click, shown once in a run of the program.
    static bool& ReminderFlag();

    bool SettleUnsavedDispatch();
    void OnOrderGridClick(int row);
    void OnProcessGridClick(int row);
    void OnEmployeeClick(int row);
    void OnWorkGridClick(int row);
    void OnWorkGridEndEdit();
    void OnSelchangingProcessTree(QTreeWidgetItem* item);
    void OnOK() override;
    void OnDispatch();
    void OnAccept();
    void OnDetail();
    void OnDelete();
    void OnSemiFinishedIssue();
    void OnProcessWage();
    void OnNoOrder();
    void OnNoOrderAccept();

protected:
    void OnInitDialog() override;

private:
    void buildControls();
    void openList(std::unique_ptr<db::Recordset>& rs, const db::BoundStatement& statement);
    void setupList(CGridCtrl& grid, db::Recordset& rs, WorkshopList list, bool fill);
    void FillWorkGrid();
    void RecalculateAll();
    CProcessCells processCells(int row) const;
    COrderLineCells orderCells(int row) const;
    bool saveRows(const QString& logModule);

    QCheckBox* m_noOrderCheck = nullptr;
    QCheckBox* m_noOrderAcceptCheck = nullptr;
};
