/*
 * Builds the main window and sends navigation clicks, menu items and toolbar buttons through one
 * dispatcher, which opens a registered dialog, runs a registered command or calls one of the
 * window's own handlers. The constructor fills the environment first, then the menu, bars and
 * status bar, then the client area, because the view is handed a pointer to that environment. Last
 * it registers itself and its progress and placement handlers with the rest of the program, and
 * the destructor takes them back. The run ends in two ways: the exit command stops the process at
 * once, while closing the window uses the application's shutdown callback.
 */
#include "MainFrame.h"

#include "DispatchTable.h"
#include "NavigationIcons.h"
#include "NavigationLayout.h"
#include "OutBarCtrl.h"
#include "Progress.h"
#include "ThinSplitterWnd.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/ProgramFolder.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "core/SaveTransaction.h"
#include "platform/db/Connection.h"
#include "platform/ui/DesktopFiles.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Set at the end of the constructor, so Instance() is still null while the window builds its
// children.
CMainFrame* s_pMainFrame = nullptr;

// The function object is created on first use, so a handler can be set before a main window
// exists.
std::function<void(int)>& exitHandler()
{
    static std::function<void(int)> h;
    return h;
}

// The toolbar on its band: the band's picture behind the buttons and a gripper at the left.
class CBandToolBar : public QToolBar
{
public:
    explicit CBandToolBar(QWidget* parent) : QToolBar(parent), m_band(navicons::bandBackground())
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawTiledPixmap(rect(), m_band);
        QStyleOption opt;
        opt.initFrom(this);
        // The gripper takes x 1 to 6, inside the left margin of 10 that CreateToolBar sets, so no
        // button covers it.
        opt.rect = QRect(1, 2, 6, height() - 4);
        opt.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, this);
    }

private:
    QPixmap m_band;
};

} // namespace

// Folders, operator and rights are read once, here, so the login must have set them before the
// call. The connection is different: it is looked up at each use, and theApp keeps its ownership.
CFrameEnv FrameEnvFromApp(std::function<void()> shutdown)
{
    CFrameEnv env;
    env.connection = [] { return theApp.m_pConnection.get(); };
    env.appFolder = theApp.m_strAppFolder;
    env.dataFolder = theApp.m_strDataFolder;
    env.operatorName = theApp.m_strOperator;
    env.administrator = g_nUserRights == RIGHTS_ADMIN;
    env.shutdown = std::move(shutdown);
    return env;
}

CMainFrame::CMainFrame(CFrameEnv env, QWidget* parent) : QMainWindow(parent), m_env(std::move(env))
{
    setObjectName(u"CMainFrame"_s);
    // No maximise box: the start-up shows the window maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(navicons::applicationIcon());
    // OnCreate has to come first: it sets m_pApp, which OnCreateClient passes to the view, and the
    // status bar, which the view's first timer pass looks for.
    OnCreate();
    OnCreateClient();
    s_pMainFrame = this;
    // These handlers capture this and use the status bar and the view, so they are installed once
    // both exist and must be removed before the window goes.
    SetProgressHandler([this](int nPos) { ShowProgress(nPos); });
    SetProgressCancelHandler([this](bool shown) { m_wndStatusBar->SetCancelShown(shown); });
    SetMainViewPlacement([this] { return GetViewPaneRect(); });
}

CMainFrame::~CMainFrame()
{
    // If a newer window has registered itself, the handlers belong to it, and the older one must
    // not clear them.
    if (s_pMainFrame == this) {
        s_pMainFrame = nullptr;
        SetProgressHandler({});
        SetProgressCancelHandler({});
        SetMainViewPlacement({});
    }
}

CMainFrame* CMainFrame::Instance()
{
    return s_pMainFrame;
}

void CMainFrame::SetExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

bool CMainFrame::OnCreate()
{
    CreateMenu();
    if (!CreateToolBar())
        return false;
    m_wndStatusBar = new CProgStatusBar(this);
    m_wndStatusBar->setProperty("ctrlId", AFX_IDW_STATUS_BAR);
    setStatusBar(m_wndStatusBar);
    m_pApp = &m_env;
    return true;
}

