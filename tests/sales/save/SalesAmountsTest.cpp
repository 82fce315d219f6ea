/*
 * Runs saves from tables of cases and compares four places that have to agree: the question asked,
 * the stored lines, the header and the ledger. Two tables cover sales, with out-of-date amounts
 * and with cash and credit mixed; a third covers refusals for sales and production orders. The
 * cases of a table share one database, so the sale tests reset the ledger before each case and
 * look up lines and headers by the document's key. The refusal cases need no such reset, since
 * they must leave nothing behind.
 */
#include "SalesFixture.h"

#include "posting/DocumentRows.h"
#include "posting/FieldText.h"

#include <QFile>

using namespace salesline;

namespace {

// What a sale's save writes agrees with what it asks: every 金额 is 数量 × 单价 whatever the
// line or the total held when the clerk pressed the button, the lines decide cash or credit,
// and every check comes before the first question.
class SalesAmountsTest : public SalesFixture
{
protected:
    // Adds up what the database holds for this document alone, since lines of earlier cases stay
    // in the table.
    double storedAmounts(const CSalesDocument& doc)
    {
        return scalar(u"SELECT SUM(金额) FROM 销货明细 WHERE 销货单编码=%1"_s.arg(doc.docKey))
            .toDouble();
    }
    // Descending order puts the newest ledger row first, so this reads the row the last save added
    // or, if it added none, the opening row.
    QString journal(const QString& column)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号 DESC"_s);
        return rs.value(column).toString();
    }
    // Keeps the oldest ledger row as the opening balance of 490 in cash and no debts, so the
    // expected balances can be written as 490 plus the movement of one case. Questions and answers
    // are cleared too, because they would otherwise carry over from the case before.
    void resetLedger()
    {
        conn().execute(u"DELETE FROM 收支明细表 WHERE 序号<>(SELECT MIN(序号) FROM 收支明细表)"_s);
        conn().execute(u"UPDATE 收支明细表 SET 现金=490, 债权=0, 债务=0"_s);
        m_questions.clear();
        m_answers.clear();
    }
};

struct Line
{
    QString qty, price, amount, pay;
};

// Describes a sale whose shown amounts are out of date. In the last case the typed 100 gives way
// to 3 × 2.5 = 7.50, and 1 × 0.333 rounds to 0.33, so 7.83 is asked, stored and booked. The fields
// due, cashMove and creditMove hold the expected header amount and the changes in cash and in 债权.
struct StaleCase
{
    const char* name;
    bool credit;
    QVector<Line> lines;
    double staleTotal; // what the dialog's total box last showed
    QString question;
    double due, cashMove, creditMove;
};

// The amounts typed last never reached 金额 or the total: the save works them out itself.
const StaleCase kStaleCases[] = {
    {"PriceTypedLastInCash",
     false,
     {{u"1"_s, u"950"_s, u"   1000.00"_s, u"现金"_s}},
     1000,
     u"确实收入950.00元现金吗?"_s,
     950,
     950,
     0},
    {"QuantityTypedLastOnCredit",
     true,
     {{u"2"_s, u"1850"_s, u"   3800.00"_s, u"赊帐"_s}},
     3800,
     u"确实赊帐3700.00元吗?"_s,
     3700,
     0,
     3700},
    {"LineDeletedAfterTheTotal",
     false,
     {{u"1"_s, u"90"_s, u"   90.00"_s, u"现金"_s}},
     1190,
     u"确实收入90.00元现金吗?"_s,
     90,
     90,
     0},
    {"AmountTypedOverTheLine",
     false,
     {{u"3"_s, u"2.5"_s, u"100"_s, u"现金"_s}, {u"1"_s, u"0.333"_s, QString(), u"现金"_s}},
     100,
     u"确实收入7.83元现金吗?"_s,
     7.83,
     7.83,
     0},
};

