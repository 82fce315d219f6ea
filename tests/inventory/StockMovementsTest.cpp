/*
 * Checks the rules that keep the movement table 出入库明细 in step with a product's counts: running
 * balances, warehouse and date filters, reconciling, stocktaking, and the figures behind the
 * production plan. The database cases run on the engines that allEngines() gives and return at
 * once unless ready() holds. They store products and movements with addDesk() and addMovement(),
 * call the rule and read the tables back. The cases for date steps and figures are plain tests
 * that pass their dates in, so they need no database.
 */
#include "PostingFixture.h"

#include "core/Rights.h"
#include "inventory/rules/StockMovements.h"
#include "posting/Months.h"

#include <QMap>

namespace {

class StockMovementsTest : public PostingFixture
{
protected:
    // A desk of 仓库一办公, with the columns a case gives.
    qint64 addDesk(const TestColumns& columns = {})
    {
        TestColumns all{{u"产品类别"_s, u"仓库一办公"_s}, {u"产品名称"_s, u"书桌"_s}};
        all.insert(columns);
        return addProduct(conn(), all);
    }

    // Reads in the order in which the balance is summed, 日期 and then 序号, so that the list can be
    // compared position by position. An empty 库存余数 reads as 0.
    QList<double> balances(qint64 product)
    {
        QList<double> out;
        db::Recordset rs(
            conn(), u"SELECT 库存余数 FROM 出入库明细 WHERE 产品编码=%1 ORDER BY 日期, 序号"_s.arg(
                        product));
        for (; !rs.isEOF(); rs.moveNext())
            out.append(rs.value(0).toDouble());
        return out;
    }

    // Walks the records instead of asking for COUNT(*), so a query composed by the code under test
    // can be passed in as it is, with its bound values.
    int rows(const db::BoundStatement& sql)
    {
        db::Recordset rs(conn(), sql.sql, sql.values);
        int n = 0;
        for (; !rs.isEOF(); rs.moveNext())
            ++n;
        return n;
    }
};

TEST_P(StockMovementsTest, RunningBalancePinsTheFirstRowAndFollowsDateThenKey)
{
    if (!ready())
        return;
    const qint64 p = addDesk();
    // Entered out of order: the balance follows 日期, and 序号 within a date.
    addMovement(conn(), p, u"2024-3-2"_s, 3, u"入库"_s);
    addMovement(conn(), p, u"2024-3-1"_s, 5, u"出库"_s);
    addMovement(conn(), p, u"2024-3-2"_s, 2, u"出库"_s);
    addMovement(conn(), p, u"2024-3-3"_s, 0, u"入库"_s, {{u"数量"_s, QVariant()}});
    const qint64 other = addDesk();
    addMovement(conn(), other, u"2024-3-1"_s, 7, u"入库"_s);

    EXPECT_EQ(RecomputeRunningBalance(conn(), p, false), 4);
    // The first row stands at its own 数量 whatever its direction, so the stock-out of 5 gives 5 and
    // not -5. Then 5 + 3 = 8 and 8 - 2 = 6, and the row without a 数量 counts as 0 and repeats the
    // 6.
    EXPECT_EQ(balances(p), (QList<double>{5, 8, 6, 6}));
    // The movement of 7 has no balance yet, which shows that the call kept to the product it was
    // given.
    EXPECT_EQ(balances(other), (QList<double>{0}));

    // Only the rows that differ are written the second time.
    EXPECT_EQ(RecomputeRunningBalance(conn(), p, true), 0);
    // Spoils one balance, that of the stock-out of 2. The result is the number of rows written, so
    // the repair must report 1 and leave the right rows alone.
    conn().execute(u"UPDATE 出入库明细 SET 库存余数=99 WHERE 产品编码=%1 AND 数量=2"_s.arg(p));
    EXPECT_EQ(RecomputeRunningBalance(conn(), p, true), 1);
    EXPECT_EQ(balances(p), (QList<double>{5, 8, 6, 6}));
}

TEST_P(StockMovementsTest, RunningBalanceStaysCurrentOnFractionsAndEmptyDates)
{
    if (!ready())
        return;
    const qint64 p = addDesk();
    // A row without a date runs first; fractions are stored as computed, so a second pass finds
    // nothing to write.
    addMovement(conn(), p, u"2024-3-1"_s, 0.1, u"入库"_s);
    addMovement(conn(), p, u"2024-3-1"_s, 0.2, u"入库"_s);
    addMovement(conn(), p, u"2024-3-2"_s, 1.0 / 3, u"出库"_s);
    // Databases differ in where an ascending sort puts NULL, so the empty date is pinned to come
    // first on the engines alike. It is entered last so that its 序号 cannot be what puts it there.
    addMovement(conn(), p, u"2024-1-1"_s, 2, u"出库"_s, {{u"日期"_s, QVariant()}});
    EXPECT_EQ(RecomputeRunningBalance(conn(), p, false), 4);
    const QList<double> stored = balances(p);
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0], 2); // the empty date: first, pinned to its own quantity
    EXPECT_EQ(stored[1], 2 + 0.1);
    // The expected value repeats the same additions in the same order, because floating-point sums
    // depend on their order and EXPECT_EQ compares exactly.
    EXPECT_EQ(stored[3], 2 + 0.1 + 0.2 - 1.0 / 3);
    EXPECT_EQ(RecomputeRunningBalance(conn(), p, true), 0);

    // The list in balance order tells a current list from a stale one.
    auto current = [&] {
        db::Recordset listed(
            conn(), u"SELECT * FROM 出入库明细 WHERE 产品编码=%1 ORDER BY 日期, 序号"_s.arg(p));
        const bool result = RunningBalanceCurrent(listed);
        // The check must leave the recordset on its first row, so that a caller can go on to list
        // the same records.
        EXPECT_EQ(listed.position(), 0);
        return result;
    };
    EXPECT_TRUE(current());
    // Two of the rows are stock-outs, and the condition on 日期 leaves out the undated one. That
    // empties just the last balance, so the repair below writes 1 row.
    conn().execute(u"UPDATE 出入库明细 SET 库存余数=NULL WHERE 产品编码=%1 AND 出入库='出库' "
                   u"AND 日期 IS NOT NULL"_s.arg(p));
    EXPECT_FALSE(current());
    EXPECT_EQ(RecomputeRunningBalance(conn(), p, true), 1);
    EXPECT_TRUE(current());
}

