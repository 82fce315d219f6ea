/*
 * Runs the year-end carry-forward with the clock set in January 2024 and checks what remains of
 * the rows dated before that year. Older movements shrink to opening rows dated 2023-12-31, one
 * for the warehouses and one for the shop where it has stock, and older documents go unless they
 * are still unsettled. The returned hash gives each product's total opening. Further cases repeat
 * the run, which must change nothing, and break it off midway, which must leave the tables as they
 * were.
 */
#include "InventoryFixture.h"

#include "inventory/rules/YearEndStock.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class YearEndStockTest : public InventoryFixture
{
protected:
    // The clock is set after the base setup so that the setup cannot replace it. It decides which
    // year is closed: rows before 2024-01-01 are carried.
    void SetUp() override
    {
        InventoryFixture::SetUp();
        m_context.now = QDateTime(QDate(2024, 1, 15), QTime(10, 0));
    }

    // Ordered by key, so a kept row comes before the rows entered after it, whatever their dates
    // are.
    QStringList movements(qint64 p)
    {
        return rows(u"SELECT 序号, 日期, 数量, 理由, 备注, 出入库, 出入库单编码, 单据编号, 单价, "
                    u"产品名称 FROM 出入库明细 WHERE 产品编码=%1 ORDER BY 序号"_s.arg(p));
    }

    QString dateOf(qint64 key)
    {
        return scalar(u"SELECT 日期 FROM 出入库明细 WHERE 序号=%1"_s.arg(key))
            .toDateTime()
            .date()
            .toString(Qt::ISODate);
    }
};

// Touches no table, so it does not ask ready(). A chosen product class is refused; an empty
// choice, meaning all products, is not.
TEST_P(YearEndStockTest, MessagesOfTheButton)
{
    EXPECT_EQ(YearEndRefusal(u"仓库一家具"_s), u"必须选择全部产品才能盘点！"_s);
    EXPECT_FALSE(YearEndRefusal(QString()));
    EXPECT_TRUE(YearEndQuestion().startsWith(u"　　　　　　请做好备份再盘点！！！\r\n\r\n"_s));
}

TEST_P(YearEndStockTest, OlderMovementsBecomeOneOpeningRowPerProduct)
{
    if (!ready())
        return;
    // Its older rows give 10 + 5 - 3 = 12. The cost price becomes the price of the opening row.
    const qint64 desk = addProduct(conn(), u"书桌"_s, {{u"成本价"_s, 7.5}, {u"仓库数"_s, 9}});
    // Entered out of date order: the kept row is the first stock-in by key.
    const qint64 kept =
        addMovement(conn(), desk, u"2023-6-1"_s, 10, u"入库"_s,
                    {{u"出入库单编码"_s, 4}, {u"单据编号"_s, u"A7"_s}, {u"产品名称"_s, u"书桌"_s}});
    addMovement(conn(), desk, u"2023-2-1"_s, 5, u"入库"_s);
    addMovement(conn(), desk, u"2023-1-1"_s, 3, u"出库"_s);
    const qint64 thisYear = addMovement(conn(), desk, u"2024-1-2"_s, 1, u"出库"_s);

    const qint64 outs = addProduct(conn(), u"书柜"_s); // no cost price
    // With no stock-in to keep, the first stock-out becomes the opening: it turns into 入库 with the
    // negative quantity -2 - 0.5 = -2.5.
    const qint64 firstOut = addMovement(conn(), outs, u"2023-3-1"_s, 2, u"出库"_s);
    addMovement(conn(), outs, u"2023-4-1"_s, 0.5, u"出库"_s);

    // A zero balance leaves no row, also when its kept row is an earlier carry-forward.
    const qint64 zero = addProduct(conn(), u"椅子"_s);
    addMovement(conn(), zero, u"2022-12-31"_s, 5, u"入库"_s, {{u"理由"_s, u"上年度盘点"_s}});
    addMovement(conn(), zero, u"2023-5-1"_s, 5, u"出库"_s);

    const qint64 fraction = addProduct(conn(), u"板材"_s);
    addMovement(conn(), fraction, u"2023-5-1"_s, 2.5, u"入库"_s);
    // Moved only in the new year, so it gets no opening and is missing from the returned hash.
    const qint64 fresh = addProduct(conn(), u"凳子"_s);
    addMovement(conn(), fresh, u"2024-1-3"_s, 2, u"入库"_s);

    int steps = 0;
    const QHash<qint64, QString> openings = CarryStockForward(m_context, [&steps] { ++steps; });
    // Whole quantities come back without decimals and others with six. The product with a zero
    // balance is in the hash although no row is left for it.
    EXPECT_EQ(openings.value(desk), u"12"_s);
    EXPECT_EQ(openings.value(outs), u"-2.500000"_s);
    EXPECT_EQ(openings.value(zero), u"0"_s);
    EXPECT_EQ(openings.value(fraction), u"2.500000"_s);
    EXPECT_FALSE(openings.contains(fresh));
    // One step for each of the four products with older movements, the zero balance included, and
    // ten for the passes that follow.
    EXPECT_EQ(steps, 4 + 10);

    const QString k = QString::number(kept);
    EXPECT_EQ(
        movements(desk),
        (QStringList{k + u"|2023-12-31T00:00:00.000|12|上年度盘点|2023年度盘存|入库|0||7.5|书桌"_s,
                     QString::number(thisYear) + u"|2024-01-02T00:00:00.000|1|||出库|0|||"_s}));
    // No cost price gives a price of 0, and the name stays blank because the kept row had none.
    EXPECT_EQ(movements(outs),
              (QStringList{QString::number(firstOut) +
                           u"|2023-12-31T00:00:00.000|-2.5|上年度盘点|2023年度盘存|"
                           u"入库|0||0|"_s}));
    EXPECT_TRUE(movements(zero).isEmpty());
    EXPECT_EQ(movements(fraction).value(0).section(u'|', 2, 2), u"2.5"_s);
    EXPECT_EQ(movements(fresh).size(), 1);
    EXPECT_EQ(productValue(desk, u"仓库数"_s), 9); // 产品 untouched

    // A second run in the same year changes nothing.
    const QStringList before = rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s);
    // The opening row is itself dated before 2024, so it is carried again and must come out as the
    // same 12.
    EXPECT_EQ(CarryStockForward(m_context).value(desk), u"12"_s);
    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s), before);
}

