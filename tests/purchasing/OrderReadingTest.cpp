/*
 * Tests how purchase order lines are found, turned into receipt lines and marked as received.
 * ReadPurchaseOrder and ReadSupplierOrderLines only read, and ReceiptLineFromOrder builds a
 * receipt line from what they return. The mark is written later, when the save of the receipt puts
 * its key into 进货单编码 of the order lines listed in the document. A mark of 0 means the line is
 * still open. The fixture tests run on several database engines and return early when ready() is
 * false; parsing the search text needs no database.
 */
#include "PurchaseFixture.h"

#include "purchasing/rules/OrderReading.h"

namespace {

// Purchase orders and their lines as the production planning leaves them.
class OrderReadingTest : public PurchaseFixture
{
protected:
    void addOrder(int key, const QString& docNo)
    {
        conn().execute(
            u"INSERT INTO 采购单 (采购单编码, 单据编号, 仓库代号) VALUES (%1, %2, '001')"_s.arg(key)
                .arg(db::quote(docNo)));
    }

    // A line of an order; returns its 序号. receipt: 进货单编码 (NULL when negative).
    qint64 addLine(int order, const QString& name, const QString& planned, const QString& price,
                   const QString& supplier = u"甲"_s, int receipt = 0)
    {
        // The condition matches no row, so the recordset only supplies the columns for addNew.
        db::Recordset rs(conn(), u"SELECT * FROM 采购明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"采购单编码"_s, order);
        // Order 12 thus gets product 52, the value expected in field 3 of the receipt line.
        rs.setValue(u"产品编码"_s, 40 + order);
        rs.setValue(u"产品类别"_s, u"仓库一办公"_s);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"单位"_s, u"张"_s);
        // An empty text leaves the column unset, which is how a line without a planned quantity is
        // made.
        if (!planned.isEmpty())
            rs.setValue(u"拟购数"_s, planned.toDouble());
        if (!price.isEmpty())
            rs.setValue(u"单价"_s, price.toDouble());
        rs.setValue(u"供应商"_s, supplier);
        rs.setValue(u"仓库代号"_s, u"002"_s);
        rs.setValue(u"进货单编码"_s, receipt >= 0 ? QVariant(receipt) : QVariant());
        rs.update();
        // 序号 is not set above, so its value can only be read back once update has stored the row.
        return rs.value(u"序号"_s).toLongLong();
    }

    QStringList namesOf(const COrderReading& reading)
    {
        QStringList names;
        for (const COrderLine& line : reading.lines)
            names.append(line.name);
        return names;
    }

