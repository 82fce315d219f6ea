#pragma once

// Makes the finance dialogs known to the navigation (消费明细) and the menu (财务). Called once at
// start-up (an explicit call: a registration inside a static library's object would not be
// linked in).
void RegisterFinanceDialogs();