// The shop's rows and the warehouses' are carried apart, each as 门店数 and 仓库数 count them:
// a transfer is the warehouse's row and the shop's share of it goes to the shop's opening, which
// is written where the shop had transfers but no row of its own.
TEST_P(YearEndStockTest, TheShopAndTheWarehousesCarryTheirOwnOpenings)
{
    if (!ready())
        return;
    // The reason is left out when none is given, so only the rows meant as transfers have one.
    auto at = [](const QString& store, const QString& code, const QString& reason = {}) {
        TestColumns columns{{u"仓库名称"_s, store}, {u"仓库代号"_s, code}};
        if (!reason.isEmpty())
            columns.insert(u"理由"_s, reason);
        return columns;
    };
    const qint64 desk = addProduct(conn(), u"书桌"_s, {{u"成本价"_s, 7.5}});
    const qint64 warehouseKept =
        addMovement(conn(), desk, u"2023-2-1"_s, 10, u"入库"_s, at(u"仓库一"_s, u"001"_s));
    const qint64 shopKept =
        addMovement(conn(), desk, u"2023-2-2"_s, 6, u"入库"_s, at(u"门店"_s, u"000"_s));
    addMovement(conn(), desk, u"2023-3-1"_s, 2, u"出库"_s, at(u"门店"_s, u"000"_s));
    // A shop row stored with the product's own code still names the shop.
    addMovement(conn(), desk, u"2023-3-2"_s, 1, u"入库"_s, at(u"门店"_s, u"001"_s));
    // Entered once, as the warehouse's row, but counted twice: 3 less for the warehouse and 3 more
    // for the shop. The next row does the reverse with 1.
    addMovement(conn(), desk, u"2023-4-1"_s, 3, u"出库"_s,
                at(u"仓库二"_s, u"002"_s, u"仓库->门店"_s));
    addMovement(conn(), desk, u"2023-4-2"_s, 1, u"入库"_s,
                at(u"仓库一"_s, u"001"_s, u"门店->仓库"_s));

    // Only transfers: the shop's opening is a row of its own.
    const qint64 chair = addProduct(conn(), u"椅子"_s, {{u"成本价"_s, 2.0}});
    // 5 came in and 4 went on to the shop, so the warehouse opens with 1 and the shop with 4. The
    // shop has no row here that could be kept.
    const qint64 chairKept =
        addMovement(conn(), chair, u"2023-5-1"_s, 5, u"入库"_s, at(u"仓库一"_s, u"001"_s));
    addMovement(conn(), chair, u"2023-5-2"_s, 4, u"出库"_s,
                at(u"仓库一"_s, u"001"_s, u"仓库->门店"_s));

    const QHash<qint64, QString> openings = CarryStockForward(m_context);
    // 仓库数 10 - 3 + 1 = 8, 门店数 6 - 2 + 1 + 3 - 1 = 7.
    EXPECT_EQ(openings.value(desk), u"15"_s);
    EXPECT_EQ(openings.value(chair), u"5"_s);
    // The tail of an expected opening row after its key: %1 is the quantity and %2 the price. It
    // ends at the bar before the product name, which is blank in a kept row that had none.
    const QString opening = u"|2023-12-31T00:00:00.000|%1|上年度盘点|2023年度盘存|入库|0||%2|"_s;
    const QString shopOpening =
        u"SELECT 仓库名称, 仓库代号 FROM 出入库明细 WHERE 产品编码=%1 AND 仓库代号='000'"_s;
    EXPECT_EQ(movements(desk),
              (QStringList{QString::number(warehouseKept) + opening.arg(8).arg(7.5),
                           QString::number(shopKept) + opening.arg(7).arg(7.5)}));
    EXPECT_EQ(rows(shopOpening.arg(desk)), QStringList{u"门店|000"_s});
    const QStringList chairRows = movements(chair);
    // Asserted, as the lines below index both rows.
    ASSERT_EQ(chairRows.size(), 2);
    EXPECT_EQ(chairRows[0], QString::number(chairKept) + opening.arg(1).arg(2));
    // The shop's row is new and its key is not known beforehand, so the comparison starts after
    // the key, and mid(1) drops the bar that went with it. Unlike a kept row, the new one is given
    // the product's name.
    EXPECT_EQ(chairRows[1].section(u'|', 1), opening.arg(4).arg(2).mid(1) + u"椅子"_s);
    EXPECT_EQ(rows(shopOpening.arg(chair)), QStringList{u"门店|000"_s});

    // A second run in the same year changes nothing.
    const QStringList before = rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s);
    // The two openings of 8 and 7 are carried again side by side and are not merged into one.
    EXPECT_EQ(CarryStockForward(m_context).value(desk), u"15"_s);
    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s), before);
}

