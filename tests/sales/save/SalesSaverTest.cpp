/*
 * Puts whole sales through CSalesSaver and compares products, stock rows, statistics, header,
 * ledger and log with sums worked out by hand. Refused sales are judged by what is absent: no line
 * rows, an unchanged balance and, where a check refuses, no question asked. Answers are queued in
 * m_answers before a save and the questions put are found in m_questions afterwards; both live as
 * long as the test, so tests with several saves clear or refill them. Tests that loop over cases
 * either reset the tables in each round or let the figures build up on purpose.
 */
#include "SalesFixture.h"

#include "platform/db/Backend.h"
#include "platform/text/GbkText.h"
#include "posting/DocumentRows.h"

#include <QFile>
#include <thread>

using namespace salesline;

namespace {

class SalesSaverTest : public SalesFixture
{
protected:
    // The worked cash sale: 2 书桌 at 10.00 from 成品库, cost 6, serial B7; 其它收入 5, 其它支出 1.
    CSalesDocument workedSale()
    {
        // Adds the product itself, so a test using this sale does not call addDesk again.
        addDesk();
        CSalesDocument doc = document();
        doc.credit = false;
        doc.otherIncome = 5;
        doc.otherExpense = 1;
        // 2 × 10.00 + 5 − 1 = 24, the sum the question quotes and the ledger receives.
        doc.total = 24;
        doc.docNo = u"0012"_s;
        CSalesLine l = saleLine(doc, m_desk, u"2"_s, u"10.00"_s);
        l[kSerials] = u"B7"_s;
        doc.lines = {l};
        return doc;
    }
};

TEST_P(SalesSaverTest, WorkedCashSalePostsStockStatisticsHeaderAndLedger)
{
    if (!ready())
        return;
    CSalesDocument doc = workedSale();
    const CSalesSaveResult result = save(doc);
    ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(m_questions, QStringList{u"确实收入24.00元现金吗?"_s});

    db::Recordset out(conn(), u"SELECT * FROM 出入库明细"_s);
    ASSERT_EQ(out.recordCount(), 1);
    EXPECT_EQ(out.value(u"数量"_s).toDouble(), 2);
    EXPECT_EQ(out.value(u"出入库"_s).toString(), u"出库"_s);
    EXPECT_EQ(out.value(u"理由"_s).toString(), u"销售出库"_s);
    EXPECT_EQ(out.value(u"单价"_s).toDouble(), 10);
    EXPECT_EQ(out.value(u"出入库单编码"_s).toInt(), 0);
    EXPECT_EQ(out.value(u"单据编号"_s).toString(), doc.docKey);
    EXPECT_EQ(out.value(u"备注"_s).toString(), u"销售自动增加"_s);
    EXPECT_EQ(out.value(u"产品类别"_s).toString(), u"办公"_s);

    // Both counts go from 300 to 298, 零售价 takes the price of the sale, and the sold serial B7
    // leaves the list A1,B7.
    EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 298);
    EXPECT_EQ(product(m_desk, u"库存数"_s).toDouble(), 298);
    EXPECT_EQ(product(m_desk, u"出库数"_s).toDouble(), 2);
    EXPECT_EQ(product(m_desk, u"零售价"_s).toDouble(), 10);
    EXPECT_EQ(product(m_desk, u"产品编号"_s).toString(), u"A1"_s);

    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"7日"_s).toDouble(), 2);
    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"小计"_s).toDouble(), 2);
    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"合计"_s).toDouble(), 2);

    // The header figures include the extras: 服务费 is 5 − 1 = 4, and 利润 is 2 × (10 − 6) + 4 = 12.
    // The warehouse code comes out as 003, that of the line's store, although the document started
    // with 001.
    EXPECT_EQ(header(doc, u"应收金额"_s).toDouble(), 24);
    EXPECT_EQ(header(doc, u"已收金额"_s).toDouble(), 24);
    EXPECT_EQ(header(doc, u"利润"_s).toDouble(), 12);
    EXPECT_EQ(header(doc, u"服务费"_s).toDouble(), 4);
    EXPECT_EQ(header(doc, u"仓库代号"_s).toString(), u"003"_s);
    EXPECT_EQ(header(doc, u"单据编号"_s).toString(), u"0012"_s);

    db::Recordset journal(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号"_s);
    // The first row is the opening one with 490, so the sale is read from the second: 490 + 24 =
    // 514.
    ASSERT_EQ(journal.recordCount(), 2);
    journal.moveNext();
    EXPECT_EQ(journal.value(u"收"_s).toDouble(), 24);
    EXPECT_EQ(journal.value(u"现金"_s).toDouble(), 514);
    EXPECT_EQ(journal.value(u"债权"_s).toDouble(), 0);
    EXPECT_EQ(journal.value(u"收支名称"_s).toString(), u"销售单["_s + doc.docKey + u"]收款"_s);
    EXPECT_EQ(journal.value(u"收支类别"_s).toString(), u"销售"_s);
    EXPECT_EQ(journal.value(u"支付方式"_s).toString(), u"现金"_s);
    EXPECT_EQ(balance(u"现金"_s), 514);

    db::Recordset log(conn(), u"SELECT * FROM 操作记录"_s);
    ASSERT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.value(u"操作模块"_s).toString(), u"销售单"_s);
    EXPECT_EQ(log.value(u"操作内容"_s).toString(),
              u"销售单编码:"_s + doc.docKey + u" 单据编号:0012"_s);
    EXPECT_EQ(count(u"销货明细"_s), 1);
    // The file keeps the number as typed, zeros included, while the next number is counted from
    // its value: 0012 gives 13.
    EXPECT_EQ(text::readFirstLine(DocumentNumberFile(m_context.appFolder, u"销售单"_s)), u"0012"_s);
    EXPECT_EQ(NextDocumentNumber(m_context.appFolder, u"销售单"_s), u"13"_s);
}

