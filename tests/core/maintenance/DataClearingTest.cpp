/*
 * Runs the data clearing command on a filled test database and checks which rows go, which stay
 * and what is written anew. Each test inserts its rows, then calls clear(), which queues the
 * answer to the question and starts the command. The command reports back through the frame's
 * reporter, whose callbacks collect progress values and status texts for later comparison. Table
 * contents are read back as one string per row, with the columns joined by a bar.
 */
#include "core/DataClearing.h"
#include "MaintenanceFixture.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/ui/MessageBox.h"
#include "shell/MaintenanceCommands.h"

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The reporter callbacks capture this fixture and append to m_progress and m_panes, so both lists
// show the calls in the order they were made.
class DataClearing : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        // Fixes the date that the new movement rows carry, expected below as 2009-3-7 without
        // padding zeros.
        platform::Clock::setFixedNow(QDateTime(QDate(2009, 3, 7), QTime(10, 30)));
        m_frame.reporter.progress = [this](int n) { m_progress << n; };
        m_frame.reporter.paneText = [this](int pane, const QString& text) {
            m_panes << u"%1:%2"_s.arg(pane).arg(text);
        };
        // One warehouse is known, 001. Code 000 is not in this list; its movement is expected
        // under the name 门店.
        g_nWarehouseCount = 1;
        g_strWarehouseCodes[0] = u"001"_s;
        g_strWarehouseNames[0] = u"一号仓"_s;
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so the count goes back to zero for whatever test runs
        // next.
        g_nWarehouseCount = 0;
        MaintenanceFixture::TearDown();
    }

    // A sofa with the stock figures given and counters that the clearing resets.
    void addSofa(const QString& name, double warehouse, double shop, const QString& code = u"001"_s)
    {
        // The stock total 99 and the counters 7, 5 and 6 match no sum of the other figures. A
        // value left untouched is therefore easy to tell from a recomputed one.
        addProduct(connection(), {{u"产品类别"_s, u"沙发"_s},
                                  {u"产品名称"_s, name},
                                  {u"单位"_s, u"套"_s},
                                  {u"仓库数"_s, warehouse},
                                  {u"门店数"_s, shop},
                                  {u"库存数"_s, 99},
                                  {u"上期盘存"_s, 7},
                                  {u"入库数"_s, 5},
                                  {u"出库数"_s, 6},
                                  {u"仓库代号"_s, code}});
    }
    // Rows in every table the clearing empties, and in tables it keeps.
    void fillEverything()
    {
        const QStringList emptied = {u"产品类别月销售统计"_s,
                                     u"进货单"_s,
                                     u"进货明细"_s,
                                     u"外购单"_s,
                                     u"外购明细"_s,
                                     u"操作记录"_s,
                                     u"销货单"_s,
                                     u"销货明细"_s,
                                     u"采购单"_s,
                                     u"采购明细"_s,
                                     u"出入库单"_s,
                                     u"出入库明细"_s,
                                     u"工作记录"_s,
                                     u"产品仓库分布"_s};
        for (const QString& table : emptied) {
            // Most of these tables have a 备注 column to fill; the two named here take the text in
            // another column.
            const QString column = table == u"产品类别月销售统计"_s ? u"产品类别"_s
                                   : table == u"操作记录"_s         ? u"操作内容"_s
                                                                    : u"备注"_s;
            for (int i = 0; i < 2; ++i)
                execute(u"INSERT INTO %1 (%2) VALUES ('x')"_s.arg(table, column));
        }
        execute(u"INSERT INTO 进价记录 (明细序号, 产品编码, 原最后进价) VALUES (1, 1, 95)"_s);
        execute(u"INSERT INTO 收支明细表 (收支类别, 收支名称, 收, 现金, 备注) "
                u"VALUES ('销售', '货款', 100, 100, '一笔')"_s);
        // Changes the balance row that must already be in the ledger. With the sale inserted
        // above, the ledger then holds two rows, the number the cancel test expects.
        execute(u"UPDATE 收支明细表 SET 现金=100, 净资产=100, 收=100 WHERE 收支类别='合计项'"_s);
        execute(u"INSERT INTO 客户 (客户名) VALUES ('张三')"_s);
        execute(u"INSERT INTO 生产单 (名称) VALUES ('订单1')"_s);
        execute(u"INSERT INTO 固定资产 (物品名称) VALUES ('电锯')"_s);
        execute(u"INSERT INTO 仓库 (仓库代号, 仓库名称) VALUES ('001', '一号仓')"_s);
    }

    void clear(int answer)
    {
        // The answer must be queued before the command starts, since the command asks its question
        // while it runs.
        MessageBox::queueAnswer(answer);
        CMaintenanceCommands(m_frame).OnDataClear();
    }

    // Returns an entry for each product of that name, so comparing with a one-entry list also
    // proves that the product exists exactly once.
    QStringList product(const QString& name)
    {
        return rows(
            u"SELECT * FROM 产品 WHERE 产品名称=%1"_s.arg(db::quote(name)),
            {u"仓库数"_s, u"门店数"_s, u"库存数"_s, u"上期盘存"_s, u"入库数"_s, u"出库数"_s});
    }
    QStringList movements()
    {
        // Reads the whole table without a filter, so old rows that survived the clearing would
        // show up beside the new ones.
        return rows(u"SELECT * FROM 出入库明细"_s,
                    {u"产品名称"_s, u"产品类别"_s, u"单位"_s, u"仓库代号"_s, u"仓库名称"_s,
                     u"数量"_s, u"库存余数"_s, u"理由"_s, u"出入库"_s, u"内部调整"_s, u"日期"_s,
                     u"出入库单编码"_s});
    }

    CMaintenanceFrame m_frame;
    QList<int> m_progress;
    QStringList m_panes;
};

} // namespace

