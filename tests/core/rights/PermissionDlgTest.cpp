#include "shell/PermissionDlg.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class PermissionDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db().execute(u"DELETE FROM 用户密码"_s);
        db().execute(u"DELETE FROM 仓库"_s);
        for (const char16_t* name : {u"一号仓", u"二号仓", u"三号仓"})
            db().execute(u"INSERT INTO 仓库 (仓库名称) VALUES ('%1')"_s.arg(name));
    }

    // The three warehouses in the globals; their rows (without codes) come from SetUp.
    static ShopOptions shop()
    {
        ShopOptions options;
        options.warehouses = {{{}, u"一号仓"_s}, {{}, u"二号仓"_s}, {{}, u"三号仓"_s}};
        options.warehouseRows = false;
        return options;
    }

    db::Connection& db() { return *theApp.m_pConnection; }

    int storedRights(const QString& name)
    {
        db::Recordset rs(db(), u"SELECT * FROM 用户密码 WHERE 用户名="_s + db::quote(name));
        return rs.isEmpty() ? -1 : rs.value(u"权限"_s).toInt();
    }

    static void click(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    void typeUser(CPermissionDlg& dlg, const QString& name) { dlg.userCombo()->setEditText(name); }

    ShopFixture m_shop{shop()};
};

} // namespace

TEST_F(PermissionDlgTest, NonAdministratorIsRefused)
{
    g_nUserRights = RIGHT_FINANCE;
    CPermissionDlg dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无设置权限!"_s});
}

TEST_F(PermissionDlgTest, EmptyTableGetsTheAdministratorAndWarehouseCaptions)
{
    CPermissionDlg dlg;
    dlg.initDialog();
    EXPECT_EQ(dlg.userCombo()->count(), 1);
    EXPECT_EQ(dlg.userCombo()->currentText(), u"管理员"_s);
    EXPECT_TRUE(dlg.adminCheck()->isChecked());
    EXPECT_EQ(dlg.checkOf(RIGHT_WAREHOUSE << 1)->text(), u"二号仓"_s);
    EXPECT_TRUE(dlg.checkOf(RIGHT_WAREHOUSE << 2)->isEnabled());
    EXPECT_TRUE(dlg.checkOf(RIGHT_WAREHOUSE << 2)->isChecked());
    QCheckBox* fourth = dlg.checkOf(RIGHT_WAREHOUSE << 3);
    EXPECT_FALSE(fourth->isEnabled());
    EXPECT_FALSE(fourth->isChecked());
    EXPECT_EQ(fourth->text(), u"仓库4"_s);
}

TEST_F(PermissionDlgTest, AdministratorBoxChecksEverythingAndStores99)
{
    CUserAccounts(db()).EnsureAdministrator();
    CUserAccounts(db()).AddUser(u"张三"_s, RIGHT_SALES);
    CPermissionDlg dlg;
    dlg.initDialog();
    dlg.userCombo()->setCurrentIndex(1);
    dlg.OnSelChangeUser();
    EXPECT_TRUE(dlg.checkOf(RIGHT_SALES)->isChecked());
    EXPECT_FALSE(dlg.checkOf(RIGHT_FINANCE)->isChecked());

    click(dlg.adminCheck());
    EXPECT_TRUE(dlg.checkOf(RIGHT_FINANCE)->isChecked());
    EXPECT_TRUE(dlg.checkOf(RIGHT_WAREHOUSE << 2)->isChecked());
    EXPECT_FALSE(dlg.checkOf(RIGHT_WAREHOUSE << 3)->isChecked());
    // While 管理员 is checked no single box can be cleared.
    click(dlg.checkOf(RIGHT_FINANCE));
    EXPECT_TRUE(dlg.checkOf(RIGHT_FINANCE)->isChecked());
    PressButton(&dlg, u"modifyButton"_s);
    EXPECT_EQ(storedRights(u"张三"_s), 99);
}

TEST_F(PermissionDlgTest, FourBoxesThatAddUpTo99AreNoAdministrator)
{
    CUserAccounts(db()).EnsureAdministrator();
    CPermissionDlg dlg;
    dlg.initDialog();
    click(dlg.adminCheck()); // clear 管理员; the other boxes stay checked
    for (int bit = 1; bit <= RIGHT_COST_ACCOUNTING; bit <<= 1) {
        if (QCheckBox* box = dlg.checkOf(bit); box && box->isChecked())
            click(box);
    }
    for (int bit : {RIGHT_PURCHASE, RIGHT_PURCHASE_QUERY, RIGHT_STOCK_SLIP_QUERY, RIGHT_PRODUCTION})
        click(dlg.checkOf(bit));
    typeUser(dlg, u"李四"_s);
    PressButton(&dlg, u"addButton"_s);
    EXPECT_EQ(storedRights(u"李四"_s), 99 | RIGHT_NOT_ADMIN_MARK);
    EXPECT_EQ(dlg.userCombo()->currentText(), u"李四"_s);
    EXPECT_FALSE(dlg.adminCheck()->isChecked());
    EXPECT_TRUE(dlg.checkOf(RIGHT_PRODUCTION)->isChecked());
    EXPECT_FALSE(dlg.checkOf(RIGHT_SALES)->isChecked());
}

TEST_F(PermissionDlgTest, RefusalsAndTheOkCommand)
{
    CUserAccounts(db()).EnsureAdministrator();
    CPermissionDlg dlg;
    dlg.initDialog();
    typeUser(dlg, u"管理员"_s);
    PressButton(&dlg, u"addButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"管理员用户名已存在!"_s);

    typeUser(dlg, u"管理员"_s);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(storedRights(u"管理员"_s), 99);
    EXPECT_EQ(MessageBox::shownTexts().size(), 2);

    typeUser(dlg, u"新来的人"_s);
    dlg.OnOK();
    EXPECT_TRUE(dlg.isEnded());
    db::Recordset rs(db(), u"SELECT * FROM 用户密码 WHERE 用户名='新来的人'"_s);
    ASSERT_FALSE(rs.isEmpty());
    EXPECT_EQ(rs.value(u"密码"_s).toString(), CUserAccounts::kDefaultPassword);
}

TEST_F(PermissionDlgTest, AWarehouseAddedSinceTheStartIsTickedAndSaved)
{
    // The program started with three warehouses; a fourth was added since.
    db().execute(u"INSERT INTO 仓库 (仓库名称) VALUES ('四号仓')"_s);
    CUserAccounts(db()).EnsureAdministrator();
    CUserAccounts(db()).AddUser(u"张三"_s, RIGHT_SALES);
    CPermissionDlg dlg;
    dlg.initDialog();
    dlg.userCombo()->setCurrentIndex(1);
    dlg.OnSelChangeUser();
    QCheckBox* fourth = dlg.checkOf(RIGHT_WAREHOUSE << 3);
    EXPECT_TRUE(fourth->isEnabled());
    EXPECT_EQ(fourth->text(), u"四号仓"_s);
    click(fourth);
    PressButton(&dlg, u"modifyButton"_s);
    EXPECT_EQ(storedRights(u"张三"_s), RIGHT_SALES | (RIGHT_WAREHOUSE << 3));
    // 管理员 ticks it as well.
    click(dlg.adminCheck());
    EXPECT_TRUE(fourth->isChecked());
}
