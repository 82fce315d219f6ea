#pragma once

// Makes the purchase dialog known to the navigation (进货, 外购, 采购) and the menu (进货). Called
// once at start-up.
void RegisterPurchasingDialogs();
