#pragma once

#include "platform/db/QueryRows.h" // QueryRows, for the statements' readers

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db {
class Backend;
}

// Set-based statements of the stock list's long operations, written in the engine's own dialect
// with every value bound.

// Quoted identifiers: n(u"产品"_s).
class CSqlNames
{
public:
    explicit CSqlNames(db::Backend& backend) : m_backend(backend) {}
    QString operator()(const QString& name) const;

private:
    db::Backend& m_backend;
};

// Sets columns of many rows from values in a few statements: each row of values holds the key,
// then one number per column. alsoSet (e.g. "a=b+c", or "a=?" with alsoSetValues bound to its
// marks) is applied to the same rows. Returns the rows changed.
int UpdateFromValues(db::Backend& backend, const QString& table, const QString& key,
                     const QStringList& columns, const QVector<QVariantList>& values,
                     const QString& alsoSet = {}, const QVariantList& alsoSetValues = {});
