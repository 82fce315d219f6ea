/*
 * Runs the backup, restore, compaction and clearing commands up to the point where the core
 * classes take over. Each command first passes CheckAdministrator; backup and restore then ask,
 * take a path and stop the online refresh before the database is touched, while compaction starts
 * without a question. Message gives the boxes their common title and owner. Failures come back as
 * an error text, or from the clearing as a DbError, and are shown here.
 */
#include "shell/MaintenanceCommands.h"

#include "core/DatabaseMaintenance.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

using namespace Qt::StringLiterals;
using ui::MessageBox;

CMaintenanceCommands::CMaintenanceCommands(CMaintenanceFrame frame) : m_frame(std::move(frame)) {}

QString CMaintenanceCommands::BackupFilter()
{
    return u"数据库文件(*.db);;All File(*.*)"_s;
}

int CMaintenanceCommands::Message(const QString& text, int buttons, int icon)
{
    return MessageBox::show(m_frame.window, text, u"提示"_s, MessageBox::Buttons(buttons),
                            MessageBox::Icon(icon));
}

// Shows the refusal itself, so a caller just returns on false.
bool CMaintenanceCommands::CheckAdministrator()
{
    if (g_nUserRights == RIGHTS_ADMIN)
        return true;
    Message(u"无此操作权限!"_s, int(MessageBox::Buttons::Ok), int(MessageBox::Icon::Information));
    return false;
}

void CMaintenanceCommands::OnDataBackup()
{
    if (!CheckAdministrator())
        return;
    // Anything but an explicit yes ends the command, including a box that is closed without an
    // answer.
    if (Message(u"建议压缩后再备份数据！\r\n\r\n确实现在就要备份数据吗？"_s,
                int(MessageBox::Buttons::YesNo), int(MessageBox::Icon::Information)) != ui::IDYES)
        return;
    const QString proposed =
        theApp.m_strAppFolder + CDatabaseMaintenance::ProposedBackupName(platform::Clock::today());
    const QString path = ui::FileDialog::getSaveFileName(m_frame.window, u"数据备份"_s, proposed,
                                                         BackupFilter(), u"db"_s, true);
    if (path.isEmpty())
        return;
    // Stopped only once a path is chosen, so a cancelled file dialog leaves the refresh running.
    // The test is needed because calling an empty std::function throws; nothing here starts the
    // timer again.
    if (m_frame.stopRefreshTimer)
        m_frame.stopRefreshTimer();

    QString error;
    if (CDatabaseMaintenance(theApp).Backup(path, &error))
        Message(u"数据已经保存到文件"_s + path + u"中!"_s, int(MessageBox::Buttons::Ok),
                int(MessageBox::Icon::Information));
    else
        Message(u"数据备份失败!\n"_s + error, int(MessageBox::Buttons::Ok),
                int(MessageBox::Icon::Exclamation));
}

void CMaintenanceCommands::OnDataRestore()
{
    if (!CheckAdministrator())
        return;
    if (Message(u"确实要从备份中恢复数据吗？"_s, int(MessageBox::Buttons::YesNo),
                int(MessageBox::Icon::Information)) != ui::IDYES)
        return;
    // The proposed name is built from the year alone, while the backup's proposal uses the full
    // date.
    const QString proposed = theApp.m_strAppFolder + CDatabaseMaintenance::ProposedRestoreName(
                                                         platform::Clock::today().year());
    const QString path = ui::FileDialog::getOpenFileName(m_frame.window, u"数据恢复"_s, proposed,
                                                         BackupFilter(), u"db"_s);
    if (path.isEmpty())
        return;
    if (m_frame.stopRefreshTimer)
        m_frame.stopRefreshTimer();

    QString error;
    if (CDatabaseMaintenance(theApp).Restore(path, &error))
        Message(u"数据已经恢复为"_s + path + u"!"_s, int(MessageBox::Buttons::Ok),
                int(MessageBox::Icon::Information));
    else
        Message(u"数据恢复失败，原有数据未作改动!\n"_s + error, int(MessageBox::Buttons::Ok),
                int(MessageBox::Icon::Exclamation));
}

void CMaintenanceCommands::OnDataCompact()
{
    if (!CheckAdministrator())
        return;
    QString error;
    // The message must come before ExitProcess, as nothing after that call runs. The exit code is
    // 0 on failure too, so it does not tell the two outcomes apart.
    if (!CDatabaseMaintenance(theApp).Compact(&error))
        MessageBox::show(nullptr, error, QString(), MessageBox::Buttons::Ok);
    // The orderly shutdown does not run; the compaction has marked the operator offline.
    CDatabaseMaintenance::ExitProcess(0);
}

void CMaintenanceCommands::OnDataClear()
{
    if (!CheckAdministrator())
        return;
    const int answer =
        Message(u"清空所有数据！！！\r\n要保留产品数据吗?"_s, int(MessageBox::Buttons::YesNoCancel),
                int(MessageBox::Icon::Information));
    // Yes keeps the product data and no clears it as well: IDYES becomes Run(true), IDNO becomes
    // Run(false). Cancelling touches nothing.
    if (answer != ui::IDYES && answer != ui::IDNO)
        return;
    if (!theApp.m_pConnection)
        return;
    try {
        CDataClearing(theApp, *theApp.m_pConnection, m_frame.reporter).Run(answer == ui::IDYES);
    } catch (const db::DbError& e) {
        Message(e.description(), int(MessageBox::Buttons::Ok), int(MessageBox::Icon::Information));
    }
}
