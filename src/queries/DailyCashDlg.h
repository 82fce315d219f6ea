#pragma once

#include "queries/rules/DailyCash.h"
#include "queries/rules/QueryTool.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QDateTime>
#include <memory>

namespace Ui {
class CDailyCashDlg;
}

// 今日收支: one day's purchase and sales lines and, below them, the cash paid and received on
// every day of the year. It only reads.
class CDailyCashDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CDailyCashDlg(QWidget* parent = nullptr);
    ~CDailyCashDlg() override;

    QDateTime m_time; // the shown moment; its date is the shown day
    QString m_strDate;
    CDropDownGridCtrl m_gridPurchases;
    CDropDownGridCtrl m_gridSales;
    QVector<CQueryColumn> m_purchaseColumns;
    QVector<CQueryColumn> m_salesColumns;
    int m_nPurchaseRows = 1;
    int m_nSalesRows = 1;
    CDailyCash m_cash;

    void OnOK() override; // 前一天: the dialog stays open
    void OnNextDay();
    // The chart as the frame shows it (also what the tests look at).
    void PaintChart(QPainter& painter, int w, int h) const;

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDay();
    void FillGrid(CDropDownGridCtrl& grid, const QString& table, QVector<CQueryColumn>& columns,
                  int& rowCount, bool setUp);

    std::unique_ptr<Ui::CDailyCashDlg> m_ui;
};
