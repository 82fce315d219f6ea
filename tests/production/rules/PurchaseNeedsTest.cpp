/*
 * Checks how order lines are exploded through bills of material into purchase needs, how such rows
 * are saved as a purchase order, and how order 1 is rebuilt from a production plan. The shared
 * fixture stores materials in 产品 and writes bills into the data folder, and both must exist before
 * a calculation starts. build() returns rows and messages in memory, which figures() shortens for
 * comparison, while the plan tests read their result from 采购明细. Snapshots from products() show
 * that netting leaves the stored stock alone; the change to 产品 tested here is the repair of a
 * stock marked in 备注.
 */
#include "production/rules/PurchaseNeeds.h"
#include "PostingFixture.h"
#include "platform/db/Backend.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/Report.h"
#include "production/bom/BomFiles.h"

using namespace Qt::StringLiterals;
namespace col = purchasecol;

namespace {

class PurchaseNeedsFixture : public PostingFixture
{
protected:
    // A material of its own supplier (供方<code>) and warehouse (00<code>), under its code.
    void addOwnSuppliersMaterial(int code, const QString& name, double stock, double price = 2,
                                 const QString& remark = QString())
    {
        ::addMaterial(conn(), code, name, stock, price, u"供方%1"_s.arg(code), u"00%1"_s.arg(code),
                      {{u"备注"_s, remark.isNull() ? u""_s : remark}});
    }
    // Writes the key line followed by the given lines. Leading blanks give the level: one for a
    // direct material, two for a part of the material above it. The number after the colon is the
    // quantity for one piece.
    void bill(const QString& product, int code, const QString& lines)
    {
        const QString key = bom::KeyText(product, QString::number(code));
        // An ASSERT leaves only this helper when it fails; the calling test goes on without its
        // bill.
        ASSERT_EQ(bom::WriteBill(m_context.dataFolder, key, key + u"\r\n"_s + lines), QString());
    }
    // 库存数 and 备注 of every product, to see that an explosion leaves 产品 alone.
    QStringList products()
    {
        QStringList texts;
        // A fixed order lets two snapshots be compared entry by entry.
        db::Recordset rs(conn(), u"SELECT 产品编码, 库存数, 备注 FROM 产品 ORDER BY 产品编码"_s);
        for (; !rs.isEOF(); rs.moveNext())
            texts << fieldtext::FieldText(rs, 0) + u'|' + fieldtext::FieldText(rs, 1) + u'|' +
                         fieldtext::FieldText(rs, 2);
        return texts;
    }
    // Category, unit and warehouse are fixed. Materials get other values from the fixture, so 套 or
    // 009 in a needs row shows that it was taken from the order line.
    static COrderLineNeed line(const QString& name, int code, const QString& quantity)
    {
        return {QString::number(code), u"成品"_s, name, u"套"_s, quantity, u"009"_s};
    }
    CPurchaseNeeds build(const QVector<COrderLineNeed>& lines)
    {
        return BuildPurchaseNeeds(conn(), m_context.dataFolder, lines);
    }
    // name|需求量|现有数|拟购数 of every row.
    static QStringList figures(const CPurchaseNeeds& needs)
    {
        QStringList texts;
        // An empty last part means the stock covers the need: 布料|4|6| buys nothing, 布料|10|2|8 buys
        // 8.
        for (const QStringList& row : needs.rows)
            texts << row[col::Name] + u'|' + row[col::Need] + u'|' + row[col::Stock] + u'|' +
                         row[col::ToBuy];
        return texts;
    }
};

// Adds nothing, but gives these tests a suite name apart from PurchasePlan, which extends the same
// fixture.
class PurchaseNeeds : public PurchaseNeedsFixture
{
};

} // namespace

