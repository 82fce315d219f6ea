/*
 * Runs two cash purchases and one cash sale through the dialogs on a single shop, then checks what
 * they left in the database. Receive drives the purchase dialog once per product and the test body
 * drives the sale. The sale draws on stock and cost stored by the purchases, so the order of the
 * steps matters. Message texts and queued answers live outside the dialogs, so they are cleared
 * before each document is stored. Row 0 of a grid is its title row, which is why a grid with one
 * line reports two rows.
 */
#include "PgTestServer.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/CashLedger.h"
#include "purchasing/PurchaseDlg.h"
#include "sales/SalesDlg.h"

#include <QCheckBox>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A shop with one warehouse and two products without stock: 椅子 and 桌子.
class RoundTripTest : public ::testing::TestWithParam<ShopOptions::Engine>
{
protected:
    // The server check comes before ShopFixture is built for that engine. Each product is added
    // through a recordset opened with WHERE 1=0, which reads no rows and serves only for the
    // insert.
    void SetUp() override
    {
        if (GetParam() == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        MessageBox::clear();
        ShopOptions options;
        options.engine = GetParam();
        options.operatorName = u"张三"_s;
        options.rights = RIGHTS_ADMIN;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"仓库一"_s;
        m_shop = std::make_unique<ShopFixture>(options);
        int serial = 0;
        // 椅子 gets 序号 1 and 桌子 gets 2, matching catalogue rows 1 and 2 that the test clicks.
        for (const auto& [name, unit] : {std::pair{u"椅子"_s, u"把"_s}, {u"桌子"_s, u"张"_s}}) {
            db::Recordset rs(m_shop->connection(), u"SELECT * FROM 产品 WHERE 1=0"_s);
            rs.addNew();
            rs.setValue(u"产品类别"_s, u"仓库一家具"_s);
            rs.setValue(u"产品名称"_s, name);
            rs.setValue(u"单位"_s, unit);
            rs.setValue(u"仓库代号"_s, u"001"_s);
            for (const QString& figure : {u"库存数"_s, u"门店数"_s, u"仓库数"_s, u"入库数"_s,
                                          u"出库数"_s, u"成本价"_s, u"最后进价"_s})
                rs.setValue(figure, 0);
            rs.setValue(u"零售价"_s, 350);
            rs.setValue(u"序号"_s, ++serial);
            rs.update();
        }
        // Leading spaces give the depth in the tree: 仓库一 lies below 全部, 家具 below 仓库一. Warehouse
        // and leaf joined give the 产品类别 仓库一家具 stored above.
        text::writeLines(m_shop->file(u"产品类别.txt"_s), {u"全部"_s, u" 仓库一"_s, u"  家具"_s});
    }
    void TearDown() override
    {
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    double figure(const QString& product, const QString& column)
    {
        return scalarOf(*theApp.m_pConnection,
                        u"SELECT %1 FROM 产品 WHERE 产品名称='%2'"_s.arg(column, product))
            .toDouble();
    }

    // One cash receipt of one product through the purchase dialog, into `store`.
    void Receive(int catalogueRow, const QString& quantity, const QString& price,
                 const QString& store, const QString& question)
    {
        CPurchaseDlg dlg;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        dlg.OnCatalogueClick(catalogueRow);
        ASSERT_EQ(dlg.m_nLineRows, 2);
        dlg.SetLineText(1, 7, quantity);
        dlg.SetLineText(1, 9, price);
        dlg.SetLineText(1, 10, store);
        // click() emits clicked as a user's click does; setChecked would emit only toggled.
        dlg.findChild<QCheckBox*>(u"cashCheck"_s)->click();
        dlg.RecalcTotal();
        MessageBox::clear();
        // The answer has to be queued before the press, because the question is asked while the
        // button's handler runs.
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"continueButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{question});
        EXPECT_EQ(dlg.m_nLineRows, 1);
    }

    std::unique_ptr<ShopFixture> m_shop;
};

// 10 chairs at 200 into the warehouse and 2 tables at 780 into the shop, both paid in cash, then
// 3 chairs sold at 350 for cash: the stock, the cost prices, the cash balance and the documents.
TEST_P(RoundTripTest, PurchasesAndACashSaleMoveStockCostAndCash)
{
    Receive(1, u"10"_s, u"200"_s, u"仓库一"_s, u"确实支出2000.00元现金吗?"_s);
    Receive(2, u"2"_s, u"780"_s, u"门店"_s, u"确实支出1560.00元现金吗?"_s);
    {
        CSalesDlg dlg;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        dlg.OnCatalogueClick(1);
        ASSERT_EQ(dlg.m_nLineRows, 2);
        dlg.SetLineText(1, 7, u"3"_s);
        dlg.SetLineText(1, 9, u"350"_s);
        dlg.findChild<QCheckBox*>(u"cashCheck"_s)->click();
        // setChecked gives a ticked box whatever its state was; a click would untick one that is
        // already on.
        dlg.findChild<QCheckBox*>(u"reduceStockCheck"_s)->setChecked(true);
        dlg.RecalcTotal();
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"continueButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入1050.00元现金吗?"_s});
    }

    // Chairs: 10 received minus 3 sold leaves 7, all in the warehouse, and the sale leaves the
    // cost at the purchase price of 200. The tables went to the shop and stay there.
    const struct
    {
        QString product;
        double stock, shop, warehouse, cost;
    } products[] = {{u"椅子"_s, 7, 0, 7, 200}, {u"桌子"_s, 2, 2, 0, 780}};
    for (const auto& p : products) {
        SCOPED_TRACE(p.product.toStdString());
        EXPECT_DOUBLE_EQ(figure(p.product, u"库存数"_s), p.stock);
        EXPECT_DOUBLE_EQ(figure(p.product, u"门店数"_s), p.shop);
        EXPECT_DOUBLE_EQ(figure(p.product, u"仓库数"_s), p.warehouse);
        EXPECT_DOUBLE_EQ(figure(p.product, u"成本价"_s), p.cost);
    }
    // 1050 received minus 2000 and 1560 paid gives -2510; the ledger starts empty and may go below
    // zero.
    EXPECT_DOUBLE_EQ(ReadLedgerBalances(*theApp.m_pConnection)[CLedgerAccount::Cash], -2510);
    // The documents the document query lists: two receipts and the sale, with their totals.
    EXPECT_EQ(scalarOf(*theApp.m_pConnection,
                       u"SELECT COUNT(*) FROM 进货单 WHERE 应付金额 IN (2000, 1560) AND "
                       "已付金额=应付金额"_s)
                  .toInt(),
              2);
    EXPECT_EQ(scalarOf(*theApp.m_pConnection,
                       u"SELECT COUNT(*) FROM 销货单 WHERE 应收金额=1050 AND 已收金额=1050"_s)
                  .toInt(),
              1);
    EXPECT_EQ(scalarOf(*theApp.m_pConnection, u"SELECT SUM(数量) FROM 销货明细"_s).toDouble(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoundTripTest, shopEngines(), ShopEngineName());

} // namespace