TEST_P(YearEndStockTest, OlderDocumentsGoAsTheirSettlementSays)
{
    if (!ready())
        return;
    struct Case
    {
        QString table;
        Columns columns;
        // Whether the row is still there after the run.
        bool stays;
    };
    const QString old = u"2023-11-5"_s;
    // Purchase and sales headers go when the paid amount equals the due amount, and their lines go
    // unless they are marked 赊帐. Stock slips, stock movements without a product and purchase
    // orders go by date alone. The income ledger and the operation log stay however old they are,
    // and a line dated 2024-1-1 already belongs to the new year.
    const QVector<Case> cases = {
        {u"出入库单"_s, {{u"日期"_s, old}}, false},
        {u"出入库单"_s, {{u"日期"_s, u"2024-1-2"_s}}, true},
        {u"出入库明细"_s, {{u"日期"_s, old}, {u"产品编码"_s, 999}}, false}, // no product
        {u"进货单"_s, {{u"进货日期"_s, old}, {u"应付金额"_s, 10}, {u"已付金额"_s, 10}}, false},
        {u"进货单"_s, {{u"进货日期"_s, old}, {u"应付金额"_s, 10}, {u"已付金额"_s, 4}}, true},
        {u"进货明细"_s, {{u"日期"_s, old}, {u"结帐情况"_s, u"现金"_s}}, false},
        {u"进货明细"_s, {{u"日期"_s, old}, {u"结帐情况"_s, u"赊帐"_s}}, true},
        {u"外购单"_s, {{u"进货日期"_s, old}, {u"应付金额"_s, 3}, {u"已付金额"_s, 3}}, false},
        {u"外购明细"_s, {{u"日期"_s, old}, {u"结帐情况"_s, u"赊帐"_s}}, true},
        {u"销货单"_s, {{u"销货日期"_s, old}, {u"应收金额"_s, 8}, {u"已收金额"_s, 8}}, false},
        {u"销货单"_s, {{u"销货日期"_s, old}, {u"应收金额"_s, 8}, {u"已收金额"_s, 0}}, true},
        {u"销货明细"_s, {{u"日期"_s, old}, {u"结帐情况"_s, u"现金"_s}}, false},
        {u"销货明细"_s, {{u"日期"_s, u"2024-1-1"_s}, {u"结帐情况"_s, u"现金"_s}}, true},
        {u"采购单"_s, {{u"日期"_s, old}}, false},
        {u"采购明细"_s, {{u"日期"_s, old}}, false},
        {u"收支明细表"_s, {{u"日期"_s, old}}, true},
        {u"操作记录"_s, {{u"日期"_s, old}}, true},
    };
    QMap<QString, int> expected;
    for (const Case& c : cases) {
        // Counted once for each table, before its first test row goes in; later cases only add to
        // that number.
        if (!expected.contains(c.table))
            expected[c.table] = count(c.table); // the delivered rows (the ledger's balance row)
        addRow(conn(), c.table, {}, c.columns);
        expected[c.table] += c.stays ? 1 : 0;
    }
    // The price kept before each receipt line goes with its line.
    conn().execute(u"INSERT INTO 进价记录 (明细序号, 产品编码, 原最后进价) "
                   "SELECT 序号, 1, 95 FROM 进货明细"_s);
    // Every receipt line was given one price record, so as many records as lines must remain.
    expected[u"进价记录"_s] = expected[u"进货明细"_s];
    CarryStockForward(m_context);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(count(it.key()), it.value()) << it.key().toStdString();
}

