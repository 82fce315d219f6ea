#pragma once

#include <QtGlobal>
#include <optional>

namespace db {
class Connection;
}

// 进价记录 keeps, for each goods-receipt line (进货明细) booked, the 最后进价 its product had just
// before the line, so that a return can give back the price that stood before the receipts it
// takes back. Every call runs inside the caller's save transaction, the product's row locked.

// A receipt line was booked: its product's 最后进价 stood at priceBefore just before it.
void RecordPriceBefore(db::Connection& connection, qint64 lineKey, qint64 productCode,
                       double priceBefore);

// A receipt line is taken back: its record goes, and the product's next line (in the order they
// were booked) now follows the price that stood before this one, as if the line had never been.
// Returns that price; none when the line was booked before prices were recorded, and then the
// next line's price before is unknown as well (its record goes too).
std::optional<double> TakeBackPriceBefore(db::Connection& connection, qint64 lineKey,
                                          qint64 productCode);

// The records of the product's lines that are gone from 进货明细 without a return (folded by the
// year-end, say): nothing will ever ask for them.
void ForgetGonePurchases(db::Connection& connection, qint64 productCode);
