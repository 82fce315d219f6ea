/*
 * Settles the open cash balance of one trading document. SettleDocument hands a CSettleSave to
 * RunSave: Check reads the header and fixes the amount, Ask puts that amount to the user, and
 * Write locks the rows, reads the header again and writes only if the figures still allow it. The
 * amount and the header as first read are kept in the save object between these steps, so Write
 * can tell what another workstation changed in the meantime. NothingToSettle makes the same
 * zero-balance test without asking or writing. The sign of the amount decides which way the money
 * goes in the question and in the ledger.
 */
#include "Settlement.h"

#include "CreditSettlement.h"
#include "TypedNumbers.h"
#include "core/OperationLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/BooksLock.h"
#include "posting/CashLedger.h"
#include "posting/CreditOpenBalances.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/StaleScreen.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kSettledElsewhere =
    u"这张单据已在其他工作站上结帐或修改，本次结帐没有写入任何数据，请重新查询!"_s;
const QString kSettledElsewhereNow = u"单据已在其他工作站结帐，请重新查询。"_s;
const QString kNothingLeft = u"这张单据已经结帐，请重新查询!"_s;

// The header figures a settlement depends on. They are read once before the question and once
// under the locks, and the two readings are compared. With found false the other members keep
// their defaults and mean nothing.
struct CHeaderFigures
{
    bool found = false;
    double due = 0;
    double paid = 0;
    QString supplier;
    QString remark;
};

// The header of that key as stored now; a void header is not a document to settle.
CHeaderFigures ReadHeader(db::Connection& connection, const CDocumentModeInfo& info, qint64 key)
{
    CHeaderFigures figures;
    db::Recordset rs(connection,
                     u"SELECT * FROM %1 WHERE %2=?"_s.arg(info.headerTable, info.keyColumn), {key});
    // A missing header and a void one both come back as not found, so callers need only one test.
    if (rs.isEOF() || fieldtext::FieldText(rs, u"备注"_s) == u"无效"_s)
        return figures;
    figures.found = true;
    figures.due = rs.value(info.dueColumn).toDouble();
    figures.paid = rs.value(info.paidColumn).toDouble();
    figures.remark = fieldtext::FieldText(rs, u"备注"_s);
    // The column is looked up first because the modes use different header tables; where it is
    // absent, supplier stays empty.
    if (rs.fieldIndex(u"供应商"_s) >= 0)
        figures.supplier = fieldtext::FieldText(rs, u"供应商"_s);
    return figures;
}

// An amount as it has always been written: ten decimals.
double Number(double value)
{
    // Going through text drops binary noise beyond the tenth decimal: 0.1 + 0.2 is stored as 0.3,
    // not 0.30000000000000004.
    return QString::number(value, 'f', 10).toDouble();
}

// Marks the sale's production lines paid (while the edition flag is clear) and every line of
// the document 现金.
void MarkLinesPaid(const CPostingContext& context, const CDocumentModeInfo& info, qint64 key)
{
    db::Connection& connection = context.Db();
    if (info.mode == CDocumentMode::Sales && !context.simpleEdition) {
        db::Recordset lines(
            connection, u"SELECT 生产单编码, 产品编码 FROM 销货明细 WHERE 销货单编码=?"_s, {key});
        for (; !lines.isEOF(); lines.moveNext()) {
            // A line without both keys points to no production line; read as a number, the NULL
            // would turn into a key of 0.
            if (lines.isNull(u"生产单编码"_s) || lines.isNull(u"产品编码"_s))
                continue;
            // The match is by order and product, so if an order holds the product on several
            // lines, all of them are marked.
            connection.execute(
                u"UPDATE 生产明细 SET 收款记录='现金' WHERE 生产单编码=? AND 产品编码=?"_s,
                {lines.value(0).toLongLong(), lines.value(1).toLongLong()});
        }
    }
    connection.execute(
        u"UPDATE %1 SET 结帐情况='现金' WHERE %2=?"_s.arg(info.lineTable, info.keyColumn), {key});
}

