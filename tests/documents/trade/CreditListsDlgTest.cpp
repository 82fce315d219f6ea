#include "PressButton.h"
#include "ShopTest.h"
#include "TestRows.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "documents/TradeQueryDlg.h"
#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "posting/CashLedger.h"
#include "ui/ShowReport.h"
#include "ui/grid/GridDefs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The account lists against documents as the savers leave them: a sale or a goods receipt with
// lines on credit and a fee on credit, on both engines. The ledger starts at 现金 1000, 债权 0,
// 债务 0; the clock stands at 2024-3-20.
class CreditListsDlgTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}};
        openShop(options, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        if (!m_shop)
            return;
        const qint64 row = EnsureLedgerBalanceRow(db(), platform::Clock::now());
        db().execute(u"UPDATE 收支明细表 SET 现金=1000, 债权=0, 债务=0 WHERE 序号=%1"_s.arg(row));
        addRow(db(), u"客户"_s, {{u"客户类别"_s, u"零售"_s}, {u"客户名"_s, u"王五"_s}});
        addRow(db(), u"供应商"_s,
               {{u"供应商类别"_s, u"木料"_s},
                {u"供应商"_s, u"林场"_s},
                {u"电话"_s, u"1"_s},
                {u"地址"_s, u"东"_s}});
        m_desk = addProduct(db(), u"书桌"_s, {{u"仓库数"_s, 10.0}, {u"库存数"_s, 10.0}});
    }

    // One side of the books: the document and its lines on credit, the partner they are owed by
    // or to, and how what is owed moves the ledger.
    struct CreditSide
    {
        QString header, key, date, due, paid, fee, partnerColumn, partner, lines;
        TestColumns lineExtras;
        QString ledgerUpdate;
    };

    // A document of credit lines (数量, 单价) and a fee on credit, dated 2024-3-5 in 仓库 001, as
    // its save writes it.
    qint64 addCreditDocument(const CreditSide& side, const QVector<QPair<double, double>>& lines,
                             double fee)
    {
        double due = fee;
        for (const auto& [q, p] : lines)
            due += q * p;
        const qint64 document = addRow(db(), side.header, side.key,
                                       {{side.date, u"2024-3-5"_s},
                                        {side.due, due},
                                        {side.paid, 0.0},
                                        {side.fee, fee},
                                        {side.partnerColumn, side.partner},
                                        {u"仓库代号"_s, u"001"_s}});
        for (const auto& [q, p] : lines) {
            TestColumns line{{side.key, document},
                             {u"产品编码"_s, m_desk},
                             {u"产品"_s, u"书桌"_s},
                             {u"日期"_s, u"2024-3-5"_s},
                             {u"数量"_s, q},
                             {u"单价"_s, p},
                             {u"金额"_s, q * p},
                             {u"结帐情况"_s, u"赊帐"_s},
                             {side.partnerColumn, side.partner},
                             {u"仓库代号"_s, u"001"_s}};
            line.insert(side.lineExtras);
            addRow(db(), side.lines, u"序号"_s, line);
        }
        db().execute(side.ledgerUpdate, {due});
        return document;
    }

    // A sale to 王五 of credit lines and 其它收入 on credit.
    qint64 addSale(const QVector<QPair<double, double>>& lines, double otherIncome)
    {
        static const CreditSide sales{u"销货单"_s,
                                      u"销货单编码"_s,
                                      u"销货日期"_s,
                                      u"应收金额"_s,
                                      u"已收金额"_s,
                                      u"服务费"_s,
                                      u"客户名"_s,
                                      u"王五"_s,
                                      u"销货明细"_s,
                                      {{u"单位"_s, u"张"_s}, {u"进价"_s, 50.0}},
                                      u"UPDATE 收支明细表 SET 债权=债权+?"_s};
        return addCreditDocument(sales, lines, otherIncome);
    }

    // A goods receipt from 林场 of credit lines and 其它支出 on credit (债务 is held negative).
    qint64 addReceipt(const QVector<QPair<double, double>>& lines, double otherExpense)
    {
        static const CreditSide purchases{u"进货单"_s,
                                          u"进货单编码"_s,
                                          u"进货日期"_s,
                                          u"应付金额"_s,
                                          u"已付金额"_s,
                                          u"其他支出"_s,
                                          u"供应商"_s,
                                          u"林场"_s,
                                          u"进货明细"_s,
                                          {},
                                          u"UPDATE 收支明细表 SET 债务=债务-?"_s};
        return addCreditDocument(purchases, lines, otherExpense);
    }

    std::unique_ptr<CTradeQueryDlg> open(const QString& title)
    {
        g_nUserRights = RIGHTS_ADMIN;
        auto dlg = std::make_unique<CTradeQueryDlg>();
        dlg->m_strTitle = title;
        dlg->initDialog();
        return dlg;
    }
    QString amountBox(CTradeQueryDlg& dlg)
    {
        return dlg.findChild<QLineEdit*>(u"amountEdit"_s)->text();
    }
    double ledger(const QString& column)
    {
        return scalar(u"SELECT %1 FROM 收支明细表 ORDER BY 序号"_s.arg(column)).toDouble();
    }
    // 算应收款 / 算应付款 over March.
    QString owed(const QString& table, const QString& name)
    {
        return PartnerCreditBalance(db(), table, name, u"2024-3-1"_s, u"2024-3-31"_s);
    }
    // Keys typed on the focus cell, then Return in whatever took them.
    static void typeInto(CGridCtrl& grid, const QString& text)
    {
        QTest::keyClicks(&grid, text);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor ? editor : &grid, Qt::Key_Return);
    }
    // The list narrowed to the dates from .. to.
    static void showDates(CTradeQueryDlg& dlg, const QString& from, const QString& to)
    {
        dlg.findChild<QLineEdit*>(u"dateFromEdit"_s)->setText(from);
        dlg.findChild<QLineEdit*>(u"dateToEdit"_s)->setText(to);
        PressButton(&dlg, u"dateQueryButton"_s);
    }
    // 结帐's choice answered with 结当前显示的所有行.
    static void settleAllRowsShown()
    {
        ui::Dialog::setModalHandler([](ui::Dialog& d) {
            d.findChild<QAbstractButton*>(u"allRowsRadio"_s)->click();
            PressButton(&d, u"okButton"_s);
            return d.endResult();
        });
    }
    static int column(const CTradeQueryDlg& dlg, const QString& field)
    {
        return dlg.m_nColumnPosition.value(int(dlg.m_strFieldName.indexOf(field)));
    }

    qint64 m_desk = 0;
};