TEST_P(StockMovementsTest, ListShowsTheWarehousesTheOperatorMaySee)
{
    if (!ready())
        return;
    const qint64 p = addDesk();
    addMovement(conn(), p, u"2024-3-1"_s, 1, u"入库"_s, {{u"仓库代号"_s, u"001"_s}});
    addMovement(conn(), p, u"2024-3-1"_s, 1, u"入库"_s, {{u"仓库代号"_s, u"002"_s}});
    // Of the two rows, one is in 001 and one in 002. RIGHT_WAREHOUSE is the bit of the first
    // warehouse, and shifting it by n gives the bit of the one n places further on. With it the
    // operator sees the row of 001, but with the edition flag set the same rights list both.
    struct Case
    {
        int rights;
        bool simple;
        int listed;
    } cases[] = {
        {RIGHTS_ADMIN, false, 2},
        {RIGHT_STOCK_SLIP_QUERY | RIGHT_WAREHOUSE, false, 1},
        {RIGHT_STOCK_SLIP_QUERY | (RIGHT_WAREHOUSE << 5), false, 0}, // a warehouse not loaded
        {RIGHT_STOCK_SLIP_QUERY | RIGHT_WAREHOUSE, true, 2},
    };
    for (const Case& c : cases) {
        // The changes go into a copy, so the rights of one case reach neither the next case nor
        // the queries after the loop, which use m_context.
        CPostingContext context = m_context;
        context.rights = c.rights;
        context.simpleEdition = c.simple;
        EXPECT_EQ(rows(MovementBaseQuery(context, std::nullopt)), c.listed) << c.rights;
    }
    EXPECT_EQ(rows(MovementBaseQuery(m_context, p)), 2);
    EXPECT_TRUE(StockQueryAllowed(RIGHTS_ADMIN));
    // The query needs its own right and that of some warehouse as well. A warehouse that is not
    // loaded is enough to be allowed, although the list above is then empty.
    EXPECT_TRUE(StockQueryAllowed(RIGHT_STOCK_SLIP_QUERY | (RIGHT_WAREHOUSE << 5)));
    EXPECT_FALSE(StockQueryAllowed(RIGHT_STOCK_SLIP_QUERY));
    EXPECT_FALSE(StockQueryAllowed(RIGHT_WAREHOUSE));
}

