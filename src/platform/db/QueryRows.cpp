/*
 * Collects a query's result in memory and reads single cells as numbers. The backend drives a sink
 * that appends each value to the latest row, and the number readers then switch on the type the
 * sink stored.
 */
#include "QueryRows.h"

#include "Backend.h"

namespace db {

namespace {

class CRowsSink final : public ResultSink
{
public:
    QVector<QVariantList> rows;
    void setColumns(const QStringList&, const QStringList&) override {}
    // Must come before a row's put calls, since they append to rows.back().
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

QVector<QVariantList> QueryRows(Backend& backend, const QString& sql, const QVariantList& params)
{
    CRowsSink sink;
    backend.query(sql, params, sink);
    // A local's member is not moved on return without std::move.
    return std::move(sink.rows);
}

double NumberOf(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::LongLong:
        return double(cell.toLongLong());
    case QMetaType::Double:
        return cell.toDouble();
    case QMetaType::QString:
        return cell.toString().trimmed().toDouble();
    // Also reached by a QVariant holding a plain int, which reads as 0.
    default:
        return 0;
    }
}

qint64 WholeNumberOf(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::LongLong:
        return cell.toLongLong();
    case QMetaType::Double:
        return qint64(cell.toDouble());
    case QMetaType::QString:
        // Text "2.9" fails to parse and gives 0, while the double 2.9 gives 2.
        return cell.toString().trimmed().toLongLong();
    default:
        return 0;
    }
}

qint64 QueryWholeNumber(Backend& backend, const QString& sql, const QVariantList& params)
{
    const QVector<QVariantList> rows = QueryRows(backend, sql, params);
    // value(0) gives an invalid QVariant for a row without cells, hence 0.
    return rows.isEmpty() ? 0 : WholeNumberOf(rows.front().value(0));
}

} // namespace db
