#include "SalesSaver.h"

#include "ProductionOrder.h"
#include "SalesKind.h"
#include "SalesLines.h"
#include "SalesPosting.h"
#include "core/OperationLog.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/CashLedger.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/PartnerFigures.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace salesline;

namespace {

using Style = CReport::Style;

const QString kSale = u"销售单"_s;
const QString kOrder = u"生产单"_s;
constexpr int kRemarkBytes = 50;

bool customerPending(const CSalesDocument& doc, const QString& name)
{
    for (const CPendingLineWrites& w : doc.pending) {
        if (w.partner.table == CustomerColumns().table && w.partnerName == name)
            return true;
    }
    return false;
}

// The header's figures of a posted sale; returns the 备注 stored.
QString writeSaleHeader(db::Connection& connection, const CSalesDocument& doc,
                        const CSaleMoney& money)
{
    db::Recordset rs(connection, u"SELECT * FROM 销货单 WHERE 销货单编码=?"_s,
                     {doc.docKey.trimmed().toLongLong()});
    if (rs.isEOF())
        throw CRefusal(kSale + u'[' + doc.docKey + u"]已被删除！"_s);
    auto setText = [&rs](const QString& column, const QString& text) {
        rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), text));
    };
    const double extra = doc.otherIncome - doc.otherExpense;
    rs.setValue(u"应收金额"_s, money.amount + extra);
    rs.setValue(u"已收金额"_s, money.cashLines + doc.advance + (doc.credit ? 0 : extra));
    rs.setValue(u"利润"_s, money.profit + extra);
    rs.setValue(u"服务费"_s, extra);
    const QString present =
        doc.orderLink.isEmpty() ? rs.value(u"备注"_s).toString() : doc.orderLink;
    const QString remark = textrules::CutToColumn(rs.fieldInfo(u"备注"_s), present + doc.remark);
    rs.setValue(u"备注"_s, remark);
    setText(u"客户名"_s, textrules::TrimmedRight(SalesCell(doc.lines.value(0), kCustomer)));
    if (!doc.date.trimmed().isEmpty())
        rs.setValue(u"销货日期"_s, doc.date.trimmed());
    setText(u"仓库代号"_s, money.anyProduct ? money.warehouseCode : doc.warehouseCode);
    if (!doc.docNo.isEmpty())
        setText(u"单据编号"_s, doc.docNo);
    rs.update();
    return remark;
}

void postSaleMoney(const CPostingContext& context, const CSalesDocument& doc, CSaleMoney money)
{
    const double extra = doc.otherIncome - doc.otherExpense;
    if (extra != 0) {
        if (doc.credit)
            money.credit += extra;
        else
            money.cashIn += extra;
    }
    CLedgerPosting posting;
    posting.movement[CLedgerAccount::Cash] = money.cashIn + doc.advance;
    posting.movement[CLedgerAccount::Receivables] = money.credit - doc.advance;
    posting.movement[CLedgerAccount::Payables] = money.payables;
    if (money.cashIn + doc.advance != 0) {
        CLedgerJournalRow row;
        row.date = context.now;
        row.income = money.cashIn + doc.advance;
        row.name = kSale + u'[' + doc.docKey.trimmed() + u"]收款"_s;
        row.kind = u"销售"_s;
        row.method = doc.credit ? u"债权"_s : u"现金"_s;
        // The advance is in the balance row's 现金 but not in the journal row's.
        row.Account(CLedgerAccount::Cash) = CLedgerFigure::OldBalancePlus(money.cashIn);
        row.Account(CLedgerAccount::Receivables) = CLedgerFigure::Of(money.credit - doc.advance);
        posting.journal = row;
    }
    PostLedger(context, posting);
}

// Marks the order lines read into the sale whose lines are still in it: one sales line of the
// same order and product for each order line.
void markOrderLines(db::Connection& connection, const CSalesDocument& doc)
{
    if (doc.orderMarks.isEmpty())
        return;
    QVector<bool> used(doc.lines.size(), false);
    db::Backend& b = connection.backend();
    const QString sql = u"UPDATE "_s + b.quoteIdentifier(u"生产明细"_s) + u" SET "_s +
                        b.quoteIdentifier(u"完成情况"_s) + u"=?,"_s +
                        b.quoteIdentifier(u"收款记录"_s) + u"=? WHERE "_s +
                        b.quoteIdentifier(u"序号"_s) + u"=?"_s;
    for (const COrderLineMark& mark : doc.orderMarks) {
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const CSalesLine& line = doc.lines[i];
            if (used[i] || SalesCell(line, kOrderKey).trimmed().toLongLong() != mark.orderKey ||
                SalesCell(line, kCode).trimmed().toLongLong() != mark.productCode)
                continue;
            used[i] = true;
            b.execute(sql, {u"已完成"_s, mark.payment, mark.lineKey});
            break;
        }
    }
}

