/*
 * Splits a composite product into its parts and assembles it again on a real database, once per
 * engine, and checks the stock counts, the journal rows and the texts shown. SetUp builds one
 * cabinet out of two doors and one body. The tests read that part list with ReadCompositeParts and
 * pass it to MoveCompositeStock, so a test can change the database or the list between the two
 * calls.
 */
#include "InventoryFixture.h"

#include "inventory/rules/CompositeStock.h"

namespace {

class CompositeStockTest : public InventoryFixture
{
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        // This return leaves SetUp alone and the test body still runs, so each test asks ready()
        // again before it uses the product codes, which are still 0 here.
        if (!ready())
            return;
        m_cabinet = addProduct(conn(), u"柜子"_s,
                               {{u"规格型号"_s, u"1.8m"_s},
                                {u"门店数"_s, 1},
                                {u"仓库数"_s, 5},
                                {u"库存数"_s, 6},
                                {u"单位"_s, u"个"_s}});
        // The door lies in warehouse 002, so its journal rows must name 仓库二 while the cabinet and
        // the body name 仓库一.
        m_door = addProduct(
            conn(), u"门板"_s,
            {{u"门店数"_s, 2}, {u"仓库数"_s, 0}, {u"库存数"_s, 2}, {u"仓库代号"_s, u"002"_s}});
        // The total of 9 deliberately disagrees with the single body in the warehouse, to show
        // that a move recomputes the total instead of adding to it.
        m_body = addProduct(conn(), u"柜体"_s, {{u"仓库数"_s, 1}, {u"库存数"_s, 9}});
        addPart(m_door, u"门板"_s, 2);
        addPart(m_body, u"柜体"_s, 1);
    }

    // Needs m_cabinet to be set already. Calling it twice for one part gives two rows in the split
    // table, not one with a larger quantity.
    void addPart(qint64 part, const QString& name, int qty)
    {
        addRow(conn(), u"产品拆分表"_s, {},
               {{u"大产品编码"_s, m_cabinet},
                {u"大产品名称"_s, u"柜子"_s},
                {u"小产品编码"_s, part},
                {u"小产品名称"_s, name},
                {u"数量"_s, qty}});
    }

    // Ordered by 序号, so the expected lists also fix the order of writing: the cabinet first, then
    // the parts as listed.
    QStringList journal()
    {
        return rows(u"SELECT 产品编码, 产品名称, 数量, 理由, 出入库, 内部调整, 单价, 仓库名称, "
                    u"出入库单编码 FROM 出入库明细 ORDER BY 序号"_s);
    }

    // Shop, warehouse and total count in one text; whole numbers print without decimals, as in
    // "1/4/5".
    QString counts(qint64 p)
    {
        return u"%1/%2/%3"_s.arg(productValue(p, u"门店数"_s))
            .arg(productValue(p, u"仓库数"_s))
            .arg(productValue(p, u"库存数"_s));
    }

    qint64 m_cabinet = 0, m_door = 0, m_body = 0;
};

TEST_P(CompositeStockTest, QuestionsListThePartsInTheirOrder)
{
    if (!ready())
        return;
    const QVector<CCompositePart> parts = ReadCompositeParts(conn(), m_cabinet);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(CompositeQuestion(CompositeMove::Split, u"柜子"_s, u"1.8m"_s, parts),
              u"确实要把1个柜子(1.8m)拆成：2个门板,1个柜体吗?"_s);
    EXPECT_EQ(CompositeQuestion(CompositeMove::Assemble, u"柜子"_s, u"1.8m"_s, parts),
              u"确实要把:2个门板,1个柜体,组合成1个柜子(1.8m)吗?"_s);
    // The door is a part but has none of its own, which gives an empty list.
    EXPECT_TRUE(ReadCompositeParts(conn(), m_door).isEmpty());
    EXPECT_EQ(CompositeNoRowMessage(CompositeMove::Split), u"请选择要拆分的行！"_s);
    EXPECT_EQ(CompositeNoRowMessage(CompositeMove::Assemble), u"请选择要组合的行！"_s);
}

