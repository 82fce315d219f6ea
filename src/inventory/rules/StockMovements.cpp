/*
 * Builds the queries, figures and writes around the movement rows of 出入库明细. Rows read through the
 * query builders are summed by direction and period, and walked in order of 日期, then 序号, to give a
 * running balance. The writing functions run inside SaveTransaction and, where the user acted on
 * figures seen earlier, first lock the product and compare what stands now with what was shown.
 * 仓库数 is judged against the warehouse rows alone; shop rows are sorted out by IsShopMovement. The
 * last part deals with production plans and with the list's columns, captions and widths.
 */
#include "StockMovements.h"

#include "InventorySql.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/InList.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/SaveRunner.h"
#include "posting/StaleScreen.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// An administrator passes at once; others need the slip query right and a right to at least one
// warehouse, so the query right alone is not enough.
bool StockQueryAllowed(int rights)
{
    return IsAdministratorRights(rights) ||
           ((rights & RIGHT_STOCK_SLIP_QUERY) && HasAnyWarehouseRight(rights));
}

db::BoundStatement ProductMovementsQuery(qint64 product)
{
    return {u"SELECT * FROM 出入库明细 where 产品编码=? "_s, {product}};
}

// A given product takes precedence and brings its rows whatever their warehouse. The result ends
// inside a WHERE clause, so that conditions beginning with AND, such as those of
// DateRangeCondition, can be added to it.
db::BoundStatement MovementBaseQuery(const CPostingContext& context, std::optional<qint64> product)
{
    if (product)
        return ProductMovementsQuery(*product);
    // The condition 1=1 excludes nothing; it is there so that an appended AND still makes valid
    // SQL.
    if (context.SeesAllWarehouses())
        return u"SELECT * FROM 出入库明细 where 1=1 "_s;
    return u"SELECT * FROM 出入库明细 Where "_s + context.PermittedWarehouseFilter() + u" "_s;
}

// Both directions give an empty text, which adds no condition. The two others start with a blank
// and AND, so they must follow an existing WHERE.
QString DirectionCondition(MovementDirection direction)
{
    switch (direction) {
    case MovementDirection::In:
        return u" AND 出入库='入库'"_s;
    case MovementDirection::Out:
        return u" AND 出入库='出库'"_s;
    case MovementDirection::Both:
        break;
    }
    return {};
}

// The start date is checked before the end date, so when both are bad the caller gets fromRefusal.
// refusal must point to a string and is written only on failure. The order of the two dates is not
// checked: a start after the end simply matches no row.
std::optional<db::BoundStatement> DateRangeCondition(const QString& from, const QString& to,
                                                     MovementDirection direction,
                                                     const QString& fromRefusal,
                                                     const QString& toRefusal, QString* refusal)
{
    const std::optional<QDate> first = fieldtext::WholeDate(from);
    if (!first) {
        *refusal = fromRefusal;
        return std::nullopt;
    }
    const std::optional<QDate> last = fieldtext::WholeDate(to);
    if (!last) {
        *refusal = toRefusal;
        return std::nullopt;
    }
    // Both ends are included. The dates travel as bound values, in the order of the two marks.
    return DirectionCondition(direction) +
           db::BoundStatement{u" AND (日期>=?) AND (日期<=?) "_s, {*first, *last}};
}

// The range runs from the first of the month to today, not to the month's end. Month and day are
// not padded: 5 March 2024 gives 2024-3-01 and 2024-3-5.
CDateRangeTexts CurrentMonthRange(const QDate& today)
{
    return {u"%1-%2-01"_s.arg(today.year()).arg(today.month()),
            u"%1-%2-%3"_s.arg(today.year()).arg(today.month()).arg(today.day())};
}

// The result counts from 0, so 1 January is 0 and 31 December of a leap year is 365. Dates of
// years before today's give -1, which callers must test before using it as an index.
int DayOfYear(const QDate& date, const QDate& today)
{
    if (date.year() < today.year())
        return -1;
    return date.dayOfYear() - 1;
}

int WeekOfYear(const QDate& date, const QDate& today)
{
    const int day = DayOfYear(date, today);
    // 1 January stands alone in week 0, and blocks of seven days follow: 2 to 8 January (days 1 to
    // 7) give week 1, 9 January (day 8) gives 14 / 7 = 2. Day 365 gives 53.
    return day < 0 ? -1 : (day + 6) / 7;
}