TEST_P(PurchaseNeeds, MaterialsAreNettedAcrossLinesInMemory)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(31, u"布料"_s, 6, 3.5, u"数量不足"_s);
    addOwnSuppliersMaterial(32, u"海绵"_s, 10, 1.25);
    bill(u"沙发"_s, 100, u" 布料[31]:4\r\n 海绵[32]:6"_s);
    bill(u"椅子"_s, 101, u" 布料[31]:5\r\n 海绵[32]:3"_s);
    const QStringList before = products();

    // One 沙发 takes 布料 4 and 海绵 6, two 椅子 take 10 and 6. The first line leaves 6 - 4 = 2 布料 and 10
    // - 6 = 4 海绵, so the second finds 2 and 4 and has to buy 8 and 2.
    const CPurchaseNeeds needs =
        build({line(u"沙发"_s, 100, u"1"_s), line(u"椅子"_s, 101, u"2"_s)});
    EXPECT_EQ(figures(needs),
              (QStringList{u"布料|4|6|"_s, u"海绵|6|10|"_s, u"布料|10|2|8"_s, u"海绵|6|4|2"_s}));
    const QStringList& last = needs.rows[3];
    // Rows are numbered through all order lines, not anew for each product.
    EXPECT_EQ(last[col::Number], u"4"_s);
    EXPECT_EQ(last[col::Code], u"32"_s);
    EXPECT_EQ(last[col::Category], u"材料"_s);
    EXPECT_EQ(last[col::Unit], u"米"_s);
    EXPECT_EQ(last[col::Supplier], u"供方32"_s);
    EXPECT_EQ(last[col::Warehouse], u"0032"_s);
    EXPECT_EQ(last[col::Price], u"1.25"_s);
    // The amount follows the quantity to buy, not the need: 2 × 1.25 = 2.5, and 8 × 3.5 = 28 for
    // 布料 in the row before.
    EXPECT_EQ(last[col::Amount], u"2.5"_s);
    EXPECT_EQ(needs.rows[2][col::Amount], u"28"_s);
    EXPECT_TRUE(needs.messages.isEmpty());
    EXPECT_EQ(products(), before);
}

TEST_P(PurchaseNeeds, SubAssembliesPassOnlyTheirShortfall)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(40, u"框架"_s, 2);
    addOwnSuppliersMaterial(41, u"木方"_s, 100);
    addOwnSuppliersMaterial(42, u"钉子"_s, 0, 0.5);
    addOwnSuppliersMaterial(50, u"扶手"_s, 8);
    addOwnSuppliersMaterial(51, u"皮革"_s, 100);
    bill(
        u"沙发"_s, 100,
        u" 框架[40]:1\r\n  木方[41]:3\r\n  钉子[42]:1\r\n 扶手[50]:1\r\n  皮革[51]:2\r\n 钉子[42]:1.5"_s);
    // Five 沙发 need 5 框架 and 2 are in stock, so only the missing 3 are broken down: 木方 3 × 3 = 9
    // and 钉子 3 × 1 = 3. The 8 扶手 in stock cover the need of 5, so 皮革 gets no row. 钉子 used directly
    // adds 5 × 1.5 = 7.5 in a row of its own.
    const CPurchaseNeeds needs = build({line(u"沙发"_s, 100, u"5"_s)});
    EXPECT_EQ(figures(needs), (QStringList{u"框架|5|2|3"_s, u"木方|9|100|"_s, u"钉子|3|0|3"_s,
                                           u"扶手|5|8|"_s, u"钉子|7.5|0|7.5"_s}));
    // 框架 has to be bought although it could be made from its own materials, hence the remark. 钉子
    // has no parts and gets none.
    EXPECT_EQ(needs.rows[0][col::Remark], u"用子材料生产则采购数可减少"_s);
    EXPECT_EQ(needs.rows[2][col::Remark], QString());
    EXPECT_EQ(needs.rows[4][col::Amount], u"3.75"_s);
}

TEST_P(PurchaseNeeds, TemplateBillsHeadingsAndCodesThatAreNoProduct)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(31, u"布料"_s, 0);
    addOwnSuppliersMaterial(41, u"木方"_s, 0);
    bill(u"沙发"_s, 100,
         u"面料\r\n 布料[31]:2\r\n木架\r\n 木方[41]:1\r\n 螺丝:3\r\n 胶水[abc]:1"
         u"\r\n  布料[31]:7\r\n 油漆[77]:1"_s);
    // 面料 and 木架 at the margin are headings and give neither row nor message. 布料 stays at 2 × 2 =
    // 4: the 7 listed under 胶水 is not counted, because its parent was rejected.
    const CPurchaseNeeds needs = build({line(u"沙发"_s, 100, u"2"_s)});
    EXPECT_EQ(figures(needs), (QStringList{u"布料|4|0|4"_s, u"木方|2|0|2"_s}));
    // A code that is no number and a number missing from 产品 get the same message. An entry without
    // brackets gets another.
    EXPECT_EQ(needs.messages,
              (QStringList{u"螺丝 中缺少[编码]"_s, u"胶水[abc] 不是产品编码，未计算"_s,
                           u"油漆[77] 不是产品编码，未计算"_s}));
}

