/*
 * Drives the login and change-password dialogs without a modal loop, by filling their fields and
 * confirming. Building the login dialog already reads the user list and the workstation files, so
 * each test writes its files before it creates a LoginRun. A submit either leaves the dialog open
 * with one message or ends it and leaves traces in the user table, the remembered-user file, the
 * operation log and theApp. The tests check these traces through a separate connection to the same
 * database file.
 */
#include "AppFixture.h"

#include "core/Login.h"
#include "core/UserRights.h"
#include "platform/clock/Clock.h"
#include "shell/ChangePasswordDlg.h"

#include <QFile>

namespace {

// Opens the login dialog as start-up does (without the modal run) and logs in with these texts.
struct LoginRun
{
    CLoginDlg dlg;
    // Initialising here means that every new LoginRun reads the files and users afresh, which the
    // tests use to try one file content after another.
    LoginRun() { dlg.initDialog(); }
    void submit(const QString& user, const QString& password)
    {
        dlg.userCombo()->setEditText(user);
        dlg.passwordEdit()->setText(password);
        // The click is handled before this returns, so the caller can check the outcome at once.
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    }
};

} // namespace

class LoginTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Must come first, since it clears the hooks and points MERVANTA_HOME at the shop folder.
        AppTest::SetUp();
        // Stored with two trailing spaces, yet a login without them succeeds, so the stored text
        // is compared without its padding. The rows follow the seeded 管理员, which puts 张三 at index
        // 1 in the column checks below.
        exec(u"INSERT INTO 用户密码(用户名,密码,权限,登录日期) VALUES('张三','abc  ',3,#2024-1-2#)"_s);
        // Has no login date, as for a user who has never logged in.
        exec(u"INSERT INTO 用户密码(用户名,密码,权限) VALUES('李四','xyz',5)"_s);
        connectApp();
        platform::Clock::setFixedNow(QDateTime(QDate(2024, 5, 6), QTime(8, 30)));
    }
};

TEST_F(LoginTest, Refusals)
{
    struct Case
    {
        QString user, password, message;
    } cases[] = {
        {u""_s, u"x"_s, u"用户名不能为空!"_s},
        {u"张三 "_s, u"abc"_s, u"无此用户!"_s}, // the typed name is not trimmed
        {u"王五"_s, u"abc"_s, u"无此用户!"_s},
        {u"张三"_s, u"abc "_s, u"密码错误!"_s},
        {u"张三"_s, u""_s, u"密码错误!"_s},
    };
    for (const Case& c : cases) {
        // Shown messages pile up across dialogs, so they are cleared for the count of one to hold
        // in each case.
        ui::MessageBox::clear();
        LoginRun run;
        run.submit(c.user, c.password);
        EXPECT_FALSE(run.dlg.isEnded()) << c.user.toStdString();
        ASSERT_EQ(ui::MessageBox::shown().size(), 1);
        EXPECT_EQ(ui::MessageBox::shown()[0].text, c.message);
        EXPECT_EQ(ui::MessageBox::shown()[0].caption, u"提示"_s);
    }
    // After all refusals together no row is marked as online, no user is remembered and nothing is
    // logged.
    EXPECT_EQ(column(u"用户密码"_s, u"备注"_s), (QStringList{QString(), QString(), QString()}));
    EXPECT_FALSE(QFile::exists(file(u"当前用户.txt"_s)));
    EXPECT_TRUE(column(u"操作记录"_s, u"序号"_s).isEmpty());
}

TEST_F(LoginTest, SuccessMarksTheRowRemembersTheUserAndLogs)
{
    LoginRun run;
    run.submit(u"张三"_s, u"abc"_s);
    ASSERT_TRUE(run.dlg.isEnded());
    EXPECT_EQ(run.dlg.endResult(), ui::IDOK);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    // The stored 3, and in the 进销存 edition every warehouse.
    ASSERT_TRUE(theApp.m_bSimpleEdition);
    EXPECT_EQ(run.dlg.m_nRights, 3 | RIGHT_WAREHOUSE_BITS);
    // This is the date of the login before this one, so it has to be read before the row is
    // stamped with today. The row itself then shows 2024-5-6, the fixed clock's day.
    EXPECT_EQ(theApp.m_strLastLoginDate, u"2024-01-02"_s);
    EXPECT_EQ(column(u"用户密码"_s, u"备注"_s), (QStringList{QString(), u"在线"_s, QString()}));
    EXPECT_EQ(column(u"用户密码"_s, u"登录日期"_s).value(1), u"2024-5-6"_s);

    QFile user(file(u"当前用户.txt"_s));
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    // The file holds just the GBK bytes of the name, with no line end.
    EXPECT_EQ(user.readAll(), text::toGbk(u"张三"_s));

    EXPECT_EQ(column(u"操作记录"_s, u"操作员"_s), QStringList{u"张三"_s});
    EXPECT_EQ(column(u"操作记录"_s, u"操作模块"_s), QStringList{u"登录"_s});
    const QString content = column(u"操作记录"_s, u"操作内容"_s).value(0);
    EXPECT_TRUE(content.startsWith(u"IP:"_s));
    // A loopback address would not tell the workstations apart in the log.
    EXPECT_FALSE(content.contains(u"127."_s));
    EXPECT_EQ(content, u"IP:"_s + GetLocalIPAddress(0));
}

TEST_F(LoginTest, FirstLoginHasNoPreviousDate)
{
    LoginRun run;
    run.submit(u"李四"_s, u"xyz"_s);
    ASSERT_TRUE(run.dlg.isEnded());
    // An empty date in the row gives an empty text, not a made-up date.
    EXPECT_EQ(theApp.m_strLastLoginDate, QString());
    EXPECT_EQ(run.dlg.m_nRights, 5 | RIGHT_WAREHOUSE_BITS);
}

