#pragma once

#include <QString>
#include <QVariant>

namespace db {

// A statement's text and the values bound to its "?" marks, in order: what a list keeps to open
// its rows again. A fixed text is a statement without values; joining two statements joins their
// texts and their values in the same order, so a condition added to a list brings its own values.
struct BoundStatement
{
    QString sql;
    QVariantList values;

    BoundStatement() = default;
    BoundStatement(QString text, QVariantList bound = {})
        : sql(std::move(text)), values(std::move(bound))
    {
    }

    BoundStatement& operator+=(const BoundStatement& more)
    {
        sql += more.sql;
        values += more.values;
        return *this;
    }
    friend BoundStatement operator+(BoundStatement first, const BoundStatement& more)
    {
        first += more;
        return first;
    }
};

} // namespace db
