#include "DocumentFixture.h"

#include "documents/rules/Settlement.h"
#include "posting/CashLedger.h"

namespace {

const QString kElsewhere =
    u"这张单据已在其他工作站上结帐或修改，本次结帐没有写入任何数据，请重新查询!"_s;

class SettlementTest : public DocumentFixture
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
        ASSERT_EQ(count(u"收支明细表"_s), 1);
    }

    CSettleResult settle(CDocumentMode mode, qint64 key, const QString& partial = QString(),
                         bool answer = true)
    {
        m_questions.clear();
        return SettleDocument(m_context, {mode, key, !partial.isNull(), partial},
                              [&](const QString& q) {
                                  m_questions.append(q);
                                  return answer;
                              });
    }

    QVariant balance(const QString& column)
    {
        return scalar(u"SELECT %1 FROM 收支明细表 ORDER BY 序号"_s.arg(column));
    }
    QVariant journal(const QString& column)
    {
        return scalar(
            u"SELECT %1 FROM 收支明细表 WHERE 收支类别<>'合计项' ORDER BY 序号 DESC"_s.arg(column));
    }
    int journalRows() { return scalar(u"SELECT COUNT(*) FROM 收支明细表"_s).toInt() - 1; }

    QStringList m_questions;
};

TEST(Settlement, ProductionOrderIsTheBracketedNumberAtTheStart)
{
    EXPECT_EQ(ProductionOrderOfRemark(u"[12]xyz"_s), 12);
    EXPECT_EQ(ProductionOrderOfRemark(u"[7]"_s), 7);
    for (const QString& none : {u"x[12]"_s, u"[]"_s, u"[12"_s, u"[1a]"_s, u"[1) OR (1=1]"_s})
        EXPECT_EQ(ProductionOrderOfRemark(none), 0) << none.toStdString();
}

TEST_P(SettlementTest, SaleSettledInFullPostsCashAndMarksLinesAndProductionOrder)
{
    if (!ready())
        return;
    const qint64 order = addRow(conn(), u"生产单"_s, u"生产单编码"_s, {{u"应收金额"_s, 100}});
    conn().execute(u"UPDATE 生产单 SET 生产单编码=12 WHERE 生产单编码=%1"_s.arg(order));
    const qint64 productionLine =
        addRow(conn(), u"生产明细"_s, u"序号"_s, {{u"生产单编码"_s, 12}, {u"产品编码"_s, 5}});
    const qint64 otherProduct =
        addRow(conn(), u"生产明细"_s, u"序号"_s, {{u"生产单编码"_s, 12}, {u"产品编码"_s, 6}});
    // A void header before the document: the document is found by its key alone.
    addSale(u"2024-3-1"_s, 100, 0, {{u"备注"_s, u"无效"_s}});
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0, {{u"备注"_s, u"[12]xyz"_s}});
    const qint64 other = addSale(u"2024-3-2"_s, 50, 0);
    addSaleLine(sale, 2, 30, u"赊帐"_s, {{u"生产单编码"_s, 12}, {u"产品编码"_s, 5}});
    addSaleLine(sale, 1, 40, u"现金"_s);
    const qint64 otherLine = addSaleLine(other, 1, 50, u"赊帐"_s);

    const CSettleResult result = settle(CDocumentMode::Sales, sale);
    ASSERT_TRUE(result.settled) << result.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(m_questions, QStringList{u"确实收入  100.00元吗？"_s});
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"销货单编码=%1"_s.arg(sale)).toDouble(),
                     100);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 结帐情况='现金'"_s).toInt(), 2);
    EXPECT_EQ(valueOf(u"销货明细"_s, u"结帐情况"_s, u"序号=%1"_s.arg(otherLine)).toString(),
              u"赊帐"_s);
    EXPECT_DOUBLE_EQ(valueOf(u"生产单"_s, u"已收金额"_s, u"生产单编码=12"_s).toDouble(), 100);
    EXPECT_EQ(valueOf(u"生产明细"_s, u"收款记录"_s, u"序号=%1"_s.arg(productionLine)).toString(),
              u"现金"_s);
    EXPECT_TRUE(valueOf(u"生产明细"_s, u"收款记录"_s, u"序号=%1"_s.arg(otherProduct)).isNull());

    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 600);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 200);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s).toDouble(), -200);
    EXPECT_EQ(balance(u"收支名称"_s).toString(), u"销售结帐"_s);
    EXPECT_DOUBLE_EQ(balance(u"收"_s).toDouble(), 100);
    EXPECT_DOUBLE_EQ(balance(u"支"_s).toDouble(), 0);
    EXPECT_FALSE(balance(u"支"_s).isNull());
    ASSERT_EQ(journalRows(), 1);
    EXPECT_EQ(journal(u"收支类别"_s).toString(), u"销货"_s);
    EXPECT_EQ(journal(u"收支名称"_s).toString(), u"销售单[%1](结帐收款)"_s.arg(sale));
    EXPECT_DOUBLE_EQ(journal(u"收"_s).toDouble(), 100);
    EXPECT_TRUE(journal(u"支"_s).isNull());
    EXPECT_EQ(journal(u"支付方式"_s).toString(), u"现金"_s);
    EXPECT_DOUBLE_EQ(journal(u"现金"_s).toDouble(), 600);
    EXPECT_EQ(journal(u"备注"_s).toString(), QString::number(sale));
    EXPECT_EQ(scalar(u"SELECT 操作内容 FROM 操作记录 WHERE 操作模块='销售单查询'"_s).toString(),
              u"结帐"_s);
}

