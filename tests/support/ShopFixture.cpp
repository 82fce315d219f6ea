/*
 * Builds a shop's database in the fixture's folder and points the process-wide theApp and
 * warehouse globals at it. The constructor clears that state, creates the local file, on
 * PostgreSQL also a schema, then fills the globals from the options and connects. Since the state
 * is shared, two fixtures cannot live side by side: making or destroying one resets what the other
 * set.
 */
#include "ShopFixture.h"

#include "PgTestServer.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "core/ProgramFolder.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

ShopFixture::ShopFixture(ShopOptions options) : m_options(std::move(options))
{
    resetApp();
    QString error;
    if (m_options.seeded) {
        if (CProgramFolder::Prepare(path(), &error) == CProgramFolder::State::Failed)
            ADD_FAILURE() << "seeding the program folder: " << error.toStdString();
    } else if (!CProgramFolder::CreateDatabase(databaseFile(), &error)) {
        ADD_FAILURE() << "creating the database: " << error.toStdString();
    }
    if (m_options.engine == ShopOptions::Engine::Postgres) {
        try {
            // open() chooses the engine by m_schema, so it must be set before the connection is
            // opened below.
            m_schema = std::make_unique<PgTestSchema>();
            // The server database as a workstation's first start leaves it.
            auto server = startup::OpenServerDatabase(PgTestSchema::host(), m_schema->name());
            if (UpgradeDatabase(*server) != CSchemaUpgrade::Result::Completed)
                ADD_FAILURE() << "the server database's upgrade ended start-up";
        } catch (const db::DbError& e) {
            ADD_FAILURE() << "preparing the server database: " << e.description().toStdString();
        }
    }

    theApp.m_strAppFolder = path();
    theApp.m_strDataFolder = path();
    theApp.m_bNetworkMode = m_options.networkMode ? 1 : 0;
    theApp.m_strOperator = m_options.operatorName;
    theApp.m_strWarehouseCode = m_options.warehouseCode;
    theApp.m_strWarehouseName = m_options.warehouseName;
    theApp.m_bSimpleEdition = m_options.simpleEdition;
    g_nUserRights = m_options.rights;
    // An unconnected shop ends here: connection() must not be called, and the warehouse count
    // stays at resetApp()'s 0.
    if (!m_options.connected)
        return;
    try {
        theApp.m_pConnection = open();
    } catch (const db::DbError& e) {
        ADD_FAILURE() << "opening the shop's database: " << e.description().toStdString();
        return;
    }
    // An empty list leaves the database's own warehouse rows in place, though the global count
    // becomes 0.
    setWarehouses(m_options.warehouses, m_options.warehouseRows && !m_options.warehouses.isEmpty());
}

ShopFixture::~ShopFixture()
{
    // Runs before the members are destroyed, so theApp lets go of its connection before m_schema
    // drops the schema.
    resetApp();
}

void ShopFixture::resetApp()
{
    // The edition and stock flags take their defaults from a newly made object, not from values
    // repeated here.
    const CMervantaApp fresh;
    theApp.m_pMainWnd.reset();
    theApp.m_pConnection.reset();
    theApp.m_bSimpleEdition = fresh.m_bSimpleEdition;
    theApp.m_strWarehouseCode.clear();
    theApp.m_strWarehouseName.clear();
    theApp.m_strLastLoginDate.clear();
    theApp.m_bStockInAddsStock = fresh.m_bStockInAddsStock;
    theApp.m_bStockOutRemovesStock = fresh.m_bStockOutRemovesStock;
    theApp.m_bPurchaseAddsStock = fresh.m_bPurchaseAddsStock;
    theApp.m_bSaleRemovesStock = fresh.m_bSaleRemovesStock;
    theApp.m_strOperator.clear();
    theApp.m_pinyinTable.clear();
    theApp.m_strDataFolder.clear();
    theApp.m_strAppFolder.clear();
    theApp.m_bNetworkMode = 0;
    g_nUserRights = 0;
    g_nWarehouseCount = 0;
    for (int i = 0; i < MAX_WAREHOUSES; ++i) {
        g_strWarehouseCodes[i].clear();
        g_strWarehouseNames[i].clear();
    }
    g_strDefaultUnit = u"个"_s;
}

void ShopFixture::setWarehouses(const QList<ShopWarehouse>& warehouses, bool rows)
{
    if (rows)
        theApp.m_pConnection->execute(u"DELETE FROM 仓库"_s);
    // The list must fit in MAX_WAREHOUSES. Slots past its end are not cleared: with two
    // warehouses, 0 and 1 are written and only the count of 2 hides the rest.
    g_nWarehouseCount = int(warehouses.size());
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        g_strWarehouseCodes[i] = warehouses[i].code;
        g_strWarehouseNames[i] = warehouses[i].name;
        if (rows) {
            // Both values go into one arg() call, so a "%2" inside a code is not replaced by the
            // name.
            theApp.m_pConnection->execute(
                u"INSERT INTO 仓库 (仓库代号, 仓库名称) VALUES (%1, %2)"_s.arg(
                    db::quote(warehouses[i].code), db::quote(warehouses[i].name)));
        }
    }
}

db::Connection& ShopFixture::connection()
{
    return *theApp.m_pConnection;
}

std::unique_ptr<db::Connection> ShopFixture::open() const
{
    if (m_schema)
        return m_schema->connect();
    return db::Connection::openSqlite(databaseFile());
}
