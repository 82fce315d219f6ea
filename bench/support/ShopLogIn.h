#pragma once

// The administrator logged in on a benchmark's shop, as the program's run holds it.

#include "BenchSupport.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"

#include <QDate>

namespace bench {

// theApp as the administrator's run holds it: one warehouse 001 一号仓, the clock on today.
inline void setShopGlobals(const QDate& today)
{
    using namespace Qt::StringLiterals;
    theApp.m_strAppFolder = runFolder().path() + u'/';
    theApp.m_strDataFolder = theApp.m_strAppFolder;
    theApp.m_strOperator = u"张三"_s;
    theApp.m_bSimpleEdition = 0;
    g_nUserRights = RIGHTS_ADMIN;
    g_nWarehouseCount = 1;
    g_strWarehouseNames[0] = u"一号仓"_s;
    g_strWarehouseCodes[0] = u"001"_s;
    platform::Clock::setFixedNow(QDateTime(today, QTime(9, 0)));
}

// The same with theApp on the SQLite database.
inline void logInToShop(const QString& database, const QDate& today)
{
    theApp.m_pConnection.reset();
    theApp.m_pConnection = db::Connection::openSqlite(database);
    setShopGlobals(today);
}

} // namespace bench
