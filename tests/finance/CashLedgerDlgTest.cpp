/*
 * Exercises the cash ledger and its entry form on a new SQLite database, from rights and column
 * widths to postings, deletion, correction, search and printing. The ledger's first row carries
 * the running balances, and the rows after it are single movements, so most tests compare three
 * things: that row, the balance boxes and the grid. Nested forms are answered by a modal handler
 * and questions by queued answers, both set before the click that needs them. The fixture points
 * the global application object at a test folder and lets go of the database afterwards.
 */
#include "finance/CashLedgerDlg.h"
#include "TestFolder.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "finance/IncomeExpenseEntryDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/clock/Clock.h"
#include "platform/ui/MessageBox.h"
#include "ui/AmountDlg.h"
#include "ui/ShowReport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A program folder with a new database behind theApp, the administrator logged in on 3 May 2012.
class CashLedgerDlgTest : public ::testing::Test
{
protected:
    // The database file is created before it is opened, and the global rights are saved before
    // they are overwritten, so TearDown can put them back.
    void SetUp() override
    {
        QString error;
        const QString path = m_folder.file(u"ERP.db"_s);
        ASSERT_TRUE(CProgramFolder::CreateDatabase(path, &error)) << error.toStdString();
        theApp.m_pConnection = db::Connection::openSqlite(path);
        theApp.m_strAppFolder = m_folder.path();
        theApp.m_strDataFolder = m_folder.path();
        theApp.m_strOperator = u"张三"_s;
        m_savedRights = g_nUserRights;
        g_nUserRights = RIGHTS_ADMIN;
        // The month and today views, the entry form's date and the dialog's own date all count
        // from this moment.
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        print::Printer::setTestMode(true);
    }

    // Clears the handlers and answers a test left behind and closes the connection while m_folder,
    // a member, still exists.
    void TearDown() override
    {
        ui::Dialog::clearTestSeam();
        print::Printer::setTestMode(false);
        theApp.m_pConnection.reset();
        g_nUserRights = m_savedRights;
    }

    // Valid from the end of SetUp until TearDown resets the connection.
    db::Connection& db() { return *theApp.m_pConnection; }

    // Reads a balance from the row with the lowest 序号, which is where the postings keep the
    // running totals. The column name is put into the SQL as it stands, since a bound value cannot
    // name a column.
    double balance(const QString& column)
    {
        db::Recordset rs(db(),
                         u"SELECT "_s + column +
                             u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s);
        return rs.value(0).toDouble();
    }

    // Counts the balance row too, so a new database gives 1.
    int rows()
    {
        db::Recordset rs(db(), u"SELECT COUNT(*) FROM 收支明细表"_s);
        return rs.value(0).toInt();
    }

    // Writes a movement straight into the table without touching the balances, which a posting
    // through the form would change. The category is 收入 even for an expense, so tests tell rows
    // apart by name and sums.
    void addRow(const QString& date, const QString& name, double income, double expense)
    {
        // The condition matches no row; the query only supplies the columns for addNew.
        db::Recordset rs(db(), u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"收支类别"_s, u"收入"_s);
        rs.setValue(u"收支名称"_s, name);
        rs.setValue(u"收"_s, income);
        rs.setValue(u"支"_s, expense);
        rs.setValue(u"支付方式"_s, u"现金"_s);
        rs.update();
    }