TEST_P(SalesAmountsTest, QuestionLineHeaderAndLedgerAgreeWhateverWasTypedLast)
{
    if (!ready())
        return;
    addDesk();
    for (const StaleCase& c : kStaleCases) {
        SCOPED_TRACE(c.name);
        resetLedger();
        CSalesDocument doc = document();
        doc.credit = c.credit;
        // The wrong total goes in on purpose; after the save doc.total must hold the recalculated
        // amount.
        doc.total = c.staleTotal;
        for (const Line& l : c.lines) {
            CSalesLine line =
                saleLine(doc, m_desk, l.qty, l.price, u"1"_s, u"成品库"_s, l.pay, u"客甲"_s);
            // Set after saleLine() so that the out-of-date amount is what the save receives,
            // whatever the helper put there.
            line[kLine.amountField] = l.amount;
            doc.lines.append(line);
        }
        const CSalesSaveResult result = save(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(m_questions.last(), c.question);
        EXPECT_DOUBLE_EQ(doc.total, c.due);
        EXPECT_DOUBLE_EQ(storedAmounts(doc), c.due);
        EXPECT_DOUBLE_EQ(header(doc, u"应收金额"_s).toDouble(), c.due);
        // Money received is the cash part, so a sale on credit stores 0 here although its amount
        // due is 3700.
        EXPECT_DOUBLE_EQ(header(doc, u"已收金额"_s).toDouble(), c.cashMove);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), 490 + c.cashMove);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s), c.creditMove);
        // A sale on credit adds no ledger row, and journal() would then read the opening row, so
        // the check is limited to sales that move cash.
        if (c.cashMove != 0) {
            EXPECT_DOUBLE_EQ(journal(u"收"_s).toDouble(), c.cashMove);
        }
        // The dialog gets the 金额 it shows back from the save.
        EXPECT_EQ(doc.lines[0][kLine.amountField],
                  fieldtext::FixedText(c.lines[0].qty.toDouble() * c.lines[0].price.toDouble(), 2));
    }
}

// Sets the dialog's credit box against the payment on the lines. In the mixed case the cash line
// gives 2 × 50 = 100 and the other income of 5 joins it because the box says cash, so 105 is paid,
// 30 goes on credit and 135 is due.
struct PaymentCase
{
    const char* name;
    bool creditBox;
    double otherIncome;
    QVector<Line> lines; // amounts left to the save
    QStringList questions;
    QStringList storedPayments;
    double due, paid, cashMove, creditMove;
    QString method; // 支付方式 of the journal row; "" = no row
};

const PaymentCase kPaymentCases[] = {
    // The box still says cash, every line was set to 赊帐: a credit sale.
    {"LinesOnCreditUnderTheCashBox",
     false,
     0,
     {{u"2"_s, u"50"_s, {}, u"赊帐"_s}},
     {u"确实赊帐100.00元吗?"_s},
     {u"赊帐"_s},
     100,
     0,
     0,
     100,
     {}},
    {"LinesInCashUnderTheCreditBox",
     true,
     5,
     {{u"2"_s, u"50"_s, {}, u"现金"_s}},
     {u"确实收入105.00元现金吗?"_s},
     {u"现金"_s},
     105,
     105,
     105,
     0,
     u"现金"_s},
    // Mixed: both amounts are asked, 其它收入 going with the box.
    {"MixedAsksBoth",
     false,
     5,
     {{u"2"_s, u"50"_s, {}, u"现金"_s}, {u"1"_s, u"30"_s, {}, u"赊帐"_s}},
     {u"确实收入105.00元现金吗?"_s, u"确实赊帐30.00元吗?"_s},
     {u"现金"_s, u"赊帐"_s},
     135,
     105,
     105,
     30,
     u"现金"_s},
    // A line left without 结帐情况 takes the box's, and is stored so.
    {"EmptyPaymentTakesTheBox",
     true,
     0,
     {{u"1"_s, u"40"_s, {}, QString()}},
     {u"确实赊帐40.00元吗?"_s},
     {u"赊帐"_s},
     40,
     0,
     0,
     40,
     {}},
};