// Posts the settled amount to the cash ledger as a movement, a balance row and a journal row. The
// amount keeps its sign up to here; the rows get its absolute value on the income or the expense
// side.
void PostSettlement(const CPostingContext& context, const CDocumentModeInfo& info, qint64 key,
                    const QString& supplier, double amount)
{
    const bool sale = info.mode == CDocumentMode::Sales;
    const QString code = QString::number(key);
    CLedgerPosting posting;
    posting.movement = CashSettlementMovement(sale, amount);

    // What the shop pays back on a document paid beyond what it owes goes the other way.
    const bool comesIn = sale == (amount >= 0);
    const double money = std::fabs(amount);
    CLedgerBalanceRowTexts balanceRow;
    balanceRow.name = sale ? u"销售结帐"_s : u"进货结帐"_s;
    balanceRow.income = comesIn ? money : 0;
    balanceRow.expense = comesIn ? 0 : money;
    posting.balanceRow = balanceRow;

    CLedgerJournalRow row;
    row.date = context.now;
    row.kind = sale ? u"销货"_s : u"进货"_s;
    switch (info.mode) {
    case CDocumentMode::Sales:
        row.name = u"销售单["_s + code + u"](结帐收款)"_s;
        break;
    case CDocumentMode::Receipt:
        row.name = u"进货单["_s + code + u"](结帐付款)"_s;
        break;
    default:
        // In this mode the journal name carries the supplier instead of the document number; the
        // number is still found in the row's remark.
        row.name = supplier + u"(结帐付款)"_s;
        break;
    }
    row.method = u"现金"_s;
    if (comesIn)
        row.income = money;
    else
        row.expense = money;
    row.remark = code;
    row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
    posting.journal = row;
    PostLedger(context, posting);
}

} // namespace

