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
#include "posting/DocumentMoney.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/PartnerFigures.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"

#include <QHash>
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
                        const CDocumentMoney& money, const CSaleMoney& posted)
{
    db::Recordset rs(connection, u"SELECT * FROM 销货单 WHERE 销货单编码=?"_s,
                     {doc.docKey.trimmed().toLongLong()});
    if (rs.isEOF())
        throw CRefusal(kSale + u'[' + doc.docKey + u"]已被删除！"_s);
    auto setText = [&rs](const QString& column, const QString& text) {
        rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), text));
    };
    rs.setValue(u"应收金额"_s, fieldtext::ReadBack(money.Due(), 2));
    rs.setValue(u"已收金额"_s, fieldtext::ReadBack(money.CashNow(), 2));
    rs.setValue(u"利润"_s, posted.profit + money.fees);
    rs.setValue(u"服务费"_s, money.fees);
    const QString present =
        doc.orderLink.isEmpty() ? rs.value(u"备注"_s).toString() : doc.orderLink;
    const QString remark = textrules::CutToColumn(rs.fieldInfo(u"备注"_s), present + doc.remark);
    rs.setValue(u"备注"_s, remark);
    setText(u"客户名"_s, textrules::TrimmedRight(SalesCell(doc.lines.value(0), kCustomer)));
    if (!doc.date.trimmed().isEmpty())
        rs.setValue(u"销货日期"_s, doc.date.trimmed());
    setText(u"仓库代号"_s, posted.anyProduct ? posted.warehouseCode : doc.warehouseCode);
    if (!doc.docNo.isEmpty())
        setText(u"单据编号"_s, doc.docNo);
    rs.update();
    return remark;
}

// The cash received is what the question quoted, less the cost of what was bought and sold at
// once in cash; the receivable is the credit less the advance.
void postSaleMoney(const CPostingContext& context, const CSalesDocument& doc,
                   const CDocumentMoney& money)
{
    const double cash = money.CashNow() - money.costInCash;
    CLedgerPosting posting;
    posting.movement[CLedgerAccount::Cash] = cash;
    posting.movement[CLedgerAccount::Receivables] = money.OnCredit();
    posting.movement[CLedgerAccount::Payables] = -money.costOnCredit;
    if (cash != 0) {
        CLedgerJournalRow row;
        row.date = context.now;
        row.income = cash;
        row.name = kSale + u'[' + doc.docKey.trimmed() + u"]收款"_s;
        row.kind = u"销售"_s;
        row.method = doc.credit ? u"债权"_s : u"现金"_s;
        // The advance is cash received like the rest: the row shows the balance it leaves.
        row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
        row.Account(CLedgerAccount::Receivables) = CLedgerFigure::Of(money.OnCredit());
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

// The money of a settled sale: its counted lines, 其它收入 − 其它支出 paid as the sale is, and the
// advance.
CDocumentMoney saleMoney(const CSalesDocument& doc, const QVector<bool>& counted)
{
    return DocumentMoney(SaleLines(doc, counted), doc.otherIncome - doc.otherExpense,
                         doc.credit ? CFeesPaid::OnCredit : CFeesPaid::InCash, doc.advance);
}

// The lines the posting will take, as the products stand before the question: a line with a code
// whose product exists, or one bought and sold at once (it needs none).
QVector<bool> countedLines(db::Connection& connection, const CSalesDocument& doc)
{
    QVector<qint64> codes;
    for (const CSalesLine& line : doc.lines) {
        if (const std::optional<qint64> code =
                ProductCodeOf(textrules::TrimmedRight(SalesCell(line, kCode))))
            codes.append(*code);
    }
    const QHash<qint64, CProductFigures> products = ReadProductFigures(connection, codes);
    QVector<bool> counted;
    for (const CSalesLine& line : doc.lines) {
        const QString code = textrules::TrimmedRight(SalesCell(line, kCode));
        const std::optional<qint64> key = ProductCodeOf(code);
        const bool passedThrough =
            textrules::TrimmedRight(SalesCell(line, kStore)) == u"现进现出"_s;
        counted.append(!code.isEmpty() && (passedThrough || (key && products.contains(*key))));
    }
    return counted;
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
    CSaleSave(const CPostingContext& context, CSalesDocument& doc)
        : m_context(context), m_doc(doc), m_advanceRefusal(CSalesSaver::AdvanceRefusal(doc))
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
        if (!m_advanceRefusal.isEmpty()) {
            report.Refuse(m_advanceRefusal);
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
        const CSaleMoney posted = PostSaleLines(m_context, m_doc, SaleLines(m_doc, {}), notices);
        const CDocumentMoney money = saleMoney(m_doc, posted.counted);
        // A product removed by another workstation since the question would change the money.
        if (m_asked && money != *m_asked)
            throw CRefusal(u"产品库已被其它工作站改变，单据未保存，请重新保存！"_s);
        const CDocumentMoney& booked = m_asked ? *m_asked : money;
        m_remark = writeSaleHeader(connection, m_doc, booked, posted);
        postSaleMoney(m_context, m_doc, booked);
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
    // Then the amounts as the save writes them: the cash taken (the advance with it), the credit
    // given (less the advance); a sale paid partly in cash and partly on credit is asked about
    // both.
    bool askMoney(const AskFn& ask, CReport&)
    {
        db::Connection& connection = m_context.Db();
        for (const CSalesLine& line : m_doc.lines) {
            if (paymentOf(line) != kCredit)
                continue;
            const QString customer = textrules::TrimmedRight(SalesCell(line, kCustomer));
            if (customerPending(m_doc, customer) ||
                PartnerExists(connection, CustomerColumns(), customer))
                continue;
            if (!ask || !ask(u"客户库中没有“%1”,是否现在将其加入客户库？"_s.arg(customer)))
                return false;
            SaveTransaction(connection, CBooks::Untouched,
                            [&] { AddPartnerName(connection, CustomerColumns(), customer); });
        }
        m_asked = saleMoney(m_doc, countedLines(connection, m_doc));
        if (m_asked->anyCash || m_doc.advance != 0) {
            if (!ask || !ask(u"确实收入"_s + MoneyText(m_asked->CashNow()) + u"元现金吗?"_s))
                return false;
        }
        if (m_asked->anyCredit) {
            if (!ask || !ask(u"确实赊帐"_s + MoneyText(m_asked->OnCredit()) + u"元吗?"_s))
                return false;
        }
        return true;
    }

    const CPostingContext& m_context;
    CSalesDocument& m_doc;
    const QString m_advanceRefusal; // of the document as the clerk left it, before it is settled
    std::optional<CDocumentMoney> m_asked; // the money the operator agreed to
    QString m_remark;
    QVector<db::FieldInfo> m_fields; // of 销货明细, read once for the checks and the questions
};

} // namespace

QString CSalesSaver::AdvanceRefusal(const CSalesDocument& doc)
{
    if (doc.docType != kSale || doc.advance == 0 || doc.credit)
        return {};
    for (const CSalesLine& line : doc.lines) {
        if (paymentOf(line) == kCredit)
            return {};
    }
    return u"预收款只用于赊帐，现金单据的预收款必须为0！"_s;
}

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
