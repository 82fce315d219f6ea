/*
 * Updates many rows by joining the table to a bound VALUES list, quoting identifiers through the
 * backend. The rows are split into chunks, each its own statement, and no transaction is opened
 * here.
 */
#include "InventorySql.h"

#include "platform/db/Backend.h"

using namespace Qt::StringLiterals;

QString CSqlNames::operator()(const QString& name) const
{
    return m_backend.quoteIdentifier(name);
}

int UpdateFromValues(db::Backend& backend, const QString& table, const QString& key,
                     const QStringList& columns, const QVector<QVariantList>& values,
                     const QString& alsoSet, const QVariantList& alsoSetValues)
{
    const CSqlNames n(backend);
    QStringList sets;
    // The VALUES list names its columns column1, column2 and so on; column1 is the key, so
    // columns[0] reads column2.
    for (int i = 0; i < columns.size(); ++i)
        sets << n(columns[i]) + u"=v.column"_s + QString::number(i + 2);
    if (!alsoSet.isEmpty())
        sets << alsoSet;
    QString tuple = u"(CAST(? AS BIGINT)"_s;
    for (int i = 0; i < columns.size(); ++i)
        tuple += u",CAST(? AS DOUBLE PRECISION)"_s;
    tuple += u')';
    // Few enough bound values per statement for every engine's limit.
    const int chunk = 400 / int(columns.size() + 1) + 1;
    int changed = 0;
    for (qsizetype first = 0; first < values.size(); first += chunk) {
        const qsizetype last = std::min<qsizetype>(values.size(), first + chunk);
        QStringList tuples;
        // The alsoSet marks stand in SET, ahead of the VALUES list, so their values are bound
        // first.
        QVariantList params = alsoSetValues;
        for (qsizetype r = first; r < last; ++r) {
            tuples << tuple;
            params += values[r];
        }
        changed += backend.execute(
            u"UPDATE "_s + n(table) + u" SET "_s + sets.join(u',') + u" FROM (VALUES "_s +
                tuples.join(u',') + u") AS v WHERE "_s + n(table) + u'.' + n(key) + u"=v.column1"_s,
            params);
    }
    return changed;
}