TEST_F(DataClearing, YesKeepsProductsAndCarriesTheWarehouseStockOver)
{
    fillEverything();
    // Negative figures count as zero before anything is added up. The second product has -5 and 3,
    // giving 0 in the warehouse, 3 in the shop and a total of 3. The third has 4 and -4: its plain
    // sum is 0, yet it keeps 4 and gets a movement.
    addSofa(u"三人沙发"_s, 10, 0);
    addSofa(u"茶几"_s, -5, 3);
    addSofa(u"餐桌"_s, 4, -4, u"000"_s);
    addSofa(u"衣柜"_s, 2, -2);

    clear(ui::IDYES);

    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"清空所有数据！！！\r\n要保留产品数据吗?"_s});
    EXPECT_EQ(MessageBox::shown().first().buttons, MessageBox::Buttons::YesNoCancel);
    // 仓库数|门店数|库存数|上期盘存|入库数|出库数
    EXPECT_EQ(product(u"三人沙发"_s), QStringList{u"10|0|10|10|0|0"_s});
    // The opening stock, fourth figure, follows the warehouse alone: it is 0 here although the
    // total is 3.
    EXPECT_EQ(product(u"茶几"_s), QStringList{u"0|3|3|0|0|0"_s});
    EXPECT_EQ(product(u"餐桌"_s), QStringList{u"4|0|4|4|0|0"_s});
    EXPECT_EQ(product(u"衣柜"_s), QStringList{u"2|0|2|2|0|0"_s});
    // Quantity and balance are the warehouse figure too, so 茶几 gets a movement of 0 for its shop
    // stock of 3.
    EXPECT_EQ(movements(),
              (QStringList{u"三人沙发|沙发|套|001|一号仓|10|10|初始化|入库|是|2009-3-7|0"_s,
                           u"茶几|沙发|套|001|一号仓|0|0|初始化|入库|是|2009-3-7|0"_s,
                           u"餐桌|沙发|套|000|门店|4|4|初始化|入库|是|2009-3-7|0"_s,
                           u"衣柜|沙发|套|001|一号仓|2|2|初始化|入库|是|2009-3-7|0"_s}));
    // 出入库明细 is missing from this list because it now holds the four new movements checked above.
    const QStringList emptied = {
        u"产品类别月销售统计"_s, u"进货单"_s,   u"进货明细"_s,     u"外购单"_s,  u"外购明细"_s,
        u"操作记录"_s,           u"销货单"_s,   u"销货明细"_s,     u"采购单"_s,  u"采购明细"_s,
        u"出入库单"_s,           u"工作记录"_s, u"产品仓库分布"_s, u"进价记录"_s};
    for (const QString& table : emptied)
        EXPECT_EQ(countOf(connection(), table), 0) << table.toStdString();
    // The sale is gone and the balance row remains, its sums of 100 set back to zero.
    EXPECT_EQ(rows(u"SELECT * FROM 收支明细表"_s,
                   {u"收支类别"_s, u"收支名称"_s, u"收"_s, u"支"_s, u"支付方式"_s, u"现金"_s,
                    u"信用卡"_s, u"活期"_s, u"定期"_s, u"债权"_s, u"债务"_s, u"净资产"_s}),
              QStringList{u"合计项|初始化|0|0|现金|0|0|0|0|0|0|0"_s});
    EXPECT_EQ(countOf(connection(), u"客户"_s), 1);
    EXPECT_EQ(countOf(connection(), u"生产单"_s), 1);
    EXPECT_EQ(countOf(connection(), u"固定资产"_s), 1);
    EXPECT_EQ(countOf(connection(), u"仓库"_s), 1);
    EXPECT_EQ(countOf(connection(), u"用户密码"_s), 1);
}

TEST_F(DataClearing, ProductWithoutStockGetsZerosAndNoMovement)
{
    addSofa(u"空柜"_s, 0, 0);
    // Both figures are negative and become zero, so no movement is due, although the plain sum
    // would be -4.
    addSofa(u"抵消"_s, -3, -1);
    clear(ui::IDYES);
    EXPECT_EQ(product(u"空柜"_s), QStringList{u"0|0|0|0|0|0"_s});
    EXPECT_EQ(product(u"抵消"_s), QStringList{u"0|0|0|0|0|0"_s});
    EXPECT_TRUE(movements().isEmpty());
}

