/*
 * Checks the line form on its own, without the slip dialog that opens it. A case builds a shop,
 * sets the form's public members, calls initDialog(), works the controls and presses 确定; the
 * members are read back once the form has ended. The shop has to come first, since the edition
 * flag and the current warehouse decide what the form shows.
 */
#include "inventory/StockLineDlg.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/MervantaApp.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class StockLineDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { MessageBox::clear(); }
    void TearDown() override { MessageBox::clear(); }

    // The result must be kept in a variable declared before the form, so that the form is
    // destroyed while its shop still exists.
    std::unique_ptr<ShopFixture> shop(int simpleEdition, const QString& warehouseCode)
    {
        ShopOptions options;
        options.simpleEdition = simpleEdition;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        options.warehouseCode = warehouseCode;
        return std::make_unique<ShopFixture>(options);
    }
};

// The edition flag picks the pair of reasons and the mode picks the direction. The second reason
// is ticked on opening in the four combinations.
TEST_F(StockLineDlgTest, CaptionsFollowTheModeAndTheEditionFlag)
{
    const struct
    {
        int mode, flag;
        QString title, group, first, second;
    } cases[] = {
        {1, 1, u"入库明细"_s, u"入库理由"_s, u"门店->仓库"_s, u"库存数增加"_s},
        {1, 0, u"入库明细"_s, u"入库理由"_s, u"采购入库"_s, u"生产入库"_s},
        {2, 1, u"出库明细"_s, u"出库理由"_s, u"仓库->门店"_s, u"库存数减少"_s},
        {2, 0, u"出库明细"_s, u"出库理由"_s, u"销售出库"_s, u"领料出库"_s},
    };
    for (const auto& c : cases) {
        auto s = shop(c.flag, u"002"_s);
        CStockLineDlg form;
        form.m_nMode = c.mode;
        // The 7 is there to be ignored: the box must read 1, and 1 is also what comes back after
        // 确定.
        form.m_dQuantity = 7; // the form always opens with 1
        form.m_strUnit = form.m_strBaseUnit = u"张"_s;
        form.initDialog();
        EXPECT_EQ(form.windowTitle(), c.title);
        EXPECT_EQ(form.findChild<QGroupBox*>(u"reasonGroup"_s)->title(), c.group);
        EXPECT_EQ(form.findChild<QLineEdit*>(u"quantityEdit"_s)->text(), u"1"_s);
        EXPECT_TRUE(form.findChild<QRadioButton*>(u"secondRadio"_s)->isChecked());
        EXPECT_EQ(form.findChild<QLineEdit*>(u"reasonEdit"_s)->text(), c.second);
        EXPECT_EQ(form.findChild<QComboBox*>(u"warehouseCombo"_s)->currentText(), u"仓库二"_s);
        // Only the base unit: no 中间单位 or 最大单位.
        EXPECT_EQ(form.findChild<QComboBox*>(u"unitCombo"_s)->count(), 1);

        form.findChild<QRadioButton*>(u"firstRadio"_s)->click();
        EXPECT_EQ(form.findChild<QLineEdit*>(u"reasonEdit"_s)->text(), c.first);
        PressButton(&form, u"okButton"_s);
        ASSERT_TRUE(form.isEnded());
        // The first reason gives 0 here; the next case leaves the second one ticked and gets 1.
        EXPECT_EQ(form.m_nStockChange, 0);
        EXPECT_EQ(form.m_strReason, c.first);
        EXPECT_EQ(form.m_strWarehouseName, u"仓库二"_s);
        EXPECT_DOUBLE_EQ(form.m_dQuantity, 1);
    }
}

TEST_F(StockLineDlgTest, UnknownWarehouseSelectsTheFirstAndLengthsAreChecked)
{
    auto s = shop(1, u"009"_s);
    CStockLineDlg form;
    form.m_strUnit = form.m_strBaseUnit = u"张"_s;
    form.m_strMidUnit = u"盒"_s;
    form.m_strMaxUnit = u"箱"_s;
    form.initDialog();
    EXPECT_EQ(form.findChild<QComboBox*>(u"warehouseCombo"_s)->currentText(), u"仓库一"_s);
    EXPECT_EQ(form.findChild<QComboBox*>(u"unitCombo"_s)->count(), 3);
    // A unit of 7 bytes, then a remark of 51: the first refusal keeps the form open.
    form.findChild<QComboBox*>(u"unitCombo"_s)->setEditText(u"个个个a"_s);
    // In GBK 个 takes 2 bytes, so the unit is 3 * 2 + 1 = 7 bytes against a limit of 6. The remark
    // is 51 against 50. Both are wrong at once to show that the unit is checked first.
    form.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(QString(51, u'a'));
    PressButton(&form, u"okButton"_s);
    EXPECT_FALSE(form.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"单位长度不能大于6！"_s});
    form.findChild<QComboBox*>(u"unitCombo"_s)->setCurrentIndex(0);
    PressButton(&form, u"okButton"_s);
    // The messages are not cleared between presses, so index 1 is the second refusal. value()
    // gives an empty string if there is none, and the check then fails without a crash.
    EXPECT_EQ(MessageBox::shownTexts().value(1), u"备注长度不能大于50！"_s);
    form.findChild<QLineEdit*>(u"remarkEdit"_s)->setText(u"靠窗"_s);
    // A number followed by a letter is refused as a whole and not cut down to 2.
    form.findChild<QLineEdit*>(u"quantityEdit"_s)->setText(u"2a"_s);
    PressButton(&form, u"okButton"_s);
    EXPECT_FALSE(form.isEnded());
    form.findChild<QLineEdit*>(u"quantityEdit"_s)->setText(u"2.5"_s);
    PressButton(&form, u"okButton"_s);
    ASSERT_TRUE(form.isEnded());
    EXPECT_DOUBLE_EQ(form.m_dQuantity, 2.5);
    EXPECT_EQ(form.m_strRemark, u"靠窗"_s);
    EXPECT_EQ(form.m_nStockChange, 1);
}

} // namespace
