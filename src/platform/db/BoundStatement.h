#pragma once

#include <QString>
#include <QVariant>

namespace db {

// A statement's text and the values bound to its "?" marks, in order: what a list keeps to open
// its rows again.
struct BoundStatement
{
    QString sql;
    QVariantList values;
};

} // namespace db
