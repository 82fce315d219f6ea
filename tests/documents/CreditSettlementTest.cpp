#include "DocumentFixture.h"

#include "documents/rules/CreditSettlement.h"
#include "documents/rules/Settlement.h"
#include "platform/text/GbkText.h"
#include "posting/CashLedger.h"
#include "posting/FieldText.h"
#include "posting/StaleScreen.h"

#include <numeric>

namespace {

class CreditSettlementTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        const qint64 row = EnsureLedgerBalanceRow(conn(), m_context.now);
        conn().execute(
            u"UPDATE 收支明细表 SET 现金=500, 债权=300, 债务=-200 WHERE 序号=%1"_s.arg(row));
    }

    // A credit line of product 5.
    qint64 creditLine(qint64 sale, double quantity, double price, QMap<QString, QVariant> more = {})
    {
        more.insert(u"产品编码"_s, 5);
        return addSaleLine(sale, quantity, price, u"赊帐"_s, more);
    }
    CCreditLine lineOf(const QString& table, qint64 serial)
    {
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 序号=%2"_s.arg(table).arg(serial));
        return {fieldtext::FieldText(rs, 0),         fieldtext::FieldText(rs, 1),
                fieldtext::FieldText(rs, 2),         fieldtext::FieldText(rs, 4),
                fieldtext::FieldText(rs, u"数量"_s), fieldtext::FieldText(rs, u"单价"_s)};
    }
    CCreditSettleResult settle(CTradeMode mode, const QVector<CCreditLine>& lines,
                               bool answer = true)
    {
        m_questions.clear();
        return SettleCreditLines(m_context, mode, lines, [&](const QString& q) {
            m_questions.append(q);
            return answer;
        });
    }
    QVariant balance(const QString& column)
    {
        return scalar(u"SELECT %1 FROM 收支明细表 ORDER BY 序号"_s.arg(column));
    }
    // Journal rows in order: one column's values.
    QVariantList journal(const QString& column)
    {
        QVariantList values;
        db::Recordset rs(
            conn(),
            u"SELECT %1 FROM 收支明细表 WHERE 收支类别<>'合计项' ORDER BY 序号"_s.arg(column));
        for (; !rs.isEOF(); rs.moveNext())
            values.append(rs.value(0));
        return values;
    }
    double line(const QString& table, qint64 serial, const QString& column)
    {
        return valueOf(table, column, u"序号=%1"_s.arg(serial)).toDouble();
    }

    QStringList m_questions;
};

// The clerk agreed to the question while another workstation settled every listed line: nothing
// is left to settle, nothing is written, and he is told his list is stale.
TEST_P(CreditSettlementTest, NothingLeftToSettleIsToldAndWritesNothing)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    const qint64 a = creditLine(sale, 1, 100, {{u"产品"_s, u"书桌"_s}});
    const CCreditSettleResult result =
        settle(CTradeMode::Receivables, {lineOf(u"销货明细"_s, a)}, true);
    ASSERT_EQ(m_questions, QStringList{u"确实收入100.00元现金吗?"_s});
    EXPECT_TRUE(result.report.IsEmpty());

    const qint64 b = creditLine(sale, 1, 50, {{u"产品"_s, u"椅子"_s}});
    conn().execute(u"UPDATE 销货单 SET 应收金额=150 WHERE 销货单编码=%1"_s.arg(sale));
    const CCreditSettleResult stale = SettleCreditLines(
        m_context, CTradeMode::Receivables, {lineOf(u"销货明细"_s, b)}, [&](const QString&) {
            // Meanwhile, on another workstation.
            conn().execute(u"UPDATE 销货明细 SET 结帐情况='现金' WHERE 序号=%1"_s.arg(b));
            return true;
        });
    EXPECT_TRUE(stale.settled.isEmpty());
    EXPECT_EQ(stale.report.RefusalText(), u"所选的行已在其他工作站修改，请重新查询。"_s);
    EXPECT_TRUE(IsChangedElsewhere(stale.report));
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"销货单编码=%1"_s.arg(sale)).toDouble(),
                     100);
    EXPECT_EQ(journal(u"收"_s).size(), 1);
}

