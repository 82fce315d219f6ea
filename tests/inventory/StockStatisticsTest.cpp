/*
 * Runs the stock statistics over a list of products and a date range, then checks the cells handed
 * back for the list as well as the figures stored in 产品. The fixture adds movements around March
 * 2024, starts the run with a hook for further writes and a progress callback, and reads the
 * stored columns back as one string. The cases cover the recount itself, counts that changed after
 * the list was filled or while the run is going on, and refusals that must store nothing.
 */
#include "InventoryFixture.h"

#include "inventory/rules/StockStatistics.h"
#include "posting/StockPosting.h"

namespace {

class StockStatisticsTest : public InventoryFixture
{
protected:
    // Before March: in 10 and 5, out 3. In March: in 4, out 2 @3.5 and 1 @4 (on the last day
    // at midnight). Later on the last day and after March: not counted.
    void addYear(qint64 p)
    {
        // For March this gives an opening of 10 + 5 - 3 = 12, in 4, out 2 + 1 = 3 and an amount of
        // 2 * 3.5 + 1 * 4 = 11, so the movements lead to 12 + 4 - 3 = 13. The February price of 9
        // must not reach the amount.
        addMovement(conn(), p, u"2024-1-5"_s, 10, u"入库"_s);
        addMovement(conn(), p, u"2024-2-1"_s, 5, u"入库"_s);
        addMovement(conn(), p, u"2024-2-10"_s, 3, u"出库"_s, {{u"单价"_s, 9}});
        addMovement(conn(), p, u"2024-3-5"_s, 4, u"入库"_s);
        addMovement(conn(), p, u"2024-3-10"_s, 2, u"出库"_s, {{u"单价"_s, 3.5}});
        addMovement(conn(), p, u"2024-3-31"_s, 1, u"出库"_s, {{u"单价"_s, 4}});
        addMovement(conn(), p, u"2024-3-31 08:00:00"_s, 100, u"入库"_s);
        addMovement(conn(), p, u"2024-4-1"_s, 50, u"出库"_s);
    }

    // The outer optional is empty when the whole run is refused. Otherwise there is one entry for
    // each row, and the inner optional is empty for a row without a usable product code.
    std::optional<QVector<std::optional<CStatisticsCells>>> run(QVector<CStatisticsRow> rows,
                                                                CReport& report,
                                                                const QString& from = u"2024-3-1"_s,
                                                                const QString& to = u"2024-3-31"_s)
    {
        CStatisticsRun r;
        r.context = m_context;
        r.rows = std::move(rows);
        r.from = from;
        r.to = to;
        // Copied when the run is built, so a test has to set the hook before it calls run().
        r.alsoWrite = m_alsoWrite;
        r.progress = [this](int row) { m_progress << row; };
        return RunStockStatistics(r, report);
    }

    // Columns are joined by bars and a null shows as nothing: 4|3|11|12||13|13 has no 门店数.
    QString stored(qint64 p)
    {
        return rows(u"SELECT 入库数, 出库数, 出库金额, 上期盘存, 门店数, 仓库数, 库存数 FROM 产品 "
                    u"WHERE 产品编码=%1"_s.arg(p))
            .value(0);
    }