// After the 2 pieces of 7 May, three sales of 3 pieces follow on the 8th, 9th and 10th. Each day
// column holds its own 3 while 合计 and 小计 grow to 5, 8 and 11.
TEST_P(SalesSaverTest, SecondSaleCountsOnItsDayAndSerialsGo)
{
    if (!ready())
        return;
    CSalesDocument first = workedSale();
    ASSERT_TRUE(save(first).saved);
    // A sold serial that is not on the list, A9, is passed over. With nothing sold the list is
    // still tidied: ,A1,,A3, becomes A1,A3.
    const struct
    {
        QString list, sold, left;
    } serials[] = {{u"A1,A2,A3"_s, u"A2"_s, u"A1,A3"_s},
                   {u"A1,A2,A3"_s, u"A2,A9"_s, u"A1,A3"_s},
                   {u",A1,,A3,"_s, u""_s, u"A1,A3"_s}};
    int day = 8;
    double total = 2;
    for (const auto& c : serials) {
        conn().execute(u"UPDATE 产品 SET 产品编号=%1"_s.arg(db::quote(c.list)));
        // Moving the clock is what moves the sale to another day column.
        m_context.now = QDateTime(QDate(2012, 5, day), QTime(9, 0));
        CSalesDocument doc = document();
        doc.credit = false;
        CSalesLine l = saleLine(doc, m_desk, u"3"_s, u"10"_s);
        l[kSerials] = c.sold;
        doc.lines = {l};
        ASSERT_TRUE(save(doc).saved);
        total += 3;
        EXPECT_EQ(product(m_desk, u"产品编号"_s).toString(), c.left);
        EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"%1日"_s.arg(day)).toDouble(), 3);
        EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"合计"_s).toDouble(), total);
        EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"小计"_s).toDouble(), total);
        ++day;
    }
    // All four sales fall in May 2012, so they share one statistics row.
    EXPECT_EQ(count(u"产品类别月销售统计"_s), 1);
}

// The products of a sale are read once: a second line of the same product starts from what the
// first left (stock, serial list).
TEST_P(SalesSaverTest, LinesOfOneProductPostOneAfterTheOther)
{
    if (!ready())
        return;
    addDesk();
    conn().execute(u"UPDATE 产品 SET 产品编号='A1,A2,A3'"_s);
    CSalesDocument doc = document();
    doc.credit = false;
    CSalesLine first = saleLine(doc, m_desk, u"2"_s, u"10"_s);
    first[kSerials] = u"A2"_s;
    CSalesLine second = saleLine(doc, m_desk, u"3"_s, u"12"_s);
    second[kSerials] = u"A3"_s;
    doc.lines = {first, second};
    ASSERT_TRUE(save(doc).saved);
    // 300 − 2 − 3 = 295. Had the second line started from the stored product again, the result
    // would be 297 and the list A1,A2. The price left behind is that of the last line, 12.
    EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 295);
    EXPECT_EQ(product(m_desk, u"库存数"_s).toDouble(), 295);
    EXPECT_EQ(product(m_desk, u"出库数"_s).toDouble(), 5);
    EXPECT_EQ(product(m_desk, u"零售价"_s).toDouble(), 12);
    EXPECT_EQ(product(m_desk, u"产品编号"_s).toString(), u"A1"_s);
    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"合计"_s).toDouble(), 5);
    EXPECT_EQ(count(u"出入库明细"_s), 2);
}

