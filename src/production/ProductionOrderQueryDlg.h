#pragma once

#include "platform/db/Recordset.h"
#include "posting/GridRows.h"
#include "posting/GridWriteBack.h"
#include "production/rules/ProductionQuery.h"
#include "ui/LayoutDialog.h"
#include "ui/SplitterBar.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

class CReport;

class QPrinter;
class QProgressBar;

namespace Ui {
class CProductionOrderQueryDlg;
}

// The chart of a line's process steps, laid over the dialog (and its grids) as the steps were
// drawn on the dialog's surface; it keeps its steps until the next line click, so a repaint
// does not lose it.
class CProcessChartOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit CProcessChartOverlay(QWidget* parent);
    void SetSteps(QVector<CProcessStep> steps);
    const QVector<CProcessStep>& Steps() const { return m_steps; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<CProcessStep> m_steps;
};

// 生产单查询: the production orders of the operator's warehouses over the lines, narrowed by
// status, dates, month and content; lines edited in place or in the line form and saved back,
// whole orders deleted, the line list and the workshop form printed.
class CProductionOrderQueryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CProductionOrderQueryDlg(QWidget* parent = nullptr);
    ~CProductionOrderQueryDlg() override;

    std::unique_ptr<db::Recordset> m_pOrderRs;
    std::unique_ptr<db::Recordset> m_pLineRs;
    db::BoundStatement m_strOrderSql;
    db::BoundStatement m_strLineSql;
    std::array<bool, 8> m_bWarehouseRight{};

    int m_nOrderRows = 1;
    int m_nLineRows = 1;
    int m_nOrderCols = 0;
    int m_nLineCols = 0;
    QStringList m_szOrderFieldNames;
    QStringList m_szLineFieldNames;
    QVector<int> m_nOrderColumnWidths;
    QVector<int> m_nLineColumnWidths;
    QVector<int> m_nOrderFieldOfColumn;
    QVector<int> m_nOrderColumnOfField;
    QVector<int> m_nLineFieldOfColumn;
    QVector<int> m_nLineColumnOfField;

    int m_nOrderRow = 0;
    int m_nLineRow = 0;
    QString m_strOrderCode;
    QWidget* m_pParentFrame = nullptr;

    int m_nStatus = -1;
    int m_bSortByDeliveryDate = 0;
    int m_bPrintTwoLines = 0;
    QString m_strDateFrom;
    QString m_strDateTo;
    QString m_strContent;

    CDropDownGridCtrl m_gridOrders;
    CDropDownGridCtrl m_gridLines;
    CSplitterBar m_wndSplitter;
    QProgressBar* m_progress = nullptr;
    CProcessChartOverlay* m_pChart = nullptr;

    void FillOrderGrid();
    void FillLineGrid();

    void OnStatusFilter();
    void OnSortByDeliveryDate();
    bool checkDateRange();
    void OnDateQuery();
    void OnContentQuery();
    void OnPreviousMonth();
    void OnNextMonth();
    void OnOrderGridClick(int row, int column);
    void OnLineGridClick(int row);
    void OnSplitterMoved(int distance);
    void OnOK() override;
    void OnSaveLines();
    void OnDelete();
    void OnDetail();
    void OnPrintList();
    void OnPrintForm();
    void PrintOrderForm(QPrinter* printer);

    QWidget* control(int id) const { return GetDlgItem(id); }
    // The statements behind the two lists as last opened.
    const db::BoundStatement& orderQuery() const { return m_strOrderQuery; }
    const db::BoundStatement& lineQuery() const { return m_strLineQuery; }

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateData(bool save);
    QString companyName() const;
    void setupGrid(CDropDownGridCtrl& grid, const QStringList& names, const QVector<int>& widths,
                   const QVector<int>& fieldOfColumn, const QColor& back);
    void openOrders(const db::BoundStatement& statement);
    void openLines(const db::BoundStatement& statement);
    void runStatusQuery();
    void stepMonth(int direction);
    void clearLineGrid();
    // A save of rowCount list rows with the progress bar following it; its report shown after.
    void saveWithProgress(int rowCount,
                          const std::function<void(CReport&, const ProgressFn&)>& save);
    QString lineText(int row, int field) const;
    QString orderText(int row, int field) const;
    GridRows fieldRows(const CGridCtrl& grid, const QVector<int>& fieldOfColumn,
                       int fieldCount) const;
    void putFieldRows(CGridCtrl& grid, const QVector<int>& columnOfField, const GridRows& rows,
                      const QList<int>& fields);
    void keepRowsContaining(CGridCtrl& grid, db::Recordset& rs, const CColumnMap& map, int* rows);

    std::unique_ptr<Ui::CProductionOrderQueryDlg> m_ui;
    CColumnMap m_orderMap;
    CColumnMap m_lineMap;
    CFilledRecords m_orderFilled;
    CFilledRecords m_lineFilled;
    db::BoundStatement m_strOrderQuery;
    db::BoundStatement m_strLineQuery;
    bool m_bSplitterCreated = false;
};

// Makes the production dialogs known to the navigation, the menus and the sales dialog. Called
// once at start-up.
void RegisterProductionDialogs();
