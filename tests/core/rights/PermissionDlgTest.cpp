#include "shell/PermissionDlg.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/UserRights.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "shell/LoginDlg.h"
#include "ui/HoverButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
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
        // The edition that offers warehouse rights; the other one has its own test.
        options.simpleEdition = 0;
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

    // The names and rights of 用户密码 in table order.
    QStringList users()
    {
        QStringList out;
        for (const CUserAccounts::Entry& user : CUserAccounts(db()).Users())
            out << u"%1/%2"_s.arg(user.name).arg(user.rights);
        return out;
    }

    // Types a name into the list's field as the administrator does: select what is there, type.
    static void typeName(CPermissionDlg& dlg, const QString& name)
    {
        QLineEdit* field = dlg.userCombo()->lineEdit();
        field->setFocus();
        field->selectAll();
        // Key by key; a character no key names (a Chinese one) comes as its text.
        for (const QChar c : name) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &release);
        }
    }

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

// The shop's steps: as 管理员, type clerk, 增加, untick 管理员, 修改, 删除. Each button acts on the
// operator the list shows; the administrator is never renamed and still logs in.
TEST_F(PermissionDlgTest, AddThenModifyThenDeleteActOnTheOperatorShown)
{
    CUserAccounts(db()).EnsureAdministrator();
    CPermissionDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.userCombo()->currentText(), u"管理员"_s);

    typeName(dlg, u"clerk"_s);
    PressButton(&dlg, u"addButton"_s);
    EXPECT_EQ(users(), (QStringList{u"管理员/99"_s, u"clerk/99"_s}));
    EXPECT_EQ(dlg.userCombo()->currentText(), u"clerk"_s);
    EXPECT_EQ(dlg.userCombo()->count(), 2);

    click(dlg.adminCheck());
    click(dlg.checkOf(RIGHT_FINANCE));
    PressButton(&dlg, u"modifyButton"_s);
    const int clerkRights = AllRightBits(3) & ~RIGHT_FINANCE;
    EXPECT_EQ(users(), (QStringList{u"管理员/99"_s, u"clerk/%1"_s.arg(clerkRights)}));
    EXPECT_EQ(dlg.userCombo()->currentText(), u"clerk"_s);
    EXPECT_FALSE(dlg.checkOf(RIGHT_FINANCE)->isChecked());

    // A rename, then a second 修改 of the renamed operator.
    typeName(dlg, u"店员"_s);
    PressButton(&dlg, u"modifyButton"_s);
    click(dlg.checkOf(RIGHT_SALES));
    PressButton(&dlg, u"modifyButton"_s);
    EXPECT_EQ(users(), (QStringList{u"管理员/99"_s, u"店员/%1"_s.arg(clerkRights & ~RIGHT_SALES)}));

    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(users(), QStringList{u"管理员/99"_s});
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(CheckLogin(db(), u"管理员"_s, CUserAccounts::kDefaultPassword), LoginRefusal::None);

    // The administrator's row itself: renamed onto another's name, or its rights taken away.
    click(dlg.adminCheck());
    typeName(dlg, u"会计"_s);
    PressButton(&dlg, u"addButton"_s);
    dlg.userCombo()->setCurrentIndex(0);
    dlg.OnSelChangeUser();
    typeName(dlg, u"会计"_s);
    PressButton(&dlg, u"modifyButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"会计用户名已存在!"_s);
    dlg.userCombo()->setCurrentIndex(0);
    dlg.OnSelChangeUser();
    click(dlg.adminCheck());
    PressButton(&dlg, u"modifyButton"_s);
    EXPECT_EQ(MessageBox::shownTexts().last(), u"管理员是唯一的管理员，不能取消其管理员权限!"_s);
    EXPECT_EQ(users(), (QStringList{u"管理员/99"_s, u"会计/%1"_s.arg(AllRightBits(3))}));
}

// Where the fault left two rows named clerk, the list shows both and each acts on its own row.
TEST_F(PermissionDlgTest, TwoRowsOfOneNameAreChangedOneByOne)
{
    db().execute(
        u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('clerk', '381946', 16793087)"_s);
    db().execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('clerk', '381946', 99)"_s);
    CPermissionDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.userCombo()->count(), 2);
    dlg.userCombo()->setCurrentIndex(1);
    dlg.OnSelChangeUser();
    EXPECT_TRUE(dlg.adminCheck()->isChecked());
    dlg.userCombo()->setCurrentIndex(0);
    dlg.OnSelChangeUser();
    EXPECT_FALSE(dlg.adminCheck()->isChecked());
    typeName(dlg, u"店员"_s);
    PressButton(&dlg, u"modifyButton"_s);
    EXPECT_EQ(users(), (QStringList{u"店员/16793087"_s, u"clerk/99"_s}));
}

// The 进销存 edition shows every warehouse's stock to every operator: it offers no warehouse
// rights, and an operator saved there holds every warehouse, those added later too.
TEST(PermissionDlgSimpleEdition, OffersNoWarehouseRights)
{
    const auto click = [](QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    ShopOptions options;
    options.warehouses = {{u"001"_s, u"一号仓"_s}, {u"002"_s, u"二号仓"_s}};
    options.simpleEdition = 1;
    ShopFixture shop(options);
    CUserAccounts(shop.connection()).EnsureAdministrator();
    CPermissionDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.findChild<QGroupBox*>(u"warehouseGroup"_s)->isVisibleTo(&dlg));
    click(dlg.adminCheck());
    for (int bit = 1; bit <= RIGHT_COST_ACCOUNTING; bit <<= 1) {
        if (QCheckBox* box = dlg.checkOf(bit); box && box->isChecked() && box->isVisibleTo(&dlg))
            click(box);
    }
    click(dlg.checkOf(RIGHT_INVENTORY));
    dlg.userCombo()->setEditText(u"op1"_s);
    PressButton(&dlg, u"addButton"_s);
    const QList<CUserAccounts::Entry> users = CUserAccounts(shop.connection()).Users();
    ASSERT_EQ(users.size(), 2);
    // Every warehouse, also those to come.
    EXPECT_EQ(users[1].rights, RIGHT_INVENTORY | RIGHT_WAREHOUSE_BITS);
}

// The table the fault left: the administrator's rights on the second row named clerk. Picking
// that entry in the login's list logs in as the administrator; the first entry is the other row.
TEST_F(PermissionDlgTest, TheLoginTakesTheRowPickedFromTheList)
{
    db().execute(
        u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('clerk', '381946', 16793087)"_s);
    db().execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('clerk', '381946', 99)"_s);
    for (const int picked : {1, 0}) {
        CLoginDlg login;
        login.initDialog();
        ASSERT_EQ(login.userCombo()->count(), 2);
        login.userCombo()->setFocus();
        login.userCombo()->setCurrentIndex(0);
        if (picked == 1)
            QTest::keyClick(login.userCombo(), Qt::Key_Down);
        ASSERT_EQ(login.userCombo()->currentIndex(), picked);
        QTest::keyClicks(login.passwordEdit(), u"381946"_s);
        QTest::mouseClick(login.okButton(), Qt::LeftButton);
        ASSERT_TRUE(login.isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
        EXPECT_EQ(login.m_nRights, picked == 1 ? RIGHTS_ADMIN : 16793087);
    }
}