// One sale with the figures it should leave. The fields ending in Move are differences from the
// opening state of cash 490, 债权 0, 债务 0 and 300 in the warehouse, not balances.
struct MoneyCase
{
    const char* name;
    bool credit;
    double advance;
    QVector<std::tuple<QString, QString, QString, QString, QString>>
        lines; // qty price cost store pay
    // The last question put, the one about the money.
    QString question;
    double due, paid, profit;
    // Rows added to the opening one. With 0 the income and journalCredit below are not compared.
    int journalRows;
    double income, journalCredit, cashMove, creditMove, debtMove;
    double warehouseMove;
};

// CreditWithAdvance: 2 × 50 + 30 = 130 due, 40 paid, 90 left owing; the profit is 2 × 20 + 10 =
// 50. Without an advance no ledger row is added, yet 债权 still rises by 100. Goods passed through
// (现进现出) never touch the warehouse: in cash the question names the full 100 but only 100 − 70 = 30
// is booked as income, on credit 债权 rises by 100 and 债务 moves by −70.
const MoneyCase kMoneyCases[] = {
    {"CreditWithAdvance",
     true,
     40,
     {{u"2"_s, u"50"_s, u"30"_s, u"成品库"_s, u"赊帐"_s},
      {u"1"_s, u"30"_s, u"20"_s, u"成品库"_s, u"赊帐"_s}},
     u"确实赊帐90.00元吗?"_s,
     130,
     40,
     50,
     1,
     40,
     90,
     40,
     90,
     0,
     -3},
    {"CreditWithoutAdvance",
     true,
     0,
     {{u"2"_s, u"50"_s, u"30"_s, u"成品库"_s, u"赊帐"_s}},
     u"确实赊帐100.00元吗?"_s,
     100,
     0,
     40,
     0,
     0,
     0,
     0,
     100,
     0,
     -2},
    {"PassedThroughInCash",
     false,
     0,
     {{u"1"_s, u"100"_s, u"70"_s, u"现进现出"_s, u"现金"_s}},
     u"确实收入100.00元现金吗?"_s,
     100,
     100,
     30,
     1,
     30,
     0,
     30,
     0,
     0,
     0},
    {"PassedThroughOnCredit",
     true,
     0,
     {{u"1"_s, u"100"_s, u"70"_s, u"现进现出"_s, u"赊帐"_s}},
     u"确实赊帐100.00元吗?"_s,
     100,
     0,
     30,
     0,
     0,
     0,
     0,
     100,
     -70,
     0},
    // Three lines of 0.333 make 0.99: each line is taken to cents, in the question as well.
    {"ThirdsToCents",
     false,
     0,
     {{u"1"_s, u"0.333"_s, u"0"_s, u"门店"_s, u"现金"_s},
      {u"1"_s, u"0.333"_s, u"0"_s, u"门店"_s, u"现金"_s},
      {u"1"_s, u"0.333"_s, u"0"_s, u"门店"_s, u"现金"_s}},
     u"确实收入0.99元现金吗?"_s,
     0.99,
     0.99,
     0.99,
     1,
     0.99,
     0,
     0.99,
     0,
     0,
     0},
};

TEST_P(SalesSaverTest, MoneyCasesPostTheLedgerAsTheyShould)
{
    if (!ready())
        return;
    addDesk();
    for (const MoneyCase& c : kMoneyCases) {
        SCOPED_TRACE(c.name);
        // Keeps only the oldest ledger row and resets its balances and the warehouse count, so
        // each case starts from the same figures whatever the one before it posted.
        conn().execute(u"DELETE FROM 收支明细表 WHERE 序号<>(SELECT MIN(序号) FROM 收支明细表)"_s);
        conn().execute(u"UPDATE 收支明细表 SET 现金=490, 债权=0, 债务=0"_s);
        conn().execute(u"UPDATE 产品 SET 仓库数=300"_s);
        m_questions.clear();
        CSalesDocument doc = document();
        doc.credit = c.credit;
        doc.advance = c.advance;
        double total = 0;
        for (const auto& [qty, price, cost, store, pay] : c.lines) {
            doc.lines.append(saleLine(doc, m_desk, qty, price, cost, store, pay, u"客甲"_s));
            // Left unrounded on purpose: three lines of 0.333 give 0.999 here, while the header
            // must show 0.99, the sum of the lines taken to cents.
            total += qty.toDouble() * price.toDouble();
        }
        doc.total = total;
        ASSERT_TRUE(save(doc).saved);
        // Only the last question is compared, since a customer not yet known and the advance of a
        // credit sale are asked about first.
        EXPECT_EQ(m_questions.last(), c.question);
        EXPECT_DOUBLE_EQ(header(doc, u"应收金额"_s).toDouble(), c.due);
        EXPECT_DOUBLE_EQ(header(doc, u"已收金额"_s).toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(header(doc, u"利润"_s).toDouble(), c.profit);
        EXPECT_EQ(count(u"收支明细表"_s), 1 + c.journalRows);
        if (c.journalRows == 1) {
            db::Recordset journal(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号 DESC"_s);
            EXPECT_DOUBLE_EQ(journal.value(u"收"_s).toDouble(), c.income);
            EXPECT_DOUBLE_EQ(journal.value(u"债权"_s).toDouble(), c.journalCredit);
            // The journal row shows the balance the posting leaves, advance and all.
            EXPECT_DOUBLE_EQ(journal.value(u"现金"_s).toDouble(), 490 + c.cashMove);
            EXPECT_EQ(journal.value(u"支付方式"_s).toString(), c.credit ? u"债权"_s : u"现金"_s);
        }
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), 490 + c.cashMove);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s), c.creditMove);
        EXPECT_DOUBLE_EQ(balance(u"债务"_s), c.debtMove);
        EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 300 + c.warehouseMove);
        EXPECT_EQ(header(doc, u"客户名"_s).toString(), u"客甲"_s);
    }
}

