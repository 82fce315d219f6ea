/*
 * Recounts stock-in, stock-out, issued amount and opening stock per product from the movement
 * table and stores them in the product table. RunStockStatistics checks the dates first and does
 * the rest in one transaction: a grouped query fills a hash keyed by product code, each listed row
 * turns its sums into cell texts, and the numbers to store are parsed back from those texts, so
 * that screen and table agree. The counts are read after that update, for the remaining cells and
 * the agreement flag.
 */
#include "StockStatistics.h"

#include "InventorySql.h"
#include "StockMovements.h"
#include "core/OperationLog.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"

#include <QHash>
#include <cmath>

using namespace Qt::StringLiterals;

QString StrippedNumber(double value)
{
    QString text = QString::asprintf("%f", value);
    const qsizetype at = text.indexOf(u".000000"_s);
    // A missing ".000000" gives -1 and leaves the text whole: 2.5 stays "2.500000". A tiny
    // negative such as -0.0000001 prints as "-0.000000" and comes out as "-0", which
    // StrippedBalance turns into "0".
    if (at > 0)
        text.remove(at, 7);
    return text;
}

QString StrippedBalance(double value)
{
    const QString text = StrippedNumber(value);
    return text == u"0"_s || text == u"-0"_s || text == u"-"_s ? u"0"_s : text;
}

QString CheckText(double value)
{
    // Rounding to four places hides the noise of adding doubles: 0.1 + 0.2 and 0.3 both read
    // "0.3000".
    const QString text = QString::asprintf("%.4f", value);
    return text == u"-0.0000"_s ? u"0.0000"_s : text;
}

namespace {

struct CSums
{
    double in = 0;
    double out = 0;
    double amount = 0;
    double opening = 0;
};

struct CCounts
{
    double shop = 0;
    double warehouse = 0;
};

// Dereferences the parse result unchecked, so the text must be a valid date; RunStockStatistics
// calls it after DateRangeCondition has accepted both texts.
QDate RangeDate(const QString& text)
{
    return db::parseDateTimeText(text.trimmed())->date();
}

} // namespace

