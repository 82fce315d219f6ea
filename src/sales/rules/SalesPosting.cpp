/*
 * Checks and stores the lines of a sale or an order, then posts a sale's effect on stock, serial
 * numbers and monthly statistics. CheckSalesLineCells has to pass before WriteSalesLines is called
 * with Checked, because that mode collects no refusals. SaleLines turns cell texts into figures,
 * one entry per line, and PostSaleLines reads those figures by the same index as the document's
 * lines. The database work runs on the caller's connection and commits nothing itself, so undoing
 * a half-finished save is up to the caller.
 */
#include "SalesPosting.h"

#include "SalesLines.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"

#include <QHash>

using namespace Qt::StringLiterals;
using namespace salesline;

namespace {

using Style = CReport::Style;

const QString kShop = u"门店"_s;
const QString kNoStock = u"现进现卖"_s;       // sold from elsewhere: no stock moves
const QString kPassedThrough = u"现进现出"_s; // bought and sold at once: no product at all
constexpr int kStatisticsKeyBytes = 50;

bool isTextField(const db::FieldInfo& field)
{
    return field.type == db::FieldType::FixedText || field.type == db::FieldType::Text;
}

bool isNumberField(const db::FieldInfo& field)
{
    return field.type == db::FieldType::Integer || field.type == db::FieldType::SmallInt ||
           field.type == db::FieldType::Double || field.type == db::FieldType::Single;
}

QString trimmedCell(const CSalesLine& line, int position)
{
    // Only the right side is trimmed, so a leading blank still counts when a store is compared
    // with kShop or kPassedThrough.
    return textrules::TrimmedRight(SalesCell(line, position));
}

double fix2(double value)
{
    return fieldtext::ReadBack(value, 2);
}

} // namespace

QString SalesCell(const CSalesLine& line, int position)
{
    return line.value(position);
}

CReport CheckSalesLineCells(const QVector<db::FieldInfo>& fields, const QVector<CSalesLine>& lines)
{
    CReport report;
    for (const CSalesLine& line : lines) {
        // Positions count from 1 and the field list from 0, hence the k - 1 below; position 1 is
        // filled by the database and needs no check.
        for (int k = 2; k <= fields.size(); ++k) {
            const db::FieldInfo& field = fields[k - 1];
            const QString text = trimmedCell(line, k);
            if (text.isEmpty())
                continue;
            if (field.type == db::FieldType::Date) {
                // A day the calendar does not have is as wrong as a misspelt one.
                if (!fieldtext::IsCalendarDate(text)) {
                    // The first refusal ends the pass, while notices gathered before it stay in
                    // the report.
                    report.Refuse(text + u"日期格式不对！"_s, Style::PlainPrompt);
                    return report;
                }
            } else if (isNumberField(field)) {
                QString note;
                const bool numeric = fieldtext::IsNumericText(text, &note);
                if (!note.isEmpty())
                    report.Notice(note, Style::Application);
                // The figure's own refusal is used only for numeric text; anything else falls
                // through to the illegal-character message.
                if (const QString past = fieldtext::FigureRefusal(field.name, text);
                    numeric && !past.isEmpty()) {
                    report.Refuse(past, Style::PlainPrompt);
                    return report;
                }
                // "." or " -" pass the character check but are no number the column can take.
                if (!numeric || !fieldtext::CheckFieldText(field, text).IsEmpty()) {
                    report.Refuse(text + u"数字中有非法字符！"_s, Style::PlainPrompt);
                    return report;
                }
            }
        }
    }
    return report;
}

void WriteSalesLines(db::Connection& connection, const QString& table, const QString& docKey,
                     const QVector<CSalesLine>& lines, CSalesLineCells cells)
{
    // The condition matches no row: the recordset is opened to learn the columns and to append.
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    const int fields = rs.fieldCount();
    const bool checked = cells == CSalesLineCells::Checked;
    const qint64 key = docKey.trimmed().toLongLong();
    for (const CSalesLine& line : lines) {
        rs.addNew();
        // setValue counts columns from 0, so index 1 is position 2, the document key.
        rs.setValue(1, key);
        for (int k = 3; k <= fields; ++k) {
            const db::FieldInfo& field = rs.fieldInfo(k - 1);
            QString text = checked ? trimmedCell(line, k) : SalesCell(line, k);
            // A cell of blanks is empty for every column but a text one.
            if (text.isEmpty() || (!isTextField(field) && text.trimmed().isEmpty()))
                continue;
            if (isTextField(field))
                text = textrules::CutToColumn(field, text);
            if (checked) {
                fieldtext::PutCheckedFieldText(rs, k - 1, text);
                continue;
            }
            fieldtext::CFieldRefusal refusal;
            // The throw comes before rs.update, so this row is not stored, but rows of earlier
            // lines already were; the caller has to roll those back.
            if (!fieldtext::PutFieldText(rs, field.name, text, &refusal) && !refusal.IsEmpty())
                throw CRefusal(refusal.messages.join(u"\r\n"_s), Style::Application);
        }
        rs.update();
    }
}

