#pragma once

// Makes the workshop dialogs (工序-工资, 派工, 验收, 统计) known to the navigation. Called once
// at start-up.
void RegisterWorkshopDialogs();
