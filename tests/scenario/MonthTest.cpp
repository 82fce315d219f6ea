#include "MonthFixture.h"

#include "documents/rules/Returns.h"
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
        order.lines[0][lineOf(u"采购明细"_s, {{u"日期"_s, u"x"_s}}).indexOf(u"x"_s)] = today();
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
        m_orderReceipt = doc.docKey;
        // 成本价 (65 × 28.462 + 10 × 24) / 75 = 27.867…
        expectStock(m_chair, {75, 5, 70, 30, 0, 27.867});
        expectLedger(8670, 0, -400, 4);
        expectLastPosting(u"进货单[%1]现金支付"_s.arg(doc.docKey), 0, 240, 8670);
        EXPECT_EQ(scalar(u"SELECT 进货单编码 FROM 采购明细"_s).toString(), doc.docKey);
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
        expectLedger(9120, 240, -400, 5);
        EXPECT_DOUBLE_EQ(customerOwes(u"客户甲"_s), 240);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 70, 66}));
    }

    // 9 May: a line bought in and sold at once (现进现出): one desk bought at 150, sold at 200.
    void boughtAndSoldAtOnce()
    {
        onDay(9);
        const int movements = number(u"SELECT COUNT(*) FROM 出入库明细"_s);
        CSalesDocument doc = saleDocument(false, u"客户乙"_s);
        doc.lines = {saleLine(m_desk, u"书桌"_s, 1, u"张"_s, 200, 150, u"现进现出"_s, u"000"_s,
                              u"现金"_s, u"客户乙"_s)};
        doc.total = 200;
        const CSalesSaveResult result = saveSale(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        // No stock and no movement: only the margin 200 − 150 reaches the till.
        expectStock(m_desk, {29, 2, 27, 10, 3, 96.875});
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 出入库明细"_s), movements);
        EXPECT_DOUBLE_EQ(number(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码="_s + doc.docKey),
                         200);
        EXPECT_DOUBLE_EQ(number(u"SELECT 利润 FROM 销货单 WHERE 销货单编码="_s + doc.docKey), 50);
        expectLedger(9170, 240, -400, 6);
        expectLastPosting(u"销售单[%1]收款"_s.arg(doc.docKey), 50, 0, 9170);
        // The desk sold counts in the month's sales, under the product its code names.
        EXPECT_DOUBLE_EQ(number(u"SELECT 9日 FROM 产品类别月销售统计 WHERE 产品类别='书桌'"_s), 1);
    }

    // 10 May: 客户乙 orders 2 desks (a production order), then the order is read into a cash
    // sale at the desk's retail price 150.
    void saleReadFromProductionOrder()
    {
        onDay(10);
        CSalesDocument order = saleDocument(false, u"客户乙"_s, u"生产单"_s);
        order.orderName = u"书房"_s;
        order.deliveryDate = u"2012-05-20"_s;
        order.lines = {lineOf(u"生产明细"_s, {{u"产品编码"_s, QString::number(m_desk)},
                                              {u"产品类别"_s, u"仓库一家具"_s},
                                              {u"产品名称"_s, u"书桌"_s},
                                              {u"单位"_s, u"张"_s},
                                              {u"数量"_s, u"2"_s},
                                              {u"完成情况"_s, u"未下料"_s},
                                              {u"仓库代号"_s, u"001"_s}})};
        CSalesSaveResult result = saveSale(order);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        m_order = order.docKey;
        expectStock(m_desk, {29, 2, 27, 10, 3, 96.875}); // an order moves nothing
        expectLedger(9170, 240, -400, 6);

        CSalesDocument doc = saleDocument(false, u"客户乙"_s);
        COrderReadInput input;
        input.search = order.docKey;
        input.docKey = doc.docKey;
        input.date = today();
        input.customerText = u"客户乙"_s;
        input.credit = false;
        const COrderReadResult read = ReadCustomerOrder(m_context, input);
        ASSERT_FALSE(read.report.Refused()) << read.report.RefusalText().toStdString();
        ASSERT_EQ(read.lines.size(), 1);
        doc.lines = read.lines;
        doc.orderLink = read.orderLink;
        doc.orderMarks = read.marks;
        doc.total = 300;
        result = saveSale(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        expectStock(m_desk, {27, 2, 25, 10, 5, 96.875});
        expectLedger(9470, 240, -400, 7);
        expectLastPosting(u"销售单[%1]收款"_s.arg(doc.docKey), 300, 0, 9470);
        EXPECT_TRUE(scalar(u"SELECT 备注 FROM 销货单 WHERE 销货单编码="_s + doc.docKey)
                        .toString()
                        .startsWith(u'[' + order.docKey + u']'));
        EXPECT_EQ(scalar(u"SELECT 完成情况 FROM 生产明细"_s).toString(), u"已完成"_s);
        EXPECT_EQ(scalar(u"SELECT 收款记录 FROM 生产明细"_s).toString(), u"现金"_s);
        EXPECT_DOUBLE_EQ(number(u"SELECT 10日 FROM 产品类别月销售统计 WHERE 产品类别='书桌'"_s), 2);
        EXPECT_DOUBLE_EQ(number(u"SELECT 合计 FROM 产品类别月销售统计 WHERE 产品类别='书桌'"_s),
                         3 + 1 + 2);
        EXPECT_EQ(runningBalance(m_desk), (QVector<double>{20, 30, 27, 25}));
    }

    // 11 May: the shop counter (edition flag set) sells 2 chairs at 55 from the shop.
    void shopCounterSale()
    {
        onDay(11);
        m_context.simpleEdition = true;
        CSalesDocument doc = saleDocument(false, u"客户乙"_s);
        doc.lines = {saleLine(m_chair, u"椅子"_s, 2, u"把"_s, 55, 28, u"门店"_s, u"000"_s,
                              u"现金"_s, u"客户乙"_s)};
        doc.total = 110;
        const CSalesSaveResult result = saveSale(doc);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        // The shop's own count moves; 出库数 counts only what leaves a warehouse.
        expectStock(m_chair, {69, 3, 66, 30, 4, 27.867});
        expectLedger(9580, 240, -400, 8);
        expectLastPosting(u"销售单[%1]收款"_s.arg(doc.docKey), 110, 0, 9580);
        EXPECT_EQ(
            scalar(u"SELECT 仓库代号 FROM 销货单 WHERE 销货单编码="_s + doc.docKey).toString(),
            u"000"_s);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 70, 66, 64}));
    }

    CStockSlipLine slipLine(qint64 product, const QString& name, int qty, const QString& reason,
                            const QString& direction, const QString& store)
    {
        return {{u"日期"_s, today()},
                {u"产品编码"_s, QString::number(product)},
                {u"产品类别"_s, u"仓库一家具"_s},
                {u"产品名称"_s, name},
                {u"数量"_s, QString::number(qty)},
                {u"理由"_s, reason},
                {u"出入库"_s, direction},
                {u"内部调整"_s, u"否"_s},
                {u"仓库名称"_s, store}};
    }

    CStockSlipSaveResult saveSlip(int mode, QVector<CStockSlipLine> lines)
    {
        CStockSlipSaver saver(m_context);
        CStockSlip slip;
        slip.mode = mode;
        slip.slipKey = QString::number(saver.Reserve(mode));
        slip.date = today();
        slip.handler = u"张三"_s;
        slip.lines = std::move(lines);
        return saver.Save(slip, [](const QString&) { return true; });
    }

    // 12 May: 4 door panels come in; a desk goes out, and 5 chairs move from 仓库二 to the shop
    // (a transfer while the edition flag is set).
    void stockSlips()
    {
        onDay(12);
        CStockSlipSaveResult result = saveSlip(
            CStockSlip::In, {slipLine(m_door, u"门板"_s, 4, u"入库"_s, u"入库"_s, u"仓库一"_s)});
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        expectStock(m_door, {19, 0, 19, 9, 0, 19.333});

        result =
            saveSlip(CStockSlip::Out,
                     {slipLine(m_desk, u"书桌"_s, 1, u"出库"_s, u"出库"_s, u"仓库一"_s),
                      slipLine(m_chair, u"椅子"_s, 5, u"仓库->门店"_s, u"出库"_s, u"仓库二"_s)});
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        m_context.simpleEdition = false;
        expectStock(m_desk, {26, 2, 24, 10, 6, 96.875});
        expectStock(m_chair, {69, 8, 61, 30, 9, 27.867});
        expectLedger(9580, 240, -400, 8); // slips move no money
        EXPECT_EQ(runningBalance(m_desk), (QVector<double>{20, 30, 27, 25, 24}));
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 70, 66, 64, 59}));
    }

    // 13 May: the door panels' movements explain 9 of the 19 counted; the difference is booked
    // as one "盘点补齐" stock-in, the count itself stays.
    void stocktakingCorrection()
    {
        onDay(13);
        const QString sum = u"SELECT SUM(数量) FROM 出入库明细 WHERE 产品编码=%1 AND 出入库='%2'"_s;
        const double net =
            number(sum.arg(m_door).arg(u"入库"_s)) - number(sum.arg(m_door).arg(u"出库"_s));
        EXPECT_EQ(net, 9);
        AppendReconcilingMovement(
            m_context, {m_door, u"仓库一家具"_s, u"门板"_s, u"块"_s, u"001"_s, 19}, 19 - 9);
        expectStock(m_door, {19, 0, 19, 9, 0, 19.333});
        EXPECT_EQ(number(sum.arg(m_door).arg(u"入库"_s)) - number(sum.arg(m_door).arg(u"出库"_s)),
                  19);
    }

    // 14 May a cabinet is split into 2 door panels and a body; 15 May one is assembled again,
    // and the bodies are counted (盘点): 4.
    void splitAndAssembly()
    {
        onDay(14);
        const QVector<CCompositePart> parts = ReadCompositeParts(conn(), m_cabinet);
        ASSERT_EQ(parts.size(), 2);
        CReport report;
        std::optional<CCompositeCounts> counts =
            MoveCompositeStock(m_context, CompositeMove::Split, m_cabinet, parts, report);
        ASSERT_TRUE(counts) << report.Texts().join(u'|').toStdString();
        expectStock(m_cabinet, {2, 0, 2, 0, 0, 200});
        expectStock(m_door, {21, 0, 21, 9, 0, 19.333});
        expectStock(m_body, {5, 0, 5, 0, 0, 120});

        onDay(15);
        counts = MoveCompositeStock(m_context, CompositeMove::Assemble, m_cabinet, parts, report);
        ASSERT_TRUE(counts) << report.Texts().join(u'|').toStdString();
        expectStock(m_cabinet, {3, 0, 3, 0, 0, 200});
        expectStock(m_door, {19, 0, 19, 9, 0, 19.333});
        expectStock(m_body, {4, 0, 4, 0, 0, 120});
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 出入库明细 WHERE 理由 IN ('拆分出库', '拆分入库', "
                         "'组合入库', '组合出库')"_s),
                  6);

        TakeStock(m_context, {m_body, u"仓库一家具"_s, u"柜体"_s, u"个"_s, u"001"_s, 4});
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_body)), 1);
        EXPECT_EQ(
            number(u"SELECT 数量 FROM 出入库明细 WHERE 产品编码=%1 AND 理由='盘点'"_s.arg(m_body)),
            4);
        expectStock(m_body, {4, 0, 4, 0, 0, 120});
    }

    // The 序号 of a document's only line.
    qint64 lineKeyOf(const QString& table, const QString& keyColumn, const QString& key)
    {
        return scalar(u"SELECT 序号 FROM %1 WHERE %2=%3"_s.arg(table, keyColumn, key)).toLongLong();
    }

    // The 数量 of a document's automatic movement rows of a product in one direction (sales
    // and receipts number their documents each on their own, so keys repeat between them).
    double movementQuantity(const QString& key, qint64 product, const QString& direction)
    {
        return number(u"SELECT SUM(数量) FROM 出入库明细 WHERE 出入库单编码=0 AND 单据编号='%1' "
                      "AND 产品编码=%2 AND 出入库='%3'"_s.arg(key)
                          .arg(product)
                          .arg(direction));
    }

    // 16 May 客户乙 brings back the 3 desks of 7 May; 17 May 客户甲 brings back 1 of the 4
    // chairs of 8 May; 18 May the 10 chairs of the receipt of 6 May go back to 供甲. A receipt
    // line can only be taken back whole: 退部分货 exists for sales alone, so the receipt of
    // 2 May keeps its desks.
    void returns()
    {
        const auto yes = [](const QString&) { return true; };
        const QString sale = u"SELECT %1 FROM 销货单 WHERE 销货单编码="_s;

        // The whole cash line: 3 × 150 = 450 paid out; 应收 450 − 450, 已收 450 − 450, 利润
        // 150 − (150 − 100) × 3 = 0. The desks go back into 仓库数 and off 出库数 (6 − 3).
        onDay(16);
        CReturnResult result =
            ReturnLine(m_context,
                       {CDocumentMode::Sales, 0,
                        lineKeyOf(u"销货明细"_s, u"销货单编码"_s, m_cashSale), false, std::nullopt},
                       yes);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 销货明细 WHERE 销货单编码="_s + m_cashSale), 0);
        EXPECT_DOUBLE_EQ(number(sale.arg(u"应收金额"_s) + m_cashSale), 0);
        EXPECT_DOUBLE_EQ(number(sale.arg(u"已收金额"_s) + m_cashSale), 0);
        EXPECT_DOUBLE_EQ(number(sale.arg(u"利润"_s) + m_cashSale), 0);
        EXPECT_EQ(scalar(sale.arg(u"退货情况"_s) + m_cashSale).toString(), u"退货"_s);
        EXPECT_EQ(scalar(sale.arg(u"备注"_s) + m_cashSale).toString(), u"退3张书桌"_s);
        expectStock(m_desk, {29, 2, 27, 10, 3, 96.875});
        expectLedger(9580 - 450, 240, -400, 9);
        expectLastPosting(u"退货"_s, 0, 450, 9130);
        // The sale's stock-out row is gone: the balances run 20, 30, 28 (− 2), 27 (− 1).
        EXPECT_DOUBLE_EQ(movementQuantity(m_cashSale, m_desk, u"出库"_s), 0);
        EXPECT_EQ(runningBalance(m_desk), (QVector<double>{20, 30, 28, 27}));

        // 1 of the 4 credit chairs: 60 off the receivable; 应收 240 − 60, 已收 stays 0 (floored),
        // 利润 (60 − 28) × 4 − (60 − 28) × 1 = 96. The line shows 数量 3 and its 金额 is what it
        // keeps (3 × 60); the stock-out row shrinks from 4 to 3.
        onDay(17);
        const qint64 creditLine = lineKeyOf(u"销货明细"_s, u"销货单编码"_s, m_creditSale);
        const double amount = number(u"SELECT 金额 FROM 销货明细 WHERE 序号=%1"_s.arg(creditLine));
        result = ReturnLine(m_context, {CDocumentMode::Sales, 0, creditLine, true, u"1"_s}, yes);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(result.quantityCell, u"3"_s);
        EXPECT_DOUBLE_EQ(number(u"SELECT 数量 FROM 销货明细 WHERE 序号=%1"_s.arg(creditLine)), 3);
        EXPECT_DOUBLE_EQ(number(u"SELECT 金额 FROM 销货明细 WHERE 序号=%1"_s.arg(creditLine)),
                         amount - 60);
        EXPECT_DOUBLE_EQ(number(sale.arg(u"应收金额"_s) + m_creditSale), 180);
        EXPECT_DOUBLE_EQ(number(sale.arg(u"已收金额"_s) + m_creditSale), 0);
        EXPECT_DOUBLE_EQ(number(sale.arg(u"利润"_s) + m_creditSale), 96);
        EXPECT_EQ(scalar(sale.arg(u"退货情况"_s) + m_creditSale).toString(), u"退部分货"_s);
        EXPECT_EQ(scalar(sale.arg(u"备注"_s) + m_creditSale).toString(), u"退1把椅子"_s);
        expectStock(m_chair, {70, 8, 62, 30, 8, 27.867});
        // No cash moves: the new row carries the 60 under 债权 and leaves 现金 empty.
        expectLedger(9130, 180, -400, 10);
        expectLastPosting(u"退部分货"_s, 0, 60, 0);
        EXPECT_DOUBLE_EQ(number(u"SELECT 债权 FROM 收支明细表 WHERE 序号=(SELECT MAX(序号) FROM "
                                "收支明细表)"_s),
                         60);
        EXPECT_DOUBLE_EQ(customerOwes(u"客户甲"_s), 180);
        EXPECT_DOUBLE_EQ(movementQuantity(m_creditSale, m_chair, u"出库"_s), 3);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 70, 67, 65, 60}));

        // The whole cash receipt line of 10 chairs at 24: the 240 paid comes back into the till;
        // 应付 and 已付 240 − 240. The chairs leave 仓库数 (62 − 10) and 入库数 (30 − 10); the
        // cost price takes the 240 back out of what stays: (70 × 27.867 − 10 × 24) / 60 =
        // 28.512. The receipt's stock-in row is gone.
        onDay(18);
        const QString receipt = u"SELECT %1 FROM 进货单 WHERE 进货单编码="_s;
        result = ReturnLine(m_context,
                            {CDocumentMode::Receipt, 0,
                             lineKeyOf(u"进货明细"_s, u"进货单编码"_s, m_orderReceipt), false,
                             std::nullopt},
                            yes);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 进货明细 WHERE 进货单编码="_s + m_orderReceipt), 0);
        EXPECT_DOUBLE_EQ(number(receipt.arg(u"应付金额"_s) + m_orderReceipt), 0);
        EXPECT_DOUBLE_EQ(number(receipt.arg(u"已付金额"_s) + m_orderReceipt), 0);
        EXPECT_EQ(scalar(receipt.arg(u"退货情况"_s) + m_orderReceipt).toString(), u"退货"_s);
        expectStock(m_chair, {60, 8, 52, 20, 8, 28.512});
        expectLedger(9130 + 240, 180, -400, 11);
        // The line read from the order carries no unit.
        expectLastPosting(u"退货:退10椅子"_s, 240, 0, 9370);
        EXPECT_DOUBLE_EQ(movementQuantity(m_orderReceipt, m_chair, u"入库"_s), 0);
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{40, 60, 57, 55, 50}));
    }

    CSettleResult settle(CDocumentMode mode, const QString& key, const QString& partial = {})
    {
        return SettleDocument(m_context, {mode, key.toLongLong(), !partial.isEmpty(), partial},
                              [](const QString&) { return true; });
    }

    // 20 May: 客户甲 pays 100 and then the rest (180 after the return − 100 = 80); 供甲 is paid
    // 150 and then the rest (250).
    void settlements()
    {
        onDay(20);
        CSettleResult result = settle(CDocumentMode::Sales, m_creditSale, u"100"_s);
        ASSERT_TRUE(result.settled) << result.report.RefusalText().toStdString();
        expectLedger(9470, 80, -400, 12);
        expectLastPosting(u"销售单[%1](结帐收款)"_s.arg(m_creditSale), 100, 0, 9470);
        EXPECT_DOUBLE_EQ(customerOwes(u"客户甲"_s), 80);

        result = settle(CDocumentMode::Sales, m_creditSale);
        ASSERT_TRUE(result.settled) << result.report.RefusalText().toStdString();
        EXPECT_DOUBLE_EQ(result.amount, 80);
        expectLedger(9550, 0, -400, 13);
        expectLastPosting(u"销售单[%1](结帐收款)"_s.arg(m_creditSale), 80, 0, 9550);
        EXPECT_DOUBLE_EQ(customerOwes(u"客户甲"_s), 0);
        EXPECT_EQ(
            scalar(u"SELECT 结帐情况 FROM 销货明细 WHERE 销货单编码="_s + m_creditSale).toString(),
            u"现金"_s);

        result = settle(CDocumentMode::Receipt, m_creditReceipt, u"150"_s);
        ASSERT_TRUE(result.settled) << result.report.RefusalText().toStdString();
        expectLedger(9400, 0, -250, 14);
        expectLastPosting(u"进货单[%1](结帐付款)"_s.arg(m_creditReceipt), 0, 150, 9400);
        EXPECT_DOUBLE_EQ(supplierIsOwed(u"供甲"_s), 250);

        result = settle(CDocumentMode::Receipt, m_creditReceipt);
        ASSERT_TRUE(result.settled) << result.report.RefusalText().toStdString();
        expectLedger(9150, 0, 0, 15);
        expectLastPosting(u"进货单[%1](结帐付款)"_s.arg(m_creditReceipt), 0, 250, 9150);
        EXPECT_DOUBLE_EQ(supplierIsOwed(u"供甲"_s), 0);
        EXPECT_DOUBLE_EQ(customerOwes(u"客户乙"_s), 0); // paid every sale in cash
    }

    // 25 May: income 500 and expense 200 in cash, 1000 into the current account, 300 lent to
    // someone and 100 borrowed.
    void cashLedger()
    {
        onDay(25);
        CCashLedgerPostings ledger(m_context);
        CIncomeExpenseEntry entry;
        entry.nKind = 0;
        entry.strDate = today();
        entry.strCategory = u"其它收入"_s;
        entry.strName = u"废料"_s;
        entry.strIncome = u"500"_s;
        entry.strIncomeMethod = u"现金"_s;
        entry.strExpenseMethod = u"现金"_s;
        ASSERT_FALSE(ledger.AddEntry(entry).Refused());
        expectLedger(9650, 0, 0, 16);
        expectLastPosting(u"废料"_s, 500, 0, 500);

        entry.nKind = 1;
        entry.strCategory = u"日常水电"_s;
        entry.strName = u"水电"_s;
        entry.strIncome = u"200"_s;
        ASSERT_FALSE(ledger.AddEntry(entry).Refused());
        expectLedger(9450, 0, 0, 17);
        expectLastPosting(u"水电"_s, 0, 200, -200);

        ASSERT_FALSE(ledger.Transfer(CLedgerTransfer::CashToCurrent, u"1000"_s, today()).Refused());
        ASSERT_FALSE(ledger.Transfer(CLedgerTransfer::Lend, u"300"_s, today()).Refused());
        ASSERT_FALSE(ledger.Transfer(CLedgerTransfer::Borrow, u"100"_s, today()).Refused());
        expectLedger(9450 - 1000 - 300 + 100, 300, -100, 20);
        EXPECT_DOUBLE_EQ(number(u"SELECT 活期 FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM "
                                "收支明细表)"_s),
                         1000);
    }

    // 26 May: 王五 is dispatched to make legs for the order's desk line at 2.5 a piece; 8 of 10
    // pass the acceptance, which books them into stock and pays 20.
    void dispatchAndAcceptance()
    {
        onDay(26);
        const QString orderLine =
            scalar(u"SELECT 序号 FROM 生产明细 WHERE 生产单编码="_s + m_order).toString();
        const CEmployeeCells employee{u"1"_s, u"王五"_s, u"007"_s};
        const CProcessCells process{u"1"_s, u"桌腿加工"_s,          u"木工组"_s, u"0"_s,  u"001"_s,
                                    u"1"_s, QString::number(m_leg), u"桌腿"_s,   u"2.5"_s};
        const COrderLineCells line{orderLine, QString::number(m_desk), u"书桌"_s, QString()};
        QStringList row = DispatchRow(employee, process, &line, m_context.now);
        row[workcol::TotalQty] = u"10"_s;
        row[workcol::PassedQty] = u"8"_s;
        row[workcol::ConsumedQty] = u"0"_s;
        const CRowWages wages = RecalculateWorkRow(row);
        EXPECT_DOUBLE_EQ(wages.piece, 20);
        GridRows rows{row};
        CFilledRecords filled;
        CReport report;
        ASSERT_TRUE(SaveWorkRows(m_context, rows, filled, report, u"派工"_s))
            << report.Texts().join(u'|').toStdString();
        expectStock(m_leg, {0, 0, 0, 0, 0, 0}); // dispatching moves nothing

        onDay(27);
        rows = ReadWorkRows(conn(), u"SELECT * FROM 工作记录"_s, filled);
        ASSERT_EQ(rows.size(), 1);
        ASSERT_TRUE(AcceptWorkRows(
            m_context, rows, filled, 1, [](const QString&) { return true; }, report))
            << report.Texts().join(u'|').toStdString();
        expectStock(m_leg, {8, 0, 8, 0, 0, 0});
        EXPECT_EQ(number(u"SELECT SUM(数量) FROM 出入库明细 WHERE 产品编码=%1 AND "
                         "理由='半成品入库'"_s.arg(m_leg)),
                  8);
        EXPECT_DOUBLE_EQ(number(u"SELECT SUM(工资) FROM 工作记录 WHERE 姓名='王五'"_s), 20);
        EXPECT_EQ(scalar(u"SELECT 验收时间 FROM 工作记录"_s).toDateTime(), m_context.now);
        expectLedger(8250, 300, -100, 20); // wages are not posted
    }

    // 31 May: the month's statistics of desks and chairs.
    void stockStatistics()
    {
        onDay(31);
        CStatisticsRun run;
        run.context = m_context;
        run.rows = {{QString::number(m_desk), u"29"_s}, {QString::number(m_chair), u"60"_s}};
        run.from = u"2012-5-1"_s;
        run.to = u"2012-5-31"_s;
        CReport report;
        const auto cells = RunStockStatistics(run, report);
        ASSERT_TRUE(cells) << report.Texts().join(u'|').toStdString();
        ASSERT_EQ(cells->size(), 2);
        // Desks: in 10; out 2 + 1 (the 3 of 7 May came back and their row went); issued 2 × 150
        // (the slip's line has no price); 20 before May; 20 + 10 − 3 = 27, as counted.
        const CStatisticsCells& desk = *(*cells)[0];
        EXPECT_EQ(desk.in, u"10"_s);
        EXPECT_EQ(desk.out, u"3"_s);
        EXPECT_EQ(desk.amount, u"300"_s);
        EXPECT_EQ(desk.opening, u"20"_s);
        EXPECT_TRUE(desk.agrees);
        // Chairs: in 20 (the 10 of 6 May went back with their row); out 3 (4 less the one
        // returned) + 2 (the shop's) + 5 (to the shop); issued 3 × 60 + 2 × 55; 40 + 20 − 10 =
        // 50 against 52 in the warehouse: the shop sale left the shop.
        const CStatisticsCells& chair = *(*cells)[1];
        EXPECT_EQ(chair.in, u"20"_s);
        EXPECT_EQ(chair.out, u"10"_s);
        EXPECT_EQ(chair.amount, u"290"_s);
        EXPECT_EQ(chair.opening, u"40"_s);
        EXPECT_FALSE(chair.agrees);
        expectStock(m_desk, {29, 2, 27, 10, 3, 96.875});
        expectStock(m_chair, {60, 8, 52, 20, 10, 28.512});
        EXPECT_DOUBLE_EQ(number(u"SELECT 出库金额 FROM 产品 WHERE 产品编码=%1"_s.arg(m_chair)),
                         290);
        EXPECT_DOUBLE_EQ(number(u"SELECT 上期盘存 FROM 产品 WHERE 产品编码=%1"_s.arg(m_desk)), 20);
    }

    // 5 January: the year's movements become an opening movement of the warehouses' and one of the
    // shop's per product, and the settled documents of the year go.
    void yearEnd()
    {
        m_context.now = QDateTime(QDate(2013, 1, 5), QTime(9, 0));
        const QHash<qint64, QString> opening = CarryStockForward(m_context);
        // desk 20 + 10 − 2 − 1; chair in the warehouses 40 + 20 − 3 − 5 = 52 (the returns took
        // their rows back or shortened them; the 5 went to the shop) and in the shop −2 + 5 = 3
        // (its first 5 came without a row); cabinet −1 + 1;
        // door 5 + 4 + 10 + 2 − 2; body the count 4; legs 8.
        EXPECT_EQ(opening.value(m_desk), u"27"_s);
        EXPECT_EQ(opening.value(m_chair), u"55"_s);
        EXPECT_EQ(opening.value(m_cabinet), u"0"_s);
        EXPECT_EQ(opening.value(m_door), u"19"_s);
        EXPECT_EQ(opening.value(m_body), u"4"_s);
        EXPECT_EQ(opening.value(m_leg), u"8"_s);
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 出入库明细"_s), 6);
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 出入库明细 WHERE 理由='上年度盘点' AND "
                         "日期=#2012-12-31#"_s),
                  6);
        EXPECT_EQ(runningBalance(m_desk), QVector<double>{27});
        EXPECT_EQ(runningBalance(m_chair), (QVector<double>{52, 55}));
        // Every document of the month was settled: none stays; the order and the ledger do.
        for (const QString& table :
             {u"出入库单"_s, u"进货单"_s, u"进货明细"_s, u"外购单"_s, u"外购明细"_s, u"销货单"_s,
              u"销货明细"_s, u"采购单"_s, u"采购明细"_s})
            EXPECT_EQ(number(u"SELECT COUNT(*) FROM "_s + table), 0) << table.toStdString();
        EXPECT_EQ(number(u"SELECT COUNT(*) FROM 生产单"_s), 1);
        expectLedger(8250, 300, -100, 20);
        // The products' figures are not the carry-forward's business.
        expectStock(m_desk, {29, 2, 27, 10, 3, 96.875});
        expectStock(m_chair, {60, 8, 52, 20, 10, 28.512});
        expectStock(m_cabinet, {3, 0, 3, 0, 0, 200});
        expectStock(m_door, {19, 0, 19, 9, 0, 19.333});
        expectStock(m_body, {4, 0, 4, 0, 0, 120});
        expectStock(m_leg, {8, 0, 8, 0, 0, 0});
    }

    QString m_cashReceipt, m_creditReceipt, m_orderReceipt, m_cashSale, m_creditSale, m_order;
};

TEST_P(MonthTest, OneMonthOfTheWorkshop)
{
    if (!ready())
        return;
    for (auto step :
         {&MonthTest::cashReceipt, &MonthTest::creditReceiptWithAdvance,
          &MonthTest::outsourcedPurchase, &MonthTest::purchaseOrderReadIntoReceipt,
          &MonthTest::cashSale, &MonthTest::creditSale, &MonthTest::boughtAndSoldAtOnce,
          &MonthTest::saleReadFromProductionOrder, &MonthTest::shopCounterSale,
          &MonthTest::stockSlips, &MonthTest::stocktakingCorrection, &MonthTest::splitAndAssembly,
          &MonthTest::returns, &MonthTest::settlements, &MonthTest::cashLedger,
          &MonthTest::dispatchAndAcceptance, &MonthTest::stockStatistics, &MonthTest::yearEnd}) {
        ASSERT_NO_FATAL_FAILURE((this->*step)());
        expectStockRule();
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, MonthTest, allEngines(), EngineParamName());

} // namespace