QString SalesStatisticsKey(const QString& name, const QString& model)
{
    QString key = textrules::TrimmedRight(name);
    const QString trimmedModel = textrules::TrimmedRight(model);
    if (!trimmedModel.isEmpty())
        key += u'(' + trimmedModel + u')';
    // The cut comes after the model is added, so a long name can push out the model, and products
    // alike in their first 50 bytes count in one row.
    return text::leftBytes(key, kStatisticsKeyBytes);
}

void CountSaleInStatistics(db::Connection& connection, const QString& key, int day, double quantity)
{
    db::Backend& b = connection.backend();
    auto q = [&b](const QString& name) { return b.quoteIdentifier(name); };
    // Composed once per day and engine: every line of a sale moves its row with it.
    thread_local QHash<int, QString> updates;
    // A day up to 31 fits in the low eight bits, with the engine above it: day 15 on engine value
    // 1 gives 15 | 256 = 271. The engine is part of the key because the quoting comes from its
    // backend.
    const int updateKey = day | (int(connection.engine()) << 8);
    auto it = updates.constFind(updateKey);
    if (it == updates.constEnd()) {
        const QString dayColumn = u"%1日"_s.arg(day);
        // In SQL NULL plus a number stays NULL, so COALESCE lets a column that was never filled
        // start at 0.
        auto moved = [&q](const QString& column) {
            return q(column) + u"=COALESCE("_s + q(column) + u",0)+?"_s;
        };
        it = updates.insert(updateKey, u"UPDATE "_s + q(u"产品类别月销售统计"_s) + u" SET "_s +
                                           moved(dayColumn) + u',' + moved(u"小计"_s) + u',' +
                                           moved(u"合计"_s) + u" WHERE "_s + q(u"产品类别"_s) +
                                           u"=?"_s);
    }
    const QString& update = *it;
    // The three column placeholders come first, then the one in WHERE; this order must follow the
    // statement.
    const QVariantList params{quantity, quantity, quantity, key};
    // No other workstation may add the same row meanwhile. The table is taken before the first
    // write to it: taking it only once a row turns out missing would come after the update had
    // already claimed the table, and two sales doing so at once would wait for each other.
    b.lockTableForWrites(u"产品类别月销售统计"_s);
    // No row changed means the key has no row yet, and the one added below starts the day and both
    // sums at this quantity.
    if (b.execute(update, params) > 0)
        return;
    const QString dayColumn = u"%1日"_s.arg(day);
    db::Recordset rs(connection, u"SELECT * FROM 产品类别月销售统计 WHERE 1=0"_s);
    rs.addNew();
    rs.setValue(u"产品类别"_s, key);
    rs.setValue(dayColumn, quantity);
    rs.setValue(u"小计"_s, quantity);
    rs.setValue(u"合计"_s, quantity);
    rs.update();
}

QVector<CDocumentLine> SaleLines(const CSalesDocument& doc, const QVector<bool>& counted)
{
    // Uncounted lines get an entry too, so an index names the same line here, in doc.lines and in
    // counted.
    QVector<CDocumentLine> typed;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const CSalesLine& line = doc.lines[i];
        CDocumentLine t;
        t.quantity = fieldtext::LeadingNumber(SalesCell(line, kQuantity));
        t.price = fieldtext::LeadingNumber(SalesCell(line, kPrice));
        t.amount = LineAmount(line, kLine);
        // A missing entry reads as 0, which makes PostSaleLines fall back to the line's own price.
        t.listPrice = doc.listPrices.value(i);
        t.cost = fieldtext::LeadingNumber(SalesCell(line, kCost));
        t.passedThrough = trimmedCell(line, kStore) == kPassedThrough;
        t.payment = LinePaymentOf(SalesCell(line, kPayment));
        t.counted = counted.value(i);
        typed.append(t);
    }
    return typed;
}

