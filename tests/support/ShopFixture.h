#pragma once

#include "TestFolder.h"
#include "TestRows.h"
#include "core/Rights.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <memory>

namespace db {
class Connection;
}
class PgTestSchema;

struct ShopWarehouse
{
    QString code;
    QString name;
};

// What a test's shop holds; the defaults are a new SQLite database behind theApp with the
// administrator's rights and no operator, no warehouse loaded, the program's edition flag.
struct ShopOptions
{
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    // The program folder seeded as a first start seeds it (the installed default files and the
    // database); otherwise it holds the database only.
    bool seeded = false;
    // theApp's connection opened on the database; without it the test or start-up opens it.
    bool connected = true;
    bool networkMode = false;
    QString operatorName;
    int rights = RIGHTS_ADMIN;
    // The warehouses as start-up loads them: the globals in this order and, with warehouseRows,
    // the rows of 仓库 (replacing the new database's rows).
    QList<ShopWarehouse> warehouses;
    bool warehouseRows = true;
    QString warehouseCode;
    QString warehouseName;
    int simpleEdition = 1;
};

// One test's shop: a fresh program folder with a new database (SQLite in the folder, or a schema
// of its own on the PostgreSQL test server), and theApp and the globals set as a logged-in run
// holds them. The destructor leaves theApp and the globals as the program starts them.
// With the PostgreSQL engine, call MERVANTA_REQUIRE_PG_SERVER() before making one.
class ShopFixture
{
public:
    explicit ShopFixture(ShopOptions options = {});
    ~ShopFixture();
    ShopFixture(const ShopFixture&) = delete;
    ShopFixture& operator=(const ShopFixture&) = delete;

    // theApp and the globals as the program holds them before start-up.
    static void resetApp();

    // Puts the warehouses into the globals and, with rows, into 仓库 (theApp's connection).
    static void setWarehouses(const QList<ShopWarehouse>& warehouses, bool rows = true);

    const ShopOptions& options() const { return m_options; }
    // The program folder, ending in "/".
    QString path() const { return m_folder.path(); }
    QString file(const QString& name) const { return m_folder.file(name); }
    // The SQLite database of the folder (ERP.db).
    QString databaseFile() const { return m_folder.file(QStringLiteral("ERP.db")); }
    // theApp's connection.
    db::Connection& connection();
    // Another workstation's connection to the shop's database.
    std::unique_ptr<db::Connection> open() const;

private:
    ShopOptions m_options;
    TestFolder m_folder;
    std::unique_ptr<PgTestSchema> m_schema;
};

// The engines a shop test runs on: TEST_P over shopEngines(), named by ShopEngineName.
inline auto shopEngines()
{
    return ::testing::Values(ShopOptions::Engine::Sqlite, ShopOptions::Engine::Postgres);
}

struct ShopEngineName
{
    std::string operator()(const ::testing::TestParamInfo<ShopOptions::Engine>& info) const
    {
        return info.param == ShopOptions::Engine::Sqlite ? "Sqlite" : "Postgres";
    }
};

// A shop's program folder, as tests name a folder.
struct ShopFolder
{
    const ShopFixture* shop = nullptr;
    QString path() const { return shop->path(); }
    QString file(const QString& name) const { return shop->file(name); }
};