TEST_P(PurchaseNeeds, ProductWithoutBillIsBoughtItselfWithPaddedFigures)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(60, u"茶几"_s, 2, 100);
    // No bill is written here, so each order line turns into a row for the product itself. Code 61
    // is not in 产品 either.
    const CPurchaseNeeds needs = build(
        {line(u"茶几"_s, 60, u"5"_s), line(u"茶几"_s, 60, u"1"_s), line(u"无名"_s, 61, u"3"_s)});
    ASSERT_EQ(needs.rows.size(), 3);
    const QStringList& row = needs.rows[0];
    EXPECT_EQ(row[col::Need], u"5"_s);
    // Stock, quantity to buy and amount are padded to five characters on this path, so the blanks
    // belong to the expected text. The need is not padded.
    EXPECT_EQ(row[col::Stock], u"    2"_s);
    EXPECT_EQ(row[col::ToBuy], u"    3"_s);
    // 5 - 2 = 3 to buy, at a price of 100.
    EXPECT_EQ(row[col::Amount], u"  300"_s);
    EXPECT_EQ(row[col::Remark], u"没有成本核算数据"_s);
    EXPECT_EQ(row[col::Unit], u"套"_s);
    EXPECT_EQ(row[col::Warehouse], u"0060"_s);
    // The stock is not used up on this path: the next line sees it again.
    EXPECT_EQ(needs.rows[1][col::Stock], u"    2"_s);
    // A need of 1 is covered by the full stock of 2.
    EXPECT_EQ(needs.rows[1][col::ToBuy], QString());
    EXPECT_EQ(needs.rows[2][col::Stock], QString());
    // With no row in 产品 the stock stays empty and the warehouse falls back to the one of the order
    // line; 茶几 above got the warehouse of its product.
    EXPECT_EQ(needs.rows[2][col::Warehouse], u"009"_s);
    EXPECT_EQ(needs.rows[2][col::Remark], u"没有成本核算数据"_s);
}

TEST_P(PurchaseNeeds, StockLeftLoweredByOlderRunsIsRestored)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(31, u"布料"_s, 6, 1, u"修改了库存数数量不足"_s);
    // Stock 1 together with a 备注 starting with 修改了库存数 is the state that calls for the repair.
    conn().execute(u"UPDATE 产品 SET 库存数=1 WHERE 产品编码=31"_s);
    // Even a call without order lines makes the repair: the stock is 6 again and the marker is
    // gone from 备注, while the rest of the text stays.
    build({});
    EXPECT_EQ(products(), QStringList{u"31|6|数量不足"_s});
}

