/*
 * Drives the costing dialog against a small database and checks that the cost price it saves does
 * not depend on stock or on the number of units typed. SetUp stores three products and a bill, and
 * the one test then runs five cases over them in the same shop. Each case sets its stock, clears
 * the earlier result, opens a new dialog, calculates, saves and reads the database back.
 */
#include "PressButton.h"
#include "ShopTest.h"
#include "TestRows.h"
#include "costing/ProductCostDlg.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "production/bom/BomFiles.h"

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A sofa whose bill has a frame (成本价 100) made of 4 木方 at 12.5.
class UnitCostDlgTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        openShop(options);
        if (!m_shop)
            return;
        text::writeLines(m_shop->file(u"产品类别.txt"_s), {u"全部"_s, u" 成品"_s, u" 材料"_s});
        m_sofa = product(u"成品"_s, u"沙发"_s, 0, 1);
        m_frame = product(u"材料"_s, u"框架"_s, 100, 2);
        m_wood = product(u"材料"_s, u"木方"_s, 12.5, 3);
        const QString key = bom::KeyText(u"沙发"_s, m_sofa);
        // Leading spaces give the depth: the frame sits one level under 木架 and the wood one under
        // the frame. Codes stand in brackets, with the quantity after the colon.
        ASSERT_EQ(bom::WriteBill(
                      m_shop->path(), key,
                      u"%1\r\n木架\r\n 框架[%2]:1\r\n  木方[%3]:4"_s.arg(key, m_frame, m_wood)),
                  QString());
        text::writeValue(m_shop->file(u"成本核算名称.txt"_s), key);
    }

    // Adds a product with no stock and returns its 产品编码 as text, ready for the bill and for SQL.
    QString product(const QString& category, const QString& name, double cost, int serial)
    {
        return QString::number(addRow(db(), u"产品"_s,
                                      {{u"产品类别"_s, category},
                                       {u"产品名称"_s, name},
                                       {u"仓库数"_s, 0},
                                       {u"门店数"_s, 0},
                                       {u"库存数"_s, 0},
                                       {u"成本价"_s, cost},
                                       {u"序号"_s, serial}}));
    }

    static QLineEdit* edit(CProductCostDlg& dlg, const QString& name)
    {
        return dlg.findChild<QLineEdit*>(name);
    }

    QString m_sofa, m_frame, m_wood;
};

// 成本核算 → 计算 → 保存 stores one figure for the sofa whatever frames are in stock and however
// many sofas 生产 asks for: the frame at its 成本价, its wood not counted again.
TEST_P(UnitCostDlgTest, SavedCostPriceIsOneFigureWhateverStockAndUnits)
{
    const struct
    {
        double framesInStock;
        QString units;
    } cases[] = {{0, u"1"_s}, {0, u"10"_s}, {5, u"1"_s}, {5, u"10"_s}, {20, u"10"_s}};
    for (const auto& c : cases) {
        const std::string what =
            std::to_string(c.framesInStock) + " frames, " + c.units.toStdString() + " sofas";
        // 门店数 stays 0, so 仓库数 and 库存数 must be set to the same figure.
        db().execute(u"UPDATE 产品 SET 仓库数=?, 库存数=? WHERE 产品编码=?"_s,
                     {c.framesInStock, c.framesInStock, m_frame.toLongLong()});
        // Without this reset, the 100 saved by one case would let the next pass even if it saved
        // nothing.
        db().execute(u"UPDATE 产品 SET 成本价=0 WHERE 产品编码=?"_s, {m_sofa.toLongLong()});
        CProductCostDlg dlg;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        QLineEdit* units = edit(dlg, u"unitsEdit"_s);
        // Typed digits replace the selected text instead of joining it.
        units->selectAll();
        QTest::keyClicks(units, c.units);
        MessageBox::clear();
        PressButton(&dlg, u"calculateButton"_s);
        // Counting the wood as well would give 100 + 4 × 12.5 = 150.
        EXPECT_EQ(edit(dlg, u"materialCostEdit"_s)->text(), u"100"_s) << what;
        PressButton(&dlg, u"okButton"_s);
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
            << MessageBox::shownTexts().join(u'|').toStdString();
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 成本价 FROM 产品 WHERE 产品编码="_s + m_sofa).toDouble(),
                         100)
            << what;
        // The needs list still nets the stock: frames to buy only beyond those on hand.
        EXPECT_EQ(dlg.m_needsGrid.GetItemText(1, 1), u"框架"_s);
        // 10 sofas with 5 frames in stock need 5 more; with 20 in stock the need is 0, not -10.
        EXPECT_EQ(fieldtext::LeadingNumber(dlg.m_needsGrid.GetItemText(1, 4)),
                  std::max(0.0, c.units.toDouble() - c.framesInStock))
            << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, UnitCostDlgTest, shopEngines(), ShopEngineName());

} // namespace
