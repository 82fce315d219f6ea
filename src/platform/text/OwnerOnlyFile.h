#pragma once

#include <QString>
#include <QStringList>

// Files that only their owner may read (one that holds a password), written as writeLines and
// writeValue of GbkText.h write theirs, but 0600 from the first byte whatever the file they
// replace allowed: a reader who opened the file under a wider mode would read on through a
// later chmod.
namespace text {

bool writeOwnerOnlyLines(const QString& path, const QStringList& lines);
bool writeOwnerOnlyValue(const QString& path, const QString& value);

} // namespace text