const QString kCash = u"现金"_s;
const QString kCredit = u"赊帐"_s;

QString paymentOf(const CSalesLine& line)
{
    return textrules::TrimmedRight(SalesCell(line, kPayment));
}

// The figures a sale's save writes, worked out once from its lines as they stand, whatever the
// clerk typed last: money to the cent, a line without 结帐情况 takes the 赊帐 box's, every 金额
// is 数量 × 单价, and the total the lines' 金额 with 其它收入 − 其它支出. When every line is paid
// alike, the lines decide whether the sale is in cash or on credit.
void settleSale(CSalesDocument& doc)
{
    doc.otherIncome = fieldtext::ReadBack(doc.otherIncome, 2);
    doc.otherExpense = fieldtext::ReadBack(doc.otherExpense, 2);
    bool anyCash = false;
    bool anyCredit = false;
    for (CSalesLine& line : doc.lines) {
        if (paymentOf(line).isEmpty()) {
            while (line.size() <= kPayment)
                line.append(QString());
            line[kPayment] = doc.credit ? kCredit : kCash;
        }
        anyCash = anyCash || paymentOf(line) == kCash;
        anyCredit = anyCredit || paymentOf(line) == kCredit;
    }
    doc.total =
        RecalcSalesTotal(doc.lines, CSalesKind::Of(kSale), doc.otherIncome, doc.otherExpense);
    if (anyCash != anyCredit)
        doc.credit = anyCredit;
}

// The lines' 金额 by payment.
struct CPaymentSplit
{
    double cash = 0;
    double credit = 0;
    bool anyCash = false;
    bool anyCredit = false;
};

CPaymentSplit splitPayment(const CSalesDocument& doc)
{
    CPaymentSplit split;
    for (const CSalesLine& line : doc.lines) {
        const double amount = LineAmount(line, kLine);
        if (paymentOf(line) == kCash) {
            split.cash += amount;
            split.anyCash = true;
        } else if (paymentOf(line) == kCredit) {
            split.credit += amount;
            split.anyCredit = true;
        }
    }
    return split;
}

QString moneyText(double value)
{
    return QString::asprintf("%.2f", value);
}

} // namespace

qint64 CSalesSaver::Reserve(const QString& docType, const QString& warehouseCode)
{
    const CSalesKind kind = CSalesKind::Of(docType);
    const bool order = kind.order;
    CDocumentReservation reservation;
    reservation.table = kind.headerTable;
    reservation.keyColumn = kind.keyColumn;
    reservation.columns.append({kind.dateColumn, m_context.now.date()});
    reservation.columns.append({u"经手人"_s, m_context.operatorName});
    reservation.columns.append({u"仓库代号"_s, warehouseCode});
    if (order)
        reservation.columns.append({u"完成情况"_s, u"未下料"_s});
    return ReserveDocumentRow(m_context.Db(), reservation);
}

namespace {

// The phases of a sale's save, and of either kind's when it has no lines (the reserved row is
// given back).
class CSaleSave : public CSavePhases
{
public:
    CSaleSave(const CPostingContext& context, CSalesDocument& doc) : m_context(context), m_doc(doc)
    {
        if (!m_doc.lines.isEmpty())
            settleSale(m_doc);
    }

    CBooks Books() const override { return CBooks::Moved; }

    // Every refusal comes here, before the first question: nothing is asked or written then.
    void Check(CReport& report) override
    {
        if (m_doc.lines.isEmpty())
            return;
        const QString badDate = fieldtext::DateRefusal(CSalesKind::Of(kSale).dateLabel, m_doc.date);
        if (!badDate.isEmpty()) {
            report.Refuse(badDate);
            return;
        }
        if (text::gbkLength(m_doc.remark) > kRemarkBytes) {
            report.Refuse(u"备注长度不能大于50！"_s);
            return;
        }
        for (const CSalesLine& line : m_doc.lines) {
            const QString payment = paymentOf(line);
            if (payment != kCash && payment != kCredit) {
                report.Refuse(payment + u"：结帐情况只能是现金或赊帐！"_s);
                return;
            }
            if (payment == kCredit &&
                textrules::TrimmedRight(SalesCell(line, kCustomer)).isEmpty()) {
                report.Refuse(u"赊帐时，客户名不能为空！"_s, Style::PlainPrompt);
                return;
            }
        }
        report.Append(CheckSalesLineCells(lineFields(), m_doc.lines));
    }