TEST_P(CreditSettlementTest, TwoSalesLinesSettledTogether)
{
    if (!ready())
        return;
    // A void header in front: headers are found by their key.
    addSale(u"2024-3-1"_s, 10, 0, {{u"备注"_s, u"无效"_s}});
    const qint64 first = addSale(u"2024-3-2"_s, 30, 0);
    const qint64 second = addSale(u"2024-3-2"_s, 20, 5);
    const qint64 a = creditLine(first, 3, 10, {{u"产品"_s, u"书桌"_s}});
    // Sold at a discount: 金额 below 数量 × 单价.
    const qint64 b = creditLine(second, 2, 10, {{u"产品"_s, u"椅子"_s}, {u"金额"_s, 18}});
    conn().execute(u"UPDATE 销货单 SET 已收金额=NULL WHERE 销货单编码=%1"_s.arg(first));

    const CCreditSettleResult result =
        settle(CTradeMode::Receivables, {lineOf(u"销货明细"_s, a), lineOf(u"销货明细"_s, b)});
    EXPECT_TRUE(result.report.IsEmpty()) << result.report.Texts().join(u'|').toStdString();
    // The second sale owes 15 of its 20: that is what its line takes.
    EXPECT_EQ(m_questions, QStringList{u"确实收入45.00元现金吗?"_s});
    EXPECT_EQ(result.settled, (QVector<int>{0, 1}));

    EXPECT_EQ(valueOf(u"销货明细"_s, u"结帐情况"_s, u"序号=%1"_s.arg(a)).toString(), u"现金"_s);
    EXPECT_DOUBLE_EQ(line(u"销货明细"_s, b, u"金额"_s), 20);
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"销货单编码=%1"_s.arg(first)).toDouble(),
                     30);
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"销货单编码=%1"_s.arg(second)).toDouble(),
                     20);

    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 545);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 255);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s).toDouble(), -200);
    // The balance row keeps its own texts.
    EXPECT_EQ(balance(u"收支名称"_s).toString(), u"初始化"_s);

    EXPECT_EQ(journal(u"收"_s), (QVariantList{30.0, 15.0}));
    EXPECT_EQ(journal(u"支"_s), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(journal(u"现金"_s), (QVariantList{530.0, 545.0}));
    EXPECT_EQ(journal(u"收支类别"_s), (QVariantList{u"应收款"_s, u"应收款"_s}));
    EXPECT_EQ(journal(u"支付方式"_s), (QVariantList{u"现金"_s, u"现金"_s}));
    EXPECT_EQ(journal(u"收支名称"_s).value(0).toString(), u"销售单[%1]收款:书桌"_s.arg(first));
    const QVariantList dates = journal(u"日期"_s);
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0], dates[1]);
    EXPECT_EQ(dates[0].toDateTime(), m_context.now);
    EXPECT_EQ(count(u"操作记录"_s), 0);
}

