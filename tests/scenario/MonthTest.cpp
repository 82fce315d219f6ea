#include "MonthFixture.h"

#include "documents/rules/Settlement.h"
#include "finance/rules/CashLedgerRules.h"
#include "inventory/rules/CompositeStock.h"
#include "inventory/rules/StockMovements.h"
#include "inventory/rules/StockSlipSaver.h"
#include "inventory/rules/StockStatistics.h"
#include "inventory/rules/YearEndStock.h"
#include "posting/GridWriteBack.h"
#include "purchasing/rules/OrderReading.h"
#include "sales/rules/OrderReads.h"
#include "workshop/rules/WorkRecords.h"

namespace {

// One month of the workshop, step by step, each step checking the figures worked out by hand
// from the rules: stock of every product it touches, the ledger's balance row and its posting
// rows, partners' balances and the running balance of the movements of 书桌 and 椅子.
class MonthTest : public MonthFixture
{
protected:
    // The running balances 库存余数 of a product's movements, in date order.
    QVector<double> runningBalance(qint64 product)
    {
        RecomputeRunningBalance(conn(), product, false);
        QVector<double> balances;
        db::Recordset rs(conn(), u"SELECT 库存余数 FROM 出入库明细 WHERE 产品编码=%1 ORDER BY "
                                 "日期, 序号"_s.arg(product));
        for (; !rs.isEOF(); rs.moveNext())
            balances.append(rs.value(0).toDouble());
        return balances;
    }

public:
    // 2 May: 10 desks at 90 into 仓库一, paid in cash.
    void cashReceipt()
    {
        onDay(2);
        CPurchaseDocument doc;
        doc.docType = u"进货单"_s;
        doc.credit = false;
        doc.total = 900;
        doc.lines = {
            purchaseLine(u"进货单"_s, m_desk, 10, u"张"_s, 90, u"仓库一"_s, u"001"_s, u"现金"_s)};
        const CPurchaseSaveResult result = savePurchase(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        m_cashReceipt = doc.docKey;
        // 成本价 (22 × 100 + 10 × 90) / 32 = 96.875
        expectStock(m_desk, {32, 2, 30, 10, 0, 96.875});
        expectLedger(9100, 0, 0, 1);
        expectLastPosting(u"进货单[%1]现金支付"_s.arg(doc.docKey), 0, 900, 9100);
        EXPECT_EQ(runningBalance(m_desk), (QVector<double>{20, 30}));
    }

    // 4 May: 20 chairs at 25 into 仓库二 on credit from 供甲, 100 paid in advance.
    void creditReceiptWithAdvance()
    {
        onDay(4);
        CPurchaseDocument doc;
        doc.docType = u"进货单"_s;
        doc.credit = true;
        doc.advance = 100;
        doc.total = 500;
        doc.lines = {purchaseLine(u"进货单"_s, m_chair, 20, u"把"_s, 25, u"仓库二"_s, u"002"_s,
                                  u"赊帐"_s, u"供甲"_s)};
        const CPurchaseSaveResult result = savePurchase(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        m_creditReceipt = doc.docKey;
        // 成本价 (45 × 30 + 20 × 25) / 65 = 28.4615… kept to three places
        expectStock(m_chair, {65, 5, 60, 20, 0, 28.462});
        expectLedger(9000, 0, -400, 2);
        expectLastPosting(u"进货单[%1]现金支付"_s.arg(doc.docKey), 0, 100, 9000);
        EXPECT_DOUBLE_EQ(supplierIsOwed(u"供甲"_s), 400);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60}));
    }

