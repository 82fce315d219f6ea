#pragma once

#include "inventory/rules/StockMovements.h"
#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "posting/ListColumns.h"
#include "ui/DataExchange.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class CStockQueryDlg;
}

// The chart under the movement list: stock-in in red above the axis, stock-out in green below,
// by day (2 px a day), week (14 px) and month (60 px) of the current year at fixed positions
// from the frame's top-left corner, whatever the frame's size.
class CStockChart : public QWidget
{
    Q_OBJECT

public:
    explicit CStockChart(QWidget* parent);
    const CMovementFigures* m_pFigures = nullptr;
    double m_dShopBase = 0;
    QDate m_today;
    bool m_bDayLine = false;
    bool m_bWeekLine = false;
    bool m_bMonthLine = true;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// 出入库查询: the movements an operator may see, or one product's with its running balance and
// totals; filtered by month, direction and text, walked through the caller's product list,
// charted, reconciled and counted, edited, deleted and printed.
class CStockQueryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CStockQueryDlg(QWidget* parent = nullptr);
    ~CStockQueryDlg() override;

    // Set by the caller before DoModal.
    QString m_strDocType;
    QString m_strProductCode;
    QString m_strCategory;
    QString m_strProductName;
    QString m_strUnit;
    QString m_strWarehouseCode;
    double m_dShopBase = 0;
    double m_dWarehouseQty = 0;
    double m_dShopQty = 0;
    CGridCtrl* m_pSourceGrid = nullptr;
    int m_nSourceRow = 0;

    std::array<int, 8> m_bWarehouseAllowed{};
    db::BoundStatement m_strSQL;
    std::unique_ptr<db::Recordset> m_pRecordset;
    CDropDownGridCtrl m_grid;
    int m_nRowCount = 1;
    int m_nFieldCount = 0;
    CMovementFigures m_figures;
    QString m_strSearch;
    int m_bInOnly = 0;
    int m_bOutOnly = 0;
    QString m_strDateFrom;
    QString m_strDateTo;
    int m_nNextMonthPlan = 0;
    int m_nClickedRow = 0;
    QDate m_today;

    void FillGrid();
    void OnDateQuery();
    void OnPrevMonth();
    void OnNextMonth();
    void OnShowAll();
    void OnInOnly();
    void OnOutOnly();
    void OnSearch();
    void OnGridClick(int row, int column);
    void OnNextProduct();
    void OnPrevProduct();
    void OnChartMode();
    void ReconcileStock();
    void TakeStock();
    void OnAddToPlan();
    void OnSave();
    void OnDelete();
    void OnPrint();
    void OnCancel() override;

    QWidget* control(int id) const { return GetDlgItem(id); }
    CStockChart* chart() const { return m_pChart; }
    // The text of a listed row's field (1-based position in 出入库明细).
    QString fieldText(int row, int field) const;

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateData(bool save);
    MovementDirection direction() const;
    // The condition of the date boxes' range and the direction, read from the dialog; none, after
    // the refusal of the box that holds no date, when one does not.
    std::optional<db::BoundStatement> dateRangeCondition(const QString& fromRefusal,
                                                         const QString& toRefusal);
    // The 入库 and 出库 boxes: the one clicked (read back from the dialog) clears the other when
    // checked, and the list shows the direction left checked, or both.
    void showOneDirection(const int& clicked, int& other);
    bool open(const db::BoundStatement& statement);
    void buildColumns();
    // The listed rows go into the grid as they are read: beginRows empties it, addRow puts a
    // row in (row number, texts, formats, the direction's tint), addRecordRow the same with the
    // texts of the recordset's current record, endRows shows them.
    void beginRows();
    void addRow(const QStringList& texts, bool in);
    void addRecordRow(bool in);
    void endRows();
    int takeRow();                 // the next grid row, 18 high
    void styleRow(int r, bool in); // its formats and the direction's tint
    // FillGrid's rows; with check, the stored balances are checked as the rows are read and the
    // fill stops, false, at the first that is not current.
    bool fillRows(CBalanceCheck* check);
    void walk(bool forward);
    CQueryProduct queryProduct() const;
    // After a write refused for a stale screen: 仓库数 and 门店数 read again from the product,
    // the list read again as it was asked for.
    void relist();
    void showControls(std::initializer_list<int> ids, bool visible);

    std::unique_ptr<Ui::CStockQueryDlg> m_ui;
    CDataExchange m_exchange;
    CStockChart* m_pChart = nullptr;
    CColumnMap m_map;
    QStringList m_strCaptions;
    QVector<int> m_nColumnWidths;
    QVector<quint32> m_rowFormats; // of columns 1.. of a listed row
    int m_nShownRows = 1;          // grid rows filled so far, the title row included
    QString m_rowText;             // a row's texts composed for the grid
    QString m_cellText;            // a field's text read for the figures
    QString m_storeName;           // a row's 仓库名称, read for the warehouses' net
    QString m_storeCode;           // and its 仓库代号
    std::vector<quint32> m_rowEnds;
    std::array<int, 2> m_styledRows{}; // the row of this fill styled as 入库, as 出库 (0: none)
    CFilledRecords m_filled;
    db::BoundStatement
        m_strListed; // the statement of the rows the grid shows (保存 writes back through it)
};