namespace {

void Raise(double& maximum, double value)
{
    if (value > maximum)
        maximum = value;
}

} // namespace

// A row's quantity goes into the totals first, whatever its date; only then is the date used for
// the day, week and month sums. A direction other than 入库 or 出库 counts nowhere. The direction is
// compared as it comes, so the caller must have trimmed it.
void CMovementFigures::AddFilledRow(std::optional<double> quantity, QStringView direction,
                                    std::optional<QDate> date, const QDate& today)
{
    const double q = quantity.value_or(0);
    const bool in = direction == u"入库"_s;
    if (quantity) {
        if (in)
            inTotal += q;
        else if (direction == u"出库"_s)
            outTotal += q;
    }
    // Rows without a date, and those of earlier years below, have already been counted in the
    // totals and leave the period sums alone.
    if (!date)
        return;
    // DayOfYear and WeekOfYear from the date's parts, taken once (every listed row counts here).
    int year = 0, m = 0, day = 0;
    date->getDate(&year, &m, &day);
    if (year < today.year())
        return;
    // The indexes reach 365 for days and 53 for weeks, while months run from 1 to 12. The arrays
    // therefore need at least 366, 54 and 13 slots, with month slot 0 left unused.
    const int d = int(date->toJulianDay() - QDate(year, 1, 1).toJulianDay());
    const int w = (d + 6) / 7;
    if (in) {
        // The sum is raised first and its new value offered as the maximum, so no second pass over
        // the slots is needed.
        Raise(dayInMax, dayIn[d] += q);
        Raise(weekInMax, weekIn[w] += q);
        Raise(monthInMax, monthIn[m] += q);
    } else if (direction == u"出库"_s) {
        Raise(dayOutMax, dayOut[d] += q);
        Raise(weekOutMax, weekOut[w] += q);
        Raise(monthOutMax, monthOut[m] += q);
    }
}

// Unlike AddFilledRow, this keeps a net figure: a stock-out is taken from inTotal instead of being
// added to outTotal. An 入库 of 8 and an 出库 of 3 leave inTotal at 5. Only the day sums are kept
// besides; weeks and months are not touched.
void CMovementFigures::AddSearchedRow(std::optional<double> quantity, const QString& direction,
                                      std::optional<QDate> date, const QDate& today)
{
    if (!quantity)
        return;
    const bool in = direction == u"入库"_s;
    const bool out = direction == u"出库"_s;
    if (in)
        inTotal += *quantity;
    else if (out)
        inTotal -= *quantity;
    const int d = date ? DayOfYear(*date, today) : -1;
    if (d < 0)
        return;
    if (in)
        Raise(dayInMax, dayIn[d] += *quantity);
    else if (out)
        Raise(dayOutMax, dayOut[d] += *quantity);
}

// Clears just what AddSearchedRow adds to, and must run before a new search is counted. outTotal
// and the week and month figures keep what AddFilledRow gave them.
void CMovementFigures::ResetForSearch()
{
    inTotal = 0;
    dayIn.fill(0);
    dayOut.fill(0);
    dayInMax = 0;
    dayOutMax = 0;
}

// The caller leaves out shop rows before calling, as LockStandingStock does; this method sees no
// warehouse and cannot tell them apart.
void CMovementFigures::AddWarehouseRow(std::optional<double> quantity, QStringView direction)
{
    if (!quantity)
        return;
    if (direction == u"入库"_s)
        warehouseNet += *quantity;
    else if (direction == u"出库"_s)
        warehouseNet -= *quantity;
}

// Averages the stock-in of the current month and the two before it. In January the step back wraps
// to slots 12 and 11.
int CMovementFigures::NextMonthPlan(const QDate& today) const
{
    int month = today.month();
    int plan = int(monthIn[month]);
    for (int step = 0; step < 2; ++step) {
        month = month == 1 ? 12 : month - 1;
        // Fractions are dropped after each addition and again by the division: 10.6, 5.6 and 4
        // give 10, then 15, then 19, and 19 / 3 = 6.
        plan = int(plan + monthIn[month]);
    }
    return plan / 3;
}

