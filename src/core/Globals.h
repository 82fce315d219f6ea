#pragma once

#include <QString>

// State every business dialog reads, filled at start-up and by the login.

// Rights of the logged-in operator: RIGHTS_ADMIN or a mask of RIGHT_* bits (Rights.h).
extern int g_nUserRights;

// The rows of table 仓库 in table order; index i is the warehouse of RIGHT_WAREHOUSE << i.
constexpr int MAX_WAREHOUSES = 99;
extern int g_nWarehouseCount;
extern QString g_strWarehouseCodes[MAX_WAREHOUSES];
extern QString g_strWarehouseNames[MAX_WAREHOUSES];

// Unit given to new products ("个" unless 默认单位.txt names another).
extern QString g_strDefaultUnit;