TEST_P(CreditSettlementTest, PayableMovesCashDownAndDebtTowardsZero)
{
    if (!ready())
        return;
    const qint64 receipt =
        addRow(conn(), u"进货单"_s, u"进货单编码"_s, {{u"应付金额"_s, 80}, {u"已付金额"_s, 0}});
    const qint64 l = addRow(conn(), u"进货明细"_s, u"序号"_s,
                            {{u"进货单编码"_s, receipt},
                             {u"产品编码"_s, 7},
                             {u"产品"_s, u"柜"_s},
                             {u"数量"_s, 4},
                             {u"单价"_s, 20},
                             {u"结帐情况"_s, u"赊帐"_s}});
    const CCreditSettleResult result = settle(CTradeMode::Payables, {lineOf(u"进货明细"_s, l)});
    EXPECT_EQ(m_questions, QStringList{u"确实支出80.00元现金吗?"_s});
    ASSERT_EQ(result.settled.size(), 1);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 420);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s).toDouble(), -120);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 300);
    EXPECT_EQ(journal(u"收"_s), QVariantList{0.0});
    EXPECT_EQ(journal(u"支"_s), QVariantList{80.0});
    EXPECT_EQ(journal(u"收支类别"_s), QVariantList{u"付款"_s});
    EXPECT_EQ(journal(u"收支名称"_s), QVariantList{u"进货单[%1]付款:柜"_s.arg(receipt)});
    EXPECT_DOUBLE_EQ(valueOf(u"进货单"_s, u"已付金额"_s, u"1=1"_s).toDouble(), 80);
    EXPECT_DOUBLE_EQ(line(u"进货明细"_s, l, u"金额"_s), 80);
}

TEST_P(CreditSettlementTest, LinesNoLongerOnCreditAreSkippedAndNoStoresNothing)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 50, 0);
    const qint64 a = creditLine(sale, 1, 30);
    const qint64 b = creditLine(sale, 1, 20);
    const QVector<CCreditLine> lines = {lineOf(u"销货明细"_s, a), lineOf(u"销货明细"_s, b)};

    EXPECT_FALSE(settle(CTradeMode::Receivables, lines, false).asked);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 结帐情况='赊帐'"_s).toInt(), 2);

    // Marked 现金 in the list without a payment: the line on credit takes its own 20, and the
    // sale still owes the other 30 as its rest, which the list shows and settles as a row.
    conn().execute(u"UPDATE 销货明细 SET 结帐情况='现金' WHERE 序号=%1"_s.arg(a));
    const CCreditSettleResult result = settle(CTradeMode::Receivables, lines);
    EXPECT_EQ(result.settled, QVector<int>{1});
    EXPECT_EQ(m_questions, QStringList{u"确实收入20.00元现金吗?"_s});
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 520);
    EXPECT_EQ(journal(u"收"_s), QVariantList{20.0});
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"1=1"_s).toDouble(), 20);
    const QVector<CCreditRest> rests =
        ReadCreditRests(m_context, CTradeMode::Receivables, std::nullopt);
    ASSERT_EQ(rests.size(), 1);
    EXPECT_DOUBLE_EQ(rests[0].amount, 30);
    const CCreditLine rest{{}, rests[0].key, {}, u"其它收入"_s, u"1"_s, u"30"_s};
    EXPECT_EQ(settle(CTradeMode::Receivables, {rest}).amounts, QVector<double>{30});
    EXPECT_EQ(m_questions, QStringList{u"确实收入30.00元现金吗?"_s});
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"1=1"_s).toDouble(), 50);
    EXPECT_EQ(journal(u"收"_s), (QVariantList{20.0, 30.0}));
    EXPECT_TRUE(ReadCreditRests(m_context, CTradeMode::Receivables, std::nullopt).isEmpty());

    // Settled twice: the second time finds nothing on credit and says so before any question.
    const CCreditSettleResult again = settle(CTradeMode::Receivables, lines);
    EXPECT_TRUE(again.settled.isEmpty());
    EXPECT_FALSE(again.asked);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(again.report.Texts(), QStringList{u"所选的行已经结帐，请重新查询!"_s});
    EXPECT_EQ(journal(u"收"_s).size(), 2);
}

TEST_P(CreditSettlementTest, LongDescriptionIsCutOnACharacterBoundary)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    // "销售单[k]收款:" is 14 bytes and the key's digits; the name's two-byte characters
    // straddle byte 30 for one of the two key lengths.
    const qint64 l = creditLine(sale, 1, 5, {{u"产品"_s, u"实木书桌椅子沙发组合柜"_s}});
    settle(CTradeMode::Receivables, {lineOf(u"销货明细"_s, l)});
    const QString name = journal(u"收支名称"_s).value(0).toString();
    EXPECT_LE(text::gbkLength(name), 30);
    EXPECT_GE(text::gbkLength(name), 29);
    EXPECT_TRUE(name.startsWith(u"销售单[%1]收款:实木"_s.arg(sale)));
    EXPECT_FALSE(name.contains(QChar(0xFFFD)));
}