// The cases run on the same product without a reset, so the figures of each are what all sales up
// to it have left; changing or moving one shifts those after it.
TEST_P(SalesSaverTest, StoreWordsDecideStockAndStockOutRows)
{
    if (!ready())
        return;
    addDesk();
    // 10 in the shop and 300 in the warehouse make 310, which keeps 库存数 equal to the sum checked
    // after each sale.
    conn().execute(u"UPDATE 产品 SET 门店数=10, 库存数=310"_s);
    const struct
    {
        QString store, price;
        double shop, warehouse, out;
        int rows;
    } cases[] = {
        {u"门店"_s, u"-5"_s, 7, 300, 0, 0},   // the shop moves whatever the price
        {u"门店"_s, u"5"_s, 4, 300, 0, 1},    // a row, but 出库数 stays for the shop
        {u"成品库"_s, u"-5"_s, 4, 300, 0, 1}, // a warehouse does not move below 0
        {u"成品库"_s, u"5"_s, 4, 297, 3, 2},
        {u"现进现卖"_s, u"5"_s, 4, 297, 3, 2}, // no stock, no row
    };
    for (const auto& c : cases) {
        CSalesDocument doc = document();
        doc.credit = false;
        doc.lines = {saleLine(doc, m_desk, u"3"_s, c.price, u"1"_s, c.store)};
        ASSERT_TRUE(save(doc).saved);
        SCOPED_TRACE(c.store.toStdString() + " " + c.price.toStdString());
        EXPECT_EQ(product(m_desk, u"门店数"_s).toDouble(), c.shop);
        EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), c.warehouse);
        // The total has to follow whichever of the two counts moved, for example 7 + 300 after the
        // first case.
        EXPECT_EQ(product(m_desk, u"库存数"_s).toDouble(), c.shop + c.warehouse);
        EXPECT_EQ(product(m_desk, u"出库数"_s).toDouble(), c.out);
        // The sale price becomes 零售价 even when it is negative or no stock moves.
        EXPECT_EQ(product(m_desk, u"零售价"_s).toDouble(), c.price.toDouble());
        EXPECT_EQ(count(u"出入库明细"_s), c.rows);
    }
    // Without 销货时减少库存 the counts stay, the price and unit still change.
    CSalesDocument doc = document();
    doc.credit = false;
    doc.reduceStock = false;
    doc.autoStockOut = false;
    CSalesLine l = saleLine(doc, m_desk, u"3"_s, u"8"_s, u"1"_s, u"门店"_s);
    l[kUnit] = u"套"_s;
    doc.lines = {l};
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(product(m_desk, u"门店数"_s).toDouble(), 4);
    EXPECT_EQ(product(m_desk, u"零售价"_s).toDouble(), 8);
    EXPECT_EQ(product(m_desk, u"单位"_s).toString(), u"套"_s);
    // Six sales of 3 pieces: statistics count each of them, including those that moved no stock.
    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"合计"_s).toDouble(), 18);
}