TEST_P(StockMovementsTest, DateRangeTakesWholeDatesOnly)
{
    if (!ready())
        return;
    const qint64 p = addDesk();
    // A movement with a time of day must be found by a range given in whole days.
    addMovement(conn(), p, u"2024-1-5 10:00"_s, 1, u"入库"_s);
    addMovement(conn(), p, u"2024-1-6"_s, 2, u"出库"_s);
    QString refusal;
    // The text begins as a date and goes on as SQL. A check that read just its beginning would let
    // the rest into the condition, so the whole text has to be a date.
    EXPECT_FALSE(DateRangeCondition(u"2024-1-01#) OR (1=1"_s, u"2024-1-31"_s,
                                    MovementDirection::Both, u"日期1格式不对！"_s,
                                    u"日期2格式不对！"_s, &refusal));
    EXPECT_EQ(refusal, u"日期1格式不对！"_s);
    // The first date is good and the second has month 13, so the second message comes back, in the
    // wording the caller passed in.
    EXPECT_FALSE(DateRangeCondition(u"2024-1-1"_s, u"2024-13-45"_s, MovementDirection::Both,
                                    u"日期格1式不对！"_s, u"日期格2式不对！"_s, &refusal));
    EXPECT_EQ(refusal, u"日期格2式不对！"_s);

    const db::BoundStatement base = MovementBaseQuery(m_context, p);
    const auto both = DateRangeCondition(u"2024-1-1"_s, u"2024/1/31"_s, MovementDirection::Both, {},
                                         {}, &refusal);
    ASSERT_TRUE(both);
    // The condition is appended to the base query, and the sort after it, so both must join on
    // without a break. The second date is written with slashes and is accepted too.
    EXPECT_EQ(rows(base + *both + u" Order by 日期"_s), 2);
    const auto out =
        DateRangeCondition(u"2024-1-1"_s, u"2024-1-31"_s, MovementDirection::Out, {}, {}, &refusal);
    // Of the two movements in the range only the one of 6 January is a stock-out.
    EXPECT_EQ(rows(base + *out), 1);
}

TEST(StockMovementDates, MonthStepsAndCalendarIndexes)
{
    // A step gives the first and last day of the neighbouring month, whatever day it starts from:
    // back from 2024-3-15 is 2024-2-1 to 2024-2-29. The rows cross the end of a year both ways and
    // meet February with 29 and with 28 days.
    struct Step
    {
        QString from;
        bool forward;
        QString first;
        QString last;
    } steps[] = {
        {u"2025-1-1"_s, false, u"2024-12-1"_s, u"2024-12-31"_s},
        {u"2024-1-01"_s, true, u"2024-2-1"_s, u"2024-2-29"_s},
        {u"2023-1-1"_s, true, u"2023-2-1"_s, u"2023-2-28"_s},
        {u"2024-12-1"_s, true, u"2025-1-1"_s, u"2025-1-31"_s},
        {u"2024-3-15"_s, false, u"2024-2-1"_s, u"2024-2-29"_s},
    };
    for (const Step& s : steps) {
        QString first;
        QString last;
        ASSERT_TRUE(StepMonth(s.from, s.forward ? 1 : -1, &first, &last));
        EXPECT_EQ(first, s.first) << s.from.toStdString();
        EXPECT_EQ(last, s.last) << s.from.toStdString();
    }
    // The range ends on the given day and not at the end of the month. Its first day is written
    // with two digits, 2025-1-01, while StepMonth() writes 2024-2-1 but takes the two-digit form
    // as its input.
    const CDateRangeTexts month = CurrentMonthRange(QDate(2025, 1, 20));
    EXPECT_EQ(month.from, u"2025-1-01"_s);
    EXPECT_EQ(month.to, u"2025-1-20"_s);

    const QDate today(2024, 6, 1);
    // The index starts at 0, so the last day of a leap year is 365 and that of a common year 364.
    // A date outside the year of the second argument gives -1 and must not be used as an index.
    EXPECT_EQ(DayOfYear(QDate(2024, 1, 1), today), 0);
    EXPECT_EQ(DayOfYear(QDate(2024, 12, 31), today), 365);
    EXPECT_EQ(DayOfYear(QDate(2023, 12, 31), today), -1);
    EXPECT_EQ(DayOfYear(QDate(2025, 12, 31), QDate(2025, 1, 1)), 364);
    // The values fit the day index divided by 7 and rounded up: index 0 gives 0, 1 to 7 give 1,
    // and 365 / 7 = 52.1 gives 53. An array by week therefore needs 54 places.
    EXPECT_EQ(WeekOfYear(QDate(2024, 1, 1), today), 0);
    EXPECT_EQ(WeekOfYear(QDate(2024, 1, 2), today), 1);
    EXPECT_EQ(WeekOfYear(QDate(2024, 1, 8), today), 1);
    EXPECT_EQ(WeekOfYear(QDate(2024, 12, 31), today), 53);
}

