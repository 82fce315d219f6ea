#include "DbFixture.h"
#include "posting/ListColumns.h"
#include "ui/CataloguePane.h"
#include "ui/grid/GridCtrl.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Five products, a text with trailing blanks, an empty note and a price without decimals among
// them; the grid shows the fields in another order than the table's.
class CataloguePaneFill : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute(
            u"CREATE TABLE 货品 (编码 int, 名称 char(10), 单价 double, 备注 varchar(20))"_s);
        const QVariantList rows[] = {
            {1, u"沙发甲"_s, 12.5, u"样品"_s},  {2, u"书桌  "_s, 300.0, QVariant()},
            {3, u"沙发乙"_s, 0.125, u"甲等"_s}, {4, u"床"_s, 7.0, u""_s},
            {5, u"茶几甲"_s, 88.75, u"无"_s},
        };
        for (const QVariantList& row : rows)
            conn().execute(u"INSERT INTO 货品 (编码, 名称, 单价, 备注) VALUES (?,?,?,?)"_s, row);
        grid.StartList(5);
        pane.SetFormats({0, CGridCtrl::DT_LEFT, CGridCtrl::DT_CENTER, CGridCtrl::DT_LEFT, 0});
    }

    // Every data row of the grid, cell by cell.
    QVector<QStringList> Rows() const
    {
        QVector<QStringList> rows;
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.GetColumnCount(); ++c)
                cells << grid.GetItemText(r, c) + u'|' +
                             QString::number(grid.GetItemFormat(r, c), 16);
            rows << cells;
        }
        return rows;
    }

    const db::BoundStatement statement{u"SELECT * FROM 货品 ORDER BY 编码"_s, {}};
    const CColumnMap map = ColumnMapFrom({0, 2, 1, 4, 3}); // 名称, 编码, 备注, 单价
    QWidget dialog;
    CGridCtrl grid;
    CCataloguePane pane{&dialog, grid};
};

// A fill by column map shows what a fill by the same texts shows: the rows kept by a search, the
// limit, the formats and a kept row's texts changed before they are shown.
TEST_F(CataloguePaneFill, ByColumnMapAsByTexts)
{
    struct Case
    {
        const char* what;
        QString search;
        int limit;
        bool shown;
        int rows; // the grid's rows, title included
    };
    const Case cases[] = {
        {"every row", {}, 0, false, 6},
        {"a search in any field", u"甲"_s, 0, false, 4},
        {"a search of a number's text", u"0.125"_s, 0, false, 2},
        {"a search that finds none", u"柜"_s, 0, false, 1},
        {"a text across two cells is not found", u"甲1"_s, 0, false, 1},
        {"a limit", {}, 2, false, 3},
        {"a search with a limit", u"甲"_s, 2, false, 3},
        {"texts changed before shown", u"沙发"_s, 0, true, 3},
    };
    const CCataloguePane::RowTexts texts = [this](const db::Recordset& rs, int row) {
        return ListRowTexts(rs, map, row);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCataloguePane::Fill how;
        how.search = c.search;
        how.limit = c.limit;
        if (c.shown)
            how.shown = [](QStringList& cells) { cells[3] = u"见备注"_s; };
        EXPECT_EQ(pane.FillRows(conn(), statement, texts, how), c.rows);
        const QVector<QStringList> byTexts = Rows();
        grid.SetRowCount(1);
        EXPECT_EQ(pane.FillRows(conn(), statement, map, how), c.rows);
        EXPECT_EQ(Rows(), byTexts);
    }
    // The texts as the lists show them: blanks cut, the key and the figures as read.
    CCataloguePane::Fill all;
    pane.FillRows(conn(), statement, map, all);
    EXPECT_EQ(grid.GetItemText(2, 1), u"书桌"_s);
    EXPECT_EQ(grid.GetItemText(2, 2), u"2"_s);
    EXPECT_EQ(grid.GetItemText(2, 3), QString());
    EXPECT_EQ(grid.GetItemText(2, 4), u"300"_s);
    EXPECT_EQ(grid.GetItemText(3, 4), u"0.125"_s);
}

} // namespace