// The four lines are one without a code, one with an unknown code, one from the warehouse and one
// passed through. The two without a product give notices in the report but do not stop the sale.
TEST_P(SalesSaverTest, LinesWithoutProductAreStoredButNotPostedAndToldAfterwards)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document();
    doc.credit = false;
    CSalesLine noCode = saleLine(doc, m_desk, u"1"_s, u"5"_s);
    noCode[kCode].clear();
    doc.lines = {noCode, saleLine(doc, 999, u"1"_s, u"7"_s), saleLine(doc, m_desk, u"1"_s, u"9"_s),
                 saleLine(doc, m_desk, u"1"_s, u"4"_s, u"1"_s, u"现进现出"_s)};
    const CSalesSaveResult result = save(doc);
    ASSERT_TRUE(result.saved);
    EXPECT_EQ(result.report.Texts(),
              (QStringList{u"产品编码为空,未处理!"_s, u"产品库中无编码为“999”的产品!"_s}));
    EXPECT_EQ(count(u"销货明细"_s), 4);
    // Only the lines with a product are charged: 9 + 4 = 13, not the 25 of all four.
    EXPECT_EQ(header(doc, u"应收金额"_s).toDouble(), 13);
    // Of the two posted lines just the one from 成品库 takes a piece from the warehouse.
    EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 299);
    // The passed-through line counts under the product its code names.
    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"合计"_s).toDouble(), 2);
}

TEST_P(SalesSaverTest, ANameWithAQuoteIsBoundAndCounts)
{
    if (!ready())
        return;
    // This product has no 规格型号, so its statistics key is the bare name without brackets.
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"A'B 桌"_s}, {u"仓库数"_s, 5.0}});
    CSalesDocument doc = document();
    doc.credit = true;
    CSalesLine l =
        saleLine(doc, code, u"1"_s, u"5"_s, u"1"_s, u"成品库"_s, u"赊帐"_s, u"O'Brien"_s);
    l[kName] = u"A'B 桌"_s;
    doc.lines = {l};
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(statistic(u"A'B 桌"_s, u"合计"_s).toDouble(), 1);
    // The customer was unknown and the empty answer queue says yes, so the sale adds him; the
    // doubled quote is the SQL spelling of O'Brien.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 客户 WHERE 客户名='O''Brien'"_s).toInt(), 1);
    EXPECT_EQ(product(code, u"仓库数"_s).toDouble(), 4);
}

TEST_P(SalesSaverTest, StatisticsKeyIsCutToFiftyBytesOnACharacterBoundary)
{
    if (!ready())
        return;
    // Blanks around the name are dropped, and a model of blanks only adds no brackets.
    EXPECT_EQ(SalesStatisticsKey(u"书桌 "_s, u"  "_s), u"书桌"_s);
    // The letter takes 1 byte and each 桌 takes 2 in GBK: 24 of them make 49 bytes and a 25th would
    // make 51, so the key stops at 49 rather than keep half a character.
    const QString key = SalesStatisticsKey(u"a"_s + QString(30, u'桌'), u"x"_s);
    EXPECT_EQ(key, u"a"_s + QString(24, u'桌'));
    EXPECT_EQ(text::gbkLength(key), 49);
}

// The empty customer is a check: refused before 客甲 of line 1 is asked about, and before the
// number and customer files are written.
TEST_P(SalesSaverTest, CreditSaleWithoutCustomerOnLineTwoIsRefusedBeforeAnything)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document();
    doc.credit = true;
    doc.customer = u"客甲"_s;
    doc.docNo = u"77"_s;
    // The second line's customer is two blanks, which counts as empty even though the document
    // itself names 客甲.
    doc.lines = {saleLine(doc, m_desk, u"1"_s, u"5"_s, u"1"_s, u"成品库"_s, u"赊帐"_s, u"客甲"_s),
                 saleLine(doc, m_desk, u"1"_s, u"5"_s, u"1"_s, u"成品库"_s, u"赊帐"_s, u"  "_s)};
    // The refused save asks nothing, so this answer is still queued for the save further down.
    m_answers = {true};
    const CSalesSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.report.RefusalText(), u"赊帐时，客户名不能为空！"_s);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_FALSE(QFile::exists(DocumentNumberFile(m_context.appFolder, u"销售单"_s)));
    // A preset value shows that a failed read leaves the caller's text alone.
    QString offered = u"旧"_s;
    EXPECT_FALSE(ReadDefaultCustomer(m_context.appFolder, u"销售单"_s, &offered));
    EXPECT_EQ(offered, u"旧"_s);
    EXPECT_EQ(count(u"销货明细"_s), 0);
    EXPECT_EQ(count(u"操作记录"_s), 0);
    EXPECT_EQ(count(u"客户"_s), 0);

    // A stored sale leaves its customer for the next one; the order's file stays unwritten, so
    // its box keeps its text.
    doc.lines[1][kCustomer] = u"客甲"_s;
    // The same document with the same key can be saved once the cell is filled; a refusal does not
    // use it up.
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(text::readFirstLine(DocumentNumberFile(m_context.appFolder, u"销售单"_s)), u"77"_s);
    ASSERT_TRUE(ReadDefaultCustomer(m_context.appFolder, u"销售单"_s, &offered));
    EXPECT_EQ(offered, u"客甲"_s);
    EXPECT_FALSE(ReadDefaultCustomer(m_context.appFolder, u"生产单"_s, &offered));
    EXPECT_EQ(offered, u"客甲"_s);
    EXPECT_EQ(count(u"客户"_s), 1);
}

