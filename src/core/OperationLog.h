#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
}

// One row of 操作记录, inside the transaction of the save it belongs to. The log keeps its size:
// the first row dated before midnight seven days back is overwritten (keeping its 序号); only
// when there is none is a row added. On the server, a row another workstation's open save has
// taken is passed over, never waited for: many workstations logging at once each get a row of
// their own, and the log never makes a save wait, fail or deadlock. Texts longer than their
// columns are cut on a character boundary, so a long content never stops the save that writes it.
void AppendOperationLog(db::Connection& connection, const QDateTime& now, const QString& operatorName,
                        const QString& module, const QString& content);
