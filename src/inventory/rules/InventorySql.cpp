#include "InventorySql.h"

#include "platform/db/Backend.h"

using namespace Qt::StringLiterals;

QString CSqlNames::operator()(const QString& name) const
{
    return m_backend.quoteIdentifier(name);
}

namespace {

class CRowsSink : public db::ResultSink
{
public:
    QVector<QVariantList> rows;
    void setColumns(const QStringList&, const QStringList&) override {}
    void beginRow() override { rows.append(QVariantList()); }
    void putNull() override { rows.back().append(QVariant()); }
    void putInteger(qint64 value) override { rows.back().append(QVariant(value)); }
    void putDouble(double value) override { rows.back().append(QVariant(value)); }
    void putText(const char* utf8, int length) override
    {
        rows.back().append(QVariant(QString::fromUtf8(utf8, length)));
    }
    void putBlob(const void*, int) override { rows.back().append(QVariant()); }
};

} // namespace

QVector<QVariantList> QueryRows(db::Backend& backend, const QString& sql,
                                const QVariantList& params)
{
    CRowsSink sink;
    backend.query(sql, params, sink);
    return std::move(sink.rows);
}

int UpdateFromValues(db::Backend& backend, const QString& table, const QString& key,
                     const QStringList& columns, const QVector<QVariantList>& values,
                     const QString& alsoSet)
{
    const CSqlNames n(backend);
    QStringList sets;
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
        QVariantList params;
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
