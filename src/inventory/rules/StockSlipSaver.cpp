#include "StockSlipSaver.h"

#include "core/OperationLog.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "posting/DocumentKinds.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/SlipSerials.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;
using Style = CReport::Style;

namespace {

const QString kIn = u"入库"_s;
const QString kOut = u"出库"_s;

// The fields a line writes, in table order: everything after the slip key (序号 is the
// table's own).
QVector<db::FieldInfo> lineFields(const db::Recordset& rs)
{
    QVector<db::FieldInfo> fields;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const db::FieldInfo& field = rs.fieldInfo(i);
        if (field.name != u"序号"_s && field.name != u"出入库单编码"_s)
            fields.append(field);
    }
    return fields;
}

bool isText(const db::FieldInfo& field)
{
    return field.type == db::FieldType::FixedText || field.type == db::FieldType::Text;
}

QString cell(const CStockSlipLine& line, const QString& field)
{
    return line.value(field).trimmed();
}

} // namespace

QString CStockSlip::Direction() const
{
    return mode == Out ? kOut : kIn;
}

QString CStockSlip::DateLabel() const
{
    return mode == Out ? u"出库日期"_s : u"入库日期"_s;
}

CReport CStockSlipSaver::checkCells(const CStockSlip& slip)
{
    CReport report;
    m_refusedAt = {-1, u"日期"_s};
    // The slip's date goes into every line and the header: it is checked first, by the label
    // of its box.
    const QString date = slip.date.trimmed();
    if (date.isEmpty()) {
        report.Refuse(slip.DateLabel() + u"不能为空！"_s, Style::Application);
        return report;
    }
    if (const QString bad = fieldtext::DateRefusal(slip.DateLabel(), date); !bad.isEmpty()) {
        report.Refuse(bad, Style::Application);
        return report;
    }
    const QVector<db::FieldInfo> fields =
        lineFields(db::Recordset(m_context.Db(), u"SELECT * FROM 出入库明细 WHERE 1=0"_s));
    const QString quantity = u"数量"_s;
    for (int i = 0; i < slip.lines.size(); ++i) {
        const CStockSlipLine& line = slip.lines[i];
        for (const db::FieldInfo& field : fields) {
            if (isText(field))
                continue;
            m_refusedAt = {i, field.name};
            const QString caption = slip.captions.value(field.name, field.name);
            const QString text = cell(line, field.name);
            // Every line moves its quantity: it must be there, and a negative one would turn a
            // stock-in into a stock-out under the wrong reason.
            if (field.name == quantity && text.isEmpty()) {
                report.Refuse(caption + u"不能为空！"_s, Style::Application);
                return report;
            }
            if (text.isEmpty())
                continue;
            if (field.type == db::FieldType::Date) {
                if (const QString bad = fieldtext::DateRefusal(caption, text); !bad.isEmpty()) {
                    report.Refuse(bad, Style::Application);
                    return report;
                }
                continue;
            }
            const fieldtext::CFieldRefusal refusal =
                fieldtext::CheckFieldText(db::FieldInfo{caption, field.type}, text);
            if (!refusal.IsEmpty()) {
                for (const QString& message : refusal.messages)
                    report.Refuse(message, Style::Application);
                return report;
            }
            if (field.name == quantity && text.toDouble() < 0) {
                report.Refuse(caption + u":"_s + text + u"不能为负数！"_s, Style::Application);
                return report;
            }
        }
    }
    m_refusedAt = {};
    return report;
}

void CStockSlipSaver::writeLines(const CStockSlip& slip)
{
    db::Recordset rs(m_context.Db(), u"SELECT * FROM 出入库明细 WHERE 1=0"_s);
    const QVector<db::FieldInfo> fields = lineFields(rs);
    QVector<int> positions;
    for (const db::FieldInfo& field : fields)
        positions.append(rs.fieldIndex(field.name));
    const qint64 key = slip.slipKey.trimmed().toLongLong();
    for (const CStockSlipLine& line : slip.lines) {
        rs.addNew();
        rs.setValue(u"出入库单编码"_s, key);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const db::FieldInfo& field = fields[i];
            QString text = cell(line, field.name);
            if (text.isEmpty())
                continue;
            if (isText(field))
                text = textrules::CutToColumn(field, text);
            // checkCells passed every cell already.
            fieldtext::PutCheckedFieldText(rs, positions[i], text);
        }
        rs.update();
    }
}

