/*
 * Checks the rules behind the stock list: who may open it, which products its statement selects,
 * how table fields become columns with widths, and how marks, totals, progress and export rows are
 * worked out. The statement tests run the built SQL on each engine and compare product names. The
 * column and export tests take only the field descriptions from the database and go through the
 * column map, which translates between field order and display order. Rights, marks, totals and
 * progress are plain calculations that need no database.
 */
#include "InventoryFixture.h"

#include "core/Rights.h"
#include "inventory/rules/InventoryList.h"
#include "posting/ListColumns.h"

namespace {

class InventoryListTest : public InventoryFixture
{
protected:
    // Keeps the order the statement returns, so the expected lists check the sorting as well as
    // the selection.
    QStringList listed(const db::BoundStatement& sql)
    {
        QStringList names;
        db::Recordset rs(conn(), sql.sql, sql.values);
        for (; !rs.isEOF(); rs.moveNext())
            names << rs.value(u"产品名称"_s).toString().trimmed();
        return names;
    }
};

TEST_P(InventoryListTest, RightsNeedTheFunctionAndAWarehouse)
{
    struct Case
    {
        int rights;
        bool allowed;
    };
    // The function right and at least one warehouse right are both needed. Each warehouse has its
    // own bit, counted up from RIGHT_WAREHOUSE, so a later one (shifted by 7) serves as well as
    // the first; 99 is allowed as it stands.
    const QVector<Case> cases = {
        {99, true},
        {RIGHT_INVENTORY | RIGHT_WAREHOUSE, true},
        {RIGHT_INVENTORY | (RIGHT_WAREHOUSE << 7), true},
        {RIGHT_INVENTORY, false},
        {RIGHT_WAREHOUSE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InventoryAllowed(c.rights), c.allowed) << c.rights;
}

TEST_P(InventoryListTest, StatementsFollowWarehousesTreeAndBoxes)
{
    if (!ready())
        return;
    // The 序号 values 2, 1, 3 differ from the order of insertion, so only sorting by 序号 gives 书柜,
    // 书桌, 板材.
    addProduct(conn(), u"书桌"_s,
               {{u"序号"_s, 2}, {u"仓库数"_s, 0}, {u"门店数"_s, 1}, {u"库存数"_s, 1}});
    addProduct(conn(), u"书柜"_s,
               {{u"序号"_s, 1},
                {u"仓库代号"_s, u"002"_s},
                {u"产品类别"_s, u"仓库二家具"_s},
                {u"仓库数"_s, 3},
                {u"库存数"_s, 3},
                {u"门店基数"_s, 5}});
    addProduct(
        conn(), u"板材"_s,
        {{u"序号"_s, 3}, {u"产品类别"_s, u"仓库一家具_旧"_s}, {u"仓库数"_s, 2}, {u"库存数"_s, 2}});

    // A copy, so that changing rights and edition leaves the fixture's own context alone.
    CPostingContext context = m_context;
    struct Case
    {
        int rights;
        bool flag;
        QStringList names;
    };
    // The first warehouse bit selects 书桌 and 板材, the next one 书柜, which lies in 002. The last two
    // cases have the same rights and differ only in the flag, which lifts the limit to warehouses.
    const QVector<Case> cases = {
        {99, false, {u"书柜"_s, u"书桌"_s, u"板材"_s}},
        {RIGHT_INVENTORY | RIGHT_WAREHOUSE, false, {u"书桌"_s, u"板材"_s}},
        {RIGHT_INVENTORY | (RIGHT_WAREHOUSE << 1), false, {u"书柜"_s}},
        // Only a warehouse beyond those loaded: nothing, never a malformed statement.
        {RIGHT_INVENTORY | (RIGHT_WAREHOUSE << 5), false, {}},
        {RIGHT_INVENTORY | (RIGHT_WAREHOUSE << 5), true, {u"书柜"_s, u"书桌"_s, u"板材"_s}},
    };
    for (const Case& c : cases) {
        context.rights = c.rights;
        context.simpleEdition = c.flag;
        EXPECT_EQ(listed(InventoryFilteredQuery(InventoryBaseQuery(context), {})), c.names)
            << c.rights;
    }

    // Lets every product through, so in the cases below the filter alone decides what is listed.
    const QString all = u"SELECT * FROM 产品 where 1=1 "_s;
    struct FilterCase
    {
        CInventoryFilter filter;
        QStringList names;
    };
    // The switches are set by position after the path. Alone, the first finds 书柜, which was given
    // a 门店基数 of 5; the third finds 书桌 with 0 in the warehouse; the fourth finds the two products
    // with 3 and 2 there.
    const QVector<FilterCase> filters = {
        {{u"仓库一家具"_s}, {u"书桌"_s, u"板材"_s}},
        {{u"仓库一家具_"_s}, {u"板材"_s}}, // the path taken literally
        {{u"仓库一家"_s, false, true}, {}},
        {{{}, true}, {u"书柜"_s}},
        {{{}, false, true}, {}},
        {{{}, false, false, true}, {u"书桌"_s}},
        {{{}, false, false, false, true}, {u"书柜"_s, u"板材"_s}},
    };
    for (const FilterCase& f : filters)
        EXPECT_EQ(listed(InventoryFilteredQuery(all, f.filter)), f.names)
            << f.filter.categoryPath.toStdString();
}

TEST_P(InventoryListTest, ColumnsByPositionAndTheirWidths)
{
    if (!ready())
        return;
    // The condition is never true: no row is read, but the field descriptions still arrive.
    db::Recordset rs(conn(), u"SELECT * FROM 产品 WHERE 1=0"_s);
    const QVector<db::FieldInfo> fields = FieldsOf(rs);
    // Stops here if the table is too narrow, because the lookups below go up to column 32.
    ASSERT_GE(fields.size(), 32);
    const QStringList names = FieldTitles(fields);
    const CColumnMap map = InventoryColumnMap(int(fields.size()));
    // Goes from a display column through the map to the field's title.
    auto nameAt = [&](int column) { return names[map.fieldOfColumn[column]]; };
    EXPECT_EQ(nameAt(3), u"产品名称"_s);
    EXPECT_EQ(nameAt(4), u"规格型号"_s);
    EXPECT_EQ(nameAt(7), u"最后进价"_s);
    EXPECT_EQ(nameAt(9), u"仓库数"_s);
    EXPECT_EQ(nameAt(21), u"库存数"_s);
    EXPECT_EQ(nameAt(27), u"上期盘存"_s);
    EXPECT_EQ(nameAt(31), u"出库金额"_s);
    EXPECT_EQ(nameAt(32), u"备注"_s);
    // One column more than there are fields: index 0 belongs to no field, which is why names[p]
    // goes with fields[p - 1] further down.
    EXPECT_EQ(map.Columns(), fields.size() + 1);

    struct Case
    {
        bool flag;
        QString warehouse;
        QMap<QString, int> widths;
    };
    const int shown = -1; // the width rule's own value
    // A column is hidden by width 0 and not removed, so the positions in the map hold in both
    // cases. The first hides the shop and total counts and shows the price; the second does the
    // opposite.
    const QVector<Case> cases = {
        {false,
         u"材料库"_s,
         {{u"最后进价"_s, shown},
          {u"门店数"_s, 0},
          {u"仓库数"_s, shown},
          {u"库存数"_s, 0},
          {u"门店基数"_s, shown},
          {u"颜色"_s, shown},
          {u"出库金额"_s, shown},
          {u"产品编码"_s, 0},
          {u"拼音码"_s, 0}}},
        {true,
         u"成品库"_s,
         {{u"最后进价"_s, 0},
          {u"门店数"_s, 60},
          {u"仓库数"_s, 60},
          {u"库存数"_s, 60},
          {u"门店基数"_s, 0},
          {u"颜色"_s, 0},
          {u"出库金额"_s, 0}}},
    };
    for (const Case& c : cases) {
        CPostingContext context = m_context;
        context.simpleEdition = c.flag;
        context.warehouseName = c.warehouse;
        const QVector<int> widths = InventoryFieldWidths(fields, context);
        EXPECT_EQ(widths[0], 40);
        // Only the titles named in the case are compared; the other columns are left unchecked.
        for (auto it = c.widths.begin(); it != c.widths.end(); ++it) {
            const int p = int(names.indexOf(it.key()));
            EXPECT_EQ(widths[p], it.value() == shown ? DefaultListWidth(fields[p - 1]) : it.value())
                << it.key().toStdString() << c.flag;
        }
    }
    CPostingContext other = m_context;
    other.rights = RIGHT_INVENTORY | RIGHT_WAREHOUSE;
    EXPECT_FALSE(CompositeButtonsShown(other));
    // The rights stay the same, so the warehouse name alone brings the buttons up.
    other.warehouseName = u"成品库"_s;
    EXPECT_TRUE(CompositeButtonsShown(other));
}

TEST_P(InventoryListTest, MarksTotalsAndProgress)
{
    struct Mark
    {
        double shop, warehouse, stock, opening, in, out;
        StockMark mark;
    };
    // Red means shop + warehouse differs from the total: 3 + 4 is not 8. Green means the warehouse
    // differs from opening + in - out, and it wins when both apply, as in the second row. The
    // fourth row balances: 3 + 4 = 7 and 2 + 3 - 1 = 4. In the last, 0.1 + 0.2 is not exactly 0.3
    // as a double, which is enough for red.
    const QVector<Mark> marks = {
        {3, 4, 8, 4, 0, 0, StockMark::Red},
        {3, 4, 8, 5, 0, 0, StockMark::Green},
        {3, 4, 7, 5, 0, 0, StockMark::Green},
        {3, 4, 7, 2, 3, 1, StockMark::None},
        {0, 0.1 + 0.2, 0.3, 0.3, 0, 0, StockMark::Red}, // within 1e-8 for green only
    };
    for (const Mark& m : marks)
        EXPECT_EQ(InventoryMark(m.shop, m.warehouse, m.stock, m.opening, m.in, m.out), m.mark)
            << m.stock << ' ' << m.opening;

    CInventoryTotals totals;
    totals.AddFilled(3, 1.006, 2.5, 10.004);
    totals.AddFilled(-2, 1, 2, 0.002);
    // Rounds once, after adding up: 10.004 + 0.002 = 10.006 becomes 10.01, where rounding each
    // amount first would give 10.00. The cost is 3 * 1.006 - 2 = 1.018, so 1.02.
    totals.RoundFilled();
    EXPECT_DOUBLE_EQ(totals.quantity, 1);
    EXPECT_DOUBLE_EQ(totals.cost, 1.02);
    EXPECT_DOUBLE_EQ(totals.marketValue, 3.5);
    EXPECT_DOUBLE_EQ(totals.amount, 10.01);
    // Restarts quantity, cost and market value for the search but keeps the amount of the fill.
    totals.StartSearch();
    totals.AddSearched(-2, 1, 2);
    totals.AddSearched(4, 1.5, 3);
    // A negative count lowers the quantity, -2 + 4 = 2, but adds nothing to the values: the cost
    // is 4 * 1.5 = 6 and the market value 4 * 3 = 12. The fill above did subtract it.
    EXPECT_DOUBLE_EQ(totals.quantity, 2);
    EXPECT_DOUBLE_EQ(totals.cost, 6);
    EXPECT_DOUBLE_EQ(totals.marketValue, 12);
    EXPECT_DOUBLE_EQ(totals.amount, 10.01);

    // One step per ten rows up to 100 at row 1000, then again from 1; 0 appears only before row
    // 10.
    const QVector<QPair<int, int>> progress = {{9, 0},    {10, 1},     {999, 99}, {1000, 100},
                                               {1010, 1}, {2009, 100}, {2010, 1}};
    for (const auto& [row, value] : progress)
        EXPECT_EQ(FillProgress(row), value) << row;
}

TEST_P(InventoryListTest, ExportColumnsAToJWithTheJournalBalance)
{
    if (!ready())
        return;
    db::Recordset rs(conn(), u"SELECT * FROM 产品 WHERE 1=0"_s);
    const QVector<db::FieldInfo> fields = FieldsOf(rs);
    const QStringList names = FieldTitles(fields);
    const CColumnMap map = InventoryColumnMap(int(fields.size()));
    // Builds a grid row in display order from field titles; cells not named stay empty.
    auto row = [&](const QMap<QString, QString>& cells) {
        QStringList r(map.Columns());
        for (auto it = cells.begin(); it != cells.end(); ++it)
            r[map.columnOfField[names.indexOf(it.key())]] = it.value();
        return r;
    };
    // The exported 仓库数 is opening + in - out, 10 + 5 - 3 = 12, and not the 9 in the grid. The
    // second row, with no stock and no movement, is left out.
    const GridRows rows = {
        row({{u"产品名称"_s, u"00123"_s},
             {u"仓库数"_s, u"9"_s},
             {u"上期盘存"_s, u"10"_s},
             {u"入库数"_s, u"5"_s},
             {u"出库数"_s, u"3"_s},
             {u"最后进价"_s, u"7.5"_s},
             {u"出库金额"_s, u"11"_s},
             {u"备注"_s, u"旧"_s}}),
        row({{u"产品名称"_s, u"空"_s}, {u"仓库数"_s, u"0"_s}}),
        row({{u"产品名称"_s, u"板材"_s}, {u"入库数"_s, u"2.5"_s}, {u"规格型号"_s, u"1.8m"_s}}),
    };
    const CInventoryExport out = InventoryExportRows(names, map, rows);
    EXPECT_EQ(out.titles,
              (QStringList{u"产品名称"_s, u"规格型号"_s, u"单位"_s, u"最后进价"_s, u"仓库数"_s,
                           u"上期盘存"_s, u"入库数"_s, u"出库数"_s, u"出库金额"_s, u"备注"_s}));
    ASSERT_EQ(out.rows.size(), 2);
    EXPECT_EQ(out.rows[0], (QStringList{u"00123"_s, u""_s, u""_s, u"7.5"_s, u"12"_s, u"10"_s,
                                        u"5"_s, u"3"_s, u"11"_s, u"旧"_s}));
    EXPECT_EQ(out.rows[1].value(0), u"板材"_s);
    // Empty cells count as 0, so the balance is 2.5, written with six decimals, while the whole
    // balance above is a plain "12".
    EXPECT_EQ(out.rows[1].value(4), u"2.500000"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, InventoryListTest, allEngines(), EngineParamName());

} // namespace
