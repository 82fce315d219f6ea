#pragma once

#include <QString>

namespace db {
class Connection;
}

// Fills g_strWarehouseCodes / g_strWarehouseNames / g_nWarehouseCount from 仓库 in table order.
// A warehouse named 门店 is loaded but warned about (that name means the shop itself). Rows past
// the 99 the tables hold are not loaded.
void LoadWarehouseTables(db::Connection& connection);
