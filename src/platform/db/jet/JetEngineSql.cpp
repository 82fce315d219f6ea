/*
 * Picks the shared SQL writer for an engine; any value but Postgres gets SQLite's.
 */
#include "platform/db/jet/JetEngineSql.h"

#include "platform/db/jet/PgJetSql.h"
#include "platform/db/jet/SqliteJetSql.h"

namespace db::jet {

const JetEngineSql& JetEngineSql::of(Engine engine)
{
    // Static, so the returned reference outlives the call.
    static const SqliteJetSql sqlite;
    static const PgJetSql pg;
    if (engine == Engine::Postgres)
        return pg;
    return sqlite;
}

} // namespace db::jet