void CStockSlipSaver::postLine(CStockSlip& slip, const CStockSlipLine& line,
                               CDocumentProducts& products, CReport& notices)
{
    const QString codeText = cell(line, u"产品编码"_s);
    if (codeText.isEmpty()) {
        notices.Notice(u"产品编码为空，忽略!"_s);
        return;
    }
    // The quantity as the line's row stores it (the checks passed it as a number).
    const double q = cell(line, u"数量"_s).toDouble();
    const std::optional<qint64> code = ProductCodeOf(codeText);
    // The row stays locked until the save ends, so its serial list is read and written whole.
    const CProductFigures* product = code ? products.Find(*code) : nullptr;
    if (!product) {
        notices.Notice(u"产品库中无"_s + codeText + u"产品!"_s, Style::Application);
        return;
    }
    CProductPosting posting;
    posting.code = *code;
    const QString reason = cell(line, u"理由"_s);
    // Between the shop and the warehouses only the split moves; the sum stays.
    if (m_context.simpleEdition && reason == u"仓库->门店"_s) {
        posting.warehouseDelta = -q;
        posting.shopDelta = q;
        posting.outDelta = q;
        products.Post(posting);
        return;
    }
    if (m_context.simpleEdition && reason == u"门店->仓库"_s) {
        posting.warehouseDelta = q;
        posting.shopDelta = -q;
        posting.inDelta = q;
        products.Post(posting);
        return;
    }
    slip.lineWarehouseCode = m_context.WarehouseCode(cell(line, u"仓库名称"_s));
    const bool moves = cell(line, u"内部调整"_s) != u"是"_s && slip.stockChange;
    const QString direction = cell(line, u"出入库"_s);
    const QString serials = cell(line, u"产品编号"_s);
    if (direction == kIn) {
        const QString list = AddSlipSerials(product->serialList, serials);
        if (moves) {
            posting.serialList = list;
            posting.warehouseDelta = q;
            posting.inDelta = q;
            // Goods made for a production order (the line read from it carries the order's
            // mark) come in at what making them cost, and that weighs into their 成本价.
            static const QRegularExpression orderMark(u"^\\[\\d+\\]$"_s);
            const double price = fieldtext::LeadingNumber(cell(line, u"单价"_s));
            if (price > 0 && orderMark.match(cell(line, u"备注"_s)).hasMatch())
                posting.costPrice = WeightedCostPrice(
                    product->costPrice, product->lastPrice,
                    std::max(0.0, product->warehouseQty + product->shopQty), q, price);
        }
    } else if (direction == kOut) {
        const QString list = RemoveSlipSerials(product->serialList, serials);
        if (moves) {
            posting.warehouseDelta = -q;
            posting.serialList = CutSerialList(list);
            posting.outDelta = q;
        }
    }
    // A line that moves nothing still puts 库存数 right and teaches the product its unit.
    posting.rewriteStock = true;
    const QString unit = cell(line, u"单位"_s);
    if (!unit.isEmpty())
        posting.unit = unit;
    products.Post(posting);
}

void CStockSlipSaver::writeHeader(const CStockSlip& slip)
{
    const qint64 key = slip.slipKey.trimmed().toLongLong();
    db::Recordset rs(m_context.Db(), u"SELECT * FROM 出入库单 WHERE 出入库单编码=?"_s, {key});
    if (rs.isEOF())
        throw CRefusal(u"出入库单["_s + slip.slipKey + u"]已被删除！"_s);
    auto put = [&rs](const QString& field, const QString& text) {
        QString value = text.trimmed();
        if (isText(rs.fieldInfo(field)))
            value = textrules::CutToColumn(rs.fieldInfo(field), value);
        fieldtext::CFieldRefusal refusal;
        if (!fieldtext::PutFieldText(rs, field, value, &refusal) && !refusal.IsEmpty())
            throw CRefusal(refusal.messages.join(u"\r\n"_s), Style::Application);
    };
    put(u"日期"_s, slip.date);
    put(u"经手人"_s, slip.handler);
    put(u"批准人"_s, slip.approver);
    put(u"备注"_s, slip.remark);
    put(u"仓库代号"_s, slip.lineWarehouseCode);
    if (!slip.docNo.trimmed().isEmpty())
        put(u"单据编号"_s, slip.docNo);
    put(u"出入库"_s, slip.Direction());
    rs.update();
}

namespace {

// An order's own 完成情况 follows its lines: the least advanced of those not cancelled, so that
// the order lists by status show where each order stands. Lines in no state the order passes
// through leave it as it is.
void followOrderHeader(db::Connection& connection, qint64 order)
{
    static const QStringList path = {u"未下料"_s, u"已下料"_s, u"已完成"_s, u"已发货"_s};
    db::Recordset lines(connection, u"SELECT 完成情况 FROM 生产明细 WHERE 生产单编码=?"_s, {order});
    int least = int(path.size());
    for (; !lines.isEOF(); lines.moveNext()) {
        const int step = int(path.indexOf(textrules::TrimmedRight(lines.value(0).toString())));
        if (step >= 0)
            least = std::min(least, step);
    }
    if (least < path.size())
        connection.execute(u"UPDATE 生产单 SET 完成情况=? WHERE 生产单编码=?"_s,
                           {path[least], order});
}

} // namespace

