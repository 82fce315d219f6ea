/*
 * Takes an order through the phases of a save, where each leaves something for the next. The
 * constructor brings the line amounts up to date, Check refuses what cannot be stored, Ask settles
 * m_mergeKey and m_customer, Write acts on both, and Committed hands them back to the document.
 * The phases therefore have to run in that order.
 */
#include "ProductionOrder.h"

#include "SalesLines.h"
#include "SalesPosting.h"
#include "core/OperationLog.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/DocumentKinds.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/PartnerFigures.h"
#include "posting/TextRules.h"
#include "production/rules/OrderFigures.h"
#include "purchasing/rules/PurchaseLines.h"

using namespace Qt::StringLiterals;

namespace {

// Serves as document kind, as table name and as the name in the operation log, so these uses
// change together.
const QString kOrder = u"生产单"_s;

// The order other than this document's own that carries the number; 0 when none.
qint64 orderWithNumber(db::Connection& connection, const QString& number, qint64 ownKey)
{
    // The document's own row is excluded, so a number it already carries does not lead to a merge
    // with itself. Among several matches the lowest key wins.
    const db::Recordset rs(connection,
                           u"SELECT 生产单编码 FROM 生产单 WHERE 单据编号=? AND 生产单编码<>? "
                           "ORDER BY 生产单编码"_s,
                           {number, ownKey});
    return rs.isEOF() ? 0 : rs.value(0).toLongLong();
}

void writeHeader(db::Connection& connection, qint64 key, const CSalesDocument& doc)
{
    db::Recordset rs(connection, u"SELECT * FROM 生产单 WHERE 生产单编码=?"_s, {key});
    // The reserved row may have been deleted since the dialog took its key. The exception leaves
    // Write before the customer and lines are stored.
    if (rs.isEOF())
        throw CRefusal(kOrder + u'[' + QString::number(key) + u"]已被删除！"_s);
    auto setText = [&rs](const QString& column, const QString& text) {
        // Header texts are shortened to the column without a question; AskLineCuts asks about the
        // lines alone.
        rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), text));
    };
    auto setDate = [&rs](const QString& column, const QString& text) {
        // A blank date leaves the column as the reserved row has it; an empty 单据编号 is treated the
        // same way below.
        if (!text.trimmed().isEmpty())
            rs.setValue(column, text.trimmed());
    };
    setText(u"名称"_s, doc.orderName);
    setText(u"客户"_s, doc.customer);
    setText(u"备注"_s, doc.remark);
    setDate(u"日期"_s, doc.date);
    if (!doc.docNo.isEmpty())
        setText(u"单据编号"_s, doc.docNo);
    setDate(u"交货日期"_s, doc.deliveryDate);
    setText(u"仓库代号"_s, doc.warehouseCode);
    rs.setValue(u"已收金额"_s, doc.advance);
    rs.update();
}

void addCustomerIfNew(db::Connection& connection, const QString& customer)
{
    if (!customer.isEmpty())
        AddPartnerName(connection, CustomerColumns(), customer, {{u"客户类别"_s, u"散户"_s}});
}

} // namespace

CProductionOrderSave::CProductionOrderSave(const CPostingContext& context, CSalesDocument& doc)
    : m_context(context), m_doc(doc)
{
    // m_doc refers to the caller's document, so the new amounts stay in it even if the save is
    // refused later.
    RecalcLineAmounts(m_doc.lines, CSalesKind::Of(kOrder));
}

const QVector<db::FieldInfo>& CProductionOrderSave::lineFields()
{
    if (m_fields.isEmpty())
        m_fields = TableFields(m_context.Db(), u"生产明细"_s);
    return m_fields;
}

