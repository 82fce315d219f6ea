#pragma once

#include "ShopFixture.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace db {
class Connection;
}

// The base of a test on a shop (theApp and the globals set, a dialog or a rule run on it): a
// TEST_P over shopEngines() runs on both engines, a TEST_F on SQLite. The test's SetUp opens the
// shop; TearDown leaves the printer, the modal-run seam, the message boxes and the clock as the
// program starts them, then closes the shop.
class ShopTest : public ::testing::Test, public ::testing::WithParamInterface<ShopOptions::Engine>
{
protected:
    // The engine of a TEST_P's parameter; SQLite for a TEST_F.
    ShopOptions::Engine engineUnderTest() const;

    // Opens the shop on the test's engine (whatever options.engine says) with message boxes
    // answered by the test and none recorded; a valid now stops the clock there. A server test
    // the server does not let in fails here (or is skipped where MERVANTA_SKIP_PG=1 asks for it)
    // and m_shop stays empty: the caller's SetUp returns then.
    void openShop(ShopOptions options, const QDateTime& now = {});

    void TearDown() override;

    // theApp's connection to the shop's database.
    db::Connection& db();
    // The first value of the statement's first row; null without a row.
    QVariant scalar(const QString& sql);
    // The rows of a table, or of those rows the condition picks.
    int count(const QString& table, const QString& where = {});

    std::unique_ptr<ShopFixture> m_shop;
};