double CRunningBalance::Next(std::optional<double> quantity, QStringView direction)
{
    const double q = quantity.value_or(0);
    if (m_first) {
        // The first row holds its own quantity, a stock-out too.
        m_first = false;
        m_balance = q;
    } else {
        // Whatever is not 入库 is subtracted, an empty direction too. Rows of 出库 5, 入库 3 and 出库 2
        // give 5, 8 and 6. The result depends on the rows before it, so one object serves one
        // product's rows, passed in order.
        m_balance += direction == u"入库"_s ? q : -q;
    }
    return m_balance;
}

namespace {

std::optional<double> NullableNumber(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    return value.toDouble();
}

// The comparison is exact, without the tolerance of SameQuantity. A stored null never matches, not
// even a balance of 0, so such a row gets written.
bool IsBalance(std::optional<double> stored, double balance)
{
    return stored && *stored == balance;
}

// The balances to write, as (序号, 库存余数) pairs: every row, or only those whose stored
// balance differs. rows: 序号, 数量, 出入库, 库存余数, ordered as the balance runs.
QVector<QVariantList> BalanceWrites(const QVector<QVariantList>& rows, bool onlyChanged)
{
    QVector<QVariantList> writes;
    CRunningBalance running;
    for (const QVariantList& row : rows) {
        // The balance advances for rows that are not written too; skipping one here would shift
        // the balances after it.
        const double balance = running.Next(NullableNumber(row[1]), row[2].toString().trimmed());
        if (!onlyChanged || !IsBalance(NullableNumber(row[3]), balance))
            writes.append({row[0], balance});
    }
    return writes;
}

// 序号 settles the order of rows with the same date. The column order matters, since BalanceWrites
// reads the values by position.
QVector<QVariantList> BalanceRows(db::Backend& backend, qint64 product)
{
    const CSqlNames n(backend);
    return QueryRows(backend,
                     u"SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ? ORDER BY %7%8, %1"_s.arg(
                         n(u"序号"_s), n(u"数量"_s), n(u"出入库"_s), n(u"库存余数"_s),
                         n(u"出入库明细"_s), n(u"产品编码"_s), n(u"日期"_s),
                         backend.nullsOrder(false)),
                     {product});
}

} // namespace

// Without onlyChanged the rows are all rewritten. With it, a product whose balances already agree
// returns 0 before a transaction is opened.
int RecomputeRunningBalance(db::Connection& connection, qint64 product, bool onlyChanged)
{
    db::Backend& backend = connection.backend();
    // Balances that are current, as they mostly are, cost one read (kept compact, no value made
    // for a row) and no write lock.
    if (onlyChanged) {
        db::Recordset rows(connection,
                           u"SELECT 序号, 数量, 出入库, 库存余数 FROM 出入库明细 WHERE 产品编码=? "
                           "ORDER BY 日期, 序号"_s,
                           {product});
        if (RunningBalanceCurrent(rows))
            return 0;
    }
    // The balances stand on movement rows the year-end sums and deletes.
    return SaveTransaction(connection, CBooks::Moved, [&] {
        // The rows are read again inside the transaction, because those of the quick check were
        // read before it began and may have changed since.
        return UpdateFromValues(backend, u"出入库明细"_s, u"序号"_s, {u"库存余数"_s},
                                BalanceWrites(BalanceRows(backend, product), onlyChanged));
    });
}

// The list must hold one product's rows in the order of the balance and carry 数量, 出入库 and 库存余数.
// The walk stops at the first row that disagrees.
bool RunningBalanceCurrent(db::Recordset& listed)
{
    const int quantity = listed.fieldIndex(u"数量"_s);
    const int direction = listed.fieldIndex(u"出入库"_s);
    CBalanceCheck check(listed);
    QString directionText; // one buffer for every row's
    for (listed.moveFirst(); check.Current() && !listed.isEOF(); listed.moveNext()) {
        directionText.resize(0);
        listed.appendText(direction, directionText);
        check.Next(listed, listed.number(quantity), QStringView(directionText).trimmed());
    }
    // The walk moved the caller's cursor, so it is put back on the first row.
    listed.moveFirst();
    return check.Current();
}

CBalanceCheck::CBalanceCheck(const db::Recordset& listed)
    : m_stored(listed.fieldIndex(u"库存余数"_s))
{
}

