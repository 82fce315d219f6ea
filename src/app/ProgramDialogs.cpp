/*
 * Calls each subsystem's own registration function, the core commands first, and loads Qt's
 * Chinese texts into the running application.
 */
#include "app/ProgramDialogs.h"

#include "costing/CostingDialogs.h"
#include "documents/DocumentDialogs.h"
#include "finance/FinanceDialogs.h"
#include "inventory/InventoryDialogs.h"
#include "masterdata/MasterdataDialogs.h"
#include "production/ProductionOrderQueryDlg.h"
#include "purchasing/PurchasingDialogs.h"
#include "queries/QueryDialogs.h"
#include "sales/SalesDialogs.h"
#include "shell/CoreCommands.h"
#include "workshop/WorkshopDialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

void RegisterProgramDialogs()
{
    RegisterCoreCommands();
    RegisterMasterdataDialogs();
    RegisterFinanceDialogs();
    RegisterProductionDialogs();
    RegisterCostingDialogs();
    RegisterPurchasingDialogs();
    RegisterQueryDialogs();
    RegisterInventoryDialogs();
    RegisterSalesDialogs();
    RegisterWorkshopDialogs();
    RegisterDocumentDialogs();
}

void InstallStandardTexts()
{
    // Static because Qt keeps only a pointer to an installed translator. Once loaded it is no
    // longer empty, so a second call does nothing; after a failed load a later call tries again.
    static QTranslator standardTexts;
    if (standardTexts.isEmpty() &&
        standardTexts.load(QStringLiteral("qtbase_zh_CN"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&standardTexts);
}
