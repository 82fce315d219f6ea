/*
 * Checks the sales rules on plain values, with neither dialog nor database. A product row and a
 * few header or editor values go in, a line of text cells comes out, and LineCell() reads it by
 * field number. The same number can mean different things on a sale and on an order, so the
 * line-building rules take the kind of document as their first argument. Further tests cover unit
 * conversion, totals, discounts and the options file.
 */
#include "TestFolder.h"
#include "platform/text/GbkText.h"
#include "purchasing/rules/PurchaseLines.h"
#include "sales/rules/SalesLines.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A product row by 产品 field number.
CProductRow product(const QMap<int, QString>& cells)
{
    // Fields a test does not name stay empty. The field number is used directly as index, so it
    // must lie within the row.
    CProductRow row = EmptyPurchaseLine(32);
    for (auto it = cells.begin(); it != cells.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

const CSalesKind kSale = CSalesKind::Of(u"销售单"_s);
const CSalesKind kOrder = CSalesKind::Of(u"生产单"_s);

TEST(SalesKind, TheTwoModesTablesAndTheirGridOrder)
{
    EXPECT_EQ(kSale.lineTable, u"销货明细"_s);
    EXPECT_EQ(kOrder.lineTable, u"生产明细"_s);
    // An unknown document type is treated as a sale.
    EXPECT_EQ(CSalesKind::Of(u"其它"_s).docType, u"销售单"_s);
    EXPECT_EQ(kOrder.optionFile, QString());
    // Positions count from 0 and the values are field numbers from 1, so sale[5] is the sixth
    // place on the screen and holds field 21.
    const std::vector<int> sale = kSale.LineOrder(23);
    ASSERT_EQ(sale.size(), 23u);
    EXPECT_EQ(sale[5], 21); // 规格 right after the name
    EXPECT_EQ(sale[9], 20); // 金额 after 单价
    const std::vector<int> order = kOrder.LineOrder(29);
    ASSERT_EQ(order.size(), 29u);
    EXPECT_EQ(order[5], 10);
    EXPECT_EQ(order[14], 14);
    EXPECT_EQ(order[28], 29);
    // Every field shown once.
    std::vector<int> sorted = order;
    // Once sorted, the order must read 1 to 29, which rules out a field lost or shown twice.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(sorted[i], i + 1);
    EXPECT_EQ(ProductionStates(),
              (QStringList{u"未下料"_s, u"已下料"_s, u"已完成"_s, u"已取消"_s, u"已发货"_s}));
}

TEST(SalesLines, DirectSaleLineTakesTheCatalogueRow)
{
    // Each Chinese character takes two bytes in GBK, so the 16 characters of the name make 32.
    const CProductRow p = product({{1, u"7"_s},
                                   {2, u"成品库书桌"_s},
                                   {3, u"一二三四五六七八九十一二三四五六"_s}, // 32 bytes
                                   {5, u"ys"_s},
                                   {6, u"1.2米"_s},
                                   {7, u"张"_s},
                                   {13, u"120"_s},
                                   {23, u",A1,A2"_s},
                                   {27, u"001"_s}});
    CSalesLineHeader h;
    h.docKey = u"5"_s;
    h.date = u"2012-05-03"_s;
    h.customer = u"李四"_s;
    h.storeName = u"成品库"_s;
    const CSalesLine l = DirectSalesLine(kSale, 23, p, h, 40.5, u"备"_s);
    EXPECT_EQ(LineCell(l, 5), u"一二三四五六七八九十一二三四五"_s); // 30 bytes, whole characters
    EXPECT_EQ(LineCell(l, 21), u"1.2米"_s);
    EXPECT_EQ(LineCell(l, 15), u"40.5"_s);
    EXPECT_EQ(LineCell(l, 9), u"120"_s);
    // A directly sold line starts with one piece, so its amount equals the price.
    EXPECT_EQ(LineCell(l, 20), u"120"_s);
    EXPECT_EQ(LineCell(l, 16), u"A1"_s);
    // Nothing above sets a payment, and the line then goes on credit.
    EXPECT_EQ(LineCell(l, 11), u"赊帐"_s);
    EXPECT_EQ(LineCell(l, 12), u"李四"_s);
    EXPECT_EQ(LineCell(l, 10), u"成品库"_s);
    EXPECT_EQ(LineCell(l, 19), u"001"_s);
    EXPECT_EQ(LineCell(l, 14), u"ys"_s);
    EXPECT_EQ(LineCell(l, 7), u"1"_s);

    h.deliveryDate = u"2012-06-01"_s;
    const CSalesLine o = DirectSalesLine(kOrder, 29, p, h, 40.5, u"备"_s);
    // The cut to 30 bytes belongs to the sale line; the order keeps all 16 characters.
    EXPECT_EQ(LineCell(o, 5), p[3]);
    EXPECT_EQ(LineCell(o, 10), u"1.2米"_s);
    EXPECT_EQ(LineCell(o, 8), u"未下料"_s);
    EXPECT_EQ(LineCell(o, 14), u"2012-06-01"_s);
    EXPECT_EQ(LineCell(o, 25), u"2012-05-03"_s);
    // The same facts sit elsewhere on an order: the warehouse code in 22 instead of 19, the
    // customer in 29 instead of 12, and the remark in 9, where a sale has its price.
    EXPECT_EQ(LineCell(o, 22), u"001"_s);
    EXPECT_EQ(LineCell(o, 29), u"李四"_s);
    EXPECT_EQ(LineCell(o, 9), u"备"_s);
}

TEST(SalesLines, EditorLinePutsTheModelInTheNameAndTheFiguresShort)
{
    const CProductRow p = product({{1, u"7"_s}, {3, u"书桌"_s}, {6, u"1.2米"_s}, {7, u"张"_s}});
    CEditorLine e;
    e.quantity = 1.5;
    e.price = 12.5;
    e.cost = 4;
    e.store = u"门店"_s;
    e.warehouseCode = u"001"_s;
    e.payment = u"现金"_s;
    const CSalesLine l = EditorSalesLine(kSale, 23, p, {}, e);
    EXPECT_EQ(LineCell(l, 5), u"书桌(1.2米)"_s);
    // The model is already part of the name, so its own field stays empty and it is not shown
    // twice.
    EXPECT_EQ(LineCell(l, 21), QString());
    // On a sale the figures are padded on the left, the quantity to 7 characters and the price to
    // 8 with two decimals.
    EXPECT_EQ(LineCell(l, 7), u"    1.5"_s);
    EXPECT_EQ(LineCell(l, 9), u"   12.50"_s);
    EXPECT_EQ(LineCell(l, 15), u"4"_s);
    EXPECT_EQ(LineCell(l, 19), u"001"_s);
    EXPECT_EQ(LineCell(l, 20), QString()); // left to the total

    // A blank model gives the bare name; an order line carries the product, the pieces and the
    // customer of the pop-up.
    const CProductRow bare = product({{1, u"8"_s}, {3, u"椅子"_s}, {6, u"  "_s}, {7, u"把"_s}});
    EXPECT_EQ(LineCell(EditorSalesLine(kSale, 23, bare, {}, e), 5), u"椅子"_s);
    e.customer = u"林记"_s;
    const CSalesLine o = EditorSalesLine(kOrder, 29, bare, {}, e);
    // An order takes the quantity without padding.
    EXPECT_EQ(LineCell(o, 7), u"1.5"_s);
    EXPECT_EQ(LineCell(o, 29), u"林记"_s);
    EXPECT_EQ(LineCell(o, 8), u"未下料"_s);
    EXPECT_EQ(LineCell(o, 6), u"把"_s);
    // Stays empty although the editor line carries warehouse code 001; DirectSalesLine() does fill
    // this field.
    EXPECT_EQ(LineCell(o, 22), QString());
    EXPECT_EQ(LineCell(o, 23), QString());
}

TEST(SalesLines, EditorUnitsComeBackInTheBaseUnit)
{
    struct Case
    {
        QString unit;
        double quantity, price, cost;
        double wantQuantity, wantPrice, wantCost;
    };
    // With 10 pieces to a 盒 and 100 to a 箱, the quantity is multiplied and price and cost are
    // divided: 2 盒 at 50 become 20 pieces at 5, still worth 100. A unit that is neither passes
    // through unchanged.
    const Case cases[] = {{u"盒"_s, 2, 50, 40, 20, 5, 4},
                          {u"箱"_s, 2, 500, 400, 200, 5, 4},
                          {u"个"_s, 3, 7, 6, 3, 7, 6},
                          {u"其它"_s, 3, 7, 6, 3, 7, 6}};
    for (const Case& c : cases) {
        const auto r = ToBaseUnit(c.unit, u"盒"_s, u"箱"_s, 10, 100, c.quantity, c.price, c.cost);
        ASSERT_TRUE(r.has_value()) << c.unit.toStdString();
        EXPECT_DOUBLE_EQ(r->quantity, c.wantQuantity);
        EXPECT_DOUBLE_EQ(r->price, c.wantPrice);
        EXPECT_DOUBLE_EQ(r->cost, c.wantCost);
    }
    // A factor of 0 would mean dividing the price by zero, so there is no result.
    EXPECT_FALSE(ToBaseUnit(u"盒"_s, u"盒"_s, u"箱"_s, 0, 100, 2, 50, 40).has_value());
    EXPECT_EQ(WholeFactor(u"2.5"_s), 2);
}

TEST(SalesLines, FirstSerialAndCostTexts)
{
    // Empty entries before the first serial number are skipped, and a list without any gives an
    // empty text.
    const std::pair<QString, QString> serials[] = {
        {u",A1,A2"_s, u"A1"_s}, {u"A1"_s, u"A1"_s}, {u",,B"_s, u"B"_s}, {QString(), QString()}};
    for (const auto& [list, first] : serials)
        EXPECT_EQ(FirstSerialNo(list), first) << list.toStdString();
    EXPECT_EQ(CostText(40), u"40"_s);
    EXPECT_EQ(CostText(4.25), u"4.25"_s);
    EXPECT_EQ(CostText(0), u"0"_s);
}

TEST(SalesLines, TotalWaitsForAFinishedNumber)
{
    // True means the text may still be growing: nothing yet, a lone minus, a trailing point, or a
    // zero after the point, as 12.0 can become 12.05. The zero of 10 does not count, because no
    // point precedes it.
    const std::pair<QString, bool> cases[] = {
        {QString(), true}, {u"12."_s, true},    {u"12.0"_s, true}, {u"-"_s, true},
        {u"-1."_s, true},  {u"12.05"_s, false}, {u"-10"_s, false}, {u"-15"_s, false},
        {u"5"_s, false},   {u"10"_s, false}};
    for (const auto& [text, waits] : cases)
        EXPECT_EQ(TotalTextWaits(text), waits) << text.toStdString();
}

TEST(SalesLines, TotalIsOtherIncomeLessExpensePlusTheLines)
{
    QVector<CSalesLine> lines(2, EmptyPurchaseLine(23));
    SetLineCell(lines[0], 7, u"2"_s);
    SetLineCell(lines[0], 9, u"10"_s);
    SetLineCell(lines[1], 7, u"     1"_s);
    SetLineCell(lines[1], 9, u"    3.50"_s);
    // 5 - 2 + 2 x 10 + 1 x 3.50 = 26.5. The call also writes each line's amount into field 20, and
    // it reads padded figures like plain ones.
    EXPECT_DOUBLE_EQ(RecalcSalesTotal(lines, kSale, 5, 2), 26.5);
    EXPECT_EQ(LineCell(lines[0], 20), u"   20.00"_s);
    EXPECT_EQ(LineCell(lines[1], 20), u"    3.50"_s);
    QVector<CSalesLine> none;
    // Half a cent is rounded up, and having no lines is allowed.
    EXPECT_DOUBLE_EQ(RecalcSalesTotal(none, kSale, 0.005, 0), 0.01);
}

TEST(SalesLines, DocNoLosesItsBlanksAroundButNotInside)
{
    EXPECT_EQ(CleanDocNo(u" 88 "_s), std::optional<QString>(u"88"_s));
    // An empty number is valid and stays empty, whereas a blank inside yields no value at all.
    EXPECT_EQ(CleanDocNo(QString()), std::optional<QString>(QString()));
    EXPECT_FALSE(CleanDocNo(u"8 8"_s).has_value());
}

TEST(Discount, ThreeScalesGiveTheSamePrice)
{
    struct Case
    {
        double original, discount, discounted;
        QString note;
    };
    // 90, 9 and 0.9 all mean nine tenths, so 50 becomes 45; 100 means no discount and leaves no
    // note. Whole discounts are written bare, others with two decimals, and the closing blank
    // separates the note from the text behind it.
    const Case cases[] = {{50, 90, 45, u"90折 "_s},
                          {50, 9, 45, u"9折 "_s},
                          {50, 0.9, 45, u"0.90折 "_s},
                          {50, 100, 50, QString()},
                          {200, 8.5, 170, u"8.50折 "_s}};
    for (const Case& c : cases) {
        EXPECT_NEAR(DiscountedPrice(c.original, c.discount), c.discounted, 1e-9) << c.discount;
        EXPECT_NEAR(*UndiscountedPrice(c.discounted, c.discount), c.original, 1e-9);
        EXPECT_EQ(DiscountNote(c.discount), c.note) << c.discount;
    }
    // Going back from a discount of 0 would divide by zero, so no price is returned.
    EXPECT_FALSE(UndiscountedPrice(45, 0).has_value());
}

TEST(Discount, LastLineGetsThePriceAndTheNotesInFront)
{
    QVector<CSalesLine> lines(2, EmptyPurchaseLine(23));
    SetLineCell(lines[0], 9, u"10"_s);
    SetLineCell(lines[1], 9, u"50"_s);
    SetLineCell(lines[1], 18, u"旧"_s);
    ASSERT_TRUE(DiscountLastLine(lines, kSale, 45, 90));
    EXPECT_EQ(LineCell(lines[1], 9), u"   45.00"_s);
    EXPECT_EQ(LineCell(lines[1], 18), u"90折 旧"_s);
    // The price comes in ready made, here 45 x 0.8 = 36, and the 8 serves for the note. A second
    // discount goes in front of the first, so the newest is read first.
    ASSERT_TRUE(DiscountLastLine(lines, kSale, 36, 8));
    EXPECT_EQ(LineCell(lines[1], 18), u"8折 90折 旧"_s);
    EXPECT_EQ(LineCell(lines[0], 9), u"10"_s);
    QVector<CSalesLine> none;
    EXPECT_FALSE(DiscountLastLine(none, kSale, 45, 90));
}

TEST(SalesOptions, FileRoundTripAndMissingLinesReadZero)
{
    TestFolder folder;
    const QString path = folder.file(u"销售配置.txt"_s);
    CSalesOptions options;
    // A file that is not there reports false and leaves the defaults, with 赊帐 ticked.
    EXPECT_FALSE(ReadSalesOptions(path, options));
    EXPECT_TRUE(options.credit);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only two of the four lines are present, and the second ends in a doubled carriage return
    // that must not spoil its value.
    f.write("1\r\n0\r\r\n");
    f.close();
    // Set to true beforehand, so that false afterwards proves missing lines are read as 0 and not
    // just left alone.
    options.reduceStock = options.autoStockOut = true;
    ASSERT_TRUE(ReadSalesOptions(path, options));
    EXPECT_TRUE(options.credit);
    EXPECT_FALSE(options.cash);
    EXPECT_FALSE(options.reduceStock);
    EXPECT_FALSE(options.autoStockOut);

    // The order of the fields is the order of the lines in the file: credit, cash, reduceStock,
    // autoStockOut.
    options = {false, true, true, false};
    ASSERT_TRUE(WriteSalesOptions(path, options));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0\r\n1\r\n1\r\n0\r\n"));
}

} // namespace