bool CBalanceCheck::Next(const db::Recordset& listed, std::optional<double> quantity,
                         QStringView direction)
{
    // Once a row has disagreed the answer stays false and the running balance no longer advances,
    // so the object cannot be used again for another list.
    if (m_current)
        m_current = IsBalance(listed.number(m_stored), m_running.Next(quantity, direction));
    return m_current;
}

// Stops at the first row whose slip key has no header. Headers repaired for rows above it stay
// repaired, although the report is then a refusal.
CReport CheckSlipHeaders(db::Connection& connection, const QVector<CListedMovement>& rows)
{
    CReport report;
    // The headers of every slip the list names, read at once.
    QVariantList keys;
    for (const CListedMovement& row : rows) {
        const std::optional<qint64> key = ProductCodeOf(row.slipKey);
        // Rows of one slip share a key; it is asked for once, so the IN lists stay short.
        if (key && *key != 0 && !keys.contains(QVariant(*key)))
            keys.append(QVariant(*key));
    }
    QHash<qint64, QString> headerWarehouse; // slip key -> its 仓库代号
    for (const QVariantList& portion : db::InListPortions(keys)) {
        db::Recordset rs(connection,
                         u"SELECT 出入库单编码, 仓库代号 FROM 出入库单 WHERE 出入库单编码 IN ("_s +
                             db::InListMarks() + u')',
                         portion);
        for (; !rs.isEOF(); rs.moveNext())
            headerWarehouse.insert(rs.value(0).toLongLong(), rs.value(1).toString().trimmed());
    }
    for (int i = 0; i < rows.size(); ++i) {
        const CListedMovement& row = rows[i];
        const QString cell = row.slipKey.trimmed();
        // An empty key or 0 marks a movement that belongs to no slip, such as the count row
        // TakeStock writes, so there is no header to check.
        if (cell.isEmpty() || cell == u"0"_s)
            continue;
        const std::optional<qint64> key = ProductCodeOf(cell);
        // A key that is not a number is treated like one without a header and leads to the same
        // refusal.
        const auto header = key ? headerWarehouse.find(*key) : headerWarehouse.end();
        if (header == headerWarehouse.end()) {
            report.Refuse(
                u"第%1行，出入库单编码为%2的记录有问题(建议删除)！"_s.arg(i + 1).arg(cell),
                CReport::Style::PlainPrompt);
            return report;
        }
        if (!header.value().isEmpty())
            continue;
        // A header that lost its warehouse takes it, and the direction, from its movement; the
        // repair stands on its own, whatever 补平 does next.
        db::Recordset rs(connection, u"SELECT * FROM 出入库单 WHERE 出入库单编码=?"_s, {*key});
        // The headers were read together earlier; one deleted since then is passed over.
        if (rs.isEOF())
            continue;
        rs.setValue(u"出入库"_s, textrules::CutToColumn(rs.fieldInfo(u"出入库"_s), row.direction));
        rs.setValue(u"仓库代号"_s,
                    textrules::CutToColumn(rs.fieldInfo(u"仓库代号"_s), row.warehouseCode));
        rs.update();
        // Remembering the code keeps later rows of the same slip from repairing the header again.
        // If this row's own code is blank the entry stays empty, and the slip's next row gets its
        // turn.
        header.value() = row.warehouseCode.trimmed();
    }
    return report;
}

namespace {

// The warehouse a count belongs to: the one the query was given, else the product's own, else
// the current one; a count row never goes without.
QString countWarehouse(const CPostingContext& context, const CQueryProduct& product)
{
    QString code = product.warehouseCode.trimmed();
    if (code.isEmpty()) {
        db::Recordset rs(context.Db(), u"SELECT 仓库代号 FROM 产品 WHERE 产品编码=?"_s,
                         {product.code});
        if (!rs.isEOF())
            code = rs.value(0).toString().trimmed();
    }
    // A count is the warehouses': it never goes to the shop.
    if (code == u"000"_s)
        code.clear();
    // When the query was given 000, the current warehouse is taken without looking up the
    // product's own, because the lookup above runs only for a blank code.
    return code.isEmpty() ? context.warehouseCode : code;
}

// Fills what the count rows have in common. Reason, quantity and direction are left for the caller
// to set.
CStockJournalRow CountRow(const CPostingContext& context, const CQueryProduct& product)
{
    CStockJournalRow row;
    row.productCode = product.code;
    row.category = product.category;
    row.name = product.name;
    row.unit = product.unit;
    row.warehouseCode = countWarehouse(context, product);
    row.warehouseName = context.WarehouseName(row.warehouseCode);
    row.date = context.now.date().toString(u"yyyy-MM-dd"_s);
    row.internal = u"是"_s;
    return row;
}

} // namespace

