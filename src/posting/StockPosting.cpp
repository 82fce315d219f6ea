/*
 * Reads, locks and writes a product's stock, prices and serials, and keeps the journal rows of its
 * movements. A posting carries deltas for quantities and optional new values for the rest:
 * PostProductFigures writes it to the table, ApplyProductPosting repeats it on figures in memory.
 * CDocumentProducts joins the two, so that later lines of a document see what earlier ones did.
 * The helpers after it weigh cost prices and edit serial lists without touching the database.
 */
#include "StockPosting.h"

#include "FieldText.h"
#include "ProductReads.h"
#include "SaveRunner.h"
#include "TextRules.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSerialListBytes = 50;

// figuresOf reads these columns by position, so a column added or moved here has to be added or
// moved there too.
const QString kFigureColumns =
    u"产品编码,产品类别,产品名称,规格型号,单位,中间单位,最大单位,系数1,系数2,成本价,最后进价,"
    "门店数,仓库数,库存数,产品编号,仓库代号"_s;

double numberOf(const db::Recordset& rs, int column)
{
    // A column without a value counts as 0, just as COALESCE makes it in the update of the stock
    // columns.
    const QVariant value = rs.value(column);
    return value.isValid() ? value.toDouble() : 0.0;
}

// The current row of a read of kFigureColumns.
CProductFigures figuresOf(const db::Recordset& rs)
{
    CProductFigures figures;
    figures.code = rs.value(0).toLongLong();
    figures.category = rs.value(1).toString();
    figures.name = rs.value(2).toString();
    figures.model = rs.value(3).toString();
    figures.unit = rs.value(4);
    figures.midUnit = rs.value(5);
    figures.maxUnit = rs.value(6);
    figures.factor1 = rs.value(7);
    figures.factor2 = rs.value(8);
    figures.costPrice = numberOf(rs, 9);
    figures.lastPrice = numberOf(rs, 10);
    figures.shopQty = numberOf(rs, 11);
    figures.warehouseQty = numberOf(rs, 12);
    figures.stockQty = numberOf(rs, 13);
    figures.serialList = rs.value(14).toString();
    figures.warehouseCode = rs.value(15).toString();
    return figures;
}

std::optional<CProductFigures> readFigures(db::Connection& connection, qint64 code)
{
    db::Recordset rs(connection, u"SELECT "_s + kFigureColumns + u" FROM 产品 WHERE 产品编码=?"_s,
                     {QVariant(code)});
    if (rs.isEOF())
        return std::nullopt;
    return figuresOf(rs);
}

} // namespace

std::optional<qint64> ProductCodeOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the digits 0 to 9 pass. A sign, a decimal point or a full-width digit makes the text no
    // code, although toLongLong itself would accept "+5".
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 code = trimmed.toLongLong(&ok);
    // ok is false when the digits overflow 64 bits. The bound then keeps to a 32-bit key:
    // 2147483647 passes, 2147483648 does not.
    if (!ok || code > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return code;
}

std::optional<CProductFigures> ReadProductFigures(db::Connection& connection, qint64 code)
{
    return readFigures(connection, code);
}

QHash<qint64, CProductFigures> ReadProductFigures(db::Connection& connection,
                                                  const QVector<qint64>& codes)
{
    // Keyed by the code read from the row, so a code that no product has simply gets no entry.
    QHash<qint64, CProductFigures> found;
    ReadProductRows(connection, kFigureColumns, codes, [&found](const db::Recordset& rs) {
        CProductFigures figures = figuresOf(rs);
        found.insert(figures.code, figures);
    });
    return found;
}

std::optional<CProductFigures> LockProductFigures(db::Connection& connection, qint64 code)
{
    // The lock comes before the read: figures read first could be changed by another workstation
    // before the row was held.
    LockForSave(connection, {{code}, {}, {}, false});
    return readFigures(connection, code);
}

