/*
 * Plays the stock list's fill, edit and save on each engine and checks what reaches the database.
 * fill reads the products into a grid in display order and remembers the same records in m_filled.
 * A test then edits cells by title, RowByPosition turns the rows back into field order, and
 * SaveInventoryRows uses the remembered records to tell edited cells from untouched ones. Grid and
 * remembered records must therefore come from the same fill.
 */
#include "InventoryFixture.h"

#include "inventory/rules/InventoryList.h"
#include "posting/GridWriteBack.h"
#include "posting/ListColumns.h"
#include "posting/Report.h"

namespace {

class InventorySaveTest : public InventoryFixture
{
protected:
    // The list as a fill shows it, rows in the list's column order, and what it remembered.
    GridRows fill(const QString& sql, CColumnMap& map)
    {
        GridRows rows;
        db::Recordset rs(conn(), sql);
        // The map has to exist before the first row, since ListRowTexts arranges the cells by it;
        // the caller gets it back for its own edits.
        map = InventoryColumnMap(int(FieldsOf(rs).size()));
        for (int r = 1; !rs.isEOF(); rs.moveNext(), ++r) {
            rows.append(ListRowTexts(rs, map, r));
            // Remembers the record the row was just made from, so it must run before moveNext.
            m_filled.Remember(rs);
        }
        return rows;
    }

    // Gives the display column of a field; the name must be a title of 产品.
    int column(const CColumnMap& map, const QString& name)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 产品 WHERE 1=0"_s);
        return map.columnOfField[FieldTitles(FieldsOf(rs)).indexOf(name)];
    }

    CFilledRecords m_filled;
};

TEST_P(InventorySaveTest, OnlyEditedCellsAreWrittenAndLogged)
{
    if (!ready())
        return;
    const qint64 desk =
        addProduct(conn(), u"书桌"_s, {{u"仓库数"_s, 1.23456789}, {u"备注"_s, u"旧"_s}});
    addProduct(conn(), u"书柜"_s, {{u"仓库数"_s, 2}});
    const QString sql = u"SELECT * FROM 产品 where 1=1  order by 序号"_s;
    CColumnMap map;
    GridRows grid = fill(sql, map);
    ASSERT_EQ(grid.size(), 2);
    grid[0][column(map, u"备注"_s)] = u"新"_s;
    // A new grid row without a code, and a slip posted elsewhere since the fill.
    grid.append(QStringList(map.Columns()));
    grid.back()[column(map, u"产品名称"_s)] = u"无编码"_s;
    // The grid and the remembered record still hold 2. As nobody edits that cell, the save must
    // leave the 9 alone.
    conn().execute(u"UPDATE 产品 SET 仓库数=9 WHERE 产品名称='书柜'"_s);

    GridRows byPosition;
    for (const QStringList& row : grid)
        byPosition.append(RowByPosition(row, map));
    CReport report;
    ASSERT_TRUE(SaveInventoryRows(m_context, sql, byPosition, m_filled, report))
        << report.RefusalText().toStdString();
    EXPECT_EQ(rows(u"SELECT 产品名称, 备注 FROM 产品 ORDER BY 产品编码"_s),
              (QStringList{u"书桌|新"_s, u"书柜|"_s}));
    EXPECT_DOUBLE_EQ(productValue(desk, u"仓库数"_s), 1.23456789); // not its display text
    EXPECT_EQ(number(u"产品"_s, u"仓库数"_s, u"产品名称='书柜'"_s), 9);
    EXPECT_EQ(count(u"操作记录"_s, u"操作模块='库存' AND 操作内容='保存'"_s), 1);

    // An edit of a cell changed meanwhile elsewhere refuses the whole save.
    byPosition[1][17] = u"5"_s;    // 仓库数
    byPosition[0][20] = u"又改"_s; // 备注
    CReport refused;
    EXPECT_FALSE(SaveInventoryRows(m_context, sql, byPosition, m_filled, refused));
    EXPECT_FALSE(refused.RefusalText().isEmpty());
    EXPECT_EQ(number(u"产品"_s, u"仓库数"_s, u"产品名称='书柜'"_s), 9);
    EXPECT_EQ(count(u"操作记录"_s, u"操作模块='库存'"_s), 1);
}

TEST_P(InventorySaveTest, ATypedCountKeepsTheStockTheSumOfShopAndWarehouse)
{
    if (!ready())
        return;
    // 书柜 was left off by hand before the fill: a save that does not touch its counts leaves it.
    const qint64 desk = addProduct(conn(), u"书桌"_s,
                                   {{u"仓库数"_s, 10.0}, {u"门店数"_s, 2.0}, {u"库存数"_s, 12.0}});
    const qint64 shelf =
        addProduct(conn(), u"书柜"_s, {{u"仓库数"_s, 3.0}, {u"门店数"_s, 0.0}, {u"库存数"_s, 5.0}});
    const QString sql = u"SELECT * FROM 产品 where 1=1  order by 序号"_s;
    // Each case starts from what the one before saved: 2 + 7 = 9, then 4 + 7 = 11, and a typed 100
    // goes back to 11.
    const struct
    {
        QString column, text;
        double shop, warehouse, stock;
    } cases[] = {
        {u"仓库数"_s, u"7"_s, 2, 7, 9},
        {u"门店数"_s, u"4"_s, 4, 7, 11},
        {u"库存数"_s, u"100"_s, 4, 7, 11}, // the sum wins over a typed total
    };
    for (const auto& c : cases) {
        // Forgets the previous round, so that the remembered records match the grid filled next.
        m_filled.Clear();
        CColumnMap map;
        GridRows grid = fill(sql, map);
        grid[0][column(map, c.column)] = c.text;
        // Has the first round write this row without touching its counts; later rounds find the
        // remark already there.
        grid[1][column(map, u"备注"_s)] = u"看过"_s;
        GridRows byPosition;
        for (const QStringList& row : grid)
            byPosition.append(RowByPosition(row, map));
        CReport report;
        ASSERT_TRUE(SaveInventoryRows(m_context, sql, byPosition, m_filled, report))
            << report.RefusalText().toStdString();
        EXPECT_EQ(productValue(desk, u"门店数"_s), c.shop) << c.column.toStdString();
        EXPECT_EQ(productValue(desk, u"仓库数"_s), c.warehouse) << c.column.toStdString();
        EXPECT_EQ(productValue(desk, u"库存数"_s), c.stock) << c.column.toStdString();
        // Still 5 although 3 + 0 = 3: the sum is set only where a count was edited.
        EXPECT_EQ(productValue(shelf, u"库存数"_s), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, InventorySaveTest, allEngines(), EngineParamName());

} // namespace