TEST_P(PurchaseNeeds, SavedAsOrderOnAClaimedOrNewHeader)
{
    if (!ready())
        return;
    // Orders 1 and 9 both carry the mark 无效 that makes a header free to claim, but only 9 may be
    // taken.
    conn().execute(u"INSERT INTO 采购单 (采购单编码, 备注) VALUES (1, '无效')"_s);
    conn().execute(u"INSERT INTO 采购单 (采购单编码, 备注) VALUES (9, '无效')"_s);
    // The keys above were set by hand, so the automatic ones are moved on; otherwise a generated
    // key could collide with them.
    conn().backend().continueAutoKeys(u"采购单"_s, u"采购单编码"_s, 10);
    // A lambda, because a save writes order key and date into the rows it is given and the second
    // save needs fresh ones.
    auto rows = [] {
        QVector<QStringList> r(2, QStringList(col::Count));
        r[0][col::Code] = u"31"_s;
        r[0][col::Name] = u"布料"_s;
        r[0][col::Need] = u"    4"_s;
        r[0][col::Supplier] = u"供方甲"_s;
        r[0][col::Warehouse] = u"002"_s;
        r[1][col::Code] = u"32"_s;
        // Text that the numeric field refuses. It is stored as empty below, while 7.5 in the same
        // row gets through.
        r[1][col::Need] = u"2x"_s;
        r[1][col::Amount] = u"7.5"_s;
        return r;
    };
    QVector<QStringList> first = rows();
    CReport report;
    EXPECT_EQ(SavePurchaseOrder(m_context, first, report), 9);
    EXPECT_EQ(first[1][col::OrderCode], u"9"_s);
    // The row carries the date with leading zeros; the header's date reads back without them.
    EXPECT_EQ(first[1][col::Date], u"2012-05-03"_s);
    // The cell its field refuses is reported; the rest of the row is stored.
    EXPECT_EQ(report.Texts().size(), 1);
    db::Recordset header(conn(), u"SELECT * FROM 采购单 WHERE 采购单编码=9"_s);
    EXPECT_EQ(fieldtext::FieldText(header, u"经手人"_s), u"张三"_s);
    // Supplier and warehouse of the header come from the rows, and only the first row has them.
    EXPECT_EQ(fieldtext::FieldText(header, u"供应商"_s), u"供方甲"_s);
    EXPECT_EQ(fieldtext::FieldText(header, u"仓库代号"_s), u"002"_s);
    // Claiming clears the mark, so the next save does not take order 9 again.
    EXPECT_EQ(fieldtext::FieldText(header, u"备注"_s), QString());
    EXPECT_EQ(fieldtext::FieldText(header, u"日期"_s), u"2012-5-3"_s);
    db::Recordset lines(conn(), u"SELECT * FROM 采购明细 ORDER BY 序号"_s);
    ASSERT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(fieldtext::FieldText(lines, u"需求量"_s), u"4"_s);
    lines.moveNext();
    EXPECT_EQ(fieldtext::FieldText(lines, u"采购单编码"_s), u"9"_s);
    EXPECT_EQ(fieldtext::FieldText(lines, u"金额"_s), u"7.5"_s);
    EXPECT_EQ(fieldtext::FieldText(lines, u"需求量"_s), QString());

    // Another workstation saving next gets a header of its own, never order 1.
    auto second = other();
    CPostingContext elsewhere = m_context;
    // The context borrows a plain pointer; second owns the connection and has to outlive the save.
    elsewhere.connection = second.get();
    QVector<QStringList> again = rows();
    CReport quiet;
    const qint64 key = SavePurchaseOrder(elsewhere, again, quiet);
    EXPECT_GT(key, 9);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 采购单 WHERE 采购单编码=1"_s).toString(), u"无效"_s);
}

TEST_P(PurchaseNeeds, FirstOrderOfAnEmptyTableIsNotOrderOne)
{
    if (!ready())
        return;
    QVector<QStringList> rows(1, QStringList(col::Count));
    CReport report;
    // Order 1 belongs to the purchase plan, so an ordinary save must stay clear of it even when
    // the table is empty and the first automatic key could be 1.
    EXPECT_GT(SavePurchaseOrder(m_context, rows, report), 1);
    QVector<QStringList> none;
    // Without rows there is no order, and the key returned is 0.
    EXPECT_EQ(SavePurchaseOrder(m_context, none, report), 0);
}

// ---- 生成采购计划 ----

class PurchasePlan : public PurchaseNeedsFixture
{
protected:
    // 产品名称|需求量|现有数|拟购数|金额 of the lines of order 1.
    QStringList orderOne()
    {
        QStringList texts;
        // Sorting by 序号 gives the lines in the order they were written.
        db::Recordset rs(conn(), u"SELECT * FROM 采购明细 WHERE 采购单编码=1 ORDER BY 序号"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList t;
            for (const QString& f :
                 {u"产品名称"_s, u"需求量"_s, u"现有数"_s, u"拟购数"_s, u"金额"_s})
                t << fieldtext::FieldText(rs, f);
            texts << t.join(u'|');
        }
        return texts;
    }
};