TEST(StockMovementFigures, TotalsChartAndPlan)
{
    const QDate today(2024, 3, 20);
    CMovementFigures figures;
    figures.AddFilledRow(10, u"入库"_s, QDate(2024, 1, 1), today);
    figures.AddFilledRow(20, u"入库"_s, QDate(2024, 2, 10), today);
    figures.AddFilledRow(31, u"入库"_s, QDate(2024, 3, 10), today);
    figures.AddFilledRow(4, u"出库"_s, QDate(2023, 3, 10), today); // earlier year: no chart
    figures.AddFilledRow(6, u"出库"_s, std::nullopt, today);       // no date: totals only
    figures.AddFilledRow(std::nullopt, u"入库"_s, QDate(2024, 3, 11), today);
    // 10 + 20 + 31 = 61; the row without a quantity adds nothing. The stock-outs 4 + 6 = 10 count
    // in the total although neither of them gets into the chart.
    EXPECT_EQ(figures.inTotal, 61);
    EXPECT_EQ(figures.outTotal, 10);
    // Days are indexed from 0 but months by their own number, so 1 January is dayIn[0] and March
    // is monthIn[3].
    EXPECT_EQ(figures.dayIn[0], 10);
    EXPECT_EQ(figures.monthIn[3], 31);
    EXPECT_EQ(figures.monthInMax, 31);
    EXPECT_EQ(figures.monthOutMax, 0);
    // The plan is the average stock-in of the current month and the two before it, cut to a whole
    // number: (31 + 20 + 10) / 3 = 20.3 gives 20.
    EXPECT_EQ(figures.NextMonthPlan(today), 20);
    // January looks back to November and December of the same table.
    CMovementFigures january;
    // The sum is cut after each step: 3.9 to 3, 6.9 to 6 and 9.9 to 9, and 9 / 3 = 3.
    january.monthIn[1] = 3.9;
    january.monthIn[12] = 3.9;
    january.monthIn[11] = 3.9;
    EXPECT_EQ(january.NextMonthPlan(QDate(2024, 1, 5)), 3); // int(int(int(3.9)+3.9)+3.9) / 3

    // The content search keeps the net in inTotal and starts the day figures over only.
    figures.ResetForSearch();
    figures.AddSearchedRow(5, u"入库"_s, QDate(2024, 3, 1), today);
    figures.AddSearchedRow(2, u"出库"_s, QDate(2024, 3, 1), today);
    // The 61 of the fill is gone and the stock-out is taken off here, 5 - 2 = 3, while outTotal
    // still holds the 10 from before the search.
    EXPECT_EQ(figures.inTotal, 3);
    EXPECT_EQ(figures.outTotal, 10);
    EXPECT_EQ(figures.monthIn[3], 31);
    EXPECT_EQ(figures.dayIn[0], 0);
    // QDate::dayOfYear() starts at 1, hence the - 1: 1 March 2024 is day 61 and uses place 60.
    EXPECT_EQ(figures.dayIn[QDate(2024, 3, 1).dayOfYear() - 1], 5);
}

TEST_P(StockMovementsTest, ReconcileSetsTheWarehouseCountToTheRowsAsTheyStand)
{
    if (!ready())
        return;
    const qint64 p = addDesk({{u"仓库数"_s, 30.0}, {u"门店数"_s, 2.0}, {u"库存数"_s, 32.0}});
    addMovement(conn(), p, u"2024-3-1"_s, 50, u"入库"_s);
    addMovement(conn(), p, u"2024-3-2"_s, 15, u"出库"_s);
    // The query showed 仓库数 30 over rows of net 35. Meanwhile another workstation posts a slip
    // of +4: its row and 仓库数 alike.
    addMovement(conn(), p, u"2024-3-3"_s, 4, u"入库"_s);
    conn().execute(u"UPDATE 产品 SET 仓库数=仓库数+4, 库存数=库存数+4 WHERE 产品编码=%1"_s.arg(p));
    // The 30 and 35 are what the query showed and are out of date by now: 仓库数 is 34 and the rows
    // come to 50 - 15 + 4 = 39. The result must be 39, since writing the 35 would lose the slip
    // posted in between.
    const CReconcileResult result = ReconcileWarehouseQty(conn(), p, 30, 35);
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.report.IsEmpty());
    EXPECT_EQ(result.warehouseQty, 39);
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品 WHERE 产品编码=%1"_s.arg(p)).toDouble(), 39);
    // 库存数 stays 门店数 + 仓库数.
    EXPECT_EQ(scalar(u"SELECT 库存数 FROM 产品 WHERE 产品编码=%1"_s.arg(p)).toDouble(), 41);
    EXPECT_EQ(scalar(u"SELECT 门店数 FROM 产品 WHERE 产品编码=%1"_s.arg(p)).toDouble(), 2);
    // A product that is gone changes nothing and says nothing.
    const CReconcileResult gone = ReconcileWarehouseQty(conn(), p + 100, 30, 35);
    EXPECT_FALSE(gone.written);
    EXPECT_TRUE(gone.report.IsEmpty());
}