TEST_P(CompositeStockTest, SplitAndAssemblyMoveTheWarehouseAndJournalEachProduct)
{
    if (!ready())
        return;
    const QVector<CCompositePart> parts = ReadCompositeParts(conn(), m_cabinet);
    CReport report;
    const auto split =
        MoveCompositeStock(m_context, CompositeMove::Split, m_cabinet, parts, report);
    ASSERT_TRUE(split);
    // The result carries the cabinet's new counts: 5 - 1 = 4 in the warehouse, and with 1 in the
    // shop a total of 5.
    EXPECT_EQ(split->warehouseQty, 4);
    EXPECT_EQ(split->stockQty, 5);
    EXPECT_EQ(counts(m_cabinet), u"1/4/5"_s);
    EXPECT_EQ(counts(m_door), u"2/2/4"_s);
    EXPECT_EQ(counts(m_body), u"0/2/2"_s); // 库存数 repaired from 9
    const QString c = QString::number(m_cabinet), d = QString::number(m_door),
                  b = QString::number(m_body);
    EXPECT_EQ(journal(), (QStringList{c + u"|柜子(1.8m)|1|拆分出库|出库|是|0|仓库一|0"_s,
                                      d + u"|门板|2|拆分入库|入库|是|0|仓库二|0"_s,
                                      b + u"|柜体|1|拆分入库|入库|是|0|仓库一|0"_s}));
    EXPECT_EQ(scalar(u"SELECT 日期 FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_cabinet))
                  .toDateTime()
                  .date(),
              QDate(2012, 5, 3));

    const auto assembled =
        MoveCompositeStock(m_context, CompositeMove::Assemble, m_cabinet, parts, report);
    ASSERT_TRUE(assembled);
    EXPECT_EQ(assembled->warehouseQty, 5);
    // Assembly undoes the split for the cabinet and the door, but the body ends at 0/1/1: its
    // total stays the repaired sum and does not return to 9.
    EXPECT_EQ(counts(m_cabinet), u"1/5/6"_s);
    EXPECT_EQ(counts(m_door), u"2/0/2"_s);
    EXPECT_EQ(counts(m_body), u"0/1/1"_s);
    // Skips the three rows the split wrote.
    EXPECT_EQ(journal().mid(3), (QStringList{c + u"|柜子(1.8m)|1|组合入库|入库|是|0|仓库一|0"_s,
                                             d + u"|门板|2|组合出库|出库|是|0|仓库二|0"_s,
                                             b + u"|柜体|1|组合出库|出库|是|0|仓库一|0"_s}));
    EXPECT_TRUE(report.IsEmpty());
}

TEST_P(CompositeStockTest, NoStockCheckAndADuplicatedPartMovesTwice)
{
    if (!ready())
        return;
    addPart(m_body, u"柜体"_s, 1);
    conn().execute(u"UPDATE 产品 SET 规格型号='' WHERE 产品编码=%1"_s.arg(m_cabinet));
    CReport report;
    ASSERT_TRUE(MoveCompositeStock(m_context, CompositeMove::Assemble, m_cabinet,
                                   ReadCompositeParts(conn(), m_cabinet), report));
    // The door goes from 0 to -2 in the warehouse, and its total from 2 to 0: a shortage does not
    // stop the move.
    EXPECT_EQ(counts(m_door), u"2/-2/0"_s);
    // Two rows of one body each take 1 - 1 - 1 = -1. The journal gets a row for each, four with
    // the cabinet and the door.
    EXPECT_EQ(counts(m_body), u"0/-1/-1"_s);
    EXPECT_EQ(journal().first().section(u'|', 1, 1), u"柜子"_s); // no "()" without a model
    EXPECT_EQ(count(u"出入库明细"_s), 4);
}

TEST_P(CompositeStockTest, AProductDeletedSinceTheFillMovesNothing)
{
    if (!ready())
        return;
    // Read before anything is deleted, as a list would be that was filled earlier.
    const QVector<CCompositePart> parts = ReadCompositeParts(conn(), m_cabinet);
    struct Case
    {
        qint64 deleted;
        QString bodyName; // as the split table names the part
        QString message;
    };
    const QString body = QString::number(m_body);
    // The cases build on each other in one database: the body is still gone when the cabinet is
    // deleted last, and the message then names the cabinet. The first name holds %1 and %2, which
    // must come out unchanged, so its expected text is joined with + because arg() would replace
    // them.
    const QVector<Case> cases = {
        {m_body, u"柜%1体%2"_s, u"产品库中无柜%1体%2["_s + body + u"]产品!"_s},
        {m_body, u"柜体"_s, u"产品库中无柜体[%1]产品!"_s.arg(m_body)},
        {m_cabinet, u"柜体"_s, u"产品库中无[%1]产品!"_s.arg(m_cabinet)},
    };
    for (const Case& c : cases) {
        conn().execute(u"DELETE FROM 产品 WHERE 产品编码=%1"_s.arg(c.deleted));
        QVector<CCompositePart> named = parts;
        for (CCompositePart& part : named) {
            if (part.code == m_body)
                part.name = c.bodyName;
        }
        CReport report;
        EXPECT_FALSE(MoveCompositeStock(m_context, CompositeMove::Split, m_cabinet, named, report));
        ASSERT_EQ(report.Entries().size(), 1);
        EXPECT_EQ(report.Entries().front().text, c.message);
        // The door stands before the missing body in the list, so its unchanged counts show that
        // no earlier step of a refused move remains.
        EXPECT_EQ(counts(m_door), u"2/0/2"_s);
        EXPECT_EQ(count(u"出入库明细"_s), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CompositeStockTest, allEngines(), EngineParamName());

} // namespace