TEST_P(SettlementTest, WithTheEditionFlagSetProductionLinesStayUnmarked)
{
    if (!ready())
        return;
    m_context.simpleEdition = true;
    const qint64 line =
        addRow(conn(), u"生产明细"_s, u"序号"_s, {{u"生产单编码"_s, 3}, {u"产品编码"_s, 5}});
    const qint64 sale = addSale(u"2024-3-2"_s, 80, 20, {{u"备注"_s, u"[3]"_s}});
    addSaleLine(sale, 1, 80, u"赊帐"_s, {{u"生产单编码"_s, 3}, {u"产品编码"_s, 5}});
    ASSERT_TRUE(settle(CDocumentMode::Sales, sale).settled);
    EXPECT_EQ(m_questions, QStringList{u"确实收入   60.00元吗？"_s});
    EXPECT_TRUE(valueOf(u"生产明细"_s, u"收款记录"_s, u"序号=%1"_s.arg(line)).isNull());
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细"_s).toString(), u"现金"_s);
}

TEST_P(SettlementTest, ReceiptsAndOutsourcedPurchasesPayOutOfCash)
{
    if (!ready())
        return;
    const qint64 receipt =
        addRow(conn(), u"进货单"_s, u"进货单编码"_s,
               {{u"应付金额"_s, 70}, {u"已付金额"_s, 0}, {u"供应商"_s, u"林场"_s}});
    addRow(conn(), u"进货明细"_s, u"序号"_s,
           {{u"进货单编码"_s, receipt}, {u"结帐情况"_s, u"赊帐"_s}});
    ASSERT_TRUE(settle(CDocumentMode::Receipt, receipt).settled);
    EXPECT_EQ(m_questions, QStringList{u"确实支付   70.00元吗？"_s});
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 进货明细"_s).toString(), u"现金"_s);
    EXPECT_EQ(journal(u"收支名称"_s).toString(), u"进货单[%1](结帐付款)"_s.arg(receipt));
    EXPECT_EQ(journal(u"收支类别"_s).toString(), u"进货"_s);
    EXPECT_DOUBLE_EQ(journal(u"支"_s).toDouble(), 70);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 430);
    EXPECT_DOUBLE_EQ(balance(u"债务"_s).toDouble(), -130);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 300);
    EXPECT_EQ(balance(u"收支名称"_s).toString(), u"进货结帐"_s);
    EXPECT_DOUBLE_EQ(balance(u"收"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(balance(u"支"_s).toDouble(), 70);

    const qint64 bought =
        addRow(conn(), u"外购单"_s, u"外购单编码"_s,
               {{u"应付金额"_s, 30}, {u"已付金额"_s, 10}, {u"供应商"_s, u"林'场"_s}});
    ASSERT_TRUE(settle(CDocumentMode::Outsourced, bought).settled);
    EXPECT_EQ(journal(u"收支名称"_s).toString(), u"林'场(结帐付款)"_s);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 410);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作内容='结帐'"_s).toInt(), 2);
}

