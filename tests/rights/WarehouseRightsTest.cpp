#include "PgTestServer.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "app/ProgramDialogs.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/LoginDlg.h"
#include "shell/PermissionDlg.h"
#include "ui/DispatchTable.h"
#include "ui/HoverButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// When the operator is saved in the rights editor: before the shop has any warehouse, or after
// its warehouses were added.
enum class Saved { BeforeWarehouses, AfterWarehouses };

const QList<ShopWarehouse> kWarehouses = {{u"001"_s, u"成品库"_s}, {u"002"_s, u"材料库"_s}};

// The gates that ask for a right to some warehouse besides the function's right (the others:
// 仓库, 成本核算, 工序-工资, 我的查询, 今日明细, 消费明细).
const QStringList kWarehouseGates = {
    u"订单/生产单"_s, u"订单/生产单查询"_s, u"生产计划日表"_s, u"生产计划月表"_s,
    u"生成采购计划"_s, u"修改采购计划"_s,   u"进货"_s,         u"采购"_s,
    u"外购"_s,        u"销售"_s,          u"库存"_s,         u"入库"_s,
    u"出库"_s,        u"出入库查询"_s,     u"物品名称"_s,     u"客户"_s,
    u"供应商"_s,      u"员工"_s,          u"工序"_s,         u"派工"_s,
    u"验收"_s,        u"统计"_s,          u"应付帐款"_s,     u"应收帐款"_s,
    u"进货查询"_s,    u"外购查询"_s,       u"销售查询"_s,     u"销售结单/退货"_s,
    u"进货结单/退货"_s, u"外购结单/退货"_s, u"采购单查询"_s,   u"入库单查询"_s,
    u"出库单查询"_s,  u"销售月查询"_s};

class WarehouseRightsTest : public ::testing::TestWithParam<ShopOptions::Engine>
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            RegisterProgramDialogs();
            return true;
        }();
        Q_UNUSED(registered);
        if (GetParam() == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
    }
    void TearDown() override
    {
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    void openShop(int simpleEdition)
    {
        m_shop.reset();
        ShopOptions options;
        options.engine = GetParam();
        options.simpleEdition = simpleEdition;
        m_shop = std::make_unique<ShopFixture>(options);
        ShopFixture::setWarehouses({}, true);
    }

    static void addWarehouses()
    {
        ShopFixture::setWarehouses(kWarehouses, true);
        theApp.m_strWarehouseCode = kWarehouses.first().code;
        theApp.m_strWarehouseName = kWarehouses.first().name;
    }

    // The administrator adds the operator in 设置权限 with the boxes of `rights` ticked (every
    // box there is when rights is 0) and, where the editor shows them, every warehouse it offers.
    static void saveOperator(const QString& name, int rights)
    {
        g_nUserRights = RIGHTS_ADMIN;
        CPermissionDlg dlg;
        dlg.initDialog();
        const auto click = [](QCheckBox* box) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        };
        click(dlg.adminCheck()); // the other boxes stay ticked
        for (int bit = 1; bit <= RIGHT_COST_ACCOUNTING; bit <<= 1) {
            QCheckBox* box = dlg.checkOf(bit);
            if (!box || !box->isEnabled() || (bit & RIGHT_WAREHOUSE_BITS))
                continue;
            if (box->isChecked() != (rights == 0 || (rights & bit) != 0))
                click(box);
        }
        dlg.userCombo()->setEditText(name);
        PressButton(&dlg, u"addButton"_s);
        ASSERT_TRUE(MessageBox::shownTexts().isEmpty())
            << MessageBox::shownTexts().join(u'|').toStdString();
    }

    // The operator logs in through the login window; the run then holds what it gives, as
    // start-up takes it.
    static void logIn(const QString& name)
    {
        CLoginDlg login;
        login.initDialog();
        const int index = login.userCombo()->findText(name);
        ASSERT_GE(index, 0);
        login.userCombo()->setCurrentIndex(index);
        QTest::keyClicks(login.passwordEdit(), CUserAccounts::kDefaultPassword);
        QTest::mouseClick(login.okButton(), Qt::LeftButton);
        ASSERT_TRUE(login.isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
        g_nUserRights = login.m_nRights;
        theApp.m_strOperator = name;
    }

    // The navigation items whose window refuses the operator at opening.
    static QStringList refusedAt(const QStringList& items = {})
    {
        QStringList refused;
        for (const NavigationEntry& entry : NavigationDispatchTable()) {
            if (entry.kind != DispatchKind::Dialog ||
                (!items.isEmpty() && !items.contains(entry.text)))
                continue;
            MessageBox::clear();
            DialogMembers members = entry.members;
            RunRegisteredDialog(entry.target, nullptr, members);
            for (const QString& text : MessageBox::shownTexts()) {
                if (text.startsWith(u"无此操作权限"_s) || text == u"无设置权限!"_s) {
                    refused.append(entry.text);
                    break;
                }
            }
        }
        MessageBox::clear();
        return refused;
    }

    // The operator saved at `saved`, logged in afterwards: the gates that refuse him.
    QStringList refusedOperator(int simpleEdition, Saved saved, const QString& name, int rights,
                                const QStringList& items = {})
    {
        openShop(simpleEdition);
        CUserAccounts(m_shop->connection()).EnsureAdministrator();
        if (saved == Saved::AfterWarehouses)
            addWarehouses();
        saveOperator(name, rights);
        if (saved == Saved::BeforeWarehouses)
            addWarehouses();
        logIn(name);
        return refusedAt(items);
    }

    std::unique_ptr<ShopFixture> m_shop;
};

