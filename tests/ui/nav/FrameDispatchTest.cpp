/*
 * Drives a CMainFrame through navigation clicks, menu commands and the toolbar, and checks which
 * dialog runs and with what values. Fake dialogs are registered under the class names the frame
 * asks for, and a modal handler takes the place of the modal run, so a dialog is examined while
 * the frame still waits for it. Handlers for exit and for opening documents feed the lists the
 * tests read afterwards. A test prepares its users, files or operator rights first and calls
 * makeFrame() after that, because the frame is built from env.
 */
#include "../frame/FrameFixture.h"
#include "FakeXdgOpen.h"
#include "platform/text/GbkText.h"
#include "platform/ui/DesktopFiles.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "ui/DispatchTable.h"
#include "ui/LayoutDialog.h"
#include "ui/MainFrame.h"
#include "ui/OutBarCtrl.h"
#include "ui/ThinSplitterWnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QToolBar>
#include <QAction>
#include <QListWidget>

using namespace Qt::StringLiterals;

namespace {

// A business dialog as the subsystems build them: mode members with constructor values.
class FakeQueryDlg : public ui::Dialog
{
public:
    explicit FakeQueryDlg(QWidget* parent) : ui::Dialog(parent) {}
    // The constructor value shows up in a recorded run when the dispatch leaves this member alone,
    // as it does for 销售查询.
    QString m_strDocType = u"进货单"_s;
    QString m_strTitle, m_strTable, m_strFilter;
    int m_nMode = 0;
};

// Carries the one value that the frame fills in before the run and takes back after IDOK.
class FakeCompanyDlg : public ui::Dialog
{
public:
    explicit FakeCompanyDlg(QWidget* parent) : ui::Dialog(parent) {}
    QString m_strCompanyName;
};

// A resizable business dialog: one list that takes every pixel the dialog grows by.
class FakeListDlg : public CLayoutDialog
{
public:
    explicit FakeListDlg(QWidget* parent) : CLayoutDialog(parent)
    {
        // 400 x 300 less a margin of 10 on each side gives the list its 380 x 280; the growth
        // check in the last test starts from these numbers.
        resize(400, 300);
        m_list = new QListWidget(this);
        // The layout table finds its control by this property, so the number must match the entry
        // in kLayout.
        m_list->setProperty("ctrlId", 1001);
        m_list->setGeometry(10, 10, 380, 280);
    }
    void OnInitDialog() override
    {
        CLayoutDialog::OnInitDialog();
        // Static storage keeps the table's address valid after this method returns.
        static const LAYOUTENTRY kLayout[] = {{1001, LAYOUT_GROW_XY, 100}};
        SetControlLayout(kLayout, 1);
    }
    QListWidget* m_list;
};

// What the frame looked like from inside a modal run. It has to be captured there, because the
// column is widened again as soon as the dialog has returned.
struct ModalRun
{
    // Document type, title, table, filter and mode joined by bars; unset strings leave the bars
    // side by side, as in 进货单||||0.
    QString members;
    int column;
    QRect geometry;
    bool hasParent;
};

class FrameDispatch : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // These names share one fake class, so a test tells the runs apart by their member values
        // and not by type.
        for (const QString& cls : {u"CTradeQueryDlg"_s, u"CDocumentQueryDlg"_s, u"CPurchaseDlg"_s,
                                   u"CSalesDlg"_s, u"CPermissionDlg"_s})
            RegisterDialog(cls, MakeDialogFactory<FakeQueryDlg>());
        ui::Dialog::setModalHandler([this](ui::Dialog& d) {
            // The cast holds only for dialogs made by the FakeQueryDlg factory. A test that
            // registers another class has to install its own modal handler before the dialog runs.
            auto& dlg = static_cast<FakeQueryDlg&>(d);
            // The four-string arg() fills %1 to %4 in one pass, so a percent sign inside a value
            // is not expanded there; the second arg() then fills %5 with the mode.
            runs.append({u"%1|%2|%3|%4|%5"_s.arg(dlg.m_strDocType, dlg.m_strTitle, dlg.m_strTable,
                                                 dlg.m_strFilter)
                             .arg(dlg.m_nMode),
                         frame->GetNavColumnWidth(), dlg.geometry(), dlg.parentWidget() != nullptr});
            return int(ui::IDOK);
        });
        CMainFrame::SetExitHandler([this](int code) { exitCodes.append(code); });
        ui::DesktopFiles::setHandler([this](const QString& path) {
            opened.append(path);
            return QString();
        });
    }
    void TearDown() override
    {
        // Registrations outlive a single test, so they are taken back here, including
        // CCompanyInfoDlg, which just one test adds.
        for (const QString& cls : {u"CTradeQueryDlg"_s, u"CDocumentQueryDlg"_s, u"CPurchaseDlg"_s,
                                   u"CSalesDlg"_s, u"CPermissionDlg"_s, u"CCompanyInfoDlg"_s})
            UnregisterDialog(cls);
        CMainFrame::SetExitHandler({});
        // The frame is declared before the lists and would otherwise be destroyed after them,
        // while the handlers still refer to those lists.
        frame.reset();
    }
    // Kept out of SetUp so that a test can first add users or write Config.txt. A second call
    // replaces the frame, which invalidates pointers taken from the old one. The events are
    // processed so that the geometry is settled before it is read.
    void makeFrame()
    {
        frame = std::make_unique<CMainFrame>(env);
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
    }
    // Clicks an item by zero-based folder and item number. The folder is opened first because
    // GetIconRect() measures the items of the open folder.
    void click(int folder, int item)
    {
        COutBarCtrl* bar = frame->m_wndOutBar;
        bar->SelectFolder(folder);
        const QPoint pt = bar->GetIconRect(item).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt reports the buttons still held after the event, so the release names the left
            // button as its cause but carries none as held.
            QMouseEvent e(t, QPointF(pt), QPointF(bar->mapToGlobal(pt)), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton)
                                                        : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        }
    }

    std::unique_ptr<CMainFrame> frame;
    QList<ModalRun> runs;
    QList<int> exitCodes;
    QStringList opened;
};

} // namespace

