#pragma once

#include <QString>
#include <QVector>

#include <functional>

namespace db {
class Connection;
class Recordset;
} // namespace db

// Whether a number can be a key of the program's tables (a whole number of 32 bits): a look-up of
// any other finds no row, and bound to a key column it would fail on the server, so it is not
// sent.
bool IsKeyValue(double number);

// Reads the rows of 产品 with the given codes (a code no product has is passed over, a code given
// twice is read once): columns is the column list of the caller's statement, one of the
// program's own; take is called on each row read, in no particular order.
void ReadProductRows(db::Connection& connection, const QString& columns,
                     const QVector<qint64>& codes,
                     const std::function<void(const db::Recordset&)>& take);