TEST_P(StockMovementsTest, ReconcilingMovementBelongsToNoSlip)
{
    if (!ready())
        return;
    const qint64 p = addDesk({{u"仓库数"_s, 30.0}});
    addMovement(conn(), p, u"2012-5-1"_s, 35, u"入库"_s);
    CQueryProduct product{p, u"仓库一办公"_s, u"书桌"_s, u"张"_s, u"001"_s, 30};
    // The difference is the count less the net of the rows, 30 - 35 = -5. Its sign becomes the
    // direction and its size the 数量, so the row is a stock-out of 5.
    ASSERT_TRUE(AppendReconcilingMovement(m_context, product, 30 - 35).written);
    db::Recordset rs(conn(), u"SELECT * FROM 出入库明细 WHERE 理由='盘点补齐'"_s);
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.value(u"理由"_s).toString(), u"盘点补齐"_s);
    EXPECT_EQ(rs.value(u"出入库"_s).toString(), u"出库"_s);
    EXPECT_EQ(rs.value(u"数量"_s).toDouble(), 5);
    EXPECT_EQ(rs.value(u"内部调整"_s).toString(), u"是"_s);
    EXPECT_EQ(rs.value(u"出入库单编码"_s).toInt(), 0);
    EXPECT_EQ(rs.value(u"仓库名称"_s).toString(), u"仓库一"_s);
    EXPECT_EQ(rs.value(u"日期"_s).toDate(), QDate(2012, 5, 3));
    // Here the rows are brought to the count, so 仓库数 keeps its 30. ReconcileWarehouseQty() works
    // the other way round.
    EXPECT_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 30);
}

TEST_P(StockMovementsTest, CountRowsAlwaysCarryAWarehouse)
{
    if (!ready())
        return;
    // The query's warehouse, else the product's own, else the current one (001).
    const struct
    {
        QString queried, products, expected, name;
    } cases[] = {
        {u"002"_s, u"001"_s, u"002"_s, u"仓库二"_s},
        {QString(), u"002"_s, u"002"_s, u"仓库二"_s},
        {QString(), QString(), u"001"_s, u"仓库一"_s},
    };
    for (const auto& c : cases) {
        // The rows are looked up below by 理由 alone, so those of the pass before have to go first.
        conn().execute(u"DELETE FROM 出入库明细"_s);
        const qint64 p = addDesk({{u"仓库数"_s, 30.0}, {u"仓库代号"_s, c.products}});
        addMovement(conn(), p, u"2012-5-1"_s, 25, u"入库"_s);
        CQueryProduct product{p, u"仓库一办公"_s, u"书桌"_s, u"张"_s, c.queried, 30};
        ASSERT_TRUE(AppendReconcilingMovement(m_context, product, 5).written);
        // The count replaces the rows so far, the 盘点补齐 of 5 among them. The one found at the end
        // is therefore from the second call, and both rows have chosen their warehouse after a
        // change of the table.
        ASSERT_FALSE(TakeStock(m_context, product).Refused());
        // The count's one row of 30 against a 仓库数 of 25: a stock-out of 5.
        conn().execute(u"UPDATE 产品 SET 仓库数=25 WHERE 产品编码=%1"_s.arg(p));
        // The struct is a copy of what the query listed and does not follow the UPDATE.
        product.warehouseQty = 25;
        ASSERT_TRUE(AppendReconcilingMovement(m_context, product, -5).written);
        const QString sql = u"SELECT 仓库代号, 仓库名称 FROM 出入库明细 WHERE 理由='%1'"_s;
        for (const QString& reason : {u"盘点"_s, u"盘点补齐"_s}) {
            db::Recordset rs(conn(), sql.arg(reason));
            ASSERT_FALSE(rs.isEOF()) << reason.toStdString();
            EXPECT_EQ(rs.value(0).toString(), c.expected) << c.products.toStdString();
            EXPECT_EQ(rs.value(1).toString(), c.name) << c.products.toStdString();
        }
    }
}