TEST_F(FrameDispatch, NavigationItemRunsItsDialogOverTheView)
{
    makeFrame();
    click(1, 2); // 销售 / 销售查询
    ASSERT_EQ(runs.size(), 1);
    // The type is still the constructor's, the title and table come from the dispatch, and filter
    // and mode stay untouched.
    EXPECT_EQ(runs[0].members, u"进货单|销售查询|销货明细||0"_s);
    EXPECT_EQ(runs[0].column, 1);
    EXPECT_TRUE(runs[0].hasParent);
    // Over the view pane, which spans the client area past the 1-pixel column, 3 px higher.
    QWidget* client = frame->m_wndSplitter;
    const QPoint origin = client->mapToGlobal(QPoint(0, 0));
    // The pane starts 1 + 4 = 5 px from the left and 8 - 3 = 5 px from the top, and loses 5 px in
    // width and in height, so its right and bottom edges meet those of the client area.
    EXPECT_EQ(runs[0].geometry,
              QRect(origin.x() + 1 + 4, origin.y() + 8 - 3, client->width() - 5,
                    client->height() - 8 + 3));
    EXPECT_EQ(frame->GetNavColumnWidth(), 150);

    click(2, 2); // 库存 / 入库单查询
    ASSERT_EQ(runs.size(), 2);
    // Here the filter is set as well: it narrows the shared table 出入库单 to the 入库 rows.
    EXPECT_EQ(runs[1].members, u"进货单|出入库单查询|出入库单|入库|0"_s);

    // An item whose dialog nobody registered opens nothing; the column still comes back.
    click(2, 0); // 库存
    EXPECT_EQ(runs.size(), 2);
    EXPECT_EQ(frame->GetNavColumnWidth(), 150);
}

TEST_F(FrameDispatch, MenuCommandsRunTheSameDialogs)
{
    makeFrame();
    // Has to be read before the first command, since a finished dialog leaves the column at 150.
    const int before = frame->GetNavColumnWidth();
    frame->GetCommandAction(ID_PURCHASE)->trigger(); // 进货/进货: the constructor's 进货单
    frame->GetCommandAction(ID_SALES_RETURN)->trigger();
    frame->GetCommandAction(ID_SYS_RIGHTS)->trigger(); // no parent, column unchanged
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].members, u"进货单||||0"_s);
    EXPECT_EQ(runs[0].column, 1);
    EXPECT_EQ(runs[1].members, u"进货单|销售单查询|销货单||0"_s);
    // This dialog runs without a parent and does not narrow the column, so the recorded width is
    // the 150 left by the two runs before it.
    EXPECT_FALSE(runs[2].hasParent);
    EXPECT_EQ(runs[2].column, 150);
    EXPECT_NE(before, 150); // a fifth of the width until the first dialog
}

