#pragma once

// The navigation bar's right-click menu commands.
enum {
    ID_NAVBAR_LARGEICONS = 32771,
    ID_NAVBAR_SMALLICONS = 32772,
    ID_NAVBAR_RENAME = 50002,
    ID_NAVBAR_REMOVE = 50003,
};