TEST_P(SalesAmountsTest, TheLinesDecideCashOrCreditAndTheQuestionsSayWhatIsBooked)
{
    if (!ready())
        return;
    addDesk();
    // With 客甲 already a customer, the whole list of questions can be compared, and it holds
    // nothing but the amounts.
    conn().execute(u"INSERT INTO 客户 (客户名) VALUES ('客甲')"_s);
    for (const PaymentCase& c : kPaymentCases) {
        SCOPED_TRACE(c.name);
        resetLedger();
        CSalesDocument doc = document();
        doc.credit = c.creditBox;
        doc.otherIncome = c.otherIncome;
        for (const Line& l : c.lines)
            doc.lines.append(
                saleLine(doc, m_desk, l.qty, l.price, u"1"_s, u"成品库"_s, l.pay, u"客甲"_s));
        const CSalesSaveResult result = save(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(m_questions, c.questions);
        // Reading by 序号 returns the lines in the order they were stored, so the payments can be
        // compared with the case's list one by one.
        db::Recordset lines(
            conn(),
            u"SELECT 结帐情况 FROM 销货明细 WHERE 销货单编码=%1 ORDER BY 序号"_s.arg(doc.docKey));
        QStringList payments;
        for (; !lines.isEOF(); lines.moveNext())
            payments.append(lines.value(0).toString().trimmed());
        EXPECT_EQ(payments, c.storedPayments);
        EXPECT_DOUBLE_EQ(header(doc, u"应收金额"_s).toDouble(), c.due);
        EXPECT_DOUBLE_EQ(header(doc, u"已收金额"_s).toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), 490 + c.cashMove);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s), c.creditMove);
        // The opening row counts as one. A sale on credit alone raises 债权 without adding a row;
        // one with cash in it adds a single row, even when part of it goes on credit.
        EXPECT_EQ(count(u"收支明细表"_s), c.method.isEmpty() ? 1 : 2);
        if (!c.method.isEmpty()) {
            EXPECT_EQ(journal(u"支付方式"_s), c.method);
            EXPECT_DOUBLE_EQ(journal(u"收"_s).toDouble(), c.cashMove);
            EXPECT_DOUBLE_EQ(journal(u"债权"_s).toDouble(), c.creditMove);
        }
    }
}

// Holds one bad value in an otherwise good document. The keys of cells are line positions, and
// they mean different things for the two document types: 6, 7, 9 and 11 are date, quantity, price
// and payment of a sale, 14 is the delivery date of an order line.
struct RefusalCase
{
    const char* name;
    QString docType;
    QString date, deliveryDate;
    QMap<int, QString> cells; // over a good line
    QString refusal;
};

// The bad dates have the right shape but do not exist: February 2024 has 29 days, April has 30,
// and there is no month 13. The unpadded 2024-2-28 serves as the good date, although the message
// shows a padded example. A lone minus sign is refused as a number.
const RefusalCase kRefusals[] = {
    {"SaleDate",
     u"销售单"_s,
     u"2024-2-30"_s,
     {},
     {},
     u"销货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"SaleDateOfLetters",
     u"销售单"_s,
     u"昨天"_s,
     {},
     {},
     u"销货日期:昨天 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"SaleLineDate",
     u"销售单"_s,
     u"2024-2-28"_s,
     {},
     {{6, u"2024-2-30"_s}},
     u"2024-2-30日期格式不对！"_s},
    {"SaleQuantity", u"销售单"_s, u"2024-2-28"_s, {}, {{7, u"1x"_s}}, u"1x数字中有非法字符！"_s},
    {"SalePrice", u"销售单"_s, u"2024-2-28"_s, {}, {{9, u"-"_s}}, u"-数字中有非法字符！"_s},
    {"SalePayment",
     u"销售单"_s,
     u"2024-2-28"_s,
     {},
     {{11, u"月结"_s}},
     u"月结：结帐情况只能是现金或赊帐！"_s},
    {"OrderDate",
     u"生产单"_s,
     u"2024-2-30"_s,
     u"2024-3-1"_s,
     {},
     u"订货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"OrderDeliveryDate",
     u"生产单"_s,
     u"2024-2-28"_s,
     u"2024-13-1"_s,
     {},
     u"交货日期:2024-13-1 不是有效的日期，正确的格式是2000-01-01。"_s},
    {"OrderLineDeliveryDate",
     u"生产单"_s,
     u"2024-2-28"_s,
     u"2024-3-1"_s,
     {{14, u"2024-4-31"_s}},
     u"2024-4-31日期格式不对！"_s},
};

