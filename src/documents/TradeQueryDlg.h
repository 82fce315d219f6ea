#pragma once

#include "documents/rules/CreditSettlement.h"
#include "documents/rules/TradeLists.h"
#include "platform/db/Recordset.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

namespace Ui {
class CTradeQueryDlg;
}
class QButtonGroup;

// 结帐选择: settle the selected row only (scope 0) or every listed row (scope 1).
class CSettleChoiceDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CSettleChoiceDlg(QWidget* parent = nullptr);

    int m_nScope = 0;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    QButtonGroup* m_group = nullptr;
};

// The lines of goods receipts, outsourced purchases or sales in one of five modes (the caller
// sets m_strTitle and m_strTable): searched, restricted to dates, totalled; in the two account
// modes credit lines are settled in cash; lines are edited, deleted by the administrator and
// printed.
class CTradeQueryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CTradeQueryDlg(QWidget* parent = nullptr);
    ~CTradeQueryDlg() override;

    // Set by the caller before DoModal.
    QString m_strTitle;
    QString m_strTable;

    db::BoundStatement m_strBaseSql;
    std::unique_ptr<db::Recordset> m_pRecordset;
    int m_nFieldCount = 0;
    QStringList m_strFieldName;
    QVector<int> m_nColumnWidth;
    QVector<int> m_nColumnOrder;
    QVector<int> m_nColumnPosition;
    int m_nRowCount = 1;
    int m_nSelectedRow = 0;
    std::array<bool, 8> m_bWarehouse{};
    QString m_strSearch;
    QString m_strAmount;
    QString m_strDateFrom;
    QString m_strDateTo;
    QString m_strCost;
    QString m_strProfit;
    CDropDownGridCtrl m_grid;

    void FillGrid();
    void OnGridClick(int row, int column);
    void OnGridEndEdit(int row);
    void OnSearch();
    void OnShowAll();
    void OnDateQuery();
    void OnPrevMonth();
    void OnCurrentMonth();
    void OnSave();
    void OnDelete();
    void OnPrint();
    void OnOK() override; // 结帐
    void OnCancel() override;

    QWidget* control(int id) const { return GetDlgItem(id); }
    // The text of a listed row's table column (1-based).
    QString fieldText(int row, int field) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    // dates: the range the statement holds the lines to, which the documents' rests follow.
    bool open(const db::BoundStatement& statement,
              const std::optional<CListedDates>& dates = std::nullopt);
    void buildColumns();
    void fill(const std::optional<CSearchTerms>& search);
    CCreditLine creditLine(int row) const;
    // The account modes' 金额: what the listed credit lines still have open.
    double openAmount() const;
    void showDeleteForAdministrator();

    std::unique_ptr<Ui::CTradeQueryDlg> m_ui;
    CTradeMode m_mode = CTradeMode::Purchases;
    CTradeLayout m_layout;
    CFilledRecords m_filled;
    db::BoundStatement m_strListed; // the statement of the listed rows (删除 lists it again)
    std::optional<CListedDates> m_listedDates;
};