QHash<qint64, CProductFigures> LockProductFigures(db::Connection& connection, QVector<qint64> codes)
{
    // All codes go into one lock call, and the figures are read only once it has returned.
    LockForSave(connection, {codes, {}, {}, false});
    return ReadProductFigures(connection, codes);
}

// Repeats on the figures in memory what PostProductFigures writes to the row. The in and out
// counts and the retail price are not carried over. Apply it after the update has succeeded, as
// Post does, or the figures run ahead of the table.
void ApplyProductPosting(CProductFigures& figures, const CProductPosting& posting)
{
    // Texts read back without trailing blanks.
    auto stored = [](const QString& text) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ')
            --end;
        return text.left(end);
    };
    if (posting.shopDelta != 0 || posting.warehouseDelta != 0 || posting.rewriteStock) {
        figures.shopQty += posting.shopDelta;
        figures.warehouseQty += posting.warehouseDelta;
        // The sum is built anew from both places and not moved by the deltas, so a total that had
        // drifted is put right: shop 3, warehouse 7 and stock 12 with a shop delta of -1 become 2,
        // 7 and 9. rewriteStock asks for this without any move.
        figures.stockQty = figures.shopQty + figures.warehouseQty;
    }
    if (posting.costPrice)
        figures.costPrice = *posting.costPrice;
    if (posting.lastPrice)
        figures.lastPrice = *posting.lastPrice;
    if (posting.serialList)
        figures.serialList = stored(*posting.serialList);
    if (posting.unit)
        figures.unit = stored(*posting.unit);
    if (posting.midUnit)
        figures.midUnit = stored(*posting.midUnit);
    if (posting.maxUnit)
        figures.maxUnit = stored(*posting.maxUnit);
    if (posting.factor1)
        figures.factor1 = *posting.factor1;
    if (posting.factor2)
        figures.factor2 = *posting.factor2;
}

