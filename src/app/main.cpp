#include "core/MervantaApp.h"
#include "costing/CostingDialogs.h"
#include "documents/DocumentDialogs.h"
#include "finance/FinanceDialogs.h"
#include "inventory/InventoryDialogs.h"
#include "masterdata/MasterdataDialogs.h"
#include "platform/ui/ProgramFont.h"
#include "production/ProductionOrderQueryDlg.h"
#include "purchasing/PurchasingDialogs.h"
#include "queries/QueryDialogs.h"
#include "sales/SalesDialogs.h"
#include "shell/CoreCommands.h"
#include "shell/Startup.h"
#include "ui/MainFrame.h"
#include "workshop/WorkshopDialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // Without TZ the C library looks at /etc/localtime on every date conversion, which makes
    // reading dates out of large lists several times slower.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Mervanta"_s);
    ui::ApplyProgramFont();
    // The standard buttons and dialogs (是/否, 确定/取消, file and print dialogs) in Chinese.
    QTranslator standardTexts;
    if (standardTexts.load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&standardTexts);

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
    startup::ReportRefusedTextFiles();
    startup::ProtectDatabaseFiles();
    startup::SetMainWindowFactory(
        [] { return new CMainFrame(FrameEnvFromApp([] { QCoreApplication::quit(); })); });

    // Shutdown runs also when start-up gave up, so the print logo and connection are released.
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 0;
    }
    const int result = app.exec();
    const int exitCode = theApp.ExitInstance();
    return result != 0 ? result : exitCode;
}
