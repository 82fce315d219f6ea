/*
 * Runs the material and cost calculations against a database, once for each engine. A test adds
 * products, puts their generated codes into a bill text and compares the result: the needs list,
 * the material cost of one unit, the unit cost price, the cells of the cost form or the bills
 * built from stock movements. The bill becomes a CBomTree before needs or unit costs are worked
 * out, and prices and stock come from the product rows. Several tests change the stock between two
 * calculations, so the order of their statements matters. A test returns at once when ready() is
 * false.
 */
#include "PostingFixture.h"

#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "production/bom/CostCalculation.h"
#include "production/bom/CostForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using namespace bom;

class CostCalculationTest : public PostingFixture
{
protected:
    // Adds a product; returns its code.
    QString product(const QString& name, double stock, double costPrice = 0,
                    const QString& remark = QString(), const QString& model = QString(),
                    const QString& unit = QString())
    {
        // The condition 1=0 selects no row: the recordset is opened only for its columns, so that
        // addNew has fields to fill.
        db::Recordset rs(conn(), u"SELECT * FROM 产品 Where 1=0"_s);
        rs.addNew();
        rs.setValue(u"产品类别"_s, u"材料"_s);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"仓库数"_s, stock);
        rs.setValue(u"门店数"_s, 0);
        // With 门店数 at 0 the total equals 仓库数. Tests that change the stock set both columns
        // together, except where they need them to disagree.
        rs.setValue(u"库存数"_s, stock);
        rs.setValue(u"成本价"_s, costPrice);
        rs.setValue(u"备注"_s, remark);
        rs.setValue(u"规格型号"_s, model);
        rs.setValue(u"单位"_s, unit);
        rs.update();
        // The code is not among the values set above, so it can be read only after update() has
        // stored the row.
        return fieldtext::FieldText(rs, u"产品编码"_s);
    }

    // Every row of 产品 as text, to see that a calculation leaves the table as it was.
    QStringList products()
    {
        QStringList rows;
        // The fixed order lets two snapshots be compared row by row; without it an unchanged table
        // could look changed.
        db::Recordset rs(conn(), u"SELECT * FROM 产品 ORDER BY 产品编码"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << fieldtext::FieldText(rs, i);
            rows << cells.join(u'|');
        }
        return rows;
    }

    // The needs list as "name | need | stock | to buy | remark" rows, figures without blanks.
    QStringList needs(const QString& bill, int units, double* materialCost = nullptr)
    {
        // Calculate has to run before Products() and Rows() are read. The cost uses the products
        // this calculation loaded, so both results rest on the same prices.
        CMaterialNeeds calculation(conn());
        const CBomTree tree = CBomTree::FromBoxText(bill);
        calculation.Calculate(tree, units);
        if (materialCost)
            *materialCost = UnitMaterialCost(tree, calculation.Products());
        QStringList rows;
        // The figures come padded with blanks for the list's columns; trimming them keeps the
        // expected rows readable, and a blank purchase figure becomes an empty cell.
        for (const CNeedRow& r : calculation.Rows())
            rows << QStringList{r.name, r.need.trimmed(), r.stock.trimmed(), r.toBuy.trimmed(),
                                r.remark}
                        .join(u" | "_s);
        return rows;
    }

    // The reason decides what the analysis does with a row: it is either the key text of a
    // product, such as 沙发A[12], or another word such as 销售.
    void movement(const QString& reason, const QString& name, const QString& code, double qty)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 出入库明细 Where 1=0"_s);
        rs.addNew();
        rs.setValue(u"理由"_s, reason);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"产品编码"_s, code);
        rs.setValue(u"数量"_s, qty);
        rs.update();
    }
};

