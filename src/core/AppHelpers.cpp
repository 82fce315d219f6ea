/*
 * Appends one operation-log row in a SaveTransaction of its own, stamped by the program's clock,
 * and throws DbError when no database is open.
 */
#include "MervantaApp.h"
#include "OperationLog.h"
#include "SaveTransaction.h"
#include "platform/clock/Clock.h"

void CMervantaApp::WriteOperationLog(const QString& operatorName, const QString& module,
                                     const QString& content)
{
    if (!m_pConnection)
        throw db::DbError(QStringLiteral("没有打开的数据库"));
    SaveTransaction(*m_pConnection, CBooks::Untouched, [&] {
        AppendOperationLog(*m_pConnection, platform::Clock::now(), operatorName, module, content);
    });
}