// Writes a posting as one UPDATE. Quantities are moved relative to what the row holds, so they do
// not depend on figures read earlier. The values are collected in the same order in which the SET
// parts are composed further down; a new part must take the same place in both, or values land in
// the wrong columns. False when the update reports no row.
bool PostProductFigures(db::Connection& connection, const CProductPosting& posting)
{
    const bool stockMoves = posting.shopDelta != 0 || posting.warehouseDelta != 0;
    // The statement's shape: which parts it sets. Its text is composed once per shape and engine.
    enum Part {
        Stock = 1 << 0,
        In = 1 << 1,
        Out = 1 << 2,
        Cost = 1 << 3,
        Last = 1 << 4,
        Retail = 1 << 5,
        Serials = 1 << 6,
        Unit = 1 << 7,
        MidUnit = 1 << 8,
        MaxUnit = 1 << 9,
        Factor1 = 1 << 10,
        Factor2 = 1 << 11,
    };
    int shape = 0;
    QVariantList params;
    if (stockMoves || posting.rewriteStock) {
        shape |= Stock;
        // Four values for three columns: one for 门店数, one for 仓库数, and both again for 库存数, whose
        // expression has two marks.
        params << posting.shopDelta << posting.warehouseDelta << posting.shopDelta
               << posting.warehouseDelta;
    }
    if (posting.inDelta != 0) {
        shape |= In;
        params << posting.inDelta;
    }
    if (posting.outDelta != 0) {
        shape |= Out;
        params << posting.outDelta;
    }
    auto set = [&](Part part, const auto& value) {
        // An absent value leaves its column alone, while a present 0 or empty text is written. The
        // calls below follow the order of the columns table.
        if (value) {
            shape |= part;
            params << QVariant(*value);
        }
    };
    set(Cost, posting.costPrice);
    set(Last, posting.lastPrice);
    set(Retail, posting.retailPrice);
    set(Serials, posting.serialList);
    set(Unit, posting.unit);
    set(MidUnit, posting.midUnit);
    set(MaxUnit, posting.maxUnit);
    set(Factor1, posting.factor1);
    set(Factor2, posting.factor2);
    // Comes last, for the mark in the WHERE clause.
    params << QVariant(posting.code);

    db::Backend& b = connection.backend();
    // One cache a thread, so it needs no lock.
    thread_local QHash<int, QString> statements;
    // The parts reach bit 11 and the engine starts at bit 16, so the two do not overlap and
    // engines that quote names differently get texts of their own.
    const int key = shape | (int(connection.engine()) << 16);
    auto it = statements.constFind(key);
    if (it == statements.constEnd()) {
        auto q = [&b](const QString& name) { return b.quoteIdentifier(name); };
        // Without COALESCE a NULL quantity would stay NULL whatever is added to it.
        auto moved = [&q](const QString& name) { return u"COALESCE("_s + q(name) + u",0)+?"_s; };
        QStringList sets;
        if (shape & Stock) {
            sets << q(u"门店数"_s) + u'=' + moved(u"门店数"_s);
            sets << q(u"仓库数"_s) + u'=' + moved(u"仓库数"_s);
            // The right-hand sides read the row as it was: the new sum is old + both moves.
            sets << q(u"库存数"_s) + u'=' + moved(u"门店数"_s) + u'+' + moved(u"仓库数"_s);
        }
        if (shape & In)
            sets << q(u"入库数"_s) + u'=' + moved(u"入库数"_s);
        if (shape & Out)
            sets << q(u"出库数"_s) + u'=' + moved(u"出库数"_s);
        const std::pair<Part, const char16_t*> columns[] = {
            {Cost, u"成本价"},      {Last, u"最后进价"}, {Retail, u"零售价"},
            {Serials, u"产品编号"}, {Unit, u"单位"},     {MidUnit, u"中间单位"},
            {MaxUnit, u"最大单位"}, {Factor1, u"系数1"}, {Factor2, u"系数2"}};
        for (const auto& [part, column] : columns) {
            if (shape & part)
                sets << q(QString::fromUtf16(column)) + u"=?"_s;
        }
        // A posting that sets nothing still needs a SET part. Writing 库存数 to itself keeps the
        // statement valid and the row as it was.
        if (sets.isEmpty())
            sets << q(u"库存数"_s) + u'=' + q(u"库存数"_s);
        it = statements.insert(key, u"UPDATE "_s + q(u"产品"_s) + u" SET "_s + sets.join(u',') +
                                        u" WHERE "_s + q(u"产品编码"_s) + u"=?"_s);
    }
    return b.execute(*it, params) > 0;
}

// Loads the products in two steps: those in locked are locked and then read, the others are read
// without a lock. A code in both lists counts as locked and is not read a second time.
CDocumentProducts::CDocumentProducts(db::Connection& connection, const QVector<qint64>& locked,
                                     const QVector<qint64>& read)
    : m_connection(connection)
{
    if (!locked.isEmpty())
        m_products = LockProductFigures(connection, locked);
    QVector<qint64> others;
    for (qint64 code : read) {
        if (!locked.contains(code) && !others.contains(code))
            others.append(code);
    }
    if (!others.isEmpty()) {
        const QHash<qint64, CProductFigures> found = ReadProductFigures(connection, others);
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            m_products.insert(it.key(), it.value());
    }
}

// The pointer leads into m_products itself, so a later Post for the same product shows through it.
// Null when the code was not loaded or has no row.
CProductFigures* CDocumentProducts::Find(qint64 code)
{
    const auto it = m_products.find(code);
    return it == m_products.end() ? nullptr : &it.value();
}

bool CDocumentProducts::Post(const CProductPosting& posting)
{
    if (!PostProductFigures(m_connection, posting))
        return false;
    // The table goes first: when the update fails, the figures stay as they were. A product that
    // was not loaded is posted all the same, with nothing to bring up to date here.
    if (CProductFigures* figures = Find(posting.code))
        ApplyProductPosting(*figures, posting);
    return true;
}