TEST_P(SalesAmountsTest, EveryCheckComesBeforeTheFirstQuestionAndNothingIsWritten)
{
    if (!ready())
        return;
    addDesk();
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        m_questions.clear();
        CSalesDocument doc = document(c.docType);
        const bool order = c.docType == u"生产单"_s;
        doc.credit = false;
        doc.date = c.date;
        doc.deliveryDate = c.deliveryDate;
        doc.docNo = u"31"_s;
        doc.customer = u"客甲"_s;
        // The line starts out valid for its document type, so the refusal can come from nothing
        // but the case's own value.
        CSalesLine l = order ? line(doc, {{3, QString::number(m_desk)},
                                          {5, u"书桌"_s},
                                          {7, u"1"_s},
                                          {8, u"未下料"_s},
                                          {14, u"2024-3-1"_s},
                                          {25, u"2024-2-28"_s}})
                             : saleLine(doc, m_desk, u"1"_s, u"90"_s);
        // Gives the sale line a good date whatever the header holds, so that in the two header
        // cases the date of the document is the one at fault.
        if (!order)
            l[kDate] = u"2024-2-28"_s;
        // Applied last, so the bad value replaces the good one set above.
        for (auto it = c.cells.begin(); it != c.cells.end(); ++it)
            l[it.key()] = it.value();
        doc.lines = {l};
        const CSalesSaveResult result = save(doc);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.report.RefusalText(), c.refusal);
        EXPECT_TRUE(m_questions.isEmpty()) << m_questions.join(u'|').toStdString();
        // A refused save must not touch the two files that remember the last number and customer,
        // nor the lines, the log, the customers, the cash balance or the stock of 300.
        EXPECT_FALSE(QFile::exists(DocumentNumberFile(m_context.appFolder, c.docType)));
        EXPECT_FALSE(QFile::exists(DefaultCustomerFile(m_context.appFolder, c.docType)));
        EXPECT_EQ(count(order ? u"生产明细"_s : u"销货明细"_s), 0);
        EXPECT_EQ(count(u"操作记录"_s), 0);
        EXPECT_EQ(count(u"客户"_s), 0);
        EXPECT_EQ(balance(u"现金"_s), 490);
        EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 300);
    }
}

// An order line that carries a 单价 stores 数量 × 单价 as its 金额; one without keeps none.
TEST_P(SalesAmountsTest, OrderLinesWithAPriceStoreQuantityTimesPrice)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document(u"生产单"_s);
    // The first line stores 3 × 20 = 60 and not the 10 it carries at position 24. The second has
    // no price at position 23.
    doc.lines = {line(doc, {{3, QString::number(m_desk)},
                            {5, u"书桌"_s},
                            {7, u"3"_s},
                            {23, u"20"_s},
                            {24, u"10"_s}}),
                 line(doc, {{3, QString::number(m_desk)}, {5, u"书桌"_s}, {7, u"2"_s}})};
    ASSERT_TRUE(save(doc).saved);
    db::Recordset rs(conn(), u"SELECT 金额 FROM 生产明细 ORDER BY 序号"_s);
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_DOUBLE_EQ(rs.value(0).toDouble(), 60);
    rs.moveNext();
    // The amount must be NULL and not 0, so that a line without a price stays distinct from one
    // that costs nothing.
    EXPECT_TRUE(rs.isNull(u"金额"_s));
}

// The tests above are parameterized, so they run through this line, once for each engine that
// allEngines() supplies.
INSTANTIATE_TEST_SUITE_P(Engines, SalesAmountsTest, allEngines(), EngineParamName());

} // namespace