TEST_F(LoginTest, PreselectsTheLastUserOrTheFirstRow)
{
    struct Case
    {
        QString lastUser; // "" = no file
        // A remembered user who is no longer in the table is ignored, and the first row is
        // selected as if there were no file.
        QString selected;
    } cases[] = {{u""_s, u"管理员"_s}, {u"李四"_s, u"李四"_s}, {u"已删除"_s, u"管理员"_s}};
    for (const Case& c : cases) {
        QFile::remove(file(u"当前用户.txt"_s));
        if (!c.lastUser.isEmpty())
            text::writeValue(file(u"当前用户.txt"_s), c.lastUser);
        LoginRun run;
        EXPECT_EQ(run.dlg.userCombo()->count(), 3);
        EXPECT_EQ(run.dlg.userCombo()->currentText(), c.selected);
        EXPECT_EQ(run.dlg.m_strUser, c.selected);
        EXPECT_FALSE(run.dlg.serverEdit()->isEnabled()); // local mode
    }
}

TEST_F(LoginTest, WorkstationSettings)
{
    struct Case
    {
        // The lines are the code, the name and then up to four rules in the order of the checks
        // below. Without any rule line all four are 1, but once one is present the missing ones
        // count as 0: a lone 1 gives 1, 0, 0, 0.
        QStringList lines; // empty = no file
        QString code, name;
        int rules[4];
    } cases[] = {
        {{}, u""_s, u""_s, {1, 1, 1, 1}},
        {{u"001"_s, u"一号仓"_s}, u"001"_s, u"一号仓"_s, {1, 1, 1, 1}},
        {{u"001"_s, u"一号仓"_s, u"1"_s}, u"001"_s, u"一号仓"_s, {1, 0, 0, 0}},
        {{u"002"_s, u"二号仓"_s, u"0"_s, u"1"_s, u"0"_s, u"1"_s}, u"002"_s, u"二号仓"_s, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        // Cleared so that values left by the preceding case cannot satisfy the checks.
        theApp.m_strWarehouseCode.clear();
        theApp.m_strWarehouseName.clear();
        QFile::remove(file(u"当前仓库.txt"_s));
        if (!c.lines.isEmpty())
            text::writeLines(file(u"当前仓库.txt"_s), c.lines);
        LoginRun run;
        EXPECT_EQ(theApp.m_strWarehouseCode, c.code);
        EXPECT_EQ(theApp.m_strWarehouseName, c.name);
        EXPECT_EQ(theApp.m_bStockInAddsStock, c.rules[0]);
        EXPECT_EQ(theApp.m_bStockOutRemovesStock, c.rules[1]);
        EXPECT_EQ(theApp.m_bPurchaseAddsStock, c.rules[2]);
        EXPECT_EQ(theApp.m_bSaleRemovesStock, c.rules[3]);
    }

    EXPECT_EQ(g_strDefaultUnit, u"个"_s);
    text::writeValue(file(u"默认单位.txt"_s), u"套"_s);
    {
        LoginRun run;
        EXPECT_EQ(g_strDefaultUnit, u"套"_s);
    }
    // An empty value is a setting too: it replaces 套 with an empty unit and does not bring back 个.
    text::writeValue(file(u"默认单位.txt"_s), QString());
    {
        LoginRun run;
        EXPECT_EQ(g_strDefaultUnit, QString());
    }
    // The unit is a global, so the usual value is restored for later tests.
    g_strDefaultUnit = u"个"_s;
}

TEST_F(LoginTest, ChangePassword)
{
    // The dialog has no user field; the operator named here decides whose password is changed.
    theApp.m_strOperator = u"张三"_s;
    struct Case
    {
        QString old, fresh, confirm, message;
    } refusals[] = {
        {u"abd"_s, u"n"_s, u"n"_s, u"原密码不对!"_s},
        {u"abc"_s, u""_s, u""_s, u"新密码不能为空!"_s},
        {u"abc"_s, u"n1"_s, u"n2"_s, u"两次输入的新密码不一样!"_s},
        {u"abc"_s, u"12345678901"_s, u"12345678901"_s, u"新密码不能超过10个字符!"_s},
    };
    for (const Case& c : refusals) {
        ui::MessageBox::clear();
        CChangePasswordDlg dlg;
        dlg.initDialog();
        dlg.oldEdit()->setText(c.old);
        dlg.newEdit()->setText(c.fresh);
        dlg.confirmEdit()->setText(c.confirm);
        dlg.accept();
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(ui::MessageBox::shownTexts(), QStringList{c.message});
    }
    // The stored password is unchanged after all four refusals; its padding does not appear in the
    // display text.
    EXPECT_EQ(column(u"用户密码"_s, u"密码"_s).value(1), u"abc"_s);

    CChangePasswordDlg dlg;
    dlg.initDialog();
    dlg.oldEdit()->setText(u"abc"_s);
    dlg.newEdit()->setText(u"new1"_s);
    dlg.confirmEdit()->setText(u"new1"_s);
    dlg.accept();
    ASSERT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.endResult(), ui::IDOK);

    // Asks the login check directly over the application's connection: the old password must stop
    // working as well as the new one start.
    EXPECT_EQ(CheckLogin(*theApp.m_pConnection, u"张三"_s, u"abc"_s), LoginRefusal::WrongPassword);
    EXPECT_EQ(CheckLogin(*theApp.m_pConnection, u"张三"_s, u"new1"_s), LoginRefusal::None);
}
