#pragma once

// Registers the sales dialogs with the main window's dispatcher (销售, 订单/生产单).
void RegisterSalesDialogs();
