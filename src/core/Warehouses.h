#pragma once

#include <QStringList>

namespace db {
class Connection;
}

// Fills g_strWarehouseCodes / g_strWarehouseNames / g_nWarehouseCount from 仓库 in table order.
// A warehouse named 门店 is loaded but warned about (that name means the shop itself): the
// warnings are returned for the caller to show. Rows past the 99 the tables hold are not loaded.
QStringList LoadWarehouseTables(db::Connection& connection);
