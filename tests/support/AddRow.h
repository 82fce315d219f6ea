#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QMap>
#include <QString>
#include <QVariant>

// Adds a row to a table from column = value pairs, as the program's recordsets write it; returns
// the new row's key column (0 without one).
inline qint64 addRow(db::Connection& connection, const QString& table, const QString& key,
                     const QMap<QString, QVariant>& columns)
{
    using namespace Qt::StringLiterals;
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    rs.addNew();
    for (auto it = columns.begin(); it != columns.end(); ++it)
        rs.setValue(it.key(), it.value());
    rs.update();
    return key.isEmpty() ? 0 : rs.value(key).toLongLong();
}