TEST_P(StockMovementsTest, SlipCheckRepairsHeadersAndNamesTheBrokenRow)
{
    if (!ready())
        return;
    conn().execute(u"INSERT INTO 出入库单 (出入库单编码, 仓库代号) VALUES (12, '')"_s);
    conn().execute(u"INSERT INTO 出入库单 (出入库单编码, 仓库代号) VALUES (13, '002')"_s);
    // A movement with slip number 0 belongs to no slip and needs no header. Slip 12 has a header
    // without warehouse or direction, and the check fills in both from its movement.
    const QVector<CListedMovement> sound = {{u"0"_s, u"001"_s, u"入库"_s},
                                            {u"12"_s, u"001"_s, u"出库"_s},
                                            {u"13"_s, u"002"_s, u"入库"_s}};
    EXPECT_FALSE(CheckSlipHeaders(conn(), sound).Refused());
    EXPECT_EQ(scalar(u"SELECT 仓库代号 FROM 出入库单 WHERE 出入库单编码=12"_s).toString(),
              u"001"_s);
    EXPECT_EQ(scalar(u"SELECT 出入库 FROM 出入库单 WHERE 出入库单编码=12"_s).toString(), u"出库"_s);

    // Slip 99 has no header. The refusal gives its place in the list counted from 1, so the sound
    // row before it makes it 第2行.
    const QVector<CListedMovement> broken = {{u"13"_s, u"002"_s, u"入库"_s},
                                             {u"99"_s, u"001"_s, u"入库"_s}};
    const CReport report = CheckSlipHeaders(conn(), broken);
    EXPECT_EQ(report.RefusalText(), u"第2行，出入库单编码为99的记录有问题(建议删除)！"_s);
}

TEST_P(StockMovementsTest, StocktakingLeavesOneCountBelongingToNoSlip)
{
    if (!ready())
        return;
    const qint64 p = addDesk({{u"仓库数"_s, 40.0}});
    const qint64 first = addMovement(conn(), p, u"2012-4-1"_s, 7, u"入库"_s,
                                     {{u"出入库单编码"_s, 9},
                                      {u"单据编号"_s, u"A7"_s},
                                      {u"产品编号"_s, u"S1"_s},
                                      {u"备注"_s, u"x"_s}});
    // Gives the product ten rows in both directions, so that leaving just one is a real
    // replacement.
    for (int i = 0; i < 9; ++i)
        addMovement(conn(), p, u"2012-4-2"_s, 1, i % 2 ? u"入库"_s : u"出库"_s);
    const qint64 other = addDesk();
    addMovement(conn(), other, u"2012-4-2"_s, 1, u"入库"_s);

    CQueryProduct product{p, u"仓库一办公"_s, u"书桌"_s, u"张"_s, u"001"_s, 40};
    TakeStock(m_context, product);
    db::Recordset rs(conn(), u"SELECT * FROM 出入库明细 WHERE 产品编码=%1"_s.arg(p));
    ASSERT_FALSE(rs.isEOF());
    // The count takes over the product's first row: 序号 stays, and what tied the row to slip 9 and
    // to a single piece is emptied.
    EXPECT_EQ(rs.value(u"序号"_s).toLongLong(), first);
    EXPECT_EQ(rs.value(u"理由"_s).toString(), u"盘点"_s);
    EXPECT_EQ(rs.value(u"数量"_s).toDouble(), 40);
    EXPECT_EQ(rs.value(u"库存余数"_s).toDouble(), 40);
    EXPECT_EQ(rs.value(u"出入库"_s).toString(), u"入库"_s);
    EXPECT_EQ(rs.value(u"出入库单编码"_s).toInt(), 0);
    EXPECT_EQ(rs.value(u"单据编号"_s).toString(), QString());
    EXPECT_EQ(rs.value(u"产品编号"_s).toString(), QString());
    EXPECT_EQ(rs.value(u"日期"_s).toDate(), QDate(2012, 5, 3));
    rs.moveNext();
    EXPECT_TRUE(rs.isEOF());
    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 WHERE 出入库单编码=9"_s), 0);
    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 WHERE 产品编码=%1"_s.arg(other)), 1);

    // A product counted at 0 keeps no movement at all.
    conn().execute(u"UPDATE 产品 SET 仓库数=0 WHERE 产品编码=%1"_s.arg(p));
    // The product's count is set to 0 in the table and in the struct, so that both say the same.
    product.warehouseQty = 0;
    ASSERT_FALSE(TakeStock(m_context, product).Refused());
    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 WHERE 产品编码=%1"_s.arg(p)), 0);
}