TEST_P(CostCalculationTest, StockCoversOrFallsShort)
{
    if (!ready())
        return;
    const QString cloth = product(u"布料"_s, 10, 20);
    const QString bill = u"沙发A[12]\r\n面料\r\n 布料[%1]:4.5"_s.arg(cloth);
    const QStringList before = products();
    double cost = 0;
    // Two units need 2 × 4.5 = 9, which the stock of 10 covers, so the purchase figure stays
    // blank. The cost is for one unit, 4.5 × 20 = 90, although two are asked.
    EXPECT_EQ(needs(bill, 2, &cost), QStringList{u"布料 | 9 | 10 |  | "_s});
    EXPECT_DOUBLE_EQ(cost, 90);
    conn().execute(u"UPDATE 产品 SET 库存数=3, 仓库数=3"_s);
    EXPECT_EQ(needs(bill, 2), QStringList{u"布料 | 9 | 3 | 6 | "_s});
    // Issued beyond what was there: the −7 owed is no stock, the whole need is bought.
    conn().execute(u"UPDATE 产品 SET 库存数=-7, 仓库数=-7"_s);
    EXPECT_EQ(needs(bill, 2), QStringList{u"布料 | 9 | 0 | 9 | "_s});
    // Puts back the stock this test changed, so that any difference left in the table would come
    // from the calculation itself.
    conn().execute(u"UPDATE 产品 SET 库存数=10, 仓库数=10"_s);
    EXPECT_EQ(products(), before);
}

// One unit made from its bill costs its materials at their 成本价 and the three figures.
TEST_P(CostCalculationTest, UnitCostPriceOfAProductMadeFromItsBill)
{
    if (!ready())
        return;
    const QString cloth = product(u"布料"_s, 0, 20);
    // The frame starts with a stock of -2 to show that stock owed has no influence on the price of
    // a unit.
    const QString frame = product(u"框架"_s, -2, 35.5);
    // The process number keeps test runs at the same time out of each other's folder. The slash at
    // the end is needed because paths are built by appending to the folder.
    const QString folder = QDir::tempPath() + u"/mervanta-unit-cost-"_s +
                           QString::number(QCoreApplication::applicationPid()) + u"/"_s;
    const QString key = KeyText(u"沙发A"_s, u"12"_s);
    const CCostFigures figures{30, 5, 1.25};
    ASSERT_EQ(WriteBill(folder, key,
                        u"%1\r\n面料\r\n 布料[%2]:4.5\r\n 框架[%3]:1"_s.arg(key, cloth, frame),
                        &figures),
              QString());
    // 4.5 × 20 + 35.5 + 30 + 5 + 1.25
    EXPECT_EQ(UnitCostPrice(conn(), folder, key), std::optional<double>(161.75));
    // Without a bill there is no price at all, which a caller can tell from a price of 0.
    EXPECT_EQ(UnitCostPrice(conn(), folder, KeyText(u"没有"_s, u"13"_s)), std::nullopt);
    // The code is the number in the key's brackets; a key without brackets has none.
    EXPECT_EQ(CodeOfKeyText(key), std::optional<qint64>(12));
    EXPECT_EQ(CodeOfKeyText(u"沙发A"_s), std::nullopt);
    QDir(folder).removeRecursively();
}