// 数量, 单价 and 金额 of a line move its stock, its document, the ledger and the customer: the
// list does not take them from the keyboard, and 保存 leaves the figures as they were booked.
TEST_P(CreditListsDlgTest, TheAccountListDoesNotEditALinesFigures)
{
    if (!m_shop)
        return;
    const qint64 sale = addSale({{1, 150}}, 0);
    auto dlg = open(u"应收帐款"_s);
    ASSERT_EQ(dlg->m_nRowCount, 2);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    for (const QString& field : {u"数量"_s, u"单价"_s, u"金额"_s}) {
        SCOPED_TRACE(field.toStdString());
        const int c = column(*dlg, field);
        const QString before = dlg->m_grid.GetItemText(1, c);
        dlg->m_grid.SetFocusCell(1, c);
        typeInto(dlg->m_grid, u"3"_s);
        EXPECT_EQ(dlg->m_grid.GetItemText(1, c), before);
        EXPECT_TRUE(dlg->m_grid.GetItemState(1, c) & GRIDIS_READONLY);
    }
    // The same keys in 备注 edit it: the list is editable there.
    const int remark = column(*dlg, u"备注"_s);
    dlg->m_grid.SetFocusCell(1, remark);
    typeInto(dlg->m_grid, u"7"_s);
    EXPECT_EQ(dlg->m_grid.GetItemText(1, remark), u"7"_s);
    PressButton(dlg.get(), u"saveButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();

    EXPECT_EQ(scalar(u"SELECT 备注 FROM 销货明细"_s).toString(), u"7"_s);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 销货明细"_s).toDouble(), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 金额 FROM 销货明细"_s).toDouble(), 150);
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(sale)).toDouble(), 150);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 10);
    EXPECT_DOUBLE_EQ(ledger(u"债权"_s), 150);
    EXPECT_EQ(owed(u"客户"_s, u"王五"_s), u"150.00"_s);
}