// Two lines on credit, 200 and 300 of two sales, settled from the account list while another
// workstation settles the 200 between the question and the write, from its own account list or by
// the sale's 结帐: the clerk took 500, so nothing is booked and the list is stale; asked again,
// the question names the 300 left and books it. The other way round, the sale's 结帐 waiting for
// its answer while the account list books both finds them paid and books nothing. The sum booked
// is the sum asked, or nothing.
TEST_P(CreditSettlementTest, ASettlementBooksTheSumAskedOrNothing)
{
    if (!ready())
        return;
    auto otherConnection = other();
    const CPostingContext otherContext = contextFor(*otherConnection);
    const auto yes = [](const QString&) { return true; };
    for (const bool byDocument : {false, true}) {
        SCOPED_TRACE(byDocument ? "the sale's 结帐" : "the account list's 结帐");
        conn().execute(u"DELETE FROM 销货单"_s);
        conn().execute(u"DELETE FROM 销货明细"_s);
        conn().execute(u"DELETE FROM 收支明细表 WHERE 收支类别<>'合计项'"_s);
        conn().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=500"_s);
        const qint64 first = addSale(u"2024-3-2"_s, 200, 0);
        const qint64 second = addSale(u"2024-3-2"_s, 300, 0);
        const QVector<CCreditLine> lines = {lineOf(u"销货明细"_s, creditLine(first, 1, 200)),
                                            lineOf(u"销货明细"_s, creditLine(second, 1, 300))};
        auto settleElsewhere = [&] {
            if (byDocument)
                return SettleDocument(otherContext, {CDocumentMode::Sales, first, false, {}}, yes)
                    .settled;
            return SettleCreditLines(otherContext, CTradeMode::Receivables, {lines[0]}, yes)
                       .settled.size() == 1;
        };

        const CCreditSettleResult stale =
            SettleCreditLines(m_context, CTradeMode::Receivables, lines, [&](const QString& q) {
                EXPECT_EQ(q, u"确实收入500.00元现金吗?"_s);
                EXPECT_TRUE(settleElsewhere());
                return true;
            });
        EXPECT_TRUE(stale.settled.isEmpty());
        EXPECT_EQ(stale.report.Texts(), QStringList{u"所选的行已在其他工作站修改，请重新查询。"_s});
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 700);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 300);
        EXPECT_EQ(journal(u"收"_s), QVariantList{200.0});
        EXPECT_EQ(
            scalar(u"SELECT 结帐情况 FROM 销货明细 WHERE 销货单编码=%1"_s.arg(second)).toString(),
            u"赊帐"_s);

        const CCreditSettleResult again = settle(CTradeMode::Receivables, lines);
        EXPECT_EQ(m_questions, QStringList{u"确实收入300.00元现金吗?"_s});
        EXPECT_EQ(again.settled, QVector<int>{1});
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 1000);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 0);
        EXPECT_EQ(journal(u"收"_s), (QVariantList{200.0, 300.0}));
    }

    // The sale's 结帐 asked for 200 while the account list booked both lines meanwhile.
    const qint64 third = addSale(u"2024-3-3"_s, 200, 0);
    const qint64 fourth = addSale(u"2024-3-3"_s, 300, 0);
    const QVector<CCreditLine> lines = {lineOf(u"销货明细"_s, creditLine(third, 1, 200)),
                                        lineOf(u"销货明细"_s, creditLine(fourth, 1, 300))};
    const CSettleResult document =
        SettleDocument(m_context, {CDocumentMode::Sales, third, false, {}}, [&](const QString&) {
            EXPECT_EQ(SettleCreditLines(otherContext, CTradeMode::Receivables, lines, yes).amounts,
                      (QVector<double>{200, 300}));
            return true;
        });
    EXPECT_FALSE(document.settled);
    EXPECT_EQ(document.report.RefusalText(),
              u"这张单据已在其他工作站上结帐或修改，本次结帐没有写入任何数据，请重新查询!"_s);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 1500);
    EXPECT_EQ(journal(u"收"_s), (QVariantList{200.0, 300.0, 200.0, 300.0}));
}

