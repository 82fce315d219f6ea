#include "CreditOpenBalances.h"

#include "FieldText.h"
#include "TextRules.h"
#include "platform/db/Literals.h"
#include "platform/db/Recordset.h"

#include <algorithm>

using namespace Qt::StringLiterals;

double DocumentOwed(double due, double paid)
{
    return fieldtext::ReadBack(due - paid, 2);
}

double CreditTake(double amount, double open)
{
    return fieldtext::ReadBack(std::clamp(amount, 0.0, std::max(0.0, open)), 2);
}

double LastCreditTake(double open)
{
    return fieldtext::ReadBack(std::max(0.0, open), 2);
}

CCreditOpenBalances::CCreditOpenBalances(db::Connection& connection, CDocKind kind)
{
    const CDocumentKind& document = DocumentKind(kind);
    if (document.dueColumn.isEmpty())
        return;
    db::Recordset rs(connection,
                     u"SELECT h.%1, h.%2, h.%3, COUNT(*) FROM %4 h, %6 l WHERE l.%5=h.%1 AND "
                     u"l.结帐情况='赊帐' GROUP BY h.%1, h.%2, h.%3"_s.arg(
                         document.keyColumn, document.dueColumn, document.paidColumn,
                         document.headerTable, document.lineKeyColumn, document.lineTable));
    for (; !rs.isEOF(); rs.moveNext())
        m_open.insert(rs.value(0).toLongLong(),
                      {DocumentOwed(rs.value(1).toDouble(), rs.value(2).toDouble()),
                       int(rs.value(3).toLongLong())});
}

double CCreditOpenBalances::Take(qint64 key, double amount)
{
    const auto found = m_open.find(key);
    if (found == m_open.end())
        return amount;
    COpen& open = found.value();
    const double taken =
        --open.creditLines <= 0 ? LastCreditTake(open.owed) : CreditTake(amount, open.owed);
    open.owed = fieldtext::ReadBack(open.owed - taken, 2);
    return taken;
}

QHash<QString, double> OwedByPartner(db::Connection& connection, CDocKind kind, const QString& from,
                                     const QString& to, const QString* name)
{
    const CDocumentKind& document = DocumentKind(kind);
    QHash<QString, double> owed;
    if (document.dueColumn.isEmpty() || document.partnerColumn.isEmpty())
        return owed;
    QString statement =
        u"SELECT %1, %2, %3 FROM %4 WHERE %5>=? AND %5<=? AND (备注 IS NULL OR 备注<>'无效')"_s.arg(
            document.partnerColumn, document.dueColumn, document.paidColumn, document.headerTable,
            document.dateColumn);
    QVariantList values{db::dateValue(from), db::dateValue(to)};
    if (name) {
        statement += u" AND %1=?"_s.arg(document.partnerColumn);
        values.append(*name);
    }
    db::Recordset rs(connection, statement, values);
    for (; !rs.isEOF(); rs.moveNext()) {
        const QString partner = textrules::TrimmedRight(fieldtext::FieldText(rs, 0));
        double& sum = owed[partner];
        // + 0.0: a sum that comes out at -0 shows as 0.00.
        sum = fieldtext::ReadBack(
                  sum + DocumentOwed(rs.value(1).toDouble(), rs.value(2).toDouble()), 2) +
              0.0;
    }
    return owed;
}
