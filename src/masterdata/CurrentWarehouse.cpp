/*
 * Switches the warehouse this run works in. SetCurrentWarehouse checks the name against the loaded
 * warehouses and the operator's rights, writes the choice to disk and then sets the application's
 * fields. MainWindowTitle reads those fields, so a caller needs a fresh title after a successful
 * switch.
 */
#include "CurrentWarehouse.h"

#include "core/MervantaApp.h"
#include "core/StartupNames.h"
#include "core/UserRights.h"
#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

QString SetCurrentWarehouse(const QString& name, const std::array<bool, 8>& allowed,
                            const CWarehouseRules& rules)
{
    // An empty name skips the rights check, since it clears the choice.
    if (!name.isEmpty()) {
        bool permitted = false;
        for (int i = 0; i < g_nWarehouseCount && i < MAX_WAREHOUSES; ++i) {
            // Rights hold eight warehouses; one further down is never permitted.
            if (g_strWarehouseNames[i] == name && i < RIGHT_WAREHOUSE_SLOTS && allowed[i]) {
                permitted = true;
                break;
            }
        }
        if (!permitted)
            return u"无权设置“"_s + name + u"”为当前仓库！"_s;
    }
    const QString code = theApp.GetWarehouseCode(name);
    const QString path = theApp.m_strAppFolder + u"当前仓库.txt"_s;
    // The lines are told apart by position alone: code, name, then the four rules.
    const QStringList lines = {code,
                               name,
                               QString::number(rules.stockInAddsStock),
                               QString::number(rules.stockOutRemovesStock),
                               QString::number(rules.purchaseAddsStock),
                               QString::number(rules.saleRemovesStock)};
    // Writing comes before the fields are set, so a failed write leaves the running program on its
    // former warehouse and rules.
    if (!text::writeLines(path, lines))
        return path + u"无法写入，当前仓库没有改变！"_s;
    theApp.m_strWarehouseCode = code;
    theApp.m_strWarehouseName = name;
    theApp.m_bStockInAddsStock = rules.stockInAddsStock;
    theApp.m_bStockOutRemovesStock = rules.stockOutRemovesStock;
    theApp.m_bPurchaseAddsStock = rules.purchaseAddsStock;
    theApp.m_bSaleRemovesStock = rules.saleRemovesStock;
    return {};
}

QString MainWindowTitle()
{
    return startup::MainWindowTitle(theApp.m_strWarehouseName, theApp.m_strOperator);
}