TEST_F(FrameDispatch, CompanyInfoExchangesTheTitle)
{
    makeFrame();
    RegisterDialog(u"CCompanyInfoDlg"_s, MakeDialogFactory<FakeCompanyDlg>());
    // Replaces the handler from SetUp, whose cast would be wrong for a FakeCompanyDlg.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto& dlg = static_cast<FakeCompanyDlg&>(d);
        // Appending to the value found proves both directions: the suffix alone would appear if
        // the frame had not filled the member before the run.
        dlg.m_strCompanyName = dlg.m_strCompanyName + u"（新）"_s;
        return int(ui::IDOK);
    });
    frame->GetCommandAction(ID_SYS_COMPANY)->trigger();
    EXPECT_EQ(frame->GetView()->m_strCompanyName, u"XX公司生产管理系统（新）"_s);
    ui::Dialog::setModalHandler([](ui::Dialog&) { return int(ui::IDCANCEL); });
    click(5, 0); // 系统维护 / 公司信息
    EXPECT_EQ(frame->GetView()->m_strCompanyName, u"XX公司生产管理系统（新）"_s);
}

// The name 张三 is stored twice on purpose: leaving marks just the first of its rows 离线, and 李四 is
// not touched.
TEST_F(FrameDispatch, ExitMarksTheOperatorOffline)
{
    addUser(u"李四"_s, u"在线"_s);
    addUser(u"张三"_s, u"在线"_s);
    addUser(u"张三"_s, u"在线"_s);
    makeFrame();
    const QStringList columns = {u"用户名"_s, u"备注"_s};

    // The answer must be queued before the command is triggered, because the question is asked and
    // answered inside trigger().
    ui::MessageBox::queueAnswer(ui::IDNO);
    frame->GetCommandAction(ID_SYS_EXIT)->trigger();
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_EQ(rows(u"SELECT * FROM 用户密码"_s, columns),
              (QStringList{u"李四|在线"_s, u"张三|在线"_s, u"张三|在线"_s}));
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(ui::MessageBox::shown()[0].text, u"确实要退出吗？"_s);
    EXPECT_EQ(ui::MessageBox::shown()[0].caption, u"提示"_s);

    ui::MessageBox::queueAnswer(ui::IDYES);
    // The toolbar button asks the same question, so it needs an answer of its own.
    frame->GetToolBar()->actions().last()->trigger(); // the toolbar's 退出
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(rows(u"SELECT * FROM 用户密码"_s, columns),
              (QStringList{u"李四|在线"_s, u"张三|离线"_s, u"张三|在线"_s}));
    EXPECT_EQ(shutdowns, 0); // not the normal shutdown that writes 离线1
}

TEST_F(FrameDispatch, ManualOpensTheDeliveredManualUnlessTheShopPutItsOwnThere)
{
    // Without a document of the shop's own, the manual built with the program opens.
    makeFrame();
    // Opening the manual is no dialog run, so the column must keep its initial width rather than
    // jump to 150.
    const int before = frame->GetNavColumnWidth();
    frame->GetCommandAction(ID_HELP_MANUAL)->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    QFile delivered(opened[0]);
    EXPECT_EQ(QFileInfo(delivered).fileName(), u"ERP使用说明.html"_s);
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(delivered.readAll()).contains(u"<h1 class=\"title\">进销存使用说明"_s));
    EXPECT_EQ(frame->GetNavColumnWidth(), before);

    // The shop's ERP使用说明.doc in the program folder opens instead, as a copy of it.
    QFile manual(m_folder.file(u"ERP使用说明.doc"_s));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.write("shop manual");
    // Closing writes the buffered text to disk before the command reads the file. The frame
    // already exists, so the document is looked for when the command runs and not at start.
    manual.close();
    frame->GetCommandAction(ID_HELP_MANUAL)->trigger();
    ASSERT_EQ(opened.size(), 2);
    QFile copy(opened[1]);
    EXPECT_EQ(QFileInfo(copy).fileName(), u"ERP使用说明.doc"_s);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "shop manual");
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    // In the user's own folder, readable by the user alone.
    EXPECT_EQ(QFileInfo(copy).absolutePath(),
              QDir::cleanPath(qEnvironmentVariable("XDG_CACHE_HOME")) + u"/mervanta/manual"_s);
    // Only the group and other bits are masked; what the owner may do is left open.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(copy.permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(QFileInfo(copy).absolutePath()) & others,
              QFileDevice::Permissions());
}

TEST_F(FrameDispatch, ManualThatDoesNotOpenNamesTheFileAndWhy)
{
    // A desktop with nothing to open a .doc: xdg-open ends with 3.
    const FakeXdgOpen opener(3);
    // Swaps the recording handler for the desktop opener, so the exit status 3 travels through to
    // the message text.
    ui::DesktopFiles::setHandler(ui::DesktopFiles::openWithDesktop);
    QFile manual(m_folder.file(u"ERP使用说明.doc"_s));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    // An empty file is enough, since its presence alone decides which manual is taken.
    manual.close();
    makeFrame();
    frame->GetCommandAction(ID_HELP_MANUAL)->trigger();
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    // The message names the shop's document in the program folder, the place where a user would
    // look for it.
    EXPECT_EQ(ui::MessageBox::shown()[0].text,
              u"无法打开操作说明：%1\n系统中没有能打开这种文件的程序。"_s.arg(
                  QDir::toNativeSeparators(manual.fileName())));
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(QFileInfo(opener.opened()[0]).fileName(), u"ERP使用说明.doc"_s);
}