TEST_P(PurchasePlan, RebuildsOrderOneFromThePlan)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(31, u"布料"_s, 20, 2);
    addOwnSuppliersMaterial(40, u"框架"_s, 3, 10);
    addOwnSuppliersMaterial(41, u"木方"_s, 100, 1);
    bill(u"沙发"_s, 12, u" 布料[31]:4.5\r\n 框架[40]:1\r\n  木方[41]:6"_s);
    conn().execute(u"INSERT INTO 采购单 (采购单编码, 备注) VALUES (5, '')"_s);
    // A line left from an earlier plan, with no header 1 beside it. The rebuild has to remove the
    // line and create the header.
    conn().execute(u"INSERT INTO 采购明细 (采购单编码, 产品编码, 产品名称) VALUES (1, 99, '旧')"_s);
    const QStringList before = products();

    CReport report;
    // Ten 沙发 need 布料 45, less 20 in stock is 25, at 2 makes 50. 框架 lacks 10 - 3 = 7, at 10 makes
    // 70. 木方 follows that shortfall: 7 × 6 = 42, covered by 100. The bill is found although the
    // target is called 沙发(大).
    const int written = GeneratePurchasePlan(m_context,
                                             {{u"12"_s, u"沙发(大)"_s, u"10"_s},
                                              {u"13"_s, u"空"_s, u""_s},
                                              {u"14"_s, u"无构成一"_s, u"3"_s},
                                              {u"15"_s, u"无构成二"_s, u"2"_s}},
                                             report);
    // Counts the lines written, not the targets.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(orderOne(),
              (QStringList{u"布料|45|20|25|50"_s, u"框架|10|3|7|70"_s, u"木方|42|100||"_s}));
    // Of the two targets without a bill the first is named, and 空, which has no quantity, is
    // passed over in silence.
    EXPECT_EQ(report.Texts(), QStringList{u"无构成一:无成本核算数据！"_s});
    EXPECT_EQ(products(), before);
    db::Recordset header(conn(), u"SELECT * FROM 采购单 WHERE 采购单编码=1"_s);
    ASSERT_FALSE(header.isEOF());
    EXPECT_EQ(fieldtext::FieldText(header, u"经手人"_s), u"张三"_s);
    EXPECT_EQ(fieldtext::FieldText(header, u"日期"_s), u"2012-5-3"_s);
    db::Recordset line(conn(), u"SELECT * FROM 采购明细 WHERE 产品编码=41"_s);
    EXPECT_EQ(fieldtext::FieldText(line, u"供应商"_s), u"供方41"_s);
    EXPECT_EQ(fieldtext::FieldText(line, u"仓库代号"_s), u"0041"_s);
    EXPECT_EQ(fieldtext::FieldText(line, u"单价"_s), u"1"_s);

    // The next new order continues above the keys used.
    const qint64 next = ReserveDocumentRow(conn(), {u"采购单"_s, u"采购单编码"_s, {}, 1});
    EXPECT_GT(next, 5);
}

TEST_P(PurchasePlan, MaterialsOfSeveralRowsMergeByCode)
{
    if (!ready())
        return;
    addOwnSuppliersMaterial(31, u"布料"_s, 20, 2);
    bill(u"沙发"_s, 12, u" 布料[31]:4"_s);
    bill(u"椅子"_s, 13, u" 红布[31]:1.5"_s);
    conn().execute(u"INSERT INTO 采购单 (采购单编码, 经手人) VALUES (1, '李四')"_s);
    CReport report;
    GeneratePurchasePlan(m_context, {{u"12"_s, u"沙发"_s, u"3"_s}, {u"13"_s, u"椅子"_s, u"7"_s}},
                         report);
    // Unlike the needs above, the plan adds up equal codes: 3 × 4 + 7 × 1.5 = 22.5 under one name,
    // although the second bill says 红布. Less 20 in stock that is 2.5, at 2 makes 5.
    EXPECT_EQ(orderOne(), QStringList{u"布料|22.5|20|2.5|5"_s});
    // An existing header 1 is kept in use and gets the current operator.
    EXPECT_EQ(scalar(u"SELECT 经手人 FROM 采购单 WHERE 采购单编码=1"_s).toString(), u"张三"_s);
    EXPECT_TRUE(report.IsEmpty());
    // Without targets order 1 ends empty.
    GeneratePurchasePlan(m_context, {{u"12"_s, u"沙发"_s, u"0"_s}}, report);
    // The lines of the previous call are removed even though a quantity of 0 puts nothing in their
    // place.
    EXPECT_TRUE(orderOne().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PurchaseNeeds, allEngines(), EngineParamName());
INSTANTIATE_TEST_SUITE_P(Engines, PurchasePlan, allEngines(), EngineParamName());