namespace {

// Sums of the same rows taken in another order may differ in their last bits.
bool SameQuantity(double a, double b)
{
    // The tolerance grows with the larger amount but not below 1e-9: 0.1 + 0.2 equals 0.3, and
    // around 1,000,000 a difference of up to 0.001 is ignored.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A product's warehouse stock as it stands inside a write: 仓库数 and what the warehouses' rows
// add up to, the row locked first so that no save moves either until the write ends.
struct CStandingStock
{
    QString name;
    double warehouseQty = 0;
    double net = 0;
};

std::optional<CStandingStock> LockStandingStock(db::Connection& connection, qint64 product)
{
    const std::optional<CProductFigures> figures = LockProductFigures(connection, product);
    if (!figures)
        return std::nullopt;
    CMovementFigures rows;
    db::Recordset rs(connection,
                     u"SELECT 仓库名称, 仓库代号, 出入库, 数量 FROM 出入库明细 WHERE 产品编码=?"_s,
                     {product});
    for (; !rs.isEOF(); rs.moveNext()) {
        // 仓库数 does not include the shop, so shop rows must stay out of the sum it is compared
        // with.
        if (!IsShopMovement(rs.value(0).toString(), rs.value(1).toString()))
            rows.AddWarehouseRow(NullableNumber(rs.value(3)), rs.value(2).toString().trimmed());
    }
    return CStandingStock{figures->name, figures->warehouseQty, rows.warehouseNet};
}

// 补平's common part: apply(difference, stock) writes one answer and returns 仓库数 afterwards.
template <typename Apply>
CReconcileResult Reconcile(db::Connection& connection, qint64 product, double shownQty,
                           double shownNet, Apply&& apply)
{
    CReconcileResult result;
    result.report = Guarded([&](CReport&) {
        const std::optional<double> after =
            SaveTransaction(connection, CBooks::Moved, [&]() -> std::optional<double> {
                // Set before the lookup, so that a product no longer found reports 0 and nothing
                // is written.
                result.warehouseQty = 0;
                const std::optional<CStandingStock> stock = LockStandingStock(connection, product);
                if (!stock)
                    return std::nullopt;
                result.warehouseQty = stock->warehouseQty;
                const double difference = stock->warehouseQty - stock->net;
                if (SameQuantity(difference, 0))
                    throw CRefusal(u"不需要补平"_s, CReport::Style::PlainPrompt);
                // The user answered a difference seen on screen, so the one standing now must be
                // the same. Shown 10 against 7, the answer is for 3; if 仓库数 is now 12, the
                // difference is 5 and the write is refused. Had both risen by 2, it would still be
                // 3 and go through.
                if (!SameQuantity(difference, shownQty - shownNet)) {
                    // Names the figure that moved: 仓库数 if it differs from the one shown, otherwise
                    // the movement rows.
                    const bool qtyMoved = !SameQuantity(stock->warehouseQty, shownQty);
                    RefuseChangedElsewhere(
                        ProductFigureName(stock->name, qtyMoved ? u"仓库数"_s : u"出入库记录"_s));
                }
                return apply(difference, *stock);
            });
        // An empty result means the product was not found; written is then not set.
        if (!after)
            return;
        result.warehouseQty = *after;
        result.written = true;
    });
    return result;
}

} // namespace

// This answer trusts the movement rows and corrects the product. With 门店数 4, 仓库数 10 and a net of
// 7, 仓库数 becomes 7 and 库存数 11; a null 门店数 counts as 0.
CReconcileResult ReconcileWarehouseQty(db::Connection& connection, qint64 product, double shownQty,
                                       double shownNet)
{
    return Reconcile(connection, product, shownQty, shownNet,
                     [&](double, const CStandingStock& stock) {
                         // 库存数 follows, so that it stays 门店数 + 仓库数; 门店数 stays.
                         connection.execute(u"UPDATE 产品 SET 仓库数=?, "
                                            "库存数=COALESCE(门店数,0)+? WHERE 产品编码=?"_s,
                                            {stock.net, stock.net, product});
                         return stock.net;
                     });
}

// This answer trusts 仓库数 and adds a movement for the gap. offered is the difference the user saw;
// passing 仓库数 less offered as the net makes Reconcile compare with exactly that.
CReconcileResult AppendReconcilingMovement(const CPostingContext& context,
                                           const CQueryProduct& product, double offered)
{
    return Reconcile(context.Db(), product.code, product.warehouseQty,
                     product.warehouseQty - offered,
                     [&](double difference, const CStandingStock& stock) {
                         CStockJournalRow row = CountRow(context, product);
                         row.reason = u"盘点补齐"_s;
                         // The quantity is stored positive and the sign goes into the direction:
                         // 仓库数 10 against a net of 7 gives 入库 3, and 7 against 10 gives 出库 3.
                         row.quantity = std::fabs(difference);
                         row.direction = difference > 0 ? u"入库"_s : u"出库"_s;
                         AppendStockJournalRow(context.Db(), row);
                         return stock.warehouseQty;
                     });
}

// Replaces the product's warehouse rows by one count row holding 仓库数, or by none when it is 0.
// Lock, comparison, rewriting and deletion share one transaction, so the old rows do not go
// without the count taking their place.
CReport TakeStock(const CPostingContext& context, const CQueryProduct& product)
{
    return Guarded([&](CReport&) {
        db::Connection& connection = context.Db();
        SaveTransaction(connection, CBooks::Moved, [&] {
            const std::optional<CProductFigures> standing =
                LockProductFigures(connection, product.code);
            // This call must not return, since the next check reads the figures through standing.
            if (!standing)
                RefuseChangedElsewhere(u"产品“%1”"_s.arg(product.name.trimmed()));
            if (!SameQuantity(standing->warehouseQty, product.warehouseQty))
                RefuseChangedElsewhere(ProductFigureName(standing->name, u"仓库数"_s));
            // The count is the warehouses': the shop's rows stay. A transfer goes with the
            // warehouse rows it belongs to, and what it moved into the shop stays in one row of the
            // shop's.
            QVariantList replaced;
            double intoShop = 0;
            {
                db::Recordset rows(
                    connection,
                    u"SELECT 序号, 仓库名称, 仓库代号, 出入库, 数量, 理由 FROM 出入库明细 "
                    "WHERE 产品编码=? ORDER BY 序号"_s,
                    {product.code});
                for (; !rows.isEOF(); rows.moveNext()) {
                    if (IsShopMovement(rows.value(1).toString(), rows.value(2).toString()))
                        continue;
                    replaced << rows.value(0);
                    if (IsShopTransfer(rows.value(5).toString())) {
                        const double q = rows.value(4).isNull() ? 0.0 : rows.value(4).toDouble();
                        // Seen from the warehouse, an 出库 transfer brings goods to the shop and an
                        // 入库 one takes them back. Transfers of 出库 5 and 入库 2 leave 3 in the shop.
                        intoShop += rows.value(3).toString().trimmed() == u"出库"_s ? q : -q;
                    }
                }
            }
            // The first warehouse row in key order is taken over by the count.
            const qint64 first = replaced.isEmpty() ? 0 : replaced.first().toLongLong();
            // With no warehouse row to take over, key 0 is asked for, which is meant to find
            // nothing and leads to addNew below.
            db::Recordset rs(connection, u"SELECT * FROM 出入库明细 WHERE 序号=?"_s, {first});
            const CStockJournalRow count = CountRow(context, product);
            auto text = [&rs](const QString& column, const QString& value) {
                rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), value));
            };
            // A count below 0 is stored too, as a stock-in of that negative quantity (as the
            // year-end carries a negative balance): the rows keep adding up to 仓库数.
            if (product.warehouseQty != 0) {
                // The count takes the first row's place (its 序号), or a new row when there is
                // none; it belongs to no slip or document, so no return or slip list finds it.
                if (rs.isEOF())
                    rs.addNew();
                rs.setValue(u"产品编码"_s, product.code);
                text(u"产品类别"_s, count.category);
                text(u"产品名称"_s, count.name);
                text(u"单位"_s, count.unit);
                text(u"仓库代号"_s, count.warehouseCode);
                text(u"仓库名称"_s, count.warehouseName);
                text(u"理由"_s, u"盘点"_s);
                rs.setValue(u"数量"_s, product.warehouseQty);
                text(u"出入库"_s, u"入库"_s);
                text(u"内部调整"_s, u"是"_s);
                rs.setValue(u"日期"_s, count.date);
                // As the count starts the warehouse rows afresh, its balance is its own quantity.
                rs.setValue(u"库存余数"_s, product.warehouseQty);
                rs.setValue(u"出入库单编码"_s, 0);
                rs.setValue(u"单据编号"_s, QString());
                rs.setValue(u"产品编号"_s, QString());
                rs.setValue(u"备注"_s, QString());
                rs.update();
                // The row taken over leaves the list, or the deletion below would remove the count
                // just written. With a quantity of 0 this step is skipped and the first row is
                // deleted with the rest.
                replaced.removeAll(rs.value(u"序号"_s));
            }
            for (const QVariantList& portion : db::InListPortions(replaced))
                connection.execute(u"DELETE FROM 出入库明细 WHERE 序号 IN ("_s + db::InListMarks() +
                                       u')',
                                   portion);
            // Transfers that cancel out need no row. Otherwise the net goes to warehouse 000, as
            // 入库 when goods ended up in the shop and as 出库 when more came back.
            if (intoShop != 0) {
                CStockJournalRow shop = count;
                shop.warehouseCode = u"000"_s;
                shop.warehouseName = context.WarehouseName(shop.warehouseCode);
                shop.reason = u"盘点"_s;
                shop.remark = u"门店与仓库之间的调拨"_s;
                shop.quantity = std::fabs(intoShop);
                shop.direction = intoShop > 0 ? u"入库"_s : u"出库"_s;
                AppendStockJournalRow(connection, shop);
            }
        });
    });
}