TEST_P(SettlementTest, PartialSettleMustStayBelowTheOpenBalance)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    addSaleLine(sale, 1, 100, u"赊帐"_s);

    for (const QString& tooMuch : {u"100"_s, u"120.5"_s}) {
        const CSettleResult refused = settle(CDocumentMode::Sales, sale, tooMuch);
        EXPECT_FALSE(refused.settled);
        EXPECT_EQ(refused.report.RefusalText(), u"请选择全额结帐!"_s);
        EXPECT_TRUE(m_questions.isEmpty());
    }
    EXPECT_EQ(journalRows(), 0);

    // The amount is the typed number, unrounded; the question shows two decimals.
    const CSettleResult part = settle(CDocumentMode::Sales, sale, u" 99.994 "_s);
    ASSERT_TRUE(part.settled);
    EXPECT_EQ(m_questions, QStringList{u"确实收入   99.99元吗？"_s});
    EXPECT_NEAR(valueOf(u"销货单"_s, u"已收金额"_s, u"1=1"_s).toDouble(), 99.994, 1e-9);
    EXPECT_NEAR(balance(u"现金"_s).toDouble(), 599.994, 1e-9);
    EXPECT_NEAR(journal(u"收"_s).toDouble(), 99.994, 1e-9);
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细"_s).toString(), u"赊帐"_s);
    EXPECT_EQ(scalar(u"SELECT 操作内容 FROM 操作记录"_s).toString(), u"结部分帐"_s);

    // The rest is settled in full afterwards, from the figures stored now.
    ASSERT_TRUE(settle(CDocumentMode::Sales, sale).settled);
    EXPECT_EQ(m_questions, QStringList{u"确实收入    0.01元吗？"_s});
    EXPECT_NEAR(balance(u"现金"_s).toDouble(), 600, 1e-9);
}

TEST_P(SettlementTest, NothingIsWrittenForAMissingDocumentOrANo)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    const qint64 voided = addSale(u"2024-3-2"_s, 100, 0, {{u"备注"_s, u"无效"_s}});
    for (const qint64 key : {voided, sale + 100}) {
        const CSettleResult result = settle(CDocumentMode::Sales, key);
        EXPECT_EQ(result.report.RefusalText(), u"请重新选择!"_s);
        EXPECT_EQ(result.report.Entries().at(0).style, CReport::Style::PlainPrompt);
    }
    EXPECT_FALSE(settle(CDocumentMode::Sales, sale, QString(), false).settled);
    EXPECT_FALSE(settle(CDocumentMode::Sales, sale, u"10"_s, false).settled);
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"1=1"_s).toDouble(), 0);
    EXPECT_EQ(journalRows(), 0);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500);
    EXPECT_EQ(count(u"操作记录"_s), 0);
}

// A document with nothing left to settle, paid in full at its save or settled meanwhile on
// another workstation while this one still lists it open: 结帐 and 结部分帐 are refused before any
// question or amount box, and no 0.00 row and no log row is written. A document paid beyond what
// it owes still has the refund left.
TEST_P(SettlementTest, NothingLeftToSettleIsRefusedBeforeAnyQuestion)
{
    if (!ready())
        return;
    const qint64 cash = addSale(u"2024-3-2"_s, 170, 170);
    addSaleLine(cash, 2, 100, u"现金"_s);
    const qint64 credit = addSale(u"2024-3-2"_s, 100, 0);
    addSaleLine(credit, 1, 100, u"赊帐"_s);
    ASSERT_TRUE(SettleDocument(contextFor(conn()), {CDocumentMode::Sales, credit, false, {}},
                               [](const QString&) { return true; })
                    .settled);
    const int rows = journalRows();
    for (const qint64 key : {cash, credit}) {
        for (const QString& partial : {QString(), u"10"_s}) {
            const CSettleResult result = settle(CDocumentMode::Sales, key, partial);
            EXPECT_FALSE(result.settled);
            EXPECT_EQ(result.report.Texts(), QStringList{u"这张单据已经结帐，请重新查询!"_s});
            EXPECT_TRUE(m_questions.isEmpty());
        }
        EXPECT_EQ(NothingToSettle(m_context, CDocumentMode::Sales, key).Texts(),
                  QStringList{u"这张单据已经结帐，请重新查询!"_s});
    }
    EXPECT_EQ(journalRows(), rows);
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM 收支明细表 WHERE 收支类别<>'合计项' AND 收=0"_s).toInt(), 0);
    EXPECT_EQ(count(u"操作记录"_s), 1);

    const qint64 overpaid = addSale(u"2024-3-2"_s, 0, 600);
    EXPECT_TRUE(NothingToSettle(m_context, CDocumentMode::Sales, overpaid).IsEmpty());
    EXPECT_TRUE(NothingToSettle(m_context, CDocumentMode::Sales, credit + 100).IsEmpty());
}

