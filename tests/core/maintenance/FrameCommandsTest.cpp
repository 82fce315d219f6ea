/*
 * Runs the main window's system commands inside the test process and checks what they do to
 * message boxes, files, the status bar and the view. A command starts through
 * CMainFrame::OnCommand, through runItem, which looks up a navigation text and runs its registered
 * target, or through a click on the navigation bar. No user is needed: answers and file names are
 * queued before the command, and a modal handler plays the dialogs. The hooks and the application
 * object are process-wide, so the fixture sets them up before a test and gives them back after it.
 */
#include "MaintenanceFixture.h"
#include "core/DatabaseMaintenance.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/AboutDlg.h"
#include "shell/CompanyInfoDlg.h"
#include "shell/CoreCommands.h"
#include "shell/NetworkSettingsDlg.h"
#include "ui/DispatchRegistry.h"
#include "ui/DispatchTable.h"
#include "ui/MainFrame.h"
#include "ui/OutBarCtrl.h"
#include "ui/Progress.h"
#include "ui/TreeTextEditDlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The commands as the main window runs them, from its menu and from its navigation items.
class FrameCommands : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        RegisterCoreCommands();
        // The hook stores the code in this fixture object, so TearDown has to remove it before the
        // object is gone.
        CDatabaseMaintenance::SetProcessExit([this](int code) { m_exitCodes << code; });
        // The connection is looked up at each call, so the frame sees whatever theApp holds then,
        // not the connection of this moment.
        env.connection = [] { return theApp.m_pConnection.get(); };
        env.appFolder = m_shop.path();
        env.dataFolder = m_shop.path();
        env.operatorName = u"管理员"_s;
        env.administrator = true;
        frame = std::make_unique<CMainFrame>(env);
        frame->resize(1000, 700);
    }
    void TearDown() override
    {
        // The frame goes first: its environment reaches into theApp, which the base TearDown
        // resets.
        frame.reset();
        CDatabaseMaintenance::SetProcessExit({});
        CNetworkSettingsDlg::SetLayoutEditor({});
        MaintenanceFixture::TearDown();
    }
    // Runs a navigation item by its text. The ASSERTs leave only this helper, not the calling
    // test; they keep a missing entry from being dereferenced.
    void runItem(const QString& text)
    {
        const NavigationEntry* entry = FindNavigationEntry(text);
        ASSERT_NE(entry, nullptr) << text.toStdString();
        ASSERT_EQ(entry->kind, DispatchKind::Command);
        EXPECT_TRUE(RunRegisteredCommand(entry->target, frame.get())) << text.toStdString();
    }

    CFrameEnv env;
    std::unique_ptr<CMainFrame> frame;
    QList<int> m_exitCodes;
};

} // namespace

TEST_F(FrameCommands, NonAdministratorIsRefusedByMenuAndNavigationItem)
{
    g_nUserRights = RIGHT_PURCHASE | RIGHT_SALES;
    for (int id : {ID_SYS_BACKUP, ID_SYS_RESTORE, ID_SYS_COMPACT, ID_SYS_CLEAR}) {
        // Emptied before each command, so the comparison shows exactly one refusal per command and
        // not the sum of the earlier ones.
        MessageBox::clear();
        frame->OnCommand(id);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s}) << id;
    }
    for (const QString& item : {u"数据备份"_s, u"数据恢复"_s, u"初始化数据"_s}) {
        MessageBox::clear();
        runItem(item);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s}) << item.toStdString();
    }
    // The refusal comes before anything else: no file dialog was opened and no exit was asked for.
    EXPECT_TRUE(ui::FileDialog::shown().isEmpty());
    EXPECT_TRUE(m_exitCodes.isEmpty());
}

TEST_F(FrameCommands, BackupStopsTheOnlineRefreshAndClearingReportsToTheStatusBar)
{
    frame->GetView()->OnInitialUpdate();
    // Both answers must be waiting before the command runs: the confirmation takes IDYES, the file
    // dialog the backup path.
    MessageBox::queueAnswer(ui::IDYES);
    ui::FileDialog::queueFileName(m_shop.file(u"备份.db"_s));
    runItem(u"数据备份"_s);
    EXPECT_FALSE(frame->GetView()->IsOnlineTimerActive());
    EXPECT_TRUE(QFile::exists(m_shop.file(u"备份.db"_s)));

    MessageBox::queueAnswer(ui::IDYES);
    frame->OnCommand(ID_SYS_CLEAR);
    // Once clearing is over, the panes show their resting texts and the progress bar is gone.
    EXPECT_EQ(frame->m_wndStatusBar->GetPaneText(0), u"就绪"_s);
    EXPECT_EQ(frame->m_wndStatusBar->GetPaneText(1), u"在线用户"_s);
    EXPECT_FALSE(frame->m_wndStatusBar->IsProgressShown());
}