    std::function<void()> m_alsoWrite;
    QList<int> m_progress;
};

TEST_P(StockStatisticsTest, RecountsTheRangeAndStoresTheFiguresWithTheCheck)
{
    if (!ready())
        return;
    // Both products get the same movements, which lead to 13; only the stored count differs, so
    // one must agree and the other not.
    const qint64 agrees = addProduct(conn(), u"书桌"_s, {{u"仓库数"_s, 13}, {u"库存数"_s, 13}});
    const qint64 differs = addProduct(conn(), u"书柜"_s, {{u"仓库数"_s, 12}, {u"库存数"_s, 12}});
    addYear(agrees);
    addYear(differs);
    // Has no movements, and its 库存数 of 6 does not match 2 + 3.
    const qint64 idle =
        addProduct(conn(), u"椅子"_s,
                   {{u"门店数"_s, 2}, {u"仓库数"_s, 3}, {u"库存数"_s, 6}, {u"入库数"_s, 8}});
    const qint64 fraction =
        addProduct(conn(), u"板材"_s, {{u"仓库数"_s, 2.25}, {u"库存数"_s, 2.25}});
    addMovement(conn(), fraction, u"2024-2-1"_s, 2.25, u"入库"_s);
    const qint64 unlisted = addProduct(conn(), u"凳子"_s, {{u"入库数"_s, 7}});
    addMovement(conn(), unlisted, u"2024-3-2"_s, 1, u"入库"_s);

    CReport report;
    // The blank code and 12a yield no cells but keep their places in the result, while the spaces
    // around the last code are accepted.
    const auto cells = run({{QString::number(agrees), u"13"_s},
                            {QString::number(differs), u"12"_s},
                            {u""_s, u""_s},
                            {QString::number(idle), u"6"_s},
                            {u"12a"_s, u""_s},
                            {u" %1 "_s.arg(fraction), u"2.25"_s}},
                           report);
    ASSERT_TRUE(cells) << report.RefusalText().toStdString();
    ASSERT_EQ(cells->size(), 6);
    EXPECT_FALSE((*cells)[2]);
    EXPECT_FALSE((*cells)[4]);

    struct Expected
    {
        int row;
        QString in, out, amount, opening, warehouse, stock;
        bool agrees;
        QString stored;
    };
    // Without movements in the range, in, out and amount are blank in the list but stored as 0.
    // The idle product gets 2 + 3 = 5 in place of the listed 6 and does not agree, as its
    // movements lead to 0.
    const QVector<Expected> expected = {
        {0, u"4"_s, u"3"_s, u"11"_s, u"12"_s, u"13"_s, u"13"_s, true, u"4|3|11|12||13|13"_s},
        {1, u"4"_s, u"3"_s, u"11"_s, u"12"_s, u"12"_s, u"12"_s, false, u"4|3|11|12||12|12"_s},
        {3, u""_s, u""_s, u""_s, u"0"_s, u"3"_s, u"5.000000"_s, false, u"0|0|0|0|2|3|5"_s},
        {5, u""_s, u""_s, u""_s, u"2.250000"_s, u"2.250000"_s, u"2.25"_s, true,
         u"0|0|0|2.25||2.25|2.25"_s},
    };
    // Indexed by list row; the zeros hold the places of the two rows that have no product.
    const QVector<qint64> products = {agrees, differs, 0, idle, 0, fraction};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.row);
        const CStatisticsCells& c = *(*cells)[e.row];
        EXPECT_EQ(c.in, e.in);
        EXPECT_EQ(c.out, e.out);
        EXPECT_EQ(c.amount, e.amount);
        EXPECT_EQ(c.opening, e.opening);
        EXPECT_EQ(c.warehouseQty, e.warehouse);
        EXPECT_EQ(c.stockQty, e.stock);
        EXPECT_EQ(c.agrees, e.agrees);
        EXPECT_EQ(stored(products[e.row]), e.stored);
    }
    EXPECT_EQ(productValue(unlisted, u"入库数"_s), 7); // only the listed products
    // Progress is reported for skipped rows too.
    EXPECT_EQ(m_progress, (QList<int>{0, 1, 2, 3, 4, 5}));
    // One log row for the whole run, not one for each product.
    EXPECT_EQ(count(u"操作记录"_s, u"操作模块='库存' AND 操作内容='保存'"_s), 1);
}