    // A missing name is reported with its text, but the check does not stop the test and null is
    // returned.
    template <typename T = QPushButton> static T* child(QWidget& w, const QString& name)
    {
        T* found = w.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // The cast is unchecked, so the id must belong to a line edit.
    static QString box(CCashLedgerDlg& dlg, int id)
    {
        return static_cast<QLineEdit*>(dlg.control(id))->text();
    }

    // The entry form filled as the operator does it, then 确定.
    static void answerEntry(int kind, const QString& amount, const QString& method)
    {
        // Captures by value because the handler runs after this function has returned. It stays in
        // place until another is set or TearDown clears it.
        ui::Dialog::setModalHandler([=](ui::Dialog& d) {
            auto& form = static_cast<CIncomeExpenseEntryDlg&>(d);
            // The kind is the index here: 0 income, 1 expense, 2 both.
            const QString radios[] = {u"incomeRadio"_s, u"expenseRadio"_s, u"bothRadio"_s};
            child<QRadioButton>(form, radios[kind])->click();
            // A single amount goes into this box for expenses too; the second box is only shown
            // for the kind with both.
            child<QLineEdit>(form, u"incomeEdit"_s)->setText(amount);
            auto* combo = child<QComboBox>(form, u"incomeMethodCombo"_s);
            combo->setCurrentIndex(combo->findText(method));
            child(form, u"okButton"_s)->click();
            // A form that refused its input is still open, so cancel is returned and the ledger
            // posts nothing.
            return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
        });
    }

    TestFolder m_folder;
    int m_savedRights = 0;
};

// Covers three levels: a refusal, finance rights without the controls 1086 and 1013, and the
// administrator with both.
TEST_F(CashLedgerDlgTest, RightsButtonsColumnsAndTheNetAssetsOfTheOpening)
{
    g_nUserRights = 0x0800;
    {
        CCashLedgerDlg dlg;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
    }
    MessageBox::clear();
    g_nUserRights = RIGHT_FINANCE;
    {
        CCashLedgerDlg dlg;
        dlg.initDialog();
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_TRUE(dlg.control(1086)->isHidden());
        EXPECT_TRUE(dlg.control(1013)->isHidden());
    }

    g_nUserRights = RIGHTS_ADMIN;
    // 净资产 is stored as 0 on purpose. Opening works it out again as 600 plus -100, since debts are
    // kept as negative numbers, and writes 500 back to the table.
    db().execute(u"UPDATE 收支明细表 SET 现金=600, 债务=-100, 净资产=0, 收=7, 支=7"_s);
    // Only three widths are given. Column 1 stays at 0 in spite of its 99, column 2 takes 120, and
    // column 4, which has no entry, gets 150.
    text::writeLines(m_folder.file(u"收支明细列表宽.txt"_s), {u"30"_s, u"99"_s, u"120"_s});
    CCashLedgerDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_FALSE(dlg.control(1086)->isHidden());
    EXPECT_TRUE(dlg.control(1086)->isEnabled());
    EXPECT_FALSE(dlg.control(1013)->isHidden());
    EXPECT_FALSE(dlg.control(1013)->isEnabled());
    EXPECT_FALSE(dlg.control(1002)->isHidden());
    EXPECT_FALSE(dlg.control(1002)->isEnabled());
    // These controls must be disabled as well as hidden, so both states are checked, with the id
    // shown on failure.
    for (int id : {1081, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024}) {
        EXPECT_TRUE(dlg.control(id)->isHidden()) << id;
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
    }
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 500);
    EXPECT_EQ(box(dlg, 1084), u"500"_s);
    EXPECT_EQ(box(dlg, 1085), u"600"_s);
    EXPECT_EQ(box(dlg, 1012), u"-100"_s);
    EXPECT_EQ(box(dlg, 1118), u"0"_s); // the 合计项 row is not summed
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_grid.GetColumnCount(), 16);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(0), 30);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(2), 120);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(4), 150);
    EXPECT_EQ(dlg.m_strToday, u"2012-05-03"_s);
}

// The balance row is dated January and the added row falls on the last evening of April, so the
// view for May starts with nothing but its heading.
TEST_F(CashLedgerDlgTest, EntriesThroughTheFormInTheMonthView)
{
    db().execute(u"UPDATE 收支明细表 SET 现金=1000, 日期=#2012-1-1#"_s);
    addRow(u"2012-4-30 20:00:00"_s, u"四月"_s, 5, 0);
    CCashLedgerDlg dlg;
    dlg.initDialog();
    child(dlg, u"monthButton"_s)->click();
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 1);

    // An amount that is not wholly a number is refused in the form, and the table keeps its two
    // rows.
    answerEntry(1, u"12abc"_s, u"现金"_s);
    child(dlg, u"okButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请输入金额!"_s});
    EXPECT_EQ(rows(), 2);

    MessageBox::clear();
    // Paying 200 by card takes the card balance from 0 to -200 and leaves the cash alone, so net
    // assets fall from 1000 to 800.
    answerEntry(1, u"200"_s, u"信用卡"_s);
    child(dlg, u"okButton"_s)->click();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    // The month view lists the new row; the balance row of the table moved.
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 4), u"支出"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 9), u"-200"_s);
    EXPECT_DOUBLE_EQ(balance(u"信用卡"_s), -200);
    EXPECT_EQ(box(dlg, 1010), u"-200"_s);
    EXPECT_EQ(box(dlg, 1084), u"800"_s);
    // The expense total covers the listed rows and shows the 200 without a sign.
    EXPECT_EQ(box(dlg, 1120), u"200"_s);
}