TEST_F(FrameCommands, CompanyInfoChangesTheViewTitle)
{
    frame->show();
    frame->GetView()->m_strCompanyName = u"XX公司生产管理系统"_s;
    QList<QSize> sizes;
    // Called for each modal dialog in place of a user. The cast is unchecked, so only commands
    // that open the company dialog may run under this handler.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& dlg = static_cast<CCompanyInfoDlg&>(d);
        sizes << dlg.size();
        dlg.nameEdit()->setText(u"木匠铺"_s);
        dlg.accept();
        return dlg.endResult();
    });
    frame->OnCommand(ID_SYS_COMPANY);
    EXPECT_EQ(frame->GetView()->m_strCompanyName, u"木匠铺"_s);
    // The small dialog keeps its own size by menu and by navigation item; it does not cover
    // the view pane as the business dialogs do.
    frame->GetView()->m_strCompanyName = u"XX公司生产管理系统"_s;
    frame->m_wndOutBar->SelectFolder(5); // 系统维护 / 公司信息
    ASSERT_EQ(frame->m_wndOutBar->GetItemText(0), u"公司信息"_s);
    NAVBARNOTIFY click;
    click.nIndex = 0;
    frame->OnOutBarNotify(NAVBARN_ITEMCLICK, &click);
    EXPECT_EQ(frame->GetView()->m_strCompanyName, u"木匠铺"_s);
    // A newly built dialog gives the size to compare with. Two entries in sizes also show that
    // each way opened the dialog once.
    const QSize own = CCompanyInfoDlg().size();
    EXPECT_EQ(sizes, (QList<QSize>{own, own}));
    EXPECT_NE(MainViewPlacement().size(), own);

    // Without the administrator's rights the name stays, and the single message shows that the two
    // runs before raised none.
    g_nUserRights = RIGHT_SALES;
    frame->OnCommand(ID_SYS_COMPANY);
    EXPECT_EQ(frame->GetView()->m_strCompanyName, u"木匠铺"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
}

TEST_F(FrameCommands, NetworkSettingsAboutAndTheLayoutEditor)
{
    QStringList seen;
    // OnLayoutSettings opens the editor while the handler is still serving the network dialog, so
    // the handler is entered a second time. That gives the order in seen: network dialog, editor,
    // the editor's path, then the about box.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        seen << QString::fromLatin1(d.metaObject()->className());
        if (auto* net = qobject_cast<CNetworkSettingsDlg*>(&d)) {
            net->OnLayoutSettings();
            net->serverEdit()->clear();
            net->accept();
        } else if (auto* editor = qobject_cast<CTreeTextEditDlg*>(&d)) {
            seen << editor->m_strFilePath;
        }
        // The network dialog has ended through accept and returns its own result; the editor and
        // the about box are still open and are cancelled.
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    frame->OnCommand(ID_SYS_NETWORK);
    frame->OnCommand(ID_HELP_ABOUT);
    EXPECT_EQ(seen, (QStringList{u"CNetworkSettingsDlg"_s, u"CTreeTextEditDlg"_s,
                                 m_shop.file(u"Config.txt"_s), u"CAboutDlg"_s}));
    // An empty address: the next start opens the local database.
    EXPECT_TRUE(QFile::exists(m_shop.file(u"服务器IP.txt"_s)));
    // fileBytes also returns an empty array for a file it cannot open, so the existence check
    // before it is needed to show that an empty file was written.
    EXPECT_EQ(fileBytes(m_shop.file(u"服务器IP.txt"_s)), QByteArray());
}

TEST_F(FrameCommands, PasswordChangeOpensFromTheMenu)
{
    QStringList seen;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        seen << QString::fromLatin1(d.metaObject()->className());
        // Cancelled at once: only the class of the dialog that opened matters here.
        return int(ui::IDCANCEL);
    });
    frame->OnCommand(ID_SYS_PASSWORD);
    EXPECT_EQ(seen, QStringList{u"CChangePasswordDlg"_s});
}
