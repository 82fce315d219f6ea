/*
 * Puts sale headers and sale lines straight into their tables for tests. Both helpers build a
 * default column map, lay the caller's extra columns over it and hand back what addRow returns for
 * the key column. A line needs its header's key, so the header goes in first. Nothing here ties
 * the header's amounts to the sum of its lines; the caller picks figures that agree.
 */
#pragma once

#include "TestRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QMap>
#include <QVariant>

// Documents to query and settle, added with the columns a case needs.
namespace documentrows {

using namespace Qt::StringLiterals;

using ::addRow;

inline qint64 addSale(db::Connection& connection, const QString& date, double due, double paid,
                      const QMap<QString, QVariant>& more = {})
{
    QMap<QString, QVariant> columns{{u"销货日期"_s, date},
                                    {u"应收金额"_s, due},
                                    {u"已收金额"_s, paid},
                                    {u"客户名"_s, u"木工坊"_s},
                                    {u"仓库代号"_s, u"001"_s}};
    // QMap::insert overwrites equal keys, so a column named in more replaces the default.
    columns.insert(more);
    return addRow(connection, u"销货单"_s, u"销货单编码"_s, columns);
}

inline qint64 addSaleLine(db::Connection& connection, qint64 sale, double quantity, double price,
                          const QString& settled, const QMap<QString, QVariant>& more = {})
{
    QMap<QString, QVariant> columns{{u"销货单编码"_s, sale},       {u"日期"_s, u"2024-3-5"_s},
                                    {u"数量"_s, quantity},         {u"单价"_s, price},
                                    {u"金额"_s, quantity * price}, {u"结帐情况"_s, settled},
                                    {u"客户名"_s, u"木工坊"_s},    {u"仓库代号"_s, u"001"_s}};
    columns.insert(more);
    return addRow(connection, u"销货明细"_s, u"序号"_s, columns);
}

} // namespace documentrows