std::optional<QVector<std::optional<CStatisticsCells>>>
RunStockStatistics(const CStatisticsRun& run, CReport& report)
{
    QString refusal;
    if (!DateRangeCondition(run.from, run.to, MovementDirection::Both, u"日期1格式不对！"_s,
                            u"日期2格式不对！"_s, &refusal)) {
        report.Refuse(refusal);
        return std::nullopt;
    }
    db::Connection& connection = *run.context.connection;
    db::Backend& b = connection.backend();
    const CSqlNames n(b);
    const QDateTime from(RangeDate(run.from), QTime(0, 0));
    const QDateTime to(RangeDate(run.to), QTime(0, 0));
    const QString dateColumn = n(u"日期"_s), qtyColumn = n(u"数量"_s), dirColumn = n(u"出入库"_s);
    const QString inRangeCondition =
        u" AND "_s + dateColumn + u">=? AND "_s + dateColumn + u"<=?"_s;
    const QString beforeCondition = u" AND "_s + dateColumn + u"<?"_s;
    const QString inCondition = dirColumn + u"='入库'"_s, outCondition = dirColumn + u"='出库'"_s;
    // The in and out of the range, the amount out, and the balance beforeCondition it, for every
    // product moved up to the range's end.
    const QString sums =
        u"SELECT "_s + n(u"产品编码"_s) + u", SUM(CASE WHEN "_s + inCondition + inRangeCondition +
        u" THEN "_s + qtyColumn + u" END), SUM(CASE WHEN "_s + outCondition + inRangeCondition +
        u" THEN "_s + qtyColumn + u" END), SUM(CASE WHEN "_s + outCondition + inRangeCondition +
        u" THEN "_s + qtyColumn + u" * "_s + n(u"单价"_s) + u" END), SUM(CASE WHEN "_s +
        inCondition + beforeCondition + u" THEN "_s + qtyColumn + u" WHEN "_s + outCondition +
        beforeCondition + u" THEN -"_s + qtyColumn + u" END) FROM "_s + n(u"出入库明细"_s) +
        u" WHERE "_s + dateColumn + u"<=? GROUP BY "_s + n(u"产品编码"_s);
    // One value per mark, in the order of the text: from and to for each of the three range sums,
    // from twice for the opening's in and out, and to for the WHERE. A changed condition needs the
    // same change here.
    const QVariantList sumValues{from, to, from, to, from, to, from, from, to};

    QVector<std::optional<CStatisticsCells>> cells(run.rows.size());
    const bool written = RefusableTransaction(connection, CBooks::Moved, report, [&] {
        // Each run of the body starts with blank cells, so nothing from an earlier attempt is left
        // in the result.
        cells.fill(std::nullopt);
        QHash<qint64, CSums> figures;
        for (const QVariantList& row : QueryRows(b, sums, sumValues)) {
            // A sum without a matching row is NULL in SQL and becomes 0 here.
            figures.insert(row[0].toLongLong(), {row[1].toDouble(), row[2].toDouble(),
                                                 row[3].toDouble(), row[4].toDouble()});
        }
        // The figures as the cells show them, stored from those texts.
        QVector<QVariantList> values;
        for (int i = 0; i < run.rows.size(); ++i) {
            if (run.progress)
                run.progress(i);
            const std::optional<qint64> code = ProductCodeOf(run.rows[i].code);
            if (!code)
                continue;
            // A product without movements is not in the hash and gets zero sums, so its old
            // figures are overwritten with 0.
            const CSums s = figures.value(*code);
            CStatisticsCells c;
            c.in = s.in == 0 ? QString() : StrippedNumber(s.in);
            c.out = s.out == 0 ? QString() : StrippedNumber(s.out);
            c.amount = s.amount == 0 ? QString() : StrippedNumber(s.amount);
            c.opening = StrippedBalance(s.opening);
            cells[i] = c;
            // The empty text shown for a zero sum parses as 0, so the table stores 0 and not NULL.
            values.append({*code, c.in.toDouble(), c.out.toDouble(), c.amount.toDouble(),
                           c.opening.toDouble()});
        }
        UpdateFromValues(b, u"产品"_s, u"产品编码"_s,
                         {u"入库数"_s, u"出库数"_s, u"出库金额"_s, u"上期盘存"_s}, values,
                         n(u"库存数"_s) + u"=COALESCE("_s + n(u"门店数"_s) + u",0)+COALESCE("_s +
                             n(u"仓库数"_s) + u",0)"_s);

        // The counts as stored now, for the cells and the check.
        QHash<qint64, CCounts> counts;
        for (const QVariantList& row :
             QueryRows(b, u"SELECT %1, %2, %3 FROM %4"_s.arg(n(u"产品编码"_s), n(u"门店数"_s),
                                                             n(u"仓库数"_s), n(u"产品"_s))))
            counts.insert(row[0].toLongLong(), {row[1].toDouble(), row[2].toDouble()});
        for (int i = 0; i < run.rows.size(); ++i) {
            if (!cells[i])
                continue;
            CStatisticsCells& c = *cells[i];
            // The code can be dereferenced here: a row whose code did not parse has no cells and
            // was skipped above.
            const CCounts stored = counts.value(*ProductCodeOf(run.rows[i].code));
            const CSums s = figures.value(*ProductCodeOf(run.rows[i].code));
            c.warehouseQty = StrippedNumber(stored.warehouse);
            const double stock = stored.shop + stored.warehouse;
            // An equal number keeps the cell's own text; otherwise 8 + 4 shows as "12.000000",
            // unstripped.
            c.stockQty = fieldtext::LeadingNumber(run.rows[i].stockCell) == stock
                             ? run.rows[i].stockCell
                             : QString::asprintf("%f", stock);
            // Uses the unrounded sums and leaves the shop's count out: opening 10 + in 5 - out 3
            // agrees with a warehouse count of 12.
            c.agrees = CheckText(s.opening + s.in - s.out) == CheckText(stored.warehouse);
        }
        if (run.alsoWrite)
            run.alsoWrite();
        AppendOperationLog(connection, run.context.now, run.context.operatorName, u"库存"_s,
                           u"保存"_s);
    });
    if (!written)
        return std::nullopt;
    return cells;
}