// A failure after the header was written takes the whole settle back.
TEST_P(SettlementTest, AFailureHalfWayStoresNothing)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0, {{u"备注"_s, u"[4]"_s}});
    conn().execute(u"DROP TABLE 生产明细"_s);
    addSaleLine(sale, 1, 100, u"赊帐"_s, {{u"生产单编码"_s, 4}, {u"产品编码"_s, 5}});
    const CSettleResult result = settle(CDocumentMode::Sales, sale);
    EXPECT_FALSE(result.settled);
    EXPECT_FALSE(result.report.RefusalText().isEmpty());
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, u"1=1"_s).toDouble(), 0);
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细"_s).toString(), u"赊帐"_s);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500);
    EXPECT_EQ(count(u"操作记录"_s), 0);
}

// Another workstation settles while this one waits for the operator's answer.
TEST_P(SettlementTest, TwoWorkstationsSettlingAtOnce)
{
    if (!ready())
        return;
    const qint64 first = addSale(u"2024-3-2"_s, 100, 0);
    const qint64 second = addSale(u"2024-3-2"_s, 50, 0);
    auto otherConnection = other();
    const CPostingContext otherContext = contextFor(*otherConnection);
    auto settleElsewhere = [&](qint64 key) {
        return SettleDocument(otherContext, {CDocumentMode::Sales, key, false, QString()},
                              [](const QString&) { return true; });
    };

    // Two documents: both count.
    CSettleResult mine = SettleDocument(m_context, {CDocumentMode::Sales, first, false, QString()},
                                        [&](const QString&) {
                                            EXPECT_TRUE(settleElsewhere(second).settled);
                                            return true;
                                        });
    EXPECT_TRUE(mine.settled);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 650);
    EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 150);

    // One document: one posting, the other workstation's settle is refused.
    const qint64 third = addSale(u"2024-3-2"_s, 40, 0);
    mine = SettleDocument(m_context, {CDocumentMode::Sales, third, false, QString()},
                          [&](const QString&) {
                              EXPECT_TRUE(settleElsewhere(third).settled);
                              return true;
                          });
    EXPECT_FALSE(mine.settled);
    EXPECT_EQ(mine.report.RefusalText(), kElsewhere);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 690);
    EXPECT_EQ(journalRows(), 3);
}

// A part payment of 60 on a sale owing 100, while another workstation pays on the same sale
// between the question and the write: the refusal says what happened there.
TEST_P(SettlementTest, APartPaymentRacingAnotherPaymentSaysWhatHappenedElsewhere)
{
    if (!ready())
        return;
    auto otherConnection = other();
    const CPostingContext otherContext = contextFor(*otherConnection);
    const struct
    {
        const char* name;
        QString elsewhere; // the other payment: null = 结帐 in full, else 结部分帐 of that much
        QString refusal;   // empty: both payments count
        double paidAfter;
    } cases[] = {
        {"settled in full elsewhere", QString(), u"单据已在其他工作站结帐，请重新查询。"_s, 100},
        {"paid 50 elsewhere", u"50"_s, u"单据已在其他工作站修改，请重新查询。"_s, 50},
        {"paid 30 elsewhere", u"30"_s, QString(), 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
        const int journalBefore = journalRows();
        const CSettleResult mine = SettleDocument(
            m_context, {CDocumentMode::Sales, sale, true, u"60"_s}, [&](const QString&) {
                EXPECT_TRUE(
                    SettleDocument(otherContext,
                                   {CDocumentMode::Sales, sale, !c.elsewhere.isNull(), c.elsewhere},
                                   [](const QString&) { return true; })
                        .settled);
                return true;
            });
        EXPECT_EQ(mine.settled, c.refusal.isEmpty());
        EXPECT_EQ(mine.report.RefusalText(), c.refusal);
        EXPECT_DOUBLE_EQ(
            valueOf(u"销货单"_s, u"已收金额"_s, u"销货单编码=%1"_s.arg(sale)).toDouble(),
            c.paidAfter);
        EXPECT_EQ(journalRows(), journalBefore + (c.refusal.isEmpty() ? 2 : 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SettlementTest, allEngines(), EngineParamName());

} // namespace
