#include "DocumentFixture.h"

#include "documents/rules/CreditSettlement.h"
#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "masterdata/rules/PartnerSaver.h"
#include "posting/CashLedger.h"
#include "posting/FieldText.h"

namespace {

// The customer and supplier lists' 算应收款 / 算应付款 against the documents as part payments,
// returns and 结帐 of the account lists leave them: the partner owes what settling its lines
// would take, no more.
class PartnerBalancesTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        EnsureLedgerBalanceRow(conn(), m_context.now);
    }

    // 算应收款 / 算应付款 over March for the one partner of that name, as the list computes it;
    // the stored balance says the same.
    QString balanceOf(const QString& table, const QString& name)
    {
        const CPartnerTable* info = FindPartnerTable(table);
        const QString nameColumn = table == u"客户"_s ? u"客户名"_s : u"供应商"_s;
        const QString key =
            valueOf(table, table + u"编码"_s, u"%1='%2'"_s.arg(nameColumn, name)).toString();
        QStringList row(info->balanceGridColumn + 1);
        row[1] = key;
        row[3] = name;
        GridRows rows{row};
        ComputePartnerBalances(conn(), table, u"2024-3-1"_s, u"2024-3-31"_s, rows);
        EXPECT_DOUBLE_EQ(
            valueOf(table, info->balanceColumn, u"%1='%2'"_s.arg(nameColumn, name)).toDouble(),
            rows[0][info->balanceGridColumn].toDouble());
        return rows[0][info->balanceGridColumn];
    }

    const AskFn m_yes = [](const QString&) { return true; };

    CCreditLine lineOf(const QString& table, qint64 serial)
    {
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 序号=%2"_s.arg(table).arg(serial));
        return {fieldtext::FieldText(rs, 0),         fieldtext::FieldText(rs, 1),
                fieldtext::FieldText(rs, 2),         fieldtext::FieldText(rs, 4),
                fieldtext::FieldText(rs, u"数量"_s), fieldtext::FieldText(rs, u"单价"_s)};
    }
};

TEST_P(PartnerBalancesTest, CustomerOwesWhatTheSaleStillHasOpen)
{
    if (!ready())
        return;
    addRow(conn(), u"客户"_s, {{u"客户类别"_s, u"零售"_s}, {u"客户名"_s, u"木工坊"_s}});
    const qint64 product = addProduct(conn(), {{u"产品名称"_s, u"桌子"_s},
                                               {u"单位"_s, u"张"_s},
                                               {u"仓库数"_s, 10.0},
                                               {u"库存数"_s, 10.0}});
    const qint64 sale = addSale(u"2024-3-2"_s, 1000, 0);
    const qint64 line = addSaleLine(sale, 10, 100, u"赊帐"_s,
                                    {{u"产品编码"_s, product},
                                     {u"产品"_s, u"桌子"_s},
                                     {u"单位"_s, u"张"_s},
                                     {u"进价"_s, 50.0}});
    // A sale of the month before stays out of March's balance.
    addSaleLine(addSale(u"2024-2-2"_s, 70, 0), 1, 70, u"赊帐"_s, {{u"日期"_s, u"2024-2-2"_s}});
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"1000.00"_s);

    // 结部分帐 of 400.
    ASSERT_TRUE(
        SettleDocument(m_context, {CDocumentMode::Sales, sale, true, u"400"_s}, m_yes).settled);
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"600.00"_s);
    EXPECT_DOUBLE_EQ(
        CreditOpenTotal(conn(), CTradeMode::Receivables, {lineOf(u"销货明细"_s, line)}), 600);

    // 退部分货 of 3 tables: the sale is owed 700, of which 400 is paid.
    ASSERT_TRUE(ReturnLine(m_context, {CDocumentMode::Sales, 0, line, true, u"3"_s}, m_yes).done);
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"300.00"_s);
    EXPECT_DOUBLE_EQ(
        CreditOpenTotal(conn(), CTradeMode::Receivables, {lineOf(u"销货明细"_s, line)}), 300);

    // 结帐 of the line in the account list takes the rest.
    const CCreditSettleResult settled =
        SettleCreditLines(m_context, CTradeMode::Receivables, {lineOf(u"销货明细"_s, line)}, m_yes);
    EXPECT_EQ(settled.amounts, QVector<double>{300});
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"0.00"_s);
}

