#pragma once

#include "finance/rules/CashLedgerRules.h"
#include "finance/rules/LedgerListing.h"
#include "ui/DataExchange.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <memory>

namespace Ui {
class CCashLedgerDlg;
}
class QLineEdit;

// 消费明细: the balances of the six accounts, the journal in a grid with the sums of 收 and 支,
// searches, today and the current month, printing; income and expense entries, and for the
// administrator the correction of the balances and the deletion of journal rows.
class CCashLedgerDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CCashLedgerDlg(QWidget* parent = nullptr);
    ~CCashLedgerDlg() override;

    CDropDownGridCtrl m_grid;
    db::BoundStatement m_strView; // the statement of the current view: the whole table or a month
    int m_nRowCount = 1;
    int m_nFieldCount = 0;
    QVector<CLedgerColumn> m_columns;
    double m_dNetAssets = 0;
    double m_dCash = 0;
    double m_dCurrent = 0;
    double m_dFixed = 0;
    double m_dCreditCard = 0;
    double m_dReceivables = 0;
    double m_dPayables = 0;
    QString m_strSearch;
    double m_dIncomeTotal = 0;
    double m_dExpenseTotal = 0;
    QString m_strToday;

    void RecalcBalances();

    void OnOK() override; // 增加收支
    void OnLend();
    void OnBorrow();
    void OnCashToCurrent();
    void OnCashToFixed();
    void OnCashToCreditCard();
    void OnDebtorRepays();
    void OnRepayCreditor();
    void OnCurrentWithdraw();
    void OnFixedWithdraw();
    void OnCreditCardCash();
    void OnCorrect();
    void OnDelete();
    void OnQuery();
    void OnToday();
    void OnThisMonth();
    void OnPrint();
    void OnGridClick(int row, int col);

    QWidget* control(int id) const { return GetDlgItem(id); }

protected:
    void OnInitDialog() override;

private:
    // Boxes to members (false: a balance box holds no number, already told) or members to boxes.
    bool UpdateData(bool save);
    // Lists the statement straight into the grid (m_nRowCount set); returns the listing's
    // columns and sums.
    CLedgerListing ShowRows(const db::BoundStatement& statement, const CLedgerSearch* search,
                            const ProgressFn& progress = {});
    void Transfer(CLedgerTransfer transfer);
    bool Guarded(const std::function<void()>& step);
    // The balance row's balances into the six boxes' members and 总资金, kept as shown: 更正
    // applies what the administrator changes relative to them.
    void showBalances(const CLedgerScreen& screen);
    CLedgerScreen m_shown;
    CCashLedgerPostings Postings() const;

    std::unique_ptr<Ui::CCashLedgerDlg> m_ui;
    CDataExchange m_exchange;
};