// Averages the stock at its old cost with the incoming goods at their price: 10 pieces at 4 and 5
// more at 7 give (40 + 35) / 15 = 5.
double WeightedCostPrice(double costPrice, double lastPrice, double oldStock, double qty,
                         double price)
{
    // A product without a cost price is weighed at its last purchase price instead.
    const double start = costPrice == 0 ? lastPrice : costPrice;
    // Goods at price 0 are left out of the divisor, so they do not lower the cost: 10 pieces at 4
    // and 5 free ones still give 40 / 10 = 4.
    const double divisor = price > 0 ? oldStock + qty : oldStock;
    // The divisor is 0 when free goods meet an empty stock, or when qty exactly fills a negative
    // one (-5 and 5). The starting price stands then.
    const double cost = divisor == 0 ? start : (oldStock * start + qty * price) / divisor;
    return fieldtext::ReadBack(cost, 3);
}

// The reverse of WeightedCostPrice: the line's value is taken out of the total and the rest is
// spread over the stock left. With cost 5, 10 pieces left and 5 taken out at 7, (15 * 5 - 35) / 10
// gives 4 again.
double CostPriceWithout(double costPrice, double stockLeft, double qty, double price)
{
    // With no stock left there is nothing to spread the value over, and the division below would
    // fail, so the cost stays.
    if (stockLeft <= 0)
        return costPrice;
    // Free goods were not counted in the divisor when they came in, so they are not added back
    // here either.
    const double weighed = price > 0 ? stockLeft + qty : stockLeft;
    return fieldtext::ReadBack((weighed * costPrice - qty * price) / stockLeft, 3);
}

QString JoinSerialList(const QString& list, const QString& added)
{
    QString joined = list;
    if (!joined.isEmpty())
        joined += u',';
    joined += added;
    // Commas at the edge of either part double up where they meet: "A1," and "A2" join as "A1,,A2"
    // and become "A1,A2".
    joined.replace(u",,"_s, u","_s);
    qsizetype from = 0;
    qsizetype to = joined.size();
    while (from < to && joined.at(from) == u',')
        ++from;
    while (to > from && joined.at(to - 1) == u',')
        --to;
    // The cut comes after the outer commas are gone, so they use up none of the bytes.
    return text::leftBytes(joined.mid(from, to - from), kSerialListBytes);
}

QString RemoveSoldSerials(const QString& list, const QString& sold)
{
    QString s = u","_s + list + u","_s;
    s.replace(u",,"_s, u","_s);
    for (const QString& serial : sold.split(u',', Qt::SkipEmptyParts)) {
        // The frame makes a serial match whole: selling A1 turns ",A1,A12," into ",A12,". The
        // comma behind it stays to frame the next one.
        const qsizetype at = s.indexOf(u',' + serial + u',');
        if (at >= 0)
            s.remove(at, serial.size() + 1);
    }
    // Joining an empty text is used for its tidying: it drops the commas of the frame and keeps
    // the list within the byte limit.
    return JoinSerialList(s, QString());
}

bool IsShopMovement(const QString& warehouseName, const QString& warehouseCode)
{
    // Either sign is enough, so a row that carries only the code or only the name is recognised
    // too.
    return warehouseCode.trimmed() == u"000"_s || warehouseName.trimmed() == u"门店"_s;
}

bool IsShopTransfer(const QString& reason)
{
    const QString r = reason.trimmed();
    return r == u"门店->仓库"_s || r == u"仓库->门店"_s;
}

