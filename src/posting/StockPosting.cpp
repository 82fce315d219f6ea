#include "StockPosting.h"

#include "FieldText.h"
#include "TextRules.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSerialListBytes = 50;

double numberOf(const db::Recordset& rs, const QString& column)
{
    const QVariant value = rs.value(column);
    return value.isValid() ? value.toDouble() : 0.0;
}

std::optional<CProductFigures> readFigures(db::Connection& connection, qint64 code)
{
    db::Recordset rs(connection, u"SELECT * FROM 产品 WHERE 产品编码=%1"_s.arg(code));
    if (rs.isEOF())
        return std::nullopt;
    CProductFigures figures;
    figures.code = code;
    figures.category = rs.value(u"产品类别"_s).toString();
    figures.name = rs.value(u"产品名称"_s).toString();
    figures.model = rs.value(u"规格型号"_s).toString();
    figures.unit = rs.value(u"单位"_s);
    figures.midUnit = rs.value(u"中间单位"_s);
    figures.maxUnit = rs.value(u"最大单位"_s);
    figures.factor1 = rs.value(u"系数1"_s);
    figures.factor2 = rs.value(u"系数2"_s);
    figures.costPrice = numberOf(rs, u"成本价"_s);
    figures.lastPrice = numberOf(rs, u"最后进价"_s);
    figures.shopQty = numberOf(rs, u"门店数"_s);
    figures.warehouseQty = numberOf(rs, u"仓库数"_s);
    figures.stockQty = numberOf(rs, u"库存数"_s);
    figures.serialList = rs.value(u"产品编号"_s).toString();
    figures.warehouseCode = rs.value(u"仓库代号"_s).toString();
    return figures;
}

} // namespace

std::optional<qint64> ProductCodeOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 code = trimmed.toLongLong(&ok);
    if (!ok || code > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return code;
}

std::optional<CProductFigures> ReadProductFigures(db::Connection& connection, qint64 code)
{
    return readFigures(connection, code);
}

std::optional<CProductFigures> LockProductFigures(db::Connection& connection, qint64 code)
{
    Q_ASSERT(connection.backend().transactionDepth() > 0);
    db::Backend& b = connection.backend();
    // A write to the row holds it until the transaction ends; the local engine's write
    // transaction already excludes every other writer.
    const QString stock = b.quoteIdentifier(u"库存数"_s);
    const int changed =
        b.execute(u"UPDATE "_s + b.quoteIdentifier(u"产品"_s) + u" SET "_s + stock + u'=' + stock +
                      u" WHERE "_s + b.quoteIdentifier(u"产品编码"_s) + u"=?"_s,
                  {QVariant(code)});
    if (changed == 0)
        return std::nullopt;
    return readFigures(connection, code);
}