// Part payments and returns on a document have settled part of its credit lines already: the
// lines take, earlier lines first, only what the document still has open, and never below 0;
// what it owes beyond its lines (a fee on credit) is its rest, listed and settled as a row.
TEST_P(CreditSettlementTest, LinesTakeOnlyWhatTheirDocumentStillHasOpen)
{
    if (!ready())
        return;
    const struct
    {
        const char* name;
        double due;
        double paid;
        QVector<double> lines; // amounts of the credit lines, 1 × price each
        QString question;
        QVector<double> taken;
    } cases[] = {
        {"part paid 400 of 1000", 1000, 400, {1000}, u"确实收入600.00元现金吗?"_s, {600}},
        {"part paid 200 of 660", 660, 200, {300, 360}, u"确实收入460.00元现金吗?"_s, {300, 160}},
        {"a return took 200 off", 800, 0, {1000}, u"确实收入800.00元现金吗?"_s, {800}},
        {"paid in full already", 100, 100, {100}, u"确实收入0.00元现金吗?"_s, {0}},
        // The shop owes the 400 back: the rest pays it out.
        {"paid beyond its due", 1000, 1400, {1000}, u"确实支出400.00元现金吗?"_s, {0, -400}},
        // The last cent closes the document: 应收 = 已收 exactly, as the year-end asks.
        {"paid 99.99 of 100.3", 100.3, 99.99, {100}, u"确实收入0.31元现金吗?"_s, {0.31}},
        // 其它收入 on credit: the document's rest, after its lines.
        {"a fee of 30 on credit", 100, 0, {70}, u"确实收入100.00元现金吗?"_s, {70, 30}},
        {"a fee, two lines", 130, 20, {70, 30}, u"确实收入110.00元现金吗?"_s, {70, 30, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=300"_s);
        conn().execute(u"DELETE FROM 收支明细表 WHERE 收支类别<>'合计项'"_s);
        const qint64 sale = addSale(u"2024-3-2"_s, c.due, c.paid);
        QVector<CCreditLine> lines;
        for (const double amount : c.lines)
            lines.append(lineOf(u"销货明细"_s, creditLine(sale, 1, amount)));
        // The document's rest row, as the list shows it when there is one.
        lines.append({{}, QString::number(sale), {}, u"其它收入"_s, u"1"_s, {}});

        // The list's 金额 shows the same as the question.
        EXPECT_DOUBLE_EQ(CreditOpenTotal(conn(), CTradeMode::Receivables, lines),
                         std::accumulate(c.taken.begin(), c.taken.end(), 0.0));
        const CCreditSettleResult result = settle(CTradeMode::Receivables, lines);
        EXPECT_TRUE(result.report.IsEmpty()) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(m_questions, QStringList{c.question});
        EXPECT_EQ(result.amounts, c.taken);
        const double total = std::accumulate(c.taken.begin(), c.taken.end(), 0.0);
        EXPECT_NEAR(valueOf(u"销货单"_s, u"已收金额"_s, u"销货单编码=%1"_s.arg(sale)).toDouble(),
                    c.paid + total, 1e-9);
        if (c.paid <= c.due) {
            EXPECT_EQ(count(u"销货单"_s, u"应收金额=已收金额 AND 销货单编码=%1"_s.arg(sale)), 1);
        }
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500 + total);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 300 - total);
        // A line that takes nothing posts nothing, but is paid all the same; money paid back
        // goes out.
        QVector<double> in, out;
        for (const double t : c.taken)
            if (t != 0) {
                in.append(std::max(t, 0.0));
                out.append(std::max(-t, 0.0));
            }
        auto numbers = [](const QVariantList& values) {
            QVector<double> found;
            for (const QVariant& v : values)
                found.append(v.toDouble());
            return found;
        };
        EXPECT_EQ(numbers(journal(u"收"_s)), in);
        EXPECT_EQ(numbers(journal(u"支"_s)), out);
        EXPECT_EQ(
            scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 结帐情况='赊帐' AND 销货单编码=%1"_s.arg(
                       sale))
                .toInt(),
            0);
    }
}

