/*
 * Turns one unit of a composite product into its parts, or the parts back into one unit, and words
 * the question shown beforehand. The part list that ReadCompositeParts returns feeds both
 * CompositeQuestion and MoveCompositeStock, so the quantities the user confirms are the ones moved
 * when the caller passes the same list. The move runs as one transaction: lock and check every
 * product, post the composite, post the parts, then read the composite's new counts. Each posting
 * is paired with a journal row.
 */
#include "CompositeStock.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"

using namespace Qt::StringLiterals;

// A product without rows in 产品拆分表 gives an empty list, not an error.
QVector<CCompositePart> ReadCompositeParts(db::Connection& connection, qint64 composite)
{
    QVector<CCompositePart> parts;
    db::Recordset rs(connection,
                     u"SELECT 小产品编码, 小产品名称, 数量 FROM 产品拆分表 "
                     u"WHERE 大产品编码=? ORDER BY 编号"_s,
                     {composite});
    for (; !rs.isEOF(); rs.moveNext())
        parts.append(
            {rs.value(0).toLongLong(), rs.value(1).toString().trimmed(), rs.value(2).toInt()});
    return parts;
}

QString CompositeNoRowMessage(CompositeMove move)
{
    return move == CompositeMove::Split ? u"请选择要拆分的行！"_s : u"请选择要组合的行！"_s;
}

QString CompositeQuestion(CompositeMove move, const QString& name, const QString& model,
                          const QVector<CCompositePart>& parts)
{
    QString list;
    // Each part adds its own trailing comma, so quantities 2 and 1 give "2个门板,1个柜体,". The split
    // wording drops the last comma, while the assembly wording keeps it before 组合成.
    for (const CCompositePart& part : parts)
        list += QString::number(part.quantity) + u'个' + part.name + u',';
    const QString composite = name + u'(' + model + u')';
    if (move == CompositeMove::Split) {
        list.chop(1);
        return u"确实要把1个"_s + composite + u"拆成："_s + list + u"吗?"_s;
    }
    return u"确实要把:"_s + list + u"组合成1个"_s + composite + u"吗?"_s;
}

namespace {

// The quantity goes in unsigned, and the direction text alone says whether stock came in or went
// out. The name is a separate argument because the composite's row also carries its model.
CStockJournalRow JournalRow(const CPostingContext& context, const CProductFigures& product,
                            const QString& name, double quantity, const QString& reason,
                            const QString& direction, const QString& date)
{
    CStockJournalRow row;
    row.productCode = product.code;
    row.category = product.category;
    row.name = name;
    row.unit = product.unit.toString();
    row.warehouseCode = product.warehouseCode;
    row.warehouseName = context.WarehouseName(product.warehouseCode);
    row.quantity = quantity;
    row.reason = reason;
    row.direction = direction;
    row.date = date;
    row.price = 0.0;
    row.internal = u"是"_s;
    return row;
}

} // namespace

std::optional<CCompositeCounts> MoveCompositeStock(const CPostingContext& context,
                                                   CompositeMove move, qint64 composite,
                                                   const QVector<CCompositePart>& parts,
                                                   CReport& report)
{
    db::Connection& connection = *context.connection;
    const bool split = move == CompositeMove::Split;
    const QString date = context.now.date().toString(u"yyyy-MM-dd"_s);
    // Filled only as the last step of the transaction body, so a refusal thrown earlier leaves it
    // empty.
    std::optional<CCompositeCounts> counts;
    RefusableTransaction(connection, CBooks::Moved, report, [&] {
        counts.reset();
        // Every row is locked and read before anything moves, so a product deleted since the
        // list was filled stops the whole move.
        // They are locked in code order, as every save locks products, so that two moves never
        // wait for each other.
        QVector<qint64> codes{composite};
        for (const CCompositePart& part : parts)
            codes.append(part.code);
        const QHash<qint64, CProductFigures> locked = LockProductFigures(connection, codes);
        const auto whole = locked.constFind(composite);
        if (whole == locked.cend())
            throw CRefusal(u"产品库中无[%1]产品!"_s.arg(composite));
        // Runs parallel to parts: figures[i] belongs to parts[i], which the posting loop below
        // relies on. A part listed twice gets two entries here.
        QVector<CProductFigures> figures;
        for (const CCompositePart& part : parts) {
            const auto found = locked.constFind(part.code);
            // The message takes the name from the part list, since there is no product row left to
            // supply one.
            if (found == locked.cend())
                throw CRefusal(
                    u"产品库中无%1[%2]产品!"_s.arg(part.name, QString::number(part.code)));
            figures.append(*found);
        }

        CProductPosting posting;
        posting.code = composite;
        posting.warehouseDelta = split ? -1 : 1;
        PostProductFigures(connection, posting);
        const QString model = whole->model.trimmed();
        AppendStockJournalRow(
            connection,
            JournalRow(context, *whole,
                       model.isEmpty() ? whole->name : whole->name + u'(' + model + u')', 1,
                       split ? u"拆分出库"_s : u"组合入库"_s, split ? u"出库"_s : u"入库"_s, date));
        for (int i = 0; i < parts.size(); ++i) {
            CProductPosting partPosting;
            partPosting.code = parts[i].code;
            // The sign is opposite to the composite's: for a part with quantity 2, a split posts
            // +2 and an assembly −2.
            partPosting.warehouseDelta = split ? parts[i].quantity : -parts[i].quantity;
            partPosting.rewriteStock = true;
            PostProductFigures(connection, partPosting);
            AppendStockJournalRow(connection, JournalRow(context, figures[i], figures[i].name,
                                                         parts[i].quantity,
                                                         split ? u"拆分入库"_s : u"组合出库"_s,
                                                         split ? u"入库"_s : u"出库"_s, date));
        }
        // Read back after all postings, because they are relative changes and the resulting counts
        // are not computed here.
        const std::optional<CProductFigures> after = ReadProductFigures(connection, composite);
        counts = CCompositeCounts{after->warehouseQty, after->stockQty};
    });
    return counts;
}