TEST_F(FrameDispatch, ConfigTxtForOperatorsBuiltInForTheAdministrator)
{
    QFile file(m_folder.file(u"Config.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three lines: the folder 进货, an item indented by a full-width blank (0xA1 0xA1) and an item
    // indented by an ASCII blank. That makes one folder with two items.
    file.write(text::toGbk(u"进货"_s) + "\r\n\xA1\xA1" + text::toGbk(u"进货"_s) + "\r\n " +
               text::toGbk(u"进货查询"_s) + "\r\n");
    file.close();

    // The operator's rights are read while the frame is built, so they are set before makeFrame().
    env.administrator = false;
    makeFrame();
    COutBarCtrl* bar = frame->m_wndOutBar;
    ASSERT_EQ(bar->GetFolderCount(), 1);
    EXPECT_EQ(bar->GetOpenFolder(), 0);
    EXPECT_EQ(bar->GetItemCount(), 2);
    EXPECT_EQ(bar->GetItemText(1), u"进货查询"_s);
    EXPECT_EQ(bar->GetItemImage(1), 1);

    env.administrator = true;
    makeFrame();
    // Read through the new frame, as bar still points into the one that makeFrame() has just
    // destroyed.
    EXPECT_EQ(frame->m_wndOutBar->GetFolderCount(), 6);
}

TEST_F(FrameDispatch, RenamesAndMovesAreAcceptedOtherCodesIgnored)
{
    makeFrame();
    NAVBARNOTIFY info;
    const QList<QPair<int, long>> cases = {{NAVBARN_ITEMRENAMED, 1},  {NAVBARN_FOLDERRENAMED, 1},
                                           {NAVBARN_ITEMDRAGGED, 1},  {NAVBARN_FOLDERCHANGED, 0},
                                           {9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(frame->OnOutBarNotify(c.first, &info), c.second) << c.first;

    // A rename through the bar's own edit is kept for the run.
    COutBarCtrl* bar = frame->m_wndOutBar;
    // Sets what a right click on item 0 would have left behind, so the command can be given
    // without opening the menu.
    bar->m_nMenuHit = NAVHT_ITEM;
    bar->m_nMenuIndex = 0;
    bar->OnCommand(ID_NAVBAR_RENAME);
    // The trailing blank is the point: 销售 followed by a blank no longer equals a text the dispatch
    // knows.
    bar->GetRenameEdit()->setText(u"销售 "_s);
    bar->GetRenameEdit()->Finish();
    EXPECT_EQ(bar->GetItemText(0), u"销售 "_s);
    // ... and opens nothing: the text is matched exactly.
    click(0, 0);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(frame->GetNavColumnWidth(), 150);
}

TEST_F(FrameDispatch, ResizableDialogLaysItsControlsOutForTheView)
{
    // Takes the place of the FakeQueryDlg factory that SetUp registered under the same name.
    RegisterDialog(u"CSalesDlg"_s, MakeDialogFactory<FakeListDlg>());
    QSize dialogSize, listSize, minimum;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& dlg = static_cast<FakeListDlg&>(d);
        // Qt holds back resize events for a hidden widget, so the sizes are read only after
        // showing it and processing events.
        dlg.show(); // as the modal run shows it
        QApplication::processEvents();
        dialogSize = dlg.size();
        listSize = dlg.m_list->size();
        minimum = dlg.minimumSize();
        dlg.hide();
        return int(ui::IDOK);
    });
    makeFrame();
    click(1, 0); // 销售 / 销售
    // A default QSize is invalid, so this also proves that the handler ran.
    ASSERT_TRUE(dialogSize.isValid());
    // The dialog must really have grown, or the next check would show nothing. With 100 percent
    // growth a dialog of 850 x 650 would give a list of 380 + 450 = 830 by 280 + 350 = 630.
    EXPECT_GT(dialogSize.width(), 400);
    // Placed after its initialisation: the list grew with the dialog, the opening size stays the
    // smallest it can be made.
    EXPECT_EQ(listSize, QSize(380 + dialogSize.width() - 400, 280 + dialogSize.height() - 300));
    EXPECT_EQ(minimum, QSize(400, 300));
}