// Deleting a movement only removes its row, while the correction rewrites the balances and, after
// a yes, clears the movements.
TEST_F(CashLedgerDlgTest, DeletionAndCorrection)
{
    db().execute(u"UPDATE 收支明细表 SET 现金=700"_s);
    addRow(u"2012-5-1"_s, u"房租"_s, 0, 500);
    addRow(u"2012-5-2"_s, u"货款"_s, 300, 0);
    CCashLedgerDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 4);

    // No row is selected yet, so the button is enabled by hand and the handler called directly to
    // reach the message about choosing a row.
    child(dlg, u"deleteButton"_s)->setEnabled(true);
    dlg.OnDelete();
    // Grid row 1 is the balance row. The button is enabled for it, but the deletion is refused
    // without a question.
    dlg.m_grid.SetFocusCell(1, 4);
    EXPECT_TRUE(child(dlg, u"deleteButton"_s)->isEnabled());
    child(dlg, u"deleteButton"_s)->click();
    dlg.m_grid.SetFocusCell(2, 4);
    MessageBox::queueAnswer(ui::IDNO);
    child(dlg, u"deleteButton"_s)->click();
    EXPECT_EQ(rows(), 3);
    MessageBox::queueAnswer(ui::IDYES);
    child(dlg, u"deleteButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), (QStringList{u"请选择要删除的行！"_s, u"第一行不能删除！"_s,
                                                     u"删除后会导致数据不准，确实要删除吗?"_s,
                                                     u"删除后会导致数据不准，确实要删除吗?"_s}));
    EXPECT_EQ(rows(), 2);
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 4), u"货款"_s);
    // The rows are numbered anew: 货款 moved up from 3 to 2.
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 0), u"2"_s);
    // The deleted expense of 500 is not given back to the cash balance.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 700);

    // A box that holds no number stops the correction before anything is written.
    MessageBox::clear();
    child<QLineEdit>(dlg, u"cashEdit"_s)->setText(u"abc"_s);
    child(dlg, u"correctButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请键入一个数。"_s});
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 700);

    MessageBox::clear();
    child<QLineEdit>(dlg, u"cashEdit"_s)->setText(u"1000"_s);
    child<QLineEdit>(dlg, u"payablesEdit"_s)->setText(u"-200"_s);
    MessageBox::queueAnswer(ui::IDYES);
    child(dlg, u"correctButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"是否删除数据？"_s});
    EXPECT_EQ(rows(), 1);
    // 1000 in cash and -200 in debts leave 800.
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 800);
    EXPECT_EQ(box(dlg, 1084), u"800"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 3), u"合计项"_s);
    // The one remaining row is a balance row again, now named 更正.
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 4), u"更正"_s);
}

// The ledger showed 现金 9050; another workstation then took 280 in cash. The administrator
// corrects 活期 only: the receipt stays in 现金, and the boxes show the balances as stored.
TEST_F(CashLedgerDlgTest, CorrectionKeepsAPostingMadeElsewhereMeanwhile)
{
    db().execute(u"UPDATE 收支明细表 SET 现金=9050, 活期=0"_s);
    CCashLedgerDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(box(dlg, 1085), u"9050"_s);

    // A second connection to the same file plays the other workstation. It must outlive the
    // posting, which uses it through a plain pointer.
    auto elsewhere = db::Connection::openSqlite(m_folder.file(u"ERP.db"_s));
    CPostingContext b = PostingContextFromApp();
    // Everything else in the context is the same as for the application; only the connection
    // differs.
    b.connection = elsewhere.get();
    CIncomeExpenseEntry sale;
    sale.nKind = 0;
    sale.strDate = u"2012-5-3"_s;
    sale.strCategory = u"销售"_s;
    sale.strName = u"现金销售"_s;
    sale.strIncome = u"280"_s;
    sale.strIncomeMethod = u"现金"_s;
    ASSERT_FALSE(CCashLedgerPostings(b).AddEntry(sale).Refused());

    MessageBox::clear();
    // The cash box still shows the old 9050 at this point. Writing all the boxes back would lose
    // the 280, so only the changed one may count.
    child<QLineEdit>(dlg, u"currentEdit"_s)->setText(u"100"_s);
    child(dlg, u"correctButton"_s)->click();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 9330);
    EXPECT_DOUBLE_EQ(balance(u"活期"_s), 100);
    // The stored cash of 9050 plus 280 is 9330, and with the 100 just entered net assets come to
    // 9430.
    EXPECT_DOUBLE_EQ(balance(u"净资产"_s), 9430);
    EXPECT_EQ(box(dlg, 1085), u"9330"_s);
    EXPECT_EQ(box(dlg, 1084), u"9430"_s);
}