// The money asked is the money booked: a product removed while the clerk reads the question
// would change it, so the sale is refused whole.
TEST_P(SalesSaverTest, AProductRemovedWhileTheQuestionIsReadStopsTheSale)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document();
    doc.credit = false;
    doc.lines = {saleLine(doc, m_desk, u"2"_s, u"50"_s)};
    QStringList asked;
    // Uses its own callback in place of save() because the product has to disappear between the
    // question and the posting.
    const CSalesSaveResult result = CSalesSaver(m_context).Save(doc, [&](const QString& question) {
        asked.append(question);
        conn().execute(u"DELETE FROM 产品 WHERE 产品编码="_s + QString::number(m_desk));
        return true;
    });
    EXPECT_FALSE(result.saved);
    // The clerk has agreed to 100.00. Without a product the line would no longer be charged, so
    // going on would book a different sum from the one agreed.
    EXPECT_EQ(asked, QStringList{u"确实收入100.00元现金吗?"_s});
    EXPECT_EQ(result.report.RefusalText(), u"产品库已被其它工作站改变，单据未保存，请重新保存！"_s);
    EXPECT_EQ(count(u"销货明细"_s), 0);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_EQ(balance(u"现金"_s), 490);
}

TEST_P(SalesSaverTest, UnknownCustomerIsAskedOnceAndAPendingOneIsKnown)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document();
    doc.credit = true;
    doc.advance = 200;
    // 200 + 200 + 100 = 500, less the advance of 200, leaves the 300 named in the credit question.
    // 客乙 with a trailing blank is the same customer as 客乙 and is not asked about twice.
    doc.lines = {
        saleLine(doc, m_desk, u"1"_s, u"200"_s, u"1"_s, u"成品库"_s, u"赊帐"_s, u"客乙"_s),
        saleLine(doc, m_desk, u"1"_s, u"200"_s, u"1"_s, u"成品库"_s, u"赊帐"_s, u"客乙 "_s),
        saleLine(doc, m_desk, u"1"_s, u"100"_s, u"1"_s, u"成品库"_s, u"赊帐"_s, u"客丙"_s)};
    // 客丙 is waiting to be written along with the document, and that is enough for him to count as
    // known.
    CPendingLineWrites pending;
    pending.partner = CustomerColumns();
    pending.partnerName = u"客丙"_s;
    pending.points = 5;
    doc.pending = {pending};
    // Yes to adding 客乙, yes to the 200 in cash, no to the 300 on credit.
    m_answers = {true, true, false};
    EXPECT_FALSE(save(doc).saved);
    EXPECT_EQ(m_questions, (QStringList{u"客户库中没有“客乙”,是否现在将其加入客户库？"_s,
                                        u"确实收入200.00元现金吗?"_s, u"确实赊帐300.00元吗?"_s}));
    // The customer agreed to stays in the table although the sale was then declined. The pending
    // 客丙 is not there, because pending rows are not written without the sale.
    db::Recordset added(conn(), u"SELECT * FROM 客户"_s);
    ASSERT_EQ(added.recordCount(), 1);
    EXPECT_EQ(added.value(u"客户名"_s).toString(), u"客乙"_s);
    EXPECT_FALSE(added.value(u"客户类别"_s).isValid());
    EXPECT_EQ(count(u"销货明细"_s), 0);

    // Declining the addition stops before the confirmation.
    m_questions.clear();
    // 客乙 was stored by the first attempt and has to be removed, or he would not be asked about
    // again.
    conn().execute(u"DELETE FROM 客户"_s);
    m_answers = {false};
    EXPECT_FALSE(save(doc).saved);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_EQ(count(u"客户"_s), 0);
}