void CMainFrame::CreateMenu()
{
    // Makes an action that runs OnCommand with its identifier and records it for GetCommandAction.
    // Should two items share an identifier, the later one is the one found.
    auto command = [this](const QString& text, int id) {
        auto* action = new QAction(text, this);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions.insert(id, action);
        return action;
    };
    for (const MenuItem& top : MainMenu()) {
        // A top entry with its own identifier is a command directly on the menu bar; with 0 it
        // opens a popup. Inside a popup, 0 means a separator.
        if (top.id) {
            menuBar()->addAction(command(top.text, top.id));
            continue;
        }
        QMenu* popup = menuBar()->addMenu(top.text);
        for (const MenuItem& item : top.items) {
            if (item.id == 0)
                popup->addSeparator();
            else
                popup->addAction(command(item.text, item.id));
        }
    }
}

bool CMainFrame::CreateToolBar()
{
    m_wndToolBar = new CBandToolBar(this);
    m_wndToolBar->setObjectName(u"m_wndToolBar"_s);
    m_wndToolBar->setProperty("ctrlId", 59392);
    m_wndToolBar->setMovable(false);
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_wndToolBar->setIconSize(QSize(23, 23));
    m_wndToolBar->setContentsMargins(10, 0, 0, 0);
    static const struct
    {
        int id;
        const char16_t* text;
    } buttons[6] = {{ID_SYS_PRODUCTS, u"产品"}, {ID_PURCHASE, u"进货"}, {ID_SALES, u"销售"},
                    {ID_STOCK, u"库存"},        {ID_FINANCE, u"财务"},  {ID_SYS_EXIT, u"退出"}};
    for (int i = 0; i < 6; ++i) {
        // The button runs the menu item's command (库存 is 65535 for both); the menu keeps
        // plain texts, the button has the picture.
        const int id = buttons[i].id;
        auto* action = new QAction(navicons::toolbarIcon(i), QString::fromUtf16(buttons[i].text),
                                   this);
        // These actions are not put in m_actions, so GetCommandAction keeps returning the menu's
        // action for the same identifier.
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_wndToolBar->addAction(action);
        // The toolbar creates the button itself when the action is added, so its width can only be
        // limited after that.
        if (QWidget* button = m_wndToolBar->widgetForAction(action)) {
            button->setMinimumWidth(50);
            button->setMaximumWidth(90);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    return true;
}

bool CMainFrame::OnCreateClient()
{
    m_wndSplitter = new CThinSplitterWnd(this);
    if (!m_wndSplitter->CreateStatic(1, 2))
        return false;
    setCentralWidget(m_wndSplitter);

    auto* view = new CMervantaView(m_pApp, m_wndSplitter);
    m_wndSplitter->SetPane(0, 1, view);

    m_wndOutBar = new COutBarCtrl(m_wndSplitter);
    m_wndOutBar->Create(0, QRect(), m_wndSplitter, 59648, NAVBAR_DEFAULTFLAGS);
    m_wndSplitter->SetPane(0, 0, m_wndOutBar);
    // The connection must stay direct: the lambda writes the answer into the sender's info, which
    // has to be filled in when the signal returns.
    connect(m_wndOutBar, &COutBarCtrl::navbarNotify, this,
            [this](int code, NAVBARNOTIFY* info) { info->result = OnOutBarNotify(code, info); },
            Qt::DirectConnection);

    m_imgLargeIcons = navicons::largeNavigationIcons();
    m_imgSmallIcons = navicons::smallNavigationIcons();
    // The lists are passed by address; as members they live on after this function returns.
    m_wndOutBar->SetImageList(&m_imgLargeIcons, 2);
    m_wndOutBar->SetImageList(&m_imgSmallIcons, 1);
    m_wndOutBar->m_nFolderSwitchDelay = 10;
    m_wndOutBar->SetAnimationInterval(200);

    FillNavigationBar(*m_wndOutBar, ChooseNavigationLayout(m_env.appFolder, m_env.administrator));
    if (m_wndOutBar->GetFolderCount() > 0)
        m_wndOutBar->SelectFolder(0);

    // This runs in the constructor, so it is the width before the window is shown. A width of 640
    // gives columns of 128 and 160.
    const int w = width();
    m_wndSplitter->SetColumnInfo(0, w / 5, 0);
    m_wndSplitter->SetColumnInfo(1, w / 4, 0);
    m_wndSplitter->RecalcLayout();

    view->OnInitialUpdate();
    return true;
}

CMervantaView* CMainFrame::GetView() const
{
    // Null until the splitter exists, so callers have to test the result.
    return m_wndSplitter ? qobject_cast<CMervantaView*>(m_wndSplitter->GetPane(0, 1)) : nullptr;
}

QRect CMainFrame::GetViewPaneRect() const
{
    const CMervantaView* view = GetView();
    if (!view)
        return QRect();
    // Only the top edge moves: a view 600 high whose top is at screen y 80 gives a rectangle from
    // 77, 603 high.
    return QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).adjusted(0, -3, 0, 0);
}

int CMainFrame::GetNavColumnWidth() const
{
    int cur = 0, min = 0;
    m_wndSplitter->GetColumnInfo(0, cur, min);
    return cur;
}

QAction* CMainFrame::GetCommandAction(int id) const
{
    // An unknown identifier gives null.
    return m_actions.value(id);
}

void CMainFrame::ShowProgress(int nPos)
{
    m_wndStatusBar->SetProgress(nPos);
}

void CMainFrame::SetNavColumn(int width)
{
    // The minimum of 0 lets the column shrink to the single pixel used while a command runs.
    m_wndSplitter->SetColumnInfo(0, width, 0);
    m_wndSplitter->RecalcLayout();
}

void CMainFrame::RunDispatch(int kind, const QString& target, DialogMembers members,
                             QWidget* parent)
{
    // Only the Dialog kind uses the parent argument; the others act on this window. members is a
    // copy, so what a dialog changes in it is dropped here, which is why the company dialog, whose
    // result is needed, has its own handler.
    switch (DispatchKind(kind)) {
    case DispatchKind::Dialog:
        RunRegisteredDialog(target, parent, members);
        break;
    case DispatchKind::Command:
        RunRegisteredCommand(target, this);
        break;
    case DispatchKind::CompanyInfo:
        OnCompanyInfo(false);
        break;
    case DispatchKind::Exit:
        OnExit();
        break;
    case DispatchKind::Manual:
        OnHelpManual();
        break;
    }
}

long CMainFrame::OnOutBarNotify(int code, NAVBARNOTIFY* info)
{
    switch (code) {
    case NAVBARN_ITEMCLICK: {
        const QString text = m_wndOutBar->GetItemText(info->nIndex);
        // The column is one pixel wide while the command runs and 150 afterwards, also when the
        // text is empty or has no entry.
        SetNavColumn(1);
        if (!text.isEmpty()) {
            // A widget still holding the mouse from the click would receive the mouse events meant
            // for the dialog.
            if (QWidget* grabber = QWidget::mouseGrabber())
                grabber->releaseMouse();
            // The item text is matched exactly: "销售 " is not "销售".
            if (const NavigationEntry* entry = FindNavigationEntry(text))
                RunDispatch(int(entry->kind), entry->target, entry->members, this);
        }
        SetNavColumn(150);
        return 0;
    }
    case NAVBARN_ITEMRENAMED:
    case NAVBARN_FOLDERRENAMED:
    case NAVBARN_ITEMDRAGGED:
        // Accepted for this run; Config.txt is not written.
        return 1;
    default:
        return 0;
    }
}

void CMainFrame::OnCommand(int id)
{
    // An identifier without an entry is ignored.
    const CommandEntry* entry = FindCommand(id);
    if (!entry)
        return;
    // Taken before the narrowing, so the navigation column keeps its width for this dialog
    // whatever the entry says.
    if (entry->kind == DispatchKind::CompanyInfo) {
        OnCompanyInfo(false);
        return;
    }
    if (entry->narrowColumn)
        SetNavColumn(1);
    RunDispatch(int(entry->kind), entry->target, entry->members,
                entry->frameParent ? this : nullptr);
    if (entry->narrowColumn)
        SetNavColumn(150);
}

void CMainFrame::OnCompanyInfo(bool)
{
    CMervantaView* view = GetView();
    if (!view)
        return;
    // The title travels to the dialog and back in members. It is taken over only when the dialog
    // ends with OK and a name is still set; on cancel the view keeps its old title.
    DialogMembers members;
    members.strCompanyName = view->m_strCompanyName;
    if (RunRegisteredDialog(u"CCompanyInfoDlg"_s, this, members) == ui::IDOK &&
        members.strCompanyName) {
        view->m_strCompanyName = *members.strCompanyName;
        view->update();
    }
}

void CMainFrame::OnExit()
{
    if (ui::MessageBox::show(this, u"确实要退出吗？"_s, u"提示"_s, ui::MessageBox::Buttons::YesNo,
                             ui::MessageBox::Icon::Information) != ui::IDYES)
        return;
    // Without an open connection the offline mark is skipped and the exit goes on.
    db::Connection* connection = m_env.connection ? m_env.connection() : nullptr;
    if (connection && connection->isOpen()) {
        try {
            SaveTransaction(*connection, CBooks::Untouched, [&] {
                MarkOperatorOffline(*connection, m_env.operatorName, u"离线"_s);
            });
        } catch (const db::DbError& e) {
            // The program ends anyway; the operator learns why the mark may be missing.
            ui::MessageBox::info(this, e.description());
        }
    }
    // With a handler set, control returns to the caller and the connection stays open.
    if (exitHandler()) {
        exitHandler()(0);
        return;
    }
    // The exit command ends the run at once, without the normal shutdown that writes 离线1.
    if (connection)
        connection->close();
    // _Exit runs no destructors and no exit functions, so the connection is closed and the C
    // streams are flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(0);
}

void CMainFrame::OnHelpManual()
{
    const QString manual = CProgramFolder::ManualFile(m_env.appFolder);
    const auto refuse = [this](const QString& file, const QString& why = QString()) {
        QString text = u"无法打开操作说明：%1"_s.arg(QDir::toNativeSeparators(file));
        if (!why.isEmpty())
            text += u'\n' + why;
        ui::MessageBox::info(this, text);
    };
    // With no manual found, the message names the place where the shop's document would be.
    if (manual.isEmpty()) {
        refuse(CProgramFolder::ShopManualFile(m_env.appFolder));
        return;
    }
    QString shown = manual;
    // Only the shop's document is copied; any other manual is opened where it lies.
    if (manual == CProgramFolder::ShopManualFile(m_env.appFolder)) {
        // The shop's document opens as a copy, so that an edit in the word processor never
        // changes it.
        QString error;
        const QString copyDir = ui::DesktopFiles::privateFolder(u"manual"_s, &error);
        if (copyDir.isEmpty()) {
            refuse(manual, error);
            return;
        }
        shown = copyDir + QFileInfo(manual).fileName();
        QFile::remove(shown);
        QFile source(manual);
        QFile copy(shown);
        // The conditions run in order, so no copy is created when the source cannot be opened.
        // Comparing the written count with the size catches a short write, and flush makes a full
        // disk show here, while the incomplete copy can still be removed.
        if (!source.open(QIODevice::ReadOnly) || !ui::DesktopFiles::createPrivateFile(copy) ||
            copy.write(source.readAll()) != source.size() || !copy.flush()) {
            copy.remove();
            refuse(manual);
            return;
        }
    }
    // Both files were closed at the end of the block above, before the desktop opens the copy. An
    // empty answer means success; otherwise the message names the manual, not its copy.
    const QString failure = ui::DesktopFiles::open(shown);
    if (!failure.isEmpty())
        refuse(manual, failure);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The window manager's close asks as the exit command does; Yes goes the application's
    // normal way out, which marks the operator offline; it never ends the run around it.
    if (ui::MessageBox::show(this, u"确实要退出吗？"_s, u"提示"_s, ui::MessageBox::Buttons::YesNo,
                             ui::MessageBox::Icon::Information) != ui::IDYES) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_env.shutdown)
        m_env.shutdown();
    else
        QCoreApplication::quit();
}

bool CMainFrame::event(QEvent* event)
{
    // Menu and toolbar prompts never reach the status bar: it has no message pane.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}
