/*
 * Checks how a production order or a purchase receipt is read into lines for a stock slip. The
 * tests insert products, orders and order lines, read them through a CSlipReadInput, and compare
 * the lines, the messages and the order changes. A read stores nothing: the changes it returns
 * reach the order lines only when they are put on a slip and CStockSlipSaver saves it. A second
 * read into the same slip must therefore be given the earlier changes as pending.
 */
#include "PostingFixture.h"

#include "inventory/rules/SlipReads.h"
#include "production/bom/BomFiles.h"

#include <QDir>
#include <QMap>

namespace {

class SlipReadsTest : public PostingFixture
{
protected:
    // A board of warehouse 002, priced.
    qint64 addBoard(const QString& name, const QString& category = u"材料板"_s)
    {
        return addProduct(conn(), {{u"产品类别"_s, category},
                                   {u"产品名称"_s, name},
                                   {u"规格型号"_s, u"S"_s},
                                   {u"单位"_s, u"张"_s},
                                   {u"最后进价"_s, 7.0},
                                   {u"成本价"_s, 6.0},
                                   {u"仓库代号"_s, u"002"_s}});
    }
    qint64 addOrder(const QString& docNo, const QString& customer = {})
    {
        return addRow(conn(), u"生产单"_s, u"生产单编码"_s,
                      {{u"单据编号"_s, docNo}, {u"客户"_s, customer}});
    }

    // The line is in warehouse 001 while addBoard puts its product in 002, so a slip line that
    // shows 仓库一 did not take the product's warehouse. The name is passed separately from the
    // product key, which lets a test make the two disagree.
    qint64 addOrderLine(qint64 order, qint64 product, const QString& name, double qty,
                        const QString& state = u"未下料"_s)
    {
        return addRow(conn(), u"生产明细"_s, u"序号"_s,
                      {{u"生产单编码"_s, order},
                       {u"产品编码"_s, product},
                       {u"产品类别"_s, u"成品"_s},
                       {u"产品名称"_s, name},
                       {u"规格"_s, u"S"_s},
                       {u"单位"_s, u"套"_s},
                       {u"数量"_s, qty},
                       {u"完成情况"_s, state},
                       {u"仓库代号"_s, u"001"_s}});
    }

    // The slip key 12 is a filler for reads that are not saved. A test that saves replaces it with
    // a reserved key.
    CSlipReadInput input(int mode, const QString& search)
    {
        CSlipReadInput in;
        in.mode = mode;
        in.searchText = search;
        in.slipKey = u"12"_s;
        in.date = u"2012-5-3"_s;
        return in;
    }

