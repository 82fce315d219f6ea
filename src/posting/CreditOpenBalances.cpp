/*
 * Works out what documents still owe and divides it between their credit lines and a rest per
 * document. The constructor reads lines joined to their headers in document order, letting each
 * line take from what its document has left, and then adds the documents that have no credit line.
 * OwedByPartner builds on that split: it picks lines and documents by their own dates and sums
 * their shares by partner. Amounts are brought back to two decimals after each step so that binary
 * residues do not build up.
 */
#include "CreditOpenBalances.h"

#include "FieldText.h"
#include "TextRules.h"
#include "platform/db/BoundStatement.h"
#include "platform/db/Literals.h"
#include "platform/db/Recordset.h"

#include <algorithm>

using namespace Qt::StringLiterals;

double DocumentOwed(double due, double paid)
{
    return fieldtext::ReadBack(due - paid, 2);
}

// An amount of 50 against 30 open takes 30. An overpaid document, say -10 open, is raised to 0
// first, because std::clamp requires an upper bound not below the lower one; its lines then take
// 0.
double CreditTake(double amount, double open)
{
    return fieldtext::ReadBack(std::clamp(amount, 0.0, std::max(0.0, open)), 2);
}

CCreditOpenBalances::CCreditOpenBalances(db::Connection& connection, CDocKind kind, qint64 only)
{
    const CDocumentKind& document = DocumentKind(kind);
    // A kind without a due column owes nothing: both tables stay empty and every lookup gives 0.
    if (document.dueColumn.isEmpty())
        return;
    // One document only, or all of them.
    db::BoundStatement lineFilter;
    db::BoundStatement headerFilter;
    if (only != 0) {
        lineFilter = db::BoundStatement(u" AND l.%1=?"_s.arg(document.lineKeyColumn), {only});
        headerFilter = db::BoundStatement(u" AND %1=?"_s.arg(document.keyColumn), {only});
    }
    // The lines on credit with their documents, each document's lines in 序号 order.
    const db::BoundStatement lineStatement =
        db::BoundStatement(
            u"SELECT l.序号, l.%5, l.数量, l.单价, h.%1, h.%2, h.%3 FROM %6 l LEFT JOIN %4 h ON "
            u"h.%1=l.%5 WHERE l.结帐情况='赊帐'"_s.arg(
                document.keyColumn, document.dueColumn, document.paidColumn, document.headerTable,
                document.lineKeyColumn, document.lineTable)) +
        lineFilter + db::BoundStatement(u" ORDER BY l.%1, l.序号"_s.arg(document.lineKeyColumn));
    db::Recordset lines(connection, lineStatement.sql, lineStatement.values);
    bool first = true;
    qint64 current = 0;
    bool exists = false; // the current document's header is there
    double owed = 0;     // what it owes beyond its lines read so far
    // Stores what is left once a document's lines have been read. It does nothing before the first
    // line, or for lines whose header is gone, since there is no document to hold a rest.
    auto closeDocument = [&] {
        if (!first && exists)
            m_rests.insert(current, owed);
    };
    for (; !lines.isEOF(); lines.moveNext()) {
        const qint64 key = lines.value(1).toLongLong();
        // A change of key marks a new document, which works only because the query sorts by it.
        // The first flag is needed because a NULL key reads as 0, the same as current's starting
        // value.
        if (first || key != current) {
            closeDocument();
            first = false;
            current = key;
            // The LEFT JOIN leaves the header's key NULL when no header matches.
            exists = !lines.value(4).isNull();
            owed = exists ? DocumentOwed(lines.value(5).toDouble(), lines.value(6).toDouble()) : 0;
        }
        const double amount =
            fieldtext::ReadBack(lines.value(2).toDouble() * lines.value(3).toDouble(), 2);
        // With 100 due and 40 paid, 60 is open: lines of 50 and 30 take 50 and 10, and the rest is
        // 0. A single line of 50 would leave a rest of 10.
        const double line = exists ? CreditTake(amount, owed) : amount;
        if (exists)
            owed = fieldtext::ReadBack(owed - line, 2);
        m_lines.insert(lines.value(0).toLongLong(), line);
    }
    // The last document has no following key to close it.
    closeDocument();

    // A document with no line on credit left (its lines taken back or settled) still owes what it
    // owes: the fees it carries on credit, or what the shop owes back on it.
    const db::BoundStatement headerStatement =
        db::BoundStatement(u"SELECT %1, %2, %3 FROM %4 WHERE %2<>%3"_s.arg(
            document.keyColumn, document.dueColumn, document.paidColumn, document.headerTable)) +
        headerFilter +
        db::BoundStatement(
            u" AND %1 NOT IN (SELECT %2 FROM %3 WHERE 结帐情况='赊帐' AND %2 IS NOT "
            u"NULL)"_s.arg(document.keyColumn, document.lineKeyColumn, document.lineTable));
    // These documents are the ones the first pass did not meet, so no rest is overwritten. The IS
    // NOT NULL in the subquery matters: one NULL in the list would keep NOT IN from being true for
    // any document.
    db::Recordset headers(connection, headerStatement.sql, headerStatement.values);
    for (; !headers.isEOF(); headers.moveNext())
        m_rests.insert(headers.value(0).toLongLong(),
                       DocumentOwed(headers.value(1).toDouble(), headers.value(2).toDouble()));
}

double CCreditOpenBalances::LineOwed(qint64 serial) const
{
    // value gives 0 for an unknown key and adds no entry.
    return m_lines.value(serial);
}

double CCreditOpenBalances::DocumentRest(qint64 key) const
{
    return m_rests.value(key);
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
        // Names that differ only in trailing blanks share one sum.
        double& sum = owed[textrules::TrimmedRight(partner)];
        // + 0.0: a sum that comes out at -0 shows as 0.00.
        sum = fieldtext::ReadBack(sum + amount, 2) + 0.0;
    };
    // Read without the date range, because a line's share depends on its document's earlier lines,
    // which may be dated outside it.
    const CCreditOpenBalances open(connection, kind);

    QString lines = u"SELECT %1, 序号 FROM %2 WHERE 结帐情况='赊帐' AND %3>=? AND %3<=?"_s.arg(
        document.partnerColumn, document.lineTable, document.lineDateColumn);
    QVariantList values = range;
    if (name) {
        lines += u" AND %1=?"_s.arg(document.partnerColumn);
        values.append(*name);
    }
    db::Recordset rs(connection, lines, values);
    for (; !rs.isEOF(); rs.moveNext())
        add(fieldtext::FieldText(rs, 0), open.LineOwed(rs.value(1).toLongLong()));

    // NULL is allowed by name because NULL<>'无效' is not true in SQL and would drop documents
    // without a remark.
    QString documents = u"SELECT %1, %2 FROM %3 WHERE %4>=? AND %4<=? AND (备注 IS NULL OR "
                        u"备注<>'无效')"_s.arg(document.partnerColumn, document.keyColumn,
                                               document.headerTable, document.dateColumn);
    values = range;
    if (name) {
        documents += u" AND %1=?"_s.arg(document.partnerColumn);
        values.append(*name);
    }
    db::Recordset headers(connection, documents, values);
    for (; !headers.isEOF(); headers.moveNext()) {
        const double rest = open.DocumentRest(headers.value(1).toLongLong());
        // Skipping 0 keeps a partner out of the result when nothing but settled documents fall in
        // the range.
        if (rest != 0)
            add(fieldtext::FieldText(headers, 0), rest);
    }
    return owed;
}