TEST_P(SalesSaverTest, RemarkOfTwentySixCharactersIsRefusedBeforeAnyWrite)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document();
    doc.credit = false;
    doc.docNo = u"5"_s;
    // The limit is counted in bytes: 26 characters take 52, one character over the 50 allowed.
    doc.remark = QString(26, u'备');
    doc.lines = {saleLine(doc, m_desk, u"1"_s, u"5"_s)};
    const CSalesSaveResult refused = save(doc);
    EXPECT_EQ(refused.report.RefusalText(), u"备注长度不能大于50！"_s);
    EXPECT_FALSE(QFile::exists(DocumentNumberFile(m_context.appFolder, u"销售单"_s)));
    EXPECT_TRUE(m_questions.isEmpty());

    // 25 characters are stored, after the "[k]" 读订单 left.
    doc.remark = QString(25, u'备');
    // The link is put in front after the length check, so the stored remark may exceed 50 bytes: 4
    // + 50 = 54 here.
    doc.orderLink = u"[12]"_s;
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(header(doc, u"备注"_s).toString(), u"[12]"_s + QString(25, u'备'));
    // The joined remark is also written back into the caller's document.
    EXPECT_EQ(doc.remark, u"[12]"_s + QString(25, u'备'));
}

// A document without lines counts as saved, but its header is only marked 无效, and the number and
// customer it carries are not remembered in the files.
TEST_P(SalesSaverTest, EmptyDocumentIsSetAsideWithoutFilesOrLog)
{
    if (!ready())
        return;
    CSalesDocument doc = document();
    doc.docNo = u"9"_s;
    doc.customer = u"客甲"_s;
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(header(doc, u"备注"_s).toString(), u"无效"_s);
    EXPECT_EQ(count(u"操作记录"_s), 0);
    EXPECT_FALSE(QFile::exists(DocumentNumberFile(m_context.appFolder, u"销售单"_s)));
    EXPECT_FALSE(QFile::exists(m_context.appFolder + u"销售单默认销售客户.txt"_s));
    // The key of the set-aside document is handed out again, so an empty save uses up no number.
    EXPECT_EQ(CSalesSaver(m_context).Reserve(u"销售单"_s, u"001"_s), doc.docKey.toLongLong());
}

TEST_P(SalesSaverTest, LineCheckRefusesOrCutsBeforeAnything)
{
    if (!ready())
        return;
    addDesk();
    CSalesDocument doc = document();
    doc.credit = false;
    CSalesLine bad = saleLine(doc, m_desk, u"12a"_s, u"5"_s);
    // The faulty line comes second, behind a good one, so the check must go through the whole
    // document before a line is stored.
    doc.lines = {saleLine(doc, m_desk, u"1"_s, u"5"_s), bad};
    CSalesSaveResult result = save(doc);
    EXPECT_EQ(result.report.RefusalText(), u"12a数字中有非法字符！"_s);
    doc.lines[1][kQuantity] = u"1"_s;
    doc.lines[1][kDate] = u"2024/13"_s;
    EXPECT_EQ(save(doc).report.RefusalText(), u"2024/13日期格式不对！"_s);

    // 结帐情况 is char(4): six characters are 12 bytes, 8 too many; declining stores nothing.
    doc.lines[1][kDate].clear();
    // Thirty characters are 60 bytes, while the cut cell keeps 50.
    doc.lines[1][kRemark] = QString(30, u'长');
    m_questions.clear();
    // The second answer belongs to the question about cutting the remark; saying no to it gives up
    // the save.
    m_answers = {true, false};
    EXPECT_FALSE(save(doc).saved);
    ASSERT_EQ(m_questions.size(), 2);
    EXPECT_EQ(m_questions[1], QString(30, u'长') + u"\r\n\r\n 备注字段太长了!多了"_s +
                                  (m_questions[1].contains(u"多了10个"_s) ? u"10"_s : u"40"_s) +
                                  u"个字符。是否自动丢弃多余部分？"_s);
    EXPECT_EQ(count(u"销货明细"_s), 0);
    m_answers = {true, true};
    ASSERT_TRUE(save(doc).saved);
    // The cut is made in the caller's document too, to 25 whole characters of 2 bytes.
    EXPECT_EQ(text::gbkLength(doc.lines[1][kRemark]), 50);
    EXPECT_EQ(count(u"销货明细"_s), 2);
}

