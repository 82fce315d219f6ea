#pragma once

#include "queries/rules/QueryTool.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QHash>
#include <QSet>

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
    // The session of its own the rows come from: the reader's for an operator who may only
    // read, a second one of the program's for the administrator.
    std::unique_ptr<db::Connection> m_session;
    std::unique_ptr<db::Recordset> m_recordset;
    QString m_strRowsSQL; // the statement the rows come from
    QString m_strWritableTable; // the table whose records they are (see CStatementRun)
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

    // What the operator is told of a statement he cancelled in the busy box.
    static QString CancelledMessage();
    // ... of a statement that changed data and ended before his 取消 reached it.
    static QString EndedBeforeCancelMessage(int changed);
    // ... of 存盘 and 删除 he cancelled: nothing was written.
    static QString SaveCancelledMessage();
    static QString DeleteCancelledMessage();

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
    void TakeRows(CStatementRun& run, const QString& statement);
    // Moves to the next row; one still to be read from the database is read as the statement
    // ran (its own thread, the busy box). A read 取消 stopped throws; one that ended before it
    // gives its rows and reads no more (m_bReadCancelled).
    void MoveToNextRow();
    void FillRows(const CLedgerSearch* search, CSearchColumns columns);
    // The session 存盘 and 删除 write on, on the worker: the statement's own.
    db::Connection& WriteSession();
    QStringList RowTexts(int row) const;
    // The values of the record grid row `row` shows, as read or as 存盘 stored them.
    QVector<QVariant> RowShown(int row) const;
    // Grid row `row` shows the record's values as a fill shows them.
    void ShowRecord(int row, const QVector<QVariant>& values);
    void ShowGuardedButtons(bool saveEnabled, bool deleteShown);
    bool IsAdmin() const;

    std::unique_ptr<Ui::CMyQueryDlg> m_ui;
    // Of each grid row: a copy of its record as read (m_copies row r - 1), the record's place in
    // m_recordset, a hash of the texts it was filled with (a row whose texts hash alike was not
    // edited).
    db::RowCopies m_copies;
    QVector<int> m_positions;
    QVector<size_t> m_filledHashes;
    // Records of m_recordset deleted by 删除, and those 存盘 wrote, as stored: the rows are not
    // read again from the database after a write.
    QSet<int> m_deletedRecords;
    QHash<int, QVector<QVariant>> m_storedRecords;
    // The operator's 取消 came after the rows being read had come: the fill says so at its end.
    bool m_bReadCancelled = false;
    std::unique_ptr<db::Connection> m_writeSession;
};
