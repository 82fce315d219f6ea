/*
 * Checks which rights allow a stock slip, and which products the slip's catalogue query returns
 * for given rights, the simple edition flag and a category. The rights test calls its function
 * directly. The query test inserts four products, sets the rights and flag on the fixture's
 * context, runs the built statement and compares the product names, order included.
 */
#include "PostingFixture.h"

#include "core/Rights.h"
#include "inventory/rules/SlipCatalogue.h"

#include <QMap>

namespace {

class SlipCatalogueTest : public PostingFixture
{
protected:
    void addListed(const QString& category, const QString& name, const QString& warehouse)
    {
        addProduct(conn(),
                   {{u"产品类别"_s, category}, {u"产品名称"_s, name}, {u"仓库代号"_s, warehouse}});
    }
    QStringList names(const db::BoundStatement& sql)
    {
        QStringList result;
        for (db::Recordset rs(conn(), sql.sql, sql.values); !rs.isEOF(); rs.moveNext())
            result.append(rs.value(u"产品名称"_s).toString());
        return result;
    }
};

TEST(SlipRights, AdministratorOrSlipRightWithAWarehouse)
{
    EXPECT_TRUE(StockSlipAllowed(RIGHTS_ADMIN));
    EXPECT_TRUE(StockSlipAllowed(RIGHT_STOCK_SLIP | RIGHT_WAREHOUSE));
    EXPECT_FALSE(StockSlipAllowed(RIGHT_STOCK_SLIP));
    // A warehouse bit does not help without the slip right, whichever warehouse it belongs to.
    EXPECT_FALSE(StockSlipAllowed(RIGHT_WAREHOUSE << 1));
}

TEST_P(SlipCatalogueTest, WarehousesAndCategoryChooseTheProducts)
{
    if (!ready())
        return;
    addListed(u"办公"_s, u"A"_s, u"001"_s);
    addListed(u"办公桌"_s, u"B"_s, u"002"_s);
    // The underscore is a wildcard in SQL LIKE. Taken as a pattern, 办_ would also find 办公 and 办公桌,
    // and the last case would return A, B and C instead of C alone.
    addListed(u"办_x"_s, u"C"_s, u"001"_s);
    addListed(u"杂项"_s, u"D"_s, u"002"_s);
    const struct
    {
        const char* name;
        int rights;
        bool simple;
        QString category;
        QStringList expected;
    } cases[] = {
        {"administrator", RIGHTS_ADMIN, false, {}, {u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
        {"first warehouse", RIGHT_STOCK_SLIP | RIGHT_WAREHOUSE, false, {}, {u"A"_s, u"C"_s}},
        {"flag set",
         RIGHT_STOCK_SLIP | RIGHT_WAREHOUSE,
         true,
         {},
         {u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
        {"unloaded warehouse only", RIGHT_STOCK_SLIP | (RIGHT_WAREHOUSE << 5), false, {}, {}},
        {"category prefix", RIGHTS_ADMIN, false, u"办公"_s, {u"A"_s, u"B"_s}},
        {"pattern characters literal", RIGHTS_ADMIN, false, u"办_"_s, {u"C"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are set for each case because the context is shared and would otherwise
        // carry over the previous case's values.
        m_context.rights = c.rights;
        m_context.simpleEdition = c.simple;
        EXPECT_EQ(names(SlipCatalogueQuery(m_context, c.category)), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SlipCatalogueTest, allEngines(), EngineParamName());

} // namespace
