#include "PressButton.h"
#include "ShopTest.h"
#include "TestRows.h"
#include "core/MervantaApp.h"
#include "inventory/StockSlipDlg.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "production/ProductionPurchaseDlg.h"
#include "production/bom/BomFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A workshop with a materials warehouse (001 材料库) and a finished-goods warehouse
// (002 成品库): the table 餐桌 is made of 2 boards (板材, 成本价 90, 30 on hand) and 1 screw set
// (螺丝, 成本价 0.5, only 3 on hand), with 工资费用 50 and 制造费用 10 a table. Order 1 asks for
// 10 tables.
class OrderPathTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.warehouses = {{u"001"_s, u"材料库"_s}, {u"002"_s, u"成品库"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"材料库"_s;
        options.simpleEdition = 0;
        openShop(options, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        if (!m_shop)
            return;
        m_table = addRow(db(), u"产品"_s, u"产品编码"_s,
                         {{u"产品名称"_s, u"餐桌"_s},
                          {u"规格型号"_s, u"1.2米"_s},
                          {u"单位"_s, u"张"_s},
                          {u"产品类别"_s, u"成品库餐桌"_s},
                          {u"仓库代号"_s, u"002"_s}});
        m_board = material(u"板材"_s, 90, 30);
        m_screw = material(u"螺丝"_s, 0.5, 3);
        const bom::CCostFigures figures{50, 10, 0};
        const QString key = bom::KeyText(u"餐桌"_s, QString::number(m_table));
        ASSERT_TRUE(bom::WriteBill(theApp.m_strDataFolder, key,
                                   key + u"\r\n 板材["_s + QString::number(m_board) +
                                       u"]:2\r\n 螺丝["_s + QString::number(m_screw) + u"]:1"_s,
                                   &figures)
                        .isEmpty());
        m_order = addRow(
            db(), u"生产单"_s, u"生产单编码"_s,
            {{u"日期"_s, u"2026-3-1"_s}, {u"完成情况"_s, u"未下料"_s}, {u"仓库代号"_s, u"002"_s}});
        m_line = orderLine(m_order, 10);
    }
    qint64 material(const QString& name, double cost, double stock)
    {
        return addRow(db(), u"产品"_s, u"产品编码"_s,
                      {{u"产品名称"_s, name},
                       {u"单位"_s, u"块"_s},
                       {u"产品类别"_s, u"材料库"_s},
                       {u"成本价"_s, cost},
                       {u"仓库数"_s, stock},
                       {u"门店数"_s, 0.0},
                       {u"库存数"_s, stock},
                       {u"仓库代号"_s, u"001"_s}});
    }
    qint64 orderLine(qint64 order, double pieces)
    {
        return addRow(db(), u"生产明细"_s, u"序号"_s,
                      {{u"生产单编码"_s, order},
                       {u"产品编码"_s, m_table},
                       {u"产品类别"_s, u"成品库餐桌"_s},
                       {u"产品名称"_s, u"餐桌"_s},
                       {u"规格"_s, u"1.2米"_s},
                       {u"单位"_s, u"张"_s},
                       {u"数量"_s, pieces},
                       {u"日期"_s, u"2026-3-1"_s},
                       {u"完成情况"_s, u"未下料"_s},
                       {u"仓库代号"_s, u"002"_s}});
    }
    // A slip of the warehouse the clerk works in, the order read through its own button, saved
    // with 返回 and "是".
    void slipOfTheOrder(int mode, const QString& code, const QString& warehouse)
    {
        theApp.m_strWarehouseCode = code;
        theApp.m_strWarehouseName = warehouse;
        CStockSlipDlg dlg;
        dlg.m_nMode = mode;
        dlg.initDialog();
        ASSERT_FALSE(dlg.findChild<QPushButton*>(u"readOrderButton"_s)->isHidden());
        dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(QString::number(m_order));
        PressButton(&dlg, u"readOrderButton"_s);
        ASSERT_TRUE(MessageBox::shownTexts().isEmpty())
            << MessageBox::shownTexts().join(u'|').toStdString();
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"cancelButton"_s);
        ASSERT_TRUE(dlg.isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
        MessageBox::clear();
    }
    double figure(qint64 product, const QString& column)
    {
        return scalar(u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(product))
            .toDouble();
    }
    QString state(qint64 line)
    {
        return scalar(u"SELECT 完成情况 FROM 生产明细 WHERE 序号=%1"_s.arg(line)).toString();
    }
    QString orderState()
    {
        return scalar(u"SELECT 完成情况 FROM 生产单 WHERE 生产单编码=%1"_s.arg(m_order))
            .toString()
            .trimmed();
    }