TEST_P(YearEndStockTest, AFailureMidwayLeavesEveryTableAsItWas)
{
    if (!ready())
        return;
    const qint64 desk = addProduct(conn(), u"书桌"_s);
    addMovement(conn(), desk, u"2023-6-1"_s, 10, u"入库"_s);
    addMovement(conn(), desk, u"2023-7-1"_s, 3, u"出库"_s);
    addRow(conn(), u"出入库单"_s, {}, {{u"日期"_s, u"2023-11-5"_s}});
    addRow(conn(), u"采购单"_s, {}, {{u"日期"_s, u"2023-11-5"_s}});
    const QStringList before = rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s);
    // Stopped as a kill would stop it: after the movements and the first passes.
    int steps = 0;
    // The exception has to pass through to the caller unchanged, with the work done so far rolled
    // back on the way out.
    EXPECT_THROW(CarryStockForward(m_context,
                                   [&steps] {
                                       // There is one product, so the sixth step comes after its
                                       // movements were rewritten and the passes over the
                                       // documents had begun.
                                       if (++steps == 6)
                                           throw std::runtime_error("killed");
                                   }),
                 std::runtime_error);
    // Compares all columns of all movements, so a half-written opening would show as well as a
    // missing row.
    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s), before);
    EXPECT_EQ(count(u"出入库单"_s), 1);
    EXPECT_EQ(count(u"采购单"_s), 1);
}

TEST_P(YearEndStockTest, AKillMidwayLeavesEveryTableAsItWas)
{
    if (!ready())
        return;
    const qint64 desk = addProduct(conn(), u"书桌"_s);
    addMovement(conn(), desk, u"2023-6-1"_s, 10, u"入库"_s);
    addMovement(conn(), desk, u"2023-7-1"_s, 3, u"出库"_s);
    addRow(conn(), u"出入库单"_s, {}, {{u"日期"_s, u"2023-11-5"_s}});
    addRow(conn(), u"销货单"_s, {},
           {{u"销货日期"_s, u"2023-11-5"_s}, {u"应收金额"_s, 1}, {u"已收金额"_s, 1}});
    const QStringList before = rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s);

    // Another process runs the carry-forward and is killed after the movements and three passes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child works on a connection of its own, as the parent's must not be used from two
        // processes.
        std::unique_ptr<db::Connection> connection = other();
        CPostingContext context = contextFor(*connection);
        // The same clock as the parent's, so that the child closes the same year.
        context.now = m_context.now;
        int steps = 0;
        CarryStockForward(context, [&steps] {
            // SIGKILL cannot be caught, so no destructor and no rollback runs in the child;
            // undoing the work is left to the database.
            if (++steps == 5)
                raise(SIGKILL);
        });
        // Reached only if the run makes fewer than five steps, and then the signal check below
        // fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Names the signal, so a child that crashed for another reason does not pass as the intended
    // kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(rows(u"SELECT * FROM 出入库明细 ORDER BY 序号"_s), before);
    EXPECT_EQ(count(u"出入库单"_s), 1);
    EXPECT_EQ(count(u"销货单"_s), 1);
    // The next run does the whole work.
    EXPECT_EQ(CarryStockForward(m_context).value(desk), u"7"_s);
    // Nothing the dead process left behind blocks the new run: the opening is 10 - 3 = 7, and both
    // the old stock slip and the settled sale are gone.
    EXPECT_EQ(count(u"出入库单"_s) + count(u"销货单"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, YearEndStockTest, allEngines(), EngineParamName());

} // namespace
