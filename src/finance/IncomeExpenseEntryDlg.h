#pragma once

#include "finance/rules/CashLedgerRules.h"
#include "platform/ui/Dialog.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class CIncomeExpenseEntryDlg;
}

// 增加收支: the operator describes one income or expense entry (kind, date, category from
// 消费类别.txt, name, amounts and their accounts, remark). The form writes nothing; the cash
// ledger posts what it hands back after OK.
class CIncomeExpenseEntryDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CIncomeExpenseEntryDlg(QWidget* parent = nullptr);
    ~CIncomeExpenseEntryDlg() override;

    QString m_strIncomeMethod;
    QString m_strRemark;
    QString m_strIncome;
    QString m_strCategory;
    QString m_strName;
    int m_nKind = -1;
    QString m_strExpense;
    QString m_strExpenseMethod;
    QString m_strDate;

    // The members as the ledger's posting takes them.
    CIncomeExpenseEntry Entry() const;

    void OnKindChanged();
    void OnSelchangingCategoryTree(QTreeWidgetItem* item);
    void OnEditCategories();
    void OnOK() override;

    void LoadCategoryTree(const QString& path);
    QString GetCategoryPath(QTreeWidgetItem* item) const;

    QWidget* control(int id) const { return GetDlgItem(id); }
    QTreeWidgetItem* root() const { return m_hRoot; }

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    QString categoryFile() const;

    std::unique_ptr<Ui::CIncomeExpenseEntryDlg> m_ui;
    QTreeWidgetItem* m_hRoot = nullptr;
    bool m_bLoading = false;
};
