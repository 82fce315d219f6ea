#pragma once

// Makes the query dialogs known to the navigation (今日明细, 我的查询) and the menu (查询). Called
// once at start-up.
void RegisterQueryDialogs();