TEST_F(DataClearing, NoEmptiesTheProductsAndWritesNoMovement)
{
    fillEverything();
    addSofa(u"三人沙发"_s, 10, 0);
    clear(ui::IDNO);
    EXPECT_EQ(countOf(connection(), u"产品"_s), 0);
    EXPECT_EQ(countOf(connection(), u"出入库明细"_s), 0);
    // The one row left is the balance row, which stays even when the products go.
    EXPECT_EQ(countOf(connection(), u"收支明细表"_s), 1);
    EXPECT_EQ(countOf(connection(), u"客户"_s), 1);
}

TEST_F(DataClearing, CancelChangesNothing)
{
    fillEverything();
    addSofa(u"三人沙发"_s, 10, 0);
    clear(ui::IDCANCEL);
    EXPECT_EQ(product(u"三人沙发"_s), QStringList{u"10|0|99|7|5|6"_s});
    EXPECT_EQ(countOf(connection(), u"进货单"_s), 2);
    EXPECT_EQ(countOf(connection(), u"收支明细表"_s), 2);
    // Not even the opening 0 was reported, so the command stops before it touches the progress
    // bar.
    EXPECT_TRUE(m_progress.isEmpty());
    EXPECT_TRUE(m_panes.isEmpty());
}

TEST_F(DataClearing, AnEmptyLedgerGetsItsBalanceRow)
{
    // With no balance row left to reset, the command has to insert one.
    execute(u"DELETE FROM 收支明细表"_s);
    clear(ui::IDYES);
    EXPECT_EQ(rows(u"SELECT * FROM 收支明细表"_s, {u"收支类别"_s, u"收支名称"_s, u"现金"_s}),
              QStringList{u"合计项|初始化|0"_s});
}

TEST_F(DataClearing, AnErrorLeavesEverythingAsItWas)
{
    fillEverything();
    addSofa(u"三人沙发"_s, 10, 0);
    // A ledger without the balance columns: the last step fails after all the others ran.
    execute(u"DROP TABLE 收支明细表"_s);
    execute(u"CREATE TABLE 收支明细表 (序号 int IDENTITY(1,1), 收支类别 char(50))"_s);
    execute(u"INSERT INTO 收支明细表 (收支类别) VALUES ('合计项')"_s);

    // Answering No also deletes the products, so the counts below show that this deletion is
    // undone as well.
    clear(ui::IDNO);

    // The question comes first and the error second; the check on the size guards the at(1) that
    // follows.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().at(1).caption, u"提示"_s);
    EXPECT_EQ(countOf(connection(), u"产品"_s), 1);
    EXPECT_EQ(countOf(connection(), u"进货单"_s), 2);
    EXPECT_EQ(countOf(connection(), u"出入库明细"_s), 2);
    EXPECT_EQ(product(u"三人沙发"_s), QStringList{u"10|0|99|7|5|6"_s});
    // The progress bar is hidden again and the status bar back to normal.
    EXPECT_EQ(m_progress.last(), 0);
    EXPECT_EQ(m_panes.mid(m_panes.size() - 2), (QStringList{u"0:就绪"_s, u"1:在线用户"_s}));
}

TEST_F(DataClearing, ProgressCountsRowsAndStatusNamesEachTable)
{
    for (int i = 0; i < 120; ++i)
        execute(u"INSERT INTO 进货单 (备注) VALUES ('x')"_s);
    clear(ui::IDYES);

    // 0 at start and end; 120 deleted rows and the ledger's balance row in between, wrapping
    // after 99.
    ASSERT_EQ(m_progress.size(), 123);
    EXPECT_EQ(m_progress.first(), 0);
    EXPECT_EQ(m_progress.last(), 0);
    EXPECT_EQ(m_progress.at(1), 1);
    EXPECT_EQ(m_progress.at(99), 99);
    // The count restarts at 1, not 0, so the ledger row at index 121 shows 121 - 99 = 22.
    EXPECT_EQ(m_progress.at(100), 1);
    EXPECT_EQ(m_progress.at(121), 22);

    // Tables are named even when they have no rows to delete, and the three product steps come
    // after the old movements.
    EXPECT_EQ(m_panes, (QStringList{u"1:产品"_s,       u"1:月销售统计"_s, u"1:进货单"_s,
                                    u"1:进货明细"_s,   u"1:外购单"_s,     u"1:外购明细"_s,
                                    u"1:操作记录"_s,   u"1:销货单"_s,     u"1:销货明细"_s,
                                    u"1:采购单"_s,     u"1:采购明细"_s,   u"1:出入库单"_s,
                                    u"1:出入库明细"_s, u"1:产品(仓库)"_s, u"1:产品(门店)"_s,
                                    u"1:产品(盘存)"_s, u"1:工作记录"_s,   u"1:仓库分布"_s,
                                    u"1:收支明细"_s,   u"0:就绪"_s,       u"1:在线用户"_s}));
}