// 今天 works as a search for the date text, so a row with a time of day is found by 2012-5-3 while
// the row of the next day is not.
TEST_F(CashLedgerDlgTest, SearchTodayClicksAndPrint)
{
    addRow(u"2012-5-3 09:12:00"_s, u"借出"_s, 0, 50);
    addRow(u"2012-5-4"_s, u"现金借入"_s, 20, 0);
    CCashLedgerDlg dlg;
    dlg.initDialog();
    child(dlg, u"todayButton"_s)->click();
    EXPECT_EQ(box(dlg, 1098), u"2012-5-3"_s);
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 4), u"借出"_s);
    EXPECT_EQ(box(dlg, 1120), u"50"_s);

    // An empty search lists everything: heading, balance row and the two added rows.
    child<QLineEdit>(dlg, u"searchEdit"_s)->clear();
    child(dlg, u"queryButton"_s)->click();
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 4);
    dlg.m_grid.SetFocusCell(2, 4);
    dlg.m_grid.SetFocusCell(3, 7);
    // The clicked texts are joined by a comma, which asks for both. Only the 借出 row fits, as it
    // was paid in 现金; the other row holds 现金 but not 借出.
    EXPECT_EQ(box(dlg, 1098), u"借出,现金"_s);
    child(dlg, u"queryButton"_s)->click();
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_FALSE(child(dlg, u"deleteButton"_s)->isEnabled());

    // The first print writes the print widths into the data folder; a later one applies them.
    const QString widths = m_folder.file(u"打印收支列表宽.txt"_s);
    child(dlg, u"printButton"_s)->click();
    // One line for each of the grid's 16 columns, so line index 4 below is the width of column 4.
    EXPECT_EQ(text::readLines(widths).size(), 16);
    EXPECT_EQ(dlg.m_grid.GetWindowText(), u"收支明细表"_s);
    QStringList lines = text::readLines(widths);
    lines[4] = u"77"_s;
    text::writeLines(widths, lines);
    child(dlg, u"printButton"_s)->click();
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(4), 77);

    // A search without a hit leaves only the heading, and printing then stops with a message.
    child<QLineEdit>(dlg, u"searchEdit"_s)->setText(u"没有这一行"_s);
    child(dlg, u"queryButton"_s)->click();
    MessageBox::clear();
    child(dlg, u"printButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"表中无内容可打印！"_s});
}

