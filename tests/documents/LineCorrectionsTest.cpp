/*
 * Checks the rules that correct stored documents: a new price on a sale line, approval of a sale's
 * lines and deletion of a purchase order's line. The tests insert documents, call the rule
 * functions with m_context and then read the tables back. SetUp gives the context its rights and
 * the ledger its starting balances, so a test that changes the operator, the rights or the edition
 * does so on m_context just before the call it concerns.
 */
#include "DocumentFixture.h"

#include "core/Rights.h"
#include "documents/rules/LineCorrections.h"
#include "posting/CashLedger.h"

namespace {

class LineCorrectionsTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A plain return from SetUp does not keep the test body from running, which is why the
        // bodies repeat this check before they touch the database.
        if (!ready())
            return;
        m_context.rights = RIGHT_SALES_QUERY | RIGHT_FINANCE | RIGHT_WAREHOUSE;
        const qint64 row = EnsureLedgerBalanceRow(conn(), m_context.now);
        // Known figures to start from: receivables are later compared with 300 plus or minus the
        // price difference.
        conn().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=300 WHERE 序号=%1"_s.arg(row));
    }

    QVariant line(qint64 key, const QString& column)
    {
        return valueOf(u"销货明细"_s, column, u"序号=%1"_s.arg(key));
    }
    double due(qint64 sale)
    {
        return valueOf(u"销货单"_s, u"应收金额"_s, u"销货单编码=%1"_s.arg(sale)).toDouble();
    }
    double receivables()
    {
        // There is no filter, so the value comes from the row with the lowest 序号. The balance row
        // made in SetUp has to come before any other ledger row.
        return scalar(u"SELECT 债权 FROM 收支明细表 ORDER BY 序号"_s).toDouble();
    }
};

TEST(LineCorrections, TheFinanceBitIsNeededAndTheAdministratorLacksIt)
{
    EXPECT_TRUE(MayCorrectCreditSales(RIGHT_FINANCE));
    EXPECT_TRUE(MayCorrectCreditSales(RIGHT_FINANCE | RIGHT_SALES_QUERY | RIGHT_WAREHOUSE));
    EXPECT_FALSE(MayCorrectCreditSales(RIGHTS_ADMIN));
    EXPECT_FALSE(MayCorrectCreditSales(RIGHT_SALES_QUERY | RIGHT_WAREHOUSE));
}

TEST_P(LineCorrectionsTest, APriceChangeCarriesTheDifferenceIntoDueAndReceivables)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 130, 0);
    const qint64 changed = addSaleLine(sale, 3, 10, u"赊帐"_s);
    const qint64 kept = addSaleLine(sale, 1, 100, u"赊帐"_s);
    // Counted after the inserts and before the change, so a row added by the change itself would
    // show.
    const int ledgerRows = count(u"收支明细表"_s);

    CPriceChangeResult result = ChangeLinePrice(m_context, sale, changed, u"12"_s);
    ASSERT_TRUE(result.changed) << result.report.Texts().join(u'|').toStdString();
    // 3 pieces go from 10 to 12, so the line goes from 30 to 36. The same 6 takes the sale from
    // 130 to 136 and receivables from 300 to 306, while the line of 100 is left alone.
    EXPECT_DOUBLE_EQ(result.difference, 6);
    EXPECT_DOUBLE_EQ(line(changed, u"单价"_s).toDouble(), 12);
    EXPECT_DOUBLE_EQ(line(changed, u"金额"_s).toDouble(), 36);
    EXPECT_EQ(line(changed, u"审核"_s).toString(), u"张三"_s);
    EXPECT_DOUBLE_EQ(line(kept, u"单价"_s).toDouble(), 100);
    EXPECT_DOUBLE_EQ(due(sale), 136);
    EXPECT_DOUBLE_EQ(receivables(), 306);
    EXPECT_EQ(count(u"收支明细表"_s), ledgerRows); // no journal row
    EXPECT_EQ(count(u"操作记录"_s), 0);

    result = ChangeLinePrice(m_context, sale, changed, u"10"_s);
    // Lowering the price gives a negative difference, 3 x (10 - 12) = -6, which brings both totals
    // back to where they began.
    EXPECT_DOUBLE_EQ(result.difference, -6);
    EXPECT_DOUBLE_EQ(due(sale), 130);
    EXPECT_DOUBLE_EQ(receivables(), 300);

    // The same price again: only the line is written.
    m_context.operatorName = u"李四"_s;
    result = ChangeLinePrice(m_context, sale, changed, u"10"_s);
    EXPECT_TRUE(result.changed);
    EXPECT_DOUBLE_EQ(result.difference, 0);
    // Price and amount stay equal here, so the changed operator name is what proves that the line
    // was written.
    EXPECT_EQ(line(changed, u"审核"_s).toString(), u"李四"_s);
    EXPECT_DOUBLE_EQ(due(sale), 130);
}