qint64 ProductionOrderOfRemark(const QString& remark)
{
    // The anchor ties the bracket to the very start of the remark, so "abc[12]" gives 0. Digits
    // too long for a qint64 also give 0, because toLongLong returns 0 when it fails. The
    // settlement takes 0 as no order.
    static const QRegularExpression form(uR"(^\[(\d+)\])"_s);
    const QRegularExpressionMatch m = form.match(remark);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

namespace {

// 结帐 and 结部分帐 as a save: the figures read and checked, the question, then the writes.
class CSettleSave : public CSavePhases
{
public:
    // Context and request are held by reference and must outlive the save; SettleDocument keeps
    // both alive for the whole run.
    CSettleSave(const CPostingContext& context, const CSettleRequest& request)
        : m_context(context), m_request(request), m_info(DocumentModeInfo(request.mode))
    {
    }

    CBooks Books() const override { return CBooks::Moved; }

    void Check(CReport& report) override
    {
        m_seen = ReadHeader(m_context.Db(), m_info, m_request.key);
        if (!m_seen.found) {
            report.Refuse(u"请重新选择!"_s, CReport::Style::PlainPrompt);
            return;
        }
        // The full amount is due less paid and may be negative: 100 due and 130 paid gives -30. A
        // part payment replaces it below with the typed number.
        m_amount = m_seen.due - m_seen.paid;
        if (DocumentOwed(m_seen.due, m_seen.paid) == 0) {
            report.Refuse(kNothingLeft);
            return;
        }
        if (m_request.partial) {
            // A part payment is a positive number below what is still open.
            const QString refusal =
                TypedNumberRefusal(m_request.amountText, {u"结帐金额"_s, std::nullopt, {}});
            if (!refusal.isEmpty()) {
                report.Refuse(refusal);
                return;
            }
            m_amount = *TypedNumber(m_request.amountText);
            // Strictly greater, so paying exactly the open balance is sent to the full settlement,
            // which also marks the lines paid. On an overpaid document every positive part amount
            // ends here too.
            if (!(DocumentOwed(m_seen.due, m_seen.paid) > m_amount))
                report.Refuse(u"请选择全额结帐!"_s, CReport::Style::PlainPrompt);
        }
    }

    bool Ask(const AskFn& ask, CReport&) override
    {
        const bool sale = m_info.mode == CDocumentMode::Sales;
        // A document paid beyond what it owes: the shop pays the partner back (or is paid back).
        if (m_amount < 0)
            return ask(CreditSettleQuestion(sale ? CTradeMode::Receivables : CTradeMode::Payables,
                                            m_amount));
        const QString question = sale ? u"确实收入%1元吗？"_s : u"确实支付%1元吗？"_s;
        // Two decimals are for the question only; m_amount itself stays unrounded and is what gets
        // posted.
        return ask(question.arg(fieldtext::FixedText(m_amount, 2)));
    }

    void Write(CReport&) override
    {
        const CPostingContext& context = m_context;
        db::Connection& connection = context.Db();
        const CDocumentModeInfo& info = m_info;
        const CSettleRequest& request = m_request;
        const double amount = m_amount;
        // The header's row, its lines and the ledger are locked before the header is read again,
        // so a settle of the same document on another workstation waits here and then finds the
        // figures it changed.
        const QString where = u" WHERE %1=?"_s.arg(info.keyColumn);
        CSaveLocks::CRows lines{info.lineTable, u"序号"_s, {}};
        {
            // The block closes this recordset before the locks are requested.
            db::Recordset rs(
                connection,
                u"SELECT 序号 FROM %1 WHERE %2=?"_s.arg(info.lineTable, info.lineKeyColumn),
                {request.key});
            for (; !rs.isEOF(); rs.moveNext())
                lines.keys.append(rs.value(0).toLongLong());
        }
        LockForSave(connection,
                    {{}, {{info.headerTable, info.keyColumn, {request.key}}}, {lines}, true});
        const CHeaderFigures now = ReadHeader(connection, info, request.key);
        // A changed due refuses both kinds. A changed paid refuses only the full settlement, whose
        // confirmed amount was worked out from the old figure; a part payment is added to whatever
        // is paid now. The throw comes before the first update, as the message promises.
        if (!now.found || now.due != m_seen.due || (!request.partial && now.paid != m_seen.paid))
            throw CRefusal(kSettledElsewhere);
        // The limit is tested again on the locked figures. Take 100 due, 0 paid and a part of 60:
        // if 30 was paid meanwhile, 70 is open and the 60 still goes through; if 50 was paid, it
        // is refused as changed elsewhere; if 100 was paid, as already settled.
        if (request.partial && !(DocumentOwed(now.due, now.paid) > amount)) {
            // Paid meanwhile on another workstation: say so, not that the amount was wrong.
            if (now.paid != m_seen.paid)
                throw CRefusal(DocumentOwed(now.due, now.paid) <= 0
                                   ? kSettledElsewhereNow
                                   : ChangedElsewhereText(u"单据"_s));
            throw CRefusal(u"请选择全额结帐!"_s, CReport::Style::PlainPrompt);
        }

        if (request.partial) {
            // Adding inside the statement keeps a part paid meanwhile. On a NULL column the sum
            // stays NULL and the next statement fills it in. The order matters: the other way
            // round, 60 on an empty column would be set to 60 and then raised to 120.
            connection.execute(u"UPDATE %1 SET %2=%2+?"_s.arg(info.headerTable, info.paidColumn) +
                                   where,
                               {Number(amount), request.key});
            // An empty paid column counts as 0.
            connection.execute(u"UPDATE %1 SET %2=?"_s.arg(info.headerTable, info.paidColumn) +
                                   where + u" AND %1 IS NULL"_s.arg(info.paidColumn),
                               {Number(amount), request.key});
        } else {
            // The paid column is set to the whole due, not raised by the amount, so both columns
            // agree afterwards, also when the document was overpaid.
            connection.execute(u"UPDATE %1 SET %2=?"_s.arg(info.headerTable, info.paidColumn) +
                                   where,
                               {Number(now.due), request.key});
            if (info.mode == CDocumentMode::Sales) {
                // The remark comes from the reading under the locks. The production order gets the
                // sale's whole due as received: with 100 due and 40 paid before, it gets 100, not
                // 60.
                if (const qint64 order = ProductionOrderOfRemark(now.remark))
                    connection.execute(u"UPDATE 生产单 SET 已收金额=? WHERE 生产单编码=?"_s,
                                       {Number(now.due), order});
            }
            // Only a full settlement marks lines; after a part payment they keep their state.
            MarkLinesPaid(context, info, request.key);
        }
        // The ledger gets the confirmed amount, which in a full settlement still equals due less
        // paid because both were found unchanged above.
        PostSettlement(context, info, request.key, now.supplier, amount);
        AppendOperationLog(connection, context.now, context.operatorName, info.title,
                           request.partial ? u"结部分帐"_s : u"结帐"_s);
    }

    // Negative after settling an overpaid document in full.
    double Amount() const { return m_amount; }

private:
    const CPostingContext& m_context;
    const CSettleRequest& m_request;
    const CDocumentModeInfo& m_info;
    CHeaderFigures m_seen;
    double m_amount = 0;
};

} // namespace

CReport NothingToSettle(const CPostingContext& context, CDocumentMode mode, qint64 key)
{
    CReport report;
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    if (!info.IsTrading())
        return report;
    report = Guarded([&](CReport& refusals) {
        const CHeaderFigures figures = ReadHeader(context.Db(), info, key);
        // A document that is missing or void gives an empty report here; the refusal for it comes
        // from Check when the settlement is run.
        if (figures.found && DocumentOwed(figures.due, figures.paid) == 0)
            refusals.Refuse(kNothingLeft);
    });
    return report;
}

CSettleResult SettleDocument(const CPostingContext& context, const CSettleRequest& request,
                             const AskFn& ask)
{
    CSettleResult result;
    // A mode that is not trading returns an unsettled result with an empty report, and nothing is
    // asked.
    if (!DocumentModeInfo(request.mode).IsTrading())
        return result;
    CSettleSave settle(context, request);
    CSaveResult saved = RunSave(context.Db(), settle, ask);
    result.settled = saved.saved;
    result.report = std::move(saved.report);
    // The amount is handed out only after a successful save; otherwise it stays 0, even if Check
    // had already worked one out.
    if (result.settled)
        result.amount = settle.Amount();
    return result;
}
