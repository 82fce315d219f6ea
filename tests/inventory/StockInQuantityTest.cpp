/*
 * Checks how many pieces a stock-in slip counts and at what price they come in, on the engines
 * that shopEngines() gives. A case first calls open(), which builds the shop, three products and
 * the bill that links them, and goes on only if m_shop is set. One case enters its lines through
 * the modal line form, with a handler that types a quantity and presses 确定; the other reads a
 * production order into the slip. Both judge the outcome by the slip's line rows and its 数量合计 box.
 */
#include "PressButton.h"
#include "ShopTest.h"
#include "TestRows.h"
#include "inventory/StockLineDlg.h"
#include "inventory/StockSlipDlg.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "production/bom/BomFiles.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A stock-in slip of the sofa 沙发, made here from a frame (成本价 100) of 4 木方 at 12.5.
class StockInQuantityTest : public ShopTest
{
protected:
    // The caller must test m_shop after this call: the return below, like a failed ASSERT_EQ,
    // leaves open() alone, and the case would run on without a shop.
    void open(int simpleEdition)
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = simpleEdition;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"仓库一"_s;
        openShop(options, QDateTime(QDate(2012, 5, 3), QTime(9, 0)));
        if (!m_shop)
            return;
        m_sofa = product(u"沙发"_s, 0, 1);
        m_frame = product(u"框架"_s, 100, 2);
        m_wood = product(u"木方"_s, 12.5, 3);
        text::writeLines(m_shop->file(u"产品类别.txt"_s), {u"全部"_s, u" 仓库一"_s});
        // The bill refers to its products by key, so the three rows must be stored before it is
        // written. One sofa takes 1 frame and the frame takes 4 木方, which makes 4 * 12.5 = 50 of
        // wood beside the frame's own 成本价 of 100.
        const QString key = bom::KeyText(u"沙发"_s, QString::number(m_sofa));
        ASSERT_EQ(bom::WriteBill(
                      m_shop->path(), key,
                      u"%1\r\n 框架[%2]:1\r\n  木方[%3]:4"_s.arg(key).arg(m_frame).arg(m_wood)),
                  QString());
    }

    qint64 product(const QString& name, double cost, int serial)
    {
        return addRow(db(), u"产品"_s,
                      {{u"产品类别"_s, u"仓库一"_s},
                       {u"产品名称"_s, name},
                       {u"规格型号"_s, u"大"_s},
                       {u"单位"_s, u"张"_s},
                       {u"成本价"_s, cost},
                       {u"最后进价"_s, cost},
                       {u"仓库数"_s, 0.0},
                       {u"门店数"_s, 0.0},
                       {u"库存数"_s, 0.0},
                       {u"仓库代号"_s, u"001"_s},
                       {u"序号"_s, serial}});
    }

    static QString total(CStockSlipDlg& dlg)
    {
        return dlg.findChild<QLineEdit*>(u"totalEdit"_s)->text();
    }

    qint64 m_sofa = 0, m_frame = 0, m_wood = 0;
};

// The line form refuses 数量 0 or below at 确定, naming it, and stays open; the line of 3 it then
// gives shows in 数量合计 at once.
TEST_P(StockInQuantityTest, LineFormRefusesNoPiecesAndItsLineCountsAtOnce)
{
    open(1);
    if (!m_shop)
        return;
    CStockSlipDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    QString typed;
    bool stayed = false;
    // The handler holds typed and stayed by reference, so the loop below changes what is typed
    // without setting a new handler. A form that is still open gives IDCANCEL, which ends the run
    // without a line.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& form = static_cast<CStockLineDlg&>(d);
        QLineEdit* quantity = form.findChild<QLineEdit*>(u"quantityEdit"_s);
        quantity->clear();
        QTest::keyClicks(quantity, typed);
        PressButton(&form, u"okButton"_s);
        stayed = !form.isEnded();
        if (stayed) {
            EXPECT_EQ(form.focusWidget(), quantity);
        }
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    for (const QString& quantity : {u"0"_s, u"-1"_s, u"-0.5"_s}) {
        typed = quantity;
        MessageBox::clear();
        dlg.OnCatalogueClick(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(stayed) << quantity.toStdString();
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"数量必须大于0！"_s});
        // Row 0 holds the captions: a count of 1 is a slip without lines, and 2 is one line.
        EXPECT_EQ(dlg.m_nLineRowCount, 1);
    }
    typed = u"3"_s;
    MessageBox::clear();
    dlg.OnCatalogueClick(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    ASSERT_EQ(dlg.m_nLineRowCount, 2);
    EXPECT_EQ(dlg.LineText(1, u"数量"_s), u"3"_s);
    EXPECT_EQ(total(dlg), u"3"_s);
}

// A production order's line of 3 sofas read into the slip: 数量合计 3 at once, and the sofas come
// in at what one costs to make (the frame at its 100), whatever frames are on hand.
TEST_P(StockInQuantityTest, ReadOrderLineCountsAtOnceAndComesInAtTheUnitCost)
{
    open(0);
    if (!m_shop)
        return;
    const qint64 order = addRow(db(), u"生产单"_s, u"生产单编码"_s, {{u"客户"_s, QString()}});
    addRow(db(), u"生产明细"_s, u"序号"_s,
           {{u"生产单编码"_s, order},
            {u"产品编码"_s, m_sofa},
            {u"产品类别"_s, u"仓库一"_s},
            {u"产品名称"_s, u"沙发"_s},
            {u"规格"_s, u"大"_s},
            {u"单位"_s, u"张"_s},
            {u"数量"_s, 3.0},
            {u"完成情况"_s, u"未下料"_s},
            {u"仓库代号"_s, u"001"_s}});
    for (double frames : {0.0, 5.0}) {
        // 库存数 is set together with 仓库数 because 门店数 is 0 here, so the total still equals its two
        // parts.
        db().execute(u"UPDATE 产品 SET 仓库数=?, 库存数=? WHERE 产品编码=?"_s,
                     {frames, frames, m_frame});
        CStockSlipDlg dlg;
        dlg.m_nMode = 1;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(QString::number(order));
        MessageBox::clear();
        PressButton(&dlg, u"readOrderButton"_s);
        ASSERT_EQ(dlg.m_nLineRowCount, 2) << MessageBox::shownTexts().join(u'|').toStdString();
        EXPECT_EQ(total(dlg), u"3"_s);
        // The price stops at the frame's 成本价 of 100. Costing the frame by its wood would give 50,
        // and adding both would give 150.
        EXPECT_EQ(dlg.LineText(1, u"单价"_s), u"100"_s) << frames;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StockInQuantityTest, shopEngines(), ShopEngineName());

} // namespace
