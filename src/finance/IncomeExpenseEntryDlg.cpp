/*
 * Runs the form for one ledger entry as a round trip between the widgets and the members.
 * UpdateData(true) pulls the boxes into the members, a handler changes some members, and
 * UpdateData(false) pushes all of them back. OnOK pulls a last time, checks the members and closes
 * the form, after which Entry() hands them over. The category tree is read from a text file, and
 * picking a node fills category and name.
 */
#include "finance/IncomeExpenseEntryDlg.h"

#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/ui/MessageBox.h"
#include "ui/DataExchange.h"
#include "ui/TreeFile.h"
#include "ui/TreeTextEditDlg.h"
#include "ui_IncomeExpenseEntryDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using ui::MessageBox;

CIncomeExpenseEntryDlg::CIncomeExpenseEntryDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CIncomeExpenseEntryDlg)
{
    m_ui->setupUi(this);
    // The methods are the six accounts and nothing else: a typed word names no column.
    for (QComboBox* combo : {m_ui->incomeMethodCombo, m_ui->expenseMethodCombo})
        combo->addItems(LedgerAccountNames());
    connect(m_ui->okButton, &QPushButton::clicked, this, &CIncomeExpenseEntryDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CIncomeExpenseEntryDlg::reject);
    connect(m_ui->editCategoriesButton, &QPushButton::clicked, this,
            &CIncomeExpenseEntryDlg::OnEditCategories);
    for (QRadioButton* radio : {m_ui->incomeRadio, m_ui->expenseRadio, m_ui->bothRadio})
        connect(radio, &QRadioButton::clicked, this, &CIncomeExpenseEntryDlg::OnKindChanged);
    // Selections made by LoadCategoryTree arrive here too; m_bLoading keeps them from changing the
    // boxes.
    connect(m_ui->tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnSelchangingCategoryTree(current); });
}

CIncomeExpenseEntryDlg::~CIncomeExpenseEntryDlg() = default;

QString CIncomeExpenseEntryDlg::categoryFile() const
{
    return theApp.m_strDataFolder + u"消费类别.txt"_s;
}

void CIncomeExpenseEntryDlg::UpdateData(bool save)
{
    if (save) {
        m_strIncomeMethod = m_ui->incomeMethodCombo->currentText();
        m_strRemark = m_ui->remarkEdit->text();
        m_strIncome = m_ui->incomeEdit->text();
        m_strCategory = m_ui->categoryEdit->text();
        m_strName = m_ui->nameEdit->text();
        // With no radio checked the kind is -1, which OnOK refuses; 0 to 2 also index kinds[] in
        // OnKindChanged.
        m_nKind = m_ui->incomeRadio->isChecked()    ? 0
                  : m_ui->expenseRadio->isChecked() ? 1
                  : m_ui->bothRadio->isChecked()    ? 2
                                                    : -1;
        m_strExpense = m_ui->expenseEdit->text();
        m_strExpenseMethod = m_ui->expenseMethodCombo->currentText();
        m_strDate = m_ui->dateEdit->text();
        return;
    }
    // findText gives -1 for a name that is not in the list; qMax turns it into 0, so the combo
    // falls back to the first account instead of showing none.
    m_ui->incomeMethodCombo->setCurrentIndex(
        qMax(0, m_ui->incomeMethodCombo->findText(m_strIncomeMethod)));
    m_ui->remarkEdit->setText(m_strRemark);
    m_ui->incomeEdit->setText(m_strIncome);
    m_ui->categoryEdit->setText(m_strCategory);
    m_ui->nameEdit->setText(m_strName);
    m_ui->incomeRadio->setChecked(m_nKind == 0);
    m_ui->expenseRadio->setChecked(m_nKind == 1);
    m_ui->bothRadio->setChecked(m_nKind == 2);
    m_ui->expenseEdit->setText(m_strExpense);
    m_ui->expenseMethodCombo->setCurrentIndex(
        qMax(0, m_ui->expenseMethodCombo->findText(m_strExpenseMethod)));
    m_ui->dateEdit->setText(m_strDate);
}

void CIncomeExpenseEntryDlg::OnInitDialog()
{
    LoadCategoryTree(categoryFile());
    m_strDate = platform::Clock::today().toString(u"yyyy-MM-dd"_s);
    UpdateData(false);
}

void CIncomeExpenseEntryDlg::LoadCategoryTree(const QString& path)
{
    // Filling the tree and selecting its root change the current item. The flag makes the
    // selection handler ignore that, so a reload after editing the categories leaves the typed
    // category and name alone.
    m_bLoading = true;
    ReadTreeFile(m_ui->tree, &m_hRoot, path);
    if (m_hRoot) {
        m_hRoot->setExpanded(true);
        m_ui->tree->setCurrentItem(m_hRoot);
    }
    m_bLoading = false;
}

