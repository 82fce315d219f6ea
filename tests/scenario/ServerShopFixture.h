#pragma once

#include "DbFixture.h"
#include "StationShop.h"

// A test of the station's shop on the server alone: on the file database it skips, saying why
// there is nothing to show there.
class ServerShopTest : public DbTest
{
protected:
    explicit ServerShopTest(const char* whyServerOnly) : m_whyServerOnly(whyServerOnly) {}

    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        if (!m_schema)
            GTEST_SKIP() << m_whyServerOnly;
        OpenStationShop(conn());
    }

private:
    const char* m_whyServerOnly;
};