    // 5 May: 5 door panels at 18 bought from outside, cash.
    void outsourcedPurchase()
    {
        onDay(5);
        CPurchaseDocument doc;
        doc.docType = u"外购单"_s;
        doc.credit = false;
        doc.total = 90;
        doc.lines = {
            purchaseLine(u"外购单"_s, m_door, 5, u"块"_s, 18, u"仓库一"_s, u"001"_s, u"现金"_s)};
        const CPurchaseSaveResult result = savePurchase(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        // 成本价 (10 × 20 + 5 × 18) / 15 = 19.333…
        expectStock(m_door, {15, 0, 15, 5, 0, 19.333});
        expectLedger(8910, 0, -400, 3);
        expectLastPosting(u"外购单[%1]现金支付"_s.arg(doc.docKey), 0, 90, 8910);
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 出入库明细 WHERE 理由='外购进货自动增加'"_s), 1);
    }

    // 6 May: an order of 10 chairs at 24 from 供甲, then read into a cash receipt.
    void purchaseOrderReadIntoReceipt()
    {
        onDay(6);
        CPurchaseDocument order;
        order.docType = u"采购单"_s;
        order.lines = {lineOf(u"采购明细"_s, {})};
        // 3 产品编码, 5 产品名称, 9 拟购数, 12 仓库代号, 13 供应商, 15 单价
        for (const auto& [field, text] : {std::pair{3, QString::number(m_chair)},
                                          {5, u"椅子"_s},
                                          {9, u"10"_s},
                                          {12, u"002"_s},
                                          {13, u"供甲"_s},
                                          {15, u"24"_s}})
            SetLineCell(order.lines[0], field, text);
        RecalcOrderAmounts(order.lines, CPurchaseKind::Of(order.docType));
        ASSERT_TRUE(savePurchase(order).saved);
        expectStock(m_chair, {65, 5, 60, 20, 0, 28.462}); // an order moves nothing
        expectLedger(8910, 0, -400, 3);

        const COrderReading reading = ReadPurchaseOrder(conn(), order.docKey);
        ASSERT_FALSE(reading.report.Refused()) << reading.report.RefusalText().toStdString();
        ASSERT_EQ(reading.lines.size(), 1);
        CPurchaseDocument doc;
        doc.docType = u"进货单"_s;
        doc.credit = false;
        doc.total = 240;
        const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
        const int fields = lineOf(u"进货明细"_s, {}).size() - 1;
        doc.lines = {ReceiptLineFromOrder(kind, fields, reading.lines[0],
                                          {QString(), today(), false, u"仓库二"_s}, true)};
        doc.orderLines = {reading.lines[0].key};
        ASSERT_TRUE(savePurchase(doc).saved);
        // 成本价 (65 × 28.462 + 10 × 24) / 75 = 27.867…
        expectStock(m_chair, {75, 5, 70, 30, 0, 27.867});
        expectLedger(8670, 0, -400, 4);
        expectLastPosting(u"进货单[%1]现金支付"_s.arg(doc.docKey), 0, 240, 8670);
        EXPECT_EQ(scalarOf(u"SELECT 进货单编码 FROM 采购明细"_s).toString(), doc.docKey);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 70}));
    }

    // 7 May: 3 desks at 150 (bought in at 100) sold for cash from 仓库一.
    void cashSale()
    {
        onDay(7);
        CSalesDocument doc = saleDocument(false, u"客户乙"_s);
        doc.lines = {saleLine(m_desk, u"书桌"_s, 3, u"张"_s, 150, 100, u"仓库一"_s, u"001"_s,
                              u"现金"_s, u"客户乙"_s)};
        doc.total = 450;
        const CSalesSaveResult result = saveSale(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        m_cashSale = doc.docKey;
        expectStock(m_desk, {29, 2, 27, 10, 3, 96.875});
        EXPECT_DOUBLE_EQ(number(u"SELECT 零售价 FROM 产品 WHERE 产品编码=%1"_s.arg(m_desk)), 150);
        EXPECT_DOUBLE_EQ(number(u"SELECT 利润 FROM 销货单 WHERE 销货单编码="_s + doc.docKey), 150);
        expectLedger(9120, 0, -400, 5);
        expectLastPosting(u"销售单[%1]收款"_s.arg(doc.docKey), 450, 0, 9120);
        EXPECT_DOUBLE_EQ(number(u"SELECT 7日 FROM 产品类别月销售统计 WHERE 产品类别='书桌'"_s), 3);
        EXPECT_EQ(runningBalance(m_desk), (QVector<double>{20, 30, 27}));
    }

    // 8 May: 4 chairs at 60 to 客户甲 on credit, from 仓库二.
    void creditSale()
    {
        onDay(8);
        CSalesDocument doc = saleDocument(true, u"客户甲"_s);
        doc.lines = {saleLine(m_chair, u"椅子"_s, 4, u"把"_s, 60, 28, u"仓库二"_s, u"002"_s,
                              u"赊帐"_s, u"客户甲"_s)};
        doc.total = 240;
        const CSalesSaveResult result = saveSale(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        m_creditSale = doc.docKey;
        expectStock(m_chair, {71, 5, 66, 30, 4, 27.867});
        // A credit sale without advance adds no posting row: 债权 alone moves.
        expectLedger(8670 + 450, 240, -400, 5);
        EXPECT_DOUBLE_EQ(customerOwes(u"客户甲"_s), 240);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 70, 66}));
    }

    QString m_cashReceipt, m_creditReceipt, m_cashSale, m_creditSale;
};

TEST_P(MonthTest, OneMonthOfTheWorkshop)
{
    if (!ready())
        return;
    for (auto step : {&MonthTest::cashReceipt, &MonthTest::creditReceiptWithAdvance,
                      &MonthTest::outsourcedPurchase, &MonthTest::purchaseOrderReadIntoReceipt,
                      &MonthTest::cashSale, &MonthTest::creditSale}) {
        ASSERT_NO_FATAL_FAILURE((this->*step)());
        expectStockRule();
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, MonthTest, allEngines(), EngineParamName());

} // namespace