    bool Ask(const AskFn& ask, CReport& report) override
    {
        if (m_doc.lines.isEmpty())
            return true;
        StoreDocumentNumber(m_context.appFolder, kSale, m_doc.docNo);
        if (!m_doc.customer.isEmpty())
            text::writeValue(DefaultCustomerFile(m_context.appFolder, kSale), m_doc.customer);
        if (!askMoney(ask, report))
            return false;
        if (report.Refused())
            return true;
        return AskLineCuts(lineFields(), m_doc.lines, ask, textrules::TrimmedRight);
    }

    void Write(CReport& notices) override
    {
        db::Connection& connection = m_context.Db();
        if (m_doc.lines.isEmpty()) {
            const CSalesKind kind = CSalesKind::Of(m_doc.docType);
            VoidDocumentRow(connection, kind.headerTable, kind.keyColumn,
                            m_doc.docKey.trimmed().toLongLong());
            return;
        }
        WriteSalesLines(connection, u"销货明细"_s, m_doc.docKey, m_doc.lines,
                        CSalesLineCells::Checked);
        AppendOperationLog(connection, m_context.now, m_context.operatorName, kSale,
                           u"销售单编码:"_s + m_doc.docKey.trimmed() + u" 单据编号:"_s +
                               m_doc.docNo);
        const CSaleMoney money = PostSaleLines(m_context, m_doc, notices);
        m_remark = writeSaleHeader(connection, m_doc, money);
        postSaleMoney(m_context, m_doc, money);
        ApplyPendingLineWrites(connection, m_doc.pending);
        markOrderLines(connection, m_doc);
    }

    void Committed() override
    {
        if (!m_doc.lines.isEmpty())
            m_doc.remark = m_remark;
    }

private:
    const QVector<db::FieldInfo>& lineFields()
    {
        if (m_fields.isEmpty())
            m_fields = TableFields(m_context.Db(), u"销货明细"_s);
        return m_fields;
    }

    // The lines on credit: a customer not stored yet is added at once when the operator agrees.
    // Then the amounts as the save writes them: the cash taken, the credit given (less the
    // advance); a sale paid partly in cash and partly on credit is asked about both.
    bool askMoney(const AskFn& ask, CReport&)
    {
        db::Connection& connection = m_context.Db();
        const CPaymentSplit split = splitPayment(m_doc);
        for (const CSalesLine& line : m_doc.lines) {
            if (paymentOf(line) != kCredit)
                continue;
            const QString customer = textrules::TrimmedRight(SalesCell(line, kCustomer));
            if (customerPending(m_doc, customer) ||
                PartnerExists(connection, CustomerColumns(), customer))
                continue;
            if (!ask || !ask(u"客户库中没有“%1”,是否现在将其加入客户库？"_s.arg(customer)))
                return false;
            InTransaction(connection,
                          [&] { AddPartnerName(connection, CustomerColumns(), customer); });
        }
        const double extra = m_doc.otherIncome - m_doc.otherExpense;
        if (split.anyCash) {
            const double cash =
                split.anyCredit ? fieldtext::ReadBack(split.cash + (m_doc.credit ? 0 : extra), 2)
                                : m_doc.total;
            if (!ask || !ask(u"确实收入"_s + moneyText(cash) + u"元现金吗?"_s))
                return false;
        }
        if (split.anyCredit) {
            const double credit =
                split.anyCash ? fieldtext::ReadBack(split.credit + (m_doc.credit ? extra : 0), 2)
                              : m_doc.total;
            if (!ask || !ask(u"确实赊帐"_s + moneyText(credit - m_doc.advance) + u"元吗?"_s))
                return false;
        }
        return true;
    }

    const CPostingContext& m_context;
    CSalesDocument& m_doc;
    QString m_remark;
    QVector<db::FieldInfo> m_fields; // of 销货明细, read once for the checks and the questions
};

} // namespace

CSalesSaveResult CSalesSaver::Save(CSalesDocument& doc, const AskFn& ask)
{
    if (doc.docType == kOrder && !doc.lines.isEmpty()) {
        CProductionOrderSave phases(m_context, doc);
        return RunSave(m_context.Db(), phases, ask);
    }
    CSaleSave phases(m_context, doc);
    return RunSave(m_context.Db(), phases, ask);
}

CReport CSalesSaver::Check(CSalesDocument& doc)
{
    if (doc.docType == kOrder && !doc.lines.isEmpty()) {
        CProductionOrderSave phases(m_context, doc);
        return CheckSave(phases);
    }
    CSaleSave phases(m_context, doc);
    return CheckSave(phases);
}