// Returns false for a plan below 1 or a product that is not found. An existing plan is
// overwritten, not added to.
bool AddToProductionPlan(const CPostingContext& context, qint64 product, const QString& category,
                         int plan)
{
    if (plan < 1)
        return false;
    db::Connection& connection = context.Db();
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        QString name;
        QString order;
        {
            db::Recordset rs(connection,
                             u"SELECT 产品名称, 规格型号, 序号 FROM 产品 WHERE 产品编码=?"_s,
                             {product});
            if (rs.isEOF())
                return false;
            name = rs.value(0).toString().trimmed();
            const QString model = rs.value(1).toString().trimmed();
            if (!model.isEmpty())
                name += u'(' + model + u')';
            order = rs.value(2).toString().trimmed();
        }
        // The remainder wraps the year: March gives 3 + 1 = 4, December gives 0 + 1 = 1.
        const int nextMonth = context.now.date().month() % 12 + 1;
        // The same plan goes into both tables, under 月计划 in the first and under next month's
        // column, such as 4月, in the second.
        const QVector<QPair<QString, QString>> tables = {
            {u"生产计划表"_s, u"月计划"_s}, {u"生产计划月表"_s, u"%1月"_s.arg(nextMonth)}};
        for (const auto& [table, column] : tables) {
            db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 产品编码=?"_s.arg(table),
                             {product});
            if (rs.isEOF())
                rs.addNew();
            rs.setValue(u"产品编码"_s, product);
            rs.setValue(u"产品类别"_s,
                        textrules::CutToColumn(rs.fieldInfo(u"产品类别"_s), category));
            rs.setValue(u"产品名称"_s, textrules::CutToColumn(rs.fieldInfo(u"产品名称"_s), name));
            // A product without a 序号 leaves the 排序号 already in the plan row as it is.
            if (!order.isEmpty())
                rs.setValue(u"排序号"_s, order);
            rs.setValue(column, plan);
            rs.update();
        }
        return true;
    });
}