QString CIncomeExpenseEntryDlg::GetCategoryPath(QTreeWidgetItem* item) const
{
    return TreeItemPath(item, m_hRoot);
}

void CIncomeExpenseEntryDlg::OnKindChanged()
{
    UpdateData(true);
    // Kind 1 uses the income box and income combo for its own amount and account, so only the
    // label changes; the second pair is shown for kind 2.
    m_ui->amountLabel->setText(m_nKind == 1 ? u"支出金额"_s : u"收入金额"_s);
    const bool both = m_nKind == 2;
    for (QWidget* w : {static_cast<QWidget*>(m_ui->expenseMethodLabel),
                       static_cast<QWidget*>(m_ui->expenseMethodCombo),
                       static_cast<QWidget*>(m_ui->expenseAmountLabel),
                       static_cast<QWidget*>(m_ui->expenseEdit)})
        w->setVisible(both);
    static const QString kinds[] = {u"收入"_s, u"支出"_s, u"有收有支"_s};
    // A default is filled in only while the category is empty. If a category is present, an empty
    // name stays empty.
    if (m_nKind >= 0 && m_strCategory.isEmpty()) {
        m_strCategory = kinds[m_nKind];
        if (m_strName.isEmpty())
            m_strName = kinds[m_nKind];
    }
    // Only a text equal to the opposite kind's default is replaced: 收入 becomes 支出 when the expense
    // radio is clicked, but a longer category containing 收入 is kept.
    auto swap = [](QString& text, const QString& from, const QString& to) {
        if (text == from)
            text = to;
    };
    if (m_nKind == 0) {
        swap(m_strCategory, u"支出"_s, u"收入"_s);
        swap(m_strName, u"支出"_s, u"收入"_s);
    } else if (m_nKind == 1) {
        swap(m_strCategory, u"收入"_s, u"支出"_s);
        swap(m_strName, u"收入"_s, u"支出"_s);
    }
    UpdateData(false);
}

void CIncomeExpenseEntryDlg::OnSelchangingCategoryTree(QTreeWidgetItem* item)
{
    // The item is null when the tree loses its current item, and the root is no category of its
    // own.
    if (m_bLoading || !item || item == m_hRoot)
        return;
    // The push below rewrites all boxes, so without this pull an amount or remark typed since the
    // last one would be lost.
    UpdateData(true);
    m_strCategory = GetCategoryPath(item);
    m_strName = item->text(0);
    UpdateData(false);
}

void CIncomeExpenseEntryDlg::OnEditCategories()
{
    CTreeTextEditDlg dlg(this);
    dlg.m_strFilePath = categoryFile();
    if (dlg.DoModal() == ui::IDOK)
        LoadCategoryTree(categoryFile());
}

void CIncomeExpenseEntryDlg::OnOK()
{
    // The checks read the members, not the boxes. The second amount is required for kind 2 only,
    // and the date is left to AddEntry, which refuses a bad one.
    UpdateData(true);
    // An amount must be a positive number: the ledger writes the same number to the row and to
    // the balances.
    if (!RunChecks(this, {
                             {m_nKind < 0, m_ui->incomeRadio, u"请选择收入/支出/有收有支!"_s},
                             {!PositiveAmount(m_strIncome), m_ui->incomeEdit, u"请输入金额!"_s},
                             {m_nKind == 2 && !PositiveAmount(m_strExpense), m_ui->expenseEdit,
                              u"请输入支出金额!"_s},
                             {m_strCategory.isEmpty(), m_ui->tree, u"请选择类别!"_s},
                             {m_strName.isEmpty(), m_ui->nameEdit, u"请输入名称!"_s},
                         }))
        return;
    EndDialog(ui::IDOK);
}

CIncomeExpenseEntry CIncomeExpenseEntryDlg::Entry() const
{
    // For kind 1 strIncome carries the expense amount. The second amount and method go along for
    // all kinds, but the posting uses them only for kind 2.
    CIncomeExpenseEntry entry;
    entry.nKind = m_nKind;
    entry.strDate = m_strDate;
    entry.strCategory = m_strCategory;
    entry.strName = m_strName;
    entry.strRemark = m_strRemark;
    entry.strIncome = m_strIncome;
    entry.strExpense = m_strExpense;
    entry.strIncomeMethod = m_strIncomeMethod;
    entry.strExpenseMethod = m_strExpenseMethod;
    return entry;
}
