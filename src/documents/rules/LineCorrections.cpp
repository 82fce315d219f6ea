/*
 * Corrects sale lines and purchase-order lines that are already saved. Each correction runs inside
 * Guarded, which turns a thrown refusal or database error into the returned report, and does its
 * writing in one SaveTransaction, so related rows change together or not at all. The result flags
 * are set only after that transaction has returned, so a refused correction leaves them false.
 */
#include "LineCorrections.h"

#include "core/OperationLog.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/BooksLock.h"
#include "posting/CashLedger.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNoRight = u"无此操作权限!"_s;
const QString kSelectAgain = u"请重新选择!"_s;

} // namespace

bool MayCorrectCreditSales(int rights)
{
    // The administrator is excluded by value, whatever the bit test would give.
    return rights != RIGHTS_ADMIN && (rights & RIGHT_FINANCE) != 0;
}

CPriceChangeResult ChangeLinePrice(const CPostingContext& context, qint64 saleKey, qint64 lineKey,
                                   const QString& newPrice)
{
    CPriceChangeResult result;
    result.report = Guarded([&](CReport& report) {
        if (!MayCorrectCreditSales(context.rights) || context.simpleEdition)
            throw CRefusal(kNoRight);
        db::Connection& connection = context.Db();
        // Both keys must match, so a line key paired with another sale's key finds nothing.
        const QString lineSql = u"SELECT * FROM 销货明细 WHERE 序号=? AND 销货单编码=?"_s;
        const QVariantList lineKeys{lineKey, saleKey};
        {
            // This first read only checks the typed text against the column before any lock is
            // taken. The block closes the recordset before the transaction begins.
            db::Recordset line(connection, lineSql, lineKeys);
            if (line.isEOF())
                throw CRefusal(kSelectAgain, CReport::Style::PlainPrompt);
            const fieldtext::CFieldRefusal refusal =
                fieldtext::CheckFieldText(line.fieldInfo(u"单价"_s), newPrice);
            if (!refusal.IsEmpty()) {
                for (const QString& message : refusal.messages)
                    report.Refuse(message, CReport::Style::Application);
                // Leaves the step with the messages in the report and changed still false.
                return;
            }
        }

        const double moved = SaveTransaction(connection, CBooks::Moved, [&] {
            // The sale's header, the line and the ledger are locked before the line is read again,
            // because all three may be written below. No product is locked, as a price change
            // moves no stock.
            LockForSave(connection, {{},
                                     {{u"销货单"_s, u"销货单编码"_s, {saleKey}}},
                                     {{u"销货明细"_s, u"序号"_s, {lineKey}}},
                                     true});
            // Another workstation may have repriced or deleted the line since the check, so the
            // old price and quantity are taken from this read.
            db::Recordset line(connection, lineSql, lineKeys);
            if (line.isEOF())
                throw CRefusal(kSelectAgain, CReport::Style::PlainPrompt);
            const double oldPrice = line.value(u"单价"_s).toDouble();
            const double quantity = line.value(u"数量"_s).toDouble();
            const double price = fieldtext::LeadingNumber(newPrice);
            // From 10 to 12 at quantity 5 the difference is 10; a lower price makes it negative
            // and reduces the amount due and the receivables.
            const double difference = (price - oldPrice) * quantity;
            // With no difference the sale and the ledger stay untouched, but the line is still
            // written, so it carries the operator's name.
            if (difference != 0) {
                // The difference as it has always been written: ten decimals.
                connection.execute(u"UPDATE 销货单 SET 应收金额=应收金额+? WHERE 销货单编码=?"_s,
                                   {QString::number(difference, 'f', 10).toDouble(), saleKey});
                CLedgerPosting posting;
                posting.movement[CLedgerAccount::Receivables] = difference;
                PostLedger(context, posting);
            }
            fieldtext::CFieldRefusal refusal;
            // A refusal from either cell is thrown, not returned, so that the header and ledger
            // changes made above are rolled back with it.
            if (!fieldtext::PutFieldText(line, u"单价"_s, newPrice, &refusal) ||
                !fieldtext::PutFieldText(line, u"金额"_s, QString::asprintf("%f", price * quantity),
                                         &refusal))
                throw CRefusal(refusal.messages.join(u'\n'), CReport::Style::Application);
            line.setValue(u"审核"_s,
                          textrules::CutToColumn(line.fieldInfo(u"审核"_s), context.operatorName));
            line.update();
            return difference;
        });
        result.changed = true;
        result.difference = moved;
    });
    return result;
}

CReport ApproveSaleLines(const CPostingContext& context, qint64 saleKey)
{
    return Guarded([&](CReport&) {
        if (!MayCorrectCreditSales(context.rights) || context.simpleEdition)
            throw CRefusal(kNoRight);
        db::Connection& connection = context.Db();
        // The lines are rows the year-end deletes with their settled sale.
        SaveTransaction(connection, CBooks::Moved, [&] {
            // Opened for the description of the 审核 column, which gives the length the name is cut
            // to; the single UPDATE below then marks all the lines.
            db::Recordset lines(connection, u"SELECT * FROM 销货明细 WHERE 销货单编码=?"_s,
                                {saleKey});
            const QString name =
                textrules::CutToColumn(lines.fieldInfo(u"审核"_s), context.operatorName);
            connection.execute(u"UPDATE 销货明细 SET 审核=? WHERE 销货单编码=?"_s, {name, saleKey});
        });
    });
}

COrderLineDeletion DeleteOrderLine(const CPostingContext& context, qint64 orderKey, qint64 lineKey)
{
    COrderLineDeletion result;
    result.report = Guarded([&](CReport&) {
        db::Connection& connection = context.Db();
        // Purchase orders are rows the year-end deletes.
        const bool orderVoided = SaveTransaction(connection, CBooks::Moved, [&] {
            const int deleted = connection.execute(
                u"DELETE FROM 采购明细 WHERE 序号=? AND 采购单编码=?"_s, {lineKey, orderKey});
            // Zero rows means the line is gone or belongs to another order; the refusal comes
            // before the order or the log is touched.
            if (deleted == 0)
                throw CRefusal(u"请选择要删除的行！"_s);
            db::Recordset rest(connection, u"SELECT COUNT(*) FROM 采购明细 WHERE 采购单编码=?"_s,
                               {orderKey});
            // Counted after the delete in the same transaction: an order of three lines has 2 left
            // and stands, while one that had a single line has 0 and is voided.
            const bool voided = rest.value(0).toInt() == 0;
            // The order row is kept, and the mark replaces whatever remark it had.
            if (voided)
                connection.execute(u"UPDATE 采购单 SET 备注='无效' WHERE 采购单编码=?"_s,
                                   {orderKey});
            // Written inside the transaction, so no log row remains for a deletion that was rolled
            // back.
            AppendOperationLog(connection, context.now, context.operatorName, u"采购单查询"_s,
                               u"退货"_s);
            return voided;
        });
        // ReturnLine uses these two flags to decide which lists to refresh: the lines after a
        // deletion, the documents only when the order was voided.
        result.deleted = true;
        result.orderVoided = orderVoided;
    });
    return result;
}