// One unit of a product made here costs the same whatever is on hand and however many units are
// asked: a part is counted at its own 成本价, or by its lines when it has none, never both.
TEST_P(CostCalculationTest, OneUnitCostWhateverTheStockAndTheUnits)
{
    if (!ready())
        return;
    const QString cloth = product(u"布料"_s, 0, 20);
    const QString frame = product(u"框架"_s, 0, 100);
    const QString wood = product(u"木方"_s, 0, 12.5);
    const QString arm = product(u"扶手"_s, 0, 0);
    const QString screw = product(u"螺丝"_s, 0, 0.25);
    const QString cushion = product(u"坐垫"_s, 0, 0);
    const QString foam = product(u"海绵"_s, 0, 8);
    const QString cover = product(u"面套"_s, 0, 0);
    // The one blank before 框架 and the two before 木方 make the wood a part of the frame. A case that
    // puts a further blank in front moves only the first line, as the last case does.
    const QString frameLines = u" 框架[%1]:1\r\n  木方[%2]:4"_s.arg(frame, wood);
    const QString armLines =
        u" 扶手[%1]:2\r\n  木方[%2]:1.5\r\n  螺丝[%3]:4"_s.arg(arm, wood, screw);
    const QString cushionLines =
        u" 坐垫[%1]:3\r\n  海绵[%2]:2\r\n  面套[%3]:1\r\n   布料[%4]:1.2"_s.arg(cushion, foam,
                                                                                cover, cloth);
    // Each case gives the material cost of one unit worked out by hand. The whole sofa joins the
    // other parts with 4.5 × 20 = 90 of cloth and comes to 349.5. In the last case the frame hangs
    // below 说明, which is no material, so nothing below that label counts and the cost is 0.
    const struct
    {
        const char* what;
        QString bill;
        double unitCost;
    } cases[] = {
        // The frame at its 100, not 100 + 4 × 12.5.
        {"priced part", u"沙发[1]\r\n木架\r\n"_s + frameLines, 100},
        // 扶手 has no price: 1.5 × 12.5 + 4 × 0.25 = 19.75 each.
        {"unpriced part by its lines", u"沙发[1]\r\n"_s + armLines, 39.5},
        // 坐垫 = 2 × 8 + 面套, 面套 = 1.2 × 20: 40 each.
        {"parts of parts", u"沙发[1]\r\n"_s + cushionLines, 120},
        {"whole sofa",
         u"沙发[1]\r\n面料\r\n 布料[%1]:4.5\r\n木架\r\n"_s.arg(cloth) + frameLines + u"\r\n"_s +
             armLines + u"\r\n扪工\r\n"_s + cushionLines,
         90 + 100 + 39.5 + 120},
        {"label above a part", u"沙发[1]\r\n 说明\r\n "_s + frameLines, 0},
    };
    // With no stock each part is exploded down to its lines, with five of each some needs are
    // covered; the cost has to be the same both ways.
    const QString stockless = u"UPDATE 产品 SET 库存数=0, 仓库数=0"_s;
    const QString stocked = u"UPDATE 产品 SET 库存数=5, 仓库数=5"_s;
    for (const auto& c : cases) {
        const CBomTree tree = CBomTree::FromBoxText(c.bill);
        for (const QString& stock : {stockless, stocked}) {
            conn().execute(stock);
            // This overload reads the products itself and takes no number of units, so one check
            // for each stock level is enough.
            EXPECT_DOUBLE_EQ(UnitMaterialCost(conn(), tree), c.unitCost) << c.what;
            for (int units : {1, 10}) {
                // Starts at -1, which no case expects, so a cost that was never written cannot
                // pass, not even in the case that expects 0.
                double cost = -1;
                needs(c.bill, units, &cost);
                EXPECT_DOUBLE_EQ(cost, c.unitCost) << c.what << " × " << units;
            }
        }
    }

    // What the workshop's goods come into stock at: the same figure with the three costs.
    const QString folder = QDir::tempPath() + u"/mervanta-one-unit-cost-"_s +
                           QString::number(QCoreApplication::applicationPid()) + u"/"_s;
    const QString key = KeyText(u"沙发"_s, u"1"_s);
    const CCostFigures figures{30, 5, 1.25};
    // Entry 3 is the whole sofa, so the table's order matters here: 349.5 + 30 + 5 + 1.25 =
    // 385.75.
    ASSERT_EQ(WriteBill(folder, key, cases[3].bill, &figures), QString());
    for (const QString& stock : {stockless, stocked}) {
        conn().execute(stock);
        EXPECT_EQ(UnitCostPrice(conn(), folder, key), std::optional<double>(385.75));
    }
    QDir(folder).removeRecursively();
}

TEST_P(CostCalculationTest, SemiFinishedPartExplodesOnlyItsShortfall)
{
    if (!ready())
        return;
    const QString frame = product(u"框架"_s, 0);
    const QString wood = product(u"木方"_s, 5);
    const QString bill = u"沙发A[12]\r\n木架\r\n 框架[%1]:1\r\n  木方[%2]:6"_s.arg(frame, wood);
    const QStringList before = products();
    // Both frames are missing, so their wood is needed too: 2 × 6 = 12, less the 5 in stock,
    // leaves 7 to buy. The frame's remark says that making it from its parts lowers the purchase.
    EXPECT_EQ(needs(bill, 2), (QStringList{u"框架 | 2 | 0 | 2 | 用子材料生产则采购数可减少"_s,
                                           u"木方 | 12 | 5 | 7 | "_s}));
    conn().execute(u"UPDATE 产品 SET 库存数=5, 仓库数=5 WHERE 产品编码="_s + frame);
    // Five frames cover the two needed. Nothing of the frame is left to make, so its wood does not
    // appear in the list at all.
    EXPECT_EQ(needs(bill, 2), QStringList{u"框架 | 2 | 5 |  | "_s});
    conn().execute(u"UPDATE 产品 SET 库存数=0, 仓库数=0 WHERE 产品编码="_s + frame);
    EXPECT_EQ(products(), before);
}

