/*
 * Links the dialogs to the posting code: it gathers the application's global state into a context,
 * runs steps that may throw, and turns their outcome into message boxes. CheckBeforeSave runs its
 * check through RunGuarded, and both pass a refusal on to ShowReport.
 */
#include "ShowReport.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/ui/MessageBox.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

using namespace Qt::StringLiterals;
using ui::MessageBox;

void ShowReport(QWidget* parent, const CReport& report)
{
    for (const CReport::Entry& entry : report.Entries()) {
        switch (entry.style) {
        case CReport::Style::Prompt:
            MessageBox::info(parent, entry.text);
            break;
        case CReport::Style::PlainPrompt:
            MessageBox::show(parent, entry.text, u"提示"_s, MessageBox::Buttons::Ok,
                             MessageBox::Icon::None);
            break;
        case CReport::Style::Application:
            MessageBox::app(entry.text);
            break;
        }
    }
}

CPostingContext PostingContextFromApp()
{
    CPostingContext context;
    context.connection = theApp.m_pConnection.get();
    context.operatorName = theApp.m_strOperator;
    context.rights = g_nUserRights;
    context.now = platform::Clock::now();
    context.warehouseCode = theApp.m_strWarehouseCode;
    context.warehouseName = theApp.m_strWarehouseName;
    // The second limit keeps the reads within MAX_WAREHOUSES whatever the count says. Codes and
    // names are appended in step, so one index serves both lists.
    for (int i = 0; i < g_nWarehouseCount && i < MAX_WAREHOUSES; ++i) {
        context.warehouseCodes.append(g_strWarehouseCodes[i]);
        context.warehouseNames.append(g_strWarehouseNames[i]);
    }
    context.simpleEdition = theApp.m_bSimpleEdition != 0;
    context.dataFolder = theApp.m_strDataFolder;
    context.appFolder = theApp.m_strAppFolder;
    return context;
}

bool RunGuarded(QWidget* parent, const std::function<void()>& step)
{
    // When a handler below runs, the step's local objects are already destroyed, so no message box
    // keeps them waiting. Other exception types pass through to the caller.
    try {
        step();
        return true;
    } catch (const db::DbError& error) {
        MessageBox::show(parent, error.description(), u"提示"_s);
    } catch (const CRefusal& refusal) {
        ShowReport(parent, refusal.Report());
    }
    return false;
}

bool CheckBeforeSave(QWidget* parent, const std::function<CReport()>& check)
{
    CReport report;
    // RunGuarded has already shown whatever the check threw.
    if (!RunGuarded(parent, [&] { report = check(); }))
        return false;
    if (!report.Refused())
        return true;
    ShowReport(parent, report);
    return false;
}
