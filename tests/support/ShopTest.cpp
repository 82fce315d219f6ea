/*
 * Gives a test its shop and takes it away again: opening sets the message boxes and the clock,
 * settles the engine and builds the fixture, and tearing down restores the shared seams before the
 * shop goes. The query helpers read through the open shop, so openShop() must have succeeded
 * first.
 */
#include "ShopTest.h"

#include "PgTestServer.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

ShopOptions::Engine ShopTest::engineUnderTest() const
{
    // value_param() is null in a plain TEST_F, where GetParam() would stop the run.
    return ::testing::UnitTest::GetInstance()->current_test_info()->value_param()
               ? GetParam()
               : ShopOptions::Engine::Sqlite;
}

void ShopTest::openShop(ShopOptions options, const QDateTime& now)
{
    ui::MessageBox::setTestMode(true);
    ui::MessageBox::clear();
    options.engine = engineUnderTest();
    if (options.engine == ShopOptions::Engine::Postgres)
        MERVANTA_REQUIRE_PG_SERVER();
    m_shop = std::make_unique<ShopFixture>(options);
    if (now.isValid())
        platform::Clock::setFixedNow(now);
}

void ShopTest::TearDown()
{
    print::Printer::setTestMode(false);
    ui::Dialog::clearTestSeam();
    ui::MessageBox::clear();
    platform::Clock::reset();
    m_shop.reset();
}

db::Connection& ShopTest::db()
{
    return m_shop->connection();
}

QVariant ShopTest::scalar(const QString& sql)
{
    return scalarOf(db(), sql);
}

int ShopTest::count(const QString& table, const QString& where)
{
    return countOf(db(), table, where);
}