// A fee on credit is owed like the lines: the list's 金额 and 算应收款/算应付款 count it, and 结帐
// from the list (one line, or 结当前显示的所有行) settles the document whole, after a part payment
// too.
TEST_P(CreditListsDlgTest, FeesOnCreditAreSettledWithTheDocument)
{
    if (!m_shop)
        return;
    // 椅子 2 × 35 with 其它收入 30; 40 of the 100 paid in part first.
    const qint64 sale = addSale({{2, 35}}, 30);
    EXPECT_EQ(owed(u"客户"_s, u"王五"_s), u"100.00"_s);
    ASSERT_TRUE(SettleDocument(PostingContextFromApp(), {CDocumentMode::Sales, sale, true, u"40"_s},
                               [](const QString&) { return true; })
                    .settled);
    EXPECT_EQ(owed(u"客户"_s, u"王五"_s), u"60.00"_s);
    // Two credit lines of 50 and 60 with 其它支出 29.5.
    const qint64 receipt = addReceipt({{10, 5}, {3, 20}}, 29.5);
    EXPECT_EQ(owed(u"供应商"_s, u"林场"_s), u"139.50"_s);

    {
        auto dlg = open(u"应收帐款"_s);
        EXPECT_EQ(amountBox(*dlg), u"60.00"_s);
        dlg->m_grid.SetFocusCell(1, 7);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(dlg.get(), u"settleButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入60.00元现金吗?"_s});
    }
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(sale)).toDouble(), 100);
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细"_s).toString(), u"现金"_s);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 金额 FROM 销货明细"_s).toDouble(), 70);
    EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 1100);
    EXPECT_DOUBLE_EQ(ledger(u"债权"_s), 0);
    EXPECT_EQ(owed(u"客户"_s, u"王五"_s), u"0.00"_s);

    MessageBox::clear();
    {
        auto dlg = open(u"应付帐款"_s);
        // The two lines, then the receipt's 其它支出 as a row of its own.
        ASSERT_EQ(dlg->m_nRowCount, 4);
        EXPECT_EQ(dlg->fieldText(3, 5), u"其它支出"_s);
        EXPECT_EQ(dlg->fieldText(3, 19), u"29.5"_s);
        EXPECT_EQ(amountBox(*dlg), u"139.50"_s);
        dlg->m_grid.SetFocusCell(2, 7);
        settleAllRowsShown();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(dlg.get(), u"settleButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实支出139.50元现金吗?"_s});
        EXPECT_EQ(amountBox(*dlg), u"0.00"_s);
    }
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 已付金额 FROM 进货单 WHERE 进货单编码=%1"_s.arg(receipt)).toDouble(),
        139.5);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE 结帐情况='赊帐'"_s).toInt(), 0);
    EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 960.5);
    EXPECT_DOUBLE_EQ(ledger(u"债务"_s), 0);
    EXPECT_EQ(owed(u"供应商"_s, u"林场"_s), u"0.00"_s);
    // Nothing is left in either list.
    EXPECT_EQ(open(u"应付帐款"_s)->m_nRowCount, 1);
    EXPECT_EQ(open(u"应收帐款"_s)->m_nRowCount, 1);
}