void AppendStockJournalRow(db::Connection& connection, const CStockJournalRow& row)
{
    static const QString table = u"出入库明细"_s;
    // The fixed 0 is the 出入库单编码 by which TakeBackStockJournalRow finds these rows again. The
    // values bound below follow the column list after it.
    static const QString insert =
        u"INSERT INTO 出入库明细 (出入库单编码,产品编码,产品类别,产品名称,单位,仓库名称,仓库代号,"
        "单据编号,数量,理由,备注,出入库,内部调整,日期,单价,产品编号) VALUES "
        "(0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s;
    const QVector<db::FieldInfo> fields = connection.backend().tableFields(table);
    // An empty text stays NULL; a composed one is cut to its column.
    auto text = [&fields](const QString& column, const QString& value) {
        if (value.isEmpty())
            return QVariant();
        for (const db::FieldInfo& field : fields) {
            if (field.name == column)
                return QVariant(textrules::CutToColumn(field, value));
        }
        // Reached only with a text to store: a missing column stops the write with an error that
        // names it, before the INSERT is sent.
        throw db::DbError(u"出入库明细中没有字段“"_s + column + u"”。"_s);
    };
    // A date of blanks becomes empty here and is bound as NULL below.
    const QString date = row.date.trimmed();
    connection.execute(
        insert,
        {QVariant(row.productCode), text(u"产品类别"_s, row.category),
         text(u"产品名称"_s, row.name), text(u"单位"_s, row.unit),
         text(u"仓库名称"_s, row.warehouseName), text(u"仓库代号"_s, row.warehouseCode),
         text(u"单据编号"_s, row.documentKey), QVariant(row.quantity), text(u"理由"_s, row.reason),
         text(u"备注"_s, row.remark), text(u"出入库"_s, row.direction), QVariant(row.internal),
         date.isEmpty() ? QVariant() : QVariant(date),
         row.price ? QVariant(*row.price) : QVariant(), text(u"产品编号"_s, row.serialNo)});
}

// Finds a line's journal row by its contents: document, product, direction, warehouse and
// quantity. An empty warehouse code was stored as NULL, which the COALESCE in the query makes
// comparable again. Of several equal rows the one with the lowest 序号 is taken, so deleting calls
// take them one at a time. False when none matches, and nothing is changed then.
bool TakeBackStockJournalRow(db::Connection& connection, const CLineMovementRow& row,
                             std::optional<double> quantity)
{
    // The quantity to the thousandth: rows and lines hold the same figure, written from the
    // same cell.
    db::Recordset rs(connection,
                     u"SELECT 序号, 数量 FROM 出入库明细 WHERE 出入库单编码=0 AND 单据编号=? AND "
                     "产品编码=? AND 出入库=? AND COALESCE(仓库代号,'')=? AND ABS(数量-?)<0.0005 "
                     "ORDER BY 序号"_s,
                     {row.documentKey, row.productCode, row.direction, row.warehouseCode.trimmed(),
                      row.quantity});
    if (rs.isEOF())
        return false;
    const qint64 key = rs.value(0).toLongLong();
    // With a quantity the row is reduced, not deleted: 5 less 2 leaves 3, and 5 less 8 leaves 0
    // rather than -3. The row stays even at 0.
    if (quantity) {
        const double left = std::max(0.0, rs.value(1).toDouble() - *quantity);
        connection.execute(u"UPDATE 出入库明细 SET 数量=? WHERE 序号=?"_s, {left, key});
    } else
        connection.execute(u"DELETE FROM 出入库明细 WHERE 序号=?"_s, {key});
    return true;
}

// For the products whose 备注 begins with marker, sets the total to the sum of both places and takes
// the marker out of the text wherever it occurs. One statement does both, so a row cannot lose its
// marker without its total being set. Returns what the update reports.
int RestoreMarkedStock(db::Connection& connection, const QString& marker)
{
    const db::BoundStatement statement =
        db::BoundStatement(u"UPDATE 产品 SET 库存数=COALESCE(仓库数,0)+COALESCE(门店数,0), "
                           u"备注=REPLACE(备注,?,'') WHERE "_s,
                           {marker}) +
        textrules::LikePrefix(u"备注"_s, marker);
    return SaveTransaction(connection, CBooks::Moved,
                           [&] { return connection.execute(statement.sql, statement.values); });
}
