#include "CreditOpenBalances.h"

#include "FieldText.h"
#include "TextRules.h"
#include "platform/db/Literals.h"
#include "platform/db/Recordset.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The header column of the fees a document carries besides its lines (其它收入 less 其它支出 on a
// sale, 其它支出 on a goods receipt).
QString FeeColumn(CDocKind kind)
{
    switch (kind) {
    case CDocKind::Sale:
        return u"服务费"_s;
    case CDocKind::Receipt:
        return u"其他支出"_s;
    default:
        return {};
    }
}

} // namespace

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
    if (document.dueColumn.isEmpty())
        return owed;
    const QVariantList range{db::dateValue(from), db::dateValue(to)};
    auto add = [&owed](const QString& partner, double amount) {
        double& sum = owed[textrules::TrimmedRight(partner)];
        // + 0.0: a sum that comes out at -0 shows as 0.00.
        sum = fieldtext::ReadBack(sum + amount, 2) + 0.0;
    };

    // The lines on credit dated in the range, each taking its share of what its document owes.
    const CCreditOpenBalances open(connection, kind);
    QString lines =
        u"SELECT %1, %2, 数量, 单价 FROM %3 WHERE 结帐情况='赊帐' AND %4>=? AND %4<=?"_s.arg(
            document.partnerColumn, document.lineKeyColumn, document.lineTable,
            document.lineDateColumn);
    QVariantList values = range;
    if (name) {
        lines += u" AND %1=?"_s.arg(document.partnerColumn);
        values.append(*name);
    }
    // Each partner settles its own lines: its own copy of what the documents owe.
    QHash<QString, CCreditOpenBalances> documents;
    db::Recordset rs(connection, lines + u" ORDER BY 序号"_s, values);
    for (; !rs.isEOF(); rs.moveNext()) {
        const QString partner = textrules::TrimmedRight(fieldtext::FieldText(rs, 0));
        auto own = documents.find(partner);
        if (own == documents.end())
            own = documents.insert(partner, open);
        const double amount = fieldtext::FieldText(rs, u"数量"_s).toDouble() *
                              fieldtext::FieldText(rs, u"单价"_s).toDouble();
        add(partner, own->Take(rs.value(1).toLongLong(), amount));
    }

    // A document dated in the range with no line on credit left (its lines taken back or
    // settled) still owes the fees it carries on credit, as far as it owes anything.
    const QString fees = FeeColumn(kind);
    if (fees.isEmpty())
        return owed;
    QString rest = u"SELECT %1, %2, %3, %9 FROM %4 WHERE %5>=? AND %5<=? AND (备注 IS NULL OR "
                   u"备注<>'无效') AND %9>0 AND %2>%3 AND %6 NOT IN (SELECT %7 FROM %8 WHERE "
                   u"结帐情况='赊帐' AND %7 IS NOT NULL)"_s.arg(
                       document.partnerColumn, document.dueColumn, document.paidColumn,
                       document.headerTable, document.dateColumn, document.keyColumn,
                       document.lineKeyColumn, document.lineTable, fees);
    values = range;
    if (name) {
        rest += u" AND %1=?"_s.arg(document.partnerColumn);
        values.append(*name);
    }
    db::Recordset headers(connection, rest, values);
    for (; !headers.isEOF(); headers.moveNext())
        add(fieldtext::FieldText(headers, 0),
            std::min(headers.value(3).toDouble(),
                     DocumentOwed(headers.value(1).toDouble(), headers.value(2).toDouble())));
    return owed;
}
