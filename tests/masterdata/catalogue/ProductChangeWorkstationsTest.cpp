#include "CatalogFixture.h"

#include "masterdata/rules/CatalogSaver.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

// The product form's 修改 on a screen another workstation saved behind: A opens 桌 (最后进价
// 100, 成本价 100, 仓库数 19); B buys 5 at 60 through the purchase saver (最后进价 60, 成本价
// 91.667, 仓库数 24); A changes one field and confirms. What A did not change stays as B left it;
// a field both changed is refused with the stale screen's message, nothing written.

namespace {

class ProductChangeWorkstationsTest : public CatalogFixture
{
protected:
    // The form as the catalogue fills it from a listed row.
    CProductFields formOf(const CCatalogSaver& saver, const QStringList& shown)
    {
        auto cell = [&](const QString& name) { return shown.value(saver.Position(name)); };
        CProductFields f;
        f.category = cell(u"产品类别"_s);
        f.name = cell(u"产品名称"_s);
        f.alias = cell(u"产品代号"_s);
        f.pinyin = cell(u"拼音码"_s);
        f.model = cell(u"规格型号"_s);
        f.unit = cell(u"单位"_s);
        f.midUnit = cell(u"中间单位"_s);
        f.maxUnit = cell(u"最大单位"_s);
        f.factor1 = cell(u"系数1"_s);
        f.factor2 = cell(u"系数2"_s);
        f.lastPrice = cell(u"最后进价"_s);
        f.retailPrice = cell(u"零售价"_s);
        f.shopQty = cell(u"门店数"_s);
        f.warehouseQty = cell(u"仓库数"_s);
        f.maker = cell(u"生产厂家"_s);
        f.supplier = cell(u"供应商"_s);
        f.remark = cell(u"备注"_s);
        f.serialNo = cell(u"产品编号"_s);
        f.costPrice = cell(u"成本价"_s);
        f.color = cell(u"颜色"_s);
        f.warehouseCode = cell(u"仓库代号"_s);
        return f;
    }

    double figure(const QString& code, const QString& column)
    {
        return stored(code, column).toDouble();
    }
};

TEST_P(ProductChangeWorkstationsTest, TheFormWritesWhatTheClerkChangedOntoTheRowAsItStands)
{
    if (!m_shop)
        return;
    const QString stale = u"产品“桌”的最后进价已在其他工作站修改，请重新查询。"_s;
    using Changes = QVector<QPair<QString, QString>>; // column, typed text
    const struct
    {
        const char* name;
        bool purchaseMeanwhile;
        Changes changes;
        QString refusal;
        double lastPrice, costPrice, retailPrice, warehouseQty;
    } cases[] = {
        {"零售价 alone", false, {{u"零售价"_s, u"280"_s}}, {}, 100, 100, 280, 19},
        {"零售价 after a purchase", true, {{u"零售价"_s, u"280"_s}}, {}, 60, 91.667, 280, 24},
        {"仓库数 after a purchase", true, {{u"仓库数"_s, u"20"_s}}, {}, 60, 91.667, 200, 25},
        {"名称 after a purchase", true, {{u"产品名称"_s, u"书桌"_s}}, {}, 60, 91.667, 200, 24},
        {"最后进价 alone", false, {{u"最后进价"_s, u"90"_s}}, {}, 90, 100, 200, 19},
        // Both changed 最后进价: the purchase's stays, nothing of the form is written.
        {"最后进价 after a purchase",
         true,
         {{u"最后进价"_s, u"90"_s}, {u"零售价"_s, u"280"_s}},
         stale,
         60,
         91.667,
         200,
         24},
    };
    auto second = m_shop->open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = addDesk(u"一号仓桌"_s);
        CCatalogSaver saver(connection());
        const QStringList shown = saver.ReadRow(code);
        if (c.purchaseMeanwhile)
            buy(*second, code.toLongLong(), 5, 60);
        QStringList typed = shown;
        for (const auto& [column, text] : c.changes)
            typed[saver.Position(column)] = text;
        const CProductFields form = formOf(saver, typed);
        QString refusal;
        try {
            saver.ChangeProduct(shown, form);
        } catch (const CRefusal& refused) {
            refusal = refused.Report().RefusalText();
        }
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_DOUBLE_EQ(figure(code, u"最后进价"_s), c.lastPrice);
        EXPECT_DOUBLE_EQ(figure(code, u"成本价"_s), c.costPrice);
        EXPECT_DOUBLE_EQ(figure(code, u"零售价"_s), c.retailPrice);
        EXPECT_DOUBLE_EQ(figure(code, u"仓库数"_s), c.warehouseQty);
        EXPECT_DOUBLE_EQ(figure(code, u"库存数"_s),
                         figure(code, u"门店数"_s) + figure(code, u"仓库数"_s));
    }
}

// A cell typed into the list and not saved yet goes into the form with the rest of the row: it is
// the clerk's change, and 修改 stores it like one typed into the form.
TEST_P(ProductChangeWorkstationsTest, AListEditCarriedIntoTheFormIsStored)
{
    if (!m_shop)
        return;
    const QString code = QString::number(addProduct(connection(), {{u"产品类别"_s, u"一号仓桌"_s},
                                                                   {u"产品名称"_s, u"桌"_s},
                                                                   {u"仓库代号"_s, u"001"_s},
                                                                   {u"零售价"_s, 200.0},
                                                                   {u"仓库数"_s, 19.0},
                                                                   {u"库存数"_s, 19.0}}));
    CCatalogSaver saver(connection());
    QStringList listed = saver.ReadRow(code);
    saver.RememberLoaded(listed);
    listed[saver.Position(u"零售价"_s)] = u"250"_s;
    listed[saver.Position(u"仓库数"_s)] = u"20"_s;
    saver.ChangeProduct(listed, formOf(saver, listed));
    EXPECT_DOUBLE_EQ(figure(code, u"零售价"_s), 250);
    EXPECT_DOUBLE_EQ(figure(code, u"仓库数"_s), 20);
    EXPECT_DOUBLE_EQ(figure(code, u"库存数"_s), 20);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProductChangeWorkstationsTest, shopEngines(), ShopEngineName());

} // namespace
