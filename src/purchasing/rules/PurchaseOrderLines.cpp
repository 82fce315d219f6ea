/*
 * Builds the queries that decide which products, orders and order lines an operator sees, and
 * saves, looks up or deletes order lines. The day and order conditions begin with AND, so they
 * have to follow a statement that already has a WHERE. Saving first puts refused cells back to
 * their stored text and then hands the grid to WriteBackGrid; saving and deleting both run with
 * the books untouched.
 */
#include "PurchaseOrderLines.h"

#include "core/Rights.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/ProductReads.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kReceiptKeyField = 10; // 进货单编码

} // namespace

COrderLineFilters OrderLineFilters(int userRights, bool simpleEdition,
                                   const QStringList& warehouseCodes,
                                   const WarehouseRights& allowed)
{
    COrderLineFilters filters;
    filters.catalogue = CatalogBaseQuery(userRights, simpleEdition, warehouseCodes, allowed);
    // The catalogue's warehouse condition on the orders and their lines too.
    const db::BoundStatement condition =
        CatalogWarehouseCondition(userRights, simpleEdition, warehouseCodes, allowed);
    filters.orders = u"SELECT * FROM 采购单 "_s + condition;
    filters.lines = u"SELECT * FROM 采购明细 "_s + condition;
    if (userRights != RIGHTS_ADMIN && !simpleEdition && !warehouseCodes.isEmpty()) {
        filters.refused = true;
        // Starts at true and stays so only if no loaded warehouse is allowed; one allowed
        // warehouse makes it false.
        for (int i = 0; i < warehouseCodes.size(); ++i)
            filters.refused &= !IsWarehouseAllowed(allowed, i);
    }
    return filters;
}

db::BoundStatement OrderDayCondition(QDate day)
{
    // The upper bound is exclusive, so an order stamped 23:59:59 on that day is included and one
    // at 00:00 of the next day is not.
    return {u" AND (日期>=? AND 日期<?) "_s,
            {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))}};
}

db::BoundStatement OrderLinesCondition(qint64 orderKey)
{
    return {u" AND 采购单编码=?"_s, {orderKey}};
}

CReport SaveOrderLines(const CPostingContext& context, const db::BoundStatement& statement,
                       GridRows& rows, CFilledRecords& filled, const ProgressFn& progress)
{
    return Guarded([&](CReport& report) {
        db::Connection& connection = context.Db();
        const db::Recordset shape(connection, u"SELECT * FROM 采购明细 WHERE 1=0"_s);
        // A value its field refuses stays out of the save: the cell goes back to what is stored.
        for (QStringList& row : rows) {
            const QString key = textrules::TrimmedRight(row.value(1));
            const QVector<QVariant>* before = key.isEmpty() ? nullptr : filled.Find(key);
            // c is both the field number and the column in the row, while fieldInfo and the stored
            // values count from 0, hence c - 1. Column 1, the key, is skipped.
            for (int c = 2; c <= shape.fieldCount(); ++c) {
                const db::FieldInfo& field = shape.fieldInfo(c - 1);
                const QString shown =
                    before ? fieldtext::DisplayText(field.type, before->value(c - 1)) : QString();
                // Comparing in display form leaves unchanged cells unchecked, so only edited text
                // can be refused.
                if (row.value(c) == shown)
                    continue;
                const fieldtext::CFieldRefusal refusal = fieldtext::CheckFieldText(field, row[c]);
                if (refusal.IsEmpty())
                    continue;
                for (const QString& message : refusal.messages)
                    report.Notice(message, CReport::Style::Application);
                // A new line has no stored values, so its refused cell is emptied.
                SetGridCell(row, c, shown);
            }
            // A new line is not yet received: 读供应商 offers it.
            if (key.isEmpty() && row.value(kReceiptKeyField).trimmed().isEmpty())
                SetGridCell(row, kReceiptKeyField, u"0"_s);
        }
        WriteBackGrid(connection, CBooks::Untouched, statement, {}, rows, filled, report, progress);
    });
}

bool OrderLineStored(db::Connection& connection, const QString& key)
{
    const qint64 number = key.trimmed().toLongLong();
    // Text that is no number converts to 0 and counts as not stored, without a query.
    if (number <= 0 || !IsKeyValue(double(number)))
        return false;
    const db::Recordset rs(connection, u"SELECT 序号 FROM 采购明细 WHERE 序号=?"_s, {number});
    return !rs.isEOF();
}

CReport DeleteOrderLine(const CPostingContext& context, const QString& key)
{
    return Guarded([&](CReport&) {
        SaveTransaction(context.Db(), CBooks::Untouched, [&] {
            const qint64 number = key.trimmed().toLongLong();
            if (!IsKeyValue(double(number)))
                return;
            db::Recordset rs(context.Db(), u"SELECT * FROM 采购明细 WHERE 序号=?"_s, {number});
            // A line already gone is left at that, with no refusal.
            if (!rs.isEOF())
                rs.deleteCurrent();
        });
    });
}