// A count is the warehouses': the shop's rows (code 000, or the store word 门店 of rows stored
// with another code) stay as they are, and so does what transfers moved into the shop, as one
// shop row, however the warehouses' rows are replaced. A count below 0 is a row of its own too,
// so that the warehouses' rows always add up to 仓库数.
TEST_P(StockMovementsTest, StocktakingCountsTheWarehousesAndKeepsTheShopsRows)
{
    if (!ready())
        return;
    struct CTransfer
    {
        QString reason;
        QString direction;
        double quantity;
    };
    // A transfer is written from the warehouse's side, so the shop's row turns it round. In the
    // first case 4 go out to the shop and 1 comes back, which leaves the shop 4 - 1 = 3, an 入库 of
    // 3. A net of 0 leaves no row.
    const struct
    {
        const char* name;
        double count;
        QVector<CTransfer> transfers;
        QString shopRow; // 出入库|数量 of the shop's row of transfers; empty: none
    } cases[] = {
        {"transfers both ways",
         5,
         {{u"仓库->门店"_s, u"出库"_s, 4}, {u"门店->仓库"_s, u"入库"_s, 1}},
         u"入库|3"_s},
        {"more back to the warehouse", 5, {{u"门店->仓库"_s, u"入库"_s, 2}}, u"出库|2"_s},
        {"transfers that cancel out",
         5,
         {{u"仓库->门店"_s, u"出库"_s, 2}, {u"门店->仓库"_s, u"入库"_s, 2}},
         QString()},
        {"a count of 0", 0, {{u"仓库->门店"_s, u"出库"_s, 4}}, u"入库|4"_s},
        {"a count below 0", -2, {}, QString()},
    };
    // Adds stock-ins and takes off stock-outs. Where no row matches, SUM gives NULL, which reads
    // as 0, the right answer for a count of 0.
    auto sum = [this](qint64 product, const QString& where) {
        return scalar(u"SELECT SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE -数量 END) FROM "
                      "出入库明细 WHERE 产品编码=%1 AND "_s.arg(product) +
                      where)
            .toDouble();
    };
    const QString shop = u"(仓库代号='000' OR 仓库名称='门店')"_s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 p = addDesk({{u"仓库数"_s, c.count}, {u"门店数"_s, 2.0}});
        auto at = [&](const QString& store, const QString& code) {
            return TestColumns{{u"仓库名称"_s, store}, {u"仓库代号"_s, code}};
        };
        const qint64 sold =
            addMovement(conn(), p, u"2012-4-1"_s, 3, u"出库"_s, at(u"门店"_s, u"000"_s));
        // This is the earliest of the warehouses' rows, although a shop row was entered before it.
        // The count must take this row's place.
        const qint64 first =
            addMovement(conn(), p, u"2012-4-1"_s, 10, u"入库"_s, at(u"仓库一"_s, u"001"_s));
        // A shop row by its name alone, as its code is a warehouse's. A rule that looked only at
        // the code would replace it.
        const qint64 olderShop =
            addMovement(conn(), p, u"2012-4-2"_s, 2, u"入库"_s, at(u"门店"_s, u"001"_s));
        for (const CTransfer& t : c.transfers) {
            TestColumns columns = at(u"仓库二"_s, u"002"_s);
            columns.insert(u"理由"_s, t.reason);
            columns.insert(u"内部调整"_s, u"是"_s);
            // Slip 4 marks the transfers, and the last check of the pass looks for rows that still
            // carry it.
            columns.insert(u"出入库单编码"_s, 4);
            addMovement(conn(), p, u"2012-4-2"_s, t.quantity, t.direction, columns);
        }
        addMovement(conn(), p, u"2012-4-3"_s, 2, u"出库"_s, at(u"仓库二"_s, u"002"_s));

        TakeStock(m_context, {p, u"仓库一办公"_s, u"书桌"_s, u"张"_s, u"001"_s, c.count});
        // The shop's own rows stay as they were.
        EXPECT_EQ(
            rows(u"SELECT * FROM 出入库明细 WHERE 序号 IN (%1, %2) AND 产品编码=%3"_s.arg(sold)
                     .arg(olderShop)
                     .arg(p)),
            2);
        // The warehouses' rows are the count, in the place of the first of them.
        EXPECT_DOUBLE_EQ(sum(p, u"NOT "_s + shop), c.count);
        // A count of 0 leaves no count row behind, so there is nothing to look up.
        if (c.count != 0) {
            EXPECT_EQ(scalar(u"SELECT 序号 FROM 出入库明细 WHERE 理由='盘点' AND 仓库代号='001' "
                             "AND 产品编码=%1"_s.arg(p))
                          .toLongLong(),
                      first);
            // For the count of -2 the row holds 数量 -2 itself. As the signed sum above is -2 as
            // well, its direction must be 入库.
            EXPECT_DOUBLE_EQ(
                scalar(u"SELECT 数量 FROM 出入库明细 WHERE 序号=%1"_s.arg(first)).toDouble(),
                c.count);
        }
        // The sale has code 000 too and is left out by its key. The older shop row has code 001,
        // so what remains is the row made from the transfers.
        db::Recordset shopRow(
            conn(), u"SELECT 出入库, 数量, 理由, 备注, 仓库名称, 内部调整 FROM 出入库明细 "
                    "WHERE 产品编码=%1 AND 仓库代号='000' AND 序号<>%2"_s.arg(p)
                        .arg(sold));
        if (c.shopRow.isEmpty()) {
            EXPECT_TRUE(shopRow.isEOF());
        } else {
            ASSERT_FALSE(shopRow.isEOF());
            EXPECT_EQ(shopRow.value(0).toString() + u'|' + shopRow.value(1).toString(), c.shopRow);
            EXPECT_EQ(shopRow.value(2).toString(), u"盘点"_s);
            EXPECT_EQ(shopRow.value(3).toString(), u"门店与仓库之间的调拨"_s);
            EXPECT_EQ(shopRow.value(4).toString(), u"门店"_s);
            EXPECT_EQ(shopRow.value(5).toString(), u"是"_s);
        }
        // No transfer is left among the warehouses' rows.
        EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 WHERE 产品编码=%1 AND 出入库单编码=4"_s.arg(p)),
                  0);
    }
}

