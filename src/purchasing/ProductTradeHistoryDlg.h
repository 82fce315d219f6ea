#pragma once

#include "platform/ui/Dialog.h"
#include "purchasing/rules/TradeHistory.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <memory>

namespace Ui {
class CProductTradeHistoryDlg;
}
namespace db {
class Recordset;
}

// One product's purchase lines (upper list: goods receipts, or outsourced purchases while 外购
// is ticked) and sales lines (lower list), each with its total quantity and amount; 查询 narrows
// both to a date range. While the edition flag is set, 删除 removes a line paid in cash.
class CProductTradeHistoryDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CProductTradeHistoryDlg(QWidget* parent = nullptr);
    ~CProductTradeHistoryDlg() override;

    int m_nProductCode = 0; // set by the opener

    void FillPurchaseGrid();
    void FillSalesGrid();
    void OnQuery();
    void OnOutsourced();
    void OnPrintPurchases();
    void OnPrintSales();
    void OnClickPurchaseGrid(int row);
    void OnClickSalesGrid(int row);
    void OnOK() override; // 删除

    CDropDownGridCtrl m_gridPurchases;
    CDropDownGridCtrl m_gridSales;
    QString m_strDateFrom;
    QString m_strDateTo;
    double m_dPurchaseQty = 0;
    double m_dPurchaseAmount = 0;
    double m_dSalesQty = 0;
    double m_dSalesAmount = 0;
    int m_bOutsourced = 0;

protected:
    void OnInitDialog() override;

private:
    // One of the two lists: its grid, the table and the statement its rows come from.
    struct CHistoryList
    {
        CDropDownGridCtrl* grid = nullptr;
        QString table;
        db::BoundStatement statement;
        QStringList titles; // by column, 0 = "序号"
        QColor background;
        double* quantity = nullptr;
        double* amount = nullptr;
    };

    void UpdateData(bool save);
    void BuildColumns(CHistoryList& list, const db::Recordset& rs);
    // Reopens the list's statement and shows its rows and totals; the columns are rebuilt from the
    // table when asked. Returns the 日期 texts of the rows, in order.
    QStringList Fill(CHistoryList& list, bool rebuildColumns);
    void Print(CHistoryList& list, const QString& widthFile, const QString& title,
               std::initializer_list<int> columns);

    std::unique_ptr<Ui::CProductTradeHistoryDlg> m_ui;
    CHistoryList m_purchases;
    CHistoryList m_sales;
};