// A sale whose only line was taken back still owes its 其它收入 on credit: 应收帐款 lists it as a
// row of its own, which 算应收款 counts and 结帐 settles; nothing of it can be typed over.
TEST_P(CreditListsDlgTest, AFeeLeftWithoutLinesIsListedAndSettled)
{
    if (!m_shop)
        return;
    const qint64 sale = addSale({{2, 35}}, 30);
    const qint64 line = scalar(u"SELECT 序号 FROM 销货明细"_s).toLongLong();
    ASSERT_TRUE(ReturnLine(PostingContextFromApp(), {CDocumentMode::Sales, 0, line, false, {}},
                           [](const QString&) { return true; })
                    .done);
    EXPECT_EQ(owed(u"客户"_s, u"王五"_s), u"30.00"_s);
    {
        auto dlg = open(u"应收帐款"_s);
        ASSERT_EQ(dlg->m_nRowCount, 2);
        EXPECT_EQ(dlg->fieldText(1, 2), QString::number(sale));
        EXPECT_EQ(dlg->fieldText(1, 5), u"其它收入"_s);
        EXPECT_EQ(dlg->fieldText(1, 11), u"赊帐"_s);
        EXPECT_EQ(dlg->fieldText(1, 12), u"王五"_s);
        EXPECT_EQ(amountBox(*dlg), u"30.00"_s);
        for (int g = 1; g <= dlg->m_nFieldCount; ++g)
            EXPECT_TRUE(dlg->m_grid.GetItemState(1, g) & GRIDIS_READONLY) << g;
        dlg->m_grid.SetFocusCell(1, 7);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(dlg.get(), u"settleButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入30.00元现金吗?"_s});
        EXPECT_EQ(dlg->fieldText(1, 11), u"现金"_s);
        EXPECT_EQ(amountBox(*dlg), u"0.00"_s);
    }
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(sale)).toDouble(), 30);
    EXPECT_EQ(scalar(u"SELECT 应收金额 FROM 销货单"_s).toDouble(),
              scalar(u"SELECT 已收金额 FROM 销货单"_s).toDouble());
    EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 1030);
    EXPECT_DOUBLE_EQ(ledger(u"债权"_s), 0);
    EXPECT_EQ(scalar(u"SELECT 收支名称 FROM 收支明细表 ORDER BY 序号 DESC"_s).toString(),
              u"销售单[%1]收款:其它收入"_s.arg(sale));
    EXPECT_EQ(owed(u"客户"_s, u"王五"_s), u"0.00"_s);
    EXPECT_EQ(open(u"应收帐款"_s)->m_nRowCount, 1);
}

// The fee stays with its receipt whichever of its lines a date range shows: March lists the line
// dated in March and the receipt's 其它支出, April the line dated in April; each 金额 is what
// 算应付款 gives for the same month, and together they are what the receipt owes.
TEST_P(CreditListsDlgTest, ADateRangeShowsTheFeeWithItsDocument)
{
    if (!m_shop)
        return;
    addReceipt({{10, 5}, {3, 20}}, 29.5);
    db().execute(u"UPDATE 进货明细 SET 日期=? WHERE 数量=3"_s, {QDateTime(QDate(2024, 4, 2), {})});
    const struct
    {
        QString from, to;
        int rows;
        QString amount;
    } cases[] = {
        {u"2024-3-1"_s, u"2024-3-31"_s, 2, u"79.50"_s},
        {u"2024-4-1"_s, u"2024-4-30"_s, 1, u"60.00"_s},
    };
    auto dlg = open(u"应付帐款"_s);
    EXPECT_EQ(amountBox(*dlg), u"139.50"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        showDates(*dlg, c.from, c.to);
        EXPECT_EQ(dlg->m_nRowCount, c.rows + 1);
        EXPECT_EQ(amountBox(*dlg), c.amount);
        EXPECT_EQ(PartnerCreditBalance(db(), u"供应商"_s, u"林场"_s, c.from, c.to), c.amount);
    }

    // March settled whole: April's line is what is left.
    showDates(*dlg, u"2024-3-1"_s, u"2024-3-31"_s);
    dlg->m_grid.SetFocusCell(1, 7);
    settleAllRowsShown();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(dlg.get(), u"settleButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实支出79.50元现金吗?"_s});
    EXPECT_EQ(owed(u"供应商"_s, u"林场"_s), u"0.00"_s);
    EXPECT_EQ(PartnerCreditBalance(db(), u"供应商"_s, u"林场"_s, u"2024-4-1"_s, u"2024-4-30"_s),
              u"60.00"_s);
    EXPECT_DOUBLE_EQ(ledger(u"债务"_s), -60);
    EXPECT_EQ(open(u"应付帐款"_s)->m_nRowCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, CreditListsDlgTest, shopEngines(), ShopEngineName());

} // namespace