TEST_P(StockMovementsTest, PlanGoesIntoNextMonthAndTheMonthPlan)
{
    if (!ready())
        return;
    const qint64 p = addDesk({{u"规格型号"_s, u"60x40"_s}, {u"序号"_s, u"7"_s}});
    CPostingContext december = m_context;
    // In December the next month is January, so the plan has to land in [1月].
    december.now = QDateTime(QDate(2012, 12, 5), QTime(9, 0));
    // A plan of 0 is refused and leaves no row, so an empty plan cannot overwrite one made
    // earlier.
    EXPECT_FALSE(AddToProductionPlan(december, p, u"仓库一办公"_s, 0));
    EXPECT_EQ(rows(u"SELECT * FROM 生产计划表"_s), 0);

    EXPECT_TRUE(AddToProductionPlan(december, p, u"仓库一办公"_s, 18));
    EXPECT_TRUE(AddToProductionPlan(december, p, u"仓库一办公"_s, 25)); // overwrites
    EXPECT_EQ(rows(u"SELECT * FROM 生产计划表"_s), 1);
    EXPECT_EQ(scalar(u"SELECT 月计划 FROM 生产计划表"_s).toInt(), 25);
    // The plan names a product with its 规格型号 in brackets and takes its 排序号 from the product's 序号,
    // so both have to be set on the desk above.
    EXPECT_EQ(scalar(u"SELECT 产品名称 FROM 生产计划表"_s).toString(), u"书桌(60x40)"_s);
    EXPECT_EQ(scalar(u"SELECT 排序号 FROM 生产计划表"_s).toInt(), 7);
    EXPECT_EQ(rows(u"SELECT * FROM 生产计划月表"_s), 1);
    EXPECT_EQ(scalar(u"SELECT [1月] FROM 生产计划月表"_s).toInt(), 25);
    // The month in which the plan is made stays empty.
    EXPECT_TRUE(scalar(u"SELECT [12月] FROM 生产计划月表"_s).isNull());
    EXPECT_FALSE(AddToProductionPlan(december, p + 100, u"x"_s, 5));
}

INSTANTIATE_TEST_SUITE_P(Engines, StockMovementsTest, allEngines(), EngineParamName());

} // namespace