CSaleMoney PostSaleLines(const CPostingContext& context, const CSalesDocument& doc,
                         const QVector<CDocumentLine>& lines, CReport& notices)
{
    db::Connection& connection = context.Db();
    CSaleMoney money;
    // The statistics day comes from the posting clock, not from doc.date, which goes into the
    // stock journal.
    const int day = context.now.date().day();
    // The products the sale moves, locked at once in code order (saves sharing products never
    // wait for each other in opposite orders); those of "现进现出" lines only read for their
    // statistics row.
    QVector<qint64> moved;
    QVector<qint64> named;
    for (const CSalesLine& line : doc.lines) {
        // A code that does not convert joins neither list; the loop below then finds no product
        // for it.
        if (const std::optional<qint64> code = ProductCodeOf(trimmedCell(line, kCode)))
            (trimmedCell(line, kStore) == kPassedThrough ? named : moved).append(*code);
    }
    CDocumentProducts products(connection, moved, named);
    // Lines start uncounted, so a continue below is enough to keep a line out of counted and out
    // of the profit.
    money.counted.fill(false, doc.lines.size());
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const CSalesLine& line = doc.lines[i];
        const QString codeText = trimmedCell(line, kCode);
        if (codeText.isEmpty()) {
            notices.Notice(u"产品编码为空,未处理!"_s);
            continue;
        }
        const CDocumentLine typed = lines.value(i);
        const double qty = typed.quantity;
        const double price = typed.price;
        const double cost = typed.cost;
        const QString store = trimmedCell(line, kStore);
        const std::optional<qint64> code = ProductCodeOf(codeText);
        const bool passedThrough = typed.passedThrough;

        if (passedThrough) {
            // A missing product raises no notice here, and the line still reaches the profit at
            // the end.
            if (const CProductFigures* figures = code ? products.Find(*code) : nullptr)
                CountSaleInStatistics(connection, SalesStatisticsKey(figures->name, figures->model),
                                      day, qty);
        } else {
            const CProductFigures* figures = code ? products.Find(*code) : nullptr;
            if (!figures) {
                notices.Notice(u"产品库中无编码为“"_s + codeText + u"”的产品!"_s,
                               Style::Application);
                continue;
            }
            money.warehouseCode = context.WarehouseCode(store);
            money.anyProduct = true;
            CProductPosting posting;
            posting.code = *code;
            double shopDelta = 0;
            double warehouseDelta = 0;
            // A shop line moves the shop count whatever its price, a warehouse line only at a
            // price of 0 or more. Quantity -2 in the shop gives shopDelta +2, so the same sign
            // rule brings goods back.
            if (store == kShop)
                shopDelta = -qty;
            else if (store != kNoStock && price >= 0)
                warehouseDelta = -qty;
            // This does not depend on reduceStock: the journal row is written even when the stock
            // figures are left alone. Shop goods get the row too, but no outDelta.
            if (doc.autoStockOut && price >= 0 && store != kNoStock) {
                CStockJournalRow row;
                row.productCode = *code;
                row.category = trimmedCell(line, kCategory);
                row.name = trimmedCell(line, kName);
                row.unit = trimmedCell(line, kUnit);
                row.warehouseName = store;
                row.warehouseCode = trimmedCell(line, kWarehouse);
                row.documentKey = doc.docKey.trimmed();
                row.quantity = qty;
                row.reason = DocumentKind(CDocKind::Sale).stockOutReason;
                row.direction = u"出库"_s;
                row.remark = u"销售自动增加"_s;
                row.date = doc.date;
                row.price = price;
                AppendStockJournalRow(connection, row);
                if (store != kShop)
                    posting.outDelta = qty;
            }
            // Without this switch the two deltas worked out above are dropped and no serial is
            // taken off the list.
            if (doc.reduceStock) {
                posting.shopDelta = shopDelta;
                posting.warehouseDelta = warehouseDelta;
                posting.rewriteStock = true;
                if (!figures->serialList.isEmpty())
                    posting.serialList =
                        RemoveSoldSerials(figures->serialList, trimmedCell(line, kSerials));
            }
            // A discount given on the line leaves the product's price as it was.
            posting.retailPrice = typed.listPrice > 0 ? typed.listPrice : price;
            const QString unit = trimmedCell(line, kUnit);
            if (!unit.isEmpty())
                posting.unit = unit;
            // Read before Post runs, so the key rests on the name and model as they were loaded.
            const QString statisticsKey = SalesStatisticsKey(figures->name, figures->model);
            products.Post(posting);
            CountSaleInStatistics(connection, statisticsKey, day, qty);
        }

        money.counted[i] = true;
        // Three pieces at 12.50 with a cost of 8 add 13.50; a quantity of -1 at the same figures
        // takes 4.50 off again.
        money.profit = fix2(money.profit + (price - cost) * qty);
    }
    return money;
}
