#pragma once

// Rights of an operator (column 权限 of 用户密码): the administrator value is compared for
// equality; every other value is a mask of the bits below.
constexpr int RIGHTS_ADMIN = 99;

constexpr int RIGHT_PURCHASE = 0x1;
constexpr int RIGHT_PURCHASE_QUERY = 0x2;
constexpr int RIGHT_SALES = 0x4;
constexpr int RIGHT_SALES_QUERY = 0x8;
constexpr int RIGHT_STOCK_SLIP = 0x10;
constexpr int RIGHT_STOCK_SLIP_QUERY = 0x20;
constexpr int RIGHT_PRODUCTION = 0x40;
constexpr int RIGHT_PRODUCTION_QUERY = 0x80;
constexpr int RIGHT_INVENTORY = 0x100;
constexpr int RIGHT_PROCUREMENT = 0x400;
constexpr int RIGHT_DISPATCH = 0x800;
constexpr int RIGHT_FINANCE = 0x1000;
constexpr int RIGHT_WAREHOUSES = 0x2000;
// Warehouse i of the table 仓库 (0 to 7) is guarded by RIGHT_WAREHOUSE << i.
constexpr int RIGHT_WAREHOUSE = 0x4000;
constexpr int RIGHT_COST_ACCOUNTING = 0x1000000;