// Column 0 stands before the fields, so field numbers start at 1. With 18 fields or more, column 9
// shows field 18, column 14 field 17 and column 18 field 13. With fewer, field 18 would not exist,
// and the columns follow the fields unchanged.
CColumnMap MovementColumnMap(int fieldCount)
{
    // Grid column -> field for the 18 fields of 出入库明细; later fields keep their number.
    static const int kOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 18, 9, 10, 11, 12, 17, 14, 15, 16, 13};
    QVector<int> fieldOfColumn;
    for (int c = 0; c <= fieldCount; ++c)
        fieldOfColumn.append(c < int(std::size(kOrder)) && fieldCount >= 18 ? kOrder[c] : c);
    return ColumnMapFrom(fieldOfColumn);
}

// The leading 40 belongs to the row number column, so the width of fields[i] is at i + 1. 库存余数
// gets a width only when walking is set.
QVector<int> MovementFieldWidths(const QVector<db::FieldInfo>& fields, bool walking)
{
    QVector<int> widths = {40};
    for (const db::FieldInfo& field : fields) {
        int width = DefaultListWidth(field);
        const QString& name = field.name;
        if (name == u"序号"_s || name == u"出入库单编码"_s || name == u"产品编码"_s ||
            name == u"产品类别"_s || name == u"出入库"_s || name == u"内部调整"_s ||
            name == u"仓库名称"_s)
            width = 0;
        else if (name == u"库存余数"_s)
            width = walking ? 60 : 0;
        else if (name == u"仓库代号"_s)
            width = 50;
        else if (name == u"单价"_s)
            width = 100;
        widths.append(width);
    }
    return widths;
}

