#pragma once

// Registers the cost dialog with the navigation and the menus.
void RegisterCostingDialogs();