bool PostProductFigures(db::Connection& connection, const CProductPosting& posting)
{
    db::Backend& b = connection.backend();
    auto q = [&b](const QString& name) { return b.quoteIdentifier(name); };
    auto moved = [&q](const QString& name) { return u"COALESCE("_s + q(name) + u",0)+?"_s; };
    QStringList sets;
    QVariantList params;
    const bool stockMoves = posting.shopDelta != 0 || posting.warehouseDelta != 0;
    if (stockMoves || posting.rewriteStock) {
        sets << q(u"门店数"_s) + u'=' + moved(u"门店数"_s);
        params << posting.shopDelta;
        sets << q(u"仓库数"_s) + u'=' + moved(u"仓库数"_s);
        params << posting.warehouseDelta;
        // The right-hand sides read the row as it was: the new sum is old + both moves.
        sets << q(u"库存数"_s) + u'=' + moved(u"门店数"_s) + u'+' + moved(u"仓库数"_s);
        params << posting.shopDelta << posting.warehouseDelta;
    }
    if (posting.inDelta != 0) {
        sets << q(u"入库数"_s) + u'=' + moved(u"入库数"_s);
        params << posting.inDelta;
    }
    if (posting.outDelta != 0) {
        sets << q(u"出库数"_s) + u'=' + moved(u"出库数"_s);
        params << posting.outDelta;
    }
    auto set = [&](const QString& column, const QVariant& value) {
        sets << q(column) + u"=?"_s;
        params << value;
    };
    if (posting.costPrice)
        set(u"成本价"_s, *posting.costPrice);
    if (posting.lastPrice)
        set(u"最后进价"_s, *posting.lastPrice);
    if (posting.retailPrice)
        set(u"零售价"_s, *posting.retailPrice);
    if (posting.serialList)
        set(u"产品编号"_s, *posting.serialList);
    if (posting.unit)
        set(u"单位"_s, *posting.unit);
    if (posting.midUnit)
        set(u"中间单位"_s, *posting.midUnit);
    if (posting.maxUnit)
        set(u"最大单位"_s, *posting.maxUnit);
    if (posting.factor1)
        set(u"系数1"_s, *posting.factor1);
    if (posting.factor2)
        set(u"系数2"_s, *posting.factor2);
    if (sets.isEmpty())
        sets << q(u"库存数"_s) + u'=' + q(u"库存数"_s);
    params << QVariant(posting.code);
    return b.execute(u"UPDATE "_s + q(u"产品"_s) + u" SET "_s + sets.join(u',') + u" WHERE "_s +
                         q(u"产品编码"_s) + u"=?"_s,
                     params) > 0;
}

double WeightedCostPrice(double costPrice, double lastPrice, double oldStock, double qty,
                         double price)
{
    const double start = costPrice == 0 ? lastPrice : costPrice;
    const double divisor = price > 0 ? oldStock + qty : oldStock;
    const double cost = divisor == 0 ? start : (oldStock * start + qty * price) / divisor;
    return fieldtext::ReadBack(cost, 3);
}

QString JoinSerialList(const QString& list, const QString& added)
{
    QString joined = list;
    if (!joined.isEmpty())
        joined += u',';
    joined += added;
    joined.replace(u",,"_s, u","_s);
    qsizetype from = 0;
    qsizetype to = joined.size();
    while (from < to && joined.at(from) == u',')
        ++from;
    while (to > from && joined.at(to - 1) == u',')
        --to;
    return text::leftBytes(joined.mid(from, to - from), kSerialListBytes);
}

QString RemoveSoldSerials(const QString& list, const QString& sold)
{
    QString s = u","_s + list + u","_s;
    s.replace(u",,"_s, u","_s);
    for (const QString& serial : sold.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype at = s.indexOf(u',' + serial + u',');
        if (at >= 0)
            s.remove(at, serial.size() + 1);
    }
    return JoinSerialList(s, QString());
}

void AppendStockJournalRow(db::Connection& connection, const CStockJournalRow& row)
{
    db::Recordset rs(connection, u"SELECT * FROM 出入库明细 WHERE 1=0"_s);
    rs.addNew();
    auto setText = [&rs](const QString& column, const QString& value) {
        if (!value.isEmpty())
            rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), value));
    };
    rs.setValue(u"出入库单编码"_s, 0);
    rs.setValue(u"产品编码"_s, row.productCode);
    setText(u"产品类别"_s, row.category);
    setText(u"产品名称"_s, row.name);
    setText(u"单位"_s, row.unit);
    setText(u"仓库名称"_s, row.warehouseName);
    setText(u"仓库代号"_s, row.warehouseCode);
    setText(u"单据编号"_s, row.documentKey);
    rs.setValue(u"数量"_s, row.quantity);
    setText(u"理由"_s, row.reason);
    setText(u"备注"_s, row.remark);
    setText(u"出入库"_s, row.direction);
    rs.setValue(u"内部调整"_s, row.internal);
    if (!row.date.trimmed().isEmpty())
        rs.setValue(u"日期"_s, row.date.trimmed());
    if (row.price)
        rs.setValue(u"单价"_s, *row.price);
    setText(u"产品编号"_s, row.serialNo);
    rs.update();
}
