#pragma once

#include "PgTestServer.h"
#include "TestFolder.h"
#include "TestRows.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using Engine = db::Connection::Engine;

inline std::string engineName(Engine engine)
{
    return engine == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// The engines every data-layer test runs on; the PostgreSQL instances are the tests labelled pg.
inline auto allEngines()
{
    return ::testing::Values(Engine::Sqlite, Engine::Postgres);
}

struct EngineParamName
{
    std::string operator()(const ::testing::TestParamInfo<Engine>& info) const
    {
        return engineName(info.param);
    }
};

// A new, empty database for every test: a file in a fresh folder (SQLite) or a fresh schema on
// the test server (PostgreSQL).
class DbFixture : public ::testing::Test
{
protected:
    virtual Engine engineUnderTest() const = 0;

    void SetUp() override
    {
        if (engineUnderTest() == Engine::Sqlite) {
            m_db = db::Connection::createSqlite(path());
            return;
        }
        MERVANTA_REQUIRE_PG_SERVER();
        m_schema = std::make_unique<PgTestSchema>();
        m_db = m_schema->connect();
    }

    void TearDown() override
    {
        m_db.reset();
        m_schema.reset();
    }

    // Whether SetUp gave the test a database (false: failed or skipped for want of a server).
    bool ready() const { return m_db != nullptr; }

    QString path() const { return m_folder.file(u"ERP.db"_s); }
    db::Connection& conn() { return *m_db; }

    // A second workstation on the same database.
    std::unique_ptr<db::Connection> other()
    {
        return m_schema ? m_schema->connect() : db::Connection::openSqlite(path());
    }

    QVariant scalar(const QString& sql) { return scalarOf(conn(), sql); }
    int count(const QString& table, const QString& where = {})
    {
        return countOf(conn(), table, where);
    }

    TestFolder m_folder;
    std::unique_ptr<PgTestSchema> m_schema;
    std::unique_ptr<db::Connection> m_db;
};

// Tests that take only the engine as parameter (TEST_P(DbTest, ...), instantiated over
// allEngines()). A TEST_F on it runs on SQLite alone.
class DbTest : public DbFixture, public ::testing::WithParamInterface<Engine>
{
protected:
    Engine engineUnderTest() const override
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->value_param()
                   ? GetParam()
                   : Engine::Sqlite;
    }
};

// Tests with a table of cases, run on every engine: the parameter is (engine, case).
template <typename Case>
class DbCaseTest : public DbFixture, public ::testing::WithParamInterface<std::tuple<Engine, Case>>
{
protected:
    Engine engineUnderTest() const override { return std::get<0>(this->GetParam()); }
    const Case& testCase() const { return std::get<1>(this->GetParam()); }

public:
    static std::string name(const ::testing::TestParamInfo<std::tuple<Engine, Case>>& info)
    {
        return engineName(std::get<0>(info.param)) + "_" + std::to_string(info.index);
    }
};

// Runs a statement expected to fail and returns the description of the error.
template <typename F> QString errorOf(F&& f)
{
    try {
        f();
    } catch (const db::DbError& e) {
        return e.description();
    }
    return QString();
}

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}
