/*
 * Turns the lists of rows a save will write into lock requests to the backend, issued in one fixed
 * sequence. Keys are sorted and made unique before a request, and groups naming the same table are
 * merged, so the caller's own order never reaches the database.
 */
#include "BooksLock.h"

#include "CashLedger.h"

#include "platform/db/Backend.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void lockRows(db::Backend& backend, const QString& table, const QString& keyColumn,
              QVector<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    // std::unique drops only adjacent duplicates, so the sort must come first: 7, 3, 7 becomes 3,
    // 7.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty())
        return;
    QVariantList values;
    values.reserve(keys.size());
    for (qint64 key : std::as_const(keys))
        values << QVariant(key);
    backend.lockRowsForWrites(table, keyColumn, values);
}

// Each table once, the tables by name.
void lockGroups(db::Backend& backend, QVector<CSaveLocks::CRows> groups)
{
    std::stable_sort(
        groups.begin(), groups.end(),
        [](const CSaveLocks::CRows& a, const CSaveLocks::CRows& b) { return a.table < b.table; });
    for (qsizetype i = 0; i < groups.size();) {
        CSaveLocks::CRows merged = groups[i];
        // Keys {5, 9} and {2} of one table go out as one request for 2, 5, 9, under the first
        // group's keyColumn.
        for (++i; i < groups.size() && groups[i].table == merged.table; ++i)
            merged.keys += groups[i].keys;
        lockRows(backend, merged.table, merged.keyColumn, merged.keys);
    }
}

} // namespace

void LockForSave(db::Connection& connection, const CSaveLocks& locks)
{
    db::Backend& backend = connection.backend();
    Q_ASSERT(backend.transactionDepth() > 0);
    lockRows(backend, u"产品"_s, u"产品编码"_s, locks.products);
    lockGroups(backend, locks.headers);
    lockGroups(backend, locks.lines);
    if (locks.ledger) {
        // Key 0 means an empty ledger, with no row to lock.
        if (const qint64 balanceRow = LedgerBalanceRowKey(connection))
            lockRows(backend, u"收支明细表"_s, u"序号"_s, {balanceRow});
    }
}
