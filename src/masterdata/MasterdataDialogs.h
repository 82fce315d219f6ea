#pragma once

// Makes the master-data dialogs known to the navigation and the menus. Called once at start-up
// (an explicit call: a registration inside a static library's object would not be linked in).
void RegisterMasterdataDialogs();
