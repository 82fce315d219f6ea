#pragma once

namespace db {

// The database engines the program runs on.
enum class Engine { Sqlite, Postgres };

} // namespace db
