/*
 * Ties a test's life to one shop. openShop() puts message boxes in test mode, picks the engine,
 * builds the ShopFixture and fixes the clock; db(), scalar() and count() then read through that
 * shop's connection, so they need openShop() first. TearDown() undoes the seams and drops the shop
 * last.
 */
#include "ShopDialogTest.h"

#include "PgTestServer.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

ShopOptions::Engine ShopDialogTest::engineUnderTest() const
{
    // value_param() is null in a test without a parameter, where GetParam() has nothing to return.
    return ::testing::UnitTest::GetInstance()->current_test_info()->value_param()
               ? GetParam()
               : ShopOptions::Engine::Sqlite;
}

void ShopDialogTest::openShop(ShopOptions options, const QDateTime& now)
{
    ui::MessageBox::setTestMode(true);
    ui::MessageBox::clear();
    options.engine = engineUnderTest();
    if (options.engine == ShopOptions::Engine::Postgres)
        MERVANTA_REQUIRE_PG_SERVER();
    m_shop = std::make_unique<ShopFixture>(options);
    platform::Clock::setFixedNow(now);
}

void ShopDialogTest::TearDown()
{
    print::Printer::setTestMode(false);
    ui::Dialog::clearTestSeam();
    ui::MessageBox::clear();
    platform::Clock::reset();
    m_shop.reset();
}

db::Connection& ShopDialogTest::db()
{
    return m_shop->connection();
}

QVariant ShopDialogTest::scalar(const QString& sql)
{
    db::Recordset rs(db(), sql);
    return rs.isEOF() ? QVariant() : rs.value(0);
}

int ShopDialogTest::count(const QString& table)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}