// One line takes all that is left: the document reads paid in full and its other credit line,
// which has nothing left to take, is paid with it (no posting), so the year-end finds the
// document and its lines alike.
TEST_P(CreditSettlementTest, TheLineThatPaysTheRestPaysTheDocumentsOtherLines)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 1000, 400);
    const qint64 first = creditLine(sale, 1, 600);
    const qint64 second = creditLine(sale, 1, 400);
    const qint64 other = creditLine(addSale(u"2024-3-2"_s, 50, 0), 1, 50);
    const CCreditSettleResult result =
        settle(CTradeMode::Receivables, {lineOf(u"销货明细"_s, first)});
    EXPECT_EQ(m_questions, QStringList{u"确实收入600.00元现金吗?"_s});
    EXPECT_EQ(result.amounts, QVector<double>{600});
    EXPECT_EQ(count(u"销货单"_s, u"应收金额=已收金额 AND 销货单编码=%1"_s.arg(sale)), 1);
    for (const qint64 paid : {first, second})
        EXPECT_EQ(valueOf(u"销货明细"_s, u"结帐情况"_s, u"序号=%1"_s.arg(paid)).toString(),
                  u"现金"_s);
    EXPECT_EQ(valueOf(u"销货明细"_s, u"结帐情况"_s, u"序号=%1"_s.arg(other)).toString(), u"赊帐"_s);
    EXPECT_EQ(journal(u"收"_s), QVariantList{600.0});
}

// A part payment made on another workstation while the question is open: the lines would take
// less than the question said, so nothing is written.
TEST_P(CreditSettlementTest, APartPaymentMeanwhileRefusesTheSettlement)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    const QVector<CCreditLine> lines = {lineOf(u"销货明细"_s, creditLine(sale, 1, 100))};
    const CCreditSettleResult result =
        SettleCreditLines(m_context, CTradeMode::Receivables, lines, [&](const QString&) {
            conn().execute(u"UPDATE 销货单 SET 已收金额=40"_s);
            return true;
        });
    EXPECT_TRUE(result.settled.isEmpty());
    EXPECT_EQ(
        result.report.Texts(),
        QStringList{
            u"所选的单据已在其他工作站上结帐或修改，本次结帐没有写入任何数据，请重新查询!"_s});
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"1=1"_s).toDouble(), 40);
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细"_s).toString(), u"赊帐"_s);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500);
    EXPECT_TRUE(journal(u"收"_s).isEmpty());
}

TEST(CreditSettlement, AmountIsQuantityTimesPriceAsTwoDecimalsShowIt)
{
    EXPECT_DOUBLE_EQ(CreditLineAmount({{}, {}, {}, {}, u"3"_s, u"12.347"_s}), 37.04);
    EXPECT_DOUBLE_EQ(CreditLineAmount({{}, {}, {}, {}, u""_s, u"12"_s}), 0);
    EXPECT_EQ(CreditSettleQuestion(CTradeMode::Receivables, 37.041), u"确实收入37.04元现金吗?"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, CreditSettlementTest, allEngines(), EngineParamName());

} // namespace
