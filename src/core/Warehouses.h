#pragma once

#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

// Fills g_strWarehouseCodes / g_strWarehouseNames / g_nWarehouseCount from 仓库 in table order.
// A warehouse named 门店 is loaded but warned about (that name means the shop itself): the
// warnings are returned for the caller to show. Rows past the 99 the tables hold are not loaded.
QStringList LoadWarehouseTables(db::Connection& connection);

// Whether this run's operator may use the warehouse at `index` (its row of 仓库 in table order):
// every warehouse for the administrator and in the 进销存 edition, which has no warehouse rights;
// otherwise his right for it (the first eight warehouses only).
bool OperatorMayUseWarehouse(int index);
// The name of a loaded warehouse with `code` that the operator may not use; "" when the code is
// no such warehouse's (one he may use, the shop's "000", or none loaded).
QString WarehouseRefusedToOperator(const QString& code);

// The refusal of a window to an operator who holds none of the warehouses it works in, naming
// the warehouse rights that would open it: the loaded warehouses a right covers (the first
// eight) whose name passes `wanted` (every one when it is empty), as "无此操作权限(有仓库“成品库”
// 或“原料库”的权限才行)!". Without such a warehouse: "无此操作权限(有仓库的权限才行)!".
QString MissingWarehouseRightText(const std::function<bool(const QString& name)>& wanted = {});
