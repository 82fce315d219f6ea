#pragma once

#include "CodeBuiltDialog.h"

#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "ui/grid/DropDownGridCtrl.h"
#include "workshop/rules/EmployeeStatistics.h"

#include <functional>
#include <memory>
#include <optional>

struct CPostingContext;
class QLineEdit;
class QProgressBar;

// 员工信息: the employees of the operator's warehouses and their work in a period; the period's
// performance and pass rates, old records pruned, the wage sheet and the records printed.
class CEmployeeDlg : public CCodeBuiltDialog
{
    Q_OBJECT

public:
    explicit CEmployeeDlg(QWidget* parent = nullptr);
    ~CEmployeeDlg() override;

    QString m_strDateFrom;
    QString m_strDateTo;

    CDropDownGridCtrl m_gridEmployees;
    CDropDownGridCtrl m_gridWork;
    std::unique_ptr<db::Recordset> m_pEmployeeRs;
    std::unique_ptr<db::Recordset> m_pWorkRecordRs;
    db::BoundStatement m_strEmployeeSql;
    db::BoundStatement m_strWorkSql;
    db::BoundStatement m_strUpperSql; // the statement the upper grid shows (员工 or 工序)
    bool m_bShowsProcesses = false;
    CFilledRecords m_upperFilled;

    void OnEmployeeGridClick(int row);
    void OnDeleteOldRecords();
    void OnOK() override;
    void OnDateChange();
    void OnEmployeeStatistics();
    void OnProcessPassRate();
    void OnPrintWageSheet();
    void OnPrintWorkRecords();

    QLineEdit* dateFromEdit() const { return m_fromEdit; }
    QLineEdit* dateToEdit() const { return m_toEdit; }

protected:
    void OnInitDialog() override;

private:
    void buildControls();
    void UpdateData(bool save);
    std::optional<CWorkPeriod> period();
    void FillEmployeeGrid();
    void FillWorkRecordGrid();
    void setupUpper(const QVector<int>& widths);
    // A statistics pass with the progress bar counting the rows of its list.
    void runCounted(const db::BoundStatement& listQuery,
                    const std::function<void(const CPostingContext&, const ProgressFn&)>& step);
    void printGrid(CGridCtrl& grid, const QString& title, const QList<int>& columns);

    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
    QProgressBar* m_progress = nullptr;
};