// A figure past what the books hold (a quantity of 1e300 as the grid writes it, a price of 10^15,
// an amount of 10^8 × 10^8) is refused by the check, before the money question quotes it.
TEST_P(SalesSaverTest, FiguresPastTheBooksAreRefusedBeforeTheQuestion)
{
    if (!ready())
        return;
    addDesk();
    const QString huge = u"1"_s + QString(300, u'0') + u".00"_s;
    // In the third case both figures are within the limit and only their product, 10^16, is past
    // it, so the amount needs a check of its own. The price of the second case is just one above
    // the largest allowed, 999999999999999.
    const struct
    {
        QString quantity;
        QString price;
        QString refusal;
    } cases[] = {
        {huge, u"5"_s, u"数量:"_s + huge},
        {u"1"_s, u"1000000000000000.00"_s, u"单价:1000000000000000.00"_s},
        {u"100000000"_s, u"100000000.00"_s, u"金额:"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity.left(20).toStdString());
        CSalesDocument doc = document();
        doc.credit = false;
        doc.lines = {saleLine(doc, m_desk, u"1"_s, u"5"_s),
                     saleLine(doc, m_desk, c.quantity, c.price)};
        m_questions.clear();
        const CSalesSaveResult result = save(doc);
        EXPECT_FALSE(result.saved);
        // Only start and end are compared, which leaves the amount free to be printed in whatever
        // form the engine of the check uses.
        EXPECT_TRUE(result.report.RefusalText().startsWith(c.refusal));
        EXPECT_TRUE(result.report.RefusalText().endsWith(
            u"不是一个在-999999999999999和999999999999999之间的数!"_s));
        EXPECT_TRUE(m_questions.isEmpty());
        EXPECT_EQ(count(u"销货明细"_s), 0);
        EXPECT_EQ(count(u"出入库明细"_s), 0);
    }
}

// The first line is good and could be posted; the trigger stops the second by its product name.
// All that the first had changed, from stock to statistics, must be undone with it.
TEST_P(SalesSaverTest, AnInsertFailingAtTheSecondLineLeavesNothing)
{
    if (!ready())
        return;
    addDesk();
    failInsertWhen(u"销货明细"_s, u"产品"_s, u"坏"_s);
    CSalesDocument doc = document();
    doc.credit = false;
    CSalesLine second = saleLine(doc, m_desk, u"1"_s, u"5"_s);
    second[kName] = u"坏"_s;
    doc.lines = {saleLine(doc, m_desk, u"2"_s, u"5"_s), second};
    const CSalesSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.report.RefusalText().contains(u"stopped"_s));
    EXPECT_EQ(count(u"销货明细"_s), 0);
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(count(u"产品类别月销售统计"_s), 0);
    EXPECT_EQ(count(u"操作记录"_s), 0);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 300);
    EXPECT_EQ(balance(u"现金"_s), 490);
    // The reserved header may remain, but without an amount: null and 0 are both accepted.
    EXPECT_TRUE(header(doc, u"应收金额"_s).isNull() || header(doc, u"应收金额"_s).toDouble() == 0);
}

TEST_P(SalesSaverTest, TwoWorkstationsSellingAtOnceBothCount)
{
    if (!ready())
        return;
    addDesk();
    constexpr int kSales = 200;
    // Built once before the threads start, since saleLine queries through conn(). Both threads
    // then only read it and copy it into their documents.
    const CSalesLine one = saleLine(CSalesDocument(), m_desk, u"1"_s, u"10"_s);
    auto run = [this, &one](db::Connection* connection) {
        // Each thread gets a context and a saver for its own connection; only the clock is taken
        // over from the fixture.
        CPostingContext context = withStore(contextFor(*connection));
        context.now = m_context.now;
        CSalesSaver saver(context);
        for (int i = 0; i < kSales; ++i) {
            // Not made with document(), which would reserve through the fixture's own connection;
            // the document type and warehouse code go to saveRetrying instead.
            CSalesDocument doc;
            doc.date = u"2012-05-07"_s;
            doc.credit = false;
            doc.reduceStock = true;
            doc.total = 10;
            doc.lines = {one};
            saveRetrying(saver, doc, u"销售单"_s, u"001"_s);
        }
    };
    runOnTwoConnections(run);
    // 300 − 400 = −100: stock may go below zero, and a single lost update would show as a higher
    // count.
    EXPECT_EQ(product(m_desk, u"仓库数"_s).toDouble(), 300 - 2 * kSales);
    EXPECT_EQ(statistic(u"书桌(1.2米)"_s, u"合计"_s).toDouble(), 2 * kSales);
    // Both threads start without a statistics row for the desk, so they compete to create it and
    // must end up sharing one.
    EXPECT_EQ(count(u"产品类别月销售统计"_s), 1);
    // 400 sales of 10 on top of 490 make 4490.
    EXPECT_EQ(balance(u"现金"_s), 490 + 10 * 2 * kSales);
    EXPECT_EQ(count(u"销货单"_s), 2 * kSales);
}

// TEST_P only describes the tests; this line makes each of them run once for every value of
// allEngines().
INSTANTIATE_TEST_SUITE_P(Engines, SalesSaverTest, allEngines(), EngineParamName());

} // namespace