TEST_P(LineCorrectionsTest, ANonNumericPriceOrAMissingRightChangesNothing)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 30, 0);
    const qint64 key = addSaleLine(sale, 3, 10, u"赊帐"_s);

    CPriceChangeResult result = ChangeLinePrice(m_context, sale, key, u"abc"_s);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.report.RefusalText(), u"单价:abc数据中有非法字符!"_s);

    // RIGHTS_ADMIN lacks the finance bit, as the first test shows, so the price change and the
    // approval are both refused.
    m_context.rights = RIGHTS_ADMIN;
    EXPECT_EQ(ChangeLinePrice(m_context, sale, key, u"12"_s).report.RefusalText(),
              u"无此操作权限!"_s);
    EXPECT_EQ(ApproveSaleLines(m_context, sale).RefusalText(), u"无此操作权限!"_s);
    // The finance right is given back first, so that the simple edition alone stops the next
    // change.
    m_context.rights = RIGHT_FINANCE;
    m_context.simpleEdition = true;
    EXPECT_FALSE(ChangeLinePrice(m_context, sale, key, u"12"_s).changed);
    m_context.simpleEdition = false;
    // A line of another sale is not this sale's line.
    EXPECT_EQ(ChangeLinePrice(m_context, sale + 1, key, u"12"_s).report.RefusalText(),
              u"请重新选择!"_s);

    // One check for all the refused calls above: line, approver, amount due and receivables still
    // hold their starting values.
    EXPECT_DOUBLE_EQ(line(key, u"单价"_s).toDouble(), 10);
    EXPECT_TRUE(line(key, u"审核"_s).isNull());
    EXPECT_DOUBLE_EQ(due(sale), 30);
    EXPECT_DOUBLE_EQ(receivables(), 300);
}

TEST_P(LineCorrectionsTest, ApprovalMarksEveryLineOfTheSaleWithTheOperatorCutToTheColumn)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 30, 0);
    const qint64 other = addSale(u"2024-3-2"_s, 30, 0);
    for (int i = 0; i < 4; ++i)
        addSaleLine(sale, 1, 10, u"赊帐"_s);
    const qint64 otherLine = addSaleLine(other, 1, 10, u"赊帐"_s);
    m_context.operatorName = u"欧阳木工师傅"_s; // 12 GBK bytes into an 8-byte column
    EXPECT_TRUE(ApproveSaleLines(m_context, sale).IsEmpty());
    // A Chinese character takes 2 bytes in GBK, so 8 bytes hold the first 4 of the 6 characters.
    // The count of 4 covers every line of this sale.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 审核='欧阳木工'"_s).toInt(), 4);
    EXPECT_TRUE(line(otherLine, u"审核"_s).isNull());
}

TEST_P(LineCorrectionsTest, ApprovalStoresAnOperatorNameHoldingPlaceMarksAsTyped)
{
    if (!ready())
        return;
    // QString::arg would take a %1 or %2 inside the name for its own marker if the name were put
    // into a statement before a later arg call.
    for (const QString& name : {u"王%2"_s, u"%1%2"_s, u"%2王%1"_s}) {
        const qint64 sale = addSale(u"2024-3-2"_s, 10, 0);
        const qint64 key = addSaleLine(sale, 1, 10, u"赊帐"_s);
        m_context.operatorName = name;
        EXPECT_TRUE(ApproveSaleLines(m_context, sale).IsEmpty());
        EXPECT_EQ(line(key, u"审核"_s).toString(), name);
    }
}

TEST_P(LineCorrectionsTest, DeletingAnOrdersLastLineVoidsTheOrder)
{
    if (!ready())
        return;
    const qint64 order = addRow(conn(), u"采购单"_s, u"采购单编码"_s, {{u"日期"_s, u"2024-3-2"_s}});
    const qint64 first = addRow(conn(), u"采购明细"_s, u"序号"_s, {{u"采购单编码"_s, order}});
    const qint64 second = addRow(conn(), u"采购明细"_s, u"序号"_s, {{u"采购单编码"_s, order}});

    COrderLineDeletion deletion = DeleteOrderLine(m_context, order, first);
    EXPECT_TRUE(deletion.deleted);
    EXPECT_FALSE(deletion.orderVoided);
    // The condition 1=1 matches any order, which is enough because this test adds just one.
    EXPECT_TRUE(valueOf(u"采购单"_s, u"备注"_s, u"1=1"_s).isNull());

    deletion = DeleteOrderLine(m_context, order, second);
    EXPECT_TRUE(deletion.orderVoided);
    EXPECT_EQ(valueOf(u"采购单"_s, u"备注"_s, u"1=1"_s).toString(), u"无效"_s);
    EXPECT_EQ(count(u"采购明细"_s), 0);
    // Both deletions are logged, the one that left a line as well as the one that voided the
    // order.
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='采购单查询' AND 操作内容='退货'"_s)
            .toInt(),
        2);

    // The line is already gone, so the same key is refused and the log stays at 2 rows.
    deletion = DeleteOrderLine(m_context, order, second);
    EXPECT_FALSE(deletion.deleted);
    EXPECT_EQ(deletion.report.RefusalText(), u"请选择要删除的行！"_s);
    EXPECT_EQ(count(u"操作记录"_s), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, LineCorrectionsTest, allEngines(), EngineParamName());

} // namespace
