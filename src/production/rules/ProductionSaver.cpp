/*
 * Writes edited grid rows back to the records of a list's statement and deletes an order together
 * with its lines. Both saves run through writeRows, which finds each record by key and compares
 * the cells with the values remembered in CFilledRecords when the list was filled. Those
 * remembered values are renewed only after the transaction has succeeded, so a failed save can be
 * tried again against the same state. The line save checks quantities and cuts texts before it
 * starts the transaction.
 */
#include "ProductionSaver.h"
#include "OrderFigures.h"

#include "core/OperationLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/ProductReads.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/StaleScreen.h"
#include "posting/TextRules.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QString kModule = u"订单"_s;

struct CSaveKind
{
    QString logText;
    QString notFound;
};

// Field f of a row belongs to recordset field f - 1, since row texts count from 1 and recordset
// fields from 0. A false result leaves the remembered values untouched; notices about single rows
// or fields do not make the result false.
bool writeRows(const CPostingContext& context, const db::BoundStatement& statement, GridRows& rows,
               CFilledRecords& filled, CReport& report, const ProgressFn& progress,
               const CSaveKind& kind)
{
    CReport notices;
    QVector<QPair<QString, QVector<QVariant>>> stored;
    const bool written = RefusableTransaction(context.Db(), CBooks::Untouched, report, [&] {
        // What an earlier attempt collected is dropped first, so a repeated run neither doubles
        // the notices nor keeps values that were never stored.
        notices = CReport();
        stored.clear();
        AppendOperationLog(context.Db(), context.now, context.operatorName, kModule, kind.logText);
        db::Recordset rs(context.Db(), statement.sql, statement.values);
        const int fieldCount = rs.fieldCount();
        QHash<QString, int> positions;
        // An index from key to record position, so that each grid row is found without another
        // query. If a key occurs twice, the first record is used.
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            const QString key = CFilledRecords::KeyOf(rs);
            if (!key.isEmpty() && !positions.contains(key))
                positions.insert(key, rs.position());
        }

        for (int r = 0; r < rows.size(); ++r) {
            if (progress)
                progress(r + 1);
            const QStringList& row = rows[r];
            const QString key = textrules::TrimmedRight(row.value(1));
            const auto found = key.isEmpty() ? positions.constEnd() : positions.constFind(key);
            if (found == positions.constEnd()) {
                notices.Notice(kind.notFound, CReport::Style::PlainPrompt);
                continue;
            }
            rs.moveTo(found.value());
            // Null when the list did not remember this key. The cells are then compared with the
            // record as it is now, and the check for changes elsewhere is skipped.
            const QVector<QVariant>* before = filled.Find(key);
            bool changed = false;
            for (int f = 2; f <= fieldCount; ++f) {
                const QString text = row.value(f);
                if (text.isEmpty())
                    continue;
                const db::FieldInfo& field = rs.fieldInfo(f - 1);
                // The comparison uses the text as the list displays it, so a value that merely
                // looks different in storage is not taken for an edit.
                const QString shown = before
                                          ? fieldtext::DisplayText(field.type, before->value(f - 1))
                                          : fieldtext::FieldText(rs, f - 1);
                if (text == shown)
                    continue;
                // Only edited fields are checked. If the list was filled with 5, the operator
                // typed 7 and the record now holds 6, the save is refused; a foreign change in a
                // field the operator left alone does no harm.
                if (before && !SameValue(rs.value(f - 1), before->value(f - 1))) {
                    RefuseChangedElsewhere(
                        RowCellName(r + 1, field.name, fieldtext::FieldText(rs, f - 1)));
                }
                fieldtext::CFieldRefusal refusal;
                if (!fieldtext::PutFieldText(rs, field.name, text, &refusal)) {
                    for (const QString& message : std::as_const(refusal.messages))
                        notices.Notice(message, CReport::Style::Application);
                    continue;
                }
                changed = true;
            }
            if (!changed)
                continue;
            rs.update();
            // The values are read back after the update, so that the next save compares with what
            // the record really holds.
            stored.append({key, RecordValues(rs)});
        }
        rs.close();
    });
    if (!written)
        return false;
    report.Append(notices);
    for (const auto& [key, values] : std::as_const(stored))
        filled.Remember(key, values);
    return true;
}

} // namespace

// 100 GBK bytes hold 50 Chinese characters, or more when ASCII letters are mixed in. Fields beyond
// the end of a short row are skipped.
void CutLineTexts(QStringList& row)
{
    const QPair<int, int> limits[] = {{kLineRequirementsField, 100}, {kLineRemarkField, 50}};
    for (const auto& [field, bytes] : limits) {
        if (field < row.size() && text::gbkLength(row[field]) > bytes)
            row[field] = text::leftBytes(row[field], bytes);
    }
}

bool SaveProductionOrders(const CPostingContext& context, const db::BoundStatement& statement,
                          GridRows& rows, CFilledRecords& filled, CReport& report,
                          const ProgressFn& progress)
{
    return writeRows(context, statement, rows, filled, report, progress,
                     {u"保存订单"_s, u"未找到生产单"_s});
}

bool SaveProductionLines(const CPostingContext& context, const db::BoundStatement& statement,
                         GridRows& rows, CFilledRecords& filled, CReport& report,
                         const ProgressFn& progress)
{
    // A line of 0 pieces or fewer makes nothing and would count as a negative need.
    const QString refusal = LineQuantitiesRefusal(context.Db(), rows, true);
    if (!refusal.isEmpty()) {
        report.Refuse(refusal, CReport::Style::PlainPrompt);
        return false;
    }
    // The texts are cut before the comparison in writeRows, so a cell is compared and stored in
    // its cut form.
    for (QStringList& row : rows)
        CutLineTexts(row);
    return writeRows(context, statement, rows, filled, report, progress,
                     {u"保存明细"_s, u"未找到序号"_s});
}

// False comes back only for an empty code. A code that matches no order still gives true, with the
// log row as the only thing written.
bool DeleteProductionOrder(const CPostingContext& context, const QString& code, CReport& report)
{
    const QString wanted = textrules::TrimmedRight(code);
    if (wanted.isEmpty()) {
        report.Refuse(u"编码为空，请检查数据"_s, CReport::Style::PlainPrompt);
        return false;
    }
    bool ok = false;
    const qint64 number = wanted.trimmed().toLongLong(&ok);
    SaveTransaction(context.Db(), CBooks::Untouched, [&] {
        AppendOperationLog(context.Db(), context.now, context.operatorName, kModule,
                           u"删除订单:"_s + code);
        // An order code that is no key names no order and no lines.
        if (ok && IsKeyValue(double(number))) {
            // The same number selects the order and its lines, and both deletions share the
            // transaction, so no lines are left without their order.
            db::Recordset order(context.Db(), u"SELECT * FROM 生产单 WHERE 生产单编码=?"_s,
                                {number});
            if (!order.isEOF())
                order.deleteCurrent();
            order.close();
            db::Recordset lines(context.Db(), u"SELECT * FROM 生产明细 WHERE 生产单编码=?"_s,
                                {number});
            for (; !lines.isEOF(); lines.moveNext())
                lines.deleteCurrent();
            lines.close();
        }
    });
    return true;
}