void CProductionOrderSave::Check(CReport& report)
{
    const QVector<db::FieldInfo>& fields = lineFields();
    const QString dates[][2] = {{CSalesKind::Of(kOrder).dateLabel, m_doc.date},
                                {u"交货日期"_s, m_doc.deliveryDate}};
    // The first bad date ends the check, so the operator is told one problem at a time.
    for (const auto& [label, text] : dates) {
        const QString badDate = fieldtext::DateRefusal(label, text);
        if (!badDate.isEmpty()) {
            report.Refuse(badDate);
            return;
        }
    }
    report.Append(CheckSalesLineCells(fields, m_doc.lines));
    if (report.Refused())
        return;
    // Every line's 数量 is told before any question: an order of 0 or fewer pieces plans nothing
    // to make and would count as a negative need.
    for (int l = 0; l < m_doc.lines.size(); ++l) {
        // Lines are counted from 1 for the operator: index 0 is told as 第1行.
        const QString which = u"第"_s + QString::number(l + 1) + u"行"_s;
        const QString refusal = QuantityRefusal(
            which + u"数量"_s,
            LineCell(m_doc.lines[l], LineFields(CDocKind::ProductionOrder).quantityField));
        if (!refusal.isEmpty()) {
            report.Refuse(refusal, CReport::Style::PlainPrompt);
            return;
        }
    }
}

bool CProductionOrderSave::Ask(const AskFn& ask, CReport&)
{
    db::Connection& connection = m_context.Db();
    const qint64 ownKey = m_doc.docKey.trimmed().toLongLong();
    if (!m_doc.docNo.isEmpty()) {
        m_mergeKey = orderWithNumber(connection, m_doc.docNo, ownKey);
        // A no ends the save instead of storing a second order under the number. A missing ask
        // function counts as no.
        if (m_mergeKey != 0 &&
            (!ask || !ask(u"“"_s + m_doc.docNo + u"”单据编号已存在,是否合并？"_s)))
            return false;
    }
    if (!AskLineCuts(lineFields(), m_doc.lines, ask, textrules::TrimmedRight))
        return false;
    if (!ask || !ask(u"确定要保存吗?"_s))
        return false;
    // The number and the default customer are stored after the last question, so a declined save
    // leaves them alone. Nothing here takes them back if Write fails afterwards.
    StoreDocumentNumber(m_context.appFolder, kOrder, m_doc.docNo);
    if (!m_doc.customer.isEmpty())
        text::writeValue(DefaultCustomerFile(m_context.appFolder, kOrder), m_doc.customer);
    // Kept apart from the document until Committed, so a failed save leaves the dialog's customer
    // text as it was.
    m_customer = textrules::TrimmedRight(m_doc.customer);
    return true;
}

void CProductionOrderSave::Write(CReport&)
{
    db::Connection& connection = m_context.Db();
    const qint64 ownKey = m_doc.docKey.trimmed().toLongLong();
    // If this document holds key 120 and order 95 carries the same number, a merge voids row 120
    // and adds the lines to order 95.
    const qint64 key = m_mergeKey != 0 ? m_mergeKey : ownKey;
    if (m_mergeKey != 0)
        VoidDocumentRow(connection, kOrder, u"生产单编码"_s, ownKey);
    AppendOperationLog(connection, m_context.now, m_context.operatorName, kOrder,
                       u"生产单编码:"_s + QString::number(key) + u" 单据编号:"_s + m_doc.docNo);
    // In a merge the other order's header stays as it is, so this document's customer, dates,
    // remark and advance are not written to it.
    if (m_mergeKey == 0)
        writeHeader(connection, key, m_doc);
    addCustomerIfNew(connection, m_customer);
    WriteSalesLines(connection, u"生产明细"_s, QString::number(key), m_doc.lines,
                    CSalesLineCells::AsHeld);
}

void CProductionOrderSave::Committed()
{
    m_doc.customer = m_customer;
    // The key goes back as a plain number, so later steps see the order that really holds the
    // lines.
    if (m_mergeKey != 0)
        m_doc.docKey = QString::number(m_mergeKey);
    else
        m_doc.docKey = QString::number(m_doc.docKey.trimmed().toLongLong());
}
