#pragma once

#include "queries/rules/QueryTool.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <memory>

namespace Ui {
class CMyQueryDlg;
}

// 我的查询 (m_nMode 1) and the fixed-asset register (m_nMode 0): the result of one statement in an
// editable grid. Everyone opens query files, searches, prints and exports; the administrator
// also runs typed statements, writes edits back and deletes rows.
class CMyQueryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CMyQueryDlg(QWidget* parent = nullptr);
    ~CMyQueryDlg() override;

    int m_nMode = 0;
    QString m_strSQL;
    CDropDownGridCtrl m_grid;
    // The reader's own session the rows come from, for an operator who may only read.
    std::unique_ptr<db::Connection> m_session;
    std::unique_ptr<db::Recordset> m_recordset;
    QString m_strRowsSQL; // the statement of m_recordset's rows
    int m_nRowCount = 1;
    int m_nColumnCount = 0;
    QVector<CQueryColumn> m_columns;
    QString m_strQueryText;
    QString m_strField1;
    QString m_strValue1;
    QString m_strAndOr;
    QString m_strField2;
    QString m_strValue2;
    bool m_bMatchChosenColumns = false;
    bool m_bMatchAnyColumn = false;
    // The rows the grid shows are the records of the statement, one to one.
    bool m_bRowsAreRecords = true;
    // The fill reads this many rows between two looks at the operator's input.
    int m_nFillPortion = 2000;
    bool m_bFilling = false;
    bool m_bCancelFill = false;

    void FillGrid();
    void OnOK() override; // 存盘: the dialog stays open
    void OnCancel() override;
    void OnAdd();
    void OnDelete();
    void OnPrint();
    void OnExportExcel();
    void OnOpenQueryFile();
    void OnFuzzyQuery();
    void OnExactQuery();
    void OnGridClick(int row, int column);

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    // Runs a statement from a file or typed: a query replaces the grid, anything else runs and
    // leaves the grid. false when it did not run.
    bool RunStatement(const QString& statement, bool hideKey, bool selectAndOr);
    void SetUpColumns(bool hideKey, bool selectAndOr);
    // Runs the statement as a query of the operator; the grid's rows come from it. false when it
    // did not run (the description shown).
    bool OpenRows(const QString& statement);
    void TakeRows(CStatementRun& run);
    // Reads the rows of the base statement again after a write.
    void Reload();
    void FillRows(const CLedgerSearch* search, CSearchColumns columns);
    void ShowGuardedButtons(bool saveEnabled, bool deleteShown);
    bool IsAdmin() const;

    std::unique_ptr<Ui::CMyQueryDlg> m_ui;
    CFilledRecords m_filled;
    QStringList m_keys;
};
