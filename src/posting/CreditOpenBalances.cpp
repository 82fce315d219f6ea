#include "CreditOpenBalances.h"

#include "FieldText.h"
#include "platform/db/Recordset.h"

#include <algorithm>

using namespace Qt::StringLiterals;

double CreditTake(double amount, double open)
{
    return fieldtext::ReadBack(std::clamp(amount, 0.0, std::max(0.0, open)), 2);
}

CCreditOpenBalances::CCreditOpenBalances(db::Connection& connection, CDocKind kind)
{
    const CDocumentKind& document = DocumentKind(kind);
    if (document.dueColumn.isEmpty())
        return;
    db::Recordset rs(connection,
                     u"SELECT %1, %2, %3 FROM %4 WHERE %1 IN (SELECT %5 FROM %6 WHERE "
                     u"结帐情况='赊帐')"_s.arg(document.keyColumn, document.dueColumn,
                                               document.paidColumn, document.headerTable,
                                               document.lineKeyColumn, document.lineTable));
    for (; !rs.isEOF(); rs.moveNext())
        m_open.insert(rs.value(0).toLongLong(), rs.value(1).toDouble() - rs.value(2).toDouble());
}

double CCreditOpenBalances::Take(qint64 key, double amount)
{
    const auto found = m_open.find(key);
    if (found == m_open.end())
        return amount;
    const double taken = CreditTake(amount, found.value());
    found.value() -= taken;
    return taken;
}