TEST_P(CostCalculationTest, StockIsUsedOnceAndRowsMergeByName)
{
    if (!ready())
        return;
    const QString cloth = product(u"布料"_s, 10);
    const QString seat = product(u"坐垫"_s, 0);
    // 布料 twice: 9 from stock 10, then 5 more with 1 left; 拟采购数 gets the whole 5.
    const QString bill =
        u"P[1]\r\n 布料[%1]:4.5\r\n 坐垫[%2]:1\r\n  布料[%1]:2.5"_s.arg(cloth, seat);
    // The two seats are missing and ask for 2 × 2.5 = 5 of cloth, which joins the 9 in one row:
    // 14. That row stays where the cloth first appeared, before the seat, although the second need
    // was found below it.
    EXPECT_EQ(needs(bill, 2), (QStringList{u"布料 | 14 | 10 | 5 | "_s,
                                           u"坐垫 | 2 | 0 | 2 | 用子材料生产则采购数可减少"_s}));
}

TEST_P(CostCalculationTest, LabelsUnknownCodesAndEmptyBills)
{
    if (!ready())
        return;
    const QString cloth = product(u"布料"_s, 10, 3);
    const QString bill =
        u"P[1]\r\n 说明 见图纸\r\n  布料[%1]:1\r\n 钉子[999999]:3\r\n 胶[x1]:2"_s.arg(cloth);
    // 说明 is no material, and the cloth below it is left out with it. A code without a product,
    // 999999, and one that is no number, x1, are still listed: their stock counts as 0 and the
    // whole need is to be bought.
    EXPECT_EQ(needs(bill, 1), (QStringList{u"钉子 | 3 | 0 | 3 | "_s, u"胶 | 2 | 0 | 2 | "_s}));
    double cost = -1;
    // A bill with nothing but its root gives an empty list and sets the cost to 0 instead of
    // leaving the -1.
    EXPECT_TRUE(needs(u"P[1]"_s, 1, &cost).isEmpty());
    EXPECT_EQ(cost, 0);
}

TEST_P(CostCalculationTest, MaterialCostPerUnitRoundedAndCountBelowOneRefused)
{
    if (!ready())
        return;
    const QString cloth = product(u"布料"_s, 0, 2.5);
    double cost = 0;
    // One unit costs 1.3333333 × 2.5 = 3.33333325, rounded to two decimals; the three units asked
    // do not enter into it.
    needs(u"P[1]\r\n 布料[%1]:1.3333333"_s.arg(cloth), 3, &cost);
    EXPECT_DOUBLE_EQ(cost, 3.33); // 10 / 3
    // CheckUnits returns the text of the refusal, so an empty text means that the count is
    // accepted.
    EXPECT_FALSE(CMaterialNeeds::CheckUnits(0).isEmpty());
    EXPECT_FALSE(CMaterialNeeds::CheckUnits(-2).isEmpty());
    EXPECT_TRUE(CMaterialNeeds::CheckUnits(1).isEmpty());
}