void CStockSlipSaver::writeOrderChanges(const CStockSlip& slip)
{
    QVector<qint64> orders;
    for (const COrderLineChange& change : slip.orderChanges) {
        db::Recordset rs(m_context.Db(), u"SELECT * FROM 生产明细 WHERE 序号=?"_s,
                         {change.lineKey});
        if (rs.isEOF())
            continue; // the order line was deleted meanwhile: nothing left to advance
        const qint64 order = rs.value(u"生产单编码"_s).toLongLong();
        if (!orders.contains(order))
            orders.append(order);
        auto put = [&rs](const QString& field, const QString& text) {
            if (text.isEmpty())
                return;
            fieldtext::CFieldRefusal refusal;
            if (!fieldtext::PutFieldText(rs, field, text, &refusal) && !refusal.IsEmpty())
                throw CRefusal(refusal.messages.join(u"\r\n"_s), Style::Application);
        };
        put(u"完成情况"_s, change.state);
        put(u"入库日期"_s, change.stockInDate);
        put(u"实交日期"_s, change.deliveredDate);
        rs.update();
    }
    for (qint64 order : orders)
        followOrderHeader(m_context.Db(), order);
}

// The phases of a slip's save. The lines post from a copy, so that the slip the dialog holds
// takes the warehouse the lines leave only once the save is stored.
class CStockSlipSavePhases : public CSavePhases
{
public:
    CStockSlipSavePhases(CStockSlipSaver& saver, CStockSlip& slip)
        : m_saver(saver), m_slip(slip), m_saved(slip)
    {
    }

    CBooks Books() const override { return CBooks::Moved; }

    void Check(CReport& report) override
    {
        if (!m_slip.lines.isEmpty())
            report.Append(m_saver.checkCells(m_slip));
    }

    bool Ask(const AskFn& ask, CReport&) override
    {
        if (m_slip.lines.isEmpty())
            return true;
        return ask && ask(m_slip.mode == CStockSlip::Out ? u"确实出库吗?"_s : u"确实入库吗?"_s);
    }

    void Write(CReport& notices) override
    {
        const CPostingContext& context = m_saver.m_context;
        db::Connection& connection = context.Db();
        if (m_slip.lines.isEmpty()) {
            const CDocumentKind& kind = DocumentKind(CDocKind::StockSlip);
            VoidDocumentRow(connection, kind.headerTable, kind.keyColumn,
                            m_slip.slipKey.trimmed().toLongLong());
            return;
        }
        m_saver.writeLines(m_saved);
        AppendOperationLog(connection, context.now, context.operatorName, m_saved.Direction(),
                           u"出入库单编码:"_s + m_saved.slipKey + u" 单据编号:"_s + m_saved.docNo);
        // The slip's products are locked at once, in code order, before a line moves one, so
        // that saves sharing products never wait for each other in opposite orders.
        QVector<qint64> codes;
        for (const CStockSlipLine& line : m_saved.lines) {
            if (const std::optional<qint64> code = ProductCodeOf(cell(line, u"产品编码"_s)))
                codes.append(*code);
        }
        CDocumentProducts products(connection, codes);
        for (const CStockSlipLine& line : m_saved.lines)
            m_saver.postLine(m_saved, line, products, notices);
        m_saver.writeHeader(m_saved);
        m_saver.writeOrderChanges(m_saved);
    }

    void Committed() override { m_slip.lineWarehouseCode = m_saved.lineWarehouseCode; }

private:
    CStockSlipSaver& m_saver;
    CStockSlip& m_slip;
    CStockSlip m_saved;
};

CStockSlipSaveResult CStockSlipSaver::Save(CStockSlip& slip, const AskFn& ask)
{
    CStockSlipSavePhases phases(*this, slip);
    return RunSave(m_context.Db(), phases, ask);
}

CReport CStockSlipSaver::Check(CStockSlip& slip)
{
    CStockSlipSavePhases phases(*this, slip);
    return CheckSave(phases);
}

qint64 CStockSlipSaver::Reserve(int mode)
{
    const CDocumentKind& kind = DocumentKind(CDocKind::StockSlip);
    CDocumentReservation reservation;
    reservation.table = kind.headerTable;
    reservation.keyColumn = kind.keyColumn;
    reservation.columns.append({kind.dateColumn, m_context.now.date()});
    reservation.columns.append({u"经手人"_s, m_context.operatorName});
    reservation.columns.append({u"出入库"_s, mode == CStockSlip::Out ? kOut : kIn});
    reservation.columns.append({u"仓库代号"_s, m_context.warehouseCode});
    return ReserveDocumentRow(m_context.Db(), reservation);
}