    qint64 m_table = 0;
    qint64 m_board = 0;
    qint64 m_screw = 0;
    qint64 m_order = 0;
    qint64 m_line = 0;
};

// Materials out and tables in through the order's own buttons: the order line and the order move
// 未下料 → 已下料 → 已完成, the materials leave by the bill, the tables come in at what one costs
// to make, and the purchase plan of the next order counts neither the issued materials again nor
// stock that went below nothing.
TEST_P(OrderPathTest, MaterialsOutTablesInAndThePlanAfterwards)
{
    // 出库 from the materials warehouse: 10 tables take 20 boards and 10 screw sets; only 3 sets
    // were there, so 螺丝 goes to −7.
    slipOfTheOrder(2, u"001"_s, u"材料库"_s);
    EXPECT_EQ(state(m_line), u"已下料"_s);
    EXPECT_EQ(orderState(), u"已下料"_s);
    EXPECT_DOUBLE_EQ(figure(m_board, u"仓库数"_s), 10);
    EXPECT_DOUBLE_EQ(figure(m_screw, u"仓库数"_s), -7);
    EXPECT_DOUBLE_EQ(figure(m_screw, u"库存数"_s), -7);
    EXPECT_EQ(count(u"出入库明细"_s, u"出入库='出库'"_s), 2);

    // 入库 into the finished-goods warehouse: a table costs 2 × 90 + 1 × 0.5 + 50 + 10 = 240.5.
    slipOfTheOrder(1, u"002"_s, u"成品库"_s);
    EXPECT_EQ(state(m_line), u"已完成"_s);
    EXPECT_EQ(orderState(), u"已完成"_s);
    EXPECT_DOUBLE_EQ(figure(m_table, u"仓库数"_s), 10);
    EXPECT_DOUBLE_EQ(figure(m_table, u"成本价"_s), 240.5);
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 单价 FROM 出入库明细 WHERE 出入库='入库' AND 产品编码=%1"_s.arg(m_table))
            .toDouble(),
        240.5);
    // What the stock list values them at: 库存数 × 成本价.
    EXPECT_DOUBLE_EQ(figure(m_table, u"库存数"_s) * figure(m_table, u"成本价"_s), 2405);

    // A second order of 5 tables, planned from the lines not yet issued: 10 boards against the
    // 10 left, 5 screw sets against none (the −7 owed is no stock).
    const qint64 next = orderLine(m_order, 5);
    CProductionPurchaseDlg plan;
    plan.initDialog();
    ASSERT_FALSE(plan.isEnded());
    plan.findChild<QRadioButton*>(u"statusRadio0"_s)->click();
    ASSERT_EQ(plan.m_gridLines.GetRowCount(), 2);
    EXPECT_EQ(plan.m_gridLines.GetItemText(1, 1), QString::number(next));
    PressButton(&plan, u"computeButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    ASSERT_EQ(plan.m_gridPurchase.GetRowCount(), 3);
    const auto row = [&](int r) {
        return QStringList{
            plan.m_gridPurchase.GetItemText(r, 5), plan.m_gridPurchase.GetItemText(r, 7),
            plan.m_gridPurchase.GetItemText(r, 8), plan.m_gridPurchase.GetItemText(r, 9)};
    };
    EXPECT_EQ(row(1), (QStringList{u"板材"_s, u"10"_s, u"10"_s, QString()}));
    EXPECT_EQ(row(2), (QStringList{u"螺丝"_s, u"5"_s, u"0"_s, u"5"_s}));
    // The plan leaves the stock as it found it.
    EXPECT_DOUBLE_EQ(figure(m_screw, u"库存数"_s), -7);
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderPathTest, shopEngines(), ShopEngineName());

} // namespace