    // Asks the database, not the read's result, so it shows whether a change has really been
    // stored.
    QString orderState(qint64 line)
    {
        return scalar(u"SELECT 完成情况 FROM 生产明细 WHERE 序号=%1"_s.arg(line)).toString();
    }
};

// Name and model are trimmed before they are joined and measured. In the last check, 1 + 15 × 2 =
// 31 bytes; cutting at 30 would split the last character, so 14 of them stay and the label has 29
// bytes.
TEST(SlipLabel, CutsToThirtyBytesOnACharacter)
{
    EXPECT_EQ(SlipLabel(u"椅子  "_s, u"大 "_s), u"椅子(大)"_s);
    // 14 characters of two bytes, "(" and "a" fill the 30 bytes.
    const QString name = QString(14, QChar(0x6905));
    // The full label would need 28 + 1 + 2 + 1 = 32 bytes, so the b and the closing bracket are
    // dropped.
    EXPECT_EQ(SlipLabel(name, u"ab"_s), name + u"(a"_s);
    // Byte 30 would be the first half of a character: the label ends before it.
    EXPECT_EQ(SlipLabel(u"A"_s + QString(15, QChar(0x6905)), {}),
              u"A"_s + QString(14, QChar(0x6905)));
}

// A plain number is tried as the order's key first and then as its document number. A leading zero
// skips the key: 03 finds document number 3, and 00 finds document number 0. A lone 0 asks for
// input and is the one case that clears the search box.
TEST_P(SlipReadsTest, SearchTextNamesTheOrder)
{
    if (!ready())
        return;
    const qint64 product = addBoard(u"椅"_s);
    // Keys are handed out in order: make order 3 exist, and give order 1 the number "3".
    const qint64 first = addOrder(u"3"_s);
    const qint64 second = addOrder(u"X"_s);
    const qint64 third = addOrder(u"0"_s);
    // The keys must be consecutive. When they start at 1, key3 is the text 3, which is also the
    // first order's document number, and that clash is what shows the key winning.
    ASSERT_EQ(third, first + 2);
    for (qint64 order : {first, second, third})
        addOrderLine(order, product, u"椅"_s, 1);
    const QString key3 = QString::number(third);
    const struct
    {
        QString search;
        QString message; // "" = the order read
        qint64 order;    // its 备注
        bool cleared;
    } cases[] = {
        {u"03"_s, {}, first, false}, // a document number only
        {key3, {}, third, false},    // the key first
        {u"0"_s, u"请输入生产单编码或单据编号"_s, 0, true},
        {u"00"_s, {}, third, false}, // document number "0"
        {u""_s, u"请输入生产单编码"_s, 0, false},
        {u"0999"_s, u"生产单中没有这个单据编号！"_s, 0, false},
        {u"999"_s, u"生产单中没有这个生产单编码或单据编号"_s, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        const CSlipRead read = ReadProductionOrder(m_context, input(CStockSlip::In, c.search));
        EXPECT_EQ(read.clearSearch, c.cleared);
        if (c.message.isEmpty()) {
            ASSERT_EQ(read.lines.size(), 1);
            // 备注 holds the key of the order in brackets, which tells which of the three orders was
            // read.
            EXPECT_EQ(read.lines[0].value(u"备注"_s), u"[%1]"_s.arg(c.order));
            EXPECT_TRUE(read.report.IsEmpty());
        } else {
            EXPECT_EQ(read.report.Texts(), QStringList{c.message});
            EXPECT_TRUE(read.lines.isEmpty());
        }
    }
    // A number that is no key falls back to the document number.
    addOrder(u"777"_s);
    // Order 777 has no lines. The message about missing detail rows, rather than about an unknown
    // order, proves that the document number was matched.
    EXPECT_EQ(ReadProductionOrder(m_context, input(CStockSlip::In, u"777"_s)).report.Texts(),
              QStringList{u"生产明细中没有这个生产单编码！"_s});
}

// The order has one line that matches its product and one whose stored name 旧桌 no longer matches
// 桌. The second is reported and left out, while the first is still read. Saving the slip then
// moves that order line to 已完成 and dates it.
TEST_P(SlipReadsTest, StockInOfAFinishedOrderAdvancesItWithTheSave)
{
    if (!ready())
        return;
    m_context.warehouseName = u"成品库"_s;
    const qint64 product = addBoard(u"椅"_s);
    const qint64 renamed = addBoard(u"桌"_s);
    const qint64 order = addOrder(u"A"_s, u"K1"_s);
    const qint64 line = addOrderLine(order, product, u"椅"_s, 2);
    addOrderLine(order, renamed, u"旧桌"_s, 1);
    CStockSlipSaver saver(m_context);
    CStockSlip slip;
    // The key is reserved before the read because the read input and the slip must carry the same
    // one.
    slip.slipKey = QString::number(saver.Reserve(CStockSlip::In));
    CSlipReadInput in = input(CStockSlip::In, QString::number(order));
    in.slipKey = slip.slipKey;
    const CSlipRead read = ReadProductionOrder(m_context, in);
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_EQ(read.report.Texts(),
              QStringList{u"订单中的产品已与产品库中的产品不符！\r\n产品编码："_s +
                          QString::number(renamed) + u" 产品名称：旧桌 规格型号：S"_s});
    const CStockSlipLine& cells = read.lines[0];
    EXPECT_EQ(cells.value(u"理由"_s), u"K1"_s);
    EXPECT_EQ(cells.value(u"产品编号"_s), u"K1"_s);
    EXPECT_EQ(cells.value(u"产品名称"_s), u"椅(S)"_s);
    EXPECT_EQ(cells.value(u"单价"_s), u"7"_s);
    EXPECT_EQ(cells.value(u"数量"_s), u"2"_s);
    EXPECT_EQ(cells.value(u"仓库名称"_s), u"仓库一"_s);
    EXPECT_EQ(cells.value(u"内部调整"_s), u"否"_s);
    // Nothing is written while reading.
    EXPECT_EQ(orderState(line), u"未下料"_s);

    slip.date = in.date;
    slip.lines = read.lines;
    // The read only proposes the new state. Without this assignment the save would have no order
    // change to apply.
    slip.orderChanges = read.orderChanges;
    ASSERT_TRUE(saver.Save(slip, [](const QString&) { return true; }).saved);
    EXPECT_EQ(orderState(line), u"已完成"_s);
    EXPECT_TRUE(scalar(u"SELECT 入库日期 FROM 生产明细 WHERE 序号=%1"_s.arg(line))
                    .toString()
                    .startsWith(u"2012-05-03"_s));

    // A slip left empty is voided and advances nothing.
    const qint64 again = addOrderLine(order, product, u"椅"_s, 1);
    CStockSlip empty;
    empty.slipKey = QString::number(saver.Reserve(CStockSlip::In));
    empty.orderChanges = ReadProductionOrder(m_context, in).orderChanges;
    // Makes sure there is a change to hold back; otherwise the final state check would pass
    // without proving anything.
    ASSERT_FALSE(empty.orderChanges.isEmpty());
    ASSERT_TRUE(saver.Save(empty, {}).saved);
    EXPECT_EQ(orderState(again), u"未下料"_s);
}

// With 材料库 as the warehouse, a stock-out takes the materials on the product's bill instead of the
// product: 3 chairs at 1.5 boards give 4.50. A category that the bill lacks, 五金, falls back to the
// product itself with the order's quantity 3. In each case the order line is to become 已下料.
TEST_P(SlipReadsTest, StockOutOfAMaterialsWarehouseTakesTheBill)
{
    if (!ready())
        return;
    m_context.warehouseName = u"材料库"_s;
    const qint64 product = addBoard(u"椅"_s, u"成品"_s);
    const qint64 board = addBoard(u"板材"_s, u"材料板"_s);
    const qint64 order = addOrder(u"A"_s);
    const qint64 line = addOrderLine(order, product, u"椅"_s, 3);
    ASSERT_TRUE(QDir().mkpath(bom::Folder(m_context.dataFolder)));
    // Only the first material can become a slip line. 木 has a key that is not a number, and 钉 has
    // the board's key but no closing bracket; both are skipped without spoiling the rest of the
    // bill.
    const QString bill =
        u"椅[%1]\r\n材料\r\n 板材[%2]:1.5\r\n  木[x1]:2\r\n  钉[%2:1"_s.arg(product).arg(board);
    ASSERT_TRUE(
        bom::WriteBill(m_context.dataFolder, bom::KeyText(u"椅"_s, QString::number(product)), bill)
            .isEmpty());
    const QString reference = u"椅(S)[%1]"_s.arg(product);
    const struct
    {
        QString category;
        QString name; // of the one line
        QString qty;
    } cases[] = {{u""_s, u"板材"_s, u"4.50"_s},
                 {u"材料"_s, u"板材"_s, u"4.50"_s},
                 {u"五金"_s, u"椅(S)"_s, u"3"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category.toStdString());
        CSlipReadInput in = input(CStockSlip::Out, QString::number(order));
        in.categoryPath = c.category;
        const CSlipRead read = ReadProductionOrder(m_context, in);
        ASSERT_EQ(read.lines.size(), 1);
        EXPECT_EQ(read.lines[0].value(u"产品名称"_s), c.name);
        EXPECT_EQ(read.lines[0].value(u"数量"_s), c.qty);
        EXPECT_EQ(read.lines[0].value(u"理由"_s), reference);
        // Index 1 is checked because the order's reference is not the first choice in the list.
        EXPECT_EQ(read.reasonChoices.value(1), reference);
        ASSERT_EQ(read.orderChanges.size(), 1);
        EXPECT_EQ(read.orderChanges[0].state, u"已下料"_s);
    }
    // Read twice into one slip, the second read judges from the first one's state.
    CSlipReadInput in = input(CStockSlip::Out, QString::number(order));
    // The database still says 未下料 at this point, so only the pending changes can tell the second
    // read that the line is already 已下料. Without them the same change would be proposed twice.
    in.pending = ReadProductionOrder(m_context, in).orderChanges;
    EXPECT_TRUE(ReadProductionOrder(m_context, in).orderChanges.isEmpty());
    EXPECT_EQ(orderState(line), u"未下料"_s);
}

// The receipt's own values must win: the price is 7.5, not the board's last price of 7. The read
// works from detail rows alone, as no receipt header is inserted for key 4.
TEST_P(SlipReadsTest, GoodsReceiptReplacesTheLines)
{
    if (!ready())
        return;
    m_context.warehouseName = u"材料库"_s;
    const qint64 board = addBoard(u"板材"_s);
    addRow(conn(), u"进货明细"_s, u"序号"_s,
           {{u"进货单编码"_s, 4},
            {u"产品编码"_s, board},
            {u"产品类别"_s, u"材料板"_s},
            {u"产品"_s, u"板材"_s},
            {u"数量"_s, 5.0},
            {u"单位"_s, u"张"_s},
            {u"单价"_s, 7.5},
            {u"仓库代号"_s, u"002"_s}});
    CSlipReadInput in = input(CStockSlip::In, u"4"_s);
    // Even with the stock change switched off, a receipt line is expected to have 内部调整 set to 否.
    in.stockChange = false;
    const CSlipRead read = ReadPurchaseReceipt(m_context, in);
    EXPECT_TRUE(read.replaceLines);
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_EQ(read.lines[0].value(u"理由"_s), u"进货入库"_s);
    EXPECT_EQ(read.lines[0].value(u"内部调整"_s), u"否"_s);
    EXPECT_EQ(read.lines[0].value(u"仓库名称"_s), u"仓库二"_s);
    EXPECT_EQ(read.lines[0].value(u"单价"_s), u"7.5"_s);
    EXPECT_EQ(read.lines[0].value(u"产品名称"_s), u"板材"_s);

    const struct
    {
        QString search;
        QString message;
    } refusals[] = {{u"abc"_s, u"请输入进货单编码!"_s},
                    {u"9"_s, u"进货明细中没有这个进货单编码！"_s}};
    for (const auto& r : refusals) {
        const CSlipRead none = ReadPurchaseReceipt(m_context, input(CStockSlip::In, r.search));
        EXPECT_EQ(none.report.Texts(), QStringList{r.message});
        // A refused read must not ask for replacement, or the caller would swap the slip's present
        // lines for an empty list.
        EXPECT_FALSE(none.replaceLines);
    }
    // Not offered outside a materials warehouse's stock-in.
    EXPECT_TRUE(ReadPurchaseReceipt(m_context, input(CStockSlip::Out, u"4"_s)).lines.isEmpty());
}

// Runs each TEST_P above once for every engine that allEngines() lists; the SlipLabel test is a
// plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, SlipReadsTest, allEngines(), EngineParamName());

} // namespace
