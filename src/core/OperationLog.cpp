/*
 * Writes a log row by reusing an expired one where possible, which keeps 操作记录 from growing with
 * each entry. The row is chosen first, the texts are cut to their columns, and then either an
 * UPDATE or an INSERT runs in the caller's transaction.
 */
#include "OperationLog.h"

#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/QueryRows.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"操作记录"_s;

// A composed text cut to the column's characters.
QString fitted(db::Backend& backend, const QString& field, const QString& value)
{
    int size = 0;
    for (const db::FieldInfo& info : backend.tableFields(kTable)) {
        if (info.name == field)
            size = info.definedSize;
    }
    // A column without a known size leaves the text uncut.
    if (size <= 0 || value.size() <= size)
        return value;
    QString cut = value.left(size);
    // The cut may fall between the two halves of a surrogate pair; the lone first half is dropped,
    // leaving one unit less than the column holds.
    if (cut.size() > 0 && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace

void AppendOperationLog(db::Connection& connection, const QDateTime& now, const QString& operatorName,
                        const QString& module, const QString& content)
{
    db::Backend& backend = connection.backend();
    // Inside the save that writes it, so that the row it takes is held until that save ends.
    Q_ASSERT(backend.transactionDepth() > 0);
    // 604800 seconds are seven days: on the 15th at 14:30 the cutoff is the 8th at 00:00, so
    // entries of the 8th stay.
    const QDateTime cutoff(now.addSecs(-604800).date(), QTime(0, 0));
    const QString key = db::Backend::quoteIdentifier(u"序号"_s);
    const qint64 reused = db::QueryWholeNumber(
        backend,
        u"SELECT "_s + key + u" FROM "_s + db::Backend::quoteIdentifier(kTable) + u" WHERE "_s +
            db::Backend::quoteIdentifier(u"日期"_s) + u" < ? ORDER BY "_s + key + u" LIMIT 1"_s +
            backend.takeFreeRowsClause(),
        {cutoff});
    const QVariantList values = {now.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                 fitted(backend, u"操作员"_s, operatorName),
                                 fitted(backend, u"操作模块"_s, module),
                                 fitted(backend, u"操作内容"_s, content)};
    // Only a positive 序号 counts as a row found.
    if (reused > 0) {
        connection.execute(u"UPDATE 操作记录 SET 日期=?, 操作员=?, 操作模块=?, 操作内容=? "
                           "WHERE 序号=?"_s,
                           values + QVariantList{reused});
    } else {
        connection.insert(u"INSERT INTO 操作记录 (日期, 操作员, 操作模块, 操作内容) "
                          "VALUES (?, ?, ?, ?)"_s,
                          values);
    }
}
