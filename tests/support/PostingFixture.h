#pragma once

#include "DbFixture.h"
#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "posting/PostingContext.h"

#include <QDateTime>

// A shop database as the program runs on it (the delivered tables, upgraded) on the engine of
// the test's parameter, and the context of a save made on it. Tests of the rules that write
// (postings, savers) derive from it; it sets no application state.
class PostingFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        CreateShippedTables(conn());
        ASSERT_EQ(UpgradeDatabase(conn()), CSchemaUpgrade::Result::Completed);
        m_context = contextFor(conn());
    }

    // The context of a save on that connection: operator 张三, warehouses 001 仓库一 and
    // 002 仓库二, the current warehouse 001, administrator rights.
    CPostingContext contextFor(db::Connection& connection) const
    {
        CPostingContext context;
        context.connection = &connection;
        context.operatorName = u"张三"_s;
        context.rights = 99;
        context.now = QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0));
        context.warehouseCode = u"001"_s;
        context.warehouseName = u"仓库一"_s;
        context.warehouseCodes = {u"001"_s, u"002"_s};
        context.warehouseNames = {u"仓库一"_s, u"仓库二"_s};
        context.dataFolder = m_folder.path();
        context.appFolder = m_folder.path();
        return context;
    }

    CPostingContext m_context;
};
