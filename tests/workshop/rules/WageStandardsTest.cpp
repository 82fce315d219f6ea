/*
 * Checks how wage rows are saved, listed and deleted on each database engine, and which rows the
 * list queries return for a given rights mask. Rows built by rowFor go through SaveWageRows, which
 * writes the new keys back into them, and those keys then drive the second save and the first
 * delete. The database tests share the fixture's m_context and change its rights before calling
 * the queries. The rights functions are checked separately with plain masks and need no database.
 */
#include "workshop/rules/WageStandards.h"
#include "WorkshopFixture.h"
#include "posting/Report.h"
#include "workshop/rules/WorkshopQueries.h"

namespace {

class WageStandards : public WorkshopFixture
{
protected:
    QStringList rowFor(qint64 product, const QString& process = u"7"_s)
    {
        return NewWageRow({QString::number(product), u"三人沙发"_s, u"2米"_s},
                          {process, u"裁剪"_s, u"20"_s, u"12.5"_s, u"002"_s});
    }
    int rowsOf(const db::BoundStatement& statement) { return rowCountOf(conn(), statement); }
};

TEST_P(WageStandards, AddedTwiceStoredTwiceOnce)
{
    if (!ready())
        return;
    const qint64 sofa = addSofa(u"三人沙发"_s);
    GridRows rows{rowFor(sofa), rowFor(sofa)};
    EXPECT_TRUE(rows[0][wagecol::Key].isEmpty());
    CFilledRecords filled;
    CReport report;
    ASSERT_TRUE(SaveWageRows(m_context, rows, filled, report));
    EXPECT_EQ(count(u"产品工序工资"_s), 2);
    // The new keys are in the rows, so saving again adds nothing.
    rows[0][wagecol::PerPiece] = u"13"_s;
    ASSERT_TRUE(SaveWageRows(m_context, rows, filled, report));
    EXPECT_EQ(count(u"产品工序工资"_s), 2);
    EXPECT_DOUBLE_EQ(
        value(u"产品工序工资"_s, u"序号"_s, rows[0][wagecol::Key].toLongLong(), u"计件工资"_s)
            .toDouble(),
        13);

    const db::BoundStatement list = WageRowsQuery(WageBaseQuery(m_context), QString::number(sofa));
    EXPECT_EQ(rowsOf(list), 2);
    EXPECT_TRUE(DeleteWageRecord(conn(), rows[0][wagecol::Key]));
    EXPECT_EQ(count(u"产品工序工资"_s), 1);
    const qint64 chair = addSofa(u"椅子"_s);
    GridRows chairRows{rowFor(chair)};
    ASSERT_TRUE(SaveWageRows(m_context, chairRows, filled, report));
    // One sofa row is left after the single delete, so 1 is returned although the table holds 2
    // rows at this point.
    EXPECT_EQ(DeleteWageRecords(conn(), list), 1);
    EXPECT_EQ(count(u"产品工序工资"_s), 1); // the chair's row stays
}

TEST_P(WageStandards, PresetProductAndFinishedGoodsWarehouses)
{
    if (!ready())
        return;
    const qint64 sofa = addSofa(u"三人沙发"_s);
    addSofa(u"椅子"_s);
    // Stored in warehouse 001, so the product list below must count 2 of the 3 products.
    addSofa(u"框架"_s, 1, 0, u"001"_s);
    // An operator of both warehouses sees the finished-goods one only.
    m_context.rights = 0x800 | 0x4000 | 0x8000;
    EXPECT_EQ(rowsOf(ProductListQuery(m_context, {})), 2);
    EXPECT_EQ(rowsOf(ProductListQuery(m_context, QString::number(sofa))), 1);
    // Read as SQL this text would match every product; a preset that is no plain number has to
    // give an empty list.
    EXPECT_EQ(rowsOf(ProductListQuery(m_context, u"1 OR 1=1"_s)), 0);
    // No finished-goods warehouse among the permitted ones: empty lists.
    m_context.rights = 0x800 | 0x4000;
    EXPECT_EQ(rowsOf(ProductListQuery(m_context, {})), 0);
    EXPECT_EQ(rowsOf(ProcessBaseQuery(m_context)), 0);
    EXPECT_EQ(rowsOf(WageBaseQuery(m_context)), 0);
    // The category list has neither the warehouse filter nor the preset; paths are literal.
    EXPECT_EQ(rowsOf(ProductCategoryQuery(u"成品仓"_s)), 3);
    // In a LIKE pattern the underscore stands for one character and would match 成品仓沙发; 0 rows show
    // that it is taken literally.
    EXPECT_EQ(rowsOf(ProductCategoryQuery(u"成品_"_s)), 0);
    EXPECT_EQ(rowsOf(ProductCategoryQuery({})), 3);
}

TEST(WorkshopRights, WhoMayOpen)
{
    EXPECT_TRUE(ProcessWageAllowed(99));
    EXPECT_TRUE(ProcessWageAllowed(0x800));
    EXPECT_FALSE(ProcessWageAllowed(0x1000 | 0x4000));
    EXPECT_TRUE(WorkshopAllowed(99));
    // 0x800 alone is refused here but passes with 0x8000 added, so neither a single section bit
    // nor ProcessWageAllowed's answer settles this one.
    EXPECT_FALSE(WorkshopAllowed(0x800));
    EXPECT_TRUE(WorkshopAllowed(0x800 | 0x8000));
    EXPECT_TRUE(EmployeeStatisticsAllowed(0x1000 | 0x4000));
    EXPECT_FALSE(EmployeeStatisticsAllowed(0x1000));
    EXPECT_FALSE(EmployeeStatisticsAllowed(0x40 | 0x4000));
}

INSTANTIATE_TEST_SUITE_P(Engines, WageStandards, allEngines(), EngineParamName());

} // namespace