// appFolder is joined to the file name as it is, so it must end with a separator. The same holds
// for the other folder arguments below.
QStringList MovementCaptions(const QString& appFolder, const QVector<db::FieldInfo>& fields)
{
    QStringList captions = {u"序号"_s};
    for (const db::FieldInfo& field : fields)
        captions.append(field.name);
    const QStringList lines = text::readLines(appFolder + u"出入库明细显示字段.txt"_s);
    // Line i renames field i, one place further on because of the row number column. Surplus lines
    // are ignored, and fields without a line keep their own name.
    for (int i = 0; i < lines.size() && i + 1 < captions.size(); ++i)
        captions[i + 1] = lines[i];
    return captions;
}

bool SaveMovementRows(const CPostingContext& context, const db::BoundStatement& statement,
                      GridRows& rows, CFilledRecords& filled, CReport& report)
{
    CWriteBackOptions options;
    options.addRows = false;
    options.emptyKeeps = true;
    return WriteBackGrid(context.Db(), CBooks::Moved, statement, options, rows, filled, report);
}

// False means either that the key is not a number or that no row had it. Only the movement is
// removed; the 库存余数 of later rows and the product's 仓库数 are not adjusted here.
bool DeleteMovement(db::Connection& connection, const QString& key)
{
    const std::optional<qint64> number = ProductCodeOf(key);
    if (!number)
        return false;
    return SaveTransaction(connection, CBooks::Moved, [&] {
        return connection.execute(u"DELETE FROM 出入库明细 WHERE 序号=?"_s, {*number}) > 0;
    });
}

QVector<int> MovementPrintWidths(const QString& dataFolder, const QVector<int>& screenWidths)
{
    return PrintWidthsFromFile(dataFolder + u"打印出入库查询列表宽.txt"_s, screenWidths);
}

QVector<int> PrintWidthsFromFile(const QString& path, const QVector<int>& screenWidths)
{
    bool ok = false;
    const QStringList lines = text::readLines(path, &ok);
    // When the file cannot be read, the screen widths are written to it as a starting point, one
    // per line, and used for this call.
    if (!ok) {
        QStringList out;
        for (int width : screenWidths)
            out.append(QString::number(width));
        text::writeLines(path, out);
        return screenWidths;
    }
    QVector<int> widths = screenWidths;
    // A short file leaves the remaining columns at their screen widths, and lines beyond the last
    // column are ignored.
    for (int i = 0; i < lines.size() && i < widths.size(); ++i)
        widths[i] = int(fieldtext::LeadingNumber(lines[i]));
    return widths;
}

bool StoreMovementListWidths(const QString& appFolder, const QVector<int>& widths)
{
    QStringList lines;
    for (int width : widths)
        lines.append(QString::number(width));
    return text::writeLines(appFolder + u"出入库查询列表宽.txt"_s, lines);
}
