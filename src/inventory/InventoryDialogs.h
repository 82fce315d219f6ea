#pragma once

// Registers the stock slip dialog for the navigation items 入库 and 出库.
void RegisterInventoryDialogs();