// An operator with every function: the 进销存 edition shows no warehouse rights and gives him
// every warehouse, also those added after he was saved; the other edition gives him the
// warehouses ticked for him, and offers those added later in the rights editor.
TEST_P(WarehouseRightsTest, EveryGateFollowsTheEdition)
{
    const struct
    {
        int simpleEdition;
        Saved saved;
        QStringList refused;
    } cases[] = {
        {1, Saved::BeforeWarehouses, {}},
        {1, Saved::AfterWarehouses, {}},
        {0, Saved::BeforeWarehouses, kWarehouseGates},
        {0, Saved::AfterWarehouses, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u"edition %1, saved %2"_s
                         .arg(c.simpleEdition)
                         .arg(c.saved == Saved::BeforeWarehouses ? u"before"_s : u"after"_s)
                         .toStdString());
        QStringList refused = refusedOperator(c.simpleEdition, c.saved, u"店员"_s, 0);
        QStringList expected = c.refused;
        refused.sort();
        expected.sort();
        EXPECT_EQ(refused.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

// 小王 holds 销售, 销售查询, 出入库, 出入库查询 and 库存 (stored 316 before the warehouses
// came); the gates of those functions open for him once he logs in, and a warehouse added later
// is his too.
TEST_P(WarehouseRightsTest, AnOperatorSavedBeforeTheWarehousesKeepsThem)
{
    const int rights =
        RIGHT_SALES | RIGHT_SALES_QUERY | RIGHT_STOCK_SLIP | RIGHT_STOCK_SLIP_QUERY | RIGHT_INVENTORY;
    const QStringList gates = {u"物品名称"_s, u"销售"_s, u"库存"_s, u"销售结单/退货"_s};
    EXPECT_EQ(refusedOperator(1, Saved::BeforeWarehouses, u"小王"_s, rights, gates).join(u' '),
              QString());
    EXPECT_EQ(CUserAccounts(m_shop->connection()).Users().last().rights,
              rights | RIGHT_WAREHOUSE_BITS);
    // A third warehouse after his login is his as well.
    ShopFixture::setWarehouses(kWarehouses + QList<ShopWarehouse>{{u"003"_s, u"三号仓"_s}}, true);
    logIn(u"小王"_s);
    EXPECT_TRUE(HasWarehouseRight(g_nUserRights, 2));

    // Where the edition shows warehouse rights, what was ticked holds until a warehouse is.
    QStringList refused = refusedOperator(0, Saved::BeforeWarehouses, u"小王"_s, rights, gates);
    refused.sort();
    QStringList expected = gates;
    expected.sort();
    EXPECT_EQ(refused.join(u' '), expected.join(u' '));
    EXPECT_EQ(refusedOperator(0, Saved::AfterWarehouses, u"小王"_s, rights, gates).join(u' '),
              QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, WarehouseRightsTest, shopEngines(), ShopEngineName());

} // namespace