TEST_P(CostCalculationTest, RowsLeftMarkedByOlderRunsAreHealed)
{
    if (!ready())
        return;
    const QString a = product(u"布料"_s, 10, 0, u"库存数变化旧备注"_s);
    const QString b = product(u"木方"_s, 4, 0, u"备注库存数变化"_s);
    // Only the total changes: 仓库数 still holds 10 and 4, so the total now disagrees with its parts
    // in both rows.
    conn().execute(u"UPDATE 产品 SET 库存数=1"_s);
    // The calculation writes nothing; the cost dialog heals as it opens.
    needs(u"P[1]\r\n 布料[%1]:1"_s.arg(a), 1);
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品 WHERE 产品编码="_s + a).toDouble(), 1);
    // One row is healed, the one whose remark starts with 库存数变化. Its total returns to the 10 of
    // 仓库数, and only the mark is cut from the remark, so the user's own words stay.
    EXPECT_EQ(CMaterialNeeds::HealMarkedStock(conn()), 1);
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品 WHERE 产品编码="_s + a).toDouble(), 10);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 产品 WHERE 产品编码="_s + a).toString(), u"旧备注"_s);
    // Only a mark at the start is one of ours.
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品 WHERE 产品编码="_s + b).toDouble(), 1);
}

TEST_P(CostCalculationTest, AnalysisAppendsAndCreatesBills)
{
    if (!ready())
        return;
    const QString sofa = product(u"沙发A"_s, 0);
    const QString chair = product(u"椅子"_s, 0);
    const QString key = KeyText(u"沙发A"_s, sofa);
    const QString cloth = product(u"布料"_s, 0);
    const QString wood = product(u"木方"_s, 0);
    movement(key, u"布料"_s, cloth, 4.5);
    movement(key, u"木方"_s, wood, 6);
    movement(key, u"布料"_s, cloth, 1); // already listed by then
    // A reason that is no product key belongs to no bill, so this row must add nothing to the
    // counts below.
    movement(u"销售"_s, u"木方"_s, wood, 1);

    QList<int> progress;
    const CAnalysisResult first =
        AnalyseStockOut(conn(), m_context.dataFolder, [&](int p) { progress << p; });
    EXPECT_EQ(AnalysisMessage(first), u"共更新1个、新建1个产品成本核算数据！"_s);
    // One report for each of the four movements, counted from 2, and a final 0 that resets the
    // display.
    EXPECT_EQ(progress, (QList<int>{2, 3, 4, 5, 0}));
    QFile file(FilePath(m_context.dataFolder, key, u".txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The cloth keeps the 4.5 of its first movement; the later 1 is neither added nor listed
    // again. The blanks in front of the lines are compared too.
    EXPECT_EQ(text::fromGbk(file.readAll()),
              u"%1\r\n  布料[%2]:4.5\r\n 木方[%3]:6"_s.arg(key, cloth, wood));
    file.close();

    // A bill that exists gets the missing lines appended; nothing new, nothing written.
    ASSERT_EQ(
        WriteBill(m_context.dataFolder, key, u"%1\r\n面料\r\n 布料[%2]:4.5"_s.arg(key, cloth)),
        QString());
    EXPECT_EQ(AnalysisMessage(AnalyseStockOut(conn(), m_context.dataFolder)),
              u"共更新1个、新建0个产品成本核算数据！"_s);
    EXPECT_EQ(AnalysisMessage(AnalyseStockOut(conn(), m_context.dataFolder)),
              u"无数据更新！\r\n说明：出库原材料时选择读生产单才能自动生成成本核算数据！"_s);
    // The chair has no movement under its key, so no bill is made for it, although the product
    // exists.
    EXPECT_FALSE(HasBill(m_context.dataFolder, KeyText(u"椅子"_s, chair)));
}

TEST_P(CostCalculationTest, CostFormCells)
{
    if (!ready())
        return;
    const QString sofa = product(u"沙发A"_s, 0, 0, {}, u"三人位"_s);
    const QString cloth = product(u"布料"_s, 0, 20, {}, u"1.5米"_s, u"米"_s);
    const QString bill =
        u"沙发A[%1]\r\n面料\r\n 布料[%2]:4.50\r\n 钉子[99999]:2\r\n缝纫"_s.arg(sofa, cloth);
    CCostFigures figures;
    figures.wage = 12.5;
    // The sofa's own code is added to the codes of the text, so that its 规格型号 is among the
    // products read for K3. The last argument is the total shown in L40: 90 for materials and 12.5
    // for wages.
    const auto cells =
        CostFormCells(bill, ReadProducts(conn(), CodesOfText(bill) << sofa), figures, 102.5);
    QMap<QString, QString> at;
    // The "#" marks a cell delivered as a number, so one comparison covers both the text and the
    // kind of cell.
    for (const CFormCell& c : cells)
        at[CellRef(c.row, c.column)] = c.text + (c.number ? u"#"_s : QString());
    // The cloth costs 4.5 × 20 = 90.00. 钉子 has no product behind its code, so its cells from model
    // to price are blank and its amount is 0.00. The wage appears twice, in L37 and in G46.
    // Because the whole maps are compared, an unexpected cell fails the test just as a missing one
    // does.
    const QMap<QString, QString> expected = {
        {u"C3"_s, u"沙发A"_s},  {u"K3"_s, u"三人位"_s},  {u"B5"_s, u"布料"_s},
        {u"C5"_s, u"1.5米"_s},  {u"D5"_s, u"米"_s},      {u"E5"_s, u"4.5#"_s},
        {u"F5"_s, u"20#"_s},    {u"G5"_s, u"90.00#"_s},  {u"B6"_s, u"钉子"_s},
        {u"C6"_s, QString()},   {u"D6"_s, QString()},    {u"E6"_s, QString()},
        {u"F6"_s, QString()},   {u"G6"_s, u"0.00#"_s},   {u"F7"_s, u"小计"_s},
        {u"G7"_s, u"90.00#"_s}, {u"L36"_s, u"90.00#"_s}, {u"L37"_s, u"12.50#"_s},
        {u"L38"_s, u"0.00#"_s}, {u"L39"_s, u"0.00#"_s},  {u"L40"_s, u"102.50#"_s},
        {u"G46"_s, u"12.50#"_s}};
    EXPECT_EQ(at, expected);
}

// The cost form counts a part once, as the unit cost does: the frame at its 100, the unpriced arm
// at what its lines cost; the lines below them are listed without an amount.
TEST_P(CostCalculationTest, CostFormCountsEachPartOnce)
{
    if (!ready())
        return;
    const QString frame = product(u"框架"_s, 0, 100);
    const QString wood = product(u"木方"_s, 0, 12.5);
    const QString arm = product(u"扶手"_s, 0, 0);
    const QString screw = product(u"螺丝"_s, 0, 0.25);
    const QString bill = u"沙发[1]\r\n木架\r\n 框架[%1]:1\r\n  木方[%2]:4\r\n 扶手[%3]:2\r\n"
                         u"  木方[%2]:1.5\r\n  螺丝[%4]:4"_s.arg(frame, wood, arm, screw);
    // The arm has no price of its own, so F7 gets 1.5 × 12.5 + 4 × 0.25 = 19.75 and two of them
    // make 39.50. With the frame's 100.00 the subtotal is 139.50.
    const auto cells = CostFormCells(bill, ReadProducts(conn(), CodesOfText(bill)), {}, 139.5);
    QMap<QString, QString> at;
    for (const CFormCell& c : cells)
        at[CellRef(c.row, c.column)] = c.text;
    const QMap<QString, QString> expected = {
        {u"B5"_s, u"框架"_s},   {u"E5"_s, u"1"_s},     {u"F5"_s, u"100"_s},
        {u"G5"_s, u"100.00"_s}, {u"B6"_s, u"木方"_s},  {u"F6"_s, u"12.5"_s},
        {u"G6"_s, QString()},   {u"B7"_s, u"扶手"_s},  {u"E7"_s, u"2"_s},
        {u"F7"_s, u"19.75"_s},  {u"G7"_s, u"39.50"_s}, {u"G8"_s, QString()},
        {u"G9"_s, QString()},   {u"F10"_s, u"小计"_s}, {u"G10"_s, u"139.50"_s},
        {u"L36"_s, u"139.50"_s}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(at.value(it.key(), u"<none>"_s), it.value()) << it.key().toStdString();
    // The form's subtotal and the unit cost must agree, or the printed form would contradict the
    // calculated price.
    EXPECT_DOUBLE_EQ(
        UnitMaterialCost(CBomTree::FromBoxText(bill), ReadProducts(conn(), CodesOfText(bill))),
        139.5);
}

INSTANTIATE_TEST_SUITE_P(Engines, CostCalculationTest, allEngines(), EngineParamName());

} // namespace