TEST_P(PartnerBalancesTest, SupplierOwesWhatTheBillStillHasOpen)
{
    if (!ready())
        return;
    addRow(conn(), u"供应商"_s,
           {{u"供应商类别"_s, u"木料"_s},
            {u"供应商"_s, u"林场"_s},
            {u"电话"_s, u"1"_s},
            {u"地址"_s, u"东"_s}});
    const qint64 bill = addRow(conn(), u"进货单"_s, u"进货单编码"_s,
                               {{u"进货日期"_s, u"2024-3-2"_s},
                                {u"应付金额"_s, 660},
                                {u"已付金额"_s, 0},
                                {u"供应商"_s, u"林场"_s},
                                {u"仓库代号"_s, u"001"_s}});
    QVector<CCreditLine> lines;
    for (const double price : {300.0, 360.0})
        lines.append(lineOf(u"进货明细"_s, addRow(conn(), u"进货明细"_s, u"序号"_s,
                                                  {{u"进货单编码"_s, bill},
                                                   {u"产品编码"_s, 7},
                                                   {u"产品"_s, u"柜"_s},
                                                   {u"日期"_s, u"2024-3-2"_s},
                                                   {u"数量"_s, 1},
                                                   {u"单价"_s, price},
                                                   {u"结帐情况"_s, u"赊帐"_s},
                                                   {u"供应商"_s, u"林场"_s}})));
    ASSERT_TRUE(
        SettleDocument(m_context, {CDocumentMode::Receipt, bill, true, u"200"_s}, m_yes).settled);
    EXPECT_EQ(balanceOf(u"供应商"_s, u"林场"_s), u"460.00"_s);
    EXPECT_DOUBLE_EQ(CreditOpenTotal(conn(), CTradeMode::Payables, lines), 460);

    // The first line settled alone: the second still owes what is left of the bill.
    ASSERT_EQ(SettleCreditLines(m_context, CTradeMode::Payables, {lines[0]}, m_yes).amounts,
              QVector<double>{300});
    EXPECT_EQ(balanceOf(u"供应商"_s, u"林场"_s), u"160.00"_s);
    SettleCreditLines(m_context, CTradeMode::Payables, {lines[1]}, m_yes);
    EXPECT_EQ(balanceOf(u"供应商"_s, u"林场"_s), u"0.00"_s);
}

// 其它收入 on credit is owed with the lines, and stays owed when the lines are taken back, until
// the sale is settled.
TEST_P(PartnerBalancesTest, AFeeOnCreditIsOwedUntilTheSaleIsSettled)
{
    if (!ready())
        return;
    addRow(conn(), u"客户"_s, {{u"客户类别"_s, u"零售"_s}, {u"客户名"_s, u"木工坊"_s}});
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0, {{u"服务费"_s, 30.0}});
    const qint64 line =
        addSaleLine(sale, 2, 35, u"赊帐"_s, {{u"产品"_s, u"椅子"_s}, {u"单位"_s, u"把"_s}});
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"100.00"_s);
    // The line owes its 70; the fee is the sale's rest, a row of its own in the list.
    const CCreditLine rest{{}, QString::number(sale), {}, u"其它收入"_s, u"1"_s, u"30"_s};
    EXPECT_DOUBLE_EQ(
        CreditOpenTotal(conn(), CTradeMode::Receivables, {lineOf(u"销货明细"_s, line)}), 70);
    EXPECT_DOUBLE_EQ(
        CreditOpenTotal(conn(), CTradeMode::Receivables, {lineOf(u"销货明细"_s, line), rest}), 100);

    ASSERT_TRUE(ReturnLine(m_context, {CDocumentMode::Sales, 0, line, false, {}}, m_yes).done);
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"30.00"_s);
    EXPECT_DOUBLE_EQ(CreditOpenTotal(conn(), CTradeMode::Receivables, {rest}), 30);

    const CSettleResult settled =
        SettleDocument(m_context, {CDocumentMode::Sales, sale, false, QString()}, m_yes);
    ASSERT_TRUE(settled.settled);
    EXPECT_DOUBLE_EQ(settled.amount, 30);
    EXPECT_EQ(balanceOf(u"客户"_s, u"木工坊"_s), u"0.00"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, PartnerBalancesTest, allEngines(), EngineParamName());

} // namespace