TEST_P(StockStatisticsTest, StoresCountsAsTheyAreNowNotAsTheListShowedThem)
{
    if (!ready())
        return;
    // The list was filled at 门店 2 / 仓库 3; a split elsewhere has since moved 仓库数 to 7.
    const qint64 p =
        addProduct(conn(), u"门板"_s, {{u"门店数"_s, 2}, {u"仓库数"_s, 7}, {u"库存数"_s, 9}});
    addMovement(conn(), p, u"2024-3-2"_s, 4, u"入库"_s);
    CReport report;
    // The list still says 5, from 2 + 3. The run must read the product again and store 2 + 7 = 9.
    const auto cells = run({{QString::number(p), u"5"_s}}, report);
    ASSERT_TRUE(cells);
    EXPECT_EQ((*cells)[0]->warehouseQty, u"7"_s);
    EXPECT_EQ((*cells)[0]->stockQty, u"9.000000"_s);
    EXPECT_EQ(stored(p), u"4|0|0|0|2|7|9"_s);
}

TEST_P(StockStatisticsTest, ASlipPostedElsewhereDuringTheRunKeepsItsCounts)
{
    // The server's workstations post at once; a local file has one writer at a time.
    if (!ready() || GetParam() != Engine::Postgres)
        return;
    const qint64 p =
        addProduct(conn(), u"门板"_s, {{u"门店数"_s, 1}, {u"仓库数"_s, 3}, {u"库存数"_s, 4}});
    auto workstation = other();
    bool posted = false;
    // Set up by hand because run() installs its own progress callback, and this test needs that
    // callback to post a slip.
    CStatisticsRun r;
    r.context = m_context;
    r.rows = {{QString::number(p), u"4"_s}};
    r.from = u"2024-3-1"_s;
    r.to = u"2024-3-31"_s;
    // Posts and commits on a second connection while the run is under way. The callback runs on
    // the run's own thread, so if the run already held this product's row here, the update would
    // wait for a lock that could never be released.
    r.progress = [&](int) {
        db::Transaction transaction(*workstation);
        CProductPosting slip;
        slip.code = p;
        slip.warehouseDelta = 5;
        slip.inDelta = 5;
        posted = PostProductFigures(*workstation, slip);
        transaction.commit();
    };
    CReport report;
    const auto cells = RunStockStatistics(r, report);
    ASSERT_TRUE(cells && posted);
    EXPECT_EQ((*cells)[0]->warehouseQty, u"8"_s);
    // 仓库数 keeps the posted 5, 3 + 5 = 8, and the total follows with 1 + 8 = 9. 入库数 is 0 although
    // the posting added 5: it is recounted from the movements, and there are none.
    EXPECT_EQ(stored(p), u"0|0|0|0|1|8|9"_s);
}

TEST_P(StockStatisticsTest, RefusalsStoreNothing)
{
    if (!ready())
        return;
    const qint64 p = addProduct(conn(), u"书桌"_s, {{u"入库数"_s, 8}});
    addMovement(conn(), p, u"2024-3-2"_s, 4, u"入库"_s);
    struct Case
    {
        QString from, to, message;
        bool editRefused;
    };
    // An impossible month, a date followed by other text, and valid dates where the extra write
    // refuses.
    const QVector<Case> cases = {
        {u"2024-13-01"_s, u"2024-3-31"_s, u"日期1格式不对！"_s, false},
        {u"2024-3-1"_s, u"2024-3-1#) OR (1=1"_s, u"日期2格式不对！"_s, false},
        {u"2024-3-1"_s, u"2024-3-31"_s, u"改不了"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Throws from inside the run, and its message must come back as the refusal. The case is
        // captured by reference, which holds because the hook is used only within this pass of the
        // loop.
        m_alsoWrite = [&c] {
            if (c.editRefused)
                throw CRefusal(c.message);
        };
        CReport report;
        EXPECT_FALSE(run({{QString::number(p), u""_s}}, report, c.from, c.to));
        EXPECT_EQ(report.RefusalText(), c.message);
        // Still 8; a run that went through would have stored the 4 from the March movement.
        EXPECT_EQ(productValue(p, u"入库数"_s), 8);
        EXPECT_EQ(count(u"操作记录"_s, u"操作模块='库存'"_s), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StockStatisticsTest, allEngines(), EngineParamName());

} // namespace
