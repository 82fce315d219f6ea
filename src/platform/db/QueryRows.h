#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace db {

class Backend;

// The rows of a query (in the engine's dialect, values bound) as values: NULL and bytes an
// invalid QVariant, whole numbers qint64, other numbers double, texts QString.
QVector<QVariantList> QueryRows(Backend& backend, const QString& sql,
                                const QVariantList& params = {});

// A cell of those rows as a number: a text read with its blanks trimmed; NULL, bytes and a text
// that is no number read as 0.
double NumberOf(const QVariant& cell);
// The same as a whole number: a fraction cut towards zero; a text must be a whole number.
qint64 WholeNumberOf(const QVariant& cell);

// The first value a query returns as a whole number (WholeNumberOf); 0 when it returns no row.
qint64 QueryWholeNumber(Backend& backend, const QString& sql, const QVariantList& params = {});

} // namespace db