    // Reads the stored mark afresh from the table: 0 for an open line, otherwise the key of the
    // receipt that took it.
    QVariant mark(qint64 line)
    {
        return scalar(u"SELECT 进货单编码 FROM 采购明细 WHERE 序号=%1"_s.arg(line));
    }
};

TEST_P(OrderReadingTest, SearchTextChoosesTheOrderByKeyOrDocumentNumber)
{
    if (!ready())
        return;
    addOrder(12, u"77"_s);
    addLine(12, u"书桌"_s, u"3"_s, u"4.5"_s);
    addLine(12, u"椅子"_s, u"2"_s, u"10"_s);
    addOrder(7, u"30"_s);
    addLine(7, u"柜子"_s, u"1"_s, u"8"_s);
    addOrder(123, u"K"_s);
    addLine(123, u"按编码"_s, u"1"_s, u"1"_s);
    // 123 is now the key of one order and the document number of another, so the two ways of
    // searching lead to different lines.
    addOrder(8, u"123"_s);
    addLine(8, u"按单据编号"_s, u"1"_s, u"1"_s);
    addOrder(9, u"A'1"_s);
    // Gets no lines, to tell an order without lines from an order that does not exist.
    addOrder(10, u"空"_s);
    addLine(9, u"引号"_s, u"1"_s, u"1"_s);

    struct Case
    {
        QString text;
        QStringList names;
        QString message;
        // Tells the caller to empty the search field; among these texts only the lone 0 asks for
        // it.
        bool clear = false;
    };
    const Case cases[] = {
        {u"12"_s, {u"书桌"_s, u"椅子"_s}, {}},
        {u"30"_s, {u"柜子"_s}, {}},         // no key 30: the order numbered 30
        {u"0123"_s, {u"按单据编号"_s}, {}}, // a leading zero: the number only
        {u"123"_s, {u"按编码"_s}, {}},      // the key first
        {u"A'1"_s, {u"引号"_s}, {}},        // a quote is a character like any other
        {u""_s, {}, u"请输入采购单编码"_s},
        {u"0"_s, {}, u"请输入采购单编码或单据编号"_s, true},
        {u"099"_s, {}, u"采购单中没有这个单据编号！"_s},
        {u"55"_s, {}, u"采购单中没有这个采购单编码或单据号！"_s},
        {u"10"_s, {}, u"采购明细中没有这个采购单编码！"_s},
    };
    for (const Case& c : cases) {
        const COrderReading reading = ReadPurchaseOrder(conn(), c.text);
        EXPECT_EQ(namesOf(reading), c.names) << c.text.toStdString();
        EXPECT_EQ(reading.report.RefusalText(), c.message) << c.text.toStdString();
        EXPECT_EQ(reading.clearSearch, c.clear) << c.text.toStdString();
    }
    EXPECT_EQ(count(u"采购明细"_s), 6) << "reading writes nothing";
    // The lines are not only still there, their marks are still 0 too.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 采购明细 WHERE 进货单编码=0"_s).toInt(), 6);
}

TEST_P(OrderReadingTest, ReadLinesBecomeReceiptLinesWithAmountsOrWithoutPrice)
{
    if (!ready())
        return;
    addOrder(12, u"77"_s);
    addLine(12, u"书桌"_s, u"3"_s, u"4.5"_s);
    addLine(12, u"椅子"_s, u""_s, u"10"_s);
    const COrderReading reading = ReadPurchaseOrder(conn(), u"12"_s);
    ASSERT_EQ(reading.lines.size(), 2);
    // 椅子 has no planned quantity, and the reading turns that into 0 instead of an empty text.
    EXPECT_EQ(reading.lines[1].quantity, u"0"_s);

    const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
    // The frame brings what belongs to the receipt: number, date, payment and warehouse name. Its
    // false means no credit, hence 现金 in field 11, while the warehouse code 002 in field 18 still
    // comes from the order line.
    const COrderLineFrame frame{u"0815"_s, u"2012-05-03"_s, false, u"仓库二"_s};
    const CPurchaseLine line = ReceiptLineFromOrder(kind, 19, reading.lines[0], frame, true);
    const QMap<int, QString> expected{{3, u"52"_s},         {4, u"仓库一办公"_s}, {5, u"书桌"_s},
                                      {6, u"2012-05-03"_s}, {7, u"3"_s},          {8, u"张"_s},
                                      {9, u"4.5"_s},        {10, u"仓库二"_s},    {11, u"现金"_s},
                                      {12, u"甲"_s},        {15, u"0815"_s},      {18, u"002"_s},
                                      {19, u"13.50"_s}};
    // QMap::value returns an empty text for a key that is not in the map, so the loop also checks
    // that fields such as 1 and 13 stay blank.
    for (int k = 1; k <= 19; ++k)
        EXPECT_EQ(LineCell(line, k), expected.value(k)) << "field " << k;
    EXPECT_DOUBLE_EQ(OrderLineValue(reading.lines[0]), 13.5);

    // 读供应商 brings no price and no amount.
    const CPurchaseLine unpriced = ReceiptLineFromOrder(kind, 19, reading.lines[0], frame, false);
    EXPECT_EQ(LineCell(unpriced, 9), u"0"_s);
    EXPECT_EQ(LineCell(unpriced, 19), u""_s);
}

TEST_P(OrderReadingTest, SupplierReadingOffersOnlyOpenLinesNotYetInTheReceipt)
{
    if (!ready())
        return;
    addOrder(12, u"77"_s);
    const qint64 open = addLine(12, u"开放"_s, u"1"_s, u"1"_s);
    const qint64 inReceipt = addLine(12, u"已读入"_s, u"1"_s, u"1"_s);
    addLine(12, u"已收货"_s, u"1"_s, u"1"_s, u"甲"_s, 3);
    // A NULL mark does not count as 0, so this line is not offered.
    addLine(12, u"无标记"_s, u"1"_s, u"1"_s, u"甲"_s, -1);
    addLine(12, u"别家"_s, u"1"_s, u"1"_s, u"乙"_s);
    addLine(12, u"引号"_s, u"1"_s, u"1"_s, u"O'Neil"_s);

    const COrderReading reading = ReadSupplierOrderLines(conn(), u"甲"_s, {inReceipt});
    EXPECT_EQ(namesOf(reading), QStringList{u"开放"_s});
    // On an empty list value(0) yields a default line, so a failure shows up as a wrong key and
    // not as a crash.
    EXPECT_EQ(reading.lines.value(0).key, open);
    EXPECT_EQ(namesOf(ReadSupplierOrderLines(conn(), u"O'Neil"_s, {})), QStringList{u"引号"_s});
    EXPECT_EQ(ReadSupplierOrderLines(conn(), u"甲"_s, {open, inReceipt}).report.RefusalText(),
              u"采购明细中没有“甲”的可读数据！"_s);
    EXPECT_EQ(ReadSupplierOrderLines(conn(), u""_s, {}).report.RefusalText(),
              u"请输入供应商名称"_s);
}

TEST_P(OrderReadingTest, TheReceiptsSaveMarksTheLinesItStillHolds)
{
    if (!ready())
        return;
    addWorkedProducts();
    addOrder(12, u"77"_s);
    const qint64 kept = addLine(12, u"P1"_s, u"2"_s, u"5"_s);
    const qint64 dropped = addLine(12, u"P2"_s, u"1"_s, u"5"_s);

    // The operator deleted the second line before saving: only the first is marked.
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.lines = {receiptLine(doc, m_p1, u"2"_s, u"个"_s, u"5"_s)};
    // Only the order lines listed here are marked; the save is handed the keys the receipt still
    // holds.
    doc.orderLines = {kept};
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(mark(kept).toLongLong(), doc.docKey.toLongLong());
    EXPECT_EQ(mark(dropped).toLongLong(), 0);

    // A declined save and a voided receipt mark nothing.
    CPurchaseDocument declined = document(u"进货单"_s);
    declined.credit = false;
    declined.lines = {receiptLine(declined, m_p1, u"1"_s, u"个"_s, u"5"_s)};
    declined.orderLines = {dropped};
    // The declined question ends the save, and the listed order line keeps its 0.
    m_answers = {false};
    EXPECT_FALSE(save(declined).saved);
    EXPECT_EQ(mark(dropped).toLongLong(), 0);

    CPurchaseDocument voided = document(u"进货单"_s);
    voided.orderLines = {};
    ASSERT_TRUE(save(voided).saved);
    EXPECT_EQ(mark(dropped).toLongLong(), 0);
    // kept was entered before dropped, so finding dropped in first place shows that the marked
    // line is no longer offered.
    EXPECT_EQ(ReadSupplierOrderLines(conn(), u"甲"_s, {}).lines.value(0).key, dropped);
}

// One leading zero is cut off and limits the search to document numbers: 0123 looks for 123 and 00
// for 0, while a lone 0 leaves nothing and counts as empty. The key takes the leading digits, 12
// from 12ab and 0 from A12, and the document number keeps the whole text.
TEST(OrderInput, LeadingZeroMeansDocumentNumberOnly)
{
    struct Case
    {
        QString text;
        qint64 key;
        QString docNo;
        bool docNoOnly;
        bool empty;
    };
    const Case cases[] = {
        {u"12"_s, 12, u"12"_s, false, false},     {u"0123"_s, 123, u"123"_s, true, false},
        {u"0"_s, 0, u""_s, true, true},           {u"A12"_s, 0, u"A12"_s, false, false},
        {u"12ab"_s, 12, u"12ab"_s, false, false}, {u"00"_s, 0, u"0"_s, true, false},
    };
    for (const Case& c : cases) {
        const COrderInput input = ParseOrderInput(c.text);
        EXPECT_EQ(input.key, c.key) << c.text.toStdString();
        EXPECT_EQ(input.docNo, c.docNo) << c.text.toStdString();
        EXPECT_EQ(input.docNoOnly, c.docNoOnly) << c.text.toStdString();
        EXPECT_EQ(input.Empty(), c.empty) << c.text.toStdString();
    }
}

// Repeats the TEST_P cases for the engines listed by allEngines(); the plain OrderInput test runs
// once.
INSTANTIATE_TEST_SUITE_P(Engines, OrderReadingTest, allEngines(), EngineParamName());

} // namespace
