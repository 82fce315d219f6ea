#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace db {

// Keys bound into "column IN (…)" in portions of one size, the last portion padded with its last
// key: a list of any length reads through one statement text, translated and prepared once per
// connection, and never meets the engine's limit of values.
constexpr int kInListPortion = 64;

// "?,?,…,?": the marks of one portion.
const QString& InListMarks();

// The keys in portions of kInListPortion values each (none for no keys).
QVector<QVariantList> InListPortions(const QVariantList& keys);

} // namespace db
