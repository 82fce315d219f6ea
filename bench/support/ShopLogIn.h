#pragma once

// The administrator logged in on a benchmark's shop, as the program's run holds it.

#include "BenchSupport.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace bench {

// theApp on the SQLite database, the shop's files in the run's folder.
inline void useShopDatabase(const QString& database)
{
    theApp.m_pConnection = db::Connection::openSqlite(database);
    theApp.m_strDataFolder = runFolder().path() + u'/';
    theApp.m_strAppFolder = theApp.m_strDataFolder;
}

// theApp and the globals as the administrator's run holds them, the shop's files in folder (with
// its '/'), the warehouses by code and name.
inline void setAdministrator(const QString& folder, const QStringList& codes,
                             const QStringList& names)
{
    using namespace Qt::StringLiterals;
    theApp.m_strAppFolder = folder;
    theApp.m_strDataFolder = folder;
    theApp.m_strOperator = u"张三"_s;
    theApp.m_bSimpleEdition = 0;
    g_nUserRights = RIGHTS_ADMIN;
    g_nWarehouseCount = int(codes.size());
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        g_strWarehouseCodes[i] = codes[i];
        g_strWarehouseNames[i] = names[i];
    }
}

// theApp as the administrator's run holds it: one warehouse 001 一号仓, the clock on today.
inline void setShopGlobals(const QDate& today)
{
    using namespace Qt::StringLiterals;
    setAdministrator(runFolder().path() + u'/', {u"001"_s}, {u"一号仓"_s});
    platform::Clock::setFixedNow(QDateTime(today, QTime(9, 0)));
}

// The administrator logged in on the SQLite database as the log-in leaves the run: the default
// unit 个, in the first of the warehouses.
inline void logInAsAdministrator(const QString& database, const QString& folder,
                                 const QStringList& codes, const QStringList& names)
{
    using namespace Qt::StringLiterals;
    theApp.m_pConnection = db::Connection::openSqlite(database);
    setAdministrator(folder, codes, names);
    theApp.m_strWarehouseCode = codes.front();
    theApp.m_strWarehouseName = names.front();
    g_strDefaultUnit = u"个"_s;
}

// The same with theApp on the SQLite database.
inline void logInToShop(const QString& database, const QDate& today)
{
    theApp.m_pConnection.reset();
    theApp.m_pConnection = db::Connection::openSqlite(database);
    setShopGlobals(today);
}

// The same, the connection opened at the first call and kept for the measurements after it.
inline void stayLoggedInToShop(const QString& database, const QDate& today)
{
    if (!theApp.m_pConnection)
        theApp.m_pConnection = db::Connection::openSqlite(database);
    setShopGlobals(today);
}

} // namespace bench
