#pragma once

#include <QString>
#include <array>

// The four stock rules of the current warehouse (当前仓库.txt lines 3-6).
struct CWarehouseRules
{
    int stockInAddsStock = 1;
    int stockOutRemovesStock = 1;
    int purchaseAddsStock = 1;
    int saleRemovesStock = 1;
};

// Makes `name` the current warehouse of this run: it must be one of the warehouses loaded at
// start-up that the operator may use (an empty name clears the current one). Writes 当前仓库.txt
// into the program folder and sets the application's fields. Returns the refusal ("" when done).
QString SetCurrentWarehouse(const QString& name, const std::array<bool, 8>& allowed,
                            const CWarehouseRules& rules);

// The main window's title for the operator and current warehouse of this run.
QString MainWindowTitle();