// Goes through one form from start to end. Each refused OK leaves it open and adds one message,
// and the list of four is compared at the end in the order of the attempts.
TEST_F(CashLedgerDlgTest, EntryFormKindsTreeAndChecks)
{
    // Leading spaces give the depth in the tree: 水电 lies below 日常, which lies below the root.
    text::writeLines(m_folder.file(u"消费类别.txt"_s), {u"全部"_s, u" 日常"_s, u"  水电"_s});
    CIncomeExpenseEntryDlg form;
    form.initDialog();
    EXPECT_EQ(child<QLineEdit>(form, u"dateEdit"_s)->text(), u"2012-05-03"_s);
    EXPECT_EQ(child<QComboBox>(form, u"incomeMethodCombo"_s)->currentText(), u"现金"_s);
    EXPECT_EQ(child<QComboBox>(form, u"expenseMethodCombo"_s)->currentText(), u"现金"_s);
    EXPECT_FALSE(child<QComboBox>(form, u"incomeMethodCombo"_s)->isEditable());
    EXPECT_TRUE(child<QLineEdit>(form, u"expenseEdit"_s)->isHidden());

    // No kind has been picked yet, so this gives the first of the four messages.
    child(form, u"okButton"_s)->click();
    child<QRadioButton>(form, u"expenseRadio"_s)->click();
    EXPECT_EQ(child<QLabel>(form, u"amountLabel"_s)->text(), u"支出金额"_s);
    // Picking a kind fills in both category and name with the word for that kind.
    EXPECT_EQ(form.m_strCategory, u"支出"_s);
    EXPECT_EQ(form.m_strName, u"支出"_s);
    child<QRadioButton>(form, u"incomeRadio"_s)->click();
    EXPECT_EQ(child<QLineEdit>(form, u"categoryEdit"_s)->text(), u"收入"_s);
    EXPECT_EQ(child<QLineEdit>(form, u"nameEdit"_s)->text(), u"收入"_s);
    child<QRadioButton>(form, u"bothRadio"_s)->click();
    EXPECT_FALSE(child<QLineEdit>(form, u"expenseEdit"_s)->isHidden());

    auto* tree = child<QTreeWidget>(form, u"tree"_s);
    QTreeWidgetItem* water = form.root()->child(0)->child(0);
    tree->setCurrentItem(water);
    // The category joins the texts on the path below the root, while the name is the picked entry
    // alone.
    EXPECT_EQ(form.m_strCategory, u"日常水电"_s);
    EXPECT_EQ(form.m_strName, u"水电"_s);
    // Picking the root changes nothing, so the earlier choice stays.
    tree->setCurrentItem(form.root());
    EXPECT_EQ(form.m_strCategory, u"日常水电"_s);

    child<QLineEdit>(form, u"incomeEdit"_s)->setText(u"100"_s);
    // Both sides are needed for this kind. The empty expense is refused here, and next 1,000 gets
    // the same message because of its comma.
    child(form, u"okButton"_s)->click();
    child<QLineEdit>(form, u"expenseEdit"_s)->setText(u"1,000"_s);
    child(form, u"okButton"_s)->click();
    child<QLineEdit>(form, u"nameEdit"_s)->clear();
    child<QLineEdit>(form, u"expenseEdit"_s)->setText(u"30"_s);
    child(form, u"okButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"请选择收入/支出/有收有支!"_s, u"请输入支出金额!"_s,
                           u"请输入支出金额!"_s, u"请输入名称!"_s}));
    EXPECT_FALSE(form.isEnded());
    child<QLineEdit>(form, u"nameEdit"_s)->setText(u"水电"_s);
    child(form, u"okButton"_s)->click();
    EXPECT_TRUE(form.isEnded());
    EXPECT_EQ(form.Entry().strExpense, u"30"_s);
}

// The amount dialog must open with the whole cash balance. The value is read before the handler
// sets its own, so the check sees what the ledger filled in.
TEST_F(CashLedgerDlgTest, CashToCurrentPresetsTheCash)
{
    db().execute(u"UPDATE 收支明细表 SET 现金=1234.5"_s);
    CCashLedgerDlg dlg;
    dlg.initDialog();
    QString preset;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& amount = static_cast<CAmountDlg&>(d);
        preset = amount.m_strValue;
        amount.m_strValue = u"1234.5"_s;
        return int(ui::IDOK);
    });
    dlg.OnCashToCurrent();
    EXPECT_EQ(preset, u"1234.5"_s);
    // The whole sum moves from one balance to the other, and the transfer appears as its own row
    // below the balance row.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 0);
    EXPECT_DOUBLE_EQ(balance(u"活期"_s), 1234.5);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 4), u"现金存活期"_s);
}

} // namespace

// Left out of normal runs by its DISABLED_ prefix. The very large cash balance shows how long
// numbers fit the boxes and columns in the saved picture.
TEST_F(CashLedgerDlgTest, DISABLED_Screenshot)
{
    db().execute(u"UPDATE 收支明细表 SET 现金=40288057261.37, 债务=-100, 净资产=0, 收=7, 支=7"_s);
    CCashLedgerDlg dlg;
    dlg.initDialog();
    dlg.show();
    QApplication::processEvents();
    dlg.grab().save(qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u"/cash-ledger.png"_s);
}
